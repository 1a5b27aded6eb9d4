// Drawing state (colours, masks, planes, blending, logic operations, patterns, line styles)
// and the guarded draw through which every drawing unit reaches the planes. OpenGL masks
// only whole channels, so a write mask of other bits is applied here: the touched rectangle
// is read before and after the drawing and merged as (before & ~mask) | (after & mask).
#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>
#include <vector>

#include "platform/irisgl/glapi.h"
#include "platform/irisgl/internal.h"
#include "platform/process/lanes.h"

namespace irisgl::detail {

std::function<bool(std::function<void()>)> recordHook;
std::function<void(int, const float*, int)> pickHook;

namespace {

struct Targets {
  int n = 0;
  Plane p[3];
};

Targets targetsOf(const Window& w) {
  Targets t;
  switch (w.ds.mode) {
    case NORMALDRAW:
      if (w.ds.imageLayer) {
        t.p[t.n++] = Plane::ImageLayer;
      } else if (w.doubleBuffered) {
        if (w.ds.front) t.p[t.n++] = Plane::Front;
        if (w.ds.back) t.p[t.n++] = Plane::Back;
      } else if (w.ds.front || w.ds.back) {
        t.p[t.n++] = Plane::Front;
      }
      if (w.ds.zdraw) t.p[t.n++] = Plane::ZColour;
      break;
    case OVERDRAW: t.p[t.n++] = Plane::Overlay; break;
    case PUPDRAW: t.p[t.n++] = Plane::Pup; break;
    default: break;
  }
  return t;
}

bool targetsZColour(const Targets& t) {
  return std::find(t.p, t.p + t.n, Plane::ZColour) != t.p + t.n;
}

// Whether a draw of this kind tests and writes the depth planes.
bool depthTested(const Window& w, DrawKind kind, bool windowCoords) {
  return w.ds.mode == NORMALDRAW && w.ds.zbuf &&
         ((kind == DrawKind::Geometry && !windowCoords) || kind == DrawKind::WindowDepth);
}

struct MaskPlan {
  bool none = false;     // nothing can change
  bool emulate = false;  // merge with `mask` (and `indexMask`) after drawing
  uint32_t mask = 0;
  uint32_t indexMask = kNormalIndexBits;  // colour-map windows: writemask of the index
  GLboolean cm[4] = {1, 1, 1, 1};
};

MaskPlan maskPlan(const Window& w) {
  MaskPlan m;
  int slot = modeSlot(w.ds.mode);
  if (slot == 0) {
    m.mask = w.ds.wmask;
    for (int c = 0; c < 4; ++c) {
      uint32_t b = (m.mask >> (8 * c)) & 0xff;
      if (b == 0) m.cm[c] = 0;
      else if (b != 0xff) m.emulate = true;
    }
    if (!w.rgb) m.indexMask = w.ds.imask[0] & kNormalIndexBits;
    if (m.indexMask != kNormalIndexBits) m.emulate = true;
    if (m.emulate) m.cm[0] = m.cm[1] = m.cm[2] = m.cm[3] = 1;
    m.none = m.mask == 0 || m.indexMask == 0;
  } else if (slot < 0) {
    m.none = true;  // a mode without planes to draw into (underlay, cursor)
  } else {
    uint32_t bits = slot == 1 ? (1u << kOverlayBits) - 1 : (1u << kPupBits) - 1;
    m.mask = w.ds.imask[slot] & bits;
    m.none = m.mask == 0;
    m.emulate = !m.none && m.mask != bits;
    m.cm[1] = m.cm[2] = m.cm[3] = 0;
  }
  return m;
}


typedef uint32_t Four __attribute__((vector_size(16)));
// B / 4 pixels as words, and as 16-bit halves; P<B> pixels a vector.
template <int B>
using Words = lanes::Vector<uint32_t, B>;
template <int B>
using Halves = lanes::Vector<uint16_t, B>;
template <int B>
constexpr int P = B / 4;

// The bytes of each word reversed by shifts and masks, which every x86-64 has as vector
// operations (a byte shuffle needs later instruction sets, and without them goes by bytes).
template <int B>
LANES_INLINE void reverseLanes(Words<B>& v) {
  v = (v >> 24) | ((v >> 8) & 0xff00u) | ((v << 8) & 0xff0000u) | (v << 24);
}

// o[c] = (o[c] & keep) | (v & ~keep) over a row of n pixels, v the packed value of pixel c of
// `bytes`: R, G, B, A in memory, or A, B, G, R (frame memory). The test of the layout stays
// outside the loop, which then runs on a vector of pixels at a time.
template <int B, bool FrameMemory>
LANES_INLINE void mergeRowOf(uint32_t* __restrict o, const uint8_t* __restrict bytes, int n, uint32_t keep) {
  const uint32_t put = ~keep;
  static_assert(std::endian::native == std::endian::little, "packed pixels are bytes R, G, B, A");
  const Words<B> k16 = Words<B>{} + keep, p16 = ~k16;
  int c = 0;
  for (; c + P<B> <= n; c += P<B>) {
    Words<B> v, d;
    std::memcpy(&v, bytes + size_t(c) * 4, sizeof v);
    if (FrameMemory) reverseLanes<B>(v);
    std::memcpy(&d, o + c, sizeof d);
    d = (d & k16) | (v & p16);
    std::memcpy(o + c, &d, sizeof d);
  }
  for (; c < n; ++c) {
    uint32_t v;
    std::memcpy(&v, bytes + size_t(c) * 4, 4);
    if (FrameMemory) v = __builtin_bswap32(v);
    o[c] = (o[c] & keep) | (v & put);
  }
}

// The merges, shifts and blends below run at the processors' vector width
// (platform/process/lanes.h).

// p[k] = (p[k] & keep) | fill over n pixels, a vector at a time.
template <int B>
LANES_INLINE void mergeConstantOf(uint32_t* p, size_t n, uint32_t keep, uint32_t fill) {
  const Words<B> k16 = Words<B>{} + keep, f16 = Words<B>{} + fill;
  size_t i = 0;
  for (; i + P<B> <= n; i += P<B>) {
    Words<B> v;
    std::memcpy(&v, p + i, sizeof v);
    v = (v & k16) | f16;
    std::memcpy(p + i, &v, sizeof v);
  }
  for (; i < n; ++i) p[i] = (p[i] & keep) | fill;
}
LANES_KERNEL(mergeConstant, mergeConstantOf)

template <int B>
LANES_INLINE void mergeFrameRowOf(uint32_t* __restrict o, const uint8_t* __restrict bytes, int n, uint32_t keep) {
  mergeRowOf<B, true>(o, bytes, n, keep);
}
LANES_KERNEL(mergeFrameRowKernel, mergeFrameRowOf)
void mergeFrameRow(uint32_t* o, const uint8_t* bytes, int n, uint32_t keep) { mergeFrameRowKernel(o, bytes, n, keep); }

template <int B>
LANES_INLINE void mergeByteRowOf(uint32_t* __restrict o, const uint8_t* __restrict bytes, int n, uint32_t keep) {
  mergeRowOf<B, false>(o, bytes, n, keep);
}
LANES_KERNEL(mergeByteRowKernel, mergeByteRowOf)
void mergeByteRow(uint32_t* o, const uint8_t* bytes, int n, uint32_t keep) { mergeByteRowKernel(o, bytes, n, keep); }

// Whether any of the bits `put` of a[k] and b[k] differ over n pixels, eight at a time.
bool differsUnder(const uint32_t* a, const uint32_t* b, size_t n, uint32_t put) {
  const Four p4 = {put, put, put, put};
  Four any0 = {}, any1 = {};
  size_t i = 0;
  for (; i + 8 <= n; i += 8) {
    Four x0, y0, x1, y1;
    std::memcpy(&x0, a + i, sizeof x0);
    std::memcpy(&y0, b + i, sizeof y0);
    std::memcpy(&x1, a + i + 4, sizeof x1);
    std::memcpy(&y1, b + i + 4, sizeof y1);
    any0 |= x0 ^ y0;
    any1 |= x1 ^ y1;
  }
  const Four any = (any0 | any1) & p4;
  uint32_t rest = any[0] | any[1] | any[2] | any[3];
  for (; i < n; ++i) rest |= (a[i] ^ b[i]) & put;
  return rest != 0;
}

// The normal planes of a colour-map window hold the colours of their indices, so a masked
// index write recovers each pixel's index from its colour: the index being drawn for its
// own colour, else the lowest index of that colour, else 0.
class IndexOfColour {
 public:
  void build(uint32_t drawn) {
    const uint32_t* map = screen().normalMap;
    entries_.clear();
    entries_.reserve(kNormalIndexBits + 1);
    entries_.push_back({map[drawn], drawn});
    for (uint32_t i = 0; i <= kNormalIndexBits; ++i) entries_.push_back({map[i], i});
    // A stable sort keeps the drawn index first among the entries of its colour.
    std::stable_sort(entries_.begin(), entries_.end(),
                     [](const Entry& a, const Entry& b) { return a.colour < b.colour; });
  }
  uint32_t operator()(uint32_t colour) const {
    auto it = std::lower_bound(entries_.begin(), entries_.end(), colour,
                               [](const Entry& e, uint32_t c) { return e.colour < c; });
    return it != entries_.end() && it->colour == colour ? it->index : 0;
  }

 private:
  struct Entry {
    uint32_t colour, index;
  };
  std::vector<Entry> entries_;
};

GLenum blendFactor(int32_t f, bool source) {
  switch (f) {
    case BF_ZERO: return GL_ZERO;
    case BF_ONE: return GL_ONE;
    case BF_DC: return source ? GL_DST_COLOR : GL_SRC_COLOR;
    case BF_MDC: return source ? GL_ONE_MINUS_DST_COLOR : GL_ONE_MINUS_SRC_COLOR;
    case BF_SA: return GL_SRC_ALPHA;
    case BF_MSA: return GL_ONE_MINUS_SRC_ALPHA;
    case BF_DA: return GL_DST_ALPHA;
    case BF_MDA: return GL_ONE_MINUS_DST_ALPHA;
    case BF_MIN_SA_MDA: return GL_SRC_ALPHA_SATURATE;
    case BF_CA: return GL_CONSTANT_ALPHA;
    case BF_MCA: return GL_ONE_MINUS_CONSTANT_ALPHA;
    default: return source ? GL_ONE : GL_ZERO;
  }
}

void ortho(float* m, float l, float r, float b, float t, float n, float f) {
  std::fill(m, m + 16, 0.0f);
  m[0] = 2 / (r - l);
  m[5] = 2 / (t - b);
  m[10] = -2 / (f - n);
  m[12] = -(r + l) / (r - l);
  m[13] = -(t + b) / (t - b);
  m[14] = -(f + n) / (f - n);
  m[15] = 1;
}

// The state last given to OpenGL, so that a run of primitives under one state costs no
// state calls (Mesa revalidates on each). Anything else that touches the state invalidates it.
struct Applied {
  bool valid = false;
  int nbuf = 0;
  GLenum bufs[3] = {};
  int scissor[4] = {}, viewport[4] = {};
  bool windowMatrices = false;
  float proj[16] = {}, view[16] = {};
  GLboolean cm[4] = {};
  bool blend = false, logic = false, alpha = false, depth = false;
  GLenum bs = 0, bd = 0, lop = 0, af = 0, df = 0;
  std::array<float, 4> blendColour = {-1, -1, -1, -1};
  float aref = 0;
  int32_t zNear = -1, zFar = -1;
  int pattern = -1;
  uint16_t linestyle = 0;
  float linewidth = 0;
  GLenum shade = 0;
  int owner = -1;  // stencil reference of the ownership test, 0 when off
} applied;

std::vector<StateHook> stateHooks;

template <typename T>
bool changed(T& cached, const T& now) {
  if (applied.valid && cached == now) return false;
  cached = now;
  return true;
}

void enable(GLenum cap, bool on, bool& cached) {
  if (!changed(cached, on)) return;
  if (on) gl().glEnable(cap);
  else gl().glDisable(cap);
}

void applyState(const Window& w, const Targets& t, const MaskPlan& plan, DrawKind kind,
                bool windowCoords, const int sb[4]) {
  const GlApi& g = gl();
  Screen& s = screen();
  const DrawState& d = w.ds;
  bool fresh = !applied.valid;
  if (fresh) {
    g.glBindFramebuffer(GL_FRAMEBUFFER, s.fbo);
    g.glEnable(GL_SCISSOR_TEST);
    g.glPointSize(1);
    g.glDisable(GL_DITHER);
    g.glDisable(GL_TEXTURE_2D);
    g.glDisable(GL_MULTISAMPLE);
    g.glPixelZoom(1, 1);
    // The parameters of a test that stays off in this state are not applied now, and the
    // context may hold others than the last ones applied: the next state that turns it on
    // sets them again.
    applied.bs = applied.bd = applied.lop = applied.af = applied.df = 0;
    applied.blendColour = {-1, -1, -1, -1};
    applied.aref = -1;
    applied.zNear = applied.zFar = -1;
  }
  GLenum bufs[3] = {};
  for (int i = 0; i < t.n; ++i) bufs[i] = planeAttachment(t.p[i]);
  if (fresh || applied.nbuf != t.n || !std::equal(bufs, bufs + t.n, applied.bufs)) {
    g.glDrawBuffers(t.n, bufs);
    applied.nbuf = t.n;
    std::copy(bufs, bufs + 3, applied.bufs);
  }
  int sc[4] = {sb[0], sb[1], sb[2] - sb[0] + 1, sb[3] - sb[1] + 1};
  if (fresh || !std::equal(sc, sc + 4, applied.scissor)) {
    g.glScissor(sc[0], sc[1], sc[2], sc[3]);
    std::copy(sc, sc + 4, applied.scissor);
  }
  int vp[4];
  float proj[16], view[16];
  if (windowCoords) {
    vp[0] = w.x;
    vp[1] = w.y;
    vp[2] = w.width;
    vp[3] = w.height;
    ortho(proj, 0, float(w.width), 0, float(w.height), -1, 1);
    std::fill(view, view + 16, 0.0f);
    view[0] = view[5] = view[10] = view[15] = 1;
  } else {
    vp[0] = w.x + d.vp[0];
    vp[1] = w.y + d.vp[2];
    vp[2] = d.vp[1] - d.vp[0] + 1;
    vp[3] = d.vp[3] - d.vp[2] + 1;
    if (d.mmode == MSINGLE) {
      std::fill(proj, proj + 16, 0.0f);
      proj[0] = proj[5] = proj[10] = proj[15] = 1;
    } else {
      std::copy(d.proj, d.proj + 16, proj);
    }
    std::copy(d.view, d.view + 16, view);
  }
  if (fresh || !std::equal(vp, vp + 4, applied.viewport)) {
    g.glViewport(vp[0], vp[1], vp[2], vp[3]);
    std::copy(vp, vp + 4, applied.viewport);
  }
  if (fresh || !std::equal(proj, proj + 16, applied.proj)) {
    g.glMatrixMode(GL_PROJECTION);
    g.glLoadMatrixf(proj);
    std::copy(proj, proj + 16, applied.proj);
  }
  if (fresh || !std::equal(view, view + 16, applied.view)) {
    g.glMatrixMode(GL_MODELVIEW);
    g.glLoadMatrixf(view);
    std::copy(view, view + 16, applied.view);
  }
  uint32_t c = currentWriteColour(w);
  g.glColor4ub(GLubyte(c), GLubyte(c >> 8), GLubyte(c >> 16), GLubyte(c >> 24));
  if (fresh || !std::equal(plan.cm, plan.cm + 4, applied.cm)) {
    g.glColorMask(plan.cm[0], plan.cm[1], plan.cm[2], plan.cm[3]);
    std::copy(plan.cm, plan.cm + 4, applied.cm);
  }
  bool normal = d.mode == NORMALDRAW;
  bool plain = kind == DrawKind::Clear;
  bool blend = normal && !plain && !(d.blendS == BF_ONE && d.blendD == BF_ZERO);
  enable(GL_BLEND, blend, applied.blend);
  if (blend) {
    GLenum bs = blendFactor(d.blendS, true), bd = blendFactor(d.blendD, false);
    // Both factors are recorded, so both comparisons run.
    bool sourceChanged = changed(applied.bs, bs), destChanged = changed(applied.bd, bd);
    if (sourceChanged || destChanged) g.glBlendFunc(bs, bd);
    const bool constant = d.blendS == BF_CA || d.blendS == BF_MCA || d.blendD == BF_CA || d.blendD == BF_MCA;
    const std::array<float, 4> colour = {d.blendColour[0], d.blendColour[1], d.blendColour[2], d.blendColour[3]};
    if (constant && changed(applied.blendColour, colour))
      g.glBlendColor(colour[0], colour[1], colour[2], colour[3]);
  }
  bool logic = !plain && d.logic != LO_SRC;
  enable(GL_COLOR_LOGIC_OP, logic, applied.logic);
  if (logic && changed(applied.lop, GLenum(GL_CLEAR + (d.logic & 0xf)))) g.glLogicOp(applied.lop);
  bool alpha = normal && !plain && d.afunc != AF_ALWAYS;
  enable(GL_ALPHA_TEST, alpha, applied.alpha);
  if (alpha) {
    GLenum af = GLenum(GL_NEVER + (d.afunc & 7));
    float ref = float(d.afuncRef & 0xff) / 255.0f;
    bool funcChanged = changed(applied.af, af), refChanged = changed(applied.aref, ref);
    if (funcChanged || refChanged) g.glAlphaFunc(af, ref);
  }
  bool depth = depthTested(w, kind, windowCoords);
  enable(GL_DEPTH_TEST, depth, applied.depth);
  if (depth && changed(applied.df, GLenum(GL_NEVER + (d.zfunc & 7)))) {
    g.glDepthFunc(applied.df);
    g.glDepthMask(1);
  }
  if (depth) {
    bool nearChanged = changed(applied.zNear, d.zNear), farChanged = changed(applied.zFar, d.zFar);
    if (nearChanged || farChanged)
      g.glDepthRange(double(d.zNear) / double(0xffffff), double(d.zFar) / double(0xffffff));
  }
  int pattern = d.pattern > 0 && d.pattern < 256 && s.patternDefined[d.pattern] ? d.pattern : 0;
  if (changed(applied.pattern, pattern)) {
    if (pattern) {
      g.glEnable(GL_POLYGON_STIPPLE);
      g.glPolygonStipple(s.patterns[pattern]);
    } else {
      g.glDisable(GL_POLYGON_STIPPLE);
    }
  }
  uint16_t ls = d.linestyle > 0 && d.linestyle < 256 ? s.linestyles[d.linestyle] : 0xffff;
  if (ls == 0) ls = 0xffff;
  if (changed(applied.linestyle, ls)) {
    if (ls != 0xffff) {
      g.glEnable(GL_LINE_STIPPLE);
      g.glLineStipple(1, ls);
    } else {
      g.glDisable(GL_LINE_STIPPLE);
    }
  }
  if (changed(applied.linewidth, std::max(1.0f, d.linewidth))) g.glLineWidth(applied.linewidth);
  if (changed(applied.shade, GLenum(d.shade == FLAT ? GL_FLAT : GL_SMOOTH)))
    g.glShadeModel(applied.shade);
  int owner = normal && overlapped(w) ? ownerId(w) : 0;
  if (changed(applied.owner, owner)) {
    if (owner) {
      g.glEnable(GL_STENCIL_TEST);
      g.glStencilFunc(GL_EQUAL, owner, 0xff);
      g.glStencilOp(GL_KEEP, GL_KEEP, GL_KEEP);
      g.glStencilMask(0);
    } else {
      g.glDisable(GL_STENCIL_TEST);
    }
  }
  applied.valid = true;
  for (StateHook hook : stateHooks) hook(w, kind, windowCoords, fresh);
}

}  // namespace

void invalidateAppliedState() {
  // Held-back primitives were given the state as it stood: they are drawn before it changes.
  flushPrimitives();
  applied.valid = false;
}

namespace {
bool inPlace = false;
}

bool drawingInPlace() { return inPlace; }

void addStateHook(StateHook hook) {
  if (hook && std::find(stateHooks.begin(), stateHooks.end(), hook) == stateHooks.end())
    stateHooks.push_back(hook);
}

int modeSlot(int32_t mode) {
  switch (mode) {
    case NORMALDRAW: return 0;
    case OVERDRAW: return 1;
    case PUPDRAW: return 2;
    default: return -1;
  }
}

uint32_t currentWriteColour(const Window& w) {
  const DrawState& d = w.ds;
  switch (d.mode) {
    case NORMALDRAW:
      return d.useIndex || !w.rgb ? screen().normalMap[d.index[0] & 0xfff] : d.packed;
    case OVERDRAW: return d.index[1] & ((1u << kOverlayBits) - 1);
    case PUPDRAW: return d.index[2] & ((1u << kPupBits) - 1);
    default: return 0;
  }
}

void drawGuarded(const std::function<void()>& draw, bool windowCoords, const int* box) {
  drawGuarded(draw, DrawKind::Geometry, windowCoords, box);
}

void drawGuarded(const std::function<void()>& draw, DrawKind kind, bool windowCoords,
                 const int* box) {
  Window* w = current();
  if (!w || !screenOpen()) return;
  Targets t = targetsOf(*w);
  MaskPlan plan = maskPlan(*w);
  bool depth = depthTested(*w, kind, windowCoords);
  if (t.n == 0 || plan.none) {
    // With no colour written, z-buffered drawing still writes depth.
    if (!depth) return;
    t.n = 0;
    plan = MaskPlan{};
  }
  int mask[4], sb[4];
  if (!scissorBox(*w, mask)) return;
  std::copy(mask, mask + 4, sb);
  if (box) {
    sb[0] = std::max(sb[0], box[0]);
    sb[1] = std::max(sb[1], box[1]);
    sb[2] = std::min(sb[2], box[2]);
    sb[3] = std::min(sb[3], box[3]);
    if (sb[0] > sb[2] || sb[1] > sb[3]) return;
  }
  refreshOwnership();
  if (depth) useDepthStore(true);
  if (targetsZColour(t)) useZColour(true);
  markChanged();
  if (w->ds.mode == OVERDRAW) screen().overlayUsed = true;
  if (w->ds.mode == PUPDRAW) screen().pupUsed = true;
  if (!plan.emulate) {
    // The screen mask alone clips (a scissor that follows each primitive would cost a
    // state change per primitive); the bounds only matter for the merge below.
    applyState(*w, t, plan, kind, windowCoords, mask);
    inPlace = true;
    draw();
    inPlace = false;
    return;
  }
  int rw = sb[2] - sb[0] + 1, rh = sb[3] - sb[1] + 1;
  size_t n = size_t(rw) * size_t(rh);
  std::vector<uint32_t> before[3], after(n);
  for (int i = 0; i < t.n; ++i) {
    before[i].resize(n);
    readPacked(t.p[i], sb[0], sb[1], rw, rh, before[i].data());
  }
  applyState(*w, t, plan, kind, windowCoords, sb);
  draw();
  IndexOfColour indexOf;
  if (plan.indexMask != kNormalIndexBits) indexOf.build(w->ds.index[0] & kNormalIndexBits);
  const uint32_t* map = screen().normalMap;
  for (int i = 0; i < t.n; ++i) {
    readPacked(t.p[i], sb[0], sb[1], rw, rh, after.data());
    const uint32_t* b = before[i].data();
    for (size_t k = 0; k < n; ++k) {
      uint32_t v = after[k];
      if (plan.indexMask != kNormalIndexBits && v != b[k])
        v = map[(indexOf(b[k]) & ~plan.indexMask) | (indexOf(v) & plan.indexMask)];
      after[k] = (b[k] & ~plan.mask) | (v & plan.mask);
    }
    writePacked(t.p[i], sb[0], sb[1], rw, rh, after.data());
  }
}

namespace {

// Copies through the planes that land where they lie, remembered: a copy repeated over planes
// that have not changed since would only read them to find its bits there already (a stroke's
// set-up and finish copy a whole image, while its dabs change a few squares of it). The direct
// paths below write through rawGl() and mark the rectangle they changed on each remembered
// copy of that plane; that copy is then repeated over the union of those rectangles alone.
// Any other change of the planes (a writer of the table) forgets them all.
struct CopyMemo {
  bool valid = false;
  Plane source = Plane::Front;
  unsigned targets = 0;  // a bit per plane
  int box[4] = {};       // x0, y0, x1, y1, screen pixels, inclusive
  uint32_t keep = 0;
  int shift = 0;
  bool damaged = false;
  int damage[4] = {};
  uint64_t writes = 0;  // planeWrites when the targets were last in step
  uint64_t used = 0;
};
CopyMemo copyMemos[8];
constexpr int64_t kRememberedCopy = 1 << 16;  // pixels
uint64_t copyMemoUses = 0;

unsigned planeBit(Plane p) { return 1u << unsigned(p); }

CopyMemo* findCopyMemo(Plane source, unsigned targets, const int box[4], uint32_t keep, int shift) {
  for (CopyMemo& m : copyMemos) {
    if (!m.valid) continue;
    if (m.writes != planeWrites) {
      m.valid = false;
      continue;
    }
    if (m.source == source && m.targets == targets && std::equal(box, box + 4, m.box) && m.keep == keep &&
        m.shift == shift)
      return &m;
  }
  return nullptr;
}

// After a whole copy: the least recently used place holds it.
void rememberCopy(Plane source, unsigned targets, const int box[4], uint32_t keep, int shift) {
  CopyMemo* slot = &copyMemos[0];
  for (CopyMemo& m : copyMemos) {
    if (!m.valid || m.writes != planeWrites) {
      slot = &m;
      break;
    }
    if (m.used < slot->used) slot = &m;
  }
  *slot = CopyMemo{true, source, targets, {box[0], box[1], box[2], box[3]}, keep, shift, false, {}, planeWrites,
                   ++copyMemoUses};
}

// The blend below runs a vector of pixels at a time, each 16-bit lane holding one byte of a
// pixel: the even bytes masked, the odd ones shifted down, so that no byte leaves its lane.

// Blends n source pixels (bytes R, G, B, A, or A, B, G, R in frame memory) into the plane
// pixels o (bytes R, G, B, A) under the plane's alpha a, or the source's (`alphaOfSource`):
// source x (255 - a) + plane x a (`sourceByAlpha` false) or source x a + plane x (255 - a),
// each term rounded on its own and the sum limited to 255, on every channel; the channels of
// `keep` stay as they were. Every 16 pixels the source's cache line `ahead` bytes on is asked
// for (0: none): the next row's, where a row is a page of its own.
template <int B>
LANES_INLINE void blendRowOf(uint8_t* __restrict o, const uint8_t* __restrict src, int n, uint32_t keep,
                             bool sourceByAlpha, bool frameMemory, bool alphaOfSource, size_t ahead) {
  const Words<B> keepWords = Words<B>{} + keep;
  const Halves<B> top = Halves<B>{} + 255;
  int c = 0;
  for (; c + P<B> <= n; c += P<B>) {
    if (ahead && !(c & 15)) __builtin_prefetch(src + size_t(c) * 4 + ahead);
    Words<B> d, s;
    std::memcpy(&d, o + size_t(c) * 4, sizeof d);
    std::memcpy(&s, src + size_t(c) * 4, sizeof s);
    if (frameMemory) reverseLanes<B>(s);
    const Words<B> a = (alphaOfSource ? s : d) >> 24, both = a | a << 16;
    const Halves<B> alpha = (Halves<B>)both, sw = sourceByAlpha ? alpha : 255 - alpha, dw = 255 - sw;
    const Halves<B> d16 = (Halves<B>)d, s16 = (Halves<B>)s;
    Halves<B> sl = (s16 & 0xFF) * sw, dl = (d16 & 0xFF) * dw, sh = (s16 >> 8) * sw, dh = (d16 >> 8) * dw;
    lanes::Div255(sl, sl), lanes::Div255(dl, dl), lanes::Div255(sh, sh), lanes::Div255(dh, dh);
    Halves<B> lo = sl + dl, hi = sh + dh;
    lo = lo < top ? lo : top;
    hi = hi < top ? hi : top;
    const Halves<B> sum = lo | hi << 8;
    const Words<B> out = (d & keepWords) | ((Words<B>)sum & ~keepWords);
    std::memcpy(o + size_t(c) * 4, &out, sizeof out);
  }
  for (; c < n; ++c) {
    uint8_t* d = o + size_t(c) * 4;
    const uint8_t* p = src + size_t(c) * 4;
    const uint32_t a = alphaOfSource ? p[frameMemory ? 0 : 3] : d[3], sw = sourceByAlpha ? a : 255 - a,
                   dw = 255 - sw;
    for (int k = 0; k < 4; ++k) {
      if (keep >> (8 * k) & 0xff) continue;
      const uint32_t v = frameMemory ? p[3 - k] : p[k];
      d[k] = uint8_t(std::min(lanes::Div255(v * sw) + lanes::Div255(d[k] * dw), 255u));
    }
  }
}
LANES_KERNEL(blendRow, blendRowOf)

// Packed pixels (bytes R, G, B, A) of n pixels of frame memory (bytes A, B, G, R): OpenGL's
// unpacking of 8-8-8-8 words goes pixel by pixel, the reversal here a vector at a time.
// In place when `out` is `in`. Every 16 pixels the cache lines `inAhead` bytes on from `in`
// and `outAhead` on from `out` are asked for (0: none): the next row's, where a row is a page of
// its own, at whose end the processor's own fetching ahead stops.
template <int B>
LANES_INLINE void reverseWordsOf(uint8_t* out, const uint8_t* in, size_t n, size_t inAhead, size_t outAhead) {
  size_t c = 0;
  for (; c + P<B> <= n; c += P<B>) {
    if (!(c & 15)) {
      if (inAhead) __builtin_prefetch(in + c * 4 + inAhead);
      if (outAhead) __builtin_prefetch(out + c * 4 + outAhead, 1);
    }
    Words<B> v;
    std::memcpy(&v, in + c * 4, sizeof v);
    reverseLanes<B>(v);
    std::memcpy(out + c * 4, &v, sizeof v);
  }
  for (; c < n; ++c) {
    uint32_t v;
    std::memcpy(&v, in + c * 4, 4);
    v = __builtin_bswap32(v);
    std::memcpy(out + c * 4, &v, 4);
  }
}
LANES_KERNEL(reverseWords, reverseWordsOf)

// Rows y .. y + rows - 1 of plane p from x, w wide, replaced by packed pixels.
void uploadRows(Plane p, int x, int y, int w, int rows, const uint32_t* pixels) {
  const GlApi& g = gl();
  g.glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
  g.glBindTexture(GL_TEXTURE_2D, screen().tex[int(p)]);
  rawGl().glTexSubImage2D(GL_TEXTURE_2D, 0, x, y, w, rows, GL_RGBA, GL_UNSIGNED_BYTE, pixels);
  planeDamaged(p, x, y, x + w - 1, y + rows - 1);
}

}  // namespace

void planeDamaged(Plane p, int x0, int y0, int x1, int y1) {
  for (CopyMemo& m : copyMemos) {
    if (!m.valid || !((m.targets | planeBit(m.source)) & planeBit(p))) continue;
    const int a = std::max(x0, m.box[0]), b = std::max(y0, m.box[1]);
    const int c = std::min(x1, m.box[2]), d = std::min(y1, m.box[3]);
    if (a > c || b > d) continue;
    if (!m.damaged) {
      m.damaged = true;
      m.damage[0] = a, m.damage[1] = b, m.damage[2] = c, m.damage[3] = d;
      continue;
    }
    m.damage[0] = std::min(m.damage[0], a), m.damage[1] = std::min(m.damage[1], b);
    m.damage[2] = std::max(m.damage[2], c), m.damage[3] = std::max(m.damage[3], d);
  }
}

bool copiesRemembered() {
  for (const CopyMemo& m : copyMemos)
    if (m.valid && m.writes == planeWrites) return true;
  return false;
}

void targetsDamaged(const Window& w, const int box[4]) {
  const Targets t = targetsOf(w);
  for (int i = 0; i < t.n; ++i) planeDamaged(t.p[i], box[0], box[1], box[2], box[3]);
}

void reverseFrameWords(void* out, const void* in, size_t n, size_t inAhead, size_t outAhead) {
  reverseWords(static_cast<uint8_t*>(out), static_cast<const uint8_t*>(in), n, inAhead, outAhead);
}

bool writeDirect(int sx, int sy, int w, int h, unsigned type, const void* data, int rowLength,
                 bool plain, const PlaneRead* alreadyRead) {
  Window* win = current();
  if (!win || !screenOpen()) return false;
  const DrawState& d = win->ds;
  // A blend by the destination's alpha or the source's, either way round, is computed here as
  // well.
  const bool alphaOfSource = (d.blendS == BF_SA && d.blendD == BF_MSA) || (d.blendS == BF_MSA && d.blendD == BF_SA);
  const bool sourceByAlpha = (d.blendS == BF_DA && d.blendD == BF_MDA) || (d.blendS == BF_SA && d.blendD == BF_MSA);
  const bool alphaBlend = !plain && win->rgb && d.logic == LO_SRC && d.afunc == AF_ALWAYS &&
                          (sourceByAlpha || (d.blendS == BF_MDA && d.blendD == BF_DA) || alphaOfSource);
  // The write mask keeps the other bits of the planes, merged here: any bits of an RGB
  // window's pixels written as they are, whole channels of a blend.
  uint32_t keep = ~d.wmask;
  if (alphaBlend || !win->rgb)
    for (int c = 0; c < 4; ++c) {
      uint32_t b = (keep >> (8 * c)) & 0xff;
      if (b != 0 && b != 0xff) return false;
    }
  if (d.mode != NORMALDRAW ||
      (!win->rgb && (d.imask[0] & kNormalIndexBits) != kNormalIndexBits) ||
      (!plain && !alphaBlend &&
       (d.blendS != BF_ONE || d.blendD != BF_ZERO || d.logic != LO_SRC ||
        d.afunc != AF_ALWAYS)) ||
      overlapped(*win))
    return false;
  Targets t = targetsOf(*win);
  int sb[4];
  if (t.n == 0 || keep == 0xffffffffu || !scissorBox(*win, sb)) return true;
  if (targetsZColour(t)) useZColour(true);
  int x0 = std::max(sx, sb[0]), y0 = std::max(sy, sb[1]);
  int x1 = std::min(sx + w - 1, sb[2]), y1 = std::min(sy + h - 1, sb[3]);
  if (x0 > x1 || y0 > y1) return true;
  const GlApi& g = gl();
  Screen& s = screen();
  int cw = x1 - x0 + 1, ch = y1 - y0 + 1;
  if (alphaBlend) {
    // Bands of rows small enough to stay in the cache go through a buffer.
    const int band = std::max(1, std::min(ch, (1 << 14) / cw));
    static std::vector<uint32_t> blended;
    if (blended.size() < size_t(cw) * size_t(band)) blended.resize(size_t(cw) * size_t(band));
    const auto* bytes = static_cast<const uint8_t*>(data);
    const bool frameMemory = type == GL_UNSIGNED_INT_8_8_8_8;
    const uint32_t* known =
        alreadyRead && t.n == 1 && t.p[0] == alreadyRead->plane ? alreadyRead->pixels : nullptr;
    for (int i = 0; i < t.n; ++i)
      for (int r0 = 0; r0 < ch; r0 += band) {
        const int rows = std::min(band, ch - r0);
        if (known)
          for (int r = 0; r < rows; ++r)
            std::memcpy(blended.data() + size_t(r) * size_t(cw),
                        known + size_t(y0 - sy + r0 + r) * size_t(rowLength) + size_t(x0 - sx),
                        size_t(cw) * 4);
        else
          readPacked(t.p[i], x0, y0 + r0, cw, rows, blended.data());
        for (int r = 0; r < rows; ++r)
          blendRow(reinterpret_cast<uint8_t*>(blended.data() + size_t(r) * size_t(cw)),
                   bytes + (size_t(y0 - sy + r0 + r) * size_t(rowLength) + size_t(x0 - sx)) * 4,
                   cw, keep, sourceByAlpha, frameMemory, alphaOfSource,
                   r0 + r + 1 < ch ? size_t(rowLength) * 4 : 0);
        uploadRows(t.p[i], x0, y0 + r0, cw, rows, blended.data());
      }
    g.glBindTexture(GL_TEXTURE_2D, 0);
    markChanged();
    return true;
  }
  if (keep != 0) {
    // Bands of rows small enough to stay in the cache go through a buffer.
    const int band = std::max(1, std::min(ch, (1 << 14) / cw));
    static std::vector<uint32_t> merged;
    if (merged.size() < size_t(cw) * size_t(band)) merged.resize(size_t(cw) * size_t(band));
    const auto* bytes = static_cast<const uint8_t*>(data);
    bool frameMemory = type == GL_UNSIGNED_INT_8_8_8_8;  // bytes A, B, G, R; else R, G, B, A
    auto merge = frameMemory ? mergeFrameRow : mergeByteRow;
    for (int i = 0; i < t.n; ++i)
      for (int r0 = 0; r0 < ch; r0 += band) {
        const int rows = std::min(band, ch - r0);
        readPacked(t.p[i], x0, y0 + r0, cw, rows, merged.data());
        for (int r = 0; r < rows; ++r)
          merge(merged.data() + size_t(r) * size_t(cw),
                bytes + (size_t(y0 - sy + r0 + r) * size_t(rowLength) + size_t(x0 - sx)) * 4, cw,
                keep);
        uploadRows(t.p[i], x0, y0 + r0, cw, rows, merged.data());
      }
    g.glBindTexture(GL_TEXTURE_2D, 0);
    markChanged();
    return true;
  }
  if (type == GL_UNSIGNED_INT_8_8_8_8) {
    // Frame memory reversed into packed pixels a band of rows at a time, each band uploaded
    // to every target plane as bytes.
    const int band = std::max(1, std::min(ch, (1 << 14) / cw));
    static std::vector<uint32_t> reversed;
    if (reversed.size() < size_t(cw) * size_t(band)) reversed.resize(size_t(cw) * size_t(band));
    const auto* bytes = static_cast<const uint8_t*>(data);
    auto* out = reinterpret_cast<uint8_t*>(reversed.data());
    for (int r0 = 0; r0 < ch; r0 += band) {
      const int rows = std::min(band, ch - r0);
      for (int r = 0; r < rows; ++r)
        reverseWords(out + size_t(r) * size_t(cw) * 4,
                     bytes + (size_t(y0 - sy + r0 + r) * size_t(rowLength) + size_t(x0 - sx)) * 4,
                     size_t(cw), r0 + r + 1 < ch ? size_t(rowLength) * 4 : 0, 0);
      for (int i = 0; i < t.n; ++i) uploadRows(t.p[i], x0, y0 + r0, cw, rows, reversed.data());
    }
    g.glBindTexture(GL_TEXTURE_2D, 0);
    markChanged();
    return true;
  }
  g.glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
  g.glPixelStorei(GL_UNPACK_ROW_LENGTH, rowLength);
  g.glPixelStorei(GL_UNPACK_SKIP_PIXELS, x0 - sx);
  g.glPixelStorei(GL_UNPACK_SKIP_ROWS, y0 - sy);
  for (int i = 0; i < t.n; ++i) {
    g.glBindTexture(GL_TEXTURE_2D, s.tex[int(t.p[i])]);
    rawGl().glTexSubImage2D(GL_TEXTURE_2D, 0, x0, y0, cw, ch, GL_RGBA, type, data);
    planeDamaged(t.p[i], x0, y0, x1, y1);
  }
  g.glBindTexture(GL_TEXTURE_2D, 0);
  g.glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
  g.glPixelStorei(GL_UNPACK_SKIP_PIXELS, 0);
  g.glPixelStorei(GL_UNPACK_SKIP_ROWS, 0);
  markChanged();
  return true;
}

bool blendDirect(int sx, int sy, int w, int h, const uint32_t* packed,
                 const PlaneRead* alreadyRead) {
  Window* win = current();
  if (!win) return false;
  const DrawState& d = win->ds;
  const bool byAlpha = (d.blendS == BF_DA && d.blendD == BF_MDA) || (d.blendS == BF_MDA && d.blendD == BF_DA) ||
                       (d.blendS == BF_SA && d.blendD == BF_MSA) || (d.blendS == BF_MSA && d.blendD == BF_SA);
  if (!byAlpha) return false;
  return writeDirect(sx, sy, w, h, GL_UNSIGNED_BYTE, packed, w, false, alreadyRead);
}

bool drawsAsClear(const Window& w) {
  const DrawState& d = w.ds;
  const bool patterned = d.pattern > 0 && d.pattern < 256 && screen().patternDefined[d.pattern];
  const bool normal = d.mode == NORMALDRAW;
  return !patterned && d.logic == LO_SRC &&
         (!normal || (d.blendS == BF_ONE && d.blendD == BF_ZERO && d.afunc == AF_ALWAYS && !overlapped(w)));
}

bool clearDirect(const int* box) {
  Window* win = current();
  if (!win || !screenOpen()) return false;
  MaskPlan plan = maskPlan(*win);
  Targets t = targetsOf(*win);
  int sb[4];
  if (plan.none || t.n == 0 || !scissorBox(*win, sb)) return true;
  // Any bits of an RGB window's normal planes are merged below; other masks are emulated.
  const bool anyBits = win->ds.mode == NORMALDRAW && win->rgb;
  if (plan.emulate && !anyBits) return false;
  if (box) {
    sb[0] = std::max(sb[0], box[0]);
    sb[1] = std::max(sb[1], box[1]);
    sb[2] = std::min(sb[2], box[2]);
    sb[3] = std::min(sb[3], box[3]);
    if (sb[0] > sb[2] || sb[1] > sb[3]) return true;
  }
  if (targetsZColour(t)) useZColour(true);
  Screen& s = screen();
  const GlApi& g = gl();
  int x = sb[0], y = sb[1], w = sb[2] - sb[0] + 1, h = sb[3] - sb[1] + 1;
  uint32_t c = currentWriteColour(*win), keep = 0;
  for (int i = 0; i < 4; ++i)
    if (!plan.cm[i]) keep |= 0xffu << (8 * i);
  if (plan.emulate) keep = ~plan.mask;
  // Pending primitives reach the planes before they are cleared; a merge reads the planes
  // first, and the read waits for them itself.
  if (keep == 0) g.glFlush();
  g.glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
  for (int i = 0; i < t.n; ++i) {
    unsigned tex = s.tex[int(t.p[i])];
    if (keep == 0) {
      uint8_t bytes[4] = {uint8_t(c), uint8_t(c >> 8), uint8_t(c >> 16), uint8_t(c >> 24)};
      rawGl().glClearTexSubImage(tex, 0, x, y, 0, w, h, 1, GL_RGBA, GL_UNSIGNED_BYTE, bytes);
      planeDamaged(t.p[i], x, y, x + w - 1, y + h - 1);
      continue;
    }
    // Channels kept: each pixel is merged here, cheaper than a masked clear drawn through
    // the rasteriser. Bands of rows small enough to stay in the cache go through a buffer.
    const int band = std::max(1, std::min(h, (1 << 14) / w));
    static std::vector<uint32_t> pixels;
    if (pixels.size() < size_t(w) * size_t(band)) pixels.resize(size_t(w) * size_t(band));
    uint32_t* p = pixels.data();
    const uint32_t fill = c & ~keep;
    for (int r = 0; r < h; r += band) {
      int rows = std::min(band, h - r);
      size_t n = size_t(w) * size_t(rows);
      readPacked(t.p[i], x, y + r, w, rows, p);
      mergeConstant(p, n, keep, fill);
      g.glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
      g.glBindTexture(GL_TEXTURE_2D, tex);
      rawGl().glTexSubImage2D(GL_TEXTURE_2D, 0, x, y + r, w, rows, GL_RGBA, GL_UNSIGNED_BYTE, p);
      planeDamaged(t.p[i], x, y + r, x + w - 1, y + r + rows - 1);
      g.glBindTexture(GL_TEXTURE_2D, 0);
    }
  }
  if (win->ds.mode == OVERDRAW) s.overlayUsed = true;
  if (win->ds.mode == PUPDRAW) s.pupUsed = true;
  markChanged();
  return true;
}

template <int B>
LANES_INLINE void shiftPackedOf(uint32_t* v, size_t n, int shift) {
  if (shift >= 32 || shift <= -32) {
    std::fill_n(v, n, 0u);
    return;
  }
  const bool left = shift >= 0;
  const uint32_t by = uint32_t(left ? shift : -shift);
  size_t i = 0;
  for (; i + P<B> <= n; i += P<B>) {
    Words<B> f;
    std::memcpy(&f, v + i, sizeof f);
    f = left ? f << by : f >> by;
    std::memcpy(v + i, &f, sizeof f);
  }
  for (; i < n; ++i) v[i] = left ? v[i] << by : v[i] >> by;
}
LANES_KERNEL(shiftPackedKernel, shiftPackedOf)
void shiftPacked(uint32_t* v, size_t n, int shift) { shiftPackedKernel(v, n, shift); }

bool copyDirect(Plane source, int sx, int sy, int w, int h, int dx, int dy, int shift) {
  Window* win = current();
  if (!win || !screenOpen()) return false;
  const DrawState& d = win->ds;
  Screen& s = screen();
  // The write mask of an RGB window keeps the other bits of the planes, merged here.
  const uint32_t keep = win->rgb ? ~d.wmask : 0;
  if (d.mode != NORMALDRAW || (!win->rgb && d.wmask != 0xffffffffu) ||
      (!win->rgb && (d.imask[0] & kNormalIndexBits) != kNormalIndexBits) || d.blendS != BF_ONE ||
      d.blendD != BF_ZERO || d.logic != LO_SRC || d.afunc != AF_ALWAYS || overlapped(*win))
    return false;
  if (sx < 0 || sy < 0 || w <= 0 || h <= 0 || sx + w > s.width || sy + h > s.height)
    return false;
  Targets t = targetsOf(*win);
  // A copy that passes through memory may land on its source where it lies: each band of rows
  // is read before it is written.
  const bool inMemory = keep != 0 || shift != 0;
  for (int i = 0; i < t.n; ++i)
    if (t.p[i] == source && !(inMemory && sx == dx && sy == dy)) return false;
  int sb[4];
  if (t.n == 0 || !scissorBox(*win, sb)) return true;
  int x0 = std::max(dx, sb[0]), y0 = std::max(dy, sb[1]);
  int x1 = std::min(dx + w - 1, sb[2]), y1 = std::min(dy + h - 1, sb[3]);
  if (x0 > x1 || y0 > y1 || keep == 0xffffffffu) return true;
  if (source == Plane::ZColour) useZColour(false);
  if (targetsZColour(t)) useZColour(true);
  // A copy where it lies is remembered unless it feeds itself: a target that is its source,
  // written in bits that the shift reads.
  unsigned targets = 0;
  bool onItself = false;
  for (int i = 0; i < t.n; ++i) {
    targets |= planeBit(t.p[i]);
    onItself = onItself || t.p[i] == source;
  }
  const uint32_t written = ~keep, read = shift >= 0 ? written >> std::min(shift, 31) : written << std::min(-shift, 31);
  // Only large copies are: a dab's square seldom comes again where it lay, and would push the
  // image-sized ones out.
  const bool remembered = sx == dx && sy == dy && int64_t(x1 - x0 + 1) * (y1 - y0 + 1) >= kRememberedCopy &&
                          !(onItself && shift != 0 && (read & written) != 0);
  const int box[4] = {x0, y0, x1, y1};
  // Primitives held back are drawn first: one whose rectangle is unknown forgets the copies.
  const GlApi& g = gl();
  if (remembered) {
    if (CopyMemo* m = findCopyMemo(source, targets, box, keep, shift)) {
      m->used = ++copyMemoUses;
      if (!m->damaged) return true;
      // Only what changed since is copied again.
      x0 = m->damage[0], y0 = m->damage[1], x1 = m->damage[2], y1 = m->damage[3];
    }
  }
  int fx = sx + (x0 - dx), fy = sy + (y0 - dy), cw = x1 - x0 + 1, ch = y1 - y0 + 1;
  if (inMemory) {
    // Bands of rows that stay in the cache, the two of them 1 MB: the source's band, shifted,
    // then each target's band merged with it. Fewer, larger bands cost fewer reads of the
    // planes, each of which has its own overhead.
    const int band = std::max(1, std::min(ch, (1 << 17) / cw));
    static std::vector<uint32_t> from, to;
    if (from.size() < size_t(cw) * size_t(band)) {
      from.resize(size_t(cw) * size_t(band));
      to.resize(size_t(cw) * size_t(band));
    }
    // A target that is the source in place holds the band just read: it is not read again.
    onItself = onItself && fx == x0 && fy == y0;
    static std::vector<uint32_t> unshifted;
    if (onItself && shift != 0 && unshifted.size() < from.size()) unshifted.resize(from.size());
    for (int r0 = 0; r0 < ch; r0 += band) {
      const int rows = std::min(band, ch - r0);
      const size_t n = size_t(cw) * size_t(rows);
      readPacked(source, fx, fy + r0, cw, rows, from.data());
      if (onItself && shift != 0) std::copy_n(from.data(), n, unshifted.data());
      if (shift != 0) shiftPacked(from.data(), n, shift);
      for (int i = 0; i < t.n; ++i) {
        if (onItself && t.p[i] == source)
          std::copy_n(shift != 0 ? unshifted.data() : from.data(), n, to.data());
        else
          readPacked(t.p[i], x0, y0 + r0, cw, rows, to.data());
        // A band that already holds the copied bits is left as it is: a plane kept in step
        // with its source (a canvas and its copy at a stroke's start) is read, not written.
        if (!differsUnder(to.data(), from.data(), n, ~keep)) continue;
        mergeByteRow(to.data(), reinterpret_cast<const uint8_t*>(from.data()), cw * rows, keep);
        uploadRows(t.p[i], x0, y0 + r0, cw, rows, to.data());
      }
    }
    g.glBindTexture(GL_TEXTURE_2D, 0);
  } else {
    g.glBindFramebuffer(GL_FRAMEBUFFER, s.fbo);
    neutralState();
    g.glReadBuffer(planeAttachment(source));
    for (int i = 0; i < t.n; ++i) {
      g.glDrawBuffer(planeAttachment(t.p[i]));
      rawGl().glBlitFramebuffer(fx, fy, fx + cw, fy + ch, x0, y0, x0 + cw, y0 + ch, GL_COLOR_BUFFER_BIT,
                                GL_NEAREST);
      planeDamaged(t.p[i], x0, y0, x1, y1);
    }
  }
  if (remembered) {
    if (CopyMemo* m = findCopyMemo(source, targets, box, keep, shift))
      m->damaged = false;
    else
      rememberCopy(source, targets, box, keep, shift);
  }
  markChanged();
  return true;
}

}  // namespace irisgl::detail

using namespace irisgl::detail;

namespace {

DrawState* ds() { return current() ? &current()->ds : nullptr; }

}  // namespace

void cpack(uint32_t packed) {
  IRISGL_LOG("cpack", double(packed));
  IRISGL_RECORD(cpack(packed));
  if (DrawState* d = ds()) {
    d->packed = packed;
    d->useIndex = false;
    d->colourLast = true;
  }
}

void color(Colorindex index) {
  IRISGL_RECORD(color(index));
  DrawState* d = ds();
  if (!d) return;
  int slot = modeSlot(d->mode);
  if (slot < 0) return;
  d->index[slot] = index;
  if (slot == 0) d->useIndex = d->colourLast = true;
}

void RGBcolor(short r, short g, short b) {
  IRISGL_RECORD(RGBcolor(r, g, b));
  if (DrawState* d = ds()) {
    d->packed = (d->packed & 0xff000000u) | uint32_t(uint8_t(r)) | uint32_t(uint8_t(g)) << 8 |
                uint32_t(uint8_t(b)) << 16;
    d->useIndex = false;
    d->colourLast = true;
  }
}

namespace {
uint8_t clampByte(double v) { return uint8_t(std::clamp(v, 0.0, 255.0)); }
uint32_t packFloats(const float* c, int n) {
  uint32_t a = n == 4 ? clampByte(std::lround(double(c[3]) * 255)) : 255;
  return uint32_t(clampByte(std::lround(double(c[0]) * 255))) |
         uint32_t(clampByte(std::lround(double(c[1]) * 255))) << 8 |
         uint32_t(clampByte(std::lround(double(c[2]) * 255))) << 16 | a << 24;
}
}  // namespace

void c3s(const short v[3]) { cpack(0xff000000u | uint32_t(uint8_t(v[0])) | uint32_t(uint8_t(v[1])) << 8 | uint32_t(uint8_t(v[2])) << 16); }
void c3i(const int32_t v[3]) { cpack(0xff000000u | uint32_t(uint8_t(v[0])) | uint32_t(uint8_t(v[1])) << 8 | uint32_t(uint8_t(v[2])) << 16); }
void c4s(const short v[4]) { cpack(uint32_t(uint8_t(v[0])) | uint32_t(uint8_t(v[1])) << 8 | uint32_t(uint8_t(v[2])) << 16 | uint32_t(uint8_t(v[3])) << 24); }
void c4i(const int32_t v[4]) { cpack(uint32_t(uint8_t(v[0])) | uint32_t(uint8_t(v[1])) << 8 | uint32_t(uint8_t(v[2])) << 16 | uint32_t(uint8_t(v[3])) << 24); }
void c3f(const float v[3]) { cpack(packFloats(v, 3)); }
void c4f(const float v[4]) { cpack(packFloats(v, 4)); }

int32_t getcolor() {
  DrawState* d = ds();
  if (!d) return 0;
  int slot = modeSlot(d->mode);
  return slot < 0 ? 0 : d->index[slot];
}

void mapcolor(Colorindex index, short r, short g, short b) {
  if (!screenOpen()) return;
  uint32_t v = 0xff000000u | uint32_t(uint8_t(r)) | uint32_t(uint8_t(g)) << 8 |
               uint32_t(uint8_t(b)) << 16;
  Screen& s = screen();
  switch (current() ? current()->ds.mode : NORMALDRAW) {
    case OVERDRAW: s.overlayMap[index & 0xff] = v; break;
    case PUPDRAW: s.pupMap[index & 0xff] = v; break;
    case CURSORDRAW: s.cursorMap[index & 3] = v; break;
    default: s.normalMap[index & 0xfff] = v; break;
  }
  markChanged();
}

void getmcolor(Colorindex index, short* r, short* g, short* b) {
  uint32_t v = screenOpen() ? mapColour(current() ? current()->ds.mode : NORMALDRAW, index) : 0;
  *r = short(v & 0xff);
  *g = short((v >> 8) & 0xff);
  *b = short((v >> 16) & 0xff);
}

void drawmode(int32_t mode) {
  if (DrawState* d = ds()) {
    if (mode == NORMALDRAW || mode == OVERDRAW || mode == PUPDRAW || mode == UNDERDRAW ||
        mode == CURSORDRAW)
      d->mode = mode;
  }
}

int32_t getdrawmode() { return ds() ? ds()->mode : NORMALDRAW; }

void defpattern(short n, short size, const unsigned short* mask) {
  openScreen();
  if (!screenOpen() || n <= 0 || n >= 256 || !mask) return;
  Screen& s = screen();
  uint8_t* p = s.patterns[n];
  // A 16-row pattern repeats twice across and up the 32 x 32 stipple; the most significant
  // bit of a row is its leftmost pixel and the first row is the bottom one.
  for (int y = 0; y < 32; ++y) {
    uint32_t row;
    if (size == 32) row = uint32_t(mask[2 * y]) << 16 | mask[2 * y + 1];
    else row = uint32_t(mask[y % 16]) << 16 | mask[y % 16];
    p[4 * y] = uint8_t(row >> 24);
    p[4 * y + 1] = uint8_t(row >> 16);
    p[4 * y + 2] = uint8_t(row >> 8);
    p[4 * y + 3] = uint8_t(row);
  }
  s.patternDefined[n] = true;
  invalidateAppliedState();
}

void setpattern(short n) {
  IRISGL_RECORD(setpattern(n));
  if (DrawState* d = ds()) d->pattern = n;
}

int32_t getpattern() { return ds() ? ds()->pattern : 0; }

void deflinestyle(short n, Linestyle pattern) {
  openScreen();
  if (screenOpen() && n > 0 && n < 256) screen().linestyles[n] = pattern;
  invalidateAppliedState();
}

void setlinestyle(short n) {
  IRISGL_RECORD(setlinestyle(n));
  if (DrawState* d = ds()) d->linestyle = n;
}

void linewidth(short width) { linewidthf(float(width)); }
void linewidthf(float width) {
  IRISGL_RECORD(linewidthf(width));
  if (DrawState* d = ds()) d->linewidth = width;
}

void shademodel(int32_t model) {
  IRISGL_LOG("shademodel", double(model));
  IRISGL_RECORD(shademodel(model));
  if (DrawState* d = ds()) d->shade = model;
}

int32_t getsm() { return ds() ? ds()->shade : GOURAUD; }
void linesmooth(int32_t mode) {
  IRISGL_RECORD(linesmooth(mode));
  if (DrawState* d = ds()) d->lineSmooth = mode;
}
void polysmooth(int32_t) {}
int32_t getlwidth() { return ds() ? int32_t(ds()->linewidth) : 1; }
int32_t getlstyle() { return ds() ? ds()->linestyle : 0; }

void concave(Boolean on) {
  IRISGL_LOG("concave", double(on));
  if (DrawState* d = ds()) d->concave = on != 0;
}
void subpixel(Boolean on) { IRISGL_LOG("subpixel", double(on)); }
void dither(int32_t) {}

void blendfunction(int32_t sfactor, int32_t dfactor) {
  IRISGL_LOG("blendfunction", double(sfactor), double(dfactor));
  IRISGL_RECORD(blendfunction(sfactor, dfactor));
  if (DrawState* d = ds()) {
    d->blendS = sfactor;
    d->blendD = dfactor;
  }
}

void blendcolor(float red, float green, float blue, float alpha) {
  IRISGL_LOG("blendcolor", double(red), double(green), double(blue), double(alpha));
  IRISGL_RECORD(blendcolor(red, green, blue, alpha));
  if (DrawState* d = ds()) {
    const float c[4] = {red, green, blue, alpha};
    for (int i = 0; i < 4; ++i) d->blendColour[i] = std::clamp(c[i], 0.0f, 1.0f);
  }
}

void logicop(int32_t op) {
  IRISGL_RECORD(logicop(op));
  if (DrawState* d = ds()) d->logic = op & 0xf;
}

void afunction(int32_t ref, int32_t func) {
  IRISGL_LOG("afunction", double(ref), double(func));
  if (DrawState* d = ds()) {
    d->afuncRef = ref;
    d->afunc = func;
  }
}

void zbuffer(Boolean on) {
  IRISGL_LOG("zbuffer", double(on));
  if (DrawState* d = ds()) d->zbuf = on != 0;
}
void zfunction(int32_t func) {
  IRISGL_LOG("zfunction", double(func));
  if (DrawState* d = ds()) d->zfunc = func;
}

void frontbuffer(Boolean on) {
  IRISGL_LOG("frontbuffer", double(on));
  if (DrawState* d = ds()) d->front = on != 0;
}
void backbuffer(Boolean on) {
  IRISGL_LOG("backbuffer", double(on));
  if (DrawState* d = ds()) d->back = on != 0;
}
int32_t getbuffer() {
  DrawState* d = ds();
  if (!d) return NOBUFFER;
  return (d->back ? BCKBUFFER : 0) | (d->front ? FRNTBUFFER : 0) | (d->zdraw ? DRAWZBUFFER : 0);
}
void zdraw(Boolean on) {
  if (DrawState* d = ds()) d->zdraw = on != 0;
}
void readsource(int32_t source) {
  IRISGL_LOG("readsource", double(source));
  if (DrawState* d = ds()) d->readsrc = source;
}

void wmpack(uint32_t mask) {
  IRISGL_LOG("wmpack", double(mask));
  IRISGL_RECORD(wmpack(mask));
  if (DrawState* d = ds()) d->wmask = mask;
}

void writemask(Colorindex mask) {
  IRISGL_RECORD(writemask(mask));
  DrawState* d = ds();
  if (!d) return;
  int slot = modeSlot(d->mode);
  if (slot > 0) d->imask[slot] = mask;
  else if (slot == 0) d->imask[0] = mask;
}

void RGBwritemask(short r, short g, short b) {
  if (DrawState* d = ds())
    d->wmask = (d->wmask & 0xff000000u) | uint32_t(uint8_t(r)) | uint32_t(uint8_t(g)) << 8 |
               uint32_t(uint8_t(b)) << 16;
}

int32_t getwritemask() {
  DrawState* d = ds();
  if (!d) return 0;
  int slot = modeSlot(d->mode);
  return slot == 0 ? int32_t(d->wmask) : slot > 0 ? d->imask[slot] : 0;
}

void ildraw(int32_t n) {
  IRISGL_LOG("ildraw", double(n));
  if (DrawState* d = ds()) d->imageLayer = n == 1;
}

void lsetdepth(int32_t near_, int32_t far_) {
  IRISGL_RECORD(lsetdepth(near_, far_));
  if (DrawState* d = ds()) {
    d->zNear = std::clamp<int32_t>(near_, 0, 0xffffff);
    d->zFar = std::clamp<int32_t>(far_, 0, 0xffffff);
  }
}
