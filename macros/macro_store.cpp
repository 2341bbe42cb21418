/*
 * Keeps default and user macros in one multimap keyed by standard, document, version and partner.
 * Load reads the defaults first so that user entries can replace them by identity; a user entry
 * with an empty expression marks a default as deleted. UpdateMacro and RemoveMacro edit the map
 * and record which entries cover a default, and SaveCustomMacros writes the entries not flagged as
 * default. BuildDocumentMacroMap layers a document's entries from general to specific. SetFolders
 * must come before loading and saving, since both derive their paths from it.
 */
#include "macros/macro_store.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

#include "common/quiet.h"
#include "common/file_util.h"
#include "macros/tallvex_options.h"
#include "macros/tallvex_texts.h"

namespace {

// A key part may hold "." (EDIFACT versions such as D.11A); in the file such a part is written
// with "%2E" for "." and "%25" for "%", so it reads back whole. Parts without "." are written
// as they are.
std::string EncodeKeyPart(const std::string& part) {
  if (part.find('.') == std::string::npos) return part;
  std::string out;
  for (char c : part) {
    if (c == '.') out += "%2E";
    else if (c == '%') out += "%25";
    else out += c;
  }
  return out;
}

std::string DecodeKeyPart(std::string_view part) {
  std::string out;
  for (std::size_t i = 0; i < part.size(); ++i) {
    // A match adds 2 and the loop 1, which passes the three characters. Decoded text is not looked
    // at again: "%252E" gives "%2E", not ".".
    if (part.substr(i, 3) == "%2E") {
      out += '.';
      i += 2;
    } else if (part.substr(i, 3) == "%25") {
      out += '%';
      i += 2;
    } else {
      out += part[i];
    }
  }
  return out;
}

// The "*" holds the place of an empty part, because ParseKey skips empty parts and would move the
// later ones forward.
std::string AnyWhenEmpty(const std::string& part) { return part.empty() ? "*" : part; }

bool SameIdentity(const CTallvexMacro& a, const CTallvexMacro& b) {
  // The key leaves out the element, so entries under one key can belong to different elements and
  // the fields have to be compared.
  return a.GetStandard() == b.GetStandard() && a.GetDocument() == b.GetDocument() &&
         a.GetElement() == b.GetElement() && a.GetPartner() == b.GetPartner() && a.GetVersion() == b.GetVersion();
}

bool ReadWholeFile(const std::string& path, std::string& bytes) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  return true;
}

}  // namespace

std::string JoinKeyParts(const std::string& first, const std::string& second) { return first + "." + second; }

std::string GetCommonAppDataFolder() {
  const char* xdg = std::getenv("XDG_DATA_HOME");
  // A relative XDG_DATA_HOME is passed over. With neither variable usable the result is empty, and
  // a store given that folder keeps its custom file in the data folder.
  if (xdg && xdg[0] == '/') return xdg;
  const char* home = std::getenv("HOME");
  if (home && *home) return std::string(home) + "/.local/share";
  return "";
}

namespace {
// Not owned: whoever sets a store must clear this pointer before destroying it.
CTallvexMacroStore* g_appMacroStore = nullptr;
}  // namespace

CTallvexMacroStore* GetAppMacroStore() { return g_appMacroStore; }
void SetAppMacroStore(CTallvexMacroStore* store) { g_appMacroStore = store; }

CTallvexMacroStore::CTallvexMacroStore() = default;
CTallvexMacroStore::~CTallvexMacroStore() = default;

void CTallvexMacroStore::SetFolders(std::string dictionaryDataFolder, std::string commonAppDataFolder) {
  m_dataFolder = std::move(dictionaryDataFolder);
  m_commonFolder = std::move(commonAppDataFolder);
}

std::string CTallvexMacroStore::GetDefaultFilePath() const {
  return m_dataFolder + "/" + tallvex_text::kDefaultsFileName;
}

std::string CTallvexMacroStore::GetCustomFilePath() const {
  if (m_commonFolder.empty()) return m_dataFolder + "/" + tallvex_text::kCustomFileName;
  return m_commonFolder + "/" + tallvex_text::kCustomFolder + "/" + tallvex_text::kCustomFileName;
}

const CTallvexMacroStore::MacroMultiMap& CTallvexMacroStore::GetMacros() const {
  // A static empty map gives callers a valid reference before anything is loaded.
  static const MacroMultiMap kNone;
  return m_macros ? *m_macros : kNone;
}

void CTallvexMacroStore::Load() {
  // The old map goes with its macros, so pointers obtained earlier are invalid after a reload.
  m_macros = std::make_unique<MacroMultiMap>();
  ++m_changes;
  LoadMacroFile(GetDefaultFilePath(), true);
  LoadMacroFile(GetCustomFilePath(), false);
}

std::string CTallvexMacroStore::GetStandardName(int standardId) {
  switch (standardId) {
    case 1: return "X12";
    case 2: return "EDIFACT";
    case 3: return "HL7";
    case 5: return "TRADACOMS";
    default: return "";
  }
}

std::string CTallvexMacroStore::BuildKey(const std::string& standard, const std::string& document,
                                         const std::string& version, const std::string& partner) {
  // X12 and 850 without version or partner give "X12.850.*.*". Dots inside a part stay unencoded,
  // since this key is compared whole and not split again.
  return standard + "." + document + "." + AnyWhenEmpty(version) + "." + AnyWhenEmpty(partner);
}

void CTallvexMacroStore::ParseKey(std::string_view key, CTallvexMacro& macro) {
  std::vector<std::string> parts;  // empty parts between dots are skipped
  std::size_t start = 0;
  while (start <= key.size()) {
    // Splitting comes before decoding, so an encoded dot does not divide a part:
    // "EDIFACT.ORDERS.D%2E11A.*" gives version D.11A and no partner.
    std::size_t dot = key.find('.', start);
    if (dot == std::string_view::npos) dot = key.size();
    if (dot > start) parts.push_back(DecodeKeyPart(key.substr(start, dot - start)));
    start = dot + 1;
  }
  auto part = [&](std::size_t i) { return i < parts.size() ? parts[i] : std::string(); };
  auto anyPart = [&](std::size_t i) { return part(i) == "*" ? std::string() : part(i); };
  macro.m_standard = part(0);
  macro.m_document = part(1);
  macro.m_version = anyPart(2);
  macro.m_partner = anyPart(3);
  macro.m_keyNumber = parts.size() > 4 && parts[4] != "*" ? std::atoi(parts[4].c_str()) : 0;
}

bool CTallvexMacroStore::ParseElementMacro(std::string_view text, CTallvexMacro& macro) {
  std::size_t start = text.find_first_not_of('=');
  if (start == std::string_view::npos) return false;
  // The next "=" ends the element and the rest is the expression: "BEG03=a=b" gives "a=b", and
  // "BEG03=" gives an empty expression, the mark of a deletion.
  std::size_t eq = text.find('=', start);
  if (eq == std::string_view::npos) return false;
  macro.m_element = std::string(text.substr(start, eq - start));
  macro.m_expression = std::string(text.substr(eq + 1));
  return true;
}

CTallvexMacro* CTallvexMacroStore::AddMacro(std::unique_ptr<CTallvexMacro> macro) {
  // Built before the move below empties the pointer. The macro object stays at its address while
  // other entries come and go, so the returned pointer lasts until this entry is removed or
  // replaced.
  std::string key = BuildKey(macro->m_standard, macro->m_document, macro->m_version, macro->m_partner);
  return m_macros->emplace(std::move(key), std::move(macro))->second.get();
}

CTallvexMacro* CTallvexMacroStore::FindMark(const std::string& standard, const std::string& document,
                                            const std::string& element, const std::string& partner,
                                            const std::string& version) const {
  if (!m_macros) return nullptr;
  auto range = m_macros->equal_range(BuildKey(standard, document, version, partner));
  for (auto it = range.first; it != range.second; ++it) {
    const CTallvexMacro& m = *it->second;
    if (!m.m_default && m.m_expression.empty() && m.m_element == element) return it->second.get();
  }
  return nullptr;
}

CTallvexMacroStore::MacroMultiMap::iterator CTallvexMacroStore::FindEntry(const CTallvexMacro* macro) {
  // Compares addresses without reading through the pointer, so a macro that is not in the map
  // simply gives end().
  for (auto it = m_macros->begin(); it != m_macros->end(); ++it)
    if (it->second.get() == macro) return it;
  return m_macros->end();
}

void CTallvexMacroStore::LoadMacroFile(const std::string& path, bool defaults) {
  ++m_changes;
  std::string bytes;
  if (!m_macros || !ReadWholeFile(path, bytes)) return;
  std::size_t pos = 0;
  while (pos < bytes.size()) {
    std::size_t nl = bytes.find('\n', pos);
    std::string_view line(bytes.data() + pos, (nl == std::string::npos ? bytes.size() : nl) - pos);
    pos = nl == std::string::npos ? bytes.size() : nl + 1;
    if (line.empty() || line[0] == '#' || line[0] == '\r') continue;
    std::size_t tab = line.find('\t');
    if (tab == std::string_view::npos) continue;
    std::string_view rest = line.substr(tab);
    // A run of tabs counts as one separator. The text then ends at the next tab or line end, so an
    // expression cannot hold a tab, and the "\r" of saved lines is dropped.
    rest.remove_prefix(std::min(rest.find_first_not_of('\t'), rest.size()));
    rest = rest.substr(0, rest.find_first_of("\t\r\n"));
    auto macro = std::make_unique<CTallvexMacro>();
    ParseKey(line.substr(0, tab), *macro);
    if (!ParseElementMacro(rest, *macro)) continue;
    macro->m_default = defaults ? 1 : 0;
    if (defaults) {
      // Defaults are added without a search for duplicates; of two with one identity the later
      // line wins in BuildDocumentMacroMap.
      AddMacro(std::move(macro));
      continue;
    }
    // A user macro replaces the one of the same identity. An empty one is the mark that deletes
    // the default: it takes the default's place and stays (the lists pass it over), so the next
    // save writes the mark again and the default stays deleted.
    std::string key = BuildKey(macro->m_standard, macro->m_document, macro->m_version, macro->m_partner);
    auto range = m_macros->equal_range(key);
    auto same = range.first;
    while (same != range.second && !SameIdentity(*same->second, *macro)) ++same;
    if (same == range.second) {
      AddMacro(std::move(macro));
    } else {
      // Read before the next line destroys the replaced entry. The flag passes on through repeated
      // user lines, so RemoveMacro still knows that a default lies beneath.
      macro->m_overDefault = same->second->m_default || same->second->m_overDefault;
      same->second = std::move(macro);
    }
  }
}

CTallvexMacro* CTallvexMacroStore::UpdateMacro(CTallvexMacro* existing, const std::string& standard,
                                               const std::string& document, const std::string& element,
                                               const std::string& expression, const std::string& partner,
                                               const std::string& version) {
  if (!m_macros) m_macros = std::make_unique<MacroMultiMap>();
  auto assign = [&](CTallvexMacro& m) {
    m.m_standard = standard;
    m.m_document = document;
    m.m_element = element;
    m.m_expression = expression;
    m.m_partner = partner;
    m.m_version = version;
    m.m_default = 0;
  };
  auto addNew = [&]() {
    auto macro = std::make_unique<CTallvexMacro>();
    assign(*macro);
    NoteChange();
    return AddMacro(std::move(macro));
  };
  // A macro made where a deleted default's mark stands takes the mark's place (two entries of
  // one identity would leave the mark behind when the new one is removed).
  if (!existing) existing = FindMark(standard, document, element, partner, version);
  if (!existing) return addNew();
  auto entry = FindEntry(existing);
  if (entry == m_macros->end()) return nullptr;

  const bool identityChanged = existing->m_standard != standard || existing->m_document != document ||
                               existing->m_element != element || existing->m_partner != partner ||
                               existing->m_version != version;
  // When a default gets another identity, the user may choose to create a separate macro and leave
  // the default as it is. In quiet mode, without a callback or on a no, the default's own entry is
  // changed.
  if (identityChanged && existing->m_default && !tarn::IsQuiet() && m_ask &&
      m_ask(tallvex_text::kAskCreateNew))
    return addNew();
  // With nothing changed a default stays a default, and null is returned, as for a macro that the
  // store does not hold.
  if (!identityChanged && existing->m_expression == expression) return nullptr;

  // A key cannot be changed inside the map, so the entry is taken out and put back under its new
  // key. The macro object is not moved, and existing stays valid.
  auto node = m_macros->extract(entry);
  // Has to come before assign, which resets m_default. With a new identity the entry counts as
  // covering no default, so RemoveMacro would erase it outright.
  node.mapped()->m_overDefault = !identityChanged && (existing->m_default || existing->m_overDefault);
  assign(*node.mapped());
  node.key() = BuildKey(standard, document, version, partner);
  NoteChange();
  return m_macros->insert(std::move(node))->second.get();
}

void CTallvexMacroStore::RemoveMacro(CTallvexMacro* macro) {
  if (!m_macros) return;
  auto entry = FindEntry(macro);
  if (entry == m_macros->end()) return;
  NoteChange();
  if (macro->m_default || macro->m_overDefault) {
    // Kept as an empty user macro: saved, it deletes the default of the same identity next time.
    macro->m_expression.clear();
    macro->m_default = 0;
    macro->m_overDefault = true;
  } else {
    // This frees the macro and the caller's pointer with it, whereas the branch above keeps the
    // object.
    m_macros->erase(entry);
  }
}

int CTallvexMacroStore::SaveCustomMacros() {
  if (!m_modified) return 1;
  const std::string path = GetCustomFilePath();
  std::error_code ec;
  // An error here is left to the write below, whose failure makes the result 0.
  std::filesystem::create_directories(std::filesystem::path(path).parent_path(), ec);
  std::string text;
  for (const auto& [key, macro] : GetMacros()) {
    // Defaults stay in their own file. An entry with an empty expression is written as "element=",
    // which LoadMacroFile reads back as the deletion mark.
    if (macro->m_default) continue;
    text += EncodeKeyPart(macro->m_standard) + "." + EncodeKeyPart(macro->m_document) + "." +
            EncodeKeyPart(AnyWhenEmpty(macro->m_version)) + "." + EncodeKeyPart(AnyWhenEmpty(macro->m_partner)) +
            "\t" + macro->m_element + "=" + macro->m_expression + "\r\n";
  }
  return tarn::WriteFileReplacing(path, text) ? 1 : 0;
}

std::unique_ptr<CTallvexMacroMap> CTallvexMacroStore::BuildDocumentMacroMap(int standardId,
                                                                            const std::string& document,
                                                                            const std::string& version,
                                                                            const std::string& partner) const {
  // Null stands for Tallvex switched off or a store without macros; a document without matches
  // gives an empty map. The pointers in the map still belong to this store.
  if (!IsTallvexEnabled() || !m_macros || m_macros->empty()) return nullptr;
  auto map = std::make_unique<CTallvexMacroMap>();
  const std::string standard = GetStandardName(standardId);
  const std::string prefix = JoinKeyParts(standard, document);
  // From the general to the most specific: a later key replaces an entry of the same element.
  AddMatchingMacros(*map, prefix, BuildKey(standard, document, "", ""));
  AddMatchingMacros(*map, prefix, BuildKey(standard, document, version, ""));
  // Coming after the version lookup, a macro for this partner in any version wins over one for
  // this version with any partner.
  AddMatchingMacros(*map, prefix, BuildKey(standard, document, "", partner));
  // Needed even without a partner: the lookup above then puts the general entries back, and this
  // one lays those of the version over them again.
  AddMatchingMacros(*map, prefix, BuildKey(standard, document, version, partner));
  return map;
}

void CTallvexMacroStore::AddMatchingMacros(CTallvexMacroMap& map, const std::string& prefix,
                                           const std::string& key) const {
  if (!m_macros) return;
  auto range = m_macros->equal_range(key);
  // Entry names look like "X12.850::BEG03". Assigning through [] lets a later entry replace an
  // earlier one of the same element, whether from a more general key or from the same one.
  for (auto it = range.first; it != range.second; ++it) map[prefix + "::" + it->second->m_element] = it->second.get();
}
