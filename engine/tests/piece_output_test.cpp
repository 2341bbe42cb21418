// The stream's piece output, through which a save hands the model to its file as it is written:
// the same bytes as a memory output, in pieces of the write buffer; a sink that refuses a piece
// is not asked again and the writers stop soon after, long before the end of a large model.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "engine/edi_file.h"
#include "engine/edi_stream.h"
#include "write_util.h"

namespace {

// One X12 interchange numbered `n` holding `txns` purchase orders of `lines` item lines each.
std::string Interchange(int n, int txns, int lines) {
  char control[16];
  std::snprintf(control, sizeof control, "%09d", n);
  std::string x = std::string("ISA*00*          *00*          *ZZ*SENDERID       *ZZ*RECEIVERID     *261213*1200*U*"
                              "00401*") + control + "*0*P*>~\n";
  x += "GS*PO*SENDER*RECEIVER*20261213*1200*" + std::to_string(n) + "*X*004010~\n";
  for (int t = 1; t <= txns; ++t) {
    char st[16];
    std::snprintf(st, sizeof st, "%04d", t);
    x += std::string("ST*850*") + st + "~\nBEG*00*SA*PO" + std::to_string(t) + "**20261213~\n";
    for (int line = 1; line <= lines; ++line)
      x += "PO1*" + std::to_string(line) + "*1*EA*9.99**VN*ITEM" + std::to_string(t * 1000 + line) + "~\n";
    x += "SE*" + std::to_string(lines + 3) + "*" + st + "~\n";
  }
  x += "GE*" + std::to_string(txns) + "*" + std::to_string(n) + "~\nIEA*1*" + control + "~\n";
  return x;
}

struct Shape {
  const char* name;
  int interchanges;
  int txns;
  int lines;
};

// Over 2 MB each: many small interchanges, and one interchange of many transactions.
const Shape kShapes[] = {{"many interchanges", 600, 1, 120}, {"one interchange", 1, 1500, 50}};

std::string Bytes(const Shape& shape) {
  std::string bytes;
  for (int n = 1; n <= shape.interchanges; ++n) bytes += Interchange(n, shape.txns, shape.lines);
  return bytes;
}

void Parse(const std::string& bytes, CEDIFile& file) {
  CFileStream in;
  in.OpenMemory(bytes);
  ASSERT_EQ(file.Parse(in, -1), EDIParseResult::kParsed);
  ASSERT_EQ(file.GetErrorCount(), 0);
}

TEST(PieceOutput, HandsTheWholeModelInPieces) {
  for (const Shape& shape : kShapes) {
    SCOPED_TRACE(shape.name);
    const std::string bytes = Bytes(shape);
    CEDIFile file;
    Parse(bytes, file);
    ASSERT_EQ(WrittenText(file), bytes);

    std::vector<std::size_t> sizes;
    std::string joined;
    CFileStream out;
    out.OpenPieceOutput([&](std::string_view piece) {
      sizes.push_back(piece.size());
      joined.append(piece);
      return true;
    });
    EXPECT_EQ(file.Write(out), EDIWriteResult::kWritten);
    EXPECT_EQ(out.Tell(), static_cast<std::int64_t>(bytes.size()));
    EXPECT_TRUE(out.Close());
    EXPECT_EQ(joined, bytes);
    // Never the whole model at once: pieces of the write buffer (a little over it at most).
    ASSERT_GT(sizes.size(), bytes.size() / (std::size_t{128} << 10));
    for (std::size_t size : sizes) EXPECT_LE(size, std::size_t{128} << 10);
  }
}

// The sink refuses its first piece, or its fourth: it is asked no more, the write fails, and the
// writers stop within the transaction (or interchange) they were in: of a model of 2 MB, not
// more than a few pieces and one transaction are made.
TEST(PieceOutput, RefusedPieceStopsTheWriters) {
  for (const Shape& shape : kShapes) {
    for (const std::size_t refused : {std::size_t{1}, std::size_t{4}}) {
      SCOPED_TRACE(std::string(shape.name) + ", refused piece " + std::to_string(refused));
      const std::string bytes = Bytes(shape);
      ASSERT_GT(bytes.size(), std::size_t{2} << 20);
      CEDIFile file;
      Parse(bytes, file);

      std::size_t asked = 0;
      std::string joined;
      CFileStream out;
      out.OpenPieceOutput([&](std::string_view piece) {
        if (++asked == refused) return false;
        joined.append(piece);
        return true;
      });
      EXPECT_EQ(file.Write(out), EDIWriteResult::kFailed);
      EXPECT_TRUE(out.WriteError());
      const std::int64_t made = out.Tell();
      EXPECT_FALSE(out.Close());
      EXPECT_EQ(asked, refused);
      EXPECT_EQ(joined, bytes.substr(0, joined.size()));
      EXPECT_LT(made, static_cast<std::int64_t>((refused + 2) * (std::size_t{64} << 10)));
    }
  }
}

// The stream is used again after a refused piece: the next output starts clean.
TEST(PieceOutput, ReopenedAfterARefusalStartsClean) {
  CFileStream out;
  out.OpenPieceOutput([](std::string_view) { return false; });
  out.Write(std::string(std::size_t{70} << 10, 'x'));
  EXPECT_TRUE(out.WriteError());
  EXPECT_FALSE(out.Close());

  std::string joined;
  out.OpenPieceOutput([&](std::string_view piece) {
    joined.append(piece);
    return true;
  });
  EXPECT_FALSE(out.WriteError());
  out.Write("ISA");
  out.PutByte('*');
  EXPECT_EQ(out.Tell(), 4);
  EXPECT_TRUE(out.Close());
  EXPECT_EQ(joined, "ISA*");
}

}  // namespace
