// Text strokes: when the cached outline is kept and when it is remade, the fill meshes read
// from their byte stream, the wire limit, strokes that draw nothing, the fonts a stroke may
// name, a filled string in a real face against FreeType's rendering of it, and a stroke in one
// of two fonts boxed and drawn in its own after an edit.
#include <gtest/gtest.h>

#include <ft2build.h>
#include FT_FREETYPE_H

#include <sys/stat.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <tuple>
#include <vector>

#include "channels/channel.h"
#include "paint/alloc.h"
#include "paint/render_stroke.h"
#include "paint/stroke_args.h"
#include "paint/stroke_continuity.h"
#include "paint/stroke_list.h"
#include "paint/stroke_transform.h"
#include "paint/text_stroke.h"
#include "tests/paint/gl_calls.h"
#include "tests/paint/shape_screen.h"
#include "tests/paint/stroke_fixture.h"
#include "tests/paint/text_provider_fixture.h"
#include "tests/text/gfont/font_library_fixture.h"
#include "text/font.h"
#include "text/gfont/gfont.h"
#include "text/gfont/gfpath.h"
#include "text/gfont/textindirect.h"

namespace {

using paint_test::Calls;
using paint_test::Keep;
using namespace shape_test;
using namespace text_test;

// A one-point text stroke at (160, 120) on a 320 x 240 screen, drawn through the fake provider.
class TextStroke : public ShapeScreen {
 protected:
  FakeTextScope fake_;
  TestStroke stroke_{"text", 7};
  float point_[2] = {160, 120};

  void SetUp() override {
    ShapeScreen::SetUp();
    PaintStroke* s = stroke_.get();
    s->data_points_size = 2;
    s->pointCount = 1;
    s->data_points = point_;
    std::strcpy(s->text_string, "ab");
    box(100, 100, 220, 140);
    ChSetValue(s->chTextSize, 40);
    ChSetValue(s->chWireWidth, 1);
  }
  void TearDown() override {
    PaintStroke* s = stroke_.get();
    if (s->textOutline) paintTextProvider.freeSegments(s->textOutline);
    s->textOutline = nullptr;
    s->data_points = nullptr;
    ShapeScreen::TearDown();
  }
  void box(float x0, float y0, float x1, float y1) {
    PaintStroke* s = stroke_.get();
    s->bbox[0] = x0, s->bbox[1] = y0, s->bbox[2] = x1, s->bbox[3] = y1;
  }
};

TEST_F(TextStroke, OutlineIsKeptWhileItFitsAndRemadeWhenAKeyOrTheFillChanges) {
  enum Draw { Filled, Wire, Preview };
  struct Step {
    const char* what;
    Draw draw;
    float size, kern, italic, height;
    int gets, frees, fill;  // fill: the fill flag of the last request
  } steps[] = {
      {"first filled draw", Filled, 40, 0, 0, 40, 1, 0, 1},
      {"unchanged", Filled, 40, 0, 0, 40, 1, 0, 1},
      {"fraction of a size", Filled, 40.7f, 0, 0, 40, 1, 0, 1},
      {"preview keeps the meshes", Preview, 40, 0, 0, 40, 1, 0, 1},
      {"size", Filled, 41, 0, 0, 40, 2, 1, 1},
      {"kern", Filled, 41, 5, 0, 40, 3, 2, 1},
      {"filled to wire keeps it", Wire, 41, 5, 0, 40, 3, 2, 1},
      {"italic", Wire, 41, 5, 10, 40, 4, 3, 0},
      {"wire to filled", Filled, 41, 5, 10, 40, 5, 4, 1},
      {"back to wire", Wire, 41, 5, 10, 40, 5, 4, 1},
      {"subdivision", Wire, 41, 5, 10, 60, 6, 5, 0},
  };
  PaintStroke* s = stroke_.get();
  for (const Step& st : steps) {
    SCOPED_TRACE(st.what);
    ChSetValue(s->chTextSize, st.size);
    ChSetValue(s->chTextKern, st.kern);
    ChSetValue(s->chTextItalic, st.italic);
    box(100, 120 - st.height / 2, 220, 120 + st.height / 2);
    s->draw_type1 = st.draw == Filled ? 0 : 1;
    if (st.draw == Preview) p_paintDrawText(s, 1, 1, 1, nullptr, 0xFF);
    else p_drawTextShape(s, 1, 1, 0);
    EXPECT_EQ(FakeText::gets, st.gets);
    EXPECT_EQ(FakeText::frees, st.frees);
    ASSERT_FALSE(FakeText::fills.empty());
    EXPECT_EQ(FakeText::fills.back(), st.fill);
    EXPECT_EQ(s->textOutlineKey[0], int32_t(st.size));
    EXPECT_EQ(s->textOutlineKey[3], int32_t(st.height));
  }
  // The flattening size followed the subdivision (the box's height on the screen).
  ASSERT_FALSE(FakeText::screenSizes.empty());
  EXPECT_EQ(FakeText::screenSizes.front(), 40);
  EXPECT_EQ(FakeText::screenSizes.back(), 60);
}

// A channel file may hold any finite scale (the y scale is not clipped): a box scaled far past
// any screen keys its outline by a whole number of pixels, held to the int range.
TEST_F(TextStroke, AHugeScaleKeysTheOutlineByAHeldWholeNumber) {
  PaintStroke* s = stroke_.get();
  for (float sy : {1e9f, 1e30f}) {
    SCOPED_TRACE(sy);
    ChSetValue(s->chSY, sy);
    p_getTextOutline(s, 0);
    EXPECT_GE(s->textOutlineKey[3], 1 << 30);
  }
}

// Codes 2 begin, 3 end, 4 swap and 5 a vertex with its two floats; others are skipped, so a
// skipped code first puts every float at an odd address.
TEST_F(TextStroke, FillMeshIsReadFromItsByteStreamAtAnyAlignment) {
  auto& m = FakeText::mesh;
  const auto vertex = [&](float x, float y) {
    m.push_back(5);
    unsigned char b[8];
    std::memcpy(b, &x, 4);
    std::memcpy(b + 4, &y, 4);
    m.insert(m.end(), b, b + 8);
  };
  m = {0, 2};
  vertex(0, 0);
  vertex(10, 0);
  m.push_back(4);
  vertex(10, 20);
  m.push_back(9);
  vertex(0, 20);
  m.push_back(3);
  FakeText::meshRecords = 9;
  std::strcpy(stroke_->text_string, "a");
  stroke_->draw_type1 = 0;
  Calls calls;
  p_drawTextShape(stroke_.get(), 1, 1, 0);
  // The glyph's box is (0, 0) .. (10, 20): centred on (160, 120).
  const std::vector<std::pair<double, double>> expected = {
      {155, 110}, {165, 110}, {165, 130}, {155, 130}};
  EXPECT_EQ(calls.vertices(), expected);
  EXPECT_EQ(calls.count("swaptmesh"), 1u);
}

TEST_F(TextStroke, WireThroughALongPathStopsAt2048PointsAndCloses) {
  Path circle;
  for (int k = 0; k < 3000; ++k)
    circle.push_back({float(50 * std::cos(k * 2 * M_PI / 3000)), float(50 * std::sin(k * 2 * M_PI / 3000))});
  FakeText::glyph = {circle};
  std::strcpy(stroke_->text_string, "o");
  stroke_->draw_type1 = 1;
  Calls calls;
  p_drawTextShape(stroke_.get(), 1, 1, 0);
  const auto v = calls.vertices();
  ASSERT_EQ(v.size(), size_t(TextWirePointsMax));
  EXPECT_NEAR(v.back().first, 160 + circle[2047].first, 1e-3);
  EXPECT_NEAR(v.back().second, 120 + circle[2047].second, 1e-3);
}

TEST_F(TextStroke, EmptyTextOrNoOutlineDrawsNothingAndLeavesTheCacheEmpty) {
  PaintStroke* s = stroke_.get();
  for (uint8_t type : {0, 1}) {
    SCOPED_TRACE(int(type));
    s->draw_type1 = type;
    p_paintDrawText(s, 0, 1, 1, nullptr, 0xFF);  // outline made
    ASSERT_NE(s->textOutline, nullptr);
    s->text_string[0] = '\0';
    {
      Calls calls;
      p_paintDrawText(s, 0, 1, 1, nullptr, 0xFF);
      p_paintDrawText(s, 1, 1, 1, nullptr, 0xFF);
      EXPECT_TRUE(calls.vertices().empty());
    }
    EXPECT_EQ(s->textOutline, nullptr);
    std::strcpy(s->text_string, "ab");
    FakeText::fail = true;
    const int before = FakeText::gets;
    for (int32_t mode : {0, 1}) {
      Calls calls;
      p_paintDrawText(s, mode, 1, 1, nullptr, 0xFF);
      EXPECT_TRUE(calls.vertices().empty());
      EXPECT_EQ(s->textOutline, nullptr);
    }
    EXPECT_EQ(FakeText::gets, before + 2) << "each draw tries again";
    FakeText::fail = false;
  }
}

TEST_F(TextStroke, OnlyAPlainLibraryNameIsLoadedAsTheStrokesFont) {
  struct Case {
    const char* font;
    bool loaded, told;
  } cases[] = {{"", false, false},         {"Helvetica", true, false}, {"Nimbus-Sans_2.1", true, false},
               {"../x", false, true},      {"a/b", false, true},       {"host:Helvetica", false, true},
               {".hidden", false, true},   {"Times..Roman", false, true}};
  PaintStroke* s = stroke_.get();
  s->draw_type1 = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.font);
    std::strcpy(s->text_font, c.font);
    FakeText::fonts.clear();
    ChSetValue(s->chTextSize, float(FakeText::gets + 50));  // a new outline each time
    testing::internal::CaptureStderr();
    p_drawTextShape(s, 1, 1, 0);
    const std::string told = testing::internal::GetCapturedStderr();
    EXPECT_EQ(FakeText::fonts, c.loaded ? std::vector<std::string>{c.font} : std::vector<std::string>{});
    EXPECT_EQ(told.empty(), !c.told) << told;
    if (c.told) {
      EXPECT_EQ(std::count(told.begin(), told.end(), '\n'), 1) << told;
    }
    EXPECT_NE(s->textOutline, nullptr) << "drawn in the current font";
  }
}

// ---- a real face ----

// The ink box (inclusive pixel columns and rows) of FreeType's rendering of the text in the
// face at `size` pixels to the em, with the metrics file's kerning; rows upward.
struct Ink {
  int x0 = 1 << 20, y0 = 1 << 20, x1 = -(1 << 20), y1 = -(1 << 20);
  int width() const { return x1 - x0 + 1; }
  int height() const { return y1 - y0 + 1; }
};

Ink FreeTypeInk(const std::string& face, const std::string& metrics, const char* text, int size) {
  Ink ink;
  FT_Library library = nullptr;
  FT_Face f = nullptr;
  if (FT_Init_FreeType(&library) != 0) return ink;
  if (FT_New_Face(library, face.c_str(), 0, &f) == 0) {
    FT_Attach_File(f, metrics.c_str());
    FT_Set_Pixel_Sizes(f, 0, FT_UInt(size));
    double pen = 0;
    FT_UInt previous = 0;
    for (const char* p = text; *p; ++p) {
      const FT_UInt index = FT_Get_Char_Index(f, FT_ULong(static_cast<unsigned char>(*p)));
      if (previous) {
        FT_Vector kern{};
        FT_Get_Kerning(f, previous, index, FT_KERNING_UNFITTED, &kern);
        pen += kern.x / 64.0;
      }
      if (FT_Load_Glyph(f, index, FT_LOAD_NO_HINTING) == 0 &&
          FT_Render_Glyph(f->glyph, FT_RENDER_MODE_NORMAL) == 0) {
        const FT_Bitmap& b = f->glyph->bitmap;
        const int left = int(std::lround(pen)) + f->glyph->bitmap_left, top = f->glyph->bitmap_top;
        for (unsigned row = 0; row < b.rows; ++row)
          for (unsigned col = 0; col < b.width; ++col)
            if (b.buffer[row * unsigned(b.pitch) + col] >= 128) {
              const int x = left + int(col), y = top - 1 - int(row);
              ink.x0 = std::min(ink.x0, x), ink.x1 = std::max(ink.x1, x);
              ink.y0 = std::min(ink.y0, y), ink.y1 = std::max(ink.y1, y);
            }
      }
      pen += f->glyph->linearHoriAdvance / 65536.0;
      previous = index;
    }
    FT_Done_Face(f);
  }
  FT_Done_FreeType(library);
  return ink;
}

// The text library of one face under its own name, with the fonts of the library put back.
class RealFace : public ShapeScreen {
 protected:
  std::string library_;
  std::string savedDirectory_ = FontDirectory;

  void TearDown() override {
    GFontSetCur(nullptr);
    GFontFree(fontLastRead);
    fontLastRead = nullptr;
    std::free(fontLastNameRead);
    fontLastNameRead = nullptr;
    std::strcpy(FontDirectory, savedDirectory_.c_str());
    ShapeScreen::TearDown();
  }
  // The URW face in the library as `name`; false when the fonts are missing.
  bool install(const std::string& urw, const std::string& name) {
    const LibraryFont files = InstallLibraryFont(urw, name);
    if (files.font.empty()) return false;
    library_ = ScratchPath("textstrokefonts");
    std::filesystem::create_directories(library_);
    for (const auto& [from, ext] : {std::pair{files.font, "font"}, {files.metrics, "afm"}}) {
      const std::string to = library_ + "/" + name + "." + ext;
      std::filesystem::remove(to);
      std::filesystem::create_symlink(from, to);
    }
    std::strcpy(FontDirectory, library_.c_str());
    return true;
  }
};

TEST_F(RealFace, FilledStringHasTheInkBoxOfFreeTypesRendering) {
  if (!install("NimbusSans-Regular", "Helvetica")) GTEST_SKIP() << "fonts-urw-base35 or t1ascii is missing";
  constexpr const char* Text = "AVWAY to";
  constexpr int Size = 48;
  TestStroke s("text", 7);
  float point[2] = {160, 120};
  s->data_points_size = 2, s->pointCount = 1, s->data_points = point;
  s->draw_type1 = 0;
  std::strcpy(s->text_string, Text);
  std::strcpy(s->text_font, "Helvetica");
  s->bbox[0] = 0, s->bbox[1] = 90, s->bbox[2] = 319, s->bbox[3] = 150;
  ChSetValue(s->chTextSize, Size);
  ChSetValue(s->chColour1R, 100), ChSetValue(s->chColour1G, 100), ChSetValue(s->chColour1B, 100);
  fill(1, 0);
  float r[4] = {1e4f, 1e4f, -1e4f, -1e4f};
  p_paintDrawStroke(s.get(), &r[0], &r[1], &r[2], &r[3], 0, nullptr, nullptr);
  ASSERT_NE(s->textOutline, nullptr);
  EXPECT_TRUE(s->textOutline->fill);
  const auto back = plane(SRC_BACK);
  Ink drawn;
  for (int y = 0; y < H; ++y)
    for (int x = 0; x < W; ++x)
      if (back[size_t(y) * W + x] & 0xFFFFFF) {
        drawn.x0 = std::min(drawn.x0, x), drawn.x1 = std::max(drawn.x1, x);
        drawn.y0 = std::min(drawn.y0, y), drawn.y1 = std::max(drawn.y1, y);
      }
  const Ink reference = FreeTypeInk(std::string(UrwDirectory) + "/NimbusSans-Regular.t1",
                                    std::string(UrwDirectory) + "/NimbusSans-Regular.afm", Text, Size);
  ASSERT_GT(reference.width(), 100);
  EXPECT_NEAR(drawn.width(), reference.width(), 2) << drawn.x0 << ".." << drawn.x1 << " against " << reference.x0 << ".." << reference.x1;
  EXPECT_NEAR(drawn.height(), reference.height(), 2) << drawn.y0 << ".." << drawn.y1 << " against " << reference.y0 << ".." << reference.y1;
  TextIndirectFreeSegments(s->textOutline);
  s->textOutline = nullptr;
  s->data_points = nullptr;
}

// Two wire strokes in two library fonts, drawn and boxed until their boxes settle, the second
// one last so that its font is current; then the first one's text is edited and it is boxed
// and drawn again. The outline its box makes is the one a draw makes, in its own font, so box
// and drawing stay as they were; at 10 the other font's outline would have been kept for
// drawing, at 20 and 30 it would have made the box. Converted to paint strokes after an edit,
// it is traced in its own font as well.
TEST_F(RealFace, AnEditedStrokeIsBoxedAndDrawnInItsOwnFont) {
  if (!install("NimbusRoman-Regular", "Times-Roman") || !install("NimbusSans-Regular", "Helvetica"))
    GTEST_SKIP() << "fonts-urw-base35 or t1ascii is missing";
  auto width = [](const TextSegments* t) { return t ? t->bbox[2] - t->bbox[0] : -1.0f; };
  auto bbox = [](const PaintStroke* s) { return std::vector<float>(s->bbox, s->bbox + 4); };
  for (float size : {10.0f, 20.0f, 30.0f}) {
    SCOPED_TRACE(testing::Message() << "text size " << size);
    TestStroke times("times", 7), helvetica("helvetica", 7);
    float pointTimes[2] = {100, 100}, pointHelvetica[2] = {300, 100};
    for (auto [s, point, font] : {std::tuple{times.get(), pointTimes, "Times-Roman"},
                                  {helvetica.get(), pointHelvetica, "Helvetica"}}) {
      s->data_points_size = 2, s->pointCount = 1, s->data_points = point;
      s->draw_type1 = 1;
      std::strcpy(s->text_string, "Sample");
      std::strcpy(s->text_font, font);
      s->bbox[0] = 0, s->bbox[1] = 90, s->bbox[2] = 319, s->bbox[3] = 150;
      ChSetValue(s->chTextSize, size);
    }
    for (int round = 0; round < 3; ++round)
      for (PaintStroke* s : {times.get(), helvetica.get()}) {
        p_getTextOutline(s, 0);
        p_findOneStrokeBBox(s);
      }
    const float ownWidth = width(p_getTextOutline(times.get(), 0));
    ASSERT_GT(std::fabs(width(p_getTextOutline(helvetica.get(), 0)) - ownWidth), 1)
        << "the two fonts set the text to different widths";
    const std::vector<float> ownBox = bbox(times.get());

    PaintStrokeArgs edit{};
    edit.code = 68;
    std::strcpy(edit.textString, "Sample");
    p_setStrokeArgs(times.get(), &edit);
    EXPECT_EQ(times->textOutline, nullptr) << "the edit frees the outline";
    p_findOneStrokeBBox(times.get());
    EXPECT_EQ(bbox(times.get()), ownBox);
    EXPECT_FLOAT_EQ(width(p_getTextOutline(times.get(), 0)), ownWidth);

    p_setStrokeArgs(times.get(), &edit);
    p_setStrokeArgs(helvetica.get(), &edit);
    p_getTextOutline(helvetica.get(), 0);  // its font current again
    times->selected = 1;
    PaintStroke* traced = nullptr;
    p_doConvertPrimitiveToAutoPaint(times.get(), &traced);
    EXPECT_NE(traced, nullptr);
    EXPECT_FLOAT_EQ(width(times->textOutline), ownWidth);
    p_disposeAllStrokes(&traced, 0);

    for (PaintStroke* s : {times.get(), helvetica.get()}) {
      TextIndirectFreeSegments(s->textOutline);
      s->textOutline = nullptr;
      s->data_points = nullptr;
    }
  }
}

}  // namespace
