#pragma once
// A process-wide lock object and its scoped lock. The section is re-entrant: the
// thread that holds it may enter it again.

#include <mutex>

namespace tarn {

class CCriticalSectionWrapper {
 public:
  CCriticalSectionWrapper() = default;
  CCriticalSectionWrapper(const CCriticalSectionWrapper&) = delete;
  CCriticalSectionWrapper& operator=(const CCriticalSectionWrapper&) = delete;

  void Enter() { m_mutex.lock(); }
  void Leave() { m_mutex.unlock(); }

 private:
  std::recursive_mutex m_mutex;
};

// Enters the section on construction (unless told not to) and leaves it on Unlock or
// destruction, whichever comes first.
class CAutoCriticalSection {
 public:
  explicit CAutoCriticalSection(CCriticalSectionWrapper& section, bool doNotLock = false)
      : m_section(section) {
    if (!doNotLock) {
      m_section.Enter();
      m_locked = true;
    }
  }
  ~CAutoCriticalSection() { Unlock(); }
  CAutoCriticalSection(const CAutoCriticalSection&) = delete;
  CAutoCriticalSection& operator=(const CAutoCriticalSection&) = delete;

  void Unlock() {
    if (!m_locked) return;
    m_locked = false;
    m_section.Leave();
  }
  bool IsLocked() const { return m_locked; }

 private:
  CCriticalSectionWrapper& m_section;
  bool m_locked = false;
};

}  // namespace tarn
