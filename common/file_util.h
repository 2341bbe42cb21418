#pragma once
// Small file helpers shared by the subsystems.
#include <string>
#include <string_view>

namespace tarn {

// Writes `bytes` to `path` through a temporary file beside it ("<path>.tmp") that is renamed
// over the target only when completely written, so a failed write never leaves half a file.
// Returns false (and removes the temporary file) on any failure.
bool WriteFileReplacing(const std::string& path, std::string_view bytes);

}  // namespace tarn
