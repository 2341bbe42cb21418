#include "engine/edi_near_link.h"

#include <mutex>
#include <unordered_map>

namespace EDINearLinks {
namespace {

struct FarTable {
  std::mutex lock;
  std::unordered_map<const void*, void*> targets;
};

// Never destroyed: links in objects of static duration may be dropped after
// the table's own destructor would have run.
FarTable& Table() {
  static FarTable* table = new FarTable;
  return *table;
}

}  // namespace

void SetFar(const void* link, void* target) {
  FarTable& t = Table();
  std::lock_guard<std::mutex> guard(t.lock);
  t.targets.insert_or_assign(link, target);
}

void* GetFar(const void* link) {
  FarTable& t = Table();
  std::lock_guard<std::mutex> guard(t.lock);
  const auto it = t.targets.find(link);
  return it == t.targets.end() ? nullptr : it->second;
}

void DropFar(const void* link) {
  FarTable& t = Table();
  std::lock_guard<std::mutex> guard(t.lock);
  t.targets.erase(link);
}

std::size_t FarCount() {
  FarTable& t = Table();
  std::lock_guard<std::mutex> guard(t.lock);
  return t.targets.size();
}

}  // namespace EDINearLinks
