/*
 * Checks the I/O error module through its public functions: the fixed table of texts and types,
 * the last-error state, the line written to stderr, and the optional callback. The recorded error
 * and the installed handler outlive a single call, so the tests that use them clear the error
 * first and again before they finish. Failures are set with IoSetError, then observed through the
 * getters, captured stderr or the recording handler.
 */
#include "zevezazave/ioError.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace {

struct HandlerCall {
  int calls = 0, code = 0, type = 0;
  std::string text;
} seen;

// Copies the text into a std::string, so it must be non-null and null-terminated.
void recordHandler(int code, int type, const char* text) {
  seen.calls++;
  seen.code = code;
  seen.type = type;
  seen.text = text;
}

TEST(IoError, TableGivesTextAndTypeOfEveryCode) {
  const struct {
    int code;
    const char* text;
    int type;
  } rows[] = {
      {1, "Invalid ZevezAzave Device Name", 2},
      {2, "Torga Array Device Connection", 2},
      {3, "Logical Volume Connection", 2},
      {4, "Raw Device Connection", 2},
      {5, "Invalid Magic Number on Raw Device", 2},
      {6, "EFS Connection", 2},
      {7, "Shared Arena Config File", 2},
      {8, "Shared Arena Creation", 2},
      {9, "Shared Arena Head Creation", 2},
      {10, "Too Many Processes Registered", 2},
      {11, "Failed Block Read", 1},
      {12, "Failed Block Write", 1},
      {13, "Unable to identify framestore locker", 2},
      {14, "Another framestore master is already running", 2},
      {15, "Cannot reallocate volume header", 2},
      {16, "Invalid magic number in volume header", 2},
      {17, "Invalid partition index", 2},
      {18, "Cannot create volume header", 2},
      {19, "Cannot create partition", 2},
      {20, "Cannot read volume header", 2},
      {21, "Cannot write volume header", 2},
      {22, "Current process not registered for ZevezAzave I/O", 1},
      {23, "Cannot create frame reference map", 2},
  };
  // Ties the table to the limit: codes run from 1 to IO_MAX_ERROR - 1, so 23 rows need a limit of
  // 24. A new code without a row stops the test here.
  ASSERT_EQ(std::size(rows), size_t(IO_MAX_ERROR - 1));
  for (const auto& r : rows) {
    EXPECT_STREQ(IoStrError(r.code), r.text) << r.code;
    EXPECT_EQ(IoErrorType(r.code), r.type) << r.code;
  }
}

TEST(IoError, SetErrorRecordsTheCodeAndWritesOneLineInEitherFormat) {
  IoClearError();
  testing::internal::CaptureStderr();
  IoSetError(11, 5, "fsDevice.cpp", 322);
  std::string withErrno = testing::internal::GetCapturedStderr();
  // The system text comes from strerror because its wording varies by platform.
  EXPECT_EQ(withErrno, std::string("Error - Failed Block Read: ") + std::strerror(5) + " at line 322, in fsDevice.cpp\n");
  EXPECT_EQ(IoGetError(), 11);
  EXPECT_EQ(IoGetSysError(), 5);

  testing::internal::CaptureStderr();
  // A system error of 0 drops the ": ..." part, and the path is cut to its last component.
  IoSetError(16, 0, "/some/dir/volumeHeader.cpp", 90);
  EXPECT_EQ(testing::internal::GetCapturedStderr(),
            "Error - Invalid magic number in volume header at line 90, in volumeHeader.cpp\n");
  EXPECT_EQ(IoGetError(), 16) << "the later failure replaces the earlier";
  IoClearError();
  EXPECT_EQ(IoGetError(), 0);
  EXPECT_EQ(IoGetSysError(), 0);
}

TEST(IoError, HandlerIsCalledOnlyWhileAnErrorIsSet) {
  IoClearError();
  seen = {};
  IoErrorHandler();  // no handler, no error: nothing
  IoSetErrorHandler(recordHandler);
  IoErrorHandler();
  EXPECT_EQ(seen.calls, 0);
  // Capturing keeps the expected error line out of the test output.
  testing::internal::CaptureStderr();
  IoSetError(22, 0, "fsDevice.cpp", 1);
  testing::internal::GetCapturedStderr();
  IoErrorHandler();
  EXPECT_EQ(seen.calls, 1);
  EXPECT_EQ(seen.code, 22);
  EXPECT_EQ(seen.type, 1);
  EXPECT_EQ(seen.text, "Current process not registered for ZevezAzave I/O");
  IoClearError();
  IoErrorHandler();
  EXPECT_EQ(seen.calls, 1);
  // Uninstalls the handler so later tests in this process cannot reach it.
  IoSetErrorHandler(nullptr);
}

TEST(IoErrorDeathTest, CodesOutsideTheTableStopTheProcess) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  // 0 and IO_MAX_ERROR sit just outside the two ends of the valid range.
  for (int bad : {0, IO_MAX_ERROR, -1}) {
    EXPECT_DEATH(IoSetError(bad, 0, "x.cpp", 1), "error > 0 && error < IO_MAX_ERROR") << bad;
    EXPECT_DEATH(IoStrError(bad), "error > 0 && error < IO_MAX_ERROR") << bad;
  }
}

}  // namespace
