// Lasso records: settings, keys by time and by index, interpolation at a fractional key
// index, and the lasso file written and read back.
#include "keyer/lasso.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <limits>
#include <sstream>
#include <string>
#include <vector>

namespace {

LassoPoly polygon(std::initializer_list<LassoPoint> points) {
  LassoPoly p{};
  for (const LassoPoint& v : points) p.Points[p.NbPoints++] = v;
  return p;
}

// A polygon of n vertices whose every coordinate tells its key and vertex.
LassoPoly numbered(int n, float key) {
  LassoPoly p{};
  for (int j = 0; j < n; ++j) p.Points[p.NbPoints++] = {key * 100 + float(j), key * 100 + float(j) + 0.5f};
  return p;
}

std::vector<float> times() {
  std::vector<float> t;
  for (int i = 0; i < LassoCurrent->NbKeys; ++i) t.push_back(LassoCurrent->Keys[i].Time);
  return t;
}

bool samePoly(const LassoPoly& a, const LassoPoly& b) {
  if (a.NbPoints != b.NbPoints) return false;
  for (int j = 0; j < a.NbPoints; ++j)
    if (a.Points[j].x != b.Points[j].x || a.Points[j].y != b.Points[j].y) return false;
  return true;
}

std::string scratch(const std::string& name) {
  const std::filesystem::path dir = std::filesystem::path(ZELKO_TEST_TMP) / "lasso";
  std::filesystem::create_directories(dir);
  return (dir / name).string();
}

void writeText(const std::string& path, const std::string& text) { std::ofstream(path) << text; }

std::string readText(const std::string& path) {
  std::ifstream in(path);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

class LassoTest : public ::testing::Test {
 protected:
  void SetUp() override {
    box = LassoAllocate(LassoModeBox);
    poly = LassoAllocate(LassoModePoly);
  }
  void TearDown() override {
    LassoDeallocate(&box);
    LassoDeallocate(&poly);
  }
  // Keys the polygon `p` at `time`.
  static int32_t key(const LassoPoly& p, float time) {
    LassoCurrent->Poly = p;
    return LassoKeyAdd(time);
  }
  LassoStruct* box = nullptr;
  LassoStruct* poly = nullptr;
};

TEST_F(LassoTest, AllocationGivesTheDefaultsAndMakesTheLassoCurrent) {
  EXPECT_EQ(LassoCurrent, poly);
  for (LassoStruct* l : {box, poly}) {
    EXPECT_EQ(l->Active, 1);
    EXPECT_EQ(l->ColorIndex, 1);
    EXPECT_EQ(l->HandleOn, 0);
    EXPECT_EQ(l->HandleSize, 2.0f);
    EXPECT_EQ(l->FeatherOn, 1);
    EXPECT_EQ(l->FeatherSize, 1);
    EXPECT_EQ(l->DrawCallBack, &LassoDefaultDraw);
    EXPECT_EQ(l->VariablesCallBack, &LassoDefaultVariables);
    EXPECT_EQ(l->Visible, 0);
    EXPECT_EQ(l->Interp, 1);
    EXPECT_EQ(l->NbKeys, 0);
    EXPECT_EQ(l->Modified, 0);
    EXPECT_EQ(l->Poly.NbPoints, 0);
    for (const LassoKey& k : l->Keys) ASSERT_TRUE(!k.Used && !k.Box && !k.Poly);
  }
  EXPECT_EQ(box->Mode, LassoModeBox);
  EXPECT_EQ(poly->Mode, LassoModePoly);

  // Feather width is taken only when the feather is switched on, truncated.
  struct Case {
    int32_t on;
    float width;
    int32_t size;
  } cases[] = {{1, 3.9f, 3}, {0, 8.0f, 3}, {1, -2.5f, -2}, {1, 0.0f, 0}};
  for (const Case& c : cases) {
    LassoSetFeather(c.on, c.width);
    int32_t on = -1;
    float width = -1;
    LassoGetFeather(&on, &width);
    EXPECT_EQ(on, c.on);
    EXPECT_EQ(width, float(c.size)) << c.width;
  }

  // Disposal clears the caller's pointer, and the current one only when it is that lasso.
  LassoStruct* third = LassoAllocate(LassoModePoly);
  LassoSet(box);
  LassoDeallocate(&third);
  EXPECT_EQ(third, nullptr);
  EXPECT_EQ(LassoCurrent, box);
  LassoDeallocate(&box);
  EXPECT_EQ(LassoCurrent, nullptr);
  LassoDeallocate(&box);  // a null lasso is left alone
}

TEST_F(LassoTest, CallbacksRunWithTheCallersLassoCurrentAgain) {
  static LassoStruct* other;
  static std::vector<LassoStruct*> seen;
  other = box;
  seen.clear();
  LassoSet(poly);
  LassoSetDrawCallBack([] {
    seen.push_back(LassoCurrent);
    LassoSet(other);
  });
  LassoSetVariablesCallBack([] {
    seen.push_back(LassoCurrent);
    LassoSet(nullptr);
  });
  LassoCallDrawCallBack();
  EXPECT_EQ(LassoCurrent, poly);
  LassoCallVariablesCallBack();
  EXPECT_EQ(LassoCurrent, poly);
  EXPECT_EQ(seen, (std::vector<LassoStruct*>{poly, poly}));
  LassoSetDrawCallBack(nullptr);
  LassoCallDrawCallBack();  // none set: nothing runs
  EXPECT_EQ(seen.size(), 2u);
}

TEST_F(LassoTest, KeysByTimeStayInAscendingOrder) {
  struct Step {
    float time;
    int32_t index;
    std::vector<float> after;
  } steps[] = {
      {10, 0, {10}},
      {30, 1, {10, 30}},
      {20, 1, {10, 20, 30}},
      {5, 0, {5, 10, 20, 30}},
      {20, 2, {5, 10, 20, 30}},  // an existing time takes the new shape
      {40, 4, {5, 10, 20, 30, 40}},
  };
  for (const Step& s : steps) {
    EXPECT_EQ(key(numbered(3, s.time), s.time), s.index) << s.time;
    EXPECT_EQ(times(), s.after) << s.time;
    EXPECT_TRUE(samePoly(*poly->Keys[s.index].Poly, numbered(3, s.time))) << s.time;
  }
  struct Find {
    float time;
    int32_t shape, next;
  } finds[] = {{20, 2, 3}, {40, 4, -1}, {25, -1, 3}, {1, -1, 0}, {41, -1, -1}, {5, 0, 1}};
  for (const Find& f : finds) {
    EXPECT_EQ(LassoKeyShapeIndex(f.time), f.shape) << f.time;
    EXPECT_EQ(LassoKeyNextShapeIndex(f.time), f.next) << f.time;
  }
  EXPECT_EQ(LassoKeyRemoveTime(25), 0);
  EXPECT_EQ(LassoKeyRemoveTime(20), 1);
  EXPECT_EQ(times(), (std::vector<float>{5, 10, 30, 40}));
  EXPECT_TRUE(samePoly(*poly->Keys[2].Poly, numbered(3, 30)));
}

TEST_F(LassoTest, ATableOf1024KeysTakesNoMore) {
  for (int i = 0; i < LassoMaxKeys; ++i) ASSERT_EQ(key(numbered(1, float(i)), float(2 * i)), i);
  struct Case {
    const char* name;
    float time;
    int32_t result;
  } cases[] = {{"between keys", 1, -1}, {"after the last", 5000, -1}, {"an existing time", 2046, 1023}};
  for (const Case& c : cases) {
    poly->Poly = numbered(2, 7);
    EXPECT_EQ(LassoKeyAdd(c.time), c.result) << c.name;
    EXPECT_EQ(poly->NbKeys, LassoMaxKeys) << c.name;
  }
  EXPECT_TRUE(samePoly(*poly->Keys[LassoMaxKeys - 1].Poly, numbered(2, 7)));
  EXPECT_EQ(poly->Keys[0].Time, 0.0f);
  LassoKeyBeforeIndex(0);
  EXPECT_EQ(poly->NbKeys, LassoMaxKeys);
  EXPECT_EQ(poly->Keys[0].Time, 0.0f);
  EXPECT_EQ(poly->Keys[1].Time, 2.0f);
  // Removing every key frees the shapes (the leak check sees it) and empties the polygon.
  LassoKeyRemoveAll();
  EXPECT_EQ(poly->NbKeys, 0);
  EXPECT_EQ(poly->Poly.NbPoints, 0);
  EXPECT_EQ(poly->Keys[5].Poly, nullptr);
}

TEST_F(LassoTest, KeysByIndexInsertReplaceAndRemove) {
  struct Step {
    char op;  // 'b' before, 'r' replace, 'x' remove
    int32_t index;
    float shape;  // the current polygon's key number for 'b' and 'r'
    int32_t result;
    std::vector<float> shapes;  // the keys' polygons by key number
  } steps[] = {
      {'b', 0, 1, 0, {1}},
      {'b', 5, 2, 0, {1, 2}},   // clamped to the count: appended
      {'b', -3, 3, 0, {3, 1, 2}},
      {'b', 1, 4, 0, {3, 4, 1, 2}},
      {'r', 2, 5, 0, {3, 4, 5, 2}},
      {'r', 4, 6, 0, {3, 4, 5, 2}},  // no such key: nothing
      {'r', -1, 6, 0, {3, 4, 5, 2}},
      {'x', 4, 0, 0, {3, 4, 5, 2}},
      {'x', -1, 0, 0, {3, 4, 5, 2}},
      {'x', 1, 0, 1, {3, 5, 2}},
      {'x', 2, 0, 1, {3, 5}},
      {'x', 0, 0, 1, {5}},
  };
  for (const Step& s : steps) {
    poly->Poly = numbered(2, s.shape);
    if (s.op == 'b') LassoKeyBeforeIndex(s.index);
    if (s.op == 'r') LassoKeyReplaceIndex(s.index);
    if (s.op == 'x') {
      EXPECT_EQ(LassoKeyRemoveIndex(s.index), s.result) << s.index;
    }
    ASSERT_EQ(poly->NbKeys, int32_t(s.shapes.size())) << s.op << s.index;
    for (size_t i = 0; i < s.shapes.size(); ++i) {
      EXPECT_TRUE(samePoly(*poly->Keys[i].Poly, numbered(2, s.shapes[i]))) << s.op << s.index << " key " << i;
      EXPECT_EQ(poly->Keys[i].Time, 0.0f);
    }
    // The slot above the last key is clear, its shape handed down.
    EXPECT_FALSE(poly->Keys[s.shapes.size()].Used);
    EXPECT_EQ(poly->Keys[s.shapes.size()].Poly, nullptr);
  }
  // A box lasso's keys own boxes.
  LassoSet(box);
  box->Box = {1, 2, 3, 4};
  LassoKeyBeforeIndex(0);
  ASSERT_NE(box->Keys[0].Box, nullptr);
  EXPECT_EQ(box->Keys[0].Poly, nullptr);
  EXPECT_EQ(box->Keys[0].Box->x2, 3.0f);
}

TEST_F(LassoTest, ScalingCoversTheCurrentShapeAndEveryKey) {
  key(polygon({{10, 20}, {30, 40}}), 1);
  poly->Poly = polygon({{1, 2}});
  LassoScaleValues(2, 0.5f);
  EXPECT_TRUE(samePoly(poly->Poly, polygon({{2, 1}})));
  EXPECT_TRUE(samePoly(*poly->Keys[0].Poly, polygon({{20, 10}, {60, 20}})));
  LassoSet(box);
  box->Box = {10, 20, 30, 40};
  LassoKeyAdd(0);
  box->Box = {1, 2, 3, 4};
  LassoScaleValues(2, 0.5f);
  EXPECT_EQ(box->Box.x2, 6.0f);
  EXPECT_EQ(box->Box.y2, 2.0f);
  EXPECT_EQ(box->Keys[0].Box->x1, 20.0f);
  EXPECT_EQ(box->Keys[0].Box->y1, 10.0f);
}

TEST_F(LassoTest, OneKeyOrAnIntegerPositionGivesTheKeyItself) {
  constexpr float NaN = std::numeric_limits<float>::quiet_NaN(), Inf = std::numeric_limits<float>::infinity();
  key(numbered(5, 0), 0);
  for (float u : {-3.0f, 0.0f, 0.25f, 1.0f, 9.5f, NaN, -Inf, Inf}) {
    poly->Poly = LassoPoly{};
    LassoKeyMotionIndex(u);
    EXPECT_TRUE(samePoly(poly->Poly, numbered(5, 0))) << u;
  }
  key(numbered(4, 1), 1);
  key(numbered(6, 2), 2);
  struct Case {
    float position;
    float key;
  } cases[] = {{1, 1}, {2, 2}, {0, 0}, {-0.5f, 0}, {2.5f, 2}, {7, 2}, {NaN, 0}, {-NaN, 0}, {-Inf, 0}, {Inf, 2}};
  for (int32_t interp : {0, 1, 2}) {
    LassoKeyInterp(interp);
    for (const Case& c : cases) {
      poly->Poly = LassoPoly{};
      LassoKeyMotionIndex(c.position);
      EXPECT_TRUE(samePoly(poly->Poly, *poly->Keys[int(c.key)].Poly)) << interp << " at " << c.position;
    }
  }
  // Constant interpolation holds the earlier key between keys.
  LassoKeyInterp(0);
  LassoKeyMotionIndex(1.75f);
  EXPECT_TRUE(samePoly(poly->Poly, numbered(4, 1)));
}

TEST_F(LassoTest, LinearBlendRepeatsTheShorterKeysVertices) {
  key(numbered(4, 1), 0);
  key(numbered(6, 2), 1);
  const float t = 0.25f;
  LassoKeyMotionIndex(t);
  ASSERT_EQ(poly->Poly.NbPoints, 6);
  const int from[6] = {0, 0, 1, 1, 2, 3};
  const float s = float(1.0 - double(t));
  for (int j = 0; j < 6; ++j) {
    const LassoPoint a = poly->Keys[0].Poly->Points[from[j]], b = poly->Keys[1].Poly->Points[j];
    EXPECT_EQ(poly->Poly.Points[j].x, b.x * t + a.x * s) << j;
    EXPECT_EQ(poly->Poly.Points[j].y, b.y * t + a.y * s) << j;
  }
  // The interpolation marks the shape modified, read once.
  EXPECT_EQ(LassoIsModified(), 1);
  EXPECT_EQ(LassoIsModified(), 0);
  // An unknown interpolation changes nothing and marks nothing.
  LassoKeyInterp(3);
  EXPECT_EQ(LassoGetKeyInterp(), 1);
  EXPECT_EQ(LassoIsModified(), 0);
  LassoKeyInterp(0x10002);  // the low 16 bits count
  EXPECT_EQ(LassoGetKeyInterp(), 2);
  EXPECT_EQ(LassoIsModified(), 1);
  // A stored value other than 0 to 2 leaves the shape as it was, still marked.
  poly->Interp = 7;
  poly->Poly = numbered(2, 9);
  LassoKeyMotionIndex(0.5f);
  EXPECT_TRUE(samePoly(poly->Poly, numbered(2, 9)));
  EXPECT_EQ(LassoIsModified(), 1);
}

TEST_F(LassoTest, CubicSegmentUsesTangentsOfTheNeighbouringChord) {
  // Two keys: the outer neighbours clamp to the ends, so both tangents are 0.3 (p2 - p1).
  key(polygon({{0, 0}, {10, 100}}), 0);
  key(polygon({{60, 30}, {10, -20}}), 1);
  LassoKeyInterp(2);
  struct Case {
    float t;
  } cases[] = {{0.25f}, {0.5f}, {0.9f}};
  for (const Case& c : cases) {
    LassoKeyMotionIndex(c.t);
    ASSERT_EQ(poly->Poly.NbPoints, 2);
    for (int j = 0; j < 2; ++j) {
      const LassoPoint p1 = poly->Keys[0].Poly->Points[j], p2 = poly->Keys[1].Poly->Points[j];
      auto bezier = [&](double a, double b) {
        const double c1 = a + 0.3 * (b - a), c2 = b + 0.3 * (a - b), t = c.t, s = 1 - t;
        return s * s * s * a + 3 * t * s * s * c1 + 3 * t * t * s * c2 + t * t * t * b;
      };
      EXPECT_NEAR(poly->Poly.Points[j].x, bezier(p1.x, p2.x), 1e-4) << c.t << " vertex " << j;
      EXPECT_NEAR(poly->Poly.Points[j].y, bezier(p1.y, p2.y), 1e-4) << c.t << " vertex " << j;
    }
  }
  // With four keys the segment from key 1 to key 2 leans on keys 0 and 3.
  LassoKeyRemoveAll();
  const float xs[4] = {0, 10, 40, 100};
  for (int i = 0; i < 4; ++i) key(polygon({{xs[i], 0}}), float(i));
  LassoKeyMotionIndex(1.5f);
  const double c1 = 10 + 0.3 * (40 - 0), c2 = 40 + 0.3 * (10 - 100);
  EXPECT_NEAR(poly->Poly.Points[0].x, 0.125 * 10 + 0.375 * c1 + 0.375 * c2 + 0.125 * 40, 1e-4);
  // The same polygon as both ends is copied.
  const LassoPoly same = polygon({{3, 4}});
  LassoKeyMotionCubic(&same, &same, &same, &same, 0.5f);
  EXPECT_TRUE(samePoly(poly->Poly, same));
}

TEST_F(LassoTest, ExpansionRepeatsVerticesAndHandlesTheUndefinedCounts) {
  struct Case {
    int source, target;
    std::vector<int> from;  // source vertex of each target vertex; empty: empty polygon
  } cases[] = {
      {4, 6, {0, 0, 1, 1, 2, 3}},
      {3, 3, {0, 1, 2}},
      {6, 4, {0, 1, 3, 5}},
      {5, 1, {0}},
      {1, 4, {0, 0, 0, 0}},
      {0, 5, {}},
      {3, 0, {}},
  };
  for (const Case& c : cases) {
    const LassoPoly src = numbered(c.source, 1);
    LassoPoly dst = numbered(9, 8);
    LassoKeyCopyAndExpand(&dst, &src, c.target);
    ASSERT_EQ(dst.NbPoints, int32_t(c.from.size())) << c.source << " to " << c.target;
    for (size_t j = 0; j < c.from.size(); ++j)
      EXPECT_EQ(dst.Points[j].x, src.Points[c.from[j]].x) << c.source << " to " << c.target << " at " << j;
  }
}

TEST_F(LassoTest, AFileReadIntoAnEmptyLassoGivesTheSameLasso) {
  poly->Active = 0;
  poly->ColorIndex = 7;
  poly->HandleOn = 1;
  poly->HandleSize = 3.5f;
  poly->FeatherOn = 0;
  poly->FeatherSize = 4;
  poly->Visible = 1;
  poly->Interp = 2;
  key(polygon({{1.25f, 2.5f}, {100, 200.125f}, {-3, 4}}), 3);
  key(polygon({}), 7.5f);
  key(polygon({{720, 486}}), 12);
  poly->Poly = polygon({{5.5f, 6.75f}, {8, 9}});
  const std::string path = scratch("round.lasso");
  ASSERT_EQ(LassoSave(path.c_str()), 1);
  EXPECT_EQ(readText(path),
            "Active no\nColorIndex 7\nHandleOn yes\nHandleSize 3.5\nFeatherOn no\nFeatherSize 4\nVisible yes\n"
            "Interp 2\nKeys 3\n"
            "Time 3\nPoly\nNbPoints 3\n1.250 2.500 100.000 200.125 -3.000 4.000 \n"
            "Time 7.5\nPoly\nNbPoints 0\n\n"
            "Time 12\nPoly\nNbPoints 1\n720.000 486.000 \n"
            "Mode 1\nCurrentPoly\nPoly\nNbPoints 2\n5.500 6.750 8.000 9.000 \nEnd\n");

  LassoStruct* back = LassoAllocate(LassoModePoly);
  ASSERT_EQ(LassoLoad(path.c_str()), 1);
  EXPECT_EQ(back->Active, 0);
  EXPECT_EQ(back->ColorIndex, 7);
  EXPECT_EQ(back->HandleOn, 1);
  EXPECT_EQ(back->HandleSize, 3.5f);
  EXPECT_EQ(back->FeatherOn, 0);
  EXPECT_EQ(back->FeatherSize, 4);
  EXPECT_EQ(back->Visible, 1);
  EXPECT_EQ(back->Interp, 2);
  // The keys and shape read back are those saved.
  const auto sameAsSaved = [&] {
    ASSERT_EQ(back->NbKeys, 3);
    for (int i = 0; i < 3; ++i) {
      EXPECT_EQ(back->Keys[i].Time, poly->Keys[i].Time);
      EXPECT_TRUE(samePoly(*back->Keys[i].Poly, *poly->Keys[i].Poly)) << i;
    }
    EXPECT_TRUE(samePoly(back->Poly, poly->Poly));
  };
  sameAsSaved();
  // Keys of a file add to those already there.
  ASSERT_EQ(LassoLoad(path.c_str()), 1);
  EXPECT_EQ(back->NbKeys, 6);
  // Read apart, the file changes nothing until it is taken; then its keys replace those there.
  back->Interp = 0;
  LassoStruct* read = LassoLoadWhole(path.c_str());
  ASSERT_NE(read, nullptr);
  EXPECT_EQ(LassoCurrent, back);
  EXPECT_EQ(back->NbKeys, 6);
  EXPECT_EQ(back->Interp, 0);
  LassoTake(&read);
  EXPECT_EQ(read, nullptr);
  EXPECT_EQ(back->Interp, 2);
  sameAsSaved();
  LassoDeallocate(&back);

  // A file that cannot be opened leaves the lasso alone.
  LassoSet(poly);
  EXPECT_EQ(LassoLoad(scratch("missing/none.lasso").c_str()), 0);
  EXPECT_EQ(LassoSave(scratch("missing/none.lasso").c_str()), 0);
  EXPECT_EQ(poly->NbKeys, 3);

  // A vertex that is not finite (a blend or a rescale of keys near the float limit makes one)
  // could not be read back: the save is refused before it writes, and the file there is kept.
  const std::string saved = readText(path);
  const struct {
    float* vertex;
    float value;
  } bad[] = {{&poly->Keys[2].Poly->Points[0].y, std::numeric_limits<float>::infinity()},
             {&poly->Poly.Points[1].x, std::numeric_limits<float>::quiet_NaN()}};
  for (const auto& b : bad) {
    const float was = *b.vertex;
    *b.vertex = b.value;
    errno = 0;
    EXPECT_EQ(LassoSave(path.c_str()), 0) << b.value;
    EXPECT_EQ(errno, EINVAL) << "the reason the save's error shows";
    *b.vertex = was;
  }
  EXPECT_EQ(readText(path), saved);
}

TEST_F(LassoTest, ABadFileStopsWithTheValuesReadSoFar) {
  struct Case {
    const char* name;
    const char* text;
    int32_t colorIndex, keys, points, loadAll;
  } cases[] = {
      {"count 256", "ColorIndex 5 CurrentPoly Poly NbPoints 256 1 2 ColorIndex 9 End", 5, 0, 0, 0},
      {"count -1", "ColorIndex 5 CurrentPoly Poly NbPoints -1 ColorIndex 9 End", 5, 0, 0, 0},
      {"count 255", "ColorIndex 5 CurrentPoly Poly NbPoints 255 1 2 End", 5, 0, 0, 0},
      {"unknown word", "ColorIndex 5 Colour 3 ColorIndex 9 End", 5, 0, 0, 0},
      {"top-level Time", "ColorIndex 5 Time 3 End", 5, 0, 0, 0},
      {"top-level Used", "Used 1 ColorIndex 9 End", 1, 0, 0, 0},
      {"no Time", "Keys 2 Time 1 Poly NbPoints 1 4 5 Tim 2 Poly NbPoints 0 ColorIndex 9 End", 1, 1, 1, 0},
      {"no NbPoints", "ColorIndex 3 CurrentPoly Poly Nb 1 4 5 End", 3, 0, 0, 0},
      {"end of file", "ColorIndex 4 Keys 1 Time 1 Poly NbPoints 2 1 2 3 4", 4, 1, 2, 0},
      {"any order", "End ColorIndex 9", 1, 0, 0, 1},
      {"empty polygon", "CurrentPoly Poly NbPoints 0 ColorIndex 6 End", 6, 0, 0, 1},
      // Coordinates that are not finite fail the block like a bad count.
      {"vertex not a number", "ColorIndex 5 CurrentPoly Poly NbPoints 2 1 2 nan 4 ColorIndex 9 End", 5, 0, 0, 0},
      {"infinite vertex", "ColorIndex 5 CurrentPoly Poly NbPoints 2 1 2 3 -inf ColorIndex 9 End", 5, 0, 0, 0},
      {"key vertex not a number", "Keys 2 Time 1 Poly NbPoints 1 4 5 Time 2 Poly NbPoints 1 -nan 5 ColorIndex 9 End",
       1, 1, 1, 0},
  };
  for (const Case& c : cases) {
    LassoStruct* l = LassoAllocate(LassoModePoly);
    const std::string path = scratch("bad.lasso");
    writeText(path, c.text);
    EXPECT_EQ(LassoLoad(path.c_str()), c.loadAll) << c.name;
    EXPECT_EQ(l->ColorIndex, c.colorIndex) << c.name;
    EXPECT_EQ(l->NbKeys, c.keys) << c.name;
    EXPECT_EQ(l->Poly.NbPoints, c.points) << c.name;
    // Read apart, only a file read to its end gives a lasso.
    LassoStruct* read = LassoLoadWhole(path.c_str());
    EXPECT_EQ(read != nullptr, c.loadAll == 1) << c.name;
    EXPECT_EQ(l->NbKeys, c.keys) << c.name;
    LassoDeallocate(&read);
    FILE* file = std::fopen(path.c_str(), "r");
    LassoKeyRemoveAll();
    EXPECT_EQ(LassoLoadAll(file), c.loadAll) << c.name;
    std::fclose(file);
    LassoDeallocate(&l);
  }
}

// A file's feather width is held to the keyer's 0 to 100, and an interpolation kind it does
// not know leaves the lasso's own: the shape still moves between its keys.
TEST_F(LassoTest, AFilesFeatherAndInterpolationAreTakenWithinTheirRanges) {
  struct Case {
    const char* text;
    int32_t feather, interp;
  } cases[] = {
      {"FeatherSize -8 Interp 3", 0, 1}, {"FeatherSize 150 Interp -1", 100, 1},
      {"FeatherSize 40 Interp 0", 40, 0}, {"FeatherSize 0 Interp 2", 0, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    LassoStruct* l = LassoAllocate(LassoModePoly);
    const std::string path = scratch("ranges.lasso");
    writeText(path, std::string(c.text) + " Keys 2 Time 0 Poly NbPoints 1 0 0 Time 10 Poly NbPoints 1 100 100 End");
    ASSERT_EQ(LassoLoad(path.c_str()), 1);
    EXPECT_EQ(l->FeatherSize, c.feather);
    EXPECT_EQ(l->Interp, c.interp);
    LassoKeyMotionIndex(0.5f);
    if (c.interp != 0) {
      EXPECT_GT(l->Poly.Points[0].x, 0.0f);
      EXPECT_LT(l->Poly.Points[0].x, 100.0f);
    }
    LassoDeallocate(&l);
  }
}

TEST_F(LassoTest, AFileKeepsTheLassosOwnMode) {
  // A polygon lasso told "Mode 0" stays a polygon lasso whose keys own polygons, so the box
  // operations that follow find no missing shapes.
  const std::string path = scratch("mode.lasso");
  writeText(path, "Mode 0\nKeys 1\nTime 2\nPoly\nNbPoints 1\n3.000 4.000 \nMode 0\nEnd\n");
  LassoSet(poly);
  ASSERT_EQ(LassoLoad(path.c_str()), 1);
  EXPECT_EQ(poly->Mode, LassoModePoly);
  ASSERT_EQ(poly->NbKeys, 1);
  ASSERT_NE(poly->Keys[0].Poly, nullptr);
  LassoScaleValues(2, 2);
  LassoKeyReplaceIndex(0);
  LassoKeyMotionIndex(0);
  EXPECT_EQ(poly->Poly.Points[0].x, 6.0f);

  // A box lasso reads past a file's polygon keys and keeps its box keys.
  LassoSet(box);
  box->Box = {1, 2, 3, 4};
  LassoKeyAdd(0);
  writeText(path, "Mode 1\nKeys 2\nTime 2\nPoly\nNbPoints 1\n3 4\nTime 5\nPoly\nNbPoints 0\n\nColorIndex 3\nEnd\n");
  ASSERT_EQ(LassoLoad(path.c_str()), 1);
  EXPECT_EQ(box->Mode, LassoModeBox);
  EXPECT_EQ(box->ColorIndex, 3);
  ASSERT_EQ(box->NbKeys, 1);
  EXPECT_EQ(box->Keys[0].Poly, nullptr);
  LassoScaleValues(2, 2);
  EXPECT_EQ(box->Keys[0].Box->x2, 6.0f);
  // Its file holds the settings and no keys.
  ASSERT_EQ(LassoSave(path.c_str()), 1);
  EXPECT_NE(readText(path).find("Keys 0\nMode 0\n"), std::string::npos);
}

}  // namespace
