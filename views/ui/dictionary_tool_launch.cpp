/*
 * Puts the configured tool's name in front of the given arguments and tries to start it. An empty
 * name counts as a failed start, and the error box is shown only outside quiet mode.
 */
#include "views/ui/dictionary_tool_launch.h"

#include <wx/msgdlg.h>

#include "common/control_logic.h"
#include "common/quiet.h"
#include "common/ui/wx_text.h"
#include "document/app_info.h"
#include "document/command_ids.h"
#include "document/doc_texts.h"
#include "document/doc_util.h"

namespace tarn::ui {

bool LaunchDictionaryTool(wxWindow* parent, const std::vector<std::string>& arguments) {
  const std::string tool = ConfiguredDictionaryTool();
  std::vector<std::string> argv{tool};
  argv.insert(argv.end(), arguments.begin(), arguments.end());
  std::string error;
  // The empty name is tested first, so nothing is started without one.
  if (!tool.empty() && StartProgram(argv, &error)) return true;
  if (!IsQuiet())
    wxMessageBox(ToWx(FormatDocText(doctext::kToolMissing, doctext::kLexdorExe, doctext::kLexdorTitle)),
                 kAppTitle, wxOK | wxICON_ERROR, parent);
  return false;
}

}  // namespace tarn::ui
