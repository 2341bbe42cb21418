// The script's Err object: the last run-time error caught by On Error Resume Next.
#pragma once

#include <string>

#include "render/script/script_object.h"

namespace tarn::script {

class ErrObject : public IScriptObject {
 public:
  std::string_view TypeName() const override { return "ErrObject"; }
  bool GetProperty(std::string_view name, ScriptArgs args, Variant& out) override;
  bool PutProperty(std::string_view name, ScriptArgs args, const Variant& value) override;

  void Set(int number, std::string description, std::string source);
  void Clear();
  int Number() const { return number_; }

 private:
  int number_ = 0;
  std::string description_;
  std::string source_;
};

}  // namespace tarn::script
