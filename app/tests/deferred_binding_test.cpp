// A large file opened in the window shows its model before all its interchanges are bound:
// which interchanges wait, how they are bound (in order, one on demand, all), that the result
// equals a model bound at once, and that the document's own work binds the rest first.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <string>
#include <vector>

#include "app/tests/doc_test_util.h"
#include "app/tests/large_file_fixture.h"
#include "dictionary/edi_bound_definitions.h"
#include "dictionary/edi_dictionary_manager.h"
#include "dictionary/tests/dictmgr_fixture.h"
#include "document/doc_engine.h"
#include "document/veltra_doc.h"
#include "engine/edi_env.h"
#include "engine/edi_file.h"
#include "engine/edi_grp.h"
#include "engine/edi_keys.h"
#include "engine/edi_messages.h"
#include "engine/edi_txn.h"
#include "engine/tests/samples_util.h"
#include "tarnix_build_dirs.h"

namespace tarn {
namespace {

using testing::ReadFileBytes;
using testing::ScratchDir;
using testing::WriteFileBytes;
using testing::Interchange;
using testing::Bound;
using testing::Findings;
using testing::LargeFile;
using testing::ModelText;

CEDIEnv* EnvAt(const CVeltraDoc& doc, int index) {
  CEDIEnv* env = doc.GetFirstEnvelope();
  for (int i = 0; env && i < index; ++i) env = env->GetNext();
  return env;
}

int GroupMessages(const CEDIEnv& env) {
  int count = 0;
  for (const CEDIGrp* g = env.GetFirstGroup(); g; g = g->GetNext())
    for (const CEDIParseMessage* m = g->Messages().GetFirst(); m; m = m->GetNext()) ++count;
  return count;
}

class RecordingView : public CDocView {
 public:
  void OnUpdate(CDocView*, UpdateHint hint, const UpdatePayload&) override { hints.push_back(hint); }
  int Count(UpdateHint hint) const { return static_cast<int>(std::count(hints.begin(), hints.end(), hint)); }
  std::vector<UpdateHint> hints;
};

// A document as the window opens it (binding left for later), recording its view switches.
struct Doc {
  CVeltraDoc doc;
  std::vector<int> viewCommands;
  Doc(CEDIDictionaryManager* manager, bool defer) : doc(manager) {
    doc.SetViewMode(kViewEdit);
    doc.SetReporter([](const DocPrompt& p) { return p.preset; });
    doc.SetViewCommandHandler([this](int mode) { viewCommands.push_back(mode); });
    doc.SetDeferBinding(defer);
  }
};

class DeferredBindingTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dictmgr_test::NameDataFolder(TARNIX_BUILD_DICTIONARY_DIR);
    manager_.Initialize();
    path_ = dir_.File("large.edi");
    WriteFileBytes(path_, LargeFile());
  }
  const dictmgr_test::ScopedRegistry registry_;
  CEDIDictionaryManager manager_;
  ScratchDir dir_;
  std::string path_;
};

TEST_F(DeferredBindingTest, SmallInterchangesOfALargeFileWaitAndTheRestIsBound) {
  Doc d(&manager_, true);
  ASSERT_TRUE(d.doc.OnOpenDocument(path_));
  ASSERT_EQ(d.doc.GetFile()->GetEnvelopeCount(), 4);
  EXPECT_TRUE(d.doc.IsBinding());
  EXPECT_EQ(d.doc.GetBindingTotal(), 3u);
  EXPECT_EQ(d.doc.GetBindingLeft(), 3u);
  EXPECT_FALSE(Bound(*EnvAt(d.doc, 0)));
  EXPECT_EQ(Findings(*EnvAt(d.doc, 0)), 0);
  EXPECT_TRUE(Bound(*EnvAt(d.doc, 1)));  // too large to wait
  EXPECT_GT(Findings(*EnvAt(d.doc, 1)), 0);
  EXPECT_FALSE(Bound(*EnvAt(d.doc, 2)));
  // The dictionaries' check of a waiting interchange comes with its binding.
  EXPECT_EQ(GroupMessages(*EnvAt(d.doc, 3)), 0);
  EXPECT_EQ(EnvAt(d.doc, 3)->GetFirstGroup()->GetDictionary(), nullptr);
  EXPECT_EQ(d.doc.GetViewMode(), kViewEdit);
  EXPECT_TRUE(d.viewCommands.empty());
}

TEST_F(DeferredBindingTest, AnObjectAsksForItsInterchangeAloneAndTheFileForAll) {
  Doc d(&manager_, true);
  ASSERT_TRUE(d.doc.OnOpenDocument(path_));
  RecordingView view;
  d.doc.AddView(&view);
  // A transaction of the third interchange: that interchange, whole, and no other.
  CEDITxn* txn = CEDIGrp::NextOf(EnvAt(d.doc, 2)->GetFirstGroup()->GetFirstTransaction());
  d.doc.BindObject(txn);
  EXPECT_TRUE(Bound(*EnvAt(d.doc, 2)));
  EXPECT_NE(DefinitionOf(*EnvAt(d.doc, 2)->GetFirstGroup()->GetLastTransaction()), nullptr);
  EXPECT_EQ(Findings(*EnvAt(d.doc, 2)), 2);
  EXPECT_FALSE(Bound(*EnvAt(d.doc, 0)));
  EXPECT_EQ(d.doc.GetBindingLeft(), 2u);
  d.doc.BindObject(txn);  // bound already: nothing more
  EXPECT_EQ(d.doc.GetBindingLeft(), 2u);
  EXPECT_EQ(view.Count(UpdateHint::kHintBindingDone), 0);
  // The file: every interchange, then the results once.
  d.doc.BindObject(d.doc.GetFile());
  EXPECT_FALSE(d.doc.IsBinding());
  EXPECT_TRUE(Bound(*EnvAt(d.doc, 0)));
  EXPECT_EQ(Findings(*EnvAt(d.doc, 0)), 4);
  EXPECT_EQ(GroupMessages(*EnvAt(d.doc, 3)), 1);
  EXPECT_EQ(d.viewCommands, std::vector<int>{kViewText});
  EXPECT_EQ(view.Count(UpdateHint::kHintBindingDone), 1);
  d.doc.FinishBinding();
  EXPECT_EQ(view.Count(UpdateHint::kHintBindingDone), 1);
  d.doc.RemoveView(&view);
}

TEST_F(DeferredBindingTest, SlicesBindInFileOrderAndEndAsAModelBoundAtOnce) {
  Doc late(&manager_, true);
  ASSERT_TRUE(late.doc.OnOpenDocument(path_));
  // A slice without time takes one step of the first waiting interchange (its group's
  // dictionary), then one transaction a slice: the interchange waits until its last one.
  EXPECT_TRUE(late.doc.BindFor(std::chrono::nanoseconds(0)));
  EXPECT_NE(EnvAt(late.doc, 0)->GetFirstGroup()->GetDictionary(), nullptr);
  EXPECT_FALSE(Bound(*EnvAt(late.doc, 0)));
  EXPECT_TRUE(late.doc.BindFor(std::chrono::nanoseconds(0)));
  EXPECT_TRUE(Bound(*EnvAt(late.doc, 0)));
  EXPECT_EQ(DefinitionOf(*EnvAt(late.doc, 0)->GetFirstGroup()->GetLastTransaction()), nullptr);
  EXPECT_EQ(late.doc.GetBindingLeft(), 3u);
  int slices = 2;
  while (late.doc.BindFor(std::chrono::nanoseconds(0))) ++slices;
  // A step per group and per transaction, and the end of the last group.
  EXPECT_EQ(slices, (1 + 2000 + 1) + (1 + 100 + 1) + 1 - 1);
  EXPECT_FALSE(late.doc.IsBinding());

  Doc once(&manager_, false);
  ASSERT_TRUE(once.doc.OnOpenDocument(path_));
  EXPECT_FALSE(once.doc.IsBinding());
  EXPECT_EQ(once.doc.GetBindingTotal(), 0u);
  EXPECT_EQ(once.viewCommands, late.viewCommands);
  EXPECT_EQ(once.doc.GetViewMode(), late.doc.GetViewMode());
  EXPECT_EQ(once.doc.GetFile()->GetErrorCount(), late.doc.GetFile()->GetErrorCount());
  for (int i = 0; i < 4; ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(Bound(*EnvAt(once.doc, i)), Bound(*EnvAt(late.doc, i)));
    EXPECT_EQ(Findings(*EnvAt(once.doc, i)), Findings(*EnvAt(late.doc, i)));
    EXPECT_EQ(GroupMessages(*EnvAt(once.doc, i)), GroupMessages(*EnvAt(late.doc, i)));
  }
  // Checking the dictionaries again adds what it adds to a model bound at once.
  once.doc.CheckDictionaries();
  late.doc.CheckDictionaries();
  EXPECT_EQ(GroupMessages(*EnvAt(once.doc, 3)), GroupMessages(*EnvAt(late.doc, 3)));
}

TEST_F(DeferredBindingTest, NothingWaitsInBatchForSmallFilesOrWithoutTheSwitch) {
  struct Case {
    const char* name;
    bool defer;
    bool batch;
    std::string text;
  } const cases[] = {
      {"batch", true, true, LargeFile()},
      {"no switch", false, false, LargeFile()},
      {"5,000 transactions", true, false, Interchange(1, 2000, "004010", 0) + Interchange(2, 2000, "004010", 0) +
                                               Interchange(3, 1000, "004010", 0)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string path = dir_.File("case.edi");
    WriteFileBytes(path, c.text);
    Doc d(&manager_, c.defer);
    ASSERT_TRUE(d.doc.OpenFile(path, true, c.batch));
    EXPECT_FALSE(d.doc.IsBinding());
    for (const CEDIEnv* env = d.doc.GetFirstEnvelope(); env; env = env->GetNext()) {
      if (env->GetFirstGroup()->GetProperty(EDIKey::kVersion) == "004010") {
        EXPECT_TRUE(Bound(*env));
      }
    }
  }
}

TEST_F(DeferredBindingTest, SavingRefreshingAndReloadingBindTheRestFirst) {
  Doc d(&manager_, true);
  ASSERT_TRUE(d.doc.OnOpenDocument(path_));
  ASSERT_TRUE(d.doc.IsBinding());
  CEDIEnv* first = EnvAt(d.doc, 0);
  ASSERT_TRUE(d.doc.OnSaveDocument(dir_.File("saved.edi")));
  EXPECT_FALSE(d.doc.IsBinding());
  EXPECT_TRUE(Bound(*first));
  EXPECT_EQ(ReadFileBytes(dir_.File("saved.edi")), ReadFileBytes(path_));

  // A reload reads the file again: its small interchanges wait again, in the new model.
  d.doc.OnFileReload();
  EXPECT_TRUE(d.doc.IsBinding());
  EXPECT_EQ(d.doc.GetBindingLeft(), 3u);
  EXPECT_FALSE(Bound(*EnvAt(d.doc, 0)));
  // A refresh of a modified model writes it and parses it again: the new model waits again.
  d.doc.SetModifiedFlag(true);
  d.doc.SetRefreshNeeded(true);
  d.doc.OnViewRefresh();
  EXPECT_EQ(d.doc.GetFile()->GetEnvelopeCount(), 4);
  EXPECT_EQ(d.doc.GetBindingLeft(), 3u);  // the reparsed model waits again
  d.doc.FinishBinding();
  EXPECT_EQ(Findings(*EnvAt(d.doc, 0)), 4);
  // A new document drops what waited.
  d.doc.OnFileReload();
  ASSERT_TRUE(d.doc.IsBinding());
  d.doc.OnNewDocument();
  EXPECT_FALSE(d.doc.IsBinding());
}

TEST_F(DeferredBindingTest, AListenerAppliesTheResultsWhenItChooses) {
  Doc d(&manager_, true);
  int told = 0;
  d.doc.SetBindingDoneListener([&] { ++told; });
  ASSERT_TRUE(d.doc.OnOpenDocument(path_));
  RecordingView view;
  d.doc.AddView(&view);
  d.doc.FinishBinding();
  EXPECT_EQ(told, 1);
  EXPECT_TRUE(d.viewCommands.empty());
  EXPECT_EQ(view.Count(UpdateHint::kHintBindingDone), 0);
  d.doc.ApplyBindingResults();
  EXPECT_EQ(d.viewCommands, std::vector<int>{kViewText});
  EXPECT_EQ(view.Count(UpdateHint::kHintBindingDone), 1);
  d.doc.RemoveView(&view);
}

// An interchange of two groups whose first holds a transaction set its dictionary does not
// know: the group is not bound whole, and the group after it is left unbound.
std::string FailingFirstGroup() {
  return "ISA*00*          *00*          *ZZ*SENDER         *ZZ*RECEIVER       *261214*0500*U*00401*000000077*0*P*>~\n"
         "GS*PO*SENDER*RECEIVER*20261214*0500*1*X*004010~\n"
         "ST*850*0001~\nBEG*00*SA*PO1**20261214~\nSE*3*0001~\n"
         "ST*999*0002~\nAK1*PO*1~\nSE*3*0002~\n"
         "ST*850*0003~\nBEG*00*SA*PO3**20261214~\nZZZ*1~\nSE*4*0003~\n"
         "GE*3*1~\n"
         "GS*PO*SENDER*RECEIVER*20261214*0500*2*X*004010~\n"
         "ST*850*0004~\nBEG*00*SA*PO4**20261214~\nZZZ*1~\nSE*4*0004~\n"
         "GE*1*2~\nIEA*2*000000077~\n";
}

TEST(DeferredBindingEngine, BindingInStepsGivesTheModelBoundAtOnceWhateverAsksBetween) {
  const dictmgr_test::ScopedRegistry registry;  // first: the data folder is named in the test's own settings
  dictmgr_test::NameDataFolder(TARNIX_BUILD_DICTIONARY_DIR);
  CEDIDictionaryManager manager;
  manager.Initialize();
  ScratchDir dir;
  struct Case {
    const char* name;
    std::string text;
    bool opens = true;  // the first group has a dictionary (its binding takes more than a step)
  };
  std::vector<Case> cases = {
      {"a failing first group", FailingFirstGroup() + Interchange(2, 3, "004010", 2)},
      {"several interchanges", Interchange(1, 40, "004010", 7) + Interchange(2, 5, "009990", 0) +
                                   Interchange(3, 12, "004010", 3)},
  };
  // Real files of several groups and standards.
  for (const char* sample : {"x12/imsweb__x12_multiple_gs.txt", "x12/pyx12__834_lui_id_5010.999.txt",
                             "edifact/edifabric__Edifact_INVOIC_D00A_MultipleGroups.txt",
                             "x12/staedi__simple997-multiple-interchanges.edi"}) {
    const std::string text = samples::ReadBytes(samples::Dir() / sample);
    ASSERT_FALSE(text.empty()) << "sample missing: " << (samples::Dir() / sample);
    // The EDIFACT groups' placeholder values name no dictionary.
    cases.push_back({sample, text, std::string(sample).find("edifact/") != 0});
  }
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string path = dir.File("case.edi");
    WriteFileBytes(path, c.text);
    const std::atomic<bool> cancel{false};
    ParsedFile once;
    ReadParseAndBind(&manager, path, once, [](int) {}, cancel);
    ASSERT_TRUE(once.file);
    const std::string expected = ModelText(*once.file);
    // Every interchange waits; the slices take a step each, and halfway through the first
    // waiting interchange is asked for whole, then the last one.
    for (const bool ask : {false, true}) {
      SCOPED_TRACE(ask ? "asked between" : "in slices only");
      ParsedFile late;
      ReadParseAndBind(&manager, path, late, [](int) {}, cancel, true, true, DeferBinding{1, 100000});
      ASSERT_TRUE(late.file);
      ASSERT_EQ(late.deferred.Total(), static_cast<std::size_t>(late.file->GetEnvelopeCount()));
      const CEDIEnv* first = late.file->GetFirstEnvelope();
      const CEDIEnv* last = first;
      while (last->GetNext()) last = last->GetNext();
      std::vector<const CEDIEnv*> done;
      const auto record = [&done](CEDIEnv& env) { done.push_back(&env); };
      int steps = 0;
      while (late.deferred.BindFor(std::chrono::nanoseconds(0), record)) {
        ++steps;
        if (ask && steps == 2) {
          // Partly bound, it still counts as waiting; asked for, it is finished.
          EXPECT_TRUE(late.deferred.IsPending(first));
          EXPECT_TRUE(late.deferred.BindNow(first, record));
          EXPECT_FALSE(late.deferred.IsPending(first));
          EXPECT_TRUE(late.deferred.BindNow(last, record) || !late.deferred.IsPending(last));
        }
      }
      if (!ask && c.opens) {
        EXPECT_GT(steps, late.file->GetEnvelopeCount());  // more slices than interchanges
      }
      EXPECT_EQ(done.size(), late.deferred.Total());
      EXPECT_TRUE(ModelText(*late.file) == expected);  // (no diff of texts this long)
    }
  }
}

// Each group's own messages with the dictionary code, one a line.
std::string DictionaryMessages(const CEDIGrp& group) {
  std::string out;
  for (const CEDIParseMessage* m = group.Messages().GetFirst(); m; m = m->GetNext())
    if (m->GetCode() == EDICode::kVersionUnsupported) out += m->GetText() + "\n";
  return out;
}

std::string ReplacedAll(std::string text, const std::string& from, const std::string& to) {
  for (std::size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
    text.replace(at, from.size(), to);
  return text;
}

// A group whose version has no dictionary says so in one wording, whichever group of its
// interchange it is, and a group that fails does not keep the groups after it from being
// bound and checked: opened at once, and with the binding left for later.
TEST_F(DeferredBindingTest, EveryGroupOfAnUnsupportedVersionSaysSoAlikeAndTheOthersAreBound) {
  const std::string claims = samples::ReadBytes(samples::Dir() / "x12/imsweb__x12_multiple_gs.txt");
  const std::string invoices = samples::ReadBytes(samples::Dir() / "x12/edifabric__X12_810_00204_MultipleGroups.txt");
  ASSERT_FALSE(claims.empty());
  ASSERT_FALSE(invoices.empty());
  std::string firstOnly = claims;
  firstOnly.replace(firstOnly.find("*X*005010X222A1~"), 16, "*X*009990~");
  const char* kNone = "";
  const std::string k9990 = "The version ANSI X12 '9990' is unsupported by this application.\n";
  const std::string k2040 = "The version ANSI X12 '2040' is unsupported by this application.\n";
  const struct {
    const char* name;
    std::string text;
    std::vector<std::string> groups;  // each group's messages with the dictionary code
    std::vector<bool> bound;          // whether each group has its dictionary
    std::vector<std::string> engine;  // the groups' messages before the document's check, when they differ
  } cases[] = {
      {"three groups of 009990", ReplacedAll(claims, "*X*005010X222A1~", "*X*009990~"), {k9990, k9990, k9990},
       {false, false, false}, {}},
      {"the first of three groups of 009990", firstOnly, {k9990, kNone, kNone}, {false, true, true}, {}},
      {"two groups of 002040", invoices, {k2040, k2040}, {false, false}, {}},
      {"a first group whose transactions fail", FailingFirstGroup(),
       {"The transaction set '999' does not exist in dictionany ''.\n", kNone}, {true, true}, {kNone, kNone}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string path = dir_.File("groups.edi");
    WriteFileBytes(path, c.text);
    // The document opened (bound at once, then its dictionaries' check), and the model bound
    // a step at a time as the window binds a large file's interchanges.
    Doc d(&manager_, false);
    ASSERT_TRUE(d.doc.OnOpenDocument(path));
    const std::atomic<bool> cancel{false};
    ParsedFile late;
    ReadParseAndBind(&manager_, path, late, [](int) {}, cancel, true, true, DeferBinding{1, 100000});
    ASSERT_TRUE(late.file);
    ASSERT_EQ(late.deferred.Total(), 1u);
    late.deferred.BindAll();
    for (const CEDIFile* file : {static_cast<const CEDIFile*>(d.doc.GetFile()), static_cast<const CEDIFile*>(late.file.get())}) {
      SCOPED_TRACE(file == d.doc.GetFile() ? "document" : "bound in steps");
      const CEDIEnv* env = file->GetFirstEnvelope();
      ASSERT_NE(env, nullptr);
      std::vector<std::string> groups;
      std::vector<bool> bound;
      for (const CEDIGrp* g = env->GetFirstGroup(); g; g = g->GetNext()) {
        groups.push_back(DictionaryMessages(*g));
        bound.push_back(g->GetDictionary() != nullptr);
      }
      EXPECT_EQ(groups, file == d.doc.GetFile() || c.engine.empty() ? c.groups : c.engine);
      EXPECT_EQ(bound, c.bound);
    }
  }
}

TEST(DeferredBindingEngine, ACancelledOpenLeavesNothingWaiting) {
  ScratchDir dir;
  const std::string path = dir.File("orders.edi");
  WriteFileBytes(path, Interchange(1, 3000, "004010", 0) + Interchange(2, 3000, "004010", 0));
  ParsedFile parsed;
  std::atomic<bool> cancel{false};
  int reports = 0;
  ReadParseAndBind(nullptr, path, parsed, [&](int percent) {
    if (percent >= 70 && ++reports == 1) cancel.store(true);
  }, cancel, true, true, DeferBinding{5000, 3000});
  EXPECT_TRUE(parsed.cancelled);
  EXPECT_EQ(parsed.file, nullptr);
  EXPECT_FALSE(parsed.deferred.Pending());
  EXPECT_EQ(parsed.deferred.Total(), 0u);
}

}  // namespace
}  // namespace tarn
