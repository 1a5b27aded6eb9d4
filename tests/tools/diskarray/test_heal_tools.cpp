/*
 * Runs the arraymend and diskstate programs on an array that lives as files in the test's
 * directory: array.cfg for the configuration and disk states, one file per disk, and a log of
 * requests. A heal test writes a pattern through the driver so that parity is valid, blanks one
 * disk file, runs the tool, and then compares the disk's bytes, the log, the states and the
 * messages. Failures are provoked by extra statements in array.cfg or by a limit on open files.
 * The last tests call the shared library functions directly, without a tool.
 */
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

// Must agree with the `data 0 1 2 3` list that arrayText writes. One stripe holds one block of 512
// bytes on each data disk, so it has four blocks.
constexpr int kDataDisks = 4;

// Six disks at adapter 1, targets 0 to 5; partition 1 stripes over disks 0-3 with parity on
// disk 4 (or the disks of `parity`), `tail` blocks past its whole stripes; disk 5 is the spare.
// Disk 6 (adapter 1, target 2, lun 3) shares a target with disk 2.
std::string arrayText(int stripes, const std::string& extra = "", int tail = 0, const std::string& parity = "4") {
  std::string text = "disks 7\n";
  for (int d = 0; d < 6; ++d) text += "disk " + std::to_string(d) + " 1 " + std::to_string(d) + " 0\n";
  text += "disk 6 1 2 3\n";
  // The length counts data blocks without parity: 3 stripes with a tail of 2 give 3 * 4 + 2 = 14.
  text += "partition 1 length " + std::to_string(stripes * kDataDisks + tail) +
          " offset 0 bandwidth 10 data 0 1 2 3 parity " + parity + "\n";
  // `log requests` produces the `requests` file that the tests compare. `extra` carries further
  // statements, such as `dead 2` or `fail VRX_SICK_DISK`.
  return text + "log requests\n" + extra;
}

// Fills partition 1 through the driver, so that its parity holds: its whole stripes in runs of
// up to 100, each run a pattern of its own, then the `tail` blocks of its partial last stripe,
// which tail x groups / data disks chunks of one stripe reach.
bool WritePartition(int stripes, int tail, int groups) {
  struct Run {
    int stripe, interval, chunks, blocks;
  };
  std::vector<Run> runs;
  // 250 stripes become runs at 0, 100 and 200 with intervals of 100, 100 and 50, which is 400, 400
  // and 200 blocks.
  for (int s = 0; s < stripes; s += 100) {
    int interval = std::min(100, stripes - s);
    runs.push_back({s, interval, groups, interval * kDataDisks});
  }
  // With a tail of 2 and two groups, 2 * 2 / 4 = 1 chunk reaches both blocks. The division must
  // come out even, or the chunks would not match the size of the buffer.
  if (tail > 0) runs.push_back({stripes, 1, tail * groups / kDataDisks, tail});
  int fd = vrx_device_open("/dev/vrx01", O_RDWR);
  if (fd < 0) return false;
  bool ok = true;
  for (const Run& run : runs) {
    std::vector<unsigned char> bytes(size_t(run.blocks) * 512);
    // i * 13 alone repeats every 256 bytes, which would make all blocks equal. The i / 512 term
    // makes neighbouring blocks differ, and the stripe term separates the runs, so misplaced
    // blocks can be noticed.
    for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<unsigned char>(i * 13 + size_t(run.stripe) * 3 + i / 512);
    vrx_op op{};
    op.opcode = vrx_write_op;
    op.interval = run.interval;
    op.blockoffset = uint32_t(run.stripe);
    op.chunks = uint32_t(run.chunks);
    op.buf = bytes.data();
    // After the first failure the remaining runs are skipped, but the loop still ends normally and
    // the device is closed. The buffer only has to outlive this synchronous call.
    ok = ok && vrx_device_ioctl(fd, VRX_SYNC_OP, &op) == 0;
  }
  close(fd);
  return ok;
}

// Adds the array with valid parity and the two tool runners to the common fixture. The disk files
// are numbered by table index and not by address, which matters once a heal has exchanged two
// addresses.
class HealToolsTest : public ArrayFixture {
 protected:
  // The array with a pattern written through the driver, so that its parity holds, on disk
  // files that hold nothing else.
  void makeArray(int stripes, const std::string& extra = "", int tail = 0, const std::string& parity = "4") {
    for (int d = 0; d < 7; ++d) std::filesystem::remove(dir + "/disk" + std::to_string(d));
    // Written without `extra` first: a dead disk or a failing request in there could spoil the
    // writing of the pattern.
    writeArray(arrayText(stripes, "", tail, parity));
    // Counts the spaces, so the parity disks must be separated by exactly one: "4 5" gives two
    // groups.
    int groups = int(std::count(parity.begin(), parity.end(), ' ')) + 1;
    // A failed assertion leaves only this function; the calling test goes on with its next
    // statement.
    ASSERT_TRUE(WritePartition(stripes, tail, groups));
    // Drops the log of the pattern's own writes, so that the file later holds only what the tool
    // requested.
    std::filesystem::remove(dir + "/requests");
    if (!extra.empty()) writeArray(arrayText(stripes, extra, tail, parity));
  }
  // Puts a blank disk in the place of the old one. The size is taken before the file is truncated,
  // and the zeros fill the same length, so the rebuilt file can be compared with the original as a
  // whole.
  void zeroDisk(int disk) const {
    std::string path = dir + "/disk" + std::to_string(disk);
    auto size = std::filesystem::file_size(path);
    std::ofstream(path, std::ios::binary | std::ios::trunc) << std::string(size, '\0');
  }
  // openFiles is handed to RunTool as a limit for the tool's process; the one case that sets it
  // makes the second open of the device fail.
  ToolRun arraymend(const std::vector<std::string>& args, rlim_t openFiles = 0) {
    return RunTool(ARRAYMEND, args, dir, {}, openFiles);
  }
  ToolRun diskstate(const std::vector<std::string>& args) { return RunTool(DISKSTATE, args, dir); }
  // The disk-state lines of array.cfg.
  std::string states() const {
    // Collects the lines in the order of the file. A well disk has no such line, so an empty
    // result means that no disk is marked.
    std::string cfg = readFile("array.cfg"), out;
    std::istringstream lines(cfg);
    for (std::string line; std::getline(lines, line);)
      if (line.rfind("sick ", 0) == 0 || line.rfind("dead ", 0) == 0) out += line + "\n";
    return out;
  }
};

const char* kMendUsage = "arraymend -d device -h bad_adapter,bad_target -n new_adapter,new_target[,lun]\n ";
const char* kStateUsage = "diskstate -d device -s disk_state -n adapter,target[,lun] \n";

// The tool exchanges the addresses of the failed and the new disk, marks the disk sick, reads the
// partition in steps and marks it well. Only reads appear in the log, and yet the blanked file
// regains its bytes: the driver restores a sick disk's blocks as they are read.
TEST_F(HealToolsTest, HealRebuildsTheReplacedDiskInStepsOfOneHundredStripes) {
  const struct {
    const char* name;
    int stripes;
    std::vector<std::string> args;
    int failed;  // the disk file replaced by zeros
    std::string requests;
    // For 250 stripes this is 50, the size of the third step. A partial last stripe is read
    // separately and does not change the number: with 3 whole stripes and a tail it is still 3.
    int remaining;  // the stripes of the last step
    // Serves as table index as well, because disks 0 to 5 have their own number as target. Healing
    // in place makes it equal to `failed`.
    int fresh = 5;  // the new disk's target
    int tail = 0;   // the partition's blocks past its whole stripes
    std::string parity = "4";
  } cases[] = {
      // First, while the disk files hold only its 100 stripes.
      {"the failed disk rebuilt in place", 100, {"-d", "/dev/vrx01", "-h", "1,2", "-n", "1,2"}, 2,
       "read stripe 0 interval 100 chunks 1\n", 100, 2},
      {"100 stripes in one step", 100, {"-d", "/dev/vrx01", "-h", "1,2", "-n", "1,5"}, 2,
       "read stripe 0 interval 100 chunks 1\n", 100},
      {"200 stripes", 200, {"-d", "/dev/vrx01", "-h", "1,2", "-n", "1,5"}, 2,
       "read stripe 0 interval 100 chunks 1\nread stripe 100 interval 100 chunks 1\n", 100},
      {"250 stripes, the parity disk, with a log", 250, {"-l", "x", "-h", "1,4,0", "-n", "1,5", "-d", "/dev/vrx01"}, 4,
       "read stripe 0 interval 100 chunks 1\nread stripe 100 interval 100 chunks 1\n"
       "read stripe 200 interval 50 chunks 1\n",
       50},
      // Two groups of two data disks: one chunk of the last stripe reaches its two blocks.
      {"a partial last stripe, two parity groups", 3, {"-d", "/dev/vrx01", "-h", "1,0", "-n", "1,0"}, 0,
       "read stripe 0 interval 3 chunks 2\nread stripe 3 interval 1 chunks 1\n", 3, 0, 2, "4 5"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    makeArray(c.stripes, "", c.tail, c.parity);
    // The index stays with the partition while the address moves: after disk 2 is swapped with the
    // spare, entry 2 has address 1,5, and `disk2` is still the file to be rebuilt.
    std::string disk = "disk" + std::to_string(c.failed);
    std::string original = readFile(disk);
    zeroDisk(c.failed);
    // Guards against an empty proof: had the zeros changed nothing, the comparison after the run
    // would hold without any rebuild.
    ASSERT_NE(readFile(disk), original);
    ToolRun r = arraymend(c.args);
    EXPECT_EQ(r.status, 0) << r.err;
    // Compared inside EXPECT_TRUE so that a failure prints the short message and not the binary
    // contents of two disk files.
    EXPECT_TRUE(readFile(disk) == original) << "the rebuilt disk differs";
    EXPECT_EQ(readFile("requests"), c.requests);
    // The line breaks on both sides pin the whole line, so a longer number that merely starts with
    // the same digits does not match.
    EXPECT_NE(r.err.find("\nremaining stripes = " + std::to_string(c.remaining) + "\n"), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("Mark Disk SICK successful\n"), std::string::npos);
    EXPECT_NE(r.err.find("Mark Disk successful\nDisk heal successful\n"), std::string::npos);
    EXPECT_NE(r.err.find(" main() arraymend FINISH\n"), std::string::npos) << r.err;
    // The configuration before the swap was printed; after it the spare holds the failed place.
    EXPECT_NE(r.err.find("\t\t [5] adapter:1 target:5 lun:0 ,\n"), std::string::npos);
    std::string cfg = readFile("array.cfg");
    std::string failed = std::to_string(c.failed), fresh = std::to_string(c.fresh);
    // Both halves of the exchange are checked: the failed entry has the new address and the
    // spare's entry the old one. When healing in place, both checks look for the same unchanged
    // line.
    EXPECT_NE(cfg.find("disk " + failed + " 1 " + fresh + " 0\n"), std::string::npos) << cfg;
    EXPECT_NE(cfg.find("disk " + fresh + " 1 " + failed + " 0\n"), std::string::npos) << cfg;
    EXPECT_EQ(states(), "") << "the new disk is well again";
  }
}

// Covers usage errors, disks that are not configured and failures of single driver requests. Where
// 255 is expected, that is how an exit value of -1 arrives, since only the low eight bits reach
// the parent.
TEST_F(HealToolsTest, ArraymendRefusesAndReportsFailures) {
  const struct {
    const char* name;
    std::string extra;
    std::vector<std::string> args;
    int status;
    // All of these must occur, anywhere in the output. With an empty list only the status and the
    // absence of the success messages are checked.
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
       {"ERROR: Mark Disk SICK was unsuccessful!\n", "ERROR: Mark Disk was unsuccessful!\n"}},
      {"a read is refused", "fail VRX_QUEUE_OP\n", {"-d", "/dev/vrx01", "-h", "1,2", "-n", "1,5"}, 1,
       {"ERROR: error returned by vrx_lib_read call for\ngroup = 0\nstripe = 0\ninterval = 100\n"}},
      {"a read fails in the driver", "dead 3\n", {"-d", "/dev/vrx01", "-h", "1,2", "-n", "1,5"}, 1,
       {"vrx_lib 196 ioctl(...VRX_WAIT...): Input/output error\n"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // The array is rebuilt for each case, because a run that fails late has already exchanged the
    // disks and may leave a mark behind.
    makeArray(200, c.extra);
    ToolRun r = arraymend(c.args, c.openFiles);
    EXPECT_EQ(r.status, c.status) << r.err;
    for (const std::string& text : c.err) EXPECT_NE(r.err.find(text), std::string::npos) << text << "\nin:\n" << r.err;
    // No failing run may claim success, not even one that fails after all the stripes have been
    // read.
    EXPECT_EQ(r.err.find("Disk heal successful"), std::string::npos) << r.err;
    EXPECT_EQ(r.err.find("FINISH"), std::string::npos);
  }
}

// Stripes 0 .. stripes - 1 of `device` as the driver reads them; empty when a read fails.
std::string ReadPartition(const char* device, int stripes, int dataDisks) {
  int fd = vrx_device_open(device, O_RDWR);
  if (fd < 0) return {};
  // 200 stripes over 4 data disks take 200 * 4 * 512 = 409600 bytes, fetched by a single request.
  // blockoffset stays 0 from the initialisation, so reading starts at stripe 0.
  std::string bytes(size_t(stripes) * size_t(dataDisks) * 512, '\0');
  vrx_op op{};
  op.opcode = vrx_read_op;
  op.interval = stripes;
  op.chunks = 1;
  op.buf = bytes.data();
  bool ok = vrx_device_ioctl(fd, VRX_SYNC_OP, &op) == 0;
  close(fd);
  // Two failed reads would compare equal, so a test has to make sure that its reference copy is
  // not empty before comparing with it.
  return ok ? bytes : std::string();
}

// Nine disks at adapter 1, targets 0 to 8, and entry 9 empty; partition 1 over disks 0-4 as
// above, partition 2 over disks 6-8, partition 3 further on disks 6 and 7 without parity;
// disk 5 is in no partition.
std::string twoPartitions() {
  // Ten entries are announced and nine described; the tenth stays all zero and must not be
  // accepted as a disk at address 0,0,0.
  std::string text = "disks 10\n";
  for (int d = 0; d < 9; ++d) text += "disk " + std::to_string(d) + " 1 " + std::to_string(d) + " 0\n";
  return text + "partition 1 length 800 offset 0 bandwidth 10 data 0 1 2 3 parity 4\n" +
         "partition 2 length 400 offset 0 bandwidth 10 data 6 7 parity 8\n" +
         "partition 3 length 100 offset 1000 bandwidth 10 data 6 7\nlog requests\n";
}

// Each refusal has to come before the tool changes anything. Besides the message, the test
// therefore checks that array.cfg is byte for byte the same and that nothing was read.
TEST_F(HealToolsTest, ArraymendRefusesDisksItCannotRebuildBeforeChangingTheConfiguration) {
  const std::vector<std::string> swap = {"-d", "/dev/vrx01", "-h", "1,2", "-n", "1,5"};
  const struct {
    const char* name;
    std::vector<std::string> args;
    std::string err;
    // After the first heal the address 1,2 belongs to entry 5, which is in no partition. Repeating
    // the same command is therefore refused instead of swapping the disks back.
    bool healedBefore = false;  // the same swap completed once already
  } cases[] = {
      {"the failed disk in the other partition only", {"-d", "/dev/vrx01", "-h", "1,7", "-n", "1,5"},
       "This disk is not in the partition of /dev/vrx01, adapter = 1, target = 7, lun = 0\n"},
      {"the failed disk in no partition", {"-d", "/dev/vrx01", "-h", "1,5", "-n", "1,5"},
       "This disk is not in the partition of /dev/vrx01, adapter = 1, target = 5, lun = 0\n"},
      {"the failed disk an empty entry", {"-d", "/dev/vrx01", "-h", "0,0", "-n", "1,5"},
       "This disk is not found in the config, adapter = 0, target = 0, lun = 0\n"},
      {"the new disk an empty entry", {"-d", "/dev/vrx01", "-h", "1,2", "-n", "0,0,0"},
       "This disk is not found in the config, adapter = 0, target = 0, lun = 0\n"},
      {"the new disk a data disk of the partition", {"-d", "/dev/vrx01", "-h", "1,2", "-n", "1,3"},
       "The new disk adapter = 1, target = 3, lun = 0 is in use by partition 1\n"},
      {"the new disk the partition's parity disk", {"-d", "/dev/vrx01", "-h", "1,2", "-n", "1,4"},
       "The new disk adapter = 1, target = 4, lun = 0 is in use by partition 1\n"},
      {"the new disk a disk of the other partition", {"-d", "/dev/vrx01", "-h", "1,2", "-n", "1,8"},
       "The new disk adapter = 1, target = 8, lun = 0 is in use by partition 2\n"},
      {"a partition without parity", {"-d", "/dev/vrx03", "-h", "1,7", "-n", "1,5"},
       "The partition of /dev/vrx03 has no parity disk to rebuild adapter = 1, target = 7, lun = 0 from\n"},
      {"the heal run a second time", swap,
       "This disk is not in the partition of /dev/vrx01, adapter = 1, target = 2, lun = 0\n", true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    writeArray(twoPartitions() + "dead 2\ndead 7\n");
    if (c.healedBefore) {
      ASSERT_EQ(arraymend(swap).status, 0);
    }
    // Removed after the optional first heal, as the copy of array.cfg below is also taken after
    // it, so that both describe the refused run alone.
    std::filesystem::remove(dir + "/requests");
    std::string before = readFile("array.cfg");
    ToolRun r = arraymend(c.args);
    EXPECT_EQ(r.status, 1) << r.err;
    EXPECT_NE(r.err.find(c.err), std::string::npos) << r.err;
    // This short text is part of both the success and the failure messages about marking, so no
    // mark may even have been attempted.
    EXPECT_EQ(r.err.find("Mark Disk"), std::string::npos) << r.err;
    EXPECT_EQ(r.err.find("Disk heal successful"), std::string::npos);
    EXPECT_EQ(readFile("array.cfg"), before) << "the configuration changed";
    // The log was removed before the run, so empty text means that no request was logged.
    EXPECT_EQ(readFile("requests"), "") << "a partition was read";
  }
}

// A heal reads only the partition of the given device. When another partition uses the same disk,
// its blocks there are still blank, and marking the disk well would let the driver return them as
// data.
TEST_F(HealToolsTest, ADiskThatAnotherPartitionHoldsStaysSickUntilEveryPartitionIsRead) {
  // Partitions 1 and 2 on the same disks at different offsets; disk 5 is the spare.
  std::string text = "disks 6\n";
  for (int d = 0; d < 6; ++d) text += "disk " + std::to_string(d) + " 1 " + std::to_string(d) + " 0\n";
  text += "partition 1 length 800 offset 0 bandwidth 10 data 0 1 2 3 parity 4\n";
  text += "partition 2 length 800 offset 1000 bandwidth 10 data 0 1 2 3 parity 4\n";
  writeArray(text);
  ASSERT_TRUE(VrxWritePattern("/dev/vrx01", 200, kDataDisks));
  // The last argument makes this pattern differ from that of the first partition; the assertion on
  // `one` and `two` below confirms it.
  ASSERT_TRUE(VrxWritePattern("/dev/vrx02", 200, kDataDisks, 50));
  const std::string one = ReadPartition("/dev/vrx01", 200, kDataDisks);
  const std::string two = ReadPartition("/dev/vrx02", 200, kDataDisks);
  ASSERT_FALSE(one.empty());
  // With equal contents, a mix-up of the two partitions would go unnoticed.
  ASSERT_FALSE(one == two);
  // Disk 1,2 failed; the spare 1,5 replaces it blank.
  zeroDisk(2);
  // Marked dead only now, since the patterns had to be written while every disk was in use.
  writeArray(text + "dead 2\n");

  ToolRun r = arraymend({"-d", "/dev/vrx01", "-h", "1,2", "-n", "1,5"});
  // The rebuild of partition 1 went through, but the status is 1 because the disk is not yet fully
  // usable.
  EXPECT_EQ(r.status, 1) << r.err;
  EXPECT_NE(r.err.find("Mark Disk SICK successful\n"), std::string::npos) << r.err;
  EXPECT_NE(r.err.find("The new disk adapter = 1, target = 5, lun = 0 is left SICK: partition 2 also holds it "
                       "and is still to be read\n"),
            std::string::npos)
      << r.err;
  EXPECT_EQ(r.err.find("Mark Disk successful"), std::string::npos) << r.err;
  EXPECT_EQ(r.err.find("Disk heal successful"), std::string::npos);
  // Dead has become sick. The index is still 2, although that entry now has the address 1,5.
  EXPECT_EQ(states(), "sick 2\n");
  EXPECT_TRUE(ReadPartition("/dev/vrx01", 200, kDataDisks) == one);
  // At this point the tool has not read partition 2, whose blocks on disk 2 are zeros. The right
  // data can come only from the other disks and the parity, which the driver uses as long as the
  // mark stands.
  EXPECT_TRUE(ReadPartition("/dev/vrx02", 200, kDataDisks) == two) << "partition 2 lost the disk's blocks";

  // The rest of the rebuild: partition 2 read in place, then the disk marked well by hand.
  r = arraymend({"-d", "/dev/vrx02", "-h", "1,5", "-n", "1,5"});
  // Also 1, although both partitions have now been read: each run knows only its own partition and
  // names the other one as outstanding. The mark has to be removed with diskstate.
  EXPECT_EQ(r.status, 1) << r.err;
  EXPECT_NE(r.err.find("is left SICK: partition 1 also holds it"), std::string::npos) << r.err;
  EXPECT_EQ(states(), "sick 2\n");
  EXPECT_EQ(diskstate({"-d", "/dev/vrx01", "-s", "WELL", "-n", "1,5"}).status, 0);
  EXPECT_EQ(states(), "");
  // Read with no mark left, so these bytes come from the disk itself and prove that both
  // partitions were really rebuilt.
  EXPECT_TRUE(ReadPartition("/dev/vrx01", 200, kDataDisks) == one);
  EXPECT_TRUE(ReadPartition("/dev/vrx02", 200, kDataDisks) == two);
}

// If the disk cannot be marked sick, it must not be marked well at the end either, because nothing
// has been rebuilt on it.
TEST_F(HealToolsTest, AFailedSickMarkLeavesTheNeverRebuiltDiskAsItWas) {
  makeArray(200);
  const std::string data = ReadPartition("/dev/vrx01", 200, kDataDisks);
  ASSERT_FALSE(data.empty());
  zeroDisk(2);
  // The dead mark and the failing request are added only after the reference data has been read
  // and the disk blanked.
  writeArray(arrayText(200, "dead 2\nfail VRX_SICK_DISK\n"));
  ToolRun r = arraymend({"-d", "/dev/vrx01", "-h", "1,2", "-n", "1,5"});
  EXPECT_EQ(r.status, 1) << r.err;
  EXPECT_NE(r.err.find("ERROR: Mark Disk SICK was unsuccessful!\n"), std::string::npos) << r.err;
  EXPECT_EQ(r.err.find("Mark Disk successful"), std::string::npos) << r.err;
  EXPECT_EQ(states(), "dead 2\n");
  // With the dead mark in place the driver works the data out from parity. Had the disk been
  // marked well, the zeros would appear in the result.
  EXPECT_TRUE(ReadPartition("/dev/vrx01", 200, kDataDisks) == data) << "the blank disk was taken for well";
}

// A step of 100 stripes over 42000 disks with 512 bytes each would need 2,150,400,000 bytes, just
// above 2,147,483,647, the largest 32-bit signed value. The count must be refused before such a
// size is used.
TEST_F(HealToolsTest, ArraymendRefusesADataDiskCountTooLargeForItsBuffer) {
  std::string text = "disks 6\n";
  for (int d = 0; d < 6; ++d) text += "disk " + std::to_string(d) + " 1 " + std::to_string(d) + " 0\n";
  text += "partition 1 length 42000 offset 0 data";
  // The list names disks 0 to 3 over and over, so it reaches the wanted length with only six disks
  // configured.
  for (int k = 0; k < 42000; ++k) text += " " + std::to_string(k % 4);
  writeArray(text + " parity 4\n");
  std::string before = readFile("array.cfg");
  ToolRun r = arraymend({"-d", "/dev/vrx01", "-h", "1,2", "-n", "1,5"});
  EXPECT_EQ(r.status, 1) << r.err;
  EXPECT_NE(r.err.find("The partition of /dev/vrx01 has 42000 data disks: too many for a transfer buffer\n"),
            std::string::npos)
      << r.err;
  // The phrase with which the undefined behaviour sanitizer reports an overflow; in a build with
  // it, one in the size calculation would show up here.
  EXPECT_EQ(r.err.find("runtime error"), std::string::npos) << r.err;
  EXPECT_EQ(readFile("array.cfg"), before);
}

// Exactly three accepted options are required, which is why a repeated -d is refused just like a
// rejected -n. Without a lun, 0 is assumed: 1,2 means disk 2, while 1,2,3 means disk 6 on the same
// target.
TEST_F(HealToolsTest, DiskstateMarksOneDiskAndRefusesUsage) {
  const struct {
    const char* name;
    std::string extra;
    std::vector<std::string> args;
    int status;
    // The disk-state lines expected afterwards. A refused command has to leave them empty.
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
    // Resets the marks for each case. No pattern is written, because diskstate changes states and
    // not data.
    writeArray(arrayText(100, c.extra));
    ToolRun r = diskstate(c.args);
    EXPECT_EQ(r.status, c.status) << r.err;
    EXPECT_EQ(states(), c.states);
    for (const std::string& text : c.err) EXPECT_NE(r.err.find(text), std::string::npos) << text << "\nin:\n" << r.err;
  }
}

// Nothing is written to the array first, so the fixture's initial state without disks is used. The
// error output is compared as a whole: diskstate prints its FINISH line even when the mark failed,
// unlike arraymend.
TEST_F(HealToolsTest, AnArrayWithoutDisksIsNotConfigured) {
  ToolRun r = diskstate({"-d", "/dev/vrx01", "-s", "SICK", "-n", "1,2"});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err,
            "struct vrx_disk { \n\t ndisks = 0 ,\n\t npartitions = 0 ,\n};\n\n"
            "This device /dev/vrx01 has not been configured\nERROR: Mark Disk was unsuccessful!\n"
            "main() diskstate FINISH\n");
}

TEST_F(HealToolsTest, TheConfigurationIsReadWithItsLists) {
  // The second partition has no parity statement, to cover a list that does not exist beside lists
  // that do.
  writeArray(arrayText(100) + "partition 2 length 40 offset 400 data 5 6\n");
  int fd = vrx_device_open("/dev/vrx01", O_RDWR);
  ASSERT_GE(fd, 0);
  vrx_config* dc = vrx_config_alloc(fd);
  ASSERT_NE(dc, nullptr);
  EXPECT_EQ(dc->ndisks, 7);
  ASSERT_EQ(dc->npartitions, 2);
  // Adapter, target and lun must all match: lun 3 finds entry 6 and not entry 2 on the same
  // target, and lun 1 finds nothing and gives -1.
  EXPECT_EQ(VrxFindDisk(*dc, vrx_disk{1, 2, 3, {}}), 6);
  EXPECT_EQ(VrxFindDisk(*dc, vrx_disk{1, 2, 1, {}}), -1);
  const vrx_part& p = dc->partitions[0];
  EXPECT_EQ(std::vector<int32_t>(p.datadisks, p.datadisks + p.ndisks), (std::vector<int32_t>{0, 1, 2, 3}));
  EXPECT_EQ(std::vector<int32_t>(p.paritydisks, p.paritydisks + p.ngroups), (std::vector<int32_t>{4}));
  const vrx_part& q = dc->partitions[1];
  EXPECT_EQ(std::vector<int32_t>(q.datadisks, q.datadisks + q.ndisks), (std::vector<int32_t>{5, 6}));
  EXPECT_EQ(q.ngroups, 0);
  // A partition without parity has a null pointer and a count of 0, so code that walks the list
  // must go by the count.
  EXPECT_EQ(q.paritydisks, nullptr);
  // Takes the address of the pointer so that it can set it to null after freeing; the tables and
  // lists must not be used from here on.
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
    // Only the end of the output is compared, because with a valid device the whole configuration
    // is printed before the command is examined.
    std::string errEnd;
  } cases[] = {
      {"no device", nullptr, MARK_DISK_SICK, "vrx_mark_disk: Bad device pointer\n"},
      {"command 3", "/dev/vrx01", 3, "};\n\nInvalid command given to vrx_mark_disk, command = 3\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // This disk is configured, so the refusal can come only from the device or the command and not
    // from the search for the disk.
    vrx_disk disk{1, 2, 0, {}};
    testing::internal::CaptureStderr();
    int r = vrx_mark_disk(c.device, vrx_mark_disk_cmd(c.command), &disk);
    std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(r, -1);
    // Has to stop the test: if the output were shorter than the expected end, the unsigned
    // subtraction in the next line would wrap around and substr would throw.
    ASSERT_GE(err.size(), c.errEnd.size());
    EXPECT_EQ(err.substr(err.size() - c.errEnd.size()), c.errEnd);
    EXPECT_EQ(states(), "");
  }
}

}  // namespace
