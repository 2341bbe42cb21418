#pragma once
// Records the programs StartProgram would start (argument lists) instead of starting them, for
// the life of the object.
#include <string>
#include <vector>

#include "common/control_logic.h"
#include "common/scoped_override.h"

namespace tarn::test {

class RecordedStarts {
 public:
  RecordedStarts()
      : m_override([] { return ProgramStarter(); }, SetProgramStarter,
                   ProgramStarter([this](const std::vector<std::string>& argv, std::string*) {
                     last = argv;
                     ++count;
                     return true;
                   })) {}

  std::vector<std::string> last;  // the argument list of the last start
  int count = 0;

 private:
  ScopedOverride m_override;
};

}  // namespace tarn::test
