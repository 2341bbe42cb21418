#include "views/hex_search.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

#include "tools/search.h"

namespace tarn {
namespace {

struct HexHit {
  std::string position;
  std::string line;
};

std::vector<HexHit> SearchHex(std::string_view bytes, const char* text, SearchOptions options, int perLine) {
  std::vector<HexHit> hits;
  auto run = StartHexSearch(bytes, CTextMatcher(text, options), perLine);
  std::vector<SearchResultRow> rows;
  for (int steps = 0; steps < 1000 && !run->Step(rows); ++steps) {
  }
  for (const SearchResultRow& row : rows) {
    EXPECT_EQ(row.cells.size(), 2u);
    EXPECT_EQ(std::to_string(row.data), row.cells[0]);
    hits.push_back({row.cells[0], row.cells[1]});
  }
  return hits;
}

// The hex view's Find reads the bytes as the character pane shows them with the dump's lines
// joined: a text split over two lines is found, every occurrence gives its file position, and
// a byte the pane cannot show matches nothing typed.
TEST(HexDump, SearchFindsEveryOccurrenceAcrossLinesByFilePosition) {
  // Lines of 8: "ISA*PO77" "AB~PO77X" "Y\x01PO77~"
  const std::string bytes = std::string("ISA*PO77AB~PO77XY\x01PO77~", 23);
  struct Case {
    const char* text;
    SearchOptions options;
    std::vector<std::string> positions;
    std::vector<std::string> lines;
  } cases[] = {
      {"po77", {}, {"4", "11", "18"}, {" ISA*PO77", " AB~PO77X", " Y\x81PO77~"}},
      {"PO77", {true, false}, {"4", "11", "18"}, {" ISA*PO77", " AB~PO77X", " Y\x81PO77~"}},
      {"po", {true, false}, {}, {}},
      {"77AB~P", {}, {"6"}, {" ISA*PO77"}},     // from the end of the first line into the second
      {"po77", {false, true}, {"18"}, {" Y\x81PO77~"}},  // PO77AB and PO77X are no whole words
      {"XY", {}, {"15"}, {" AB~PO77X"}},
      {"Y?", {}, {}, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    std::vector<std::string> positions, lines;
    for (const HexHit& hit : SearchHex(bytes, c.text, c.options, 8)) {
      positions.push_back(hit.position);
      lines.push_back(hit.line);
    }
    EXPECT_EQ(positions, c.positions);
    EXPECT_EQ(lines, c.lines);
  }
}

}  // namespace
}  // namespace tarn
