// The filter module over a file-backed frame store whose frames carry their numbers: entering
// on the front clip, the frame navigation and time line, and processing into a new clip.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "base/library_path.h"
#include "effects/effects.h"
#include "effects/filter.h"
#include "imgproc/ip.h"
#include "imgproc/ip_buffer.h"
#include "shell/library.h"
#include "shell/tile.h"
#include "shell/viewer.h"
#include "shell/vu.h"
#include "tests/effects/module_fixture.h"
#include "tests/support/failing_write.h"
#include "frames/memory.h"

namespace {

class FilterViewTest : public ModuleFixture {
 protected:
  FilterViewTest() { StoreFrames = 200; }

  void SetUp() override {
    ModuleFixture::SetUp();
    for (auto& b : work) b.assign(size_t(FramePageSize), 0);
    acc.assign(size_t(FramePixelSize) * 4, 0);
    FrameA = work[0].data(), FrameB = work[1].data(), FrameC = work[2].data(), FrameD = work[3].data();
    FrameE = work[4].data(), FrameG = work[5].data(), FrameH = work[6].data(), FrameI = work[7].data();
    IP_AcbufBuffer = acc.data();
    FilterClearAllFilters();
    FilterEffect.FloatValue = 100.0f;
    FilterDisplayMode = 0;
    FilterFrameNumeric.Value = 1;
    FilterFramesNumeric.Value = 100;
    FilterViewer = nullptr;
    FilterSetMenu = 1;
    FilterCurrent = OldFilter = 0;
    FilterLoadFlag = 0;
  }
  void TearDown() override {
    FilterViewer = nullptr;
    FrameA = FrameB = FrameC = FrameD = FrameE = FrameG = FrameH = FrameI = nullptr;
    FilterIn = FilterResult = FilteredBuffer = FilterView = nullptr;
    IP_AcbufBuffer = nullptr;
    FrontClipPtr = nullptr;
    FrontFrame = 0;
    FilterClearAllFilters();
    FilterDisplayMode = 0;
    ModuleFixture::TearDown();
  }

  // A front clip of n frames entered at frame `at` (0-based).
  ClipRecord* enterFront(int32_t n, int32_t at) {
    ClipRecord* front = input(1, n);
    FrontClipPtr = front;
    FrontFrame = at;
    FilterSelectFront();
    served.clear();
    return front;
  }
  // The frame numbers the store served, as entries of the front clip.
  std::vector<int32_t> entries(const ClipRecord* front) const {
    std::vector<int32_t> r;
    for (int32_t s : served)
      for (int32_t i = 0; i < front->Frames; ++i)
        if (front->Frame[i].No == s) r.push_back(i);
    return r;
  }
  // The first four bytes of a stored frame as they stand.
  static std::vector<uint8_t> head(int32_t no) {
    std::vector<uint8_t> picture(size_t(FramePageSize), 0);
    ::ReadFrame(no, picture.data());
    return {picture.begin(), picture.begin() + 4};
  }

  // A proxy picture of w x h in ProxyBuffer, for the length of one test.
  void useProxy(int16_t w, int16_t h) {
    saved = {LibraryProxyWidth, LibraryProxyHeight, ProxyBuffer, ProxyBufferSize};
    LibraryProxyWidth = w;
    LibraryProxyHeight = h;
    proxy.assign(size_t(w) * size_t(h) * 3, 0);
    ProxyBuffer = proxy.data();
    ProxyBufferSize = int32_t(proxy.size());
  }
  void restoreProxy() {
    LibraryProxyWidth = saved.w, LibraryProxyHeight = saved.h;
    ProxyBuffer = saved.buffer, ProxyBufferSize = saved.size;
  }
  const uint8_t* proxyPixel(int32_t c, int32_t r) const {
    return proxy.data() + (size_t(r) * size_t(LibraryProxyWidth) + size_t(c)) * 3;
  }
  // The edit copy made an enabled invert processor through its rows, as the user would.
  static void editInvert() {
    FilterEdit.type = FilterTypeProcessor;
    FilterSetType();
    FilterEdit.processor = FilterInvert;
    FilterButtonChange();
    FilterEdit.enable = 1;
    FilterEnableChange();
  }

  std::vector<uint8_t> work[8];
  std::vector<int32_t> acc;
  std::vector<uint8_t> proxy;
  struct {
    int16_t w, h;
    void* buffer;
    int32_t size;
  } saved{};
};

TEST_F(FilterViewTest, EnteringTakesTheFrontClipsFrameAndBuffers) {
  ClipRecord* front = input(1, 12);
  FrontClipPtr = front;
  FrontFrame = 4;
  FilterSelectFront();
  EXPECT_EQ(FilterIn, FrameA);
  EXPECT_EQ(FilterResult, FrameB);
  EXPECT_EQ(FilteredBuffer, FrameC);
  EXPECT_EQ(FilterView, FrameI);
  EXPECT_EQ(FilterFrameNumeric.Value, 5);
  EXPECT_EQ(FilterFramesNumeric.Value, 12);
  EXPECT_EQ(FilterFrameNumeric.Max, 12);
  EXPECT_EQ(served, (std::vector<int32_t>{no(front, 4)}));
  EXPECT_EQ(int32_t(be::get32(FilterIn)), no(front, 4));
}

TEST_F(FilterViewTest, ProcessFromFrame40Of100MakesA61FrameClipOfFilteredFrames) {
  ClipRecord* front = enterFront(100, 39);
  for (int32_t i = 0; i < front->Frames; ++i) front->Frame[i].State = 0x100 + i, front->Frame[i].TransitionIndex = i;
  FilterStruct& invert = FilterGroup.filter[1];
  invert.enable = 1;
  invert.type = FilterTypeProcessor;
  invert.processor = FilterInvert;
  FilterProcess();
  ASSERT_NE(DestinationClipPtr, nullptr);
  ASSERT_EQ(DestinationClipPtr->Frames, 61);
  for (int32_t i = 0; i < 61; ++i) {
    const ClipFrame& e = DestinationClipPtr->Frame[i];
    EXPECT_EQ(e.State, 0x100 + 39 + i);
    EXPECT_EQ(e.TransitionIndex, 39 + i);
    EXPECT_EQ(e.No, written[size_t(i)]);
    uint8_t want[4];
    be::put32(want, ~uint32_t(no(front, 39 + i)));
    EXPECT_EQ(head(e.No), std::vector<uint8_t>(want, want + 4)) << "entry " << i;
  }
  ASSERT_EQ(ddr.size(), 63u);
  EXPECT_EQ(ddr.front(), (Ddr{'B', 0}));
  EXPECT_EQ(ddr[1], (Ddr{'R', 39}));
  EXPECT_EQ(ddr[61], (Ddr{'R', 99}));
  EXPECT_EQ(ddr.back(), (Ddr{'E', 61}));
  EXPECT_EQ(FilterFrameNumeric.Value, 100);
}

TEST_F(FilterViewTest, APressDuringProcessingKeepsTheFramesDoneAndRaisesError5) {
  ClipRecord* front = enterFront(10, 0);
  DdrProcessWatch.RecordFrame = [](void*, int32_t f) {
    ddr.push_back({'R', f});
    if (f == 2) PointerReProcess(10, 10);
  };
  EXPECT_EQ(errorOf(FilterProcess), 5);
  ASSERT_NE(DestinationClipPtr, nullptr);
  ASSERT_EQ(DestinationClipPtr->Frames, 3);
  for (int32_t i = 0; i < 3; ++i) EXPECT_EQ(resultFrame(i), no(front, i));
  EXPECT_EQ(ddr, (std::vector<Ddr>{{'B', 0}, {'R', 0}, {'R', 1}, {'R', 2}, {'E', 3}}));
}

TEST_F(FilterViewTest, AFullStoreEndsTheClipWithTheFramesWritten) {
  ClipRecord* front = enterFront(6, 0);
  // Two free frames left: the third result finds none.
  std::vector<int32_t> taken;
  for (int32_t f = ::allocFreeFrame(); f >= 0; f = ::allocFreeFrame()) taken.push_back(f);
  ASSERT_GE(taken.size(), 2u);
  decFrameRef(taken[taken.size() - 1]);
  decFrameRef(taken[taken.size() - 2]);
  instFrameRefMapNoFrameHandler(FramesNoFrameHandler);
  EXPECT_EQ(errorOf(FilterProcess), 113);
  instFrameRefMapNoFrameHandler(nullptr);
  ASSERT_NE(DestinationClipPtr, nullptr);
  ASSERT_EQ(DestinationClipPtr->Frames, 2);
  for (int32_t i = 0; i < 2; ++i) EXPECT_EQ(resultFrame(i), no(front, i));
  EXPECT_EQ(ddr.back(), (Ddr{'E', 2}));
}

// A frame write that raises ends the run with its error. The frame taken for the failed
// frame stays in the result clip under its own number, with the front entry's fields: no
// black entry, and every frame's count matches the entries holding it.
TEST_F(FilterViewTest, AFailedWriteLeavesEveryTakenFrameInTheClip) {
  for (int32_t at : {0, 2}) {
    SCOPED_TRACE(testing::Message() << "the write of frame " << at + 1);
    ClipRecord* front = enterFront(6, 0);
    for (int32_t i = 0; i < front->Frames; ++i) front->Frame[i].State = 0x100 + i;
    failing_write::Arm(at);
    EXPECT_EQ(errorOf(FilterProcess), 116);
    ASSERT_NE(DestinationClipPtr, nullptr);
    ASSERT_EQ(DestinationClipPtr->Frames, at + 1);
    for (int32_t i = 0; i <= at; ++i) {
      EXPECT_GE(no(DestinationClipPtr, i), FramesDataFrames) << i;
      EXPECT_EQ(DestinationClipPtr->Frame[i].State, 0x100 + i) << i;
    }
    for (int32_t i = 0; i < at; ++i) EXPECT_EQ(resultFrame(i), no(front, i)) << i;
    expectCountsMatchHolders();
  }
}

TEST_F(FilterViewTest, ProcessingEdges) {
  // A current frame beyond the count processes nothing and comes down to the count.
  enterFront(5, 0);
  FilterFrameNumeric.Value = 7;
  FilterProcess();
  ASSERT_NE(DestinationClipPtr, nullptr);
  EXPECT_EQ(DestinationClipPtr->Frames, 0);
  EXPECT_EQ(FilterFrameNumeric.Value, 5);
  // A count raised past the front clip's end: the frames beyond it keep the last picture read
  // and get fresh entries.
  FilterFrameNumeric.Value = 4;
  FilterFramesNumeric.Value = 6;
  FilterProcess();
  ASSERT_EQ(DestinationClipPtr->Frames, 3);
  EXPECT_EQ(resultFrame(2), resultFrame(1));
  EXPECT_EQ(DestinationClipPtr->Frame[2].State, 0);
}

// Last on an empty front clip stands on frame 0 (a clip a cut emptied keeps its entry array).
// Processing then, with the count left at 0 or typed in since, makes fresh entries for frames
// 1 to the count and records frames 0 to the count less one only.
TEST_F(FilterViewTest, ProcessFromFrame0OfAnEmptyClipRunsFromFrame1) {
  struct Case {
    const char* name;
    bool cut;       // the front clip had two frames, both cut; else it never had any
    int32_t count;  // the count typed in after Last
  };
  const Case cases[] = {
      {"never any frames, count 0", false, 0},
      {"never any frames, count 3", false, 3},
      {"emptied by a cut, count 0", true, 0},
      {"emptied by a cut, count 3", true, 3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ClipRecord* front = input(1, c.cut ? 2 : 0);
    if (c.cut) {
      for (int32_t i = 0; i < front->Frames; ++i) decFrameRef(no(front, i));
      ClipAllocateFrames(front, -front->Frames);
      ASSERT_NE(front->Frame, nullptr);
    }
    FrontClipPtr = front;
    FrontFrame = 0;
    FilterSelectFront();
    FilterLast();
    ASSERT_EQ(FilterFrameNumeric.Value, 0);
    FilterFramesNumeric.Value = c.count;
    Filter_NC_Frames(3);
    ddr.clear();
    FilterProcess();
    ASSERT_NE(DestinationClipPtr, nullptr);
    EXPECT_EQ(DestinationClipPtr->Frames, c.count);
    for (int32_t i = 0; i < std::min(DestinationClipPtr->Frames, c.count); ++i) {
      EXPECT_EQ(DestinationClipPtr->Frame[i].State, 0) << "entry " << i;
    }
    std::vector<Ddr> want{{'B', 0}};
    for (int32_t f = 0; f < c.count; ++f) want.push_back({'R', f});
    want.push_back({'E', c.count});
    EXPECT_EQ(ddr, want);
    EXPECT_EQ(FilterFrameNumeric.Value, c.count);
  }
}


// A result frame whose entry cannot be made ends the run with its error after the frames
// written, and the store keeps no frame that no entry holds.
TEST_F(FilterViewTest, AnEntryTheClipCannotTakeLeavesNoFrameTaken) {
  for (const BrokenResultClip::Way& c : BrokenResultClip::ways) {
    SCOPED_TRACE(c.name);
    ClipRecord* front = enterFront(4, 0);
    BrokenResultClip::noClip = c.noClip;
    DdrProcessWatch.RecordFrame = BrokenResultClip::breakAfterFirst;
    DdrProcessWatch.End = [](int32_t, int32_t) { BrokenResultClip::mend(); };  // the clip as it was
    EXPECT_EQ(errorOf(FilterProcess), c.error);
    ASSERT_NE(DestinationClipPtr, nullptr);
    ASSERT_EQ(DestinationClipPtr->Frames, 1);
    EXPECT_EQ(resultFrame(0), no(front, 0));
    expectCountsMatchHolders();
  }
}

TEST_F(FilterViewTest, NavigationStaysWithinTheClip) {
  ClipRecord* front = enterFront(5, 2);
  FilterLast();
  EXPECT_EQ(FilterFrameNumeric.Value, 5);
  FilterStepForward();
  EXPECT_EQ(FilterFrameNumeric.Value, 5);
  FilterFirst();
  FilterStepBackward();
  EXPECT_EQ(FilterFrameNumeric.Value, 1);
  FilterStepForward();
  EXPECT_EQ(FilterFrameNumeric.Value, 2);
  FilterPreviousKey();
  FilterNextKey();
  EXPECT_EQ(FilterFrameNumeric.Value, 2);
  EXPECT_EQ(entries(front), (std::vector<int32_t>{4, 0, 1}));
  // Backward on frame 1 plays from the last frame down to the first.
  served.clear();
  FilterFrameNumeric.Value = 1;
  FilterBackward();
  EXPECT_EQ(entries(front), (std::vector<int32_t>{4, 3, 2, 1, 0}));
  EXPECT_EQ(FilterFrameNumeric.Value, 1);
  served.clear();
  FilterForward();
  EXPECT_EQ(entries(front), (std::vector<int32_t>{0, 1, 2, 3, 4}));
  // A press ends the play and goes back to the menus.
  served.clear();
  FilterFrameNumeric.Value = 1;
  ScriptedPen::beforeRead = [] {
    if (served.size() == 2 && ScriptedPen::script.empty()) pen({{10, 10, 1018}});
  };
  FilterForward();
  ScriptedPen::beforeRead = nullptr;
  EXPECT_EQ(entries(front), (std::vector<int32_t>{0, 1}));
  EXPECT_EQ(ReProcess, 1);
  ReProcess = 0;
}

TEST_F(FilterViewTest, FrameFields) {
  enterFront(8, 6);
  FilterFramesNumeric.Value = 4;
  Filter_NC_Frames(1);  // a drag step: the maximum follows, the frame stays
  EXPECT_EQ(FilterFrameNumeric.Max, 4);
  EXPECT_EQ(FilterFrameNumeric.Value, 7);
  Filter_NC_Frames(3);
  EXPECT_EQ(FilterFrameNumeric.Value, 4);
  EXPECT_EQ(served.size(), 1u);
  Filter_NC_Frame(1);
  EXPECT_EQ(served.size(), 1u);
  Filter_NC_Frame(2);
  EXPECT_EQ(served.size(), 2u);
}

TEST_F(FilterViewTest, TimeLineFrames) {
  struct Case {
    int32_t x, left, width, count, frame;
  };
  const Case cases[] = {
      {99, 100, 200, 50, 1},   {100, 100, 200, 50, 1}, {199, 100, 200, 50, 25}, {299, 100, 200, 50, 49},
      {300, 100, 200, 50, 50}, {900, 100, 200, 50, 50}, {150, 100, 200, 1, 1},
  };
  for (const Case& c : cases)
    EXPECT_EQ(FilterTimeLineFrame(c.x, c.left, c.width, c.count), c.frame) << c.x << " of " << c.count;
  // A drag along the item shows the input of each new frame, then updates on release.
  ClipRecord* front = enterFront(11, 0);
  MenuItemRecord item{};
  item.ScreenX = 100;
  item.Width = 100;
  PickItem = &item;
  pen({{100, 5, 1018}, {150, 5, 1018}, {150, 5, 1018}, {155, 5, 1018}, {250, 5, 1018}});
  FilterTimeLine();
  PickItem = nullptr;
  EXPECT_EQ(FilterFrameNumeric.Value, 11);
  EXPECT_EQ(entries(front), (std::vector<int32_t>{5, 10, 10}));
}

TEST_F(FilterViewTest, ResultModeComputesTheResultOnEveryFrame) {
  FilterStruct& invert = FilterGroup.filter[0];
  invert.enable = 1;
  invert.type = FilterTypeProcessor;
  invert.processor = FilterInvert;
  FilterDisplayMode = 1;
  ClipRecord* front = enterFront(3, 1);
  EXPECT_EQ(be::get32(FilterResult), ~uint32_t(no(front, 1)));
  EXPECT_EQ(FilterChangeFlag, 0);
  FilterStepForward();
  EXPECT_EQ(be::get32(FilterResult), ~uint32_t(no(front, 2)));
  // Input mode leaves the result as it was.
  FilterDisplayMode = 0;
  FilterFirst();
  EXPECT_EQ(be::get32(FilterResult), ~uint32_t(no(front, 2)));
}

TEST_F(FilterViewTest, PointerControlPansTile1AgainstThePointerWithinHalfTheFrame) {
  ClipRecord* front = enterFront(2, 0);
  FilterGroup.filter[0].enable = 1;
  FilterGroup.filter[0].type = FilterTypeProcessor;
  FilterGroup.filter[0].processor = FilterInvert;
  Tiles = 1;
  TileCurrent = 1;
  TilePanX = TilePanY = 0;
  pen({{100, 100, 1018}});
  PointerRead();
  pen({{90, 95, 1018}, {60, 80, 1018}, {400, 400, 1018}});
  FilterPC();
  EXPECT_EQ(TilePanX, 0);  // the last move was back past the start
  EXPECT_EQ(TilePanY, 0);
  std::memset(FilterResult, 0, size_t(FrameByteSize));
  pen({{100, 100, 1018}});
  PointerRead();
  pen({{90, 95, 1018}, {60, 80, 1018}});
  FilterPC();
  EXPECT_EQ(TilePanX, 32);  // 40 to the left, held at half the width
  EXPECT_EQ(TilePanY, 20);
  // Afterwards the result is computed again for the whole frame, which the viewer shows at its
  // own zoom and pan: the frame's number bytes in its first row, outside the panned tile, are
  // inverted too, not left as they were.
  EXPECT_EQ(be::get32(FilterResult), ~uint32_t(no(front, 0)));
  EXPECT_EQ(FilterResult[(size_t(20) * FrameWidth + 32) * 3], 255 - FilterIn[(size_t(20) * FrameWidth + 32) * 3]);
  EXPECT_EQ(be::get32(FilterIn), uint32_t(no(front, 0)));
  Tiles = 0;
  TileCurrent = 0;
  TilePanX = TilePanY = 0;
}

// Whatever tile mode another page (the glow's) left chosen, the result the viewer shows is the
// whole frame's, with the effect mix: a tile's result would leave the rest of the frame as it
// was and skip the mix.
TEST_F(FilterViewTest, TheResultIsTheWholeFrameInEveryTileMode) {
  enterFront(1, 0);
  FilterGroup.filter[0].enable = 1;
  FilterGroup.filter[0].type = FilterTypeProcessor;
  FilterGroup.filter[0].processor = FilterInvert;
  FilterEffect.FloatValue = 50.0f;
  FilterDisplayMode = 1;
  Tiles = 1;
  TilePanX = TilePanY = 0;
  const size_t bytes = size_t(FrameWidth) * size_t(FrameHeight) * 3;
  for (int32_t tile : {1, 2, 3, 4, 5, 6}) {
    SCOPED_TRACE(tile);
    TileCurrent = tile;
    std::memset(FilterResult, 0xAA, bytes);
    FilterLoadFramesUpdate();
    // Half the inverse and half the input: 127.5 for every byte, truncated.
    EXPECT_EQ(std::count(FilterResult, FilterResult + bytes, 127), ptrdiff_t(bytes));
  }
  Tiles = 0;
  TileCurrent = 2;
}

// Edits of the current filter wait in the edit copy on the matrix page; whatever uses the
// setup takes them.
TEST_F(FilterViewTest, PendingEditsReachEveryUseOfTheSetup) {
  enum Use { Save, Process, Proxy };
  for (Use use : {Save, Process, Proxy}) {
    SCOPED_TRACE(use == Save ? "save" : use == Process ? "process" : "proxy");
    FilterClearAllFilters();
    FilterCurrent = OldFilter = 0;
    ClipRecord* front = enterFront(3, 0);
    FilterDisplayMode = 2;
    editInvert();
    ASSERT_EQ(FilterGroup.filter[0].enable, 0);  // still pending
    if (use == Save) {
      const std::string path = dir.path + "/edited.filter";
      std::snprintf(Library_File, sizeof Library_File, "edited");
      FilterSaveFile(path.c_str());
      struct FilterGroup g{};
      ASSERT_EQ(LoadFilterInTo(path.c_str(), &g, 1), 1);
      EXPECT_EQ(g.filter[0].type, FilterTypeProcessor);
      EXPECT_EQ(g.filter[0].processor, FilterInvert);
      EXPECT_EQ(g.filter[0].enable, 1);
    } else if (use == Process) {
      FilterProcess();
      ASSERT_NE(DestinationClipPtr, nullptr);
      ASSERT_EQ(DestinationClipPtr->Frames, 3);
      for (int32_t i = 0; i < 3; ++i) EXPECT_EQ(uint32_t(resultFrame(i)), ~uint32_t(no(front, i))) << "frame " << i;
    } else {
      useProxy(16, 8);
      FilterProxyX = FrameBufferX, FilterProxyY = FrameBufferY;
      FilterGenerateProxy();
      // Right of the divider (column 7) the result: frame pixel (1, 1) inverted.
      EXPECT_EQ(proxyPixel(8, 1)[0], 255 - FilterIn[(size_t(1) * FrameWidth + 1) * 3]);
      restoreProxy();
    }
  }
}

// The proxy records the frame pixels the viewer shows under the box, whatever its pan and with
// tiles, and black beyond the picture.
TEST_F(FilterViewTest, ProxyShowsTheRegionUnderTheBox) {
  struct Case {
    float panX, panY;
    int32_t tiles, x, y;  // the box's corner in frame pixels
  };
  const Case cases[] = {
      {0, 0, 0, 20, 12}, {10, 6, 0, 20, 12}, {-7, 3, 0, 20, 12}, {0, 0, 2, 20, 12}, {10, 6, 0, FrameWidth - 4, 12},
  };
  useProxy(16, 8);
  for (const Case& k : cases) {
    SCOPED_TRACE(testing::Message() << "pan " << k.panX << "," << k.panY << " tiles " << k.tiles << " at " << k.x);
    Tiles = k.tiles;
    FilterInit();
    enterFront(1, 0);
    // Every pixel names its column in byte 0 and its row in byte 1.
    for (int32_t y = 0; y < FrameHeight; ++y)
      for (int32_t x = 0; x < FrameWidth; ++x) {
        uint8_t* p = FilterIn + (size_t(y) * size_t(FrameWidth) + size_t(x)) * 3;
        p[0] = uint8_t(x), p[1] = uint8_t(y), p[2] = 0;
      }
    FilterEdit.type = FilterTypeProcessor, FilterEdit.processor = FilterInvert, FilterEdit.enable = 1;
    FilterChangeFlag = 1;
    VuSetZoom(1.0f);
    VuSetPan(k.panX, k.panY);
    ViewingImageToWindow(float(k.x), float(k.y), &FilterProxyX, &FilterProxyY);
    FilterGenerateProxy();
    for (int32_t c : {2, 5}) {
      const int32_t fx = k.x + c, fy = k.y + 2;
      const uint8_t* in = proxyPixel(c, 2);
      const uint8_t* out = proxyPixel(c + 7, 2);  // the same point right of the divider
      if (fx >= FrameWidth) {
        EXPECT_EQ(in[0] | in[1] | in[2], 0) << c;
        EXPECT_EQ(out[0] | out[1] | out[2], 0) << c;
        continue;
      }
      EXPECT_EQ(in[0], fx) << c;
      EXPECT_EQ(in[1], fy) << c;
      EXPECT_EQ(out[0], 255 - fx) << c;
      EXPECT_EQ(out[1], 255 - fy) << c;
    }
    FilterEnd();
  }
  restoreProxy();
  Tiles = 0;
}

// Play over a clip of no frames stops at once; a press after a few reads ends a runaway loop.
TEST_F(FilterViewTest, PlayOnAnEmptyClipReturnsAtOnce) {
  for (void (*play)() : {FilterForward, FilterBackward}) {
    SCOPED_TRACE(play == FilterForward ? "forward" : "backward");
    enterFront(0, 0);
    ASSERT_EQ(FilterFramesNumeric.Value, 0);
    FilterFrameNumeric.Value = 1;
    const int reads = playPressedAfter(play, 20);
    EXPECT_LT(reads, 3);
    EXPECT_EQ(FilterFrameNumeric.Value, 1);
  }
  // Last on the empty clip stands on frame 0; a frame count typed in then: play runs over
  // frames 1 to the count only, and backward ends on frame 1.
  for (void (*play)() : {FilterForward, FilterBackward}) {
    SCOPED_TRACE(play == FilterForward ? "forward, counted" : "backward, counted");
    enterFront(0, 0);
    FilterLast();
    FilterFramesNumeric.Value = 5;
    Filter_NC_Frames(3);
    const int reads = playPressedAfter(play, 40);
    EXPECT_LT(reads, 40) << "a runaway play ended by a press";
    EXPECT_EQ(FilterFrameNumeric.Value, play == FilterForward ? 5 : 1);
  }
}

}  // namespace
