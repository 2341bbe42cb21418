/*
 * Converts passwords between plain text and a marked hexadecimal form, in caller buffers or in
 * strings. ToHex and FromHex do the conversion, and both pass through Combine, whose XOR undoes
 * itself when applied twice with the same phrase. The key phrase and the on/off switch are
 * process-wide, so a value reads back only while the phrase it was written with is in force.
 */
#include "common/scrambler.h"

#include <cstring>

#include "common/format_util.h"
#include "common/utility_texts.h"

namespace tarn {
namespace {

constexpr std::size_t kKeyLength = 145;
constexpr char kDefaultKeyPhrase[] =
    "Analysts.open.large.damaged.files.and.expect.every.byte.kept.every.error.located."
    "and.answers.at.once.so.the.workbench.reads.each.segment.withcare";
// The length excludes the terminating zero. Combine wraps its index at kKeyLength, so the phrase
// must never be shorter.
static_assert(sizeof kDefaultKeyPhrase - 1 == kKeyLength);

constexpr std::size_t kMarkerLength = sizeof utiltext::kScrambleMarker - 1;

std::string& KeyPhrase() {
  static std::string key(kDefaultKeyPhrase);
  return key;
}

bool g_scrambling = true;

// Byte 0 meets key character 0, and byte 145 starts again at key character 0.
void Combine(std::string& bytes) {
  const std::string& key = KeyPhrase();
  for (std::size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<char>(bytes[i] ^ key[i % kKeyLength]);
}

std::string ToHex(std::string_view plain) {
  static const char kDigits[] = "0123456789ABCDEF";
  std::string bytes(plain);
  Combine(bytes);
  std::string hex;
  hex.reserve(bytes.size() * 2);
  for (char c : bytes) {
    // Without the unsigned cast a byte from 0x80 up could be negative and index outside kDigits.
    // As an example, 0x5A gives '5' and then 'A'.
    auto b = static_cast<unsigned char>(c);
    hex += kDigits[b >> 4];
    hex += kDigits[b & 0x0F];
  }
  return hex;
}

// Lower-case letters count as 0, so only the upper-case digits that ToHex writes decode to the
// same bytes.
int DigitValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'Z') return c - 'A' + 10;
  return 0;
}

// Two digits make one byte, and an odd last digit is dropped: five digits give two bytes.
std::string FromHex(std::string_view hex) {
  std::string bytes(hex.size() / 2, '\0');
  for (std::size_t i = 0; i < bytes.size(); ++i)
    bytes[i] = static_cast<char>((DigitValue(hex[2 * i]) << 4) + DigitValue(hex[2 * i + 1]));
  Combine(bytes);
  return bytes;
}

// Call it only after IsScrambledValue has accepted the text, since substr throws when fewer than
// two characters are present.
bool IsKnownScheme(std::string_view stored) { return stored.substr(2, 2) == utiltext::kScrambleScheme; }

}  // namespace

char* ScrambleText(char* text, std::size_t size) {
  if (!text || size == 0) return text;
  CopyStringBounded(text, ToHex(text).c_str(), size);
  return text;
}

// The result has half the length of the input, so it fits in place with its terminator. memcpy is
// used because decoded bytes may include zeros.
void UnscrambleText(char* text) {
  if (!text) return;
  std::string plain = FromHex(text);
  std::memcpy(text, plain.data(), plain.size());
  text[plain.size()] = '\0';
}

bool IsScrambledValue(std::string_view text) {
  return text.size() >= kMarkerLength && text[0] == ':' && text[1] == ':' && text[4] == ':';
}

void SetPasswordScrambling(bool on) { g_scrambling = on; }

std::string ScrambledPassword(std::string_view password) {
  if (IsScrambledValue(password)) return std::string(password);
  return utiltext::kScrambleMarker + ToHex(password);
}

bool UnscrambledPassword(std::string_view stored, std::string& password) {
  if (!IsScrambledValue(stored)) {
    password.assign(stored);
    return true;
  }
  if (!IsKnownScheme(stored)) return false;
  password = FromHex(stored.substr(kMarkerLength));
  // A stored value read back as a C text ends at its first zero byte.
  password.resize(std::strlen(password.c_str()));
  return true;
}

// The marker check precedes the switch, so a marked value answers 1 even when scrambling is off.
// An 8-byte password needs 5 + 16 + 1 = 22 bytes of buffer.
int ScramblePassword(char* text, std::size_t size) {
  if (!text || size == 0) return kScrambleFail;
  if (IsScrambledValue(text)) return 1;
  if (!g_scrambling) return 0;
  std::string stored = ScrambledPassword(text);
  if (stored.size() >= size) {
    std::memset(text, 0, size);
    return kScrambleFail;
  }
  CopyStringBounded(text, stored.c_str(), size);
  return 0;
}

int UnscramblePassword(char* text, std::size_t size) {
  if (!text || size == 0) return 0;
  std::string password;
  if (!IsScrambledValue(text)) return 0;
  if (!UnscrambledPassword(text, password)) return kScrambleFail;
  CopyStringBounded(text, password.c_str(), size);
  return 0;
}

// All characters are checked before the assignment, so a refused phrase leaves the current one in
// force.
bool SetScrambleKeyPhrase(std::string_view phrase) {
  if (phrase.size() != kKeyLength) return false;
  for (char c : phrase)
    if (c < 0x20 || c > 0x7E) return false;
  KeyPhrase().assign(phrase);
  return true;
}

}  // namespace tarn
