#pragma once
// The start page without a window: the page built from the installation's template files and
// its panels (what's new, recently opened files, other actions, the information panel), the
// addresses its links navigate to, and the settings it keeps.
#include <atomic>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace tarn {

// The timers of the start page: a rebuild and a new download every two hours, and one rebuild
// ten seconds after the page is first shown.
inline constexpr int kWelcomeRefreshMs = 7200000;
inline constexpr int kWelcomeFirstRebuildMs = 10000;
// At most this many recent files are listed.
inline constexpr std::size_t kWelcomeRecentFiles = 8;

struct WelcomePageInput {
  std::string resourceFolder;            // holds top.htm, middle.htm, middle2.htm, bottom.htm, images
  std::vector<std::string> recentFiles;  // newest first, paths exactly as kept
  std::string informationFile;           // the downloaded information panel; may not exist
  bool hideOstrel = false;               // "DontShow" "Ostrel"
  bool hideTallvex = false;              // "DontShow" "Tallvex"
};

// The whole page: top.htm with its placeholders replaced, the recent-files panel, middle.htm,
// the Other panel, middle2.htm, the information panel and bottom.htm. A missing template file
// is an empty part.
std::string BuildWelcomePage(const WelcomePageInput& input);
// The panels on their own.
std::string RecentFilesPanel(const WelcomePageInput& input);
std::string OtherPanel(const std::string& resourceFolder);
// The downloaded panel, shown as the HTML it is, cleaned first (SafeInformationHtml).
// "Corvane information is currently unavailable." without a file.
std::string InformationPanel(const std::string& informationFile);
// The downloaded HTML without what could act for it: no scripts, frames, objects, forms,
// styles or page-level elements, no event attributes, and links and images only to web
// addresses (a link of the network's page must not run a command of the program, such as
// "action:open:"). The body's content, as UTF-8.
std::string SafeInformationHtml(const std::string& html);
// Downloads the panel into `file`, making its folder first (a new user has none yet); the
// download's result (bytes, or negative with `error` set). Ends soon after `cancel` is set,
// leaving the file as it was.
std::int64_t DownloadWelcomeInformation(const std::string& url, const std::string& file, std::string& error,
                                        const std::atomic<bool>* cancel = nullptr);

// The part of a path after its last "/" (or "\"); the whole path without one.
std::string GetFileNamePart(std::string_view path);

// The address of a recent file's link ("action:open://" and the path with every byte outside
// letters, digits and "-._~/" written as %XX), and its reverse.
std::string RecentFileLink(std::string_view path);

enum class WelcomeAction {
  Navigate,     // any other address: the view decides (only its own page is shown)
  Ignore,       // "res:" addresses: never shown, nothing done
  FileOpen,     // "action:open": File > Open
  FileNew,      // "action:new": File > New
  ToolsTallvex, // "action:toolstallvex": the settings sheet on its Tallvex page
  HideTallvex,  // "action:hidetallvex"
  HideOstrel,   // "action:hideostrel"
  OpenPath,     // "action:open:" and a path: opens that file (path kept exactly)
  OpenDocument, // an address that ends in ".dtm", ".bom" or ".tse" (any case): opened as given
};

struct WelcomeLink {
  WelcomeAction action = WelcomeAction::Navigate;
  std::string path;  // OpenPath and OpenDocument
};

// What a navigation of the start page asks for. The action names are compared without regard
// to case; the path of "action:open:" keeps its case (escapes decoded, a leading "//" dropped).
WelcomeLink ClassifyWelcomeLink(std::string_view url);

// Where the downloaded panel is kept: the user's data folder, "TarnwellWelcome.html".
std::string WelcomeInformationFile();
// The installation's "Resources" folder (beside the dictionaries).
std::string WelcomeResourceFolder();

// The "DontShow" values that hide the what's-new panels (IsDontShowSet, StoreDontShow).
inline constexpr char kPanelOstrel[] = "Ostrel";
inline constexpr char kPanelTallvex[] = "Tallvex";

}  // namespace tarn
