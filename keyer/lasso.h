// Lassos: animated garbage-mask shapes over the keyer's viewer, either an axis-aligned box or a
// closed polygon in image pixels, with up to 1024 time keys. Every operation but allocation and
// disposal acts on the current lasso (LassoCurrent); a caller that works on two lassos selects
// one with LassoSet before each group of calls. The outline is drawn in the pop-up planes; the
// filled mask, with an optional soft edge, is drawn by the graphics hardware off screen and
// read back into a frame-size buffer.
#pragma once

#include <cstdint>
#include <cstdio>

constexpr int32_t LassoMaxPoints = 255;
constexpr int32_t LassoMaxKeys = 1024;
// The widest feather the keyer sets, and the interpolation kinds (constant, linear, cubic).
constexpr int32_t LassoFeatherMax = 100, LassoInterpKinds = 3;
constexpr int32_t LassoModeBox = 0;
constexpr int32_t LassoModePoly = 1;
constexpr int16_t LassoBoxPickName = 5;
constexpr int16_t LassoPolyPickName = 6;
constexpr int32_t LassoHandleTolerance = 12;  // image pixels, both axes
constexpr int16_t LassoDragCursor = 25;
constexpr int16_t LassoNormalCursor = 1;

struct LassoBox {
  float x1, y1, x2, y2;
};

struct LassoPoint {
  float x, y;
};

// Fixed size, so that copying a shape is one block copy.
struct LassoPoly {
  int32_t NbPoints;
  LassoPoint Points[LassoMaxPoints];
};

struct LassoKey {
  int32_t Used;
  float Time;
  LassoBox* Box;    // owned, box-mode lassos
  LassoPoly* Poly;  // owned, polygon-mode lassos
};

struct LassoStruct {
  int32_t Active;
  int32_t ColorIndex;
  int32_t HandleOn;
  float HandleSize;
  int32_t FeatherOn;
  int32_t FeatherSize;
  void (*DrawCallBack)();
  void (*VariablesCallBack)();
  int32_t Visible;
  int32_t Interp;  // 0 constant, 1 linear, 2 cubic
  int32_t NbKeys;
  LassoKey Keys[LassoMaxKeys];
  int32_t Modified;
  int32_t Mode;  // fixed at allocation
  LassoBox Box;
  LassoPoly Poly;
};

extern LassoStruct* LassoCurrent;

// Life, selection and settings.
LassoStruct* LassoAllocate(int32_t mode);
void LassoDeallocate(LassoStruct** lasso);
void LassoSet(LassoStruct* lasso);
void LassoSetActive(int32_t on);
void LassoSetHandles(int32_t on);
void LassoSetDrawCallBack(void (*fn)());
void LassoSetVariablesCallBack(void (*fn)());
void LassoCallDrawCallBack();
void LassoCallVariablesCallBack();
void LassoDefaultVariables();
void LassoSetFeather(int32_t on, float width);
void LassoGetFeather(int32_t* on, float* width);
void LassoSetModified(int32_t modified);
int32_t LassoIsModified();
void LassoKeyInterp(int32_t kind);
uint16_t LassoGetKeyInterp();

// Keys.
void LassoKeyInit();
void LassoKeyUnInit(LassoStruct* lasso);
int32_t LassoKeyShapeIndex(float time);
int32_t LassoKeyNextShapeIndex(float time);
int32_t LassoKeyAdd(float time);
void LassoKeyBeforeIndex(int32_t index);
void LassoKeyReplaceIndex(int32_t index);
int32_t LassoKeyRemoveIndex(int32_t index);
int32_t LassoKeyRemoveTime(float time);
void LassoKeyRemoveAll();
void LassoScaleValues(float sx, float sy);
void LassoKeyMotionIndex(float position);
void LassoKeyMotionConstant(const LassoPoly* p);
void LassoKeyMotionLinear(const LassoPoly* a, const LassoPoly* b, float t);
void LassoKeyMotionCubic(const LassoPoly* p0, const LassoPoly* p1, const LassoPoly* p2,
                         const LassoPoly* p3, float t);
void LassoKeyCopyAndExpand(LassoPoly* dst, const LassoPoly* src, int32_t m);
void LassoBoxCopy(LassoBox* dst, const LassoBox* src);
void LassoPolyCopy(LassoPoly* dst, const LassoPoly* src);

// Lasso files: text through the channel library's token writer and reader.
int32_t LassoSave(const char* path);
int32_t LassoLoad(const char* path);
int32_t LassoLoadAll(FILE* file);
// A file read whole apart from the current lasso, so that one cut short changes nothing: a
// new lasso with the current one's mode and settings and the file's keys, shape and settings
// when the file read to its end, null otherwise. The current lasso stays current.
LassoStruct* LassoLoadWhole(const char* path);
// The keys, shape and settings of `*from` replace the current lasso's, whose keys are freed;
// the current lasso keeps its mode and callbacks, and `*from` is freed.
void LassoTake(LassoStruct** from);
void LassoSavePoly(FILE* file, const LassoPoly* poly);
int32_t LassoLoadPoly(FILE* file, LassoPoly* poly);
void LassoSaveKey(FILE* file, const LassoKey* key);
int32_t LassoLoadKey(FILE* file);

// Drawing in the pop-up planes and filled rendering. Colours of the render are packed RGB.
void LassoDraw(int32_t force);
void LassoDefaultDraw();
void LassoClear();
void LassoBoxDraw();
void LassoPolyDraw();
void LassoBoxDrawOutline();
void LassoPolyDrawOutline();
void LassoRenderFilled(uint32_t fill, uint32_t background);
void LassoBoxRender(uint32_t fill, uint32_t background);
void LassoPolyRender(uint32_t fill, uint32_t background);
void LassoSetViewport(int32_t tile);
void LassoRenderTile(void* buffer, uint32_t fill, uint32_t background, int32_t tile, int32_t bits);
void LassoRender(void* buffer, uint32_t fill, uint32_t background, int32_t bits);
void GetWindowCoord(float x, float y, int16_t* wx, int16_t* wy);

// Interactive editing with the pen over the current viewer.
int32_t LassoHandle();
int32_t LassoHandleNew();
int32_t LassoHandleBox();
int32_t LassoHandlePoly();
void LassoBoxTrace();
void LassoPolyTrace();
void LassoPolyAddPoint();
int32_t LassoHandlePick(int32_t x, int32_t y);
int32_t LassoOutlinePick();
void LassoOutlineTranslate();
void LassoMoveHandle(float* x, float* y);
void LassoBoxClampToImage();
void LassoBoxSetX1(int32_t value);
void LassoBoxSetY1(int32_t value);
void LassoBoxSetX2(int32_t value);
void LassoBoxSetY2(int32_t value);
int32_t LassoBoxGetX1();
int32_t LassoBoxGetY1();
int32_t LassoBoxGetX2();
int32_t LassoBoxGetY2();
void LassoBoxSetCoordinates(int32_t x1, int32_t y1, int32_t x2, int32_t y2);
int32_t LassoBoxGetImageCoordinates(int32_t* x1, int32_t* y1, int32_t* x2, int32_t* y2);
