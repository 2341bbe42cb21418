#pragma once
// The steps of a job (common/background_job.h): a long step takes a check that it asks now and
// then with how far it is; the check puts that into the step's share of the job's progress and
// answers whether to go on. The same step runs without a check outside a job.
//
//   left.LoadFile(path, name, JobStep(progress, cancel, 0, 20));   // the first fifth
//   if (cancel.load()) return kCancelled;
#include <algorithm>
#include <atomic>
#include <functional>

#include "common/background_job.h"

namespace tarn {

// `done` is how far the step is, 0 to 1; the answer false asks the step to stop where it is
// (what it made so far is then incomplete).
using StepCheck = std::function<bool(double done)>;

// The check of a step that fills the share `from`..`to` of its job's progress: it reports the
// step's figure there and answers false once `cancel` (which must outlive the check) is set.
inline StepCheck JobStep(const JobProgress& progress, const std::atomic<bool>& cancel, int from, int to) {
  return [progress, &cancel, from, to](double done) {
    if (progress) progress(from + static_cast<int>((to - from) * std::clamp(done, 0.0, 1.0)));
    return !cancel.load();
  };
}

}  // namespace tarn
