#pragma once
// "Purge": lists every interchange of a file; the user deletes rows, and OK removes from the
// file every interchange that is no longer listed. Cancel leaves the file as it was.
#include <functional>

#include <wx/dialog.h>

class CEDIFile;
class wxListCtrl;

namespace tarn::ui {

class CEDIPurge : public wxDialog {
 public:
  // `beforePurge` (when given) runs on OK just before the first interchange is removed, so
  // that nothing still shows an interchange about to go.
  CEDIPurge(wxWindow* parent, CEDIFile& file, std::function<void()> beforePurge = {});

  wxListCtrl* GetList() const { return m_list; }
  // Removes every selected row from the list (the file is not touched yet).
  void DeleteSelected();
  // Removes the unlisted interchanges from the file (after `beforePurge` when one goes); the
  // number removed.
  int ApplyPurge();

 private:
  void FillList();

  CEDIFile& m_file;
  std::function<void()> m_beforePurge;
  wxListCtrl* m_list = nullptr;
};

}  // namespace tarn::ui
