// The Tallvex feature's own texts: messages, file names and setting names, kept in one place.
#pragma once

namespace tallvex_text {

// Parser messages.
inline constexpr char kSyntaxError[] = "syntax error";
inline constexpr char kStackOverflow[] = "yacc stack overflow";
// What Check says of a call that cannot be evaluated (the function's name in place of %s).
inline constexpr char kWrongArgumentCount[] = "wrong number of arguments for %s()";
inline constexpr char kUnknownFunction[] = "unknown function %s()";

// Macro store.
inline constexpr char kDefaultsFileName[] = "Tallvex_Defaults.map";
inline constexpr char kCustomFileName[] = "Tallvex_Custom.map";
inline constexpr char kCustomFolder[] = "Corvane/Corvane Tarnwell";
inline constexpr char kAskCreateNew[] = "Would you like to create a new Tallvex Macro, rather than overwrite this one?";

// Running macros in the segment list.
inline constexpr char kErrorExecuting[] = "Error executing Tallvex Macro%s %s";
inline constexpr char kErrorUpdating[] = "Error updating Tallvex Macro%s %s";
inline constexpr char kErrorUpdatingOne[] = "Error updating Tallvex Macro for '%s'";
// An evaluation that ran out of steps (nested count() or sum() over a large transaction).
inline constexpr char kTooManySteps[] = "Tallvex Macro%s %s stopped: too many steps to evaluate";
inline constexpr char kTooManyStepsShort[] = "(stopped: too many steps)";

// Macro editor.
inline constexpr char kEditorCaption[] = "Tallvex Macro Editor";
inline constexpr char kRequireStandard[] = "Tallvex Macros require a Standard.";
inline constexpr char kRequireDocument[] = "Tallvex Macros require a Document.";
inline constexpr char kRequireElement[] = "Tallvexs Macro require an Element.";
inline constexpr char kEmptyMacro[] = "Empty Tallvex Macros are not valid.";
inline constexpr char kErrorParsing[] = "Error parsing: %s\n\n%s";
inline constexpr char kNoErrors[] = "No errors found.";
inline constexpr char kNoStandard[] = "Unable to create Tallvex Macro without a Standard.";
inline constexpr char kNoDocument[] = "Unable to create Tallvex Macro without a Document.";
inline constexpr char kNoElement[] = "Unable to create Tallvex Macro without an Element.";
inline constexpr char kNoMacro[] = "Unable to create Tallvex Macro without a Macro.";
inline constexpr char kNoDictionary[] = "Unable to associate to an unspecified Dictionary.";
inline constexpr char kNoPartner[] = "Unable to associate to an unspecified Partner.";
inline constexpr char kControlSegments[] = "Unable to create Tallvex Macros for Control Segments.";
inline constexpr char kInvalidMacro[] = "Tallvex Macro is invalid, please correct any issues.";

// Macro manager.
inline constexpr char kManagerCaption[] = "Tallvex Macro Manager";


}  // namespace tallvex_text
