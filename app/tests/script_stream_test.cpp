/*
 * Checks a stream that writes text into a file. Given a bare extension such as "htm", it makes up
 * the name of a temporary file that goes with the stream; given a full path, it leaves the file in
 * place. The tests open the stream, write, close it and only then compare the bytes on disk. The
 * last one lets a script engine write through the stream's dispatch object between two direct
 * writes.
 */
#include "document/script_stream.h"

#include <gtest/gtest.h>

#include "app/tests/doc_test_util.h"
#include "common/app_globals.h"
#include "render/script_host.h"

namespace tarn {
namespace {

using testing::FileExists;
using testing::ReadFileBytes;

TEST(StreamToFile, TemporaryFileLivesAsLongAsTheStream) {
  // Declared outside the block, so the name is still at hand once the stream is destroyed.
  std::string name;
  {
    CStreamToFile stream("htm");
    name = stream.GetName();
    EXPECT_TRUE(stream.IsTemporary());
    EXPECT_FALSE(stream.IsOpen());
    ASSERT_EQ(name.substr(name.size() - 4), ".htm");
    EXPECT_NE(name.find("/tarnix-file"), std::string::npos);
    EXPECT_EQ(name.find(GetPrivateTempFolder()), 0u);
    EXPECT_EQ(name.rfind(GetProcessTempFolder(), 0), 0u) << "not in this process's own folder";
    ASSERT_TRUE(stream.Open());
    stream.WriteString("<p>");
    stream.Printf("%d-%s", 42, "x");
    // The length decides, not the terminator: 4 of the 11 characters go in, so "ignored" stays
    // out.
    stream.Write("</p>ignored", 4);
    EXPECT_TRUE(stream.Close());
    EXPECT_FALSE(stream.IsOpen());
    EXPECT_EQ(ReadFileBytes(name), "<p>42-x</p>");
  }
  EXPECT_FALSE(FileExists(name));
}

TEST(StreamToFile, NoValueMeansHtm) {
  CStreamToFile stream("");
  EXPECT_EQ(stream.GetName().substr(stream.GetName().size() - 4), ".htm");
}

TEST(StreamToFile, FullPathIsKeptAfterTheStream) {
  testing::ScratchDir dir;
  const std::string path = dir.File("page.html");
  {
    CStreamToFile stream(path);
    EXPECT_FALSE(stream.IsTemporary());
    ASSERT_TRUE(stream.OpenStream());
    stream.WriteString("kept");
  }
  EXPECT_EQ(ReadFileBytes(path), "kept");
}

TEST(StreamToFile, NamesDifferWithinOneSecond) {
  // a and b share an extension and are made back to back, so a time in whole seconds could not
  // tell them apart.
  CStreamToFile a("htm"), b("htm"), c("xml");
  EXPECT_NE(a.GetName(), b.GetName());
  EXPECT_NE(b.GetName(), c.GetName());
  EXPECT_NE(a.GetName(), c.GetName());
}

TEST(StreamToFile, OpeningAnOpenStreamStartsEmpty) {
  CStreamToFile stream("txt");
  ASSERT_TRUE(stream.Open());
  stream.WriteString("old text");
  ASSERT_TRUE(stream.Open());
  stream.WriteString("new");
  stream.Close();
  EXPECT_EQ(ReadFileBytes(stream.GetName()), "new");
}

TEST(StreamToFile, FileThatCannotBeCreatedLeavesTheStreamClosed) {
  CStreamToFile stream("/nonexistent-folder-of-tarnix/page.htm");
  EXPECT_FALSE(stream.Open());
  EXPECT_FALSE(stream.IsOpen());
  // Writing to a closed stream is allowed but remembered: WriteFailed turns true and Close returns
  // false.
  stream.WriteString("lost");
  EXPECT_TRUE(stream.WriteFailed());
  EXPECT_FALSE(stream.Close());
}

TEST(StreamToFile, PrintfWritesAtMost1023Characters) {
  CStreamToFile stream("txt");
  ASSERT_TRUE(stream.Open());
  stream.Printf("%s", std::string(2000, 'a').c_str());
  stream.Close();
  EXPECT_EQ(ReadFileBytes(stream.GetName()), std::string(1023, 'a'));
}

TEST(StreamToFile, ScriptsWriteIntoTheSameFile) {
  testing::ScratchDir dir;
  const std::string script = dir.File("page.vbs");
  testing::WriteFileBytes(script, "document.write \"b\"\ndocument.writeln \"c\"\n");
  CStreamToFile stream("htm");
  ASSERT_TRUE(stream.Open());
  stream.WriteString("a");
  CScriptEngine engine;
  ASSERT_EQ(engine.Create(nullptr, "VBScript"), ScriptResult::Ok);
  // The name has to be known to the engine before LoadFile runs the script that uses it.
  ASSERT_EQ(engine.AddNamedItem("document", kScriptItemIsVisible, stream.GetDispatch()), ScriptResult::Ok);
  ASSERT_EQ(engine.SetState(ScriptState::Started), ScriptResult::Ok);
  ASSERT_EQ(engine.LoadFile(script), ScriptResult::Ok);
  stream.WriteString("d");
  ASSERT_TRUE(stream.Close());
  // "a" is direct, "b" and "c\n" come from the script, "d" is direct again: the order of the calls
  // is kept.
  EXPECT_EQ(ReadFileBytes(stream.GetName()), "abc\nd");
}

}  // namespace
}  // namespace tarn
