#pragma once
// Reading one registry value named by its full path, as the installation records paths
// (the data folder, the program folder, the distribution site).

#include <string>
#include <string_view>

namespace tarn {

// Reads the registry value named by a full path ("HKEY_LOCAL_MACHINE\\SOFTWARE\\...\\Name")
// into out; a path without a root names the machine's. False when the value cannot be read.
bool ReadRegistryPathValue(std::string_view path, std::string& out);

// The data folder the machine's registry names ("DataPath" of the dictionary component, the
// first of its two keys that has one); false when neither does.
bool ReadConfiguredDataPath(std::string& path);

}  // namespace tarn
