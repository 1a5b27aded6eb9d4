// The network deck driver: a WSD disk recorder on the network driven as a deck. Transport
// commands are text lines sent over a remote-login connection to the recorder; clips move
// to and from it by the frame-transfer paths of the disk recorders, which
// vtrWsdSelectPath picks. The recorder gives no timecode or status back through this driver.
//
// The remote login is the recorder's own protocol and sends its text in clear: the link
// belongs on an isolated network. No password is sent or kept; the user name is the
// "VtrWsdUser" setting (default "zelko"), printable text without blanks.
#pragma once

#include <cstdint>

#include "vtr/vtr.h"

extern const char vtrWsdArenaName[];  // ".vtrWsd"
constexpr int vtrWsdUserSize = 33;    // 32 characters and the terminating zero
extern char vtrWsdUser[vtrWsdUserSize];
// How long a line's sending or its reply may take, in milliseconds, before the recorder
// counts as gone: a recorder that takes the connection and never answers would hold the
// program for ever. A value below 1 counts as 1.
extern int32_t vtrWsdReplyWait;
// Handler of the "VtrWsdUser" configuration line; a name that is empty, too long or not
// printable stops the program with error 215.
void vtrWsdDefineUser();

// A new record for the recorder on `host` (copied); null when memory is short.
VtrFunctionStruct* vtrWsdInit(const char* host, int32_t standard);

// The recorder's edit of a clip: the timecode and three transfer values (address, frames,
// step) that the caller owns; output updates the first or second. Each sends its line and
// closes the connection, and gives 0; a line the recorder does not take raises, the
// connection closed.
int32_t vtrWsdInputClip(VtrFunctionStruct* d, int32_t h, int32_t m, int32_t s, int32_t f, int32_t* values);
int32_t vtrWsdOutputClip(VtrFunctionStruct* d, int32_t h, int32_t m, int32_t s, int32_t f, int32_t* values);

// Finds the recorder among the SCSI, then Ethernet, then GIO transfer devices, makes it
// current and gives its read and write functions; 1 when no path knows it.
int32_t vtrWsdSelectPath(VtrFunctionStruct* d, VtrNeighbourHooks::Frames* read, VtrNeighbourHooks::Frames* write);
