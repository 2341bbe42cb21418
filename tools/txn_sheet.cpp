/*
 * Fills the transaction property pages from the dictionary and the transaction, and takes the
 * user's entries back. On each page the caller sets the public fields, calls OnInitDialog, lets
 * the user edit and then calls Save. The three Save methods differ in reach: the general page also
 * writes into the first and last segments, the EDIFACT page only copies its grid into its fields,
 * and the HL7 page writes changed values straight into the first segment. Both grid pages find
 * their rows again by category and caption, so filling and saving must build these texts the same
 * way.
 */
#include "tools/txn_sheet.h"

#include <cctype>
#include <cstdio>
#include <cstdlib>

#include "dictionary/dct_format.h"
#include "dictionary/edi_bound_definitions.h"
#include "dictionary/edi_dictionary.h"
#include "dictionary/edi_dictionary_manager.h"
#include "engine/edi_keys.h"
#include "engine/edi_seg.h"
#include "engine/edi_standard.h"
#include "engine/edi_standard_info.h"
#include "engine/edi_txn.h"
#include "tools/tool_texts.h"

namespace tarn {

namespace {

namespace text = tooltext;

// Options of a code list of the dictionary: "(No Data)", then every "code=description" line.
std::string CodeListOptions(CEDIDictionary* dict, const char* elementId) {
  // The entries are joined with '|': lines "A=x" and "B=y" give "(No Data)|A=x|B=y". Without a
  // dictionary or the element, the first entry stands alone.
  std::string options = text::kNoData;
  if (!dict) return options;
  CEDIDictElem* elem = dict->GetElementSet(elementId);
  if (!elem) return options;
  elem->EnumerateCodes(
      [&](std::string_view line) {
        options += '|';
        options.append(line);
        return 0;
      },
      0);
  return options;
}

std::string CodeOptions(const CEDIDictElem& elem, int component) {
  std::vector<std::string> codes;
  elem.GetCodeList(component, codes);
  return JoinOptions(codes);
}

}  // namespace

std::vector<DictionaryTransactionSet> DictionaryTransactionSets(const CEDIDictionary& dictionary) {
  std::vector<DictionaryTransactionSet> sets;
  dictionary.EnumerateItems('T', [&](std::span<const unsigned char> record) {
    const unsigned char* p = record.data();
    // Identifier and group stand in the record itself as fixed-length text, while the title is a
    // number that the dictionary resolves to its text. All three are kept as strings of their own,
    // so the result does not refer to the record.
    sets.push_back({std::string(dct::Text(p + dct::kTxnId, dct::kTxnIdLen)),
                    dictionary.GetText(dct::U32(p + dct::kTxnTitle)),
                    std::string(dct::Text(p + dct::kTxnGroup, dct::kTxnGroupLen))});
    return 0;
  });
  return sets;
}

std::vector<std::string> DictionaryTransactionIds(const CEDIDictionary& dictionary) {
  std::vector<std::string> ids;
  for (DictionaryTransactionSet& set : DictionaryTransactionSets(dictionary)) ids.push_back(std::move(set.id));
  return ids;
}

// ---- X12 and the other standards --------------------------------------------------------------

bool CTxnGeneralProperty::ShowsVersion() const { return standard == EDIStandard::EDIFACT; }

void CTxnGeneralProperty::OnInitDialog() {
  const CEDIStandardInfo* info = FindStandardInfo(standard);
  versionOptions_ = info ? info->GetReleases() : std::vector<std::string>();
  OnVersionChanged(version);
  // The call above leaves the "(No dictionary)" entry when there is no dictionary, so the list is
  // empty only when a dictionary was found but lists no transactions. Then there is nothing to
  // choose from.
  if (standard != EDIStandard::EDIFACT && txnOptions_.empty()) chooseTxn = false;
  // Implementation convention references came with version 5010 ("005010").
  icRefShown_ = false;
  if (standard == EDIStandard::X12 && txn) {
    // Four characters from the third on are compared as a number: "005010" gives 5010 and shows
    // the field, "004010" gives 4010 and does not. Anything after the sixth character plays no
    // part. Without a transaction the field stays hidden.
    const std::string& v = txn->GetProperty(EDIKey::kVersion);
    if (v.size() > 2 && std::atoi(v.substr(2, 4).c_str()) > 4010) {
      icRefShown_ = true;
      icRef = txn->GetProperty(EDIKey::kIcRef);
    }
  }
}

void CTxnGeneralProperty::OnVersionChanged(const std::string& newVersion) {
  version = newVersion;
  std::string_view name = newVersion;
  // X12 dictionaries are looked up without the first two characters of the version: "005010"
  // becomes "5010".
  if (standard == EDIStandard::X12 && name.size() > 2) name.remove_prefix(2);
  txnOptions_.clear();
  txnTitles_.clear();
  txnGroups_.clear();
  CEDIDictionary* dict =
      name.empty() || !dictionaries ? nullptr : GetDictionaryWithDownload(*dictionaries, standard, name);
  if (!dict) {
    // The placeholder gets an empty title and group, because the three lists are read with one
    // common index and must keep the same length.
    txnOptions_.push_back(text::kNoDictionary);
    txnTitles_.emplace_back();
    txnGroups_.emplace_back();
    return;
  }
  for (DictionaryTransactionSet& set : DictionaryTransactionSets(*dict)) {
    txnOptions_.push_back(std::move(set.id));
    txnTitles_.push_back(std::move(set.title));
    txnGroups_.push_back(std::move(set.group));
  }
}

// Set "850" with the title "Purchase Order" gives "850 - Purchase Order"; an index past the end
// gives an empty text.
std::string CTxnGeneralProperty::TxnLabel(std::size_t n) const {
  if (n >= txnOptions_.size()) return {};
  if (txnTitles_[n].empty()) return txnOptions_[n];
  return txnOptions_[n] + " - " + txnTitles_[n];
}

namespace {

bool BeginsWithNoCase(std::string_view text, std::string_view start) {
  if (start.size() > text.size()) return false;
  // std::tolower is undefined for negative values other than EOF, so each char goes through
  // unsigned char first. An empty start would match any text; FindTxnOption rules that out before
  // it gets here.
  for (std::size_t i = 0; i < start.size(); ++i)
    if (std::tolower(static_cast<unsigned char>(text[i])) != std::tolower(static_cast<unsigned char>(start[i])))
      return false;
  return true;
}

int FirstBeginningWith(const std::vector<std::string>& texts, std::string_view start) {
  for (std::size_t i = 0; i < texts.size(); ++i)
    if (BeginsWithNoCase(texts[i], start)) return static_cast<int>(i);
  return -1;
}

}  // namespace

int CTxnGeneralProperty::FindTxnOption(std::string_view typed) const {
  if (typed.empty()) return -1;
  // The whole list is tried by identifier before any title is looked at. With "810 - Invoice" and
  // "850 - Purchase Order", typing "8" finds option 0 and "pur" finds option 1.
  const int byId = FirstBeginningWith(txnOptions_, typed);
  return byId >= 0 ? byId : FirstBeginningWith(txnTitles_, typed);
}

int CTxnGeneralProperty::InitialTxnOption() const {
  for (std::size_t i = 0; i < txnOptions_.size(); ++i)
    if (txnOptions_[i] == txnId) return static_cast<int>(i);
  // Without a dictionary its one entry stands selected.
  if (txnOptions_.size() == 1 && txnOptions_[0] == text::kNoDictionary) return 0;
  // An existing transaction whose set is not listed gets no selection, so that no other set is put
  // in its place. Only a new one falls back to its group, and an empty group code must not match
  // sets that have no group.
  if (!newTxn || groupCode.empty()) return -1;
  for (std::size_t i = 0; i < txnGroups_.size(); ++i)
    if (txnGroups_[i] == groupCode) return static_cast<int>(i);
  return -1;
}

bool CTxnGeneralProperty::Save() {
  // The "(No dictionary)" entry counts as an option too, so an empty identifier is refused even
  // when there is no dictionary. This check comes before any write, so a refused Save leaves the
  // segments as they were.
  if (chooseTxn && txnId.empty() && !txnOptions_.empty()) {
    host.Tell(text::kSelectTransaction);
    return false;
  }
  if (!txn) return true;
  // icRef is loaded from the transaction only when the field is shown; writing it in other cases
  // could replace the stored reference with an empty text. Element indexes count from 0, so 2 is
  // ST03.
  if (icRefShown_) {
    txn->SetProperty(EDIKey::kIcRef, icRef);
    if (CEDISeg* st = txn->GetFirstSegment()) st->SetElement(2, icRef);
  }
  // Index 1 of the closing segment is SE02, which repeats the control number of ST02.
  if (standard == EDIStandard::X12)
    if (CEDISeg* se = txn->GetLastSegment()) se->SetElement(1, control);
  return true;
}

// ---- EDIFACT ----------------------------------------------------------------------------------

namespace {

// These names are lookup keys as well as headings: OnInitDialog adds rows under them and Save asks
// for the same category and caption. Both sides must keep using the same constant.
constexpr char kMessageId[] = "Message Identitifier";
constexpr char kTransfer[] = "Status of Transfer";
constexpr char kSubset[] = "Message Subset Identitifier";
constexpr char kGuideline[] = "Message Implementation Guideline Identification";
constexpr char kScenario[] = "Scenario Identification";
constexpr char kTransaction[] = "Transaction";
constexpr char kFirstLast[] = "First and Last Transfer";
constexpr char kSubsetAgency[] = "Subset Controlling Agency, Coded";
constexpr char kGuidelineAgency[] = "Message Implementation Guideline Controlling Agency, Coded";
constexpr char kScenarioAgency[] = "Scenario Identification Controlling Agency, Coded";

// The text rows of the page: category, caption, description and the field.
struct EdifactTextRow {
  const char* category;
  const char* caption;
  const char* description;
  // A pointer to member lets one table serve both ways: OnInitDialog reads this->*field into the
  // row and Save writes the row back into it.
  std::string CEdifactTxnGeneralPage::*field;
};
using P = CEdifactTxnGeneralPage;
// The rows are added in this order. The control number's entry also places the Transaction and
// Version rows, which OnInitDialog inserts right after it, so removing that entry would drop those
// two as well.
const EdifactTextRow kEdifactTextRows[] = {
    {kMessageId, "Control Number", "EDI document control number (DCN) [UNH0101]", &P::control},
    {kMessageId, "Common Access Reference", "Common access reference [UNH0301]", &P::reference},
    {kMessageId, "Code List Directory Version", "The code list directory version number [UNH0206]",
     &P::codeListDirectory},
    {kMessageId, "Association Assigned Code", "The association assigned code [UNH0205]", &P::agencyCode},
    {kMessageId, "Message Type Sub-Function Identification",
     "The message type sub-function identification [UNH0207]", &P::subFunction},
    {kTransfer, "Sequence of Transfers", "The sequence of transfers [UNH0401]", &P::sequence},
    {kSubset, "Message Subset Identification", "The message subset identification [UNH0501]", &P::subsetId},
    {kSubset, "Message Subset Version Number", "The message subset version number [UNH0502]",
     &P::subsetVersion},
    {kSubset, "Message Subset Release Number", "The message subset release number [UNH0503]",
     &P::subsetRelease},
    {kGuideline, "Message Implementation Guideline", "The message implementation guideline [UNH0601]",
     &P::migId},
    {kGuideline, "Message Implementation Guideline Version Number",
     "The message implementation guideline version number [UNH0602]", &P::migVersion},
    {kGuideline, "Message Implementation Guideline Release Number",
     "The message implementation guideline release number [UNH0603]", &P::migRelease},
    {kScenario, "Scenario identification", "The scenario identification [UNH0701]", &P::scenarioId},
    {kScenario, "Scenario Identification Version Number",
     "The scenario identification version number [UNH0702]", &P::scenarioVersion},
    {kScenario, "Scenario Identification Release Number",
     "The scenario identification release number [UNH0703]", &P::scenarioRelease},
};

// The coded rows whose options come from a code list (match '=').
struct EdifactCodeRow {
  const char* category;
  const char* caption;
  const char* description;
  // Identifier of the dictionary element whose codes become the row's options.
  const char* element;
  std::string CEdifactTxnGeneralPage::*field;
  // Chooses the separator Save hands to GetPropertyText: '=' when true, 0 when false.
  bool cutAtEquals;
};
const EdifactCodeRow kEdifactCodeRows[] = {
    {kTransfer, kFirstLast, "The first and last transfer [UNH0402]", "0073", &P::firstLast, false},
    {kSubset, kSubsetAgency, "The subset controlling agency, coded [UNH0504]", "0051", &P::subsetAgency,
     true},
    {kGuideline, kGuidelineAgency, "The message implementation guideline controlling agency, coded [UNH0604]",
     "0051", &P::migAgency, true},
    {kScenario, kScenarioAgency, "The scenario identification controlling agency, coded [UNH0704]", "0051",
     &P::scenarioAgency, true},
};

}  // namespace

// The coded fields start out with the text of the first option that CodeListOptions offers, so a
// page whose caller sets none of them opens on "(No Data)".
CEdifactTxnGeneralPage::CEdifactTxnGeneralPage()
    : firstLast(text::kNoData),
      subsetAgency(text::kNoData),
      migAgency(text::kNoData),
      scenarioAgency(text::kNoData) {}

void CEdifactTxnGeneralPage::OnInitDialog() {
  CEDIDictionary* dict = txn ? txn->GetDictionary() : nullptr;
  // A group whose version has no dictionary: the message's own version (UNH) may have one.
  if (!dict && dictionaries && !version.empty()) dict = GetDictionaryWithDownload(*dictionaries, standard, version);
  const CEDIStandardInfo* info = FindStandardInfo(standard);
  // For a standard without known releases the message's own version is the only choice.
  const std::string versions = info ? JoinOptions(info->GetReleases()) : version;
  // Without any dictionary, "(No dictionary)" keeps the message type the transaction has.
  const std::string ids = dict ? JoinOptions(DictionaryTransactionIds(*dict)) : std::string(text::kNoDictionary);
  // This must come before the rows are added, since the Transaction row takes txnId as its value.
  // Until Save the field then holds the placeholder and not a message type.
  if (!dict) txnId = text::kNoDictionary;

  grid_.Initialize(this);
  grid_.AddCategory(kMessageId, "General message identitifier information");
  grid_.AddCategory(kTransfer, "Status of transfer information");
  grid_.AddCategory(kSubset, "Message subset identitifier information");
  grid_.AddCategory(kGuideline, "Message implementation guideline identification");
  grid_.AddCategory(kScenario, "Scenario identification");
  for (const EdifactTextRow& r : kEdifactTextRows) {
    grid_.AddTextProperty(r.category, r.caption, r.description, this->*r.field);
    // The member pointer identifies the control number's row, whatever its caption says.
    if (r.field == &P::control) {
      grid_.AddComboProperty(kMessageId, kTransaction, "The message transaction type [UNH0102]", ids, txnId,
                             0, false);
      grid_.AddComboProperty(kMessageId, "Version", "The message version [UNH0202]", versions, version, 0,
                             false);
    }
  }
  for (const EdifactCodeRow& r : kEdifactCodeRows) {
    const std::string& value = this->*r.field;
    grid_.AddComboProperty(r.category, r.caption, r.description, CodeListOptions(dict, r.element), value, '=',
                           false);
    std::string shown;
    grid_.GetPropertyText(r.category, r.caption, shown);
    // An empty value (or none of the codes) shows "(No Data)".
    if (shown.empty()) grid_.SetPropertyText(r.category, r.caption, text::kNoData);
  }
}

bool CEdifactTxnGeneralPage::Save() {
  std::string chosen;
  // The choice is checked before any field is read back, so a refused Save leaves the page's
  // fields unchanged.
  grid_.GetPropertyText(kMessageId, kTransaction, chosen);
  if (chosen.empty()) {
    host.Tell(text::kSelectTransaction);
    return false;
  }
  // The placeholder is only a display text and must not end up as the message type, so the type is
  // taken from the transaction again.
  if (chosen != text::kNoDictionary) txnId = chosen;
  else if (txn) txnId = txn->GetProperty(EDIKey::kTxn);
  grid_.GetPropertyText(kMessageId, "Version", version);
  for (const EdifactTextRow& r : kEdifactTextRows)
    grid_.GetPropertyText(r.category, r.caption, this->*r.field);
  for (const EdifactCodeRow& r : kEdifactCodeRows)
    grid_.GetPropertyText(r.category, r.caption, this->*r.field, r.cutAtEquals ? '=' : 0);
  return true;
}

// ---- HL7 --------------------------------------------------------------------------------------

namespace {

constexpr char kMessageSegment[] = "Message Segment";
constexpr char kDelimiters[] = "Delimiters";
// This name and the field separator's below are compared with element titles from the dictionary,
// so they must match those titles exactly, including case.
constexpr char kEncodingCharacters[] = "Encoding Characters";
constexpr char kFieldSeparator[] = "Field Separator";

// The category of a composite element: its identifier and its 1-based position.
std::string CompositeCategory(const CEDIDictElem& elem, int position) {
  // The position keeps two fields of the same composite apart: identifier "XYZ" at positions 9 and
  // 10 gives "XYZ09" and "XYZ10".
  char number[16];
  std::snprintf(number, sizeof number, "%02d", position);
  return std::string(elem.GetId()) + number;
}

// Calls `visit(position, definition)` for every element of the MSH segment's definition.
template <typename Visit>
void ForEachMshElement(const CEDITxn* txn, Visit visit) {
  // Without a transaction, a first segment or its definition nothing is visited, so the visitors
  // below may use their own msh pointer unchecked. The position passed on counts from 0, and
  // elements without a definition are left out.
  const CEDISeg* msh = txn ? txn->GetFirstSegment() : nullptr;
  const CEDIDictSeg* def = msh ? DefinitionOf(*msh) : nullptr;
  if (!def) return;
  for (int i = 0; i < def->GetElementCount(); ++i)
    if (CEDIDictElem* elem = def->GetElementDef(i)) visit(i, *elem);
}

}  // namespace

void CHL7TxnGeneralPage::OnInitDialog() {
  grid_.Initialize(this);
  grid_.AddCategory(kMessageSegment, "Message segment information");
  // Captions from an earlier opening must go, or Save could look up rows that this grid does not
  // have.
  rowCaptions_.clear();
  const CEDISeg* msh = txn ? txn->GetFirstSegment() : nullptr;
  ForEachMshElement(txn, [&](int i, CEDIDictElem& elem) {
    const std::string title = elem.GetTitle();
    if (elem.GetComponentCount() <= 1) {
      // The encoding characters are split into one row per delimiter. The return ends only this
      // visit, and the field gets no entry in rowCaptions_.
      if (title == kEncodingCharacters) {
        grid_.AddCategory(kDelimiters, "HL7 delimiter information");
        AddHL7DelimiterRows(grid_, kDelimiters, {element, subElement, subSubElement, repeat, release});
        return;
      }
      // Rows are found by caption: an element whose title an earlier one has already taken
      // gets its field number added, so that each field keeps a row of its own.
      std::string caption = title;
      // A second element with the same title at index 11 gets " (12)" added. The map remembers the
      // caption used, because Save cannot tell it from the title alone.
      if (grid_.FindRow(kMessageSegment, caption)) caption += " (" + std::to_string(i + 1) + ")";
      rowCaptions_[i] = caption;
      const std::string value(msh->GetElement(i));
      if (elem.HasCodeList(0))
        grid_.AddComboProperty(kMessageSegment, caption, title, CodeOptions(elem, 0), value, '=', true);
      else
        grid_.AddTextProperty(kMessageSegment, caption, title, value);
      return;
    }
    const std::string category = CompositeCategory(elem, i + 1);
    grid_.AddCategory(category, title);
    for (int c = 0; c < elem.GetComponentCount(); ++c) {
      const char* component = elem.GetComponentTitle(c);
      // A component without a title gets an empty caption; Save looks it up by the same empty
      // text.
      const std::string caption = component ? component : std::string();
      const std::string value(msh->GetComponent(i, c));
      if (elem.HasCodeList(c))
        grid_.AddComboProperty(category, caption, caption, CodeOptions(elem, c), value, '=', true);
      else
        grid_.AddTextProperty(category, caption, caption, value);
    }
  });
}

bool CHL7TxnGeneralPage::Save() {
  CEDISeg* msh = txn ? txn->GetFirstSegment() : nullptr;
  // Walks the same definition as OnInitDialog, so each position leads back to the row that was
  // made for it.
  ForEachMshElement(txn, [&](int i, CEDIDictElem& elem) {
    const std::string title = elem.GetTitle();
    std::string value;
    if (elem.GetComponentCount() <= 1) {
      if (title == kEncodingCharacters) {
        // The element separator is MSH-1's, read there.
        std::string fieldSeparator = element;
        // The element separator is read into a local copy, so this branch leaves the member alone.
        ReadHL7DelimiterRows(grid_, kDelimiters,
                             {fieldSeparator, subElement, subSubElement, repeat, release});
        // The order is fixed by HL7 for MSH-2: component, repetition, escape and subcomponent,
        // commonly ^~\&. A delimiter that parses to zero is left out, and the ones after it move
        // up.
        std::string encoding;
        for (const std::string* d : {&subElement, &repeat, &release, &subSubElement})
          if (const char byte = ParseDelimiter(*d)) encoding += byte;
        if (msh->GetElement(i) != encoding) msh->SetElement(i, encoding);
        return;
      }
      // The order of these conditions matters: GetPropertyText fills value, which may be compared
      // only after it reports kGridOk. An element without a remembered caption is skipped, and an
      // unchanged value is not written.
      const auto caption = rowCaptions_.find(i);
      if (caption != rowCaptions_.end() &&
          grid_.GetPropertyText(kMessageSegment, caption->second, value, '=') == kGridOk &&
          msh->GetElement(i) != value)
        msh->SetElement(i, value);
      // The separator has a row among the delimiters too, and the page's element field is taken
      // from that one.
      if (title == kFieldSeparator) grid_.ReadInto(kDelimiters, text::kRowElement, element);
      return;
    }
    // The category must be built with the same 1-based position as in OnInitDialog, otherwise none
    // of the component rows would be found.
    const std::string category = CompositeCategory(elem, i + 1);
    for (int c = 0; c < elem.GetComponentCount(); ++c) {
      const char* component = elem.GetComponentTitle(c);
      if (grid_.GetPropertyText(category, component ? component : "", value, '=') == kGridOk &&
          msh->GetComponent(i, c) != value)
        msh->SetValue(i, c, 0, value);
    }
  });
  return true;
}

}  // namespace tarn
