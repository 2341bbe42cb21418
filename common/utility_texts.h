#pragma once
// The texts of the common utilities (messages, names, markers), in one place.
// Internal to common/*.cpp apart from the registry library.

namespace tarn::utiltext {

// Error texts.
inline constexpr const char kInternetError[] = "internet error, %s";
inline constexpr const char kUnknownName[] = "?";

// Why a transfer to a server failed (its name, its port, then the seconds waited).
inline constexpr const char kServerNameUnknown[] = "The server name '%s' could not be found: no address is known for it.";
inline constexpr const char kServerRefused[] =
    "The server '%s' refused the connection on port %ld: no service is listening there.";
// (%s: the system's reason)
inline constexpr const char kServerUnreachable[] = "The server '%s' could not be reached on port %ld: %s.";
inline constexpr const char kServerNotTaking[] =
    "The server '%s' did not take the connection on port %ld within %ld seconds.";
inline constexpr const char kServerSilent[] = "The server '%s' (port %ld) did not answer within %ld seconds.";
inline constexpr const char kServerStalled[] =
    "The server '%s' (port %ld) stopped sending its answer for %ld seconds.";

// URL download.
inline constexpr const char kUserAgent[] = "Halvern Pellum";
inline constexpr const char kFileWriteError[] =
    "The file '%s'. Could not be written to. Please verify that the path exists and that the "
    "location has the proper permissions.";
// A download cut off at the size it may have.
inline constexpr const char kDownloadTooLarge[] = "The download from '%s' is larger than %lld bytes: it was not kept.";
inline constexpr const char kFeedMark[] = "<rss";
inline constexpr const char kFeedContentType[] = "text/xml";

// Temporary files.
inline constexpr const char kTempSubfolder[] = "tarnwell";
inline constexpr const char kTempExtension[] = "tmp";
inline constexpr const char kCompanionSuffix[] = ".tmp";

// The progress dialog of a worker-thread job, once the user has cancelled it.
inline constexpr const char kCancelling[] = "Cancelling ...";

// Themes.
inline constexpr const char kDefaultPainter[] = "CExtPaintManagerOffice2010_R1";

// Password scrambler.
inline constexpr const char kScrambleMarker[] = "::S1:";
inline constexpr const char kScrambleScheme[] = "S1";

}  // namespace tarn::utiltext

namespace tarn::utiltext {

// Yes/no boxes: the button captions, the check box and the profile section of the second box.
inline constexpr const char kCaptionOk[] = "&OK";
inline constexpr const char kCaptionAbort[] = "&Abort";
inline constexpr const char kCaptionRetry[] = "&Retry";
inline constexpr const char kCaptionCancel[] = "&Cancel";
inline constexpr const char kCaptionSend[] = "&Send";
inline constexpr const char kCaptionIgnore[] = "&Ignore";
inline constexpr const char kCaptionYes[] = "&Yes";
inline constexpr const char kCaptionNo[] = "&No";
inline constexpr const char kCaptionYesToAll[] = "Yes to &All";
inline constexpr const char kCaptionNoToAll[] = "No to All";
inline constexpr const char kRememberCheck[] = "&Do not show this message again";
inline constexpr const char kAgainBoxTitle[] = "Corvane Tarnwell";
inline constexpr const char kDontShowCheck[] = "Do not show this message again";
inline constexpr const char kDontShowTitle[] = "Dialog";
inline constexpr const char kDontShowYes[] = "Yes";
inline constexpr const char kDontShowNo[] = "No";

}  // namespace tarn::utiltext
