/*
 * Opens SCSI devices, fills command and request records and submits them, either to the kernel or
 * to a simulated target in this process. dsopen chooses by asking DsSimFind for the path and
 * records a simulated target under its descriptor, so dsioctl can route a request from the number
 * alone. The usual order is a command filler, then filldsreq, then doscsireq, which enters dsioctl
 * and returns the status byte. The maps of open requests and simulated descriptors are shared
 * between threads and used under openLock; the request records have no lock of their own.
 */
#include "platform/dslib/dslib.h"

#include <fcntl.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <map>
#include <memory>
#include <mutex>
#include <string>

#include "platform/dslib/dslib_sim.h"
#include "platform/dslib/sg_transport.h"

uint32_t dsreqflags = 0;
int dsdebug = 0;

namespace {

// What dsopen allocates beside the request: its buffers and descriptor.
struct OpenRequest {
  dsreq request;
  uint8_t command[DsCommandBytes] = {};
  uint8_t sense[DsSenseBytes] = {};
  int fd = -1;
  std::shared_ptr<DsTarget> target;
};

std::mutex openLock;
// Atomic because DsSimStaleRequests reads it without openLock. It counts the requests given to
// dsclose or dsgetfd that are not in the map, null included.
std::atomic<uint64_t> staleRequests{0};
std::map<const dsreq*, std::unique_ptr<OpenRequest>>& opened() {
  static std::map<const dsreq*, std::unique_ptr<OpenRequest>> m;
  return m;
}
// Descriptors of simulated targets: each holds /dev/null open, so the numbers are unique.
std::map<int, std::shared_ptr<DsTarget>>& simulatedFds() {
  static std::map<int, std::shared_ptr<DsTarget>> m;
  return m;
}

// Gives a shared pointer, so a target in the middle of a command outlives a dsclose from another
// thread.
std::shared_ptr<DsTarget> targetOf(int fd) {
  std::lock_guard<std::mutex> g(openLock);
  auto it = simulatedFds().find(fd);
  return it == simulatedFds().end() ? nullptr : it->second;
}

}  // namespace

dsreq* dsopen(const char* path, int /*flags*/) {
  if (!path) {
    errno = EINVAL;
    return nullptr;
  }
  auto open = std::make_unique<OpenRequest>();
  open->target = DsSimFind(path);
  if (open->target) {
    const std::string lock = open->target->lockFile();
    // A target that names a lock file is opened on that file, created if missing, in place of
    // /dev/null.
    open->fd = ::open(lock.empty() ? "/dev/null" : lock.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
  } else {
    open->fd = ::open(path, O_RDWR | O_NONBLOCK | O_CLOEXEC);
  }
  if (open->fd < 0) return nullptr;
  open->request.ds_cmdbuf = open->command;
  open->request.ds_cmdlen = 0;
  open->request.ds_sensebuf = open->sense;
  open->request.ds_senselen = DsSenseBytes;
  // The address is taken before the record's owner moves into the map. The move transfers
  // ownership only, so the address stays good as the map key and for the caller until dsclose.
  dsreq* r = &open->request;
  std::lock_guard<std::mutex> g(openLock);
  if (open->target) simulatedFds()[open->fd] = open->target;
  opened()[r] = std::move(open);
  return r;
}

void dsclose(dsreq* request) {
  std::unique_ptr<OpenRequest> open;
  {
    std::lock_guard<std::mutex> g(openLock);
    auto it = opened().find(request);
    if (it == opened().end()) {
      ++staleRequests;
      return;
    }
    open = std::move(it->second);
    opened().erase(it);
    // Forgotten before the descriptor is closed: once closed, the number can be given out again,
    // and a request on the new descriptor would reach the old target. For a real device this
    // erases nothing.
    simulatedFds().erase(open->fd);
  }
  ::close(open->fd);
}

int dsgetfd(const dsreq* request) {
  std::lock_guard<std::mutex> g(openLock);
  auto it = opened().find(request);
  if (it == opened().end()) {
    ++staleRequests;
    return -1;
  }
  return it->second->fd;
}

uint64_t DsSimStaleRequests() { return staleRequests; }

void fillg0cmd(dsreq* r, uint8_t* cmd, uint8_t b0, uint8_t b1, uint8_t b2, uint8_t b3, uint8_t b4,
               uint8_t b5) {
  // The bytes are gathered first and then copied, so cmd may be the request's own ds_cmdbuf, as
  // the command functions below pass it.
  const uint8_t bytes[6] = {b0, b1, b2, b3, b4, b5};
  std::memcpy(cmd, bytes, 6);
  r->ds_cmdbuf = cmd;
  r->ds_cmdlen = 6;
}

void fillg1cmd(dsreq* r, uint8_t* cmd, uint8_t b0, uint8_t b1, uint8_t b2, uint8_t b3, uint8_t b4,
               uint8_t b5, uint8_t b6, uint8_t b7, uint8_t b8, uint8_t b9) {
  const uint8_t bytes[10] = {b0, b1, b2, b3, b4, b5, b6, b7, b8, b9};
  std::memcpy(cmd, bytes, 10);
  r->ds_cmdbuf = cmd;
  r->ds_cmdlen = 10;
}

void filldsreq(dsreq* r, uint8_t* data, uint32_t length, uint32_t flags) {
  // The command and sense buffers are left as they are, so this may run before or after the
  // command filler.
  r->ds_flags = flags | dsreqflags;
  r->ds_time = DsDefaultTimeout;
  r->ds_databuf = data;
  r->ds_datalen = length;
  r->ds_ret = 0;
  r->ds_status = 0;
  r->ds_msg = 0;
  r->ds_cmdsent = 0;
  r->ds_datasent = 0;
  r->ds_sensesent = 0;
}

int dsioctl(int fd, unsigned long request, void* arg) {
  std::shared_ptr<DsTarget> target = targetOf(fd);
  if (request == DS_ENTER) {
    auto* r = static_cast<dsreq*>(arg);
    // A length from 1 to 16 passes. The check comes before anything reads the opcode in
    // ds_cmdbuf[0].
    if (!r || !r->ds_cmdbuf || r->ds_cmdlen == 0 || r->ds_cmdlen > DsCommandBytes) {
      errno = EINVAL;
      return -1;
    }
    if (!target) return DsSgSubmit(fd, r);
    auto* tape = dynamic_cast<DsSimTape*>(target.get());
    // An injected entry failure is taken before execute, so the tape neither logs nor carries out
    // the command.
    if (tape && tape->takeIoctlFailure(r->ds_cmdbuf[0])) {
      errno = EIO;
      return -1;
    }
    // Entering the request succeeds even when the command fails; the outcome is in ds_status and
    // ds_ret.
    target->execute(*r);
    return 0;
  }
  if (request == DS_SET || request == DS_CLEAR || request == DS_CONF) {
    if (target) return target->control(request, arg);
    // The generic driver has no device flags or configuration record.
    errno = ENOTTY;
    return -1;
  }
  errno = EINVAL;
  return -1;
}

// A status byte is returned as a positive number: 2 for CHECK CONDITION, and 255 when a simulated
// tape times out, with ds_ret telling why. Only a request that could not be entered gives -1.
int doscsireq(int fd, dsreq* r) {
  r->ds_ret = 0;
  r->ds_status = 0;
  if (dsioctl(fd, DS_ENTER, r) < 0) {
    r->ds_ret = DSRT_DEVSCSI;
    return -1;
  }
  return r->ds_status;
}

int testunitready00(dsreq* r) {
  fillg0cmd(r, r->ds_cmdbuf, 0x00, 0, 0, 0, 0, 0);
  filldsreq(r, nullptr, 0, DSRQ_READ | DSRQ_SENSE);
  return doscsireq(dsgetfd(r), r);
}

int modeselect15(dsreq* r, uint8_t* data, uint32_t length, int save, int vendor) {
  // Bit 0x10 marks the list as being in page format and bit 0 asks the device to save it. The
  // vendor bits are the top two of the last byte: vendor 2 gives 0x80.
  fillg0cmd(r, r->ds_cmdbuf, 0x15, uint8_t(0x10 | (save & 1)), 0, 0, uint8_t(length),
            uint8_t((vendor & 3) << 6));
  filldsreq(r, data, length, DSRQ_WRITE | DSRQ_SENSE);
  return doscsireq(dsgetfd(r), r);
}

int readcapacity25(dsreq* r, uint8_t* data, uint32_t length, uint32_t block, int pmi, int vendor) {
  // The block address goes out high byte first: block 0x00012345 fills bytes 2 to 5 with 00 01 23
  // 45.
  fillg1cmd(r, r->ds_cmdbuf, 0x25, 0, uint8_t(block >> 24), uint8_t(block >> 16), uint8_t(block >> 8),
            uint8_t(block), 0, 0, uint8_t(pmi & 1), uint8_t((vendor & 3) << 6));
  filldsreq(r, data, length, DSRQ_READ | DSRQ_SENSE);
  return doscsireq(dsgetfd(r), r);
}

const DsNameRow cmdnametab[] = {
    {0x00, "Test Unit Ready"}, {0x01, "Rewind"},        {0x03, "Request Sense"},
    {0x05, "Read Block Limits"}, {0x08, "Read"},        {0x0A, "Write"},
    {0x10, "Write Filemarks"},   {0x11, "Space"},       {0x12, "Inquiry"},
    {0x15, "Mode Select"},       {0x16, "Reserve Unit"}, {0x17, "Release Unit"},
    {0x1A, "Mode Sense"},        {0x1B, "Load Unload"}, {0x1C, "Receive Diagnostic"},
    {0x1D, "Send Diagnostic"},   {0x1E, "Prevent Allow Removal"}, {0x25, "Read Capacity"},
    {0x28, "Read(10)"},          {0x2A, "Write(10)"},   {0x2B, "Locate"},
    {0x34, "Read Position"},     {0x4C, "Log Select"},  {0x4D, "Log Sense"},
    {0, nullptr}};

// A ds_ret of 0, which a complete simulated transfer leaves, has no row here and so gives "".
const DsNameRow dsrtnametab[] = {
    {DSRT_UNIMPL, "unimplemented"},      {DSRT_STAI, "status in error"},
    {DSRT_CMDO, "command out error"},    {DSRT_MEMORY, "memory error"},
    {DSRT_PARITY, "parity error"},       {DSRT_REJECT, "message rejected"},
    {DSRT_EBSY, "bus busy"},             {DSRT_PROTO, "protocol error"},
    {DSRT_LONG, "data too long"},        {DSRT_TIMEOUT, "timed out"},
    {DSRT_NOSENSE, "no sense gathered"}, {DSRT_SENSE, "sense gathered"},
    {DSRT_OK, "ok"},                     {DSRT_SHORT, "data short"},
    {DSRT_NOSEL, "no selection"},        {DSRT_HOST, "host adapter error"},
    {DSRT_AGAIN, "try again"},           {DSRT_REVCODE, "revision mismatch"},
    {DSRT_CANCEL, "cancelled"},          {DSRT_MULT, "multiple requests"},
    {DSRT_DEVSCSI, "device interface error"}, {0, nullptr}};

const DsNameRow cmdstatustab[] = {
    {STA_GOOD, "good"},           {STA_CHECK, "check condition"}, {STA_BUSY, "busy"},
    {STA_IGOOD, "intermediate"},  {STA_RESERV, "reservation conflict"},
    {STA_CTERM, "command terminated"}, {STA_NONE, "no status"}, {0, nullptr}};

// The keys are the low four bits of sense byte 2. The filemark and end-of-medium bits share that
// byte and must be masked off before a lookup.
const DsNameRow sensekeytab[] = {
    {0x0, "no sense"},        {0x1, "recovered error"}, {0x2, "not ready"},
    {0x3, "medium error"},    {0x4, "hardware error"},  {0x5, "illegal request"},
    {0x6, "unit attention"},  {0x7, "data protect"},    {0x8, "blank check"},
    {0x9, "vendor specific"}, {0xA, "copy aborted"},    {0xB, "aborted command"},
    {0xC, "equal"},           {0xD, "volume overflow"}, {0xE, "miscompare"},
    {0xF, "reserved"},        {0, nullptr}};

const char* DsName(const DsNameRow* table, int value) {
  // Value 0 has a name in some tables, so the end is the null name, not the zero value.
  for (const DsNameRow* row = table; row->name; ++row)
    if (row->value == value) return row->name;
  return "";
}
