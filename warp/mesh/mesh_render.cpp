// Patch rendering by sampled triangle fans.
#include "warp/mesh/mesh_render.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "platform/irisgl/gl.h"
#include "warp/mesh/mesh_editing.h"
#include "warp/mesh/mesh_quad.h"
#include "warp/mesh/mesh_topology.h"

namespace {

// The finest a side is ever cut: keeps the step count an int and the recursion bounded for
// sides of absurd projected length.
constexpr float MaxSideSteps = 16384.0f;

void Identity(float m[16]) {
  for (int i = 0; i < 16; ++i) m[i] = (i % 5 == 0) ? 1.0f : 0.0f;
}

// Each entry is the index times the scale, rounded to nearest with halves going up. With a setting
// of 128 the scale is 128/255, so entry 100 becomes 50 and entry 255 becomes 128. The scales stay
// within 0 to 1, so no entry passes 255, and MeshSampleColour can pack the results into bytes
// without masking.
void BuildTables(MeshPatchRenderSettings& s) {
  for (int i = 0; i < 256; ++i) {
    s.intensityTable[i] = int32_t(std::floor(double(float(i) * s.intensityScale) + 0.5));
    s.alphaTable[i] = int32_t(std::floor(double(float(i) * s.alphaScale) + 0.5));
  }
}

// The braces zero everything not set below: no picture, no matte, a black border, and the ready,
// limit and window flags off. The tables are built last because they read the scales.
MeshPatchRenderSettings Initial() {
  MeshPatchRenderSettings s{};
  s.intensity = 255, s.alpha = 255;
  s.intensityScale = 1.0f, s.alphaScale = 1.0f;
  s.borderMatte[0] = s.borderMatte[1] = s.borderMatte[2] = 255;
  s.width = 720, s.height = 486;
  s.operation = 0, s.field = 2;
  s.precision = 0.3f;
  Identity(s.textureMatrix);
  Identity(s.screenMatrix);
  BuildTables(s);
  return s;
}

MeshPatchRenderSettings Settings = Initial();

// Picture positions at least this far out, or not numbers, lie outside any picture; nearer ones
// round to int64 with room for the field arithmetic.
constexpr double FarPosition = 0x1p62;

// Halves round away from zero, 2.5 to 3 and -2.5 to -3, since the cast cuts toward zero. The
// caller must first bound the value, because converting a NaN or an overflowing double is
// undefined.
int64_t Nearest(double v) { return v >= 0 ? int64_t(v + 0.5) : int64_t(v - 0.5); }

void Mid(const float* a, const float* b, float* out, int n) {
  for (int c = 0; c < n; ++c) out[c] = (a[c] + b[c]) * 0.5f;
}

// The colour goes first: v3f takes whatever colour is current when the vertex is sent.
void Vertex(const float t[2], const float g[3]) {
  cpack(MeshSampleColour(t));
  v3f(g);
}

}  // namespace

const MeshPatchRenderSettings& MeshPatchRender() { return Settings; }
bool MeshPatchRenderReady() { return Settings.renderReady != 0; }

void MeshResetPatchRender() { Settings = Initial(); }

void MeshSetPatchRenderMode(int32_t alpha, int32_t intensity, const uint8_t* image,
                            const uint8_t* matte, int32_t width, int32_t height,
                            const float textureMatrix[16], const float screenMatrix[16]) {
  // Only the pointers to picture and matte are kept, so both must stay alive and keep their size
  // for as long as cells are drawn.
  Settings.image = image;
  Settings.matte = matte;
  Settings.intensity = uint8_t(intensity & 0xff);
  Settings.alpha = uint8_t(alpha & 0xff);
  Settings.intensityScale = float(double(Settings.intensity) / 255.0);
  Settings.alphaScale = float(double(Settings.alpha) / 255.0);
  Settings.width = width;
  Settings.height = height;
  memcpy(Settings.textureMatrix, textureMatrix, sizeof Settings.textureMatrix);
  memcpy(Settings.screenMatrix, screenMatrix, sizeof Settings.screenMatrix);
  // Needs the new scales, so it must follow them. The tables hold no trace of the picture itself.
  BuildTables(Settings);
  if (image != nullptr) Settings.renderReady = 1;
}

void MeshSetPatchRenderOperation(int32_t operation, int32_t fieldOnly, int32_t field) {
  Settings.operation = operation == 1 ? 1 : 0;
  Settings.field = fieldOnly != 0 && field >= 0 && field <= 2 ? field : 2;
}

// At precision 0 a side of finite length gets a single step, so its cell is one fan of four
// triangles.
void MeshSetPatchRenderPrecision(float precision) {
  Settings.precision = precision > 0 ? precision : 0.0f;  // NaN too is stored as 0
}

void MeshSetPatchRenderLimit(int32_t on, const float c0[2], const float c1[2], const float c2[2],
                             const float c3[2]) {
  if (on == 0) {
    Settings.limitOn = 0;
    return;
  }
  const float* c[4] = {c0, c1, c2, c3};
  for (int k = 0; k < 4; ++k) Settings.limit[k][0] = c[k][0], Settings.limit[k][1] = c[k][1];
  // The bounding box of the four corners, which lets MeshCellOutsideLimit reject most far cells
  // with four comparisons. Only x and y are filled in.
  for (int a = 0; a < 2; ++a) {
    Settings.limitMin[a] = Settings.limitMax[a] = c[0][a];
    for (int k = 1; k < 4; ++k) {
      Settings.limitMin[a] = std::fmin(Settings.limitMin[a], c[k][a]);
      Settings.limitMax[a] = std::fmax(Settings.limitMax[a], c[k][a]);
    }
  }
  Settings.limitOn = 1;
}

void MeshSetPatchRenderWindow(const float matrix[16], const int16_t viewport[4], const int16_t box[4]) {
  // Under perspective the corners would not bound the cell's triangles.
  Settings.windowOn = matrix != nullptr && matrix[3] == 0 && matrix[7] == 0 && matrix[11] == 0 && matrix[15] != 0;
  // Returning here means viewport and box are not read when the matrix is null, so they may be
  // null as well.
  if (!Settings.windowOn) return;
  std::memcpy(Settings.windowMatrix, matrix, sizeof Settings.windowMatrix);
  for (int k = 0; k < 4; ++k) Settings.viewport[k] = float(viewport[k]), Settings.windowBox[k] = float(box[k]);
}

void MeshSetPatchRenderWindowFromScreen() {
  Matrix view;
  getmatrix(view);
  float clip[16];
  std::memcpy(clip, &view[0][0], sizeof clip);
  // In single mode the current matrix already holds viewing and projection together, so the copy
  // above is complete. In viewing mode the projection has to be multiplied in.
  const int32_t mode = getmmode();
  if (mode == MVIEWING) {
    Matrix projection;
    // getmatrix reads the matrix of the current mode, so the mode is switched for one read and put
    // back at once; drawing that follows depends on the viewing mode.
    mmode(MPROJECTION);
    getmatrix(projection);
    mmode(MVIEWING);
    // Points are row vectors, so the viewing matrix stands on the left and is applied first.
    for (int i = 0; i < 4; ++i)
      for (int j = 0; j < 4; ++j)
        clip[4 * i + j] = view[i][0] * projection[0][j] + view[i][1] * projection[1][j] +
                          view[i][2] * projection[2][j] + view[i][3] * projection[3][j];
  } else if (mode != MSINGLE) {
    // Under another matrix mode the current matrix is not the viewing one.
    MeshSetPatchRenderWindow(nullptr, nullptr, nullptr);
    return;
  }
  Screencoord vp[4], mask[4];
  getviewport(&vp[0], &vp[1], &vp[2], &vp[3]);
  getscrmask(&mask[0], &mask[1], &mask[2], &mask[3]);
  MeshSetPatchRenderWindow(clip, vp, mask);
}

// A cell is outside only when all four corners lie beyond the same side of the box. One that
// passes a box corner diagonally may be reported as inside, which costs time but loses no pixel.
bool MeshCellOutsideWindow(const float c0[3], const float c1[3], const float c2[3], const float c3[3]) {
  if (!Settings.windowOn) return false;
  // Every triangle of a cell lies inside the hull of its corners; a pixel is drawn only when its
  // centre is covered, so a margin of a few pixels leaves rounding no say.
  constexpr float Margin = 4;
  const float* v = Settings.viewport;
  const float* b = Settings.windowBox;
  const float* c[4] = {c0, c1, c2, c3};
  bool left = true, right = true, below = true, above = true;
  for (const float* p : c) {
    const float x[4] = {p[0], p[1], p[2], 1.0f};
    float r[4];
    MeshVectorTimesMatrix(Settings.windowMatrix, x, r);
    // Clip -1 to 1 spans the viewport from the left edge of its first pixel to the right edge of
    // its last. For a viewport of 0 to 719, clip 0 gives 360 and clip 1 gives 720.
    const float wx = v[0] + (r[0] / r[3] + 1.0f) * 0.5f * (v[1] - v[0] + 1.0f);
    const float wy = v[2] + (r[1] / r[3] + 1.0f) * 0.5f * (v[3] - v[2] + 1.0f);
    // A corner at NaN or infinity leaves the cell drawn.
    left = left && wx < b[0] - Margin;
    // The box names its last pixel, whose far edge is one further on: with a right side of 719 a
    // corner counts as beyond it only past 724.
    right = right && wx > b[1] + 1.0f + Margin;
    below = below && wy < b[2] - Margin;
    above = above && wy > b[3] + 1.0f + Margin;
  }
  return left || right || below || above;
}

void MeshSetZInterpolation(MeshMesh* mesh, int32_t on) {
  MeshZInterpolation = on;
  // Switching off sets the flag alone; the vertices keep the points they have.
  if (on == 0) return;
  for (MeshElement* e = mesh->vertices.Head; e != nullptr; e = e->next) {
    auto* v = static_cast<MeshVertex*>(e);
    const float point[3] = {v->Point[0], v->Point[1], v->intrp_z};
    MeshRecordZ = 0;
    MeshSetVertex(v, point);
    MeshRecordZ = 1;
  }
}

// The point's own z is ignored. A zero w yields infinities or NaN, which MeshSideSteps and
// MeshSampleColour both accept.
void MeshProjectPoint(const float matrix[16], const float point[3], float out[2]) {
  const float x[4] = {point[0], point[1], 0.0f, 1.0f};
  float r[4];
  MeshVectorTimesMatrix(matrix, x, r);
  out[0] = r[0] / r[3];
  out[1] = r[1] / r[3];
}

bool MeshCellOutsideLimit(const float c0[3], const float c1[3], const float c2[3],
                          const float c3[3]) {
  if (!Settings.limitOn) return false;
  const float* c[4] = {c0, c1, c2, c3};
  float lo[2] = {c0[0], c0[1]}, hi[2] = {c0[0], c0[1]};
  for (int k = 1; k < 4; ++k)
    for (int a = 0; a < 2; ++a) lo[a] = std::fmin(lo[a], c[k][a]), hi[a] = std::fmax(hi[a], c[k][a]);
  const float* lmin = Settings.limitMin;
  const float* lmax = Settings.limitMax;
  // The comparisons are strict, so boxes that merely touch go on to the corner tests.
  if (hi[0] < lmin[0] || lmax[0] < lo[0] || hi[1] < lmin[1] || lmax[1] < lo[1]) return true;
  const auto& l = Settings.limit;
  for (const float* p : c)
    if (p[0] >= lmin[0] && p[0] <= lmax[0] && p[1] >= lmin[1] && p[1] <= lmax[1] &&
        MeshPointInQuad(p, l[0], l[1], l[2], l[3]))
      return false;
  for (const auto& p : l)
    if (MeshPointInQuad(p, c0, c1, c2, c3)) return false;
  return true;
}

// A length of 175 at precision 0.3 gives x = 100 and y = 30.7, which rounds up to 32. The power of
// two matters because MeshRenderQuad and MeshRenderEdge halve the count until it is 1. A NaN
// length ends as one step, since fmax drops it.
int32_t MeshSideSteps(float length, float precision) {
  const float x = std::fmax(length / 1.75f, 1.0f);
  const float y = std::fmin(precision * (x - 1.0f) + 1.0f, MaxSideSteps);
  if (!(y > 1.0f)) return 1;
  return int32_t(std::pow(2.0f, std::ceil(std::log2(y))));
}

void MeshRenderPatchCell(const float p0[3], const float p1[3], const float p2[3],
                         const float p3[3], const float t0[3], const float t1[3],
                         const float t2[3], const float t3[3]) {
  if (MeshCellOutsideLimit(p0, p1, p2, p3) || MeshCellOutsideWindow(p0, p1, p2, p3)) return;
  const float* p[4] = {p0, p1, p2, p3};
  const float* t[4] = {t0, t1, t2, t3};
  float screen[4][2], T[4][2], G[4][3];
  for (int k = 0; k < 4; ++k) {
    MeshProjectPoint(Settings.screenMatrix, p[k], screen[k]);
    MeshProjectPoint(Settings.textureMatrix, t[k], T[k]);
    memcpy(G[k], p[k], sizeof G[k]);
  }
  int32_t steps[4];
  // Side k runs from corner k to the next. Its count depends only on its two end points, in either
  // order, so neighbouring cells with the same end points cut their common side alike and leave no
  // crack.
  for (int k = 0; k < 4; ++k) {
    const float* a = screen[k];
    const float* b = screen[(k + 1) % 4];
    steps[k] = MeshSideSteps(std::hypot(a[0] - b[0], a[1] - b[1]), Settings.precision);
  }
  MeshRenderQuad(T, G, steps);
}

// Draws one fan around the centre once some side is down to one step, else splits into four
// quarters. Each level at least halves the largest count, so 16384 steps recurse at most 14 deep.
void MeshRenderQuad(const float T[4][2], const float G[4][3], const int32_t k[4]) {
  float M[4][2], H[4][3], Tc[2], Hc[3];
  for (int s = 0; s < 4; ++s) {
    Mid(T[s], T[(s + 1) % 4], M[s], 2);
    Mid(G[s], G[(s + 1) % 4], H[s], 3);
  }
  Mid(M[1], M[3], Tc, 2);
  Mid(H[1], H[3], Hc, 3);
  if (k[0] <= 1 || k[1] <= 1 || k[2] <= 1 || k[3] <= 1) {
    // The centre is sent first and stays in every triangle, because MeshRenderEdge swaps after
    // each rim vertex. Repeating corner 0 at the end closes the fan.
    bgntmesh();
    Vertex(Tc, Hc);
    for (int s = 0; s < 4; ++s) MeshRenderEdge(T[s], T[(s + 1) % 4], G[s], G[(s + 1) % 4], k[s]);
    Vertex(T[0], G[0]);
    endtmesh();
    return;
  }
  const int32_t h01 = k[0] / 2, h12 = k[1] / 2, h23 = k[2] / 2, h30 = k[3] / 2;
  // The two quarters on either side of an inner line must cut it alike, so both get the larger of
  // the halved outer counts. Counts of 8, 2, 4, 2 give across = 4 and down = 1.
  const int32_t across = std::max(h01, h23), down = std::max(h12, h30);
  auto quad = [](const float* a, const float* b, const float* c, const float* d, float out[4][2]) {
    const float* in[4] = {a, b, c, d};
    for (int i = 0; i < 4; ++i) out[i][0] = in[i][0], out[i][1] = in[i][1];
  };
  auto quad3 = [](const float* a, const float* b, const float* c, const float* d, float out[4][3]) {
    const float* in[4] = {a, b, c, d};
    for (int i = 0; i < 4; ++i) memcpy(out[i], in[i], sizeof out[i]);
  };
  // A quarter wholly outside the window is skipped as a whole cell is: its fans lie inside the
  // hull of its corners and draw no pixel. A corner far off screen then sends only the fans
  // that can reach the window, not every fan of the cell.
  auto part = [](const float t[4][2], const float g[4][3], const int32_t steps[4]) {
    if (!MeshCellOutsideWindow(g[0], g[1], g[2], g[3])) MeshRenderQuad(t, g, steps);
  };
  float qt[4][2], qg[4][3];
  // Each quarter lists its corners in the same turning order as the whole, and its counts follow
  // its own sides in that order.
  quad(T[0], M[0], Tc, M[3], qt), quad3(G[0], H[0], Hc, H[3], qg);
  const int32_t k0[4] = {h01, down, across, h30};
  part(qt, qg, k0);
  quad(M[0], T[1], M[1], Tc, qt), quad3(H[0], G[1], H[1], Hc, qg);
  const int32_t k1[4] = {h01, h12, across, down};
  part(qt, qg, k1);
  quad(Tc, M[1], T[2], M[2], qt), quad3(Hc, H[1], G[2], H[2], qg);
  const int32_t k2[4] = {across, h12, h23, down};
  part(qt, qg, k2);
  quad(M[3], Tc, M[2], T[3], qt), quad3(H[3], Hc, H[2], G[3], qg);
  const int32_t k3[4] = {across, down, h23, h30};
  part(qt, qg, k3);
}

// Sends the start of each of the n steps but not the end point, which the next side or the closing
// vertex supplies. Halving by the same Mid as MeshRenderQuad puts the points exactly where a split
// neighbour has its corners.
void MeshRenderEdge(const float ta[2], const float tb[2], const float ga[3], const float gb[3],
                    int32_t n) {
  if (n <= 1) {
    Vertex(ta, ga);
    swaptmesh();
    return;
  }
  float tm[2], gm[3];
  Mid(ta, tb, tm, 2);
  Mid(ga, gb, gm, 3);
  MeshRenderEdge(ta, tm, ga, gm, n / 2);
  MeshRenderEdge(tm, tb, gm, gb, n / 2);
}

uint32_t MeshSampleColour(const float t[2]) {
  const MeshPatchRenderSettings& s = Settings;
  // A picture without pixels has only its border; so has any picture at a position beyond it
  // that no wrap can bring back (not a number, or too far out to convert).
  bool outside = s.image == nullptr || s.width <= 0 || s.height <= 0 ||
                 !(std::fabs(double(t[0])) < FarPosition && std::fabs(double(t[1])) < FarPosition);
  int64_t x = 0, y = 0;
  if (!outside) {
    x = Nearest(double(t[0]));
    // The field cases round to the nearest row of one parity: position 5 takes row 6 among even
    // rows, and position 4 takes row 5 among odd ones.
    switch (s.field) {
      case 0: y = 2 * Nearest(double(t[1]) / 2.0); break;
      case 1: y = 2 * Nearest((double(t[1]) - 1.0) / 2.0) + 1; break;
      default: y = Nearest(double(t[1])); break;
    }
    if (s.operation == 1) {
      // Positions inside the picture wrap to themselves: the division is for the rest.
      if (uint64_t(x) >= uint64_t(s.width)) {
        // The remainder keeps the sign of x, so a negative one needs the width added: at width
        // 720, -721 leaves -1 and becomes 719.
        x %= s.width;
        if (x < 0) x += s.width;
      }
      if (uint64_t(y) >= uint64_t(s.height)) {
        y %= s.height;
        if (y < 0) y += s.height;
      }
    } else {
      outside = x < 0 || x >= s.width || y < 0 || y >= s.height;
    }
  }
  // Widened before multiplying, so a large picture does not overflow 32 bits. Outside, the offset
  // is unused.
  const size_t at = outside ? 0 : 3 * (size_t(y) * size_t(s.width) + size_t(x));
  const uint8_t* pixel = outside ? s.border : s.image + at;
  // The picture stores blue first, while cpack wants red in the lowest byte: red 1, green 2, blue
  // 3 and alpha 255 pack to 0xff030201.
  uint32_t r = pixel[2], g = pixel[1], b = pixel[0];
  if (s.intensity != 255)
    r = uint32_t(s.intensityTable[r]), g = uint32_t(s.intensityTable[g]),
    b = uint32_t(s.intensityTable[b]);
  uint32_t a = s.alpha;
  // The matte value scaled by the alpha setting replaces plain alpha. Outside, the initial border
  // matte of 255 gives back the alpha setting itself.
  if (s.matte != nullptr) a = uint32_t(s.alphaTable[(outside ? s.borderMatte : s.matte + at)[1]]);
  return r | g << 8 | b << 16 | a << 24;
}
