#include "platform/process/process.h"

#include <gtest/gtest.h>
#include <linux/prctl.h>
#include <sys/mman.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <stdexcept>
#include <thread>

#include "tests/support/affinity.h"
#include "tests/support/children.h"

namespace {

using namespace children;

std::atomic<int> Counter{0};

class Sproc : public ::testing::Test {
 protected:
  void SetUp() override {
    Go = false;
    Counter = 0;
  }
};

TEST_F(Sproc, HowAChildEndsGivesItsStatus) {
  struct Case {
    const char* what;
    void (*entry)(void*);
    int exitCode;
  };
  const Case cases[] = {
      {"returns", [](void*) {}, 0},
      {"ProcessExit(3)", [](void*) { ProcessExit(3); }, 3},
      {"other exception", [](void*) { throw std::runtime_error("x"); }, 1},
  };
  for (const Case& c : cases) {
    pid_t pid = sproc(c.entry, PR_SALL, nullptr);
    ASSERT_TRUE(goneWithin(pid, 500)) << c.what;
    int status = statusOf(pid);
    EXPECT_TRUE(WIFEXITED(status)) << c.what;
    EXPECT_EQ(WEXITSTATUS(status), c.exitCode) << c.what;
  }
  // Once taken, the status is gone too.
  pid_t pid = sproc([](void*) {}, PR_SALL | PR_BLOCK, nullptr);
  EXPECT_EQ(ProcessKill(pid, 0), -1);  // PR_BLOCK: the child has ended when sproc returns
  EXPECT_EQ(statusOf(pid), 0);
  EXPECT_EQ(ProcessWaitpid(pid, nullptr, 0), -1);
  EXPECT_EQ(errno, ECHILD);
}

TEST_F(Sproc, ChildSeesItsOwnIdAndArgument) {
  static std::atomic<pid_t> seen{0};
  static int value;
  value = 41;
  pid_t pid = sproc([](void* arg) { seen = ProcessSelf(); ++*static_cast<int*>(arg); }, PR_SALL,
                    &value);
  ASSERT_TRUE(goneWithin(pid, 500));
  EXPECT_EQ(seen.load(), pid);
  EXPECT_EQ(value, 42);
  EXPECT_EQ(statusOf(pid), 0);
}

void countForever(void*) {
  for (;;) {
    ++Counter;
    sginap(1);
  }
}

TEST_F(Sproc, KillStopAndContinueActAtSafePoints) {
  pid_t pid = sproc(countForever, PR_SALL, nullptr);
  while (Counter < 2) sginap(1);

  EXPECT_EQ(ProcessKill(pid, SIGSTOP), 0);
  sginap(5);
  int stopped = Counter;
  sginap(10);
  EXPECT_EQ(Counter.load(), stopped);
  EXPECT_EQ(ProcessKill(pid, 0), 0);  // stopped children are still there

  EXPECT_EQ(ProcessKill(pid, SIGCONT), 0);
  for (int i = 0; i < 500 && Counter == stopped; ++i) sginap(1);
  EXPECT_GT(Counter.load(), stopped);

  EXPECT_EQ(ProcessKill(pid, SIGKILL), 0);
  ASSERT_TRUE(goneWithin(pid, 500));
  int status = statusOf(pid);
  EXPECT_TRUE(WIFSIGNALED(status));
  EXPECT_EQ(WTERMSIG(status), SIGKILL);

  // A long nap does not delay a kill.
  pid = sproc([](void*) { sginap(100000); }, PR_SALL, nullptr);
  sginap(2);
  ProcessKill(pid, SIGKILL);
  ASSERT_TRUE(goneWithin(pid, 500));
  EXPECT_TRUE(WIFSIGNALED(statusOf(pid)));

  // A stopped child can still be killed.
  pid = sproc(countForever, PR_SALL, nullptr);
  ProcessKill(pid, SIGSTOP);
  ProcessKill(pid, SIGKILL);
  ASSERT_TRUE(goneWithin(pid, 500));
  EXPECT_TRUE(WIFSIGNALED(statusOf(pid)));
}

// What a device child relies on: it sees its creator end, a SIGCONT with a handler wakes it
// from a nap, and a SIGKILL breaks it out of a read that would never return.
TEST_F(Sproc, ChildrenSeeTheirCreatorAndAreWokenAndInterrupted) {
  static std::atomic<pid_t> parentSeen{0}, grandchild{0}, grandchildParent{0};
  pid_t pid = sproc(
      [](void*) {
        parentSeen = ProcessParent();
        grandchild = sproc([](void*) { grandchildParent = ProcessParent(); while (ProcessKill(ProcessParent(), 0) == 0) sginap(1); },
                           PR_SALL, nullptr);
        while (!grandchildParent) sginap(1);
      },
      PR_SALL, nullptr);
  ASSERT_TRUE(goneWithin(pid, 500));
  EXPECT_EQ(parentSeen.load(), getpid());
  EXPECT_EQ(grandchildParent.load(), pid);
  EXPECT_TRUE(goneWithin(grandchild, 500)) << "the grandchild saw its creator end";

  // SIGCONT with a handler installed cuts a long nap short.
  struct sigaction sa = {}, old = {};
  sa.sa_handler = [](int) {};
  sigaction(SIGCONT, &sa, &old);
  static std::atomic<int> woke{0};
  pid = sproc([](void*) { sginap(100000); woke = 1; }, PR_SALL, nullptr);
  sginap(2);
  ProcessKill(pid, SIGCONT);
  EXPECT_TRUE(goneWithin(pid, 500));
  EXPECT_EQ(woke.load(), 1);
  EXPECT_EQ(statusOf(pid), 0);
  sigaction(SIGCONT, &old, nullptr);

  // A read of a silent socket ends with EINTR when the child is killed; the child's next
  // safe point ends it. The kill is repeated, as the transfers' waits do, in case it came
  // before the read began.
  static int fds[2];
  ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM, 0, fds), 0);
  static std::atomic<int> interrupted{0};
  pid = sproc(
      [](void*) {
        char c;
        for (;;) {
          if (read(fds[0], &c, 1) < 0 && errno == EINTR) interrupted = 1;
          ProcessSafePoint();
        }
      },
      PR_SALL, nullptr);
  sginap(2);
  bool gone = false;
  for (int i = 0; i < 500 && !gone; ++i) {
    ProcessKill(pid, SIGKILL);
    sginap(1);
    gone = ProcessKill(pid, 0) != 0;
  }
  EXPECT_TRUE(gone);
  EXPECT_EQ(interrupted.load(), 1);
  EXPECT_TRUE(WIFSIGNALED(statusOf(pid)));
  close(fds[0]);
  close(fds[1]);

  // A kill sent once, after the child's last safe point and before its read began, finds no
  // call to break; a blocking wait for the child breaks the read. The pipes order the kill
  // before the read; the read's timeout only turns a wait that never breaks it into a failure.
  static int toParent[2], toChild[2], silent[2];
  ASSERT_EQ(pipe(toParent), 0);
  ASSERT_EQ(pipe(toChild), 0);
  ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM, 0, silent), 0);
  struct timeval guard = {5, 0};
  ASSERT_EQ(setsockopt(silent[0], SOL_SOCKET, SO_RCVTIMEO, &guard, sizeof guard), 0);
  static std::atomic<int> readErrno{0};
  pid = sproc(
      [](void*) {
        char c = 0;
        if (write(toParent[1], &c, 1) != 1) return;
        while (read(toChild[0], &c, 1) < 0 && errno == EINTR) {
        }
        readErrno = read(silent[0], &c, 1) < 0 ? errno : 0;
        ProcessSafePoint();
      },
      PR_SALL, nullptr);
  char c;
  ASSERT_EQ(read(toParent[0], &c, 1), 1);
  ASSERT_EQ(ProcessKill(pid, SIGKILL), 0);
  ASSERT_EQ(write(toChild[1], &c, 1), 1);
  int status = 0;
  EXPECT_EQ(ProcessWaitpid(pid, &status, 0), pid);
  EXPECT_EQ(readErrno.load(), EINTR) << "the read begun after a single kill was not broken";
  EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << status;
  for (int fd : {toParent[0], toParent[1], toChild[0], toChild[1], silent[0], silent[1]}) close(fd);
}

std::atomic<pid_t> HandledIn{0};

TEST_F(Sproc, OtherSignalsFollowTheirDisposition) {
  // A handler runs in the child at its safe point; an ignored signal does nothing.
  HandledIn = 0;
  signal(SIGUSR1, [](int) { HandledIn = ProcessSelf(); });
  signal(SIGUSR2, SIG_IGN);
  pid_t pid = sproc(countForever, PR_SALL, nullptr);
  EXPECT_EQ(ProcessKill(pid, SIGUSR2), 0);
  EXPECT_EQ(ProcessKill(pid, SIGUSR1), 0);
  for (int i = 0; i < 500 && HandledIn == 0; ++i) sginap(1);
  EXPECT_EQ(HandledIn.load(), pid);
  EXPECT_EQ(ProcessKill(pid, 0), 0);
  // A signal whose default ends a process ends the child with it.
  signal(SIGTERM, SIG_DFL);
  EXPECT_EQ(ProcessKill(pid, SIGTERM), 0);
  ASSERT_TRUE(goneWithin(pid, 500));
  int status = statusOf(pid);
  EXPECT_TRUE(WIFSIGNALED(status));
  EXPECT_EQ(WTERMSIG(status), SIGTERM);
  signal(SIGUSR1, SIG_DFL);
  signal(SIGUSR2, SIG_DFL);
  EXPECT_EQ(ProcessKill(pid, 99), -1);
}

TEST_F(Sproc, OtherPidsGoToTheKernel) {
  EXPECT_EQ(ProcessKill(getpid(), 0), 0);
  pid_t real = fork();
  if (real == 0) _exit(7);
  int status = 0;
  EXPECT_EQ(ProcessWaitpid(real, &status, 0), real);
  EXPECT_EQ(WEXITSTATUS(status), 7);
  EXPECT_EQ(ProcessKill(real, 0), -1);
  EXPECT_EQ(errno, ESRCH);

  EXPECT_EQ(kill(ProcessFirstId + 999999, 0), -1);
  EXPECT_EQ(errno, ESRCH);
  EXPECT_EQ(waitpid(ProcessFirstId + 999999, nullptr, WNOHANG), -1);
  EXPECT_EQ(errno, ECHILD);
}

// The main thread's naps run the wait hook first (what was drawn is shown while the
// program waits); a yield, a child's nap and another thread's nap do not.
TEST_F(Sproc, MainThreadNapsRunTheWaitHookFirst) {
  static std::atomic<int> calls;
  calls = 0;
  ProcessWaitHook = [] { calls++; };
  sginap(1);
  sginap(2);
  EXPECT_EQ(calls.load(), 2);
  sginap(0);
  EXPECT_EQ(calls.load(), 2);
  pid_t pid = sproc([](void*) { sginap(1); }, PR_SALL, nullptr);
  ASSERT_GE(pid, ProcessFirstId);
  EXPECT_EQ(WEXITSTATUS(statusOf(pid)), 0);
  std::thread([] { sginap(1); }).join();
  EXPECT_EQ(calls.load(), 2);
  ProcessWaitHook = nullptr;
  sginap(1);
  EXPECT_EQ(calls.load(), 2);
}

// On a mask of two processors every number names one of the two, the main thread's pinning
// hides neither from the threads it starts, and running anywhere never leaves the two.
TEST(ProcessControls, ProcessorsAreThoseOfTheMaskAndANumberBeyondNamesTheLast) {
  TwoProcessors machine;
  if (!machine.narrowed) GTEST_SKIP() << "the mask offers fewer than two processors";
  const std::vector<int> both{machine.first, machine.second};
  EXPECT_EQ(ProcessProcessors(), 2);
  EXPECT_EQ(sysmp(MP_NAPROCS), 2);
  EXPECT_EQ(ProcessPrctl(PR_MAXPPROCS), 2);

  const struct {
    int processor;
    int cpu;
  } cases[] = {{0, machine.first}, {1, machine.second}, {2, machine.second}, {100000, machine.second}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.processor);
    ASSERT_EQ(sysmp(MP_MUSTRUN, c.processor), 0);
    EXPECT_EQ(cpusOfThisThread(), std::vector<int>{c.cpu});
    EXPECT_EQ(ProcessProcessors(), 2) << "pinned, the main thread still counts both";
  }
  EXPECT_EQ(sysmp(MP_MUSTRUN, -1), -1);
  EXPECT_EQ(errno, EINVAL);
  EXPECT_EQ(cpusOfThisThread(), std::vector<int>{machine.second});

  // A child started now inherits the one processor; it still pins to processor 0, and goes
  // back to both.
  static std::vector<int> pinned, anywhere;
  pid_t child = sproc(
      [](void*) {
        sysmp(MP_MUSTRUN, 0);
        pinned = cpusOfThisThread();
        sysmp(MP_RUNANYWHERE);
        anywhere = cpusOfThisThread();
      },
      PR_SALL, nullptr);
  ASSERT_GE(child, ProcessFirstId);
  EXPECT_EQ(WEXITSTATUS(statusOf(child)), 0);
  EXPECT_EQ(pinned, std::vector<int>{machine.first});
  EXPECT_EQ(anywhere, both);

  ASSERT_EQ(sysmp(MP_RUNANYWHERE), 0);
  EXPECT_EQ(cpusOfThisThread(), both);
  EXPECT_EQ(ProcessProcessors(), 2);
}

TEST(ProcessControls, AnswerWithTheMeaningLinuxPermits) {
  EXPECT_GE(sysmp(MP_NPROCS), 1);
  EXPECT_GE(sysmp(MP_NAPROCS), 1);
  EXPECT_EQ(sysmp(MP_PGSIZE), int(sysconf(_SC_PAGESIZE)));
  EXPECT_EQ(sysmp(MP_MUSTRUN, 0), 0);
  EXPECT_EQ(sysmp(MP_RUNANYWHERE), 0);
  EXPECT_EQ(sysmp(MP_ISOLATE, 0), 0);
  EXPECT_EQ(sysmp(MP_MUSTRUN, -1), -1);
  EXPECT_EQ(errno, EINVAL);
  EXPECT_EQ(sysmp(999), -1);
  EXPECT_EQ(errno, EINVAL);

  EXPECT_EQ(schedctl(NDPRI, 0, NDPHIMAX), 0);  // silently not done without privilege
  EXPECT_EQ(schedctl(NDPRI, 0, 0), 0);
  EXPECT_EQ(schedctl(SLICE, 0, 5), 0);
  EXPECT_EQ(schedctl(NDPRI, ProcessFirstId + 999999, NDPHIMAX), -1);

  EXPECT_EQ(ProcessPrctl(PR_GETNSHARE), ProcessChildren() + 1);
  EXPECT_GE(ProcessPrctl(PR_MAXPPROCS), 1);
  EXPECT_GT(ProcessPrctl(PR_MAXPROCS), 0);
  EXPECT_EQ(ProcessPrctl(PR_TERMCHILD), 0);
  EXPECT_EQ(ProcessPrctl(PR_SETSTACKSIZE, 256 * 1024), 256 * 1024);
  EXPECT_EQ(ProcessPrctl(PR_GETSTACKSIZE), 256 * 1024);
  // Linux options pass through unchanged.
  ASSERT_EQ(ProcessPrctl(PR_SET_NAME, "zelko-test", 0, 0, 0), 0);
  char name[32] = {};
  ASSERT_EQ(ProcessPrctl(PR_GET_NAME, name, 0, 0, 0), 0);
  EXPECT_STREQ(name, "zelko-test");

  long page = sysconf(_SC_PAGESIZE);
  void* buffer = mmap(nullptr, size_t(page), PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  ASSERT_NE(buffer, MAP_FAILED);
  EXPECT_EQ(mpin(buffer, size_t(page)), 0);
  EXPECT_EQ(munpin(buffer, size_t(page)), 0);
  munmap(buffer, size_t(page));

  long before = usconfig(CONF_GETUSERS);
  EXPECT_EQ(usconfig(CONF_INITUSERS, 48), before);
  EXPECT_EQ(usconfig(CONF_GETUSERS), 48);
  EXPECT_EQ(usconfig(CONF_INITUSERS, 0), -1);
  EXPECT_EQ(usconfig(999), -1);
  EXPECT_EQ(sginap(0), 0);
}

}  // namespace
