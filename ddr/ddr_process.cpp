/*
 * Forwards each announcement synchronously to its hook in one shared table.
 */
#include "ddr/ddr_process.h"

DdrProcessWatchers DdrProcessWatch;

int32_t DdrProcessBegin() {
  if (DdrProcessWatch.Begin) DdrProcessWatch.Begin();
  return 0;
}

void DdrProcessRecordFrame(void* buffer, int32_t frame) {
  // The hook receives the caller's own buffer pointer, not a copy.
  if (DdrProcessWatch.RecordFrame) DdrProcessWatch.RecordFrame(buffer, frame);
}

void DdrProcessEnd(int32_t flag, int32_t frames) {
  if (DdrProcessWatch.End) DdrProcessWatch.End(flag, frames);
}
