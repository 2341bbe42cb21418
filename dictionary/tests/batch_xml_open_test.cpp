// The batch XML job opens its file without keeping a copy of the bytes: the model is parsed from
// the file itself. Its export, and everything the model keeps as read (text between
// interchanges, an interchange the parse could not use), must be what a document that kept its
// bytes gives, for every sample and for damaged files; the export's CR LF line ends, written as
// it is made, must be those of the whole LF export converted afterwards.
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

#include "document/veltra_doc.h"
#include "dictionary/tests/ack_readback.h"
#include "engine/edi_stream.h"
#include "dictionary/tests/xml_line_ends.h"

namespace {

using ack_test::ReadAll;

// What an open gives: whether it opened, the byte copy kept, the XML export as the batch job
// saves it and the model written back.
struct Opened {
  bool opened = false;
  std::string raw;
  bool exported = false;
  std::string xml;
  std::string written;
  std::string unreadTail;
  std::string lfExport;  // CEDIFile::WriteXml's text, for the line-end check
};

class BatchXmlOpen : public ack_test::ShippedAckReadBack {
 protected:
  Opened Open(const std::string& source, bool keepBytes, const std::string& name) {
    Opened o;
    tarn::CVeltraDoc doc(manager_.get());
    doc.SetKeepBytesOnOpen(keepBytes);
    o.opened = doc.OpenFile(source, true, true);
    o.raw = doc.GetRawData();
    if (!doc.GetFile()) return o;
    const std::string target = scratch_ / (name + (keepBytes ? ".kept.xml" : ".read.xml"));
    std::string error;
    o.exported = doc.SaveXmlExport(target, error);
    o.xml = ReadAll(target);
    // Before the model is written back: writing puts computed counts into trailers (MTR).
    CFileStream lf;
    lf.OpenMemoryOutput(o.lfExport);
    doc.GetFile()->WriteXml(lf, nullptr, nullptr);
    lf.Close();
    o.written = doc.WriteModel();
    o.unreadTail = doc.GetFile()->GetUnreadTail();
    return o;
  }

  // Both ways of opening give the same model and export; the export is the converted LF text.
  void ExpectSameWithoutBytes(const std::string& source, const std::string& name) {
    SCOPED_TRACE(name);
    const Opened kept = Open(source, true, name);
    const Opened read = Open(source, false, name);
    EXPECT_EQ(read.opened, kept.opened);
    EXPECT_EQ(kept.raw, ReadAll(source));
    EXPECT_TRUE(read.raw.empty()) << "the job kept " << read.raw.size() << " bytes";
    EXPECT_EQ(read.exported, kept.exported);
    EXPECT_TRUE(read.xml == kept.xml) << "exports differ (" << read.xml.size() << " / " << kept.xml.size() << " bytes)";
    EXPECT_TRUE(read.written == kept.written) << "models written back differ";
    EXPECT_EQ(read.unreadTail, kept.unreadTail);
    if (kept.exported) {
      EXPECT_TRUE(kept.xml == xml_test::EveryLfAsCrLf(kept.lfExport)) << "line ends differ from the converted export";
    }
  }
};

TEST_F(BatchXmlOpen, EverySampleExportsTheSameWithoutTheByteCopy) {
  const std::filesystem::path dir = samples::Dir();
  if (!std::filesystem::exists(dir / "MANIFEST.tsv")) GTEST_FAIL() << "no samples at " << dir;
  int exported = 0;
  for (const std::string& name : samples::Files(dir)) {
    std::string flat = name;
    for (char& c : flat) c = c == '/' ? '_' : c;
    ExpectSameWithoutBytes((dir / name).string(), flat);
    exported += Open((dir / name).string(), false, flat + ".count").exported ? 1 : 0;
  }
  EXPECT_GT(exported, 40);  // the table ran over the samples, not over files that failed to open
}

// Text before the first interchange and between two, an interchange with a stale count (error
// blocks in the export), values with a bare LF, a CR and control bytes, and a last interchange
// cut off inside a segment: the parse keeps what it read of it, and the segment cut short as the
// unread tail, read back from the file when no byte copy is kept.
const char kDamaged[] =
    "junk before the first interchange\n"
    "ISA*00*          *00*          *ZZ*SENDERID       *ZZ*RECEIVERID     *261213*1200*U*00401*000000001*0*P*:~\n"
    "GS*PO*SENDER*RECEIVER*20261213*1200*1*X*004010~\n"
    "ST*850*0001~\nBEG*00*SA*PO-1\nLINE TWO**20261213~\nREF*DP*A\rB\x01" "C~\nSE*9*0001~\n"
    "GE*1*1~\nIEA*1*000000001~\n"
    "paid by VISA card\n"
    "ISA*00*          *00*          *ZZ*SENDERID       *ZZ*RECEIVERID     *261213*1200*U*00401*000000002*0*P*:~\n"
    "GS*PO*SENDER*RECEIVER*20261213*1200*2*X*004010~\n"
    "ST*850*0002~\nBEG*00*SA*PO-2**20261213~\nSE*3*0002~\n"
    "GE*1*2~\nIEA*1*000000002~\n"
    "ISA*00*          *00*          *ZZ*SENDERID       *ZZ*RECEIVERID     *261213*1200*U*00401*000000003*0*P*:~\n"
    "GS*PO*SENDER*RECEIVER*20261213*1200*3*X*004010~\n"
    "ST*850*0003~\nBEG*00*SA*PO-3**2026";

TEST_F(BatchXmlOpen, DamagedAndUnreadInterchangesExportAsBefore) {
  const std::string source = WriteSource("damaged.edi", kDamaged);
  ExpectSameWithoutBytes(source, "damaged");
  const Opened read = Open(source, false, "damaged.check");
  ASSERT_TRUE(read.exported);
  EXPECT_NE(read.xml.find("<Error type=\"MESSAGE\""), std::string::npos);  // the stale count
  EXPECT_NE(read.xml.find("PO-1\r\nLINE TWO"), std::string::npos);         // a line feed of content
  EXPECT_NE(read.xml.find("A&#13;B&#xE001;C"), std::string::npos);
  EXPECT_EQ(read.unreadTail, "BEG*00*SA*PO-3**2026");
  EXPECT_NE(read.written.find("paid by VISA card"), std::string::npos);
  EXPECT_EQ(read.written.substr(read.written.size() - read.unreadTail.size()), read.unreadTail);
}

// A pipe cannot be read twice: the parse reads it into memory all the same.
TEST_F(BatchXmlOpen, APipeIsReadIntoMemory) {
  const std::string fifo = scratch_ / "pipe.edi";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  std::thread writer([&] { std::ofstream(fifo, std::ios::binary) << kDamaged; });
  tarn::CVeltraDoc doc(manager_.get());
  doc.SetKeepBytesOnOpen(false);
  const bool opened = doc.OpenFile(fifo, true, true);
  writer.join();
  ASSERT_TRUE(opened);
  EXPECT_EQ(doc.GetRawData(), kDamaged);
  ASSERT_NE(doc.GetFile(), nullptr);
  EXPECT_EQ(doc.GetFile()->GetEnvelopeCount(), 3);
  EXPECT_NE(doc.WriteModel().find("BEG*00*SA*PO-2"), std::string::npos);
}

}  // namespace
