// The dictionary manager: the one object through which the system gets standards
// dictionaries. It resolves the data folder, turns (standard, version) into a ".dct" file,
// loads each file once, holds the ".map" title tables of the data folder and maps trading
// partners to their custom dictionaries through the partner database.
#pragma once

#include <cstddef>
#include <filesystem>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

class CEDIDictionary;
namespace tarn {
class IPartnerSession;
}

// The identification of an interchange and one of its groups, as the partner lookup needs it
// (the interchange's "sender-qual", "sender-id", "receiver-qual", "receiver-id" and standard,
// the group's "sender" and "receiver").
struct CEDIPartnerIds {
  int standard = 0;
  std::string senderQual, senderId, receiverQual, receiverId;
  std::string groupSender, groupReceiver;
};

// The codes and descriptions of the packaging-code list (X12 element 103) of one dictionary,
// filled once on first use by the element checks.
struct CEDICodeTable {
  bool filled = false;
  std::vector<std::string> codes;
  std::vector<std::string> descriptions;
};

class CEDIDictionaryManager {
 public:
  static constexpr std::size_t kMaxDictionaries = 256;

  CEDIDictionaryManager();
  ~CEDIDictionaryManager();
  CEDIDictionaryManager(const CEDIDictionaryManager&) = delete;
  CEDIDictionaryManager& operator=(const CEDIDictionaryManager&) = delete;

  // Resolves the data folder, rebuilds the version lists, loads the map files and, with a
  // partner session, the partner dictionaries. May run more than once. Answers 1.
  int Initialize();

  // The dictionary of a standard and version, loaded on first request; null when missing.
  CEDIDictionary* GetDictionary(int standard, std::string_view version);

  // The custom dictionary of the group's partners (the receiver's before the sender's), or
  // null. partnerId receives the sender's partner id when the sender is a partner.
  CEDIDictionary* FindPartnerDictionary(const CEDIPartnerIds& ids, std::string_view version,
                                        long* partnerId);
  void SetPartnerDictionary(long partnerId, long standard, std::string_view release,
                            std::string_view dictionary);

  const std::string& GetDataPath() const { return m_dataPath; }
  void SetDataPath(std::string path);
  int GetVerifyCodes() const { return m_verifyCodes; }
  void SetVerifyCodes(int flag) { m_verifyCodes = flag; }
  // The partner database's session (not owned) and whether it speaks the MySQL dialect.
  void SetSession(tarn::IPartnerSession* session, int sqlDialect);
  tarn::IPartnerSession* GetSession() const { return m_session; }
  void SetSqlDialect(int flag) { m_sqlDialect = flag; }
  int GetSqlDialect() const { return m_sqlDialect; }
  int AddRef();
  int DecRef();

  std::size_t GetLoadedCount() const;
  // The path of the ".dct" file that a normalised name stands for (it may not exist).
  std::string DictionaryFilePath(int standard, std::string_view name) const;

  // The title tables; an absent key reads as the empty text.
  std::string GetSubtype(std::string_view key) const;
  // The custom reference locations of a key, else the standard ones.
  std::string GetReferenceLocations(std::string_view key) const;
  std::string GetCustomReferenceLocations(std::string_view key) const;
  std::string GetStandardReferenceLocations(std::string_view key) const;

  // The packaging-code table of a dictionary this manager loaded; null for any other.
  CEDICodeTable* GetPackagingCodes(const CEDIDictionary* dictionary);

 private:
  using TextMap = std::unordered_map<std::string, std::string>;
  struct Slot;
  struct FolderListing {
    std::filesystem::file_time_type stamp;
    TextMap names;  // lower-case name -> name as stored
  };

  CEDIDictionary* GetDictionaryLocked(int standard, std::string_view version);
  CEDIDictionary* FindOrLoadLocked(int standard, std::string_view name);
  CEDIDictionary* LoadFileLocked(int standard, std::string_view name);
  void LoadPartnerDictionariesLocked();
  static std::string MapValue(const TextMap& map, std::string_view key);
  std::string ResolveNoCase(const std::string& relative) const;

  mutable std::recursive_mutex m_lock;
  std::vector<Slot> m_slots;
  std::string m_dataPath;
  int m_verifyCodes = 0;
  int m_refCount = 1;
  TextMap m_subtypes, m_customRefLocs, m_refLocs;
  TextMap m_partnerDictionaries;
  mutable std::unordered_map<std::string, FolderListing> m_listings;
  tarn::IPartnerSession* m_session = nullptr;
  int m_sqlDialect = 0;
};

// Common entries.

// The name a version stands for ("004010X098A1" gives "4010X098A1", "D.96A" gives "D96A",
// TRADACOMS "9" gives "1998"); "custom\\NAME" and "oldhipaa\\NAME" stay as they are. Empty
// for a version that is refused (any other path form, too long).
std::string NormalisedDictionaryName(int standard, std::string_view version);
// Starts the manager with no partner database when there is none, then asks it.
CEDIDictionary* GetDictionary(int standard, std::string_view version);
// Holds a manager of its own, made on the first call, for programs that make none (the
// benchmarks, the probe), and hands it the partner session.
CEDIDictionaryManager* StartDictionaryManager(tarn::IPartnerSession* session, int sqlDialect);
// The data folder (the file system path, without a trailing separator).
std::string GetDictionaryDataPath();
// The dictionaries an installation under `prefix` ships: <prefix>/share/tarnix/dictionaries;
// empty for an empty prefix. Used when the registry names no data folder.
std::string ShippedDataFolder(const std::string& prefix);

// How the download offer talks to the user; the application supplies one with windows, a
// batch run supplies none (and no download is offered).
class CEDIDownloadPrompt {
 public:
  virtual ~CEDIDownloadPrompt() = default;
  // A question with Yes and No; true for Yes.
  virtual bool AskYesNo(const std::string& title, const std::string& text) = 0;
  // A message; error marks a failure, else it is information.
  virtual void ShowMessage(const std::string& title, const std::string& text, bool error) = 0;
};

// Sets the prompt the download offer uses (not owned; null for none).
void SetDictionaryDownloadPrompt(CEDIDownloadPrompt* prompt);
CEDIDownloadPrompt* GetDictionaryDownloadPrompt();
// As the manager's GetDictionary, but offers to download a missing dictionary from the distribution site.
CEDIDictionary* GetDictionaryWithDownload(CEDIDictionaryManager& manager, int standard, std::string_view version);
