#pragma once
// Reversible scrambling of stored passwords. This is obfuscation against casual
// reading of the settings, not encryption: the files holding scrambled values must be
// private to their user all the same.
//
// Stored form: the marker "::S1:" followed by two upper-case hexadecimal digits per
// password byte, each byte combined with a fixed key phrase.

#include <cstddef>
#include <string>
#include <string_view>

namespace tarn {

// The failure result of the password functions.
constexpr int kScrambleFail = static_cast<int>(0x80004005u);

// Combines the bytes of text with the key phrase and writes them as hexadecimal text
// over text, cut to size bytes (zero-terminated). Returns text.
char* ScrambleText(char* text, std::size_t size);
// The reverse of ScrambleText, in place.
void UnscrambleText(char* text);

// True when the text has the marker form: a colon at positions 0, 1 and 4.
bool IsScrambledValue(std::string_view text);

// The process-wide switch that lets ScramblePassword scramble; on from the start.
void SetPasswordScrambling(bool on);

// Turns a plain password (in place, buffer of size bytes) into its stored value.
// 1: the text already had the marker form and is unchanged; 0: done (or the switch is
// off); kScrambleFail: the stored value would not fit the buffer, the text is cleared
// so that no password is stored in clear.
int ScramblePassword(char* text, std::size_t size);
// Turns a stored value back into the password. A text without the marker form is a
// plain password and stays (0); an unknown scheme answers kScrambleFail, text unchanged.
int UnscramblePassword(char* text, std::size_t size);

// The same on strings: the stored value of a password ("::S1:..."; an already
// scrambled value is returned as it is) and the password of a stored value.
std::string ScrambledPassword(std::string_view password);
bool UnscrambledPassword(std::string_view stored, std::string& password);

// Replaces the key phrase (exactly 145 printable ASCII characters) for a deployment
// that keeps its own in a setting; false, and nothing changed, for any other text.
bool SetScrambleKeyPhrase(std::string_view phrase);

}  // namespace tarn
