#pragma once
// "Compare files": the user names a left and a right file (typed, picked from the open and
// recently used files, or browsed for). After OK the caller runs the comparison (RunCompare),
// which writes the difference report and hands its path on to be shown.
#include <functional>
#include <string>
#include <vector>

#include <wx/dialog.h>

class wxComboBox;

namespace tarn::ui {

class CDlgFileDiff : public wxDialog {
 public:
  // Shows a written report (the HTML view or the user's browser).
  using ShowReport = std::function<void(const std::string& reportPath)>;

  // `openFiles`: the paths of the open documents in their order; `recentFiles`: the
  // recent-file list; `documentPath`: the active document's file, empty when none.
  CDlgFileDiff(wxWindow* parent, const std::vector<std::string>& openFiles,
               const std::vector<std::string>& recentFiles, const std::string& documentPath, ShowReport show);

  wxComboBox* GetLeftBox() const { return m_left; }
  wxComboBox* GetRightBox() const { return m_right; }
  // Where the last report was written; empty before a comparison.
  const std::string& GetReportPath() const { return m_reportPath; }
  // The second file: the start value until OK took the box's one.
  const std::string& GetRightPath() const { return m_rightPath; }
  bool TransferDataToWindow() override;
  bool TransferDataFromWindow() override;
  // The work after OK: compares the two files on a worker thread (behind a progress dialog
  // with Cancel when it takes a while) and shows the report; false when no report could be
  // written (the error is shown). A comparison cancelled by the user shows nothing, leaves an
  // earlier report as it was and answers true.
  bool RunCompare();

 private:
  void FillLists(const std::vector<std::string>& openFiles, const std::vector<std::string>& recentFiles);
  void Browse(wxComboBox* box);

  wxComboBox* m_left = nullptr;
  wxComboBox* m_right = nullptr;
  ShowReport m_show;
  std::string m_leftPath;
  std::string m_rightPath;
  std::string m_reportPath;
};

}  // namespace tarn::ui
