// The DVE's mesh drawers as the graphics layer's call log records them: the quick grid's
// snapped rows and columns with their edge pairs, field rows, strips broken round transparent
// columns, the refine drawer's interruption, the material colour mode by lighting, the view
// clipping of a flat plane, and random crops and cameras that must stay inside the grids.
#include <random>

#include "channels/chUtils.h"
#include "imgproc/ip_filters.h"
#include "platform/bytes/pixel.h"
#include "platform/irisgl/calllog.h"
#include "tests/dve/dve_fixture.h"
#include "zevezazave/frameGeometry.h"

namespace {

// One quad strip: the pixels of its vertices, in order, as (x, y).
using Strip = std::vector<std::pair<int32_t, int32_t>>;

// Each test numbers the pixels of a picture, calls record, draws, calls stop, and then asks strips
// which pixels the mesh vertices took their colour from. The tests never look at vertex
// coordinates: the colour alone tells the grid position.
class DveMeshTest : public DveFixture {
 protected:
  void SetUp() override {
    DveFixture::SetUp();
    Dve(0);
    // With the matte on, transparent pixels break strips, so the tests start with it off and
    // switch it on where that is the subject.
    DveMatteMode = 0;
  }
  void TearDown() override {
    // The log points into this fixture, and a failed ASSERT can leave a test between record and
    // stop, so it is detached before the fixture goes away.
    irisgl::setCallLog(nullptr);
    DveClippingMode = 0;
    DveCameraType = 0;
    DveFixture::TearDown();
  }
  // Each pixel's colour names it: its index below the alpha byte.
  static void nameThePixels(uint8_t* image, uint8_t alpha = 255) {
    // The index takes the low 24 bits, which is ample: a 720 by 486 picture ends at 349919.
    for (int32_t i = 0; i < FramePixelSize; ++i) px::store32(image + size_t(i) * 4, uint32_t(alpha) << 24 | uint32_t(i));
  }
  // The strips of the recorded calls, each vertex read back from its colour.
  std::vector<Strip> strips() const {
    // Decoding divides by the current FrameWidth, so a test with an OtherFrame must call this
    // while that object still lives. At width 720 the colour 7220 gives column 20 of row 10.
    std::vector<Strip> out;
    bool open = false;
    for (const auto& c : calls) {
      if (c.name == "bgnqstrip") out.emplace_back(), open = true;
      else if (c.name == "endqstrip") open = false;
      else if (open && c.name == "cpack") {
        // The colour goes through an unsigned type because an alpha of 255 sets its top bit; the
        // mask then drops the alpha and leaves the index.
        const int32_t i = int32_t(uint32_t(c.args.at(0)) & 0xFFFFFF);
        out.back().emplace_back(i % FrameWidth, i / FrameWidth);
      }
    }
    return out;
  }
  size_t count(const char* name) const {
    size_t n = 0;
    for (const auto& c : calls) n += c.name == name;
    return n;
  }
  // Clearing first lets one test record several draws and judge each alone.
  void record() {
    calls.clear();
    irisgl::setCallLog(&calls);
  }
  void stop() { irisgl::setCallLog(nullptr); }

  std::vector<irisgl::GLCall> calls;
};

// A frame of another size for one test, with grids and pictures of exactly its size.
struct OtherFrame {
  // These initialisers run before the constructor body, so they catch the globals while they still
  // describe the old frame.
  int16_t w = FrameWidth, h = FrameHeight;
  int32_t pixels = FramePixelSize;
  // The old pointers are only kept for putting back; this object does not own them.
  uint8_t *vertices = FrameVertice, *normals = FrameNormal, *front = DveFrontMatte, *shadow = DveShadowBuffer;
  std::vector<float> grid[2];
  std::vector<uint8_t> image;
  OtherFrame(int16_t width, int16_t height) {
    FrameWidth = width, FrameHeight = height, FramePixelSize = int32_t(width) * height;
    for (auto& g : grid) g.assign(size_t(FramePixelSize) * 3, 0.0f);
    image.assign(size_t(FramePixelSize) * 4, 0);
    // The grids hold three floats a pixel but the globals are byte pointers, hence the casts. The
    // vectors must not be resized afterwards, or the globals would dangle.
    FrameVertice = reinterpret_cast<uint8_t*>(grid[0].data());
    FrameNormal = reinterpret_cast<uint8_t*>(grid[1].data());
    // Both pictures share one buffer, so numbering it once serves a drawer that reads either.
    DveFrontMatte = DveShadowBuffer = image.data();
  }
  // The body runs before the vectors are freed, so the globals never point at released memory.
  ~OtherFrame() {
    FrameWidth = w, FrameHeight = h, FramePixelSize = pixels;
    FrameVertice = vertices, FrameNormal = normals, DveFrontMatte = front, DveShadowBuffer = shadow;
  }
};

TEST_F(DveMeshTest, TheQuickGridSnapsInwardAndKeepsItsEdges) {
  OtherFrame frame(720, 486);
  nameThePixels(frame.image.data());
  record();
  DveDrawMeshQuick(1, 12, 0);
  stop();
  const std::vector<Strip> s = strips();
  // The strips start at rows 0, 12 and so on to 480, which makes 41. The last one is short, from
  // 480 to the edge row 485.
  ASSERT_EQ(s.size(), 41u);
  for (size_t k = 0; k < s.size(); ++k) {
    const int32_t yA = int32_t(k) * 12, yB = k == 40 ? 485 : yA + 12;
    ASSERT_EQ(s[k].size(), 61u * 2) << "strip " << k;
    for (size_t p = 0; p < 61; ++p) {
      // Sixty grid columns, 0 to 708, are followed by the edge column 719, although it is no
      // multiple of 12.
      const int32_t x = p == 60 ? 719 : int32_t(p) * 12;
      ASSERT_EQ(s[k][p * 2], std::make_pair(x, yA)) << "strip " << k << " pair " << p;
      ASSERT_EQ(s[k][p * 2 + 1], std::make_pair(x, yB)) << "strip " << k << " pair " << p;
    }
  }
  EXPECT_EQ(count("n3f"), 0u) << "no normals unlit";
}

TEST_F(DveMeshTest, ARectangleNarrowerThanTheStepGivesEdgePairsOnly) {
  nameThePixels(DveFrontMatte);
  DveEdgeMode = 1;
  ChSetValue(channel("object/crop/left"), 13);
  ChSetValue(channel("object/crop/right"), 20);
  ChSetValue(channel("object/crop/bottom"), 5);
  ChSetValue(channel("object/crop/top"), 40);
  record();
  DveDrawMeshQuick(1, 12, 0);
  stop();
  const std::vector<Strip> s = strips();
  // No multiple of 12 lies between columns 13 and 20, so only the two edges remain. Between rows 5
  // and 40 lie 12, 24 and 36, which cut the height into four strips.
  const std::pair<int32_t, int32_t> rows[] = {{5, 12}, {12, 24}, {24, 36}, {36, 40}};
  ASSERT_EQ(s.size(), 4u);
  for (size_t k = 0; k < 4; ++k) {
    EXPECT_EQ(s[k], (Strip{{13, rows[k].first}, {13, rows[k].second}, {20, rows[k].first}, {20, rows[k].second}}))
        << "strip " << k;
  }
  // Lower than a step with no grid row: its bottom and top rows are joined.
  ChSetValue(channel("object/crop/bottom"), 13);
  ChSetValue(channel("object/crop/top"), 20);
  record();
  DveDrawMeshQuick(1, 12, 0);
  stop();
  EXPECT_EQ(strips(), (std::vector<Strip>{{{13, 13}, {13, 20}, {20, 13}, {20, 20}}}));
}

TEST_F(DveMeshTest, FieldsDrawTheRowsOfTheirParity) {
  OtherFrame frame(8, 486);
  nameThePixels(frame.image.data());
  for (int16_t field : {1, 2}) {
    // The parity is asked for, so the test does not fix which field holds the even rows.
    const int32_t parity = IP_Field_Parity(field);
    record();
    DveDrawMeshFields(1, field, 0, 0);
    stop();
    const std::vector<Strip> s = strips();
    // Each field has 243 of the 486 rows, and strips join neighbouring rows of the same field: 242
    // of them.
    ASSERT_EQ(s.size(), 242u) << "field " << field;
    for (size_t k = 0; k < s.size(); ++k) {
      const int32_t yA = parity + 2 * int32_t(k);
      ASSERT_EQ(s[k].front(), std::make_pair(0, yA)) << "field " << field << " strip " << k;
      ASSERT_EQ(s[k][1], std::make_pair(0, yA + 2)) << "field " << field << " strip " << k;
    }
    EXPECT_EQ(s.back()[1].second, parity ? 485 : 484);
  }
  record();
  DveDrawMeshFields(1, 3, 0, 0);
  stop();
  EXPECT_EQ(strips().size(), 485u) << "a frame draws every row";
}

TEST_F(DveMeshTest, TransparentColumnsBreakTheStrips) {
  nameThePixels(DveFrontMatte, 0);
  // Two opaque spots on row 10: columns 20 and 30 to 31.
  for (int32_t x : {20, 30, 31}) DveFrontMatte[(size_t(10) * FrameWidth + size_t(x)) * 4] = 200;
  DveMatteMode = 1;
  record();
  // The drawer returns 1 when it has drawn the whole mesh and 0 when it was interrupted, as the
  // next test expects.
  ASSERT_EQ(DveDrawMeshRefine(1, 0), 1);
  stop();
  const std::vector<Strip> s = strips();
  ASSERT_EQ(s.size(), 4u) << "rows 9-10 and 10-11, two pieces each";
  // The two vertices of a pair share a column, so every second vertex is enough.
  const auto columns = [](const Strip& strip) {
    std::vector<int32_t> c;
    for (size_t i = 0; i < strip.size(); i += 2) c.push_back(strip[i].first);
    return c;
  };
  // A piece reaches one transparent column past the opaque ones on either side: the spot at 20
  // gives 19 to 21, and 30 to 31 gives 29 to 32.
  EXPECT_EQ(columns(s[0]), (std::vector<int32_t>{19, 20, 21}));
  EXPECT_EQ(columns(s[1]), (std::vector<int32_t>{29, 30, 31, 32}));
  EXPECT_EQ(s[0][0].second, 9);
  EXPECT_EQ(s[2][0].second, 10);
  DveMatteMode = 0;
  record();
  DveDrawMeshRefine(1, 0);
  stop();
  EXPECT_EQ(strips().size(), size_t(FrameHeight - 1)) << "without a matte every row is one strip";
}

TEST_F(DveMeshTest, AnInterruptedRefineDrawsNothing) {
  nameThePixels(DveFrontMatte);
  pen({{100, 100, 900}});
  record();
  EXPECT_EQ(DveDrawMeshRefine(1, 1), 0);
  stop();
  // The interruption must come before the first strip is opened, not halfway through the mesh.
  EXPECT_EQ(count("bgnqstrip"), 0u);
  ASSERT_FALSE(calls.empty());
  EXPECT_EQ(calls.back().name, "lmcolor");
  EXPECT_EQ(calls.back().args.at(0), 0) << "the material colour mode back to colour";
}

TEST_F(DveMeshTest, TheLightingModeChoosesTheMaterialColourMode) {
  nameThePixels(DveFrontMatte);
  for (int32_t lighting : {1, 2}) {
    record();
    DveDrawMeshQuick(1, 12, lighting);
    stop();
    std::vector<double> modes;
    for (const auto& c : calls)
      if (c.name == "lmcolor") modes.push_back(c.args.at(0));
    // Exactly two calls are allowed, one choosing the mode for the lighting and one setting it
    // back to 0.
    EXPECT_EQ(modes, (std::vector<double>{lighting == 1 ? 5.0 : 3.0, 0.0})) << "lighting " << lighting;
    EXPECT_EQ(count("n3f"), count("v3f")) << "a normal before each lit vertex";
  }
}

TEST_F(DveMeshTest, ClippingNarrowsAFlatPlaneSeenInPart) {
  nameThePixels(DveFrontMatte);
  DveClippingMode = 1;
  ChSetValue(channel("camera/position/x"), 30);
  ChSetValue(channel("camera/position/z"), 40);
  ChSetValue(channel("camera/interest/x"), 30);
  // The bounds depend on the camera's matrix and plane, so the camera is set up after its channels
  // have changed and before the bounds are asked for.
  DveSetupCamera(0);
  ChCameraSetup(DveCameras[0]);
  DveComputeAxes();
  float plane[4];
  std::copy_n(DveCameras[0]->plane, 4, plane);
  int16_t left, right, bottom, top;
  DveMeshBounds(1, 0, &left, &right, &bottom, &top);
  // The pixel centres the camera sees, projected here through its matrix.
  int32_t minX = FrameWidth, maxX = -1, minY = FrameHeight, maxY = -1;
  for (int32_t y = 0; y < FrameHeight; ++y)
    for (int32_t x = 0; x < FrameWidth; ++x) {
      // Pixel centres lie half a unit off the whole numbers about the middle: at width 720, column
      // 0 is at -359.5 and column 719 at 359.5.
      const float p[3] = {float(x - FrameWidth / 2) + 0.5f, float(y - FrameHeight / 2) + 0.5f, 0};
      float sx, sy;
      if (!ChProjectPoint(p, DveCameras[0]->matrix, &sx, &sy)) continue;
      minX = std::min(minX, x), maxX = std::max(maxX, x), minY = std::min(minY, y), maxY = std::max(maxY, y);
    }
  // Without this the containment checks below would also pass for bounds that were not narrowed.
  ASSERT_GT(minX, 0) << "the camera sees only a part";
  EXPECT_LE(left, minX);
  EXPECT_GE(right, maxX);
  EXPECT_LE(bottom, minY);
  EXPECT_GE(top, maxY);
  EXPECT_GT(left, 0);
  EXPECT_LE(left, minX);
  // At most two columns of slack are allowed, so bounds that are merely wide enough do not pass.
  EXPECT_GE(left, minX - 2);
  EXPECT_EQ(right, FrameWidth - 1);
  for (int i = 0; i < 4; ++i) EXPECT_FLOAT_EQ(DveCameras[0]->plane[i], plane[i]) << "the working plane is put back";
  // Displacement on: never clipped.
  DveDisplacementMode = 1;
  DveMeshBounds(1, 0, &left, &right, &bottom, &top);
  EXPECT_EQ(left, 0);
  DveDisplacementMode = 0;
}

TEST_F(DveMeshTest, RandomCropsAndCamerasStayInsideTheGrids) {
  nameThePixels(DveFrontMatte);
  nameThePixels(DveShadowBuffer, 0);
  // The fixed seed makes a failing round repeat exactly.
  std::mt19937 random(101);
  std::uniform_real_distribution<float> any(-3000, 3000);
  std::uniform_int_distribution<int> coin(0, 1), step(2, 50);
  DveClippingMode = 1;
  for (int k = 0; k < 60; ++k) {
    DveEdgeMode = coin(random);
    DveMatteMode = coin(random);
    for (const char* name : {"object/crop/left", "object/crop/right", "object/crop/bottom", "object/crop/top"})
      ChSetValue(channel(name), any(random));
    for (const char* name : {"camera/position/x", "camera/position/y", "camera/position/z", "camera/interest/x",
                             "object/rotate/x", "object/rotate/y", "object/translate/z", "object/scale/x",
                             "object/shadow/rotate/z"})
      ChSetValue(channel(name), any(random));
    DveSetupCamera(0);
    ChCameraSetup(DveCameras[0]);
    DveComputeAxes();
    record();
    DveDrawMeshQuick(k % 2, int16_t(step(random)), 0);
    DveDrawMeshRefine(k % 2, 0);
    // The field runs through 1, 2 and 3 while the first argument alternates, so all six pairings
    // occur ten times in the 60 rounds.
    DveDrawMeshFields(k % 2, int16_t(1 + k % 3), 0, 0);
    stop();
    // Any colour that is not the number of a pixel decodes to a row at or beyond FrameHeight, and
    // the row check catches it.
    for (const Strip& s : strips())
      for (const auto& [x, y] : s) {
        ASSERT_GE(x, 0);
        ASSERT_LT(x, FrameWidth);
        ASSERT_GE(y, 0);
        ASSERT_LT(y, FrameHeight);
      }
  }
}

}  // namespace
