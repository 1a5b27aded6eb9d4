// The face-list and polyhedra-list nodes: their channels and attributes, the items they hold,
// copies, the Specifics block, the drawing's graphics state, colours and materials, picking
// by item, visibility and the polyhedra list's shadows.
#include "scene/coFaceList.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "channels/crv.h"
#include "render/geFace.h"
#include "render/gePHedron.h"
#include "scene/coPHedraList.h"
#include "scene/coSurfaceDraw.h"
#include "scene/coTexture.h"
#include "tests/render/polyhedra.h"
#include "tests/scene/kind_fixture.h"

namespace {

using Args = std::vector<std::vector<double>>;

// A flat square face from (x, y) with the given side.
geFace* Square(float x, float y, float side) {
  // The curve is closed, so the four corners are given once each and the start is not repeated.
  // With a positive side they run counter-clockwise from (x, y).
  CurveStruct* c = CrvBeginClosed(LINEAR, 2);
  const float points[4][2] = {{x, y}, {x + side, y}, {x + side, y + side}, {x, y + side}};
  for (const auto& p : points) CrvAddLinPt(c, p);
  CrvEnd(c);
  // A face is built between a begin and an end call, and the curve has to be finished with CrvEnd
  // before it is added. The curve is handed over here and not freed by this helper.
  geFace* f = geFaceBeginNew();
  geFaceAddCurve(f, c, 0, 0);
  geFaceEndNew(f);
  return f;
}

// The two kinds behind one face: allocation, record access and the item calls.
struct Kind {
  // Goes into SCOPED_TRACE, so a failure inside the loops over the kinds tells which node it came
  // from.
  const char* name;
  int32_t type;
  CoNode* (*allocate)(CoDatabase*, const char*);
  // An item at (x, y) of the given size added to the node.
  void (*add)(CoNode*, float x, float y, float size);
  int32_t (*count)(CoNode*);
  // A key of 1 stores a key at the given frame, a key of 0 sets the value without one. The tests
  // read the value back right after either.
  void (*set)(CoNode*, int32_t code, float value, int32_t key, float frame);
  float (*get)(CoNode*, int32_t code);
  // Gives the address of the field and not its value, so one entry serves both for setting the
  // flag and for checking it. The layer entry below works the same way.
  int32_t* (*subdiv)(CoNode*);
  int32_t* (*layer)(CoNode*);
  // Start value of the ambient channels in percent. It differs between the kinds: 100 for faces
  // gives a material ambient of 1, 0 for polyhedra gives 0.
  float ambient;
  bool copiesSubdiv;
};

// The lambdas capture nothing, which is what lets them convert to the plain function pointers of
// Kind. A test that loops over this table states the shared behaviour once and branches on the
// type where the kinds differ.
const Kind Kinds[] = {
    {"face list", CO_NODE_FACELIST, CoFaceListAllocate,
     [](CoNode* n, float x, float y, float s) { CoFaceListAddOneFace(n, Square(x, y, s)); },
     [](CoNode* n) { return CoFaceListGet(n)->count; },
     [](CoNode* n, int32_t c, float v, int32_t k, float f) {
       CoFaceListSetAttribute(CoFaceListGet(n), c, v, k, f);
     },
     [](CoNode* n, int32_t c) { return CoFaceListGetAttribute(CoFaceListGet(n), c); },
     [](CoNode* n) { return &CoFaceListGet(n)->screenSubdiv; },
     [](CoNode* n) { return &CoFaceListGet(n)->layer; }, 100, false},
    {"polyhedra list", CO_NODE_PHLIST, CoPHListAllocate,
     [](CoNode* n, float x, float y, float s) {
       // The translation stands in the last row of the matrix, so a corner p of the cube ends at p
       // times s plus (x, y). The depth is scaled too but not moved. The list gets the cube
       // itself, which is not freed here.
       gePHedron* cube = polyhedra::Cube();
       MathMatrix m;
       MathMatrixIdentity(m);
       m[0][0] = m[1][1] = m[2][2] = s;
       m[3][0] = x, m[3][1] = y;
       gePHedronTransform(cube, m);
       CoPHListAddOnePolyhedron(n, cube);
     },
     [](CoNode* n) { return CoPHListGet(n)->count; },
     [](CoNode* n, int32_t c, float v, int32_t k, float f) {
       CoPHListSetAttribute(CoPHListGet(n), c, v, k, f);
     },
     [](CoNode* n, int32_t c) { return CoPHListGetAttribute(CoPHListGet(n), c); },
     [](CoNode* n) { return &CoPHListGet(n)->screenSubdiv; },
     [](CoNode* n) { return &CoPHListGet(n)->layer; }, 0, true},
};

// Fixture for both list kinds. It takes the database, the camera and the call log from DrawTest
// and adds a logged drawing of one node and a count of the calls by name.
class GeometryListTest : public drawfix::DrawTest {
 protected:
  // Draws (or renders) the node alone with the identity as its parent matrix, logging.
  void draw(CoNode* node, int32_t style, bool render = false) {
    // With the identity as parent, item coordinates are also world coordinates. The log is open
    // just around the one draw or render, so the expectations that follow see the calls of the
    // latest drawing alone.
    MathMatrix world;
    MathMatrixIdentity(world);
    startLog();
    if (render) {
      CoNodeRender(camera_, node, world, 0, -1);
    } else {
      CoNodeDraw(camera_, node, world, style);
    }
    stopLog();
  }
  // Counts calls whatever their arguments, for checks that something was or was not drawn at all.
  size_t count(const std::string& name) const { return logged(name).size(); }
};

// Walks a fresh node of each kind through its channel tree, its hooks and its attribute codes,
// then tries the record getters with null and with a node of the other kind.
TEST_F(GeometryListTest, NewNodeChannelsDefaultsAndAttributes) {
  for (const Kind& k : Kinds) {
    SCOPED_TRACE(k.name);
    CoNode* node = k.allocate(db_, "geo");
    ASSERT_NE(node, nullptr);
    EXPECT_EQ(CoNodeGetType(node), k.type);
    EXPECT_TRUE(CoNodeCompareFlag(node, OBJECT));
    EXPECT_EQ(*k.layer(node), -1);
    EXPECT_EQ(kindfix::LeafNames(CoNodeGetChannel(node)),
              "scaling pixel accuracy material/diffuse/r material/diffuse/g material/diffuse/b "
              "material/ambient/r material/ambient/g material/ambient/b material/specular/r "
              "material/specular/g material/specular/b material/shininess material/transparency");
    EXPECT_EQ(kindfix::CollapsedNames(CoNodeGetChannel(node)),
              "geo material diffuse ambient specular");
    // Shadows are the one difference in the hooks tested here: the polyhedra list fills both
    // shadow entries, the face list leaves both null.
    EXPECT_EQ(node->node3D->drawShadow != nullptr, k.type == CO_NODE_PHLIST);
    EXPECT_EQ(node->node3D->renderShadow != nullptr, k.type == CO_NODE_PHLIST);
    EXPECT_EQ(node->node3D->setLayers, nullptr);
    EXPECT_EQ(node->frameHook, nullptr);

    // Each row gives the value before setting, the value set and the value read back. Shininess
    // 150 is cut to 100, transparency -1 is raised to 0 and an accuracy of 0.1 to 0.5, while a
    // specular of -20 is kept as it is. Codes 12 and -1 lie outside the attributes: they read as 0
    // and setting them changes nothing.
    const struct {
      int32_t code;
      float start, set, want;
    } cases[] = {{CO_GEOMETRY_SHININESS, 0, 150, 100},
                 {CO_GEOMETRY_DIFFUSE_G, 100, 40, 40},
                 {CO_GEOMETRY_SPECULAR_B, 100, -20, -20},
                 {CO_GEOMETRY_AMBIENT_R, k.ambient, 30, 30},
                 {CO_GEOMETRY_TRANSPARENCY, 0, -1, 0},
                 {CO_GEOMETRY_PIXEL_ACCURACY, 5, 0.1f, 0.5f},
                 {12, 0, 7, 0},
                 {-1, 0, 7, 0}};
    for (const auto& c : cases) {
      // The start value is read before the set because all rows share one node. This works as long
      // as no code appears twice in the table.
      EXPECT_FLOAT_EQ(k.get(node, c.code), c.start) << "code " << c.code;
      k.set(node, c.code, c.set, 1, 4);
      EXPECT_FLOAT_EQ(k.get(node, c.code), c.want) << "code " << c.code;
    }
    EXPECT_EQ(CoFaceListGet(nullptr), nullptr);
    EXPECT_EQ(CoPHListGet(nullptr), nullptr);
  }
  // The getters check the kind of the node, so asking for the wrong record gives null and not a
  // pointer to a record of another layout.
  EXPECT_EQ(CoFaceListGet(CoPHListAllocate(db_, "p")), nullptr);
  EXPECT_EQ(CoPHListGet(CoFaceListAllocate(db_, "f")), nullptr);
  EXPECT_EQ(CoFaceListGetLayer(nullptr), -1);
  EXPECT_EQ(CoPHListGetRenderScreenSubdiv(nullptr), 0);
  // Setting on a null record has to return quietly. There is no result to check, the test passes
  // by getting to the next line.
  CoFaceListSetAttribute(nullptr, 1, 1, 1, 1);
  EXPECT_EQ(CoFaceListGetAttribute(nullptr, 1), 0.0f);
}

// Fills a node with two items, a keyed colour, a layer and the subdivision flag, copies it and
// checks which of these arrive in the copy.
TEST_F(GeometryListTest, CopiesTakeItemsChannelsAndLayerButFaceListsDropSubdivision) {
  for (const Kind& k : Kinds) {
    SCOPED_TRACE(k.name);
    CoNode* node = k.allocate(db_, "geo");
    k.add(node, 0, 0, 10);
    k.add(node, 20, 0, 10);
    k.set(node, CO_GEOMETRY_DIFFUSE_R, 25, 1, 3);
    *k.layer(node) = 2;
    *k.subdiv(node) = 1;
    CoNode* copy = CoNodeCopy(node);
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(k.count(copy), 2);
    EXPECT_EQ(*k.layer(copy), 2);
    // The flag was set to 1 on the source. The polyhedra list hands it on, whereas the copy of a
    // face list has 0.
    EXPECT_EQ(*k.subdiv(copy), k.copiesSubdiv ? 1 : 0);
    EXPECT_FLOAT_EQ(k.get(copy, CO_GEOMETRY_DIFFUSE_R), 25);
    // The copy's items and channels are its own.
    if (k.type == CO_NODE_FACELIST) {
      // Different addresses show that the items were duplicated and that the two nodes do not
      // share one face.
      EXPECT_NE(CoFaceListGet(copy)->items[0], CoFaceListGet(node)->items[0]);
    } else {
      EXPECT_NE(CoPHListGet(copy)->items[0], CoPHListGet(node)->items[0]);
    }
    // Changing the copy to 80 must leave the source at 25, which would fail if both nodes used the
    // same channels.
    k.set(copy, CO_GEOMETRY_DIFFUSE_R, 80, 0, 0);
    EXPECT_FLOAT_EQ(k.get(node, CO_GEOMETRY_DIFFUSE_R), 25);
  }
}

// Writes the block, reads it into a second node, writes that again and compares the texts. After
// that it reads cut and faulty blocks and checks what each leaves behind.
TEST_F(GeometryListTest, SpecificsRoundTripAndFailures) {
  for (const Kind& k : Kinds) {
    SCOPED_TRACE(k.name);
    CoNode* node = k.allocate(db_, "geo");
    k.add(node, 0, 0, 10);
    k.add(node, 20, 0, 5);
    *k.subdiv(node) = 1;
    k.set(node, CO_GEOMETRY_SHININESS, 30, 1, 2);
    int32_t result = 0;
    const std::string text = kindfix::WriteSpecifics(node, &result);
    EXPECT_EQ(result, 1);
    const std::string item = k.type == CO_NODE_FACELIST ? "Face" : "Polyhedron";
    // Searching backwards from position 0 can match at the very start only, so this is a prefix
    // test. The file holds the layer plus one: the field is -1 here and is written as 0.
    EXPECT_EQ(text.rfind("Layer 0\nScreenSubdiv yes\nGeometry\n\t" + item + "\n", 0), 0u)
        << text;
    EXPECT_NE(text.find("GeometryEnd\nAnimation\nChannel scaling"), std::string::npos) << text;

    CoNode* back = k.allocate(db_, "geo");
    *k.layer(back) = 6;
    // The written text has no closing brace, and the reader needs one to finish with success, so
    // it is added here.
    EXPECT_EQ(kindfix::ReadSpecifics(back, text + "}\n"), 1);
    // The field was set to 6 beforehand, so -1 proves that the Layer 0 of the text was applied and
    // not just a default left in place.
    EXPECT_EQ(*k.layer(back), -1);
    EXPECT_EQ(*k.subdiv(back), 1);
    EXPECT_EQ(k.count(back), 2);
    EXPECT_FLOAT_EQ(k.get(back, CO_GEOMETRY_SHININESS), 30);
    // Writing what was read gives the same text again, which also covers channels and items that
    // are not checked one by one.
    EXPECT_EQ(kindfix::WriteSpecifics(back), text);

    // The first item of the written geometry, to cut files from.
    const size_t first = text.find("\t" + item + "\n");
    // The search starts one past the first heading, otherwise it would find the same one again.
    // The text between the two headings is one complete item.
    const size_t second = text.find("\t" + item + "\n", first + 1);
    const std::string oneItem = text.substr(first, second - first);
    // Unknown words are skipped, so the first row succeeds, and its Layer 4 becomes 3 in the
    // field. A missing, negative or too large layer fails and leaves -1. A text that ends before
    // the closing brace fails as well, even right after GeometryEnd.
    const struct {
      std::string text;
      int32_t result, layer, items;
    } cases[] = {
        {"Layer 4\nOther words\n}\n", 1, 3, 0},
        {"Layer\n", 0, -1, 0},
        {"Layer -2\n}\n", 0, -1, 0},
        {"Layer 40000\n}\n", 0, -1, 0},
        {"ScreenSubdiv", 0, -1, 0},
        // Items read before a failure stay.
        {"Geometry\n" + oneItem + "\t" + item + "\n\tJunk\n", 0, -1, 1},
        {"Geometry\n" + oneItem, 0, -1, 1},
        {"Geometry\n" + oneItem + "GeometryEnd\n", 0, -1, 1},
        {"Animation\nChannel\n", 0, -1, 0},
    };
    for (const auto& c : cases) {
      // A new node for each text, so that the layer and the items counted come from this reading
      // alone.
      CoNode* n = k.allocate(db_, "geo");
      EXPECT_EQ(kindfix::ReadSpecifics(n, c.text), c.result) << c.text;
      EXPECT_EQ(*k.layer(n), c.layer) << c.text;
      EXPECT_EQ(k.count(n), c.items) << c.text;
    }
  }
}

// A polyhedron without polygons or without vertices writes nothing: its keyword is left out
// too, so that the block reads back with the others.
TEST_F(GeometryListTest, PolyhedraThatWriteNothingAreLeftOutOfTheBlock) {
  CoNode* node = CoPHListAllocate(db_, "poly1");
  gePHedron* noPolygons = gePHedronBeginNew();
  // Three vertices are borrowed from the cube's corners, but no polygon refers to them.
  gePHedronAddVertices(noPolygons, 3, polyhedra::CubeCorners().data());
  gePHedronEndNew(noPolygons);
  gePHedron* nothing = gePHedronBeginNew();
  gePHedronEndNew(nothing);
  // The two that write nothing stand between cubes and at the end, so leaving them out is tried in
  // both places.
  for (gePHedron* ph : {polyhedra::Cube(), noPolygons, polyhedra::Cube(), nothing})
    CoPHListAddOnePolyhedron(node, ph);
  ASSERT_EQ(CoPHListGet(node)->count, 4);
  int32_t result = 0;
  const std::string text = kindfix::WriteSpecifics(node, &result);
  EXPECT_EQ(result, 1);
  size_t keywords = 0;
  const std::string keyword = "\tPolyhedron\n";
  // Each search resumes one character after the last match. Of the four polyhedra the two cubes
  // should give a heading, hence 2.
  for (size_t at = text.find(keyword); at != std::string::npos; at = text.find(keyword, at + 1))
    ++keywords;
  EXPECT_EQ(keywords, 2u) << text;
  EXPECT_EQ(CoPHListGet(node)->count, 4) << "writing leaves the list as it is";

  CoNode* back = CoPHListAllocate(db_, "poly1");
  EXPECT_EQ(kindfix::ReadSpecifics(back, text + "}\n"), 1);
  // The list of four comes back as two, and from then on writing and reading no longer change
  // anything.
  EXPECT_EQ(CoPHListGet(back)->count, 2);
  EXPECT_EQ(kindfix::WriteSpecifics(back), text);
}

// Follows one item through the flat, the lit, the selected and the wire frame drawing, checking
// the colours sent and that the graphics state is put back afterwards.
TEST_F(GeometryListTest, FlatColourLitMaterialAndTheStateAroundTheDrawing) {
  for (const Kind& k : Kinds) {
    SCOPED_TRACE(k.name);
    CoNode* node = k.allocate(db_, "geo");
    k.add(node, 0, 0, 10);
    k.set(node, CO_GEOMETRY_DIFFUSE_R, 100, 0, 0);
    k.set(node, CO_GEOMETRY_DIFFUSE_G, 50, 0, 0);
    k.set(node, CO_GEOMETRY_DIFFUSE_B, 0, 0, 0);
    k.set(node, CO_GEOMETRY_TRANSPARENCY, 40, 0, 0);
    k.set(node, CO_GEOMETRY_SHININESS, 50, 0, 0);

    // Flat: alpha (100 - 40) x 2.555 = 153, red 255, green 127.
    draw(node, 2);
    // The packed colour holds alpha, blue, green and red from the highest byte down: 99, 00, 7f
    // and ff are 153, 0, 127 and 255.
    EXPECT_EQ(logged("cpack"), (Args{{double(0x99007fffu)}}));
    EXPECT_EQ(count("lmdef"), 0u);
    // State changes come in pairs, one before the drawing and one that restores the setting after
    // it. Here alpha 0 is rejected while drawing and then the test lets everything pass again. The
    // shading and the depth buffer below follow the same pattern.
    EXPECT_EQ(logged("afunction"), (Args{{0, AF_NOTEQUAL}, {0, AF_ALWAYS}}));
    EXPECT_EQ(logged("shademodel"), (Args{{GOURAUD}, {FLAT}}));
    EXPECT_EQ(logged("zbuffer"), (Args{{1}, {0}}));
    // A matrix left on the stack would move whatever is drawn next.
    EXPECT_EQ(count("pushmatrix"), count("popmatrix"));
    // Colours beyond 0..100 percent stay in their own byte.
    k.set(node, CO_GEOMETRY_DIFFUSE_R, 150, 0, 0);
    // Red 150 has to stop at 255 and blue -10 at 0, which gives the same word as before. Without
    // the limits the excess would spill into the neighbouring bytes.
    k.set(node, CO_GEOMETRY_DIFFUSE_B, -10, 0, 0);
    draw(node, 2);
    EXPECT_EQ(logged("cpack"), (Args{{double(0x99007fffu)}}));
    // Back to 100 and 0, since the material expected below is stated for these values.
    k.set(node, CO_GEOMETRY_DIFFUSE_R, 100, 0, 0);
    k.set(node, CO_GEOMETRY_DIFFUSE_B, 0, 0, 0);

    // Lit: the material, no flat colour.
    CoNodeFlag(node, LIT);
    draw(node, 2);
    EXPECT_EQ(count("cpack"), 0u);
    // Percent becomes a fraction: 100 for the face list gives 1, 0 for the polyhedra list stays 0.
    const double a = k.ambient * 0.01;
    // Diffuse 100, 50, 0 gives 1, 0.5, 0. Shininess 50 percent becomes 64 on a scale up to 128,
    // and transparency 40 gives alpha 1 - 0.4 = 0.6.
    const Args want = {{DEFMATERIAL, 1, SPECULAR, 1, 1, 1, AMBIENT, a, a, a, DIFFUSE, 1, 0.5, 0,
                        SHININESS, 64, ALPHA, 0.6}};
    const Args got = logged("lmdef");
    ASSERT_EQ(got.size(), 1u);
    // The sizes are asserted first because the loop indexes both lists by the length of the
    // expected one.
    ASSERT_EQ(got[0].size(), want[0].size());
    for (size_t i = 0; i < want[0].size(); ++i) EXPECT_NEAR(got[0][i], want[0][i], 1e-6) << i;
    CoNodeUnFlag(node, LIT);

    // A selected node is outlined (faces) or boxed (polyhedra) in white after the fill.
    CoNodeFlag(node, SELECTED);
    draw(node, 2);
    // The last colour sent is checked, as the fill's own colour comes earlier in the log.
    EXPECT_EQ(logged("cpack").back(), std::vector<double>{double(0xffffffffu)});
    // The node is now both selected and current. The first colour then is ff00ffff, opaque with
    // full green and red and no blue, which is yellow.
    CoNodeFlag(node, CURRENT);
    draw(node, 1);
    EXPECT_EQ(logged("cpack").front(), std::vector<double>{double(0xff00ffffu)})
        << "the wire frame draws in the highlight colour";
  }
}

// Three conditions have to meet for the accurate drawing: the flag on, level 0 and a render
// instead of a draw. The first row has all three and each of the others drops one.
TEST_F(GeometryListTest, OnlyTheFullRenderWithSubdivisionOnDrawsAccurately) {
  for (const Kind& k : Kinds) {
    SCOPED_TRACE(k.name);
    CoNode* node = k.allocate(db_, "geo");
    k.add(node, 0, 0, 10);
    CoNodeFlag(node, LIT);
    MathMatrix world;
    MathMatrixIdentity(world);
    // The adaptive drawing switches normal normalising on and off around itself.
    const struct {
      int32_t subdiv, level;
      bool render, accurate;
    } cases[] = {{1, 0, true, true}, {1, 1, true, false}, {0, 0, true, false}, {1, 0, false, false}};
    for (const auto& c : cases) {
      *k.subdiv(node) = c.subdiv;
      startLog();
      if (c.render) {
        CoNodeRender(camera_, node, world, c.level, -1);
      } else {
        CoNodeDraw(camera_, node, world, 2);
      }
      stopLog();
      // Any nmode call in the log stands for the accurate drawing, so the check needs no knowledge
      // of how finely the surface was divided.
      EXPECT_EQ(count("nmode") > 0, c.accurate) << c.subdiv << " " << c.level << " " << c.render;
    }
  }
}

TEST_F(GeometryListTest, EmptyAndInvisibleLists) {
  for (const Kind& k : Kinds) {
    SCOPED_TRACE(k.name);
    CoNode* node = k.allocate(db_, "geo");
    // Drawn before any item is added. The shading is still switched and restored, but no polygon
    // or mesh is begun.
    draw(node, 2);
    EXPECT_EQ(logged("shademodel"), (Args{{GOURAUD}, {FLAT}})) << "an empty list sets the state";
    EXPECT_EQ(count("bgnpolygon") + count("bgntmesh"), 0u);

    k.add(node, 0, 0, 10);
    // Full transparency is what makes the node invisible here, its items stay in the list.
    k.set(node, CO_GEOMETRY_TRANSPARENCY, 100, 0, 0);
    // Visible starts at 1 so that the 0 expected below must have been written by the call.
    int32_t layers[2], visible = 1;
    EXPECT_EQ(CoNodeGetLayers(node, layers, &visible), 0);
    EXPECT_EQ(visible, 0);
    draw(node, 2);
    const bool faces = k.type == CO_NODE_FACELIST;
    // The face list still fills with alpha 0; the polyhedra list skips its fill.
    EXPECT_EQ(logged("cpack"), faces ? Args{{double(0x00ffffffu)}} : Args{});
    // In the render the face list still switches the shading on and back, two calls, while the
    // polyhedra list returns without touching the state.
    draw(node, 0, true);
    EXPECT_EQ(count("shademodel"), faces ? 2u : 0u);
  }
}

TEST_F(GeometryListTest, LayersComeFromTheTextureBelow) {
  for (const Kind& k : Kinds) {
    SCOPED_TRACE(k.name);
    CoNode* node = k.allocate(db_, "geo");
    int32_t layers[2], visible = 0;
    // With no texture below there are no layers, yet the node counts as visible. The variable
    // starts at 0 to show that the call sets it.
    EXPECT_EQ(CoNodeGetLayers(node, layers, &visible), 0);
    EXPECT_EQ(visible, 1);
    // The hook is called directly with a null pointer for the visibility, which it has to accept.
    EXPECT_EQ(node->node3D->getLayers(node, layers, nullptr), 0);
    CoNode* texture = CoTextureAllocate(db_, "texture1");
    CoTextureGet(texture)->layer = 3;
    CoNodeAddChild(node, texture);
    // Once the texture is a child, its layer 3 is reported through the list node, whose own layer
    // field is still -1.
    EXPECT_EQ(CoNodeGetLayers(node, layers, &visible), 1);
    EXPECT_EQ(layers[0], 3);
  }
}

TEST_F(GeometryListTest, PickGivesTheItemUnderThePointer) {
  for (const Kind& k : Kinds) {
    SCOPED_TRACE(k.name);
    CoNode* node = k.allocate(db_, "geo");
    // Near a corner, where both the face's triangles and the cube's edges pass.
    k.add(node, -40, -40, 20);
    k.add(node, 10, 10, 20);
    MathMatrix world;
    MathMatrixIdentity(world);
    const struct {
      // The first point lies 1 right and 2 up from the corner of the second item, hence part 1.
      // The next lies the same way in the first item, part 0. The last is away from both.
      float x, y;
      int32_t hit, part;
    } cases[] = {{11, 12, 1, 1}, {-39, -38, 1, 0}, {0, 40, 0, 7}};
    for (const auto& c : cases) {
      kindfix::PointAt(c.x, c.y);
      // The part starts at 7, a value no item here has, so a miss can be seen to leave the record
      // alone.
      CoPickRecord picked{7, 0, 0, {0, 0}};
      EXPECT_EQ(node->node3D->pick(camera_, node, world, 0, &picked), c.hit) << c.x;
      EXPECT_EQ(picked.part, c.part) << c.x;
    }
    // More items under the pointer than the pick buffer holds: still a hit, on the first.
    CoNode* stack = k.allocate(db_, "stack");
    // All 40 faces or cubes lie on the same spot, so the pointer hits each of them at once.
    for (int32_t i = 0; i < 40; ++i) k.add(stack, -40, -40, 20);
    kindfix::PointAt(-39, -38);
    CoPickRecord picked{7, 0, 0, {0, 0}};
    EXPECT_EQ(stack->node3D->pick(camera_, stack, world, 0, &picked), 1);
    EXPECT_EQ(picked.part, 0);
  }
}

TEST_F(GeometryListTest, PolyhedraShadowsDrawUnlitInTheShadowColour) {
  CoNode* node = CoPHListAllocate(db_, "poly1");
  CoPHListAddOnePolyhedron(node, polyhedra::Cube());
  // Both flags would change a normal drawing, through a material and a white box. Setting them
  // shows that the shadow goes by the shadow information instead.
  CoNodeFlag(node, LIT | SELECTED);
  MathMatrix world;
  MathMatrixIdentity(world);
  // The expected colours are in drawing order, the fill first and the outline after it. A fill
  // whose alpha byte is 0 is dropped, which leaves the outline alone in the last row.
  const struct {
    CoShadowInfo info;
    Args cpacks;
  } cases[] = {
      // Black outline: no box, even on a selected node.
      {{0.4f, 0x99102030, 0xff000000, -1}, {{double(0x99102030)}}},
      {{0.4f, 0x99102030, 0xffffffff, 2}, {{double(0x99102030)}, {double(0xffffffffu)}}},
      // An invisible shadow colour skips the fill.
      {{1.0f, 0x00102030, 0xff00ffff, -1}, {{double(0xff00ffffu)}}},
  };
  for (const auto& c : cases) {
    // The call takes a pointer that is not const, so each row is copied before it is passed on.
    CoShadowInfo info = c.info;
    startLog();
    CoNodeDrawShadow(camera_, node, world, 2, &info);
    stopLog();
    EXPECT_EQ(logged("cpack"), c.cpacks) << std::hex << c.info.colour << " " << c.info.outline;
    EXPECT_EQ(count("lmdef"), 0u);
  }
  // The outline is white here, which the drawing above would show as a second colour. The render
  // is expected to send the fill alone.
  CoShadowInfo info{0.0f, 0xff0000ff, 0xffffffff, -1};
  startLog();
  CoNodeRenderShadow(camera_, node, world, 0, -1, &info);
  stopLog();
  EXPECT_EQ(logged("cpack"), (Args{{double(0xff0000ffu)}})) << "the render has no outline";

  // Replacing the polyhedra disposes the old ones.
  gePHedron* two[2] = {polyhedra::Cube(), polyhedra::Cube()};
  CoPHListSetListPolyhedra(node, two, 2);
  EXPECT_EQ(CoPHListGet(node)->count, 2);
  // The same pointer is found in the list, so the polyhedra were taken over and not copied, and
  // they are not freed here.
  EXPECT_EQ(CoPHListGet(node)->items[1], two[1]);
}

}  // namespace
