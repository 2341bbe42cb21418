// The Diagnostics pane's rows and stores without a window: severities, display texts, the
// filter, forced messages, the row cap, per-document stores and their refill.
#include <memory>

#include <gtest/gtest.h>

#include "app/diagnostics.h"
#include "app/tests/registry_sandbox.h"
#include "common/quiet.h"
#include "common/registry.h"
#include "document/veltra_doc.h"

namespace {

using namespace tarn;

// Each test gets a fresh log whose level comes from the settings and whose clock is fixed, plus
// two documents to switch between. The base SetUp has to run before ReadDiagnosticLevel, so that
// the level is read with the sandbox already in place.
class Diagnostics : public RegistrySandbox {
 protected:
  void SetUp() override {
    RegistrySandbox::SetUp();
    // Constant times let the tests compare whole rows and copied text; the flag picks between the
    // form with the date and the form without.
    log_.SetClock([](bool wide) { return wide ? std::string("2026-12-14 01:02:03") : std::string("01:02:03"); });
    log_.SetFilterLevel(ReadDiagnosticLevel());
    ownedA_ = std::make_unique<CVeltraDoc>(nullptr);
    ownedB_ = std::make_unique<CVeltraDoc>(nullptr);
    docA_ = ownedA_.get();
    docB_ = ownedB_.get();
  }
  std::vector<std::string> Details() const {
    std::vector<std::string> out;
    for (const auto& row : log_.GetRows()) out.push_back(row.details);
    return out;
  }
  CDiagnosticLog log_;
  // The log is handed only raw const pointers, which tell one document's store from another's;
  // ownership stays with the fixture.
  std::unique_ptr<CVeltraDoc> ownedA_, ownedB_;
  const CVeltraDoc* docA_ = nullptr;
  const CVeltraDoc* docB_ = nullptr;
};

TEST(DiagnosticSeverities, NamesImagesAndFilterItems) {
  // The last two cases lie just outside 0 to 7 on either side: both are named "Unknown" and share
  // image 0 with the error severities.
  const struct {
    int severity;
    const char* name;
    int image;
  } cases[] = {{0, "Emergency", 0}, {1, "Alert", 0},       {2, "Critical", 0}, {3, "Error", 0},
               {4, "Warning", 1},   {5, "Notice", 2},      {6, "Information", 2}, {7, "Debug", 3},
               {8, "Unknown", 0},   {-1, "Unknown", 0}};
  for (const auto& c : cases) {
    EXPECT_STREQ(SeverityName(c.severity), c.name) << c.severity;
    EXPECT_EQ(SeverityImage(c.severity), c.image) << c.severity;
  }
  // 0x103 becomes 7, not the 3 its low byte would give, while 4 and the out-of-range -1 pass
  // through unchanged.
  EXPECT_EQ(NormalizeSeverity(0x103), 7);
  EXPECT_EQ(NormalizeSeverity(4), 4);
  EXPECT_EQ(NormalizeSeverity(-1), -1);
  const auto& items = GetDiagnosticFilterItems();
  ASSERT_EQ(items.size(), 4u);
  EXPECT_STREQ(items[0].text, "Debug");
  EXPECT_EQ(items[0].level, 7);
  EXPECT_STREQ(items[3].text, "Error");
  EXPECT_EQ(items[3].level, 3);
  EXPECT_EQ(FilterItemOfLevel(6), 1u);  // "Info"
  EXPECT_EQ(FilterItemOfLevel(5), 0u);  // no item: the top one
}

TEST_F(Diagnostics, DisplayTextAndStoredLine) {
  log_.SetDocument(docA_);
  // The last argument puts the entry in the document's store as well as in the rows; the one
  // before it forces display past the filter. In the row, CR LF becomes one space, not two.
  log_.AddEntry("one\r\ntwo\tthree\rfour\nfive", 0x103, 9, false, true);
  ASSERT_EQ(log_.GetRows().size(), 1u);
  const DiagnosticRow& row = log_.GetRows()[0];
  EXPECT_EQ(row.details, "one two three four five");
  EXPECT_EQ(row.severity, "Debug");
  EXPECT_EQ(row.image, 3);
  EXPECT_EQ(row.value, 9);
  EXPECT_EQ(row.time, "01:02:03");
  const auto* store = log_.GetStore(docA_);
  ASSERT_NE(store, nullptr);
  ASSERT_EQ(store->size(), 1u);
  // A stored line is the normalized severity as one digit, then the untouched text. The digit lets
  // a refill filter again, and the line breaks are flattened only for display.
  EXPECT_EQ((*store)[0], "7one\r\ntwo\tthree\rfour\nfive");
  log_.SetWide(true);
  log_.AddEntry("wide", 3, 0, false, false);
  EXPECT_EQ(log_.GetRows().back().time, "2026-12-14 01:02:03");
}

// Copy puts the chosen rows in their order, one line each, with no line break after the last;
// a path's UTF-8 letters stay as they were given.
TEST_F(Diagnostics, CopiedRowsEndWithoutALineBreak) {
  log_.AddEntry("Opened '/home/u/\xC3\xBCn\xC3\xAF/837p.edi'", 6, 0, false, false);
  log_.AddEntry("second", 3, 0, false, false);
  log_.AddEntry("third", 4, 0, false, false);
  // Time, severity and details are joined by tabs; the row's value is not copied.
  EXPECT_EQ(log_.CopyText({0}), "01:02:03\tInformation\tOpened '/home/u/\xC3\xBCn\xC3\xAF/837p.edi'");
  EXPECT_EQ(log_.CopyText({0, 2}),
            "01:02:03\tInformation\tOpened '/home/u/\xC3\xBCn\xC3\xAF/837p.edi'\n01:02:03\tWarning\tthird");
  EXPECT_EQ(log_.CopyText({}), "");
  // An index past the last row is skipped, so the result is empty text rather than a failure.
  EXPECT_EQ(log_.CopyText({7}), "");
}

TEST_F(Diagnostics, FilterLevelHidesAndForceShows) {
  // Lower numbers are more severe: level 3 lets 0 to 3 through, so a warning (4) is neither listed
  // nor counted as shown.
  log_.SetFilterLevel(3);
  log_.AddEntry("warning", 4, 0, false, false);
  EXPECT_TRUE(log_.GetRows().empty());
  EXPECT_EQ(log_.GetShownCount(), 0);
  log_.AddEntry("forced", 4, 0, true, false);
  EXPECT_EQ(Details(), std::vector<std::string>{"forced"});
  EXPECT_EQ(log_.GetShownCount(), 1);
}

TEST_F(Diagnostics, ChoosingAFilterRefillsFromTheStoreAndStoresTheLevel) {
  log_.SetDocument(docA_);
  for (int severity : {3, 4, 6, 7}) log_.AddEntry("s" + std::to_string(severity), severity, 0, false, true);
  EXPECT_EQ(Details(), (std::vector<std::string>{"s3", "s4", "s6", "s7"}));
  // Choosing a level rebuilds the rows from the store, which holds entries of every severity. That
  // is why s6 and s7 can return when the level goes back to 7.
  log_.ChooseFilterLevel(4);  // "Warning"
  EXPECT_EQ(GetProfileInt("DebugWindow", "ErrorLevel", -1), 4);
  EXPECT_EQ(Details(), (std::vector<std::string>{"s3", "s4"}));
  log_.ChooseFilterLevel(3);
  EXPECT_EQ(Details(), (std::vector<std::string>{"s3"}));
  log_.ChooseFilterLevel(7);
  EXPECT_EQ(Details(), (std::vector<std::string>{"s3", "s4", "s6", "s7"}));
  // With Auto refresh off the rows stay as they are; the level is still stored.
  log_.ChooseAutoRefresh(false);
  EXPECT_EQ(GetProfileString("Settings", "DiagnosticDynUpdate", ""), "false");
  log_.ChooseFilterLevel(3);
  EXPECT_EQ(GetProfileInt("DebugWindow", "ErrorLevel", -1), 3);
  // A refill at level 3 would have left one row, so four rows prove that none took place.
  EXPECT_EQ(Details().size(), 4u);
  // Switching auto refresh on refills at once, with the level chosen while it was off.
  log_.ChooseAutoRefresh(true);
  EXPECT_EQ(Details(), (std::vector<std::string>{"s3"}));
}

TEST_F(Diagnostics, EachDocumentKeepsItsOwnMessages) {
  log_.SetDocument(docA_);
  // Being stored is what lets a1 survive the switch to the other document, which replaces the
  // rows.
  log_.AddEntry("a1", 3, 0, false, true);
  log_.SetDocument(docB_);
  EXPECT_TRUE(log_.GetRows().empty());
  log_.AddEntry("b1", 3, 0, false, true);
  log_.AddEntry("b2", 4, 0, false, true);
  log_.SetDocument(docA_);
  EXPECT_EQ(Details(), std::vector<std::string>{"a1"});
  log_.SetDocument(docB_);
  EXPECT_EQ(Details(), (std::vector<std::string>{"b1", "b2"}));
  // Deleted rows come back with the next refill from the store.
  log_.DeleteRows({0, 1});
  EXPECT_TRUE(log_.GetRows().empty());
  log_.SetDocument(docA_);
  log_.SetDocument(docB_);
  EXPECT_EQ(Details(), (std::vector<std::string>{"b1", "b2"}));
  // The current document again: nothing happens.
  log_.AddEntry("shown only", 3, 0, false, false);
  // The third row was never stored, so a refill here would lose it and leave only b1 and b2.
  log_.SetDocument(docB_);
  EXPECT_EQ(Details().size(), 3u);
  EXPECT_TRUE(log_.RemoveDocument(docA_));
  EXPECT_FALSE(log_.RemoveDocument(docA_));
  // Clear with the store empties it.
  log_.Clear(true);
  // Clearing empties the store but keeps it registered, so GetStore still returns a pointer that
  // can be dereferenced.
  EXPECT_TRUE(log_.GetStore(docB_)->empty());
}

TEST_F(Diagnostics, ListKeepsTheNewestTenThousandRows) {
  log_.SetFilterLevel(7);
  // One entry more than the cap pushes out the oldest: "0" goes, and "1" becomes the first row.
  for (std::size_t i = 0; i < kDiagnosticMaxRows + 1; ++i) log_.AddEntry(std::to_string(i), 3, 0, false, false);
  ASSERT_EQ(log_.GetRows().size(), kDiagnosticMaxRows);
  EXPECT_EQ(log_.GetRows().front().details, "1");
  EXPECT_EQ(log_.GetRows().back().details, std::to_string(kDiagnosticMaxRows));
}

TEST_F(Diagnostics, RefillOfAFullStoreIsRefused) {
  log_.SetDocument(docA_);
  // The five extra entries are not stored; the store stops growing at its limit.
  for (std::size_t i = 0; i < kDiagnosticMaxStored + 5; ++i) log_.AddEntry("m", 3, 0, false, true);
  EXPECT_EQ(log_.GetStore(docA_)->size(), kDiagnosticMaxStored);
  // Going to the other document and back forces a refill, since setting the current document again
  // does nothing. The full store is answered with one notice, whose severity lies outside the
  // named ones.
  log_.SetDocument(docB_);
  log_.SetDocument(docA_);
  EXPECT_EQ(log_.GetRows().back().details, "Too many diagnostic items for auto refresh");
  EXPECT_EQ(log_.GetRows().back().severity, "Unknown");
}

TEST_F(Diagnostics, TooMuchLoggingWarnsOnceUntilTheNextClear) {
  int warnings = 0;
  log_.SetWarning([&](const std::string& message) {
    ++warnings;
    EXPECT_NE(message.find("over 100000 logs"), std::string::npos);
  });
  // The quiet flag lives outside the log, so the old value is put back for the tests that follow.
  const int oldQuiet = GetQuietFlag();
  SetQuietFlag(0);
  log_.SetFilterLevel(7);
  // Three entries past the limit give further chances to warn, yet the callback runs once. The
  // shown count carries on past the limit instead of stopping there.
  for (long i = 0; i < kDiagnosticShownLimit + 3; ++i) log_.AddEntry("x", 3, 0, false, false);
  SetQuietFlag(oldQuiet);
  EXPECT_EQ(warnings, 1);
  EXPECT_EQ(log_.GetShownCount(), kDiagnosticShownLimit + 3);
  log_.Clear(false);
  EXPECT_EQ(log_.GetShownCount(), 0);
  EXPECT_TRUE(log_.GetRows().empty());
}

TEST_F(Diagnostics, StoredSettingsAndTheirDefaults) {
  EXPECT_EQ(ReadDiagnosticLevel(), 7);
  EXPECT_TRUE(ReadDiagnosticAutoRefresh());
  // The comparison with "true" ignores case; "yes" is not recognised and reads as off.
  WriteProfileString("Settings", "DiagnosticDynUpdate", "tRUE");
  EXPECT_TRUE(ReadDiagnosticAutoRefresh());
  WriteProfileString("Settings", "DiagnosticDynUpdate", "yes");
  EXPECT_FALSE(ReadDiagnosticAutoRefresh());
  // Level 5 has no filter item of its own, yet it is taken over as it stands. The log keeps the
  // level from SetUp until Clear reads the setting.
  WriteProfileInt("DebugWindow", "ErrorLevel", 5);
  log_.Clear(false);  // reads the level again
  EXPECT_EQ(log_.GetFilterLevel(), 5);
}

}  // namespace
