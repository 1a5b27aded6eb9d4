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
}

}  // namespace
