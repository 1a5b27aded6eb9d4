// The axis node: its channels, attributes, transform and inverse with their cache, the motion
// path overriding the position, copies, the Specifics block, drawing and picking.
#include "scene/coAxis.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "channels/chPath.h"
#include "channels/vector.h"
#include "scene/coLight.h"
#include "scene/coNodeIO.h"
#include "scene/coPathPart.h"
#include "tests/scene/kind_fixture.h"

namespace {

using kindfix::M4;

// The nodes here come from CoAxisAllocate, not from the drawing fixture's add(), so the axis's own
// slots and hooks run instead of the test doubles. They carry no Double, and doubleOf() must not
// be called on them. Database, camera, window and call log are those of DrawTest, fresh for each
// test except the window.
class AxisNodeTest : public drawfix::DrawTest {
 protected:
  // A failed allocation is reported but does not end the test, so the caller still gets the null.
  // Tests that loop call this several times with the same default name.
  CoNode* axis(const char* name = "axis1") {
    CoNode* node = CoAxisAllocate(db_, name);
    EXPECT_NE(node, nullptr);
    return node;
  }
};

TEST_F(AxisNodeTest, NewAxisHasItsChannelsSlotsAndTheIdentity) {
  CoNode* node = axis();
  CoAxis* a = CoAxisGet(node);
  // Fatal on purpose: the lines below read the struct's fields directly.
  ASSERT_NE(a, nullptr);
  EXPECT_EQ(CoNodeGetType(node), CO_NODE_AXIS);
  EXPECT_EQ(kindfix::LeafNames(CoNodeGetChannel(node)),
            "position/x position/y position/z position/speed rotation/x rotation/y rotation/z "
            "scaling/x scaling/y scaling/z shearing/x shearing/y shearing/z");
  EXPECT_EQ(kindfix::CollapsedNames(CoNodeGetChannel(node)),
            "axis1 position rotation scaling shearing");
  // Scaling and shearing are percentages, so the neutral scaling is 100 in codes 6 to 8 and the
  // neutral value of the other codes is 0. The speed leaf listed above is reached through the
  // path, not through an attribute code.
  for (int32_t code = 0; code < CO_AXIS_ATTRIBUTES; ++code)
    EXPECT_EQ(CoAxisGetAttribute(a, code), code >= 6 && code <= 8 ? 100.0f : 0.0f) << code;
  // Path and position share one speed channel: it times the path and also hangs under position, so
  // it is found with the rest of the node's channel tree.
  EXPECT_EQ(ChPathGetTimingChannel(a->path), a->speed);
  EXPECT_EQ(ChGetFather(a->speed), a->position);

  MathMatrix m;
  CoNodeGetMatrix(node, m);
  EXPECT_TRUE(MathMatrixIsIdentity(m));
  CoAxisGetInverse(a, m);
  EXPECT_TRUE(MathMatrixIsIdentity(m));

  const CoNode3D* s = node->node3D;
  EXPECT_TRUE(s->getMatrix && s->draw && s->pick && s->setPosition && s->getPosition &&
              s->setRotation && s->getRotation && s->setPositionPart && s->getPositionPart &&
              s->deletePart && s->getMotionPath && s->scaleAnimation);
  // These slots must stay null: an axis has no layers, images or shadow of its own to offer.
  EXPECT_FALSE(s->getLayers || s->setLayers || s->setImages || s->render || s->drawShadow ||
               s->renderShadow || s->reserved);
  EXPECT_TRUE(node->disposeHook && node->copyHook && node->frameHook && node->readSpecificsHook &&
              node->writeSpecificsHook);
  EXPECT_EQ(node->drawSchematicCallback, nullptr);
}

TEST_F(AxisNodeTest, RefusalsAndUnknownCodes) {
  EXPECT_EQ(CoAxisAllocate(nullptr, "a"), nullptr);
  // A node with a 3D part but of another type, so CoAxisGet has to refuse it by what it is and not
  // merely by its having 3D slots.
  CoNode* other = CoNodeAllocate(db_, "other", CO_NODE_LIGHT, 1);
  EXPECT_EQ(CoAxisGet(other), nullptr);
  EXPECT_EQ(CoAxisGet(nullptr), nullptr);
  CoAxisSetDefaultPosition(other, 1, 2, 3);  // not an axis: nothing

  CoAxis* a = CoAxisGet(axis());
  // Takes the changed bits that creation may have left, so the check after the loop sees only what
  // the loop itself did.
  ChCheckChanged(a->group, ~0);
  // Each call also asks for a key at frame 0. A refused code must therefore leave neither a
  // changed bit nor a key, and reads back as 0 although 7 was given.
  for (int32_t code : {-1, 12, 1000}) {
    CoAxisSetAttribute(a, code, 7, 1, 0);
    EXPECT_EQ(CoAxisGetAttribute(a, code), 0.0f);
  }
  EXPECT_EQ(ChCheckChanged(a->group, ~0), 0) << "an unknown code touched a channel";
  EXPECT_EQ(ChGetSize(a->group), 0);
  CoAxisSetAttribute(nullptr, 0, 1, 1, 0);
  EXPECT_EQ(CoAxisGetAttribute(nullptr, 0), 0.0f);
}

// Shear x Scale x Rz x Ry x Rx x Translate, against elementary matrices of the test.
TEST_F(AxisNodeTest, MatrixShearsScalesRotatesThenMoves) {
  // Translation in world units, rotation in degrees, scaling and shearing in percent, each as x,
  // y, z.
  struct Case {
    float t[3], r[3], s[3], h[3];
  };
  // The first two cases isolate the move and a quarter turn about X. The others combine unequal
  // factors and angles, so that swapping two steps would give another matrix; they include a turn
  // past 180 degrees and a negative, mirroring scale.
  const Case cases[] = {
      {{10, -20, 30}, {0, 0, 0}, {100, 100, 100}, {0, 0, 0}},
      {{0, 0, 0}, {90, 0, 0}, {100, 100, 100}, {0, 0, 0}},
      {{5, 6, 7}, {30, 45, 60}, {50, 200, 150}, {0, 0, 0}},
      {{1, 2, 3}, {-20, 110, 15}, {120, 80, 40}, {25, -10, 40}},
      {{-7, 0, 12}, {200, -35, 75}, {-100, 60, 300}, {0, 50, 0}},
  };
  for (const Case& c : cases) {
    CoAxis* a = CoAxisGet(axis());
    CoAxisSetPosition(a, c.t[0], c.t[1], c.t[2]);
    CoAxisSetRotation(a, c.r[0], c.r[1], c.r[2]);
    CoAxisSetScaling(a, c.s[0], c.s[1], c.s[2]);
    CoAxisSetShearing(a, c.h[0], c.h[1], c.h[2]);
    M4 shear;
    // The third shear value fills two cells, because z takes a share of both x and y. With shears
    // 25, -10 and 40 the point (1, 1, 0) becomes (1.25, 0.9, 0.8): x gains 0.25 y, y loses 0.1 x,
    // z gains 0.4 x + 0.4 y.
    shear.m[1][0] = c.h[0] * 0.01;
    shear.m[0][1] = c.h[1] * 0.01;
    shear.m[0][2] = c.h[2] * 0.01;
    shear.m[1][2] = c.h[2] * 0.01;
    // With row vectors the leftmost factor meets the point first. Translation comes last, so the
    // bottom row is the position itself, neither scaled nor turned.
    const M4 want = shear * kindfix::Scale(c.s[0] * 0.01, c.s[1] * 0.01, c.s[2] * 0.01) *
                    kindfix::Rotate(c.r[2], 'z') * kindfix::Rotate(c.r[1], 'y') *
                    kindfix::Rotate(c.r[0], 'x') * kindfix::Translate(c.t[0], c.t[1], c.t[2]);
    const std::string what = "rotation " + std::to_string(c.r[0]) + " " +
                             std::to_string(c.r[1]) + " " + std::to_string(c.r[2]);
    MathMatrix m, inverse, product;
    CoAxisGetMatrix(a, m);
    kindfix::ExpectMatrixNear(m, want, 2e-5, what);
    CoAxisGetInverse(a, inverse);
    // The inverse is judged by its product with the matrix, which should be the identity. The
    // tolerance is wider here because the rounding of both float matrices adds up.
    MathMatrixMult(m, inverse, product);
    kindfix::ExpectMatrixNear(product, M4{}, 1e-4, what + " inverse");
  }
}

// Tiny scale factors become +0.0001 and keep the matrix invertible; tiny shears add nothing.
TEST_F(AxisNodeTest, SmallFactorsAreKeptAwayFromZero) {
  struct Case {
    float s[3], h[3];
    double wantScale[3];
  };
  // In percent, -0.005 is a factor of -0.00005: too small, so it becomes 0.0001 and loses its
  // sign. The shears of the last case are at most 0.00009 as factors and must leave exact zeros;
  // the tolerance of 1e-9 is tight enough to show one that leaks through.
  const Case cases[] = {
      {{0, 100, 100}, {0, 0, 0}, {0.0001, 1, 1}},
      {{-0.005f, 100, 0.005f}, {0, 0, 0}, {0.0001, 1, 0.0001}},
      {{100, 100, 100}, {0.009f, -0.009f, 0.005f}, {1, 1, 1}},
  };
  for (const Case& c : cases) {
    CoAxis* a = CoAxisGet(axis());
    CoAxisSetScaling(a, c.s[0], c.s[1], c.s[2]);
    CoAxisSetShearing(a, c.h[0], c.h[1], c.h[2]);
    MathMatrix m, inverse;
    CoAxisGetMatrix(a, m);
    kindfix::ExpectMatrixNear(m, kindfix::Scale(c.wantScale[0], c.wantScale[1], c.wantScale[2]),
                              1e-9, "scaling " + std::to_string(c.s[0]));
    CoAxisGetInverse(a, inverse);
    // The tolerance grows with the expected value: a factor of 0.0001 has the inverse 10000 and
    // may be off by 10, a factor of 1 by only 0.001.
    EXPECT_NEAR(inverse[0][0], 1 / c.wantScale[0], 1e-3 / c.wantScale[0]);
  }
}

TEST_F(AxisNodeTest, MatrixIsRebuiltOnlyAfterAChange) {
  CoAxis* a = CoAxisGet(axis());
  MathMatrix m;
  CoAxisSetPosition(a, 1, 2, 3);
  CoAxisGetMatrix(a, m);
  // Bit 1 is the one the matrix cache goes by; the rebuild in CoAxisGetMatrix has to consume it,
  // or every later call would rebuild again.
  EXPECT_EQ(ChCheckChanged(a->group, 1), 0) << "the rebuild clears the changed bits";
  // The same values leave the channels as they are.
  CoAxisSetPosition(a, 1, 2, 3);
  CoAxisSetRotation(a, 0, 0, 0);
  CoAxisSetScaling(a, 100, 100, 100);
  CoAxisSetShearing(a, 0, 0, 0);
  // Only bit 1 matters to the cache, so the other changed bits are masked off.
  EXPECT_EQ(ChCheckChanged(a->group, ~0) & 1, 0);
  // A changed leaf shows in the next matrix, through every entry point.
  ChSetValue(ChVectorGetY(a->position), 9);
  // The inverse is asked for first, so it must notice the change by itself. The matrix read after
  // it finds the bit already taken and must still show 9, which means one rebuild refreshes both.
  // Without rotation or scaling the inverse simply moves by -9.
  CoAxisGetInverse(a, m);
  EXPECT_FLOAT_EQ(m[3][1], -9);
  CoAxisGetMatrix(a, m);
  EXPECT_FLOAT_EQ(m[3][1], 9);
  ChSetValue(ChVectorGetZ(a->position), 4);
  // CoAxisMultMatrix multiplies onto the current graphics matrix; starting from the identity,
  // getmatrix gives the axis's matrix alone.
  MathMatrixLoadIdentity();
  CoAxisMultMatrix(a);
  getmatrix(m);
  EXPECT_FLOAT_EQ(m[3][2], 4);
}

TEST_F(AxisNodeTest, AttributesSetAndKeyTheirChannels) {
  CoNode* node = axis();
  CoAxis* a = CoAxisGet(node);
  // Motion-path mode is switched off because position keys would otherwise go to the path and the
  // channel key counts below would not hold.
  CoNodeSetMotionPathMode(node, 0);
  for (int32_t code = 0; code < CO_AXIS_ATTRIBUTES; ++code) {
    // The fourth argument is the key flag: with 0 only the current value changes, so the group
    // still has no key after the loop.
    CoAxisSetAttribute(a, code, float(code + 1), 0, 0);
    EXPECT_EQ(CoAxisGetAttribute(a, code), float(code + 1)) << code;
  }
  EXPECT_EQ(ChGetSize(a->group), 0);
  CoAxisSetAttribute(a, 4, 45, 1, 12);
  EXPECT_EQ(ChGetSize(ChVectorGetY(a->rotation)), 1);
  EXPECT_EQ(ChGetSize(a->group), 1);
  // Outside motion-path mode a position key goes to the channel, not the path.
  CoAxisSetAttribute(a, CO_AXIS_POSITION_X, 5, 1, 3);
  EXPECT_EQ(ChGetSize(ChVectorGetX(a->position)), 1);
  EXPECT_EQ(ChPathGetSize(a->path), 0);
}

TEST_F(AxisNodeTest, PositionKeysGoToThePathInMotionPathMode) {
  CoNode* node = axis();
  CoAxis* a = CoAxisGet(node);
  // A new axis starts in motion-path mode, and the rest of the test depends on it.
  ASSERT_NE(CoNodeGetMotionPathMode(node), 0);
  CoAxisSetPosition(a, 1, 2, 3);
  // A path key holds a whole point, so keying X alone takes Y and Z from the current position: 10
  // over (1, 2, 3) gives the key (10, 2, 3) at frame 4. The X channel gets the value but no key.
  CoAxisSetAttribute(a, CO_AXIS_POSITION_X, 10, 1, 4);
  EXPECT_EQ(ChPathGetSize(a->path), 1);
  EXPECT_EQ(ChGetSize(ChVectorGetX(a->position)), 0);
  float p[3];
  ChPathKeyGetPosByIndex(a->path, ChPathWhatKey, 0, p);
  EXPECT_EQ(p[0], 10);
  EXPECT_EQ(p[1], 2);
  EXPECT_EQ(p[2], 3);
  ChVectorGetCurrentValue(a->position, p);
  EXPECT_EQ(p[0], 10);
  // Without a key only the value changes.
  CoAxisSetAttribute(a, CO_AXIS_POSITION_Y, 7, 0, 4);
  EXPECT_EQ(ChPathGetSize(a->path), 1);
  EXPECT_EQ(CoAxisGetAttribute(a, CO_AXIS_POSITION_Y), 7);
}

// The frame hook brings the channels to their keys; in motion-path mode the path's position
// at the frame wins over the position's own keys.
TEST_F(AxisNodeTest, FrameHookFollowsKeysAndThePath) {
  CoNode* node = axis();
  CoAxis* a = CoAxisGet(node);
  CoNodeSetMotionPathMode(node, 0);
  // With the mode off these keys land in the position channels and stay there. At frame 10 they
  // say x = 40, which gives the path something to override further down.
  CoNodeSetPosition(node, 0, 0, 0, 1, 0);
  CoNodeSetPosition(node, 40, 0, 0, 1, 10);
  CoNodeSetRotation(node, 0, 0, 0, 1, 0);
  CoNodeSetRotation(node, 0, 0, 90, 1, 10);
  node->frameHook(node, 10);
  EXPECT_NEAR(CoAxisGetAttribute(a, CO_AXIS_POSITION_X), 40, 1e-4);
  EXPECT_NEAR(CoAxisGetAttribute(a, CO_AXIS_ROTATION_Z), 90, 1e-4);

  CoNodeSetMotionPathMode(node, 1);
  // The same call now keys the path. At frame 10 the path says (0, 100, 50) while the older
  // channel key still says x = 40.
  CoNodeSetPosition(node, 0, 100, 0, 1, 0);
  CoNodeSetPosition(node, 0, 100, 50, 1, 10);
  ASSERT_EQ(ChPathGetSize(a->path), 2);
  // The expected points come from ChPathEvaluate, so nothing is assumed about the curve between
  // the keys. Frame 10 must stay last, since the checks after the loop read the position it leaves
  // behind.
  for (float frame : {0.0f, 5.0f, 10.0f}) {
    node->frameHook(node, frame);
    float want[3], got[3];
    ChPathEvaluate(a->path, frame, want);
    ChVectorGetCurrentValue(a->position, got);
    for (int i = 0; i < 3; ++i) EXPECT_FLOAT_EQ(got[i], want[i]) << "frame " << frame;
  }
  float end[3];
  ChVectorGetCurrentValue(a->position, end);
  EXPECT_NEAR(end[1], 100, 1e-3);
  EXPECT_NEAR(end[2], 50, 1e-3);
  MathMatrix m;
  CoNodeGetMatrix(node, m);
  EXPECT_NEAR(m[3][2], 50, 1e-3) << "the matrix follows the path";
}

TEST_F(AxisNodeTest, DefaultPositionSetsChannelsAndPath) {
  CoNode* node = axis();
  CoAxis* a = CoAxisGet(node);
  // No key is involved: the position channels and the path each hold a current value, and both
  // must take the new one.
  CoAxisSetDefaultPosition(node, 3, -4, 5);
  float p[3];
  ChVectorGetCurrentValue(a->position, p);
  EXPECT_EQ(p[1], -4);
  ChPathGetCurrentValue(a->path, p);
  EXPECT_EQ(p[0], 3);
  EXPECT_EQ(p[1], -4);
  EXPECT_EQ(p[2], 5);
}

TEST_F(AxisNodeTest, ScaleAnimationScalesPositionShearAndPathKeys) {
  CoNode* node = axis();
  CoAxis* a = CoAxisGet(node);
  CoNodeSetMotionPathMode(node, 0);
  // ChKey stores the values in force, so shearing and scaling are set before they are keyed.
  CoAxisSetShearing(a, 10, 20, 30);
  ChKey(a->shearing, 0, 1);
  ChSetValue(ChVectorGetX(a->scaling), 50);
  ChKey(a->scaling, 0, 1);
  CoNodeSetPosition(node, 10, 20, 30, 1, 0);
  const float key[3] = {1, 2, 3};
  ChPathAddKey(a->path, 0, key);
  CoNodeScaleAnimation(node, 2, 3, 4);
  // Each component has its own factor: 10 x 2, 20 x 3 and 30 x 4. Position and shear start from
  // the same numbers and so end alike.
  const float wantPosition[3] = {20, 60, 120}, wantShear[3] = {20, 60, 120};
  for (int i = 0; i < 3; ++i) {
    ChannelStruct* p = i == 0 ? ChVectorGetX(a->position) : i == 1 ? ChVectorGetY(a->position)
                                                                   : ChVectorGetZ(a->position);
    ChannelStruct* h = i == 0 ? ChVectorGetX(a->shearing) : i == 1 ? ChVectorGetY(a->shearing)
                                                                   : ChVectorGetZ(a->shearing);
    EXPECT_FLOAT_EQ(ChKeyGetValue(ChGetKeyFromIndex(p, 0)), wantPosition[i]) << i;
    EXPECT_FLOAT_EQ(ChKeyGetValue(ChGetKeyFromIndex(h, 0)), wantShear[i]) << i;
  }
  // Scaling is a ratio and not a length, so its key keeps 50.
  EXPECT_FLOAT_EQ(ChKeyGetValue(ChGetKeyFromIndex(ChVectorGetX(a->scaling), 0)), 50);
  float p[3];
  ChPathKeyGetPosByIndex(a->path, ChPathWhatKey, 0, p);
  EXPECT_FLOAT_EQ(p[0], 2);
  EXPECT_FLOAT_EQ(p[1], 6);
  EXPECT_FLOAT_EQ(p[2], 12);
}

// A copy owns its channels and path; its frame hook moves the copy alone.
TEST_F(AxisNodeTest, CopyIsIndependent) {
  CoNode* node = axis();
  CoAxis* a = CoAxisGet(node);
  CoNodeSetMotionPathMode(node, 0);
  CoNodeSetPosition(node, 0, 0, 0, 1, 0);
  CoNodeSetPosition(node, 30, 0, 0, 1, 10);
  CoAxisSetScaling(a, 200, 100, 100);
  const float key[3] = {1, 2, 3};
  ChPathAddKey(a->path, 0, key);
  // Read before the copy, with the position at the last value set, x = 30; the copy must start
  // from the same transform.
  MathMatrix sourceMatrix;
  CoAxisGetMatrix(a, sourceMatrix);

  CoNode* copy = CoNodeCopy(node);
  CoAxis* b = CoAxisGet(copy);
  ASSERT_NE(b, nullptr);
  ASSERT_NE(b, a);
  EXPECT_NE(b->position, a->position);
  // The copied path has to be timed by the copy's own speed channel, not by the one belonging to
  // the source.
  EXPECT_EQ(ChPathGetTimingChannel(b->path), b->speed);
  EXPECT_EQ(ChPathGetSize(b->path), 1);
  EXPECT_EQ(ChGetSize(ChVectorGetX(b->position)), 2);
  EXPECT_EQ(CoAxisGetAttribute(b, CO_AXIS_SCALING_X), 200);
  MathMatrix m;
  CoAxisGetMatrix(b, m);
  EXPECT_TRUE(MathMatrixIsEqual(m, sourceMatrix));

  copy->frameHook(copy, 10);
  EXPECT_NEAR(CoAxisGetAttribute(b, CO_AXIS_POSITION_X), 30, 1e-4);
  EXPECT_EQ(CoAxisGetAttribute(a, CO_AXIS_POSITION_X), 30) << "the source was last set to 30";
  // Sends the two nodes to different frames: the source goes back to 0 while the copy keeps 30,
  // which shared channels could not do.
  node->frameHook(node, 0);
  EXPECT_NEAR(CoAxisGetAttribute(a, CO_AXIS_POSITION_X), 0, 1e-4);
  EXPECT_NEAR(CoAxisGetAttribute(b, CO_AXIS_POSITION_X), 30, 1e-4);

  // With the source gone, the copy's hook can only work from channels the copy owns.
  CoNodeDispose(&node);
  copy->frameHook(copy, 0);
  EXPECT_NEAR(CoAxisGetAttribute(b, CO_AXIS_POSITION_X), 0, 1e-4);
}

TEST_F(AxisNodeTest, SpecificsRoundTrip) {
  CoNode* node = axis();
  CoAxis* a = CoAxisGet(node);
  CoNodeSetMotionPathMode(node, 0);
  CoAxisSetRotation(a, 10, 20, 30);
  CoAxisSetShearing(a, 0, 5, 0);
  CoNodeSetPosition(node, 1, 2, 3, 1, 0);
  // The last call leaves (4, 5, 6) as the current position, which is why z = 6 is expected of the
  // matrix after reading.
  CoNodeSetPosition(node, 4, 5, 6, 1, 8);
  const float key[3] = {7, 8, 9};
  ChPathAddKey(a->path, 2, key);
  int32_t written = 0;
  const std::string text = kindfix::WriteSpecifics(node, &written);
  EXPECT_EQ(written, 1);
  // The block opens with the first leaf at the very start of the text, lists the channels up to
  // ChannelEnd and only then gives the path.
  EXPECT_EQ(text.rfind("Channel position/x", 0), 0u) << text;
  EXPECT_NE(text.find("ChannelEnd\n"), std::string::npos);
  EXPECT_LT(text.find("ChannelEnd\n"), text.find("Path"));

  CoNode* back = axis("axis2");
  CoAxis* b = CoAxisGet(back);
  MathMatrix before;
  // Fills the cache before the read, so a read that failed to mark the channels changed would
  // still give the identity below.
  CoAxisGetMatrix(b, before);  // cached at the identity
  ASSERT_EQ(kindfix::ReadSpecifics(back, text), 1);
  // Writing the node again must give the same text, which compares everything the block holds at
  // once.
  EXPECT_EQ(kindfix::WriteSpecifics(back), text);
  EXPECT_EQ(ChPathGetSize(b->path), 1);
  EXPECT_EQ(ChGetSize(ChVectorGetZ(b->position)), 2);
  // The cached matrix is that of the values read.
  MathMatrix got, want;
  CoAxisGetMatrix(b, got);
  CoAxisGetMatrix(a, want);
  EXPECT_TRUE(MathMatrixIsEqual(got, want));
  EXPECT_FLOAT_EQ(got[3][2], 6);
}

TEST_F(AxisNodeTest, SpecificsReadFailsOnADamagedBlock) {
  CoNode* node = axis();
  const std::string text = kindfix::WriteSpecifics(node);
  // The last cut keeps "ChannelEnd" and its newline, 10 + 1 characters, so the channels are
  // complete and only the path is lacking.
  const std::string cases[] = {
      "",
      text.substr(0, text.find("rotation")),               // ends among the channels
      text.substr(0, text.find("ChannelEnd") + 11),        // no path block
  };
  for (const std::string& damaged : cases) {
    // Each damaged text gets a new node, so whatever a failed read leaves behind cannot affect the
    // next case.
    CoNode* back = axis("back");
    EXPECT_EQ(kindfix::ReadSpecifics(back, damaged), 0) << damaged.size() << " characters";
  }
  EXPECT_EQ(CoNodeRead(node, nullptr), 0);
  EXPECT_EQ(CoNodeWrite(node, nullptr), 0);
}

// The kinds' blocks inside a scene file, registered as the program registers them: an axis
// holding a light reads back into another database as it was written.
TEST_F(AxisNodeTest, SceneFileRoundTrip) {
  // The first function tells whether a node is of the kind, the second makes one while reading. It
  // asks for the database being read, so the nodes land in the second database and not in the
  // fixture's.
  CoNodeIOAddMethod(
      "Axis", [](CoNode* n) -> int32_t { return CoAxisGet(n) != nullptr; },
      [] { return CoAxisAllocate(CoNodeReadGetDatabase(), ""); });
  CoNodeIOAddMethod(
      "Light", [](CoNode* n) -> int32_t { return CoLightGet(n) != nullptr; },
      [] { return CoLightAllocate(CoNodeReadGetDatabase(), ""); });
  CoNode* a = axis("pivot");
  CoNode* l = CoLightAllocate(db_, "lamp");
  ASSERT_EQ(CoNodeAddChild(a, l), 1);
  CoAxisSetRotation(CoAxisGet(a), 0, 0, 90);
  CoNodeSetPosition(a, 10, 0, 0, 1, 0);
  CoLightSetAttribute(CoLightGet(l), CO_LIGHT_SPREAD, 30, 1, 5);
  // Saves the tree from the given node and returns the text, so two databases can be compared by
  // their files.
  auto save = [](CoNode* top) {
    FILE* f = std::tmpfile();
    EXPECT_EQ(CoNodeSaveFileOne(f, top), 1);
    std::string text;
    std::rewind(f);
    for (int c; (c = std::fgetc(f)) != EOF;) text += char(c);
    std::fclose(f);
    return text;
  };
  const std::string text = save(CoDatabaseGetRoot(db_));
  EXPECT_NE(text.find("Node Axis\n\tName pivot\n"), std::string::npos) << text;
  // Inside a scene file the block is indented by two tabs, whereas the node's hook alone writes it
  // from the first column.
  EXPECT_NE(text.find("\t{\n\t\tChannel position/x\n"), std::string::npos) << text;
  EXPECT_NE(text.find("\t{\n\t\tChannel enable\n"), std::string::npos) << text;

  CoDatabase* other = CoDatabaseAllocate();
  FILE* f = std::tmpfile();
  std::fputs(text.c_str(), f);
  std::rewind(f);
  EXPECT_EQ(CoNodeReadFileOne(f, other), 1) << CoNodeReadGetError();
  std::fclose(f);
  EXPECT_EQ(save(CoDatabaseGetRoot(other)), text);
  CoNode* pivot = CoNodeGetChild(CoDatabaseGetRoot(other), 0);
  ASSERT_NE(CoAxisGet(pivot), nullptr);
  CoNode* lamp = CoNodeGetChild(pivot, 0);
  ASSERT_NE(CoLightGet(lamp), nullptr);
  MathMatrix m;
  CoNodeGetMatrix(pivot, m);
  EXPECT_FLOAT_EQ(m[3][0], 10);
  // A turn of 90 degrees about Z takes the X axis onto Y, so row 0 has its 1 in column 1.
  EXPECT_NEAR(m[0][1], 1, 1e-6);
  EXPECT_EQ(CoLightGetSpreadAngle(CoLightGet(lamp)), 30);
  // The fixture disposes only of its own database; this one belongs to the test.
  CoDatabaseDispose(&other);
}

// The icon's colours follow CURRENT, then SELECTED; smoothing and blending are put back.
TEST_F(AxisNodeTest, DrawColoursTheIconByState) {
  struct Case {
    int32_t flags;
    std::vector<double> colours;
  };
  // Packed colours run alpha, blue, green, red from the high byte down: red, green and blue lines
  // for a plain axis, white for a selected one, yellow for the current one. CURRENT wins when both
  // flags are set, and the colour is still given three times.
  const Case cases[] = {
      {0, {0xff0000ff, 0xff00ff00, 0xffff0000}},
      {SELECTED, {0xffffffff, 0xffffffff, 0xffffffff}},
      {SELECTED | CURRENT, {0xff00ffff, 0xff00ffff, 0xff00ffff}},
  };
  for (const Case& c : cases) {
    CoNode* node = axis();
    CoNodeSetMotionPathMode(node, 0);
    CoNodeFlag(node, c.flags);
    MathMatrix world;
    MathMatrixIdentity(world);
    startLog();
    EXPECT_EQ(CoNodeDraw(camera_, node, world, 0), 1);
    stopLog();
    std::vector<double> colours;
    for (const auto& args : logged("cpack")) colours.push_back(args.at(0));
    EXPECT_EQ(colours, c.colours) << "flags " << c.flags;
    ASSERT_FALSE(calls_.empty());
    // The last blend call must be one-zero, where the source simply replaces what is there, so
    // later drawing is not blended by accident.
    EXPECT_EQ(logged("blendfunction").back(), (std::vector<double>{BF_ONE, BF_ZERO}));
  }
}

// The icon is 80 units long in the axis's own space: picking finds it along its X and Y lines
// 80 units out, and a half scaling halves that.
TEST_F(AxisNodeTest, PickFindsTheIconThroughItsMatrix) {
  struct Case {
    float scaling;
    float x, y;
    int32_t hit;
  };
  // The world matrix puts the axis at x = -40. At scaling 100 its X line runs from -40 to 40 along
  // y = 0 and its Y line rises at x = -40, so (30, 30) misses both. At scaling 50 the X line ends
  // at 0: 30 is now outside and -5 still on it.
  const Case cases[] = {
      {100, 30, 0, 1}, {100, 30, 30, 0}, {100, -40, 30, 1}, {50, 30, 0, 0}, {50, -5, 0, 1},
  };
  MathMatrix world;
  drawfix::Translation(world, -40, 0, 0);
  for (const Case& c : cases) {
    CoNode* node = axis();
    CoAxisSetScaling(CoAxisGet(node), c.scaling, c.scaling, c.scaling);
    kindfix::PointAt(c.x, c.y);
    // Starts at -1 throughout, so a miss can be seen to leave the record's part untouched.
    CoPickRecord part = {-1, -1, -1, {-1, -1}};
    EXPECT_EQ(CoNodePick(camera_, node, world, 0, &part), c.hit)
        << "scaling " << c.scaling << " at " << c.x << ", " << c.y;
    EXPECT_EQ(part.part, c.hit ? CO_PART_ICON : -1);
  }
  // Without a camera the pick answers 0, and here it has no record to fill either.
  EXPECT_EQ(CoNodePick(nullptr, axis(), world, 0, nullptr), 0);
}

}  // namespace
