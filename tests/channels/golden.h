// Comparison of a screenshot with a small golden picture. The pictures match when at most
// 0.5 % of their pixels differ by more than 16 in any component (room for a font renderer's
// rounding), and they must have the same size. With ZELKO_WRITE_GOLDEN=1 in the environment
// the screenshot is copied over the golden picture instead, to renew it.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "tests/support/png.h"

inline ::testing::AssertionResult MatchesGolden(const std::string& shot, const std::string& golden) {
  const char* renew = std::getenv("ZELKO_WRITE_GOLDEN");
  if (renew && std::string(renew) == "1") {
    std::filesystem::copy_file(shot, golden, std::filesystem::copy_options::overwrite_existing);
    return ::testing::AssertionSuccess() << "renewed " << golden;
  }
  std::vector<uint8_t> a, b;
  int wa = 0, ha = 0, wb = 0, hb = 0;
  if (!ReadPngRgba(shot, &a, &wa, &ha)) return ::testing::AssertionFailure() << "no " << shot;
  if (!ReadPngRgba(golden, &b, &wb, &hb)) return ::testing::AssertionFailure() << "no " << golden;
  if (wa != wb || ha != hb)
    return ::testing::AssertionFailure() << shot << " is " << wa << "x" << ha << ", " << golden
                                         << " " << wb << "x" << hb;
  size_t differing = 0;
  for (size_t i = 0; i + 3 < a.size(); i += 4) {
    bool off = false;
    for (int c = 0; c < 3; ++c) off = off || std::abs(int(a[i + c]) - int(b[i + c])) > 16;
    differing += off;
  }
  const size_t allowed = size_t(wa) * size_t(ha) / 200;
  if (differing > allowed)
    return ::testing::AssertionFailure() << differing << " pixels of " << shot << " differ from "
                                         << golden << " (at most " << allowed << ")";
  return ::testing::AssertionSuccess();
}
