// Textures: definitions (texdef2d) and environments (tevdef) shared by all windows, the
// windows' bindings, coordinate generation, loads from the planes (fbsubtexload), and the
// state hook that textures geometry drawn in object coordinates under the window's texture
// matrix. Texels come in frame-memory layout and are handed to OpenGL in formats that read
// that layout as it is, except two-component texels, whose bytes are exchanged, and
// three-component texels, held in four bytes with alpha 1.
#if defined(__x86_64__)
#include <immintrin.h>
#endif

#include <algorithm>
#include <cmath>
#include <cstring>
#include <map>
#include <vector>

#include "platform/irisgl/glapi.h"
#include "platform/irisgl/internal.h"
#include "platform/process/avx2.h"

namespace irisgl::detail {

namespace {

// The length of a property list for the call log: the count given, else up to and with the
// terminating 0 (at most 64 entries).
int32_t propertyCount(int32_t nprops, const float* props) {
  if (!props) return 0;
  if (nprops > 0) return nprops;
  int32_t n = 0;
  while (n < 64 && props[n] != 0.0f) ++n;
  return n < 64 ? n + 1 : n;
}

struct Texture {
  unsigned name = 0;
  int components = 0, width = 0, height = 0;
  bool mipmapped = false;
};

// The definitions of the current context.
struct Textures {
  int context = -1;
  std::map<int32_t, Texture> defined;
};
std::map<int32_t, Texture>& table() {
  static Textures t;
  if (t.context != contextSerial()) {
    t.defined.clear();
    t.context = contextSerial();
  }
  return t.defined;
}
std::map<int32_t, int32_t> environments;  // index -> mode (TV_MODULATE)

// What the hook gave OpenGL: a run of textured primitives under one state sets it once (Mesa
// revalidates its pipeline on each change).
struct Applied {
  bool texturing = false;
  const Window* window = nullptr;
  uint32_t serial = 0;
  float matrix[16] = {};
} applied;

// Minification tokens as OpenGL filters; false for an unknown token.
bool minFilter(int32_t token, GLint* filter, bool* mipmapped) {
  *mipmapped = true;
  switch (token) {
    case TX_POINT: *filter = GL_NEAREST; *mipmapped = false; return true;
    case TX_BILINEAR: *filter = GL_LINEAR; *mipmapped = false; return true;
    case TX_MIPMAP_LINEAR: *filter = GL_NEAREST_MIPMAP_LINEAR; return true;
    case TX_MIPMAP_BILINEAR: *filter = GL_LINEAR_MIPMAP_NEAREST; return true;
    default: return false;
  }
}

GLint wrapOf(int32_t token, GLint was) {
  return token == TX_CLAMP ? GL_CLAMP_TO_EDGE : token == TX_REPEAT ? GL_REPEAT : was;
}

// Values that follow a property of a texdef2d list; the board's own 0xF00 has none.
int valuesOf(int32_t token) {
  switch (token) {
    case TX_MINFILTER: case TX_MAGFILTER: case TX_WRAP: case TX_WRAP_S: case TX_WRAP_T:
    case 0x600: case 0x700:
      return 1;
    default: return 0;
  }
}

#if defined(__x86_64__)
// The leading texels of a row of `n`, eight at a time while the 32 bytes read lie inside the
// row: each lane of 16 bytes takes four texels' 12 bytes, reversed into R, G, B and alpha 255.
// Returns the texels done.
__attribute__((target("avx2"))) int rgbaOfBgrAvx2(const uint8_t* in, uint32_t* out, int n) {
  const __m256i lanes = _mm256_setr_epi32(0, 1, 2, 0, 3, 4, 5, 0);
  const __m256i order = _mm256_setr_epi8(2, 1, 0, -1, 5, 4, 3, -1, 8, 7, 6, -1, 11, 10, 9, -1,
                                         2, 1, 0, -1, 5, 4, 3, -1, 8, 7, 6, -1, 11, 10, 9, -1);
  const __m256i alpha = _mm256_set1_epi32(int32_t(0xff000000u));
  int x = 0;
  for (; 3 * size_t(x) + 32 <= 3 * size_t(n); x += 8) {
    __m256i v = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(in + 3 * size_t(x)));
    v = _mm256_permutevar8x32_epi32(v, lanes);
    v = _mm256_or_si256(_mm256_shuffle_epi8(v, order), alpha);
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + x), v);
  }
  return x;
}
#endif

// One row of `n` texels of three bytes (blue, green, red) as packed RGBA with alpha 255.
void rgbaOfBgr(const uint8_t* in, uint32_t* out, int n) {
  int x = 0;
#if defined(__x86_64__)
  if (ProcessProcessorsHaveAvx2()) x = rgbaOfBgrAvx2(in, out, n);
#endif
  // Four bytes read at a time while the fourth lies inside the row.
  for (; x + 1 < n; ++x) {
    uint32_t v;
    std::memcpy(&v, in + 3 * size_t(x), sizeof v);
    out[x] = __builtin_bswap32(v) >> 8 | 0xff000000u;
  }
  for (; x < n; ++x) {
    const uint8_t* p = in + 3 * size_t(x);
    out[x] = uint32_t(p[2]) | uint32_t(p[1]) << 8 | uint32_t(p[0]) << 16 | 0xff000000u;
  }
}

void uploadLevel0(const Texture& t, const void* image) {
  const GlApi& g = gl();
  neutralState();
  g.glBindTexture(GL_TEXTURE_2D, t.name);
  // Rows are padded to 4 bytes whatever the texel size.
  g.glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
  switch (t.components) {
    case 4:
      g.glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, t.width, t.height, 0, GL_RGBA,
                     GL_UNSIGNED_INT_8_8_8_8, image);
      break;
    case 3: {
      // Held in four components with alpha 1, as a three-component texture samples: the
      // rasteriser keeps such textures in four bytes a texel and converts the texels of three
      // bytes one by one, while four bytes in its own order go in as they are.
      static std::vector<uint32_t> texels;
      texels.resize(size_t(t.width) * size_t(t.height));
      if (image) {
        const size_t row = (size_t(t.width) * 3 + 3) & ~size_t(3);
        for (int y = 0; y < t.height; ++y)
          rgbaOfBgr(static_cast<const uint8_t*>(image) + size_t(y) * row,
                    texels.data() + size_t(y) * size_t(t.width), t.width);
      } else {
        std::fill(texels.begin(), texels.end(), 0xff000000u);
      }
      g.glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, t.width, t.height, 0, GL_RGBA, GL_UNSIGNED_BYTE,
                     texels.data());
      break;
    }
    default: {
      // Each texel is alpha x 256 + intensity, alpha first in memory; OpenGL wants the
      // intensity first.
      std::vector<uint8_t> swapped;
      if (image) {
        size_t row = (size_t(t.width) * 2 + 3) & ~size_t(3);
        swapped.assign(static_cast<const uint8_t*>(image),
                       static_cast<const uint8_t*>(image) + row * size_t(t.height));
        for (int y = 0; y < t.height; ++y)
          for (int x = 0; x < t.width; ++x)
            std::swap(swapped[size_t(y) * row + 2 * size_t(x)],
                      swapped[size_t(y) * row + 2 * size_t(x) + 1]);
      }
      g.glTexImage2D(GL_TEXTURE_2D, 0, GL_LUMINANCE8_ALPHA8, t.width, t.height, 0,
                     GL_LUMINANCE_ALPHA, GL_UNSIGNED_BYTE, image ? swapped.data() : nullptr);
      break;
    }
  }
  if (t.mipmapped && image) g.glGenerateMipmap(GL_TEXTURE_2D);
  g.glBindTexture(GL_TEXTURE_2D, 0);
}

const Texture* boundTexture(const Window& w) {
  auto t = table().find(w.ds.texture);
  if (w.ds.texture == 0 || t == table().end() || w.ds.texEnv == 0 ||
      !environments.count(w.ds.texEnv))
    return nullptr;
  return &t->second;
}

void textureHook(const Window& w, DrawKind kind, bool windowCoords, bool fresh) {
  const GlApi& g = gl();
  const Texture* t = kind == DrawKind::Geometry && !windowCoords ? boundTexture(w) : nullptr;
  if (!t) {
    if (fresh || applied.texturing) {
      g.glDisable(GL_TEXTURE_2D);
      g.glDisable(GL_TEXTURE_GEN_S);
      g.glDisable(GL_TEXTURE_GEN_T);
    }
    applied.texturing = false;
    return;
  }
  // Pixel transfers of the layer bind the planes' textures in between: bind every time.
  g.glBindTexture(GL_TEXTURE_2D, t->name);
  if (!fresh && applied.texturing && applied.window == &w && applied.serial == w.ds.shadingSerial &&
      std::equal(w.ds.tex, w.ds.tex + 16, applied.matrix))
    return;
  applied.texturing = true;
  applied.window = &w;
  applied.serial = w.ds.shadingSerial;
  std::copy(w.ds.tex, w.ds.tex + 16, applied.matrix);
  g.glEnable(GL_TEXTURE_2D);
  g.glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);
  g.glMatrixMode(GL_TEXTURE);
  g.glLoadMatrixf(w.ds.tex);
  g.glMatrixMode(GL_MODELVIEW);
  const GLenum coord[2] = {GL_S, GL_T};
  const GLenum cap[2] = {GL_TEXTURE_GEN_S, GL_TEXTURE_GEN_T};
  for (int i = 0; i < 2; ++i) {
    const DrawState::TexGen& gen = w.ds.texGen[i];
    if (!gen.on) {
      g.glDisable(cap[i]);
      continue;
    }
    if (gen.mode == TG_SPHEREMAP) {
      g.glTexGeni(coord[i], GL_TEXTURE_GEN_MODE, GL_SPHERE_MAP);
    } else {
      g.glTexGeni(coord[i], GL_TEXTURE_GEN_MODE, GL_OBJECT_LINEAR);
      g.glTexGenfv(coord[i], GL_OBJECT_PLANE, gen.linear);
    }
    g.glEnable(cap[i]);
  }
}

void bindingChanged() {
  addStateHook(textureHook);
  if (Window* w = current()) shadingChanged(w->ds);
}

}  // namespace

bool texturedGeometry(const Window& w) { return boundTexture(w) != nullptr; }

}  // namespace irisgl::detail

using namespace irisgl::detail;

void texdef2d(int32_t index, int32_t components, int32_t width, int32_t height,
              const uint32_t* image, int32_t nprops, const float* props) {
  IRISGL_LOG_LIST("texdef2d", propertyCount(nprops, props), props, double(index), double(components), double(width),
                  double(height), image ? 1.0 : 0.0);
  openScreen();
  if (!screenOpen() || index <= 0 || components < 2 || components > 4 || width <= 0 ||
      height <= 0 || width > 16384 || height > 16384)
    return;
  GLint minF = GL_NEAREST_MIPMAP_LINEAR, magF = GL_LINEAR, wrapS = GL_REPEAT, wrapT = GL_REPEAT;
  bool mipmapped = true;
  for (int32_t i = 0; props && (nprops <= 0 || i < nprops);) {
    int32_t token = int32_t(props[i]);
    if (token == TX_NULL) break;
    int n = valuesOf(token);
    if (nprops > 0 && i + n >= nprops) break;
    int32_t value = n ? int32_t(props[i + 1]) : 0;
    switch (token) {
      case TX_MINFILTER: {
        GLint f;
        bool mip;
        if (minFilter(value, &f, &mip)) {
          minF = f;
          mipmapped = mip;
        }
        break;
      }
      case TX_MAGFILTER:
        if (value == TX_POINT) magF = GL_NEAREST;
        else if (value == TX_BILINEAR) magF = GL_LINEAR;
        break;
      case TX_WRAP: wrapS = wrapT = wrapOf(value, wrapS); break;
      case TX_WRAP_S: wrapS = wrapOf(value, wrapS); break;
      case TX_WRAP_T: wrapT = wrapOf(value, wrapT); break;
      default: break;  // the board's tokens
    }
    i += 1 + n;
  }
  Texture& t = table()[index];
  const GlApi& g = gl();
  if (!t.name) g.glGenTextures(1, &t.name);
  t.components = components;
  t.width = width;
  t.height = height;
  t.mipmapped = mipmapped;
  g.glBindTexture(GL_TEXTURE_2D, t.name);
  g.glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, minF);
  g.glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, magF);
  g.glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, wrapS);
  g.glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, wrapT);
  uploadLevel0(t, image);
  if (mipmapped && !image) {
    // Storage only: the levels are made when a load fills the picture.
    g.glBindTexture(GL_TEXTURE_2D, t.name);
    g.glGenerateMipmap(GL_TEXTURE_2D);
    g.glBindTexture(GL_TEXTURE_2D, 0);
  }
  bindingChanged();
}

void tevdef(int32_t index, int32_t nprops, const float* props) {
  IRISGL_LOG_LIST("tevdef", propertyCount(nprops, props), props, double(index));
  if (index <= 0) return;
  int32_t mode = TV_MODULATE;
  for (int32_t i = 0; props && (nprops <= 0 || i < nprops); ++i) {
    int32_t token = int32_t(props[i]);
    if (token == TV_NULL) break;
    if (token == TV_MODULATE) mode = token;
  }
  environments[index] = mode;
  bindingChanged();
}

void texbind(int32_t target, int32_t id) {
  IRISGL_LOG("texbind", double(target), double(id));
  IRISGL_RECORD(texbind(target, id));
  if (target == TX_TEXTURE_IDLE) {
    auto t = table().find(id);
    if (t == table().end()) return;
    if (screenOpen()) gl().glDeleteTextures(1, &t->second.name);
    table().erase(t);
    bindingChanged();
    return;
  }
  if (target == TX_TEXTURE_0 && id >= 0 && current()) {
    current()->ds.texture = id;
    bindingChanged();
  }
}

void tevbind(int32_t target, int32_t id) {
  IRISGL_LOG("tevbind", double(target), double(id));
  IRISGL_RECORD(tevbind(target, id));
  if (target == TV_ENV0 && id >= 0 && current()) {
    current()->ds.texEnv = id;
    bindingChanged();
  }
}

int32_t istexloaded(int32_t target, int32_t id) {
  return target == TX_TEXTURE_0 && id > 0 && table().count(id) ? 1 : 0;
}

void texgen(int32_t coord, int32_t mode, const float* params) {
  float plane[4] = {0, 0, 0, 0};
  bool havePlane = mode == TG_LINEAR && params;
  if (havePlane) std::copy(params, params + 4, plane);
  IRISGL_LOG("texgen", double(coord), double(mode));
  IRISGL_RECORD(texgen(coord, mode, havePlane ? plane : nullptr));
  Window* w = current();
  if (!w || (coord != TX_S && coord != TX_T)) return;
  DrawState::TexGen& gen = w->ds.texGen[coord];
  switch (mode) {
    case TG_OFF: gen.on = false; break;
    case TG_ON: gen.on = true; break;
    case TG_LINEAR:
      gen.mode = mode;
      if (havePlane) std::copy(plane, plane + 4, gen.linear);
      break;
    case TG_SPHEREMAP: gen.mode = mode; break;
    default: return;
  }
  bindingChanged();
}

void fbsubtexload(int32_t x, int32_t y, int32_t target, int32_t id, float s0, float s1, float t0,
                  float t1, uint32_t flags) {
  IRISGL_LOG("fbsubtexload", double(x), double(y), double(target), double(id), s0, s1, t0, t1, double(flags));
  Window* w = current();
  if (!w || !screenOpen() || target != TX_TEXTURE_0) return;
  auto it = table().find(flags & TX_BOUND_TEXTURE ? w->ds.texture : id);
  if (it == table().end()) return;
  const Texture& t = it->second;
  // The texels s0..s1 by t0..t1 of the texture, from the window pixels at (x, y).
  int tx0 = std::clamp(int(std::lround(double(std::min(s0, s1)) * t.width)), 0, t.width);
  int tx1 = std::clamp(int(std::lround(double(std::max(s0, s1)) * t.width)), 0, t.width);
  int ty0 = std::clamp(int(std::lround(double(std::min(t0, t1)) * t.height)), 0, t.height);
  int ty1 = std::clamp(int(std::lround(double(std::max(t0, t1)) * t.height)), 0, t.height);
  int sx = w->x + x, sy = w->y + y;
  // Only the part on the screen is read.
  int cx0 = std::max(sx, 0), cy0 = std::max(sy, 0);
  int cx1 = std::min(sx + tx1 - tx0, screen().width), cy1 = std::min(sy + ty1 - ty0, screen().height);
  if (cx0 >= cx1 || cy0 >= cy1) return;
  Plane source = readPlaneOf(*w);
  if (source == Plane::ZColour) useZColour(false);
  const GlApi& g = gl();
  g.glBindFramebuffer(GL_FRAMEBUFFER, screen().fbo);
  neutralState();
  g.glReadBuffer(planeAttachment(source));
  g.glBindTexture(GL_TEXTURE_2D, t.name);
  if (t.components == 3) {
    // The texture's four bytes a texel keep alpha 1 whatever the planes hold.
    static std::vector<uint32_t> pixels;
    const int cw = cx1 - cx0, ch = cy1 - cy0;
    pixels.resize(size_t(cw) * size_t(ch));
    g.glReadPixels(cx0, cy0, cw, ch, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
    for (uint32_t& v : pixels) v |= 0xff000000u;
    g.glTexSubImage2D(GL_TEXTURE_2D, 0, tx0 + (cx0 - sx), ty0 + (cy0 - sy), cw, ch, GL_RGBA,
                      GL_UNSIGNED_BYTE, pixels.data());
  } else {
    g.glCopyTexSubImage2D(GL_TEXTURE_2D, 0, tx0 + (cx0 - sx), ty0 + (cy0 - sy), cx0, cy0,
                          cx1 - cx0, cy1 - cy0);
  }
  if (t.mipmapped) g.glGenerateMipmap(GL_TEXTURE_2D);
  g.glBindTexture(GL_TEXTURE_2D, 0);
}
