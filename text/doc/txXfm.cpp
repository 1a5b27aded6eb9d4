// The layer transform: its channel tree, its matrix, the shear and the axis marker.
#include "text/doc/txXfm.h"

#include <cmath>

int32_t txChnGoFrame = 1;
const Matrix txIdentMat = {{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}};

namespace {

// linesmooth modes: off, and on with the smoother filter.
constexpr int32_t LineSmoothOff = 0;
constexpr int32_t LineSmoothSmoother = 3;

// Packed colours of the marker.
constexpr uint32_t MarkerRed = 0xff0000ffu;
constexpr uint32_t MarkerGreen = 0xff00ff00u;
constexpr uint32_t MarkerBlue = 0xffff0000u;

// The change hook: the channel follows its animation at the frame unless the text module has
// stopped it (during a drag in the curve editor the dragged value must stay put).
void ChangeHook(ChannelStruct* channel, float frame) {
  if (txChnGoFrame) ChUpdateMotion(channel, frame);
}

// Every channel of the tree but "speed" carries the hook, with its own transform as client
// data.
void InstallHooks(TxXfm* xfm) {
  ChannelStruct* hooked[] = {xfm->group,        xfm->rotation,     xfm->translationGroup,
                             xfm->translationX, xfm->translationY, xfm->scaleGroup,
                             xfm->scaleX,       xfm->scaleY,       xfm->shearGroup,
                             xfm->shearX,       xfm->shearY};
  for (ChannelStruct* channel : hooked) ChSetUpdateCallback(channel, ChangeHook, xfm);
}

void ClearChannels(TxXfm* xfm) {
  xfm->group = xfm->rotation = xfm->scaleGroup = xfm->scaleX = xfm->scaleY = nullptr;
  xfm->shearGroup = xfm->shearX = xfm->shearY = nullptr;
  xfm->translationGroup = xfm->translationX = xfm->translationY = xfm->speed = nullptr;
}

void SetIdentity(Matrix m) {
  for (int r = 0; r < 4; ++r)
    for (int c = 0; c < 4; ++c) m[r][c] = txIdentMat[r][c];
}

// 1 / tan((90 - a) x 0.017453), each step rounded to a float. The constant is a little short
// of pi / 180, so an angle of 0 gives about 0.0000263 (kept: titles were laid out with it).
float ShearFactor(float angle) {
  const float complement = float(90.0 - double(angle));
  const float radians = float(double(complement) * 0.017453);
  const float tangent = std::tan(radians);
  return float(1.0 / double(tangent));
}

}  // namespace

void TxXfmInit(TxXfm* xfm, const char* groupName) {
  if (!xfm) return;
  xfm->centre[0] = xfm->centre[1] = 0;
  SetIdentity(xfm->matrix);
  xfm->group = ChAllocate(groupName);
  xfm->rotation = ChAllocate("rotation");
  xfm->translationGroup = ChAllocate("translation");
  xfm->translationX = ChAllocate("x");
  xfm->translationY = ChAllocate("y");
  xfm->speed = ChAllocate("speed");
  xfm->scaleGroup = ChAllocate("scale");
  xfm->scaleX = ChAllocate("x");
  xfm->scaleY = ChAllocate("y");
  xfm->shearGroup = ChAllocate("shear");
  xfm->shearX = ChAllocate("x");
  xfm->shearY = ChAllocate("y");
  ChannelStruct** all[] = {&xfm->group,        &xfm->rotation,     &xfm->translationGroup,
                           &xfm->translationX, &xfm->translationY, &xfm->speed,
                           &xfm->scaleGroup,   &xfm->scaleX,       &xfm->scaleY,
                           &xfm->shearGroup,   &xfm->shearX,       &xfm->shearY};
  bool complete = true;
  for (ChannelStruct** channel : all) complete = complete && *channel;
  if (!complete) {
    // Nothing is linked yet, so each channel is freed on its own.
    for (ChannelStruct** channel : all) ChDispose(channel);
    return;
  }

  ChSetFather(xfm->rotation, xfm->group);
  ChSetFather(xfm->translationGroup, xfm->group);
  ChSetFather(xfm->scaleGroup, xfm->group);
  ChSetFather(xfm->shearGroup, xfm->group);
  ChSetFather(xfm->translationX, xfm->translationGroup);
  ChSetFather(xfm->translationY, xfm->translationGroup);
  ChSetFather(xfm->speed, xfm->translationGroup);
  ChSetFather(xfm->scaleX, xfm->scaleGroup);
  ChSetFather(xfm->scaleY, xfm->scaleGroup);
  ChSetFather(xfm->shearX, xfm->shearGroup);
  ChSetFather(xfm->shearY, xfm->shearGroup);

  // A new channel holds 0 as value and default; scale starts at 100 %.
  ChSetDefaultValue(xfm->scaleGroup, 100);
  ChSetValue(xfm->scaleGroup, 100);
  ChSetValueClipping(xfm->shearGroup, 1, -60, 60);
  ChSetHidden(xfm->speed, 1);
  ChannelStruct* groups[] = {xfm->group, xfm->translationGroup, xfm->scaleGroup, xfm->shearGroup};
  for (ChannelStruct* group : groups) ChSetCollapsed(group, 1);
  InstallHooks(xfm);
}

void TxXfmEmpty(TxXfm* xfm) {
  if (!xfm || !xfm->group) return;
  ChCutChildFromParent(xfm->group);
  xfm->group->brother = nullptr;
  ChDispose(&xfm->group);
  ClearChannels(xfm);
}

void TxXfmSetDefPos(TxXfm* xfm, const float position[2]) {
  if (!xfm || !position) return;
  ChSetDefaultValue(xfm->translationX, position[0]);
  ChSetDefaultValue(xfm->translationY, position[1]);
}

void TxXfmSetPos(TxXfm* xfm, const float position[2]) {
  if (!xfm || !position) return;
  ChSetValue(xfm->translationX, position[0]);
  ChSetValue(xfm->translationY, position[1]);
}

void TxXfmScaleTranslation(TxXfm* xfm, const float factors[2]) {
  if (!xfm || !factors) return;
  ChScaleValues(xfm->translationX, 0, factors[0]);
  ChScaleValues(xfm->translationY, 0, factors[1]);
}

void TxXfmGoFrame(TxXfm* xfm, float frame) {
  if (xfm) ChUpdateMotion(xfm->group, frame);
}

void TxXfmCalcMat(Matrix matrix, TxXfm* xfm) {
  if (!matrix || !xfm) return;
  const float* offset = xfm->offset;
  const float* centre = xfm->centre;
  // Each call premultiplies, so a point meets these steps from the last to the first.
  pushmatrix();
  loadmatrix(txIdentMat);
  translate(centre[0] + ChGetCurrentValue(xfm->translationX),
            centre[1] + ChGetCurrentValue(xfm->translationY), 0);
  if (offset && xfm->pivot) translate(offset[0], offset[1], 0);
  rot(ChGetCurrentValue(xfm->rotation), 'z');
  scale(float(double(ChGetCurrentValue(xfm->scaleX)) / 100.0),
        float(double(ChGetCurrentValue(xfm->scaleY)) / 100.0), 1);
  translate(-centre[0], -centre[1], 0);
  shear(ChGetCurrentValue(xfm->shearX), ChGetCurrentValue(xfm->shearY));
  if (offset) translate(-offset[0], -offset[1], 0);
  getmatrix(matrix);
  popmatrix();
}

void TxXfmSet(TxXfm* xfm) {
  if (!xfm) return;
  TxXfmCalcMat(xfm->matrix, xfm);
  multmatrix(xfm->matrix);
}

void TxXfmSetCentre(TxXfm* xfm, const float centre[2]) {
  if (!xfm || !centre) return;
  xfm->centre[0] = centre[0];
  xfm->centre[1] = centre[1];
  xfm->centre[2] = 0;
}

void TxXfmSetOffset(TxXfm* xfm, float* offset, int32_t pivot) {
  if (!xfm) return;
  xfm->offset = offset;
  xfm->pivot = pivot;
}

void TxXfmCopy(TxXfm* destination, TxXfm* source) {
  if (!destination || !source || destination == source) return;
  ChCopyInnars(source->group, destination->group);
  ChannelStruct* TxXfm::*values[] = {&TxXfm::translationX, &TxXfm::translationY,
                                     &TxXfm::rotation,     &TxXfm::scaleX,
                                     &TxXfm::scaleY,       &TxXfm::shearX,
                                     &TxXfm::shearY};
  for (ChannelStruct* TxXfm::*channel : values)
    ChSetValue(destination->*channel, ChGetCurrentValue(source->*channel));
  // The copy carried the source's hooks and client data: every hooked channel is given back
  // to its own transform, so that none refers to the source once that is emptied.
  InstallHooks(destination);
  for (int i = 0; i < 3; ++i) destination->centre[i] = source->centre[i];
}

void shear(float angleX, float angleY) {
  if (angleX == 0 && angleY == 0) {
    multmatrix(txIdentMat);
    return;
  }
  const Matrix m = {{1, ShearFactor(angleY), 0, 0},
                    {ShearFactor(angleX), 1, 0, 0},
                    {0, 0, 1, 0},
                    {0, 0, 0, 1}};
  multmatrix(m);
}

void TxXfmDrawAxis(TxXfm* xfm, float size, int32_t mode) {
  if (!xfm) return;
  const int32_t shadeModel = getsm();
  shademodel(FLAT);
  pushmatrix();
  linesmooth(LineSmoothSmoother);
  blendfunction(BF_SA, BF_MSA);
  linewidth(1);

  // Placed, turned and sized like the owner; shear and the negative centre and offset would
  // bend the marker, so they are left out.
  if (xfm->offset && xfm->pivot) translate(xfm->offset[0], xfm->offset[1], 0);
  translate(xfm->centre[0] + ChGetCurrentValue(xfm->translationX),
            xfm->centre[1] + ChGetCurrentValue(xfm->translationY), 0);
  rot(ChGetCurrentValue(xfm->rotation), 'z');
  scale(ChGetCurrentValue(xfm->scaleX) * size / 100, ChGetCurrentValue(xfm->scaleY) * size / 100,
        size);

  const float origin[3] = {0, 0, 0};
  switch (mode) {
    case 4: {
      const float xEnd[3] = {1, 0, 0}, yEnd[3] = {0, 1, 0};
      pushname(1);
      cpack(MarkerRed);
      bgnline();
      v3f(origin);
      v3f(xEnd);
      endline();
      cmov(1.1f, 0, 0);
      charstr("X");
      loadname(2);
      cpack(MarkerGreen);
      bgnline();
      v3f(origin);
      v3f(yEnd);
      endline();
      cmov(0, 1.1f, 0);
      charstr("Y");
      loadname(0);
      cpack(MarkerBlue);
      rectf(-0.05f, -0.05f, 0.05f, 0.05f);
      popname();
      break;
    }
    case 8:
      cpack(MarkerBlue);
      rectf(-0.1f, -0.05f, 0.1f, 0.05f);
      break;
    case 16:
      cpack(MarkerRed);
      rectf(-0.1f, -0.05f, 0.1f, 0.05f);
      break;
    default:
      break;
  }

  linesmooth(LineSmoothOff);
  blendfunction(BF_ONE, BF_ZERO);
  shademodel(shadeModel);
  popmatrix();
}
