// The V-LAN library's statuses, their report and error numbers, and the converters of the
// controller's answer texts.
#pragma once

#include <cstdint>

#include "vtr/vlan.h"

// The values are the keys of VlanErrorList and VlanErrorTranslateTbl. A new status needs a row in
// the first to be described and one in the second unless 721 suits it, with both counts raised to
// match. Renumbering an entry means changing its rows too.
enum VlanStatus : int32_t {
  VLAN_S_OK = 0,
  VLAN_S_UE_CF_DURATION_ERROR = 1,
  VLAN_S_UE_CF_NO_DEVICE = 2,
  VLAN_S_VE_EC_TO_I_INVALID = 3,
  VLAN_S_RX_ACK_NREAD_TOO_LARGE = 4,
  VLAN_S_VE_RX_TIME_INVALID = 5,
  // Translates to 723, as do 41, 43 and 46.
  VLAN_S_SW_CMD_VERSION = 6,
  VLAN_S_SW_ECHO_DISABLED = 7,
  VLAN_S_SW_INT_FORMAT_UNKNOWN = 8,
  VLAN_S_SW_NREAD_TOO_LARGE = 9,
  VLAN_S_SW_READ_ERROR = 10,
  VLAN_S_SW_RSP_ERROR_NOT_RECOG = 11,
  // The one status that translates to 724.
  VLAN_S_SW_OPEN_ERROR = 12,
  VLAN_S_SW_SIZE_ERROR = 13,
  VLAN_S_SW_TCGETA_ERROR = 14,
  VLAN_S_SW_TCSETA_ERROR = 15,
  VLAN_S_SW_TCFLSH_ERROR = 16,
  VLAN_S_SW_USINIT_ERROR = 17,
  VLAN_S_SW_USCONFIG_CHMOD_ERROR = 18,
  VLAN_S_SW_USGETINFO_ZERO = 19,
  VLAN_S_SW_USMALLOC_ERROR = 20,
  VLAN_S_SW_USNEWLOCK_ERROR = 21,
  VLAN_S_SW_USSETLOCK_ERROR = 22,
  VLAN_S_SW_USUNSETLOCK_ERROR = 23,
  VLAN_S_SW_VLAN_REJECT_VERSION_OK = 24,
  VLAN_S_SW_WRITE_ERROR = 25,
  VLAN_S_UE_CD_TIMECODE_TYPE_INVALID = 26,
  VLAN_S_UE_CS_INVALID_CONTROL_MODE = 27,
  VLAN_S_UE_CU_KNOB_INVALID = 28,
  VLAN_S_UE_EC_CMD_TOO_LONG = 29,
  VLAN_S_UE_HEX_DIGIT_INVALID = 30,
  VLAN_S_UE_INT_PARAM_TOO_LARGE = 31,
  VLAN_S_UE_INT_PARAM_TOO_SMALL = 32,
  VLAN_S_UE_INVALID_BAUDRATE = 33,
  VLAN_S_UE_INVALID_VIDEO_STANDARD = 34,
  VLAN_S_UE_KI_MODE_INVALID = 35,
  VLAN_S_UE_KJ_JOB_FUNCTION_INVALID = 36,
  VLAN_S_UE_KJ_JOG_KNOB_INVALID = 37,
  VLAN_S_UE_KR_REPEAT_TARGET_ERROR = 38,
  VLAN_S_UE_KS_JOG_FUNCTION_INVALID = 39,
  VLAN_S_UE_KS_JOG_KNOB_INVALID = 40,
  VLAN_S_UE_LC_VERSION_TOO_EARLY = 41,
  VLAN_S_UE_LIST_VALUE_INVALID = 42,
  VLAN_S_UE_ND_NODE_TYPE_VERSION = 43,
  VLAN_S_UE_ND_NODE_TYPE_INVALID = 44,
  VLAN_S_UE_NG_NODE_TYPE_INVALID = 45,
  VLAN_S_UE_NG_NODE_TYPE_VERSION = 46,
  // The one status that translates to 725.
  VLAN_S_UE_PORT_DEVICE_NULL = 47,
  VLAN_S_UE_RT_INVALID_RELAY = 48,
  VLAN_S_UE_SB_FRAME_INVALID = 49,
  VLAN_S_UE_SP_PULSE_TIME_TOO_LARGE = 50,
  VLAN_S_UE_SU_BIT_LEN_NOT_8 = 51,
  VLAN_S_UE_SY_INVALID_SYNC_MODE = 52,
  VLAN_S_UE_XN_INVALID_NODE_TYPE = 53,
  VLAN_S_UE_TIME_FF_INVALID = 54,
  VLAN_S_UE_TIME_HH_INVALID = 55,
  VLAN_S_UE_TIME_MM_INVALID = 56,
  VLAN_S_UE_TIME_SS_INVALID = 57,
  VLAN_S_UE_VIDEO_STANDARD_NO_MATCH = 58,
  VLAN_S_VE_DT_INVALID_RESPONSE = 59,
  VLAN_S_VE_EDIT_STATUS_INVALID = 60,
  VLAN_S_VE_ID_FMT_INVALID = 61,
  VLAN_S_VE_ID_STANDARD_INVALID = 62,
  VLAN_S_VE_INVALID_TRAIL_BYTES = 63,
  VLAN_S_VE_RX_INT_INVALID = 64,
  VLAN_S_VE_TIME_S_INVALID = 65,
  VLAN_S_VE_TIMEOUT = 66,
  VLAN_S_VE_TRANSPORT_STATUS_UNKNOWN = 67,
  VLAN_S_VE_EE_NO_INT_RETURNED = 68,
  VLAN_S_VE_RSP_INT_FAIL = 69,
};

// One description for VlanError's printout; a null name is treated like a missing row.
struct VlanErrorEntry {
  int32_t code;
  const char* name;
};
// Statuses 0 to 69, one row apiece.
constexpr int VlanErrorCount = 70;
extern const VlanErrorEntry VlanErrorList[VlanErrorCount];
// Five fewer than the statuses, since those that take the default have no row.
constexpr int VlanErrorTranslateCount = 65;
// Pairs of status and error number.
extern const int32_t VlanErrorTranslateTbl[VlanErrorTranslateCount][2];

// Reports the status with the context (printf form) when enabled, releases the port lock
// when this handle holds it, and gives the error number of the status.
int32_t VlanError(VlanStruct* v, int32_t status, const char* fmt, ...)
    __attribute__((format(printf, 3, 4)));
// Does the lookup alone: it neither prints a report nor touches the port lock, which makes it the
// choice for a status that was already reported.
int32_t VlanErrorTranslate(VlanStruct* v, int32_t status);

// The code is set on failure too, to 5. The failure is returned without a report.
int32_t VlanConvertEditStatus(VlanStruct* v, int32_t* code, const char* text);
// The code is set on failure too, to 23, and the failure is reported.
int32_t VlanConvertTransportStatus(VlanStruct* v, int32_t* code, const char* text);
// The standard is 1 for N and 0 for P, and the version is the number divided by 100.
int32_t VlanConvertId(VlanStruct* v, float* version, int32_t* standard, const char* text);
// The handle must carry its video standard beforehand, because the frame count is split at that
// rate.
int32_t VlanConvertTimeECtoI(VlanStruct* v, int32_t* h, int32_t* m, int32_t* s, int32_t* f,
                             const char* text);
// A result of 0 with negative hours means that no time was read.
int32_t VlanConvertTimeStoI(VlanStruct* v, int32_t* h, int32_t* m, int32_t* s, int32_t* f,
                            int32_t* dropFrame, const char* text);
// Both take a zero-based index into the handle's node table and need a handle that is not null.
void VlanVStatusSet(VlanStruct* v, int32_t index, int32_t bits);
void VlanVStatusClr(VlanStruct* v, int32_t index, int32_t bits);
