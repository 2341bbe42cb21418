// Every Tallvex macro of the program: the default macros that come with the dictionaries and the
// user's own, read from two ".map" files; only the user's file is ever written.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>

class CTallvexMacro {
public:
  std::string GetElement() const { return m_element; }
  std::string GetMacro() const { return m_expression; }
  std::string GetStandard() const { return m_standard; }
  std::string GetDocument() const { return m_document; }
  std::string GetVersion() const { return m_version; }
  std::string GetPartner() const { return m_partner; }
  int GetKeyNumber() const { return m_keyNumber; }
  bool IsDefault() const { return m_default != 0; }

private:
  friend class CTallvexMacroStore;
  std::string m_element;     // value-reference form: CTT01
  std::string m_expression;
  int m_keyNumber = 0;       // optional fifth key part; not written back
  std::string m_document;    // 850
  std::string m_partner;     // qualifier_identifier, empty for every partner
  std::string m_version;     // empty for every version
  std::string m_standard;    // X12, EDIFACT, HL7, TRADACOMS
  int m_default = 0;         // read from the default file and unchanged since
  // Stands in place of a default macro of the same identity (a changed default, the mark that
  // deletes one, or a user macro read over either): removed, it leaves the mark, so the default
  // stays deleted.
  bool m_overDefault = false;
};

// Macro name ("X12.850::CTT01") to the macro of the store that applies; does not own the macros.
using CTallvexMacroMap = std::map<std::string, CTallvexMacro*>;

class CTallvexMacroStore {
public:
  // Key text to macro; equal keys keep their insertion order.
  using MacroMultiMap = std::multimap<std::string, std::unique_ptr<CTallvexMacro>>;
  // Answers a yes/no question; none means no question can be asked (as in a batch run).
  using QuestionHandler = std::function<bool(const char* question)>;

  CTallvexMacroStore();
  ~CTallvexMacroStore();
  CTallvexMacroStore(const CTallvexMacroStore&) = delete;
  CTallvexMacroStore& operator=(const CTallvexMacroStore&) = delete;

  // The dictionary data folder (holds the default file) and the machine-wide application data
  // folder (holds the user file below "Corvane/Corvane Tarnwell"; empty: the data folder).
  void SetFolders(std::string dictionaryDataFolder, std::string commonAppDataFolder);
  void SetQuestionHandler(QuestionHandler ask) { m_ask = std::move(ask); }
  std::string GetDefaultFilePath() const;
  std::string GetCustomFilePath() const;

  // Creates the empty store, then reads the default file and the user file when they exist.
  void Load();
  void LoadMacroFile(const std::string& path, bool defaults);
  static void ParseKey(std::string_view key, CTallvexMacro& macro);
  // "CTT01=count(PO1)": false when there is no element.
  static bool ParseElementMacro(std::string_view text, CTallvexMacro& macro);
  static std::string BuildKey(const std::string& standard, const std::string& document,
                              const std::string& version, const std::string& partner);
  static std::string GetStandardName(int standardId);

  // Creates a macro (no existing one) or changes one; the macro that now holds the values, or
  // null when nothing changed.
  CTallvexMacro* UpdateMacro(CTallvexMacro* existing, const std::string& standard, const std::string& document,
                             const std::string& element, const std::string& expression,
                             const std::string& partner, const std::string& version);
  void RemoveMacro(CTallvexMacro* macro);
  // Writes the user file when the store is modified: 1 written or nothing to write, 0 failed.
  int SaveCustomMacros();

  // The macros that apply to one transaction, per element the most specific; null when Tallvex
  // is switched off or no macros are loaded.
  std::unique_ptr<CTallvexMacroMap> BuildDocumentMacroMap(int standardId, const std::string& document,
                                                          const std::string& version,
                                                          const std::string& partner) const;
  void AddMatchingMacros(CTallvexMacroMap& map, const std::string& prefix, const std::string& key) const;

  bool IsLoaded() const { return m_macros != nullptr; }
  bool IsModified() const { return m_modified; }
  // Counts the loads and changes of the store: a map built at one count may point at macros that
  // are gone at another.
  std::uint64_t GetChangeCount() const { return m_changes; }
  // The macros in store order (empty before Load).
  const MacroMultiMap& GetMacros() const;

private:
  CTallvexMacro* AddMacro(std::unique_ptr<CTallvexMacro> macro);
  MacroMultiMap::iterator FindEntry(const CTallvexMacro* macro);
  // The mark of a deleted default of that identity (an empty user macro); null when none stands.
  CTallvexMacro* FindMark(const std::string& standard, const std::string& document, const std::string& element,
                          const std::string& partner, const std::string& version) const;
  void NoteChange() {
    m_modified = true;
    ++m_changes;
  }

  std::unique_ptr<MacroMultiMap> m_macros;
  bool m_modified = false;
  std::uint64_t m_changes = 0;
  std::string m_dataFolder;
  std::string m_commonFolder;
  QuestionHandler m_ask;
};

// The application's store, which the views read and the macro manager edits; null before start-up
// made one (and in a batch run). The application sets it and takes it away when it goes.
CTallvexMacroStore* GetAppMacroStore();
void SetAppMacroStore(CTallvexMacroStore* store);

// "X12" and "850" give "X12.850"; with "::" and an element it names a macro of a document map.
std::string JoinKeyParts(const std::string& first, const std::string& second);

// The folder that stands for the machine-wide application data folder: $XDG_DATA_HOME, else
// ~/.local/share (writable by the user, as the shared folder is on the original platform).
std::string GetCommonAppDataFolder();
