/*
 * Feeds Inventor scene texts, and the sample scenes installed on the platform, through
 * gePHedronReadInventor and checks the polyhedra that come back. A test builds a Scene, whose
 * constructor runs the import, and then compares the list's count, points, normals and index lists
 * with expected values. One test holds the Wavefront reader against this one on the same cube. The
 * parameterised suite at the end takes its paths from a directory scan, so its size depends on the
 * machine.
 */
#include "render/geIVConvert.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "render/geWFConvert.h"
#include "tests/render/polyhedra.h"

using polyhedra::TextFile;
using polyhedra::VertexIndices;

namespace {

using Polygons = std::vector<std::vector<int32_t>>;

struct Scene : polyhedra::ModelImport {
  explicit Scene(const std::string& text) : ModelImport(gePHedronReadInventor, text) {}
  explicit Scene(FILE* file) : ModelImport(gePHedronReadInventor, file) {}
};

// The lists keep the polygon order and the corner each polygon starts at, so comparing them also
// catches a rotated or reversed polygon.
Polygons PolygonsOf(const gePHedron* ph) {
  Polygons out;
  for (int32_t p = 0; p < ph->numPolygons; ++p) out.push_back(VertexIndices(ph->polygons[p]));
  return out;
}

// A header and the points 0..n-1 at (i, i*i, 0), on a convex curve, then the body.
std::string WithPoints(int n, const std::string& body) {
  // For n = 3 this writes 0 0 0, then 1 1 0, then 2 4 0. No three of the points lie on one line,
  // so a polygon taking its corners in index order is convex and has an area.
  std::string points;
  for (int i = 0; i < n; ++i) points += std::to_string(i) + " " + std::to_string(i * i) + " 0,\n";
  return "#Inventor V2.1 ascii\n\nSeparator {\n  Coordinate3 { point [\n" + points + "] }\n" + body + "\n}\n";
}

}  // namespace

TEST(Inventor, PolygonRulesOfTheFiveShapes) {
  struct Case {
    const char* what;
    // Serves twice: as the number of points WithPoints writes and as the vertex count expected
    // back. A quad mesh case that brings its own Coordinate3 must therefore list exactly as many
    // points.
    int points;
    std::string body;
    Polygons polygons;
  };
  // Every second triangle of a strip is reversed to keep one facing: the strip 10 to 14 gives 11,
  // 12, 13 as 13, 12, 11. Polygons reaching outside the points are dropped one by one: with
  // startIndex -2 the first strip covers -2 to 1 and loses both triangles, while the second still
  // starts at 2 and gives 2, 3, 4. The last mesh would need point 5 of 0 to 4, so its polyhedron
  // has points but no polygon.
  const Case cases[] = {
      {"face set 4, 3", 7, "FaceSet { numVertices [ 4, 3 ] }", {{0, 1, 2, 3}, {4, 5, 6}}},
      {"face set -1 takes all points", 5, "FaceSet { numVertices -1 }", {{0, 1, 2, 3, 4}}},
      {"face set default", 4, "FaceSet { }", {{0, 1, 2, 3}}},
      {"indexed face set", 6, "IndexedFaceSet { coordIndex [ 0, 1, 2, -1, 3, 4, 5, 2, -1 ] }", {{0, 1, 2}, {3, 4, 5, 2}}},
      {"coordIndex without a final -1 loses its last polygon", 6,
       "IndexedFaceSet { coordIndex [ 0, 1, 2, -1, 3, 4, 5 ] }", {{0, 1, 2}}},
      {"strip 10 to 14", 15, "TriangleStripSet { startIndex 10 numVertices 5 }", {{10, 11, 12}, {13, 12, 11}, {12, 13, 14}}},
      {"two strips, the second after the first", 7, "TriangleStripSet { numVertices [ 3, 4 ] }",
       {{0, 1, 2}, {3, 4, 5}, {6, 5, 4}}},
      {"indexed strips", 6, "IndexedTriangleStripSet { coordIndex [ 5, 4, 3, 2, -1, 0, 1, 2, -1 ] }",
       {{5, 4, 3}, {2, 3, 4}, {0, 1, 2}}},
      {"quad mesh", 6,
       "Coordinate3 { point [ 0 0 0, 1 0 0, 0 1 0, 1 1 0, 0 2 0, 1 2 0 ] }\n"
       "QuadMesh { verticesPerColumn 3 verticesPerRow 2 }",
       {{0, 1, 3, 2}, {2, 3, 5, 4}}},
      {"index past the points drops its polygon", 6,
       "IndexedFaceSet { coordIndex [ 0, 1, 9, -1, 3, 4, 5, -1, 0, -7, 1, 2, -1 ] }", {{3, 4, 5}}},
      {"face set past the points", 6, "FaceSet { numVertices [ 4, 4 ] }", {{0, 1, 2, 3}}},
      {"strip past the points", 4, "TriangleStripSet { numVertices 6 }", {{0, 1, 2}, {3, 2, 1}}},
      {"strip before the first point", 5, "TriangleStripSet { startIndex -2 numVertices [ 4, 3 ] }", {{2, 3, 4}}},
      {"quad mesh from its startIndex", 5,
       "Coordinate3 { point [ 9 9 9, 0 0 0, 1 0 0, 0 1 0, 1 1 0 ] }\n"
       "QuadMesh { startIndex 1 verticesPerColumn 2 verticesPerRow 2 }",
       {{1, 2, 4, 3}}},
      {"quad mesh larger than the points", 5,
       "Coordinate3 { point [ 9 9 9, 0 0 0, 1 0 0, 0 1 0, 1 1 0 ] }\n"
       "QuadMesh { startIndex 2 verticesPerColumn 2 verticesPerRow 2 }",
       {}},
  };
  for (const Case& c : cases) {
    Scene scene(WithPoints(c.points, c.body));
    ASSERT_EQ(scene.count, 1) << c.what;
    const gePHedron* ph = scene[0];
    EXPECT_EQ(ph->numVertices, c.points) << c.what;
    EXPECT_EQ(PolygonsOf(ph), c.polygons) << c.what;
    EXPECT_EQ(ph->info & BEING_BUILT, 0) << c.what;
    EXPECT_EQ(ph->numVertexNormals, 0) << c.what;
  }
}

TEST(Inventor, TransformsMovePointsAndTurnNormalsUnnormalised) {
  // The transform written last reaches a point first. Point 1 0 0 becomes 2 0 0 by the scale, 0 2
  // 0 by the turn and 10 2 0 by the translation; in the opposite order the 10 would be scaled and
  // turned as well.
  const std::string text =
      "#Inventor V2.1 ascii\n"
      "Separator {\n"
      "  Translation { translation 10 0 0 }\n"
      "  Transform { rotation 0 0 1 1.5707963 scaleFactor 2 2 2 }\n"
      "  Coordinate3 { point [ 1 0 0, 0 1 0, 0 0 1 ] }\n"
      "  Normal { vector [ 1 0 0, 0 1 0, 0 0 1 ] }\n"
      "  FaceSet { numVertices 3 }\n"
      "}\n"
      "Separator { Coordinate3 { point [ 0 0 0, 1 0 0, 0 1 0 ] } FaceSet { } }\n";
  Scene scene(text);
  ASSERT_EQ(scene.count, 2);
  const gePHedron* ph = scene[0];
  // Scaled by 2, turned 90 degrees about z, then moved 10 along x.
  const std::vector<MathVector> points = {{10, 2, 0}, {8, 0, 0}, {10, 0, 2}};
  // Normals take the scale and the turn but not the move, and keep the length they end with: 1 0 0
  // becomes 0 2 0, where a normalising reader would give 0 1 0.
  const std::vector<MathVector> normals = {{0, 2, 0}, {-2, 0, 0}, {0, 0, 2}};
  ASSERT_EQ(ph->numVertices, 3);
  ASSERT_EQ(ph->numVertexNormals, 3);
  for (int i = 0; i < 3; ++i) {
    EXPECT_NEAR(ph->vertices[i].x, points[size_t(i)].x, 1e-5) << i;
    EXPECT_NEAR(ph->vertices[i].y, points[size_t(i)].y, 1e-5) << i;
    EXPECT_NEAR(ph->vertices[i].z, points[size_t(i)].z, 1e-5) << i;
    EXPECT_NEAR(ph->vertexNormals[i].x, normals[size_t(i)].x, 1e-5) << i;
    EXPECT_NEAR(ph->vertexNormals[i].y, normals[size_t(i)].y, 1e-5) << i;
    EXPECT_NEAR(ph->vertexNormals[i].z, normals[size_t(i)].z, 1e-5) << i;
  }
  EXPECT_EQ(polyhedra::NormalIndices(ph->polygons[0]), (std::vector<int32_t>{0, 1, 2}));
  EXPECT_NE(ph->info & HAS_EXPLICIT_VNORMALS, 0);
  // The separator kept the transform to itself.
  EXPECT_EQ(scene[1]->vertices[1].x, 1);
  EXPECT_EQ(scene[1]->numVertexNormals, 0);
}

TEST(Inventor, ShapesComeByTypeEachWithTheCoordinatesInEffect) {
  // A Group leaves its coordinates in effect for what follows, while a Separator restores the
  // earlier ones. So the FaceSet after the group starts at 5 5 5, and the quad mesh needs USE pts
  // to get the first four points back. A Switch with whichChild -1 takes none of its children, and
  // with 1 it takes the second.
  const std::string text =
      "#Inventor V2.1 ascii\n"
      "Separator {\n"
      "  DEF pts Coordinate3 { point [ 0 0 0, 1 0 0, 0 1 0, 1 1 0 ] }\n"
      "  IndexedFaceSet { coordIndex [ 0, 1, 3, -1 ] }\n"
      "  Group { Coordinate3 { point [ 5 5 5, 6 5 5, 6 6 5 ] } }\n"
      "  FaceSet { numVertices 3 }\n"
      "  Switch { whichChild -1 FaceSet { } }\n"
      "  Switch { whichChild 1 QuadMesh { } Separator { USE pts QuadMesh { verticesPerRow 2 verticesPerColumn 2 } } }\n"
      "  ShapeKit { coordinate3 Coordinate3 { point [ 0 0 7, 1 0 7, 0 1 7 ] } shape FaceSet { numVertices 3 } }\n"
      "}\n";
  Scene scene(text);
  ASSERT_EQ(scene.count, 4);
  // Face sets first (the group's coordinates are in effect at the first), then the indexed
  // face set, then the quad mesh behind the switch.
  EXPECT_EQ(scene[0]->vertices[0].x, 5);
  EXPECT_EQ(scene[1]->vertices[0].z, 7) << "the node kit's shape";
  EXPECT_EQ(PolygonsOf(scene[2]), (Polygons{{0, 1, 3}}));
  EXPECT_EQ(scene[2]->numVertices, 4);
  EXPECT_EQ(PolygonsOf(scene[3]), (Polygons{{0, 1, 3, 2}}));
  EXPECT_EQ(scene[3]->vertices[0].x, 0);
}

TEST(Inventor, NormalIndicesOfIndexedFaceSets) {
  // normalIndex runs in step with coordIndex, separators included. In the first set the corners of
  // polygon 1 sit at entries 4 to 6, but the list ends after entry 5, so that polygon goes without
  // normals, and so does polygon 2 behind it.
  const std::string text = WithPoints(6,
      "Normal { vector [ 0 0 1, 0 0 -1 ] }\n"
      "IndexedFaceSet { coordIndex [ 0, 1, 2, -1, 3, 4, 5, -1, 0, 2, 4, -1 ]\n"
      "                 normalIndex [ 1, 1, 1, -1, 0, 0 ] }\n"
      "IndexedFaceSet { coordIndex [ 0, 1, 2, -1, 2, 3, 4, -1 ] normalIndex [ 0, 5, 0, -1, 1, 1, 1, -1 ] }\n"
      "IndexedFaceSet { coordIndex [ 0, 1, 2, -1 ] }\n");
  Scene scene(text);
  ASSERT_EQ(scene.count, 3);
  const gePHedron* ph = scene[0];
  ASSERT_EQ(ph->numPolygons, 3);
  EXPECT_EQ(ph->polygons[0]->hasVertexNormals, 1);
  EXPECT_EQ(polyhedra::NormalIndices(ph->polygons[0]), (std::vector<int32_t>{1, 1, 1}));
  EXPECT_EQ(ph->polygons[1]->hasVertexNormals, 0) << "past the short normalIndex";
  EXPECT_EQ(ph->polygons[2]->hasVertexNormals, 0);
  // A bad index costs more than a missing one: the whole polygon is dropped, not just its normals.
  EXPECT_EQ(PolygonsOf(scene[1]), (Polygons{{2, 3, 4}})) << "normal index 5 names no normal";
  EXPECT_EQ(scene[2]->polygons[0]->hasVertexNormals, 0) << "empty normalIndex";
}

TEST(Inventor, CubeAsSceneAndAsObjGivesTheSamePolygons) {
  std::string points, indices, obj;
  for (const MathVector& v : polyhedra::CubeCorners()) {
    points += std::to_string(int(v.x)) + " " + std::to_string(int(v.y)) + " " + std::to_string(int(v.z)) + ",\n";
    obj += "v " + std::to_string(int(v.x)) + " " + std::to_string(int(v.y)) + " " + std::to_string(int(v.z)) + "\n";
  }
  for (const auto& face : polyhedra::CubeFaces()) {
    obj += "f";
    for (int32_t i : face) {
      indices += std::to_string(i) + ", ";
      obj += " " + std::to_string(i + 1);
    }
    indices += "-1,\n";
    obj += "\n";
  }
  Scene scene("#Inventor V2.1 ascii\nSeparator { Coordinate3 { point [\n" + points +
              "] }\nIndexedFaceSet { coordIndex [\n" + indices + "] } }\n");
  TextFile objFile(obj);
  int32_t count = 0;
  gePHedron** fromObj = gePHedronReadWavefront(objFile.get(), &count);
  ASSERT_EQ(count, 1);
  ASSERT_EQ(scene.count, 1);
  EXPECT_EQ(PolygonsOf(scene[0]), PolygonsOf(fromObj[0]));
  EXPECT_EQ(memcmp(scene[0]->vertices, fromObj[0]->vertices, 8 * sizeof(MathVector)), 0);
  for (int32_t p = 0; p < 6; ++p) EXPECT_EQ(memcmp(&scene[0]->polygons[p]->normal, &fromObj[0]->polygons[p]->normal, sizeof(MathVector)), 0);
  polyhedra::DisposeList(fromObj, count);
}

TEST(Inventor, UnreadableScenesGiveNothing) {
  struct Case {
    const char* what;
    std::string text;
  };
  const Case cases[] = {
      {"no header", "Separator { Coordinate3 { point [ 0 0 0, 1 0 0, 0 1 0 ] } FaceSet { } }"},
      {"binary", "#Inventor V2.1 binary\n"},
      {"unclosed node", WithPoints(3, "FaceSet {")},
      {"unknown USE", "#Inventor V2.1 ascii\nSeparator { USE nothing }"},
      {"a node using itself",
       "#Inventor V2.1 ascii\nDEF a Separator { Coordinate3 { point [ 0 0 0, 1 0 0, 0 1 0 ] } FaceSet { } USE a USE a }"},
      {"sharing beyond every real scene", [] {
         std::string t = "#Inventor V2.1 ascii\nDEF n0 Group { Cube { } }\n";
         // Each group uses the one before it twice, so n39 stands for 2 to the power 39 copies of
         // the cube, about 550 billion, in a text of some forty lines. The reader has to give up
         // on such a scene instead of walking it.
         for (int i = 1; i < 40; ++i)
           t += "DEF n" + std::to_string(i) + " Group { USE n" + std::to_string(i - 1) + " USE n" + std::to_string(i - 1) + " }\n";
         return t;
       }()},
      {"unclosed string", "#Inventor V2.1 ascii\nInfo { string \"open }"},
      {"a cut node using itself", "#Inventor V2.1 ascii\nDEF r Separator{Group{USE r"},
      {"a bracket closing a brace", WithPoints(3, "FaceSet { ] }")},
      {"no shapes", "#Inventor V2.1 ascii\nSeparator { Coordinate3 { point [ 0 0 0 ] } Cube { } }"},
      {"shape without coordinates", "#Inventor V2.1 ascii\nFaceSet { numVertices 3 }"},
      // Scenes on which the scene library itself crashes: the program only loses the import.
      {"a node in its own definition used with a stray word",
       "#Inventor V2.1 ascii\n\nDEF root Separator {\nGroup{ USE root S}\n}\n"},
      {"a kit part named with a dot", "#Inventor V2.1 ascii\nDEF{ ShapeKit{coordinate4.p FaceSet{} }\n}\n"},
      {"deep nesting", [] {
         std::string t = "#Inventor V2.1 ascii\n";
         // None of the thousand separators is closed, so nothing may come back whatever depth the
         // reader accepts.
         for (int i = 0; i < 1000; ++i) t += "Separator { ";
         return t;
       }()},
  };
  for (const Case& c : cases) {
    Scene scene(c.text);
    EXPECT_TRUE(scene.null) << c.what;
    EXPECT_EQ(scene.count, 0) << c.what;
  }
  Scene none(static_cast<FILE*>(nullptr));
  EXPECT_TRUE(none.null);
  EXPECT_EQ(none.count, 0);
  // A good scene read after all the failures must still import, so a failed import may leave no
  // state behind.
  Scene after(WithPoints(3, "FaceSet { }"));
  ASSERT_EQ(after.count, 1);
  EXPECT_EQ(PolygonsOf(after[0]), Polygons({{0, 1, 2}}));
}

TEST(Inventor, FieldsNodesAndConnectionsItDoesNotUseAreSkipped) {
  // Several lines could throw a parser off: braces inside a quoted string, an unknown node that
  // declares its own fields, a bit mask in parentheses, and a field connected to an engine whose
  // braces nest inside the node's. Losing step at one of them would cost the FaceSet at the end.
  const std::string text =
      "#Inventor V2.1 ascii\n"
      "# a comment\n"
      "DEF root Separator {\n"
      "  renderCaching OFF\n"
      "  Info { string \"a } { string\" }\n"
      "  Material { diffuseColor [ 1 0 0, 0 1 0 ] shininess 0.5 }\n"
      "  DEF spin Rotor { rotation 0 1 0 0 speed 0.1 on TRUE }\n"
      "  ShapeHints { vertexOrdering COUNTERCLOCKWISE shapeType SOLID faceType CONVEX }\n"
      "  Cone { parts ( SIDES | BOTTOM ) }\n"
      "  Unknown { fields [ SFFloat a, MFVec3f b ] a 1 b [ 1 2 3, 4 5 6 ] }\n"
      "  Translation { translation 0 0 0 = ComposeVec3f { x 10 y 0 z 0 } . vector }\n"
      "  Coordinate3 { point [ 0 0 0, 1 0 0, 0 1 0, 1 1 0 ] }\n"
      "  FaceSet { numVertices [ 3 ] }\n"
      "}\n";
  Scene scene(text);
  ASSERT_EQ(scene.count, 1) << scene.messages;
  const gePHedron* ph = scene[0];
  EXPECT_EQ(PolygonsOf(ph), (Polygons{{0, 1, 2}}));
  // A connection read from the file leaves the field its written value until the engine's
  // inputs change.
  ASSERT_EQ(ph->numVertices, 4);
  // Had the engine's x of 10 been applied, this would be 11.
  EXPECT_EQ(ph->vertices[1].x, 1);
  EXPECT_EQ(ph->vertices[3].y, 1);
}

// The platform's sample scenes: every one imports, and every index of what it gives names an
// entry of its list.
namespace {

// Must stay an array: the test names below use its sizeof, which for a pointer would be the
// pointer's size.
const char kSampleScenes[] = "/usr/share/inventor/data/models";

// The error_code overloads turn a missing directory into an empty list instead of an exception,
// and a failed step ends the scan. Directory order is unspecified, so the paths are sorted to keep
// the tests in a fixed order.
std::vector<std::string> SampleScenes() {
  std::vector<std::string> out;
  std::error_code error;
  for (auto it = std::filesystem::recursive_directory_iterator(kSampleScenes, error);
       !error && it != std::filesystem::recursive_directory_iterator(); it.increment(error))
    if (it->is_regular_file() && it->path().extension() == ".iv") out.push_back(it->path().string());
  std::sort(out.begin(), out.end());
  return out;
}

class SampleScene : public testing::TestWithParam<std::string> {};

}  // namespace

// The count is pinned because the suite below is made from the same scan: a partly installed
// directory would just leave it with fewer tests.
TEST(Inventor, AllSampleScenesAreThere) {
  EXPECT_EQ(SampleScenes().size(), 97u) << "the sample scenes belong in " << kSampleScenes;
}

TEST_P(SampleScene, ImportsWithEveryIndexInRange) {
  FILE* file = std::fopen(GetParam().c_str(), "r");
  ASSERT_NE(file, nullptr);
  Scene scene(file);
  std::fclose(file);
  ASSERT_EQ(scene.count, int32_t(scene.list.size()));
  for (const gePHedron* ph : scene.list) {
    EXPECT_EQ(ph->info & BEING_BUILT, 0);
    for (int32_t p = 0; p < ph->numPolygons; ++p) {
      const gePolygon* polygon = ph->polygons[p];
      ASSERT_GE(polygon->nvert, 3);
      for (int32_t k = 0; k < polygon->nvert; ++k) {
        // This also rules out the -1 that separates a hole's contour, so the sample scenes must
        // give polygons with a single contour.
        ASSERT_GE(polygon->vertexIdx[k], 0) << p;
        ASSERT_LT(polygon->vertexIdx[k], ph->numVertices) << p;
        if (polygon->hasVertexNormals) {
          ASSERT_GE(polygon->normalIdx[k], 0) << p;
          ASSERT_LT(polygon->normalIdx[k], ph->numVertexNormals) << p;
        }
      }
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Inventor, SampleScene, testing::ValuesIn(SampleScenes()),
                         [](const testing::TestParamInfo<std::string>& info) {
                           // sizeof counts the terminating zero, which makes up for the slash
                           // after the directory: models/a/b.iv is cut to a/b.iv and becomes
                           // a_b_iv. GoogleTest wants letters, digits and underscores here and no
                           // name twice, so two paths that differ only in punctuation would clash.
                           std::string name = info.param.substr(sizeof kSampleScenes);
                           for (char& c : name)
                             if (!isalnum(static_cast<unsigned char>(c))) c = '_';
                           return name;
                         });
