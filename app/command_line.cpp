/*
 * Turns the words after the program name into the fields of CTarnixCommandLineInfo and supplies
 * the texts for help, the version and usage errors. ParseCommandLine sorts each word into a
 * switch, an ignored word, a refused word or a file name; ParseParam then stores a switch's value
 * and ParseFileName collects the files. MatchSwitch compares the names both for the lookup and for
 * the storing. A problem is not printed here but left in m_usageError, so a caller has to look at
 * that field after parsing.
 */
#include "app/command_line.h"

#include <strings.h>
#include <sys/stat.h>

#include <cstdlib>
#include <iterator>
#include <string_view>

#include "common/file_util.h"
#include "common/version.h"
#include "document/app_info.h"

namespace tarn {
namespace {

// Every switch name the program knows, in the order they are tested.
constexpr const char* kSwitchNames[] = {
    "DOC", "OSKAN", "URL_CORVANE", "VALIDATION_SERVER", "VALIDATION_PATH", "VALIDATION_PORT",
    "VALIDATION_NO_SSL", "PRINT", "FA", "SEND", "VALIDATE", "VERBOSE", "SPLIT", "LOG", "txn",
    "target", "format", "server", "port", "from", "to", "subject", "user", "password",
    "use_basic", "smtp_timeout", "message", "nodefault",
};

bool EqualsNoCase(const std::string& a, const char* b) { return strcasecmp(a.c_str(), b) == 0; }

// Joined around the offending word: "/BOGUS" gives "unknown switch '/BOGUS'", and a second file
// gives "a batch job takes one file; '/w/b.edi' is a second one".
constexpr char kUnknownSwitch[] = "unknown switch '";
constexpr char kSecondBatchFile[] = "a batch job takes one file; '";
constexpr char kSecondBatchFileEnd[] = "' is a second one";
constexpr char kTryHelp[] = "Try 'tarnix --help' for the switches.\n";

// "/r" means registration only as the one word of a command line; beside a file it is the
// shell's registration switch, which a start ignores.
bool IsIgnoredWord(const std::string& body) { return EqualsNoCase(body, "r"); }

// The name part of a word that begins with '/' or '-': after the leading dashes or the slash,
// up to a ':' or '='.
std::string SwitchName(const std::string& word) {
  // All leading dashes are skipped but only one slash: "--log=x" gives "log", while "//srv/a"
  // gives "/srv/a", which LooksLikeSwitch turns down for its '/'. A word of dashes alone has no
  // name and so ends up as a file name.
  const std::size_t start = word[0] == '-' ? word.find_first_not_of('-') : 1;
  if (start == std::string::npos) return {};
  // Without a ':' or '=' the count is far larger than the word, and substr then stops at its end.
  return word.substr(start, word.find_first_of(":=", start) - start);
}

// A word with a switch's shape: a name of letters, digits and '_' (a file name has a '/' or a
// '.' somewhere, or exists).
bool LooksLikeSwitch(const std::string& word, const std::string& name) {
  if (name.empty() || name.find_first_of("/.") != std::string::npos) return false;
  // The whole word is looked up, with its slash or dash, so "/tmp" passes as a file name where
  // such a folder exists. A stat that fails for another reason also counts as no file.
  struct stat st {};
  return ::stat(word.c_str(), &st) != 0;
}

// Written by hand: nothing ties this text to kSwitchNames, so a new switch has to be added in
// both.
constexpr char kHelp[] =
    "Usage: tarnix [FILE...] [/SWITCH[:value]...]\n"
    "\n"
    "Opens the files in the window; a batch switch runs a job on the first file without a window\n"
    "and ends with exit code 0, or 255 when the file cannot be used or the job fails (its log\n"
    "lines are written to standard error as well). Switches are written /NAME or /NAME:value\n"
    "(also -NAME); names are case-insensitive. A word that starts with \"/\" is a file name unless\n"
    "it is one of the switch names; one that names no switch and no file (/BOGUS, --frobnicate)\n"
    "is refused with exit code 255. Several files open together in the window; a batch job\n"
    "takes one.\n"
    "\n"
    "Batch jobs:\n"
    "  tarnix FILE /VALIDATE [/LOG:LOGFILE]        exit code 255 when the file has errors\n"
    "  tarnix FILE /VALIDATE /VERBOSE[:LOGFILE]    one log line per finding\n"
    "  tarnix FILE /FA:ACKFILE                     acknowledgement of the first interchange\n"
    "  tarnix FILE /PRINT:XML /target:OUT.xml      XML export\n"
    "  tarnix FILE /PRINT:TEXT /target:OUT.txt     the text view's text (without /target: printed)\n"
    "  tarnix FILE /PRINT:HEX /target:OUT.txt      the hex dump as printed (without /target: printed)\n"
    "  tarnix FILE /PRINT:HTML /target:OUT.html    every transaction rendered into one page; a\n"
    "                                              target ending in .pdf gets the printed page\n"
    "  tarnix FILE /SPLIT:DIR/NAME{seq}.edi [/txn] every interchange (with /txn every transaction)\n"
    "                                              into a file of its own; tokens {seq} {env}\n"
    "                                              {txn} {qual} {id} {year} {month} {day} {hour}\n"
    "                                              {minute} {second}\n"
    "  tarnix FILE /SEND /to:ADDR ...              mails the file through an SMTP server (/server:,\n"
    "                                              else the one File > Send last used)\n"
    "  tarnix /r                                   registers the file types and ends\n"
    "  tarnix --help | -h                          this text\n"
    "  tarnix --version | -V                       the version\n"
    "\n"
    "Other switches:\n"
    "  /from:ADDR /subject:TEXT /message:TEXT /server:HOST /port:N /user:NAME /password:TEXT\n"
    "  /use_basic /smtp_timeout:SECONDS /format:HTML /nodefault\n"
    "                            the mail of /SEND (/nodefault: no stored values)\n"
    "  /DOC:PATH                 the selection to show in the opened document\n"
    "  /OSKAN:SERVER             the EDI server to use for this run\n"
    "  /URL_CORVANE:URL          the address of the start page's information panel\n"
    "  /VALIDATION_SERVER:HOST /VALIDATION_PATH:PATH /VALIDATION_PORT:N /VALIDATION_NO_SSL\n"
    "                            the business-validation service for this run\n"
    "\n"
    "Without a /LOG or /VERBOSE file the log lines go to\n"
    "$XDG_STATE_HOME/tarnwell/Logs/TarnixYYYY-MM-DD.log (default ~/.local/state).\n";

}  // namespace

// Looks at every word, so "x.edi --help" asks for help too. The comparison is exact, unlike that
// of the switches: "-H" is no help request.
bool IsHelpRequest(int argc, const char* const* argv) {
  for (int i = 1; i < argc; ++i) {
    const std::string_view word = argv[i];
    if (word == "--help" || word == "-h") return true;
  }
  return false;
}

const char* CommandLineHelp() { return kHelp; }

// Case matters here: "-V" asks for the version, while "-v" goes on to ParseCommandLine and is
// refused there unless a file has that name.
bool IsVersionRequest(int argc, const char* const* argv) {
  for (int i = 1; i < argc; ++i) {
    const std::string_view word = argv[i];
    if (word == "--version" || word == "-V") return true;
  }
  return false;
}

std::string VersionBanner() {
  std::string line = VersionLine(VersionText());
  constexpr std::string_view kHead = "Version: ";
  // rfind with position 0 tests only the start of the line, so a line without the heading stays
  // whole.
  if (line.rfind(kHead, 0) == 0) line.erase(0, kHead.size());
  return "tarnix (Corvane Tarnwell) " + line;
}

std::string UsageMessage(const std::string& problem) { return "tarnix: " + problem + "\n" + kTryHelp; }

// The vector is built once, on the first call, and its pointers refer to string literals, so they
// stay valid for the whole run.
const std::vector<const char*>& SwitchNames() {
  static const std::vector<const char*> names(std::begin(kSwitchNames), std::end(kSwitchNames));
  return names;
}

// Leaves the word alone unless it matches, which lets ParseParam try one name after another on the
// same string.
bool MatchSwitch(std::string& word, const char* name) {
  const size_t n = std::char_traits<char>::length(name);
  if (word.size() < n || strncasecmp(word.c_str(), name, n) != 0) return false;
  // Keeps a name from matching a longer word: "DOCX:1" is not DOC, because an 'X' follows the
  // third letter.
  if (word.size() > n && word[n] != ':') return false;
  // Only the first ':' is dropped, so "target:/tmp/a:b.xml" leaves "/tmp/a:b.xml".
  word = word.size() > n ? word.substr(n + 1) : std::string();
  return true;
}

bool IsKnownSwitch(const std::string& word) {
  for (const char* name : kSwitchNames) {
    // MatchSwitch overwrites its argument on a match, so it gets a copy and the caller's word
    // keeps its name.
    std::string probe = word;
    if (MatchSwitch(probe, name)) return true;
  }
  return false;
}

void CTarnixCommandLineInfo::ParseFileName(const std::string& word, bool is_last) {
  // Made absolute here, where the name enters: the window keeps it in its recent list and
  // hands it to a running instance, both of which outlive the folder it was started from.
  const std::string path = word == "-" ? word : AbsolutePath(word);  // "-": standard input
  m_fileNames.push_back(path);
  // The first name stays: after "a.edi b.edi" this field holds the path of a.edi, while
  // m_fileNames holds both.
  if (m_strFileName.empty()) m_strFileName = path;
  if (is_last && !m_strFileName.empty()) m_nShellCommand = FileOpen;
}

// Each switch needs a branch here as well as its entry in kSwitchNames. Without the entry
// ParseCommandLine does not recognise the word; without the branch it is accepted and its value is
// dropped. A switch given twice keeps the later value.
void CTarnixCommandLineInfo::ParseParam(const std::string& param, bool is_switch, bool is_last) {
  if (!is_switch) {
    ParseFileName(param, is_last);
    return;
  }
  std::string v = param;
  if (MatchSwitch(v, "DOC")) {
    m_selectionPath = v;
  } else if (MatchSwitch(v, "OSKAN")) {
    // /OSKAN and /server fill the same field, so the later word decides it.
    m_server = v;
  } else if (MatchSwitch(v, "URL_CORVANE")) {
    m_urlOverride = v;
  } else if (MatchSwitch(v, "VALIDATION_SERVER")) {
    m_validationServer = v;
  } else if (MatchSwitch(v, "VALIDATION_PATH")) {
    m_validationPath = v;
  } else if (MatchSwitch(v, "VALIDATION_PORT")) {
    // atoi turns text that is no number into 0. The flag beside it tells a port typed as 443 from
    // the default 443.
    m_validationPort = std::atoi(v.c_str());
    m_validationPortGiven = true;
  } else if (MatchSwitch(v, "VALIDATION_NO_SSL")) {
    m_validationSsl = false;
    m_validationSslGiven = true;
  } else if (MatchSwitch(v, "PRINT")) {
    // All four format flags are set anew each time, so after "/PRINT:XML /PRINT:TEXT" only
    // m_printText is on.
    m_batch = m_print = true;
    m_printText = EqualsNoCase(v, "TEXT");
    m_printHex = EqualsNoCase(v, "HEX");
    m_printXml = EqualsNoCase(v, "XML");
    // HTML is the fallback: a bare /PRINT and any unknown value select it.
    m_printHtml = !m_printText && !m_printHex && !m_printXml;
  } else if (MatchSwitch(v, "FA")) {
    m_batch = m_acknowledge = true;
    // The same field as /target, so the later of the two words names the output.
    m_target = v;
  } else if (MatchSwitch(v, "SEND")) {
    m_batch = m_send = true;
  } else if (MatchSwitch(v, "VALIDATE")) {
    m_batch = m_validate = true;
  } else if (MatchSwitch(v, "VERBOSE")) {
    // Turns logging on but starts no batch job by itself. /LOG writes the same m_logFile, and the
    // later word decides it.
    m_verbose = m_log = true;
    m_logFile = v;
  } else if (MatchSwitch(v, "SPLIT")) {
    m_batch = true;
    m_splitPattern = v;
  } else if (MatchSwitch(v, "LOG")) {
    m_log = true;
    m_logFile = v;
  } else if (MatchSwitch(v, "txn")) {
    m_splitByTxn = true;
  } else if (MatchSwitch(v, "target")) {
    // A bare name is taken relative to the current folder.
    m_target = v.find('/') == std::string::npos ? "./" + v : v;
  } else if (MatchSwitch(v, "format")) {
    m_formatIsHtml = EqualsNoCase(v, "HTML");
    // Depends on the words before it: after /PRINT:HTML the flag is left as it was, after
    // /PRINT:XML it turns true.
    if (!m_printHtml) m_formatGiven = true;
  } else if (MatchSwitch(v, "server")) {
    m_server = v;
  } else if (MatchSwitch(v, "port")) {
    m_mailPort = std::atoi(v.c_str());
  } else if (MatchSwitch(v, "from")) {
    m_from = v;
  } else if (MatchSwitch(v, "to")) {
    m_to = v;
  } else if (MatchSwitch(v, "subject")) {
    m_subject = v;
  } else if (MatchSwitch(v, "user")) {
    m_user = v;
  } else if (MatchSwitch(v, "password")) {
    m_password = v;
  } else if (MatchSwitch(v, "use_basic")) {
    m_basicAuth = true;
  } else if (MatchSwitch(v, "smtp_timeout")) {
    m_mailTimeout = std::atoi(v.c_str());
  } else if (MatchSwitch(v, "message")) {
    m_message = v;
  } else if (MatchSwitch(v, "nodefault")) {
    m_noDefaults = true;
  } else if (is_last && !m_strFileName.empty()) {
    m_nShellCommand = FileOpen;
  }
}

// Goes through all words even after a problem, so the fields are filled when m_usageError is set
// too.
void CTarnixCommandLineInfo::ParseCommandLine(int argc, const char* const* argv) {
  for (int i = 1; i < argc; ++i) {
    const std::string word = argv[i];
    const bool is_last = i == argc - 1;
    // The size test lets a lone "-" through as a file name, which ParseFileName keeps as standard
    // input.
    if (word.size() > 1 && (word[0] == '/' || word[0] == '-')) {
      // Only one character is removed, so known names work with a single dash: "-VALIDATE" is a
      // switch, while "--VALIDATE" leaves "-VALIDATE", matches nothing and is refused below unless
      // such a file exists.
      std::string body = word.substr(1);
      const std::string name = body.substr(0, body.find(':'));
      if (name.find('/') == std::string::npos && IsKnownSwitch(body)) {
        ParseParam(body, true, is_last);
        continue;
      }
      // Has to come before the next test, which would refuse "/r" as an unknown switch.
      if (IsIgnoredWord(body)) continue;
      if (LooksLikeSwitch(word, SwitchName(word))) {
        // The first problem is kept; later ones do not replace it.
        if (m_usageError.empty()) m_usageError = kUnknownSwitch + word + "'";
        continue;
      }
    }
    // Also takes words that begin with '/' but are paths, such as "/home/u/x.edi".
    ParseParam(word, false, is_last);
  }
  // Tested after the loop because the batch switch may follow the files, as in "a.edi b.edi
  // /VALIDATE". An unknown switch found earlier takes precedence.
  if (m_usageError.empty() && m_batch && m_fileNames.size() > 1)
    m_usageError = kSecondBatchFile + m_fileNames[1] + kSecondBatchFileEnd;
}

}  // namespace tarn
