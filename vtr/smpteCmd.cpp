// The SMPTE library's upper half: the polling engine, the builders, the deck commands, the
// reads, the comparisons, set-up and the time line.
#include <cstring>

#include "platform/process/process.h"
#include "vtr/smpte.h"

namespace {

// Builds the messages that drive a tape deck, sends them, and where a caller passes a read
// routine, reads the deck back until a compare routine accepts its state. A command goes through a
// builder, which frames the bytes, to SmpteSendPoll, which makes the exchange and runs the loop.
// The reads come back through the same builders without a read of their own, so the nesting ends
// there. Reads and compares share the SmpteStruct: a compare looks at its fields and at the bytes
// that were sent. SmpteCmdInit comes first, since it fills the record and sets up the lock and
// port.
constexpr int32_t RoutineLimitMsec = 3000;

// The message of a body: start byte, count, body, checksum. Gives its length.
int32_t frame(uint8_t* message, std::initializer_list<uint8_t> body) {
  message[0] = 0x02;
  message[1] = uint8_t(body.size());
  int32_t n = 2;
  for (uint8_t b : body) message[n++] = b;
  message[n] = SmpteChecksumOutputMsg(message);
  return n + 1;
}

// Holds for messages from SmpteSendTransSet alone: start, count, 0x26, 0x02, command, then the
// value at index 5. In the time-line form the same index holds the seconds, so those calls must
// not be given a compare built on this.
int32_t messageValue(const uint8_t* message) { return message[5]; }

// Logs a failure under the public command's name and hands the status back unchanged, so it can
// wrap a return expression.
int32_t report(SmpteStruct* r, const char* who, int32_t status) {
  if (status) SmpteErrorMsg(r, "%s: status(%d)", who, status);
  return status;
}

// For commands without an operand whose effect shows in the deck's mode: the status is read again
// and again until `compare` accepts the mode or a limit ends the wait.
int32_t transport(SmpteStruct* r, const char* who, int32_t command, SmpteCmpRtn compare, int32_t limit) {
  return report(r, who, SmpteSendTransport(r, command, 1, SmpteRdStatus, compare, limit));
}

// For one-byte settings: the value is sent, then `read` fetches the deck's own value and `compare`
// holds it against the byte in the message. Success therefore means the deck reported the setting,
// not merely that it took the command.
int32_t setting(SmpteStruct* r, const char* who, int32_t command, int32_t value, SmpteReadRtn read,
                SmpteCmpRtn compare) {
  return report(r, who, SmpteSendTransSet(r, command, value, 1, read, compare, 1000));
}

// A setting is left unsent when the record already shows it, unless `force` is non-zero. With a
// known value of 1, asking for 1 returns at once, and asking for 0, or for 1 with force, goes to
// the deck.
int32_t skipped(int32_t value, int32_t force, int32_t known) { return force == 0 && value == known; }

// One exchange without polling, as the read routine is null. `kind` tells SmpteSendReadRsp which
// reply to expect, so the command and kind of a read must be changed together.
int32_t readSetting(SmpteStruct* r, int32_t command, int32_t kind) {
  return SmpteSendTransport(r, command, kind, nullptr, nullptr, 0);
}

// An end_frame of 0 means no upper limit. With an end_frame of 4000, a request for 5000 becomes
// 4000 and one for -3 becomes 0.
int32_t clampFrame(const SmpteStruct* r, int32_t frame) {
  if (frame < 0) frame = 0;
  if (r->end_frame != 0 && frame > r->end_frame) frame = r->end_frame;
  return frame;
}

}  // namespace

// Returns after the exchange if `read` is null, and after one read if only `compare` is null.
// Compare answers 1 for done, 0 for not yet and -1 for not yet but moving. `limitMsec` bounds the
// time since the last movement, with 0 switching that bound off; RoutineLimitMsec bounds the whole
// loop whatever the caller passed.
int32_t SmpteSendPoll(SmpteStruct* r, const uint8_t* message, int32_t length, int32_t expected, SmpteReadRtn read,
                      SmpteCmpRtn compare, int32_t limitMsec) {
  struct timeval start, progress;
  TimeNow(&start);
  // Until a compare reports movement, progress counts from the start, so the exchange itself is
  // part of the first interval.
  progress = start;
  if (int32_t st = SmpteSendReadRsp(r, message, length, expected)) return st;
  if (!read) return SMPTE_OK;
  for (;;) {
    struct timeval now;
    TimeNow(&now);
    // The clocks are read before the deck is. A pass is thus judged by when its read began, and a
    // state that turns out right in that read still counts as success even if the limit has gone
    // by.
    int32_t sinceProgress = TimeDiffMsec(&now, &progress);
    int32_t sinceStart = TimeDiffMsec(&now, &start);
    // A failed read ends the poll with its own status; there is no retry at this level.
    if (int32_t st = read(r)) return st;
    bool done = true;
    if (compare) {
      switch (compare(r, message)) {
        case -1:
          // Movement restarts the caller's limit but not `start`, so a compare that keeps
          // answering -1 is still stopped by the routine limit.
          TimeNow(&progress);
          done = false;
          break;
        case 0: done = false; break;
        case 1: done = true; break;
        // Any other answer is an error in the compare routine, not a deck state, so the loop stops
        // instead of guessing.
        default:
          SmpteErrorMsg(r, "SmpteSendPoll: compare routine returned a bad value.");
          return SMPTE_COMPARE;
      }
    }
    // Tested before both limits, so completion wins over a timeout in the same pass.
    if (done) return SMPTE_OK;
    if (limitMsec != 0 && sinceProgress > limitMsec) {
      SmpteErrorMsg(r, "SmpteSendPoll: cmd timeout.");
      return SMPTE_CMD_TIMEOUT;
    }
    if (sinceStart > RoutineLimitMsec) {
      SmpteErrorMsg(r, "SmpteSendPoll: routine timeout.");
      return SMPTE_ROUTINE_TIMEOUT;
    }
  }
}

// The bare form, with one command byte as the whole body: four bytes in all once start, count and
// checksum are added.
int32_t SmpteSendByte(SmpteStruct* r, int32_t command, int32_t expected, SmpteReadRtn read, SmpteCmpRtn compare,
                      int32_t limit) {
  uint8_t m[16];
  int32_t n = frame(m, {uint8_t(command)});
  return SmpteSendPoll(r, m, n, expected, read, compare, limit);
}

// The byte after 0x26 counts what follows it: 1 here for the command alone, 2 with a one-byte
// value, 3 with a two-byte value and 5 with a timecode. A new builder of this family has to keep
// that count in step with its operands.
int32_t SmpteSendTransport(SmpteStruct* r, int32_t command, int32_t expected, SmpteReadRtn read,
                           SmpteCmpRtn compare, int32_t limit) {
  uint8_t m[16];
  int32_t n = frame(m, {0x26, 0x01, uint8_t(command)});
  return SmpteSendPoll(r, m, n, expected, read, compare, limit);
}

// The value is cut to its low eight bits, so 256 would go out as 0. Its place right after the
// command is what messageValue relies on.
int32_t SmpteSendTransSet(SmpteStruct* r, int32_t command, int32_t value, int32_t expected, SmpteReadRtn read,
                          SmpteCmpRtn compare, int32_t limit) {
  uint8_t m[16];
  int32_t n = frame(m, {0x26, 0x02, uint8_t(command), uint8_t(value)});
  return SmpteSendPoll(r, m, n, expected, read, compare, limit);
}

// For signed or larger operands such as speeds; SmpteIntToMsg fixes the two bytes and their order.
int32_t SmpteSendTransInt(SmpteStruct* r, int32_t command, int32_t value, int32_t expected, SmpteReadRtn read,
                          SmpteCmpRtn compare, int32_t limit) {
  uint8_t v[2];
  SmpteIntToMsg(v, value);
  uint8_t m[16];
  int32_t n = frame(m, {0x26, 0x03, uint8_t(command), v[0], v[1]});
  return SmpteSendPoll(r, m, n, expected, read, compare, limit);
}

// The fields go in BCD, so 12 seconds is sent as 0x12. They land at indexes 5 to 8 as hours,
// minutes, seconds and frames, the order SmpteCmpGoToWait decodes.
int32_t SmpteSendTransTimeCd(SmpteStruct* r, int32_t command, int32_t hours, int32_t minutes, int32_t seconds,
                             int32_t frames, int32_t expected, SmpteReadRtn read, SmpteCmpRtn compare,
                             int32_t limit) {
  uint8_t m[16];
  int32_t n = frame(m, {0x26, 0x05, uint8_t(command), uint8_t(BcdFromInt(hours)), uint8_t(BcdFromInt(minutes)),
                        uint8_t(BcdFromInt(seconds)), uint8_t(BcdFromInt(frames))});
  return SmpteSendPoll(r, m, n, expected, read, compare, limit);
}

// Same layout as SmpteSendTransTimeCd, but the four BCD bytes come ready from
// SmpteTimeCdMsgFromFrame and must not be converted again.
int32_t SmpteSendTransTimeCdFromFrame(SmpteStruct* r, int32_t command, int32_t frameCount, int32_t expected,
                                      SmpteReadRtn read, SmpteCmpRtn compare, int32_t limit) {
  uint8_t t[4];
  SmpteTimeCdMsgFromFrame(r, t, frameCount);
  uint8_t m[16];
  int32_t n = frame(m, {0x26, 0x05, uint8_t(command), t[0], t[1], t[2], t[3]});
  return SmpteSendPoll(r, m, n, expected, read, compare, limit);
}

// Wraps an ordinary one-value transport command, 0x26 to value, behind the time at which it is to
// happen. The 0x04 ahead of it equals the length of that inner command.
int32_t SmpteTLSendTransSet(SmpteStruct* r, int32_t command, int32_t value, int32_t expected, int32_t hours,
                            int32_t minutes, int32_t seconds, int32_t frames, SmpteReadRtn read,
                            SmpteCmpRtn compare, int32_t limit) {
  // The event's time goes as given, not in BCD.
  uint8_t m[16];
  int32_t n = frame(m, {0x03, uint8_t(hours), uint8_t(minutes), uint8_t(seconds), uint8_t(frames), 0x04, 0x26,
                        0x02, uint8_t(command), uint8_t(value)});
  return SmpteSendPoll(r, m, n, expected, read, compare, limit);
}

int32_t SmpteCmdStop(SmpteStruct* r) { return transport(r, "SmpteCmdStop", 0x0C, SmpteCmpModeStop, 5000); }
int32_t SmpteCmdPlayFwd(SmpteStruct* r) { return transport(r, "SmpteCmdPlayFwd", 0x0D, SmpteCmpModePlayFwd, 1000); }
int32_t SmpteCmdRoll(SmpteStruct* r) { return transport(r, "SmpteCmdRoll", 0x0E, SmpteCmpModeRoll, 5000); }
int32_t SmpteCmdCue(SmpteStruct* r) { return transport(r, "SmpteCmdCue", 0x15, SmpteCmpModeCueingCued, 1000); }
int32_t SmpteCmdJogFwd(SmpteStruct* r) {
  return transport(r, "SmpteCmdJogFwd", 0x25, SmpteCmpModeStopSearched, 1000);
}
int32_t SmpteCmdJogBack(SmpteStruct* r) {
  return transport(r, "SmpteCmdJogBack", 0x26, SmpteCmpModeStopSearched, 1000);
}
// Sends the same command as SmpteCmdVarPlay, fixed at -512, the lowest speed that function lets
// through.
int32_t SmpteCmdPlayBack(SmpteStruct* r) {
  return report(r, "SmpteCmdPlayBack", SmpteSendTransInt(r, 0x10, -512, 1, SmpteRdStatus, SmpteCmpModeSlow, 1000));
}

// The pattern of the forced settings below: compare with the record, return SMPTE_OK without
// touching the line if it matches, otherwise send and wait for the read-back.
int32_t SmpteCmdScanner(SmpteStruct* r, int32_t value, int32_t force) {
  if (skipped(value, force, r->scanner)) return SMPTE_OK;
  return setting(r, "SmpteCmdScanner", 0x01, value, SmpteRdScanner, SmpteCmpScanner);
}
int32_t SmpteCmdEdit(SmpteStruct* r, int32_t value, int32_t force) {
  if (skipped(value, force, r->edit_mode)) return SMPTE_OK;
  return setting(r, "SmpteCmdEdit", 0x06, value, SmpteRdEditMode, SmpteCmpEditMode);
}
int32_t SmpteCmdFreeze(SmpteStruct* r, int32_t value, int32_t force) {
  if (skipped(value, force, r->freeze)) return SMPTE_OK;
  return setting(r, "SmpteCmdFreeze", 0x50, value, SmpteRdFreeze, SmpteCmpFreeze);
}
int32_t SmpteCmdInterpolator(SmpteStruct* r, int32_t value, int32_t force) {
  if (skipped(value, force, r->interpolator)) return SMPTE_OK;
  return setting(r, "SmpteCmdInterpolator", 0x51, value, SmpteRdInterpolator, SmpteCmpInterpolator);
}
int32_t SmpteCmdSmooth(SmpteStruct* r, int32_t value, int32_t force) {
  if (skipped(value, force, r->smooth)) return SMPTE_OK;
  return setting(r, "SmpteCmdSmooth", 0x52, value, SmpteRdSmooth, SmpteCmpSmooth);
}
int32_t SmpteCmdLoop(SmpteStruct* r, int32_t value, int32_t force) {
  if (skipped(value, force, r->loop)) return SMPTE_OK;
  return setting(r, "SmpteCmdLoop", 0x53, value, SmpteRdLoop, SmpteCmpLoop);
}
int32_t SmpteCmdOutMode(SmpteStruct* r, int32_t value, int32_t force) {
  if (skipped(value, force, r->out_mode)) return SMPTE_OK;
  return setting(r, "SmpteCmdOutMode", 0x5A, value, SmpteRdOutMode, SmpteCmpOutMode);
}
int32_t SmpteCmdChroma(SmpteStruct* r, int32_t value, int32_t force) {
  if (skipped(value, force, r->chroma)) return SMPTE_OK;
  return setting(r, "SmpteCmdChroma", 0x5B, value, SmpteRdChroma, SmpteCmpChroma);
}
int32_t SmpteCmdVideoInput(SmpteStruct* r, int32_t value, int32_t force) {
  if (skipped(value, force, r->video_input)) return SMPTE_OK;
  return setting(r, "SmpteCmdVideoInput", 0x5D, value, SmpteRdVideoInput, SmpteCmpVideoInput);
}
int32_t SmpteCmdVideoRef(SmpteStruct* r, int32_t value, int32_t force) {
  if (skipped(value, force, r->video_ref)) return SMPTE_OK;
  return setting(r, "SmpteCmdVideoRef", 0x5E, value, SmpteRdVideoRef, SmpteCmpVideoRef);
}
// Has no `force` argument and is sent on every call. The nap of 8 ticks, about 80 ms at 100 ticks
// a second, follows a failure too, and the status from before it is returned.
int32_t SmpteCmdTapeEE(SmpteStruct* r, int32_t value) {
  int32_t status = setting(r, "SmpteCmdTapeEE", 0x02, value, SmpteRdTapeEE, SmpteCmpTapeEE);
  sginap(8);
  return status;
}
int32_t SmpteCmdEnable(SmpteStruct* r, int32_t value) {
  return setting(r, "SmpteCmdEnable", 0x07, value, SmpteRdEnable, SmpteCmpEnable);
}
// Judged by the deck's mode, not by reading the value back: entry waits for mode 9 or 10, and
// SmpteCmdExit for mode 9.
int32_t SmpteCmdEntry(SmpteStruct* r, int32_t value) {
  return setting(r, "SmpteCmdEntry", 0x17, value, SmpteRdStatus, SmpteCmpModeMasterEditSync);
}
int32_t SmpteCmdExit(SmpteStruct* r, int32_t value) {
  return setting(r, "SmpteCmdExit", 0x18, value, SmpteRdStatus, SmpteCmpModeRoll);
}
int32_t SmpteCmdTimeCdType(SmpteStruct* r, int32_t value) {
  return setting(r, "SmpteCmdTimeCdType", 0x2C, value, SmpteRdTimeCdType, SmpteCmpTimeCdType);
}
int32_t SmpteTLSource(SmpteStruct* r, int32_t value) {
  return setting(r, "SmpteTLSource", 0x34, value, SmpteRdTLSource, SmpteCmpTLSource);
}

// SmpteCmpSpeed accepts whatever comes back, so this sends the speed, reads it once and returns.
// The range is not checked here.
int32_t SmpteCmdSpeed(SmpteStruct* r, int32_t speed) {
  return report(r, "SmpteCmdSpeed", SmpteSendTransInt(r, 0x09, speed, 1, SmpteRdSpeed, SmpteCmpSpeed, 1000));
}
// Speeds outside -512 to 1536 are refused before anything is sent and without a log message,
// whereas SmpteCmdShuttle pulls its speed into -512 to 512 and goes on.
int32_t SmpteCmdVarPlay(SmpteStruct* r, int32_t speed) {
  if (speed > 1536 || speed < -512) return SMPTE_SPEED_RANGE;
  return report(r, "SmpteCmdVarPlay", SmpteSendTransInt(r, 0x10, speed, 1, SmpteRdStatus, SmpteCmpModeSlow, 1000));
}
int32_t SmpteCmdShuttle(SmpteStruct* r, int32_t speed) {
  if (speed < -512) speed = -512;
  if (speed > 512) speed = 512;
  return report(r, "SmpteCmdShuttle", SmpteSendTransInt(r, 0x11, speed, 1, SmpteRdStatus, SmpteCmpModeShuttle, 1000));
}
// The count is doubled in the message and also sets the wait: a count of 1 sends 2 and allows 2000
// ms without progress. Completion is the deck being back in mode 0. A count of 0 gives a limit of
// 0, which leaves the routine limit as the one bound.
int32_t SmpteCmdRecord(SmpteStruct* r, int32_t count) {
  return report(r, "SmpteCmdRecord",
                SmpteSendTransInt(r, 0x5C, 2 * count, 1, SmpteRdStatus, SmpteCmpModeStop, 2000 * count));
}

int32_t SmpteCmdPrerollSet(SmpteStruct* r, int32_t frames) {
  // Refused before the conversion to timecode, which has no form for a negative count. Zero is
  // allowed and sent.
  if (frames < 0) {
    SmpteErrorMsg(r, "SmpteCmdPrerollSet: frames(%d) < 0.", frames);
    return SMPTE_NEGATIVE_PREROLL;
  }
  return report(r, "SmpteCmdPrerollSet", SmpteSendTransTimeCdFromFrame(r, 0x12, frames, 1, nullptr, nullptr, 0));
}
int32_t SmpteCmdSync(SmpteStruct* r, int32_t hours, int32_t minutes, int32_t seconds, int32_t frames) {
  return report(r, "SmpteCmdSync", SmpteSendTransTimeCd(r, 0x13, hours, minutes, seconds, frames, 1, nullptr, nullptr, 0));
}
// Clamping happens before the message is built, so a compare that takes its target from the
// message waits for the clamped frame, one the deck can reach, and not for the frame first asked.
// Failures from every go-to variant are logged as SmpteCmdGoTo.
int32_t SmpteCmdGoToCmpRtn(SmpteStruct* r, int32_t frameCount, SmpteCmpRtn compare, int32_t limit) {
  return report(r, "SmpteCmdGoTo",
                SmpteSendTransTimeCdFromFrame(r, 0x16, clampFrame(r, frameCount), 1, SmpteRdStatus, compare, limit));
}
// Returns once the deck is searching or has searched, so the tape may still be moving.
// SmpteCmdGoToWait holds on until the target frame is reached.
int32_t SmpteCmdGoTo(SmpteStruct* r, int32_t frameCount) {
  return SmpteCmdGoToCmpRtn(r, frameCount, SmpteCmpModeSearchingSearched, 1000);
}
int32_t SmpteCmdGoToWait(SmpteStruct* r, int32_t frameCount) {
  return SmpteCmdGoToCmpRtn(r, frameCount, SmpteCmpGoToWait, 1000);
}
int32_t SmpteCmdGoToTimeCd(SmpteStruct* r, int32_t hours, int32_t minutes, int32_t seconds, int32_t frames) {
  return SmpteCmdGoTo(r, SmpteTimeCdToFrame(r, hours, minutes, seconds, frames));
}
int32_t SmpteCmdGoToTimeCdWait(SmpteStruct* r, int32_t hours, int32_t minutes, int32_t seconds, int32_t frames) {
  return SmpteCmdGoToWait(r, SmpteTimeCdToFrame(r, hours, minutes, seconds, frames));
}

// The time-line calls pass no read routine: success means the exchange worked, and says nothing
// about the event having run.
int32_t SmpteTLStop(SmpteStruct* r) { return report(r, "SmpteTLStop", SmpteSendByte(r, 0x05, 1, nullptr, nullptr, 0)); }
int32_t SmpteTLClear(SmpteStruct* r) {
  return report(r, "SmpteTLClear", SmpteSendByte(r, 0x06, 1, nullptr, nullptr, 0));
}
int32_t SmpteTLEntry(SmpteStruct* r, int32_t hours, int32_t minutes, int32_t seconds, int32_t frames, int32_t value) {
  return report(r, "SmpteTLEntry",
                SmpteTLSendTransSet(r, 0x17, value, 1, hours, minutes, seconds, frames, nullptr, nullptr, 0));
}
int32_t SmpteTLExit(SmpteStruct* r, int32_t hours, int32_t minutes, int32_t seconds, int32_t frames, int32_t value) {
  return report(r, "SmpteTLExit",
                SmpteTLSendTransSet(r, 0x18, value, 1, hours, minutes, seconds, frames, nullptr, nullptr, 0));
}

int32_t SmpteRdXStatus(SmpteStruct* r) { return SmpteSendByte(r, 0x02, 3, nullptr, nullptr, 0); }

// Trouble with the extended status is logged but not returned, so a poll built on this read goes
// on through it. The result is that of the second, plain status exchange.
int32_t SmpteRdStatus(SmpteStruct* r) {
  if (int32_t st = SmpteRdXStatus(r)) SmpteErrorMsg(r, "SmpteRdStatus: SmpteRdXStatus err(%d)", st);
  if (r->x_status[3] != 0) SmpteErrorMsg(r, "SmpteRdStatus: x_error(0x%x)", unsigned(r->x_status[3]));
  return SmpteSendByte(r, 0x01, 2, nullptr, nullptr, 0);
}

int32_t SmpteRdScanner(SmpteStruct* r) { return readSetting(r, 0x1A, 14); }
int32_t SmpteRdTapeEE(SmpteStruct* r) { return readSetting(r, 0x1B, 17); }
int32_t SmpteRdEditMode(SmpteStruct* r) { return readSetting(r, 0x1F, 15); }
int32_t SmpteRdEnable(SmpteStruct* r) { return readSetting(r, 0x20, 16); }
int32_t SmpteRdSpeed(SmpteStruct* r) { return readSetting(r, 0x22, 4); }
int32_t SmpteRdTimeCdType(SmpteStruct* r) { return readSetting(r, 0x2D, 19); }
int32_t SmpteRdTLSource(SmpteStruct* r) { return readSetting(r, 0x3E, 18); }
int32_t SmpteRdFreeze(SmpteStruct* r) { return readSetting(r, 0x60, 5); }
int32_t SmpteRdInterpolator(SmpteStruct* r) { return readSetting(r, 0x61, 6); }
int32_t SmpteRdSmooth(SmpteStruct* r) { return readSetting(r, 0x62, 7); }
int32_t SmpteRdLoop(SmpteStruct* r) { return readSetting(r, 0x63, 8); }
int32_t SmpteRdOutMode(SmpteStruct* r) { return readSetting(r, 0x6A, 9); }
int32_t SmpteRdChroma(SmpteStruct* r) { return readSetting(r, 0x6B, 10); }
int32_t SmpteRdVideoInput(SmpteStruct* r) { return readSetting(r, 0x6D, 11); }
int32_t SmpteRdVideoRef(SmpteStruct* r) { return readSetting(r, 0x6E, 12); }

// Refreshes the record in groups and stops at the first failure, leaving the fields of later reads
// as they were. SmpteRdXStatus is called by itself although SmpteRdStatus includes it, because
// here its failure is returned and not just logged.
int32_t SmpteRdAllStatus(SmpteStruct* r) {
  SmpteReadRtn first[] = {SmpteRdStatus, SmpteRdXStatus, SmpteRdTimeCdType, SmpteRdSpeed};
  SmpteReadRtn extended[] = {SmpteRdVideoInput, SmpteRdVideoRef, SmpteRdFreeze, SmpteRdInterpolator,
                             SmpteRdSmooth,     SmpteRdLoop,     SmpteRdOutMode, SmpteRdChroma};
  SmpteReadRtn last[] = {SmpteRdScanner, SmpteRdEditMode, SmpteRdEnable, SmpteRdTapeEE, SmpteRdTLSource};
  for (SmpteReadRtn read : first)
    if (int32_t st = read(r)) return st;
  // The extended settings are asked only of deck type 1. On another type their fields keep the -1
  // of SmpteCmdInit after set-up, so a first unforced command for a value such as 0 is not
  // skipped.
  if (r->deck_type == 1)
    for (SmpteReadRtn read : extended)
      if (int32_t st = read(r)) return st;
  for (SmpteReadRtn read : last)
    if (int32_t st = read(r)) return st;
  return SMPTE_OK;
}

// The mode compares give a plain true or false, that is 1 or 0, so they never restart the progress
// clock of SmpteSendPoll.
int32_t SmpteCmpModeStop(SmpteStruct* r, const uint8_t*) { return r->mode == 0; }
int32_t SmpteCmpModeStopSearched(SmpteStruct* r, const uint8_t*) { return r->mode == 0 || r->mode == 15; }
int32_t SmpteCmpModeSearched(SmpteStruct* r, const uint8_t*) { return r->mode == 15; }
int32_t SmpteCmpModeSearchingSearched(SmpteStruct* r, const uint8_t*) { return r->mode == 14 || r->mode == 15; }
int32_t SmpteCmpModeCueingCued(SmpteStruct* r, const uint8_t*) { return r->mode == 12 || r->mode == 13; }
int32_t SmpteCmpModeRoll(SmpteStruct* r, const uint8_t*) { return r->mode == 9; }
int32_t SmpteCmpModeMasterEditSync(SmpteStruct* r, const uint8_t*) { return r->mode == 9 || r->mode == 10; }
int32_t SmpteCmpModeShuttle(SmpteStruct* r, const uint8_t*) { return r->mode == 4; }
int32_t SmpteCmpModeRecord(SmpteStruct* r, const uint8_t*) { return r->mode == 11; }
// At a known end frame the deck counts as having played, even if its mode is no longer 2;
// otherwise a play command given there would wait until it timed out. An end_frame of 0 turns this
// off.
int32_t SmpteCmpModePlayFwd(SmpteStruct* r, const uint8_t*) {
  return (r->end_frame != 0 && r->tc_frame == r->end_frame) || r->mode == 2;
}
// Slow motion may run out of tape in either direction: forward at end_frame, backward at frame 0.
// With end_frame 4000 and speed -512, standing at frame 0 is accepted. With a speed of 0, or no
// end_frame, only mode 19 is.
int32_t SmpteCmpModeSlow(SmpteStruct* r, const uint8_t*) {
  if (r->speed > 0 && r->end_frame != 0 && r->tc_frame == r->end_frame) return 1;
  if (r->speed < 0 && r->end_frame != 0 && r->tc_frame == 0) return 1;
  return r->mode == 19;
}
// Both the frame and mode 15 are needed: mode 15 alone could be left from an earlier search, and
// the frame alone could be passed while still moving. Mode 14 answers -1, so a long search is not
// cut off by the 1000 ms limit while it is under way.
int32_t SmpteCmpGoToWait(SmpteStruct* r, const uint8_t* message) {
  int32_t target = SmpteTimeCdToFrame(r, BcdToInt(message[5]), BcdToInt(message[6]), BcdToInt(message[7]),
                                      BcdToInt(message[8]));
  if (r->tc_frame == target && r->mode == 15) return 1;
  return r->mode == 14 ? -1 : 0;
}
int32_t SmpteCmpSpeed(SmpteStruct*, const uint8_t*) { return 1; }
// The setting compares hold an unsigned message byte, 0 to 255, against the record, so a field
// still at -1 matches no value.
int32_t SmpteCmpScanner(SmpteStruct* r, const uint8_t* m) { return messageValue(m) == r->scanner; }
int32_t SmpteCmpEditMode(SmpteStruct* r, const uint8_t* m) { return messageValue(m) == r->edit_mode; }
int32_t SmpteCmpEnable(SmpteStruct* r, const uint8_t* m) { return messageValue(m) == r->enable; }
int32_t SmpteCmpFreeze(SmpteStruct* r, const uint8_t* m) { return messageValue(m) == r->freeze; }
int32_t SmpteCmpInterpolator(SmpteStruct* r, const uint8_t* m) { return messageValue(m) == r->interpolator; }
int32_t SmpteCmpLoop(SmpteStruct* r, const uint8_t* m) { return messageValue(m) == r->loop; }
int32_t SmpteCmpSmooth(SmpteStruct* r, const uint8_t* m) { return messageValue(m) == r->smooth; }
int32_t SmpteCmpChroma(SmpteStruct* r, const uint8_t* m) { return messageValue(m) == r->chroma; }
int32_t SmpteCmpTapeEE(SmpteStruct* r, const uint8_t* m) { return messageValue(m) == r->tape_ee; }
int32_t SmpteCmpVideoInput(SmpteStruct* r, const uint8_t* m) { return messageValue(m) == r->video_input; }
int32_t SmpteCmpVideoRef(SmpteStruct* r, const uint8_t* m) { return messageValue(m) == r->video_ref; }
int32_t SmpteCmpTLSource(SmpteStruct* r, const uint8_t* m) { return messageValue(m) == r->tl_sel; }
int32_t SmpteCmpTimeCdType(SmpteStruct* r, const uint8_t* m) { return messageValue(m) == r->tm_sel; }
int32_t SmpteCmpOutMode(SmpteStruct* r, const uint8_t* m) {
  // Modes 3 and 4 read back as 1, 5 and 6 as 2. A mode of 7 or more has no read-back
  // value: it never compares equal, and its command ends at its limit.
  static const int32_t readBack[7] = {0, 1, 2, 1, 1, 2, 2};
  int32_t value = messageValue(m);
  // The value comes from an unsigned byte and cannot be negative, so this one check keeps the
  // index inside the table.
  if (value >= 7) {
    SmpteErrorMsg(r, "SmpteCmpOutMode: tmode ? (%d)", value);
    return 0;
  }
  return r->out_mode == readBack[value];
}

// Fills the record before any exchange, then sets up the lock and the port and wakes the deck,
// returning the first failure. The lock has to exist by then, as SmpteCmdDeviceWakeup takes it. A
// null device is refused with the same status as one that is too long.
int32_t SmpteCmdInit(SmpteStruct* r, const char* device, int32_t address, int32_t tcType, int32_t endFrame,
                     const char* arenaPath, int32_t deckType) {
  // The limit is strict so that the terminating zero copied below still fits.
  if (!device || std::strlen(device) >= size_t(SmpteDeviceSize)) {
    SmpteErrorMsg(r, "SmpteCmdInit: device path too long.");
    return SMPTE_OPEN;
  }
  std::memcpy(r->device, device, std::strlen(device) + 1);
  // High byte first: an address of 0x1234 is stored as 0x12, 0x34.
  r->address[0] = uint8_t((address >> 8) & 0xFF);
  r->address[1] = uint8_t(address & 0xFF);
  r->tc_type = tcType;
  r->end_frame = endFrame;
  r->deck_type = deckType;
  // -1 stands for not yet known. Without it, skipped() could match leftover contents of the record
  // and drop a command the deck needs. The wake-up then replaces those values the deck reports.
  for (int32_t* field : {&r->speed, &r->video_input, &r->video_ref, &r->freeze, &r->interpolator, &r->loop,
                         &r->smooth, &r->chroma, &r->out_mode, &r->scanner, &r->edit_mode, &r->tm_sel, &r->enable})
    *field = -1;
  if (int32_t st = SmpteLockInit(r, arenaPath)) return st;
  if (int32_t st = SmptePortInit(r)) return st;
  return SmpteCmdDeviceWakeup(r);
}

// Holds the lock for the port break alone and gives it back on each way out, before the status
// reads begin. If the release fails, the reads are not tried.
int32_t SmpteCmdDeviceWakeup(SmpteStruct* r) {
  if (int32_t st = SmpteLockSet(r)) {
    SmpteLockUnset(r);
    return st;
  }
  if (int32_t st = SmptePortBreakAddr(r)) {
    SmpteLockUnset(r);
    return st;
  }
  if (int32_t st = SmpteLockUnset(r)) return st;
  return SmpteRdAllStatus(r);
}

// Moves a timecode by `offset` frames, stopping at zero instead of wrapping into the day before:
// 00:00:00:10 with -15 gives 00:00:00:00. end_frame is not applied here. The inputs are copies and
// the outputs are written last, so a caller may pass the same variables for both.
void SmpteTimeCdRelative(const SmpteStruct* r, int32_t* hours, int32_t* minutes, int32_t* seconds, int32_t* frames,
                         int32_t h, int32_t m, int32_t s, int32_t f, int32_t offset) {
  int32_t position = SmpteTimeCdToFrame(r, h, m, s, f) + offset;
  if (position < 0) position = 0;
  uint8_t t[4];
  SmpteTimeCdMsgFromFrame(r, t, position);
  *hours = BcdToInt(t[0]);
  *minutes = BcdToInt(t[1]);
  *seconds = BcdToInt(t[2]);
  *frames = BcdToInt(t[3]);
}
