#include "common/file_util.h"

#include <cstdio>
#include <fstream>

namespace tarn {

bool WriteFileReplacing(const std::string& path, std::string_view bytes) {
  const std::string temp = path + ".tmp";
  bool ok;
  {
    std::ofstream out(temp, std::ios::binary | std::ios::trunc);
    if (!out) return false;
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    out.close();
    ok = !out.fail();
  }
  if (ok && std::rename(temp.c_str(), path.c_str()) == 0) return true;
  std::remove(temp.c_str());
  return false;
}

}  // namespace tarn
