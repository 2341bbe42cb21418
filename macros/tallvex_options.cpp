/*
 * Passes settings on straight from the settings table: nothing is held here between calls, and the
 * switches come back as ReadNumber gives them, not reduced to 0 or 1.
 */
#include "macros/tallvex_options.h"

#include "common/settings_table.h"

using namespace tarn::setting;

int IsTallvexEnabled() { return tarn::ReadNumber(kTallvexEnabled); }
int IsTallvexValidateOn() { return tarn::ReadNumber(kTallvexValidate); }
int IsTallvexUpdateOn() { return tarn::ReadNumber(kTallvexUpdate); }
int IsTallvexCreateOn() { return tarn::ReadNumber(kTallvexCreate); }
int IsTallvexHighlightOn() { return tarn::ReadNumber(kTallvexHlTotal); }

void GetTallvexTotalColors(std::uint32_t& text, std::uint32_t& background) {
  background = tarn::ReadColour(kTallvexBgTotal);
  text = tarn::ReadColour(kTallvexFgTotal);
}
