#include "ddr/transfer.h"

#include <strings.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "ddr/ddr.h"
#include "ddr/devices.h"
#include "ddr/ethernet.h"
#include "ddr/scsi_drivers.h"
#include "desktop/desktop.h"
#include "desktop/play.h"
#include "imgproc/ip_buffer.h"
#include "imgproc/ip_colour.h"
#include "imgproc/mp.h"
#include "model/mo_clip.h"
#include "platform/process/process.h"
#include "base/error.h"
#include "base/eval.h"
#include "base/message.h"
#include "shell/cursor.h"
#include "shell/keyboard.h"
#include "shell/menu_dispatch.h"
#include "shell/menu_draw.h"
#include "shell/menu_window.h"
#include "shell/pointer.h"
#include "vtr/video.h"
#include "zevezazave/frameGeometry.h"
#include "zevezazave/frameRefMap.h"
#include "zevezazave/frameStore.h"
#include "frames/frames.h"

namespace {

// Everything in which the three front ends differ.
struct Differences {
  const char* const* protocols;
  int32_t protocolCount;
  bool version;  // the configuration carries a version argument
  const char* startup;
  const char* label;
  const char* loadOwner;
  const char* saveOwner;
  int32_t timeout;  // seconds without progress
  bool getIdSelects;
  bool wakeLoadChild;
  bool savePause;
  bool recordAtZero;
  int32_t msgSaveProgress, msgLoadProgress, msgFree, msgExit, msgAborting, msgTimeout;
  int32_t errNoDevice, errFull, errProtocol, errSaveInterrupted, errLoadInterrupted, errNoRoom,
      errLoadIncomplete, errSaveIncomplete;
  bool gio;             // page-aligned buffers, the GIO conversion, unchecked pinning, no nice
  bool backgroundNice;  // the background process checks its pinning and runs at nice 39
  bool closeReadOnAbort;
  bool cursorAfterExitAbort;
  int32_t* loadNice;  // null: the children keep their priority
  int32_t* saveNice;
  int32_t framePixels;  // the protocol whose driver moves frame-store pixels itself; 0 none
};

// A configured name that does not fit its buffer ends start-up.
constexpr int32_t ErrorNameTooLong = 255;
constexpr int32_t ErrorClipInUse = 33;
constexpr char NoDeviceName[] = "No device selected";

// Whether a background load of one of the table's entries has yet to fill one of the clip's
// first `count` entries. A load fills its clip in order from the first entry, so those from
// its frames done to its count are only reserved: they hold no frame yet.
template <class Entry>
bool filling(const Entry* table, int32_t total, const ClipRecord* clip, int32_t count) {
  for (int32_t k = 0; k < total; ++k) {
    const Entry& e = table[k];
    const int32_t end = count < e.count ? count : e.count;
    if (e.kind == TransferLoad && e.clip == clip && e.framesDone < end) return true;
  }
  return false;
}

// A load of any front end, running or not yet finished by the idle worker, still owes
// frames of the clip's first `count` entries.
bool stillLoading(const ClipRecord* clip, int32_t count);

template <class Record>
struct FrontEnd {
  using Entry = TransferEntry<Record>;
  const Differences& d;
  Entry* table;
  int32_t& total;
  int32_t& current;
  int32_t& none;
  int32_t& previous;
  Record& empty;
  NumericRecord& start;
  NumericRecord& frames;
  char* text;
  void (**inits)(Entry&);

  Entry& cur() { return table[current]; }
  // The driver's display name; a protocol whose driver is not built shows its own name.
  const char* driverName(const Entry& e) const {
    if (e.record && e.record->name) return e.record->name;
    return e.protocol > 0 && e.protocol < d.protocolCount ? d.protocols[e.protocol] : "";
  }
  bool emptyRecord(const Entry& e) const { return !e.record || e.record == &empty; }

  static char* nameBuffer(const char* from) {
    auto* b = static_cast<char*>(std::calloc(TransferNameSize, 1));
    if (!b) ErrorUnixFatal("Cannot allocate a device name");
    if (from) std::snprintf(b, TransferNameSize, "%s", from);
    return b;
  }

  void config() {
    if (total >= TransferEntries - 1) ErrorFatal(d.errFull, EvalChar[1] ? EvalChar[1] : "");
    const char* protocol = EvalChar[1] ? EvalChar[1] : "";
    int32_t p = 0;
    while (p < d.protocolCount && strcasecmp(protocol, d.protocols[p]) != 0) ++p;
    if (p == d.protocolCount) ErrorFatal(d.errProtocol, protocol);
    const char* device = EvalChar[2] ? EvalChar[2] : "";
    if (std::strlen(device) >= size_t(TransferNameSize)) ErrorFatal(ErrorNameTooLong, d.label, device);
    const int32_t n = d.version ? 4 : 3;
    // The frame count and start frame bound the menu's frame rows, worked out from them in
    // 32 bits: a line whose numbers lie past the recorders' range is left out, as a recorder
    // line's is.
    const struct {
      int32_t at;
      const char* what;
    } counts[] = {{n, "frames"}, {n + 1, "start frame"}};
    for (const auto& c : counts) {
      const float v = EvalFloat[c.at];
      if (v >= -float(DdrMostFrames) && v <= float(DdrMostFrames)) continue;
      std::fprintf(stderr, "%s : %s on %s: %s %g is outside %d to %d, line ignored\n", d.label, protocol, device,
                   c.what, double(v), -DdrMostFrames, DdrMostFrames);
      return;
    }
    Entry& e = table[total];
    std::free(e.name);
    std::free(e.title);
    e.valid = 1;
    e.protocol = p;
    e.name = nameBuffer(device);
    e.title = nameBuffer(nullptr);
    e.version = d.version ? EvalFloat[3] : 0.0f;
    e.frames = EvalToInt32(EvalFloat[n]);
    e.firstFrame = e.startFrame = EvalToInt32(EvalFloat[n + 1]);
    e.buffer[0] = e.buffer[1] = e.conversion = nullptr;
    if (d.version)
      std::printf(d.startup, d.protocols[p], e.name, double(e.version), e.frames, e.startFrame);
    else
      std::printf(d.startup, d.protocols[p], e.name, e.frames, e.startFrame);
    ++total;
  }

  void init() {
    none = total;
    ++total;
    for (int32_t i = 0; i < total; ++i) {
      Entry& e = table[i];
      if (i == none || e.protocol == 0) {
        if (i == none) e.protocol = 0;
        e.valid = 1;
        std::free(e.name);
        std::free(e.title);
        e.name = nameBuffer(NoDeviceName);
        e.title = nameBuffer(nullptr);
        e.record = &empty;
      } else if (inits[e.protocol]) {
        inits[e.protocol](e);
        if (!e.record) e.record = &empty;
      } else {
        e.record = &empty;
      }
    }
    if (current < 0 || current >= total) current = 0;
    nameSelect();
  }

  void unInit() {
    for (int32_t i = 0; i < total; ++i) {
      Entry& e = table[i];
      if (!e.valid) continue;
      if (e.kind != TransferNone && e.running) {
        int32_t naps = 0;
        abortAndWait(e, naps);
        CursorChange(1);
        MenuDisplay();
      }
      if (DeviceCheckBusy(e.name)) continue;
      if (e.record && e.record->op.UnInit) e.record->op.UnInit(e.record);
    }
    idleFinish(0);
  }

  int32_t getId(const char* name) {
    if (!name) return -1;
    for (int32_t i = 0; i < total; ++i) {
      if (!table[i].valid || !table[i].name || strcasecmp(table[i].name, name) != 0) continue;
      if (d.getIdSelects) select(i);
      return i;
    }
    return -1;
  }

  void select(int32_t id) {
    if (id < 0 || id >= total) return;
    current = id;
    nameSelect();
  }

  void nameSelect() {
    Entry& e = cur();
    if (DeviceCheckBusy(e.name) && e.kind == TransferNone) {
      const char* name = e.name;
      current = previous;
      DeviceErrorIfBusy(name, d.label);
    }
    previous = current;
    if (!e.valid) return;
    start.Value = e.startFrame;
    start.Min = e.firstFrame;
    start.Max = e.frames - 1;
    frames.Max = e.frames;
    std::snprintf(text, TransferTextSize, "%s", e.name ? e.name : "");
  }

  void checkSelection() {
    if (current < 0 || current >= total) return;
    if (!DeviceCheckBusy(cur().name) || cur().kind != TransferNone) return;
    current = previous = none;
    nameSelect();
  }

  void nameChanged() {
    Entry& e = cur();
    if (!e.valid) return;
    if (e.kind != TransferNone) {
      // The device stays registered busy under the name it had when the transfer began.
      std::snprintf(text, TransferTextSize, "%s", e.name ? e.name : "");
      refuseRunning(e);
    }
    std::snprintf(e.name, TransferNameSize, "%s", text);
    std::snprintf(e.title, TransferNameSize, "%s : %s", driverName(e), e.name);
  }

  // An entry running a background transfer takes no other transfer: its count, clip,
  // buffers and process are in use until the idle worker finishes it.
  void refuseRunning(const Entry& e) const {
    if (e.kind == TransferNone) return;
    DeviceErrorIfBusy(e.name, d.label);
    Error(750, d.label, e.name ? e.name : "", e.kind == TransferLoad ? d.loadOwner : d.saveOwner);
  }

  // A device with no driver behind it moves nothing: the request is refused rather than
  // storing untouched buffers as frames.
  int32_t usable() {
    if (current < 0 || current >= total) return d.errNoDevice;
    const Entry& e = cur();
    if (!e.valid || emptyRecord(e)) return d.errNoDevice;
    return 0;
  }

  void processRecord(const char* name, int32_t frame, uint8_t* buffer) {
    Entry* e = nullptr;
    for (int32_t i = 0; name && i < total && !e; ++i)
      if (table[i].name && std::strcmp(table[i].name, name) == 0) e = &table[i];
    if (!e || !e->valid || emptyRecord(*e)) Error(d.errNoDevice, name ? name : "");
    refuseRunning(*e);
    Record* r = e->record;
    if (r->op.OpenWrite) r->op.OpenWrite(r, d.recordAtZero ? 0 : frame);
    if (r->op.Write) r->op.Write(r, frame, buffer);
    if (r->op.CloseWrite) r->op.CloseWrite(r);
  }

  // The device pop-up: every entry's title, made once per menu item.
  void nameDisplay() {
    if (!MenuItem) return;
    if (current >= 0 && current < total && cur().valid && !(MenuItem->Bits & ITEM_POPUP_LIST)) {
      for (int32_t i = 0; i < total; ++i) {
        Entry& e = table[i];
        if (!e.title) e.title = nameBuffer(nullptr);
        if (i == none)
          std::snprintf(e.title, TransferNameSize, "%s", NoDeviceName);
        else
          std::snprintf(e.title, TransferNameSize, "%s: %s", driverName(e), e.name ? e.name : "");
        MenuAddPopup(MenuItem, e.title);
      }
    }
    if (MenuItem->Titles && MenuItem->TitleCurrent >= 0 && MenuItem->TitleCurrent < MenuItem->TitleCount)
      MenuDrawItemTitle(MenuItem->Titles[MenuItem->TitleCurrent]);
  }

  void namePick() {
    if (current >= 0 && current < total && cur().valid) MenuPickRect();
  }

  // ---- Transfers --------------------------------------------------------------------
  // What a device child or a background process is handed: its front end and the entry
  // that was current when the transfer started.
  struct Job {
    FrontEnd* front;
    Entry* entry;
    bool load;
    int32_t nice;
  };
  Job foreground[TransferEntries] = {};
  Job background[TransferEntries] = {};
  Job backgroundChild[TransferEntries] = {};

  static int64_t now() { return TransferHooks.now(); }
  static void nap(int32_t ticks) { TransferHooks.nap(ticks); }
  int32_t indexOf(const Entry& e) const { return int32_t(&e - table); }

  uint32_t bufferBytes() const {
    const uint32_t frame = uint32_t(FrameWidth) * uint32_t(FrameHeight) * 4;
    if (!d.gio) return frame;
    // Whole pages, and never less than a frame of device pixels.
    const uint32_t pages = uint32_t(GioBufferPages) * 4096;
    return pages >= frame ? pages : (frame + 4095) / 4096 * 4096;
  }

  static uint8_t* allocate(uint32_t bytes, bool pages) {
    void* p = pages ? std::aligned_alloc(4096, bytes) : std::malloc(bytes);
    if (p) std::memset(p, 0, bytes);
    return static_cast<uint8_t*>(p);
  }

  // The two transfer buffers (and for a background transfer the conversion buffer), made
  // when absent; their full flags cleared.
  void makeBuffers(Entry& e, bool conversion) {
    const uint32_t bytes = bufferBytes();
    if (e.buffer[0] && e.bufferBytes != bytes) freeBuffers(e);
    e.bufferBytes = bytes;
    for (uint8_t*& b : e.buffer)
      if (!b && !(b = allocate(bytes, d.gio))) {
        freeBuffers(e);
        if (d.gio) ErrorUnix("memalign failed");
        ErrorUnix("Cannot allocate a transfer buffer");
      }
    // The frame store reads and writes whole slots of its partition.
    const uint32_t slot = uint32_t(FramePageSize) > bytes ? uint32_t(FramePageSize) : bytes;
    if (conversion && !e.conversion && !(e.conversion = allocate(slot, d.gio))) {
      freeBuffers(e);
      ErrorUnix(d.gio ? "memalign failed" : "Cannot allocate a transfer buffer");
    }
    e.full[0] = e.full[1] = 0;
  }

  static void freeBuffers(Entry& e) {
    for (uint8_t*& b : e.buffer) {
      std::free(b);
      b = nullptr;
    }
    std::free(e.conversion);
    e.conversion = nullptr;
  }

  // The Oscon board layer already fills and takes whole frame-store frames.
  void toFrame(const Entry& e, const uint8_t* device, uint8_t* frame) const {
    if (d.framePixels && e.protocol == d.framePixels) std::memcpy(frame, device, size_t(FrameByteSize));
    else if (d.gio) TransferGioToFrame(device, frame);
    else IP_UYVY_to_RGB_Buffer(FrameWidth, FrameHeight, device, frame);
  }
  void toDevice(const Entry& e, const uint8_t* frame, uint8_t* device) const {
    if (d.framePixels && e.protocol == d.framePixels) std::memcpy(device, frame, size_t(FrameByteSize));
    else if (d.gio) TransferFrameToGio(frame, device);
    else IP_RGB_to_UYVY_Buffer(FrameWidth, FrameHeight, frame, device);
  }

  // Naps one tick at a time while the process exists; past TransferKillNaps naps it is
  // sent SIGKILL after every further nap. `naps` may run over several waits.
  static void waitEnd(pid_t pid, int32_t& naps) {
    if (pid <= 0) return;
    while (ProcessKill(pid, 0) == 0) {
      nap(1);
      if (++naps > TransferKillNaps) ProcessKill(pid, SIGKILL);
    }
    ProcessWaitpid(pid, nullptr, WNOHANG);
  }
  static void waitEnd(pid_t pid) {
    int32_t naps = 0;
    waitEnd(pid, naps);
  }
  // The same wait where the waiting process is itself being ended: it naps outside the
  // process layer, whose naps would end it at once.
  static void waitEndUnwinding(pid_t pid) {
    for (int32_t naps = 0; pid > 0 && ProcessKill(pid, 0) == 0;) {
      struct timespec ts = {0, 10000000L};
      nanosleep(&ts, nullptr);
      if (++naps > TransferKillNaps) ProcessKill(pid, SIGKILL);
    }
  }

  // The device child: only calls the driver, and hands frames over through the two
  // buffers of its entry.
  static void child(void* arg) {
    const Job& job = *static_cast<Job*>(arg);
    FrontEnd& f = *job.front;
    Entry& e = *job.entry;
    const pid_t parent = ProcessParent();
    if (f.d.gio) {
      sysmp(MP_MUSTRUN, int(MpDiskReadProcessor));
    } else {
      if (sysmp(MP_MUSTRUN, int(MpDiskReadProcessor)) < 0) ErrorUnix("sysmp error");
      if (schedctl(RENICE, 0, int(job.nice)) < 0) ErrorUnix("schedctl RENICE error");
    }
    Record* r = e.record;
    const int32_t count = e.count;
    int32_t b = 0;
    if (job.load) {
      if (f.d.wakeLoadChild) catchContinue();
      if (r->op.OpenRead) r->op.OpenRead(r, e.deviceStart);
      for (int32_t i = 0; i < count && !e.childAbort && ProcessKill(parent, 0) == 0;) {
        if (e.full[b]) {
          sginap(10);
          continue;
        }
        if (r->op.Read) r->op.Read(r, i, e.buffer[b]);
        e.full[b] = 1;
        b = 1 - b;
        ++i;
      }
      if (r->op.CloseRead) r->op.CloseRead(r);
    } else {
      if (r->op.OpenWrite) r->op.OpenWrite(r, e.deviceStart);
      for (int32_t i = 0; i < count && !e.childAbort && ProcessKill(parent, 0) == 0;) {
        if (!e.full[b]) {
          sginap(1);
          continue;
        }
        if (r->op.Write) r->op.Write(r, i, e.buffer[b]);
        e.full[b] = 0;
        b = 1 - b;
        ++i;
      }
      if (f.d.savePause) sginap(100);
      if (r->op.CloseWrite) r->op.CloseWrite(r);
    }
    e.childDone = 1;
  }

  // SIGCONT only cuts a nap of a load child short.
  static void catchContinue() {
    struct sigaction sa = {};
    sa.sa_handler = [](int) {};
    sigemptyset(&sa.sa_mask);
    sigaction(SIGCONT, &sa, nullptr);
  }

  pid_t startChild(Job& job, Entry& e, bool load, int32_t nice) {
    job = {this, &e, load, nice};
    return TransferHooks.start(child, TransferShareMask, &job);
  }

  // Grows the clip one entry at a time until it holds `frames` frames, each new entry
  // taking a free frame of the store.
  static void growClip(ClipRecord* clip, int32_t frames) {
    while (clip->Frames < frames) {
      // The new entry is the clip's last (the call gives the clip's first).
      ClipAllocateFrames(clip, 1);
      const int32_t frame = allocFreeFrame();
      if (frame < 0) {
        clip->Frames -= 1;
        Error(113);
      }
      clip->Frame[clip->Frames - 1].No = frame;
    }
  }

  // Drops the clip's frames from `keep` to its end.
  static void cutClip(ClipRecord* clip, int32_t keep) {
    if (!clip || keep < 0 || clip->Frames <= keep) return;
    for (int32_t k = keep; k < clip->Frames; ++k) decFrameRef(clip->Frame[k].No);
    clip->Frames = keep;
  }

  // The side that works the clip in a foreground transfer (the main process).
  int32_t transfer(bool load, ClipRecord* clip, int32_t address, int32_t n, int32_t total, int32_t first,
                   int32_t code) {
    if (int32_t refused = usable()) return refused;
    refuseRunning(cur());
    if (!clip || n < 0 || first < 0) return load ? d.errLoadIncomplete : d.errSaveIncomplete;
    Entry& e = cur();
    e.deviceStart = address;
    e.count = n;
    e.childAbort = 0;
    e.childDone = 0;
    makeBuffers(e, false);
    int32_t* nice = load ? d.loadNice : d.saveNice;
    if (nice) *nice = 0;
    const pid_t child = startChild(foreground[indexOf(e)], e, load, nice ? *nice : 0);
    if (child < 0) {
      // Nothing moved: a load gives back the entries it was to fill.
      if (load) cutClip(clip, first);
      freeBuffers(e);
      return -1;
    }
    int32_t i = 0;
    bool stopped = false;
    try {
      while (PointerRead()) nap(1);
      int64_t last = now();
      ProcessTimer timer;
      ProcessTimerStart(&timer, n);
      bool timedOut = false;
      for (int32_t b = 0; i < n;) {
        if (PointerRead() || timedOut) {
          stopped = true;
          break;
        }
        const bool ready = e.full[b] == (load ? 1 : 0);
        // A frame the child delivered before it ended is still taken.
        if (!(load && ready) && ProcessKill(child, 0) != 0 && !e.childDone) break;
        if (!ready) {
          if (now() - last >= d.timeout) {
            MessageDisplay(d.msgTimeout, e.name);
            ringbell();
            TransferHooks.pause(3);
            PointerWaitOff();
            timedOut = true;
          } else {
            nap(20);
          }
          continue;
        }
        const int32_t index = first + i;
        last = now();
        ProcessTime(&timer);
        MessageDisplay(code, total, index, timer.minutesLeft, timer.secondsLeft);
        if (load) {
          toFrame(e, e.buffer[b], static_cast<uint8_t*>(IP_Buffer));
          growClip(clip, index + 1);
          WriteFrame(clip->Frame[index].No, IP_Buffer);
          clip->Frame[index].State &= ~FrameStateNoCopy;
          e.full[b] = 0;
          if (d.wakeLoadChild) ProcessKill(child, SIGCONT);
        } else {
          if (index >= clip->Frames) break;
          ReadFrame(clip->Frame[index].No, IP_Buffer);
          toDevice(e, static_cast<uint8_t*>(IP_Buffer), e.buffer[b]);
          e.full[b] = 1;
        }
        b = 1 - b;
        ++i;
      }
    } catch (...) {
      // A failure of the frame store: the child is stopped and the buffers go before the
      // report goes on.
      e.childAbort = 1;
      if (d.wakeLoadChild) ProcessKill(child, SIGCONT);
      if (load) cutClip(clip, first + i);
      waitEnd(child);
      freeBuffers(e);
      throw;
    }
    int32_t result = 0;
    if (i < n) {
      if (stopped) {
        MessageDisplay(d.msgAborting);
        e.childAbort = 1;
        if (d.wakeLoadChild) ProcessKill(child, SIGCONT);
        result = load ? d.errLoadInterrupted : d.errSaveInterrupted;
      } else {
        result = load ? d.errLoadIncomplete : d.errSaveIncomplete;
      }
      if (load) cutClip(clip, first + i);
    }
    waitEnd(child);
    // A save child that ended before it wrote the frames handed to it took fewer than
    // were sent.
    if (!load && result == 0 && !e.childDone) result = d.errSaveIncomplete;
    freeBuffers(e);
    return result;
  }

  void foregroundDone(int32_t result, bool load) {
    if (load) ReelReDraw = 1;
    CursorChange(1);
    if (result < 0) Error(0);
    if (result > 0) Error(result, cur().name);
  }

  void foregroundLoad(ClipRecord* clip, int32_t startFrame, int32_t count) {
    foregroundDone(transfer(true, clip, startFrame, count, count, 0, d.msgLoadProgress), true);
  }
  void foregroundSave(ClipRecord* clip, int32_t startFrame, int32_t count) {
    foregroundDone(transfer(false, clip, startFrame, count, count, 0, d.msgSaveProgress), false);
  }

  // The checks every request makes first: not busy, a device behind the entry.
  void requestChecks() {
    refuseRunning(cur());
    DeviceErrorIfBusy(cur().name, d.label);
    if (usable()) Error(d.errNoDevice, cur().name ? cur().name : "");
  }

  void loadFrames(int32_t mode) {
    requestChecks();
    if (!TransferHooks.select(0x20, 2)) ErrorAbort();
    int32_t count = frames.Value;
    const int32_t room = start.Max - start.Value + 1;
    if (count > room) count = room;
    if (count < 0) count = 0;
    frames.Value = count;
    const int32_t free = getNbFreeFrames();
    if (free < count) {
      MessageDisplay(d.msgFree, free);
      if (!TransferHooks.confirm(nullptr)) {
        CursorChange(1);
        return;
      }
      count = free < 0 ? 0 : free;
      frames.Value = count;
      MenuDisplay();
    }
    ClipRecord* clip = ReelAllocateClip(DestinationReel, count, DestinationClip);
    if (!clip) Error(d.errNoDevice, cur().name);
    for (int32_t k = 0; k < clip->Frames; ++k) {
      const int32_t frame = allocFreeFrame();
      if (frame < 0) {
        // The store ran out part-way (taken since it was counted): the frames already
        // reserved go back, as nothing was loaded into them.
        clip->Frames = k;
        cutClip(clip, 0);
        Error(113);
      }
      clip->Frame[k].No = frame;
      clip->Frame[k].State |= FrameStateNoCopy;
    }
    if (mode == 4) backgroundStart(true, clip, start.Value, count);
    else foregroundLoad(clip, start.Value, count);
    ReelCenterClip(DestinationReel, DestinationClip, 0);
  }

  void saveFrames(int32_t mode) {
    requestChecks();
    if (!TransferHooks.select(1, 2)) ErrorAbort();
    const int32_t count = FrontFrames ? *FrontFrames : 0;
    if (start.Max - start.Value + 1 < count) Error(d.errNoRoom, cur().name);
    if (stillLoading(FrontClipPtr, count)) Error(ErrorClipInUse);
    if (mode == 3) backgroundStart(false, FrontClipPtr, start.Value, count);
    else foregroundSave(FrontClipPtr, start.Value, count);
  }

  // ---- Background transfers ---------------------------------------------------------
  void backgroundStart(bool load, ClipRecord* clip, int32_t startFrame, int32_t count) {
    refuseRunning(cur());
    CursorChange(0);
    Entry& e = cur();
    e.deviceStart = startFrame;
    e.count = count;
    e.framesDone = 0;
    e.framesChecked = 0;
    e.lastProgress = now();
    e.abort = 0;
    e.running = 0;
    e.kind = load ? TransferLoad : TransferSave;
    e.result = 0;
    e.clip = clip;
    if (clip && clip->SoftClip) objRef(clip->SoftClip);
    Job& job = background[indexOf(e)];
    job = {this, &e, load, 39};
    const pid_t pid = TransferHooks.start(backgroundProcess, TransferShareMask, &job);
    if (pid < 0) {
      const int refused = errno;  // the report names why the system refused
      e.kind = TransferNone;
      if (clip && clip->SoftClip) objUnref(clip->SoftClip);
      // Nothing moved: a load gives back every entry it reserved.
      if (load) cutClip(clip, 0);
      CursorChange(1);
      errno = refused;
      ErrorUnix(load ? "Cannot create loading process." : "Cannot create saving process.");
    }
    e.pid = pid;
    ReelClipSetBusy(clip, true);  // until the idle worker has finished the transfer
    DeviceBusy(e.name, load ? d.loadOwner : d.saveOwner);
    while (!e.running && !e.result && ProcessKill(pid, 0) == 0) nap(1);
    CursorChange(1);
  }

  // The background process: works the clip while its device child calls the driver.
  static void backgroundProcess(void* arg) {
    const Job& job = *static_cast<Job*>(arg);
    FrontEnd& f = *job.front;
    Entry& e = *job.entry;
    const Differences& d = f.d;
    try {
      if (d.backgroundNice) {
        if (sysmp(MP_MUSTRUN, int(MpDiskReadProcessor)) < 0) ErrorUnix("sysmp error");
        if (schedctl(NDPRI, 0, 0) < 0) ErrorUnix("schedctl NDPRI error");
        if (schedctl(RENICE, 0, 39) < 0) ErrorUnix("schedctl RENICE error");
      } else {
        sysmp(MP_MUSTRUN, int(MpDiskReadProcessor));
      }
      e.childAbort = 0;
      e.childDone = 0;
      f.makeBuffers(e, true);
    } catch (...) {
      // Ended before any frame moved: the idle worker reports the transfer incomplete.
      e.result = job.load ? d.errLoadIncomplete : d.errSaveIncomplete;
      throw;
    }
    int32_t* nice = job.load ? d.loadNice : d.saveNice;
    if (nice) *nice = 39;
    const pid_t child = f.startChild(f.backgroundChild[f.indexOf(e)], e, job.load, nice ? *nice : 0);
    if (child < 0) {
      e.result = -1;
    } else {
      try {
        e.running = 1;
        ProcessTimerStart(&e.timer, e.count);
        ProcessTime(&e.timer);
        RegisterIoProc(ProcessSelf());
        ClipRecord* clip = e.clip;
        int32_t i = 0;
        for (int32_t b = 0; i < e.count && !e.abort;) {
          const bool ready = e.full[b] == (job.load ? 1 : 0);
          if (!(job.load && ready) && ProcessKill(child, 0) != 0 && !e.childDone) break;
          if (!ready) {
            nap(20);
            continue;
          }
          if (job.load) {
            f.toFrame(e, e.buffer[b], e.conversion);
            WriteFrame(clip->Frame[i].No, e.conversion);
            clip->Frame[i].State &= ~FrameStateNoCopy;
            e.full[b] = 0;
          } else {
            ReadFrame(clip->Frame[i].No, e.conversion);
            f.toDevice(e, e.conversion, e.buffer[b]);
            e.full[b] = 1;
          }
          ProcessTime(&e.timer);
          b = 1 - b;
          ++i;
          e.framesDone = i;
        }
        if (i < e.count) {
          if (e.abort) {
            e.childAbort = 1;
            if (d.wakeLoadChild && job.load) ProcessKill(child, SIGCONT);
            e.result = job.load ? d.errLoadInterrupted : d.errSaveInterrupted;
          } else {
            e.result = job.load ? d.errLoadIncomplete : d.errSaveIncomplete;
          }
        }
        waitEnd(child);
        if (!job.load && e.result == 0 && !e.childDone) e.result = d.errSaveIncomplete;
      } catch (...) {
        // Ended from outside or by a failure: the device child stops before the buffers
        // it uses can be freed; the running flag stays set for the idle worker.
        e.childAbort = 1;
        waitEndUnwinding(child);
        throw;
      }
    }
    freeBuffers(e);
    e.running = 0;
  }

  // The idle worker: finishes the transfers whose process has gone, at most one report a
  // pass, and aborts one that has made no progress for the time-out.
  void idleFinish(int32_t report) {
    for (int32_t k = 0; k < total; ++k) {
      Entry& e = table[k];
      if (e.kind == TransferNone) continue;
      const pid_t pid = e.pid;
      if (ProcessKill(pid, 0) != 0) {
        ProcessWaitpid(pid, nullptr, WNOHANG);
        DeviceNotBusy(e.name);
        ClipRecord* clip = e.clip;
        ReelClipSetBusy(clip, false);
        UnRegisterIoProc(pid);
        const int32_t kind = e.kind;
        if (kind == TransferLoad && clip && e.framesDone != clip->Frames) {
          // The player's read-ahead shares the entries it streams: it stops before they are
          // dropped and starts again on the frames kept.
          const bool played = clip == ViewClipPtr && PlayReadAheadPid.load(std::memory_order_acquire) != -1;
          if (played) KillPlayReadAhead();
          cutClip(clip, e.framesDone);
          if (played) PlayResetViewer(clip->Frames);
        }
        // The transfer's reference goes once the record is trimmed: were it the last, the
        // record goes with it.
        if (clip && clip->SoftClip) objUnref(clip->SoftClip);
        ReelReDraw = 1;
        MenuDisplay();
        const int32_t result = e.result;
        e.kind = TransferNone;
        e.result = 0;
        e.abort = 0;
        e.clip = nullptr;
        freeBuffers(e);
        if (e.running) {
          // Killed before it ended; a process killed after it set its own result (the
          // watchdog's abort of a device that no longer answers) reports that result.
          e.running = 0;
          if (report && result == 0) Error(kind == TransferLoad ? d.errLoadIncomplete : d.errSaveIncomplete, e.name);
        }
        if (report && result < 0) Error(0);
        if (report && result > 0) Error(result, e.name);
        continue;
      }
      const int32_t done = e.framesDone;
      if (done != e.framesChecked) {
        e.framesChecked = done;
        e.lastProgress = now();
      } else if (now() - e.lastProgress >= d.timeout) {
        MessageDisplay(d.msgTimeout, e.name);
        ringbell();
        TransferHooks.pause(3);
        e.abort = 1;
        CursorChange(0);
        MessageDisplay(d.msgAborting);
        closeRead(e);
        waitEnd(pid);
        PointerWaitOff();
      }
    }
  }

  void closeRead(Entry& e) {
    if (d.closeReadOnAbort && e.record && e.record->op.CloseRead) e.record->op.CloseRead(e.record);
  }

  void idleDisplay() {
    Entry& e = cur();
    if (e.abort) return;
    if (e.kind == TransferSave)
      MessageDisplay(d.msgSaveProgress, e.count, int32_t(e.framesDone), e.timer.minutesLeft, e.timer.secondsLeft);
    else if (e.kind == TransferLoad)
      MessageDisplay(d.msgLoadProgress, e.count, int32_t(e.framesDone), e.timer.minutesLeft, e.timer.secondsLeft);
  }

  void abortTransfer() {
    MessageDisplay(d.msgAborting);
    Entry& e = cur();
    e.abort = 1;
    if (e.pid > 0) {
      closeRead(e);
      waitEnd(e.pid);
    }
  }

  // Aborts a running background transfer and waits for its process (exit and shut-down).
  void abortAndWait(Entry& e, int32_t& naps) {
    CursorChange(0);
    MessageDisplay(d.msgAborting);
    e.abort = 1;
    if (e.pid > 0) {
      closeRead(e);
      waitEnd(e.pid, naps);
    }
  }

  void exitConfirm() {
    int32_t naps = 0;
    for (int32_t k = 0; k < total; ++k) {
      Entry& e = table[k];
      if (e.kind == TransferNone || !e.running) continue;
      MessageDisplay(d.msgExit, e.name);
      if (!TransferHooks.confirm(nullptr)) Error(10);
      abortAndWait(e, naps);
      if (d.cursorAfterExitAbort) CursorChange(1);
      MenuDisplay();
    }
    idleFinish(0);
  }
};

const Differences EthernetDifferences{
    EthernetProtocolNames, EthernetProtocols, false,
    "ETHERNET   : Protocol %s Device %s Frames %d Start Frame %d\n", "ETHERNET", "Ethernet Load",
    "Ethernet Save", 151, true, false, false, true, 380, 381, 382, 383, 384, 385, 245, 246, 247, 248,
    249, 250, 253, 254, false, true, false, false, &EthernetLoadNice, &EthernetSaveNice, 0};
const Differences ScsiDifferences{
    ScsiProtocolNames, ScsiProtocols, true,
    "SCSI       : Protocol %s Device %s Version %g Frames %d Start Frame %d\n", "SCSI", "SCSI Load",
    "SCSI Save", 16, false, true, true, false, 392, 393, 394, 395, 396, 397, 265, 266, 267, 268, 269,
    270, 274, 275, false, false, false, true, &ScsiLoadNice, &ScsiSaveNice, ScsiProtocolOscon};
const Differences GioDifferences{
    GioProtocolNames, GioProtocols, false,
    "GIO       : Protocol %s Device %s Frames %d Start Frame %d\n", "GIO", "GIO Load", "GIO Save", 16,
    false, true, false, false, 882, 883, 884, 885, 886, 887, 780, 781, 782, 783, 784, 785, 789, 790, true, false, true, true, nullptr, nullptr, 0};

}  // namespace

const char* const EthernetProtocolNames[EthernetProtocols] = {"", "A66", "A60", "ACCOM", "WSD", "QF"};
const char* const ScsiProtocolNames[ScsiProtocols] = {"", "A66", "WSD", "Accom", "QF", "DST", "OSCON"};
const char* const GioProtocolNames[GioProtocols] = {"", "WSD"};
EthernetDriverInit EthernetDriverInits[EthernetProtocols] = {nullptr, EthernetA66Start, EthernetA60Start,
                                                          EthernetAccomStart, EthernetWsdStart, EthernetQfStart};
ScsiDriverInit ScsiDriverInits[ScsiProtocols] = {nullptr,      ScsiA66Start, ScsiWsdStart,  ScsiAccomStart,
                                                ScsiQfStart, ScsiDSTStart, ScsiOsconStart};
ScsiDriverInit GioDriverInits[GioProtocols] = {nullptr, GioWsdStart};

EthernetStruct Ethernet[TransferEntries];
ScsiStruct Scsi[TransferEntries];
GioStruct Gio[TransferEntries];
int32_t EthernetTotal = 0, EthernetCurrent = 0, EthernetNone = 0, EthernetPrevious = 0;
int32_t ScsiTotal = 0, ScsiCurrent = 0, ScsiNone = 0, ScsiPrevious = 0;
int32_t GioTotal = 0, GioCurrent = 0, GioNone = 0, GioPrevious = 0;
EthernetFunctionStruct EthernetEmptyRecord{};
ScsiFunctionStruct ScsiEmptyRecord{}, GioEmptyRecord{};
int32_t EthernetLoadNice = 0, EthernetSaveNice = 0, ScsiLoadNice = 0, ScsiSaveNice = 0;
NumericRecord EthernetStartFrame{{0}, {0}, {749}, 1.0f}, EthernetFrames{{1}, {1}, {749}, 1.0f};
NumericRecord ScsiStartFrame{{0}, {0}, {749}, 1.0f}, ScsiFrames{{1}, {1}, {749}, 1.0f};
NumericRecord GioStartFrame{{0}, {0}, {749}, 1.0f}, GioFrames{{1}, {1}, {749}, 1.0f};
char EthernetHostName[TransferTextSize], ScsiDeviceName[TransferTextSize], GioDeviceName[TransferTextSize];
int32_t EthernetSpare = 0, ScsiSpare = 0, GioSpare = 0;
int32_t GioMenuEnable = 1, GioBufferPages = 405;
uint8_t* giobuff = nullptr;
int32_t DeviceTransferMethod = 0;

namespace {

FrontEnd<EthernetFunctionStruct> ethernet{EthernetDifferences, Ethernet, EthernetTotal, EthernetCurrent,
                                          EthernetNone, EthernetPrevious, EthernetEmptyRecord,
                                          EthernetStartFrame, EthernetFrames, EthernetHostName,
                                          EthernetDriverInits};
FrontEnd<ScsiFunctionStruct> scsi{ScsiDifferences, Scsi, ScsiTotal, ScsiCurrent, ScsiNone, ScsiPrevious,
                                  ScsiEmptyRecord, ScsiStartFrame, ScsiFrames, ScsiDeviceName,
                                  ScsiDriverInits};
FrontEnd<ScsiFunctionStruct> gio{GioDifferences, Gio, GioTotal, GioCurrent, GioNone, GioPrevious,
                                 GioEmptyRecord, GioStartFrame, GioFrames, GioDeviceName, GioDriverInits};

bool stillLoading(const ClipRecord* clip, int32_t count) {
  return clip && (filling(Ethernet, EthernetTotal, clip, count) || filling(Scsi, ScsiTotal, clip, count) ||
                  filling(Gio, GioTotal, clip, count));
}

void ethernetConfig() { ethernet.config(); }
void scsiConfig() { scsi.config(); }
void gioConfig() {
  gio.config();
  GioMenuEnable = 0;
}

}  // namespace

const ConfigCommand EthernetConfigCommands[] = {{"Ethernet", 4, 0, ethernetConfig},
                                                {"EthernetRshUser", 1, 0, EthernetRshUserConfig},
                                                {"EthernetLoginUser", 1, 0, EthernetLoginUserConfig},
                                                {nullptr, 0, 0, nullptr}};
int EthernetConfig(const char* line) { return ConfigParseCommands(line, EthernetConfigCommands); }
const ConfigCommand ScsiConfigCommands[] = {{"Scsi", 5, 0, scsiConfig}, {nullptr, 0, 0, nullptr}};
int ScsiConfig(const char* line) { return ConfigParseCommands(line, ScsiConfigCommands); }
const ConfigCommand GioConfigCommands[] = {{"Gio", 4, 0, gioConfig}, {nullptr, 0, 0, nullptr}};
int GioConfig(const char* line) { return ConfigParseCommands(line, GioConfigCommands); }

void EthernetInit() { ethernet.init(); }
void ScsiInit() { scsi.init(); }
void GioInit() {
  if (!giobuff) {
    giobuff = static_cast<uint8_t*>(std::aligned_alloc(4096, 4096));
    if (!giobuff) ErrorUnix("GioWsdCmd: memalign failed");
  }
  GioBufferPages = VideoStandard == 1 ? 342 : 405;
  gio.init();
}
void EthernetUnInit() { ethernet.unInit(); }
void ScsiUnInit() { scsi.unInit(); }
// The command buffer goes only once every GIO transfer has been aborted and waited for:
// a device child's driver uses it for every frame.
void GioUnInit() {
  gio.unInit();
  std::free(giobuff);
  giobuff = nullptr;
}

int32_t EthernetGetId(const char* name) { return ethernet.getId(name); }
int32_t ScsiGetId(const char* name) { return scsi.getId(name); }
int32_t GioGetId(const char* name) { return gio.getId(name); }
void EthernetSelectDevice(int32_t id) { ethernet.select(id); }
void ScsiSelectDevice(int32_t id) { scsi.select(id); }
void GioSelectDevice(int32_t id) { gio.select(id); }
void EthernetNameSelect() { ethernet.nameSelect(); }
void ScsiNameSelect() { scsi.nameSelect(); }
void GioNameSelect() { gio.nameSelect(); }
void EthernetCheckSelection() { ethernet.checkSelection(); }
void ScsiCheckSelection() { scsi.checkSelection(); }
void GioCheckSelection() { gio.checkSelection(); }
void EthernetHostNameChanged() { ethernet.nameChanged(); }
void ScsiDeviceNameChanged() { scsi.nameChanged(); }
void GioDeviceNameChanged() { gio.nameChanged(); }

namespace {

// The time-outs count seconds of a clock that runs on from boot: a change of the date (by hand
// or by the network time service) is no lack of progress, nor a reprieve for a dead device.
int64_t clockNow() {
  return std::chrono::duration_cast<std::chrono::seconds>(std::chrono::steady_clock::now().time_since_epoch()).count();
}
void napTicks(int32_t ticks) { sginap(ticks); }
void pauseSeconds(int32_t seconds) { sleep(unsigned(seconds)); }
int32_t selectClips(int16_t mask, int16_t flags) { return ClipSelect(mask, flags) != nullptr; }

}  // namespace

TransferServices TransferHooks{clockNow, napTicks, pauseSeconds, MenuCheckConfirm, selectClips, sproc};

void TransferGioToFrame(const uint8_t* device, uint8_t* frame) {
  const int32_t w = FrameWidth, h = FrameHeight;
  for (int32_t y = 0; y < h; ++y) {
    const uint8_t* in = device + size_t(h - 1 - y) * size_t(w) * 4;
    uint8_t* out = frame + size_t(y) * size_t(w) * 3;
    for (int32_t x = 0; x < w; ++x, in += 4, out += 3) {
      out[0] = in[1];
      out[1] = in[2];
      out[2] = in[3];
    }
  }
}

void TransferFrameToGio(const uint8_t* frame, uint8_t* device) {
  const int32_t w = FrameWidth, h = FrameHeight;
  for (int32_t y = 0; y < h; ++y) {
    const uint8_t* in = frame + size_t(h - 1 - y) * size_t(w) * 3;
    uint8_t* out = device + size_t(y) * size_t(w) * 4;
    for (int32_t x = 0; x < w; ++x, in += 3, out += 4) {
      out[0] = 0;
      out[1] = in[0];
      out[2] = in[1];
      out[3] = in[2];
    }
  }
}

// Every member of a front end under its prefix.
#define TRANSFER_MEMBERS(Prefix, front)                                                                   \
  int32_t Prefix##ReadFrames(ClipRecord* clip, int32_t address, int32_t n, int32_t total, int32_t done,   \
                             int32_t code) {                                                             \
    return front.transfer(true, clip, address, n, total, done, code);                                     \
  }                                                                                                       \
  int32_t Prefix##WriteFrames(ClipRecord* clip, int32_t address, int32_t n, int32_t total, int32_t done,  \
                              int32_t code) {                                                            \
    return front.transfer(false, clip, address, n, total, done, code);                                    \
  }                                                                                                       \
  void Prefix##ProcessRecord(const char* name, int32_t frame, uint8_t* buffer) {                         \
    front.processRecord(name, frame, buffer);                                                             \
  }                                                                                                       \
  void Prefix##LoadFrames(int32_t mode) { front.loadFrames(mode); }                                       \
  void Prefix##SaveFrames(int32_t mode) { front.saveFrames(mode); }                                       \
  void Prefix##ForegroundLoad(ClipRecord* clip, int32_t start, int32_t frames) {                          \
    front.foregroundLoad(clip, start, frames);                                                            \
  }                                                                                                       \
  void Prefix##ForegroundSave(ClipRecord* clip, int32_t start, int32_t frames) {                          \
    front.foregroundSave(clip, start, frames);                                                            \
  }                                                                                                       \
  void Prefix##BackgroundLoadStart(ClipRecord* clip, int32_t start, int32_t count) {                      \
    front.backgroundStart(true, clip, start, count);                                                      \
  }                                                                                                       \
  void Prefix##BackgroundSaveStart(ClipRecord* clip, int32_t start, int32_t count) {                      \
    front.backgroundStart(false, clip, start, count);                                                     \
  }                                                                                                       \
  void Prefix##IdleFinish(int32_t report) { front.idleFinish(report); }                                   \
  void Prefix##IdleCheck() { front.idleFinish(1); }                                                       \
  void Prefix##IdleDisplay() { front.idleDisplay(); }                                                     \
  void Prefix##AbortTransfer() { front.abortTransfer(); }                                                 \
  void Prefix##ExitConfirm() { front.exitConfirm(); }                                                     \
  void Prefix##Start() { IdleFunction = Prefix##IdleDisplay; }
TRANSFER_MEMBERS(Ethernet, ethernet)
TRANSFER_MEMBERS(Scsi, scsi)
TRANSFER_MEMBERS(Gio, gio)

namespace {

void ethernetNameDisplay() { ethernet.nameDisplay(); }
void scsiNameDisplay() { scsi.nameDisplay(); }
void gioNameDisplay() { gio.nameDisplay(); }
void ethernetNamePick() { ethernet.namePick(); }
void scsiNamePick() { scsi.namePick(); }
void gioNamePick() { gio.namePick(); }
void ethernetTyped(char*) { EthernetHostNameChanged(); }
void scsiTyped(char*) { ScsiDeviceNameChanged(); }
void gioTyped(char*) { GioDeviceNameChanged(); }
void ethernetSave() { EthernetSaveFrames(PickFunction && PickFunction->Value ? PickFunction->Value : 1); }
void ethernetLoad() { EthernetLoadFrames(PickFunction && PickFunction->Value ? PickFunction->Value : 2); }
void scsiSave() { ScsiSaveFrames(PickFunction && PickFunction->Value ? PickFunction->Value : 1); }
void scsiLoad() { ScsiLoadFrames(PickFunction && PickFunction->Value ? PickFunction->Value : 2); }
void gioSave() { GioSaveFrames(PickFunction && PickFunction->Value ? PickFunction->Value : 1); }
void gioLoad() { GioLoadFrames(PickFunction && PickFunction->Value ? PickFunction->Value : 2); }
void menuExit() { IdleFunction = nullptr; }

// Opens the menu of the transfer method chosen in the SCSI menu.
void openMethodMenu() {
  static const char* const menus[] = {"LibraryEthernet", "LibraryScsi", "LibraryGio"};
  static void (*const starts[])() = {EthernetStart, ScsiStart, GioStart};
  const int32_t m = DeviceTransferMethod >= 0 && DeviceTransferMethod < 3 ? DeviceTransferMethod : 0;
  PushMenuByName(menus[m]);
  starts[m]();
}
void transferMethod() {
  PushMenu(-1);
  openMethodMenu();
}

}  // namespace

TextFieldRecord EthernetHostNameField{EthernetHostName, TransferTextLimit + 1, 0, ethernetTyped};
TextFieldRecord ScsiDeviceNameField{ScsiDeviceName, TransferTextLimit + 1, 0, scsiTyped};
TextFieldRecord GioDeviceNameField{GioDeviceName, TransferTextLimit + 1, 0, gioTyped};

// The three tables are one layout with their prefix; the SCSI table adds the method rows
// and the GIO table its enable row.
#define TRANSFER_ROWS(Prefix, prefix, field, fieldRow, mark)                                                     \
  {#Prefix "Save", MENU_BUTTON, 0x29a, nullptr, prefix##Save, nullptr, 0, nullptr, MenuPickRect, nullptr},        \
      {#Prefix "Load", MENU_BUTTON, 0x29a, nullptr, prefix##Load, nullptr, 0, nullptr, MenuPickRect, nullptr},    \
      {#Prefix "BackgroundSave", MENU_BUTTON, mark, &Prefix##Spare, prefix##Save, nullptr, 3, nullptr,           \
       MenuPickRect, nullptr},                                                                                  \
      {#Prefix "BackgroundLoad", MENU_BUTTON, mark, &Prefix##Spare, prefix##Load, nullptr, 4, nullptr,           \
       MenuPickRect, nullptr},                                                                                  \
      {#Prefix "Abort", MENU_BUTTON, 0x29a, nullptr, nullptr, Prefix##AbortTransfer, 0, nullptr, MenuPickRect,   \
       nullptr},                                                                                                \
      {#Prefix "StartFrame", MENU_INT, 0x226, &Prefix##StartFrame, nullptr, nullptr, 0, nullptr, \
       MenuPickRect, nullptr},                                                                                  \
      {#Prefix "Frames", MENU_INT, 0x226, &Prefix##Frames, nullptr, nullptr, 0, nullptr,            \
       MenuPickRect, nullptr},                                                                                  \
      {#Prefix "Name", MENU_INT, 0x211, &Prefix##Current, Prefix##NameSelect, nullptr, 0, prefix##NameDisplay,    \
       prefix##NamePick, nullptr},                                                                              \
      {fieldRow, MENU_STRING, 0x296, &field, nullptr, nullptr, 0, nullptr, MenuPickRect, nullptr},                \
      {#Prefix "MenuInit", MENU_BUTTON, 0x29a, nullptr, nullptr, Prefix##Start, 0, nullptr, MenuPickRect,         \
       nullptr},                                                                                                \
      {#Prefix "MenuExit", MENU_BUTTON, 0x29a, nullptr, menuExit, nullptr, 0, nullptr, MenuPickRect, nullptr}

MenuFunctionRecord EthernetMenuFunctions[] = {
    TRANSFER_ROWS(Ethernet, ethernet, EthernetHostNameField, "EthernetHostName", 0x29a),
    MENU_TABLE_END,
};
MenuFunctionRecord ScsiMenuFunctions[] = {
    TRANSFER_ROWS(Scsi, scsi, ScsiDeviceNameField, "ScsiDeviceName", 0x29a),
    {"DeviceTransferMethod", MENU_INT, 0x213, &DeviceTransferMethod, transferMethod, nullptr, 0, nullptr,
     MenuPickRect, nullptr},
    {"DeviceMenuSelect", MENU_BUTTON, 0x29a, nullptr, openMethodMenu, nullptr, 0, nullptr, MenuPickRect, nullptr},
    MENU_TABLE_END,
};
MenuFunctionRecord GioMenuFunctions[] = {
    {"GioMenuEnable", MENU_TOGGLE, 0x0, &GioMenuEnable, nullptr, nullptr, 0, nullptr, nullptr, nullptr},
    TRANSFER_ROWS(Gio, gio, GioDeviceNameField, "GioDeviceName", 0x229a),
    MENU_TABLE_END,
};
