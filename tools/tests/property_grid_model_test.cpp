/*
 * Runs the property grid model without a window and checks what it reports back. A test builds a
 * model, calls Initialize with an owner or null, adds categories and then rows under them, and
 * reads the result through the Find functions and the getters. Categories and rows are addressed
 * by name, so a row call naming an unknown category fails. Where the order of an edit matters, a
 * recording owner is attached and reads the grid from inside the notification. The last test
 * leaves the model and covers the stored default view.
 */
#include "tools/property_grid_model.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/tests/scratch.h"

namespace tarn {
namespace {

// Records the edits the grid reports, and what the row held when each was reported.
class RecordingPage : public CGridContainerWnd {
 public:
  // The page holds a reference to the grid while the grid gets a pointer to the page, so the grid
  // has to be declared first and the page attached afterwards through Initialize.
  explicit RecordingPage(CPropertyGridModel& grid) : grid_(grid) {}
  void OnPropertyChanged(const std::string& category, const std::string& caption,
                         const std::string& text) override {
    // Reading the row inside the callback is what shows the order: if the model stored the text
    // before notifying, "was" would show the new value.
    std::string before;
    grid_.GetPropertyText(category, caption, before);
    seen.push_back(category + "/" + caption + "=" + text + " (was " + before + ")");
  }
  std::vector<std::string> seen;

 private:
  CPropertyGridModel& grid_;
};

TEST(PropertyGridModel, CategoriesAreFoundByNameAndAddedOnce) {
  CPropertyGridModel grid;
  grid.Initialize(nullptr);
  // The result tells whether a category was added. A repeated name is refused and the first
  // description stays, so the second call does not act as an update.
  EXPECT_TRUE(grid.AddCategory("General", "first"));
  EXPECT_FALSE(grid.AddCategory("General", "second"));
  ASSERT_EQ(grid.Categories().size(), 1u);
  EXPECT_EQ(grid.Categories()[0].description, "first");
  // A parent that does not exist puts the category at the top level.
  EXPECT_TRUE(grid.AddCategory("Sender", "s", "Addressing"));
  EXPECT_EQ(grid.FindCategory("Sender")->parent, "");
  EXPECT_TRUE(grid.AddCategory("Receiver", "r", "General"));
  EXPECT_EQ(grid.FindCategory("Receiver")->parent, "General");
}

TEST(PropertyGridModel, RowsNeedTheirCategory) {
  CPropertyGridModel grid;
  grid.Initialize(nullptr);
  EXPECT_EQ(grid.AddTextProperty("Nowhere", "Date", "d", "20261213"), kGridFail);
  EXPECT_EQ(grid.AddCheckProperty("Nowhere", "Visible", "v", true), kGridFail);
  EXPECT_EQ(grid.AddComboProperty("Nowhere", "Version", "v", "a|b", "a", 0, false), kGridFail);
  // A refused add must leave no partial row behind, whichever of the three kinds was tried.
  EXPECT_TRUE(grid.Rows().empty());
  // The preset value shows that a failed read leaves the caller's string untouched, so callers can
  // put a default there first.
  std::string text = "kept";
  EXPECT_EQ(grid.GetPropertyText("Nowhere", "Date", text), kGridFail);
  EXPECT_EQ(text, "kept");
  EXPECT_EQ(grid.SetPropertyText("Nowhere", "Date", "x"), kGridFail);
  EXPECT_FALSE(grid.RemoveProperty("Nowhere", "Date"));
  EXPECT_FALSE(grid.SetCategoryReadOnly("Nowhere", true, true, "", " [Read-Only]"));
}

TEST(PropertyGridModel, ComboSelection) {
  struct Case {
    const char* name;
    const char* options;
    const char* value;
    // With 0 the value is compared with the whole option; with another character, only with the
    // part of the option before that character.
    char match;
    bool editable;
    // The row's text is the complete option, not the code that selected it: "L" gives "L=Last". It
    // is blank when nothing matches and the list is not editable.
    const char* selected;
    // Counted after blank options are dropped and, for an editable row, after an unmatched value
    // is added: "a|b" with "c" gives 3.
    std::size_t optionCount;
  };
  const Case cases[] = {
      {"exact", "ANSI X12|UN/EDIFACT|ANA TRADACOMS", "UN/EDIFACT", 0, false, "UN/EDIFACT", 3},
      {"empty options skipped", "|a||b|", "b", 0, false, "b", 2},
      {"code before equals", "F=First|L=Last|C=Only", "L", '=', false, "L=Last", 3},
      {"code is not a prefix match", "FL=x|F=First", "F", '=', false, "F=First", 2},
      {"no match, list", "a|b", "c", 0, false, "", 2},
      {"no match, editable adds it", "a|b", "c", 0, true, "c", 3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CPropertyGridModel grid;
    grid.Initialize(nullptr);
    grid.AddCategory("G", "");
    ASSERT_EQ(grid.AddComboProperty("G", "Row", "", c.options, c.value, c.match, c.editable), kGridOk);
    const CHalvernPropertyValue* row = grid.FindRow("G", "Row");
    ASSERT_NE(row, nullptr);
    EXPECT_EQ(row->text, c.selected);
    EXPECT_EQ(row->options.size(), c.optionCount);
  }
}

TEST(PropertyGridModel, CutCharacter) {
  CPropertyGridModel grid;
  grid.Initialize(nullptr);
  grid.AddCategory("G", "");
  grid.AddComboProperty("G", "Agency", "", "UN=UN/ECE|ZZZ=Mutually defined", "UN", '=', false);
  grid.AddTextProperty("G", "Plain", "", "no equals here");
  std::string text;
  // The cut character takes the code back out of a selected option: "UN=UN/ECE" yields "UN". Text
  // without that character comes back whole, and the call still succeeds.
  EXPECT_EQ(grid.GetPropertyText("G", "Agency", text, '='), kGridOk);
  EXPECT_EQ(text, "UN");
  EXPECT_EQ(grid.GetPropertyText("G", "Agency", text), kGridOk);
  EXPECT_EQ(text, "UN=UN/ECE");
  EXPECT_EQ(grid.GetPropertyText("G", "Plain", text, '='), kGridOk);
  EXPECT_EQ(text, "no equals here");
}

TEST(PropertyGridModel, ReadOnlySuffixesComeAndGo) {
  CPropertyGridModel grid;
  grid.Initialize(nullptr);
  grid.AddCategory("General", "General info");
  grid.AddTextProperty("General", "Date", "", "1");
  // The fourth argument is appended to the description and the fifth to the caption. Lookups go on
  // using the plain name while the caption carries its suffix.
  ASSERT_TRUE(grid.SetCategoryReadOnly("General", true, true, ".  Note.", " [Read-Only]"));
  EXPECT_EQ(grid.FindCategory("General")->caption, "General [Read-Only]");
  EXPECT_EQ(grid.FindCategory("General")->description, "General info.  Note.");
  EXPECT_TRUE(grid.FindRow("General", "Date")->readOnly);
  // Twice read-only adds no second suffix; rows added later follow the category.
  grid.SetCategoryReadOnly("General", true, true, ".  Note.", " [Read-Only]");
  EXPECT_EQ(grid.FindCategory("General")->caption, "General [Read-Only]");
  grid.AddTextProperty("General", "Time", "", "2");
  EXPECT_TRUE(grid.FindRow("General", "Time")->readOnly);
  // Clearing passes the same two suffixes as setting did, and both texts must return exactly to
  // what they were; rows already present become editable again.
  ASSERT_TRUE(grid.SetCategoryReadOnly("General", false, false, ".  Note.", " [Read-Only]"));
  EXPECT_EQ(grid.FindCategory("General")->caption, "General");
  EXPECT_EQ(grid.FindCategory("General")->description, "General info");
  EXPECT_FALSE(grid.FindRow("General", "Date")->readOnly);
  // The name the operations use never changes.
  EXPECT_EQ(grid.FindCategory("General")->name, "General");
}

TEST(PropertyGridModel, EditsReachTheOwnerBeforeTheRow) {
  CPropertyGridModel grid;
  RecordingPage page(grid);
  grid.Initialize(&page);
  grid.AddCategory("G", "");
  grid.AddTextProperty("G", "Date", "", "old");
  grid.AddCheckProperty("G", "Visible", "", true);
  EXPECT_EQ(grid.ApplyEdit("G", "Date", "new"), kGridOk);
  // Check rows are edited and reported as text, "1" for checked and "0" for unchecked.
  EXPECT_EQ(grid.ApplyEdit("G", "Visible", "0"), kGridOk);
  EXPECT_EQ(grid.ApplyEdit("G", "Missing", "x"), kGridFail);
  // Two entries after three edits: the edit of the missing row fails without a call to the owner.
  EXPECT_EQ(page.seen, (std::vector<std::string>{"G/Date=new (was old)", "G/Visible=0 (was 1)"}));
  std::string text;
  grid.GetPropertyText("G", "Date", text);
  EXPECT_EQ(text, "new");
  // Starts as true so that a getter which wrote nothing would fail the test.
  bool checked = true;
  grid.GetPropertyCheck("G", "Visible", checked);
  EXPECT_FALSE(checked);
}

TEST(PropertyGridModel, FocusRowByLookupName) {
  CPropertyGridModel grid;
  grid.Initialize(nullptr);
  // The focus caption is compared with the whole lookup name, the last argument of the add, and
  // not with the visible caption. "Interchange Receiver Qualifier" merely begins with it, so the
  // first row is passed over.
  grid.SetFocusCaption("Interchange Receiver");
  grid.AddCategory("Receiver", "");
  grid.AddTextProperty("Receiver", "Receiver Qualifier", "", "01", "Interchange Receiver Qualifier");
  grid.AddTextProperty("Receiver", "Receiver Identifier", "", "B", "Interchange Receiver");
  ASSERT_NE(grid.FocusRow(), nullptr);
  EXPECT_EQ(grid.FocusRow()->caption, "Receiver Identifier");
  CPropertyGridModel none;
  none.Initialize(nullptr);
  none.AddCategory("Receiver", "");
  none.AddTextProperty("Receiver", "Receiver Identifier", "", "B", "");
  EXPECT_EQ(none.FocusRow(), nullptr);
}

TEST(PropertyGridModel, DefaultViewSettingIsRemembered) {
  // Has to exist before the first read, which expects 0 because no choice has been stored yet.
  test::ScopedRegistry registry;
  EXPECT_EQ(GridSettings::DefaultView(), 0);
  GridSettings::SetDefaultView(1);
  EXPECT_EQ(GridSettings::DefaultView(), 1);
}

}  // namespace
}  // namespace tarn
