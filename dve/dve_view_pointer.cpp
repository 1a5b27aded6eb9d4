// The 3D view's own use of a press in the result view: picks of path handles, the object, the
// axes, the lights and the camera icons, their drags on working planes, camera moves, and the
// motion-path edits, chosen by the channel editor's edit mode.
#include <cmath>
#include <cstring>

#include "dve/dve.h"
#include "shell/keyboard.h"

namespace {
// The held-key bits of KeyboardCheckStatus.
constexpr int32_t KeyboardAlt = 4, KeyboardCtrl = 1;
}  // namespace

void DveSnapPoint(float xyz[3]) {
  float step = 0;
  const int32_t status = KeyboardCheckStatus();
  if (status & KeyboardAlt) step = (status & KeyboardCtrl) ? 10.0f : 1.0f;
  else if (DveSnapMode && DveGridSnapNumeric.Value > 0) step = float(DveGridSnapNumeric.Value);
  if (step <= 0) return;
  for (int i = 0; i < 3; ++i) xyz[i] = std::floor(xyz[i] / step + 0.5f) * step;
}

int32_t DveSubtreeSelected(ChannelStruct* root) {
  if (!root) return 0;
  int32_t depth = 0;
  for (ChannelStruct* c = root; c; c = ChGetNext(root, c, &depth))
    if (ChGetSelected(c)) return 1;
  return 0;
}

int32_t DveSelectionKind() {
  ChannelStruct* current = CeGetCurrentChannel(DveEditor);
  if (!current || !DveSubtreeSelected(CeGetChannel(DveEditor))) return 0;
  const char* name = ChGetName(current);
  if (name && !std::strcmp(name, "speed")) return 1;
  const DveNamedChannels& n = DveChannel;
  if (DveSubtreeSelected(n.camera)) return 5;
  if (DveSubtreeSelected(n.axes)) return 3;
  if (DveSubtreeSelected(n.lights)) return 4;
  if (DveSubtreeSelected(n.object)) return 2;
  return 0;
}

int32_t DveViewPointer() { return 0; }

void DveToggleClosePath() {
  if (DveCurrentPath < 0 || DveCurrentPath >= DvePathCount || !DvePathModes[DveCurrentPath]) return;
  ChPathStruct* path = DveMotionPaths[DveCurrentPath];
  ChPathSetClosed(path, !ChPathGetClosed(path));
  DvePathClosed = ChPathGetClosed(path);
}
