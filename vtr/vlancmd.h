// V-LAN commands: one function a protocol command, each checking its arguments, sending one
// line and reading and converting the controller's answer. The table vtr/vlancmd.def holds
// every command's mnemonic, version and form; the functions of the regular forms are made
// from it, the others are declared below. Every function gives 0 or a status of
// vtr/vlanerror.h and reports a failed exchange through VlanError.
//
// Character answers fill exactly the stated number of characters of the caller's buffer,
// padded with NULs and not terminated when the answer is as long.
#pragma once

#include <cstdint>

#include "vtr/vlan.h"

#define VLAN_ECHO(name, mn, ver) int32_t VlanCmd##name(VlanStruct* v);
#define VLAN_INT(name, mn, ver, min, max, bare) int32_t VlanCmd##name(VlanStruct* v, int32_t value);
#define VLAN_SPEED(name, mn, ver, limit) int32_t VlanCmd##name(VlanStruct* v, int32_t speed);
#define VLAN_TIME(name, mn, ver) \
  int32_t VlanCmd##name(VlanStruct* v, int32_t h, int32_t m, int32_t s, int32_t f);
#define VLAN_STRING(name, mn, ver) int32_t VlanCmd##name(VlanStruct* v, const char* text);
#define VLAN_CHOICE(name, mn, ver, chars, status) int32_t VlanCmd##name(VlanStruct* v, char c);
#define VLAN_CHOICE2(name, mn, ver, c1, st1, c2, st2) \
  int32_t VlanCmd##name(VlanStruct* v, char first, char second);
#define VLAN_LIST(name, mn, ver, min, max) \
  int32_t VlanCmd##name(VlanStruct* v, const int32_t* list, int32_t count);
#define VLAN_DIGITS(name, mn, ver, space) \
  int32_t VlanCmd##name(VlanStruct* v, const int32_t* options, int32_t count);
#define VLAN_GET_CHARS(name, mn, ver, n) int32_t VlanCmd##name(VlanStruct* v, char* text);
#define VLAN_GET_INT(name, mn, ver) int32_t VlanCmd##name(VlanStruct* v, int32_t* value);
#define VLAN_GET_TIME(name, mn, ver) \
  int32_t VlanCmd##name(VlanStruct* v, int32_t* h, int32_t* m, int32_t* s, int32_t* f);
#define VLAN_NODE_CHARS(name, mn, ver, bare, n) \
  int32_t VlanCmd##name(VlanStruct* v, int32_t node, char* text);
#define VLAN_NODE_LOCN(name, mn, ver)                                                     \
  int32_t VlanCmd##name(VlanStruct* v, int32_t node, int32_t* h, int32_t* m, int32_t* s, \
                        int32_t* f, int32_t* dropFrame);
#define VLAN_SPECIAL(name, mn, ver)
#include "vtr/vlancmd.def"
#include "vtr/vlancmd_undef.def"

// The commands of their own forms.
int32_t VlanCmdClearNode(VlanStruct* v);
// The type (3 characters, terminated: a buffer of 4) and the number of the device.
int32_t VlanCmdDeviceType(VlanStruct* v, char* type, int32_t* number);
int32_t VlanCmdDownloadOptionCode(VlanStruct* v, const char* code, char* answer);
int32_t VlanCmdEchoOff(VlanStruct* v);
int32_t VlanCmdEchoOn(VlanStruct* v);
int32_t VlanCmdEditClockEnable(VlanStruct* v, int32_t count, int32_t* h, int32_t* m, int32_t* s,
                               int32_t* f);
int32_t VlanCmdEditClockRd(VlanStruct* v, int32_t* h, int32_t* m, int32_t* s, int32_t* f);
int32_t VlanCmdEditStatus(VlanStruct* v, int32_t* status);
// The answer, NUL-padded to VlanEditStatusBinarySize characters.
constexpr int VlanEditStatusBinarySize = 259;
int32_t VlanCmdEditStatusBinaryRd(VlanStruct* v, char* answer);
int32_t VlanCmdEditSync(VlanStruct* v, char mode);
int32_t VlanCmdEEOff(VlanStruct* v);
int32_t VlanCmdEEOn(VlanStruct* v);
int32_t VlanCmdEndCondition(VlanStruct* v, const char* condition);
int32_t VlanCmdGotoLocn(VlanStruct* v, int32_t h, int32_t m, int32_t s, int32_t f);
int32_t VlanCmdIdentify(VlanStruct* v, float* version, int32_t* standard);
int32_t VlanCmdJogForward(VlanStruct* v);
int32_t VlanCmdKbdKeyType(VlanStruct* v, char shift, int32_t key, char type, const char* arg);
int32_t VlanCmdKbdRepeatTime(VlanStruct* v, char target, int32_t time);
// Hours -1 sends the command without a time.
int32_t VlanCmdLoadTrigger(VlanStruct* v, int32_t h, int32_t m, int32_t s, int32_t f);
int32_t VlanCmdLocnCont(VlanStruct* v, int32_t* h, int32_t* m, int32_t* s, int32_t* f,
                        int32_t* dropFrame);
int32_t VlanCmdLocnStatus(VlanStruct* v, int32_t node, int32_t* h, int32_t* m, int32_t* s,
                          int32_t* f, int32_t* dropFrame, int32_t* transport);
int32_t VlanCmdNodeAddress(VlanStruct* v, char type, int32_t node);
int32_t VlanCmdNodeGroup(VlanStruct* v, char type, const int32_t* nodes, int32_t count);
int32_t VlanCmdPassToTransport(VlanStruct* v, const char* hex);
int32_t VlanCmdPulseTimeSet(VlanStruct* v, int32_t h, int32_t m, int32_t s, int32_t f);
int32_t VlanCmdRdNodeSelect(VlanStruct* v, char type, int32_t* node);
int32_t VlanCmdRelayPulse(VlanStruct* v, const int32_t* relays, int32_t count);
int32_t VlanCmdRelayRd(VlanStruct* v, int32_t* bits);
int32_t VlanCmdRelayTrigger(VlanStruct* v, int32_t relay, int32_t h, int32_t m, int32_t s,
                            int32_t f);
int32_t VlanCmdReset(VlanStruct* v, char mode);
int32_t VlanCmdSelectRecord(VlanStruct* v, const int32_t* nodes, int32_t count);
int32_t VlanCmdSpeedCheck(VlanStruct* v, int32_t speed, int32_t* value);
int32_t VlanCmdStatusReport(VlanStruct* v, int32_t node, int32_t* transport);
int32_t VlanCmdSyncBump(VlanStruct* v, int32_t frames);
// Up to size characters of the answer into text.
int32_t VlanCmdSwitchConfigRd(VlanStruct* v, const char* selector, char* text, int32_t size);
int32_t VlanCmdSwitchMemory(VlanStruct* v, int32_t address, int32_t h, int32_t m, int32_t s,
                            int32_t f);
// One character for the selector "A", else the whole answer, terminated (a buffer of 81).
int32_t VlanCmdSwitchPatternRd(VlanStruct* v, char selector, char* text);
int32_t VlanCmdSwitchTrigger(VlanStruct* v, const char* sw, int32_t h, int32_t m, int32_t s,
                             int32_t f);
int32_t VlanCmdTrackSelectNew(VlanStruct* v, const char* tracks, int32_t h, int32_t m,
                              int32_t s, int32_t f);
int32_t VlanCmdUserBitSet(VlanStruct* v, const char* bits);
// A speed of -100 sends the time alone.
int32_t VlanCmdVarSpeedChange(VlanStruct* v, int32_t speed, int32_t h, int32_t m, int32_t s,
                              int32_t f);
int32_t VlanCmdVarSpeedPlay(VlanStruct* v, int32_t speed);

// The command table as data: every function's name (after "VlanCmd"), mnemonic and version.
struct VlanCmdEntry {
  const char* name;
  const char* mnemonic;
  float version;
};
constexpr int VlanCmdCount = 143;
extern const VlanCmdEntry VlanCmdTable[VlanCmdCount];
