#pragma once
// The (key, value) rows that describe a selected engine object: its kind and its properties.
#include <string>
#include <utility>
#include <vector>

namespace tarn::ui {
// `kind` is the node letter ('F', 'E', 'G', 'T'); `object` the engine object of that kind.
std::vector<std::pair<std::string, std::string>> DescribeObject(int kind, const void* object);
}  // namespace tarn::ui
