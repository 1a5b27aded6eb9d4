// Geometry imports: face, polyhedron, Wavefront and paint geometry files become one new axis
// holding one new geometry node; readers stop at a foreign record; bad files raise errors.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "action/imports.h"
#include "action/text3d.h"
#include "base/error.h"
#include "channels/crv.h"
#include "channels/math.h"
#include "paint/paint.h"
#include "paint/stroke.h"
#include "paint/stroke_list.h"
#include "paint/stroke_text.h"
#include "render/geFace.h"
#include "render/gePHedron.h"
#include "scene/coDatabase.h"
#include "scene/coFaceList.h"
#include "scene/coNodeIO.h"
#include "scene/coPHedraList.h"
#include "tests/action/nodes_fixture.h"

namespace {

// Fixture that gives each test a scratch directory and points both import directories at it, so
// the imports can be called with bare names. The globals changed by the tests are saved in SetUp
// and put back in TearDown; a test that changes another global must restore it itself.
class ActionImportsTest : public ActionNodesFixture {
 protected:
  std::filesystem::path dir;
  char savedImport[ActionDirectorySize] = {}, savedGeometry[PaintDirectorySize] = {};
  int32_t savedFormat = 0, savedSmooth = 0, savedFit = 0;
  int16_t savedHeight = 0;

  void SetUp() override {
    ActionNodesFixture::SetUp();
    // Process id and test name together keep test processes running side by side out of each
    // other's files.
    dir = std::filesystem::temp_directory_path() /
          ("zelko_imports_" + std::to_string(::getpid()) + "_" +
           ::testing::UnitTest::GetInstance()->current_test_info()->name());
    std::filesystem::create_directories(dir);
    // Both directories have to be saved before the snprintf calls below overwrite them. The copies
    // take the whole arrays, not just the text up to the terminator.
    std::memcpy(savedImport, ActionImportDirectory, sizeof savedImport);
    std::memcpy(savedGeometry, GeometryDirectory, sizeof savedGeometry);
    std::snprintf(ActionImportDirectory, sizeof ActionImportDirectory, "%s", dir.c_str());
    std::snprintf(GeometryDirectory, sizeof GeometryDirectory, "%s", dir.c_str());
    savedFormat = ActionGeomFormat, savedSmooth = ActionPolySmoothMode, savedFit = ActionPolyFitMode;
    savedHeight = int16_t(FrameHeight);
  }
  void TearDown() override {
    std::memcpy(ActionImportDirectory, savedImport, sizeof savedImport);
    std::memcpy(GeometryDirectory, savedGeometry, sizeof savedGeometry);
    ActionGeomFormat = savedFormat, ActionPolySmoothMode = savedSmooth, ActionPolyFitMode = savedFit;
    // ActionPolyExtension follows ActionGeomFormat only through this call. Restoring the format
    // alone would leave the next test with the extension of the last format used here.
    ActionGeomFormatChange();
    FrameHeight = savedHeight;
    std::filesystem::remove_all(dir);
    ActionNodesFixture::TearDown();
  }

  // The caller closes the file, and must do so before importing it, or the buffered text may not
  // be on disk yet.
  FILE* Create(const std::string& file) { return std::fopen((dir / file).c_str(), "w"); }

  // A closed square face of side `size`.
  static geFace* Square(float size) {
    // The curve is closed, so the four corners are listed once and the first is not repeated at
    // the end.
    CurveStruct* curve = CrvBeginClosed(BEZLIN, 2);
    const float points[4][2] = {{0, 0}, {size, 0}, {size, size}, {0, size}};
    for (const float* p : points) CrvAddPt(curve, 0, p, p, p);
    CrvEnd(curve);
    geFace* face = geFaceBeginNew();
    geFaceAddCurve(face, curve, 0, 0);
    geFaceEndNew(face);
    return face;
  }

  // A triangle polyhedron whose largest coordinate is `size`.
  static gePHedron* Triangle(float size) {
    gePHedron* ph = gePHedronBeginNew();
    // The y extent is half of x, which makes x the largest coordinate: Triangle(5) has the corners
    // (0, 0, 0), (5, 0, 0) and (0, 2.5, 0).
    const MathVector v[3] = {{0, 0, 0}, {size, 0, 0}, {0, size / 2, 0}};
    gePHedronAddVertices(ph, 3, v);
    const int32_t index[3] = {0, 1, 2};
    gePHedronIndexAddPolygon(ph, 3, index, nullptr, nullptr, -1, 1);
    gePHedronEndNew(ph);
    return ph;
  }

  // The axes added by an import and their one child each.
  struct Added {
    CoNode* axis;
    CoNode* child;
  };
  // Takes the axis count from before the import and treats the last axis listed as the new one. If
  // the count did not grow by exactly one, both pointers are null, so callers should check child
  // before using it.
  Added OnlyNewAxis(size_t axesBefore) {
    const std::vector<CoNode*> axes = OfType(CO_NODE_AXIS);
    // EXPECT rather than ASSERT, because gtest's ASSERT macros return without a value and do not
    // compile in a function that returns one.
    EXPECT_EQ(axes.size(), axesBefore + 1);
    if (axes.size() != axesBefore + 1) return {nullptr, nullptr};
    CoNode* axis = axes.back();
    EXPECT_EQ(CoNodeGetNumChildren(axis), 1);
    return {axis, CoNodeGetChild(axis, 0)};
  }

  // Runs one import and gives the number of the error it raised, or 0 when it returned normally.
  // The name is copied first because the imports take a writable char*, which a string literal
  // cannot be passed as. Exceptions other than ErrorUnwind pass through and fail the test.
  static int32_t Thrown(void (*import)(char*), const char* name) {
    char buffer[LibraryPathSize];
    std::snprintf(buffer, sizeof buffer, "%s", name);
    try {
      import(buffer);
    } catch (const ErrorUnwind& e) {
      return e.number;
    }
    return 0;
  }
};

TEST_F(ActionImportsTest, FaceFileStopsAtForeignRecordAndNamesNodeFromCounter) {
  FILE* f = Create("shapes.face");
  for (float size : {10.0f, 20.0f}) {
    std::fputs("Face\n", f);
    geFace* face = Square(size);
    geFaceWrite(f, face);
    geFaceDispose(face);
  }
  // The data after this tag is a valid face, so only the tag can stop the reader. If tags were
  // ignored, the list would hold 3 faces instead of 2.
  std::fputs("Polyhedron\n", f);
  geFace* third = Square(30.0f);
  geFaceWrite(f, third);
  geFaceDispose(third);
  std::fclose(f);

  const size_t axes = OfType(CO_NODE_AXIS).size();
  // Read before the import, which names the node with the current value and then advances the
  // counter: at 4, the node is numbered 4 and the counter ends at 5.
  const int16_t counter = ActionFaceCounter;
  EXPECT_EQ(Thrown(ActionImportFaceFile, "shapes"), 0);
  const Added added = OnlyNewAxis(axes);
  ASSERT_NE(added.child, nullptr);
  EXPECT_EQ(Numbered(added.child, "face"), counter);
  EXPECT_EQ(ActionFaceCounter, counter + 1);
  const CoFaceList* list = CoFaceListGet(added.child);
  ASSERT_NE(list, nullptr);
  EXPECT_EQ(list->count, 2);
}

TEST_F(ActionImportsTest, SystemPolyhedronFileByFormatExtension) {
  FILE* f = Create("mesh.poly");
  for (int i = 0; i < 2; ++i) {
    std::fputs("Polyhedron\n", f);
    gePHedron* ph = Triangle(5.0f);
    gePHedronWrite(f, ph);
    gePHedronDispose(ph);
  }
  std::fclose(f);
  // The same base name with the other format's extension must not be what is read.
  std::fclose(Create("mesh.obj"));

  ActionGeomFormat = ActionGeomPoly;
  ActionGeomFormatChange();
  EXPECT_STREQ(ActionPolyExtension, "poly");
  const size_t axes = OfType(CO_NODE_AXIS).size();
  const int16_t counter = ActionPolyhedraCounter;
  EXPECT_EQ(Thrown(ActionImportPolyFile, "mesh"), 0);
  const Added added = OnlyNewAxis(axes);
  ASSERT_NE(added.child, nullptr);
  EXPECT_EQ(Numbered(added.child, "poly"), counter);
  ASSERT_NE(CoPHListGet(added.child), nullptr);
  EXPECT_EQ(CoPHListGet(added.child)->count, 2);
  // Fitting applies to Wavefront and Inventor only: the text polyhedra keep their size.
  MathVector* v = nullptr;
  int32_t n = 0;
  gePHedronGetVertices(CoPHListGet(added.child)->items[0], &v, &n);
  ASSERT_EQ(n, 3);
  // Vertex 1 is the (size, 0, 0) corner of Triangle, so its x would show any scaling.
  EXPECT_FLOAT_EQ(v[1].x, 5.0f);

  ActionGeomFormat = ActionGeomInventor;
  ActionGeomFormatChange();
  EXPECT_STREQ(ActionPolyExtension, "iv");
}

TEST_F(ActionImportsTest, WavefrontFitsLargestCoordinateToFrameHeight) {
  FILE* f = Create("tri.obj");
  // Face indices in Wavefront files start at 1, so this face uses all three positions. The largest
  // coordinate is 10.
  std::fputs("v 0 0 0\nv 10 0 0\nv 0 5 0\nf 1 2 3\n", f);
  std::fclose(f);
  FrameHeight = 486;
  ActionGeomFormat = ActionGeomWavefront;
  ActionGeomFormatChange();
  ActionPolyFitMode = 1;
  const size_t axes = OfType(CO_NODE_AXIS).size();
  EXPECT_EQ(Thrown(ActionImportPolyFile, "tri"), 0);
  const Added added = OnlyNewAxis(axes);
  ASSERT_NE(CoPHListGet(added.child), nullptr);
  const CoPHList* list = CoPHListGet(added.child);
  MathVector lo{}, hi{};
  gePHedronListBoundingBox(list->items, list->count, &lo, &hi);
  // 218.7 is 0.45 of the frame height of 486 set above, up from 10 in the file. Taking the maximum
  // over the three axes keeps the check independent of which axis holds it.
  EXPECT_NEAR(std::max({hi.x, hi.y, hi.z}), 218.7f, 1e-3f);
}

// Models some of whose shapes or groups give no polygon: those polyhedra are left out of the
// new list (no node when none is left), and the saved scene reads back whole.
TEST_F(ActionImportsTest, ShapesWithoutPolygonsAreLeftOutAndTheSavedSceneReadsBack) {
  // One face over four positions gives the single polyhedron expected to remain. Position 9, used
  // by a case below, does not exist here.
  const char* const kQuad = "v 0 0 0\nv 10 0 0\nv 10 10 0\nv 0 10 0\nf 1 2 3 4\n";
  // The Separator is left open on purpose: each Inventor case appends its shapes and the closing
  // brace.
  const char* const kIvPoints =
      "#Inventor V2.1 ascii\n\n"
      "Separator {\n Coordinate3 { point [ 0 0 0, 10 0 0, 10 10 0, 0 10 0 ] }\n";
  const struct {
    const char* what;
    int32_t format;
    const char* extension;
    std::string text;
    int32_t items;  // in the new list; 0 for no node
  } cases[] = {
      {"faces without positions", ActionGeomWavefront, "obj", "f 1 2 3\n", 0},
      // The reset of the missing corner repeats a corner: the group's one triangle goes.
      {"a group whose face names a missing position", ActionGeomWavefront, "obj",
       std::string(kQuad) + "s 1\nf 1 2 9\n", 1},
      {"a line face set", ActionGeomInventor, "iv",
       std::string(kIvPoints) +
           " FaceSet { numVertices [ 4 ] }\n Separator { FaceSet { numVertices [ 2 ] } }\n}\n",
       1},
      {"an empty indexed face set", ActionGeomInventor, "iv",
       std::string(kIvPoints) +
           " IndexedFaceSet { coordIndex [ 0, 1, 2, 3, -1 ] }\n IndexedFaceSet { coordIndex [ ] }\n}\n",
       1},
  };
  // Gives the polyhedron count of each list node in database order, so comparing two results
  // checks both the number of lists and their sizes.
  const auto listsOf = [](CoDatabase* database) {
    std::vector<int32_t> counts;
    for (int32_t i = 0; i < CoDatabaseGetSize(database); ++i)
      if (CoNodeGetType(CoDatabaseGetNode(database, i)) == CO_NODE_PHLIST)
        counts.push_back(CoPHListGet(CoDatabaseGetNode(database, i))->count);
    return counts;
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // Clears the previous case's nodes; the checks for exactly one list, or none, depend on it.
    CoEditorDoDeleteAll(ActionEditor, 0);
    ActionGeomFormat = c.format;
    ActionGeomFormatChange();
    FILE* f = Create(std::string("model.") + c.extension);
    std::fputs(c.text.c_str(), f);
    std::fclose(f);
    const int32_t nodes = CoDatabaseGetSize(Scene());
    EXPECT_EQ(Thrown(ActionImportPolyFile, "model"), 0);
    const std::vector<CoNode*> lists = OfType(CO_NODE_PHLIST);
    if (c.items == 0) {
      // The total is compared as well as the lists, so an axis left behind without a child would
      // also be caught.
      EXPECT_EQ(CoDatabaseGetSize(Scene()), nodes);
      EXPECT_TRUE(lists.empty());
      continue;
    }
    ASSERT_EQ(lists.size(), 1u);
    const CoPHList* list = CoPHListGet(lists[0]);
    ASSERT_EQ(list->count, c.items);
    for (int32_t i = 0; i < list->count; ++i) {
      EXPECT_GT(list->items[i]->numPolygons, 0) << i;
      EXPECT_GT(list->items[i]->numVertices, 0) << i;
    }

    const std::string path = (dir / "scene.nodes").string();
    EXPECT_EQ(CoNodeSaveFile(path.c_str(), CoDatabaseGetRoot(Scene())), 1);
    // Reading into a separate database leaves the scene intact for the comparison.
    CoDatabase* back = CoDatabaseAllocate();
    EXPECT_EQ(CoNodeReadFile(path.c_str(), back), 1) << CoNodeReadGetError();
    EXPECT_EQ(CoDatabaseGetSize(back), CoDatabaseGetSize(Scene()));
    EXPECT_EQ(listsOf(back), listsOf(Scene()));
    CoDatabaseDispose(&back);
  }
}

TEST_F(ActionImportsTest, PaintGeometryKeepsOnlyPolygonStrokes) {
  FILE* f = Create("shape.geom");
  // The second number is the version: 4 is accepted here, while FilesThatGiveNoNode expects 5 to
  // be refused.
  std::fputs("64255 4\n", f);
  PaintStroke* strokes = nullptr;
  // A brush stroke ahead of the two polygons. The import must skip it and carry on, giving 2 faces
  // from 3 strokes.
  ASSERT_NE(p_addStroke(&strokes, 0, 0, 2, 0, 0, 0, nullptr, nullptr), nullptr);
  for (int k = 0; k < 2; ++k) {
    PaintStroke* polygon = p_addStroke(&strokes, 5, 0, 4, 0, 0, 0, nullptr, nullptr);
    ASSERT_NE(polygon, nullptr);
    // The loop below writes the points as floats, so the point type is checked before the cast.
    ASSERT_EQ(polygon->data_points_type, 0);
    polygon->pointCount = 4;
    const float square[4][2] = {{0, 0}, {8, 0}, {8, 8}, {0, 8}};
    for (int which = 0; which < 3; ++which) {
      float* points = static_cast<float*>(*p_strokeArray(polygon, which));
      for (int i = 0; i < 4; ++i) {
        // Points lie data_points_size floats apart, with x first and y next. The second square is
        // shifted by 20, spanning x from 20 to 28 against 0 to 8 for the first.
        points[i * polygon->data_points_size] = square[i][0] + 20.0f * k;
        points[i * polygon->data_points_size + 1] = square[i][1];
      }
    }
  }
  p_writeStrokes(f, strokes);
  p_disposeAllStrokes(&strokes, 0);
  std::fclose(f);

  const size_t axes = OfType(CO_NODE_AXIS).size();
  // Paint imports number their nodes from the same counter as face files.
  const int16_t counter = ActionFaceCounter;
  EXPECT_EQ(Thrown(ActionImportPaintFile, "shape"), 0);
  const Added added = OnlyNewAxis(axes);
  ASSERT_NE(CoFaceListGet(added.child), nullptr);
  EXPECT_EQ(Numbered(added.child, "face"), counter);
  EXPECT_EQ(CoFaceListGet(added.child)->count, 2);
}

TEST_F(ActionImportsTest, FilesThatGiveNoNode) {
  // A Wavefront file without faces: nothing at all.
  FILE* f = Create("empty.obj");
  std::fputs("v 0 0 0\n", f);
  std::fclose(f);
  // A paint geometry file whose only stroke is a brush stroke: error 460.
  f = Create("brush.geom");
  std::fputs("64255 4\n", f);
  PaintStroke* strokes = nullptr;
  ASSERT_NE(p_addStroke(&strokes, 0, 0, 2, 0, 0, 0, nullptr, nullptr), nullptr);
  p_writeStrokes(f, strokes);
  p_disposeAllStrokes(&strokes, 0);
  std::fclose(f);
  // A paint geometry file of a newer version: error 400.
  f = Create("newer.geom");
  std::fputs("64255 5\n", f);
  std::fclose(f);

  // The polyhedron import picks the extension from the format, so "empty" finds empty.obj only
  // after this.
  ActionGeomFormat = ActionGeomWavefront;
  ActionGeomFormatChange();
  const struct {
    void (*import)(char*);
    const char* name;
    // 0 means the import returns quietly, and -1 accepts whatever non-zero number is raised.
    int32_t error;
  } cases[] = {
      {ActionImportPolyFile, "empty", 0},
      {ActionImportPaintFile, "brush", 460},
      {ActionImportPaintFile, "newer", 400},
      {ActionImportFaceFile, "missing", -1},       // cannot be opened
      {ActionImportFaceFile, "../escape", 462},    // leaves the import directory
  };
  for (const auto& c : cases) {
    // Counted afresh for each case, so a failed import that leaves part of its nodes in the scene
    // is reported under its own name.
    const int32_t nodes = CoDatabaseGetSize(Scene());
    const int32_t error = Thrown(c.import, c.name);
    if (c.error < 0) EXPECT_NE(error, 0) << c.name;
    else EXPECT_EQ(error, c.error) << c.name;
    EXPECT_EQ(CoDatabaseGetSize(Scene()), nodes) << c.name;
  }
}

}  // namespace
