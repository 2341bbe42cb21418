/*
 * Shows one group's header fields on a property grid, in a layout chosen by the standard, and
 * reads them back by the same category and caption names. OnInitDialog builds the rows and Save
 * copies them into the fields. In between, an edit of the EDIFACT visibility box arrives in
 * OnPropertyChanged, which locks or unlocks the General rows. readOnly_ remembers that lock, so
 * OnInitDialog has to run before edits arrive.
 */
#include "tools/group_sheet.h"

#include "document/envelope_property_keys.h"
#include "engine/edi_grp.h"
#include "engine/edi_keys.h"
#include "engine/edi_standard.h"
#include "engine/edi_standard_info.h"
#include "tools/tool_texts.h"

namespace tarn {

namespace {

namespace text = tooltext;

// Rows are found by these exact texts, so OnInitDialog and Save have to use the same constant for
// a row; ReadInto changes nothing when a name does not match.
constexpr char kGeneral[] = "General";
constexpr char kDelimiters[] = "Delimiters";
constexpr char kEdifact[] = "EDIFACT";
constexpr char kHL7[] = "HL7";
constexpr char kVisible[] = "Visible";
constexpr char kFunctionalId[] = "Functional ID Code";
constexpr char kSender[] = "Sender Identifier";
constexpr char kReceiver[] = "Receiver Identifier";
constexpr char kDate[] = "Date";
constexpr char kTime[] = "Time";
constexpr char kControl[] = "Control Number";
constexpr char kAgency[] = "Agency";
constexpr char kVersion[] = "Version";

constexpr char kLookType[] = "Functional Group Type";
constexpr char kLookSender[] = "Functional Group Sender";
constexpr char kLookReceiver[] = "Functional Group Receiver";
constexpr char kLookDate[] = "Functional Group Date";
constexpr char kLookTime[] = "Functional Group Time";
constexpr char kLookControl[] = "Functional Group Control Number";
constexpr char kLookVersion[] = "Functional Group Version";

}  // namespace

void CGrpGeneralProperty::OnInitDialog() {
  const CEDIStandardInfo* info = FindStandardInfo(standard);
  // A standard without info gives an empty list; the version combo then offers just the current
  // version, which AddComboProperty adds itself.
  versionOptions_ = info ? JoinOptions(info->GetReleases()) : std::string();
  grid_.Initialize(this);
  // Has to come before the rows, since each one is compared with the focus caption as it is added.
  grid_.SetFocusCaption(focusCaption);
  grid_.AddCategory(kGeneral, "General EDI group information");
  if (standard == EDIStandard::X12) {
    grid_.AddTextProperty(kGeneral, kFunctionalId, "Functional ID code [GS01]",
                          group ? group->GetProperty(EDIKey::kGroup) : std::string(), kLookType);
    grid_.AddTextProperty(kGeneral, kSender, "EDI group sender identifier [GS02]", senderId, kLookSender);
    grid_.AddTextProperty(kGeneral, kReceiver, "EDI group receiver identifier [GS03]", receiverId,
                          kLookReceiver);
    grid_.AddTextProperty(kGeneral, kDate, "EDI group date [GS04]", date, kLookDate);
    grid_.AddTextProperty(kGeneral, kTime, "EDI group time [GS05]", time, kLookTime);
    grid_.AddTextProperty(kGeneral, kControl, "EDI group control number (GCN) [GS06]", control, kLookControl);
    grid_.AddTextProperty(kGeneral, kAgency, "Responsible Agency Code [GS07]", agency,
                          "Responsible Agency Code");
    // Match character 0 asks for an equal option. A version outside the release list is added as a
    // further option, so opening and saving the page keeps it.
    grid_.AddComboProperty(kGeneral, kVersion, "EDI group version [GS08]", versionOptions_, version, 0, true,
                           kLookVersion);
    return;
  }
  if (standard == EDIStandard::EDIFACT) {
    AddSharedRows("EDI group control number (GCN)");
    grid_.AddCategory(kEdifact, "EDIFACT specific group information");
    grid_.AddCheckProperty(kEdifact, kVisible, "EDIFACT group visibility", visible != 0);
    if (!visible) SetGeneralReadOnly(true, text::kEdifactGroupHiddenNote);
    return;
  }
  AddSharedRows("EDI group control number");
  grid_.AddCategory(kDelimiters, "EDI delimiter information", kGeneral);
  AddHL7DelimiterRows(grid_, kDelimiters, {element, subElement, subSubElement, repeat, release});
  grid_.AddCategory(kHL7, "HL7 specific group information");
  grid_.AddCheckProperty(kHL7, kVisible, "HL7 group visibility", visible != 0);
  if (!visible) {
    SetGeneralReadOnly(true, text::kHL7GroupHiddenNote);
    // Locked directly and not through SetGeneralReadOnly, because readOnly_ stands for the General
    // category alone.
    grid_.SetCategoryReadOnly(kDelimiters, true, true, text::kHL7GroupHiddenNote, text::kReadOnlySuffix);
  }
  // The batch follows the envelope's visibility: its own switch is never editable.
  grid_.SetCategoryReadOnly(kHL7, true, true,
                            envelopeVisible ? text::kHL7EnvelopeVisibleNote : text::kHL7EnvelopeHiddenNote,
                            text::kReadOnlySuffix);
}

void CGrpGeneralProperty::AddSharedRows(const char* controlDescription) {
  grid_.AddTextProperty(kGeneral, kSender, "EDI group sender identifier", senderId, kLookSender);
  grid_.AddTextProperty(kGeneral, kReceiver, "EDI group receiver identifier", receiverId, kLookReceiver);
  // An HL7 batch header has neither version nor time: a batch shows only the fields it holds.
  const auto holds = [this](const char* key) { return !group || GroupHeaderHolds(*group, key); };
  // With no group there is no header to ask, so both optional rows appear.
  if (holds(EDIKey::kVersion))
    grid_.AddComboProperty(kGeneral, kVersion, "EDI group version", versionOptions_, version, 0, true,
                           kLookVersion);
  grid_.AddTextProperty(kGeneral, kDate, "EDI group date", date, kLookDate);
  if (holds(EDIKey::kTime)) grid_.AddTextProperty(kGeneral, kTime, "EDI group time", time, kLookTime);
  grid_.AddTextProperty(kGeneral, kControl, controlDescription, control, kLookControl);
}

// Locking and unlocking need the same note: the grid takes it off the description only if the
// description ends with it.
void CGrpGeneralProperty::SetGeneralReadOnly(bool readOnly, const char* note) {
  readOnly_ = readOnly;
  grid_.SetCategoryReadOnly(kGeneral, readOnly, readOnly, note, text::kReadOnlySuffix);
}

void CGrpGeneralProperty::OnPropertyChanged(const std::string& category, const std::string& caption,
                                            const std::string&) {
  if (category != kEdifact || caption != kVisible) return;
  // The new state is the opposite of readOnly_ and the edit's text is not looked at, so each call
  // has to stand for a real change of the box. Example: for a visible group readOnly_ is false;
  // clearing the box makes it true, which locks the rows and sets the box to false.
  SetGeneralReadOnly(!readOnly_, text::kEdifactGroupHiddenNote);
  grid_.SetPropertyCheck(kEdifact, kVisible, !readOnly_);
}

bool CGrpGeneralProperty::Save() {
  grid_.ReadInto(kGeneral, kSender, senderId);
  grid_.ReadInto(kGeneral, kReceiver, receiverId);
  grid_.ReadInto(kGeneral, kDate, date);
  grid_.ReadInto(kGeneral, kTime, time);
  grid_.ReadInto(kGeneral, kControl, control);
  // Only EDIFACT has a switch the user can change; for HL7 the field keeps the caller's value.
  if (standard == EDIStandard::EDIFACT) {
    bool checked = false;
    if (grid_.GetPropertyCheck(kEdifact, kVisible, checked) == kGridOk) visible = checked ? 1 : 0;
  }
  // A row the layout lacks, such as Agency outside X12, leaves the caller's value in the field.
  grid_.ReadInto(kGeneral, kAgency, agency);
  grid_.ReadInto(kGeneral, kVersion, version);
  // Checked before the group is written to, so that a sheet cancelled after the message
  // leaves the group as it was.
  if (version.empty()) {
    host.Tell(text::kVersionBlank);
    return false;
  }
  if (standard == EDIStandard::X12 && group) {
    std::string id;
    if (grid_.GetPropertyText(kGeneral, kFunctionalId, id) == kGridOk) group->SetProperty(EDIKey::kGroup, id);
  }
  if (standard == EDIStandard::HL7) {
    // Same order as the list OnInitDialog gives to AddHL7DelimiterRows; terminator is in neither
    // list.
    ReadHL7DelimiterRows(grid_, kDelimiters, {element, subElement, subSubElement, repeat, release});
  }
  return true;
}

}  // namespace tarn
