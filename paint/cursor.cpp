#include "paint/cursor.h"

int32_t PaintCursor = 0;

void RemovePaintCursor() {
  if (!PaintCursor) return;
  PaintCursor = 0;
}
