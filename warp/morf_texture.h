// The morph module's textures: the front, back and matte pictures as power-of-two textures
// (the frame, with a one-texel black ring when repeat is off), their definition, their filling
// from the picture buffers (resampled in memory with 10-bit nearest steps, or, on the
// texture-capable graphics, drawn into an off-screen image layer and loaded from there), and
// the cache of texel blocks in idle pool memory that spares reading and drawing during
// interaction.
#pragma once

#include <cstdint>

// The texture layout. A frame pixel (x, y) maps to texture coordinates (x * CoordScaleX +
// OffsetS, y * CoordScaleY + t) with t = OffsetT, or the field's offset with fields on.
struct MorfTexParamRecord {
  int32_t Width, Height;      // texels, powers of two: 16..1024 and 16..512
  int32_t BorderX, BorderY;   // 1 with the black ring (repeat off), else 0
  float ImageScaleX, ImageScaleY;  // frame pixels to texels
  float CoordScaleX, CoordScaleY;  // texture coordinate per frame pixel
  float OffsetS, OffsetT;          // texture coordinate of frame pixel 0
  float FieldOffsetT0, FieldOffsetT1;  // the t offsets of the fields of row parity 0 and 1
};
extern MorfTexParamRecord MorfTexParam;

// The texture indices: 1 front (3 components), 2 front with the matte as alpha (4), 3 back,
// 4 matte as colour.
enum : int32_t { MorfTexFront = 1, MorfTexFrontMatte = 2, MorfTexBack = 3, MorfTexMatte = 4 };

// The cache over the pool from FrameM on: blocks of Width x Height words, least recently used
// given away first. A key of -1 marks a free entry; new entries carry -2.
constexpr int32_t MorfTexCacheMax = 10000;
struct MorfTexCacheEntry {
  int32_t Key1, Key2;
  uint32_t* Block;
  uint32_t Age;
};
struct MorfTexCacheRecord {
  MorfTexCacheEntry Table[MorfTexCacheMax];
  int32_t Count;
  int32_t BlockWords;
  int64_t PoolBytes;
  uint8_t* PoolBase;
};
extern MorfTexCacheRecord MorfTexCache;

// 1 while the process loop renders the result clip, 0 during interaction.
extern int32_t MorfRendering;

void MorfTexLayout(int32_t w, int32_t h, MorfTexParamRecord* layout);
void MorfTexDefine(int32_t w, int32_t h);
// MorfTexReset (declared with the record): the texture size items into MorfTexDefine, then
// the cache afresh over the pool from FrameM.

// Entries made; 0 on graphics that are not texture-capable, and when the pool holds fewer
// than two blocks (the cache is then bypassed: every load builds afresh).
int32_t MorfTexCacheInit(void* base, int32_t blockBytes);
uint32_t* MorfTexCacheFind(int32_t key1, int32_t key2);
// The block for the keys (a free entry, else the oldest); null when the cache has no entries.
// FrameM on graphics that are not texture-capable.
uint32_t* MorfTexCacheTake(int32_t key1, int32_t key2);

// Defines texture `index` from the picture buffers (matte: the alpha of texture 2).
void MorfTexLoad(int32_t index, const uint8_t* image, const uint8_t* matte, const MorfTexParamRecord* layout);
// Draws a frame-sized 24-bit picture into the texture area at (x, y) of the image layer.
void MorfTexDrawImage(int32_t x, int32_t y, const uint8_t* image, const MorfTexParamRecord* layout);
// The texels of a picture sampled 10-bit nearest (fields: the field's rows only), with the
// black ring when repeat is off, in the accumulator's memory (or memory of the module's own
// when the texture is larger).
const uint8_t* MorfTexSample(int32_t components, const uint8_t* image, const uint8_t* matte,
                             const MorfTexParamRecord* layout);
// Builds the texels in memory and defines the texture from them; returns the texels given to
// the definition (the picture itself in the case that needs no copy).
const uint8_t* MorfTexBuild(int32_t index, int32_t components, const uint8_t* image, const uint8_t* matte,
                            const MorfTexParamRecord* layout);
// Loads the textures the settings need whose TextureValid flag is clear.
void MorfTexLoadNeeded(const MorfTexParamRecord* layout);
void MorfTexBind(int32_t index);
void MorfTexUnbind();
