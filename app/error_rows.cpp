#include "app/error_rows.h"

#include <algorithm>
#include <functional>

namespace tarn {

namespace {

// Texts this short cost less than finding them again.
constexpr std::size_t kShortestShared = 8;

}  // namespace

void CErrorRows::Clear() {
  rows_.clear();
  texts_.clear();
  links_.clear();
  lastAt_.clear();
  recent_.clear();
}

std::uint64_t CErrorRows::PlaceText(std::string_view text) {
  const std::uint64_t end = texts_.size();
  if (text.size() < kShortestShared) {
    texts_.append(text);
    return end;
  }
  if (recent_.empty()) recent_.resize(kRecentSlots);
  Recent& slot = recent_[std::hash<std::string_view>()(text) % kRecentSlots];
  if (slot.length == text.size() && std::string_view(texts_).substr(slot.offset, slot.length) == text) return slot.offset;
  texts_.append(text);
  slot = Recent{end, static_cast<std::uint32_t>(text.size())};
  return end;
}

int CErrorRows::Add(int parent, std::string_view text, int image, const CEDIParseObject* object,
                    int segmentRow, std::unique_ptr<ErrorRowLink> link) {
  if (!Valid(parent)) parent = kNone;
  Row row;
  const std::uint64_t offset = PlaceText(text);
  row.textOffset = static_cast<std::uint32_t>(offset);
  row.textOffsetHigh = static_cast<std::uint8_t>(offset >> 32);
  row.textLength = static_cast<std::uint32_t>(text.size());
  row.parent = parent;
  row.depth = static_cast<std::uint16_t>(parent == kNone ? 0 : rows_[parent].depth + 1);
  row.image = static_cast<std::uint8_t>(image);
  row.object = object;
  row.segmentRow = segmentRow;
  if (link) {
    row.link = static_cast<std::int32_t>(links_.size());
    links_.push_back(std::move(link));
  }
  const int index = Size();
  rows_.push_back(row);
  // The new row ends the outline's last branch: nothing deeper follows it yet. A row added
  // under an earlier parent (by hand) leaves the branch as it is.
  const size_t depth = row.depth;
  if (depth <= lastAt_.size() && (depth == 0 || lastAt_[depth - 1] == parent)) {
    lastAt_.resize(depth);
    lastAt_.push_back(index);
  }
  return index;
}

void CErrorRows::AddLine(const ErrorLine& line) {
  const int parent = LastAtDepth(line.parentDepth);
  std::unique_ptr<ErrorRowLink> link;
  // A business-validation line keeps its result's label, and links through it when linked.
  if (line.validation) {
    link = std::make_unique<ErrorRowLink>();
    link->validation = true;
    link->byLabel = line.linked && !line.object;
    link->text = line.objectLabel;
  }
  Add(parent, line.text, line.image, line.linked ? line.object : nullptr, line.row, std::move(link));
}

int CErrorRows::LastAtDepth(int depth) const {
  if (depth <= 0 || lastAt_.empty()) return kNone;
  return lastAt_[std::min<size_t>(static_cast<size_t>(depth), lastAt_.size()) - 1];
}

std::string_view CErrorRows::Text(int row) const {
  if (!Valid(row)) return {};
  const Row& r = rows_[row];
  return std::string_view(texts_).substr(std::uint64_t{r.textOffsetHigh} << 32 | r.textOffset, r.textLength);
}

int CErrorRows::Image(int row) const { return Valid(row) ? rows_[row].image : -1; }
int CErrorRows::Depth(int row) const { return Valid(row) ? rows_[row].depth : -1; }
int CErrorRows::Parent(int row) const { return Valid(row) ? rows_[row].parent : kNone; }
const CEDIParseObject* CErrorRows::Object(int row) const {
  return Valid(row) ? rows_[row].object : nullptr;
}
int CErrorRows::SegmentRow(int row) const { return Valid(row) ? rows_[row].segmentRow : 0; }
const ErrorRowLink* CErrorRows::Link(int row) const {
  return Valid(row) && rows_[row].link != kNone ? links_[rows_[row].link].get() : nullptr;
}

int CErrorRows::Find(std::string_view text) const {
  for (int i = 0; i < Size(); ++i)
    if (Text(i) == text) return i;
  return kNone;
}

std::string CErrorRows::ClipboardText() const {
  std::string out;
  std::size_t size = 0;
  for (const Row& r : rows_) size += r.depth + r.textLength + 1;
  out.reserve(size);
  for (int i = 0; i < Size(); ++i) {
    out.append(rows_[i].depth, '\t');
    out.append(Text(i));
    out += '\n';
  }
  return out;
}

}  // namespace tarn
