// The script language, case by case: each row runs a small script and compares what
// it wrote through "document" and the first error it reported ("line: description").
#include <gtest/gtest.h>

#include "render/tests/script_test_util.h"

namespace tarn {
namespace {

using testing::ScriptRun;

// Runs short scripts in an engine and checks the text they wrote and the errors they reported. The
// rows sit in constant tables by theme, and one loop builds a new ScriptRun for each row, so
// variables, output and error state do not pass from row to row. Output and first error are both
// compared for each row, so a row that expects an error also fixes what was written before it. The
// tests after the tables build scripts too long for a row, or check details a row has no place
// for, such as the error's number, column and source text.
struct Case {
  // Shown in the failure message through SCOPED_TRACE; it has no effect on the run.
  const char* name;
  // Line breaks in the text count for the error column: the first script line is 1, so a statement
  // after one \n fails as "2: ...".
  const char* code;
  // Compared whole, so the line break that writeln adds has to be in the expected text.
  const char* output;
  // A row that leaves this out still checks something: FirstError() gives an empty string when
  // nothing was reported, so any unexpected error fails the row.
  const char* error = "";
};

// Uses EXPECT rather than ASSERT, so a failing row does not keep the later rows of its table from
// running.
void RunTable(const Case* cases, std::size_t count) {
  for (std::size_t k = 0; k < count; ++k) {
    const Case& c = cases[k];
    // All rows fail at the same two source lines below; this trace, which lasts until the end of
    // the loop body, is what tells them apart.
    SCOPED_TRACE(c.name);
    // The constructor writes the code to a temporary file, starts the engine and loads the file,
    // so the script has already run when this line is done and its results can be read at once.
    ScriptRun run(c.code);
    EXPECT_EQ(run.Output(), c.output);
    EXPECT_EQ(run.FirstError(), c.error);
  }
}

// Some rows turn on small rules. "for step" counts 10, 7, 4, 1 and stops because -2 is below 1,
// while an ended loop leaves its variable one step past the limit, hence 4 after 1 To 3. SetIt (a)
// passes the value of an expression, so a stays 1, while SetIt a changes it to 5. In Two (1) + 1,
// 3 the parentheses belong to the first argument, which is 2, giving "23". In s & Clear() the "a"
// is taken before Clear empties s, giving "ab[]".
const Case kStatements[] = {
    {"write", "document.write \"a\"\ndocument.write \"b\"", "ab"},
    {"writeln", "document.writeln \"a\"\ndocument.writeln 1", "a\n1\n"},
    {"writeln empty text", "document.writeln \"\"", "\n"},
    {"names ignore case", "DOCUMENT.Write \"a\"\nDim X\nx = 2\ndocument.WRITELN X", "a2\n"},
    {"comments and continuation", "' note\ndocument.write \"a\" & _\n  \"b\" ' tail\nRem more\ndocument.write \"c\"", "abc"},
    {"colon separated", "Dim a: a = 1: document.write a: document.write \"x\"", "1x"},
    {"dim and concat", "Dim a, b\na = 1\nb = \"x\"\ndocument.write a & b", "1x"},
    {"const", "Const K = 5, T = \"t\"\ndocument.write K * 2 & T", "10t"},
    {"const is read-only", "Const K = 5\nK = 6", "", "2: Illegal assignment: 'K'"},
    {"block if", "Dim x\nx = 2\nIf x = 1 Then\n document.write \"one\"\nElseIf x = 2 Then\n document.write \"two\"\nElse\n document.write \"other\"\nEnd If",
     "two"},
    {"block if else", "If False Then\n document.write 1\nElse\n document.write 2\nEnd If", "2"},
    {"one-line if", "Dim x: x = 3\nIf x > 2 Then document.write \"big\": document.write \"!\" Else document.write \"small\"\nIf x < 2 Then document.write \"no\"",
     "big!"},
    {"select case", "Dim v\nFor Each v In Array(1, 2, \"b\", 7)\nSelect Case v\nCase 1, 2\n document.write \"low;\"\nCase \"b\"\n document.write \"bee;\"\nCase Else\n document.write \"else;\"\nEnd Select\nNext",
     "low;low;bee;else;"},
    {"for step", "Dim i\nFor i = 10 To 1 Step -3\n document.write i & \",\"\nNext", "10,7,4,1,"},
    {"for default step and final value", "Dim i\nFor i = 1 To 3\nNext\ndocument.write i", "4"},
    {"for not entered", "Dim i\nFor i = 5 To 1\n document.write \"x\"\nNext\ndocument.write \"done\"", "done"},
    {"exit for", "Dim i\nFor i = 1 To 10\n If i = 3 Then Exit For\n document.write i\nNext i", "12"},
    {"for each array", "Dim x\nFor Each x In Array(\"a\", \"b\")\n document.write x\nNext", "ab"},
    {"do while", "Dim i: i = 0\nDo While i < 3\n i = i + 1\n document.write i\nLoop", "123"},
    {"do until", "Dim i: i = 0\nDo Until i = 2\n i = i + 1\n document.write i\nLoop", "12"},
    {"do loop while runs once", "Dim i: i = 5\nDo\n document.write i\n i = i + 1\nLoop While i < 3", "5"},
    {"do loop until", "Dim i: i = 0\nDo\n i = i + 1\nLoop Until i >= 4\ndocument.write i", "4"},
    {"exit do", "Dim i: i = 0\nDo\n i = i + 1\n If i = 3 Then Exit Do\nLoop\ndocument.write i", "3"},
    {"while wend", "Dim i: i = 3\nWhile i > 0\n document.write i\n i = i - 1\nWend", "321"},
    {"sub byref and byval",
     "Sub Bump(ByRef x, ByVal y)\n x = x + 1\n y = y + 1\nEnd Sub\nDim a, b: a = 1: b = 1\nBump a, b\ndocument.write a & b",
     "21"},
    {"byref is the default", "Sub SetIt(x)\n x = 5\nEnd Sub\nDim a: a = 1\nSetIt a\ndocument.write a", "5"},
    {"parentheses pass by value", "Sub SetIt(x)\n x = 5\nEnd Sub\nDim a: a = 1\nSetIt (a)\ndocument.write a", "1"},
    {"parenthesised first argument", "Sub Two(x, y)\n document.write x & y\nEnd Sub\nTwo (1) + 1, 3", "23"},
    {"function and recursion", "Function Fact(n)\n If n <= 1 Then\n  Fact = 1\n Else\n  Fact = n * Fact(n - 1)\n End If\nEnd Function\ndocument.write Fact(6)",
     "720"},
    {"call statement", "Sub Show(a, b)\n document.write a & \"-\" & b\nEnd Sub\nCall Show(1, 2)", "1-2"},
    {"exit sub and function", "Sub S\n document.write \"a\"\n Exit Sub\n document.write \"b\"\nEnd Sub\nFunction F()\n F = 1\n Exit Function\n F = 2\nEnd Function\nS\ndocument.write F()",
     "a1"},
    {"left operand read before the right one runs",
     "Dim s\nFunction Clear()\n s = \"\"\n Clear = \"b\"\nEnd Function\ns = \"a\"\ndocument.write s & Clear() & \"[\" & s & \"]\"", "ab[]"},
    {"procedure defined after use", "Go\nSub Go()\n document.write \"went\"\nEnd Sub", "went"},
    {"locals are per call", "Function Count()\n Dim n\n n = n + 1\n Count = n\nEnd Function\ndocument.write Count() & Count()", "11"},
    {"globals seen by procedures", "Dim total\nSub Add(n)\n total = total + n\nEnd Sub\nAdd 2\nAdd 3\ndocument.write total", "5"},
    {"implicit variable in procedure is local", "Sub S\n t = 4\nEnd Sub\nSub R\n document.write \"[\" & t & \"]\"\nEnd Sub\nS\nR", "[]"},
    {"set and is", "Dim o\nSet o = document\ndocument.write (o Is document) & (o Is Nothing)\nSet o = Nothing\ndocument.write o Is Nothing",
     "TrueFalseTrue"},
    {"set needs an object", "Dim o\nSet o = 5", "", "2: Object required"},
    {"arrays", "Dim a(2), b()\na(0) = \"x\": a(2) = \"z\"\ndocument.write UBound(a) & a(0) & a(1) & a(2)\nReDim b(1)\nb(1) = 7\nReDim Preserve b(3)\ndocument.write UBound(b) & b(1)",
     "2xz37"},
    {"two dimensions", "Dim m(1, 2)\nm(1, 2) = 9\ndocument.write UBound(m, 1) & UBound(m, 2) & m(1, 2)", "129"},
    {"arrays copy on assignment", "Dim a, b\na = Array(1, 2)\nb = a\nb(0) = 9\ndocument.write a(0) & b(0)", "19"},
    {"fixed array cannot be redimensioned", "Dim a(2)\nReDim a(5)", "", "2: This array is fixed or temporarily locked"},
    {"subscript out of range", "Dim a(2)\ndocument.write a(3)", "", "2: Subscript out of range"},
    {"with", "With document\n .write \"a\"\n .writeln \"b\"\nEnd With", "ab\n"},
    {"option explicit", "Option Explicit\nDim a\na = 1\nb = 2\ndocument.write \"not reached\"", "",
     "4: Variable is undefined: 'b'"},
};

// std::size takes the row count from the array's type, so a new row is run without a number to
// keep in step; it would not compile for a plain pointer.
TEST(ScriptLanguage, Statements) { RunTable(kStatements, std::size(kStatements)); }

// Comparison depends on whether an operand is a variable or a constant. Between two variables a
// number is less than any string, so "10" > 9 is True and "1" = 1 is False. A number constant
// makes the string variable numeric, so "010" = 10 is True; a string constant makes the number
// variable text, so 1 = "01" is False. True is -1, which gives True + 1 = 0, and And works on
// bits, so 6 And 3 is 2. Null passes through most operations, but Null And False is False because
// the other side already decides it.
const Case kVariants[] = {
    {"type names",
     "document.write TypeName(1) & \" \" & TypeName(40000) & \" \" & TypeName(1.5) & \" \" & TypeName(\"a\") & \" \" & "
     "TypeName(Empty) & \" \" & TypeName(Null) & \" \" & TypeName(True) & \" \" & TypeName(Array()) & \" \" & TypeName(Nothing)",
     "Integer Long Double String Empty Null Boolean Variant() Nothing"},
    {"integer overflows to long", "document.write TypeName(32767 + 1) & \" \" & TypeName(CInt(1) * 2)", "Long Integer"},
    {"number variable against string variable", "Dim s, n\ns = \"10\": n = 9\ndocument.write (s > n) & \" \"\ns = \"1\": n = 1\ndocument.write s = n",
     "True False"},
    {"string variable against number constant", "Dim s\ns = \"010\"\ndocument.write (s = 10) & \" \" & (s > 9)", "True True"},
    {"number variable against string constant", "Dim n\nn = 1\ndocument.write (n = \"1\") & \" \" & (n = \"01\")", "True False"},
    {"text that holds no number against a number constant", "Dim s\ns = \"abc\"\ndocument.write (s = 1) & (s > 1)", "FalseTrue"},
    {"strings compare by bytes", "document.write (\"abc\" < \"abd\") & (\"B\" < \"a\") & (\"a\" = \"A\")", "TrueTrueFalse"},
    {"empty", "Dim e\ndocument.write (e = 0) & (e = \"\") & IsEmpty(e) & (e + 1) & (\"a\" & e & \"b\") & Len(e)", "TrueTrueTrue1ab0"},
    {"null", "Dim z\nz = Null\ndocument.write IsNull(z) & \"|\" & IsNull(z + 1) & \"|\" & (z & \"x\") & \"|\" & IsNull(z = 1) & \"|\" & IsNull(Len(z))",
     "True|True|x|True|True"},
    {"null condition is false", "If Null Then document.write \"t\" Else document.write \"f\"", "f"},
    {"null and false", "document.write (Null And False) & \" \" & (Null Or True) & \" \" & IsNull(Null And True)", "False True True"},
    {"cstr of null", "document.write CStr(Null)", "", "1: Invalid use of Null"},
    {"implicit conversion",
     "document.write (\"3\" + 4) & \" \" & (\"3\" & 4) & \" \" & (\"3\" + \"4\") & \" \" & (\"3\" * \"4\") & \" \" & (True + 1) & \" \" & (1 / 4)",
     "7 34 34 12 0 0.25"},
    {"integer division and modulus", "document.write (7 \\ 2) & \" \" & (7 Mod 3) & \" \" & (-7 Mod 3) & \" \" & (2 ^ 10) & \" \" & (-2 ^ 2)",
     "3 1 -1 1024 -4"},
    {"banker's rounding", "document.write CInt(2.5) & CInt(3.5) & CLng(\"12\") & \" \" & Round(2.5) & Round(3.45, 1)", "2412 23.4"},
    {"booleans", "document.write True & \" \" & CStr(False) & \" \" & CInt(True) & \" \" & (Not True) & \" \" & (Not 0) & \" \" & (6 And 3) & \" \" & (True Xor True)",
     "True False -1 False -1 2 False"},
    {"doubles print shortest", "document.write (0.1 + 0.2) & \" \" & (1 / 3) & \" \" & 1E+20 & \" \" & 2.5E-3", "0.3 0.333333333333333 1E+20 0.0025"},
    {"plus on a non-number text", "document.write \"abc\" + 1", "", "1: Type mismatch"},
    {"division by zero", "Dim a\na = 1 / 0", "", "2: Division by zero"},
    {"cint overflow", "document.write CInt(40000)", "", "1: Overflow"},
    {"hex constants", "document.write &HFF & \" \" & &HFFFF & \" \" & &H10000 & \" \" & &O17", "255 -1 65536 15"},
};

// Several results are often joined without a space, so read the expected text piece by piece:
// "2412 23.4" is CInt(2.5) = 2, CInt(3.5) = 4 and CLng("12") = 12, then Round(2.5) = 2 and
// Round(3.45, 1) = 3.4, with halves going to the even digit.
TEST(ScriptLanguage, VariantRules) { RunTable(kVariants, std::size(kVariants)); }

// Text positions start at 1 and 0 means not found: "35021" is 3, 5, 0, 2 and 1, the last for an
// empty search text. Replace with a start of 2 also drops what stands before it, so "abcd" gives
// "Bcd". Hex follows the width of the type: -1 is FFFF as an Integer and FFFFFFFF as a Long.
// DateSerial carries parts out of range: month 13 of 2024 is 1/1/2025, and day 0 of January 99 is
// 12/31/1998.
const Case kBuiltins[] = {
    {"len left right mid", "Dim s: s = \"Tarnwell\"\ndocument.write Len(s) & Left(s, 4) & Right(s, 4) & Mid(s, 3, 2) & Mid(s, 6) & Mid(s, 20) & Left(s, 0)",
     "8Tarnwellrnell"},
    {"instr", "document.write InStr(\"abcabc\", \"c\") & InStr(4, \"abcabc\", \"b\") & InStr(\"abc\", \"x\") & InStr(1, \"ABC\", \"b\", 1) & InStr(\"abc\", \"\")",
     "35021"},
    {"instrrev", "document.write InStrRev(\"abcabc\", \"b\") & InStrRev(\"abcabc\", \"b\", 4) & InStrRev(\"abc\", \"x\")", "520"},
    {"replace", "document.write Replace(\"a-b-c\", \"-\", \"+\") & \" \" & Replace(\"a-b-c\", \"-\", \"\", 1, 1) & \" \" & Replace(\"aXbx\", \"x\", \"_\", 1, -1, 1) & \" \" & Replace(\"abcd\", \"b\", \"B\", 2)",
     "a+b+c ab-c a_b_ Bcd"},
    {"trims and case", "document.write \"[\" & Trim(\"  a b  \") & \"][\" & LTrim(\" a \") & \"][\" & RTrim(\" a \") & \"]\" & UCase(\"ab\xe9\") & LCase(\"AB\")",
     "[a b][a ][ a]AB\xe9" "ab"},
    {"space and string", "document.write \"[\" & Space(3) & \"]\" & String(3, \"xy\") & String(2, 65)", "[   ]xxxAA"},
    {"split and join", "Dim p: p = Split(\"a,b,,c\", \",\")\ndocument.write UBound(p) & LBound(p) & p(3) & \" \" & Join(p, \"|\") & \" \" & UBound(Split(\"\")) & \" \" & Join(Split(\"a b c\", \" \", 2), \"+\")",
     "30c a|b||c -1 a+b c"},
    {"asc chr hex", "document.write Asc(\"A\") & Chr(66) & Hex(255) & \" \" & Hex(-1) & \" \" & Hex(CLng(-1)) & \" \" & Asc(\"\xe9\")",
     "65BFF FFFF FFFFFFFF 233"},
    {"chr out of range", "document.write Chr(256)", "", "1: Invalid procedure call or argument"},
    {"conversions", "document.write CStr(12) & CDbl(\"1.5\") & CBool(\"true\") & CBool(0) & CLng(\" 1,234 \")", "121.5TrueFalse1234"},
    {"is functions", "Dim x\ndocument.write IsEmpty(x) & IsNumeric(\"12.5\") & IsNumeric(\"12a\") & IsObject(document) & IsObject(1) & IsNull(x)",
     "TrueTrueFalseTrueFalseFalse"},
    {"format number", "document.write FormatNumber(1234.5) & \" \" & FormatNumber(-0.456, 1) & \" \" & FormatNumber(1234567, 0, -1, -1, 0) & \" \" & FormatNumber(0.5, 2, 0)",
     "1,234.50 -0.5 1234567 .50"},
    {"dates", "Dim d: d = DateSerial(2024, 2, 29)\ndocument.write d & \" \" & Year(d) & Month(d) & Day(d) & \" \" & DateSerial(2024, 13, 1) & \" \" & DateSerial(99, 1, 0) & \" \" & TypeName(d)",
     "2/29/2024 2024229 1/1/2025 12/31/1998 Date"},
    {"time parts", "Dim t: t = DateSerial(2020, 1, 2) + 0.75\ndocument.write t & \" \" & Hour(t) & \":\" & Minute(t) & \":\" & Second(t)",
     "1/2/2020 6:00:00 PM 18:0:0"},
    {"now date and time", "document.write TypeName(Now) & (Year(Now) >= 2024) & (Date <= Now) & (Time < 1)", "DateTrueTrueTrue"},
    {"abs int fix round", "document.write Abs(-3) & Abs(2.5) & \" \" & Int(-2.5) & Fix(-2.5) & \" \" & Round(2.567, 2) & \" \" & TypeName(Int(2.5))",
     "32.5 -3-2 2.57 Double"},
    {"array and typename", "Dim a: a = Array(1, \"two\", 3.5)\ndocument.write UBound(a) & TypeName(a(1)) & TypeName(document)", "2StringObject"},
    {"wrong number of arguments", "document.write Len(\"a\", \"b\")", "", "1: Wrong number of arguments or invalid property assignment: 'len'"},
    {"no object creation", "Dim fso\nSet fso = CreateObject(\"Scripting.FileSystemObject\")", "",
     "2: ActiveX component can't create object: 'Scripting.FileSystemObject'"},
    {"no eval", "document.write Eval(\"1+1\")", "", "1: Permission denied"},
    {"no execute", "Execute \"document.write 1\"", "", "1: Permission denied"},
};

// The row on the current time compares only types and order, since its values differ from run to
// run. In "trims and case" the expected literal is split after \xe9 because a C++ hex escape takes
// in every hex digit that follows, and the "ab" after it would become part of the escape. The last
// rows fix that CreateObject, Eval and Execute end in an error.
TEST(ScriptLanguage, Builtins) { RunTable(kBuiltins, std::size(kBuiltins)); }

const Case kErrors[] = {
    {"resume next records the error",
     "On Error Resume Next\nDim x\nx = 1 / 0\ndocument.write Err.Number & \":\" & Err.Description & \";\"\nErr.Clear\ndocument.write Err.Number & \";\"\ndocument.write Err.Source",
     "11:Division by zero;0;"},
    {"resume next goes on with the next statement",
     "On Error Resume Next\ndocument.write \"a\"\ndocument.wrte \"b\"\ndocument.write \"c\" & Err.Number", "ac438"},
    {"goto 0 stops resuming", "On Error Resume Next\nDim x\nx = 1 / 0\nOn Error GoTo 0\ndocument.write Err.Number\nx = 1 / 0\ndocument.write \"not reached\"",
     "0", "6: Division by zero"},
    {"err raise", "On Error Resume Next\nErr.Raise 1000, \"mine\", \"custom text\"\ndocument.write Err.Number & \"|\" & Err.Source & \"|\" & Err.Description\nErr.Raise 9\ndocument.write \"|\" & Err.Description",
     "1000|mine|custom text|Subscript out of range"},
    {"uncaught err raise", "Err.Raise vbObjectError + 5, \"src\", \"failed here\"", "", "1: failed here"},
    {"error in a procedure resumes in the caller",
     "Sub Bad()\n document.write \"in;\"\n Dim a: a = \"x\" * 2\n document.write \"not reached\"\nEnd Sub\nOn Error Resume Next\nBad\ndocument.write \"after \" & Err.Number",
     "in;after 13"},
    {"error line inside a procedure", "Sub Bad()\n Dim a\n a = \"x\" * 2\nEnd Sub\n\nBad", "", "3: Type mismatch"},
    {"undefined sub", "document.write \"a\"\nNoSuchThing 1", "a", "2: Type mismatch: 'NoSuchThing'"},
    {"member not supported", "document.wrte \"x\"", "", "1: Object doesn't support this property or method: 'document.wrte'"},
    {"object required", "Dim s\ns = \"text\"\ns.Foo", "", "3: Object required: 's'"},
    {"wrong argument count", "Sub Two(a, b)\nEnd Sub\nTwo 1", "", "3: Wrong number of arguments or invalid property assignment: 'Two'"},
    {"missing end if", "If True Then\n document.write 1\n", "", "3: Expected 'End'"},
    {"missing parenthesis", "Dim x\nx = (1 + 2\n", "", "2: Expected ')'"},
    {"unterminated string", "document.write \"abc\n", "", "1: Unterminated string constant"},
    {"bad character", "Dim x\nx = 1 # 2", "", "2: Invalid character"},
    {"name redefined", "Dim a\nDim a", "", "2: Name redefined"},
    {"exit outside loop", "Exit For", "", "1: Invalid 'exit' statement"},
    {"compile error runs nothing", "document.write \"a\"\nLoop", "", "2: 'loop' without 'do'"},
    {"deep recursion", "Sub R()\n R\nEnd Sub\nR", "", "2: Out of stack space"},
};

TEST(ScriptLanguage, Errors) { RunTable(kErrors, std::size(kErrors)); }

// Running out of the real call stack would end the whole test program, so reaching the checks at
// all is part of what is tested.
TEST(ScriptLanguage, DeepNestingIsAnErrorNotACrash) {
  const std::string parens = "Dim x\nx = " + std::string(100000, '(') + "1" + std::string(100000, ')');
  ScriptRun a(parens);
  EXPECT_EQ(a.FirstError(), "2: Out of stack space");
  std::string ifs = "Dim x\n";
  // None of these blocks is closed, so the text is both too deep and incomplete.
  for (int k = 0; k < 5000; ++k) ifs += "If True Then\n";
  ScriptRun b(ifs);
  // Only the count is checked, so it does not matter which of the two faults is named; one failure
  // must not be reported again for each open block.
  EXPECT_EQ(b.errors.size(), 1u);
  // Signs before a value nest without any closing character, so this reaches the depth limit by
  // another route than the parentheses.
  ScriptRun c("document.write " + std::string(50000, '-') + "1");
  EXPECT_EQ(c.FirstError(), "1: Out of stack space");
  // Well inside the bound, nesting works.
  ScriptRun d("document.write " + std::string(40, '(') + "1" + std::string(40, ')') + " + Not Not 1");
  // Not flips bits: Not 1 is -2 and Not -2 is 1 again, so the sum is 1 + 1 = 2.
  EXPECT_EQ(d.Output(), "2");
}

// Negating a constant that has no number ("-Nothing") is an error of the run, reported as
// one, not an exception out of the compile.
TEST(ScriptLanguage, NegatedConstantWithoutANumberIsARunError) {
  ScriptRun run("document.write -Nothing");
  // ASSERT leaves the test here when nothing was reported; the next line would otherwise read the
  // first item of an empty vector.
  ASSERT_EQ(run.errors.size(), 1u);
  // The description is left unchecked; the line is enough to show that the error was reported for
  // this statement.
  EXPECT_EQ(run.errors[0].line, 1);
}

// Checks the fields that FirstError() leaves out, once for an error of the run and once for an
// error of the compile.
TEST(ScriptLanguage, ErrorsCarrySourceAndText) {
  // The spaces around the statement are deliberate: the reported source text has to keep them.
  ScriptRun run("Dim a\n  a = \"x\" * 2  \n");
  ASSERT_EQ(run.errors.size(), 1u);
  // The source names the stage that failed, which the description alone does not tell; compare the
  // compilation error below.
  EXPECT_EQ(run.errors[0].source, "Microsoft VBScript runtime error");
  // The same number a script sees in Err.Number after a type mismatch, as in the row that writes
  // "after 13".
  EXPECT_EQ(run.errors[0].number, 13);
  EXPECT_EQ(run.errors[0].line, 2);
  EXPECT_EQ(run.errors[0].sourceText, "  a = \"x\" * 2  ");

  ScriptRun bad("Dim a\nIf a Then a = (1\n");
  ASSERT_EQ(bad.errors.size(), 1u);
  EXPECT_EQ(bad.errors[0].source, "Microsoft VBScript compilation error");
  // The number that goes with "Expected ')'".
  EXPECT_EQ(bad.errors[0].number, 1006);
  EXPECT_EQ(bad.errors[0].line, 2);
  // Columns count from 1: the line has 16 characters, so 17 is the place just after the last one,
  // where the parenthesis was expected.
  EXPECT_EQ(bad.errors[0].column, 17);
  // The source text is the whole line, from its first character rather than from the error's
  // column, and without its line break.
  EXPECT_EQ(bad.errors[0].sourceText, "If a Then a = (1");
  // The member starts as Failed, but the constructor overwrites it with the result of LoadFile, so
  // this checks that loading a text that does not compile returns a failure as well as reporting
  // it.
  EXPECT_EQ(bad.loaded, ScriptResult::Failed);
}

}  // namespace
}  // namespace tarn
