#pragma once
// ScopedOverride: sets a process-wide value (a flag, a hook, a table of calls) for the life of
// a scope and puts the one before it back, also when a test fails half-way. Tests use it in
// place of setting a global and resetting it by hand; docs/GLOBALS.md lists the globals.
//
//   tarn::ScopedOverride quiet(tarn::GetQuietFlag, tarn::SetQuietFlag, 1);
//   tarn::ScopedOverride prompt(GetDictionaryDownloadPrompt, SetDictionaryDownloadPrompt, &answers);
//   tarn::ScopedOverride calls(tarn::GetSafeSaveCalls(), failingCalls);  // a variable
#include <functional>
#include <utility>

namespace tarn {

class ScopedOverride {
 public:
  // Through a getter and a setter.
  template <typename Get, typename Set, typename Value>
  ScopedOverride(Get get, Set set, Value&& value)
      : m_restore([set, old = get()]() mutable { set(std::move(old)); }) {
    set(std::forward<Value>(value));
  }
  // A variable reached by reference.
  template <typename T, typename Value>
  ScopedOverride(T& variable, Value&& value) : m_restore([&variable, old = variable]() { variable = old; }) {
    variable = std::forward<Value>(value);
  }
  ~ScopedOverride() { m_restore(); }
  ScopedOverride(const ScopedOverride&) = delete;
  ScopedOverride& operator=(const ScopedOverride&) = delete;

 private:
  std::function<void()> m_restore;
};

}  // namespace tarn
