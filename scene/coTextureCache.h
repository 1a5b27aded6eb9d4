// The one manager of the graphics textures made from layer images (32-bit frame buffers) and
// layer shadow mattes (8-bit buffers): a probe of the graphics board at start-up, a cache of
// texture definitions keyed by the image buffer and the field they were made from, eviction
// of the least recently used definitions when texture memory runs short, power-of-two sizes
// within a texel budget, the cut of a region into pieces that each fit one texture, and the
// loads, from memory or through the board's off-screen image buffer.
#pragma once

#include <cstdint>

#include "channels/math.h"

// Capability bits of CoTextureCapabilities.
constexpr int32_t CoTextureFieldsTextured = 1;  // one field of a frame may be drawn textured
constexpr int32_t CoTextureShadowTextured = 2;  // shadow mattes too (defined with 4 components)
constexpr int32_t CoTextureSubRegion = 4;       // a texture may hold part of an image's lines

// Load mode bit: the texture holds one field of an interlaced image.
constexpr int32_t CoTextureModeField = 2;

// One cached texture definition. Entries live in one growable array: a pointer to an entry
// stays valid only until the next CoTextureLoadOne.
struct CoTextureEntry {
  const void* key;      // the image buffer the texture was made from; null when free
  int32_t mode;         // the load mode it was made with
  int16_t components;   // 1 or 4
  int16_t x0, x1, y0, y1;  // image region held, inclusive, margins included; -1 none, x0 -2 retake
  int16_t fieldFactor;  // 1 for frames, 2 for fields (divides the T offset)
  int16_t regionWidth, regionHeight;  // pixels of the region (field lines for field loads)
  int16_t linesPerImage;
  int16_t textureWidth, textureHeight;
  int16_t field;        // parity of the region's first line for a field load, -1 for a frame
  int32_t size;         // textureWidth x textureHeight
  int16_t needsDefinition;
  int16_t pendingLoads;  // loads still owed (0..2 with the board's loads, 0..1 without)
  int16_t inUse;
  int16_t touched;       // bound or touched since the last CoTextureStartImage
  int16_t id;            // texture and environment index: position in the array + 1
  int16_t needsEnvironment;
  int16_t zoomed;        // the region is scaled down to fit the texture
  uint64_t stamp;        // stamp counter at the last use
  float sOffset, tOffset;
  float zoomX, zoomY;    // pixel zoom when the region is written
  float sScale, tScale;  // texture units per image pixel
  float sExtent, tExtent;  // share of the texture the region covers, at most 1
  int32_t hasCylinderFrame;
  MathMatrix cylinderFrame;
  int32_t textureMatrixSet;
  MathMatrix inverseWorld, planeMatrix, savedTextureMatrix;
  int32_t ctype;         // coordinate type of the texture node; 2 for a new entry
};

// One piece of a cut region: inclusive image coordinates and whether it ends its row and
// belongs to the last row.
struct CoTextureSubdiv {
  int32_t x0, y0, x1, y1;
  int16_t lastInRow, lastRow;
};

// The process-wide texture state, read-only to callers.
struct CoTextureState {
  int32_t hardwareKind;    // 1 first board family, 2 the family with texture loads, 0 other
  int32_t textureMemory;   // texels the cache may use at once
  int32_t hardwareLoad;    // textures are loaded through the off-screen image buffer
  int32_t texelBudget;     // largest texture in texels
  CoTextureEntry* entries;
  int32_t count, capacity;
  uint64_t stampCounter;
  int32_t capabilities;
  void* scratch;
  int16_t lastMaxWidth, lastMaxHeight;
  int32_t frameWidth, frameHeight;
  int32_t maxTextureWidth, maxTextureHeight;
  int16_t traversalMaxWidth, traversalMaxHeight;
};

// Texel-centre offset added to pixel positions when texture coordinates are computed: 0, as
// the graphics layer samples texel centres and the drawers add the half texel themselves.
extern float texture_offset;
// When non-zero, a region cut into pieces keeps its texture width up to 1024 and shrinks
// the height first.
extern int texture_pref_width;

// Stores the image size and probes the board (its version string, its texture memory and
// the TEXTURE_TEST_SIZE override) for the texture sizes and memory.
void CoTextureInitialize(int32_t frameWidth, int32_t frameHeight);
// The same probe with `version` in place of the board's own version string.
void CoTextureInitializeFor(const char* version, int32_t frameWidth, int32_t frameHeight);
int CoTextureCapabilities(int32_t mask);
// The caller's scratch buffer of at least frameWidth x frameHeight x 4 bytes, or null.
void CoTextureInit(void* scratch);
void CoTextureTouchDefinition();
void CoTextureBind(CoTextureEntry* entry);
void CoTextureUnBind(CoTextureEntry* entry);
CoTextureSubdiv* CoTextureGetSubdiv(int whole, int32_t x0, int32_t y0, int32_t x1, int32_t y1,
                                    int32_t divisor, int32_t step, int32_t* count);
void CoTextureDisposeSubdiv(CoTextureSubdiv** array);
CoTextureEntry* CoTextureLoadOne(const void* image, int32_t components, int32_t mode, int32_t x0,
                                 int32_t y0, int32_t x1, int32_t y1, int32_t reload);
void CoTextureStartTraversal();
void CoTextureEndTraversal();
void CoTextureStartImage();
void CoTextureTouchImage();
void CoTextureEndImage();
void CoTextureGetCoords(const CoTextureEntry* entry, float* sOffset, float* sScale, float* tOffset,
                        float* tScale);

// The texture size for a region of w x h pixels: the region itself without the board's
// loads, else powers of two within the largest sides and the texel budget (the texel count
// divided by `divisor`); `preferWidth` shrinks the height first.
void CoTextureComputeSize(int32_t w, int32_t h, int32_t divisor, int preferWidth, int32_t* textureWidth,
                          int32_t* textureHeight);
// The entry for a texture of this key, field and size, evicting the oldest entries while
// texture memory runs short; null when no entry can be had.
CoTextureEntry* CoTextureFindMatch(const void* key, int32_t components, int32_t mode, int32_t textureWidth,
                                   int32_t textureHeight, int32_t field);
const CoTextureState* CoTextureGetState();
