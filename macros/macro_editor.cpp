#include "macros/macro_editor.h"

#include <cstdio>

#include "macros/expr_eval.h"
#include "macros/tallvex_texts.h"

namespace {

bool StartsWith(const std::string& text, const char* prefix) { return text.rfind(prefix, 0) == 0; }

}  // namespace

void SplitMacroPartner(const std::string& partner, std::string& qualifier, std::string& identifier) {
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
  return qualifier + "_" + identifier;
}

int MacroStandardId(const std::string& name) {
  if (name == "X12") return 1;
  if (name == "EDIFACT") return 2;
  if (name == "HL7") return 3;
  if (name == "TRADACOMS") return 5;
  return 0;
}

bool IsControlSegmentElement(const std::string& standard, const std::string& element) {
  const auto any = [&](const char* a, const char* b) { return StartsWith(element, a) || StartsWith(element, b); };
  if (standard == "X12") return any("ST", "SE");
  if (standard == "EDIFACT") return any("UNH", "UNT");
  if (standard == "TRADACOMS") return any("MHD", "MTR");
  if (standard == "HL7") return StartsWith(element, "MSH");
  return false;
}

bool CheckMacroExpression(const MacroEditorValues& values, std::string& message) {
  if (values.standard.empty()) message = tallvex_text::kRequireStandard;
  else if (values.document.empty()) message = tallvex_text::kRequireDocument;
  else if (values.element.empty()) message = tallvex_text::kRequireElement;
  else if (values.expression.empty()) message = tallvex_text::kEmptyMacro;
  else message.clear();
  if (!message.empty()) return false;
  CExprEval eval;
  if (eval.Parse(values.expression) != 0) {
    const std::string error = eval.GetErrorText();
    std::vector<char> buf(values.expression.size() + error.size() + 64);
    std::snprintf(buf.data(), buf.size(), tallvex_text::kErrorParsing, values.expression.c_str(), error.c_str());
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
  if (v.versionLimit && v.version.empty()) return tallvex_text::kNoDictionary;
  // The stored partner is qualifier "_" identifier: an identifier is what names a partner.
  std::string qualifier, identifier;
  SplitMacroPartner(v.partner, qualifier, identifier);
  if (v.partnerLimit && identifier.empty()) return tallvex_text::kNoPartner;
  if (IsControlSegmentElement(v.standard, v.element)) return tallvex_text::kControlSegments;
  std::string ignored;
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

std::vector<CTallvexMacro*> ListManagerMacros(const CTallvexMacroStore& store, const MacroManagerFilter& filter) {
  std::vector<CTallvexMacro*> macros;
  if (filter.IsSet()) {
    auto map = store.BuildDocumentMacroMap(filter.standard, filter.document, filter.version, filter.partner);
    if (map)
      for (const auto& [name, macro] : *map)
        if (!macro->GetMacro().empty()) macros.push_back(macro);
    return macros;
  }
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
  v.versionLimit = !macro.GetVersion().empty();
  v.version = v.versionLimit ? macro.GetVersion() : filter.version;
  v.partnerLimit = !macro.GetPartner().empty();
  v.partner = v.partnerLimit ? macro.GetPartner() : filter.partner;
  return v;
}
