#include "document/veltra_doc.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "app/tests/registry_sandbox.h"
#include "common/registry.h"
#include "engine/edi_env.h"
#include "engine/edi_file.h"
#include "engine/edi_grp.h"
#include "engine/edi_keys.h"
#include "engine/edi_txn.h"

namespace tarn {
namespace {

// Records every hint it receives.
class RecordingView : public CDocView {
 public:
  void OnUpdate(CDocView*, UpdateHint hint, const UpdatePayload&) override { hints.push_back(hint); }
  std::vector<UpdateHint> hints;
};

TEST(VeltraDoc, ParseErrorSummaryShowsUpToFive) {
  // Builds a fresh file per call and numbers its messages from 0, while the summary numbers its
  // lines from 01. The text goes in as a "%s" argument, so a percent sign inside it is not taken
  // as a format.
  const auto summary = [](int count, int code, const std::string& text) {
    CEDIFile file;
    for (int i = 0; i < count; ++i) file.Messages().AddErrorF(code, "%s %d", text.c_str(), i);
    return ParseErrorSummary(file);
  };
  const std::string head = "While parsing the file, the following error(s) were identified:\r\n\r\n";
  EXPECT_EQ(summary(0, 501, "x"), "");
  const std::string seven = summary(7, 501, "bad");
  EXPECT_EQ(seven, head + "01. bad 0\r\n02. bad 1\r\n03. bad 2\r\n04. bad 3\r\n05. bad 4\r\n(Stopping after the first five errors.)");
  const std::string five = summary(5, 501, "bad");
  EXPECT_EQ(five.find("Stopping"), std::string::npos);
  // The last 11 characters are "05. bad 4" (9) plus CR LF: with exactly five errors the list ends
  // in a line break and no closing remark.
  EXPECT_EQ(five.substr(five.size() - 11), "05. bad 4\r\n");
  // The code changes the escaping: under 500 the line feed appears as <LF>, under 501 it is left
  // out, while CR and the byte 01 are shown under both.
  EXPECT_EQ(summary(1, 500, "ISA\r\n\x01"), head + "01. ISA<CR><LF><01> 0\r\n");
  EXPECT_EQ(summary(1, 501, "ISA\r\n\x01"), head + "01. ISA<CR><01> 0\r\n");
  // A message quoting a binary file's bytes shows their start: the box stays on the screen.
  std::string bytes;
  // Values run from 1 to 250 and start over, never 0: a zero byte would end the "%s" text early.
  for (int i = 0; i < 4000; ++i) bytes.push_back(static_cast<char>(1 + i % 250));
  const std::string binary = summary(2, 501, bytes);
  const std::string first = binary.substr(head.size(), binary.find("\r\n", head.size()) - head.size());
  // 4 for "01. ", at most 160 of escaped text, 3 for the closing dots.
  EXPECT_LE(first.size(), 4u + 160u + 3u) << first;
  EXPECT_EQ(first.substr(first.size() - 3), "...");
  EXPECT_EQ(first.rfind("01. <01><02>", 0), 0u) << first;
  EXPECT_NE(binary.find("\r\n02. <01><02>"), std::string::npos);
}


// Both party keys are accepted in either order and letter case. A path with two parts is invalid
// and leaves the fields empty, and so does an empty path, which is not the same as "-".
TEST(VeltraDoc, SelectionPaths) {
  const struct {
    const char* path;
    bool valid, defaultLevel;
    const char *interchange, *group, *transaction, *sender, *receiver;
  } cases[] = {
      {"-", true, true, "", "", "", "", ""},
      {"1/2/3", true, false, "1", "2", "3", "", ""},
      {"1/2/3/SENDER=S1/receiver=R1", true, false, "1", "2", "3", "S1", "R1"},
      {"1/2/3/Receiver=R1/sender=S1", true, false, "1", "2", "3", "S1", "R1"},
      {"1/2", false, false, "", "", "", "", ""},
      {"", false, false, "", "", "", "", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path);
    const SelectionPath p = ParseSelectionPath(c.path);
    EXPECT_EQ(p.valid, c.valid);
    EXPECT_EQ(p.defaultLevel, c.defaultLevel);
    EXPECT_EQ(p.interchange, c.interchange);
    EXPECT_EQ(p.group, c.group);
    EXPECT_EQ(p.transaction, c.transaction);
    EXPECT_EQ(p.sender, c.sender);
    EXPECT_EQ(p.receiver, c.receiver);
  }
  EXPECT_EQ(MakeSelectionPath("1", "2", "3"), "1/2/3");
  EXPECT_EQ(MakeSelectionPath("1", "2", "3", "S", "R"), "1/2/3/sender=S/receiver=R");
}


TEST(VeltraDoc, HintsReachEveryViewButTheSender) {
  CVeltraDoc doc(nullptr);
  RecordingView a, b;
  doc.AddView(&a);
  doc.AddView(&b);
  // Added a second time on purpose: the single hint expected in `a` further down shows that a
  // duplicate is not told twice.
  doc.AddView(&a);
  doc.UpdateAllViews(&a, UpdateHint::kHintRefill);
  EXPECT_TRUE(a.hints.empty());
  EXPECT_EQ(b.hints, std::vector<UpdateHint>{UpdateHint::kHintRefill});
  doc.SetSelectionPath("1/2/3");
  EXPECT_EQ(a.hints, std::vector<UpdateHint>{UpdateHint::kHintSelectPath});
  EXPECT_EQ(doc.GetSelectionPath(), "1/2/3");

  // A view that removes another while handling a hint: the removed one hears nothing more.
  struct Remover : CDocView {
    CVeltraDoc* doc = nullptr;
    CDocView* other = nullptr;
    void OnUpdate(CDocView*, UpdateHint, const UpdatePayload&) override { doc->RemoveView(other); }
  };
  CVeltraDoc doc2(nullptr);
  RecordingView c;
  Remover remover;
  remover.doc = &doc2;
  remover.other = &c;
  // The remover goes in ahead of `c`, so that its handler can run while `c` is still waiting for
  // the same hint.
  doc2.AddView(&remover);
  doc2.AddView(&c);
  doc2.UpdateAllViews(nullptr, UpdateHint::kHintRedraw);
  EXPECT_TRUE(c.hints.empty());
  // Pins the numeric values, so inserting or reordering enumerators cannot shift them unnoticed.
  EXPECT_EQ(static_cast<int>(UpdateHint::kHintTransaction), 84);
  EXPECT_EQ(static_cast<int>(UpdateHint::kHintCopyRows), 4097);
}


TEST(VeltraDoc, GroupWithoutDictionaryGetsOneMessageAndTheTextView) {
  auto file = std::make_unique<CEDIFile>();
  auto env = std::make_unique<CEDIEnv>();
  // The group and its transaction point at the envelope's delimiters. Moving the unique_ptr later
  // leaves the envelope at its address, so these pointers stay valid.
  auto group = std::make_unique<CEDIGrp>(nullptr, &env->Delimiters());
  group->SetProperty(EDIKey::kVersion, "004010");
  group->AddTransaction(std::make_unique<CEDITxn>("850", nullptr, &env->Delimiters()), 0);
  // Taken before the move, since the messages are read through it once the document owns the file.
  CEDIGrp* g = group.get();
  env->AddGroup(std::move(group));
  file->AddEnvelope(std::move(env));
  CVeltraDoc doc(nullptr);
  doc.SetFile(std::move(file));
  doc.SetViewMode(kViewHtml);
  EXPECT_TRUE(doc.CheckDictionaries());
  // The repeated call must still return true but add no second message, which the count below
  // checks.
  EXPECT_TRUE(doc.CheckDictionaries());
  int found = 0;
  for (const CEDIParseMessage* m = g->Messages().GetFirst(); m; m = m->GetNext())
    if (m->GetText() == "The dictionary version 004010 is unsupported by this application.") ++found;
  EXPECT_EQ(found, 1);
  EXPECT_EQ(doc.GetViewMode(), kViewText);

  CVeltraDoc empty(nullptr);
  empty.SetViewMode(kViewHex);
  EXPECT_FALSE(empty.CheckDictionaries());
  EXPECT_EQ(empty.GetViewMode(), kViewHex);
}

class VeltraDocSettings : public RegistrySandbox {};

TEST_F(VeltraDocSettings, StartsFromTheProfileAndTellsChanges) {
  CVeltraDoc fresh(nullptr);
  EXPECT_EQ(fresh.GetViewMode(), kViewHtml);
  EXPECT_EQ(fresh.GetRowStyle(), 0);
  EXPECT_EQ(fresh.GetSelectionPath(), "");
  EXPECT_EQ(fresh.GetFile(), nullptr);

  WriteProfileInt("View", "DefaultView", kViewHex);
  WriteProfileInt("View", "Style", 1);
  CVeltraDoc doc(nullptr);
  EXPECT_EQ(doc.GetViewMode(), kViewHex);
  EXPECT_EQ(doc.GetRowStyle(), 1);
  doc.SetRowStyle(0);
  // The fallback 7 differs from the old 1 and the new 0, so reading 0 proves that the setter
  // stored its value.
  EXPECT_EQ(GetProfileInt("View", "Style", 7), 0);

  std::vector<bool> told;
  doc.SetModifiedListener([&](bool m) { told.push_back(m); });
  doc.SetModifiedFlag(true);
  // Setting the same state again must not reach the listener: three calls, two notifications.
  doc.SetModifiedFlag(true);
  doc.SetModifiedFlag(false);
  EXPECT_EQ(told, (std::vector<bool>{true, false}));
}

}  // namespace
}  // namespace tarn
