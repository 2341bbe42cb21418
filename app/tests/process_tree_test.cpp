#include "document/process_tree.h"

#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <thread>

#include <gtest/gtest.h>

namespace tarn {
namespace {

const ProcessInfo* Find(const std::vector<ProcessInfo>& list, pid_t pid) {
  const auto it = std::find_if(list.begin(), list.end(), [pid](const ProcessInfo& info) { return info.pid == pid; });
  return it == list.end() ? nullptr : &*it;
}

// A child that starts a grandchild, names both, and waits to be killed; the grandchild's pid
// comes back through the pipe.
struct Family {
  pid_t child = -1;
  pid_t grandchild = -1;

  Family() {
    int fds[2];
    if (pipe(fds) != 0) return;
    child = fork();
    if (child == 0) {
      close(fds[0]);
      prctl(PR_SET_NAME, "tree (child)");
      const pid_t inner = fork();
      if (inner == 0) {
        prctl(PR_SET_NAME, "a) b (c");
        for (;;) pause();
      }
      if (write(fds[1], &inner, sizeof inner) != sizeof inner) _exit(1);
      for (;;) pause();
    }
    close(fds[1]);
    if (read(fds[0], &grandchild, sizeof grandchild) != sizeof grandchild) grandchild = -1;
    close(fds[0]);
  }
  ~Family() {
    if (grandchild > 0) kill(grandchild, SIGKILL);
    if (child > 0) {
      kill(child, SIGKILL);
      waitpid(child, nullptr, 0);
    }
  }
};

// The names are read once the children have set them (waiting ten seconds at most: a busy
// machine may run the children late).
std::vector<ProcessInfo> DescendantsNamed(pid_t grandchild) {
  std::vector<ProcessInfo> found;
  for (int i = 0; i < 1000; ++i) {
    found = DescendantsOf(getpid());
    const ProcessInfo* inner = Find(found, grandchild);
    if (inner && inner->name == "a) b (c") break;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return found;
}

TEST(ProcessTree, FindsChildrenAndTheirChildrenWithParentsAndNames) {
  Family family;
  ASSERT_GT(family.child, 0);
  ASSERT_GT(family.grandchild, 0);
  const std::vector<ProcessInfo> found = DescendantsNamed(family.grandchild);
  const ProcessInfo* child = Find(found, family.child);
  const ProcessInfo* grandchild = Find(found, family.grandchild);
  ASSERT_NE(child, nullptr);
  ASSERT_NE(grandchild, nullptr);
  EXPECT_EQ(child->parent, getpid());
  EXPECT_EQ(child->name, "tree (child)");
  // A name holding parentheses and spaces does not shift the fields after it.
  EXPECT_EQ(grandchild->name, "a) b (c");
  EXPECT_EQ(grandchild->parent, family.child);
  EXPECT_GE(grandchild->cpuMs, 0);
  EXPECT_EQ(Find(found, getpid()), nullptr);  // the process itself is not its own descendant
  // From the child down: the grandchild alone.
  const std::vector<ProcessInfo> below = DescendantsOf(family.child);
  ASSERT_EQ(below.size(), 1u);
  EXPECT_EQ(below[0].pid, family.grandchild);
}

TEST(ProcessTree, DescendantsOfAListFollowTheParentLinksAtAnyDepth) {
  const std::vector<ProcessInfo> all = {{10, 1, "root", 5}, {11, 10, "a", 7}, {12, 11, "b", 1}, {13, 12, "c", 0},
                                        {20, 1, "other", 9}, {21, 20, "d", 3}, {14, 10, "e", 2}};
  std::vector<pid_t> pids;
  for (const ProcessInfo& info : DescendantsOf(10, all)) pids.push_back(info.pid);
  std::sort(pids.begin(), pids.end());
  EXPECT_EQ(pids, (std::vector<pid_t>{11, 12, 13, 14}));
  EXPECT_TRUE(DescendantsOf(13, all).empty());
  EXPECT_TRUE(DescendantsOf(99, all).empty());
}

TEST(ProcessTree, OwnCpuTimeGrowsWithWork) {
  const long long start = OwnCpuMs();
  EXPECT_GE(start, 0);
  volatile unsigned long sink = 0;
  // Work until the clock has moved by at least 30 ms (bounded, in case it never does).
  for (long i = 0; i < 4000000000L && OwnCpuMs() < start + 30; ++i) sink = sink + static_cast<unsigned long>(i);
  EXPECT_GE(OwnCpuMs(), start + 30);
  // The same figure as the one /proc gives for this process, within its ticks. Reading every
  // process costs time of its own (much of it on a busy machine): the figure read lies between
  // the clock before the reading and the clock after it.
  const long long before = OwnCpuMs();
  const std::vector<ProcessInfo> all = ReadProcesses();
  const long long after = OwnCpuMs();
  const ProcessInfo* self = Find(all, getpid());
  ASSERT_NE(self, nullptr);
  // /proc counts user and system time each in whole ticks, the clock in microseconds.
  const long long twoTicksMs = 2 * 1000 / sysconf(_SC_CLK_TCK) + 1;
  EXPECT_GE(self->cpuMs, before - twoTicksMs);
  EXPECT_LE(self->cpuMs, after + twoTicksMs);
}

}  // namespace
}  // namespace tarn
