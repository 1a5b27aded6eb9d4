// Foreground and background frame transfers through device children over a file-backed
// frame store: every frame once and in order, interruption by a press, early ends,
// time-outs, the watchdog, aborts, the exit question, the requests' cuts and refusals, and
// the GIO conversions.
#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "ddr/scsi_drivers.h"
#include "desktop/play.h"
#include "frames/memory.h"
#include "shell/pointer.h"
#include "tests/ddr/transfer_fixture.h"

namespace {

using namespace transfer_test;

int32_t storedCount(const ClipRecord* clip) {
  int32_t n = 0;
  for (int32_t i = 0; i < clip->Frames; ++i) n += (clip->Frame[i].State & FrameStateNoCopy) == 0;
  return n;
}

// A clip of n frames waiting for a load, as the load request makes it.
ClipRecord* destination(int32_t n) {
  ClipRecord* clip = ReelAllocateClip(0, n, 0);
  for (int32_t i = 0; i < n; ++i) {
    clip->Frame[i].No = allocFreeFrame();
    clip->Frame[i].State |= FrameStateNoCopy;
  }
  return clip;
}

class Transfers : public TransferFixture {
 protected:
  // A background load of 50 frames whose device stalls after its fifth, started on the SCSI or
  // the Ethernet front end and run until those five are done; null (with the failure noted)
  // when they never come.
  ClipRecord* stalledLoad(bool scsi) {
    (scsi ? ScsiDevice : DeviceA).stallAt = 5;
    PausedAt = -1;
    ClipRecord* clip = destination(50);
    if (scsi) {
      ScsiSelectDevice(0);
      ScsiBackgroundLoadStart(clip, 0, 50);
    } else {
      EthernetSelectDevice(0);
      EthernetBackgroundLoadStart(clip, 0, 50);
    }
    std::atomic<int32_t>& done = scsi ? Scsi[0].framesDone : Ethernet[0].framesDone;
    const bool started = Until([&] { return done == 5; });
    EXPECT_TRUE(started) << "the first five frames";
    return started ? clip : nullptr;
  }
};

TEST_F(Transfers, APressKeepsTheFramesStoredAndDropsTheRest) {
  EthernetSelectDevice(0);
  ClipRecord* clip = destination(30);
  DeviceA.stallAt = 7;
  OnNap = [clip] {
    if (storedCount(clip) == 7 && !DeviceA.release) {
      PointerReProcess(10, 10);
      DeviceA.release = true;
    }
  };
  const int32_t free = getNbFreeFrames();
  EXPECT_EQ(EthernetReadFrames(clip, 0, 30, 30, 0, 381), 249);
  EXPECT_EQ(clip->Frames, 7);
  EXPECT_EQ(getNbFreeFrames(), free + 23);
  for (int32_t i = 0; i < 7; ++i) ASSERT_EQ(Stored(clip->Frame[i].No), Loaded(i)) << i;
  EXPECT_EQ(ProcessChildren(), 0);
}

TEST_F(Transfers, ALoadIntoAnEmptyClipGivesEachNewEntryAFrameOfItsOwn) {
  EthernetSelectDevice(0);
  ClipRecord* clip = ReelAllocateClip(0, 0, 0);
  const auto black = Stored(FrameBlack);
  const int32_t free = getNbFreeFrames();
  EXPECT_EQ(EthernetReadFrames(clip, 0, 5, 5, 0, 381), 0);
  ASSERT_EQ(clip->Frames, 5);
  for (int32_t i = 0; i < 5; ++i) {
    EXPECT_NE(clip->Frame[i].No, FrameBlack) << i;
    EXPECT_EQ(Stored(clip->Frame[i].No), Loaded(i)) << i;
  }
  EXPECT_EQ(getNbFreeFrames(), free - 5);
  EXPECT_EQ(Stored(FrameBlack), black) << "the black frame is never written";
}

// Where a load puts the recorder's pixels, worked out by hand rather than through the
// conversion the transfers call: the video's lines run top first into the frame store's
// bottom-up lines, and each group U Y0 V Y1 gives two pixels that share its colour. A save
// of the loaded frame gives the recorder the same video back.
TEST_F(Transfers, LoadAndSaveMapTheRecordersLinesAndPixelPairs) {
  const int32_t w = FrameWidth, h = FrameHeight;
  const size_t videoBytes = size_t(w) * size_t(h) * 2;
  std::vector<uint8_t> video(size_t(w) * size_t(h) * 4, 0);
  for (size_t p = 0; p < videoBytes; p += 4) {
    video[p] = video[p + 2] = 128;
    video[p + 1] = video[p + 3] = 16;
  }
  auto luma = [&](int32_t line, int32_t x) -> uint8_t& { return video[size_t(line * w + x) * 2 + 1]; };
  struct Spot {
    int32_t line, x;
  } white[] = {{0, 0}, {0, w - 1}, {1, 3}, {h / 2, 32}, {h - 1, 10}};
  for (const Spot& s : white) luma(s.line, s.x) = 235;
  const int32_t redLine = 2, redX = 20;  // an even x: the first pixel of its pair
  const size_t red = size_t(redLine * w + redX) * 2;
  video[red] = 128;
  video[red + 1] = video[red + 3] = 126;
  video[red + 2] = 170;  // a red within the video's range
  DeviceA.frames[5] = video;

  EthernetSelectDevice(0);
  ClipRecord* clip = destination(1);
  ASSERT_EQ(EthernetReadFrames(clip, 5, 1, 1, 0, 381), 0);
  std::vector<uint8_t> stored = Stored(clip->Frame[0].No);
  auto pixel = [&](std::vector<uint8_t>& f, int32_t line, int32_t x) { return &f[(size_t(line) * size_t(w) + size_t(x)) * 3]; };
  std::vector<uint8_t> expected(stored.size(), 0);
  for (const Spot& s : white) std::memset(pixel(expected, h - 1 - s.line, s.x), 255, 3);
  for (int32_t x : {redX, redX + 1}) {
    const uint8_t* p = pixel(stored, h - 1 - redLine, x);  // blue, green, red
    EXPECT_NEAR(p[2], 195, 4) << x;
    EXPECT_NEAR(p[1], 94, 4) << x;
    EXPECT_NEAR(p[0], 128, 4) << x;
    std::memcpy(pixel(expected, h - 1 - redLine, x), p, 3);
  }
  EXPECT_EQ(stored, expected);

  EthernetSelectDevice(1);
  ASSERT_EQ(EthernetWriteFrames(clip, 0, 1, 1, 0, 380), 0);
  ASSERT_EQ(DeviceB.written.size(), 1u);
  std::vector<uint8_t> sent(DeviceB.written[0].begin(), DeviceB.written[0].begin() + std::ptrdiff_t(videoBytes));
  for (size_t k = red; k < red + 4; ++k) {
    EXPECT_NEAR(sent[k], video[k], 3) << k - red;
    sent[k] = video[k];
  }
  EXPECT_TRUE(std::equal(sent.begin(), sent.end(), video.begin()));
}

// A child that ends early, a driver that stalls and one blocked in a read of a silent
// socket: the stall times out on the test clock and the wait ends the blocked child.
TEST_F(Transfers, EarlyEndsStallsAndBlockedChildren) {
  struct Case {
    const char* what;
    bool scsi;
    bool save;
    int32_t failAt, stallAt, blockAt;
    int32_t result;
    int32_t kept;
    int32_t timeout;  // seconds from the stall to the time-out; 0: none
  } cases[] = {
      {"Ethernet load, child fails at 5", false, false, 5, -1, -1, 253, 5, 0},
      {"SCSI save, child fails at 5", true, true, 5, -1, -1, 275, 0, 0},
      {"Ethernet load stalls at 3", false, false, -1, 3, -1, 249, 3, 151},
      {"SCSI load stalls at 3", true, false, -1, 3, -1, 269, 3, 16},
      {"Ethernet save stalls at 4", false, true, -1, 4, -1, 248, 0, 151},
      {"Ethernet load blocked in a read", false, false, -1, -1, 2, 249, 2, 151},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    FakeDevice& dev = c.scsi ? ScsiDevice : DeviceA;
    dev.failAt = c.failAt;
    dev.stallAt = c.stallAt;
    dev.blockAt = c.blockAt;
    dev.release = false;
    dev.stalledAt = -1;
    PausedAt = -1;
    if (c.blockAt >= 0) {
      ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM, 0, dev.fds), 0);
    }
    if (c.scsi) ScsiSelectDevice(0);
    else EthernetSelectDevice(0);
    // The last progress: the last change of the full flags the clip side saw.
    std::atomic<int32_t>* full = c.scsi ? Scsi[0].full : Ethernet[0].full;
    // A load's frames taken count too: a buffer filled and taken between two naps leaves the
    // flags as they were.
    ClipRecord* clip = nullptr;
    int32_t flags = -1;
    int64_t lastChange = 0;
    std::atomic<int32_t>& aborted = c.scsi ? Scsi[0].childAbort : Ethernet[0].childAbort;
    OnNap = [&] {
      if (aborted) dev.release = true;  // a stalled driver returns once told to stop
      int32_t taken = 0;
      for (int32_t i = 0; clip && i < clip->Frames; ++i) taken += !(clip->Frame[i].State & FrameStateNoCopy);
      const int32_t now = full[0] * 2 + full[1] + 4 * taken;
      if (now != flags && PausedAt < 0) {
        flags = now;
        lastChange = Ticks;
      }
    };
    int32_t result;
    if (c.save) {
      ClipRecord* source = sourceClip(20);
      result = c.scsi ? ScsiWriteFrames(source, 0, 20, 20, 0, 392) : EthernetWriteFrames(source, 0, 20, 20, 0, 380);
    } else {
      clip = destination(20);
      result = c.scsi ? ScsiReadFrames(clip, 0, 20, 20, 0, 393) : EthernetReadFrames(clip, 0, 20, 20, 0, 381);
    }
    EXPECT_EQ(result, c.result);
    if (clip) {
      EXPECT_EQ(clip->Frames, c.kept);
    }
    if (c.timeout) {
      ASSERT_GE(PausedAt.load(), 0) << "no time-out";
      EXPECT_GE(dev.stalledAt.load(), 0);
      // The clip side sees the last change at its next naps of 0.2 s.
      const double waited = double(PausedAt - lastChange) / 100;
      EXPECT_GE(waited, c.timeout - 1.0);
      EXPECT_LE(waited, c.timeout + 0.5);
    } else {
      EXPECT_EQ(PausedAt.load(), -1);
    }
    if (c.blockAt >= 0) {
      EXPECT_EQ(dev.interrupted, 1);
      close(dev.fds[0]);
      close(dev.fds[1]);
    }
    EXPECT_EQ(ProcessChildren(), 0) << "every child has ended";
    OnNap = nullptr;
    dev.failAt = dev.stallAt = dev.blockAt = -1;
  }
}

TEST_F(Transfers, NoDeviceSelectedIsRefusedBeforeAnythingMoves) {
  EthernetSelectDevice(EthernetNone);
  ClipRecord* clip = destination(5);
  EXPECT_EQ(EthernetReadFrames(clip, 0, 5, 5, 0, 381), 245);
  EXPECT_EQ(ErrorOf([] { EthernetLoadFrames(2); }), 245);
  EXPECT_EQ(ErrorOf([] { EthernetSaveFrames(3); }), 245);
  EXPECT_EQ(Reel[0].ClipCount, 1) << "no clip made";
  EXPECT_EQ(ProcessChildren(), 0);
}

TEST_F(Transfers, LoadRequestsAreCutToTheDeviceAndToTheFreeFrames) {
  EthernetSelectDevice(0);  // 300 frames from 10
  EthernetStartFrame.Value = 280;
  EthernetFrames.Value = 50;
  ASSERT_EQ(ErrorOf([] { EthernetLoadFrames(2); }), 0);
  EXPECT_EQ(EthernetFrames.Value, 20) << "cut to the device's last frame";
  ASSERT_EQ(Reel[0].ClipCount, 1);
  ClipRecord* clip = Clip[0][0];
  EXPECT_EQ(clip->Frames, 20);
  EXPECT_EQ(DeviceA.start, 280);
  EXPECT_EQ(Stored(clip->Frame[19].No), Loaded(299));

  // More than the partition holds: refused, nothing made; confirmed, as many as are free.
  EthernetStartFrame.Value = 10;
  EthernetFrames.Value = 290;
  Answers = {0};
  ASSERT_EQ(ErrorOf([] { EthernetLoadFrames(2); }), 0);
  EXPECT_EQ(Reel[0].ClipCount, 1);
  EXPECT_EQ(Asked, 1);
  const int32_t free = getNbFreeFrames();
  ASSERT_LT(free, 290);
  ASSERT_EQ(ErrorOf([] { EthernetLoadFrames(2); }), 0);
  EXPECT_EQ(Asked, 2);
  EXPECT_EQ(EthernetFrames.Value, free);
  EXPECT_EQ(getNbFreeFrames(), 0);
  EXPECT_EQ(Reel[0].ClipCount, 2);
}

// A load that cannot start its process, or finds the store emptied while it reserves the
// clip's frames, gives back every frame it reserved: its clip is left empty.
TEST_F(Transfers, ALoadThatNeverStartsGivesBackTheFramesItReserved) {
  struct Case {
    const char* what;
    int32_t mode;     // 2 foreground, 4 background
    int32_t refused;  // the process start refused (0 the first); -1 none
    int32_t taken;    // frames taken elsewhere while the request asks to load fewer
    int32_t error;    // the number the request raises
  } cases[] = {
      {"foreground, device child refused", 2, 0, 0, 0},
      {"background, its process refused", 4, 0, 0, EAGAIN},
      {"foreground, store emptied while asking", 2, -1, 3, 113},
  };
  EthernetSelectDevice(0);  // 300 frames from 10
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const int32_t free = getNbFreeFrames();
    std::vector<int32_t> taken;
    OnConfirm = [&] {
      for (int32_t k = 0; k < c.taken; ++k) taken.push_back(allocFreeFrame());
    };
    Starts = 0;
    RefusedStart = c.refused;
    EthernetStartFrame.Value = 10;
    EthernetFrames.Value = c.taken ? free + 10 : 5;  // more than are free: the request asks
    int32_t error = -1;  // none raised
    try {
      EthernetLoadFrames(c.mode);
    } catch (const ErrorUnwind& e) {
      error = e.number;
    }
    EXPECT_EQ(error, c.error);
    ASSERT_EQ(Reel[0].ClipCount, 1);
    EXPECT_EQ(Clip[0][0]->Frames, 0);
    EXPECT_EQ(getNbFreeFrames(), free - c.taken) << "every reserved frame given back";
    EXPECT_EQ(Ethernet[0].kind, TransferNone);
    EXPECT_EQ(DeviceBusyList, nullptr);
    EXPECT_EQ(ProcessChildren(), 0);
    for (int32_t f : taken) decFrameRef(f);
    OnConfirm = nullptr;
    RefusedStart = -1;
    ClipDelete(0, 0);
  }
}

TEST_F(Transfers, ASaveLongerThanTheRoomLeftIsRefusedBeforeAnythingMoves) {
  ScsiSelectDevice(0);  // 300 frames from 0
  ClipRecord* source = sourceClip(30);
  FrontClipPtr = source;
  FrontFrames = &source->Frames;
  ScsiStartFrame.Value = 280;
  EXPECT_EQ(ErrorOf([] { ScsiSaveFrames(1); }), 270);
  EXPECT_EQ(ErrorOf([] { ScsiSaveFrames(3); }), 270);
  EXPECT_EQ(ScsiDevice.opens, 0);
  ScsiStartFrame.Value = 270;
  EXPECT_EQ(ErrorOf([] { ScsiSaveFrames(1); }), 0);
  EXPECT_EQ(ScsiDevice.written.size(), 30u);
  FrontClipPtr = nullptr;
  FrontFrames = nullptr;
}

// A save of a clip a background load is still filling would send entries that hold no
// frame yet: it is refused as a clip in use until every entry it sends has arrived. A clip
// whose frames have all arrived, and one another save is sending, are saved.
TEST_F(Transfers, ASaveOfFramesALoadHasNotDeliveredIsRefused) {
  struct Case {
    const char* what;
    bool load;  // the clip is a background load's destination; otherwise a save's source
    int32_t stallAt, failAt;
    int32_t mode;
    int32_t result;
  } cases[] = {
      {"still loading, background save", true, 3, -1, 3, 33},
      {"still loading, foreground save", true, 3, -1, 1, 33},
      {"load ended short, not yet cut", true, -1, 3, 3, 33},
      {"every frame arrived, not yet finished", true, -1, -1, 3, 0},
      {"another save is sending it", false, 3, -1, 3, 0},
  };
  const size_t video = size_t(FrameWidth) * FrameHeight * 4;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    DeviceA.stallAt = c.stallAt;
    DeviceA.failAt = c.failAt;
    DeviceA.release = false;
    DeviceA.stalledAt = -1;
    ScsiDevice.opens = 0;
    ScsiDevice.written.clear();
    EthernetSelectDevice(0);
    ClipRecord* clip;
    if (c.load) {
      clip = destination(10);
      EthernetBackgroundLoadStart(clip, 0, 10);
    } else {
      clip = sourceClip(10);
      EthernetBackgroundSaveStart(clip, 0, 10);
    }
    if (c.stallAt >= 0)
      ASSERT_TRUE(Until([&] { return DeviceA.stalledAt >= 0 && (!c.load || Ethernet[0].framesDone == 3); }));
    else
      ASSERT_TRUE(Until([] { return ProcessChildren() == 0; }));
    ASSERT_EQ(Ethernet[0].kind, c.load ? TransferLoad : TransferSave) << "not finished yet";
    FrontClipPtr = clip;
    FrontFrames = &clip->Frames;
    ScsiSelectDevice(0);
    EXPECT_EQ(ErrorOf([&] { ScsiSaveFrames(c.mode); }), c.result);
    DeviceA.release = true;
    ASSERT_TRUE(Until([] { return ProcessChildren() == 0; }));
    EXPECT_EQ(ErrorOf([] { ScsiIdleCheck(); }), 0);
    if (c.result) {
      EXPECT_EQ(ScsiDevice.opens, 0) << "nothing sent";
      EXPECT_EQ(Scsi[0].kind, TransferNone);
    } else {
      ASSERT_EQ(ScsiDevice.written.size(), 10u);
      for (int32_t k = 0; k < 10; ++k) {
        std::vector<uint8_t> sent(video);
        IP_RGB_to_UYVY_Buffer(FrameWidth, FrameHeight, Stored(clip->Frame[k].No).data(), sent.data());
        EXPECT_EQ(ScsiDevice.written[size_t(k)], sent) << k;
      }
    }
    ErrorOf([] { EthernetIdleCheck(); });
    EXPECT_EQ(DeviceBusyList, nullptr);
    FrontClipPtr = nullptr;
    FrontFrames = nullptr;
    DeviceA.stallAt = DeviceA.failAt = -1;
    ClipDelete(c.load ? 0 : 1, 0);
  }
}

TEST_F(Transfers, BackgroundLoadAbortedAfterFortyKeepsForty) {
  EthernetSelectDevice(0);
  ClipRecord* clip = destination(100);
  DeviceA.stallAt = 40;
  EthernetBackgroundLoadStart(clip, 0, 100);
  EXPECT_EQ(Ethernet[0].kind, TransferLoad);
  EXPECT_EQ(DeviceCheckBusy("hostA"), 1);
  ASSERT_TRUE(Until([] { return Ethernet[0].framesDone == 40; }));
  OnNap = [] {
    if (Ethernet[0].abort) DeviceA.release = true;
  };
  EXPECT_EQ(ErrorOf([] { EthernetIdleCheck(); }), 0) << "still running";

  // The clip the load writes into is busy: neither it nor its reel can be deleted.
  EXPECT_EQ(ErrorOf([] { ClipDelete(0, 0); }), 33);
  EXPECT_EQ(ErrorOf([] { ReelErase(0); }), 33);
  ASSERT_EQ(Reel[0].ClipCount, 1);
  EXPECT_EQ(Clip[0][0], clip);

  // A second transfer on the busy device, from this front end or another entry's name.
  EXPECT_EQ(ErrorOf([] { EthernetLoadFrames(2); }), 750);
  EXPECT_NE(std::string(ERROR_Buffer).find("Ethernet Load"), std::string::npos) << ERROR_Buffer;
  EthernetSelectDevice(1);
  std::snprintf(EthernetHostName, sizeof EthernetHostName, "hostA");
  EthernetHostNameChanged();
  EXPECT_EQ(ErrorOf([] { EthernetSaveFrames(1); }), 750);
  std::snprintf(EthernetHostName, sizeof EthernetHostName, "hostB");
  EthernetHostNameChanged();
  EthernetSelectDevice(0);

  EthernetAbortTransfer();
  EXPECT_EQ(ErrorOf([] { EthernetIdleCheck(); }), 249);
  EXPECT_FALSE(ReelClipIsBusy(clip)) << "the finished transfer lets its clip go";
  EXPECT_EQ(clip->Frames, 40);
  for (int32_t i = 0; i < 40; ++i) ASSERT_EQ(Stored(clip->Frame[i].No), Loaded(i)) << i;
  EXPECT_EQ(DeviceCheckBusy("hostA"), 0);
  EXPECT_EQ(Ethernet[0].kind, TransferNone);
  EXPECT_EQ(Ethernet[0].buffer[0], nullptr);
  EXPECT_EQ(ErrorOf([] { EthernetIdleCheck(); }), 0) << "one report";
  EXPECT_EQ(ProcessChildren(), 0);
}

// The player streaming a clip from its read-ahead ring while a background load fills that
// clip: a load that ends short cuts the clip under the player, which from then on plays only
// the frames kept and shows their count (none of a clip the cut empties, which the empty-clip
// sweep then removes). The player of another clip, a load that completes, and a closed player
// are left as they were.
TEST_F(Transfers, ALoadEndingShortUnderThePlayerLeavesItOnlyTheFramesKept) {
  enum Viewed { TheLoad, Another, Closed };
  struct Case {
    const char* what;
    int32_t stallAt;  // frames loaded before the device stalls
    bool abort;       // aborted there; else the device goes on to the end
    Viewed viewed;
    int32_t kept;
  } cases[] = {
      {"aborted after 5 while played", 5, true, TheLoad, 5},
      {"aborted before any frame while played", 0, true, TheLoad, 0},
      {"loaded in full while played", 5, false, TheLoad, 40},
      {"aborted after 5 while another clip plays", 5, true, Another, 5},
      {"aborted after 5 with the player closed", 5, true, Closed, 5},
  };
  // The ring in a pool of its own; its reader reads nothing, so each slot keeps the entry
  // and frame-store number the read-ahead took.
  struct Player {
    std::vector<uint8_t> pool;
    uint8_t* frameA = FrameA;
    int16_t buffers = MemoryTotalBuffers;
    NumericRecord frame = PlayFrameNumeric;
    Player() {
      MemoryTotalBuffers = 48;
      pool.assign(size_t(MemoryTotalBuffers) * size_t(FramePageSize), 0);
      FrameA = pool.data();
      PlayReadListFunction = [](PlayFrameList*, int32_t) {};
      PlayHires = 0;
      PlayEffectiveRate = PlayRefreshRate = 60;
    }
    ~Player() {
      KillPlayReadAhead();
      FramesFreeFrameLists(&PlayFrameLists);
      PlayReadListFunction = nullptr;
      PlayReadAheadDir = 1;
      FrameA = frameA;
      MemoryTotalBuffers = buffers;
      PlayFrameNumeric = frame;
      ViewClipPtr = nullptr, ViewFramePtr = nullptr, ViewFrames = nullptr;
    }
    static void view(int16_t reel, ClipRecord* clip) {
      ViewReel = reel, ViewClip = 0;
      ViewClipPtr = clip, ViewFramePtr = clip->Frame, ViewFrames = &clip->Frames;
      PlayFrameNumeric.Value = 0;
      PlayFrameNumeric.Max = clip->Frames - 1;
    }
    static bool open(int16_t reel, ClipRecord* clip) {
      view(reel, clip);
      InitPlayReadAhead(1);
      StartPlayReadAhead(1);
      return Until([] {
        for (int32_t i = 0; i < PlayFrameLists[0]->Rings; ++i)
          if (!PlayFrameLists[i]->Loaded.load()) return false;
        return true;
      });
    }
    // The next `count` frames the play loop takes: (entry, frame-store number) of each.
    static std::vector<std::pair<int32_t, int32_t>> take(int32_t count) {
      std::vector<std::pair<int32_t, int32_t>> seen;
      for (int32_t i = 0; i < count; ++i) {
        const PlayFrameList* list = PlayWaitCurrentList();
        const int32_t slot = PlayRingWord(PlayReadSlot);
        seen.emplace_back(list->FrameNo[slot], list->Frame[slot].Frame);
        PlayForwardsIncrement();
      }
      return seen;
    }
  };
  static const auto playing = [](const ClipRecord* clip, int32_t n, int32_t count) {
    std::vector<std::pair<int32_t, int32_t>> v;
    for (int32_t i = 0; i < count; ++i)
      v.emplace_back(n > 0 ? i % n : 0, n > 0 ? clip->Frame[i % n].No : 0);
    return v;
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Player player;
    DeviceA.stallAt = c.stallAt;
    DeviceA.release = false;
    EthernetSelectDevice(0);
    ClipRecord* clip = destination(40);
    ClipRecord* other = c.viewed == Another ? sourceClip(10) : nullptr;
    EthernetBackgroundLoadStart(clip, 0, 40);
    ASSERT_TRUE(Until([&] { return Ethernet[0].framesDone == c.stallAt; }));
    if (c.viewed == Closed) Player::view(0, clip);
    else ASSERT_TRUE(c.viewed == Another ? Player::open(1, other) : Player::open(0, clip));
    const int32_t slots = PlayFrameLists ? PlayFrameLists[0]->Rings * PlayFrameLists[0]->Count : 0;
    ASSERT_TRUE(c.viewed == Closed || slots > 40) << "the ring reaches past the frames kept: " << slots;
    const pid_t readAhead = PlayReadAheadPid.load();

    OnNap = [] {
      if (Ethernet[0].abort) DeviceA.release = true;
    };
    if (c.abort) {
      EthernetAbortTransfer();
    } else {
      DeviceA.release = true;
      const pid_t pid = Ethernet[0].pid;
      ASSERT_TRUE(Until([pid] { return ProcessKill(pid, 0) != 0; }));
    }
    EXPECT_EQ(ErrorOf([] { EthernetIdleCheck(); }), c.abort ? 249 : 0);
    ReelRemoveEmptyClips();  // as the report of the error does
    OnNap = nullptr;

    switch (c.viewed) {
      case TheLoad:
        EXPECT_EQ(PlayFrameNumeric.Max, c.kept > 0 ? c.kept - 1 : 0) << "the count shown";
        EXPECT_LE(PlayFrameNumeric.Value, PlayFrameNumeric.Max);
        if (c.kept == 0) {
          EXPECT_EQ(Reel[0].ClipCount, 0) << "the emptied clip is swept away";
          EXPECT_EQ(ViewClipPtr, nullptr);
          EXPECT_EQ(Player::take(3 * slots), playing(nullptr, 0, 3 * slots));
        } else {
          ASSERT_EQ(clip->Frames, c.kept);
          EXPECT_EQ(Player::take(3 * slots), playing(clip, c.kept, 3 * slots));
        }
        if (c.kept == 40) {
          EXPECT_EQ(PlayReadAheadPid.load(), readAhead) << "a complete load leaves the player be";
        }
        break;
      case Another:
        EXPECT_EQ(clip->Frames, c.kept);
        EXPECT_EQ(PlayReadAheadPid.load(), readAhead) << "the player of another clip goes on";
        EXPECT_EQ(PlayFrameNumeric.Max, 9);
        EXPECT_EQ(Player::take(3 * slots), playing(other, 10, 3 * slots));
        break;
      case Closed:
        EXPECT_EQ(clip->Frames, c.kept);
        EXPECT_EQ(PlayReadAheadPid.load(), -1) << "no read-ahead for a closed player";
        break;
    }
    KillPlayReadAhead();
    for (int16_t r : {0, 1})
      while (Reel[r].ClipCount > 0) ClipDelete(r, 0);
  }
}

// While an entry runs a background transfer its device keeps the name it is registered busy
// under, and nothing else starts on the entry: not after a rename, not by a deck's direct
// transfer, not by a record of one frame.
TEST_F(Transfers, AnEntryRunningABackgroundTransferRefusesRenamesAndOtherTransfers) {
  EthernetSelectDevice(0);
  ClipRecord* clip = destination(30);
  DeviceA.stallAt = 10;
  EthernetBackgroundLoadStart(clip, 0, 30);
  ASSERT_TRUE(Until([] { return Ethernet[0].framesDone == 10; }));
  const pid_t pid = Ethernet[0].pid;
  static ClipRecord* other = nullptr;
  other = destination(5);
  static const auto typeName = [] {
    std::snprintf(EthernetHostName, sizeof EthernetHostName, "hostX");
    EthernetHostNameChanged();
  };
  static uint8_t record[64 * 48 * 4];
  struct Attempt {
    const char* what;
    void (*run)();
  } attempts[] = {
      {"rename", [] { typeName(); }},
      {"rename, then a background load", [] { ErrorOf(typeName); EthernetLoadFrames(4); }},
      {"rename, then a foreground load", [] { ErrorOf(typeName); EthernetLoadFrames(2); }},
      {"a deck's foreground read", [] { EthernetReadFrames(other, 0, 3, 3, 0, 381); }},
      {"a direct background save", [] { EthernetBackgroundSaveStart(other, 0, 5); }},
      {"a record of one frame", [] { EthernetProcessRecord("hostA", 0, record); }},
  };
  for (const Attempt& a : attempts) {
    SCOPED_TRACE(a.what);
    EthernetFrames.Value = 5;
    EXPECT_EQ(ErrorOf(a.run), 750);
    EXPECT_NE(std::string(ERROR_Buffer).find("hostA is busy with Ethernet Load"), std::string::npos)
        << ERROR_Buffer;
    EXPECT_STREQ(Ethernet[0].name, "hostA");
    EXPECT_STREQ(EthernetHostName, "hostA") << "the field shows the name again";
    EXPECT_EQ(Ethernet[0].pid, pid);
    EXPECT_EQ(Ethernet[0].count, 30);
    EXPECT_EQ(Ethernet[0].clip, clip);
    EXPECT_EQ(Ethernet[0].kind, TransferLoad);
  }
  EXPECT_EQ(DeviceA.order.size(), 10u) << "the driver saw no other transfer";
  DeviceA.release = true;
  ASSERT_TRUE(Until([] { return ProcessChildren() == 0; }));
  EXPECT_EQ(ErrorOf([] { EthernetIdleCheck(); }), 0);
  EXPECT_EQ(DeviceBusyList, nullptr);
  EXPECT_FALSE(ReelClipIsBusy(clip));
  ASSERT_EQ(clip->Frames, 30);
  for (int32_t i = 0; i < 30; ++i) ASSERT_EQ(Stored(clip->Frame[i].No), Loaded(i)) << i;
  // Idle again: the name can change.
  std::snprintf(EthernetHostName, sizeof EthernetHostName, "hostX");
  EXPECT_EQ(ErrorOf([] { EthernetHostNameChanged(); }), 0);
  EXPECT_STREQ(Ethernet[0].name, "hostX");
}

TEST_F(Transfers, BackgroundSaveCompletesAndIsReportedSilently) {
  GioSelectDevice(0);
  ClipRecord* source = sourceClip(12);
  GioBackgroundSaveStart(source, 5, 12);
  ASSERT_TRUE(Until([] { return ProcessChildren() == 0; }));
  EXPECT_EQ(ErrorOf([] { GioIdleCheck(); }), 0);
  EXPECT_EQ(Gio[0].kind, TransferNone);
  EXPECT_EQ(DeviceCheckBusy("wsd0|/dev/gio0"), 0);
  ASSERT_EQ(GioDevice.written.size(), 12u);
  std::vector<uint8_t> device(size_t(FrameWidth) * FrameHeight * 4);
  for (int32_t i = 0; i < 12; ++i) {
    std::vector<uint8_t> f = FramePattern(i);
    TransferFrameToGio(f.data(), device.data());
    ASSERT_EQ(GioDevice.written[size_t(i)], device) << i;
  }
}

TEST_F(Transfers, ABackgroundProcessKilledFromOutsideIsIncomplete) {
  ScsiSelectDevice(0);
  ClipRecord* clip = destination(100);
  ScsiDevice.stallAt = 10;
  ScsiBackgroundLoadStart(clip, 0, 100);
  ASSERT_TRUE(Until([] { return Scsi[0].framesDone == 10; }));
  ProcessKill(Scsi[0].pid, SIGKILL);
  ScsiDevice.release = true;
  ASSERT_TRUE(Until([] { return ProcessChildren() == 0; })) << "the device child ends too";
  EXPECT_EQ(Scsi[0].running, 1);
  EXPECT_EQ(ErrorOf([] { ScsiIdleCheck(); }), 274);
  EXPECT_EQ(clip->Frames, 10);
  EXPECT_EQ(Scsi[0].running, 0);
  EXPECT_EQ(DeviceCheckBusy("/dev/scsi/sc0d1l0"), 0);
}

TEST_F(Transfers, TheWatchdogAbortsATransferWithoutProgress) {
  struct Case {
    bool scsi;
    int32_t timeout, result;
  } cases[] = {{true, 16, 269}, {false, 151, 249}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.timeout);
    FakeDevice& dev = c.scsi ? ScsiDevice : DeviceA;
    dev.release = false;
    ClipRecord* clip = stalledLoad(c.scsi);
    if (!clip) return;
    void (*check)() = c.scsi ? ScsiIdleCheck : EthernetIdleCheck;
    check();  // notes the progress
    const int64_t progress = Ticks / 100;
    OnPause = [&dev] { dev.release = true; };
    int32_t passes = 0;
    while (PausedAt < 0 && passes < 1000) {
      Ticks += 100;
      check();
      ++passes;
    }
    ASSERT_GE(PausedAt.load(), 0);
    EXPECT_EQ(PausedAt / 100 - progress, c.timeout);
    EXPECT_EQ(ErrorOf(check), c.result);
    EXPECT_EQ(clip->Frames, 5);
    EXPECT_EQ(ProcessChildren(), 0);
    OnPause = nullptr;
    dev.stallAt = -1;
  }
}

// A device that never answers again: the watchdog's abort waits its kill naps, then ends
// the background process still waiting for its device child; the interrupted result the
// process set is what is reported. The process's own kill naps for its child are held, so
// that on a loaded machine they never run out first and end it as a plain interruption.
TEST_F(Transfers, TheWatchdogReportsADeviceThatNeverAnswersAsInterrupted) {
  struct Case {
    bool scsi;
    int32_t result;
  } cases[] = {{true, 269}, {false, 249}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.result);
    FakeDevice& dev = c.scsi ? ScsiDevice : DeviceA;
    ClipRecord* clip = stalledLoad(c.scsi);
    if (!clip) return;
    std::atomic<int32_t>& abort = c.scsi ? Scsi[0].abort : Ethernet[0].abort;
    std::atomic<int32_t>& result = c.scsi ? Scsi[0].result : Ethernet[0].result;
    std::atomic<int32_t>& running = c.scsi ? Scsi[0].running : Ethernet[0].running;
    NapsHeldBy = &result;
    // The process notes the abort before the kill naps run out, however slowly it runs.
    OnNap = [&] {
      if (abort) Until([&] { return result != 0; });
    };
    void (*check)() = c.scsi ? ScsiIdleCheck : EthernetIdleCheck;
    check();
    int32_t passes = 0;
    while (PausedAt < 0 && passes < 1000) {
      Ticks += 100;
      check();
      ++passes;
    }
    ASSERT_GE(PausedAt.load(), 0);
    ASSERT_TRUE(Until([] { return ProcessChildren() == 0; }));
    EXPECT_EQ(running, 1) << "ended by the kill";
    EXPECT_EQ(ErrorOf(check), c.result);
    EXPECT_EQ(ErrorOf(check), 0) << "one report";
    EXPECT_EQ(clip->Frames, 5);
    EXPECT_EQ(DeviceBusyList, nullptr);
    OnNap = nullptr;
    NapsHeldBy = nullptr;
    dev.stallAt = -1;
  }
}

// The driver read of a device that stopped answering: from device frame 3 on, the child waits
// in the helper every SCSI and GIO file driver reads through, on a socket nobody writes to.
std::atomic<int> SilentFd{-1};

int32_t silentRead(ScsiFunctionStruct* r, int32_t index, uint8_t* buffer) {
  if (index == 3) {
    struct Holding {
      Holding() { ++Held; }
      ~Holding() { --Held; }
    } h;
    uint8_t c;
    if (ScsiDeviceReadAll(SilentFd, &c, 1) != 1) ErrorUnix("read from the device");
  }
  return Driver<ScsiFunctionStruct>::read(r, index, buffer);
}

// A device child blocked on a silent device ends at its kill whatever cuts the transfer:
// the cut returns, the load keeps the three frames that arrived and gives the rest back.
// The background process notes the abort before its kill comes (as in the watchdog test
// above), so that its interrupted result is what the next idle pass reports.
TEST_F(Transfers, EveryCutEndsAChildBlockedOnASilentDevice) {
  enum Cut { Abort, Watchdog, Exit, Foreground };
  struct Case {
    const char* what;
    bool gio;
    Cut cut;
    int32_t report;  // at the next idle pass; for the foreground load, its result
  } cases[] = {
      {"SCSI, Abort row", false, Abort, 269},
      {"SCSI, watchdog", false, Watchdog, 269},
      {"SCSI, exit question", false, Exit, 0},  // finished there without a report
      {"GIO, Abort row", true, Abort, 784},
      {"SCSI, foreground load times out", false, Foreground, 269},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ScsiFunctionStruct& record = c.gio ? GioRecord : ScsiRecord;
    ScsiStruct& entry = c.gio ? Gio[0] : Scsi[0];
    int fds[2];
    ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM, 0, fds), 0);
    struct Restore {
      ScsiFunctionStruct& record;
      int* fds;
      ~Restore() {
        OnNap = nullptr;
        NapsHeldBy = nullptr;
        record.op.Read = Driver<ScsiFunctionStruct>::read;
        close(fds[0]);
        close(fds[1]);
      }
    } restore{record, fds};
    SilentFd = fds[0];
    record.op.Read = silentRead;
    PausedAt = -1;
    const int32_t free = getNbFreeFrames();
    ClipRecord* clip = destination(20);
    void (*check)() = c.gio ? GioIdleCheck : ScsiIdleCheck;
    (c.gio ? GioSelectDevice : ScsiSelectDevice)(0);
    if (c.cut == Foreground) {
      EXPECT_EQ(ScsiReadFrames(clip, 0, 20, 20, 0, 393), c.report);
      EXPECT_GE(PausedAt.load(), 0) << "timed out";
    } else {
      (c.gio ? GioBackgroundLoadStart : ScsiBackgroundLoadStart)(clip, 0, 20);
      ASSERT_TRUE(Until([&] { return entry.framesDone == 3 && Held == 1; }));
      NapsHeldBy = &entry.result;
      OnNap = [&] {
        if (entry.abort) Until([&] { return entry.result != 0; });
      };
      if (c.cut == Abort) {
        (c.gio ? GioAbortTransfer : ScsiAbortTransfer)();
      } else if (c.cut == Watchdog) {
        EXPECT_EQ(ErrorOf(check), 0);  // notes the progress
        Ticks += 100 * 100;
        EXPECT_EQ(ErrorOf(check), 0);
        EXPECT_GE(PausedAt.load(), 0) << "timed out";
      } else {
        EXPECT_EQ(ErrorOf([] { ScsiExitConfirm(); }), 0);
        EXPECT_EQ(Asked, 1);
      }
      OnNap = nullptr;
      NapsHeldBy = nullptr;
      EXPECT_EQ(ErrorOf(check), c.report);
      EXPECT_EQ(entry.kind, TransferNone);
    }
    EXPECT_EQ(ProcessChildren(), 0);
    EXPECT_EQ(Held, 0);
    EXPECT_EQ(DeviceBusyList, nullptr);
    ASSERT_EQ(clip->Frames, 3);
    std::vector<uint8_t> frame(size_t(FrameWidth) * FrameHeight * 3);
    for (int32_t k = 0; k < 3; ++k) {
      std::vector<uint8_t> loaded = Loaded(k);
      if (c.gio) TransferGioToFrame(DevicePattern(k, size_t(FrameWidth) * FrameHeight * 4).data(), frame.data());
      EXPECT_EQ(Stored(clip->Frame[k].No), c.gio ? frame : loaded) << k;
    }
    EXPECT_EQ(getNbFreeFrames(), free - 3) << "the frames that never arrived are given back";
    ClipDelete(0, 0);
    Asked = 0;
  }
}

TEST_F(Transfers, LeavingWithTwoRunningSavesAsksForEach) {
  DeviceA.stallAt = DeviceB.stallAt = 2;
  ClipRecord* source = sourceClip(10);
  EthernetSelectDevice(0);
  EthernetBackgroundSaveStart(source, 0, 10);
  EthernetSelectDevice(1);
  EthernetBackgroundSaveStart(source, 0, 10);
  ASSERT_TRUE(Until([] { return Ethernet[0].running && Ethernet[1].running; }));

  OnConfirm = [] {
    if (Asked == 1) DeviceA.release = true;
    if (Asked == 3) DeviceB.release = true;
  };
  Answers = {1, 0};
  EXPECT_EQ(ErrorOf([] { EthernetExitConfirm(); }), 10);
  EXPECT_EQ(Asked, 2);
  EXPECT_EQ(Ethernet[0].abort, 1);
  EXPECT_EQ(Ethernet[1].running, 1) << "the refused transfer goes on";
  EXPECT_EQ(ErrorOf([] { EthernetIdleCheck(); }), 248) << "the confirmed one was aborted";

  Answers = {1};
  EXPECT_EQ(ErrorOf([] { EthernetExitConfirm(); }), 0);
  EXPECT_EQ(Asked, 3);
  EXPECT_EQ(Ethernet[1].kind, TransferNone) << "finished without a report";
  EXPECT_EQ(DeviceBusyList, nullptr);
}

// Shut-down aborts a running background transfer without asking, waits for it and
// finishes it silently; the driver of a device still held is not closed.
TEST_F(Transfers, ShutDownAbortsRunningTransfersWithoutAsking) {
  static int32_t closed = 0;
  closed = 0;
  static auto countClose = [](ScsiFunctionStruct*) -> int32_t { return ++closed; };
  GioRecord.op.UnInit = countClose;
  GioDevice.stallAt = 3;
  ClipRecord* clip = destination(30);
  GioSelectDevice(0);
  GioBackgroundLoadStart(clip, 0, 30);
  ASSERT_TRUE(Until([] { return Gio[0].framesDone == 3; }));
  OnNap = [] {
    if (Gio[0].abort) GioDevice.release = true;
  };
  EXPECT_EQ(ErrorOf([] { GioUnInit(); }), 0);
  EXPECT_EQ(Asked, 0);
  EXPECT_EQ(Gio[0].kind, TransferNone);
  EXPECT_EQ(clip->Frames, 3);
  EXPECT_EQ(DeviceCheckBusy("wsd0|/dev/gio0"), 0);
  EXPECT_EQ(closed, 0) << "the device was still held when its driver would have closed";
  EXPECT_GE(GioDevice.closes, 2) << "GIO closes the read before waiting, then the child closes it";
  EXPECT_EQ(ProcessChildren(), 0);
  GioRecord.op.UnInit = nullptr;
}

// The GIO driver's device child writes each command into the command buffer and reads the
// reply back into it: shut-down frees it only after the aborted transfer has ended.
TEST_F(Transfers, ShutDownFreesTheGioCommandBufferAfterTheTransferEnds) {
  static std::atomic<int32_t> live{-1};
  live = -1;
  struct Restore {
    ~Restore() { GioRecord.op.Read = Driver<ScsiFunctionStruct>::read; }
  } restore;
  GioRecord.op.Read = [](ScsiFunctionStruct* r, int32_t index, uint8_t* buffer) -> int32_t {
    if (index == 3) {
      uint8_t* const reply = giobuff;
      while (!GioDevice.release) sginap(1);  // the device answers during the abort
      live = giobuff == reply && reply;
      if (live) std::memset(reply, 0x5a, 4096);
    }
    return Driver<ScsiFunctionStruct>::read(r, index, buffer);
  };
  ClipRecord* clip = destination(30);
  GioSelectDevice(0);
  GioBackgroundLoadStart(clip, 0, 30);
  ASSERT_TRUE(Until([] { return Gio[0].framesDone == 3; }));
  OnNap = [] {
    if (Gio[0].abort) GioDevice.release = true;
  };
  EXPECT_EQ(ErrorOf([] { GioUnInit(); }), 0);
  EXPECT_EQ(live, 1) << "the reply came into a buffer already freed";
  EXPECT_EQ(giobuff, nullptr);
  EXPECT_EQ(clip->Frames, 3);
  EXPECT_EQ(ProcessChildren(), 0);
}

TEST(GioConversion, RowsReverseAndByteZeroDrops) {
  const int16_t w = FrameWidth, h = FrameHeight;
  FrameWidth = 2;
  FrameHeight = 2;
  // Device rows bottom first: row 0 of the device is the frame store's last row.
  const uint8_t device[16] = {9, 1, 2, 3, 9, 4, 5, 6, 9, 7, 8, 10, 9, 11, 12, 13};
  const uint8_t frame[12] = {7, 8, 10, 11, 12, 13, 1, 2, 3, 4, 5, 6};
  uint8_t out[12] = {};
  TransferGioToFrame(device, out);
  EXPECT_EQ(std::memcmp(out, frame, 12), 0);
  uint8_t back[16];
  TransferFrameToGio(frame, back);
  const uint8_t zeroed[16] = {0, 1, 2, 3, 0, 4, 5, 6, 0, 7, 8, 10, 0, 11, 12, 13};
  EXPECT_EQ(std::memcmp(back, zeroed, 16), 0);
  FrameWidth = w;
  FrameHeight = h;
}

}  // namespace

namespace {

// The time-outs' own clock counts seconds from boot, not the date: a step of the date by the
// network time service or by hand is no lack of progress.
TEST(TransferClock, TheTimeOutsCountSecondsOfTheMonotonicClock) {
  timespec mono;
  ASSERT_EQ(clock_gettime(CLOCK_MONOTONIC, &mono), 0);
  const int64_t now = TransferHooks.now();
  EXPECT_LE(std::abs(now - int64_t(mono.tv_sec)), 1);
  EXPECT_GT(std::abs(now - int64_t(::time(nullptr))), 3600) << "not the date";
}

}  // namespace
