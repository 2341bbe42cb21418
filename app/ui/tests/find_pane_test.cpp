// The Find pane: targets, searching the segment list and the transactions, results that
// select the segment, saved searches across a restart.
#include <memory>
#include <string>

#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/combobox.h>
#include <wx/gauge.h>

#include "app/ui/child_frame.h"
#include "app/ui/commands.h"
#include "app/ui/errors_pane.h"
#include "app/ui/main_frame.h"
#include "app/ui/tests/edit_view_fixture.h"
#include "common/registry.h"
#include "common/string_util.h"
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
  EXPECT_EQ(pane->GetTargetKind(), 0);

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

// A search over many transactions runs in slices: it can be stopped, and it stops by itself
// when the document's tree is rebuilt under it.
TEST_F(FindPaneTest, LongSearchRunsInSlicesAndStops) {
  std::string text =
      "ISA*00*          *00*          *ZZ*SENDER         *ZZ*RECEIVER       *261213*1030*U*00401*000000101*0*P*>~"
      "GS*PO*SENDER*RECEIVER*20261213*1030*11*X*004010~";
  for (int t = 1; t <= 300; ++t) {
    text += "ST*850*" + std::to_string(t) + "~BEG*00*SA*PO" + std::to_string(t) + "**20261213~";
    for (int i = 0; i < 400; ++i) text += "REF*ZZ*X" + std::to_string(i) + "~";
    text += "SE*403*" + std::to_string(t) + "~";
  }
  text += "GE*300*11~IEA*1*000000101~";
  CChildFrame* child = Open(text);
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
  child->GetDocument()->UpdateAllViews(nullptr, kHintRebuild, nullptr);
  pane->FinishSearch();
  EXPECT_LT(pane->GetResults().size(), 300u);
}

}  // namespace
}  // namespace tarn::ui::test
