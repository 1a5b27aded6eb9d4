// Field operations: which rows carry field 1 and field 2 under the video standard and field
// dominance, interlacing two frames, rebuilding a frame from one field, and softening the
// line-to-line difference. The graphics versions mask alternate rows through the alpha planes,
// aligned with the frame area's first row so that they take the software versions' rows wherever
// the frame is drawn; they run when the frame is not tiled and the window has alpha planes, the
// software versions otherwise.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "imgproc/ip.h"
#include "imgproc/ip_hardware.h"
#include "imgproc/mp.h"
#include "platform/irisgl/gl.h"
#include "base/neighbours.h"
#include "zevezazave/frameGeometry.h"

namespace {

// A standard of 0 or below counts as PAL.
bool pal() { return NeighbourVideoStandard() <= 0; }
bool ntsc() { return NeighbourVideoStandard() == 1; }

// Bytes of a pixel of the software versions: 24 and 32 bits only.
int fieldBytes(int16_t pixelSize) { return pixelSize == 24 ? 3 : pixelSize == 32 ? 4 : 0; }

bool useHardware() { return !ip_hw::tiled() && ip_hw::alphaPlanes(); }

struct Rows {
  const uint8_t* source;
  uint8_t* result;
  size_t rowBytes;
};

uint8_t* rowOf(uint8_t* p, size_t rowBytes, int32_t y) { return p + size_t(y) * rowBytes; }
const uint8_t* rowOf(const uint8_t* p, size_t rowBytes, int32_t y) { return p + size_t(y) * rowBytes; }

// Interlace: rows of the second frame's parity from it, the others from the first.
void InterlaceFork(const uint8_t* first, const uint8_t* second, uint8_t* result, size_t rowBytes, int32_t parity) {
  int32_t row, rows;
  MpForkInfo(&row, &rows);
  for (int32_t y = row; y < row + rows; ++y) {
    const uint8_t* from = (y & 1) == parity ? second : first;
    memmove(rowOf(result, rowBytes, y), rowOf(from, rowBytes, y), rowBytes);
  }
}

// De-interlace: the kept rows of parity `kept` as they are, the others from their neighbours.
void DeInterlaceFork(const uint8_t* source, uint8_t* result, size_t rowBytes, int32_t kept, int32_t interpolate) {
  int32_t row, rows;
  MpForkInfo(&row, &rows);
  int32_t h = FrameHeight;
  for (int32_t y = row; y < row + rows; ++y) {
    uint8_t* out = rowOf(result, rowBytes, y);
    if ((y & 1) == kept) {
      memmove(out, rowOf(source, rowBytes, y), rowBytes);
      continue;
    }
    bool hasBelow = y > 0, hasAbove = y + 1 < h;
    if (!hasBelow && !hasAbove) {
      memmove(out, rowOf(source, rowBytes, y), rowBytes);
      continue;
    }
    const uint8_t* below = rowOf(source, rowBytes, hasBelow ? y - 1 : y + 1);
    const uint8_t* above = rowOf(source, rowBytes, hasAbove ? y + 1 : y - 1);
    if (!interpolate) {
      // Kept parity 1: row 2j takes row 2j + 1; kept parity 0: row 2j + 1 takes row 2j.
      memmove(out, kept == 1 ? above : below, rowBytes);
    } else if (hasBelow && hasAbove) {
      for (size_t i = 0; i < rowBytes; ++i) out[i] = uint8_t((below[i] >> 1) + (above[i] >> 1));
    } else {
      memmove(out, hasBelow ? below : above, rowBytes);
    }
  }
}

struct MergeTables {
  int32_t side[256], centre[256];
};

void MergeFork(const uint8_t* source, uint8_t* result, size_t rowBytes, const MergeTables* t) {
  int32_t row, rows;
  MpForkInfo(&row, &rows);
  int32_t h = FrameHeight;
  for (int32_t y = row; y < row + rows; ++y) {
    const uint8_t* centre = rowOf(source, rowBytes, y);
    const uint8_t* below = y > 0 ? rowOf(source, rowBytes, y - 1) : centre;
    const uint8_t* above = y + 1 < h ? rowOf(source, rowBytes, y + 1) : centre;
    uint8_t* out = rowOf(result, rowBytes, y);
    for (size_t i = 0; i < rowBytes; ++i) {
      int32_t v = t->side[below[i]] + t->side[above[i]] + t->centre[centre[i]];
      out[i] = uint8_t(std::clamp(v, 0, 255));
    }
  }
}

// A source that is also the result is read from a copy, since each row reads its neighbours.
const uint8_t* readable(const void* source, void* result, size_t bytes, std::vector<uint8_t>& copy) {
  if (source != result) return static_cast<const uint8_t*>(source);
  const uint8_t* s = static_cast<const uint8_t*>(source);
  copy.assign(s, s + bytes);
  return copy.data();
}

void copyFrameRows(int32_t up) {
  rectcopy(FrameBufferX, FrameBufferY, FrameBufferXX, FrameBufferYY, FrameBufferX,
           Screencoord(FrameBufferY + (up ? 1 : -1)));
}

void clearAlpha(int32_t alpha) {
  wmpack(0xFF000000u);
  cpack(uint32_t(alpha & 0xFF) << 24);
  clear();
  wmpack(0x00FFFFFFu);
}

}  // namespace

int16_t IP_Field_Parity(int16_t field) {
  int32_t d = NeighbourVideoFieldDominance();
  if (field == 1) return int16_t((ntsc() && d == 0) || (pal() && d == 1) ? 0 : 1);
  return int16_t((ntsc() && d == 1) || (pal() && d == 0) ? 0 : 1);
}

void IP_Interlace_Buffer_Software(const void* first, const void* second, void* result, int16_t pixelSize) {
  int bytes = fieldBytes(pixelSize);
  if (bytes == 0) return;
  int32_t d = NeighbourVideoFieldDominance();
  int32_t parity = (pal() && d == 1) || (ntsc() && d == 0) ? 1 : 0;
  MpForkVar(InterlaceFork, int32_t(FrameHeight), 5, static_cast<const uint8_t*>(first),
            static_cast<const uint8_t*>(second), static_cast<uint8_t*>(result), size_t(FrameWidth) * size_t(bytes),
            parity);
}

void IP_DeInterlace_Buffer_Software(const void* source, void* result, int16_t field, int32_t interpolate,
                                    int16_t pixelSize) {
  int bytes = fieldBytes(pixelSize);
  if (bytes == 0) return;
  size_t rowBytes = size_t(FrameWidth) * size_t(bytes);
  std::vector<uint8_t> copy;
  const uint8_t* s = readable(source, result, rowBytes * size_t(FrameHeight), copy);
  MpForkVar(DeInterlaceFork, int32_t(FrameHeight), 5, s, static_cast<uint8_t*>(result), rowBytes,
            int32_t(IP_Field_Parity(field)), interpolate);
}

void IP_FieldMerge_Buffer_Software(const void* source, void* result, int16_t level, int16_t pixelSize) {
  if (pixelSize != 24) return;
  float p = float(double(level) * 0.005);
  float w = float(double(p) * 0.5), c = float(1.0 - double(p));
  MergeTables t;
  for (int i = 0; i < 256; ++i) {
    t.side[i] = int32_t(float(i) * w);
    t.centre[i] = int32_t(float(i) * c);
  }
  size_t rowBytes = size_t(FrameWidth) * 3;
  std::vector<uint8_t> copy;
  const uint8_t* s = readable(source, result, rowBytes * size_t(FrameHeight), copy);
  MpForkVar(MergeFork, int32_t(FrameHeight), 4, s, static_cast<uint8_t*>(result), rowBytes,
            static_cast<const MergeTables*>(&t));
}

// Alpha on the odd (or even) rows of the frame, counted from FrameBufferY where the graphics
// versions write and read it: the rows of a parity are the frame rows the software versions and
// IP_Field_Parity mean, whatever the frame area's distance from the video picture area.
void IP_Field_AlphaMask(int32_t odd, int32_t alpha) {
  wmpack(0xFF000000u);
  cpack(0x00000000u);
  clear();
  bool evenRow = (FrameBufferY & 1) == 0;
  setpattern(short((odd && evenRow) || (!odd && !evenRow) ? 3 : 2));
  cpack(uint32_t(alpha & 0xFF) << 24);
  clear();
  setpattern(0);
  wmpack(0x00FFFFFFu);
}

void IP_Interlace_Buffer(const void* first, const void* second, void* result, int16_t pixelSize) {
  if (!useHardware()) {
    IP_Interlace_Buffer_Software(first, second, result, pixelSize);
    return;
  }
  int32_t d = NeighbourVideoFieldDominance();
  ip_hw::backBufferOnly();
  wmpack(0xFFFFFFFFu);
  ip_hw::write(first, 0, pixelSize);
  IP_Field_AlphaMask(1, 255);
  if ((ntsc() && d == 0) || (pal() && d != 0))
    blendfunction(BF_DA, BF_MDA);
  else if ((ntsc() && d != 0) || (pal() && d == 0))
    blendfunction(BF_MDA, BF_DA);
  ip_hw::write(second, 0, pixelSize);
  blendfunction(BF_ONE, BF_ZERO);
  wmpack(0xFFFFFFFFu);
  ip_hw::read(result, 0, pixelSize);
}

void IP_DeInterlace_Buffer(const void* source, void* result, int16_t field, int32_t interpolate, int16_t pixelSize) {
  if (!useHardware()) {
    IP_DeInterlace_Buffer_Software(source, result, field, interpolate, pixelSize);
    return;
  }
  int32_t d = NeighbourVideoFieldDominance();
  if (pal()) d = d == 0 ? 1 : 0;
  ip_hw::backBufferOnly();
  wmpack(0x00FFFFFFu);
  ip_hw::write(source, 0, pixelSize);
  // Odd rows rebuilt from the row below (copy up), or even rows from the row above.
  int32_t odd = (field == 1 && d == 0) || (field != 1 && d != 0) ? 1 : 0;
  IP_Field_AlphaMask(odd, 255);
  blendfunction(BF_DA, BF_MDA);
  copyFrameRows(odd);
  if (interpolate) {
    blendfunction(BF_ONE, BF_ZERO);
    IP_Field_AlphaMask(odd, 128);
    blendfunction(BF_DA, BF_MDA);
    copyFrameRows(!odd);
  }
  blendfunction(BF_ONE, BF_ZERO);
  // At an odd height the last row is even and nothing lies above it in the frame to copy down:
  // like any rebuilt row with one neighbour, it takes the row below, whether interpolated or not.
  if (!odd && (FrameHeight & 1) && FrameHeight > 1)
    rectcopy(FrameBufferX, Screencoord(FrameBufferYY - 1), FrameBufferXX, Screencoord(FrameBufferYY - 1),
             FrameBufferX, FrameBufferYY);
  wmpack(0xFFFFFFFFu);
  ip_hw::read(result, 0, pixelSize);
}

void IP_FieldMerge_Buffer(const void* source, void* result, int16_t level, int16_t pixelSize) {
  if (!useHardware()) {
    IP_FieldMerge_Buffer_Software(source, result, level, pixelSize);
    return;
  }
  int32_t a = std::min(int32_t(double(level) * 255.0 / 100.0), 255);
  int16_t tile = ip_hw::currentTile();
  ip_hw::backBufferOnly();
  IP_Field_AlphaMask(1, 255);
  // The line-doubled frame: even rows take the row above.
  ip_hw::write(source, tile, pixelSize);
  blendfunction(BF_MDA, BF_DA);
  copyFrameRows(0);
  ip_hw::read(result, tile, pixelSize);
  // Odd rows take the row below.
  blendfunction(BF_ONE, BF_ZERO);
  ip_hw::write(source, tile, pixelSize);
  blendfunction(BF_DA, BF_MDA);
  copyFrameRows(1);
  // Half of each: both rows of a pair become about the mean of the pair.
  blendfunction(BF_ONE, BF_ZERO);
  clearAlpha(128);
  blendfunction(BF_MDA, BF_DA);
  ip_hw::write(result, tile, pixelSize);
  // The source mixed back by the level.
  blendfunction(BF_ONE, BF_ZERO);
  clearAlpha(a);
  blendfunction(BF_MDA, BF_DA);
  ip_hw::write(source, tile, pixelSize);
  blendfunction(BF_ONE, BF_ZERO);
  ip_hw::read(result, tile, pixelSize);
}
