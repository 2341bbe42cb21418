#pragma once
// The xdotool commands the window tests give the file choosers and the program's message boxes
// (ChooserInput and XdoToolRun run them).
#include <string>
#include <vector>

namespace tarn::ui::test {

// Begins an action that is no xdotool command: ChooserInput waits there until the chooser's
// focused text field reads the text after it, and types it again when it does not.
inline constexpr const char* kExpectText = "=expect ";
inline std::string ExpectText(const std::string& text) { return kExpectText + text; }

// xdotool commands that replace the text of the chooser's name field with `path` and press
// Enter once the field reads it (the Save chooser: the name field has the focus, and a typed
// path names its folder too).
inline std::vector<std::string> TypeName(const std::string& path) {
  return {"key ctrl+a sleep 0.2", "type --delay 15 '" + path + "'", ExpectText(path), "sleep 0.4 key Return"};
}
// Commands that open the chooser's location field (Ctrl+L), type `path` there and press Enter
// once the field reads it (the Open chooser and the folder browser).
inline std::vector<std::string> TypeLocation(const std::string& path) {
  return {"key ctrl+l sleep 0.3 key ctrl+a", "type --delay 15 '" + path + "'", ExpectText(path), "sleep 0.4 key Return"};
}
// Commands that wait for the program's message box, give it the focus and press `key` there.
inline std::vector<std::string> AnswerBox(const std::string& key) {
  return {"search --sync --onlyvisible --name '^Corvane Tarnwell$' windowfocus --sync %1 mousemove --window %1 10 10 "
          "sleep 0.4 key " + key};
}

}  // namespace tarn::ui::test
