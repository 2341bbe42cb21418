/*
 * Holds message formats and fixed names as inline constexpr arrays, so each including source file
 * shares one definition and nothing runs at start-up. A text with % placeholders is a printf
 * format, and the number, order and types of its placeholders are a contract with the call that
 * fills it. The texts without placeholders are complete as they stand.
 */
#pragma once
// Every text of the registry library (messages, key and value names), in one place.
// Internal to common/registry*.cpp.

namespace tarn::regtext {

// These three are path parts in order from the hive root down, without backslashes: joined they
// give SOFTWARE\Halvern\Corvane Tarnwell. A changed spelling points to another key, and settings
// stored under the old one are no longer found.
inline constexpr const char kSoftware[] = "SOFTWARE";
inline constexpr const char kMakerFolder[] = "Halvern";
inline constexpr const char kAppTitle[] = "Corvane Tarnwell";

inline constexpr const char kBlankSectionRead[] =
    "Error: Blank section specified to read data from registry: %s.";
inline constexpr const char kBlankEntryRead[] =
    "Error: Blank entry specified to read data from registry: %s\\%s.";
// Takes two strings and then a long. The doubled backslash in the source prints as one, and %ld
// matches the store's error codes, which are long.
inline constexpr const char kOpenFailed[] = "Failed to open registry: %s\\%s.\n\nError code: %ld.";
inline constexpr const char kReadFailed[] = "Failed to read registry: %s\\%s\\%s.\n\nError code: %ld.";
inline constexpr const char kBlankSectionSet[] = "Error: Blank section specified to set data for: %s.";
inline constexpr const char kBlankSectionSetNumber[] =
    "Error: Blank section specified to read data from: %s.";
inline constexpr const char kBlankEntrySetNumber[] =
    "Error: Blank entry specified to read data from: %s\\%s.";
// The first string is the thing being set and the next two form the path, so the order differs
// from kOpenFailed. All three are strings, so the compiler cannot notice swapped arguments.
inline constexpr const char kOpenForSetFailed[] = "Failed to open %s for %s\\%s.\nError code: %ld.";
inline constexpr const char kSetFailed[] = "Failed to set %s for %s\\%s.\nError code: %ld.";
inline constexpr const char kSetRegistryFailed[] =
    "SetRegistry failed for : %s\\%s\\%s.\n\nError code: %ld.";
// Needs two strings, the module name and then the exception's text. kUnknownExceptionIn takes the
// module name alone, because an exception of no standard type has no what() to print.
inline constexpr const char kExceptionIn[] = "Exception in module %s.\n\n%s";
inline constexpr const char kUnknownExceptionIn[] = "Unknown exception caught in module %s.";

// Module names in the exception texts.
inline constexpr const char kModReadString[] = "ReadRegistryValue(string)";
inline constexpr const char kModReadBool[] = "ReadRegistryValue(bool)";
inline constexpr const char kModReadInt[] = "ReadRegistryValue(int)";
inline constexpr const char kModAccessString[] = "AccessRegistryKeyValue(string)";
inline constexpr const char kModAccessDword[] = "AccessRegistryKeyValue(dword)";
inline constexpr const char kModAccessBinary[] = "AccessRegistryKeyValue(binary)";
inline constexpr const char kModSetString[] = "SetRegistryKeyValue(string)";
inline constexpr const char kModSetDwordString[] = "SetRegistryKeyValue(dword-string)";
inline constexpr const char kModSetDword[] = "SetRegistryKeyValue(dword)";
inline constexpr const char kModSetDwordDword[] = "SetRegistryKeyValue(dword-dword)";
inline constexpr const char kModSetRegistryDword[] = "SetRegistry(dword)";
inline constexpr const char kModSetRegistryString[] = "SetRegistry(string)";
inline constexpr const char kModUpdatedDword[] = "WriteUpdatedRegistryEntry(dword)";
inline constexpr const char kModUpdatedString[] = "WriteUpdatedRegistryEntry(string)";

// The view-aware functions.
inline constexpr const char kNoSubkeyToReplicate[] = "Subkey must be present to replicate.";
inline constexpr const char kNotPredefinedToReplicate[] =
    "Top level key to replicate must be one of the predefined keys.";
inline constexpr const char kNoSourceKey[] = "Unable to open source key.";
inline constexpr const char kNoDestinationKey[] =
    "Unable to create destination key in alternate view";
inline constexpr const char kNoSourceValue[] = "Unable to locate source value";
inline constexpr const char kReplicateValueFailed[] = "Failed to replicate value";
inline constexpr const char kDestinationExists[] = "Destination key already exists";
inline constexpr const char kCopyFailed[] = "Copy failed";
// The pairs here differ only in case. The store ignores ASCII case when it looks up a key name,
// but a newly created key keeps the spelling it was given.
inline constexpr const char kEngineUpper[] = "PELLUM";
inline constexpr const char kEngineMixed[] = "Pellum";
inline constexpr const char kSharedMixed[] = "Shared";
inline constexpr const char kSharedUpper[] = "SHARED";
inline constexpr const char kTestValue[] = "TemporaryUnusedValue";
inline constexpr const char kTestKey[] = "TemporaryUnusedKey";
inline constexpr const char kUnableToOpenKey[] = "Unable to open the %s\\%s registry key.";
inline constexpr const char kUnableToWriteKey[] = "Unable to write a value to the %s\\%s registry key.";
// The new sub-key's name comes first and the two parts of its parent path follow, unlike the two
// messages above, which take only the path.
inline constexpr const char kUnableToCreateSubKey[] =
    "Unable to create a sub-key (%s) under the %s\\%s registry key.";
inline constexpr const char kSettingsKey[] = "Settings";

// The path key.
inline constexpr const char kNotRootKey[] = "Couldn't open \"%s\" (not a root predefined key)";
inline constexpr const char kLocalMachine[] = "1";

}  // namespace tarn::regtext
