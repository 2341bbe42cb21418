#include "tools/envelope_property_keys.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/edi_env.h"
#include "engine/edi_file.h"
#include "engine/edi_grp.h"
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

}  // namespace
}  // namespace tarn
