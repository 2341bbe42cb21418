// The document's XML export made piece by piece: the same bytes as converting the whole export
// at once, whatever the number of pieces, and a refused piece ends the export.
#include "document/doc_engine.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "engine/edi_file.h"
#include "engine/edi_stream.h"
#include "dictionary/tests/xml_line_ends.h"

namespace {

std::string Number(int n) {
  char text[8];
  std::snprintf(text, sizeof text, "%04d", n);
  return text;
}

// Many orders (an export of many pieces); every tenth has a stale segment count, so the export
// carries error blocks with line ends of their own; values hold a bare LF and a CR.
std::string ManyOrders(int count) {
  std::string edi =
      "ISA*00*          *00*          *ZZ*SENDERID       *ZZ*RECEIVERID     *261213*1200*^*00501*000000001*0*P*:~\n"
      "GS*PO*SENDER*RECEIVER*20261213*1200*1*X*005010~\n";
  for (int i = 1; i <= count; ++i) {
    edi += "ST*850*" + Number(i) + "~\nBEG*00*SA*PO" + Number(i) + "**20261213~\nMSG*LINE ONE\nLINE\rTWO~\nSE*" +
           (i % 10 == 0 ? std::string("9") : std::string("4")) + "*" + Number(i) + "~\n";
  }
  return edi + "GE*" + std::to_string(count) + "*1~\nIEA*1*000000001~\n";
}

// The export as it was made before it came in pieces: the whole LF text, then every LF not
// after a CR stored as CR LF.
std::string WholeExport(CEDIFile& file) {
  std::string lf;
  CFileStream stream;
  stream.OpenMemoryOutput(lf);
  file.WriteXml(stream, nullptr, nullptr);
  stream.Close();
  return xml_test::EveryLfAsCrLf(lf);
}

void ParseManyOrders(CEDIFile& file) {
  CFileStream in;
  static const std::string edi = ManyOrders(2000);  // outlives every model read from it
  in.OpenMemory(edi);
  file.Parse(in, -1);
}

TEST(DocEngineXml, PiecesMakeTheWholeExport) {
  CEDIFile file;
  ParseManyOrders(file);
  ASSERT_GT(file.GetErrorCount(), 0);
  const std::string expected = WholeExport(file);
  ASSERT_NE(expected.find("<Error"), std::string::npos);
  ASSERT_GT(expected.size(), 8u * 65536u);

  std::vector<std::size_t> sizes;
  std::string got;
  ASSERT_TRUE(tarn::ExportModelXmlPieces(file, [&](std::string_view piece) {
    sizes.push_back(piece.size());
    got.append(piece);
    return true;
  }));
  EXPECT_EQ(got, expected);
  EXPECT_GT(sizes.size(), 8u);
  for (std::size_t size : sizes) EXPECT_LT(size, 4u * 65536u);  // pieces, never the whole

  std::string whole;
  ASSERT_TRUE(tarn::ExportModelXml(file, whole));
  EXPECT_EQ(whole, expected);
}

TEST(DocEngineXml, ARefusedPieceEndsTheExport) {
  CEDIFile file;
  ParseManyOrders(file);
  int offered = 0;
  EXPECT_FALSE(tarn::ExportModelXmlPieces(file, [&](std::string_view) { return ++offered < 2; }));
  EXPECT_EQ(offered, 2);  // nothing more is offered once a piece was refused
}

}  // namespace
