#include "app/error_rows.h"

#include <algorithm>

namespace tarn {

void CErrorRows::Clear() {
  rows_.clear();
  texts_.clear();
  links_.clear();
  lastAt_.clear();
}

int CErrorRows::Add(int parent, std::string_view text, int image, const CEDIParseObject* object,
                    int segmentRow, std::unique_ptr<ErrorRowLink> link) {
  if (!Valid(parent)) parent = kNone;
  Row row;
  row.textOffset = texts_.size();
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
  texts_.append(text);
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
  return std::string_view(texts_).substr(rows_[row].textOffset, rows_[row].textLength);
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
  out.reserve(texts_.size() + rows_.size() * 3);
  for (int i = 0; i < Size(); ++i) {
    out.append(rows_[i].depth, '\t');
    out.append(Text(i));
    out += '\n';
  }
  return out;
}

}  // namespace tarn
