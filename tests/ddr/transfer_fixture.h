// The frame transfers over a file-backed frame store with a scripted driver: device frame
// k carries a pattern of k; a driver can be told to stall at an index (until released or
// killed), to fail there (its child ends), or to block in a read of a silent socket. The
// clock of the time-outs and watchdog runs on the naps of the main process, and only while
// no transfer child is working: each nap advances it by its ticks while a driver is held (a
// stall or a blocked read) or no child runs, and leaves it while a child moves frames. A
// healthy child is thus never timed out however slowly a loaded machine runs it, and a stall
// times out after the same naps on any machine.
#pragma once

#include <gtest/gtest.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

#include "ddr/ddr.h"
#include "ddr/devices.h"
#include "ddr/transfer.h"
#include "desktop/desktop.h"
#include "imgproc/ip.h"
#include "imgproc/ip_buffer.h"
#include "imgproc/ip_colour.h"
#include "platform/process/process.h"
#include "base/error.h"
#include "base/message.h"
#include "base/eval.h"
#include "shell/graphics.h"
#include "tests/zevezazave/fixtures.h"
#include "zevezazave/frameGeometry.h"
#include "zevezazave/frameRefMap.h"
#include "frames/frames.h"
#include "tests/support/frame_screen.h"

namespace transfer_test {

template <typename F>
int32_t ErrorOf(F f) {
  try {
    f();
  } catch (const ErrorUnwind& e) {
    return e.number ? e.number : ERROR_Number;
  }
  return 0;
}

inline std::atomic<int64_t> Ticks{0};
inline std::function<void()> OnNap;    // runs on the main process's naps
inline std::function<void()> OnPause;  // runs when a time-out pauses
inline std::atomic<int64_t> PausedAt{-1};

inline std::atomic<int32_t> Held{0};  // drivers stalled or blocked in a read
// While the entry result this points at is set, each nap of a transfer's own process lasts
// until that process is killed: a process that has noted an abort then outwaits the
// watchdog's kill naps however the two processes are scheduled.
inline std::atomic<std::atomic<int32_t>*> NapsHeldBy{nullptr};

inline int64_t TestNow() { return Ticks / 100; }
// Only the main process's naps move the clock, so that a background process's naps do
// not age the watchdog. A nap while processes work still sleeps (a tick its 10 ms, longer
// naps a tenth of theirs), so that the counts of naps the transfers wait for a process's
// end stay long enough for it to end; while the clock moves (a driver held, or no process
// left) nothing runs to wait for, and a nap only yields for a millisecond.
inline void TestNap(int32_t ticks) {
  const bool main = ProcessSelf() == getpid();
  if (!main) {
    // sginap is where a kill ends the process: the hold only yields until the kill comes (the
    // bound keeps a missing kill from hanging the test).
    for (long i = 0; i < 50000000L; ++i) {
      const std::atomic<int32_t>* held = NapsHeldBy.load();
      if (!held || *held == 0) break;
      sginap(0);
    }
  }
  const bool stepping = main && (Held.load() > 0 || ProcessChildren() == 0);
  if (stepping) Ticks += ticks;
  sginap(0);
  std::this_thread::sleep_for(std::chrono::milliseconds(stepping ? 1 : ticks == 1 ? 10 : ticks));
  sginap(0);
  if (main && OnNap) OnNap();
}
inline void TestPause(int32_t seconds) {
  PausedAt = Ticks.load();
  Ticks += int64_t(seconds) * 100;
  if (OnPause) OnPause();
}
inline std::vector<int32_t> Answers;  // the confirmations' answers in turn; none left: yes
inline int32_t Asked = 0;
inline std::function<void()> OnConfirm;
inline int32_t TestConfirm(void (*)()) {
  ++Asked;
  if (OnConfirm) OnConfirm();
  if (Answers.empty()) return 1;
  const int32_t a = Answers.front();
  Answers.erase(Answers.begin());
  return a;
}
inline int32_t TestSelect(int16_t, int16_t) { return 1; }
// The transfers' process starts, counted from 0; the one numbered RefusedStart is refused
// as the system refuses a process past its limit (-1: none is).
inline std::atomic<int32_t> Starts{0};
inline std::atomic<int32_t> RefusedStart{-1};
inline pid_t TestStart(void (*entry)(void*), unsigned inherit, void* arg) {
  if (Starts++ == RefusedStart) {
    errno = EAGAIN;
    return -1;
  }
  return sproc(entry, inherit, arg);
}

// Device frame k: a byte pattern of k over a whole transfer buffer.
inline std::vector<uint8_t> DevicePattern(int32_t k, size_t bytes) {
  std::vector<uint8_t> v(bytes);
  for (size_t i = 0; i < bytes; ++i) v[i] = uint8_t(k * 29 + i * 7 + i / 253);
  return v;
}
// Frame-store frame k (3 bytes a pixel).
inline std::vector<uint8_t> FramePattern(int32_t k) {
  std::vector<uint8_t> v(size_t(FrameWidth) * size_t(FrameHeight) * 3);
  for (size_t i = 0; i < v.size(); ++i) v[i] = uint8_t(k * 13 + i * 3 + i / 251);
  return v;
}

struct FakeDevice {
  std::vector<std::vector<uint8_t>> frames;  // by device frame number
  int32_t start = -1;
  std::atomic<int32_t> opens{0}, closes{0};
  std::vector<int32_t> order;                 // indexes read or written, in turn
  std::vector<std::vector<uint8_t>> written;  // by index of the save
  int32_t stallAt = -1;
  int32_t failAt = -1;
  int32_t blockAt = -1;
  int fds[2] = {-1, -1};
  std::atomic<bool> release{false};
  std::atomic<int64_t> stalledAt{-1};  // the clock when a stall began
  std::atomic<int32_t> interrupted{0};

  void hold(int32_t index) {
    if (index == failAt) ErrorUnix("device failed at frame %d", index);
    // Counts the driver as held for as long as it waits, however the wait ends (a kill
    // unwinds through it).
    struct Holding {
      Holding() { ++Held; }
      ~Holding() { --Held; }
    };
    if (index == blockAt) {
      stalledAt = Ticks.load();
      bool failed;
      {
        Holding h;
        char c;
        failed = read(fds[0], &c, 1) < 0;
      }
      if (failed) {
        interrupted = 1;
        ErrorUnix("read from the device");
      }
    }
    if (index == stallAt) {
      stalledAt = Ticks.load();
      Holding h;
      while (!release) sginap(1);
    }
  }
};

template <class Record>
struct Driver {
  static FakeDevice& dev(Record* r) { return *static_cast<FakeDevice*>(r->state); }
  static int32_t openRead(Record* r, int32_t start) {
    dev(r).start = start;
    ++dev(r).opens;
    return 0;
  }
  static int32_t read(Record* r, int32_t index, uint8_t* buffer) {
    FakeDevice& d = dev(r);
    d.hold(index);
    const auto& f = d.frames.at(size_t(d.start + index));
    std::memcpy(buffer, f.data(), f.size());
    d.order.push_back(index);
    return 0;
  }
  static int32_t close(Record* r) {
    ++dev(r).closes;
    return 0;
  }
  static int32_t openWrite(Record* r, int32_t start) { return openRead(r, start); }
  static int32_t write(Record* r, int32_t index, uint8_t* buffer) {
    FakeDevice& d = dev(r);
    d.hold(index);
    if (d.written.size() <= size_t(index)) d.written.resize(size_t(index) + 1);
    d.written[size_t(index)].assign(buffer, buffer + d.frames.at(0).size());
    d.order.push_back(index);
    return 0;
  }
  static constexpr TransferOperations<Record> ops{nullptr, openRead, read, close, openWrite, write, close};
};

inline FakeDevice DeviceA, DeviceB, ScsiDevice, GioDevice;
inline EthernetFunctionStruct RecordA{"TEST", "hostA", 0, 0, &DeviceA, Driver<EthernetFunctionStruct>::ops};
inline EthernetFunctionStruct RecordB{"TEST", "hostB", 0, 0, &DeviceB, Driver<EthernetFunctionStruct>::ops};
inline ScsiFunctionStruct ScsiRecord{"TEST", &ScsiDevice, Driver<ScsiFunctionStruct>::ops};
inline ScsiFunctionStruct GioRecord{"TEST", &GioDevice, Driver<ScsiFunctionStruct>::ops};

template <class Entry>
void ResetTable(Entry* table, int32_t& total, int32_t& current, int32_t& none, int32_t& previous) {
  for (int32_t i = 0; i < TransferEntries; ++i) {
    Entry& e = table[i];
    std::free(e.name);
    std::free(e.title);
    e.name = e.title = nullptr;
    e.valid = e.protocol = 0;
    e.record = nullptr;
    e.kind = TransferNone;
    e.running = e.abort = e.result = e.pid = 0;
    e.clip = nullptr;
  }
  total = current = none = previous = 0;
}

// A partition of 64 x 48 x 3 frames on a file volume, the desktop over it, and two
// Ethernet devices, one SCSI and one GIO device on the scripted driver.
class TransferFixture : public VolumeFixture {
 protected:
  static constexpr int32_t StoreFrames = 230;
  static constexpr int32_t DeviceFrames = 300;

  void SetUp() override {
    VolumeFixture::SetUp();
    IP_Init();
    ErrorRead(ZELKO_SOURCE_PATH("/home/bin/res/error.res"));
    MessageRead(ZELKO_SOURCE_PATH("/home/bin/res/message.res"));
    openVolume(StoreFrames, 16);
    FrameStoreScreen();
    FramesSetGeometry(1);
    ip.assign(size_t(FramePageSize) * 2, 0);
    proxy.assign(1 << 20, 0);
    IP_Buffer = ip.data();
    ProxyBuffer = proxy.data();
    ReelInit();
    ModelNeighbourHooks& m = ModelNeighbours;
    m = ModelNeighbourHooks{};
    m.incFrameRef = [](int32_t f) { incFrameRef(f); };
    m.decFrameRef = [](int32_t f) { decFrameRef(f); };
    m.allocFreeFrame = [] { return allocFreeFrame(); };
    m.FrameByteSize = &FrameByteSize;
    DesktopWireModelHooks(m);
    DestinationReel = 0;
    DestinationClip = 0;

    saved = TransferHooks;
    TransferHooks = {TestNow, TestNap, TestPause, TestConfirm, TestSelect, TestStart};
    Starts = 0;
    RefusedStart = -1;
    Ticks = 0;
    Held = 0;
    NapsHeldBy = nullptr;
    PausedAt = -1;
    OnNap = nullptr;
    OnPause = nullptr;
    OnConfirm = nullptr;
    Answers.clear();
    Asked = 0;

    ResetTable(Ethernet, EthernetTotal, EthernetCurrent, EthernetNone, EthernetPrevious);
    ResetTable(Scsi, ScsiTotal, ScsiCurrent, ScsiNone, ScsiPrevious);
    ResetTable(Gio, GioTotal, GioCurrent, GioNone, GioPrevious);
    const size_t uyvy = size_t(FrameWidth) * FrameHeight * 4;
    for (FakeDevice* d : {&DeviceA, &DeviceB, &ScsiDevice, &GioDevice}) {
      d->frames.clear();
      d->order.clear();
      d->written.clear();
      d->start = -1;
      d->opens = d->closes = 0;
      d->stallAt = d->failAt = d->blockAt = -1;
      d->release = false;
      d->stalledAt = -1;
      d->interrupted = 0;
      for (int32_t k = 0; k < DeviceFrames; ++k) d->frames.push_back(DevicePattern(k, uyvy));
    }
    ethernetA66 = EthernetDriverInits[1];
    scsiA66 = ScsiDriverInits[1];
    gioWsd = GioDriverInits[1];
    EthernetDriverInits[1] = [](EthernetStruct& e) { e.record = e.name[4] == 'B' ? &RecordB : &RecordA; };
    ScsiDriverInits[1] = [](ScsiStruct& e) { e.record = &ScsiRecord; };
    GioDriverInits[1] = [](GioStruct& e) { e.record = &GioRecord; };
    testing::internal::CaptureStdout();
    EthernetConfig("Ethernet A66,hostA,300,10");
    EthernetConfig("Ethernet A66,hostB,300,0");
    ScsiConfig("Scsi A66,/dev/scsi/sc0d1l0,1,300,0");
    GioConfig("Gio WSD,wsd0|/dev/gio0,300,0");
    testing::internal::GetCapturedStdout();
    EthernetInit();
    ScsiInit();
    GioInit();
  }

  void TearDown() override {
    NapsHeldBy = nullptr;
    for (FakeDevice* d : {&DeviceA, &DeviceB, &ScsiDevice, &GioDevice}) d->release = true;
    for (int i = 0; i < 2000 && ProcessChildren() > 0; ++i) sginap(1);
    EthernetIdleFinish(0);
    ScsiIdleFinish(0);
    GioIdleFinish(0);
    GioUnInit();
    while (DeviceBusyList) DeviceNotBusy(DeviceBusyList->name);
    for (int16_t r = 0; r < ReelCount; ++r)
      while (Reel[r].ClipCount > 0) ClipDelete(r, 0);
    // The drivers go back as start-up has them: a later test's devices need their own.
    EthernetDriverInits[1] = ethernetA66;
    ScsiDriverInits[1] = scsiA66;
    GioDriverInits[1] = gioWsd;
    TransferHooks = saved;
    OnNap = nullptr;
    OnPause = nullptr;
    OnConfirm = nullptr;
    IP_Buffer = nullptr;
    ProxyBuffer = nullptr;
    ModelNeighbours = ModelNeighbourHooks{};
    VolumeFixture::TearDown();
  }

  // A clip of n frames on reel 1 holding frame-store frames with FramePattern(i).
  ClipRecord* sourceClip(int32_t n) {
    ClipRecord* clip = ReelAllocateClip(1, n, 0);
    for (int32_t i = 0; i < n; ++i) {
      clip->Frame[i].No = allocFreeFrame();
      std::vector<uint8_t> f = FramePattern(i);
      f.resize(size_t(FramePageSize));
      WriteFrame(clip->Frame[i].No, f.data());
    }
    return clip;
  }

  // The frame a load stores from device frame k.
  static std::vector<uint8_t> Loaded(int32_t k) {
    std::vector<uint8_t> device = DevicePattern(k, size_t(FrameWidth) * FrameHeight * 4);
    std::vector<uint8_t> frame(size_t(FrameWidth) * FrameHeight * 4);
    IP_UYVY_to_RGB_Buffer(FrameWidth, FrameHeight, device.data(), frame.data());
    frame.resize(size_t(FrameWidth) * FrameHeight * 3);
    return frame;
  }
  static std::vector<uint8_t> Stored(int32_t frame) {
    std::vector<uint8_t> f(static_cast<size_t>(FramePageSize));
    ReadFrame(frame, f.data());
    f.resize(size_t(FrameWidth) * FrameHeight * 3);
    return f;
  }
  // What a save sends for frame-store frame FramePattern(i).
  static std::vector<uint8_t> Sent(int32_t i) {
    std::vector<uint8_t> frame = FramePattern(i);
    std::vector<uint8_t> video(size_t(FrameWidth) * FrameHeight * 4);
    IP_RGB_to_UYVY_Buffer(FrameWidth, FrameHeight, frame.data(), video.data());
    return video;
  }

  // Waits (napping) until cond holds; false after about 20 s.
  static bool Until(const std::function<bool()>& cond) {
    for (int i = 0; i < 20000; ++i) {
      if (cond()) return true;
      sginap(0);
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return cond();
  }

  std::vector<uint8_t> ip, proxy;
  TransferServices saved{};
  EthernetDriverInit ethernetA66 = nullptr;
  ScsiDriverInit scsiA66 = nullptr, gioWsd = nullptr;
};

}  // namespace transfer_test
