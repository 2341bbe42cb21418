#pragma once
// The XML export as a document stores it, made from the LF text the other way: every LF not
// after a CR becomes CR LF. The tests compare the export written with CR LF from the start
// against it.
#include <string>
#include <string_view>

namespace xml_test {

inline std::string EveryLfAsCrLf(std::string_view lf) {
  std::string out;
  out.reserve(lf.size() + lf.size() / 16);
  for (const char c : lf) {
    if (c == '\n' && (out.empty() || out.back() != '\r')) out.push_back('\r');
    out.push_back(c);
  }
  return out;
}

}  // namespace xml_test
