#include "views/ui/web_page.h"

#include <dlfcn.h>
#include <stdlib.h>

#include <array>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <mutex>

#include "common/app_folders.h"
#include "common/background_job.h"
#include "common/file_util.h"
#include "common/ui/wx_text.h"
#include "views/view_texts.h"

namespace tarn::ui {

namespace {

// The module once opened (or why it could not be), for the life of the process: it is never
// closed, since the toolkit keeps its classes and the engine its threads.
struct WebModule {
  bool tried = false;
  MakeWebPageFunction make = nullptr;
  std::string problem;
  // The engine's libraries being mapped ahead (null until a page is first asked for).
  std::unique_ptr<CBackgroundJob> engine;
};

WebModule& Module() {
  static WebModule module;
  return module;
}

std::string& PathForTests() {
  static std::string path;
  return path;
}

// The window tests' hold on the engine's loading.
struct EngineHold {
  std::mutex mutex;
  std::condition_variable changed;
  bool held = false;
};

EngineHold& Hold() {
  static EngineHold hold;
  return hold;
}

bool IsHeld() {
  EngineHold& hold = Hold();
  const std::lock_guard<std::mutex> lock(hold.mutex);
  return hold.held;
}

// <folder of the page control's module>/tarnix-web-engine.so
std::string WebEngineModulePath() {
  const std::string module = WebModulePath();
  const std::size_t slash = module.rfind('/');
  return (slash == std::string::npos ? std::string() : module.substr(0, slash + 1)) + kWebEngineModuleName;
}

// On the worker thread: maps the engine's libraries, kept for the life of the process as the
// module that needs them is. Nothing here touches the toolkit. A module missing or cut short
// is left alone; opening the page control's module says what is wrong.
void MapWebEngine(const std::string& path, const std::atomic<bool>& cancel) {
  {
    EngineHold& hold = Hold();
    std::unique_lock<std::mutex> lock(hold.mutex);
    while (hold.held && !cancel.load()) hold.changed.wait_for(lock, std::chrono::milliseconds(20));
  }
  if (cancel.load() || !WhyModuleIsNotWhole(path).empty()) return;
  dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
}

const WebModule& OpenModule() {
  WebModule& module = Module();
  if (module.tried) return module;
  module.tried = true;
  if (module.engine) module.engine->Wait();
  const std::string path = WebModulePath();
  // A module cut short (a broken installation, a copy stopped half-way) is not mapped: its
  // missing pages would end the program when first touched. It is reported as a missing one is.
  const std::string notWhole = WhyModuleIsNotWhole(path);
  void* handle = notWhole.empty() ? dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL) : nullptr;
  if (handle) module.make = reinterpret_cast<MakeWebPageFunction>(dlsym(handle, kWebModuleEntry));
  if (!module.make) {
    const char* why = notWhole.empty() ? dlerror() : notWhole.c_str();
    module.problem =
        wxString::Format(viewtext::kWebModuleNotLoaded, PathToWx(path), wxString::FromUTF8(why ? why : "")).utf8_string();
  }
  return module;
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

}  // namespace

std::string WebModulePath() {
  if (!PathForTests().empty()) return PathForTests();
  // <prefix>/bin/<program> -> <prefix>/lib/tarnix/tarnix-web.so (the build tree has the same shape).
  const std::string prefix = GetProgramPrefix();
  return (prefix.empty() ? std::string("..") : prefix) + "/lib/tarnix/" + kWebModuleName;
}

void SetWebModulePathForTests(const std::string& path) {
  PathForTests() = path;
  Module() = WebModule();
}

void HoldWebEngineForTests(bool hold) {
  EngineHold& state = Hold();
  {
    const std::lock_guard<std::mutex> lock(state.mutex);
    state.held = hold;
  }
  state.changed.notify_all();
}

bool WebEngineLoaded() {
  WebModule& module = Module();
  if (!module.tried && !module.engine)
    module.engine = std::make_unique<CBackgroundJob>(
        [path = WebEngineModulePath()](const JobProgress&, const std::atomic<bool>& cancel) { MapWebEngine(path, cancel); });
  return (module.tried || module.engine->IsDone()) && !IsHeld();
}

std::string WebModuleProblem() { return Module().problem; }

std::unique_ptr<IWebPage> MakeWebPage(wxWindow* parent, const WebPageOptions& options, WebPageEvents events) {
  const WebModule& module = OpenModule();
  if (!module.make) return nullptr;
  std::unique_ptr<IWebPage> page(module.make(parent, options, std::move(events)));
  // The engine has read its settings with its first view and the start of its page process.
  for (DrawingSetting& setting : WebEngineSettings()) TakeBack(setting);
  if (!page) Module().problem = viewtext::kWebViewNotMade;
  return page;
}

void DrawWebPagesInSoftware() {
  SetIfUnset(ToolkitGlSetting());
  for (DrawingSetting& setting : WebEngineSettings()) SetIfUnset(setting);
}

void ToolkitStarted() { TakeBack(ToolkitGlSetting()); }

}  // namespace tarn::ui
