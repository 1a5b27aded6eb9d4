// What the tests of the plain-TCP and remote-login Ethernet drivers share: the error texts,
// a 720 x 576 frame store for the transfer buffers, the session settings at their defaults
// and every session ended after a case, and driver records made and freed.
#pragma once

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "ddr/ethernet.h"
#include "base/error.h"
#include "tests/ddr/ethernet_fixture.h"
#include "tests/ddr/recorder_peer.h"
#include "zevezazave/frameGeometry.h"

namespace recorder_test {

using ethernet_test::ErrorOf;
using ethernet_test::FrameBytes;

// True when f raised a report (an ErrorUnix carries no number of its own).
template <typename F>
bool Raises(F f) {
  try {
    f();
  } catch (const ErrorUnwind&) {
    return true;
  }
  return false;
}

inline bool Said(const char* text) { return std::string(ERROR_Buffer).find(text) != std::string::npos; }

class RecorderFixture : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { ErrorRead(ZELKO_SOURCE_PATH("/home/bin/res/error.res")); }
  void SetUp() override {
    std::snprintf(EthernetLoginUser, sizeof EthernetLoginUser, "guest");
    EthernetSessionWait = EthernetSessionTimeout;
    EthernetWsdLink = 1;  // a new run
    width = FrameWidth;
    height = FrameHeight;
    FrameWidth = 720;
    FrameHeight = 576;
  }
  void TearDown() override {
    FrameWidth = width;
    FrameHeight = height;
    EthernetAccomSClose();
    EthernetWsdSClose();
    EthernetWsdSSocket = -1;
    EthernetWsdSHost = nullptr;
    qfEthrControl = 0;
    qfEthrSClose(1);
    ethernet_test::FreeRecord(record);
    record = nullptr;
  }
  using Init = int32_t (*)(char*, float, int32_t, EthernetFunctionStruct**);
  EthernetFunctionStruct* make(Init init, const char* host, int32_t standard = 0) {
    std::snprintf(host_, sizeof host_, "%s", host);
    ethernet_test::FreeRecord(record);
    record = nullptr;
    init(host_, 0, standard, &record);
    return record;
  }
  template <class State>
  State& state() {
    return *static_cast<State*>(record->state);
  }
  EthernetFunctionStruct* record = nullptr;
  char host_[TransferNameSize] = {};
  int32_t width = 0, height = 0;
};

}  // namespace recorder_test
