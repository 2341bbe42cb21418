/*
 * Turns script error numbers into readable descriptions and builds the exception that carries
 * them. Two switches, one for run-time and one for compilation numbers, hand out views of string
 * literals, so the results stay valid as long as the program runs. Describe joins a run-time text
 * with an optional detail, and ScriptError stores the finished description beside its number.
 */
#include "render/script/messages.h"

#include "render/script/script_object.h"

namespace tarn::script {

// A number without a case gets the default text, so the result is not empty for any input and
// callers need not check the number first.
std::string_view ErrorText(int number) {
  switch (number) {
    case kErrInvalidArgument: return "Invalid procedure call or argument";
    case kErrOverflow: return "Overflow";
    case kErrOutOfMemory: return "Out of memory";
    case kErrSubscript: return "Subscript out of range";
    case kErrFixedArray: return "This array is fixed or temporarily locked";
    case kErrDivisionByZero: return "Division by zero";
    case kErrTypeMismatch: return "Type mismatch";
    case kErrOutOfStack: return "Out of stack space";
    case kErrPermissionDenied: return "Permission denied";
    case kErrObjectNotSet: return "Object variable not set";
    case kErrInvalidNull: return "Invalid use of Null";
    case kErrObjectRequired: return "Object required";
    case kErrCannotCreateObject: return "ActiveX component can't create object";
    case kErrNoSuchMember: return "Object doesn't support this property or method";
    case kErrWrongArguments: return "Wrong number of arguments or invalid property assignment";
    case kErrNotCollection: return "Object not a collection";
    case kErrUndefinedVariable: return "Variable is undefined";
    case kErrIllegalAssignment: return "Illegal assignment";
    default: return "Unknown runtime error";
  }
}

// An unlisted number reads as a plain syntax error. kCeUnsupported shares that text but keeps its
// own number, and kCeTooDeep uses the same words as kErrOutOfStack in ErrorText, so reword those
// two together.
std::string_view CompileErrorText(int number) {
  switch (number) {
    case kCeSyntax: return "Syntax error";
    case kCeExpectedColon: return "Expected ':'";
    case kCeExpectedLParen: return "Expected '('";
    case kCeExpectedRParen: return "Expected ')'";
    case kCeExpectedIdentifier: return "Expected identifier";
    case kCeExpectedEquals: return "Expected '='";
    case kCeExpectedIf: return "Expected 'If'";
    case kCeExpectedTo: return "Expected 'To'";
    case kCeExpectedEnd: return "Expected 'End'";
    case kCeExpectedFunction: return "Expected 'Function'";
    case kCeExpectedSub: return "Expected 'Sub'";
    case kCeExpectedThen: return "Expected 'Then'";
    case kCeExpectedWend: return "Expected 'Wend'";
    case kCeExpectedLoop: return "Expected 'Loop'";
    case kCeExpectedNext: return "Expected 'Next'";
    case kCeExpectedCase: return "Expected 'Case'";
    case kCeExpectedSelect: return "Expected 'Select'";
    case kCeExpectedExpression: return "Expected expression";
    case kCeExpectedStatement: return "Expected statement";
    case kCeExpectedEndOfStatement: return "Expected end of statement";
    case kCeExpectedInteger: return "Expected integer constant";
    case kCeExpectedWhileUntil: return "Expected 'While', 'Until' or end of statement";
    case kCeExpectedWith: return "Expected 'With'";
    case kCeInvalidNumber: return "Invalid number";
    case kCeInvalidCharacter: return "Invalid character";
    case kCeUnterminatedString: return "Unterminated string constant";
    case kCeLoopWithoutDo: return "'loop' without 'do'";
    case kCeInvalidExit: return "Invalid 'exit' statement";
    case kCeInvalidForVariable: return "Invalid 'for' loop control variable";
    case kCeNameRedefined: return "Name redefined";
    case kCeMustBeFirst: return "Must be first statement on the line";
    case kCeExpectedLiteral: return "Expected literal constant";
    case kCeExpectedIn: return "Expected 'In'";
    case kCeUnsupported: return "Syntax error";
    case kCeTooDeep: return "Out of stack space";
    default: return "Syntax error";
  }
}

namespace {

// The detail, usually absent, goes in single quotes after the text: kErrTypeMismatch with the
// detail "x" gives "Type mismatch: 'x'". An empty detail adds nothing, not even the colon.
std::string Describe(int number, std::string_view detail) {
  std::string text(ErrorText(number));
  if (!detail.empty()) {
    text += ": '";
    text += detail;
    text += '\'';
  }
  return text;
}

}  // namespace

// The what() text is the same fixed string for both constructors; a handler that wants the real
// message must read description.
ScriptError::ScriptError(int n, std::string_view detail)
    : std::runtime_error("script error"), number(n), description(Describe(n, detail)) {}

// The bool is unnamed and unread: passing it selects this overload, which takes the text as
// finished and does not look up the number.
ScriptError::ScriptError(int n, std::string text, bool)
    : std::runtime_error("script error"), number(n), description(std::move(text)) {}

}  // namespace tarn::script
