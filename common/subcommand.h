#pragma once
// A table of named subcommands for the developer programs (tarnix-bench, tarnix-probe):
// each source file registers its subcommand from a static initialiser and main() dispatches.
#include <vector>

namespace tarn {

using SubcommandFn = int (*)(int argc, char** argv);  // argv[0] is the subcommand's name

class SubcommandTable {
 public:
  // Registers a subcommand; returns true so it can initialise a static flag.
  bool Register(const char* name, const char* usage, SubcommandFn fn);
  // Runs the subcommand named by argv[1]; prints the usage of every subcommand and
  // returns 2 when there is none or the name is unknown.
  int Run(const char* program, int argc, char** argv) const;
  // True when a subcommand of that name is registered.
  bool Has(const char* name) const;

 private:
  struct Entry {
    const char* name;
    const char* usage;
    SubcommandFn fn;
  };
  std::vector<Entry> m_entries;
};

}  // namespace tarn
