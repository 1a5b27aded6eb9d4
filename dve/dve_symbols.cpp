// The DVE viewer's keys and its value dragging (the current channel, and its partner, follow
// the pointer by their drag codes), and the symbols of the 3D views and the 2D crop box.
#include <cmath>
#include <cstdio>
#include <numbers>

#include "channels/chUtils.h"
#include "dve/dve.h"
#include "platform/irisgl/gl.h"
#include "shell/graphics.h"
#include "shell/keyboard.h"
#include "shell/menu_draw.h"
#include "shell/pointer.h"
#include "shell/viewer.h"

namespace {

// The sphere of a light symbol: centre x, y, z and radius, as sphdraw takes it.
const float DveLightSphere[4] = {0, 0, 0, 8};
// Slant length of a light's cone: its edges stay 100 units long whatever the spread, because the
// rim radius and height are this length times the sine and cosine of the angle.
constexpr float ConeLength = 100;
constexpr int32_t AltKey = 4;

float value(ChannelStruct* c) { return ChGetCurrentValue(c); }

// `light` counts from 0 while the channel names count from 1, so light 0 reads
// "lights/light1/...".
ChannelStruct* lightChannel(int16_t light, const char* part) {
  char name[64];
  std::snprintf(name, sizeof name, "lights/light%d/%s", light + 1, part);
  return ChGetFromFullName(CeGetChannel(DveEditor), name);
}

// The change a drag step makes to a channel of code `code`; `ratio` is what 'p' adds with
// Alt held, and `alt` whether it counts as held.
float dragChange(int32_t code, float dx, float dy, bool alt, float ratio) {
  // The letter picks the pointer axis and its case the sign: a capital moves the value against the
  // pointer. An unlisted code leaves the channel still.
  switch (code) {
    case 'x': return PointerDeltaX ? dx : 0;
    case 'X': return PointerDeltaX ? -dx : 0;
    case 'y': return PointerDeltaY ? dy : 0;
    case 'Y': return PointerDeltaY ? -dy : 0;
    case 'p': return alt ? ratio : dy;
    default: return 0;
  }
}

// dx scaled by a / b, or dx alone when b is about 0.
float proportional(float dx, float a, float b) { return std::fabs(b) < 0.0001f ? dx : dx * a / b; }

// A zero change is not written, so a channel whose axis did not move gets no ChSetValue call.
void moveBy(ChannelStruct* c, float change) {
  if (change != 0) ChSetValue(c, value(c) + change);
}

// Crop channels are recognised by sharing cropLeft's father, not by name.
bool inCropGroup(ChannelStruct* c) { return ChGetFather(c) == ChGetFather(DveChannel.cropLeft); }

void arrow() {
  const float shaft[2][3] = {{0, 0, 0}, {80, 0, 0}};
  const float head[3][3] = {{70, -4, 0}, {80, 0, 0}, {70, 4, 0}};
  bgnline();
  for (const auto& v : shaft) v3f(v);
  endline();
  bgnline();
  for (const auto& v : head) v3f(v);
  endline();
}

void labelledArrow(uint32_t colour, const char* letter) {
  cpack(colour);
  arrow();
  cmov(90, 0, 0);
  charstr(letter);
}

void segment(float x0, float y0, float z0, float x1, float y1, float z1) {
  const float a[3] = {x0, y0, z0}, b[3] = {x1, y1, z1};
  bgnline();
  v3f(a);
  v3f(b);
  endline();
}

constexpr double Degrees = 180.0 / std::numbers::pi;

}  // namespace

void DveKeyboard(int16_t key) {
  if (key < F1KEY || key > F4KEY) return;
  // F1 gives 0 and F4 gives 3, the result view that DvePointerControl and DveViewPointer test for.
  DveDisplayMode = key - F1KEY;
  MenuDisplay();
}

void DvePointerControl() {
  ChannelStruct* channel = DveCurrentChannel;
  const DveChannelDesc* row = channel ? DveChannelRow(channel) : nullptr;
  // Outside the result view only the crop box is dragged, over the picture shown.
  if (DveViewPointer() || !row || row->dragAxis == ' ' || (DveDisplayMode != 3 && !inCropGroup(channel))) {
    PointerWaitOff();
    return;
  }
  ChannelStruct* partner = row->partner ? *row->partner : nullptr;
  const DveChannelDesc* partnerRow = partner ? DveChannelRow(partner) : nullptr;
  CeBackupChannel(DveEditor);
  // Read once, so every key set during this drag lands on the same frame.
  const float frame = DveCurrentFrame();
  while (PointerRead()) {
    if (!PointerDeltaX && !PointerDeltaY) continue;
    const float dx = float(PointerDeltaX) * row->dragStep, dy = float(PointerDeltaY) * row->dragStep;
    const int32_t keys = KeyboardCheckStatus();
    // Both values are read before either moves, so the ratio comes from one state. With an 'x'
    // channel at 100, a 'p' partner at 50, Alt held and dx 2, they become 102 and 51, still 2 to
    // 1.
    const float before = value(channel);
    const float partnerValue = partner ? value(partner) : 0;
    moveBy(channel, dragChange(row->dragAxis, dx, dy, keys == AltKey, proportional(dx, before, partnerValue)));
    if (DveAutoKeyMode) DveKeyChannel(channel, row->path, frame);
    if (partner && partnerRow) {
      moveBy(partner, dragChange(partnerRow->dragAxis, dx, dy, (keys & AltKey) != 0,
                                 proportional(dx, partnerValue, before)));
      if (DveAutoKeyMode) DveKeyChannel(partner, partnerRow->path, frame);
    }
    DveRedraw();
  }
}

void DveDrawAxes() {
  linesmooth(3);
  blendfunction(BF_SA, BF_MSA);
  linewidthf(1.0f);
  pushmatrix();
  labelledArrow(0xff0000ffu, "X");
  rot(90, 'z');
  labelledArrow(0xff00ff00u, "Y");
  // Rotations add up in the arrow's own frame: after the turn onto y, this one points it along z.
  // The x turn that follows keeps that direction and only swings the flat head into the yz plane.
  rot(-90, 'y');
  rot(90, 'x');
  labelledArrow(0xffff0000u, "Z");
  linewidthf(1.0f);
  blendfunction(BF_ONE, BF_ZERO);
  linesmooth(0);
  popmatrix();
}

void DveDrawLight(int16_t light) {
  // The name is loaded before the enable test, and DvePickLight adds 1 to it to get the light's
  // number. A disabled light draws nothing, so it cannot be hit.
  loadname(light);
  if (value(lightChannel(light, "enable")) == 0.0f) return;
  pushmatrix();
  const auto part = [light](const char* group, const char* name) {
    char full[32];
    std::snprintf(full, sizeof full, "%s/%s", group, name);
    return value(lightChannel(light, full));
  };
  translate(part("position", "x"), part("position", "y"), part("position", "z"));
  // Scales a 0 to 100 colour to a byte, truncating: 50 gives 127. The mask keeps a larger value
  // from spilling into the neighbouring colour.
  const auto byte = [&](const char* c) { return uint32_t(int32_t(part("color", c) * 2.55f)) & 0xFFu; };
  cpack(0xFF000000u | byte("b") << 16 | byte("g") << 8 | byte("r"));
  sphdraw(DveLightSphere);

  cpack(0x96ffffffu);
  linewidthf(2.0f);
  pushmatrix();
  // Turns the ten rays to face the viewer. The push and pop around them keep this turn out of the
  // cone below, which needs the light's unrotated axes.
  ChCameraAlignWithEye(DveCurrentCamera());
  for (int k = 0; k < 10; ++k) {
    rot(36, 'z');
    segment(0, 20, 0, 0, 30, 0);
  }
  popmatrix();
  linewidthf(1.0f);

  const float spread = part("direction", "spread");
  const float dx = part("direction", "x"), dy = part("direction", "y"), dz = part("direction", "z");
  const float length = std::sqrt(dx * dx + dy * dy + dz * dz);
  // No cone is drawn for a spread over 90 degrees, and a zero direction is skipped because it
  // would divide by zero.
  if (spread <= 90.0f && length > 0) {
    const double angle = double(spread) / Degrees;
    const float r = float(ConeLength * std::sin(angle)), h = float(ConeLength * std::cos(angle));
    segment(0, 0, 0, dx / length * ConeLength, dy / length * ConeLength, dz / length * ConeLength);
    pushmatrix();
    // This turn and the next carry the -z axis onto the light's direction, heading first and then
    // elevation. Direction (1, 0, 0) gives -90 about y and 0 about x; (0, 0, -1) gives no turn.
    rot(float(-std::atan2(double(dx), double(-dz)) * Degrees), 'y');
    rot(float(-std::atan2(double(-dy), std::sqrt(double(dz) * dz + double(dx) * dx)) * Degrees), 'x');
    pushmatrix();
    for (int k = 0; k < 6; ++k) {
      rot(60, 'z');
      segment(0, 0, 0, 0, r, -h);
    }
    popmatrix();
    // Moves to the plane where the six edges end, so the circle closes the cone's rim. Its radius
    // is cut to a whole number: spread 45 gives 70.7, drawn as 70.
    translate(0, 0, -h);
    ChDrawCircleXY(int32_t(r), 40);
    popmatrix();
  }
  popmatrix();
}

// Sets the blending that the translucent rays and cones rely on, then puts it back. It also serves
// as DvePickLight's draw callback, so what is drawn and what can be picked stay the same.
void DveDrawLights() {
  linesmooth(3);
  blendfunction(BF_SA, BF_MSA);
  for (int16_t i = 0; i < 8; ++i) DveDrawLight(i);
  blendfunction(BF_ONE, BF_ZERO);
  linesmooth(0);
}

void DveDrawCropBox() {
  DveSetupCamera(1);
  ViewingGraphicsFrameMask();
  // Masks off the alpha bits, so the box changes only the colour planes. The full mask and line
  // style 0 are put back afterwards, or later drawing would inherit them.
  wmpack(0xffffff);
  cpack(0xff);
  setlinestyle(1);
  int16_t x0, y0, x1, y1;
  ViewingImageToWindow(value(DveChannel.cropLeft), value(DveChannel.cropBottom), &x0, &y0);
  ViewingImageToWindow(value(DveChannel.cropRight), value(DveChannel.cropTop), &x1, &y1);
  rects(x0, y0, x1, y1);
  setlinestyle(0);
  wmpack(0xffffffffu);
  GraphicsScreen();
}
