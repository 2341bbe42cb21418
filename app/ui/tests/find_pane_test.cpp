// The Find pane: targets, searching the segment list and the transactions, results that
// select the segment, saved searches across a restart.
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/combobox.h>
#include <wx/gauge.h>
#include <wx/stattext.h>
#include <wx/uiaction.h>

#include "app/ui/child_frame.h"
#include "app/ui/commands.h"
#include "app/ui/errors_pane.h"
#include "app/ui/main_frame.h"
#include "app/ui/tests/edit_view_fixture.h"
#include "app/ui/tests/real_input.h"
#include "common/registry.h"
#include "common/string_util.h"
#include "common/ui/wx_text.h"
#include "engine/edi_env.h"
#include "engine/edi_file.h"
#include "engine/edi_grp.h"
#include "engine/edi_txn.h"
#include "tools/ui/search_all.h"
#include "views/ui/edi_list_view.h"
#include "views/ui/edi_tree_view.h"

namespace tarn::ui::test {

namespace {

const char* kTwoOrders =
    "ISA*00*          *00*          *ZZ*SENDER         *ZZ*RECEIVER       *261213*1030*U*00401*000000101*0*P*>~\n"
    "GS*PO*SENDER*RECEIVER*20261213*1030*11*X*004010~\n"
    "ST*850*0001~\nBEG*00*SA*PO123**20261213~\nPO1*1*10*EA*9.95**BP*ITEM1~\nSE*4*0001~\n"
    "ST*850*0002~\nBEG*00*SA*PO124**20261213~\nREF*DP*038~\nPO1*1*2*EA*19.5**BP*ITEM2~\nSE*5*0002~\n"
    "GE*2*11~\nIEA*1*000000101~\n";

class FindPaneTest : public EditViewTest {
 protected:
  CChildFrame* Open(const std::string& text) { return OpenText(text); }

  void Find(const std::string& text, bool matchCase = false, bool wholeWord = false) {
    CSearchAll* pane = m_frame->GetFindPane();
    pane->GetCombo()->SetValue(text);
    pane->GetMatchCase()->SetValue(matchCase);
    pane->GetWholeWord()->SetValue(wholeWord);
    ASSERT_TRUE(pane->Search());
    pane->FinishSearch();
    Pump();
  }

  std::string Cell(int row, int column) {
    const auto& rows = m_frame->GetFindPane()->GetResults();
    if (row >= static_cast<int>(rows.size()) || column >= static_cast<int>(rows[row].cells.size())) return "<none>";
    return rows[row].cells[column];
  }
};

TEST_F(FindPaneTest, TargetsNameTheirWindowAndColumns) {
  CChildFrame* child = Open(kTwoOrders);
  CSearchAll* pane = m_frame->GetFindPane();
  // The hidden pane names the view of the document opened (not "Find in None").
  EXPECT_EQ(pane->GetTargetKind(), kSearchContentView);
  EXPECT_EQ(pane->GetLocationName(), "Edit view");

  // Find in the tree points the pane at the content view beside it.
  ASSERT_TRUE(pane->SetTarget(kSearchTree, child->GetTreeView(), false));
  EXPECT_EQ(pane->GetTargetKind(), kSearchContentView);
  EXPECT_EQ(pane->GetLocationName(), "Edit view");
  EXPECT_EQ(pane->GetResultColumns(), (std::vector<std::string>{"Name", "Data"}));
  EXPECT_TRUE(m_frame->IsFindPaneVisible());
  EXPECT_TRUE(pane->GetFindButton()->IsEnabled());

  ASSERT_TRUE(pane->SetTarget(kSearchTransactions, child->GetTreeView(), false));
  EXPECT_EQ(pane->GetLocationName(), "Transactions");
  EXPECT_EQ(pane->GetResultColumns(), (std::vector<std::string>{"Transaction", "Segment", "Data", "Nr"}));

  // A view that cannot be searched disables the search controls.
  m_frame->SelectViewMode(0);
  child->ApplyViewMode(kViewHtml);
  Pump();
  ASSERT_TRUE(pane->SetTarget(kSearchContentView, nullptr, false));
  EXPECT_EQ(pane->GetLocationName(), "HTML view");
  EXPECT_FALSE(pane->GetFindButton()->IsEnabled());
  EXPECT_FALSE(pane->GetCombo()->IsEnabled());
  // Searching it anyway finds nothing and says so in the list.
  pane->GetCombo()->Enable();
  Find("PO123");
  EXPECT_EQ(Cell(0, 1), "No results matched.");
  EXPECT_EQ(pane->GetResults()[0].data, -1);
}

// A window made narrow (resized through the display server): the Find pane lays its controls
// out in a column beside the results. The target label that Ctrl+Shift+F from the tree sets is
// shown whole, wider than the column, and the results start beside it.
TEST_F(FindPaneTest, NarrowPaneShowsTheWholeTargetLabel) {
  CChildFrame* child = Open(kTwoOrders);
  const std::string resize =
      "xdotool search --onlyvisible --name '^orders.edi - Corvane Tarnwell$' windowsize %1 480 560";
  ASSERT_EQ(std::system(resize.c_str()), 0);
  // The display sizes the window's own area; the window manager's border comes on top of it.
  ASSERT_TRUE(WaitFor([&] { return m_frame->GetClientSize().x == 480; })) << m_frame->GetClientSize().x;
  CEDITreeView* tree = child->GetTreeView();
  m_frame->Raise();
  ClickTreeItem(tree, tree->FindObjectItem(FirstTxn(child)));
  ASSERT_TRUE(WaitFor([&] { return wxWindow::FindFocus() == tree; }));
  CSearchAll* pane = m_frame->GetFindPane();
  PressKey('F', wxMOD_CONTROL | wxMOD_SHIFT);
  ASSERT_TRUE(WaitFor([&] { return m_frame->IsFindPaneVisible() && pane->GetTargetKind() == kSearchTransactions; }));
  Settle();
  Shot("find-pane-narrow");
  ASSERT_LE(pane->GetClientSize().x, 530);
  auto* label = dynamic_cast<wxStaticText*>(pane->FindWindow(kSearchTargetLabel));
  ASSERT_NE(label, nullptr);
  EXPECT_EQ(label->GetLabel(), "Find in Transactions");
  const wxSize best = label->GetBestSize();
  EXPECT_GT(best.x, 90) << "the label fits the column: nothing to show";
  EXPECT_GE(label->GetSize().x, best.x);
  EXPECT_GE(label->GetSize().y, best.y);
  EXPECT_GT(pane->GetResultList()->GetPosition().x, label->GetRect().GetRight());
  // The search box is 200 pixels wide (a value such as "SAMPLE HIGHWAY" shows whole); the
  // results, the hide button, "Options" and the check boxes lie over none of each other.
  wxWindow* combo = pane->FindWindow(kSearchCombo);
  ASSERT_NE(combo, nullptr);
  EXPECT_EQ(combo->GetSize().x, 200);
  const wxRect results = pane->GetResultList()->GetRect();
  EXPECT_GT(results.x, combo->GetRect().GetRight());
  wxWindow* hide = pane->FindWindow(kSearchHide);
  wxWindow* options = pane->FindWindow(kSearchOptions);
  ASSERT_NE(hide, nullptr);
  ASSERT_NE(options, nullptr);
  EXPECT_FALSE(hide->GetRect().Intersects(results));
  for (wxWindow* check : pane->GetChildren()) {
    if (dynamic_cast<wxCheckBox*>(check)) {
      EXPECT_FALSE(options->GetRect().Intersects(check->GetRect())) << check->GetLabel();
    }
  }
}

// A search of the transactions finds a value; selecting the hit selects the transaction in
// the tree and the segment's row in the list.
TEST_F(FindPaneTest, TransactionHitSelectsTheSegmentInTheList) {
  CChildFrame* child = Open(kTwoOrders);
  CSearchAll* pane = m_frame->GetFindPane();
  ASSERT_TRUE(pane->SetTarget(kSearchTransactions, child->GetTreeView(), false));
  Find("038");
  ASSERT_EQ(pane->GetResults().size(), 1u);
  EXPECT_EQ(Cell(0, 0), "850 Ctrl=0002");
  EXPECT_EQ(Cell(0, 2), "REF*DP*038");
  EXPECT_EQ(Cell(0, 3), "2");

  CEDITxn* second = CEDIGrp::NextOf(child->GetDocument()->GetFile()->GetFirstEnvelope()->GetFirstGroup()->GetFirstTransaction());
  pane->SelectResult(0);
  Pump();
  EXPECT_EQ(child->GetTreeView()->GetSelectedObject(), second);
  auto* list = dynamic_cast<CEDIListView*>(child->GetSecondView());
  ASSERT_NE(list, nullptr);
  EXPECT_EQ(list->GetTransaction(), second);
  EXPECT_EQ(list->GetSelectedRows(), std::vector<int>{2});
  Shot("find-pane");

  // Copy writes each selected result as one line.
  wxCommandEvent copy(wxEVT_MENU, ID_EDIT_COPY);
  pane->GetEventHandler()->ProcessEvent(copy);
  std::string pasted;
  ASSERT_TRUE(PasteTextFromClipboard(pasted));
  EXPECT_EQ(pasted, "850 Ctrl=0002:  ; REF*DP*038 (2)");

  // Whole words and case.
  Find("PO12", false, true);
  EXPECT_EQ(Cell(0, 1), "No results matched.");
  Find("po12");
  EXPECT_EQ(pane->GetResults().size(), 2u);
  Find("po12", true);
  EXPECT_EQ(Cell(0, 1), "No results matched.");
}

// The segment list search looks at the Data column; a hit selects its row.
TEST_F(FindPaneTest, SegmentListHitSelectsItsRow) {
  CChildFrame* child = Open(kTwoOrders);
  auto* list = dynamic_cast<CEDIListView*>(child->GetSecondView());
  ASSERT_NE(list, nullptr);
  CSearchAll* pane = m_frame->GetFindPane();
  ASSERT_TRUE(pane->SetTarget(kSearchContentView, nullptr, false));
  Find("item1");
  ASSERT_EQ(pane->GetResults().size(), 1u);
  EXPECT_EQ(Cell(0, 0), "PO1");
  EXPECT_EQ(Cell(0, 1), "PO1*1*10*EA*9.95**BP*ITEM1");
  pane->SelectResult(0);
  Pump();
  EXPECT_EQ(list->GetSelectedRows(), std::vector<int>{2});
  // The text is remembered for the view: pointing the pane at it again brings it back.
  pane->GetCombo()->SetValue("");
  ASSERT_TRUE(pane->SetTarget(kSearchContentView, nullptr, false));
  EXPECT_EQ(pane->GetCombo()->GetValue(), "item1");
}

// Saved searches live in the settings: after a restart the next search lists them again.
TEST_F(FindPaneTest, SavedSearchesComeBackAfterARestart) {
  CChildFrame* child = Open(kTwoOrders);
  CSearchAll* pane = m_frame->GetFindPane();
  ASSERT_TRUE(pane->SetTarget(kSearchTransactions, child->GetTreeView(), false));
  Find("PO123");
  Find("ITEM2");
  EXPECT_EQ(pane->GetCombo()->GetCount(), 2u);
  CloseFrame(m_frame);
  m_frame = nullptr;

  child = Open(kTwoOrders);
  pane = m_frame->GetFindPane();
  EXPECT_EQ(pane->GetCombo()->GetCount(), 0u);  // loaded by the first search
  ASSERT_TRUE(pane->SetTarget(kSearchTransactions, child->GetTreeView(), false));
  Find("REF");
  ASSERT_EQ(pane->GetCombo()->GetCount(), 3u);
  EXPECT_EQ(pane->GetCombo()->GetString(0), "REF");
  EXPECT_EQ(pane->GetCombo()->GetString(1), "ITEM2");
  EXPECT_EQ(pane->GetCombo()->GetString(2), "PO123");
}

// One interchange of `count` orders, each with `refs` REF segments (X0, X1, ...).
std::string ManyOrders(int count, int refs = 400) {
  std::string text =
      "ISA*00*          *00*          *ZZ*SENDER         *ZZ*RECEIVER       *261213*1030*U*00401*000000101*0*P*>~"
      "GS*PO*SENDER*RECEIVER*20261213*1030*11*X*004010~";
  for (int t = 1; t <= count; ++t) {
    text += "ST*850*" + std::to_string(t) + "~BEG*00*SA*PO" + std::to_string(t) + "**20261213~";
    for (int i = 0; i < refs; ++i) text += "REF*ZZ*X" + std::to_string(i) + "~";
    text += "SE*" + std::to_string(refs + 3) + "*" + std::to_string(t) + "~";
  }
  text += "GE*" + std::to_string(count) + "*11~IEA*1*000000101~";
  return text;
}

// A search over many transactions runs in slices: it can be stopped, and it stops by itself
// when the document's tree is rebuilt under it.
TEST_F(FindPaneTest, LongSearchRunsInSlicesAndStops) {
  CChildFrame* child = Open(ManyOrders(300));
  CSearchAll* pane = m_frame->GetFindPane();
  ASSERT_TRUE(pane->SetTarget(kSearchTransactions, child->GetTreeView(), false));
  pane->GetCombo()->SetValue("X399");
  ASSERT_TRUE(pane->Search());
  ASSERT_TRUE(pane->IsSearching());  // 120,000 segments take more than one slice
  EXPECT_EQ(pane->GetFindButton()->GetLabel(), "Stop");
  EXPECT_TRUE(pane->GetProgress()->IsShown());
  const size_t early = pane->GetResults().size();
  EXPECT_GE(early, 1u);  // the first slice reports its hits at once
  wxCommandEvent stop(wxEVT_BUTTON, kSearchFind);
  pane->GetEventHandler()->ProcessEvent(stop);
  EXPECT_FALSE(pane->IsSearching());
  EXPECT_EQ(pane->GetFindButton()->GetLabel(), "Find");
  EXPECT_LT(pane->GetResults().size(), 300u);

  // Run to the end: one hit per transaction.
  ASSERT_TRUE(pane->Search());
  pane->FinishSearch();
  EXPECT_EQ(pane->GetResults().size(), 300u);

  // A rebuild of the tree ends a running search.
  ASSERT_TRUE(pane->Search());
  ASSERT_TRUE(pane->IsSearching());
  child->GetDocument()->UpdateAllViews(nullptr, UpdateHint::kHintRebuild, nullptr);
  pane->FinishSearch();
  EXPECT_LT(pane->GetResults().size(), 300u);
}

// ---- the search as the user starts it -----------------------------------------------------------

class FindPaneInputTest : public FindPaneTest {
 protected:
  // Points the pane at the document's transactions, clicks into its text and types `text`
  // (Enter not yet pressed).
  CSearchAll* TypeSearch(CChildFrame* child, const std::string& text) {
    CSearchAll* pane = m_frame->GetFindPane();
    EXPECT_TRUE(pane->SetTarget(kSearchTransactions, child->GetTreeView(), false));
    Settle();
    wxComboBox* combo = pane->GetCombo();
    combo->SetValue("");
    ClickAt(combo, wxPoint(combo->GetClientSize().x / 3, combo->GetClientSize().y / 2));
    TypeText(text);
    EXPECT_EQ(FromWx(combo->GetValue()), text);
    return pane;
  }
  // What the target's search finds when it is stepped to its end here, slice by slice.
  static std::vector<SearchResultRow> SteppedHere(CChildFrame* child, const std::string& text) {
    std::vector<SearchResultRow> rows;
    std::unique_ptr<ISearchRun> run = child->GetTreeView()->StartSearch(CTextMatcher(text, {}));
    while (!run->Step(rows)) {
    }
    return rows;
  }
  // Enter, then a click at a point of a window, sent to the display server together: the click
  // comes while the worker still has most of the search before it.
  static void EnterThenClick(wxWindow* window, const wxPoint& client) {
    wxUIActionSimulator sim;
    sim.Char(WXK_RETURN);
    sim.MouseMove(window->ClientToScreen(client));
    sim.MouseClick();
    Settle();
  }
};

// Typed into the pane and started with Enter, the search over the transactions lists, once it
// has ended, every hit of the search stepped to its end on the window, in the same order.
TEST_F(FindPaneInputTest, EnterListsTheSameHitsAsTheSearchSteppedToItsEnd) {
  CChildFrame* child = Open(ManyOrders(300));
  CSearchAll* pane = TypeSearch(child, "X39");
  PressKey(WXK_RETURN);
  ASSERT_TRUE(WaitFor([&] { return !pane->IsSearching(); }, 1000));
  const std::vector<SearchResultRow> expected = SteppedHere(child, "X39");
  ASSERT_EQ(expected.size(), 300u * 11);  // X39 and X390 to X399 in every order
  const std::vector<SearchResultRow>& rows = pane->GetResults();
  ASSERT_EQ(rows.size(), expected.size());
  for (std::size_t i = 0; i < rows.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(rows[i].cells, expected[i].cells);
    EXPECT_EQ(rows[i].data, expected[i].data);
  }
  EXPECT_EQ(rows.front().cells[2], "REF*ZZ*X39");
  EXPECT_EQ(pane->GetFindButton()->GetLabel(), "Find");
  EXPECT_FALSE(pane->GetProgress()->IsShown());
}

// Stop, clicked while the search runs, ends it at once; the hits so far stay, and a search run
// again finds them all.
TEST_F(FindPaneInputTest, StopClickedDuringTheSearchEndsIt) {
  CChildFrame* child = Open(ManyOrders(1000));
  CSearchAll* pane = TypeSearch(child, "X");  // every REF: 400,000 hits
  wxButton* find = pane->GetFindButton();
  EnterThenClick(find, wxPoint(find->GetClientSize().x / 2, find->GetClientSize().y / 2));
  ASSERT_TRUE(WaitFor([&] { return !pane->IsSearching() && find->GetLabel() == "Find"; }, 500));
  const std::size_t stopped = pane->GetResults().size();
  EXPECT_GE(stopped, 1u);
  EXPECT_LT(stopped, 400000u);
  EXPECT_EQ(pane->GetResults().back().cells[2].rfind("REF*ZZ*X", 0), 0u);
  ClickAt(find, wxPoint(find->GetClientSize().x / 2, find->GetClientSize().y / 2));
  ASSERT_TRUE(WaitFor([&] { return !pane->IsSearching(); }, 3000));
  EXPECT_EQ(pane->GetResults().size(), 400000u);
}

// A transaction deleted in the tree while the search runs (the last one, which the worker has
// not reached yet): the click on it stops the search before it is handled, the Delete key then
// takes it out of the model and the saved bytes, and a new search sees the changed model.
TEST_F(FindPaneInputTest, AnEditDuringTheSearchStopsItFirst) {
  // Ten orders: the tree shows them all, so selecting the first hit scrolls nothing.
  const std::string text = ManyOrders(10, 40000);
  CChildFrame* child = Open(text);
  CEDITreeView* tree = child->GetTreeView();
  CEDIGrp* group = child->GetDocument()->GetFile()->GetFirstEnvelope()->GetFirstGroup();
  CEDITxn* last = FirstTxn(child);
  while (CEDIGrp::NextOf(last)) last = CEDIGrp::NextOf(last);
  CSearchAll* pane = TypeSearch(child, "X");  // every REF: 400,000 hits
  // (Placed once the pane is shown: the tree is smaller then.)
  const wxTreeItemId item = tree->FindObjectItem(last);
  ASSERT_TRUE(item.IsOk());
  tree->EnsureVisible(item);
  Pump();
  wxRect rect;
  ASSERT_TRUE(tree->GetBoundingRect(item, rect, true));
  const wxPoint at = rect.GetPosition() + wxPoint(4, rect.height / 2);
  ASSERT_TRUE(wxRect(tree->GetClientSize()).Contains(at));

  EnterThenClick(tree, at);
  ASSERT_TRUE(WaitFor([&] { return tree->GetSelectedObject() == last; }, 100));
  EXPECT_FALSE(pane->IsSearching());
  EXPECT_LT(pane->GetResults().size(), 400000u);
  Answers answers([](wxDialog* d) { return AgreeTo(d); });
  PressKey(WXK_DELETE);
  std::size_t orders = 0;
  for (CEDITxn* t = group->GetFirstTransaction(); t; t = CEDIGrp::NextOf(t)) ++orders;
  EXPECT_EQ(orders, 9u);
  const std::string saved = dir_ + "/saved.edi";
  ASSERT_TRUE(child->GetDocument()->OnSaveDocument(saved));
  std::ifstream in(saved, std::ios::binary);
  const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  const std::size_t deleted = text.find("ST*850*10~");
  EXPECT_EQ(bytes.find("ST*850*10~"), std::string::npos);
  EXPECT_TRUE(bytes.compare(0, deleted, text, 0, deleted) == 0) << "the orders before it keep their bytes";

  // Searched again: the orders left.
  ClickAt(pane->GetFindButton(), wxPoint(10, 10));
  ASSERT_TRUE(WaitFor([&] { return !pane->IsSearching(); }, 3000));
  EXPECT_EQ(pane->GetResults().size(), 9u * 40000);
}

}  // namespace
}  // namespace tarn::ui::test
