/*
 * Keeps subcommands in registration order and hands control to the first whose name matches, so a
 * later entry with the same name is listed in the usage but never run.
 */
#include "common/subcommand.h"

#include <cstdio>
#include <cstring>

namespace tarn {

bool SubcommandTable::Register(const char* name, const char* usage, SubcommandFn fn) {
  m_entries.push_back({name, usage, fn});
  return true;
}

int SubcommandTable::Run(const char* program, int argc, char** argv) const {
  if (argc >= 2) {
    for (const auto& e : m_entries) {
      // Dropping the program name shifts the arguments: "prog kind a" with argc 3 reaches the
      // handler as argc 2.
      if (std::strcmp(e.name, argv[1]) == 0) return e.fn(argc - 1, argv + 1);
    }
  }
  std::fprintf(stderr, "usage: %s KIND [ARGS...]\n", program);
  for (const auto& e : m_entries) std::fprintf(stderr, "  %s %s\n", e.name, e.usage);
  return 2;
}

bool SubcommandTable::Has(const char* name) const {
  for (const auto& e : m_entries)
    if (std::strcmp(e.name, name) == 0) return true;
  return false;
}

}  // namespace tarn
