#include "vtr/sony.h"

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>

#include "platform/arena/arena.h"
#include "platform/process/process.h"
#include "platform/serial/serial.h"
#include "base/error.h"
#include "base/tools.h"
#include "base/home.h"

std::atomic<int32_t> ChildHours{0}, ChildMinutes{0}, ChildSeconds{0}, ChildFrames{0}, ChildField{0};
std::atomic<int32_t> ChildStatusFlag{0};
std::atomic<int32_t> KillSonyLocationChild{0};
int32_t SonyHours = 0, SonyMinutes = 0, SonySeconds = 0, SonyFrames = 0, SonyField = 0;
const char SonyArenaName[] = ".sony";

// A nap while the port lock may be held is no safe point of the process layer, so that the
// poller is never stopped or ended in the middle of an exchange.
void SonyNapReal(int32_t ticks, bool holding) {
  if (holding) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10 * ticks));
  } else {
    sginap(ticks);
  }
}
void (*SonyNap)(int32_t ticks, bool holding) = SonyNapReal;

namespace {

constexpr int32_t TicksPerSecond = 100;
constexpr int32_t AutoModeBit = 0x08000000;

// The last speed Shuttle sent; the poller's estimate reads it.
std::atomic<float> lastShuttleSpeed{0.0f};
// The auto mode found at open, one entry a deck-table index, restored at close.
int32_t autoMode[VtrMaxEntries] = {1, 1, 1, 1, 1, 1, 1, 1, 1, 1};
// Keeps the status read of an open from running again in the open that a failed exchange
// inside it makes.
std::atomic<int32_t> openInProgress{0};
// The drop-frame flag of the last time reply the poller read.
std::atomic<int32_t> childDropFrame{0};

int32_t word(int32_t& w) { return std::atomic_ref<int32_t>(w).load(); }
void setWord(int32_t& w, int32_t v) { std::atomic_ref<int32_t>(w).store(v); }

void napHolding(int32_t ticks) { SonyNap(ticks, true); }
void nap(int32_t ticks) { SonyNap(ticks, false); }

bool inChild() { return ProcessSelf() != getpid(); }

// The port lock this thread holds, if any: an exchange and the reopen inside it may ask for
// the lock again, and only its holder releases it (a poller that ended holding it leaves it
// to the next taker).
thread_local ulock_t heldLock = nullptr;

void takeLock(VtrFunctionStruct* d) {
  if (!d->lock || heldLock == d->lock) return;
  if (ussetlock(d->lock) == 1) heldLock = d->lock;
}
// The poller's own clean-ups spin with a nap between tries.
void takeLockNapping(VtrFunctionStruct* d) {
  if (!d->lock || heldLock == d->lock) return;
  int r;
  while ((r = uscsetlock(d->lock, 1)) == 0) nap(1);
  if (r == 1) heldLock = d->lock;
}
void releaseLock(VtrFunctionStruct* d) {
  if (!d->lock || heldLock != d->lock) return;
  usunsetlock(d->lock);
  heldLock = nullptr;
}

uint8_t bcd(int32_t v) { return uint8_t(((v / 10) % 10) << 4 | (v % 10)); }
int32_t fromBcd(uint8_t b) { return (b >> 4) * 10 + (b & 0x0F); }

int32_t SonyOpen(VtrFunctionStruct* d);
int32_t SonyCheckStatus(VtrFunctionStruct* d, int32_t* status);

int32_t SonySetMode(int fd) {
  termios t{};
  if (SerialIoctl(fd, TCGETA, &t) != 0) return -1;
  t.c_iflag = IGNBRK | IGNPAR;
  t.c_oflag = 0;
  t.c_cflag = B38400 | CS8 | PARENB | PARODD | CREAD | CLOCAL;
  t.c_lflag = 0;
  t.c_cc[VMIN] = 0;
  t.c_cc[VTIME] = 10;
  return SerialIoctl(fd, TCSETA, &t);
}

// Appends the checksum and sends; keeps the port lock for the reader of the reply.
int32_t SonyWrite(const uint8_t* bytes, int n, VtrFunctionStruct* d) {
  if (!d->lock) return 0;
  uint8_t message[20];
  uint8_t sum = 0;
  for (int i = 0; i < n; ++i) sum = uint8_t(sum + (message[i] = bytes[i]));
  message[n] = sum;
  takeLock(d);
  SerialIoctl(d->fd, TCFLSH, 0);
  ssize_t written;
  for (;;) {
    written = write(d->fd, message, size_t(n + 1));
    if (written >= 0 || errno != EINTR) break;
    // A signal cut the send: a killed poller ends here rather than waiting again on a line
    // that takes no bytes.
    ProcessSafePoint();
  }
  if (written != n + 1) {
    napHolding(10);
    SonyOpen(d);
    releaseLock(d);
    return 198;
  }
  return 0;
}

// Reads up to `count` bytes into `buffer`: 1 read, 0 timed out, -1 failed.
int readSome(int fd, uint8_t* buffer, int count, int* got) {
  while (*got < count) {
    ssize_t r = read(fd, buffer + *got, size_t(count - *got));
    if (r < 0 && errno == EINTR) continue;
    if (r < 0) return -1;
    if (r == 0) return 0;
    *got += int(r);
  }
  return 1;
}

int32_t SonyReadACK(VtrFunctionStruct* d) {
  if (!d->lock) return 0;
  if (d->fd < 0) {
    releaseLock(d);
    return 0;
  }
  uint8_t b[3];
  int got = 0;
  int r = readSome(d->fd, b, 3, &got);
  if (r == 1 && b[0] != 0x10 && b[1] == 0x10) {
    // One stray byte before the acknowledgement is dropped.
    b[0] = b[1];
    b[1] = b[2];
    got = 2;
    r = readSome(d->fd, b, 3, &got);
  }
  if (r <= 0) {
    napHolding(10);
    SonyOpen(d);
    releaseLock(d);
    return r < 0 ? 199 : 200;
  }
  if (b[0] == 0x10 && b[1] == 0x01 && b[2] == 0x11) {
    releaseLock(d);
    return 0;
  }
  SerialIoctl(d->fd, TCFLSH, 0);
  releaseLock(d);
  return 201;
}

int32_t SonyRead(uint8_t* buffer, int count, VtrFunctionStruct* d) {
  if (!d->lock) return 0;
  if (d->fd < 0) {
    releaseLock(d);
    return 0;
  }
  int got = 0;
  int r = readSome(d->fd, buffer, count, &got);
  if (r <= 0) {
    SonyOpen(d);
    releaseLock(d);
    return r < 0 ? 199 : 200;
  }
  releaseLock(d);
  return 0;
}

// One command and its acknowledgement.
int32_t command(VtrFunctionStruct* d, std::initializer_list<uint8_t> bytes) {
  uint8_t b[16];
  int n = 0;
  for (uint8_t x : bytes) b[n++] = x;
  if (int32_t r = SonyWrite(b, n, d)) return r;
  return SonyReadACK(d);
}

int32_t timeSenseByte(VtrFunctionStruct* d) {
  switch (word(d->timeCodeType)) {
    case 0: return 0x02;
    case 1: return 0x01;
    default: return 0x03;
  }
}

int32_t SonyCheckStatus(VtrFunctionStruct* d, int32_t* status) {
  const uint8_t sense[] = {0x61, 0x20, 0x0D};
  if (int32_t r = SonyWrite(sense, 3, d)) return r;
  uint8_t reply[16] = {};
  if (int32_t r = SonyRead(reply, 16, d)) return r;
  if (!d->lock) return 0;
  if (reply[0] != 0x7D || reply[1] != 0x20) return 203;
  *status = SonyDecodeStatus(reply + 2);
  return 0;
}

int32_t SonyOpen(VtrFunctionStruct* d) {
  if (d->fd >= 0) {
    SerialClose(d->fd);
    d->fd = -1;
    napHolding(10);
  }
  int fd = FdAboveStandard(open(d->port ? d->port : "", O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC));
  if (fd < 0) return 198;
  if (SonySetMode(fd) != 0 || fcntl(fd, F_SETFL, 0) != 0) {
    SerialClose(fd);
    return 198;
  }
  d->fd = fd;
  if (!d->arena) {
    // The arena keeps its name but lies in the runtime directory, readable and writable by
    // its owner alone.
    d->arena = usinit(ArenaPath(SonyArenaName).c_str(), 0600);
    if (!d->arena) return -1;
    d->lock = usnewlock(d->arena);
    if (!d->lock) {
      usdetach(d->arena);
      d->arena = nullptr;
      return -1;
    }
  }
  releaseLock(d);
  // The status read belongs to the main process: the front end's status word is its own.
  if (!inChild() && openInProgress.exchange(1) == 0) {
    int32_t status = VtrStatus;
    if (SonyCheckStatus(d, &status) == 0) {
      VtrStatus = status;
      if (VtrCurrent >= 0 && VtrCurrent < VtrMaxEntries) autoMode[VtrCurrent] = VtrStatus & AutoModeBit;
    }
    openInProgress = 0;
  }
  return 0;
}

int32_t SonyUnInit(VtrFunctionStruct* d) {
  std::free(d->port);
  std::free(d);
  return 0;
}

int32_t SonyStop(VtrFunctionStruct* d) { return command(d, {0x20, 0x00}); }

int32_t SonyPlay(VtrFunctionStruct* d, float speed) {
  if (speed > 0.0f) return command(d, {0x20, 0x01});
  return command(d, {0x21, 0x22, 0x40});
}

int32_t SonyPause(VtrFunctionStruct* d) { return command(d, {0x21, 0x13, 0x00}); }

int32_t SonyShuttle(VtrFunctionStruct* d, float speed) {
  if (speed > 1.0f) speed = 1.0f;
  if (speed < -1.0f) speed = -1.0f;
  const float before = lastShuttleSpeed.load();
  if (speed == before) return 0;
  lastShuttleSpeed = speed;
  uint8_t n = uint8_t(int32_t(std::fabs(speed) * 128.0f));
  const int32_t result = speed > 0.0f ? command(d, {0x21, 0x13, n}) : command(d, {0x21, 0x23, n});
  // A shuttle the deck refused or left unanswered leaves it at the speed it had: the same speed
  // asked again is sent again, and the position estimate keeps the deck's own speed.
  if (result != 0) lastShuttleSpeed.compare_exchange_strong(speed, before);
  return result;
}

int32_t SonyFastForward(VtrFunctionStruct* d) { return command(d, {0x20, 0x10}); }
int32_t SonyRewind(VtrFunctionStruct* d) { return command(d, {0x20, 0x20}); }

int32_t SonyJog(VtrFunctionStruct* d, int32_t direction) {
  if (direction > 0) return command(d, {0x21, 0x11, 0x20});
  return command(d, {0x21, 0x21, 0x20});
}

int32_t SonySetTimeCodeType(VtrFunctionStruct* d, int32_t type) {
  setWord(d->timeCodeType, type);
  return 0;
}

int32_t SonyTapeEE(VtrFunctionStruct* d, int32_t on) { return command(d, {0x20, uint8_t(on ? 0x61 : 0x60)}); }

int32_t SonyStandby(VtrFunctionStruct* d, int32_t on) {
  if (VtrStatus & (VTR_LOCAL | VTR_NO_CASSETTE)) return 0;
  SonyStop(d);
  return command(d, {0x20, uint8_t(on ? 0x05 : 0x04)});
}

int32_t SonyCueTo(VtrFunctionStruct* d, int32_t h, int32_t m, int32_t s, int32_t f, int32_t) {
  return command(d, {0x24, 0x31, bcd(f), bcd(s), bcd(m), bcd(h)});
}

int32_t SonyResetInOut(VtrFunctionStruct* d) {
  if (int32_t r = command(d, {0x40, 0x20})) return r;
  return command(d, {0x40, 0x21});
}

// The field flag goes in bit 7 of the seconds for NTSC, of the hours for PAL.
int32_t point(VtrFunctionStruct* d, uint8_t code, int32_t h, int32_t m, int32_t s, int32_t f, int32_t field) {
  uint8_t ss = bcd(s), hh = bcd(h);
  if (field & 1) {
    if (d->standard == 1) ss |= 0x80;
    else hh |= 0x80;
  }
  return command(d, {0x44, code, bcd(f), ss, bcd(m), hh});
}

int32_t SonySetIn(VtrFunctionStruct* d, int32_t h, int32_t m, int32_t s, int32_t f, int32_t field) {
  return point(d, 0x14, h, m, s, f, field);
}

int32_t SonySetOut(VtrFunctionStruct* d, int32_t h, int32_t m, int32_t s, int32_t f, int32_t field) {
  return point(d, 0x15, h, m, s, f, field);
}

int32_t SonyAuto(VtrFunctionStruct* d, int32_t on) { return command(d, {0x40, uint8_t(on ? 0x41 : 0x40)}); }
int32_t SonyAutoEdit(VtrFunctionStruct* d) { return command(d, {0x20, 0x42}); }

int32_t SonyEditVideo(VtrFunctionStruct* d, int32_t tracks) {
  uint8_t x = 0;
  if (tracks & 1) x = 0x50;
  if (tracks & 2) x |= 0x01;
  if (tracks & 4) x |= 0x02;
  return command(d, {0x41, 0x30, x});
}

int32_t SonyEditOn(VtrFunctionStruct* d) { return command(d, {0x20, 0x65}); }
int32_t SonyEditOff(VtrFunctionStruct* d) { return command(d, {0x20, 0x64}); }

int32_t SonyEditAbort(VtrFunctionStruct* d) {
  SonyEditOff(d);
  return SonyStop(d);
}

int32_t SonyOutOnFly(VtrFunctionStruct* d) { return SonyStop(d); }

int32_t SonyPrerollSet(VtrFunctionStruct* d, int32_t frames) {
  int32_t rate = d->standard == 1 ? 30 : 25;
  if (frames < 0) frames = 0;
  return command(d, {0x44, 0x31, bcd(frames % rate), bcd((frames / rate) % 60), bcd(frames / rate / 60), 0x00});
}

int32_t SonyPreroll(VtrFunctionStruct* d, int32_t frames) {
  SonyPrerollSet(d, frames);
  return command(d, {0x20, 0x30});
}

int32_t SonyPreview(VtrFunctionStruct* d) { return command(d, {0x20, 0x40}); }

int32_t SonyStatusRequest(VtrFunctionStruct* d, int32_t* status) { return SonyCheckStatus(d, status); }

// The time sense: the reply decoded into the main process's timecode.
int32_t senseTime(VtrFunctionStruct* d, int32_t* dropFrame) {
  const uint8_t sense[] = {0x61, 0x0C, uint8_t(timeSenseByte(d))};
  if (int32_t r = SonyWrite(sense, 3, d)) return r;
  uint8_t reply[7] = {};
  if (int32_t r = SonyRead(reply, 7, d)) return r;
  if (!d->lock) return 0;
  if (reply[0] != 0x74) return 204;
  SonyDecodeTime(reply, &SonyHours, &SonyMinutes, &SonySeconds, &SonyFrames, &SonyField, dropFrame);
  return 0;
}

int32_t SonyLocationRequest(VtrFunctionStruct* d, int32_t* h, int32_t* m, int32_t* s, int32_t* f,
                            int32_t* field, int32_t* status, int32_t withStatus) {
  if (word(d->locationRunning)) {
    *h = ChildHours;
    *m = ChildMinutes;
    *s = ChildSeconds;
    *f = ChildFrames;
    *field = ChildField;
    *status = ChildStatusFlag;
    return 0;
  }
  if (withStatus) {
    if (int32_t r = SonyCheckStatus(d, status)) return r;
  }
  int32_t dropFrame = 0;
  if (int32_t r = senseTime(d, &dropFrame)) return r;
  *h = SonyHours;
  *m = SonyMinutes;
  *s = SonySeconds;
  *f = SonyFrames;
  *field = SonyField;
  if (dropFrame) *status |= VTR_DROP_FRAME;
  return 0;
}

int32_t SonyQuickLocationRequest(VtrFunctionStruct* d, int32_t* s, int32_t* f) {
  if (word(d->locationRunning)) {
    *s = ChildSeconds;
    *f = ChildFrames;
    return 0;
  }
  int32_t dropFrame = 0;
  if (int32_t r = senseTime(d, &dropFrame)) return r;
  *s = SonySeconds;
  *f = SonyFrames;
  return 0;
}

// After a failed write or an unexpected reply the poller clears the line under the lock.
void clearLine(VtrFunctionStruct* d, int queues) {
  takeLockNapping(d);
  SerialIoctl(d->fd, TCFLSH, queues);
  napHolding(5);
  releaseLock(d);
}

// One day of timecode in VtrFCM: 24 hours at its rate, less the numbers drop-frame skips.
int32_t framesPerDay() {
  if (VtrFCM == FCM_30_DROP) return 86400 * 30 - 2592;
  return 86400 * (VtrFCM > 0 ? int32_t(VtrFCM) : 30);
}

void estimate(VtrFunctionStruct* d) {
  double carry = 0.0;
  if (Debug) std::fprintf(stderr, "Speed :Delta,     DF,  F,  NF\n");
  for (int step = 0; step < 15; ++step) {
    float speed = lastShuttleSpeed.load();
    if (speed == 0.0f) return;
    double v = SonyEstimateSpeed(speed);
    int32_t ticks = d->standard == 1 ? 3 + ((step == 0 || step == 5 || step == 10) ? 0 : 1) : 4;
    nap(ticks);
    int32_t n = SonyEstimateFrames(v, &carry);
    int32_t h = ChildHours, m = ChildMinutes, s = ChildSeconds, f = ChildFrames;
    int32_t delta = speed > 0.0f ? n : -n;
    // Backwards from 00:00:00:00 the tape reads the end of the day before, as the deck does.
    const int32_t total = VtrTimeCodeAdd(&h, &m, &s, &f, h, m, s, f, 0, 0, 0, delta);
    if (total < 0) VtrTimeCodeAdd(&h, &m, &s, &f, 0, 0, 0, 0, 0, 0, 0, total + framesPerDay());
    ChildHours = h;
    ChildMinutes = m;
    ChildSeconds = s;
    ChildFrames = f;
    if (Debug) std::fprintf(stderr, "%5.2f :%5.2f, %6.3f, %2d, %3d\n", double(speed), v, carry, n, step);
  }
}

void SonyLocationChild(void* arg) {
  auto* d = static_cast<VtrFunctionStruct*>(arg);
  sysmp(MP_MUSTRUN, int(word(d->processor)));
  if (schedctl(NDPRI, 0, 0) < 0) std::printf("Sony NDPRI failed\n");
  nap(10);
  const int32_t rest = VTR_STILL | VTR_STOP | VTR_NO_CASSETTE | VTR_LOCAL;
  while (!KillSonyLocationChild) {
    nap(3);
    const uint8_t statusSense[] = {0x61, 0x20, 0x0D};
    if (SonyWrite(statusSense, 3, d) != 0) {
      ChildStatusFlag |= VTR_LOCAL;
      clearLine(d, 2);
      continue;
    }
    uint8_t reply[16] = {};
    if (SonyRead(reply, 16, d) != 0) {
      ChildStatusFlag |= VTR_LOCAL;
      nap(40);
      continue;
    }
    if (reply[0] == 0x7D && reply[1] == 0x20) {
      ChildStatusFlag = SonyDecodeStatus(reply + 2) | (childDropFrame ? VTR_DROP_FRAME : 0);
    } else {
      clearLine(d, 0);
    }
    if (KillSonyLocationChild) break;
    nap(1);
    const uint8_t timeSense[] = {0x61, 0x0C, uint8_t(timeSenseByte(d))};
    if (SonyWrite(timeSense, 3, d) != 0) {
      // No reply is read for a command that was not sent: the lock is no longer held, and
      // a read now could take the reply of the main process's exchange.
      ChildStatusFlag |= VTR_LOCAL;
      clearLine(d, 2);
      nap(40);
      continue;
    }
    uint8_t time[7] = {};
    if (SonyRead(time, 7, d) != 0) {
      ChildStatusFlag |= VTR_LOCAL;
      nap(40);
      continue;
    }
    if (time[0] == 0x74) {
      int32_t h, m, s, f, field, df;
      SonyDecodeTime(time, &h, &m, &s, &f, &field, &df);
      ChildField = field;
      childDropFrame = df;
      ChildHours = h;
      ChildMinutes = m;
      ChildSeconds = s;
      ChildFrames = f;
    } else {
      clearLine(d, 0);
    }
    if (childDropFrame) ChildStatusFlag |= VTR_DROP_FRAME;
    if (ProcessSelf() != word(d->locationPid)) return;
    if (ChildStatusFlag & rest) {
      nap(TicksPerSecond / 3);
      continue;
    }
    // Only a deck whose status shows it shuttling moves at the remembered speed: a shuttle it
    // refused, or another transport command since, leaves the speed without the motion.
    if (!(ChildStatusFlag & VTR_SHUTTLE) || lastShuttleSpeed.load() == 0.0f) continue;
    estimate(d);
  }
}

int32_t SonyLocationProcess(VtrFunctionStruct* d, int32_t action) {
  int32_t pid = word(d->locationPid);
  switch (action) {
    case 0:
      if (pid == -1) {
        if (d->fd >= 0) {
          SerialClose(d->fd);
          d->fd = -1;
        }
        KillSonyLocationChild = 0;
        setWord(d->locationRunning, 0);
        releaseLock(d);
        SonyOpen(d);
        nap(10);
        pid = sproc(SonyLocationChild, PR_SALL, d);
        if (pid < 0) ErrorUnix("Process SonyLocation");
        setWord(d->locationPid, pid);
        nap(50);
        setWord(d->locationRunning, 1);
        return 0;
      }
      if (!word(d->locationRunning)) {
        setWord(d->locationRunning, 1);
        return ProcessKill(pid, SIGCONT);
      }
      return 0;
    case 1:
      if (pid != -1 && word(d->locationRunning)) {
        takeLockNapping(d);
        ProcessKill(pid, SIGSTOP);
        napHolding(5);
        releaseLock(d);
      }
      setWord(d->locationRunning, 0);
      return 0;
    case 2:
      KillSonyLocationChild = 1;
      nap(5);
      if (pid != -1) {
        setWord(d->locationRunning, 0);
        ProcessKill(pid, SIGKILL);
        // The poller shares the record, the line and the lock: it must be gone before any
        // of them is closed or freed.
        ProcessWaitpid(pid, nullptr, 0);
        setWord(d->locationPid, -1);
        nap(5);
      }
      releaseLock(d);
      setWord(d->locationRunning, 0);
      return 0;
    default:
      return 0;
  }
}

int32_t SonyClose(VtrFunctionStruct* d) {
  SonyLocationProcess(d, 2);
  int32_t saved = VtrCurrent >= 0 && VtrCurrent < VtrMaxEntries ? autoMode[VtrCurrent] : 1;
  SonyAuto(d, saved == AutoModeBit);
  setWord(d->locationPid, -1);
  setWord(d->locationRunning, 0);
  // The lock and the arena go even when the line has: a reopen that failed after a lost
  // exchange left them with the record, which UnInit frees.
  if (d->lock) usfreelock(d->lock, d->arena);
  d->lock = nullptr;
  if (d->arena) usdetach(d->arena);
  d->arena = nullptr;
  if (d->fd >= 0) {
    SerialClose(d->fd);
    d->fd = -1;
  }
  return 0;
}

}  // namespace

VtrFunctionStruct SonyFunctions = {
    nullptr, -1, 0, 2, 0, -1, 0, nullptr, nullptr, -1, nullptr,
    SonyUnInit, SonyOpen, SonyClose, SonyStop, SonyPlay, SonyPause, SonyShuttle,
    SonyFastForward, SonyRewind, SonyJog, SonySetTimeCodeType, SonyTapeEE, SonyStandby,
    SonyCueTo, SonyResetInOut, SonySetIn, SonySetOut, SonyAuto, SonyAutoEdit, SonyEditVideo,
    SonyEditOn, SonyEditOff, SonyEditAbort, SonyOutOnFly, SonyLocationProcess,
    SonyLocationRequest, SonyQuickLocationRequest, SonyStatusRequest, SonyPreroll,
    SonyPreview, SonyPlay, nullptr,
};

VtrFunctionStruct* SonyInit(const char* port, int32_t standard) {
  auto* d = static_cast<VtrFunctionStruct*>(std::malloc(sizeof(VtrFunctionStruct)));
  if (!d) return nullptr;
  *d = SonyFunctions;
  d->port = strdup(port ? port : "");
  if (!d->port) {
    std::free(d);
    return nullptr;
  }
  d->standard = standard;
  return d;
}

int32_t SonyDecodeStatus(const uint8_t* D) {
  struct Bit {
    int byte, bit;
    int32_t flag;
  };
  static const Bit bits[] = {
      {0, 0, VTR_LOCAL},        {0, 5, VTR_NO_CASSETTE},   {1, 0, VTR_PLAY},
      {1, 1, VTR_REC},          {1, 2, VTR_FASTFORWARD},   {1, 3, VTR_REWIND},
      {1, 4, VTR_EJECT},        {1, 5, VTR_STOP},          {1, 7, VTR_STANDBY_ON},
      {2, 0, VTR_CUEUP_COMPLETE}, {2, 1, VTR_STILL},       {2, 3, VTR_VARISPEED},
      {2, 4, VTR_JOG},          {2, 5, VTR_SHUTTLE},       {4, 0, VTR_PREROLL},
      {4, 1, VTR_PREVIEW},      {4, 2, VTR_AUTOEDIT},      {4, 3, VTR_REVIEW},
      {4, 4, VTR_EDIT},         {4, 6, VTR_EE},            {5, 4, VTR_INSERT},
      {5, 5, VTR_ASSEMBLE},     {5, 6, VTR_VIDEO},         {8, 0, VTR_REC_INHIBIT},
      {8, 4, VTR_EOT},          {3, 7, VTR_DRIVER_BIT},
  };
  int32_t status = 0;
  for (const Bit& b : bits)
    if (D[b.byte] & (1 << b.bit)) status |= b.flag;
  status |= (D[2] & 0x04) ? VTR_DIRECTION_NEG : VTR_DIRECTION_POS;
  return status;
}

void SonyDecodeTime(const uint8_t* r, int32_t* h, int32_t* m, int32_t* s, int32_t* f, int32_t* field,
                    int32_t* dropFrame) {
  *field = ((r[3] & 0x80) || (r[5] & 0x80)) ? 1 : 0;
  *dropFrame = (r[2] & 0x40) ? 1 : 0;
  *f = fromBcd(r[2] & 0x3F);
  *s = fromBcd(r[3] & 0x7F);
  *m = fromBcd(r[4] & 0x7F);
  *h = fromBcd(r[5] & 0x3F);
}

double SonyEstimateSpeed(float speed) {
  double a = double(int32_t(std::fabs(double(speed)) * 100.0)) / 100.0;
  return std::pow(10.0, a * 128.0 / 32.0 - 2.0);
}

int32_t SonyEstimateFrames(double v, double* carry) {
  while (*carry > 1.0) *carry -= 1.0;
  int32_t n = int32_t(v + *carry);
  *carry += v - n;
  return n;
}
