// The host's overlay test plug-in: interactive, one input, inverted into the first free
// buffer; its overlay draws over the viewer's picture with the graphics layer's own calls,
// which it resolves against the host as it would against zelko. TestOverlayMode chooses:
// 0 nothing, 1 a red line along image row 10 from image column 0 to 20, 2 the same line
// and then a matrix and a viewport of its own, left in place.
#include "platform/irisgl/gl.h"
#include "pluginhost/brivo.h"

extern "C" {

int32_t TestOverlayMode = 1;
int32_t TestOverlayCalls = 0;

int32_t BrivoInitialise(BrivoInfoStruct) { return BRIVO_MODE_INTERACTIVE; }
int32_t BrivoClips(void) { return 1; }
int32_t BrivoProcessStart(BrivoInfoStruct) { return 1; }
void* BrivoProcess(BrivoInfoStruct info) {
  brivoNegative(info.Buffers[0], info.Buffers[info.ClipCount]);
  return info.Buffers[info.ClipCount];
}
void BrivoUnInitialise(BrivoInfoStruct) {}
float BrivoVersionInfo(void) { return BRIVO_VERSION; }

void BrivoOverlay(BrivoInfoStruct info, float zoom) {
  ++TestOverlayCalls;
  if (TestOverlayMode == 0) return;
  const int32_t y = info.OriginY + int32_t(10 * zoom);
  const int32_t from[2] = {info.OriginX, y}, to[2] = {info.OriginX + int32_t(20 * zoom), y};
  cpack(0xFF0000FFu);
  bgnline();
  v2i(from);
  v2i(to);
  endline();
  if (TestOverlayMode == 2) {
    viewport(0, 99, 0, 99);
    ortho2(0.0f, 1.0f, 0.0f, 1.0f);
  }
}

}  // extern "C"
