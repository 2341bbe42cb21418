/*
 * Exercises the registry functions against the store that the fixture provides, mostly by writing
 * through one function and reading back through another, through a full key path or in the saved
 * file text. Together the tests fix where values land, which default or result comes back, and the
 * exact wording of each error text. Two switches steer failures: seam::FailWritesWith holds until
 * it is set again, so tests put it back to 0 before writes have to succeed, while
 * seam::ThrowOnNextCall is armed afresh before each call it should hit. Handles opened by a test
 * are closed by it, except where a callee takes them over.
 */
#include "common/registry.h"

#include <cerrno>
#include <functional>

#include "common/tests/registry_fixture.h"

using namespace tarn;
using namespace tarn::reg;

namespace {

// Relative to a hive, so comparisons with KeyPath have to put the hive name and a backslash in
// front.
constexpr const char kApp[] = "SOFTWARE\\Halvern\\Corvane Tarnwell";

using AppRegistryTest = RegistryTest;

TEST_F(AppRegistryTest, ApplicationKeyNames) {
  EXPECT_STREQ(GetAppRegistryTitle(), "Corvane Tarnwell");
  // The old content shows that the path is replaced, not appended to.
  std::string path = "old";
  GetAppRegistryPath(path);
  EXPECT_EQ(path, kApp);
  EXPECT_TRUE(IsPredefinedRegistryKey(HKEY_PERFORMANCE_NLSTEXT));
  EXPECT_TRUE(IsPredefinedRegistryKey(HKEY_CLASSES_ROOT));
  HKEY key = OpenAppRegistryKey(HKEY_CURRENT_USER, false);
  // ASSERT rather than EXPECT, because the lines below use the handle and must not run with a null
  // one.
  ASSERT_TRUE(key);
  EXPECT_FALSE(IsPredefinedRegistryKey(key));
  EXPECT_EQ(KeyPath(key), std::string("HKEY_CURRENT_USER\\") + kApp);
  EXPECT_EQ(CloseKey(key), ERROR_SUCCESS);
}

TEST_F(AppRegistryTest, WrittenValuesReadBackUnderTheApplicationKey) {
  WriteAppRegistryString(HKEY_CURRENT_USER, "Panes", "Layout", "left|right");
  WriteAppRegistryDword(HKEY_CURRENT_USER, "DebugWindow", "ErrorLevel", 3);
  // The explicit length 3 is needed: built from the bare literal, the string would end at the
  // leading zero byte and be empty.
  WriteAppRegistryBinary(HKEY_CURRENT_USER, "Panes", "Blob", std::string("\x00\x01\xff", 3));
  WriteAppRegistryString(HKEY_LOCAL_MACHINE, "Settings", "Where", "machine");

  EXPECT_EQ(ReadAppRegistryString(HKEY_CURRENT_USER, "Panes", "Layout", "def"), "left|right");
  EXPECT_EQ(ReadAppRegistryDword(HKEY_CURRENT_USER, "DebugWindow", "ErrorLevel", 9), 3u);
  // Value names match without regard to case.
  EXPECT_EQ(ReadAppRegistryDword(HKEY_CURRENT_USER, "debugwindow", "errorlevel", 9), 3u);
  EXPECT_EQ(ReadAppRegistryBinary(HKEY_CURRENT_USER, "Panes", "Blob", "d"),
            std::string("\x00\x01\xff", 3));
  EXPECT_EQ(ReadAppRegistryString(HKEY_LOCAL_MACHINE, "Settings", "Where", ""), "machine");
  // The same subkey and name were written under HKEY_LOCAL_MACHINE only, so getting the default
  // here proves that a read does not fall through to the other hive.
  EXPECT_EQ(ReadAppRegistryString(HKEY_CURRENT_USER, "Settings", "Where", "none"), "none");

  // The value really sits under the application key of the right hive.
  std::string error, value;
  EXPECT_TRUE(ReadRegistryValue(HKEY_CURRENT_USER, std::string(kApp) + "\\Panes", "Layout", value,
                                error));
  EXPECT_EQ(value, "left|right");
  // Looks at the stored text itself. The names keep the case they were written with, although
  // lookups ignore case, and the number 3 is saved as eight hex digits, 00000003. The key is read
  // from the file without any flush call, so the write must already have reached it.
  std::string file = ReadFile(UserFile());
  EXPECT_NE(file.find("[HKEY_CURRENT_USER\\SOFTWARE\\Halvern\\Corvane Tarnwell\\DebugWindow]\n"
                      "\"ErrorLevel\"=dword:00000003\n"),
            std::string::npos)
      << file;
}

TEST_F(AppRegistryTest, MissingKeysAndValuesGiveTheDefault) {
  EXPECT_EQ(ReadAppRegistryString(HKEY_CURRENT_USER, "NoSuchKey", "Name", "fallback"), "fallback");
  EXPECT_EQ(ReadAppRegistryDword(HKEY_CURRENT_USER, "NoSuchKey", "Name", 77), 77u);
  EXPECT_EQ(ReadAppRegistryBinary(HKEY_CURRENT_USER, "NoSuchKey", "Name", "xy"), "xy");
  // Creates the key with a different value in it, so the next read fails on the value name and not
  // on the key. The default 0xFFFFFFFF must come back with all its bits.
  WriteAppRegistryDword(HKEY_CURRENT_USER, "Here", "Other", 1);
  EXPECT_EQ(ReadAppRegistryDword(HKEY_CURRENT_USER, "Here", "Name", 0xFFFFFFFFu), 0xFFFFFFFFu);
  // Null handles give the default too.
  EXPECT_EQ(FindRegistryString(HKEY{}, "Name", "d"), "d");
  EXPECT_EQ(FindRegistryDword(HKEY{}, "Name", 5), 5u);
}

TEST_F(AppRegistryTest, EmptySubkeyReadsTheApplicationKeyItself) {
  WriteAppRegistryString(HKEY_CURRENT_USER, "", "Top", "at the top");
  EXPECT_EQ(ReadAppRegistryString(HKEY_CURRENT_USER, "", "TOP", ""), "at the top");
  std::string value, error;
  // Reads through the full path with no subkey, which shows that the empty subkey added nothing to
  // the path.
  EXPECT_TRUE(ReadRegistryValue(HKEY_CURRENT_USER, kApp, "Top", value, error));
  EXPECT_EQ(value, "at the top");
}

TEST_F(AppRegistryTest, OtherRootsAreUsedAsGiven) {
  HKEY key;
  // A root that is not predefined gets no application path put in between: the number goes to
  // SOFTWARE\Elsewhere\Sub. That is why the read from HKEY_CURRENT_USER below, which looks under
  // the application key, finds nothing and gives 0.
  ASSERT_EQ(CreateKey(HKEY_CURRENT_USER, "SOFTWARE\\Elsewhere", KEY_ALL_ACCESS, &key), 0);
  WriteAppRegistryDword(key, "Sub", "N", 12);
  EXPECT_EQ(ReadAppRegistryDword(key, "Sub", "N", 0), 12u);
  EXPECT_EQ(ReadAppRegistryDword(HKEY_CURRENT_USER, "Sub", "N", 0), 0u);
  EXPECT_EQ(CloseKey(key), 0);  // the readers and writers did not close it

  // OpenAppRegistrySubKey takes the handle over and closes it.
  ASSERT_EQ(OpenKey(HKEY_CURRENT_USER, "SOFTWARE\\Elsewhere", KEY_READ, &key), 0);
  // Ownership of key passes to the call. Afterwards only sub may be used, and closing key again
  // gives ERROR_INVALID_HANDLE. This differs from the readers and writers above, which leave the
  // root open for the caller.
  HKEY sub = OpenAppRegistrySubKey("Sub", key, KEY_READ);
  ASSERT_TRUE(sub);
  EXPECT_EQ(FindRegistryDword(sub, "n", 0), 12u);
  EXPECT_EQ(CloseKey(key), ERROR_INVALID_HANDLE);
  EXPECT_EQ(CloseKey(sub), 0);
  // An empty name gives a null handle here, while the readers and writers take an empty subkey as
  // the application key itself.
  EXPECT_FALSE(OpenAppRegistrySubKey("", HKEY_CURRENT_USER, KEY_READ));
  // With a predefined root the subkey is placed under the application key, as the path below
  // shows. The key did not have to exist before the call.
  sub = OpenAppRegistrySubKey("Made", HKEY_CURRENT_USER, KEY_ALL_ACCESS);
  ASSERT_TRUE(sub);
  EXPECT_EQ(KeyPath(sub), std::string("HKEY_CURRENT_USER\\") + kApp + "\\Made");
  CloseKey(sub);
}

TEST_F(AppRegistryTest, WritesToAnUnwritableHiveAreSilent) {
  // Written while writes still work, so that the refused write of 2 has an older value to leave in
  // place.
  WriteAppRegistryDword(HKEY_LOCAL_MACHINE, "Settings", "N", 1);
  seam::FailWritesWith(EACCES);
  WriteAppRegistryDword(HKEY_LOCAL_MACHINE, "Settings", "N", 2);
  // Here the key is missing as well, so the failure also covers a write that would first have to
  // create it. The read below then gives its default 0.
  WriteAppRegistryDword(HKEY_LOCAL_MACHINE, "NewKey", "N", 2);
  seam::FailWritesWith(0);
  EXPECT_EQ(ReadAppRegistryDword(HKEY_LOCAL_MACHINE, "Settings", "N", 0), 1u);
  EXPECT_EQ(ReadAppRegistryDword(HKEY_LOCAL_MACHINE, "NewKey", "N", 0), 0u);
}

TEST_F(AppRegistryTest, OpenKeyHelpers) {
  HKEY key = OpenAppRegistryKey(HKEY_CURRENT_USER, true);
  ASSERT_TRUE(key);
  EXPECT_EQ(WriteRegistryString(key, "S", "text"), 0);
  EXPECT_EQ(WriteRegistryDword(key, "D", 0x01020304), 0);
  EXPECT_EQ(WriteRegistryBinary(key, "B", std::string("\x00z", 2)), 0);
  EXPECT_EQ(FindRegistryString(key, "s", ""), "text");
  EXPECT_EQ(FindRegistryDword(key, "d", 0), 0x01020304u);
  EXPECT_EQ(FindRegistryBinary(key, "b", ""), std::string("\x00z", 2));
  // The number reader does not check the type: the first four bytes of the text.
  EXPECT_EQ(FindRegistryDword(key, "S", 0), 0x74786574u);
  EXPECT_EQ(WriteRegistryString(key, "Short", "a"), 0);
  // The stored text is only two bytes, 61 00. The missing upper bytes count as zero, so the result
  // is 0x61 and not leftover memory.
  EXPECT_EQ(FindRegistryDword(key, "Short", 0), 0x61u);

  std::uint32_t type = 0, size = 0;
  // With a null buffer the call only reports type and size, so a caller can ask for the size first
  // and then allocate.
  EXPECT_EQ(QueryRegistryValue(key, "S", &type, nullptr, &size), 0);
  EXPECT_EQ(type, REG_SZ);
  EXPECT_EQ(size, 5u);  // with its terminating zero
  char small[3];
  // The size goes in as the buffer's capacity and comes out as the size needed. It must be set
  // again before each call: the query above left 5 in it, which would claim more room than the 3
  // bytes of small.
  size = sizeof small;
  EXPECT_EQ(QueryRegistryValue(key, "S", &type, small, &size), ERROR_MORE_DATA);
  EXPECT_EQ(size, 5u);

  // The stale entry must be gone afterwards, so the map is emptied before it is filled.
  std::map<std::string, std::string> map{{"stale", "x"}};
  // The key holds four values, S, D, B and Short, and the result is one more than that. Numbers
  // and binary values count towards the result but do not enter the map, which ends up with the
  // two texts only. A null map or a null key gives 0, so 0 can be told from a key that was read.
  EXPECT_EQ(ReadRegistryValuesToMap(key, &map), 4 + 1);
  EXPECT_EQ(map, (std::map<std::string, std::string>{{"S", "text"}, {"Short", "a"}}));
  EXPECT_EQ(ReadRegistryValuesToMap(key, nullptr), 0);
  EXPECT_EQ(ReadRegistryValuesToMap(HKEY{}, &map), 0);
  CloseKey(key);

  // A read-only handle refuses writes.
  key = OpenAppRegistryKey(HKEY_CURRENT_USER, false);
  // The false passed to OpenAppRegistryKey is what makes this fail; the handle opened with true
  // above accepted the same write.
  EXPECT_EQ(WriteRegistryDword(key, "D", 1), ERROR_ACCESS_DENIED);
  CloseKey(key);
}

TEST_F(AppRegistryTest, KeyNames) {
  // Roots with an empty expected name have none to report, even though some of them are genuine
  // predefined keys. The old content must be cleared for them too, since error texts are built
  // with this name and would otherwise show a wrong root.
  struct Case {
    HKEY root;
    const char* name;
  } cases[] = {{HKEY_CLASSES_ROOT, "HKEY_CLASSES_ROOT"},     {HKEY_CURRENT_USER, "HKEY_CURRENT_USER"},
               {HKEY_LOCAL_MACHINE, "HKEY_LOCAL_MACHINE"},   {HKEY_USERS, "HKEY_USERS"},
               {HKEY_CURRENT_CONFIG, "HKEY_CURRENT_CONFIG"}, {HKEY_DYN_DATA, ""},
               {HKEY_PERFORMANCE_DATA, ""},                  {HKEY{12345}, ""}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::string name = "old";
    GetKeyName(c.root, name);
    EXPECT_EQ(name, c.name);
  }
}

// Every reported failure: the result and the exact text.
TEST_F(AppRegistryTest, FailureTexts) {
  std::string error;
  // Seeds a four-byte number for the found and too-small cases. The copy in HKEY_LOCAL_MACHINE
  // also makes the key exist there, so that the cases with failing writes get past opening it and
  // fail on the value instead.
  ASSERT_TRUE(SetRegistry(HKEY_CURRENT_USER, "SOFTWARE\\T", "Here", 5, error));
  ASSERT_TRUE(SetRegistry(HKEY_LOCAL_MACHINE, "SOFTWARE\\T", "Here", 5, error));
  HKEY open;
  // An open handle that is not a predefined root has no name, so texts about it begin with a bare
  // backslash, as in "\Missing".
  ASSERT_EQ(OpenKey(HKEY_CURRENT_USER, "SOFTWARE", KEY_READ, &open), 0);

  struct Case {
    const char* name;
    // Returns long so that one table can hold both the functions answering true or false and those
    // answering with an error code.
    std::function<long(std::string&)> call;
    long result;  // 1/0 for the functions answering true/false
    const char* text;
    bool failWrites = false;
  };
  // Output targets shared by the lambdas through reference capture. The table checks only results
  // and texts, so what one case leaves in them does not matter to the next.
  std::string s;
  std::uint32_t n = 0;
  const Case cases[] = {
      {"access string blank section",
       [&](std::string& e) { return AccessRegistryKeyValue(HKEY_CURRENT_USER, "", "V", KEY_READ, s, e); }, 0,
       "Error: Blank section specified to read data from registry: HKEY_CURRENT_USER."},
      {"access string missing key",
       [&](std::string& e) {
         return AccessRegistryKeyValue(HKEY_CURRENT_USER, "SOFTWARE\\Missing", "V", KEY_READ, s, e);
       },
       0, "Failed to open registry: HKEY_CURRENT_USER\\SOFTWARE\\Missing.\n\nError code: 2."},
      {"access string missing value",
       [&](std::string& e) {
         return AccessRegistryKeyValue(HKEY_CURRENT_USER, "SOFTWARE\\T", "Nope", KEY_READ, s, e);
       },
       0, "Failed to read registry: HKEY_CURRENT_USER\\SOFTWARE\\T\\Nope.\n\nError code: 2."},
      {"access string found",
       [&](std::string& e) {
         // The stored value is a number, yet the text reader succeeds, so it does not insist on a
         // text type. The lower-case name matches "Here", and the stale error text has to be
         // cleared on success.
         return AccessRegistryKeyValue(HKEY_CURRENT_USER, "SOFTWARE\\T", "here", KEY_READ, s, e);
       },
       1, ""},
      {"access dword blank entry",
       [&](std::string& e) {
         return AccessRegistryKeyValue(HKEY_LOCAL_MACHINE, "SOFTWARE\\T", "", KEY_READ, n, e);
       },
       0, "Error: Blank entry specified to read data from registry: HKEY_LOCAL_MACHINE\\SOFTWARE\\T."},
      {"access dword from an open key",
       [&](std::string& e) { return AccessRegistryKeyValue(open, "Missing", "V", KEY_READ, n, e); }, 0,
       "Failed to open registry: \\Missing.\n\nError code: 2."},
      {"access binary blank section",
       [&](std::string& e) {
         char buf[4];
         std::uint32_t size = sizeof buf;
         return AccessRegistryKeyValue(HKEY_USERS, "", "V", KEY_READ, buf, size, e);
       },
       0, "Error: Blank section specified to read data from registry: HKEY_USERS."},
      {"access binary too small",
       [&](std::string& e) {
         char buf[2];
         std::uint32_t size = sizeof buf;
         // The value needs four bytes and the buffer has two, which ends in 234, ERROR_MORE_DATA.
         // The failure is reported as a read error because the key itself opened.
         return AccessRegistryKeyValue(HKEY_CURRENT_USER, "SOFTWARE\\T", "Here", KEY_READ, buf, size, e);
       },
       0, "Failed to read registry: HKEY_CURRENT_USER\\SOFTWARE\\T\\Here.\n\nError code: 234."},
      {"set string blank section",
       [&](std::string& e) { return SetRegistryKeyValue(HKEY_CURRENT_USER, "", "V", "x", 0, e); }, 0,
       "Error: Blank section specified to set data for: HKEY_CURRENT_USER."},
      {"set dword blank section",
       [&](std::string& e) { return SetRegistryKeyValue(HKEY_CURRENT_USER, "", "V", 1u, 0, e); }, 0,
       "Error: Blank section specified to read data from: HKEY_CURRENT_USER."},
      {"set dword blank entry",
       [&](std::string& e) { return SetRegistryKeyValue(HKEY_CURRENT_USER, "SOFTWARE\\T", "", 1u, 0, e); },
       0, "Error: Blank entry specified to read data from: HKEY_CURRENT_USER\\SOFTWARE\\T."},
      {"set dword-string blank entry",
       [&](std::string& e) {
         // The Code forms turn the meaning of the result round: 0 is success and anything else a
         // failure. A blank section or entry gives 11, while a refused write gives its own error
         // code, 5.
         return SetRegistryKeyValueCode(HKEY_CURRENT_USER, "SOFTWARE\\T", "", "x", 0, e);
       },
       11, "Error: Blank entry specified to read data from: HKEY_CURRENT_USER\\SOFTWARE\\T."},
      {"set dword-dword blank section",
       [&](std::string& e) { return SetRegistryKeyValueCode(HKEY_LOCAL_MACHINE, "", "V", 1u, 0, e); }, 11,
       "Error: Blank section specified to read data from: HKEY_LOCAL_MACHINE."},
      {"set dword-dword written",
       [&](std::string& e) {
         return SetRegistryKeyValueCode(HKEY_LOCAL_MACHINE, "SOFTWARE\\T", "W", 1u, 0, e);
       },
       0, ""},
      {"set string cannot create",
       [&](std::string& e) {
         // SOFTWARE\New does not exist, so the refusal already hits the creation of the key and
         // the text says "open". The next case uses the existing SOFTWARE\T, gets as far as the
         // value, and the text says "set".
         return SetRegistryKeyValue(HKEY_LOCAL_MACHINE, "SOFTWARE\\New", "V", "x", 0, e);
       },
       0, "Failed to open HKEY_LOCAL_MACHINE for SOFTWARE\\New\\V.\nError code: 5.", true},
      {"set string cannot write",
       [&](std::string& e) {
         return SetRegistryKeyValue(HKEY_LOCAL_MACHINE, "SOFTWARE\\T", "V", "x", 0, e);
       },
       0, "Failed to set HKEY_LOCAL_MACHINE for SOFTWARE\\T\\V.\nError code: 5.", true},
      {"set dword-string cannot write",
       [&](std::string& e) {
         return SetRegistryKeyValueCode(HKEY_LOCAL_MACHINE, "SOFTWARE\\T", "V", "x", 0, e);
       },
       5, "Failed to set HKEY_LOCAL_MACHINE for SOFTWARE\\T\\V.\nError code: 5.", true},
      {"SetRegistry dword fails",
       [&](std::string& e) { return SetRegistry(HKEY_LOCAL_MACHINE, "SOFTWARE\\T", "V", 1u, e); }, 0,
       "SetRegistry failed for : HKEY_LOCAL_MACHINE\\SOFTWARE\\T\\V.\n\nError code: 5.", true},
      {"SetRegistry string on a root without a file",
       [&](std::string& e) { return SetRegistry(HKEY_USERS, "S", "V", "x", e); }, 0,
       "SetRegistry failed for : HKEY_USERS\\S\\V.\n\nError code: 5."},
      {"SetRegistry string on an open key",
       [&](std::string& e) { return SetRegistry(HKEY{999999}, "S", "V", "x", e); }, 0,
       "SetRegistry failed for : \\S\\V.\n\nError code: 6."},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::string e = "stale";
    // Set for every case, also to 0, so that a failing case does not spill over into the one after
    // it.
    seam::FailWritesWith(c.failWrites ? EACCES : 0);
    EXPECT_EQ(c.call(e), c.result);
    EXPECT_EQ(e, c.text);
  }
  seam::FailWritesWith(0);
  CloseKey(open);
}

TEST_F(AppRegistryTest, ExceptionsBecomeTexts) {
  std::string s;
  std::uint32_t n = 0;
  bool flag = false;
  int i = 0;
  const HKEY cu = HKEY_CURRENT_USER;
  struct Case {
    // The name as it appears in the error text, which is not always the function's name:
    // SetRegistryKeyValueCode reports itself as SetRegistryKeyValue(dword-string) or
    // (dword-dword).
    const char* module;
    std::function<long(std::string&)> call;
  } cases[] = {
      {"ReadRegistryValue(string)", [&](std::string& e) { return ReadRegistryValue(cu, "S", "V", s, e); }},
      {"ReadRegistryValue(bool)", [&](std::string& e) { return ReadRegistryValue(cu, "S", "V", flag, e); }},
      {"ReadRegistryValue(int)", [&](std::string& e) { return ReadRegistryValue(cu, "S", "V", i, e); }},
      {"AccessRegistryKeyValue(string)",
       [&](std::string& e) { return AccessRegistryKeyValue(cu, "S", "V", KEY_READ, s, e); }},
      {"AccessRegistryKeyValue(dword)",
       [&](std::string& e) { return AccessRegistryKeyValue(cu, "S", "V", KEY_READ, n, e); }},
      {"AccessRegistryKeyValue(binary)",
       [&](std::string& e) {
         std::uint32_t size = 4;
         return AccessRegistryKeyValue(cu, "S", "V", KEY_READ, &n, size, e);
       }},
      {"SetRegistryKeyValue(string)", [&](std::string& e) { return SetRegistryKeyValue(cu, "S", "V", "x", 0, e); }},
      {"SetRegistryKeyValue(dword)", [&](std::string& e) { return SetRegistryKeyValue(cu, "S", "V", 1u, 0, e); }},
      {"SetRegistryKeyValue(dword-string)",
       [&](std::string& e) { return SetRegistryKeyValueCode(cu, "S", "V", "x", 0, e); }},
      {"SetRegistryKeyValue(dword-dword)",
       [&](std::string& e) { return SetRegistryKeyValueCode(cu, "S", "V", 1u, 0, e); }},
      {"SetRegistry(dword)", [&](std::string& e) { return SetRegistry(cu, "S", "V", 1u, e); }},
      {"SetRegistry(string)", [&](std::string& e) { return SetRegistry(cu, "S", "V", "x", e); }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.module);
    std::string e;
    // Mode 1 throws an exception whose message ends up in the text; mode 2 throws something
    // without a usable message, which gives the "Unknown exception" wording.
    seam::ThrowOnNextCall(1);
    EXPECT_EQ(c.call(e), 0);  // false, or the last code seen (none yet)
    // The text is the real proof of the failure. For the Code forms the result 0 is also what a
    // successful write returns, so the result alone would not tell.
    EXPECT_EQ(e, std::string("Exception in module ") + c.module + ".\n\ninjected failure");
    seam::ThrowOnNextCall(2);
    EXPECT_EQ(c.call(e), 0);
    EXPECT_EQ(e, std::string("Unknown exception caught in module ") + c.module + ".");
  }
  // The write inside WriteUpdatedRegistryEntry reports (and swallows) its own failure.
  seam::ThrowOnNextCall(1);
  EXPECT_TRUE(WriteUpdatedRegistryEntry(cu, "S", "V", 1u, 2u, true));
  seam::ThrowOnNextCall(2);
  EXPECT_TRUE(WriteUpdatedRegistryEntry(cu, "S", "V", "a", "b", true));
  // Neither of the two writes above may have left a value behind. The string s merely serves as
  // the error text here.
  EXPECT_FALSE(QueryRegistryDword(cu, "S", "V", n, s));
}

TEST_F(AppRegistryTest, TypedReaders) {
  std::string error = "stale";
  std::uint32_t n = 0;
  EXPECT_FALSE(QueryRegistryDword(HKEY_CURRENT_USER, "SOFTWARE\\T", "Missing", n, error));
  // A missing value overwrites the output with 2147483647, the largest signed 32-bit number, so
  // callers cannot preset n with a default. The error stays empty because a missing value is not
  // treated as an error.
  EXPECT_EQ(n, 2147483647u);
  EXPECT_EQ(error, "");

  ASSERT_TRUE(SetRegistry(HKEY_CURRENT_USER, "SOFTWARE\\T", "Num", 0xFFFFFFFEu, error));
  ASSERT_TRUE(SetRegistry(HKEY_CURRENT_USER, "SOFTWARE\\T", "Zero", 0u, error));
  ASSERT_TRUE(SetRegistry(HKEY_CURRENT_USER, "SOFTWARE\\T", "Text", "hello", error));
  EXPECT_TRUE(QueryRegistryDword(HKEY_CURRENT_USER, "SOFTWARE\\T", "num", n, error));
  EXPECT_EQ(n, 0xFFFFFFFEu);

  int i = 42;
  EXPECT_FALSE(ReadRegistryValue(HKEY_CURRENT_USER, "SOFTWARE\\T", "Missing", i, error));
  // Unlike QueryRegistryDword, the int and bool readers leave the output alone when the value is
  // missing, so a default set beforehand survives.
  EXPECT_EQ(i, 42);
  EXPECT_TRUE(ReadRegistryValue(HKEY_CURRENT_USER, "SOFTWARE\\T", "Num", i, error));
  // The 32 bits are taken over unchanged and read as signed: 0xFFFFFFFE becomes -2.
  EXPECT_EQ(i, -2);
  bool flag = true;
  EXPECT_TRUE(ReadRegistryValue(HKEY_CURRENT_USER, "SOFTWARE\\T", "Zero", flag, error));
  EXPECT_FALSE(flag);
  EXPECT_FALSE(ReadRegistryValue(HKEY_CURRENT_USER, "SOFTWARE\\T", "Missing", flag, error));
  EXPECT_FALSE(flag);  // left unchanged

  std::string text = "stale";
  EXPECT_TRUE(ReadRegistryValue(HKEY_CURRENT_USER, "SOFTWARE\\T", "Text", text, error));
  EXPECT_EQ(text, "hello");
  EXPECT_FALSE(ReadRegistryValue(HKEY_CURRENT_USER, "SOFTWARE\\T", "Missing", text, error));
  // The text reader empties its output on a missing value, in contrast to the int and bool
  // readers.
  EXPECT_EQ(text, "");
  EXPECT_EQ(error, "");
  // The text readers read into a 260-byte buffer: a longer text is a plain failure.
  ASSERT_TRUE(SetRegistry(HKEY_CURRENT_USER, "SOFTWARE\\T", "Long", std::string(260, 'x'), error));
  EXPECT_FALSE(ReadRegistryValue(HKEY_CURRENT_USER, "SOFTWARE\\T", "Long", text, error));
  ASSERT_TRUE(SetRegistry(HKEY_CURRENT_USER, "SOFTWARE\\T", "Long", std::string(259, 'x'), error));
  EXPECT_TRUE(ReadRegistryValue(HKEY_CURRENT_USER, "SOFTWARE\\T", "Long", text, error));
  EXPECT_EQ(text.size(), 259u);

  char buf[8];
  EXPECT_TRUE(QueryRegistryString(HKEY_CURRENT_USER, "SOFTWARE\\T", "Text", buf, sizeof buf, error));
  EXPECT_STREQ(buf, "hello");
  // Long now holds 259 characters, far more than the eight bytes of buf, and the call answers
  // false instead of handing back a shortened text.
  EXPECT_FALSE(QueryRegistryString(HKEY_CURRENT_USER, "SOFTWARE\\T", "Long", buf, sizeof buf, error));

  // An empty value name reads the key's unnamed value.
  ASSERT_TRUE(SetRegistryKeyValue(HKEY_CURRENT_USER, "SOFTWARE\\T", "", "unnamed", 0, error));
  EXPECT_TRUE(AccessRegistryKeyValue(HKEY_CURRENT_USER, "SOFTWARE\\T", "", KEY_READ, text, error));
  EXPECT_EQ(text, "unnamed");
}

TEST_F(AppRegistryTest, UpdatedEntries) {
  std::string error;
  // With the last argument false nothing is written, yet the answer is still true, so true does
  // not mean that a value was stored.
  EXPECT_TRUE(WriteUpdatedRegistryEntry(HKEY_CURRENT_USER, "SOFTWARE\\U", "N", 2u, 3u, false));
  std::uint32_t n = 0;
  EXPECT_FALSE(QueryRegistryDword(HKEY_CURRENT_USER, "SOFTWARE\\U", "N", n, error));
  // The two numbers are added before writing, 2 + 3 = 5; texts are joined instead, so "ab" and
  // "cd" give "abcd" and an empty second part leaves "ab".
  EXPECT_TRUE(WriteUpdatedRegistryEntry(HKEY_CURRENT_USER, "SOFTWARE\\U", "N", 2u, 3u, true));
  EXPECT_TRUE(QueryRegistryDword(HKEY_CURRENT_USER, "SOFTWARE\\U", "N", n, error));
  EXPECT_EQ(n, 5u);
  EXPECT_TRUE(WriteUpdatedRegistryEntry(HKEY_CURRENT_USER, "SOFTWARE\\U", "S", "ab", "cd", true));
  EXPECT_TRUE(WriteUpdatedRegistryEntry(HKEY_CURRENT_USER, "SOFTWARE\\U", "T", "ab", "", true));
  std::string s;
  EXPECT_TRUE(ReadRegistryValue(HKEY_CURRENT_USER, "SOFTWARE\\U", "S", s, error));
  EXPECT_EQ(s, "abcd");
  EXPECT_TRUE(ReadRegistryValue(HKEY_CURRENT_USER, "SOFTWARE\\U", "T", s, error));
  EXPECT_EQ(s, "ab");
  // A failed write is not reported.
  seam::FailWritesWith(EACCES);
  EXPECT_TRUE(WriteUpdatedRegistryEntry(HKEY_CURRENT_USER, "SOFTWARE\\U", "N", 1u, 1u, true));
  seam::FailWritesWith(0);
  EXPECT_TRUE(QueryRegistryDword(HKEY_CURRENT_USER, "SOFTWARE\\U", "N", n, error));
  // The 5 from the earlier successful write is still there, which is the only visible sign that
  // the last one failed.
  EXPECT_EQ(n, 5u);
}

TEST_F(AppRegistryTest, ProfileValues) {
  // Nothing has been written yet, so the defaults must come back, here one that differs from the 0
  // stored below.
  EXPECT_EQ(GetProfileInt("EDI", "VerifyCodes", 1), 1);
  EXPECT_EQ(GetProfileString("View", "Font", "Courier"), "Courier");
  EXPECT_TRUE(WriteProfileInt("EDI", "VerifyCodes", 0));
  EXPECT_TRUE(WriteProfileInt("EDI", "Negative", -7));
  EXPECT_TRUE(WriteProfileString("View", "Font", "Mono"));
  // The zero in the middle checks that the length is kept with the bytes; treated as a C string,
  // only the first byte would survive.
  EXPECT_TRUE(WriteProfileBinary("Panes", "State", std::string("\x01\x00\x02", 3)));
  EXPECT_EQ(GetProfileInt("edi", "verifycodes", 1), 0);
  EXPECT_EQ(GetProfileInt("EDI", "Negative", 0), -7);
  EXPECT_EQ(GetProfileString("VIEW", "font", ""), "Mono");
  std::string bytes;
  EXPECT_TRUE(GetProfileBinary("Panes", "State", bytes));
  EXPECT_EQ(bytes, std::string("\x01\x00\x02", 3));

  // The profile lies under the same key as the application-key functions.
  EXPECT_EQ(ReadAppRegistryDword(HKEY_CURRENT_USER, "EDI", "VerifyCodes", 9), 0u);
  WriteAppRegistryString(HKEY_CURRENT_USER, "DontShow", "Ask", "yes");
  EXPECT_EQ(GetProfileString("DontShow", "Ask"), "yes");

  // A value of another type reads as the default.
  EXPECT_EQ(GetProfileInt("View", "Font", 3), 3);
  EXPECT_EQ(GetProfileString("EDI", "VerifyCodes", "d"), "d");

  // Null value deletes the entry, null entry the section.
  EXPECT_TRUE(WriteProfileString("View", "Font", nullptr));
  EXPECT_EQ(GetProfileString("View", "Font", "gone"), "gone");
  // Negative was never deleted by name, so its falling back to the default 11 shows that the whole
  // section went.
  EXPECT_TRUE(WriteProfileString("EDI", nullptr, nullptr));
  EXPECT_EQ(GetProfileInt("EDI", "Negative", 11), 11);
  // A null section cannot be written and reads as the default, so neither call needs a check by
  // the caller.
  EXPECT_FALSE(WriteProfileInt(nullptr, "X", 1));
  EXPECT_EQ(GetProfileInt(nullptr, "X", 4), 4);

  seam::FailWritesWith(EROFS);
  // Profile writers report a failed write, while WriteAppRegistryDword and its kin stay silent and
  // WriteUpdatedRegistryEntry still answers true.
  EXPECT_FALSE(WriteProfileInt("EDI", "VerifyCodes", 1));
}

}  // namespace
