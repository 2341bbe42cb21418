#pragma once
// The texts, keys and names of the EDI server client, the server definitions, the partner
// dialogs and the partner manager launcher, in one place.

namespace tarn::server_text {

// Registry keys (the values the client reads and writes there are rows of the settings table,
// common/settings_table.h; the tests set them up by these keys).
inline constexpr char kSetupKey[] = "SOFTWARE\\Halvern\\Shared\\Setup";
inline constexpr char kOskanKey[] = "SOFTWARE\\Halvern\\Oskan";
// A certificate authority file that the server's TLS certificate is checked against, beside
// the system's authorities: value "CAFile" of the server's definition key.
inline constexpr char kCaFileValue[] = "CAFile";

// The server's settings file: its name on the server and in the data folder.
inline constexpr char kSettingsFileRemote[] = "oskan.inf";
inline constexpr char kSettingsFileLocal[] = "OSKAN.INF";
inline constexpr char kDataFolderName[] = "OskanData";

// Server client.
inline constexpr char kAgent[] = "Register Oskan Server";
inline constexpr char kDictionaryUrl[] = "http%s://%s/rovq/dictionary/%s";
inline constexpr char kGetDataUrl[] = "http%s://%s/rovq/getdata/%s";
inline constexpr char k400[] =
    "400 - Bad HTTP request. Syntax invalid.\r\nPlease check that username and password are valid.";
inline constexpr char k401[] = "401 - Access to the requested resource was denied.";
inline constexpr char k404[] = "404 - The requested URL was not found.";
inline constexpr char k408[] = "408 - HTTP server timed out waiting for a request.";
inline constexpr char k500[] = "500 - Internal server error. ";
inline constexpr char k502[] =
    "502 - Error response received from gateway.\r\nPlease check that the server name is valid and can be "
    "resolved.";
inline constexpr char kUnknownStatus[] = "%ld - Unknown response for HTTP server.";
inline constexpr char kSslAdvice[] =
    "Please choose File|Select Server and verify that your SSL connection setting matches the setting for "
    "the corresponding Oskan Web service HTTP listener.";
inline constexpr char kErrorGettingFile[] = "Error getting file \"%s\"";
// An answer cut off at the size a server file may have.
inline constexpr char kAnswerTooLarge[] = "The server's answer is larger than %lld bytes: it was not kept.";
// The time one fetch may take, sends and the one retry together, has run out.
inline constexpr char kFetchDeadline[] = "The server did not answer within %ld seconds.";
// A request not sent, or ended, because the user stopped the wait.
inline constexpr char kCancelled[] = "The request was cancelled.";
inline constexpr char kErrorGettingShareFile[] = "Error (0x%08X) getting file \"%s\"";

// Select Server dialog.
inline constexpr char kSelectServerCaption[] = "Select Oskan Server";
inline constexpr char kServerLabel[] = "&Server:";
inline constexpr char kPortLabel[] = "Port: ";
inline constexpr char kDefaultServerCheck[] = "Set as my &default server.";
inline constexpr char kSslCheck[] = "Use a secure connection (SSL)";
inline constexpr char kLoginGroup[] = "Login";
inline constexpr char kUserLabel[] = "&Oskan User name:";
inline constexpr char kPasswordLabel[] = "&Password:";
inline constexpr char kAlwaysPromptCheck[] = "Always prompt for password.";
inline constexpr char kPortRange[] = "Please enter an integer between 0 and 2147483647.";
inline constexpr char kInvalidPassword[] =
    "You have entered an invalid password, please enter a password that does not start with a colon (':').";

// Partner dialogs.
inline constexpr char kPartnerCaption[] = "Corvane Tarnwell";
inline constexpr char kUnknownPartnerMessage[] =
    "This envelope is %s an unknown trading partner:\n\n\tQual,Id: %s,%s%s\n";
inline constexpr char kGroupPart[] = " (Group=%s)";
inline constexpr char kFrom[] = "from";
inline constexpr char kTo[] = "to";
// The server name of a local partner database, which is not handed to the partner manager.
inline constexpr char kLocalServerName[] = "(local)";
inline constexpr char kWouldYouLike[] = "Would you like to...";
inline constexpr char kCreateButton[] = "Create";
inline constexpr char kCreateText[] = "Create a new trading partner with this identification?";
inline constexpr char kAddButton[] = "Add";
inline constexpr char kAddText[] = "Add this identification to an existing trading partner?";
inline constexpr char kCancelButton[] = "Cancel";
inline constexpr char kCancelText[] = "Cancel operation?";
inline constexpr char kDontShowAgain[] = "Don't show this again";
inline constexpr char kCouldNotInitialize[] = "Could not initialize the Vardel application.";
inline constexpr char kSelectPartnerCaption[] = "Select Trading Partner";
inline constexpr char kSelectPartnerLabel[] = "Please select a trading partner.";

// Partner manager launcher.
inline constexpr char kDefaultLauncherServer[] = "localhost";
inline constexpr char kServerSwitch[] = "/SERVER:%s";
inline constexpr char kPartnerSwitch[] = "/PARTNER:%ld";
inline constexpr char kNewPartnerSwitch[] = "/NEWTP:%s:%s:%s:%s:%ld:0";
inline constexpr char kAddIdSwitch[] = "/NEWTP:%s:%s:%s::%ld:0";
inline constexpr char kToolNotLocated[] = "%s could not be located. %s failed to launch.";
inline constexpr char kVardelExe[] = "VARDEL.EXE";
inline constexpr char kVardelTitle[] = "Vardel";
// Which setting names the partner manager here, after the messages of a missing one.
inline constexpr char kVardelSettingUnset[] =
    "The partner manager is the program the setting \"Tools\" \"Vardel\" names; it names none.";
inline constexpr char kVardelSettingUnusable[] =
    "The partner manager is the program the setting \"Tools\" \"Vardel\" names; \"%s\" is no program that can "
    "be started.";

}  // namespace tarn::server_text
