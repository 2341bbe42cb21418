// The document tools as an analyst works them on real files: Compare, the Find pane, Purge,
// Report and the partners' control numbers, each reached by its menu letters or its keys from
// a document that is open with an item marked, and its dialog answered by clicks and typing
// through the display server. Each test checks the tool's result against the engine that
// makes it, the files it wrote byte by byte, and that the open document kept what it held.
#include <cctype>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/combobox.h>
#include <wx/listctrl.h>
#include <wx/radiobut.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>
#include <wx/uiaction.h>

#include "app/ui/child_frame.h"
#include "app/ui/main_frame.h"
#include "app/ui/tests/gui_fixture.h"
#include "app/ui/tests/real_input.h"
#include "engine/edi_env.h"
#include "engine/edi_file.h"
#include "engine/edi_grp.h"
#include "engine/edi_txn.h"
#include "common/ui/job_progress_dialog.h"
#include "engine/tests/samples_util.h"
#include "tools/control_numbers.h"
#include "tools/file_compare.h"
#include "tools/report.h"
#include "tools/search.h"
#include "tools/ui/compare_dialog.h"
#include "tools/ui/control_numbers_dialog.h"
#include "tools/ui/purge_dialog.h"
#include "tools/ui/report_dialog.h"
#include "tools/ui/search_all.h"
#include "views/ui/edi_list_view.h"
#include "views/ui/edi_tree_view.h"

namespace tarn::ui::test {
namespace {

namespace fs = std::filesystem;

class ToolsTrialTest : public DocumentWindowTest {
 protected:
  void SetUp() override {
    DocumentWindowTest::SetUp();
    setenv("XDG_RUNTIME_DIR", dir_.c_str(), 1);  // the reports' private temporary folder
    ShowFrame();
  }

  // Opens a file of the samples folder (copied into the test folder under its own name, kept
  // in path_).
  CChildFrame* OpenSample(const std::string& relative) {
    path_ = dir_ + "/" + fs::path(relative).filename().string();
    return DocumentWindowTest::OpenSample(relative);
  }

  CEDITreeView* Tree() { return frame_->GetActiveChild()->GetTreeView(); }
  CVeltraDoc* Doc() { return frame_->GetActiveChild()->GetDocument(); }
  CEDIFile* File() { return Doc()->GetFile(); }

  // Raises the window and clicks the object's tree item, so the tree has the focus and the
  // item the mark: where an analyst stands when reaching for a tool.
  void MarkInTree(const CEDIParseObject* object) {
    frame_->Raise();
    ClickTreeItem(Tree(), Tree()->FindObjectItem(object));
    WaitFor([this] { return wxWindow::FindFocus() == Tree(); });
  }

  // Opens a menu of the menu bar with Alt and its letter and picks an item by its own letter.
  static void Menu(char menu, char item) {
    PressKey(menu, wxMOD_ALT);
    PressKey(item);
  }

  // Steps that wait for the dialog of a class to be up and settled.
  template <class Dialog>
  static std::vector<InputScript::Step> DialogUp(Dialog** shown) {
    return {Until([shown] {
              *shown = ShownDialog<Dialog>();
              return *shown && (*shown)->IsShownOnScreen();
            }),
            Pause(6)};
  }

  // Steps that click into an edit control, select its text and type `text` over it.
  static std::vector<InputScript::Step> TypeInto(std::function<wxWindow*()> edit, const std::string& text) {
    return Steps({ClickOn(std::move(edit)), KeyPress('A', wxMOD_CONTROL), Typing(text)});
  }

  // A step that clicks a row of a list control.
  static std::vector<InputScript::Step> ClickRow(std::function<wxListCtrl*()> list, long row) {
    auto sim = std::make_shared<wxUIActionSimulator>();
    return {Do([list, row, sim] {
              wxRect rect;
              list()->GetItemRect(row, rect);
              sim->MouseMove(list()->ClientToScreen(rect.GetPosition() + wxPoint(20, rect.height / 2)));
            }),
            Pause(2), Until([] { return ClickDue(); }), Do([sim] { Click(*sim, false); }), Pause(4)};
  }

  // Presses the menu keys and runs the script from the dialog's loop; whether it all ran.
  static bool MenuWithDialog(char menu, char item, std::vector<InputScript::Step> steps) {
    InputScript script(std::move(steps));
    Menu(menu, item);
    return WaitFor([&] { return script.Done(); }, 2000);
  }

  std::string path_;
};

// ---- Compare ---------------------------------------------------------------------------------------

// `original` with one value changed and one segment added: two differences.
std::string ChangedShipment(const std::string& original) {
  return Replaced(Replaced(original, "REF*CN*5787970539~", "REF*CN*5787970540~"), "DTM*011*20111206~\n",
                  "DTM*011*20111206~\nDTM*017*20111207~\n");
}

// The report the engine writes for two files, as the dialog's caller would have it written.
std::string ReportOf(const std::string& left, const std::string& right, int* differences) {
  CFilePartition a, b, l, r;
  EXPECT_TRUE(a.LoadFile(left, fs::path(left).filename().string()));
  EXPECT_TRUE(b.LoadFile(right, fs::path(right).filename().string()));
  CDiffEngine engine;
  engine.Compare(a, b, l, r);
  *differences = CDiffEngine::CountDifferences(l, r);
  std::string html;
  engine.BuildHtml(html, l, r);
  return html;
}

// File > Compare (Alt+F, R) from an open shipment: the dialog starts from the document's file;
// the other file typed into the right box and Enter write the engine's report of the two,
// with both differences; the document is left as it was.
TEST_F(ToolsTrialTest, CompareFromTheMenuReportsTheTypedFileAgainstTheDocument) {
  ASSERT_NE(OpenSample("x12/nodex12__856.edi"), nullptr);
  MarkInTree(File()->GetFirstEnvelope());
  fs::create_directories(dir_ + "/other");
  const std::string right = dir_ + "/other/shipment-b.edi";
  { std::ofstream(right, std::ios::binary) << ChangedShipment(original_); }
  CDlgFileDiff* dialog = nullptr;
  std::string leftShown;
  ASSERT_TRUE(MenuWithDialog('f', 'r', Steps({DialogUp(&dialog), {Do([&] {
                                                leftShown = dialog->GetLeftBox()->GetValue().utf8_string();
                                                ShotNow("tools-compare-dialog");
                                              })},
                                              TypeInto([&] { return dialog->GetRightBox(); }, right),
                                              KeyPress(WXK_RETURN),
                                              {Until([] { return !ShownDialog<CDlgFileDiff>(); })}})));
  EXPECT_EQ(leftShown, path_);
  const std::string report = ReadAll(dir_ + "/tarnwell/diff.html");
  int differences = 0;
  EXPECT_EQ(report, ReportOf(path_, right, &differences));
  EXPECT_EQ(differences, 2);
  EXPECT_NE(report.find("<b>2 differences</font>"), std::string::npos);
  EXPECT_NE(report.find("<code>nodex12__856.edi"), std::string::npos);
  EXPECT_NE(report.find("<code>shipment-b.edi"), std::string::npos);
  EXPECT_NE(report.find(" class='A'>DTM*017*20111207~</td>"), std::string::npos);
  EXPECT_NE(report.find("REF*CN*57879705<font style='background:blue;color:white;'>39</font>~"), std::string::npos);
  EXPECT_FALSE(Doc()->IsModified());
  EXPECT_EQ(ReadAll(path_), original_);
  EXPECT_EQ(File()->GetEnvelopeCount(), 1);
}

// Escape in the Compare dialog writes no report and leaves the document alone.
TEST_F(ToolsTrialTest, CompareEscapedWritesNoReport) {
  ASSERT_NE(OpenSample("x12/nodex12__856.edi"), nullptr);
  MarkInTree(File()->GetFirstEnvelope());
  CDlgFileDiff* dialog = nullptr;
  ASSERT_TRUE(MenuWithDialog('f', 'r', Steps({DialogUp(&dialog),
                                              TypeInto([&] { return dialog->GetRightBox(); }, path_),
                                              KeyPress(WXK_ESCAPE),
                                              {Until([] { return !ShownDialog<CDlgFileDiff>(); })}})));
  EXPECT_FALSE(fs::exists(dir_ + "/tarnwell/diff.html"));
  EXPECT_FALSE(Doc()->IsModified());
}


// The texts a dialog shows in its static labels, joined.
std::string LabelsOf(wxWindow* dialog) {
  std::string labels;
  for (wxWindow* child : dialog->GetChildren())
    if (auto* label = dynamic_cast<wxStaticText*>(child)) labels += label->GetLabel().utf8_string();
  return labels;
}

// Compare of two large files: the progress dialog comes up saying what it does, with Cancel;
// Cancel clicked ends the comparison with no report written, and the open document is left
// alone.
TEST_F(ToolsTrialTest, LongCompareCancelledWritesNoReport) {
  ASSERT_NE(OpenSample("x12/nodex12__856.edi"), nullptr);
  MarkInTree(File()->GetFirstEnvelope());
  const std::string claims = samples::ReadBytes(samples::Dir() / "big/imsweb__x12_many_claims.txt");
  ASSERT_FALSE(claims.empty());
  std::string left;
  for (int i = 0; i < 30; ++i) left += claims;
  std::string right = left;
  for (std::size_t at = 0; (at = right.find("NM1*IL*", at)) != std::string::npos; at += 7) right[at + 5] = 'X';
  const std::string leftPath = dir_ + "/claims-a.txt", rightPath = dir_ + "/claims-b.txt";
  { std::ofstream(leftPath, std::ios::binary) << left; }
  { std::ofstream(rightPath, std::ios::binary) << right; }
  Loud loud;  // the progress dialog shows only where a person may see it
  CDlgFileDiff* dialog = nullptr;
  bool progressShown = false;
  std::string progressText;
  const bool ran = MenuWithDialog('f', 'r', Steps({DialogUp(&dialog), TypeInto([&] { return dialog->GetLeftBox(); }, leftPath),
                                              TypeInto([&] { return dialog->GetRightBox(); }, rightPath),
                                              KeyPress(WXK_RETURN),
                                              {Until([&] { return progressShown = ShownDialog<CJobProgressDialog>() != nullptr; }),
                                               Pause(2), Do([&] {
                                                 progressText = LabelsOf(ShownDialog<CJobProgressDialog>());
                                                 ShotNow("tools-compare-progress");
                                               })},
                                              ClickOn(ProgressCancel),
                                              {Until([] { return !ShownDialog<CJobProgressDialog>() && !ShownDialog<CDlgFileDiff>(); })}}));
  if (!ran) ShotNow("tools-compare-stuck");
  ASSERT_TRUE(ran);
  EXPECT_TRUE(progressShown);
  EXPECT_EQ(progressText, "Comparing the files...");
  Shot("tools-compare-cancelled");
  EXPECT_FALSE(fs::exists(dir_ + "/tarnwell/diff.html"));
  EXPECT_FALSE(Doc()->IsModified());
  EXPECT_EQ(ReadAll(path_), original_);
}

// With no document open, File > Compare (Alt+F, R) starts with both boxes empty; Enter
// compares two files that are not there as two empty files and says so.
TEST_F(ToolsTrialTest, CompareWithoutADocumentReportsTwoEmptyFiles) {
  CDlgFileDiff* dialog = nullptr;
  std::string shown = "<not read>";
  frame_->Raise();
  Settle();
  ASSERT_TRUE(MenuWithDialog('f', 'r', Steps({DialogUp(&dialog), {Do([&] {
                                                shown = dialog->GetLeftBox()->GetValue().utf8_string() + "|" +
                                                        dialog->GetRightBox()->GetValue().utf8_string();
                                              })},
                                              ClickOn([&] { return dialog->GetLeftBox(); }), KeyPress(WXK_RETURN),
                                              {Until([] { return !ShownDialog<CDlgFileDiff>(); })}})));
  EXPECT_EQ(shown, "|");
  const std::string report = ReadAll(dir_ + "/tarnwell/diff.html");
  EXPECT_NE(report.find("<b>Files are identical.</font>"), std::string::npos) << report;
  EXPECT_NE(report.find("<br>empty files"), std::string::npos);
  EXPECT_EQ(report.find("<tr><td width=0%"), std::string::npos);
}

// ---- Find pane ---------------------------------------------------------------------------------------

// What the transaction search finds in the document's tree, stepped to its end here.
std::vector<SearchResultRow> TransactionHits(CEDITreeView* tree, const std::string& text, bool matchCase) {
  std::vector<SearchResultRow> rows;
  SearchOptions options;
  options.matchCase = matchCase;
  std::unique_ptr<ISearchRun> run = tree->StartSearch(CTextMatcher(text, options));
  while (!run->Step(rows)) {
  }
  return rows;
}

// The interchange a result row's transaction lies in (a row holds its transaction).
const CEDIEnv* EnvelopeOf(CEDITreeView* tree, std::intptr_t data) {
  const wxTreeItemId found = tree->FindObjectItem(reinterpret_cast<const CEDIParseObject*>(data));
  for (wxTreeItemId item = found; item.IsOk(); item = tree->GetItemParent(item))
    if (auto* env = dynamic_cast<const CEDIEnv*>(tree->GetItemObject(item))) return env;
  return nullptr;
}

std::string Lowered(std::string text) {
  for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return text;
}

// Ctrl+Shift+F from the marked interchange points the pane at the transactions; the text typed
// and Enter list every hit of both interchanges as the search finds them; Match case clicked
// on and Find clicked find no lower-case hit; a click on a hit of the second interchange marks
// its transaction in the tree and its segment in the list. The document is not touched.
TEST_F(ToolsTrialTest, FindInTransactionsAcrossInterchangesWithMatchCase) {
  ASSERT_NE(OpenSample("x12/imsweb__x12_multiple_isa.txt"), nullptr);
  ASSERT_GE(File()->GetEnvelopeCount(), 2);
  MarkInTree(File()->GetFirstEnvelope());
  PressKey('F', wxMOD_CONTROL | wxMOD_SHIFT);
  CSearchAll* pane = frame_->GetFindPane();
  ASSERT_EQ(pane->GetTargetKind(), kSearchTransactions);
  ASSERT_TRUE(WaitFor([&] { return wxWindow::FindFocus() && wxWindow::FindFocus()->GetParent() == pane->GetCombo(); }) ||
              wxWindow::FindFocus() == pane->GetCombo());
  TypeText("david");
  PressKey(WXK_RETURN);
  ASSERT_TRUE(WaitFor([&] { return !pane->IsSearching(); }, 1000));
  const std::vector<SearchResultRow> expected = TransactionHits(Tree(), "david", false);
  ASSERT_GE(expected.size(), 2u);
  ASSERT_EQ(pane->GetResults().size(), expected.size());
  for (std::size_t i = 0; i < expected.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(pane->GetResults()[i].cells, expected[i].cells);
    EXPECT_EQ(pane->GetResults()[i].data, expected[i].data);
  }
  const CEDIEnv* second = File()->GetFirstEnvelope()->GetNext();
  long inSecond = -1;
  for (std::size_t i = 0; i < expected.size() && inSecond < 0; ++i)
    if (EnvelopeOf(Tree(), expected[i].data) == second) inSecond = static_cast<long>(i);
  ASSERT_GE(inSecond, 0) << "no hit in the second interchange";
  Shot("tools-find-transactions");

  // Match case on: the lower-case text is nowhere.
  COurCheckbox* matchCase = pane->GetMatchCase();
  ClickAt(matchCase, wxPoint(8, matchCase->GetClientSize().y / 2));
  ASSERT_TRUE(WaitFor([&] { return pane->GetMatchCase()->GetValue(); }));
  ClickAt(pane->GetFindButton(), wxPoint(pane->GetFindButton()->GetClientSize().x / 2, pane->GetFindButton()->GetClientSize().y / 2));
  ASSERT_TRUE(WaitFor([&] { return !pane->IsSearching(); }, 1000));
  EXPECT_TRUE(TransactionHits(Tree(), "david", true).empty());
  ASSERT_EQ(pane->GetResults().size(), 1u);
  EXPECT_EQ(pane->GetResults()[0].data, -1);
  EXPECT_EQ(pane->GetResults()[0].cells.back(), "No results matched.");

  // Match case off again and the text as written: the hits come back; one is clicked.
  ClickAt(matchCase, wxPoint(8, matchCase->GetClientSize().y / 2));
  ASSERT_TRUE(WaitFor([&] { return !pane->GetMatchCase()->GetValue(); }));
  ClickAt(pane->GetFindButton(), wxPoint(pane->GetFindButton()->GetClientSize().x / 2, pane->GetFindButton()->GetClientSize().y / 2));
  ASSERT_TRUE(WaitFor([&] { return !pane->IsSearching() && pane->GetResults().size() == expected.size(); }, 1000));
  wxListCtrl* results = pane->GetResultList();
  results->EnsureVisible(inSecond);
  Settle();
  wxRect rect;
  ASSERT_TRUE(results->GetItemRect(inSecond, rect));
  ClickAt(results, rect.GetPosition() + wxPoint(30, rect.height / 2));
  const auto* txn = reinterpret_cast<const CEDIParseObject*>(expected[inSecond].data);
  ASSERT_TRUE(WaitFor([&] { return Tree()->GetSelectedObject() == txn; }));
  EXPECT_EQ(Tree()->GetItemObject(Tree()->GetFocusedItem()), txn);
  auto* list = dynamic_cast<CEDIListView*>(frame_->GetActiveChild()->GetSecondView());
  ASSERT_NE(list, nullptr);
  ASSERT_TRUE(WaitFor([&] { return list->GetSelectedRows().size() == 1; }));
  EXPECT_EQ(list->GetRows().GetCellText(list->GetSelectedRows()[0], 1).rfind(expected[inSecond].cells[2], 0), 0u)
      << list->GetRows().GetCellText(list->GetSelectedRows()[0], 1);
  Shot("tools-find-clicked");
  EXPECT_FALSE(Doc()->IsModified());
  EXPECT_EQ(ReadAll(path_), original_);
}

// Ctrl+F with the tree focused searches the segment list beside it; a hit clicked selects its
// row.
TEST_F(ToolsTrialTest, CtrlFFromTheTreeSearchesTheSegmentList) {
  ASSERT_NE(OpenSample("x12/imsweb__x12_multiple_isa.txt"), nullptr);
  MarkInTree(File()->GetFirstEnvelope()->GetNext()->GetFirstGroup()->GetFirstTransaction());
  PressKey('F', wxMOD_CONTROL);
  CSearchAll* pane = frame_->GetFindPane();
  ASSERT_EQ(pane->GetTargetKind(), kSearchContentView);
  TypeText("jane");
  PressKey(WXK_RETURN);
  ASSERT_TRUE(WaitFor([&] { return !pane->IsSearching(); }, 1000));
  auto* list = dynamic_cast<CEDIListView*>(frame_->GetActiveChild()->GetSecondView());
  ASSERT_NE(list, nullptr);
  std::vector<int> expected;
  for (int r = 0; r < list->GetRows().GetRowCount(); ++r)
    if (Lowered(list->GetRows().GetCellText(r, 1)).find("jane") != std::string::npos) expected.push_back(r);
  ASSERT_GE(expected.size(), 2u);  // PER*IC*JANE JONES, PER*IC*JANE JANES
  ASSERT_EQ(pane->GetResults().size(), expected.size());
  for (std::size_t i = 0; i < expected.size(); ++i) EXPECT_EQ(pane->GetResults()[i].data, expected[i]);
  wxListCtrl* results = pane->GetResultList();
  wxRect rect;
  ASSERT_TRUE(results->GetItemRect(1, rect));
  ClickAt(results, rect.GetPosition() + wxPoint(30, rect.height / 2));
  ASSERT_TRUE(WaitFor([&] { return list->GetSelectedRows() == std::vector<int>{expected[1]}; }))
      << (list->GetSelectedRows().empty() ? -1 : list->GetSelectedRows()[0]);
  EXPECT_FALSE(Doc()->IsModified());
}

// Match whole word clicked on: a part of a word is no hit ("No results matched."); clicked off
// again, Find lists the rows that hold it.
TEST_F(ToolsTrialTest, FindWithMatchWholeWordClicked) {
  ASSERT_NE(OpenSample("x12/imsweb__x12_multiple_isa.txt"), nullptr);
  MarkInTree(File()->GetFirstEnvelope()->GetFirstGroup()->GetFirstTransaction());
  PressKey('F', wxMOD_CONTROL);
  CSearchAll* pane = frame_->GetFindPane();
  ASSERT_EQ(pane->GetTargetKind(), kSearchContentView);
  TypeText("JAN");
  COurCheckbox* wholeWord = pane->GetWholeWord();
  wxButton* find = pane->GetFindButton();
  ClickAt(wholeWord, wxPoint(8, wholeWord->GetClientSize().y / 2));
  ASSERT_TRUE(WaitFor([&] { return wholeWord->GetValue(); }));
  ClickAt(find, wxPoint(find->GetClientSize().x / 2, find->GetClientSize().y / 2));
  ASSERT_TRUE(WaitFor([&] { return !pane->IsSearching() && !pane->GetResults().empty(); }, 1000));
  ASSERT_EQ(pane->GetResults().size(), 1u);
  EXPECT_EQ(pane->GetResults()[0].data, -1);
  ClickAt(wholeWord, wxPoint(8, wholeWord->GetClientSize().y / 2));
  ASSERT_TRUE(WaitFor([&] { return !wholeWord->GetValue(); }));
  ClickAt(find, wxPoint(find->GetClientSize().x / 2, find->GetClientSize().y / 2));
  ASSERT_TRUE(WaitFor([&] { return !pane->IsSearching() && pane->GetResults().size() == 2; }, 1000))
      << pane->GetResults().size();  // PER*IC*JANE JONES, PER*IC*JANE JANES
  EXPECT_NE(pane->GetResults()[0].data, -1);
}

// ---- Purge -----------------------------------------------------------------------------------------

// The controls of the purge list's rows.
std::vector<std::string> PurgeRows(CEDIPurge* dialog) {
  std::vector<std::string> rows;
  for (long r = 0; r < dialog->GetList()->GetItemCount(); ++r) rows.push_back(dialog->GetList()->GetItemText(r, 0).utf8_string());
  return rows;
}

// Tools > Purge (Alt+T, P): the first interchange's row clicked, Delete and OK clicked take it
// out of the model; Ctrl+S writes the file without it, every other byte as it was.
TEST_F(ToolsTrialTest, PurgeFromTheMenuRemovesTheDeletedInterchangeFromTheSavedFile) {
  ASSERT_NE(OpenSample("x12/imsweb__x12_multiple_isa.txt"), nullptr);
  MarkInTree(File()->GetFirstEnvelope()->GetNext());
  CEDIPurge* dialog = nullptr;
  std::vector<std::string> listed, left;
  ASSERT_TRUE(MenuWithDialog('t', 'p', Steps({DialogUp(&dialog), {Do([&] { listed = PurgeRows(dialog); })},
                                              ClickRow([&] { return dialog->GetList(); }, 0),
                                              ClickOn([&] { return dialog->GetRemoveButton(); }),
                                              {Do([&] {
                                                left = PurgeRows(dialog);
                                                ShotNow("tools-purge-dialog");
                                              })},
                                              ClickOn([&] { return dialog->FindWindow(wxID_OK); }),
                                              {Until([] { return !ShownDialog<CEDIPurge>(); })}})));
  EXPECT_EQ(listed, (std::vector<std::string>{"000000905", "000000906"}));
  EXPECT_EQ(left, (std::vector<std::string>{"000000906"}));
  ASSERT_EQ(File()->GetEnvelopeCount(), 1);
  EXPECT_EQ(File()->GetFirstEnvelope()->GetProperty("control"), "000000906");
  EXPECT_TRUE(Doc()->IsModified());
  Shot("tools-purge-done");
  frame_->Raise();
  PressKey('S', wxMOD_CONTROL);
  ASSERT_TRUE(WaitFor([&] { return !Doc()->IsModified(); }));
  // The kept interchange as it was, but for its transaction's trailer: the writer counts the
  // segments afresh (the sample's trailer says 25 where there are 34, as the errors pane tells).
  EXPECT_EQ(ReadAll(path_), Replaced(original_.substr(original_.find("ISA", 1)), "SE*25*987654~", "SE*34*987654~"));
}

// Both rows selected (a click and a Shift+click) go with one Delete; Escape then keeps every
// interchange, and the document is not marked changed.
TEST_F(ToolsTrialTest, PurgeEscapedAfterDeletingBothRowsKeepsEverything) {
  ASSERT_NE(OpenSample("x12/imsweb__x12_multiple_isa.txt"), nullptr);
  MarkInTree(File()->GetFirstEnvelope());
  CEDIPurge* dialog = nullptr;
  std::vector<std::string> left{"<not read>"};
  auto shiftClick = [&] {
    wxRect rect;
    dialog->GetList()->GetItemRect(1, rect);
    wxUIActionSimulator sim;
    sim.MouseMove(dialog->GetList()->ClientToScreen(rect.GetPosition() + wxPoint(20, rect.height / 2)));
    sim.KeyDown(WXK_SHIFT);
    sim.MouseClick();
    sim.KeyUp(WXK_SHIFT);
  };
  ASSERT_TRUE(MenuWithDialog('t', 'p', Steps({DialogUp(&dialog), ClickRow([&] { return dialog->GetList(); }, 0),
                                              {Do(shiftClick), Pause(4)},
                                              ClickOn([&] { return dialog->GetRemoveButton(); }),
                                              {Do([&] { left = PurgeRows(dialog); })},
                                              KeyPress(WXK_ESCAPE),
                                              {Until([] { return !ShownDialog<CEDIPurge>(); })}})));
  EXPECT_TRUE(left.empty()) << left.size();
  EXPECT_EQ(File()->GetEnvelopeCount(), 2);
  EXPECT_FALSE(Doc()->IsModified());
  EXPECT_EQ(Tree()->GetItemObject(Tree()->FindObjectItem(File()->GetFirstEnvelope())), File()->GetFirstEnvelope());
}

// ---- Report ----------------------------------------------------------------------------------------

// The reports written into the private temporary folder.
std::vector<fs::path> ReportFiles(const std::string& dir) {
  std::vector<fs::path> files;
  if (fs::exists(dir + "/tarnwell"))
    for (const auto& entry : fs::directory_iterator(dir + "/tarnwell"))
      if (entry.path().filename().string().rfind("rpt", 0) == 0) files.push_back(entry.path());
  return files;
}

// Tools > Report (Alt+T, R): Hierarchical clicked and OK clicked write the hierarchical report
// of both interchanges, as the report engine makes it, and store the choice.
TEST_F(ToolsTrialTest, ReportFromTheMenuWritesTheHierarchicalReport) {
  ASSERT_NE(OpenSample("x12/edifabric__X12_810_00204_MultipleInterchanges.txt"), nullptr);
  MarkInTree(File()->GetFirstEnvelope());
  CDlgReport* dialog = nullptr;
  bool groupsEnabled = false;
  ASSERT_TRUE(MenuWithDialog('t', 'r', Steps({DialogUp(&dialog), ClickOn([&] { return dialog->GetHierarchical(); }),
                                              {Do([&] {
                                                groupsEnabled = dialog->GetBox(1, reportflag::kGrpControl)->IsEnabled();
                                                ShotNow("tools-report-dialog");
                                              })},
                                              ClickOn([&] { return dialog->FindWindow(wxID_OK); }),
                                              {Until([] { return !ShownDialog<CDlgReport>(); })}})));
  EXPECT_TRUE(groupsEnabled);
  ReportOptions stored = ReadReportOptions();
  EXPECT_FALSE(stored.columns);
  const std::vector<fs::path> files = ReportFiles(dir_);
  ASSERT_EQ(files.size(), 1u);
  const std::string report = ReadAll(files[0]);
  stored.tables = manager_.get();
  EXPECT_EQ(report, BuildReport(*File(), stored));
  EXPECT_NE(report.find("Control Number  810000263\r\n"), std::string::npos) << report;
  EXPECT_NE(report.find("Sender          16:102096559TEST  "), std::string::npos);
  EXPECT_NE(report.find("Sender          17:102096559TEST  "), std::string::npos);
  EXPECT_FALSE(Doc()->IsModified());
}

// Escape in the Report dialog writes nothing.
TEST_F(ToolsTrialTest, ReportEscapedWritesNothing) {
  ASSERT_NE(OpenSample("x12/edifabric__X12_810_00204_MultipleInterchanges.txt"), nullptr);
  MarkInTree(File()->GetFirstEnvelope());
  CDlgReport* dialog = nullptr;
  ASSERT_TRUE(MenuWithDialog('t', 'r', Steps({DialogUp(&dialog), KeyPress(WXK_ESCAPE),
                                              {Until([] { return !ShownDialog<CDlgReport>(); })}})));
  EXPECT_TRUE(ReportFiles(dir_).empty());
}

// ---- Control numbers ------------------------------------------------------------------------------

// Tools > Manage Control Numbers (Alt+T, C): the shipment's receiver typed as the analyst knows
// it with its next numbers, Add and Close clicked; Ctrl+I then gives the interchange, group and
// transaction those numbers, Ctrl+S writes them, and the store holds the numbers after them.
TEST_F(ToolsTrialTest, StoredPartnerNumbersAreUsedByCtrlI) {
  ASSERT_NE(OpenSample("x12/nodex12__856.edi"), nullptr);
  MarkInTree(File()->GetFirstEnvelope());
  CDlgControlNrMgt* dialog = nullptr;
  std::string label;
  ASSERT_TRUE(MenuWithDialog(
      't', 'c',
      Steps({DialogUp(&dialog), TypeInto([&] { return dialog->GetQualifier(); }, "01"),
             TypeInto([&] { return dialog->GetIdentifier(); }, "999999999"),
             TypeInto([&] { return dialog->GetNumber(0); }, "500"), TypeInto([&] { return dialog->GetNumber(1); }, "60"),
             TypeInto([&] { return dialog->GetNumber(2); }, "70"), ClickOn([&] { return dialog->GetAddButton(); }),
             {Do([&] {
               label = dialog->GetAddButton()->GetLabel().utf8_string();
               ShotNow("tools-control-numbers");
             })},
             ClickOn([&] { return dialog->FindWindow(wxID_CANCEL); }),
             {Until([] { return !ShownDialog<CDlgControlNrMgt>(); })}})));
  EXPECT_EQ(label, "Update");
  EXPECT_EQ(ReadControlNrs(), (std::map<std::string, std::string>{{"01,999999999", "500,60,70"}}));
  MarkInTree(File()->GetFirstEnvelope());
  PressKey('I', wxMOD_CONTROL);
  ASSERT_TRUE(WaitFor([&] { return Doc()->IsModified(); }));
  PressKey('S', wxMOD_CONTROL);
  ASSERT_TRUE(WaitFor([&] { return !Doc()->IsModified(); }));
  std::string expected = Replaced(original_, "*000000049*0*P", "*000000500*0*P");
  expected = Replaced(expected, "*1045*49*X", "*1045*60*X");
  expected = Replaced(expected, "GE*1*49~", "GE*1*60~");
  expected = Replaced(expected, "IEA*1*000000049~", "IEA*1*000000500~");
  expected = Replaced(expected, "ST*856*0008~", "ST*856*0070~");
  expected = Replaced(expected, "SE*31*0008~", "SE*31*0070~");
  EXPECT_EQ(ReadAll(path_), expected);
  EXPECT_EQ(ReadControlNrs(), (std::map<std::string, std::string>{{"01,999999999", "501,61,71"}}));
}

// From a marked interchange, Tools > Manage Control Numbers opens on its receiver: a stored
// partner's row is selected and shown with Update; the numbers changed and Update clicked are
// stored; Escape closes the dialog keeping them.
TEST_F(ToolsTrialTest, ManageControlNumbersFromAMarkedInterchangeOpensOnItsReceiver) {
  ASSERT_TRUE(WriteControlNr("01,999999999", "41,17,5"));
  ASSERT_NE(OpenSample("x12/nodex12__856.edi"), nullptr);
  MarkInTree(File()->GetFirstEnvelope()->GetFirstGroup());
  CDlgControlNrMgt* dialog = nullptr;
  std::vector<std::string> opened;
  ASSERT_TRUE(MenuWithDialog(
      't', 'c',
      Steps({DialogUp(&dialog), {Do([&] {
               opened = {dialog->GetQualifier()->GetValue().utf8_string(), dialog->GetIdentifier()->GetValue().utf8_string(),
                         dialog->GetNumber(0)->GetValue().utf8_string(), dialog->GetAddButton()->GetLabel().utf8_string(),
                         std::to_string(dialog->GetList()->GetNextItem(-1, wxLIST_NEXT_ALL, wxLIST_STATE_SELECTED))};
             })},
             TypeInto([&] { return dialog->GetNumber(1); }, "0018"), ClickOn([&] { return dialog->GetAddButton(); }),
             KeyPress(WXK_ESCAPE), {Until([] { return !ShownDialog<CDlgControlNrMgt>(); })}})));
  EXPECT_EQ(opened, (std::vector<std::string>{"01", "999999999", "41", "Update", "0"}));
  EXPECT_EQ(ReadControlNrs(), (std::map<std::string, std::string>{{"01,999999999", "41,18,5"}}));
  EXPECT_FALSE(Doc()->IsModified());
}

}  // namespace
}  // namespace tarn::ui::test
