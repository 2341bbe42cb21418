// The XML export into a file: a write that fails is reported, and the stored text is the
// document with every line end stored as CR LF (error-block lines as CR CR LF).
#include <gtest/gtest.h>

#include <string>

#include "engine/edi_env.h"
#include "engine/edi_file.h"
#include "engine/edi_stream.h"
#include "dictionary/edi_xml_export.h"
#include "engine/tests/samples_util.h"
#include "common/tests/scratch.h"

namespace {

CEDIFile& ParseInto(CEDIFile& file, const std::string& text) {
  CFileStream in;
  in.OpenMemory(text);
  file.Parse(in, -1);
  return file;
}

const char kFile[] =
    "ISA*00*          *00*          *ZZ*SENDERID       *ZZ*RECEIVERID     *261213*1200*U*00401*000000001*0*P*>~\n"
    "GS*PO*SENDER*RECEIVER*20261213*1200*1*X*004010~\nST*850*0001~\nBEG*00*SA*A<B&C**20261213~\nSE*9*0001~\n"
    "GE*1*1~\nIEA*1*000000001~\n";

TEST(XmlExportFile, WriteFailuresAreReported) {
  CEDIFile file;
  ParseInto(file, kFile);
  EXPECT_EQ(file.ExportXml("/dev/full", nullptr, nullptr), kXmlExportFailed);
  tarn::test::ScratchDir dir("xml-export");
  EXPECT_EQ(file.ExportXml(dir / "no-folder/out.xml", nullptr, nullptr), kXmlExportFailed);
  EXPECT_EQ(file.ExportXml(dir / "out.xml", nullptr, nullptr), kXmlExportOk);
}

TEST(XmlExportFile, StoredLineEndsAreCrLf) {
  CEDIFile file;
  ParseInto(file, kFile);  // the stale SE count gives an error block
  std::string lf;
  CFileStream stream;
  stream.OpenMemoryOutput(lf);
  file.WriteXml(stream, nullptr, nullptr);
  ASSERT_NE(lf.find("<Error type=\"MESSAGE\""), std::string::npos) << lf;
  std::string expected;
  for (char c : lf) {
    if (c == '\n') expected += '\r';
    expected += c;
  }
  tarn::test::ScratchDir dir("xml-export");
  ASSERT_EQ(file.ExportXml(dir / "out.xml", nullptr, nullptr), kXmlExportOk);
  EXPECT_EQ(samples::ReadBytes(dir / "out.xml"), expected);
  EXPECT_NE(expected.find("</Error>\r\r\n"), std::string::npos);
  EXPECT_NE(expected.find("A&lt;B&amp;C"), std::string::npos);
}

}  // namespace
