// The partner manager launcher: its argument lists, started with a stub tool that records them.
#include "net/vardel_launcher.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

#include "app/tests/registry_sandbox.h"
#include "common/control_logic.h"
#include "common/tests/program_starts.h"
#include "net/partner_lookup.h"
#include "net/partner_prompt.h"

namespace {

namespace fs = std::filesystem;
using Args = std::vector<std::string>;

// These tests check which program the launcher starts and with which arguments, using a shell
// script in place of the partner manager. The script is registered in the "Tools" "Vardel"
// setting. Most cases read the argument list from RecordedStarts, where the program's path comes
// first and the arguments follow. One case lets the script run and reads back the file it wrote.
// The others cover a setting that names no usable program, and the helper functions behind the
// unknown-partner question.
class VardelLauncherTest : public RegistrySandbox {
 protected:
  // A stub partner manager that writes its arguments, one a line, to `out`.
  std::string MakeStub(const std::string& out) {
    const std::string path = dir_ + "/vardel-stub";
    // The script writes to a ".tmp" name and renames it only after printf succeeds, so once `out`
    // exists it is complete. The path stands in single quotes and must not contain one.
    std::ofstream(path) << "#!/bin/sh\nprintf '%s\\n' \"$@\" > '" << out << ".tmp' && mv '" << out
                        << ".tmp' '" << out << "'\n";
    ::chmod(path.c_str(), 0755);
    tarn::WriteProfileString("Tools", "Vardel", path.c_str());
    return path;
  }
  // The stub's recorded arguments, waited for (bounded).
  static Args Recorded(const std::string& out) {
    // After 30 seconds the loop gives up. The file then fails to open and the list comes back
    // empty, so the caller's comparison fails instead of hanging.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (!fs::exists(out) && std::chrono::steady_clock::now() < deadline)
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    Args args;
    std::ifstream in(out);
    for (std::string line; std::getline(in, line);) args.push_back(line);
    return args;
  }
};

TEST_F(VardelLauncherTest, SwitchesFormOneArgumentEach) {
  MakeStub(dir_ + "/unused");
  tarn::test::RecordedStarts starts;
  Args& started = starts.last;
  // /NEWTP holds six fields split by colons, and empty ones keep their place: "ZZ", "ABC", "" and
  // 1 give ZZ:ABC:::1:0. Spaces, semicolons and quotes go through unescaped inside the one
  // argument.
  struct Case {
    const char* name;
    std::function<bool(tarn::CVardelLauncher&)> run;
    Args want;
  } cases[] = {
      {"edit", [](auto& l) { return l.EditPartner(7); }, {"/SERVER:localhost", "/PARTNER:7"}},
      {"add",
       [](auto& l) { return l.AddIdToPartner(12, "ZZ", "ABC", "", 1); },
       {"/SERVER:localhost", "/PARTNER:12", "/NEWTP:ZZ:ABC:::1:0"}},
      {"new",
       [](auto& l) { return l.NewPartner("01", "ACME CO; rm -rf", "PO", "text \"q\"", 6); },
       {"/SERVER:localhost", "/NEWTP:01:ACME CO; rm -rf:PO:text \"q\":6:0"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    tarn::CVardelLauncher launcher;
    // Cleared so that a case that starts nothing cannot pass on the previous case's list.
    started.clear();
    EXPECT_TRUE(c.run(launcher));
    // One more than wanted, for the program's path. This must be an ASSERT, because the next lines
    // index the list and step past its first entry.
    ASSERT_EQ(started.size(), c.want.size() + 1);
    EXPECT_EQ(started[0], dir_ + "/vardel-stub");
    EXPECT_EQ(Args(started.begin() + 1, started.end()), c.want);
  }
  tarn::CVardelLauncher other;
  other.SetServer("edi1");
  // Arguments puts the server in front of what it is given, here with the name from SetServer
  // instead of localhost.
  EXPECT_EQ(other.Arguments({"/PARTNER:3"}), (Args{"/SERVER:edi1", "/PARTNER:3"}));
}

TEST_F(VardelLauncherTest, StubToolRecordsItsArguments) {
  const std::string out = dir_ + "/args.txt";
  MakeStub(out);
  tarn::CVardelLauncher launcher;
  launcher.SetServer("edi server");
  // Stopping here when the start fails avoids the full wait in Recorded and shows the launcher's
  // reason.
  ASSERT_EQ(launcher.AddIdToPartner(12, "ZZ", "A B", "*", 1), 1) << launcher.LastError();
  EXPECT_EQ(Recorded(out), (Args{"/SERVER:edi server", "/PARTNER:12", "/NEWTP:ZZ:A B:*::1:0"}));
}

TEST_F(VardelLauncherTest, MissingToolStartsNothingAndSaysSo) {
  // The message names the setting that names the program here, and what it names.
  const struct {
    const char* setting;
    const char* note;
  } cases[] = {
      {"", "The partner manager is the program the setting \"Tools\" \"Vardel\" names; it names none."},
      {"/nonexistent/vardel",
       "The partner manager is the program the setting \"Tools\" \"Vardel\" names; \"/nonexistent/vardel\" is no "
       "program that can be started."},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.setting);
    // Written before the launcher is made, so every check in this round sees the same setting.
    tarn::WriteProfileString("Tools", "Vardel", c.setting);
    tarn::CVardelLauncher launcher;
    EXPECT_FALSE(tarn::CVardelLauncher::IsInstalled());
    EXPECT_FALSE(launcher.EditPartner(1));
    EXPECT_EQ(launcher.LastError(), std::string("VARDEL.EXE could not be located. Vardel failed to launch.\n") + c.note);
    EXPECT_EQ(tarn::CVardelLauncher::SettingNote(), c.note);
  }
}

TEST_F(VardelLauncherTest, UnknownPartnerChoicesHandTheServerAndStopPrompting) {
  MakeStub(dir_ + "/unused");
  tarn::test::RecordedStarts starts;
  const Args& started = starts.last;
  int flag = 1;
  // The last member points at `flag`, which lets StopUnknownPartnerPrompting clear the caller's
  // own variable as well as the stored setting.
  tarn::UnknownPartnerRequest r{"ZZ", "ACME", "", "", 6, 1, &flag};
  tarn::CVardelLauncher local;
  EXPECT_TRUE(tarn::CreatePartnerFor(r, local, "(local)"));
  EXPECT_EQ(started[1], "/SERVER:localhost");  // the local database's name is not handed on
  EXPECT_EQ(started[2], "/NEWTP:ZZ:ACME:::6:0");
  tarn::CVardelLauncher remote;
  EXPECT_TRUE(tarn::AddIdentificationTo(r, 42, remote, "edi1"));
  EXPECT_EQ(Args(started.begin() + 1, started.end()),
            (Args{"/SERVER:edi1", "/PARTNER:42", "/NEWTP:ZZ:ACME:::6:0"}));

  // Stored as 1 first, and read back with a default of 1, so the 0 below can only come from the
  // call.
  tarn::WriteProfileInt("EDI", "UnknownPartnerPrompting", 1);
  tarn::StopUnknownPartnerPrompting(r);
  EXPECT_EQ(flag, 0);
  EXPECT_EQ(tarn::GetProfileInt("EDI", "UnknownPartnerPrompting", 1), 0);
}

}  // namespace
