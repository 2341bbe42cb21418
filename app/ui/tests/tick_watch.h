#pragma once
// A timer of the window's own event loop, ticking every 50 ms while a wait is up: a window that
// stops handling events misses its ticks for as long as it is blocked, so the longest time
// between two ticks is how long the user could not act.

#include <gtest/gtest.h>
#include <wx/event.h>
#include <wx/timer.h>

#include <algorithm>
#include <chrono>
#include <cstdio>

namespace tarn::ui::test {

class CTickWatch : public wxEvtHandler {
 public:
  using Clock = std::chrono::steady_clock;

  CTickWatch() : timer_(this) { Bind(wxEVT_TIMER, &CTickWatch::OnTick, this, timer_.GetId()); }
  ~CTickWatch() override { timer_.Stop(); }

  void Start() {
    last_ = Clock::now();
    longest_ = {};
    ticks_ = 0;
    timer_.Start(50);
  }
  void Stop() { timer_.Stop(); }

  int GetTicks() const { return ticks_; }
  Clock::duration GetLongestGap() const { return longest_; }

  // Logs the longest gap as the test's figure and checks that the window kept ticking.
  void ExpectWindowKeptAnswering() const {
    EXPECT_GE(ticks_, 10);
    const auto gapMs = std::chrono::duration_cast<std::chrono::milliseconds>(longest_).count();
    ::testing::Test::RecordProperty("longest_event_gap_ms", static_cast<int>(gapMs));
    std::printf("longest gap between window events while waiting: %lld ms\n", static_cast<long long>(gapMs));
    EXPECT_LT(longest_, std::chrono::seconds(5)) << "the window stopped handling events";
  }

 private:
  void OnTick(wxTimerEvent&) {
    const Clock::time_point now = Clock::now();
    longest_ = std::max(longest_, now - last_);
    last_ = now;
    ++ticks_;
  }

  wxTimer timer_;
  Clock::time_point last_ = Clock::now();
  Clock::duration longest_{};
  int ticks_ = 0;
};

}  // namespace tarn::ui::test
