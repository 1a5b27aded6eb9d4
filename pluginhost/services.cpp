// The host services plug-ins call, exported from zelko under their plain C names. They run in
// the plug-in's call, in the main thread, and forward to the host's messages and errors, its
// viewer and cursor, the frame store and the image kernels.
//
// Every argument is checked before any pixel is touched: a buffer must be the start of one of
// the frame buffers the plug-in may use (never the viewer's), pixel sizes are 24 or 32, blur
// sizes lie within the frame, result pointers are not null, texts are read to 199 characters.
// A failed check is error 662 naming the service and the argument. Inside a brivoMpFork worker
// only brivoMpInfo and the per-pixel conversions are served; anything else there, and a failed
// check, is held until the fork has returned and raised then in the main thread.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <string>

#include "base/error.h"
#include "base/message.h"
#include "frames/frames.h"
#include "imgproc/ip.h"
#include "imgproc/ip_colour.h"
#include "imgproc/ip_filters.h"
#include "imgproc/mp.h"
#include "pluginhost/pluginhost.h"
#include "shell/cursor.h"
#include "shell/menu_draw.h"
#include "shell/viewer.h"
#include "zevezazave/frameGeometry.h"

int32_t BrivoBusy = 0;
int32_t BrivoCursor = 1;

namespace {

bool BlendingTables = false;

// A brivoMpFork is running: every service call comes from one of its workers.
std::atomic<bool> InFork{false};
std::mutex FaultLock;
std::string WorkerFault;  // the first refusal of the running fork
struct WorkerRefusal {};

// Refuses the call: error 662 with `text` at once in the main thread; in a worker the text is
// kept and the worker leaves its function, and the fork raises it once all have returned.
[[noreturn]] void refuse(const std::string& text) {
  if (InFork.load()) {
    {
      std::lock_guard<std::mutex> lock(FaultLock);
      if (WorkerFault.empty()) WorkerFault = text;
    }
    throw WorkerRefusal{};
  }
  brivoError(text.c_str());
}

[[noreturn]] void refuse(const char* service, const char* argument) {
  refuse(std::string("Invalid Argument <") + argument + "> in <" + service + ">");
}

// A service that touches menus, messages, files or shared state: main thread only.
void mainThreadOnly(const char* service) {
  if (InFork.load()) refuse(std::string("<") + service + "> called inside brivoMpFork");
}

void checkBuffer(const char* service, const char* argument, const void* buffer) {
  mainThreadOnly(service);
  for (uint32_t i = 0; buffer && FrameBuffers && i < BrivoMaxClips; ++i)
    if (FrameBuffers[i] == buffer) return;
  refuse(service, argument);
}

// Records `frame` (-1: none known) as the frame an input's buffer holds, for every input
// whose buffer `buffer` is.
void holdsInputFrame(const void* buffer, int32_t frame) {
  for (uint32_t i = 0; BrivoCurrentFrame && FrameBuffers && i < BrivoMaxClips; ++i)
    if (FrameBuffers[i] == buffer) BrivoCurrentFrame[i] = frame;
}

// A buffer a service writes into holds no input frame any more: the next input load reads the
// frame of an input whose buffer it is again.
void forgetInputFrame(const void* buffer) { holdsInputFrame(buffer, -1); }

// A buffer a service writes into: checked as any other, and no longer taken for an input frame.
void checkDestination(const char* service, const char* argument, void* buffer) {
  checkBuffer(service, argument, buffer);
  forgetInputFrame(buffer);
}

void checkPixelSize(const char* service, const char* argument, int32_t size) {
  if (size != 24 && size != 32) refuse(service, argument);
}

void checkResults(const char* service, const void* a, const void* b, const void* c) {
  if (!a || !b || !c) refuse(service, "result");
}

// A plain file name of the plug-in's setup directory: the path the setup services act on. The
// directory and extension are those of the open plug-in's button, not of the button picked
// last: a plug-in closed because another one was picked saves into its own.
std::string setupPath(const char* service, const char* name) {
  char bounded[BrivoTextMax + 1];
  BrivoCopyText(bounded, name, sizeof bounded);
  const std::string plain = bounded;
  if (plain.empty() || plain.find('/') != std::string::npos || plain.find("..") != std::string::npos ||
      plain.find(':') != std::string::npos)
    refuse(service, "name");
  const std::string dir = BrivoPrepareSetupDirectory();
  char path[BrivoPathSize];
  LibraryMakePath(dir.c_str(), BrivoPluginName(), bounded, path);
  return path;
}

// The per-pixel conversions build their tables on first use; built here, before a fork, a
// worker only reads them.
void buildPixelTables() {
  int32_t a, b, c;
  IP_RGB_to_HLS_Pixel(0, 0, 0, &a, &b, &c);
  IP_HLS_to_RGB_Pixel(0, 0, 0, &a, &b, &c, 0);
}

}  // namespace

void BrivoFreeServiceTables() {
  if (BlendingTables) IP_FreeBlendingTables();
  BlendingTables = false;
}

extern "C" {

void brivoError(const char* text) {
  if (InFork.load()) refuse(text ? text : "<brivoError> called inside brivoMpFork");
  BrivoSelectState = 0;
  if (!text) {
    MenuDisplay();
    ErrorAbort();
  }
  char bounded[BrivoTextMax + 1];
  BrivoCopyText(bounded, text, sizeof bounded);
  Error(BrivoErrorPlugin, BrivoPluginName(), bounded);
}

void brivoMessage(const char* text) {
  mainThreadOnly("brivoMessage");
  char bounded[BrivoTextMax + 1];
  BrivoCopyText(bounded, text, sizeof bounded);
  MessageDisplay(BrivoMessagePlugin, BrivoPluginName(), bounded);
}

void brivoSetPermissions(const char* name) {
  mainThreadOnly("brivoSetPermissions");
  const std::string path = setupPath("brivoSetPermissions", name);
  const int fd = open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) ErrorUnix("%s", path.c_str());
  // A file of the folder with no other name, and the user's own: a hard link to another
  // file, or a file of someone else, is not opened up for them.
  struct stat st;
  const bool plain = fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_nlink == 1 &&
                     (geteuid() != 0 || st.st_uid == getuid());
  const int e = plain && fchmod(fd, BrivoFileMode) != 0 ? errno : 0;
  close(fd);
  if (!plain) refuse("brivoSetPermissions", "name");
  if (e) {
    errno = e;
    ErrorUnix("%s", path.c_str());
  }
}

void brivoCursorBusy() {
  mainThreadOnly("brivoCursorBusy");
  CursorChange(0);
  BrivoBusy = 1;
}

void brivoViewingCursor(int32_t cursor) {
  mainThreadOnly("brivoViewingCursor");
  if (cursor == 32) return;
  BrivoCursor = cursor >= -1 && cursor <= 30 ? cursor : 1;
}

void brivoViewingDraw() {
  mainThreadOnly("brivoViewingDraw");
  if (!BrivoViewer || BrivoOverlayRunning) return;
  ViewingSetViewer(BrivoViewer);
  ViewingDraw(1);
}

void brivoReprocess() {
  mainThreadOnly("brivoReprocess");
  BrivoRenderCurrent();
}

void brivoControlUpdate(int32_t slot) {
  mainThreadOnly("brivoControlUpdate");
  if (slot < 0 || slot >= BRIVO_CONTROL_SLOTS) refuse("brivoControlUpdate", "slot");
  if (BrivoControls[slot].Kind == BrivoKindNone) refuse("brivoControlUpdate", "slot");
  BrivoControlUpdate(slot);
}

int32_t brivoGetFrame(int32_t clip, int32_t index, void* buffer) {
  mainThreadOnly("brivoGetFrame");
  if (clip < 0 || clip > 2 || uint32_t(clip) >= BrivoMaxClips || clip >= BrivoMasterInfo.ClipCount ||
      !BrivoClipPtrs || !BrivoClipPtrs[clip] || BrivoClipPtrs[clip]->Frames < 1)
    brivoError("Invalid Clip Selected in <brivoGetFrame>");
  if (index < 0) brivoError("Invalid Frame Index in <brivoGetFrame>");
  bool frameBuffer = false;
  for (uint32_t i = 0; buffer && FrameBuffers && i < BrivoMaxClips; ++i) frameBuffer |= FrameBuffers[i] == buffer;
  if (!frameBuffer) brivoError("Invalid Destination Buffer in <brivoGetFrame>");
  const ClipRecord* c = BrivoClipPtrs[clip];
  const int32_t no = c->Frame[std::min(index, c->Frames - 1)].No;
  // The buffer holds frame `no` once it is read, and no known frame if the read fails.
  forgetInputFrame(buffer);
  ReadFrame(no, buffer);
  holdsInputFrame(buffer, no);
  return 0;
}

void brivoMpFork(BrivoMpFunction function, int32_t count, ...) {
  if (InFork.load()) refuse("<brivoMpFork> called inside brivoMpFork");
  if (count < 0 || count > 6) {
    char text[64];
    std::snprintf(text, sizeof text, "BRIVO MultiProcessors Bad Arguments %i \n", int(count));
    brivoMessage(text);
    return;
  }
  if (!function) refuse("brivoMpFork", "function");
  intptr_t words[6] = {};
  va_list arguments;
  va_start(arguments, count);
  for (int32_t i = 0; i < count; ++i) words[i] = va_arg(arguments, intptr_t);
  va_end(arguments);
  buildPixelTables();
  WorkerFault.clear();
  InFork.store(true);
  try {
    MpForkVarWords(function, FramePixelSize, count, words);
  } catch (const WorkerRefusal&) {
    InFork.store(false);
    const std::string text = WorkerFault;
    WorkerFault.clear();
    brivoError(text.c_str());
  } catch (...) {
    InFork.store(false);
    throw;
  }
  InFork.store(false);
}

void brivoMpInfo(int32_t* offset, int32_t* count) {
  checkResults("brivoMpInfo", offset, count, count);
  MpForkInfo(offset, count);
}

void brivoRGBtoYUV(int32_t r, int32_t g, int32_t b, int32_t* y, int32_t* u, int32_t* v) {
  checkResults("brivoRGBtoYUV", y, u, v);
  IP_RGB_to_YUV_Pixel(int16_t(r), int16_t(g), int16_t(b), y, u, v);
}
void brivoYUVtoRGB(int32_t y, int32_t u, int32_t v, int32_t* r, int32_t* g, int32_t* b) {
  checkResults("brivoYUVtoRGB", r, g, b);
  IP_YUV_to_RGB_Pixel(y, u, v, r, g, b);
}
void brivoRGBtoHLS(int32_t r, int32_t g, int32_t b, int32_t* h, int32_t* l, int32_t* s) {
  checkResults("brivoRGBtoHLS", h, l, s);
  IP_RGB_to_HLS_Pixel(r, g, b, h, l, s);
}
void brivoHLStoRGB(int32_t h, int32_t l, int32_t s, int32_t* r, int32_t* g, int32_t* b, int32_t shift) {
  checkResults("brivoHLStoRGB", r, g, b);
  IP_HLS_to_RGB_Pixel(h, l, s, r, g, b, shift);
}

void brivoToYUV(const void* source, void* destination) {
  checkBuffer("brivoToYUV", "source", source);
  checkDestination("brivoToYUV", "destination", destination);
  IP_RGB_to_YUV_Buffer(source, destination);
}
void brivoFromYUV(const void* source, void* destination) {
  checkBuffer("brivoFromYUV", "source", source);
  checkDestination("brivoFromYUV", "destination", destination);
  IP_YUV_to_RGB_Buffer(source, destination, 24);
}
void BrivoToHLS(const void* source, void* destination) {
  checkBuffer("BrivoToHLS", "source", source);
  checkDestination("BrivoToHLS", "destination", destination);
  IP_RGB_to_HLS_Buffer(source, destination);
}
void BrivoFromHLS(const void* source, void* destination, int32_t shift) {
  checkBuffer("BrivoFromHLS", "source", source);
  checkDestination("BrivoFromHLS", "destination", destination);
  IP_HLS_to_RGB_Buffer(source, destination, shift);
}
void brivoMonochrome(const void* source, void* destination) {
  checkBuffer("brivoMonochrome", "source", source);
  checkDestination("brivoMonochrome", "destination", destination);
  IP_Monochrome_Buffer(source, destination);
}
void brivoNegative(const void* source, void* destination) {
  checkBuffer("brivoNegative", "source", source);
  checkDestination("brivoNegative", "destination", destination);
  IP_Negative_Buffer(source, destination);
}

void brivoComposite(const void* front, const void* back, const void* matte, void* result) {
  checkBuffer("brivoComposite", "front", front);
  checkBuffer("brivoComposite", "back", back);
  checkBuffer("brivoComposite", "matte", matte);
  checkDestination("brivoComposite", "result", result);
  if (!BlendingTables) {
    IP_AllocBlendingTables();
    IP_MatteComputeTable(1.0f, 1.0f, 0, 0);
    BlendingTables = true;
  }
  MpForkVar(IP_ApplyMatteTable_Buffer, FramePixelSize, 5, front, back, matte, result, 0);
}

void brivoBlur(const void* source, void* destination, int32_t sizeX, int32_t sizeY, int32_t mode) {
  struct BlurMode {
    int16_t mask, pixelSize;
  };
  static constexpr BlurMode modes[10] = {{1, 24}, {2, 24}, {4, 24}, {8, 32}, {7, 24},
                                         {7, 32}, {15, 32}, {1, 32}, {2, 32}, {4, 32}};
  checkBuffer("brivoBlur", "source", source);
  checkDestination("brivoBlur", "destination", destination);
  if (sizeX < 0 || sizeX > FrameWidth) refuse("brivoBlur", "size x");
  if (sizeY < 0 || sizeY > FrameHeight) refuse("brivoBlur", "size y");
  if (mode < 0 || mode > 9) return;
  MpSpanInit();  // the whole frame, whatever crop a module left
  IP_Channel_Rect_Filter(source, sizeX, sizeY, modes[mode].mask, destination, modes[mode].pixelSize);
}

void brivoResizeBuffer(const void* source, int32_t sourceSize, void* destination, int32_t destinationSize) {
  checkBuffer("brivoResizeBuffer", "source", source);
  checkDestination("brivoResizeBuffer", "destination", destination);
  checkPixelSize("brivoResizeBuffer", "source pixel size", sourceSize);
  checkPixelSize("brivoResizeBuffer", "destination pixel size", destinationSize);
  IP_PixSizeChange_Buffer(source, destination, int16_t(sourceSize), int16_t(destinationSize));
}

void brivoCopyBuffer(const void* source, void* destination) {
  checkBuffer("brivoCopyBuffer", "source", source);
  checkDestination("brivoCopyBuffer", "destination", destination);
  std::memmove(destination, source, size_t(uint32_t(FrameByteSize)));
}

void brivoCopyChannel(const void* source, int32_t sourceChannel, int32_t sourceSize, void* destination,
                      int32_t destinationChannel, int32_t destinationSize) {
  checkBuffer("brivoCopyChannel", "source", source);
  checkDestination("brivoCopyChannel", "destination", destination);
  checkPixelSize("brivoCopyChannel", "source pixel size", sourceSize);
  checkPixelSize("brivoCopyChannel", "destination pixel size", destinationSize);
  const auto mask = [](int32_t channel) { return int16_t(channel >= 0 && channel <= 3 ? 1 << channel : 1); };
  IP_CopyChannel_Buffer(source, destination, mask(sourceChannel), mask(destinationChannel), int16_t(sourceSize),
                        int16_t(destinationSize));
}

void brivoSaveSetup(const char* name) {
  mainThreadOnly("brivoSaveSetup");
  const std::string path = setupPath("brivoSaveSetup", name);
  BrivoWriteSetup(path.c_str(), false);
}

void brivoLoadSetup(const char* name) {
  mainThreadOnly("brivoLoadSetup");
  const std::string path = setupPath("brivoLoadSetup", name);
  BrivoReadSetup(path.c_str(), false);
}

}  // extern "C"
