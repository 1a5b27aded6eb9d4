// The SMPTE serial deck protocol library: one record per deck, the serial line (38400
// baud, 8 bits, odd parity), an optional lock shared between processes, the message frames
// with their checksum, one exchange with retries and re-selection, the reply decoders, the
// polling engine that watches a command take effect, every deck command, the status and
// setting reads and the time line. Every function returns a status code (0 success, 1 to
// 29 below), never the shell's errors; failures also go to the error hook, which is empty.
//
// Outgoing messages are 0x02, a count N, N body bytes and a checksum that brings count,
// body and checksum to 0 modulo 256. A reply is 0x04 (acknowledgement), 0x05 (refusal) or
// a message framed the same way. Selecting the device is a break, then the two address
// bytes and 0x03.
#pragma once

#include <sys/time.h>

#include <cstdint>

#include "platform/arena/arena.h"

constexpr int SmpteDeviceSize = 80;

struct SmpteStruct {
  int32_t fd;
  char device[SmpteDeviceSize];
  uint8_t address[2];  // high byte first
  int32_t tc_type;     // 1: 30 frames a second; else 25
  int32_t end_frame;   // last usable position, 0 no limit
  int32_t deck_type;   // 1: the extended reads and a one-byte speed
  int32_t speed;
  int32_t video_input;
  int32_t video_ref;
  int32_t tc_frame;
  int32_t freeze;
  int32_t interpolator;
  int32_t loop;
  int32_t smooth;
  int32_t chroma;
  int32_t out_mode;
  int32_t tape_ee;
  int32_t scanner;
  int32_t edit_mode;
  int32_t tm_sel;
  int32_t enable;
  int32_t tl_sel;
  int32_t tm_frame;
  int32_t tm_hours, tm_minutes, tm_seconds, tm_frames;
  int32_t st_hours, st_minutes, st_seconds, st_frames;
  int32_t st_flag;
  int32_t st_byte;
  int32_t mode;
  int32_t x_status[4];  // the fourth is the error byte
  usptr_t* arena;
  ulock_t lock;
};

enum SmpteStatus : int32_t {
  SMPTE_OK = 0,
  SMPTE_NO_REPLY = 1,        // three attempts, re-selecting after each bad reply
  SMPTE_BREAK = 3,
  SMPTE_READ = 4,
  SMPTE_TIMEOUT = 5,         // nothing within the line's read time-out
  SMPTE_REFUSED = 6,         // reply 0x05
  SMPTE_BAD_START = 7,
  SMPTE_SHORT_WRITE = 8,
  SMPTE_NOT_ACK = 10,
  SMPTE_LENGTH = 12,
  SMPTE_CHECKSUM = 13,
  SMPTE_ROUTINE_TIMEOUT = 15,  // polling past its fixed 3000 ms
  SMPTE_DRAIN = 16,
  SMPTE_OPEN = 17,
  SMPTE_GET_SETTINGS = 18,
  SMPTE_SET_SETTINGS = 19,
  SMPTE_FLUSH = 20,
  SMPTE_CMD_TIMEOUT = 21,      // the command's own limit since the last progress
  SMPTE_ARENA = 22,
  SMPTE_ARENA_MODE = 23,
  SMPTE_LOCK_ALLOC = 24,
  SMPTE_LOCK_SET = 25,
  SMPTE_LOCK_UNSET = 26,
  SMPTE_NEGATIVE_PREROLL = 27,
  SMPTE_SPEED_RANGE = 28,
  SMPTE_COMPARE = 29,
};

// Expected reply kinds: 1 acknowledgement, 2 status, 3 extended status, 4 speed, 5 freeze,
// 6 interpolator, 7 smooth, 8 loop, 9 output mode, 10 chroma, 11 video input, 12 video
// reference, 13 loaded time, 14 scanner, 15 edit mode, 16 enable, 17 tape/EE, 18 time-line
// source, 19 timecode type; any other kind accepts any reply.
constexpr int SmpteReplyBufferSize = 1024;

// Port and line.
int32_t SmptePortInit(SmpteStruct* r);
int32_t SmptePortWrite(SmpteStruct* r, const uint8_t* bytes, int32_t count);
int32_t SmptePortReadN(SmpteStruct* r, uint8_t* buffer, int32_t count, int32_t* got);
int32_t SmptePortReadMsg(SmpteStruct* r, uint8_t* buffer, int32_t* length);
int32_t SmptePortBreakAddr(SmpteStruct* r);

// The lock: an arena in the runtime directory named after the caller's path, owner-only.
// A null or empty path means no lock, and setting and unsetting do nothing.
int32_t SmpteLockInit(SmpteStruct* r, const char* arenaPath);
int32_t SmpteLockSet(SmpteStruct* r);
int32_t SmpteLockUnset(SmpteStruct* r);

// Frames and one exchange.
uint8_t SmpteChecksumOutputMsg(const uint8_t* message);
int32_t SmpteChecksumVerifyIn(const uint8_t* reply);
int32_t SmpteSendReadRsp(SmpteStruct* r, const uint8_t* message, int32_t length, int32_t expected);
int32_t SmpteRspRead(SmpteStruct* r, const uint8_t* message, int32_t expected);
int32_t SmpteRspProcess(SmpteStruct* r, const uint8_t* message, const uint8_t* reply, int32_t length,
                        int32_t expected);
int32_t SmpteRspStatus(SmpteStruct* r, const uint8_t* reply, int32_t length);
int32_t SmpteRspXStatus(SmpteStruct* r, const uint8_t* reply, int32_t length);
int32_t SmpteRspSpeed(SmpteStruct* r, const uint8_t* reply, int32_t length);
int32_t SmpteRspMode(SmpteStruct* r, const uint8_t* reply, int32_t length, int32_t* field);
int32_t SmpteRspTime(SmpteStruct* r, const uint8_t* reply, int32_t length, int32_t* frame, int32_t* hours,
                     int32_t* minutes, int32_t* seconds, int32_t* frames);

// Conversions.
int32_t SmpteIntFromMsg(const uint8_t* bytes);
int32_t SmpteIntToMsg(uint8_t* bytes, int32_t value);
int32_t BcdToInt(uint32_t value);
uint32_t BcdFromInt(int32_t value);
int32_t SmpteTimeCdToFrame(const SmpteStruct* r, int32_t hours, int32_t minutes, int32_t seconds, int32_t frames);
int32_t SmpteTimeCdMsgFromFrame(const SmpteStruct* r, uint8_t* out, int32_t frame);

// Time of day, through a clock that tests may replace (gettimeofday by default).
extern int (*TimeNowClock)(struct timeval* now);
struct timeval* TimeNow(struct timeval* now);
int32_t TimeDiffMsec(const struct timeval* later, const struct timeval* earlier);

// The hooks: both empty in this system.
void SmpteErrorMsg(const SmpteStruct* r, const char* format, ...) __attribute__((format(printf, 2, 3)));
void SmpteDebugPrintStatus(const SmpteStruct* r);

// The polling engine and its routines: a read refreshes the record; a compare gives -1
// (still on its way: the command's limit starts again), 0 (not yet) or 1 (done).
using SmpteReadRtn = int32_t (*)(SmpteStruct* r);
using SmpteCmpRtn = int32_t (*)(SmpteStruct* r, const uint8_t* message);
int32_t SmpteSendPoll(SmpteStruct* r, const uint8_t* message, int32_t length, int32_t expected, SmpteReadRtn read,
                      SmpteCmpRtn compare, int32_t limitMsec);

// Builders, one a body kind.
int32_t SmpteSendByte(SmpteStruct* r, int32_t command, int32_t expected, SmpteReadRtn read, SmpteCmpRtn compare,
                      int32_t limit);
int32_t SmpteSendTransport(SmpteStruct* r, int32_t command, int32_t expected, SmpteReadRtn read,
                           SmpteCmpRtn compare, int32_t limit);
int32_t SmpteSendTransSet(SmpteStruct* r, int32_t command, int32_t value, int32_t expected, SmpteReadRtn read,
                          SmpteCmpRtn compare, int32_t limit);
int32_t SmpteSendTransInt(SmpteStruct* r, int32_t command, int32_t value, int32_t expected, SmpteReadRtn read,
                          SmpteCmpRtn compare, int32_t limit);
int32_t SmpteSendTransTimeCd(SmpteStruct* r, int32_t command, int32_t hours, int32_t minutes, int32_t seconds,
                             int32_t frames, int32_t expected, SmpteReadRtn read, SmpteCmpRtn compare,
                             int32_t limit);
int32_t SmpteSendTransTimeCdFromFrame(SmpteStruct* r, int32_t command, int32_t frame, int32_t expected,
                                      SmpteReadRtn read, SmpteCmpRtn compare, int32_t limit);
int32_t SmpteTLSendTransSet(SmpteStruct* r, int32_t command, int32_t value, int32_t expected, int32_t hours,
                            int32_t minutes, int32_t seconds, int32_t frames, SmpteReadRtn read,
                            SmpteCmpRtn compare, int32_t limit);

// Transport.
int32_t SmpteCmdStop(SmpteStruct* r);
int32_t SmpteCmdPlayFwd(SmpteStruct* r);
int32_t SmpteCmdPlayBack(SmpteStruct* r);
int32_t SmpteCmdRoll(SmpteStruct* r);
int32_t SmpteCmdCue(SmpteStruct* r);
int32_t SmpteCmdJogFwd(SmpteStruct* r);
int32_t SmpteCmdJogBack(SmpteStruct* r);
// Settings; with force 0 a value equal to the last one read back sends nothing.
int32_t SmpteCmdScanner(SmpteStruct* r, int32_t value, int32_t force);
int32_t SmpteCmdEdit(SmpteStruct* r, int32_t value, int32_t force);
int32_t SmpteCmdFreeze(SmpteStruct* r, int32_t value, int32_t force);
int32_t SmpteCmdInterpolator(SmpteStruct* r, int32_t value, int32_t force);
int32_t SmpteCmdSmooth(SmpteStruct* r, int32_t value, int32_t force);
int32_t SmpteCmdLoop(SmpteStruct* r, int32_t value, int32_t force);
int32_t SmpteCmdOutMode(SmpteStruct* r, int32_t value, int32_t force);
int32_t SmpteCmdChroma(SmpteStruct* r, int32_t value, int32_t force);
int32_t SmpteCmdVideoInput(SmpteStruct* r, int32_t value, int32_t force);
int32_t SmpteCmdVideoRef(SmpteStruct* r, int32_t value, int32_t force);
int32_t SmpteCmdTapeEE(SmpteStruct* r, int32_t value);
int32_t SmpteCmdEnable(SmpteStruct* r, int32_t value);
int32_t SmpteCmdEntry(SmpteStruct* r, int32_t value);
int32_t SmpteCmdExit(SmpteStruct* r, int32_t value);
int32_t SmpteCmdTimeCdType(SmpteStruct* r, int32_t value);
int32_t SmpteTLSource(SmpteStruct* r, int32_t value);
// Speeds and counts.
int32_t SmpteCmdSpeed(SmpteStruct* r, int32_t speed);
int32_t SmpteCmdVarPlay(SmpteStruct* r, int32_t speed);
int32_t SmpteCmdShuttle(SmpteStruct* r, int32_t speed);
int32_t SmpteCmdRecord(SmpteStruct* r, int32_t count);
// Positions.
int32_t SmpteCmdPrerollSet(SmpteStruct* r, int32_t frames);
int32_t SmpteCmdSync(SmpteStruct* r, int32_t hours, int32_t minutes, int32_t seconds, int32_t frames);
int32_t SmpteCmdGoTo(SmpteStruct* r, int32_t frame);
int32_t SmpteCmdGoToWait(SmpteStruct* r, int32_t frame);
int32_t SmpteCmdGoToTimeCd(SmpteStruct* r, int32_t hours, int32_t minutes, int32_t seconds, int32_t frames);
int32_t SmpteCmdGoToTimeCdWait(SmpteStruct* r, int32_t hours, int32_t minutes, int32_t seconds, int32_t frames);
int32_t SmpteCmdGoToCmpRtn(SmpteStruct* r, int32_t frame, SmpteCmpRtn compare, int32_t limit);
// The time line.
int32_t SmpteTLStop(SmpteStruct* r);
int32_t SmpteTLClear(SmpteStruct* r);
int32_t SmpteTLEntry(SmpteStruct* r, int32_t hours, int32_t minutes, int32_t seconds, int32_t frames, int32_t value);
int32_t SmpteTLExit(SmpteStruct* r, int32_t hours, int32_t minutes, int32_t seconds, int32_t frames, int32_t value);

// Reads.
int32_t SmpteRdStatus(SmpteStruct* r);
int32_t SmpteRdXStatus(SmpteStruct* r);
int32_t SmpteRdScanner(SmpteStruct* r);
int32_t SmpteRdTapeEE(SmpteStruct* r);
int32_t SmpteRdEditMode(SmpteStruct* r);
int32_t SmpteRdEnable(SmpteStruct* r);
int32_t SmpteRdSpeed(SmpteStruct* r);
int32_t SmpteRdTimeCdType(SmpteStruct* r);
int32_t SmpteRdTLSource(SmpteStruct* r);
int32_t SmpteRdFreeze(SmpteStruct* r);
int32_t SmpteRdInterpolator(SmpteStruct* r);
int32_t SmpteRdSmooth(SmpteStruct* r);
int32_t SmpteRdLoop(SmpteStruct* r);
int32_t SmpteRdOutMode(SmpteStruct* r);
int32_t SmpteRdChroma(SmpteStruct* r);
int32_t SmpteRdVideoInput(SmpteStruct* r);
int32_t SmpteRdVideoRef(SmpteStruct* r);
int32_t SmpteRdAllStatus(SmpteStruct* r);

// Comparisons.
int32_t SmpteCmpModeStop(SmpteStruct* r, const uint8_t* message);
int32_t SmpteCmpModeStopSearched(SmpteStruct* r, const uint8_t* message);
int32_t SmpteCmpModeSearched(SmpteStruct* r, const uint8_t* message);
int32_t SmpteCmpModeSearchingSearched(SmpteStruct* r, const uint8_t* message);
int32_t SmpteCmpModeCueingCued(SmpteStruct* r, const uint8_t* message);
int32_t SmpteCmpModeRoll(SmpteStruct* r, const uint8_t* message);
int32_t SmpteCmpModeMasterEditSync(SmpteStruct* r, const uint8_t* message);
int32_t SmpteCmpModeShuttle(SmpteStruct* r, const uint8_t* message);
int32_t SmpteCmpModeRecord(SmpteStruct* r, const uint8_t* message);
int32_t SmpteCmpModePlayFwd(SmpteStruct* r, const uint8_t* message);
int32_t SmpteCmpModeSlow(SmpteStruct* r, const uint8_t* message);
int32_t SmpteCmpGoToWait(SmpteStruct* r, const uint8_t* message);
int32_t SmpteCmpSpeed(SmpteStruct* r, const uint8_t* message);
int32_t SmpteCmpScanner(SmpteStruct* r, const uint8_t* message);
int32_t SmpteCmpEditMode(SmpteStruct* r, const uint8_t* message);
int32_t SmpteCmpEnable(SmpteStruct* r, const uint8_t* message);
int32_t SmpteCmpFreeze(SmpteStruct* r, const uint8_t* message);
int32_t SmpteCmpInterpolator(SmpteStruct* r, const uint8_t* message);
int32_t SmpteCmpLoop(SmpteStruct* r, const uint8_t* message);
int32_t SmpteCmpSmooth(SmpteStruct* r, const uint8_t* message);
int32_t SmpteCmpChroma(SmpteStruct* r, const uint8_t* message);
int32_t SmpteCmpTapeEE(SmpteStruct* r, const uint8_t* message);
int32_t SmpteCmpVideoInput(SmpteStruct* r, const uint8_t* message);
int32_t SmpteCmpVideoRef(SmpteStruct* r, const uint8_t* message);
int32_t SmpteCmpTLSource(SmpteStruct* r, const uint8_t* message);
int32_t SmpteCmpTimeCdType(SmpteStruct* r, const uint8_t* message);
int32_t SmpteCmpOutMode(SmpteStruct* r, const uint8_t* message);

// Set-up: a device path of SmpteDeviceSize characters or more is refused with 17 before
// anything is opened.
int32_t SmpteCmdInit(SmpteStruct* r, const char* device, int32_t address, int32_t tcType, int32_t endFrame,
                     const char* arenaPath, int32_t deckType);
int32_t SmpteCmdDeviceWakeup(SmpteStruct* r);
void SmpteTimeCdRelative(const SmpteStruct* r, int32_t* hours, int32_t* minutes, int32_t* seconds, int32_t* frames,
                         int32_t h, int32_t m, int32_t s, int32_t f, int32_t offset);
