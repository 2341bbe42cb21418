// The Edit view: the segment list of a transaction, its colours, the value under the mouse,
// copying, property rows and printing.
#include <stdlib.h>

#include <algorithm>
#include <memory>
#include <string>

#include <wx/dcclient.h>
#include <wx/settings.h>

#include "app/ui/child_frame.h"
#include "app/ui/main_frame.h"
#include "app/ui/tests/edit_view_fixture.h"
#include "document/command_ids.h"
#include "common/registry.h"
#include "common/string_util.h"
#include "dictionary/edi_dictionary.h"
#include "engine/edi_env.h"
#include "engine/edi_file.h"
#include "engine/edi_grp.h"
#include "engine/edi_seg.h"
#include "engine/edi_txn.h"
#include "views/ui/edi_list_view.h"
#include "views/ui/edi_tree_view.h"
#include "views/ui/list_print_helper.h"

namespace tarn::ui::test {

namespace {

const char* kOrders =
    "ISA*00*          *00*          *ZZ*SENDER         *ZZ*RECEIVER       *261213*1030*U*00401*000000101*0*P*>~\n"
    "GS*PO*SENDER*RECEIVER*20261213*1030*11*X*004010~\n"
    "ST*850*0001~\nBEG*00*SA*PO123**20261213~\nREF*DP*038~\nPO1*1*10*EA*9.95**BP*ITEM1>X~\n"
    "PO1*2*5*EA*1.25**BP*ITEM2~\nCTT*2~\nSE*7*0001~\n"
    "GE*1*11~\nIEA*1*000000101~\n";

using ListViewTest = EditViewTest;

TEST_F(ListViewTest, TransactionRowsTextsAndColours) {
  CChildFrame* child = OpenText(kOrders);
  CEDIListView* list = List(child);
  ASSERT_NE(list, nullptr);
  CEDITxn* txn = FirstTxn(child);
  // The default level is the transaction: its segments fill the list at once.
  ASSERT_EQ(list->GetTransaction(), txn);
  ASSERT_EQ(list->GetItemCount(), 7u);
  const char* texts[] = {"ST*850*0001", "BEG*00*SA*PO123**20261213", "REF*DP*038",
                         "PO1*1*10*EA*9.95**BP*ITEM1>X", "PO1*2*5*EA*1.25**BP*ITEM2", "CTT*2", "SE*7*0001"};
  for (int r = 0; r < 7; ++r) EXPECT_EQ(list->GetRows().GetCellText(r, 1), texts[r]) << r;
  EXPECT_EQ(list->GetRows().GetCellText(2, 0), "REF");
  EXPECT_EQ(list->GetColumnTitle(0), "Name");
  EXPECT_GT(list->GetColumnWidth(0), 10);
  EXPECT_EQ(list->GetColumnWidth(0) + list->GetColumnWidth(1), list->GetClientSize().x);

  // Errors on a segment paint it yellow on red; ST and SE are grey; others plain.
  CEDISeg* ref = txn->GetFirstSegment()->GetNext()->GetNext();
  ref->Messages().AddErrorF(401, "bad value");
  list->Refresh();
  Pump();
  struct Case {
    int row;
    wxColour text, background;
  };
  const wxColour window = wxSystemSettings::GetColour(wxSYS_COLOUR_WINDOW);
  const wxColour plain = wxSystemSettings::GetColour(wxSYS_COLOUR_WINDOWTEXT);
  const Case cases[] = {{0, wxColour(0x77, 0x77, 0x77), window},
                        {1, plain, window},
                        {2, wxColour(255, 255, 0), wxColour(255, 0, 0)},
                        {6, wxColour(0x77, 0x77, 0x77), window}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.row);
    wxColour text, background;
    list->GetRowColours(c.row, &text, &background);
    EXPECT_EQ(text, c.text);
    EXPECT_EQ(background, c.background);
  }
  // A selected row with the focus takes the highlight colours, also over its errors.
  list->SetFocus();
  list->SelectRow(2);
  Pump();
  if (list->HasFocus()) {
    wxColour text, background;
    list->GetRowColours(2, &text, &background);
    EXPECT_EQ(background, wxSystemSettings::GetColour(wxSYS_COLOUR_HIGHLIGHT));
  }
  list->ClearSelection();
  list->SelectRow(4);
  Shot("segment-list");
}

// Error colours hold for every row, wherever it stands: a row far down a long transaction
// shows its errors as row 3 does.
TEST_F(ListViewTest, LongTransactionShowsAtOnceAndColoursEveryRow) {
  std::string text =
      "ISA*00*          *00*          *ZZ*SENDER         *ZZ*RECEIVER       *261213*1030*U*00401*000000101*0*P*>~"
      "GS*PO*SENDER*RECEIVER*20261213*1030*11*X*004010~ST*850*0001~BEG*00*SA*PO123**20261213~";
  const int lines = 2500;
  for (int i = 1; i <= lines; ++i) text += "PO1*" + std::to_string(i) + "*1*EA*1**BP*ITEM" + std::to_string(i) + "~";
  text += "SE*" + std::to_string(lines + 3) + "*0001~GE*1*11~IEA*1*000000101~";
  CChildFrame* child = OpenText(text);
  CEDIListView* list = List(child);
  ASSERT_NE(list, nullptr);
  ASSERT_EQ(list->GetItemCount(), static_cast<size_t>(lines + 3));
  CEDISeg* far = FirstTxn(child)->GetLastSegment()->GetPrev();
  far->Messages().AddErrorF(401, "bad value");
  list->SelectRow(lines + 1);
  list->ClearSelection();
  Pump();
  EXPECT_TRUE(list->IsRowVisible(static_cast<size_t>(lines + 1)));
  wxColour textColour, background;
  list->GetRowColours(lines + 1, &textColour, &background);
  EXPECT_EQ(background, wxColour(255, 0, 0));
  EXPECT_EQ(list->GetRows().GetCellText(lines + 1, 1), "PO1*2500*1*EA*1**BP*ITEM2500");
}

TEST_F(ListViewTest, PropertyRowsOfAnInterchange) {
  CChildFrame* child = OpenText(kOrders);
  CEDIListView* list = List(child);
  CEDITreeView* tree = child->GetTreeView();
  CEDIEnv* env = child->GetDocument()->GetFile()->GetFirstEnvelope();
  tree->SetCaret(tree->FindObjectItem(env));
  Pump();
  EXPECT_EQ(list->GetTransaction(), nullptr);
  ASSERT_EQ(list->GetItemCount(), 15u);
  EXPECT_EQ(list->GetColumnTitle(0), "Property");
  EXPECT_EQ(list->GetRows().GetCellText(5, 0), "Interchange Sender");
  EXPECT_EQ(list->GetRows().GetCellText(5, 1), "SENDER");
  EXPECT_EQ(list->GetRows().GetCellText(14, 0), "Application Reference");
  EXPECT_FALSE(list->GetRows().GetCellText(14, 1).size());
}

// Copy puts the selected rows as "name: data" lines; copy-all every row's data; an empty
// list leaves the clipboard alone.
TEST_F(ListViewTest, CopyRows) {
  CChildFrame* child = OpenText(kOrders);
  CEDIListView* list = List(child);
  ASSERT_TRUE(CopyTextToClipboard("before"));
  list->ClearSelection();
  list->CopySelectedRows();
  std::string pasted;
  ASSERT_TRUE(PasteTextFromClipboard(pasted));
  EXPECT_EQ(pasted, "before");
  list->Select(1, true);
  list->Select(4, true);
  list->CopySelectedRows();
  ASSERT_TRUE(PasteTextFromClipboard(pasted));
  EXPECT_EQ(pasted, "BEG: BEG*00*SA*PO123**20261213\nPO1: PO1*2*5*EA*1.25**BP*ITEM2");
  // Edit > Copy of the main menu copies the same rows while the list holds the focus; without a
  // selection it is off.
  list->SetFocus();
  Pump();
  ASSERT_TRUE(CopyTextToClipboard("before"));
  m_frame->DoMenuUpdates();
  EXPECT_TRUE(m_frame->GetMenuBar()->IsEnabled(ID_EDIT_COPY));
  wxCommandEvent copy(wxEVT_MENU, ID_EDIT_COPY);
  m_frame->ProcessWindowEvent(copy);
  ASSERT_TRUE(PasteTextFromClipboard(pasted));
  EXPECT_EQ(pasted, "BEG: BEG*00*SA*PO123**20261213\nPO1: PO1*2*5*EA*1.25**BP*ITEM2");
  list->ClearSelection();
  m_frame->DoMenuUpdates();
  EXPECT_FALSE(m_frame->GetMenuBar()->IsEnabled(ID_EDIT_COPY));
  child->GetDocument()->UpdateAllViews(nullptr, UpdateHint::kHintCopyRows, nullptr);
  ASSERT_TRUE(PasteTextFromClipboard(pasted));
  EXPECT_EQ(pasted.substr(0, 24), "ST*850*0001\nBEG*00*SA*PO");
  EXPECT_EQ(std::count(pasted.begin(), pasted.end(), '\n'), 6);
}

// The value under the mouse: located through the real font, highlighted and described.
TEST_F(ListViewTest, HotValueAndTooltip) {
  CChildFrame* child = OpenText(kOrders);
  CEDIListView* list = List(child);
  CEDITxn* txn = FirstTxn(child);
  CEDISeg* beg = txn->GetFirstSegment()->GetNext();
  // A definition of its own (no dictionary: no titles) makes the row describable.
  CEDIDictSeg* def = new CEDIDictSeg(nullptr);
  def->AddRef();
  beg->SetDefinition(def);
  list->Refresh();
  Pump();
  wxRect rect = list->GetItemRect(1);
  bool right = false;
  // Somewhere over "PO123": the third element.
  const std::string data = list->GetRows().GetCellText(1, 1);
  int x = -1;
  for (int px = list->GetColumnWidth(0); px < rect.GetRight(); ++px) {
    const int index = list->CharIndexFromPoint(wxPoint(px, rect.y + rect.height / 2), 1, &right);
    if (index == static_cast<int>(data.find("PO123")) + 2) {
      x = px;
      break;
    }
  }
  ASSERT_GE(x, 0);
  EXPECT_EQ(list->GetTooltipText(wxPoint(x, rect.y + rect.height / 2)), "BEG03");
  EXPECT_EQ(list->GetHotRow(), 1);
  EXPECT_EQ(list->GetHotStart(), static_cast<int>(data.find("PO123")));
  EXPECT_EQ(list->GetHotLength(), 5);
  // Left of column 1 there is nothing.
  EXPECT_EQ(list->GetTooltipText(wxPoint(2, rect.y + rect.height / 2)), "");
  EXPECT_EQ(list->GetHotRow(), -1);

  // The mouse over the value shows the tip after its delay, inside the list.
  wxMouseEvent move(wxEVT_MOTION);
  move.SetPosition(wxPoint(x, rect.y + rect.height / 2));
  move.SetEventObject(list);
  list->GetEventHandler()->ProcessEvent(move);
  EXPECT_EQ(list->GetHotRow(), 1);
  EXPECT_TRUE(list->GetToolTip().IsTimerRunning());
  list->GetToolTip().Tick();
  EXPECT_FALSE(list->GetToolTip().GetDrawnRect().IsEmpty());
  EXPECT_TRUE(wxRect(list->GetClientSize()).Contains(list->GetToolTip().GetDrawnRect()));
  // Scrolling forgets the value and hides the tip.
  wxMouseEvent wheel(wxEVT_MOUSEWHEEL);
  wheel.SetEventObject(list);
  list->GetEventHandler()->ProcessEvent(wheel);
  EXPECT_EQ(list->GetHotRow(), -1);
  EXPECT_TRUE(list->GetToolTip().GetDrawnRect().IsEmpty());
  beg->SetDefinition(nullptr);
  delete def;
}

// Printing: as many pages as the rows fill, at the printer's layout.
TEST_F(ListViewTest, PrintPagesFollowTheRows) {
  std::string text =
      "ISA*00*          *00*          *ZZ*SENDER         *ZZ*RECEIVER       *261213*1030*U*00401*000000101*0*P*>~"
      "GS*PO*SENDER*RECEIVER*20261213*1030*11*X*004010~ST*850*0001~";
  for (int i = 1; i <= 298; ++i) text += "REF*ZZ*" + std::to_string(i) + "~";
  text += "SE*300*0001~GE*1*11~IEA*1*000000101~";
  CChildFrame* child = OpenText(text);
  CEDIListView* list = List(child);
  ASSERT_EQ(list->GetItemCount(), 300u);
  EXPECT_TRUE(list->CanPrint());
  CListPrintHelper helper;
  // Letter paper at 600 dpi.
  ASSERT_TRUE(helper.PreparePrinting(list, wxSize(4800, 6600), 600));
  const int perPage = helper.GetLayout().rowsPerPage;
  ASSERT_GT(perPage, 8);
  EXPECT_EQ(helper.GetPageCount(), (300 + perPage - 1) / perPage);
  EXPECT_EQ(helper.BeginPrinting(wxSize(4800, 6600), 600, "orders.edi", ""), helper.GetPageCount());

  // The preview the Print Preview command opens counts the same pages.
  wxPrintPreview* job = nullptr;
  wxPreviewFrame* preview = PrintList(list, "orders.edi", true, false, &job);
  ASSERT_NE(preview, nullptr);
  ASSERT_NE(job, nullptr);
  Pump();
  const auto* printout = static_cast<const CListPrintout*>(job->GetPrintout());
  const int rowsPerPage = printout->GetHelper().GetLayout().rowsPerPage;
  EXPECT_GT(rowsPerPage, 8);
  EXPECT_EQ(job->GetMaxPage(), (300 + rowsPerPage - 1) / rowsPerPage);
  EXPECT_GE(job->GetMaxPage(), 2);
  Shot("print-preview");
  preview->Close(true);
  Pump();
}

}  // namespace
}  // namespace tarn::ui::test
