// What the validation job a user runs (tarnix FILE /VALIDATE /VERBOSE:LOG) finds in files of the
// shapes users send, with the dictionaries the program ships: each finding that is there, once,
// and none that is not.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "app/tests/batch_sandbox.h"

namespace {

std::size_t CountOf(const std::string& text, const std::string& part) {
  std::size_t n = 0;
  for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
  return n;
}

// The verbose log's lines, one a finding, without the time each begins with.
std::vector<std::string> FindingLines(const std::string& log) {
  std::vector<std::string> lines;
  std::istringstream in(log);
  for (std::string line; std::getline(in, line);) {
    const std::size_t after = line.find(" - ");
    if (!line.empty()) lines.push_back(after == std::string::npos ? line : line.substr(after + 3));
  }
  return lines;
}

class ValidateFindings : public BatchSandbox {
 protected:
  struct Outcome {
    int exit;
    std::string log;
  };
  // The file of `text` validated as a user validates it: the exit code and the verbose log.
  Outcome Validate(const std::string& name, const std::string& text) {
    const std::string path = dir_ + "/" + name;
    std::ofstream(path, std::ios::binary) << text;
    const std::string log = path + ".log";
    std::filesystem::remove(log);
    const int exit = Tarnix({path, "/VALIDATE", "/VERBOSE:" + log});
    return {exit, ReadAll(log)};
  }
};

// An ADT of version `version` whose EVN-2 and PID-7 are the values given.
std::string Admission(const std::string& version, const std::string& evn2, const std::string& pid7) {
  const bool structure =
      version != "2.1" && version != "2.2" && version != "2.3" && version != "2.3.1" && version != "2.4";
  return "MSH|^~\\&|SND|SF|RCV|RF|20230101120000||ADT^A01" + std::string(structure ? "^ADT_A01" : "") +
         "|MSG1|P|" + version + "\rEVN|A01|" + evn2 + "\rPID|1||12345^^^H^MR||DOE^JOHN||" + pid7 +
         "|M\rPV1|1|I\r";
}

const char* const kHl7Versions[] = {"2.1", "2.2",   "2.3", "2.3.1", "2.4",
                                    "2.5", "2.5.1", "2.6", "2.7",   "2.7.1"};

// The dates and times of every HL7 version reach the date and time checks, whatever type the
// version gives them (TS, DTM, DT): a month 13, letters and an "XX" day are found, once each.
TEST_F(ValidateFindings, HL7DatesAreCheckedInEveryVersion) {
  for (const char* version : kHl7Versions) {
    SCOPED_TRACE(version);
    const Outcome bad = Validate("adt.hl7", Admission(version, "2023XX25120000", "20091320"));
    EXPECT_NE(bad.exit, 0);
    EXPECT_EQ(CountOf(bad.log, "'Invalid date '2023XX25120000''"), 1u) << bad.log;
    EXPECT_EQ(CountOf(bad.log, "'Invalid date '20091320''"), 1u) << bad.log;
    const Outcome letters = Validate("adt.hl7", Admission(version, "20230125120000", "ABC"));
    EXPECT_EQ(CountOf(letters.log, "Invalid date"), 1u) << letters.log;
    EXPECT_EQ(CountOf(letters.log, "'Invalid date 'ABC''"), 1u) << letters.log;
    // Valid ones, to the second with a time zone, and HL7's null value, are no finding.
    const Outcome good = Validate("adt.hl7", Admission(version, "20230125120000-0500", "\"\""));
    EXPECT_EQ(CountOf(good.log, "Invalid"), 0u) << good.log;
  }
}

// An ORU of `version` with one observation of value type `type` and value `value`.
std::string Observation(const std::string& version, const std::string& type, const std::string& value) {
  const bool structure = version != "2.3" && version != "2.3.1" && version != "2.4";
  return "MSH|^~\\&|SND|SF|RCV|RF|20230101120000||ORU^R01" + std::string(structure ? "^ORU_R01" : "") +
         "|MSG1|P|" + version + "\rPID|1||12345^^^H^MR||DOE^JOHN\rOBR|1||LAB1|5778-6^Color^LN\rOBX|1|" +
         type + "|5778-6^Observation^LN||" + value + "||||||F\r";
}

// OBX-5 is of the type OBX-2 names: a coded, structured or date value is checked as that type,
// and a type the dictionary does not know leaves it unchecked.
TEST_F(ValidateFindings, ObservationValueIsCheckedAsTheTypeItsValueTypeNames) {
  struct Case {
    const char* version;
    const char* type;
    const char* value;
    const char* finding;  // the one finding of OBX-5, or null
  };
  const Case cases[] = {
      {"2.7", "CWE", "YEL^Yellow^HL70000", nullptr},
      {"2.7.1", "CWE", "YEL^Yellow^HL70000", nullptr},
      {"2.5.1", "CE", "YEL^Yellow^HL70000", nullptr},
      {"2.7", "SN", ">^100", nullptr},
      {"2.5", "SN", ">^100", nullptr},
      {"2.4", "SN", "<^5^-^10", nullptr},
      {"2.7", "DTM", "20231340", "'Invalid date '20231340''"},
      {"2.5", "TS", "20231340", "'Invalid date '20231340''"},
      {"2.5", "TM", "2561", "'Invalid time '2561''"},
      {"2.5", "SN", ">^100^:^5^6", "'Too many sub-elements for segment 'OBX', at position 5'"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.version) + " " + c.type + " " + c.value);
    const Outcome out = Validate("oru.hl7", Observation(c.version, c.type, c.value));
    if (!c.finding) {
      EXPECT_EQ(out.exit, 0) << out.log;
      EXPECT_EQ(out.log, "");
    } else {
      EXPECT_EQ(FindingLines(out.log).size(), 1u) << out.log;
      EXPECT_EQ(CountOf(out.log, c.finding), 1u) << out.log;
    }
  }
}

// HL7 lengths count what a value holds once its escape sequences are read: "\R\" is the one
// repetition separator it stands for.
TEST_F(ValidateFindings, HL7LengthsCountEscapesAsTheCharactersTheyStandFor) {
  const std::string message =
      "MSH|^~\\&|SND|SF|RCV|RF|20230101120000||ADT^A01^ADT_A01|MSG1|P|2.5\rEVN|A01|20230101120000\r"
      "PID|1||12345^^^H^MR||DOE^JOHN||20090120|M\rPV1|1|I\r";
  const Outcome fits = Validate("al1.hl7", message + "AL1|1|DA|1605^Penicillin^L|SV|HIVES \\R\\ ITCHING\r");
  EXPECT_EQ(fits.exit, 0) << fits.log;
  EXPECT_EQ(fits.log, "");
  const Outcome over = Validate("al1.hl7", message + "AL1|1|DA|1605^Penicillin^L|SV|HIVES \\R\\ ITCHING!\r");
  EXPECT_EQ(FindingLines(over.log).size(), 1u) << over.log;
  EXPECT_EQ(CountOf(over.log, "'element too long 'HIVES \\R\\ ITCHING!' - actually:16, standard:15'"), 1u)
      << over.log;
}

// An ORDERS D96A whose line items hold LIN, PIA, IMD, QTY, MOA and PRI, as real orders do.
std::string Orders(bool secondLin) {
  std::string body =
      "UNH+1+ORDERS:D:96A:UN'\nBGM+220+PO123+9'\nDTM+137:20200101:102'\nNAD+BY+5412345000013::9'\n"
      "NAD+SU+4012345500004::9'\n";
  const char* items[] = {"4000862141404", "4000862141411", "4000862141428"};
  int segments = 6;
  for (int n = 1; n <= 3; ++n) {
    if (n != 2 || secondLin) {
      body += "LIN+" + std::to_string(n) + "++" + items[n - 1] + ":EN'\n";
      ++segments;
    }
    body += "PIA+1+ABC12" + std::to_string(n) + ":SA'\nIMD+F++:::ITEM " + std::to_string(n) +
            "'\nQTY+21:" + std::to_string(n * 5) + "'\nMOA+203:" + std::to_string(n * 50) +
            "'\nPRI+AAA:10'\n";
    segments += 5;
  }
  body += "UNS+S'\nCNT+2:3'\n";
  segments += 2;
  return "UNB+UNOA:2+5412345000013:14+4012345500004:14+200101:1200+1'\n" + body + "UNT+" +
         std::to_string(segments) + "+1'\nUNZ+1+1'\n";
}

// A line item whose trigger (LIN) is missing, not the first: the missing LIN is named once, and
// the walk goes on in the new line item (its PIA, IMD, QTY, MOA and PRI are where they belong).
TEST_F(ValidateFindings, AMissingLineItemTriggerIsNamedOnce) {
  const Outcome whole = Validate("orders.edi", Orders(true));
  EXPECT_EQ(whole.exit, 0) << whole.log;
  const Outcome cut = Validate("orders.edi", Orders(false));
  EXPECT_NE(cut.exit, 0);
  ASSERT_EQ(FindingLines(cut.log).size(), 1u) << cut.log;
  EXPECT_EQ(CountOf(cut.log, "'Mandatory segment 'LIN' missing'"), 1u) << cut.log;
}

// A message whose MSH-9 is empty: validation names MSH-9, as its acknowledgement does.
TEST_F(ValidateFindings, AnEmptyMessageTypeNamesMsh9) {
  const Outcome out = Validate("msh9.hl7",
                               "MSH|^~\\&|SND|SF|RCV|RF|20230101120000|||MSG2|P|2.5\rEVN|A01|20230101120000\r"
                               "PID|1||12345^^^H^MR||DOE^JOHN||20090120|M\rPV1|1|I\r");
  EXPECT_NE(out.exit, 0);
  EXPECT_EQ(CountOf(out.log, "'Mandatory element missing for segment 'MSH' at position 9'"), 1u) << out.log;
}

const char kEligibility[] =
    "ISA*00*          *00*          *ZZ*SUBMITTERID    *ZZ*RECEIVERID     "
    "*230101*1200*^*00501*000000101*0*P*:~\n"
    "GS*HS*SUBMITTERID*RECEIVERID*20230101*1200*101*X*005010X279A1~\n"
    "ST*270*0001*005010X279A1~\nBHT*0022*13*10001234*20230101*1200~\nHL*1**20*1~\n"
    "NM1*PR*2*PAYER NAME*****PI*12345~\nHL*2*1*21*1~\nNM1*1P*2*PROVIDER NAME*****XX*1234567893~\n"
    "HL*3*2*22*0~\nTRN*1*93175-012547*9877281234~\nNM1*IL*1*DOE*JOHN****MI*123456789~\nDMG*D8*19800101~\n"
    "DTP*291*D8*20230101~\nEQ*30~\nSE*13*0001~\nGE*1*101~\nIEA*1*000000101~\n";

// A valid 270 naming a guide the program does not ship (the dental 837's, 005010X224A2) is checked
// against its release: the notice says so as a warning; the plain validation passes and the
// acknowledgement (a 997 of the base set) accepts. Under its own guide (005010X279A1, shipped) it
// is checked against that guide, no notice is given, and a 999 accepts it.
TEST_F(ValidateFindings, AGuideCheckedAgainstItsReleaseIsAWarning) {
  const struct {
    const char* guide;
    std::vector<std::string> findings;
    const char* accepted;
  } cases[] = {
      {"005010X224A2",
       {"Group Error/Warning - 000000101/101 - 'The version ANSI X12 '005010X224A2' is "
        "unsupported by this application: checked against '5010' instead.'"},
       "~AK1*HS*101~AK2*270*0001~AK5*A~AK9*A*1*1*1~"},
      {"005010X279A1", {}, "~AK1*HS*101*005010X279A1~AK2*270*0001~IK5*A~AK9*A*1*1*1~"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.guide);
    std::string text = kEligibility;
    for (std::size_t at = text.find("005010X279A1"); at != std::string::npos; at = text.find("005010X279A1", at + 1))
      text.replace(at, 12, c.guide);
    const std::string path = dir_ + "/270.edi";
    std::ofstream(path, std::ios::binary) << text;
    EXPECT_EQ(Tarnix({path, "/VALIDATE", "/LOG:" + dir_ + "/270.log"}), 0) << ReadAll(dir_ + "/270.log");
    const Outcome verbose = Validate("270.edi", text);
    EXPECT_EQ(FindingLines(verbose.log), c.findings) << verbose.log;
    const std::string ack = dir_ + "/" + c.guide + ".ack";
    ASSERT_EQ(Tarnix({path, "/FA:" + ack, "/LOG:" + dir_ + "/270.log"}), 0) << ReadAll(dir_ + "/270.log");
    const std::string reply = ReadAll(ack);
    EXPECT_NE(reply.find(c.accepted), std::string::npos) << reply;
  }
}

// An interchange control number used before in the same file is a finding of the later
// interchange (X12 and EDIFACT), as a repeated transaction number is of its transaction.
TEST_F(ValidateFindings, ARepeatedInterchangeNumberIsAFinding) {
  std::string second = kEligibility;
  for (const auto& [from, to] :
       {std::pair<std::string, std::string>{"*101*X*", "*102*X*"}, {"GE*1*101", "GE*1*102"}})
    second.replace(second.find(from), from.size(), to);
  const Outcome x12 = Validate("twice.edi", std::string(kEligibility) + second);
  EXPECT_NE(x12.exit, 0);
  EXPECT_EQ(CountOf(x12.log,
                    "Envelope Error/Warning - 000000101 - 'The interchange control number 000000101 is used "
                    "before in its file.'"),
            1u)
      << x12.log;
  // Numbers that differ are no finding.
  std::string third = second;
  third.replace(third.find("000000101"), 9, "000000102");
  third.replace(third.find("IEA*1*000000101"), 15, "IEA*1*000000102");
  EXPECT_EQ(CountOf(Validate("two.edi", std::string(kEligibility) + third).log, "used before"), 0u);

  const std::string orders = Orders(true);
  const Outcome edifact = Validate("twice.edifact", orders + orders);
  EXPECT_EQ(FindingLines(edifact.log).size(), 1u) << edifact.log;
  EXPECT_EQ(CountOf(edifact.log, "'The interchange control number 1 is used before in its file.'"), 1u)
      << edifact.log;
}

// Bytes that are no UTF-8 in a damaged segment (a lone 0x80, 0xFC) are quoted as \xNN: the log
// stays valid UTF-8.
TEST_F(ValidateFindings, DamagedSegmentsAreQuotedAsValidText) {
  std::string text = kEligibility;
  text.insert(text.find("EQ*30~"), "ABCDEF\xfc\x80*1~\n");  // (skipped: the SE count stays true)
  const Outcome out = Validate("damaged.edi", text);
  EXPECT_NE(out.exit, 0);
  EXPECT_EQ(CountOf(out.log, "Skipping damaged segment 'ABCDEF\\xfc\\x80*1~"), 1u) << out.log;
  EXPECT_EQ(out.log.find('\xfc'), std::string::npos);
  EXPECT_EQ(out.log.find('\x80'), std::string::npos);
}

}  // namespace
