#pragma once
// One interactive instance per user and display: the first start on a display holds a lock file
// and listens on a Unix socket beside it; a second start on that display hands each of its
// files to the first and ends. A start on another display (another seat, an ssh -X session)
// runs its own window, where its user sees it.
#include <atomic>
#include <deque>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace tarn {

// Folder of the lock file and the socket: the user's private folder ($XDG_RUNTIME_DIR/tarnwell,
// else $TMPDIR/tarnwell-UID), made with mode 0700; empty when no safe folder can be had.
std::string GetInstanceFolder();

// The display part of the lock's and socket's names ("instance-<key>.lock"): the X display
// (DISPLAY, its screen number left out), else the Wayland one, in letters, digits, '-', '.' and
// '_' only; "none" without either.
std::string InstanceDisplayKey(const char* x11, const char* wayland);

// The lock that marks the running instance on this display (flock on "instance-<key>.lock").
class CInstanceLock {
 public:
  CInstanceLock() = default;
  ~CInstanceLock();
  CInstanceLock(const CInstanceLock&) = delete;
  CInstanceLock& operator=(const CInstanceLock&) = delete;

  // True when this process now owns the lock (also when a former owner died without release).
  bool TryAcquire();
  bool Owned() const { return fd_ >= 0; }

 private:
  int fd_ = -1;
};

// The receiving half, run by the first instance: accepts hand-offs on "instance-<key>.sock" and asks
// `open` for each path (its result, 1 opened or 0 failed, goes back to the sender); `front` is
// called once a sender has handed over all its files.
class CHandOffServer {
 public:
  using OpenFn = std::function<int(const std::string& path)>;
  using FrontFn = std::function<void()>;
  // Given the tree path (the /DOC: switch) that the next file handed over is to select.
  using SelectFn = std::function<void(const std::string& selection)>;

  CHandOffServer(OpenFn open, FrontFn front, SelectFn select = {});
  ~CHandOffServer();
  CHandOffServer(const CHandOffServer&) = delete;
  CHandOffServer& operator=(const CHandOffServer&) = delete;

  bool Start();  // false when the socket cannot be made
  void Stop();

 private:
  void Serve();
  void HandleClient(int fd);

  OpenFn open_;
  FrontFn front_;
  SelectFn select_;
  int listen_fd_ = -1;
  int wake_pipe_[2] = {-1, -1};
  std::thread thread_;
};

// Files handed over by later starts, waiting until the window can open them: the receiver
// takes each at once (so the sender never waits on a box the user has not answered yet), and
// the window opens them in order once no modal box is up.
class CHandOffQueue {
 public:
  // `selection`: the tree path the file is to select once open (empty: the default level).
  void Push(std::string path, std::string selection = {});
  // The oldest path waiting; false when none is.
  bool Pop(std::string& path);
  bool Pop(std::string& path, std::string& selection);
  bool Empty() const;

 private:
  mutable std::mutex mutex_;
  std::deque<std::pair<std::string, std::string>> paths_;
};

// The sending half: hands each file (made absolute against the current folder) to the running
// instance, in order, waiting for each answer. Returns false when no instance answers within
// `timeout_ms`; the caller then starts as a new instance, so no file is lost.
// `selection` (the /DOC: switch) goes with the first file, as a start of its own gives it to
// that file.
bool HandOffFiles(const std::vector<std::string>& files, int timeout_ms, const std::string& selection = {});

// How an interactive start goes on after the single-instance test.
enum class InstanceStart {
  Owner,      // this start holds the lock: it runs the receiver
  HandedOff,  // the running instance took the files: this start ends
  Separate,   // runs on its own (printing, several instances allowed, or no answer in time)
};

// The single-instance test of an interactive start. A print job neither takes the lock nor
// hands over. Otherwise the lock is taken when free; when it is held and several instances are
// not allowed, the files go to the running instance.
InstanceStart StartSingleInstance(CInstanceLock& lock, const std::vector<std::string>& files, bool printJob,
                                  bool multipleAllowed, int timeout_ms, const std::string& selection = {});

}  // namespace tarn
