#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "platform/dslib/dslib.h"
#include "platform/dslib/dslib_sim.h"

namespace {

TEST(DsSim, TapesNamedInTheEnvironmentAnswerTheirPathsOnly) {
  std::string image = std::string(ZELKO_TEST_TMP) + "/env.img";
  std::string list = "/dev/scsi/a=" + image + ";/dev/scsi/b=" + image + ".b;/dev/scsi/c=";
  ASSERT_EQ(setenv("ZELKO_DSLIB_TAPES", list.c_str(), 1), 0);
  auto a = DsSimFind("/dev/scsi/a");
  ASSERT_NE(a, nullptr);
  EXPECT_EQ(DsSimFind("/dev/scsi/a"), a) << "one target per path, kept";
  EXPECT_NE(DsSimFind("/dev/scsi/b"), nullptr);
  EXPECT_EQ(DsSimFind("/dev/scsi/c"), nullptr) << "no image named";
  EXPECT_EQ(DsSimFind("/dev/scsi"), nullptr);
  EXPECT_EQ(DsSimFind("/dev/scsi/ab"), nullptr);

  // The simulated tape answers through the request entry; it is not ready until loaded.
  dsreq* r = dsopen("/dev/scsi/a", 0);
  ASSERT_NE(r, nullptr);
  EXPECT_EQ(testunitready00(r), STA_CHECK);
  uint8_t cmd[6];
  fillg0cmd(r, cmd, 0x1B, 0, 0, 0, 1, 0);
  filldsreq(r, nullptr, 0, DSRQ_READ | DSRQ_SENSE);
  EXPECT_EQ(doscsireq(dsgetfd(r), r), STA_GOOD);
  EXPECT_EQ(testunitready00(r), STA_GOOD);
  dsclose(r);
  unsetenv("ZELKO_DSLIB_TAPES");
  // The targets found are kept for the process: forgotten, a later run finds them unloaded.
  for (const char* p : {"/dev/scsi/a", "/dev/scsi/b"}) DsSimUnregister(p);
}

TEST(DsSim, RecordersNamedInTheEnvironment) {
  const std::string dir = ZELKO_TEST_TMP;
  ASSERT_EQ(setenv("ZELKO_DSLIB_A66", ("/dev/scsi/r=" + dir + "/r.img,2048").c_str(), 1), 0);
  ASSERT_EQ(setenv("ZELKO_DSLIB_QF", ("/dev/scsi/q=" + dir + "/q.img").c_str(), 1), 0);
  EXPECT_NE(dynamic_cast<DsSimQuickFrame*>(DsSimFind("/dev/scsi/q").get()), nullptr);
  ASSERT_NE(dynamic_cast<DsSimA66*>(DsSimFind("/dev/scsi/r").get()), nullptr);
  dsreq* r = dsopen("/dev/scsi/r", 0);
  ASSERT_NE(r, nullptr);
  uint8_t capacity[8] = {};
  EXPECT_EQ(readcapacity25(r, capacity, 8, 0, 0, 0), STA_GOOD);
  EXPECT_EQ(capacity[6], 0x08) << "the block length chosen: 2048";
  dsclose(r);
  unsetenv("ZELKO_DSLIB_A66");
  unsetenv("ZELKO_DSLIB_QF");
  DsSimUnregister("/dev/scsi/r");
  DsSimUnregister("/dev/scsi/q");
}

}  // namespace
