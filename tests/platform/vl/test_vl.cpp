// The simulated board's script file, its events and injected failures.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <string>
#include <thread>

#include "platform/bytes/pixel.h"
#include "platform/irisgl/gl.h"
#include "platform/vl/vl.h"

namespace {

const std::string Tmp = ZELKO_TEST_TMP;

void writePpm(const std::string& path, int w, int h, uint8_t r) {
  std::ofstream f(path, std::ios::binary);
  f << "P6\n" << w << " " << h << "\n255\n";
  for (int i = 0; i < w * h; ++i) f.put(char(r)).put(char(i % 256)).put(char(7));
}

struct Board {
  VLServer s;
  VLPath path = 0;
  VLNode src, drn;
  // `fresh`: the board reset first; otherwise it keeps what was set on it.
  explicit Board(bool fresh = true) {
    if (fresh) vl::sim::reset();
    s = vlOpenVideo("");
    src = vlGetNode(s, VL_SRC, VL_VIDEO, VL_ANY);
    drn = vlGetNode(s, VL_DRN, VL_MEM, VL_ANY);
  }
  ~Board() { vlCloseVideo(s); }
  // A path of w x h frames into memory, with a buffer of `slots` registered on its drain.
  VLBuffer drain(int w, int h, int slots) {
    path = vlCreatePath(s, VL_ANY, src, drn);
    vlSetupPaths(s, &path, 1, VL_SHARE, VL_SHARE);
    VLControlValue v{};
    v.xyVal = {w, h};
    vlSetControl(s, path, drn, VL_SIZE, &v);
    VLBuffer b = vlCreateBuffer(s, path, drn, slots);
    vlRegisterBuffer(s, path, drn, b);
    return b;
  }
  // One frame of w x h into memory; the bytes, empty when no frame came.
  std::vector<uint8_t> grab(int w, int h) {
    VLBuffer b = drain(w, h, 1);
    vlSelectEvents(s, path, VLTransferCompleteMask | VLTransferFailedMask);
    vlBeginTransfer(s, path, 0, nullptr);
    std::vector<uint8_t> out;
    VLEvent e{};
    if (vlCheckEvent(s, VLTransferCompleteMask, &e) == 0) {
      VLInfoPtr info = vlGetNextValid(s, b);
      auto* p = static_cast<uint8_t*>(vlGetActiveRegion(s, b, info));
      out.assign(p, p + vlGetTransferSize(s, path));
    }
    vlDestroyBuffer(s, b);
    vlDestroyPath(s, path);
    return out;
  }
};

TEST(VideoBoard, ScriptFramesFailuresAndWord) {
  writePpm(Tmp + "/a.ppm", 4, 2, 200);
  std::string script = Tmp + "/board";
  std::ofstream(script) << "# test board\nframe " << Tmp << "/a.ppm\nfail vlCreateBuffer 2\n"
                        << "failtransfer 1\nword 77\n";
  vl::sim::reset();
  ASSERT_TRUE(vl::sim::loadScript(script.c_str()));
  int32_t word = 0;
  vlSetPathIdAllocator([](void* rec) {
    int32_t w;
    std::memcpy(&w, static_cast<char*>(rec) + 28, 4);
    return w + 1;
  });
  VLServer s = vlOpenVideo("");
  VLNode a = vlGetNode(s, VL_SRC, VL_VIDEO, VL_ANY), b = vlGetNode(s, VL_DRN, VL_MEM, VL_ANY);
  VLPath p = vlCreatePath(s, VL_ANY, a, b);
  EXPECT_EQ(p, 78);
  vlSetupPaths(s, &p, 1, VL_SHARE, VL_SHARE);
  EXPECT_NE(vlCreateBuffer(s, p, b, 1), nullptr);
  EXPECT_EQ(vlCreateBuffer(s, p, b, 1), nullptr);
  EXPECT_EQ(vlGetErrno(), VLInjected);
  VLBuffer buf = vlCreateBuffer(s, p, b, 1);
  vlRegisterBuffer(s, p, b, buf);
  vlSelectEvents(s, p, VLTransferCompleteMask | VLTransferFailedMask);
  vlBeginTransfer(s, p, 0, nullptr);
  VLEvent e{};
  ASSERT_EQ(vlCheckEvent(s, 0x600, &e), 0);
  EXPECT_EQ(e.reason, VLTransferFailed);
  EXPECT_EQ(vlPending(s), 0);
  vlCloseVideo(s);
  vlSetPathIdAllocator(nullptr);
  (void)word;
  EXPECT_FALSE(vl::sim::serverOpen());
}

// A refused script leaves the board as it was: none of the settings read before its bad line
// is in force, and its counter file is not made.
TEST(VideoBoard, BadScriptsAreRefused) {
  writePpm(Tmp + "/big.ppm", 8, 8, 1);
  writePpm(Tmp + "/small.ppm", 4, 4, 1);
  const std::string counter = Tmp + "/refused_retraces";
  const std::string settings = "stepped " + counter +
                               "\nstall 1\nfailtransfer 1\nfail vlBeginTransfer\nword 77\n";
  const std::string lines[] = {"frame /nonexistent.ppm", "stall -1", "fail", "blink 3",
                               "word 99999999999", "stepped", "stepped /nonexistent/count",
                               "frame " + Tmp + "/big.ppm\nframe " + Tmp + "/small.ppm"};
  vlSetPathIdAllocator([](void* rec) {
    int32_t w;
    std::memcpy(&w, static_cast<char*>(rec) + 28, 4);
    return w + 1;
  });
  for (const std::string& l : lines) {
    SCOPED_TRACE(l);
    std::remove(counter.c_str());
    std::string script = Tmp + "/bad";
    std::ofstream(script) << settings << l << "\n";
    vl::sim::reset();
    EXPECT_FALSE(vl::sim::loadScript(script.c_str()));
    // No stall, failed transfer or failed call, the word of a fresh board (path id 0 + 1), and
    // the program's reads of the counter step no file.
    vl::sim::setInputFrames(2, 1, {{px::pack(255, 255, 255), px::pack(0, 0, 0)}});
    Board board(false);
    EXPECT_EQ(board.grab(2, 1).size(), 4u);
    EXPECT_EQ(board.path, 1);
    int32_t v = 0;
    glcompat(GLC_GET_VSYNC, reinterpret_cast<intptr_t>(&v));
    EXPECT_NE(access(counter.c_str(), F_OK), 0) << "the refused script made its counter file";
  }
  vlSetPathIdAllocator(nullptr);
  vl::sim::reset();
}

// A board stepped by the program's waits: its counter moves by the program's reads and waits
// alone, and a peer in another process follows it through the file.
TEST(VideoBoard, ASteppedCounterMovesOnlyWithTheProgram) {
  const std::string file = Tmp + "/retraces", script = Tmp + "/stepped";
  std::remove(file.c_str());
  std::ofstream(script) << "stepped " << file << "\n";
  vl::sim::reset();
  ASSERT_TRUE(vl::sim::loadScript(script.c_str()));
  const vl::sim::SteppedCounter peer(file);
  ASSERT_TRUE(peer.ok());
  EXPECT_EQ(peer.periods(), 0.0);
  auto count = [] {
    int32_t v = 0;
    glcompat(GLC_GET_VSYNC, reinterpret_cast<intptr_t>(&v));
    return v;
  };
  // A busy poll sees the next retrace at its sixteenth read, at the start of that period.
  const int32_t start = count();
  int reads = 1;  // the read of `start`
  do ++reads;
  while (count() == start);
  EXPECT_EQ(reads, 16);
  EXPECT_EQ(peer.periods(), 1.0);
  // A wait for the next retrace moves the counter there; the peer's looks move nothing.
  gsync();
  EXPECT_EQ(peer.periods(), 2.0);
  EXPECT_EQ(peer.periods(), 2.0);
  EXPECT_EQ(count(), start + 2);
  // The program's counter is set where it is asked to be; the peer's count goes on.
  glcompat(GLC_SET_VSYNC, 100);
  gsync();
  EXPECT_EQ(count(), 101);
  EXPECT_EQ(peer.periods(), 3.0 + 1.0 / 16);
  vl::sim::reset();
}

TEST(VideoBoard, MemoryDrainGivesBT601AndDropsPostEvents) {
  Board board;
  vl::sim::setInputFrames(2, 1, {{px::pack(255, 255, 255), px::pack(0, 0, 0)}});
  auto bytes = board.grab(2, 1);
  ASSERT_EQ(bytes.size(), 4u);
  EXPECT_EQ(bytes[1], 235);  // white
  EXPECT_EQ(bytes[3], 16);   // black
  EXPECT_EQ(bytes[0], 128);
  EXPECT_EQ(bytes[2], 128);
  vl::sim::stallTransfers(1);
  EXPECT_TRUE(board.grab(2, 1).empty());

  int32_t now = 0;
  glcompat(GLC_GET_VSYNC, reinterpret_cast<intptr_t>(&now));
  vl::sim::dropAt(now + 1);
  VLEvent e{};
  EXPECT_NE(vlCheckEvent(board.s, VLFrameDroppedMask, &e), 0);
  for (int32_t t = now; t <= now + 1;) glcompat(GLC_GET_VSYNC, reinterpret_cast<intptr_t>(&t));
  ASSERT_EQ(vlCheckEvent(board.s, VLFrameDroppedMask, &e), 0);
  EXPECT_EQ(e.reason, VLFrameDropped);
  EXPECT_NE(vlCheckEvent(board.s, VLFrameDroppedMask, &e), 0);
  EXPECT_EQ(vlGetErrno(), VLNoEvent);
}

// Frames into a buffer of two slots; each capture is one grey step lighter than the last.
struct TwoSlotDrain : Board {
  int captured = 0;
  VLBuffer b;
  TwoSlotDrain() {
    vl::sim::setInput([this](int64_t, int w, int h, uint32_t* out) {
      uint8_t v = uint8_t(40 + 40 * captured++);
      std::fill(out, out + w * h, px::pack(v, v, v));
      return true;
    });
    b = drain(2, 1, 2);
  }
  ~TwoSlotDrain() { vl::sim::reset(); }
  void capture() { ASSERT_EQ(vlBeginTransfer(s, path, 0, nullptr), 0); }
  // The luma of the next valid frame, -1 when none.
  int read() {
    VLInfoPtr info = vlGetNextValid(s, b);
    auto* p = info ? static_cast<uint8_t*>(vlGetActiveRegion(s, b, info)) : nullptr;
    return p ? p[1] : -1;
  }
};

// A slot given back after the first is read leaves the second capture to be read next.
TEST(VideoBoard, FramesOfSeveralSlotsAreReadInCaptureOrder) {
  TwoSlotDrain d;
  d.capture();
  d.capture();
  const int first = d.read();
  ASSERT_EQ(vlPutFree(d.s, d.b), 0);
  d.capture();  // into the slot just given back
  const int second = d.read();
  ASSERT_EQ(vlPutFree(d.s, d.b), 0);
  const int third = d.read();
  EXPECT_LT(first, second);
  EXPECT_LT(second, third) << "the third capture was read before the second";
}

// Giving back once more than was taken fails, and the frame not yet read stays.
TEST(VideoBoard, PutFreeGivesBackOnlyWhatWasTaken) {
  TwoSlotDrain d;
  d.capture();
  d.capture();
  ASSERT_GE(d.read(), 0);
  ASSERT_EQ(vlPutFree(d.s, d.b), 0);
  EXPECT_EQ(vlPutFree(d.s, d.b), -1);
  EXPECT_EQ(vlGetErrno(), VLBufferEmpty);
  EXPECT_GE(d.read(), 0) << "the unread capture was given back";
  EXPECT_EQ(vlPutFree(d.s, d.b), 0);
}

// A slot record of a buffer since destroyed is refused without being read.
TEST(VideoBoard, ARecordOfADestroyedBufferIsABadBuffer) {
  TwoSlotDrain d;
  VLBuffer other = vlCreateBuffer(d.s, d.path, d.drn, 1);
  VLInfoPtr stale = vlGetNextFree(d.s, other, 4);
  ASSERT_NE(stale, nullptr);
  ASSERT_EQ(vlDestroyBuffer(d.s, other), 0);
  EXPECT_EQ(vlGetActiveRegion(d.s, d.b, stale), nullptr);
  EXPECT_EQ(vlGetErrno(), VLBadBuffer);
}

TEST(VideoBoard, ControlsCheckTheirNodeAndValue) {
  Board board;
  VLPath p = vlCreatePath(board.s, VL_ANY, board.src, board.drn);
  VLControlValue v{};
  v.xyVal = {5000, 10};
  EXPECT_LT(vlSetControl(board.s, p, board.drn, VL_SIZE, &v), 0);
  EXPECT_EQ(vlGetErrno(), VLBadValue);
  v.xyVal = {10, 10};
  EXPECT_LT(vlSetControl(board.s, p, vl::sim::nodeId(VL_DRN, VL_SCREEN, 0), VL_SIZE, &v), 0);
  EXPECT_EQ(vlGetErrno(), VLBadNode);
  EXPECT_LT(vlBeginTransfer(board.s, p, 0, nullptr), 0);  // not set up
  EXPECT_EQ(vlGetNode(board.s, VL_SRC, 9, 0), -1);
  EXPECT_EQ(vlGetNode(board.s, VL_SRC, VL_VIDEO, 16), -1);
  vlDestroyPath(board.s, p);
}

// A screen node's retrace step makes graphics calls, and those belong to the main thread: a
// board call from another thread (a capture worker polling for its transfer) leaves the step
// to the main thread's next call, while a memory transfer still happens on the caller.
TEST(VideoBoard, ScreenNodesStepOnTheMainThreadOnly) {
  static std::atomic<int> inputs{0}, offMain{0};
  const struct {
    const char* what;
    int32_t source, drain;
  } cases[] = {{"screen drain shows the input", VL_VIDEO, VL_SCREEN},
               {"screen source is kept", VL_SCREEN, VL_VIDEO}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Board board;
    vl::sim::stepRetrace(true);
    inputs = 0, offMain = 0;
    // The screen node is 4 x 2; the memory grab's 2 x 1 input is the caller's own.
    vl::sim::setInput([](int64_t, int w, int h, uint32_t*) {
      if (w != 4 || h != 2) return true;
      ++inputs;
      if (pid_t(syscall(SYS_gettid)) != getpid()) ++offMain;
      return true;
    });
    // Screen steps so far: input frames shown plus screen frames kept.
    auto steps = [] { return inputs.load() + int(vl::sim::keptScreenFrames().size()); };
    const VLNode src = vlGetNode(board.s, VL_SRC, c.source, VL_ANY);
    const VLNode drn = vlGetNode(board.s, VL_DRN, c.drain, VL_ANY);
    const VLNode scr = c.drain == VL_SCREEN ? drn : src;
    VLPath p = vlCreatePath(board.s, VL_ANY, src, drn);
    ASSERT_GT(p, 0);
    ASSERT_EQ(vlSetupPaths(board.s, &p, 1, VL_SHARE, VL_SHARE), 0);
    VLControlValue v{};
    v.xyVal = {4, 2};
    ASSERT_EQ(vlSetControl(board.s, p, scr, VL_SIZE, &v), 0);
    ASSERT_EQ(vlBeginTransfer(board.s, p, 0, nullptr), 0);
    EXPECT_EQ(steps(), 1);
    EXPECT_GE(vlPending(board.s), 0);
    EXPECT_EQ(steps(), 1) << "once a retrace";

    vl::sim::skipRetraces(1);
    std::vector<uint8_t> grabbed;
    std::thread other([&] {
      vlPending(board.s);
      VLEvent e{};
      vlCheckEvent(board.s, VLTransferCompleteMask, &e);
      grabbed = board.grab(2, 1);
    });
    other.join();
    EXPECT_EQ(steps(), 1) << "a screen step ran off the main thread";
    EXPECT_EQ(offMain.load(), 0);
    EXPECT_EQ(grabbed.size(), 4u) << "the memory transfer stays on the caller";

    EXPECT_GE(vlPending(board.s), 0);
    EXPECT_EQ(steps(), 2) << "the main thread's next call takes the retrace left to it";
    EXPECT_EQ(offMain.load(), 0);
    vlDestroyPath(board.s, p);
    vl::sim::reset();
  }
}

}  // namespace
