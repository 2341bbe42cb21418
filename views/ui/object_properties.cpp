/*
 * Maps a node letter to a single row naming the kind, with "Object" for an unlisted letter and no
 * rows for a null object.
 */
#include "views/ui/object_properties.h"

namespace tarn::ui {

std::vector<std::pair<std::string, std::string>> DescribeObject(int kind, const void* object) {
  std::vector<std::pair<std::string, std::string>> rows;
  if (!object) return rows;
  const char* name = kind == 'F' ? "File" : kind == 'E' ? "Interchange"
                   : kind == 'G' ? "Group" : kind == 'T' ? "Transaction" : "Object";
  rows.emplace_back("kind", name);
  return rows;
}

}  // namespace tarn::ui
