#include "ddr/ddr_process.h"

int32_t DdrProcessBegin() { return 0; }
void DdrProcessRecordFrame(void*, int32_t) {}
void DdrProcessEnd(int32_t, int32_t) {}
