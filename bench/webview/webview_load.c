// What the web engine costs to show a page file, as the browser views set it up (no scripts, no
// GPU, pages drawn in software): the time from the load's start to its end, and the peak memory
// of this process and of the engine's web process. Built and run under Xvfb by
//   scripts/bench webview PAGE.htm [SECONDS]
// (SECONDS: how long the page stays on the screen after its layout, 2 unless given).
// Prints one line: page MB, seconds to the load's end and to the whole page's layout after it, the
// page's height, this process's and the web process's peak MB.
#include <dirent.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

static gint64 started;
static int hold_seconds = 2;
static int page_height = -1;
static double loaded_after = -1;
static double whole_after = -1;

// What the browser views give every page (views/ui/browser_view.cpp): until the load has ended
// only the first forty children of a "txn" block are styled and laid out; then the rest.
static const char kTopFirstSheet[] =
    "@media screen { html:not(.whole) div.txn > :nth-child(n+41) { display: none !important; } }";
static const char kWholePageScript[] =
    "(function() { var root = document.documentElement; root.classList.add('whole');"
    " return document.body ? document.body.offsetHeight : 0; })()";
static long web_peak_kb;
static int web_pid;

// A field of /proc/PID/status in kB (0 when the process or the field is not there).
static long StatusKb(int pid, const char* field) {
  char path[64];
  snprintf(path, sizeof path, "/proc/%d/status", pid);
  FILE* f = fopen(path, "r");
  if (!f) return 0;
  char line[256];
  long kb = 0;
  size_t n = strlen(field);
  while (fgets(line, sizeof line, f))
    if (strncmp(line, field, n) == 0 && line[n] == ':') kb = atol(line + n + 1);
  fclose(f);
  return kb;
}

static int ParentOf(int pid) {
  char path[64];
  snprintf(path, sizeof path, "/proc/%d/stat", pid);
  FILE* f = fopen(path, "r");
  if (!f) return 0;
  char buf[512];
  int parent = 0;
  if (fgets(buf, sizeof buf, f)) {
    const char* end = strrchr(buf, ')');
    if (end) sscanf(end + 2, "%*c %d", &parent);
  }
  fclose(f);
  return parent;
}

// The web process started under this one (through any sandbox launcher between).
static int FindWebProcess(void) {
  DIR* proc = opendir("/proc");
  if (!proc) return 0;
  int found = 0;
  struct dirent* e;
  while (!found && (e = readdir(proc))) {
    int pid = atoi(e->d_name);
    if (pid <= 0) continue;
    char path[64], comm[64] = "";
    snprintf(path, sizeof path, "/proc/%d/comm", pid);
    FILE* f = fopen(path, "r");
    if (!f) continue;
    if (!fgets(comm, sizeof comm, f)) comm[0] = 0;
    fclose(f);
    if (strncmp(comm, "WebKitWebProces", 15) != 0) continue;
    for (int p = ParentOf(pid), hops = 0; p > 1 && hops < 8; p = ParentOf(p), ++hops)
      if (p == getpid()) {
        found = pid;
        break;
      }
  }
  closedir(proc);
  return found;
}

static gboolean Sample(gpointer data) {
  (void)data;
  if (!web_pid) web_pid = FindWebProcess();
  if (web_pid) {
    long hwm = StatusKb(web_pid, "VmHWM");
    if (hwm > web_peak_kb) web_peak_kb = hwm;
  }
  return G_SOURCE_CONTINUE;
}

static gboolean Quit(gpointer data) {
  (void)data;
  Sample(NULL);
  gtk_main_quit();
  return G_SOURCE_REMOVE;
}

static void OnWhole(GObject* source, GAsyncResult* result, gpointer data) {
  (void)data;
  GError* error = NULL;
  JSCValue* value = webkit_web_view_evaluate_javascript_finish(WEBKIT_WEB_VIEW(source), result, &error);
  if (value) {
    page_height = jsc_value_to_int32(value);
    g_object_unref(value);
  }
  if (error) g_error_free(error);
  whole_after = (g_get_monotonic_time() - started) / 1e6;
  // The drawing of the page follows its layout: a moment more for the peaks (and a screenshot).
  g_timeout_add(hold_seconds * 1000, Quit, NULL);
}

static void OnLoadChanged(WebKitWebView* view, WebKitLoadEvent event, gpointer data) {
  (void)data;
  if (event != WEBKIT_LOAD_FINISHED) return;
  loaded_after = (g_get_monotonic_time() - started) / 1e6;
  webkit_web_view_evaluate_javascript(view, kWholePageScript, -1, NULL, NULL, NULL, OnWhole, NULL);
}

int main(int argc, char** argv) {
  if (argc != 2 && argc != 3) {
    fprintf(stderr, "usage: webview-load PAGE [SECONDS]\n");
    return 2;
  }
  if (argc == 3) hold_seconds = atoi(argv[2]);
  setenv("WEBKIT_DISABLE_DMABUF_RENDERER", "1", 0);
  setenv("WEBKIT_WEB_RENDER_DEVICE_FILE", "/dev/null", 0);
  setenv("GDK_GL", "disable", 0);
  gtk_init(&argc, &argv);
  struct stat st;
  if (stat(argv[1], &st) != 0) {
    perror(argv[1]);
    return 1;
  }
  GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  gtk_window_set_default_size(GTK_WINDOW(window), 1000, 800);
  GtkWidget* view = webkit_web_view_new();
  WebKitSettings* settings = webkit_web_view_get_settings(WEBKIT_WEB_VIEW(view));
  webkit_settings_set_enable_javascript_markup(settings, FALSE);
  webkit_settings_set_hardware_acceleration_policy(settings, WEBKIT_HARDWARE_ACCELERATION_POLICY_NEVER);
  WebKitUserStyleSheet* sheet = webkit_user_style_sheet_new(kTopFirstSheet, WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                                                            WEBKIT_USER_STYLE_LEVEL_USER, NULL, NULL);
  webkit_user_content_manager_add_style_sheet(webkit_web_view_get_user_content_manager(WEBKIT_WEB_VIEW(view)), sheet);
  webkit_user_style_sheet_unref(sheet);
  gtk_container_add(GTK_CONTAINER(window), view);
  gtk_widget_show_all(window);
  g_signal_connect(view, "load-changed", G_CALLBACK(OnLoadChanged), NULL);
  g_timeout_add(50, Sample, NULL);
  char* uri = g_filename_to_uri(realpath(argv[1], NULL), NULL, NULL);
  started = g_get_monotonic_time();
  webkit_web_view_load_uri(WEBKIT_WEB_VIEW(view), uri);
  g_timeout_add_seconds(900, Quit, NULL);
  gtk_main();
  printf("%s: page %.1f MB, load %.2f s, whole %.2f s (%d px high), window peak %.0f MB, web process peak %.0f MB\n", argv[1],
         st.st_size / 1048576.0, loaded_after, whole_after, page_height, StatusKb(getpid(), "VmHWM") / 1024.0, web_peak_kb / 1024.0);
  return loaded_after < 0;
}
