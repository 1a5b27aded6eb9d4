// Gradients: a short ordered list of colour points drawn as a linear or circular colour ramp
// over an area of the paint window. The allocating operations answer GradientOk or
// GradientNoMemory, the finding ones GradientFound or GradientNotFound. A missing gradient or
// point, and drawing 254 or more points, is a caller error that stops the program.
#pragma once

#include <cstdint>

struct GradientPoint {
  float x = 0, y = 0;    // image coordinates of the paint frame
  uint32_t colour = 0;   // packed: red in bits 0-7, green 8-15, blue 16-23
  GradientPoint* next = nullptr;
  GradientPoint* prev = nullptr;
};

struct Gradient {
  GradientPoint* first = nullptr;
  GradientPoint* last = nullptr;
  GradientPoint* current = nullptr;  // the point last added or inserted
  int32_t size = 0;
  int32_t type = 1;  // GRADIENT_OFF, GRADIENT_LINEAR or GRADIENT_CIRCULAR
};

constexpr int32_t GRADIENT_OFF = 0, GRADIENT_LINEAR = 1, GRADIENT_CIRCULAR = 2;
constexpr int32_t GradientOk = 3, GradientNoMemory = 0;
constexpr int32_t GradientFound = 2, GradientNotFound = 1;
constexpr int32_t GradientMaxDrawnPoints = 253;

int32_t GradientNew(Gradient** gradient);
void GradientInit(Gradient* gradient);
int32_t GradientNewPoint(GradientPoint** point, float x, float y, uint32_t colour);
int32_t GradientAddLast(Gradient* gradient, float x, float y, uint32_t colour);
int32_t GradientAddFirst(Gradient* gradient, float x, float y, uint32_t colour);
int32_t GradientInsertAfter(Gradient* gradient, GradientPoint* point, float x, float y,
                            uint32_t colour);
int32_t GradientInsertBefore(Gradient* gradient, GradientPoint* point, float x, float y,
                             uint32_t colour);
// Removing from an empty gradient does nothing; with Debug set it aborts.
void GradientRemoveFirst(Gradient* gradient);
void GradientRemoveLast(Gradient* gradient);
// Unlinks and frees *point and clears it; a middle point that was current makes the first
// point current.
void GradientDeletePoint(Gradient* gradient, GradientPoint** point);
void GradientDeleteAllPoints(Gradient* gradient);
void GradientDelete(Gradient** gradient);
// A new gradient with copies of every point in order and the same type; on running out of
// memory nothing is left allocated and *copy is null.
int32_t GradientDuplicate(const Gradient* gradient, Gradient** copy);
// The first point at exactly (x, y), or none.
int32_t GradientFindPoint(const Gradient* gradient, float x, float y, GradientPoint** point);
// The point at index from 0; none for a negative index or one past the end.
int32_t GradientFindNthPoint(const Gradient* gradient, int32_t index, GradientPoint** point);

// Draw the ramp over the image area (x0, y0) .. (x1, y1) seen at the zoom and pan, under the
// current graphics matrix, as Gouraud-shaded quad strips; type 1 linear, 2 circular.
void GradientDraw(const Gradient* gradient, float x0, float y0, float x1, float y1, int32_t zoom,
                  int32_t panX, int32_t panY);
void GradientDrawQuad(const Gradient* gradient, float x0, float y0, float x1, float y1,
                      int32_t zoom, int32_t panX, int32_t panY);
void GradientDrawCircle(const Gradient* gradient, float x0, float y0, float x1, float y1,
                        int32_t zoom, int32_t panX, int32_t panY);
void GradientPrintData(const Gradient* gradient, float x0, float y0, float x1, float y1,
                       int32_t zoom, int32_t panX, int32_t panY);
