// The texture cache: the board probe, the texture sizes, the entry array with its
// least-recently-used eviction, the region cut and the two ways of loading a texture.
// Entries are found by index inside this unit: the array moves when it grows.
#include "scene/coTextureCache.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "channels/fast_sqrt.h"
#include "platform/bytes/pixel.h"
#include "platform/irisgl/gl.h"

float texture_offset = 0.0f;
int texture_pref_width = 1;

namespace {

constexpr int32_t kStartMemory = 524288;
constexpr int32_t kStartBudget = 262144;
constexpr int32_t kEntryStep = 4;

CoTextureState S = {0, kStartMemory, 0, kStartBudget, nullptr, 0, 0, 0, 0, nullptr, 0, 0, 0, 0, 0, 0, 0, 0};

// Texture property lists as the board takes them. The board's own tokens of the first list
// (0xF00 and the pairs 0x600 and 0x700 with a value) go to the graphics library as they stand.
const float kHardwareDefinition[] = {TX_MINFILTER, TX_BILINEAR, TX_MAGFILTER, TX_BILINEAR, 0xF00, TX_WRAP,
                                     TX_CLAMP, 0x600, 0x660, 0x700, 0x710, TX_NULL};
const float kMemoryDefinition[] = {TX_MINFILTER, TX_BILINEAR, TX_MAGFILTER, TX_BILINEAR, TX_WRAP, TX_CLAMP, TX_NULL};
const float kEnvironment[] = {TV_MODULATE, TV_NULL};

int16_t maxPendingLoads() { return S.hardwareLoad ? 2 : 1; }

void owe(CoTextureEntry& e, int n) { e.pendingLoads = int16_t(std::min<int>(e.pendingLoads + n, maxPendingLoads())); }

void oweAllInUse(int n, int32_t except) {
  for (int32_t i = 0; i < S.count; ++i)
    if (i != except && S.entries[i].inUse) owe(S.entries[i], n);
}

// The smallest power of two not below v.
int64_t nextPowerOfTwo(int64_t v) {
  int64_t p = 1;
  while (p < v && p < (int64_t(1) << 30)) p <<= 1;
  return p;
}

void initialiseEntry(CoTextureEntry& e, int32_t index, const void* key, int32_t mode) {
  std::memset(&e, 0, sizeof e);
  e.key = key;
  e.mode = mode;
  e.x0 = e.x1 = e.y0 = e.y1 = e.field = -1;
  e.fieldFactor = 1;
  e.needsDefinition = 1;
  e.id = int16_t(index + 1);
  e.needsEnvironment = 1;
  e.zoomX = e.zoomY = e.sScale = e.tScale = e.sExtent = e.tExtent = 1.0f;
  MathMatrixIdentity(e.cylinderFrame);
  MathMatrixIdentity(e.inverseWorld);
  MathMatrixIdentity(e.planeMatrix);
  MathMatrixIdentity(e.savedTextureMatrix);
  e.ctype = 2;
  e.stamp = ++S.stampCounter;
}

// Frees the entry and its texture, which a later use of the entry must therefore define again
// before loading it.
void evict(int32_t i) {
  CoTextureEntry& e = S.entries[i];
  texbind(TX_TEXTURE_IDLE, e.id);
  e.inUse = 0;
  e.key = nullptr;
  e.needsDefinition = 1;
}

// Index of a free entry to take: the last free one, else a new one at the end; -1 when the
// array cannot grow.
int32_t takeEntry(const void* key, int32_t mode) {
  for (int32_t i = S.count - 1; i >= 0; --i)
    if (!S.entries[i].inUse) return i;
  if (S.count == S.capacity) {
    void* grown = std::realloc(S.entries, sizeof(CoTextureEntry) * size_t(S.capacity + kEntryStep));
    if (!grown) return -1;
    S.entries = static_cast<CoTextureEntry*>(grown);
    S.capacity += kEntryStep;
  }
  int32_t i = S.count++;
  initialiseEntry(S.entries[i], i, key, mode);
  return i;
}

void setRegion(CoTextureEntry& e, int32_t x0, int32_t y0, int32_t x1, int32_t y1, int32_t regionHeight) {
  if (e.x0 == x0 && e.y0 == y0 && e.x1 == x1 && e.y1 == y1) return;
  e.x0 = int16_t(x0), e.y0 = int16_t(y0), e.x1 = int16_t(x1), e.y1 = int16_t(y1);
  e.regionWidth = int16_t(x1 - x0 + 1);
  e.regionHeight = int16_t(regionHeight);
  owe(e, 1);
  e.zoomed = 0;
  e.zoomX = e.zoomY = 1.0f;
  e.sExtent = float(e.regionWidth) / float(e.textureWidth);
  e.tExtent = float(e.regionHeight) / float(e.textureHeight);
  if (e.regionWidth > e.textureWidth) {
    e.zoomX = float(e.textureWidth) / float(e.regionWidth);
    e.sExtent = 1.0f;
    e.zoomed = 1;
  }
  if (e.regionHeight > e.textureHeight) {
    e.zoomY = float(e.textureHeight) / float(e.regionHeight);
    e.tExtent = 1.0f;
    e.zoomed = 1;
  }
  e.linesPerImage = int16_t(e.field != -1 ? S.frameHeight / 2 : S.frameHeight);
  e.sScale = e.sExtent / float(e.regionWidth);
  e.tScale = e.tExtent / float(e.regionHeight);
  e.sOffset = e.sScale * (texture_offset - float(x0));
  e.tOffset = e.tScale * (texture_offset - float(y0));
  e.fieldFactor = 1;
}

// The lines of a memory definition: the texture's lines from y0 (every other one for a
// field), a matte expanded to white with the matte as alpha, in the scratch buffer where a
// conversion is needed and one is given.
const uint32_t* memoryPixels(const CoTextureEntry& e, const void* image, int32_t components, bool fieldLoad) {
  const int32_t fw = S.frameWidth;
  const int32_t lines = e.textureHeight;
  const int32_t lineStep = fieldLoad ? 2 : 1;
  const uint8_t* src = static_cast<const uint8_t*>(image);
  uint8_t* scratch = static_cast<uint8_t*>(S.scratch);
  const size_t srcRow = px::rowBytes(size_t(fw), components == 1 ? 8 : 32);
  if (scratch && components == 1) {
    for (int32_t i = 0; i < lines; ++i) {
      const uint8_t* in = src + size_t(e.y0 + i * lineStep) * srcRow;
      uint8_t* out = scratch + size_t(i) * size_t(fw) * 4;
      for (int32_t x = 0; x < fw; ++x) px::store32(out + size_t(x) * 4, 0x00ffffffu | uint32_t(in[x]) << 24);
    }
    return reinterpret_cast<const uint32_t*>(scratch);
  }
  if (scratch && fieldLoad) {
    for (int32_t i = 0; i < lines; ++i)
      std::memcpy(scratch + size_t(i) * srcRow, src + size_t(e.y0 + i * lineStep) * srcRow, srcRow);
    return reinterpret_cast<const uint32_t*>(scratch);
  }
  return reinterpret_cast<const uint32_t*>(src + size_t(e.y0) * srcRow);
}

// Draws the region into the off-screen image buffer at the texture's size and loads the
// texture from there. A field is written with a stride of two frame lines, whatever field
// factor the entry was last given.
void boardLoad(CoTextureEntry& e, const void* image, int32_t components, bool fieldLoad) {
  const int32_t fw = S.frameWidth, fh = S.frameHeight;
  const int32_t factor = fieldLoad ? 2 : 1;
  e.pendingLoads = int16_t(std::max(0, e.pendingLoads - 1));
  zbuffer(FALSE);
  ildraw(1);
  readsource(SRC_ILBUFFER_1);
  pushviewport();
  viewport(0, Screencoord(e.textureWidth - 1), 0, Screencoord(e.textureHeight - 1));
  wmpack(0xffffffffu);
  cpack(0x00ffffffu);
  clear();
  const uint8_t* bytes = static_cast<const uint8_t*>(image);
  const uint32_t* src = nullptr;
  const int64_t first = int64_t(e.y0) * fw + e.x0;
  if (components == 1 && (fw & 3) == 0) {
    // Each matte byte lands in the top byte over white, as in a memory definition.
    pixmode(PM_SIZE, 8);
    pixmode(PM_SHIFT, 24);
    pixmode(PM_ADD24, -1);
    pixmode(PM_STRIDE, factor * ((fw - 1) / 4 + 1));
    pixmode(PM_OFFSET, int32_t(first & 3) * 8);
    src = reinterpret_cast<const uint32_t*>(bytes + (first & ~int64_t(3)));
  } else if (components == 4) {
    pixmode(PM_SIZE, 32);
    pixmode(PM_SHIFT, 0);
    pixmode(PM_STRIDE, factor * fw);
    src = reinterpret_cast<const uint32_t*>(bytes + first * 4);
  } else {
    std::fprintf(stderr, "CoTextureLoadOne: component = %d, not supported\n", int(components));
  }
  if (src) {
    rectzoom(e.zoomX, e.zoomY);
    lrectwrite(0, 0, Screencoord(e.regionWidth - 1), Screencoord(e.regionHeight - 1), src);
    rectzoom(1.0f, 1.0f);
  }
  pixmode(PM_SIZE, 32);
  pixmode(PM_SHIFT, 0);
  pixmode(PM_ADD24, 0);
  pixmode(PM_STRIDE, 0);
  pixmode(PM_OFFSET, 0);
  if (src) {
    // The clamped edge of a region at the image's border repeats its last line and column.
    const int32_t width = std::min<int32_t>(e.regionWidth, e.textureWidth);
    int32_t height = std::min<int32_t>(e.regionHeight, e.textureHeight);
    if (e.y1 >= fh - 1 - (e.field != -1 ? 1 : 0) && height < e.textureHeight) {
      rectcopy(0, Screencoord(height - 1), Screencoord(width - 1), Screencoord(height - 1), 0, Screencoord(height));
      ++height;
    }
    if (e.x1 >= fw - 1 && width < e.textureWidth)
      rectcopy(Screencoord(width - 1), 0, Screencoord(width - 1), Screencoord(height - 1), Screencoord(width), 0);
  }
  CoTextureBind(&e);
  fbsubtexload(0, 0, TX_TEXTURE_0, e.id, 0.0f, 1.0f, 0.0f, 1.0f, TX_BOUND_TEXTURE);
  CoTextureUnBind(&e);
  popviewport();
  ildraw(0);
  zbuffer(TRUE);
  readsource(SRC_BACK);
}

// One axis of a region cut: the number of pieces and their length, false when the step
// leaves no room in the texture. The pieces are laid from the start rounded down to the step,
// so they are counted from there: counted from the start itself, the last columns of the
// region could be left without a piece.
bool cutAxis(int32_t start, int32_t side, int32_t textureSide, int32_t step, int32_t* pieces, int32_t* length) {
  const int32_t room = textureSide - 2 * step - 4;
  if (room <= 0) return false;
  int32_t n = (side - 1) / room + 1;
  int32_t L = (((side - 1) / n + start % step) / step + 1) * step;
  if (textureSide <= L + 4 && textureSide < side) L -= (3 / step + 1) * step;
  if (L <= 0) return false;
  *pieces = (side - 1 + start % step) / L + 1;
  *length = L;
  return true;
}

}  // namespace

void CoTextureInitializeFor(const char* version, int32_t frameWidth, int32_t frameHeight) {
  S.frameWidth = frameWidth;
  S.frameHeight = frameHeight;
  S.hardwareLoad = 0;
  S.texelBudget = kStartBudget;
  // The version string names the board family, but the graphics layer underneath samples
  // every texture at texel centres (i + 0.5) / size, as the texture-loading board does. The
  // drawers already add the half texel, so the offset is that board's 0 for every family: the
  // edge-sampling boards' -0.5 would cancel the half texel and blur each pixel with its
  // neighbours.
  texture_offset = 0.0f;
  if (version && std::strncmp(version, "GL4DVGX", 7) == 0) {
    S.hardwareKind = 1;
  } else if (version && std::strncmp(version, "GL4DRE", 6) == 0) {
    S.hardwareKind = 2;
    S.hardwareLoad = 1;
  } else {
    S.hardwareKind = 0;
  }
  S.capabilities = S.hardwareLoad ? 7 : S.scratch ? 3 : 0;
  int32_t width = 1024, height = 512;
  if (S.hardwareLoad) {
    if (getgdesc(GD_TEXTURE_MAX) == 16777216) {
      S.textureMemory = 4194304;
      height = 1024;
    } else {
      S.textureMemory = 1048576;
    }
    S.texelBudget = S.textureMemory / 2;
    if (const char* test = std::getenv("TEXTURE_TEST_SIZE")) {
      const double f = std::atof(test);
      if (f > 0 && f <= 1) {
        width = std::max(1, int32_t(width * f));
        height = std::max(1, int32_t(height * f));
        S.texelBudget = width * height;
      }
    }
  } else {
    width = frameWidth;
    height = frameHeight;
    S.textureMemory = frameWidth * frameHeight;
  }
  S.maxTextureWidth = width;
  S.maxTextureHeight = height;
}

void CoTextureInitialize(int32_t frameWidth, int32_t frameHeight) {
  char version[16] = {};
  gversion(version);
  version[sizeof version - 1] = 0;
  CoTextureInitializeFor(version, frameWidth, frameHeight);
}

int CoTextureCapabilities(int32_t mask) { return (S.capabilities & mask) == mask ? 1 : 0; }

// Without the board's loads the field and shadow textures depend on the scratch buffer, so
// they go when it goes.
void CoTextureInit(void* scratch) {
  S.scratch = scratch;
  if (S.hardwareLoad) return;
  if (scratch)
    S.capabilities |= CoTextureFieldsTextured | CoTextureShadowTextured;
  else
    S.capabilities &= ~(CoTextureFieldsTextured | CoTextureShadowTextured);
}

void CoTextureTouchDefinition() {
  std::free(S.entries);
  S.entries = nullptr;
  S.count = S.capacity = 0;
  S.lastMaxWidth = S.lastMaxHeight = 0;
}

void CoTextureBind(CoTextureEntry* entry) {
  if (!entry) return;
  entry->touched = 1;
  texbind(TX_TEXTURE_0, entry->id);
  tevbind(TV_ENV0, entry->id);
}

void CoTextureUnBind(CoTextureEntry* entry) {
  if (!entry) return;
  texbind(TX_TEXTURE_0, 0);
  tevbind(TV_ENV0, 0);
}

void CoTextureComputeSize(int32_t w, int32_t h, int32_t divisor, int preferWidth, int32_t* textureWidth,
                          int32_t* textureHeight) {
  if (!S.hardwareLoad) {
    *textureWidth = w;
    *textureHeight = h;
    return;
  }
  w = std::max(w, 1);
  h = std::max(h, 1);
  const int64_t d = std::max(divisor, 1);
  const int64_t budget = S.texelBudget;
  int64_t tw = std::min<int64_t>(std::clamp<int64_t>(nextPowerOfTwo(w), 32, 16384), S.maxTextureWidth);
  int64_t th = std::min<int64_t>(std::clamp<int64_t>(nextPowerOfTwo(h), 32, 16384), S.maxTextureHeight);
  if (tw * th / d > budget) {
    const float f = MathSqrtf(float(budget) / float(int64_t(w) * h));
    if (preferWidth) {
      const int64_t previous = tw;
      tw = std::min<int64_t>(tw, 1024);
      th = std::min(th, nextPowerOfTwo(int64_t(float(h) * f * f * float(previous) / float(tw))));
    } else {
      tw = nextPowerOfTwo(int64_t(float(w) * f));
      th = nextPowerOfTwo(int64_t(float(h) * f));
    }
  }
  if (tw * th / d > budget) {
    const int64_t a = tw * th / d / 2 > budget ? 0 : std::min<int64_t>(tw, w) * std::min<int64_t>(th / 2, h) / d;
    const int64_t b = a > budget ? 0 : std::min<int64_t>(tw / 2, w) * std::min<int64_t>(th, h) / d;
    if (a || b) {
      if (preferWidth)
        th /= 2;
      else
        tw /= 2;
    } else {
      tw /= 2;
      th /= 2;
    }
  }
  *textureWidth = int32_t(tw);
  *textureHeight = int32_t(th);
}

CoTextureEntry* CoTextureFindMatch(const void* key, int32_t components, int32_t mode, int32_t textureWidth,
                                   int32_t textureHeight, int32_t field) {
  if ((S.capabilities & CoTextureShadowTextured) && components == 1) components = 4;
  int32_t match = -1;
  for (int32_t i = 0; i < S.count && match < 0; ++i)
    if (S.entries[i].inUse && S.entries[i].key == key && S.entries[i].field == field) match = i;

  // Room is counted without the matching entry, which is never the one evicted.
  const int64_t need = int64_t(textureWidth) * textureHeight;
  bool evictionNeeded = false;
  for (;;) {
    int64_t others = 0;
    for (int32_t i = 0; i < S.count; ++i)
      if (i != match && S.entries[i].inUse) others += S.entries[i].size;
    if (S.textureMemory - others >= need) break;
    evictionNeeded = true;
    int32_t oldest = -1;
    for (int32_t i = 0; i < S.count; ++i)
      if (i != match && S.entries[i].inUse && (oldest < 0 || S.entries[i].stamp < S.entries[oldest].stamp))
        oldest = i;
    if (oldest < 0) {
      std::fprintf(stderr, "CoTextureFindMatch: not enough space\n");
      break;
    }
    evict(oldest);
  }

  if (match < 0) {
    match = takeEntry(key, mode);
    if (match < 0) {
      std::fprintf(stderr, "CoTextureFindMatch: could not match! Should not happen\n");
      return nullptr;
    }
    S.entries[match].inUse = 1;
  }
  CoTextureEntry& e = S.entries[match];
  e.mode = mode;
  if (e.key != key || e.field != field) {
    e.key = key;
    e.field = int16_t(field);
    e.x0 = -2;
    owe(e, 1);
  }
  const bool sizeDiffers = e.textureWidth != textureWidth || e.textureHeight != textureHeight;
  if (sizeDiffers || e.components != components) {
    if (sizeDiffers && S.hardwareLoad) {
      oweAllInUse(2, match);
      owe(e, 1);
    }
    // The region's zoom, extents and scales follow from the texture's size: taken again.
    if (sizeDiffers) e.x0 = -2;
    e.textureWidth = int16_t(textureWidth);
    e.textureHeight = int16_t(textureHeight);
    e.components = int16_t(components);
    e.size = int32_t(need);
    e.needsDefinition = 1;
  }
  if (!evictionNeeded) {
    e.stamp = ++S.stampCounter;
  } else {
    S.traversalMaxWidth = std::max<int16_t>(S.traversalMaxWidth, int16_t(textureWidth));
    S.traversalMaxHeight = std::max<int16_t>(S.traversalMaxHeight, int16_t(textureHeight));
  }
  return &e;
}

CoTextureEntry* CoTextureLoadOne(const void* image, int32_t components, int32_t mode, int32_t x0, int32_t y0,
                                 int32_t x1, int32_t y1, int32_t reload) {
  const int32_t fw = S.frameWidth, fh = S.frameHeight;
  if (!image || fw < 1 || fh < 1) return nullptr;
  if (x0 == -1) x0 = 0;
  if (y0 == -1) y0 = 0;
  if (x1 == -1) x1 = fw - 1;
  if (y1 == -1) y1 = fh - 1;
  if (!(S.capabilities & CoTextureSubRegion)) {
    x0 = 0;
    x1 = fw - 1;
  }
  // The region stays inside the image, whatever the caller's box.
  x0 = std::clamp(x0, 0, fw - 1), x1 = std::clamp(x1, 0, fw - 1);
  y0 = std::clamp(y0, 0, fh - 1), y1 = std::clamp(y1, 0, fh - 1);
  if (x1 < x0 || y1 < y0) return nullptr;

  // A margin of 2 pixels; a field keeps the parity of its lines, so a top or bottom margin
  // that would leave the image is left out whole.
  const bool fieldLoad = (mode & CoTextureModeField) != 0;
  x0 = std::max(x0 - 2, 0);
  x1 = std::min(x1 + 2, fw - 1);
  if (fieldLoad) {
    if (y0 - 2 >= 0) y0 -= 2;
    if (y1 + 2 <= fh - 1) y1 += 2;
  } else {
    y0 = std::max(y0 - 2, 0);
    y1 = std::min(y1 + 2, fh - 1);
  }
  const int32_t regionWidth = x1 - x0 + 1;
  const int32_t regionHeight = fieldLoad ? (y1 - y0 + 2) / 2 : y1 - y0 + 1;
  int32_t tw, th;
  CoTextureComputeSize(regionWidth, regionHeight, 1, 0, &tw, &th);
  CoTextureEntry* found = CoTextureFindMatch(image, components, mode, tw, th, fieldLoad ? (y0 & 1) : -1);
  if (!found) {
    std::fprintf(stderr, "CoTextureLoadOne: no match\n");
    return nullptr;
  }
  CoTextureEntry& e = *found;
  setRegion(e, x0, y0, x1, y1, regionHeight);
  const bool mustLoad = e.needsDefinition || e.pendingLoads || reload || !istexloaded(TX_TEXTURE_0, e.id);

  if (!S.hardwareLoad) {
    // Memory definitions hold whole image lines: the texture is as wide as the image.
    if (mustLoad && e.textureWidth == fw) {
      texdef2d(e.id, e.components, e.textureWidth, e.textureHeight, memoryPixels(e, image, components, fieldLoad),
               0, kMemoryDefinition);
      e.needsDefinition = 0;
      e.pendingLoads = 0;
    }
  } else if (e.needsDefinition) {
    texdef2d(e.id, e.components, e.textureWidth, e.textureHeight, nullptr, 0, kHardwareDefinition);
    e.needsDefinition = 0;
  }
  if (e.needsEnvironment) {
    tevdef(e.id, 0, kEnvironment);
    e.needsEnvironment = 0;
  }
  if (S.hardwareLoad && mustLoad) boardLoad(e, image, components, fieldLoad);
  return &e;
}

CoTextureSubdiv* CoTextureGetSubdiv(int whole, int32_t x0, int32_t y0, int32_t x1, int32_t y1, int32_t divisor,
                                    int32_t step, int32_t* count) {
  *count = 0;
  const int32_t width = x1 - x0 + 1, height = y1 - y0 + 1;
  if (width < 1 || height < 1) return nullptr;
  int32_t tw = 0, th = 0;
  if (!whole && S.hardwareLoad) CoTextureComputeSize(width + 4, height + 4, divisor, texture_pref_width, &tw, &th);
  if (whole || !S.hardwareLoad || (tw >= width && th >= height)) {
    auto* one = static_cast<CoTextureSubdiv*>(std::malloc(sizeof(CoTextureSubdiv)));
    if (!one) return nullptr;
    *one = {x0, y0, x1, y1, 1, 1};
    *count = 1;
    return one;
  }
  if (step < 1 || x0 < 0 || y0 < 0) return nullptr;
  int32_t nx, lx, ny, ly;
  if (!cutAxis(x0, width, tw, step, &nx, &lx) || !cutAxis(y0, height, th, step, &ny, &ly)) return nullptr;
  auto* pieces = static_cast<CoTextureSubdiv*>(std::malloc(sizeof(CoTextureSubdiv) * size_t(nx) * size_t(ny)));
  if (!pieces) return nullptr;
  const int32_t sx = x0 - x0 % step, sy = y0 - y0 % step;
  CoTextureSubdiv* p = pieces;
  for (int32_t j = 0; j < ny; ++j)
    for (int32_t i = 0; i < nx; ++i, ++p)
      *p = {std::max(x0, sx + i * lx),      std::max(y0, sy + j * ly), std::min(x1, sx + (i + 1) * lx),
            std::min(y1, sy + (j + 1) * ly), int16_t(i == nx - 1),      int16_t(j == ny - 1)};
  *count = nx * ny;
  return pieces;
}

void CoTextureDisposeSubdiv(CoTextureSubdiv** array) {
  if (!array) return;
  std::free(*array);
  *array = nullptr;
}

void CoTextureStartTraversal() { S.traversalMaxWidth = S.traversalMaxHeight = 0; }

// A change of the largest sizes that forced evictions means the board's texture memory was
// laid out anew: every texture is loaded again.
void CoTextureEndTraversal() {
  if (S.traversalMaxWidth != S.lastMaxWidth || S.traversalMaxHeight != S.lastMaxHeight) {
    if (S.hardwareLoad) oweAllInUse(2, -1);
  }
  S.lastMaxWidth = S.traversalMaxWidth;
  S.lastMaxHeight = S.traversalMaxHeight;
}

void CoTextureStartImage() {
  for (int32_t i = 0; i < S.count; ++i) S.entries[i].touched = 0;
}

void CoTextureTouchImage() {
  for (int32_t i = 0; i < S.count; ++i) S.entries[i].touched = 1;
}

void CoTextureEndImage() {
  for (int32_t i = 0; i < S.count; ++i)
    if (S.entries[i].inUse && !S.entries[i].touched) evict(i);
}

void CoTextureGetCoords(const CoTextureEntry* entry, float* sOffset, float* sScale, float* tOffset, float* tScale) {
  if (!entry) return;
  *sOffset = entry->sOffset;
  *sScale = entry->sScale;
  *tOffset = entry->tOffset;
  *tScale = entry->tScale;
}

const CoTextureState* CoTextureGetState() { return &S; }
