// How the program was started, for tests of what root does for a user: as the test runs;
// set-user-root by an ordinary user (root acts, the real user is that user); by an ordinary
// user (root kept only as the saved id, so that the test can come back to it). Switching
// needs root: ok() is false otherwise.
#pragma once

#include <gtest/gtest.h>
#include <sys/prctl.h>
#include <unistd.h>

enum class Started { AsStarted, SetUserRoot, OrdinaryUser };
constexpr uid_t OrdinaryUid = 1000, OtherUid = 2000;

class StartedAs {
 public:
  explicit StartedAs(Started start) : start_(start) {
    if (start == Started::SetUserRoot) ok_ = setresuid(OrdinaryUid, 0, 0) == 0;
    if (start == Started::OrdinaryUser) ok_ = setresuid(OrdinaryUid, OrdinaryUid, 0) == 0;
  }
  ~StartedAs() {
    if (start_ == Started::AsStarted) return;
    EXPECT_EQ(setresuid(0, 0, 0), 0);
    prctl(PR_SET_DUMPABLE, 1);  // cleared by the change of identity
  }
  StartedAs(const StartedAs&) = delete;
  StartedAs& operator=(const StartedAs&) = delete;
  bool ok() const { return ok_; }

 private:
  Started start_;
  bool ok_ = true;
};
