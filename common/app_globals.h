#pragma once
// The application-wide helper object: the theme table, the temporary files deleted at
// exit, and the download of a URL into a file or a text.

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <ctime>
#include <functional>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

namespace tarn {

// The colours a theme gives the program's own controls, by colour number, as
// 0x00BBGGRR values.
struct CThemePalette {
  const char* paintManager;  // the theme's painter name
  std::uint32_t hotFill;     // 1001: fill of a hot button
  std::uint32_t fill;        // 1002: base fill of buttons
  std::uint32_t text;        // 1015: text of labels and buttons
  std::uint32_t hotText;     // 1016: text of a hot button
  std::uint32_t paneBack;    // 1032: base colour of pane backgrounds

  // The colour of a colour number; 0 for a number the themes do not define.
  std::uint32_t Colour(int number) const;
};

// The built-in palettes, and the one named by a painter name (null when none).
const std::vector<CThemePalette>& GetThemePalettes();
const CThemePalette* FindThemePalette(std::string_view paintManager);
// The palette used for an unknown theme id: "CExtPaintManagerOffice2010_R1".
const CThemePalette& GetDefaultThemePalette();

struct ThemeInfo {
  std::string name;  // shown to the user
  std::int32_t id = 0;  // the number stored in the settings
  const CThemePalette* paintManager = nullptr;  // null ends the table
};

class CAppGlobals {
 public:
  static constexpr std::size_t kMaxThemes = 100;
  static constexpr std::size_t kPurgeAbove = 1000;      // recorded paths before a purge
  static constexpr std::size_t kPurgeKeepNewest = 250;  // never purged
  static constexpr std::time_t kPurgeInterval = 3600;   // seconds between purges
  static constexpr std::time_t kPurgeMinAge = 86401;    // seconds a file must be old

  CAppGlobals();
  ~CAppGlobals();  // deletes every recorded temporary file
  CAppGlobals(const CAppGlobals&) = delete;
  CAppGlobals& operator=(const CAppGlobals&) = delete;

  // Fills entry `index` and empties the entry after it, so the table ends there.
  void SetTheme(std::size_t index, std::string name, std::int32_t id, const CThemePalette* paintManager);
  ThemeInfo GetTheme(std::size_t index) const;
  // The palette of the first theme with that id; the default palette when none.
  const CThemePalette* FindPaintManager(std::int32_t id) const;

  // The temporary-folder override, or null when it is empty (the default).
  const char* GetTempFolder() const;
  void SetTempFolder(std::string folder);

  // Records a file for deletion at exit; purges old recorded files on long runs.
  void AddTempFile(const std::string& path);
  std::vector<std::string> GetTempFiles() const;
  // Deletes every recorded file (a file already gone is no error) and forgets them.
  void DeleteTempFiles();
  // Seconds since 1970 of the last purge; -1 before the first.
  std::int64_t LastPurge() const;
  // The clock of the purge rule (tests set their own).
  void SetClock(std::function<std::time_t()> clock);

  // Downloads url. Into the file named by target (a new recorded temporary file when
  // target is empty; the name is stored in target), or appended to target when toText.
  // HTTP(S) only, certificates verified. A file target is replaced only by a complete,
  // successful transfer. Returns the number of bytes read; -1 when the transfer failed
  // (error says why), kDownloadFileError when the target cannot be written.
  // An answer larger than the size limit fails (-1, error says so) and leaves nothing on disk;
  // the whole transfer, redirects included, ends at the deadline, or soon after `cancel` is set
  // (then -1, nothing on disk).
  std::int64_t DownloadUrl(const std::string& url, const std::string& headers, std::string& target,
                           std::string& contentType, std::string& error, bool toText,
                           const std::atomic<bool>* cancel = nullptr);
  static constexpr std::int64_t kDownloadMaxBytes = std::int64_t{256} << 20;
  static constexpr long kDownloadDeadlineSeconds = 300;
  // The size limit and deadline of downloads (tests set small ones).
  void SetDownloadLimits(std::int64_t maxBytes, long deadlineSeconds);

 private:
  void PurgeLocked(std::time_t now);

  mutable std::recursive_mutex m_mutex;
  std::int64_t m_lastPurge = -1;
  std::vector<std::string> m_tempFiles;  // oldest first
  std::string m_tempFolder;
  ThemeInfo m_themes[kMaxThemes];
  std::function<std::time_t()> m_clock;
  std::int64_t m_downloadMaxBytes = kDownloadMaxBytes;
  long m_downloadDeadline = kDownloadDeadlineSeconds;
};

constexpr std::int64_t kDownloadFileError = static_cast<std::int32_t>(0x80004005u);

// The single instance; deletes its temporary files at exit, also when the program ends
// through std::terminate.
CAppGlobals& GetAppGlobals();

// The private temporary folder of this user, created (mode 0700) when missing:
// $XDG_RUNTIME_DIR/tarnwell/, else $TMPDIR/tarnwell-<uid>/ (TMPDIR defaults to /tmp).
// Ends with "/"; empty when no safe folder can be had.
std::string GetPrivateTempFolder();

// This process's own folder inside the private temporary folder: "run-<pid>-XXXXXX/" made with
// mkdtemp (mode 0700) at the first call and the same on each call after (a new one when the
// private folder has changed or the folder has gone). Pages a window writes go here, so that
// two running programs never touch each other's. Removed with what is in it when the program
// ends (also through std::terminate; on the signals InstallTempFileCleanupOnSignals names, once the recorded
// files are gone), a killed run's by PurgeStaleTempFiles. Ends with "/"; empty when none can be made.
std::string GetProcessTempFolder();

// Names and creates (empty, mode 0600, never an existing file) a new temporary file:
// the folder, a new GUID text and ".ext" ("tmp" when ext is empty); with record set
// the file is deleted at exit. False when no file can be made.
bool MakeTempFilePath(CAppGlobals& globals, std::string& path, std::string_view ext, bool record);
bool MakeTempFilePath(std::string& path, std::string_view ext, bool record);
// The same for a page a window shows while it is open, recorded, in this process's own folder
// (GetProcessTempFolder): a run ended by a signal that cannot be caught leaves it in that
// folder, which the next start purges (PurgeStaleTempFiles), and a running instance's pages stay.
bool MakePageFilePath(std::string& path, std::string_view ext);

// Removes the recorded temporary files also when the program is ended by SIGTERM, SIGINT,
// SIGHUP or SIGQUIT: the handler unlinks every recorded path (kept for it in a fixed table of the
// process) and ends the program by the same signal. A signal ignored when the program started
// (nohup) stays ignored. Called once at start by the program, not by libraries.
void InstallTempFileCleanupOnSignals();
// Keeps the path of a file being written (a new file beside its target, renamed over it when
// whole) for the signal cleanup above while it exists: the slot to give back once the file is
// renamed or removed; -1 only when no memory is left for it (the file is then not cleaned on a
// signal). The table grows as needed: a job may hold any number of files.
int HoldForSignals(const std::string& path);
void ReleaseForSignals(int slot);
// Removes the files a run that was killed left in `folder` (the private temporary folder when
// empty): files named as MakeTempFilePath names them, older than CAppGlobals::kPurgeMinAge
// seconds by `now`, so the young files of a running instance stay, and the pages and messages
// of this program's streams ("tarnix-file<time>-<pid>.<ext>") and the folders of processes
// ("run-<pid>-XXXXXX", see GetProcessTempFolder) whose process has ended. The number removed
// (a folder counts as one).
int PurgeStaleTempFiles(std::time_t now, const std::string& folder = {});

// The text of a new GUID in upper case without braces (36 characters).
std::string MakeGuidText();

}  // namespace tarn
