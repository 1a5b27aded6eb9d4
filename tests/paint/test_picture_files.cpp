// The paint libraries' picture, mask, palette and cut-out files: where a picture lands on the
// frame and what the next save writes, the mask modes, refused and damaged files, the palette
// layout and its checks, and the cut-out sequences.
#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <limits>
#include <map>
#include <tuple>

#include "paint/library_files.h"
#include "paint/paste.h"
#include "platform/bytes/bigendian.h"
#include "platform/image/image.h"
#include "tests/paint/library_files_fixture.h"
#include "tests/support/file_size_limit.h"
#include "tests/paint/picture_file.h"
#include "tests/support/error_text.h"

namespace {

using namespace library_files_test;
using paint_test::reported;
using paint_test::writePicture;

uint16_t sample(uint32_t x, uint32_t y, uint32_t c) { return uint16_t((x * 3 + y * 5 + c * 77 + 11) & 0xFF); }

constexpr int Alpha = 0, Blue = 1, Green = 2, Red = 3;

// The frame sizes of video and film; pictures one and two pixels wider and taller, and one
// smaller by odd amounts, which is centred with the half-difference truncated.
class PicturePlacement : public LibraryFiles, public ::testing::WithParamInterface<std::tuple<int, int>> {
 protected:
  PicturePlacement() : LibraryFiles(int16_t(std::get<0>(GetParam())), int16_t(std::get<1>(GetParam()))) {}
};

TEST_P(PicturePlacement, IsCentredAndTheNextSaveWritesTheLoadedArea) {
  struct Case {
    int dw, dh;         // picture size less the frame's
    int sx, sy;         // first column and row read
    int dx, dy;         // where they land
  } cases[] = {{1, 1, 0, 0, 0, 0}, {2, 2, 1, 1, 0, 0}, {-101, -61, 0, 0, 50, 30}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.dw << " x " << c.dh);
    SetUp();
    const uint32_t w = uint32_t(W + c.dw), h = uint32_t(H + c.dh);
    writePicture(path("in.sgi"), 3, w, h, 3, sample);
    const Bytes before = dest_;
    char name[] = "in";
    PaintLoadPicture(name);
    EXPECT_EQ(CanvasModified, 1);
    const int cw = std::min<int>(int(w), W), ch = std::min<int>(int(h), H);
    EXPECT_EQ(PaintCropLeftNumeric.Value, c.dx);
    EXPECT_EQ(PaintCropRightNumeric.Value, c.dx + cw - 1);
    EXPECT_EQ(PaintCropBottomNumeric.Value, c.dy);
    EXPECT_EQ(PaintCropTopNumeric.Value, c.dy + ch - 1);
    size_t wrong = 0, touched = 0;
    for (int y = 0; y < H; ++y)
      for (int x = 0; x < W; ++x) {
        const uint8_t* p = dest(x, y);
        const size_t at = (size_t(y) * W + size_t(x)) * 4;
        touched += p[Alpha] != before[at];  // the alpha byte is never the picture's
        const bool inside = x >= c.dx && x < c.dx + cw && y >= c.dy && y < c.dy + ch;
        if (!inside) {
          touched += std::memcmp(p, &before[at], 4) != 0;
          continue;
        }
        const uint32_t fx = uint32_t(x - c.dx + c.sx), fy = uint32_t(y - c.dy + c.sy);
        wrong += p[Red] != sample(fx, fy, 0) || p[Green] != sample(fx, fy, 1) || p[Blue] != sample(fx, fy, 2);
      }
    EXPECT_EQ(wrong, 0u);
    EXPECT_EQ(touched, 0u);
    if (c.dw >= 0) continue;
    // The smaller picture comes back out as it went in.
    char out[] = "out";
    PaintSavePicture(out);
    IMAGE* saved = iopen(path("out.sgi").c_str(), "r");
    ASSERT_NE(saved, nullptr);
    EXPECT_EQ(saved->xsize, w);
    EXPECT_EQ(saved->ysize, h);
    EXPECT_EQ(saved->zsize, 3u);
    EXPECT_EQ(saved->dim, 3u);
    EXPECT_EQ(saved->type, RLE(1));
    iclose(saved);
    EXPECT_TRUE(fs::exists(path("out.sgi.p")));
    if (std::system("command -v compare >/dev/null 2>&1") != 0) continue;
    const std::string result = path("compare.txt");
    const std::string command =
        "compare -metric AE 'sgi:" + path("in.sgi") + "' 'sgi:" + path("out.sgi") + "' null: 2>'" + result + "'";
    EXPECT_EQ(std::system(command.c_str()), 0) << command;
    const Bytes text = fileBytes(result);
    EXPECT_EQ(std::string(text.begin(), text.end()), "0");
  }
}

INSTANTIATE_TEST_SUITE_P(Frames, PicturePlacement,
                         ::testing::Values(std::make_tuple(720, 486), std::make_tuple(2048, 1556)));

// Mask drawing takes a fourth channel into the mask and leaves the mask alone without one;
// with the mask in use the save adds the mask as a fourth channel (dimension 4); a mask file is
// read from its first channel into all three colour bytes.
TEST_F(LibraryFiles, MaskModesReadAndWriteTheMaskChannel) {
  struct Case {
    uint32_t channels;
    bool maskRead;
  } cases[] = {{3, false}, {4, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.channels);
    SetUp();
    MaskMode = 1;
    writePicture(path("in.sgi"), c.channels == 4 ? 4 : 3, uint32_t(W), uint32_t(H), c.channels, sample);
    const Bytes maskBefore = mask_;
    char name[] = "in";
    PaintLoadPicture(name);
    EXPECT_EQ(dest(5, 7)[Red], sample(5, 7, 0));
    if (!c.maskRead) {
      EXPECT_EQ(mask_, maskBefore);
      EXPECT_EQ(MaskModified, 0);
      continue;
    }
    EXPECT_EQ(MaskModified, 1);
    size_t wrong = 0;
    for (int y = 0; y < H; ++y)
      for (int x = 0; x < W; ++x) wrong += maskAt(x, y)[Red] != sample(uint32_t(x), uint32_t(y), 3);
    EXPECT_EQ(wrong, 0u);
  }

  MaskMode = 2;
  PaintCropLeftNumeric.Value = 3, PaintCropRightNumeric.Value = 12;
  PaintCropBottomNumeric.Value = 4, PaintCropTopNumeric.Value = 9;
  char masked[] = "masked";
  PaintSavePicture(masked);
  IMAGE* image = iopen(path("masked.sgi").c_str(), "r");
  ASSERT_NE(image, nullptr);
  EXPECT_EQ(image->dim, 4u);
  EXPECT_EQ(image->zsize, 4u);
  EXPECT_EQ(image->xsize, 10u);
  EXPECT_EQ(image->ysize, 6u);
  std::vector<uint16_t> row(10);
  ASSERT_EQ(getrow(image, row.data(), 2, 3), 0);
  EXPECT_EQ(row[1], maskAt(4, 6)[Red]);
  ASSERT_EQ(getrow(image, row.data(), 2, 0), 0);
  EXPECT_EQ(row[1], dest(4, 6)[Red]);
  iclose(image);

  writePicture(path("m.sgi"), 3, uint32_t(W), uint32_t(H), 3, sample);
  char mask[] = "m";
  MaskModified = 0;
  PaintLoadMask(mask);
  EXPECT_EQ(MaskModified, 1);
  const uint8_t* p = maskAt(9, 2);
  EXPECT_EQ(p[Red], sample(9, 2, 0));
  EXPECT_EQ(p[Green], sample(9, 2, 0));
  EXPECT_EQ(p[Blue], sample(9, 2, 0));
  char saved[] = "msaved";
  PaintSaveMask(saved);
  IMAGE* back = iopen(path("msaved.sgi").c_str(), "r");
  ASSERT_NE(back, nullptr);
  EXPECT_EQ(back->zsize, 3u);
  std::vector<uint16_t> whole(static_cast<size_t>(W));
  for (uint32_t z = 0; z < 3; ++z) {
    ASSERT_EQ(getrow(back, whole.data(), 2, z), 0);
    EXPECT_EQ(whole[9], sample(9, 2, 0)) << z;
  }
  iclose(back);
}

// Refused and damaged files change nothing: a mask of four channels and a picture of two are
// error 393; a truncated picture, one whose last row lies inside the file but ends before the
// width, and a missing one the system error for the path.
TEST_F(LibraryFiles, RefusedPicturesLeaveTheCanvasAndMask) {
  writePicture(path("four.sgi"), 4, uint32_t(W), uint32_t(H), 4, sample);
  writePicture(path("two.sgi"), 3, uint32_t(W), uint32_t(H), 2, sample);
  writePicture(path("whole.sgi"), 3, uint32_t(W), uint32_t(H), 3, sample);
  Bytes whole = fileBytes(path("whole.sgi"));
  Bytes lastRow = whole;
  be::put32(&lastRow[512 + 4 * size_t(3 * H) + 4 * size_t(H - 1)], 2);  // row H - 1 of channel 0: two bytes
  writeBytes(path("lastrow.sgi"), lastRow);
  whole.resize(whole.size() - 40);
  writeBytes(path("short.sgi"), whole);
  struct Case {
    void (*load)(char*);
    const char* name;
    int32_t error;  // 0: a system error
  } cases[] = {{PaintLoadMask, "four", 393},
               {PaintLoadPicture, "two", 393},
               {PaintLoadPicture, "short", 0},
               {PaintLoadMask, "short", 0},
               {PaintLoadPicture, "lastrow", 0},
               {PaintLoadMask, "lastrow", 0},
               {PaintLoadPicture, "absent", 0}};
  const Bytes canvas = dest_, mask = mask_;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    char name[32];
    std::snprintf(name, sizeof name, "%s", c.name);
    const auto [number, text] = reported([&] { c.load(name); });
    if (c.error) {
      EXPECT_EQ(number, c.error);
    } else {
      EXPECT_NE(text.find("UNIX"), std::string::npos) << text;
    }
    EXPECT_TRUE(error_text::Names(text, path(std::string(c.name) + ".sgi"))) << text;
    EXPECT_EQ(dest_, canvas);
    EXPECT_EQ(mask_, mask);
    EXPECT_EQ(CanvasModified, 0);
    EXPECT_EQ(MaskModified, 0);
    EXPECT_EQ(PaintCropRightNumeric.Value, W - 1);
  }
}

// The palette file: the layout written, the versions and magic accepted, and a short body
// refused with the palette as it was and not marked modified.
TEST_F(LibraryFiles, PaletteFilesFollowTheLayoutAndDamagedOnesChangeNothing) {
  for (size_t i = 0; i < palette_.size(); ++i) palette_[i] = uint8_t(i * 13 + i / 256);
  const Bytes written = palette_;
  char name[] = "colours";
  PaintSavePalette(name);
  Bytes expected(PaletteFileHeaderSize + written.size(), 0);
  expected[0] = 0xFA, expected[1] = 0xF2;
  expected[4] = 0x40, expected[5] = 0x60;  // 3.5 as a big-endian float
  std::copy(written.begin(), written.end(), expected.begin() + PaletteFileHeaderSize);
  EXPECT_EQ(fileBytes(path("colours.pal")), expected);
  EXPECT_EQ(fs::status(path("colours.pal")).permissions() & fs::perms::all,
            fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read | fs::perms::group_write);

  auto variant = [&](const char* file, uint16_t magic, float version, size_t body) {
    Bytes b = expected;
    be::put16(b.data(), magic);
    be::putf32(b.data() + 4, version);
    for (size_t i = PaletteFileHeaderSize; i < b.size(); ++i) b[i] = uint8_t(~b[i]);
    b.resize(PaletteFileHeaderSize + body);
    writeBytes(path(file), b);
  };
  variant("v35.pal", 0xFAF2, 3.5f, PaletteDataBytes);
  variant("v36.pal", 0xFAF2, 3.6f, PaletteDataBytes);
  variant("vnan.pal", 0xFAF2, std::numeric_limits<float>::quiet_NaN(), PaletteDataBytes);
  variant("magic.pal", 0xFAF3, 3.5f, PaletteDataBytes);
  variant("short.pal", 0xFAF2, 3.5f, 1000);
  writeBytes(path("header.pal"), Bytes(50, 0));
  struct Case {
    const char* name;
    int32_t error;  // -1: loads
  } cases[] = {{"v36", 397}, {"vnan", 397}, {"magic", 396}, {"short", 396},
               {"header", 396}, {"absent", -1}, {"v35", -1}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    palette_ = written;
    PaletteModified = 0;
    EXPECT_EQ(reported([&] { PaintLoadPaletteQuiet(c.name); }).first, c.error);
    const bool loads = c.error == -1 && std::strcmp(c.name, "absent") != 0;
    EXPECT_EQ(PaletteModified, loads ? 1 : 0);
    if (!loads) {
      EXPECT_EQ(palette_, written);
      continue;
    }
    for (size_t i = 0; i < palette_.size(); ++i) ASSERT_EQ(palette_[i], uint8_t(~written[i])) << i;
  }
}

// Cut-out sequences: any frame file chooses the sequence from frame 0 to the first file
// missing; one file is a single paste; the save writes one file a frame under the new name.
class CutSequences : public LibraryFiles {
 protected:
  void SetUp() override {
    LibraryFiles::SetUp();
    p_deleteAllPaste();
  }
  void TearDown() override {
    p_deleteAllPaste();
    LibraryFiles::TearDown();
  }
  // Frame n's red at (0, 0) is (n + offset) * 16.
  void frames(std::initializer_list<int> numbers, const std::string& folder = "", int offset = 0) {
    for (int n : numbers)
      writePicture(path(folder + "seq." + std::to_string(n) + ".sgi"), 4, 6, 4, 4,
                   [v = n + offset](uint32_t x, uint32_t y, uint32_t c) { return uint16_t(v * 16 + x + y * 6 + c); });
  }
};

TEST_F(CutSequences, RunFromFrameZeroToTheFirstGap) {
  struct Case {
    std::initializer_list<int> files;
    const char* chosen;
    int16_t kind, last;
    int members;
    int earlier;  // frame files, each with its proxy, a longer save under "out" left
  } cases[] = {{{0, 1, 2, 3, 4, 5, 6, 7}, "seq.7", PaintPasteSequence, 7, 8, 0},
               {{0, 1, 2, 4, 5}, "seq.4", PaintPasteSequence, 2, 3, 6},
               {{0}, "seq.0", PaintPasteSingle, 0, 0, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.chosen);
    SetUp();
    frames(c.files);
    for (int n = 0; n < c.earlier; ++n) {
      const std::string earlier = path("out." + std::to_string(n) + ".sgi");
      writePicture(earlier, 4, 6, 4, 4, [](uint32_t, uint32_t, uint32_t) { return uint16_t(200); });
      writeBytes(earlier + ".p", Bytes(8, 1));
    }
    char name[32];
    std::snprintf(name, sizeof name, "%s", c.chosen);
    PaintLoadCutSequence(name);
    ASSERT_NE(paintPasteList, nullptr);
    EXPECT_EQ(paintPasteList->next, nullptr) << "one paste";
    const PaintPaste* p = paintPasteList;
    EXPECT_STREQ(p->name, "seq");
    EXPECT_EQ(p->kind, c.kind);
    EXPECT_EQ(p->start_frame, 0);
    EXPECT_EQ(p->end_frame, c.last);
    EXPECT_EQ(paintCurrentPaste, p);
    int members = 0;
    for (const PaintPaste* m = p->members; m; m = m->next) {
      EXPECT_EQ(m->data[3], uint8_t(members * 16)) << m->name;  // red of pixel (0, 0)
      ++members;
    }
    EXPECT_EQ(members, c.members);
    if (c.kind == PaintPasteSingle) {
      ASSERT_NE(p->data, nullptr);
      EXPECT_EQ(p->width, 6);
      continue;
    }
    char out[] = "out";
    PaintSaveCutSequence(out);
    for (int n = 0; n <= c.last; ++n) {
      SCOPED_TRACE(n);
      IMAGE* image = iopen(path("out." + std::to_string(n) + ".sgi").c_str(), "r");
      ASSERT_NE(image, nullptr);
      std::vector<uint16_t> row(6);
      ASSERT_EQ(getrow(image, row.data(), 0, 0), 0);
      EXPECT_EQ(row[0], n * 16);
      iclose(image);
    }
    // The earlier save's later frames go with their proxies: the load reads the frames saved.
    for (int n = c.last + 1; n <= std::max(c.last + 1, c.earlier - 1); ++n) {
      EXPECT_FALSE(fs::exists(path("out." + std::to_string(n) + ".sgi"))) << n;
      EXPECT_FALSE(fs::exists(path("out." + std::to_string(n) + ".sgi.p"))) << n;
    }
  }
}

// A frame whose file cannot be replaced (a directory in its place) fails the save before any
// frame takes its file's place: the sequence there is kept whole, and nothing hidden is left.
TEST_F(CutSequences, ASaveFailingAtAFrameKeepsTheSequenceThere) {
  frames({0, 1, 2});
  char chosen[] = "seq.0";
  PaintLoadCutSequence(chosen);
  writePicture(path("out.0.sgi"), 4, 6, 4, 4, [](uint32_t, uint32_t, uint32_t) { return uint16_t(200); });
  fs::create_directory(path("out.2.sgi"));
  char out[] = "out";
  const auto [number, text] = reported([&] { PaintSaveCutSequence(out); });
  EXPECT_NE(number, -1);
  EXPECT_TRUE(error_text::Names(text, path("out.2.sgi"))) << text;
  EXPECT_EQ(files(), (std::vector<std::string>{"out.0.sgi", "out.2.sgi", "seq.0.sgi", "seq.1.sgi", "seq.2.sgi"}));
  IMAGE* image = iopen(path("out.0.sgi").c_str(), "r");
  ASSERT_NE(image, nullptr);
  std::vector<uint16_t> row(6);
  EXPECT_EQ(getrow(image, row.data(), 0, 0), 0);
  EXPECT_EQ(row[0], 200) << "frame 0 kept";
  iclose(image);
}

// A sequence in memory whose frames start past 0 (a geometry's may) saves each frame's own
// picture under that frame's number.
TEST_F(CutSequences, ASequenceStartingPastZeroSavesEachFrameItsOwnPicture) {
  PaintPaste* s = p_addPaste(0, 0, 0, 0, 4, PaintPasteSequence, "s");
  for (int n = 3; n <= 5; ++n) {
    PaintPaste* m = p_addPasteSequence(s, 0, 0, 4, 2, 4, n);
    ASSERT_NE(m, nullptr);
    for (int i = 0; i < 4 * 2 * 4; ++i) m->data[i] = uint8_t(n * 40 + i);
  }
  p_setPasteSequenceStartEnd(s, 3, 5);
  paintCurrentPaste = s;
  char out[] = "out";
  PaintSaveCutSequence(out);
  paintCurrentPaste = nullptr;
  // Numbered from 0, as the sequence load reads them.
  EXPECT_EQ(files(), (std::vector<std::string>{"out.0.sgi", "out.1.sgi", "out.2.sgi"}));
  for (int n = 3; n <= 5; ++n) {
    SCOPED_TRACE(n);
    IMAGE* image = iopen(path("out." + std::to_string(n - 3) + ".sgi").c_str(), "r");
    ASSERT_NE(image, nullptr);
    std::vector<uint16_t> row(4);
    ASSERT_EQ(getrow(image, row.data(), 0, 3), 0);  // the alpha channel holds byte 0
    EXPECT_EQ(row[0], n * 40);
    iclose(image);
  }
  // The saved sequence loads back, its three frames in order.
  p_deleteAllPaste();
  char saved[] = "out.0";
  PaintLoadCutSequence(saved);
  PaintPaste* back = p_getPasteByName("out");
  ASSERT_NE(back, nullptr);
  EXPECT_EQ(back->start_frame, 0);
  EXPECT_EQ(back->end_frame, 2);
}

// A frame that is no picture, is cut short or has two channels abandons the sequence: the
// error names that frame's file, and the pastes and the current one are as they were.
TEST_F(CutSequences, AFrameThatCannotBeReadLeavesThePastesAsTheyWere) {
  frames({0, 1, 2});
  Bytes cut = fileBytes(path("seq.1.sgi"));
  cut.resize(cut.size() - 20);
  struct Case {
    const char* what;
    std::function<void()> damage;
  } cases[] = {{"no picture", [&] { writeBytes(path("seq.1.sgi"), Bytes(40, 7)); }},
               {"cut short", [&] { writeBytes(path("seq.1.sgi"), cut); }},
               {"two channels", [&] { writePicture(path("seq.1.sgi"), 3, 6, 4, 2, sample); }}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    p_deleteAllPaste();
    PaintPaste* before = p_addPaste(0, 0, 2, 2, 4, PaintPasteSingle, "before");
    paintCurrentPaste = before;
    c.damage();
    char name[] = "seq.2";
    const auto [number, text] = reported([&] { PaintLoadCutSequence(name); });
    EXPECT_NE(number, -1);
    EXPECT_TRUE(error_text::Names(text, path("seq.1.sgi"))) << text;
    EXPECT_EQ(paintPasteList, before);
    EXPECT_EQ(before->next, nullptr) << "no sequence left";
    EXPECT_EQ(paintCurrentPaste, before);
  }
}

// A sequence whose frame number gains a digit past the longest path the library takes (frame 9's
// path fits, frame 10's does not) is refused whole too: no part of it stays among the pastes.
TEST_F(CutSequences, AFramePathTooLongLeavesThePastesAsTheyWere) {
  std::string dir = path("");
  dir.pop_back();
  while (dir.size() < LibraryPathSize - 1 - 200) {
    dir += "/" + std::string(150, 'd');
    fs::create_directories(dir);
  }
  const size_t baseLength = LibraryPathSize - 1 - (dir.size() + 1) - std::string(".9.sgi").size();
  const std::string base = std::string(baseLength, 'b');
  ASSERT_EQ((dir + "/" + base + ".9.sgi").size(), size_t(LibraryPathSize - 1));
  for (int n = 0; n <= 10; ++n) writePicture(dir + "/" + base + "." + std::to_string(n) + ".sgi", 4, 3, 2, 4, sample);
  PaintPaste* before = p_addPaste(0, 0, 2, 2, 4, PaintPasteSingle, "before");
  paintCurrentPaste = before;
  char name[LibraryPathSize];
  std::snprintf(name, sizeof name, "%s", (dir + "/" + base + ".9").c_str());
  const auto [number, text] = reported([&] { PaintLoadCutSequence(name); });
  EXPECT_NE(number, -1);
  EXPECT_EQ(paintPasteList, before);
  EXPECT_EQ(before->next, nullptr);
  EXPECT_EQ(paintCurrentPaste, before);
}

// A cut-out is the current paste under its file's name; a second load of the same name keeps
// one paste; pastes no cut-paste stroke uses go, the current one stays.
TEST_F(CutSequences, ACutOutBecomesTheCurrentPaste) {
  frames({0, 1});
  char first[] = "seq.0", second[] = "seq.1", again[] = "seq.0";
  PaintLoadCutout(first);
  PaintLoadCutout(second);
  ASSERT_NE(paintCurrentPaste, nullptr);
  EXPECT_STREQ(paintCurrentPaste->name, "seq.1");
  PaintLoadCutout(again);
  EXPECT_STREQ(paintCurrentPaste->name, "seq.0");
  EXPECT_EQ(paintCurrentPaste->data[3], 0);
  int count = 0;
  for (const PaintPaste* p = paintPasteList; p; p = p->next) ++count;
  EXPECT_LE(count, 2);
  char saved[] = "single";
  PaintSaveCutout(saved);
  IMAGE* image = iopen(path("single.sgi").c_str(), "r");
  ASSERT_NE(image, nullptr);
  EXPECT_EQ(image->zsize, 4u);
  iclose(image);
}

// A declined removal removes nothing; a declined overwrite writes nothing.
TEST_F(CutSequences, DeclinedQuestionsChangeNoFile) {
  frames({0, 1, 2});
  char chosen[] = "seq.1";
  declineNext();
  EXPECT_EQ(reported([&] { PaintRemoveCutSequence(chosen); }).first, 10);
  EXPECT_EQ(files(), (std::vector<std::string>{"seq.0.sgi", "seq.1.sgi", "seq.2.sgi"}));
  holdAlt(true);
  PaintRemoveCutSequence(chosen);
  EXPECT_EQ(files(), std::vector<std::string>{});

  writeBytes(path("kept.sgi"), Bytes{1, 2, 3});
  char kept[] = "kept";
  declineNext();
  PaintSavePicture(kept);
  EXPECT_EQ(fileBytes(path("kept.sgi")), (Bytes{1, 2, 3}));
  holdAlt(true);
  PaintSavePicture(kept);
  EXPECT_GT(fileBytes(path("kept.sgi")).size(), 512u);

  // A save the disk cuts short keeps the picture it would have replaced.
  const Bytes before = fileBytes(path("kept.sgi"));
  holdAlt(true);
  {
    const FileSizeLimit limit(before.size() / 2);
    EXPECT_NE(reported([&] { PaintSavePicture(kept); }).first, -1);
  }
  EXPECT_EQ(fileBytes(path("kept.sgi")), before);
}

// A sequence saved under a name asks about frame 0's file, as the frames it replaces and trims
// are that name's; a single cut-out of the name is no part of the sequence, and neither asked
// about nor changed. A refusal changes no file.
TEST_F(CutSequences, ASequenceSaveAsksAboutTheFramesItReplaces) {
  static int16_t pick = -1;
  static std::vector<std::string> asked;
  paint_test::MenuConfirmItems items;
  items.install([] { return pick; });
  struct Uninstall {
    paint_test::MenuConfirmItems& items;
    ~Uninstall() { items.remove(); }
  } uninstall{items};
  Keep<void (*)(const char*)> kbox{MessageDrawBox};
  Keep<int32_t> kaborted{LibraryOverwriteConfirmAborted};
  MessageDrawBox = [](const char* text) {
    if (std::strncmp(text, "Overwrite", 9) == 0) asked.push_back(text);
  };
  const auto answer = [](bool accept) {
    holdAlt(false);
    pick = accept ? paint_test::MenuConfirmItems::ConfirmItem : paint_test::MenuConfirmItems::OtherItem;
    AnsweringPen::script = {false, true};
  };
  const auto contents = [&] {
    std::map<std::string, Bytes> all;
    for (const std::string& f : files()) all[f] = fileBytes(path(f));
    return all;
  };
  const auto frameZeroRed = [&] {
    IMAGE* image = iopen(path("seq.0.sgi").c_str(), "r");
    if (!image) return -1;
    std::vector<uint16_t> row(4);
    const int read = getrow(image, row.data(), 0, 0);
    iclose(image);
    return read == 0 ? int(row[0]) : -1;
  };
  const struct Case {
    const char* what;
    std::vector<int> earlier;  // the frames of a sequence saved before under the name
    bool single;               // a single cut-out "seq.sgi" is there
  } cases[] = {{"an earlier longer sequence", {0, 1}, false},
               {"an earlier sequence beside a cut-out", {0, 1, 2}, true},
               {"a cut-out alone", {}, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    p_deleteAllPaste();
    fs::remove_all(dir_);
    fs::create_directories(dir_);
    asked.clear();
    for (int n : c.earlier) frames({n});
    if (c.single) writeBytes(path("seq.sgi"), Bytes{1, 2, 3});
    // A one-frame sequence in memory, every byte 99.
    PaintPaste* s = p_addPaste(0, 0, 0, 0, 4, PaintPasteSequence, "seq");
    PaintPaste* m = p_addPasteSequence(s, 0, 0, 4, 2, 4, 0);
    ASSERT_NE(m, nullptr);
    std::memset(m->data, 99, 4 * 2 * 4);
    p_setPasteSequenceStartEnd(s, 0, 0);
    paintCurrentPaste = s;
    const std::map<std::string, Bytes> before = contents();
    char name[] = "seq";

    answer(false);
    PaintSaveCutSequence(name);
    if (c.earlier.empty()) {
      EXPECT_EQ(asked, std::vector<std::string>{}) << "no frame file to replace";
      EXPECT_EQ(frameZeroRed(), 99);
    } else {
      EXPECT_EQ(asked, std::vector<std::string>{"Overwrite seq ?"});
      EXPECT_EQ(contents(), before) << "a refusal changes no file";
      EXPECT_STREQ(Library_File, "seq") << "the name offered again is the sequence's";
      answer(true);
      PaintSaveCutSequence(name);
      EXPECT_EQ(asked, (std::vector<std::string>{"Overwrite seq ?", "Overwrite seq ?"}));
      EXPECT_EQ(frameZeroRed(), 99);
      for (size_t n = 1; n < c.earlier.size(); ++n) {
        EXPECT_FALSE(fs::exists(path("seq." + std::to_string(n) + ".sgi"))) << n;
      }
    }
    if (c.single) {
      EXPECT_EQ(fileBytes(path("seq.sgi")), (Bytes{1, 2, 3})) << "the cut-out is left";
    }
  }
}

// A name typed into another directory loads and removes the sequence there, the paste
// taking the bare name; a bare name keeps to the cut-out directory.
TEST_F(CutSequences, ATypedDirectoryIsWhereTheFramesAre) {
  frames({0, 1});
  fs::create_directories(path("other"));
  frames({0, 1, 2}, "other/", 8);
  struct Case {
    std::string chosen;
    int16_t last;
    int first;  // the value of frame 0
  } cases[] = {{path("other/seq.1"), 2, 8}, {path("seq.1.sgi"), 1, 0}, {"seq.0", 1, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.chosen);
    p_deleteAllPaste();
    char name[LibraryPathSize];
    std::snprintf(name, sizeof name, "%s", c.chosen.c_str());
    PaintLoadCutSequence(name);
    ASSERT_NE(paintPasteList, nullptr);
    EXPECT_STREQ(paintPasteList->name, "seq");
    EXPECT_EQ(paintPasteList->end_frame, c.last);
    int k = 0;
    for (const PaintPaste* m = paintPasteList->members; m; m = m->next, ++k)
      EXPECT_EQ(m->data[3], uint8_t((c.first + k) * 16)) << k;
    EXPECT_EQ(k, c.last + 1);
  }

  char typed[LibraryPathSize];
  std::snprintf(typed, sizeof typed, "%s", path("other/seq.2").c_str());
  declineNext();
  EXPECT_EQ(reported([&] { PaintRemoveCutSequence(typed); }).first, 10);
  EXPECT_EQ(std::distance(fs::directory_iterator(path("other")), fs::directory_iterator()), 3);
  holdAlt(true);
  PaintRemoveCutSequence(typed);
  EXPECT_TRUE(fs::is_empty(path("other")));
  EXPECT_EQ(files(), (std::vector<std::string>{"other", "seq.0.sgi", "seq.1.sgi"}));
  char bare[] = "seq.0";
  PaintRemoveCutSequence(bare);
  EXPECT_EQ(files(), std::vector<std::string>{"other"});

  // The sequence in memory saved under a typed directory goes there, where its load looks.
  char out[LibraryPathSize];
  std::snprintf(out, sizeof out, "%s", path("other/out").c_str());
  PaintSaveCutSequence(out);
  EXPECT_EQ(files(), std::vector<std::string>{"other"});
  p_deleteAllPaste();
  PaintLoadCutSequence(out);
  ASSERT_NE(paintPasteList, nullptr);
  EXPECT_EQ(paintPasteList->end_frame, 1);
}

}  // namespace
