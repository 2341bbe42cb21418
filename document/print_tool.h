#pragma once
// The printing program `tarnix-htmlprint` that the text view and the print jobs start: it prints an
// HTML page, or a ".txt" file as text, to the default printer or into a PDF file. It lives
// beside the running program and is started with an argument list, never through a shell.
#include <string>
#include <vector>

namespace tarn {

// The print program's name: the program's own, so that it does not pass for a system tool.
inline constexpr char kHtmlPrintProgramName[] = "tarnix-htmlprint";

// Where the print program is: beside the running executable.
std::string HtmlPrintProgram();

// What to print and where.
struct HtmlPrintRequest {
  std::string file;   // the page (or ".txt" file) to print
  bool prompt = false;  // show the print dialog first
  std::string pdf;    // not empty: write a PDF file there instead of printing
};

// The argument list: the program, "-hidewindow", "-prompt" (when asked), "-marginleft", "25",
// "-marginright", "25", "-pdf" and its path (when asked), then the file last.
std::vector<std::string> HtmlPrintArguments(const std::string& program, const HtmlPrintRequest& request);

// Starts the print program and waits for its end; true when it ended with 0. Otherwise `error`
// says why: what the program wrote on its standard error, why it could not run, or its exit code.
bool RunHtmlPrint(const HtmlPrintRequest& request, std::string* error);

// True when the path ends in ".pdf" (any case).
bool IsPdfPath(const std::string& path);

}  // namespace tarn
