/*
 * Stores a grid as two flat lists, categories and rows, tied together by category name and
 * searched from the front. A page calls Initialize, adds categories, then adds rows, because a row
 * is refused until its category exists. A user's edit enters through ApplyEdit, passes the owner
 * and ends in SetPropertyText. Changes to structure or appearance raise revision_, while new
 * values do not.
 */
#include "tools/property_grid_model.h"

#include <algorithm>

#include "common/settings_table.h"

namespace tarn {

namespace {

// The size test comes first because the subtraction would wrap around for a text shorter than the
// suffix.
bool EndsWith(std::string_view text, std::string_view suffix) {
  return text.size() >= suffix.size() && text.substr(text.size() - suffix.size()) == suffix;
}

// Appends the suffix to a read-only text that lacks it, or takes it off an editable one.
void ApplySuffix(std::string& text, const std::string& suffix, bool readOnly) {
  if (suffix.empty()) return;
  // Looking for the suffix first makes repeated calls harmless. With the suffix " (x)", "General"
  // becomes "General (x)", a second read-only call leaves it alone, and an editable call cuts the
  // 11 characters back to 7.
  const bool has = EndsWith(text, suffix);
  if (readOnly && !has) text += suffix;
  if (!readOnly && has) text.resize(text.size() - suffix.size());
}

}  // namespace

int GridSettings::DefaultView() { return ReadNumber(setting::kGridDefaultView); }
void GridSettings::SetDefaultView(int view) { WriteNumber(setting::kGridDefaultView, view); }

// Example: "a||b|" gives "a" and "b"; the empty piece between the bars is skipped and the loop
// ends once nothing follows the last bar.
std::vector<std::string> SplitOptions(std::string_view list) {
  std::vector<std::string> out;
  while (!list.empty()) {
    const std::size_t bar = list.find('|');
    const std::string_view option = list.substr(0, bar);
    if (!option.empty()) out.emplace_back(option);
    // Needed to end the loop: npos + 1 wraps to 0, so remove_prefix would take nothing off and the
    // last option would repeat forever.
    if (bar == std::string_view::npos) break;
    list.remove_prefix(bar + 1);
  }
  return out;
}

// Options are not escaped, so one that contains '|' comes back from SplitOptions as several.
std::string JoinOptions(const std::vector<std::string>& options) {
  std::string out;
  for (const std::string& option : options) {
    if (!out.empty()) out += '|';
    out += option;
  }
  return out;
}

// focusCaption_ survives, so it may be set before or after this call, as long as it is set before
// the rows are added. The revision counts on instead of restarting, which tells a rebuilt grid
// from the previous one.
void CPropertyGridModel::Initialize(CGridContainerWnd* owner) {
  owner_ = owner;
  categories_.clear();
  rows_.clear();
  focusCategory_.clear();
  focusRowCaption_.clear();
  ++revision_;
}

const PropertyCategory* CPropertyGridModel::FindCategory(std::string_view name) const {
  for (const PropertyCategory& c : categories_)
    if (c.name == name) return &c;
  return nullptr;
}

// AddRow does not reject duplicates, so the first row with a given category and caption is the one
// found. The pointer goes into rows_ and is good only until rows are added, removed or cleared.
const CHalvernPropertyValue* CPropertyGridModel::FindRow(std::string_view category,
                                                         std::string_view caption) const {
  for (const CHalvernPropertyValue& r : rows_)
    if (r.category == category && r.caption == caption) return &r;
  return nullptr;
}

CHalvernPropertyValue* CPropertyGridModel::Row(std::string_view category, std::string_view caption) {
  return const_cast<CHalvernPropertyValue*>(FindRow(category, caption));
}

// The focus row is kept by name, not by pointer, so it survives growth of rows_; if the row has
// been removed the result is null.
const CHalvernPropertyValue* CPropertyGridModel::FocusRow() const {
  return focusRowCaption_.empty() ? nullptr : FindRow(focusCategory_, focusRowCaption_);
}

bool CPropertyGridModel::AddCategory(const std::string& name, const std::string& description,
                                     const std::string& parent) {
  if (FindCategory(name)) return false;
  PropertyCategory c;
  c.name = name;
  c.caption = name;
  c.description = description;
  // The parent has to be added before its child, as the link is settled here and not looked up
  // later.
  if (!parent.empty() && FindCategory(parent)) c.parent = parent;
  categories_.push_back(std::move(c));
  ++revision_;
  return true;
}

int CPropertyGridModel::AddRow(CHalvernPropertyValue row) {
  const PropertyCategory* category = FindCategory(row.category);
  if (!category) return kGridFail;
  // A row added after its category was locked starts out read-only too.
  row.readOnly = category->readOnly;
  // The empty tests keep a row without a lookup name from matching an unset focus caption. If
  // several rows match, the last one added wins. The names are copied here because the row is
  // moved away below.
  if (!row.lookupName.empty() && !focusCaption_.empty() && row.lookupName == focusCaption_) {
    focusCategory_ = row.category;
    focusRowCaption_ = row.caption;
  }
  rows_.push_back(std::move(row));
  ++revision_;
  return kGridOk;
}

int CPropertyGridModel::AddTextProperty(const std::string& category, const std::string& caption,
                                        const std::string& description, const std::string& value,
                                        const std::string& lookupName) {
  CHalvernPropertyValue row;
  row.category = category;
  row.caption = caption;
  row.description = description;
  row.text = value;
  row.lookupName = lookupName;
  return AddRow(std::move(row));
}

int CPropertyGridModel::AddCheckProperty(const std::string& category, const std::string& caption,
                                         const std::string& description, bool checked) {
  CHalvernPropertyValue row;
  row.category = category;
  row.caption = caption;
  row.description = description;
  row.cell = PropertyCell::Check;
  row.checked = checked;
  return AddRow(std::move(row));
}

int CPropertyGridModel::AddComboProperty(const std::string& category, const std::string& caption,
                                         const std::string& description, const std::string& options,
                                         const std::string& value, char match, bool editable,
                                         const std::string& lookupName) {
  CHalvernPropertyValue row;
  row.category = category;
  row.caption = caption;
  row.description = description;
  row.cell = PropertyCell::Combo;
  row.options = SplitOptions(options);
  row.editable = editable;
  row.lookupName = lookupName;
  auto selected = std::find_if(row.options.begin(), row.options.end(), [&](const std::string& option) {
    if (!match) return option == value;
    // The size test keeps the index below within the option. With the match '-' and the value "A",
    // "AB-x" fails because 'B' follows the value, and "A-y" is selected.
    return option.size() > value.size() && option.compare(0, value.size(), value) == 0 &&
           option[value.size()] == match;
  });
  if (selected != row.options.end()) {
    // The row holds the whole option, such as "A-y"; GetPropertyText with the same character as
    // its cut gives "A" back.
    row.text = *selected;
  } else if (editable) {
    row.options.push_back(value);
    row.text = value;
  }
  return AddRow(std::move(row));
}

int CPropertyGridModel::SetComboOptions(const std::string& category, const std::string& caption,
                                        const std::string& options) {
  CHalvernPropertyValue* row = Row(category, caption);
  if (!row) return kGridFail;
  row->cell = PropertyCell::Combo;
  // The row's text is left alone, so a value missing from the new list stays until it is set
  // again.
  row->options = SplitOptions(options);
  row->editable = false;
  ++revision_;
  return kGridOk;
}

bool CPropertyGridModel::RemoveProperty(const std::string& category, const std::string& caption) {
  auto it = std::find_if(rows_.begin(), rows_.end(), [&](const CHalvernPropertyValue& r) {
    return r.category == category && r.caption == caption;
  });
  if (it == rows_.end()) return false;
  rows_.erase(it);
  ++revision_;
  return true;
}

int CPropertyGridModel::GetPropertyText(const std::string& category, const std::string& caption,
                                        std::string& text, char cut) const {
  const CHalvernPropertyValue* row = FindRow(category, caption);
  if (!row) return kGridFail;
  // A check box reads as "1" or "0", the same form SetPropertyText takes.
  text = row->cell == PropertyCell::Check ? (row->checked ? "1" : "0") : row->text;
  if (cut) {
    const std::size_t at = text.find(cut);
    if (at != std::string::npos) text.resize(at);
  }
  return kGridOk;
}

bool CPropertyGridModel::ReadInto(const std::string& category, const std::string& caption, std::string& field,
                                  char cut) const {
  std::string text;
  if (GetPropertyText(category, caption, text, cut) != kGridOk) return false;
  field = std::move(text);
  return true;
}

int CPropertyGridModel::SetPropertyText(const std::string& category, const std::string& caption,
                                        const std::string& text) {
  CHalvernPropertyValue* row = Row(category, caption);
  if (!row) return kGridFail;
  // For a check row, a text other than "1" clears the box.
  if (row->cell == PropertyCell::Check)
    row->checked = text == "1";
  else
    row->text = text;
  return kGridOk;
}

int CPropertyGridModel::SetPropertyDescription(const std::string& category, const std::string& caption,
                                               const std::string& text) {
  CHalvernPropertyValue* row = Row(category, caption);
  if (!row) return kGridFail;
  row->description = text;
  ++revision_;
  return kGridOk;
}

int CPropertyGridModel::GetPropertyCheck(const std::string& category, const std::string& caption,
                                         bool& checked) const {
  const CHalvernPropertyValue* row = FindRow(category, caption);
  if (!row) return kGridFail;
  // The cell kind is not tested: a text or combo row answers false unless SetPropertyCheck has set
  // its flag.
  checked = row->checked;
  return kGridOk;
}

int CPropertyGridModel::SetPropertyCheck(const std::string& category, const std::string& caption,
                                         bool checked) {
  CHalvernPropertyValue* row = Row(category, caption);
  if (!row) return kGridFail;
  row->checked = checked;
  return kGridOk;
}

bool CPropertyGridModel::SetCategoryReadOnly(const std::string& category, bool readOnly, bool /*reset*/,
                                             const std::string& descriptionSuffix,
                                             const std::string& captionSuffix) {
  auto it = std::find_if(categories_.begin(), categories_.end(),
                         [&](const PropertyCategory& c) { return c.name == category; });
  if (it == categories_.end()) return false;
  // The category keeps the state for rows added later, and the loop passes it to those already
  // there. It is a mark for display: the setters in this class do not test it.
  it->readOnly = readOnly;
  for (CHalvernPropertyValue& row : rows_)
    if (row.category == category) row.readOnly = readOnly;
  // Only the shown caption changes; name stays the key for lookups. Unlocking needs the suffixes
  // that locking used, or they stay in place.
  ApplySuffix(it->caption, captionSuffix, readOnly);
  ApplySuffix(it->description, descriptionSuffix, readOnly);
  ++revision_;
  return true;
}

int CPropertyGridModel::ApplyEdit(const std::string& category, const std::string& caption,
                                  const std::string& text) {
  if (!FindRow(category, caption)) return kGridFail;
  // Copies: the owner may rebuild the rows.
  const std::string c = category, r = caption, t = text;
  // During this call the row still holds its old value. The edit's text is stored afterwards, so
  // it replaces a value the owner gives this same row here.
  if (owner_) owner_->OnPropertyChanged(c, r, t);
  // The owner may have removed the row; then the edit has nowhere to go.
  return SetPropertyText(c, r, t) == kGridOk ? kGridOk : kGridFail;
}

}  // namespace tarn
