/*
 * Holds the quiet flag in an atomic, so threads can share it without locking.
 */
#include "common/quiet.h"

#include <atomic>

namespace tarn {
namespace {

std::atomic<int> g_quiet{0};

}  // namespace

int GetQuietFlag() { return g_quiet.load(); }
void SetQuietFlag(int quiet) { g_quiet.store(quiet); }
bool IsQuiet(bool quietCall) { return quietCall || GetQuietFlag() != 0; }

}  // namespace tarn
