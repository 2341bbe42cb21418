// The XML export's exact bytes: claim files (the 837P samples, the generator's claims kept
// among the fault fixtures, and a claim file made here with every kind of value the writer
// treats apart) and one file of each other standard, bound to the shipped dictionaries, are
// exported in each of the writer's three line-end forms and compared with a digest of the
// export the writer made when these cases were written. The exports run to megabytes, so a
// digest (64-bit FNV-1a and the length) stands in for golden files; a change to the writer
// that alters a single byte of any of them fails here, and a change meant to alter the output
// has to give the new digests with its reason.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "common/tests/scratch.h"
#include "dictionary/edi_dictionary_binding.h"
#include "dictionary/edi_dictionary_manager.h"
#include "dictionary/edi_xml_export.h"
#include "dictionary/tests/shipped_fixture.h"
#include "engine/edi_clock.h"
#include "engine/edi_env.h"
#include "engine/edi_file.h"
#include "engine/edi_grp.h"
#include "engine/edi_messages.h"
#include "engine/edi_seg.h"
#include "engine/edi_stream.h"
#include "engine/edi_txn.h"
#include "engine/tests/samples_util.h"
#include "engine/tests/seg_readers_util.h"
#include "tarnix_test_dir.h"

namespace fs = std::filesystem;

namespace {

constexpr std::time_t kNoon = 1765627200;  // 2025-12-13 12:00:00 UTC

// "length:fnv1a64" of a text, as the table below keeps it.
std::string Digest(std::string_view text) {
  std::uint64_t h = 0xcbf29ce484222325ull;
  for (unsigned char c : text) {
    h ^= c;
    h *= 0x100000001b3ull;
  }
  char out[48];
  std::snprintf(out, sizeof out, "%zu:%016llx", text.size(), static_cast<unsigned long long>(h));
  return out;
}

std::string ReadAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

// One claim of a made-up 837P: a subscriber with a patient, a claim with composites and
// repeats, service lines, and values the writer escapes (entities, control bytes, a tab, a
// carriage return, a line feed, bytes above 127) in elements it names from the dictionary, in
// composites, in repeats, and in a segment no definition takes.
void AppendClaim(std::string& out, int n, int& hl) {
  const int subscriber = ++hl;
  const std::string id = std::to_string(100000 + n * 37);
  out += "HL*" + std::to_string(subscriber) + "*1*22*" + (n % 3 == 0 ? "1" : "0") + "~\n";
  out += "SBR*" + std::string(n % 2 ? "P" : "S") + "*18*GRP" + id + "******CI~\n";
  out +=
      "NM1*IL*1*DOE" + std::to_string(n) + "*JOHN" + (n % 5 == 0 ? " & <SON>" : "") + "****MI*" + id + "~\n";
  out += "N3*" + std::to_string(n) + " MAIN ST" + (n % 7 == 0 ? std::string("\"APT\" \x01\x1d") : "") + "~\n";
  out += "N4*CITY*NY*1000" + std::to_string(n % 10) + "~\n";
  out += "DMG*D8*19700101*" + std::string(n % 2 ? "M" : "F") + "~\n";
  out += "NM1*PR*2*INSURER " + std::string(n % 4 == 0 ? "\xe9\xff" : "CO") + "*****PI*" + id + "~\n";
  if (n % 3 == 0) {
    out += "HL*" + std::to_string(++hl) + "*" + std::to_string(subscriber) + "*23*0~\n";
    out += "PAT*19~\n";
    out += "NM1*QC*1*DOE*JANE" + std::string(n % 6 == 0 ? "\tTAB" : "") + "~\n";
    out += "N3*1 SIDE ST~\n";
    out += "N4*TOWN*NJ*07001~\n";
    out += "DMG*D8*20100202*F~\n";
  }
  out += "CLM*" + id + "*" + std::to_string(100 + n) + ".00***11:B:1*Y*A*Y*Y~\n";
  out += "DTP*431*D8*2026120" + std::to_string(n % 9 + 1) + "~\n";
  out += "REF*D9*CLAIM" + id + (n % 11 == 0 ? std::string("\rCR\nLF") : "") + "~\n";
  out += "HI*ABK:J209*ABF:R51" + std::string(n % 2 ? "*ABF:Z0000" : "") + "~\n";
  if (n % 8 == 0) out += "ZZZ*UNKNOWN*SEG&<" + id + ">*A:B^C:D~\n";
  if (n % 10 == 0) out += "K3*FILE INFO^SECOND^THIRD~\n";
  for (int line = 1; line <= 1 + n % 3; ++line) {
    out += "LX*" + std::to_string(line) + "~\n";
    out +=
        "SV1*HC:99213:25*" + std::to_string(50 + line) + ".00*UN*1***1" + (line == 2 ? ":2:3" : "") + "~\n";
    out += "DTP*472*D8*20261201~\n";
    if (line == 3) out += "REF*6R*LINE" + id + "~\n";
  }
}

// A made-up 837P of `claims` claims in one transaction, as a claims clearing house writes it.
std::string MadeClaims(int claims) {
  std::string body;
  body += "ST*837*0001*005010X222A1~\n";
  body += "BHT*0019*00*244579*20261213*1200*CH~\n";
  body += "NM1*41*2*BILLING <&> SERVICE*****46*277943081~\n";
  body += "PER*IC*JANE*TE*5555551234*EX*12~\n";
  body += "NM1*40*2*PAYER NAME*****46*58356~\n";
  body += "HL*1**20*1~\n";
  body += "NM1*85*2*CLINIC \"14\"*****XX*9677197024~\n";
  body += "N3*1 HEALTH WAY~\n";
  body += "N4*CITY*NY*10001~\n";
  body += "REF*EI*892178135~\n";
  int hl = 1;
  for (int n = 1; n <= claims; ++n) AppendClaim(body, n, hl);
  int segments = 1;
  for (char c : body) segments += c == '~';
  body += "SE*" + std::to_string(segments) + "*0001~\n";
  return "ISA*00*          *00*          *ZZ*SENDERID       *ZZ*RECEIVERID     "
         "*261213*1200*^*00501*000000001*0*P*:~\n"
         "GS*HC*SENDER*RECEIVER*20261213*1200*1*X*005010X222A1~\n" +
         body + "GE*1*1~\nIEA*1*000000001~\n";
}

// The digests of one file's export: CEDIFile::WriteXml (LF), WriteXmlPieces (CR LF, as a
// document stores it), CEDIFile::ExportXml (a file with every LF written as CR LF), and
// WriteTransactionXml of the first transaction.
struct Digests {
  std::string lf;
  std::string pieces;
  std::string file;
  std::string transaction;
};

Digests ExportDigests(const CEDIFile& file, const std::string& scratchFile, const CXmlNameMap* names) {
  Digests d;
  std::string lf;
  CFileStream stream;
  stream.OpenMemoryOutput(lf);
  EXPECT_EQ(file.WriteXml(stream, nullptr, names), 0);
  stream.Close();
  d.lf = Digest(lf);
  std::string pieces;
  EXPECT_TRUE(WriteXmlPieces(
      file, [&pieces](std::string_view piece) { return pieces.append(piece), true; }, nullptr, names));
  d.pieces = Digest(pieces);
  EXPECT_EQ(file.ExportXml(scratchFile, nullptr, names), kXmlExportOk);
  d.file = Digest(ReadAll(scratchFile));
  const CEDIEnv* env = file.GetFirstEnvelope();
  const CEDIGrp* grp = env ? env->GetFirstGroup() : nullptr;
  const CEDITxn* txn = grp ? grp->GetFirstTransaction() : nullptr;
  if (txn) {
    std::string one;
    CFileStream txnStream;
    txnStream.OpenMemoryOutput(one);
    WriteTransactionXml(txnStream, *txn, names);
    txnStream.Close();
    d.transaction = Digest(one);
  }
  return d;
}

struct Case {
  const char* name;  // a sample (relative to the samples folder), "fault:" a fixture, or "made:N" claims
  Digests expected;
};

class XmlExportBytes : public ShippedDictionariesTest {
 protected:
  // A file without group headers gets one dated now; the export's bytes are those of one moment.
  void SetUp() override {
    ShippedDictionariesTest::SetUp();
    EDIClock::Set(kNoon);
  }

  // The file a case names, as its bytes.
  std::string Source(const std::string& name) {
    if (name.rfind("made:", 0) == 0) return MadeClaims(std::stoi(name.substr(5)));
    if (name.rfind("fault:", 0) == 0)
      return ReadAll(std::string(TARNIX_TEST_DIR) + "/faults/" + name.substr(6));
    const fs::path path = samples::Dir() / name;
    EXPECT_TRUE(fs::is_regular_file(path)) << "no sample " << path;
    return ReadAll(path.string());
  }

  Digests Export(const std::string& name, const CXmlNameMap* names = nullptr) {
    const std::string bytes = Source(name);
    EXPECT_FALSE(bytes.empty()) << name;
    const std::string path = scratch_ / "source.edi";
    std::ofstream(path, std::ios::binary) << bytes;
    CEDIFile file;
    file.ParseFile(path);
    LoadFileDictionaries(&Manager(), file, 0);
    return ExportDigests(file, scratch_ / "out.xml", names);
  }

  void Check(const Case& c, const CXmlNameMap* names = nullptr) {
    SCOPED_TRACE(c.name);
    const Digests got = Export(c.name, names);
    EXPECT_EQ(got.lf, c.expected.lf);
    EXPECT_EQ(got.pieces, c.expected.pieces);
    EXPECT_EQ(got.file, c.expected.file);
    EXPECT_EQ(got.transaction, c.expected.transaction);
  }

  tarn::test::ScratchDir scratch_{"xml-bytes"};
};

TEST_F(XmlExportBytes, ClaimFilesExportAsBefore) {
  const Case cases[] = {
      {"x12/edifabric__Hipaa_837P_00401.txt",
       {"15486:5f9027de11929d63", "15831:3cc8317f9e302a52", "15837:42354ff0c0b0aeca",
        "14796:7664070ecc8bb71a"}},
      {"x12/imsweb__x12_multiple_gs.txt",
       {"49551:66ce7f194c242f64", "50520:85c8e2810fe0adf3", "50593:c76c2344876c3d8c",
        "14810:67ea57112500339a"}},
      {"x12/imsweb__x12_multiple_isa.txt",
       {"33492:08bb05dcd22bdb2b", "34140:3aaa912cddd33919", "34192:427e58685d4db699",
        "14810:67ea57112500339a"}},
      {"x12/staedi__sample837-HL-nested.edi",
       {"11958:43f776be96b6ed0c", "12232:0456e924d86f367a", "12240:2970d917215c4fce",
        "7000:bc4e428333191ccd"}},
      {"x12/staedi__sample837-original.edi",
       {"14037:a8cb6fb2f6917a88", "14354:4bc8fd91bc967977", "14354:4bc8fd91bc967977",
        "13490:cd1fe4308e3dd1e1"}},
      {"bad/imsweb__x12_bad_first_line.txt",
       {"61:1ed6d7b62026cde7", "63:b2a51bffe0b0dff5", "63:b2a51bffe0b0dff5", ""}},
      {"bad/imsweb__x12_segments_out_of_order.txt",
       {"16873:1984cea75e38b805", "17204:fd32cddf1a81515a", "17232:7e5e5a4ee568a0e6",
        "14798:6a1b33a7fc483db8"}},
      {"big/edifabric__Hipaa_837P_00501_LF.txt",
       {"615774:ab2c7bdf632b3a6d", "621538:b431809e5e2da9af", "624424:49f746f4a4e4b34f",
        "410307:07f11a97a4270f55"}},
      {"big/imsweb__x12_many_claims.txt",
       {"5409727:13b225a60e6f3ed1", "5517208:7a512fe50c90d570", "5525414:3ee4c6aa949c3590",
        "4912050:9b858f817db770b1"}},
      {"fault:837p.edi",
       {"12769:0f912d7b286ebc5f", "13054:618a29e3ba8aa8b6", "13057:ae96453ade03a2d7",
        "12180:a38dd6e6b5a205c7"}},
      {"fault:837p-claims.edi",
       {"36457:f544340a5c1db3f2", "37275:86d5f7df562ae0b0", "37275:86d5f7df562ae0b0",
        "35978:9d76cda98dd22adf"}},
      {"made:240",
       {"1802945:5f7bb9906eb3e4dc", "1843516:75db9954909e3f95", "1843957:ae329ffcb1c5b150",
        "1772712:29765657ac5ababd"}},
  };
  for (const Case& c : cases) Check(c);
}

TEST_F(XmlExportBytes, OtherStandardsExportAsBefore) {
  const Case cases[] = {
      {"fault:850.edi",
       {"4845:ecd5f25a43306bb8", "4957:147dfc006f705fc0", "4957:147dfc006f705fc0", "4372:09492a52b3b39230"}},
      {"fault:orders.edi",
       {"6015:9ed52b6ff3a5ff39", "6152:e48c9de7ee57d89e", "6152:e48c9de7ee57d89e", "5641:699220e767cea3b0"}},
      {"fault:adt.hl7",
       {"3021:87ce5184f58d6ded", "3079:8e4a90af6364c74d", "3079:8e4a90af6364c74d", "2796:efcb6e3a3d157ffe"}},
  };
  for (const Case& c : cases) Check(c);
}

TEST_F(XmlExportBytes, NamesChosenByTheCallerExportAsBefore) {
  const CXmlNameMap names = {{"NM103", "LastName"},
                             {"SV101", "Qualifier & \"kind\""},
                             {"SV10102", "Procedure"},
                             {"HI0102", "Diagnosis"},
                             {"CLM01", "<Claim>"}};
  Check({"made:40",
         {"300125:874780a6e4cde4c3", "306950:7585448ec736e4a2", "307023:1d3a173b5de2fc19",
          "294938:29e4f2bc5d103fb7"}},
        &names);
}

// The values the writer reads from the bytes the file was parsed from (as the window keeps
// them) export as the values it holds packed.
TEST_F(XmlExportBytes, ValuesKeptInTheReadBytesExportTheSame) {
  const std::string bytes = MadeClaims(60);
  const std::string path = scratch_ / "made.edi";
  std::ofstream(path, std::ios::binary) << bytes;
  CEDIFile packed;
  packed.ParseFile(path);
  LoadFileDictionaries(&Manager(), packed, 0);
  CEDIFile kept;
  CFileStream in;
  in.OpenHeldMemory(std::make_shared<const std::string>(bytes));
  kept.Parse(in, -1);
  LoadFileDictionaries(&Manager(), kept, 0);
  const Digests a = ExportDigests(packed, scratch_ / "a.xml", nullptr);
  const Digests b = ExportDigests(kept, scratch_ / "b.xml", nullptr);
  EXPECT_EQ(a.lf, b.lf);
  EXPECT_EQ(a.pieces, b.pieces);
  EXPECT_EQ(a.file, b.file);
  EXPECT_EQ(a.transaction, b.transaction);
  EXPECT_NE(a.lf, Digest(""));
}

// Every byte a value may hold, at every place of a value long enough to be copied in runs of
// 8 bytes, comes out as the escaping rules say: the entities, the control bytes as private-use
// characters, the carriage return as a character reference, tab, line feed and the rest as they
// are.
std::string ContentEscaped(std::string_view value) {
  std::string out;
  char ref[16];
  for (unsigned char c : value) {
    switch (c) {
      case '&':
        out += "&amp;";
        break;
      case '<':
        out += "&lt;";
        break;
      case '>':
        out += "&gt;";
        break;
      case '"':
        out += "&quot;";
        break;
      case '\r':
        out += "&#13;";
        break;
      case '\t':
      case '\n':
        out += static_cast<char>(c);
        break;
      default:
        if (c < 0x20) {
          std::snprintf(ref, sizeof ref, "&#xE0%02X;", c);
          out += ref;
        } else {
          out += static_cast<char>(c);
        }
    }
  }
  return out;
}

// The export of a segment ZZZ holding one value, and what it must be.
std::string OneValueExport(std::string_view value) {
  CEDISeg seg("ZZZ");
  seg.SetElement(0, value);
  std::string xml;
  CFileStream stream;
  stream.OpenMemoryOutput(xml);
  WriteSegmentXml(stream, seg, nullptr);
  stream.Close();
  return xml;
}
std::string OneValueExpected(std::string_view value) {
  return "<Segment type=\"ZZZ\">\n<Element loc=\"ZZZ01\">" + ContentEscaped(value) + "</Element>\n</Segment>\n";
}

TEST(XmlExportEscaping, EveryByteAtEveryPlaceOfALongValue) {
  int checked = 0;
  for (int b = 1; b < 256; ++b) {
    for (std::size_t at = 0; at < 19; ++at) {
      std::string value(19, 'v');
      value[at] = static_cast<char>(b);
      if (at + 9 < value.size()) value[at + 9] = '&';  // a second one in a later run
      ASSERT_EQ(OneValueExport(value), OneValueExpected(value)) << "byte " << b << " at " << at;
      ++checked;
    }
  }
  EXPECT_EQ(checked, 255 * 19);
}

// HL7 values with sub-components and escapes (a delimiter, hexadecimal data that is a control
// byte or the sub-component delimiter, an escape running into a separator, one left open) export
// the same from the bytes read, from the segment's own narrow copy and from its two-byte form.
TEST(XmlExportEscaping, Hl7SubComponentsAndEscapesExportAlikeFromEveryForm) {
  const std::string text =
      "MSH|^~\\&|APP|FAC|APP2|FAC2|20210101||ORU^R01|1|P|2.5\r"
      "OBX|1|TX|A&B^C||a&b\\T\\c&\\X03\\d&\\X26\\e~f&\\X4&1\\g&h\\S\\|x\\E\\y&z|open\\X4&end\r"
      "NTE|1||plain&sub^comp~rep\r";
  std::vector<std::string> exports;
  for (int form = 0; form < 3; ++form) {
    SCOPED_TRACE(form);
    CEDIFile file;
    CFileStream stream;
    const auto held = std::make_shared<const std::string>(text);
    if (form == 0)
      stream.OpenHeldMemory(held);
    else
      stream.OpenMemory(text);
    ASSERT_NE(file.Parse(stream, -1), EDIParseResult::kNotRead);
    for (CEDISeg* seg : seg_readers::Segments(file)) {
      if (form == 0) {
        EXPECT_TRUE(seg->ValuesInInput() || std::string_view(seg->GetTag()) == "MSH");
      } else if (form == 2) {
        seg->OwnValues();  // two bytes a separator
      }
    }
    exports.push_back(seg_readers::Xml(file));
  }
  EXPECT_NE(exports[0].find("&amp;"), std::string::npos);
  EXPECT_EQ(exports[0], exports[1]);
  EXPECT_EQ(exports[1], exports[2]);
}

// A value many times longer than the writer's buffer (a megabyte of bytes to escape at places
// that fall on every side of where the buffer is handed on) comes out whole, escaped as a short
// one is; an HL7 value's sub-component separators (kept beside a NUL inside the value) too.
TEST(XmlExportEscaping, AValueLongerThanTheBufferComesOutWhole) {
  std::string value(1 << 20, 'v');
  for (std::size_t i = 0; i < value.size(); i += 997) value[i] = '&';
  for (std::size_t i = 5; i < value.size(); i += 1009) value[i] = '\x01';
  for (std::size_t i = 7; i < value.size(); i += 8191) value[i] = '<';
  EXPECT_TRUE(OneValueExport(value) == OneValueExpected(value));

  std::string field(1 << 20, 'h');
  for (std::size_t i = 1; i < field.size(); i += 4093) field[i] = '&';  // HL7's sub-component separator
  CEDIFile file;
  CFileStream hl7;
  const std::string text = "MSH|^~\\&|APP|FAC|APP2|FAC2|20210101||ORU^R01|1|P|2.5\rOBX|1|ST|A||" + field + "\r";
  hl7.OpenMemory(text);
  file.Parse(hl7, -1);
  const std::string exported = seg_readers::Xml(file);
  EXPECT_NE(exported.find(">" + ContentEscaped(field) + "</Element>"), std::string::npos);

  // A finding that quotes the long value, in the error block before its interchange.
  CEDISeg* obx = nullptr;
  for (CEDISeg* seg : seg_readers::Segments(file))
    if (std::string_view(seg->GetTag()) == "OBX") obx = seg;
  ASSERT_NE(obx, nullptr);
  obx->Messages().AddErrorF(EDICode::kParse, "Invalid value '%s'", field.c_str());
  const std::string withFinding = seg_readers::Xml(file);
  const std::size_t finding = withFinding.find("<ErrorMsg>Invalid value '" + ContentEscaped(field) + "'</ErrorMsg>");
  EXPECT_NE(finding, std::string::npos);
  EXPECT_LT(finding, withFinding.find("<Interchange"));
}

}  // namespace
