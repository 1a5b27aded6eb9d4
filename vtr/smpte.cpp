// The SMPTE library's lower half: port, lock, frames, the exchange, decoders, conversions
// and time.
#include "vtr/smpte.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <string>

#include "platform/serial/serial.h"
#include "base/tools.h"

namespace {

int systemClock(struct timeval* now) { return gettimeofday(now, nullptr); }

int32_t rate(const SmpteStruct* r) { return r->tc_type == 1 ? 30 : 25; }

// Closes the line after a failed opening step.
int32_t closeWith(SmpteStruct* r, int32_t status) {
  SerialClose(r->fd);
  r->fd = -1;
  return status;
}

}  // namespace

int (*TimeNowClock)(struct timeval* now) = systemClock;

void SmpteErrorMsg(const SmpteStruct*, const char*, ...) {}
void SmpteDebugPrintStatus(const SmpteStruct*) {}

int32_t SmptePortInit(SmpteStruct* r) {
  r->fd = FdAboveStandard(open(r->device, O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC));
  if (r->fd < 0) {
    SmpteErrorMsg(r, "SmptePortInit: open(%s) failed.", r->device);
    return SMPTE_OPEN;
  }
  // Opened without waiting for the modem lines; reads block from here on.
  fcntl(r->fd, F_SETFL, 0);
  termios t{};
  if (SerialIoctl(r->fd, TCGETA, &t) != 0) {
    SmpteErrorMsg(r, "SmptePortInit: ioctl TCGETA err(%d)", errno);
    return closeWith(r, SMPTE_GET_SETTINGS);
  }
  t.c_iflag = IGNBRK | IGNPAR;
  t.c_oflag = 0;
  t.c_lflag = 0;
  t.c_cflag = B38400 | CS8 | PARENB | PARODD | CREAD | CLOCAL;
  t.c_cc[VMIN] = 0;
  t.c_cc[VTIME] = 232;
  if (SerialIoctl(r->fd, TCSETA, &t) != 0) {
    SmpteErrorMsg(r, "SmptePortInit: ioctl TCSETA err(%d)", errno);
    return closeWith(r, SMPTE_SET_SETTINGS);
  }
  if (SerialIoctl(r->fd, TCFLSH, 2) != 0) {
    SmpteErrorMsg(r, "SmptePortInit: ioctl TCFLSH err(%d)", errno);
    return closeWith(r, SMPTE_FLUSH);
  }
  return SMPTE_OK;
}

int32_t SmptePortWrite(SmpteStruct* r, const uint8_t* bytes, int32_t count) {
  ssize_t written;
  do written = write(r->fd, bytes, size_t(count));
  while (written < 0 && errno == EINTR);
  if (written != count) {
    SmpteErrorMsg(r, "SmptePortWrite: n_write(%d) != tsize(%d)", int(written), count);
    return SMPTE_SHORT_WRITE;
  }
  if (SerialIoctl(r->fd, TCSBRK, 1) != 0) {
    SmpteErrorMsg(r, "SmptePortWrite: ioctl TCSBRK err(%d)", errno);
    return SMPTE_DRAIN;
  }
  return SMPTE_OK;
}

int32_t SmptePortReadN(SmpteStruct* r, uint8_t* buffer, int32_t count, int32_t* got) {
  *got = 0;
  while (*got < count) {
    ssize_t n = read(r->fd, buffer + *got, size_t(count - *got));
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      SmpteErrorMsg(r, "SmptePortReadN: read err(%d)", errno);
      return SMPTE_READ;
    }
    if (n == 0) {
      SmpteErrorMsg(r, "SmptePortReadN: time out.");
      return SMPTE_TIMEOUT;
    }
    *got += int32_t(n);
  }
  return SMPTE_OK;
}

int32_t SmptePortReadMsg(SmpteStruct* r, uint8_t* buffer, int32_t* length) {
  int32_t got = 0;
  *length = 0;
  if (int32_t st = SmptePortReadN(r, buffer, 1, &got)) return st;
  if (buffer[0] == 0x04) {
    *length = 1;
    return SMPTE_OK;
  }
  if (buffer[0] == 0x05) {
    SmpteErrorMsg(r, "SmptePortReadMsg: device refused the message.");
    return SMPTE_REFUSED;
  }
  if (buffer[0] != 0x02) {
    SmpteErrorMsg(r, "SmptePortReadMsg: unexpected byte 0x%x", buffer[0]);
    return SMPTE_BAD_START;
  }
  if (int32_t st = SmptePortReadN(r, buffer + 1, 1, &got)) return st;
  // A count byte holds at most 255: the body and checksum fit the 1024-byte buffer.
  int32_t n = buffer[1];
  if (int32_t st = SmptePortReadN(r, buffer + 2, n + 1, &got)) return st;
  *length = n + 3;
  return SMPTE_OK;
}

int32_t SmptePortBreakAddr(SmpteStruct* r) {
  if (SerialIoctl(r->fd, TCFLSH, 2) != 0) SmpteErrorMsg(r, "SmptePortBreakAddr: ioctl TCFLSH err(%d)", errno);
  int32_t status = SMPTE_OK;
  for (int attempt = 0; attempt < 3; ++attempt) {
    if (SerialIoctl(r->fd, TCSBRK, 0) != 0) {
      SmpteErrorMsg(r, "SmptePortBreakAddr: ioctl TCSBRK err(%d)", errno);
      status = SMPTE_BREAK;
      continue;
    }
    const uint8_t select[3] = {r->address[0], r->address[1], 0x03};
    status = SmptePortWrite(r, select, 3);
    if (status) continue;
    uint8_t reply[SmpteReplyBufferSize];
    int32_t length = 0;
    status = SmptePortReadMsg(r, reply, &length);
    if (status == SMPTE_OK) break;
  }
  return status;
}

int32_t SmpteLockInit(SmpteStruct* r, const char* arenaPath) {
  r->arena = nullptr;
  r->lock = nullptr;
  if (!arenaPath || !*arenaPath) return SMPTE_OK;
  // The arena keeps the caller's path in its name, inside the runtime directory, and is
  // open to its owner alone.
  std::string name(arenaPath);
  for (char& c : name)
    if (c == '/') c = '_';
  r->arena = usinit(ArenaPath(name.c_str()).c_str(), 0600);
  if (!r->arena) {
    // An existing arena whose owner or mode the arena layer refuses is not joined.
    int32_t status = (errno == EACCES || errno == EPERM) ? SMPTE_ARENA_MODE : SMPTE_ARENA;
    SmpteErrorMsg(r, "SmpteLockInit: usinit(%s) failed.", arenaPath);
    return status;
  }
  // The first process to attach puts its lock in the arena's info value; every other
  // process with the same path takes that one, so they all share it.
  r->lock = static_cast<ulock_t>(usgetinfo(r->arena));
  if (!r->lock) {
    ulock_t mine = usnewlock(r->arena);
    if (!mine) {
      SmpteErrorMsg(r, "SmpteLockInit: usnewlock failed.");
      return SMPTE_LOCK_ALLOC;
    }
    if (uscasinfo(r->arena, nullptr, mine)) {
      r->lock = mine;
    } else {
      usfreelock(mine, r->arena);
      r->lock = static_cast<ulock_t>(usgetinfo(r->arena));
    }
  }
  return r->lock ? SMPTE_OK : SMPTE_LOCK_ALLOC;
}

int32_t SmpteLockSet(SmpteStruct* r) {
  if (!r->lock) return SMPTE_OK;
  if (ussetlock(r->lock) != 1) {
    SmpteErrorMsg(r, "SmpteLockSet: ussetlock failed.");
    return SMPTE_LOCK_SET;
  }
  return SMPTE_OK;
}

int32_t SmpteLockUnset(SmpteStruct* r) {
  if (!r->lock) return SMPTE_OK;
  if (usunsetlock(r->lock) != 0) {
    SmpteErrorMsg(r, "SmpteLockUnset: usunsetlock failed.");
    return SMPTE_LOCK_UNSET;
  }
  return SMPTE_OK;
}

uint8_t SmpteChecksumOutputMsg(const uint8_t* message) {
  uint32_t sum = 0;
  for (int i = 1; i <= 1 + message[1]; ++i) sum += message[i];
  return uint8_t(256 - (sum & 0xFF));
}

int32_t SmpteChecksumVerifyIn(const uint8_t* reply) {
  return reply[2 + reply[1]] == SmpteChecksumOutputMsg(reply) ? SMPTE_OK : SMPTE_CHECKSUM;
}

int32_t SmpteSendReadRsp(SmpteStruct* r, const uint8_t* message, int32_t length, int32_t expected) {
  if (int32_t st = SmpteLockSet(r)) {
    SmpteLockUnset(r);
    return st;
  }
  int32_t status = SMPTE_OK;
  for (int attempt = 1; attempt <= 3; ++attempt) {
    status = SmptePortWrite(r, message, length);
    if (status) continue;
    status = SmpteRspRead(r, message, expected);
    if (status == SMPTE_OK) break;
    SmpteErrorMsg(r, "SmpteSendReadRsp: SmpteRspRead(rt %d) err(%d)", attempt, status);
    int32_t select = SmptePortBreakAddr(r);
    status = select ? select : SMPTE_NO_REPLY;
  }
  if (SmpteLockUnset(r)) return SMPTE_LOCK_UNSET;
  return status;
}

int32_t SmpteRspRead(SmpteStruct* r, const uint8_t* message, int32_t expected) {
  uint8_t reply[SmpteReplyBufferSize];
  int32_t length = 0;
  if (int32_t st = SmptePortReadMsg(r, reply, &length)) return st;
  return SmpteRspProcess(r, message, reply, length, expected);
}

namespace {

int32_t checked(SmpteStruct* r, const uint8_t* reply, int32_t length, int32_t want, const char* who) {
  if (length != want) {
    SmpteErrorMsg(r, "%s: tsize(%d) != sizeof(%d)", who, length, want);
    return SMPTE_LENGTH;
  }
  if (SmpteChecksumVerifyIn(reply)) {
    SmpteErrorMsg(r, "%s: checksum error.", who);
    return SMPTE_CHECKSUM;
  }
  return SMPTE_OK;
}

}  // namespace

int32_t SmpteRspStatus(SmpteStruct* r, const uint8_t* reply, int32_t length) {
  if (int32_t st = checked(r, reply, length, 10, "SmpteRspStatus")) return st;
  r->st_hours = BcdToInt(reply[3]);
  r->st_minutes = BcdToInt(reply[4]);
  r->st_flag = reply[5] >> 7;
  r->st_seconds = BcdToInt(reply[5] & 0x7F);
  r->st_frames = BcdToInt(reply[6] & 0x3F);
  r->st_byte = reply[7];
  r->mode = reply[8];
  r->tc_frame = SmpteTimeCdToFrame(r, r->st_hours, r->st_minutes, r->st_seconds, r->st_frames);
  return SMPTE_OK;
}

int32_t SmpteRspXStatus(SmpteStruct* r, const uint8_t* reply, int32_t length) {
  if (int32_t st = checked(r, reply, length, 8, "SmpteRspXStatus")) return st;
  for (int i = 0; i < 4; ++i) r->x_status[i] = reply[3 + i];
  return SMPTE_OK;
}

int32_t SmpteRspSpeed(SmpteStruct* r, const uint8_t* reply, int32_t length) {
  if (int32_t st = checked(r, reply, length, 8, "SmpteRspSpeed")) return st;
  r->speed = r->deck_type == 1 ? int32_t(int8_t(reply[6])) : SmpteIntFromMsg(reply + 5);
  return SMPTE_OK;
}

int32_t SmpteRspMode(SmpteStruct* r, const uint8_t* reply, int32_t length, int32_t* field) {
  if (int32_t st = checked(r, reply, length, 7, "SmpteRspMode")) return st;
  *field = reply[5];
  return SMPTE_OK;
}

int32_t SmpteRspTime(SmpteStruct* r, const uint8_t* reply, int32_t length, int32_t* frame, int32_t* hours,
                     int32_t* minutes, int32_t* seconds, int32_t* frames) {
  if (length != 10) {
    SmpteErrorMsg(r, "SmpteRspTime: tsize(%d) != sizeof(%d)", length, 10);
    return SMPTE_LENGTH;
  }
  *hours = BcdToInt(reply[5]);
  *minutes = BcdToInt(reply[6]);
  *seconds = BcdToInt(reply[7]);
  *frames = BcdToInt(reply[8]);
  *frame = SmpteTimeCdToFrame(r, *hours, *minutes, *seconds, *frames);
  return SMPTE_OK;
}

int32_t SmpteRspProcess(SmpteStruct* r, const uint8_t*, const uint8_t* reply, int32_t length, int32_t expected) {
  switch (expected) {
    case 1:
      if (reply[0] != 0x04) return SMPTE_NOT_ACK;
      return length == 1 ? SMPTE_OK : SMPTE_LENGTH;
    case 2: return SmpteRspStatus(r, reply, length);
    case 3: return SmpteRspXStatus(r, reply, length);
    case 4: return SmpteRspSpeed(r, reply, length);
    case 5: return SmpteRspMode(r, reply, length, &r->freeze);
    case 6: return SmpteRspMode(r, reply, length, &r->interpolator);
    case 7: return SmpteRspMode(r, reply, length, &r->smooth);
    case 8: return SmpteRspMode(r, reply, length, &r->loop);
    case 9: return SmpteRspMode(r, reply, length, &r->out_mode);
    case 10: return SmpteRspMode(r, reply, length, &r->chroma);
    case 11: return SmpteRspMode(r, reply, length, &r->video_input);
    case 12: return SmpteRspMode(r, reply, length, &r->video_ref);
    case 13:
      return SmpteRspTime(r, reply, length, &r->tm_frame, &r->tm_hours, &r->tm_minutes, &r->tm_seconds,
                          &r->tm_frames);
    case 14: return SmpteRspMode(r, reply, length, &r->scanner);
    case 15: return SmpteRspMode(r, reply, length, &r->edit_mode);
    case 16: return SmpteRspMode(r, reply, length, &r->enable);
    case 17: return SmpteRspMode(r, reply, length, &r->tape_ee);
    case 18: return SmpteRspMode(r, reply, length, &r->tl_sel);
    case 19: return SmpteRspMode(r, reply, length, &r->tm_sel);
    default: return SMPTE_OK;
  }
}

int32_t SmpteIntFromMsg(const uint8_t* bytes) { return int32_t(int16_t(uint16_t(bytes[0] << 8 | bytes[1]))); }

int32_t SmpteIntToMsg(uint8_t* bytes, int32_t value) {
  bytes[0] = uint8_t((value >> 8) & 0xFF);
  bytes[1] = uint8_t(value & 0xFF);
  return 0;
}

int32_t BcdToInt(uint32_t value) {
  int32_t result = 0;
  for (int shift = 28; shift >= 0; shift -= 4) result = result * 10 + int32_t((value >> shift) & 0xF);
  return result;
}

uint32_t BcdFromInt(int32_t value) {
  uint32_t result = 0;
  for (int shift = 0; value > 0 && shift < 32; shift += 4) {
    result |= uint32_t(value % 10) << shift;
    value /= 10;
  }
  return result;
}

int32_t SmpteTimeCdToFrame(const SmpteStruct* r, int32_t hours, int32_t minutes, int32_t seconds, int32_t frames) {
  return ((hours * 60 + minutes) * 60 + seconds) * rate(r) + frames;
}

int32_t SmpteTimeCdMsgFromFrame(const SmpteStruct* r, uint8_t* out, int32_t frame) {
  int32_t fps = rate(r);
  out[0] = uint8_t(BcdFromInt(frame / (fps * 3600) % 24));
  out[1] = uint8_t(BcdFromInt(frame / (fps * 60) % 60));
  out[2] = uint8_t(BcdFromInt(frame / fps % 60));
  out[3] = uint8_t(BcdFromInt(frame % fps));
  return 0;
}

struct timeval* TimeNow(struct timeval* now) {
  if (TimeNowClock(now) != 0) SmpteErrorMsg(nullptr, "TimeNow: gettimeofday failed.");
  return now;
}

int32_t TimeDiffMsec(const struct timeval* later, const struct timeval* earlier) {
  long seconds = long(later->tv_sec - earlier->tv_sec);
  long micros = long(later->tv_usec - earlier->tv_usec);
  if (seconds > 0 && micros < 0) {
    seconds -= 1;
    micros += 1000000;
  } else if (seconds < 0 && micros > 0) {
    seconds += 1;
    micros -= 1000000;
  }
  return int32_t(seconds * 1000 + micros / 1000);
}
