#pragma once
// The rows behind a property grid: named categories holding rows of a caption, a description
// and a value (free text, a check box or a drop-down list). A page adds and reads rows by
// category name and caption only; the window (tools/ui/property_grid_control) shows the model
// and hands every edit back to it, so the pages' logic runs without a window.
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace tarn {

// The results of the name-addressed operations: 0, or kGridFail when the category or row is
// not found.
inline constexpr int kGridOk = 0;
inline constexpr int kGridFail = static_cast<int>(0x80004005u);

// The page that hosts a grid: told of every edit before the grid takes the new value.
class CGridContainerWnd {
 public:
  virtual ~CGridContainerWnd() = default;
  virtual void OnPropertyChanged(const std::string& category, const std::string& caption,
                                 const std::string& text) {
    (void)category, (void)caption, (void)text;
  }
};

enum class PropertyCell { Text, Check, Combo };

// One row.
struct CHalvernPropertyValue {
  std::string category;  // the name of the category it was added to
  std::string caption;   // also its name within the category
  std::string description;
  std::string lookupName;
  PropertyCell cell = PropertyCell::Text;
  std::string text;  // the value of a text or combo row
  bool checked = false;
  std::vector<std::string> options;  // combo rows
  bool editable = false;             // a combo row that accepts typed text
  bool readOnly = false;
};

struct PropertyCategory {
  std::string name;     // the key every operation finds it by
  std::string caption;  // shown; the name with a read-only suffix
  std::string description;
  std::string parent;  // empty at the top level
  bool readOnly = false;
};

// The "Grid" "DefaultView" setting: 1 opens every grid in the alphabetical view.
struct GridSettings {
  static int DefaultView();
  static void SetDefaultView(int view);
};

class CPropertyGridModel {
 public:
  // A new empty store and the owner (not owned; may be null).
  void Initialize(CGridContainerWnd* owner);

  void SetFocusCaption(std::string caption) { focusCaption_ = std::move(caption); }
  const std::string& GetFocusCaption() const { return focusCaption_; }

  // Creates a category unless one of that name exists (then nothing changes). Under the
  // parent when one is named and found, else at the top level. True when it was made.
  bool AddCategory(const std::string& name, const std::string& description, const std::string& parent = {});
  int AddTextProperty(const std::string& category, const std::string& caption, const std::string& description,
                      const std::string& value, const std::string& lookupName = {});
  int AddCheckProperty(const std::string& category, const std::string& caption,
                       const std::string& description, bool checked);
  // Options are '|'-separated, empty ones skipped. Without a match character the option equal
  // to the value is selected; with one, the first option that begins with the value followed
  // by it. An editable row that matched nothing gets the value as a further option.
  int AddComboProperty(const std::string& category, const std::string& caption,
                       const std::string& description, const std::string& options, const std::string& value,
                       char match, bool editable, const std::string& lookupName = {});
  // Replaces a combo row's options; the row becomes a drop-down list.
  int SetComboOptions(const std::string& category, const std::string& caption, const std::string& options);
  // True when the row was removed.
  bool RemoveProperty(const std::string& category, const std::string& caption);
  // The row's text; with a cut character that occurs in it, the part before it.
  int GetPropertyText(const std::string& category, const std::string& caption, std::string& text,
                      char cut = 0) const;
  int SetPropertyText(const std::string& category, const std::string& caption, const std::string& text);
  // The row's text into `field` (cut as GetPropertyText cuts); a missing row leaves the field
  // alone. True when the row was there.
  bool ReadInto(const std::string& category, const std::string& caption, std::string& field,
                char cut = 0) const;
  int SetPropertyDescription(const std::string& category, const std::string& caption,
                             const std::string& text);
  int GetPropertyCheck(const std::string& category, const std::string& caption, bool& checked) const;
  int SetPropertyCheck(const std::string& category, const std::string& caption, bool checked);
  // Makes every row of the category read-only or editable and adds or removes the suffixes
  // of its caption and description; true when the category exists.
  bool SetCategoryReadOnly(const std::string& category, bool readOnly, bool reset,
                          const std::string& descriptionSuffix, const std::string& captionSuffix);

  // A user's edit: the owner hears of it first, then the row takes the value (for a check
  // row, "1" or "0"). kGridFail when the row is not there.
  int ApplyEdit(const std::string& category, const std::string& caption, const std::string& text);

  // Lookups for the window and the tests.
  const std::vector<PropertyCategory>& Categories() const { return categories_; }
  const std::vector<CHalvernPropertyValue>& Rows() const { return rows_; }
  const PropertyCategory* FindCategory(std::string_view name) const;
  const CHalvernPropertyValue* FindRow(std::string_view category, std::string_view caption) const;
  // The row whose lookup name equals the focus caption; null when none.
  const CHalvernPropertyValue* FocusRow() const;
  // Counts changes of the categories, rows, options and read-only states (not of values).
  unsigned Revision() const { return revision_; }

 private:
  CHalvernPropertyValue* Row(std::string_view category, std::string_view caption);
  int AddRow(CHalvernPropertyValue row);

  CGridContainerWnd* owner_ = nullptr;
  std::string focusCaption_;
  std::string focusCategory_, focusRowCaption_;
  std::vector<PropertyCategory> categories_;
  std::vector<CHalvernPropertyValue> rows_;
  unsigned revision_ = 0;
};

// The options of a '|'-separated list, empty ones skipped.
std::vector<std::string> SplitOptions(std::string_view list);
std::string JoinOptions(const std::vector<std::string>& options);

}  // namespace tarn
