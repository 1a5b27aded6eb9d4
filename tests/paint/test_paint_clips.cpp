// The result clips of paint over a file-backed partition of 2048 x 1556 frames: the references
// each entry holds after the stores, extensions and copies, the four ends of paint, the store
// refused on a full partition and the mask stored with reverse mask on.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <utility>

#include "base/home.h"
#include "paint/brushes.h"
#include "paint/brushset.h"
#include "paint/canvas_dispatch.h"
#include "paint/controls.h"
#include "paint/cursor.h"
#include "paint/modes.h"
#include "paint/roll.h"
#include "paint/runs.h"
#include "paint/stroke_list.h"
#include "shell/numeric.h"
#include "shell/pointer.h"
#include "tests/paint/clip_fixture.h"
#include "tests/paint/stroke_settings_keep.h"
#include "tests/support/file_size_limit.h"
#include "tests/support/frames_named.h"

namespace {

using paint_clips::PaintClipFixture;
using paint_test::Keep;

struct RefCase {
  const char* name;
  int32_t mode, front, matte;
  int32_t frame;  // the frame paint is entered at
  // Acts on the entered paint; returns the clip whose entries are compared.
  std::function<const ClipStruct*(PaintClipFixture&)> act;
  // For each entry: the index of the entry's frame in the list `frames` gives, and its
  // reference count.
  std::function<std::vector<int32_t>(PaintClipFixture&)> frames;
  std::vector<int32_t> refs;
  int32_t framesTaken;  // free frames used by the act
};

void PrintTo(const RefCase& c, std::ostream* os) { *os << c.name; }

class ReferenceCounts : public PaintClipFixture, public ::testing::WithParamInterface<RefCase> {};

const ClipStruct* destinationClip(PaintClipFixture&) { return DestinationClipAllocated ? DestinationClipPtr : nullptr; }
std::vector<int32_t> frontThen(std::vector<int32_t> more) {
  std::vector<int32_t> v(size_t(FrontFrames ? *FrontFrames : 0));
  for (size_t k = 0; k < v.size(); ++k) v[k] = FrontFramePtr[k].No;
  v.insert(v.end(), more.begin(), more.end());
  return v;
}

const RefCase RefCases[] = {
    {"Frame7OfA5FrameFront", PAINT_FRONT_CLIP, 5, 0, 5,
     [](PaintClipFixture& f) {
       PaintFramesNumeric.Value = 7;
       PaintExtendDestinationClip();
       // Entries 6 and 7 share the front's frame 5 until stored.
       EXPECT_EQ(getFrameRef(FrontFramePtr[4].No), 4);
       PaintFrameNumeric.Value = 7;
       f.paintCanvas(0x40);
       PaintSaveCurrentFrame();
       return destinationClip(f);
     },
     [](PaintClipFixture&) { return frontThen({FrontFramePtr[4].No, DestinationFramePtr[6].No}); },
     {2, 2, 2, 2, 3, 3, 1}, 1},
    {"UnpaintedStoreWritesNothing", PAINT_FRONT_CLIP, 5, 0, 2,
     [](PaintClipFixture& f) {
       PaintSaveCurrentFrame();
       EXPECT_EQ(DestinationClipAllocated, 0);
       return destinationClip(f);
     },
     [](PaintClipFixture&) { return std::vector<int32_t>{}; }, {}, 0},
    {"SecondStoreOverwritesInPlace", PAINT_FRONT_CLIP, 5, 0, 2,
     [](PaintClipFixture& f) {
       f.paintCanvas(0x40);
       PaintSaveCurrentFrame();
       const int32_t first = DestinationFramePtr[1].No;
       f.paintCanvas(0x50);
       PaintSaveCurrentFrame();
       EXPECT_EQ(DestinationFramePtr[1].No, first);
       EXPECT_EQ(PaintClipFixture::stored(first)[0], 0x50);
       return destinationClip(f);
     },
     [](PaintClipFixture&) {
       std::vector<int32_t> v = frontThen({});
       v[1] = DestinationFramePtr[1].No;
       return v;
     },
     {2, 1, 2, 2, 2}, 1},
    {"EntrySharedAfterAnAppendGetsItsOwnCopy", PAINT_FRONT_CLIP, 5, 0, 5,
     [](PaintClipFixture& f) {
       f.paintCanvas(0x40);
       PaintSaveCurrentFrame();
       PaintFramesNumeric.Value = 6;
       PaintAppendDestinationFrame();
       EXPECT_EQ(DestinationFramePtr[5].No, DestinationFramePtr[4].No);
       PaintFrameNumeric.Value = 6;
       f.paintCanvas(0x60);
       PaintSaveCurrentFrame();
       EXPECT_EQ(PaintClipFixture::stored(DestinationFramePtr[4].No)[0], 0x40);  // the other entry keeps its frame
       return destinationClip(f);
     },
     [](PaintClipFixture&) {
       std::vector<int32_t> v = frontThen({DestinationFramePtr[5].No});
       v[4] = DestinationFramePtr[4].No;
       return v;
     },
     {2, 2, 2, 2, 1, 1}, 2},
    {"NoClipGrownToThree", PAINT_NO_CLIP, 0, 0, 1,
     [](PaintClipFixture& f) {
       PaintFramesNumeric.Value = 3;
       PaintExtendDestinationClip();
       EXPECT_EQ(getFrameRef(paintNoClipRefFrame), 4);
       PaintFrameNumeric.Value = 2;
       f.paintCanvas(0x40);
       PaintSaveCurrentFrame();
       return destinationClip(f);
     },
     [](PaintClipFixture&) { return std::vector<int32_t>{paintNoClipRefFrame, DestinationFramePtr[1].No, paintNoClipRefFrame}; },
     {3, 1, 3}, 1},
    {"MaskOfATenFrameFrontAndAFourFrameMatte", PAINT_FRONT_MATTE_CLIP, 10, 4, 1,
     [](PaintClipFixture&) {
       PaintAllocateMaskClip();
       return static_cast<const ClipStruct*>(MaskClipPtr);
     },
     [](PaintClipFixture&) {
       std::vector<int32_t> v;
       for (int k = 0; k < 10; ++k) v.push_back(MatteFramePtr[k < 4 ? k : 3].No);
       return v;
     },
     {2, 2, 2, 8, 8, 8, 8, 8, 8, 8}, 0},
    {"DetachMakesOneCopyOfAMatteFrameReferredTwice", PAINT_FRONT_MATTE_CLIP, 5, 4, 1,
     [](PaintClipFixture&) {
       PaintAllocateMaskClip();
       const std::vector<int32_t> matte = PaintClipFixture::entries(MatteClipPtr);
       PaintDetachMaskClip();
       for (int k = 0; k < 4; ++k) EXPECT_EQ(getFrameRef(matte[size_t(k)]), 1);
       EXPECT_EQ(PaintClipFixture::stored(MaskFramePtr[4].No), PaintClipFixture::stored(matte[3]));
       return static_cast<const ClipStruct*>(MaskClipPtr);
     },
     [](PaintClipFixture&) {
       std::vector<int32_t> v;
       for (int k = 0; k < 5; ++k) v.push_back(MaskFramePtr[k < 4 ? k : 3].No);
       return v;
     },
     {1, 1, 1, 2, 2}, 4},
};

TEST_P(ReferenceCounts, OfEachEntry) {
  const RefCase& c = GetParam();
  inputs(c.mode, c.front, c.matte);
  enter(c.frame);
  const int32_t free = getNbFreeFrames();
  const ClipStruct* clip = c.act(*this);
  EXPECT_EQ(free - getNbFreeFrames(), c.framesTaken);
  EXPECT_EQ(entries(clip), c.frames(*this));
  EXPECT_EQ(refs(clip), c.refs);
}

INSTANTIATE_TEST_SUITE_P(Paint, ReferenceCounts, ::testing::ValuesIn(RefCases),
                         [](const ::testing::TestParamInfo<RefCase>& i) { return std::string(i.param.name); });

class PaintEnding : public PaintClipFixture {
 protected:
  // Entering paint loads the live brush settings from the sets, which the tests change too.
  paint_test::KeptStrokeSettings keptSettings_;
  Keep<PaintContext[PaintSets]> keptSets_{gPaintContext};
  Keep<int32_t> keptSet_{PaintSet}, keptPreviousSet_{PaintPreviousSet};
  MenuItemRecord item_{};
  void end(int16_t variant) {
    item_.TitleCurrent = variant;
    MenuStackPointer = 1;
    MenuStack[1] = MenuStackEntry{1, nullptr, nullptr, nullptr, nullptr};
    MenuCurrent = 2;
    p_paintEnd(&item_);
  }
};

// The brush sets live in the file "default" of the sets' folder: written at every end, read on
// the first entry since start-up alone. A file that cannot be read or written is reported once
// paint has entered or ended whole.
TEST_F(PaintEnding, TheBrushSetsAreKeptInTheDefaultFileFromSessionToSession) {
  const std::string file = dir.path + "/default.set";
  auto text = [&file] {
    std::ifstream in(file);
    std::stringstream all;
    all << in.rdbuf();
    return all.str();
  };
  inputs(PAINT_FRONT_CLIP, 2);
  paintFirstEntry = 1;
  enter(1);
  EXPECT_EQ(std::string(PaintSetName), file);
  BrushSizeNumeric.Value = 37;
  end(PaintEndKeepStored);
  EXPECT_NE(text().find("brush_size 37\n"), std::string::npos) << text();

  // The next session's first entry takes the sets back; a later entry leaves them as they are.
  BrushSizeNumeric.Value = gPaintContext[PaintSet - 1].brushSize = 5;
  paintFirstEntry = 1;
  enter(1);
  EXPECT_EQ(BrushSizeNumeric.Value, 37);
  BrushSizeNumeric.Value = 6;
  end(PaintEndKeepStored);
  EXPECT_NE(text().find("brush_size 6\n"), std::string::npos) << text();
  BrushSizeNumeric.Value = gPaintContext[PaintSet - 1].brushSize = 7;
  enter(1);
  EXPECT_EQ(BrushSizeNumeric.Value, 7);
  end(PaintEndKeepStored);

  // A damaged file is reported with paint entered; a folder that is gone with paint ended.
  { std::ofstream(file) << "not a set\n"; }
  paintFirstEntry = 1;
  EXPECT_EQ(RaisedError([&] { enter(1); }), 403);
  EXPECT_EQ(CursorFunction, PaintCursorFunction) << "paint entered";
  std::snprintf(SetDirectory, sizeof SetDirectory, "%s", (dir.path + "/gone").c_str());
  EXPECT_NE(RaisedError([&] { end(PaintEndKeepStored); }), 0);
  EXPECT_EQ(CursorFunction, nullptr) << "paint ended";
  EXPECT_EQ(MenuGhostFunction, nullptr);
}

TEST_F(PaintEnding, DiscardInAMatteModeDeletesBothClips) {
  inputs(PAINT_FRONT_MATTE_CLIP, 5, 4);
  const int16_t before = Reel[0].ClipCount;
  const int32_t free = getNbFreeFrames();
  enter(2);
  EXPECT_EQ(CursorFunction, PaintCursorFunction);
  paintCanvas(0x40);
  paintMask(0x80);
  PaintSaveCurrentFrame();
  EXPECT_EQ(Reel[0].ClipCount, before + 2);
  answer(true);
  end(PaintEndDiscard);
  EXPECT_EQ(CursorFunction, nullptr);
  EXPECT_EQ(Reel[0].ClipCount, before);
  EXPECT_EQ(DestinationClipAllocated + MaskClipAllocated, 0);
  EXPECT_EQ(getNbFreeFrames(), free);
  expectReferencesMatchHolders();
}

// Discard and Keep Current in the matte modes, with the canvas alone or the canvas and the
// mask stored: the input records stay where they were, the result clips go, and Keep Current
// puts its one-frame clips (canvas, then mask) where the result clips stood.
struct MatteEndCase {
  const char* name;
  int16_t variant;
  int32_t mode;
  bool mask;
};
void PrintTo(const MatteEndCase& c, std::ostream* os) { *os << c.name; }

class PaintEndingInAMatteMode : public PaintEnding, public ::testing::WithParamInterface<MatteEndCase> {};

TEST_P(PaintEndingInAMatteMode, LeavesTheInputClipsAndReplacesOnlyTheResults) {
  const MatteEndCase& c = GetParam();
  inputs(c.mode, 5, 4, c.mode == PAINT_FRONT_BACK_MATTE_CLIP ? 3 : 0);
  const std::vector<ClipStruct*> inputClips(Clip[0], Clip[0] + Reel[0].ClipCount);
  ClipStruct *const front = FrontClipPtr, *const back = BackClipPtr, *const matte = MatteClipPtr;
  const int32_t free = getNbFreeFrames();
  enter(2);
  paintCanvas(0x40);
  if (c.mask) paintMask(0x80);
  PaintSaveCurrentFrame();
  ASSERT_EQ(size_t(Reel[0].ClipCount), inputClips.size() + (c.mask ? 2 : 1));
  answer(true);
  end(c.variant);
  const std::vector<ClipStruct*> left(Clip[0], Clip[0] + Reel[0].ClipCount);
  const std::vector<int> kept = c.variant == PaintEndDiscard ? std::vector<int>{}
                                : c.mask                     ? std::vector<int>{0x40, 0x80}
                                                             : std::vector<int>{0x40};
  ASSERT_EQ(left.size(), inputClips.size() + kept.size());
  EXPECT_EQ(std::vector<ClipStruct*>(left.begin(), left.begin() + std::ptrdiff_t(inputClips.size())), inputClips);
  std::vector<int> firstBytes;
  for (size_t k = inputClips.size(); k < left.size(); ++k) {
    EXPECT_EQ(left[k]->Frames, 1) << "clip " << k;
    if (left[k]->Frames == 1) firstBytes.push_back(stored(left[k]->Frame[0].No)[0]);
  }
  EXPECT_EQ(firstBytes, kept);
  EXPECT_EQ(FrontClipPtr, front);
  EXPECT_EQ(BackClipPtr, back);
  EXPECT_EQ(MatteClipPtr, matte);
  EXPECT_EQ(DestinationClipAllocated + MaskClipAllocated, 0);
  EXPECT_EQ(getNbFreeFrames(), free - int32_t(kept.size()));  // a frame per one-frame clip
  expectReferencesMatchHolders();
}

const MatteEndCase MatteEndCases[] = {
    {"DiscardFrontMatteCanvas", PaintEndDiscard, PAINT_FRONT_MATTE_CLIP, false},
    {"DiscardFrontMatteCanvasAndMask", PaintEndDiscard, PAINT_FRONT_MATTE_CLIP, true},
    {"DiscardFrontBackMatteCanvas", PaintEndDiscard, PAINT_FRONT_BACK_MATTE_CLIP, false},
    {"DiscardFrontBackMatteCanvasAndMask", PaintEndDiscard, PAINT_FRONT_BACK_MATTE_CLIP, true},
    {"KeepCurrentFrontMatteCanvas", PaintEndKeepCurrent, PAINT_FRONT_MATTE_CLIP, false},
    {"KeepCurrentFrontMatteCanvasAndMask", PaintEndKeepCurrent, PAINT_FRONT_MATTE_CLIP, true},
    {"KeepCurrentFrontBackMatteCanvas", PaintEndKeepCurrent, PAINT_FRONT_BACK_MATTE_CLIP, false},
    {"KeepCurrentFrontBackMatteCanvasAndMask", PaintEndKeepCurrent, PAINT_FRONT_BACK_MATTE_CLIP, true},
};
INSTANTIATE_TEST_SUITE_P(Paint, PaintEndingInAMatteMode, ::testing::ValuesIn(MatteEndCases),
                         [](const ::testing::TestParamInfo<MatteEndCase>& i) { return std::string(i.param.name); });

TEST_F(PaintEnding, ADeclinedConfirmationDeletesNothingAndStaysInPaint) {
  inputs(PAINT_FRONT_MATTE_CLIP, 5, 4);
  enter(2);
  paintCanvas(0x40);
  paintMask(0x80);
  PaintSaveCurrentFrame();
  const int16_t clips = Reel[0].ClipCount;
  for (int16_t variant : {PaintEndDiscard, PaintEndKeepCurrent}) {
    answer(false);
    end(variant);
    EXPECT_EQ(Reel[0].ClipCount, clips);
    EXPECT_EQ(DestinationClipAllocated + MaskClipAllocated, 2);
    EXPECT_EQ(item_.TitleCurrent, variant);  // not ended: the title stays
  }
}

// Discard and Keep Current ask first: declined, the session is as it was, not half-ended.
// Store and Keep Current on a partition with no free frame are refused the same way. A roll
// committed on the canvas stays applied, the page shown (the paint page or the graphics page)
// stays, and so do the paint cursor and the menu; confirmed, or with a frame given back,
// paint ends as it would have.
struct DeclinedEndCase {
  const char* name;
  int16_t variant;
  bool graphics;  // the graphics page shown, else the paint page
  bool full;      // confirmed, but refused for want of a free frame
};
void PrintTo(const DeclinedEndCase& c, std::ostream* os) { *os << c.name; }

class PaintEndingDeclined : public PaintEnding, public ::testing::WithParamInterface<DeclinedEndCase> {
 protected:
  Keep<NumericRecord> krx{PaintRollXNumeric}, kry{PaintRollYNumeric};
  Keep<int32_t> kax{PaintRollAppliedX}, kay{PaintRollAppliedY}, kshown{PaintDisplayMenu}, kgeometry{paintGeometryMenu};
};

TEST_P(PaintEndingDeclined, LeavesTheSessionAsItWasAndEndsOnceConfirmed) {
  const DeclinedEndCase& c = GetParam();
  inputs(PAINT_FRONT_CLIP, 5);
  enter(2);
  PaintRollAppliedX = PaintRollAppliedY = 0;
  PaintRollXNumeric.Value = PaintRollYNumeric.Value = 0;
  PaintRollYNumeric.Value = 1;
  PaintRollY(NUMERIC_ENDED);
  ASSERT_EQ(PaintRollAppliedY, 1);
  if (c.graphics) {
    PaintGraphics();
    ASSERT_EQ(paintGeometryMenu, 1);
  }
  const int32_t page = PaintMenu, shown = PaintDisplayMenu, geometry = paintGeometryMenu;
  const int16_t clips = Reel[0].ClipCount;

  if (c.full) {
    leaveFree(0);
    answer(true);
    EXPECT_EQ(RaisedError([&] { end(c.variant); }), PaintErrorNoFreeFrame);
    EXPECT_EQ(getNbFreeFrames(), 0);
  } else {
    answer(false);
    end(c.variant);
  }
  EXPECT_EQ(PaintRollAppliedY, 1) << "the roll was taken back";
  EXPECT_EQ(PaintRollYNumeric.Value, 1);
  EXPECT_EQ(PaintMenu, page);
  EXPECT_EQ(PaintDisplayMenu, shown);
  EXPECT_EQ(paintGeometryMenu, geometry) << "the graphics page was left";
  EXPECT_EQ(CursorFunction, PaintCursorFunction);
  EXPECT_EQ(MenuCurrent, 2);
  EXPECT_EQ(item_.TitleCurrent, c.variant);
  EXPECT_EQ(Reel[0].ClipCount, clips);

  if (c.full) releaseOneHeld();
  answer(true);
  end(c.variant);
  EXPECT_EQ(MenuCurrent, 1);
  EXPECT_EQ(CursorFunction, nullptr);
  EXPECT_EQ(PaintRollAppliedX + PaintRollAppliedY, 0);
  EXPECT_EQ(paintGeometryMenu, 0);
  EXPECT_EQ(item_.TitleCurrent, PaintEndStore);
  expectReferencesMatchHolders();
}

const DeclinedEndCase DeclinedEndCases[] = {
    {"DiscardOnThePaintPage", PaintEndDiscard, false, false},
    {"DiscardOnTheGraphicsPage", PaintEndDiscard, true, false},
    {"KeepCurrentOnThePaintPage", PaintEndKeepCurrent, false, false},
    {"KeepCurrentOnTheGraphicsPage", PaintEndKeepCurrent, true, false},
    {"StoreWithNoFreeFrameOnThePaintPage", PaintEndStore, false, true},
    {"StoreWithNoFreeFrameOnTheGraphicsPage", PaintEndStore, true, true},
    {"KeepCurrentWithNoFreeFrameOnThePaintPage", PaintEndKeepCurrent, false, true},
    {"KeepCurrentWithNoFreeFrameOnTheGraphicsPage", PaintEndKeepCurrent, true, true},
};
INSTANTIATE_TEST_SUITE_P(Paint, PaintEndingDeclined, ::testing::ValuesIn(DeclinedEndCases),
                         [](const ::testing::TestParamInfo<DeclinedEndCase>& i) { return std::string(i.param.name); });

// Entering with no clip on a destination reel that cannot take one more clip fails, and the
// blank reference frame it took goes back.
TEST_F(PaintEnding, ANoClipEntryOnAFullReelGivesItsReferenceFrameBack) {
  inputs(PAINT_NO_CLIP, 0);
  while (Reel[DestinationReel].ClipCount < ReelClipLimit) ReelDoAllocateClip(DestinationReel, 0, -1);
  const int32_t free = getNbFreeFrames();
  EXPECT_NE(RaisedError([&] { enter(); }), 0);
  EXPECT_EQ(getNbFreeFrames(), free) << "the reference frame stays taken";
  EXPECT_EQ(paintNoClipRefFrameAllocated, 0);
  for (int16_t c = Reel[DestinationReel].ClipCount; c-- > 0;) ClipDoDelete(DestinationReel, c);
}

TEST_F(PaintEnding, KeepCurrentLeavesOneFrameClips) {
  inputs(PAINT_FRONT_MATTE_CLIP, 5, 4);
  enter(3);
  paintCanvas(0x40);
  paintMask(0x80);
  answer(true);
  end(PaintEndKeepCurrent);
  ASSERT_EQ(Reel[0].ClipCount, 4);  // front, matte and the two one-frame clips
  std::vector<int> firstBytes;
  for (int16_t c = 0; c < Reel[0].ClipCount; ++c)
    if (Clip[0][c]->Frames == 1) firstBytes.push_back(stored(Clip[0][c]->Frame[0].No)[0]);
  std::sort(firstBytes.begin(), firstBytes.end());
  EXPECT_EQ(firstBytes, (std::vector<int>{0x40, 0x80}));  // the canvas and the grey mask
  EXPECT_EQ(DestinationClipAllocated + MaskClipAllocated, 0);
  expectReferencesMatchHolders();
}

// A roll committed on the canvas, then paint ended storing or keeping the current frame: what
// is kept is the frame as it was before the roll, and no roll is left counted.
class PaintEndingAfterARoll : public PaintEnding, public ::testing::WithParamInterface<int16_t> {
 protected:
  Keep<NumericRecord> krx{PaintRollXNumeric}, kry{PaintRollYNumeric};
  Keep<int32_t> kax{PaintRollAppliedX}, kay{PaintRollAppliedY};
};

TEST_P(PaintEndingAfterARoll, KeepsTheFrameUnrolled) {
  const bool store = GetParam() == PaintEndStore;
  inputs(PAINT_FRONT_CLIP, 5);
  enter(2);
  PaintRollAppliedX = PaintRollAppliedY = 0;
  PaintRollXNumeric.Value = PaintRollYNumeric.Value = 0;
  Picture before(bytes());
  IP_PixSizeChange_Buffer(PaintDestination, before.data(), 32, 24);
  PaintRollYNumeric.Value = 1;
  PaintRollY(NUMERIC_ENDED);
  ASSERT_EQ(PaintRollAppliedY, 1);
  if (!store) answer(true);
  end(GetParam());
  const ClipStruct* kept = store ? DestinationClipPtr : lastClip(0);
  ASSERT_NE(kept, nullptr);
  ASSERT_EQ(kept->Frames, store ? 5 : 1);
  EXPECT_TRUE(stored(kept->Frame[store ? 1 : 0].No) == before) << "the frame was kept rolled";
  EXPECT_EQ(PaintRollAppliedX + PaintRollAppliedY, 0);
  EXPECT_EQ(PaintRollXNumeric.Value + PaintRollYNumeric.Value, 0);
  expectReferencesMatchHolders();
}

INSTANTIATE_TEST_SUITE_P(Paint, PaintEndingAfterARoll, ::testing::Values(PaintEndStore, PaintEndKeepCurrent),
                         [](const ::testing::TestParamInfo<int16_t>& i) {
                           return std::string(i.param == PaintEndStore ? "Store" : "KeepCurrent");
                         });

TEST_F(PaintEnding, AFullPartitionRefusesTheStoreAndKeepsBothFlags) {
  inputs(PAINT_FRONT_MATTE_CLIP, 5, 4);
  enter(2);
  paintCanvas(0x40);
  paintMask(0x80);
  const int16_t clips = Reel[0].ClipCount;
  leaveFree(1);
  EXPECT_EQ(RaisedError([&] { end(PaintEndStore); }), PaintErrorNoFreeFrame);
  EXPECT_EQ(CanvasModified, 1);
  EXPECT_EQ(MaskModified, 1);
  EXPECT_EQ(Reel[0].ClipCount, clips);
  EXPECT_EQ(getNbFreeFrames(), 1);
  // A frame change stores with the same check.
  EXPECT_EQ(RaisedError([&] { PaintSaveCurrentFrame(); }), PaintErrorNoFreeFrame);
  EXPECT_EQ(CanvasModified + MaskModified, 2);
  releaseOneHeld();
  end(PaintEndStore);
  EXPECT_EQ(DestinationClipAllocated + MaskClipAllocated, 2);
  EXPECT_EQ(getNbFreeFrames(), 0);
  EXPECT_EQ(stored(DestinationFramePtr[1].No)[0], 0x40);
  EXPECT_EQ(stored(MaskFramePtr[1].No)[0], 0x80);
}

TEST_F(PaintEnding, KeepCurrentRefusesBeforeDeletingWhenTheOneFrameClipsWouldFindNoFrame) {
  Keep<int32_t> kshown{PaintDisplayMenu}, kgeometry{paintGeometryMenu};
  inputs(PAINT_FRONT_MATTE_CLIP, 5, 4);
  enter(2);
  // Result clips made by growing the count: every entry shows an input frame.
  PaintFramesNumeric.Value = 6;
  PaintExtendDestinationClip();
  PaintExtendMaskClip();
  PaintGraphics();
  ASSERT_EQ(paintGeometryMenu, 1);
  const int32_t page = PaintMenu, shown = PaintDisplayMenu;
  const int16_t clips = Reel[0].ClipCount;
  leaveFree(0);
  answer(true);
  EXPECT_EQ(RaisedError([&] { end(PaintEndKeepCurrent); }), PaintErrorNoFreeFrame);
  EXPECT_EQ(Reel[0].ClipCount, clips);
  EXPECT_EQ(DestinationClipAllocated + MaskClipAllocated, 2);
  EXPECT_EQ(paintGeometryMenu, 1) << "the graphics page was left";
  EXPECT_EQ(PaintMenu, page);
  EXPECT_EQ(PaintDisplayMenu, shown);
  // With the frames the deletion gives back it goes through.
  releaseOneHeld();
  releaseOneHeld();
  answer(true);
  end(PaintEndKeepCurrent);
  EXPECT_EQ(Reel[0].ClipCount, clips);  // two one-frame clips in place of the two result clips
  expectReferencesMatchHolders();
}

// A desktop save while painting shields the result clips' frames: deleting a clip then
// frees none of its shielded frames, so Keep Current must count only the others. Refused,
// both result clips and their painted frames stay; once enough frames are free the same
// end goes through with the painted pictures.
struct ShieldedKeepCase {
  const char* name;
  bool mask;                      // the mask painted and stored too
  bool shieldCanvas, shieldMask;  // which result clips' frames the save shielded
  int32_t free;
  bool refused;
};
void PrintTo(const ShieldedKeepCase& c, std::ostream* os) { *os << c.name; }

class PaintEndingAfterADesktopSave : public PaintEnding, public ::testing::WithParamInterface<ShieldedKeepCase> {};

TEST_P(PaintEndingAfterADesktopSave, KeepCurrentCountsOnlyTheFramesDeletingFrees) {
  const ShieldedKeepCase& c = GetParam();
  inputs(PAINT_FRONT_MATTE_CLIP, 5, 4);
  enter(2);
  paintCanvas(0x40);
  if (c.mask) paintMask(0x80);
  PaintSaveCurrentFrame();
  ASSERT_EQ(DestinationClipAllocated + MaskClipAllocated, c.mask ? 2 : 1);
  ClipStruct* const canvasClip = DestinationClipPtr;
  ClipStruct* const maskClip = c.mask ? MaskClipPtr : nullptr;
  const int32_t painted = canvasClip->Frame[1].No;
  const int32_t paintedMask = maskClip ? maskClip->Frame[1].No : -1;
  for (const auto& [clip, shield] : {std::pair{canvasClip, c.shieldCanvas}, std::pair{maskClip, c.shieldMask}})
    if (clip && shield) shieldFrames(entries(clip).data(), clip->Frames);
  const int16_t clips = Reel[0].ClipCount;
  leaveFree(c.free);
  answer(true);
  const std::vector<int> kept = c.mask ? std::vector<int>{0x40, 0x80} : std::vector<int>{0x40};
  if (c.refused) {
    EXPECT_EQ(RaisedError([&] { end(PaintEndKeepCurrent); }), PaintErrorNoFreeFrame);
    EXPECT_EQ(Reel[0].ClipCount, clips);
    EXPECT_EQ(std::count(Clip[0], Clip[0] + Reel[0].ClipCount, canvasClip), 1) << "the painted result clip is gone";
    EXPECT_EQ(DestinationClipAllocated + MaskClipAllocated, c.mask ? 2 : 1);
    EXPECT_EQ(getNbFreeFrames(), c.free) << "nothing was taken or given back";
    EXPECT_EQ(getFrameRef(painted), 1);
    EXPECT_EQ(stored(painted)[0], 0x40);
    if (maskClip) {
      EXPECT_EQ(stored(paintedMask)[0], 0x80);
    }
    while (getNbFreeFrames() < int32_t(kept.size())) releaseOneHeld();
    answer(true);
  }
  end(PaintEndKeepCurrent);
  EXPECT_EQ(Reel[0].ClipCount, clips);  // a one-frame clip in place of each result clip
  EXPECT_EQ(DestinationClipAllocated + MaskClipAllocated, 0);
  std::vector<int> firstBytes;
  for (int16_t k = int16_t(clips - int16_t(kept.size())); k < Reel[0].ClipCount; ++k) {
    ASSERT_EQ(Clip[0][k]->Frames, 1) << "clip " << k;
    firstBytes.push_back(stored(Clip[0][k]->Frame[0].No)[0]);
  }
  EXPECT_EQ(firstBytes, kept);
  expectReferencesMatchHolders();
}

const ShieldedKeepCase ShieldedKeepCases[] = {
    {"CanvasShieldedNoFreeFrame", false, true, false, 0, true},
    {"CanvasAndMaskShieldedOneFreeFrame", true, true, true, 1, true},
    {"CanvasAndMaskShieldedNoFreeFrame", true, true, true, 0, true},
    {"OnlyTheMaskShieldedOneFreeFrame", true, false, true, 1, false},
};
INSTANTIATE_TEST_SUITE_P(Paint, PaintEndingAfterADesktopSave, ::testing::ValuesIn(ShieldedKeepCases),
                         [](const ::testing::TestParamInfo<ShieldedKeepCase>& i) { return std::string(i.param.name); });

// A store whose first write from then on fails: every frame paint took for it stays named by
// an entry of a clip, and a store in place of an entry leaves that entry's picture.
class PaintStoreFailingAWrite;
struct FailedWriteCase {
  const char* name;
  std::function<void(PaintStoreFailingAWrite&)> prepare;  // while the store writes
  std::function<void(PaintStoreFailingAWrite&)> act;      // whose first write fails
  bool keepsEntries;  // every entry of a clip names a frame some entry named before
};
void PrintTo(const FailedWriteCase& c, std::ostream* os) { *os << c.name; }

class PaintStoreFailingAWrite : public PaintEnding, public ::testing::WithParamInterface<FailedWriteCase> {
 public:
  using PaintEnding::end;
};

TEST_P(PaintStoreFailingAWrite, LeavesNoFrameOutsideAClip) {
  const FailedWriteCase& c = GetParam();
  inputs(PAINT_FRONT_CLIP, 5);
  enter(2);
  c.prepare(*this);
  ASSERT_EQ(FramesNoEntryNames(), 0);
  const auto entries = [] {
    std::vector<int32_t> all;
    for (int16_t r = 0; r < ReelCount; ++r)
      for (int16_t n = 0; n < Reel[r].ClipCount; ++n)
        for (int32_t i = 0; i < Clip[r][n]->Frames; ++i) all.push_back(Clip[r][n]->Frame[i].No);
    return all;
  };
  const std::vector<int32_t> before = entries();
  {
    const FileSizeLimit full(1);
    EXPECT_EQ(RaisedError([&] { c.act(*this); }), 116);
  }
  EXPECT_EQ(FramesNoEntryNames(), 0) << "a frame paint took is held by no clip";
  if (c.keepsEntries) {
    for (int32_t no : entries()) {
      EXPECT_NE(std::find(before.begin(), before.end(), no), before.end())
          << "an entry names frame " << no << ", which the failed write left unwritten";
    }
  }
}

const FailedWriteCase FailedWriteCases[] = {
    // The canvas goes to a fresh frame in place of the front's in the result clip.
    {"StoreOfAPaintedCanvas", [](PaintStoreFailingAWrite& f) { f.paintCanvas(0x40); },
     [](PaintStoreFailingAWrite&) { PaintSaveCurrentFrame(); }, true},
    // The canvas stored already: Keep Current writes only its one-frame clip.
    {"KeepCurrentsOneFrameClip",
     [](PaintStoreFailingAWrite& f) {
       f.paintCanvas(0x40);
       PaintSaveCurrentFrame();
       f.answer(true);
     },
     [](PaintStoreFailingAWrite& f) { f.end(PaintEndKeepCurrent); }, false},
};
INSTANTIATE_TEST_SUITE_P(Paint, PaintStoreFailingAWrite, ::testing::ValuesIn(FailedWriteCases),
                         [](const ::testing::TestParamInfo<FailedWriteCase>& i) { return std::string(i.param.name); });

TEST_F(PaintEnding, TheParkedFramesAreReadAndWrittenOnlyWhenBroughtIn) {
  // Frames 0, 1 and 2 hold the save picture, saved mask and mask.
  const Picture save = picture(0x21), maskSave = picture(0x31), mask = picture(0x41);
  Picture copy = save;
  WriteFrame(0, copy.data());
  copy = maskSave;
  WriteFrame(1, copy.data());
  copy = mask;
  WriteFrame(2, copy.data());
  inputs(PAINT_FRONT_CLIP, 3);
  enter(1);
  EXPECT_EQ(PaintSaveInMemory + PaintMaskSaveInMemory, 0);
  EXPECT_EQ(PaintMaskInMemory, 1);
  Picture want(bytes());
  IP_PixSizeChange_Buffer(PaintMask, want.data(), 32, 24);
  EXPECT_EQ(want, Picture(mask.begin(), mask.begin() + std::ptrdiff_t(bytes())));
  paintMask(0x90);
  end(PaintEndStore);
  EXPECT_EQ(stored(0), Picture(save.begin(), save.begin() + std::ptrdiff_t(bytes())));
  EXPECT_EQ(stored(1), Picture(maskSave.begin(), maskSave.begin() + std::ptrdiff_t(bytes())));
  EXPECT_EQ(stored(2)[0], 0x90);
}

TEST_F(PaintEnding, ReverseMaskStoresTheSameBytesEachTime) {
  inputs(PAINT_FRONT_MATTE_CLIP, 5, 4);
  enter(3);
  PaintReverseMask = 1;
  PaintFrameLock = 1;
  paintMask(0x30);
  const Picture live(PaintMask, PaintMask + size_t(FrameBufferSize));
  PaintSaveCurrentFrame();
  const Picture first = stored(MaskFramePtr[2].No);
  MaskModified = 1;
  PaintSaveCurrentFrame();
  EXPECT_EQ(stored(MaskFramePtr[2].No), first);
  EXPECT_EQ(Picture(PaintMask, PaintMask + size_t(FrameBufferSize)), live);  // the live mask is never inverted
  EXPECT_EQ(first[0], uint8_t(~0x30));
  EXPECT_EQ(first[3], uint8_t(~0x31));
}

TEST_F(PaintEnding, StoreWithReverseMaskReversesTheWholeMaskClip) {
  inputs(PAINT_FRONT_MATTE_CLIP, 5, 4);
  enter(2);
  PaintReverseMask = 1;
  paintMask(0x30);
  const std::vector<int32_t> matteFrames = entries(MatteClipPtr);
  end(PaintEndStore);
  ASSERT_EQ(MaskClipAllocated, 1);
  ASSERT_NE(MaskClipPtr, nullptr);
  const std::vector<int32_t> mask = entries(MaskClipPtr);
  ASSERT_EQ(mask.size(), 5u);
  for (size_t k = 0; k < mask.size(); ++k) {
    SCOPED_TRACE(k);
    EXPECT_FALSE(PaintClipHasFrame(mask[k], MatteClipPtr));
    const Picture m = stored(mask[k]);
    if (k == 1) {
      EXPECT_EQ(m[0], 0x30);  // stored un-reversed, then reversed with the clip
      continue;
    }
    const Picture matte = stored(matteFrames[k < 4 ? k : 3]);
    for (size_t i : {size_t(0), size_t(1), bytes() / 2, bytes() - 1}) EXPECT_EQ(m[i], uint8_t(~matte[i])) << i;
  }
  EXPECT_EQ(mask[3], mask[4]);  // one copy of the matte frame both showed, reversed once
  expectReferencesMatchHolders();
}

TEST_F(PaintEnding, IndirectEntryPaintsTheCallersBufferAndMakesNoClip) {
  inputs(PAINT_FRONT_CLIP, 3);
  const int16_t clips = Reel[0].ClipCount;
  const int32_t free = getNbFreeFrames();
  std::vector<uint8_t> buffer(size_t(FrameBufferSize), 0x11);
  TileCurrent = 3;
  PaintIndirect(buffer.data(), nullptr, 4, 8);
  EXPECT_EQ(PaintDestination, buffer.data());
  EXPECT_EQ(PaintFront, FrameB);
  EXPECT_EQ(PaintBack, FrameB);
  EXPECT_EQ(PaintFrameNumeric.Value, 4);
  EXPECT_EQ(PaintFrameNumeric.Max, 8);
  EXPECT_EQ(PaintFramesNumeric.Value, 8);
  EXPECT_EQ(PaintFramesNumeric.Min, 8);
  EXPECT_EQ(TileCurrent, 1);
  EXPECT_EQ(paintSavedTile, 3);
  EXPECT_EQ(buffer[0], 0x11);  // nothing loaded
  EXPECT_EQ(CursorFunction, PaintCursorFunction);
  EXPECT_EQ(Reel[0].ClipCount, clips);
  EXPECT_EQ(getNbFreeFrames(), free);
}

// An entry selects the current brush, the paint page's entry with the paint spacing; the first
// ghost pass after Same selects the brush again.
TEST_F(PaintEnding, EntriesAndSameSelectTheCurrentBrush) {
  Keep<int16_t> kbrush{PaintBrush}, kprevious{PreviousPaintBrush};
  Keep<int32_t> kspacing{PaintSpacing}, kpointer{PointerSpacing}, kpending{paintSameBrushPending};
  PaintBrush = 0;
  PaintSpacing = 3;
  inputs(PAINT_FRONT_CLIP, 3);
  PreviousPaintBrush = -1, PointerSpacing = 0;
  enter(1);
  EXPECT_EQ(PreviousPaintBrush, 0) << "selected on entry";
  EXPECT_EQ(PointerFlowGetSpacing(), 3);
  PreviousPaintBrush = -1;
  paintSameBrushPending = 1;
  PaintCanvasGhost(0);
  EXPECT_EQ(paintSameBrushPending, 0);
  EXPECT_EQ(PreviousPaintBrush, 0) << "selected again after Same";
  end(PaintEndKeepStored);

  std::vector<uint8_t> buffer(size_t(FrameBufferSize), 0x11);
  PreviousPaintBrush = -1;
  PaintIndirect(buffer.data(), nullptr, 1, 3);
  EXPECT_EQ(PreviousPaintBrush, 0) << "selected on an indirect entry";
}

TEST(PaintClipSelect, AChangedModeRestartsAPickInProgress) {
  paint_test::Keep<int32_t> kmode(PaintClipSelect), kreset(ClipSelectResetFlag);
  paint_test::Keep<int16_t> kmask(paintClipSelectMask);
  struct Case {
    int16_t before;
    int32_t mode;
    int16_t mask;
    int32_t reset;
  } cases[] = {{0x21, PAINT_FRONT_BACK_MATTE_CLIP, 0x27, 1},
               {0x23, PAINT_FRONT_BACK_CLIP, 0x23, 0},   // the same mask: nothing to restart
               {-1, PAINT_NO_CLIP, 0x20, 0},             // PaintSame's pick of the destination alone
               {0x27, PAINT_FRONT_MATTE_CLIP, 0x25, 1}};
  for (const Case& c : cases) {
    paintClipSelectMask = c.before;
    PaintClipSelect = c.mode;
    ClipSelectResetFlag = 0;
    PaintClipSelectChanged();
    EXPECT_EQ(paintClipSelectMask, c.mask) << c.mode;
    EXPECT_EQ(ClipSelectResetFlag, c.reset) << c.mode;
  }
}

// The clip dump of each mode after a painted store, against its golden text.
class ClipDump : public PaintClipFixture, public ::testing::WithParamInterface<int32_t> {};

TEST_P(ClipDump, MatchesTheGoldenText) {
  const int32_t mode = GetParam();
  const bool matte = mode == PAINT_FRONT_MATTE_CLIP || mode == PAINT_FRONT_BACK_MATTE_CLIP;
  const bool back = mode == PAINT_FRONT_BACK_CLIP || mode == PAINT_FRONT_BACK_MATTE_CLIP;
  inputs(mode, 3, matte ? 2 : 0, back ? 3 : 0);
  enter(2);
  paintCanvas(0x40);
  if (matte) paintMask(0x80);
  PaintSaveCurrentFrame();
  ::testing::internal::CaptureStdout();
  p_printPaintClips();
  const std::string out = ::testing::internal::GetCapturedStdout();
  const std::string path = ZELKO_SOURCE_PATH("/tests/paint/golden/clip_dump_") + std::to_string(mode) + ".txt";
  std::ifstream in(path);
  std::stringstream golden;
  golden << in.rdbuf();
  EXPECT_EQ(out, golden.str()) << path;
  if (out != golden.str()) {
    // The text printed, to compare or take as the new golden.
    std::ofstream(std::string(ZELKO_TEST_TMP) + "/clip_dump_" + std::to_string(mode) + ".txt") << out;
  }
}

INSTANTIATE_TEST_SUITE_P(Paint, ClipDump, ::testing::Values(0, 1, 2, 3, 4));

}  // namespace
