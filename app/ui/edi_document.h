#pragma once
// The window side of the EDI document: opening a file into the GUI-free document and showing
// the document's questions and messages in message boxes.
#include <functional>
#include <memory>
#include <string>

#include "common/background_job.h"
#include "document/veltra_doc.h"

namespace tarn::ui {

// Shows a document's message or question in a box (none while the quiet flag is set, which
// answers with the preset). The preset is also the button Enter presses.
DocAnswer ShowDocPrompt(const DocPrompt& prompt);

// A question whose quiet answer is not the one Enter should give (the close question's quiet
// answer throws the changes away; its default button saves them), and whose buttons say
// what they do. Empty labels keep Yes and No.
struct DocButtonLook {
  DocAnswer default_button = DocAnswer::Ok;
  std::string yes_label;
  std::string no_label;
};
DocAnswer ShowDocQuestion(const DocPrompt& prompt, const DocButtonLook& look);

// While the window is up, script errors of the rendering templates show in a box titled
// "Error" and the renderer's warnings in a warning box (a quiet run logs them instead).
// Removed again when the window goes.
void InstallWindowMessageHandlers(std::function<void(const std::string&)> showStatus);
void RemoveWindowMessageHandlers();

// A document for the file, read, parsed and bound to the dictionaries of `dictionaries`; null with a message
// naming the file when it cannot be read, or null with no message when the document refused
// it (no interchange in it) and has said so itself, or when the user cancelled the parse (then
// `cancelled` is set). Data with problems opens: its messages stay on the model.
std::unique_ptr<CVeltraDoc> OpenEdiDocument(CEDIDictionaryManager* dictionaries, const std::string& path,
                                            std::string* error, bool* cancelled = nullptr);

// Runs the open's work and waits for it: true when it was not cancelled. The window shows a
// progress box with Cancel (the default, with none set); tests answer for the user.
using OpenJobRunner = std::function<bool(CBackgroundJob& job)>;
void SetOpenJobRunner(OpenJobRunner runner);

}  // namespace tarn::ui
