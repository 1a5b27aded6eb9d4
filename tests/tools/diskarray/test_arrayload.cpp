/*
 * Exercises the configuration scanner in two ways. The scan tests hand text to VrxScanText inside
 * the test process through scan(), which captures both output streams, and compare the error
 * count, the messages and the resulting tables. The ArrayloadTest cases write the text to a file,
 * fork and execute the real arrayload binary, and compare its exit status, its two output files
 * and the array.cfg of the test's directory. The last test joins both paths: one text is loaded by
 * the program, read back through the driver's ioctl and compared with an in-process scan of the
 * same text.
 */
#include "tools/diskarray/vrx_config_scan.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "array_fixture.h"

namespace {

// `errors` is the scanner's return value: 0 for an accepted text, a positive count of reported
// errors, or -1 for a text refused as too long.
struct Scan {
  int errors;
  vrx_config* config;
  std::string out, err;
};

// Both captures must start before the scan and each must be ended once, since googletest allows
// one active capture per stream. The braces in `Scan s{}` leave config null until the scanner sets
// it.
Scan scan(const std::string& text) {
  Scan s{};
  testing::internal::CaptureStdout();
  testing::internal::CaptureStderr();
  s.errors = VrxScanText(text, &s.config);
  s.err = testing::internal::GetCapturedStderr();
  s.out = testing::internal::GetCapturedStdout();
  return s;
}

// The defaulted comparison covers all three numbers, so two disks on the same target with
// different luns are unequal.
struct Address {
  int adapter, target, lun;
  bool operator==(const Address&) const = default;
};
// Indexes the table by disk id without a bounds check: the caller must know that id is below
// ndisks.
Address address(const vrx_config& c, int id) { return {c.disks[id].adapter, c.disks[id].target, c.disks[id].lun}; }
// A null list and a list of length 0 both give an empty vector, so a partition without a list can
// be compared like any other. For a non-null pointer, n must be the count that belongs to it.
std::vector<int32_t> list(const int32_t* p, int n) { return p ? std::vector<int32_t>(p, p + n) : std::vector<int32_t>{}; }

const char* kFourDisks = "Disks [\n Id 0 A 1 T 0 L 0\n Id 1 A 1 T 1 L 0\n Id 2 A 1 T 2 L 0\n Id 3 A 1 T 3 L 0\n]\n";

TEST(ArrayConfigurationScan, SnippetsBuildTheTablesAndReportTheirLines) {
  const struct {
    const char* name;
    std::string text;
    int errors;
    const char* err;
    // ndisks is the length of the table, the highest id plus one, and not the number of disk
    // lines: ids 0 and 5 give 6.
    int ndisks, npartitions;
    // Null where the counts and messages say enough. It runs after the counts have been asserted,
    // so it may index the tables up to them.
    std::function<void(const vrx_config&)> check;
  } cases[] = {
      {"an empty file", "", 0, "", 0, 0, nullptr},
      {"ids 0 and 5 only", "set debug 1\nDisks [\n Id 0 A 1 T 0 L 0\n Id 5 A 1 T 5 L 0\n]\n", 0,
       "\n---------------- vrx configuration --------------------\n\n2 disks, maximum ID 5:\n"
       "Disk id 0: Adapter 1, target 0, lun 0\nDisk id 5: Adapter 1, target 5, lun 0\n",
       6, 0,
       [](const vrx_config& c) {
         // The ids that the text skips still have entries, filled with zeros. The extra
         // parentheses around Address{...} are needed because the macro would otherwise split its
         // arguments at the commas inside the braces.
         for (int id = 1; id <= 4; ++id) EXPECT_EQ(address(c, id), (Address{0, 0, 0})) << id;
         EXPECT_EQ(address(c, 5), (Address{1, 5, 0}));
       }},
      {"a duplicate disk id takes the new values", "Disks [\n Id 2 A 1 T 3 L 0\n Id 2 A 1 T 4 L 0\n]\n", 1,
       "[Config Error--Line 3] duplicate disk ID\n\t\t\t ID 2 already assigned to adapter 1, target 3, lun 0\n", 3, 0,
       [](const vrx_config& c) { EXPECT_EQ(address(c, 2), (Address{1, 4, 0})); }},
      {"a duplicate disk entry, reported on the next line", "Disks [\n Id 1 A 1 T 3 L 0\n Id 2 A 1 T 3 L 0\n]\n", 1,
       "[Config Error--Line 4] duplicate disk entry\n\t\t\t Id 2, adapter 1, target 3 lun 0 \n"
       "\t\t\t already configured as: Id 1\n",
       3, 0, nullptr},
      {"Adapter at a line start is no keyword", "Disks [\n Id 1 T 2 L 3\nAdapter 7\n]\n", 0, "", 2, 0,
       [](const vrx_config& c) { EXPECT_EQ(address(c, 1), (Address{0, 2, 3})); }},
      {"idx is an id in both blocks, ID only in a partition",
       "Disks [\nidx: 4 A 1 T 1 L 1\nID: 3 T 2\n]\nPartition [\nidx: 4\nID= 3\n]\n", 0, "", 5, 1,
       [](const vrx_config& c) {
         // In a disk block `ID:` does not select a disk, so the `T 2` behind it replaces target 1
         // of disk 4. In the partition block it does count, and the later `ID= 3` replaces the
         // earlier `idx: 4`.
         EXPECT_EQ(address(c, 4), (Address{1, 2, 1})) << "ID: 3 left disk 4 current";
         EXPECT_EQ(address(c, 3), (Address{0, 0, 0}));
         EXPECT_EQ(c.partitions[0].id, 3);
       }},
      {"a parity list after a group count", std::string(kFourDisks) + "Partition [\n Id 1\n Ngroups 2\n Data { 0 }\n Parity { 1, 2, 3 }\n]\n",
       0, "[Config WARNING--Line:11] don't specify ngroups and supply a parity list\n", 4, 1,
       [](const vrx_config& c) {
         // The list decides: three parity disks make three groups, although the text gave 2 before
         // it.
         EXPECT_EQ(c.partitions[0].ngroups, 3);
         EXPECT_EQ(list(c.partitions[0].paritydisks, c.partitions[0].ngroups), (std::vector<int32_t>{1, 2, 3}));
       }},
      {"a group count after a parity list keeps the list's", std::string(kFourDisks) + "Partition [\n Data { 0 1 }\n Parity { 3 }\n Ngroups 4\n]\n",
       0, "[Config WARNING--Line:11] don't specify ngroups and supply a parity list\n", 4, 1,
       [](const vrx_config& c) { EXPECT_EQ(c.partitions[0].ngroups, 1); }},
      {"an unknown keyword is a warning", "Partition [\n Stripe 64\n Offset=12\n]\n", 0,
       "[Config WARNING--Line:3] unrecognized keyword:  Stripe 64\n", 0, 1,
       [](const vrx_config& c) { EXPECT_EQ(c.partitions[0].offset, 12u); }},
      {"comments and blank lines", "# Disks [ Id 9 A 9\n\n \t \nDisks [\n Id 1 A 1 T 1 L 1 # x\n]\n", 0, "", 2, 0,
       [](const vrx_config& c) { EXPECT_EQ(address(c, 1), (Address{1, 1, 1})); }},
      {"a second disk block discards the partitions",
       "Disks [\n Id 0 A 1 T 0 L 0\n]\nPartition [\n Id 1\n Data { 0 }\n]\nDisks [\n Id 1 A 2 T 0 L 0\n]\n", 0, "", 2, 0,
       [](const vrx_config& c) {
         // The second block starts a new table instead of adding to the first. Disk 0 is back to
         // zeros, and the partition that referred to it is gone, which the expected partition
         // count of 0 checks.
         EXPECT_EQ(address(c, 0), (Address{0, 0, 0}));
         EXPECT_EQ(address(c, 1), (Address{2, 0, 0}));
       }},
      {"a partition may follow a disk block left open",
       "Disks [\n Id 0 A 1 T 0 L 0\nPartition [\n ID 4 Length 900 Bandwidth 60\n Data {0}\n]\n", 0, "", 1, 1,
       [](const vrx_config& c) {
         // The Partition keyword ends the open disk block by itself. The next line also shows that
         // several settings may share one line.
         EXPECT_EQ(c.partitions[0].id, 4);
         EXPECT_EQ(c.partitions[0].length, 900u);
         EXPECT_EQ(c.partitions[0].bandwidth, 60);
       }},
      {"lists run over lines, and several data lists append",
       std::string(kFourDisks) + "Partition [\n Data { 0,\n 1 }\n Data {2}\n]\n", 0, "", 4, 1,
       [](const vrx_config& c) {
         // The second Data list extends the first: { 0, 1 } followed by {2} gives 0, 1, 2.
         EXPECT_EQ(list(c.partitions[0].datadisks, c.partitions[0].ndisks), (std::vector<int32_t>{0, 1, 2}));
         EXPECT_EQ(c.partitions[0].paritydisks, nullptr);
       }},
      {"a duplicate partition id", "Partition [\n Id 1\n]\nPartition [\n Id 1\n]\n", 1,
       "[Config Error--Line 6] duplicate partition entry\n\t\t\t Id 1 was previously assigned\n", 0, 2, nullptr},
      // The table is not grown to a disk id beyond its limit.
      {"a disk id out of range", "Disks [\n Id 1024 A 1\n A 1 T 1 L 1\n Id 1023 A 5\n]\n", 2,
       "[Config Error--Line 2] disk ID out of range\n[Config Error--Line 3] disk line without a disk ID\n", 1024, 0,
       nullptr},
      {"a disk line before any id", "Disks [\n A 1 T 1 L 1\n]\n", 1, "[Config Error--Line 2] disk line without a disk ID\n",
       0, 0, nullptr},
      {"list disks must be in the disk table",
       "Disks [\n Id 0 A 1 T 0 L 0\n Id 2 A 1 T 2 L 0\n]\nPartition [\n Data { 0 1 3 }\n Parity { 99999999999 }\n]\n", 3,
       "[Config Error--Line 6] data disk 1 is not in the disk table\n"
       "[Config Error--Line 6] data disk 3 is not in the disk table\n"
       "[Config Error--Line 7] parity disk 2147483647 is not in the disk table\n",
       3, 1,
       [](const vrx_config& c) {
         // Refused disks are left out of the list while the others stay. Disk 1 is refused
         // although it lies inside the table of three, because its entry is an unfilled gap; disk
         // 3 lies beyond the end. The parity number 99999999999 does not fit an int and is
         // reported as 2147483647.
         EXPECT_EQ(list(c.partitions[0].datadisks, c.partitions[0].ndisks), (std::vector<int32_t>{0}));
         EXPECT_EQ(c.partitions[0].ngroups, 0);
       }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Scan s = scan(c.text);
    EXPECT_EQ(s.errors, c.errors);
    EXPECT_EQ(s.err, c.err);
    EXPECT_EQ(s.out, "");
    // These are assertions and not expectations because the check below indexes the tables; a
    // wrong count must end the test first. Cases with errors come here too, so the scanner has to
    // deliver its tables even when it counted errors.
    ASSERT_EQ(s.config->ndisks, c.ndisks);
    ASSERT_EQ(s.config->npartitions, c.npartitions);
    // An array without disks must have a null table, and one with disks must not.
    EXPECT_EQ(s.config->disks == nullptr, c.ndisks == 0);
    if (c.check) c.check(*s.config);
  }
}

// A golden file that does not open is recorded as a failure, and the function goes on to return an
// empty string. ASSERT_TRUE cannot be used here, since it returns without a value.
std::string golden(const char* name) {
  std::ifstream in(ZELKO_SOURCE_PATH("/tests/tools/diskarray/golden/") + std::string(name));
  EXPECT_TRUE(in) << name;
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Both streams are compared byte for byte, so a change to the wording or order of the debug output
// has to be made in the golden files as well.
TEST(ArrayConfigurationScan, TraceAndSummaryEqualTheirGoldens) {
  Scan s = scan(golden("debug.cfg"));
  EXPECT_EQ(s.errors, 0);
  EXPECT_EQ(s.out, golden("debug.stdout"));
  EXPECT_EQ(s.err, golden("debug.stderr"));
}

// No pattern reads more than the token limit beyond a token's start: a line that would have
// one read further is refused as too long, whatever follows; a long line whose characters are
// ignored one by one is read as before.
TEST(ArrayConfigurationScan, ALongRunIsRefusedAtTheTokenLimit) {
  // A small valid block placed before or after the long run. When the text is accepted, finding
  // disk 0 at adapter 1 proves that the scanner also handled what surrounds the run.
  const std::string disk = "Disks [\n Id 0 A 1 T 0 L 0\n]\n";
  std::string ids;
  // 3000 repetitions of two characters make one word of 6000.
  for (int k = 0; k < 3000; ++k) ids += "Id";
  const struct {
    const char* name;
    std::string text;
    int errors;  // -1: too long
    int ndisks;
  } cases[] = {
      {"200 word characters from a d", disk + std::string(200, 'd') + "\n", 0, 1},
      {"201 word characters from a d", disk + std::string(201, 'd') + "\n", -1, 0},
      {"201 at the end of the file", disk + std::string(201, 'd'), -1, 0},
      {"a line of d", std::string(5000, 'd') + "\n" + disk, -1, 0},
      {"ids run together in a disk block", "Disks [\n" + ids + "\n]\n", -1, 0},
      {"blanks before a keyword in a partition", "Partition [\n" + std::string(5000, ' ') + "Stripe\n]\n", -1, 0},
      {"a megabyte of blanks after a D", "D" + std::string(1 << 20, ' ') + "\n" + disk, -1, 0},
      {"a megabyte line of ignored characters", std::string(1 << 20, 'x') + "\n" + disk, 0, 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Scan s = scan(c.text);
    EXPECT_EQ(s.errors, c.errors);
    EXPECT_EQ(s.err, "");
    // A refused text is checked only for its return value and for the absence of messages on
    // stderr; the tables matter only for an accepted one.
    if (c.errors == 0) {
      ASSERT_EQ(s.config->ndisks, c.ndisks);
      EXPECT_EQ(address(*s.config, 0), (Address{1, 0, 0}));
    }
  }
}

// ---------------------------------------------------------------------------------------
// The program

class ArrayloadTest : public ArrayFixture {
 protected:
  struct Run {
    // The exit code, or -1 when the program did not exit normally, for example after a signal.
    int status;
    std::string out, err;
  };
  // Runs arrayload with `args`; each "@" in an argument or a value stands for the test's directory.
  Run run(std::vector<std::string> args, std::vector<std::pair<const char*, std::string>> env = {}) {
    // The search restarts at the beginning after each replacement, so the directory's own path
    // must not contain an "@", or the loop would not end.
    auto expand = [&](std::string s) {
      for (size_t at; (at = s.find('@')) != std::string::npos;) s.replace(at, 1, dir);
      return s;
    };
    std::vector<std::string> argv{"arrayload"};
    for (auto& a : args) argv.push_back(expand(a));
    std::string out = dir + "/out", err = dir + "/err";
    pid_t pid = fork();
    if (pid == 0) {
      // The child inherits the environment of whoever runs the tests. Clearing both variables
      // first makes the built-in defaults apply unless a case sets its own value.
      unsetenv("VRX_CONFIG_FILENAME");
      unsetenv("VRX_DEVICENAME");
      // An empty value is still set, as an empty string. That differs from an unset variable, and
      // one case depends on it.
      for (auto& [name, value] : env) setenv(name, expand(value).c_str(), 1);
      // Truncating matters because the cases of a test share one directory: the output of the
      // previous run must not show through a shorter one.
      int o = open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600), e = open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
      dup2(o, 1);
      dup2(e, 2);
      // execv takes a null-terminated array of pointers. They point into the strings of argv,
      // which must not be changed from here on.
      std::vector<char*> v;
      for (auto& a : argv) v.push_back(a.data());
      v.push_back(nullptr);
      execv(ARRAYLOAD, v.data());
      // Reached only when execv fails. _exit ends the child without running the exit handlers or
      // flushing the buffers copied from the test process, and no case expects status 127.
      _exit(127);
    }
    int status = 0;
    // The output files are complete only once the child has ended, so the wait must come before
    // they are read.
    waitpid(pid, &status, 0);
    return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, readFile("out"), readFile("err")};
  }
  // The temporary stream is destroyed at the end of the statement, which flushes and closes the
  // file before the program is started.
  void writeConfig(const std::string& text) const { std::ofstream(dir + "/cfg") << text; }
};

// Covers where the two file names come from (arguments, then environment, then defaults) and how
// each outcome maps to an exit status. Warnings from the driver still give 0, while a refusal by
// the scanner or the driver gives 1.
TEST_F(ArrayloadTest, ArgumentsEnvironmentAndOutcomes) {
  const char* usage =
      "\nUSAGE: arrayload [configuration file name] [device file name]\nIf not given on the command line, file names are "
      "taken from \nenvironment variables VRX_CONFIG_FILENAME and VRX_DEVICENAME.\nIf these variables are not set, the "
      "file names default to\n/etc/vrx-config and /dev/vrx00.\n";
  const std::string good = std::string(kFourDisks) + "Partition [\n Id 0\n Length 100\n Data { 0 1 2 }\n Parity { 3 }\n]\n";
  const struct {
    const char* name;
    std::string config;
    std::vector<std::string> args;
    std::vector<std::pair<const char*, std::string>> env;
    int status;
    // The "@" is expanded in `err` only; `out` is compared as written. The over-long token is the
    // one case that expects text on standard output.
    std::string out, err;
  } cases[] = {
      {"three arguments", good, {"@/cfg", "/dev/vrx00", "x"}, {}, 1, "", usage},
      {"a missing file", good, {"@/none"}, {}, 1, "", "arrayload: Unable to open configuration file @/none: No such file or directory\n"},
      {"the file from the environment", good, {}, {{"VRX_CONFIG_FILENAME", "@/env"}}, 1, "",
       "arrayload: Unable to open configuration file @/env: No such file or directory\n"},
      {"an empty variable gives the default", good, {}, {{"VRX_CONFIG_FILENAME", ""}}, 1, "",
       "arrayload: Unable to open configuration file /etc/vrx-config: No such file or directory\n"},
      {"errors in the file", "Partition [\n Id 1\n]\nPartition [\n Id 1\n]\n", {"@/cfg"}, {}, 1, "",
       "[Config Error--Line 6] duplicate partition entry\n\t\t\t Id 1 was previously assigned\n"
       "arrayload: Errors parsing configuration file @/cfg\n"},
      {"no such device", good, {"@/cfg", "/dev/vrx"}, {}, 1, "", "arrayload: Unable to open vrx device /dev/vrx\n"},
      {"the device from the environment", good, {"@/cfg"}, {{"VRX_DEVICENAME", "/dev/vrxA"}}, 1, "",
       "arrayload: Unable to open vrx device /dev/vrxA\n"},
      {"the driver refuses", std::string(kFourDisks) + "Partition [\n Id 1\n]\n", {"@/cfg"}, {}, 1, "",
       "arrayload: Error setting configuration of vrx device /dev/vrx00: Invalid argument\npartition 1 has no data disks\n\n"},
      {"the driver warns", std::string(kFourDisks) + "Partition [\n Data { 0 1 3 }\n Parity { 1 2 }\n]\n", {"@/cfg"}, {},
       0, "", "arrayload: Warnings while configuring /dev/vrx00:\npartition 0: 3 data disks do not fall into 2 equal parity groups\n\n"},
      {"loaded", good, {"@/cfg", "/dev/vrx00"}, {}, 0, "", ""},
      {"a token of 200 characters", "#" + std::string(198, 'x') + "\n", {"@/cfg"}, {}, 0, "", ""},
      {"a token of 201 characters", "#" + std::string(199, 'x') + "\n" + good, {"@/cfg"}, {}, 1,
       "Input string too long, limit 200\n", ""},
  };
  // The token lengths in the last two cases include the "#" and the newline: 1 + 198 + 1 = 200 is
  // accepted, 1 + 199 + 1 = 201 is refused.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    writeConfig(c.config);
    Run r = run(c.args, c.env);
    auto expand = [&](std::string s) {
      for (size_t at; (at = s.find('@')) != std::string::npos;) s.replace(at, 1, dir);
      return s;
    };
    EXPECT_EQ(r.status, c.status);
    EXPECT_EQ(r.out, c.out);
    EXPECT_EQ(r.err, expand(c.err));
  }
}

// A configuration file that opens but cannot be read is refused as one that does not open,
// with the system's reason, and the array keeps the configuration it has; the scan of a
// stream whose read fails part way is no configuration either.
TEST_F(ArrayloadTest, AnUnreadableConfigurationLeavesTheArrayAsItWas) {
  writeConfig(std::string(kFourDisks) + "Partition [\n Id 0\n Length 100\n Data { 0 1 2 }\n Parity { 3 }\n]\n");
  // A successful load comes first, so that there is a configuration to lose.
  ASSERT_EQ(run({"@/cfg"}).status, 0);
  const std::string loaded = readFile("array.cfg");
  // Makes sure the load reached array.cfg; otherwise the comparisons below could pass with nothing
  // loaded.
  ASSERT_NE(loaded.find("disks 4\n"), std::string::npos) << loaded;
  // A directory opens for reading, but reading from it fails with EISDIR, which is the situation
  // wanted here.
  std::filesystem::create_directory(dir + "/cfgdir");
  const struct {
    const char* name;
    std::vector<std::string> args;
    std::vector<std::pair<const char*, std::string>> env;
  } cases[] = {
      {"a directory named as the argument", {"@/cfgdir"}, {}},
      {"a directory named with the device", {"@/cfgdir", "/dev/vrx00"}, {}},
      {"a directory named by the environment", {}, {{"VRX_CONFIG_FILENAME", "@/cfgdir"}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Restores the loaded state, so that damage done in one case is not blamed on the next.
    writeArray(loaded);
    Run r = run(c.args, c.env);
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err, "arrayload: Unable to open configuration file " + dir + "/cfgdir: Is a directory\n");
    EXPECT_EQ(readFile("array.cfg"), loaded);
  }

  // A disk block, then a read error.
  cookie_io_functions_t failing{};
  // The first call delivers the beginning of a disk block, the second fails with EIO. A lambda
  // without captures converts to the C function pointer, so its state has to travel through the
  // cookie.
  failing.read = [](void* cookie, char* buf, size_t size) -> ssize_t {
    bool& done = *static_cast<bool*>(cookie);
    if (done) {
      errno = EIO;
      return -1;
    }
    done = true;
    const std::string part = "Disks [\n Id 0 A 1 T 0 L 0\n";
    size_t n = std::min(size, part.size());
    std::memcpy(buf, part.data(), n);
    return ssize_t(n);
  };
  // The stream keeps the address of this flag, so the flag must live until fclose.
  bool done = false;
  FILE* in = fopencookie(&done, "r", failing);
  ASSERT_NE(in, nullptr);
  vrx_config* config = nullptr;
  // Cleared so that an EIO left over from earlier cannot satisfy the check. errno is examined
  // before fclose, which may change it.
  errno = 0;
  EXPECT_EQ(vrx_scan_configuration(in, &config), -1);
  EXPECT_EQ(errno, EIO);
  std::fclose(in);
}

// A configuration loaded into the driver comes back from it with the same tables.
TEST_F(ArrayloadTest, LoadedConfigurationReadsBackTheSame) {
  // Id 3 is skipped on purpose: the table has five entries, and the empty one must survive the
  // round trip too.
  const std::string text =
      "Disks [\n Id 0 A 1 T 0 L 0\n Id 1 A 1 T 1 L 0\n Id 2 A 1 T 2 L 0\n Id 4 A 2 T 0 L 3\n]\n"
      "Partition [\n Id 0\n Offset 16\n Length 800\n Bandwidth 120\n Data { 0 1 }\n Parity { 4 }\n]\n"
      "Partition [\n Id 3\n Length 64\n Data { 2 }\n]\n";
  writeConfig(text);
  // The load has to replace `disks 0` and keep the statements around it, including the comment.
  writeArray("# the array's own statements stay\nunwritable 9\nsick 4\ndisks 0\n");
  Run r = run({"@/cfg"}, {{"VRX_DEVICENAME", "/dev/vrx03"}});
  ASSERT_EQ(r.status, 0) << r.err;
  std::string array = readFile("array.cfg");
  for (const char* line : {"# the array's own statements stay\n", "unwritable 9\n", "sick 4\n", "disks 5\n",
                           "disk 4 2 0 3\n", "partition 0 length 800 offset 16 bandwidth 120 data 0 1 parity 4\n"})
    EXPECT_NE(array.find(line), std::string::npos) << line << array;
  // The same text scanned in this process gives the values that the driver's answer is compared
  // with.
  Scan want = scan(text);
  ASSERT_EQ(want.errors, 0);

  int fd = vrx_device_open("/dev/vrx03", O_RDWR);
  ASSERT_GE(fd, 0);
  vrx_config got{};
  // The configuration is fetched in three passes because the caller supplies the memory. With null
  // tables the call returns the two counts; with tables it fills the entries, including the list
  // lengths; with list pointers in the entries it fills the lists.
  ASSERT_EQ(vrx_device_ioctl(fd, VRX_GET_CONFIG, &got), 0);
  ASSERT_EQ(got.ndisks, 5);
  ASSERT_EQ(got.npartitions, 2);
  std::vector<vrx_disk> disks(5);
  std::vector<vrx_part> parts(2);
  got.disks = disks.data();
  got.partitions = parts.data();
  ASSERT_EQ(vrx_device_ioctl(fd, VRX_GET_CONFIG, &got), 0);
  // The outer vector may reallocate while it grows, but the inner vectors are moved and keep their
  // buffers, so pointers already stored in the partitions stay valid.
  std::vector<std::vector<int32_t>> lists;
  for (vrx_part& p : parts) {
    p.datadisks = lists.emplace_back(size_t(p.ndisks)).data();
    p.paritydisks = lists.emplace_back(size_t(p.ngroups)).data();
  }
  ASSERT_EQ(vrx_device_ioctl(fd, VRX_GET_CONFIG, &got), 0);
  close(fd);
  for (int id = 0; id < 5; ++id) EXPECT_EQ(address(got, id), address(*want.config, id)) << id;
  for (int k = 0; k < 2; ++k) {
    SCOPED_TRACE(k);
    const vrx_part &g = parts[size_t(k)], &w = want.config->partitions[k];
    EXPECT_EQ(g.id, w.id);
    EXPECT_EQ(g.offset, w.offset);
    EXPECT_EQ(g.length, w.length);
    EXPECT_EQ(g.bandwidth, w.bandwidth);
    // Compares the contents: the pointers belong to different allocations. For partition 3, which
    // has no parity, both sides become empty vectors.
    EXPECT_EQ(list(g.datadisks, g.ndisks), list(w.datadisks, w.ndisks));
    EXPECT_EQ(list(g.paritydisks, g.ngroups), list(w.paritydisks, w.ngroups));
  }
}

}  // namespace
