/*
 * Checks a registry kept in text files, both through calls that return Windows error codes and
 * through the REGEDIT4 text they leave on disk. Small helpers store and fetch values, and the raw
 * files in the fixture's folder are compared or replaced directly. The store takes up a changed
 * file or folder variable at the next call, and several tests rely on this to stand in for another
 * process or a repair by hand. Write errors are injected through a seam, and one test forks two
 * real writers.
 */
#include "common/registry_store.h"

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>

#include "common/tests/registry_fixture.h"

using namespace tarn::reg;

namespace {

using StoreTest = RegistryTest;

// Text values count their terminator as data, so "abc" is stored as four bytes.
std::string Text(std::string_view s) { return std::string(s) + '\0'; }

// Missing keys on the path are created, which lets the tests start from an empty registry.
long PutText(HKEY root, std::string_view sub, std::string_view name, std::string_view text) {
  std::string data = Text(text);
  return PutValue(root, sub, name, REG_SZ, data.data(), static_cast<std::uint32_t>(data.size()));
}

// Stores the four bytes as they lie in memory, so the tests that compare raw data expect the
// lowest byte first.
long PutNumber(HKEY root, std::string_view sub, std::string_view name, std::uint32_t n) {
  return PutValue(root, sub, name, REG_DWORD, &n, 4);
}

// Returns the raw data with any terminator, so text results are compared with Text(). Failure and
// empty data both give an empty string; pass rc where the two must be told apart.
std::string Get(HKEY root, std::string_view sub, std::string_view name, long* rc = nullptr) {
  char buf[256] = {};
  std::uint32_t size = sizeof buf;
  long r = GetValue(root, sub, name, nullptr, buf, &size);
  if (rc) *rc = r;
  return r == ERROR_SUCCESS ? std::string(buf, size) : std::string();
}

TEST_F(StoreTest, KeysCompareWithoutCaseAndKeepTheirCase) {
  HKEY key;
  std::uint32_t disposition = 0;
  ASSERT_EQ(CreateKey(HKEY_CURRENT_USER, "Software\\MixedCase\\Inner", KEY_ALL_ACCESS, &key,
                      &disposition),
            0);
  EXPECT_EQ(disposition, REG_CREATED_NEW_KEY);
  CloseKey(key);
  // The same path in another case must open the first key and not create a second one beside it.
  ASSERT_EQ(CreateKey(HKEY_CURRENT_USER, "SOFTWARE\\MIXEDCASE\\inner", KEY_ALL_ACCESS, &key,
                      &disposition),
            0);
  EXPECT_EQ(disposition, REG_OPENED_EXISTING_KEY);
  // SOFTWARE always exists and keeps its own case; the rest keeps the case of creation.
  EXPECT_EQ(KeyPath(key), "HKEY_CURRENT_USER\\SOFTWARE\\MixedCase\\Inner");
  CloseKey(key);
  EXPECT_EQ(OpenKey(HKEY_CURRENT_USER, "software\\mixedcase", KEY_READ, &key), 0);
  std::string name;
  EXPECT_EQ(EnumKey(key, 0, &name), 0);
  EXPECT_EQ(name, "Inner");
  // Indexes count from 0, and the first one past the end gives this code, which is how a caller's
  // loop knows to stop.
  EXPECT_EQ(EnumKey(key, 1, &name), ERROR_NO_MORE_ITEMS);
  CloseKey(key);
  EXPECT_EQ(OpenKey(HKEY_CURRENT_USER, "SOFTWARE\\Absent", KEY_READ, &key), ERROR_FILE_NOT_FOUND);
  // A failed open must clear the handle, which here still held the value of the key closed above.
  EXPECT_FALSE(key);
}

TEST_F(StoreTest, ValuesEnumerateInWriteOrderAndKeysInNameOrder) {
  ASSERT_EQ(PutNumber(HKEY_CURRENT_USER, "SOFTWARE\\E", "zeta", 1), 0);
  ASSERT_EQ(PutNumber(HKEY_CURRENT_USER, "SOFTWARE\\E", "Alpha", 2), 0);
  // Writing "ZETA" replaces the data of "zeta" but keeps its place and its first spelling, so the
  // list below shows "zeta" first, with the data 3.
  ASSERT_EQ(PutNumber(HKEY_CURRENT_USER, "SOFTWARE\\E", "ZETA", 3), 0);  // same value
  // "b" is created before "A", yet the keys are listed by name with "A" first.
  ASSERT_EQ(PutNumber(HKEY_CURRENT_USER, "SOFTWARE\\E\\b", "x", 1), 0);
  ASSERT_EQ(PutNumber(HKEY_CURRENT_USER, "SOFTWARE\\E\\A", "x", 1), 0);
  HKEY key;
  ASSERT_EQ(OpenKey(HKEY_CURRENT_USER, "SOFTWARE\\E", KEY_READ, &key), 0);
  std::string name, data;
  std::uint32_t type = 0;
  ASSERT_EQ(EnumValue(key, 0, &name, &type, &data), 0);
  EXPECT_EQ(name, "zeta");
  EXPECT_EQ(type, REG_DWORD);
  EXPECT_EQ(data, std::string("\x03\0\0\0", 4));
  ASSERT_EQ(EnumValue(key, 1, &name, &type, &data), 0);
  EXPECT_EQ(name, "Alpha");
  EXPECT_EQ(EnumValue(key, 2, &name, &type, &data), ERROR_NO_MORE_ITEMS);
  ASSERT_EQ(EnumKey(key, 0, &name), 0);
  EXPECT_EQ(name, "A");
  ASSERT_EQ(EnumKey(key, 1, &name), 0);
  EXPECT_EQ(name, "b");
  CloseKey(key);
}

TEST_F(StoreTest, HandlesAndAccess) {
  HKEY key;
  // The rights belong to the handle, so even the caller that has just created the key cannot write
  // through one opened for reading.
  ASSERT_EQ(CreateKey(HKEY_CURRENT_USER, "SOFTWARE\\H", KEY_READ, &key), 0);
  std::uint32_t n = 1;
  EXPECT_EQ(SetValue(key, "N", REG_DWORD, &n, 4), ERROR_ACCESS_DENIED);
  CloseKey(key);
  // Closing twice is reported and does no harm; the closed handle is refused by later calls too.
  EXPECT_EQ(CloseKey(key), ERROR_INVALID_HANDLE);
  EXPECT_EQ(SetValue(key, "N", REG_DWORD, &n, 4), ERROR_INVALID_HANDLE);
  // Closing a predefined root succeeds, so callers need not treat roots as a special case.
  EXPECT_EQ(CloseKey(HKEY_CURRENT_USER), 0);

  // A key deleted behind an open handle.
  ASSERT_EQ(OpenKey(HKEY_CURRENT_USER, "SOFTWARE\\H", KEY_ALL_ACCESS, &key), 0);
  // An open handle does not stop the deletion. Later calls through it get ERROR_KEY_DELETED, which
  // differs from the code for a closed handle, and the handle still has to be closed.
  ASSERT_EQ(DeleteKey(HKEY_CURRENT_USER, "SOFTWARE\\H"), 0);
  EXPECT_EQ(SetValue(key, "N", REG_DWORD, &n, 4), ERROR_KEY_DELETED);
  std::string data;
  EXPECT_EQ(QueryValue(key, "N", nullptr, &data), ERROR_KEY_DELETED);
  CloseKey(key);

  // Empty subkey of a predefined root gives the root back; of an open key a new handle.
  ASSERT_EQ(OpenKey(HKEY_LOCAL_MACHINE, "", KEY_READ, &key), 0);
  EXPECT_EQ(key, HKEY_LOCAL_MACHINE);
  HKEY software, again;
  ASSERT_EQ(OpenKey(HKEY_LOCAL_MACHINE, "SOFTWARE", KEY_READ, &software), 0);
  ASSERT_EQ(OpenKey(software, "", KEY_READ, &again), 0);
  EXPECT_NE(again, software);
  // The second handle must go on working after the first is closed, which the path check below
  // shows.
  CloseKey(software);
  EXPECT_EQ(KeyPath(again), "HKEY_LOCAL_MACHINE\\SOFTWARE");
  CloseKey(again);

  // Roots without a file are empty and cannot be written.
  EXPECT_EQ(OpenKey(HKEY_USERS, "Anything", KEY_READ, &key), ERROR_FILE_NOT_FOUND);
  // Reading such a root looks like a missing key, while creating below it is refused.
  EXPECT_EQ(CreateKey(HKEY_CURRENT_CONFIG, "Anything", KEY_ALL_ACCESS, &key), ERROR_ACCESS_DENIED);
  EXPECT_EQ(QueryValue(HKEY_USERS, "V", nullptr, &data), ERROR_FILE_NOT_FOUND);
  // HKEY_CLASSES_ROOT is the user's SOFTWARE\Classes.
  ASSERT_EQ(PutText(HKEY_CLASSES_ROOT, ".edi", "", "EDI.Document"), 0);
  EXPECT_EQ(Get(HKEY_CURRENT_USER, "SOFTWARE\\Classes\\.edi", ""), Text("EDI.Document"));
}

TEST_F(StoreTest, DeletingKeysAndValues) {
  // This one call also creates D and Child on the way down.
  ASSERT_EQ(PutNumber(HKEY_CURRENT_USER, "SOFTWARE\\D\\Child\\Grand", "x", 1), 0);
  ASSERT_EQ(PutNumber(HKEY_CURRENT_USER, "SOFTWARE\\D", "v", 1), 0);
  // DeleteKey refuses a key that has subkeys; DeleteTree below removes the key with everything
  // under it.
  EXPECT_EQ(DeleteKey(HKEY_CURRENT_USER, "SOFTWARE\\D\\Child"), ERROR_ACCESS_DENIED);
  EXPECT_EQ(DeleteKey(HKEY_CURRENT_USER, "SOFTWARE\\D\\Nothing"), ERROR_FILE_NOT_FOUND);
  // An empty path would mean the root itself, which cannot be deleted.
  EXPECT_EQ(DeleteKey(HKEY_CURRENT_USER, ""), ERROR_INVALID_PARAMETER);
  EXPECT_EQ(DeleteTree(HKEY_CURRENT_USER, "SOFTWARE\\D\\CHILD"), 0);
  HKEY key;
  EXPECT_EQ(OpenKey(HKEY_CURRENT_USER, "SOFTWARE\\D\\Child", KEY_READ, &key), ERROR_FILE_NOT_FOUND);
  ASSERT_EQ(OpenKey(HKEY_CURRENT_USER, "SOFTWARE\\D", KEY_ALL_ACCESS, &key), 0);
  // Stored as "v" and deleted as "V": value names ignore case as well.
  EXPECT_EQ(DeleteValue(key, "V"), 0);
  EXPECT_EQ(DeleteValue(key, "V"), ERROR_FILE_NOT_FOUND);
  CloseKey(key);
  EXPECT_EQ(DeleteKey(HKEY_CURRENT_USER, "SOFTWARE\\D"), 0);
}

TEST_F(StoreTest, QuerySizes) {
  ASSERT_EQ(PutText(HKEY_CURRENT_USER, "SOFTWARE\\Q", "S", "abc"), 0);
  HKEY key;
  ASSERT_EQ(OpenKey(HKEY_CURRENT_USER, "SOFTWARE\\Q", KEY_READ, &key), 0);
  std::uint32_t type = 0, size = 0;
  // A null buffer asks for the size alone, here three letters and the zero.
  EXPECT_EQ(QueryValue(key, "s", &type, nullptr, &size), 0);
  EXPECT_EQ(size, 4u);
  char buf[4];
  // The size goes in as the room available and comes back as the room needed: 3 is too little for
  // "abc" with its zero, so the call fails and sets it to 4.
  size = 3;
  EXPECT_EQ(QueryValue(key, "S", &type, buf, &size), ERROR_MORE_DATA);
  EXPECT_EQ(size, 4u);
  size = 4;
  EXPECT_EQ(QueryValue(key, "S", &type, buf, &size), 0);
  EXPECT_STREQ(buf, "abc");
  EXPECT_EQ(QueryValue(key, "Missing", &type, buf, &size), ERROR_FILE_NOT_FOUND);
  CloseKey(key);
}

TEST_F(StoreTest, ThirtyTwoBitViewLivesUnderWow6432Node) {
  HKEY key;
  // In the 32-bit view, a path below the machine's SOFTWARE key is led to Wow6432Node, as the
  // key's own path shows.
  ASSERT_EQ(CreateKey(HKEY_LOCAL_MACHINE, "SOFTWARE\\Vendor", KEY_ALL_ACCESS | KEY_WOW64_32KEY, &key), 0);
  EXPECT_EQ(KeyPath(key), "HKEY_LOCAL_MACHINE\\SOFTWARE\\Wow6432Node\\Vendor");
  std::uint32_t n = 32;
  ASSERT_EQ(SetValue(key, "Bits", REG_DWORD, &n, 4), 0);
  CloseKey(key);
  // The normal view must not find a key that was made in the 32-bit view.
  EXPECT_EQ(OpenKey(HKEY_LOCAL_MACHINE, "SOFTWARE\\Vendor", KEY_READ, &key), ERROR_FILE_NOT_FOUND);
  ASSERT_EQ(OpenKey(HKEY_LOCAL_MACHINE, "SOFTWARE\\Vendor", KEY_READ | KEY_WOW64_32KEY, &key), 0);
  CloseKey(key);
  // A path that already names Wow6432Node is not redirected a second time.
  ASSERT_EQ(OpenKey(HKEY_LOCAL_MACHINE, "SOFTWARE\\WOW6432NODE\\Vendor", KEY_READ | KEY_WOW64_32KEY, &key), 0);
  CloseKey(key);
  // A handle opened in the 32-bit view stays in it.
  ASSERT_EQ(OpenKey(HKEY_LOCAL_MACHINE, "SOFTWARE", KEY_READ | KEY_WOW64_32KEY, &key), ERROR_SUCCESS);
  HKEY vendor;
  // The flag is not passed again: Vendor exists only below Wow6432Node, so finding it shows that
  // the view came from the parent handle.
  EXPECT_EQ(OpenKey(key, "Vendor", KEY_READ, &vendor), 0);
  CloseKey(vendor);
  CloseKey(key);
  // The per-user SOFTWARE key is shared by both views.
  ASSERT_EQ(CreateKey(HKEY_CURRENT_USER, "SOFTWARE\\Vendor", KEY_ALL_ACCESS | KEY_WOW64_32KEY, &key), 0);
  EXPECT_EQ(KeyPath(key), "HKEY_CURRENT_USER\\SOFTWARE\\Vendor");
  CloseKey(key);
  // Deleting needs the flag as well, since the normal view has no such key.
  EXPECT_EQ(DeleteKey(HKEY_LOCAL_MACHINE, "SOFTWARE\\Vendor", KEY_WOW64_32KEY), 0);
}

TEST_F(StoreTest, CopyKeyCopiesEverythingBelow) {
  ASSERT_EQ(PutNumber(HKEY_LOCAL_MACHINE, "SOFTWARE\\Src", "a", 1), 0);
  ASSERT_EQ(PutText(HKEY_LOCAL_MACHINE, "SOFTWARE\\Src\\Sub\\Deep", "b", "bee"), 0);
  HKEY target;
  ASSERT_EQ(CreateKey(HKEY_CURRENT_USER, "SOFTWARE\\Dst", KEY_ALL_ACCESS, &target), 0);
  // The contents of Src land directly in the target, without a key named Src in between.
  ASSERT_EQ(CopyKey(HKEY_LOCAL_MACHINE, "SOFTWARE\\Src", target), 0);
  CloseKey(target);
  EXPECT_EQ(Get(HKEY_CURRENT_USER, "SOFTWARE\\Dst\\Sub\\Deep", "b"), Text("bee"));
  EXPECT_EQ(Get(HKEY_CURRENT_USER, "SOFTWARE\\Dst", "A"), std::string("\x01\0\0\0", 4));
  // A missing source is reported as not found.
  EXPECT_EQ(CopyKey(HKEY_LOCAL_MACHINE, "SOFTWARE\\Nope", HKEY_CURRENT_USER), ERROR_FILE_NOT_FOUND);
}

// Values of every form survive a round trip through the file.
TEST_F(StoreTest, FileRoundTrip) {
  // The readable forms are used only where they give the data back exactly. Text in quotes implies
  // a final zero, so "ab" without one is written as hex(1):61,62, and a one-byte REG_DWORD becomes
  // hex(4):01 because dword stands for four bytes. The unnamed value is written as a bare @, while
  // a value really named "@" keeps its quotes.
  struct Case {
    const char* name;
    std::uint32_t type;
    std::string data;
    const char* line;  // how the value is written, or null
  } cases[] = {
      {"Plain", REG_SZ, Text("hello world"), "\"Plain\"=\"hello world\""},
      {"Quote\"d", REG_SZ, Text("a \"b\" \\c\\"), "\"Quote\\\"d\"=\"a \\\"b\\\" \\\\c\\\\\""},
      {"Lines", REG_SZ, Text("one\r\ntwo\tthree"), "\"Lines\"=\"one\\x0d\\x0atwo\\x09three\""},
      {"CodePage", REG_SZ, Text("caf\xe9 \xa7"), "\"CodePage\"=\"caf\xe9 \xa7\""},
      {"Inner zero", REG_SZ, std::string("a\0b\0", 4), "\"Inner zero\"=\"a\\x00b\""},
      {"No zero", REG_SZ, "ab", "\"No zero\"=hex(1):61,62"},
      {"Empty text", REG_SZ, Text(""), "\"Empty text\"=\"\""},
      {"Number", REG_DWORD, std::string("\x0a\0\0\0", 4), "\"Number\"=dword:0000000a"},
      {"Big", REG_DWORD, std::string("\xff\xff\xff\xff", 4), "\"Big\"=dword:ffffffff"},
      {"Short number", REG_DWORD, std::string("\x01", 1), "\"Short number\"=hex(4):01"},
      {"Bytes", REG_BINARY, std::string("\x00\x7f\x80\xff", 4), "\"Bytes\"=hex:00,7f,80,ff"},
      {"No bytes", REG_BINARY, "", "\"No bytes\"=hex:"},
      {"Multi", REG_MULTI_SZ, std::string("a\0b\0\0", 5), "\"Multi\"=hex(7):61,00,62,00,00"},
      {"", REG_SZ, Text("unnamed"), "@=\"unnamed\""},
      {"@", REG_SZ, Text("at"), "\"@\"=\"at\""},
  };
  for (const auto& c : cases)
    ASSERT_EQ(PutValue(HKEY_CURRENT_USER, "SOFTWARE\\Round [trip]", c.name, c.type, c.data.data(),
                       static_cast<std::uint32_t>(c.data.size())),
              0);
  std::string file = ReadFile(UserFile());
  // Eight letters and the line feed make the nine characters compared.
  ASSERT_EQ(file.substr(0, 9), "REGEDIT4\n");
  // Brackets inside a key name are not escaped, so the reader must take the last one on the line
  // as the end of the key.
  EXPECT_NE(file.find("\n[HKEY_CURRENT_USER\\SOFTWARE\\Round [trip]]\n"), std::string::npos) << file;

  // Read the same file again from another folder, as a fresh process would.
  std::string other = dir_ + "/other";
  std::filesystem::create_directory(other);
  WriteFile(other + "/user.reg", file);
  // The next call uses the new folder, so the values checked below must come from the file's text
  // and not from memory.
  setenv("TARNIX_REGISTRY_DIR", other.c_str(), 1);
  HKEY key;
  ASSERT_EQ(OpenKey(HKEY_CURRENT_USER, "software\\round [TRIP]", KEY_READ, &key), 0);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // The line feeds on both sides make this match a whole line, not a part of one.
    EXPECT_NE(file.find(std::string("\n") + c.line + "\n"), std::string::npos) << file;
    std::string data;
    std::uint32_t type = 0;
    ASSERT_EQ(QueryValue(key, c.name, &type, &data), 0);
    EXPECT_EQ(type, c.type);
    EXPECT_EQ(data, c.data);
  }
  CloseKey(key);
  EXPECT_EQ(HiveError(HKEY_CURRENT_USER), "");
}

TEST_F(StoreTest, HandWrittenFileIsRead) {
  // More is accepted than the store itself writes: CR LF ends, comments, blank lines, blanks
  // around a line, a root name in small letters, hex digits in either case, and a dword with fewer
  // than eight digits, so that dword:1 reads as the bytes 01 00 00 00.
  WriteFile(UserFile(),
            "REGEDIT4\r\n"
            "; a comment\r\n"
            "\r\n"
            "[HKEY_CURRENT_USER\\SOFTWARE\\Halvern\\Corvane Tarnwell\\EDI]\r\n"
            "\"VerifyCodes\"=dword:1\r\n"
            "  \"Name\"=\"x\"   \r\n"
            "\"Blob\"=hex:0A,0b\r\n"
            "[hkey_current_user\\Other]  \n");
  EXPECT_EQ(Get(HKEY_CURRENT_USER, "SOFTWARE\\Halvern\\Corvane Tarnwell\\EDI", "verifycodes"),
            std::string("\x01\0\0\0", 4));
  EXPECT_EQ(Get(HKEY_CURRENT_USER, "SOFTWARE\\Halvern\\Corvane Tarnwell\\EDI", "Name"), Text("x"));
  EXPECT_EQ(Get(HKEY_CURRENT_USER, "SOFTWARE\\Halvern\\Corvane Tarnwell\\EDI", "Blob"), "\x0a\x0b");
  HKEY key;
  EXPECT_EQ(OpenKey(HKEY_CURRENT_USER, "Other", KEY_READ, &key), 0);
  CloseKey(key);
  EXPECT_EQ(HiveError(HKEY_CURRENT_USER), "");
  // An empty file is an empty hive.
  WriteFile(MachineFile(), "");
  // SOFTWARE opens even though the file holds no line for it.
  EXPECT_EQ(OpenKey(HKEY_LOCAL_MACHINE, "SOFTWARE", KEY_READ, &key), 0);
  CloseKey(key);
}

// A damaged hive names the file and line, and is never overwritten.
TEST_F(StoreTest, DamagedFilesAreReportedAndKept) {
  struct Case {
    const char* name;
    std::string text;
    int line;
    const char* problem;
  } cases[] = {
      {"no header", "[HKEY_CURRENT_USER\\A]\n", 1, "does not begin with \"REGEDIT4\""},
      {"value before key", "REGEDIT4\n\n\"a\"=\"b\"\n", 3, "before the first [key] line"},
      {"other root", "REGEDIT4\n[HKEY_LOCAL_MACHINE\\A]\n", 2, "another root than HKEY_CURRENT_USER"},
      {"truncated text", "REGEDIT4\n[HKEY_CURRENT_USER\\A]\n\"a\"=\"b\"\n\"c\"=\"unfini", 4,
       "without its closing quote"},
      {"truncated name", "REGEDIT4\n[HKEY_CURRENT_USER\\A]\n\"a", 3, "without its closing quote"},
      {"truncated section", "REGEDIT4\n[HKEY_CURRENT_USER\\A", 2, "neither [key]"},
      {"truncated hex", "REGEDIT4\n[HKEY_CURRENT_USER\\A]\n\"a\"=hex:01,0", 3, "two-digit bytes"},
      {"hex ends in comma", "REGEDIT4\n[HKEY_CURRENT_USER\\A]\n\"a\"=hex:01,\n", 3, "two-digit bytes"},
      {"long dword", "REGEDIT4\n[HKEY_CURRENT_USER\\A]\n\"a\"=dword:123456789\n", 3, "1 to 8 hex"},
      {"bad dword", "REGEDIT4\n[HKEY_CURRENT_USER\\A]\n\"a\"=dword:12g\n", 3, "1 to 8 hex"},
      {"bad escape", "REGEDIT4\n[HKEY_CURRENT_USER\\A]\n\"a\"=\"\\q\"\n", 3, "unknown escape"},
      {"no equals", "REGEDIT4\n[HKEY_CURRENT_USER\\A]\n\"a\" \"b\"\n", 3, "'=' expected"},
      {"unknown form", "REGEDIT4\n[HKEY_CURRENT_USER\\A]\n\"a\"=qword:1\n", 3, "unknown value form"},
      {"trailing text", "REGEDIT4\n[HKEY_CURRENT_USER\\A]\n\"a\"=\"b\" x\n", 3, "after the value"},
      {"bad type", "REGEDIT4\n[HKEY_CURRENT_USER\\A]\n\"a\"=hex(zz):00\n", 3, "type number"},
      {"garbage line", "REGEDIT4\n[HKEY_CURRENT_USER\\A]\nkey=value\n", 3, "neither [key]"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    WriteFile(UserFile(), c.text);
    long rc = 0;
    // The code must say that the data is damaged. "Not found" would let a caller carry on with
    // defaults, or create the key anew.
    Get(HKEY_CURRENT_USER, "A", "a", &rc);
    EXPECT_EQ(rc, ERROR_INVALID_DATA);
    std::string error = HiveError(HKEY_CURRENT_USER);
    EXPECT_NE(error.find(UserFile() + ":" + std::to_string(c.line) + ": "), std::string::npos) << error;
    EXPECT_NE(error.find(c.problem), std::string::npos) << error;
    // With the machine hive readable, the list of all errors is this one and a line feed.
    EXPECT_EQ(RegistryErrors(), error + "\n");
    // A write saves the hive from what was read, so going on after a failed read would lose the
    // lines that could not be understood.
    EXPECT_EQ(PutText(HKEY_CURRENT_USER, "A", "a", "new"), ERROR_INVALID_DATA);
    HKEY key;
    EXPECT_EQ(CreateKey(HKEY_CURRENT_USER, "B", KEY_ALL_ACCESS, &key), ERROR_INVALID_DATA);
    // Compared as raw bytes: the refused calls must not even have tidied the file.
    EXPECT_EQ(ReadFile(UserFile()), c.text);
    // The other hive is not affected.
    EXPECT_EQ(PutText(HKEY_LOCAL_MACHINE, "A", "a", "fine"), 0);
  }
  // Once repaired, the hive works again.
  WriteFile(UserFile(), "REGEDIT4\n[HKEY_CURRENT_USER\\A]\n\"a\"=\"ok\"\n");
  // No reset call is needed; the repaired file is picked up by the next read.
  EXPECT_EQ(Get(HKEY_CURRENT_USER, "A", "a"), Text("ok"));
  EXPECT_EQ(RegistryErrors(), "");
}

TEST_F(StoreTest, TruncatedHiveKeepsItsBytes) {
  for (int i = 0; i < 5; ++i)
    ASSERT_EQ(PutText(HKEY_CURRENT_USER, "SOFTWARE\\T", "v" + std::to_string(i), "value"), 0);
  std::string whole = ReadFile(UserFile());
  // The file ends with the line for v4. Taking off four characters removes the last two letters,
  // the quote and the line feed, which leaves "v4"="val without its end.
  std::string cut = whole.substr(0, whole.size() - 4);  // ends inside the last text
  WriteFile(UserFile(), cut);
  long rc = 0;
  // v0 stands whole before the cut, yet it is not returned: one damaged line makes the entire hive
  // unreadable.
  EXPECT_EQ(Get(HKEY_CURRENT_USER, "SOFTWARE\\T", "v0", &rc), "");
  EXPECT_EQ(rc, ERROR_INVALID_DATA);
  // The cut text does not end in a line feed, so the broken line is one more than the number of
  // line feeds.
  int lines = static_cast<int>(std::count(cut.begin(), cut.end(), '\n')) + 1;
  EXPECT_NE(HiveError(HKEY_CURRENT_USER).find(":" + std::to_string(lines) + ": "), std::string::npos)
      << HiveError(HKEY_CURRENT_USER);
  EXPECT_EQ(PutText(HKEY_CURRENT_USER, "SOFTWARE\\T", "v9", "more"), ERROR_INVALID_DATA);
  // Deleting also rewrites the hive, so it is refused just as storing is.
  EXPECT_EQ(DeleteTree(HKEY_CURRENT_USER, "SOFTWARE\\T"), ERROR_INVALID_DATA);
  EXPECT_EQ(ReadFile(UserFile()), cut);
}

TEST_F(StoreTest, UserHiveIsPrivate) {
  ASSERT_EQ(PutNumber(HKEY_CURRENT_USER, "SOFTWARE\\M", "n", 1), 0);
  ASSERT_EQ(PutNumber(HKEY_LOCAL_MACHINE, "SOFTWARE\\M", "n", 1), 0);
  struct stat st {};
  ASSERT_EQ(stat(UserFile().c_str(), &st), 0);
  // The mask drops the file type bits. The user's hive is open to its owner alone, while the
  // machine hive can be read by everyone.
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  ASSERT_EQ(stat(MachineFile().c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0644u);
  // A file made readable by others becomes private again with the next change.
  chmod(UserFile().c_str(), 0644);
  // The mode is set with each save and not just when the file is created, so one further write is
  // enough to bring 0600 back.
  ASSERT_EQ(PutNumber(HKEY_CURRENT_USER, "SOFTWARE\\M", "n", 2), 0);
  ASSERT_EQ(stat(UserFile().c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  // No temporary file is left behind.
  EXPECT_FALSE(tarn::test::ReplacementLeftBehind(UserFile()));
  EXPECT_FALSE(tarn::test::ReplacementLeftBehind(MachineFile()));
}

TEST_F(StoreTest, HiveLocations) {
  EXPECT_EQ(HiveFilePath(HKEY_CURRENT_USER), UserFile());
  EXPECT_EQ(HiveFilePath(HKEY_LOCAL_MACHINE), MachineFile());
  // A root without a file has an empty path.
  EXPECT_EQ(HiveFilePath(HKEY_USERS), "");
  // Nothing is written until something is stored.
  EXPECT_FALSE(std::filesystem::exists(UserFile()));
  // Without its own variable the store falls back to the usual places. Only paths are asked for
  // from here on, so nothing is written to them.
  unsetenv("TARNIX_REGISTRY_DIR");
  const char* xdg = getenv("XDG_CONFIG_HOME");
  // Copied because the setenv call below may make the pointer from getenv invalid; after that the
  // pointer is only tested for null.
  std::string savedXdg = xdg ? xdg : "";
  setenv("XDG_CONFIG_HOME", "/nonexistent/config", 1);
  EXPECT_EQ(HiveFilePath(HKEY_CURRENT_USER), "/nonexistent/config/tarnwell/user.reg");
  EXPECT_EQ(HiveFilePath(HKEY_LOCAL_MACHINE), "/etc/tarnwell/machine.reg");
  // A relative XDG_CONFIG_HOME is ignored, and the path falls back to .config in the home folder.
  setenv("XDG_CONFIG_HOME", "relative/ignored", 1);
  const char* home = getenv("HOME");
  if (home) {
    EXPECT_EQ(HiveFilePath(HKEY_CURRENT_USER), std::string(home) + "/.config/tarnwell/user.reg");
  }
  // The variable is put back as it was, and unset again if it did not exist, since later tests
  // share this environment.
  if (xdg) setenv("XDG_CONFIG_HOME", savedXdg.c_str(), 1);
  else unsetenv("XDG_CONFIG_HOME");
  setenv("TARNIX_REGISTRY_DIR", dir_.c_str(), 1);
}

TEST_F(StoreTest, UnwritableHiveGivesAccessDenied) {
  // Stored before any failure is set, so there is a file to compare and a key that can still be
  // opened.
  ASSERT_EQ(PutNumber(HKEY_LOCAL_MACHINE, "SOFTWARE\\W", "n", 1), 0);
  std::string before = ReadFile(MachineFile());
  // Three system errors, no permission, not permitted and a read-only file system, give the caller
  // the same code.
  for (int err : {EACCES, EPERM, EROFS}) {
    SCOPED_TRACE(err);
    // An injected error fails for any user, whereas file permissions would not stop root.
    seam::FailWritesWith(err);
    EXPECT_EQ(PutNumber(HKEY_LOCAL_MACHINE, "SOFTWARE\\W", "n", 2), ERROR_ACCESS_DENIED);
    HKEY key;
    EXPECT_EQ(CreateKey(HKEY_LOCAL_MACHINE, "SOFTWARE\\New", KEY_ALL_ACCESS, &key), ERROR_ACCESS_DENIED);
    // Existing keys still open and read.
    EXPECT_EQ(CreateKey(HKEY_LOCAL_MACHINE, "SOFTWARE\\W", KEY_READ, &key), 0);
    CloseKey(key);
  }
  // A full disk keeps its own code, so a caller can tell it from missing rights.
  seam::FailWritesWith(ENOSPC);
  EXPECT_EQ(PutNumber(HKEY_LOCAL_MACHINE, "SOFTWARE\\W", "n", 2), ERROR_DISK_FULL);
  seam::FailWritesWith(0);
  // After all the failed attempts the file still holds the first value, byte for byte.
  EXPECT_EQ(ReadFile(MachineFile()), before);
  // A hive folder that cannot be made.
  WriteFile(dir_ + "/file", "x");
  // "file" is an ordinary file, so no folder can be made below it. The check asks for a failure
  // and leaves the exact code open.
  setenv("TARNIX_REGISTRY_DIR", (dir_ + "/file/sub").c_str(), 1);
  EXPECT_NE(PutNumber(HKEY_LOCAL_MACHINE, "SOFTWARE\\W", "n", 2), 0);
  setenv("TARNIX_REGISTRY_DIR", dir_.c_str(), 1);
}

TEST_F(StoreTest, TwoProcessesWritingAtOnceLoseNothing) {
  constexpr int kEach = 200;
  pid_t children[2];
  for (int c = 0; c < 2; ++c) {
    children[c] = fork();
    ASSERT_GE(children[c], 0);
    // The child counts its failed writes and reports through its exit status, as test failures
    // recorded in a child would not reach the parent.
    if (children[c] == 0) {
      int failures = 0;
      for (int i = 0; i < kEach; ++i) {
        std::string name = "p" + std::to_string(c) + "-" + std::to_string(i);
        failures += PutNumber(HKEY_CURRENT_USER, "SOFTWARE\\Concurrent", name, static_cast<std::uint32_t>(i)) != 0;
      }
      // _exit skips destructors and exit handlers. A plain return would let the child run the
      // fixture's clean-up and remove the folder while the other processes still use it.
      _exit(failures ? 1 : 0);
    }
  }
  // Both children must have ended before the values are counted.
  for (pid_t pid : children) {
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    // A child killed by a signal has no exit status, so a normal exit is checked first.
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  }
  HKEY key;
  ASSERT_EQ(OpenKey(HKEY_CURRENT_USER, "SOFTWARE\\Concurrent", KEY_READ, &key), 0);
  int found = 0;
  for (int c = 0; c < 2; ++c) {
    for (int i = 0; i < kEach; ++i) {
      std::string data;
      std::string name = "p" + std::to_string(c) + "-" + std::to_string(i);
      // The data must match the number in the name, so a value that is present but wrong counts as
      // lost.
      if (QueryValue(key, name, nullptr, &data) == 0 && data == std::string(reinterpret_cast<const char*>(&i), 4))
        ++found;
    }
  }
  CloseKey(key);
  // All 400 values must be there. If one process saved a hive it had read before the other's last
  // write, that write would be missing.
  EXPECT_EQ(found, 2 * kEach);
}

TEST_F(StoreTest, EachTestHasItsOwnFolder) {
  // The fixture's folder starts empty and is the one the store uses.
  EXPECT_TRUE(std::filesystem::is_empty(dir_));
  ASSERT_EQ(PutNumber(HKEY_CURRENT_USER, "SOFTWARE\\Iso", "n", 1), 0);
  EXPECT_TRUE(std::filesystem::exists(UserFile()));
  // A hive file appears with the first write to its own root, so the machine file must still be
  // absent.
  EXPECT_FALSE(std::filesystem::exists(MachineFile()));
}

}  // namespace
