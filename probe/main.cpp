/*
 * Dispatches the command line through one subcommand table, built on first use so that static
 * registrations in any order find it ready.
 */
#include "probe/probe.h"

namespace tarn::probe {
namespace {

SubcommandTable& Table() {
  static SubcommandTable table;
  return table;
}

}  // namespace

bool Register(const char* name, const char* usage, SubcommandFn fn) { return Table().Register(name, usage, fn); }

}  // namespace tarn::probe

int main(int argc, char** argv) { return tarn::probe::Table().Run("tarnix-probe", argc, argv); }
