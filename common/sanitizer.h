#pragma once
// Whether this build runs under AddressSanitizer (whose leak check wants every block freed, and
// which catches a stale pointer only into memory the ordinary heap handed out).

#if defined(__SANITIZE_ADDRESS__)
#define TARN_ADDRESS_SANITIZER 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define TARN_ADDRESS_SANITIZER 1
#endif
#endif

#ifdef TARN_ADDRESS_SANITIZER
#include <sanitizer/asan_interface.h>
#endif

namespace tarn {

#ifdef TARN_ADDRESS_SANITIZER
inline constexpr bool kSanitizerBuild = true;
#else
inline constexpr bool kSanitizerBuild = false;
#endif

// Whether AddressSanitizer holds the byte at `address` unusable (freed, or never handed out);
// false in other builds.
inline bool AddressPoisoned(const void* address) {
#ifdef TARN_ADDRESS_SANITIZER
  return __asan_address_is_poisoned(address) != 0;
#else
  (void)address;
  return false;
#endif
}

}  // namespace tarn
