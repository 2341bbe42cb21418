#pragma once
// The group property page: the header of one functional group (X12 GS, EDIFACT UNG, HL7 batch)
// on one property grid. The caller fills the fields, builds the page, and after OK saves it
// and writes the fields back; the page sets the X12 functional identifier code itself.
#include <string>

#include "tools/property_grid_model.h"
#include "tools/property_pages.h"

class CEDIGrp;

namespace tarn {

class CGrpGeneralProperty : public CGridContainerWnd {
 public:
  CEDIGrp* group = nullptr;
  std::string focusCaption;
  std::string control, date, time, receiverId, senderId;
  int visible = 0;
  int envelopeVisible = 1;
  // HL7 delimiters in the FormatDelimiter texts.
  std::string element, terminator, subElement, subSubElement, release, repeat;
  std::string version, agency;
  int standard = 1;

  PropertyPageHost host;

  void OnInitDialog();
  void OnPropertyChanged(const std::string& category, const std::string& caption,
                         const std::string& text) override;
  // Reads the grid back; false (after "Version cannot be left blank.") keeps the sheet open.
  bool Save();

  CPropertyGridModel& Grid() { return grid_; }
  const CPropertyGridModel& Grid() const { return grid_; }

 private:
  void AddSharedRows(const char* controlDescription);
  void SetGeneralReadOnly(bool readOnly, const char* note);

  CPropertyGridModel grid_;
  std::string versionOptions_;
  bool readOnly_ = false;
};

}  // namespace tarn
