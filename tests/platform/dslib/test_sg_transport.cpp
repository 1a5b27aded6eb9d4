/*
 * Checks, without hardware, how DsSgSubmit turns a dsreq into an sg_io_hdr_t and turns the
 * statuses that come back into ds_ret, ds_status and byte counts. The fixture points DsSgIoctl at
 * record, which saves the submitted header in the global rec and answers with the values a test
 * has put there. SetUp resets rec, so a test sets its answers in its own body. The last test goes
 * through dsopen instead and checks which requests a real device file refuses.
 */
#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <cstring>
#include <vector>

#include "platform/dslib/dslib.h"
#include "platform/dslib/sg_transport.h"

namespace {

// Stands in for the SG_IO ioctl: keeps the header it was given and answers with the
// statuses the test sets.
struct Recorder {
  sg_io_hdr_t seen;
  // Copied byte by byte, because the saved header holds only a pointer to the caller's command
  // buffer.
  std::vector<uint8_t> cdb;
  int calls = 0;
  // A negative value makes record fail before it fills in any status.
  int result = 0;
  unsigned char status = 0;
  unsigned short host = 0, driver = 0;
  int resid = 0;
  // Only the length is reported; record writes no sense bytes.
  unsigned char senseWritten = 0;
};
Recorder rec;

int record(int, unsigned long request, sg_io_hdr_t* h) {
  EXPECT_EQ(request, static_cast<unsigned long>(SG_IO));
  ++rec.calls;
  // Saved before the answers are filled in, so seen shows the header as it was submitted, also
  // when the call then fails.
  rec.seen = *h;
  rec.cdb.assign(h->cmdp, h->cmdp + h->cmd_len);
  if (rec.result < 0) return -1;
  h->status = rec.status;
  h->host_status = rec.host;
  h->driver_status = rec.driver;
  h->resid = rec.resid;
  h->sb_len_wr = rec.senseWritten;
  return 0;
}

class SgTransport : public ::testing::Test {
 protected:
  void SetUp() override {
    rec = Recorder{};
    DsSgIoctl = record;
    // Any open descriptor will do, since record ignores it.
    fd_ = ::open("/dev/null", O_RDWR);
    request_.ds_cmdbuf = command_;
    request_.ds_sensebuf = sense_;
    request_.ds_senselen = sizeof sense_;
  }
  void TearDown() override { ::close(fd_); }

  int fd_ = -1;
  dsreq request_;
  uint8_t command_[DsCommandBytes] = {};
  uint8_t sense_[DsSenseBytes] = {};
};

TEST_F(SgTransport, TheHeaderFollowsTheRequest) {
  uint8_t data[16384];
  struct Case {
    const char* name;
    uint32_t flags;
    uint8_t* data;
    uint32_t length;
    // The last case sets DSRQ_READ but has no buffer and length 0, and must still give
    // SG_DXFER_NONE: the flag alone does not decide the direction.
    int direction;
  } cases[] = {
      {"read of 16384", DSRQ_READ | DSRQ_SENSE, data, 16384, SG_DXFER_FROM_DEV},
      {"write of 8192", DSRQ_WRITE | DSRQ_SENSE, data, 8192, SG_DXFER_TO_DEV},
      {"no data", DSRQ_READ | DSRQ_SENSE, nullptr, 0, SG_DXFER_NONE},
  };
  for (const auto& c : cases) {
    fillg1cmd(&request_, command_, 0x2B, 0, 0, 0, 1, 0x11, 0x70, 0, 0, 0);
    filldsreq(&request_, c.data, c.length, c.flags);
    // Set after filldsreq because refilling a request puts the default back: the submission after
    // the loop leaves ds_time alone and expects DsDefaultTimeout, not 180000.
    request_.ds_time = 180000;
    ASSERT_EQ(DsSgSubmit(fd_, &request_), 0) << c.name;
    EXPECT_EQ(rec.seen.interface_id, 'S') << c.name;
    EXPECT_EQ(rec.cdb, (std::vector<uint8_t>{0x2B, 0, 0, 0, 1, 0x11, 0x70, 0, 0, 0})) << c.name;
    EXPECT_EQ(rec.seen.dxfer_direction, c.direction) << c.name;
    EXPECT_EQ(rec.seen.dxfer_len, c.length) << c.name;
    EXPECT_EQ(rec.seen.dxferp, static_cast<void*>(c.data)) << c.name;
    EXPECT_EQ(rec.seen.timeout, 180000u) << c.name;
    // The caller's own sense buffer is handed over, not an intermediate one.
    EXPECT_EQ(rec.seen.sbp, sense_) << c.name;
    EXPECT_EQ(rec.seen.mx_sb_len, DsSenseBytes) << c.name;
  }
  // Without the sense flag no sense buffer is offered.
  fillg0cmd(&request_, command_, 0, 0, 0, 0, 0, 0);
  filldsreq(&request_, nullptr, 0, DSRQ_READ);
  ASSERT_EQ(DsSgSubmit(fd_, &request_), 0);
  EXPECT_EQ(rec.seen.mx_sb_len, 0);
  EXPECT_EQ(rec.seen.timeout, DsDefaultTimeout);
}

TEST_F(SgTransport, StatusesMapToReturnCodes) {
  // The byte count is the length less the residue: 8192 - 192 = 8000 for the short read. A target
  // that answers busy is no transport error, so ds_ret stays 0 and ds_status tells; a host or
  // driver failure does the reverse, with STA_NONE as status. Driver status 0x08 only announces
  // sense data and must not count as a failure.
  struct Case {
    const char* name;
    unsigned char status;
    unsigned short host, driver;
    int resid;
    unsigned char sense;
    uint8_t ret, statusByte;
    uint32_t datasent;
  } cases[] = {
      {"good", 0x00, 0, 0, 0, 0, 0, STA_GOOD, 8192},
      {"good, short", 0x00, 0, 0, 192, 0, DSRT_SHORT, STA_GOOD, 8000},
      {"check with sense", 0x02, 0, 0x08, 8192, 18, DSRT_SENSE, STA_CHECK, 0},
      {"check without sense", 0x02, 0, 0, 0, 0, DSRT_NOSENSE, STA_CHECK, 8192},
      {"busy", 0x08, 0, 0, 8192, 0, 0, STA_BUSY, 0},
      {"no target", 0x00, 0x01, 0, 8192, 0, DSRT_NOSEL, STA_NONE, 0},
      {"bad target", 0x00, 0x04, 0, 8192, 0, DSRT_NOSEL, STA_NONE, 0},
      {"bus busy", 0x00, 0x02, 0, 8192, 0, DSRT_EBSY, STA_NONE, 0},
      {"host time-out", 0x00, 0x03, 0, 8192, 0, DSRT_TIMEOUT, STA_NONE, 0},
      {"aborted", 0x00, 0x05, 0, 8192, 0, DSRT_CANCEL, STA_NONE, 0},
      {"parity", 0x00, 0x06, 0, 8192, 0, DSRT_PARITY, STA_NONE, 0},
      {"host error", 0x00, 0x07, 0, 8192, 0, DSRT_HOST, STA_NONE, 0},
      {"requeue", 0x00, 0x0D, 0, 8192, 0, DSRT_AGAIN, STA_NONE, 0},
      {"driver time-out", 0x00, 0, 0x06, 8192, 0, DSRT_TIMEOUT, STA_NONE, 0},
      {"driver busy", 0x00, 0, 0x01, 8192, 0, DSRT_AGAIN, STA_NONE, 0},
      {"driver hard error", 0x00, 0, 0x07, 8192, 0, DSRT_HOST, STA_NONE, 0},
  };
  // Left unset, as record moves no data and only the size matters.
  uint8_t data[8192];
  for (const auto& c : cases) {
    rec.status = c.status;
    rec.host = c.host;
    rec.driver = c.driver;
    rec.resid = c.resid;
    rec.senseWritten = c.sense;
    fillg0cmd(&request_, command_, 0x08, 1, 0, 0, 1, 0);
    filldsreq(&request_, data, sizeof data, DSRQ_READ | DSRQ_SENSE);
    ASSERT_EQ(DsSgSubmit(fd_, &request_), 0) << c.name;
    EXPECT_EQ(request_.ds_ret, c.ret) << c.name;
    EXPECT_EQ(request_.ds_status, c.statusByte) << c.name;
    EXPECT_EQ(request_.ds_datasent, c.datasent) << c.name;
    EXPECT_EQ(request_.ds_sensesent, c.sense) << c.name;
  }
  // A failed ioctl is the one outcome here reported by the return value; in the rows above
  // DsSgSubmit returns 0 and the result is in ds_ret.
  rec.result = -1;
  EXPECT_EQ(DsSgSubmit(fd_, &request_), -1);
}

TEST(Dslib, RealDevicesHaveNoFlagOrConfigurationRequests) {
  // /dev/null stands for a device file: the generic driver has neither request.
  dsreq* r = dsopen("/dev/null", 0);
  ASSERT_NE(r, nullptr);
  uint32_t flags = 1;
  uint8_t conf[DsConfigBytes];
  EXPECT_EQ(dsioctl(dsgetfd(r), DS_SET, &flags), -1);
  EXPECT_EQ(dsioctl(dsgetfd(r), DS_CLEAR, &flags), -1);
  EXPECT_EQ(dsioctl(dsgetfd(r), DS_CONF, conf), -1);
  dsclose(r);
  // A path that cannot be opened gives null, so there is no request to close.
  EXPECT_EQ(dsopen("/nonexistent/sg0", 0), nullptr);
}

}  // namespace
