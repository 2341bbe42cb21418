// Turns script text into statement blocks and procedures, binding every name to its
// slot, procedure, built-in or named item.
#pragma once

#include <string_view>

#include "render/script/ast.h"
#include "render/script/lexer.h"

namespace tarn::script {

// Everything added to one engine: global names and slots, procedures, global code.
struct Program {
  Scope globals;
  int globalSlots = 0;
  std::vector<std::unique_ptr<Procedure>> procs;
  std::unordered_map<std::string, Procedure*> procByName;  // lower-case name
  std::vector<Binding*> dynamics;                          // for named-item binding
  std::vector<std::unique_ptr<Binding>> hidden;            // With slots of global code
  bool optionExplicit = false;
};

// Parses one text into `program`: its procedures join the program, its global code is
// returned. On a compilation error throws CompileError and leaves `program` without
// the text's procedures.
Block ParseScript(Program& program, std::string_view text, const Variant& errObject);

}  // namespace tarn::script
