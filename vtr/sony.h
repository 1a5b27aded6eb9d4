// The Sony 9-pin deck driver: transport, cueing, in and out points, edit control, status and
// timecode sense over an RS-422 line (38400 baud, 8 bits, odd parity), and the location
// poller that keeps the deck's status and timecode in memory while a deck is in use.
//
// Every message both ways is CMD-1 (group and data count), CMD-2, the data and a checksum
// (the sum of the other bytes). One port lock, in the arena ".sony" of the runtime
// directory, makes each command and its reply one exchange: the writer takes it, the reader
// of the reply releases it. The poller is never stopped or ended while it holds the lock:
// it naps only at points where it holds nothing.
#pragma once

#include <atomic>
#include <cstdint>

#include "vtr/vtr.h"

extern VtrFunctionStruct SonyFunctions;
// The driver's naps, in ticks of 10 ms: SonyNapReal, a nap of sginap, or while the port
// lock may be held (holding) a sleep that is no safe point; a clock of a test's in its place.
extern void (*SonyNap)(int32_t ticks, bool holding);
void SonyNapReal(int32_t ticks, bool holding);

// The poller's last reading (or estimate while shuttling), and its kill flag.
extern std::atomic<int32_t> ChildHours, ChildMinutes, ChildSeconds, ChildFrames, ChildField;
extern std::atomic<int32_t> ChildStatusFlag;
extern std::atomic<int32_t> KillSonyLocationChild;
// The last timecode the main process read itself.
extern int32_t SonyHours, SonyMinutes, SonySeconds, SonyFrames, SonyField;

extern const char SonyArenaName[];  // ".sony"

// A new record for the deck on `port` (copied) in `standard` (0 PAL, 1 NTSC); null when
// memory is short.
VtrFunctionStruct* SonyInit(const char* port, int32_t standard);

// The status word of the 13 status data bytes D0 to D12 (bit 28 not included).
int32_t SonyDecodeStatus(const uint8_t* data);
// A time reply (74 xx FF SS MM HH): the timecode, its field flag and drop-frame flag.
void SonyDecodeTime(const uint8_t* reply, int32_t* h, int32_t* m, int32_t* s, int32_t* f,
                    int32_t* field, int32_t* dropFrame);
// The shuttle estimate: frames the tape moves in one frame period at a shuttle speed
// (10 to the 4a - 2, a the speed's magnitude to two decimals), and the whole frames of one
// period with the fraction carried between periods.
double SonyEstimateSpeed(float speed);
int32_t SonyEstimateFrames(double v, double* carry);
