// Stroke text of geometry and auto-paint files and of the paint geometry the Action module
// imports: whatever is read is written back whole, and that text reads back as as many strokes.
#include <cstdio>
#include <cstdlib>

#include "paint/stroke_list.h"
#include "paint/stroke_text.h"
#include "tests/fuzz/fuzz.h"
#include "tests/fuzz/fuzz_paint.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  PaintStrokeTextHeader header;
  PaintStroke* list = FuzzReadStrokes(data, size, &header);

  char* text = nullptr;
  size_t length = 0;
  FILE* out = open_memstream(&text, &length);
  if (!p_writeStrokes(out, list)) FuzzFail("writing to memory failed");
  std::fclose(out);
  FILE* again = fmemopen(text, length, "r");
  PaintStroke* reread = nullptr;
  if (again) {
    if (p_readStrokes(again, &reread, &header) != 1) FuzzFail("the written text does not read");
    std::fclose(again);
    if (p_countStrokes(reread, 1) != p_countStrokes(list, 1))
      FuzzFail("the written text reads as another number of strokes");
  } else if (list) {
    FuzzFail("a list wrote an empty text");
  }
  std::free(text);
  p_disposeAllStrokes(&reread, 0);
  p_disposeAllStrokes(&list, 0);
  return 0;
}
