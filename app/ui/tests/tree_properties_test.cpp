/*
 * Drives the property sheets of the document tree and follows an edit from the sheet to the model,
 * the item text, the raw bytes and the saved file. Each test opens the same X12 order, installs a
 * sheet runner that acts as the user, and then sends the tree or the frame the event that opens
 * the sheet. The runner must be in place before that event, because the sheet is answered while
 * the event is being handled.
 */
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <wx/propgrid/propgrid.h>

#include "app/ui/child_frame.h"
#include "app/ui/main_frame.h"
#include "app/ui/tests/gui_fixture.h"
#include "common/quiet.h"
#include "common/registry.h"
#include "dictionary/tests/dictmgr_fixture.h"
#include "document/command_ids.h"
#include "engine/edi_env.h"
#include "engine/edi_grp.h"
#include "engine/edi_keys.h"
#include "tools/tests/sheet_fixture.h"
#include "tools/ui/property_grid_control.h"
#include "tools/ui/property_sheets.h"
#include "views/ui/edi_tree_view.h"

namespace tarn::ui::test {
namespace {

// The X12 order of the property sheet tests.
const char* const kOrder = tarn::test::kX12Order;

class TreePropertiesTest : public DocumentWindowTest {
 protected:
  void SetUp() override {
    DocumentWindowTest::SetUp();
    ShowFrame();
    // A failed ASSERT in SetUp keeps the test body from running, so the tests use the three
    // pointers below without checking them.
    child_ = OpenFile("order.edi", kOrder);
    ASSERT_NE(child_, nullptr);
    tree_ = child_->GetTreeView();
    doc_ = tree_->GetDocument();
  }
  wxTreeItemId ItemOf(CEDIParseObject* object) {
    const wxTreeItemId item = tree_->FindObjectItem(object);
    // The method returns a value, so a missing item is reported with EXPECT and the invalid id
    // goes back to the caller.
    EXPECT_TRUE(item.IsOk());
    return item;
  }
  void Activate(const wxTreeItemId& item) {
    // The caret is moved first, because a made-up activation event does not select the item by
    // itself as a key press on it would find it.
    tree_->SetCaret(item);
    wxTreeEvent event(wxEVT_TREE_ITEM_ACTIVATED, tree_, item);
    tree_->GetEventHandler()->ProcessEvent(event);
    Pump();
  }
  // A sheet runner that changes one row as the user does and presses OK (or Cancel).
  static SheetRunner Edit(std::string category, std::string caption, wxString value, int button,
                          std::vector<std::string>* titles) {
    // Everything is captured by value, since the runner outlives this call. For titles that copies
    // just the pointer, so the caller's vector must live until the sheet has run; null means the
    // titles are not wanted.
    return [=](wxDialog& sheet) -> int {
      if (titles) titles->push_back(sheet.GetTitle().ToStdString());
      auto* grid = dynamic_cast<CGridSheet*>(&sheet);
      EXPECT_NE(grid, nullptr);
      if (!grid) return wxID_CANCEL;
      EXPECT_TRUE(grid->GetGrid()->EditAsUser(category, caption, wxVariant(value)));
      Pump();
      // With Cancel the row has been changed in the grid but is not transferred, which is what the
      // test of Cancel relies on.
      if (button == wxID_OK && !sheet.TransferDataFromWindow()) return wxID_CANCEL;
      return button;
    };
  }

  CChildFrame* child_ = nullptr;
  CEDITreeView* tree_ = nullptr;
  CVeltraDoc* doc_ = nullptr;
};

TEST_F(TreePropertiesTest, EnterOnAnInterchangeEditsItsControlNumberIntoTheSavedFile) {
  CEDIEnv* env = doc_->GetFirstEnvelope();
  const wxTreeItemId item = ItemOf(env);
  std::vector<std::string> titles;
  SetSheetRunner(Edit("General", "Control Number", "000000777", wxID_OK, &titles));
  Activate(item);
  EXPECT_EQ(titles, (std::vector<std::string>{"Envelope Properties"}));
  EXPECT_EQ(env->GetProperty(EDIKey::kControl), "000000777");
  EXPECT_EQ(tree_->GetItemText(item), "ZZ/SENDER->01/RECEIVER, Ctrl=000000777");
  EXPECT_TRUE(doc_->IsModified());
  EXPECT_TRUE(doc_->IsRefreshNeeded());
  // The byte copy the text views show is the model's.
  EXPECT_NE(doc_->GetRawData().find("IEA*1*000000777~"), std::string::npos);
  const std::string out = dir_ + "/saved.edi";
  ASSERT_TRUE(doc_->OnSaveDocument(out));
  std::string expected = kOrder;
  // The longer search text finds the number in the header and not the one in the trailer. Ten
  // characters are replaced: the separator and nine digits.
  expected.replace(expected.find("*000000101*0*T"), 10, "*000000777");
  // Fifteen characters are the six of "IEA*1*" and the nine digits.
  expected.replace(expected.find("IEA*1*000000101"), 15, "IEA*1*000000777");
  // The whole file is compared, so a change to any byte besides the two control numbers fails the
  // test.
  EXPECT_EQ(ReadAll(out), expected);
}

TEST_F(TreePropertiesTest, CancelLeavesTheObjectAndTheDocumentAlone) {
  CEDIGrp* group = doc_->GetFirstEnvelope()->GetFirstGroup();
  const wxTreeItemId item = ItemOf(group);
  // The label is kept from before the sheet runs, so the test does not depend on how a group is
  // labelled.
  const wxString label = tree_->GetItemText(item);
  std::vector<std::string> titles;
  SetSheetRunner(Edit("General", "Control Number", "999", wxID_CANCEL, &titles));
  Activate(item);
  EXPECT_EQ(titles, (std::vector<std::string>{"Group Properties"}));
  EXPECT_EQ(group->GetProperty(EDIKey::kControl), "101");
  EXPECT_EQ(tree_->GetItemText(item), label);
  EXPECT_FALSE(doc_->IsModified());
}

TEST_F(TreePropertiesTest, TheCommandReachesTheTreeFromTheFrameAndFollowsTheSelection) {
  CEDIGrp* group = doc_->GetFirstEnvelope()->GetFirstGroup();
  const wxTreeItemId groupItem = ItemOf(group);
  tree_->SetCaret(groupItem);
  Pump();
  wxUpdateUIEvent update(ID_FILE_PROPERTIES);
  update.SetEventObject(frame_);
  // The frame has no object of its own to show; the answer depends on what is selected in the tree
  // of the active document.
  frame_->ProcessWindowEvent(update);
  EXPECT_TRUE(update.GetEnabled());
  std::vector<std::string> titles;
  SetSheetRunner(Edit("General", "Control Number", "555", wxID_OK, &titles));
  wxCommandEvent command(wxEVT_MENU, ID_FILE_PROPERTIES);
  frame_->ProcessWindowEvent(command);
  Pump();
  EXPECT_EQ(group->GetProperty(EDIKey::kControl), "555");
  EXPECT_EQ(tree_->GetItemText(groupItem), "SENDER->RECEIVER, Ctrl=555");
  // The Find pane sends the command to the tree itself.
  SetSheetRunner(Edit("General", "Control Number", "556", wxID_OK, &titles));
  wxCommandEvent toTree(wxEVT_MENU, ID_FILE_PROPERTIES);
  tree_->GetEventHandler()->ProcessEvent(toTree);
  EXPECT_EQ(group->GetProperty(EDIKey::kControl), "556");
  // Two marked items: no selected object, nothing to show.
  tree_->SelectItem(ItemOf(doc_->GetFirstEnvelope()), true);
  tree_->SelectItem(groupItem, true);
  Pump();
  wxUpdateUIEvent two(ID_FILE_PROPERTIES);
  two.SetEventObject(frame_);
  frame_->ProcessWindowEvent(two);
  EXPECT_FALSE(two.GetEnabled());
  // The runner installed last is still in place and would add a title if a sheet opened, so a list
  // that stays empty proves that none did.
  titles.clear();
  frame_->ProcessWindowEvent(command);
  EXPECT_TRUE(titles.empty());
}

TEST_F(TreePropertiesTest, NamedPropertyRowIsFocused) {
  tree_->SetCaret(ItemOf(doc_->GetFirstEnvelope()));
  std::string focused;
  SetSheetRunner([&](wxDialog& sheet) {
    auto* grid = dynamic_cast<CGridSheet*>(&sheet);
    if (grid && grid->GetGrid()->GetSelection())
      focused = grid->GetGrid()->GetSelection()->GetLabel().ToStdString();
    // The runner must return an int, and the cast gives the lambda that type instead of the type
    // of the constant.
    return static_cast<int>(wxID_CANCEL);
  });
  // The name passed in is not the caption of the row: "Interchange Receiver" leads to the row
  // "Receiver Identifier".
  tree_->ShowProperties("Interchange Receiver");
  EXPECT_EQ(focused, "Receiver Identifier");
}

}  // namespace
}  // namespace tarn::ui::test
