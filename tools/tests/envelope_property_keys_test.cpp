#include "document/envelope_property_keys.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/edi_env.h"
#include "engine/edi_file.h"
#include "engine/edi_grp.h"
#include "engine/edi_keys.h"
#include "engine/edi_standard.h"
#include "engine/edi_stream.h"
#include "engine/edi_txn.h"

namespace tarn {
namespace {

std::vector<std::string> Names(const std::vector<EnvelopePropertyLine>& lines) {
  std::vector<std::string> names;
  for (const auto& line : lines) names.push_back(line.row->displayName);
  return names;
}

TEST(EnvelopePropertyKeys, TableShapeAndTexts) {
  const auto rows = EnvelopePropertyKeys();
  ASSERT_EQ(rows.size(), 33u);
  EXPECT_STREQ(rows[0].key, "file.logon-id");
  EXPECT_STREQ(rows[0].displayName, "Mailbag Logon Idenfitier");
  EXPECT_STREQ(rows[12].description, "A code to identify the type of information int the Security Information [ISA03]");
  EXPECT_STREQ(rows[27].description, "The functional group receiveer.");
  EXPECT_STREQ(rows[32].key, "grp.release");
  // The first six descriptions end with a blank, the others do not.
  for (std::size_t i = 0; i < rows.size(); ++i) {
    SCOPED_TRACE(rows[i].key);
    const std::string d = rows[i].description;
    EXPECT_EQ(d.back() == ' ', i < 6);
  }
}

TEST(EnvelopePropertyKeys, PrefixesAndNames) {
  EXPECT_EQ(EnvelopePropertyPrefix('F'), "file.");
  EXPECT_EQ(EnvelopePropertyPrefix('E'), "env.");
  EXPECT_EQ(EnvelopePropertyPrefix('G'), "grp.");
  EXPECT_EQ(EnvelopePropertyPrefix('T'), "");
  EXPECT_EQ(EnvelopePropertyPrefix('S'), "");
  const auto rows = EnvelopePropertyKeys();
  EXPECT_EQ(EnvelopePropertyName(rows[1]), "logon-password");
  EXPECT_EQ(EnvelopePropertyName(rows[10]), "auth-qual");
  EXPECT_EQ(EnvelopePropertyName(rows[25]), "group");
  const EnvelopePropertyKey* icn = FindEnvelopePropertyByDisplayName("Interchange Control Number (ICN)");
  ASSERT_NE(icn, nullptr);
  EXPECT_STREQ(icn->key, "env.control");
  EXPECT_EQ(FindEnvelopePropertyByDisplayName("interchange control number (icn)"), nullptr);
}

TEST(EnvelopePropertyKeys, ListingsByKind) {
  CEDIEnv env;
  env.SetProperty("sender-id", "ACME");
  env.SetProperty("control", "000000042");
  const auto envLines = ListEnvelopeProperties(env);
  ASSERT_EQ(envLines.size(), 15u);
  EXPECT_EQ(envLines.front().row->displayName, std::string("Interchange Information Qualifier"));
  EXPECT_EQ(envLines.back().row->displayName, std::string("Application Reference"));
  EXPECT_EQ(envLines.back().value, "");  // an X12 interchange has no application reference
  for (const auto& line : envLines) {
    if (std::string(line.row->key) == "env.sender-id") {
      EXPECT_EQ(line.value, "ACME");
    }
    if (std::string(line.row->key) == "env.control") {
      EXPECT_EQ(line.value, "000000042");
    }
  }

  CEDIGrp group(nullptr, nullptr);
  group.SetProperty("group", "PO");
  const auto groupLines = ListEnvelopeProperties(group);
  ASSERT_EQ(groupLines.size(), 8u);
  EXPECT_EQ(Names(groupLines).front(), "Functional Group Type");
  EXPECT_EQ(groupLines.front().value, "PO");
  EXPECT_EQ(Names(groupLines).back(), "Functional Group Release");

  CEDIFile file;
  EXPECT_EQ(ListEnvelopeProperties(file).size(), 10u);
  CEDITxn txn("850", nullptr, nullptr);
  EXPECT_TRUE(ListEnvelopeProperties(txn).empty());
}

// The value a listing gives a display name; "(none)" when the listing has no such line.
std::string ListedValue(const std::vector<EnvelopePropertyLine>& lines, const std::string& name) {
  for (const auto& line : lines)
    if (name == line.row->displayName) return line.value;
  return "(none)";
}

// An interchange read from a file lists the values of its header, and keys that no header of
// its kind holds as empty, never the defaults the interchange took when it was made (X12's
// version, the clock's time, the test and acknowledgement flags).
TEST(EnvelopePropertyKeys, ReadInterchangeListsOnlyWhatItsHeaderHolds) {
  struct Case {
    const char* name;
    std::string bytes;
    std::vector<std::pair<std::string, std::string>> values;  // display name, value listed
  };
  std::string ges = "GESGEIS1.000ZZSENDER         01RECEIVER       2612131200000000042";  // built in place:
  ges.append(14, ' ').append("X\n");  // GCC -O1 saw a false bound in a sum of temporaries
  const Case cases[] = {
      {"GEIS", ges + "BODY\nGEE000003000000042\n",
       {{"Interchange Sender", "SENDER"},
        {"Interchange Receiver Qualifier", "01"},
        {"Interchange Date", "261213"},
        {"Interchange Time", "1200"},
        {"Interchange Control Number (ICN)", "000000042"},
        {"Interchange Version", ""},
        {"Interchange Test Indicator", ""},
        {"Interchange Acknowledgement", ""}}},
      {"HL7 file header", "FHS|^~\\&|APP|FAC|RAPP|RFAC|20261213||FILE1|HDR|F77\rFTS|0\r",
       {{"Interchange Sender", "FAC"},
        {"Interchange Receiver", "RFAC"},
        {"Interchange Date", "20261213"},
        {"Interchange Control Number (ICN)", "F77"},
        {"Interchange Version", ""},
        {"Interchange Time", ""},
        {"Interchange Test Indicator", ""}}},
      {"TRADACOMS", "STX=ANA:1+SHOP:SHOP PLC+MAKER:MAKER PLC+261213:1200+REF1'END=0'",
       {{"Interchange Sender", "SHOP"},
        {"Interchange Version", "1"},
        {"Interchange Time", "1200"},
        {"Interchange Control Number (ICN)", "REF1"},
        {"Interchange Test Indicator", ""},
        {"Interchange Acknowledgement", ""}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CEDIEnv env;
    CFileStream in;
    in.OpenMemory(c.bytes);
    EXPECT_EQ(env.Parse(in, nullptr), EDIParseResult::kParsed);
    const auto lines = ListEnvelopeProperties(env);
    for (const auto& [name, value] : c.values) EXPECT_EQ(ListedValue(lines, name), value) << name;
  }
}

// An HL7 batch header has no version and no time: the listing leaves both empty.
TEST(EnvelopePropertyKeys, HL7BatchListsNoVersionOrTime) {
  CEDIGrp batch(nullptr, nullptr);
  batch.SetStandard(EDIStandard::HL7);
  batch.SetProperty(EDIKey::kSender, "FAC");
  batch.SetProperty(EDIKey::kControl, "B77");
  const auto lines = ListEnvelopeProperties(batch);
  EXPECT_EQ(ListedValue(lines, "Functional Group Sender"), "FAC");
  EXPECT_EQ(ListedValue(lines, "Functional Group Control Number"), "B77");
  EXPECT_EQ(ListedValue(lines, "Functional Group Version"), "");
  EXPECT_EQ(ListedValue(lines, "Functional Group Time"), "");
  // An X12 group still lists its version.
  CEDIGrp gs(nullptr, nullptr);
  EXPECT_EQ(ListedValue(ListEnvelopeProperties(gs), "Functional Group Version"), "003070");
}

}  // namespace
}  // namespace tarn
