#pragma once
// The search of the text and hex views: the lines of a text that match, in slices.
#include <memory>
#include <string>

#include "tools/search_target.h"

namespace tarn {

// Searches the text line by line; each matching line gives a row whose data is the line's
// start in the text. Cells: the line; with `withPosition` the line's start first.
std::unique_ptr<ISearchRun> StartLineSearch(std::string text, const CTextMatcher& matcher, bool withPosition);

}  // namespace tarn
