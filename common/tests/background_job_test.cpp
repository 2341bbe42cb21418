// The worker-thread job: its work runs on another thread, reports progress, stops when
// cancelled, and hands back what it wrote (or threw) once it is done.
#include <gtest/gtest.h>

#include <chrono>
#include <mutex>
#include <condition_variable>
#include <stdexcept>
#include <thread>
#include <vector>

#include "common/background_job.h"
#include "common/job_step.h"

namespace tarn {
namespace {

using namespace std::chrono_literals;

// Holds the work at a point until the test lets it go on.
class Gate {
 public:
  void Open() {
    std::lock_guard<std::mutex> lock(m_);
    open_ = true;
    cv_.notify_all();
  }
  void Pass() {
    std::unique_lock<std::mutex> lock(m_);
    cv_.wait(lock, [this] { return open_; });
  }

 private:
  std::mutex m_;
  std::condition_variable cv_;
  bool open_ = false;
};

TEST(BackgroundJob, RunsOnAnotherThreadAndReportsProgressAndResult) {
  Gate reported, finish;
  std::thread::id workThread;
  int result = 0;
  CBackgroundJob job([&](const JobProgress& progress, const std::atomic<bool>&) {
    workThread = std::this_thread::get_id();
    progress(40);
    reported.Open();
    finish.Pass();
    result = 7;
    progress(100);
  });
  reported.Pass();
  EXPECT_EQ(job.GetProgress(), 40);
  EXPECT_FALSE(job.IsDone());
  finish.Open();
  job.Wait();
  EXPECT_TRUE(job.IsDone());
  EXPECT_FALSE(job.IsCancelled());
  EXPECT_EQ(job.GetProgress(), 100);
  EXPECT_EQ(result, 7);
  EXPECT_NE(workThread, std::this_thread::get_id());
}

TEST(BackgroundJob, ProgressIsKeptWithinZeroToHundred) {
  const struct { int reported, kept; } cases[] = {{-5, 0}, {0, 0}, {55, 55}, {100, 100}, {250, 100}};
  for (const auto& c : cases) {
    CBackgroundJob job([&](const JobProgress& progress, const std::atomic<bool>&) { progress(c.reported); });
    job.Wait();
    EXPECT_EQ(job.GetProgress(), c.kept) << c.reported;
  }
}

TEST(BackgroundJob, CancelReachesWorkThatWaitsForIt) {
  Gate started;
  bool sawCancel = false;
  CBackgroundJob job([&](const JobProgress&, const std::atomic<bool>& cancel) {
    started.Open();
    const auto limit = std::chrono::steady_clock::now() + 10s;
    while (!cancel.load() && std::chrono::steady_clock::now() < limit) std::this_thread::sleep_for(5ms);
    sawCancel = cancel.load();
  });
  started.Pass();
  job.Cancel();
  job.Wait();
  EXPECT_TRUE(job.IsCancelled());
  EXPECT_TRUE(sawCancel);
}

TEST(BackgroundJob, DestructionCancelsAndWaitsForTheWork) {
  Gate started;
  std::atomic<bool> returned{false};
  {
    CBackgroundJob job([&](const JobProgress&, const std::atomic<bool>& cancel) {
      started.Open();
      const auto limit = std::chrono::steady_clock::now() + 10s;
      while (!cancel.load() && std::chrono::steady_clock::now() < limit) std::this_thread::sleep_for(5ms);
      returned = cancel.load();
    });
    started.Pass();
  }
  EXPECT_TRUE(returned.load());
}

TEST(BackgroundJob, AnExceptionOfTheWorkIsThrownByWait) {
  CBackgroundJob job(
      [](const JobProgress&, const std::atomic<bool>&) { throw std::runtime_error("disk full"); });
  EXPECT_THROW(
      {
        try {
          job.Wait();
        } catch (const std::runtime_error& e) {
          EXPECT_STREQ(e.what(), "disk full");
          throw;
        }
      },
      std::runtime_error);
  EXPECT_TRUE(job.IsDone());
  EXPECT_NO_THROW(job.Wait());
}

// A step's check puts the step's figure into its share of the job's progress and answers
// false once the job is cancelled.
TEST(BackgroundJobTest, StepCheckFillsItsShareAndAnswersTheCancelFlag) {
  std::vector<int> seen;
  const JobProgress progress = [&seen](int percent) { seen.push_back(percent); };
  std::atomic<bool> cancel{false};
  const StepCheck check = JobStep(progress, cancel, 40, 60);
  EXPECT_TRUE(check(0.0));
  EXPECT_TRUE(check(0.5));
  EXPECT_TRUE(check(1.0));
  EXPECT_TRUE(check(2.0));   // kept within the share
  EXPECT_TRUE(check(-1.0));
  EXPECT_EQ(seen, (std::vector<int>{40, 50, 60, 60, 40}));
  cancel = true;
  EXPECT_FALSE(check(0.7));
  EXPECT_EQ(seen.back(), 54);
  // Without a progress callback the check only answers the flag.
  const StepCheck quiet = JobStep(JobProgress(), cancel, 0, 100);
  EXPECT_FALSE(quiet(0.5));
}

}  // namespace
}  // namespace tarn
