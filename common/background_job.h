#pragma once
// One piece of work on a worker thread, with a progress figure and a cancel flag that the
// thread which started it reads and sets. The work is a plain function that takes a progress
// callback and the cancel flag, so the same function runs directly in tests and batch runs.
// The window shows a running job behind a progress dialog (common/ui/job_progress_dialog.h).
//
//   SendOutcome outcome;
//   CBackgroundJob job([&](const JobProgress& progress, const std::atomic<bool>& cancel) {
//     outcome = RunMailSend(..., progress, cancel);
//   });
//   job.Wait();  // or: a progress dialog polls IsDone() and GetProgress(), Cancel() on request
//
// Whatever the work writes is the caller's to read once IsDone() is true or Wait() returned.
#include <atomic>
#include <exception>
#include <functional>
#include <thread>

namespace tarn {

// Reports how far the work is, 0 to 100.
using JobProgress = std::function<void(int percent)>;

class CBackgroundJob {
 public:
  using Work = std::function<void(const JobProgress& progress, const std::atomic<bool>& cancel)>;

  // Starts the work on a new thread at once.
  explicit CBackgroundJob(Work work);
  // Cancels the work when it still runs and waits for it.
  ~CBackgroundJob();
  CBackgroundJob(const CBackgroundJob&) = delete;
  CBackgroundJob& operator=(const CBackgroundJob&) = delete;

  // Asks the work to stop; it returns soon after, at its next look at the flag.
  void Cancel() { cancel_.store(true); }
  bool IsCancelled() const { return cancel_.load(); }
  // True once the work has returned (or thrown).
  bool IsDone() const { return done_.load(std::memory_order_acquire); }
  // The last figure the work reported, kept within 0..100.
  int GetProgress() const { return progress_.load(); }
  // Waits for the work to return; an exception the work threw is thrown here.
  void Wait();

 private:
  std::atomic<bool> cancel_{false};
  std::atomic<bool> done_{false};
  std::atomic<int> progress_{0};
  std::exception_ptr error_;
  std::thread thread_;
};

}  // namespace tarn
