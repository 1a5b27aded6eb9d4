#include "paint/stroke_update.h"

#include "paint/modes.h"
#include "paint/stroke_args.h"
#include "paint/stroke_list.h"

void p_doUpdateStroke(int32_t code, int32_t selectedOnly) {
  p_clearSaveStrokeState(paintStrokes);
  for (PaintStroke* s = paintStrokes; s; s = s->next)
    if (!selectedOnly || s->selected == 1) p_saveStrokeState(s);
  PaintStrokeArgs args{};
  p_loadStrokeArgs(&args);
  args.code = code;
  p_updateStrokeArgs(selectedOnly, paintStrokes, &args);
}

void p_updateStroke(int32_t code, int32_t, int32_t selectedOnly, int32_t) {
  if (!paintStrokes) return;
  p_doUpdateStroke(code, selectedOnly);
}
