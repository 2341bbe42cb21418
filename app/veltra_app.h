#pragma once
// CVeltraApp: the application object's window-free part. It decides which run the process
// makes (registration, batch or interactive), reads the start-up settings, owns the
// dictionary manager and the partner-database connection and keeps the exit code. The
// window side (main frame, templates, splash) builds on it.
#include <atomic>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "app/command_line.h"
#include "tools/tool_texts.h"

class CEDIDictionaryManager;
class CEDIFile;
class CTallvexMacroStore;
namespace tarn {
class CPartnerDatabase;
class CAppPartnerDisplay;
class COskanConnect;
class CVeltraDoc;
class CStreamToFile;
class IMailClient;
}

namespace tarn {

// What the application shows in a message box; batch runs (quiet flag) show nothing.
using AppMessageSink = std::function<void(const std::string& text)>;
// Asks the user a yes/no question; true for yes.
using AppQuestionSink = std::function<bool(const std::string& question)>;

// Texts of the start-up and the partner-database connection.
namespace app_text {
inline constexpr char kSelectServer[] = "You will need to select an Oskan server before using Corvane Tarnwell.";
inline constexpr char kServerNotAccessibleSelect[] = "The server '%s' is not accessible.\nPlease select another server.";
inline constexpr char kServerNotAccessibleLimited[] =
    "The server '%s' is not accessible.\nCustom dictionary support and Trading Partner lookups will be unavailable.";
inline constexpr char kServerNotAccessible[] = "The server '%s' is not accessible.";
// The server answered, but its settings file names no partner database.
inline constexpr char kServerNamesNoDatabase[] =
    "The server '%s' answered, but it offers no trading partner database: its settings file (oskan.inf) "
    "names none (\"Data\" \"Server\" is empty).";
// A server on this machine whose data folder is not set.
inline constexpr char kServerDataFolderUnknown[] =
    "The server product is installed on this machine, but its data folder (\"OskanDirectory\") is not set, "
    "so the settings of '%s' cannot be read.";
inline constexpr char kServerDatabaseError[] =
    "Error (0x%08X) opening '%s' Oskan server database (%s.%s).\n\nPlease verify permissions and licensing.";
inline constexpr char kVardelOpenFailed[] = "Couldn't open the Vardel Database";
// The wait for the partner database while the window is up.
inline constexpr char kConnectingTitle[] = "Connecting";
inline constexpr char kConnectingMessage[] = "Connecting to the trading partner database ...";
inline constexpr char kVardelKey[] = "SOFTWARE\\Halvern\\Shared\\Vardel";
inline constexpr char kDefaultValidationPath[] = "ValidationService";
// The business-validation host when the settings name none: none, so that nothing leaves the
// machine until the user sets one.
inline constexpr char kDefaultValidationServer[] = "";

// Lines of the batch log.
inline constexpr char kLogCannotOpen[] = "ERROR - File '%s' cannot be opened";
inline constexpr char kLogNoFileGiven[] = "ERROR - No file given: name the EDI file the job works on";
inline constexpr char kLogNoEdi[] = "ERROR - File does not contain EDI '%s'";
inline constexpr char kLogValidationFailed[] = "ERROR - File validation failed '%s'";
// What follows a line's file name: why the file did not open, how many errors it holds.
inline constexpr char kLogBecause[] = "%s: %s";
inline constexpr char kLogErrorCount[] = "%s: %d error%s found (/VERBOSE lists each one)";
inline constexpr char kLogCommandFailed[] = "ERROR - Command failed %s '%s'";
inline constexpr char kTargetIsInput[] = "The target '%s' is the input file '%s'";
// Why a job failed, in words: written before the job's "Command failed" line.
inline constexpr char kLogJobReason[] = "ERROR - %s";
inline constexpr char kLogNotWritten[] = "tarnix: the log '%s' could not be written\n";
inline constexpr char kLogFile[] = "File Error/Warning - '%s'";
inline constexpr char kLogEnvelope[] = "Envelope Error/Warning - %s - '%s'";
inline constexpr char kLogGroup[] = "Group Error/Warning - %s/%s - '%s'";
inline constexpr char kLogTransaction[] = "Tranaction Error/Warning - %s/%s/%s - '%s'";
inline constexpr char kLogSegment[] = "Segment Error/Warning - %s/%s/%s - %s - '%s'";
// The switch a failed job names in its log line.
inline constexpr char kSwitchSend[] = "/SEND";
inline constexpr char kSwitchAck[] = "/FA";
inline constexpr char kSwitchSplit[] = "/SPLIT";
inline constexpr char kSwitchPrintHtml[] = "/PRINT:HTML";
inline constexpr char kSwitchPrintXml[] = "/PRINT:XML";
inline constexpr char kSwitchPrintText[] = "/PRINT:TEXT";
inline constexpr char kSwitchPrintHex[] = "/PRINT:HEX";
inline constexpr char kSwitchLog[] = "/LOG";
inline constexpr char kSwitchVerbose[] = "/VERBOSE";
// Reasons of failed jobs.
inline constexpr char kNoInterchange[] = "The file holds no interchange";
inline constexpr char kNoTransactionToPrint[] = "The file holds no transaction: there is no page to print";
inline constexpr char kJobNeedsTarget[] = "%s needs a target file (%s)";
inline constexpr char kTargetAckForm[] = "/FA:file";
inline constexpr char kTargetForm[] = "/target:file";
inline constexpr const char* kSplitNamesCollide = tooltext::kSplitNamesCollide;
inline constexpr char kSplitNeedsPattern[] = "/SPLIT needs a file-name pattern (/SPLIT:folder/{seq}.edi)";
inline constexpr char kNoMailClient[] = "No mail client is available";
inline constexpr char kMailNoServer[] =
    "No mail server is given: name one with /server:HOST, or in File > Send To (the \"SendTo\" \"Server\" setting)";
inline constexpr char kMailPortInvalid[] = "The mail port %d is no port number (1 to 65535)";
inline constexpr char kMailTimeoutInvalid[] = "The mail time-out %d is no number of seconds";
inline constexpr char kMailNotSent[] = "The message was not sent: %s";
inline constexpr char kMailServerAnswer[] = "%s (the server answered '%s')";
inline constexpr char kMailRefused[] = "the server answered '%s'";
inline constexpr char kMailNoAnswer[] = "the server gave no answer";
inline constexpr char kTempNotMade[] = "A temporary file could not be made in '%s': %s";
inline constexpr char kPageNotWritten[] = "The page could not be written to '%s': %s";
}  // namespace app_text

// The server the user chose in the server selection (the Select Server dialog), filled in
// beforehand with the server that failed, if any.
// The lines of a text (CR, LF or CR LF ends one), empty ones left out.
std::vector<std::string> SplitLines(std::string_view text);
// Writes a text into the program's log, a line of the log for each of its lines.
void WriteLogLines(std::string_view text);

struct ServerChoice {
  std::string server;
  std::string user;
  std::string password;
  int port = 3120;
};
// Shows the server selection; true after OK, with the choice in `choice` (the password as
// typed, also when it is not to be stored).
using ServerSelector = std::function<bool(ServerChoice& choice)>;

// Makes the mail client a /SEND job sends through; none configured: the send fails.
using MailClientFactory = std::function<std::unique_ptr<IMailClient>()>;

enum class RunKind { Registration, Batch, Interactive, UsageError };

class CVeltraApp {
 public:
  CVeltraApp();
  ~CVeltraApp();
  CVeltraApp(const CVeltraApp&) = delete;
  CVeltraApp& operator=(const CVeltraApp&) = delete;

  // Exactly "/r" (any case) as the only argument: the registration run.
  static bool IsRegistrationRun(int argc, const char* const* argv);

  // The window-free start-up: parses the command line, reads the welcome and business-
  // validation settings, creates and initialises the dictionary manager (without a partner
  // database) and sets the quiet flag. Answers the run the process makes: Batch when the
  // batch flag is set (printing as text or hex included: it needs no window).
  RunKind StartCore(int argc, const char* const* argv);

  // The batch run: opens the command line's file quietly without a window, runs the first job
  // that applies (send, acknowledge, validate, split, print HTML, print XML, print text or
  // hex), logs failures and
  // answers the exit code: 0, or -1 when the file could not be used or the job failed.
  // `processEnds`: the process ends after this run (the program's own batch run), so the
  // document's model is left to the process's end instead of being freed (except in sanitizer
  // builds, whose leak check sees every block freed).
  int RunBatch(bool processEnds = false);
  // The jobs; each answers 0 on success.
  int RunBatchAck(CVeltraDoc& doc, const std::string& target);
  int RunBatchValidate(CVeltraDoc& doc);
  int RunBatchPrintXml(CVeltraDoc& doc, const std::string& target);
  int RunBatchPrintHtml(CVeltraDoc& doc, const std::string& target);
  // The text view's text (line breaks as "View" "TextViewLineBreaks" says) or the printed hex
  // dump: written to the target, or printed without one.
  int RunBatchPrint(CVeltraDoc& doc);
  int RunBatchSend(CVeltraDoc& doc);
  // Splits the file by the pattern (folder "/" file-name pattern): every interchange into a file
  // of its own, or with `byTransaction` every transaction of every interchange. 1 for a document
  // without interchanges or an empty pattern; -1 (logged) when a file could not be written or
  // would replace the input.
  int RunBatchSplit(CVeltraDoc& doc, const std::string& pattern, bool byTransaction);
  void SetMailClientFactory(MailClientFactory factory) { m_mailClientFactory = std::move(factory); }

  // Creates the macro store and loads it: the defaults shipped beside the dictionaries, then the
  // user's file in the user's data folder. It becomes the application's store (GetAppMacroStore)
  // and asks its questions through the question sink. The interactive start calls it.
  void CreateMacroStore();
  CTallvexMacroStore* GetMacroStore() const { return m_macroStore.get(); }

  // Connects the partner database (once; a failed attempt leaves nothing, so a later call
  // tries again). True when it is open.
  bool ConnectPartnerDatabase();
  // Hands the open partner database (or none) to the dictionary manager and initialises it again.
  void RefreshDictionaryManager();
  // The start-up's partner step: connects the partner database (a failure is reported unless
  // quiet, and the program runs on without partners) and hands it to the dictionary manager.
  void ConnectAtStart();
  // Forgets the partner database and the server name of the command line, so that the next
  // connection goes to the server now chosen.
  void ForgetPartnerConnection();
  // A flag another thread sets to stop a connection under way: the server's requests end, no
  // further box or server selection is shown, and the connection fails as it would without
  // the server. Null: none.
  void SetConnectCancel(const std::atomic<bool>* cancel);
  // Fetches a server file (a server-relative path such as "oskan.inf") into a local file
  // through the server connection. True when the file is there.
  bool FetchServerFile(std::string_view serverPath, std::string& localFile);
  COskanConnect& GetServerConnection() { return *m_serverConnection; }
  // Who shows the server selection when a server is needed; none: no server is chosen.
  void SetServerSelector(ServerSelector selector) { m_serverSelector = std::move(selector); }

  CTarnixCommandLineInfo& CommandLine() { return m_cmdInfo; }
  CEDIDictionaryManager* GetDictionaryManager() const { return m_dictionaryManager.get(); }
  CPartnerDatabase* GetPartnerDatabase() const { return m_partnerDatabase.get(); }
  bool IsConnected() const { return m_connected != 0; }
  void SetVerifyCodes(int flag);

  const std::string& GetServerName() const { return m_serverName; }
  const std::string& GetServerSettingsFile() const { return m_serverSettingsFile; }
  // Why the start's partner step failed, a cause a line: the fetch of the server's settings
  // file, or the opening of the local partner database with the driver's own words; empty
  // when it did not fail (or was cancelled).
  const std::string& GetPartnerFailure() const { return m_partnerFailure; }
  const std::string& GetUrlOverride() const { return m_urlOverride; }
  bool IsWelcomeEnabled() const { return m_enableWelcome != 0; }

  const std::string& GetValidationServer() const { return m_validationServer; }
  const std::string& GetValidationPath() const { return m_validationPath; }
  int GetValidationPort() const { return m_validationPort; }
  bool GetValidationSsl() const { return m_validationSsl; }

  // Message boxes of the application; none (the default) shows nothing.
  void SetMessageSink(AppMessageSink sink) { m_messageSink = std::move(sink); }
  // Yes/no questions of the application; none (the default) answers no.
  void SetQuestionSink(AppQuestionSink sink) { m_questionSink = std::move(sink); }

 private:
  void ReadValidationSettings();
  // Shows a message unless the quiet flag is set.
  void Report(const std::string& text) const;
  bool ConnectServerDatabase();
  bool ConnectCancelled() const { return m_connectCancel && m_connectCancel->load(); }
  bool ConnectLocalDatabase(int mode);
  // A partner database that did not open: the message with the driver's reason on a line of
  // its own, logged, and shown when `show` (unless quiet).
  // The text, as logged.
  std::string ReportDatabaseFailure(const std::string& message, const std::string& reason, bool show);
  // The server step failed: the text (a cause a line) becomes the partner failure, goes into the
  // program's log line by line and is shown unless quiet. False.
  bool FailPartnerStep(const std::string& text);
  // Shows the server selection (prefilled with `choice`); after OK the choice becomes the
  // current server, which is read again into `name`. False when nothing was chosen.
  bool SelectServer(ServerChoice& choice, std::string& name);
  // Writes a line to the batch log when LOG or VERBOSE is on, and to standard error; a line
  // that cannot be written to the log fails the job.
  void Log(const std::string& line) const;
  // The job the command line asks for; -1 when it failed (its reason and the switch logged),
  // 0 otherwise.
  int RunBatchJob(CVeltraDoc& doc);
  // Notes why the job fails and answers the failed job's code.
  int FailJob(std::string reason);
  int FailJob(const char* format, const std::string& value);
  // The failures of a temporary file (its folder, or the page written into it), with errno's
  // reason.
  int FailTempNotMade();
  int FailPageNotWritten(const std::string& name);
  // Prints a file through the print program (into the PDF file when `pdf` is not empty); a
  // failure is logged.
  int PrintFile(const std::string& file, const std::string& pdf);
  // Renders every transaction into the stream (opened here, closed after): 0, or the failed
  // job's code with the reason noted.
  int RenderPage(CStreamToFile& stream, const CEDIFile& file, bool expand);

  CTarnixCommandLineInfo m_cmdInfo;
  std::unique_ptr<CPartnerDatabase> m_partnerDatabase;
  std::unique_ptr<COskanConnect> m_serverConnection;
  ServerSelector m_serverSelector;
  // What the rendered pages' partner display asks of the partner database.
  std::unique_ptr<CAppPartnerDisplay> m_partnerDisplay;
  int m_connected = 0;
  bool m_partnerTried = false;  // ConnectPartnerDatabase has run at least once
  const std::atomic<bool>* m_connectCancel = nullptr;
  std::string m_serverSettingsFile;
  std::string m_partnerFailure;  // why the partner step could not read the server or the database
  std::string m_serverName;
  int m_exitCode = 0;
  mutable bool m_logFailed = false;  // a log line could not be written
  std::string m_jobFailure;          // why the job failed
  std::string m_urlOverride;
  int m_enableWelcome = 1;
  std::string m_validationServer = app_text::kDefaultValidationServer;
  std::string m_validationPath = app_text::kDefaultValidationPath;
  int m_validationPort = 443;
  bool m_validationSsl = true;
  std::unique_ptr<CEDIDictionaryManager> m_dictionaryManager;
  std::unique_ptr<CTallvexMacroStore> m_macroStore;
  AppMessageSink m_messageSink;
  AppQuestionSink m_questionSink;
  MailClientFactory m_mailClientFactory;
};

}  // namespace tarn
