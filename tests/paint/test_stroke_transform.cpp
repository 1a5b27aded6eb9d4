// Stroke geometry on stored points: bounding boxes, automatic tangents, centres, moving and
// translating, transform positions, continuity flags, the conversion to auto-paint strokes,
// rescaling to another frame size, point copies and the free stroke name.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "paint/canvas.h"
#include "paint/entry.h"
#include "paint/paste.h"
#include "paint/stroke_continuity.h"
#include "paint/stroke_matrix.h"
#include "paint/stroke_params.h"
#include "paint/stroke_points.h"
#include "paint/stroke_shapes.h"
#include "paint/stroke_transform.h"
#include "paint/zoom.h"
#include "shell/graphics.h"
#include "shell/tile.h"
#include "stroke_fixture.h"
#include "stroke_list_fixture.h"
#include "tests/text/gfont/font_library_fixture.h"
#include "text/gfont/gfpath.h"
#include "text/gfont/textindirect.h"
#include "zevezazave/frameGeometry.h"

using namespace stroke_list_test;

namespace {

// Owns one stroke for a scope and disposes it on the way out, also when a failed ASSERT returns
// early. The implicit copy shares the pointer, so a copied Owned would dispose the same stroke
// twice; keep it a plain local.
struct Owned {
  PaintStroke* s;
  explicit Owned(PaintStroke* stroke) : s(stroke) {}
  ~Owned() { p_disposeStroke(&s); }
  PaintStroke* operator->() { return s; }
};

std::vector<float> box(PaintStroke* s) { return {s->bbox[0], s->bbox[1], s->bbox[2], s->bbox[3]}; }
// The inverted box, with minimum above maximum, that is expected when a stroke has too few points
// for its type or its paste cannot be found. It differs from the all-zero box expected for a
// stroke with no points at all.
const std::vector<float> Empty{10000, 10000, -10000, -10000};

// The screen mapping and brush rate the conversion and the boxes read, put back afterwards.
class StrokeGeometry : public StrokeListTest {
 protected:
  // Member initialisers run before SetUp, so these hold the values from before the test's own
  // settings, and their destructors put them back even after a failed ASSERT.
  Restore<int32_t> zoom_{PaintZoomNumeric.Value}, all_{paintGeometryAll};
  Restore<int16_t> panX_{TilePanX}, panY_{TilePanY}, bx_{PaintImageBufferX},
      by_{PaintImageBufferY};
  // Zoom 1 with no pan or buffer offset keeps the expected numbers simple. With paintGeometryAll
  // at 0 the conversion takes selected strokes only, which the selection checks rely on.
  void SetUp() override {
    StrokeListTest::SetUp();
    PaintZoomNumeric.Value = 1;
    TilePanX = TilePanY = 0;
    PaintImageBufferX = PaintImageBufferY = 0;
    paintGeometryAll = 0;
  }
};

// The expected boxes are the outline plus a margin on every side. Draw type 0 adds 5, wire (1)
// adds 5 plus the wire width, brush types (2 and 3) add half the brush size plus 1, and type 4
// adds nothing. An open polygon (aux 2) takes the brush margin even at draw type 0: 20 / 2 + 1 =
// 11, against 5 when closed.
TEST_F(StrokeGeometry, BoxesCoverTheOutlineWithTheDrawTypesMargin) {
  const struct {
    const char* what;
    // The type picks how the points are read: 0 rectangle, 1 circle, 2 ellipse, 3 fill, 4
    // triangle, 5 polygon, 6 paste, 7 text and 8 line. The alternate flag makes a rectangle's
    // first point its centre, and makes a circle's two points the ends of a diameter.
    int32_t type, drawType, aux, alternate, interp;
    std::vector<float> xy;
    float brushSize, wireWidth;
    // Worked rows: the alternate rectangle has centre (10, 10) and half sizes 4 and 2, so x runs
    // from 10 - 4 - 5 = 1 to 19. The ellipse takes its half width from the second point's x (14 -
    // 10 = 4) and its half height from the third point's y (13 - 10 = 3), then adds 11. The fill
    // is 16 each way round its point, whatever the brush size of 40.
    std::vector<float> expected;
  } cases[] = {
      {"alternate rectangle", 0, 0, 0, 1, 0, {10, 10, 14, 12}, 0, 0, {1, 3, 19, 17}},
      {"rectangle, no margin", 0, 4, 0, 0, 0, {0, 0, 10, 10}, 0, 0, {0, 0, 10, 10}},
      {"circle", 1, 0, 0, 0, 0, {0, 0, 3, 4}, 0, 0, {-10, -10, 10, 10}},
      {"alternate circle", 1, 0, 0, 1, 0, {0, 0, 6, 8}, 0, 0, {-7, -6, 13, 14}},
      {"one-point circle", 1, 0, 0, 0, 0, {5, 5}, 0, 0, Empty},
      {"fill", 3, 2, 0, 0, 0, {50, 60}, 40, 0, {34, 44, 66, 76}},
      {"wire", 0, 1, 0, 0, 0, {0, 0, 10, 10}, 0, 2, {-7, -7, 17, 17}},
      {"brush ellipse", 2, 2, 0, 0, 0, {10, 10, 14, 0, 0, 13}, 20, 0, {-5, -4, 25, 24}},
      {"two-point ellipse", 2, 2, 0, 0, 0, {10, 10, 14, 0}, 20, 0, Empty},
      {"line", 8, 3, 0, 0, 0, {0, 0, 10, 5, 3, -2}, 10, 0, {-6, -8, 16, 11}},
      {"closed polygon", 5, 0, 0, 0, 0, {0, 0, 10, 0, 10, 10}, 20, 0, {-5, -5, 15, 15}},
      {"open polygon", 5, 0, 2, 0, 0, {0, 0, 10, 0, 10, 10}, 20, 0, {-11, -11, 21, 21}},
      {"triangle", 4, 2, 0, 0, 0, {0, 0, 10, 0, 0, 10}, 2, 0, {-2, -2, 12, 12}},
      {"one-point polygon", 5, 0, 0, 0, 0, {3, 3}, 0, 0, Empty},
      {"no points", 0, 0, 0, 0, 0, {}, 0, 0, {0, 0, 0, 0}},
  };
  for (const auto& c : cases) {
    Owned s(makeStroke("s", c.type, c.xy));
    s->draw_type1 = uint8_t(c.drawType);
    s->aux_draw_type = uint8_t(c.aux);
    s->alternate_define = uint8_t(c.alternate);
    s->point_interp = uint8_t(c.interp);
    p_setStrokeChannelValue(&s->chBrushSize, c.brushSize);
    p_setStrokeChannelValue(&s->chWireWidth, c.wireWidth);
    // The box depends on the draw type, the flags and the channel values, so all of them must be
    // set before this call.
    p_findOneStrokeBBox(s.s);
    EXPECT_EQ(box(s.s), c.expected) << c.what;
  }
  // A Bezier curve's box holds its bulge: (0, 0) to (10, 0) with handles at height 10 reaches
  // 7.5 halfway; at brush rate 2 the curve is sampled at t = 0, 0.5 and 1.
  Owned curve(makeStroke("bezier", 5, {0, 0, 10, 0}));
  // Brush drawing, left open, with Bezier interpolation. Were it closed, the way back from the
  // last point to the first would count too.
  curve->draw_type1 = 2;
  curve->aux_draw_type = 2;
  curve->point_interp = 3;
  float* right = static_cast<float*>(curve->right_tangent_data_points);
  float* left = static_cast<float*>(curve->left_tangent_data_points);
  // Handles are absolute positions, not offsets: the right handle of point 0 is (0, 10) and the
  // left handle of point 1 is (10, 10). Halfway, y is (3 x 10 + 3 x 10) / 8 = 7.5, and the brush
  // margin of 2 / 2 + 1 gives the expected top of 9.5.
  right[0] = 0, right[1] = 10, left[2] = 10, left[3] = 10;
  p_setStrokeChannelValue(&curve->chBrushSize, 2);
  p_setStrokeChannelValue(&curve->chBrushRate, 2);
  p_findOneStrokeBBox(curve.s);
  EXPECT_EQ(box(curve.s), (std::vector<float>{-2, -2, 12, 9.5f}));
  // Every stroke of a list.
  PaintStroke* list = nullptr;
  // Fills need no further setup, as their box is a fixed 16 each way round the point. The second
  // stroke proves that the walk follows next.
  appendNew(&list, "a", 3, {0, 0});
  appendNew(&list, "b", 3, {100, 100});
  p_findAllStrokeBBox(list);
  EXPECT_EQ(box(list), (std::vector<float>{-16, -16, 16, 16}));
  EXPECT_EQ(box(list->next), (std::vector<float>{84, 84, 116, 116}));
  p_disposeAllStrokes(&list, 0);
}

// A paste stroke's box is its paste centred on the first point, with the drop shadow's scaled
// and sheared copy round the second point, or the emboss offset round the first.
TEST_F(StrokeGeometry, APasteBoxCoversThePasteItsShadowAndItsEmboss) {
  Restore<int32_t> frame{PaintFrameNumeric.Value};
  // Pastes live in a global table, so they are removed on every way out of the test, an early
  // return from ASSERT included.
  struct Pastes {
    ~Pastes() { p_deleteAllPaste(); }
  } pastes;
  // Start from an empty table, so that a paste left there cannot answer to one of the names looked
  // up below.
  p_deleteAllPaste();
  ASSERT_TRUE(p_addPaste(0, 0, 20, 10, 4, PaintPasteSingle, "plain"));
  ASSERT_TRUE(p_addPaste(0, 0, 11, 7, 4, PaintPasteSingle, "odd"));
  PaintPaste* sequence = p_addPaste(0, 0, 0, 0, 4, PaintPasteSequence, "seq");
  ASSERT_TRUE(sequence);
  ASSERT_TRUE(p_addPasteSequence(sequence, 0, 0, 4, 4, 4, 1));
  // The two members differ in size, 4 x 4 and 40 x 8, so the box tells which one the frame picked:
  // half sizes 2 and 2 on frame 1, 20 and 4 on frame 2. Frame 9 is past the end and stays on the
  // last member.
  ASSERT_TRUE(p_addPasteSequence(sequence, 0, 0, 40, 8, 4, 2));
  PaintFrameNumeric.Value = 1;
  const struct {
    const char* what;
    const char* paste;
    int32_t drawType, aux, frame;
    std::vector<float> xy;
    // Scale and shear count only for the shadow (aux 1) and the offset only for the emboss (aux
    // 3); the emboss row with scale 5 and a far second point shows that both are ignored there.
    // The solid emboss starts at x = 100 - 10 - 4 - 5 = 81: half width, offset, then the margin of
    // draw type 0. A mirrored scale must still give an ordered box, and a shadow without a second
    // point falls round the first.
    float scaleX, scaleY, shearX, shearY, emboss;
    std::vector<float> expected;
  } cases[] = {
      {"solid", "plain", 0, 0, 1, {100, 50}, 1, 1, 0, 0, 0, {85, 40, 115, 60}},
      {"no margin", "plain", 4, 0, 1, {100, 50}, 1, 1, 0, 0, 0, {90, 45, 110, 55}},
      {"odd size in halves", "odd", 4, 0, 1, {0, 0}, 1, 1, 0, 0, 0, {-5.5f, -3.5f, 5.5f, 3.5f}},
      // hw 10 and hh 5; x from 130 - 10 x 2 to 130 + (10 + 3) x 2, y from 80 - (5 + 1) to 85.
      {"shadow", "plain", 4, 1, 1, {100, 50, 130, 80}, 2, 1, 3, -1, 0, {90, 45, 156, 85}},
      {"mirrored shadow", "plain", 4, 1, 1, {100, 50, 130, 80}, -1, 1, 0, 0, 0, {90, 45, 140, 85}},
      {"one-point shadow", "plain", 4, 1, 1, {100, 50}, 2, 2, 0, 0, 0, {80, 40, 120, 60}},
      {"emboss", "plain", 0, 3, 1, {100, 50}, 1, 1, 0, 0, 4, {81, 36, 119, 64}},
      {"emboss, no shadow", "plain", 4, 3, 1, {100, 50, 300, 300}, 5, 5, 0, 0, 1, {89, 44, 111, 56}},
      {"sequence, first member", "seq", 4, 0, 1, {0, 0}, 1, 1, 0, 0, 0, {-2, -2, 2, 2}},
      {"sequence, second member", "seq", 4, 0, 2, {0, 0}, 1, 1, 0, 0, 0, {-20, -4, 20, 4}},
      {"past the last member", "seq", 4, 0, 9, {0, 0}, 1, 1, 0, 0, 0, {-20, -4, 20, 4}},
      {"unknown paste", "gone", 0, 0, 1, {100, 50}, 1, 1, 0, 0, 0, Empty},
      {"no paste name", nullptr, 0, 0, 1, {100, 50}, 1, 1, 0, 0, 0, Empty},
  };
  for (const auto& c : cases) {
    Owned s(makeStroke("paste", 6, c.xy));
    // The null row leaves paste_name as makeStroke set it, to test a stroke that names no paste.
    // The others get a heap copy, not the literal itself.
    if (c.paste) s->paste_name = p_strdup(c.paste);
    s->draw_type1 = uint8_t(c.drawType);
    s->aux_draw_type = uint8_t(c.aux);
    p_setStrokeChannelValue(&s->chShadScaleX, c.scaleX);
    p_setStrokeChannelValue(&s->chShadScaleY, c.scaleY);
    p_setStrokeChannelValue(&s->chShadShearX, c.shearX);
    p_setStrokeChannelValue(&s->chShadShearY, c.shearY);
    p_setStrokeChannelValue(&s->chEmbossOffset, c.emboss);
    // The frame selects the sequence member, so it must be set before the box is found.
    PaintFrameNumeric.Value = c.frame;
    p_findOneStrokeBBox(s.s);
    EXPECT_EQ(box(s.s), c.expected) << c.what;
  }
}

TEST_F(StrokeGeometry, ATextBoxCentresTheOutlineOnTheFirstPoint) {
  const LibraryFont files = InstallLibraryFont("NimbusRoman-Regular", "NimbusRoman-Regular");
  // The font comes from the system, so its absence skips the test instead of failing it.
  if (files.font.empty()) GTEST_SKIP() << "fonts-urw-base35 or t1ascii is missing";
  GFont* font = GFontFind(files.font.c_str(), files.metrics.c_str());
  ASSERT_NE(font, nullptr);
  // Text outlines are built from the current font, so it must be set before the box is asked for.
  GFontSetCur(font);
  Owned s(makeStroke("text", 7, {200, 100}));
  std::snprintf(s->text_string, sizeof s->text_string, "%s", "Ag");
  s->draw_type1 = 0;
  p_setStrokeChannelValue(&s->chTextSize, 100);
  p_setStrokeChannelValue(&s->chTextKern, 0);
  p_setStrokeChannelValue(&s->chTextItalic, 0);
  p_findOneStrokeBBox(s.s);
  ASSERT_NE(s->textOutline, nullptr) << "the outline is made and kept";
  // A second outline, built with the same text and size and with kern and italic at 0 as on the
  // stroke, gives the expected box independently of the one the stroke keeps.
  TextSegments* outline = TextIndirectGetSegments("Ag", 100, 0, 0, 0);
  ASSERT_NE(outline, nullptr);
  const float* b = outline->bbox;
  const float cx = (b[0] + b[2]) / 2, cy = (b[1] + b[3]) / 2;
  // The outline's own middle is subtracted, so the text is centred on (200, 100) wherever its
  // glyph origin lies, and 9 is added on each side. The comparison is exact, and float rounding
  // depends on the order of the terms, so keep that order.
  EXPECT_EQ(box(s.s), (std::vector<float>{200 + b[0] - cx - 9, 100 + b[1] - cy - 9,
                                          200 + b[2] - cx + 9, 100 + b[3] - cy + 9}));
  // Guards the comparison above: an empty outline would also match itself.
  EXPECT_GT(b[2] - b[0], 50) << "a real outline";
  TextIndirectFreeSegments(outline);
  TextIndirectFreeSegments(s->textOutline);
  // The stroke outlives this block's cleanup, being disposed at the end of the scope, so it must
  // not keep a pointer to the outline just freed.
  s->textOutline = nullptr;
  // Unset the current font before freeing it, or the global would point at freed memory.
  GFontSetCur(nullptr);
  GFontFree(font);
}

// The tangents of one point, (x, y) left and right.
std::vector<float> tangents(std::vector<float> xy, int32_t index, float flag, float mode,
                            int32_t openEnds) {
  const int32_t n = int32_t(xy.size() / 2);
  // The -1 marks values that were never written, so a call that must do nothing can be told from
  // one that stores zeros or the point itself.
  std::vector<float> left(xy.size(), -1), right(xy.size(), -1), automatic(xy.size(), 0);
  // Each point has two entries, the flag at the even place and the mode at the odd one. The other
  // points stay at flag 0.
  automatic[index * 2] = flag;
  automatic[index * 2 + 1] = mode;
  p_findOnePointTangent(xy.data(), left.data(), right.data(), automatic.data(), n, 2, index,
                        openEnds);
  return {left[index * 2], left[index * 2 + 1], right[index * 2], right[index * 2 + 1]};
}

// In mode 0 each handle lies a quarter of the way to the neighbour on its side. At (4, 0) between
// (0, 0) and (4, 4) that gives left (3, 0) and right (4, 1). Closed, the first point's left
// neighbour is the last point, hence (1, 1); with open ends the missing side's handle stays on the
// point itself.
TEST_F(StrokeGeometry, AutomaticTangentsByMode) {
  const std::vector<float> corner{0, 0, 4, 0, 4, 4};
  EXPECT_EQ(tangents(corner, 1, 1, 0, 0), (std::vector<float>{3, 0, 4, 1}));
  EXPECT_EQ(tangents(corner, 1, 0, 0, 0), (std::vector<float>{-1, -1, -1, -1})) << "flag 0";
  EXPECT_EQ(tangents(corner, 1, 1.9f, 0, 0), (std::vector<float>{3, 0, 4, 1})) << "truncated flag";
  EXPECT_EQ(tangents(corner, 0, 1, 0, 0), (std::vector<float>{1, 1, 1, 0})) << "wraps to the last";
  EXPECT_EQ(tangents(corner, 0, 1, 0, 1), (std::vector<float>{0, 0, 1, 0})) << "an open start";
  EXPECT_EQ(tangents(corner, 2, 1, 0, 1), (std::vector<float>{4, 3, 4, 4})) << "an open end";
  for (float mode : {1.0f, 2.0f})
    EXPECT_EQ(tangents({0, 0, 5, 5, 0, 0}, 1, 1, mode, 0), (std::vector<float>{5, 5, 5, 5}))
        << "equal neighbours, mode " << mode;
  // Mode 1 keeps each side's length, mode 2 takes the shorter on both.
  const std::vector<float> uneven{0, 0, 4, 0, 12, 0};
  // The neighbours are 4 and 8 away, so a quarter is 1 and 2. Mode 1 gives x = 4 - 1 = 3 and 4 + 2
  // = 6; mode 2 uses 1 on both sides, giving 3 and 5.
  EXPECT_EQ(tangents(uneven, 1, 1, 1, 0), (std::vector<float>{3, 0, 6, 0}));
  EXPECT_EQ(tangents(uneven, 1, 1, 2, 0), (std::vector<float>{3, 0, 5, 0}));
  std::vector<float> xy = corner, left(6, -1), right(6, -1), automatic(6, 1);
  // With three points, index 3 is the first one past the end, and -1 lies below the start. All
  // entries have flag 1 here, so only the index check can keep the -1 values in place.
  p_findOnePointTangent(xy.data(), left.data(), right.data(), automatic.data(), 3, 2, 3, 0);
  p_findOnePointTangent(xy.data(), left.data(), right.data(), automatic.data(), 3, 2, -1, 0);
  EXPECT_EQ(left, std::vector<float>(6, -1)) << "an index outside the points writes nothing";

  // A stroke: Bezier curves get them for every point, other strokes have them cleared.
  Owned s(makeStroke("curve", 5, {0, 0, 4, 0, 4, 4}));
  s->point_interp = 3;
  p_initStrokeAutoContinuity(s.s, 3);
  float* entries = static_cast<float*>(s->auto_continuity_tangent_data_points);
  // p_initStrokeAutoContinuity sets flag and mode both to 1, so the modes go back to 0 here to
  // expect the plain quarter handles. The polygon is closed: the last right handle is a quarter
  // from (4, 4) towards (0, 0), which is (3, 3).
  for (int i = 0; i < 3; ++i) entries[i * 2 + 1] = 0;
  p_findOneStrokeTangent(s.s);
  const float* l = static_cast<float*>(s->left_tangent_data_points);
  const float* r = static_cast<float*>(s->right_tangent_data_points);
  EXPECT_EQ(std::vector<float>(l, l + 6), (std::vector<float>{1, 1, 3, 0, 4, 3}));
  EXPECT_EQ(std::vector<float>(r, r + 6), (std::vector<float>{1, 0, 4, 1, 3, 3}));
  // With any handles left over from the curve the arrays would not be all zero, so this shows that
  // leaving Bezier interpolation clears them in place; l and r still point at the same arrays.
  s->point_interp = 1;
  p_findOneStrokeTangent(s.s);
  EXPECT_EQ(std::vector<float>(l, l + 6), std::vector<float>(6, 0));
  EXPECT_EQ(std::vector<float>(r, r + 6), std::vector<float>(6, 0));
}

// Continuity entries as a file may hold them, beyond the int range or NaN, are truncated as
// the entries within it are: each gives the tangents of the in-range flag and mode it stands
// for, and the toggle makes 1.0 of all but a truncated 1.
TEST_F(StrokeGeometry, ContinuityEntriesBeyondTheIntRange) {
  // In C++, converting a float outside the int range, or NaN, to int is undefined, so the results
  // expected here have to come from explicit handling and not from a plain cast.
  const float nan = std::nanf("");
  const std::vector<float> xy{0, 0, 4, 0, 4, 8};  // modes 0, 1 and 2 differ at point 1
  const struct {
    float flag, mode;
    // Flags beyond the range count as on, and modes beyond it act as mode 1. A flag of 1e10
    // therefore gives tangents, yet it is not a truncated 1, so the toggle turns it into 1 and not
    // 0. A flag of -0.9 truncates to 0 and gives none.
    float asFlag, asMode;  // the in-range entry it acts as
    float toggled;
  } cases[] = {
      {1.5f, 0.9f, 1, 0, 0},    {0.5f, 1, 0, 1, 1},       {-0.9f, 1e10f, 0, 1, 1},
      {1e10f, 2.9f, 1, 2, 1},   {-1e10f, -0.5f, 1, 0, 1}, {3e38f, 3e38f, 1, 1, 1},
      {-3e38f, -1e10f, 1, 1, 1}, {nan, nan, 1, 1, 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "flag " << c.flag << " mode " << c.mode);
    const std::vector<float> expected = tangents(xy, 1, c.asFlag, c.asMode, 0);
    EXPECT_EQ(tangents(xy, 1, c.flag, c.mode, 0), expected);
    // The same through the stroke, as after every edit.
    Owned s(makeStroke("curve", 5, xy));
    s->point_interp = 3;
    p_initStrokeAutoContinuity(s.s, 3);
    float* entries = static_cast<float*>(s->auto_continuity_tangent_data_points);
    // Point 1 has its flag at 2 and its mode at 3; the other points keep the entries from the
    // initialisation.
    entries[2] = c.flag, entries[3] = c.mode;
    p_findOneStrokeTangent(s.s);
    // With the flag off, the helper's answer is its own -1 filling, which the stroke's arrays do
    // not hold, so only cases that write tangents are compared.
    if (c.asFlag == 1) {
      const float* l = static_cast<float*>(s->left_tangent_data_points);
      const float* r = static_cast<float*>(s->right_tangent_data_points);
      EXPECT_EQ((std::vector<float>{l[2], l[3], r[2], r[3]}), expected);
    }
    p_toggleStrokeAutoTangent(s.s, 1);
    EXPECT_EQ(entries[2], c.toggled);
  }
}

// A rectangle's centre is the middle of its two points, or the first point when alternate; a
// circle swaps those two rules. Ellipse, fill, text and paste use the first point, so a paste's
// shadow point has no say. Triangles, polygons and lines take the mean of their points: (0 + 3 +
// 0) / 3 = 1. An unknown type, no points or a plain rectangle with one point gives (0, 0).
TEST_F(StrokeGeometry, CentresByType) {
  const struct {
    int32_t type, alternate;
    std::vector<float> xy;
    float x, y;
  } cases[] = {
      {0, 0, {0, 0, 10, 4}, 5, 2},   {0, 1, {0, 0, 10, 4}, 0, 0},  {0, 0, {3, 3}, 0, 0},
      {1, 0, {1, 2, 10, 4}, 1, 2},   {1, 1, {0, 0, 10, 4}, 5, 2},  {1, 1, {7, 9}, 7, 9},
      {2, 0, {6, 7, 1, 1, 2, 2}, 6, 7}, {3, 0, {6, 7}, 6, 7},      {7, 0, {6, 7}, 6, 7},
      {6, 0, {6, 7, 100, 100}, 6, 7}, {4, 0, {0, 0, 3, 0, 0, 3}, 1, 1},
      {5, 0, {0, 0, 4, 0, 4, 4, 0, 4}, 2, 2}, {8, 0, {0, 0, 4, 2}, 2, 1}, {9, 0, {6, 7}, 0, 0},
      {5, 0, {}, 0, 0},
  };
  for (const auto& c : cases) {
    Owned s(makeStroke("c", c.type, c.xy));
    s->alternate_define = uint8_t(c.alternate);
    // Starting from -1 proves that a result of 0 was really stored; with a null stroke the same
    // value must survive.
    float x = -1, y = -1;
    p_calStrokeCenter(s.s, &x, &y);
    EXPECT_EQ(x, c.x) << "type " << c.type << " alternate " << c.alternate;
    EXPECT_EQ(y, c.y) << "type " << c.type << " alternate " << c.alternate;
    // Finding the centre sets the transform centre; resetting it too, with the box.
    p_findOneStrokeCenter(s.s);
    p_getTransCXY(s.s, &x, &y);
    EXPECT_EQ(x, c.x);
    EXPECT_EQ(y, c.y);
  }
  float x = -1, y = -1;
  p_calStrokeCenter(nullptr, &x, &y);
  EXPECT_EQ(x, -1) << "nothing stored for no stroke";
  Owned s(makeStroke("r", 3, {40, 50}));
  // Resetting must also refresh the box: the fill at (40, 50) spans 16 each way, from 24 to 56 in
  // x.
  p_resetOneStrokeCenter(s.s);
  p_getTransCXY(s.s, &x, &y);
  EXPECT_EQ(x, 40);
  EXPECT_EQ(box(s.s), (std::vector<float>{24, 34, 56, 66}));
}

TEST_F(StrokeGeometry, MovingShiftsPointsTangentsKeysAndShapes) {
  paintGeometryAutoKey = 1;
  Owned s(makeStroke("m", 5, {1, 2, 3, 4}));
  float* left = static_cast<float*>(s->left_tangent_data_points);
  float* automatic = static_cast<float*>(s->auto_continuity_tangent_data_points);
  // One value from each array: the handle is a position and must move with the points, while the
  // continuity entry is a flag and must not.
  left[0] = 7, automatic[0] = 1;
  p_setOneStrokeCenter(s.s, 10, 20);
  PaintStrokeArgs gradient{};
  gradient.code = 71;
  gradient.gradientStartX = 5, gradient.gradientStartY = 6;
  p_setStrokeArgs(s.s, &gradient);
  // The shape keeps its own copy of the points, so the move has to shift it separately; its first
  // x goes from 1 to 3 like the stroke's.
  p_addShape(s.s, 1);
  // A move rewrites every stored position by (2, -1): the centre (10, 20) becomes (12, 19) and the
  // gradient start (5, 6) becomes (7, 5).
  p_moveOneStroke(s.s, 2, -1);
  EXPECT_EQ(points(s.s), (std::vector<float>{3, 1, 5, 3}));
  EXPECT_EQ(left[0], 9);
  EXPECT_EQ(automatic[0], 1) << "continuity entries are not positions";
  float x, y;
  p_getTransCXY(s.s, &x, &y);
  EXPECT_EQ(x, 12);
  EXPECT_EQ(y, 19);
  p_getGradientStart(s.s, &x, &y);
  EXPECT_EQ(x, 7);
  EXPECT_EQ(y, 5);
  ASSERT_NE(s->shapes, nullptr);
  EXPECT_EQ(static_cast<float*>(s->shapes->data_points)[0], 3);
}

// Unlike a move, a translation adds to the transform channels and leaves points and box as they
// were. The two calls add up to 3 + 1 = 4 and 4 + 1 = 5.
TEST_F(StrokeGeometry, TranslationMovesOnlyTheSelectedThroughTheirChannels) {
  PaintStroke* list = nullptr;
  PaintStroke* a = appendNew(&list, "a", 0, {0, 0, 10, 10});
  PaintStroke* b = appendNew(&list, "b", 0, {0, 0, 10, 10});
  p_findAllStrokeBBox(list);
  a->selected = 1;
  p_translateStrokes(list, 3, 4, 1);
  p_translateStrokes(list, 1, 1, 1);
  float x, y, z;
  p_getTransTXYZ(a, &x, &y, &z);
  EXPECT_EQ(x, 4);
  EXPECT_EQ(y, 5);
  p_getTransTXYZ(b, &x, &y, &z);
  EXPECT_EQ(x, 0);
  EXPECT_EQ(y, 0);
  EXPECT_EQ(points(a), (std::vector<float>{0, 0, 10, 10}));
  EXPECT_EQ(box(a), (std::vector<float>{-5, -5, 15, 15}));
  // A last argument of 0 drops the selection test, so the unselected stroke moves too.
  p_translateStrokes(list, 1, 0, 0);
  p_getTransTXYZ(b, &x, &y, &z);
  EXPECT_EQ(x, 1);
  p_disposeAllStrokes(&list, 0);
}

TEST_F(StrokeGeometry, TransformPositionsAndContinuityFlags) {
  Owned a(makeStroke("a", 5, {0, 0, 4, 4}));
  Owned b(makeStroke("b", 5, {0, 0, 4, 4}));
  a->next = b.s;
  p_setOneStrokeCenter(a.s, 5, 6);
  p_setOneStrokeCenter(b.s, 7, 8);
  // The default position is filled in only where both stored values are close to 0. One value of
  // 0.0002 is enough to keep this position, its y of 0 included, while 0.00005 on both axes counts
  // as unset and is replaced by the centre (7, 8).
  p_setOneStrokeTransformPosition(a.s, 0.0002f, 0);
  p_setOneStrokeTransformPosition(b.s, 0.00005f, -0.00005f);
  p_setStrokeDefaultTransformPosition(a.s);
  // The call above walks the list through next. The link is cut afterwards because each stroke has
  // an owner of its own.
  a->next = nullptr;
  float x, y;
  p_getOneStrokeTransformPosition(a.s, &x, &y);
  EXPECT_EQ(x, 0.0002f);
  EXPECT_EQ(y, 0);
  p_getOneStrokeTransformPosition(b.s, &x, &y);
  EXPECT_EQ(x, 7);
  EXPECT_EQ(y, 8);

  float* automatic = static_cast<float*>(a->auto_continuity_tangent_data_points);
  p_initStrokeAutoContinuity(a.s, 2);
  EXPECT_EQ(std::vector<float>(automatic, automatic + 4), std::vector<float>(4, 1));
  // The toggle works on the truncated flag: 1.5 counts as 1 and becomes 0, and 0.5 counts as 0 and
  // becomes 1. The modes at the odd places stay at 1, and the indices 2 and -1 change nothing.
  automatic[0] = 1.5f, automatic[2] = 0.5f;
  p_toggleStrokeAutoTangent(a.s, 0);
  p_toggleStrokeAutoTangent(a.s, 1);
  p_toggleStrokeAutoTangent(a.s, 2);  // the point count
  p_toggleStrokeAutoTangent(a.s, -1);
  EXPECT_EQ(std::vector<float>(automatic, automatic + 4), (std::vector<float>{0, 1, 1, 1}));
  PaintStroke* recorded = p_allocateStroke(4, 1);
  p_addStrokeShortPoint(recorded, 1, 1, 1, 1);
  // A stroke of 16-bit points must come through both calls with its recorded values unchanged.
  p_toggleStrokeAutoTangent(recorded, 0);
  p_initStrokeAutoContinuity(recorded, 1);
  int16_t v[4];
  p_getStrokeShortPoint(recorded, 1, &v[0], &v[1], &v[2], &v[3]);
  EXPECT_EQ(v[0], 1) << "16-bit strokes have no continuity flags";
  p_disposeStroke(&recorded);
}

TEST(PointCopies, CopyByTypeIntoNewOrHeldArrays) {
  const float floats[4] = {1, 2, 3, 4};
  void* target = nullptr;
  // The last argument allows a new array to be made. Without it the copy only goes into an array
  // already held, and a null target stays null.
  p_copyDataPoints(floats, &target, 2, 2, 0, 0);
  EXPECT_EQ(target, nullptr) << "no array held";
  p_copyDataPoints(floats, &target, 2, 2, 0, 1);
  ASSERT_NE(target, nullptr);
  EXPECT_EQ(std::vector<float>(static_cast<float*>(target), static_cast<float*>(target) + 4),
            (std::vector<float>{1, 2, 3, 4}));
  const int16_t shorts[4] = {5, 6, 7, 8};
  // One point of four 16-bit values is 8 bytes, which covers the first two floats of the 16-byte
  // array. The third float still reading 3 shows that no more was copied.
  p_copyDataPoints(shorts, &target, 1, 4, 1, 0);
  EXPECT_EQ(static_cast<int16_t*>(target)[3], 8);
  EXPECT_EQ(static_cast<float*>(target)[2], 3) << "2 bytes a value for 16-bit points";
  p_copyDataPoints(floats, &target, 2, 2, 7, 0);
  EXPECT_EQ(static_cast<int16_t*>(target)[0], 5) << "no bytes for other types";
  // No points, no source or no target address: each call must simply return.
  p_copyDataPoints(floats, &target, 0, 2, 0, 0);
  p_copyDataPoints(nullptr, &target, 2, 2, 0, 0);
  p_copyDataPoints(floats, nullptr, 2, 2, 0, 1);
  p_free(&target);
}

// The auto-paint sample of an outline point as the conversion must make it.
std::vector<int16_t> expectedSample(PaintStroke* s, float x, float y) {
  float m[9], sx, sy;
  // The expected path is the stroke's matrix, then the screen mapping, then quarter pixels
  // truncated to 16 bits. x and y are passed by value, so the in-place transform does not touch
  // the caller's outline.
  p_genMatrix(s, m);
  p_transformPoint(m, &x, &y, 1);
  p_worldToScreen(PaintZoomNumeric.Value, TilePanX, TilePanY, &sx, &sy, x, y);
  return {int16_t(sx * 4), int16_t(sy * 4)};
}

std::vector<int16_t> shortPoint(PaintStroke* s, int32_t i) {
  int16_t v[4] = {-1, -1, -1, -1};
  p_getStrokeShortPoint(s, i + 1, &v[0], &v[1], &v[2], &v[3]);  // numbered from 1
  return {v[0], v[1], v[2], v[3]};
}

TEST_F(StrokeGeometry, ConversionSamplesTheTransformedOutlineOnScreen) {
  for (int32_t zoom : {1, 2}) {
    PaintZoomNumeric.Value = zoom;
    TilePanX = 10, TilePanY = 20;
    PaintImageBufferX = 5, PaintImageBufferY = 7;
    PaintStroke* list = nullptr;
    PaintStroke* rect = appendNew(&list, "r", 0, {100, 100, 140.5f, 130.25f});
    rect->selected = 1;
    p_setStrokeChannelValue(&rect->chTX, 12.5f);
    p_setStrokeChannelValue(&rect->chSY, 1.5f);
    p_setStrokeChannelValue(&rect->chRZ, 30);
    p_setStrokeChannelValue(&rect->chBrushRate, 4);
    p_setStrokeChannelValue(&rect->chBrushPressure, 77);
    PaintStroke* result = nullptr;
    p_doConvertPrimitiveToAutoPaint(list, &result);
    ASSERT_NE(result, nullptr);
    EXPECT_EQ(result->next, nullptr);
    EXPECT_EQ(result->data_points_type, 1);
    EXPECT_EQ(result->data_points_size, 4);
    float* outline = nullptr;
    const int32_t n = p_getRectPoints(rect, &outline, 0.25f);
    ASSERT_EQ(result->pointCount, n);
    for (int32_t i = 0; i < n; ++i) {
      const std::vector<int16_t> want = expectedSample(rect, outline[i * 2], outline[i * 2 + 1]);
      const std::vector<int16_t> got = shortPoint(result, i);
      EXPECT_EQ(got[0], want[0]) << "zoom " << zoom << " point " << i;
      EXPECT_EQ(got[1], want[1]) << "zoom " << zoom << " point " << i;
      EXPECT_EQ(got[2], 38) << "pressure 77 x 50 / 100";
      if (i > 0) {
        const std::vector<int16_t> before = shortPoint(result, i - 1);
        const int dx = got[0] - before[0], dy = got[1] - before[1];
        // The direction is the angle from this sample back to the one before it, in whole degrees
        // truncated towards 0. Samples that fall on the same quarter pixel have no direction and
        // store 0.
        EXPECT_EQ(got[3], dx == 0 && dy == 0 ? 0 : int(std::atan2(-dy, -dx) / 0.01745329252222));
      }
    }
    EXPECT_EQ(shortPoint(result, 0)[3], shortPoint(result, 1)[3]) << "a rectangle is not a polygon";
    p_free(&outline);
    p_disposeAllStrokes(&result, 0);
    p_disposeAllStrokes(&list, 0);
  }
}

// In the second polygon the step from (0, 0) to (100, 1) looks back at -179.4 degrees and the last
// step at 179.4, truncated to -179 and 179. Their plain mean is 0, although both point almost the
// same way, so the expected 0 pins down the missing wrap.
TEST_F(StrokeGeometry, ConversionDirectionsSelectionAndSaturation) {
  // Closed polygons sampled at their corners (brush rate 1): the first direction is the mean of
  // the last and the second, without wrapping. The degree divisor is a little above pi / 180,
  // so a step straight up reads 89: the last step leans a quarter pixel to read 90.
  const struct {
    std::vector<float> xy;
    int16_t second, last, first;
  } polygons[] = {
      {{300, 300, 200, 300, 200, 400, 200.25f, 300}, 0, 90, 45},
      {{0, 0, 100, 1, 100, 50, 200, 49}, -179, 179, 0},
  };
  for (const auto& c : polygons) {
    PaintStroke* list = nullptr;
    PaintStroke* s = appendNew(&list, "p", 5, c.xy);
    s->selected = 1;
    p_setStrokeChannelValue(&s->chBrushRate, 1);
    PaintStroke* result = nullptr;
    p_doConvertPrimitiveToAutoPaint(list, &result);
    ASSERT_NE(result, nullptr);
    ASSERT_EQ(result->pointCount, 4);
    EXPECT_EQ(shortPoint(result, 1)[3], c.second);
    EXPECT_EQ(shortPoint(result, 3)[3], c.last);
    EXPECT_EQ(shortPoint(result, 0)[3], c.first);
    // Open, the first takes the second's.
    s->aux_draw_type = 2;
    p_doConvertPrimitiveToAutoPaint(list, &result);
    ASSERT_NE(result, nullptr);
    EXPECT_EQ(shortPoint(result, 0)[3], shortPoint(result, 1)[3]);
    p_disposeAllStrokes(&result, 0);
    p_disposeAllStrokes(&list, 0);
  }

  PaintStroke* list = nullptr;
  PaintStroke* line = appendNew(&list, "line", 8, {0, 0, 40, 40});
  PaintStroke* bent = appendNew(&list, "bent", 8, {0, 0, 40, 0, 40, 40});
  PaintStroke* fill = appendNew(&list, "fill", 3, {5, 5});
  // One straight segment at rate 4 gives 4 samples. The line of three points has two segments and
  // adds its end point, giving 2 x 4 + 1 = 9.
  for (PaintStroke* s = list; s; s = s->next) p_setStrokeChannelValue(&s->chBrushRate, 4);
  PaintStroke* result = nullptr;
  p_doConvertPrimitiveToAutoPaint(list, &result);
  EXPECT_EQ(result, nullptr) << "nothing selected";
  paintGeometryAll = 1;
  p_doConvertPrimitiveToAutoPaint(list, &result);
  ASSERT_NE(result, nullptr);
  ASSERT_NE(result->next, nullptr);
  EXPECT_EQ(result->next->next, nullptr) << "the fill is skipped";
  EXPECT_EQ(result->pointCount, 4);
  EXPECT_EQ(shortPoint(result, 0)[3], shortPoint(result, 1)[3]);
  EXPECT_EQ(shortPoint(result, 1)[3], -134) << "-135 degrees, truncated by the divisor";
  // The conversion changes the source stroke here, not just the result: it marks the line as open.
  EXPECT_EQ(bent->aux_draw_type, 2) << "a line of three points is drawn open";
  EXPECT_EQ(result->next->pointCount, 2 * 4 + 1);
  // Selection off again: the old result is freed, the new one empty.
  paintGeometryAll = 0;
  p_doConvertPrimitiveToAutoPaint(list, &result);
  EXPECT_EQ(result, nullptr);

  // Far off screen at zoom 16 the quarter pixels saturate instead of wrapping.
  PaintZoomNumeric.Value = 16;
  line->selected = 1;
  float* p = static_cast<float*>(line->data_points);
  // 5000 x 16 x 4 is 320000 quarter pixels, far outside 16 bits, so the stored values must stop at
  // 32767 and -32768.
  p[0] = 5000, p[1] = -5000, p[2] = 5001, p[3] = -5001;
  p_doConvertPrimitiveToAutoPaint(list, &result);
  ASSERT_NE(result, nullptr);
  EXPECT_EQ(shortPoint(result, 0)[0], 32767);
  EXPECT_EQ(shortPoint(result, 0)[1], -32768);
  p_disposeAllStrokes(&result, 0);
  p_disposeAllStrokes(&list, 0);
  (void)fill;
}

TEST_F(StrokeGeometry, ConversionMakesOneStrokePerTextCharacter) {
  const LibraryFont files = InstallLibraryFont("NimbusRoman-Regular", "NimbusRoman-Regular");
  if (files.font.empty()) GTEST_SKIP() << "fonts-urw-base35 or t1ascii is missing";
  GFont* font = GFontFind(files.font.c_str(), files.metrics.c_str());
  ASSERT_NE(font, nullptr);
  GFontSetCur(font);
  PaintStroke* list = nullptr;
  PaintStroke* s = appendNew(&list, "text", 7, {300, 200});
  // The space has no contours and so must leave no empty stroke between the two letters.
  std::snprintf(s->text_string, sizeof s->text_string, "%s", "o i");
  s->selected = 1;
  p_setStrokeChannelValue(&s->chTextSize, 100);
  p_setStrokeChannelValue(&s->chBrushRate, 1);
  PaintStroke* result = nullptr;
  p_doConvertPrimitiveToAutoPaint(list, &result);
  ASSERT_NE(s->textOutline, nullptr);
  // 'o' has two contours, the space none, 'i' two: two strokes.
  ASSERT_NE(result, nullptr);
  ASSERT_NE(result->next, nullptr);
  EXPECT_EQ(result->next->next, nullptr);
  const TextSegments* text = s->textOutline;
  // At brush rate 1 each edge of a closed contour gives one sample, so the vertices of both
  // contours of the 'o' add up to the stroke's point count.
  int32_t corners = 0;
  for (const GfPath* c = text->entries[0]->paths; c; c = c->next)
    for (const GfVertex* v = c->first; v; v = v->next) ++corners;
  EXPECT_EQ(result->pointCount, corners) << "every contour of the character, n = 1";
  // The first corner, centred on the stroke's point.
  const GfVertex* first = text->entries[0]->paths->first;
  const float ox = 300 - (text->bbox[0] + text->bbox[2]) / 2;
  const float oy = 200 - (text->bbox[1] + text->bbox[3]) / 2;
  const std::vector<int16_t> want = expectedSample(s, first->x + ox, first->y + oy);
  EXPECT_EQ(shortPoint(result, 0)[0], want[0]);
  EXPECT_EQ(shortPoint(result, 0)[1], want[1]);
  // Letter contours are closed but are not polygons, so the first sample takes the second's
  // direction and not a mean.
  EXPECT_EQ(shortPoint(result, 0)[3], shortPoint(result, 1)[3]);
  p_disposeAllStrokes(&result, 0);
  // The outline made by the conversion is freed and cleared before the strokes and the font go, so
  // that no stroke is left pointing at it.
  TextIndirectFreeSegments(s->textOutline);
  s->textOutline = nullptr;
  p_disposeAllStrokes(&list, 0);
  GFontSetCur(nullptr);
  GFontFree(font);
}

// Going from 720 x 486 to 720 x 576 leaves x alone and scales y by 576 / 486 about the middle: y -
// 243 is scaled and 288 added, so 243 becomes 288. Handles and shapes hold positions and follow
// the same rule; continuity entries do not.
TEST_F(StrokeGeometry, RescalingMapsStrokesRecordedOnAnotherFrame) {
  paintGeometryAutoKey = 1;
  float cx, cy;
  p_getImageCenter(&cx, &cy);
  PaintStroke* list = nullptr;
  PaintStroke* geometry = appendNew(&list, "g", 5, {100, 243, 360, 0});
  geometry->framebuffer_size[0] = 720, geometry->framebuffer_size[1] = 486;
  static_cast<float*>(geometry->right_tangent_data_points)[1] = 486;
  static_cast<float*>(geometry->auto_continuity_tangent_data_points)[1] = 1;
  p_setOneStrokeCenter(geometry, 30, 486);
  // The shape is added before the rescale, so it holds the old points and has to be mapped on its
  // own.
  p_addShape(geometry, 1);
  PaintStroke* recorded = p_allocateStroke(4, 1);
  p_appendStroke(&list, recorded);
  p_addStrokeShortPoint(recorded, 400, 1000, 9, 9);
  recorded->framebuffer_size[0] = 720, recorded->framebuffer_size[1] = 486;
  // 16-bit points are in quarter pixels and are scaled about the centre they were recorded with:
  // (100, 200) is (400, 800) in those units. The x of 400 lies on that centre and lands on the
  // current one, while y is 200 below it and is stretched before the current centre is added.
  recorded->framebuffer_center[0] = 100, recorded->framebuffer_center[1] = 200;
  PaintStroke* same = appendNew(&list, "same", 5, {1, 2});
  same->framebuffer_size[0] = 720, same->framebuffer_size[1] = 576;
  PaintStroke* zero = appendNew(&list, "zero", 5, {1, 2});
  zero->framebuffer_size[0] = 0, zero->framebuffer_size[1] = 0;
  PaintStroke* empty = appendNew(&list, "empty", 5, {});
  empty->framebuffer_size[0] = 720, empty->framebuffer_size[1] = 486;

  p_scaleStrokePoints(list, 720, 576);
  const float sy = 576.0f / 486.0f;
  EXPECT_EQ(points(geometry), (std::vector<float>{100, (243 - 243.0f) * sy + 288,  //
                                                  360, (0 - 243.0f) * sy + 288}));
  EXPECT_EQ(static_cast<float*>(geometry->right_tangent_data_points)[1], (486 - 243.0f) * sy + 288);
  EXPECT_EQ(static_cast<float*>(geometry->auto_continuity_tangent_data_points)[1], 1);
  EXPECT_EQ(static_cast<float*>(geometry->shapes->data_points)[3], (0 - 243.0f) * sy + 288);
  float x, y;
  p_getTransCXY(geometry, &x, &y);
  EXPECT_EQ(x, 30);
  EXPECT_FLOAT_EQ(y, 486 * sy);
  const std::vector<int16_t> q = shortPoint(recorded, 0);
  EXPECT_EQ(q[0], int16_t((400 - 400.0f) * 1 + cx * 4));
  EXPECT_EQ(q[1], int16_t((1000 - 800.0f) * sy + cy * 4));
  EXPECT_EQ(q[2], 9);
  EXPECT_EQ(points(same), (std::vector<float>{1, 2}));
  EXPECT_EQ(points(zero), (std::vector<float>{1, 2}));
  for (PaintStroke* s : {geometry, recorded, same}) {
    EXPECT_EQ(s->framebuffer_size[0], 720);
    EXPECT_EQ(s->framebuffer_size[1], 576);
  }
  // The stored centre must be replaced together with the size; otherwise a later rescale would
  // start from a centre the points no longer have.
  EXPECT_EQ(recorded->framebuffer_center[0], cx);
  EXPECT_EQ(recorded->framebuffer_center[1], cy);
  EXPECT_EQ(zero->framebuffer_size[0], 0) << "a size of 0 is not scaled from";
  EXPECT_EQ(empty->framebuffer_size[1], 486) << "strokes without points are skipped";
  p_disposeAllStrokes(&list, 0);
}

TEST_F(StrokeGeometry, TheNameCounterSkipsNamesInUse) {
  paintGeometryMenu = 1;
  // The counter is global, so it is reset both before and after the test.
  p_resetStrokeNameCount();
  PaintStroke* list = nullptr;
  appendNew(&list, "stroke2");
  appendNew(&list, "stroke1");
  appendNew(&list, "stroke3");
  appendNew(&list, "stroke5");
  p_setUniqueStrokeNameCount(list);
  // 1, 2 and 3 are taken, so the count stops at the first gap, 4, although 5 is in use as well;
  // the order of the list does not matter.
  EXPECT_EQ(p_getStrokeNameCount(), 4);
  p_setUniqueStrokeNameCount(list);
  EXPECT_EQ(p_getStrokeNameCount(), 4) << "a free name stays";
  p_disposeAllStrokes(&list, 0);
  p_resetStrokeNameCount();
  paintGeometryMenu = 0;
}

}  // namespace

namespace {

TEST_F(StrokeGeometry, RecentringUnderNonSquarePixelsKeepsTheFirstPointInPlace) {
  Restore<float> aspect(GraphicsPixelAspectRatio);
  GraphicsPixelAspectRatio = 0.9f;
  // The pixel ratio has to be set before this call, and the call at the end of the test turns the
  // correction off before the saved ratio comes back.
  p_changePixelRatio(1);
  Owned s(makeStroke("r", 5, {20, 30, 80, 30, 50, 90}));
  p_setStrokeChannelValue(&s->chTX, 5);
  p_setStrokeChannelValue(&s->chTY, 7);
  // The new centre is expected at this point less the translation: 50 - 5 = 45 and 60 - 7 = 53.
  // The mean of the corners, (50, 50), would give 43 in y, so the two sources can be told apart.
  s->orig_cxy[0] = 50, s->orig_cxy[1] = 60;
  float before[9];
  p_genMatrix(s.s, before);
  float x0 = 20, y0 = 30;
  // Where the first point is drawn before the recentring, to compare with its place afterwards.
  p_transformPoint(before, &x0, &y0, 1);
  p_resetOneStrokeCenter(s.s);
  float cx, cy;
  p_getTransCXY(s.s, &cx, &cy);
  EXPECT_EQ(cx, 45);
  EXPECT_EQ(cy, 53);
  float after[9];
  p_genMatrix(s.s, after);
  // The stored points are read again because the reset shifts their x to make up for the changed
  // centre; mapped through the new matrix they must land where they did before, up to float
  // rounding.
  float x1 = points(s.s)[0], y1 = points(s.s)[1];
  EXPECT_EQ(y1, 30) << "only x moves";
  p_transformPoint(after, &x1, &y1, 1);
  EXPECT_NEAR(x1, x0, 1e-3);
  p_changePixelRatio(0);
}

}  // namespace
