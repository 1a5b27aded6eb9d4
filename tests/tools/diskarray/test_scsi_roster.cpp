/*
 * Runs the disk roster two ways: as a separate program, whose output and exit status are compared,
 * and in this process through scaninvent, where the commands reaching a simulated disk can be read
 * back. The host's adapters and disks come from environment variables: one lists adapter and
 * target pairs or names a sysfs root, the other describes the device nodes. A scan joins the two,
 * so a test has to name the same disk in both. Expected text is either spelled out here or read
 * from golden files with the host's name filled in.
 */
#include "tools/diskarray/scsi_roster.h"

#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "array_fixture.h"
#include "platform/dslib/dslib_sim.h"

namespace {

// The inventory of the roster tests: disks at adapter 1 (one not ready, one a tape by its
// inquiry, one silent, one that never starts, one without a device), a tape on adapter 1 and
// a disk at adapter 2.
const std::vector<std::pair<std::string, std::string>> kHost = {
    {"ZELKO_INVENT_SCSI", "1:0;1:1;1:2;1:3;1:4:tape;1:5;1:6;1:7;2:3"},
    {"ZELKO_DSLIB_DISKS",
     "/dev/scsi/sc1d0l0=ZEVEZA  |FS-9000 FRAME   |0102|A1B2C3D4;"
     "/dev/scsi/sc1d1l0=SLOWCO|SPINNER|7|SN1|notready;"
     "/dev/scsi/sc1d2l0=TAPECO|STREAMER|1|T|peripheral=1;"
     "/dev/scsi/sc1d3l0=DARK|DISK|1|D|silent;"
     "/dev/scsi/sc1d4l0=TAPECO|QIC|1|Q;"
     "/dev/scsi/sc1d5l0=STUCK|DISK|1|S|unstartable;"
     "/dev/scsi/sc1d7l0=LONGVENDOR|A PRODUCT THAT IS TOO LONG|REVISION|SERIAL-NUMBER;"
     "/dev/scsi/sc2d3l0=OTHER|DISK|9|Z"}};

// The array is zeroed and its last byte withheld from gethostname, so a name that is cut short
// still ends in a null.
std::string hostName() {
  char host[1000] = {};
  gethostname(host, sizeof host - 1);
  return host;
}

// Replaces the first @HOST@ mark, not later ones. A golden file that cannot be opened reads as
// empty text, so the comparison fails rather than the read.
std::string golden(const char* name) {
  std::ifstream in(ZELKO_SOURCE_PATH("/tests/tools/diskarray/golden/") + std::string(name));
  std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  const std::string mark = "@HOST@";
  if (auto at = text.find(mark); at != std::string::npos) text.replace(at, mark.size(), hostName());
  return text;
}

class ScsiRosterTest : public ArrayFixture {};

TEST_F(ScsiRosterTest, TheRosterListsTheReadyDisksOfTheAdaptersNamed) {
  const std::string summary = "Summary of disks on " + hostName() + "\n";
  // Fields are padded with blanks to fixed widths: vendor 8, product 16, revision 4, serial number
  // 8. "OTHER" therefore gets three blanks and "Z" seven.
  const std::string adapter2 = "Adapter 2 target 3\tOTHER   \tDISK            \tRevision 9   \tS/N Z       \n";
  const struct {
    const char* name;
    std::vector<std::string> args;
    std::string out;  // empty: the golden
  } cases[] = {
      {"every adapter", {}, ""},
      {"adapter 2 twice", {"2", "2"}, summary + adapter2 + adapter2},
      {"an adapter the host lacks", {"7"}, summary},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Without arguments the tool lists the adapters of the whole inventory. An adapter with no
    // disks is no error: the heading is printed and the status is 0.
    ToolRun r = RunTool(SCSI_ROSTER, c.args, dir, kHost);
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, c.out.empty() ? golden("roster.stdout") : c.out);
    if (c.out.empty()) {
      EXPECT_EQ(r.err, golden("roster.stderr"));
    }
  }
  // Adapter 1 twice lists its disks twice, in the inventory's order.
  ToolRun once = RunTool(SCSI_ROSTER, {"1"}, dir, kHost), twice = RunTool(SCSI_ROSTER, {"1", "1"}, dir, kHost);
  // Cutting off the heading leaves the disk lines. They must not be empty, or the doubled
  // comparison below would hold for a tool that lists nothing.
  std::string lines = once.out.substr(summary.size());
  EXPECT_NE(lines, "");
  EXPECT_EQ(twice.out, summary + lines + lines);
}

TEST_F(ScsiRosterTest, DisksAtOneTargetOnTwoChannelsAreEachProbedThroughTheirOwnDevice) {
  const std::string root = dir + "/scsi_disk";
  // The sysfs name is host:channel:target:lun, so these two differ in the channel alone. Both
  // print as adapter 0 target 1, and the product and serial number show which sg device was asked.
  for (const char* disk : {"0:0:1:0/device/scsi_generic/sg1", "0:1:1:0/device/scsi_generic/sg2"})
    std::filesystem::create_directories(root + "/" + disk);
  ToolRun r = RunTool(SCSI_ROSTER, {}, dir,
                      {{"ZELKO_INVENT_SYSFS", root},
                       {"ZELKO_DSLIB_DISKS", "/dev/sg1=ACME|DISK-A|1|SN-CH0;/dev/sg2=ACME|DISK-B|1|SN-CH1"}});
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out, "Summary of disks on " + hostName() +
                       "\n"
                       "Adapter 0 target 1\tACME    \tDISK-A          \tRevision 1   \tS/N SN-CH0  \n"
                       "Adapter 0 target 1\tACME    \tDISK-B          \tRevision 1   \tS/N SN-CH1  \n");
  EXPECT_EQ(r.err, "");
}

TEST_F(ScsiRosterTest, OnlyTheSuperuserRunsTheRoster) {
  pid_t pid = fork();
  if (pid == 0) {
    // Real, effective and saved ids are all changed, so the program started below cannot take root
    // back. The exit codes 99, 98 and 127 tell a failed set-up step from the tool's own 44.
    if (setresuid(65534, 65534, 65534) != 0) _exit(99);
    if (!freopen("/dev/null", "w", stderr)) _exit(98);
    execl(SCSI_ROSTER, "scsi-roster", static_cast<char*>(nullptr));
    // Reached when execl fails. _exit ends the child without running the exit handlers it
    // inherited from the test program.
    _exit(127);
  }
  int status = 0;
  waitpid(pid, &status, 0);
  ASSERT_TRUE(WIFEXITED(status));
  if (WEXITSTATUS(status) == 99) GTEST_SKIP() << "the test cannot give up root";
  EXPECT_EQ(WEXITSTATUS(status), 44);
}

// The commands a simulated disk was sent, by opcode, with the start command's bytes and time-out.
TEST_F(ScsiRosterTest, AProbeClearsSenseInquiresAndStartsADiskThatIsNotReady) {
  // Opcodes are 0x03 request sense, 0x12 inquiry, 0x00 test unit ready and 0x1B start unit. A disk
  // that is not ready is started, has its sense cleared, is tested again and, if ready now, is
  // asked for its inquiry data anew. The unstartable disk ends at that second test, so its list
  // lacks the last 0x12.
  const struct {
    const char* name;
    const char* description;
    std::vector<int> opcodes;
    bool listed;
    std::string err;
  } cases[] = {
      {"a ready disk", "V|P|R|S", {0x03, 0x12, 0x12, 0x00}, true, ""},
      {"a disk not ready", "V|P|R|S|notready", {0x03, 0x12, 0x12, 0x00, 0x1B, 0x03, 0x00, 0x12}, true, ""},
      {"a disk that does not start", "V|P|R|S|unstartable", {0x03, 0x12, 0x12, 0x00, 0x1B, 0x03, 0x00}, false,
       "Adapter 3, target 4 failed to become ready.\n"},
      {"a disk that starts and then answers no inquiry", "V|P|R|S|mutestart",
       {0x03, 0x12, 0x12, 0x00, 0x1B, 0x03, 0x00, 0x12}, false,
       "Adapter 3, target 4 failed to return inquiry data after starting up\n"},
      {"a silent disk: sense twice", "V|P|R|S|silent", {0x03, 0x03}, false, ""},
      {"another device type", "V|P|R|S|peripheral=0x7f", {0x03, 0x12, 0x12}, false, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // This pointer keeps the disk and its command log alive after the device is unregistered.
    std::shared_ptr<DsSimDisk> disk = DsSimDisk::FromDescription(c.description);
    ASSERT_TRUE(disk);
    DsSimRegister("/dev/scsi/sc3d4l0", disk);
    setenv("ZELKO_INVENT_SCSI", "3:4", 1);
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    // The scan is called in this process because the command log lives in this process's memory.
    EXPECT_EQ(scaninvent(show_entry, nullptr), 0);
    std::string err = testing::internal::GetCapturedStderr();
    std::string out = testing::internal::GetCapturedStdout();
    unsetenv("ZELKO_INVENT_SCSI");
    DsSimUnregister("/dev/scsi/sc3d4l0");
    std::vector<int> opcodes;
    for (const DsSimCommand& command : disk->commands()) {
      opcodes.push_back(command.cdb[0]);
      if (command.cdb[0] == 0x03) {
        EXPECT_EQ(command.dataLength, 32u);
      }
      if (command.cdb[0] == 0x12) {
        EXPECT_EQ(command.cdb[4], 96);
      }
      if (command.cdb[0] == 0x1B) {
        // Byte 4 holds the start bit. The immediate bit in byte 1 is clear, so the command answers
        // when the start has finished, not when it has been accepted.
        EXPECT_EQ(command.cdb, (std::vector<uint8_t>{0x1B, 0, 0, 0, 1, 0}));
        EXPECT_EQ(command.timeout, 30000u);
        EXPECT_EQ(command.dataLength, 0u);
      }
    }
    EXPECT_EQ(opcodes, c.opcodes);
    EXPECT_EQ(out, c.listed ? "Adapter 3 target 4\tV       \tP               \tRevision R   \tS/N S       \n" : "");
    EXPECT_EQ(err, c.err);
  }
}

}  // namespace
