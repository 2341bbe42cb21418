#pragma once
// Command-line words of tarnix: file names to open and switches (/NAME or /NAME:value,
// also -NAME) that override settings for one run or turn the run into a batch job.
#include <string>
#include <vector>

namespace tarn {

// True when the first characters of `word` equal `name` ignoring case and the next character
// is ':' or the end; `word` then becomes the value (the text after ':', or empty).
bool MatchSwitch(std::string& word, const char* name);

// True when `word` (without its leading '/' or '-') names one of the program's switches.
bool IsKnownSwitch(const std::string& word);

// True when a word after the program name asks for help: exactly "--help" or "-h". The program
// then prints CommandLineHelp() and ends with exit code 0; nothing else runs.
bool IsHelpRequest(int argc, const char* const* argv);
// The command line's use and every switch, as printed for "--help".
const char* CommandLineHelp();

// True when a word after the program name asks for the version: exactly "--version" or "-V".
// The program then prints VersionBanner() and ends with exit code 0.
bool IsVersionRequest(int argc, const char* const* argv);
// "tarnix (Corvane Tarnwell) 0.1 (Build 0)": the version as Help > About and the man page give it.
std::string VersionBanner();

// Exit code and text of a command line the program cannot run: a switch it does not know, a
// second file for a batch job. The message names the word and points to --help.
inline constexpr int kUsageExitCode = 255;
std::string UsageMessage(const std::string& problem);
// Every switch name the program knows (in the order they are tested), for the help's test.
const std::vector<const char*>& SwitchNames();

class CTarnixCommandLineInfo {
 public:
  // Parses one word after the program name. A switch arrives without its '/' or '-'.
  void ParseParam(const std::string& word, bool is_switch, bool is_last);

  // Parses argv[1..]: a word beginning with '/' or '-' is a switch when the text up to its first
  // ':' holds no further '/' and names a known switch; "/home/u/x.edi" opens a file while
  // "/target:/tmp/o.xml" is a switch. A word that looks like a switch (no '/' or '.' in its
  // name) but names none, and is no existing file, is a usage error ("/BOGUS", "--frobnicate"),
  // as is a second file name for a batch job, which takes one.
  void ParseCommandLine(int argc, const char* const* argv);

  // The first problem that keeps the command line from running; empty when none.
  std::string m_usageError;

  // The framework's part: the first file name and the shell command.
  enum ShellCommand { FileNew, FileOpen, FileNothing };
  ShellCommand m_nShellCommand = FileNew;
  std::string m_strFileName;

  std::string m_selectionPath;
  std::string m_urlOverride;
  std::string m_server;
  bool m_batch = false;
  bool m_print = false;
  bool m_formatIsHtml = false;
  bool m_formatGiven = false;
  bool m_printHtml = false;
  bool m_printText = false;
  bool m_printHex = false;
  bool m_printXml = false;
  bool m_acknowledge = false;
  bool m_send = false;
  bool m_validate = false;
  std::string m_target;
  int m_mailPort = 0;
  int m_mailTimeout = 0;
  std::string m_from;
  std::string m_to;
  std::string m_subject;
  bool m_noDefaults = false;
  std::string m_user;
  std::string m_password;
  bool m_basicAuth = false;
  std::string m_splitPattern;
  bool m_splitByTxn = false;
  std::vector<std::string> m_fileNames;
  bool m_log = false;
  std::string m_logFile;
  bool m_verbose = false;
  std::string m_validationServer;
  std::string m_validationPath;
  int m_validationPort = 443;
  bool m_validationSsl = true;
  bool m_validationPortGiven = false;
  bool m_validationSslGiven = false;
  std::string m_message;

 private:
  void ParseFileName(const std::string& word, bool is_last);
};

}  // namespace tarn
