/*
 * Pins the exact text of the labels for interchanges, groups, transactions and files. The tests
 * fill a bare parse object with string properties and a standard, hand it to a format function and
 * compare the whole string, so no EDI text is parsed. The standard selects the wording, the
 * "visible" property switches interchanges and groups to a place-holder text, and a group's label
 * also depends on the interchange set as its parent.
 */
#include "document/edi_labels.h"

#include <gtest/gtest.h>

#include <initializer_list>
#include <utility>

#include "engine/edi_parse_object.h"
#include "engine/edi_standard.h"

namespace tarn {
namespace {

// A parse object with properties only.
class Obj : public CEDIParseObject {
 public:
  Obj(CEDINodeKind kind, int standard,
      std::initializer_list<std::pair<const char*, const char*>> props)
      : CEDIParseObject(kind, nullptr, nullptr) {
    m_standard = static_cast<std::uint8_t>(standard);
    for (const auto& [k, v] : props) SetProperty(k, v);
  }
  // The counts stay at 0, so no expected label here rests on messages.
  void ClearMessages() override {}
  int GetErrorCount() const override { return 0; }
  int GetFlaggedCount() const override { return 0; }
};

TEST(EdiLabels, Envelope) {
  const std::initializer_list<std::pair<const char*, const char*>> props = {
      {"sender-qual", "ZZ"}, {"sender-id", "A"}, {"receiver-qual", "01"},
      {"receiver-id", "B"}, {"control", "000000001"}};
  struct Case {
    int standard;
    const char* visible;
    const char* want;
  };
  // The rows share the same properties: TRADACOMS and HL7 leave out the qualifiers although they
  // are set, and with "visible" at "false" the ids and control number are ignored too.
  const Case cases[] = {
      {EDIStandard::X12, "true", "ZZ/A->01/B, Ctrl=000000001"},
      {EDIStandard::EDIFACT, "true", "ZZ/A->01/B, Ctrl=000000001"},
      {EDIStandard::TRADACOMS, "true", "A->B, Ctrl=000000001"},
      {EDIStandard::HL7, "true", "A->B, Ctrl=000000001"},
      {EDIStandard::X12, "false", "(envelope place-holder)"},
      {EDIStandard::TRADACOMS, "false", "(envelope place-holder)"},
      {EDIStandard::HL7, "false", "(file place-holder)"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.standard) + c.visible);
    Obj env(CEDINodeKind::Interchange, c.standard, props);
    env.SetProperty("visible", c.visible);
    EXPECT_EQ(FormatEnvelopeLabel(env), c.want);
  }
}

TEST(EdiLabels, GroupFollowsItsInterchangePlaceHolder) {
  Obj env(CEDINodeKind::Interchange, EDIStandard::X12, {{"visible", "false"}});
  Obj grp(CEDINodeKind::Group, EDIStandard::X12,
          {{"sender", "S"}, {"receiver", "R"}, {"control", "7"}, {"visible", "true"}});
  EXPECT_EQ(FormatGroupLabel(grp), "S->R, Ctrl=7");  // no parent: its own state counts
  // The group's own "visible" stays "true", so the place-holder text below can come only from the
  // parent's "false".
  grp.SetParent(&env);
  EXPECT_EQ(FormatGroupLabel(grp), "(group place-holder)");
  Obj hl7(CEDINodeKind::Group, EDIStandard::HL7, {{"visible", "false"}});
  EXPECT_EQ(FormatGroupLabel(hl7), "(batch place-holder)");
  // Neither ids nor "visible" are set: the label drops the arrow part and is no place-holder.
  Obj tr(CEDINodeKind::Group, EDIStandard::TRADACOMS, {{"control", "12"}});
  EXPECT_EQ(FormatGroupLabel(tr), "Ctrl=12");
}

TEST(EdiLabels, TransactionAndMailbag) {
  Obj txn(CEDINodeKind::Transaction, EDIStandard::X12, {{"txn", "850"}, {"control", "0001"}});
  EXPECT_EQ(FormatTransactionLabel(txn, ""), "850 Ctrl=0001");
  EXPECT_EQ(FormatTransactionLabel(txn, "Purchase Order"), "850:Purchase Order Ctrl=0001");
  Obj file(CEDINodeKind::File, EDIStandard::X12,
           {{"sender-qual", "ZZ"}, {"sender-id", "A"}, {"receiver-qual", "01"},
            {"receiver-id", "B"}, {"control", "5"}});
  EXPECT_EQ(FormatFileLabel(file), "Mailbag: ZZ,A->01/B, Ctrl=5");
}

}  // namespace
}  // namespace tarn
