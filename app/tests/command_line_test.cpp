/*
 * Checks how the words of a command line end up in the fields of CTarnixCommandLineInfo. Many
 * tests go through Parse, which supplies the program name and hands back the filled object, and
 * then compare file names, switch values and the usage error. MatchSwitch is tested by itself, and
 * so are the scans of the raw arguments for a help or version request and the texts shown to the
 * user. Relative file names are completed from the current folder, so their expected form is built
 * by InCwd at run time.
 */
#include "app/command_line.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "common/version.h"
#include "document/app_info.h"

namespace {

// Takes the words by value so that the program name can go in front as argv[0]; a test then lists
// just what a user would type.
tarn::CTarnixCommandLineInfo Parse(std::vector<const char*> words) {
  words.insert(words.begin(), "tarnix");
  tarn::CTarnixCommandLineInfo info;
  info.ParseCommandLine(static_cast<int>(words.size()), words.data());
  return info;
}

// A name as the program keeps it when the current folder completes it.
std::string InCwd(const std::string& name) { return (std::filesystem::current_path() / name).string(); }

// MatchSwitch edits the word it is given: on a match only the part after the first colon stays,
// otherwise the word is left as it was. Case does not count, and the name must be followed by a
// colon or the end, so "FAX" is not FA with the value "X". Later colons belong to the value:
// "target:/tmp/a:b" leaves "/tmp/a:b".
TEST(CommandLine, MatchSwitchNeedsColonOrEnd) {
  struct Case { const char* word; const char* name; bool match; const char* value; };
  const Case cases[] = {
      {"FA", "FA", true, ""},
      {"fa:out.edi", "FA", true, "out.edi"},
      {"FAX", "FA", false, "FAX"},
      {"PRINT:", "PRINT", true, ""},
      {"target:/tmp/a:b", "target", true, "/tmp/a:b"},
      {"F", "FA", false, "F"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.word);
    // A fresh copy for each row, since the call overwrites its argument.
    std::string w = c.word;
    EXPECT_EQ(tarn::MatchSwitch(w, c.name), c.match);
    EXPECT_EQ(w, c.value);
  }
}

// One of the four kind flags is set per word. The kind is read without regard to case, and an
// unknown one such as "pdf" falls back to HTML, as does a bare /PRINT.
TEST(CommandLine, PrintKinds) {
  struct Case { const char* word; bool html, text, hex, xml; };
  const Case cases[] = {
      {"/PRINT", true, false, false, false},
      {"/PRINT:xml", false, false, false, true},
      {"/print:TEXT", false, true, false, false},
      {"/PRINT:Hex", false, false, true, false},
      {"/PRINT:pdf", true, false, false, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.word);
    auto info = Parse({c.word, "a.edi"});
    EXPECT_TRUE(info.m_batch);
    EXPECT_TRUE(info.m_print);
    EXPECT_EQ(info.m_printHtml, c.html);
    EXPECT_EQ(info.m_printText, c.text);
    EXPECT_EQ(info.m_printHex, c.hex);
    EXPECT_EQ(info.m_printXml, c.xml);
  }
  // A later /PRINT replaces the kind chosen before it. The second check matters: the XML flag has
  // to be cleared, not just the text flag set.
  auto last_wins = Parse({"/PRINT:XML", "/PRINT:TEXT"});
  EXPECT_TRUE(last_wins.m_printText);
  EXPECT_FALSE(last_wins.m_printXml);
}

TEST(CommandLine, FilesAndSwitchesAreTold) {
  // The paths start with a slash just as switches do, so this mix shows the two being told apart;
  // "-VALIDATE" shows that a dash introduces a switch too.
  auto info = Parse({"/home/u/x.edi", "/target:/tmp/o.xml", "-VALIDATE", "/tmp/y.hl7", "/nonsense.edi"});
  // The error names the second file although a third follows, so the first complaint is the one
  // kept. The extra names are still recorded in m_fileNames.
  EXPECT_EQ(info.m_usageError, "a batch job takes one file; '/tmp/y.hl7' is a second one");
  EXPECT_EQ(info.m_fileNames, (std::vector<std::string>{"/home/u/x.edi", "/tmp/y.hl7", "/nonsense.edi"}));
  // With several names given, the first is the one to open.
  EXPECT_EQ(info.m_strFileName, "/home/u/x.edi");
  EXPECT_EQ(info.m_nShellCommand, tarn::CTarnixCommandLineInfo::FileOpen);
  EXPECT_EQ(info.m_target, "/tmp/o.xml");
  EXPECT_TRUE(info.m_validate);
  EXPECT_TRUE(info.m_batch);
}

// A word shaped like a switch that names none, and no existing file, is refused with its
// name; a path, an existing file and the shell's "/r" beside a file are not.
TEST(CommandLine, UnknownSwitchesAreUsageErrors) {
  // "error" is the whole text of m_usageError, empty when the words are accepted. "files" must
  // hold in either case: an unknown switch does not stop the names after it from being collected.
  // With two unknown switches the first is reported. "/FAX:o.edi" is refused whole rather than
  // read as /FA.
  const struct {
    std::vector<const char*> words;
    std::string error;
    std::vector<std::string> files;
  } cases[] = {
      {{"a.edi", "/BOGUS"}, "unknown switch '/BOGUS'", {InCwd("a.edi")}},
      {{"--frobnicate", "a.edi"}, "unknown switch '--frobnicate'", {InCwd("a.edi")}},
      {{"a.edi", "--frobnicate=1", "/BOGUS"}, "unknown switch '--frobnicate=1'", {InCwd("a.edi")}},
      {{"-x", "a.edi"}, "unknown switch '-x'", {InCwd("a.edi")}},
      {{"/FAX:o.edi", "a.edi"}, "unknown switch '/FAX:o.edi'", {InCwd("a.edi")}},
      {{"/r", "a.edi"}, "", {InCwd("a.edi")}},
      {{"/missing.edi"}, "", {"/missing.edi"}},
      {{"/tmp"}, "", {"/tmp"}},  // exists: a file name
      {{"/home/u/x.edi", "-"}, "", {"/home/u/x.edi", "-"}},  // "-": standard input
      {{"a.edi", "b.edi"}, "", {InCwd("a.edi"), InCwd("b.edi")}},  // the window opens both
      {{"a.edi", "b.edi", "/FA:ack.edi"}, "a batch job takes one file; '" + InCwd("b.edi") + "' is a second one",
       {InCwd("a.edi"), InCwd("b.edi")}},
      // Names are made whole where they enter, relative ones against the current folder.
      {{"./x/../837p.edi", "/tmp/./a/../b.edi"}, "", {InCwd("837p.edi"), "/tmp/b.edi"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.words[0]);
    auto info = Parse(c.words);
    EXPECT_EQ(info.m_usageError, c.error);
    EXPECT_EQ(info.m_fileNames, c.files);
  }
  // The finished message puts the program name before the error and adds a hint line, each line
  // ending in a newline.
  EXPECT_EQ(tarn::UsageMessage("unknown switch '/BOGUS'"),
            "tarnix: unknown switch '/BOGUS'\nTry 'tarnix --help' for the switches.\n");
}

// The word must match whole and in its exact case, at any position: "-V" after a file name counts,
// "-v" and "--versions" do not.
TEST(CommandLine, VersionIsAskedByItsOwnWordsOnly) {
  const struct {
    std::vector<const char*> words;
    bool version;
  } kCases[] = {{{"--version"}, true}, {{"a.edi", "-V"}, true}, {{"-v"}, false}, {{"--versions"}, false}, {{}, false}};
  for (const auto& c : kCases) {
    // Built by hand because the function reads the raw arguments, not a parsed object. The row
    // without words leaves the program name alone, an argument count of 1.
    std::vector<const char*> argv{"tarnix"};
    argv.insert(argv.end(), c.words.begin(), c.words.end());
    // back() on an empty vector is undefined, hence the test before it.
    SCOPED_TRACE(c.words.empty() ? "(none)" : c.words.back());
    EXPECT_EQ(tarn::IsVersionRequest(static_cast<int>(argv.size()), argv.data()), c.version);
  }
  // The version as Help > About gives it.
  EXPECT_EQ(tarn::VersionBanner(), "tarnix (Corvane Tarnwell) " + tarn::VersionLine(tarn::VersionText()).substr(9));
}

// Both switches fill m_target, but /target puts "./" before a bare name while /FA keeps it as
// typed. Neither value is made absolute, unlike the names of input files.
TEST(CommandLine, TargetWithoutFolderIsRelative) {
  EXPECT_EQ(Parse({"/target:out.xml"}).m_target, "./out.xml");
  EXPECT_EQ(Parse({"/FA:out.edi"}).m_target, "out.edi");
}

// /VERBOSE turns logging on without naming a log file, and does not make the run a batch job. /LOG
// with a name does not turn on verbose output in return.
TEST(CommandLine, VerboseAloneIsNoBatch) {
  auto info = Parse({"/VERBOSE", "a.edi"});
  EXPECT_TRUE(info.m_verbose);
  EXPECT_TRUE(info.m_log);
  EXPECT_EQ(info.m_logFile, "");
  EXPECT_FALSE(info.m_batch);
  auto log = Parse({"/LOG:/tmp/t.log", "/VALIDATE", "a.edi"});
  EXPECT_EQ(log.m_logFile, "/tmp/t.log");
  EXPECT_FALSE(log.m_verbose);
}

// One long line with a different value for each switch, so a value landing in the wrong field
// shows up. The two ports are the clearest case: 2525 belongs to mail, 8443 to validation.
TEST(CommandLine, MailAndValidationValues) {
  auto info = Parse({"/SEND", "/port:2525", "/smtp_timeout:9", "/from:a@b", "/to:c@d", "/subject:Hi",
                     "/user:u", "/password:p", "/use_basic", "/nodefault", "/message:m", "/format:html",
                     "/VALIDATION_PORT:8443", "/VALIDATION_NO_SSL", "/server:mx", "a.edi"});
  EXPECT_TRUE(info.m_send);
  EXPECT_EQ(info.m_mailPort, 2525);
  EXPECT_EQ(info.m_mailTimeout, 9);
  EXPECT_EQ(info.m_from, "a@b");
  EXPECT_EQ(info.m_to, "c@d");
  EXPECT_EQ(info.m_subject, "Hi");
  EXPECT_EQ(info.m_user, "u");
  EXPECT_EQ(info.m_password, "p");
  EXPECT_TRUE(info.m_basicAuth);
  EXPECT_TRUE(info.m_noDefaults);
  EXPECT_EQ(info.m_message, "m");
  EXPECT_TRUE(info.m_formatIsHtml);
  EXPECT_TRUE(info.m_formatGiven);
  EXPECT_EQ(info.m_validationPort, 8443);
  EXPECT_TRUE(info.m_validationPortGiven);
  EXPECT_FALSE(info.m_validationSsl);
  EXPECT_EQ(info.m_server, "mx");
}

// A switch alone is no reason to open anything: without a file name the shell command is FileNew.
TEST(CommandLine, NoFileNoOpen) {
  auto info = Parse({"/VALIDATE"});
  EXPECT_EQ(info.m_nShellCommand, tarn::CTarnixCommandLineInfo::FileNew);
  EXPECT_TRUE(info.m_fileNames.empty());
}

}  // namespace

namespace {

// The same exact matching as for the version: "--helpful.edi" merely begins with "--help", and
// "/h" is no help request. A real one counts even behind a file and a batch switch.
TEST(CommandLine, HelpIsAskedByItsOwnWordsOnly) {
  const struct {
    std::vector<const char*> words;
    bool help;
  } kCases[] = {
      {{"--help"}, true},
      {{"-h"}, true},
      {{"order.edi", "/VALIDATE", "-h"}, true},
      {{}, false},
      {{"-H"}, false},
      {{"-help"}, false},
      {{"/h"}, false},
      {{"--helpful.edi"}, false},
      {{"order.edi", "/VALIDATE"}, false},
  };
  for (const auto& c : kCases) {
    std::vector<const char*> argv{"tarnix"};
    argv.insert(argv.end(), c.words.begin(), c.words.end());
    SCOPED_TRACE(c.words.empty() ? "(none)" : c.words.back());
    EXPECT_EQ(tarn::IsHelpRequest(static_cast<int>(argv.size()), argv.data()), c.help);
  }
}

// The help names every switch the parser knows, written as a user types it.
TEST(CommandLine, HelpNamesEverySwitch) {
  const std::string help = tarn::CommandLineHelp();
  // rfind with position 0 can match only at the start, which makes this a prefix test.
  EXPECT_EQ(help.rfind("Usage: tarnix [FILE...]", 0), 0u) << help;
  // With an empty list the loop below would pass without checking anything.
  ASSERT_FALSE(tarn::SwitchNames().empty());
  for (const char* name : tarn::SwitchNames()) {
    SCOPED_TRACE(name);
    const std::string written = std::string("/") + name;
    bool found = false;
    // Goes on past a hit that is just the beginning of a longer name: "/FA" inside "/FAX" is
    // followed by "X", so the search resumes one character later.
    for (std::size_t at = help.find(written); at != std::string::npos && !found;
         at = help.find(written, at + 1)) {
      // A hit at the very end of the text has no next character; the newline used instead makes it
      // count as a whole word.
      const char next = at + written.size() < help.size() ? help[at + written.size()] : '\n';
      found = next == ':' || next == ' ' || next == '\n' || next == ']' || next == '[';
    }
    EXPECT_TRUE(found);
  }
  // /SEND mails through the SMTP client; the help does not say it fails.
  EXPECT_EQ(help.find("fails until"), std::string::npos) << help;
  EXPECT_NE(help.find("/SEND /to:ADDR ...              mails the file through an SMTP server"), std::string::npos);
}

}  // namespace
