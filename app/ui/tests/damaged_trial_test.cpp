// Damaged and real files worked as an analyst works them, with input through the display
// server: each kind of damage opens with what could be read in the tree, every finding in the
// Errors pane leads to the object or segment it names, the status bar comes back to "Ready",
// and Ctrl+S keeps every segment the file held. A double click and Enter on a finding select
// its segment in the tree and the segment list; the acknowledgement made from the tree is the
// one the batch job writes for the same file.
#include <wx/statusbr.h>
#include <wx/uiaction.h>
#include <wx/vlbox.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "document/mime_wrap.h"
#include "app/ui/child_frame.h"
#include "app/ui/edi_document.h"
#include "app/ui/errors_pane.h"
#include "app/ui/main_frame.h"
#include "app/ui/tests/gui_fixture.h"
#include "app/ui/tests/real_input.h"
#include "app/ui/tests/trial_fixture.h"
#include "common/ui/wx_text.h"
#include "app/ui/window_commands.h"
#include "views/ui/content_view.h"
#include "common/registry.h"
#include "common/ui/our_tree.h"
#include "engine/edi_env.h"
#include "engine/edi_file.h"
#include "engine/edi_grp.h"
#include "engine/edi_seg.h"
#include "engine/edi_shared_findings.h"
#include "engine/edi_txn.h"
#include "engine/tests/samples_util.h"
#include "net/mime_codec.h"
#include "views/ui/content_view.h"
#include "views/ui/edi_list_view.h"
#include "document/edi_nodes.h"
#include "views/ui/edi_tree_view.h"
#include "tarnix_build_dirs.h"

namespace tarn::ui::test {
namespace {

namespace fs = std::filesystem;
namespace reg = tarn::reg;

// What a model holds, one line per interchange, group and transaction with its segments' tags:
// what a save must keep.
std::string Outline(const CEDIFile& file) {
  std::string out;
  for (const CEDIEnv* env = file.GetFirstEnvelope(); env; env = env->GetNext()) {
    out += "E\n";
    for (const CEDIGrp* grp = env->GetFirstGroup(); grp; grp = grp->GetNext()) {
      out += " G\n";
      for (const CEDITxn* txn = grp->GetFirstTransaction(); txn; txn = txn->GetNext()) {
        out += "  T";
        for (const CEDISeg* seg = txn->GetFirstSegment(); seg; seg = seg->GetNext()) out += std::string(" ") + seg->GetTag();
        out += "\n";
      }
    }
  }
  return out;
}

// The outline of a saved file (a MIME message: of its body).
std::string OutlineOfFile(const std::string& path) {
  std::string plain = path;
  if (IsMimePath(path)) {
    std::string header, body;
    UnwrapMime(ReadAll(path), header, body);
    plain = path + ".body";
    std::ofstream(plain, std::ios::binary) << body;
  }
  CEDIFile file;
  file.ParseFile(plain);
  return Outline(file);
}

// The n-th segment (from 0) of a transaction.
const CEDISeg* SegmentAt(const CEDITxn& txn, int row) {
  const CEDISeg* seg = txn.GetFirstSegment();
  for (int i = 0; seg && i < row; ++i) seg = seg->GetNext();
  return seg;
}

wxTreeItemId LineOf(int row) { return wxTreeItemId(reinterpret_cast<void*>(intptr_t{row} + 1)); }

// The window with the dictionaries the program ships, as the user has it.
class DamagedTrialTest : public DocumentWindowTest {
 protected:
  void SetUp() override {
    DocumentWindowTest::SetUp();
    UseShippedDictionaries();
  }
  CEDIListView* List(CChildFrame* child) { return dynamic_cast<CEDIListView*>(child->GetSecondView()); }

  std::string Status() const { return frame_->GetStatusBar()->GetStatusText(0).ToStdString(); }

  // Ctrl+S on the tree as the user saves; the bytes written (the file on the disk is replaced
  // first, so only the save brings bytes back).
  std::string SaveWithKeys(CChildFrame* child, const std::string& name) {
    const std::string path = WriteFile(name, "replaced");
    child->GetTreeView()->SetFocus();
    Pump();
    PressKey('s', wxMOD_CONTROL);
    std::string saved;
    WaitFor([&] { return (saved = ReadAll(path)) != "replaced"; }, 300);
    return saved;
  }

  // Every finding line of the pane checked against the line it stands for: a segment's and a
  // transaction's findings follow their "In segment TAG" or "At message LABEL" line at its
  // depth, the others stand below their interchange's or group's line. A segment's finding
  // leads to a transaction whose segment at the line's row has that tag, the others to the
  // object their line names. Returns the findings out of place, one a line.
  std::string FindingsOutOfPlace(CChildFrame* child) {
    CEDIParseErrors* pane = frame_->GetErrorsPane();
    pane->FinishFill();
    CEDITreeView* tree = child->GetTreeView();
    const CErrorRows& rows = pane->GetRows();
    const auto isFinding = [&](int r) { return rows.Image(r) == kImgError || rows.Image(r) == kImgFlagged; };
    std::string faults;
    for (int r = 0; r < rows.Size(); ++r) {
      if (!isFinding(r) || rows.Parent(r) == CErrorRows::kNone) continue;
      int owner = CErrorRows::kNone;
      for (int s = r - 1; s > rows.Parent(r) && owner == CErrorRows::kNone; --s)
        if (rows.Depth(s) == rows.Depth(r) && !isFinding(s)) owner = s;
      for (int up = rows.Parent(r); owner == CErrorRows::kNone && up != CErrorRows::kNone; up = rows.Parent(up))
        if (!isFinding(up)) owner = up;
      const std::string title = owner == CErrorRows::kNone ? "" : rows.Text(owner);
      if (title == "File") continue;  // the file's own findings: the open's summary shows them
      const ErrorItemData data = pane->GetItemData(LineOf(r));
      const std::string what = "'" + rows.Text(r) + "' of '" + title + "': ";
      if (!data.objectItem.IsOk()) {
        faults += what + "leads nowhere\n";
        continue;
      }
      const std::string led = FromWx(tree->GetItemText(data.objectItem));
      if (title.rfind("In segment ", 0) == 0) {
        const auto* txn = dynamic_cast<const CEDITxn*>(tree->GetItemObject(data.objectItem));
        const CEDISeg* seg = txn ? SegmentAt(*txn, data.row) : nullptr;
        if (!seg || title.substr(11).rfind(SegmentKey(*seg), 0) != 0)
          faults += what + "row " + std::to_string(data.row) + " of '" + led + "' is " + (seg ? seg->GetTag() : "none") + "\n";
        continue;
      }
      const std::string& named = title;
      if (named.find(' ', 3) == std::string::npos || led != named.substr(named.find(' ', 3) + 1)) {
        faults += what + "leads to '" + led + "'\n";
      }
    }
    return faults;
  }
};

struct DamagedCase {
  const char* kind;
  const char* name;  // the name it is opened as
  std::string bytes;
  bool opens;
  const char* listed;  // a text the Errors pane (or the box at open time) lists
};

std::string Cut(const std::string& bytes, std::size_t at) { return bytes.substr(0, at); }

std::string Base64(const std::string& bytes) {
  std::istringstream in(bytes);
  std::ostringstream out;
  EncodeBase64(in, out, false);
  return out.str();
}

std::vector<DamagedCase> DamagedCases() {
  const std::string loops = Sample("x12/pyx12__multiple_st_loops.txt");
  const std::string invoice = Sample("edifact/edifabric__Edifact_INVOIC_D00A_Group.txt");
  const std::string order = Sample("x12/nodex12__856.edi");
  std::vector<DamagedCase> cases = {
      {"truncated", "truncated.edi", Cut(loops, loops.size() * 2 / 3), true, "missing a trailer"},
      {"missing group trailer", "no-une.edi", Sample("bad/edifabric__Edifact_INVOIC_D00A_MissingGroupTrailer.txt"), true,
       "missing a trailer"},
      {"bad counts", "counts.edi", Sample("x12/imsweb__x12_multiple_gs.txt"), true, "1 reported vs 3 real"},
      {"misspelt tag", "bgl.edi", Sample("bad/edifabric__Edifact_INVOIC_D00A_BadSegment.txt"), true, "BGL"},
      {"garbage after IEA", "garbage.edi", Sample("bad/edifabric__X12_810_00204_InvalidTrailers.txt"), true, ""},
      // An N1 whose terminator was lost over ten lines, longer than the reader's own buffer: it is
      // read whole and reported on itself, the interchange is read on, and a save keeps its bytes.
      {"corrupted transactions", "corrupt.edi", Sample("bad/edifabric__X12_810_00204_MultipleInvalidMessages.txt"), true,
       "Segment too long"},
      {"out of order", "order.edi", Sample("bad/imsweb__x12_segments_out_of_order.txt"), true, ""},
      {"unknown version", "version.edi", Replaced(order, "*004060~", "*009990~"), true, "unsupported"},
      {"mixed standards", "mixed.edi", order + invoice, true, ""},
      {"byte-order mark", "bom.edi", Sample("x12/edifabric__Hipaa_837P_00401.txt"), true, ""},
      {"NUL bytes", "nul.edi", Replaced(order, "\nBSN*", std::string("\n\0\0\0BSN*", 8)), true, ""},
      {"mailbag", "mailbag.edi",
       "IH*1*LOGON*PWD*ZZ*SENDER*ZZ*RECEIVER*20261213*1030*UTC*123*P~\n" + order + "IT*123*0*1~\n", true, ""},
      {"MIME wrapped", "wrapped.mim",
       "From: a@example.com\nTo: b@example.com\nSubject: EDI\nContent-Type: application/edi-x12\n"
       "Content-Transfer-Encoding: base64\n\n" +
           Base64(order) + "\n",
       true, ""},
      {"fuzzed HL7", "fuzz.hl7", Sample("bad/nhapi__id_000146,sig_02,src_000682+002159,op_splice,rep_4"), true, ""},
  };
  return cases;
}

TEST_F(DamagedTrialTest, EachKindOfDamageOpensLocatesItsFindingsAndSavesEverySegment) {
  ASSERT_TRUE(fs::is_directory(samples::Dir())) << "no samples folder " << samples::Dir();
  ShowFrame();
  for (const DamagedCase& c : DamagedCases()) {
    SCOPED_TRACE(c.kind);
    Loud loud;
    Answers boxes(AgreeTo);
    CChildFrame* child = OpenFile(c.name, c.bytes);
    ASSERT_EQ(child != nullptr, c.opens);
    if (!child) {
      ASSERT_FALSE(boxes.messages.empty());
      EXPECT_NE(boxes.messages[0].ToStdString().find(c.listed), std::string::npos) << boxes.messages[0];
      EXPECT_EQ(Status(), "Ready");
      continue;
    }
    EXPECT_TRUE(WaitFor([&] { return Status() == "Ready"; }, 500)) << Status();
    CEDIFile* file = child->GetDocument()->GetFile();
    ASSERT_NE(file, nullptr);
    const std::string outline = Outline(*file);
    EXPECT_NE(outline, "");
    CEDIParseErrors* pane = frame_->GetErrorsPane();
    pane->FinishFill();
    std::string said = pane->GetClipboardText();
    for (const wxString& box : boxes.messages) said += box.ToStdString();
    EXPECT_NE(said.find(c.listed), std::string::npos) << said;
    EXPECT_EQ(FindingsOutOfPlace(child), "");

    const std::string saved = SaveWithKeys(child, c.name);
    EXPECT_NE(saved, "replaced");
    const std::string again = WriteFile(std::string("again-") + c.name, saved);
    EXPECT_EQ(OutlineOfFile(again), outline);
    Shot(std::string("damaged-trial-") + c.name);
    child->GetDocument()->SetModifiedFlag(false);
    frame_->GetCommands()->CloseDocument(child);
    Pump();
  }
}

// The line of the Errors pane that reads `text` (the first), made visible.
int PaneLine(CEDIParseErrors* pane, const std::string& text) {
  pane->FinishFill();
  const int row = pane->GetRows().Find(text);
  EXPECT_NE(row, CErrorRows::kNone) << text << "\n" << pane->GetClipboardText();
  if (row != CErrorRows::kNone) pane->GetList()->ScrollToRow(static_cast<size_t>(row));
  Pump();
  return row;
}

// Double-clicks a line of the pane through the display server.
void DoubleClickLine(CEDIParseErrors* pane, int row) {
  wxVListBox* list = pane->GetList();
  const wxRect rect = list->GetItemRect(static_cast<size_t>(row));
  ClickAt(list, wxPoint(rect.x + 40, rect.y + rect.height / 2), true);
}

// Three groups whose interchange has two findings of its own (a flagged one first), whose
// claims count their segments wrong and hold bad codes: each finding, double-clicked or reached
// with the arrow keys and Enter, selects what it names, the segment in the tree's transaction
// and the segment list as well; nothing of the file changes.
TEST_F(DamagedTrialTest, FindingsDoubleClickedOrEnteredSelectWhatTheyName) {
  ShowFrame();
  const std::string bytes = Sample("x12/imsweb__x12_multiple_gs.txt");
  CChildFrame* child = OpenFile("claims.edi", bytes);
  ASSERT_NE(child, nullptr);
  CEDITreeView* tree = child->GetTreeView();
  CEDIParseErrors* pane = frame_->GetErrorsPane();
  CEDIEnv* env = child->GetDocument()->GetFile()->GetFirstEnvelope();
  ASSERT_NE(env, nullptr);
  CEDITxn* txn = env->GetFirstGroup()->GetFirstTransaction();
  EXPECT_TRUE(WaitFor([&] { return Status() == "Ready"; }, 300)) << Status();

  // The interchange's findings: both stand below its line and lead to it.
  for (const char* text : {"The repeat delimiter is set to 'U'.",
                           "The contained object count in interchange trailer is wrong. 1 reported vs 3 real"}) {
    SCOPED_TRACE(text);
    ClickTreeItem(tree, tree->FindObjectItem(txn));
    ASSERT_EQ(tree->GetSelectedObject(), txn);
    const int line = PaneLine(pane, text);
    ASSERT_NE(line, CErrorRows::kNone);
    DoubleClickLine(pane, line);
    EXPECT_EQ(tree->GetSelectedObject(), env);
  }

  // The segment count of the second claim's trailer: that claim.
  CEDITxn* secondClaim = env->GetFirstGroup()->GetNext()->GetFirstTransaction();
  ASSERT_NE(secondClaim, nullptr);
  const std::string trailer = "The trailer reports 25 segments but there are really 34.";
  const int counts = pane->GetRows().Find(trailer);
  ASSERT_NE(counts, CErrorRows::kNone);
  int secondCounts = counts + 1;
  while (secondCounts < pane->GetRows().Size() && pane->GetRows().Text(secondCounts) != trailer) ++secondCounts;
  ASSERT_LT(secondCounts, pane->GetRows().Size());
  pane->GetList()->ScrollToRow(static_cast<size_t>(secondCounts));
  Pump();
  DoubleClickLine(pane, secondCounts);
  EXPECT_EQ(tree->GetSelectedObject(), secondClaim);

  // A bad code of the first claim's first HI: the claim and its row in the segment list.
  const int first = PaneLine(pane, "Invalid code '8901'");
  ASSERT_NE(first, CErrorRows::kNone);
  DoubleClickLine(pane, first);
  EXPECT_EQ(tree->GetSelectedObject(), txn);
  CEDIListView* list = List(child);
  ASSERT_NE(list, nullptr);
  EXPECT_EQ(list->GetTransaction(), txn);
  const int row = pane->GetItemData(LineOf(first)).row;
  EXPECT_EQ(list->GetSelectedRows(), std::vector<int>{row});
  ASSERT_NE(SegmentAt(*txn, row), nullptr);
  EXPECT_STREQ(SegmentAt(*txn, row)->GetTag(), "HI");

  // Down past the rest of its findings to the second HI's bad code, and Enter: that row.
  for (int i = 0; i < 9; ++i) PressKey(WXK_DOWN);
  ASSERT_TRUE(pane->GetSelection().IsOk());
  EXPECT_EQ(pane->GetItemText(pane->GetSelection()), "Invalid code '1987'");
  PressKey(WXK_RETURN);
  const int second = pane->GetItemData(pane->GetSelection()).row;
  EXPECT_GT(second, row);
  EXPECT_EQ(tree->GetSelectedObject(), txn);
  EXPECT_EQ(list->GetSelectedRows(), std::vector<int>{second});
  ASSERT_NE(SegmentAt(*txn, second), nullptr);
  EXPECT_STREQ(SegmentAt(*txn, second)->GetTag(), "HI");
  Shot("damaged-trial-finding-entered");
  EXPECT_EQ(FindingsOutOfPlace(child), "");
  // Saved as read, the line ends after the trailer too, but for the trailers' counts, written as
  // counted.
  std::string counted = bytes;
  for (std::size_t at = counted.find("SE*25*987654~"); at != std::string::npos; at = counted.find("SE*25*987654~", at))
    counted.replace(at, 13, "SE*34*987654~");
  EXPECT_EQ(SaveWithKeys(child, "claims.edi"), Replaced(counted, "IEA*1*000000905~", "IEA*3*000000905~"));
}

// The findings of the Errors pane's rows, and those the batch job /VALIDATE /VERBOSE logs for
// the same file (the quoted text of each line), each sorted.
std::vector<std::string> PaneFindings(const CErrorRows& rows) {
  std::vector<std::string> out;
  for (int r = 0; r < rows.Size(); ++r)
    if (rows.Image(r) == kImgError || rows.Image(r) == kImgFlagged) out.push_back(rows.Text(r));
  std::sort(out.begin(), out.end());
  return out;
}

std::vector<std::string> BatchFindings(const std::string& path, const std::string& log) {
  const std::string command =
      std::string(TARNIX_BIN_DIR) + "/tarnix '" + path + "' /VALIDATE '/VERBOSE:" + log + "' >/dev/null 2>&1";
  EXPECT_NE(std::system(command.c_str()), -1) << command;
  std::vector<std::string> out;
  std::istringstream lines(ReadAll(log));
  for (std::string line; std::getline(lines, line);) {
    const std::size_t kind = line.find(" Error/Warning - ");
    const std::size_t open = kind == std::string::npos ? kind : line.find('\'', kind);
    if (open == std::string::npos || line.back() != '\'') {
      ADD_FAILURE() << "not a finding: " << line;
      continue;
    }
    out.push_back(line.substr(open + 1, line.size() - open - 2));
  }
  std::sort(out.begin(), out.end());
  return out;
}

// The rows that stand directly below `row`, by text.
std::vector<std::string> ChildTexts(const CErrorRows& rows, int row) {
  std::vector<std::string> out;
  for (int r = 0; r < rows.Size(); ++r)
    if (rows.Parent(r) == row) out.push_back(rows.Text(r));
  return out;
}

// Every row of the pane that stands below a finding, one a line.
std::string RowsBelowFindings(const CErrorRows& rows) {
  std::string out;
  for (int r = 0; r < rows.Size(); ++r) {
    const int parent = rows.Parent(r);
    if (parent != CErrorRows::kNone && (rows.Image(parent) == kImgError || rows.Image(parent) == kImgFlagged))
      out += "'" + rows.Text(r) + "' below '" + rows.Text(parent) + "'\n";
  }
  return out;
}

// An 850 whose every line item names its unit with one letter: each PO1 has the same two
// findings, which its segment keeps as the process's one copy of them. The pane lists them as
// the batch job logs them; a double click on the first selects the first line item's row, End
// scrolls to the last line and Enter selects the last line item's row, Up and Enter the one
// before it.
TEST_F(DamagedTrialTest, AlikeFindingsOfEveryLineItemListAndSelectAsEachSegmentsOwn) {
  ShowFrame();
  constexpr int kItems = 60;
  std::string bytes =
      "ISA*00*          *00*          *ZZ*SENDERID       *ZZ*RECEIVERID     *261213*1200*U*00401*000000001*0*P*>~\n"
      "GS*PO*SENDER*RECEIVER*20261213*1200*1*X*004010~\nST*850*0001~\nBEG*00*SA*PO8288913**20261213~\n";
  for (int i = 1; i <= kItems; ++i)
    bytes += "PO1*" + std::to_string(i) + "*15*E*148.10**UP*0591736284" + std::to_string(10 + i) +
             "~\nPID*F****WIDGET MODEL " + std::to_string(i) + "~\n";
  bytes += "CTT*" + std::to_string(kItems) + "~\nSE*" + std::to_string(2 * kItems + 4) +
           "*0001~\nGE*1*1~\nIEA*1*000000001~\n";
  CChildFrame* child = OpenFile("units.edi", bytes);
  ASSERT_NE(child, nullptr);
  EXPECT_TRUE(WaitFor([&] { return Status() == "Ready"; }, 300)) << Status();
  CEDITxn* txn = child->GetDocument()->GetFile()->GetFirstEnvelope()->GetFirstGroup()->GetFirstTransaction();
  ASSERT_NE(txn, nullptr);
  // Every line item holds the one copy, and reads its two findings.
  std::uint32_t shared = 0;
  int items = 0;
  for (const CEDISeg* seg = txn->GetFirstSegment(); seg; seg = seg->GetNext()) {
    if (std::string(seg->GetTag()) != "PO1") continue;
    ++items;
    const std::uint32_t number = EDISharedFindingsNumber(seg->Messages());
    EXPECT_NE(number, 0u) << items;
    if (!shared) shared = number;
    EXPECT_EQ(number, shared) << items;
    EXPECT_EQ(seg->GetErrorCount(), 2) << items;
  }
  EXPECT_EQ(items, kItems);
  CEDIParseErrors* pane = frame_->GetErrorsPane();
  pane->FinishFill();
  const std::vector<std::string> listed = PaneFindings(pane->GetRows());
  EXPECT_EQ(listed.size(), 2u * kItems);
  EXPECT_EQ(listed, BatchFindings(dir_ + "/units.edi", dir_ + "/units.edi.log"));
  EXPECT_EQ(FindingsOutOfPlace(child), "");

  CEDIListView* list = List(child);
  ASSERT_NE(list, nullptr);
  const int first = PaneLine(pane, "Invalid code 'E'");
  ASSERT_NE(first, CErrorRows::kNone);
  DoubleClickLine(pane, first);
  EXPECT_TRUE(WaitFor([&] { return list->GetSelectedRows() == std::vector<int>{2}; }));
  EXPECT_EQ(child->GetTreeView()->GetSelectedObject(), txn);
  EXPECT_EQ(list->GetSelectedRows(), std::vector<int>{2});
  // From the top, End takes the selection to the last line and scrolls the list there.
  pane->GetList()->ScrollToRow(0);
  Pump();
  ASSERT_EQ(pane->GetList()->GetVisibleBegin(), 0u);
  pane->GetList()->SetFocus();
  Pump();
  PressKey(WXK_END);
  const int last = pane->GetRows().Size() - 1;
  EXPECT_TRUE(WaitFor([&] { return pane->GetSelection() == LineOf(last); }));
  EXPECT_GT(pane->GetList()->GetVisibleBegin(), 0u) << "End scrolls to the last line";
  EXPECT_EQ(pane->GetRows().Text(last), "Invalid code 'E'");
  PressKey(WXK_RETURN);
  EXPECT_TRUE(WaitFor([&] { return list->GetSelectedRows() == std::vector<int>{2 * kItems}; }));
  EXPECT_EQ(list->GetSelectedRows(), std::vector<int>{2 * kItems});
  ASSERT_NE(SegmentAt(*txn, 2 * kItems), nullptr);
  EXPECT_STREQ(SegmentAt(*txn, 2 * kItems)->GetTag(), "PO1");
  // Up past the last line item's heading and first finding to the one before's, and Enter.
  for (int i = 0; i < 3; ++i) PressKey(WXK_UP);
  EXPECT_TRUE(WaitFor([&] { return pane->GetSelection() == LineOf(last - 3); }));
  EXPECT_EQ(pane->GetRows().Text(last - 3), "Invalid code 'E'");
  PressKey(WXK_RETURN);
  EXPECT_TRUE(WaitFor([&] { return list->GetSelectedRows() == std::vector<int>{2 * kItems - 2}; }));
  EXPECT_EQ(list->GetSelectedRows(), std::vector<int>{2 * kItems - 2});
  Shot("damaged-trial-alike-findings");
}

// Three files an analyst met: each finding stands once, below the line of what it names (never
// below another finding), as the batch job logs it, and a double click or Enter on it selects
// that object. The interchange's two findings of a real 837 stand side by side, and the
// claim's "In segment HI" below the claim, after the claim's own finding; a real 834 cut short
// flags its 'U' repetition separator once, on its interchange (the "File" line lists only
// that the interchange is incomplete); three groups of a version with no dictionary each say
// so in one wording.
TEST_F(DamagedTrialTest, EachFindingStandsOnceBelowWhatItNamesAsTheBatchJobLogsIt) {
  ShowFrame();
  const std::string claims = Sample("x12/imsweb__x12_multiple_gs.txt");
  const std::string loops = Sample("x12/pyx12__multiple_st_loops.txt");
  std::string unsupported = claims;
  for (std::size_t at = unsupported.find("*X*005010X222A1~"); at != std::string::npos;
       at = unsupported.find("*X*005010X222A1~", at))
    unsupported.replace(at, 16, "*X*009990~");
  const struct {
    const char* name;
    std::string bytes;
  } files[] = {{"claims.edi", claims}, {"cut834.edi", Cut(loops, loops.size() * 2 / 3)}, {"version.edi", unsupported}};
  for (const auto& f : files) {
    SCOPED_TRACE(f.name);
    Answers boxes(AgreeTo);
    CChildFrame* child = OpenFile(f.name, f.bytes);
    ASSERT_NE(child, nullptr);
    EXPECT_TRUE(WaitFor([&] { return Status() == "Ready"; }, 300)) << Status();
    CEDIParseErrors* pane = frame_->GetErrorsPane();
    pane->FinishFill();
    const CErrorRows& rows = pane->GetRows();
    CEDITreeView* tree = child->GetTreeView();
    CEDIEnv* env = child->GetDocument()->GetFile()->GetFirstEnvelope();
    ASSERT_NE(env, nullptr);
    EXPECT_EQ(RowsBelowFindings(rows), "") << pane->GetClipboardText();
    EXPECT_EQ(PaneFindings(rows), BatchFindings(dir_ + "/" + f.name, dir_ + "/" + f.name + ".log"));
    EXPECT_EQ(FindingsOutOfPlace(child), "");
    const int envLine = rows.Find("At envelope " + FromWx(tree->GetItemText(tree->FindObjectItem(env))));
    ASSERT_NE(envLine, CErrorRows::kNone) << pane->GetClipboardText();

    if (f.name == std::string("claims.edi")) {
      const std::string second = "The contained object count in interchange trailer is wrong. 1 reported vs 3 real";
      // (The three groups have one label.)
      const std::string group = "At group " + FromWx(tree->GetItemText(tree->FindObjectItem(env->GetFirstGroup())));
      EXPECT_EQ(ChildTexts(rows, envLine),
                (std::vector<std::string>{"The repeat delimiter is set to 'U'.", second, group, group, group}));
      DoubleClickLine(pane, PaneLine(pane, second));
      EXPECT_EQ(tree->GetSelectedObject(), env);
      // The claim's own finding, then Down to its first segment's line and Enter: the claim and
      // that segment's row.
      CEDITxn* txn = env->GetFirstGroup()->GetFirstTransaction();
      const int counts = PaneLine(pane, "The trailer reports 25 segments but there are really 34.");
      const int claim = rows.Find("At message " + FromWx(tree->GetItemText(tree->FindObjectItem(txn))));
      ASSERT_NE(claim, CErrorRows::kNone);
      EXPECT_EQ(rows.Parent(counts), rows.Parent(claim));
      const std::string hiLine(rows.Text(counts + 1));
      ASSERT_EQ(hiLine.rfind("In segment ", 0), 0u) << hiLine;
      ASSERT_EQ(hiLine.substr(hiLine.size() - 2), "HI") << hiLine;
      EXPECT_EQ(rows.Parent(counts + 1), claim);
      EXPECT_EQ(rows.Parent(counts + 2), claim);
      DoubleClickLine(pane, counts);
      EXPECT_EQ(tree->GetSelectedObject(), txn);
      PressKey(WXK_DOWN);
      PressKey(WXK_RETURN);
      ASSERT_TRUE(pane->GetSelection().IsOk());
      EXPECT_EQ(pane->GetItemText(pane->GetSelection()), hiLine);
      EXPECT_EQ(tree->GetSelectedObject(), txn);
      const int row = pane->GetItemData(pane->GetSelection()).row;
      EXPECT_EQ(List(child)->GetSelectedRows(), std::vector<int>{row});
      ASSERT_NE(SegmentAt(*txn, row), nullptr);
      EXPECT_STREQ(SegmentAt(*txn, row)->GetTag(), "HI");
      Shot("findings-side-by-side");
    } else if (f.name == std::string("cut834.edi")) {
      const std::string flagged = "The repeat delimiter is set to 'U'.";
      const std::vector<std::string> found = PaneFindings(rows);
      EXPECT_EQ(std::count(found.begin(), found.end(), flagged), 1) << pane->GetClipboardText();
      const int line = PaneLine(pane, flagged);
      ASSERT_NE(line, CErrorRows::kNone);
      EXPECT_EQ(rows.Image(line), kImgFlagged);
      EXPECT_EQ(rows.Parent(line), envLine);
      // The byte where reading stopped is the file's too, as the batch job logs it.
      EXPECT_EQ(ChildTexts(rows, rows.Find("File")),
                (std::vector<std::string>{
                    "An envelope could not be completely parsed and cannot be used. Position:1, ICN:000701336.",
                    "Reading stopped at byte 1315: the 18 bytes from there to the end are kept as read."}));
      EXPECT_EQ(rows.Image(rows.Find("An envelope could not be completely parsed and cannot be used. Position:1, ICN:000701336.")),
                kImgError);
      ClickTreeItem(tree, tree->FindObjectItem(env->GetFirstGroup()));
      DoubleClickLine(pane, line);
      EXPECT_EQ(tree->GetSelectedObject(), env);
      Shot("findings-flagged-once");
    } else {
      const std::string said = "The version ANSI X12 '9990' is unsupported by this application.";
      EXPECT_EQ(pane->GetClipboardText().find("The dictionary version"), std::string::npos) << pane->GetClipboardText();
      std::vector<CEDIGrp*> groups;
      for (CEDIGrp* g = env->GetFirstGroup(); g; g = g->GetNext()) groups.push_back(g);
      ASSERT_EQ(groups.size(), 3u);
      // The groups' lines below the interchange's, in order (the three have one label).
      std::vector<int> groupLines;
      for (int r = envLine + 1; r < rows.Size(); ++r)
        if (rows.Parent(r) == envLine && rows.Text(r).rfind("At group ", 0) == 0) groupLines.push_back(r);
      ASSERT_EQ(groupLines.size(), groups.size());
      for (const int groupLine : groupLines) {
        const std::vector<std::string> below = ChildTexts(rows, groupLine);
        EXPECT_EQ(std::count(below.begin(), below.end(), said), 1) << pane->GetClipboardText();
        EXPECT_EQ(rows.Text(groupLine + 1), said);
      }
      DoubleClickLine(pane, PaneLine(pane, said));
      EXPECT_EQ(tree->GetSelectedObject(), groups[0]);
      // The third group's line clicked, Down to its finding and Enter: that group.
      const int groupLine = groupLines[2];
      pane->GetList()->ScrollToRow(static_cast<size_t>(groupLine));
      Pump();
      const wxRect rect = pane->GetList()->GetItemRect(static_cast<size_t>(groupLine));
      ClickAt(pane->GetList(), wxPoint(rect.x + 40, rect.y + rect.height / 2));
      PressKey(WXK_DOWN);
      PressKey(WXK_RETURN);
      ASSERT_TRUE(pane->GetSelection().IsOk());
      EXPECT_EQ(pane->GetItemText(pane->GetSelection()), said);
      EXPECT_EQ(tree->GetSelectedObject(), groups[2]);
      Shot("findings-one-wording");
    }
    child->GetDocument()->SetModifiedFlag(false);
    frame_->GetCommands()->CloseDocument(child);
    Pump();
  }
}

// The control numbers of replies come from a store of this test's own.
class AcknowledgementTrialTest : public DamagedTrialTest {
 protected:
  void SetUp() override {
    DamagedTrialTest::SetUp();
    program_ = dir_ + "/program";
    fs::create_directories(program_ + "/zevuzoz");
    std::ofstream(Store()).close();
    std::string error;
    ASSERT_TRUE(SetRegistry(reg::HKEY_LOCAL_MACHINE, "SOFTWARE\\Halvern\\Quenby\\Directories", "ProgramDirectory",
                            program_, error))
        << error;
  }
  std::string Store() const { return program_ + "/zevuzoz/controls.ini"; }

  // Tools > Create Functional Acknowledgment by its mnemonics, on the file's first interchange
  // clicked in the tree; the document window the reply opened in (null when none opened).
  CChildFrame* AcknowledgeWithKeys(CChildFrame* child) {
    CEDITreeView* tree = child->GetTreeView();
    frame_->Raise();
    ClickTreeItem(tree, tree->FindObjectItem(child->GetDocument()->GetFile()->GetFirstEnvelope()));
    EXPECT_EQ(tree->GetSelectedObject(), child->GetDocument()->GetFile()->GetFirstEnvelope());
    const int before = frame_->GetDocumentCount();
    PressKey('t', wxMOD_ALT);
    PressKey('a');
    WaitFor([&] { return frame_->GetDocumentCount() > before; }, 200);
    return frame_->GetDocumentCount() > before ? frame_->GetActiveChild() : nullptr;
  }

  // The reply the batch job /FA writes for the file, drawn from the store as it was.
  std::string BatchReply(const std::string& path, const std::string& store) {
    std::ofstream(Store(), std::ios::binary | std::ios::trunc) << store;
    const std::string out = dir_ + "/batch-ack.edi";
    const std::string command = std::string(TARNIX_BIN_DIR) + "/tarnix '" + path + "' /FA:'" + out + "' >/dev/null 2>&1";
    EXPECT_EQ(std::system(command.c_str()), 0) << command;
    return ReadAll(out);
  }

  std::string program_;
};

// An HL7 reply's time stamps (to the second) blanked.
std::string WithoutSeconds(std::string text) {
  for (std::size_t at = text.find("|20"); at != std::string::npos; at = text.find("|20", at + 1)) {
    std::size_t end = at + 1;
    while (end < text.size() && std::isdigit(static_cast<unsigned char>(text[end]))) ++end;
    if (end - at - 1 == 14) text.replace(at + 13, 2, "ss");
  }
  return text;
}

// The reply of each standard made from the tree is the batch job's for the same file: the same
// bytes (997 with its AK segments for the faulty 810, 999, CONTRL and ACK), opened in a window
// of its own.
TEST_F(AcknowledgementTrialTest, TheReplyMadeInTheTreeIsTheBatchJobs) {
  ShowFrame();
  const struct {
    const char* sample;
    const char* reply;  // a text of the reply
  } cases[] = {
      {"bad/edifabric__X12_810_00204_ValidAndInvalidMessage.txt", "ST*997*"},
      {"x12/pyx12__835_mult_loops.txt", "ST*999*"},
      {"edifact/edifabric__Edifact_INVOIC_D00A_Group.txt", "UNH+"},
      {"hl7/hapi__adt_a03.txt", "MSA|"},
  };
  int n = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.sample);
    const std::string name = "ack-source" + std::to_string(++n) + ".edi";
    CChildFrame* child = OpenFile(name, Sample(c.sample));
    ASSERT_NE(child, nullptr);
    const std::string store = ReadAll(Store());
    Loud loud;  // (a quiet program opens no reply)
    Answers boxes(AgreeTo);
    const std::string minute = NowHhmm();
    CChildFrame* reply = AcknowledgeWithKeys(child);
    EXPECT_EQ(boxes.shown, 0);
    ASSERT_NE(reply, nullptr) << "no reply opened";
    ASSERT_NE(reply, child);
    const std::string made = ReadAll(reply->GetDocument()->GetPathName());
    EXPECT_NE(made.find(c.reply), std::string::npos) << made;
    const std::string batch = WithoutSeconds(BatchReply(dir_ + "/" + name, store));
    EXPECT_EQ(WithoutSeconds(made), BatchInMinuteOf(WithoutSeconds(made), batch, minute));
    Shot(std::string("ack-") + std::to_string(n));
    reply->GetDocument()->SetModifiedFlag(false);
    frame_->GetCommands()->CloseDocument(reply);
    frame_->GetCommands()->CloseDocument(child);
    Pump();
  }
}

// A reply whose control numbers cannot be drawn from the store is not opened with blank numbers:
// the user is told why, as the batch job's log says, and no window opens.
TEST_F(AcknowledgementTrialTest, AReplyWithoutControlNumbersIsRefusedWithTheReason) {
  fs::create_directories(Store() + ".lock");  // the lock is a folder: no number can be drawn
  ShowFrame();
  CChildFrame* child = OpenFile("order.edi", Sample("x12/nodex12__856.edi"));
  ASSERT_NE(child, nullptr);
  Loud loud;
  Answers boxes(AgreeTo);
  EXPECT_EQ(AcknowledgeWithKeys(child), nullptr);
  EXPECT_EQ(frame_->GetDocumentCount(), 1);
  ASSERT_EQ(boxes.messages.size(), 1u);
  EXPECT_EQ(boxes.messages[0].ToStdString(), "No control number could be drawn from the store '" + Store() +
                                                 "': its lock '" + Store() + ".lock' cannot be taken: Is a directory");
}

}  // namespace
}  // namespace tarn::ui::test
