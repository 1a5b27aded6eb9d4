// The light node: its channels and their ranges, attributes, the spot rules, binding as a
// light source, its matrix, drawing, picking, copies and the Specifics block.
#include "scene/coLight.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "channels/chPath.h"
#include "channels/vector.h"
#include "scene/coDraw.h"
#include "scene/coPathPart.h"
#include "tests/scene/kind_fixture.h"

namespace {

using kindfix::M4;

// Fixture for the light tests: makes named lights in the test database and draws one with the call
// log open.
class LightNodeTest : public drawfix::DrawTest {
 protected:
  CoNode* light(const char* name = "light1") {
    CoNode* node = CoLightAllocate(db_, name);
    // Failing here does not stop the test, the null is still returned to the caller.
    EXPECT_NE(node, nullptr);
    return node;
  }
  void drawLogged(CoNode* node) {
    // The parent matrix is the identity, so the light is placed by its own matrix alone.
    MathMatrix world;
    MathMatrixIdentity(world);
    startLog();
    CoNodeDraw(camera_, node, world, 0);
    stopLog();
  }
};

TEST_F(LightNodeTest, NewLightIsAWhiteLightAllRound) {
  CoNode* node = light();
  CoLight* l = CoLightGet(node);
  ASSERT_NE(l, nullptr);
  EXPECT_EQ(CoNodeGetType(node), CO_NODE_LIGHT);
  EXPECT_EQ(kindfix::LeafNames(CoNodeGetChannel(node)),
            "enable position/x position/y position/z position/speed rotation/x rotation/y "
            "rotation/z colour/r colour/g colour/b intensity spread falloff");
  EXPECT_EQ(kindfix::CollapsedNames(CoNodeGetChannel(node)), "light1 position rotation colour");
  EXPECT_EQ(CoLightIsActive(l), 1);
  // The switch steps from one value to the next. With a blending interpolation it would pass
  // through values between off and on.
  EXPECT_EQ(ChGetInterpType(l->enable), ChInterpConstant);
  float v[3];
  CoLightGetPosition(l, v);
  EXPECT_EQ(std::vector<float>(v, v + 3), (std::vector<float>{100, 0, 500}));
  // The motion path starts at the same place as the position channels, so switching between the
  // two modes does not move a new light.
  ChPathGetCurrentValue(l->path, v);
  EXPECT_EQ(std::vector<float>(v, v + 3), (std::vector<float>{100, 0, 500}));
  CoLightGetColour(l, v);
  EXPECT_EQ(std::vector<float>(v, v + 3), (std::vector<float>{100, 100, 100}));
  CoLightGetRotation(l, v);
  EXPECT_EQ(std::vector<float>(v, v + 3), (std::vector<float>{0, 0, 0}));
  EXPECT_EQ(CoLightGetIntensity(l), 100);
  EXPECT_EQ(CoLightGetSpreadAngle(l), 180);
  EXPECT_EQ(CoLightGetFalloff(l), 0);
  // Resetting the position brings back its defaults.
  ChSetValue(l->position, 3);
  // The parent channel resets its parts together, and each part has its own default: z returns
  // from 3 to 500, not to a common value.
  ChResetToDefault(l->position);
  CoLightGetPosition(l, v);
  EXPECT_EQ(v[2], 500);

  const CoNode3D* s = node->node3D;
  // The first group has to be filled in and the second has to be null, so adding or losing a hook
  // of the light shows up here.
  EXPECT_TRUE(s->getMatrix && s->draw && s->pick && s->setPosition && s->getPosition &&
              s->setRotation && s->getRotation && s->setPositionPart && s->getPositionPart &&
              s->deletePart && s->getMotionPath && s->scaleAnimation);
  EXPECT_FALSE(s->getLayers || s->setLayers || s->setImages || s->render || s->drawShadow ||
               s->renderShadow || s->reserved);
  EXPECT_EQ(CoLightAllocate(nullptr, "l"), nullptr);
  // A node of another type gives null, even though it exists in the same database.
  EXPECT_EQ(CoLightGet(CoNodeAllocate(db_, "other", CO_NODE_AXIS, 1)), nullptr);
}

// Attribute codes, the ranges their channels keep, and codes outside the table.
TEST_F(LightNodeTest, AttributesKeepTheirRanges) {
  // Position and rotation take any of the values tried. Intensity, colour and falloff are kept
  // within 0 to 100, and the spread has an upper limit of 180.
  struct Case {
    int32_t code;
    float set, want;
  };
  const Case cases[] = {
      {CO_LIGHT_POSITION_X, -1000, -1000}, {CO_LIGHT_POSITION_Y, 20000, 20000},
      {CO_LIGHT_POSITION_Z, 7, 7},         {CO_LIGHT_ROTATION_X, 400, 400},
      {CO_LIGHT_ROTATION_Y, -90, -90},     {CO_LIGHT_ROTATION_Z, 5, 5},
      {CO_LIGHT_INTENSITY, 150, 100},      {CO_LIGHT_INTENSITY, -5, 0},
      {CO_LIGHT_COLOUR_R, 120, 100},       {CO_LIGHT_COLOUR_G, -1, 0},
      {CO_LIGHT_COLOUR_B, 42, 42},         {CO_LIGHT_SPREAD, 200, 180},
      {CO_LIGHT_SPREAD, 30, 30},           {CO_LIGHT_FALLOFF, 101, 100},
  };
  for (const Case& c : cases) {
    CoNode* node = light();
    // Without this a keyed position would go to the motion path, and the key count of the channels
    // checked below would stay 0.
    CoNodeSetMotionPathMode(node, 0);
    CoLight* l = CoLightGet(node);
    CoLightSetAttribute(l, c.code, c.set, 1, 4);
    EXPECT_EQ(CoLightGetAttribute(l, c.code), c.want) << "code " << c.code << " set " << c.set;
    // One set with a key must leave a single key in the whole channel tree, so it reached one
    // channel and no other.
    EXPECT_EQ(ChGetSize(CoNodeGetChannel(node)), 1) << "code " << c.code;
  }
  CoNode* plain = light();
  CoLight* l = CoLightGet(plain);
  // These lie just below and just above the valid codes. They read as 0, and the count after the
  // loop shows that no key was stored.
  for (int32_t code : {-1, 12}) {
    CoLightSetAttribute(l, code, 3, 1, 0);
    EXPECT_EQ(CoLightGetAttribute(l, code), 0.0f);
  }
  EXPECT_EQ(ChGetSize(CoNodeGetChannel(plain)), 0);
  EXPECT_EQ(CoLightGetAttribute(nullptr, 0), 0.0f);
  // In motion-path mode a keyed position goes to the path.
  CoLightSetAttribute(l, CO_LIGHT_POSITION_Z, 50, 1, 2);
  // The light made last was left in its first mode, so the key at frame 2 lands on the path and
  // the z channel has none. Reading the attribute gives 50 all the same, and x keeps its 100.
  EXPECT_EQ(ChPathGetSize(l->path), 1);
  EXPECT_EQ(ChGetSize(ChVectorGetZ(l->position)), 0);
  EXPECT_EQ(CoLightGetAttribute(l, CO_LIGHT_POSITION_Z), 50);
  EXPECT_EQ(CoLightGetAttribute(l, CO_LIGHT_POSITION_X), 100);
}

TEST_F(LightNodeTest, SwitchIsKeyedAndConstant) {
  CoLight* l = CoLightGet(light());
  CoLightSetActive(l, 0, 1, 10);
  EXPECT_EQ(CoLightIsActive(l), 0);
  // Any value other than 0 means on, so 7 is stored as 1.
  CoLightSetActive(l, 7, 1, 20);
  EXPECT_EQ(CoLightIsActive(l), 1);
  EXPECT_EQ(ChGetSize(l->enable), 2);
  // Frame 19.5 lies between the key of 0 at frame 10 and the key of 1 at frame 20. The earlier
  // value holds until the next key is reached.
  EXPECT_EQ(ChGetInterpolatedValue(l->enable, 19.5f), 0.0f) << "the switch does not fade";
  // Writing to the channel directly bypasses CoLightSetActive, and the channel's own limit still
  // brings 3 down to 1.
  ChSetValue(l->enable, 3);
  EXPECT_EQ(ChGetCurrentValue(l->enable), 1.0f);
  EXPECT_EQ(CoLightIsActive(nullptr), 0);
}

// The spread makes a spot light at 90 degrees or less; otherwise the light shines all round
// and has no falloff, whatever the falloff channel holds.
TEST_F(LightNodeTest, SpotRules) {
  struct Case {
    float spread, falloff, wantAngle, wantFalloff;
  };
  // The limit itself belongs to the spot lights: 90 keeps its angle and falloff, 90.5 already
  // gives 180 and 0. A spread of 0 is still a spot light.
  const Case cases[] = {{180, 50, 180, 0}, {120, 100, 180, 0}, {90.5f, 20, 180, 0},
                        {90, 20, 90, 20},  {45, 100, 45, 100}, {0, 10, 0, 10}};
  for (const Case& c : cases) {
    CoLight* l = CoLightGet(light());
    // The channels are set directly and keep what they are given, so the rule is shown to sit in
    // the getters.
    ChSetValue(l->spread, c.spread);
    ChSetValue(l->falloff, c.falloff);
    EXPECT_EQ(CoLightGetSpreadAngle(l), c.wantAngle) << "spread " << c.spread;
    EXPECT_EQ(CoLightGetFalloff(l), c.wantFalloff) << "spread " << c.spread;
  }
  EXPECT_EQ(CoLightGetSpreadAngle(nullptr), 0.0f);
  EXPECT_EQ(CoLightGetFalloff(nullptr), 0.0f);
}

// The property list a light is defined with, and the light source it is bound to.
TEST_F(LightNodeTest, BindDefinesALocalLightAtTheOrigin) {
  struct Case {
    float colour[3], intensity, spread, falloff;
    int32_t index;
    std::vector<double> list;  // after the deftype and index
    std::vector<double> bind;
  };
  // Builds the property list after the deftype and index. The position is the origin with a fourth
  // value of 1, a light at a place rather than a direction, and the spot points down the negative
  // z axis. Place and aim in the scene come from the current matrix when the light is bound.
  auto list = [](double r, double g, double b, double exponent, double cutoff) {
    return std::vector<double>{LCOLOR, r, g, b, POSITION, 0, 0, 0, 1, SPOTLIGHT, exponent, cutoff,
                               SPOTDIRECTION, 0, 0, -1};
  };
  // Colour is multiplied by intensity: 50 percent green at intensity 50 gives 0.25. Falloff 100
  // becomes the exponent 128 and 50 becomes 64. The second row has a spread of 120, so it is no
  // spot light and gets exponent 0 and cutoff 180 in spite of its falloff.
  const Case cases[] = {
      {{100, 100, 100}, 100, 180, 0, 1, list(1, 1, 1, 0, 180), {LIGHT0, 1}},
      {{100, 50, 0}, 50, 120, 100, 2, list(0.5, 0.25, 0, 0, 180), {LIGHT0 + 1, 2}},
      {{20, 40, 60}, 100, 45, 100, 8, list(0.2, 0.4, 0.6, 128, 45), {LIGHT7, 8}},
      {{100, 100, 100}, 10, 90, 50, 5, list(0.1, 0.1, 0.1, 64, 90), {LIGHT0 + 4, 5}},
  };
  for (const Case& c : cases) {
    CoLight* l = CoLightGet(light());
    // The three colour codes follow each other, so adding i steps through red, green and blue.
    for (int i = 0; i < 3; ++i) CoLightSetAttribute(l, CO_LIGHT_COLOUR_R + i, c.colour[i], 0, 0);
    CoLightSetAttribute(l, CO_LIGHT_INTENSITY, c.intensity, 0, 0);
    CoLightSetAttribute(l, CO_LIGHT_SPREAD, c.spread, 0, 0);
    CoLightSetAttribute(l, CO_LIGHT_FALLOFF, c.falloff, 0, 0);
    startLog();
    CoLightBind(l, c.index);
    stopLog();
    const auto defs = logged("lmdef");
    ASSERT_EQ(defs.size(), 1u) << "index " << c.index;
    // The logged call has two more values in front, the kind of definition and the index, which is
    // why the list below is compared from position 2.
    ASSERT_EQ(defs[0].size(), c.list.size() + 2);
    EXPECT_EQ(defs[0][0], DEFLIGHT);
    EXPECT_EQ(defs[0][1], c.index);
    for (size_t i = 0; i < c.list.size(); ++i)
      EXPECT_NEAR(defs[0][i + 2], c.list[i], 1e-6) << "index " << c.index << " item " << i;
    // Definitions count from 1 and sources from LIGHT0, so index 8 is bound to LIGHT7.
    EXPECT_EQ(logged("lmbind"), (std::vector<std::vector<double>>{c.bind}));
  }
}

TEST_F(LightNodeTest, BindRefusesLightsThatAreOffAndSourcesOutOfRange) {
  CoLight* l = CoLightGet(light());
  startLog();
  // Indices 1 to 8 are valid. These lie on both sides of that range, with 0 and 9 right at its
  // edges.
  for (int32_t index : {0, -1, 9, 100}) CoLightBind(l, index);
  // The light is now off and the index valid, so the next bind can be refused for the switch
  // alone.
  CoLightSetActive(l, 0, 0, 0);
  CoLightBind(l, 1);
  CoLightBind(nullptr, 1);
  stopLog();
  // The whole log is empty, so a refused bind leaves no definition behind either.
  EXPECT_TRUE(calls_.empty());
}

// Installed in the drawing traversal, a lit scene binds the lights that are on, in graph
// order, under the transforms above them.
TEST_F(LightNodeTest, LitSceneBindsTheLightsThatAreOn) {
  // Has to come before the drawing, as this is the call that makes the traversal bind lights.
  CoLightInitialize();
  CoNode* off = light("off");
  CoNode* on = light("on");
  CoLightSetActive(CoLightGet(off), 0, 0, 0);
  // Path mode is turned off so that the position set next goes to the position channels.
  CoNodeSetMotionPathMode(on, 0);
  CoNodeSetPosition(on, 10, 20, 30, 0, 0);
  startLog();
  CoDrawAll(db_, 0, 1, 0, 0, -1);
  stopLog();
  std::vector<std::vector<double>> lights;
  // Materials and other definitions are logged under the same name, so the list is narrowed to the
  // light definitions.
  for (const auto& args : logged("lmdef"))
    if (args.at(0) == DEFLIGHT) lights.push_back(args);
  ASSERT_EQ(lights.size(), 1u);
  // The light that is on comes second in the graph and still gets index 1: one that is off does
  // not use up a number.
  EXPECT_EQ(lights[0][1], 1);
  EXPECT_EQ(lights[0][2], LCOLOR);
  const auto binds = logged("lmbind");
  // Looks for the binding anywhere in the log, since other bindings may stand around it.
  EXPECT_NE(std::find(binds.begin(), binds.end(), std::vector<double>{LIGHT0, 1}), binds.end());
}

// Rz x Ry x Rx x Translate without scaling, and the caller's matrix stays as it was.
TEST_F(LightNodeTest, MatrixRotatesThenMoves) {
  struct Case {
    float t[3], r[3];
  };
  // The rows start with no rotation and then turn about one axis. The third turns about all three,
  // where a wrong order of the rotations would show, and the last goes past 180 degrees.
  const Case cases[] = {{{100, 0, 500}, {0, 0, 0}},
                        {{0, 0, 0}, {90, 0, 0}},
                        {{1, -2, 3}, {30, -60, 135}},
                        {{-50, 25, 0}, {200, 10, -45}}};
  for (const Case& c : cases) {
    CoNode* node = light();
    CoNodeSetMotionPathMode(node, 0);
    CoNodeSetPosition(node, c.t[0], c.t[1], c.t[2], 0, 0);
    CoNodeSetRotation(node, c.r[0], c.r[1], c.r[2], 0, 0);
    MathMatrix before, m, after;
    // A translation unlike any in the table is loaded first, so a change to the current matrix by
    // CoNodeGetMatrix would be noticed afterwards.
    drawfix::Translation(before, 7, 8, 9);
    loadmatrix(before);
    CoNodeGetMatrix(node, m);
    getmatrix(after);
    EXPECT_TRUE(MathMatrixIsEqual(before, after)) << "the caller's matrix was replaced";
    // The matrices apply from left to right to a point, so the light turns about its own origin
    // first and is moved last.
    const M4 want = kindfix::Rotate(c.r[2], 'z') * kindfix::Rotate(c.r[1], 'y') *
                    kindfix::Rotate(c.r[0], 'x') * kindfix::Translate(c.t[0], c.t[1], c.t[2]);
    kindfix::ExpectMatrixNear(m, want, 2e-5, "rotation z " + std::to_string(c.r[2]));
  }
}

// The icon: 30 rays, a cone for a spot light whose end circle has the radius 100 sin(spread)
// (cut to an integer) at z = -100 cos(spread), and the sphere in the light's own colour.
TEST_F(LightNodeTest, IconShowsRaysConeAndColouredSphere) {
  struct Case {
    float spread;
    int32_t coneLines;        // from the origin, the axis line included
    double circleRadius;      // 0 for no circle
    double coneEndY, coneEndZ;
  };
  // A spread of 90 still has a cone, though a flat one: its end lies at z = -100 cos 90, which in
  // floating point is a tiny number and not quite 0. At 120 and 180 there is no cone or circle.
  const Case cases[] = {
      {180, 0, 0, 0, 0},
      {120, 0, 0, 0, 0},
      {90, 7, 100, 100, -6.1e-15},
      {45, 7, 70, 70.7107, -70.7107},
  };
  for (const Case& c : cases) {
    CoNode* node = light();
    ChSetValue(CoLightGet(node)->spread, c.spread);
    drawLogged(node);
    // Vertices of the lines and the circle, in the light's space, before the sphere's own.
    std::vector<std::vector<double>> points, circle;
    // Stops at the sphere because its drawing may send vertices of its own. Lines arrive as three
    // coordinates and the circle as two, which is enough to tell them apart.
    for (const auto& call : calls_) {
      if (call.name == "sphdraw") break;
      if (call.name == "v3f") points.push_back(call.args);
      if (call.name == "v2f") circle.push_back(call.args);
    }
    int32_t rays = 0, cone = 0;
    double endY = 0, endZ = 0;
    // Each line is two vertices in a row. Those that begin at the origin belong to the cone, while
    // a ray begins 20 from the origin and ends at 30.
    for (size_t i = 0; i + 1 < points.size(); i += 2) {
      const auto& a = points[i];
      const auto& b = points[i + 1];
      if (a == std::vector<double>{0, 0, 0}) {
        ++cone;
        // The axis line has no y, so it is passed over and the end of a line on the cone's edge is
        // kept.
        if (b[1] != 0) endY = b[1], endZ = b[2];
      } else {
        const double r0 = std::hypot(a[0], a[1], a[2]), r1 = std::hypot(b[0], b[1], b[2]);
        EXPECT_EQ(r0, 20);
        EXPECT_EQ(r1, 30);
        ++rays;
      }
    }
    EXPECT_EQ(rays, 30) << "spread " << c.spread;
    EXPECT_EQ(cone, c.coneLines) << "spread " << c.spread;
    if (c.circleRadius == 0) {
      EXPECT_TRUE(circle.empty()) << "spread " << c.spread;
    } else {
      EXPECT_EQ(circle.size(), 40u);
      ASSERT_FALSE(circle.empty());
      // The circle starts on the x axis. At 45 degrees 100 sin 45 = 70.7107 is cut to 70, but the
      // cone lines keep the full value, so the two do not quite meet.
      EXPECT_EQ(circle[0], (std::vector<double>{c.circleRadius, 0})) << "spread " << c.spread;
      EXPECT_NEAR(endY, c.coneEndY, 1e-3);
      EXPECT_NEAR(endZ, c.coneEndZ, 1e-3);
    }
    EXPECT_EQ(logged("sphdraw"), (std::vector<std::vector<double>>{{0, 0, 0, 8}}));
  }
}

TEST_F(LightNodeTest, DrawColours) {
  struct Case {
    float colour[3], intensity;
    int32_t flags;
    double line, sphere;
  };
  // The bytes are alpha, blue, green, red. Colour 100, 50, 0 at intensity 50 gives red 127.5 cut
  // to 127 (7f), green 63.75 cut to 63 (3f) and blue 0. The lines are black, white when selected
  // and yellow when also current.
  const Case cases[] = {
      {{100, 100, 100}, 100, 0, 0xff000000, 0xffffffff},
      {{100, 50, 0}, 50, SELECTED, 0xffffffff, 0xff003f7f},
      {{0, 0, 100}, 100, SELECTED | CURRENT, 0xff00ffff, 0xffff0000},
      {{10, 20, 30}, 0, 0, 0xff000000, 0xff000000},
      {{98, 0, 0}, 100, 0, 0xff000000, 0xff0000f9},  // 249.9 is cut to 249
  };
  for (const Case& c : cases) {
    CoNode* node = light();
    CoLight* l = CoLightGet(node);
    for (int i = 0; i < 3; ++i) CoLightSetAttribute(l, CO_LIGHT_COLOUR_R + i, c.colour[i], 0, 0);
    CoLightSetAttribute(l, CO_LIGHT_INTENSITY, c.intensity, 0, 0);
    CoNodeFlag(node, c.flags);
    drawLogged(node);
    const auto colours = logged("cpack");
    // Two colours in this order: the first for the rays and cone, the second for the sphere.
    ASSERT_EQ(colours.size(), 2u);
    EXPECT_EQ(colours[0][0], c.line) << "flags " << c.flags;
    EXPECT_EQ(colours[1][0], c.sphere) << "colour " << c.colour[0] << " " << c.colour[1];
    // The last blend call puts plain overwriting back for what is drawn after the light.
    EXPECT_EQ(logged("blendfunction").back(), (std::vector<double>{BF_ONE, BF_ZERO}));
  }
}

// A light that is off is neither drawn (icon or path) nor picked (icon or path).
TEST_F(LightNodeTest, LightThatIsOffIsNotDrawnOrPicked) {
  CoNode* node = light();
  CoLight* l = CoLightGet(node);
  // Two keys at frames 0 and 10 make a path from x = 0 to x = 40. The later call without a key
  // brings the light itself back to the origin.
  CoNodeSetPosition(node, 0, 0, 0, 1, 0);
  CoNodeSetPosition(node, 40, 0, 0, 1, 10);
  ASSERT_EQ(ChPathGetSize(l->path), 2);
  CoNodeSetPosition(node, 0, 0, 0, 0, 0);
  MathMatrix world;
  MathMatrixIdentity(world);
  // A ray of the icon, the path's spline and its last key.
  const float spots[][2] = {{0, 25}, {25, 0}, {40, 0}};
  for (const auto& spot : spots) {
    kindfix::PointAt(spot[0], spot[1]);
    CoPickRecord part = {-1, -1, -1, {-1, -1}};
    // The same spots are hit while the light is on, so the misses further down can come from the
    // switch alone.
    EXPECT_EQ(CoNodePick(camera_, node, world, 1, &part), 1) << spot[0] << ", " << spot[1];
  }
  CoLightSetActive(l, 0, 0, 0);
  drawLogged(node);
  EXPECT_TRUE(calls_.empty());
  for (const auto& spot : spots) {
    kindfix::PointAt(spot[0], spot[1]);
    CoPickRecord part = {-1, -1, -1, {-1, -1}};
    EXPECT_EQ(CoNodePick(camera_, node, world, 1, &part), 0) << spot[0] << ", " << spot[1];
    // A miss leaves the record as it was.
    EXPECT_EQ(part.part, -1);
  }
}

// The icon pick region is 6 pixels wide: a ray ending 2 pixels from the pointer is hit, one 4
// pixels away is not.
TEST_F(LightNodeTest, PickRegionIsSixPixels) {
  CoNode* node = light();
  CoNodeSetMotionPathMode(node, 0);
  CoNodeSetPosition(node, 0, 0, 0, 0, 0);
  MathMatrix world;
  MathMatrixIdentity(world);
  // The ray ends at y = 30. From there 32 is 2 pixels away and 34 is 4, beyond the 3 pixels that
  // half the region reaches.
  const struct {
    float x, y;
    int32_t hit;
  } cases[] = {{0, 25, 1}, {0, 32, 1}, {0, 34, 0}, {0, -45, 0}};
  for (const auto& c : cases) {
    kindfix::PointAt(c.x, c.y);
    CoPickRecord part = {-1, -1, -1, {-1, -1}};
    EXPECT_EQ(CoNodePick(camera_, node, world, 0, &part), c.hit) << c.x << ", " << c.y;
  }
}

TEST_F(LightNodeTest, CopyIsIndependent) {
  CoNode* node = light();
  CoLight* l = CoLightGet(node);
  CoNodeSetMotionPathMode(node, 0);
  // Two keys on the spread let the copy be evaluated at different frames. The current value is 60,
  // from the later call.
  CoLightSetAttribute(l, CO_LIGHT_SPREAD, 30, 1, 0);
  CoLightSetAttribute(l, CO_LIGHT_SPREAD, 60, 1, 10);
  CoLightSetAttribute(l, CO_LIGHT_COLOUR_G, 25, 0, 0);
  CoLightSetActive(l, 0, 1, 5);
  const float key[3] = {1, 2, 3};
  ChPathAddKey(l->path, 0, key);

  CoNode* copy = CoNodeCopy(node);
  CoLight* c = CoLightGet(copy);
  ASSERT_NE(c, nullptr);
  ASSERT_NE(c, l);
  // The copied path has to be timed by the copy's own speed channel. If it still pointed at the
  // source's channel, it would depend on a node that may be disposed.
  EXPECT_EQ(ChPathGetTimingChannel(c->path), c->speed);
  EXPECT_EQ(ChPathGetSize(c->path), 1);
  EXPECT_EQ(CoLightGetAttribute(c, CO_LIGHT_COLOUR_G), 25);
  EXPECT_EQ(CoLightIsActive(c), 0);
  EXPECT_EQ(ChGetInterpType(c->enable), ChInterpConstant);
  // Evaluating the copy at frame 0 brings its spread to the first key, 30, while the source still
  // shows the 60 set last.
  copy->frameHook(copy, 0);
  EXPECT_NEAR(CoLightGetAttribute(c, CO_LIGHT_SPREAD), 30, 1e-4);
  EXPECT_NEAR(CoLightGetAttribute(l, CO_LIGHT_SPREAD), 60, 1e-4);
  // With the source gone, evaluating the copy would reach freed memory if any channel or key were
  // shared.
  CoNodeDispose(&node);
  copy->frameHook(copy, 10);
  EXPECT_NEAR(CoLightGetAttribute(c, CO_LIGHT_SPREAD), 60, 1e-4);
}

TEST_F(LightNodeTest, SpecificsRoundTrip) {
  CoNode* node = light();
  CoLight* l = CoLightGet(node);
  // A mix on purpose: keyed values, one colour without a key and a path key, so each way of
  // holding a value goes through the text.
  CoLightSetActive(l, 0, 1, 3);
  CoLightSetAttribute(l, CO_LIGHT_FALLOFF, 40, 1, 6);
  CoLightSetAttribute(l, CO_LIGHT_COLOUR_B, 10, 0, 0);
  CoNodeSetPosition(node, 5, 6, 7, 1, 2);
  int32_t written = 0;
  const std::string text = kindfix::WriteSpecifics(node, &written);
  EXPECT_EQ(written, 1);
  EXPECT_EQ(text.rfind("Channel enable\n", 0), 0u) << text;
  // The channels come first, closed by ChannelEnd, and the path follows. A reader has to take them
  // in this order.
  EXPECT_LT(text.find("Channel falloff"), text.find("ChannelEnd"));
  EXPECT_LT(text.find("ChannelEnd"), text.find("Path"));

  CoNode* back = light("back");
  ASSERT_EQ(kindfix::ReadSpecifics(back, text), 1);
  CoLight* b = CoLightGet(back);
  EXPECT_EQ(kindfix::WriteSpecifics(back), text);
  EXPECT_EQ(CoLightIsActive(b), 0);
  // The stepping of the switch has to survive the reading, or a light read from a file would fade
  // between its keys.
  EXPECT_EQ(ChGetInterpType(b->enable), ChInterpConstant);
  EXPECT_EQ(CoLightGetAttribute(b, CO_LIGHT_COLOUR_B), 10);
  EXPECT_EQ(ChPathGetSize(b->path), 1);

  // Nothing at all, a cut in the middle of the channels, and a cut right after the ChannelEnd
  // line. That word has 10 letters, so 11 takes in its line break and the path is what is missing.
  const std::string damaged[] = {"", text.substr(0, text.find("Channel spread")),
                                 text.substr(0, text.find("ChannelEnd") + 11)};
  for (const std::string& d : damaged)
    EXPECT_EQ(kindfix::ReadSpecifics(light("bad"), d), 0) << d.size() << " characters";
}

}  // namespace
