// libFuzzer entry: any bytes become the user's settings file (a REGEDIT4 hive) in a private
// folder; the store reads it, every key and value is walked (to a bounded depth), and when the
// hive could be read a value is written, so the writer runs over what was read. A damaged hive
// must be refused with a message. Nothing may crash, hang, leak or trip a sanitizer.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "common/registry_store.h"

namespace {

using namespace tarn::reg;

std::string& Folder() {
  static std::string folder = [] {
    char name[] = "/tmp/tarnix-fuzz-registry-XXXXXX";
    if (!mkdtemp(name)) std::abort();
    setenv("TARNIX_REGISTRY_DIR", name, 1);
    return std::string(name);
  }();
  return folder;
}

void Walk(HKEY key, int depth) {
  std::string name, data;
  std::uint32_t type = 0;
  for (std::uint32_t i = 0; i < 64 && EnumValue(key, i, &name, &type, &data) == ERROR_SUCCESS; ++i)
    (void)QueryValue(key, name, &type, &data);
  if (depth >= 8) return;
  for (std::uint32_t i = 0; i < 64 && EnumKey(key, i, &name) == ERROR_SUCCESS; ++i) {
    HKEY sub;
    if (OpenKey(key, name, 0, &sub) != ERROR_SUCCESS) continue;
    Walk(sub, depth + 1);
    CloseKey(sub);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string hive = Folder() + "/user.reg";
  const std::string temp = hive + ".new";
  std::FILE* f = std::fopen(temp.c_str(), "wb");
  if (!f) std::abort();
  if (size) std::fwrite(data, 1, size, f);
  std::fclose(f);
  // A new file (a new inode) is always read again.
  if (std::rename(temp.c_str(), hive.c_str()) != 0) std::abort();
  Walk(HKEY_CURRENT_USER, 0);
  if (HiveError(HKEY_CURRENT_USER).empty()) {
    const std::uint32_t value = 7;
    (void)PutValue(HKEY_CURRENT_USER, "Software\\Fuzz", "Value", 4, &value, sizeof value);
  }
  return 0;
}
