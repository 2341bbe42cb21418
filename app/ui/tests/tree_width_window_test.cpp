// The width of a document window's tree: it opens as wide as the labels it shows (within half of
// the window), a width the user gave it by dragging the sash is kept for the next window, and the
// program's next start opens its trees at that width.
#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include <wx/splitter.h>
#include <wx/uiaction.h>

#include "app/ui/child_frame.h"
#include "app/ui/main_frame.h"
#include "app/ui/tests/gui_fixture.h"
#include "app/ui/tests/real_input.h"
#include "app/ui/tests/window_stack.h"
#include "common/registry.h"
#include "common/ui/wx_text.h"
#include "engine/edi_file.h"
#include "engine/tests/samples_util.h"
#include "tools/ui/property_grid_control.h"
#include "tools/ui/property_sheets.h"
#include "views/ui/edi_tree_view.h"

namespace tarn::ui::test {
namespace {

namespace fs = std::filesystem;

// A sample whose interchange, group and transaction labels are all wider than the tree's
// least width.
constexpr char kSample[] = "x12/imsweb__x12_multiple_gs.txt";

class TreeWidthWindowTest : public DocumentWindowTest {
 protected:
  // Opens the sample as the file `name` and lets the window lay itself out.
  CChildFrame* OpenSample() {
    const fs::path path = samples::Dir() / kSample;
    EXPECT_TRUE(fs::is_regular_file(path)) << path;
    if (!frame_->OpenDocumentFile(path.string())) return nullptr;
    Settle(20);
    return frame_->GetActiveChild();
  }

  // The right edge of the widest label among the items the tree shows (its open items), in the
  // tree's client coordinates; the labels counted.
  static int WidestLabelRight(CEDITreeView* tree, int* labels) {
    int right = 0;
    *labels = 0;
    wxTreeItemIdValue cookie;
    for (wxTreeItemId item = tree->GetFirstChild(tree->GetRootItem(), cookie); item.IsOk();
         item = tree->GetNextItemInOrder(item)) {
      bool shown = true;
      for (wxTreeItemId up = tree->GetItemParent(item); up.IsOk() && up != tree->GetRootItem();
           up = tree->GetItemParent(up))
        shown = shown && tree->IsExpanded(up);
      wxRect rect;
      if (!shown || !tree->GetBoundingRect(item, rect, true)) continue;
      ++*labels;
      right = std::max(right, rect.GetRight() + 1);
    }
    return right;
  }
};

// With no width kept from before, the tree at the left opens as wide as its labels: every label
// shows whole, the tree is no narrower than the default width and leaves the view beside it at
// least half the window; a narrow window gives the tree half of it.
TEST_F(TreeWidthWindowTest, TreeOpensAsWideAsItsLabels) {
  struct Case {
    int frameWidth;
    bool labelsWhole;  // the window has room for the labels in half its width
  };
  for (const Case c : {Case{1100, true}, Case{560, false}}) {
    SCOPED_TRACE(c.frameWidth);
    WriteProfileInt("Application", "TreeWidth", -1);
    ShowFrame(c.frameWidth, 700);
    CChildFrame* child = OpenSample();
    ASSERT_NE(child, nullptr);
    CEDITreeView* tree = child->GetTreeView();
    wxSplitterWindow* splitter = child->GetSplitter();
    ASSERT_EQ(splitter->GetWindow1(), tree);
    int labels = 0;
    const int right = WidestLabelRight(tree, &labels);
    EXPECT_GE(labels, 3);  // interchange, group, transaction
    EXPECT_GT(right, 180);
    const int sash = splitter->GetSashPosition();
    const int half = splitter->GetClientSize().x / 2;
    EXPECT_GE(sash, 180);
    EXPECT_LE(sash, std::max(180, half));
    EXPECT_EQ(tree->GetSize().x, sash);
    if (c.labelsWhole) {
      EXPECT_LE(right, tree->GetClientSize().x);
      EXPECT_LE(tree->GetClientSize().x, right + 24);  // not wider than the labels need
      Shot("tree-width-fits-labels");
    } else {
      EXPECT_GT(right, tree->GetClientSize().x);
      EXPECT_NEAR(sash, half, 2);
      Shot("tree-width-half-window");
    }
    CloseWindows();
    // What the window closed with is kept.
    EXPECT_NEAR(GetProfileInt("Application", "TreeWidth", -1), sash, 8);
  }
}

// Two files opened at start (as `tarnix a b` opens them, one after the other before the window
// has laid either out): each tree opens as wide as its own labels. The one behind the other tab
// is fitted when Ctrl+PgUp brings it forward.
TEST_F(TreeWidthWindowTest, TwoFilesAtStartEachFitTheirLabels) {
  WriteProfileInt("Application", "TreeWidth", -1);
  ShowFrame(1100, 700);
  const fs::path sample = samples::Dir() / kSample;
  const fs::path second = samples::Dir() / "x12/nodex12__856.edi";
  ASSERT_TRUE(frame_->OpenDocumentFile(second.string()));
  ASSERT_TRUE(frame_->OpenDocumentFile(sample.string()));
  Settle(20);
  ASSERT_EQ(frame_->GetDocumentCount(), 2);
  const auto labelsWhole = [](CChildFrame* child) {
    CEDITreeView* tree = child->GetTreeView();
    int labels = 0;
    const int right = WidestLabelRight(tree, &labels);
    EXPECT_GE(labels, 3);
    EXPECT_GE(child->GetSplitter()->GetSashPosition(), 180);
    EXPECT_LE(right, tree->GetClientSize().x) << "a label is cut";
  };
  SCOPED_TRACE("the file in front");
  labelsWhole(frame_->GetActiveChild());
  Shot("two-files-front-tree");
  frame_->Raise();
  ClickTreeItem(frame_->GetActiveChild()->GetTreeView(),
                frame_->GetActiveChild()->GetTreeView()->GetFirstVisibleItem());
  PressKey(WXK_PAGEUP, wxMOD_CONTROL);
  ASSERT_TRUE(WaitFor([this] { return frame_->GetActiveChild() && frame_->GetActiveChild()->GetDocument()->GetPathName() == (samples::Dir() / "x12/nodex12__856.edi").string(); }));
  Settle(20);
  SCOPED_TRACE("the file behind the other tab");
  labelsWhole(frame_->GetActiveChild());
  Shot("two-files-other-tree");
}

// A width kept from before (dragged in an earlier window) is the tree's width: it is not widened
// to the labels.
TEST_F(TreeWidthWindowTest, AKeptWidthWinsOverTheLabels) {
  WriteProfileInt("Application", "TreeWidth", 150);
  ShowFrame(1100, 700);
  CChildFrame* child = OpenSample();
  ASSERT_NE(child, nullptr);
  int labels = 0;
  EXPECT_GT(WidestLabelRight(child->GetTreeView(), &labels), 150);
  EXPECT_EQ(child->GetSplitter()->GetSashPosition(), 150);
  CloseWindows();
  EXPECT_NEAR(GetProfileInt("Application", "TreeWidth", -1), 150, 8);
}

// The user drags the sash with the mouse: the tree takes that width, the width is saved when the
// window closes, and the next start's window opens its tree at it (the labels do not widen it).
TEST_F(TreeWidthWindowTest, ADraggedSashIsKeptAfterCloseAndReopen) {
  WriteProfileInt("Application", "TreeWidth", -1);
  ShowFrame(1100, 700);
  CChildFrame* child = OpenSample();
  ASSERT_NE(child, nullptr);
  wxSplitterWindow* splitter = child->GetSplitter();
  const std::string saved = dir_ + "/saved.edi";
  ASSERT_TRUE(child->GetDocument()->OnSaveDocument(saved));
  const std::string before = samples::ReadBytes(saved);
  const int opened = splitter->GetSashPosition();
  ASSERT_GT(opened, 180);
  const int target = opened + 90;
  const int y = splitter->GetClientSize().y / 2;
  const wxPoint from = splitter->ClientToScreen(wxPoint(opened + splitter->GetSashSize() / 2, y));
  const wxPoint to = from + wxPoint(target - opened, 0);
  wxUIActionSimulator sim;
  sim.MouseMove(from);
  Settle(5);
  AwaitClickDue(from);
  sim.MouseDown();
  Settle(5);
  for (int i = 1; i <= 6; ++i) {
    sim.MouseMove(from + wxPoint((to.x - from.x) * i / 6, 0));
    Settle(3);
  }
  sim.MouseUp();
  NoteClick(to);
  Settle(10);
  EXPECT_NEAR(splitter->GetSashPosition(), target, 3);
  EXPECT_NEAR(child->GetTreeView()->GetSize().x, target, 3);
  Shot("tree-width-dragged");
  // The document is unchanged by the drag: it saves what it saved before.
  ASSERT_TRUE(child->GetDocument()->OnSaveDocument(saved));
  EXPECT_EQ(samples::ReadBytes(saved), before);
  EXPECT_FALSE(child->GetDocument()->IsModified());
  CloseWindows();
  EXPECT_NEAR(GetProfileInt("Application", "TreeWidth", -1), target, 8);

  ShowFrame(1100, 700);
  child = OpenSample();
  ASSERT_NE(child, nullptr);
  EXPECT_NEAR(child->GetSplitter()->GetSashPosition(), target, 8);
  EXPECT_NEAR(child->GetTreeView()->GetSize().x, target, 8);
  Shot("tree-width-reopened");
}

// Ctrl+N: the new document's envelope sheet filled in by the keys and OK clicked; the tree then
// shows the new interchange's label whole (the sheet stood open while the window went idle with
// an empty tree).
TEST_F(TreeWidthWindowTest, ANewDocumentsTreeFitsItsFirstLabel) {
  WriteProfileInt("Application", "TreeWidth", -1);
  ShowFrame(1100, 700);
  const auto grid = []() -> CHalvernPropertyGridControl* {
    CGridSheet* sheet = ShownDialog<CGridSheet>();
    return sheet ? sheet->GetGrid() : nullptr;
  };
  auto sim = std::make_shared<wxUIActionSimulator>();
  // A value cell clicked and the text typed over what it holds.
  const auto typeInto = [&, grid](const char* category, const char* caption, const char* text) {
    return Steps({{Do([sim, grid, category, caption] { sim->MouseMove(ValueCellOnScreen(grid(), category, caption)); }),
                   Pause(3), Until([] { return ClickDue(); }), Do([sim] { Click(*sim, false); }),
                   Until([grid, caption] {
                     wxPGProperty* p = grid()->GetSelection();
                     return p && p->GetLabel() == caption;
                   }),
                   Pause(4)},
                  KeyPress('A', wxMOD_CONTROL),
                  KeyPress(WXK_BACK),
                  Typing(text)});
  };
  std::vector<InputScript::Step> steps = Steps({
      {Do([this] { frame_->Raise(); }), Pause(2)},
      KeyPress('N', wxMOD_CONTROL),
      {Until([grid] { return grid() && grid()->IsShownOnScreen() && HoldsTheKeys(ShownDialog<CGridSheet>()); })},
      typeInto("Sender", "Sender Identifier", "SELLERSENDERID"),
      typeInto("Receiver", "Receiver Identifier", "ACMERECEIVERID"),
      ClickOn([]() -> wxWindow* {
        CGridSheet* sheet = ShownDialog<CGridSheet>();
        return sheet ? sheet->FindWindow(wxID_OK) : nullptr;
      }),
      {Until([] { return ShownDialog<CGridSheet>() == nullptr; })},
  });
  EXPECT_TRUE(RunScript(std::move(steps)));
  if (CGridSheet* left = ShownDialog<CGridSheet>()) left->EndModal(wxID_CANCEL);
  CChildFrame* child = frame_->GetActiveChild();
  ASSERT_NE(child, nullptr);
  ASSERT_NE(child->GetDocument()->GetFile(), nullptr);
  ASSERT_EQ(child->GetDocument()->GetFile()->GetEnvelopeCount(), 1);
  CEDITreeView* tree = child->GetTreeView();
  int labels = 0;
  int right = 0;
  EXPECT_TRUE(WaitFor([&] {
    right = WidestLabelRight(tree, &labels);
    return labels == 1 && right > 0 && right <= tree->GetClientSize().x;
  }));
  EXPECT_EQ(labels, 1);
  EXPECT_NE(FromWx(tree->GetItemText(tree->GetFocusedItem())).find("SELLERSENDERID"), std::string::npos);
  EXPECT_GT(right, 180);  // wider than the tree's first width
  EXPECT_LE(right, tree->GetClientSize().x);
  Shot("tree-width-new-document");
}

}  // namespace
}  // namespace tarn::ui::test
