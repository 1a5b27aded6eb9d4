// The DVE's shape: the vertex grid pushed by a height map taken from one channel of the
// displacement source, and the shape type, normals, crop and displacement handed to the
// shape before it recomputes what is marked. While the pointer is held during an edit the
// displacement and its height map are left as they are, so the quick render stays live.
#include <cmath>

#include "dve/dve.h"
#include "frames/memory.h"
#include "imgproc/ip_buffer.h"
#include "imgproc/ip_colour.h"
#include "imgproc/ip_filters.h"
#include "imgproc/mp.h"
#include "render/shape3d.h"
#include "shell/pointer.h"
#include "zevezazave/frameGeometry.h"

namespace {

float value(ChannelStruct* c) { return ChGetCurrentValue(c); }
ChannelStruct* leaf(const char* fullName) { return ChGetFromFullName(CeGetChannel(DveEditor), fullName); }

// Whether an edit may do the expensive steps: always outside an edit, else only once the
// pointer is up.
bool fullUpdate(int32_t interactive) { return !interactive || !PointerRead(); }

void setShapeParameters(bool full) {
  Shape3dSetShapeType(DveShape, DveShapeType);
  Shape3dSetNormals(DveShape, DveLightingMode, DveSmoothShade);
  if (DveEdgeMode == 0) {
    Shape3dSetCropping(DveShape, 1, 0, int16_t(FrameWidth - 1), 0, int16_t(FrameHeight - 1));
  } else {
    const auto rounded = [](ChannelStruct* c) { return int16_t(value(c) + 0.5f); };
    Shape3dSetCropping(DveShape, 1, rounded(DveChannel.cropLeft), rounded(DveChannel.cropRight),
                       rounded(DveChannel.cropBottom), rounded(DveChannel.cropTop));
  }
  if (full)
    Shape3dSetDisplacement(DveShape, DveDisplacementMode, value(leaf("object/displacement/x")),
                           value(leaf("object/displacement/y")), value(leaf("object/displacement/z")));
}

}  // namespace

void DveComputeDisplacement() {
  if (DveDisplacementMode < 1 || DveDisplacementMode > 6) return;
  float* vertices = reinterpret_cast<float*>(FrameVertice);
  const uint8_t* source = DveDisplacementSource;
  if (!vertices || !source || !DveWorkBuffer || !IP_Buffer) return;
  // The channel byte in a 24-bit pixel (blue, green, red) or in the YUV picture (U, Y, V).
  static const int32_t channelByte[7] = {0, 2, 1, 0, 1, 2, 0};
  const int32_t byte = channelByte[DveDisplacementMode];
  if (DveDisplacementMode >= 4) {
    IP_YUV_Buffer(source, IP_Buffer);
    source = static_cast<const uint8_t*>(IP_Buffer);
  }
  const int32_t s = int32_t(value(leaf("object/displacement/softness")) + 0.5f);
  const float* heights;
  if (s < 1) {
    IP_Channel_To_Float(source, reinterpret_cast<float*>(DveWorkBuffer), byte, 3, 0);
    heights = reinterpret_cast<const float*>(DveWorkBuffer);
  } else {
    IP_Sum_Area_Table_Channel(source, reinterpret_cast<uint32_t*>(DveWorkBuffer), byte, 3, 0);
    // Every row, whatever crop box another module left to the workers.
    MpSpanInit();
    IP_Rect_Filter_Float(reinterpret_cast<const uint32_t*>(DveWorkBuffer), s, s, static_cast<float*>(IP_Buffer));
    heights = static_cast<const float*>(IP_Buffer);
  }
  DveDisplacementStamp = int16_t(s);

  const float dx = value(leaf("object/displacement/x")), dy = value(leaf("object/displacement/y"));
  const bool sideways = std::fabs(dx) > 0.01f || std::fabs(dy) > 0.01f;
  const float offset = float(DveDispOffsetNumeric.Value);
  // Columns from -(w / 2), rows from -(h / 2); with an odd size the last column or row is
  // w / 2 or h / 2, each vertex at its own pixel with that pixel's height.
  const int32_t w = FrameWidth, h = FrameHeight;
  for (int32_t j = 0; j < h; ++j) {
    const float y = float(j - h / 2);
    for (int32_t i = 0; i < w; ++i) {
      const size_t p = size_t(j) * size_t(w) + size_t(i);
      const float x = float(i - w / 2), H = heights[p];
      float* v = vertices + p * 3;
      if (sideways) {
        v[0] = x + (H - offset) * dx * 0.01f;
        v[1] = y + (H - offset) * dy * 0.01f;
      } else {
        v[0] = x;
        v[1] = y;
      }
      v[2] = H;
    }
  }
}

void DveSetShapeParameters(int32_t interactive) { setShapeParameters(fullUpdate(interactive)); }

void DveUpdateShape(int32_t interactive) {
  if (!DveShape) return;
  const bool full = fullUpdate(interactive);
  const float s = value(leaf("object/displacement/softness"));
  setShapeParameters(full);
  if (full && DveDisplacementMode && (int16_t(s + 0.5f) != DveDisplacementStamp || DveShape->polygonsDirty)) {
    DveComputeDisplacement();
    Shape3dTouchPolygons(DveShape);
    Shape3dTouchNormals(DveShape);
  }
  Shape3dComputePolygons(DveShape);
}
