// Gradients: the point list operations as one table, the caller errors that stop the program,
// running out of memory, and the linear and circular ramps on a 1920 x 1080 screen against the
// interpolation along the axis and against plain OpenGL shading the same strip; the gradient
// reveal of a stroke over the canvas.
#include <gtest/gtest.h>

#include <cmath>
#include <array>
#include <functional>
#include <string>

#include <algorithm>

#include "base/home.h"
#include "paint/alloc.h"
#include "tests/paint/gl_calls.h"
#include "paint/paintgrad.h"
#include "paint/shape_passes.h"
#include "paint/stroke_channels.h"
#include "paint/stroke_params.h"
#include "tests/paint/shape_screen.h"
#include "tests/paint/stroke_fixture.h"

namespace {

using paint_test::Keep;
using namespace shape_test;

// "x@colour ..." in order, then the current point's x and the size.
std::string describe(const Gradient* g) {
  std::string out;
  // The walk goes forward by next and checks each prev on the way, so a case that compares only
  // the string still fails on a broken back link.
  for (const GradientPoint* p = g->first; p; p = p->next) {
    if (!out.empty()) out += " ";
    out += std::to_string(int(p->x)) + "@" + std::to_string(p->colour);
    if (p->next) {
      EXPECT_EQ(p->next->prev, p);
    }
  }
  if (g->last) {
    EXPECT_EQ(g->last->next, nullptr);
  }
  if (g->first) {
    EXPECT_EQ(g->first->prev, nullptr);
  }
  // The x is cut to a whole number, so test points use whole x values. An empty list gives " |
  // none | 0", with the leading space left because the points part is empty.
  out += " | " + (g->current ? std::to_string(int(g->current->x)) : std::string("none"));
  return out + " | " + std::to_string(g->size);
}

class GradientList : public ::testing::Test {
 protected:
  // A fatal failure here keeps the test body from running, so the tests use g without checking it
  // for null.
  void SetUp() override { ASSERT_EQ(GradientNew(&g), GradientOk); }
  void TearDown() override { GradientDelete(&g); }
  Gradient* g = nullptr;
};

TEST_F(GradientList, OperationsTable) {
  using Ops = std::function<void(Gradient*)>;
  // Leaves "1@10 2@20 3@30" with 3 as the current point, since an added point becomes current. The
  // delete cases below depend on that.
  const auto add3 = [](Gradient* g) {
    GradientAddLast(g, 1, 0, 10);
    GradientAddLast(g, 2, 0, 20);
    GradientAddLast(g, 3, 0, 30);
  };
  struct Case {
    const char* what;
    Ops ops;
    const char* expected;
  } cases[] = {
      {"new", [](Gradient*) {}, " | none | 0"},
      {"add last on empty", [](Gradient* g) { GradientAddLast(g, 1, 0, 10); }, "1@10 | 1 | 1"},
      {"add first", [](Gradient* g) { GradientAddLast(g, 1, 0, 10), GradientAddFirst(g, 2, 0, 20); },
       "2@20 1@10 | 2 | 2"},
      {"insert after last appends",
       [](Gradient* g) { GradientAddLast(g, 1, 0, 10), GradientInsertAfter(g, g->last, 2, 0, 20); },
       "1@10 2@20 | 2 | 2"},
      {"insert before first prepends",
       [](Gradient* g) { GradientAddLast(g, 1, 0, 10), GradientInsertBefore(g, g->first, 2, 0, 20); },
       "2@20 1@10 | 2 | 2"},
      {"insert in the middle",
       [&](Gradient* g) { add3(g), GradientInsertAfter(g, g->first, 9, 0, 90); },
       "1@10 9@90 2@20 3@30 | 9 | 4"},
      {"remove first", [&](Gradient* g) { add3(g), GradientRemoveFirst(g); }, "2@20 3@30 | 2 | 2"},
      {"remove last", [&](Gradient* g) { add3(g), GradientRemoveLast(g); }, "1@10 2@20 | 2 | 2"},
      {"delete the only point",
       [](Gradient* g) {
         GradientAddLast(g, 1, 0, 10);
         GradientPoint* p = g->first;
         GradientDeletePoint(g, &p);
         EXPECT_EQ(p, nullptr);
       },
       " | none | 0"},
      {"delete the current middle point",
       [&](Gradient* g) {
         // The insertion moves current from 3 to 9. Deleting 9 then hands current to its
         // predecessor, 1, and the size goes from 4 back to 3.
         add3(g);
         GradientInsertAfter(g, g->first, 9, 0, 90);
         GradientPoint* p = g->current;
         GradientDeletePoint(g, &p);
       },
       "1@10 2@20 3@30 | 1 | 3"},
      {"delete a middle point that is not current",
       [&](Gradient* g) {
         // Here current stays on 3 while 2 is deleted, so the expected string still ends in 3 with
         // size 2.
         add3(g);
         GradientPoint* p = g->first->next;
         GradientDeletePoint(g, &p);
       },
       "1@10 3@30 | 3 | 2"},
      {"delete all", [&](Gradient* g) { add3(g), GradientDeleteAllPoints(g); }, " | none | 0"},
      {"remove from empty does nothing", [](Gradient* g) { GradientRemoveFirst(g), GradientRemoveLast(g); },
       " | none | 0"},
  };
  Keep<int32_t> kdebug{Debug};
  // The last case removes from an empty list. That does nothing with Debug at 0, but stops the
  // program with Debug at 1, as the death test shows.
  Debug = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // One gradient serves the whole table, so it is emptied before each case and no case depends
    // on the one before. For the first case this also runs on a list that is already empty.
    GradientDeleteAllPoints(g);
    c.ops(g);
    EXPECT_EQ(describe(g), c.expected);
  }
  // A new gradient is linear, and none of the list operations above, emptying included, may change
  // the type.
  EXPECT_EQ(g->type, GRADIENT_LINEAR);
}

TEST_F(GradientList, FindingAndDuplicating) {
  // Any non-null address will do as a start value; it is never read through. A null afterwards
  // then proves that the call wrote the pointer and did not merely leave it alone.
  GradientPoint* p = reinterpret_cast<GradientPoint*>(this);
  EXPECT_EQ(GradientFindNthPoint(g, 0, &p), GradientNotFound);
  EXPECT_EQ(p, nullptr);
  GradientAddLast(g, 5, 6, 1);
  struct Case {
    // With one point in the list, 0 is the only valid index: 1 equals the size and is already past
    // the end, and a negative index is refused rather than wrapped.
    int32_t index, result;
  } nth[] = {{0, GradientFound}, {1, GradientNotFound}, {-1, GradientNotFound}};
  for (const auto& c : nth) {
    p = reinterpret_cast<GradientPoint*>(this);
    EXPECT_EQ(GradientFindNthPoint(g, c.index, &p), c.result) << c.index;
    EXPECT_EQ(p, c.result == GradientFound ? g->first : nullptr) << c.index;
  }
  GradientAddLast(g, 7, 8, 2);
  GradientAddLast(g, 5, 6, 3);  // the same place again: the first one is found
  EXPECT_EQ(GradientFindPoint(g, 5, 6, &p), GradientFound);
  EXPECT_EQ(p, g->first);
  // Coordinates match exactly, with no tolerance: 6.0001f is a different float from 6, so the
  // search fails and clears the pointer left by the successful search.
  EXPECT_EQ(GradientFindPoint(g, 5, 6.0001f, &p), GradientNotFound);
  EXPECT_EQ(p, nullptr);
  g->type = GRADIENT_CIRCULAR;
  Gradient* copy = nullptr;
  ASSERT_EQ(GradientDuplicate(g, &copy), GradientOk);
  // The first 14 characters are "5@1 7@2 5@3 | ", the points and the separator. The current point
  // comes after them, so the copy is free to have a different one.
  EXPECT_EQ(describe(copy).substr(0, 14), describe(g).substr(0, 14));
  EXPECT_EQ(copy->size, 3);
  EXPECT_EQ(copy->type, GRADIENT_CIRCULAR);
  // Differing addresses show that the copy owns its points instead of sharing them. The y values
  // are compared here because describe leaves them out.
  for (const GradientPoint *a = g->first, *b = copy->first; a; a = a->next, b = b->next) {
    ASSERT_NE(b, nullptr);
    EXPECT_NE(a, b);
    EXPECT_EQ(a->y, b->y);
  }
  GradientDelete(&copy);
  EXPECT_EQ(copy, nullptr);
}

using GradientDeathTest = GradientList;

TEST_F(GradientDeathTest, CallerErrorsStopTheProgram) {
  // In this style each death check starts the test program again and runs this test from its
  // beginning up to that check, so the steps before it must be repeatable.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  // Fills the list to 253 points, the largest size that passes the check size < 254. The next
  // point makes it 254 and must stop the drawing.
  for (int i = 0; i < 253; ++i) GradientAddLast(g, float(i), 0, 0);
  GradientDraw(g, 0, 0, 10, 10, 1, 0, 0);  // 253 points: drawn
  GradientAddLast(g, 253, 0, 0);
  EXPECT_DEATH(GradientDraw(g, 0, 0, 10, 10, 1, 0, 0), "gptr != NULL && gptr->size < 254");
  EXPECT_DEATH(GradientDraw(nullptr, 0, 0, 10, 10, 1, 0, 0), "gptr != NULL");
  EXPECT_DEATH(GradientAddLast(nullptr, 0, 0, 0), "gradient");
  GradientDeleteAllPoints(g);
  Keep<int32_t> kdebug{Debug};
  // Removing from an empty list is fatal only with Debug on; the operations table covers the same
  // call with Debug off.
  Debug = 1;
  EXPECT_DEATH(GradientRemoveFirst(g), "empty");
}

// The allocator fails at its n-th call from now on.
int allocCalls = 0, allocFailAt = 0;
// Swaps malloc and calloc in the global allocator table for the life of the object and leaves the
// other entries alone. Both count into one counter, so n is the position among all allocations,
// whichever function makes them.
class FailingAllocation {
 public:
  explicit FailingAllocation(int n) : saved_(p_systemAllocator) {
    allocCalls = 0;
    allocFailAt = n;
    p_systemAllocator.malloc = [](size_t size) -> void* {
      // The counter is raised before the comparison, so the first call is number 1. Equality makes
      // just one call fail: later ones succeed again, which the test of a failed and then a
      // successful insertion relies on.
      return ++allocCalls == allocFailAt ? nullptr : std::malloc(size);
    };
    p_systemAllocator.calloc = [](size_t count, size_t size) -> void* {
      return ++allocCalls == allocFailAt ? nullptr : std::calloc(count, size);
    };
  }
  ~FailingAllocation() { p_systemAllocator = saved_; }

 private:
  PaintSystemAllocator saved_;
};

TEST_F(GradientList, RunningOutOfMemoryKeepsTheGradient) {
  for (int i = 1; i <= 3; ++i) GradientAddLast(g, float(i), 0, uint32_t(i));
  const std::string before = describe(g);
  for (int n = 1; n <= 4; ++n) {  // the head, then each of the three points
    SCOPED_TRACE(n);
    // Starts non-null so that the check below proves a failed duplication clears the caller's
    // pointer, whether the head or a later point could not be allocated.
    Gradient* copy = reinterpret_cast<Gradient*>(this);
    {
      FailingAllocation failing(n);
      EXPECT_EQ(GradientDuplicate(g, &copy), GradientNoMemory);
    }
    EXPECT_EQ(copy, nullptr);
    EXPECT_EQ(describe(g), before);
  }
  {
    FailingAllocation failing(1);
    EXPECT_EQ(GradientAddLast(g, 9, 0, 9), GradientNoMemory);
    EXPECT_EQ(GradientInsertBefore(g, g->last, 9, 0, 9), GradientOk);  // the second call
    Gradient* none = reinterpret_cast<Gradient*>(this);
    // Moves the failure to the very next allocation without resetting the counter, so the line
    // holds however many calls the insertions above have made.
    allocFailAt = allocCalls + 1;
    EXPECT_EQ(GradientNew(&none), GradientNoMemory);
    EXPECT_EQ(none, nullptr);
  }
  // Four points, not five: the failed append left no trace, while the insertion before the last
  // point put 9 between 2 and 3 and made it current.
  EXPECT_EQ(describe(g), "1@1 2@2 9@9 3@3 | 9 | 4");
}

// Ramps on a film-sized screen.
class GradientRamp : public ShapeScreen {
 protected:
  GradientRamp() : ShapeScreen(1920, 1080) {}
  void SetUp() override {
    ShapeScreen::SetUp();
    ASSERT_EQ(GradientNew(&g), GradientOk);
  }
  void TearDown() override {
    // Torn down in the reverse order of SetUp: the gradient goes first, while the screen still
    // exists.
    GradientDelete(&g);
    ShapeScreen::TearDown();
  }
  std::vector<uint32_t> draw() {
    // The fill is pure green and the ramps contain no green, so a pixel the gradient misses shows
    // up in the comparisons. The corners passed to GradientDraw are inclusive, hence W - 1 and H -
    // 1.
    fill(1, 0xFF00FF00);
    target(1);
    GradientDraw(g, 0, 0, float(W - 1), float(H - 1), 1, 0, 0);
    return plane(SRC_BACK);
  }
  Gradient* g = nullptr;
};

// The axis the ramp is drawn along: the angle to the last point, less a quarter turn, in whole
// tenths of a degree.
struct Axis {
  double ux, uy;
};
Axis axisOf(double fx, double fy, double lx, double ly) {
  const double angle = std::atan2(ly - fy, lx - fx) - M_PI / 2;
  // The cast cuts toward zero, and the divisor is a hair above pi / 180. For a ramp at 0 degrees
  // the angle is -90, the quotient is just short of -900 and becomes -899, so the axis lies at 0.1
  // degrees. That matters: 1000 pixels to the side of the vector it shifts the ramp by about 1.7
  // pixels, or 2 colour levels at length 200, more than the linear test allows.
  const double tenths = int16_t(angle / 0.01745329252222 * 10);
  const double a = tenths / 10 * M_PI / 180 + M_PI / 2;
  return {std::cos(a), std::sin(a)};
}

#ifdef ZELKO_OSMESA
}  // namespace
#include <GL/osmesa.h>
namespace {
// The strip of a linear ramp drawn with plain OpenGL in a context of the test's own.
std::vector<uint32_t> openGLStrip(int w, int h, const std::vector<std::array<float, 2>>& xy,
                                  const std::vector<uint32_t>& colours) {
  std::vector<uint32_t> out(size_t(w) * h);
  // Making another context current displaces the one in use, so that context, its buffer and its
  // size are noted here and put back at the end.
  OSMesaContext saved = OSMesaGetCurrentContext();
  GLint sw = 0, sh = 0, format = 0;
  void* savedBuffer = nullptr;
  if (saved) OSMesaGetColorBuffer(saved, &sw, &sh, &format, &savedBuffer);
  OSMesaContext ctx = OSMesaCreateContextExt(OSMESA_RGBA, 0, 0, 0, nullptr);
  // The empty result fails the caller's size assertion, so a missing context cannot pass as a
  // match.
  if (!ctx) return {};
  OSMesaMakeCurrent(ctx, out.data(), GL_UNSIGNED_BYTE, w, h);
  auto fn = [](const char* name) { return OSMesaGetProcAddress(name); };
  auto viewport = reinterpret_cast<void (*)(GLint, GLint, GLsizei, GLsizei)>(fn("glViewport"));
  auto matrixMode = reinterpret_cast<void (*)(GLenum)>(fn("glMatrixMode"));
  auto loadIdentity = reinterpret_cast<void (*)()>(fn("glLoadIdentity"));
  auto ortho = reinterpret_cast<void (*)(GLdouble, GLdouble, GLdouble, GLdouble, GLdouble, GLdouble)>(
      fn("glOrtho"));
  auto shadeModel = reinterpret_cast<void (*)(GLenum)>(fn("glShadeModel"));
  auto begin = reinterpret_cast<void (*)(GLenum)>(fn("glBegin"));
  auto end = reinterpret_cast<void (*)()>(fn("glEnd"));
  auto colour = reinterpret_cast<void (*)(GLubyte, GLubyte, GLubyte, GLubyte)>(fn("glColor4ub"));
  auto vertex = reinterpret_cast<void (*)(GLfloat, GLfloat)>(fn("glVertex2f"));
  auto finish = reinterpret_cast<void (*)()>(fn("glFinish"));
  viewport(0, 0, w, h);
  matrixMode(GL_PROJECTION);
  loadIdentity();
  // The half-pixel margins put whole coordinates on pixel centres: x = 0 lands at 0.5 in the
  // window. The reference then samples the ramp at the same places as the formula in the test.
  ortho(-0.5, w - 0.5, -0.5, h - 0.5, -1, 1);
  matrixMode(GL_MODELVIEW);
  loadIdentity();
  shadeModel(GL_SMOOTH);
  begin(GL_QUAD_STRIP);
  for (size_t i = 0; i < xy.size(); ++i) {
    const uint32_t c = colours[i];
    colour(GLubyte(c), GLubyte(c >> 8), GLubyte(c >> 16), 255);
    vertex(xy[i][0], xy[i][1]);
  }
  end();
  // Rendering has to be complete before the context is destroyed, because the pixels are read from
  // out afterwards.
  finish();
  OSMesaDestroyContext(ctx);
  if (saved) OSMesaMakeCurrent(saved, savedBuffer, GL_UNSIGNED_BYTE, sw, sh);
  return out;  // bytes r, g, b, a: the packed colour on a little-endian processor
}
#endif

TEST_F(GradientRamp, LinearRampFollowsTheAxisAndIsFlatBeyondItsEnds) {
  const double fx = 100, fy = 100, length = 200;
  for (double degrees : {0.0, 30.0, 90.0}) {
    SCOPED_TRACE(degrees);
    const double a = degrees * M_PI / 180;
    const double lx = fx + length * std::cos(a), ly = fy + length * std::sin(a);
    GradientDeleteAllPoints(g);
    GradientAddLast(g, float(fx), float(fy), 0x0000FF);
    GradientAddLast(g, float(lx), float(ly), 0xFF0000);
    const auto pixels = draw();
    const Axis u = axisOf(fx, fy, lx, ly);
    int worst = 0, flatBefore = 0, flatBeyond = 0;
    for (int y = 0; y < H; y += 3)
      for (int x = 0; x < W; x += 3) {
        const uint32_t c = pixels[size_t(y) * W + x];
        // Projects the pixel onto the axis and clamps to the two ends. At 90 degrees, the pixel at
        // y = 150 gives t = 50 / 200 = 0.25, so red 191 and blue 64 are expected, whatever its x.
        const double t = std::clamp(((x - fx) * u.ux + (y - fy) * u.uy) / length, 0.0, 1.0);
        worst = std::max({worst, std::abs(red(c) - int(std::lround(255 * (1 - t)))),
                          std::abs(blue(c) - int(std::lround(255 * t))), green(c)});
        // The clamp yields exactly 0 or 1 beyond the ends, so these comparisons are sound. No
        // rounding is tolerated there: the whole packed value must equal the end colour.
        flatBefore += t == 0 && c != 0xFF;
        flatBeyond += t == 1 && c != 0xFF0000;
      }
    EXPECT_LE(worst, 1);
    EXPECT_EQ(flatBefore, 0);
    EXPECT_EQ(flatBeyond, 0);
#ifdef ZELKO_OSMESA
    // The same strip in plain OpenGL: the vertices rotated about the first point.
    const double r = std::hypot(W - 1.0, H - 1.0);
    // Rotating (0, 1) gives (-sa, ca), which is (ux, uy). The strip can therefore be laid out with
    // its second coordinate along the axis and turned as a whole.
    const double ca = u.uy, sa = -u.ux;  // the rotation taking +y to the axis
    std::vector<std::array<float, 2>> xy;
    std::vector<uint32_t> colours;
    const auto put = [&](double ax, double ay, uint32_t colour) {
      xy.push_back({float(fx + ax * ca - ay * sa), float(fy + ax * sa + ay * ca)});
      colours.push_back(colour);
    };
    // Four pairs of vertices make three bands: flat start colour, the ramp over 200 pixels, flat
    // end colour. The outer bands are flat because both of their edges have the same colour.
    for (auto [d, colour] : {std::pair{-r, 0x0000FFu}, {0.0, 0x0000FFu}, {length, 0xFF0000u},
                             {length + r, 0xFF0000u}})
      put(-r, d, colour), put(r, d, colour);
    const auto reference = openGLStrip(W, H, xy, colours);
    ASSERT_EQ(reference.size(), pixels.size());
    int differ = 0;
    for (int y = 0; y < H; ++y)
      for (int x = 0; x < W; ++x) {
        const double along = (x - fx) * u.ux + (y - fy) * u.uy;
        if (std::fabs(along) < 2 || std::fabs(along - length) < 2) continue;  // band edges
        const uint32_t c = pixels[size_t(y) * W + x], o = reference[size_t(y) * W + x];
        differ += std::abs(red(c) - red(o)) > 1 || std::abs(blue(c) - blue(o)) > 1;
      }
    EXPECT_EQ(differ, 0);
#endif
  }
}

TEST_F(GradientRamp, CircularRampFollowsTheRadius) {
  const float cx = 960, cy = 540, ring = 300;
  g->type = GRADIENT_CIRCULAR;
  // The first point is the centre, and the distance to the second is the radius at which the end
  // colour is reached.
  GradientAddLast(g, cx, cy, 0x0000FF);
  GradientAddLast(g, cx + ring, cy, 0xFF0000);
  const auto pixels = draw();
  int worst = 0, outside = 0;
  for (int y = 0; y < H; y += 2)
    for (int x = 0; x < W; x += 2) {
      const uint32_t c = pixels[size_t(y) * W + x];
      const double d = std::hypot(x - cx, y - cy);
      // One pixel either side of the ring is left out of both checks, since the edge may fall
      // either way there. Farther out the end colour must be exact.
      if (d >= ring + 1) {
        outside += c != 0xFF0000;
        continue;
      }
      if (d > ring - 1) continue;
      // Half way out, at d = 150, t is 0.5 and both red and blue are expected to be 128.
      const double t = d / ring;
      worst = std::max({worst, std::abs(red(c) - int(std::lround(255 * (1 - t)))),
                        std::abs(blue(c) - int(std::lround(255 * t)))});
    }
  EXPECT_LE(worst, 2);
  EXPECT_EQ(outside, 0);
}

TEST_F(GradientRamp, CircularRampReachingTheAreaDrawsNoOuterBand) {
  g->type = GRADIENT_CIRCULAR;
  GradientAddLast(g, 0, 0, 0x0000FF);
  GradientAddLast(g, 2203, 0, 0xFF0000);  // beyond every corner of the screen from (0, 0)
  fill(1, 0xFF00FF00);
  {
    paint_test::Calls calls;
    GradientDraw(g, 0, 0, float(W - 1), float(H - 1), 1, 0, 0);
    // Four vertices per strip make a single quad each, the ramp itself. A band outside the ring
    // would add strips or vertices and break one of the two counts.
    EXPECT_EQ(calls.count("bgnqstrip"), 180u);
    EXPECT_EQ(calls.count("v2f"), 180u * 4);
  }
  g->type = GRADIENT_OFF;  // not drawn
  // A fresh recorder, started after the first has gone out of scope, so an empty log means that
  // this draw made no recorded call at all.
  paint_test::Calls calls;
  GradientDraw(g, 0, 0, float(W - 1), float(H - 1), 1, 0, 0);
  EXPECT_TRUE(calls.log.empty());
}

// The reveal on a smaller screen: the canvas is the frame at zoom 2, panned.
class GradientReveal : public ShapeScreen {
 protected:
  Keep<float> kframe{paintGeometryFrameNumber};
};

TEST_F(GradientReveal, CoversTheCanvasAndFollowsTheGeometryFrame) {
  TestStroke s("gradient", 0);
  s->gradient_type = GRADIENT_LINEAR;
  ChSetValue(s->chGradStartX, 40), ChSetValue(s->chGradStartY, 50);
  // Colour channels run to 100, not 255: half way between 100 and 0 is expected as 128 on the
  // screen.
  ChSetValue(s->chGradStartR, 100), ChSetValue(s->chGradStartG, 0), ChSetValue(s->chGradStartB, 0);
  ChSetValue(s->chGradEndR, 0), ChSetValue(s->chGradEndG, 0), ChSetValue(s->chGradEndB, 100);
  ChSetValue(s->chGradEndY, 50);
  // The end point moves from x 60 at frame 1 to x 140 at frame 11.
  ChSetValue(s->chGradEndX, 60), ChKey(s->chGradEndX, 1, 1);
  // The value is set first and then keyed at its frame, so each pair of calls must stay in this
  // order.
  ChSetValue(s->chGradEndX, 140), ChKey(s->chGradEndX, 11, 1);
  struct Case {
    float frame;
    int32_t zoom;
    float endX;
  } cases[] = {{1, 1, 60}, {11, 1, 140}, {11, 2, 140}};
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.frame) + " zoom " + std::to_string(c.zoom));
    PaintZoomNumeric.Value = c.zoom;
    p_setImageBufferCoord();
    p_setGeometryFrameNumber(c.frame);
    fill(1, 0xFF00FF00);
    target(1);
    p_paintDrawGradientReveal(s.get(), c.zoom, TilePanX, TilePanY);
    const auto pixels = plane(SRC_BACK);
    // Counts canvas pixels that still show the green fill. The bounds are inclusive, and only the
    // canvas is examined, not the screen around it.
    int green = 0;
    for (int y = PaintImageBufferY; y <= PaintImageBufferYY; ++y)
      for (int x = PaintImageBufferX; x <= PaintImageBufferXX; ++x)
        green += shape_test::green(pixels[size_t(y) * W + x]) != 0;
    EXPECT_EQ(green, 0);
    // Half way along the vector in image units: half red, half blue.
    float sx, sy;
    // The midpoint is x 50 at frame 1 and x 90 at frame 11, so a reveal that ignored the frame
    // would miss the expected colour. The conversion uses the same zoom and pan as the drawing.
    p_worldToScreen(c.zoom, TilePanX, TilePanY, &sx, &sy, (40 + c.endX) / 2, 50);
    const uint32_t mid = pixels[size_t(sy) * W + size_t(sx)];
    // At frame 1 the vector is 20 units long, so one unit is worth 12.75 levels; a tolerance of 4
    // still catches a ramp that is off by one unit.
    EXPECT_NEAR(red(mid), 128, 4);
    EXPECT_NEAR(blue(mid), 128, 4);
  }
}

TEST_F(GradientReveal, RunningOutOfMemoryDrawsNothing) {
  TestStroke s("gradient", 0);
  s->gradient_type = GRADIENT_LINEAR;
  ChSetValue(s->chGradEndX, 100);
  for (int n = 1; n <= 3; ++n) {  // the head, the first point, the second point
    SCOPED_TRACE(n);
    fill(1, 0xFF00FF00);
    target(1);
    {
      // The stroke is built before the allocator is replaced, so its own allocations do not count
      // towards n.
      FailingAllocation failing(n);
      p_paintDrawGradientReveal(s.get(), 1, 0, 0);
    }
    // Failing at the second or third allocation leaves a gradient only partly built, and that must
    // not reach the screen either: every pixel has to keep the fill.
    for (uint32_t c : plane(SRC_BACK)) ASSERT_EQ(c, 0xFF00FF00u);
  }
}

}  // namespace
