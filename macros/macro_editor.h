// The work behind the macro editor and manager dialogs, without a window: the editor's values,
// its checks and refusals, and the rows the manager lists.
#pragma once

#include <string>
#include <vector>

#include "macros/macro_store.h"

class CEDIDictionaryManager;

// The values the editor shows and hands back.
struct MacroEditorValues {
  std::string standard;  // macro-key name: X12, EDIFACT, TRADACOMS, HL7
  std::string document;
  std::string element;
  std::string expression;
  std::string partner;  // qualifier "_" identifier; empty without the partner limit
  std::string version;  // empty without the version limit
  bool partnerLimit = false;
  bool versionLimit = false;
};

// "ZZ_ACME" gives ZZ and ACME; without "_" the whole text is the identifier.
void SplitMacroPartner(const std::string& partner, std::string& qualifier, std::string& identifier);
// The partner as stored: qualifier "_" identifier; empty when both are empty.
std::string JoinMacroPartner(const std::string& qualifier, const std::string& identifier);

// The standard id of a macro-key name (X12 1, EDIFACT 2, HL7 3, TRADACOMS 5); 0 for any other.
int MacroStandardId(const std::string& name);

// An element of a control segment of the standard, judged by the element's first characters.
bool IsControlSegmentElement(const std::string& standard, const std::string& element);

// The editor's version list of a standard: the custom dictionaries of that standard in the data
// folder's "custom" folder ("custom\\NAME"), then the standard's releases without a leading "00".
std::vector<std::string> MacroEditorVersions(int standardId, const std::string& dataPath);
// The version a new macro of the standard starts with (X12 6030, EDIFACT D.11A, ...).
std::string DefaultMacroVersion(int standardId);
// The editor's document list for a version: "id - title" per transaction of its dictionary in
// `dictionaries` (the id alone when the definition does not load); empty without a dictionary
// or a manager.
std::vector<std::string> MacroEditorDocuments(CEDIDictionaryManager* dictionaries, int standardId,
                                              const std::string& version);
// The document of a list item: its text before " - "; empty when it has none.
std::string MacroDocumentOfItem(const std::string& item);
// The index of the first item that begins with `text` (any case); -1 when none.
int FindItemByPrefix(const std::vector<std::string>& items, const std::string& text);

// The check button: true when the expression parses. `message` gets what the check says: a
// missing part, the parse error ("Error parsing: ...") or "No errors found.".
bool CheckMacroExpression(const MacroEditorValues& values, std::string& message);

// The refusal of OK, in its order; empty when the values are accepted.
std::string RefuseMacro(const MacroEditorValues& values);

// What the manager lists: a standard id of 0 and no document list every macro of the store.
struct MacroManagerFilter {
  int standard = 0;
  std::string document;
  std::string version;
  std::string partner;
  bool IsSet() const { return standard != 0 || !document.empty(); }
};
// The filter of a macro (the manager opened on that macro).
MacroManagerFilter MacroFilterOf(const CTallvexMacro& macro);
// The macros of the manager's list: with a filter the most specific macro per element of that
// document, else every macro of the store in store order; macros without an expression are left
// out.
std::vector<CTallvexMacro*> ListManagerMacros(const CTallvexMacroStore& store,
                                              const MacroManagerFilter& filter);
// The five columns of a macro's row: standard, document, "element = expression", version, partner.
std::vector<std::string> MacroRowTexts(const CTallvexMacro& macro);
// The editor's values for a macro: the limits checked when the macro has them; otherwise the
// version and partner are preset from the filter.
MacroEditorValues MacroEditorValuesOf(const CTallvexMacro& macro, const MacroManagerFilter& filter);
