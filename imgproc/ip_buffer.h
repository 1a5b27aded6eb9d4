// The working buffers that the frame-buffer memory reserves and the kernels, the shell's
// viewers and file library, and the frame front end share. The memory points them at its
// pinned blocks when it reserves them; until then they are null and their users draw or
// make nothing with them.
#pragma once

#include <cstdint>

// Scratch frame buffer of at least FrameByteSize bytes: one user at a time.
extern void* IP_Buffer;
// The proxy picture buffer of ProxyBufferSize bytes, used by the main process only.
extern void* ProxyBuffer;
// Bytes a proxy picture may take; the file library raises it at its start-up.
extern int32_t ProxyBufferSize;
