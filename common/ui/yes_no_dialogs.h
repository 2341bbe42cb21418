#pragma once
// Two message boxes whose answer the user can ask to have remembered. CYesNoAgainDialog is a
// resizable box that grows to fit its message, with the system box's button sets plus one
// with "Yes to All" and "No to All"; its "do not show again" choice is kept in the registry
// under the application key. CYesNoDontShowDlg asks Yes or No and keeps its choice in the
// profile section "DontShow".
#include <string>

#include <wx/dialog.h>

#include "common/control_logic.h"

class wxButton;
class wxCheckBox;
class wxStaticText;
class wxStaticBitmap;

namespace tarn {

enum class BoxIcon { None, Information, Question, Warning, Error };

class CYesNoAgainDialog : public wxDialog {
 public:
  CYesNoAgainDialog(const std::string& message, BoxIcon icon, const std::string& subkey,
                    const std::string& valueName, bool machineWide, wxWindow* parent,
                    int style, bool remember);

  // The answer (see YesNoAnswer); kAnswerRemembered without showing anything when the
  // answer is remembered.
  int DoModal();

  bool RemembersAnswer() const { return remember_; }
  bool IsChecked() const;
  void SetChecked(bool checked);
  // Ends the box as a click on one of the buttons (0-3: Yes to All, Yes, No, No to All).
  void PressButton(int index);
  wxButton* GetButton(int index) const { return buttons_[index]; }
  wxCheckBox* GetCheckBox() const { return check_; }
  // The growth that the message asked for.
  const BoxGrowth& GetGrowth() const { return growth_; }

 private:
  void ArrangeFor(const std::string& message);
  void OnButton(wxCommandEvent& event);
  void OnCloseBox(wxCloseEvent& event);
  int EscapeAnswer() const;

  YesNoButtons set_;
  std::string subkey_;
  std::string value_name_;
  bool machine_wide_ = false;
  bool remember_ = false;
  int check_state_ = 0;
  BoxGrowth growth_;
  wxButton* buttons_[4] = {};
  wxCheckBox* check_ = nullptr;
  wxStaticText* label_ = nullptr;
};

class CYesNoDontShowDlg : public wxDialog {
 public:
  explicit CYesNoDontShowDlg(wxWindow* parent);

  void SetCaption(const std::string& caption) { caption_ = caption; }
  void SetMessage(const std::string& message) { message_ = message; }
  void SetEntry(const std::string& entry) { entry_ = entry; }

  // 1 for Yes, 2 for No; 2 at once without showing anything when the entry is set.
  int DoModal();

  wxCheckBox* GetCheckBox() const { return check_; }
  // Ends the box as a click on Yes (true) or No.
  void Press(bool yes);

 private:
  void Answer(int answer);

  std::string caption_;
  std::string message_;
  std::string entry_;
  wxCheckBox* check_ = nullptr;
  wxStaticText* label_ = nullptr;
};

}  // namespace tarn
