/*
 * Checks the registry functions that choose between the 64-bit and 32-bit views, copy keys from
 * one to the other, and test, list or delete what is stored. Most tests seed keys with plain calls
 * such as SetRegistry, run the function under test, then read back through another route, such as
 * the plain calls or the explicit Wow6432Node path, so a value stored in the wrong place shows up.
 * Failing writes are simulated through the seam, which makes the next writes report a chosen
 * errno. Handles opened along the way belong to the test that opened them and are closed there.
 */
#include <cerrno>

#include "common/registry.h"
#include "common/tests/registry_fixture.h"

using namespace tarn;
using namespace tarn::reg;

namespace {

using ViewRegistryTest = RegistryTest;

// Opens for reading only, so the probe cannot create the key it looks for. An open that fails for
// whatever reason counts as absent, not just a missing key. The view flag is or-ed into the access
// mask; 0 leaves the default view.
bool Exists(HKEY root, std::string_view path, std::uint32_t view = 0) {
  HKEY key;
  if (OpenKey(root, path, KEY_READ | view, &key) != ERROR_SUCCESS) return false;
  CloseKey(key);
  return true;
}

// The match is on spelling: "Pellum" and "PELLUM" count, "pellum" does not. A "Shared" part
// cancels the match, even when it comes before the product name.
TEST_F(ViewRegistryTest, EnginePaths) {
  HKEY engineKey, sharedKey;
  // Real handles are needed because a root that is an open key adds its own path to the decision:
  // "Sub" below the Engine handle is an engine path, while the same "Sub" below the Shared handle
  // is not.
  ASSERT_EQ(CreateKey(HKEY_LOCAL_MACHINE, "SOFTWARE\\Pellum\\Engine", KEY_READ, &engineKey), 0);
  ASSERT_EQ(CreateKey(HKEY_LOCAL_MACHINE, "SOFTWARE\\Pellum\\Shared", KEY_READ, &sharedKey), 0);
  struct Case {
    const char* name;
    const char* path;
    HKEY root;
    bool engine;
  } cases[] = {
      {"mixed case", "SOFTWARE\\Pellum\\Engine", HKEY_LOCAL_MACHINE, true},
      {"upper case", "SOFTWARE\\PELLUM", HKEY_CURRENT_USER, true},
      {"lower case is not", "SOFTWARE\\pellum", HKEY_LOCAL_MACHINE, false},
      {"with Shared", "SOFTWARE\\Halvern\\Shared\\Pellum", HKEY_LOCAL_MACHINE, false},
      {"with SHARED", "SOFTWARE\\SHARED\\PELLUM", HKEY_LOCAL_MACHINE, false},
      {"other product", "SOFTWARE\\Halvern", HKEY_LOCAL_MACHINE, false},
      {"empty path, predefined root", "", HKEY_LOCAL_MACHINE, false},
      {"empty path, null root", "", HKEY{}, false},
      {"empty path, engine key as root", "", engineKey, true},
      {"other path, engine key as root", "Sub", engineKey, true},
      {"shared key as root", "Sub", sharedKey, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(IsEngineRegistryPath(c.path, c.root), c.engine);
  }
  CloseKey(engineKey);
  CloseKey(sharedKey);
  // The view tests depend on this: in a process not under WOW64, a value written to SOFTWARE\V is
  // expected there and not below Wow6432Node.
  EXPECT_FALSE(IsWow64ProcessCached());
}

TEST_F(ViewRegistryTest, ReplicateFromThe64BitView) {
  std::string error;
  ASSERT_TRUE(SetRegistry(HKEY_LOCAL_MACHINE, "SOFTWARE\\Pellum\\Cfg", "Port", 8080u, error));
  // A second level below Cfg, so that copying the whole key has to descend into subkeys.
  ASSERT_TRUE(SetRegistry(HKEY_LOCAL_MACHINE, "SOFTWARE\\Pellum\\Cfg\\Sub", "Name", "deep", error));
  HKEY open;
  // This handle names the same place as a valid path under HKEY_LOCAL_MACHINE, yet must be refused
  // as a root: replication accepts predefined roots only.
  ASSERT_EQ(OpenKey(HKEY_LOCAL_MACHINE, "SOFTWARE", KEY_READ, &open), 0);

  struct Case {
    const char* name;
    HKEY root;
    const char* path;
    // Null asks for the whole key with its subkeys; a name asks for that single value.
    const char* value;
    bool ok;
    const char* error;
  } cases[] = {
      {"empty path", HKEY_LOCAL_MACHINE, "", nullptr, false, "Subkey must be present to replicate."},
      {"open key as root", open, "Pellum", nullptr, false,
       "Top level key to replicate must be one of the predefined keys."},
      {"missing source", HKEY_LOCAL_MACHINE, "SOFTWARE\\Pellum\\None", nullptr, false,
       "Unable to open source key."},
      {"whole key", HKEY_LOCAL_MACHINE, "SOFTWARE\\Pellum\\Cfg", nullptr, true, ""},
      {"whole key again", HKEY_LOCAL_MACHINE, "SOFTWARE\\Pellum\\Cfg", nullptr, false,
       "Destination key already exists"},
      {"one value", HKEY_LOCAL_MACHINE, "SOFTWARE\\Pellum\\Cfg", "Port", true, ""},
      {"missing value", HKEY_LOCAL_MACHINE, "SOFTWARE\\Pellum\\Cfg", "Nope", false,
       "Unable to locate source value"},
  };
  // The rows share one registry and depend on their order. "whole key" makes the copy that "whole
  // key again" must find in its way, and "one value" then overwrites Port inside that copy.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // The source changes after the first copy; only a single-value copy may carry it over.
    if (std::string(c.name) == "whole key again") {
      ASSERT_TRUE(SetRegistry(HKEY_LOCAL_MACHINE, "SOFTWARE\\Pellum\\Cfg", "Port", 9090u, error));
    }
    // Starts non-empty so that the successful rows prove the call clears an old error text.
    std::string e = "stale";
    EXPECT_EQ(ReplicateRegistryKey(c.root, c.path, c.value, e), c.ok);
    EXPECT_EQ(e, c.error);
    if (std::string(c.name) == "whole key again") {  // changed nothing
      std::uint32_t port = 0;
      ASSERT_TRUE(AccessRegistryKeyValue(HKEY_LOCAL_MACHINE, "SOFTWARE\\Wow6432Node\\Pellum\\Cfg",
                                         "Port", KEY_READ, port, e));
      EXPECT_EQ(port, 8080u);
    }
  }
  CloseKey(open);
  std::string text;
  // Reading "deep" from the copy shows that the whole-key row took the subkey along.
  EXPECT_TRUE(AccessRegistryKeyValue(HKEY_LOCAL_MACHINE, "SOFTWARE\\Wow6432Node\\Pellum\\Cfg\\Sub",
                                     "Name", KEY_READ, text, error));
  EXPECT_EQ(text, "deep");
  std::uint32_t port = 0;
  // Reaches the copy by access flag instead of by path: KEY_WOW64_32KEY turns SOFTWARE\Pellum\Cfg
  // into the Wow6432Node key. Port went in as 8080, the source became 9090, the second whole copy
  // was refused, and the single-value copy brought 9090 over.
  EXPECT_TRUE(AccessRegistryKeyValue(HKEY_LOCAL_MACHINE, "SOFTWARE\\Pellum\\Cfg", "Port",
                                     KEY_READ | KEY_WOW64_32KEY, port, error));
  EXPECT_EQ(port, 9090u);  // the single value was copied over the old copy
}

TEST_F(ViewRegistryTest, ReplicatingReadAndWrite) {
  std::string error;
  ASSERT_TRUE(SetRegistry(HKEY_LOCAL_MACHINE, "SOFTWARE\\Pellum\\R", "A", 1u, error));
  // The size goes in as the room available, 4 bytes for a DWORD.
  std::uint32_t n = 0, size = 4, type = 0;
  EXPECT_TRUE(QueryRegistryValueReplicating(HKEY_LOCAL_MACHINE, "SOFTWARE\\Pellum\\R", "A", error,
                                            &type, &n, &size));
  EXPECT_EQ(n, 1u);
  // The failure text is the one ReplicateRegistryKey gives for a missing source key.
  EXPECT_FALSE(QueryRegistryValueReplicating(HKEY_LOCAL_MACHINE, "SOFTWARE\\Pellum\\None", "A",
                                             error, &type, &n, &size));
  EXPECT_EQ(error, "Unable to open source key.");
  n = 7;
  // Nothing has created the New key before, so the write must create it as well as the value.
  EXPECT_TRUE(SetRegistryValueReplicating(HKEY_LOCAL_MACHINE, "SOFTWARE\\Pellum\\New", "B", error,
                                          REG_DWORD, &n, 4));
  EXPECT_TRUE(QueryRegistryDword(HKEY_LOCAL_MACHINE, "SOFTWARE\\Pellum\\New", "B", n, error));
  EXPECT_EQ(n, 7u);
}

TEST_F(ViewRegistryTest, ValuesWrittenInTheViewReadBack) {
  std::string error = "stale";
  // Not under WOW64 the view-aware calls use the one view of the plain calls.
  EXPECT_TRUE(WriteRegistryValueView(HKEY_LOCAL_MACHINE, "SOFTWARE\\V", "N", 5u, error));
  EXPECT_EQ(error, "");
  EXPECT_TRUE(WriteRegistryValueView(HKEY_LOCAL_MACHINE, "SOFTWARE\\V", "S", "text", error));
  EXPECT_TRUE(Exists(HKEY_LOCAL_MACHINE, "SOFTWARE\\V"));
  EXPECT_FALSE(Exists(HKEY_LOCAL_MACHINE, "SOFTWARE\\Wow6432Node\\V"));
  std::uint32_t n = 0;
  // Written as "N" and read as "n": value names match without regard to case.
  EXPECT_TRUE(ReadRegistryValueView(HKEY_LOCAL_MACHINE, "SOFTWARE\\V", "n", n, error));
  EXPECT_EQ(n, 5u);
  int i = 0;
  EXPECT_TRUE(ReadRegistryValueView(HKEY_LOCAL_MACHINE, "SOFTWARE\\V", "N", i, error));
  EXPECT_EQ(i, 5);
  // The same stored 5 reads as a number or as a flag, where non-zero means true.
  bool flag = false;
  EXPECT_TRUE(ReadRegistryValueView(HKEY_LOCAL_MACHINE, "SOFTWARE\\V", "N", flag, error));
  EXPECT_TRUE(flag);
  std::string text;
  EXPECT_TRUE(ReadRegistryValueView(HKEY_LOCAL_MACHINE, "SOFTWARE\\V", "S", text, error));
  EXPECT_EQ(text, "text");
  // A missing value returns false with an empty error and replaces the 5 in n by 2147483647, so
  // callers must test the result and can't count on their variable keeping its old content.
  EXPECT_FALSE(ReadRegistryValueView(HKEY_LOCAL_MACHINE, "SOFTWARE\\V", "Missing", n, error));
  EXPECT_EQ(n, 2147483647u);
  EXPECT_EQ(error, "");
  // An empty path, unlike a missing value, is reported in the error text.
  EXPECT_FALSE(ReadRegistryValueView(HKEY_LOCAL_MACHINE, "", "N", n, error));
  EXPECT_EQ(error, "Error: Blank section specified to read data from registry: HKEY_LOCAL_MACHINE.");

  // From here on writes fail. The errno EACCES must come out as ERROR_ACCESS_DENIED, the code 5 in
  // the texts.
  seam::FailWritesWith(EACCES);
  std::uint32_t v = 1;
  // SOFTWARE\V exists, so opening succeeds and setting the value is what fails. The last argument
  // makes no difference to this failure: true and false give the same code and text.
  EXPECT_EQ(WriteRegistryValueView(HKEY_LOCAL_MACHINE, "SOFTWARE\\V", "N", error, REG_DWORD, &v, 4, true),
            ERROR_ACCESS_DENIED);
  EXPECT_EQ(error, "Failed to set HKEY_LOCAL_MACHINE for SOFTWARE\\V\\N.\nError code: 5.");
  EXPECT_EQ(WriteRegistryValueView(HKEY_LOCAL_MACHINE, "SOFTWARE\\V", "N", error, REG_DWORD, &v, 4, false),
            ERROR_ACCESS_DENIED);
  EXPECT_EQ(error, "Failed to set HKEY_LOCAL_MACHINE for SOFTWARE\\V\\N.\nError code: 5.");
  // SOFTWARE\W does not exist and would have to be created, so the failure comes one step earlier
  // and the text says "open" instead of "set".
  EXPECT_EQ(WriteRegistryValueView(HKEY_LOCAL_MACHINE, "SOFTWARE\\W", "N", error, REG_DWORD, &v, 4, false),
            ERROR_ACCESS_DENIED);
  EXPECT_EQ(error, "Failed to open HKEY_LOCAL_MACHINE for SOFTWARE\\W\\N.\nError code: 5.");
}

TEST_F(ViewRegistryTest, ApplicationKeyInTheView) {
  WriteAppRegistryValueView(HKEY_CURRENT_USER, "Grid", "Rows", 12u);
  WriteAppRegistryValueView(HKEY_CURRENT_USER, "Grid", "Name", "main");
  // Binary data carries its own length, 2, so the literal's closing zero is not part of the value.
  WriteAppRegistryValueView(HKEY_CURRENT_USER, "Grid", "Raw", "\x01\x02", 2, REG_BINARY);
  EXPECT_EQ(ReadAppRegistryValueView(HKEY_CURRENT_USER, "Grid", "rows", 0u), 12u);
  EXPECT_EQ(ReadAppRegistryValueView(HKEY_CURRENT_USER, "Grid", "Raw", "d"), "\x01\x02");
  EXPECT_EQ(ReadAppRegistryValueView(HKEY_CURRENT_USER, "Grid", "Missing", "d"), "d");
  // A missing key gives the caller's default just as a missing value does.
  EXPECT_EQ(ReadAppRegistryValueView(HKEY_CURRENT_USER, "Nothing", "Rows", 3u), 3u);
  std::string data;
  std::uint32_t type = 0;
  // This overload hands back the stored bytes unconverted: "main" is 4 letters plus its
  // terminating zero, hence 5.
  EXPECT_TRUE(ReadAppRegistryValueView(HKEY_CURRENT_USER, "Grid", "Name", data, &type));
  EXPECT_EQ(type, REG_SZ);
  EXPECT_EQ(data, std::string("main", 5));
  EXPECT_EQ(GetProfileInt("Grid", "Rows", 0), 12);  // the same key as the profile

  HKEY app = OpenAppRegistryKeyView(HKEY_CURRENT_USER, false);
  ASSERT_TRUE(app);
  EXPECT_EQ(KeyPath(app), "HKEY_CURRENT_USER\\SOFTWARE\\Halvern\\Corvane Tarnwell");
  CloseKey(app);

  // Starts true so that the refused call is seen to reset it.
  bool created = true;
  EXPECT_FALSE(OpenRegistryKeyViewEx("", &created, HKEY_CURRENT_USER, false, true, false, false));
  EXPECT_FALSE(created);
  // Differs from the next call only in the sixth argument, and is refused because of it. The next
  // call still reports the key as created, so the refusal left nothing behind.
  EXPECT_FALSE(OpenRegistryKeyViewEx("New", &created, HKEY_CURRENT_USER, true, true, true, false));
  HKEY key = OpenRegistryKeyViewEx("New", &created, HKEY_CURRENT_USER, true, true, false, false);
  ASSERT_TRUE(key);
  EXPECT_TRUE(created);
  EXPECT_EQ(KeyPath(key), "HKEY_CURRENT_USER\\SOFTWARE\\Halvern\\Corvane Tarnwell\\New");
  CloseKey(key);
  key = OpenRegistryKeyViewEx("New", &created, HKEY_CURRENT_USER, true, true, false, false);
  EXPECT_FALSE(created);
  CloseKey(key);
}

TEST_F(ViewRegistryTest, ListsOfValuesAndSubkeys) {
  std::string error;
  ASSERT_TRUE(SetRegistry(HKEY_CURRENT_USER, "SOFTWARE\\L", "Text", "t", error));
  ASSERT_TRUE(SetRegistry(HKEY_CURRENT_USER, "SOFTWARE\\L", "Minus", 0xFFFFFFFFu, error));
  ASSERT_TRUE(SetRegistry(HKEY_CURRENT_USER, "SOFTWARE\\L\\B", "x", 1u, error));
  ASSERT_TRUE(SetRegistry(HKEY_CURRENT_USER, "SOFTWARE\\L\\a", "x", 1u, error));
  std::map<std::string, std::string> map{{"old", "x"}};
  // The result counts both values although the map receives only the text one: with the last flag
  // false, numbers are left out of the map but not out of the count. The earlier "old" entry is
  // dropped.
  EXPECT_EQ(ReadRegistryValuesView(HKEY_CURRENT_USER, "SOFTWARE\\L", &map, false, true, false), 2);
  EXPECT_EQ(map, (std::map<std::string, std::string>{{"Text", "t"}}));
  // With the flag true numbers are listed as signed decimals, so 0xFFFFFFFF becomes "-1".
  EXPECT_EQ(ReadRegistryValuesView(HKEY_CURRENT_USER, "SOFTWARE\\L", &map, false, true, true), 2);
  EXPECT_EQ(map, (std::map<std::string, std::string>{{"Minus", "-1"}, {"Text", "t"}}));
  EXPECT_EQ(ReadRegistryValuesView(HKEY_CURRENT_USER, "SOFTWARE\\None", &map, false, true, true), 0);
  EXPECT_EQ(ReadRegistryValuesView(HKEY_CURRENT_USER, "SOFTWARE\\L", nullptr, false, true, true), 0);

  std::vector<std::string> names{"old"};
  EXPECT_EQ(EnumRegistrySubKeysView(HKEY_CURRENT_USER, "SOFTWARE\\L", names, false), 2);
  // Sorted without regard to case: B was created first, and plain byte order would also put it
  // before a.
  EXPECT_EQ(names, (std::vector<std::string>{"a", "B"}));
  EXPECT_EQ(EnumRegistrySubKeysView(HKEY_CURRENT_USER, "SOFTWARE\\None", names, false), 0);
  EXPECT_FALSE(Exists(HKEY_CURRENT_USER, "SOFTWARE\\None"));  // not created
}

TEST_F(ViewRegistryTest, Deleting) {
  std::string error;
  ASSERT_TRUE(SetRegistry(HKEY_CURRENT_USER, "SOFTWARE\\Del\\Sub", "v", 1u, error));
  ASSERT_TRUE(SetRegistry(HKEY_CURRENT_USER, "SOFTWARE\\Del", "v", 1u, error));
  int found = 0;
  // An empty value name and a missing key are both refused, and neither adds to found.
  EXPECT_FALSE(DeleteRegistryValue(HKEY_CURRENT_USER, "SOFTWARE\\Del", "", 0, &found));
  EXPECT_FALSE(DeleteRegistryValue(HKEY_CURRENT_USER, "SOFTWARE\\Gone", "v", 0, &found));
  EXPECT_EQ(found, 0);
  EXPECT_TRUE(DeleteRegistryValueViews(HKEY_CURRENT_USER, "SOFTWARE\\Del", "V", &found));
  EXPECT_EQ(found, 1);
  found = 0;
  EXPECT_FALSE(DeleteRegistryValue(HKEY_CURRENT_USER, "SOFTWARE\\Del", "v", 0, &found));
  EXPECT_EQ(found, 1);  // the key opened, the value was gone
  EXPECT_FALSE(DeleteRegistrySubKeyViews(HKEY_CURRENT_USER, "SOFTWARE", "Del", &found));  // has a subkey
  // Keys go from the bottom up: once Sub is gone, the Del key that was just refused can be
  // deleted.
  EXPECT_TRUE(DeleteRegistrySubKeyViews(HKEY_CURRENT_USER, "SOFTWARE\\Del", "sub", &found));
  EXPECT_TRUE(DeleteRegistrySubKey(HKEY_CURRENT_USER, "SOFTWARE", "Del", 0, &found));
  EXPECT_FALSE(Exists(HKEY_CURRENT_USER, "SOFTWARE\\Del"));
}

TEST_F(ViewRegistryTest, AccessTest) {
  std::string error;
  // Neither application key exists yet, so the test fails at opening, before it tries to write.
  EXPECT_FALSE(TestAppRegistryAccess(error));
  EXPECT_EQ(error, "Unable to open the HKEY_LOCAL_MACHINE\\SOFTWARE\\Halvern registry key.");

  HKEY key;
  ASSERT_EQ(CreateKey(HKEY_LOCAL_MACHINE, "SOFTWARE\\Halvern\\Corvane Tarnwell", KEY_WRITE, &key), 0);
  CloseKey(key);
  EXPECT_TRUE(TestAppRegistryAccess(error)) << error;
  EXPECT_EQ(error, "");
  // Only the Settings key was added; the probes are gone.
  EXPECT_TRUE(Exists(HKEY_LOCAL_MACHINE, "SOFTWARE\\Halvern\\Corvane Tarnwell\\Settings"));
  // The snapshot also serves at the end, where the file must still equal it after the failed
  // probes.
  std::string after = ReadFile(MachineFile());
  EXPECT_EQ(after.find("TemporaryUnused"), std::string::npos) << after;

  seam::FailWritesWith(EACCES);
  EXPECT_FALSE(TestRegistryAccess(HKEY_LOCAL_MACHINE, "SOFTWARE\\Halvern", error, true, true));
  EXPECT_EQ(error, "Unable to write a value to the HKEY_LOCAL_MACHINE\\SOFTWARE\\Halvern registry key.");
  // With writes still failing, a missing key is reported as an open failure, so opening is checked
  // before writing.
  EXPECT_FALSE(TestRegistryAccess(HKEY_LOCAL_MACHINE, "SOFTWARE\\Other", error, false, false));
  EXPECT_EQ(error, "Unable to open the HKEY_LOCAL_MACHINE\\SOFTWARE\\Other registry key.");
  seam::FailWritesWith(0);
  EXPECT_EQ(ReadFile(MachineFile()), after);
}

}  // namespace

namespace {

// Paths may carry leading spaces and square brackets and ignore case; KeyPath then shows the
// stored spelling. A "]" inside a path separates like a backslash, so "Made]New" opens Made\New. A
// null, empty or "1" machine means the local one. Short root names such as HKCU are refused, and
// only that refusal fills the error text; a missing key or an unreachable machine gives just the
// code.
TEST_F(ViewRegistryTest, PathKey) {
  std::string error;
  ASSERT_TRUE(SetRegistry(HKEY_CURRENT_USER, "SOFTWARE\\P\\Keep", "v", 1u, error));
  ASSERT_TRUE(SetRegistry(HKEY_CURRENT_USER, "SOFTWARE\\P\\tmp1\\Deep", "v", 1u, error));
  ASSERT_TRUE(SetRegistry(HKEY_CURRENT_USER, "SOFTWARE\\P\\tmp2", "v", 1u, error));
  ASSERT_TRUE(SetRegistry(HKEY_CURRENT_USER, "SOFTWARE\\P\\TMP3", "v", 1u, error));

  struct Case {
    const char* path;
    bool create;
    const char* machine;
    std::uint32_t access;
    long rc;
    const char* keyPath;
    const char* error;
  } cases[] = {
      {"  [HKEY_CURRENT_USER\\SOFTWARE\\P]", false, nullptr, KEY_READ, 0, "HKEY_CURRENT_USER\\SOFTWARE\\P", ""},
      {"hkey_current_user\\software\\p\\keep", false, "", KEY_READ, 0, "HKEY_CURRENT_USER\\SOFTWARE\\P\\Keep", ""},
      {"HKEY_CURRENT_USER\\SOFTWARE\\P", false, "1", KEY_READ, 0, "HKEY_CURRENT_USER\\SOFTWARE\\P", ""},
      {"HKEY_CURRENT_USER\\SOFTWARE\\P", false, "otherhost", KEY_READ, ERROR_BAD_NETPATH, "", ""},
      {"HKEY_CURRENT_USER\\SOFTWARE\\Missing", false, nullptr, KEY_READ, ERROR_FILE_NOT_FOUND, "", ""},
      {"HKEY_CURRENT_USER\\SOFTWARE\\Made]New", true, nullptr, KEY_ALL_ACCESS, 0,
       "HKEY_CURRENT_USER\\SOFTWARE\\Made\\New", ""},
      {"HKCU\\SOFTWARE", false, nullptr, KEY_READ, ERROR_INVALID_PARAMETER, "",
       "Couldn't open \"HKCU\" (not a root predefined key)"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path);
    CRegistryPathKey key;
    std::string e;
    EXPECT_EQ(key.Open(c.path, &e, c.create, c.machine, c.access), c.rc);
    EXPECT_EQ(e, c.error);
    // After a failed Open the object holds no usable key, so the expected path is empty.
    EXPECT_EQ(KeyPath(key.Key()), c.keyPath);
  }

  CRegistryPathKey parent("HKEY_CURRENT_USER\\SOFTWARE\\P", false);
  ASSERT_TRUE(parent.Key());
  // Both tmp1, with its subkey Deep, and tmp2 are removed, yet the result is 1: it tells that
  // something was deleted, not how many. The prefix is case-sensitive, so TMP3 stays, and a second
  // call finds nothing and gives 0.
  EXPECT_EQ(parent.DeleteSubKeysWithPrefix("tmp"), 1);
  std::vector<std::string> names;
  EnumRegistrySubKeysView(HKEY_CURRENT_USER, "SOFTWARE\\P", names, false);
  EXPECT_EQ(names, (std::vector<std::string>{"Keep", "TMP3"}));
  EXPECT_EQ(parent.DeleteSubKeysWithPrefix("tmp"), 0);
}

}  // namespace
