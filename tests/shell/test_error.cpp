/*
 * Checks the exception and the buffer text left by raising an undefined error.
 */
#include "shell/error.h"

#include <gtest/gtest.h>

#include <string>

TEST(Error, UndefinedEntryReportsItsNumber) {
  try {
    // Has to throw: a plain return reaches FAIL.
    Error(42);
    FAIL() << "Error returned";
  } catch (const ErrorUnwind& e) {
    EXPECT_EQ(e.number, 42);
    EXPECT_FALSE(e.fatal);
    EXPECT_EQ(std::string(ERROR_Buffer), "Error : 42");
  }
}
