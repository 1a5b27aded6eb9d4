// Stroke shapes: keyed shapes and the renumbered "n" keys, stepping between shapes, evaluation
// with the linear and Catmull-Rom blends, padding, points in every shape, shape tangents and
// allocation failures while adding a shape.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "paint/stroke_shapes.h"
#include "stroke_list_fixture.h"

using namespace stroke_list_test;

namespace {

using StrokeShapes = StrokeListTest;

void setPoints(PaintStroke* s, const std::vector<float>& xy) {
  ASSERT_EQ(size_t(s->pointCount) * 2, xy.size());
  std::copy(xy.begin(), xy.end(), static_cast<float*>(s->data_points));
}

std::vector<float> shapePoints(PaintShape* shape, int which = 0) {
  void* arrays[] = {shape->data_points, shape->left_tangent_data_points,
                    shape->right_tangent_data_points, shape->auto_continuity_tangent_data_points};
  const float* p = static_cast<const float*>(arrays[which]);
  return std::vector<float>(p, p + size_t(shape->pointCount) * shape->data_points_size);
}

std::string keys(ChannelStruct* c) {
  std::string out;
  char text[64];
  for (int32_t i = 0; ChKeyStruct* k = ChGetKeyFromIndex(c, i); ++i) {
    std::snprintf(text, sizeof text, "%s%g:%g", out.empty() ? "" : " ", double(ChKeyGetFrame(k)),
                  double(ChKeyGetValue(k)));
    out += text;
  }
  return out;
}

std::string frames(PaintShape* list) {
  std::string out;
  const PaintShape* before = nullptr;
  for (PaintShape* s = list; s; s = s->next) {
    EXPECT_EQ(s->previous, before);
    out += (out.empty() ? "" : " ") + std::to_string(int(s->frame));
    before = s;
  }
  return out;
}

// A two-point stroke keyed with a shape at each frame, the points (f, 0), (0, f) at frame f.
PaintStroke* keyedStroke(std::initializer_list<float> at) {
  PaintStroke* s = makeStroke("s", 5, {0, 0, 0, 0});
  for (float f : at) {
    setPoints(s, {f, 0, 0, f});
    p_addShape(s, f);
  }
  return s;
}

TEST_F(StrokeShapes, AddingBetweenShapesRenumbersTheKeysBehind) {
  paintGeometryAutoKey = 1;
  PaintStroke* s = keyedStroke({10, 30});
  EXPECT_EQ(keys(s->chShapeN), "10:1 30:2");
  setPoints(s, {20, 0, 0, 20});
  p_addShape(s, 20);
  EXPECT_EQ(frames(s->shapes), "10 20 30");
  EXPECT_EQ(keys(s->chShapeN), "10:1 20:2 30:3");
  EXPECT_EQ(s->shapeCount, 3);
  // Before the first and after the last.
  setPoints(s, {5, 0, 0, 5});
  p_addShape(s, 5);
  EXPECT_EQ(keys(s->chShapeN), "5:1 10:2 20:3 30:4");
  setPoints(s, {40, 0, 0, 40});
  p_addShape(s, 40);
  EXPECT_EQ(keys(s->chShapeN), "5:1 10:2 20:3 30:4 40:5");
  EXPECT_EQ(frames(s->shapes), "5 10 20 30 40");
  // A frame within the tolerance replaces that shape's points and adds no key.
  setPoints(s, {7, 7, 7, 7});
  p_addShape(s, 20.00005f);
  EXPECT_EQ(s->shapeCount, 5);
  EXPECT_EQ(keys(s->chShapeN), "5:1 10:2 20:3 30:4 40:5");
  EXPECT_EQ(shapePoints(p_getShapeAt(3, s->shapes)), (std::vector<float>{7, 7, 7, 7}));
  EXPECT_EQ(p_checkShapeNum(s), 1);
  // Deleting renumbers back; the last one takes all keys with it.
  p_deleteShape(s, 10);
  EXPECT_EQ(keys(s->chShapeN), "5:1 20:2 30:3 40:4");
  p_deleteShape(s, 11);
  EXPECT_EQ(s->shapeCount, 4);
  for (float f : {5, 20, 30}) p_deleteShape(s, f);
  EXPECT_EQ(keys(s->chShapeN), "40:1");
  p_deleteShape(s, 40);
  EXPECT_EQ(s->shapes, nullptr);
  EXPECT_EQ(keys(s->chShapeN), "");
  EXPECT_EQ(p_checkShapeNum(s), 1);
  p_disposeStroke(&s);
}

TEST_F(StrokeShapes, NextAndPreviousWrapAround) {
  PaintStroke* s = keyedStroke({10, 20, 30});
  struct Step {
    bool next;
    float from, to;
  };
  const Step steps[] = {{true, 10, 20}, {true, 15, 20}, {true, 30, 10}, {true, 29.99995f, 10},
                        {false, 10, 30}, {false, 25, 20}, {false, 20, 10}, {false, 0, 30}};
  for (const Step& st : steps) {
    const float got = st.next ? p_nextShape(s, st.from) : p_previousShape(s, st.from);
    EXPECT_EQ(got, st.to) << (st.next ? "next from " : "previous from ") << st.from;
    EXPECT_EQ(points(s), (std::vector<float>{st.to, 0, 0, st.to}));
  }
  PaintStroke* none = makeStroke("none", 5, {1, 1});
  EXPECT_EQ(p_nextShape(none, 4), 4);
  EXPECT_EQ(p_previousShape(none, 4), 4);
  p_disposeStroke(&s);
  p_disposeStroke(&none);
}

TEST_F(StrokeShapes, EvaluationCopiesOrBlendsTheShapes) {
  paintGeometryAutoKey = 1;
  PaintStroke* s = keyedStroke({10, 30});
  ChSetInterpType(s->chShapeN, ChInterpLinear);
  // n 1.5 at frame 20: the midpoints of the two shapes.
  p_evalShape(s, 20);
  EXPECT_FLOAT_EQ(ChGetInterpolatedValue(s->chShapeN, 20), 1.5f);
  EXPECT_EQ(points(s), (std::vector<float>{20, 0, 0, 20}));
  EXPECT_FLOAT_EQ(s->bbox[0], 0 - 5);
  EXPECT_FLOAT_EQ(s->bbox[2], 20 + 5);
  // Below 1 and beyond the count show the first and the last shape.
  ChSetValue(s->chShapeN, 0);
  ChClear(s->chShapeN);
  p_evalShape(s, 1);
  EXPECT_EQ(points(s), (std::vector<float>{10, 0, 0, 10}));
  ChSetValue(s->chShapeN, 7);
  p_evalShape(s, 1);
  EXPECT_EQ(points(s), (std::vector<float>{30, 0, 0, 30}));
  // With the cubic blend of kind 2 even a whole number is blended, and gives the key shape.
  s->shape_interp = 2;
  ChSetValue(s->chShapeN, 1);
  setPoints(s, {0, 0, 0, 0});
  p_evalShape(s, 1);
  EXPECT_EQ(points(s), (std::vector<float>{10, 0, 0, 10}));
  p_disposeStroke(&s);
}

TEST(StrokeShapeBlends, CatmullRomWeightsAndTheEnds) {
  const float a0[] = {1, -4, 7.5f}, a1[] = {2, 3, -1}, a2[] = {5, 0.25f, 9}, a3[] = {-3, 8, 2};
  for (float t : {0.0f, 0.1f, 0.333f, 0.5f, 0.9f, 1.0f, -1.0f, 2.0f}) {
    float got[3];
    p_blendPointsCatmullRom(a0, a1, a2, a3, got, 3, t);
    const double u = std::clamp(double(t), 0.0, 1.0), u2 = u * u, u3 = u2 * u;
    const double w0 = u2 - u3 / 2 - u / 2, w1 = 1.5 * u3 - 2.5 * u2 + 1,
                 w2 = -1.5 * u3 + 2 * u2 + u / 2, w3 = u3 / 2 - u2 / 2;
    for (int i = 0; i < 3; ++i)
      EXPECT_NEAR(got[i], w0 * a0[i] + w1 * a1[i] + w2 * a2[i] + w3 * a3[i], 1e-5) << t;
  }
  float at0[3], at1[3], linear[3];
  p_blendPointsCatmullRom(a0, a1, a2, a3, at0, 3, 0);
  p_blendPointsCatmullRom(a0, a1, a2, a3, at1, 3, 1);
  p_blendPointsLinear(a1, a2, linear, 3, 0.25f);
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(at0[i], a1[i]);
    EXPECT_EQ(at1[i], a2[i]);
    EXPECT_FLOAT_EQ(linear[i], a1[i] + (a2[i] - a1[i]) * 0.25f);
  }
  float untouched[3] = {9, 9, 9};
  p_blendPointsLinear(nullptr, a2, untouched, 3, 0.5f);
  p_blendPointsCatmullRom(a0, a1, a2, a3, untouched, 0, 0.5f);
  EXPECT_EQ(untouched[0], 9);
}

TEST_F(StrokeShapes, PaddingRepeatsPointsInOrder) {
  PaintShape* shape = p_allocateShape(3, 2, 0, 1, "three");
  ASSERT_NE(shape, nullptr);
  EXPECT_STREQ(shape->name, "three");
  float* p = static_cast<float*>(shape->data_points);
  const float xy[] = {1, 2, 3, 4, 5, 6};
  std::copy(std::begin(xy), std::end(xy), p);
  float* padded = p_getPaddedPoints(shape, p, 7);
  ASSERT_NE(padded, nullptr);
  EXPECT_EQ(std::vector<float>(padded, padded + 14),
            (std::vector<float>{1, 2, 1, 2, 1, 2, 3, 4, 3, 4, 5, 6, 5, 6}));
  p_free(&padded);
  testing::internal::CaptureStdout();
  EXPECT_EQ(p_getPaddedPoints(shape, p, 3), nullptr);
  std::fflush(stdout);
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "Fatal Error: p_getPaddedPoints 3 want 3\n");
  EXPECT_EQ(p_getPaddedPoints(shape, p, 0), nullptr);
  EXPECT_EQ(p_getPaddedPoints(nullptr, p, 5), nullptr);
  EXPECT_EQ(p_allocateShape(0, 2, 0, 1, nullptr), nullptr);
  p_disposeShape(&shape);
  EXPECT_EQ(shape, nullptr);
}

TEST_F(StrokeShapes, BlendingShapesOfDifferentCountsPadsTheSmaller) {
  PaintShape* two = p_allocateShape(2, 2, 0, 1, nullptr);
  PaintShape* four = p_allocateShape(4, 2, 0, 2, nullptr);
  ASSERT_TRUE(two && four);
  const float a[] = {0, 0, 10, 10}, b[] = {4, 4, 8, 8, 12, 12, 16, 16};
  std::copy(std::begin(a), std::end(a), static_cast<float*>(two->data_points));
  std::copy(std::begin(b), std::end(b), static_cast<float*>(four->data_points));
  float *points = nullptr, *left = nullptr, *right = nullptr, *entries = nullptr;
  ASSERT_EQ(p_interpolateShapes(0, two, two, four, four, 0.5f, &points, &left, &right, &entries),
            4);
  EXPECT_EQ(std::vector<float>(points, points + 8),
            (std::vector<float>{2, 2, 4, 4, 11, 11, 13, 13}));
  for (float** f : {&points, &left, &right, &entries}) p_free(f);
  EXPECT_EQ(p_interpolateShapes(0, nullptr, two, four, four, 0.5f, &points, &left, &right, &entries),
            0);
  EXPECT_EQ(points, nullptr);
  p_disposeShape(&two);
  p_disposeShape(&four);
}

TEST_F(StrokeShapes, PointsInsertedAndRemovedInEveryShape) {
  PaintStroke* s = makeStroke("s", 5, {0, 0, 4, 0, 4, 4, 0, 4});
  p_addShape(s, 1);
  setPoints(s, {10, 0, 14, 0, 14, 4, 10, 4});
  p_addShape(s, 2);
  PaintShape* first = s->shapes;
  float* left = static_cast<float*>(first->left_tangent_data_points);
  for (int i = 0; i < 8; ++i) left[i] = float(100 + i);
  p_addShapePointToAllShapes(s, 0, 1);
  // Index 0 takes the midpoint of the old first and last points; tangents copy the entry at 1.
  EXPECT_EQ(shapePoints(first), (std::vector<float>{0, 2, 0, 0, 4, 0, 4, 4, 0, 4}));
  EXPECT_EQ(shapePoints(first, 1), (std::vector<float>{100, 101, 100, 101, 102, 103, 104, 105, 106, 107}));
  EXPECT_EQ(shapePoints(s->shapes->next), (std::vector<float>{10, 2, 10, 0, 14, 0, 14, 4, 10, 4}));
  // In the middle: the midpoint of the neighbours, tangents from before or after.
  p_addShapePointToAllShapes(s, 2, 0);
  EXPECT_EQ(shapePoints(first), (std::vector<float>{0, 2, 0, 0, 2, 0, 4, 0, 4, 4, 0, 4}));
  EXPECT_EQ(shapePoints(first, 1)[4], 102);
  // At the end: the midpoint of the first and the one before it (the points wrap).
  p_addShapePointToAllShapes(s, 6, 1);
  EXPECT_EQ(shapePoints(first)[12], 0);
  EXPECT_EQ(shapePoints(first)[13], 3);
  EXPECT_EQ(first->pointCount, 7);
  p_deleteShapePointFromAllShapes(s, 0);
  EXPECT_EQ(shapePoints(first), (std::vector<float>{0, 0, 2, 0, 4, 0, 4, 4, 0, 4, 0, 3}));
  EXPECT_EQ(s->shapes->next->pointCount, 6);
  p_deleteShapePointFromAllShapes(s, 9);  // out of range: nothing
  EXPECT_EQ(first->pointCount, 6);
  p_disposeStroke(&s);
}

TEST_F(StrokeShapes, ShapeTangentsFollowTheStrokeKind) {
  PaintStroke* s = makeStroke("s", 5, {0, 0, 4, 0, 4, 4});
  p_addShape(s, 1);
  p_initShapeAutoContinuity(s, 3);
  float* modes = static_cast<float*>(s->shapes->auto_continuity_tangent_data_points);
  for (int i = 0; i < 3; ++i) modes[2 * i + 1] = 0;  // mode 0
  float* right = static_cast<float*>(s->shapes->right_tangent_data_points);
  right[0] = 9;
  s->point_interp = 3;
  p_findShapeOnePointTangent(s, 1);
  EXPECT_EQ(shapePoints(s->shapes, 1)[2], 3);
  EXPECT_EQ(shapePoints(s->shapes, 1)[3], 0);
  EXPECT_EQ(shapePoints(s->shapes, 2)[2], 4);
  EXPECT_EQ(shapePoints(s->shapes, 2)[3], 1);
  EXPECT_EQ(right[0], 9);  // only the point asked for
  s->point_interp = 0;
  p_findShapeTangent(s);
  for (float v : shapePoints(s->shapes, 2)) EXPECT_EQ(v, 0);
  p_disposeStroke(&s);
}

TEST_F(StrokeShapes, ShapeCopiesAndMoves) {
  PaintStroke* s = keyedStroke({1, 2, 3});
  PaintShape* copies = p_copyAllShapes(s->shapes);
  EXPECT_EQ(frames(copies), "1 2 3");
  EXPECT_EQ(shapePoints(copies->next), shapePoints(s->shapes->next));
  p_moveAllShapes(copies, 1, -1);
  EXPECT_EQ(shapePoints(copies->next), (std::vector<float>{3, -1, 1, 1}));
  EXPECT_EQ(shapePoints(copies->next, 3), shapePoints(s->shapes->next, 3));
  // A shape without points ends the copy.
  copies->next->pointCount = 0;
  PaintShape* part = p_copyAllShapes(copies);
  EXPECT_EQ(frames(part), "1");
  p_disposeAllShapes(&part);
  copies->next->pointCount = 2;
  p_disposeAllShapes(&copies);
  EXPECT_EQ(copies, nullptr);
  float a = -1, b = -1;
  p_getShapeFrameRange(s->shapes, &a, &b);
  EXPECT_EQ(a, 1);
  EXPECT_EQ(b, 3);
  p_getShapeFrameRange(nullptr, &a, &b);
  EXPECT_EQ(a + b, 0);
  EXPECT_EQ(p_getShapeAt(0, s->shapes), s->shapes);
  EXPECT_EQ(p_getShapeAt(9, s->shapes), p_lastShape(s->shapes));
  EXPECT_EQ(p_getShapeNumber(s->shapes, p_lastShape(s->shapes)), 3);
  EXPECT_EQ(p_getShapeNumber(s->shapes, nullptr), 0);
  s->shapeCount = 2;
  EXPECT_EQ(p_checkShapeNum(s), 0);
  s->shapeCount = 3;
  p_disposeStroke(&s);
}

// Keying and loading keep a stroke's point layout: every array of the stroke and of its shapes
// holds count x point-size values of the stroke's point type, so copies that trust the stroke's
// layout stay inside its arrays. A 16-bit stroke is not keyed (shapes hold floats), and a shape
// of another layout is not loaded.
TEST_F(StrokeShapes, KeyingAndLoadingKeepTheStrokesPointLayout) {
  struct Layout {
    uint8_t size, type;
    bool keyed;
  };
  const Layout layouts[] = {{2, 0, true}, {3, 0, true}, {5, 0, true}, {4, 1, false}};
  for (const Layout& l : layouts) {
    SCOPED_TRACE(testing::Message() << "size " << int(l.size) << " type " << int(l.type));
    PaintStroke* s = p_createStroke(5, 0, 2, 0xFFFFFF, 0xFFFFFF, 0xFFFFFF, "s", nullptr, nullptr,
                                    nullptr, l.size, l.type);
    ASSERT_NE(s, nullptr);
    const int32_t values = 2 * l.size;
    auto put = [&](int32_t base) {
      for (int32_t i = 0; i < values; ++i) {
        if (l.type == 0) static_cast<float*>(s->data_points)[i] = float(base + i);
        else static_cast<int16_t*>(s->data_points)[i] = int16_t(base + i);
      }
    };
    auto got = [&]() {
      std::vector<float> v;
      for (int32_t i = 0; i < values; ++i)
        v.push_back(l.type == 0 ? static_cast<float*>(s->data_points)[i]
                                : float(static_cast<int16_t*>(s->data_points)[i]));
      return v;
    };
    put(1);
    const std::vector<float> first = got();
    p_addShape(s, 5);
    put(20);
    const std::vector<float> second = got();
    p_addShape(s, 9);
    EXPECT_EQ(s->shapeCount, l.keyed ? 2 : 0);
    EXPECT_EQ(p_countShapes(s->shapes), s->shapeCount);
    EXPECT_EQ(got(), second);
    if (l.keyed) {
      EXPECT_EQ(shapePoints(s->shapes), first);
      EXPECT_EQ(shapePoints(p_lastShape(s->shapes)), second);
      EXPECT_EQ(p_nextShape(s, 9), 5);
      EXPECT_EQ(got(), first);
      // Re-keying a frame takes the stroke's points in its layout too.
      p_addShape(s, 5);
      EXPECT_EQ(s->shapes->data_points_size, l.size);
      EXPECT_EQ(shapePoints(s->shapes), first);
    }
    EXPECT_EQ(s->data_points_size, l.size);
    EXPECT_EQ(s->data_points_type, l.type);
    EXPECT_EQ(s->pointCount, 2);
    // A shape of three points in another layout: loading it leaves the stroke as it was.
    const std::vector<float> before = got();
    PaintShape* other = p_allocateShape(3, l.size == 2 ? 3 : 2, 0, 30, nullptr);
    ASSERT_NE(other, nullptr);
    p_loadShape(s, other);
    EXPECT_EQ(s->pointCount, 2);
    EXPECT_EQ(got(), before);
    p_disposeShape(&other);
    // Copies read count x size values of every array, as the stroke's layout says.
    PaintStroke* copies = nullptr;
    PaintStroke* copy = p_duplicateStroke(&copies, s, "copy", 1);
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(p_countShapes(copy->shapes), s->shapeCount);
    p_disposeAllStrokes(&copies, 0);
    p_disposeStroke(&s);
  }
}

TEST_F(StrokeShapes, AddingAShapeSurvivesEveryAllocationFailure) {
  paintGeometryAutoKey = 1;
  for (int32_t k = 1;; ++k) {
    PaintStroke* s = keyedStroke({10, 30});
    const std::string before = keys(s->chShapeN);
    setPoints(s, {20, 0, 0, 20});
    bool whole;
    {
      FaultAllocator failing(k);
      p_addShape(s, 20);
      whole = FaultAllocator::ranWhole();
      if (!whole) {
        EXPECT_TRUE(FaultAllocator::live.empty()) << k;
      }
    }
    if (whole) {
      EXPECT_EQ(keys(s->chShapeN), "10:1 20:2 30:3");
    } else {
      EXPECT_EQ(keys(s->chShapeN), before) << k;
      EXPECT_EQ(frames(s->shapes), "10 30") << k;
    }
    EXPECT_EQ(p_checkShapeNum(s), 1);
    // Replacing a shape's points: a failure leaves that shape without points.
    {
      FaultAllocator failing(k);
      p_addShape(s, 10);
      if (!FaultAllocator::ranWhole()) {
        EXPECT_EQ(s->shapes->pointCount, 0);
        EXPECT_TRUE(FaultAllocator::live.empty()) << k;
      }
    }
    p_disposeStroke(&s);
    if (whole) {
      EXPECT_GE(k, 5);
      break;
    }
  }
}

}  // namespace
