// Paint colour correction with the real colour module and a setup file that inverts red: the
// buffers each setup applies to, the clip modes, a failed correction, grey masks, the library
// callbacks with a setup taken and with one that cannot be read, a film frame against
// ImageMagick, the parked pictures an edit lends the colour menu, and an edit left on another
// frame.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "base/eval.h"
#include "base/library_path.h"
#include "desktop/desktop.h"
#include "frames/frames.h"
#include "shell/graphics.h"
#include "colour/colour.h"
#include "colour/corr.h"
#include "imgproc/ip_buffer.h"
#include "paint/buffers.h"
#include "paint/display.h"
#include "paint/canvas_dispatch.h"
#include "paint/correct.h"
#include "paint/cursor.h"
#include "paint/modes.h"
#include "paint/navigation.h"
#include "paint/save_buffers.h"
#include "paint/show.h"
#include "paint/brushdab.h"
#include "paint/entry.h"
#include "paint/parked.h"
#include "paint/paste.h"
#include "paint/stroke_list.h"
#include "paint/stroke_transform.h"
#include "paint/stroke_shapes.h"
#include "paint/geometry_commands.h"
#include "platform/bytes/pixel.h"
#include "shell/cursor.h"
#include "shell/library.h"
#include "shell/tile.h"
#include "shell/viewer.h"
#include "tests/support/offscreen.h"
#include "tests/paint/canvas_screen.h"
#include "tests/paint/clip_fixture.h"
#include "tests/paint/keep.h"
#include "tests/paint/menu_confirm.h"
#include "tests/paint/pen_fixture.h"
#include "tests/support/run_program.h"
#include "tests/zevezazave/fixtures.h"
#include "tests/paint/paint_volume_screen.h"
#include "zevezazave/frameRefMap.h"
#include "zevezazave/frameGeometry.h"

namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<uint8_t>;
using paint_test::Keep;

// Writes the setup that takes red levels out from 255 to 0; 1 when written.
int32_t saveInvertRed(const char* path) {
  Correction* invert = CorrAllocate("invert");
  CorrSetHistMinOutput(invert, 0, 1, 255);
  CorrSetHistMaxOutput(invert, 0, 1, 0);
  const int32_t saved = ColourIndirectSaveSetup(path, invert);
  CorrDispose(&invert);
  return saved;
}

// The colour module, started once per process. The fixtures here differ in frame and screen
// sizes, and a viewer draws buffers of the frame it was opened for: viewers opened for another
// frame or screen are opened again for this one, and the correction files take this frame size.
void startColour() {
  static bool started = false;
  if (!started) ColourInit();
  started = true;
  CorrSetCurrentResolution(FrameWidth, FrameHeight);
  for (const Viewer* v : {ColourViewerA, ColourViewerB}) {
    if (v->ImageWidth[0] != FrameWidth || v->ImageHeight[0] != FrameHeight ||
        v->WindowRight[0] != GraphicsMaxX || v->WindowTop[0] != GraphicsMaxY) {
      ColourOpenViewers();
      break;
    }
  }
}

// Canvas buffers of one frame size, the colour module started once, a colour library folder of
// the test's own with "invert-red" (red levels out 255 to 0) in it, every setup "Linear".
class PaintCorrect : public ::testing::Test {
 protected:
  explicit PaintCorrect(int w = 64, int h = 48) : W(w), H(h) {}
  const int W, H;
  Keep<int16_t> kfw{FrameWidth}, kfh{FrameHeight};
  Keep<int32_t> kpixels{FramePixelSize}, kbytes{FrameBufferSize}, kframe{FrameByteSize},
      kclips{PaintClipSelect}, ksave{PaintSaveInMemory}, kmasksave{PaintMaskSaveInMemory},
      kframeno{PaintFrameNumeric.Value};
  Keep<void*> kip{IP_Buffer};
  Keep<uint8_t*> kd{PaintDestination}, kf{PaintFront}, kb{PaintBack}, km{PaintMask},
      ks{PaintSave}, kms{PaintMaskSave}, ku{PaintUndoSave}, kum{PaintUndoMaskSave},
      kt{PaintTmp2}, ksrc{PaintMaskSource};
  std::vector<Bytes> buffers_;
  Bytes ip_;
  std::string directory_;

  void SetUp() override {
    FrameWidth = int16_t(W), FrameHeight = int16_t(H);
    FramePixelSize = W * H;
    FrameBufferSize = FramePixelSize * 4;
    FrameByteSize = FramePixelSize * 3;
    ip_.assign(size_t(FrameBufferSize), 0);
    IP_Buffer = ip_.data();
    uint8_t** roles[] = {&PaintDestination, &PaintFront, &PaintBack, &PaintMask, &PaintSave,
                         &PaintMaskSave, &PaintUndoSave, &PaintUndoMaskSave, &PaintTmp2,
                         &PaintMaskSource};
    buffers_.assign(std::size(roles), Bytes(size_t(FrameBufferSize), 0));
    for (size_t i = 0; i < std::size(roles); ++i) *roles[i] = buffers_[i].data();
    startColour();
    PaintSaveInMemory = PaintMaskSaveInMemory = 1;  // the parked pictures are in memory
    PaintFrameNumeric.Value = 1;
    PaintClipSelect = PAINT_FRONT_CLIP;
    directory_ = std::string(ZELKO_TEST_TMP) + "/correct";
    fs::create_directories(directory_);
    std::strcpy(colourDirectory_, ColourDirectory);
    std::snprintf(ColourDirectory, sizeof ColourDirectory, "%s", directory_.c_str());
    ASSERT_EQ(saveInvertRed(path("invert-red").c_str()), 1);
    p_correctResetAll();
  }
  void TearDown() override {
    p_correctResetAll();
    std::strcpy(ColourDirectory, colourDirectory_);
  }
  std::string path(const char* name) {
    char full[LibraryPathSize];
    LibraryMakePath(ColourDirectory, ColourExtension, name, full);
    return full;
  }
  // Loads the setup into the record of a buffer index as its library callback does.
  void load(int32_t index, const char* name) {
    char text[LibraryPathSize];
    std::snprintf(text, sizeof text, "%s", name);
    paintCorrectPasteLibrary[libraryOf(index)].Field.Change(text);
  }
  static int libraryOf(int32_t index) {
    const int of[6] = {3, 1, 2, 4, 5, 6};
    return of[index];
  }
  // A 32-bit picture (alpha, blue, green, red) from a seed; grey when asked.
  Bytes picture(uint32_t seed, bool grey = false) const {
    Bytes p(static_cast<size_t>(FrameBufferSize));
    uint32_t v = seed * 2654435761u + 7;
    for (int32_t i = 0; i < FramePixelSize; ++i) {
      v = v * 1103515245u + 12345u;
      uint8_t* px = &p[size_t(i) * 4];
      px[0] = 0, px[1] = uint8_t(v >> 8), px[2] = uint8_t(v >> 16), px[3] = uint8_t(v >> 24);
      if (grey) px[1] = px[2] = px[3];
    }
    return p;
  }
  static Bytes redInverted(Bytes p) {
    for (size_t i = 0; i < p.size(); i += 4) p[i + 3] = uint8_t(255 - p[i + 3]);
    return p;
  }
  Bytes get(const uint8_t* buffer) const { return Bytes(buffer, buffer + FrameBufferSize); }
  void put(uint8_t* buffer, const Bytes& p) { std::memcpy(buffer, p.data(), p.size()); }
  // The colour of every pixel, alpha left out.
  static Bytes colours(const Bytes& p) {
    Bytes out;
    for (size_t i = 0; i < p.size(); i += 4) out.insert(out.end(), p.begin() + i + 1, p.begin() + i + 4);
    return out;
  }

  char colourDirectory_[ColourDirectorySize] = {};
};

TEST_F(PaintCorrect, LinearChangesNoBufferAndTheClipModeChoosesTheBuffers) {
  uint8_t* all[] = {PaintDestination, PaintFront, PaintBack, PaintMask, PaintSave, PaintMaskSave};
  std::vector<Bytes> pictures;
  for (int i = 0; i < 6; ++i) {
    pictures.push_back(picture(uint32_t(i + 1), i == 3 || i == 5));
    put(all[i], pictures.back());
  }
  for (int32_t single = 0; single < 2; ++single)
    for (int32_t index = 0; index < 6; ++index) p_correctBuffers(1, single, index);
  for (int i = 0; i < 6; ++i) EXPECT_EQ(get(all[i]), pictures[i]) << "buffer " << i;

  // Every setup inverting red; the all-buffers call corrects by clip mode only.
  for (int32_t index = 0; index < 6; ++index) load(index, "invert-red");
  for (int i = 0; i < 6; ++i) put(all[i], pictures[i]);
  const struct {
    int32_t clips;
    bool front, back, mask;
  } modes[] = {{PAINT_FRONT_CLIP, true, false, false},
               {PAINT_FRONT_BACK_CLIP, true, true, false},
               {PAINT_FRONT_MATTE_CLIP, true, false, true},
               {PAINT_FRONT_BACK_MATTE_CLIP, true, true, true},
               {PAINT_NO_CLIP, false, false, false}};
  for (const auto& m : modes) {
    for (int i = 0; i < 6; ++i) put(all[i], pictures[i]);
    PaintClipSelect = m.clips;
    p_correctBuffers(0, 0, 0);
    EXPECT_EQ(colours(get(PaintFront)), colours(m.front ? redInverted(pictures[1]) : pictures[1]))
        << m.clips;
    EXPECT_EQ(colours(get(PaintBack)), colours(m.back ? redInverted(pictures[2]) : pictures[2]))
        << m.clips;
    EXPECT_EQ(get(PaintMask) != pictures[3], m.mask) << m.clips;
    EXPECT_EQ(get(PaintDestination), pictures[0]) << "never by the all-buffers call";
    EXPECT_EQ(get(PaintSave), pictures[4]);
    EXPECT_EQ(get(PaintMaskSave), pictures[5]);
  }
  // One buffer: the destination, save and mask save whatever the clip mode.
  PaintClipSelect = PAINT_NO_CLIP;
  p_correctBuffers(0, 1, PaintCorrectFrontIndex);
  EXPECT_EQ(get(PaintFront), pictures[1]);
  p_correctBuffers(0, 1, PaintCorrectDestIndex);
  EXPECT_EQ(colours(get(PaintDestination)), colours(redInverted(pictures[0])));
  EXPECT_EQ(get(PaintMaskSource), get(PaintDestination));
  EXPECT_EQ(get(PaintUndoSave), pictures[0]) << "the destination as it was";
  p_correctBuffers(0, 1, PaintCorrectSaveIndex);
  EXPECT_EQ(colours(get(PaintSave)), colours(redInverted(pictures[4])));
}

TEST_F(PaintCorrect, AFailedCorrectionRestoresTheDestination) {
  load(PaintCorrectDestIndex, "invert-red");
  const Bytes before = picture(9);
  put(PaintDestination, before);
  put(PaintMaskSource, picture(10));
  {
    // A nesting too deep: the colour module corrects nothing and says so.
    Keep<int32_t> depth{ColourStackDepth};
    ColourStackDepth = ColourStackSize;
    p_correctOneBuffer(1, 0, PaintCorrectDestIndex);
  }
  EXPECT_EQ(get(PaintDestination), before);
  EXPECT_EQ(get(PaintMaskSource), picture(10)) << "the mask source only follows a correction";
  p_correctOneBuffer(1, 0, PaintCorrectDestIndex);
  EXPECT_EQ(colours(get(PaintDestination)), colours(redInverted(before)));
}

TEST_F(PaintCorrect, ATintedMaskEndsGrey) {
  Correction* tint = CorrAllocate("tint");
  CorrSetHistMinOutput(tint, 0, 3, 200);  // blue lifted
  ASSERT_EQ(ColourIndirectSaveSetup(path("tint").c_str(), tint), 1);
  CorrDispose(&tint);
  PaintClipSelect = PAINT_FRONT_MATTE_CLIP;
  for (int32_t index : {PaintCorrectMaskIndex, PaintCorrectMaskSaveIndex}) {
    load(index, "tint");
    uint8_t* buffer = index == PaintCorrectMaskIndex ? PaintMask : PaintMaskSave;
    put(buffer, picture(4, true));
    p_correctOneBuffer(1, 0, index);
    const Bytes after = get(buffer);
    ASSERT_NE(after, picture(4, true)) << "the setup did something";
    for (size_t i = 0; i < after.size(); i += 4) {
      ASSERT_EQ(after[i + 1], after[i + 2]) << index << " pixel " << i / 4;
      ASSERT_EQ(after[i + 2], after[i + 3]) << index << " pixel " << i / 4;
    }
  }
  EXPECT_EQ(get(PaintUndoMaskSave), picture(4, true));
}

TEST_F(PaintCorrect, ALoadedSetupKeepsTheLayerAndLevelsChannelTheEditShows) {
  // Each buffer's record left on a layer and levels channel of its own before its load.
  const struct {
    int32_t index, layer, channel;
  } cases[] = {{PaintCorrectDestIndex, 2, 3},  {PaintCorrectFrontIndex, 1, 2},
               {PaintCorrectBackIndex, 3, 1},  {PaintCorrectMaskIndex, 2, 1},
               {PaintCorrectSaveIndex, 1, 3},  {PaintCorrectMaskSaveIndex, 3, 2}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.index);
    Correction* record = p_correctRecord(c.index);
    ASSERT_NE(record, nullptr);
    CorrSetCurrentLayer(record, c.layer);
    CorrSetHistCurrentChannel(record, c.layer, c.channel);
    load(c.index, "invert-red");
    ASSERT_STREQ(p_correctName(c.index), "invert-red");
    EXPECT_FLOAT_EQ(CorrGetHistMaxOutput(record, 0, 1), 0.0f) << "the setup was taken";
    EXPECT_EQ(CorrGetCurrentLayer(record), c.layer);
    EXPECT_EQ(CorrGetHistCurrentChannel(record, c.layer), c.channel);
  }
}

TEST_F(PaintCorrect, ASetupThatCannotBeReadKeepsTheOldName) {
  load(PaintCorrectFrontIndex, "invert-red");
  EXPECT_STREQ(paintCorrectFrontName, "invert-red");
  std::ofstream(path("broken")) << "not a correction\n";
  const Bytes before = picture(3);
  put(PaintFront, before);
  load(PaintCorrectFrontIndex, "broken");
  load(PaintCorrectFrontIndex, "absent");
  EXPECT_STREQ(paintCorrectFrontName, "invert-red");
  EXPECT_EQ(get(PaintFront), before) << "nothing applied";
  p_correctOneBuffer(1, 0, PaintCorrectFrontIndex);
  EXPECT_EQ(colours(get(PaintFront)), colours(redInverted(before))) << "the old setup holds";
  // The paste setup is only named, and the selected strokes being edited take the name.
  PaintStroke* list = nullptr;
  PaintStroke* selected = p_addStroke(&list, 6, 0, 1, 0, 0, 0, "paste", nullptr);
  PaintStroke* other = p_addStroke(&list, 6, 0, 1, 0, 0, 0, "paste", nullptr);
  ASSERT_NE(other, nullptr);
  selected->selected = 1;
  Keep<PaintStroke*> editing{paintStrokes};
  Keep<int32_t> editType{paintGeometryEditType};
  paintStrokes = list;
  paintGeometryEditType = 2;  // the Edit pointer mode
  char name[] = "invert-red";
  paintCorrectPasteLibrary[0].Field.Change(name);
  EXPECT_STREQ(paintCorrectPasteName, "invert-red");
  EXPECT_STREQ(selected->colour_correct_name, "invert-red");
  EXPECT_STREQ(other->colour_correct_name, "Linear");
  EXPECT_EQ(selected->savedFlag, 1) << "snapshotted for the undo";
  paintStrokes = nullptr;
  p_disposeAllStrokes(&list, 0);
  p_correctResetAll();
  for (int32_t index = 0; index < 6; ++index) EXPECT_STREQ(p_correctName(index), "Linear");
  EXPECT_STREQ(paintCorrectPasteName, "Linear");
  EXPECT_EQ(p_correctName(6), nullptr);
  EXPECT_STREQ(p_correctRecordName(0), "PaintTarget");
  EXPECT_STREQ(paintKeyName, "None");
}

// Correcting a paste on a small canvas: the setup is read at every call, the corrected image
// built once per setup name, and the canvas picture, buffer selection and write mask kept.
class PaintCorrectPaste : public canvas_test::CanvasScreen {
 protected:
  Keep<int32_t> kpixels{FramePixelSize}, kbytes{FrameBufferSize}, kframe{FrameByteSize},
      kframeno{PaintFrameNumeric.Value};
  Keep<uint8_t*> ksrc{PaintMaskSource}, kz{PaintZBuffer}, kback{PaintBackBuffer}, kzd{PaintZDisplay},
      kbd{PaintBackDisplay};
  Bytes source_, z_, back_;
  std::string directory_;
  char colourDirectory_[ColourDirectorySize] = {};
  std::vector<PaintPaste*> pastes_;

  void SetUp() override {
    CanvasScreen::SetUp();
    FramePixelSize = FrameWidth * FrameHeight;
    FrameBufferSize = FramePixelSize * 4;
    FrameByteSize = FramePixelSize * 3;
    // Exactly frame-sized, so that a paste packed past them is caught.
    source_.assign(size_t(FrameBufferSize), 0), z_ = source_, back_ = source_;
    PaintMaskSource = source_.data(), PaintZBuffer = z_.data(), PaintBackBuffer = back_.data();
    PaintFrameNumeric.Value = 1;
    startColour();
    directory_ = std::string(ZELKO_TEST_TMP) + "/correct_paste";
    fs::remove_all(directory_);
    fs::create_directories(directory_);
    std::strcpy(colourDirectory_, ColourDirectory);
    std::snprintf(ColourDirectory, sizeof ColourDirectory, "%s", directory_.c_str());
    ASSERT_EQ(saveInvertRed(path("invert-red").c_str()), 1);
    ASSERT_EQ(saveInvertRed(path("red-again").c_str()), 1);
  }
  void TearDown() override {
    for (PaintPaste*& p : pastes_) p_disposePaste(&p);
    std::strcpy(ColourDirectory, colourDirectory_);
    CanvasScreen::TearDown();
  }
  std::string path(const char* name) {
    char full[LibraryPathSize];
    LibraryMakePath(ColourDirectory, ColourExtension, name, full);
    return full;
  }
  // A paste of w x h pixels of `depth` bytes with random bytes, released at the end.
  PaintPaste* paste(int32_t w, int32_t h, int32_t depth = 4) {
    PaintPaste* p = p_allocatePaste(0, 0, w, h, depth, "paste", PaintPasteSingle, 0, 0);
    if (p) {
      const auto bytes = canvas_test::randomPixels(size_t(w) * h, uint32_t(w * 31 + h));
      std::memcpy(p->data, bytes.data(), size_t(w) * h * size_t(depth));
      pastes_.push_back(p);
    }
    return p;
  }
  static Bytes corrected(const PaintPaste* p) {
    return Bytes(p->cdata, p->cdata + size_t(p->width) * p->height * 4);
  }
  // The paste's pixels with red inverted, alpha kept.
  static Bytes redInverted(const PaintPaste* p) {
    Bytes out(p->data, p->data + size_t(p->width) * p->height * 4);
    for (size_t i = 0; i < out.size(); i += 4) out[i + 3] = uint8_t(255 - out[i + 3]);
    return out;
  }
  static std::vector<uint32_t> backImage() {
    std::vector<uint32_t> raw(size_t(PaintImageBufferWidth) * PaintImageBufferHeight);
    readsource(SRC_BACK);
    lrectread(Screencoord(PaintImageBufferX), Screencoord(PaintImageBufferY),
              Screencoord(PaintImageBufferXX), Screencoord(PaintImageBufferYY), raw.data());
    return raw;
  }
};

TEST_F(PaintCorrectPaste, TheSetupIsReadEachTimeAndTheImageBuiltOncePerName) {
  // A picture in the back buffer, drawing in the front buffer with a partial write mask.
  backbuffer(TRUE);
  frontbuffer(FALSE);
  const auto picture = canvas_test::randomPixels(size_t(FramePixelSize), 5);
  PaintDisplayBuffer(picture.data(), 0, 32, 1, 0);
  const auto before = backImage();
  backbuffer(FALSE);
  frontbuffer(TRUE);
  wmpack(0x00FFFF00);

  PaintPaste* p = paste(8, 6);
  ASSERT_TRUE(p);
  EXPECT_EQ(p_correctPasteBuffer("Linear", p), 0);
  EXPECT_EQ(p_correctPasteBuffer(nullptr, p), 0);
  EXPECT_EQ(p_correctPasteBuffer("invert-red", nullptr), 0);
  EXPECT_EQ(p->cdata, nullptr);

  ASSERT_EQ(p_correctPasteBuffer("invert-red", p), 1);
  EXPECT_EQ(corrected(p), redInverted(p));
  EXPECT_STREQ(p->correct_name, "invert-red");
  EXPECT_EQ(backImage(), before) << "the canvas picture is put back";
  EXPECT_EQ(getbuffer(), FRNTBUFFER);
  EXPECT_EQ(uint32_t(getwritemask()), 0x00FFFF00u);

  // Once built, the same name returns it as it stands; "Linear" leaves it too.
  p->cdata[1] = uint8_t(p->cdata[1] ^ 0xFF);
  const Bytes marked = corrected(p);
  EXPECT_EQ(p_correctPasteBuffer("invert-red", p), 1);
  EXPECT_EQ(p_correctPasteBuffer("Linear", p), 0);
  EXPECT_EQ(corrected(p), marked) << "built once";
  // The setup is read at every call: without its file the paste is not taken as corrected.
  fs::remove(path("invert-red"));
  EXPECT_EQ(p_correctPasteBuffer("invert-red", p), 0);
  // Another name builds it again.
  EXPECT_EQ(p_correctPasteBuffer("red-again", p), 1);
  EXPECT_EQ(corrected(p), redInverted(p));
  EXPECT_STREQ(p->correct_name, "red-again");
  // A texture that held the pixels corrected before is loaded again at its next definition.
  p->corrected = 1;
  EXPECT_EQ(p_correctPasteBuffer("invert-red-2", p), 0) << "no such setup";
  fs::copy_file(path("red-again"), path("invert-red-2"));
  EXPECT_EQ(p_correctPasteBuffer("invert-red-2", p), 1);
  EXPECT_NE(p->corrected, 1);
}

TEST_F(PaintCorrectPaste, AFailedCorrectionIsNotTakenForTheCorrection) {
  PaintPaste* p = paste(8, 6);
  ASSERT_TRUE(p);
  {
    // A nesting too deep: the colour module corrects nothing and says so.
    Keep<int32_t> depth{ColourStackDepth};
    ColourStackDepth = ColourStackSize;
    EXPECT_EQ(p_correctPasteBuffer("invert-red", p), 0);
  }
  EXPECT_STREQ(p->correct_name, "Linear");
  EXPECT_EQ(p_correctPasteBuffer("invert-red", p), 1) << "tried again";
  EXPECT_EQ(corrected(p), redInverted(p));
}

TEST_F(PaintCorrectPaste, APasteLargerThanAFrameIsRefused) {
  // The frame is 40 x 30: packed at 3 bytes a pixel the paste must fit the corrected frame.
  const struct {
    int32_t w, h, depth, expected;
  } cases[] = {{40, 30, 4, 1}, {30, 40, 4, 1}, {41, 30, 4, 0}, {50, 30, 4, 0},
               {1, 1201, 4, 0}, {8, 6, 3, 0}};
  for (const auto& c : cases) {
    PaintPaste* p = paste(c.w, c.h, c.depth);
    ASSERT_TRUE(p);
    EXPECT_EQ(p_correctPasteBuffer("invert-red", p), c.expected) << c.w << " x " << c.h;
    if (c.expected) {
      EXPECT_EQ(corrected(p), redInverted(p)) << c.w << " x " << c.h;
    } else {
      EXPECT_EQ(p->cdata, nullptr) << c.w << " x " << c.h;
    }
  }
}

// The correction edits on a small canvas with the real colour module: the buffer an edit opens
// on, the setup it leaves with, and what the other buffers keep.
class PaintCorrectEdit : public canvas_test::CanvasScreen {
 protected:
  Keep<int32_t> kpixels{FramePixelSize}, kbytes{FrameBufferSize}, kframe{FrameByteSize},
      kframeno{PaintFrameNumeric.Value}, kframes{PaintFramesNumeric.Value}, kclips{PaintClipSelect},
      ksave{PaintSaveInMemory}, kmasksave{PaintMaskSaveInMemory}, kmodified{CanvasModified},
      kscreen{ScreenModified}, kindex{paintCorrectBufferIndex};
  Keep<void (*)()> kcursorfn{CursorFunction};
  Keep<PaintStroke*> kstrokes{paintStrokes};
  Keep<uint8_t*> kzd{PaintZDisplay}, kbd{PaintBackDisplay};
  std::vector<Bytes> buffers_;
  Bytes ip_;
  std::string directory_;
  char colourDirectory_[ColourDirectorySize] = {};
  static inline uint8_t** const Roles[] = {
      &PaintDestination, &PaintFront,      &PaintBack,         &PaintMask,      &PaintSave,
      &PaintMaskSave,    &PaintUndoSave,   &PaintUndoMaskSave, &PaintTmp2,      &PaintMaskSource,
      &PaintZBuffer,     &PaintFilterBuffer, &PaintDestMaskBuffer, &PaintPrevious1, &PaintPrevious2,
      &PaintPrevious3,   &PaintBackBuffer};
  std::vector<uint8_t*> kept_;

  void SetUp() override {
    CanvasScreen::SetUp();
    FramePixelSize = FrameWidth * FrameHeight;
    FrameBufferSize = FramePixelSize * 4;
    FrameByteSize = FramePixelSize * 3;
    ip_.assign(size_t(FrameBufferSize), 0);
    IP_Buffer = ip_.data();
    buffers_.assign(std::size(Roles), Bytes(size_t(FrameBufferSize), 0));
    for (size_t i = 0; i < std::size(Roles); ++i) {
      kept_.push_back(*Roles[i]);
      *Roles[i] = buffers_[i].data();
    }
    startColour();
    PaintSaveInMemory = PaintMaskSaveInMemory = 1;
    PaintFrameNumeric.Value = 1, PaintFramesNumeric.Value = 1;
    PaintClipSelect = PAINT_NO_CLIP;  // no clip to read: the buffers are the pictures
    CanvasModified = ScreenModified = 0;
    paintStrokes = nullptr;
    directory_ = std::string(ZELKO_TEST_TMP) + "/correct_edit";
    fs::remove_all(directory_);
    fs::create_directories(directory_);
    std::strcpy(colourDirectory_, ColourDirectory);
    std::snprintf(ColourDirectory, sizeof ColourDirectory, "%s", directory_.c_str());
    char full[LibraryPathSize];
    LibraryMakePath(ColourDirectory, ColourExtension, "invert-red", full);
    ASSERT_EQ(saveInvertRed(full), 1);
    p_correctResetAll();
  }
  void TearDown() override {
    p_correctResetAll();
    for (size_t i = 0; i < std::size(Roles); ++i) *Roles[i] = kept_[i];
    std::strcpy(ColourDirectory, colourDirectory_);
    CanvasScreen::TearDown();
  }
  Bytes picture(uint32_t seed, bool grey) const {
    Bytes p = canvas_test::randomPixels(size_t(FramePixelSize), seed);
    for (size_t i = 0; i < p.size(); i += 4) {
      p[i] = 0;
      if (grey) p[i + 1] = p[i + 2] = p[i + 3];
    }
    return p;
  }
  static Bytes to24(const Bytes& p) {
    Bytes out;
    for (size_t i = 0; i < p.size(); i += 4) out.insert(out.end(), p.begin() + i + 1, p.begin() + i + 4);
    return out;
  }
  Bytes get(const uint8_t* b) const { return Bytes(b, b + FrameBufferSize); }
  // What the menu's setup loader does: the setup read into the edited record, its path kept.
  static void loadInMenu(const char* name) {
    char text[LibraryPathSize];
    std::snprintf(text, sizeof text, "%s", name);
    ColourLibraryLoad.Field.Change(text);
  }
};

TEST_F(PaintCorrectEdit, EachBufferEditCorrectsItsOwnBufferOnly) {
  const struct {
    void (*open)();
    int32_t index;
    bool grey;
  } cases[] = {{p_correctDest, PaintCorrectDestIndex, false}, {p_correctFront, PaintCorrectFrontIndex, false},
               {p_correctBack, PaintCorrectBackIndex, false},  {p_correctMask, PaintCorrectMaskIndex, true},
               {p_correctSave, PaintCorrectSaveIndex, false},  {p_correctMaskSave, PaintCorrectMaskSaveIndex, true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(p_correctRecordName(c.index));
    std::vector<Bytes> pictures;
    for (int i = 0; i < 6; ++i) {
      pictures.push_back(picture(uint32_t(i + 3), i == 3 || i == 5));
      std::memcpy(*Roles[i], pictures.back().data(), pictures.back().size());
    }
    uint8_t* buffer = *Roles[c.index];
    PaintZoomNumeric.Value = 1, TilePanX = 3, TilePanY = 4;
    paintCorrectBufferIndex = -1;
    c.open();
    ASSERT_EQ(paintCorrectBufferIndex, c.index);
    ASSERT_EQ(ColourIndirect, 1);
    EXPECT_EQ(ColourCurrent.correction, p_correctRecord(c.index));
    EXPECT_EQ(ColourCurrent.front, buffer);
    EXPECT_EQ(ColourCurrent.result, PaintTmp2);
    EXPECT_EQ(CursorFunction, nullptr);
    const Bytes shown = to24(pictures[size_t(c.index)]);
    EXPECT_EQ(0, std::memcmp(buffer, shown.data(), shown.size())) << "shown at 24 bits";
    // The user pans while the menu is up; leaving puts the view back.
    TilePanX = 50;
    if (c.index == PaintCorrectDestIndex) {
      // Leaving stores the corrected destination into its clip, which this canvas lacks: the
      // edit is left without its exit hook.
      ColourCurrent.endCallback = nullptr;
      ColourIndirectEnd();
      std::memcpy(buffer, pictures[0].data(), pictures[0].size());
      continue;
    }
    loadInMenu("invert-red");
    ColourIndirectEnd();
    EXPECT_EQ(ColourIndirect, 0);
    EXPECT_EQ(TilePanX, 3);
    EXPECT_EQ(CursorFunction, PaintCursorFunction);
    EXPECT_STREQ(p_correctName(c.index), "invert-red");
    const Bytes after = get(buffer);
    if (c.grey) {
      EXPECT_NE(after, pictures[size_t(c.index)]);
      for (size_t i = 0; i < after.size(); i += 4) ASSERT_TRUE(after[i + 1] == after[i + 3] && after[i + 2] == after[i + 3]);
    } else {
      Bytes inverted = pictures[size_t(c.index)];
      for (size_t i = 0; i < inverted.size(); i += 4) inverted[i + 3] = uint8_t(255 - inverted[i + 3]);
      EXPECT_EQ(to24(after), to24(inverted));
    }
    for (int i = 0; i < 6; ++i) {
      if (i == c.index) continue;
      EXPECT_EQ(get(*Roles[i]), pictures[size_t(i)]) << "buffer " << i << " untouched";
      if (i != PaintCorrectDestIndex) {
        EXPECT_STREQ(p_correctName(i), "Linear");
      }
    }
    p_correctResetAll();
  }
}

// Refused with every setup Linear and with every buffer's setup loaded: no setup is applied
// again (a grey buffer would lose a level), no undo copy is taken and nothing is stored.
TEST_F(PaintCorrectEdit, AnEditTheColourModuleCannotTakeLeavesTheBuffersAsTheyWere) {
  Keep<int32_t> depth{ColourStackDepth};
  const int32_t outer = ColourStackDepth;
  const struct {
    const char* name;
    void (*open)();
  } opens[] = {{"target", p_correctDest}, {"front", p_correctFront},     {"back", p_correctBack},
               {"mask", p_correctMask},   {"save", p_correctSave},       {"mask save", p_correctMaskSave},
               {"paste", p_correctPaste}};
  void (*const loads[])(char*) = {p_correctLoadDest, p_correctLoadFront, p_correctLoadBack,
                                  p_correctLoadMask, p_correctLoadSave,  p_correctLoadMaskSave};
  for (const bool loaded : {false, true}) {
    ColourStackDepth = outer;
    char name[] = "invert-red";
    if (loaded)
      for (auto load : loads) load(name);
    for (int32_t i = 0; i < 6; ++i) ASSERT_STREQ(p_correctName(i), loaded ? "invert-red" : "Linear");
    ColourStackDepth = ColourStackSize;  // nested as deep as the colour module goes
    for (const auto& o : opens) {
      SCOPED_TRACE(std::string(o.name) + (loaded ? " with the setups loaded" : " with every setup Linear"));
      // The six buffers and the two undo copies.
      std::vector<Bytes> pictures;
      for (int i = 0; i < 8; ++i) {
        pictures.push_back(picture(uint32_t(i + 40), i == 3 || i == 5 || i == 7));
        std::memcpy(*Roles[i], pictures.back().data(), pictures.back().size());
      }
      CanvasModified = 0;
      o.open();
      EXPECT_EQ(ColourIndirect, 0);
      EXPECT_EQ(CursorFunction, PaintCursorFunction);
      EXPECT_EQ(CanvasModified, 0);
      for (int i = 0; i < 8; ++i) EXPECT_EQ(get(*Roles[i]), pictures[size_t(i)]) << "buffer " << i;
    }
  }
}

// Leaving an edit without a setup loaded asks to save it; the answer comes from the scripted
// pen on the confirm item or on another item.
class PaintCorrectEditAsked : public PaintCorrectEdit {
 protected:
  paint_test::MenuConfirmItems confirmItems_;
  Keep<PaintPaste*> kpastes{paintPasteList};
  Keep<int32_t> kedit{paintGeometryEditType};
  static inline int16_t pick_ = -1;

  void SetUp() override {
    PaintCorrectEdit::SetUp();
    paint_test::UseScriptedPen();
    PointerInit();
    confirmItems_.install([] { return pick_; });
  }
  void TearDown() override {
    paint_test::ScriptedPen::script.clear();
    confirmItems_.remove();
    PointerUnInit();
    PointerNap = sginap;
    PaintCorrectEdit::TearDown();
  }
  void answer(bool accept) {
    pick_ = accept ? paint_test::MenuConfirmItems::ConfirmItem : paint_test::MenuConfirmItems::OtherItem;
    paint_test::ScriptedPen::script = {{0, 0, 0}, {0, 0, 1000}};
  }
  bool saved(const char* name) const {
    char full[LibraryPathSize];
    LibraryMakePath(ColourDirectory, ColourExtension, name, full);
    return fs::exists(full);
  }
  // What the user's edit in the menu does: the red levels of the edited record turned over.
  static void invertRedInMenu() {
    CorrSetHistMinOutput(ColourCurrent.correction, 0, 1, 255);
    CorrSetHistMaxOutput(ColourCurrent.correction, 0, 1, 0);
  }
};

TEST_F(PaintCorrectEditAsked, ARefusedSaveLosesNothingAndAnAcceptedOneNamesTheSetup) {
  const Bytes front = picture(21, false), back = picture(22, false);
  std::memcpy(PaintFront, front.data(), front.size());
  std::memcpy(PaintBack, back.data(), back.size());
  p_correctFront();
  invertRedInMenu();
  answer(false);
  ColourIndirectEnd();
  EXPECT_EQ(ColourIndirect, 0);
  EXPECT_STREQ(paintCorrectFrontName, "Linear");
  EXPECT_FALSE(saved("PaintFront"));
  EXPECT_EQ(get(PaintFront), front) << "back at 32 bits, uncorrected";

  // Opened again the record holds the edit; this time the save is accepted.
  p_correctFront();
  answer(true);
  ColourIndirectEnd();
  EXPECT_STREQ(paintCorrectFrontName, "PaintFront");
  EXPECT_TRUE(saved("PaintFront"));
  Bytes inverted = front;
  for (size_t i = 0; i < inverted.size(); i += 4) inverted[i + 3] = uint8_t(255 - inverted[i + 3]);
  EXPECT_EQ(to24(get(PaintFront)), to24(inverted));
  EXPECT_EQ(get(PaintBack), back);
}

TEST_F(PaintCorrectEditAsked, APasteEditShowsThePasteAloneAndNamesOnlyThePasteSetup) {
  // An opaque 6 x 4 paste at (5, 7) of the 40 x 30 frame, and its selected stroke.
  PaintPaste* paste = p_allocatePaste(5, 7, 6, 4, 4, "correctable", PaintPasteSingle, 0, 0);
  ASSERT_NE(paste, nullptr);
  const Bytes pixels = canvas_test::randomPixels(24, 9);
  std::memcpy(paste->data, pixels.data(), pixels.size());
  for (int i = 0; i < 24; ++i) paste->data[i * 4] = 255;
  paintPasteList = nullptr;
  p_appendPaste(&paintPasteList, paste);
  PaintStroke* list = nullptr;
  PaintStroke* stroke = p_addStroke(&list, 6, 0, 1, 0, 0, 0, "correctable", nullptr);
  ASSERT_NE(stroke, nullptr);
  stroke->selected = 1;
  paintStrokes = list;
  paintGeometryEditType = 2;
  std::vector<Bytes> pictures;
  for (int i = 0; i < 6; ++i) {
    pictures.push_back(picture(uint32_t(i + 30), i == 3 || i == 5));
    std::memcpy(*Roles[i], pictures.back().data(), pictures.back().size());
  }

  p_correctPaste();
  ASSERT_EQ(ColourIndirect, 1);
  EXPECT_EQ(paintCorrectPasteCurrent, paste);
  EXPECT_EQ(ColourCurrent.correction, paintCorrectPaste);
  EXPECT_EQ(ColourCurrent.front, PaintZBuffer);
  // The menu's picture: the paste at its place on black, 24 bits a pixel.
  size_t wrong = 0;
  for (int32_t y = 0; y < FrameHeight; ++y)
    for (int32_t x = 0; x < FrameWidth; ++x) {
      const bool inside = x >= 5 && x < 11 && y >= 7 && y < 11;
      const uint8_t* px = &PaintZBuffer[size_t(y * FrameWidth + x) * 3];
      for (int c = 0; c < 3; ++c) {
        const uint8_t want = inside ? paste->data[size_t((y - 7) * 6 + (x - 5)) * 4 + 1 + size_t(c)] : 0;
        wrong += px[c] != want;
      }
    }
  EXPECT_EQ(wrong, 0u);
  // Left without a setup and the save refused: the paste setup stays "Linear".
  answer(false);
  ColourIndirectEnd();
  EXPECT_STREQ(paintCorrectPasteName, "Linear");
  EXPECT_FALSE(saved("Paste"));

  p_correctPaste();
  loadInMenu("invert-red");
  ColourIndirectEnd();
  EXPECT_STREQ(paintCorrectPasteName, "invert-red");
  EXPECT_STREQ(stroke->colour_correct_name, "invert-red") << "the selected stroke takes it";
  for (int i = 0; i < 6; ++i) EXPECT_EQ(get(*Roles[i]), pictures[size_t(i)]) << "buffer " << i;
  ASSERT_EQ(p_correctPasteBuffer(paintCorrectPasteName, paste), 1);
  for (int i = 0; i < 24; ++i) EXPECT_EQ(paste->cdata[i * 4 + 3], uint8_t(255 - paste->data[i * 4 + 3])) << i;

  paintStrokes = nullptr;
  p_disposeAllStrokes(&list, 0);
  p_unlinkPaste(&paintPasteList, paste);
  p_disposePaste(&paste);
}

// Off the geometry pages (the set-up is reached from the paint page) the strokes are kept for
// the geometry or the cut-and-paste page: the edit finds the selected paste there and the
// setup loaded in the menu names it.
TEST_F(PaintCorrectEditAsked, APasteEditOffTheGeometryPagesTakesTheKeptSelectedPaste) {
  PaintPaste* paste = p_allocatePaste(5, 7, 6, 4, 4, "kept", PaintPasteSingle, 0, 0);
  ASSERT_NE(paste, nullptr);
  for (int i = 0; i < 24; ++i) paste->data[i * 4] = 255;
  paintPasteList = nullptr;
  p_appendPaste(&paintPasteList, paste);
  struct Case {
    const char* name;
    PaintStroke** kept;
  } cases[] = {{"cut and paste", &paintCutPasteStrokes}, {"geometry", &paintGeometryStrokes}};
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    PaintStroke* list = nullptr;
    PaintStroke* stroke = p_addStroke(&list, 6, 0, 1, 0, 0, 0, "kept", nullptr);
    ASSERT_NE(stroke, nullptr);
    stroke->selected = 1;
    paintStrokes = nullptr;
    *k.kept = list;
    p_correctPaste();
    ASSERT_EQ(ColourIndirect, 1);
    EXPECT_EQ(paintCorrectPasteCurrent, paste);
    loadInMenu("invert-red");
    ColourIndirectEnd();
    EXPECT_STREQ(stroke->colour_correct_name, "invert-red");
    EXPECT_EQ(paintStrokes, nullptr) << "still off the geometry pages";
    *k.kept = nullptr;
    p_disposeAllStrokes(&list, 0);
  }
  p_unlinkPaste(&paintPasteList, paste);
  p_disposePaste(&paste);
}

// A film frame against ImageMagick's negation of the red channel.
class PaintCorrectFilm : public PaintCorrect {
 protected:
  PaintCorrectFilm() : PaintCorrect(2048, 1556) {}
};

TEST_F(PaintCorrectFilm, TheFrontEqualsImageMagicksRedNegation) {
  const char* convert = "/usr/bin/convert";
  if (access(convert, X_OK) != 0) GTEST_SKIP() << "ImageMagick missing";
  const Bytes frame = picture(11);
  const std::string in = directory_ + "/film.ppm", out = directory_ + "/film_out.ppm";
  {
    std::ofstream ppm(in, std::ios::binary);
    ppm << "P6\n" << W << " " << H << "\n255\n";
    for (size_t i = 0; i < frame.size(); i += 4) {
      const char rgb[3] = {char(frame[i + 3]), char(frame[i + 2]), char(frame[i + 1])};
      ppm.write(rgb, 3);
    }
  }
  std::string errors;
  ASSERT_EQ(RunProgram({convert, in, "-channel", "R", "-negate", out}, directory_ + "/err.txt",
                       &errors),
            0)
      << errors;
  std::ifstream ppm(out, std::ios::binary);
  std::string magic;
  int w = 0, h = 0, max = 0;
  ppm >> magic >> w >> h >> max;
  ppm.get();
  ASSERT_EQ(magic, "P6");
  ASSERT_EQ(w, W);
  ASSERT_EQ(h, H);
  Bytes theirs(size_t(W) * H * 3);
  ppm.read(reinterpret_cast<char*>(theirs.data()), std::streamsize(theirs.size()));

  load(PaintCorrectFrontIndex, "invert-red");
  ASSERT_STREQ(paintCorrectFrontName, "invert-red");
  put(PaintFront, frame);  // a frame loaded: the buffers are corrected after it
  p_correctBuffers(0, 0, 0);
  const Bytes ours = get(PaintFront);
  size_t differing = 0;
  for (size_t p = 0; p < size_t(W) * H; ++p)
    for (int c = 0; c < 3; ++c) differing += ours[p * 4 + 3 - size_t(c)] != theirs[p * 3 + size_t(c)];
  EXPECT_EQ(differing, 0u);
  for (int c = 0; c < 3; ++c) EXPECT_EQ(ours[3 - c], theirs[c]) << "first pixel, channel " << c;
  fs::remove(in);
  fs::remove(out);
}

// A reload reads the clip's frame afresh: a front buffer that already holds a correction is not
// corrected twice.
class PaintCorrectReload : public VolumeFixture {
 protected:
  static constexpr int W = 64;
  Keep<int32_t> kframeno{PaintFrameNumeric.Value}, kclips{PaintClipSelect};
  Keep<void*> kip{IP_Buffer};
  Keep<uint8_t*> kf{PaintFront}, kt{PaintTmp2};
  Keep<ClipFrame*> kptr{FrontFramePtr};
  Keep<int32_t*> kcount{FrontFrames};
  // A loaded setup redraws the canvas; with no mask mode the preparation draws no buffer, as
  // this fixture has none of the canvas's.
  Keep<int32_t> kmask{MaskMode}, ksource{BrushColorSource};
  Bytes front_, tmp_, ip_;
  char colourDirectory_[ColourDirectorySize] = {};

  void SetUp() override {
    VolumeFixture::SetUp();
    openVolume(FramesDataFrames + 4);
    if (HasFatalFailure()) return;
    paint_test::PaintVolumeScreen();
    ASSERT_EQ(FrameWidth, W);
    const size_t size = std::max(size_t(FramePageSize), FrameTransferSize());
    front_.assign(size, 0), tmp_.assign(size, 0), ip_.assign(size, 0);
    PaintFront = front_.data(), PaintTmp2 = tmp_.data(), IP_Buffer = ip_.data();
    startColour();
    PaintFrameNumeric.Value = 1;
    PaintClipSelect = PAINT_FRONT_CLIP;
    MaskMode = 3;
    BrushColorSource = 0;
    std::strcpy(colourDirectory_, ColourDirectory);
    std::snprintf(ColourDirectory, sizeof ColourDirectory, "%s", dir.path.c_str());
    char path[LibraryPathSize];
    LibraryMakePath(ColourDirectory, ColourExtension, "invert-red", path);
    ASSERT_EQ(saveInvertRed(path), 1);
  }
  void TearDown() override {
    p_correctResetAll();
    std::strcpy(ColourDirectory, colourDirectory_);
    VolumeFixture::TearDown();
  }
};

TEST_F(PaintCorrectReload, LoadingASetupCorrectsTheClipsFrameNotTheBuffer) {
  // The clip's frame 1 on disk, 24 bits (blue, green, red).
  Bytes stored(static_cast<size_t>(FrameByteSize));
  for (size_t i = 0; i < stored.size(); ++i) stored[i] = uint8_t(i * 7 + i / 97);
  Bytes page(front_.size(), 0);
  std::memcpy(page.data(), stored.data(), stored.size());
  ClipFrame entry{};
  entry.No = allocFreeFrame();
  WriteFrame(entry.No, page.data());
  int32_t count = 1;
  FrontFramePtr = &entry;
  FrontFrames = &count;
  std::fill(front_.begin(), front_.end(), 0x55);  // what an earlier correction left

  char name[] = "invert-red";
  p_correctLoadFront(name);
  for (int32_t p = 0; p < FramePixelSize; ++p) {
    const uint8_t* px = &front_[size_t(p) * 4];
    const uint8_t* want = &stored[size_t(p) * 3];
    ASSERT_EQ(px[1], want[0]) << p;
    ASSERT_EQ(px[2], want[1]) << p;
    ASSERT_EQ(px[3], 255 - want[2]) << p;
  }
}

// The frame field and the graphics page's step to a stroke's next shape key both load the new
// frame with the buffers' setups applied.
TEST_F(PaintCorrectReload, AFrameChangeCorrectsTheNewFrame) {
  // Two stored frames of the front clip.
  std::vector<Bytes> stored(2, Bytes(static_cast<size_t>(FrameByteSize)));
  ClipFrame entries[2] = {};
  for (size_t f = 0; f < 2; ++f) {
    for (size_t i = 0; i < stored[f].size(); ++i) stored[f][i] = uint8_t(i * (f + 3) + i / 89);
    Bytes page(front_.size(), 0);
    std::memcpy(page.data(), stored[f].data(), stored[f].size());
    entries[f].No = allocFreeFrame();
    WriteFrame(entries[f].No, page.data());
  }
  int32_t count = 2;
  FrontFramePtr = entries;
  FrontFrames = &count;
  Keep<uint8_t*> kd{PaintDestination}, ksrc{PaintMaskSource}, kp1{PaintPrevious1}, kp2{PaintPrevious2},
      kp3{PaintPrevious3};
  Keep<int32_t> kframes{PaintFramesNumeric.Value}, kmodified{CanvasModified}, kscreen{ScreenModified},
      kmenu{PaintMenu}, kframe{PaintFrameNumeric.Value};
  Keep<PaintStroke*> kstrokes{paintStrokes};
  std::vector<Bytes> more(5, Bytes(front_.size(), 0));
  PaintDestination = more[0].data(), PaintMaskSource = more[1].data(), PaintPrevious1 = more[2].data();
  PaintPrevious2 = more[3].data(), PaintPrevious3 = more[4].data();
  PaintFramesNumeric.Value = 2;
  CanvasModified = ScreenModified = 0;
  const struct {
    const char* how;
    int32_t menu;
    void (*change)();
  } cases[] = {{"the frame field", 0, [] { PaintFrameNumeric.Value = 2, PaintFrame(0); }},
               {"the next shape key on the graphics page", 1, [] { p_nextGeometryShape(); }}};
  paintStrokes = nullptr;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.how);
    p_correctResetAll();
    PaintFrameNumeric.Value = 1;
    PaintMenu = c.menu;
    p_disposeAllStrokes(&paintStrokes, 0);
    PaintStroke* s = p_addStroke(&paintStrokes, 5, 0, 3, 0xFFFFFF, 0, 0, nullptr, nullptr);
    ASSERT_NE(s, nullptr);
    float* p = static_cast<float*>(s->data_points);
    for (float v : {10.0f, 10.0f, 30.0f, 10.0f, 30.0f, 30.0f}) *p++ = v;
    p_findOneStrokeCenter(s);
    p_findOneStrokeBBox(s);
    s->selected = 1;
    p_addShape(s, 1);
    p_addShape(s, 2);
    char name[] = "invert-red";
    p_correctLoadFront(name);
    ASSERT_STREQ(paintCorrectFrontName, "invert-red");
    c.change();
    ASSERT_EQ(PaintFrameNumeric.Value, 2);
    for (int32_t q = 0; q < FramePixelSize; ++q) {
      const uint8_t* px = &front_[size_t(q) * 4];
      const uint8_t* want = &stored[1][size_t(q) * 3];
      ASSERT_EQ(px[1], want[0]) << q;
      ASSERT_EQ(px[2], want[1]) << q;
      ASSERT_EQ(px[3], 255 - want[2]) << q;
    }
    // The destination, read from the same clip, is not the front's to correct.
    EXPECT_EQ(PaintDestination[3], stored[1][2]);
  }
  p_disposeAllStrokes(&paintStrokes, 0);
}

// An edit on colour-index graphics lends the colour menu the parked save, saved-mask and mask
// buffers; only those held in memory are parked first and read back. Here the save was never
// read (its buffer holds another picture) and the saved mask is parked while its buffer holds
// the show image: frames 0 and 1 must keep the save picture and the saved mask.
class PaintCorrectParked : public VolumeFixture {
 protected:
  Keep<void*> kip{IP_Buffer};
  Keep<int32_t> krgb{GraphicsRGB}, kwin{WindowGID}, kgid{PaintGID}, kmask{MaskMode}, kclips{PaintClipSelect},
      kdepth{ColourStackDepth}, kframeno{PaintFrameNumeric.Value}, kframes{PaintFramesNumeric.Value},
      kmenu{PaintMenu}, kshow{PaintShowSource}, ksave{PaintSaveInMemory}, kmasksave{PaintMaskSaveInMemory},
      kmaskin{PaintMaskInMemory}, kmodified{CanvasModified}, kscreen{ScreenModified},
      kindex{paintCorrectBufferIndex};
  Keep<int32_t> kscreenX{ScreenMAX_X}, kscreenY{ScreenMAX_Y}, ktiles{Tiles};
  Keep<int16_t> kcentreX{MenuFrameCenterX}, kcentreY{MenuFrameCenterY};
  Keep<void (*)()> kcursorfn{CursorFunction};
  Keep<PaintStroke*> kstrokes{paintStrokes};
  static inline uint8_t** const Roles[] = {
      &PaintDestination, &PaintFront, &PaintBack, &PaintMask, &PaintSave, &PaintMaskSave, &PaintUndoSave,
      &PaintUndoMaskSave, &PaintTmp2, &PaintMaskSource, &PaintZBuffer, &PaintFilterBuffer, &PaintDestMaskBuffer,
      &PaintPrevious1, &PaintPrevious2, &PaintPrevious3, &PaintBackBuffer, &PaintShowBuffer};
  uint8_t* kept_[std::size(Roles)] = {};
  std::vector<Bytes> buffers_;
  Bytes ip_;
  int32_t gid_ = 0;

  void SetUp() override {
    for (size_t i = 0; i < std::size(Roles); ++i) kept_[i] = *Roles[i];
    VolumeFixture::SetUp();
    openVolume(FramesDataFrames + 4);
    if (HasFatalFailure()) return;
    paint_test::PaintVolumeScreen();
    gid_ = OffscreenWindowOpen(FrameWidth, FrameHeight, "parked");
    ASSERT_GT(gid_, 0);
    WindowGID = gid_;
    GraphicsRGB = 0;
    PaintGID = -1;
    const size_t size = std::max(size_t(FramePageSize), FrameTransferSize());
    buffers_.assign(std::size(Roles) - 1, Bytes(size, 0));
    for (size_t i = 0; i + 1 < std::size(Roles); ++i) *Roles[i] = buffers_[i].data();
    PaintShowBuffer = PaintMaskSave;  // one buffer, as the canvas set-up points them
    ip_.assign(size, 0);
    IP_Buffer = ip_.data();
    startColour();
    MaskMode = 3;  // the redraw prepares nothing
    PaintMenu = 0;
    PaintClipSelect = PAINT_NO_CLIP;
    PaintFrameNumeric.Value = 1, PaintFramesNumeric.Value = 1;
    CanvasModified = ScreenModified = 0;
    paintStrokes = nullptr;
    p_correctResetAll();
  }
  void TearDown() override {
    p_correctResetAll();
    if (PaintGID > 0 && PaintGID != gid_) winclose(PaintGID);
    if (gid_ > 0) winclose(gid_);
    for (size_t i = 0; i < std::size(Roles); ++i) *Roles[i] = kept_[i];
    VolumeFixture::TearDown();
  }
  Bytes picture(uint8_t v) const {
    Bytes p(static_cast<size_t>(FrameBufferSize));
    for (size_t i = 0; i < p.size(); i += 4) p[i] = 0, p[i + 1] = p[i + 2] = p[i + 3] = uint8_t(v + i / 4 % 7);
    return p;
  }
  bool sameColours(const uint8_t* a, const Bytes& b) const {
    for (size_t i = 0; i < size_t(FramePixelSize); ++i)
      if (std::memcmp(a + 4 * i + 1, &b[4 * i + 1], 3)) return false;
    return true;
  }
};

TEST_F(PaintCorrectParked, AnEditKeepsTheParkedPicturesThatAreNotInMemory) {
  struct Case {
    const char* what;
    void (*open)();
    bool taken;  // the colour module takes the edit; else it is refused and ends at once
  } cases[] = {{"front, refused", p_correctFront, false},
               {"destination, left", p_correctDest, true},
               {"paste, refused", p_correctPaste, false}};
  const Bytes save = picture(10), maskSave = picture(100), mask = picture(50), front = picture(200);
  const int32_t depth = ColourStackDepth;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::memcpy(PaintSave, save.data(), save.size());
    WriteSave(PaintSave);
    std::memcpy(PaintMaskSave, maskSave.data(), maskSave.size());
    WriteMaskSave(PaintMaskSave);
    std::memcpy(PaintMask, mask.data(), mask.size());
    PaintMaskInMemory = 1;
    // As after entering paint: the save not read yet, its pool buffer holding something else.
    PaintSaveInMemory = 0;
    std::memset(PaintSave, 0xEE, size_t(FrameBufferSize));
    // The show image of the front shown: the saved mask parked, its buffer the show image.
    PaintMaskSaveInMemory = 1;
    std::memcpy(PaintFront, front.data(), front.size());
    PaintShowSource = 5;
    PaintShowLoad();
    ASSERT_EQ(PaintMaskSaveInMemory, 0);
    ColourStackDepth = c.taken ? depth : ColourStackSize;

    c.open();
    if (c.taken) {
      ASSERT_EQ(ColourIndirect, 1);
      // Leaving stores the corrected destination into its clip, which this canvas lacks: the
      // edit is left without its exit hook.
      ColourCurrent.endCallback = nullptr;
      ColourIndirectEnd();
    }
    EXPECT_EQ(ColourIndirect, 0);

    EXPECT_EQ(PaintSaveInMemory, 0);
    EXPECT_EQ(PaintMaskSaveInMemory, 0);
    Bytes got(std::max(FrameTransferSize(), size_t(FrameBufferSize)));
    ReadFrame(0, got.data());
    Bytes want(static_cast<size_t>(FrameByteSize));
    IP_PixSizeChange_Buffer(save.data(), want.data(), 32, 24);
    EXPECT_EQ(0, std::memcmp(got.data(), want.data(), want.size())) << "frame 0 (the save picture) overwritten";
    ReadFrame(1, got.data());
    IP_PixSizeChange_Buffer(maskSave.data(), want.data(), 32, 24);
    EXPECT_EQ(0, std::memcmp(got.data(), want.data(), want.size())) << "frame 1 (the saved mask) overwritten";
    // The mask was in memory: lent and read back.
    EXPECT_TRUE(sameColours(PaintMask, mask));
  }
}

// Leaving an edit after the colour menu moved to another frame: the edited buffer holds that
// frame, but what is corrected and kept is the paint frame's picture.
struct MovedFrameCase {
  const char* name;
  int32_t mode;
  void (*open)();
  uint8_t** buffer;
  ClipFrame** frames;  // the clip whose frame 1 the buffer must hold afterwards
};
void PrintTo(const MovedFrameCase& c, std::ostream* os) { *os << c.name; }

class PaintCorrectMovedFrame : public paint_clips::PaintClipFixture,
                               public ::testing::WithParamInterface<MovedFrameCase> {
 protected:
  Keep<int32_t> kindex{paintCorrectBufferIndex};
  void SetUp() override {
    PaintClipFixture::SetUp();
    if (HasFatalFailure()) return;
    startColour();
    p_correctResetAll();
  }
  void TearDown() override {
    p_correctResetAll();
    PaintClipFixture::TearDown();
  }
};

TEST_P(PaintCorrectMovedFrame, LeavingOnAnotherFrameKeepsThePaintFramesPicture) {
  const MovedFrameCase& c = GetParam();
  inputs(c.mode, 2, c.mode == PAINT_FRONT_MATTE_CLIP ? 2 : 0);
  enter(1);
  ASSERT_EQ(PaintFrameNumeric.Value, 1);
  paintCanvas(0x40);
  c.open();  // stores frame 1 first
  ASSERT_EQ(ColourIndirect, 1);
  ASSERT_TRUE(DestinationClipAllocated);
  const Picture painted = stored(DestinationFramePtr[0].No);
  ASSERT_EQ(painted[0], 0x40);
  // The user looks at frame 2 in the menu, then leaves without saving the setup.
  ColourFrame.Value = 2;
  ColourGotoFrame();
  answer(false);
  ColourIndirectEnd();
  ASSERT_EQ(ColourIndirect, 0);
  EXPECT_EQ(PaintFrameNumeric.Value, 1);
  const Picture after = stored(DestinationFramePtr[0].No);
  EXPECT_TRUE(std::equal(painted.begin(), painted.begin() + std::ptrdiff_t(bytes()), after.begin()))
      << "frame 1 of the result holds " << int(after[0]) << "," << int(after[1]) << "," << int(after[2]);
  const Picture frame1 = stored((*c.frames)[0].No);
  size_t wrong = 0;
  for (size_t i = 0; i < size_t(FramePixelSize); ++i)
    for (size_t k = 0; k < 3; ++k) wrong += (*c.buffer)[i * 4 + 1 + k] != frame1[i * 3 + k];
  EXPECT_EQ(wrong, 0u) << "bytes of the edited buffer not frame 1's";
}

// An entry corrects the frames it loads, as a frame move does: a front setup taken in one paint
// session shows on the front of the next from its first frame.
class PaintCorrectOnEntry : public paint_clips::PaintClipFixture {
 protected:
  void SetUp() override {
    PaintClipFixture::SetUp();
    if (HasFatalFailure()) return;
    startColour();
    p_correctResetAll();
    std::strcpy(colourDirectory_, ColourDirectory);
    std::snprintf(ColourDirectory, sizeof ColourDirectory, "%s", dir.path.c_str());
  }
  void TearDown() override {
    p_correctResetAll();
    std::strcpy(ColourDirectory, colourDirectory_);
    PaintClipFixture::TearDown();
  }
  char colourDirectory_[ColourDirectorySize] = {};
};

TEST_F(PaintCorrectOnEntry, TheFirstFrameOfASessionIsCorrected) {
  char full[LibraryPathSize];
  LibraryMakePath(ColourDirectory, ColourExtension, "invert-red", full);
  ASSERT_EQ(saveInvertRed(full), 1);
  inputs(PAINT_FRONT_CLIP, 2);
  enter(1);
  const Bytes plain(PaintFront, PaintFront + FrameBufferSize);
  char name[] = "invert-red";
  paintCorrectPasteLibrary[1].Field.Change(name);
  ASSERT_STREQ(paintCorrectFrontName, "invert-red");
  const Bytes corrected(PaintFront, PaintFront + FrameBufferSize);
  ASSERT_NE(corrected, plain);
  MenuItemRecord item{};
  item.TitleCurrent = PaintEndKeepStored;
  MenuStackPointer = 1;
  MenuStack[1] = MenuStackEntry{1, nullptr, nullptr, nullptr, nullptr};
  MenuCurrent = 2;
  p_paintEnd(&item);
  enter(1);
  EXPECT_TRUE(Bytes(PaintFront, PaintFront + FrameBufferSize) == corrected) << "the front as the setup makes it";
}

const MovedFrameCase MovedFrameCases[] = {
    {"Destination", PAINT_FRONT_CLIP, p_correctDest, &PaintDestination, &DestinationFramePtr},
    {"Front", PAINT_FRONT_CLIP, p_correctFront, &PaintFront, &FrontFramePtr},
    {"MaskOfAMatteMode", PAINT_FRONT_MATTE_CLIP, p_correctMask, &PaintMask, &MatteFramePtr},
};
INSTANTIATE_TEST_SUITE_P(Paint, PaintCorrectMovedFrame, ::testing::ValuesIn(MovedFrameCases),
                         [](const ::testing::TestParamInfo<MovedFrameCase>& i) { return std::string(i.param.name); });

}  // namespace
