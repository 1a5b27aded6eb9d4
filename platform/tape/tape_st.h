// The Linux st driver's side of the tape layer, kept apart so that the system's mtio names
// never meet the layer's own.
#pragma once

#include <cstdint>

// Each returns 0, or -1 with errno.
int StBlockLimits(int fd, int32_t* minBlock, int32_t* maxBlock);
int StSetBlock(int fd, int32_t blockSize);
// op is the layer's operation code (MTFSF ... MTSEEK).
int StOperation(int fd, short op, int32_t count);
