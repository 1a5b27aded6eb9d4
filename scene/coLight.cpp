// The light node: its channels and path, binding for lit drawing, the hooks and the 3D slots.
#include "scene/coLight.h"

#include <cmath>
#include <cstdlib>

#include "channels/chCamera.h"
#include "channels/chPath_io.h"
#include "channels/chUtils.h"
#include "channels/channel_io.h"
#include "channels/vector.h"
#include "platform/irisgl/gl.h"
#include "scene/coDraw.h"
#include "scene/coPathPart.h"

namespace {

// Setup gives this both to the position channels, as their defaults, and to the motion path, as
// its current value, so the two start out agreeing.
constexpr float DefaultPosition[3] = {100, 0, 500};
// Above this spread the light shines all round and is not a spot light.
constexpr float SpotLimit = 90;
constexpr float AllRound = 180;
constexpr int32_t LightSources = 8;
// Packed colours hold alpha in the top byte, then blue, green and red, so 0xff00ffff is full red
// plus full green.
constexpr uint32_t Yellow = 0xff00ffff;
constexpr uint32_t White = 0xffffffff;
constexpr uint32_t Black = 0xff000000;
// The icon: rays from radius 20 to 30, ten to a turn; a cone 100 long; a sphere of radius 8.
constexpr float RayStart = 20, RayEnd = 30;
constexpr int32_t Rays = 10;
constexpr float ConeLength = 100;
constexpr int32_t ConeLines = 6;
constexpr int32_t CircleSegments = 40;
constexpr float SphereRadius = 8;

// The record has no pointer to its node. The node is the client data that Setup and Copy hand to
// ChSetUpdateCallbackRec, so this works only once those callbacks are in place. The light must not
// be null.
CoNode* NodeOf(const CoLight* light) {
  return static_cast<CoNode*>(ChGetClientData(light->enable));
}

// Expects 0 to 2; whatever is neither 0 nor 1 gives the third component.
ChannelStruct* Component(ChannelStruct* vector, int32_t i) {
  return i == 0 ? ChVectorGetX(vector) : i == 1 ? ChVectorGetY(vector) : ChVectorGetZ(vector);
}

// Relies on the x, y, z and r, g, b codes standing next to each other in the enum:
// CO_LIGHT_ROTATION_Y is 4 and CO_LIGHT_ROTATION_X is 3, so the difference 1 picks the second
// component. An unknown code gives null, which the callers turn into "do nothing" or 0.
ChannelStruct* AttributeLeaf(CoLight* light, int32_t code) {
  switch (code) {
    case CO_LIGHT_POSITION_X:
    case CO_LIGHT_POSITION_Y:
    case CO_LIGHT_POSITION_Z:
      return Component(light->position, code - CO_LIGHT_POSITION_X);
    case CO_LIGHT_ROTATION_X:
    case CO_LIGHT_ROTATION_Y:
    case CO_LIGHT_ROTATION_Z:
      return Component(light->rotation, code - CO_LIGHT_ROTATION_X);
    case CO_LIGHT_INTENSITY:
      return light->intensity;
    case CO_LIGHT_COLOUR_R:
    case CO_LIGHT_COLOUR_G:
    case CO_LIGHT_COLOUR_B:
      return Component(light->colour, code - CO_LIGHT_COLOUR_R);
    case CO_LIGHT_SPREAD:
      return light->spread;
    case CO_LIGHT_FALLOFF:
      return light->falloff;
    default:
      return nullptr;
  }
}

// The light's colour as a packed colour: each component in percent times 2.55 times the
// intensity, truncated and kept to 255.
uint32_t PackedColour(CoLight* light) {
  float rgb[3];
  CoLightGetColour(light, rgb);
  const float intensity = CoLightGetIntensity(light);
  uint32_t packed = 0xff000000;
  for (int i = 0; i < 3; ++i) {
    // A component of 50 at intensity 50 gives 50 x 2.55 x 50 x 0.01 = 63.75, stored as 63.
    float v = rgb[i] * 2.55f * intensity * 0.01f;
    if (v > 255) v = 255;
    if (v < 0) v = 0;
    // Red lands in the lowest byte, then green, then blue. Adding works like a bitwise or here
    // because the clamp above keeps each value within its own byte; a larger one would carry into
    // the next colour.
    packed += uint32_t(v) << (8 * i);
  }
  return packed;
}

void Line(float x0, float y0, float z0, float x1, float y1, float z1) {
  const float a[3] = {x0, y0, z0}, b[3] = {x1, y1, z1};
  bgnline();
  v3f(a);
  v3f(b);
  endline();
}

// Ten rays about one axis, each turned 36 degrees from the last.
void Burst(bool alongX, char about) {
  pushmatrix();
  for (int32_t i = 0; i < Rays; ++i) {
    if (alongX) {
      Line(RayStart, 0, 0, RayEnd, 0, 0);
    } else {
      Line(0, RayStart, 0, 0, RayEnd, 0);
    }
    // This call takes tenths of a degree, so 3600 / 10 = 360 means 36 degrees. The rotations
    // accumulate on the matrix pushed above and vanish with it.
    rotate(3600 / Rays, about);
  }
  popmatrix();
}

// The icon in the light's own space, drawn in the current colour but for the sphere.
void DrawIcon(CoLight* light) {
  linewidth(2);
  // The three bursts lie in the XY, YZ and XZ planes, which makes the star visible from any side.
  Burst(false, 'z');
  Burst(false, 'x');
  Burst(true, 'y');
  linewidth(1);
  const float spread = ChGetCurrentValue(light->spread);
  // A spread of exactly 90 still counts as a spot, as it does in CoLightGetSpreadAngle and
  // CoLightGetFalloff; the three tests have to agree for the icon to match the lighting.
  if (spread <= SpotLimit) {
    Line(0, 0, 0, 0, 0, -ConeLength);
    const double a = double(spread) * M_PI / 180.0;
    // The cone's slant has the fixed length 100, so the opening moves with the angle: at 30
    // degrees the rim has radius 50 and lies 86.6 down -Z, and at 90 degrees the cone has
    // flattened into a disc at the origin.
    const float r = float(ConeLength * std::sin(a));
    const float d = float(ConeLength * std::cos(a));
    pushmatrix();
    for (int32_t i = 0; i < ConeLines; ++i) {
      // Unlike rotate, rot takes whole degrees as a float: six turns of 60 degrees spread the
      // lines evenly round the rim.
      rot(360.0f / ConeLines, 'z');
      Line(0, 0, 0, 0, r, -d);
    }
    popmatrix();
    pushmatrix();
    translate(0, 0, -d);
    ChDrawCircleXY(int32_t(r), CircleSegments);
    popmatrix();
  }
  // Set only now, so that the rays and the cone keep the caller's colour. The sphere's colour
  // stays current after the return.
  cpack(PackedColour(light));
  const float sphere[4] = {0, 0, 0, SphereRadius};
  sphdraw(sphere);
}

// The channels follow their keys; in motion-path mode the path overrides the position keys.
void Update(ChannelStruct* channel, float frame) {
  // Groups hold no value of their own to animate; the work is done on their leaves.
  if (!channel || ChIsGroup(channel)) return;
  ChUpdateMotion(channel, frame);
  CoNode* node = static_cast<CoNode*>(ChGetClientData(channel));
  CoLight* light = CoLightGet(node);
  // Every direct child of position passes this test, "speed" included. Each one rewrites all three
  // components from the path, so whatever a single leaf has just taken from its own keys is
  // replaced again, and after the last child the whole position is the path's.
  if (!light || !CoNodeGetMotionPathMode(node) || ChGetFather(channel) != light->position)
    return;
  float p[3] = {0, 0, 0};
  ChPathEvaluate(light->path, frame, p);
  ChVectorSetValue(light->position, p);
}

// Entry points for the drawing traversal, which hands over nodes.
int32_t NodeIsActive(CoNode* node) { return CoLightIsActive(CoLightGet(node)); }
void NodeBind(CoNode* node, int32_t number) { CoLightBind(CoLightGet(node), number); }

// Hooks.

void Setup(CoNode* node);

// Serves as the node's hook and also as the way out of a failed Setup, so it can meet a record
// that is only partly filled.
void Dispose(CoNode* node) {
  CoLight* light = CoLightGet(node);
  if (!light) return;
  // The path lets go of its channels when it goes, so it goes first.
  ChPathDispose(&light->path);
  ChDispose(&light->enable);
  // The "speed" channel is a child of position and goes with it, which is why it has no line of
  // its own here.
  ChDispose(&light->position);
  ChDispose(&light->rotation);
  ChDispose(&light->colour);
  ChDispose(&light->intensity);
  ChDispose(&light->spread);
  ChDispose(&light->falloff);
  std::free(light);
  // With the record gone CoLightGet gives null for this node, and CoLightAllocate reads the null
  // as a failed Setup.
  node->kindRecord = nullptr;
}

void Copy(CoNode* source, CoNode* copy) {
  CoLight* from = CoLightGet(source);
  if (!from || CoNodeGetType(copy) != CO_NODE_LIGHT) return;
  // The copy starts without a light record, so Setup first builds its own channels and path. The
  // calls below then fill these from the source, and the two nodes share no channel.
  Setup(copy);
  CoLight* to = CoLightGet(copy);
  if (!to) return;
  ChCopyInnars(from->enable, to->enable);
  ChCopyInnars(from->position, to->position);
  ChCopyInnars(from->rotation, to->rotation);
  ChCopyInnars(from->colour, to->colour);
  ChCopyInnars(from->intensity, to->intensity);
  ChCopyInnars(from->spread, to->spread);
  ChCopyInnars(from->falloff, to->falloff);
  ChPathCopyInnards(from->path, to->path);
  // As for an axis: the keys copied are the path's undo copy too.
  ChPathBackup(to->path);
  // The copy's path has to be timed by the copy's own "speed" channel, not by the one of the
  // source.
  ChPathSetTimingChannel(to->path, to->speed);
  // Update and NodeOf find their node through the channels' client data, so the copy's channels
  // must carry the copy.
  ChSetUpdateCallbackRec(CoNodeGetChannel(copy), Update, copy);
}

void Frame(CoNode* node, float frame) { ChCallUpdateCallback(CoNodeGetChannel(node), frame); }

// The channel group comes first and the path second; Read expects the same order. A node without a
// channel group writes nothing and still counts as written.
int32_t Write(CoNode* node, FILE* file) {
  CoLight* light = CoLightGet(node);
  if (!light || !file) return 0;
  if (!CoNodeGetChannel(node)) return 1;
  if (!ChSaveGroupAscii(file, CoNodeGetChannel(node))) return 0;
  return ChPathSaveOneAscii(file, light->path) ? 1 : 0;
}

int32_t Read(CoNode* node, FILE* file) {
  CoLight* light = CoLightGet(node);
  if (!light || !file) return 0;
  if (!CoNodeGetChannel(node)) return 1;
  if (!ChReadGroupAscii(file, CoNodeGetChannel(node))) return 0;
  // The result is held back so that the backup is made even when the path could not be read, since
  // by then the group's keys have already been replaced.
  const int32_t ok = ChPathReadOneAscii(file, light->path);
  // As for an axis: the keys read are the path's undo copy too.
  ChPathBackup(light->path);
  return ok ? 1 : 0;
}

// Rz x Ry x Rx x Translate for row vectors, built on the matrix stack and leaving the
// caller's matrix as it was; the identity for a node left without its record.
void GetMatrixSlot(CoNode* node, MathMatrix m) {
  CoLight* light = CoLightGet(node);
  if (!light) {
    MathMatrixIdentity(m);
    return;
  }
  float p[3], r[3];
  ChVectorGetCurrentValue(light->position, p);
  ChVectorGetCurrentValue(light->rotation, r);
  pushmatrix();
  // Starting from the identity keeps the caller's matrix out of the result, which is the node's
  // own matrix alone.
  MathMatrixLoadIdentity();
  // Each call applies before the ones already on the stack, so a point is turned about z, then y,
  // then x, and moved last. The light's origin therefore lands on its position whatever the
  // rotation is.
  translate(p[0], p[1], p[2]);
  rot(r[0], 'x');
  rot(r[1], 'y');
  rot(r[2], 'z');
  getmatrix(m);
  popmatrix();
}

void Draw(ChCameraStruct* camera, CoNode* node, const MathMatrix world, int32_t) {
  CoLight* light = CoLightGet(node);
  if (!CoLightIsActive(light)) return;
  linesmooth(CoSmoothLines);
  // Smoothed lines carry their edge coverage in alpha, so they need blending by source alpha. Both
  // settings are put back after the icon, before the path is drawn.
  blendfunction(BF_SA, BF_MSA);
  pushmatrix();
  multmatrix(world);
  // CURRENT is tested first, so a node that is both current and selected draws yellow.
  cpack(CoNodeCompareFlag(node, CURRENT) ? Yellow
        : CoNodeCompareFlag(node, SELECTED) ? White
                                             : Black);
  MathMatrix own;
  CoNodeGetMatrix(node, own);
  // Comes after the world matrix, so the icon's points pass through the node's own matrix first
  // and the world matrix second.
  multmatrix(own);
  DrawIcon(light);
  popmatrix();
  blendfunction(BF_ONE, BF_ZERO);
  linesmooth(0);
  // Drawn outside the pushed matrix and given the world matrix alone: the path's points are
  // positions of the light in its parent's space, and the light's own matrix would move them a
  // second time.
  CoPathPartDraw(camera, node, light->path, world);
}

// Draws the icon once in picking mode and reports whether any of it fell into the small window at
// the cursor. Pick has already checked the light for null.
int32_t PickIcon(ChCameraStruct* camera, CoNode* node, CoLight* light, const MathMatrix world) {
  short buffer[50];
  MathMatrix view, own;
  CoNodeGetMatrix(node, own);
  // The camera is set up inside the pushed matrix, so the caller's matrix survives.
  pushviewport();
  pushmatrix();
  ChCameraSetup(camera);
  ChCameraGetMatrix(camera, view);
  ChCameraViewport(camera);
  picksize(6, 6);
  initnames();
  gflush();
  pick(buffer, 50);
  loadmatrix(view);
  // One name covers the whole icon, because only hit or miss matters and not which line was hit.
  loadname(1);
  multmatrix(world);
  multmatrix(own);
  DrawIcon(light);
  const int32_t hits = endpick(buffer);
  gflush();
  popmatrix();
  popviewport();
  return hits > 0 ? 1 : 0;
}

// A light that is off is not drawn, so none of it can be picked, its path included.
int32_t Pick(ChCameraStruct* camera, CoNode* node, const MathMatrix world, int32_t mode,
             CoPickRecord* part) {
  CoLight* light = CoLightGet(node);
  if (!camera || !light || !part || !CoLightIsActive(light)) return 0;
  // With a nonzero mode the path's parts are tried before the icon, so a path part lying over the
  // icon wins. Mode 0 picks the icon alone.
  if (mode != 0 && CoPathPartPick(camera, node, light->path, world, part)) return 1;
  if (!PickIcon(camera, node, light, world)) return 0;
  part->part = CO_PART_ICON;
  return 1;
}

// The value is set at once, keyed or not. In motion-path mode an unkeyed value lasts only until
// the next frame update, when Update takes the position from the path again.
void SetPositionSlot(CoNode* node, float x, float y, float z, int32_t setKey, float frame) {
  CoLight* light = CoLightGet(node);
  if (!light) return;
  const float p[3] = {x, y, z};
  ChVectorSetValue(light->position, p);
  if (!setKey) return;
  if (CoNodeGetMotionPathMode(node)) {
    ChPathAddKey(light->path, frame, p);
  } else {
    ChKey(light->position, frame, 1);
  }
}

// For a node without a light record the three outputs keep what they held, so a caller that cannot
// rule this out sets them beforehand.
void GetPositionSlot(CoNode* node, float* x, float* y, float* z) {
  CoLight* light = CoLightGet(node);
  if (!light) return;
  float p[3];
  CoLightGetPosition(light, p);
  *x = p[0];
  *y = p[1];
  *z = p[2];
}

void SetRotationSlot(CoNode* node, float x, float y, float z, int32_t setKey, float frame) {
  CoLight* light = CoLightGet(node);
  if (!light) return;
  const float r[3] = {x, y, z};
  ChVectorSetValue(light->rotation, r);
  if (setKey) ChKey(light->rotation, frame, 1);
}

void GetRotationSlot(CoNode* node, float* x, float* y, float* z) {
  CoLight* light = CoLightGet(node);
  if (!light) return;
  float r[3];
  CoLightGetRotation(light, r);
  *x = r[0];
  *y = r[1];
  *z = r[2];
}

// This slot and the three after it find the light record and pass its path on to the CoPathPart
// functions; without a record they answer 0.
int32_t SetPositionPartSlot(CoNode* node, float x, float y, float z, const CoPickRecord* part,
                            int32_t setKey, float frame) {
  CoLight* light = CoLightGet(node);
  if (!light) return 0;
  return CoPathPartSetPosition(node, light->path, light->speed, x, y, z, part, setKey, frame);
}

int32_t GetPositionPartSlot(CoNode* node, float* x, float* y, float* z, const CoPickRecord* part) {
  CoLight* light = CoLightGet(node);
  if (!light) return 0;
  return CoPathPartGetPosition(node, light->path, x, y, z, part);
}

int32_t DeletePartSlot(CoNode* node, const CoPickRecord* part, int32_t, int32_t) {
  CoLight* light = CoLightGet(node);
  return light ? CoPathPartDelete(light->path, part) : 0;
}

int32_t GetMotionPathSlot(CoNode* node, const CoPickRecord* part, ChPathStruct** path,
                          int32_t* handle, int32_t* keyIndex) {
  CoLight* light = CoLightGet(node);
  return light ? CoPathPartGetMotionPath(node, light->path, part, path, handle, keyIndex) : 0;
}

// Scales the position keys and the path together, so both describe the same motion whichever mode
// is on. The "speed" channel is left out because it holds timing and not a coordinate.
void ScaleAnimationSlot(CoNode* node, float x, float y, float z) {
  CoLight* light = CoLightGet(node);
  if (!light) return;
  const float factors[3] = {x, y, z};
  for (int i = 0; i < 3; ++i) ChScaleValues(Component(light->position, i), 0, factors[i]);
  ChPathScale(light->path, factors);
}

// A leaf under the group with its default and value, clipped to 0..maximum.
ChannelStruct* AddLeaf(ChannelStruct* group, const char* name, float value, float maximum) {
  ChannelStruct* leaf = ChAllocate(name);
  if (!leaf) return nullptr;
  ChSetFather(leaf, group);
  ChSetValueClipping(leaf, 1, 0, maximum);
  ChSetDefaultValue(leaf, value);
  ChSetValue(leaf, value);
  return leaf;
}

// Makes the record, its channels under the node's group and its path, and fills the node's
// type, hooks and slots. The node keeps no record when something cannot be made.
void Setup(CoNode* node) {
  ChannelStruct* group = CoNodeGetChannel(node);
  if (!node || !node->node3D || !group) return;
  // Zeroed memory matters: Dispose and the check further down tell by null what has not been made.
  CoLight* light = static_cast<CoLight*>(std::calloc(1, sizeof(CoLight)));
  if (!light) return;
  // Type and record are set before anything can fail, because Dispose reaches the record through
  // CoLightGet, which needs both.
  node->type = CO_NODE_LIGHT;
  node->kindRecord = light;

  light->enable = AddLeaf(group, "enable", 1, 1);
  // The switch jumps from key to key; blended values between 0 and 1 would all count as on.
  ChSetInterpType(light->enable, ChInterpConstant);

  light->position = ChVectorAllocate("position");
  light->speed = ChAllocate("speed");
  ChSetFather(light->position, group);
  if (light->position) ChSetFather(light->speed, light->position);
  for (int i = 0; i < 3; ++i) ChSetDefaultValue(Component(light->position, i), DefaultPosition[i]);
  ChSetDefaultValue(light->speed, 0);
  ChResetToDefault(light->position);

  light->rotation = ChVectorAllocate("rotation");
  ChSetFather(light->rotation, group);
  ChSetDefaultValue(light->rotation, 0);
  ChSetValue(light->rotation, 0);

  // Clipping is a leaf's own setting, so each component gets it.
  light->colour = ChVectorAllocate("colour");
  ChSetFather(light->colour, group);
  const char* colourNames[3] = {"r", "g", "b"};
  for (int i = 0; i < 3; ++i) {
    ChannelStruct* c = Component(light->colour, i);
    ChSetName(c, colourNames[i]);
    ChSetValueClipping(c, 1, 0, 100);
  }
  ChSetDefaultValue(light->colour, 100);
  ChSetValue(light->colour, 100);

  light->intensity = AddLeaf(group, "intensity", 100, 100);
  // The default of 180 lies above SpotLimit, so a new light is not a spot and its falloff has no
  // effect until the spread is brought down to 90 or less.
  light->spread = AddLeaf(group, "spread", AllRound, 180);
  light->falloff = AddLeaf(group, "falloff", 0, 100);

  if (!light->enable || !light->position || !light->speed || !light->rotation ||
      !light->colour || !light->intensity || !light->spread || !light->falloff) {
    // Without a position channel "speed" has no father and nothing else would free it.
    if (!light->position) ChDispose(&light->speed);
    Dispose(node);
    return;
  }
  // Made only after the channels have been checked, since it takes "speed" as its timing channel
  // and is then tied to the three position components.
  light->path = ChPathAllocate("position", 3, light->speed, CoNodeGetMotionPathPointer(node));
  if (!light->path) {
    Dispose(node);
    return;
  }
  ChPathSetPositionChannels(light->path, ChVectorGetX(light->position),
                            ChVectorGetY(light->position), ChVectorGetZ(light->position));
  ChPathSetCurrentValue(light->path, DefaultPosition);

  ChSetCollapsed(group, 1);
  ChSetCollapsed(light->position, 1);
  ChSetCollapsed(light->rotation, 1);
  ChSetCollapsed(light->colour, 1);
  // Comes after all the channels have been hung under the group, so that the recursive call
  // reaches each of them.
  ChSetUpdateCallbackRec(group, Update, node);

  // A new node gets the hooks only when everything was made. A copied node has them already from
  // CoNodeCopy, even if its Setup fails, so hooks and slots still have to cope with a missing
  // record.
  node->disposeHook = Dispose;
  node->copyHook = Copy;
  node->frameHook = Frame;
  node->readSpecificsHook = Read;
  node->writeSpecificsHook = Write;
  CoNode3DSetSlots(node, CoNode3D{.getMatrix = GetMatrixSlot,
                              .draw = Draw,
                              .pick = Pick,
                              .setPosition = SetPositionSlot,
                              .getPosition = GetPositionSlot,
                              .setRotation = SetRotationSlot,
                              .getRotation = GetRotationSlot,
                              .setPositionPart = SetPositionPartSlot,
                              .getPositionPart = GetPositionPartSlot,
                              .deletePart = DeletePartSlot,
                              .getMotionPath = GetMotionPathSlot,
                              .scaleAnimation = ScaleAnimationSlot});
}

}  // namespace

void CoLightInitialize() {
  const CoDrawLightHooks hooks = {NodeIsActive, NodeBind};
  CoDrawSetLightHooks(&hooks);
}

CoNode* CoLightAllocate(CoDatabase* database, const char* name) {
  CoNode* node = CoNodeAllocate(database, name, CO_NODE_LIGHT, 1);
  if (!node) return nullptr;
  Setup(node);
  // Setup returns nothing; a null record is its sign of failure.
  if (!node->kindRecord) {
    CoNodeDispose(&node);
    return nullptr;
  }
  return node;
}

// The type is tested before the cast because kindRecord is untyped, and on a node of another type
// it would not point to a CoLight.
CoLight* CoLightGet(CoNode* node) {
  return node && node->type == CO_NODE_LIGHT ? static_cast<CoLight*>(node->kindRecord) : nullptr;
}

void CoLightSetAttribute(CoLight* light, int32_t code, float value, int32_t setKey, float frame) {
  if (!light) return;
  ChannelStruct* leaf = AttributeLeaf(light, code);
  if (!leaf) return;
  CoNode* node = NodeOf(light);
  if (code <= CO_LIGHT_POSITION_Z && CoNodeGetMotionPathMode(node)) {
    float p[3];
    CoLightGetPosition(light, p);
    // Position codes run from 0 to 2 and so double as indices. With the light at (100, 0, 500),
    // code 1 and value 20 pass (100, 20, 500) on, which leaves the other two components as they
    // were.
    p[code] = value;
    CoNodeSetPosition(node, p[0], p[1], p[2], setKey, frame);
    return;
  }
  ChSetValue(leaf, value);
  if (setKey) ChKey(leaf, frame, 1);
}

float CoLightGetAttribute(CoLight* light, int32_t code) {
  if (!light) return 0.0f;
  ChannelStruct* leaf = AttributeLeaf(light, code);
  return leaf ? ChGetCurrentValue(leaf) : 0.0f;
}

void CoLightSetActive(CoLight* light, int32_t on, int32_t setKey, float frame) {
  if (!light) return;
  ChSetValue(light->enable, on ? 1.0f : 0.0f);
  if (setKey) ChKey(light->enable, frame, 1);
}

int32_t CoLightIsActive(CoLight* light) {
  return light && ChGetCurrentValue(light->enable) > 0.0f ? 1 : 0;
}

void CoLightGetColour(CoLight* light, float rgb[3]) {
  if (light && rgb) ChVectorGetCurrentValue(light->colour, rgb);
}
void CoLightGetPosition(CoLight* light, float xyz[3]) {
  if (light && xyz) ChVectorGetCurrentValue(light->position, xyz);
}
void CoLightGetRotation(CoLight* light, float xyz[3]) {
  if (light && xyz) ChVectorGetCurrentValue(light->rotation, xyz);
}

float CoLightGetIntensity(CoLight* light) {
  return light ? ChGetCurrentValue(light->intensity) : 0.0f;
}

// A spread of 60 is returned as 60, one of 120 as 180, the cut-off that tells the graphics library
// the light is no spot.
float CoLightGetSpreadAngle(CoLight* light) {
  if (!light) return 0.0f;
  const float spread = ChGetCurrentValue(light->spread);
  return spread <= SpotLimit ? spread : AllRound;
}

// The channel keeps its value while the light is not a spot, so the falloff returns once the
// spread is narrowed again.
float CoLightGetFalloff(CoLight* light) {
  if (!light) return 0.0f;
  return ChGetCurrentValue(light->spread) <= SpotLimit ? ChGetCurrentValue(light->falloff) : 0.0f;
}

void CoLightBind(CoLight* light, int32_t index) {
  if (!CoLightIsActive(light) || index < 1 || index > LightSources) return;
  float rgb[3];
  CoLightGetColour(light, rgb);
  const float intensity = CoLightGetIntensity(light);
  // A list of tokens, each followed by its values, ended by LMNULL. Percentages become fractions:
  // colour 50 at intensity 50 gives 0.25. A fourth position value of 1 places the light at a point
  // instead of at infinity. The falloff is stretched from 0..100 to an exponent of 0..128, so 50
  // becomes 64.
  const float list[] = {
      LCOLOR,        rgb[0] * 0.01f * intensity * 0.01f, rgb[1] * 0.01f * intensity * 0.01f,
      rgb[2] * 0.01f * intensity * 0.01f,
      POSITION,      0, 0, 0, 1,
      SPOTLIGHT,     CoLightGetFalloff(light) * 1.28f, CoLightGetSpreadAngle(light),
      SPOTDIRECTION, 0, 0, -1,
      LMNULL};
  lmdef(DEFLIGHT, short(index), 0, list);
  // Definitions count from 1 and light sources from LIGHT0, so index 1 goes to LIGHT0 and index 8
  // to LIGHT7. Binding transforms the position by the matrix current at this moment, so the caller
  // must have the node's matrix loaded.
  lmbind(short(LIGHT0 + index - 1), short(index));
}
