#include "views/ui/dictionary_tool_launch.h"

#include <wx/msgdlg.h>

#include "app/app_info.h"
#include "app/command_ids.h"
#include "app/doc_texts.h"
#include "app/doc_util.h"
#include "common/control_logic.h"
#include "common/quiet.h"
#include "common/ui/wx_text.h"

namespace tarn::ui {

bool LaunchDictionaryTool(wxWindow* parent, const std::vector<std::string>& arguments) {
  const std::string tool = ConfiguredDictionaryTool();
  std::vector<std::string> argv{tool};
  argv.insert(argv.end(), arguments.begin(), arguments.end());
  std::string error;
  if (!tool.empty() && StartProgram(argv, &error)) return true;
  if (!IsQuiet())
    wxMessageBox(ToWx(FormatDocText(doctext::kToolMissing, doctext::kLexdorExe, doctext::kLexdorTitle)),
                 kAppTitle, wxOK | wxICON_ERROR, parent);
  return false;
}

}  // namespace tarn::ui
