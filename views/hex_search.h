#pragma once
// The hex view's search, without a window (the dump's texts are render/hex_dump.h).
#include <memory>
#include <string_view>

#include "tools/search_target.h"

namespace tarn {

// The Find pane's search of the hex view: the bytes as the character pane shows them, its lines
// joined, so that a text split over two lines of the dump is found. A row per occurrence: the
// offset in the file of its first byte, and the dump line holding that byte as the pane shows
// it; the row's data is the offset.
std::unique_ptr<ISearchRun> StartHexSearch(std::string_view bytes, const CTextMatcher& matcher, int perLine);


}  // namespace tarn
