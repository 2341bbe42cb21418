// htmlprint: prints an HTML page, or a ".txt" file as text, through WebKitGTK's print
// operation, to the default printer or into a PDF file. The program's print commands and jobs
// start it with an argument list and wait for its end.
//
//   htmlprint [-hidewindow] [-prompt] [-marginleft MM] [-marginright MM] [-pdf OUT.pdf] FILE
//
// -hidewindow: the page is laid out in a window that is never shown (always so without
// -prompt); -prompt: the print dialog comes first (Cancel ends with 1); margins in millimetres
// (default 25); -pdf: the pages go to that file instead of the printer. Exit code 0 when the
// pages were handed over, 1 when cancelled, 2 on any failure (said on standard error).
#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <string_view>

namespace {

constexpr int kFailed = 2;
constexpr int kCancelled = 1;

struct Options {
  bool hideWindow = false;
  bool prompt = false;
  double marginLeft = 25;
  double marginRight = 25;
  std::string pdf;
  std::string file;
};

struct Job {
  Options options;
  GtkWidget* window = nullptr;
  WebKitWebView* view = nullptr;
  GMainLoop* loop = nullptr;
  bool printing = false;
  int result = kFailed;
  std::string error;
};

bool EndsWithNoCase(const std::string& text, const char* tail) {
  const std::size_t n = std::strlen(tail);
  return text.size() >= n && g_ascii_strcasecmp(text.c_str() + text.size() - n, tail) == 0;
}

bool ParseOptions(int argc, char** argv, Options& o, std::string& error) {
  for (int i = 1; i < argc; ++i) {
    const std::string word = argv[i];
    const bool more = i + 1 < argc;
    if (word == "-hidewindow") {
      o.hideWindow = true;
    } else if (word == "-prompt") {
      o.prompt = true;
    } else if ((word == "-marginleft" || word == "-marginright") && more) {
      (word == "-marginleft" ? o.marginLeft : o.marginRight) = std::atof(argv[++i]);
    } else if (word == "-pdf" && more) {
      o.pdf = argv[++i];
    } else if (i + 1 == argc && !word.empty() && word[0] != '-') {
      o.file = word;
    } else {
      error = "unknown switch or missing value: " + word;
      return false;
    }
  }
  if (o.file.empty()) error = "no file to print";
  return !o.file.empty();
}

// The text of a ".txt" file as a page: each byte a Latin-1 character, escaped, preformatted. A
// UTF-8 byte-order mark that opens the file marks it, it is no text: it is not printed.
std::string TextPage(std::string_view bytes) {
  if (bytes.starts_with("\xEF\xBB\xBF")) bytes.remove_prefix(3);
  std::string page = "<!DOCTYPE html><html><head><meta charset='utf-8'><style>"
                     "pre{font-family:monospace;font-size:10pt;white-space:pre-wrap;margin:0}"
                     "</style></head><body><pre>";
  page.reserve(page.size() + bytes.size() + bytes.size() / 8 + 32);
  for (const char c : bytes) {
    const auto b = static_cast<unsigned char>(c);
    switch (b) {
      case '<': page += "&lt;"; break;
      case '>': page += "&gt;"; break;
      case '&': page += "&amp;"; break;
      case '\0': page += "&#xfffd;"; break;
      default:
        if (b < 0x80) {
          page.push_back(c);
        } else {
          page.push_back(static_cast<char>(0xC0 | (b >> 6)));
          page.push_back(static_cast<char>(0x80 | (b & 0x3F)));
        }
    }
  }
  page += "</pre></body></html>";
  return page;
}

void Finish(Job& job, int result, const std::string& error = {}) {
  job.result = result;
  if (!error.empty() && job.error.empty()) job.error = error;
  g_main_loop_quit(job.loop);
}

void OnPrintFailed(WebKitPrintOperation*, GError* error, gpointer data) {
  auto& job = *static_cast<Job*>(data);
  job.error = error && error->message ? error->message : "printing failed";
  job.result = kFailed;
}

void OnPrintFinished(WebKitPrintOperation*, gpointer data) {
  auto& job = *static_cast<Job*>(data);
  // "failed" comes before "finished" when it comes.
  Finish(job, job.error.empty() ? 0 : kFailed);
}

void Print(Job& job) {
  job.printing = true;
  WebKitPrintOperation* op = webkit_print_operation_new(job.view);
  GtkPrintSettings* settings = gtk_print_settings_new();
  if (!job.options.pdf.empty()) {
    GError* error = nullptr;
    // A relative target names a file in the current folder, as it does for every other output.
    gchar* absolute = g_canonicalize_filename(job.options.pdf.c_str(), nullptr);
    gchar* uri = g_filename_to_uri(absolute, nullptr, &error);
    g_free(absolute);
    if (!uri) {
      Finish(job, kFailed, error ? error->message : "bad PDF path");
      if (error) g_error_free(error);
      g_object_unref(settings);
      g_object_unref(op);
      return;
    }
    gtk_print_settings_set_printer(settings, "Print to File");
    gtk_print_settings_set(settings, GTK_PRINT_SETTINGS_OUTPUT_FILE_FORMAT, "pdf");
    gtk_print_settings_set(settings, GTK_PRINT_SETTINGS_OUTPUT_URI, uri);
    g_free(uri);
  }
  GtkPageSetup* page = gtk_page_setup_new();
  gtk_page_setup_set_left_margin(page, job.options.marginLeft, GTK_UNIT_MM);
  gtk_page_setup_set_right_margin(page, job.options.marginRight, GTK_UNIT_MM);
  webkit_print_operation_set_print_settings(op, settings);
  webkit_print_operation_set_page_setup(op, page);
  g_signal_connect(op, "failed", G_CALLBACK(OnPrintFailed), &job);
  g_signal_connect(op, "finished", G_CALLBACK(OnPrintFinished), &job);
  if (job.options.prompt) {
    if (webkit_print_operation_run_dialog(op, GTK_WINDOW(job.window)) == WEBKIT_PRINT_OPERATION_RESPONSE_CANCEL)
      Finish(job, kCancelled);
  } else {
    webkit_print_operation_print(op);
  }
  g_object_unref(page);
  g_object_unref(settings);
}

void OnLoadChanged(WebKitWebView*, WebKitLoadEvent event, gpointer data) {
  auto& job = *static_cast<Job*>(data);
  if (event == WEBKIT_LOAD_FINISHED && !job.printing) Print(job);
}

gboolean OnLoadFailed(WebKitWebView*, WebKitLoadEvent, gchar* uri, GError* error, gpointer data) {
  auto& job = *static_cast<Job*>(data);
  job.printing = true;  // nothing to print
  Finish(job, kFailed, std::string(uri ? uri : "") + ": " + (error ? error->message : "cannot be loaded"));
  return TRUE;
}

}  // namespace

int main(int argc, char** argv) {
  Job job;
  std::string error;
  if (!ParseOptions(argc, argv, job.options, error)) {
    std::fprintf(stderr, "htmlprint: %s\n", error.c_str());
    return kFailed;
  }
  std::ifstream in(job.options.file, std::ios::binary);
  if (!in) {
    std::fprintf(stderr, "htmlprint: '%s' cannot be opened\n", job.options.file.c_str());
    return kFailed;
  }
  if (!gtk_init_check(&argc, &argv)) {
    std::fprintf(stderr, "htmlprint: no display to print on\n");
    return kFailed;
  }
  job.loop = g_main_loop_new(nullptr, FALSE);
  // An offscreen window lays the page out without showing it; the print dialog needs a parent.
  job.window = job.options.prompt ? gtk_window_new(GTK_WINDOW_TOPLEVEL) : gtk_offscreen_window_new();
  job.view = WEBKIT_WEB_VIEW(webkit_web_view_new());
  gtk_container_add(GTK_CONTAINER(job.window), GTK_WIDGET(job.view));
  gtk_window_set_default_size(GTK_WINDOW(job.window), 800, 600);
  gtk_widget_show_all(job.window);
  if (job.options.prompt && job.options.hideWindow) gtk_widget_hide(job.window);
  g_signal_connect(job.view, "load-changed", G_CALLBACK(OnLoadChanged), &job);
  g_signal_connect(job.view, "load-failed", G_CALLBACK(OnLoadFailed), &job);
  if (EndsWithNoCase(job.options.file, ".txt")) {
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    webkit_web_view_load_html(job.view, TextPage(bytes).c_str(), nullptr);
  } else {
    gchar* absolute = g_canonicalize_filename(job.options.file.c_str(), nullptr);
    gchar* uri = g_filename_to_uri(absolute, nullptr, nullptr);
    webkit_web_view_load_uri(job.view, uri);
    g_free(uri);
    g_free(absolute);
  }
  g_main_loop_run(job.loop);
  gtk_widget_destroy(job.window);
  g_main_loop_unref(job.loop);
  if (job.result == kFailed)
    std::fprintf(stderr, "htmlprint: '%s': %s\n", job.options.file.c_str(),
                 job.error.empty() ? "printing failed" : job.error.c_str());
  return job.result;
}
