#pragma once
// Small helpers of the document code: printf-style texts and whole-file reads.
#include <string>
#include <string_view>

namespace tarn {

// The formatted text, whatever its length.
std::string FormatDocText(const char* format, ...) __attribute__((format(printf, 1, 2)));

// True when text begins with prefix, letters compared without regard to case.
bool StartsWithNoCase(std::string_view text, std::string_view prefix);

// The most read from a file that is no regular file (a pipe) or grows while it is read: 1 GiB.
inline constexpr std::size_t kMaxStreamBytes = std::size_t{1} << 30;
// Reads every byte of the file. False with the errno in `err` when it cannot be read (EFBIG
// beyond kMaxStreamBytes).
bool ReadFileBytes(const std::string& path, std::string& bytes, int& err);

// Why a file did not open as an EDI document, in words for the batch log: it does not exist,
// is a folder or another kind of file, cannot be read, is empty, holds binary data, or holds
// text without an interchange. A pipe is not read again (its bytes are gone).
std::string OpenFailureReason(const std::string& path);
// The same when the open's read of the file failed with `readError` (an errno; 0: it did not).
std::string OpenFailureReason(const std::string& path, int readError);
// The reason the first bytes of a file (up to 1,000 of them) show for its holding no EDI: it is
// empty, or holds binary data; empty for text.
std::string ContentFailureReason(std::string_view bytes);

}  // namespace tarn
