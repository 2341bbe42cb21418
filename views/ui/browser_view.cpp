#include "views/ui/browser_view.h"

#include <algorithm>
#include <utility>

#include <wx/app.h>
#include <wx/button.h>
#include <wx/filename.h>
#include <wx/filesys.h>
#include <wx/sizer.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>
#include <wx/utils.h>
#include <wx/weakref.h>

#include "common/control_logic.h"
#include "common/ui/wx_text.h"
#include "document/window_times.h"
#include "views/ui/file_drop.h"
#include "views/ui/view_frame.h"
#include "views/view_texts.h"

namespace tarn::ui {

namespace {

// What the browser shows with no page file.
constexpr const char* kBlankPage = "about:blank";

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
  // Its tick only brings the idle time after it, where the page waiting for the engine is made.
  engine_wait_.SetOwner(this);
  Bind(wxEVT_TIMER, [](wxTimerEvent&) {}, engine_wait_.GetId());
  // The first page comes with the first update; a view put in place without one (a switch of
  // the view mode) shows its page once it is in place.
  CallAfter([this] {
    if (GetHintCount() == 0) OnUpdate(nullptr, UpdateHint::kHintRedraw, nullptr);
  });
}

CBrowserView::~CBrowserView() {
  engine_wait_.Stop();
  EndWait();
  // The web view goes first, while the view is whole: what the engine reports as it goes (a
  // load cancelled) finds no page control and is dropped.
  if (!browser_) return;
  wxWindow* window = browser_->GetWindow();
  browser_.reset();
  delete window;
}

void CBrowserView::MakeBrowser() {
  if (browser_ || problem_) return;
  CWindowTimes* times = CWindowTimes::Get();
  if (times) times->Mark("web-view-asked");
  WebPageEvents events;
  events.navigating = [this](const wxString& url) { return AllowNavigation(FromWx(url)); };
  events.newWindow = [this](const wxString& url) { OnNewWindow(url); };
  events.navigated = [this](const wxString& url) { OnPageComing(url); };
  events.loaded = [this](const wxString& url, bool failed) { OnLoaded(url, failed); };
  WebPageOptions options;
  options.id = kBrowserId;
  // Hidden until its first page has begun to come in: a shown web view that is drawn waits for
  // the web engine's answer to its size (up to half a second), and the engine does not answer
  // while it starts.
  options.hidden = true;
  options.drawInSoftware = true;
  options.topFirst = true;
  browser_ = MakeWebPage(this, options, std::move(events));
  if (times) times->Mark("web-view-made");
  if (!browser_) {
    ShowProblem();
    return;
  }
  if (accept_drops_) AcceptDroppedFiles(browser_->GetWindow());
  GetSizer()->Add(browser_->GetWindow(), 1, wxEXPAND);
  Layout();
}

void CBrowserView::ShowProblem() {
  problem_ = new wxStaticText(this, wxID_ANY, MessageToWx(WebModuleProblem()));
  GetSizer()->Add(problem_, 0, wxEXPAND | wxALL, 12);
  Layout();
  problem_->Wrap(std::max(GetClientSize().GetWidth() - 24, 200));
  Layout();
}

void CBrowserView::AcceptDroppedFilesOnPage() {
  accept_drops_ = true;
  if (browser_) AcceptDroppedFiles(browser_->GetWindow());
}

// ---- frame ------------------------------------------------------------------------------------

IDocumentTree* CBrowserView::GetDocumentTree() const {
  IViewFrame* frame = GetFrame();
  return frame ? frame->GetDocumentTree() : nullptr;
}

// ---- pages ------------------------------------------------------------------------------------

void CBrowserView::ShowFile(const std::string& path) {
  shown_file_ = path;
  expected_url_ = path.empty() ? wxString(kBlankPage) : wxFileSystem::FileNameToURL(wxFileName(PathToWx(path)));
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
  if (!WebEngineLoaded()) {
    // The engine's libraries are mapped on a worker thread meanwhile; the window goes on with
    // its events, and looks again after the next one (a tick of the timer at the latest).
    if (CWindowTimes* times = CWindowTimes::Get()) times->Mark("web-engine-asked");
    if (!engine_wait_.IsRunning()) engine_wait_.StartOnce(kEngineWaitMs);
    return;
  }
  if (CWindowTimes* times = CWindowTimes::Get(); times && times->Reached("web-engine-asked"))
    times->Mark("web-engine-loaded");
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

void CBrowserView::OnLoaded(const wxString& url, bool failed) {
  // The engine may end a load while the view goes (its page control is gone by then).
  if (!browser_) return;
  if (!failed) ++load_count_;
  // Whatever ended the load (a newer page, a stop, an error), the page shown is shown whole.
  browser_->ShowWholePage([] {
    if (CWindowTimes* times = CWindowTimes::Get(); times && times->Reached("page-shown")) times->Mark("page-whole");
  });
  // A load that a newer one cancelled reports an error: the wait goes on for the newer one.
  if (!failed || url == expected_url_) EndWait();
  if (url == expected_url_ || !browser_->IsBusy()) ShowBrowser();
  if (CWindowTimes* times = CWindowTimes::Get();
      times && !failed && url == expected_url_ && !shown_file_.empty() && GetDocument()) {
    times->Mark("first-page-shown");
    if (times->Reached("page-rendered")) times->Mark("page-shown");
  }
}

void CBrowserView::OnPageComing(const wxString& url) {
  if (!browser_) return;
  if (url == expected_url_) ShowBrowser();
  if (CWindowTimes* times = CWindowTimes::Get(); times && url == expected_url_ && times->Reached("page-rendered"))
    times->Mark("page-committed");
}

void CBrowserView::ShowBrowser() {
  if (!browser_ || browser_->GetWindow()->IsShown()) return;
  browser_->GetWindow()->Show();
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

void CBrowserView::OnNewWindow(const wxString& address) {
  // The view opens no windows: a link meant for one is handled as if clicked in the page, but
  // only addresses that leave the view are followed.
  const std::string url = FromWx(address);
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
  if (found) browser_->Find(ToWx(text), backwards);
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
  if (browser_) browser_->EndFind();
  find_bar_->Hide();
  Layout();
  if (browser_) browser_->GetWindow()->SetFocus();
}

}  // namespace tarn::ui
