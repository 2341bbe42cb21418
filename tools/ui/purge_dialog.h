#pragma once
// "Purge": lists every interchange of a file; the user deletes rows. After OK the caller removes
// from the file every interchange that is no longer listed (ApplyPurge). Cancel leaves the file
// as it was.
#include <functional>
#include <vector>

#include <wx/dialog.h>

class CEDIEnv;
class CEDIFile;
class wxButton;
class wxListCtrl;

namespace tarn::ui {

class CEDIPurge : public wxDialog {
 public:
  // `beforePurge` (when given) runs on OK just before the first interchange is removed, so
  // that nothing still shows an interchange about to go.
  CEDIPurge(wxWindow* parent, CEDIFile& file, std::function<void()> beforePurge = {});

  wxListCtrl* GetList() const { return m_list; }
  wxButton* GetRemoveButton() const { return m_remove; }
  // Removes every selected row from the list (the file is not touched yet).
  void DeleteSelected();
  // OK: the interchanges still listed are the ones to keep.
  bool TransferDataFromWindow() override;
  // The work after OK: removes from the file the interchanges OK did not keep (every one is
  // kept until OK), after `beforePurge` when one goes; the number removed.
  int ApplyPurge();

 private:
  void FillList();

  CEDIFile& m_file;
  std::function<void()> m_beforePurge;
  wxListCtrl* m_list = nullptr;
  wxButton* m_remove = nullptr;
  std::vector<const CEDIEnv*> m_kept;
};

}  // namespace tarn::ui
