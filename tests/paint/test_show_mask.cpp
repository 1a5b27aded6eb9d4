// The show and mask controls: saving and restoring the picture or the mask by mask mode and Alt,
// mask drawing and mask use with the show state they keep, the show image and its fallbacks,
// the automatic mask, and the reversal of the mask clip over a file-backed store.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>

#include "base/message.h"
#include "imgproc/ip.h"
#include "imgproc/ip_colour.h"
#include "paint/lookup.h"
#include "platform/bytes/pixel.h"
#include "tests/paint/clip_fixture.h"
#include "tests/paint/pen_fixture.h"
#include "tests/paint/show_fixture.h"
#include "tests/support/test_tmp.h"

namespace {

using show_test::ShowScreen;
using Bytes = frame_screen::Bytes;

class ShowMask : public ShowScreen {};

// The automatic mask's colour picks store the screen pixel under the next press into their
// palette words with red, green and blue in place.
TEST_F(ShowMask, AutoMaskColourPicksStoreTheScreenPixelUnderThePress) {
  paint_test::UseScriptedPen();
  PointerInit();
  const uint32_t packed = 0xFF306090;  // every channel different
  fillPlane(SRC_FRONT, Bytes(uniform(packed)));
  for (int32_t word : {PaintAutoMaskWord1, PaintAutoMaskWord2}) {
    SCOPED_TRACE(word);
    paint_test::ScriptedPen::script = {{2, 3, 0}, {2, 3, 1000}};
    if (word == PaintAutoMaskWord1)
      PaintAutoMaskColour1();
    else
      PaintAutoMaskColour2();
    EXPECT_EQ(px::load32(Palette + size_t(word) * 4) & 0x00FFFFFFu, packed & 0x00FFFFFFu);
  }
  PointerUnInit();
  PointerNap = sginap;
}

// How the image that reaches the target is made from the source.
enum class Grey { None, Spread, Luma };

struct SaveCase {
  const char* name;
  int32_t mode;
  bool alt;
  bool restore;
  ShowScreen::Buffer source, target;
  Grey grey;
  int32_t* flag;  // set to 1 by the action
};

TEST_F(ShowMask, SaveAndRestoreMoveTheBufferTheModeAndAltName) {
  using B = ShowScreen::Buffer;
  const SaveCase cases[] = {
      {"SavePicture", 0, false, false, B::Destination, B::Save, Grey::None, &PaintSaveInMemory},
      {"SavePictureAsMask", 0, true, false, B::Destination, B::MaskSave, Grey::None, &PaintMaskSaveInMemory},
      {"SavePictureInMaskUse", 2, false, false, B::Destination, B::Save, Grey::None, &PaintSaveInMemory},
      {"SavePictureAsMaskInMaskUse", 2, true, false, B::Destination, B::MaskSave, Grey::None,
       &PaintMaskSaveInMemory},
      {"SaveMask", 1, false, false, B::Mask, B::MaskSave, Grey::Spread, &PaintMaskSaveInMemory},
      {"SaveMaskAsPicture", 1, true, false, B::Mask, B::Save, Grey::Spread, &PaintSaveInMemory},
      {"RestorePicture", 0, false, true, B::Save, B::Destination, Grey::None, &CanvasModified},
      {"RestorePictureFromMask", 0, true, true, B::MaskSave, B::Destination, Grey::None, &CanvasModified},
      {"RestorePictureInMaskUse", 2, false, true, B::Save, B::Destination, Grey::None, &CanvasModified},
      {"RestoreMask", 1, false, true, B::MaskSave, B::Mask, Grey::Luma, &MaskModified},
      {"RestoreMaskFromPicture", 1, true, true, B::Save, B::Mask, Grey::Luma, &MaskModified},
  };
  for (const SaveCase& c : cases) {
    SCOPED_TRACE(c.name);
    reset();
    MaskMode = c.mode;
    *c.flag = 0;
    Bytes want[Buffers];
    for (int i = 0; i < Buffers; ++i) want[i] = b_[i];
    Bytes image = b_[c.source];
    if (c.grey == Grey::Spread) {
      p_monochromeMask(image.data());
      want[Mask] = image;  // the mask is made grey in place before it is saved
    } else if (c.grey == Grey::Luma) {
      IP_Monochrome_Buffer32(b_[c.source].data(), image.data());
    }
    want[c.target] = image;
    if (c.restore && c.target == Destination) {
      want[MaskSource] = image;
      want[UndoSave] = b_[Destination];
    }
    if (c.restore && c.target == Mask) want[UndoMaskSave] = b_[Mask];
    alt(c.alt);
    if (c.restore)
      RestorePicture();
    else
      SavePictureMask();
    alt(false);
    EXPECT_EQ(*c.flag, 1);
    if (c.grey == Grey::Luma)  // the grey picture's alpha is the kernel's
      for (size_t i = 0; i < want[Mask].size(); i += 4) want[Mask][i] = b_[Mask][i];
    const char* names[Buffers] = {"destination", "mask", "save", "mask save", "mask source",
                                  "undo", "undo mask", "front", "back"};
    for (int i = 0; i < Buffers; ++i) {
      const auto bad = std::mismatch(b_[i].begin(), b_[i].end(), want[i].begin());
      EXPECT_TRUE(bad.first == b_[i].end()) << names[i] << " byte " << (bad.first - b_[i].begin()) << " is "
                                            << int(*bad.first) << ", want " << int(*bad.second);
    }
  }
}

TEST_F(ShowMask, MaskDrawTwiceAndMaskUseFromDrawingGiveTheShowBack) {
  PaintMaskSaveInMemory = 0;  // the show image may take the saved mask's memory
  PaintShow = 1;
  pick("MaskDraw");
  EXPECT_EQ(MaskMode, 1);
  EXPECT_EQ(PaintShow, 0);  // the show is off while the mask is drawn
  pick("MaskDraw");
  EXPECT_EQ(MaskMode, 0);
  EXPECT_EQ(PaintShow, 1);

  pick("MaskDraw");
  ASSERT_EQ(MaskMode, 1);
  pick("MaskUse");
  EXPECT_EQ(MaskMode, 2);
  EXPECT_EQ(PaintShow, 1);
  EXPECT_TRUE(b_[MaskSource] == b_[Destination]);
  pick("MaskUse");
  EXPECT_EQ(MaskMode, 0);
  EXPECT_EQ(PaintShow, 1);  // leaving mask use keeps the show as it is
}

TEST_F(ShowMask, ShowImageComesFromItsSourceOrFallsBackAtTheFirstFrame) {
  struct Case {
    int32_t source;
    Buffer want;  // Buffers: the show buffer keeps what it held
  };
  // Frame 1 has no frame before it; in this fixture there is no clip to give any frame.
  const Case cases[] = {{0, Buffers}, {1, Destination}, {2, Destination}, {3, Front}, {4, Front},
                        {5, Front},   {6, Front},       {7, Front},       {8, Front}, {9, Save}};
  PaintMaskSaveInMemory = 0;  // the show image may take the saved mask's memory
  for (const Case& c : cases) {
    SCOPED_TRACE(c.source);
    const Bytes before = b_[MaskSave];
    PaintShowSource = c.source;
    PaintShowLoad();
    EXPECT_TRUE(b_[MaskSave] == (c.want == Buffers ? before : b_[c.want]));
    std::fill(b_[MaskSave].begin(), b_[MaskSave].end(), uint8_t(c.source));
  }
}

TEST_F(ShowMask, ReverseMaskInvertsTheMaskAndTurnsItselfOffUnlessLocked) {
  for (int32_t lock : {0, 1}) {
    SCOPED_TRACE(lock);
    PaintReverseMaskLock = lock;
    const Bytes before = b_[Mask];
    pick("PaintReverseMask");
    for (size_t i = 0; i < before.size(); ++i) ASSERT_EQ(b_[Mask][i], uint8_t(~before[i])) << i;
    EXPECT_EQ(PaintReverseMask, lock);
    EXPECT_EQ(MaskModified, 1);
    EXPECT_TRUE(b_[MaskSource] == b_[Destination]);
    PaintReverseMask = 0;
  }
  PaintReverseMask = 1;
  pick("PaintReverseMaskLock");
  EXPECT_EQ(PaintReverseMask, 0);
}

// The automatic mask is the matte of the luma range of palette words 254 and 255, inverted
// when word 255 is the darker one.
TEST_F(ShowMask, AutoMaskIsTheMatteOfTheLumaRangeOfTheTwoColours) {
  auto luma = [](uint32_t c) {
    return int(0.299 * double(c & 0xFF) + 0.587 * double(c >> 8 & 0xFF) + 0.114 * double(c >> 16 & 0xFF));
  };
  const uint32_t dark = 0x00204060, light = 0x00D0C0B0;
  struct Case {
    uint32_t colour1, colour2;
    int32_t gain;
    bool inverted;
  };
  for (const Case& c : {Case{dark, light, 100, false}, Case{light, dark, 100, true}, Case{dark, light, 250, false}}) {
    SCOPED_TRACE(c.gain + (c.inverted ? 1000 : 0));
    px::store32(Palette + 254 * 4, c.colour1);
    px::store32(Palette + 255 * 4, c.colour2);
    PaintAutoGainNumeric.Value = c.gain;
    const int lo = std::min(luma(c.colour1), luma(c.colour2)), hi = std::max(luma(c.colour1), luma(c.colour2));
    Bytes rgb(b_[Destination].size()), matte(b_[Destination].size());
    IP_PixSizeChange_Buffer(b_[Destination].data(), rgb.data(), 32, 24);
    AutoMatte(rgb.data(), matte.data(), float(lo), float(hi), float(c.gain));
    const Bytes oldMask = b_[Mask];
    PaintAutoMask();
    EXPECT_TRUE(b_[UndoMaskSave] == oldMask);
    EXPECT_TRUE(b_[MaskSource] == b_[Destination]);
    EXPECT_EQ(MaskModified, 1);
    int bad = 0;
    for (size_t i = 0; i < size_t(FramePixelSize) && bad < 4; ++i) {
      const uint8_t m = c.inverted ? uint8_t(~matte[i * 3]) : matte[i * 3];
      const uint32_t got = px::load32(&b_[Mask][i * 4]);
      for (int ch = 0; ch < 3; ++ch)
        if (int(got >> (8 * ch) & 0xFF) != m) ADD_FAILURE() << "pixel " << i << " channel " << ch, ++bad;
    }
  }
}

using paint_clips::PaintClipFixture;
using paint_clips::ScriptedPen;

class MaskClipReversal : public PaintClipFixture {
 protected:
  // Enters paint on a front clip with a matte; the mask clip made and given its own frames.
  void maskClip(int32_t frames) {
    inputs(PAINT_FRONT_MATTE_CLIP, frames, frames);
    enter(1);
    PaintAllocateMaskClip();
    PaintDetachMaskClip();
    ASSERT_EQ(MaskClipAllocated, 1);
    ASSERT_EQ(MaskClipPtr->Frames, frames);
  }
  std::vector<Picture> storedMasks() {
    std::vector<Picture> v;
    for (int32_t k = 0; k < MaskClipPtr->Frames; ++k) v.push_back(stored(MaskFramePtr[k].No));
    return v;
  }
  static bool inverse(const Picture& a, const Picture& b) {
    for (size_t i = 0; i < bytes(); ++i)
      if (a[i] != uint8_t(~b[i])) return false;
    return true;
  }
};

TEST_F(MaskClipReversal, AFrameNamedTwiceIsInvertedOnce) {
  maskClip(3);
  // Entry 2 names the frame of entry 0 too.
  incFrameRef(MaskFramePtr[0].No);
  decFrameRef(MaskFramePtr[2].No);
  MaskFramePtr[2].No = MaskFramePtr[0].No;
  const std::vector<Picture> before = storedMasks();
  p_reverseMaskClip(0, 0);
  const std::vector<Picture> after = storedMasks();
  for (size_t k = 0; k < after.size(); ++k) EXPECT_TRUE(inverse(after[k], before[k])) << k;

  // Reversed again with its progress shown, the clip is back as it was and the box reads all
  // three entries done, the last one included though it showed no line of its own.
  MessageRead(ZELKO_SOURCE_PATH("/home/bin/res/message.res"));
  p_reverseMaskClip(1, 0);
  EXPECT_TRUE(storedMasks() == before);
  EXPECT_EQ(std::string(MessageBuffer).rfind("Paint : 3 frames, 3 done", 0), 0u) << MessageBuffer;
}

TEST_F(MaskClipReversal, APressStopsTheRunAndKeepsWhatWasInverted) {
  MessageRead(ZELKO_SOURCE_PATH("/home/bin/res/message.res"));
  maskClip(4);
  const std::vector<Picture> before = storedMasks();
  // Released at the start, still up after the first frame, pressed after the second.
  ScriptedPen::script = {false, false, true};
  ScriptedPen::after = true;
  p_reverseMaskClip(1, 1);
  const std::vector<Picture> after = storedMasks();
  EXPECT_TRUE(inverse(after[0], before[0]));
  EXPECT_TRUE(inverse(after[1], before[1]));
  EXPECT_TRUE(after[2] == before[2]);
  EXPECT_TRUE(after[3] == before[3]);
  // The box stays on the entry the press came after.
  EXPECT_EQ(std::string(MessageBuffer).rfind("Paint : 4 frames, 2 done", 0), 0u) << MessageBuffer;
}

TEST_F(MaskClipReversal, NothingIsReversedUnderTheFrameLockOrWithoutAMatte) {
  maskClip(2);
  const std::vector<Picture> before = storedMasks();
  PaintFrameLock = 1;
  p_reverseMaskClip(0, 0);
  PaintFrameLock = 0;
  PaintClipSelect = PAINT_FRONT_CLIP;
  p_reverseMaskClip(0, 0);
  PaintClipSelect = PAINT_FRONT_MATTE_CLIP;
  EXPECT_TRUE(storedMasks() == before);
}

}  // namespace
