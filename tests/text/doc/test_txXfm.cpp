// The layer transform: its channel tree and hook, copying and scaling, the matrix against the
// steps multiplied out in double, the shear factors, and the axis marker under picking and
// on the screen.
#include "text/doc/txXfm.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "platform/irisgl/gl.h"
#include "platform/irisgl/internal.h"
#include "tests/channels/golden.h"
#include "tests/platform/irisgl/pick_records.h"
#include "tests/platform/irisgl/screen_fixture.h"

namespace {

// A transform in a zeroed owner, emptied with the test.
struct Owned {
  TxXfm x{};
  Owned() { TxXfmInit(&x, "transformations"); }
  ~Owned() { TxXfmEmpty(&x); }
};

// Holds txChnGoFrame at a value for the scope.
struct GoFrame {
  int32_t kept = txChnGoFrame;
  explicit GoFrame(int32_t value) { txChnGoFrame = value; }
  ~GoFrame() { txChnGoFrame = kept; }
};

// The tree as text: a group's children in brackets, hidden channels marked '-', collapsed
// groups '+', channels without the transform's hook (or with another client) '!'.
std::string Tree(ChannelStruct* c, const TxXfm* owner) {
  // The marks come before the children and in a fixed order, so "speed-!" reads as a hidden
  // channel without the transform's hook.
  std::string s = c->name;
  if (c->hidden) s += "-";
  if (c->collapsed) s += "+";
  if (!c->updateCallback || c->clientData != owner) s += "!";
  if (c->child) {
    s += "[";
    for (ChannelStruct* k = c->child; k; k = k->brother)
      s += (k == c->child ? "" : " ") + Tree(k, owner);
    s += "]";
  }
  return s;
}

// ChKey is given no value, so the key takes the channel's current one, which has to be set first.
// The channel is left at the keyed value; tests that check the current value set it after their
// last key.
void Key(ChannelStruct* channel, float frame, float value) {
  ChSetValue(channel, value);
  ChKey(channel, frame, 1);
}

TEST(TxXfmChannels, InitBuildsTheTreeWithItsDefaultsAndHooks) {
  Owned o;
  EXPECT_EQ(Tree(o.x.group, &o.x),
            "transformations+[rotation translation+[x y speed-!] scale+[x y] shear+[x y]]");
  // Scale is held in percent, so its neutral value is 100 while the other channels rest at 0.
  struct Case {
    const char* name;
    ChannelStruct* channel;
    float value;
  } cases[] = {
      {"rotation", o.x.rotation, 0},         {"translation x", o.x.translationX, 0},
      {"translation y", o.x.translationY, 0}, {"speed", o.x.speed, 0},
      {"scale x", o.x.scaleX, 100},          {"scale y", o.x.scaleY, 100},
      {"shear x", o.x.shearX, 0},            {"shear y", o.x.shearY, 0},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ChGetCurrentValue(c.channel), c.value) << c.name;
    EXPECT_EQ(ChGetDefaultValue(c.channel), c.value) << c.name;
  }
  EXPECT_EQ(o.x.centre[0], 0);
  EXPECT_EQ(o.x.centre[1], 0);
  EXPECT_EQ(o.x.offset, nullptr);
  EXPECT_EQ(o.x.pivot, 0);
  for (int r = 0; r < 4; ++r)
    for (int c = 0; c < 4; ++c) EXPECT_EQ(o.x.matrix[r][c], r == c ? 1.0f : 0.0f);
}

// The limit is tried closely from both sides: 61 is stored as 60, while -59.5 is inside and stays.
// Rotation and translation keep values that shear would clip.
TEST(TxXfmChannels, ShearIsClippedToSixtyDegreesOnlyUnderShear) {
  Owned o;
  struct Case {
    const char* name;
    ChannelStruct* channel;
    float set, stored;
  } cases[] = {
      {"shear x above", o.x.shearX, 75, 60},   {"shear x below", o.x.shearX, -75, -60},
      {"shear y above", o.x.shearY, 61, 60},   {"shear y inside", o.x.shearY, -59.5f, -59.5f},
      {"rotation is free", o.x.rotation, 400, 400},
      {"translation is free", o.x.translationX, -75, -75},
  };
  for (const Case& c : cases) {
    ChSetValue(c.channel, c.set);
    EXPECT_EQ(ChGetCurrentValue(c.channel), c.stored) << c.name;
  }
}

TEST(TxXfmChannels, HookEvaluatesAtTheFrameOnlyWhileGoFrameIsSet) {
  Owned o;
  Key(o.x.rotation, 0, 0);
  Key(o.x.rotation, 10, 90);
  Key(o.x.translationX, 0, 5);
  Key(o.x.translationX, 10, 25);
  // Neither 7 nor 8 is a value at either key, so an evaluated channel can be told from one left
  // alone: frame 10 gives 90 and 25, frame 0 gives 0 and 5.
  ChSetValue(o.x.rotation, 7);
  ChSetValue(o.x.translationX, 8);
  {
    GoFrame hold(0);
    ChCallUpdateCallback(o.x.group, 10);
    EXPECT_EQ(ChGetCurrentValue(o.x.rotation), 7);
    EXPECT_EQ(ChGetCurrentValue(o.x.translationX), 8);
  }
  {
    GoFrame hold(1);
    ChCallUpdateCallback(o.x.rotation, 10);
    EXPECT_EQ(ChGetCurrentValue(o.x.rotation), 90);
    EXPECT_EQ(ChGetCurrentValue(o.x.translationX), 8) << "only the channel called";
    ChCallUpdateCallback(o.x.group, 0);
    EXPECT_EQ(ChGetCurrentValue(o.x.rotation), 0);
    EXPECT_EQ(ChGetCurrentValue(o.x.translationX), 5);
  }
  // Going to a frame does not ask the flag.
  GoFrame hold(0);
  TxXfmGoFrame(&o.x, 10);
  EXPECT_EQ(ChGetCurrentValue(o.x.rotation), 90);
  EXPECT_EQ(ChGetCurrentValue(o.x.translationX), 25);
}

TEST(TxXfmChannels, PositionsAndScalingOfTheTranslation) {
  Owned o;
  const float position[2] = {12, -4};
  TxXfmSetDefPos(&o.x, position);
  EXPECT_EQ(ChGetDefaultValue(o.x.translationX), 12);
  EXPECT_EQ(ChGetDefaultValue(o.x.translationY), -4);
  EXPECT_EQ(ChGetCurrentValue(o.x.translationX), 0) << "defaults only";
  const float at[2] = {30, 40};
  TxXfmSetPos(&o.x, at);
  EXPECT_EQ(ChGetCurrentValue(o.x.translationX), 30);
  EXPECT_EQ(ChGetCurrentValue(o.x.translationY), 40);
  EXPECT_EQ(o.x.translationX->size, 0) << "keys are not touched";

  // x has keys, y has none: the keys scale about 0 and no current value moves.
  Key(o.x.translationX, 0, 10);
  Key(o.x.translationX, 5, -6);
  // Keying left the current value at -6, so 3 is set before scaling. The keys become 10 * 2.5 = 25
  // and -6 * 2.5 = -15. Had y's current value been scaled too, it would read 40 * 3 = 120.
  ChSetValue(o.x.translationX, 3);
  const float factors[2] = {2.5f, 3};
  TxXfmScaleTranslation(&o.x, factors);
  EXPECT_EQ(ChGetKeyFromIndex(o.x.translationX, 0)->value, 25);
  EXPECT_EQ(ChGetKeyFromIndex(o.x.translationX, 1)->value, -15);
  EXPECT_EQ(ChGetCurrentValue(o.x.translationX), 3);
  EXPECT_EQ(ChGetCurrentValue(o.x.translationY), 40);
}

TEST(TxXfmChannels, CopyTakesTheAnimationAndCentreButNotTheOffset) {
  Owned destination;
  // The transform keeps the address of the offset and not its two numbers, as the pointer
  // comparison below shows, so the array has to outlive its use.
  float destinationOffset[2] = {1, 2};
  TxXfmSetOffset(&destination.x, destinationOffset, 0);
  {
    Owned source;
    Key(source.x.rotation, 0, 10);
    Key(source.x.rotation, 20, 50);
    Key(source.x.translationY, 4, -3);
    // Set after keying and different from both keys, so that the copy of the current value is
    // checked apart from the copy of the keys.
    ChSetValue(source.x.rotation, 33);
    ChSetValue(source.x.scaleX, 140);
    ChSetValue(source.x.shearY, -20);
    const float centre[2] = {6, 7};
    TxXfmSetCentre(&source.x, centre);
    float sourceOffset[2] = {50, 60};
    TxXfmSetOffset(&source.x, sourceOffset, 1);

    TxXfmCopy(&destination.x, &source.x);
    EXPECT_EQ(destination.x.rotation->size, 2);
    EXPECT_EQ(ChGetKeyFromIndex(destination.x.rotation, 1)->value, 50);
    EXPECT_EQ(destination.x.translationY->size, 1);
    EXPECT_EQ(ChGetCurrentValue(destination.x.rotation), 33);
    EXPECT_EQ(ChGetCurrentValue(destination.x.scaleX), 140);
    EXPECT_EQ(ChGetCurrentValue(destination.x.shearY), -20);
    EXPECT_EQ(destination.x.centre[0], 6);
    EXPECT_EQ(destination.x.centre[1], 7);
    EXPECT_EQ(destination.x.centre[2], 0);
    EXPECT_EQ(destination.x.offset, destinationOffset);
    EXPECT_EQ(destination.x.pivot, 0);
    EXPECT_NE(source.x.group, destination.x.group);
  }
  // Every hook refers to the destination, so the tree lives on after the source is gone.
  EXPECT_EQ(Tree(destination.x.group, &destination.x),
            "transformations+[rotation translation+[x y speed-!] scale+[x y] shear+[x y]]");
  GoFrame hold(1);
  // Frame 20 is the second rotation key, giving 50 in place of the copied 33. Translation y has a
  // single key at frame 4, and its value -3 holds at later frames too.
  ChCallUpdateCallback(destination.x.group, 20);
  EXPECT_EQ(ChGetCurrentValue(destination.x.rotation), 50);
  EXPECT_EQ(ChGetCurrentValue(destination.x.translationY), -3);
}

// The group sits between two siblings, so taking it out has to join before to after. The transform
// is a plain local because the test empties it by hand.
TEST(TxXfmChannels, EmptyTakesTheGroupOutOfItsParent) {
  ChannelStruct* root = ChAllocate("root");
  ChannelStruct* before = ChAllocate("before");
  ChannelStruct* after = ChAllocate("after");
  TxXfm x{};
  ChSetFather(before, root);
  TxXfmInit(&x, "transformations");
  ChSetFather(x.group, root);
  ChSetFather(after, root);
  TxXfmEmpty(&x);
  EXPECT_EQ(x.group, nullptr);
  EXPECT_EQ(x.shearY, nullptr);
  ASSERT_EQ(root->child, before);
  EXPECT_EQ(before->brother, after);
  EXPECT_EQ(after->brother, nullptr);
  TxXfmEmpty(&x);  // a second time finds nothing to free
  ChDispose(&root);
}

// ---- matrices ----

// An off-screen window, so that the matrix stack has somewhere to live.
constexpr int W = 200, H = 200;
using XfmScreen = SizedScreenTest<W, H>;

// Row-vector 4x4 matrices in double, row-major as IRIS GL keeps them.
using D4 = std::array<double, 16>;
D4 Identity() { return {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1}; }
// With row vectors, a point goes through a first and then through b, since p * (a * b) is (p * a)
// * b.
D4 Times(const D4& a, const D4& b) {
  D4 r{};
  for (int i = 0; i < 4; ++i)
    for (int j = 0; j < 4; ++j)
      for (int k = 0; k < 4; ++k) r[i * 4 + j] += a[i * 4 + k] * b[k * 4 + j];
  return r;
}
D4 Translation(double x, double y) {
  D4 m = Identity();
  m[12] = x, m[13] = y;
  return m;
}
D4 RotationZ(double degrees) {
  const double a = degrees * M_PI / 180, c = std::cos(a), s = std::sin(a);
  D4 m = Identity();
  m[0] = c, m[1] = s, m[4] = -s, m[5] = c;
  return m;
}
D4 Scaling(double x, double y) {
  D4 m = Identity();
  m[0] = x, m[5] = y;
  return m;
}
// 0.017453 is a little less than pi / 180, so a zero angle gives 1 / tan(1.57077), about
// 0.0000263, and not 0. A more exact constant here would lose the remainder that the tests expect.
double ShearOf(double angle) { return 1 / std::tan((90 - angle) * 0.017453); }
D4 Shearing(double ax, double ay) {
  D4 m = Identity();
  // Two zero angles skip the formula and leave no remainder. When just one angle is zero, its
  // factor still gets the remainder.
  if (ax == 0 && ay == 0) return m;
  m[1] = ShearOf(ay), m[4] = ShearOf(ax);
  return m;
}

struct Setting {
  // The order of the fields matters: two cases of the matrix test fill them by position, and
  // designated initialisers must follow the order of declaration. The defaults describe a
  // transform that changes nothing.
  float rotation = 0, tx = 0, ty = 0, sx = 100, sy = 100, shx = 0, shy = 0, cx = 0, cy = 0;
  bool offset = false;
  float ox = 0, oy = 0;
  int32_t pivot = 0;
};

// The transform is given the address of the caller's array, so that array must live until the
// matrix is calculated or the marker drawn. The pivot flag is passed on even beside a null offset.
void Apply(TxXfm* x, const Setting& s, float* offset) {
  ChSetValue(x->rotation, s.rotation);
  const float at[2] = {s.tx, s.ty}, centre[2] = {s.cx, s.cy};
  TxXfmSetPos(x, at);
  ChSetValue(x->scaleX, s.sx);
  ChSetValue(x->scaleY, s.sy);
  ChSetValue(x->shearX, s.shx);
  ChSetValue(x->shearY, s.shy);
  TxXfmSetCentre(x, centre);
  offset[0] = s.ox, offset[1] = s.oy;
  TxXfmSetOffset(x, s.offset ? offset : nullptr, s.pivot);
}

// The matrix of a new transform with the setting.
void MatrixOf(const Setting& s, Matrix out) {
  Owned o;
  float offset[2];
  Apply(&o.x, s, offset);
  TxXfmCalcMat(out, &o.x);
}

// The steps of the transform, each premultiplied as the graphics calls do.
D4 Expected(const Setting& s) {
  const bool offset = s.offset;
  D4 m = Identity();
  // Each new step goes on the left, so the step added last is the first one a point meets. Read
  // from the bottom up, the calls give a point's path: offset off, shear, centre off, scale,
  // rotation, then the moves back.
  auto then = [&](const D4& step) { m = Times(step, m); };
  then(Translation(double(s.cx) + s.tx, double(s.cy) + s.ty));
  // With the pivot, the offset taken off below is put back after scaling and rotation, so both
  // happen about the offset point. Without it, and with the centre at 0, the offset point itself
  // lands on the translation.
  if (offset && s.pivot) then(Translation(s.ox, s.oy));
  then(RotationZ(s.rotation));
  then(Scaling(s.sx / 100.0, s.sy / 100.0));
  then(Translation(-double(s.cx), -double(s.cy)));
  // The shear meets a point before the centre is taken off, so the centre is not its fixed point.
  then(Shearing(s.shx, s.shy));
  if (offset) then(Translation(-double(s.ox), -double(s.oy)));
  return m;
}

std::array<double, 2> Place(const Matrix m, double x, double y) {
  return {x * m[0][0] + y * m[1][0] + m[3][0], x * m[0][1] + y * m[1][1] + m[3][1]};
}

TEST_F(XfmScreen, MatrixIsTheProductOfTheStepsInOrder) {
  struct Case {
    const char* name;
    Setting s;
  } cases[] = {
      {"fresh", {}},
      {"rotation", {.rotation = 30}},
      {"scale", {.sx = 150, .sy = 50}},
      {"shear", {.shx = 30, .shy = -20}},
      {"one shear angle", {.shy = 45}},
      {"centre with rotation", {.rotation = 30, .cx = 10, .cy = 20}},
      {"centre with scale and translation",
       {.tx = 5, .ty = 9, .sx = 200, .sy = 300, .cx = 10, .cy = 20}},
      {"everything, centred", {-45, 7, -3, 80, 120, 10, 5, 4, 6, true, 30, 15, 0}},
      {"everything, pivoted", {-45, 7, -3, 80, 120, 10, 5, 4, 6, true, 30, 15, 1}},
      {"a null offset is off whatever the flag", {.rotation = 20, .tx = 3, .pivot = 1}},
  };
  for (const Case& c : cases) {
    Matrix got;
    MatrixOf(c.s, got);
    const D4 want = Expected(c.s);
    for (int i = 0; i < 16; ++i) {
      const double w = want[size_t(i)];
      // The allowance is 2e-5 for elements up to 1 and grows with larger ones, so an expected 200
      // may be off by 0.004.
      EXPECT_NEAR(got[i / 4][i % 4], w, 2e-5 * std::max(1.0, std::fabs(w)))
          << c.name << ", element " << i;
    }
  }
}

// No tolerance is given here: zero shear angles put through the tangent formula would leave about
// 2.6e-5 in two elements, and those must be exactly 0.
TEST_F(XfmScreen, FreshTransformIsExactlyTheIdentity) {
  Owned o;
  Matrix got;
  TxXfmCalcMat(got, &o.x);
  for (int r = 0; r < 4; ++r)
    for (int c = 0; c < 4; ++c) EXPECT_EQ(got[r][c], r == c ? 1.0f : 0.0f) << r << "," << c;
}

// Box of an owner 60 x 40 from the origin, its offset point the box centre (30, 20).
TEST_F(XfmScreen, CentredAndPivotedOffsets) {
  // For the turn by 90 degrees, (60, 20) less the offset is (30, 0), which turns to (0, 30);
  // adding the offset (30, 20) and the translation (100, 50) gives (130, 100). For the scaling,
  // (60, 40) becomes (30, 20), then (15, 40), then (145, 110).
  struct Case {
    const char* name;
    Setting s;
    float x, y;             // a point of the owner
    double wantX, wantY;    // where it lands
  } cases[] = {
      {"centred: the box centre lands on the translation",
       {.tx = 100, .ty = 50, .offset = true, .ox = 30, .oy = 20}, 30, 20, 100, 50},
      {"centred: a corner keeps its place about the centre",
       {.tx = 100, .ty = 50, .offset = true, .ox = 30, .oy = 20}, 0, 0, 70, 30},
      {"pivoted: the box moves by the translation",
       {.tx = 100, .ty = 50, .offset = true, .ox = 30, .oy = 20, .pivot = 1}, 0, 0, 100, 50},
      {"pivoted: its centre too",
       {.tx = 100, .ty = 50, .offset = true, .ox = 30, .oy = 20, .pivot = 1}, 30, 20, 130, 70},
      {"pivoted: it turns about its centre",
       {.rotation = 90, .tx = 100, .ty = 50, .offset = true, .ox = 30, .oy = 20, .pivot = 1},
       60, 20, 130, 100},
      {"pivoted: and scales about it",
       {.tx = 100, .ty = 50, .sx = 50, .sy = 200, .offset = true, .ox = 30, .oy = 20, .pivot = 1},
       60, 40, 145, 110},
  };
  for (const Case& c : cases) {
    Matrix m;
    MatrixOf(c.s, m);
    auto p = Place(m, c.x, c.y);
    EXPECT_NEAR(p[0], c.wantX, 1e-3) << c.name;
    EXPECT_NEAR(p[1], c.wantY, 1e-3) << c.name;
  }
}

TEST_F(XfmScreen, CalcLeavesTheCurrentMatrixAndSetMultipliesOntoIt) {
  Owned o;
  ChSetValue(o.x.rotation, 30);
  const float at[2] = {5, 6};
  TxXfmSetPos(&o.x, at);
  loadmatrix(txIdentMat);
  translate(11, 12, 0);
  Matrix before, calculated, after;
  getmatrix(before);
  TxXfmCalcMat(calculated, &o.x);
  getmatrix(after);
  EXPECT_EQ(0, std::memcmp(before, after, sizeof before)) << "calc keeps the current matrix";

  TxXfmSet(&o.x);
  EXPECT_EQ(0, std::memcmp(o.x.matrix, calculated, sizeof calculated)) << "kept in the record";
  getmatrix(after);
  // Premultiplied: a point goes through the transform, then the translation before it.
  auto p = Place(after, 1, 0);
  // The point (1, 0) turns by 30 degrees to (0.866, 0.5), moves by (5, 6) and then by the (11, 12)
  // that was current before, ending at (16.866, 18.5).
  EXPECT_NEAR(p[0], 11 + 5 + std::cos(M_PI / 6), 1e-5);
  EXPECT_NEAR(p[1], 12 + 6 + std::sin(M_PI / 6), 1e-5);
}

TEST_F(XfmScreen, ShearFactors) {
  struct Case {
    const char* name;
    float ax, ay;
    double fx, fy;  // m[1][0] and m[0][1]
  } cases[] = {
      {"none: exactly the identity", 0, 0, 0, 0},
      {"x only: y keeps the constant's remainder", 30, 0, 0.57737, 0.0000263},
      {"y only, negative", 0, -30, 0.0000263, ShearOf(-30)},
      {"both", -45, 60, ShearOf(-45), ShearOf(60)},
  };
  for (const Case& c : cases) {
    pushmatrix();
    loadmatrix(txIdentMat);
    shear(c.ax, c.ay);
    Matrix m;
    getmatrix(m);
    popmatrix();
    // The allowance of 1e-5 is less than the remainder of 0.0000263, so a factor of plain 0 would
    // fail the cases with a single angle.
    EXPECT_NEAR(m[1][0], c.fx, 1e-5) << c.name;
    EXPECT_NEAR(m[0][1], c.fy, 1e-5) << c.name;
    for (int i = 0; i < 16; ++i) {
      // With both angles at 0 these two elements are compared as well and must be exactly 0. The
      // diagonal is where i is a multiple of 5.
      if ((i == 1 || i == 4) && (c.ax != 0 || c.ay != 0)) continue;  // the two factors
      EXPECT_EQ(m[i / 4][i % 4], i % 5 == 0 ? 1.0f : 0.0f) << c.name << " " << i;
    }
  }
  // The remainder is there, not a zero.
  pushmatrix();
  loadmatrix(txIdentMat);
  shear(30, 0);
  Matrix m;
  getmatrix(m);
  EXPECT_GT(m[0][1], 2e-5f);
  EXPECT_LT(m[0][1], 3e-5f);
  // The shear multiplies onto what is there.
  loadmatrix(txIdentMat);
  translate(5, 7, 0);
  shear(30, 0);
  getmatrix(m);
  popmatrix();
  // The bottom row is unchanged because the shear is multiplied on the left. On the right it would
  // have turned the 5 into 5 + 7 * 0.57737, about 9.04.
  EXPECT_EQ(m[3][0], 5);
  EXPECT_EQ(m[3][1], 7);
  EXPECT_NEAR(m[1][0], 0.57737, 1e-5);
}

// ---- the axis marker ----

// The hit records of the marker picked with a 6 x 6 region at pixel (x, y), as "n:a,b"
// text, under the pixel-exact projection.
std::string PickMarker(TxXfm* x, float size, int cx, int cy) {
  // The pick region is centred on the mouse valuators, so they are set before pick is called.
  setvaluator(MOUSEX, short(cx), 0, W - 1);
  setvaluator(MOUSEY, short(cy), 0, H - 1);
  picksize(6, 6);
  std::vector<short> buffer(50, -7);
  viewport(0, W - 1, 0, H - 1);
  pick(buffer.data(), 50);
  // The projection has to follow pick, which puts the picking matrix in place for it to multiply
  // onto. The half-pixel limits put whole coordinates on pixel centres.
  ortho2(-0.5f, W - 0.5f, -0.5f, H - 0.5f);
  initnames();
  TxXfmDrawAxis(x, size, 4);
  return PickRecordsText(buffer, endpick(buffer.data()));
}

TEST_F(XfmScreen, MarkerPicksItsArmsAndSquare) {
  // The names are 1 for the red arm, 2 for the green arm and 0 for the square. The pivot moves the
  // marker's origin from (100, 100) to (120, 110), so the place 30 along the red arm is then at
  // (150, 110).
  struct Case {
    const char* name;
    Setting s;
    float size;
    int x, y;
    const char* hits;
  } cases[] = {
      {"red arm", {.tx = 100, .ty = 100}, 40, 130, 100, "1:1"},
      {"green arm", {.tx = 100, .ty = 100}, 40, 100, 130, "1:2"},
      {"the x label belongs to the red arm", {.tx = 100, .ty = 100}, 40, 146, 100, "1:1"},
      {"the small square holds both arms' roots", {.tx = 100, .ty = 100}, 40, 100, 100,
       "1:1 1:2 1:0"},
      {"a corner of a large square", {.tx = 100, .ty = 100}, 100, 96, 96, "1:0"},
      {"elsewhere", {.tx = 100, .ty = 100}, 40, 60, 160, ""},
      {"turned: the red arm points up", {.rotation = 90, .tx = 100, .ty = 100}, 40, 100, 130,
       "1:1"},
      {"turned: the green arm points left", {.rotation = 90, .tx = 100, .ty = 100}, 40, 70, 100,
       "1:2"},
      {"scaled: the red arm ends short", {.tx = 100, .ty = 100, .sx = 50}, 40, 130, 100, ""},
      {"shear is not drawn", {.tx = 100, .ty = 100, .shx = 45}, 40, 100, 130, "1:2"},
      {"a pivot moves the marker",
       {.tx = 100, .ty = 100, .offset = true, .ox = 20, .oy = 10, .pivot = 1}, 40, 150, 110,
       "1:1"},
      {"a centring offset does not", {.tx = 100, .ty = 100, .offset = true, .ox = 20, .oy = 10},
       40, 130, 100, "1:1"},
  };
  for (const Case& c : cases) {
    Owned o;
    float offset[2];
    Apply(&o.x, c.s, offset);
    EXPECT_EQ(PickMarker(&o.x, c.size, c.x, c.y), c.hits) << c.name;
  }
}

TEST_F(XfmScreen, MarkerRestoresTheDrawingState) {
  struct Case {
    int32_t mode, shade;
  } cases[] = {{4, FLAT}, {4, GOURAUD}, {8, GOURAUD}, {16, FLAT}, {2, GOURAUD}};
  const irisgl::detail::DrawState& d = irisgl::detail::current()->ds;
  for (const Case& c : cases) {
    Owned o;
    shademodel(c.shade);
    // The translations add up from case to case, since the loop does not reset the matrix; the
    // comparison is with the copy taken just before drawing.
    translate(3, 4, 0);
    Matrix before, after;
    getmatrix(before);
    TxXfmDrawAxis(&o.x, 40, c.mode);
    getmatrix(after);
    EXPECT_EQ(getsm(), c.shade) << c.mode;
    // Blending and line smoothing are compared with fixed values, where the factors one and zero
    // mean that blending is off, and not with a state saved before the draw.
    EXPECT_EQ(d.blendS, BF_ONE) << c.mode;
    EXPECT_EQ(d.blendD, BF_ZERO) << c.mode;
    EXPECT_EQ(d.lineSmooth, 0) << c.mode;
    EXPECT_EQ(0, std::memcmp(before, after, sizeof before)) << c.mode;
  }
}

TEST_F(XfmScreen, MarkersMatchTheirGoldenPicture) {
  viewport(0, W - 1, 0, H - 1);
  ortho2(-0.5f, W - 0.5f, -0.5f, H - 0.5f);
  struct Marker {
    int32_t mode;
    float x, y, rotation;
  } markers[] = {{4, 20, 20, 0}, {8, 120, 60, 0}, {16, 160, 60, 30}};
  for (const Marker& m : markers) {
    Owned o;
    // This array hides the fixture's at() inside the loop; the probes after the loop call the
    // fixture's again.
    const float at[2] = {m.x, m.y};
    TxXfmSetPos(&o.x, at);
    ChSetValue(o.x.rotation, m.rotation);
    TxXfmDrawAxis(&o.x, 40, m.mode);
  }
  gflush();
  // The picture's few lit pixels are probed too, so that a missing bar cannot hide within
  // the comparison's allowance.
  struct Probe {
    const char* name;
    int x, y;
    // Packed with red in the lowest byte, so 0x0000ff is red and 0xff0000 is blue.
    uint32_t rgb;
  } probes[] = {
      {"square", 20, 20, 0xff0000},    {"x arm", 40, 20, 0x0000ff},
      {"y arm", 20, 40, 0x00ff00},     {"blue bar", 123, 61, 0xff0000},
      {"past the blue bar", 126, 60, 0}, {"red bar", 160, 60, 0x0000ff},
      {"between the arms", 24, 24, 0}, {"empty screen", 100, 150, 0},
  };
  for (const Probe& p : probes) EXPECT_EQ(at(p.x, p.y) & 0xffffff, p.rgb) << p.name;
  const std::string shot = std::string(ZELKO_TEST_TMP) + "/markers.png";
  ASSERT_TRUE(irisgl::screenshot(shot.c_str()));
  EXPECT_TRUE(MatchesGolden(shot, ZELKO_SOURCE_PATH("/tests/text/doc/fixtures/markers.png")));
}

}  // namespace
