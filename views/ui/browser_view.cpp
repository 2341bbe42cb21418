#include "views/ui/browser_view.h"

#include <webkit2/webkit2.h>

#include <array>
#include <cstdlib>

#include <wx/app.h>
#include <wx/button.h>
#include <wx/filename.h>
#include <wx/filesys.h>
#include <wx/sizer.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>
#include <wx/utils.h>
#include <wx/webview.h>
#include <wx/weakref.h>

#include "app/window_times.h"
#include "common/control_logic.h"
#include "common/ui/wx_text.h"
#include "views/ui/file_drop.h"
#include "views/ui/view_frame.h"
#include "views/view_texts.h"

namespace tarn::ui {

namespace {

WebKitWebView* NativeOf(wxWebView* browser) {
  return browser ? static_cast<WebKitWebView*>(browser->GetNativeBackend()) : nullptr;
}

// Settings the toolkit and the web engine read once, when each starts, for the web view to draw
// its pages in software (see DrawWebPagesInSoftware). Each is set only where the user has not
// set it, and taken back once read, so that the programs the window starts do not inherit it.
struct DrawingSetting {
  const char* name;
  const char* value;
  bool ours;
};

DrawingSetting& ToolkitGlSetting() {
  // GDK opens GLX with the display to choose its visuals; the window draws with no GL context.
  static DrawingSetting setting{"GDK_GL", "disable", false};
  return setting;
}

std::array<DrawingSetting, 2>& WebEngineSettings() {
  // No DMA-BUF renderer (the engine's pages reach the window as shared-memory images), and a
  // render device named, so that the engine does not open EGL in the window's process to ask
  // for one (it would be used only by that renderer).
  static std::array<DrawingSetting, 2> settings{{{"WEBKIT_DISABLE_DMABUF_RENDERER", "1", false},
                                                 {"WEBKIT_WEB_RENDER_DEVICE_FILE", "/dev/null", false}}};
  return settings;
}

void SetIfUnset(DrawingSetting& setting) {
  const char* now = std::getenv(setting.name);
  if (now && *now) return;
  setting.ours = setenv(setting.name, setting.value, 1) == 0;
}

void TakeBack(DrawingSetting& setting) {
  if (!setting.ours) return;
  unsetenv(setting.name);
  setting.ours = false;
}

// The web engine draws no page with the GPU: the view's pages are tables and text.
void DrawWithoutAcceleration(wxWebView* browser) {
  if (WebKitWebView* native = NativeOf(browser))
    webkit_settings_set_hardware_acceleration_policy(webkit_web_view_get_settings(native),
                                                     WEBKIT_HARDWARE_ACCELERATION_POLICY_NEVER);
}

// A page of many segments is drawn from its top first: until the engine has loaded the whole page,
// the boxes of a transaction after its first forty (more than a screen holds) are left out of
// the style and the layout, which the engine would otherwise give every element of the page
// before it ends the load (most of a thousand-segment page's time, the boxes off the screen
// included). Once the load has ended the root gets "whole" and the rest follows. Only on the
// screen: printing takes the page whole.
constexpr const char* kTopFirstSheet =
    "@media screen { html:not(.whole) div.txn > :nth-child(n+41) { display: none !important; } }";
constexpr const char* kWholePageScript =
    "(function() {"
    " var root = document.documentElement;"
    " if (!(root instanceof HTMLHtmlElement)) return 0;"
    " root.classList.add('whole');"
    " return document.body ? document.body.offsetHeight : 0;"
    "})()";

void AddTopFirstSheet(wxWebView* browser) {
  WebKitWebView* native = NativeOf(browser);
  if (!native) return;
  WebKitUserStyleSheet* sheet = webkit_user_style_sheet_new(kTopFirstSheet, WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                                                            WEBKIT_USER_STYLE_LEVEL_USER, nullptr, nullptr);
  webkit_user_content_manager_add_style_sheet(webkit_web_view_get_user_content_manager(native), sheet);
  webkit_user_style_sheet_unref(sheet);
}

void OnWholePage(GObject* source, GAsyncResult* result, gpointer) {
  GError* error = nullptr;
  if (JSCValue* value = webkit_web_view_evaluate_javascript_finish(WEBKIT_WEB_VIEW(source), result, &error))
    g_object_unref(value);
  if (error) g_error_free(error);
  if (CWindowTimes* times = CWindowTimes::Get(); times && times->Reached("page-shown")) times->Mark("page-whole");
}

// The rest of the page after its top (see kTopFirstSheet); the engine runs it after the load.
void ShowWholePage(wxWebView* browser) {
  if (WebKitWebView* native = NativeOf(browser))
    webkit_web_view_evaluate_javascript(native, kWholePageScript, -1, nullptr, nullptr, nullptr, OnWholePage, nullptr);
}

// A web view that is not shown: the toolkit neither draws nor realises it until it is shown.
wxWebView* MakeHiddenWebView(wxWindow* parent) {
  wxWebView* browser = wxWebView::New();
  if (!browser) return nullptr;
  browser->Hide();
  const bool made = browser->Create(parent, kBrowserId, wxWebViewDefaultURLStr);
  // The engine has read its settings with its first view and the start of its page process.
  for (DrawingSetting& setting : WebEngineSettings()) TakeBack(setting);
  if (!made) {
    delete browser;
    return nullptr;
  }
  DrawWithoutAcceleration(browser);
  return browser;
}

// The page's text as shown, also of the parts below the screen that the browser has not laid out
// yet (the segment boxes are laid out when scrolled to, and the text of one not laid out is
// left out of the shown text): every box is laid out for the reading and left as it was after.
constexpr const char* kPageTextScript =
    "(function() {"
    " if (!document.body) return '';"
    " var all = document.createElement('style');"
    " all.textContent = '* { content-visibility: visible !important; }';"
    " (document.head || document.documentElement).appendChild(all);"
    " var text = document.body.innerText;"
    " all.remove();"
    " return text;"
    "})()";

}  // namespace

void DrawWebPagesInSoftware() {
  SetIfUnset(ToolkitGlSetting());
  for (DrawingSetting& setting : WebEngineSettings()) SetIfUnset(setting);
}

void ToolkitStarted() { TakeBack(ToolkitGlSetting()); }

void DisablePageScripts(wxWebView* browser) {
  WebKitWebView* native = NativeOf(browser);
  if (!native) return;
  WebKitSettings* settings = webkit_web_view_get_settings(native);
  webkit_settings_set_enable_javascript_markup(settings, FALSE);
  webkit_settings_set_javascript_can_open_windows_automatically(settings, FALSE);
}

CBrowserView::CBrowserView(wxWindow* parent, CVeltraDoc* doc, ViewMode mode, IViewFrame* frame)
    : wxPanel(parent, wxID_ANY), CContentView(doc, mode), frame_(frame) {
  // The find bar: hidden until Edit > Find asks for it.
  find_bar_ = new wxPanel(this, wxID_ANY);
  find_text_ = new wxTextCtrl(find_bar_, wxID_ANY, wxString(), wxDefaultPosition, wxSize(240, -1),
                              wxTE_PROCESS_ENTER);
  auto* next = new wxButton(find_bar_, wxID_FORWARD, viewtext::kFindNext, wxDefaultPosition, wxDefaultSize,
                            wxBU_EXACTFIT);
  auto* previous = new wxButton(find_bar_, wxID_BACKWARD, viewtext::kFindPrevious, wxDefaultPosition,
                                wxDefaultSize, wxBU_EXACTFIT);
  find_status_ = new wxStaticText(find_bar_, wxID_ANY, wxString());
  auto* bar = new wxBoxSizer(wxHORIZONTAL);
  bar->Add(new wxStaticText(find_bar_, wxID_ANY, viewtext::kFindLabel), 0, wxALIGN_CENTER_VERTICAL | wxALL, 4);
  bar->Add(find_text_, 0, wxALIGN_CENTER_VERTICAL | wxTOP | wxBOTTOM, 2);
  bar->Add(next, 0, wxALIGN_CENTER_VERTICAL | wxLEFT, 4);
  bar->Add(previous, 0, wxALIGN_CENTER_VERTICAL | wxLEFT, 2);
  bar->Add(find_status_, 0, wxALIGN_CENTER_VERTICAL | wxLEFT, 8);
  find_bar_->SetSizer(bar);
  find_bar_->Hide();
  find_text_->Bind(wxEVT_TEXT_ENTER, &CBrowserView::OnFindText, this);
  find_text_->Bind(wxEVT_KEY_DOWN, &CBrowserView::OnFindKey, this);
  next->Bind(wxEVT_BUTTON, &CBrowserView::OnFindText, this);
  previous->Bind(wxEVT_BUTTON, &CBrowserView::OnFindText, this);

  auto* sizer = new wxBoxSizer(wxVERTICAL);
  sizer->Add(find_bar_, 0, wxEXPAND);
  SetSizer(sizer);
  Bind(wxEVT_IDLE, &CBrowserView::OnIdleLoad, this);
  // The first page comes with the first update; a view put in place without one (a switch of
  // the view mode) shows its page once it is in place.
  CallAfter([this] {
    if (GetHintCount() == 0) OnUpdate(nullptr, kHintRedraw, nullptr);
  });
}

CBrowserView::~CBrowserView() { EndWait(); }

void CBrowserView::MakeBrowser() {
  if (browser_) return;
  CWindowTimes* times = CWindowTimes::Get();
  if (times) times->Mark("web-view-asked");
  // Hidden until its first page has begun to come in: a shown web view that is drawn waits for
  // the web engine's answer to its size (up to half a second), and the engine does not answer
  // while it starts.
  browser_ = MakeHiddenWebView(this);
  if (times) times->Mark("web-view-made");
  if (!browser_) return;
  DisablePageScripts(browser_);
  AddTopFirstSheet(browser_);
  browser_->Bind(wxEVT_WEBVIEW_NAVIGATING, &CBrowserView::OnNavigating, this);
  browser_->Bind(wxEVT_WEBVIEW_NEWWINDOW, &CBrowserView::OnNewWindow, this);
  browser_->Bind(wxEVT_WEBVIEW_NAVIGATED, &CBrowserView::OnPageComing, this);
  browser_->Bind(wxEVT_WEBVIEW_LOADED, &CBrowserView::OnLoaded, this);
  browser_->Bind(wxEVT_WEBVIEW_ERROR, &CBrowserView::OnLoaded, this);
  if (accept_drops_) AcceptDroppedFiles(browser_);
  GetSizer()->Add(browser_, 1, wxEXPAND);
  Layout();
}

void CBrowserView::AcceptDroppedFilesOnPage() {
  accept_drops_ = true;
  if (browser_) AcceptDroppedFiles(browser_);
}

// ---- frame ------------------------------------------------------------------------------------

IDocumentTree* CBrowserView::GetDocumentTree() const {
  IViewFrame* frame = GetFrame();
  return frame ? frame->GetDocumentTree() : nullptr;
}

// ---- pages ------------------------------------------------------------------------------------

void CBrowserView::ShowFile(const std::string& path) {
  shown_file_ = path;
  expected_url_ = path.empty() ? wxString(wxWebViewDefaultURLStr) : wxFileSystem::FileNameToURL(wxFileName(PathToWx(path)));
  if (browser_) {
    LoadShownFile();
    return;
  }
  // The first page waits for the idle time after the event at hand (and for the view to be on
  // the screen): the rest of the window is drawn before the web engine starts.
  load_pending_ = true;
}

void CBrowserView::LoadShownFile() {
  if (!waiting_) {
    wxBeginBusyCursor();
    waiting_ = true;
  }
  browser_->LoadURL(expected_url_);
}

void CBrowserView::OnIdleLoad(wxIdleEvent& event) {
  event.Skip();
  if (!load_pending_ || !IsShownOnScreen() || !CanStartBrowser()) return;
  load_pending_ = false;
  MakeBrowser();
  if (browser_) LoadShownFile();
}

void CBrowserView::StopLoading() {
  if (browser_) browser_->Stop();
}

void CBrowserView::EndWait() {
  if (!waiting_) return;
  waiting_ = false;
  wxEndBusyCursor();
}

bool CBrowserView::CanCopyToClipboard() const { return !shown_file_.empty() && !IsLoading(); }

void CBrowserView::CopyToClipboard() {
  if (CanCopyToClipboard()) browser_->Copy();
}

void CBrowserView::OnLoaded(wxWebViewEvent& event) {
  // Whatever ended the load (a newer page, a stop, an error), the page shown is shown whole.
  ShowWholePage(browser_);
  // A load that a newer one cancelled reports an error: the wait goes on for the newer one.
  if (event.GetEventType() == wxEVT_WEBVIEW_LOADED || event.GetURL() == expected_url_) EndWait();
  if (event.GetURL() == expected_url_ || !browser_->IsBusy()) ShowBrowser();
  if (CWindowTimes* times = CWindowTimes::Get(); times && event.GetEventType() == wxEVT_WEBVIEW_LOADED &&
                                                 event.GetURL() == expected_url_ && !shown_file_.empty() && GetDocument()) {
    times->Mark("first-page-shown");
    if (times->Reached("page-rendered")) times->Mark("page-shown");
  }
  event.Skip();
}

void CBrowserView::OnPageComing(wxWebViewEvent& event) {
  if (event.GetURL() == expected_url_) ShowBrowser();
  if (CWindowTimes* times = CWindowTimes::Get();
      times && event.GetURL() == expected_url_ && times->Reached("page-rendered"))
    times->Mark("page-committed");
  event.Skip();
}

void CBrowserView::ShowBrowser() {
  if (!browser_ || browser_->IsShown()) return;
  browser_->Show();
  Layout();
}

bool CBrowserView::IsLoading() const { return load_pending_ || waiting_ || (browser_ && browser_->IsBusy()); }

std::string CBrowserView::GetPageText() const {
  // Asked of the page through WebKit's own call, which runs also with page scripts off (the
  // toolkit's page text needs a WebKit extension that Debian installs where it is not found).
  wxString text;
  if (!browser_ || !browser_->RunScript(kPageTextScript, &text)) return {};
  return FromWx(text);
}

bool CBrowserView::AllowNavigation(const std::string& url) {
  if (OnPageAddress(url)) return false;
  std::string link;
  switch (ClassifyNavigation(url, shown_file_, &link)) {
    case PageNavigation::Show: return true;
    case PageNavigation::AppLink:
      // Handled once the browser's event has returned (the link may replace this page, or
      // this view), by the application, unless the view has gone by then.
      wxTheApp->CallAfter([view = wxWeakRef<CBrowserView>(this), link] {
        if (view) view->OnAppLink(link);
      });
      return false;
    case PageNavigation::External: OpenWithDesktop(url, nullptr); return false;
    case PageNavigation::Refuse: return false;
  }
  return false;
}

void CBrowserView::OnNavigating(wxWebViewEvent& event) {
  if (!AllowNavigation(FromWx(event.GetURL()))) event.Veto();
}

void CBrowserView::OnNewWindow(wxWebViewEvent& event) {
  // The view opens no windows: a link meant for one is handled as if clicked in the page, but
  // only addresses that leave the view are followed.
  const std::string url = FromWx(event.GetURL());
  if (ClassifyNavigation(url, shown_file_, nullptr) != PageNavigation::Show) AllowNavigation(url);
}

// ---- commands ---------------------------------------------------------------------------------

bool CBrowserView::CanPrint() const { return !shown_file_.empty(); }

void CBrowserView::Print(bool, bool) {
  // The toolkit's print dialog offers the preview, so both commands open it.
  if (CanPrint() && browser_) browser_->Print();
}

bool CBrowserView::ShowFindBar() {
  if (!find_bar_->IsShown()) {
    find_bar_->Show();
    Layout();
  }
  find_text_->SetFocus();
  find_text_->SelectAll();
  return true;
}

bool CBrowserView::IsFindBarShown() const { return find_bar_->IsShown(); }

std::string CBrowserView::GetFindStatus() const { return FromWx(find_status_->GetLabel()); }

bool CBrowserView::FindInPage(const std::string& text, bool backwards) {
  if (text.empty()) return false;
  // Whether the page holds the text is asked of its text (the browser's find answers with a
  // count for a new search and a place for the next one); the browser then moves to the match.
  if (!browser_) return false;
  const wxString wanted = ToWx(text).Lower();
  const bool found = ToWx(GetPageText()).Lower().Contains(wanted);
  if (found) {
    int flags = wxWEBVIEW_FIND_WRAP | wxWEBVIEW_FIND_HIGHLIGHT_RESULT;
    if (backwards) flags |= wxWEBVIEW_FIND_BACKWARDS;
    browser_->Find(ToWx(text), flags);
  }
  find_status_->SetLabel(found ? wxString() : wxString(viewtext::kFindNotFound));
  find_bar_->Layout();
  return found;
}

void CBrowserView::OnFindText(wxCommandEvent& event) {
  FindInPage(FromWx(find_text_->GetValue()), event.GetId() == wxID_BACKWARD);
}

void CBrowserView::OnFindKey(wxKeyEvent& event) {
  if (event.GetKeyCode() != WXK_ESCAPE) {
    event.Skip();
    return;
  }
  // The highlights go with the bar.
  if (WebKitWebView* native = NativeOf(browser_))
    webkit_find_controller_search_finish(webkit_web_view_get_find_controller(native));
  find_bar_->Hide();
  Layout();
  if (browser_) browser_->SetFocus();
}

}  // namespace tarn::ui
