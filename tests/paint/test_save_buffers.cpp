// The screen canvas read back into the memory canvases: which plane each buffer receives by
// page, mask mode, PaintBoth, PaintShow and graphics mode, the undo copies, and that a second
// save copies nothing; the paint library items' opening of the file library.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "paint/buffers.h"
#include "paint/paint.h"
#include "paint/save_buffers.h"
#include "paint/show.h"
#include "shell/library.h"
#include "shell/menu.h"
#include "tests/paint/frame_screen.h"

namespace {

using frame_screen::Bytes;
using frame_screen::FrameScreen;
using paint_test::Keep;

// Planes and buffers, each of its own colour (the red byte names it).
enum : uint32_t {
  Front = 0xff0000f1, Back = 0xff0000b2, ZPlane = 0xff0000c3,
  Dest = 0xff000011, Undo = 0xff000022, Mask = 0xff000033, UndoMask = 0xff000044, Source = 0xff000055,
  BackCanvas = 0xff000066,
};

class SaveBuffers : public FrameScreen {
 protected:
  SaveBuffers() : FrameScreen(48, 36) {}
  Keep<uint8_t*> kd{PaintDestination}, ku{PaintUndoSave}, km{PaintMask}, kum{PaintUndoMaskSave},
      kms{PaintMaskSource}, kbb{PaintBackBuffer};
  Keep<int32_t> kboth{PaintBoth}, kshow{PaintShow}, kscreen{ScreenModified}, ksave{SaveBuffersMaskMode};
  Bytes buffers_[6];

  void fill() {
    const uint32_t colours[6] = {Dest, Undo, Mask, UndoMask, Source, BackCanvas};
    for (int i = 0; i < 6; ++i) buffers_[i] = uniform(colours[i]);
    PaintDestination = buffers_[0].data(), PaintUndoSave = buffers_[1].data(), PaintMask = buffers_[2].data();
    PaintUndoMaskSave = buffers_[3].data(), PaintMaskSource = buffers_[4].data(), PaintBackBuffer = buffers_[5].data();
    fillPlane(SRC_FRONT, uniform(Front));
    fillPlane(SRC_BACK, uniform(Back));
    fillPlane(SRC_ZBUFFER, uniform(ZPlane));
  }
  // The colour of each buffer (destination, undo, mask, undo mask, mask source, back canvas),
  // or 0 when its pixels differ.
  std::vector<uint32_t> colours() const {
    std::vector<uint32_t> c;
    for (const Bytes& b : buffers_) {
      const uint32_t first = at(b, 0) & 0xffffff;
      bool same = true;
      for (size_t i = 0; i < size_t(W) * H && same; ++i) same = (at(b, i) & 0xffffff) == first;
      c.push_back(same ? first | 0xff000000 : 0);
    }
    return c;
  }
};

TEST_F(SaveBuffers, EachModeTakesItsPlanesIntoItsBuffers) {
  struct Case {
    const char* name;
    int32_t page, mode, both, show, rgb;
    std::vector<uint32_t> want;  // destination, undo, mask, undo mask, mask source, back canvas
  } cases[] = {
      {"graphics page", 1, 0, 1, 0, 1, {Dest, Undo, Mask, UndoMask, Source, Front}},
      {"mask, RGB", 0, 1, 0, 0, 1, {Dest, Dest, Back, Mask, Dest, Back}},
      {"mask, 8-bit", 0, 1, 0, 0, 0, {Dest, Dest, BackCanvas, Mask, Dest, BackCanvas}},
      {"both, RGB", 0, 0, 1, 0, 1, {Front, Dest, Back, Mask, Front, BackCanvas}},
      {"show, RGB", 0, 2, 0, 1, 1, {Back, Dest, Mask, UndoMask, Source, BackCanvas}},
      {"plain, RGB", 0, 2, 0, 0, 1, {Front, Dest, Mask, UndoMask, Source, BackCanvas}},
      {"both, 8-bit", 0, 0, 1, 0, 0, {Front, Dest, BackCanvas, Mask, Front, BackCanvas}},
      {"show, 8-bit", 0, 2, 0, 1, 0, {BackCanvas, Dest, Mask, UndoMask, Source, BackCanvas}},
      {"plain, 8-bit", 0, 0, 0, 0, 0, {Front, Dest, Mask, UndoMask, Source, BackCanvas}},
      {"other mask mode", 0, 3, 0, 0, 1, {Dest, Dest, Mask, UndoMask, Source, BackCanvas}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    fill();
    PaintMenu = c.page, SaveBuffersMaskMode = c.mode, PaintBoth = c.both, PaintShow = c.show, GraphicsRGB = c.rgb;
    ScreenModified = 1;
    PaintSaveBuffers();
    EXPECT_EQ(colours(), c.want);
    EXPECT_EQ(ScreenModified, 0);
    // A second save copies nothing, whatever the planes show now.
    fillPlane(SRC_FRONT, uniform(0xff0000e7));
    fillPlane(SRC_BACK, uniform(0xff0000e8));
    PaintSaveBuffers();
    EXPECT_EQ(colours(), c.want);
  }
}

TEST_F(SaveBuffers, LibraryItemsSaveTheCanvasThenOpenTheLibrary) {
  Keep<MenuFunctionRecord*> kpick(PickFunction);
  Keep<LibraryDescriptor*> klibrary(Library);
  const std::filesystem::path dir = std::filesystem::path(ZELKO_TEST_TMP) / "paint_library_items";
  std::filesystem::create_directories(dir);
  std::ofstream(dir / "one.sgi").close();
  char directory[1024], name[1024] = "";
  std::snprintf(directory, sizeof directory, "%s", dir.c_str());
  LibraryDescriptor descriptor{{name, 1024, 0, nullptr}, directory, "sgi"};
  MenuFunctionRecord row;
  row.Data = &descriptor;
  PickFunction = &row;
  fill();
  PaintMenu = 0, SaveBuffersMaskMode = 0, PaintBoth = 0, PaintShow = 0;
  ScreenModified = 1;
  PaintLibraryFileInit();
  EXPECT_EQ(ScreenModified, 0);
  EXPECT_EQ(colours()[0], uint32_t(Front)) << "the canvas was saved first";
  EXPECT_EQ(Library, &descriptor);
  EXPECT_EQ(LibraryTotalFiles - LibraryTotalDirectories, 1);
  Library = nullptr;
}

}  // namespace
