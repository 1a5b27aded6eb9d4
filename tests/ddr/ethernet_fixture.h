// What the Ethernet driver tests share: a scratch folder of frame files named by number,
// frames of bytes that differ from frame to frame, and driver records made and freed.
#pragma once

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "ddr/ethernet.h"
#include "base/error.h"
#include "tests/zevezazave/fixtures.h"
#include "zevezazave/frameGeometry.h"

namespace ethernet_test {

template <typename F>
int32_t ErrorOf(F f) {
  try {
    f();
  } catch (const ErrorUnwind& e) {
    return e.number ? e.number : ERROR_Number;
  }
  return 0;
}

inline std::vector<uint8_t> FrameBytes(int32_t k, size_t bytes) {
  std::vector<uint8_t> v(bytes);
  uint32_t x = 0x9e3779b9u * uint32_t(k + 1);
  for (size_t i = 0; i < bytes; ++i) {
    x = x * 1664525u + 1013904223u;
    v[i] = uint8_t(x >> 24);
  }
  return v;
}

inline void WriteFile(const std::string& path, const std::vector<uint8_t>& data) {
  std::ofstream f(path, std::ios::binary);
  f.write(reinterpret_cast<const char*>(data.data()), std::streamsize(data.size()));
}

inline std::vector<uint8_t> ReadFile(const std::string& path) {
  std::ifstream f(path, std::ios::binary);
  return std::vector<uint8_t>(std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>());
}

inline void FreeRecord(EthernetFunctionStruct* r) {
  if (!r) return;
  std::free(const_cast<char*>(r->name));
  std::free(r->state);
  std::free(r);
}

class EthernetFixture : public ::testing::Test {
 protected:
  static inline long NapTicks = 0;
  static void SetUpTestSuite() { ErrorRead(ZELKO_SOURCE_PATH("/home/bin/res/error.res")); }
  void SetUp() override {
    if (access("/usr/bin/scp", X_OK) != 0) GTEST_SKIP() << "openssh-client's scp is needed";
    std::snprintf(EthernetRshUser, sizeof EthernetRshUser, "guest");
    EthernetSessionWait = EthernetSessionTimeout;
    width = FrameWidth;
    height = FrameHeight;
    FrameWidth = 720;  // the transfer buffers of a 625-line frame store
    FrameHeight = 576;
    // A save's rests between lines are counted, not slept.
    NapTicks = 0;
    EthernetA66Nap = [](long ticks) {
      NapTicks += ticks;
      return 0L;
    };
  }
  void TearDown() override {
    EthernetA66Nap = sginap;
    FrameWidth = width;
    FrameHeight = height;
    EthernetA66SClose();
    FreeRecord(record);
    record = nullptr;
  }
  // A driver record on the given host; the name buffer stays with the fixture.
  EthernetFunctionStruct* make(bool a60, const char* host, int32_t standard = 0) {
    std::snprintf(host_, sizeof host_, "%s", host);
    FreeRecord(record);
    record = nullptr;
    if (a60) EthernetA60Init(host_, 0, standard, &record);
    else EthernetA66Init(host_, 0, standard, &record);
    return record;
  }
  void frameFiles(int32_t from, int32_t count, size_t bytes) {
    for (int32_t k = from; k < from + count; ++k) WriteFile(dir.path + "/" + std::to_string(k), FrameBytes(k, bytes));
  }
  ScratchDir dir;
  EthernetFunctionStruct* record = nullptr;
  char host_[TransferNameSize] = {};
  int32_t width = 0, height = 0;
};

}  // namespace ethernet_test
