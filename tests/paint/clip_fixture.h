// Paint over a file-backed partition of 2048 x 1556 frames: the desktop reels wired to the clip
// model, the seventeen pool buffers the canvas is pointed at, a synthetic front, back and matte
// clip on reel 0 and the result position after them. A scripted pen and menu pick answer the
// confirmations.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "paint/brushes.h"
#include "paint/buffers.h"
#include "paint/cursor.h"
#include "paint/display.h"
#include "paint/entry.h"
#include "paint/modes.h"
#include "paint/paint.h"
#include "paint/parked.h"
#include "paint/result_clips.h"
#include "paint/show.h"
#include "shell/cursor.h"
#include "shell/menu_dispatch.h"
#include "shell/tile.h"
#include "shell/viewer.h"
#include "tests/desktop/render_fixture.h"
#include "tests/paint/keep.h"
#include "tests/paint/menu_confirm.h"
#include "zevezazave/fsDevice.h"

namespace paint_clips {

using paint_test::Keep;

// A pen that follows a script of presses and then stays as `after` says.
class ScriptedPen : public PointerTablet {
 public:
  static inline std::vector<bool> script;
  static inline bool after = false;
  const char* name() const override { return "Scripted pen"; }
  int16_t maxPressure() override { return 1023; }
  bool data(int16_t* x, int16_t* y, int16_t* pressure) override {
    bool pressed = after;
    if (!script.empty()) pressed = script.front(), script.erase(script.begin());
    *x = 10, *y = 10, *pressure = pressed ? 1000 : 0;
    return true;
  }
};

class PaintClipFixture : public RenderFixture {
 public:
  static constexpr int16_t W = 2048, H = 1556;
  // Frames of the partition beyond its data frames.
  static constexpr int32_t PictureFrames = 44;
  static uint32_t blocksPerFrame() {
    return uint32_t((uint64_t(W) * uint64_t(H) * 3 + 16 + FS_BLOCK_SIZE - 1) / FS_BLOCK_SIZE);
  }
  int16_t partitionWidth() const override { return W; }
  int16_t partitionHeight() const override { return H; }
  uint32_t partitionBlocks() const override { return blocksPerFrame() * uint32_t(FramesDataFrames + PictureFrames); }
  uint64_t volumeBytes() const override { return uint64_t(partitionBlocks()) * FS_BLOCK_SIZE + (uint64_t(8) << 20); }

  static void SetUpTestSuite() {
    PointerTabletOpen = [](const char*) -> std::unique_ptr<PointerTablet> { return std::make_unique<ScriptedPen>(); };
    PointerDevice = -1;
    PointerNap = [](long) { return 0L; };
    PaintSetNap = [](long) { return 0L; };
  }
  static void TearDownTestSuite() {
    PointerNap = sginap;
    PaintSetNap = sginap;
  }

  void SetUp() override {
    RenderFixture::SetUp();
    if (HasFatalFailure()) return;
    ASSERT_GE(getNbFreeFrames(), PictureFrames) << "frames " << getNbFreeFrames();
    zeroed(named_, size_t(MemoryNamedBuffers) * size_t(FramePageSize));
    uint8_t** named[MemoryNamedBuffers] = {&FrameA, &FrameB, &FrameC, &FrameD, &FrameE, &FrameF,
                                           &FrameG, &FrameH, &FrameI, &FrameJ, &FrameK, &FrameL,
                                           &FrameM, &FrameN, &FrameO, &FrameP, &FrameQ};
    for (int i = 0; i < MemoryNamedBuffers; ++i) *named[i] = poolBuffers_[i] = named_.data() + size_t(FramePageSize) * size_t(i);
    poolBuffers_[MemoryNamedBuffers] = nullptr;
    FrameBuffers = poolBuffers_;
    MemoryAuxBuffers = 0;
    zeroed(ip_, size_t(FramePageSize));
    IP_Buffer = ip_.data();
    // The viewer is the frame: no wide canvas.
    ViewingFrameBufferX = FrameBufferX = 0, ViewingFrameBufferXX = FrameBufferXX = W - 1;
    ViewingFrameBufferY = FrameBufferY = 0, ViewingFrameBufferYY = H, FrameBufferYY = H - 1;
    FrameBufferWidth = W, FrameBufferHeight = H;
    GraphicsRGB = 1;
    PaintMenu = 0;
    PaintFrameLock = 0;
    PaintReverseMask = 0;
    CanvasModified = MaskModified = 0;
    DestinationClipAllocated = MaskClipAllocated = 0;
    paintNoClipRefFrameAllocated = 0;
    MenuStackPointer = 0;
    MenuCurrent = 1;
    // The brush sets' "default" file, read on the first entry and written at each end, in the
    // fixture's folder.
    keptSetDirectory_ = SetDirectory;
    std::snprintf(SetDirectory, sizeof SetDirectory, "%s", dir.path.c_str());
    confirmItems_.install([] { return pickAnswer; });
    ScriptedPen::script.clear();
    ScriptedPen::after = false;
    PointerInit();
  }

  void TearDown() override {
    ScriptedPen::script.clear();
    ScriptedPen::after = false;
    PointerUnInit();
    confirmItems_.remove();
    if (PaintIP_Buffer || PaintDestination) PaintReleaseBuffers();
    IP_Buffer = nullptr;
    uint8_t** named[MemoryNamedBuffers] = {&FrameA, &FrameB, &FrameC, &FrameD, &FrameE, &FrameF,
                                           &FrameG, &FrameH, &FrameI, &FrameJ, &FrameK, &FrameL,
                                           &FrameM, &FrameN, &FrameO, &FrameP, &FrameQ};
    for (uint8_t** b : named) *b = nullptr;
    // Paint pointed its buffers at the pool, which goes with the fixture: no later test may
    // find them.
    PaintDestination = PaintFront = PaintBack = PaintMask = nullptr;
    PaintZBuffer = PaintBackBuffer = PaintUndoMaskSave = PaintSave = PaintMaskSave = PaintShowBuffer = nullptr;
    PaintMaskSource = PaintUndoSave = PaintDestMaskBuffer = PaintTmp2 = PaintFilterBuffer = nullptr;
    PaintPrevious1 = PaintPrevious2 = PaintPrevious3 = nullptr;
    PaintZDisplay = PaintBackDisplay = nullptr;  // the planes shown, in the pool too
    MaskClipPtr = nullptr, MaskFramePtr = nullptr, MaskFrames = nullptr;
    DestinationClipAllocated = MaskClipAllocated = 0;
    CanvasModified = MaskModified = 0;
    PaintFrameLock = PaintReverseMask = 0;
    paintNoClipRefFrameAllocated = 0;
    std::snprintf(SetDirectory, sizeof SetDirectory, "%s", keptSetDirectory_.c_str());
    RenderFixture::TearDown();
  }

  // Grey picture v + frame-dependent variation, as a 24-bit frame.
  static Picture picture(uint8_t v) {
    Picture p(size_t(FramePageSize), 0);
    fillPicture(p.data(), v);
    return p;
  }
  // The bytes of picture(v) in the frame's first bytes() of `p`: the pattern repeats every 7
  // pixels, so it is laid once and copied on in doubling runs.
  static void fillPicture(uint8_t* p, uint8_t v) {
    const size_t n = bytes(), period = std::min<size_t>(21, n);
    for (size_t i = 0; i < period; i += 3) p[i] = v, p[i + 1] = uint8_t(v + (i / 3) % 7), p[i + 2] = uint8_t(v ^ 0x55);
    for (size_t done = period; done < n; done *= 2) std::memcpy(p + done, p, std::min(done, n - done));
  }
  // A clip of n frames on reel 0 whose frame k is picture(base + k).
  ClipStruct* makeClip(int32_t n, uint8_t base) {
    ClipStruct* rec = ReelAllocateClip(0, n, Reel[0].ClipCount ? int16_t(Reel[0].ClipCount - 1) : -1);
    zeroed(frame_, size_t(FramePageSize));
    for (int32_t k = 0; k < n; ++k) {
      rec->Frame[k].No = allocFreeFrame();
      fillPicture(frame_.data(), uint8_t(base + 16 * k));
      WriteFrame(rec->Frame[k].No, frame_.data());
    }
    return rec;
  }
  // Front (base 0x10), back (0x18) and matte (0x0C) clips, and the result position after them.
  void inputs(int32_t mode, int32_t frontFrames, int32_t matteFrames = 0, int32_t backFrames = 0) {
    PaintClipSelect = mode;
    if (mode != PAINT_NO_CLIP) {
      ClipStruct* f = makeClip(frontFrames, 0x10);
      ClipStruct* b = backFrames ? makeClip(backFrames, 0x18) : nullptr;
      ClipStruct* m = matteFrames ? makeClip(matteFrames, 0x0C) : nullptr;
      front(0, f);
      FrontFramePtr = f->Frame, FrontFrames = &f->Frames;
      if (b) back(0, b), BackFramePtr = b->Frame, BackFrames = &b->Frames;
      if (m) matte(0, m), MatteFramePtr = m->Frame, MatteFrames = &m->Frames;
    }
    destination(0);
  }
  // Enters paint at `frame` (from 1) of the inputs.
  void enter(int32_t frame = 1) {
    FrontFrame = frame - 1;
    Paint();
  }
  // Marks the canvas (and the mask) painted with a picture of its own.
  void paintCanvas(uint8_t v) {
    for (size_t i = 0; i < size_t(FramePixelSize); ++i) std::memset(PaintDestination + 4 * i, v, 4);
    CanvasModified = 1;
  }
  void paintMask(uint8_t v) {
    for (size_t i = 0; i < size_t(FramePixelSize); ++i) std::memset(PaintMask + 4 * i, uint8_t(v + i % 3), 4);
    MaskModified = 1;
  }
  // Leaves `free` frames free by holding the others.
  void leaveFree(int32_t free) {
    while (getNbFreeFrames() > free) held_.push_back(allocFreeFrame());
  }
  void releaseOneHeld() {
    decFrameRef(held_.back());
    held_.pop_back();
  }
  // The frame numbers of a clip's entries.
  static std::vector<int32_t> entries(const ClipStruct* clip) {
    std::vector<int32_t> v;
    for (int32_t k = 0; clip && k < clip->Frames; ++k) v.push_back(clip->Frame[k].No);
    return v;
  }
  static std::vector<int32_t> refs(const ClipStruct* clip) {
    std::vector<int32_t> v;
    for (int32_t k = 0; clip && k < clip->Frames; ++k) v.push_back(getFrameRef(clip->Frame[k].No));
    return v;
  }
  // Answers the next confirmation: accepted or declined.
  void answer(bool accept) {
    pickAnswer = accept ? ConfirmItem : OtherItem;
    ScriptedPen::script = {false, true};
    ScriptedPen::after = false;
  }
  // The 24-bit picture of a frame.
  static Picture stored(int32_t frame) { return read(frame); }

  static constexpr int16_t ConfirmItem = paint_test::MenuConfirmItems::ConfirmItem,
                           OtherItem = paint_test::MenuConfirmItems::OtherItem;
  static inline int16_t pickAnswer = -1;
  paint_test::MenuConfirmItems confirmItems_;
  // Kept from test to test, as the base fixture's buffers are.
  static inline std::vector<uint8_t> named_, ip_, frame_;
  uint8_t* poolBuffers_[MemoryNamedBuffers + 1] = {};
  std::vector<int32_t> held_;
  std::string keptSetDirectory_;
  Keep<int16_t> kvx{ViewingFrameBufferX}, kvxx{ViewingFrameBufferXX}, kvy{ViewingFrameBufferY},
      kvyy{ViewingFrameBufferYY}, kfx{FrameBufferX}, kfxx{FrameBufferXX}, kfy{FrameBufferY}, kfyy{FrameBufferYY},
      kfw{FrameBufferWidth}, kfh{FrameBufferHeight}, kpx{TilePanX}, kpy{TilePanY};
  Keep<int32_t> krgb{GraphicsRGB}, kmenu{PaintMenu}, kclip{PaintClipSelect}, ktile{TileCurrent}, kfirst{paintFirstEntry};
  Keep<int16_t> kaux{MemoryAuxBuffers};
  Keep<NumericRecord> kframe{PaintFrameNumeric}, kframes{PaintFramesNumeric};
  Keep<void (*)()> kcursorHook{CursorFunction};
};

}  // namespace paint_clips
