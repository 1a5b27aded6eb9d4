#include "tools/diskarray/vrx_disk_util.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "array_fixture.h"
#include "tests/support/vrx_pattern.h"

namespace {

constexpr int kDataDisks = 4;

// Six disks at adapter 1, targets 0 to 5; partition 1 stripes over disks 0-3 with parity on
// disk 4; disk 5 is the spare. Disk 6 (adapter 1, target 2, lun 3) shares a target with disk 2.
std::string arrayText(int stripes, const std::string& extra = "") {
  std::string text = "disks 7\n";
  for (int d = 0; d < 6; ++d) text += "disk " + std::to_string(d) + " 1 " + std::to_string(d) + " 0\n";
  text += "disk 6 1 2 3\n";
  text += "partition 1 length " + std::to_string(stripes * kDataDisks) + " offset 0 bandwidth 10 data 0 1 2 3 parity 4\n";
  return text + "log requests\n" + extra;
}

class HealToolsTest : public ArrayFixture {
 protected:
  // The array with a pattern written through the driver, so that its parity holds.
  void makeArray(int stripes, const std::string& extra = "") {
    writeArray(arrayText(stripes));
    ASSERT_TRUE(VrxWritePattern("/dev/vrx01", stripes, kDataDisks));
    std::filesystem::remove(dir + "/requests");
    if (!extra.empty()) writeArray(arrayText(stripes, extra));
  }
  void zeroDisk(int disk) const {
    std::string path = dir + "/disk" + std::to_string(disk);
    auto size = std::filesystem::file_size(path);
    std::ofstream(path, std::ios::binary | std::ios::trunc) << std::string(size, '\0');
  }
  ToolRun arraymend(const std::vector<std::string>& args, rlim_t openFiles = 0) {
    return RunTool(ARRAYMEND, args, dir, {}, openFiles);
  }
  ToolRun diskstate(const std::vector<std::string>& args) { return RunTool(DISKSTATE, args, dir); }
  // The disk-state lines of array.cfg.
  std::string states() const {
    std::string cfg = readFile("array.cfg"), out;
    std::istringstream lines(cfg);
    for (std::string line; std::getline(lines, line);)
      if (line.rfind("sick ", 0) == 0 || line.rfind("dead ", 0) == 0) out += line + "\n";
    return out;
  }
};

const char* kMendUsage = "arraymend -d device -h bad_adapter,bad_target -n new_adapter,new_target[,lun]\n ";
const char* kStateUsage = "diskstate -d device -s disk_state -n adapter,target[,lun] \n";

TEST_F(HealToolsTest, HealRebuildsTheReplacedDiskInStepsOfOneHundredStripes) {
  const struct {
    const char* name;
    int stripes;
    std::vector<std::string> args;
    int failed;  // the disk file replaced by zeros
    std::string requests;
    int remaining;  // the stripes of the last step
  } cases[] = {
      {"100 stripes in one step", 100, {"-d", "/dev/vrx01", "-h", "1,2", "-n", "1,5"}, 2,
       "read stripe 0 interval 100 chunks 1\n", 100},
      {"200 stripes", 200, {"-d", "/dev/vrx01", "-h", "1,2", "-n", "1,5"}, 2,
       "read stripe 0 interval 100 chunks 1\nread stripe 100 interval 100 chunks 1\n", 100},
      {"250 stripes, the parity disk, with a log", 250, {"-l", "x", "-h", "1,4,0", "-n", "1,5", "-d", "/dev/vrx01"}, 4,
       "read stripe 0 interval 100 chunks 1\nread stripe 100 interval 100 chunks 1\n"
       "read stripe 200 interval 50 chunks 1\n",
       50},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    makeArray(c.stripes);
    std::string disk = "disk" + std::to_string(c.failed);
    std::string original = readFile(disk);
    zeroDisk(c.failed);
    ASSERT_NE(readFile(disk), original);
    ToolRun r = arraymend(c.args);
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(readFile(disk), original) << "the rebuilt disk differs";
    EXPECT_EQ(readFile("requests"), c.requests);
    EXPECT_NE(r.err.find("\nremaining stripes = " + std::to_string(c.remaining) + "\n"), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("Mark Disk SICK successful\n"), std::string::npos);
    EXPECT_NE(r.err.find("Mark Disk successful\nDisk heal successful\n"), std::string::npos);
    EXPECT_NE(r.err.find(" main() arraymend FINISH\n"), std::string::npos) << r.err;
    // The configuration before the swap was printed; after it the spare holds the failed place.
    EXPECT_NE(r.err.find("\t\t [5] adapter:1 target:5 lun:0 ,\n"), std::string::npos);
    std::string cfg = readFile("array.cfg");
    EXPECT_NE(cfg.find("disk " + std::to_string(c.failed) + " 1 5 0\n"), std::string::npos) << cfg;
    EXPECT_NE(cfg.find("disk 5 1 " + std::to_string(c.failed) + " 0\n"), std::string::npos) << cfg;
    EXPECT_EQ(states(), "") << "the new disk is well again";
  }
}

TEST_F(HealToolsTest, ArraymendRefusesAndReportsFailures) {
  const struct {
    const char* name;
    std::string extra;
    std::vector<std::string> args;
    int status;
    std::vector<std::string> err;  // texts the error output holds
    rlim_t openFiles = 0;
  } cases[] = {
      {"-h without a comma is not counted", "", {"-d", "/dev/vrx01", "-h", "4", "-n", "1,5"}, 1,
       {std::string("expected value for ADAPTER\n") + kMendUsage}},
      {"-n without a target", "", {"-d", "/dev/vrx01", "-h", "1,2", "-n", "1,"}, 1,
       {std::string("expected value for TARGET\n") + kMendUsage}},
      {"no device", "", {"-h", "1,2", "-n", "1,5", "-x"}, 1, {kMendUsage}},
      {"-h twice in place of -n", "", {"-d", "/dev/vrx01", "-h", "1,2", "-h", "1,5"}, 1, {kMendUsage}},
      {"a target that is not a number", "", {"-d", "/dev/vrx01", "-h", "1,2", "-n", "1,x"}, 1,
       {std::string("expected value for TARGET\n") + kMendUsage}},
      {"an adapter with more after its digits", "", {"-d", "/dev/vrx01", "-h", "1a,2", "-n", "1,5"}, 1,
       {std::string("expected value for ADAPTER\n") + kMendUsage}},
      {"a device without a partition", "", {"-d", "/dev/vrx07", "-h", "1,2", "-n", "1,5"}, 1, {}},
      {"the new disk not configured", "", {"-d", "/dev/vrx01", "-h", "1,2", "-n", "1,9"}, 1,
       {"This disk is not found in the config, adapter = 1, target = 9, lun = 0\n"}},
      {"the failed disk not configured", "", {"-d", "/dev/vrx01", "-h", "2,2", "-n", "1,5"}, 1,
       {"This disk is not found in the config, adapter = 2, target = 2, lun = 0\n"}},
      {"the second open fails", "", {"-d", "/dev/vrx01", "-h", "1,2", "-n", "1,5"}, 5, {"Unable to open device.\n"},
       14},
      {"the configuration does not read", "fail VRX_GET_CONFIG\n", {"-d", "/dev/vrx01", "-h", "1,2", "-n", "1,5"}, 255,
       {"[vrx_array_alloc] error in VRX_GET_CONFIG probe: Input/output error\n",
        "arraymend 309 vrx_config_alloc: Input/output error\n"}},
      {"the configuration is refused", "fail VRX_SET_CONFIG\n", {"-d", "/dev/vrx01", "-h", "1,2", "-n", "1,5"}, 255,
       {"[heal] error in VRX_SET_CONFIG: Input/output error\nerror string: \n"}},
      {"the well mark fails", "fail VRX_WELL_DISK\n", {"-d", "/dev/vrx01", "-h", "1,2", "-n", "1,5"}, 1,
       {"[mark disk] error in VRX_WELL_DISK: Input/output error\nERROR: Mark Disk was unsuccessful!\n"}},
      {"the sick mark fails", "fail VRX_SICK_DISK\n", {"-d", "/dev/vrx01", "-h", "1,2", "-n", "1,5"}, 1,
       {"ERROR: Mark Disk SICK was unsuccessful!\n", "Mark Disk successful\n"}},
      {"a read is refused", "fail VRX_QUEUE_OP\n", {"-d", "/dev/vrx01", "-h", "1,2", "-n", "1,5"}, 1,
       {"ERROR: error returned by vrx_lib_read call for\ngroup = 0\nstripe = 0\ninterval = 100\n"}},
      {"a read fails in the driver", "dead 3\n", {"-d", "/dev/vrx01", "-h", "1,2", "-n", "1,5"}, 1,
       {"vrx_lib 196 ioctl(...VRX_WAIT...): Input/output error\n"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    makeArray(200, c.extra);
    ToolRun r = arraymend(c.args, c.openFiles);
    EXPECT_EQ(r.status, c.status) << r.err;
    for (const std::string& text : c.err) EXPECT_NE(r.err.find(text), std::string::npos) << text << "\nin:\n" << r.err;
    EXPECT_EQ(r.err.find("Disk heal successful"), std::string::npos) << r.err;
    EXPECT_EQ(r.err.find("FINISH"), std::string::npos);
  }
}

TEST_F(HealToolsTest, DiskstateMarksOneDiskAndRefusesUsage) {
  const struct {
    const char* name;
    std::string extra;
    std::vector<std::string> args;
    int status;
    std::string states;
    std::vector<std::string> err;
  } cases[] = {
      {"sick", "", {"-d", "/dev/vrx01", "-s", "SICK", "-n", "1,2"}, 0, "sick 2\n",
       {"\t\t [6] adapter:1 target:2 lun:3 ,\n\t npartitions = 1 ,\n};\n\nMark Disk successful\nmain() diskstate FINISH\n"}},
      {"an explicit lun 0", "", {"-n", "1,2,0", "-s", "DEAD", "-d", "/dev/vrx01"}, 0, "dead 2\n", {}},
      {"lun 3", "", {"-d", "/dev/vrx01", "-s", "SICK", "-n", "1,2,3"}, 0, "sick 6\n", {}},
      {"well again", "sick 2\n", {"-d", "/dev/vrx01", "-s", "WELL", "-n", "1,2"}, 0, "", {}},
      {"four counted options", "", {"-d", "/dev/vrx01", "-d", "/dev/vrx01", "-s", "SICK", "-n", "1,2"}, 1, "",
       {kStateUsage}},
      {"a rejected disk is not counted", "", {"-d", "/dev/vrx01", "-s", "SICK", "-n", "1"}, 1, "",
       {std::string("expected value for ADAPTER\n") + kStateUsage}},
      {"-s twice in place of -n", "", {"-d", "/dev/vrx01", "-s", "DEAD", "-s", "DEAD"}, 1, "", {kStateUsage}},
      {"a lun that is not a number", "", {"-d", "/dev/vrx01", "-s", "DEAD", "-n", "1,2,z"}, 1, "",
       {std::string("expected value for LUN\n") + kStateUsage}},
      {"no such state", "", {"-d", "/dev/vrx01", "-s", "ILL", "-n", "1,2"}, 1, "", {kStateUsage}},
      {"a disk not configured", "", {"-d", "/dev/vrx01", "-s", "SICK", "-n", "1,2,1"}, 1, "",
       {"This disk is not found in the config, adapter = 1, target = 2, lun = 1\nERROR: Mark Disk was unsuccessful!\n"}},
      {"the dead request fails", "fail VRX_DEAD_DISK\n", {"-d", "/dev/vrx01", "-s", "DEAD", "-n", "1,2"}, 1, "",
       {"[mark disk] error in VRX_DEAD_DISK: Input/output error\nERROR: Mark Disk was unsuccessful!\n"}},
      {"no such device", "", {"-d", "/dev/vrx", "-s", "SICK", "-n", "1,2"}, 1, "", {"Unable to open device.\n"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    writeArray(arrayText(100, c.extra));
    ToolRun r = diskstate(c.args);
    EXPECT_EQ(r.status, c.status) << r.err;
    EXPECT_EQ(states(), c.states);
    for (const std::string& text : c.err) EXPECT_NE(r.err.find(text), std::string::npos) << text << "\nin:\n" << r.err;
  }
}

TEST_F(HealToolsTest, AnArrayWithoutDisksIsNotConfigured) {
  ToolRun r = diskstate({"-d", "/dev/vrx01", "-s", "SICK", "-n", "1,2"});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err,
            "struct vrx_disk { \n\t ndisks = 0 ,\n\t npartitions = 0 ,\n};\n\n"
            "This device /dev/vrx01 has not been configured\nERROR: Mark Disk was unsuccessful!\n"
            "main() diskstate FINISH\n");
}

TEST_F(HealToolsTest, TheConfigurationIsReadWithItsLists) {
  writeArray(arrayText(100) + "partition 2 length 40 offset 400 data 5 6\n");
  int fd = vrx_device_open("/dev/vrx01", O_RDWR);
  ASSERT_GE(fd, 0);
  vrx_config* dc = vrx_config_alloc(fd);
  ASSERT_NE(dc, nullptr);
  EXPECT_EQ(dc->ndisks, 7);
  ASSERT_EQ(dc->npartitions, 2);
  EXPECT_EQ(VrxFindDisk(*dc, vrx_disk{1, 2, 3, {}}), 6);
  EXPECT_EQ(VrxFindDisk(*dc, vrx_disk{1, 2, 1, {}}), -1);
  const vrx_part& p = dc->partitions[0];
  EXPECT_EQ(std::vector<int32_t>(p.datadisks, p.datadisks + p.ndisks), (std::vector<int32_t>{0, 1, 2, 3}));
  EXPECT_EQ(std::vector<int32_t>(p.paritydisks, p.paritydisks + p.ngroups), (std::vector<int32_t>{4}));
  const vrx_part& q = dc->partitions[1];
  EXPECT_EQ(std::vector<int32_t>(q.datadisks, q.datadisks + q.ndisks), (std::vector<int32_t>{5, 6}));
  EXPECT_EQ(q.ngroups, 0);
  EXPECT_EQ(q.paritydisks, nullptr);
  vrx_array_free(&dc);
  EXPECT_EQ(dc, nullptr);
  close(fd);
}

TEST_F(HealToolsTest, MarkRefusesANullDeviceAndAnUnknownCommand) {
  writeArray(arrayText(100));
  const struct {
    const char* name;
    const char* device;
    int command;
    std::string errEnd;
  } cases[] = {
      {"no device", nullptr, MARK_DISK_SICK, "vrx_mark_disk: Bad device pointer\n"},
      {"command 3", "/dev/vrx01", 3, "};\n\nInvalid command given to vrx_mark_disk, command = 3\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    vrx_disk disk{1, 2, 0, {}};
    testing::internal::CaptureStderr();
    int r = vrx_mark_disk(c.device, vrx_mark_disk_cmd(c.command), &disk);
    std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(r, -1);
    ASSERT_GE(err.size(), c.errEnd.size());
    EXPECT_EQ(err.substr(err.size() - c.errEnd.size()), c.errEnd);
    EXPECT_EQ(states(), "");
  }
}

}  // namespace
