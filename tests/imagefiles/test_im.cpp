// The image-format library: detection order and limits, read and write argument checks and
// clipping, codes and texts, and the row and map routines the modules share.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "imagefiles/f_alias.h"
#include "imagefiles/f_cineon.h"
#include "imagefiles/f_pixar.h"
#include "imagefiles/f_softimage.h"
#include "imagefiles/f_targa.h"
#include "imagefiles/f_tdi.h"
#include "imagefiles/f_tiff.h"
#include "imagefiles/f_wavefront.h"
#include "imagefiles/im.h"
#include "imagefiles/rows.h"
#include "imagefiles/sgi.h"
#include "tests/imagefiles/formats.h"
#include "tests/support/file_size_limit.h"

namespace {

// A stand-in module row: Info answers what the case sets; Load records its arguments.
struct Answer {
  // A default Answer accepts the file as a 10x10 colour picture, while Answer{17} refuses it.
  int code = 0;
  int32_t width = 10, height = 10, channels = 1, compression = 0;
};
Answer answers[IM_FormatCount];
std::vector<int> asked;
struct LoadCall {
  // The first file column and row to load and where they go in the planes, as they reach the
  // module after the library's clipping.
  int32_t sx, sy;
  IM_Rect dest;
} lastLoad;
int loads = 0;

// The index is a template parameter because the table holds plain function pointers: each
// instantiation is a separate function that knows which row it stands for.
template <int T>
int fakeInfo(const char*, int32_t* w, int32_t* h, int32_t* c, int32_t* comp, int32_t* o,
             int32_t) {
  asked.push_back(T);
  *w = answers[T].width;
  *h = answers[T].height;
  *c = answers[T].channels;
  *comp = answers[T].compression;
  *o = 0;
  // The outputs are filled even when the code is a refusal, so the library must go by the code and
  // not by the sizes.
  return answers[T].code;
}

int fakeLoad(const char*, IM_Image*, int32_t sx, int32_t sy, IM_Rect* dest) {
  ++loads;
  lastLoad = {sx, sy, *dest};
  return 0;
}

class FormatTable : public ::testing::Test {
 protected:
  void SetUp() override {
    std::memcpy(saved, IM_Formats, sizeof saved);
    IM_InfoFunc infos[IM_FormatCount] = {fakeInfo<0>, fakeInfo<1>, fakeInfo<2>,
                                         fakeInfo<3>, fakeInfo<4>, fakeInfo<5>,
                                         fakeInfo<6>, fakeInfo<7>, fakeInfo<8>};
    for (int t = 0; t < IM_FormatCount; ++t) {
      IM_Formats[t].info = infos[t];
      IM_Formats[t].load = fakeLoad;
      IM_Formats[t].save = nullptr;
      // Every module refuses until a case chooses otherwise.
      answers[t] = Answer{17};
    }
    asked.clear();
    loads = 0;
  }
  void TearDown() override { std::memcpy(IM_Formats, saved, sizeof saved); }
  IM_FormatEntry saved[IM_FormatCount];
};

// Module 6 is asked after 7 and 8, so a file that both 6 and 7 accept is reported as 7. If no
// module accepts, the type stays at -1.
TEST_F(FormatTable, DetectsInOrderWithTdiLastAndLimits) {
  struct Case {
    const char* name;
    // The modules that give `answer`; the others refuse with 17.
    std::vector<int> accepting;
    Answer answer;
    int code, type;
    std::vector<int> asked;
  } cases[] = {
      {"none", {}, {}, 17, -1, {0, 1, 2, 3, 4, 5, 7, 8, 6}},
      {"tdi only", {6}, {}, 0, 6, {0, 1, 2, 3, 4, 5, 7, 8, 6}},
      {"tdi loses to tiff", {6, 7}, {}, 0, 7, {0, 1, 2, 3, 4, 5, 7}},
      {"lower index wins", {5, 2}, {}, 0, 2, {0, 1, 2}},
      {"width 50001", {3}, {0, 50001, 10, 1, 0}, 17, -1, {0, 1, 2, 3, 4, 5, 7, 8, 6}},
      {"height 50000", {3}, {0, 10, 50000, 1, 0}, 0, 3, {0, 1, 2, 3}},
      {"layout 3", {3}, {0, 10, 10, 3, 0}, 17, -1, {0, 1, 2, 3, 4, 5, 7, 8, 6}},
      {"compression 3", {3}, {0, 10, 10, 1, 3}, 17, -1, {0, 1, 2, 3, 4, 5, 7, 8, 6}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    asked.clear();
    for (auto& a : answers) a = Answer{17};
    for (int t : c.accepting) answers[t] = c.answer;
    int32_t type = -1, w, h, ch, comp, o;
    EXPECT_EQ(IM_InfoGet("f", &type, &w, &h, &ch, &comp, &o, 0), c.code);
    EXPECT_EQ(type, c.type);
    // The search stops at the first accepted answer. One outside the limits counts as a refusal
    // and the search goes on: at width 50001 all nine are asked although module 3 returned 0.
    EXPECT_EQ(asked, c.asked);
  }
  // With a given index the module's answer stands as it is.
  answers[3] = Answer{0, 50001, 10, 1, 0};
  int32_t type = 3, w, h, ch, comp, o;
  EXPECT_EQ(IM_InfoGet("f", &type, &w, &h, &ch, &comp, &o, 0), 0);
  EXPECT_EQ(w, 50001);
  type = 9;
  EXPECT_EQ(IM_InfoGet("f", &type, &w, &h, &ch, &comp, &o, 0), 3);
  EXPECT_EQ(IM_InfoGet("f", nullptr, &w, &h, &ch, &comp, &o, 0), 1);
}

TEST_F(FormatTable, ReadClipsBeforeTheModuleAndChecksArguments) {
  std::vector<uint8_t> plane(50 * 20 * 3);
  IM_Image image{plane.data(), nullptr, 50, 20, 1, 0};
  // At x = -10 the first ten file columns are skipped.
  ASSERT_EQ(IM_Read("f", 3, &image, -10, 0), 0);
  EXPECT_EQ(lastLoad.sx, 10);
  EXPECT_EQ(lastLoad.sy, 0);
  EXPECT_EQ(lastLoad.dest.x, 0);
  EXPECT_EQ(lastLoad.dest.w, 50);
  EXPECT_EQ(lastLoad.dest.h, 20);

  const IM_Rect part{5, 6, 8, 8};
  // Placed at (46, -2), the 8x8 part would cover columns 46 to 53 and rows -2 to 5. Four columns
  // fit in a width of 50. The two rows below the planes are dropped, so the file row moves from 6
  // to 8 and six rows remain.
  ASSERT_EQ(IM_ReadRect("f", 3, &image, 46, -2, &part), 0);
  EXPECT_EQ(lastLoad.sx, 5);
  EXPECT_EQ(lastLoad.sy, 8);
  EXPECT_EQ(lastLoad.dest.x, 46);
  EXPECT_EQ(lastLoad.dest.y, 0);
  EXPECT_EQ(lastLoad.dest.w, 4);
  EXPECT_EQ(lastLoad.dest.h, 6);

  // Counting starts again, so that the check after the table sees the refused calls alone.
  loads = 0;
  IM_Image badLayout = image;
  badLayout.channels = 3;
  IM_Image writeAsFile = image;
  // For a read, -1 means the file's own layout; a write has no file to take it from and must
  // refuse it.
  writeAsFile.channels = -1;
  const IM_Rect negative{0, 0, -1, 4};
  struct Case {
    const char* name;
    // Filled by the calls in the initialisers, so all ten have run before the loop compares them.
    int code;
  } cases[] = {
      {"outside the planes", IM_ReadRect("f", 3, &image, 60, 0, &part)},
      {"negative rectangle", IM_ReadRect("f", 3, &image, 0, 0, &negative)},
      {"layout 3", IM_Read("f", 3, &badLayout, 0, 0)},
      {"no image", IM_Read("f", 3, nullptr, 0, 0)},
      {"type -1", IM_Read("f", -1, &image, 0, 0)},
      {"type 9", IM_Read("f", 9, &image, 0, 0)},
      {"write layout -1", IM_Write("f", 3, &writeAsFile)},
      {"write no image", IM_Write("f", 3, nullptr)},
      {"write without a save", IM_WriteRect("f", 3, &image, &part)},
      {"save missing", IM_Write("f", 0, &image)},
  };
  // In the order of the cases: 2 when nothing of the rectangle is left, 1 for a bad argument, 3
  // for a type out of range or without a save function.
  const int want[] = {2, 1, 1, 1, 3, 3, 1, 1, 3, 3};
  for (size_t i = 0; i < std::size(cases); ++i) EXPECT_EQ(cases[i].code, want[i]) << cases[i].name;
  EXPECT_EQ(loads, 0);
  const IM_Rect away{60, 0, 5, 5};
  // Module 3 has no save here, yet the answer is 2 and not 3: the rectangle is clipped before the
  // save function is looked up.
  EXPECT_EQ(IM_WriteRect("f", 3, &image, &away), 2);
}

// A FIFO, a directory or a device is refused before any module opens it: opening a FIFO for
// reading would wait for a writer that never comes. Detection and every module's read answer
// "Cannot open file".
TEST(ImageLibrary, WhatIsNoRegularFileIsNotOpened) {
  const std::string fifo = formats::tmp("im-fifo");
  // A FIFO left by an earlier run would make mkfifo fail.
  unlink(fifo.c_str());
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  std::vector<uint8_t> plane(4 * 4 * 3);
  for (const std::string& path : {fifo, std::string(ZELKO_TEST_TMP), std::string("/dev/null")}) {
    SCOPED_TRACE(path);
    int32_t type = -1, w, h, ch, comp, o;
    EXPECT_EQ(IM_InfoGet(path.c_str(), &type, &w, &h, &ch, &comp, &o, 0), 10);
    // No module was accepted, so the caller's -1 must still be there.
    EXPECT_EQ(type, -1);
    for (int32_t t = 0; t < IM_FormatCount; ++t) {
      SCOPED_TRACE(t);
      // A copy, since IM_InfoGet takes the type by pointer and can store to it.
      int32_t given = t;
      EXPECT_EQ(IM_InfoGet(path.c_str(), &given, &w, &h, &ch, &comp, &o, 0), 10);
      IM_Image image{plane.data(), nullptr, 4, 4, 1, 0};
      if (IM_Formats[t].load) {
        EXPECT_EQ(IM_Read(path.c_str(), t, &image, 0, 0), 10);
      }
    }
  }
  unlink(fifo.c_str());
}

TEST(ImageLibrary, ClipsRectangles) {
  struct Case {
    // Code 0 does not mean that something is left: {20, 0, 5, 5} against a width of 8 gives 8 - 20
    // = -12, so callers must test the size themselves. A size negative on entry is answered with 1
    // and the rectangle is left as it was.
    IM_Rect rect, bounds, want;
    int code;
  } cases[] = {
      {{-5, -5, 10, 10}, {0, 0, 8, 8}, {0, 0, 5, 5}, 0},
      {{3, 3, 10, 10}, {0, 0, 8, 8}, {3, 3, 5, 5}, 0},
      {{20, 0, 5, 5}, {0, 0, 8, 8}, {20, 0, -12, 5}, 0},
      {{0, 0, -1, 5}, {0, 0, 8, 8}, {0, 0, -1, 5}, 1},
  };
  for (const auto& c : cases) {
    IM_Rect r = c.rect;
    EXPECT_EQ(IM_RectClip(&r, &c.bounds), c.code);
    EXPECT_EQ(r.x, c.want.x);
    EXPECT_EQ(r.y, c.want.y);
    EXPECT_EQ(r.w, c.want.w);
    EXPECT_EQ(r.h, c.want.h);
  }
}

TEST(ImageLibrary, TablesAndTexts) {
  const char* names[] = {"Alias", "Cineon", "Pixar", "Sgi", "Softimage",
                         "Targa", "Tdi",    "Tiff",  "Wavefront"};
  const char* exts[] = {"als", "fido", "picio", "sgi", "pic", "tga", "tdi", "tif", "rla"};
  for (int t = 0; t < 9; ++t) {
    EXPECT_STREQ(IM_TypeName(t), names[t]);
    EXPECT_STREQ(IM_TypeExt(t), exts[t]);
  }
  // An index outside the table gives null instead of text, so callers must test before printing.
  EXPECT_EQ(IM_TypeName(9), nullptr);
  EXPECT_EQ(IM_TypeExt(-1), nullptr);
  EXPECT_STREQ(IM_ChannelName(2), "RGBA");
  EXPECT_EQ(IM_ChannelName(3), nullptr);
  // Layouts 0, 1 and 2 have 1, 3 and 4 channels; -1, the file's own layout, has no count yet and
  // stays -1.
  EXPECT_EQ(IM_NumChans(0), 1);
  EXPECT_EQ(IM_NumChans(1), 3);
  EXPECT_EQ(IM_NumChans(2), 4);
  EXPECT_EQ(IM_NumChans(-1), -1);
  EXPECT_STREQ(IM_CompressName(-1), "def");
  EXPECT_STREQ(IM_CompressDescrip(2), "Lempel-Ziv & Welch");
  EXPECT_EQ(IM_CompressName(3), nullptr);
  EXPECT_STREQ(IM_ErrorStr(0), "");
  EXPECT_STREQ(IM_ErrorStr(19), "Numbers of LUTs and channels incompatible.  LUTs ignored.");
  EXPECT_EQ(IM_ErrorStr(20), nullptr);
  EXPECT_EQ(IM_ErrorStr(-1), nullptr);
  EXPECT_EQ(IM_Compress(3, 0), 0);
  EXPECT_EQ(IM_Compress(3, 1), 1);
  // Written directly, in place of a module that leaves its detail text here.
  std::strcpy(IMErrBuf, "detail");
  EXPECT_STREQ(IM_ErrorSupplemental(), "detail");
  IM_Verbose(1);  // every call empties the detail first
  EXPECT_EQ(IM_ErrorSupplemental(), nullptr);
  IM_Verbose(0);  // the readers quiet again for the tests after this one
}

TEST(RowRoutines, WritersFillTheBackgroundAroundTheRectangle) {
  // The fill value 7 marks bytes that no routine has written.
  std::vector<uint8_t> plane(32 * 2 * 3, 7);
  const IM_Rect r{10, 1, 10, 1};
  std::vector<uint16_t> src(20);
  // Values above 255 show that the low byte is what gets stored: 0x105 becomes 5.
  for (int i = 0; i < 20; ++i) src[size_t(i)] = uint16_t(0x100 + i);
  // Writes byte 2 of each 3-byte pixel, reading from src[5] on in steps of 1. Row 0 is counted
  // within the rectangle, so it lands in plane row 1. Columns 0 to 9 and 20 to 31 take the
  // background 99.
  IM_ShortToFrame(0, plane.data(), 32, 2, &r, 3, src.data(), 5, 1, 99);
  for (int c = 0; c < 32; ++c) {
    uint8_t want = c < 10 || c >= 20 ? 99 : uint8_t(5 + c - 10);
    EXPECT_EQ(plane[size_t(3 * (32 + c) + 2)], want) << c;
    EXPECT_EQ(plane[size_t(3 * (32 + c) + 1)], 7) << c;  // other bytes untouched
    EXPECT_EQ(plane[size_t(3 * c + 2)], 7) << c;         // other rows untouched
  }
  // With the background switched off, column 9 keeps its 7 while column 10, the rectangle's first,
  // becomes 42.
  IM_ConstToFrame(0, plane.data(), 32, 0, &r, 3, 42, 0, 0);
  EXPECT_EQ(plane[size_t(3 * (32 + 9))], 7);
  EXPECT_EQ(plane[size_t(3 * (32 + 10))], 42);

  // Rows below and above the rectangle take each channel's colour byte.
  std::vector<uint8_t> colour(4 * 3 * 3, 0), alpha(4 * 3 * 3, 0);
  IM_Image image{colour.data(), alpha.data(), 3, 4, 2, 0};
  const IM_Rect middle{0, 1, 3, 2};
  // Given as red, green, blue, alpha, whereas the colour plane stores blue first: the 1 goes to
  // byte 2 and the 3 to byte 0. The alpha plane has three bytes a pixel here too, with the value
  // in byte 2.
  const uint8_t back[4] = {1, 2, 3, 4};
  IM_FrameBackConst(&image, &middle, back);
  for (int row : {0, 3}) {
    EXPECT_EQ(colour[size_t(9 * row + 2)], 1);
    EXPECT_EQ(colour[size_t(9 * row + 1)], 2);
    EXPECT_EQ(colour[size_t(9 * row + 0)], 3);
    EXPECT_EQ(alpha[size_t(9 * row + 2)], 4);
  }
  // Row 1 belongs to the rectangle and must keep its content.
  EXPECT_EQ(colour[9 + 2], 0);
}

TEST(RowRoutines, MapsLuminanceAndConversions) {
  std::vector<int16_t> t0(256), t1(256), t2(256), t3(256);
  for (int i = 0; i < 256; ++i) {
    t0[size_t(i)] = int16_t(255 - i);
    t1[size_t(i)] = int16_t(i / 2);
    t2[size_t(i)] = 1;
    t3[size_t(i)] = 2;
  }
  int16_t* tables[4] = {t0.data(), t1.data(), t2.data(), t3.data()};
  auto lut = [&](int channels, int length) { return IMLut{channels, length, tables}; };
  struct Case {
    const char* name;
    IMLut lut;
    int wanted, code;
    // One table serves all three colours, three tables leave alpha unmapped, and two for three
    // colours are refused with 19. On a refusal every slot is empty, so a caller that carries on
    // maps nothing.
    int slots[4];  // table index in each slot, -1 none
  } cases[] = {
      {"short", lut(3, 128), 3, 18, {-1, -1, -1, -1}},
      {"one for BW", lut(3, 256), 1, 0, {0, -1, -1, -1}},
      {"one table for RGB", lut(1, 256), 3, 0, {0, 0, 0, -1}},
      {"two tables for RGB", lut(2, 256), 3, 19, {-1, -1, -1, -1}},
      {"three for RGBA", lut(3, 256), 4, 0, {0, 1, 2, -1}},
      {"four for RGBA", lut(4, 256), 4, 0, {0, 1, 2, 3}},
      {"four for RGB", lut(4, 256), 3, 0, {0, 1, 2, -1}},
      {"two wanted", lut(4, 256), 2, 0, {-1, -1, -1, -1}},
  };
  for (auto& c : cases) {
    SCOPED_TRACE(c.name);
    IM_MapSet maps;
    // The 8 is the number of bits in the source values: 2 to the 8th is 256 entries, so a table of
    // 128 is too short and gives 18.
    EXPECT_EQ(IM_MapBufsInit(&c.lut, c.wanted, 8, maps), c.code);
    // Pointers are compared, not contents: the slots point into the caller's own tables, which
    // must therefore outlive the map set.
    for (int s = 0; s < 4; ++s)
      EXPECT_EQ(maps[s], c.slots[s] < 0 ? nullptr
                                        : reinterpret_cast<const uint16_t*>(tables[c.slots[s]]))
          << s;
  }
  IM_MapSet none;
  EXPECT_EQ(IM_MapBufsInit(nullptr, 3, 8, none), 0);
  EXPECT_EQ(none[0], nullptr);

  uint8_t row[3] = {0, 10, 255};
  IM_MapBuf(row, 3, reinterpret_cast<const uint16_t*>(t0.data()));
  EXPECT_EQ(row[0], 255);
  EXPECT_EQ(row[2], 0);
  // Without a map the row stays as the last call left it, where 10 had become 255 - 10 = 245.
  IM_MapBuf(row, 3, nullptr);
  EXPECT_EQ(row[1], 245);

  uint8_t px[3] = {0, 0, 255};
  uint16_t ten[1];
  const IM_Rect one{0, 0, 1, 1};
  // Taking bytes to ten bits multiplies by 4, so 255 becomes 1020 and not 1023.
  IM_Frame2ToCharMap(0, px, 1, &one, 2, 3, ten, 0, 1, nullptr);
  EXPECT_EQ(ten[0], 1020);
  uint16_t wide[1] = {1023};
  uint8_t narrow[1];
  // The way back divides by 4: 1023 / 4 = 255.
  IM_Map2BufInterleaved(wide, narrow, 1, 0, 1, nullptr);
  EXPECT_EQ(narrow[0], 255);

  struct Lum {
    // The expected sums are 0.299 * 255 = 76.2 for red and 0.114 * 255 = 29.1 for blue. Equal
    // inputs must come out unchanged, although a floating sum just below 128 would be cut to 127.
    uint8_t r, g, b, want;
  } lums[] = {{255, 255, 255, 255}, {128, 128, 128, 128}, {255, 0, 0, 76}, {0, 0, 255, 29}};
  for (const auto& l : lums) {
    uint8_t out = 0;
    IM_RowRGBtoBW(&l.r, 0, 1, &l.g, 0, 1, &l.b, 0, 1, 1, &out, 0, 1);
    EXPECT_EQ(out, l.want);
    uint16_t r16 = l.r, g16 = l.g, b16 = l.b, out16 = 0;
    IM_RowRGBtoBWShort(&r16, 0, 1, &g16, 0, 1, &b16, 0, 1, 1, &out16, 0, 1);
    EXPECT_EQ(out16, l.want);
  }
}

TEST(RowRoutines, FileClipAndMemory) {
  struct Case {
    // For a file 100 wide and a 50-wide target: from column 90 ten columns are left, from 100
    // none, which is code 2. A start of -20 costs the target 20 columns, leaving 30, and reading
    // begins at 0.
    int32_t sx, code, w, sxAfter;
  } cases[] = {{90, 0, 10, 90}, {100, 2, 0, 100}, {-20, 0, 30, 0}};
  for (const auto& c : cases) {
    IM_Rect dest{0, 0, 50, 50};
    int32_t sx = c.sx, sy = 0;
    EXPECT_EQ(IM_FileClip(&dest, 100, 100, &sx, &sy), c.code) << c.sx;
    if (c.code == 0) {
      EXPECT_EQ(dest.w, c.w) << c.sx;
      EXPECT_EQ(sx, c.sxAfter) << c.sx;
    }
  }
  uint8_t *a = nullptr, *b = nullptr, *c = nullptr, *d = nullptr;
  // These allocators answer 1 for success, unlike the codes above, where 0 is success. A null
  // argument is a buffer that is not wanted, and the others are still made.
  EXPECT_EQ(IM_MemCharAllocMulti(16, &a, nullptr, &c, &d), 1);
  EXPECT_TRUE(a && c && d);
  // b was not allocated and is null; freeing accepts that and sets the pointers to null.
  IM_MemCharFreeMulti(&a, &b, &c, &d);
  EXPECT_TRUE(!a && !c && !d);
  EXPECT_EQ(IM_MemCharAlloc(4, nullptr), 0);
  uint16_t* s = nullptr;
  ASSERT_EQ(IM_MemShortAlloc(8, &s), 1);
  IM_MemShortFree(&s);
  EXPECT_EQ(s, nullptr);
}

// Every writer reports a file the disk cut short, wherever the cut falls: in the middle, or
// in the last bytes, which leave a stream's buffer only when the file is closed.
TEST(ImageWriters, AFileTheDiskCutsShortIsAFailedSave) {
  struct Case {
    const char* name;
    // The modules' own save functions are called, not IM_Write, so the result is each writer's own
    // report.
    int (*save)(const char*, IM_Image*, IM_Rect*);
  } cases[] = {
      {"alias", IM_AliasSave}, {"cineon", IM_CineonSave}, {"pixar", IM_PixarSave},
      {"softimage", IM_SoftSave}, {"targa", IM_TargaSave}, {"tdi", IM_TDISave},
      {"tiff", IM_TIFFSave}, {"wavefront", IM_WaveSave}, {"sgi", IM_SGISave},
  };
  formats::Planes p(64, 48, 1);
  formats::paint(p);
  IM_Rect rect{0, 0, 64, 48};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Ending in ".pic": the one name the soft picture writer keeps as it is.
    const std::string whole = formats::tmp(std::string(c.name) + "-whole.pic"),
                      cut = formats::tmp(std::string(c.name) + "-cut.pic");
    std::remove(whole.c_str());
    ASSERT_EQ(c.save(whole.c_str(), &p.image, &rect), 0);
    const size_t size = formats::readFile(whole).size();
    // With more than two bytes, size / 2 and size - 1 are different limits and neither is zero.
    ASSERT_GT(size, 2u);
    // Half the size makes a write fail midway; one byte short fails at the very end, so a writer
    // that ignores the result of closing would report success.
    for (const size_t limit : {size / 2, size - 1}) {
      SCOPED_TRACE(limit);
      std::remove(cut.c_str());
      int result = 0;
      {
        // The inner block limits just the save: `held` is gone before the result is checked.
        const FileSizeLimit held(limit);
        result = c.save(cut.c_str(), &p.image, &rect);
      }
      EXPECT_NE(result, 0);
    }
  }
}

// A picture written over an earlier one through the library replaces it whole: a write the
// disk cut short leaves the earlier picture as it was and nothing beside it.
TEST(ImageWriters, APictureCutShortLeavesTheOneItWouldReplace) {
  // A directory of its own, emptied first, so that counting its entries shows whether a write left
  // anything behind.
  const std::string dir = formats::tmp("replace");
  std::filesystem::remove_all(dir);
  std::filesystem::create_directories(dir);
  formats::Planes before(64, 48, 1), after(64, 48, 1);
  formats::paint(before);
  formats::paint(after);
  // Inverting each byte guarantees a picture that differs from the first one, so the files before
  // and after can be told apart.
  for (size_t i = 0; i < size_t(64) * 48 * 3; ++i) after.image.data[i] ^= 0xFF;
  for (int32_t type = 0; type < IM_FormatCount; ++type) {
    SCOPED_TRACE(IM_TypeName(type));
    const std::string path = dir + "/picture.pic";
    ASSERT_EQ(IM_Write(path.c_str(), type, &before.image), 0);
    const std::vector<uint8_t> kept = formats::readFile(path);
    // One limit cuts the file in the middle, the other after its first byte.
    for (const size_t limit : {kept.size() / 2, size_t(1)}) {
      SCOPED_TRACE(limit);
      int result = 0;
      {
        const FileSizeLimit held(limit);
        result = IM_Write(path.c_str(), type, &after.image);
      }
      EXPECT_NE(result, 0);
      EXPECT_EQ(formats::readFile(path), kept);
      size_t names = 0;
      for ([[maybe_unused]] const auto& e : std::filesystem::directory_iterator(dir)) ++names;
      // The picture itself is the one name allowed; a second would be an unfinished file left
      // beside it.
      EXPECT_EQ(names, 1u);
    }
    // The same write without a limit must succeed, which ties the failures above to the limit and
    // not to the picture.
    ASSERT_EQ(IM_Write(path.c_str(), type, &after.image), 0);
    EXPECT_NE(formats::readFile(path), kept);
    std::filesystem::remove(path);
  }
  std::filesystem::remove_all(dir);
}

}  // namespace
