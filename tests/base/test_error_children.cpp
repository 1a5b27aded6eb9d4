// Error reports raised in share-group children and in processes of their own: they end
// that child or process, never the main process, whose report state stays as it was.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>

#include "platform/process/process.h"
#include "base/error.h"
#include "tests/support/children.h"

namespace {

using namespace children;

class Sproc : public ::testing::Test {
 protected:
  void SetUp() override {
    Go = false;
    ErrorSetMainPID();
  }
  void TearDown() override { ERROR_MainPID = 0; }
};

TEST_F(Sproc, ErrorInAChildEndsThatChildAlone) {
  snprintf(ERROR_Buffer, sizeof ERROR_Buffer, "main text");
  ERROR_Number = 11;
  pid_t pid = sproc(
      [](void*) {
        waitForGo();
        ErrorFatal(304);
      },
      PR_SALL, nullptr);
  ASSERT_GE(pid, ProcessFirstId);
  EXPECT_EQ(ProcessKill(pid, 0), 0);  // running: the parent sees it
  Go = true;
  ASSERT_TRUE(goneWithin(pid, 500));
  int status = statusOf(pid);
  EXPECT_TRUE(WIFEXITED(status));
  EXPECT_NE(WEXITSTATUS(status), 0);
  // The main process's report state is untouched and it goes on.
  EXPECT_STREQ(ERROR_Buffer, "main text");
  EXPECT_EQ(ERROR_Number, 11);
  EXPECT_EQ(ERROR_FatalFlag, 0);
  EXPECT_EQ(ProcessSelf(), getpid());
}

TEST_F(Sproc, ReportsEndTheChildFailing) {
  for (void (*entry)(void*) : {+[](void*) { Error(300, "x"); }, +[](void*) { ErrorAbort(); }}) {
    pid_t pid = sproc(entry, PR_SALL, nullptr);
    ASSERT_TRUE(goneWithin(pid, 500));
    int status = statusOf(pid);
    EXPECT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 1);
  }
}

TEST_F(Sproc, ErrorInAProcessOfItsOwnEndsItFailing) {
  snprintf(ERROR_Buffer, sizeof ERROR_Buffer, "main text");
  pid_t real = fork();
  if (real == 0) {
    try {
      Error(304);
    } catch (...) {
    }
    _exit(0);  // reached only when the report unwound instead of ending the process
  }
  int status = 0;
  ASSERT_EQ(ProcessWaitpid(real, &status, 0), real);
  EXPECT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 1);
  EXPECT_STREQ(ERROR_Buffer, "main text");
}

}  // namespace
