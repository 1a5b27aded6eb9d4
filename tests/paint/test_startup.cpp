// Paint start-up: the library configuration, the canvas buffers and wide-canvas memory, the
// start-up steps (morph outline, crop, palette, pixel ratio, brush sets), the colour picker's
// hooks and the crop box.
#include <gtest/gtest.h>

#include <stdlib.h>

#include <cmath>
#include <cstring>
#include <map>
#include <numbers>
#include <string>
#include <vector>

#include "base/eval.h"
#include "base/home.h"
#include "base/message.h"
#include "frames/memory.h"
#include "imgproc/ip_buffer.h"
#include "paint/alloc.h"
#include "paint/brush_library.h"
#include "paint/brushes.h"
#include "paint/brushset.h"
#include "paint/buffers.h"
#include "paint/canvas.h"
#include "paint/controls.h"
#include "paint/crop.h"
#include "paint/geometry.h"
#include "paint/paint.h"
#include "paint/palette.h"
#include "platform/irisgl/gl.h"
#include "shell/graphics.h"
#include "shell/menu_window.h"
#include "shell/viewer.h"
#include "zevezazave/frameGeometry.h"
#include "tests/paint/keep.h"
#include "tests/paint/keep_planes.h"

namespace {

using paint_test::Keep;

// The static flag limits the load to one per process, whichever fixture asks first. CanvasBuffers
// and PaintStart both call this in SetUp because they compare MessageBuffer with MessageText
// entries.
void readMessages() {
  static bool read = false;
  if (!read) MessageRead((std::string(ZELKO_SOURCE_DIR) + "/home/bin/res/message.res").c_str());
  read = true;
}

// ---------------------------------------------------------------------------------------------
// Configuration

struct Library {
  const char* keyword;
  // Both pointers lead to the paint module's live arrays, so a write through a row changes the
  // real configuration and has to be undone by the fixture.
  char* directory;
  char* extension;
  // The extension the array must hold before any configuration line is handled. There is no such
  // expectation for the directory.
  const char* initial;
};
// The row order matters: arrays() puts row i at entries 2i and 2i + 1. The eleven rows leave out
// the Paint keyword, which fills no pair, so the command table is expected to have twelve.
const Library Libraries[] = {
    {"Brush", BrushDirectory, BrushExtension, "brush"},
    {"Medium", MediumDirectory, MediumExtension, "medium"},
    {"Paper", PaperDirectory, PaperExtension, "paper"},
    {"Set", SetDirectory, SetExtension, "set"},
    {"Picture", PictureDirectory, PictureExtension, "sgi"},
    {"Mask", MaskDirectory, MaskExtension, "sgi"},
    {"Cutout", CutoutDirectory, CutoutExtension, "sgi"},
    {"Palette", PaletteDirectory, PaletteExtension, "pal"},
    {"Geometry", GeometryDirectory, GeometryExtension, "geom"},
    {"AutoPaint", AutoPaintDirectory, AutoPaintExtension, "auto"},
    {"Sequence", SequenceDirectory, SequenceExtension, "seq"},
};

// Keeps every library array and the wide-screen flag, and puts them back afterwards.
class PaintConfiguration : public ::testing::Test {
 protected:
  void SetUp() override {
    // The pairs are std::string copies, not pointers, because the handlers overwrite the arrays in
    // place.
    for (const Library& l : Libraries) saved_.push_back({l.directory, l.extension});
    wide_ = PaintConfigWideScreen;
  }
  void TearDown() override {
    for (size_t i = 0; i < saved_.size(); ++i) {
      // The text came out of this same array, so it fits back without a length check.
      std::strcpy(Libraries[i].directory, saved_[i].first.c_str());
      std::strcpy(Libraries[i].extension, saved_[i].second.c_str());
    }
    PaintConfigWideScreen = wide_;
  }
  // Every array as text, in table order.
  static std::vector<std::string> arrays() {
    std::vector<std::string> all;
    for (const Library& l : Libraries) {
      all.push_back(l.directory);
      all.push_back(l.extension);
    }
    return all;
  }
  std::vector<std::pair<std::string, std::string>> saved_;
  int32_t wide_ = 0;
};

TEST_F(PaintConfiguration, EachKeywordFillsItsOwnPairAndPaintOnlyTheFlag) {
  for (const Library& l : Libraries) EXPECT_STREQ(l.extension, l.initial) << l.keyword;
  EXPECT_STREQ(GeometryIconExtension, "geomicon");
  int rows = 0;
  // The table has no length of its own: a row with a null handler ends it. After the loop, rows is
  // therefore the index of that end row, whose keyword must be null too.
  for (const ConfigCommand* row = PaintConfigCommands; row->handler; ++row, ++rows) {
    EXPECT_EQ(row->count, std::string(row->keyword) == "Paint" ? 1 : 2) << row->keyword;
    EXPECT_EQ(row->flags, 0) << row->keyword;
  }
  EXPECT_EQ(rows, 12);
  EXPECT_EQ(PaintConfigCommands[rows].keyword, nullptr);
  for (size_t i = 0; i < std::size(Libraries); ++i) {
    const Library& l = Libraries[i];
    // Taken afresh for each keyword, so it already holds what the earlier keywords wrote. Only two
    // entries are then changed: Mask is row 5, so entries 10 and 11 become /lib/Mask and xMask,
    // and a handler that touched another pair would fail the comparison.
    std::vector<std::string> want = arrays();
    const std::string dir = std::string("/lib/") + l.keyword, ext = std::string("x") + l.keyword;
    want[2 * i] = dir;
    want[2 * i + 1] = ext;
    ASSERT_EQ(PaintConfig((std::string(l.keyword) + " " + dir + ", " + ext).c_str()), 1) << l.keyword;
    EXPECT_EQ(arrays(), want) << l.keyword;
  }
  const std::vector<std::string> before = arrays();
  // Cleared first, so that the 1 read below can come only from the Paint line.
  PaintConfigWideScreen = 0;
  EXPECT_EQ(PaintConfig("Paint whatever"), 1);
  EXPECT_EQ(PaintConfigWideScreen, 1);
  EXPECT_EQ(arrays(), before);
  // Painter begins with the keyword Paint, so a match on the prefix alone would accept it. The
  // line must be refused with 0 and leave the arrays as they were.
  EXPECT_EQ(PaintConfig("Painter /x, y"), 0);
  EXPECT_EQ(arrays(), before);
}

// The handlers take their arguments as the parser leaves them in EvalChar, however long the
// line was.
TEST_F(PaintConfiguration, OverlongArgumentsAreRefusedAndLeaveTheArrays) {
  // The two lengths stand on either side of the limit: size - 1 characters still leave a byte for
  // the terminating zero, size characters do not.
  std::string longest(PaintDirectorySize - 1, 'd'), tooLong(PaintDirectorySize, 'd');
  std::string longestExt(PaintExtensionSize - 1, 'e'), tooLongExt(PaintExtensionSize, 'e');
  std::string kept = "/kept", keptExt = "kept";
  char* saved[3] = {EvalChar[0], EvalChar[1], EvalChar[2]};
  // Calls the handler straight from the table, without PaintConfig, so the parser cannot shorten
  // the arguments first. The directory goes in EvalChar[1] and the extension in EvalChar[2]; both
  // strings must outlive the call, because only their addresses are stored.
  auto run = [](const char* keyword, std::string& directory, std::string& extension) {
    EvalChar[1] = directory.data();
    EvalChar[2] = extension.data();
    for (const ConfigCommand* row = PaintConfigCommands; row->handler; ++row)
      if (std::string(row->keyword) == keyword) row->handler();
  };
  for (const Library& l : Libraries) {
    const std::string k = l.keyword;
    run(l.keyword, longest, longestExt);
    EXPECT_EQ(std::string(l.directory), longest) << k;
    EXPECT_EQ(std::string(l.extension), longestExt) << k;
    // Short known values go in between, so that a refused call can be told from one that wrote a
    // cut-off copy of the long text.
    run(l.keyword, kept, keptExt);
    ::testing::internal::CaptureStderr();
    run(l.keyword, tooLong, tooLongExt);
    const std::string said = ::testing::internal::GetCapturedStderr();
    EXPECT_STREQ(l.directory, "/kept") << k;
    EXPECT_STREQ(l.extension, "kept") << k;
    // Each argument is reported separately, under the keyword and the part it concerns, so one
    // call with both too long gives both messages.
    EXPECT_NE(said.find(k + ": the directory"), std::string::npos) << said;
    EXPECT_NE(said.find(k + ": the extension"), std::string::npos) << said;
  }
  // Without this EvalChar would go on pointing into strings that die with this test.
  for (int i = 0; i < 3; ++i) EvalChar[i] = saved[i];
}

// ---------------------------------------------------------------------------------------------
// Canvas buffers

// A pool of 8 x 6 frames: 17 named buffers and a chosen number of auxiliary ones of one page
// each; the frame shown at (100, 200); IP_Buffer a buffer of the test's.
class CanvasBuffers : public ::testing::Test {
 protected:
  // One page is 8 x 6 pixels of 4 bytes, 192 bytes.
  static constexpr int W = 8, H = 6, Page = W * H * 4;
  // Sixteen pages make 3072 bytes. That is exactly the largest block the table below needs: a 16 x
  // 12 canvas at 16 bytes a pixel in colour index. In RGB the same canvas takes 4 bytes a pixel,
  // 768 bytes or four pages.
  static constexpr int Aux = 16;
  static inline uint8_t** const named_[] = {&FrameA, &FrameB, &FrameC, &FrameD, &FrameE, &FrameF,
                                            &FrameG, &FrameH, &FrameI, &FrameJ, &FrameK, &FrameL,
                                            &FrameM, &FrameN, &FrameO, &FrameP, &FrameQ};

  void SetUp() override {
    // The pages are cut from one allocation, so the auxiliary ones lie end to end and can serve as
    // a single wide block.
    pool_.assign(size_t(MemoryNamedBuffers + Aux) * Page, 0);
    for (int i = 0; i < MemoryNamedBuffers + Aux; ++i) table_[i] = pool_.data() + size_t(i) * Page;
    for (int i = 0; i < MemoryNamedBuffers; ++i) {
      // The global pointer is kept before it is replaced; TearDown puts it back, as the pool dies
      // with the fixture.
      namedKept_[i] = *named_[i];
      *named_[i] = table_[i];
    }
    FrameBuffers = table_;
    FrameWidth = W, FrameHeight = H, FramePageSize = Page;
    // The XX and YY limits are inclusive: width 8 from 100 ends at 107, height 6 from 200 ends at
    // 205.
    FrameBufferX = 100, FrameBufferXX = 100 + W - 1, FrameBufferY = 200, FrameBufferYY = 200 + H - 1;
    FrameBufferWidth = W, FrameBufferHeight = H;
    IP_Buffer = ownIP_;
    readMessages();
  }
  void TearDown() override {
    // Released first, while the buffer pointers and the allocator set up by the test are still in
    // place; they are put back afterwards.
    PaintReleaseBuffers();
    p_systemAllocator = allocator_;
    for (int i = 0; i < MemoryNamedBuffers; ++i) *named_[i] = namedKept_[i];
  }

  // Viewer window from (10, 20): `h` rows, of which the canvas takes one less.
  static void viewer(int w, int h) {
    // The limits are inclusive here too: viewer(16, 13) covers x 10 to 25 and y 20 to 32, which
    // leaves a canvas of 16 x 12.
    ViewingFrameBufferX = 10, ViewingFrameBufferXX = int16_t(10 + w - 1);
    ViewingFrameBufferY = 20, ViewingFrameBufferYY = int16_t(20 + h - 1);
  }

  // Which buffer a pointer names: a pool buffer by letter, a place in the wide block by its
  // offset, "aux" + offset for the auxiliary pool, "null".
  std::string name(const void* p) const {
    if (!p) return "null";
    const uint8_t* b = static_cast<const uint8_t*>(p);
    // The wide block is tried before the pool, because a block taken from the pool also lies in
    // the auxiliary pages and would otherwise be named aux. The place is counted in canvas areas:
    // with 192 pixels, byte 768 is wide+4A.
    if (PaintIP_Buffer && b >= PaintIP_Buffer && b < PaintIP_Buffer + 16 * area())
      return "wide+" + std::to_string((b - PaintIP_Buffer) / area()) + "A";
    for (int i = 0; i < MemoryNamedBuffers; ++i)
      if (b == table_[i]) return std::string("Frame") + char('A' + i);
    if (b >= table_[MemoryNamedBuffers] && b < pool_.data() + pool_.size())
      return "aux+" + std::to_string(b - table_[MemoryNamedBuffers]);
    if (p == ownIP_) return "ownIP";
    return "elsewhere";
  }
  // Pixels, not bytes, of the canvas as the last set-up left it, so the names given by name()
  // depend on the current size.
  static int64_t area() { return int64_t(PaintFrameBufferWidth) * PaintFrameBufferHeight; }

  // The assignment of every canvas buffer, by name.
  std::map<std::string, std::string> assignment() const {
    // Names rather than addresses, so the whole assignment is compared in one step and a failure
    // prints which buffer went where.
    return {{"Destination", name(PaintDestination)}, {"ZBuffer", name(PaintZBuffer)},
            {"BackBuffer", name(PaintBackBuffer)},   {"UndoMaskSave", name(PaintUndoMaskSave)},
            {"Save", name(PaintSave)},               {"Mask", name(PaintMask)},
            {"MaskSave", name(PaintMaskSave)},       {"ShowBuffer", name(PaintShowBuffer)},
            {"MaskSource", name(PaintMaskSource)},   {"UndoSave", name(PaintUndoSave)},
            {"DestMask", name(PaintDestMaskBuffer)}, {"Tmp2", name(PaintTmp2)},
            {"Filter", name(PaintFilterBuffer)},     {"Previous1", name(PaintPrevious1)},
            {"Previous2", name(PaintPrevious2)},     {"Previous3", name(PaintPrevious3)},
            {"IP_Buffer", name(IP_Buffer)},          {"Wide", name(PaintIP_Buffer)}};
  }

  std::vector<uint8_t> pool_;
  uint8_t* table_[MemoryNamedBuffers + Aux] = {};
  uint8_t* namedKept_[MemoryNamedBuffers] = {};
  paint_test::KeepPlanes planes_;
  alignas(16) uint8_t ownIP_[Page] = {};
  // Copied when the fixture is built, before a test swaps in its own functions.
  PaintSystemAllocator allocator_ = p_systemAllocator;
  Keep<int32_t> rgb_{GraphicsRGB}, debug_{Debug};
  Keep<int16_t> auxBuffers_{MemoryAuxBuffers}, width_{FrameWidth}, height_{FrameHeight};
  Keep<int32_t> page_{FramePageSize};
  Keep<uint8_t**> table0_{FrameBuffers};
  Keep<int16_t> vx_{ViewingFrameBufferX}, vxx_{ViewingFrameBufferXX}, vy_{ViewingFrameBufferY},
      vyy_{ViewingFrameBufferYY};
  Keep<void*> ip_{IP_Buffer};
};

TEST_F(CanvasBuffers, AssignmentByViewerGraphicsAndMemory) {
  // PoolEnough offers the sixteen auxiliary pages. PoolEmpty offers none but lets malloc work, and
  // NothingAnywhere makes malloc fail as well.
  enum Memory { PoolEnough, PoolEmpty, NothingAnywhere };
  struct Case {
    const char* what;
    // The first two cases have the frame's area of 48 pixels, as 8 x 6 and as 4 x 12. They need no
    // block, so the viewer's shape is taken even where no memory can be had.
    int viewerW, viewerH;  // viewer rows; the canvas takes one less
    int rgb;
    Memory memory;
    int wide;              // PaintWideScreen
    const char* block;     // where PaintIP_Buffer comes from: "none", "pool", "allocator"
    const char* debug;     // the debug line
    // Three names in this order, separated by single spaces. In colour index the planes move into
    // the wide block, one every 4 areas; in RGB they stay in the frame buffers.
    const char* planes;    // z-buffer, back buffer, show buffer
  } cases[] = {
      {"equal area, RGB", W, H + 1, 1, PoolEmpty, 1, "none", "", "FrameD FrameE FrameI"},
      {"equal area, colour index", 4, 2 * H + 1, 0, NothingAnywhere, 1, "none", "", "FrameD FrameE FrameI"},
      {"larger, RGB, pool", 2 * W, 2 * H + 1, 1, PoolEnough, 1, "pool",
       "Paint Wide Screen use Aux Buf  0.00 MB\n", "FrameD FrameE FrameI"},
      {"larger, RGB, allocator", 2 * W, 2 * H + 1, 1, PoolEmpty, 1, "allocator",
       "Paint Wide Screen Memory  0.00 MB\n", "FrameD FrameE FrameI"},
      {"larger, RGB, none", 2 * W, 2 * H + 1, 1, NothingAnywhere, 0, "none", "", "FrameD FrameE FrameI"},
      {"larger, colour index, pool", 2 * W, 2 * H + 1, 0, PoolEnough, 1, "pool",
       "Paint Wide Screen using aux buf  0.00 MB\n", "wide+4A wide+8A wide+12A"},
      {"larger, colour index, allocator", 2 * W, 2 * H + 1, 0, PoolEmpty, 1, "allocator",
       "Paint Wide Screen Memory  0.00 MB\n", "wide+4A wide+8A wide+12A"},
      {"larger, colour index, none", 2 * W, 2 * H + 1, 0, NothingAnywhere, 0, "none", "",
       "FrameD FrameE FrameI"},
  };
  // The buffers whose place is the same in all the cases; the rest of the expected map is filled
  // in for each case below.
  const std::map<std::string, std::string> fixed = {
      {"Destination", "FrameA"}, {"UndoMaskSave", "FrameF"}, {"Save", "FrameG"},      {"Mask", "FrameH"},
      {"MaskSource", "FrameJ"},  {"UndoSave", "FrameK"},     {"DestMask", "FrameL"},  {"Tmp2", "FrameM"},
      {"Filter", "FrameN"},      {"Previous1", "FrameO"},    {"Previous2", "FrameP"}, {"Previous3", "FrameQ"}};
  // Static, so that the lambda below can count without a capture and still convert to a plain
  // function pointer. Its address also serves as a marker that lies in no canvas buffer.
  static int mallocs = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    GraphicsRGB = c.rgb;
    Debug = 1;
    MemoryAuxBuffers = c.memory == PoolEnough ? Aux : 0;
    // Undoes the previous case, which may have left a malloc that fails.
    p_systemAllocator = allocator_;
    mallocs = 0;
    if (c.memory == NothingAnywhere) {
      p_systemAllocator.malloc = [](size_t) -> void* { return nullptr; };
    } else {
      p_systemAllocator.malloc = [](size_t n) {
        ++mallocs;
        return std::malloc(n);
      };
    }
    viewer(c.viewerW, c.viewerH);
    PaintFront = PaintBack = reinterpret_cast<uint8_t*>(&mallocs);
    // A marker text: it must survive a set-up that succeeds and be replaced by the message when no
    // wide memory is found.
    std::strcpy(MessageBuffer, "none");

    // Set-up runs twice with no release in between, and the second run must give the same
    // assignment as the first.
    for (int entry = 0; entry < 2; ++entry) {
      ::testing::internal::CaptureStdout();
      PaintSetupBuffers();
      const std::string out = ::testing::internal::GetCapturedStdout();
      EXPECT_EQ(out, c.debug);
      EXPECT_EQ(PaintWideScreen, c.wide);
      const std::string block = !PaintIP_Buffer ? "none" : gPaintUseMallocBuffers ? "allocator" : "pool";
      EXPECT_EQ(block, c.block);
      if (std::string(c.block) == "pool") {
        EXPECT_EQ(PaintIP_Buffer, table_[MemoryNamedBuffers]);  // the first auxiliary buffer
      }
      // An allocator block is asked for anew at each entry, so the count is 1 and then 2. In the
      // pool and no-block cases malloc is not called through the counter at all.
      EXPECT_EQ(mallocs, std::string(c.block) == "allocator" ? entry + 1 : 0);
      std::map<std::string, std::string> got = assignment(), want = fixed;
      const std::string planes = c.planes;
      // Splits the three names at the first and the last space. For FrameD FrameE FrameI these are
      // at 6 and 13, so the middle name starts at 7 and is 6 characters long.
      const size_t s1 = planes.find(' '), s2 = planes.rfind(' ');
      want["ZBuffer"] = planes.substr(0, s1);
      want["BackBuffer"] = planes.substr(s1 + 1, s2 - s1 - 1);
      // The saved mask and the show image share one buffer, so both keys get the third name.
      want["MaskSave"] = want["ShowBuffer"] = planes.substr(s2 + 1);
      // With a wide block the image-processing buffer is the start of that block; without one it
      // stays the test's own.
      want["IP_Buffer"] = PaintIP_Buffer ? "wide+0A" : "ownIP";
      want["Wide"] = PaintIP_Buffer ? "wide+0A" : "null";
      EXPECT_EQ(got, want) << "entry " << entry;
      if (c.wide) {
        EXPECT_EQ(PaintFrameBufferX, 10);
        EXPECT_EQ(PaintFrameBufferY, 20);
        EXPECT_EQ(PaintFrameBufferWidth, c.viewerW);
        EXPECT_EQ(PaintFrameBufferHeight, c.viewerH - 1);
        // The last row is inclusive and the canvas is one row shorter than the viewer: 13 rows
        // from 20 give 20 + 13 - 2 = 31, so rows 20 to 31, twelve in all.
        EXPECT_EQ(PaintFrameBufferYY, 20 + c.viewerH - 2);
        EXPECT_STREQ(MessageBuffer, "none");
      } else {
        // With no wide memory the canvas falls back to the place and size of the frame, not of the
        // viewer.
        EXPECT_EQ(PaintFrameBufferX, 100);
        EXPECT_EQ(PaintFrameBufferXX, 100 + W - 1);
        EXPECT_EQ(PaintFrameBufferY, 200);
        EXPECT_EQ(PaintFrameBufferYY, 200 + H - 1);
        EXPECT_EQ(PaintFrameBufferWidth, W);
        EXPECT_EQ(PaintFrameBufferHeight, H);
        EXPECT_STREQ(MessageBuffer, MessageText(PaintMessageNoWideMemory));
        EXPECT_EQ(PaintWideZBuffer, nullptr);
        EXPECT_EQ(PaintWideBackBuffer, nullptr);
        EXPECT_EQ(PaintWideShowBuffer, nullptr);
      }
      // The front and back inputs are the clip set-up's.
      EXPECT_EQ(PaintFront, reinterpret_cast<uint8_t*>(&mallocs));
      EXPECT_EQ(PaintBack, reinterpret_cast<uint8_t*>(&mallocs));
    }

    // One release undoes both entries. It also clears PaintWideScreen in the equal-area cases,
    // where there was no block to give back.
    PaintReleaseBuffers();
    EXPECT_EQ(IP_Buffer, ownIP_);
    EXPECT_EQ(PaintIP_Buffer, nullptr);
    EXPECT_EQ(gPaintUseMallocBuffers, 0);
    EXPECT_EQ(PaintWideScreen, 0);
    EXPECT_EQ(PaintWideZBuffer, nullptr);
    EXPECT_EQ(PaintWideShowBuffer, nullptr);
  }
}

// The message and the debug figures in megabytes, for a block large enough to show them.
TEST_F(CanvasBuffers, DebugLineGivesTheBlockInMegabytes) {
  Debug = 1;
  GraphicsRGB = 1;
  MemoryAuxBuffers = 0;
  // 1024 x 512 pixels at 4 bytes are 2,097,152 bytes, which prints as 2.00. The small canvases
  // above round to 0.00.
  viewer(1024, 513);  // 1024 x 512 pixels: 2 MB of RGB canvas
  ::testing::internal::CaptureStdout();
  PaintSetupBuffers();
  EXPECT_EQ(::testing::internal::GetCapturedStdout(), "Paint Wide Screen Memory  2.00 MB\n");
  ASSERT_NE(PaintIP_Buffer, nullptr);
  PaintIP_Buffer[4 * 1024 * 512 - 1] = 1;  // the whole block is there (ASan)
  Debug = 0;
  // The second set-up follows without a release and changes to colour index, which needs 16 bytes
  // a pixel, or 8 MB. With Debug off it must print nothing.
  GraphicsRGB = 0;
  ::testing::internal::CaptureStdout();
  PaintSetupBuffers();
  EXPECT_EQ(::testing::internal::GetCapturedStdout(), "");
  PaintIP_Buffer[16 * 1024 * 512 - 1] = 1;
  // The show buffer is the last quarter of the block, from 12 to 16 areas.
  EXPECT_EQ(PaintWideShowBuffer, PaintIP_Buffer + 12 * 1024 * 512);
}

// A release frees only what the allocator gave, through the tracked allocator; a pool block
// stays with the frame store and the pool is dropped as a whole.
TEST_F(CanvasBuffers, ReleaseFreesOnlyAnAllocatorBlock) {
  GraphicsRGB = 1;
  Debug = 1;  // the tracked allocator records and reports
  viewer(2 * W, 2 * H + 1);
  struct Case {
    int16_t aux;
    // The expected gPaintUseMallocBuffers: 0 where the sixteen pages of the pool serve, 1 where
    // there are none and the allocator has to.
    int32_t fromAllocator;
  } cases[] = {{Aux, 0}, {0, 1}};
  for (const Case& c : cases) {
    MemoryAuxBuffers = c.aux;
    ::testing::internal::CaptureStdout();
    PaintSetupBuffers();
    // Kept because the release clears PaintIP_Buffer. Afterwards the value is used for its address
    // alone.
    void* block = PaintIP_Buffer;
    ASSERT_NE(block, nullptr);
    ASSERT_EQ(gPaintUseMallocBuffers, c.fromAllocator);
    PaintReleaseBuffers();
    EXPECT_EQ(p_queryFreeAuxMem(), 0);
    std::string out = ::testing::internal::GetCapturedStdout();
    EXPECT_EQ(out.find("ERROR"), std::string::npos) << out;
    // An allocator block has left the allocator's table: it was freed through it.
    ::testing::internal::CaptureStdout();
    // Removing a pointer that the table no longer holds makes it complain, so the complaint is the
    // proof that the release freed the block. For a pool block nothing is called and the captured
    // text stays empty.
    if (c.fromAllocator) p_removePointer(block);
    out = ::testing::internal::GetCapturedStdout();
    EXPECT_EQ(out.find("Can't find pointer") != std::string::npos, c.fromAllocator == 1) << out;
  }
}

// ---------------------------------------------------------------------------------------------
// Start-up

class PaintStart : public ::testing::Test {
 protected:
  void SetUp() override {
    readMessages();
    // The whole set of paint controls is taken here and put back in TearDown, since start-up and
    // the picker hooks change them.
    p_getPaintContext(&saved_);
  }
  void TearDown() override {
    // The update call needs a place to report its changes; nothing here reads them.
    int32_t changes[PaintContextChanges];
    p_updatePaintContext(&saved_, changes);
    p_changePixelRatio(0);
  }
  PaintContext saved_;
  Keep<int32_t> size_{BrushSizeNumeric.Value}, pressure_{BrushPressureNumeric.Value};
  Keep<int16_t> previousBrush_{PreviousPaintBrush}, brushSide_{BrushSize};
  Keep<int32_t> ratioMode_{paintGeometryPixelRatio};
  Keep<float> aspect_{GraphicsPixelAspectRatio};
  Keep<int16_t> width_{FrameWidth}, height_{FrameHeight};
  // Start-up points Palette at Palette_Buffer, which the test makes a local array, so both
  // pointers have to be put back.
  Keep<uint8_t*> palette_{Palette}, paletteBuffer_{Palette_Buffer};
  // Start-up opens paint's own viewer at this test's frame size; later entries into paint
  // would take its placement.
  Keep<Viewer*> paintViewer_{paintVu};
  // Read while the fixture is built, before start-up makes paint's viewer the current one.
  Viewer* viewer_ = ViewingGetCurrentViewer();
  // The destructor's body runs before the members are destroyed, so the former viewer is current
  // again before paintVu gets its old value back.
  ~PaintStart() override { ViewingSetViewer(viewer_); }
};

TEST_F(PaintStart, InitFillsTheOutlineCropPaletteRatioAndSets) {
  uint8_t paletteBytes[16];
  Palette_Buffer = paletteBytes;
  GraphicsPixelAspectRatio = 1.25f;
  FrameWidth = 720, FrameHeight = 486;
  // A size that start-up must replace. The 3 put into each set below does the same for the sets.
  BrushSizeNumeric.Value = 77;
  for (PaintContext& set : gPaintContext) set.brushSize = 3;
  // The libraries start-up cannot do without, from the shipped home.
  const std::string brushes = BrushDirectory, icons = GeometryDirectory;
  std::strcpy(BrushDirectory, (std::string(ZELKO_SOURCE_DIR) + "/home/paint/brush").c_str());
  std::strcpy(GeometryDirectory, (std::string(ZELKO_SOURCE_DIR) + "/home/paint/geometry").c_str());
  // Not a brush index, so the 0 expected afterwards shows that start-up selected the first brush.
  PreviousPaintBrush = -1;
  PaintInit();
  // Put back straight after the call, before an ASSERT can leave the test with the arrays pointing
  // at the shipped libraries.
  std::strcpy(BrushDirectory, brushes.c_str());
  std::strcpy(GeometryDirectory, icons.c_str());
  EXPECT_EQ(BrushesButton.count, 10);
  EXPECT_EQ(GeometryButton.count, 8);
  // Brush 0 is selected with its own attributes, which the sets then take.
  ASSERT_NE(Brushes, nullptr);
  // Value 0 of a brush is its size. It is kept now because Brushes is freed further down and the
  // sets are compared with it at the end.
  const int32_t firstSize = Brushes[0].value[0];
  EXPECT_EQ(BrushSizeNumeric.Value, firstSize);
  EXPECT_EQ(PreviousPaintBrush, 0);
  EXPECT_EQ(BrushSize, BrushesButton.icons[0].width);
  // The strips belong to the module and are freed here by hand: the name and pixels of each icon
  // first, then the icon array, which holds the pointers to them.
  for (ScrollButton* strip : {&BrushesButton, &GeometryButton}) {
    for (int i = 0; i < strip->count; ++i) {
      p_free(&strip->icons[i].name);
      p_free(&strip->icons[i].pixels);
    }
    p_free(&strip->icons);
    strip->count = 0;
  }
  p_free(&Brushes);
  EXPECT_STREQ(MessageBuffer, MessageText(121));
  EXPECT_EQ(ViewingGetCurrentViewer(), paintVu);
  ASSERT_NE(paintVu, nullptr);
  for (int i = 0; i < MorphBrushPoints; ++i) {
    // A full turn in 32 steps, worked out in double and rounded to float at the end, because the
    // comparison is exact. Point 8 is a quarter turn and lies at about (0.5, 1).
    const double a = ((double)(float)i / 32.0 * 3.14159265358979323846) * 2.0;
    EXPECT_EQ(MorphBrushShape[i][0], float(0.5 + 0.5 * std::cos(a))) << i;
    EXPECT_EQ(MorphBrushShape[i][1], float(0.5 + 0.5 * std::sin(a))) << i;
  }
  // Point 32 repeats point 0, so the outline is closed.
  EXPECT_EQ(MorphBrushShape[32][0], MorphBrushShape[0][0]);
  EXPECT_EQ(MorphBrushShape[32][1], MorphBrushShape[0][1]);
  // The limits are the last pixel, not the size: 720 gives 719 and 486 gives 485.
  EXPECT_EQ(PaintCropRightNumeric.Value, 719);
  EXPECT_EQ(PaintCropTopNumeric.Value, 485);
  EXPECT_EQ(Palette, paletteBytes);
  EXPECT_EQ(paintGeometryPixelRatio, 1);
  float rx = 0, ry = 0;
  p_getPixelRatio(&rx, &ry);
  // The pixel aspect goes on x alone; y stays at 1.
  EXPECT_EQ(rx, 1.25f);
  EXPECT_EQ(ry, 1.0f);
  for (const PaintContext& set : gPaintContext) EXPECT_EQ(set.brushSize, firstSize);
  // Shut-down in RGB graphics closes nothing and leaves the identifiers.
  Keep<int32_t> rgb(GraphicsRGB);
  GraphicsRGB = 1;
  // All three identifiers are -1, the value for no window.
  PaintGID = PaintPaletteGID = PaintBrushEditGID = -1;
  PaintUnInit();
  EXPECT_EQ(PaintGID, -1);
}

TEST_F(PaintStart, ColourPickerHooksGiveBackWhatWasSet) {
  struct Case {
    void (*set)(int16_t);
    void (*get)(int16_t*);
    int16_t value;
    NumericRecord* field;
  } cases[] = {{colorPickerSetSize, colorPickerGetSize, 30, &BrushSizeNumeric},
               {colorPickerSetPressure, colorPickerGetPressure, 70, &BrushPressureNumeric}};
  for (const Case& c : cases) {
    c.set(c.value);
    // Differs from both values set, so a getter that wrote nothing would show.
    int16_t got = 0;
    c.get(&got);
    EXPECT_EQ(got, c.value);
    EXPECT_EQ(c.field->Value, c.value);
  }
  EXPECT_EQ(BrushSizeNumeric.Value, 30);  // setting the pressure left the size
  // A null destination must be accepted; the call passes by returning.
  colorPickerGetPressure(nullptr);
}

// The sub-windows of colour-index graphics on an off-screen screen: each close takes its own
// windows and leaves the rest; RGB graphics has none to close.
TEST(PaintWindows, EachCloseTakesItsOwnWindows) {
  unsetenv("DISPLAY");
  unsetenv("ZELKO_EVENTS");
  Keep<int32_t> rgb(GraphicsRGB), canvas(PaintGID), palette(PaintPaletteGID), brush(PaintBrushEditGID);
  Keep<int16_t> x(PaintFrameBufferX), xx(PaintFrameBufferXX), y(PaintFrameBufferY), yy(PaintFrameBufferYY);
  Keep<int16_t> l(PaletteLeft), r(PaletteRight), b(PaletteBottom), t(PaletteTop);
  irisgl::setScreenSize(64, 48);
  // The position and the missing border are requests that the next winopen takes up, so they have
  // to come before it.
  prefposition(0, 63, 0, 47);
  noborder();
  const int32_t main = winopen("paint");
  ASSERT_GT(main, 0);
  // RGB mode takes effect at gconfig, not before.
  RGBmode();
  gconfig();
  // The canvas at the lower left, the palette beside it and the brush editor above them fill the
  // 64 x 48 screen without overlapping.
  PaintFrameBufferX = 0, PaintFrameBufferXX = 31, PaintFrameBufferY = 0, PaintFrameBufferYY = 23;
  PaletteLeft = 32, PaletteRight = 63, PaletteBottom = 0, PaletteTop = 23;
  struct Case {
    int32_t rgb;
    void (*close)();
    bool canvasClosed, othersClosed;
  } cases[] = {{1, PaintWindowCloseAll, false, false},
               {0, PaintWindowClosePaletteBrush, false, true},
               {0, PaintWindowCloseAll, true, true}};
  for (const Case& c : cases) {
    // The windows are opened in colour-index graphics in each case; the mode under test is set
    // just before the close.
    GraphicsRGB = 0;
    PaintGID = PaintPaletteGID = PaintBrushEditGID = -1;
    Window_openRGB(0, 31, 0, 23, 0, &PaintGID, 0);
    // Opening a window makes it the current one, so the main window is selected again before the
    // next is opened.
    winset(main);
    Window_openRGB(32, 63, 0, 23, 0, &PaintPaletteGID, 0);
    winset(main);
    Window_openRGB(0, 63, 24, 47, 0, &PaintBrushEditGID, 0);
    winset(main);
    ASSERT_GT(PaintGID, 0);
    ASSERT_GT(PaintPaletteGID, 0);
    ASSERT_GT(PaintBrushEditGID, 0);
    GraphicsRGB = c.rgb;
    c.close();
    // A close marks its window by setting the identifier to -1, so the identifiers alone tell
    // which windows were taken.
    EXPECT_EQ(PaintGID == -1, c.canvasClosed);
    EXPECT_EQ(PaintPaletteGID == -1, c.othersClosed);
    EXPECT_EQ(PaintBrushEditGID == -1, c.othersClosed);
    // Closes what the case left open, so that the next one starts with the main window alone.
    // Identifiers already at -1 are skipped.
    GraphicsRGB = 0;
    for (int32_t* gid : {&PaintGID, &PaintPaletteGID, &PaintBrushEditGID})
      if (*gid != -1) winclose(*gid);
    winset(main);
  }
  winclose(main);
}

// ---------------------------------------------------------------------------------------------
// Crop box

class CropBox : public ::testing::Test {
 protected:
  Keep<int16_t> width_{FrameWidth}, height_{FrameHeight};
  // The whole records are kept, not just their values, because a reset also sets the range and the
  // step.
  Keep<NumericRecord> l_{PaintCropLeftNumeric}, r_{PaintCropRightNumeric}, b_{PaintCropBottomNumeric},
      t_{PaintCropTopNumeric};
};

// The limit just typed is the one that moves. Left 600 against right 500 becomes 500 and right is
// unchanged, so the box shrinks to one column but never turns inside out.
TEST_F(CropBox, TypedLimitGivesWayToTheOther) {
  struct Case {
    const char* what;
    NumericRecord* typed;
    int32_t value;
    void (*action)();
    int32_t left, right, bottom, top;
  } cases[] = {
      {"left above right", &PaintCropLeftNumeric, 600, PaintCropLowerLimit, 500, 500, 100, 400},
      {"right below left", &PaintCropRightNumeric, 50, PaintCropUpperLimit, 200, 200, 100, 400},
      {"bottom above top", &PaintCropBottomNumeric, 450, PaintCropLowerLimit, 200, 500, 400, 400},
      {"top below bottom", &PaintCropTopNumeric, 20, PaintCropUpperLimit, 200, 500, 100, 100},
      {"left within", &PaintCropLeftNumeric, 300, PaintCropLowerLimit, 300, 500, 100, 400},
  };
  FrameWidth = 720, FrameHeight = 486;
  for (const Case& c : cases) {
    // The reset comes before the values, since it would overwrite them; it also gives the fields
    // the range of this frame.
    PaintCropReset();
    PaintCropLeftNumeric.Value = 200, PaintCropRightNumeric.Value = 500;
    PaintCropBottomNumeric.Value = 100, PaintCropTopNumeric.Value = 400;
    // Written straight into the record, past any range check of the field, and then handed to the
    // action.
    c.typed->Value = c.value;
    c.action();
    EXPECT_EQ(PaintCropLeftNumeric.Value, c.left) << c.what;
    EXPECT_EQ(PaintCropRightNumeric.Value, c.right) << c.what;
    EXPECT_EQ(PaintCropBottomNumeric.Value, c.bottom) << c.what;
    EXPECT_EQ(PaintCropTopNumeric.Value, c.top) << c.what;
  }
}

TEST_F(CropBox, ResetAfterAFrameSizeChangeCoversTheWholeFrame) {
  FrameWidth = 720, FrameHeight = 486;
  PaintCropReset();
  // Left and top are moved off the frame's edges, so the second reset has to restore them and not
  // just widen the limits.
  PaintCropLeftNumeric.Value = 10, PaintCropTopNumeric.Value = 20;
  FrameWidth = 2048, FrameHeight = 1556;
  PaintCropReset();
  const NumericRecord* fields[] = {&PaintCropLeftNumeric, &PaintCropRightNumeric, &PaintCropBottomNumeric,
                                   &PaintCropTopNumeric};
  // Both fields of an axis share the same maximum, the last pixel: 2048 gives 2047 and 1556 gives
  // 1555. Left and bottom start at 0, right and top at that maximum.
  const int32_t values[] = {0, 2047, 0, 1555}, maxima[] = {2047, 2047, 1555, 1555};
  for (int i = 0; i < 4; ++i) {
    EXPECT_EQ(fields[i]->Value, values[i]) << i;
    EXPECT_EQ(fields[i]->Max, maxima[i]) << i;
    EXPECT_EQ(fields[i]->Min, 0) << i;
    EXPECT_EQ(fields[i]->Step, 1.0f) << i;
  }
}

}  // namespace
