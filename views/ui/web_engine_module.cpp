// The web engine alone: the module tarnix-web-engine.so, which links WebKitGTK (and through it
// the libraries the engine brings) and nothing of the toolkit's. The window opens it on a worker
// thread when its first page is asked for (views/ui/web_page.cpp), so that the page control's
// module, opened on the window thread, finds the engine mapped and relocated. Its one function
// keeps the engine among the libraries the module needs.
#include <webkit2/webkit2.h>

extern "C" __attribute__((visibility("default"))) unsigned TarnixWebEngineMajorVersion() {
  return webkit_get_major_version();
}
