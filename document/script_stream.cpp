/*
 * Gives program code and a script object one C file to write to. The constructor settles the name,
 * Open creates the file and hands it to the script object, and Close takes it back from there so
 * that scripts are not left with a closed file. Write failures are remembered until Close, whose
 * result covers the output since the last Open.
 */
#include "document/script_stream.h"

#include <fcntl.h>
#include <unistd.h>

#include <atomic>
#include <cstdarg>
#include <cstring>
#include <ctime>

#include "common/app_globals.h"
#include "render/script_host.h"

namespace tarn {
namespace {

constexpr std::size_t kPrintfBuffer = 1024;

// Seconds of the clock, or the last counter plus one when that is not below them.
unsigned NextStreamCounter() {
  static std::atomic<unsigned> last{0};
  const auto now = static_cast<unsigned>(std::time(nullptr));
  unsigned prev = last.load();
  unsigned next;
  do {
    // If the last counter is 100 and the clock also says 100, the next is 101; a failed exchange
    // reloads prev and the choice is made again.
    next = prev < now ? now : prev + 1;
  } while (!last.compare_exchange_weak(prev, next));
  return next;
}

// Creates or truncates the file; a temporary one is never reached through a link.
std::FILE* CreateOutput(const std::string& path, bool temporary) {
  if (!temporary) return std::fopen(path.c_str(), "wb");
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0600);
  if (fd < 0) return nullptr;
  std::FILE* f = ::fdopen(fd, "wb");
  // Without a stream nothing else owns the descriptor, so it is closed here.
  if (!f) ::close(fd);
  return f;
}

}  // namespace

std::string MakeStreamFileName(const std::string& extension) {
  const std::string folder = GetProcessTempFolder();
  // The empty name travels on to Open, which then creates nothing and returns false.
  if (folder.empty()) return {};
  char name[64];
  std::snprintf(name, sizeof name, "tarnix-file%x-%x.", NextStreamCounter(), static_cast<unsigned>(::getpid()));
  return folder + name + extension;
}

CStreamToFile::CStreamToFile(const std::string& nameOrExtension)
    : scriptObject_(std::make_shared<CMessageViewStream>()) {
  const std::string value = nameOrExtension.empty() ? std::string("htm") : nameOrExtension;
  if (value.find('/') != std::string::npos) {
    name_ = value;
  } else {
    name_ = MakeStreamFileName(value);
    temporary_ = true;
  }
}

CStreamToFile::~CStreamToFile() {
  Close();
  // The file is deleted before its slot is released, so it does not exist unheld in between.
  if (temporary_ && !name_.empty()) ::unlink(name_.c_str());
  ReleaseForSignals(signalSlot_);
  scriptObject_->SetFile(nullptr);
}

bool CStreamToFile::Open() {
  if (file_) {
    Close();
    ::unlink(name_.c_str());
  }
  writeFailed_ = false;
  if (!name_.empty()) file_ = CreateOutput(name_, temporary_);
  // A temporary page goes also when the program is told to end meanwhile.
  if (file_ && temporary_ && signalSlot_ < 0) signalSlot_ = HoldForSignals(name_);
  scriptObject_->SetFile(file_);
  return file_ != nullptr;
}

void CStreamToFile::Write(const void* bytes, std::size_t length) {
  if (!file_) {
    writeFailed_ = true;
    return;
  }
  if (length && std::fwrite(bytes, 1, length, file_) != length) writeFailed_ = true;
}

void CStreamToFile::WriteString(const char* text) { Write(text, std::strlen(text)); }

void CStreamToFile::Printf(const char* format, ...) {
  char buffer[kPrintfBuffer];
  va_list args;
  va_start(args, format);
  // Text beyond 1023 bytes is cut off.
  const int n = std::vsnprintf(buffer, sizeof buffer, format, args);
  va_end(args);
  if (n >= 0) WriteString(buffer);
}

std::shared_ptr<script::IScriptObject> CStreamToFile::GetDispatch() { return scriptObject_; }

bool CStreamToFile::Close() {
  if (!file_) return false;
  // fclose comes first so that the file is closed even after a failed write; it also flushes, so a
  // full disk may show up just here.
  const bool ok = std::fclose(file_) == 0 && !writeFailed_;
  file_ = nullptr;
  scriptObject_->SetFile(nullptr);
  return ok;
}

}  // namespace tarn
