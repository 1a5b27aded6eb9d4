// Linked into every test program: a process whose tests all passed removes the scratch folder
// it made (frame-store volumes, homes, screenshots), so the build tree does not grow with every
// run; a process with a failure keeps its folder to be looked at.
#include <gtest/gtest.h>

#include <filesystem>
#include <system_error>

#include "tests/support/test_tmp.h"

namespace {

struct ScratchCleanup : testing::Environment {
  void TearDown() override {
    if (!zelkoTestTmpMade() || !testing::UnitTest::GetInstance()->Passed()) return;
    std::error_code error;
    std::filesystem::remove_all(zelkoTestTmp(), error);
  }
};

testing::Environment* const Cleanup = testing::AddGlobalTestEnvironment(new ScratchCleanup);

}  // namespace
