// Small text helpers for dictionary names and versions (single-byte, ASCII case rules).
#pragma once

#include <cctype>
#include <string>
#include <string_view>

namespace dict_text {

inline std::string Lower(std::string_view s) {
  std::string out(s);
  // The cast to unsigned char is needed because std::tolower is undefined for negative values
  // other than EOF.
  for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return out;
}

inline std::string Upper(std::string_view s) {
  std::string out(s);
  for (char& c : out) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return out;
}

inline bool StartsWithNoCase(std::string_view text, std::string_view prefix) {
  return text.size() >= prefix.size() && Lower(text.substr(0, prefix.size())) == Lower(prefix);
}

inline bool EndsWithNoCase(std::string_view text, std::string_view suffix) {
  // The size test comes first so that the subtraction cannot wrap. For "abc.DIC" and ".dic", 7 - 4
  // = 3 selects ".DIC", which matches; an empty suffix matches any text.
  return text.size() >= suffix.size() &&
         Lower(text.substr(text.size() - suffix.size())) == Lower(suffix);
}

}  // namespace dict_text
