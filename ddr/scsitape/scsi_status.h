// The SCSI tape library's result word and its translation from what the device interface and
// the device report.
//
// Bits 0-7 hold the primary code (success, the library's own failures, the interface's return
// codes, the sense key classes), bits 8-15 the additional code (additional sense, or the class
// of the status byte), bits 16-23 the code derived from the device's 16-bit result code. The
// word is 0 only for success.
#pragma once

#include <cstdint>

using ScsiResult = uint32_t;

// Primary codes: the library's own.
constexpr ScsiResult SCSI_S_OK = 0x00;
constexpr ScsiResult SCSI_S_DEBUG_ERROR = 0x01;
constexpr ScsiResult SCSI_S_UNIT_BUSY = 0x02;
constexpr ScsiResult SCSI_S_UNIT_RESERVE = 0x03;
constexpr ScsiResult SCSI_S_CMD_UNIMPLEMENTED = 0x04;
constexpr ScsiResult SCSI_S_WRITEFILE_UNIXOPEN_ERROR = 0x05;
constexpr ScsiResult SCSI_S_WRITEFILE_UNIXREAD_ERROR = 0x06;
constexpr ScsiResult SCSI_S_READFILE_UNIXOPEN_ERROR = 0x07;
constexpr ScsiResult SCSI_S_READFILE_UNIXWRITE_ERROR = 0x08;
constexpr ScsiResult SCSI_S_IOCTL_DS_CONF_ERROR = 0x09;
constexpr ScsiResult SCSI_S_OPEN_ERROR = 0x0A;
constexpr ScsiResult SCSI_S_INQUIRY_ERROR = 0x10;
constexpr ScsiResult SCSI_S_LOAD_ERROR = 0x11;
constexpr ScsiResult SCSI_S_LOCATE_ERROR = 0x12;
constexpr ScsiResult SCSI_S_READ_ERROR = 0x13;
constexpr ScsiResult SCSI_S_READPOSITION_ERROR = 0x14;
constexpr ScsiResult SCSI_S_REMOVALALLOW_ERROR = 0x15;
constexpr ScsiResult SCSI_S_REMOVALPREVENT_ERROR = 0x16;
constexpr ScsiResult SCSI_S_REWIND_ERROR = 0x17;
constexpr ScsiResult SCSI_S_REQUESTSENSE_ERROR = 0x18;
constexpr ScsiResult SCSI_S_TESTUNITREADY_ERROR = 0x19;
constexpr ScsiResult SCSI_S_WRITE_ERROR = 0x1A;
constexpr ScsiResult SCSI_S_SPACE_ERROR = 0x1B;
constexpr ScsiResult SCSI_S_LOGSELECT_ERROR = 0x1C;
constexpr ScsiResult SCSI_S_UNLOAD_ERROR = 0x1D;
constexpr ScsiResult SCSI_S_MODESENSE_ERROR = 0x1E;
constexpr ScsiResult SCSI_S_BLOCK_LENGTH_0 = 0x1F;
constexpr ScsiResult SCSI_S_RESET_ERROR = 0x20;
constexpr ScsiResult SCSI_S_RELEASEUNIT_ERROR = 0x21;
constexpr ScsiResult SCSI_S_RESERVEUNIT_ERROR = 0x22;
constexpr ScsiResult SCSI_S_LOGSENSE_ERROR = 0x23;
constexpr ScsiResult SCSI_S_SENDDIAG_ERROR = 0x24;
constexpr ScsiResult SCSI_S_RECEIVEDIAG_ERROR = 0x25;
// One value for two failures: callers cannot tell them apart.
constexpr ScsiResult SCSI_S_UNSUPPORTED_DEVICE_TYPE = 0x26;
constexpr ScsiResult SCSI_S_MODESELECT_ERROR = 0x26;
constexpr ScsiResult SCSI_S_TRANSFERWIDTH_ERROR = 0x27;
constexpr ScsiResult SCSI_S_DSSETFLAG_ERROR = 0x28;
constexpr ScsiResult SCSI_S_DSCLRFLAG_ERROR = 0x29;
constexpr ScsiResult SCSI_S_MALLOC_ERROR = 0x2A;
constexpr ScsiResult SCSI_S_WRITE_LENGTH_0 = 0x2B;
constexpr ScsiResult SCSI_S_READ_LENGTH_0 = 0x2C;
constexpr ScsiResult SCSI_READBLKLIMIT_ERROR = 0x2D;

// Primary codes: the interface's return codes.
constexpr ScsiResult SCSI_S_DSRT_DEVSCSI = 0x30;
constexpr ScsiResult SCSI_S_DSRT_MULT = 0x31;
constexpr ScsiResult SCSI_S_DSRT_CANCEL = 0x32;
constexpr ScsiResult SCSI_S_DSRT_REVCODE = 0x33;
constexpr ScsiResult SCSI_S_DSRT_AGAIN = 0x34;
constexpr ScsiResult SCSI_S_DSRT_HOST = 0x35;
constexpr ScsiResult SCSI_S_DSRT_NOSEL = 0x36;
constexpr ScsiResult SCSI_S_DSRT_SHORT = 0x37;
constexpr ScsiResult SCSI_S_DSRT_OK = 0x38;
constexpr ScsiResult SCSI_S_DSRT_SENSE = 0x39;
constexpr ScsiResult SCSI_S_DSRT_NOSENSE = 0x3A;
constexpr ScsiResult SCSI_S_DSRT_TIMEOUT = 0x3B;
constexpr ScsiResult SCSI_S_DSRT_LONG = 0x3C;
constexpr ScsiResult SCSI_S_DSRT_PROTO = 0x3D;
constexpr ScsiResult SCSI_S_DSRT_EBSY = 0x3E;
constexpr ScsiResult SCSI_S_DSRT_REJECT = 0x3F;
constexpr ScsiResult SCSI_S_DSRT_PARITY = 0x40;
constexpr ScsiResult SCSI_S_DSRT_MEMORY = 0x41;
constexpr ScsiResult SCSI_S_DSRT_CMDO = 0x42;
constexpr ScsiResult SCSI_S_DSRT_STAI = 0x43;
constexpr ScsiResult SCSI_S_DSRT_UNIMPL = 0x44;
constexpr ScsiResult SCSI_S_DSRT_UNKNOWN = 0x45;

// Primary codes: sense key classes (NO SENSE and RECOVERED ERROR give 0).
constexpr ScsiResult SCSI_S_SK_NOT_READY = 0x60;
constexpr ScsiResult SCSI_S_SK_MEDIUM_ERROR = 0x61;
constexpr ScsiResult SCSI_S_SK_HARDWARE_ERROR = 0x62;
constexpr ScsiResult SCSI_S_SK_ILLEGAL_REQUEST = 0x63;
constexpr ScsiResult SCSI_S_SK_UNIT_ATTENTION = 0x64;
constexpr ScsiResult SCSI_S_SK_DATA_PROTECT = 0x65;
constexpr ScsiResult SCSI_S_SK_BLANK_CHECK = 0x66;
constexpr ScsiResult SCSI_S_SK_CMD_ABORT = 0x67;
constexpr ScsiResult SCSI_S_SK_VOLUME_OVERFLOW = 0x68;
constexpr ScsiResult SCSI_S_SK_UNDEFINED = 0x69;

// Additional codes (bits 8-15): status byte classes; the additional sense codes are the
// table's, 0x01 for a pair in no row.
constexpr ScsiResult SCSI_S_AS_ADDN_SENSE_UNDEFINED = 0x0100;
constexpr ScsiResult SCSI_S_AS_FILEMARK_DETECT = 0x0300;
constexpr ScsiResult SCSI_S_SBYTE_APPEND_UNDEFINED = 0x8000;
constexpr ScsiResult SCSI_S_SBYTE_APPEND_OK = 0x8100;
constexpr ScsiResult SCSI_S_SBYTE_APPEND_UNIT_BUSY = 0x8200;
constexpr ScsiResult SCSI_S_SBYTE_APPEND_UNIT_RESERVE = 0x8300;
constexpr ScsiResult SCSI_S_SBYTE_APPEND_CHECK = 0x8400;

// Device result codes (bits 16-23) the library tests for.
constexpr ScsiResult SCSI_S_RC_12_RESERVE_CODE_NO_INFO = 0x120000;

constexpr ScsiResult ScsiPrimary(ScsiResult r) { return r & 0xFF; }
constexpr ScsiResult ScsiAdditional(ScsiResult r) { return r & 0xFF00; }
constexpr ScsiResult ScsiDeviceCode(ScsiResult r) { return r & 0xFF0000; }

// A row of the additional-sense table; an ASCQ of -1 matches any qualifier.
struct ScsiAddnSenseRow {
  int asc;
  int ascq;
  uint8_t code;
};
constexpr int ScsiAddnSenseRows = 107;
extern const ScsiAddnSenseRow ScsiAddnSenseData[ScsiAddnSenseRows];

// Inclusive ranges of reserved device result codes, and the device codes with a byte value
// of their own.
struct ScsiCodeRange {
  uint16_t first;
  uint16_t last;
};
extern const ScsiCodeRange ScsiReservedResultCodes[11];
struct ScsiCodePair {
  uint16_t device;
  uint8_t code;
};
extern const ScsiCodePair Scsi16BitTo8BitRC[8];

// The name of every field value, for the error report: primary rows, then additional rows,
// then device result rows, each group in rising value; a row of zeros ends it.
struct ScsiTranslateRow {
  uint32_t mask;
  uint32_t value;
  const char* name;
};
extern const ScsiTranslateRow ScsiStatusTranslateDebug[];

ScsiResult ScsiStatusReturn(int returnCode, int statusByte);
ScsiResult ScsiStatusSbyteAppend(int statusByte);
ScsiResult ScsiStatusSenseKey(int senseKey, int asc, int ascq, unsigned deviceCode);
ScsiResult ScsiStatusSenseAddn(int asc, int ascq);
ScsiResult ScsiStatusResultCode(unsigned deviceCode);
// The result unchanged; a non-zero one is reported through ScsiError.
ScsiResult ScsiStatusIfReturn(ScsiResult result);

// Prints the caller's text and the names of the result's fields on standard output, only
// while ScsiIfDebugEnableFlag is set. The record is not used and may be null. Returns 0.
int ScsiError(const void* record, ScsiResult result, const char* format, ...)
    __attribute__((format(printf, 3, 4)));

// Debug printers kept silent: each prints nothing and returns 0.
int ScsiDebugPrintBlkDescr(const void* data);
int ScsiDebugPrintBlockLimit(const void* data);
int ScsiDebugPrintConfigData(const void* data);
int ScsiDebugPrintDsreq(const void* data);
int ScsiDebugPrintHexBuffer(const void* data, int length);
int ScsiDebugPrintInquiry(const void* data);
int ScsiDebugPrintLogPage(const void* data);
int ScsiDebugPrintModePage(const void* data);
int ScsiDebugPrintModeSense(const void* data);
int ScsiDebugPrintPosition(const void* data);
int ScsiDebugPrintSense(const void* data);
