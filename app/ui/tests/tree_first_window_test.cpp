// A large file's tree comes first and its findings as they come: the web engine starts with the
// first page that is looked at (for a file opening in the HTML view, after its tree), keys
// and view commands do not make the window wait for the whole Errors pane, a selection path
// reaches a transaction of a closed group, and the status bar ends in "Ready".
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <initializer_list>
#include <set>
#include <string>
#include <vector>

#include <gtk/gtk.h>
#include <unistd.h>

#include <wx/aui/auibook.h>
#include <wx/statusbr.h>

#include "app/tests/large_file_fixture.h"
#include "app/ui/child_frame.h"
#include "app/ui/edi_document.h"
#include "app/ui/errors_pane.h"
#include "app/ui/main_frame.h"
#include "app/ui/start_view.h"
#include "app/ui/tests/gui_fixture.h"
#include "app/ui/tests/real_input.h"
#include "document/doc_texts.h"
#include "document/process_tree.h"
#include "engine/edi_env.h"
#include "engine/edi_file.h"
#include "engine/edi_grp.h"
#include "engine/edi_keys.h"
#include "engine/edi_txn.h"
#include "views/ui/browser_view.h"
#include "views/ui/edi_tree_view.h"
#include "views/ui/html_view.h"
#include "views/ui/text_view.h"

namespace tarn::ui::test {
namespace {

// More than 5,000 transactions in many small interchanges (each is bound after the tree shows,
// and each is a part of the Errors pane's fill), every order with a finding.
std::string ManyFindings() {
  std::string text;
  for (int i = 1; i <= 120; ++i) text += testing::Interchange(i, 50, "004010", 1);
  return text;
}

// The libraries of those named (parts of their file names) mapped in this process, one a line.
std::string MappedLibraries(std::initializer_list<const char*> names) {
  std::ifstream maps("/proc/self/maps");
  std::string line;
  std::string found;
  for (const char* driver : names) {
    maps.clear();
    maps.seekg(0);
    while (std::getline(maps, line))
      if (line.find(driver) != std::string::npos) {
        found += line.substr(line.rfind(' ') + 1) + "\n";
        break;
      }
  }
  return found;
}

// The pixels of a tree view's (closed) item button as GTK draws it with the screen's styles and,
// if given, one more style over them.
std::vector<unsigned char> DrawnExpander(const char* style) {
  GtkWidget* tree = gtk_tree_view_new();
  g_object_ref_sink(tree);
  GtkStyleContext* context = gtk_widget_get_style_context(tree);
  GtkCssProvider* provider = nullptr;
  if (style) {
    provider = gtk_css_provider_new();
    gtk_css_provider_load_from_data(provider, style, -1, nullptr);
    gtk_style_context_add_provider(context, GTK_STYLE_PROVIDER(provider), GTK_STYLE_PROVIDER_PRIORITY_USER + 1);
  }
  constexpr int kSize = 16;
  cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, kSize, kSize);
  cairo_t* cr = cairo_create(surface);
  gtk_style_context_save(context);
  gtk_style_context_add_class(context, GTK_STYLE_CLASS_EXPANDER);
  gtk_render_expander(context, cr, 0, 0, kSize, kSize);
  gtk_style_context_restore(context);
  cairo_destroy(cr);
  cairo_surface_flush(surface);
  const unsigned char* data = cairo_image_surface_get_data(surface);
  std::vector<unsigned char> pixels(data, data + cairo_image_surface_get_stride(surface) * kSize);
  cairo_surface_destroy(surface);
  if (provider) {
    gtk_style_context_remove_provider(context, GTK_STYLE_PROVIDER(provider));
    g_object_unref(provider);
  }
  g_object_unref(tree);
  return pixels;
}

CEDIEnv* EnvAt(const CVeltraDoc& doc, int index) {
  CEDIEnv* env = doc.GetFirstEnvelope();
  for (int i = 0; env && i < index; ++i) env = env->GetNext();
  return env;
}

// The processes this one has started that run now (the web engine's among them).
std::set<pid_t> RunningChildren() {
  std::set<pid_t> pids;
  for (const ProcessInfo& info : DescendantsOf(getpid())) pids.insert(info.pid);
  return pids;
}

// Those of the processes started by this one running now that did not run `before`, by name.
std::string ProcessesStartedSince(const std::set<pid_t>& before) {
  std::string started;
  for (const ProcessInfo& info : DescendantsOf(getpid()))
    if (!before.count(info.pid)) started += info.name + " (" + std::to_string(info.pid) + ")\n";
  return started;
}

class TreeFirstWindowTest : public DocumentWindowTest {
 protected:
  explicit TreeFirstWindowTest(int defaultView = 1) : DocumentWindowTest(defaultView) {}
  void SetUp() override {
    DocumentWindowTest::SetUp();
    ShowFrame();
  }
  // Opens the file as the user does; the window's idle time has not run yet.
  CChildFrame* OpenNow(const std::string& name, const std::string& bytes) {
    if (!frame_->OpenDocumentFile(WriteFile(name, bytes))) return nullptr;
    return frame_->GetActiveChild();
  }
  static bool PumpUntil(const std::function<bool()>& done, int rounds = 4000) {
    for (int i = 0; i < rounds && !done(); ++i) Pump(1);
    return done();
  }
  std::string Status() const { return frame_->GetStatusBar()->GetStatusText(0).ToStdString(); }
  // Clicks the third transaction of the first interchange in the tree and waits for its page in
  // the view; `txn` is the transaction clicked.
  static void ClickThirdTransaction(CChildFrame* child, CBrowserView* view, CEDITxn*& txn) {
    txn = EnvAt(*child->GetDocument(), 0)->GetFirstGroup()->GetFirstTransaction()->GetNext()->GetNext();
    const wxTreeItemId item = child->GetTreeView()->FindObjectItem(txn);
    ASSERT_TRUE(item.IsOk());
    ClickTreeItem(child->GetTreeView(), item);
    ASSERT_EQ(child->GetActiveNode(), txn);
    ASSERT_TRUE(PumpUntil([&] { return !view->IsLoading(); }, 3000));
  }
};

class TreeFirstHtmlWindowTest : public TreeFirstWindowTest {
 protected:
  TreeFirstHtmlWindowTest() : TreeFirstWindowTest(kViewHtml) {}
};

TEST_F(TreeFirstWindowTest, TheStartPageBehindAFileStartsNoWebEngineUntilItIsShown) {
  CStartupView* page = frame_->OpenWelcomePage();
  // The file opens in front of the start page, before the page had any idle time.
  CChildFrame* child = OpenNow("order.edi", testing::Interchange(1, 3, "004010", 0));
  ASSERT_NE(child, nullptr);
  Pump(30);
  EXPECT_EQ(page->GetBrowser(), nullptr);
  EXPECT_TRUE(page->IsLoading());
  // Ctrl+PgDn brings the start page to the front: its page comes now.
  child->GetTreeView()->SetFocus();
  Pump();
  PressKey(WXK_PAGEDOWN, wxMOD_CONTROL);
  ASSERT_TRUE(PumpUntil([&] { return page->GetBrowser() != nullptr && !page->IsLoading(); }, 3000));
  EXPECT_EQ(frame_->GetDocumentTabs()->GetPage(frame_->GetDocumentTabs()->GetSelection()), page);
  EXPECT_FALSE(page->GetShownFile().empty());
  EXPECT_GE(page->GetBuildCount(), 1);
}

// Files named at the start open once the window is on the screen; the start page, made before
// them and in front until they come, starts no web engine while they wait.
TEST_F(TreeFirstWindowTest, TheStartPageStartsNoWebEngineWhileFilesNamedAtTheStartWait) {
  const std::set<pid_t> before = RunningChildren();
  frame_->SetFilesWaiting(true);
  CStartupView* page = frame_->OpenWelcomePage();
  Settle(30);
  EXPECT_TRUE(page->IsShownOnScreen());
  EXPECT_EQ(page->GetBrowser(), nullptr);
  EXPECT_TRUE(page->IsLoading());
  EXPECT_EQ(ProcessesStartedSince(before), "");
  // No file came (it could not be read, say): the page comes.
  frame_->SetFilesWaiting(false);
  ASSERT_TRUE(PumpUntil([&] { return page->GetBrowser() != nullptr && !page->IsLoading(); }, 3000));
  EXPECT_FALSE(page->GetShownFile().empty());
}

TEST_F(TreeFirstHtmlWindowTest, TheTreeIsThereBeforeTheWebEngineAndAClickedTransactionShowsItsPage) {
  CChildFrame* child = OpenNow("orders.edi", testing::Interchange(7, 4, "004010", 0));
  ASSERT_NE(child, nullptr);
  auto* view = dynamic_cast<CHTMLView*>(child->GetSecondView());
  ASSERT_NE(view, nullptr);
  // The tree holds the interchange; the page waits for the window's idle time.
  EXPECT_GT(child->GetTreeView()->GetCount(), 0u);
  EXPECT_EQ(view->GetBrowser(), nullptr);
  EXPECT_TRUE(view->IsLoading());
  // The browser stays hidden while the web engine starts (drawn, it would hold the window up
  // waiting for the engine); it comes with the page.
  ASSERT_TRUE(PumpUntil([&] { return view->GetBrowser() != nullptr; }, 3000));
  EXPECT_TRUE(view->IsLoading());
  EXPECT_FALSE(view->GetBrowser()->GetWindow()->IsShown());
  ASSERT_TRUE(PumpUntil([&] { return !view->IsLoading(); }, 3000));
  EXPECT_TRUE(view->GetBrowser()->GetWindow()->IsShown());
  EXPECT_EQ(view->GetRenderedCount(), 1);
  // A click on the third transaction shows its page in the browser made for the first.
  IWebPage* browser = view->GetBrowser();
  CEDITxn* txn = nullptr;
  ASSERT_NO_FATAL_FAILURE(ClickThirdTransaction(child, view, txn));
  EXPECT_EQ(view->GetBrowser(), browser);
  const std::string text = view->GetPageText();
  EXPECT_NE(text.find("0003"), std::string::npos) << text.substr(0, 400);
  EXPECT_NE(text.find("PO000003"), std::string::npos) << text.substr(0, 400);
  // The pages were drawn in software: no GL driver is loaded in the window's process, and the
  // settings that asked the toolkit and the web engine for it are gone from the environment
  // the programs the window starts inherit.
  EXPECT_EQ(MappedLibraries({"libLLVM", "_dri.so", "libGLX_mesa", "libEGL_mesa"}), "");
  for (const char* name : {"GDK_GL", "WEBKIT_DISABLE_DMABUF_RENDERER", "WEBKIT_WEB_RENDER_DEVICE_FILE"})
    EXPECT_EQ(std::getenv(name), nullptr) << name;
  // The tree's item buttons are GTK's own triangles, not the theme's icon (whose scalable image
  // loads the SVG library): drawn as the tree draws them, they are the builtin ones, and not
  // what the theme's icon draws.
  Shot("tree-buttons");
  const std::vector<unsigned char> drawn = DrawnExpander(nullptr);
  EXPECT_EQ(drawn, DrawnExpander("treeview.view.expander { -gtk-icon-source: builtin; }"));
  EXPECT_NE(drawn, DrawnExpander("treeview.view.expander { -gtk-icon-source: -gtk-icontheme(\"pan-end-symbolic\"); }"));
}

// The web views anywhere in the main frame (shown or not), known by the toolkit's class of them,
// which is there once the web engine's module is loaded (before it, there can be none).
int CountWebViews(const wxWindow* window) {
  const wxClassInfo* webView = wxClassInfo::FindClass("wxWebView");
  if (!webView) return 0;
  int count = 0;
  for (const wxWindow* child : window->GetChildren())
    count += (child->IsKindOf(webView) ? 1 : 0) + CountWebViews(child);
  return count;
}

// While the file is read and parsed the window makes no web view and starts no web engine's
// process: the page is asked for once the tree is there. Then the page comes, and every later
// page of the file goes into the same web view; a second file has its own.
TEST_F(TreeFirstHtmlWindowTest, AFileOpeningInTheHtmlViewStartsNoWebEngineUntilItsFirstPage) {
  const std::set<pid_t> before = RunningChildren();
  int webViewsWhileParsed = -1;
  std::string startedWhileParsed = "(not asked)";
  SetOpenJobRunner([&](CBackgroundJob& job) {
    job.Wait();
    // The worker has read and parsed the file; the window's thread was free all along.
    Pump(20);
    webViewsWhileParsed = CountWebViews(frame_);
    startedWhileParsed = ProcessesStartedSince(before);
    return !job.IsCancelled();
  });
  CChildFrame* child = OpenNow("orders.edi", testing::Interchange(7, 4, "004010", 0));
  SetOpenJobRunner(nullptr);
  ASSERT_NE(child, nullptr);
  EXPECT_EQ(webViewsWhileParsed, 0);
  EXPECT_EQ(startedWhileParsed, "");
  auto* view = dynamic_cast<CHTMLView*>(child->GetSecondView());
  ASSERT_NE(view, nullptr);
  // The tree is there; the view's web view is not made yet.
  EXPECT_GT(child->GetTreeView()->GetCount(), 0u);
  EXPECT_EQ(view->GetBrowser(), nullptr);
  EXPECT_EQ(CountWebViews(frame_), 0);
  // The first page makes it, in the view.
  ASSERT_TRUE(PumpUntil([&] { return view->GetBrowser() != nullptr && !view->IsLoading(); }, 3000));
  IWebPage* browser = view->GetBrowser();
  EXPECT_EQ(browser->GetWindow()->GetParent(), view);
  EXPECT_TRUE(browser->GetWindow()->IsShownOnScreen());
  EXPECT_EQ(CountWebViews(frame_), 1);
  EXPECT_NE(view->GetPageText().find("Interchange 000000007"), std::string::npos) << view->GetPageText().substr(0, 400);
  // A click on the third transaction, then Down in the tree: each page in turn, in the same web view.
  CEDITxn* third = nullptr;
  ASSERT_NO_FATAL_FAILURE(ClickThirdTransaction(child, view, third));
  std::string text = view->GetPageText();
  EXPECT_NE(text.find("PO000003"), std::string::npos) << text.substr(0, 400);
  PressKey(WXK_DOWN);
  ASSERT_TRUE(PumpUntil([&] { return child->GetActiveNode() == third->GetNext() && !view->IsLoading(); }, 3000));
  text = view->GetPageText();
  EXPECT_NE(text.find("PO000004"), std::string::npos) << text.substr(0, 400);
  EXPECT_EQ(text.find("PO000003"), std::string::npos);
  EXPECT_EQ(view->GetBrowser(), browser);
  EXPECT_EQ(CountWebViews(frame_), 1);
  // A second file has its own, made with its first page.
  CChildFrame* second = OpenNow("more.edi", testing::Interchange(8, 2, "004010", 0));
  ASSERT_NE(second, nullptr);
  auto* secondView = dynamic_cast<CHTMLView*>(second->GetSecondView());
  ASSERT_NE(secondView, nullptr);
  EXPECT_EQ(secondView->GetBrowser(), nullptr);
  ASSERT_TRUE(PumpUntil([&] { return secondView->GetBrowser() != nullptr && !secondView->IsLoading(); }, 3000));
  EXPECT_NE(secondView->GetBrowser(), browser);
  EXPECT_NE(secondView->GetPageText().find("Interchange 000000008"), std::string::npos);
  EXPECT_EQ(CountWebViews(frame_), 2);
}

// The user picks View > Data (Text) with the keys while the file is parsed: the keys come
// through the display server and are handled once the open is done, before the window's idle
// time in which the HTML view would have made its web view. None is made, and no web engine
// process is started.
TEST_F(TreeFirstHtmlWindowTest, AFileSwitchedToTheTextViewBeforeItsPageStartsNoWebEngine) {
  const std::string bytes = testing::Interchange(7, 4, "004010", 0);
  frame_->Raise();
  Settle(20);
  const std::set<pid_t> before = RunningChildren();
  bool pressed = false;
  SetOpenJobRunner([&](CBackgroundJob& job) {
    pressed = std::system("xdotool key --delay 60 alt+v t") == 0;
    job.Wait();
    return !job.IsCancelled();
  });
  CChildFrame* child = OpenNow("orders.edi", bytes);
  SetOpenJobRunner(nullptr);
  ASSERT_NE(child, nullptr);
  ASSERT_TRUE(pressed);
  CVeltraDoc* doc = child->GetDocument();
  ASSERT_TRUE(PumpUntil([&] { return doc->GetViewMode() == kViewText; }, 2000)) << "view mode " << doc->GetViewMode();
  Settle(20);
  auto* text = dynamic_cast<CTextView*>(child->GetSecondView());
  ASSERT_NE(text, nullptr);
  EXPECT_EQ(CountWebViews(frame_), 0);
  EXPECT_EQ(ProcessesStartedSince(before), "");
  // The file is the same, shown in the Text view and written back byte for byte.
  EXPECT_NE(text->GetTextBytes().find("BEG*00*SA*PO000001"), std::string::npos) << text->GetTextBytes().substr(0, 300);
  EXPECT_EQ(doc->WriteModel(), bytes);
  // The next file opening in the HTML view makes its web view with its first page.
  CChildFrame* second = OpenNow("more.edi", testing::Interchange(8, 2, "004010", 0));
  ASSERT_NE(second, nullptr);
  auto* view = dynamic_cast<CHTMLView*>(second->GetSecondView());
  ASSERT_NE(view, nullptr);
  ASSERT_TRUE(PumpUntil([&] { return view->GetBrowser() != nullptr && !view->IsLoading(); }, 3000));
  EXPECT_NE(view->GetPageText().find("Interchange 000000008"), std::string::npos);
  EXPECT_EQ(CountWebViews(frame_), 1);
}

// An open cancelled while its file is parsed makes no web view.
TEST_F(TreeFirstHtmlWindowTest, ACancelledOpenMakesNoWebView) {
  const std::set<pid_t> before = RunningChildren();
  int webViewsWhileParsed = -1;
  SetOpenJobRunner([&](CBackgroundJob& job) {
    job.Cancel();
    job.Wait();
    Pump(20);
    webViewsWhileParsed = CountWebViews(frame_);
    return false;
  });
  EXPECT_EQ(OpenNow("orders.edi", testing::Interchange(7, 4, "004010", 0)), nullptr);
  SetOpenJobRunner(nullptr);
  EXPECT_TRUE(frame_->WasOpenCancelled());
  EXPECT_EQ(webViewsWhileParsed, 0);
  Pump(30);
  EXPECT_EQ(CountWebViews(frame_), 0);
  EXPECT_EQ(ProcessesStartedSince(before), "");
}

// A file opening in the segment list starts no web engine; View > HTML by the keys shows the
// selection's page, which makes the first web view.
TEST_F(TreeFirstWindowTest, AFileOpeningInTheSegmentListStartsNoWebEngineUntilTheHtmlViewIsChosen) {
  const std::set<pid_t> before = RunningChildren();
  CChildFrame* child = OpenNow("orders.edi", testing::Interchange(7, 4, "004010", 0));
  ASSERT_NE(child, nullptr);
  CVeltraDoc* doc = child->GetDocument();
  EXPECT_EQ(doc->GetViewMode(), kViewEdit);
  Settle(30);
  EXPECT_EQ(CountWebViews(frame_), 0);
  EXPECT_EQ(ProcessesStartedSince(before), "");
  Shot("segment-list-before-html");
  // View > HTML with the keys, the tree in front.
  frame_->Raise();
  child->GetTreeView()->SetFocus();
  Settle(20);
  ASSERT_EQ(std::system("xdotool key --delay 60 alt+v h"), 0);
  ASSERT_TRUE(PumpUntil([&] { return doc->GetViewMode() == kViewHtml; }, 2000)) << "view mode " << doc->GetViewMode();
  auto* view = dynamic_cast<CHTMLView*>(child->GetSecondView());
  ASSERT_NE(view, nullptr);
  ASSERT_TRUE(PumpUntil([&] { return view->GetBrowser() != nullptr && !view->IsLoading(); }, 3000));
  EXPECT_TRUE(view->GetBrowser()->GetWindow()->IsShownOnScreen());
  EXPECT_EQ(CountWebViews(frame_), 1);
  const std::string text = view->GetPageText();
  EXPECT_NE(text.find("Interchange 000000007"), std::string::npos) << text.substr(0, 400);
  Settle(20);
  Shot("segment-list-switched-to-html");
}

TEST_F(TreeFirstWindowTest, ASelectionPathReachesATransactionOfAClosedGroup) {
  // Over 5,000 transactions: the groups' transactions get their items when a group is opened.
  CChildFrame* child = OpenNow("large.edi", testing::LargeFile());
  ASSERT_NE(child, nullptr);
  CVeltraDoc* doc = child->GetDocument();
  CEDITreeView* tree = child->GetTreeView();
  CEDIEnv* env = EnvAt(*doc, 2);
  CEDIGrp* grp = env->GetFirstGroup();
  CEDITxn* txn = grp->GetFirstTransaction();
  for (int i = 0; i < 6; ++i) txn = txn->GetNext();
  const wxTreeItemId groupItem = tree->FindObjectItem(grp);
  ASSERT_TRUE(groupItem.IsOk());
  ASSERT_EQ(tree->GetChildrenCount(groupItem, false), 0u);
  doc->SetSelectionPath(MakeSelectionPath(env->GetProperty(EDIKey::kControl), grp->GetProperty(EDIKey::kControl),
                                          txn->GetProperty(EDIKey::kControl)));
  Pump();
  EXPECT_EQ(tree->GetItemObject(tree->GetFocusedItem()), txn);
  EXPECT_EQ(child->GetActiveNode(), txn);
}

TEST_F(TreeFirstWindowTest, KeysAndViewCommandsLeaveTheErrorsPaneFillingInSlices) {
  CChildFrame* child = OpenNow("findings.edi", ManyFindings());
  ASSERT_NE(child, nullptr);
  CVeltraDoc* doc = child->GetDocument();
  CEDITreeView* tree = child->GetTreeView();
  CEDIParseErrors* pane = frame_->GetErrorsPane();
  ASSERT_TRUE(doc->IsBinding());
  // One interchange's lines a slice, so the fill takes many turns of the event loop.
  pane->SetFillSlices(std::chrono::nanoseconds(0), std::chrono::nanoseconds(0));
  ASSERT_TRUE(PumpUntil([&] { return !doc->IsBinding() && pane->IsFilling(); }));
  // Down in the tree, as the user reads on: the selection moves while the lines still come.
  bool fillingAtSelection = false;
  int selections = 0;
  tree->Bind(wxEVT_TREE_SEL_CHANGED, [&](wxTreeEvent& event) {
    fillingAtSelection = pane->IsFilling();
    ++selections;
    event.Skip();
  });
  const wxTreeItemId first = tree->GetFocusedItem();
  ASSERT_TRUE(first.IsOk());
  tree->SetFocus();
  Pump(1);
  PressKey(WXK_DOWN);
  ASSERT_TRUE(PumpUntil([&] { return selections > 0; }, 200));
  EXPECT_NE(tree->GetFocusedItem(), first);
  EXPECT_TRUE(fillingAtSelection);
  // A view command through its menu key (Ctrl+E lists the findings again) waits for no
  // fill either: the pane starts over, still in slices.
  const std::size_t before = pane->GetRows().Size();
  PressKey('E', wxMOD_CONTROL);
  Pump(2);
  EXPECT_TRUE(pane->IsFilling());
  EXPECT_LT(pane->GetRows().Size(), before + 1000);
  ASSERT_TRUE(PumpUntil([&] { return !pane->IsFilling(); }));
  // The lines are all there: as many as a fill made in one go.
  const std::size_t rows = pane->GetRows().Size();
  CEDIParseObject* root = tree->GetRootObject()->GetParent();
  ASSERT_NE(root, nullptr);
  pane->ShowErrors(root);
  pane->FinishFill();
  EXPECT_EQ(rows, pane->GetRows().Size());
  EXPECT_GT(rows, 6000u);
  EXPECT_EQ(Status(), doctext::kReadyStatus);
}

TEST_F(TreeFirstWindowTest, TheStatusBarSaysReadyAfterTheBindingEvenWithAnotherFileInFront) {
  CChildFrame* large = OpenNow("findings.edi", ManyFindings());
  ASSERT_NE(large, nullptr);
  CVeltraDoc* doc = large->GetDocument();
  ASSERT_TRUE(PumpUntil([&] { return Status().find("Checking") != std::string::npos; }, 200));
  ASSERT_TRUE(doc->IsBinding());
  ASSERT_NE(OpenNow("small.edi", testing::Interchange(9, 3, "004010", 0)), nullptr);
  ASSERT_NE(frame_->GetActiveDocument(), doc);
  ASSERT_TRUE(PumpUntil([&] { return !doc->IsBinding(); }));
  Pump();
  EXPECT_EQ(Status(), doctext::kReadyStatus);
}

}  // namespace
}  // namespace tarn::ui::test
