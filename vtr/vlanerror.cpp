/*
 * Reports V-LAN failures, maps their statuses to the program's error numbers and turns the
 * controller's answer texts into values. VlanError is the shared failure path: it prints when
 * printing is enabled, gives up the port lock if this handle holds it, and returns the number
 * found by VlanErrorTranslate. The converters work the other way round: they return the raw
 * status, drop VlanError's number, and deliver their values through the caller's pointers. The two
 * tables are searched by code, so a status is matched by its value and not by its row.
 */
#include "vtr/vlanerror.h"

#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstring>

// The array length is fixed by VlanErrorCount. A row added here needs that count raised as well,
// and a count raised without a row leaves an entry with code 0 and a null name.
const VlanErrorEntry VlanErrorList[VlanErrorCount] = {
    {0, "VLAN_S_OK(no error)"}, {1, "VLAN_S_UE_CF_DURATION_ERROR"},
    {2, "VLAN_S_UE_CF_NO_DEVICE"}, {3, "VLAN_S_VE_EC_TO_I_INVALID"},
    {4, "VLAN_S_RX_ACK_NREAD_TOO_LARGE"}, {5, "VLAN_S_VE_RX_TIME_INVALID"},
    {6, "VLAN_S_SW_CMD_VERSION"}, {7, "VLAN_S_SW_ECHO_DISABLED"},
    {8, "VLAN_S_SW_INT_FORMAT_UNKNOWN"}, {9, "VLAN_S_SW_NREAD_TOO_LARGE"},
    {10, "VLAN_S_SW_READ_ERROR"}, {11, "VLAN_S_SW_RSP_ERROR_NOT_RECOG"},
    {12, "VLAN_S_SW_OPEN_ERROR"}, {13, "VLAN_S_SW_SIZE_ERROR"},
    {14, "VLAN_S_SW_TCGETA_ERROR"}, {15, "VLAN_S_SW_TCSETA_ERROR"},
    {16, "VLAN_S_SW_TCFLSH_ERROR"}, {17, "VLAN_S_SW_USINIT_ERROR"},
    {18, "VLAN_S_SW_USCONFIG_CHMOD_ERROR"}, {19, "VLAN_S_SW_USGETINFO_ZERO"},
    {20, "VLAN_S_SW_USMALLOC_ERROR"}, {21, "VLAN_S_SW_USNEWLOCK_ERROR"},
    {22, "VLAN_S_SW_USSETLOCK_ERROR"}, {23, "VLAN_S_SW_USUNSETLOCK_ERROR"},
    {24, "VLAN_S_SW_VLAN_REJECT_VERSION_OK"}, {25, "VLAN_S_SW_WRITE_ERROR"},
    {26, "VLAN_S_UE_CD_TIMECODE_TYPE_INVALID"}, {27, "VLAN_S_UE_CS_INVALID_CONTROL_MODE"},
    {28, "VLAN_S_UE_CU_KNOB_INVALID"}, {29, "VLAN_S_UE_EC_CMD_TOO_LONG"},
    {30, "VLAN_S_UE_HEX_DIGIT_INVALID"}, {31, "VLAN_S_UE_INT_PARAM_TOO_LARGE"},
    {32, "VLAN_S_UE_INT_PARAM_TOO_SMALL"}, {33, "VLAN_S_UE_INVALID_BAUDRATE"},
    {34, "VLAN_S_UE_INVALID_VIDEO_STANDARD"}, {35, "VLAN_S_UE_KI_MODE_INVALID"},
    {36, "VLAN_S_UE_KJ_JOB_FUNCTION_INVALID"}, {37, "VLAN_S_UE_KJ_JOG_KNOB_INVALID"},
    {38, "VLAN_S_UE_KR_REPEAT_TARGET_ERROR"}, {39, "VLAN_S_UE_KS_JOG_FUNCTION_INVALID"},
    {40, "VLAN_S_UE_KS_JOG_KNOB_INVALID"}, {41, "VLAN_S_UE_LC_VERSION_TOO_EARLY"},
    {42, "VLAN_S_UE_LIST_VALUE_INVALID"}, {43, "VLAN_S_UE_ND_NODE_TYPE_VERSION"},
    {44, "VLAN_S_UE_ND_NODE_TYPE_INVALID"}, {45, "VLAN_S_UE_NG_NODE_TYPE_INVALID"},
    {46, "VLAN_S_UE_NG_NODE_TYPE_VERSION"}, {47, "VLAN_S_UE_PORT_DEVICE_NULL"},
    {48, "VLAN_S_UE_RT_INVALID_RELAY"}, {49, "VLAN_S_UE_SB_FRAME_INVALID"},
    {50, "VLAN_S_UE_SP_PULSE_TIME_TOO_LARGE"}, {51, "VLAN_S_UE_SU_BIT_LEN_NOT_8"},
    {52, "VLAN_S_UE_SY_INVALID_SYNC_MODE"}, {53, "VLAN_S_UE_XN_INVALID_NODE_TYPE"},
    {54, "VLAN_S_UE_TIME_FF_INVALID"}, {55, "VLAN_S_UE_TIME_HH_INVALID"},
    {56, "VLAN_S_UE_TIME_MM_INVALID"}, {57, "VLAN_S_UE_TIME_SS_INVALID"},
    {58, "VLAN_S_UE_VIDEO_STANDARD_NO_MATCH"}, {59, "VLAN_S_VE_DT_INVALID_RESPONSE"},
    {60, "VLAN_S_VE_EDIT_STATUS_INVALID"}, {61, "VLAN_S_VE_ID_FMT_INVALID"},
    {62, "VLAN_S_VE_ID_STANDARD_INVALID"}, {63, "VLAN_S_VE_INVALID_TRAIL_BYTES"},
    {64, "VLAN_S_VE_RX_INT_INVALID"}, {65, "VLAN_S_VE_TIME_S_INVALID"},
    {66, "VLAN_S_VE_TIMEOUT"}, {67, "VLAN_S_VE_TRANSPORT_STATUS_UNKNOWN"},
    {68, "VLAN_S_VE_EE_NO_INT_RETURNED"}, {69, "VLAN_S_VE_RSP_INT_FAIL"},
};

// Every code but 4, 13, 17, 19 and 20, which translate to 721 by default.
const int32_t VlanErrorTranslateTbl[VlanErrorTranslateCount][2] = {
    {0, 721},  {1, 721},  {2, 721},  {3, 722},  {5, 722},  {6, 723},  {7, 721},  {8, 721},
    {9, 722},  {10, 722}, {11, 722}, {12, 724}, {14, 721}, {15, 721}, {16, 721}, {18, 721},
    {21, 721}, {22, 721}, {23, 721}, {24, 722}, {25, 721}, {26, 721}, {27, 721}, {28, 721},
    {29, 721}, {30, 721}, {31, 721}, {32, 721}, {33, 721}, {34, 721}, {35, 721}, {36, 721},
    {37, 721}, {38, 721}, {39, 721}, {40, 721}, {41, 723}, {42, 721}, {43, 723}, {44, 721},
    {45, 721}, {46, 723}, {47, 725}, {48, 721}, {49, 721}, {50, 721}, {51, 721}, {52, 721},
    {53, 721}, {54, 721}, {55, 721}, {56, 721}, {57, 721}, {58, 721}, {59, 722}, {60, 722},
    {61, 722}, {62, 722}, {63, 722}, {64, 722}, {65, 722}, {66, 722}, {67, 722}, {68, 722},
    {69, 722},
};

// Gives the translated number, not the status it was passed: status 66 comes back as 722. A caller
// that wants to pass the status itself upwards has to return its own copy, as the converters below
// do.
int32_t VlanError(VlanStruct* v, int32_t status, const char* fmt, ...) {
  // Taken before anything is printed, because the stdio calls below may change errno.
  int savedErrno = errno;
  // The flags govern the printing alone. The lock release and the translation further down happen
  // with both of them off.
  if (VlanDebug || VlanErrorOutputEnable) {
    std::fprintf(stderr, "VlanError: status(%d) [", status);
    va_list ap;
    va_start(ap, fmt);
    std::vfprintf(stderr, fmt, ap);
    va_end(ap);
    std::fprintf(stderr, "]\n");
    const char* name = nullptr;
    for (const auto& e : VlanErrorList)
      if (e.code == status) {
        name = e.name;
        break;
      }
    // A code missing from the list, or a row without a name, ends in the second message.
    if (name)
      std::fprintf(stderr, "description: %s\n", name);
    else
      std::fprintf(stderr, "ERROR: no description for status(%d)\n", status);
    // Successful calls do not reset errno, so the value printed here can stem from an earlier call
    // and have nothing to do with this status.
    if (savedErrno) std::fprintf(stderr, "errno(%d): (%s)\n", savedErrno, std::strerror(savedErrno));
  }
  // Only a lock that exists is released: a failure before the lock step leaves it alone.
  if (v && v->lock_cell && VlanLockHeldHere(v)) VlanLockUnset(v);
  return VlanErrorTranslate(v, status);
}

// The handle is not used. A status outside the table keeps the 721 set first; of the listed ones,
// 12 gives 724, 47 gives 725 and 6 gives 723.
int32_t VlanErrorTranslate(VlanStruct*, int32_t status) {
  int32_t number = 721;
  for (const auto& p : VlanErrorTranslateTbl)
    if (p[0] == status) {
      number = p[1];
      break;
    }
  if (VlanDebug) std::printf("VlanErrorTranslate: status(%d) returning(%d)\n", status, number);
  return number;
}

namespace {
// Compares as many characters as the word has, so whatever follows it in the answer is ignored:
// "READY 12" starts with "READY". A text shorter than the word does not match.
bool StartsWith(const char* text, const char* word) {
  return std::strncmp(text, word, std::strlen(word)) == 0;
}
}  // namespace

// The code is the word's position, from 0 for CUEING to 4 for ABORTED. An unknown text gives code
// 5 and status 60. Unlike the other converters this one does not call VlanError, so after a
// failure the port lock is still held and reporting is left to the caller.
int32_t VlanConvertEditStatus(VlanStruct*, int32_t* code, const char* text) {
  static const char* const words[] = {"CUEING", "READY", "EDITING", "DONE", "ABORTED"};
  int32_t status = VLAN_S_VE_EDIT_STATUS_INVALID;
  *code = 5;
  for (int i = 0; i < 5; ++i)
    if (StartsWith(text, words[i])) {
      *code = i;
      status = 0;
      break;
    }
  if (VlanDebug)
    std::printf("VlanConvertEditStatus: input(%s) output(%d) status(%d)\n", text, *code, status);
  return status;
}

// An unknown text still sets the code, to 23, and goes through VlanError, which releases the port
// lock if this handle holds it.
int32_t VlanConvertTransportStatus(VlanStruct* v, int32_t* code, const char* text) {
  static const struct {
    const char* word;
    int32_t code;
  } words[] = {{"CALIBRATING", 0}, {"EDITING", 2},   {"EJECTED", 1},   {"FAST FORWARD", 3},
               {"LOCAL", 4},       {"OFF LINE", 5},  {"PAUSE", 6},     {"PLAY", 7},
               {"POWER OFF", 8},   {"READY", 9},     {"RECORD", 10},   {"REHEARSE", 11},
               {"REVIEW", 12},     {"REWIND", 13},   {"SEARCHING", 14}, {"SHUTTLING", 15},
               {"STICK", 16},      {"STOP", 17},     {"THREADING", 18}, {"UNTHREADING", 19},
               {"VAR PLAY", 20},   {"ERROR", 22},    {"WAIT", 21}};
  // The first match wins. No word in the table begins another one, so their order is free at
  // present; a new word that begins with a listed one would have to stand before it.
  for (const auto& w : words)
    if (StartsWith(text, w.word)) {
      *code = w.code;
      return 0;
    }
  *code = 23;
  VlanError(v, VLAN_S_VE_TRANSPORT_STATUS_UNKNOWN, "VlanConvertTransportStatus: unknown status(%s)",
            text);
  return VLAN_S_VE_TRANSPORT_STATUS_UNKNOWN;
}

// Both results are written after the last check, so a refused text leaves the caller's values as
// they were.
int32_t VlanConvertId(VlanStruct* v, float* version, int32_t* standard, const char* text) {
  if (VlanDebug) VlanDebugPrintString("VlanConvertId", text, int32_t(std::strlen(text)));
  char name[5] = {};
  int versionInt = 0;
  char standardChar = 0;
  // Four characters of name, up to three digits of version, one character of standard: "ABCD215N"
  // gives 2.15 and standard 1. The %4c conversion stores no terminator; the zeroed fifth element
  // of name supplies it for the debug print.
  if (std::sscanf(text, "%4c%3d%c", name, &versionInt, &standardChar) < 3) {
    VlanError(v, VLAN_S_VE_ID_FMT_INVALID, "VlanConvertId: sscanf format invalid.");
    return VLAN_S_VE_ID_FMT_INVALID;
  }
  int32_t std;
  if (standardChar == 'N')
    std = 1;
  else if (standardChar == 'P')
    std = 0;
  else {
    VlanError(v, VLAN_S_VE_ID_STANDARD_INVALID, "VlanConvertId: standard(%c) unknown.",
              standardChar);
    return VLAN_S_VE_ID_STANDARD_INVALID;
  }
  *standard = std;
  *version = float(versionInt) / 100.0f;
  if (VlanDebug) {
    std::printf("VlanConvertId: version_int(%d) standard_char(%c) vlan_char(%-4.4s)\n",
                versionInt, standardChar, name);
    std::printf("VlanConvertId: version_float(%f) standard(%d)\n", double(*version), *standard);
  }
  return 0;
}

// Reads three leading characters, a frame count of up to three hexadecimal digits and one further
// character. The count 2EE is 750 frames, which is 00:00:30:00 at 25 frames a second and
// 00:00:25:00 at 30. The largest, FFF, is 4095 frames or 00:02:43:20 at 25.
int32_t VlanConvertTimeECtoI(VlanStruct* v, int32_t* h, int32_t* m, int32_t* s, int32_t* f,
                             const char* text) {
  char head[4] = {}, tail = 0;
  unsigned count = 0;
  // The trailing character is part of the test: a text that ends right after the count converts
  // two items and is refused.
  if (std::sscanf(text, "%3c%3x%c", head, &count, &tail) < 3) {
    VlanError(v, VLAN_S_VE_EC_TO_I_INVALID, "VlanConvertTimeECtoI: sscanf of response fmt invalid.");
    return VLAN_S_VE_EC_TO_I_INVALID;
  }
  // The count is split at the handle's own rate (25 frames a second on PAL, 30 on NTSC): a
  // split at 30 would give PAL frames 25 to 29, which no PAL time has and VlanVerifyTime
  // refuses.
  const int32_t rate = v->video_standard == 1 ? 30 : 25;
  // Each remainder fills one unit and the quotient carries on to the next, so the divisions have
  // to stay in this order.
  int32_t total = int32_t(count);
  *f = total % rate;
  total /= rate;
  *s = total % 60;
  total /= 60;
  *m = total % 60;
  *h = (total / 60) % 24;
  // The results are already stored at this point, so a time that is refused remains in the
  // caller's variables.
  if (int32_t st = VlanVerifyTime(v, *h, *m, *s, *f)) {
    VlanError(v, st, "VlanConvertTimeECtoI: VlanVerifyTime");
    return st;
  }
  return 0;
}

// The four time values start at -1 and dropFrame at 0, which is what marks a missing time after
// the scan.
int32_t VlanConvertTimeStoI(VlanStruct* v, int32_t* h, int32_t* m, int32_t* s, int32_t* f,
                            int32_t* dropFrame, const char* text) {
  *h = *m = *s = *f = -1;
  *dropFrame = 0;
  if (!VlanScanTime(text, h, m, s, f, dropFrame)) {
    VlanError(v, VLAN_S_VE_TIME_S_INVALID, "VlanConvertTimeStoI: sscanf of response fmt invalid.");
    return VLAN_S_VE_TIME_S_INVALID;
  }
  // Negative hours count as success without a time and skip the verification, which would refuse
  // them. A caller has to look at the hours before using the rest.
  if (*h < 0) return 0;
  if (int32_t st = VlanVerifyTime(v, *h, *m, *s, *f)) {
    VlanError(v, st, "VlanConvertTimeStoI: VlanVerifyTime");
    return st;
  }
  return 0;
}

// Adds the given bits and keeps the others. An index outside 0 to VlanNodes - 1 is ignored, so
// callers may pass a node number they have not checked.
void VlanVStatusSet(VlanStruct* v, int32_t index, int32_t bits) {
  if (index >= 0 && index < VlanNodes) v->node_info[index].statusBits |= bits;
}

// The counterpart of VlanVStatusSet, with the same treatment of an index out of range.
void VlanVStatusClr(VlanStruct* v, int32_t index, int32_t bits) {
  if (index >= 0 && index < VlanNodes) v->node_info[index].statusBits &= ~bits;
}
