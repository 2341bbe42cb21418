#include "app/single_instance.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <mutex>
#include <optional>

#include "common/tests/scratch.h"

namespace {

// The lock and the socket in a private folder of the test's own; the variable naming it is
// given back afterwards (the tests after this one in the same process keep theirs).
class SingleInstance : public testing::Test {
 protected:
  tarn::test::ScratchDir dir_{"tarnix-rt"};
  tarn::test::ScopedEnv runtime_{"XDG_RUNTIME_DIR", dir_.Path()};
};

TEST_F(SingleInstance, SecondLockFailsInAnotherProcess) {
  tarn::CInstanceLock first;
  ASSERT_TRUE(first.TryAcquire());
  pid_t pid = fork();
  if (pid == 0) {
    tarn::CInstanceLock second;
    _exit(second.TryAcquire() ? 1 : 0);
  }
  int status = 0;
  waitpid(pid, &status, 0);
  EXPECT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0) << "a second process took the lock";
}

// One instance per display: a start on another display takes a lock of its own (the runtime
// folder unset, as in an ssh session, included); on the same display (its screen aside) it
// does not.
TEST_F(SingleInstance, EachDisplayHasItsOwnInstance) {
  for (const bool runtimeSet : {true, false}) {
    SCOPED_TRACE(runtimeSet);
    std::optional<tarn::test::ScopedEnv> unset;
    std::optional<tarn::test::ScopedEnv> tmp;
    if (!runtimeSet) {
      unset.emplace("XDG_RUNTIME_DIR", "");
      ::unsetenv("XDG_RUNTIME_DIR");
      tmp.emplace("TMPDIR", dir_.Path());
    }
    tarn::test::ScopedEnv display("DISPLAY", ":7");
    tarn::CInstanceLock first;
    ASSERT_TRUE(first.TryAcquire());
    const auto lockOn = [](const char* other) {
      pid_t pid = fork();
      if (pid == 0) {
        setenv("DISPLAY", other, 1);
        tarn::CInstanceLock second;
        _exit(second.TryAcquire() ? 1 : 0);
      }
      int status = 0;
      waitpid(pid, &status, 0);
      return WIFEXITED(status) && WEXITSTATUS(status) == 1;
    };
    EXPECT_TRUE(lockOn(":8")) << "a start on another display found the first display's instance";
    EXPECT_TRUE(lockOn("localhost:10.0")) << "an ssh -X display";
    EXPECT_FALSE(lockOn(":7")) << "a second start on the same display took the lock";
    EXPECT_FALSE(lockOn(":7.0")) << "the display's screen made another instance";
  }
}

TEST(InstanceDisplayKey, NamesTheDisplayInSafeLetters) {
  EXPECT_EQ(tarn::InstanceDisplayKey(":0", nullptr), "_0");
  EXPECT_EQ(tarn::InstanceDisplayKey(":0.0", nullptr), "_0");
  EXPECT_EQ(tarn::InstanceDisplayKey("localhost:10.0", nullptr), "localhost_10");
  EXPECT_EQ(tarn::InstanceDisplayKey("/tmp/launch-x/org.x:0", nullptr), "_tmp_launch-x_org.x_0");
  EXPECT_EQ(tarn::InstanceDisplayKey("", "wayland-0"), "wayland-wayland-0");
  EXPECT_EQ(tarn::InstanceDisplayKey(nullptr, nullptr), "none");
  const std::string longName(200, 'x');
  const std::string key = tarn::InstanceDisplayKey((longName + ":1").c_str(), nullptr);
  EXPECT_LE(key.size(), 40u);
  EXPECT_NE(key, tarn::InstanceDisplayKey((longName + ":2").c_str(), nullptr));
}

TEST_F(SingleInstance, LockIsFreedWhenOwnerEnds) {
  {
    tarn::CInstanceLock first;
    ASSERT_TRUE(first.TryAcquire());
  }
  tarn::CInstanceLock again;
  EXPECT_TRUE(again.TryAcquire());
}

TEST_F(SingleInstance, FilesReachTheFirstInstanceInOrder) {
  // The second start runs in another process, from another current folder. It is forked before
  // the server thread exists (forking a threaded process can deadlock the child) and told to go
  // through a pipe once the server listens.
  int go[2];
  ASSERT_EQ(pipe(go), 0);
  pid_t pid = fork();
  if (pid == 0) {
    close(go[1]);
    char c;
    if (read(go[0], &c, 1) != 1) _exit(4);
    if (chdir("/tmp") != 0) _exit(3);
    _exit(tarn::HandOffFiles({"a.edi", "/data/bad.edi", "sub/c.hl7"}, 5000) ? 0 : 2);
  }
  close(go[0]);

  std::mutex m;
  std::vector<std::string> opened;
  int fronts = 0;
  tarn::CHandOffServer server(
      [&](const std::string& p) {
        std::lock_guard<std::mutex> g(m);
        opened.push_back(p);
        return p.find("bad") == std::string::npos ? 1 : 0;
      },
      [&] {
        std::lock_guard<std::mutex> g(m);
        ++fronts;
      });
  const bool started = server.Start();
  ASSERT_EQ(write(go[1], "g", 1), 1);
  close(go[1]);
  int status = 0;
  waitpid(pid, &status, 0);
  ASSERT_TRUE(started);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
  server.Stop();
  EXPECT_EQ(opened, (std::vector<std::string>{"/tmp/a.edi", "/data/bad.edi", "/tmp/sub/c.hl7"}));
  EXPECT_EQ(fronts, 1);
}

TEST_F(SingleInstance, NoFilesOnlyBringsToFront) {
  int fronts = 0, opens = 0;
  tarn::CHandOffServer server([&](const std::string&) { return ++opens; }, [&] { ++fronts; });
  ASSERT_TRUE(server.Start());
  EXPECT_TRUE(tarn::HandOffFiles({}, 5000));
  server.Stop();
  EXPECT_EQ(fronts, 1);
  EXPECT_EQ(opens, 0);
}

TEST_F(SingleInstance, NobodyListeningMeansStartAnew) {
  EXPECT_FALSE(tarn::HandOffFiles({"a.edi"}, 200));
}

TEST_F(SingleInstance, StartDecidesBetweenOwnerHandOffAndSeparate) {
  using tarn::InstanceStart;
  {
    tarn::CInstanceLock lock;
    EXPECT_EQ(tarn::StartSingleInstance(lock, {"a.edi"}, true, false, 200), InstanceStart::Separate);
    EXPECT_FALSE(lock.Owned()) << "a print job took the lock";
    EXPECT_EQ(tarn::StartSingleInstance(lock, {"a.edi"}, false, false, 200), InstanceStart::Owner);
    EXPECT_TRUE(lock.Owned());
  }
  // Another instance holds the lock (a lock of its own open file, as in another process).
  tarn::CInstanceLock first;
  ASSERT_TRUE(first.TryAcquire());
  const struct {
    const char* name;
    bool multiple;
    bool listening;
    InstanceStart start;
  } cases[] = {
      {"several allowed", true, true, InstanceStart::Separate},
      {"running instance answers", false, true, InstanceStart::HandedOff},
      {"nobody answers", false, false, InstanceStart::Separate},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    int opens = 0;
    tarn::CHandOffServer server([&](const std::string&) { return ++opens, 1; }, [] {});
    if (c.listening) {
      ASSERT_TRUE(server.Start());
    }
    tarn::CInstanceLock second;
    EXPECT_EQ(tarn::StartSingleInstance(second, {"a.edi"}, false, c.multiple, 2000), c.start);
    EXPECT_FALSE(second.Owned());
    server.Stop();
    EXPECT_EQ(opens, c.start == InstanceStart::HandedOff ? 1 : 0);
  }
}

}  // namespace

TEST(HandOffQueue, KeepsTheOrderOfTheStarts) {
  tarn::CHandOffQueue queue;
  EXPECT_TRUE(queue.Empty());
  queue.Push("/a.edi");
  queue.Push("/b.edi");
  std::string path;
  ASSERT_TRUE(queue.Pop(path));
  EXPECT_EQ(path, "/a.edi");
  ASSERT_TRUE(queue.Pop(path));
  EXPECT_EQ(path, "/b.edi");
  EXPECT_FALSE(queue.Pop(path));
  EXPECT_TRUE(queue.Empty());
}
