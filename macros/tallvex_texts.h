// The Tallvex feature's own texts: messages, file names and setting names, kept in one place.
#pragma once

namespace tallvex_text {

// Parser messages.
inline constexpr char kSyntaxError[] = "syntax error";
inline constexpr char kStackOverflow[] = "yacc stack overflow";

// Macro store.
inline constexpr char kDefaultsFileName[] = "Tallvex_Defaults.map";
inline constexpr char kCustomFileName[] = "Tallvex_Custom.map";
inline constexpr char kCustomFolder[] = "Corvane/Corvane Tarnwell";
inline constexpr char kAskCreateNew[] = "Would you like to create a new Tallvex Macro, rather than overwrite this one?";

// Running macros in the segment list.
inline constexpr char kErrorExecuting[] = "Error executing Tallvex Macro%s %s";
inline constexpr char kErrorUpdating[] = "Error updating Tallvex Macro%s %s";
inline constexpr char kErrorUpdatingOne[] = "Error updating Tallvex Macro for '%s'";

// Settings, all in the section "View".
inline constexpr char kViewSection[] = "View";
inline constexpr char kEnabledKey[] = "TallvexEnabled";
inline constexpr char kValidateKey[] = "TallvexValidate";
inline constexpr char kUpdateKey[] = "TallvexUpdate";
inline constexpr char kCreateKey[] = "TallvexCreate";
inline constexpr char kHighlightKey[] = "TallvexHLTotal";
inline constexpr char kTotalTextColorKey[] = "TallvexFGTotal";
inline constexpr char kTotalBackColorKey[] = "TallvexBGTotal";
inline constexpr char kHighlightUpdatersKey[] = "TallvexHLUpdaters";
inline constexpr char kUpdatersTextColorKey[] = "TallvexFGUpdaters";
inline constexpr char kUpdatersBackColorKey[] = "TallvexBGUpdaters";

}  // namespace tallvex_text
