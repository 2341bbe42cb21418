/*
 * Runs a caller's function on its own thread and keeps its progress, cancel request and thrown
 * exception in atomics and members; done_ is stored last, with release order, so a reader seeing
 * it true also sees the results.
 */
#include "common/background_job.h"

#include <algorithm>
#include <utility>

namespace tarn {

CBackgroundJob::CBackgroundJob(Work work) {
  thread_ = std::thread([this, work = std::move(work)] {
    const JobProgress progress = [this](int percent) { progress_.store(std::clamp(percent, 0, 100)); };
    try {
      work(progress, cancel_);
    } catch (...) {
      error_ = std::current_exception();
    }
    done_.store(true, std::memory_order_release);
  });
}

CBackgroundJob::~CBackgroundJob() {
  if (thread_.joinable()) {
    Cancel();
    thread_.join();
  }
}

void CBackgroundJob::Wait() {
  if (thread_.joinable()) thread_.join();
  if (error_) std::rethrow_exception(std::exchange(error_, nullptr));
}

}  // namespace tarn
