#pragma once
// Saving a document's bytes so that the user's file is never lost: the bytes go to a new
// temporary file beside the target, are flushed to the disk, and only then replace the
// target by a rename. On any failure the target is left as it was and the temporary file
// is removed.
#include <string>
#include <string_view>
#include <sys/types.h>

#include "common/job_step.h"
#include "common/file_util.h"

namespace tarn {

// Writes `bytes` to `path` as above. A target that is a symbolic link is written through
// the link; an existing target keeps its permission bits; a device or pipe (/dev/null, a
// named pipe) is written to as it is, never replaced by a file. False with `error` set
// ("Could not save '<path>': <reason>.") on any failure.
bool SaveFileSafely(const std::string& path, std::string_view bytes, std::string& error);
// The same for contents made while they are written (FileContentsProducer): nothing of their
// size is held in memory, and the target is replaced only when they are complete.
bool SaveFileSafelyWith(const std::string& path, const FileContentsProducer& produce, std::string& error);
// SaveFileSafely for a job: the bytes go in pieces, and `check` is asked before each with how
// far the write is; a check that answers false leaves the target as it was.
bool SaveFileSafelyChecked(const std::string& path, std::string_view bytes, const StepCheck& check,
                           std::string& error);

// The system calls of the save, replaceable by tests to make one of them fail.
using SafeSaveCalls = FileReplaceCalls;
inline SafeSaveCalls& GetSafeSaveCalls() { return GetFileReplaceCalls(); }

}  // namespace tarn
