// A test environment for the tests of one file. A test program holds every test file of its
// folder, and a global environment would set up what one file needs for the others' tests too:
// this one is set up before the first test suite that runs a test of that file, and torn down
// with the program's environments, so the other files' tests never see it.
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <memory>

class FileEnvironment : public ::testing::EmptyTestEventListener {
 public:
  FileEnvironment(const char* file, ::testing::Environment* environment)
      : file_(file), environment_(environment) {}

  void OnTestSuiteStart(const ::testing::TestSuite& suite) override {
    if (set_up_) return;
    for (int i = 0; i < suite.total_test_count(); ++i) {
      const ::testing::TestInfo* test = suite.GetTestInfo(i);
      if (test->should_run() && std::strcmp(test->file(), file_) == 0) {
        set_up_ = true;
        environment_->SetUp();
        return;
      }
    }
  }
  void OnEnvironmentsTearDownStart(const ::testing::UnitTest&) override {
    if (set_up_) environment_->TearDown();
    set_up_ = false;
  }

 private:
  const char* file_;
  std::unique_ptr<::testing::Environment> environment_;
  bool set_up_ = false;
};

// ZELKO_FILE_ENVIRONMENT(new E) in place of ::testing::AddGlobalTestEnvironment(new E): the
// program owns the listener, the listener the environment.
inline ::testing::Environment* AddFileEnvironment(const char* file, ::testing::Environment* environment) {
  ::testing::UnitTest::GetInstance()->listeners().Append(new FileEnvironment(file, environment));
  return environment;
}
#define ZELKO_FILE_ENVIRONMENT(environment) AddFileEnvironment(__FILE__, environment)
