// The SCSI request library: a request record per open device, the command and request
// fillers, and the request submission of the device interface.
//
// A request is submitted with dsioctl(fd, DS_ENTER, request). On Linux a real device file goes
// to the SCSI generic driver through SG_IO (sg_transport.cpp); a device path registered as a
// simulated target (dslib_sim.h) is answered in process. Return codes (ds_ret) follow the
// device interface's DSRT_ names; the SCSI status byte is ds_status, 0xFF when no status came
// back.
#pragma once

#include <cstdint>
#include <cstddef>

// Request flags.
constexpr uint32_t DSRQ_SENSE = 0x002;  // fetch sense after CHECK CONDITION
constexpr uint32_t DSRQ_DISC = 0x010;   // allow disconnect
constexpr uint32_t DSRQ_SYNC = 0x020;   // synchronous transfer
constexpr uint32_t DSRQ_READ = 0x100;   // data comes in
constexpr uint32_t DSRQ_WRITE = 0x200;  // data goes out

// Return codes.
constexpr uint8_t DSRT_UNIMPL = 0x20;
constexpr uint8_t DSRT_STAI = 0x21;
constexpr uint8_t DSRT_CMDO = 0x22;
constexpr uint8_t DSRT_MEMORY = 0x23;
constexpr uint8_t DSRT_PARITY = 0x24;
constexpr uint8_t DSRT_REJECT = 0x25;
constexpr uint8_t DSRT_EBSY = 0x26;
constexpr uint8_t DSRT_PROTO = 0x27;
constexpr uint8_t DSRT_LONG = 0x30;
constexpr uint8_t DSRT_TIMEOUT = 0x31;
constexpr uint8_t DSRT_NOSENSE = 0x32;
constexpr uint8_t DSRT_SENSE = 0x33;
constexpr uint8_t DSRT_OK = 0x34;
constexpr uint8_t DSRT_SHORT = 0x35;
constexpr uint8_t DSRT_NOSEL = 0x36;
constexpr uint8_t DSRT_HOST = 0x37;
constexpr uint8_t DSRT_AGAIN = 0x43;
constexpr uint8_t DSRT_REVCODE = 0x44;
constexpr uint8_t DSRT_CANCEL = 0x45;
constexpr uint8_t DSRT_MULT = 0x46;
constexpr uint8_t DSRT_DEVSCSI = 0x47;

// SCSI status bytes.
constexpr uint8_t STA_GOOD = 0x00;
constexpr uint8_t STA_CHECK = 0x02;
constexpr uint8_t STA_BUSY = 0x08;
constexpr uint8_t STA_IGOOD = 0x10;
constexpr uint8_t STA_RESERV = 0x18;
constexpr uint8_t STA_CTERM = 0x22;
constexpr uint8_t STA_NONE = 0xFF;

// Device interface requests: enter a request, set and clear device flags, read the
// configuration (20 bytes).
constexpr unsigned long DS_ENTER = 0xC0404465UL;
constexpr unsigned long DS_SET = 0xC004446AUL;
constexpr unsigned long DS_CLEAR = 0xC004446BUL;
constexpr unsigned long DS_CONF = 0xC014446EUL;
constexpr size_t DsConfigBytes = 20;

constexpr size_t DsCommandBytes = 16;
constexpr size_t DsSenseBytes = 64;
constexpr uint32_t DsDefaultTimeout = 10000;  // ms, as filldsreq sets it

struct dsreq {
  uint32_t ds_flags = 0;
  uint32_t ds_time = 0;  // ms
  uint8_t* ds_cmdbuf = nullptr;
  uint8_t ds_cmdlen = 0;
  uint8_t* ds_databuf = nullptr;
  uint32_t ds_datalen = 0;
  uint8_t* ds_sensebuf = nullptr;
  uint8_t ds_senselen = 0;
  uint8_t ds_ret = 0;
  uint8_t ds_status = 0;
  uint8_t ds_msg = 0;
  uint8_t ds_cmdsent = 0;
  uint32_t ds_datasent = 0;
  uint8_t ds_sensesent = 0;
};

// Flags OR-ed into every request that filldsreq fills.
extern uint32_t dsreqflags;
// Non-zero: callers trace their requests on standard error.
extern int dsdebug;

// Opens the device (always read and write: the generic driver refuses writing commands on a
// read-only descriptor, whatever flags asks) and gives a request with command and sense
// buffers of its own; null on failure with errno set.
dsreq* dsopen(const char* path, int flags);
void dsclose(dsreq* request);
// The descriptor a request was opened on.
int dsgetfd(const dsreq* request);

void fillg0cmd(dsreq* request, uint8_t* cmd, uint8_t b0, uint8_t b1, uint8_t b2, uint8_t b3,
               uint8_t b4, uint8_t b5);
void fillg1cmd(dsreq* request, uint8_t* cmd, uint8_t b0, uint8_t b1, uint8_t b2, uint8_t b3,
               uint8_t b4, uint8_t b5, uint8_t b6, uint8_t b7, uint8_t b8, uint8_t b9);
// Data buffer, length and flags (with dsreqflags); time-out DsDefaultTimeout; results cleared.
void filldsreq(dsreq* request, uint8_t* data, uint32_t length, uint32_t flags);

// The device interface's request entry. DS_ENTER submits the request; DS_SET and DS_CLEAR
// take a flag word, DS_CONF a buffer of DsConfigBytes. Returns 0, or -1 with errno.
int dsioctl(int fd, unsigned long request, void* arg);

// Submits a filled request: the status byte, or -1 when the request could not be entered.
int doscsireq(int fd, dsreq* request);
int testunitready00(dsreq* request);
int modeselect15(dsreq* request, uint8_t* data, uint32_t length, int save, int vendor);
int readcapacity25(dsreq* request, uint8_t* data, uint32_t length, uint32_t block, int pmi,
                   int vendor);

// Names for traces: a row with a null name ends each table.
struct DsNameRow {
  int value;
  const char* name;
};
extern const DsNameRow cmdnametab[];
extern const DsNameRow dsrtnametab[];
extern const DsNameRow cmdstatustab[];
extern const DsNameRow sensekeytab[];
// The row's name, or "" when the value has none.
const char* DsName(const DsNameRow* table, int value);
