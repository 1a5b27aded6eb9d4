/*
 * Sizes, allocates, pins and hands out the program's frame buffers, along with the proxy, palette,
 * accumulator and pixel row buffers. MemoryInit allocates whatever is still null. For the frame
 * block it has MemoryExtraInit settle the buffer count from the system's memory figures, waits for
 * MemoryBlockSize, then allocates one block and carves it into named and auxiliary buffers.
 * MemoryReInit drops what no longer fits the current geometry and runs MemoryInit again. The same
 * memory figures feed the menu display, and the configuration handlers must run before the first
 * MemoryInit to influence the count.
 */
#include "frames/memory.h"

#include <malloc.h>
#include <spawn.h>
#include <sys/mman.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "imgproc/ip.h"
#include "platform/irisgl/gl.h"
#include "platform/process/process.h"
#include "base/error.h"
#include "base/eval.h"
#include "base/home.h"
#include "base/message.h"
#include "shell/graphics.h"
#include "shell/library.h"
#include "shell/menu_dispatch.h"
#include "shell/menu_draw.h"
#include "zevezazave/frameGeometry.h"
#include "zevezazave/frameStore.h"

extern char** environ;

namespace {
constexpr uint64_t LargePageSize = uint64_t(2) << 20;
}  // namespace

// Named buffers plus auxiliary ones. The unnamed slot at the start of the block is not counted, so
// size calculations use this number plus one.
int16_t MemoryTotalBuffers = MemoryNamedBuffers;
int16_t MemoryAuxBuffers = 0;
float MemoryReserved = 0.0f;
float MemoryHogFraction = 0.35f;
uint64_t MemoryBufferSize = 0;
// Zero means the buffer count is not decided yet. MemoryInit waits on this value, so
// MemoryExtraInit may set it only after the counts are final.
std::atomic<uint64_t> MemoryBlockSize{0};
uint64_t MemoryMpinTotal = 0;
uint64_t MemoryKernel = 0;
// All in megabytes. The 128 stands until MemoryUsageGet has read a total, and MemoryMallocIO
// measures its pin limit against it.
float MemoryPhysical = 128.0f, MemoryFreeMb = 0.0f, MemoryMain = 0.0f, MemoryKernelMb = 0.0f;

uint8_t *FrameA = nullptr, *FrameB = nullptr, *FrameC = nullptr, *FrameD = nullptr, *FrameE = nullptr,
        *FrameF = nullptr, *FrameG = nullptr, *FrameH = nullptr, *FrameI = nullptr, *FrameJ = nullptr,
        *FrameK = nullptr, *FrameL = nullptr, *FrameM = nullptr, *FrameN = nullptr, *FrameO = nullptr,
        *FrameP = nullptr, *FrameQ = nullptr;
// Second names for FrameL and FrameO, set in carveBlock. They own no memory, and a write through
// one changes the other.
uint8_t *FrameVertice = nullptr, *FrameNormal = nullptr;
uint8_t** FrameBuffers = nullptr;
int32_t* FrameBuffersUsed = nullptr;
int32_t* FrameBuffersFrameA = nullptr;
int32_t* FrameBuffersFrameB = nullptr;
uint8_t* Palette_Buffer = nullptr;
int16_t *MemoryRedBuffer = nullptr, *MemoryGreenBuffer = nullptr, *MemoryBlueBuffer = nullptr,
        *MemoryAlphaBuffer = nullptr;
int32_t* MemoryDataBuffer = nullptr;

const char* MemoryInfoPath = "/proc/meminfo";
const char* MemoryProcessPath = "/proc/self/statm";
const char* MemoryTuningFiles[2] = {"/var/sysgen/stune", "/var/sysgen/mtune/kernel"};

int32_t MemoryKeywordRead = 0;

namespace {

// The size ProxyBuffer was allocated with. ProxyBufferSize may have changed by the time the buffer
// is freed, so the free and the comparison in MemoryReInit use this copy.
uint64_t SavedProxySize = 0;
// The block's allocation holds the block and a margin after the last buffer: the second
// half of a saved buffer is a whole frame's transfer and reaches past the buffer's end.
uint64_t BlockAllocated = 0;
uint64_t AcbufSize = 0;
// True only when MemoryInit allocated the accumulator. A pointer that came from elsewhere is
// forgotten by freeAcbuf but not freed.
bool AcbufOwned = false;

// The real-memory record, in pages, as the diagnostics print it.
struct RealMemory {
  int64_t freemem, availsmem, availrmem, bufmem, physmem, dchunkpages, pmapmem, strmem, chunkpages,
      dpages;
} Rm{};

// The order here is the order in the block: FrameA starts one buffer size in, FrameB two, and so
// on.
uint8_t** const NamedBuffers[MemoryNamedBuffers] = {
    &FrameA, &FrameB, &FrameC, &FrameD, &FrameE, &FrameF, &FrameG, &FrameH, &FrameI,
    &FrameJ, &FrameK, &FrameL, &FrameM, &FrameN, &FrameO, &FrameP, &FrameQ};

constexpr double Mb = 1048576.0;

// Rounds up to whole pages. With 4096-byte pages 4097 becomes 8192, while 4096 and 0 stay as they
// are.
uint64_t pageRound(uint64_t n) {
  uint64_t p = uint64_t(getpagesize());
  return (n + p - 1) / p * p;
}

// The pool buffer size the current geometry needs, with the debug adjustment: a buffer of
// whole megabytes grows by 128 bytes so that consecutive buffers do not share cache sets.
uint64_t wantedBufferSize() {
  // The step through uint32_t keeps a negative 32-bit value from being sign-extended into an
  // enormous 64-bit size.
  uint64_t size = uint64_t(uint32_t(FramePageSize));
  if (Debug && (size & 0xFFFFF) == 0) size += 128;
  return size;
}

bool acbufWanted() { return GraphicsAcbuf == 0 || GraphicsMultiSamples != 0; }

// Takes the pointer by reference so that it ends up null. Freeing a null row is harmless, which
// lets the row allocators call the free functions first without a test.
void freeRow(int16_t*& row) {
  std::free(row);
  row = nullptr;
}

// The four pool arrays, MemoryTotalBuffers entries each.
void freePoolArrays() {
  std::free(FrameBuffers);
  std::free(FrameBuffersUsed);
  std::free(FrameBuffersFrameA);
  std::free(FrameBuffersFrameB);
  FrameBuffers = nullptr;
  FrameBuffersUsed = FrameBuffersFrameA = FrameBuffersFrameB = nullptr;
}

void freeAcbuf() {
  if (AcbufOwned) std::free(IP_AcbufBuffer);
  IP_AcbufBuffer = nullptr;
  AcbufOwned = false;
  AcbufSize = 0;
}

// The free needs BlockAllocated, so that is cleared afterwards. The named pointers point into the
// block and are nulled with it.
void releaseBlock() {
  if (IP_Buffer) MemoryFreeIO(IP_Buffer, BlockAllocated);
  IP_Buffer = nullptr;
  BlockAllocated = 0;
  MemoryBlockSize.store(0);
  for (uint8_t** b : NamedBuffers) *b = nullptr;
  FrameVertice = FrameNormal = nullptr;
}

// Needs IP_Buffer, MemoryBufferSize and MemoryTotalBuffers in their final state. Slot 0 of the
// block stays unnamed, pool entry i starts at (i + 1) * size, and the last of n buffers ends at (n
// + 1) * size, which is exactly MemoryBlockSize.
void carveBlock() {
  const uint64_t size = MemoryBufferSize;
  const size_t n = size_t(MemoryTotalBuffers);
  FrameBuffers = static_cast<uint8_t**>(std::calloc(n, sizeof(uint8_t*)));
  // The zeros from calloc mark every buffer as free.
  FrameBuffersUsed = static_cast<int32_t*>(std::calloc(n, sizeof(int32_t)));
  FrameBuffersFrameA = static_cast<int32_t*>(std::calloc(n, sizeof(int32_t)));
  FrameBuffersFrameB = static_cast<int32_t*>(std::calloc(n, sizeof(int32_t)));
  if (!FrameBuffers || !FrameBuffersUsed || !FrameBuffersFrameA || !FrameBuffersFrameB) {
    freePoolArrays();
    ErrorFatal(80);
  }
  for (int i = 0; i < MemoryNamedBuffers; ++i) *NamedBuffers[i] = static_cast<uint8_t*>(IP_Buffer) + uint64_t(i + 1) * size;
  FrameVertice = FrameL;
  FrameNormal = FrameO;
  // The first entries repeat the named buffers. Each auxiliary entry lies one size past its
  // predecessor, so the loop must run upwards.
  for (size_t i = 0; i < n; ++i)
    FrameBuffers[i] = i < size_t(MemoryNamedBuffers) ? *NamedBuffers[i] : FrameBuffers[i - 1] + size;
}

// This process's size in bytes: the first figure of the process record, in pages.
uint64_t processSize() {
  // A record that can't be read gives 0, and MemoryExtraInit then takes nothing off for the
  // process.
  FILE* f = std::fopen(MemoryProcessPath, "r");
  if (!f) return 0;
  unsigned long long pages = 0;
  if (std::fscanf(f, "%llu", &pages) != 1) pages = 0;
  std::fclose(f);
  return uint64_t(pages) * uint64_t(getpagesize());
}

}  // namespace

const ConfigCommand MemoryConfigCommands[] = {
    {"Memory", 1, 0, MemorySetBuffers},
    {"MemoryReserved", 1, 0, MemorySetReserved},
    {nullptr, 0, 0, nullptr},
};

int MemoryConfig(const char* line) { return ConfigParseCommands(line, MemoryConfigCommands); }

void MemorySetBuffers() {
  // The count must keep the pool's total a short: a negative or huge one is refused whole.
  const float count = EvalFloat[1];
  const int most = INT16_MAX - MemoryTotalBuffers;
  // Written as a negated range so that a NaN, which fails both comparisons, is refused too. A
  // fraction passes and is cut off below: 3.7 gives 3 buffers.
  if (!(count >= 0.0f && count < float(most + 1))) {
    std::fprintf(stderr, "Memory: %g auxiliary buffers is outside 0 to %d\nNot Using MEMORY token\n",
                 double(count), most);
    return;
  }
  MemoryAuxBuffers = int16_t(count);
  MemoryTotalBuffers = int16_t(MemoryTotalBuffers + MemoryAuxBuffers);
  // Makes MemoryExtraInit check that this count fits instead of working one out from the reserve.
  MemoryKeywordRead = 1;
  std::printf("MEMORY     : %d Auxilary Buffers\n", MemoryAuxBuffers);
}

void MemorySetReserved() {
  // Megabytes a process may ever see: a negative, larger or no number is refused.
  const float reserved = EvalFloat[1];
  // The upper limit is 2^30 MB, or 2^50 bytes, so the conversion to int64_t in MemoryExtraInit
  // can't overflow. NaN fails the range and is refused.
  if (!(reserved >= 0.0f && reserved <= 1073741824.0f)) {
    std::fprintf(stderr, "Memory: %g MB reserved is outside 0 to 1073741824\nNot Using MEMORYRESERVED token\n",
                 double(reserved));
    return;
  }
  MemoryReserved = reserved;
  std::printf("MEMORY     : %.2fMb Reserved Memory\n", double(MemoryReserved));
}

// The figure rows hold the addresses of the same floats that MemoryUsage passes to MenuUpdate, so
// the two lists have to change together.
MenuFunctionRecord MemoryMenuFunctions[] = {
    {"MemoryUsage", 16, 2, nullptr, MemoryUsage, nullptr, 0, MemoryUsageDisplay, MenuPickRect, nullptr},
    {"PhysicalMemory", 1024, 34, &MemoryPhysical, nullptr, nullptr, 0, nullptr, MenuPickRect, nullptr},
    {"MainMemory", 1024, 34, &MemoryMain, nullptr, nullptr, 0, nullptr, MenuPickRect, nullptr},
    {"KernelMemory", 1024, 34, &MemoryKernelMb, nullptr, nullptr, 0, nullptr, MenuPickRect, nullptr},
    {"FreeMemory", 1024, 34, &MemoryFreeMb, nullptr, nullptr, 0, nullptr, MenuPickRect, nullptr},
    {"Diagnostics", 16, 666, nullptr, Diagnostics, nullptr, 0, nullptr, MenuPickRect, nullptr},
    {"DiagnosticsExit", 16, 666, nullptr, DiagnosticsExit, nullptr, 0, nullptr, MenuPickRect, nullptr},
    MENU_TABLE_END,
};

// Each buffer is allocated only while its pointer is null, so a repeated call fills gaps and
// leaves the rest alone. The frame geometry must be set beforehand, since the sizes come from it.
void MemoryInit() {
  MessageDisplay(20);
  if (!ProxyBuffer) {
    SavedProxySize = uint64_t(uint32_t(ProxyBufferSize));
    ProxyBuffer = MemoryMallocIO(SavedProxySize);
    // The proxy slot is written whole, and the proxy computation leaves bytes of it as it
    // finds them: they go to the disk as zeros, never as whatever the heap held.
    std::memset(ProxyBuffer, 0, size_t(SavedProxySize));
  }
  if (!Palette_Buffer) {
    int block = GetDiskBlockSize();
    // Room for 512 disk blocks. If no block size is reported, 512 bytes is assumed, which makes
    // 262144 bytes.
    const size_t bytes = size_t(block > 0 ? block : 512) * 512;
    Palette_Buffer = static_cast<uint8_t*>(MemoryMalloc(bytes));
    // Without a palette file the boxes and the area start black, never with what the heap held.
    if (Palette_Buffer) std::memset(Palette_Buffer, 0, bytes);
  }
  if (acbufWanted() && !IP_AcbufBuffer) {
    // The software accumulator keeps four 32-bit sums a pixel.
    AcbufSize = uint64_t(uint32_t(FrameBufferSize)) * 4;
    IP_AcbufBuffer = static_cast<int32_t*>(MemoryMalloc(size_t(AcbufSize)));
    AcbufOwned = true;
  }
  if (IP_Buffer) return;

  // Must be cleared before the sizing starts, or the wait below would end at once on the size of
  // an earlier block.
  MemoryBlockSize.store(0);
  // Set ahead of MemoryExtraInit, which computes the count and the block size from it.
  MemoryBufferSize = wantedBufferSize();
  pid_t child = sproc(MemoryExtraInit, 0xFFFFFF, nullptr);
  if (child < 0) {
    // Without a child the sizing runs right here and has stored the block size when it returns, so
    // no wait is needed. With a child, the parent reads the results from globals, which therefore
    // have to be shared between the two.
    MemoryExtraInit(nullptr);
  } else {
    while (MemoryBlockSize.load(std::memory_order_acquire) == 0) sginap(30);
    int status = 0;
    ProcessWaitpid(child, &status, 0);
  }
  // The acquire pairs with the release store in MemoryExtraInit, so carveBlock sees the buffer
  // count that belongs to this size.
  const uint64_t block = MemoryBlockSize.load(std::memory_order_acquire);
  // The margin is half a buffer rounded up to pages. It is left out of MemoryBlockSize, which lets
  // MemoryReInit compare that with the plain product of count and size.
  BlockAllocated = block + pageRound(MemoryBufferSize / 2);
  IP_Buffer = MemoryMallocIO(BlockAllocated);
  // Arrays left from an earlier block go first, because carveBlock overwrites their pointers.
  freePoolArrays();
  carveBlock();
}

// Only frees and nulls what has the wrong size; the MemoryInit call at the end allocates the
// replacements.
void MemoryReInit() {
  if (uint64_t(uint32_t(ProxyBufferSize)) != SavedProxySize && ProxyBuffer) {
    MemoryFreeIO(ProxyBuffer, SavedProxySize);
    ProxyBuffer = nullptr;
  }
  const uint64_t want = wantedBufferSize();
  // The second test catches a changed buffer count. A block for 20 buffers holds 21 sizes, so it
  // no longer matches once MemoryTotalBuffers is 22.
  if (IP_Buffer && (want != MemoryBufferSize ||
                    MemoryBlockSize.load() != uint64_t(MemoryTotalBuffers + 1) * MemoryBufferSize)) {
    releaseBlock();
    freeAcbuf();
    // The pool entries are addresses inside the block just released, so they must not outlive it.
    freePoolArrays();
  }
  // A new frame size needs a new accumulator even when the block stays.
  if (IP_AcbufBuffer && AcbufOwned && AcbufSize != uint64_t(uint32_t(FrameBufferSize)) * 4) freeAcbuf();
  MemoryInit();
}

void MemoryUninit() {
  releaseBlock();
  if (ProxyBuffer) MemoryFreeIO(ProxyBuffer, SavedProxySize);
  ProxyBuffer = nullptr;
  freeAcbuf();
  MemoryFree(Palette_Buffer);
  Palette_Buffer = nullptr;
}

// Plain heap memory, neither pinned nor counted. A failure returns null to the caller, unlike
// MemoryMallocIO, which reports a fatal error.
void* MemoryMalloc(size_t size) { return std::malloc(size); }

void MemoryFree(void* pointer) {
  if (!pointer) {
    std::printf("WARNING : Attempt to free NULL pointer.\n");
    return;
  }
  std::free(pointer);
}

// Returns aligned memory with undefined contents, pinned as far as the limit allows. Release it
// with MemoryFreeIO and the same size, or the pinned total goes wrong.
void* MemoryMallocIO(uint64_t size) {
  void* memory = nullptr;
  // A request for 0 bytes asks for 1, so that success still yields a real pointer.
  if (posix_memalign(&memory, MemoryAlignment, size_t(size ? size : 1)) != 0 || !memory) ErrorFatal(80);
  // Frames are read and written whole, many megabytes at a time: backed by large pages, a
  // frame's copy is not held up by a miss in the address cache every 4 KB. Advice only; a
  // system without large pages keeps the small ones. Given before the pin faults the pages in.
  if (size >= LargePageSize) madvise(memory, size_t(size) & ~size_t(4095), MADV_HUGEPAGE);
  const double physical = double(MemoryPhysical) * Mb;
  uint64_t length = size;
  if (double(MemoryMpinTotal + size) >= double(MemoryHogFraction) * physical) {
    // Past the limit only what remains below it is pinned, nothing once it is reached.
    const double rest = (double(MemoryHogFraction) - 0.05) * physical - double(MemoryMpinTotal);
    // The target lies 5% of physical memory below the limit. With 1000 MB, a fraction of 0.5 and
    // 400 MB already counted, a 200 MB request would reach 600, so only 450 - 400 = 50 MB of it is
    // pinned.
    length = rest > 0 ? uint64_t(rest) : 0;
    if (size >= 1048577) MessageDisplay(22, int(size / 1048576), "Mb");
    else MessageDisplay(22, int(size / 1024), "Kb");
  }
  if (length > 0 && mpin(memory, size_t(length)) != 0) {
    std::free(memory);
    ErrorFatal(81);
  }
  // The whole size is counted even when less was pinned, because MemoryFreeIO takes off the whole
  // size again.
  MemoryMpinTotal += size;
  return memory;
}

void MemoryFreeIO(void* pointer, uint64_t size) {
  if (!pointer) {
    std::printf("WARNING : Attempt to free NULL IO pointer. Bytes %d\n", int(size));
    return;
  }
  // Unpinning comes before the free, as afterwards the pages may already belong to another
  // allocation.
  munpin(pointer, size_t(size));
  std::free(pointer);
  // Limited to the current total, since an unsigned subtraction below zero would wrap to a huge
  // number and stop later pinning.
  MemoryMpinTotal -= size <= MemoryMpinTotal ? size : MemoryMpinTotal;
}

void* MemoryReallocIO(void* pointer, uint64_t size) {
  void* grown = std::realloc(pointer, size_t(size));
  if (!grown) return pointer;
  mpin(grown, size_t(size));
  return grown;
}

// Runs a command while the frame block is unpinned, so that its pages can be swapped out. Returns
// -1 if there is no command or the unpin or start fails, 0 for a started background command, and
// otherwise the raw wait status: exit code 1 comes back as 256.
int MemoryUnlockSystem(const char* const* argv, int background) {
  if (!argv || !argv[0]) return -1;
  if (IP_Buffer && munpin(IP_Buffer, size_t(BlockAllocated)) != 0) return -1;
  pid_t pid = 0;
  int result = -1;
  if (posix_spawnp(&pid, argv[0], nullptr, nullptr, const_cast<char* const*>(argv), environ) == 0) {
    result = 0;
    if (!background) {
      int status = 0;
      // A signal can interrupt the wait while the command is still running, so EINTR only repeats
      // it.
      while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
      }
      result = status;
    }
  }
  // Reached whether or not the command started. A background command may still be running when the
  // block is pinned again.
  if (IP_Buffer) mpin(IP_Buffer, size_t(BlockAllocated));
  return result;
}

int MemoryAllocateRGBA(int16_t width) {
  MemoryFreeRGBA();
  // The byte count is a 16-bit number, as the rows always were: wider rows are refused.
  const int16_t bytes = int16_t(width * 2);
  // The widest row is 16383 pixels, 32766 bytes. At 16384 the count of 32768 wraps to -32768 and
  // is refused, with the old rows already freed.
  if (bytes <= 0) return 0;
  int16_t** rows[] = {&MemoryRedBuffer, &MemoryGreenBuffer, &MemoryBlueBuffer, &MemoryAlphaBuffer};
  for (int16_t** row : rows) {
    *row = static_cast<int16_t*>(std::malloc(size_t(bytes)));
    if (!*row) {
      // Rows allocated before the failure are freed too, so the caller finds either all of them or
      // none.
      MemoryFreeRGBA();
      return 0;
    }
  }
  return 1;
}

int MemoryAllocateRGB(int16_t width) {
  MemoryFreeRGB();
  const int16_t bytes = int16_t(width * 2);
  if (bytes <= 0) return 0;
  int16_t** rows[] = {&MemoryRedBuffer, &MemoryGreenBuffer, &MemoryBlueBuffer};
  for (int16_t** row : rows) {
    *row = static_cast<int16_t*>(std::malloc(size_t(bytes)));
    if (!*row) {
      MemoryFreeRGB();
      return 0;
    }
  }
  return 1;
}

int MemoryAllocateD(int16_t width) {
  MemoryFreeD();
  const int16_t bytes = int16_t(width * 4);
  if (bytes <= 0) return 0;
  MemoryDataBuffer = static_cast<int32_t*>(std::malloc(size_t(bytes)));
  // On 0 MemoryDataBuffer is null, as the former buffer was freed at the start.
  return MemoryDataBuffer ? 1 : 0;
}

void MemoryFreeRGBA() {
  MemoryFreeRGB();
  freeRow(MemoryAlphaBuffer);
}

void MemoryFreeRGB() {
  freeRow(MemoryRedBuffer);
  freeRow(MemoryGreenBuffer);
  freeRow(MemoryBlueBuffer);
}

void MemoryFreeD() {
  std::free(MemoryDataBuffer);
  MemoryDataBuffer = nullptr;
}

// Returns the address of the first free entry and marks count entries from there. Neighbouring
// entries are adjacent in the block, so a run is one continuous area.
void* FrameBufferAllocate(int16_t count) {
  if (!FrameBuffers || !FrameBuffersUsed || count < 1) return nullptr;
  for (int i = 0; i < MemoryTotalBuffers; ++i) {
    if (FrameBuffersUsed[i]) continue;
    // Later free entries lie even nearer the end, so searching on would not help. With 20 buffers
    // and entry 18 free, a run of 3 would need 21.
    if (i + count > MemoryTotalBuffers) return nullptr;
    for (int k = i; k < i + count; ++k) FrameBuffersUsed[k] = 1;
    return FrameBuffers[i];
  }
  return nullptr;
}

// Releases one entry per call, so a run of three takes three calls with addresses one buffer size
// apart. Null releases the whole pool, and an address not in the pool is ignored.
void FrameBufferDispose(void* buffer) {
  if (!FrameBuffers || !FrameBuffersUsed) return;
  for (int i = 0; i < MemoryTotalBuffers; ++i)
    if (!buffer) FrameBuffersUsed[i] = 0;
    else if (FrameBuffers[i] == buffer) {
      FrameBuffersUsed[i] = 0;
      return;
    }
}

// The first usable rsshogfrac line wins, in the order of the files. Files that can't be opened and
// lines without a finite number are passed over.
float MemoryReadHogFraction(const char* const* files, int count, float fallback) {
  for (int f = 0; f < count; ++f) {
    FILE* in = files[f] ? std::fopen(files[f], "r") : nullptr;
    if (!in) continue;
    char line[512];
    while (std::fgets(line, sizeof line, in)) {
      const char* p = line;
      while (*p == ' ' || *p == '\t') ++p;
      if (strncasecmp(p, "rsshogfrac", 10) != 0) continue;
      while (*p && !std::isspace(static_cast<unsigned char>(*p))) ++p;
      float percent = 0;
      if (std::sscanf(p, "%f", &percent) != 1 || !std::isfinite(percent)) continue;
      float fraction = percent / 100.0f;
      // The file gives a percentage, held between 0.5 and 0.95: 75 gives 0.75, 20 gives 0.5 and 99
      // gives 0.95. The fallback is returned without these limits.
      if (fraction > 0.95f) fraction = 0.95f;
      if (fraction < 0.5f) fraction = 0.5f;
      std::fclose(in);
      return fraction;
    }
    std::fclose(in);
  }
  return fallback;
}

float MemoryGetHogFraction() { return MemoryReadHogFraction(MemoryTuningFiles, 2, 0.35f); }

void MemoryUsageGet() {
  // The system's memory record in kilobytes, turned into pages of this machine.
  const int64_t page = getpagesize();
  auto pages = [page](long long kb) { return int64_t(kb * 1024 / page); };
  // The -1 marks a record with no MemAvailable line; free memory then takes its place.
  long long total = 0, freeKb = 0, available = -1, buffers = 0, swapFree = 0;
  if (FILE* f = std::fopen(MemoryInfoPath, "r")) {
    char key[64];
    long long value = 0;
    // The rest of each line, such as the unit, is discarded. Where nothing follows the number the
    // discard matches nothing, but two items have been read and the loop goes on.
    while (std::fscanf(f, "%63s %lld%*[^\n]", key, &value) == 2) {
      if (!std::strcmp(key, "MemTotal:")) total = value;
      else if (!std::strcmp(key, "MemFree:")) freeKb = value;
      else if (!std::strcmp(key, "MemAvailable:")) available = value;
      else if (!std::strcmp(key, "Buffers:")) buffers = value;
      else if (!std::strcmp(key, "SwapFree:")) swapFree = value;
    }
    std::fclose(f);
  }
  if (available < 0) available = freeKb;
  // Starts from zeros, so the fields with no source in the record print as 0.
  Rm = RealMemory{};
  Rm.freemem = pages(freeKb);
  Rm.availsmem = pages(available + swapFree);
  Rm.availrmem = pages(available);
  Rm.bufmem = pages(buffers);
  Rm.physmem = pages(total);
  // Without a total the former figure stays, because a zero here would bring the pin limit in
  // MemoryMallocIO down to zero.
  if (total > 0) MemoryPhysical = float(double(Rm.physmem) * double(page) / Mb);
  MemoryFreeMb = float(double(Rm.availrmem) * double(page) / Mb);
  if (Debug) {
    const std::pair<const char*, int64_t> lines[] = {
        {"freemem    %05d %0.1f\n", Rm.freemem},     {"availsmem  %05d %0.1f\n", Rm.availsmem},
        {"availrmem  %05d %0.1f\n", Rm.availrmem},   {"bufmem     %05d %0.1f\n", Rm.bufmem},
        {"physmem    %05d %0.1f\n", Rm.physmem},     {"dchunk     %05d %0.1f\n", Rm.dchunkpages},
        {"pmapmem    %05d %0.1f\n", Rm.pmapmem},     {"strmem     %05d %0.1f\n", Rm.strmem},
        {"chunkpages %05d %0.1f\n", Rm.chunkpages},  {"dpages     %05d %0.1f\n", Rm.dpages}};
    for (const auto& [format, value] : lines)
      std::printf(format, int(value), double(value) * double(page) / Mb);
  }
  // The arena figure covers heap space not obtained through mmap, so large allocations that malloc
  // maps separately don't show in MemoryMain.
  struct mallinfo2 mi = mallinfo2();
  MemoryMain = float(double(mi.arena) / Mb);
  MemoryKernelMb = float(double(MemoryKernel) / Mb);
}

// Refreshes the figures and updates only the menu entries whose value changed. The three arrays
// must list the figures in the same order, since one index serves them all.
void MemoryUsage() {
  const float before[] = {MemoryPhysical, MemoryMain, MemoryKernelMb, MemoryFreeMb};
  MemoryUsageGet();
  const float after[] = {MemoryPhysical, MemoryMain, MemoryKernelMb, MemoryFreeMb};
  const void* figures[] = {&MemoryPhysical, &MemoryMain, &MemoryKernelMb, &MemoryFreeMb};
  bool changed = false;
  for (int i = 0; i < 4; ++i)
    if (before[i] != after[i]) {
      MenuUpdate(figures[i], 1);
      changed = true;
    }
  // The bar's row is identified by this function's own address, so it is updated once however many
  // figures changed.
  if (changed) MenuUpdate(reinterpret_cast<const void*>(MemoryUsage), 1);
}

void MemoryUsageDisplay() {
  // Drawing the bar installs the refresh as the idle function, which keeps the figures current
  // from then on.
  IdleFunction = MemoryUsage;
  if (!MenuItem) return;
  const MenuItemRecord& item = *MenuItem;
  const float share = MemoryPhysical > 0 ? MemoryFreeMb / MemoryPhysical : 0;
  cpack(MenuColors[item.ActiveColor].Display);
  // Fills the part not available, from the left. An item 200 wide with a quarter of memory
  // available is filled for 150.
  rectfs(item.ScreenX, item.ScreenY, int16_t(item.ScreenX + item.Width - share * item.Width),
         int16_t(item.ScreenY + item.Height));
}

// Half of the pages that are available but not free, in bytes, from the last MemoryUsageGet. With
// 3000 available, 1000 free and 4096-byte pages the result is 4096000.
int MemoryFreeQuery() { return int(getpagesize() * ((Rm.availrmem - Rm.freemem) / 2)); }

void MemoryExtraInit(void*) {
  const uint64_t process = processSize();
  MemoryUsageGet();
  MemoryHogFraction = MemoryGetHogFraction();
  const double freeBytes = double(MemoryFreeMb) * Mb;
  const double buffer = double(MemoryBufferSize);
  // The bytes to leave unallocated. With 1000 MB available, a fraction of 0.5 and a process of 100
  // MB, that is 0.6 * 1000 - 100 = 500 MB; a larger configured reserve replaces it.
  double kept = (1.1 - double(MemoryHogFraction)) * freeBytes - double(process);
  if (double(MemoryReserved) * Mb > kept) kept = double(int64_t(double(MemoryReserved) * Mb));
  if (MemoryKeywordRead) {
    if (freeBytes - buffer * double(MemoryTotalBuffers + 1) < kept) {
      std::fprintf(stderr, "Memory: Couldn't allocate so much memory\nNot Using MEMORY token\n");
      // A count that doesn't fit is dropped altogether, not reduced to one that would.
      MemoryTotalBuffers = MemoryNamedBuffers;
      MemoryAuxBuffers = 0;
    }
  } else if (MemoryReserved > 0 && buffer > 0) {
    // The 1 taken off is the block's unnamed slot. With 1000 MB available, 600 kept and 10 MB
    // buffers, 40 sizes fit, which makes 39 buffers.
    double n = (freeBytes - kept) / buffer - 1;
    // Capped before the conversion, as a larger value would not fit int16_t.
    if (n > 32767) n = 32767;
    MemoryTotalBuffers = n > MemoryNamedBuffers ? int16_t(n) : MemoryNamedBuffers;
    MemoryAuxBuffers = int16_t(MemoryTotalBuffers - MemoryNamedBuffers);
  }
  std::printf("MEMORY: Using %d Memory Buffers\n", MemoryAuxBuffers);
  // Must stay the last step: the waiting parent goes on as soon as this is non-zero, and the
  // release order makes the counts set above visible to it.
  MemoryBlockSize.store(uint64_t(MemoryTotalBuffers + 1) * MemoryBufferSize, std::memory_order_release);
}
