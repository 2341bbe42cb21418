#pragma once
// How the document asks and tells the user: the window shows a box, batch runs and tests
// answer with the preset answer and keep the text (the batch job writes it to its log).
#include <functional>
#include <string>

namespace tarn {

enum class DocIcon { Information, Error, Question, Warning };
enum class DocButtons { Ok, YesNo, YesNoCancel };
enum class DocAnswer { Ok, Yes, No, Cancel };

struct DocPrompt {
  std::string text;
  DocIcon icon = DocIcon::Information;
  DocButtons buttons = DocButtons::Ok;
  DocAnswer preset = DocAnswer::Ok;  // the answer of a quiet run, and the preselected button
  std::string caption;               // empty: the program's title
};

using DocReporter = std::function<DocAnswer(const DocPrompt&)>;

}  // namespace tarn
