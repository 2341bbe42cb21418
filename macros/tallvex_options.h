// The per-user Tallvex settings of the section "View", each read at use with its default.
#pragma once

#include <cstdint>
#include <string>

int IsTallvexEnabled();      // "TallvexEnabled", 1: the per-document macro map is built
int IsTallvexValidateOn();   // "TallvexValidate", 1: highlight a field whose value is incorrect
int IsTallvexUpdateOn();     // "TallvexUpdate", 0: update a field whose value is incorrect
int IsTallvexCreateOn();     // "TallvexCreate", 1: create a missing segment when a macro runs
int IsTallvexHighlightOn();  // "TallvexHLTotal", 1: highlight fields that macros compute

// Colour values (red in the low byte, then green, then blue) of the fields that macros compute:
// "TallvexFGTotal" (default red) and "TallvexBGTotal" (default 255, 253, 160), each "#RGB" or
// "#RRGGBB"; a value that does not read takes the default.
void GetTallvexTotalColors(std::uint32_t& text, std::uint32_t& background);
