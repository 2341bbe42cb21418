/*
 * Starts the program's core and keeps its link to the partner database. StartCore parses the
 * command line, merges the settings and builds the dictionary manager, at first without a session.
 * ConnectAtStart then connects through a server or a local folder, and RefreshDictionaryManager
 * hands the session over. A document window can also set off the first connect, through the access
 * functions installed by the constructor. Failure texts collect in m_partnerFailure, while Report
 * passes messages to the sink unless the run is quiet or the connect was cancelled.
 */
#include "app/veltra_app.h"

#include <strings.h>

#include <cstdio>

#include "document/batch_log.h"
#include "document/business_validation.h"
#include "app/data_paths.h"
#include "app/partner_display_db.h"
#include "document/settings.h"
#include "common/log_file.h"
#include "common/settings_table.h"
#include "dictionary/edi_dictionary_manager.h"
#include "macros/macro_store.h"
#include "common/scrambler.h"
#include "net/oskan_connect.h"
#include "net/oskan_server.h"
#include "net/partner_database.h"
#include "net/partner_prompt.h"
#include "net/server_texts.h"

namespace tarn {
namespace {

// The format takes one "%s"; the result is cut at 511 bytes.
std::string Format1(const char* format, const std::string& arg) {
  char buf[512];
  std::snprintf(buf, sizeof buf, format, arg.c_str());
  return buf;
}

}  // namespace

std::vector<std::string> SplitLines(std::string_view text) {
  std::vector<std::string> lines;
  while (!text.empty()) {
    const std::size_t end = text.find_first_of("\r\n");
    // An empty piece is dropped, which handles CR LF without a case of its own: "a\r\n\r\nb" gives
    // "a" and "b".
    if (end != 0) lines.emplace_back(text.substr(0, end));
    if (end == std::string_view::npos) break;
    text.remove_prefix(end + 1);
  }
  return lines;
}

namespace {

}  // namespace

CVeltraApp::CVeltraApp() : m_serverConnection(std::make_unique<COskanConnect>()) {
  // The document windows' partner commands reach the database through the application.
  AppPartnerAccess access;
  // With connect false the caller gets what is there now, possibly null. With connect true the
  // first call tries to connect, and m_partnerTried keeps later calls from repeating a failed
  // attempt.
  access.database = [this](bool connect) {
    if (connect && !m_partnerTried) ConnectPartnerDatabase();
    return m_partnerDatabase.get();
  };
  access.server = [this] { return m_serverName; };
  SetAppPartnerAccess(std::move(access));
}

CVeltraApp::~CVeltraApp() {
  // The access functions hold this object's address, so they are withdrawn before any member goes.
  // The two global pointers below are cleared only while they still point to this application's
  // own objects; one set by somebody else stays.
  SetAppPartnerAccess({});
  if (m_macroStore && GetAppMacroStore() == m_macroStore.get()) SetAppMacroStore(nullptr);
  if (m_partnerDisplay && GetPartnerDisplayDatabase() == m_partnerDisplay.get()) SetPartnerDisplayDatabase(nullptr);
  // The dictionary manager holds the partner session: it goes first.
  m_dictionaryManager.reset();
  m_partnerDatabase.reset();
}

bool CVeltraApp::IsRegistrationRun(int argc, const char* const* argv) {
  return argc == 2 && strcasecmp(argv[1], "/r") == 0;
}

// The order matters: a registration run leaves before any setting is read, and the command line is
// parsed before ReadValidationSettings, which lets its values win over the stored ones. A batch
// run has the dictionary manager and the partner display, but returns before the server name is
// taken over and the macro store is made.
RunKind CVeltraApp::StartCore(int argc, const char* const* argv) {
  if (IsRegistrationRun(argc, argv)) return RunKind::Registration;
  m_enableWelcome = EdiSettings::EnableWelcome();
  m_serverConnection->SetRequestDeadline(ApplicationSettings::ServerFetchSeconds());
  m_serverConnection->SetStallSeconds(ApplicationSettings::ServerStallSeconds());
  m_cmdInfo.ParseCommandLine(argc, argv);
  if (!m_cmdInfo.m_usageError.empty()) return RunKind::UsageError;
  // A start without file names opens no empty document.
  if (m_cmdInfo.m_nShellCommand == CTarnixCommandLineInfo::FileNew) {
    m_cmdInfo.m_nShellCommand = CTarnixCommandLineInfo::FileNothing;
  }
  m_urlOverride = m_cmdInfo.m_urlOverride;
  ReadValidationSettings();

  m_dictionaryManager = std::make_unique<CEDIDictionaryManager>();
  m_dictionaryManager->SetVerifyCodes(EdiSettings::VerifyCodes());
  // There is no partner database yet; RefreshDictionaryManager sets the session and initializes
  // again after the connect.
  m_dictionaryManager->SetSession(nullptr, 0);
  m_dictionaryManager->Initialize();
  m_partnerDisplay = std::make_unique<CAppPartnerDisplay>(*this);
  SetPartnerDisplayDatabase(m_partnerDisplay.get());

  // The quiet flag silences Report and makes the macro store's questions come back as no.
  SetQuietFlag(m_cmdInfo.m_batch ? 1 : 0);
  // Printing as text or hex writes what the views show without opening them.
  if (m_cmdInfo.m_batch) return RunKind::Batch;
  m_serverName = m_cmdInfo.m_server;
  CreateMacroStore();
  return RunKind::Interactive;
}

void CVeltraApp::CreateMacroStore() {
  // The assignment below destroys the old store, so the global pointer to it is withdrawn first.
  if (m_macroStore && GetAppMacroStore() == m_macroStore.get()) SetAppMacroStore(nullptr);
  m_macroStore = std::make_unique<CTallvexMacroStore>();
  m_macroStore->SetFolders(GetDictionaryDataPath(), GetCommonAppDataFolder());
  // Set before Load, so a question raised while loading finds its handler. In a quiet run, or
  // without a question sink, the answer is false.
  m_macroStore->SetQuestionHandler(
      [this](const char* question) { return !IsQuiet() && m_questionSink && m_questionSink(question); });
  m_macroStore->Load();
  SetAppMacroStore(m_macroStore.get());
}

// Three layers, the later winning: the members' present values, the stored settings, the command
// line. An empty server or path leaves the layer below in place, while port and SSL are always
// taken from the settings.
void CVeltraApp::ReadValidationSettings() {
  std::string server = ValidationSettings::Server();
  std::string path = ValidationSettings::Path();
  if (!server.empty()) m_validationServer = server;
  if (!path.empty()) m_validationPath = path;
  m_validationPort = ValidationSettings::Port();
  // A server stored as text reads as the default number 1: SSL stays on.
  m_validationSsl = ValidationSettings::Ssl();
  if (!m_cmdInfo.m_validationServer.empty()) m_validationServer = m_cmdInfo.m_validationServer;
  if (!m_cmdInfo.m_validationPath.empty()) m_validationPath = m_cmdInfo.m_validationPath;
  if (m_cmdInfo.m_validationPortGiven) m_validationPort = m_cmdInfo.m_validationPort;
  // The command line can only switch SSL off; asking for it does not override a setting that has
  // it off.
  if (m_cmdInfo.m_validationSslGiven && !m_cmdInfo.m_validationSsl) m_validationSsl = false;
  // The business-validation command reads the address from here.
  ValidationEndpoint& endpoint = AppValidationEndpoint();
  endpoint.server = m_validationServer;
  endpoint.path = m_validationPath;
  endpoint.port = m_validationPort;
  endpoint.ssl = m_validationSsl;
}

void CVeltraApp::SetVerifyCodes(int flag) {
  if (m_dictionaryManager) m_dictionaryManager->SetVerifyCodes(flag);
}

void CVeltraApp::Report(const std::string& text) const {
  if (!IsQuiet() && !ConnectCancelled() && m_messageSink) m_messageSink(text);
}

void CVeltraApp::SetConnectCancel(const std::atomic<bool>* cancel) {
  // The pointer is kept, not the value, so the flag must outlive its use here and in the
  // connection, until another call replaces it.
  m_connectCancel = cancel;
  m_serverConnection->SetCancelFlag(cancel);
}

bool CVeltraApp::ConnectPartnerDatabase() {
  // Set before the outcome is known, so that a failed attempt also counts as tried.
  m_partnerTried = true;
  if (m_connected) return true;
  // Made before connecting, because both connect paths write their settings into it.
  if (!m_partnerDatabase) m_partnerDatabase = std::make_unique<CPartnerDatabase>();
  CDataPaths paths;
  paths.Resolve(false);
  const bool ok = paths.mode == CDataPaths::kServer ? ConnectServerDatabase() : ConnectLocalDatabase(paths.mode);
  if (!ok) {
    // Dropping the half-set database makes the access function return null after a failure.
    m_partnerDatabase.reset();
    m_connected = 0;
    return false;
  }
  m_connected = 1;
  return true;
}

// On success the choice becomes the current server, and name is read back from there. On false,
// name keeps its old value, so a caller that goes on uses the server it had.
bool CVeltraApp::SelectServer(ServerChoice& choice, std::string& name) {
  if (ConnectCancelled() || !m_serverSelector || !m_serverSelector(choice)) return false;
  COskanServer::SetCurrentServer(choice.server);
  name = COskanServer::GetCurrentServer();
  return true;
}

namespace {

// A password of the server's settings file: the marker form, or the older scrambled text.
std::string SettingsPassword(const std::string& stored) {
  if (stored.empty()) return stored;
  std::string plain;
  // A marked value that cannot be unscrambled gives an empty password, not the stored text.
  if (IsScrambledValue(stored)) return UnscrambledPassword(stored, plain) ? plain : std::string();
  std::string buf = stored;
  // The older form is unscrambled in place in a buffer ended by a null byte; returning c_str()
  // drops that end again.
  buf.push_back('\0');
  UnscrambleText(buf.data());
  return buf.c_str();
}

}  // namespace

bool CVeltraApp::ConnectServerDatabase() {
  m_partnerFailure.clear();
  // A name already held, from the command line or an earlier connect, comes before the current
  // server; the user is asked only when both are empty.
  std::string name = m_serverName.empty() ? COskanServer::GetCurrentServer() : m_serverName;
  if (name.empty()) {
    ServerChoice none;
    SelectServer(none, name);
  }
  if (name.empty()) return FailPartnerStep(app_text::kSelectServer);
  COskanConnect& connection = *m_serverConnection;
  // After a failed connect there are three ways on: with a password known, the user may pick
  // another server; with a stored user but no password, the user types it; otherwise the same
  // server is tried once more. The results of these second attempts are not looked at here: the
  // fetch and the database setting below decide.
  if (!connection.ConnectToServer(name)) {
    connection.Disconnect();
    ServerChoice choice{connection.Server(), connection.User(), connection.Password(), connection.Port()};
    if (!choice.password.empty()) {
      Report(Format1(app_text::kServerNotAccessibleSelect, name));
      SelectServer(choice, name);
      connection.ConnectToServer(name);
    } else if (ServerDefinition stored; LoadServerDefinition(name, stored) && !stored.user.empty()) {
      // A definition kept without its password ("Always prompt for password"): the user types
      // it in the server selection, and it is used for this run only, never stored.
      choice.user = stored.user;
      if (SelectServer(choice, name) && !choice.password.empty()) {
        ServerDefinition chosen;
        // The selection may have changed the name, so the CA file and the SSL flag come from the
        // chosen server's definition, not from the one loaded before.
        LoadServerDefinition(name, chosen);
        connection.SetCaFile(chosen.ca_file);
        connection.Connect(name, choice.user, choice.password, choice.port, chosen.ssl);
      }
    } else {
      Report(Format1(app_text::kServerNotAccessibleLimited, name));
      connection.ConnectToServer(name);
    }
  }
  COskanServer server(name);
  m_serverSettingsFile = server.GetSettingsFilePath();
  m_serverName = name;
  // The fetch takes its path by non-const reference, so it gets a copy and m_serverSettingsFile
  // stays as it was.
  std::string settingsFile = m_serverSettingsFile;
  bool fetched = true;
  if (!settingsFile.empty()) fetched = FetchServerFile(server_text::kSettingsFileRemote, settingsFile);
  // A fetch that failed is said, though a settings file kept from an earlier run may still
  // name the database: the partners then shown may be out of date.
  if (!fetched && !ConnectCancelled()) {
    m_partnerFailure = Format1(app_text::kServerNotAccessible, name);
    if (!connection.LastError().empty()) m_partnerFailure += "\n" + connection.LastError();
  }

  // Stopped while the server was asked: the run goes on without partners, quietly.
  if (ConnectCancelled()) return false;
  PartnerDbSettings& settings = m_partnerDatabase->settings;
  // Without a database server name there is nothing to open. If the settings file was fetched, the
  // server itself names no database; otherwise the text says the server could not be reached, or
  // that its data folder is unknown.
  if (!server.GetSetting(kSettingDbServer, settings.db_server)) {
    if (fetched && !settingsFile.empty()) return FailPartnerStep(Format1(app_text::kServerNamesNoDatabase, name));
    // Why the server could not be read (its answer, the TLS or the socket error) goes with it.
    std::string text = Format1(app_text::kServerNotAccessible, name);
    if (settingsFile.empty()) text += "\n" + Format1(app_text::kServerDataFolderUnknown, name);
    if (!fetched && !connection.LastError().empty()) text += "\n" + connection.LastError();
    return FailPartnerStep(text);
  }
  server.GetSetting(kSettingDatabase, settings.database);
  // A port that is not set falls back to 1433.
  if (!server.GetSetting(kSettingPort, settings.port)) settings.port = "1433";
  server.GetSetting(kSettingUsername, settings.user);
  settings.user.resize(std::min<std::size_t>(settings.user.size(), 128));
  // The password is looked up only for a named user, and its stored form is cut to 128 bytes
  // before it is decoded.
  if (!settings.user.empty()) {
    std::string stored;
    server.GetSetting(kSettingPassword, stored);
    settings.password = SettingsPassword(stored.substr(0, 128));
  }
  server.GetSetting(kSettingProvider, settings.provider);
  if (!server.GetSetting(kSettingDriver, settings.driver)) settings.driver = kDefaultMySqlDriver;
  const std::int32_t result = m_partnerDatabase->OpenServer(name);
  // A negative result is a failure; it is passed to the message as an unsigned number.
  if (result < 0) {
    char buf[1024];
    std::snprintf(buf, sizeof buf, app_text::kServerDatabaseError, static_cast<unsigned>(result),
                  name.c_str(), settings.db_server.c_str(), settings.database.c_str());
    m_partnerFailure = ReportDatabaseFailure(buf, m_partnerDatabase->LastError(), true);
    return false;
  }
  return true;
}

// The result is false in all cases, so a caller can report and leave in one return statement.
// After a cancel m_partnerFailure and the log stay untouched.
bool CVeltraApp::FailPartnerStep(const std::string& text) {
  if (ConnectCancelled()) return false;  // stopped by the user: quietly
  m_partnerFailure = text;
  WriteLogLines(text);
  Report(text);
  return false;
}

bool CVeltraApp::FetchServerFile(std::string_view serverPath, std::string& localFile) {
  return m_serverConnection->GetFile(serverPath, localFile) != 0;
}

void CVeltraApp::ForgetPartnerConnection() {
  // With m_connected at 0 the next ConnectPartnerDatabase does not return early, and the empty
  // name makes it start from the current server.
  m_partnerDatabase.reset();
  m_connected = 0;
  m_serverName.clear();  // the server just chosen, not the one of the command line
}

void CVeltraApp::ConnectAtStart() {
  ConnectPartnerDatabase();
  // Must follow the connect to pick up its session; after a failed connect it sets a null one, and
  // the dictionaries work without partners.
  RefreshDictionaryManager();
}

bool CVeltraApp::ConnectLocalDatabase(int mode) {
  std::string location;
  // With no location configured this ends without a message or a log line; only a failed open is
  // reported.
  if (!ReadRegistrySetting(registry_setting::kVardelLocation, location) || location.empty()) {
    return false;
  }
  location.resize(std::min<std::size_t>(location.size(), 260));
  m_partnerDatabase->settings.folder = location;
  m_serverName = "(local)";
  m_partnerFailure.clear();
  if (m_partnerDatabase->OpenAccess() >= 0) return true;
  m_partnerFailure = app_text::kVardelOpenFailed;
  if (!m_partnerDatabase->LastError().empty()) m_partnerFailure += "\n" + m_partnerDatabase->LastError();
  // The failure is logged in every mode, but a box is asked for only when the mode is not kLocal.
  ReportDatabaseFailure(app_text::kVardelOpenFailed, m_partnerDatabase->LastError(), mode != CDataPaths::kLocal);
  return false;
}

// The driver's own reason goes on a line of its own after the message's first line, into the
// log always and into the box when the start shows one.
std::string CVeltraApp::ReportDatabaseFailure(const std::string& message, const std::string& reason, bool show) {
  std::string text = message;
  if (!reason.empty()) {
    const auto firstLineEnd = text.find('\n');
    // "A\nB" with the reason "R" becomes "A\nR\nB"; a message of one line gets the reason at its
    // end.
    text.insert(firstLineEnd == std::string::npos ? text.size() : firstLineEnd, "\n" + reason);
  }
  WriteLogLines(text);
  if (show) Report(text);
  return text;
}

void WriteLogLines(std::string_view text) {
  // A text of several lines becomes one log entry per line, without the blank ones.
  for (const std::string& line : SplitLines(text)) WriteLog(line, std::string());
}

void CVeltraApp::RefreshDictionaryManager() {
  if (!m_dictionaryManager) return;
  m_dictionaryManager->SetVerifyCodes(EdiSettings::VerifyCodes());
  if (m_connected && m_partnerDatabase) {
    // The session comes from the partner database, so this must run again after a connect has
    // replaced it.
    m_dictionaryManager->SetSession(m_partnerDatabase->GetSession(), m_partnerDatabase->IsMySqlDialect() ? 1 : 0);
  } else {
    m_dictionaryManager->SetSession(nullptr, 0);
  }
  m_dictionaryManager->Initialize();
}

}  // namespace tarn
