/*
 * Turns raw EDI bytes into the text shown in a view, and that text back into bytes. MakeViewText
 * puts a break text in place of each segment terminator and adds a closing; ViewTextBytes strips
 * the closing and puts the terminators back. Both get the break text from LineBreakText, so the
 * two directions must be given the same terminator. A value outside 0 to 255, such as the -1 of
 * FirstTerminator, leaves the bytes unbroken.
 */
#include "views/text_view_text.h"

#include <algorithm>
#include <cstdio>

#include "engine/edi_delimiters.h"
#include "engine/edi_env.h"
#include "engine/edi_file.h"
#include "views/view_texts.h"

namespace tarn {
namespace {

constexpr std::string_view kClosing = "\n\n";

}  // namespace

int FirstTerminator(const CEDIFile* file) {
  const CEDIEnv* env = file ? file->GetFirstEnvelope() : nullptr;
  const CEDIDelimiters* d = env ? env->GetDelimiters() : nullptr;
  // Without the cast a terminator above 127 could come out negative and be taken for no
  // terminator.
  return d ? static_cast<unsigned char>(d->terminator) : -1;
}

std::string LineBreakText(unsigned char terminator) {
  char buf[16];
  if (terminator >= 33 && terminator <= 126)
    std::snprintf(buf, sizeof buf, viewtext::kBreakPrintable, terminator);
  else
    std::snprintf(buf, sizeof buf, viewtext::kBreakCode, static_cast<unsigned>(terminator));
  return buf;
}

std::string MakeViewText(std::string_view bytes, int terminator) {
  std::string text;
  if (terminator < 0 || terminator > 255) {
    text.reserve(bytes.size() + kClosing.size());
    text.append(bytes);
  } else {
    const char t = static_cast<char>(terminator);
    const std::string brk = LineBreakText(static_cast<unsigned char>(terminator));
    // The break text replaces the terminator (it holds it, or its code).
    const std::size_t count = static_cast<std::size_t>(std::count(bytes.begin(), bytes.end(), t));
    text.reserve(bytes.size() + count * brk.size() + kClosing.size());
    std::size_t start = 0;
    for (std::size_t at; (at = bytes.find(t, start)) != std::string_view::npos; start = at + 1) {
      text.append(bytes.substr(start, at - start));
      text.append(brk);
    }
    text.append(bytes.substr(start));
  }
  text.append(kClosing);
  return text;
}

std::string ViewTextBytes(std::string_view text, int terminator) {
  // The closing comes off once and only when it is whole, so a text that has lost it is still read
  // to its end.
  if (text.size() >= kClosing.size() && text.substr(text.size() - kClosing.size()) == kClosing)
    text.remove_suffix(kClosing.size());
  if (terminator < 0 || terminator > 255) return std::string(text);
  const std::string brk = LineBreakText(static_cast<unsigned char>(terminator));
  std::string bytes;
  bytes.reserve(text.size());
  std::size_t start = 0;
  for (std::size_t at; (at = text.find(brk, start)) != std::string_view::npos; start = at + brk.size()) {
    bytes.append(text.substr(start, at - start));
    bytes.push_back(static_cast<char>(terminator));
  }
  bytes.append(text.substr(start));
  return bytes;
}

}  // namespace tarn
