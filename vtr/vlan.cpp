/*
 * Talks to a V-LAN device over a serial line with short text commands ended by a carriage return.
 * A VlanTx call checks and formats a command and hands it to VlanPortWrite, which takes the port
 * lock; the matching VlanRx call reads echo and answer through VlanPortReadN, which releases it.
 * The lock therefore spans a whole exchange, and the two halves must be called as a pair. It lives
 * in a shared arena named after the device, so processes using the same port take turns. VlanInit
 * joins the lock, opens the port, resets the device if it is the first user, and identifies it.
 */
#include "vtr/vlan.h"

#include <fcntl.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "platform/process/process.h"
#include "platform/serial/serial.h"
#include "base/home.h"
#include "base/tools.h"
#include "vtr/vlancmd.h"
#include "vtr/vlanerror.h"

int32_t VlanDebug = 0;
int32_t VlanErrorOutputEnable = 0;
int32_t VlanResetWaitMsec = 3000;
const VlanLine* VlanTestLine = nullptr;
// Pairs of plain rate and termios speed code, searched by VlanPortInit.
const int32_t VlanBaudrate[VlanBaudrateCount][2] = {
    {0, B0},       {50, B50},     {75, B75},     {110, B110},   {134, B134},   {150, B150},
    {200, B200},   {300, B300},   {600, B600},   {1200, B1200}, {1800, B1800}, {2400, B2400},
    {4800, B4800}, {9600, B9600}, {19200, B19200}, {38400, B38400},
};

void VlanDebugEnable() { VlanDebug = 1; }
void VlanDebugDisable() { VlanDebug = 0; }

// Prints exactly count bytes, so a NUL does not end the text. Control characters are spelled out:
// "P" followed by a carriage return shows as "P>cr".
void VlanDebugPrintString(const char* label, const char* bytes, int32_t count) {
  std::printf("%s: sz%d >", label, count);
  for (int32_t i = 0; i < count; ++i) {
    unsigned char c = static_cast<unsigned char>(bytes[i]);
    if (c == '\r')
      std::printf(">cr");
    else if (c == '\n')
      std::printf(">nl");
    else if (c >= 1 && c <= 31)
      std::printf(">ctl-%x", c);
    else
      std::putchar(c);
  }
  std::putchar('\n');
}

// ---- the port lock ----

int32_t VlanLockUsinitFname(VlanStruct* v, const char* device) {
  if (!device || !*device) return VLAN_S_UE_PORT_DEVICE_NULL;
  // The arena keeps the name rule of the lock ("vlan" and the device with "/" as "_"), in
  // the root-owned runtime directory of the arenas.
  std::string name = "vlan";
  for (const char* p = device; *p; ++p) name += *p == '/' ? '_' : *p;
  std::string path = ArenaPath(name.c_str());
  // Equality is refused too, since the copy below also needs room for the closing NUL.
  if (path.size() >= sizeof v->usinit_fname) return VLAN_S_UE_EC_CMD_TOO_LONG;
  std::memcpy(v->usinit_fname, path.c_str(), path.size() + 1);
  return 0;
}

namespace {
// Resolves the stored offset in this process's own mapping. Returns null while there is no arena,
// no cell or a zero offset; callers then skip the shared lock and keep only the handle's own
// record.
ulock_t CellLock(VlanStruct* v) {
  if (!v->lock_cell || !v->arena || !*v->lock_cell) return nullptr;
  return static_cast<ulock_t>(usaddr(v->arena, *v->lock_cell, sizeof(ArenaLock)));
}
}  // namespace

// Decides which process is first by racing to install a cell in the arena's info slot. Each caller
// prepares its own lock and cell; one compare-and-swap from null wins, and the others free theirs
// and adopt the installed cell. *first is only ever cleared here, so the caller must set it to 1
// beforehand. A handle opened again also finds the slot taken and is told it is not first, which
// keeps VlanInit from resetting the device once more.
int32_t VlanLockCreate(VlanStruct* v, int32_t* first) {
  auto* cell = static_cast<uint64_t*>(usmalloc(sizeof(uint64_t), v->arena));
  if (!cell) {
    VlanError(v, VLAN_S_SW_USMALLOC_ERROR, "VlanLockCreate: usmalloc failed.");
    return VLAN_S_SW_USMALLOC_ERROR;
  }
  ulock_t lock = usnewlock(v->arena);
  if (!lock) {
    usfree(cell, v->arena);
    VlanError(v, VLAN_S_SW_USNEWLOCK_ERROR, "VlanLockCreate: usnewlock failed.");
    return VLAN_S_SW_USNEWLOCK_ERROR;
  }
  // The cell keeps the lock's offset, which every process resolves through its own mapping.
  *cell = usoffset(v->arena, lock);
  // Held across the swap, so a process that finds the cell at once cannot take the lock until this
  // one has finished publishing it.
  ussetlock(lock);
  if (uscasinfo(v->arena, nullptr, cell)) {
    v->lock_cell = cell;
    usunsetlock(lock);
    // The arena stays owner-only (0600): it is never opened to every user.
    if (VlanDebug) std::printf("VlanLockCreate: is first process! put(%llu)\n",
                               static_cast<unsigned long long>(usoffset(v->arena, cell)));
    return 0;
  }
  *first = 0;
  usunsetlock(lock);
  usfreelock(lock, v->arena);
  usfree(cell, v->arena);
  auto* installed = static_cast<uint64_t*>(usgetinfo(v->arena));
  if (!installed) {
    VlanError(v, VLAN_S_SW_USGETINFO_ZERO, "VlanLockCreate: usgetinfo should not be zero.");
    return VLAN_S_SW_USGETINFO_ZERO;
  }
  v->lock_cell = installed;
  if (VlanDebug) std::printf("VlanLockCreate: is NOT first process! got(%llu)\n",
                             static_cast<unsigned long long>(usoffset(v->arena, installed)));
  return 0;
}

int32_t VlanLockInit(VlanStruct* v, const char* device, int32_t* first) {
  if (VlanDebug) std::printf("VlanLockInit: enter\n");
  *first = 1;
  if (int32_t st = VlanLockUsinitFname(v, device)) return st;
  // A handle opened again (each selection of its deck) keeps the arena it attached, which
  // the poller sharing the handle may be using; only an arena whose file is no longer under
  // this name (another device, or an arena made afresh) is let go for the one there now.
  if (v->arena && !usnamed(v->arena, v->usinit_fname)) {
    usdetach(v->arena);
    v->arena = nullptr;
    v->lock_cell = nullptr;
  }
  if (!v->arena) v->arena = usinit(v->usinit_fname, 0600);
  if (!v->arena) {
    VlanError(v, VLAN_S_SW_USINIT_ERROR, "VlanLockInit: usinit failed.");
    return VLAN_S_SW_USINIT_ERROR;
  }
  int32_t st = VlanLockCreate(v, first);
  if (VlanDebug) std::printf("VlanLockInit: exit \n");
  return st;
}

int32_t VlanLockSet(VlanStruct* v) {
  int32_t st = 0;
  if (ulock_t l = CellLock(v)) {
    if (ussetlock(l) != 1) {
      VlanError(v, VLAN_S_SW_USSETLOCK_ERROR, "VlanLockSet: ussetlock failed.");
      st = VLAN_S_SW_USSETLOCK_ERROR;
    }
  }
  // The owner is stored before the held flag, so VlanLockHeldHere, which reads them the other way
  // round, does not see the flag set with the owner still missing.
  std::atomic_ref<int32_t>(v->lock_owner).store(int32_t(ProcessSelf()));
  std::atomic_ref<int32_t>(v->lock_held).store(1);
  return st;
}

// True only in the process that took the lock: the handle can be shared, so the held flag alone
// does not tell whose it is.
bool VlanLockHeldHere(VlanStruct* v) {
  return std::atomic_ref<int32_t>(v->lock_held).load() &&
         std::atomic_ref<int32_t>(v->lock_owner).load() == int32_t(ProcessSelf());
}

int32_t VlanLockUnset(VlanStruct* v) {
  int32_t st = 0;
  // The record is cleared before the lock is let go. Done afterwards, it could wipe out what the
  // next holder of a shared handle has just written.
  std::atomic_ref<int32_t>(v->lock_held).store(0);
  std::atomic_ref<int32_t>(v->lock_owner).store(0);
  if (ulock_t l = CellLock(v)) {
    if (usunsetlock(l) == -1) {
      VlanError(v, VLAN_S_SW_USUNSETLOCK_ERROR, "VlanLockUnset: usunsetlock failed.");
      st = VLAN_S_SW_USUNSETLOCK_ERROR;
    }
  }
  return st;
}

// ---- the port ----

int32_t VlanPortTermio(VlanStruct* v, int fd, unsigned oflag, unsigned lflag, unsigned iflag,
                       unsigned cflag, int vmin, int vtime) {
  termios t{};
  if (SerialIoctl(fd, TCGETA, &t) < 0) {
    SerialClose(fd);
    VlanError(v, VLAN_S_SW_TCGETA_ERROR, "VlanPortTermio: ioctl(TCGETA) failed.");
    return VLAN_S_SW_TCGETA_ERROR;
  }
  t.c_oflag = oflag;
  t.c_lflag = lflag;
  t.c_iflag = iflag;
  t.c_cflag = cflag;
  // With vmin 0 a read returns as soon as bytes arrive, or returns 0 after vtime tenths of a
  // second of silence. VlanPortReadN relies on that 0 to recognise the end of an answer.
  t.c_cc[VMIN] = cc_t(vmin);
  t.c_cc[VTIME] = cc_t(vtime);
  if (SerialIoctl(fd, TCSETA, &t) < 0) {
    SerialClose(fd);
    VlanError(v, VLAN_S_SW_TCSETA_ERROR, "VlanPortTermio: ioctl(TCSETA) failed.");
    return VLAN_S_SW_TCSETA_ERROR;
  }
  if (SerialIoctl(fd, TCFLSH, TCIOFLUSH) < 0) {
    SerialClose(fd);
    VlanError(v, VLAN_S_SW_TCFLSH_ERROR, "VlanPortTermio: ioctl(TCFLSH) failed.");
    return VLAN_S_SW_TCFLSH_ERROR;
  }
  return 0;
}

namespace {
// Both descriptors are the same line, whose settings they share: the receiver stays on for
// both, so setting up the write port never turns reception off.
unsigned PortCflag(VlanStruct* v, bool) { return unsigned(v->baud_code) | CS8 | CLOCAL | CREAD; }
}  // namespace

int32_t VlanPortInit(VlanStruct* v, const char* device, int32_t baud) {
  int32_t code = -1;
  // Rate 0 is in the table but refused here, because B0 means hang up. A rate that is not listed
  // leaves code at -1.
  for (const auto& b : VlanBaudrate)
    if (b[0] == baud && baud != 0) code = b[1];
  if (code < 0) {
    VlanError(v, VLAN_S_UE_INVALID_BAUDRATE, "VlanPortInit: invalid baudrate(%d)", baud);
    return VLAN_S_UE_INVALID_BAUDRATE;
  }
  v->baud_code = code;
  // Both ends are opened without waiting for the modem lines (the line's settings may lack
  // CLOCAL until they are set); reads and writes block from there on.
  v->wr = FdAboveStandard(open(device, O_WRONLY | O_NOCTTY | O_NONBLOCK | O_CLOEXEC));
  if (v->wr < 0) {
    VlanError(v, VLAN_S_SW_OPEN_ERROR, "VlanPortInit: open for write port(%s) failed.", device);
    return VLAN_S_SW_OPEN_ERROR;
  }
  // Clears O_NONBLOCK, which was wanted only for the open.
  fcntl(v->wr, F_SETFL, 0);
  // The timeout of 10 tenths gives the device a full second to answer during start-up;
  // VlanPortOperateTimeout shortens it later.
  if (int32_t st = VlanPortTermio(v, v->wr, 0, 0, 0, PortCflag(v, false), 0, 10)) {
    v->wr = -1;  // closed by VlanPortTermio
    VlanError(v, st, "VlanInit: VlanPortTermio write-port");
    return st;
  }
  v->rd = FdAboveStandard(open(device, O_RDONLY | O_NOCTTY | O_NONBLOCK | O_CLOEXEC));
  if (v->rd < 0) {
    // The write port stays open on this way out; VlanUnInit closes it.
    VlanError(v, VLAN_S_SW_OPEN_ERROR, "VlanPortInit: open for read port(%s) failed.", device);
    return VLAN_S_SW_OPEN_ERROR;
  }
  fcntl(v->rd, F_SETFL, 0);
  if (int32_t st = VlanPortTermio(v, v->rd, 0, 0, 0, PortCflag(v, true), 0, 10)) {
    v->rd = -1;
    VlanError(v, st, "VlanInit: VlanPortTermio read-port");
    return st;
  }
  return 0;
}

// Shortens the silence that ends a read from 1 second to 0.1. Since an answer is over only when
// the line falls silent, each normal exchange pays this wait once. Both ports are set because they
// share the line's settings, and pending bytes are discarded again.
int32_t VlanPortOperateTimeout(VlanStruct* v) {
  if (int32_t st = VlanPortTermio(v, v->wr, 0, 0, 0, PortCflag(v, false), 0, 1)) {
    v->wr = -1;
    VlanError(v, st, "VlanInit: VlanPortTermio write-port");
    return st;
  }
  if (int32_t st = VlanPortTermio(v, v->rd, 0, 0, 0, PortCflag(v, true), 0, 1)) {
    v->rd = -1;
    VlanError(v, st, "VlanInit: VlanPortTermio read-port");
    return st;
  }
  return 0;
}

// Takes the port lock, which stays held on return so that no other process can write before the
// answer is read. A failure to lock is reported but does not stop the write; its status is
// returned if the write itself succeeds.
int32_t VlanPortWrite(VlanStruct* v, const char* bytes, int32_t count) {
  if (VlanDebug) VlanDebugPrintString("VlanPortWrite", bytes, count);
  int32_t lockStatus = VlanLockSet(v);
  if (lockStatus) VlanError(v, lockStatus, "VlanPortWrite: VlanLockSet");
  const VlanLine* line = VlanTestLine;
  ssize_t n = line ? line->write(v, bytes, size_t(count)) : write(v->wr, bytes, size_t(count));
  if (n != count) {
    VlanError(v, VLAN_S_SW_WRITE_ERROR, "VlanPortWrite:  write n(%d) returned (%d)", count,
              int32_t(n));
    return VLAN_S_SW_WRITE_ERROR;
  }
  return lockStatus;
}

// Collects bytes until the line falls silent or max is reached, then releases the lock taken by
// VlanPortWrite, on errors as well. The buffer needs max + 1 bytes, because a NUL is put after the
// last one.
int32_t VlanPortReadN(VlanStruct* v, int32_t flags, char* buffer, int32_t max, int32_t* count) {
  int32_t st = 0;
  *count = 0;
  const VlanLine* line = VlanTestLine;
  while (*count < max) {
    char* at = buffer + *count;
    const size_t room = size_t(max - *count);
    ssize_t n = line ? line->read(v, at, room) : read(v->rd, at, room);
    if (n < 0) {
      // A signal only interrupted the wait, so the read is tried again.
      if (errno == EINTR) continue;
      VlanError(v, VLAN_S_SW_READ_ERROR, "VlanPortReadN: read max(%d) thisread(%d) total(%d)",
                max, int32_t(n), *count);
      st = VLAN_S_SW_READ_ERROR;
      break;
    }
    if (n == 0) {
      // Silence after some bytes is the normal end. Silence with nothing received is a timeout,
      // unless the caller passed VlanFlagSilentOk.
      if (*count == 0 && !(flags & VlanFlagSilentOk)) st = VLAN_S_VE_TIMEOUT;
      break;
    }
    *count += int32_t(n);
  }
  buffer[*count] = 0;
  VlanLockUnset(v);
  if (VlanDebug) VlanDebugPrintString("VlanPortReadN", buffer, *count);
  return st;
}

// ---- sending ----

namespace {
// Formats into the 80-character line buffer; a line that does not fit is refused with 29.
template <class... A>
int32_t FormatLine(char* line, const char* fmt, A... args) {
  int n = std::snprintf(line, VlanLineSize, fmt, args...);
  // snprintf returns the length the whole text would have had, so a result equal to the size
  // already means that the last character was lost.
  return n < 0 || n >= VlanLineSize ? VLAN_S_UE_EC_CMD_TOO_LONG : 0;
}
}  // namespace

// Sends a bare command. The unnamed float and integer are ignored here, as in the other VlanTx
// calls.
int32_t VlanTx(VlanStruct* v, const char* cmd, float, int32_t, const char* ctx) {
  char line[VlanLineSize];
  if (int32_t st = FormatLine(line, "%s\r", cmd)) {
    VlanError(v, st, "VlanTx[%s]: line too long", ctx);
    return st;
  }
  if (int32_t st = VlanPortWrite(v, line, int32_t(std::strlen(line)))) {
    VlanError(v, st, "VlanTx[%s]: VlanPortWrite", ctx);
    return st;
  }
  return 0;
}

int32_t VlanTxString(VlanStruct* v, const char* cmd, const char* arg, float, int32_t,
                     const char* ctx) {
  char line[VlanLineSize];
  if (int32_t st = FormatLine(line, "%s %s\r", cmd, arg)) {
    VlanError(v, st, "VlanTxString[%s]: line too long", ctx);
    return st;
  }
  if (int32_t st = VlanPortWrite(v, line, int32_t(std::strlen(line)))) {
    VlanError(v, st, "VlanTxString[%s]: (%s) VlanPortWrite", ctx, arg);
    return st;
  }
  return 0;
}

// The bare value stands for "no number given" and passes even outside min to max.
int32_t VlanVerifyInt(int32_t value, int32_t bare, int32_t min, int32_t max) {
  if (value == bare) return 0;
  if (value < min) return VLAN_S_UE_INT_PARAM_TOO_SMALL;
  if (value > max) return VLAN_S_UE_INT_PARAM_TOO_LARGE;
  return 0;
}

int32_t VlanFmtInt(char* line, const char* cmd, int32_t format, int32_t value, int32_t bare,
                   int32_t min) {
  // Leaves the number out when the value is the bare one. With bare 0 and min 1, value 0 sends the
  // command alone and value 5 sends it with " 5". If bare equals min it is a real value as well,
  // so the number is sent.
  if (value == bare && bare != min) return FormatLine(line, "%s\r", cmd);
  switch (format) {
    case 0: case 1: case 2: case 4: return FormatLine(line, "%s %d\r", cmd, value);
    case 3: case 5: return FormatLine(line, "%s %-d\r", cmd, value);
    default: return VLAN_S_SW_INT_FORMAT_UNKNOWN;
  }
}

// Appends to the text already in the buffer, which must be NUL-terminated. The list 1, 5, 12
// becomes "1,5,12" with separate set and "1512" without. A value out of range stops the work,
// leaving the earlier ones in place.
int32_t VlanFmtAppendList(char* text, int32_t size, const int32_t* list, int32_t count,
                          int32_t separate, int32_t min, int32_t max) {
  size_t used = std::strlen(text);
  for (int32_t i = 0; i < count; ++i) {
    if (list[i] < min || list[i] > max) return VLAN_S_UE_LIST_VALUE_INVALID;
    int n = std::snprintf(text + used, size_t(size) - used, "%s%d",
                          separate && i > 0 ? "," : "", list[i]);
    if (n < 0 || used + size_t(n) >= size_t(size)) {
      // Cuts off the partly written number, so the text ends after the last whole one.
      text[used] = 0;
      return VLAN_S_UE_EC_CMD_TOO_LONG;
    }
    used += size_t(n);
  }
  return 0;
}

int32_t VlanTxInt(VlanStruct* v, const char* cmd, int32_t format, int32_t bare, int32_t min,
                  int32_t max, int32_t value, float, int32_t, const char* ctx) {
  if (int32_t st = VlanVerifyInt(value, bare, min, max)) {
    VlanError(v, st, "VlanTxInt[%s]: VlanVerifyInt(%d,%d,%d,%d)", ctx, value, bare, min, max);
    return st;
  }
  char line[VlanLineSize];
  if (int32_t st = VlanFmtInt(line, cmd, format, value, bare, min)) {
    VlanError(v, st, "VlanTxInt[%s]: VlanFmtInt fmt(%d)", ctx, format);
    return st;
  }
  if (int32_t st = VlanPortWrite(v, line, int32_t(std::strlen(line)))) {
    VlanError(v, st, "VlanTxInt[%s]: (int %d) VlanPortWrite", ctx, value);
    return st;
  }
  return 0;
}

int32_t VlanVerifyTime(VlanStruct* v, int32_t h, int32_t m, int32_t s, int32_t f) {
  if (h < 0 || h > 23) return VLAN_S_UE_TIME_HH_INVALID;
  if (m < 0 || m > 59) return VLAN_S_UE_TIME_MM_INVALID;
  if (s < 0 || s > 59) return VLAN_S_UE_TIME_SS_INVALID;
  // Standard 1 counts 30 frames to the second, standard 0 counts 25, so the highest frame numbers
  // are 29 and 24.
  if (f < 0 || f > (v->video_standard == 1 ? 29 : 24)) return VLAN_S_UE_TIME_FF_INVALID;
  return 0;
}

int32_t VlanTxTime(VlanStruct* v, const char* cmd, int32_t h, int32_t m, int32_t s, int32_t f,
                   float, int32_t, const char* ctx) {
  // The sign belongs to the hours: negative hours go out as their magnitude after "-".
  int32_t hours = h < 0 ? -h : h;
  // The check takes the magnitude, since negative hours would be refused. Hours of -1 with 2, 3
  // and 4 go out as "-01:02:03:04"; positive hours have a space in place of the sign.
  if (int32_t st = VlanVerifyTime(v, hours, m, s, f)) {
    VlanError(v, st, "VlanTxTime[%s]: VlanVerifyTime(%d:%d:%d:%d)", ctx, h, m, s, f);
    return st;
  }
  char line[VlanLineSize];
  if (int32_t st = FormatLine(line, "%s %c%02d:%02d:%02d:%02d\r", cmd, h < 0 ? '-' : ' ', hours,
                              m, s, f)) {
    VlanError(v, st, "VlanTxTime[%s]: line too long", ctx);
    return st;
  }
  if (int32_t st = VlanPortWrite(v, line, int32_t(std::strlen(line)))) {
    VlanError(v, st, "VlanTxTime[%s]: (%d:%d:%d:%d) VlanPortWrite", ctx, h, m, s, f);
    return st;
  }
  return 0;
}

// ---- receiving ----

int32_t VlanRspStripCmd(char* out, const char* raw) {
  const char* p = std::strchr(raw, '\r');
  p = p ? p + 1 : raw;
  for (; *p; ++p)
    if (*p != '\r' && *p != '\n' && *p != '>') *out++ = *p;
  *out = 0;
  return 0;
}

int32_t VlanRspError(VlanStruct* v, const char* rsp, int32_t, float version) {
  if (std::strcmp(rsp, "ERROR") == 0)
    return v->version < version ? VLAN_S_SW_CMD_VERSION : VLAN_S_SW_VLAN_REJECT_VERSION_OK;
  if (std::strcmp(rsp, "COM ERROR") == 0) return VLAN_S_UE_CF_NO_DEVICE;
  if (std::strcmp(rsp, "DUR ERROR") == 0) return VLAN_S_UE_CF_DURATION_ERROR;
  // Means that the text is none of the known errors. VlanRspCheck takes this as a good answer,
  // VlanRx as a failure.
  return VLAN_S_SW_RSP_ERROR_NOT_RECOG;
}

int32_t VlanRspCheck(VlanStruct* v, const char* rsp, int32_t len, float version) {
  int32_t st = VlanRspError(v, rsp, len, version);
  if (st == VLAN_S_SW_RSP_ERROR_NOT_RECOG) return 0;
  VlanError(v, st, "VlanRspCheck: VlanRspError");
  return st;
}

namespace {
// Reads one answer into raw (VlanLineSize + 1 bytes) and strips the echo into text.
int32_t ReadAnswer(VlanStruct* v, const char* cmd, int32_t flags, const char* ctx,
                   const char* who, char* raw, char* text, int32_t* len) {
  int32_t n = 0;
  if (int32_t st = VlanPortReadN(v, flags, raw, VlanLineSize, &n)) {
    VlanError(v, st, "%s[%s]: cmd(%s) VlanPortReadN", who, ctx, cmd);
    return st;
  }
  if (n > VlanLineSize) {
    VlanError(v, VLAN_S_SW_NREAD_TOO_LARGE, "%s[%s]: n_read(%d) > max(%d)", who, ctx, n,
              VlanLineSize);
    return VLAN_S_SW_NREAD_TOO_LARGE;
  }
  VlanRspStripCmd(text, raw);
  *len = int32_t(std::strlen(text));
  return 0;
}
}  // namespace

// For commands that answer with nothing but their echo: empty text is success, and any other text
// is returned as an error, recognised or not.
int32_t VlanRx(VlanStruct* v, const char* cmd, float version, int32_t flags, const char* ctx) {
  if (!v->echo_on) return VLAN_S_SW_ECHO_DISABLED;
  char raw[VlanLineSize + 1], text[VlanLineSize + 1];
  int32_t len = 0;
  if (int32_t st = ReadAnswer(v, cmd, flags, ctx, "VlanRx", raw, text, &len)) return st;
  if (len == 0) return 0;
  int32_t st = VlanRspError(v, text, len, version);
  VlanError(v, st, "VlanRx[%s]: VlanRspError", ctx);
  return st;
}

int32_t VlanRxChar(VlanStruct* v, const char* cmd, float version, int32_t flags,
                   const char* ctx, int32_t n, char* out) {
  // The echo is needed to tell command from answer, so reading without it must be asked for with
  // VlanFlagEchoOff.
  if (!v->echo_on && !(flags & VlanFlagEchoOff)) return VLAN_S_SW_ECHO_DISABLED;
  char raw[VlanLineSize + 1], text[VlanLineSize + 1];
  int32_t len = 0;
  if (int32_t st = ReadAnswer(v, cmd, flags, ctx, "VlanRxChar", raw, text, &len)) return st;
  if (int32_t st = VlanRspCheck(v, text, len, version)) {
    VlanError(v, st, "VlanRxChar[%s]: VlanRspCheck", ctx);
    return st;
  }
  // Exactly n characters, NUL-padded: the caller's buffer of n is never written past.
  if (n > 0) std::strncpy(out, text, size_t(n));
  return 0;
}

// Returns the position after the number, so that VlanScanTime can go on from there, or null with
// value untouched when there are no digits or the number exceeds 32 bits. Leading blanks and a
// sign are accepted; text after the number is left to the caller.
const char* VlanScanInt(const char* text, int32_t* value) {
  // A number past even 64 bits comes back clamped, so the range check refuses it too.
  char* end = nullptr;
  const long long n = std::strtoll(text, &end, 10);
  if (end == text || n < INT32_MIN || n > INT32_MAX) return nullptr;
  *value = int32_t(n);
  return end;
}

bool VlanScanTime(const char* text, int32_t* h, int32_t* m, int32_t* s, int32_t* f,
                  int32_t* dropFrame) {
  int32_t t[4];
  const char* p = text;
  char sep = 0;
  for (int i = 0; i < 4; ++i) {
    if (i > 0) {
      sep = *p;
      // Only the separator before the frames may be a point: "01:02:03.04" is accepted and marks
      // drop frame, "01.02:03:04" is refused. The outputs are written only once all four numbers
      // have been read.
      if (sep != ':' && !(i == 3 && sep == '.')) return false;
      ++p;
    }
    if (!(p = VlanScanInt(p, &t[i]))) return false;
  }
  *h = t[0];
  *m = t[1];
  *s = t[2];
  *f = t[3];
  *dropFrame = sep == '.';
  return true;
}

int32_t VlanRxInt(VlanStruct* v, const char* cmd, float version, int32_t flags,
                  const char* ctx, int32_t* value) {
  char text[VlanLineSize + 1];
  if (int32_t st = VlanRxChar(v, cmd, version, flags, ctx, VlanLineSize, text)) {
    VlanError(v, st, "VlanRxInt: VlanRxChar");
    return st;
  }
  // VlanRxChar adds no NUL when the text fills all the characters asked for, so the extra byte is
  // set here.
  text[VlanLineSize] = 0;
  if (!VlanScanInt(text, value)) {
    VlanError(v, VLAN_S_VE_RX_INT_INVALID, "VlanRxInt: sscanf of rsp int failed.");
    return VLAN_S_VE_RX_INT_INVALID;
  }
  return 0;
}

int32_t VlanRxTime(VlanStruct* v, const char* cmd, float version, int32_t flags,
                   const char* ctx, int32_t* h, int32_t* m, int32_t* s, int32_t* f) {
  char text[VlanLineSize + 1];
  if (int32_t st = VlanRxChar(v, cmd, version, flags, ctx, VlanLineSize, text)) {
    VlanError(v, st, "VlanRxTime: VlanRxChar");
    return st;
  }
  text[VlanLineSize] = 0;
  int32_t dropFrame = 0;
  if (!VlanScanTime(text, h, m, s, f, &dropFrame)) {
    VlanError(v, VLAN_S_VE_RX_TIME_INVALID, "VlanRxTime: sscanf of rsp failed.");
    return VLAN_S_VE_RX_TIME_INVALID;
  }
  // The scan accepts any integers, so ranges are checked here against the handle's standard. The
  // outputs already hold the values when this fails.
  if (int32_t st = VlanVerifyTime(v, *h, *m, *s, *f)) {
    VlanError(v, st, "VlanRxTime: VlanVerifyTime");
    return st;
  }
  return 0;
}

// ---- opening ----

int32_t VlanInit(VlanStruct* v, int32_t standard, const char* device, int32_t baud) {
  if (Debug) VlanErrorOutputEnable = 1;
  // Set before anything can fail, so that VlanUnInit closes nothing on an early error.
  v->rd = v->wr = -1;
  if (VlanDebug) {
    std::printf("VlanInit: enter\n");
    std::printf("VlanInit: device(%s) standard(%d) baudrate(%d)\n", device ? device : "",
                standard, baud);
  }
  if (!device) device = "";
  if (std::strlen(device) >= sizeof v->device) {
    VlanError(v, VLAN_S_SW_OPEN_ERROR, "VlanInit: device(%s) too long", device);
    return VLAN_S_SW_OPEN_ERROR;
  }
  std::strcpy(v->device, device);
  v->video_standard = standard;
  if (standard != 0 && standard != 1) {
    VlanError(v, VLAN_S_UE_INVALID_VIDEO_STANDARD, "VlanInit: video_standard(%d) invalid",
              standard);
    return VLAN_S_UE_INVALID_VIDEO_STANDARD;
  }
  int32_t first = 1;
  if (int32_t st = VlanLockInit(v, device, &first)) {
    VlanError(v, st, "VlanInit: VlanLockInit");
    return st;
  }
  if (int32_t st = VlanPortInit(v, device, baud)) {
    VlanError(v, st, "VlanInit: VlanPortInit");
    return st;
  }
  // Only the first user of the arena resets the device; a later one would disturb processes
  // already working with it. The wait of 3000 ms by default lets the reset finish before the next
  // command.
  if (first) {
    if (int32_t st = VlanCmdReset(v, ' ')) {
      VlanError(v, st, "VlanInit: VlanCmdReset");
      return st;
    }
    usleep(useconds_t(VlanResetWaitMsec) * 1000);
    if (int32_t st = VlanCmdEchoOn(v)) {
      VlanError(v, st, "VlanInit: VlanCmdEchoOn");
      return st;
    }
  } else {
    // The first user has the task of turning the echo on, so here it is only noted in the handle.
    v->echo_on = 1;
  }
  if (int32_t st = VlanPortOperateTimeout(v)) {
    VlanError(v, st, "VlanInit: VlanPortOperateTimeout");
    return st;
  }
  // Replaces the handle's standard with the one the device reports, and time checks use that from
  // now on.
  if (int32_t st = VlanCmdIdentify(v, &v->version, &v->video_standard)) {
    VlanError(v, st, "VlanInit: VlanCmdIdentify");
    return st;
  }
  int32_t status = 0;
  if (v->video_standard != standard) {
    // A mismatch is returned as a status, but the ports stay open and the handle is fully set up.
    status = VLAN_S_UE_VIDEO_STANDARD_NO_MATCH;
    VlanError(v, status, "VlanInit: input standard(%d) != V-LAN-T standard(%d)", standard,
              v->video_standard);
  }
  if (VlanDebug) std::printf("VlanInit: returning.\n");
  return status;
}

// Closes the ports only. The arena and lock cell stay attached, and a later VlanInit on the same
// handle uses them again.
int32_t VlanUnInit(VlanStruct* v) {
  if (VlanDebug) std::printf("VlanUnInit: closing rd(%d) wr(%d)\n", v->rd, v->wr);
  // Only descriptors this handle opened: a handle whose opening failed holds -1.
  if (v->rd >= 0) SerialClose(v->rd);
  if (v->wr >= 0) SerialClose(v->wr);
  v->rd = v->wr = -1;
  return 0;
}
