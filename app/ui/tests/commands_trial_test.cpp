// The window's commands as an analyst reaches them on real files: the tree's context menu
// opened with a right click and its item picked by its mnemonic, the main menus opened with
// Alt and their letters, accelerators pressed, the file dialogs and the tools' dialogs answered
// by typing and clicking, all through the display server. Each test checks what the command
// left behind: the model, the saved bytes and the files written.
#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include <gtk/gtk.h>
#include <wx/aui/auibook.h>
#include <wx/timer.h>
#include <wx/clipbrd.h>
#include <wx/dataobj.h>
#include <wx/dialog.h>
#include <wx/image.h>
#include <wx/menu.h>
#include <wx/msgdlg.h>
#include <wx/print.h>
#include <wx/uiaction.h>

#include "app/ui/child_frame.h"
#include "app/ui/errors_pane.h"
#include "app/ui/main_frame.h"
#include "app/ui/tests/gui_fixture.h"
#include "app/ui/tests/real_input.h"
#include "app/ui/tests/window_stack.h"
#include "common/quiet.h"
#include "common/ui/control_bar.h"
#include "document/command_ids.h"
#include "engine/edi_env.h"
#include "engine/edi_file.h"
#include "engine/edi_grp.h"
#include "engine/edi_txn.h"
#include "engine/tests/samples_util.h"
#include "views/ui/edi_list_view.h"
#include "views/ui/edi_tree_view.h"
#include "views/ui/text_view.h"

namespace tarn::ui::test {
namespace {

namespace fs = std::filesystem;

class CommandsTrialTest : public DocumentWindowTest {
 protected:
  void SetUp() override {
    DocumentWindowTest::SetUp();
    ShowFrame();
  }

  // xdotool with these words, on its own thread (see XdoToolRun).
  void XdoToolLater(const std::string& words) { xdo_.Start(words); }
  int FinishXdoTool() { return xdo_.Finish(); }
  void TearDown() override {
    xdo_.Join();
    DocumentWindowTest::TearDown();
  }

  XdoToolRun xdo_;

  // Raises the window and clicks the item, so the tree has the focus and the item the mark.
  void ClickItem(CEDITreeView* tree, const wxTreeItemId& item) {
    frame_->Raise();
    ClickTreeItem(tree, item);
    WaitFor([tree] { return wxWindow::FindFocus() == tree; });
  }

  // Right-clicks a tree item; the context menu's own loop then runs until an item is picked,
  // so the key that picks it is pressed from that loop once the menu is up.
  // The menu's items as shown (see PickFromNextPopup::Shown) are put in `shown` when asked.
  void PickFromTreeMenu(CEDITreeView* tree, const wxTreeItemId& item, int key,
                        std::vector<std::string>* shown = nullptr) {
    ClickItem(tree, item);
    wxRect rect;
    ASSERT_TRUE(tree->GetBoundingRect(item, rect, true));
    MoveTo(tree, rect.GetPosition() + wxPoint(4, rect.height / 2));  // the label may run past the pane
    AwaitClickDue();
    PickFromNextPopup pick({key});
    wxUIActionSimulator sim;
    sim.MouseClick(wxMOUSE_BTN_RIGHT);
    NoteClick();
    EXPECT_TRUE(pick.Wait());
    if (shown) *shown = pick.Shown();
    Settle(40);
  }

  // Opens a menu of the menu bar with Alt and its letter and picks an item by its own letter.
  static void Menu(char menu, char item) {
    PressKey(menu, wxMOD_ALT);
    PressKey(item);
  }

  CEDITreeView* Tree() { return frame_->GetActiveChild()->GetTreeView(); }
  CVeltraDoc* Doc() { return frame_->GetActiveChild()->GetDocument(); }

  // Starts a free-form edit of the child's text (Edit > Free-form Edit with the interchange
  // selected) and types `typed` before the first `before` of the text; the text view, or null
  // (with the failure noted) when the edit did not start or the place is not in the text.
  CTextView* TypeInFreeForm(CChildFrame* child, std::string_view before, const char* typed) {
    ClickItem(Tree(), Tree()->FindObjectItem(Doc()->GetFirstEnvelope()));
    Menu('e', 'm');  // Edit > Free-form Edit
    auto* text = dynamic_cast<CTextView*>(child->GetSecondView());
    if (!text || !text->IsFreeFormEditing()) {
      ADD_FAILURE() << "no free-form edit started";
      return nullptr;
    }
    const std::size_t at = text->GetTextBytes().find(before);
    if (at == std::string::npos) {
      ADD_FAILURE() << "no '" << before << "' in the text";
      return nullptr;
    }
    text->GotoPos(static_cast<int>(at));
    WaitFor([text] { return wxWindow::FindFocus() == text; });
    TypeText(typed);
    return text;
  }

  // xdotool's words that answer the program's message box with `key`.
  static std::string AnswerBox(const std::string& key) {
    return "search --sync --onlyvisible --name '^Corvane Tarnwell$' windowfocus --sync %1 "
           "mousemove --window %1 5 5 sleep 0.3 key " + key;
  }

};

// Reads of the clipboard's objects, and those made while a menu was open (from the moment the
// toolkit tells the menu opened, which is before it asks for the commands' states).
struct ClipboardReads : wxEventFilter {
  ClipboardReads() { wxEvtHandler::AddFilter(this); }
  ~ClipboardReads() override { wxEvtHandler::RemoveFilter(this); }
  int FilterEvent(wxEvent& event) override {
    if (event.GetEventType() == wxEVT_MENU_OPEN) menuOpen = true;
    else if (event.GetEventType() == wxEVT_MENU_CLOSE) menuOpen = false;
    return Event_Skip;
  }
  bool menuOpen = false;
  int all = 0;
  int whileMenuOpen = 0;
};

// Objects on the clipboard, in the tree's own format, that count their reads.
class CountedObjects : public wxCustomDataObject {
 public:
  explicit CountedObjects(std::shared_ptr<ClipboardReads> reads)
      : wxCustomDataObject(wxDataFormat("application/x-tarnwell-edi-objects")), reads_(std::move(reads)) {
    static constexpr char kBytes[] = "objects of another program";
    SetData(sizeof kBytes - 1, kBytes);
  }
  bool GetDataHere(void* buf) const override {
    ++reads_->all;
    if (reads_->menuOpen) ++reads_->whileMenuOpen;
    return wxCustomDataObject::GetDataHere(buf);
  }

 private:
  std::shared_ptr<ClipboardReads> reads_;
};

// The tree's context menu reads the clipboard before the menu shows, never while it does. The
// toolkit asks for the commands' states again as it maps the menu, and a read there waits on
// the clipboard's owner in a nested loop with the menu half on the screen: keys typed then were
// lost.
TEST_F(CommandsTrialTest, TreeMenuReadsTheClipboardBeforeItShows) {
  ASSERT_NE(OpenSample("x12/nodex12__856.edi"), nullptr);
  auto reads = std::make_shared<ClipboardReads>();
  {
    const wxClipboardLocker open;
    ASSERT_FALSE(!open);
    ASSERT_TRUE(wxTheClipboard->SetData(new CountedObjects(reads)));
  }
  CEDIEnv* env = Doc()->GetFirstEnvelope();
  PickFromTreeMenu(Tree(), Tree()->FindObjectItem(env), 'n');
  EXPECT_GT(reads->all, 0);
  EXPECT_EQ(reads->whileMenuOpen, 0);
  EXPECT_EQ(env->GetProperty("control"), "000000050");
  if (wxTheClipboard->Open()) {
    wxTheClipboard->Clear();
    wxTheClipboard->Close();
  }
}

// Increment Control Number from an interchange's context menu, then Ctrl+S: the file holds the
// next number in the header and in the trailer, and every other byte as it was.
TEST_F(CommandsTrialTest, TreeMenuIncrementThenCtrlSSavesTheNextNumber) {
  ASSERT_NE(OpenSample("x12/nodex12__856.edi"), nullptr);
  CEDIEnv* env = Doc()->GetFirstEnvelope();
  ASSERT_EQ(env->GetProperty("control"), "000000049");
  PickFromTreeMenu(Tree(), Tree()->FindObjectItem(env), 'n');
  EXPECT_EQ(env->GetProperty("control"), "000000050");
  EXPECT_TRUE(Doc()->IsModified());
  frame_->Raise();
  PressKey('s', wxMOD_CONTROL);
  WaitFor([&] { return !Doc()->IsModified(); });
  std::string expected = original_;
  for (const char* at : {"*000000049*0*P", "IEA*1*000000049"}) {
    const std::size_t pos = expected.find(at);
    ASSERT_NE(pos, std::string::npos) << at;
    expected.replace(expected.find("000000049", pos), 9, "000000050");
  }
  EXPECT_EQ(ReadAll(Doc()->GetPathName()), expected);
}

// Ctrl+I increments every control number of the document (interchange, group and each
// transaction, the trailers with them); the saved file has them all.
TEST_F(CommandsTrialTest, CtrlIIncrementsEveryNumberAndCtrlSSavesThem) {
  ASSERT_NE(OpenSample("x12/pyx12__multiple_st_loops.txt"), nullptr);
  ClickItem(Tree(), Tree()->FindObjectItem(Doc()->GetFirstEnvelope()));
  PressKey('i', wxMOD_CONTROL);
  WaitFor([&] { return Doc()->IsModified(); });
  ASSERT_TRUE(Doc()->IsModified());
  PressKey('s', wxMOD_CONTROL);
  WaitFor([&] { return !Doc()->IsModified(); });
  const std::string saved = ReadAll(Doc()->GetPathName());
  EXPECT_NE(saved.find("*000701337*0*P*:~"), std::string::npos) << saved.substr(0, 120);
  EXPECT_NE(saved.find("*1832*13360002*X*"), std::string::npos);
  EXPECT_NE(saved.find("GE*4*13360002~"), std::string::npos);
  EXPECT_NE(saved.find("IEA*1*000701337~"), std::string::npos);
  for (const char* st : {"ST*834*0002*", "ST*834*0003*", "ST*834*0004*", "ST*834*0005*", "SE*20*0005~"})
    EXPECT_NE(saved.find(st), std::string::npos) << st;
  EXPECT_EQ(saved.find("ST*834*0001*"), std::string::npos);
  EXPECT_EQ(saved.size(), original_.size());
}

// Tools > Create Functional Acknowledgment (Alt+T, A) with an interchange marked opens the
// acknowledgement as a document of its own: a 997 for the interchange's group; the file
// acknowledged is left as it was.
TEST_F(CommandsTrialTest, ToolsMenuAcknowledgmentOpensTheReplyDocument) {
  Loud loud;
  ASSERT_NE(OpenSample("x12/edifabric__X12_810_00204_MultipleGroups.txt"), nullptr);
  CVeltraDoc* acknowledged = Doc();
  ClickItem(Tree(), Tree()->FindObjectItem(acknowledged->GetFirstEnvelope()));
  Answers boxes([](wxDialog*) { return wxID_OK; });
  Menu('t', 'a');
  WaitFor([&] { return frame_->GetDocumentCount() == 2; }, 500);
  ASSERT_EQ(frame_->GetDocumentCount(), 2);
  CVeltraDoc* reply = frame_->GetActiveDocument();
  ASSERT_NE(reply, acknowledged);
  ASSERT_NE(reply->GetFirstEnvelope(), nullptr);
  const std::string bytes = ReadAll(reply->GetPathName());
  EXPECT_EQ(bytes.rfind("ISA*", 0), 0u);
  EXPECT_NE(bytes.find("ST*997*"), std::string::npos) << bytes;
  // Both groups of the interchange are acknowledged.
  EXPECT_NE(bytes.find("AK1*IN*"), std::string::npos) << bytes;
  EXPECT_FALSE(acknowledged->IsModified());
  EXPECT_EQ(ReadAll(acknowledged->GetPathName()), original_);
}

// The shown print preview window, or null.
wxPreviewFrame* ShownPreview() {
  for (wxWindow* top : wxTopLevelWindows)
    if (auto* preview = dynamic_cast<wxPreviewFrame*>(top);
        preview && preview->IsShown() && !preview->IsBeingDeleted())
      return preview;
  return nullptr;
}

// File > Print Preview (Alt+F, V) of the segment list and of the hex dump shows the printout's
// first page with text on it, not a blank sheet.
TEST_F(CommandsTrialTest, PrintPreviewShowsPrintedPages) {
  ASSERT_NE(OpenFile("orders.edi", Fixture("orders.x12.edi")), nullptr);
  CEDITxn* txn = Doc()->GetFirstEnvelope()->GetFirstGroup()->GetFirstTransaction();
  const wxTreeItemId item = Tree()->FindObjectItem(txn);
  ASSERT_TRUE(item.IsOk());
  Tree()->EnsureVisible(item);
  Pump();
  wxRect rect;
  ASSERT_TRUE(Tree()->GetBoundingRect(item, rect, true));
  frame_->Raise();
  ClickAt(Tree(), rect.GetPosition() + wxPoint(4, rect.height / 2));
  ASSERT_TRUE(WaitFor(
      [&] { return dynamic_cast<CEDIListView*>(frame_->GetActiveChild()->GetSecondView()) != nullptr; }));
  for (const char* view : {"list", "hex"}) {
    SCOPED_TRACE(view);
    if (std::string(view) == "hex") Menu('v', 'x');
    Menu('f', 'v');
    WaitFor([] { return ShownPreview() != nullptr; }, 300);
    wxPreviewFrame* preview = ShownPreview();
    ASSERT_NE(preview, nullptr);
    preview->SetSize(0, 0, 800, 900);
    preview->Raise();
    Settle(50);
    Shot(std::string("print-preview-") + view);
    wxWindow* canvas = nullptr;
    for (wxWindow* w : preview->GetChildren())
      if (dynamic_cast<wxPreviewCanvas*>(w)) canvas = w;
    ASSERT_NE(canvas, nullptr);
    const wxImage screen = DisplayImage(dir_ + "/screen.png");
    ASSERT_TRUE(screen.IsOk());
    // The canvas shows a grey desk with the white page on it; the page carries the text, and
    // the right margin of the page stays clear (no line runs off the sheet).
    const wxRect area = wxRect(canvas->GetScreenPosition(), canvas->GetSize())
                            .Intersect(wxRect(0, 0, screen.GetWidth(), screen.GetHeight()));
    auto sum = [&screen](int x, int y) {
      return screen.GetRed(x, y) + screen.GetGreen(x, y) + screen.GetBlue(x, y);
    };
    int pageLeft = -1, pageRight = -1;
    for (int x = area.x; x < area.GetRight(); ++x) {
      int whiteHere = 0;
      for (int y = area.y; y < area.GetBottom(); ++y)
        if (sum(x, y) > 760) ++whiteHere;
      if (whiteHere > area.height / 3) {
        if (pageLeft < 0) pageLeft = x;
        pageRight = x;
      }
    }
    ASSERT_GT(pageRight - pageLeft, 200) << "no page on the canvas";
    // Inside the page: the rows whose left margin is white, without the page's outline. Text is
    // any pixel clearly off the page's white, so thin or light glyphs count as much as heavy
    // ones: the monospace font a machine gives for the view's face decides the strokes' shade,
    // not whether there is text.
    auto inked = [&sum](int x, int y) { return sum(x, y) < 600; };
    long ink = 0, white = 0;
    for (int y = area.y; y < area.GetBottom(); ++y) {
      if (sum(pageLeft + 5, y) <= 760) continue;
      for (int x = pageLeft + 5; x < pageRight - 5; ++x) {
        if (sum(x, y) > 760)
          ++white;
        else if (inked(x, y))
          ++ink;
      }
    }
    ASSERT_GT(white, 10000);
    const double inkInWhite = double(ink) / double(white);
    long inMargin = 0;
    for (int y = area.y; y < area.GetBottom(); ++y) {
      if (sum(pageLeft + 5, y) <= 760) continue;
      for (int x = pageRight - 16; x < pageRight - 3; ++x)
        if (inked(x, y)) ++inMargin;
    }
    EXPECT_EQ(inMargin, 0) << "the text runs into the page's right margin";
    EXPECT_GT(inkInWhite, 0.002) << "the page is blank";
    preview->Close(true);
    Settle(20);
  }
}

// While the text is edited free-form, the text is what the user keeps: F5 and the View menu's
// other views are refused (the file on disk and the typed text stay); Ctrl+S parses the typed
// text into the document, as the end of the edit does, and writes it.
TEST_F(CommandsTrialTest, FreeFormTextIsNotThrownAwayAndCtrlSSavesIt) {
  CChildFrame* child = OpenSample("x12/pyx12__835_mult_loops.txt");
  ASSERT_NE(child, nullptr);
  const std::string path = Doc()->GetPathName();
  CTextView* text = TypeInFreeForm(child, "30479~", "4");
  ASSERT_NE(text, nullptr);
  ASSERT_NE(text->GetTextBytes().find("BOX 430479~"), std::string::npos);

  PressKey(WXK_F5);
  Menu('v', 'x');  // Data (Hex) is not offered: the key leaves the menu open
  PressKey(WXK_ESCAPE);
  PressKey(WXK_ESCAPE);
  Settle(20);
  EXPECT_EQ(ReadAll(path), original_) << "saved while the text was edited";
  EXPECT_TRUE(Doc()->IsModified());
  ASSERT_EQ(frame_->GetActiveChild()->GetSecondView(), text) << "the edited view was replaced";
  EXPECT_TRUE(text->IsFreeFormEditing());
  EXPECT_NE(text->GetTextBytes().find("BOX 430479~"), std::string::npos);

  PressKey('s', wxMOD_CONTROL);  // the text parses cleanly: it becomes the document and is saved
  ASSERT_TRUE(WaitFor([&] { return !Doc()->IsModified(); }));
  EXPECT_FALSE(text->IsFreeFormEditing());
  std::string expected = original_;
  expected.replace(expected.find("BOX 30479~"), 10, "BOX 430479~");
  EXPECT_EQ(ReadAll(path), expected);
  EXPECT_EQ(text->GetTextBytes().compare(0, expected.size(), expected), 0);
}

// During a free-form edit no command may change the model under the typed text: the tree's
// context menu and the Edit menu offer none of them, the Delete key and the clipboard keys on
// the tree do nothing, and a drag does not start. After the parse-error question of Ctrl+S,
// "Yes, I will fix the errors" leaves the keys in the text, and the mended text is saved.
TEST_F(CommandsTrialTest, FreeFormEditBlocksEveryModelChangeAndKeepsTheTypedText) {
  CChildFrame* child = OpenSample("x12/nodex12__856.edi");
  ASSERT_NE(child, nullptr);
  const std::string path = Doc()->GetPathName();
  CEDITxn* txn = Doc()->GetFirstEnvelope()->GetFirstGroup()->GetFirstTransaction();
  ASSERT_NE(txn, nullptr);
  ClickItem(Tree(), Tree()->FindObjectItem(Doc()->GetFirstEnvelope()));
  PressKey('e', wxMOD_CONTROL | wxMOD_SHIFT);  // free-form edit, in the Text view
  CTextView* text = nullptr;
  ASSERT_TRUE(WaitFor([&] {
    text = dynamic_cast<CTextView*>(child->GetSecondView());
    return text && text->IsFreeFormEditing() && wxWindow::FindFocus() == text;
  }));
  const std::size_t st = text->GetTextBytes().find("ST*856");
  ASSERT_NE(st, std::string::npos);
  text->GotoPos(static_cast<int>(st));
  TypeText("TYPED*BY*USER~");
  const std::string typed = text->GetTextBytes();
  ASSERT_NE(typed.find("TYPED*BY*USER~ST*856"), std::string::npos);

  Loud loud;
  auto boxes = std::make_unique<MessageBoxesAnswered>();  // a question a blocked command asked is answered
  const wxTreeItemId item = Tree()->FindObjectItem(txn);
  std::vector<std::string> shown;
  PickFromTreeMenu(Tree(), item, WXK_ESCAPE, &shown);
  for (const char* label : {"Properties", "Cut", "Copy", "Paste", "Delete", "Insert Envelope...", "Increment Control Number"})
    EXPECT_NE(std::find(shown.begin(), shown.end(), std::string(label) + " (off)"), shown.end())
        << label << " in " << ::testing::PrintToString(shown);
  ClickItem(Tree(), item);
  for (const auto& [key, modifiers] : {std::pair{int(WXK_DELETE), int(wxMOD_NONE)}, std::pair{int('x'), int(wxMOD_CONTROL)},
                                       std::pair{int('v'), int(wxMOD_CONTROL)}, std::pair{int('i'), int(wxMOD_CONTROL)}})
    PressKey(key, modifiers);
  Settle(10);
  {
    PickFromNextPopup menu({WXK_ESCAPE});
    PressKey('e', wxMOD_ALT);
    EXPECT_TRUE(menu.Wait());
    for (const char* label : {"Cut", "Copy", "Paste", "Delete", "Find In Transactions...", "Insert Envelope...",
                              "Insert Group...", "Insert Transaction...", "Export Envelope...", "Split Envelope...",
                              "Select All Transactions", "Increment Control Numbers"})
      EXPECT_TRUE(menu.ShownDisabled(label)) << label << " in " << ::testing::PrintToString(menu.Shown());
    EXPECT_TRUE(menu.ShownEnabled("Free-form Edit")) << ::testing::PrintToString(menu.Shown());
  }
  // A drag of the transaction onto its interchange: the control sees the drag begin, the tree
  // starts none, and nothing is dropped.
  const wxTreeItemId target = Tree()->FindObjectItem(Doc()->GetFirstEnvelope());
  wxRect from, onto;
  ASSERT_TRUE(Tree()->GetBoundingRect(item, from, true));
  ASSERT_TRUE(Tree()->GetBoundingRect(target, onto, true));
  std::atomic<int> begun{0};
  auto count = [&begun](wxTreeEvent& e) {
    ++begun;
    e.Skip();
  };
  Tree()->Bind(wxEVT_TREE_BEGIN_DRAG, count);
  const std::string dragged =
      DragThroughDisplay(Tree()->ClientToScreen(from.GetPosition() + wxPoint(6, from.height / 2)),
                         Tree()->ClientToScreen(onto.GetPosition() + wxPoint(6, onto.height / 2)), "", begun,
                         [&] { return Tree()->DropHighlight().IsOk(); });
  Tree()->Unbind(wxEVT_TREE_BEGIN_DRAG, count);
  EXPECT_EQ(begun.load(), 1);
  EXPECT_EQ(dragged, "the drop target did not take the drag where the pointer came to");
  Settle(10);
  EXPECT_TRUE(boxes->Texts().empty()) << ::testing::PrintToString(boxes->Texts());
  boxes.reset();
  EXPECT_EQ(Doc()->GetFirstEnvelope()->GetFirstGroup()->GetTransactionCount(), 1);
  EXPECT_EQ(Doc()->GetFirstEnvelope()->GetFirstGroup()->GetFirstTransaction(), txn);
  ASSERT_EQ(child->GetSecondView(), text);
  EXPECT_TRUE(text->IsFreeFormEditing());
  EXPECT_EQ(text->GetTextBytes(), typed) << "the typed text was replaced";
  EXPECT_EQ(ReadAll(path), original_);
  Shot("free-form-blocked");

  // Ctrl+S parses the text: its error is asked about, "Yes" keeps the edit and the keys go to
  // the text, which is mended by typing and then saved.
  Answers answers([](wxDialog*) { return int(wxID_NONE); });  // shown for real
  XdoToolLater(AnswerBox("Return"));
  text->SetFocus();
  PressKey('s', wxMOD_CONTROL);
  EXPECT_EQ(FinishXdoTool(), 0) << "xdotool could not answer the box";
  Settle(10);
  ASSERT_EQ(answers.messages.size(), 1u);
  EXPECT_TRUE(answers.messages[0].StartsWith("There are parsing errors found in the altered text."));
  EXPECT_TRUE(text->IsFreeFormEditing());
  EXPECT_EQ(text->GetTextBytes(), typed);
  EXPECT_EQ(ReadAll(path), original_) << "text with parse errors was saved";
  ASSERT_TRUE(WaitFor([&] { return wxWindow::FindFocus() == text; })) << "the keys go elsewhere";
  for (std::size_t i = 0; i < std::string("TYPED*BY*USER~").size(); ++i) PressKey(WXK_BACK);
  Settle(5);
  std::string mended = typed;
  mended.erase(mended.find("TYPED*BY*USER~"), std::string("TYPED*BY*USER~").size());
  EXPECT_EQ(text->GetTextBytes(), mended);
  PressKey('s', wxMOD_CONTROL);
  ASSERT_TRUE(WaitFor([&] { return !text->IsFreeFormEditing() && !Doc()->IsModified(); }));
  EXPECT_EQ(ReadAll(path), original_);
  EXPECT_EQ(Doc()->GetFirstEnvelope()->GetFirstGroup()->GetTransactionCount(), 1);
}

// View > Errors stays offered during a free-form edit and shows the document's findings in the
// Errors pane, the typed text kept. A right-click on the tree's marked item gives the tree the
// keys, also when the menu is closed with Escape: Delete then acts on the tree's selection, not
// on the view that had the keys (during the edit it is refused; beside the segment list it
// deletes the marked transaction, not the segment of the list).
TEST_F(CommandsTrialTest, ViewErrorsDuringAFreeFormEditAndTheTreeTakesTheKeysOfItsMenu) {
  // The second order's trailer counts one segment too many.
  const std::string orders =
      "ISA*00*          *00*          *ZZ*SENDER         *ZZ*RECEIVER       *261213*1030*U*00401*000000101*0*P*>~\n"
      "GS*PO*SENDER*RECEIVER*20261213*1030*11*X*004010~\n"
      "ST*850*0001~\nBEG*00*SA*PO123**20261213~\nPO1*1*10*EA*9.95**BP*ITEM1~\nSE*4*0001~\n"
      "ST*850*0002~\nBEG*00*SA*PO124**20261213~\nPO1*1*2*EA*19.5**BP*ITEM2~\nSE*9*0002~\n"
      "GE*2*11~\nIEA*1*000000101~\n";
  struct Case {
    const char* what;
    bool freeForm;  // else the segment list has the keys
  };
  for (const Case& c : {Case{"free-form edit", true}, Case{"segment list", false}}) {
    SCOPED_TRACE(c.what);
    CChildFrame* child = OpenFile(std::string(c.what) + ".edi", orders);
    ASSERT_NE(child, nullptr);
    CEDIGrp* group = Doc()->GetFirstEnvelope()->GetFirstGroup();
    CEDITxn* second = CEDIGrp::NextOf(group->GetFirstTransaction());
    // The item clicked first: the right-click comes on it again, so the tree's selection does not
    // change (a change would give the tree the keys of its own).
    const wxTreeItemId marked =
        Tree()->FindObjectItem(c.freeForm ? static_cast<CEDIParseObject*>(Doc()->GetFirstEnvelope()) : second);
    ClickItem(Tree(), marked);
    frame_->GetPaneBar(ID_ERRORS_PANE)->ShowBar(false);
    Settle(10);
    wxWindow* keys = nullptr;  // the view that has the keys before the right-click
    std::string before;
    if (c.freeForm) {
      PressKey('e', wxMOD_CONTROL | wxMOD_SHIFT);  // free-form edit, in the Text view
      auto* text = dynamic_cast<CTextView*>(child->GetSecondView());
      ASSERT_TRUE(WaitFor([&] { return text && text->IsFreeFormEditing() && wxWindow::FindFocus() == text; }));
      text->GotoPos(static_cast<int>(text->GetTextBytes().find("PO124")));
      keys = text;
      before = text->GetTextBytes();
      {
        PickFromNextPopup menu({'o'});  // View > Errors
        PressKey('v', wxMOD_ALT);
        EXPECT_TRUE(menu.Wait());
        EXPECT_TRUE(menu.ShownEnabled("Errors")) << ::testing::PrintToString(menu.Shown());
      }
      EXPECT_TRUE(WaitFor([&] { return frame_->GetPaneBar(ID_ERRORS_PANE)->IsBarVisible(); })) << "no Errors pane";
      frame_->GetErrorsPane()->FinishFill();
      EXPECT_NE(frame_->GetErrorsPane()->GetClipboardText().find("0002"), std::string::npos)
          << frame_->GetErrorsPane()->GetClipboardText();
      Shot("free-form-view-errors");
      ASSERT_TRUE(text->IsFreeFormEditing());
      EXPECT_EQ(text->GetTextBytes(), before);
      // The keys back in the text as the user gives them: a click on the caret's place.
      const int at = text->GetCurrentPos();
      ClickAt(text, text->PointFromPosition(at) + wxPoint(1, text->TextHeight(0) / 2));
    } else {
      auto* list = dynamic_cast<CEDIListView*>(child->GetSecondView());
      ASSERT_NE(list, nullptr);
      ClickAt(list, ValuePoint(list, RowStarting(list, "PO1"), 2));
      keys = list;
      before = "PO1 row";
    }
    ASSERT_TRUE(WaitFor([&] { return wxWindow::FindFocus() == keys; })) << "the view has not the keys";
    // The marked item clicked with the right button, its menu closed with Escape.
    wxRect rect;
    ASSERT_TRUE(Tree()->GetBoundingRect(marked, rect, true));
    MoveTo(Tree(), rect.GetPosition() + wxPoint(6, rect.height / 2));
    AwaitClickDue();
    {
      PickFromNextPopup menu({WXK_ESCAPE});
      wxUIActionSimulator().MouseClick(wxMOUSE_BTN_RIGHT);
      NoteClick();
      EXPECT_TRUE(menu.Wait());
    }
    Settle(10);
    EXPECT_EQ(wxWindow::FindFocus(), Tree()) << "the keys stayed where they were";
    EXPECT_TRUE(Tree()->IsSelected(marked));
    CEDITxn* first = group->GetFirstTransaction();
    const int segments = first->GetSegmentCount();
    Loud loud;
    Answers yes(AgreeTo);
    PressKey(WXK_DELETE);
    Settle(10);
    if (c.freeForm) {
      auto* text = dynamic_cast<CTextView*>(child->GetSecondView());
      ASSERT_NE(text, nullptr);
      EXPECT_EQ(text->GetTextBytes(), before) << "Delete took a character of the text";
      EXPECT_EQ(group->GetTransactionCount(), 2);
      EXPECT_EQ(yes.shown, 0);
    } else {
      EXPECT_EQ(yes.shown, 1) << "no question whether to delete the order";
      EXPECT_EQ(group->GetTransactionCount(), 1) << "Delete took a segment of the list";
      EXPECT_EQ(group->GetFirstTransaction(), first);
      EXPECT_EQ(first->GetSegmentCount(), segments);
    }
    CloseUnsaved(child);
  }
}

// Closing a document during a free-form edit asks whether to save it; Save parses the typed
// text into the document before writing it, discarding leaves the file as it was, and Cancel
// keeps the document open with its text still being edited.
TEST_F(CommandsTrialTest, ClosingDuringAFreeFormEditSavesTheTypedText) {
  struct Case {
    const char* key;  // the key that answers the close question
    bool closed;
    bool savedTyped;
  };
  const Case cases[] = {{"Return", true, true}, {"alt+w", true, false}, {"alt+c", false, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.key);
    CChildFrame* child = OpenSample("x12/pyx12__835_mult_loops.txt");
    ASSERT_NE(child, nullptr);
    const std::string path = Doc()->GetPathName();
    std::string typed = original_;
    typed.replace(typed.find("BOX 30479~"), 10, "BOX 430479~");
    CTextView* text = TypeInFreeForm(child, "30479~", "4");
    ASSERT_NE(text, nullptr);
    ASSERT_NE(text->GetTextBytes().find("BOX 430479~"), std::string::npos);

    Loud loud;
    Answers answers([](wxDialog*) { return int(wxID_NONE); });  // shown for real
    XdoToolLater(AnswerBox(c.key));
    PressKey('w', wxMOD_CONTROL);  // File > Close
    EXPECT_EQ(FinishXdoTool(), 0) << "xdotool could not answer the box";
    Settle(10);
    ASSERT_EQ(answers.messages.size(), 1u);
    EXPECT_EQ(answers.messages[0], "Save changes to pyx12__835_mult_loops.txt?");
    EXPECT_EQ(frame_->GetDocumentCount(), c.closed ? 0 : 1);
    EXPECT_EQ(ReadAll(path), c.savedTyped ? typed : original_);
    if (!c.closed) {
      ASSERT_EQ(frame_->GetActiveChild(), child);
      EXPECT_TRUE(text->IsFreeFormEditing());
      EXPECT_TRUE(Doc()->IsModified());
      EXPECT_NE(text->GetTextBytes().find("BOX 430479~"), std::string::npos);
      // The edit ends as the user ends it and the document closes without a word.
      Menu('e', 'm');
      ASSERT_TRUE(WaitFor([text] { return !text->IsFreeFormEditing(); }));
      PressKey('s', wxMOD_CONTROL);
      ASSERT_TRUE(WaitFor([&] { return !Doc()->IsModified(); }));
      EXPECT_EQ(ReadAll(path), typed);
      PressKey('w', wxMOD_CONTROL);
      ASSERT_TRUE(WaitFor([&] { return frame_->GetDocumentCount() == 0; }));
    }
  }
}

// Text that does not parse cleanly cannot be saved on closing: the edit's own question comes
// up, and keeping on editing keeps the document open with the typed text and the file as it was.
TEST_F(CommandsTrialTest, ClosingDuringAFaultyFreeFormEditKeepsTheDocumentAndItsText) {
  CChildFrame* child = OpenSample("x12/pyx12__835_mult_loops.txt");
  ASSERT_NE(child, nullptr);
  const std::string path = Doc()->GetPathName();
  CTextView* text = TypeInFreeForm(child, "ST*835", "XYZ*1~");
  ASSERT_NE(text, nullptr);
  const std::string edited = text->GetTextBytes();
  ASSERT_NE(edited.find("XYZ*1~ST*835"), std::string::npos);

  Loud loud;
  Answers answers([](wxDialog*) { return int(wxID_NONE); });  // shown for real
  const std::string answer = AnswerBox("Return") + " sleep 1 ";
  XdoToolLater(answer + answer);  // Save, then Yes: stay in the edit
  PressKey('w', wxMOD_CONTROL);
  EXPECT_EQ(FinishXdoTool(), 0) << "xdotool could not answer the boxes";
  Settle(10);
  ASSERT_EQ(answers.messages.size(), 2u);
  EXPECT_EQ(answers.messages[0], "Save changes to pyx12__835_mult_loops.txt?");
  EXPECT_TRUE(answers.messages[1].StartsWith("There are parsing errors found in the altered text."));
  ASSERT_EQ(frame_->GetDocumentCount(), 1);
  EXPECT_TRUE(text->IsFreeFormEditing());
  EXPECT_EQ(text->GetTextBytes(), edited);
  EXPECT_TRUE(Doc()->IsModified());
  EXPECT_EQ(ReadAll(path), original_);
}

// The middle of a document's tab, on the screen.
wxPoint TabCentre(wxAuiNotebook* tabs, wxWindow* page) {
  wxAuiTabCtrl* control = nullptr;
  int index = -1;
  if (!tabs->FindTab(page, &control, &index) || !control) return wxDefaultPosition;
  const wxRect rect = control->GetPage(static_cast<size_t>(index)).rect;
  return control->ClientToScreen(rect.GetPosition() + wxPoint(rect.width / 2, rect.height / 2));
}

// The tab's context menu acts on the tab that was right-clicked: Save there writes that
// document (changed with Ctrl+I while it was in front) and leaves the other one alone.
TEST_F(CommandsTrialTest, TabMenuSaveWritesTheClickedDocument) {
  CChildFrame* first = OpenSample("x12/staedi__simple999.edi");
  ASSERT_NE(first, nullptr);
  const std::string firstBytes = original_;
  CChildFrame* second = OpenSample("x12/nodex12__856.edi");
  ASSERT_NE(second, nullptr);
  wxAuiNotebook* tabs = frame_->GetDocumentTabs();
  frame_->Raise();
  auto clickTab = [&](CChildFrame* child, wxMouseButton button) {
    const wxPoint at = TabCentre(tabs, child);
    ASSERT_NE(at, wxDefaultPosition);
    wxUIActionSimulator sim;
    sim.MouseMove(at);
    Settle(3);
    AwaitClickDue();
    sim.MouseClick(button);
    NoteClick();
  };
  clickTab(first, wxMOUSE_BTN_LEFT);
  Settle(10);
  ASSERT_EQ(frame_->GetActiveChild(), first);
  ClickItem(first->GetTreeView(),
            first->GetTreeView()->FindObjectItem(first->GetDocument()->GetFirstEnvelope()));
  PressKey('i', wxMOD_CONTROL);
  ASSERT_TRUE(WaitFor([&] { return first->GetDocument()->IsModified(); }));
  clickTab(second, wxMOUSE_BTN_LEFT);
  Settle(10);
  ASSERT_EQ(frame_->GetActiveChild(), second);
  PickFromNextPopup pick({'s'});
  clickTab(first, wxMOUSE_BTN_RIGHT);
  EXPECT_TRUE(pick.Wait());
  Settle(40);
  EXPECT_TRUE(WaitFor([&] { return !first->GetDocument()->IsModified(); }));
  const std::string saved = ReadAll(first->GetDocument()->GetPathName());
  EXPECT_NE(saved, firstBytes);
  EXPECT_NE(saved.find("*000000287*0*P*"), std::string::npos) << saved.substr(0, 110);
  EXPECT_FALSE(second->GetDocument()->IsModified());
  EXPECT_EQ(ReadAll(second->GetDocument()->GetPathName()), original_);
}

// Whether a tooltip is on the screen (the toolkit's tip is a window of its own).
bool TooltipShown() {
  bool shown = false;
  GList* windows = gtk_window_list_toplevels();
  for (GList* w = windows; w; w = w->next) {
    auto* widget = static_cast<GtkWidget*>(w->data);
    if (std::string_view(G_OBJECT_TYPE_NAME(widget)) == "GtkTooltipWindow" && gtk_widget_get_mapped(widget))
      shown = true;
  }
  g_list_free(windows);
  return shown;
}

// A tab's tip (its file's path) does not come over the tab's context menu: the pointer comes
// onto the tab and right-clicks at once, as a user reaching for the menu does, and the tip that
// the rest on the tab would bring never shows while the menu is open.
TEST_F(CommandsTrialTest, TabTipMakesWayForTheTabMenu) {
  CChildFrame* first = OpenSample("x12/staedi__simple999.edi");
  ASSERT_NE(first, nullptr);
  ASSERT_NE(OpenSample("x12/nodex12__856.edi"), nullptr);
  wxAuiNotebook* tabs = frame_->GetDocumentTabs();
  frame_->Raise();
  const wxPoint at = TabCentre(tabs, first);
  ASSERT_NE(at, wxDefaultPosition);
  bool open = false, closed = false, tipWithMenu = false;
  int ticksOpen = 0;
  frame_->Bind(wxEVT_MENU_OPEN, [&](wxMenuEvent& e) {
    open = true;
    e.Skip();
  });
  frame_->Bind(wxEVT_MENU_CLOSE, [&](wxMenuEvent& e) {
    closed = open;
    e.Skip();
  });
  wxUIActionSimulator sim;
  wxTimer watch;
  watch.Bind(wxEVT_TIMER, [&](wxTimerEvent&) {
    if (!open || closed) return;
    tipWithMenu = tipWithMenu || TooltipShown();
    ++ticksOpen;
    // Long enough for the tip's delay to pass twice over, then the menu goes.
    if (ticksOpen == 25) ShotNow("tab-menu-without-tip");
    if (ticksOpen == 30) sim.Char(WXK_ESCAPE);
  });
  watch.Start(50);
  sim.MouseMove(at - wxPoint(4, 0));
  Pump(1);
  sim.MouseMove(at);
  AwaitClickDue();
  sim.MouseClick(wxMOUSE_BTN_RIGHT);
  NoteClick();
  EXPECT_TRUE(WaitFor([&] { return closed; }, 600)) << "the tab menu did not open and close";
  watch.Stop();
  EXPECT_GE(ticksOpen, 25);
  EXPECT_FALSE(tipWithMenu) << "the tab's tip came over its menu";
}

}  // namespace
}  // namespace tarn::ui::test
