#include "document/print_tool.h"

#include <strings.h>

#include "common/app_folders.h"
#include "common/control_logic.h"

namespace tarn {

std::string HtmlPrintProgram() { return ProgramBesideSelf(kHtmlPrintProgramName); }

std::vector<std::string> HtmlPrintArguments(const std::string& program, const HtmlPrintRequest& request) {
  std::vector<std::string> args = {program, "-hidewindow"};
  if (request.prompt) args.push_back("-prompt");
  for (const char* word : {"-marginleft", "25", "-marginright", "25"}) args.push_back(word);
  if (!request.pdf.empty()) {
    args.push_back("-pdf");
    args.push_back(request.pdf);
  }
  args.push_back(request.file);
  return args;
}

bool RunHtmlPrint(const HtmlPrintRequest& request, std::string* error) {
  // A failure of the program itself is said by the program on its standard error: that text
  // becomes the error, so the caller can log it.
  const std::vector<std::string> args = HtmlPrintArguments(HtmlPrintProgram(), request);
  std::string said;
  std::string failure;
  const int code = RunProgramCapturingErrors(args, said, &failure);
  if (code == 0) return true;
  if (error)
    *error = !said.empty() ? said : !failure.empty() ? failure : args[0] + ": exit code " + std::to_string(code);
  return false;
}

bool IsPdfPath(const std::string& path) {
  return path.size() >= 4 && strcasecmp(path.c_str() + path.size() - 4, ".pdf") == 0;
}

}  // namespace tarn
