#include "app/single_instance.h"

#include "common/app_globals.h"
#include "common/file_util.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>

namespace tarn {
namespace {

constexpr const char* kLockName = ".lock";
constexpr const char* kSocketName = ".sock";
// A request: "O" + 8 hex digits of the length + the path bytes, answered by one byte '1' or
// '0'; "F" asks the instance to come to the front and is answered by '1'; "D" + 8 hex digits
// + the bytes gives the tree path the next file is to select, answered by '1'.
constexpr char kOpen = 'O';
constexpr char kFront = 'F';
constexpr char kSelect = 'D';
constexpr unsigned long kMaxRequestBytes = 65536;

// "instance-<display>" and the ending: one instance per user and display.
std::string InstancePath(const char* ending) {
  return GetInstanceFolder() + "/instance-" + InstanceDisplayKey(std::getenv("DISPLAY"), std::getenv("WAYLAND_DISPLAY")) +
         ending;
}

bool FillSocketAddress(sockaddr_un& addr) {
  const std::string path = InstancePath(kSocketName);
  if (path.size() >= sizeof addr.sun_path) return false;
  std::memset(&addr, 0, sizeof addr);
  addr.sun_family = AF_UNIX;
  std::memcpy(addr.sun_path, path.c_str(), path.size() + 1);
  return true;
}

// Waits until fd is ready for `events`; false on time-out or error.
bool WaitFor(int fd, short events, int timeout_ms) {
  pollfd p{fd, events, 0};
  for (;;) {
    int r = poll(&p, 1, timeout_ms);
    if (r > 0) return true;
    if (r == 0 || errno != EINTR) return false;
  }
}

bool ReadExact(int fd, char* buf, size_t n, int timeout_ms) {
  size_t got = 0;
  while (got < n) {
    if (!WaitFor(fd, POLLIN, timeout_ms)) return false;
    ssize_t r = read(fd, buf + got, n - got);
    if (r <= 0) {
      if (r < 0 && errno == EINTR) continue;
      return false;
    }
    got += static_cast<size_t>(r);
  }
  return true;
}

bool WriteAll(int fd, const char* buf, size_t n) {
  size_t put = 0;
  while (put < n) {
    ssize_t r = send(fd, buf + put, n - put, MSG_NOSIGNAL);
    if (r < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    put += static_cast<size_t>(r);
  }
  return true;
}

}  // namespace

std::string InstanceDisplayKey(const char* x11, const char* wayland) {
  std::string name = x11 && *x11 ? x11 : wayland && *wayland ? std::string("wayland-") + wayland : std::string();
  // ":0" and ":0.0" are one display: the screen after the last ':' goes.
  if (x11 && *x11) {
    const std::size_t colon = name.rfind(':');
    const std::size_t dot = colon == std::string::npos ? std::string::npos : name.find('.', colon);
    if (dot != std::string::npos) name.erase(dot);
  }
  std::string key;
  for (const char c : name) {
    const bool plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == '.';
    key += plain ? c : '_';
  }
  // A name too long for a socket's path keeps its start and a hash of the whole.
  if (key.size() > 40) key = key.substr(0, 24) + "-" + std::to_string(std::hash<std::string>{}(name) % 1000000007u);
  return key.empty() ? std::string("none") : key;
}

std::string GetInstanceFolder() {
  // The user's private folder (checked owner and mode); it ends with '/'.
  std::string folder = GetPrivateTempFolder();
  if (!folder.empty()) folder.pop_back();
  return folder;
}

CInstanceLock::~CInstanceLock() {
  if (fd_ >= 0) close(fd_);  // closing releases the lock
}

bool CInstanceLock::TryAcquire() {
  if (fd_ >= 0) return true;
  int fd = open(InstancePath(kLockName).c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
  if (fd < 0) return false;
  if (flock(fd, LOCK_EX | LOCK_NB) != 0) {
    close(fd);
    return false;
  }
  fd_ = fd;
  return true;
}

CHandOffServer::CHandOffServer(OpenFn open, FrontFn front, SelectFn select)
    : open_(std::move(open)), front_(std::move(front)), select_(std::move(select)) {}

CHandOffServer::~CHandOffServer() { Stop(); }

bool CHandOffServer::Start() {
  sockaddr_un addr;
  if (!FillSocketAddress(addr)) return false;
  int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return false;
  unlink(addr.sun_path);  // a socket left by an instance that died; we hold the lock now
  if (bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 || listen(fd, 8) != 0 ||
      pipe2(wake_pipe_, O_CLOEXEC) != 0) {
    close(fd);
    return false;
  }
  chmod(addr.sun_path, 0600);
  listen_fd_ = fd;
  thread_ = std::thread([this] { Serve(); });
  return true;
}

void CHandOffServer::Stop() {
  if (listen_fd_ < 0) return;
  const char wake = 'x';
  (void)!write(wake_pipe_[1], &wake, 1);
  if (thread_.joinable()) thread_.join();
  close(listen_fd_);
  close(wake_pipe_[0]);
  close(wake_pipe_[1]);
  listen_fd_ = -1;
  sockaddr_un addr;
  if (FillSocketAddress(addr)) unlink(addr.sun_path);
}

void CHandOffServer::Serve() {
  for (;;) {
    pollfd fds[2] = {{listen_fd_, POLLIN, 0}, {wake_pipe_[0], POLLIN, 0}};
    if (poll(fds, 2, -1) < 0) {
      if (errno == EINTR) continue;
      return;
    }
    if (fds[1].revents) return;
    int client = accept4(listen_fd_, nullptr, nullptr, SOCK_CLOEXEC);
    if (client < 0) continue;
    HandleClient(client);
    close(client);
  }
}

void CHandOffServer::HandleClient(int fd) {
  constexpr int kClientTimeoutMs = 5000;
  for (;;) {
    char kind;
    if (!ReadExact(fd, &kind, 1, kClientTimeoutMs)) return;
    if (kind == kFront) {
      if (front_) front_();
      WriteAll(fd, "1", 1);
      continue;
    }
    char len_text[9] = {};
    if ((kind != kOpen && kind != kSelect) || !ReadExact(fd, len_text, 8, kClientTimeoutMs)) return;
    char* end = nullptr;
    const unsigned long len = std::strtoul(len_text, &end, 16);
    if (end != len_text + 8 || len > kMaxRequestBytes) return;
    std::string text(len, '\0');
    if (len && !ReadExact(fd, text.data(), len, kClientTimeoutMs)) return;
    if (kind == kSelect) {
      if (select_) select_(text);
      WriteAll(fd, "1", 1);
      continue;
    }
    const int opened = text.empty() ? 1 : (open_ ? open_(text) : 0);
    WriteAll(fd, opened ? "1" : "0", 1);
  }
}

void CHandOffQueue::Push(std::string path, std::string selection) {
  std::lock_guard<std::mutex> lock(mutex_);
  paths_.emplace_back(std::move(path), std::move(selection));
}

bool CHandOffQueue::Pop(std::string& path) {
  std::string selection;
  return Pop(path, selection);
}

bool CHandOffQueue::Pop(std::string& path, std::string& selection) {
  std::lock_guard<std::mutex> lock(mutex_);
  if (paths_.empty()) return false;
  path = std::move(paths_.front().first);
  selection = std::move(paths_.front().second);
  paths_.pop_front();
  return true;
}

bool CHandOffQueue::Empty() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return paths_.empty();
}

namespace {

// Sends one request of `kind` with its text; whether the instance answered.
bool SendRequest(int fd, char kind, const std::string& text, int timeout_ms) {
  char head[10];
  std::snprintf(head, sizeof head, "%c%08zx", kind, text.size());
  char answer;
  // The answer itself (opened or not) is the first instance's business: it shows the box.
  return WriteAll(fd, head, 9) && WriteAll(fd, text.data(), text.size()) && ReadExact(fd, &answer, 1, timeout_ms);
}

}  // namespace

bool HandOffFiles(const std::vector<std::string>& files, int timeout_ms, const std::string& selection) {
  sockaddr_un addr;
  if (!FillSocketAddress(addr)) return false;
  int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return false;
  bool ok = connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0;
  for (size_t i = 0; ok && i < files.size(); ++i) {
    if (i == 0 && !selection.empty() && selection.size() <= kMaxRequestBytes)
      ok = SendRequest(fd, kSelect, selection, timeout_ms);
    if (ok) ok = SendRequest(fd, kOpen, AbsolutePath(files[i]), timeout_ms);
  }
  if (ok) {
    char answer;
    ok = WriteAll(fd, &kFront, 1) && ReadExact(fd, &answer, 1, timeout_ms);
  }
  close(fd);
  return ok;
}

InstanceStart StartSingleInstance(CInstanceLock& lock, const std::vector<std::string>& files, bool printJob,
                                  bool multipleAllowed, int timeout_ms, const std::string& selection) {
  if (printJob) return InstanceStart::Separate;
  if (lock.TryAcquire()) return InstanceStart::Owner;
  if (multipleAllowed) return InstanceStart::Separate;
  // Without an answer the start goes on, so that no file is lost.
  return HandOffFiles(files, timeout_ms, selection) ? InstanceStart::HandedOff : InstanceStart::Separate;
}

}  // namespace tarn
