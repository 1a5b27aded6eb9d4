#include "cliplib/clipLibMgt.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <future>
#include <memory>
#include <string>
#include <system_error>
#include <thread>
#include <vector>

#include "cliplib/archiveManager.h"
#include "cliplib/archiveSeg.h"
#include "cliplib/catalogEntry.h"
#include "cliplib/clipEntry.h"
#include "cliplib/clipLibDevice.h"
#include "cliplib/clipServer.h"
#include "cliplib/cliplib.h"
#include "cliplib/deviceDataVideo.h"
#include "cliplib/reelEntry.h"
#include "desktop/desktop.h"
#include "model/timecode.h"
#include "base/clock.h"
#include "base/error.h"
#include "base/eval.h"
#include "base/home.h"
#include "base/library_path.h"
#include "base/message.h"
#include "base/tools.h"
#include "shell/cursor.h"
#include "shell/keyboard.h"
#include "shell/library.h"
#include "shell/menu_draw.h"
#include "zevezazave/frameGeometry.h"
#include "zevezazave/frameIdMap.h"
#include "zevezazave/frameRefMap.h"
#include "zevezazave/frameStore.h"

// ---- State -----------------------------------------------------------------------------------
ClipMgtLibrary ClipMgtLibraries[ClipMgtMaxLibraries] = {};
int ClipMgtNbLibraries = 0;
int ClipMgtCurrentLibrary = 0;

int32_t ClipMgtDevice = ClipMgtContext::KIND_TAPE;
char ClipMgtFileDevicePath[ClipMgtNameSize] = "";
char ClipMgtTapeDevicePath[ClipMgtNameSize] = "";
int32_t ClipMgtTapeDeviceCapacity = 2;
int32_t ClipMgtTapeDeviceCapacityOther = 100;
int32_t ClipMgtVtrDeviceLength = 34;
const int32_t ClipMgtTapeCapacities[6] = {588, 2348, 4944, 1300, 2000, 4000};

ClipMgtContext ClipMgtArchiveContext;
ClipMgtContext ClipMgtLibraryContext;
ClipMgtContext ClipMgtDesktopContext;
ClipMgtContext* ClipMgtCurrentContext = &ClipMgtArchiveContext;
PartitionClipServer* ClipMgtClipServer = nullptr;

int32_t ClipMgtUndoEnabled = 0;
time_t ClipMgtLastSaveTime = 0;

char ClipMgtMsgBuffer[ClipMgtMsgBufferSize] = "";
char ClipMgtAuxMsgBuffer[ClipMgtMsgBufferSize] = "";

namespace {

int32_t AutoSaveDelay = ClipMgtAutoSaveDefault;
bool DeviceKindSet = false;  // the first "ClipMgtDevice" line with a kind chose it
bool ClipMgtStarted = false;
// While a desktop is being rebuilt, the desktop context opens this file instead of ".desktop".
const char* DesktopTarget = nullptr;
char DesktopPathBuffer[ClipMgtNameSize + 16];

constexpr const char Forbidden[] = "`#~!@$%^&*()[]{}\\|/?.,<>'\"";
constexpr const char LibraryExtension[] = "library";
constexpr const char SegmentExtension[] = "clipseg";
// Ends in none of the extensions the reference rebuild reads.
constexpr const char DesktopTemporarySuffix[] = ".new";

char* duplicate(const char* text) { return text ? strdup(text) : nullptr; }

void vformat(char* buffer, size_t size, const char* format, va_list ap) {
  if (format) vsnprintf(buffer, size, format, ap);
  else buffer[0] = '\0';
}

// A library name in the form its file takes: blanks become underscores.
std::string fileForm(const char* name) {
  std::string n = name ? name : "";
  std::replace(n.begin(), n.end(), ' ', '_');
  return n;
}

// The file name of a library.
std::string libraryFileName(int index) {
  if (index == 0) return std::string(".") + LibraryExtension;
  return fileForm(ClipMgtLibraries[index].name) + "." + LibraryExtension;
}

// The files of the directory ending in "." + extension with a base name before it, in
// alphabetical order.
std::vector<std::string> scanFiles(const char* directory, const char* extension) {
  std::vector<std::string> names;
  DIR* d = opendir(directory);
  if (!d) return names;
  const std::string ext = std::string(".") + extension;
  while (dirent* e = readdir(d)) {
    const std::string n = e->d_name;
    if (n.size() > ext.size() && n.compare(n.size() - ext.size(), ext.size(), ext) == 0) names.push_back(n);
  }
  closedir(d);
  std::sort(names.begin(), names.end());
  return names;
}

void removeFile(const std::string& path) {
  if (unlink(path.c_str()) != 0 && errno != ENOENT) std::fprintf(stderr, "clipMgt : cannot remove %s\n", path.c_str());
}

void clearLibraries() {
  for (int i = 0; i < ClipMgtNbLibraries; ++i) {
    free(ClipMgtLibraries[i].name);
    free(ClipMgtLibraries[i].path);
    ClipMgtLibraries[i] = {};
  }
  ClipMgtNbLibraries = 0;
  ClipMgtCurrentLibrary = 0;
}

void appendLibrary(const char* name, const char* path) {
  if (ClipMgtNbLibraries >= ClipMgtMaxLibraries) return;
  ClipMgtLibraries[ClipMgtNbLibraries].name = duplicate(name);
  ClipMgtLibraries[ClipMgtNbLibraries].path = duplicate(path);
  ++ClipMgtNbLibraries;
}

void configDevice() {
  const char* kind = EvalChar[1] ? EvalChar[1] : "";
  const char* path = EvalChar[2] ? EvalChar[2] : "";
  int32_t chosen = -1;
  if (strcasecmp(kind, "VTR") == 0) {
    chosen = ClipMgtContext::KIND_VTR;
  } else if (strcasecmp(kind, "Tape") == 0) {
    chosen = ClipMgtContext::KIND_TAPE;
    snprintf(ClipMgtTapeDevicePath, sizeof ClipMgtTapeDevicePath, "%s", path);
  } else if (strcasecmp(kind, "File") == 0) {
    chosen = ClipMgtContext::KIND_FILE;
    snprintf(ClipMgtFileDevicePath, sizeof ClipMgtFileDevicePath, "%s", path);
  }
  if (chosen >= 0 && !DeviceKindSet) {
    ClipMgtDevice = chosen;
    ClipMgtArchiveContext.deviceKind = chosen;
    DeviceKindSet = true;
  }
}

// Makes a whole temporary the desktop: its data reaches the disk, then it takes the desktop's
// name, then the new name reaches the disk. Runs on a thread of its own while the saving one
// takes the written entry tree down: nothing touches the files by name meanwhile.
struct DesktopCommit {
  enum Stage { Done, Sync, Rename };
  std::string temporary, target, directory;
  int fd = -1;  // the temporary, open by the saver
  Stage failed = Done;
  int error = 0;

  // Returns the replaced desktop, held open (or -1): when it was renamed over, its last close
  // frees its blocks, work the save need not wait for.
  int run() {
    // The data and the whole inode: its owner and mode were set when it was made.
    if (fsync(fd) != 0) return fail(Sync);
    const int replaced = open(target.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    // A desktop that is a plain file is swapped with the temporary and stays as the next
    // save's temporary: that save writes over blocks the file system already holds. Anything
    // else, or a file system that cannot swap, gets a plain rename.
    struct stat st;
    const bool swapped = replaced >= 0 && fstat(replaced, &st) == 0 && S_ISREG(st.st_mode) &&
                         renameat2(AT_FDCWD, temporary.c_str(), AT_FDCWD, target.c_str(), RENAME_EXCHANGE) == 0;
    if (!swapped && rename(temporary.c_str(), target.c_str()) != 0) {
      fail(Rename);
      return replaced;
    }
    const int d = open(directory.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (d >= 0) {
      fsync(d);
      close(d);
    }
    return replaced;
  }
  int fail(Stage stage) {
    failed = stage;
    error = errno;
    return -1;
  }
};

// Runs a commit on a thread, or here when no thread can be had, and waits for it to be done
// (at the latest when it goes). The thread closes the replaced desktop after that, on its own.
class CommitThread {
 public:
  CommitThread() = default;
  CommitThread(const CommitThread&) = delete;
  CommitThread& operator=(const CommitThread&) = delete;
  ~CommitThread() { wait(); }

  void start(DesktopCommit& commit) {
    auto done = std::make_shared<std::promise<void>>();
    committed = done->get_future();
    auto run = [&commit, done] {
      const int replaced = commit.run();
      done->set_value();
      if (replaced >= 0) close(replaced);
    };
    try {
      std::thread(run).detach();
    } catch (const std::system_error&) {
      run();
    }
  }
  void wait() {
    if (committed.valid()) committed.wait();
  }

 private:
  std::future<void> committed;
};

// The temporary of a desktop save, open for writing: the desktop the last save replaced when
// it is a plain file of its own, kept at its length (the save cuts it to what it writes), else
// a new empty file.
int openTemporary(const std::string& path) {
  int fd = LibraryCreate(path.c_str(), true, 0600);
  struct stat st;
  if (fd >= 0 && fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_nlink == 1) return fd;
  if (fd >= 0) close(fd);
  removeFile(path);
  return LibraryCreate(path.c_str(), false, 0600);
}

// The picture frames the segments of a written archive hold, those its device shields for the
// desktop.
std::vector<int32_t> heldFrames(const Archive* archive) {
  std::vector<int32_t> frames;
  const ArchiveTOC* toc = archive ? archive->getTOC() : nullptr;
  const FrameRefMapSA* map = getCurrentPartitionManager() ? getCurrentPartitionManager()->getFrameRefMapSA() : nullptr;
  if (!toc || !map) return frames;
  // Whole tables: the shield passes over numbers outside the store's picture frames.
  auto table = [&](int32_t i, int32_t& n) -> const int32_t* {
    const DeviceData* data = toc->entries[i] ? toc->entries[i]->devData : nullptr;
    const int32_t* t = data ? data->getNbTable() : nullptr;
    n = t ? std::max(data->getNbFrames(), 0) : 0;
    return t;
  };
  size_t total = 0;
  int32_t n = 0;
  for (int32_t i = 0; i < toc->nbEntries; ++i) {
    table(i, n);
    total += size_t(n);
  }
  frames.reserve(total);
  for (int32_t i = 0; i < toc->nbEntries; ++i)
    if (const int32_t* t = table(i, n)) frames.insert(frames.end(), t, t + n);
  return frames;
}

// Builds a new desktop archive in a temporary file of the clip directory, with the present
// desktop when `withReels`, and gives it the name ".desktop" once it is on the disk. Until
// then the previous desktop stays whole; a failure removes the temporary and raises. Returns
// the frames the new desktop holds.
std::vector<int32_t> rebuildDesktop(bool withReels) {
  const std::string target = clipMgtDesktopPath();
  const std::string temporary = target + DesktopTemporarySuffix;
  removeFile(temporary + ClipLibDevice::UpdateSuffix);
  resetDevice(ClipMgtDesktopContext);
  DesktopTarget = temporary.c_str();
  auto fail = [&](const char* text) {
    DesktopTarget = nullptr;
    resetDevice(ClipMgtDesktopContext);
    removeFile(temporary);
    removeFile(temporary + ClipLibDevice::UpdateSuffix);
    jumpError("%s", text);
  };
  // Made as every file root writes for the user, then formatted here: the device finds it
  // existing and leaves the formatting to us.
  const int fd = openTemporary(temporary);
  if (fd < 0) {
    DesktopTarget = nullptr;
    jumpError("CANNOT OPEN %s.", temporary.c_str());
  }
  close(fd);
  // Its updates were written unsynced: the file reaches the disk before the rename, and the
  // rename before the save returns, so that a crash leaves either the previous desktop or this
  // one whole, and this one once the save is done. The disk does that while the written tree
  // is taken down.
  DesktopCommit commit;
  CommitThread committing;
  // From the segments' making to the archive's deletion below only this save runs here: no
  // clip lets a frame go meanwhile, and the commit thread touches no frame. So the segments
  // need no references of their own on the frames their clips hold.
  SegmentFrameLoan loan;
  std::vector<int32_t> held;
  try {
    if (checkDevice(ClipMgtDesktopContext, 0, 34) != 0) fail("CANNOT OPEN DESKTOP.");
    // The temporary is written in place and synced once, whole, before it replaces the desktop.
    if (auto* device = dynamic_cast<ClipLibDevice*>(ClipMgtDesktopContext.device)) device->setUpdatesInPlace(true);
    clipMgtFormatDesktop(ClipMgtDesktopContext);
    if (!ClipMgtDesktopContext.archiveManager->getCatalog()) fail("CANNOT OPEN DESKTOP.");
    ArchiveManager* manager = ClipMgtDesktopContext.archiveManager;
    if (withReels) {
      VkStatus status = manager->add(new DesktopEntry("Current"));
      if (!status.success) fail(status.message.text());
    }
    VkStatus status = manager->updateCatalog();
    if (!status.success) fail(status.message.text());
    auto* device = dynamic_cast<ClipLibDevice*>(ClipMgtDesktopContext.device);
    if (device && !device->endAtWritten()) {
      char text[ClipMgtNameSize + 64];
      snprintf(text, sizeof text, "CANNOT WRITE %s: %s.", temporary.c_str(), strerror(errno));
      fail(text);
    }
    held = heldFrames(manager->getArchive());
    commit.temporary = temporary;
    commit.target = target;
    commit.directory = ClipDirectory;
    // The file written, not whatever the name may name by now.
    commit.fd = device ? device->duplicateFile() : open(temporary.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    // The disk starts on the data now; the commit's sync then waits for less.
    if (commit.fd >= 0) sync_file_range(commit.fd, 0, 0, SYNC_FILE_RANGE_WRITE);
    if (commit.fd < 0) commit.fail(DesktopCommit::Sync);
    else committing.start(commit);
    // Written: close without writing again.
    delete manager;
    ClipMgtDesktopContext.archiveManager = nullptr;
    resetDevice(ClipMgtDesktopContext);
  } catch (const ErrorUnwind&) {
    committing.wait();
    if (commit.fd >= 0) close(commit.fd);
    if (DesktopTarget) {
      DesktopTarget = nullptr;
      resetDevice(ClipMgtDesktopContext);
      removeFile(temporary);
      removeFile(temporary + ClipLibDevice::UpdateSuffix);
    }
    throw;
  }
  committing.wait();
  DesktopTarget = nullptr;
  if (commit.fd >= 0) close(commit.fd);
  if (commit.failed != DesktopCommit::Done) {
    removeFile(temporary);
    jumpError("CANNOT WRITE %s: %s.", (commit.failed == DesktopCommit::Sync ? temporary : target).c_str(),
              strerror(commit.error));
  }
  return held;
}

// Copies the desktop file byte for byte to `path`, made like every file root writes (`fresh`:
// a new file in place of whatever is there). False, with nothing left at `path`, when the
// desktop cannot be read or the copy written whole.
bool copyDesktop(const std::string& path, bool fresh) {
  const int in = open(clipMgtDesktopPath(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
  if (in < 0) return false;
  if (fresh) removeFile(path);
  const int out = LibraryCreate(path.c_str(), false, 0600, fresh);
  if (out < 0) {
    close(in);
    std::fprintf(stderr, "clipMgt : cannot write %s\n", path.c_str());
    return false;
  }
  char buffer[65536];
  ssize_t n;
  bool ok = true;
  while (ok && (n = read(in, buffer, sizeof buffer)) != 0) {
    if (n < 0) {
      if (errno == EINTR) continue;
      ok = false;
      break;
    }
    for (ssize_t done = 0; ok && done < n;) {
      const ssize_t w = write(out, buffer + done, size_t(n - done));
      if (w < 0 && errno == EINTR) continue;
      if (w <= 0) ok = false;
      else done += w;
    }
  }
  if (ok) ok = fsync(out) == 0;
  close(out);
  close(in);
  if (!ok) {
    std::fprintf(stderr, "clipMgt : cannot write %s\n", path.c_str());
    removeFile(path);
  }
  return ok;
}

std::string backupPath() { return std::string(clipMgtDesktopPath()) + "_bak"; }

// Copies the desktop file byte for byte to its backup.
void backupDesktop() { copyDesktop(backupPath(), false); }

}  // namespace

// ---- Configuration ---------------------------------------------------------------------------
const ConfigCommand clipMgtConfigCommands[] = {
    {"ClipMgtDevice", 2, 0, configDevice},
    {nullptr, 0, 0, nullptr},
};
int clipMgtConfig(const char* line) { return ConfigParseCommands(line, clipMgtConfigCommands); }

const char* clipMgtDeviceName() {
  switch (ClipMgtDevice) {
    case ClipMgtContext::KIND_FILE: return ClipMgtFileDevicePath;
    case ClipMgtContext::KIND_TAPE: return ClipMgtTapeDevicePath;
    default: return nullptr;
  }
}
const char* clipMgtDeviceName(ClipMgtContext&, int, int) { return clipMgtDeviceName(); }

long clipMgtDeviceCapacity() {
  switch (ClipMgtDevice) {
    case ClipMgtContext::KIND_VTR: {
      const FrameCodeModes mode = GetDefaultFCM();
      const long rate = mode == FCM_25 ? 25 : mode == FCM_24 ? 24 : 30;
      return rate * ClipMgtVtrDeviceLength * 60;
    }
    case ClipMgtContext::KIND_TAPE:
      if (ClipMgtTapeDeviceCapacity == 6) return ClipMgtTapeDeviceCapacityOther;
      if (ClipMgtTapeDeviceCapacity >= 0 && ClipMgtTapeDeviceCapacity < 6)
        return ClipMgtTapeCapacities[ClipMgtTapeDeviceCapacity];
      return 0;
    default: return 0;
  }
}

// ---- Start-up and shut-down ------------------------------------------------------------------
void clipMgtInit(int32_t capacityChoice) {
  ClipMgtTapeDeviceCapacity = capacityChoice;
  displayForcedMsg("Initialising.");

  ClipMgtArchiveContext.deviceKind = ClipMgtDevice;
  ClipMgtArchiveContext.message = displayMsg;
  ClipMgtArchiveContext.getName = clipMgtDeviceName;
  ClipMgtLibraryContext.deviceKind = ClipMgtContext::KIND_LIBRARY;
  ClipMgtLibraryContext.getName = clipMgtLibraryPath;
  ClipMgtLibraryContext.onCreate = clipMgtFormatLibrary;
  ClipMgtDesktopContext.deviceKind = ClipMgtContext::KIND_DESKTOP;
  ClipMgtDesktopContext.getName = clipMgtDesktopPath;
  ClipMgtDesktopContext.onCreate = clipMgtFormatDesktop;

  if (!ClipMgtClipServer)
    ClipMgtClipServer = new PartitionClipServer(ClipMgtLibraryContext, ClipMgtNbLibraries, ClipMgtCurrentLibrary);
  MoClip::setServer(ClipMgtClipServer);
  MoClipPointer::setServer(ClipMgtClipServer);

  clearLibraries();
  appendLibrary("Default", nullptr);
  for (const std::string& file : scanFiles(ClipDirectory, LibraryExtension)) {
    if (ClipMgtNbLibraries >= ClipMgtMaxLibraries) break;
    char path[LibraryPathSize];
    LibraryMakePath(ClipDirectory, LibraryExtension, file.c_str(), path);
    std::string shown = file.substr(0, file.size() - std::strlen(LibraryExtension) - 1);
    std::replace(shown.begin(), shown.end(), '_', ' ');
    appendLibrary(shown.c_str(), path);
  }
  if (getCurrentPartitionManager() && getFrameIdMapSize() == 0 && initFrameIdMap(FramesTotal) != 0)
    std::fprintf(stderr, "clipMgtInit : the frame-id map of %s could not be read\n", ClipDirectory);
  ClipMgtStarted = true;
  ClipMgtLastSaveTime = ClockSeconds();
}

void clipMgtUnInit() {
  saveFrameIdMap();
  ClipMgtStarted = false;
}

// ---- Library table ---------------------------------------------------------------------------
const char* clipMgtLibraryPath() {
  ClipMgtLibrary& lib = ClipMgtLibraries[ClipMgtCurrentLibrary];
  if (lib.path && *lib.path) return lib.path;
  free(lib.path);
  lib.path = nullptr;
  char path[LibraryPathSize];
  LibraryMakePath(ClipDirectory, "", libraryFileName(ClipMgtCurrentLibrary).c_str(), path);
  lib.path = duplicate(path);
  return lib.path;
}
const char* clipMgtLibraryPath(ClipMgtContext&, int, int) { return clipMgtLibraryPath(); }

std::string clipMgtLibraryPathOf(const char* name) {
  char path[LibraryPathSize];
  LibraryMakePath(ClipDirectory, "", (fileForm(name) + "." + LibraryExtension).c_str(), path);
  return path;
}

// A name whose file could not be named is refused before it is listed: such a library could
// never be opened.
void clipMgtAddLibrary(const char* name) {
  if (ClipMgtNbLibraries >= ClipMgtMaxLibraries) return;
  clipMgtLibraryPathOf(name);
  appendLibrary(name, nullptr);
  ClipMgtCurrentLibrary = ClipMgtNbLibraries - 1;
}

void clipMgtCleanName(char* name) {
  char* out = name;
  for (const char* in = name; *in; ++in) {
    const unsigned char c = static_cast<unsigned char>(*in);
    if (std::isprint(c) && !std::strchr(Forbidden, c)) *out++ = char(c);
  }
  *out = '\0';
  ToolsStripBlank(name);
}

// Names are compared in their file form: "a b" and "a_b" would share one file.
int clipMgtFindLibrary(const char* name) {
  const std::string file = fileForm(name);
  for (int i = 0; i < ClipMgtNbLibraries; ++i)
    if (ClipMgtLibraries[i].name && fileForm(ClipMgtLibraries[i].name) == file) return i;
  return -1;
}

void clipMgtNewLibraryName(char* name) {
  clipMgtCleanName(name);
  if (!*name) return;
  if (const int i = clipMgtFindLibrary(name); i >= 0) {
    ClipMgtCurrentLibrary = i;
    jumpError("CLIP LIBRARY ALREADY EXISTS.");
  }
  clipMgtAddLibrary(name);
}

// A name read from an archive is used only in its clean form, so it cannot steer where the
// library file is made.
ArchiveManager* clipMgtOpenLibrary(const char* name) {
  char clean[ClipMgtNameSize];
  snprintf(clean, sizeof clean, "%s", name ? name : "");
  clipMgtCleanName(clean);
  if (!*clean) return nullptr;
  int index = clipMgtFindLibrary(clean);
  if (index < 0) {
    if (ClipMgtNbLibraries >= ClipMgtMaxLibraries) return nullptr;
    clipMgtAddLibrary(clean);
    index = ClipMgtNbLibraries - 1;
  }
  if (index != ClipMgtCurrentLibrary) resetDevice(ClipMgtLibraryContext);
  ClipMgtCurrentLibrary = index;
  if (checkCatalog(ClipMgtLibraryContext) != 0) return nullptr;
  return ClipMgtLibraryContext.archiveManager;
}

int clipMgtAddEntry(ClipMgtContext& context, ArchiveEntry* entry) {
  if (checkCatalog(context) != 0) return 1;
  VkStatus status = context.archiveManager->add(entry);
  if (!status.success) jumpError("%s", status.message.text());
  return 0;
}

void clipMgtFormatLibrary(ClipMgtContext& context) {
  char comment[256];
  snprintf(comment, sizeof comment, "%s%s", ProgramTitle ? ProgramTitle : "", ProgramVersionNumber);
  const char* name = ClipMgtLibraries[ClipMgtCurrentLibrary].name;
  VkStatus status = context.archiveManager->format(name ? name : "", "Clip Library", comment, 0);
  if (status.success) return;
  const std::string path = context.device ? context.device->getName() : "";
  resetFastDevice(context);
  if (!path.empty()) removeFile(path);
  jumpError("%s", status.message.text());
}

void clipMgtFormatDesktop(ClipMgtContext& context) {
  VkStatus status = context.archiveManager->format("Desktop", "Current Desktop", "", 0);
  if (status.success) return;
  const std::string path = context.device ? context.device->getName() : "";
  resetFastDevice(context);
  if (!path.empty()) removeFile(path);
  jumpError("%s", status.message.text());
}

void clipMgtResetClipLibraries(const char* directory) {
  if (!directory) return;
  const std::string dir = directory;
  removeFile(dir + "/." + LibraryExtension);
  for (const std::string& f : scanFiles(directory, LibraryExtension)) removeFile(dir + "/" + f);
  for (const std::string& f : scanFiles(directory, SegmentExtension)) removeFile(dir + "/" + f);
}

// ---- Desktop ---------------------------------------------------------------------------------
const char* clipMgtDesktopPath() {
  snprintf(DesktopPathBuffer, sizeof DesktopPathBuffer, "%s/.desktop", ClipDirectory);
  return DesktopPathBuffer;
}
const char* clipMgtDesktopPath(ClipMgtContext&, int, int) { return DesktopTarget ? DesktopTarget : clipMgtDesktopPath(); }

void clipMgtResetDesktop(const char* directory) {
  if (directory && directory != ClipDirectory) snprintf(ClipDirectory, sizeof ClipDirectory, "%s", directory);
  resetDevice(ClipMgtDesktopContext);
  removeFile(clipMgtDesktopPath());
  removeFile(std::string(clipMgtDesktopPath()) + DesktopTemporarySuffix);  // the last save's previous desktop
  ClipMgtUndoEnabled = 0;
}

// Without an open partition there is no clip directory and no frame to keep.
static bool partitionOpen() { return getCurrentPartitionManager() != nullptr && *ClipDirectory; }

void clipMgtSaveDesktop() {
  ClipMgtLastSaveTime = ClockSeconds();
  if (!partitionOpen()) return;
  // The shields of the previous desktop go only once the new one has replaced it: a failed save
  // keeps it as the undo point and the desktop of the next start. The new desktop's frames are
  // all referenced by its clips, so none is free between the two calls.
  const std::vector<int32_t> held = rebuildDesktop(true);
  unshieldAllFrames();
  shieldFrames(held.data(), int32_t(held.size()));
  ClipMgtUndoEnabled = 1;
}

void clipMgtLoadDesktop() {
  ClipMgtLastSaveTime = ClockSeconds();
  if (!partitionOpen()) return;
  // The backup is the file as this start found it: closing the clip-library device after
  // the restore writes the archive again, with new identities. So it is copied first, and the
  // copy takes the backup's place only once the desktop has opened: one that does not keeps
  // the backup of the last start that could.
  const bool found = CheckFileExists(clipMgtDesktopPath());
  const std::string backup = backupPath();
  const std::string copy = backup + DesktopTemporarySuffix;
  const bool copied = found && copyDesktop(copy, true);
  if (!found) rebuildDesktop(false);
  try {
    if (checkCatalog(ClipMgtDesktopContext) == 0) {
      ArchiveManager* manager = ClipMgtDesktopContext.archiveManager;
      if (CatalogEntry* catalog = manager->getCatalog()) {
        catalog->setSelectedFlag(1, 0);
        VkStatus status = manager->restoreSelected(0, -1, 0);
        if (!status.success) std::fprintf(stderr, "clipMgt : %s\n", status.message.text());
      }
    }
    resetFastDevice(ClipMgtDesktopContext);
  } catch (const ErrorUnwind&) {
    if (copied) removeFile(copy);
    throw;
  }
  if (copied && rename(copy.c_str(), backup.c_str()) != 0) {
    std::fprintf(stderr, "clipMgt : cannot write %s\n", backup.c_str());
    removeFile(copy);
  }
  if (!found) backupDesktop();
}

void clipMgtAutoSaveDesktop() {
  if (!ClipMgtStarted || AutoSaveDelay == 0) return;
  const time_t now = ClockSeconds();
  // The date set back since the last save: the delay counts again from now rather than from a
  // time the clock will not reach for as long as it went back.
  if (now < ClipMgtLastSaveTime) ClipMgtLastSaveTime = now;
  if (now - ClipMgtLastSaveTime < AutoSaveDelay) return;
  CursorChange(0);
  clipMgtSaveDesktop();
  ClipMgtUndoEnabled = 0;
  // The page shows the undo point gone.
  MenuDisplay();
  CursorChange(1);
}

void clipMgtSetAutoSaveDelay(int32_t seconds) {
  AutoSaveDelay = seconds < 0 || seconds > ClipMgtAutoSaveMax ? ClipMgtAutoSaveDefault : seconds;
}
int32_t clipMgtGetAutoSaveDelay() { return AutoSaveDelay; }

// Swaps the desktop with the saved one; a second undo swaps them back. The saved desktop is
// built on reel 18 before the reels are cleared, and the file holds the present one only once
// it is written: an undo that fails puts the present desktop back on the reels and keeps the
// saved desktop's frames shielded.
void clipMgtUndoDesktop() {
  if (!partitionOpen()) return;
  CursorChange(0);
  auto* present = new DesktopEntry("Current");
  present->ref();
  bool cleared = false;
  bool unshielded = false;
  std::vector<int32_t> held;
  try {
    if (checkCatalog(ClipMgtDesktopContext) == 0) {
      ArchiveManager* manager = ClipMgtDesktopContext.archiveManager;
      CatalogEntry* catalog = manager->getCatalog();
      held = heldFrames(manager->getArchive());
      catalog->setSelectedFlag(0, 0);
      catalog->sort();
      ArchiveEntry* saved = catalog->getEntry(0);
      if (saved) {
        saved->setSelectedFlag(1, 0);
        VkStatus status = manager->restoreSelected(ReelHidden, -1, 0);
        if (!status.success) jumpError("%s", status.message.text());
      }
      ReelsEmpty();
      cleared = true;
      if (saved) {
        // Its clips are all on the desktop now: this only moves them to their reels.
        saved->setSelectedFlag(1, 0);
        VkStatus status = manager->restoreSelected(0, -1, 0);
        if (!status.success) jumpError("%s", status.message.text());
        saved->setSelectedFlag(1, 0);
        status = manager->removeSelected();
        if (!status.success) jumpError("%s", status.message.text());
        unshieldAllFrames();
        unshielded = true;
      }
      // The archive takes a copy: `present` is what goes back on the reels until the file
      // holds it, and a failed write takes the archive's tree with it.
      VkStatus status = manager->add(present->duplicate(ArchiveEntry::DUP_DEEP, 0));
      if (!status.success) jumpError("%s", status.message.text());
    }
    const VkStatus written = resetFastDevice(ClipMgtDesktopContext);
    if (!written.success) jumpError("%s", written.message.text());
  } catch (const ErrorUnwind&) {
    // Before the saved desktop's clips let go of its frames: they stay out of the store's
    // hands while the file may still name them.
    if (unshielded) shieldFrames(held.data(), int32_t(held.size()));
    if (cleared) {
      // The present desktop's clips are still alive on reel 18, held by `present`.
      ReelsEmpty();
      present->setSelectedFlag(1, 0);
      present->restoreSelected(0, -1, 0);
    }
    present->unref();
    resetFastDevice(ClipMgtDesktopContext);
    CursorChange(1);
    throw;
  }
  present->unref();
  CursorChange(1);
}

// ---- Clips -----------------------------------------------------------------------------------
MoClip* clipMgtFindClip(const c_PbUId* id, const char* name) {
  const int16_t cursor = CursorCurrent;
  if (cursor != 0) CursorChange(0);
  MoClip* found = nullptr;
  if (ClipMgtClipServer) found = ClipMgtClipServer->find(id ? PbUId(*id) : PbUId(0), name);
  if (cursor != 0) CursorChange(cursor);
  return found;
}

int clipMgtSaveClipToLibrary(MoClip* clip) {
  ClipEntry* entry = clip ? ClipEntry::create(clip, nullptr) : nullptr;
  if (!entry) return 0;
  entry->ref();
  try {
    clipMgtAddEntry(ClipMgtLibraryContext, entry);
  } catch (const ErrorUnwind&) {
    entry->unref();
    resetFastDevice(ClipMgtLibraryContext);
    throw;
  }
  entry->unref();
  // The clip is in the library once its catalogue is written: a failed write is no save.
  const VkStatus committed = resetFastDevice(ClipMgtLibraryContext);
  if (!committed.success) jumpError("%s", committed.message.text());
  return 0;
}

// ---- Messages --------------------------------------------------------------------------------
namespace {
void showMsg(const char* format, va_list ap) {
  vformat(ClipMgtMsgBuffer, sizeof ClipMgtMsgBuffer, format, ap);
  if (format) MessageDisplay(ClipMgtMessageNumber, ClipMgtMsgBuffer);
  ClipMgtMsgBuffer[0] = '\0';
}
}  // namespace

void displayMsg(const char* format, ...) {
  va_list ap;
  va_start(ap, format);
  showMsg(format, ap);
  va_end(ap);
}

void displayForcedMsg(const char* format, ...) {
  va_list ap;
  va_start(ap, format);
  showMsg(format, ap);
  va_end(ap);
}

void displayAuxMsg(const char* format, ...) {
  va_list ap;
  va_start(ap, format);
  vformat(ClipMgtAuxMsgBuffer, sizeof ClipMgtAuxMsgBuffer, format, ap);
  va_end(ap);
  MenuUpdate(ClipMgtAuxMsgBuffer, 0);
}

void clipMgtClearMsgArea() {
  displayAuxMsg(nullptr);
  displayMsg(nullptr);
}

void (*ClipMgtDisplayTitle)() = nullptr;

void clipMgtDisplayMsgArea() {
  if (ClipMgtMsgBuffer[0]) MessageDisplay(ClipMgtMessageNumber, ClipMgtMsgBuffer);
  else if (ClipMgtDisplayTitle) ClipMgtDisplayTitle();
  else MenuDrawItemTitle(ProgramTitle ? ProgramTitle : "");
}

void debugMsg(const char* format, ...) {
  if (!Debug) return;
  va_list ap;
  va_start(ap, format);
  vprintf(format, ap);
  va_end(ap);
  fflush(stdout);
}

const char* clipMgtFormatMsg(const char* format, ...) {
  va_list ap;
  va_start(ap, format);
  vformat(ClipMgtMsgBuffer, sizeof ClipMgtMsgBuffer, format, ap);
  va_end(ap);
  return ClipMgtMsgBuffer;
}

namespace {
// The progress text the devices put on the message line last, as it was shown.
char DeviceShown[MessageBufferSize] = "";
}  // namespace

// An empty text takes the device's progress text back off the line, so a finished transfer
// leaves none behind; a message shown since stays.
void clipMgtDeviceMessage(int aux, const char* text) {
  if (aux) {
    displayAuxMsg("%s", text ? text : "");
  } else if (text && *text) {
    displayMsg("%s", text);
    snprintf(DeviceShown, sizeof DeviceShown, "%s", MessageBuffer);
  } else {
    if (DeviceShown[0] && strcmp(MessageBuffer, DeviceShown) == 0) MessageClear();
    DeviceShown[0] = '\0';
  }
}

void jumpError(const char* format, ...) {
  va_list ap;
  va_start(ap, format);
  vformat(ClipMgtMsgBuffer, sizeof ClipMgtMsgBuffer, format, ap);
  va_end(ap);
  Error(ClipMgtErrorNumber, ClipMgtMsgBuffer);
}
