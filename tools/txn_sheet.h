#pragma once
// The transaction property pages: the general page of X12 and the other standards (set
// identifier, control number, version, implementation convention reference), the EDIFACT page
// (the UNH data on a property grid) and the HL7 page (the MSH fields on a property grid built
// from the segment's dictionary definition). The caller keeps the page of the transaction's
// standard, fills its fields, builds it and writes the fields back after OK; the pages write
// some values into the transaction's segments themselves.
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "tools/property_grid_model.h"
#include "tools/property_pages.h"

class CEDIDictionary;
class CEDIDictionaryManager;
class CEDITxn;

namespace tarn {

// X12 and every standard but EDIFACT and HL7.
class CTxnGeneralProperty {
 public:
  CEDITxn* txn = nullptr;
  std::string control, txnId, icRef, version;
  std::string groupCode;  // the functional identifier of the transaction's group (GS01)
  int standard = 1;
  bool chooseTxn = true;  // the user may choose the transaction set
  bool newTxn = false;
  // The manager a version's transactions are listed from (the document's, not owned; null:
  // none, the list says there is no dictionary).
  CEDIDictionaryManager* dictionaries = nullptr;

  PropertyPageHost host;

  void OnInitDialog();
  // Fills the transaction list from the dictionary of (standard, version).
  void OnVersionChanged(const std::string& newVersion);
  // False (after "A transaction must be selected.") keeps the sheet open.
  bool Save();

  const std::vector<std::string>& VersionOptions() const { return versionOptions_; }
  const std::vector<std::string>& TxnOptions() const { return txnOptions_; }
  // What the list shows for option n: the identifier and, when the dictionary has one, its title.
  std::string TxnLabel(std::size_t n) const;
  // The option typing finds: the first whose identifier begins with the typed text, else the
  // first whose title does (case ignored); -1 for none.
  int FindTxnOption(std::string_view typed) const;
  // The option selected on opening: the transaction's own set; for a new transaction whose set
  // is not in the list, the first set of its group's functional identifier; -1 for none.
  int InitialTxnOption() const;
  bool ShowsVersion() const;
  bool ShowsTxn() const { return chooseTxn; }
  bool ShowsIcRef() const { return icRefShown_; }

 private:
  std::vector<std::string> versionOptions_;
  std::vector<std::string> txnOptions_;
  std::vector<std::string> txnTitles_, txnGroups_;  // beside txnOptions_
  bool icRefShown_ = false;
};

class CEdifactTxnGeneralPage : public CGridContainerWnd {
 public:
  CEDITxn* txn = nullptr;
  // Where the message's own version finds its dictionary when its group's version has none
  // (null: only the transaction's dictionary counts).
  CEDIDictionaryManager* dictionaries = nullptr;
  int standard = 2;
  std::string version;  // "D.96A"
  std::string control, txnId, reference, codeListDirectory, agencyCode, subFunction;
  std::string sequence, firstLast;
  std::string subsetId, subsetVersion, subsetRelease, subsetAgency;
  std::string migId, migVersion, migRelease, migAgency;
  std::string scenarioId, scenarioVersion, scenarioRelease, scenarioAgency;

  PropertyPageHost host;

  CEdifactTxnGeneralPage();
  void OnInitDialog();
  bool Save();

  CPropertyGridModel& Grid() { return grid_; }
  const CPropertyGridModel& Grid() const { return grid_; }

 private:
  CPropertyGridModel grid_;
};

class CHL7TxnGeneralPage : public CGridContainerWnd {
 public:
  CEDITxn* txn = nullptr;
  int standard = 3;
  std::string version;
  // Delimiters in the FormatDelimiter texts; the terminator has no row.
  std::string element, subElement, subSubElement, release, repeat, terminator;

  PropertyPageHost host;

  void OnInitDialog();
  bool Save();

  CPropertyGridModel& Grid() { return grid_; }
  const CPropertyGridModel& Grid() const { return grid_; }

 private:
  CPropertyGridModel grid_;
  std::map<int, std::string> rowCaptions_;  // the "Message Segment" row of each simple field
};

// A transaction definition as a dictionary lists it: identifier, title, functional group code.
struct DictionaryTransactionSet {
  std::string id, title, group;
};
// Every transaction definition of a dictionary, in its order.
std::vector<DictionaryTransactionSet> DictionaryTransactionSets(const CEDIDictionary& dictionary);
// Their identifiers alone.
std::vector<std::string> DictionaryTransactionIds(const CEDIDictionary& dictionary);

}  // namespace tarn
