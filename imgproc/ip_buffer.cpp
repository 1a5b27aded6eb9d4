/*
 * Defines the shared buffer pointers and proxy size, allocating nothing itself.
 */
#include "imgproc/ip_buffer.h"

void* IP_Buffer = nullptr;
void* ProxyBuffer = nullptr;
int32_t ProxyBufferSize = 0;
