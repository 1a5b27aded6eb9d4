#include "pluginhost/pluginhost.h"

#include <dlfcn.h>
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cfloat>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <string>
#include <vector>

#include "base/error.h"
#include "base/eval.h"
#include "base/home.h"
#include "base/log.h"
#include "base/tools.h"
#include "desktop/desktop.h"
#include "frames/frames.h"
#include "frames/memory.h"
#include "imgproc/mp.h"
#include "shell/cursor.h"
#include "shell/pointer.h"
#include "shell/viewer.h"
#include "shell/vu.h"
#include "zevezazave/frameGeometry.h"

char BrivoDirectory[BrivoPathSize];
char BrivoSetupDirectory[BrivoPathSize];
char BrivoExtension[LibraryExtensionSize];

uint32_t BrivoMaxClips = 0;
ClipRecord** BrivoClipPtrs = nullptr;
int32_t* BrivoCurrentFrame = nullptr;

char BrivoSlotNames[BrivoSlots][BrivoPathSize];
char BrivoSlotPaths[BrivoSlots][BrivoPathSize];
int32_t BrivoCurrentSlot = 0;
int32_t BrivoOpenSlot = 0;

void* BrivoHandle = nullptr;
char BrivoLoadedPath[BrivoPathSize];
BrivoEntryPoints BrivoEntries;
int32_t BrivoMode = 0;
BrivoControlEntry BrivoControls[BRIVO_CONTROL_SLOTS];
int32_t BrivoAnimatable[BRIVO_CONTROL_SLOTS];
int32_t BrivoHighestSlot = -1;

uid_t ZelkoUsrID = 0;
struct stat StatBuffer;

BrivoInfoStruct BrivoMasterInfo;
BrivoInfoStruct BrivoCallInfo;

NumericRecord BrivoFrameNumeric = {{1}, {1}, {100}, 1};
NumericRecord BrivoFramesNumeric = {{100}, {1}, {100000}, 1};
int32_t BrivoPage = 1;
Viewer* BrivoViewer = nullptr;

namespace {

// The descriptor of the open plug-in, loaded as "/proc/self/fd/N". A plug-in that stays
// resident after it is closed keeps its descriptor for the run: the dynamic linker knows
// objects by that name, and a later plug-in given the same number would be handed the old one.
int PluginFd = -1;
std::vector<int> ResidentFds;

char LoadName[64];
char OpenSlotName[BrivoPathSize];

const char* const ControlStems[] = {"BrivoPup", "BrivoInt", "BrivoFloat", "BrivoColor", "BrivoBoolean", "BrivoString"};

[[noreturn]] void fatal(const char* condition) {
  std::fprintf(stderr, "zelko: fatal: %s\n", condition);
  std::exit(1);
}

std::string withoutTrailingSlashes(std::string dir) {
  while (dir.size() > 1 && dir.back() == '/') dir.pop_back();
  return dir;
}

// The plug-in directory as paths built from it begin: "~" expanded.
std::string pluginDirectory() {
  std::string dir = BrivoDirectory;
  if (!dir.empty() && dir[0] == '~') dir = std::string(BaseDirectory) + dir.substr(1);
  return withoutTrailingSlashes(dir);
}

// Set while the host is started: a shut-down after a start-up that never started it (one
// without a configuration) has no list of its own to write.
bool HostStarted = false;

std::string listFilePath() {
  char path[BrivoPathSize];
  LibraryMakePath(BrivoDirectory, "", ".brivos", path);
  return path;
}

void emptySlot(int32_t slot) {
  BrivoCopyText(BrivoSlotNames[slot], "Brivo", BrivoPathSize);
  BrivoSlotPaths[slot][0] = 0;
}

// The slot's path and title from a list line or a chosen name: the file-name part of the
// path with its first letter upper-cased, cut to 14 characters.
void setSlot(int32_t slot, const char* name) {
  char path[BrivoPathSize];
  LibraryMakePath(BrivoDirectory, BrivoExtension, name, path);
  BrivoCopyText(BrivoSlotPaths[slot], path, BrivoPathSize);
  char title[BrivoSlotNameSize];
  BrivoCopyText(title, Library_File, sizeof title);
  title[0] = char(std::toupper(static_cast<unsigned char>(title[0])));
  BrivoCopyText(BrivoSlotNames[slot], title, BrivoPathSize);
}

// Runs BrivoCheckControls when a call ends, returned or unwound by brivoError.
struct ControlCheck {
  ~ControlCheck() { BrivoCheckControls(); }
};

// Whose files may be loaded: root's, and the user's own while zelko holds no rights beyond
// that user's. Code loaded runs with zelko's rights, so with root's rights held for another
// user only root's files and folder are trusted.
bool trustedOwner(uid_t owner) { return owner == 0 || (owner == ZelkoUsrID && geteuid() == ZelkoUsrID); }

bool trusted(const struct stat& st) { return trustedOwner(st.st_uid) && (st.st_mode & (S_IWGRP | S_IWOTH)) == 0; }

// Opens `path` for loading: no link followed, and the descriptor must be a regular file in
// the plug-in directory; the file and the directory must have a trusted owner and be writable
// by no one else. Error 660 with the path otherwise.
int openChecked(const char* path, struct stat* status) {
  const char* slash = std::strrchr(path, '/');
  if (std::strlen(path) > size_t(BrivoPathMax) || !slash ||
      withoutTrailingSlashes(std::string(path, size_t(slash - path))) != pluginDirectory())
    Error(BrivoErrorOpen, path);
  // The file is opened in the directory checked, so neither can be swapped in between.
  const std::string folder = slash == path ? "/" : std::string(path, size_t(slash - path));
  const int dir = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  struct stat ds;
  if (dir < 0 || fstat(dir, &ds) != 0 || !trusted(ds)) {
    if (dir < 0) Log("Brivo: %s: %s\n", folder.c_str(), std::strerror(errno));
    else close(dir);
    Error(BrivoErrorOpen, path);
  }
  const int fd = openat(dir, slash + 1, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
  const int e = errno;
  close(dir);
  if (fd < 0) {
    Log("Brivo: %s: %s\n", path, std::strerror(e));
    Error(BrivoErrorOpen, path);
  }
  struct stat st;
  const bool good = fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && trusted(st);
  if (!good) {
    close(fd);
    Error(BrivoErrorOpen, path);
  }
  *status = st;
  return fd;
}

void closeLibrary() {
  if (!BrivoHandle) return;
  dlclose(BrivoHandle);
  BrivoHandle = nullptr;
  const auto kept = std::find(ResidentFds.begin(), ResidentFds.end(), PluginFd);
  if (void* resident = dlopen(LoadName, RTLD_NOW | RTLD_LOCAL | RTLD_NOLOAD)) {
    dlclose(resident);
    if (kept == ResidentFds.end()) ResidentFds.push_back(PluginFd);
  } else if (PluginFd >= 0) {
    if (kept != ResidentFds.end()) ResidentFds.erase(kept);
    close(PluginFd);
  }
  PluginFd = -1;
  BrivoEntries = {};
  BrivoLoadedPath[0] = 0;
  BrivoFreeControls();
}

template <class F>
void bind(F& entry, const char* name, bool required) {
  entry = reinterpret_cast<F>(dlsym(BrivoHandle, name));
  if (!entry && required) {
    char text[64];
    std::snprintf(text, sizeof text, "Missing Function <%s>", name);
    brivoError(text);
  }
}

void BrivoBindEntries() {
  bind(BrivoEntries.Initialise, "BrivoInitialise", true);
  bind(BrivoEntries.Clips, "BrivoClips", true);
  bind(BrivoEntries.ProcessStart, "BrivoProcessStart", true);
  bind(BrivoEntries.Process, "BrivoProcess", true);
  bind(BrivoEntries.UnInitialise, "BrivoUnInitialise", true);
  bind(BrivoEntries.Interact, "BrivoInteract", false);
  bind(BrivoEntries.VersionInfo, "BrivoVersionInfo", false);
  bind(BrivoEntries.Overlay, "BrivoOverlay", false);
}

void BrivoBindControls() {
  for (int32_t slot = 0; slot < BRIVO_CONTROL_SLOTS; ++slot) {
    BrivoAnimatable[slot] = 0;
    for (int32_t k = 0; k < 6; ++k) {
      char name[32];
      std::snprintf(name, sizeof name, "%s%d", ControlStems[k], int(slot));
      void* control = dlsym(BrivoHandle, name);
      if (!control) continue;
      BrivoControlEntry& e = BrivoControls[slot];
      e.Kind = k + 1;
      e.Control = control;
      e.Flags = 0;
      if (e.Kind == BrivoKindInt) e.Flags = static_cast<BrivoIntControl*>(control)->flags;
      if (e.Kind == BrivoKindFloat) e.Flags = static_cast<BrivoFloatControl*>(control)->flags;
      if (e.Kind == BrivoKindString) e.Flags = static_cast<BrivoStringControl*>(control)->flags;
      if ((e.Kind == BrivoKindInt || e.Kind == BrivoKindFloat) && !(e.Flags & BRIVO_NOT_ANIMATED))
        BrivoAnimatable[slot] = 1;
      BrivoHighestSlot = slot;
      break;
    }
  }
}

BrivoControlCallback controlCallback(const BrivoControlEntry& e) {
  switch (e.Kind) {
    case BrivoKindPup: return static_cast<BrivoPupControl*>(e.Control)->callback;
    case BrivoKindInt: return static_cast<BrivoIntControl*>(e.Control)->callback;
    case BrivoKindFloat: return static_cast<BrivoFloatControl*>(e.Control)->callback;
    case BrivoKindColor: return static_cast<BrivoColorControl*>(e.Control)->callback;
    case BrivoKindBoolean: return static_cast<BrivoBooleanControl*>(e.Control)->callback;
    case BrivoKindString: return static_cast<BrivoStringControl*>(e.Control)->callback;
    default: return nullptr;
  }
}

const char* controlTitle(const BrivoControlEntry& e, int32_t item) {
  switch (e.Kind) {
    case BrivoKindPup: {
      auto* pup = static_cast<BrivoPupControl*>(e.Control);
      // The count is clamped to the record's titles only when a call ends; a redraw asked for
      // within the call reads it as the plug-in left it.
      return item >= 0 && item < std::min(pup->count, BRIVO_PUP_TITLES) ? pup->titles[item] : nullptr;
    }
    case BrivoKindInt: return static_cast<BrivoIntControl*>(e.Control)->title;
    case BrivoKindFloat: return static_cast<BrivoFloatControl*>(e.Control)->title;
    case BrivoKindBoolean: return static_cast<BrivoBooleanControl*>(e.Control)->title;
    case BrivoKindString: return static_cast<BrivoStringControl*>(e.Control)->title;
    default: return nullptr;
  }
}

void configBrivo() {
  BrivoCopyText(BrivoDirectory, EvalChar[1], sizeof BrivoDirectory);
  BrivoCopyText(BrivoSetupDirectory, EvalChar[2], sizeof BrivoSetupDirectory);
  BrivoCopyText(BrivoExtension, EvalChar[3], sizeof BrivoExtension);
}

}  // namespace

const ConfigCommand BrivoConfigCommands[] = {
    {"Brivo", 3, 0, configBrivo},
    {nullptr, 0, 0, nullptr},
};
int BrivoConfig(const char* line) { return ConfigParseCommands(line, BrivoConfigCommands); }

void BrivoInit() {
  ZelkoUsrID = getuid();
  if (MemoryTotalBuffers < 2) fatal("BrivoMaxClips > 0");
  BrivoMaxClips = uint32_t(MemoryTotalBuffers - 1);
  std::free(BrivoClipPtrs);
  std::free(BrivoCurrentFrame);
  BrivoClipPtrs = static_cast<ClipRecord**>(std::calloc(BrivoMaxClips, sizeof(ClipRecord*)));
  if (!BrivoClipPtrs) fatal("BrivoClipPtrs = calloc( BrivoMaxClips, sizeof( ClipStruct * ) )");
  BrivoCurrentFrame = static_cast<int32_t*>(std::calloc(BrivoMaxClips, sizeof(int32_t)));
  if (!BrivoCurrentFrame) fatal("BrivoCurrentFrame = calloc( BrivoMaxClips, sizeof( frame_t ) )");
  for (int32_t slot = 0; slot < BrivoSlots; ++slot) emptySlot(slot);

  if (FILE* f = std::fopen(listFilePath().c_str(), "r")) {
    char line[BrivoPathSize];
    for (int32_t slot = 0; slot < BrivoSlots && std::fgets(line, sizeof line, f); ++slot) {
      // A line longer than the buffer is cut; its rest is not taken for the next line.
      if (!std::strchr(line, '\n') && !std::feof(f)) {
        int c;
        while ((c = std::fgetc(f)) != EOF && c != '\n') {
        }
      }
      ToolsStripNewLine(line);
      ToolsStripBlank(line);
      if (!line[0]) continue;
      try {
        char path[BrivoPathSize];
        LibraryMakePath(BrivoDirectory, BrivoExtension, line, path);
        if (CheckFileExists(path)) setSlot(slot, line);
      } catch (const ErrorUnwind&) {
        emptySlot(slot);  // a line that makes no path leaves its slot empty
      }
    }
    std::fclose(f);
  }
  if (!BrivoViewer) BrivoViewer = ViewingOpen();
  BrivoMasterInfo = {};
  BrivoCallInfo = {};
  BrivoFrameNumeric.Value = 1;
  BrivoFramesNumeric.Value = 100;
  BrivoPage = 1;
  HostStarted = true;
}

void BrivoUnInit() {
  // A plug-in whose own close fails does not cost the user the buttons assigned this
  // session: the list is written all the same and the close's error passed on after it.
  std::exception_ptr closing;
  try {
    BrivoClosePlugin();
  } catch (...) {
    closing = std::current_exception();
  }
  if (HostStarted) {
    HostStarted = false;
    const std::string path = listFilePath();
    const bool written = BrivoReplaceFile(path, LibraryPermissions, [](FILE* f) {
      for (int32_t slot = 0; slot < BrivoSlots; ++slot) std::fprintf(f, "%s\n", BrivoSlotPaths[slot]);
      std::fputc('\n', f);
      return true;
    });
    if (!written) ErrorUnix("%s", path.c_str());
  }
  if (closing) std::rethrow_exception(closing);
}

bool BrivoReplaceFile(const std::string& path, uint32_t mode, const std::function<bool(FILE*)>& write) {
  const std::string temporary = path + ".new";
  unlink(temporary.c_str());
  const int fd = LibraryCreate(temporary.c_str(), false, mode, true);
  if (fd < 0) return false;
  FILE* f = fdopen(fd, "w");
  if (!f) {
    close(fd);
    unlink(temporary.c_str());
    return false;
  }
  bool written = write(f);
  // On the disk before it takes the name: a crash leaves the old file or the new one whole.
  written = std::fflush(f) == 0 && !std::ferror(f) && fsync(fileno(f)) == 0 && written;
  if (std::fclose(f) != 0 || !written || std::rename(temporary.c_str(), path.c_str()) != 0) {
    unlink(temporary.c_str());
    return false;
  }
  return true;
}



// Slot assignment and the slot picture.

namespace {
char BrivoFileName[BrivoPathSize];
void loadChosen(char* name) { BrivoAssignSlot(BrivoCurrentSlot, name); }
void saveChosen(char* name) {
  char path[BrivoPathSize];
  LibraryMakePath(BrivoDirectory, BrivoExtension, name, path);
  if (!FrontFramePtr || !BackFramePtr || !FrontFrames || !BackFrames || *FrontFrames < 1 || *BackFrames < 1) return;
  ReadFrame(FrontFramePtr[std::clamp(FrontFrame, 0, *FrontFrames - 1)].No, FrameA);
  ReadFrame(BackFramePtr[std::clamp(BackFrame, 0, *BackFrames - 1)].No, FrameB);
  BrivoComposeSlotPicture(FrameA, FrameB, FrameC);
  LibrarySaveProxy(path, FrameC);
}
}  // namespace

int32_t BrivoPickedSlot() {
  const int32_t slot = PickItem ? MenuChoiceValue(PickItem) : 0;
  return slot >= 0 && slot < BrivoSlots ? slot : 0;
}

LibraryDescriptor BrivoLibraryLoad = {{BrivoFileName, BrivoPathSize, 0, loadChosen}, BrivoDirectory, BrivoExtension};
LibraryDescriptor BrivoLibrarySave = {{BrivoFileName, BrivoPathSize, 0, saveChosen}, BrivoDirectory, BrivoExtension};

void BrivoAssignSlot(int32_t slot, const char* name) {
  if (slot < 0 || slot >= BrivoSlots) return;
  setSlot(slot, name);
}

void BrivoLoadSlot() {
  BrivoCurrentSlot = BrivoPickedSlot();
  LibraryFileInit();
}

void BrivoSaveSlot() {
  BrivoCurrentSlot = BrivoPickedSlot();
  // The selection picks other items meanwhile; the file library opens on this row's request.
  MenuItemRecord* item = PickItem;
  MenuFunctionRecord* row = PickFunction;
  if (!ClipSelect(1 | 2, 0)) return;
  PickItem = item;
  PickFunction = row;
  LibraryFileInit();
}

void BrivoComposeSlotPicture(const uint8_t* front, const uint8_t* back, uint8_t* picture) {
  const int32_t w = FrameWidth, h = w / 2, row = ((w * 3) + 3) & ~3;
  for (int32_t y = 0; y < FrameHeight; ++y) {
    uint8_t* out = picture + size_t(y) * row;
    std::memcpy(out, front + size_t(y) * row + size_t(w - h) * 3, size_t(h) * 3);
    std::memcpy(out + size_t(h) * 3, back + size_t(y) * row + size_t(h) * 3, size_t(w - h) * 3);
  }
}

// Opening and closing.

const char* BrivoPluginName() {
  if (BrivoHandle) return OpenSlotName;
  return BrivoCurrentSlot >= 0 && BrivoCurrentSlot < BrivoSlots ? BrivoSlotNames[BrivoCurrentSlot] : "Brivo";
}

void BrivoOpenPlugin(const char* path) {
  if (BrivoHandle && std::strcmp(BrivoLoadedPath, path) == 0) return;
  BrivoHighestSlot = -1;
  // The plug-in open so far closes under its own button: it may save its setup as it closes.
  BrivoClosePlugin();
  BrivoMode = 0;
  BrivoOpenSlot = BrivoCurrentSlot;
  BrivoCopyText(OpenSlotName, BrivoPluginName(), sizeof OpenSlotName);
  struct stat st;
  int fd = openChecked(path, &st);
  // A library still resident from an earlier opening is loaded again under the name it was
  // loaded by, so that each resident library keeps one descriptor however often it is picked.
  for (int resident : ResidentFds) {
    struct stat rs;
    if (fstat(resident, &rs) == 0 && rs.st_dev == st.st_dev && rs.st_ino == st.st_ino) {
      close(fd);
      fd = resident;
      break;
    }
  }
  std::snprintf(LoadName, sizeof LoadName, "/proc/self/fd/%d", fd);
  // Every name the plug-in uses is bound now: a plug-in calling a service zelko lacks is
  // refused here rather than ending zelko at that call.
  void* handle = dlopen(LoadName, RTLD_NOW | RTLD_LOCAL);
  if (!handle) {
    Log("Brivo: %s: %s\n", path, dlerror());
    if (std::find(ResidentFds.begin(), ResidentFds.end(), fd) == ResidentFds.end()) close(fd);
    Error(BrivoErrorOpen, path);
  }
  BrivoHandle = handle;
  PluginFd = fd;
  StatBuffer = st;
  BrivoBindEntries();
  const float version = BrivoCallVersionInfo();
  if (version != 0.0f && version != BRIVO_VERSION) {
    char text[64];
    std::snprintf(text, sizeof text, "Version ERROR %f \n", double(version));
    brivoError(text);
  }
  BrivoBindControls();
  BrivoCheckControls();
  BrivoCallInitialise(path);
  // Open only once initialised: after a refusal (mode 0) or an initialisation that unwound the
  // library stays loaded without a path, so the next pick of its button opens it afresh.
  BrivoCopyText(BrivoLoadedPath, path, sizeof BrivoLoadedPath);
}

void BrivoClosePlugin() {
  if (!BrivoHandle) return;
  try {
    BrivoCallUnInitialise();
  } catch (...) {
    closeLibrary();
    throw;
  }
  closeLibrary();
}

void BrivoFreeControls() {
  for (auto& e : BrivoControls) e = {};
  for (auto& a : BrivoAnimatable) a = 0;
  BrivoFreeChannels();
}

// The record.

void BrivoInfoInit(const char* setupPath) {
  if (Debug) std::printf("MemoryTotalBuffers: %d\n", int(MemoryTotalBuffers));
  BrivoInfoStruct& m = BrivoMasterInfo;
  BrivoCopyText(m.SetupPath, setupPath, sizeof m.SetupPath);
  m.BufferCount = int32_t(BrivoMaxClips);
  m.FrameCount = BrivoFramesNumeric.Value;
  m.ClipCount = 1;
  m.CurrentFrame = BrivoFrameNumeric.Value - 1;
  m.Width = FrameWidth;
  m.Height = FrameHeight;
  m.Depth = 24;
  m.FrameBytes = FrameByteSize;
  m.PixelCount = FramePixelSize;
  m.Buffers = FrameBuffers;
  m.Processors = uint8_t(MpProcessors);
  m.OriginX = m.OriginY = 0;
  m.Page = uint8_t(BrivoPage);
}

void BrivoInfoGet(BrivoInfoStruct* out, int32_t refresh) {
  if (refresh) BrivoCallInfo = BrivoMasterInfo;
  BrivoCallInfo.FrameCount = BrivoMasterInfo.FrameCount;
  BrivoCallInfo.ClipCount = BrivoMasterInfo.ClipCount;
  BrivoCallInfo.ModuleFlag = BrivoMasterInfo.ModuleFlag;
  BrivoCallInfo.CurrentFrame = BrivoFrameNumeric.Value - 1;
  BrivoCallInfo.Page = BrivoMasterInfo.Page;
  if (out) *out = BrivoCallInfo;
}

void BrivoInfoOrigin(BrivoInfoStruct* info) {
  int16_t x = 0, y = 0;
  ViewingImageToWindow(0.0f, 0.0f, &x, &y);
  info->OriginX = x;
  info->OriginY = y;
  info->Page = uint8_t(BrivoPage);
}

// The call wrappers. Each call runs with zelko's own identity, which no call changes, and is
// followed by the checks of the plug-in's records and of what it returned.

void BrivoCallInitialise(const char* path) {
  char setup[BrivoPathSize];
  std::snprintf(setup, sizeof setup, "%s.setup", path);
  BrivoInfoInit(setup);
  BrivoCallInfo = BrivoMasterInfo;
  if (!BrivoEntries.Initialise) return;
  {
    ControlCheck check;
    BrivoMode = BrivoEntries.Initialise(BrivoCallInfo);
  }
  if (BrivoMode == 0) brivoError("Brivo Mode Not Supported \n");
}

void BrivoCallUnInitialise() {
  if (BrivoEntries.UnInitialise) {
    ControlCheck check;
    BrivoEntries.UnInitialise(BrivoCallInfo);
  }
  BrivoFreeServiceTables();
}

int32_t BrivoCallClips() {
  int32_t count = 1;
  if (BrivoEntries.Clips) {
    ControlCheck check;
    count = BrivoEntries.Clips();
  }
  if (count < 0) count = 0;
  if (uint32_t(count) > BrivoMaxClips) count = int32_t(BrivoMaxClips);
  BrivoMasterInfo.ClipCount = count;
  return count;
}

int32_t BrivoCallProcessStart(BrivoInfoStruct* info) {
  int32_t count = 0;
  if (BrivoEntries.ProcessStart) {
    ControlCheck check;
    count = BrivoEntries.ProcessStart(*info);
  }
  BrivoStartPending = 0;
  if (count > BrivoStartRepeats) brivoError("Brivo Error : More than 10000 outputs for one frame \n");
  return std::max(count, 0);
}

void* BrivoCallProcess(BrivoInfoStruct* info) {
  if (!BrivoEntries.Process) return nullptr;
  void* buffer;
  {
    ControlCheck check;
    buffer = BrivoEntries.Process(*info);
  }
  return BrivoCheckBuffer(buffer, false);
}

void* BrivoCallInteract(BrivoInfoStruct* info) {
  if (!BrivoEntries.Interact) return nullptr;
  BrivoInfoOrigin(info);
  float ix = 0, iy = 0;
  ViewingWindowToImage(PointerX, PointerY, &ix, &iy);
  void* buffer;
  {
    ControlCheck check;
    buffer = BrivoEntries.Interact(*info, PointerX, PointerY, float(PointerPressure) / 50.0f, ix, iy, VuGetAppliedZoom());
  }
  return BrivoCheckBuffer(buffer, true);
}

float BrivoCallVersionInfo() {
  if (!BrivoEntries.VersionInfo) return 0.0f;
  ControlCheck check;
  return BrivoEntries.VersionInfo();
}

void BrivoCallOverlay(BrivoInfoStruct* info) {
  if (!BrivoEntries.Overlay) return;
  BrivoInfoOrigin(info);
  ControlCheck check;
  BrivoEntries.Overlay(*info, VuGetAppliedZoom());
}

void* BrivoCallCallback(int32_t slot, int32_t reason) {
  if (slot < 0 || slot >= BRIVO_CONTROL_SLOTS) return nullptr;
  const BrivoControlCallback callback = controlCallback(BrivoControls[slot]);
  if (!callback || BrivoMasterInfo.ModuleFlag != 1) return nullptr;
  BrivoInfoStruct info;
  BrivoInfoGet(&info, 0);
  void* buffer;
  {
    ControlCheck check;
    buffer = callback(reason, info);
  }
  void* const rendered = BrivoCheckBuffer(buffer, true);
  // A plug-in that showed the busy cursor gets the module's back once a callback rendered.
  if (rendered && BrivoBusy) CursorChange(int16_t(BrivoCursor));
  return rendered;
}

// The checks.

void BrivoCheckControls() {
  for (const BrivoControlEntry& e : BrivoControls) {
    switch (e.Kind) {
      case BrivoKindPup: {
        auto* pup = static_cast<BrivoPupControl*>(e.Control);
        pup->count = std::clamp(pup->count, 0, BRIVO_PUP_TITLES);
        pup->value = pup->count ? std::clamp(pup->value, 0, pup->count - 1) : 0;
        break;
      }
      case BrivoKindBoolean: {
        auto* b = static_cast<BrivoBooleanControl*>(e.Control);
        b->value = b->value != 0;
        break;
      }
      case BrivoKindString: {
        // A setup holds a String as the rest of one line: the value ends at its first line break.
        char* value = static_cast<BrivoStringControl*>(e.Control)->value;
        value[BrivoTextMax] = 0;
        value[std::strcspn(value, "\r\n")] = 0;
        break;
      }
      // Numbers are held to what a setup read takes back: a size keeps any finite value (it
      // follows the frame past its range), any other control its range; NaN becomes the minimum.
      case BrivoKindInt: {
        auto* c = static_cast<BrivoIntControl*>(e.Control);
        if (BrivoHeldToRange(e)) c->value = std::clamp(c->value, c->minimum, c->maximum);
        break;
      }
      case BrivoKindFloat: {
        auto* c = static_cast<BrivoFloatControl*>(e.Control);
        if (std::isnan(c->value)) c->value = std::isnan(c->minimum) ? 0.0f : c->minimum;
        if (BrivoHeldToRange(e)) c->value = std::clamp(c->value, c->minimum, c->maximum);
        c->value = std::clamp(c->value, -FLT_MAX, FLT_MAX);
        break;
      }
      default: break;
    }
  }
}

bool BrivoHeldToRange(const BrivoControlEntry& e) {
  if (e.Flags & (BRIVO_HORIZONTAL_SIZE | BRIVO_VERTICAL_SIZE)) return false;
  if (e.Kind == BrivoKindInt) {
    const auto* c = static_cast<const BrivoIntControl*>(e.Control);
    return c->minimum <= c->maximum;
  }
  if (e.Kind == BrivoKindFloat) {
    const auto* c = static_cast<const BrivoFloatControl*>(e.Control);
    return c->minimum <= c->maximum;
  }
  return false;
}

void* BrivoCheckBuffer(void* buffer, bool null) {
  if (!buffer && null) return nullptr;
  if (reinterpret_cast<uintptr_t>(buffer) % 4 != 0) brivoError("Brivo Error : Received Buffer not Long Word Aligned \n");
  for (uint32_t i = 0; FrameBuffers && i < BrivoMaxClips; ++i)
    if (FrameBuffers[i] == buffer) return buffer;
  brivoError("Brivo Error : Received Buffer not a Frame Buffer \n");
}

void BrivoControlTitle(int32_t slot, int32_t item, char* out) {
  out[0] = 0;
  if (slot >= 0 && slot < BRIVO_CONTROL_SLOTS) BrivoCopyText(out, controlTitle(BrivoControls[slot], item), BrivoTextMax + 1);
}

void BrivoCopyText(char* out, const char* text, size_t size) {
  const size_t n = text ? strnlen(text, size - 1) : 0;
  if (n) std::memcpy(out, text, n);
  out[n] = 0;
}
