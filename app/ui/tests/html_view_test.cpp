// The HTML and XML views in the window: selecting a node renders its page into the browser
// (read back from the page), the page's "app:" links select nodes in the tree, addresses
// outside the page never load inside the view, page scripts never run, and the XML view shows
// the whole file's export. Runs WebKitGTK on the virtual display.
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>

#include <wx/filename.h>
#include <wx/filesys.h>
#include <wx/stattext.h>

#include "app/ui/child_frame.h"
#include "app/ui/commands.h"
#include "app/ui/main_frame.h"
#include "app/ui/report_viewer.h"
#include "app/ui/tests/gui_fixture.h"
#include "app/ui/tests/real_input.h"
#include "common/ui/wx_text.h"
#include "common/app_globals.h"
#include "common/control_logic.h"
#include "common/registry.h"
#include "common/string_util.h"
#include "dictionary/edi_dictionary_manager.h"
#include "dictionary/tests/dictmgr_fixture.h"
#include "engine/edi_clock.h"
#include "engine/edi_env.h"
#include "engine/edi_keys.h"
#include "engine/edi_file.h"
#include "engine/edi_grp.h"
#include "engine/edi_standard_info.h"
#include "engine/edi_txn.h"
#include "tools/ui/property_sheets.h"
#include "views/ui/edi_tree_view.h"
#include "views/ui/html_view.h"
#include "views/ui/xml_view.h"
#include "views/view_texts.h"

namespace tarn::ui::test {
namespace {

struct LongOrderShown;

class HtmlViewTest : public DocumentWindowTest {
 protected:
  HtmlViewTest() : DocumentWindowTest(0) {}
  void SetUp() override {
    DocumentWindowTest::SetUp();
    SetProgramStarter([this](const std::vector<std::string>& argv, std::string*) {
      started_.push_back(argv);
      return true;
    });
    ShowFrame(1100, 750);
  }
  void TearDown() override {
    CloseWindows();
    SetProgramStarter(nullptr);
    DocumentWindowTest::TearDown();
  }

  CChildFrame* OpenFixture(const std::string& fixture) { return OpenFile(fixture, Fixture(fixture)); }

  // Lets the browser finish the page of the file the view shows; false when it does not within a
  // minute (a sanitizer build on a busy two-core machine is slow, and the wait ends as soon as the
  // page is there). The address is compared too: a load finished before the newest one began
  // would otherwise end the wait early.
  static bool WaitForPage(CBrowserView* view) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    do {
      Pump(2);
      if (!view->IsLoading() && ShowsItsFile(view)) return true;
      wxMilliSleep(20);
    } while (std::chrono::steady_clock::now() < end);
    return false;
  }
  static bool ShowsItsFile(CBrowserView* view) {
    if (view->GetShownFile().empty()) return true;
    const wxString url = wxFileSystem::FileNameToURL(wxFileName(ToWx(view->GetShownFile())));
    return view->GetBrowser()->GetCurrentURL() == url;
  }
  // The page text once the browser holds the expected file.
  static std::string PageText(CBrowserView* view) {
    EXPECT_TRUE(WaitForPage(view));
    return view->GetPageText();
  }
  // Pumps until the condition holds (at most thirty seconds).
  template <typename F>
  static bool PumpUntil(F done) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (!done()) {
      if (std::chrono::steady_clock::now() > end) return false;
      Pump(2);
      wxMilliSleep(20);
    }
    return true;
  }

  // A sample opened in the HTML view: the page's view, the tree and the first interchange (null
  // where the window has none).
  struct SamplePage {
    CHTMLView* view = nullptr;
    CEDITreeView* tree = nullptr;
    CEDIEnv* env = nullptr;
  };
  SamplePage OpenSamplePage(const std::string& sample) {
    SamplePage page;
    CChildFrame* child = OpenSample(sample);
    EXPECT_NE(child, nullptr) << sample;
    if (!child) return page;
    page.view = dynamic_cast<CHTMLView*>(child->GetSecondView());
    page.tree = child->GetTreeView();
    page.env = child->GetDocument()->GetFile() ? child->GetDocument()->GetFile()->GetFirstEnvelope() : nullptr;
    return page;
  }

  // Opens an order of `lines` lines and clicks its transaction in the tree.
  void OpenLongOrderAndClickIt(int lines, LongOrderShown& shown);

  static void Select(CEDITreeView* tree, const CEDIParseObject* object) {
    const wxTreeItemId item = tree->FindObjectItem(object);
    ASSERT_TRUE(item.IsOk());
    tree->SetCaret(item);
    Pump();
  }

  std::vector<std::vector<std::string>> started_;
};

// The module of the web engine missing (a path where none is): the HTML view says in place of
// its page which module could not be loaded and why, in the loader's words, and goes on saying
// it as the user moves in the tree; the report viewer says the same in place of its report.
// Nothing is left waiting and nothing crashes.
TEST_F(HtmlViewTest, AMissingWebModuleIsNamedInPlaceOfThePage) {
  const std::string missing = dir_ + "/no-such-folder/tarnix-web.so";
  struct PathBack {
    ~PathBack() { SetWebModulePathForTests(""); }
  } back;
  SetWebModulePathForTests(missing);
  CChildFrame* child = OpenFixture("orders.x12.edi");
  ASSERT_NE(child, nullptr);
  auto* view = dynamic_cast<CHTMLView*>(child->GetSecondView());
  ASSERT_NE(view, nullptr);
  ASSERT_TRUE(PumpUntil([&] { return view->GetProblemLabel() != nullptr; })) << "no page control was asked for";
  const auto says = [&missing](const wxStaticText* label) {
    // The label is wrapped to the view's width: its lines read as one text.
    std::string text = label ? label->GetLabel().utf8_string() : std::string();
    std::replace(text.begin(), text.end(), '\n', ' ');
    EXPECT_NE(text.find("web engine's module " + missing + " could not be loaded"), std::string::npos) << text;
    // (the module is looked at before it is loaded: the cause is the file's own)
    EXPECT_NE(text.find("could not be loaded (No such file or directory)"), std::string::npos) << text;
    EXPECT_TRUE(label && label->IsShownOnScreen());
  };
  says(view->GetProblemLabel());
  EXPECT_EQ(view->GetBrowser(), nullptr);
  EXPECT_FALSE(view->IsLoading());
  // Down in the tree asks for the next node's page: the view goes on saying why there is none.
  child->GetTreeView()->SetFocus();
  Pump();
  PressKey(WXK_DOWN);
  Pump(20);
  EXPECT_FALSE(view->IsLoading());
  EXPECT_EQ(view->GetBrowser(), nullptr);
  says(view->GetProblemLabel());
  Shot("html-view-module-missing");
  const std::string report = WriteFile("report.htm", "<html><body>Report</body></html>");
  CReportViewer* viewer = ShowReportViewer(frame_, "Report", report);
  ASSERT_NE(viewer, nullptr);
  Pump(20);
  EXPECT_EQ(viewer->GetPage(), nullptr);
  says(viewer->GetProblemLabel());
  EXPECT_EQ(viewer->GetPageText(), "");
  viewer->Destroy();
  Pump();
}

// The web engine's libraries are mapped on a worker thread while the window goes on: held back
// here, the first page waits without a page control while the tree takes the Down key (through
// the display server) and renders the next transaction's page; let go, the page control is made
// and shows that page.
TEST_F(HtmlViewTest, TheTreeTakesKeysWhileTheWebEngineLoadsAndThePageFollows) {
  struct LetGo {
    ~LetGo() { HoldWebEngineForTests(false); }
  } letGo;
  HoldWebEngineForTests(true);
  CChildFrame* child = OpenFixture("orders.x12.edi");
  ASSERT_NE(child, nullptr);
  auto* view = dynamic_cast<CHTMLView*>(child->GetSecondView());
  ASSERT_NE(view, nullptr);
  CEDITreeView* tree = child->GetTreeView();
  CEDITxn* first = child->GetDocument()->GetFile()->GetFirstEnvelope()->GetFirstGroup()->GetFirstTransaction();
  const CEDITxn* second = CEDIGrp::NextOf(first);
  ASSERT_NE(second, nullptr);
  Select(tree, first);
  ASSERT_TRUE(PumpUntil([&] { return !view->GetShownFile().empty(); })) << "no page was asked for";
  Pump(20);
  EXPECT_EQ(view->GetBrowser(), nullptr);
  EXPECT_TRUE(view->IsLoading());

  tree->SetFocus();
  Pump();
  PressKey(WXK_DOWN);
  ASSERT_TRUE(PumpUntil([&] { return tree->GetItemObject(tree->GetFocusedItem()) == second; }))
      << "the tree did not take the key while the engine was held";
  EXPECT_EQ(view->GetBrowser(), nullptr);
  EXPECT_TRUE(view->IsLoading());
  EXPECT_EQ(view->GetRenderedCount(), 1);

  HoldWebEngineForTests(false);
  const std::string text = PageText(view);
  ASSERT_NE(view->GetBrowser(), nullptr);
  EXPECT_NE(text.find("PO124"), std::string::npos) << text;
  EXPECT_EQ(text.find("PO123"), std::string::npos) << text;
  EXPECT_EQ(view->GetProblemLabel(), nullptr);
  Shot("html-view-page-after-engine");
}

TEST_F(HtmlViewTest, SelectedInterchangeGroupAndTransactionShowTheirPages) {
  CChildFrame* child = OpenFixture("orders.x12.edi");
  ASSERT_NE(child, nullptr);
  auto* view = dynamic_cast<CHTMLView*>(child->GetSecondView());
  ASSERT_NE(view, nullptr);
  CEDITreeView* tree = child->GetTreeView();
  CEDIEnv* env = child->GetDocument()->GetFile()->GetFirstEnvelope();
  CEDIGrp* grp = env->GetFirstGroup();
  CEDITxn* second = CEDIGrp::NextOf(grp->GetFirstTransaction());

  const struct {
    const char* name;
    const CEDIParseObject* object;
    std::vector<std::string> texts;
    std::vector<std::string> absent;
  } cases[] = {
      {"interchange", env, {"000000101", "SENDER", "RECEIVER"}, {"000000102"}},
      {"group", grp, {"PO", "11", "20261213"}, {"000000102"}},
      {"transaction", second, {"PO124", "ITEM2", "0002"}, {"PO123", "ITEM1"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Select(tree, c.object);
    EXPECT_EQ(view->GetRenderedCount(), 1);
    // The tree is enabled again once the page is built.
    EXPECT_TRUE(tree->IsEnabled());
    const std::string text = PageText(view);
    for (const auto& t : c.texts) EXPECT_NE(text.find(t), std::string::npos) << t << " in\n" << text;
    for (const auto& t : c.absent) EXPECT_EQ(text.find(t), std::string::npos) << t << " in\n" << text;
    // The page is a recorded temporary file in the private temporary folder.
    EXPECT_EQ(view->GetShownFile().rfind(GetPrivateTempFolder(), 0), 0u) << view->GetShownFile();
    const auto records = GetAppGlobals().GetTempFiles();
    EXPECT_NE(std::find(records.begin(), records.end(), view->GetShownFile()), records.end());
    EXPECT_TRUE(std::filesystem::exists(view->GetShownFile()));
  }
  // Hint 4 (select by path) alone renders nothing; any other hint renders the page anew.
  const std::string file = view->GetShownFile();
  ASSERT_EQ(std::remove(file.c_str()), 0);
  view->OnUpdate(nullptr, UpdateHint::kHintSelectPath, nullptr);
  EXPECT_FALSE(std::filesystem::exists(file));
  view->OnUpdate(nullptr, UpdateHint::kHintRedraw, nullptr);
  EXPECT_TRUE(std::filesystem::exists(file));

  // Two marked transactions show on one page, in tree order.
  tree->SetCaret(tree->FindObjectItem(second));
  tree->SelectItem(tree->FindObjectItem(grp->GetFirstTransaction()));
  view->RenderPage();
  EXPECT_EQ(view->GetRenderedCount(), 2);
  const std::string both = PageText(view);
  const auto first = both.find("PO123");
  ASSERT_NE(first, std::string::npos) << both;
  EXPECT_LT(first, both.find("PO124"));

  // The page file goes with the view.
  child->ApplyViewMode(kViewEdit);
  Pump();
  EXPECT_FALSE(std::filesystem::exists(file));
}

// Bare HL7 messages (a real sample without file or batch header): a click on the file's
// place-holder item shows a page with what the file holds (its messages' version, its one batch)
// and none of the header values the program gave the place-holder (a control number and a date
// from the clock); the footer shows the year, which no page script writes.
TEST_F(HtmlViewTest, APlaceHolderItemsPageShowsWhatTheFileHolds) {
  UseShippedDictionaries();
  const SamplePage opened = OpenSamplePage("hl7/hapi__adt_a03.txt");
  ASSERT_TRUE(opened.view && opened.env);
  CHTMLView* view = opened.view;
  CEDITreeView* tree = opened.tree;
  CEDIEnv* env = opened.env;
  ASSERT_EQ(env->GetProperty(EDIKey::kVisible), "false");
  const wxTreeItemId item = tree->FindObjectItem(env);
  ASSERT_TRUE(item.IsOk());
  EXPECT_EQ(FromWx(tree->GetItemText(item)), "(file place-holder)");
  const std::string control = env->GetProperty(EDIKey::kControl);
  ASSERT_FALSE(control.empty());
  frame_->Raise();
  ClickTreeItem(tree, item);
  ASSERT_TRUE(PumpUntil([&] { return tree->GetSelectedObject() == env; }));
  const std::string text = PageText(view);
  for (const std::string& shown : {std::string("File (place-holder)"), std::string("2.5"),
                                   " " + EDIClock::Format("%Y") + " Corvane."})
    EXPECT_NE(text.find(shown), std::string::npos) << shown << " in\n" << text;
  for (const std::string& absent : {control, EDIClock::Format("%Y%m%d")})
    EXPECT_EQ(text.find(absent), std::string::npos) << absent << " in\n" << text;
  Shot("html-hl7-file-place-holder");
}

// The interchange clicked in the tree: its page says whether it asks for an acknowledgement as
// its header does (UNB09 1 or absent, ISA14 0).
TEST_F(HtmlViewTest, AnInterchangesPageSaysWhetherItAsksForAnAcknowledgement) {
  UseShippedDictionaries();
  const struct {
    const char* sample;
    const char* shown;
  } cases[] = {
      {"edifact/edireader__ORDERS-D01B-UNOC.edi", "No"},  // no UNB09
      {"edifact/edifabric__Edifact_INVOIC_D00A_DefaultUNA.txt", "Yes"},  // UNB09 1
      {"x12/nodex12__856.edi", "No"},  // ISA14 0
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.sample);
    const SamplePage opened = OpenSamplePage(c.sample);
    ASSERT_TRUE(opened.view && opened.env);
    CHTMLView* view = opened.view;
    CEDITreeView* tree = opened.tree;
    CEDIEnv* env = opened.env;
    frame_->Raise();
    ClickTreeItem(tree, tree->FindObjectItem(env));
    ASSERT_TRUE(PumpUntil([&] { return tree->GetSelectedObject() == env; }));
    const std::string text = PageText(view);
    const std::size_t at = text.find("Acknowledgement Requested");
    ASSERT_NE(at, std::string::npos) << text;
    std::string value = text.substr(at + 25, text.find('\n', at) - at - 25);
    value.erase(0, value.find_first_not_of(" \t:"));
    EXPECT_EQ(value, c.shown) << "ack '" << env->GetProperty(EDIKey::kAck) << "' in\n" << text;
    Shot("html-acknowledgement-requested");
  }
}

TEST_F(HtmlViewTest, AppLinksSelectTheNodeTheyName) {
  CChildFrame* child = OpenFixture("orders.x12.edi");
  ASSERT_NE(child, nullptr);
  auto* view = dynamic_cast<CHTMLView*>(child->GetSecondView());
  ASSERT_NE(view, nullptr);
  CEDITreeView* tree = child->GetTreeView();
  CEDIFile* file = child->GetDocument()->GetFile();
  CEDIEnv* env = file->GetFirstEnvelope();
  CEDIGrp* grp = env->GetFirstGroup();
  CEDITxn* t1 = grp->GetFirstTransaction();
  CEDITxn* t2 = CEDIGrp::NextOf(t1);

  const struct {
    const char* url;
    const CEDIParseObject* marked;
    const CEDIParseObject* selected;
  } cases[] = {
      {"app:grp-trans:id=2", grp, t2},
      {"app:env-trans:id=2", env, t2},
      {"app:env-trans:id=1", env, t1},
      {"app:env-grp:id=1", env, grp},
      // Numbers that name nothing leave the selection as it is.
      {"app:grp-trans:id=9", grp, grp},
      {"app:env-trans:id=0", env, env},
      {"app:nothing", t1, t1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.url);
    Select(tree, c.marked);
    ASSERT_TRUE(WaitForPage(view));
    const std::string shown = view->GetShownFile();
    view->GetBrowser()->LoadURL(c.url);
    EXPECT_TRUE(PumpUntil([&] { return tree->GetSelectedObject() == c.selected; }));
    Pump();
    EXPECT_EQ(tree->GetSelectedObject(), c.selected);
    // The link itself never became the page.
    EXPECT_FALSE(PageText(view).empty());
  }
}

TEST_F(HtmlViewTest, PropertyLinksOpenTheSheetOfTheMarkedNode) {
  CChildFrame* child = OpenFixture("orders.x12.edi");
  ASSERT_NE(child, nullptr);
  auto* view = dynamic_cast<CHTMLView*>(child->GetSecondView());
  ASSERT_NE(view, nullptr);
  CEDITreeView* tree = child->GetTreeView();
  CVeltraDoc* doc = child->GetDocument();
  CEDIEnv* env = doc->GetFile()->GetFirstEnvelope();
  CEDIGrp* grp = env->GetFirstGroup();
  CEDITxn* t2 = CEDIGrp::NextOf(grp->GetFirstTransaction());
  std::vector<std::string> titles;
  int answer = wxID_CANCEL;
  SetSheetRunner([&](wxDialog& sheet) {
    titles.push_back(FromWx(sheet.GetTitle()));
    return answer;
  });
  const struct {
    const char* url;
    const CEDIParseObject* marked;
    int answer;
    const char* title;
    bool modified;
    const CEDIParseObject* selected;
  } cases[] = {
      // Cancel changes nothing, also not the selection.
      {"app:env-date", t2, wxID_CANCEL, "Envelope Properties", false, t2},
      {"app:Grp-anything", grp, wxID_CANCEL, "Group Properties", false, grp},
      // OK marks the document modified; the tree selects the marked item again.
      {"app:grp-control", grp, wxID_OK, "Group Properties", true, grp},
      {"app:env-auth", env, wxID_OK, "Envelope Properties", true, env},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.url);
    doc->SetModifiedFlag(false);
    Select(tree, c.marked);
    ASSERT_TRUE(WaitForPage(view));
    titles.clear();
    answer = c.answer;
    view->GetBrowser()->LoadURL(c.url);
    EXPECT_TRUE(PumpUntil([&] { return !titles.empty(); }));
    Pump();
    EXPECT_EQ(titles, std::vector<std::string>{c.title});
    EXPECT_EQ(doc->IsModified(), c.modified);
    EXPECT_EQ(tree->GetSelectedObject(), c.selected);
  }
}

TEST_F(HtmlViewTest, OutsideAddressesLeaveTheViewAndPageScriptsNeverRun) {
  CChildFrame* child = OpenFixture("orders.x12.edi");
  ASSERT_NE(child, nullptr);
  auto* view = dynamic_cast<CHTMLView*>(child->GetSecondView());
  ASSERT_NE(view, nullptr);
  ASSERT_TRUE(WaitForPage(view));
  ASSERT_TRUE(view->GetBrowser()->GetCurrentURL().StartsWith("file://"));

  // A web address goes to the desktop's browser; other addresses go nowhere. The view keeps
  // its page either way.
  view->GetBrowser()->LoadURL("https://example.com/order");
  EXPECT_TRUE(PumpUntil([&] { return !started_.empty(); }));
  ASSERT_EQ(started_.size(), 1u);
  EXPECT_EQ(started_[0], (std::vector<std::string>{"xdg-open", "https://example.com/order"}));
  for (const char* url : {"file:///etc/hostname", "ftp://example.com/x", "data:text/html,<p>EDI-OUTSIDE</p>"}) {
    SCOPED_TRACE(url);
    view->GetBrowser()->LoadURL(url);
    ASSERT_TRUE(WaitForPage(view));
    const std::string text = view->GetPageText();
    EXPECT_NE(text.find("000000101"), std::string::npos) << text;
    EXPECT_EQ(text.find("EDI-OUTSIDE"), std::string::npos);
  }
  EXPECT_EQ(started_.size(), 1u);

  // A page that carries a script: its script does not run.
  view->GetBrowser()->SetPage("<html><head><title>before</title></head><body>"
                              "<script>document.title='ran';</script>"
                              "<img src='none.png' onerror=\"document.title='ran'\">text</body></html>",
                              "about:blank");
  const wxString title = view->GetBrowser()->GetCurrentTitle();
  EXPECT_TRUE(PumpUntil([&] { return view->GetBrowser()->GetCurrentTitle() != title; }));
  for (int i = 0; i < 10; ++i) {
    Pump();
    wxMilliSleep(20);
  }
  EXPECT_EQ(view->GetBrowser()->GetCurrentTitle(), "before");
}

TEST_F(HtmlViewTest, EditFindOpensTheViewsFindBarAndFindsInThePage) {
  CChildFrame* child = OpenFixture("orders.x12.edi");
  ASSERT_NE(child, nullptr);
  auto* view = dynamic_cast<CHTMLView*>(child->GetSecondView());
  ASSERT_NE(view, nullptr);
  CEDIGrp* grp = child->GetDocument()->GetFile()->GetFirstEnvelope()->GetFirstGroup();
  Select(child->GetTreeView(), CEDIGrp::NextOf(grp->GetFirstTransaction()));
  ASSERT_TRUE(WaitForPage(view));
  EXPECT_FALSE(view->IsFindBarShown());
  // Edit > Find from the tree opens the view's own find bar, not the Find pane.
  child->GetTreeView()->SetFocus();
  wxCommandEvent find(wxEVT_MENU, ID_EDIT_FIND);
  frame_->ProcessWindowEvent(find);
  Pump();
  EXPECT_TRUE(view->IsFindBarShown());
  EXPECT_FALSE(frame_->IsFindPaneVisible());
  const struct {
    const char* text;
    bool found;
  } cases[] = {{"PO124", true}, {"item2", true}, {"PO123", false}, {"", false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(view->FindInPage(c.text, false), c.found);
    EXPECT_EQ(view->FindInPage(c.text, true), c.found);
  }
  EXPECT_TRUE(view->CanPrint());
}

// One order of many lines (a PO1 and a PID each): its page is many screens long.
std::string LongOrder(int lines) {
  std::string segments = "ST*850*0001~\nBEG*00*SA*PO0000001**20261213~\n";
  for (int i = 0; i < lines; ++i) {
    segments += "PO1*" + std::to_string(i + 1) + "*2*EA*3.50**VN*ITEM" + std::to_string(i) + "~\n";
    segments += "PID*F****WIDGET MODEL " + std::to_string(i) + ", BLUE~\n";
  }
  segments += "CTT*" + std::to_string(lines) + "~\nSE*" + std::to_string(2 * lines + 4) + "*0001~\n";
  return "ISA*00*          *00*          *ZZ*SENDER         *ZZ*RECEIVER       *261213*1200*U*00401*000000101*0*P*>~\n"
         "GS*PO*SENDER*RECEIVER*20261213*1200*1*X*004010~\n" +
         segments + "GE*1*1~\nIEA*1*000000101~\n";
}

// A long order opened and its transaction clicked in the tree.
struct LongOrderShown {
  CChildFrame* child = nullptr;
  CHTMLView* view = nullptr;
  CEDITreeView* tree = nullptr;
  CEDITxn* txn = nullptr;
};

void HtmlViewTest::OpenLongOrderAndClickIt(int lines, LongOrderShown& shown) {
  shown.child = OpenFile("long-order.edi", LongOrder(lines));
  ASSERT_NE(shown.child, nullptr);
  shown.view = dynamic_cast<CHTMLView*>(shown.child->GetSecondView());
  ASSERT_NE(shown.view, nullptr);
  shown.tree = shown.child->GetTreeView();
  shown.txn =
      shown.child->GetDocument()->GetFile()->GetFirstEnvelope()->GetFirstGroup()->GetFirstTransaction();
  const wxTreeItemId item = shown.tree->FindObjectItem(shown.txn);
  ASSERT_TRUE(item.IsOk());
  ClickTreeItem(shown.tree, item);
  ASSERT_EQ(shown.child->GetActiveNode(), shown.txn);
}

// The browser lays out a long page's segments when they are scrolled to: the page's text and
// the find bar still reach every segment, down to the last, in the order they stand.
TEST_F(HtmlViewTest, ALongTransactionsPageHoldsEverySegmentForItsTextAndTheFindBar) {
  constexpr int kLines = 400;
  LongOrderShown shown;
  ASSERT_NO_FATAL_FAILURE(OpenLongOrderAndClickIt(kLines, shown));
  // Named apart, not bound as a structured binding: clang 14 lets no lambda capture one.
  CHTMLView* const view = shown.view;
  CEDITreeView* const tree = shown.tree;
  const std::string text = PageText(view);
  Shot("html-long-order");
  std::string::size_type at = 0;
  for (int i = 0; i < kLines; ++i) {
    const std::string line = "WIDGET MODEL " + std::to_string(i) + ", BLUE";
    at = text.find(line, at);
    ASSERT_NE(at, std::string::npos) << line << " after the line before it";
  }

  // Ctrl+F from the tree, then the last line typed into the find bar: found; one letter more:
  // not found; that letter taken back: found again.
  tree->SetFocus();
  Pump();
  PressKey('F', wxMOD_CONTROL);
  ASSERT_TRUE(PumpUntil([&] { return view->IsFindBarShown(); }));
  const std::string last = "widget model " + std::to_string(kLines - 1) + ", blue";
  TypeText(last);
  PressKey(WXK_RETURN);
  EXPECT_EQ(view->GetFindStatus(), "");
  TypeText("x");
  PressKey(WXK_RETURN);
  EXPECT_TRUE(PumpUntil([&] { return view->GetFindStatus() == viewtext::kFindNotFound; }));
  PressKey(WXK_BACK);
  PressKey(WXK_RETURN);
  EXPECT_TRUE(PumpUntil([&] { return view->GetFindStatus().empty(); })) << view->GetFindStatus();
}

// How many boxes a transaction's page has under its heading, and how many of them the engine
// leaves out of the screen ("N HIDDEN").
std::string PageBoxes(CBrowserView* view) {
  wxString result;
  if (!view->GetBrowser()->RunScript(
          "(function() { var kids = document.querySelectorAll('div.txn > *'); var hidden = 0;"
          " for (var i = 0; i < kids.length; ++i) if (getComputedStyle(kids[i]).display == 'none') ++hidden;"
          " return kids.length + ' ' + hidden; })()",
          &result))
    return "no answer";
  return result.ToStdString();
}

TEST_F(HtmlViewTest, ALongTransactionsPageIsDrawnFromItsTopAndThenWhole) {
  constexpr int kLines = 400;
  LongOrderShown shown;
  ASSERT_NO_FATAL_FAILURE(OpenLongOrderAndClickIt(kLines, shown));
  // Named apart, not bound as a structured binding: clang 14 lets no lambda capture one.
  CChildFrame* const child = shown.child;
  CHTMLView* const view = shown.view;
  CEDITxn* const txn = shown.txn;
  ASSERT_TRUE(WaitForPage(view));
  // The heading and a box per segment (ST, BEG, a PO1 and a PID a line, CTT, SE), every one of
  // them on the screen once the page is in.
  constexpr int kBoxes = 1 + 2 + 2 * kLines + 2;
  const std::string whole = std::to_string(kBoxes) + " 0";
  EXPECT_TRUE(PumpUntil([&] { return PageBoxes(view) == whole; })) << PageBoxes(view);
  // While a page loads, the boxes after the first forty wait: the root not yet marked whole.
  wxString ignored;
  ASSERT_TRUE(view->GetBrowser()->RunScript("document.documentElement.classList.remove('whole'); 0", &ignored));
  EXPECT_EQ(PageBoxes(view), std::to_string(kBoxes) + " " + std::to_string(kBoxes - 40));
  // Up in the tree shows the group's page, Down the transaction's again: whole once it is in.
  PressKey(WXK_UP);
  ASSERT_TRUE(PumpUntil([&] { return child->GetActiveNode() != txn; }));
  ASSERT_TRUE(WaitForPage(view));
  PressKey(WXK_DOWN);
  ASSERT_TRUE(PumpUntil([&] { return child->GetActiveNode() == txn; }));
  ASSERT_TRUE(WaitForPage(view));
  EXPECT_TRUE(PumpUntil([&] { return PageBoxes(view) == whole; })) << PageBoxes(view);
  Shot("html-long-order-whole");
  ASSERT_TRUE(view->GetBrowser()->RunScript("window.scrollTo(0, document.body.scrollHeight); 0", &ignored));
  Shot("html-long-order-end");
}

TEST_F(HtmlViewTest, EditCopyCopiesThePagesSelection) {
  CChildFrame* child = OpenFixture("orders.x12.edi");
  ASSERT_NE(child, nullptr);
  for (int mode : {kViewXml, kViewHtml}) {
    child->ShowViewMode(static_cast<ViewMode>(mode));
    auto* view = dynamic_cast<CBrowserView*>(child->GetSecondView());
    ASSERT_NE(view, nullptr) << mode;
    Select(child->GetTreeView(), child->GetDocument()->GetFile()->GetFirstEnvelope());
    ASSERT_TRUE(WaitForPage(view)) << mode;
    frame_->DoMenuUpdates();
    ASSERT_TRUE(frame_->GetMenuBar()->IsEnabled(ID_EDIT_COPY)) << mode;
    CopyTextToClipboard("before");
    view->GetBrowser()->SelectAll();
    Pump();
    wxCommandEvent copy(wxEVT_MENU, ID_EDIT_COPY);
    frame_->ProcessWindowEvent(copy);
    std::string pasted;
    // The browser hands its selection to the clipboard in its own time.
    EXPECT_TRUE(PumpUntil([&] { return PasteTextFromClipboard(pasted) && pasted != "before"; })) << mode;
    EXPECT_NE(pasted.find("000000101"), std::string::npos) << mode << ": " << pasted;
  }
}

TEST_F(HtmlViewTest, XmlViewShowsTheWholeFileAndDeletesItsPage) {
  CChildFrame* child = OpenFixture("orders.x12.edi");
  ASSERT_NE(child, nullptr);
  child->ShowViewMode(kViewXml);
  auto* view = dynamic_cast<CXMLView*>(child->GetSecondView());
  ASSERT_NE(view, nullptr);
  CEDITreeView* tree = child->GetTreeView();
  CEDIEnv* env = child->GetDocument()->GetFile()->GetFirstEnvelope();
  // Any selection shows the complete file: both interchanges.
  for (const CEDIParseObject* object :
       {static_cast<const CEDIParseObject*>(env), static_cast<const CEDIParseObject*>(env->GetNext())}) {
    Select(tree, object);
    const std::string text = PageText(view);
    EXPECT_NE(text.find("<Interchange"), std::string::npos) << text;
    EXPECT_NE(text.find("000000101"), std::string::npos);
    EXPECT_NE(text.find("000000102"), std::string::npos);
    EXPECT_NE(text.find("PO124"), std::string::npos);
    EXPECT_TRUE(tree->IsEnabled());
  }
  Shot("xml-view");
  const std::string file = view->GetShownFile();
  ASSERT_TRUE(std::filesystem::exists(file));
  // A new page replaces the last one's file.
  view->RenderPage();
  EXPECT_FALSE(std::filesystem::exists(file));
  const std::string next = view->GetShownFile();
  EXPECT_TRUE(std::filesystem::exists(next));
  const auto records = GetAppGlobals().GetTempFiles();
  EXPECT_NE(std::find(records.begin(), records.end(), next), records.end());
  child->ShowViewMode(kViewEdit);
  Pump();
  EXPECT_FALSE(std::filesystem::exists(next));
}

}  // namespace
}  // namespace tarn::ui::test
