#pragma once
// The XML view (view mode 4): the whole file's XML export, shown as an indented tree page in
// the browser. Every update exports the complete file again, whatever node is selected. When
// the export fails the view says so and the window switches to the Text view.
// A cancelled export switches to the Text view without a word.
#include <string>

#include "views/ui/browser_view.h"

namespace tarn::ui {

class CXMLView : public CBrowserView {
 public:
  CXMLView(wxWindow* parent, CVeltraDoc* doc, IViewFrame* frame);
  // Deletes the view's page file.
  ~CXMLView() override;

  void OnUpdate(CDocView* sender, UpdateHint hint, const UpdatePayload& payload) override;
  // Exports the document and shows the page, on a job behind the progress dialog; false when
  // the export failed or was cancelled (the switch to the Text view is then on its way).
  bool RenderPage();

 private:
  void DeletePageFile();
  // Replaces the view by the Text view after the current event; `tell`: says first that the
  // export failed (not after a Cancel).
  void SwitchToText(bool tell);

  std::string page_file_;
};

}  // namespace tarn::ui
