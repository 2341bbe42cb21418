/*
 * Tests the macro store from file to lookup: the default and user files are loaded and merged,
 * macros are changed or removed, the user file is saved, and a second store reads it back.
 * MacroStoreTest gives each test its own folders and settings, so tests that save can't disturb
 * each other. Whole results are compared with golden files, single rules with tables of cases. The
 * central rule is that a deleted default lives on as an empty user macro, because the default file
 * still holds it at the next load. The last test parses the shipped defaults.
 */
#include <gtest/gtest.h>

#include <functional>

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <fstream>
#include <iterator>

#include "tarnix_paths.h"
#include "common/quiet.h"
#include "common/tests/scratch.h"
#include "common/registry.h"
#include "macros/expr_eval.h"
#include "macros/macro_store.h"
#include "macros/tallvex_options.h"
#include "common/scoped_override.h"
#include "tarnix_test_dir.h"

namespace fs = std::filesystem;

namespace {

// Reads in binary so that the CR LF line ends survive for the comparisons. A file that can't be
// opened gives an empty text, not an error.
std::string ReadFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Compares with a file of macros/tests/data; TARNIX_UPDATE_GOLDEN=1 rewrites it instead.
void ExpectGolden(const std::string& actual, const char* name) {
  fs::path path = fs::path(TARNIX_TEST_DIR) / "data" / name;
  // The temporary stream closes at the end of the statement, so the comparison below already reads
  // the new content and passes.
  if (std::getenv("TARNIX_UPDATE_GOLDEN")) std::ofstream(path, std::ios::binary) << actual;
  EXPECT_EQ(actual, ReadFile(path)) << "golden file " << path;
}

// Writes one line per macro, with its origin as default or user. Expressions are cut to 40
// characters, so a difference further along does not show in the golden file.
std::string DumpStore(const CTallvexMacroStore& store) {
  std::string out;
  for (const auto& [key, m] : store.GetMacros()) {
    out += key + " | " + m->GetStandard() + " | " + m->GetDocument() + " | " + m->GetVersion() + " | " +
           m->GetPartner() + " | " + std::to_string(m->GetKeyNumber()) + " | " + (m->IsDefault() ? "default" : "user") +
           " | " + m->GetElement() + " = " + m->GetMacro().substr(0, 40) + "\n";
  }
  return out;
}

// Each test works in its own folders and its own settings store.
class MacroStoreTest : public ::testing::Test {
protected:
  void SetUp() override {
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    // The process id and the test name keep parallel runs and other tests out of this folder;
    // whatever an earlier run left there is removed next.
    m_root = fs::path(::testing::TempDir()) / ("tallvex_" + std::to_string(getpid()) + "_" + info->name());
    fs::remove_all(m_root);
    fs::create_directories(m_root / "dict");
    fs::create_directories(m_root / "common");
    fs::create_directories(m_root / "registry");
    // Points the settings at an empty folder, so the tests see the built-in defaults until they
    // write a setting themselves.
    m_registry.emplace("TARNIX_REGISTRY_DIR", (m_root / "registry").string());
  }
  void TearDown() override { fs::remove_all(m_root); }

  // Copies the fixture files into place and loads a store over them.
  void LoadFixtures(CTallvexMacroStore& store, bool withCustom = true) {
    fs::path data = fs::path(TARNIX_TEST_DIR) / "data";
    // copy_file fails when the target exists, so a second call in one test first needs both files
    // removed.
    fs::copy_file(data / "Tallvex_Defaults.map", m_root / "dict" / "Tallvex_Defaults.map");
    // Without the custom file the store begins with defaults only, and whatever the user file
    // holds later was written by the test.
    if (withCustom) {
      fs::create_directories(CustomFolder());
      fs::copy_file(data / "Tallvex_Custom.map", CustomFolder() / "Tallvex_Custom.map");
    }
    SetFolders(store);
    store.Load();
  }
  void SetFolders(CTallvexMacroStore& store) { store.SetFolders((m_root / "dict").string(), (m_root / "common").string()); }
  // The store adds these two folder levels below the common folder; FilePathsAndFallback pins the
  // full path.
  fs::path CustomFolder() const { return m_root / "common" / "Corvane" / "Corvane Tarnwell"; }

  // Several macros share one key, one for each element, so both are needed to find one. The result
  // is null when there is none, and it belongs to the store, so it must not be used after the
  // store is gone.
  CTallvexMacro* Find(CTallvexMacroStore& store, const std::string& key, const std::string& element) {
    for (const auto& [k, m] : store.GetMacros())
      if (k == key && m->GetElement() == element) return m.get();
    return nullptr;
  }

  // Not quiet, unless a test sets it; put back as it was after each test.
  tarn::ScopedOverride m_quiet{tarn::GetQuietFlag, tarn::SetQuietFlag, 0};
  fs::path m_root;
  std::optional<tarn::test::ScopedEnv> m_registry;  // given back after the test
};

TEST_F(MacroStoreTest, MergedStoreGolden) {
  CTallvexMacroStore store;
  EXPECT_FALSE(store.IsLoaded());
  LoadFixtures(store);
  EXPECT_TRUE(store.IsLoaded());
  // Merging the two files is not a change; if it were, a program that only loads would rewrite the
  // user file.
  EXPECT_FALSE(store.IsModified());
  ExpectGolden(DumpStore(store), "merged_store.golden");
  // A long user line is read whole.
  CTallvexMacro* longMacro = Find(store, "X12.850.*.*", "CTT06");
  ASSERT_NE(longMacro, nullptr);
  // The golden file shows just 40 characters of an expression, so the full length is checked
  // apart.
  EXPECT_EQ(longMacro->GetMacro().size(), 1601u);
}

// Missing files are not an error: the store counts as loaded and is empty, and a lookup gives a
// null map.
TEST_F(MacroStoreTest, MissingFilesGiveAnEmptyStore) {
  CTallvexMacroStore store;
  SetFolders(store);
  store.Load();
  EXPECT_TRUE(store.IsLoaded());
  EXPECT_TRUE(store.GetMacros().empty());
  EXPECT_EQ(store.BuildDocumentMacroMap(1, "850", "4010", ""), nullptr);
}

TEST_F(MacroStoreTest, FilePathsAndFallback) {
  CTallvexMacroStore store;
  store.SetFolders("/d", "/c");
  EXPECT_EQ(store.GetDefaultFilePath(), "/d/Tallvex_Defaults.map");
  EXPECT_EQ(store.GetCustomFilePath(), "/c/Corvane/Corvane Tarnwell/Tallvex_Custom.map");
  // An empty common folder puts the user file right beside the defaults, without the two extra
  // folder levels.
  store.SetFolders("/d", "");
  EXPECT_EQ(store.GetCustomFilePath(), "/d/Tallvex_Custom.map");
}

TEST_F(MacroStoreTest, KeysAndElementTexts) {
  // The number is the trailing numeric part of a key, 0 when there is none. The last field is the
  // key rebuilt from the parsed parts, which leaves the number out.
  struct Case {
    const char* key;
    const char* standard;
    const char* document;
    const char* version;
    const char* partner;
    int number;
    const char* built;
  };
  // Empty parts between dots are skipped: ".X12...850..4010." reads as X12, 850, 4010. A star
  // reads as no limit. %2E stands for a dot inside a part, so D%2E96A is the single version D.96A
  // and is not split in two.
  const Case cases[] = {
      {"X12.850.*.*", "X12", "850", "", "", 0, "X12.850.*.*"},
      {"X12.850.4010.ZZ_ACME.3", "X12", "850", "4010", "ZZ_ACME", 3, "X12.850.4010.ZZ_ACME"},
      {"X12..850", "X12", "850", "", "", 0, "X12.850.*.*"},
      {"X12.850.*.ZZ_ACME.*", "X12", "850", "", "ZZ_ACME", 0, "X12.850.*.ZZ_ACME"},
      {".X12...850..4010.", "X12", "850", "4010", "", 0, "X12.850.4010.*"},
      {"EDIFACT.ORDERS.D%2E96A.*", "EDIFACT", "ORDERS", "D.96A", "", 0, "EDIFACT.ORDERS.D.96A.*"},
      {"X12", "X12", "", "", "", 0, "X12..*.*"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.key);
    CTallvexMacro m;
    CTallvexMacroStore::ParseKey(c.key, m);
    EXPECT_EQ(m.GetStandard(), c.standard);
    EXPECT_EQ(m.GetDocument(), c.document);
    EXPECT_EQ(m.GetVersion(), c.version);
    EXPECT_EQ(m.GetPartner(), c.partner);
    EXPECT_EQ(m.GetKeyNumber(), c.number);
    // BuildKey writes a star for an empty version or partner but leaves an empty document blank,
    // so X12 alone becomes "X12..*.*".
    EXPECT_EQ(CTallvexMacroStore::BuildKey(m.GetStandard(), m.GetDocument(), m.GetVersion(), m.GetPartner()), c.built);
  }
  struct ElementCase {
    const char* text;
    bool ok;
    const char* element;
    const char* expression;
  };
  // Leading equal signs are skipped, then the next one splits: "==IT101=IT1[1] = 1" gives IT101
  // and "IT1[1] = 1". An empty expression is accepted, as the mark for a deleted default needs it;
  // a refused text leaves both fields empty.
  const ElementCase elements[] = {
      {"CTT01=count(PO1)", true, "CTT01", "count(PO1)"},
      {"==IT101=IT1[1] = 1", true, "IT101", "IT1[1] = 1"},
      {"TDS01=", true, "TDS01", ""},
      {"no equal sign", false, "", ""},
      {"===", false, "", ""},
  };
  for (const auto& c : elements) {
    SCOPED_TRACE(c.text);
    CTallvexMacro m;
    EXPECT_EQ(CTallvexMacroStore::ParseElementMacro(c.text, m), c.ok);
    EXPECT_EQ(m.GetElement(), c.element);
    EXPECT_EQ(m.GetMacro(), c.expression);
  }
  EXPECT_EQ(CTallvexMacroStore::GetStandardName(1), "X12");
  EXPECT_EQ(CTallvexMacroStore::GetStandardName(2), "EDIFACT");
  EXPECT_EQ(CTallvexMacroStore::GetStandardName(3), "HL7");
  // The ids are not contiguous: 4 has no name, and it also serves as the unknown standard in
  // DocumentMacroMapGolden.
  EXPECT_EQ(CTallvexMacroStore::GetStandardName(4), "");
  EXPECT_EQ(CTallvexMacroStore::GetStandardName(5), "TRADACOMS");
  EXPECT_EQ(CTallvexMacroStore::GetStandardName(6), "");
  EXPECT_EQ(JoinKeyParts("X12", "850"), "X12.850");
}

std::string DumpMap(const CTallvexMacroMap* map) {
  // Keeps a missing map apart from an empty one, which would print nothing.
  if (!map) return "(none)\n";
  std::string out;
  for (const auto& [name, m] : *map) out += name + " = " + m->GetMacro().substr(0, 40) + "\n";
  return out;
}

TEST_F(MacroStoreTest, DocumentMacroMapGolden) {
  CTallvexMacroStore store;
  LoadFixtures(store);
  struct Case {
    int standard;
    const char* document;
    const char* version;
    const char* partner;
  };
  // The same document is asked for with and without version and partner, including ones such as
  // ZZ_OTHER, so the golden file shows which macro wins for each element.
  const Case cases[] = {
      {1, "850", "", ""},
      {1, "850", "4010", ""},
      {1, "850", "5010", ""},
      {1, "850", "", "ZZ_ACME"},
      {1, "850", "4010", "ZZ_ACME"},
      {1, "850", "5010", "ZZ_OTHER"},
      {1, "810", "4010", ""},
      {2, "ORDERS", "D.96A", ""},
      {4, "850", "", ""},
  };
  std::string out;
  for (const auto& c : cases) {
    out += std::to_string(c.standard) + " " + c.document + " version '" + c.version + "' partner '" + c.partner + "'\n";
    // The returned map is a temporary that lives until the end of the statement, so the raw
    // pointer is valid for the whole dump.
    out += DumpMap(store.BuildDocumentMacroMap(c.standard, c.document, c.version, c.partner).get());
  }
  ExpectGolden(out, "document_map.golden");

  // With the setting off no map is built, although the store still holds its macros.
  ASSERT_TRUE(tarn::WriteProfileInt("View", "TallvexEnabled", 0));
  EXPECT_EQ(store.BuildDocumentMacroMap(1, "850", "4010", ""), nullptr);
}

TEST_F(MacroStoreTest, SaveWritesOnlyChangedMacrosAndReadsBack) {
  CTallvexMacroStore store;
  LoadFixtures(store, false);
  // 1 means success, even when there was nothing to write; the missing file on the next line is
  // the proof that nothing was written.
  EXPECT_EQ(store.SaveCustomMacros(), 1);  // not modified: nothing written
  EXPECT_FALSE(fs::exists(CustomFolder() / "Tallvex_Custom.map"));

  // Only the expression of a default changes: no question, it becomes a user macro.
  int asked = 0;
  // The comma counts the question and then answers yes, so asked shows whether the store put the
  // question at all.
  store.SetQuestionHandler([&](const char*) { return ++asked, true; });
  CTallvexMacro* ctt01 = Find(store, "X12.850.*.*", "CTT01");
  ASSERT_NE(ctt01, nullptr);
  CTallvexMacro* changed = store.UpdateMacro(ctt01, "X12", "850", "CTT01", "count(PO1) + 1", "", "");
  ASSERT_NE(changed, nullptr);
  EXPECT_FALSE(changed->IsDefault());
  EXPECT_EQ(asked, 0);
  // The same values once more are no change, and UpdateMacro says so with null.
  EXPECT_EQ(store.UpdateMacro(changed, "X12", "850", "CTT01", "count(PO1) + 1", "", ""), nullptr);
  // A deleted default stays as an empty user macro.
  store.RemoveMacro(Find(store, "X12.856.*.*", "CTT01"));
  // A new macro whose version holds dots, and one limited to a partner.
  ASSERT_NE(store.UpdateMacro(nullptr, "EDIFACT", "ORDERS", "CNT0102", "count(LIN) + 0", "", "D.96A"), nullptr);
  // This expression equals no other ZZ_ACME macro's; the partner makes the identity different from
  // that of any general TDS01.
  ASSERT_NE(store.UpdateMacro(nullptr, "X12", "810", "TDS01", "sum(IT102)", "ZZ_ACME", ""), nullptr);
  // A user macro that is removed is gone.
  CTallvexMacro* temp = store.UpdateMacro(nullptr, "X12", "997", "AK901", "'A'", "", "");
  store.RemoveMacro(temp);
  EXPECT_TRUE(store.IsModified());

  ASSERT_EQ(store.SaveCustomMacros(), 1);
  fs::path saved = CustomFolder() / "Tallvex_Custom.map";
  ExpectGolden(ReadFile(saved), "saved_custom.golden");
  // The file is written through a replacement, which must not stay behind once the save is done.
  EXPECT_FALSE(tarn::test::ReplacementLeftBehind(saved.string()));

  // A second store has only the files to go by, so what it finds was really saved.
  CTallvexMacroStore reread;
  SetFolders(reread);
  reread.Load();
  // The deletion took effect: the default's place holds the empty mark.
  const CTallvexMacro* mark = Find(reread, "X12.856.*.*", "CTT01");
  ASSERT_NE(mark, nullptr);
  EXPECT_EQ(mark->GetMacro(), "");
  EXPECT_FALSE(mark->IsDefault());
  // The dot in the version must survive the file. Read as a separator, it would give the version D
  // and the partner 96A.
  CTallvexMacro* dotted = Find(reread, "EDIFACT.ORDERS.D.96A.*", "CNT0102");
  ASSERT_NE(dotted, nullptr);
  EXPECT_EQ(dotted->GetVersion(), "D.96A");
  CTallvexMacro* reloaded = Find(reread, "X12.850.*.*", "CTT01");
  ASSERT_NE(reloaded, nullptr);
  EXPECT_EQ(reloaded->GetMacro(), "count(PO1) + 1");
  EXPECT_FALSE(reloaded->IsDefault());
}

// A default deleted in the manager stays deleted however often the program starts and saves:
// each load keeps the empty mark of the user file, and each save writes it again.
TEST_F(MacroStoreTest, DeletedDefaultStaysDeletedAcrossRestartsAndSaves) {
  const fs::path saved = CustomFolder() / "Tallvex_Custom.map";
  {
    // The inner block ends this store before the restarts begin, so only the file carries the
    // deletion on.
    CTallvexMacroStore store;
    LoadFixtures(store, false);
    CTallvexMacro* ctt02 = Find(store, "X12.850.*.*", "CTT02");
    ASSERT_NE(ctt02, nullptr);
    ASSERT_TRUE(ctt02->IsDefault());
    store.RemoveMacro(ctt02);
    ASSERT_EQ(store.SaveCustomMacros(), 1);
  }
  // The mark is a normal line with nothing after the equal sign.
  EXPECT_NE(ReadFile(saved).find("X12.850.*.*\tCTT02=\r\n"), std::string::npos) << ReadFile(saved);
  // Each round loads what the round before saved, so a mark lost on either the load or the save is
  // caught in the next one.
  for (int start = 1; start <= 3; ++start) {
    SCOPED_TRACE("start " + std::to_string(start));
    CTallvexMacroStore store;
    SetFolders(store);
    store.Load();
    // No macro with an expression for CTT02 of every 850, in the store or the document's map.
    for (const auto& [key, m] : store.GetMacros()) {
      // The loop looks at all macros rather than the first match, so a default that came back
      // beside the mark would be found.
      if (key == "X12.850.*.*" && m->GetElement() == "CTT02") {
        EXPECT_EQ(m->GetMacro(), "") << key;
      }
    }
    auto map = store.BuildDocumentMacroMap(1, "850", "5010", "");
    ASSERT_NE(map, nullptr);
    const auto entry = map->find("X12.850::CTT02");
    // The map may leave the deleted macro out or hold it empty; both mean that nothing is
    // calculated for CTT02.
    if (entry != map->end()) {
      EXPECT_EQ(entry->second->GetMacro(), "");
    }
    // Another change in this run saves the file again; the mark goes with it.
    ASSERT_NE(store.UpdateMacro(nullptr, "X12", "810", "TDS01", "sum(IT102) + " + std::to_string(start), "", ""),
              nullptr);
    ASSERT_EQ(store.SaveCustomMacros(), 1);
    EXPECT_NE(ReadFile(saved).find("X12.850.*.*\tCTT02=\r\n"), std::string::npos) << ReadFile(saved);
  }
}

// A default deleted on either way the manager allows stays deleted after restarts: (a) its
// expression changed, then deleted; (b) deleted, made again, restarted, deleted again.
TEST_F(MacroStoreTest, DefaultDeletedAfterAnEditOrARemakeStaysDeleted) {
  // Tells a macro that is missing, "(none)", from one that is present but emptied, "".
  const auto ctt02Expression = [&](CTallvexMacroStore& store) -> std::string {
    CTallvexMacro* m = Find(store, "X12.850.*.*", "CTT02");
    return m ? m->GetMacro() : "(none)";
  };
  const auto restart = [&](CTallvexMacroStore& store) {
    SetFolders(store);
    store.Load();
  };
  struct Case {
    const char* name;
    // std::function is needed because the steps capture the helpers above; a plain function
    // pointer could not hold them.
    std::function<void(CTallvexMacroStore&)> run;  // from the fixtures loaded to the last save
  } cases[] = {
      {"changed, then deleted",
       [&](CTallvexMacroStore& store) {
         CTallvexMacro* ctt02 = Find(store, "X12.850.*.*", "CTT02");
         ASSERT_NE(ctt02, nullptr);
         // The edit turns the default into a user macro, so the deletion that follows acts on the
         // returned macro, no longer on a default.
         ctt02 = store.UpdateMacro(ctt02, "X12", "850", "CTT02", "count(PO1) * 2", "", "");
         ASSERT_NE(ctt02, nullptr);
         store.RemoveMacro(ctt02);
         ASSERT_EQ(store.SaveCustomMacros(), 1);
       }},
      {"deleted, made again, restarted, deleted",
       [&](CTallvexMacroStore& store) {
         store.RemoveMacro(Find(store, "X12.850.*.*", "CTT02"));
         ASSERT_NE(store.UpdateMacro(nullptr, "X12", "850", "CTT02", "count(PO1) * 3", "", ""), nullptr);
         ASSERT_EQ(store.SaveCustomMacros(), 1);
         // A new store reads the remade CTT02 from the user file, so it is deleted there as a user
         // macro that still has a default behind it.
         CTallvexMacroStore again;
         restart(again);
         EXPECT_EQ(ctt02Expression(again), "count(PO1) * 3");
         again.RemoveMacro(Find(again, "X12.850.*.*", "CTT02"));
         ASSERT_EQ(again.SaveCustomMacros(), 1);
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Clears what the case before left: its user file would be loaded too, and copying the
    // defaults over an existing file would fail.
    fs::remove_all(CustomFolder());
    fs::remove(m_root / "dict" / "Tallvex_Defaults.map");
    {
      CTallvexMacroStore store;
      LoadFixtures(store, false);
      ASSERT_NE(ctt02Expression(store), "");
      c.run(store);
    }
    for (int start = 1; start <= 2; ++start) {
      CTallvexMacroStore store;
      restart(store);
      // Exactly the empty text is wanted: the old expression would mean that the default came
      // back, and "(none)" that its mark was lost.
      EXPECT_EQ(ctt02Expression(store), "") << "start " << start;
      auto map = store.BuildDocumentMacroMap(1, "850", "5010", "");
      ASSERT_NE(map, nullptr);
      const auto entry = map->find("X12.850::CTT02");
      if (entry != map->end()) {
        EXPECT_EQ(entry->second->GetMacro(), "");
      }
    }
    EXPECT_NE(ReadFile(CustomFolder() / "Tallvex_Custom.map").find("X12.850.*.*\tCTT02=\r\n"), std::string::npos);
  }
}

TEST_F(MacroStoreTest, ChangingTheIdentityOfADefaultAsks) {
  CTallvexMacroStore store;
  LoadFixtures(store, false);
  std::string question;
  bool answer = true;
  // The comma stores the question and returns the answer. The answer is captured by reference, so
  // the test can switch it to no later on.
  store.SetQuestionHandler([&](const char* q) { return question = q, answer; });

  // Yes: a new macro; the default stays as it was.
  CTallvexMacro* def = Find(store, "X12.850.*.*", "CTT02");
  // Another element means another identity, so the store asks. With yes, the default keeps its
  // element and stays a default.
  CTallvexMacro* created = store.UpdateMacro(def, "X12", "850", "CTT03", "sum(PO102)", "", "");
  EXPECT_EQ(question, "Would you like to create a new Tallvex Macro, rather than overwrite this one?");
  ASSERT_NE(created, nullptr);
  EXPECT_NE(created, def);
  EXPECT_TRUE(def->IsDefault());
  EXPECT_EQ(def->GetElement(), "CTT02");

  // No: the default itself is changed and filed under its new key.
  question.clear();
  answer = false;
  // Now the version changes. With no, the same object is returned, is no longer a default and is
  // found under X12.850.4010.*.
  CTallvexMacro* moved = store.UpdateMacro(def, "X12", "850", "CTT02", "sum(PO102)", "", "4010");
  EXPECT_FALSE(question.empty());
  EXPECT_EQ(moved, def);
  EXPECT_FALSE(def->IsDefault());
  EXPECT_EQ(Find(store, "X12.850.4010.*", "CTT02"), def);

  // Quiet (batch run): no question, the default is changed in place.
  question.clear();
  // The flag is global; m_quiet puts the old value back after the test.
  tarn::SetQuietFlag(1);
  CTallvexMacro* other = Find(store, "EDIFACT.ORDERS.*.*", "CNT0102");
  EXPECT_EQ(store.UpdateMacro(other, "EDIFACT", "ORDERS", "CNT0101", "1", "", ""), other);
  EXPECT_TRUE(question.empty());
}

TEST_F(MacroStoreTest, SaveFailureIsReported) {
  CTallvexMacroStore store;
  // The common folder is a plain file: the user file cannot be created.
  std::ofstream(m_root / "blocker") << "x";
  store.SetFolders((m_root / "dict").string(), (m_root / "blocker").string());
  store.Load();
  // Gives the store something to write, as saving an unmodified store would succeed without
  // touching the disk.
  store.UpdateMacro(nullptr, "X12", "850", "CTT01", "1", "", "");
  EXPECT_EQ(store.SaveCustomMacros(), 0);
  // Without the special folder the user file lives beside the defaults.
  store.SetFolders((m_root / "dict").string(), "");
  // The failed save must have left the store modified. Otherwise this call would return 1 without
  // writing, and the next line would find no text.
  EXPECT_EQ(store.SaveCustomMacros(), 1);
  EXPECT_EQ(ReadFile(m_root / "dict" / "Tallvex_Custom.map"), "X12.850.*.*\tCTT01=1\r\n");
}

TEST_F(MacroStoreTest, SettingsAndColors) {
  EXPECT_EQ(IsTallvexEnabled(), 1);
  EXPECT_EQ(IsTallvexValidateOn(), 1);
  EXPECT_EQ(IsTallvexUpdateOn(), 0);
  EXPECT_EQ(IsTallvexCreateOn(), 1);
  EXPECT_EQ(IsTallvexHighlightOn(), 1);
  // Both colors start at 1, a value that is not expected back, so the call is seen to set them.
  std::uint32_t text = 1, back = 1;
  GetTallvexTotalColors(text, back);
  EXPECT_EQ(text, 0u);  // black, the default the settings sheet shows
  EXPECT_EQ(back, 0xA0FDFFu);

  ASSERT_TRUE(tarn::WriteProfileInt("View", "TallvexUpdate", 1));
  ASSERT_TRUE(tarn::WriteProfileInt("View", "TallvexCreate", 0));
  EXPECT_EQ(IsTallvexUpdateOn(), 1);
  EXPECT_EQ(IsTallvexCreateOn(), 0);

  struct ColorCase {
    const char* stored;
    std::uint32_t back;
  };
  // The result holds red in the lowest byte: #9696FF becomes 0xFF9696. In the short form each
  // digit fills the upper half of its byte, so #0F0 gives 0x00F000, not 0x00FF00. A missing #, a
  // digit that is not hexadecimal, a wrong length or an empty text gives the default color.
  const ColorCase colors[] = {
      {"#0F0", 0x00F000u}, {"#00FF00", 0x00FF00u}, {"#9696FF", 0xFF9696u}, {"#000", 0u},
      {"00FF00", 0xA0FDFFu}, {"#GG0000", 0xA0FDFFu}, {"#00FF0", 0xA0FDFFu}, {"", 0xA0FDFFu},
  };
  for (const auto& c : colors) {
    SCOPED_TRACE(c.stored);
    ASSERT_TRUE(tarn::WriteProfileString("View", "TallvexBGTotal", c.stored));
    GetTallvexTotalColors(text, back);
    EXPECT_EQ(back, c.back);
    EXPECT_EQ(text, 0u);
  }
}

// The shipped default file parses, and each of its expressions parses.
TEST(ShippedMacros, DefaultFileParses) {
  CTallvexMacroStore store;
  // The user folder doesn't exist, so each macro loaded has to be a default.
  store.SetFolders(std::string(TARNIX_SOURCE_DIR) + "/data/macros", "/nonexistent");
  store.Load();
  // Without this check an unreadable file would give an empty store, and the loop would pass
  // without testing anything.
  ASSERT_FALSE(store.GetMacros().empty());
  for (const auto& [key, m] : store.GetMacros()) {
    SCOPED_TRACE(key + " " + m->GetElement());
    EXPECT_TRUE(m->IsDefault());
    CExprEval eval;
    // Parse returns 0 on success, and the error text is shown only on failure.
    EXPECT_EQ(eval.Parse(m->GetMacro()), 0) << eval.GetErrorText();
  }
}

}  // namespace
