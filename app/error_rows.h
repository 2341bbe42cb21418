#pragma once
// The Errors pane's lines as a flat outline, in the order the report makes them: each row has
// its text, image, depth and parent row, and the object whose tree item it links to (with the
// segment row for a segment's messages). Filling costs a constant per line, so a file with a
// million findings fills at once; the pane's virtual list draws only the rows in view.
//
// The report's lines come in parts (an object's header and own messages; a transaction with its
// segments' lines), and of each part the rows keep only the object, where its rows begin and
// the row its header goes under (24 bytes, one for up to 16 faulty transactions of a group in
// a row): a row's text, image and link are made again from the model when the row is read, a
// few parts at a time. The model must stay as it was listed
// while the rows are read (the views list the findings again after they change it). Rows added
// by hand (business validation, tests) are kept whole: 32 bytes, and a text met again shortly
// before is kept once for all the rows that show it.
#include <array>
#include <cstdint>
#include <deque>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "app/error_report.h"
#include "common/huge_pages.h"
#include "common/tree_item_key.h"

class CEDIDictionaryManager;
class CEDIParseObject;

namespace tarn {

// Whether `object` is `root` or below it.
bool IsWithin(const CEDIParseObject* object, const CEDIParseObject& root);

// What a row links to beyond the object: set for lines added by hand (business validation,
// tests) that name a tree item of their own.
struct ErrorRowLink {
  TreeItemKey objectItem = TreeItemKey::kNone;  // an item of the document tree, kNone when none
  bool validation = false;
  bool byLabel = false;         // linked to the document tree's item of that label
  std::string text;             // the business-validation label
};

class CErrorRows : public IErrorReportSink {
 public:
  static constexpr int kNone = -1;

  // `tables`: the title tables the parts' labels are made with again (as CErrorReport takes
  // them).
  explicit CErrorRows(const CEDIDictionaryManager* tables) : tables_(tables) {}

  void Clear();
  // Appends a row under `parent` (kNone: a top-level row); gives its index.
  int Add(int parent, std::string_view text, int image, const CEDIParseObject* object = nullptr,
          int segmentRow = 0, std::unique_ptr<ErrorRowLink> link = nullptr);
  // The report's lines: each goes under the last row at its depth that is no finding.
  void AddLine(const ErrorLine& line) override;
  void BeginPart(const CEDIParseObject& object, const CEDIParseObject* owner) override;
  void EndPart() override;

  int Size() const { return size_; }
  bool Empty() const { return size_ == 0; }
  std::string Text(int row) const;
  int Image(int row) const;
  int Depth(int row) const;
  int Parent(int row) const;
  const CEDIParseObject* Object(int row) const;
  int SegmentRow(int row) const;
  const ErrorRowLink* Link(int row) const;
  // The last row at a depth (1: the last top-level row; each further depth the last child of
  // the row above, stopping early when it has none); kNone for depth 0 or no rows.
  int LastAtDepth(int depth) const;
  // The rows from a row to the end of its run: parts of the report, whose rows link to their
  // objects or their messages' owners, or rows kept whole, which link anywhere.
  struct Run {
    int end = 0;
    bool whole = true;
    std::vector<const CEDIParseObject*> links;  // the objects the parts' rows may link to
  };
  Run RunOf(int row) const;
  // Whether rows are made again from `root` or objects below it (a report's parts all come
  // from one model).
  bool ReadsFrom(const CEDIParseObject& root) const;
  // The first row with that text; kNone when none.
  int Find(std::string_view text) const;
  // Every row in order, as its depth in tabs, its text and "\n".
  std::string ClipboardText() const;
  // Bytes the rows kept whole and their texts take, and the parts kept for the report's rows.
  std::size_t RowBytes() const { return rows_.size() * sizeof(Row); }
  std::size_t TextBytes() const { return texts_.size(); }
  std::size_t PartBytes() const { return parts_.size() * sizeof(Part); }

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
  // A run of rows from `first` to the next part's: the report's parts of `object` and of the
  // `more` transactions with findings that follow it in its group (its header goes under the
  // row `under`), or (no object) rows kept whole from rows_[under] on. A transaction is a part
  // of its own only every kMostMore + 1 transactions: a file of many faulty transactions
  // keeps a part per group of them, and reading a row makes no more than that many again.
  enum Owner : std::uint32_t { kNoOwner = 0, kOwnSelf = 1, kOwnParent = 2 };
  static constexpr std::uint32_t kMostMore = 15;
  struct Part {
    const CEDIParseObject* object = nullptr;
    std::uint32_t first = 0;
    std::int32_t under = kNone;
    std::uint8_t more = 0;
    std::uint8_t owner = kNoOwner;  // what the parts' own messages link to
  };
  static_assert(sizeof(Part) == 24, "a part per 16 faulty transactions");
  // A part's rows made again.
  struct Line {
    std::string text;
    const CEDIParseObject* object = nullptr;
    std::int32_t parent = kNone;
    std::int32_t segmentRow = 0;
    std::uint16_t depth = 0;
    std::uint8_t image = 0;
  };
  struct MadePart {
    int part = -1;
    std::vector<Line> lines;
  };
  class CPartLines;
  // Where a recent text stands in texts_, found by the text's hash.
  struct Recent {
    std::uint64_t offset = 0;
    std::uint32_t length = 0;
  };
  static constexpr std::size_t kRecentSlots = 1024;
  bool Valid(int row) const { return row >= 0 && row < Size(); }
  // The part a row is in, and the row kept whole (an index into rows_) or the part's line made
  // again (null when the model no longer gives it).
  int PartOf(int row) const;
  const Row* Whole(int row) const;
  const Line* Made(int row) const;
  const MadePart& Make(int part) const;
  static const CEDIParseObject* OwnerOf(const CEDIParseObject& object, std::uint32_t owner);
  // Appends a row kept whole at `depth` under `parent`.
  int AddWhole(int parent, int depth, std::string_view text, int image, const CEDIParseObject* object,
               int segmentRow, std::unique_ptr<ErrorRowLink> link, bool finding = false);
  // Places a new row at `depth` under `parent` on the outline's last branch (a finding not on
  // the branch the report's next lines go under).
  void Placed(int index, int parent, int depth, bool finding);
  // Where `text` starts in texts_: the place of the same text met recently, or its copy appended.
  std::uint64_t PlaceText(std::string_view text);

  // A million findings make millions of rows: they are kept in blocks, so that adding them never
  // copies the rows made before (a copy would hold the old and the new rows at once). The texts
  // come in huge pages.
  const CEDIDictionaryManager* tables_;
  std::deque<Row> rows_;
  std::deque<Part> parts_;
  int size_ = 0;
  bool in_part_ = false;  // the report's lines belong to the last part
  mutable std::array<MadePart, 4> made_;  // the parts made last, in turn
  mutable std::size_t next_made_ = 0;
  std::basic_string<char, std::char_traits<char>, HugePageAllocator<char>> texts_;
  std::vector<std::unique_ptr<ErrorRowLink>> links_;
  // lastAt_[d]: the last row at depth d along the outline's last branch; openAt_[d]: the same
  // leaving out findings, the rows the report's lines go under.
  std::vector<int> lastAt_;
  std::vector<int> openAt_;
  std::vector<Recent> recent_;  // kRecentSlots once a text was placed
};

}  // namespace tarn
