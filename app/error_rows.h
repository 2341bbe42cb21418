#pragma once
// The Errors pane's lines as a flat outline, in the order the report makes them: each row has
// its text, image, depth and parent row, and the object whose tree item it links to (with the
// segment row for a segment's messages). Filling costs a constant per line, so a file with a
// million findings fills at once; the pane's virtual list draws only the rows in view. A row
// takes 32 bytes, and a text met again shortly before (the same message of every transaction
// with the same fault, the same segment) is kept once for all the rows that show it.
#include <cstdint>
#include <deque>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "app/error_report.h"
#include "common/huge_pages.h"

class CEDIParseObject;

namespace tarn {

// What a row links to beyond the object: set for lines added by hand (business validation,
// tests) that name a tree item of their own.
struct ErrorRowLink {
  void* objectItem = nullptr;   // an item of the document tree, null when none
  bool validation = false;
  bool byLabel = false;         // linked to the document tree's item of that label
  std::string text;             // the business-validation label
};

class CErrorRows : public IErrorReportSink {
 public:
  static constexpr int kNone = -1;

  void Clear();
  // Appends a row under `parent` (kNone: a top-level row); gives its index.
  int Add(int parent, std::string_view text, int image, const CEDIParseObject* object = nullptr,
          int segmentRow = 0, std::unique_ptr<ErrorRowLink> link = nullptr);
  // The report's lines: each goes under the last row at its depth.
  void AddLine(const ErrorLine& line) override;

  int Size() const { return static_cast<int>(rows_.size()); }
  bool Empty() const { return rows_.empty(); }
  std::string_view Text(int row) const;
  int Image(int row) const;
  int Depth(int row) const;
  int Parent(int row) const;
  const CEDIParseObject* Object(int row) const;
  int SegmentRow(int row) const;
  const ErrorRowLink* Link(int row) const;
  // The last row at a depth (1: the last top-level row; each further depth the last child of
  // the row above, stopping early when it has none); kNone for depth 0 or no rows.
  int LastAtDepth(int depth) const;
  // The first row with that text; kNone when none.
  int Find(std::string_view text) const;
  // Every row in order, as its depth in tabs, its text and "\n".
  std::string ClipboardText() const;
  // Bytes the rows and their texts take.
  std::size_t RowBytes() const { return rows_.size() * sizeof(Row); }
  std::size_t TextBytes() const { return texts_.size(); }

 private:
  struct Row {
    const CEDIParseObject* object = nullptr;
    std::uint32_t textOffset = 0;  // the low 32 bits of where the text starts in texts_
    std::uint32_t textLength = 0;
    std::int32_t parent = kNone;
    std::int32_t segmentRow = 0;
    std::int32_t link = kNone;  // index into links_
    std::uint16_t depth = 0;
    std::uint8_t textOffsetHigh = 0;  // and the bits above them (texts of up to 1 TB)
    std::uint8_t image = 0;
  };
  static_assert(sizeof(Row) == 32, "a million findings make millions of rows");
  // Where a recent text stands in texts_, found by the text's hash.
  struct Recent {
    std::uint64_t offset = 0;
    std::uint32_t length = 0;
  };
  static constexpr std::size_t kRecentSlots = 1024;
  bool Valid(int row) const { return row >= 0 && row < Size(); }
  // Where `text` starts in texts_: the place of the same text met recently, or its copy appended.
  std::uint64_t PlaceText(std::string_view text);

  // A million findings make millions of rows: they are kept in blocks, so that adding them never
  // copies the rows made before (a copy would hold the old and the new rows at once). The texts
  // come in huge pages.
  std::deque<Row> rows_;
  std::basic_string<char, std::char_traits<char>, HugePageAllocator<char>> texts_;
  std::vector<std::unique_ptr<ErrorRowLink>> links_;
  // lastAt_[d]: the last row at depth d along the outline's last branch.
  std::vector<int> lastAt_;
  std::vector<Recent> recent_;  // kRecentSlots once a text was placed
};

}  // namespace tarn
