#include "app/error_rows.h"

#include <algorithm>
#include <functional>

#include "document/edi_nodes.h"
#include "engine/edi_grp.h"
#include "engine/edi_parse_object.h"
#include "engine/edi_txn.h"

namespace tarn {

namespace {

// Texts this short cost less than finding them again.
constexpr std::size_t kShortestShared = 8;

// The transaction after `txn` in its group that has findings; null when none.
const CEDITxn* NextFaulty(const CEDITxn* txn) {
  do txn = CEDIGrp::NextOf(txn);
  while (txn && !HasMessagesBelow(*txn, true));
  return txn;
}

}  // namespace

// Makes a part's lines again, placed as the report's lines were: under the rows of the branch
// the part's header went under (a finding goes under a row of it but never joins it).
class CErrorRows::CPartLines : public IErrorReportSink {
 public:
  CPartLines(std::vector<int> branch, int first, std::vector<Line>& lines)
      : branch_(std::move(branch)), next_(first), lines_(lines) {}
  void AddLine(const ErrorLine& line) override {
    const int depth = branch_.empty() || line.parentDepth <= 0
                          ? 0
                          : static_cast<int>(std::min<std::size_t>(static_cast<std::size_t>(line.parentDepth), branch_.size()));
    Line made;
    made.text = line.text;
    made.image = static_cast<std::uint8_t>(line.image);
    made.object = line.linked ? line.object : nullptr;
    made.segmentRow = line.row;
    made.depth = static_cast<std::uint16_t>(depth);
    made.parent = depth == 0 ? kNone : branch_[static_cast<std::size_t>(depth) - 1];
    if (!line.finding) {
      branch_.resize(static_cast<std::size_t>(depth));
      branch_.push_back(next_);
    }
    ++next_;
    lines_.push_back(std::move(made));
  }

 private:
  std::vector<int> branch_;
  int next_;
  std::vector<Line>& lines_;
};

void CErrorRows::Clear() {
  rows_.clear();
  parts_.clear();
  size_ = 0;
  in_part_ = false;
  for (MadePart& made : made_) made = MadePart();
  texts_.clear();
  links_.clear();
  lastAt_.clear();
  openAt_.clear();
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

// The new row ends the branch: nothing deeper follows it yet. A row added under an earlier
// parent (by hand) leaves the branch as it is.
static void EndBranch(std::vector<int>& branch, int index, int parent, int depth) {
  const size_t at = static_cast<size_t>(depth);
  if (at <= branch.size() && (at == 0 || branch[at - 1] == parent)) {
    branch.resize(at);
    branch.push_back(index);
  }
}

void CErrorRows::Placed(int index, int parent, int depth, bool finding) {
  EndBranch(lastAt_, index, parent, depth);
  if (!finding) EndBranch(openAt_, index, parent, depth);
  ++size_;
}

int CErrorRows::AddWhole(int parent, int depth, std::string_view text, int image, const CEDIParseObject* object,
                         int segmentRow, std::unique_ptr<ErrorRowLink> link, bool finding) {
  Row row;
  const std::uint64_t offset = PlaceText(text);
  row.textOffset = static_cast<std::uint32_t>(offset);
  row.textOffsetHigh = static_cast<std::uint8_t>(offset >> 32);
  row.textLength = static_cast<std::uint32_t>(text.size());
  row.parent = parent;
  row.depth = static_cast<std::uint16_t>(depth);
  row.image = static_cast<std::uint8_t>(image);
  row.object = object;
  row.segmentRow = segmentRow;
  if (link) {
    row.link = static_cast<std::int32_t>(links_.size());
    links_.push_back(std::move(link));
  }
  // Whole rows that follow each other share a run.
  if (parts_.empty() || parts_.back().object || in_part_) {
    Part run;
    run.first = static_cast<std::uint32_t>(size_);
    run.under = static_cast<std::int32_t>(rows_.size());
    parts_.push_back(run);
  }
  const int index = size_;
  rows_.push_back(row);
  Placed(index, parent, depth, finding);
  return index;
}

int CErrorRows::Add(int parent, std::string_view text, int image, const CEDIParseObject* object,
                    int segmentRow, std::unique_ptr<ErrorRowLink> link) {
  if (!Valid(parent)) parent = kNone;
  in_part_ = false;
  return AddWhole(parent, parent == kNone ? 0 : Depth(parent) + 1, text, image, object, segmentRow, std::move(link));
}

void CErrorRows::BeginPart(const CEDIParseObject& object, const CEDIParseObject* owner) {
  // A part is made again with its owner found from its object; any other owner keeps its rows whole.
  in_part_ = false;
  std::uint32_t code = kNoOwner;
  if (!owner) code = kNoOwner;
  else if (owner == &object) code = kOwnSelf;
  else if (owner == object.GetParent()) code = kOwnParent;
  else return;
  in_part_ = true;
  // The next faulty transaction of the group the last part's are in joins them.
  if (!parts_.empty() && object.GetKind() == CEDINodeKind::Transaction && code == kOwnParent) {
    Part& last = parts_.back();
    if (last.object && last.object->GetKind() == CEDINodeKind::Transaction && last.owner == kOwnParent &&
        last.object->GetParent() == object.GetParent() && last.more < kMostMore) {
      ++last.more;
      return;
    }
  }
  Part part;
  part.object = &object;
  part.first = static_cast<std::uint32_t>(size_);
  part.owner = static_cast<std::uint8_t>(code);
  parts_.push_back(part);
}

void CErrorRows::EndPart() { in_part_ = false; }

void CErrorRows::AddLine(const ErrorLine& line) {
  // The report places a line under a row of the last branch that is no finding: its depth is
  // that row's plus one.
  const int parent = line.parentDepth <= 0 || openAt_.empty()
                         ? kNone
                         : openAt_[std::min<size_t>(static_cast<size_t>(line.parentDepth), openAt_.size()) - 1];
  const int depth = parent == kNone ? 0 : static_cast<int>(std::min<size_t>(static_cast<size_t>(line.parentDepth), openAt_.size()));
  if (in_part_) {
    // The header says where its part goes; the rest is made again when read. The last part,
    // read while it grows, is made again when next read.
    if (size_ == static_cast<int>(parts_.back().first)) parts_.back().under = parent;
    const int last = static_cast<int>(parts_.size()) - 1;
    for (MadePart& made : made_)
      if (made.part == last) made.part = kNone;
    Placed(size_, parent, depth, line.finding);
    return;
  }
  std::unique_ptr<ErrorRowLink> link;
  // A business-validation line keeps its result's label, and links through it when linked.
  if (line.validation) {
    link = std::make_unique<ErrorRowLink>();
    link->validation = true;
    link->byLabel = line.linked && !line.object;
    link->text = line.objectLabel;
  }
  AddWhole(parent, depth, line.text, line.image, line.linked ? line.object : nullptr, line.row, std::move(link),
           line.finding);
}

int CErrorRows::LastAtDepth(int depth) const {
  if (depth <= 0 || lastAt_.empty()) return kNone;
  return lastAt_[std::min<size_t>(static_cast<size_t>(depth), lastAt_.size()) - 1];
}

int CErrorRows::PartOf(int row) const {
  if (!Valid(row)) return kNone;
  auto it = std::upper_bound(parts_.begin(), parts_.end(), static_cast<std::uint32_t>(row),
                             [](std::uint32_t r, const Part& part) { return r < part.first; });
  return static_cast<int>(it - parts_.begin()) - 1;
}

const CErrorRows::Row* CErrorRows::Whole(int row) const {
  const int at = PartOf(row);
  if (at == kNone || parts_[static_cast<size_t>(at)].object) return nullptr;
  const Part& run = parts_[static_cast<size_t>(at)];
  return &rows_[static_cast<size_t>(run.under) + (static_cast<size_t>(row) - run.first)];
}

const CEDIParseObject* CErrorRows::OwnerOf(const CEDIParseObject& object, std::uint32_t owner) {
  switch (owner) {
    case kOwnSelf: return &object;
    case kOwnParent: return object.GetParent();
    default: return nullptr;
  }
}

const CErrorRows::MadePart& CErrorRows::Make(int part) const {
  for (const MadePart& made : made_)
    if (made.part == part) return made;
  const Part& p = parts_[static_cast<size_t>(part)];
  // The branch the header went under: its row and the rows above it.
  std::vector<int> branch;
  for (int up = p.under; up != kNone; up = Parent(up)) branch.push_back(up);
  std::reverse(branch.begin(), branch.end());
  MadePart& made = made_[next_made_];
  next_made_ = (next_made_ + 1) % made_.size();
  made.part = kNone;
  made.lines.clear();
  CPartLines lines(std::move(branch), static_cast<int>(p.first), made.lines);
  CErrorReport report(lines, tables_, false);
  report.PartLines(*p.object, OwnerOf(*p.object, p.owner));
  // The transactions that joined the part: the next ones of its group with findings.
  const CEDITxn* txn = p.object->GetKind() == CEDINodeKind::Transaction ? static_cast<const CEDITxn*>(p.object) : nullptr;
  for (std::uint32_t more = p.more; more > 0 && txn; --more) {
    txn = NextFaulty(txn);
    if (txn) report.PartLines(*txn, OwnerOf(*txn, p.owner));
  }
  made.part = part;
  return made;
}

const CErrorRows::Line* CErrorRows::Made(int row) const {
  const int part = PartOf(row);
  if (part == kNone || !parts_[static_cast<size_t>(part)].object) return nullptr;
  const Part& p = parts_[static_cast<size_t>(part)];
  // The header's place is kept: the rows above are read without making the part.
  const MadePart& made = Make(part);
  const size_t at = static_cast<size_t>(row) - p.first;
  return at < made.lines.size() ? &made.lines[at] : nullptr;
}

std::string CErrorRows::Text(int row) const {
  if (const Row* r = Whole(row))
    return std::string(std::string_view(texts_).substr(std::uint64_t{r->textOffsetHigh} << 32 | r->textOffset, r->textLength));
  const Line* line = Made(row);
  return line ? line->text : std::string();
}

int CErrorRows::Image(int row) const {
  if (const Row* r = Whole(row)) return r->image;
  const Line* line = Made(row);
  return line ? line->image : -1;
}

int CErrorRows::Depth(int row) const {
  if (const Row* r = Whole(row)) return r->depth;
  const Line* line = Made(row);
  return line ? line->depth : -1;
}

int CErrorRows::Parent(int row) const {
  if (const Row* r = Whole(row)) return r->parent;
  const int part = PartOf(row);
  if (part == kNone) return kNone;
  // A header's parent is kept with its part: the branch above a part is found without making it.
  const Part& p = parts_[static_cast<size_t>(part)];
  if (static_cast<std::uint32_t>(row) == p.first) return p.under;
  const Line* line = Made(row);
  return line ? line->parent : kNone;
}

const CEDIParseObject* CErrorRows::Object(int row) const {
  if (const Row* r = Whole(row)) return r->object;
  const Line* line = Made(row);
  return line ? line->object : nullptr;
}

int CErrorRows::SegmentRow(int row) const {
  if (const Row* r = Whole(row)) return r->segmentRow;
  const Line* line = Made(row);
  return line ? line->segmentRow : 0;
}

const ErrorRowLink* CErrorRows::Link(int row) const {
  const Row* r = Whole(row);
  return r && r->link != kNone ? links_[static_cast<size_t>(r->link)].get() : nullptr;
}

bool IsWithin(const CEDIParseObject* object, const CEDIParseObject& root) {
  for (const CEDIParseObject* o = object; o; o = o->GetParent())
    if (o == &root) return true;
  return false;
}

bool CErrorRows::ReadsFrom(const CEDIParseObject& root) const {
  const auto part = std::find_if(parts_.begin(), parts_.end(), [](const Part& p) { return p.object != nullptr; });
  return part != parts_.end() && IsWithin(part->object, root);
}

CErrorRows::Run CErrorRows::RunOf(int row) const {
  Run run;
  const int at = PartOf(row);
  if (at == kNone) return run;
  const Part& p = parts_[static_cast<size_t>(at)];
  run.end = static_cast<size_t>(at) + 1 < parts_.size() ? static_cast<int>(parts_[static_cast<size_t>(at) + 1].first) : size_;
  run.whole = !p.object;
  if (!p.object) return run;
  run.links.push_back(p.object);
  if (const CEDIParseObject* owner = OwnerOf(*p.object, p.owner)) run.links.push_back(owner);
  const CEDITxn* txn = p.object->GetKind() == CEDINodeKind::Transaction ? static_cast<const CEDITxn*>(p.object) : nullptr;
  for (std::uint32_t more = p.more; more > 0 && txn; --more) {
    txn = NextFaulty(txn);
    if (txn) run.links.push_back(txn);
  }
  return run;
}

int CErrorRows::Find(std::string_view text) const {
  for (int i = 0; i < Size(); ++i)
    if (Text(i) == text) return i;
  return kNone;
}

std::string CErrorRows::ClipboardText() const {
  std::string out;
  for (int i = 0; i < Size(); ++i) {
    out.append(static_cast<size_t>(std::max(0, Depth(i))), '\t');
    out.append(Text(i));
    out += '\n';
  }
  return out;
}

}  // namespace tarn
