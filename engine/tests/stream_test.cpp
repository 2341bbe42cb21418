/*
 * Exercises CFileStream over memory text, disk files and an output string. Each test opens its own
 * streams, moves the position by reading, writing or seeking, then compares bytes, Tell and the
 * reported failures. The round trip closes its writer before a reader opens the same path.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <string>

#include "engine/edi_stream.h"

namespace {

std::string TempPath(const char* name) {
  return std::string(::testing::TempDir()) + "tarnix_stream_" + name;
}

TEST(FileStream, MemoryReadSeekTell) {
  CFileStream in;
  in.OpenMemory("ABCDEF");
  EXPECT_EQ(in.GetByte(), 'A');
  char buf[8] = {};
  EXPECT_EQ(in.Read(buf, 3), 3u);
  EXPECT_STREQ(buf, "BCD");
  EXPECT_EQ(in.Tell(), 4);
  EXPECT_TRUE(in.Seek(-2, CFileStream::Current));
  EXPECT_EQ(in.GetByte(), 'C');
  // From 3, going back 10 would land at -7, so the seek is refused and the position stays 3.
  EXPECT_FALSE(in.Seek(-10, CFileStream::Current));
  EXPECT_EQ(in.Tell(), 3);
  EXPECT_TRUE(in.Seek(-1, CFileStream::End));
  EXPECT_EQ(in.GetByte(), 'F');
  EXPECT_EQ(in.GetByte(), -1);
  EXPECT_EQ(in.Read(buf, 4), 0u);
}

TEST(FileStream, FileRoundTripAcrossBufferRefills) {
  std::string path = TempPath("roundtrip");
  std::string data;
  // 7 and 256 share no factor, so every 256 steps cover all byte values, including 0xFF, which
  // must read back as 255 and not as the end's -1.
  for (int i = 0; i < 200000; ++i) data += static_cast<char>(i * 7);
  {
    CFileStream out;
    ASSERT_TRUE(out.OpenWrite(path));
    out.Write(data.substr(0, 100000));
    for (std::size_t i = 100000; i < data.size(); ++i) out.PutByte(data[i]);
    EXPECT_TRUE(out.Close());
  }
  CFileStream in;
  ASSERT_TRUE(in.OpenRead(path));
  std::string back;
  for (int c; (c = in.GetByte()) >= 0;) back += static_cast<char>(c);
  EXPECT_EQ(back, data);
  EXPECT_TRUE(in.Seek(70000, CFileStream::Begin));  // outside the current window
  EXPECT_EQ(in.GetByte(), static_cast<unsigned char>(data[70000]));
  EXPECT_TRUE(in.Seek(-1, CFileStream::Current));
  EXPECT_EQ(in.Tell(), 70000);
  EXPECT_TRUE(in.Seek(-3, CFileStream::End));
  EXPECT_EQ(in.GetByte(), static_cast<unsigned char>(data[data.size() - 3]));
  in.Close();
  std::remove(path.c_str());
}

TEST(FileStream, FailedWritesSetTheFlag) {
  CFileStream out;
  // Linux's /dev/full opens normally but fails writes for lack of space.
  ASSERT_TRUE(out.OpenWrite("/dev/full"));
  out.Write(std::string(100000, 'x'));
  EXPECT_FALSE(out.Close());

  CFileStream closed;
  closed.PutByte('x');  // nothing open
  EXPECT_TRUE(closed.WriteError());

  CFileStream missing;
  EXPECT_FALSE(missing.OpenRead(TempPath("does-not-exist")));
  EXPECT_EQ(missing.GetByte(), -1);
}

TEST(FileStream, MemoryOutputAppends) {
  std::string out = "pre:";
  CFileStream s;
  s.OpenMemoryOutput(out);
  s.Write("ab");
  s.PutByte('c');
  // Tell counts the text already there: 4 for "pre:" plus 3 written.
  EXPECT_EQ(s.Tell(), 7);
  EXPECT_TRUE(s.Close());
  EXPECT_EQ(out, "pre:abc");
}

}  // namespace
