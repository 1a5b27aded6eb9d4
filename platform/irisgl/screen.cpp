// The screen: the GL context of the back-end, the planes (front, back, z as colour, overlay,
// pop-up) as textures of one frame-buffer object, their colour maps, composition of what the
// screen shows, screenshots, the retrace counter and the hardware inquiries.
#include <algorithm>
#include <atomic>
#include <malloc.h>
#include <png.h>

#include <cerrno>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <thread>

#include "platform/irisgl/glapi.h"
#include "platform/irisgl/internal.h"
#include "platform/irisgl/retrace.h"

namespace irisgl::detail {

namespace {

Screen* theScreen = nullptr;
int wantWidth = 1280, wantHeight = 1024;
double retraceRate = 60;
int64_t retraceBase = 0;
const auto epoch = std::chrono::steady_clock::now();
std::vector<uint32_t> scratch;
bool oldPolygonRule = true;
int32_t imageLayers = 1;
int32_t textureMemory = 16777216;

// The software rasteriser allocates and frees its vertex and bin buffers on every flush. Left
// to the allocator's defaults, each free of the heap's top hands the pages back to the system
// and the next allocation takes them again, page fault by page fault, zero-filled: most of
// the time of a large drawing. The heap keeps up to 64 MB of free top, and blocks of up to
// 32 MB (a frame) come from the heap instead of a fresh mapping each. Settings the user made
// in the environment are kept.
void keepAllocatorPages() {
  static bool done = false;
  if (done) return;
  done = true;
  const char* tunables = std::getenv("GLIBC_TUNABLES");
  if (std::getenv("MALLOC_TRIM_THRESHOLD_") || std::getenv("MALLOC_MMAP_THRESHOLD_") ||
      std::getenv("MALLOC_TOP_PAD_") || (tunables && std::strstr(tunables, "malloc")))
    return;
  mallopt(M_MMAP_THRESHOLD, 32 << 20);
  mallopt(M_TRIM_THRESHOLD, 64 << 20);
}

void defaultMaps(Screen& s) {
  static const uint32_t eight[8] = {0xff000000, 0xff0000ff, 0xff00ff00, 0xff00ffff,
                                    0xffff0000, 0xffff00ff, 0xffffff00, 0xffffffff};
  for (int i = 0; i < 8; ++i) s.normalMap[i] = eight[i];
  for (int i = 0; i < 4; ++i) s.overlayMap[i] = s.pupMap[i] = eight[i == 3 ? 4 : i];
  s.cursorMap[1] = s.cursorMap[3] = 0xffffffff;
  s.cursorMap[2] = 0xff000000;
  for (int c = 0; c < 3; ++c)
    for (int i = 0; i < 256; ++i) s.gamma[c][i] = short(i);
}

bool createPlanes(Screen& s) {
  const GlApi& g = gl();
  g.glGenFramebuffers(1, &s.fbo);
  g.glBindFramebuffer(GL_FRAMEBUFFER, s.fbo);
  g.glGenTextures(kPlaneCount, s.tex);
  for (int i = 0; i < kPlaneCount; ++i) {
    g.glBindTexture(GL_TEXTURE_2D, s.tex[i]);
    g.glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    g.glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    g.glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, s.width, s.height, 0, GL_RGBA, GL_UNSIGNED_BYTE,
                   nullptr);
    g.glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0 + i, GL_TEXTURE_2D, s.tex[i],
                             0);
  }
  g.glBindTexture(GL_TEXTURE_2D, 0);
  g.glGenRenderbuffers(1, &s.depth);
  g.glBindRenderbuffer(GL_RENDERBUFFER, s.depth);
  g.glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH24_STENCIL8, s.width, s.height);
  g.glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_STENCIL_ATTACHMENT, GL_RENDERBUFFER,
                              s.depth);
  if (g.glCheckFramebufferStatus(GL_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE) return false;
  neutralState();
  GLenum all[kPlaneCount];
  for (int i = 0; i < kPlaneCount; ++i) all[i] = GL_COLOR_ATTACHMENT0 + i;
  g.glDrawBuffers(kPlaneCount, all);
  g.glClearColor(0, 0, 0, 0);
  g.glClearDepth(1);
  g.glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);
  return true;
}

}  // namespace

void closeScreen() {
  invalidateAppliedState();
  delete theScreen;
  theScreen = nullptr;
}

int openedContexts = 0;

Screen& screen() { return *theScreen; }
int contextSerial() { return openedContexts; }
bool screenOpen() { return theScreen != nullptr; }

void openScreen() {
  if (theScreen) return;
  // The software rasteriser's worker threads can deadlock in its exit handler when the
  // process ends while they park; rasterising in the drawing thread avoids that, and the
  // pixels are the same. The shader cache's writer thread parks on a condition that a child
  // forked meanwhile inherits half-waited: the child's first shader then waits on it for
  // ever. Without the cache the shaders are compiled each time, to the same pixels. A
  // setting the user made is kept.
  setenv("LP_NUM_THREADS", "0", 0);
  setenv("MESA_SHADER_CACHE_DISABLE", "true", 0);
  keepAllocatorPages();
  auto* s = new Screen;
  s->width = wantWidth;
  s->height = wantHeight;
  const char* display = std::getenv("DISPLAY");
  if (display && *display) {
    s->backend = makeGlxBackend(s->width, s->height);
    if (!s->backend)
      std::fprintf(stderr, "irisgl: cannot open a GLX window on \"%s\"; drawing off-screen\n",
                   display);
  }
  if (!s->backend) s->backend = makeOffscreenBackend(s->width, s->height);
  theScreen = s;
  invalidateAppliedState();
  if (!s->backend || !loadGl([](const char* n) { return theScreen->backend->proc(n); }) ||
      !createPlanes(*s)) {
    std::fprintf(stderr, "irisgl: no usable OpenGL context\n");
    closeScreen();
    return;
  }
  defaultMaps(*s);
  ++openedContexts;
}

void openScreenAsAsked() {
  // A size asked for while a window was open waits for a moment with none.
  if (theScreen && windowCount() == 0 && (theScreen->width != wantWidth || theScreen->height != wantHeight))
    closeScreen();
  openScreen();
}

unsigned planeAttachment(Plane p) { return GL_COLOR_ATTACHMENT0 + unsigned(p); }

void neutralState() {
  invalidateAppliedState();
  const GlApi& g = gl();
  g.glDisable(GL_SCISSOR_TEST);
  g.glDisable(GL_BLEND);
  g.glDisable(GL_COLOR_LOGIC_OP);
  g.glDisable(GL_DEPTH_TEST);
  g.glDisable(GL_ALPHA_TEST);
  g.glDisable(GL_POLYGON_STIPPLE);
  g.glDisable(GL_LINE_STIPPLE);
  g.glDisable(GL_TEXTURE_2D);
  g.glDisable(GL_STENCIL_TEST);
  g.glDisable(GL_DITHER);
  g.glDisable(GL_MULTISAMPLE);
  g.glColorMask(1, 1, 1, 1);
  g.glDepthMask(1);
  g.glPixelZoom(1, 1);
  g.glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
  g.glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
  g.glPixelStorei(GL_UNPACK_SKIP_ROWS, 0);
  g.glPixelStorei(GL_UNPACK_SKIP_PIXELS, 0);
  g.glPixelStorei(GL_PACK_ALIGNMENT, 4);
  g.glPixelStorei(GL_PACK_ROW_LENGTH, 0);
  g.glPixelStorei(GL_PACK_SKIP_ROWS, 0);
  g.glPixelStorei(GL_PACK_SKIP_PIXELS, 0);
}

namespace {

// The depth buffer as packed values of the ZColour plane (the 24-bit depth, alpha 0), or back.
void depthToZColour() {
  Screen& s = screen();
  const GlApi& g = gl();
  std::vector<uint32_t> z(size_t(s.width) * size_t(s.height));
  g.glBindFramebuffer(GL_FRAMEBUFFER, s.fbo);
  neutralState();
  g.glReadPixels(0, 0, s.width, s.height, GL_DEPTH_STENCIL, GL_UNSIGNED_INT_24_8, z.data());
  for (uint32_t& v : z) v >>= 8;
  g.glBindTexture(GL_TEXTURE_2D, s.tex[int(Plane::ZColour)]);
  g.glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, s.width, s.height, GL_RGBA, GL_UNSIGNED_BYTE,
                    z.data());
  g.glBindTexture(GL_TEXTURE_2D, 0);
}

void zColourToDepth() {
  Screen& s = screen();
  const GlApi& g = gl();
  std::vector<uint32_t> z(size_t(s.width) * size_t(s.height));
  g.glBindFramebuffer(GL_FRAMEBUFFER, s.fbo);
  neutralState();
  g.glReadBuffer(planeAttachment(Plane::ZColour));
  g.glReadPixels(0, 0, s.width, s.height, GL_RGBA, GL_UNSIGNED_BYTE, z.data());
  // Depths of 32 bits whose top 24 are the stored depth reach the 24-bit planes unchanged.
  for (uint32_t& v : z) v = (v & 0xffffff) << 8 | (v & 0xffffff) >> 16;
  g.glDrawBuffer(GL_NONE);
  g.glEnable(GL_DEPTH_TEST);
  g.glDepthFunc(GL_ALWAYS);
  g.glDepthRange(0, 1);
  g.glWindowPos2i(0, 0);
  g.glDrawPixels(s.width, s.height, GL_DEPTH_COMPONENT, GL_UNSIGNED_INT, z.data());
  neutralState();
}

}  // namespace

void useDepthStore(bool writes) {
  Screen& s = screen();
  if (s.zNewer == Screen::ZStore::Colour) {
    zColourToDepth();
    s.zNewer = Screen::ZStore::Both;
  }
  if (writes) s.zNewer = Screen::ZStore::Depth;
}

void useZColour(bool writes) {
  Screen& s = screen();
  if (s.zNewer == Screen::ZStore::Depth) {
    depthToZColour();
    s.zNewer = Screen::ZStore::Both;
  }
  if (writes) s.zNewer = Screen::ZStore::Colour;
}

namespace {

// A read of the ZColour plane while the depth buffer holds the newer depths: the rectangle's
// depths as the plane would hold them once brought up to date, the plane itself left as it
// is. False (nothing read) when the plane is up to date.
bool readZColourFromDepth(int x, int y, int w, int h, int rowLength, uint32_t* out) {
  Screen& s = screen();
  if (s.zNewer != Screen::ZStore::Depth) return false;
  // Only the rectangle is read: bringing the whole plane up to date costs a read of every
  // depth and an upload of the plane, and the next depth write makes it stale again.
  const GlApi& g = gl();
  g.glBindFramebuffer(GL_FRAMEBUFFER, s.fbo);
  neutralState();
  g.glPixelStorei(GL_PACK_ROW_LENGTH, rowLength);
  g.glReadPixels(x, y, w, h, GL_DEPTH_STENCIL, GL_UNSIGNED_INT_24_8, out);
  g.glPixelStorei(GL_PACK_ROW_LENGTH, 0);
  // The plane's value of a depth, as the conversion stores it (depthToZColour).
  for (int r = 0; r < h; ++r) {
    uint32_t* row = out + size_t(r) * size_t(rowLength);
    for (int c = 0; c < w; ++c) row[c] >>= 8;
  }
  return true;
}

}  // namespace

void readPacked(Plane p, int x, int y, int w, int h, uint32_t* out, int rowLength) {
  if (p == Plane::ZColour && readZColourFromDepth(x, y, w, h, rowLength ? rowLength : w, out)) return;
  if (p == Plane::ZColour) useZColour(false);
  const GlApi& g = gl();
  g.glBindFramebuffer(GL_FRAMEBUFFER, screen().fbo);
  neutralState();
  g.glReadBuffer(planeAttachment(p));
  if (rowLength) g.glPixelStorei(GL_PACK_ROW_LENGTH, rowLength);
  g.glReadPixels(x, y, w, h, GL_RGBA, GL_UNSIGNED_BYTE, out);
  if (rowLength) g.glPixelStorei(GL_PACK_ROW_LENGTH, 0);
}

void writePacked(Plane p, int x, int y, int w, int h, const uint32_t* in) {
  if (p == Plane::ZColour) useZColour(true);
  const GlApi& g = gl();
  g.glBindFramebuffer(GL_FRAMEBUFFER, screen().fbo);
  neutralState();
  g.glDrawBuffer(planeAttachment(p));
  g.glWindowPos2i(x, y);
  g.glDrawPixels(w, h, GL_RGBA, GL_UNSIGNED_BYTE, in);
  if (p == Plane::Overlay) screen().overlayUsed = true;
  if (p == Plane::Pup) screen().pupUsed = true;
  markChanged();
}

void readPlane(Plane p, int x, int y, int w, int h, void* out) {
  if (!screenOpen() || w <= 0 || h <= 0) return;
  if (p != Plane::Overlay && p != Plane::Pup) {
    readPacked(p, x, y, w, h, static_cast<uint32_t*>(out));
    return;
  }
  scratch.resize(size_t(w) * size_t(h));
  readPacked(p, x, y, w, h, scratch.data());
  auto* o = static_cast<uint8_t*>(out);
  for (size_t i = 0; i < scratch.size(); ++i) o[i] = uint8_t(scratch[i]);
}

void writePlane(Plane p, int x, int y, int w, int h, const void* in) {
  if (!screenOpen() || w <= 0 || h <= 0) return;
  if (p != Plane::Overlay && p != Plane::Pup) {
    writePacked(p, x, y, w, h, static_cast<const uint32_t*>(in));
    return;
  }
  scratch.resize(size_t(w) * size_t(h));
  const auto* b = static_cast<const uint8_t*>(in);
  for (size_t i = 0; i < scratch.size(); ++i) scratch[i] = b[i];
  writePacked(p, x, y, w, h, scratch.data());
}

uint32_t mapColour(int32_t planeMode, Colorindex index) {
  Screen& s = screen();
  switch (planeMode) {
    case OVERDRAW: return s.overlayMap[index & 0xff];
    case PUPDRAW: return s.pupMap[index & 0xff];
    case CURSORDRAW: return s.cursorMap[index & 3];
    default: return s.normalMap[index & 0xfff];
  }
}

std::vector<uint32_t> composeScreen() {
  Screen& s = screen();
  size_t n = size_t(s.width) * size_t(s.height);
  std::vector<uint32_t> img(n), over, pup;
  readPacked(Plane::Front, 0, 0, s.width, s.height, img.data());
  // Planes left clear since their last full clear are not read.
  if (s.overlayUsed) {
    over.resize(n);
    readPacked(Plane::Overlay, 0, 0, s.width, s.height, over.data());
  }
  if (s.pupUsed) {
    pup.resize(n);
    readPacked(Plane::Pup, 0, 0, s.width, s.height, pup.data());
  }
  const uint32_t pupBits = (1u << kPupBits) - 1, overBits = (1u << kOverlayBits) - 1;
  for (size_t i = 0; i < n; ++i) {
    if (s.pupUsed && (pup[i] & pupBits)) img[i] = s.pupMap[pup[i] & pupBits];
    else if (s.overlayUsed && (over[i] & overBits)) img[i] = s.overlayMap[over[i] & overBits];
  }
  composeCursor(img.data());
  return img;
}

void markChanged() {
  if (theScreen) theScreen->changed = true;
}

void present() {
  if (!theScreen) return;
  Screen& s = *theScreen;
  s.changed = false;
  s.lastShow = nowSeconds();
  if (std::strcmp(s.backend->name(), "osmesa") == 0) return;
  std::vector<uint32_t> img = composeScreen();
  // The monitor's gamma ramp applies to what the window shows, not to screenshots.
  for (uint32_t& v : img) {
    v = uint32_t(uint8_t(s.gamma[0][v & 0xff])) | uint32_t(uint8_t(s.gamma[1][(v >> 8) & 0xff])) << 8 |
        uint32_t(uint8_t(s.gamma[2][(v >> 16) & 0xff])) << 16 | 0xff000000u;
  }
  const GlApi& g = gl();
  g.glBindFramebuffer(GL_FRAMEBUFFER, 0);
  neutralState();
  s.backend->show(img.data());
  g.glBindFramebuffer(GL_FRAMEBUFFER, s.fbo);
}

double nowSeconds() {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - epoch).count();
}

bool oldPolygonMode() { return oldPolygonRule; }

// A source that steps the counter itself, in place of the clock (null: the clock), with what
// stands for a wait and what is told of a read.
std::atomic<double (*)()> retraceSource{nullptr};
std::atomic<void (*)(int64_t)> retraceReach{nullptr};
std::atomic<void (*)()> retraceLooked{nullptr};
double retraceNow() {
  double (*source)() = retraceSource.load();
  return source ? source() : nowSeconds() * retraceRate;
}

int64_t retraceCount() { return int64_t(std::floor(retraceNow())) + retraceBase; }

void sleepUntilRetrace(int64_t count) {
  if (retraceSource.load()) {
    if (void (*reach)(int64_t) = retraceReach.load()) reach(count - retraceBase);
    return;
  }
  double t = double(count - retraceBase) / retraceRate;
  auto deadline = epoch + std::chrono::duration_cast<std::chrono::steady_clock::duration>(
                              std::chrono::duration<double>(t));
  std::this_thread::sleep_until(deadline);
}

}  // namespace irisgl::detail

using namespace irisgl::detail;

namespace irisgl {

void setScreenSize(int width, int height) {
  if (width <= 0 || height <= 0 || width > 16384 || height > 16384) return;
  wantWidth = width;
  wantHeight = height;
  if (screenOpen() && windowCount() == 0 &&
      (screen().width != width || screen().height != height))
    closeScreen();
}

void setImageLayers(int32_t count) { imageLayers = std::max<int32_t>(0, count); }
void setTextureMemory(int32_t bytes) { textureMemory = std::max<int32_t>(0, bytes); }

void setRetraceRate(double hz) {
  if (!(hz > 0 && hz < 10000)) return;
  int64_t now = retraceCount();
  retraceRate = hz;
  retraceBase = 0;
  retraceBase = now - retraceCount();
}

double retraceTime() { return retraceNow() + double(retraceBase); }

void setRetraceSource(double (*source)(), void (*reach)(int64_t), void (*looked)()) {
  const int64_t now = retraceCount();
  retraceReach.store(source ? reach : nullptr);
  retraceLooked.store(source ? looked : nullptr);
  retraceSource.store(source);
  retraceBase = 0;
  retraceBase = now - retraceCount();
}

const char* backendName() { return screenOpen() ? screen().backend->name() : ""; }

bool screenshot(const char* path) {
  if (!screenOpen()) {
    errno = ENODEV;
    return false;
  }
  Screen& s = screen();
  std::vector<uint32_t> img = composeScreen();
  std::vector<png_byte> rgb(size_t(s.width) * size_t(s.height) * 3);
  std::vector<png_bytep> rows(size_t(s.height));
  for (int y = 0; y < s.height; ++y) {
    png_byte* row = rgb.data() + size_t(s.height - 1 - y) * size_t(s.width) * 3;
    rows[size_t(s.height - 1 - y)] = row;
    const uint32_t* src = img.data() + size_t(y) * size_t(s.width);
    for (int x = 0; x < s.width; ++x) {
      row[3 * x] = png_byte(src[x]);
      row[3 * x + 1] = png_byte(src[x] >> 8);
      row[3 * x + 2] = png_byte(src[x] >> 16);
    }
  }
  FILE* f = std::fopen(path, "wb");
  if (!f) return false;
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png ? png_create_info_struct(png) : nullptr;
  if (!png || !info || setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, &info);
    std::fclose(f);
    errno = EIO;
    return false;
  }
  png_init_io(png, f);
  png_set_IHDR(png, info, png_uint_32(s.width), png_uint_32(s.height), 8, PNG_COLOR_TYPE_RGB,
               PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  png_write_info(png, info);
  png_write_image(png, rows.data());
  png_write_end(png, nullptr);
  png_destroy_write_struct(&png, &info);
  if (std::fclose(f) != 0) return false;
  return true;
}

}  // namespace irisgl

int32_t dglopen(const char*, int32_t) {
  openScreenAsAsked();
  return screenOpen() ? 0 : -1;
}

void dglclose(int32_t) {}

int32_t ilbuffer(int32_t count) { return std::min(std::max<int32_t>(0, count), imageLayers); }

int32_t gversion(char* version) {
  static const char kVersion[] = "GL4DVGX-5.0";
  std::memcpy(version, kVersion, sizeof kVersion);
  return 0;
}

int32_t getgdesc(int32_t inquiry) {
  int w = screenOpen() ? screen().width : wantWidth;
  int h = screenOpen() ? screen().height : wantHeight;
  switch (inquiry) {
    case GD_XPMAX: return w;
    case GD_YPMAX: return h;
    // The screen's size in millimetres as the workstation's 19-inch monitor gave it: 340 mm
    // across 1280 pixels, the same pitch both ways.
    case GD_XMMAX: return int32_t(std::lround(w * 340.0 / 1280));
    case GD_YMMAX: return int32_t(std::lround(h * 340.0 / 1280));
    case GD_ZMIN: return 0;
    case GD_ZMAX: return 0xffffff;
    case GD_BITS_NORM_SNG_RED: case GD_BITS_NORM_SNG_GREEN: case GD_BITS_NORM_SNG_BLUE:
    case GD_BITS_NORM_DBL_RED: case GD_BITS_NORM_DBL_GREEN: case GD_BITS_NORM_DBL_BLUE:
      return 8;
    case GD_BITS_NORM_SNG_CMODE: case GD_BITS_NORM_DBL_CMODE: return 12;
    case GD_BITS_NORM_SNG_MMAP: case GD_BITS_NORM_DBL_MMAP: return 12;
    case GD_BITS_NORM_ZBUFFER: return 24;
    case GD_BITS_OVER_SNG_CMODE: return kOverlayBits;
    case GD_BITS_UNDR_SNG_CMODE: return 0;
    case GD_BITS_PUP_SNG_CMODE: return kPupBits;
    case GD_BITS_NORM_SNG_ALPHA: case GD_BITS_NORM_DBL_ALPHA: return 8;
    case GD_BITS_CURSOR: return 2;
    case GD_TIMERHZ: return int32_t(std::lround(retraceRate));
    case GD_BITS_ACBUF: return 16;
    case GD_BITS_ACBUF_HW: return 1;
    case GD_TEXTURE_MAX: return textureMemory;
    default: return -1;
  }
}

void glcompat(int32_t mode, intptr_t value) {
  switch (mode) {
    case GLC_OLDPOLYGON:
      oldPolygonRule = value != 0;
      break;
    case GLC_SET_VSYNC: {
      const int64_t by = int64_t(int32_t(value)) - retraceCount();
      retraceBase += by;
      retraceCounterMoved(by);
      break;
    }
    case GLC_GET_VSYNC:
      if (void (*looked)() = retraceLooked.load()) looked();
      if (value) *reinterpret_cast<int32_t*>(value) = int32_t(retraceCount());
      break;
    case GLC_VIDEO_READ:
    case GLC_VIDEO_FIELD:
      videoCompat(mode, value);
      break;
    default:
      break;
  }
}

void gammaramp(const short red[256], const short green[256], const short blue[256]) {
  openScreen();
  if (!screenOpen()) return;
  for (int i = 0; i < 256; ++i) {
    screen().gamma[0][i] = red[i];
    screen().gamma[1][i] = green[i];
    screen().gamma[2][i] = blue[i];
  }
  markChanged();
}

void gflush() {
  if (screenOpen() && screen().changed) present();
}
void gsync() {
  sleepUntilRetrace(retraceCount() + 1);
  gflush();
}
void finish() {
  if (!screenOpen()) return;
  gl().glFinish();
  gflush();
}
void ringbell() {
  IRISGL_LOG("ringbell");
  if (screenOpen()) screen().backend->bell();
}
void clkon() {}
void clkoff() {}
void blanktime(int32_t) {}
