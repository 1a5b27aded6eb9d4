#include "keyer/lasso.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <new>

#include "base/library_path.h"
#include "channels/chIO.h"

LassoStruct* LassoCurrent = nullptr;

namespace {

// The interpolation expands key shapes into these, so that it allocates nothing.
LassoPoly Scratch[4];

void newShape(LassoStruct* l, LassoKey* key) {
  key->Used = 1;
  if (l->Mode == LassoModeBox) {
    key->Box = new LassoBox(l->Box);
    key->Poly = nullptr;
  } else {
    key->Poly = new LassoPoly(l->Poly);
    key->Box = nullptr;
  }
}

void freeShape(LassoKey* key) {
  delete key->Box;
  delete key->Poly;
  *key = LassoKey{0, 0.0f, nullptr, nullptr};
}

void copyCurrentInto(const LassoStruct* l, LassoKey* key) {
  if (key->Box) LassoBoxCopy(key->Box, &l->Box);
  if (key->Poly) LassoPolyCopy(key->Poly, &l->Poly);
}

// Opens slot `index` by moving the keys from there on up one slot; the table has room.
void openSlot(LassoStruct* l, int32_t index, float time) {
  std::memmove(&l->Keys[index + 1], &l->Keys[index], sizeof(LassoKey) * size_t(l->NbKeys - index));
  l->Keys[index] = LassoKey{0, time, nullptr, nullptr};
  ++l->NbKeys;
  newShape(l, &l->Keys[index]);
  l->Keys[index].Time = time;
}

int32_t clampIndex(int32_t i, int32_t n) { return i < 0 ? 0 : i > n - 1 ? n - 1 : i; }

const char* const Keywords[] = {"Active", "ColorIndex", "HandleOn", "HandleSize", "FeatherOn", "FeatherSize",
                                "Visible", "Interp", "Keys", "Mode", "Poly", "End", "NbPoints", "Used",
                                "Time", "CurrentPoly", nullptr};
enum Keyword {
  kActive, kColorIndex, kHandleOn, kHandleSize, kFeatherOn, kFeatherSize, kVisible, kInterp, kKeys, kMode,
  kPoly, kEnd, kNbPoints, kUsed, kTime, kCurrentPoly
};

}  // namespace

// ---- Life, selection and settings -------------------------------------------------------

LassoStruct* LassoAllocate(int32_t mode) {
  auto* l = new LassoStruct{};
  l->Active = 1;
  l->ColorIndex = 1;
  l->HandleOn = 0;
  l->HandleSize = 2.0f;
  l->FeatherOn = 1;
  l->FeatherSize = 1;
  l->DrawCallBack = LassoDefaultDraw;
  l->VariablesCallBack = LassoDefaultVariables;
  l->Interp = 1;
  l->Mode = mode;
  LassoCurrent = l;
  LassoKeyInit();
  return l;
}

void LassoDeallocate(LassoStruct** lasso) {
  if (!lasso || !*lasso) return;
  if (LassoCurrent == *lasso) LassoCurrent = nullptr;
  LassoKeyUnInit(*lasso);
  delete *lasso;
  *lasso = nullptr;
}

void LassoSet(LassoStruct* lasso) { LassoCurrent = lasso; }

void LassoSetActive(int32_t on) {
  if (LassoCurrent) LassoCurrent->Active = on;
}

void LassoSetHandles(int32_t on) {
  if (LassoCurrent) LassoCurrent->HandleOn = on;
}

void LassoSetDrawCallBack(void (*fn)()) {
  if (LassoCurrent) LassoCurrent->DrawCallBack = fn;
}

void LassoSetVariablesCallBack(void (*fn)()) {
  if (LassoCurrent) LassoCurrent->VariablesCallBack = fn;
}

// The callbacks may select other lassos: the current one is current again afterwards.
void LassoCallDrawCallBack() {
  LassoStruct* l = LassoCurrent;
  if (l && l->DrawCallBack) l->DrawCallBack();
  LassoCurrent = l;
}

void LassoCallVariablesCallBack() {
  LassoStruct* l = LassoCurrent;
  if (l && l->VariablesCallBack) l->VariablesCallBack();
  LassoCurrent = l;
}

void LassoDefaultVariables() {}

void LassoSetFeather(int32_t on, float width) {
  if (!LassoCurrent) return;
  LassoCurrent->FeatherOn = on;
  if (on) LassoCurrent->FeatherSize = int32_t(width);
}

void LassoGetFeather(int32_t* on, float* width) {
  if (!LassoCurrent) return;
  *on = LassoCurrent->FeatherOn;
  *width = float(LassoCurrent->FeatherSize);
}

void LassoSetModified(int32_t modified) {
  if (LassoCurrent) LassoCurrent->Modified = modified;
}

int32_t LassoIsModified() {
  if (!LassoCurrent) return 0;
  const int32_t m = LassoCurrent->Modified;
  LassoCurrent->Modified = 0;
  return m;
}

void LassoKeyInterp(int32_t kind) {
  const uint16_t k = uint16_t(kind);
  if (!LassoCurrent || k >= LassoInterpKinds) return;
  LassoCurrent->Interp = k;
  LassoCurrent->Modified = 1;
}

uint16_t LassoGetKeyInterp() { return LassoCurrent ? uint16_t(LassoCurrent->Interp) : 0; }

// ---- Keys ------------------------------------------------------------------------------

void LassoKeyInit() {
  LassoStruct* l = LassoCurrent;
  if (!l) return;
  for (LassoKey& k : l->Keys) k = LassoKey{0, 0.0f, nullptr, nullptr};
  l->NbKeys = 0;
  l->Interp = 1;
}

void LassoKeyUnInit(LassoStruct* lasso) {
  if (!lasso) return;
  for (LassoKey& k : lasso->Keys) freeShape(&k);
  lasso->NbKeys = 0;
}

int32_t LassoKeyShapeIndex(float time) {
  const LassoStruct* l = LassoCurrent;
  if (!l) return -1;
  for (int32_t i = 0; i < l->NbKeys; ++i)
    if (l->Keys[i].Time == time) return i;
  return -1;
}

int32_t LassoKeyNextShapeIndex(float time) {
  const LassoStruct* l = LassoCurrent;
  if (!l) return -1;
  int32_t i = 0;
  while (i < l->NbKeys && l->Keys[i].Time < time) ++i;
  if (i == l->NbKeys) return -1;
  if (l->Keys[i].Time == time) return i + 1 < l->NbKeys ? i + 1 : -1;
  return i;
}

int32_t LassoKeyAdd(float time) {
  LassoStruct* l = LassoCurrent;
  if (!l) return -1;
  const int32_t same = LassoKeyShapeIndex(time);
  if (same >= 0) {
    copyCurrentInto(l, &l->Keys[same]);
    return same;
  }
  int32_t index = 0;
  while (index < l->NbKeys && l->Keys[index].Time < time) ++index;
  if (index >= LassoMaxKeys || l->NbKeys >= LassoMaxKeys) return -1;
  openSlot(l, index, time);
  return index;
}

void LassoKeyBeforeIndex(int32_t index) {
  LassoStruct* l = LassoCurrent;
  if (!l || l->NbKeys >= LassoMaxKeys) return;
  index = index < 0 ? 0 : index > l->NbKeys ? l->NbKeys : index;
  openSlot(l, index, 0.0f);
}

void LassoKeyReplaceIndex(int32_t index) {
  LassoStruct* l = LassoCurrent;
  if (!l || index < 0 || index >= l->NbKeys) return;
  copyCurrentInto(l, &l->Keys[index]);
}

int32_t LassoKeyRemoveIndex(int32_t index) {
  LassoStruct* l = LassoCurrent;
  if (!l || index < 0 || index >= l->NbKeys) return 0;
  freeShape(&l->Keys[index]);
  std::memmove(&l->Keys[index], &l->Keys[index + 1], sizeof(LassoKey) * size_t(l->NbKeys - index - 1));
  // The vacated slot's shape now belongs to the slot below it.
  l->Keys[l->NbKeys - 1] = LassoKey{0, 0.0f, nullptr, nullptr};
  --l->NbKeys;
  return 1;
}

int32_t LassoKeyRemoveTime(float time) {
  const int32_t index = LassoKeyShapeIndex(time);
  return index < 0 ? 0 : LassoKeyRemoveIndex(index);
}

void LassoKeyRemoveAll() {
  LassoStruct* l = LassoCurrent;
  if (!l) return;
  for (int32_t i = 0; i < l->NbKeys; ++i) freeShape(&l->Keys[i]);
  l->NbKeys = 0;
  l->Poly.NbPoints = 0;
}

void LassoScaleValues(float sx, float sy) {
  LassoStruct* l = LassoCurrent;
  if (!l) return;
  auto box = [&](LassoBox* b) {
    b->x1 *= sx, b->x2 *= sx;
    b->y1 *= sy, b->y2 *= sy;
  };
  auto poly = [&](LassoPoly* p) {
    for (int32_t j = 0; j < p->NbPoints; ++j) p->Points[j].x *= sx, p->Points[j].y *= sy;
  };
  if (l->Mode == LassoModeBox) {
    box(&l->Box);
    for (int32_t i = 0; i < l->NbKeys; ++i)
      if (l->Keys[i].Box) box(l->Keys[i].Box);
  } else {
    poly(&l->Poly);
    for (int32_t i = 0; i < l->NbKeys; ++i)
      if (l->Keys[i].Poly) poly(l->Keys[i].Poly);
  }
}

void LassoKeyMotionIndex(float position) {
  LassoStruct* l = LassoCurrent;
  if (!l || l->Mode != LassoModePoly) return;
  const int32_t n = l->NbKeys;
  if (n == 0) return;
  float u = position;
  if (u >= float(n)) u = float(n - 1);
  if (!(u >= 0)) u = 0;  // a position that is not a number takes the first key
  const int32_t i = int32_t(u);
  const float f = u - float(i);
  const LassoPoly* p0 = l->Keys[clampIndex(i - 1, n)].Poly;
  const LassoPoly* p1 = l->Keys[clampIndex(i, n)].Poly;
  const LassoPoly* p2 = l->Keys[clampIndex(i + 1, n)].Poly;
  const LassoPoly* p3 = l->Keys[clampIndex(i + 2, n)].Poly;
  if (u == float(i) || clampIndex(i + 1, n) == i) {
    LassoKeyMotionConstant(p1);
  } else if (l->Interp == 0) {
    LassoKeyMotionConstant(p1);
  } else if (l->Interp == 1) {
    const int32_t m = std::max(p1->NbPoints, p2->NbPoints);
    LassoKeyCopyAndExpand(&Scratch[0], p1, m);
    LassoKeyCopyAndExpand(&Scratch[1], p2, m);
    LassoKeyMotionLinear(&Scratch[0], &Scratch[1], f);
  } else if (l->Interp == 2) {
    const int32_t m = std::max(std::max(p0->NbPoints, p1->NbPoints), std::max(p2->NbPoints, p3->NbPoints));
    LassoKeyCopyAndExpand(&Scratch[0], p0, m);
    LassoKeyCopyAndExpand(&Scratch[1], p1, m);
    LassoKeyCopyAndExpand(&Scratch[2], p2, m);
    LassoKeyCopyAndExpand(&Scratch[3], p3, m);
    LassoKeyMotionCubic(&Scratch[0], &Scratch[1], &Scratch[2], &Scratch[3], f);
  }
  l->Modified = 1;
}

void LassoKeyMotionConstant(const LassoPoly* p) {
  if (LassoCurrent && p) LassoPolyCopy(&LassoCurrent->Poly, p);
}

void LassoKeyMotionLinear(const LassoPoly* a, const LassoPoly* b, float t) {
  LassoStruct* l = LassoCurrent;
  if (!l || !a || !b) return;
  const float s = float(1.0 - double(t));
  const int32_t n = std::min(a->NbPoints, b->NbPoints);
  for (int32_t j = 0; j < n; ++j) {
    l->Poly.Points[j].x = b->Points[j].x * t + a->Points[j].x * s;
    l->Poly.Points[j].y = b->Points[j].y * t + a->Points[j].y * s;
  }
  l->Poly.NbPoints = n;
}

void LassoKeyMotionCubic(const LassoPoly* p0, const LassoPoly* p1, const LassoPoly* p2, const LassoPoly* p3,
                         float t) {
  LassoStruct* l = LassoCurrent;
  if (!l || !p0 || !p1 || !p2 || !p3) return;
  if (p1 == p2) {
    LassoKeyMotionConstant(p1);
    return;
  }
  // Bernstein weights: (t^3, t^2, t, 1) times the cubic basis matrix.
  static const float Basis[4][4] = {{-1, 3, -3, 1}, {3, -6, 3, 0}, {-3, 3, 0, 0}, {1, 0, 0, 0}};
  const float T[4] = {t * t * t, t * t, t, 1.0f};
  float w[4];
  for (int k = 0; k < 4; ++k) w[k] = T[0] * Basis[0][k] + T[1] * Basis[1][k] + T[2] * Basis[2][k] + T[3] * Basis[3][k];
  // Control points lie 0.3 of the chord between the neighbouring keys beyond each end.
  auto blend = [&](float a, float b, float c, float d) {
    const float c1 = float(double(b) + 0.3 * double(c - a));
    const float c2 = float(double(c) + 0.3 * double(b - d));
    return w[0] * b + w[1] * c1 + w[2] * c2 + w[3] * c;
  };
  const int32_t n = std::min(std::min(p0->NbPoints, p1->NbPoints), std::min(p2->NbPoints, p3->NbPoints));
  for (int32_t j = 0; j < n; ++j) {
    const LassoPoint &a = p0->Points[j], &b = p1->Points[j], &c = p2->Points[j], &d = p3->Points[j];
    l->Poly.Points[j] = {blend(a.x, b.x, c.x, d.x), blend(a.y, b.y, c.y, d.y)};
  }
  l->Poly.NbPoints = n;
}

// Vertices are repeated, never blended, so that all shapes of one interpolation have the same
// count. One target vertex takes the first source vertex; an empty source gives an empty shape.
void LassoKeyCopyAndExpand(LassoPoly* dst, const LassoPoly* src, int32_t m) {
  if (!dst || !src) return;
  const int32_t n = src->NbPoints;
  m = m < 0 ? 0 : m > LassoMaxPoints ? LassoMaxPoints : m;
  if (n <= 0 || m == 0) {
    dst->NbPoints = 0;
    return;
  }
  if (m == 1) {
    dst->Points[0] = src->Points[0];
    dst->NbPoints = 1;
    return;
  }
  LassoPoint out[LassoMaxPoints];
  for (int32_t j = 0; j < m; ++j) {
    int32_t k = int32_t(float(j) / float(m - 1) * float(n - 1));
    k = clampIndex(k, n);
    out[j] = src->Points[k];
  }
  std::memcpy(dst->Points, out, sizeof(LassoPoint) * size_t(m));
  dst->NbPoints = m;
}

void LassoBoxCopy(LassoBox* dst, const LassoBox* src) {
  if (dst && src) *dst = *src;
}

void LassoPolyCopy(LassoPoly* dst, const LassoPoly* src) {
  if (dst && src && dst != src) std::memcpy(dst, src, sizeof(LassoPoly));
}

// ---- Files -------------------------------------------------------------------------------

void LassoSavePoly(FILE* file, const LassoPoly* poly) {
  ChPutString(file, "Poly");
  ChPutIntToken(file, "NbPoints", poly->NbPoints);
  ChIOIndent(file);
  for (int32_t j = 0; j < poly->NbPoints; ++j)
    std::fprintf(file, "%.3f %.3f ", double(poly->Points[j].x), double(poly->Points[j].y));
  std::fputs("\n", file);
}

void LassoSaveKey(FILE* file, const LassoKey* key) {
  static const LassoPoly Empty{};
  ChPutFloatToken(file, "Time", key->Time);
  LassoSavePoly(file, key->Poly ? key->Poly : &Empty);
}

namespace {

bool finitePoly(const LassoPoly* poly) {
  if (!poly) return true;
  for (int32_t j = 0; j < poly->NbPoints; ++j)
    if (!std::isfinite(poly->Points[j].x) || !std::isfinite(poly->Points[j].y)) return false;
  return true;
}

}  // namespace

int32_t LassoSave(const char* path) {
  const LassoStruct* l = LassoCurrent;
  if (!l || !path) return 0;
  // A vertex that is not finite (a blend or a rescale of keys near the float limit) would
  // write a file no load takes: the save is refused before anything is written.
  const int32_t keys = l->Mode == LassoModePoly ? l->NbKeys : 0;
  bool finite = finitePoly(&l->Poly);
  for (int32_t i = 0; i < keys && finite; ++i) finite = finitePoly(l->Keys[i].Poly);
  if (!finite) {
    errno = EINVAL;  // the reason the save's error shows, not a stale one
    return 0;
  }
  // Made without following a link, its owner and mode set on the open descriptor.
  FILE* file = LibraryCreateFile(path);
  if (!file) return 0;
  ChSetIndentOffset(0);
  ChPutBooleanToken(file, "Active", l->Active);
  ChPutIntToken(file, "ColorIndex", l->ColorIndex);
  ChPutBooleanToken(file, "HandleOn", l->HandleOn);
  ChPutFloatToken(file, "HandleSize", l->HandleSize);
  ChPutBooleanToken(file, "FeatherOn", l->FeatherOn);
  ChPutIntToken(file, "FeatherSize", l->FeatherSize);
  ChPutBooleanToken(file, "Visible", l->Visible);
  ChPutIntToken(file, "Interp", l->Interp);
  // The file holds polygon keys only: a box lasso's keys are not written.
  ChPutIntToken(file, "Keys", keys);
  for (int32_t i = 0; i < keys; ++i) LassoSaveKey(file, &l->Keys[i]);
  ChPutIntToken(file, "Mode", l->Mode);
  ChPutString(file, "CurrentPoly");
  LassoSavePoly(file, &l->Poly);
  ChPutString(file, "End");
  return LibraryCloseFile(file) ? 1 : 0;
}

// The block is read whole before it replaces the polygon, so a bad block changes nothing. A
// coordinate that is not finite fails the block: no shape is drawn or edited through one.
int32_t LassoLoadPoly(FILE* file, LassoPoly* poly) {
  char word[64];
  if (!ChGetString(file, word)) return 0;  // "Poly", not compared
  int32_t n = 0;
  if (!ChGetIntToken(file, "NbPoints", &n) || n < 0 || n > LassoMaxPoints) return 0;
  LassoPoly read{};
  for (int32_t j = 0; j < n; ++j) {
    LassoPoint& v = read.Points[j];
    if (!ChGetFloat(file, &v.x) || !ChGetFloat(file, &v.y) || !std::isfinite(v.x) || !std::isfinite(v.y)) return 0;
  }
  read.NbPoints = n;
  LassoPolyCopy(poly, &read);
  return 1;
}

int32_t LassoLoadKey(FILE* file) {
  LassoStruct* l = LassoCurrent;
  float time = 0;
  if (!l || !ChGetFloatToken(file, "Time", &time)) return 0;
  if (!LassoLoadPoly(file, &l->Poly)) return 0;
  // A box lasso's keys own boxes: the file's polygons are read past and not kept.
  if (l->Mode != LassoModePoly) return 1;
  if (l->NbKeys >= LassoMaxKeys) return 0;
  openSlot(l, l->NbKeys, time);
  return 1;
}

int32_t LassoLoadAll(FILE* file) {
  LassoStruct* l = LassoCurrent;
  if (!l) return 0;
  char word[64];
  for (;;) {
    if (!ChGetString(file, word)) return 0;
    int32_t value = 0;
    switch (ChTokenParse(Keywords, word)) {
      case kActive:
        if (!ChGetBoolean(file, &l->Active)) return 0;
        break;
      case kHandleOn:
        if (!ChGetBoolean(file, &l->HandleOn)) return 0;
        break;
      case kFeatherOn:
        if (!ChGetBoolean(file, &l->FeatherOn)) return 0;
        break;
      case kVisible:
        if (!ChGetBoolean(file, &l->Visible)) return 0;
        break;
      case kColorIndex:
        if (!ChGetInt(file, &l->ColorIndex)) return 0;
        break;
      // Held to what the keyer's menu sets: a negative width turned the soft edge outside the
      // outline into a hard one, and an unknown interpolation kind stopped the shape between
      // its keys.
      case kFeatherSize:
        if (!ChGetInt(file, &value)) return 0;
        l->FeatherSize = std::clamp<int32_t>(value, 0, LassoFeatherMax);
        break;
      case kInterp:
        if (!ChGetInt(file, &value)) return 0;
        if (value >= 0 && value < LassoInterpKinds) l->Interp = value;
        break;
      case kMode:
        // The mode is fixed at allocation: the lasso's keys own shapes of its own mode.
        if (!ChGetInt(file, &value)) return 0;
        break;
      case kHandleSize:
        if (!ChGetFloat(file, &l->HandleSize)) return 0;
        break;
      case kKeys:
        if (!ChGetInt(file, &value)) return 0;
        for (int32_t i = 0; i < value; ++i)
          if (!LassoLoadKey(file)) return 0;
        break;
      case kCurrentPoly:
        if (!LassoLoadPoly(file, &l->Poly)) return 0;
        break;
      case kEnd:
        return 1;
      default:  // "Poly", "NbPoints", "Used" and "Time" at top level, and unknown words
        return 0;
    }
  }
}

// 1 only when the file read to its end; one that stops part way keeps the values read so far.
int32_t LassoLoad(const char* path) {
  if (!LassoCurrent || !path) return 0;
  FILE* file = std::fopen(path, "r");
  if (!file) return 0;
  const int32_t whole = LassoLoadAll(file);
  std::fclose(file);
  return whole;
}

// The lasso read starts as the current one with no keys and no shape, as a load into the
// current lasso after LassoKeyRemoveAll would: the file's settings replace its own.
LassoStruct* LassoLoadWhole(const char* path) {
  LassoStruct* const current = LassoCurrent;
  if (!current || !path) return nullptr;
  auto* read = new LassoStruct(*current);
  for (LassoKey& key : read->Keys) key = LassoKey{0, 0.0f, nullptr, nullptr};
  read->NbKeys = 0;
  read->Poly.NbPoints = 0;
  LassoCurrent = read;
  const int32_t whole = LassoLoad(path);
  LassoCurrent = current;
  if (!whole) LassoDeallocate(&read);
  return read;
}

void LassoTake(LassoStruct** from) {
  LassoStruct* l = LassoCurrent;
  if (!l || !from || !*from || *from == l) return;
  LassoStruct* s = *from;
  LassoKeyRemoveAll();
  l->Active = s->Active;
  l->ColorIndex = s->ColorIndex;
  l->HandleOn = s->HandleOn;
  l->HandleSize = s->HandleSize;
  l->FeatherOn = s->FeatherOn;
  l->FeatherSize = s->FeatherSize;
  l->Visible = s->Visible;
  l->Interp = s->Interp;
  // The shapes change owner: `from` is freed without them.
  std::memcpy(l->Keys, s->Keys, sizeof(LassoKey) * size_t(s->NbKeys));
  l->NbKeys = s->NbKeys;
  for (int32_t i = 0; i < s->NbKeys; ++i) s->Keys[i] = LassoKey{0, 0.0f, nullptr, nullptr};
  s->NbKeys = 0;
  LassoPolyCopy(&l->Poly, &s->Poly);
  LassoDeallocate(from);
}
