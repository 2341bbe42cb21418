#include <wx/button.h>
#include <wx/frame.h>

#include "app/ui/errors_pane.h"
#include "app/ui/tests/gui_fixture.h"
#include "common/ui/our_list.h"
#include "common/ui/our_tree.h"

namespace tarn::ui::test {
namespace {

class ControlsTest : public GuiTest {
 protected:
  void SetUp() override {
    GuiTest::SetUp();
    frame_ = new wxFrame(nullptr, wxID_ANY, "controls", wxDefaultPosition, wxSize(600, 400));
    frame_->Show();
  }
  void TearDown() override {
    frame_->Destroy();
    GuiTest::TearDown();
  }
  wxFrame* frame_ = nullptr;
};

COurList* MakeList(wxWindow* parent, int rows) {
  auto* list = new COurList(parent, wxID_ANY, wxLC_REPORT | wxLC_EDIT_LABELS);
  list->InsertColumn(0, "A");
  list->InsertColumn(1, "B");
  list->InsertColumn(2, "C");
  for (int r = 0; r < rows; ++r) {
    list->InsertRow(r, wxString::Format("r%d", r), -1, 100 + r);
    list->SetCellText(r, 1, wxString::Format("b%d", r));
    list->SetCellText(r, 2, wxString::Format("c%d", r));
  }
  return list;
}

void Select(COurList* list, long row) {
  list->SetItemState(row, wxLIST_STATE_SELECTED, wxLIST_STATE_SELECTED);
}

TEST_F(ControlsTest, ListChangedColumnAndBold) {
  COurList* list = MakeList(frame_, 2);
  list->SetOptions(0, false, false, false, true, false);
  // The first text of a cell does not count as a change.
  EXPECT_EQ(list->GetRow(0)->changedColumn, -1);
  list->SetCellText(0, 1, "other");
  EXPECT_EQ(list->GetRow(0)->changedColumn, 1);
  EXPECT_EQ(list->GetItemTextColour(0), *wxRED);
  // Setting the same text again clears the mark.
  list->SetCellText(0, 1, "other");
  EXPECT_EQ(list->GetRow(0)->changedColumn, -1);
  list->SetItemBold(1, true, 0, -1);  // last column below 0: the first column only
  EXPECT_TRUE(list->IsItemBold(1, 0));
  EXPECT_FALSE(list->IsItemBold(1, 1));
  EXPECT_EQ(list->GetRowValue(1), 101);
  EXPECT_TRUE(list->SetItemInt(1, 2, 42));
  EXPECT_EQ(list->GetItemText(1, 2), "42");
  EXPECT_EQ(list->FindItemText(2, "42"), 1);
  EXPECT_EQ(list->FindItemText(2, "nothing"), -1);
}

TEST_F(ControlsTest, ListKeysAndCopy) {
  COurList* list = MakeList(frame_, 4);
  list->SetOptions(0, true, true, true, false, true);
  // No selection: the copy is empty.
  EXPECT_EQ(list->GetCopyText(), "");
  Select(list, 1);
  Select(list, 3);
  EXPECT_EQ(list->GetCopyText(), "r1\tb1\tc1\nr3\tb3\tc3");

  // Del deletes the selected rows from the bottom up; the rest keep their order.
  EXPECT_TRUE(list->HandleKey(WXK_DELETE, false));
  ASSERT_EQ(list->GetItemCount(), 2);
  EXPECT_EQ(list->GetItemText(0), "r0");
  EXPECT_EQ(list->GetItemText(1), "r2");
  EXPECT_EQ(list->GetRowValue(1), 102);

  // Ctrl+Down moves the one selected row; the row records travel with it.
  for (long r = 0; r < list->GetItemCount(); ++r) list->SetItemState(r, 0, wxLIST_STATE_SELECTED);
  Select(list, 0);
  EXPECT_EQ(list->SelectedCount(), 1);
  EXPECT_TRUE(list->HandleKey(WXK_DOWN, true));
  EXPECT_EQ(list->GetItemText(0), "r2");
  EXPECT_EQ(list->GetItemText(1, 2), "c0");
  EXPECT_EQ(list->GetRowValue(1), 100);
  EXPECT_TRUE(list->GetItemState(1, wxLIST_STATE_SELECTED));
  // Ctrl+Down on the last row changes nothing but is consumed.
  EXPECT_TRUE(list->HandleKey(WXK_DOWN, true));
  EXPECT_EQ(list->GetItemText(1), "r0");

  // Ctrl+A selects every row.
  EXPECT_TRUE(list->HandleKey('A', true));
  EXPECT_EQ(list->SelectedCount(), 2);
  // F2 is passed on.
  EXPECT_FALSE(list->HandleKey(WXK_F2, false));

  COurList* empty = MakeList(frame_, 0);
  empty->SetOptions(0, false, true, false, false, false);
  EXPECT_TRUE(empty->HandleKey('A', true));
  EXPECT_EQ(empty->SelectedCount(), 0);
  // Del without the option is not consumed.
  EXPECT_FALSE(empty->HandleKey(WXK_DELETE, false));
}

TEST_F(ControlsTest, TreeTraversal) {
  auto* tree = new COurTree(frame_, wxID_ANY, wxTR_HAS_BUTTONS);
  EXPECT_FALSE(tree->GetLastItemAtDepth(1).IsOk());  // empty tree
  EXPECT_EQ(tree->GetLastItemAtDepth(0), tree->GetRootParent());
  const wxTreeItemId a = tree->AppendRootItem("A", 0);
  const wxTreeItemId a1 = tree->AppendItem(a, "A1");
  const wxTreeItemId a11 = tree->AppendItem(a1, "A11");
  const wxTreeItemId b = tree->AppendRootItem("B", 0);
  EXPECT_EQ(tree->GetLastItemAtDepth(1), b);
  // The last root has no children: deeper asks stop at it.
  EXPECT_EQ(tree->GetLastItemAtDepth(3), b);
  const wxTreeItemId b1 = tree->AppendItem(b, "B1");
  EXPECT_EQ(tree->GetLastItemAtDepth(2), b1);
  EXPECT_EQ(tree->GetLastItemAtDepth(3), b1);

  EXPECT_EQ(tree->GetNextItemInOrder(a), a1);
  EXPECT_EQ(tree->GetNextItemInOrder(a1), a11);
  EXPECT_EQ(tree->GetNextItemInOrder(a11), b);
  EXPECT_EQ(tree->GetNextItemInOrder(b1), wxTreeItemId());
  EXPECT_EQ(tree->FindItemText("A11"), a11);
  EXPECT_EQ(tree->FindItemText("B1"), b1);
  EXPECT_FALSE(tree->FindItemText("a11").IsOk());  // case counts
  EXPECT_EQ(tree->GetDepth(a11), 2);

  EXPECT_TRUE(tree->DeleteAllRootItems());
  EXPECT_EQ(tree->GetChildrenCount(tree->GetRootItem()), 0u);
}

TEST_F(ControlsTest, ErrorsPaneLinesAndClipboardText) {
  auto* pane = new CEDIParseErrors(nullptr);
  ASSERT_TRUE(pane->Create(frame_));
  EXPECT_EQ(pane->HasErrors(), 0);
  EXPECT_TRUE(pane->GetPrintButton()->IsEnabled());
  const wxTreeItemId file = pane->AddItem(wxTreeItemId(), "File", kImgPlain);
  (void)file;
  const wxTreeItemId env = pane->AddItem(wxTreeItemId(), "At envelope ZZ/A->01/B, Ctrl=1",
                                         kImgEnvError);
  const wxTreeItemId grp = pane->AddItem(env, "At group A->B, Ctrl=1", kImgGrpError,
                                         new ErrorItemData(wxTreeItemId(), 0));
  (void)grp;
  EXPECT_EQ(pane->HasErrors(), 1);
  EXPECT_EQ(pane->GetClipboardText(),
            "File\nAt envelope ZZ/A->01/B, Ctrl=1\n\tAt group A->B, Ctrl=1\n");
  pane->AddMessage("Line added");
  EXPECT_EQ(pane->GetItemImage(pane->GetLastItemAtDepth(1)), kImgError);
  EXPECT_EQ(pane->GetItemText(pane->GetLastItemAtDepth(1)), "Line added");

  // Selecting the line of a segment row picks the item carrying that row.
  COurTree* other = new COurTree(frame_, wxID_ANY, wxTR_DEFAULT_STYLE);
  const wxTreeItemId docItem = other->AppendRootItem("stand-in", 0);
  const wxTreeItemId m1 = pane->AddItem(env, "first", kImgError, new ErrorItemData(docItem, 1));
  const wxTreeItemId m2 = pane->AddItem(env, "second", kImgError, new ErrorItemData(docItem, 2));
  EXPECT_EQ(pane->GetItemData(m1).row, 1);
  EXPECT_EQ(pane->GetItemData(m2).objectItem, docItem);
  int selectedRow = -1;
  pane->SetSelectHandler([&](const wxTreeItemId&, int row) { selectedRow = row; });
  pane->SelectErrorFor(docItem, 2);
  EXPECT_EQ(pane->GetSelection(), m2);
  EXPECT_EQ(selectedRow, -1);  // the pane follows the row; it does not navigate back to it
  pane->SelectItem(m1);
  EXPECT_EQ(selectedRow, 1);
  // Lines added under an earlier line sit below it, indented.
  EXPECT_EQ(pane->GetClipboardText(),
            "File\nAt envelope ZZ/A->01/B, Ctrl=1\n\tAt group A->B, Ctrl=1\nLine added\n"
            "\tfirst\n\tsecond\n");

  pane->ClearErrors();
  EXPECT_EQ(pane->HasErrors(), 0);
  EXPECT_FALSE(pane->GetPrintButton()->IsEnabled());
}

}  // namespace
}  // namespace tarn::ui::test
