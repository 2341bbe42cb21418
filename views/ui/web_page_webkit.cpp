// The page control on wxWebView and WebKitGTK: the module tarnix-web.so, which the window opens
// with its first page (see web_page.h). Only this file links the toolkit's web view library
// and the web engine.
#include <webkit2/webkit2.h>

#include <algorithm>
#include <iterator>
#include <utility>

#include <wx/webview.h>

#include "views/ui/web_page.h"

namespace tarn::ui {
namespace {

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

class CWebKitPage : public IWebPage {
 public:
  explicit CWebKitPage(wxWebView* browser) : browser_(browser) {}

  wxWindow* GetWindow() const override { return browser_; }
  void LoadURL(const wxString& url) override { browser_->LoadURL(url); }
  void SetPage(const wxString& html, const wxString& baseUrl) override { browser_->SetPage(html, baseUrl); }
  wxString GetCurrentURL() const override { return browser_->GetCurrentURL(); }
  wxString GetCurrentTitle() const override { return browser_->GetCurrentTitle(); }
  bool IsBusy() const override { return browser_->IsBusy(); }
  void Stop() override { browser_->Stop(); }
  void Copy() override { browser_->Copy(); }
  void SelectAll() override { browser_->SelectAll(); }
  void Print() override { browser_->Print(); }
  bool RunScript(const wxString& script, wxString* result) override { return browser_->RunScript(script, result); }

  void Find(const wxString& text, bool backwards) override {
    int flags = wxWEBVIEW_FIND_WRAP | wxWEBVIEW_FIND_HIGHLIGHT_RESULT;
    if (backwards) flags |= wxWEBVIEW_FIND_BACKWARDS;
    browser_->Find(text, flags);
  }

  void EndFind() override { webkit_find_controller_search_finish(webkit_web_view_get_find_controller(Native())); }

  void ShowWholePage(std::function<void()> done) override {
    auto* callback = new std::function<void()>(std::move(done));
    webkit_web_view_evaluate_javascript(Native(), kWholePageScript, -1, nullptr, nullptr, nullptr, OnWholePage,
                                        callback);
  }

 private:
  WebKitWebView* Native() const { return static_cast<WebKitWebView*>(browser_->GetNativeBackend()); }

  static void OnWholePage(GObject* source, GAsyncResult* result, gpointer data) {
    std::unique_ptr<std::function<void()>> done(static_cast<std::function<void()>*>(data));
    GError* error = nullptr;
    if (JSCValue* value = webkit_web_view_evaluate_javascript_finish(WEBKIT_WEB_VIEW(source), result, &error))
      g_object_unref(value);
    if (error) g_error_free(error);
    if (*done) (*done)();
  }

  wxWebView* browser_;
};

void DisablePageScripts(WebKitWebView* native) {
  WebKitSettings* settings = webkit_web_view_get_settings(native);
  webkit_settings_set_enable_javascript_markup(settings, FALSE);
  webkit_settings_set_javascript_can_open_windows_automatically(settings, FALSE);
}

// The engine's own context menu, less its entries that open a page in a new window: the views open
// no windows, and the engine, asked for one from its menu and given none, ends the program.
gboolean LeaveOutNewWindowEntries(WebKitWebView*, WebKitContextMenu* menu, GdkEvent*, WebKitHitTestResult*, gpointer) {
  static constexpr WebKitContextMenuAction kNewWindow[] = {
      WEBKIT_CONTEXT_MENU_ACTION_OPEN_LINK_IN_NEW_WINDOW, WEBKIT_CONTEXT_MENU_ACTION_OPEN_IMAGE_IN_NEW_WINDOW,
      WEBKIT_CONTEXT_MENU_ACTION_OPEN_FRAME_IN_NEW_WINDOW, WEBKIT_CONTEXT_MENU_ACTION_OPEN_VIDEO_IN_NEW_WINDOW,
      WEBKIT_CONTEXT_MENU_ACTION_OPEN_AUDIO_IN_NEW_WINDOW};
  GList* items = g_list_copy(webkit_context_menu_get_items(menu));
  for (GList* l = items; l; l = l->next) {
    auto* item = static_cast<WebKitContextMenuItem*>(l->data);
    const WebKitContextMenuAction action = webkit_context_menu_item_get_stock_action(item);
    if (std::find(std::begin(kNewWindow), std::end(kNewWindow), action) != std::end(kNewWindow))
      webkit_context_menu_remove(menu, item);
  }
  g_list_free(items);
  return FALSE;  // the menu is shown
}

void AddTopFirstSheet(WebKitWebView* native) {
  WebKitUserStyleSheet* sheet = webkit_user_style_sheet_new(kTopFirstSheet, WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                                                            WEBKIT_USER_STYLE_LEVEL_USER, nullptr, nullptr);
  webkit_user_content_manager_add_style_sheet(webkit_web_view_get_user_content_manager(native), sheet);
  webkit_user_style_sheet_unref(sheet);
}

void BindEvents(wxWebView* browser, const WebPageEvents& events) {
  if (events.navigating)
    browser->Bind(wxEVT_WEBVIEW_NAVIGATING, [call = events.navigating](wxWebViewEvent& e) {
      if (!call(e.GetURL())) e.Veto();
    });
  if (events.newWindow)
    browser->Bind(wxEVT_WEBVIEW_NEWWINDOW, [call = events.newWindow](wxWebViewEvent& e) { call(e.GetURL()); });
  else
    browser->Bind(wxEVT_WEBVIEW_NEWWINDOW, [](wxWebViewEvent&) {});
  if (events.navigated)
    browser->Bind(wxEVT_WEBVIEW_NAVIGATED, [call = events.navigated](wxWebViewEvent& e) {
      call(e.GetURL());
      e.Skip();
    });
  if (events.loaded) {
    for (const auto type : {wxEVT_WEBVIEW_LOADED, wxEVT_WEBVIEW_ERROR})
      browser->Bind(type, [call = events.loaded](wxWebViewEvent& e) {
        call(e.GetURL(), e.GetEventType() != wxEVT_WEBVIEW_LOADED);
        e.Skip();
      });
  }
}

}  // namespace
}  // namespace tarn::ui

extern "C" __attribute__((visibility("default"))) tarn::ui::IWebPage* TarnixMakeWebPage(
    wxWindow* parent, const tarn::ui::WebPageOptions& options, tarn::ui::WebPageEvents events) {
  using namespace tarn::ui;
  wxWebView* browser = wxWebView::New();
  if (!browser) return nullptr;
  if (options.hidden) browser->Hide();
  if (!browser->Create(parent, options.id, wxWebViewDefaultURLStr)) {
    delete browser;
    return nullptr;
  }
  auto* native = static_cast<WebKitWebView*>(browser->GetNativeBackend());
  DisablePageScripts(native);
  g_signal_connect(native, "context-menu", G_CALLBACK(LeaveOutNewWindowEntries), nullptr);
  if (options.drawInSoftware)
    webkit_settings_set_hardware_acceleration_policy(webkit_web_view_get_settings(native),
                                                     WEBKIT_HARDWARE_ACCELERATION_POLICY_NEVER);
  if (options.topFirst) AddTopFirstSheet(native);
  BindEvents(browser, events);
  return new CWebKitPage(browser);
}
