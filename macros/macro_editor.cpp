/*
 * Holds the rules of macro editing apart from the dialogs: it fills the version and document
 * lists, checks entered values, and turns stored macros into list rows and editor values. A
 * version picked from the list leads to the documents of its dictionary. CheckMacroExpression
 * parses the expression and then walks its tree for calls that could not be evaluated; RefuseMacro
 * runs that check after its own tests. Listed macros are plain pointers that the store still owns.
 */
#include "macros/macro_editor.h"

#include <strings.h>

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>

#include "dictionary/dct_format.h"
#include "dictionary/edi_dictionary.h"
#include "dictionary/edi_dictionary_manager.h"
#include "engine/edi_standard_info.h"
#include "macros/expr_eval.h"
#include "macros/expr_nodes.h"
#include "macros/tallvex_texts.h"

namespace {

bool StartsWith(const std::string& text, const char* prefix) { return text.rfind(prefix, 0) == 0; }

}  // namespace

void SplitMacroPartner(const std::string& partner, std::string& qualifier, std::string& identifier) {
  // The first "_" decides: "01_A_B" gives "01" and "A_B".
  const std::size_t cut = partner.find('_');
  if (cut == std::string::npos) {
    qualifier.clear();
    identifier = partner;
    return;
  }
  qualifier = partner.substr(0, cut);
  identifier = partner.substr(cut + 1);
}

std::string JoinMacroPartner(const std::string& qualifier, const std::string& identifier) {
  if (qualifier.empty() && identifier.empty()) return "";
  // The "_" stays even when one side is empty, so that "ZZ_" splits back into a qualifier; "ZZ"
  // alone would be read as an identifier.
  return qualifier + "_" + identifier;
}

int MacroStandardId(const std::string& name) {
  // CTallvexMacroStore::GetStandardName maps the ids back, so a standard added here needs its
  // entry there too.
  if (name == "X12") return 1;
  if (name == "EDIFACT") return 2;
  if (name == "HL7") return 3;
  if (name == "TRADACOMS") return 5;
  return 0;
}

bool IsControlSegmentElement(const std::string& standard, const std::string& element) {
  const auto any = [&](const char* a, const char* b) {
    return StartsWith(element, a) || StartsWith(element, b);
  };
  if (standard == "X12") return any("ST", "SE");
  if (standard == "EDIFACT") return any("UNH", "UNT");
  if (standard == "TRADACOMS") return any("MHD", "MTR");
  if (standard == "HL7") return StartsWith(element, "MSH");
  return false;
}

namespace {

// The standard a dictionary file is compiled for, from the number at byte 142 of its header.
int CustomDictionaryStandard(const std::filesystem::path& path) {
  unsigned char head[170] = {};
  std::ifstream in(path, std::ios::binary);
  // A file that cannot be opened or is shorter than 170 bytes counts as no known standard.
  if (!in.read(reinterpret_cast<char*>(head), sizeof head)) return 0;
  // Put together byte by byte, lowest first, so the result does not depend on the machine's byte
  // order: 00 02 00 00 is 512, which gives standard 1.
  const std::int32_t kind = std::int32_t(std::uint32_t(head[142]) | std::uint32_t(head[143]) << 8 |
                                         std::uint32_t(head[144]) << 16 | std::uint32_t(head[145]) << 24);
  switch (kind) {
    case 256:
      return 2;
    case 512:
      return 1;
    case 768:
      return 5;
    case 1024:
      return 3;
    default:
      return 0;
  }
}

std::string WithoutLeading00(const std::string& version) {
  return version.rfind("00", 0) == 0 ? version.substr(2) : version;
}

}  // namespace

std::vector<std::string> MacroEditorVersions(int standardId, const std::string& dataPath) {
  std::vector<std::string> versions;
  std::error_code ec;
  const std::filesystem::path custom = std::filesystem::path(dataPath) / "custom";
  // With ec given, a missing custom folder yields an empty loop instead of an exception, and the
  // list then holds the releases alone.
  for (const auto& entry : std::filesystem::directory_iterator(custom, ec)) {
    const std::string name = entry.path().filename().string();
    if (name.size() < 4 || strcasecmp(name.c_str() + name.size() - 4, ".dct") != 0) continue;
    if (CustomDictionaryStandard(entry.path()) != standardId) continue;
    versions.push_back("custom\\" + name.substr(0, name.find('.')));
  }
  if (const CEDIStandardInfo* info = FindStandardInfo(standardId))
    for (const std::string& release : info->GetReleases()) versions.push_back(WithoutLeading00(release));
  return versions;
}

std::string DefaultMacroVersion(int standardId) {
  switch (standardId) {
    case 2:
      return "D.11A";
    case 5:
      return "1998";
    case 3:
      return "2.7";
    default:
      return "6030";
  }
}

std::vector<std::string> MacroEditorDocuments(CEDIDictionaryManager* dictionaries, int standardId,
                                              const std::string& version) {
  std::vector<std::string> items;
  CEDIDictionary* dict = dictionaries ? dictionaries->GetDictionary(standardId, WithoutLeading00(version)) : nullptr;
  if (!dict) return items;
  std::vector<std::string> ids;
  // The ids, the first 8 bytes of the records, are copied out first; the transactions are fetched
  // once the enumeration is over.
  dict->EnumerateItems('T', [&](std::span<const unsigned char> record) {
    ids.emplace_back(dct::Text(record.data(), 8));
    return 0;
  });
  for (const std::string& id : ids) {
    CEDIDictTxn* txn = dict->GetTransaction(id);
    items.push_back(txn ? id + " - " + txn->GetTitle() : id);
  }
  return items;
}

std::string MacroDocumentOfItem(const std::string& item) {
  // Undoes the items of MacroEditorDocuments: "850 - Purchase Order" gives "850". The first " - "
  // counts, so a title may hold another.
  const std::size_t cut = item.find(" - ");
  return cut == std::string::npos ? "" : item.substr(0, cut);
}

int FindItemByPrefix(const std::vector<std::string>& items, const std::string& text) {
  // An empty text matches the first item, so it gives 0 unless the list is empty.
  for (std::size_t i = 0; i < items.size(); ++i)
    if (items[i].size() >= text.size() && strncasecmp(items[i].c_str(), text.c_str(), text.size()) == 0)
      return static_cast<int>(i);
  return -1;
}

namespace {

// What makes a call of the expression fail whatever the data: a function other than count, sum
// and if, or one with another number of arguments than it takes (count and sum one, if two).
// Empty when every call can be evaluated.
std::string CallProblem(const CExprObject* node) {
  // The walk goes depth first and ends at the first problem. Missing operands, value references
  // and constants have none; an indexed reference is examined for its arguments alone, since its
  // name is no function.
  if (!node) return {};
  if (const auto* op = dynamic_cast<const CExprNode*>(node)) {
    const std::string left = CallProblem(op->Left());
    return left.empty() ? CallProblem(op->Right()) : left;
  }
  const auto* list = dynamic_cast<const CExprArgList*>(node);
  if (!list) return {};
  if (dynamic_cast<const CExprFnCall*>(list)) {
    const std::string& name = list->Name();
    // None of the known functions takes zero arguments, so 0 can stand for an unknown name.
    const int wanted = name == "count" || name == "sum" ? 1 : name == "if" ? 2 : 0;
    char text[160];
    if (wanted == 0) {
      // The name is cut to 100 characters to leave room for the message's own words in the buffer.
      std::snprintf(text, sizeof text, tallvex_text::kUnknownFunction, name.substr(0, 100).c_str());
      return text;
    }
    if (list->GetArgumentCount() != wanted) {
      std::snprintf(text, sizeof text, tallvex_text::kWrongArgumentCount, name.c_str());
      return text;
    }
  }
  // Arguments are held last written first, so of two faulty ones the later in the text is
  // reported.
  for (int i = 0; i < list->GetArgumentCount(); ++i)
    if (std::string inner = CallProblem(list->GetArgument(i)); !inner.empty()) return inner;
  return {};
}

}  // namespace

bool CheckMacroExpression(const MacroEditorValues& values, std::string& message) {
  if (values.standard.empty())
    message = tallvex_text::kRequireStandard;
  else if (values.document.empty())
    message = tallvex_text::kRequireDocument;
  else if (values.element.empty())
    message = tallvex_text::kRequireElement;
  else if (values.expression.empty())
    message = tallvex_text::kEmptyMacro;
  else
    message.clear();
  if (!message.empty()) return false;
  CExprEval eval;
  const bool parsed = eval.Parse(values.expression) == 0;
  const std::string problem = parsed ? CallProblem(eval.GetRoot()) : std::string();
  if (!parsed || !problem.empty()) {
    const std::string error = parsed ? problem : eval.GetErrorText();
    // The expression has no length limit here, so the buffer is sized from it and the error, with
    // 64 bytes more for the fixed words and the terminator.
    std::vector<char> buf(values.expression.size() + error.size() + 64);
    std::snprintf(buf.data(), buf.size(), tallvex_text::kErrorParsing, values.expression.c_str(),
                  error.c_str());
    message = buf.data();
    return false;
  }
  message = tallvex_text::kNoErrors;
  return true;
}

std::string RefuseMacro(const MacroEditorValues& v) {
  if (v.standard.empty()) return tallvex_text::kNoStandard;
  if (v.document.empty()) return tallvex_text::kNoDocument;
  if (v.element.empty()) return tallvex_text::kNoElement;
  if (v.expression.empty()) return tallvex_text::kNoMacro;
  // An empty version or partner matters just when its limit is checked.
  if (v.versionLimit && v.version.empty()) return tallvex_text::kNoDictionary;
  // The stored partner is qualifier "_" identifier: an identifier is what names a partner.
  std::string qualifier, identifier;
  SplitMacroPartner(v.partner, qualifier, identifier);
  if (v.partnerLimit && identifier.empty()) return tallvex_text::kNoPartner;
  if (IsControlSegmentElement(v.standard, v.element)) return tallvex_text::kControlSegments;
  std::string ignored;
  // The four required parts are known to be present by now, so a failure here comes from the
  // expression itself.
  if (!CheckMacroExpression(v, ignored)) return tallvex_text::kInvalidMacro;
  return "";
}

MacroManagerFilter MacroFilterOf(const CTallvexMacro& macro) {
  MacroManagerFilter filter;
  filter.standard = MacroStandardId(macro.GetStandard());
  filter.document = macro.GetDocument();
  filter.version = macro.GetVersion();
  filter.partner = macro.GetPartner();
  return filter;
}

std::vector<CTallvexMacro*> ListManagerMacros(const CTallvexMacroStore& store,
                                              const MacroManagerFilter& filter) {
  std::vector<CTallvexMacro*> macros;
  if (filter.IsSet()) {
    auto map = store.BuildDocumentMacroMap(filter.standard, filter.document, filter.version, filter.partner);
    // The map is null when Tallvex is switched off or the store has no macros; the list then stays
    // empty.
    if (map)
      for (const auto& [name, macro] : *map)
        if (!macro->GetMacro().empty()) macros.push_back(macro);
    return macros;
  }
  // An empty expression is the mark of a deleted default, which the user should not see as a
  // macro.
  for (const auto& [key, macro] : store.GetMacros())
    if (!macro->GetMacro().empty()) macros.push_back(macro.get());
  return macros;
}

std::vector<std::string> MacroRowTexts(const CTallvexMacro& macro) {
  return {macro.GetStandard(), macro.GetDocument(), macro.GetElement() + " = " + macro.GetMacro(),
          macro.GetVersion(), macro.GetPartner()};
}

MacroEditorValues MacroEditorValuesOf(const CTallvexMacro& macro, const MacroManagerFilter& filter) {
  MacroEditorValues v;
  v.standard = macro.GetStandard();
  v.document = macro.GetDocument();
  v.element = macro.GetElement();
  v.expression = macro.GetMacro();
  // The flag, not the text, tells whether the version belongs to the macro: with a filter version
  // of 6030, a macro without a version shows 6030 and an unchecked limit. The partner works the
  // same way.
  v.versionLimit = !macro.GetVersion().empty();
  v.version = v.versionLimit ? macro.GetVersion() : filter.version;
  v.partnerLimit = !macro.GetPartner().empty();
  v.partner = v.partnerLimit ? macro.GetPartner() : filter.partner;
  return v;
}
