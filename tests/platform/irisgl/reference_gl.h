// A reference for the layer's pixels: a scene drawn with plain fixed-function OpenGL in an
// off-screen context of its own, the size of the test screen. The layer's context is made
// current again afterwards. Both contexts are off-screen ones, so the layer's table of entry
// points reaches whichever is current.
#pragma once

#include <GL/osmesa.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <functional>
#include <vector>

#include "platform/irisgl/gl.h"
#include "platform/irisgl/glapi.h"

struct ReferencePicture {
  std::vector<uint32_t> colour;  // packed 0xAABBGGRR, bottom row first
  std::vector<uint32_t> depth;   // 24-bit depths
};

// Draws `scene` in a w x h context (RGBA, 24-bit depth, viewport the whole picture) and
// returns its colour and depth buffers.
inline ReferencePicture drawReference(int w, int h,
                                      const std::function<void(const irisgl::detail::GlApi&)>& scene) {
  ReferencePicture out;
  OSMesaContext layer = OSMesaGetCurrentContext();
  GLint lw = 0, lh = 0, lformat = 0;
  void* lbuffer = nullptr;
  if (layer) OSMesaGetColorBuffer(layer, &lw, &lh, &lformat, &lbuffer);
  const int attrs[] = {OSMESA_FORMAT, OSMESA_RGBA, OSMESA_DEPTH_BITS, 24, OSMESA_STENCIL_BITS, 8,
                       OSMESA_ACCUM_BITS, 0, OSMESA_PROFILE, OSMESA_COMPAT_PROFILE,
                       OSMESA_CONTEXT_MAJOR_VERSION, 3, OSMESA_CONTEXT_MINOR_VERSION, 0, 0};
  OSMesaContext ctx = OSMesaCreateContextAttribs(attrs, nullptr);
  EXPECT_TRUE(ctx);
  if (!ctx) return out;
  std::vector<uint32_t> buffer(size_t(w) * size_t(h));
  OSMesaMakeCurrent(ctx, buffer.data(), GL_UNSIGNED_BYTE, w, h);
  OSMesaPixelStore(OSMESA_Y_UP, 1);
  const irisgl::detail::GlApi& g = irisgl::detail::gl();
  // Drawn, like the layer's planes, into a texture of a frame-buffer object.
  GLuint fbo = 0, colour = 0, depth = 0;
  g.glGenFramebuffers(1, &fbo);
  g.glBindFramebuffer(GL_FRAMEBUFFER, fbo);
  g.glGenTextures(1, &colour);
  g.glBindTexture(GL_TEXTURE_2D, colour);
  g.glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, w, h, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
  g.glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, colour, 0);
  g.glBindTexture(GL_TEXTURE_2D, 0);
  g.glGenRenderbuffers(1, &depth);
  g.glBindRenderbuffer(GL_RENDERBUFFER, depth);
  g.glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH24_STENCIL8, w, h);
  g.glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_STENCIL_ATTACHMENT, GL_RENDERBUFFER, depth);
  g.glDrawBuffer(GL_COLOR_ATTACHMENT0);
  g.glReadBuffer(GL_COLOR_ATTACHMENT0);
  g.glViewport(0, 0, w, h);
  g.glDisable(GL_DITHER);
  g.glClearColor(0, 0, 0, 0);
  g.glClearDepth(1);
  g.glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
  scene(g);
  g.glFinish();
  out.colour.resize(buffer.size());
  out.depth.resize(buffer.size());
  g.glPixelStorei(GL_PACK_ALIGNMENT, 4);
  g.glReadPixels(0, 0, w, h, GL_RGBA, GL_UNSIGNED_BYTE, out.colour.data());
  g.glReadPixels(0, 0, w, h, GL_DEPTH_STENCIL, GL_UNSIGNED_INT_24_8, out.depth.data());
  for (uint32_t& d : out.depth) d >>= 8;
  OSMesaDestroyContext(ctx);
  if (layer) OSMesaMakeCurrent(layer, lbuffer, GL_UNSIGNED_BYTE, lw, lh);
  return out;
}

// Largest difference of a colour channel between two packed pictures (RGB only when
// `alpha` is off), and where it first occurs.
struct PictureDifference {
  int most = 0;
  size_t at = 0;
};
inline PictureDifference compareColour(const std::vector<uint32_t>& a,
                                       const std::vector<uint32_t>& b, bool alpha = true) {
  PictureDifference d;
  for (size_t i = 0; i < a.size() && i < b.size(); ++i)
    for (int c = 0; c < (alpha ? 4 : 3); ++c) {
      int da = std::abs(int((a[i] >> (8 * c)) & 0xff) - int((b[i] >> (8 * c)) & 0xff));
      if (da > d.most) {
        d.most = da;
        d.at = i;
      }
    }
  return d;
}

// The projection, viewing and texture matrices of the layer's current window, and the same
// loaded into the reference (the comparison is of what is drawn under them).
struct LayerMatrices {
  Matrix proj, view, tex;
};
inline LayerMatrices layerMatrices() {
  LayerMatrices m;
  int32_t was = getmmode();
  mmode(MPROJECTION);
  getmatrix(m.proj);
  mmode(MVIEWING);
  getmatrix(m.view);
  mmode(MTEXTURE);
  getmatrix(m.tex);
  mmode(short(was));
  return m;
}
inline void loadLayerMatrices(const irisgl::detail::GlApi& g, const LayerMatrices& m) {
  g.glMatrixMode(GL_PROJECTION);
  g.glLoadMatrixf(&m.proj[0][0]);
  g.glMatrixMode(GL_TEXTURE);
  g.glLoadMatrixf(&m.tex[0][0]);
  g.glMatrixMode(GL_MODELVIEW);
  g.glLoadMatrixf(&m.view[0][0]);
}
