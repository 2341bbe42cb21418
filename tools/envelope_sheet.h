#pragma once
// The envelope property page: the header of one interchange of any standard (addressing,
// general data, delimiters and security) on one property grid. The caller fills the fields
// from the interchange, builds the page, lets the user edit the grid and, after OK, saves the
// page and writes the fields back; the page writes the security and standard-specific
// properties into the interchange itself.
#include <string>
#include <vector>

#include "tools/property_grid_model.h"
#include "tools/property_pages.h"

class CEDIEnv;

namespace tarn {

struct EnvelopeRefs;

class CEnvGeneralPage : public CGridContainerWnd {
 public:
  // Fields the caller sets and reads (delimiters in the FormatDelimiter texts).
  CEDIEnv* env = nullptr;
  std::string focusCaption;
  bool newEnvelope = false;
  std::string control, date, time, version, ack, test;
  std::string senderId, senderQual, receiverId, receiverQual;
  std::string terminator, element, subElement, subSubElement, release, repeat, decimal;
  int standard = 1;
  std::string charset;  // EDIFACT syntax identifier
  int hl7Visible = 1;

  PropertyPageHost host;

  // "Envelope Properties", or "New Envelope Properties" for a new interchange.
  std::string SheetTitle() const;
  // Builds the categories and rows of the standard.
  void OnInitDialog();
  void OnPropertyChanged(const std::string& category, const std::string& caption,
                         const std::string& text) override;
  // Asks whether the standard's recommended delimiters are wanted and fills the delimiter rows.
  void OfferStandardDelimiters();
  // Reads the grid back into the fields and writes the page's own properties; no check fails.
  bool Save();
  // The message that stops OK (a blank party, clashing delimiters), or empty.
  std::string RefusedBeforeSave() const;

  CPropertyGridModel& Grid() { return grid_; }
  const CPropertyGridModel& Grid() const { return grid_; }
  bool HL7ReadOnly() const { return hl7ReadOnly_; }

  // The 14 character-set options (each followed by two tabs).
  static const std::vector<std::string>& CharsetOptions();

 private:
  void BuildVersionOptions();
  void BuildQualifierOptions();
  void AddRows();
  void AddAddressingRows(const EnvelopeRefs& refs);
  void AddGeneralRows(const EnvelopeRefs& refs);
  void AddCharsetRow();
  void AddX12Rows();
  void AddEdifactRows();
  void AddTradacomsRows();
  void AddHL7Rows();
  void AddRawEnvelopeRows();
  bool SaveRawEnvelope();
  bool Holds(const char* key) const;
  void AddEdifactExtras();
  void AddDelimiterRow(const char* caption, const char* description, const std::string& value);
  void AddKeptCombo(const std::string& category, const std::string& caption, const std::string& description,
                    const std::string& options, const std::string& value, char match,
                    const std::string& lookup);
  void SetHL7ReadOnly(bool readOnly);
  std::string StandardOptions() const;
  std::string EnvText(const char* key) const;
  std::string Text(const char* category, const char* caption, char cut = 0) const;
  void SetEnvProperty(const char* key, const char* category, const char* caption) const;
  void SaveDelimiters(bool withRelease, bool withDecimal, bool withSubSub);

  CPropertyGridModel grid_;
  std::string versionOptions_;
  std::string qualifierOptions_;
  std::string senderQualText_, receiverQualText_;
  bool hl7ReadOnly_ = false;
};

// The text of a standard id on the sheet ("ANSI X12", "UN/EDIFACT", "HL7", else
// "ANA TRADACOMS"), and back (0 for a text that names none).
std::string EnvelopeStandardText(int standard);
int EnvelopeStandardId(const std::string& text, bool withHL7);

}  // namespace tarn
