#pragma once
// The page control the browser views and the report viewer show their pages in. Its
// implementation (wxWebView on WebKitGTK) lives in a module of its own, tarnix-web.so, installed
// in lib/tarnix below the program's prefix and opened the first time a page control is made: a
// window that shows no page loads neither the web engine nor the hundred libraries that come
// with it. The module holds no state of the program's: what it reports goes through the
// callbacks given when the control is made.
#include <functional>
#include <memory>
#include <string>

#include <wx/string.h>

class wxWindow;

namespace tarn::ui {

// What the page control tells its owner; every callback may be empty.
struct WebPageEvents {
  // The page is about to go to `url`: false cancels it.
  std::function<bool(const wxString& url)> navigating;
  // The page asked for `url` in a new window (none is ever opened).
  std::function<void(const wxString& url)> newWindow;
  // The engine has begun to show the page at `url`.
  std::function<void(const wxString& url)> navigated;
  // The load of `url` has ended: done, or failed or cancelled (`failed`).
  std::function<void(const wxString& url, bool failed)> loaded;
};

// How the control is made. Page scripts are always off: no <script> element, event attribute
// or "javascript:" address runs (the program's own calls through RunScript still do).
struct WebPageOptions {
  int id = -1;
  // Not shown until the owner shows it (a shown web view that is drawn waits for the engine's
  // answer to its size while the engine starts).
  bool hidden = false;
  // Drawn without the GPU (the pages are tables and text).
  bool drawInSoftware = false;
  // A page of many segments drawn from its top first: the boxes of a transaction after its
  // first forty are left out of the style and the layout until ShowWholePage.
  bool topFirst = false;
};

class IWebPage {
 public:
  virtual ~IWebPage() = default;
  // The control, a child of the window it was made in (which owns and destroys it). The object
  // is the caller's and must go before the window (it never touches the window when it goes).
  virtual wxWindow* GetWindow() const = 0;
  virtual void LoadURL(const wxString& url) = 0;
  virtual void SetPage(const wxString& html, const wxString& baseUrl) = 0;
  virtual wxString GetCurrentURL() const = 0;
  virtual wxString GetCurrentTitle() const = 0;
  virtual bool IsBusy() const = 0;
  virtual void Stop() = 0;
  virtual void Copy() = 0;
  virtual void SelectAll() = 0;
  // The toolkit's print dialog (with its preview).
  virtual void Print() = 0;
  // Runs the program's own script in the page (also with page scripts off).
  virtual bool RunScript(const wxString& script, wxString* result) = 0;
  // Moves to the next (previous) match of `text`, wrapping, the matches highlighted.
  virtual void Find(const wxString& text, bool backwards) = 0;
  // Takes the highlights of the last Find away.
  virtual void EndFind() = 0;
  // The rest of a page drawn top first; `done` runs once the engine has laid it out.
  virtual void ShowWholePage(std::function<void()> done) = 0;
};

// The module's one entry point, looked up by name (kWebModuleEntry).
using MakeWebPageFunction = IWebPage* (*)(wxWindow* parent, const WebPageOptions& options, WebPageEvents events);
inline constexpr char kWebModuleEntry[] = "TarnixMakeWebPage";
inline constexpr char kWebModuleName[] = "tarnix-web.so";
inline constexpr char kWebEngineModuleName[] = "tarnix-web-engine.so";

// A page control in `parent`, the module opened with the first; null when the module cannot be
// loaded or the engine makes no view (WebModuleProblem then says why).
std::unique_ptr<IWebPage> MakeWebPage(wxWindow* parent, const WebPageOptions& options, WebPageEvents events);

// Whether a page control can be made now without the window thread waiting for the web engine.
// The first call starts mapping the engine's libraries (kWebEngineModuleName, beside the
// module) on a worker thread; true once that has ended, loaded or not (a module that cannot be
// loaded is named when the control is made). MakeWebPage waits for that work when it is still
// under way.
bool WebEngineLoaded();

// What the user is told when no page control could be made: the module's path and the
// loader's own words; empty while nothing failed.
std::string WebModuleProblem();

// The module's path: lib/tarnix/tarnix-web.so below the running program's prefix.
std::string WebModulePath();

// The window tests name another module file (empty: the program's own again); the next
// control made opens it.
void SetWebModulePathForTests(const std::string& path);

// The window tests hold the engine's loading back (true) until they let it go (false);
// WebEngineLoaded answers false meanwhile, also when the engine was loaded before.
void HoldWebEngineForTests(bool hold);

// The web view's pages are tables and text: the web engine draws them in software, so that
// neither the toolkit nor the engine loads the GL drivers in the window's process (on a machine
// without a GPU, Mesa's software driver with LLVM: more memory than the model of a large file).
// Call before the toolkit opens its display, and ToolkitStarted once it has; the settings this
// makes for the toolkit and the engine are taken back once they are read, so the programs the
// window starts do not inherit them. A setting the user made is left as it is.
void DrawWebPagesInSoftware();
void ToolkitStarted();

}  // namespace tarn::ui
