// Every text the script language reports: run-time and compilation error descriptions
// and the error sources. Kept in one place.
#pragma once

#include <string_view>

namespace tarn::script {

inline constexpr std::string_view kRuntimeErrorSource = "Microsoft VBScript runtime error";
inline constexpr std::string_view kCompileErrorSource = "Microsoft VBScript compilation error";

// Compilation error numbers.
enum CompileErrorNumber : int {
  kCeSyntax = 1002,
  kCeExpectedColon = 1003,
  kCeExpectedLParen = 1005,
  kCeExpectedRParen = 1006,
  kCeExpectedIdentifier = 1010,
  kCeExpectedEquals = 1011,
  kCeExpectedIf = 1012,
  kCeExpectedTo = 1013,
  kCeExpectedEnd = 1014,
  kCeExpectedFunction = 1015,
  kCeExpectedSub = 1016,
  kCeExpectedThen = 1017,
  kCeExpectedWend = 1018,
  kCeExpectedLoop = 1019,
  kCeExpectedNext = 1020,
  kCeExpectedCase = 1021,
  kCeExpectedSelect = 1022,
  kCeExpectedExpression = 1023,
  kCeExpectedStatement = 1024,
  kCeExpectedEndOfStatement = 1025,
  kCeExpectedInteger = 1026,
  kCeExpectedWhileUntil = 1028,
  kCeExpectedWith = 1029,
  kCeInvalidNumber = 1031,
  kCeInvalidCharacter = 1032,
  kCeUnterminatedString = 1033,
  kCeLoopWithoutDo = 1038,
  kCeInvalidExit = 1039,
  kCeInvalidForVariable = 1040,
  kCeNameRedefined = 1041,
  kCeMustBeFirst = 1042,
  kCeExpectedLiteral = 1045,
  kCeExpectedIn = 1046,
  kCeUnsupported = 1052,
  kCeTooDeep = 28,  // nesting beyond the parser's bound: "Out of stack space"
};

std::string_view CompileErrorText(int number);

}  // namespace tarn::script
