/*
 * Turns a standard and version into a ".dct" file of the data folder, reads that file once and
 * hands out the same dictionary afterwards. A request is first normalised to a name, then searched
 * for among the loaded slots, and only then resolved to a path and loaded; partner lookups end in
 * the same route. Initialize settles the data folder, publishes it for managers built later and
 * fills the map tables. Each manager guards its state with a recursive lock, so its locked methods
 * can call one another. Where locks nest, the order is the common holder's, the manager's, then
 * the data path's; keep that order to avoid a deadlock.
 */
#include "dictionary/edi_dictionary_manager.h"

#include <algorithm>
#include <atomic>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <unistd.h>

#include "tarnix_paths.h"
#include "common/app_folders.h"
#include "common/registry_path.h"
#include "common/registry_store.h"
#include "dictionary/edi_dictionary.h"
#include "engine/dict_text.h"
#include "engine/edi_parse_object.h"
#include "engine/edi_standard.h"
#include "engine/edi_standard_info.h"
#include "engine/edi_txn.h"
#include "dictionary/partner_services.h"

namespace {

using dict_text::Lower;
using dict_text::Upper;

// Map files of the data folder.
constexpr const char* kSubtypesMap = "subtypes.map";
constexpr const char* kCustomRefLocsMap = "custreflocs.map";
constexpr const char* kRefLocsMap = "reflocs.map";

// Folders of the data folder that a version may name: "custom\\NAME", "oldhipaa\\NAME".
constexpr std::string_view kCustomPrefix = "custom\\";
// Both prefixes are lower case with a backslash because they are compared with text that has been
// through Lower or StoredNameKey.
constexpr std::string_view kOldHipaaPrefix = "oldhipaa\\";

// Normalised names work in a 128-byte buffer; longer names are not dictionaries.
constexpr std::size_t kMaxNameLength = 127;

// The data folder every part reads its files from.
struct DataPathHolder {
  std::mutex lock;
  // Holds the configured installation folder until some manager's Initialize replaces it.
  std::string path = TARNIX_DATA_INSTALL_DIR "/dictionaries";
};
DataPathHolder& DataPath() {
  static DataPathHolder holder;
  return holder;
}

// The manager the common entries use; owned when a common entry made it.
struct CEDIDictionaryManagerRef {
  std::mutex lock;
  CEDIDictionaryManager* held = nullptr;
  // Declared last so that it is destroyed first: the manager's destructor still needs the lock and
  // the held pointer above.
  std::unique_ptr<CEDIDictionaryManager> owned;
};
CEDIDictionaryManagerRef& Holder() {
  static CEDIDictionaryManagerRef holder;
  return holder;
}

// substr clamps to the text's length, so a text shorter than the prefix compares unequal instead
// of failing.
bool StartsWith(std::string_view s, std::string_view prefix) {
  return s.substr(0, prefix.size()) == prefix;
}

// Stored file names may carry either separator; compare them in one form.
std::string StoredNameKey(std::string_view s) {
  std::string out = Lower(s);
  std::replace(out.begin(), out.end(), '/', '\\');
  return out;
}

std::string RemoveAll(std::string_view s, char c) {
  std::string out;
  for (char ch : s)
    if (ch != c) out += ch;
  return out;
}

// A version that names a file of a folder of the data path. Only the plain forms
// "custom\\NAME" and "oldhipaa\\NAME" are accepted: a version comes from the EDI file, and
// anything else ("..", absolute paths, "/") could reach files outside the data folder.
bool IsPathVersion(std::string_view version) {
  return version.find('\\') != std::string_view::npos || version.find('/') != std::string_view::npos;
}

// The prefix is matched without regard to case and must use a backslash. "custom\\ACME" passes;
// "custom/ACME" fails on the prefix and "custom\\A\\B" on its second separator.
bool IsAllowedPathVersion(std::string_view version) {
  const std::string lower = Lower(version);
  std::string_view rest;
  if (StartsWith(lower, kCustomPrefix))
    rest = std::string_view(version).substr(kCustomPrefix.size());
  else if (StartsWith(lower, kOldHipaaPrefix))
    rest = std::string_view(version).substr(kOldHipaaPrefix.size());
  else
    return false;
  if (rest.empty() || rest == "." || rest == "..") return false;
  // The length 3 is given because the set contains a NUL, at which a plain literal would end.
  return rest.find_first_of(std::string_view("\\/\0", 3)) == std::string_view::npos;
}

// The version-to-name rules of each standard.
std::string NormaliseVersion(int standard, std::string_view v) {
  std::string out;
  switch (standard) {
    case EDIStandard::X12:
      // With a leading zero the first two characters go: "004010" gives "4010", while "4010"
      // stays. The min keeps a lone "0" from throwing in substr; it gives the empty name, which
      // the lookup answers with null.
      return std::string(!v.empty() && v[0] == '0' ? v.substr(std::min<std::size_t>(2, v.size())) : v);
    case EDIStandard::EDIFACT: {
      std::size_t i = 0;
      while (i < v.size() && v[i] == '0') ++i;
      // First character, a "." skipped, the next, a "." skipped, two more: four in all.
      for (int taken = 0; taken < 4 && i < v.size(); ++taken) {
        // "D.96A" is taken as D, the dot skipped, then 9, 6 and A, giving "D96A", the same as for
        // "D96A". Characters after the fourth are dropped.
        out += v[i++];
        if (taken < 2 && i < v.size() && v[i] == '.') ++i;
      }
      return out;
    }
    case EDIStandard::TRADACOMS:
      return v == "9" ? std::string("1998") : std::string(v);
    default:
      out = std::string(v.substr(0, 3));
      if (v.size() > 3) {
        if (v[3] == '.')
          out += v.substr(3, 2);
        else
          out += v[3];
      }
      return out;
  }
}

// The error_code form makes a missing or unreachable path answer false rather than throw.
bool IsRegularFile(const std::filesystem::path& p) {
  std::error_code ec;
  return std::filesystem::is_regular_file(p, ec);
}

// One map file: "KEY VALUE" lines, "#" comments. A file that cannot be opened leaves the
// map as it was.
void LoadMapFile(const std::filesystem::path& file, std::unordered_map<std::string, std::string>& map) {
  std::ifstream in(file, std::ios::binary);
  if (!in) return;
  // Cleared only once the file is open, so a repeated load replaces the old entries instead of
  // adding to them.
  map.clear();
  std::string line;
  while (std::getline(in, line)) {
    if (line.size() > 255) line.resize(255);
    while (!line.empty() && std::isspace(static_cast<unsigned char>(line.back()))) line.pop_back();
    if (line.empty() || line[0] == '#') continue;
    const std::size_t keyEnd = line.find_first_of(" \t");
    if (keyEnd == std::string::npos) continue;  // a key with no value carries nothing
    // This always finds a value: trailing blanks were stripped above, so a non-blank character
    // must follow the blank at keyEnd.
    const std::size_t valueStart = line.find_first_not_of(" \t", keyEnd);
    // When a key appears twice, the later line wins. The value keeps its inner blanks.
    map[line.substr(0, keyEnd)] = line.substr(valueStart);
  }
}

// Stops at one character so that the root folder "/" survives.
std::string WithoutTrailingSeparators(std::string path) {
  while (path.size() > 1 && (path.back() == '/' || path.back() == '\\')) path.pop_back();
  return path;
}

// The registry's values first; else the dictionaries shipped with the program, found from
// where it runs (an installation, moved or not, and the build tree alike); else the folder of
// the configured installation prefix.
std::string ResolveDataPath() {
  std::string path;
  // The configured value is taken without testing that the folder exists; of the three sources
  // only the shipped folder is tested.
  if (tarn::ReadConfiguredDataPath(path)) return WithoutTrailingSeparators(path);
  const std::string shipped = ShippedDataFolder(tarn::GetProgramPrefix());
  std::error_code ec;
  if (!shipped.empty() && std::filesystem::is_directory(shipped, ec)) return shipped;
  return TARNIX_DATA_INSTALL_DIR "/dictionaries";
}

}  // namespace

// One loaded dictionary. Both objects are held by pointer, so the addresses handed to callers stay
// the same when a slot is moved, and last until the manager is destroyed, since no method removes
// a slot.
struct CEDIDictionaryManager::Slot {
  std::unique_ptr<CEDIDictionary> dictionary;
  std::string file;  // the file system path it was read from
  std::unique_ptr<CEDICodeTable> packagingCodes;
};

CEDIDictionaryManager::CEDIDictionaryManager() {
  m_slots.reserve(kMaxDictionaries);
  {
    // Takes the path last published by an Initialize, so a manager can find files even before its
    // own Initialize has run.
    std::lock_guard<std::mutex> guard(DataPath().lock);
    m_dataPath = DataPath().path;
  }
}

CEDIDictionaryManager::~CEDIDictionaryManager() {
  CEDIDictionaryManagerRef& holder = Holder();
  std::lock_guard<std::mutex> guard(holder.lock);
  // Only the common manager clears the pointer; destroying any other one leaves the holder as it
  // was.
  if (holder.held == this) holder.held = nullptr;
}

int CEDIDictionaryManager::Initialize() {
  std::lock_guard<std::recursive_mutex> guard(m_lock);
  // The folder must be settled first: the version lists and all three map files below are read
  // from it.
  m_dataPath = ResolveDataPath();
  {
    std::lock_guard<std::mutex> pathGuard(DataPath().lock);
    DataPath().path = m_dataPath;
  }
  RefreshStandardVersionLists(m_dataPath);
  const std::filesystem::path data(m_dataPath);
  LoadMapFile(data / kSubtypesMap, m_subtypes);
  LoadMapFile(data / kCustomRefLocsMap, m_customRefLocs);
  LoadMapFile(data / kRefLocsMap, m_refLocs);
  // This is the only place that reads the partner rows, so the session has to be set before
  // Initialize, or Initialize run again afterwards.
  if (m_session) LoadPartnerDictionariesLocked();
  return 1;
}

void CEDIDictionaryManager::SetDataPath(std::string path) {
  std::lock_guard<std::recursive_mutex> guard(m_lock);
  // Changes this manager's folder only. The published path, the loaded dictionaries and the map
  // tables stay, and the next Initialize resolves the folder anew.
  m_dataPath = std::move(path);
}

void CEDIDictionaryManager::SetSession(tarn::IPartnerSession* session, int sqlDialect) {
  std::lock_guard<std::recursive_mutex> guard(m_lock);
  m_session = session;
  m_sqlDialect = sqlDialect;
}

int CEDIDictionaryManager::AddRef() {
  std::lock_guard<std::recursive_mutex> guard(m_lock);
  return ++m_refCount;
}

int CEDIDictionaryManager::DecRef() {
  std::lock_guard<std::recursive_mutex> guard(m_lock);
  // The count starts at 1 and is only reported; reaching zero destroys nothing here.
  return --m_refCount;
}

std::size_t CEDIDictionaryManager::GetLoadedCount() const {
  std::lock_guard<std::recursive_mutex> guard(m_lock);
  return m_slots.size();
}

CEDIDictionary* CEDIDictionaryManager::GetDictionary(int standard, std::string_view version) {
  std::lock_guard<std::recursive_mutex> guard(m_lock);
  return GetDictionaryLocked(standard, version);
}

// Expects m_lock to be held, as do the other methods whose names end in Locked.
CEDIDictionary* CEDIDictionaryManager::GetDictionaryLocked(int standard, std::string_view version) {
  std::string name = NormalisedDictionaryName(standard, version);
  if (name.empty()) return nullptr;
  const bool byPath = IsPathVersion(version);
  if (CEDIDictionary* found = FindOrLoadLocked(standard, name)) {
    if (byPath) found->MarkCustom(true);
    return found;
  }
  if (standard == EDIStandard::X12 && !byPath) {
    // An implementation-guide version falls back to its release: 4010X098A1 ... 4010.
    while (name.size() >= 5) {
      // Shortens by one character a round: "4010X098A1" is tried as "4010X098A", "4010X098" and so
      // on down to "4010". Names of four characters or fewer are not shortened.
      name.pop_back();
      if (CEDIDictionary* found = FindOrLoadLocked(standard, name)) return found;
    }
  }
  return nullptr;
}

// Searches the slots twice before loading: first by what the dictionary says of itself, its stored
// file name or version, then by the path it was read from.
CEDIDictionary* CEDIDictionaryManager::FindOrLoadLocked(int standard, std::string_view name) {
  const std::string lower = Lower(name);
  const std::string fileName = lower.find(".dct") == std::string::npos ? lower + ".dct" : lower;
  const std::string fileKey = StoredNameKey(fileName);
  const bool folderName = fileKey.find(kCustomPrefix) != std::string::npos ||
                          fileKey.find(kOldHipaaPrefix) != std::string::npos;
  for (const Slot& slot : m_slots) {
    const std::string stored = StoredNameKey(slot.dictionary->GetStoredFileName());
    if (folderName) {
      // A substring match, so any folders in front of "custom\\NAME.dct" in the stored name do not
      // matter.
      if (stored.find(fileKey) != std::string::npos) return slot.dictionary.get();
    } else if (Lower(slot.dictionary->GetVersion()) == lower &&
               stored.find("custom") == std::string::npos &&
               stored.find(kOldHipaaPrefix) == std::string::npos) {
      // A plain version must not be answered by a custom or old HIPAA dictionary that carries the
      // same version, hence the two tests on the stored name.
      return slot.dictionary.get();
    }
  }
  // A file whose stored version differs from the name it was asked by is still loaded once.
  const std::string file = DictionaryFilePath(standard, lower);
  for (const Slot& slot : m_slots)
    if (slot.file == file) return slot.dictionary.get();
  // At the limit a new dictionary is answered with null, just like a missing file; those already
  // loaded are still found above.
  if (m_slots.size() >= kMaxDictionaries) return nullptr;
  return LoadFileLocked(standard, lower);
}

// Plain names get the standard's file prefix, and HL7 names lose their dots ("2.3.1" gives "231").
// An X12 name starting with X has "5010" put before it, so "x222" becomes "5010x222". A folder
// name such as "custom\\acme" becomes "custom/acme.dct", without a prefix.
std::string CEDIDictionaryManager::DictionaryFilePath(int standard, std::string_view name) const {
  std::string relative;
  if (name.find('\\') == std::string_view::npos) {
    relative = GetStandardFilePrefix(standard);
    if (standard == EDIStandard::X12 && !name.empty() && (name[0] == 'x' || name[0] == 'X'))
      relative += "5010";
    relative += standard == EDIStandard::HL7 ? RemoveAll(name, '.') : std::string(name);
  } else {
    relative = std::string(name);
    std::replace(relative.begin(), relative.end(), '\\', '/');
  }
  if (!dict_text::EndsWithNoCase(relative, ".dct")) relative += ".dct";
  // Needed for the folder listings as well as the path, because this const method is public and
  // ResolveNoCase updates the cache.
  std::lock_guard<std::recursive_mutex> guard(m_lock);
  return ResolveNoCase(relative);
}

// A component that does not exist as written is looked up without regard to case, as the
// data folder was on its original file system. The folder listings are kept until a folder
// changes, so that asking again for a missing dictionary stays cheap.
std::string CEDIDictionaryManager::ResolveNoCase(const std::string& relative) const {
  namespace fs = std::filesystem;
  fs::path current = m_dataPath;
  std::error_code ec;
  for (const fs::path& part : fs::path(relative)) {
    fs::path next = current / part;
    if (!fs::exists(next, ec)) {
      const fs::file_time_type stamp = fs::last_write_time(current, ec);
      if (ec) return (current / part).string();
      FolderListing& listing = m_listings[current.string()];
      // A changed modification time means that entries were added, removed or renamed. An empty
      // listing is either new or that of an empty folder, and is read again.
      if (listing.names.empty() || listing.stamp != stamp) {
        listing.stamp = stamp;
        listing.names.clear();
        for (fs::directory_iterator it(current, ec), end; !ec && it != end; it.increment(ec)) {
          const std::string name = it->path().filename().string();
          // If two names differ only in case, emplace keeps whichever the folder listing gave
          // first.
          listing.names.emplace(Lower(name), name);
        }
      }
      auto found = listing.names.find(Lower(part.string()));
      // Without a match the name stays as written, so the result is a path that does not exist and
      // LoadFileLocked turns it down.
      if (found != listing.names.end()) next = current / found->second;
    }
    current = next;
  }
  return current.string();
}

CEDIDictionary* CEDIDictionaryManager::LoadFileLocked(int standard, std::string_view name) {
  const std::string file = DictionaryFilePath(standard, name);
  // Tested before a slot is made, so missing files do not use up the limit.
  if (!IsRegularFile(file)) return nullptr;
  Slot slot;
  slot.dictionary = std::make_unique<CEDIDictionary>();
  slot.dictionary->SetManager(this);
  // A damaged file still yields a dictionary (an empty one): the callers report what it lacks.
  slot.dictionary->ReadFile(file);
  slot.file = file;
  m_slots.push_back(std::move(slot));
  return m_slots.back().dictionary.get();
}

void CEDIDictionaryManager::LoadPartnerDictionariesLocked() {
  m_partnerDictionaries.clear();
  if (!m_session) return;
  std::vector<tarn::CustomDictionaryRow> rows;
  // The table was emptied above, so a failed query leaves no partner dictionaries rather than
  // outdated ones.
  if (!m_session->ListCustomDictionaries(rows)) return;
  for (const tarn::CustomDictionaryRow& row : rows) {
    std::string dictionary = row.dictionary;
    if (dict_text::EndsWithNoCase(dictionary, ".dct")) dictionary.resize(dictionary.size() - 4);
    // The database stores HL7 as 6; the lookups use the program's number.
    const long standard = row.standard == tarn::kPartnerDbHl7 ? long{EDIStandard::HL7} : row.standard;
    SetPartnerDictionary(row.tpid, standard, row.release, dictionary);
  }
}

void CEDIDictionaryManager::SetPartnerDictionary(long partnerId, long standard,
                                                 std::string_view release,
                                                 std::string_view dictionary) {
  std::lock_guard<std::recursive_mutex> guard(m_lock);
  // Partner, standard and release without dots, joined by underscores. FindPartnerDictionary
  // builds the same text, so the two must change together. A second entry for a key replaces the
  // first.
  const std::string key = std::to_string(partnerId) + "_" + std::to_string(standard) + "_" +
                          RemoveAll(release, '.');
  m_partnerDictionaries[key] = std::string(dictionary);
}

CEDIDictionary* CEDIDictionaryManager::FindPartnerDictionary(const CEDIPartnerIds& ids,
                                                             std::string_view version,
                                                             long* partnerId) {
  std::lock_guard<std::recursive_mutex> guard(m_lock);
  if (!m_session) return nullptr;
  // The identifiers come from the EDI file; the session binds them as query parameters.
  const long sender =
      m_session->FindInterchangePartner(ids.senderQual, ids.senderId, ids.standard, ids.groupSender);
  // With no custom dictionaries the receiver need not be looked up; the sender was, because the
  // caller may want its id.
  if (m_partnerDictionaries.empty()) {
    if (partnerId) *partnerId = sender;
    return nullptr;
  }
  const long receiver = m_session->FindInterchangePartner(ids.receiverQual, ids.receiverId,
                                                          ids.standard, ids.groupReceiver);
  // X12 versions arrive here without their leading zeros, while the table's releases carry them:
  // "4010" is looked up as "004010".
  const std::string release = (ids.standard == EDIStandard::X12 ? "00" : "") + RemoveAll(version, '.');
  auto lookup = [&](long id) -> std::string {
    // The session answers -1 for an identification that belongs to no partner.
    if (id == -1) return {};
    auto it = m_partnerDictionaries.find(std::to_string(id) + "_" + std::to_string(ids.standard) +
                                         "_" + release);
    return it == m_partnerDictionaries.end() ? std::string() : it->second;
  };
  const std::string senderDictionary = lookup(sender);
  const std::string receiverDictionary = lookup(receiver);
  if (sender != -1 && partnerId) *partnerId = sender;
  // An entry for the receiver settles the answer: if its dictionary cannot be loaded the result is
  // null, and the sender's is not tried.
  if (!receiverDictionary.empty()) return GetDictionaryLocked(ids.standard, receiverDictionary);
  if (!senderDictionary.empty()) return GetDictionaryLocked(ids.standard, senderDictionary);
  return nullptr;
}

std::string CEDIDictionaryManager::MapValue(const TextMap& map, std::string_view key) {
  // Uses find because indexing would insert an empty entry for each unknown key.
  auto it = map.find(std::string(key));
  return it == map.end() ? std::string() : it->second;
}

std::string CEDIDictionaryManager::GetSubtype(std::string_view key) const {
  std::lock_guard<std::recursive_mutex> guard(m_lock);
  return MapValue(m_subtypes, key);
}

std::string CEDIDictionaryManager::GetCustomReferenceLocations(std::string_view key) const {
  std::lock_guard<std::recursive_mutex> guard(m_lock);
  return MapValue(m_customRefLocs, key);
}

std::string CEDIDictionaryManager::GetStandardReferenceLocations(std::string_view key) const {
  std::lock_guard<std::recursive_mutex> guard(m_lock);
  return MapValue(m_refLocs, key);
}

std::string CEDIDictionaryManager::GetReferenceLocations(std::string_view key) const {
  std::string value = GetCustomReferenceLocations(key);
  return value.empty() ? GetStandardReferenceLocations(key) : value;
}

CEDICodeTable* CEDIDictionaryManager::GetPackagingCodes(const CEDIDictionary* dictionary) {
  std::lock_guard<std::recursive_mutex> guard(m_lock);
  for (Slot& slot : m_slots) {
    if (slot.dictionary.get() != dictionary) continue;
    // Made empty on the first request, with filled still false; the caller is the one to fill it.
    // Later requests get the same table.
    if (!slot.packagingCodes) slot.packagingCodes = std::make_unique<CEDICodeTable>();
    return slot.packagingCodes.get();
  }
  return nullptr;
}

std::string NormalisedDictionaryName(int standard, std::string_view version) {
  // A NUL inside the name would end the path early once it reached the file system as a C string.
  if (version.empty() || version.find('\0') != std::string_view::npos) return {};
  const bool byPath = IsPathVersion(version);
  if (byPath && !IsAllowedPathVersion(version)) return {};
  std::string name = byPath ? std::string(version) : NormaliseVersion(standard, version);
  if (name.size() > kMaxNameLength) return {};
  return Upper(name);
}

CEDIDictionaryManager* StartDictionaryManager(tarn::IPartnerSession* session, int sqlDialect) {
  CEDIDictionaryManagerRef& holder = Holder();
  // Held until the new manager is initialised and stored, so that simultaneous first calls make
  // only one and none sees it half ready.
  std::unique_lock<std::mutex> guard(holder.lock);
  if (holder.held) {
    // A null session leaves the present one in place; GetDictionary below passes null on every
    // call and would otherwise disconnect the partner database.
    if (session) holder.held->SetSession(session, sqlDialect);
    return holder.held;
  }
  auto made = std::make_unique<CEDIDictionaryManager>();
  // Set before Initialize, which reads the partner dictionaries only when there is a session.
  made->SetSession(session, sqlDialect);
  made->Initialize();
  holder.held = made.get();
  holder.owned = std::move(made);
  return holder.held;
}

CEDIDictionary* GetDictionary(int standard, std::string_view version) {
  return StartDictionaryManager(nullptr, 0)->GetDictionary(standard, version);
}

std::string GetDictionaryDataPath() {
  std::lock_guard<std::mutex> guard(DataPath().lock);
  return DataPath().path;
}

std::string ShippedDataFolder(const std::string& prefix) {
  // Joining onto an empty prefix would give a path relative to the working folder; ResolveDataPath
  // skips the empty answer instead.
  if (prefix.empty()) return {};
  return (std::filesystem::path(prefix) / tarn::kSharedDataSubfolder / "dictionaries").string();
}

