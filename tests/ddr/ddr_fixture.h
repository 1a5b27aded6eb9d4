// The recorder table from a clean start: configuration lines through DdrConfig, a record
// whose slots log their calls, and the error number a call raises.
#pragma once

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <dirent.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "ddr/a60.h"
#include "ddr/ddr.h"
#include "ddr/devices.h"
#include "base/error.h"
#include "base/message.h"
#include "shell/menu_dispatch.h"
#include "vtr/video.h"

namespace ddr_test {

template <typename F>
int32_t ErrorOf(F f) {
  try {
    f();
  } catch (const ErrorUnwind& e) {
    return e.number ? e.number : ERROR_Number;
  }
  return 0;
}
template <typename F>
int32_t FatalOf(F f) {
  try {
    f();
  } catch (const ErrorUnwind& e) {
    return e.fatal ? e.number : -1;
  }
  return 0;
}

// Slots that log their calls as text; Frames answers `capacity`, LocationRequest `at`.
struct Logged {
  static inline std::vector<std::string> calls;
  static inline int32_t capacity = 500;
  static inline int32_t at = -1;
  static int32_t log(const std::string& s) {
    calls.push_back(s);
    return 0;
  }
  static std::string f(float v) {
    char b[32];
    std::snprintf(b, sizeof b, "%.1f", double(v));
    return b;
  }
  static DdrFunctionStruct record() {
    DdrFunctionStruct d{};
    d.name = "logged";
    d.descriptor = -1;
    d.UnInit = [](DdrFunctionStruct*) { return log("UnInit"); };
    d.Stop = [](DdrFunctionStruct*) { return log("Stop"); };
    d.Play = [](DdrFunctionStruct*, float s) { return log("Play " + f(s)); };
    d.Record = [](DdrFunctionStruct*, int32_t n) { return log("Record " + std::to_string(n)); };
    d.Jog = [](DdrFunctionStruct*, int32_t n) { return log("Jog " + std::to_string(n)); };
    d.GoTo = [](DdrFunctionStruct*, int32_t n) { return log("GoTo " + std::to_string(n)); };
    d.VideoIn = [](DdrFunctionStruct*, int32_t n) { return log("VideoIn " + std::to_string(n)); };
    d.VideoRef = [](DdrFunctionStruct*, int32_t n) { return log("VideoRef " + std::to_string(n)); };
    d.Loop = [](DdrFunctionStruct*, int32_t a, int32_t b, float s) {
      return log("Loop " + std::to_string(a) + " " + std::to_string(b) + " " + f(s));
    };
    d.LoopOn = [](DdrFunctionStruct*) { return log("LoopOn"); };
    d.LoopOff = [](DdrFunctionStruct*) { return log("LoopOff"); };
    d.DefineSegment = [](DdrFunctionStruct*, int32_t a, int32_t b, float s) {
      return log("DefineSegment " + std::to_string(a) + " " + std::to_string(b) + " " + f(s));
    };
    d.ClearSegment = [](DdrFunctionStruct*, int32_t n) { return log("ClearSegment " + std::to_string(n)); };
    d.GoSegment = [](DdrFunctionStruct*, int32_t n) { return log("GoSegment " + std::to_string(n)); };
    d.LocationRequest = [](DdrFunctionStruct*, int32_t* frame) {
      if (at != -1) *frame = at;
      return log("LocationRequest");
    };
    d.Frames = [](DdrFunctionStruct*, int32_t* count) {
      *count = capacity;
      return log("Frames");
    };
    d.PreRecordFrames = [](DdrFunctionStruct*, int32_t n) { return log("PreRecordFrames " + std::to_string(n)); };
    d.PostRecordFrames = [](DdrFunctionStruct*) { return log("PostRecordFrames"); };
    d.PrePlay = [](DdrFunctionStruct*) { return log("PrePlay"); };
    d.PostPlay = [](DdrFunctionStruct*) { return log("PostPlay"); };
    d.SetRecordLength = [](DdrFunctionStruct*, int32_t n) { return log("SetRecordLength " + std::to_string(n)); };
    d.SetTcTrigger = [](DdrFunctionStruct*, int32_t a, int32_t b, int32_t c, int32_t e) {
      return log("SetTcTrigger " + std::to_string(a) + std::to_string(b) + std::to_string(c) + std::to_string(e));
    };
    d.ResetInOut = [](DdrFunctionStruct*) { return log("ResetInOut"); };
    d.SetIn = [](DdrFunctionStruct*, int32_t n) { return log("SetIn " + std::to_string(n)); };
    d.SetOut = [](DdrFunctionStruct*, int32_t n) { return log("SetOut " + std::to_string(n)); };
    d.SetNormMode = [](DdrFunctionStruct*) { return log("SetNormMode"); };
    return d;
  }
};

// The process's open sockets connected to a recorder's address: the driver's ends of its
// connections (a peer's ends are connected to the loopback address the driver's come from).
inline int SocketsTo(const std::string& address) {
  DIR* folder = opendir("/proc/self/fd");
  if (!folder) return -1;
  int n = 0;
  while (const dirent* entry = readdir(folder)) {
    char* end = nullptr;
    const long fd = std::strtol(entry->d_name, &end, 10);
    if (end == entry->d_name || *end) continue;
    sockaddr_in peer{};
    socklen_t length = sizeof peer;
    char text[INET_ADDRSTRLEN];
    if (getpeername(int(fd), reinterpret_cast<sockaddr*>(&peer), &length) == 0 && peer.sin_family == AF_INET &&
        inet_ntop(AF_INET, &peer.sin_addr, text, sizeof text) && address == text)
      ++n;
  }
  closedir(folder);
  return n;
}

inline int Count(const std::vector<std::string>& calls, const std::string& what) {
  int n = 0;
  for (const std::string& c : calls) n += c == what;
  return n;
}

class DdrTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    ErrorRead(ZELKO_SOURCE_PATH("/home/bin/res/error.res"));
    MessageRead(ZELKO_SOURCE_PATH("/home/bin/res/message.res"));
  }
  void SetUp() override {
    static const DdrAutoRecordStruct autoRecord = DdrAutoRecord;
    static const DdrEditFlagStruct editFlag = DdrEditFlag;
    static const NumericRecord frame = DdrFrameNumeric, delay = DdrPlayDelayNumeric;
    for (DdrStruct& e : Ddr) e = {};
    DdrTotal = DdrCurrent = DdrNone = DdrPrevious = 0;
    DdrMenu = DdrDevice = 0;
    DdrFromDeskTop = 1;
    DdrSpeed = 1.0f;
    DdrAutoRecord = autoRecord;
    DdrEditFlag = editFlag;
    DdrFrameNumeric = frame;
    DdrPlayDelayNumeric = delay;
    DdrLastSpeed = -99.999f;
    DdrIdleCount = 4;
    VideoStandard = 0;
    IdleFunction = nullptr;
    Logged::calls.clear();
    Logged::capacity = 500;
    Logged::at = -1;
    logged_ = Logged::record();
  }
  void TearDown() override {
    while (DeviceBusyList) DeviceNotBusy(DeviceBusyList->name);
    DdrUnInit();
    for (int32_t i = 0; i < DdrMaxEntries; ++i) {
      DdrStruct& e = Ddr[i];
      FreeDriverRecord(i);
      std::free(e.port);
      std::free(e.title);
      e = {};
    }
  }
  // A record a driver made for entry i (neither its empty record nor the none entry's) is
  // freed, and the entry holds its empty record again.
  static void FreeDriverRecord(int32_t i) {
    DdrFunctionStruct*& d = Ddr[i].device;
    if (d && d != DdrEmptyRecord(i) && d != &DdrNullFunctions) {
      std::free(const_cast<char*>(d->name));
      std::free(d);
      d = DdrEmptyRecord(i);
    }
  }
  // Configuration lines, with their start-up printing kept out of the test's output.
  void Configure(const std::vector<std::string>& lines) {
    testing::internal::CaptureStdout();
    for (const std::string& l : lines) EXPECT_EQ(DdrConfig(l.c_str()), 1) << l;
    printed_ = testing::internal::GetCapturedStdout();
  }
  DdrFunctionStruct logged_{};
  std::string printed_;
};

}  // namespace ddr_test
