#pragma once
// The common part of the HTML and XML views: a second view that shows a page file in a browser
// control (the page control of web_page.h) with a find bar above it. Pages carry EDI data, so page
// scripts never run, and a page navigates only to itself, an empty page and the program's own
// "app:" links (handed to OnAppLink); web and mail addresses open in the user's browser, every
// other address is dropped. The browser control, and the web engine's processes behind it, is
// made when the view first shows a page while it is on the screen, after the event at hand:
// a window whose pages are not (yet) looked at starts no web engine, and nothing starts one
// ahead (while a file is read, its engine's processes would take the CPU the parse needs). The
// engine's libraries are mapped on a worker thread first, while the window goes on with its
// events; the browser control is made on the window thread once they are in. When
// the web engine's module cannot be loaded the view says so in place of the page. A
// long transaction's page is drawn from its top as soon as it is in; the segments below its first
// forty follow once the load has ended.
#include <memory>
#include <string>

#include <wx/panel.h>
#include <wx/string.h>
#include <wx/timer.h>

#include "views/page_links.h"
#include "views/ui/content_view.h"
#include "views/ui/web_page.h"

class wxTextCtrl;
class wxStaticText;
class wxCommandEvent;

namespace tarn::ui {

class IDocumentTree;
class IViewFrame;

// The child window id of the browser control.
constexpr int kBrowserId = 10301;

class CBrowserView : public wxPanel, public CContentView {
 public:
  // `frame` is the window the view talks to (null for a page of its own, the start page).
  CBrowserView(wxWindow* parent, CVeltraDoc* doc, ViewMode mode, IViewFrame* frame);
  ~CBrowserView() override;

  wxWindow* GetWindow() override { return this; }
  // The browser control; null until the first page is on its way (see above).
  IWebPage* GetBrowser() const { return browser_.get(); }
  // What the view shows in place of the page when no browser control could be made (null
  // while none failed).
  const wxStaticText* GetProblemLabel() const { return problem_; }
  // The page file shown last (empty: "about:blank").
  const std::string& GetShownFile() const { return shown_file_; }
  // True from ShowFile until the browser has loaded the page (also while the page waits for
  // the view to come on the screen).
  bool IsLoading() const;
  bool IsLoadingPage() const override { return IsLoading(); }
  // How many loads of a page the browser has ended without an error.
  int GetLoadCount() const { return load_count_; }
  bool HandsTabToTree() const override { return true; }
  // Files dropped on the page open as documents (the browser would show the file itself).
  void AcceptDroppedFilesOnPage();
  // The text of the page the browser holds.
  std::string GetPageText() const;

  // ---- commands ----
  bool CanPrint() const override;
  void Print(bool preview, bool prompt) override;
  // The page's selection to the clipboard (nothing when nothing is selected); only once a page
  // is loaded.
  bool CanCopyToClipboard() const override;
  void CopyToClipboard() override;
  // Shows the find bar and puts the focus in its text field.
  bool ShowFindBar() override;
  bool IsFindBarShown() const;
  // What the find bar says of the last search (empty when it found the text).
  std::string GetFindStatus() const;
  // Finds the text in the page from the current match on; false when the page does not hold it.
  bool FindInPage(const std::string& text, bool backwards);

 protected:
  // Navigates to the page file (empty: "about:blank") with the wait cursor until it is loaded.
  void ShowFile(const std::string& path);
  // Stops a page that is loading (before the next page is written to its file).
  void StopLoading();
  // The window the view lives in, and its tree; null when there is none.
  IViewFrame* GetFrame() const { return frame_; }
  IDocumentTree* GetDocumentTree() const;
  // A page's "app:" link (the text after "app:"); the XML view has none.
  virtual void OnAppLink(const std::string& link) { (void)link; }
  // Asked first about every address the page navigates to: true when the view took it (the
  // navigation is cancelled); the start page's "action:" links come here.
  virtual bool OnPageAddress(const std::string& url) {
    (void)url;
    return false;
  }
  // Whether the browser control may be made now for the page waiting for it.
  virtual bool CanStartBrowser() const { return true; }

 private:
  // Makes the browser control and loads the page waiting for it, once the view is on the screen.
  void OnIdleLoad(wxIdleEvent& event);
  void MakeBrowser();
  void LoadShownFile();
  void OnNewWindow(const wxString& url);
  void OnLoaded(const wxString& url, bool failed);
  // The engine has begun to show the expected page: the browser comes on the screen.
  void OnPageComing(const wxString& url);
  void ShowBrowser();
  // The reason no browser control could be made, in the view.
  void ShowProblem();
  void OnFindText(wxCommandEvent& event);
  void OnFindKey(wxKeyEvent& event);
  void EndWait();
  // Handles an address the page asks for; true when the browser may go there.
  bool AllowNavigation(const std::string& url);

  // How often a page waiting for the web engine's libraries looks whether they are in.
  static constexpr int kEngineWaitMs = 15;

  IViewFrame* frame_;
  std::unique_ptr<IWebPage> browser_;
  wxTimer engine_wait_;
  wxStaticText* problem_ = nullptr;
  wxPanel* find_bar_ = nullptr;
  wxTextCtrl* find_text_ = nullptr;
  wxStaticText* find_status_ = nullptr;
  std::string shown_file_;
  wxString expected_url_;
  bool waiting_ = false;
  bool load_pending_ = false;  // a page waits for the browser control
  bool accept_drops_ = false;
  int load_count_ = 0;
};

}  // namespace tarn::ui
