// The morph module's textures: layout, definition, the texel-block cache over idle pool
// memory, the loads through the image layer on the texture-capable graphics, the in-memory
// build elsewhere, and the choice of the textures a picture needs.
#include "warp/morf_texture.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <vector>

#include "desktop/desktop.h"
#include "frames/memory.h"
#include "imgproc/ip.h"
#include "platform/bytes/pixel.h"
#include "platform/irisgl/gl.h"
#include "shell/graphics.h"
#include "warp/morf.h"
#include "warp/morf_frames.h"
#include "zevezazave/frameGeometry.h"

// Turns the front, back and matte frames into the textures a morph picture is drawn with.
// MorfTexReset must come first: it fixes the layout, defines the textures and carves cache blocks
// from pool memory. MorfTexLoadNeeded then picks textures by clip and layer modes and hands the
// missing ones to MorfTexLoad. On capable graphics that takes texels from a cached block, or draws
// the frame zoomed on the image layer and loads the texture from there; elsewhere MorfTexBuild
// samples the frame in memory. The current record's repeat and field options steer all these
// steps.
MorfTexParamRecord MorfTexParam = {};
MorfTexCacheRecord MorfTexCache = {};
// Nonzero makes MorfTexLoadNeeded follow TextureRender and load its textures again for each call,
// and makes MorfTexLoad neither use cached texels nor store new ones.
int32_t MorfRendering = 0;

namespace {

// Where the picture of a texture goes on the image layer: the rows above the scratch rows a
// field is gathered in.
constexpr int32_t LayerY = 512;
// All three limits are powers of two, so clamping a power of two to them leaves a power of two.
// MaxHeight also keeps a texture drawn at LayerY within rows 512 to 1023, clear of the scratch
// rows.
constexpr int32_t MaxWidth = 1024, MaxHeight = 512, MinSize = 16;

// The two property lists of texdef2d. The capable graphics' own tokens (0xF00, 0x600 with
// 0x660, 0x700 with 0x710) ride along; the layer accepts them.
void Properties(bool capable, float* out) {
  const float wrap = MorfCurrent != nullptr && MorfCurrent->TextureRepeat ? TX_REPEAT : TX_CLAMP;
  int32_t n = 0;
  if (capable) out[n++] = 0xF00;
  for (float v : {float(TX_MINFILTER), float(TX_BILINEAR), float(TX_MAGFILTER), float(TX_BILINEAR), float(TX_WRAP), wrap})
    out[n++] = v;
  // At most 12 floats are written, the ending TX_NULL included, so the callers' arrays of 16 have
  // room.
  if (capable)
    for (float v : {0x600, 0x660, 0x700, 0x710}) out[n++] = v;
  out[n] = TX_NULL;
}

// Width in texels of the ring round the image. A clamped texture needs it so that coordinates
// outside the image give black; a repeating one must have none, or the ring would show as a seam
// between the tiles.
int32_t Border() { return MorfCurrent != nullptr && MorfCurrent->TextureRepeat ? 0 : 1; }

// Smallest power of two not below v, stopping at 2^29 so that the shift cannot overflow; 720 gives
// 1024, and zero or less gives 1.
int32_t PowerAtLeast(int32_t v) {
  int32_t p = 1;
  while (p < v && p < (1 << 29)) p <<= 1;
  return p;
}
// Largest power of two not above v, or 0 when v is below 1. Comparing with v / 2 keeps p from
// overflowing: for 720, 256 is within 360 and doubles to 512, which is not, so 512 is returned.
int32_t PowerAtMost(int32_t v) {
  if (v < 1) return 0;
  int32_t p = 1;
  while (p <= v / 2) p <<= 1;
  return p;
}

// The front with matte carries the matte as a fourth component, alpha; the others are plain
// colour.
int32_t Components(int32_t index) { return index == MorfTexFrontMatte ? 4 : 3; }

// The cache keys of a texture, read at the time of the load.
void Keys(int32_t index, int32_t& key1, int32_t& key2) {
  // Front with matte depends on two inputs, so a change of either frame misses the cache. The
  // others repeat their one frame number in both keys.
  switch (index) {
    case MorfTexFrontMatte: key1 = MorfFrontInputFrame, key2 = MorfMatteInputFrame; break;
    case MorfTexBack: key1 = key2 = MorfBackInputFrame; break;
    case MorfTexMatte: key1 = key2 = MorfMatteInputFrame; break;
    default: key1 = key2 = MorfFrontInputFrame; break;
  }
}

// The field's row parity while a field is rendered.
int32_t FieldParity() { return IP_Field_Parity(MorfSecondField ? 2 : 1); }

// Texels go into the accumulation buffer's memory (FrameBufferSize x 4 bytes); a texture
// larger than that (the smallest textures of a small frame) is built in memory of its own.
uint8_t* Scratch(size_t bytes) {
  static std::vector<uint8_t> own;
  if (IP_AcbufBuffer != nullptr && bytes <= size_t(uint32_t(FrameBufferSize)) * 4)
    return reinterpret_cast<uint8_t*>(IP_AcbufBuffer);
  if (own.size() < bytes) own.assign(bytes, 0);
  return own.data();
}

}  // namespace

// ---- Layout and definition ----

void MorfTexLayout(int32_t w, int32_t h, MorfTexParamRecord* layout) {
  const int32_t b = Border();
  w = std::clamp(w, 0, FrameWidth + 2 * b);
  h = std::clamp(h, 0, FrameHeight + 2 * b);
  // Capable graphics round up, so the frame can keep its full size inside the texture; elsewhere
  // the size rounds down and the frame is reduced. A width of 720 gives 1024 or 512.
  int32_t W = MorfTextureCapable ? PowerAtLeast(w) : PowerAtMost(w);
  int32_t H = MorfTextureCapable ? PowerAtLeast(h) : PowerAtMost(h);
  W = std::clamp(W, MinSize, MaxWidth);
  H = std::clamp(H, MinSize, MaxHeight);
  int32_t iw = W - 2 * b, ih = H - 2 * b;
  // With a border the image is not enlarged past the frame: at frame width 720 and W 1024, iw
  // drops from 1022 to 720 and the rest of the texture stays black. A repeating image must fill
  // the whole texture, so it is stretched instead.
  if (MorfTextureCapable && b == 1) {
    iw = std::clamp(iw, 0, int32_t(FrameWidth));
    ih = std::clamp(ih, 0, int32_t(FrameHeight));
  }
  const double fw = FrameWidth, fh = FrameHeight;
  // Texture coordinate step per frame pixel: iw / W of the texture is spread over the frame's
  // width. s0 and t0 then start at the centre of the first image texel, past the border.
  const double sx = iw / (double(W) * fw), sy = ih / (double(H) * fh);
  double s0 = (b + 0.5) / W, t0 = (b + 0.5) / H;
  if (!MorfTextureCapable) s0 -= sx / 2, t0 -= sy / 2;
  *layout = {W, H, b, b, float(iw / fw), float(ih / fh), float(sx), float(sy), float(s0), float(t0),
             float(t0 + sy / 2), float(t0 - sy / 2)};
}

void MorfTexDefine(int32_t w, int32_t h) {
  MorfTexLayout(w, h, &MorfTexParam);
  const float modulate[] = {TV_MODULATE, TV_NULL};
  tevdef(1, 0, modulate);
  if (!MorfTextureCapable) return;
  float props[16];
  Properties(true, props);
  // A null image only sets size and format. The definition has to exist before MorfTexLoad, whose
  // fbsubtexload fills a texture already defined.
  for (int32_t index = MorfTexFront; index <= MorfTexMatte; ++index)
    texdef2d(index, Components(index), MorfTexParam.Width, MorfTexParam.Height, nullptr, 0, props);
}

void MorfTexReset() {
  MorfTexDefine(MorfTextureXResNumeric.Value, MorfTextureYResNumeric.Value);
  // The block size comes from the layout just computed, so the order matters. Four bytes a texel
  // is enough for the 24-bit textures as well.
  MorfTexCacheInit(FrameM, MorfTexParam.Width * MorfTexParam.Height * 4);
}

// ---- Cache ----

int32_t MorfTexCacheInit(void* base, int32_t blockBytes) {
  MorfTexCacheRecord& c = MorfTexCache;
  c.Count = 0;
  if (!MorfTextureCapable) return 0;
  // The blocks overwrite pool buffers: the inputs are read again.
  CurrentFrontFrame = CurrentBackFrame = CurrentMatteFrame = -1;
  c.BlockWords = int32_t((int64_t(blockBytes) + 3) / 4);
  c.PoolBase = static_cast<uint8_t*>(base);
  int32_t i = 0;
  while (i < MemoryTotalBuffers && (FrameBuffers == nullptr || FrameBuffers[i] != base)) ++i;
  // When base is not among the frame buffers, i equals MemoryTotalBuffers, the size comes out
  // negative and the test below leaves the cache empty.
  c.PoolBytes = (int64_t(MemoryTotalBuffers) - i - 1) * int64_t(FramePageSize);
  int64_t words = (c.PoolBytes + 3) / 4;
  // A pool of fewer than two blocks has no room for the cache.
  if (c.BlockWords <= 0 || words < 2 * int64_t(c.BlockWords)) return 0;
  // The test is strict, so the last block's worth of memory is not handed out: room for exactly 3
  // blocks gives 2 entries, room for 2.5 also gives 2.
  while (words > c.BlockWords && c.Count < MorfTexCacheMax) {
    uint8_t* block = c.PoolBase + int64_t(c.Count) * blockBytes;
    // Keys of -2 mark an entry not yet filled. They differ from the -1 that MorfTexCacheTake looks
    // for first, so new entries are chosen by age.
    c.Table[c.Count] = {-2, -2, reinterpret_cast<uint32_t*>(block), 0};
    ++c.Count;
    words -= c.BlockWords;
  }
  return c.Count;
}

// Returns the block holding these keys, or null. A lookup also ages the entries: the match goes
// back to 0 and the others gain one, so Age counts the lookups since an entry was last used.
uint32_t* MorfTexCacheFind(int32_t key1, int32_t key2) {
  if (!MorfTextureCapable) return nullptr;
  uint32_t* found = nullptr;
  for (int32_t k = 0; k < MorfTexCache.Count; ++k) {
    MorfTexCacheEntry& e = MorfTexCache.Table[k];
    if (found == nullptr && e.Key1 == key1 && e.Key2 == key2) {
      e.Age = 0;
      found = e.Block;
    } else {
      ++e.Age;
    }
  }
  return found;
}

// Gives a block to new keys: first an entry with a -1 key, otherwise the oldest, the lowest index
// winning a tie. With three new entries, a missed lookup makes the ages 1, 1, 1 and entry 0 is
// taken; the next miss makes them 1, 2, 2 and entry 1 is taken. The keys are set at once, so the
// caller must fill the block.
uint32_t* MorfTexCacheTake(int32_t key1, int32_t key2) {
  if (!MorfTextureCapable) return reinterpret_cast<uint32_t*>(FrameM);
  MorfTexCacheRecord& c = MorfTexCache;
  if (c.Count <= 0) return nullptr;
  MorfTexCacheEntry* chosen = nullptr;
  for (int32_t k = 0; k < c.Count && chosen == nullptr; ++k)
    if (c.Table[k].Key1 == -1 || c.Table[k].Key2 == -1) chosen = &c.Table[k];
  if (chosen == nullptr) {
    chosen = &c.Table[0];
    for (int32_t k = 1; k < c.Count; ++k)
      if (c.Table[k].Age > chosen->Age) chosen = &c.Table[k];
  }
  chosen->Key1 = key1;
  chosen->Key2 = key2;
  chosen->Age = 0;
  return chosen->Block;
}

// ---- Loading ----

void MorfTexDrawImage(int32_t x, int32_t y, const uint8_t* image, const MorfTexParamRecord* layout) {
  const MorfRecord* r = MorfCurrent;
  const int32_t b = layout->BorderX;
  const auto* pixels = reinterpret_cast<const uint32_t*>(image);
  if (r == nullptr || !r->FieldMode) {
    rectzoom(layout->ImageScaleX, layout->ImageScaleY);
    lrectwrite(Screencoord(x + b), Screencoord(y + b), Screencoord(x + b + FrameWidth - 1),
               Screencoord(y + b + FrameHeight - 1), pixels);
  } else {
    // The field's rows, every other frame row, gathered in scratch rows and then zoomed
    // twice as high into place.
    const int32_t p = FieldParity();
    // The scratch rows lie in the half of the layer the target does not use, so the copy does not
    // overwrite its own source.
    const int32_t s = y != 0 ? 0 : LayerY;
    const int32_t rows = FrameHeight / 2;
    // The stride is in 32-bit words, two packed 24-bit rows at a time: 1080 words for a width of
    // 720. This write needs a zoom of 1, which is why the function resets the zoom at its end.
    pixmode(PM_STRIDE, 2 * (3 * FrameWidth / 4));
    lrectwrite(0, Screencoord(s), Screencoord(FrameWidth - 1), Screencoord(s + rows - 1),
               reinterpret_cast<const uint32_t*>(image + size_t(p) * px::rowBytes(size_t(FrameWidth), 24)));
    pixmode(PM_STRIDE, 0);
    // A matte's shift was already applied on the way into the scratch rows; left on, rectcopy
    // would shift the pixels a second time.
    pixmode(PM_SHIFT, 0);
    rectzoom(layout->ImageScaleX, 2.0f * layout->ImageScaleY);
    rectcopy(0, Screencoord(s), Screencoord(FrameWidth - 1), Screencoord(s + rows - 1), Screencoord(x + b),
             Screencoord(y + b));
  }
  rectzoom(1, 1);
}

void MorfTexLoad(int32_t index, const uint8_t* image, const uint8_t* matte, const MorfTexParamRecord* layout) {
  const int32_t components = Components(index);
  if (!MorfTextureCapable) {
    MorfTexBuild(index, components, image, matte, layout);
    return;
  }
  const int32_t W = layout->Width, H = layout->Height;
  const int32_t bits = components == 4 ? 32 : 24;
  float props[16];
  Properties(true, props);
  int32_t key1 = 0, key2 = 0;
  Keys(index, key1, key2);
  // The lookup runs while rendering too, so it ages the entries even though the block found is
  // then ignored.
  uint32_t* block = MorfTexCacheFind(key1, key2);
  if (!MorfRendering && block != nullptr) {
    texdef2d(index, components, W, H, block, 0, props);
    return;
  }
  // With the cache bypassed (no entries) the texture is drawn and loaded afresh.
  if (!MorfRendering) block = MorfTexCacheTake(key1, key2);
  zbuffer(0);
  ildraw(1);
  readsource(SRC_ILBUFFER_1);
  blendfunction(BF_ONE, BF_ZERO);
  GraphicsScreen();
  // The clear writes all four bytes, leaving opaque black. That makes the border, and keeps alpha
  // at 255 where no matte is drawn.
  wmpack(0xffffffffu);
  cpack(0xff000000u);
  clear();
  if (index == MorfTexFrontMatte && matte != nullptr) {
    // The mask admits alpha alone, and the shift of 8 moves the top byte of each 24-bit matte
    // pixel into it. The image is then drawn with the opposite mask, so neither pass disturbs the
    // other.
    wmpack(0xff000000u);
    pixmode(PM_SIZE, 24);
    pixmode(PM_SHIFT, 8);
    MorfTexDrawImage(0, LayerY, matte, layout);
  }
  wmpack(0x00ffffffu);
  pixmode(PM_SIZE, 24);
  pixmode(PM_SHIFT, 0);
  MorfTexDrawImage(0, LayerY, image, layout);
  if (!MorfRendering && block != nullptr) {
    // Texels are stored packed at the texture's own depth, the form in which a later cache hit
    // passes them straight to texdef2d.
    pixmode(PM_SIZE, bits);
    lrectread(0, LayerY, Screencoord(W - 1), Screencoord(H + LayerY - 1), block);
  }
  MorfTexBind(index);
  fbsubtexload(0, LayerY, TX_TEXTURE_0, index, 0.0f, 1.0f, 0.0f, 1.0f, TX_BOUND_TEXTURE);
  MorfTexUnbind();
  ildraw(0);
  readsource(SRC_BACK);
  rectzoom(1, 1);
  frontbuffer(0);
}

// Builds the texels by nearest-pixel sampling, with bordered textures ringed in black. The result
// lies in shared scratch memory and lasts until the next use of it. The border is taken from the
// record, so TextureRepeat must be as it was when the layout was made.
const uint8_t* MorfTexSample(int32_t components, const uint8_t* image, const uint8_t* matte,
                             const MorfTexParamRecord* layout) {
  const MorfRecord* r = MorfCurrent;
  const bool fields = r != nullptr && r->FieldMode;
  const bool repeat = r != nullptr && r->TextureRepeat;
  const int32_t W = layout->Width, H = layout->Height;
  const int32_t b = repeat ? 0 : 1;
  const int32_t iw = W - 2 * b;
  const bool alpha = components == 4;
  const size_t texel = alpha ? 4 : 3;
  const size_t rowOut = alpha ? size_t(W) * 4 : size_t(W) * 3 + size_t((-3 * W) & 3);
  uint8_t* out = Scratch(rowOut * size_t(H));
  const size_t rowIn = px::rowBytes(size_t(FrameWidth), 24);
  // Frame pixels per texel in 10-bit fixed point. Reducing 720 columns to 510 gives a scale of
  // 0.7083 and a step of 1445, so texels 0, 1, 2, 3 read columns 0, 1, 2, 4.
  const int32_t stepX = int32_t(1024.0 / double(layout->ImageScaleX));
  const int32_t stepY = int32_t(1024.0 / double(layout->ImageScaleY));
  const int32_t parity = fields ? FieldParity() : 0;
  // Byte offsets of the sampled frame columns.
  static std::vector<uint32_t> column;
  column.resize(size_t(std::max(iw, 0)));
  for (int32_t c = 0; c < iw; ++c)
    column[size_t(c)] = uint32_t(std::min((int64_t(c) * stepX) >> 10, int64_t(FrameWidth) - 1)) * 3;
  // The leading columns whose texel can be read as a whole 32-bit word inside any frame row.
  int32_t whole = 0;
  while (whole < iw && size_t(column[size_t(whole)]) + 4 <= rowIn) ++whole;
  // In four-component texels alpha is the first byte, so the ring is opaque black; three-component
  // texels use three zeros.
  const uint8_t ring[4] = {uint8_t(alpha ? 255 : 0), 0, 0, 0};
  for (int32_t y = 0; y < H; ++y) {
    uint8_t* o = out + size_t(y) * rowOut;
    std::memset(o + size_t(W) * texel, 0, rowOut - size_t(W) * texel);
    if (y < b || y >= H - b) {
      for (int32_t x = 0; x < W; ++x) std::memcpy(o + size_t(x) * texel, ring, texel);
      continue;
    }
    const int32_t rr = y - b;
    // In field mode the shift of 11 halves the row number before it is doubled and given the
    // parity, so both fields' rows are never mixed. With a step of 1959, texel rows 0 to 3 read
    // frame rows 0, 0, 2, 4 plus the parity.
    int64_t row = fields ? 2 * ((int64_t(rr) * stepY) >> 11) + parity : (int64_t(rr) * stepY) >> 10;
    row = std::min(row, int64_t(FrameHeight) - 1);
    const uint8_t* src = image + size_t(row) * rowIn;
    const uint8_t* msk = matte != nullptr ? matte + size_t(row) * rowIn : nullptr;
    if (b) std::memcpy(o, ring, texel), o += texel;
    if (alpha) {
      int32_t c = 0;
      if constexpr (std::endian::native == std::endian::little)
        for (; c < whole; ++c, o += 4) {
          // The texel's three bytes and the one after, shifted up a byte under the alpha.
          const uint32_t at = column[size_t(c)];
          uint32_t v;
          std::memcpy(&v, src + at, 4);
          // On a little-endian machine the shift drops the unwanted fourth byte and frees the
          // lowest, which is first in memory, for alpha: the middle byte of the matte pixel, or
          // 255 without a matte.
          v = v << 8 | (msk != nullptr ? msk[at + 1] : 255u);
          std::memcpy(o, &v, 4);
        }
      for (; c < iw; ++c, o += 4) {
        const uint32_t at = column[size_t(c)];
        o[0] = msk != nullptr ? msk[at + 1] : 255;
        std::memcpy(o + 1, src + at, 3);
      }
    } else {
      // A whole word a texel; its fourth byte is overwritten by the next texel.
      int32_t c = 0;
      // The last texel is left to the three-byte loop, since a fourth byte there could run past
      // the end of the buffer when there is no border.
      for (; c < std::min(whole, iw - 1); ++c, o += 3) std::memcpy(o, src + column[size_t(c)], 4);
      for (; c < iw; ++c, o += 3) std::memcpy(o, src + column[size_t(c)], 3);
    }
    if (b) std::memcpy(o, ring, texel);
  }
  return out;
}

const uint8_t* MorfTexBuild(int32_t index, int32_t components, const uint8_t* image, const uint8_t* matte,
                            const MorfTexParamRecord* layout) {
  const MorfRecord* r = MorfCurrent;
  float props[16];
  Properties(false, props);
  const bool plain = r != nullptr && !r->FieldMode && r->TextureRepeat;
  // The frame itself can serve as texels when nothing would change: three components, scale 1, no
  // border and no field selection. The returned pointer may therefore be the caller's image rather
  // than scratch memory.
  const uint8_t* texels = components == 3 && layout->ImageScaleX == 1.0f && layout->ImageScaleY == 1.0f && plain
                              ? image
                              : MorfTexSample(components, image, matte, layout);
  texdef2d(index, components, layout->Width, layout->Height, reinterpret_cast<const uint32_t*>(texels), 0, props);
  return texels;
}

void MorfTexLoadNeeded(const MorfTexParamRecord* layout) {
  MorfRecord* r = MorfCurrent;
  if (r == nullptr || !(MorfRendering ? r->TextureRender : r->TextureInteract)) return;
  if (MorfRendering) std::fill(r->TextureValid, r->TextureValid + 4, 0);
  const auto load = [r, layout](int32_t index, const uint8_t* image, const uint8_t* matte) {
    // Texture indices start at 1 and the flags at 0. Outside rendering a set flag skips the load
    // until it is cleared.
    if (r->TextureValid[index - 1]) return;
    MorfTexLoad(index, image, matte, layout);
    r->TextureValid[index - 1] = 1;
  };
  const bool front = r->FrontLayerMode == 1, back = r->BackLayerMode == 1, matte = r->MatteLayerMode == 1;
  const auto backTexture = [&] {
    if (back) load(MorfTexBack, FrameB, nullptr);
  };
  const auto frontTextures = [&] {
    if (front && matte) load(MorfTexFrontMatte, FrameA, FrameC);
    else if (front) load(MorfTexFront, FrameA, nullptr);
    else if (matte) load(MorfTexMatte, FrameC, nullptr);
  };
  // Clips 0 and 1 use the front without its matte, even when the matte layer is on. Clips 2 and 3
  // join front and matte in one texture when both are on, or load whichever is on alone.
  switch (r->ClipSelect) {
    case 0:
      if (front) load(MorfTexFront, FrameA, nullptr);
      break;
    case 1:
      if (front) load(MorfTexFront, FrameA, nullptr);
      backTexture();
      break;
    case 2: frontTextures(); break;
    case 3:
      backTexture();
      frontTextures();
      break;
    default: break;
  }
}

void MorfTexBind(int32_t index) {
  texbind(TX_TEXTURE_0, index);
  // Environment 1 is the modulating one set up by MorfTexDefine, so texels are multiplied by the
  // colour of the drawn surface.
  tevbind(TV_ENV0, 1);
}

void MorfTexUnbind() {
  texbind(TX_TEXTURE_0, 0);
  tevbind(TV_ENV0, 0);
}
