#include "document/veltra_doc.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <thread>
#include <string>
#include <vector>

#include "document/mail_message.h"
#include "document/mime_wrap.h"
#include "document/safe_save.h"
#include "app/tests/doc_test_util.h"
#include "dictionary/edi_dictionary_manager.h"
#include "dictionary/tests/dictmgr_fixture.h"
#include "engine/edi_env.h"
#include "engine/edi_file.h"
#include "engine/edi_grp.h"
#include "engine/edi_keys.h"
#include "engine/edi_seg.h"
#include "engine/edi_standard.h"
#include "engine/edi_txn.h"
#include "engine/tests/orders_fixture.h"
#include "common/scoped_override.h"
#include "tarnix_test_dir.h"

namespace tarn {
namespace {

using testing::ReadFileBytes;
using testing::ScratchDir;
using testing::WriteFileBytes;

std::string Fixture(const char* name) { return std::string(TARNIX_TEST_DIR) + "/data/" + name; }

// Records every hint it receives.
class RecordingView : public CDocView {
 public:
  void OnUpdate(CDocView*, UpdateHint hint, const UpdatePayload&) override { hints.push_back(hint); }
  std::vector<UpdateHint> hints;
};

// A document that records what it reports and the views it switches to.
struct Doc {
  CVeltraDoc doc;
  std::vector<DocPrompt> prompts;
  std::vector<int> viewCommands;
  DocAnswer answer = DocAnswer::Ok;
  explicit Doc(CEDIDictionaryManager* manager = nullptr) : doc(manager) {
    doc.SetViewMode(kViewHtml);
    doc.SetReporter([this](const DocPrompt& p) {
      prompts.push_back(p);
      return answer;
    });
    doc.SetViewCommandHandler([this](int mode) { viewCommands.push_back(mode); });
  }
  std::string LastText() const { return prompts.empty() ? std::string() : prompts.back().text; }
};

const struct StandardFixture {
  const char* file;
  int standard;
  bool segments;  // false: the interchange is kept as a raw body
} kStandards[] = {
    {"order.x12.edi", EDIStandard::X12, true},
    {"order.edifact.edi", EDIStandard::EDIFACT, true},
    {"admit.hl7", EDIStandard::HL7, true},
    {"order.tradacoms.edi", EDIStandard::TRADACOMS, true},
    {"order.geis.edi", EDIStandard::GEIS, false},
};

// The messages of the model's containers and segments, in order, as text.
std::vector<std::string> AllFindings(const CEDIFile& file) {
  std::vector<std::string> out;
  const auto add = [&out](const CEDIMessageList& list) {
    for (const CEDIParseMessage* m = list.GetFirst(); m; m = m->GetNext()) out.push_back(m->GetText());
  };
  add(file.Messages());
  for (const CEDIEnv* env = file.GetFirstEnvelope(); env; env = env->GetNext()) {
    add(env->Messages());
    for (const CEDIGrp* grp = env->GetFirstGroup(); grp; grp = grp->GetNext()) {
      add(grp->Messages());
      for (const CEDITxn* txn : grp->Transactions()) {
        add(txn->Messages());
        for (const CEDISeg* seg = txn->GetFirstSegment(); seg; seg = seg->GetNext()) add(seg->Messages());
      }
    }
  }
  return out;
}

// A file read with a stale transaction count is saved with the count corrected: afterwards the
// model, its findings and the document's bytes are those of the saved file, as a fresh open
// has them, and the views hear that the model was made again. A clean file saved after an
// edit keeps its model (the views are told only to draw again) and holds the written bytes.
TEST(VeltraDocFiles, SavedFileIsWhatTheDocumentHolds) {
  ScratchDir dir;
  std::string stale = ReadFileBytes(Fixture("order.x12.edi"));
  const std::size_t se = stale.find("SE*");
  ASSERT_NE(se, std::string::npos);
  const std::string count = stale.substr(se + 3, stale.find('*', se + 3) - se - 3);
  stale.replace(se + 3, count.size(), "77");
  const std::string path = dir.File("stale.edi");
  WriteFileBytes(path, stale);
  Doc d;
  RecordingView view;
  d.doc.AddView(&view);
  ASSERT_TRUE(d.doc.OnOpenDocument(path));
  ASSERT_FALSE(AllFindings(*d.doc.GetFile()).empty());
  ASSERT_TRUE(d.doc.OnSaveDocument(path));
  const std::string saved = ReadFileBytes(path);
  EXPECT_EQ(saved, ReadFileBytes(Fixture("order.x12.edi")));
  EXPECT_EQ(d.doc.GetRawData(), saved);
  Doc fresh;
  ASSERT_TRUE(fresh.doc.OnOpenDocument(path));
  EXPECT_EQ(AllFindings(*d.doc.GetFile()), AllFindings(*fresh.doc.GetFile()));
  const CEDISeg* trailer = d.doc.GetFirstEnvelope()->GetFirstGroup()->GetFirstTransaction()->GetLastSegment();
  EXPECT_EQ(trailer->GetElement(0), count);
  EXPECT_NE(std::find(view.hints.begin(), view.hints.end(), UpdateHint::kHintRebuild), view.hints.end());

  // A clean file, edited: the model stands, and the bytes held are those written.
  view.hints.clear();
  CEDITxn* txn = d.doc.GetFirstEnvelope()->GetFirstGroup()->GetFirstTransaction();
  txn->GetFirstSegment()->GetNext()->SetElement(0, "01");
  d.doc.SetModifiedFlag(true);
  ASSERT_TRUE(d.doc.OnSaveDocument(path));
  EXPECT_EQ(d.doc.GetFirstEnvelope()->GetFirstGroup()->GetFirstTransaction(), txn);
  EXPECT_EQ(d.doc.GetRawData(), ReadFileBytes(path));
  EXPECT_NE(ReadFileBytes(path), saved);
  EXPECT_EQ(std::find(view.hints.begin(), view.hints.end(), UpdateHint::kHintRebuild), view.hints.end());
  EXPECT_NE(std::find(view.hints.begin(), view.hints.end(), UpdateHint::kHintRedraw), view.hints.end());
  d.doc.RemoveView(&view);
}

TEST(VeltraDocFiles, OpensEachStandardAndSavesItByteForByte) {
  for (const auto& c : kStandards) {
    SCOPED_TRACE(c.file);
    ScratchDir dir;
    Doc d;
    const std::string original = ReadFileBytes(Fixture(c.file));
    ASSERT_TRUE(d.doc.OnOpenDocument(Fixture(c.file))) << d.LastText();
    ASSERT_NE(d.doc.GetFile(), nullptr);
    EXPECT_EQ(d.doc.GetFile()->GetEnvelopeCount(), 1);
    EXPECT_EQ(d.doc.GetFirstEnvelope()->GetStandard(), c.standard);
    EXPECT_EQ(d.doc.GetRawData(), original);
    EXPECT_EQ(d.doc.GetPathName(), Fixture(c.file));
    EXPECT_FALSE(d.doc.IsModified());

    const std::string copy = dir.File("copy.edi");
    ASSERT_TRUE(d.doc.OnSaveDocument(copy));
    EXPECT_EQ(ReadFileBytes(copy), original);
  }
}

// Bytes the writers once lost: a released line feed or carriage return in an EDIFACT value (a line
// break in free text), and empty lines after the last HL7 message. Saved as opened, and saved after
// an edit elsewhere, the file keeps every one of them and opens again as the original did.
TEST(VeltraDocFiles, SaveKeepsReleasedLineEndsAndLinesAfterTheLastMessage) {
  const struct {
    const char* file;
    const char* from;  // an edit elsewhere in the file: this text ...
    const char* to;    // ... becomes this
  } cases[] = {
      {"edifact-released-line-ends.edi", "BGM+380+INV1+9'", "BGM+380+INV2+9'"},
      {"hl7-trailing-empty-lines-cr.hl7", "PID|1||12345^^^HOSP^MR||DOE^JOHN",
       "PID|1||12345^^^HOSP^MR||DOE^JANE"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.file);
    ScratchDir dir;
    const std::string original =
        ReadFileBytes(std::string(TARNIX_TEST_DIR) + "/../../engine/tests/roundtrip/" + c.file);
    const std::string path = dir.File(c.file);
    WriteFileBytes(path, original);
    Doc d;
    ASSERT_TRUE(d.doc.OnOpenDocument(path)) << d.LastText();
    const std::vector<std::string> findings =
        AllFindings(*d.doc.GetFile());  // the versions' (no dictionaries)
    EXPECT_LE(findings.size(), 1u);
    const std::string copy = dir.File("copy");
    ASSERT_TRUE(d.doc.OnSaveDocument(copy));
    EXPECT_EQ(ReadFileBytes(copy), original);

    std::string edited = original;
    const std::size_t at = edited.find(c.from);
    ASSERT_NE(at, std::string::npos);
    edited.replace(at, std::strlen(c.from), c.to);
    CEDISeg* seg =
        d.doc.GetFirstEnvelope()->GetFirstGroup()->GetFirstTransaction()->GetFirstSegment()->GetNext();
    if (c.file[0] == 'e')
      seg->SetElement(1, "INV2");
    else
      seg->SetValue(4, 1, 0, "JANE");
    d.doc.SetModifiedFlag(true);
    ASSERT_TRUE(d.doc.OnSaveDocument(copy));
    EXPECT_EQ(ReadFileBytes(copy), edited);
    Doc again;
    ASSERT_TRUE(again.doc.OnOpenDocument(copy)) << again.LastText();
    EXPECT_EQ(AllFindings(*again.doc.GetFile()), findings);
    EXPECT_EQ(again.doc.GetFile()->GetEnvelopeCount(), 1);
  }
}

// An interchange whose data ended before its GE and IEA opens with what it holds and the missing
// trailers as findings: saving the document gives back every byte of it and makes up no trailer.
TEST(VeltraDocFiles, SaveKeepsAnInterchangeCutOffBeforeItsTrailers) {
  ScratchDir dir;
  const std::string whole = ReadFileBytes(Fixture("order.x12.edi"));
  const std::string cut = whole.substr(0, whole.find("GE*"));
  ASSERT_LT(cut.size(), whole.size());
  const std::string path = dir.File("two.edi");
  WriteFileBytes(path, whole + cut);
  Doc d;
  ASSERT_TRUE(d.doc.OnOpenDocument(path)) << d.LastText();
  ASSERT_EQ(d.doc.GetFile()->GetEnvelopeCount(), 2);
  EXPECT_TRUE(d.doc.GetFile()->GetLastEnvelope()->IsTrailerMissing());
  EXPECT_TRUE(d.doc.GetFile()->GetUnreadTail().empty());

  const std::string copy = dir.File("copy.edi");
  ASSERT_TRUE(d.doc.OnSaveDocument(copy));
  EXPECT_EQ(ReadFileBytes(copy), whole + cut);
}

// Files that hold EDI the parse could not take whole: each opens (in the Text view when no
// interchange could be taken) with what the parse found, and a save gives back every byte.
TEST(VeltraDocFiles, DamagedEnvelopesOpenAndSaveEveryByte) {
  const std::string whole = ReadFileBytes(Fixture("order.x12.edi"));
  const std::size_t gs = whole.find("GS*");
  ASSERT_NE(gs, std::string::npos);
  std::string shortSender = whole;
  shortSender.erase(whole.find("*ZZ*") + 4, 1);  // ISA06 one byte short
  const struct {
    const char* name;
    std::string bytes;
    int envelopes;
    const char* listed;  // in the summary at open time
  } cases[] = {
      {"stray UNZ", whole.substr(0, gs) + "UNZ*1*1~\n" + whole.substr(gs), 1,
       "An envelope could not be completely parsed"},
      {"ISA06 one byte short", shortSender, 0, "at or near ISA06 (sender-id)"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ScratchDir dir;
    const std::string path = dir.File("damaged.edi");
    WriteFileBytes(path, c.bytes);
    Doc d;
    ASSERT_TRUE(d.doc.OnOpenDocument(path)) << d.LastText();
    EXPECT_EQ(d.doc.GetFile()->GetEnvelopeCount(), c.envelopes);
    ASSERT_FALSE(d.prompts.empty());
    EXPECT_NE(d.prompts[0].text.find(c.listed), std::string::npos) << d.prompts[0].text;
    for (const DocPrompt& p : d.prompts) {
      EXPECT_EQ(p.text.find("No EDI envelopes"), std::string::npos) << p.text;
    }
    if (c.envelopes == 0) {
      EXPECT_EQ(d.doc.GetViewMode(), kViewText);
    }
    const std::string copy = dir.File("copy.edi");
    ASSERT_TRUE(d.doc.OnSaveDocument(copy));
    EXPECT_EQ(ReadFileBytes(copy), c.bytes);
  }
}

// An interchange the model cannot write back as read (a segment outside of any transaction was
// dropped) saves as read; once edited, the save is refused with the reason before the file is
// touched.
TEST(VeltraDocFiles, EditedInterchangeKeptAsReadIsNotSaved) {
  ScratchDir dir;
  const std::string whole = ReadFileBytes(Fixture("order.x12.edi"));
  const std::size_t st = whole.find("ST*");
  ASSERT_NE(st, std::string::npos);
  const std::string bytes = whole.substr(0, st) + "XYZ*1~\n" + whole.substr(st);
  const std::string path = dir.File("stray.edi");
  WriteFileBytes(path, bytes);
  Doc d;
  ASSERT_TRUE(d.doc.OnOpenDocument(path)) << d.LastText();
  ASSERT_TRUE(d.doc.GetFirstEnvelope()->HasBytesAsRead());
  const std::string copy = dir.File("copy.edi");
  ASSERT_TRUE(d.doc.OnSaveDocument(copy));
  EXPECT_EQ(ReadFileBytes(copy), bytes);

  d.doc.GetFirstEnvelope()->SetProperty(EDIKey::kControl, "000000777");
  WriteFileBytes(copy, "before");
  d.prompts.clear();
  EXPECT_FALSE(d.doc.OnSaveDocument(copy));
  EXPECT_EQ(ReadFileBytes(copy), "before");
  ASSERT_FALSE(d.prompts.empty());
  EXPECT_NE(d.LastText().find("it would lose those segments"), std::string::npos) << d.LastText();
}

TEST(VeltraDocFiles, OpenBindsTheDictionariesOfEveryGroup) {
  // The fixtures are written against the build's test dictionaries.
  const dictmgr_test::ScopedRegistry registry;
  dictmgr_test::NameDataFolder(TARNIX_BUILD_DICTIONARY_DIR);
  CEDIDictionaryManager manager;
  manager.Initialize();
  for (const auto& c : kStandards) {
    if (!c.segments) continue;
    SCOPED_TRACE(c.file);
    Doc d(&manager);
    ASSERT_TRUE(d.doc.OnOpenDocument(Fixture(c.file)));
    const CEDIGrp* group = d.doc.GetFirstEnvelope()->GetFirstGroup();
    ASSERT_NE(group, nullptr);
    EXPECT_NE(group->GetDictionary(), nullptr);
    ASSERT_NE(group->GetFirstTransaction(), nullptr);
    EXPECT_NE(group->GetFirstTransaction()->GetDictionary(), nullptr);
    EXPECT_EQ(d.doc.GetViewMode(), kViewHtml);  // no dictionary problem switched to Text
  }
  // A version without a dictionary: one message on the group, and the Text view.
  ScratchDir dir;
  std::string edi = ReadFileBytes(Fixture("order.x12.edi"));
  edi.replace(edi.find("004010~"), 7, "009990~");
  WriteFileBytes(dir.File("future.edi"), edi);
  Doc d;
  ASSERT_TRUE(d.doc.OnOpenDocument(dir.File("future.edi")));
  const CEDIGrp* group = d.doc.GetFirstEnvelope()->GetFirstGroup();
  EXPECT_EQ(group->GetDictionary(), nullptr);
  ASSERT_NE(group->Messages().GetFirst(), nullptr);
  EXPECT_NE(group->Messages().GetFirst()->GetText().find("unsupported"), std::string::npos)
      << group->Messages().GetFirst()->GetText();
  EXPECT_EQ(d.doc.GetViewMode(), kViewText);
}

// The second segment of the first transaction: a body segment in every standard.
CEDISeg* BodySegment(const CVeltraDoc& doc) {
  CEDIEnv* env = doc.GetFirstEnvelope();
  if (!env || !env->GetFirstGroup() || !env->GetFirstGroup()->GetFirstTransaction()) return nullptr;
  CEDISeg* first = env->GetFirstGroup()->GetFirstTransaction()->GetFirstSegment();
  return first ? first->GetNext() : nullptr;
}

TEST(VeltraDocFiles, ModifiedDocumentSavesAndReopensWithTheChange) {
  for (const auto& c : kStandards) {
    if (!c.segments) continue;
    SCOPED_TRACE(c.file);
    ScratchDir dir;
    const std::string path = dir.File("work.edi");
    WriteFileBytes(path, ReadFileBytes(Fixture(c.file)));
    Doc d;
    ASSERT_TRUE(d.doc.OnOpenDocument(path));
    CEDISeg* seg = BodySegment(d.doc);
    ASSERT_NE(seg, nullptr);
    const std::string tag = seg->GetTag();
    seg->SetElement(1, "CHANGED4711");
    d.doc.SetModifiedFlag(true);
    ASSERT_TRUE(d.doc.OnSaveDocument(path));
    EXPECT_FALSE(d.doc.IsModified());
    EXPECT_NE(ReadFileBytes(path), ReadFileBytes(Fixture(c.file)));

    Doc again;
    ASSERT_TRUE(again.doc.OnOpenDocument(path));
    CEDISeg* reread = BodySegment(again.doc);
    ASSERT_NE(reread, nullptr);
    EXPECT_EQ(reread->GetTag(), tag);
    EXPECT_EQ(reread->GetElement(1), "CHANGED4711");
    EXPECT_EQ(again.doc.GetRawData(), ReadFileBytes(path));
  }
}

TEST(VeltraDocFiles, RefreshReparsesOnlyAModifiedModelThatNeedsIt) {
  Doc d;
  ASSERT_TRUE(d.doc.OnOpenDocument(Fixture("order.x12.edi")));
  RecordingView view;
  d.doc.AddView(&view);
  d.doc.OnViewRefresh();
  EXPECT_EQ(view.hints, std::vector<UpdateHint>{UpdateHint::kHintRedraw});

  CEDIFile* before = d.doc.GetFile();
  d.doc.GetFirstEnvelope()->SetProperty(EDIKey::kControl, "000000777");
  d.doc.SetModifiedFlag(true);
  d.doc.OnViewRefresh();  // not marked as needing it
  EXPECT_EQ(d.doc.GetFile(), before);

  d.doc.SetRefreshNeeded(true);
  view.hints.clear();
  d.doc.OnViewRefresh();
  EXPECT_NE(d.doc.GetFile(), before);
  EXPECT_EQ(d.doc.GetFirstEnvelope()->GetProperty(EDIKey::kControl), "000000777");
  EXPECT_NE(d.doc.GetRawData().find("000000777"), std::string::npos);
  EXPECT_EQ(view.hints, (std::vector<UpdateHint>{UpdateHint::kHintRebuild, UpdateHint::kHintSelectPath}));
  EXPECT_EQ(d.doc.GetSelectionPath(), "-");
  EXPECT_TRUE(d.doc.IsModified());
  EXPECT_FALSE(d.doc.IsRefreshNeeded());
}

TEST(VeltraDocFiles, ReloadReadsTheDiskAgain) {
  ScratchDir dir;
  const std::string path = dir.File("work.edi");
  WriteFileBytes(path, ReadFileBytes(Fixture("order.edifact.edi")));
  Doc d;
  ASSERT_TRUE(d.doc.OnOpenDocument(path));
  WriteFileBytes(path, ReadFileBytes(Fixture("order.x12.edi")));
  RecordingView view;
  d.doc.AddView(&view);
  d.doc.SetBusy(true);
  d.doc.OnFileReload();
  EXPECT_FALSE(d.doc.IsBusy());
  EXPECT_EQ(d.doc.GetFirstEnvelope()->GetStandard(), 1);
  EXPECT_EQ(view.hints, (std::vector<UpdateHint>{UpdateHint::kHintRebuild, UpdateHint::kHintSelectPath}));

  ::unlink(path.c_str());
  d.doc.OnFileReload();
  EXPECT_EQ(d.doc.GetRawLength(), 0u);
}

// Runs the document's parse work on this thread, recording the progress and cancelling at the
// `cancelAt`-th report (0: never).
struct Runner {
  int calls = 0;
  std::vector<int> percents;
  int cancelAt = 0;
  CVeltraDoc::WorkRunner Make() {
    return [this](const CBackgroundJob::Work& work) {
      ++calls;
      percents.clear();
      std::atomic<bool> cancel{false};
      work(
          [&](int percent) {
            percents.push_back(percent);
            if (cancelAt > 0 && static_cast<int>(percents.size()) >= cancelAt) cancel.store(true);
          },
          cancel);
      return !cancel.load();
    };
  }
};

TEST(VeltraDocFiles, TheParseReportsItsProgressThroughTheRunner) {
  ScratchDir dir;
  const std::string path = dir.File("orders.edi");
  WriteFileBytes(path, ManyX12Orders(3, 2000));
  const dictmgr_test::ScopedRegistry registry;
  dictmgr_test::NameDataFolder(TARNIX_BUILD_DICTIONARY_DIR);
  CEDIDictionaryManager manager;
  manager.Initialize();
  Doc d(&manager);
  Runner runner;
  d.doc.SetWorkRunner(runner.Make());
  ASSERT_TRUE(d.doc.OnOpenDocument(path)) << d.LastText();
  EXPECT_EQ(runner.calls, 1);
  EXPECT_FALSE(d.doc.WasParseCancelled());
  ASSERT_EQ(d.doc.GetFile()->GetEnvelopeCount(), 3);
  for (const CEDIEnv* env = d.doc.GetFirstEnvelope(); env; env = env->GetNext()) {
    EXPECT_EQ(env->GetFirstGroup()->GetTransactionCount(), 2000);
    EXPECT_NE(env->GetFirstGroup()->GetDictionary(), nullptr);  // bound in the work
  }
  EXPECT_EQ(d.doc.GetRawData(), ReadFileBytes(path));
  // The parse by bytes (several reports), then binding: rising to 100.
  ASSERT_GE(runner.percents.size(), 4u);
  EXPECT_EQ(runner.percents.front(), 0);
  EXPECT_EQ(runner.percents.back(), 100);
  for (std::size_t i = 1; i < runner.percents.size(); ++i) EXPECT_GE(runner.percents[i], runner.percents[i - 1]) << i;
}

TEST(VeltraDocFiles, TheParseRunsOnAWorkerThread) {
  ScratchDir dir;
  const std::string path = dir.File("orders.edi");
  WriteFileBytes(path, ManyX12Orders(1, 3000));
  Doc d;
  std::thread::id worker;
  d.doc.SetWorkRunner([&](const CBackgroundJob::Work& work) {
    CBackgroundJob job([&](const JobProgress& progress, const std::atomic<bool>& cancel) {
      worker = std::this_thread::get_id();
      work(progress, cancel);
    });
    job.Wait();
    EXPECT_EQ(job.GetProgress(), 100);
    return !job.IsCancelled();
  });
  ASSERT_TRUE(d.doc.OnOpenDocument(path)) << d.LastText();
  EXPECT_NE(worker, std::this_thread::get_id());
  EXPECT_EQ(d.doc.GetFirstEnvelope()->GetFirstGroup()->GetTransactionCount(), 3000);
  EXPECT_FALSE(d.doc.WasParseCancelled());
}

TEST(VeltraDocFiles, ACancelledParseLeavesTheDocumentAsItWas) {
  ScratchDir dir;
  const std::string path = dir.File("orders.edi");
  const std::string bytes = ManyX12Orders(3, 2000);
  WriteFileBytes(path, bytes);
  // The reports of a whole run: the parse's up to 70, then one per interchange bound.
  Runner counter;
  {
    Doc whole;
    whole.doc.SetWorkRunner(counter.Make());
    ASSERT_TRUE(whole.doc.OnOpenDocument(path));
  }
  const auto firstBinding = std::find_if(counter.percents.begin(), counter.percents.end(), [](int p) { return p > 70; });
  ASSERT_NE(firstBinding, counter.percents.end());
  const int bindingReport = static_cast<int>(firstBinding - counter.percents.begin()) + 1;
  // Cancelled at the first report (before any interchange), inside the parse, after the
  // first interchange was bound.
  for (int cancelAt : {1, 3, bindingReport}) {
    SCOPED_TRACE(cancelAt);
    Runner runner;
    runner.cancelAt = cancelAt;
    Doc fresh;
    fresh.doc.SetWorkRunner(runner.Make());
    // Opening: no document, nothing told.
    EXPECT_FALSE(fresh.doc.OnOpenDocument(path));
    EXPECT_TRUE(fresh.doc.WasParseCancelled());
    EXPECT_EQ(fresh.doc.GetFile(), nullptr);
    EXPECT_EQ(fresh.doc.GetRawLength(), 0u);
    EXPECT_TRUE(fresh.prompts.empty());

    // Reloading and refreshing an open document: its model, bytes and flags stay.
    Doc open;
    Runner never;
    open.doc.SetWorkRunner(never.Make());
    ASSERT_TRUE(open.doc.OnOpenDocument(path));
    CEDIFile* model = open.doc.GetFile();
    open.doc.GetFirstEnvelope()->SetProperty(EDIKey::kControl, "000000777");
    open.doc.SetModifiedFlag(true);
    open.doc.SetRefreshNeeded(true);
    open.doc.SetWorkRunner(runner.Make());
    RecordingView view;
    open.doc.AddView(&view);
    open.doc.OnViewRefresh();
    EXPECT_EQ(open.doc.GetFile(), model);
    EXPECT_TRUE(open.doc.IsModified());
    EXPECT_TRUE(open.doc.IsRefreshNeeded());
    open.doc.OnFileReload();
    EXPECT_EQ(open.doc.GetFile(), model);
    EXPECT_EQ(open.doc.GetFirstEnvelope()->GetProperty(EDIKey::kControl), "000000777");
    EXPECT_EQ(open.doc.GetRawData(), bytes);
    EXPECT_TRUE(open.doc.IsModified());
    EXPECT_EQ(view.hints, (std::vector<UpdateHint>{UpdateHint::kHintRedraw, UpdateHint::kHintRedraw}));
    open.doc.RemoveView(&view);
  }
}

// A multipart message (text and the EDI, as the program mails it) opens on its EDI part; saved
// under ".mim" it keeps the text part and the boundaries around the EDI.
TEST(VeltraDocFiles, MultipartMimeFileOpensOnItsEdiPart) {
  ScratchDir dir;
  std::string edi = ReadFileBytes(Fixture("order.x12.edi"));
  edi.erase(std::remove(edi.begin(), edi.end(), '\n'), edi.end());  // (no line ends: the re-wrap adds no CR)
  MailMessageFields fields;
  fields.to = "buyer@example.com";
  fields.from = "seller@example.com";
  fields.subject = "Orders";
  fields.attachmentName = "data.edi";
  fields.contentType = MailContentType(1);
  fields.messageText = "Orders of today.";
  std::string message;
  for (const char c : ComposeMailMessage(fields, edi)) message += c == '\n' ? std::string("\r\n") : std::string(1, c);
  const std::string mim = dir.File("in.mim");
  WriteFileBytes(mim, message);
  Doc d;
  ASSERT_TRUE(d.doc.OnOpenDocument(mim)) << d.LastText();
  EXPECT_TRUE(d.doc.IsMimeWrapped());
  EXPECT_EQ(d.doc.GetRawData(), edi);
  EXPECT_EQ(d.doc.GetFile()->GetEnvelopeCount(), 1);
  const std::string out = dir.File("out.mim");
  ASSERT_TRUE(d.doc.OnSaveDocument(out));
  EXPECT_EQ(ReadFileBytes(out), message);
}

TEST(VeltraDocFiles, MimeFileIsUnwrappedAndWrappedAgain) {
  ScratchDir dir;
  const std::string edi = ReadFileBytes(Fixture("order.x12.edi"));
  const std::string header = "From: partner@example.com\nContent-Type: application/edi-x12\nContent-Transfer-Encoding: Base64\n";
  const std::string mim = dir.File("in.mim");
  WriteFileBytes(mim, header + "\n" + EncodeBase64Text(edi, false));
  Doc d;
  ASSERT_TRUE(d.doc.OnOpenDocument(mim)) << d.LastText();
  EXPECT_TRUE(d.doc.IsMimeWrapped());
  EXPECT_EQ(d.doc.GetMimeHeader(), header);
  EXPECT_EQ(d.doc.GetRawData(), edi);
  EXPECT_EQ(d.doc.GetFile()->GetEnvelopeCount(), 1);

  // Saved under ".mim": the header, a blank line and the EDI in base64 again.
  const std::string out = dir.File("out.mim");
  ASSERT_TRUE(d.doc.OnSaveDocument(out));
  std::string gotHeader, body;
  UnwrapMime(ReadFileBytes(out), gotHeader, body);
  EXPECT_EQ(gotHeader, header);
  Doc again;
  ASSERT_TRUE(again.doc.OnOpenDocument(out));
  EXPECT_EQ(again.doc.GetFirstEnvelope()->GetProperty(EDIKey::kControl), d.doc.GetFirstEnvelope()->GetProperty(EDIKey::kControl));

  // Any other extension, ".MIM" included, writes plain EDI.
  for (const char* name : {"out.edi", "out.MIM"}) {
    SCOPED_TRACE(name);
    ASSERT_TRUE(d.doc.OnSaveDocument(dir.File(name)));
    EXPECT_EQ(ReadFileBytes(dir.File(name)), edi);
  }

  // A folder named like a MIME file does not make its files MIME.
  ASSERT_EQ(::mkdir(dir.File("mail.mim").c_str(), 0700), 0);
  const std::string inside = dir.File("mail.mim/order.edi");
  WriteFileBytes(inside, edi);
  Doc plain;
  ASSERT_TRUE(plain.doc.OnOpenDocument(inside));
  EXPECT_FALSE(plain.doc.IsMimeWrapped());
}

TEST(VeltraDocFiles, DataWithoutEnvelopesIsRefused) {
  ScratchDir dir;
  // Text without an interchange says so; bytes that are no text (or none) get one box that
  // names the file and the reason.
  const struct {
    const char* name;
    std::string bytes;
    int view;
    const char* reason;  // null: the text's own message
  } cases[] = {
      {"text", ReadFileBytes(Fixture("notes.txt")), kViewText, nullptr},
      {"binary", std::string("\x89PNG\r\n\x1a\n\0\0", 10), kViewHex, "it holds binary data, not EDI text"},
      {"empty", "", kViewText, "the file is empty"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string path = dir.File(c.name);
    WriteFileBytes(path, c.bytes);
    Doc d;
    EXPECT_FALSE(d.doc.OnOpenDocument(path));
    ASSERT_FALSE(d.prompts.empty());
    if (c.reason) {
      EXPECT_EQ(d.prompts.size(), 1u) << "one box";
      EXPECT_EQ(d.prompts.back().text, "Could not open '" + path + "': " + c.reason + ".");
    } else {
      EXPECT_EQ(d.prompts.back().text, "No EDI envelopes were found in the data.");
    }
    EXPECT_EQ(d.prompts.back().icon, DocIcon::Error);
    EXPECT_EQ(d.doc.GetViewMode(), c.view);
    EXPECT_EQ(d.doc.GetRawData(), c.bytes);
  }
  // Quiet: nothing shown, the text kept for the log.
  Doc quiet;
  EXPECT_FALSE(quiet.doc.OpenFile(Fixture("notes.txt"), true, true));
  EXPECT_TRUE(quiet.prompts.empty());
  EXPECT_EQ(quiet.doc.GetLastMessage(), "No EDI envelopes were found in the data.");
  EXPECT_EQ(quiet.doc.GetViewMode(), kViewHtml);  // batch keeps the view
}

TEST(VeltraDocFiles, MissingFilesAreReported) {
  Doc d;
  EXPECT_FALSE(d.doc.OnOpenDocument("/nonexistent-of-tarnix/a.edi"));
  EXPECT_EQ(d.LastText(), "Could not open '/nonexistent-of-tarnix/a.edi'");
  EXPECT_FALSE(d.doc.OnOpenDocument("/nonexistent-of-tarnix/a.mim"));
  EXPECT_EQ(d.LastText(), "Could not open '/nonexistent-of-tarnix/a.mim'.");
}

TEST(VeltraDocFiles, LargeFilesAskBeforeTheHtmlView) {
  ScratchDir dir;
  const struct {
    const char* name;
    std::size_t size;
    DocAnswer answer;
    bool asked;
    int view;
  } cases[] = {
      {"exactly the limit", 1000000, DocAnswer::Yes, false, kViewHtml},
      {"one above, yes", 1000001, DocAnswer::Yes, true, kViewEdit},
      {"one above, no", 1000001, DocAnswer::No, true, kViewHtml},
      {"one above, cancel", 1000001, DocAnswer::Cancel, true, kViewHtml},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string path = dir.File("big.edi");
    WriteFileBytes(path, std::string(c.size, 'A'));
    Doc d;
    d.answer = c.answer;
    d.doc.OnOpenDocument(path);
    const bool asked = !d.prompts.empty() && d.prompts.front().buttons == DocButtons::YesNoCancel;
    EXPECT_EQ(asked, c.asked);
    if (c.answer == DocAnswer::Cancel) {
      EXPECT_EQ(d.prompts.size(), 1u);  // nothing parsed
    }
    if (c.view == kViewEdit) {
      ASSERT_FALSE(d.viewCommands.empty());
      EXPECT_EQ(d.viewCommands.front(), kViewEdit);
    }
  }
  // A batch load switches to Edit without asking.
  const std::string path = dir.File("big.edi");
  WriteFileBytes(path, std::string(1000001, 'A'));
  Doc batch;
  batch.doc.OpenFile(path, true, true);
  EXPECT_TRUE(batch.prompts.empty());
  EXPECT_EQ(batch.doc.GetViewMode(), kViewEdit);
}

TEST(VeltraDocFiles, SaveFailureKeepsTheFileAndTheModifiedFlag) {
  ScratchDir dir;
  const std::string path = dir.File("keep.edi");
  const std::string original = ReadFileBytes(Fixture("order.x12.edi"));
  WriteFileBytes(path, original);
  Doc d;
  ASSERT_TRUE(d.doc.OnOpenDocument(path));
  d.doc.GetFirstEnvelope()->SetProperty(EDIKey::kControl, "000000999");
  d.doc.SetModifiedFlag(true);
  bool saved = false;
  {
    ScopedOverride rename(GetSafeSaveCalls().rename, [](const char*, const char*) {
      errno = EROFS;
      return -1;
    });
    saved = d.doc.OnSaveDocument(path);
  }
  EXPECT_FALSE(saved);
  EXPECT_TRUE(d.doc.IsModified());
  EXPECT_EQ(ReadFileBytes(path), original);
  EXPECT_EQ(d.LastText(), "Could not save '" + path + "': Read-only file system.");
  EXPECT_EQ(d.prompts.back().icon, DocIcon::Error);
}

// A file of many orders opened, its first control number changed so that the model and the disk
// differ: the bytes on the disk and those the model writes.
struct ChangedOrders {
  ChangedOrders() : path(dir.File("orders.edi")) {
    WriteFileBytes(path, ManyX12Orders(1, 20000));
    opened = d.doc.OnOpenDocument(path);
    if (!opened) return;
    d.doc.GetFirstEnvelope()->SetProperty(EDIKey::kControl, "000000999");
    original = ReadFileBytes(path);
    model = d.doc.WriteModel();
  }
  ScratchDir dir;
  std::string path;
  Doc d;
  bool opened = false;
  std::string original;
  std::string model;
};

// A save runs its writing through the save runner: run on a worker thread to its end, it writes
// the model's bytes and clears the modified flag; cancelled while it writes (the runner sets the
// flag once the writing has begun), it leaves the file as it was, the document modified and
// nothing told; cancelled before, likewise.
TEST(VeltraDocFiles, TheSaveRunsThroughTheRunnerAndACancelKeepsTheFile) {
  ChangedOrders orders;
  ASSERT_TRUE(orders.opened) << orders.d.LastText();
  auto& [dir, path, d, opened, original, model] = orders;
  ASSERT_NE(model, original);
  struct Case {
    const char* name;
    int cancelAt;  // the progress figure from which the runner cancels; -1 never
  };
  for (const Case c : {Case{"before", 0}, Case{"while writing", 60}, Case{"never", -1}}) {
    SCOPED_TRACE(c.name);
    std::thread::id worker;
    std::string runPath;
    d.doc.SetSaveRunner([&](const std::string& target, const CBackgroundJob::Work& work) {
      runPath = target;
      std::atomic<bool> cancel{c.cancelAt == 0};
      CBackgroundJob job([&](const JobProgress&, const std::atomic<bool>&) {
        worker = std::this_thread::get_id();
        work([&](int percent) { if (c.cancelAt >= 0 && percent >= c.cancelAt) cancel = true; }, cancel);
      });
      job.Wait();
      return !cancel.load();
    });
    d.doc.SetModifiedFlag(true);
    const std::size_t told = d.prompts.size();
    const bool saved = d.doc.OnSaveDocument(path);
    EXPECT_EQ(runPath, path);
    EXPECT_NE(worker, std::this_thread::get_id());
    EXPECT_EQ(d.prompts.size(), told);
    EXPECT_EQ(saved, c.cancelAt < 0);
    EXPECT_EQ(d.doc.IsModified(), c.cancelAt >= 0);
    EXPECT_EQ(ReadFileBytes(path), c.cancelAt < 0 ? model : original);
    EXPECT_EQ(testing::CountEntries(dir.path()), 1u);  // no temporary file left
  }
}

// The save writes the model to its file as the engine makes it, asking after each piece whether
// to go on: its first ask comes at the start (not once the whole model is made), its reports
// rise with the bytes written, and a cancel at the first ask is taken there: nothing more is
// asked or written, the file is as it was and no temporary file is left.
TEST(VeltraDocFiles, TheSaveAsksForACancelWhileTheModelIsWritten) {
  ChangedOrders orders;
  ASSERT_TRUE(orders.opened) << orders.d.LastText();
  auto& [dir, path, d, opened, original, model] = orders;
  ASSERT_GT(model.size(), std::size_t{1} << 20);
  for (const bool cancelAtFirst : {true, false}) {
    SCOPED_TRACE(cancelAtFirst ? "cancelled at the first ask" : "run to its end");
    std::vector<int> reports;
    static std::atomic<std::size_t> bytesWritten;
    bytesWritten = 0;
    ScopedOverride write(GetSafeSaveCalls().write, [](int fd, const void* buf, size_t n) -> ssize_t {
      bytesWritten += n;
      return ::write(fd, buf, n);
    });
    d.doc.SetSaveRunner([&](const std::string&, const CBackgroundJob::Work& work) {
      std::atomic<bool> cancel{false};
      work(
          [&](int percent) {
            reports.push_back(percent);
            if (cancelAtFirst) cancel = true;
          },
          cancel);
      return !cancel.load();
    });
    d.doc.SetModifiedFlag(true);
    const bool saved = d.doc.OnSaveDocument(path);
    ASSERT_FALSE(reports.empty());
    EXPECT_LT(reports.front(), 10);
    EXPECT_TRUE(std::is_sorted(reports.begin(), reports.end()));
    if (cancelAtFirst) {
      EXPECT_FALSE(saved);
      EXPECT_EQ(reports.size(), 1u);
      EXPECT_EQ(bytesWritten.load(), 0u);
      EXPECT_TRUE(d.doc.IsModified());
      EXPECT_TRUE(ReadFileBytes(path) == original);
    } else {
      EXPECT_TRUE(saved);
      EXPECT_GT(reports.size(), model.size() / (std::size_t{128} << 10));
      EXPECT_EQ(bytesWritten.load(), model.size());
      EXPECT_FALSE(d.doc.IsModified());
      EXPECT_TRUE(ReadFileBytes(path) == model);
    }
    EXPECT_EQ(testing::CountEntries(dir.path()), 1u);  // no temporary file left
  }
}

// What a save into a folder the user may not write to did, as a child process reports it.
enum ReadOnlySaveOutcome { kRefusedWithMessage = 10, kSaved = 11, kRefusedSilently = 12, kNoUser = 13 };

// Saves the modified document into its read-only folder in a child process. A root run
// first takes the identity of an unprivileged user there, since root may write anywhere.
int SaveIntoReadOnlyFolder(Doc& d, const std::string& path) {
  const pid_t child = ::fork();
  if (child == 0) {
    if (::geteuid() == 0 && (::setegid(65534) != 0 || ::seteuid(65534) != 0)) ::_exit(kNoUser);
    const bool saved = d.doc.OnSaveDocument(path);
    const bool told = d.LastText().rfind("Could not save '" + path + "': ", 0) == 0;
    ::_exit(saved ? kSaved : told ? kRefusedWithMessage : kRefusedSilently);
  }
  int status = 0;
  if (child < 0 || ::waitpid(child, &status, 0) != child || !WIFEXITED(status)) return -1;
  return WEXITSTATUS(status);
}

TEST(VeltraDocFiles, SaveIntoAReadOnlyFolderFailsAndKeepsTheOriginal) {
  ScratchDir dir;
  const std::string folder = dir.File("locked");
  ASSERT_EQ(::mkdir(folder.c_str(), 0700), 0);
  const std::string path = folder + "/order.edi";
  const std::string original = ReadFileBytes(Fixture("order.x12.edi"));
  WriteFileBytes(path, original);
  Doc d;
  ASSERT_TRUE(d.doc.OnOpenDocument(path));
  d.doc.GetFirstEnvelope()->SetProperty(EDIKey::kControl, "000000555");
  d.doc.SetModifiedFlag(true);
  // Readable and searchable by everybody, writable by nobody.
  ASSERT_EQ(::chmod(dir.path().c_str(), 0755), 0);
  ASSERT_EQ(::chmod(folder.c_str(), 0555), 0);
  ::chmod(path.c_str(), 0444);

  EXPECT_EQ(SaveIntoReadOnlyFolder(d, path), kRefusedWithMessage);
  EXPECT_EQ(ReadFileBytes(path), original);
  EXPECT_EQ(testing::CountEntries(folder), 1u);  // no temporary file left behind
  ::chmod(folder.c_str(), 0700);
}

TEST(VeltraDocFiles, SaveToAPathThatCannotExistFails) {
  ScratchDir dir;
  WriteFileBytes(dir.File("plain"), "not a folder");
  Doc d;
  ASSERT_TRUE(d.doc.OnOpenDocument(Fixture("order.x12.edi")));
  for (const std::string& path : {dir.File("plain/order.edi"), dir.File("missing/order.edi")}) {
    SCOPED_TRACE(path);
    d.doc.SetModifiedFlag(true);
    EXPECT_FALSE(d.doc.OnSaveDocument(path));
    EXPECT_TRUE(d.doc.IsModified());
    EXPECT_EQ(d.LastText().rfind("Could not save '" + path + "': ", 0), 0u) << d.LastText();
  }
  EXPECT_EQ(ReadFileBytes(dir.File("plain")), "not a folder");
}

TEST(VeltraDocFiles, SaveAsMovesTheDocumentButAnXmlExportDoesNot) {
  ScratchDir dir;
  Doc d;
  ASSERT_TRUE(d.doc.OnOpenDocument(Fixture("order.x12.edi")));
  const std::string xml = dir.File("order.xml");
  ASSERT_TRUE(d.doc.SaveAs(xml, true));
  EXPECT_FALSE(d.doc.IsSavingAsXml());
  EXPECT_EQ(d.doc.GetPathName(), Fixture("order.x12.edi"));
  const std::string exported = ReadFileBytes(xml);
  EXPECT_EQ(exported.find("<?xml"), 0u);
  EXPECT_NE(exported.find("<Interchange"), std::string::npos);
  EXPECT_NE(exported.find("PO123"), std::string::npos);
  // Every line ends in CR LF.
  for (std::size_t lf = exported.find('\n'); lf != std::string::npos; lf = exported.find('\n', lf + 1)) {
    ASSERT_GT(lf, 0u);
    ASSERT_EQ(exported[lf - 1], '\r') << "line end at " << lf;
  }

  const std::string edi = dir.File("moved.edi");
  ASSERT_TRUE(d.doc.SaveAs(edi, false));
  EXPECT_EQ(d.doc.GetPathName(), edi);
  EXPECT_EQ(d.doc.GetTitle(), "moved.edi");
  EXPECT_EQ(ReadFileBytes(edi), ReadFileBytes(Fixture("order.x12.edi")));
}

TEST(VeltraDocFiles, MailbagStaysAMailbagOnlyWhenTheUserSaysSo) {
  ScratchDir dir;
  const std::string original = ReadFileBytes(Fixture("mailbag.edi"));
  Doc keep;
  ASSERT_TRUE(keep.doc.OnOpenDocument(Fixture("mailbag.edi"))) << keep.LastText();
  ASSERT_TRUE(keep.doc.GetFile()->IsMailbag());
  keep.answer = DocAnswer::Yes;
  keep.prompts.clear();
  ASSERT_TRUE(keep.doc.OnSaveDocument(dir.File("kept.edi")));
  ASSERT_EQ(keep.prompts.size(), 1u);
  EXPECT_EQ(keep.prompts[0].buttons, DocButtons::YesNo);
  EXPECT_EQ(keep.prompts[0].preset, DocAnswer::No);
  EXPECT_EQ(ReadFileBytes(dir.File("kept.edi")).rfind("IH*", 0), 0u);

  Doc plain;
  ASSERT_TRUE(plain.doc.OnOpenDocument(Fixture("mailbag.edi")));
  plain.answer = DocAnswer::No;
  plain.prompts.clear();
  ASSERT_TRUE(plain.doc.OnSaveDocument(dir.File("plain.edi")));
  EXPECT_EQ(ReadFileBytes(dir.File("plain.edi")), ReadFileBytes(Fixture("order.x12.edi")));
  ASSERT_TRUE(plain.doc.OnSaveDocument(dir.File("again.edi")));
  EXPECT_EQ(plain.prompts.size(), 1u);  // asked once only
  (void)original;

  // A mailbag header without interchanges opens, in the Text view.
  Doc empty;
  EXPECT_TRUE(empty.doc.OnOpenDocument(Fixture("mailbag-empty.edi")));
  EXPECT_EQ(empty.doc.GetViewMode(), kViewText);
}

// A client that keeps the message it was given.
class FakeClient : public IMailClient {
 public:
  bool SendMail(const MailSession&, const std::string&, const std::string&, const std::string& path) override {
    message = ReadFileBytes(path);
    return true;
  }
  std::string GetLastReply() const override { return "250 Ok"; }
  std::vector<std::string> GetTranscript() const override { return {}; }
  std::string message;
};

TEST(VeltraDocFiles, SendAttachesTheEdiInBase64) {
  MailMessageFields fields;
  fields.to = "to@example.com";
  fields.from = "from@example.com";
  fields.subject = "EDI Data";
  fields.attachmentName = "data.edi";
  MailSession session;

  Doc empty;
  FakeClient none;
  EXPECT_EQ(empty.doc.SendEdi(none, fields, session, false), kMailFailed);
  EXPECT_EQ(empty.LastText(), "You must have at least one envelope to send.");
  EXPECT_EQ(empty.prompts.back().caption, "Corvane Tarnwell");

  Doc d;
  ASSERT_TRUE(d.doc.OnOpenDocument(Fixture("order.edifact.edi")));
  d.answer = DocAnswer::Yes;  // send even when the data has errors
  FakeClient client;
  EXPECT_EQ(d.doc.SendEdi(client, fields, session, false), 0);
  EXPECT_NE(client.message.find("Content-Type: application/edifact; name=\"data.edi\"\n"), std::string::npos);
  EXPECT_NE(client.message.find(EncodeBase64Text(d.doc.WriteModel(), false)), std::string::npos);
}

}  // namespace
}  // namespace tarn
