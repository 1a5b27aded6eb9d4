#include <gtest/gtest.h>

#include <fcntl.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "platform/tape/tape.h"

namespace {

class SimTapeTest : public ::testing::Test {
 protected:
  void SetUp() override {
    image = std::string(ZELKO_TEST_TMP) + "/tape" + std::to_string(getpid());
    ASSERT_EQ(TapeSimCreate(image.c_str(), 0), 0);
  }
  int openFixed(int32_t block) {
    const int td = TapeOpen(image.c_str(), O_RDWR);
    EXPECT_GE(td, 0);
    TapeOp fixed{5, block};
    EXPECT_EQ(TapeIoctl(td, MTSCSI_SETFIXED, &fixed), 0);
    return td;
  }
  static int op(int td, short o, int32_t n = 1) {
    TapeOp t{o, n};
    return TapeIoctl(td, MTIOCTOP, &t);
  }
  static std::vector<uint8_t> block(uint8_t v, size_t n = 16) { return std::vector<uint8_t>(n, v); }
  std::string image;
};

TEST_F(SimTapeTest, FileMarksSeparateFilesAndTheRecordedDataEndsAfterTheLastWrite) {
  const int td = openFixed(16);
  ASSERT_EQ(TapeWrite(td, block(1).data(), 16), 16);
  ASSERT_EQ(TapeWrite(td, block(2).data(), 16), 16);
  ASSERT_EQ(op(td, MTWEOF), 0);
  ASSERT_EQ(TapeWrite(td, block(3).data(), 16), 16);
  ASSERT_EQ(op(td, MTREW), 0);

  std::vector<uint8_t> b(16);
  ASSERT_EQ(TapeRead(td, b.data(), 16), 16);
  EXPECT_EQ(b[0], 1);
  ASSERT_EQ(op(td, MTFSF), 0);  // past the mark: the start of file 1
  ASSERT_EQ(TapeRead(td, b.data(), 16), 16);
  EXPECT_EQ(b[0], 3);
  EXPECT_EQ(TapeRead(td, b.data(), 16), 0) << "end of data";
  // Back over the mark and forward again: the start of file 1 once more.
  ASSERT_EQ(op(td, MTBSF), 0);
  ASSERT_EQ(op(td, MTFSF), 0);
  ASSERT_EQ(TapeRead(td, b.data(), 16), 16);
  EXPECT_EQ(b[0], 3);
  // A read of file 0 that meets the mark returns 0 and passes it.
  ASSERT_EQ(op(td, MTSEEK, 2), 0);
  EXPECT_EQ(TapeRead(td, b.data(), 16), 0);
  ASSERT_EQ(TapeRead(td, b.data(), 16), 16);
  EXPECT_EQ(b[0], 3);

  // Writing in file 0 ends the recorded data there: the mark and file 1 are gone.
  ASSERT_EQ(op(td, MTSEEK, 1), 0);
  ASSERT_EQ(TapeWrite(td, block(9).data(), 16), 16);
  ASSERT_EQ(op(td, MTEOM), 0);
  TapeSimState s;
  ASSERT_TRUE(TapeSimRead(image.c_str(), s));
  EXPECT_EQ(s.end, 2u);
  EXPECT_TRUE(s.marks.empty());
  EXPECT_EQ(op(td, MTFSF), -1) << "no mark left to space over";
  EXPECT_EQ(TapeClose(td), 0);

  // The medium outlives the drive: a new opening sees the same blocks.
  const int again = TapeOpen(image.c_str(), O_RDWR);
  TapeBlockInfo info{};
  ASSERT_EQ(TapeIoctl(again, MTIOCGETBLKINFO, &info), 0);
  EXPECT_EQ(info.curblksz, 16);
  ASSERT_EQ(TapeRead(again, b.data(), 16), 16);
  EXPECT_EQ(b[0], 1);
  ASSERT_EQ(TapeRead(again, b.data(), 16), 16);
  EXPECT_EQ(b[0], 9);
  TapeClose(again);
}

TEST_F(SimTapeTest, ACreateThatFailsLeavesTheTapeAsItWasAndNoTemporary) {
  // A tape holding one block and a mark.
  const int td = openFixed(16);
  ASSERT_EQ(TapeWrite(td, block(7).data(), 16), 16);
  ASSERT_EQ(op(td, MTWEOF), 0);
  ASSERT_EQ(TapeClose(td), 0);
  const std::string state = image + ".tape", marks = image + ".marks";
  // A file's bytes; "" for a directory.
  const auto text = [](const std::string& path) {
    std::string out;
    const int fd = open(path.c_str(), O_RDONLY);
    char b[256];
    for (ssize_t n; fd >= 0 && (n = read(fd, b, sizeof b)) > 0;) out.append(b, size_t(n));
    if (fd >= 0) close(fd);
    return out;
  };
  // A directory in the place of a file the create writes or replaces.
  const struct {
    const char* what;
    std::string blocked;
  } cases[] = {
      {"the state cannot be replaced", state},
      {"the state cannot be written aside", state + ".tmp"},
      {"the marks cannot be written aside", marks + ".tmp"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    if (c.blocked == state) {
      EXPECT_EQ(rename(state.c_str(), (state + ".kept").c_str()), 0);
    }
    EXPECT_EQ(mkdir(c.blocked.c_str(), 0700), 0);
    const std::string before[] = {text(image), text(marks), text(state)};
    std::string failed;
    EXPECT_EQ(TapeSimCreate(image.c_str(), 0, 0, &failed), -1);
    EXPECT_EQ(errno, EISDIR);
    EXPECT_EQ(failed, c.blocked) << "the file that failed is named";
    EXPECT_EQ(text(image), before[0]);
    EXPECT_EQ(text(marks), before[1]);
    EXPECT_EQ(text(state), before[2]);
    for (const std::string& tmp : {image + ".tmp", state + ".tmp", marks + ".tmp"}) {
      if (tmp != c.blocked) {
        EXPECT_NE(access(tmp.c_str(), F_OK), 0) << tmp << " is left";
      }
    }
    EXPECT_EQ(rmdir(c.blocked.c_str()), 0);
    if (c.blocked == state) {
      EXPECT_EQ(rename((state + ".kept").c_str(), state.c_str()), 0);
    }
  }
  TapeSimState s;
  ASSERT_TRUE(TapeSimRead(image.c_str(), s));
  EXPECT_EQ(s.end, 2u);
  EXPECT_EQ(s.marks, std::vector<uint32_t>{1});
  EXPECT_EQ(text(image), std::string(16, '\x07'));
  // A FIFO named as the image is refused (a device too, by the same test), and nothing is
  // written beside it.
  const std::string fifo = image + ".fifo";
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  for (const std::string& odd : {fifo}) {
    SCOPED_TRACE(odd);
    std::string failed;
    EXPECT_EQ(TapeSimCreate(odd.c_str(), 0, 0, &failed), -1);
    EXPECT_EQ(errno, EINVAL);
    EXPECT_EQ(failed, odd);
    for (const char* beside : {".tape", ".marks", ".tape.tmp", ".marks.tmp"}) {
      EXPECT_NE(access((odd + beside).c_str(), F_OK), 0) << beside << " was written";
    }
  }
  unlink(fifo.c_str());
  // Nothing in the way: the tape is made empty.
  ASSERT_EQ(TapeSimCreate(image.c_str(), 0), 0);
  ASSERT_TRUE(TapeSimRead(image.c_str(), s));
  EXPECT_EQ(s.end, 0u);
  EXPECT_TRUE(s.marks.empty());
  EXPECT_EQ(text(image), "");
}

TEST_F(SimTapeTest, LeftoversAtTheTemporaryNamesAreReplacedByNewFiles) {
  const std::string other = image + ".other";
  // A file's bytes.
  const auto text = [](const std::string& path) {
    std::string out;
    const int fd = open(path.c_str(), O_RDONLY | O_NONBLOCK);
    char b[256];
    for (ssize_t n; fd >= 0 && (n = read(fd, b, sizeof b)) > 0;) out.append(b, size_t(n));
    if (fd >= 0) close(fd);
    return out;
  };
  enum Kind { Pipe, HardLink, SymLink };
  const struct {
    const char* what;
    Kind kind;
  } kinds[] = {{"a pipe", Pipe}, {"a hard link to another file", HardLink}, {"a symbolic link to another file", SymLink}};
  for (const char* aside : {".tape.tmp", ".marks.tmp"}) {
    for (const auto& k : kinds) {
      // The leftover is met by a create, and by a write on an open tape, which saves the state.
      for (const bool create : {true, false}) {
        SCOPED_TRACE(std::string(k.what) + " at " + aside + (create ? ", a create" : ", a write"));
        ASSERT_EQ(TapeSimCreate(image.c_str(), 0), 0);
        const int td = create ? -1 : openFixed(16);
        const std::string left = image + aside;
        const int o = open(other.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        ASSERT_EQ(write(o, "kept\n", 5), 5);
        ASSERT_EQ(close(o), 0);
        int holder = -1;  // holds the pipe open at both ends, so that nothing waits on it
        if (k.kind == Pipe) {
          ASSERT_EQ(mkfifo(left.c_str(), 0600), 0);
          holder = open(left.c_str(), O_RDWR | O_NONBLOCK);
          ASSERT_GE(holder, 0);
        } else if (k.kind == HardLink) {
          ASSERT_EQ(link(other.c_str(), left.c_str()), 0);
        } else {
          ASSERT_EQ(symlink(other.c_str(), left.c_str()), 0);
        }
        if (create) {
          EXPECT_EQ(TapeSimCreate(image.c_str(), 0), 0);
        } else {
          EXPECT_EQ(TapeWrite(td, block(4).data(), 16), 16);
          EXPECT_EQ(TapeClose(td), 0);
        }
        if (holder >= 0) close(holder);
        EXPECT_EQ(text(other), "kept\n") << "written through the leftover";
        // Only regular files are read back: a pipe would be waited on.
        bool regular = true;
        for (const char* name : {".tape", ".marks"}) {
          struct stat st {};
          const bool is = lstat((image + name).c_str(), &st) == 0 && S_ISREG(st.st_mode);
          EXPECT_TRUE(is) << name << " is not a regular file";
          regular = regular && is;
          if (!is) unlink((image + name).c_str());
        }
        if (regular) {
          TapeSimState s;
          EXPECT_TRUE(TapeSimRead(image.c_str(), s));
          EXPECT_EQ(s.end, create ? 0u : 1u);
        }
        unlink(left.c_str());
        unlink(other.c_str());
      }
    }
  }
}

// zelko-mktape run with the arguments, its standard output to `output`: its exit status, or -1
// when it could not be run or did not exit.
int runMktape(std::vector<const char*> args, const char* output = "/dev/null") {
  const std::string tool = std::string(ZELKO_BINARY_DIR) + "/tools/tape/zelko-mktape";
  args.insert(args.begin(), tool.c_str());
  args.push_back(nullptr);
  posix_spawn_file_actions_t files;
  if (posix_spawn_file_actions_init(&files) != 0) return -1;
  posix_spawn_file_actions_addopen(&files, 1, output, O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&files, 2, "/dev/null", O_WRONLY, 0);
  pid_t pid = -1;
  const int spawned = posix_spawn(&pid, tool.c_str(), &files, nullptr, const_cast<char* const*>(args.data()), environ);
  posix_spawn_file_actions_destroy(&files);
  int status = 0;
  if (spawned != 0 || waitpid(pid, &status, 0) != pid || !WIFEXITED(status)) return -1;
  return WEXITSTATUS(status);
}

TEST_F(SimTapeTest, ShowingTheStateFailsWhenItsOutputCannotTakeIt) {
  // zelko-mktape -s succeeds only when its standard output takes the whole state.
  const struct {
    const char* output;
    int status;
  } rows[] = {{"/dev/null", 0}, {"/dev/full", 1}};
  for (const auto& row : rows) {
    SCOPED_TRACE(row.output);
    EXPECT_EQ(runMktape({"-s", image.c_str()}, row.output), row.status);
  }
}

// The block size and capacity are digits only: a sign or a blank before a minus (which the
// number reader would wrap round to a small size) is a usage error, as is a number too large.
TEST_F(SimTapeTest, SizesAreDigitsOnly) {
  const struct {
    const char *block, *capacity;
    int status;
  } rows[] = {
      {"4096", "10", 0},
      {" -18446744073709551615", "10", 2},
      {"4096", " -18446744073709551615", 2},
      {"+4096", "10", 2},
      {"4096", "99999999999999999999999", 2},
      {"", "10", 2},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(std::string(row.block) + " " + row.capacity);
    unlink((image + ".tape").c_str());
    unlink((image + ".marks").c_str());
    EXPECT_EQ(runMktape({image.c_str(), row.block, row.capacity}), row.status);
  }
}

TEST_F(SimTapeTest, FixedBlocksRefuseOtherSizesAndTheDriveMaximum) {
  ASSERT_EQ(TapeSimCreate(image.c_str(), 64), 0);
  const int td = TapeOpen(image.c_str(), O_RDWR);
  TapeBlockInfo info{};
  ASSERT_EQ(TapeIoctl(td, MTIOCGETBLKINFO, &info), 0);
  EXPECT_EQ(info.maxblksz, 64);
  TapeOp big{5, 128}, wrongOp{4, 32}, fine{5, 32};
  EXPECT_EQ(TapeIoctl(td, MTSCSI_SETFIXED, &big), -1);
  EXPECT_EQ(TapeIoctl(td, MTSCSI_SETFIXED, &wrongOp), -1);
  ASSERT_EQ(TapeIoctl(td, MTSCSI_SETFIXED, &fine), 0);
  std::vector<uint8_t> b(48);
  EXPECT_EQ(TapeWrite(td, b.data(), 48), -1) << "not a whole number of blocks";
  EXPECT_EQ(TapeWrite(td, b.data(), 32), 32);
  TapeClose(td);
  const auto log = TapeSimLog(image.c_str());
  ASSERT_GE(log.size(), 4u);
  EXPECT_EQ(log[0], "OPEN");
  EXPECT_EQ(log.back(), "CLOSE");
}

TEST_F(SimTapeTest, TheEndOfTheMediumStopsWrites) {
  ASSERT_EQ(TapeSimCreate(image.c_str(), 0, 64), 0);
  const int td = openFixed(16);
  std::vector<uint8_t> b(96);
  EXPECT_EQ(TapeWrite(td, b.data(), 96), 64);
  EXPECT_EQ(TapeWrite(td, b.data(), 16), -1);
  EXPECT_EQ(errno, ENOSPC);
  TapeClose(td);
}

TEST_F(SimTapeTest, DevicePathsMustBeCharacterDevicesAndOtherFilesSimulatedTapes) {
  // A regular file under /dev/shm is no tape drive.
  const std::string shm = "/dev/shm/zelko_tape_" + std::to_string(getpid());
  const int f = open(shm.c_str(), O_RDWR | O_CREAT | O_TRUNC, 0600);
  ASSERT_GE(f, 0);
  close(f);
  EXPECT_EQ(TapeOpen(shm.c_str(), O_RDWR), -1);
  EXPECT_EQ(errno, ENOTTY);
  ASSERT_EQ(TapeSimCreate(shm.c_str(), 0), 0);
  EXPECT_EQ(TapeOpen(shm.c_str(), O_RDWR), -1) << "even with a tape state beside it";
  for (const char* suffix : {"", ".marks", ".tape"}) unlink((shm + suffix).c_str());

  // A plain file without a tape state, and a symbolic link to a tape, are refused too.
  const std::string plain = image + ".plain";
  close(open(plain.c_str(), O_RDWR | O_CREAT, 0600));
  EXPECT_EQ(TapeOpen(plain.c_str(), O_RDWR), -1);
  const std::string link = image + ".link";
  unlink(link.c_str());
  ASSERT_EQ(symlink(image.c_str(), link.c_str()), 0);
  EXPECT_EQ(TapeOpen(link.c_str(), O_RDWR), -1);
  EXPECT_EQ(TapeOpen("/dev/null", O_RDWR) >= 0, true) << "a character device is accepted";
}


// A tape written at 16-byte blocks: blocks 1 and 2, then a file mark; the data ends at 3.
class RecordedTapeTest : public SimTapeTest {
 protected:
  void SetUp() override {
    SimTapeTest::SetUp();
    const int td = openFixed(16);
    ASSERT_EQ(TapeWrite(td, block(1).data(), 16), 16);
    ASSERT_EQ(TapeWrite(td, block(2).data(), 16), 16);
    ASSERT_EQ(op(td, MTWEOF), 0);
    ASSERT_EQ(TapeClose(td), 0);
  }
  // The medium as recorded in SetUp, read back on a drive of its own.
  void expectUnchanged() {
    TapeSimState s;
    ASSERT_TRUE(TapeSimRead(image.c_str(), s));
    EXPECT_EQ(s.blockSize, 16u);
    EXPECT_EQ(s.end, 3u);
    EXPECT_EQ(s.marks, std::vector<uint32_t>{2});
    const int td = openFixed(16);
    std::vector<uint8_t> b(32);
    EXPECT_EQ(TapeRead(td, b.data(), 32), 32);
    EXPECT_EQ(b[0], 1);
    EXPECT_EQ(b[16], 2);
    EXPECT_EQ(TapeRead(td, b.data(), 16), 0) << "the mark";
    TapeClose(td);
  }
};

TEST_F(RecordedTapeTest, TheBlockSizeIsADriveModeAndReadsAtAnotherSizeFail) {
  const struct {
    int32_t size;
    bool back;  // set to 16 again before reading
    bool reads;
  } rows[] = {
      {16, false, true},
      {16, true, true},
      {32, false, false},
      {32, true, true},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE("size " + std::to_string(row.size) + (row.back ? ", then 16 again" : ""));
    const int td = openFixed(row.size);
    TapeOp fixed{5, 16};
    if (row.back) {
      ASSERT_EQ(TapeIoctl(td, MTSCSI_SETFIXED, &fixed), 0);
    }
    const int32_t size = row.back ? 16 : row.size;
    TapeBlockInfo info{};
    ASSERT_EQ(TapeIoctl(td, MTIOCGETBLKINFO, &info), 0);
    EXPECT_EQ(info.curblksz, size) << "the drive's size";
    std::vector<uint8_t> b(size_t(size), 0xEE);
    errno = 0;
    if (row.reads) {
      EXPECT_EQ(TapeRead(td, b.data(), size_t(size)), size);
      EXPECT_EQ(b[0], 1);
    } else {
      EXPECT_EQ(TapeRead(td, b.data(), size_t(size)), -1);
      EXPECT_EQ(errno, EIO);
      EXPECT_EQ(TapeSimLog(image.c_str()).back(), "READ 0 block size");
      // The mark is no block: it reads at any size.
      EXPECT_EQ(op(td, MTSEEK, 2), 0);
      EXPECT_EQ(TapeRead(td, b.data(), size_t(size)), 0);
    }
    EXPECT_EQ(TapeClose(td), 0);
    expectUnchanged();
  }
}

TEST_F(RecordedTapeTest, AWriteAtAnotherBlockSizeRecordsTheMediumAfreshFromItsStartOnly) {
  // Anywhere but the start the write fails, and the medium stays as it was.
  int td = openFixed(32);
  ASSERT_EQ(op(td, MTEOM), 0);
  const std::vector<uint8_t> b = block(5, 32);
  errno = 0;
  EXPECT_EQ(TapeWrite(td, b.data(), 32), -1);
  EXPECT_EQ(errno, EIO);
  EXPECT_EQ(TapeClose(td), 0);
  expectUnchanged();
  // At the start it records the medium at the new size.
  td = openFixed(32);
  ASSERT_EQ(TapeWrite(td, b.data(), 32), 32);
  EXPECT_EQ(TapeClose(td), 0);
  TapeSimState s;
  ASSERT_TRUE(TapeSimRead(image.c_str(), s));
  EXPECT_EQ(s.blockSize, 32u);
  EXPECT_EQ(s.end, 1u);
  EXPECT_TRUE(s.marks.empty());
  td = TapeOpen(image.c_str(), O_RDWR);
  std::vector<uint8_t> in(32);
  EXPECT_EQ(TapeRead(td, in.data(), 32), 32) << "a new drive takes the medium's size";
  EXPECT_EQ(in, b);
  TapeClose(td);
}

}  // namespace
