// The script host: loading files, named items, procedure calls by name, error
// reporting through the site, and objects reaching scripts through the dispatch
// interface (properties with arguments, default members, For Each).
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "common/log_file.h"
#include "common/quiet.h"
#include "render/tests/script_test_util.h"
#include "common/scoped_override.h"

namespace tarn {
namespace {

using script::NameEquals;
using script::ScriptArgs;
using script::ScriptError;
using script::VarType;
using testing::MemoryFile;
using testing::ScriptRun;
using testing::TempScript;

// A segment-like object: Data(e) get and put, the default member Data, Count.
class FakeSegment : public IScriptObject {
 public:
  // Takes the values by value and moves them in; scripts count them from 1, the vector from 0.
  explicit FakeSegment(std::vector<std::string> values) : values_(std::move(values)) {}
  std::string_view TypeName() const override { return "FakeSegment"; }
  // Returning false means the object has no such member, while a known member called wrongly
  // throws. An empty name stands for the default member, so s(2) and s.Data(2) take the same path.
  bool GetProperty(std::string_view name, ScriptArgs args, Variant& out) override {
    if (NameEquals(name, "Count")) {
      out = Variant::Long(static_cast<std::int32_t>(values_.size()));
      return true;
    }
    if (!name.empty() && !NameEquals(name, "Data")) return false;
    if (args.size() != 1) throw ScriptError(script::kErrWrongArguments, name);
    const std::int32_t e = script::ToLong(args[0]);
    // An index outside 1 to the count reads as empty text and not as an error; the range is tested
    // before the vector is touched.
    out = Variant::String(e >= 1 && e <= static_cast<std::int32_t>(values_.size()) ? values_[e - 1] : "");
    return true;
  }
  // Unlike the getter, a wrong number of arguments is answered with false here, not with an
  // exception.
  bool PutProperty(std::string_view name, ScriptArgs args, const Variant& value) override {
    if ((!name.empty() && !NameEquals(name, "Data")) || args.size() != 1) return false;
    const std::int32_t e = script::ToLong(args[0]);
    // An index below 1 is accepted and ignored, which also keeps e - 1 from going negative.
    if (e < 1) return true;
    // Writing past the end grows the list and leaves empty values between: element 4 of a
    // two-value segment makes the third one "".
    if (static_cast<std::size_t>(e) > values_.size()) values_.resize(e);
    values_[e - 1] = script::ToString(value);
    return true;
  }
  std::vector<std::string> values_;
};

// A collection: Count, Item(i) from 1 (the default member, null outside), For Each.
class FakeCollection : public IScriptObject {
 public:
  bool GetProperty(std::string_view name, ScriptArgs args, Variant& out) override {
    if (NameEquals(name, "Count")) {
      out = Variant::Integer(static_cast<std::int32_t>(items.size()));
      return true;
    }
    if (!name.empty() && !NameEquals(name, "Item")) return false;
    if (args.size() != 1) throw ScriptError(script::kErrWrongArguments, name);
    const std::int32_t i = script::ToLong(args[0]);
    // Outside the range the result is Null, which a script can test with IsNull.
    out = i >= 1 && i <= static_cast<std::int32_t>(items.size()) ? Variant::Object(items[i - 1]) : Variant::Null();
    return true;
  }
  // The enumerator has its own copy of the list of shared pointers, so the elements stay alive and
  // the loop is unaffected if the collection changes meanwhile. Each call starts a new one at the
  // first element.
  std::unique_ptr<script::IScriptEnumerator> Enumerate() override {
    struct Enum : script::IScriptEnumerator {
      explicit Enum(std::vector<std::shared_ptr<FakeSegment>> v) : items(std::move(v)) {}
      bool Next(Variant& out) override {
        // At the end, out keeps its old value; callers must go by the returned false.
        if (pos >= items.size()) return false;
        out = Variant::Object(items[pos++]);
        return true;
      }
      std::vector<std::shared_ptr<FakeSegment>> items;
      std::size_t pos = 0;
    };
    return std::make_unique<Enum>(items);
  }
  std::vector<std::shared_ptr<FakeSegment>> items;
};

TEST(ScriptHost, ObjectsThroughTheDispatchInterface) {
  // Covers both ways of reading an element, s.Data(1) and s(2), chained defaults as in
  // coll.Item(1)(1), assignment through both forms, and a With block that reads and writes the
  // same member.
  ScriptRun run(
      "Sub On_Segs(coll)\n"
      "  Dim s, n\n"
      "  For Each s In coll\n"
      "    n = n + 1\n"
      "    document.write n & \"=\" & s.Data(1) & s(2) & \";\"\n"
      "  Next\n"
      "  document.write coll.Count & coll(2).Data(1) & coll.Item(1)(1) & IsNull(coll(3)) & \";\"\n"
      "  Set s = coll(1)\n"
      "  s.Data(4) = \"new\"\n"
      "  s(1) = 5\n"
      "  document.write s.Count & s.Data(4) & s.data(1) & TypeName(s) & \";\"\n"
      "  With coll(2)\n"
      "    .Data(1) = .Data(1) & \"!\"\n"
      "    document.write .Data(1)\n"
      "  End With\n"
      "End Sub\n");
  auto coll = std::make_shared<FakeCollection>();
  coll->items.push_back(std::make_shared<FakeSegment>(std::vector<std::string>{"N1", "ST"}));
  coll->items.push_back(std::make_shared<FakeSegment>(std::vector<std::string>{"N3", "X"}));
  const Variant arg = Variant::Object(coll);
  ASSERT_EQ(run.engine.CallProcedure("On_Segs", std::span(&arg, 1)), ScriptResult::Ok);
  // Traced: the loop writes "1=N1ST;" and "2=N3X;". Count 2, N3, N1 and True make "2N3N1True;".
  // After the two assignments the first segment has 4 values, so "4new5FakeSegment;" follows, and
  // the With block writes "N3!".
  EXPECT_EQ(run.Output(), "1=N1ST;2=N3X;2N3N1True;4new5FakeSegment;N3!");
  // The script changed the C++ object itself, not a copy, and the number 5 was stored as text.
  EXPECT_EQ(coll->items[0]->values_, (std::vector<std::string>{"5", "ST", "", "new"}));
  EXPECT_TRUE(run.errors.empty()) << run.FirstError();
}

TEST(ScriptHost, ForEachOverNonCollectionFails) {
  ScriptRun run("Dim x\nFor Each x In document\nNext");
  EXPECT_EQ(run.FirstError(), "2: Object not a collection: 'document'");
}

// The host passes a Long 1, but True is -1 in VBScript. So a plain If and CBool accept the
// argument, while comparing it with True gives False; templates must not write "= True" for such
// flags.
TEST(ScriptHost, TrueArrivesAsOne) {
  ScriptRun run(
      "Sub On_Begin_Form(autoExpand, expand)\n"
      "  If autoExpand Then document.write \"expand;\"\n"
      "  document.write autoExpand & \";\" & (autoExpand = True) & \";\" & CBool(autoExpand) & \";\" & expand\n"
      "End Sub\n");
  const Variant args[] = {Variant::Long(1), Variant::Long(0)};
  EXPECT_EQ(run.engine.CallProcedure("On_Begin_Form", args), ScriptResult::Ok);
  EXPECT_EQ(run.Output(), "expand;1;False;True;0");
}

TEST(ScriptHost, ProcedureCallsByName) {
  ScriptRun run(
      "Dim calls\n"
      "Sub On_Print_Body()\n  calls = calls + 1\n  document.write \"body\" & calls\nEnd Sub\n"
      "Sub On_Bad()\n  document.write \"x\" * 2\nEnd Sub\n"
      "Function Twice(v)\n  Twice = v & v\nEnd Function\n");
  ASSERT_EQ(run.loaded, ScriptResult::Ok);
  // Procedure names are found without regard to case.
  EXPECT_EQ(run.engine.CallProcedure("on_print_body"), ScriptResult::Ok);
  // An event the script does not define is skipped without a report.
  EXPECT_EQ(run.engine.CallProcedure("On_Print_Envelope"), ScriptResult::UnknownName);
  EXPECT_TRUE(run.errors.empty());
  // A run-time error is reported with its line; the engine stays usable.
  EXPECT_EQ(run.engine.CallProcedure("On_Bad"), ScriptResult::Failed);
  EXPECT_EQ(run.FirstError(), "7: Type mismatch");
  // The count goes on to 2, so the failed call in between did not reset the script's variables.
  EXPECT_EQ(run.engine.CallProcedure("On_Print_Body"), ScriptResult::Ok);
  // Wrong argument count is a reported failure.
  EXPECT_EQ(run.engine.CallProcedure("Twice"), ScriptResult::Failed);
  ASSERT_EQ(run.errors.size(), 2u);
  EXPECT_EQ(run.errors[1].description, "Wrong number of arguments or invalid property assignment: 'Twice'");
  EXPECT_EQ(run.Output(), "body1body2");
}

TEST(ScriptHost, FileStartingWithZeroByteLoadsAsEmptyCode) {
  // The length is given because the constructor from a plain literal would stop at the leading
  // zero byte and pass an empty string, which would not test the host at all.
  ScriptRun run(std::string("\0Sub On_X()\ndocument.write 1\nEnd Sub\n", 36));
  EXPECT_EQ(run.loaded, ScriptResult::Ok);
  EXPECT_EQ(run.engine.CallProcedure("On_X"), ScriptResult::UnknownName);
  EXPECT_EQ(run.Output(), "");
}

TEST(ScriptHost, TextEndsAtFirstZeroByte) {
  // The length of 39 is 19 bytes for the first line, the zero byte, and 19 for the second. The
  // second line is valid code, so the missing "b" shows that the text was cut there.
  ScriptRun run(std::string("document.write \"a\"\n\0document.write \"b\"\n", 39));
  EXPECT_EQ(run.Output(), "a");
}

// Text is handled as single bytes with no conversion to UTF-8: 0xE9 and 0xFF pass through a
// literal, and Chr(200) gives the one byte 0xC8. Such bytes in a script comment do no harm either.
TEST(ScriptHost, BytesAbove127ReachTheOutputUnchanged) {
  ScriptRun run("document.write \"caf\xe9 \xff\" & Chr(200)\n' \xe9\xe8\n");
  EXPECT_EQ(run.Output(), "caf\xe9 \xff\xc8");
}

// The line end is a single line feed, with no carriage return before it.
TEST(ScriptHost, WritelnOfEmptyTextWritesOneLineFeed) {
  ScriptRun run("document.writeln \"\"");
  EXPECT_EQ(run.Output(), "\n");
}

TEST(ScriptHost, NamedItemsCompareExactlyInTheSite) {
  CActiveScriptSite site;
  auto stream = std::make_shared<CMessageViewStream>();
  ASSERT_TRUE(site.AddNamedItem("document", stream));
  std::shared_ptr<IScriptObject> found;
  EXPECT_EQ(site.GetItemInfo("document", found), ScriptResult::Ok);
  EXPECT_EQ(found, stream);
  EXPECT_EQ(site.GetItemInfo("Document", found), ScriptResult::UnknownName);
  // A failed lookup clears the output pointer, which still held the stream from the lookup before,
  // so a caller cannot go on with an old object.
  EXPECT_EQ(found, nullptr);
  EXPECT_EQ(site.FindNamedItem("DOCUMENT"), nullptr);
  EXPECT_EQ(site.GetLCID(), 9);
  // Scripts themselves name the item without regard to case.
  ScriptRun run("Document.Write \"ok\"");
  EXPECT_EQ(run.Output(), "ok");
}

// The limit counts names, not objects: the same stream is added under 32 different names. The next
// one is refused and leaves nothing in the site.
TEST(ScriptHost, SiteHoldsAtMost32NamedItems) {
  CScriptEngine engine;
  ASSERT_EQ(engine.Create(nullptr, "VBScript"), ScriptResult::Ok);
  auto stream = std::make_shared<CMessageViewStream>();
  for (int k = 0; k < 32; ++k) {
    EXPECT_EQ(engine.AddNamedItem("item" + std::to_string(k), kScriptItemIsVisible, stream), ScriptResult::Ok);
  }
  EXPECT_EQ(engine.AddNamedItem("item32", kScriptItemIsVisible, stream), ScriptResult::Failed);
  EXPECT_EQ(engine.GetSite()->FindNamedItem("item32"), nullptr);
}

// Follows the order start, load, bind, connect. It works because "document" is looked up when the
// procedure runs; global code using it would run during LoadFile, before the item is there.
TEST(ScriptHost, RendererOrderAddsDocumentAfterLoading) {
  TempScript file("Sub On_Print_Body()\n  document.writeln \"<body>\"\nEnd Sub\n");
  MemoryFile out;
  CScriptEngine engine;
  ASSERT_EQ(engine.Create(nullptr, "VBScript"), ScriptResult::Ok);
  ASSERT_EQ(engine.SetState(ScriptState::Started), ScriptResult::Ok);
  ASSERT_EQ(engine.LoadFile(file.path()), ScriptResult::Ok);
  EXPECT_EQ(engine.GetLoadedFile(), file.path());
  ASSERT_EQ(engine.AddNamedItem("document", kScriptItemIsVisible, std::make_shared<CMessageViewStream>(out.get())),
            ScriptResult::Ok);
  ASSERT_EQ(engine.SetState(ScriptState::Connected), ScriptResult::Ok);
  EXPECT_EQ(engine.CallProcedure("On_Print_Body"), ScriptResult::Ok);
  EXPECT_EQ(out.Text(), "<body>\n");
}

// Loading into an engine that has not started only keeps the code. Starting runs it once, and
// connecting does not run it again, so the item must be added before the start.
TEST(ScriptHost, GlobalCodeWaitsForStart) {
  TempScript file("document.write \"global\"\n");
  MemoryFile out;
  CScriptEngine engine;
  ASSERT_EQ(engine.Create(nullptr, "VBScript"), ScriptResult::Ok);
  engine.AddNamedItem("document", kScriptItemIsVisible, std::make_shared<CMessageViewStream>(out.get()));
  ASSERT_EQ(engine.LoadFile(file.path()), ScriptResult::Ok);
  EXPECT_EQ(out.Text(), "");
  ASSERT_EQ(engine.SetState(ScriptState::Started), ScriptResult::Ok);
  EXPECT_EQ(out.Text(), "global");
  ASSERT_EQ(engine.SetState(ScriptState::Connected), ScriptResult::Ok);
  EXPECT_EQ(out.Text(), "global");
}

TEST(ScriptHost, LoadAndCreateFailures) {
  CScriptEngine engine;
  EXPECT_EQ(engine.Create(nullptr, "JScript"), ScriptResult::ClassNotRegistered);
  // The failed Create left no engine, so this is refused before the path matters. The same object
  // can still be created afterwards, and the language name is matched without regard to case.
  EXPECT_EQ(engine.LoadFile("/nonexistent/ansibase5.vbs"), ScriptResult::NotCreated);
  ASSERT_EQ(engine.Create(nullptr, "vbscript"), ScriptResult::Ok);
  EXPECT_EQ(engine.LoadFile("/nonexistent/ansibase5.vbs"), ScriptResult::InvalidArgument);
  // The path is remembered even though the file could not be loaded, so GetLoadedFile alone does
  // not show that a load succeeded.
  EXPECT_EQ(engine.GetLoadedFile(), "/nonexistent/ansibase5.vbs");
  EXPECT_EQ(engine.CallProcedure("On_Begin_Form"), ScriptResult::UnknownName);
}

TEST(ScriptHost, ErrorMessageText) {
  ScriptErrorInfo info;
  info.source = "Microsoft VBScript runtime error";
  info.line = 12;
  info.description = "Type mismatch";
  info.sourceText = "x = \"a\" * 2";
  EXPECT_EQ(FormatScriptErrorMessage(info), "Microsoft VBScript runtime error\n[Line: 12] Type mismatch\nx = \"a\" * 2");
  info.sourceText = std::string(5000, 'x');
  // The whole message is cut to 1023 characters, heading included, so the 5000 characters of
  // source text lose their end.
  EXPECT_EQ(FormatScriptErrorMessage(info).size(), 1023u);
}

TEST(ScriptHost, ErrorsGoToTheProcessReporterWithoutSiteHandler) {
  std::vector<std::string> messages;
  {
    // The override lasts until the end of the block, so the reporter that refers to messages is
    // gone before the vector is.
    ScopedOverride reporter(GetScriptErrorReporter, SetScriptErrorReporter,
                            [&](const std::string& message, const ScriptErrorInfo&) { messages.push_back(message); });
    TempScript file("Dim a\na = 1 / 0\n");
    CScriptEngine engine;
    ASSERT_EQ(engine.Create(nullptr, "VBScript"), ScriptResult::Ok);
    // The engine is started first, so LoadFile runs the code at once and returns the failure
    // itself.
    engine.SetState(ScriptState::Started);
    EXPECT_EQ(engine.LoadFile(file.path()), ScriptResult::Failed);
  }
  EXPECT_FALSE(GetScriptErrorReporter());  // put back as it was
  ASSERT_EQ(messages.size(), 1u);
  EXPECT_EQ(messages[0], "Microsoft VBScript runtime error\n[Line: 2] Division by zero\na = 1 / 0");
}

TEST(ScriptHost, QuietProcessLogsErrorsInsteadOfShowingThem) {
  // mkdtemp writes the final name over the X characters, so this must be a writable array and not
  // a pointer to a literal.
  char folder[] = "/tmp/tarnix-quiet-XXXXXX";
  ASSERT_NE(mkdtemp(folder), nullptr);
  const char* old = std::getenv("XDG_STATE_HOME");
  // Copied at once, because the setenv below may invalidate the pointer that getenv returned.
  const std::string saved = old ? old : "";
  // Points the log at a folder of the test's own, so that the user's real log is neither read nor
  // written.
  setenv("XDG_STATE_HOME", folder, 1);
  {
    ScopedOverride quiet(GetQuietFlag, SetQuietFlag, 1);
    TempScript file("Dim a\na = 1 / 0\n");
    CScriptEngine engine;
    ASSERT_EQ(engine.Create(nullptr, "VBScript"), ScriptResult::Ok);
    engine.SetState(ScriptState::Started);
    EXPECT_EQ(engine.LoadFile(file.path()), ScriptResult::Failed);
  }
  // A variable that was not set is removed again instead of being left as an empty string.
  if (old) setenv("XDG_STATE_HOME", saved.c_str(), 1);
  else unsetenv("XDG_STATE_HOME");
  std::string log;
  const std::string logs = std::string(folder) + "/tarnwell/Logs";
  for (const auto& entry : std::filesystem::directory_iterator(logs)) {
    std::ifstream in(entry.path());
    // assign keeps only the last file's text, so the check relies on the run leaving a single log
    // file in this new folder.
    log.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }
  std::filesystem::remove_all(folder);
  // The log keeps one line per error: the line feeds that part the message elsewhere are spaces
  // here.
  EXPECT_NE(log.find(" - Script error: Microsoft VBScript runtime error [Line: 2] Division by zero a = 1 / 0\n"),
            std::string::npos)
      << log;
}

// Without a file, write still counts as handled, so a script goes on undisturbed. An unknown name
// returns false, and writeln without its argument throws, so the argument check does not depend on
// having a file.
TEST(ScriptHost, StreamWithoutFileWritesNothing) {
  CMessageViewStream stream;
  const Variant text = Variant::String("x");
  Variant out;
  EXPECT_TRUE(stream.GetProperty("write", std::span(&text, 1), out));
  EXPECT_FALSE(stream.GetProperty("print", std::span(&text, 1), out));
  EXPECT_THROW(stream.GetProperty("writeln", {}, out), ScriptError);
}

}  // namespace
}  // namespace tarn
