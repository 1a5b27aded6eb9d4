// The mesh tests' common base and what the library reports while a step runs.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "base/home.h"
#include "tests/warp/mesh/mesh_fixture.h"
#include "warp/mesh/mesh.h"

namespace meshfix {

// Debug output off; after each test every mesh freed and the library's switches back where
// they start, so that no test leaves state behind.
class MeshTest : public ::testing::Test {
 protected:
  void SetUp() override { Debug = 0; }
  void TearDown() override {
    MeshFailAllocation(0);
    MeshSkipOwnSpline = 0;
    MeshRecordZ = 1;
    MeshZInterpolation = 1;
    FreeAllMeshes();
    Debug = 0;
  }
};

// The diagnostics the step gives, in debug mode.
inline std::string Reported(const std::function<void()>& step) {
  Debug = 1;
  testing::internal::CaptureStderr();
  step();
  std::string out = testing::internal::GetCapturedStderr();
  Debug = 0;
  return out;
}

}  // namespace meshfix
