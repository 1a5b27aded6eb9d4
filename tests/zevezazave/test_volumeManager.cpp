#include "zevezazave/volumeManager.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/stat.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>

#include "fixtures.h"
#include "zevezazave/frameRefMap.h"
#include "zevezazave/frameStore.h"

namespace {

using VolumeManagerTest = VolumeFixture;

// Memory shared with forked children, outside any arena.
template <class T>
T* sharedPage() {
  void* p = mmap(nullptr, 4096, PROT_READ | PROT_WRITE, MAP_SHARED | MAP_ANONYMOUS, -1, 0);
  return new (p) T();
}

struct Gate {
  std::atomic<int> ready{0};
  std::atomic<int> go{0};
  std::atomic<int> release{0};
  std::atomic<uint64_t> headOffset[8];
  std::atomic<int> registered[8];
};

// A child that opens the volume (master or slave), optionally takes the volume lock, says so
// and then waits to be killed. Forked while this process has no volume open.
pid_t holder(const std::string& device, int master, bool lock, Gate* g) {
  EXPECT_EQ(getCurrentVolumeManager(), nullptr);
  pid_t p = fork();
  if (p == 0) {
    if (OpenVolume(device.c_str(), 4 << 20, master, 0) != 0) _exit(1);
    if (lock) LockVolume();
    g->ready.fetch_add(1);
    for (;;) pause();
  }
  int st;
  while (g->ready.load() == 0) {
    if (waitpid(p, &st, WNOHANG) == p) {
      ADD_FAILURE() << "the holder could not open the volume";
      return p;
    }
    usleep(1000);
  }
  g->ready.store(0);
  return p;
}

std::string contents(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

void killAndReap(pid_t p) {
  kill(p, SIGKILL);
  int st;
  waitpid(p, &st, 0);
}

// This program started again in a process that keeps its id (exec): with ZV_REOPEN_DEVICE
// set, it opens that volume (as master when ZV_REOPEN_MASTER is 1) in the arena directory
// ZV_REOPEN_ARENA, and leaves it open by starting again while ZV_REOPEN_EXECS counts down, so
// that its id stays registered as that of a process that died. The last start writes "result
// error users" of its opening into ZV_REOPEN_REPORT, closes the volume and exits; no test runs.
struct Reopen : testing::Environment {
  void SetUp() override {
    const char* device = std::getenv("ZV_REOPEN_DEVICE");
    if (!device) return;
    SharedArena::SetArenaDirectory(std::getenv("ZV_REOPEN_ARENA"));
    SharedArena::ConfigFile = std::string(std::getenv("ZV_REOPEN_ARENA")) + "/none.cfg";
    IoClearError();
    const int r = OpenVolume(device, 4 << 20, std::atoi(std::getenv("ZV_REOPEN_MASTER")), 0);
    const int execs = std::atoi(std::getenv("ZV_REOPEN_EXECS"));
    if (r == 0 && execs > 0) {
      setenv("ZV_REOPEN_EXECS", std::to_string(execs - 1).c_str(), 1);
      execl("/proc/self/exe", "/proc/self/exe", static_cast<char*>(nullptr));
      _exit(90);
    }
    const int users = getCurrentVolumeManager() ? getCurrentVolumeManager()->GetVolumeHeader()->GetNbUsers() : -1;
    std::ofstream(std::getenv("ZV_REOPEN_REPORT")) << r << " " << IoGetError() << " " << users << "\n";
    CloseVolume();
    std::fflush(nullptr);
    _exit(0);
  }
};
testing::Environment* const Reopened = testing::AddGlobalTestEnvironment(new Reopen);

TEST_F(VolumeManagerTest, RacingFirstAttachersShareOneHead) {
  ScratchDir vol;
  std::string device = vol.path + "/volume";
  std::string name = SharedArena::ArenaFileName(device.c_str());
  auto* g = sharedPage<Gate>();
  constexpr int kProcs = 6;
  std::vector<pid_t> kids;
  for (int me = 0; me < kProcs; ++me) {
    pid_t p = fork();
    if (p == 0) {
      g->ready.fetch_add(1);
      while (!g->go.load()) {
      }
      int r = 0;
      {
        FSDevice* dev = nullptr;
        SharedArena arena(name.c_str(), dev, device.c_str(), 4 << 20, 1);
        if (!arena.IsAttached() || !dev || !arena.Head()->getVolumeHeader()) r = 1;
        else g->headOffset[me] = usoffset(arena.Handle(), arena.Head());
        g->registered[me] = arena.IsRegistered();
        g->release.fetch_add(1);
        while (g->release.load() < kProcs) usleep(500);  // all attached before any leaves
        delete dev;
      }
      fflush(nullptr);
      _exit(r);
    }
    kids.push_back(p);
  }
  while (g->ready.load() < kProcs) usleep(500);
  g->go.store(1);
  int ok = 0;
  for (pid_t p : kids) {
    int st = 0;
    waitpid(p, &st, 0);
    ok += WIFEXITED(st) && WEXITSTATUS(st) == 0;
  }
  EXPECT_EQ(ok, kProcs);
  for (int i = 1; i < kProcs; ++i) EXPECT_EQ(g->headOffset[i].load(), g->headOffset[0].load()) << i;
  for (int i = 0; i < kProcs; ++i) EXPECT_EQ(g->registered[i].load(), 1) << i;
  struct stat st;
  EXPECT_EQ(stat(name.c_str(), &st), -1) << "the last child removed the arena file";
  munmap(g, 4096);
}

TEST_F(VolumeManagerTest, SecondMasterRefusedUntilTheFirstIsKilled) {
  openVolume();
  CloseVolume();
  auto* g = sharedPage<Gate>();
  pid_t first = holder(device, 1, false, g);

  IoClearError();
  testing::internal::CaptureStderr();
  EXPECT_EQ(OpenVolume(device.c_str(), 4 << 20, 1, 0), -1);
  EXPECT_EQ(IoGetError(), 14);
  EXPECT_NE(getCurrentVolumeManager(), nullptr) << "the failed manager stays current";
  EXPECT_EQ(getCurrentVolumeManager()->GetMode(), -1);
  EXPECT_EQ(CloseVolume(), 0);

  killAndReap(first);
  EXPECT_EQ(OpenVolume(device.c_str(), 4 << 20, 1, 0), 0);
  std::string err = testing::internal::GetCapturedStderr();
  char line[128];
  std::snprintf(line, sizeof line, "Libvexa : Process Zevezazave Master, PID %d died unexpectedly\n", int(first));
  EXPECT_NE(err.find(line), std::string::npos) << err;
  std::snprintf(line, sizeof line, "Libvexa : Process PID %d died unexpectedly\n", int(first));
  EXPECT_NE(err.find(line), std::string::npos) << "dropped from the registry: " << err;
  EXPECT_EQ(getCurrentVolumeManager()->GetVolumeHeader()->GetNbUsers(), 1) << "the new master takes over the count";
  munmap(g, 4096);
}

// The error recovery of a refused second master unlocks the volume: the running master's
// lock stays.
TEST_F(VolumeManagerTest, ARefusedSecondMasterLeavesTheRunningMastersLock) {
  openVolume();
  CloseVolume();
  auto* g = sharedPage<Gate>();
  pid_t first = holder(device, 1, true, g);
  testing::internal::CaptureStderr();
  EXPECT_EQ(OpenVolume(device.c_str(), 4 << 20, 1, 0), -1);
  testing::internal::GetCapturedStderr();
  EXPECT_EQ(IsVolumeLock(), first);
  EXPECT_EQ(UnlockVolume(), -1);
  EXPECT_EQ(LockVolume(), -1);
  EXPECT_EQ(IsVolumeLock(), first) << "the failed manager left the lock as it was";
  EXPECT_EQ(CloseVolume(), 0);
  killAndReap(first);
  munmap(g, 4096);
}

// A master that dies holding frames that no clip holds (taken for a render that never
// reached a clip file): the next master's opening of the partition counts the frames again,
// and those frames are free once more.
TEST_F(VolumeManagerTest, FramesADeadMasterTookAreFreeAtTheNextMastersOpening) {
  openVolume();
  const int32_t free = getNbFreeFrames();
  CloseVolume();
  auto* g = sharedPage<Gate>();
  pid_t crashed = fork();
  if (crashed == 0) {
    if (OpenVolume(device.c_str(), 4 << 20, 1, 0) != 0 || OpenPartition(0) != 0) _exit(1);
    for (int i = 0; i < 3; ++i) allocFreeFrame();
    g->registered[0].store(getNbFreeFrames());
    _exit(0);  // no close: the arena stays as the crash left it
  }
  int st = 0;
  waitpid(crashed, &st, 0);
  ASSERT_TRUE(WIFEXITED(st) && WEXITSTATUS(st) == 0);
  EXPECT_EQ(g->registered[0].load(), free - 3);
  testing::internal::CaptureStderr();
  ASSERT_EQ(OpenVolume(device.c_str(), 4 << 20, 1, 0), 0);
  ASSERT_EQ(OpenPartition(0), 0);
  testing::internal::GetCapturedStderr();
  EXPECT_EQ(getNbFreeFrames(), free);
  munmap(g, 4096);
}

// A new proxy layout changes the number of frame slots of the open partition: the counts go to
// a map of the new size also when the arena cannot hold the old and the new map at once, so
// a frame held only in memory and a shielded one stay taken. Without room for the new map the
// opening fails, and the counts stay for the old layout.
TEST_F(VolumeManagerTest, ANewProxyLayoutKeepsTheCountsInAnArenaNearlyFull) {
  const struct {
    const char* what;
    uint32_t blocks;  // one block per frame and per proxy
    float before, after;
    int opened;
  } cases[] = {
      {"the old and the new map fit together", 120000, 1.0f, 0.5f, 0},
      {"only the new map fits", 200000, 1.0f, 0.5f, 0},
      {"the new map does not fit", 300000, 0.5f, 1.0f, -1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    ScratchDir vol;
    std::ofstream(SharedArena::ConfigFile) << "0x01000000 0x100000 48\n";  // a 1 MiB arena
    const std::string dev = vol.path + "/volume", clipDir = vol.path + "/clips";
    mkdir(clipDir.c_str(), 0700);
    testing::internal::CaptureStderr();
    const int opened = OpenVolume(dev.c_str(), uint64_t(c.blocks + 200) * FS_BLOCK_SIZE, 1, 1);
    testing::internal::GetCapturedStderr();
    ASSERT_EQ(opened, 0);
    const uint32_t first = uint32_t(GetVolumeHeaderDiskBlockSize());
    const auto layout = [&](float ratio) {
      return CreatePartitionL(0, 0, "Main", clipDir.c_str(), c.blocks, first, 8, 8, 3, 1.0f, ratio, 3, 0) == 0 &&
             WriteVolumeHeaderL() == 0;
    };
    ASSERT_TRUE(layout(c.before));
    ASSERT_EQ(OpenPartition(0), 0);
    const int32_t held = allocFreeFrame(), shielded = allocFreeFrame();
    shieldFrame(shielded);
    decFrameRef(shielded);

    ASSERT_TRUE(layout(c.after));
    EXPECT_EQ(OpenPartition(0), c.opened);
    if (c.opened != 0) {
      EXPECT_EQ(IoGetError(), 23);
      ASSERT_TRUE(layout(c.before));
      ASSERT_EQ(OpenPartition(0), 0);
    }
    VKPartitionTable t;
    ASSERT_EQ(GetPartitionParameters(0, &t), 0);
    EXPECT_EQ(getFrameRef(held), 1);
    EXPECT_EQ(getNbFreeFrames(), t.frames - NB_RESERVED_FRAMES - 2) << "the held and the shielded frame are taken";
    const int32_t next = allocFreeFrame();
    EXPECT_NE(next, held);
    EXPECT_NE(next, shielded);
    CloseVolume();
  }
}

TEST_F(VolumeManagerTest, KilledLockerAndCrashedSlaveAreCleared) {
  openVolume();
  CloseVolume();
  auto* g = sharedPage<Gate>();
  pid_t slave = holder(device, 0, true, g);
  ASSERT_EQ(OpenVolume(device.c_str(), 4 << 20, 1, 0), 0);
  EXPECT_EQ(IsVolumeLock(), slave);
  EXPECT_EQ(getCurrentVolumeManager()->GetVolumeHeader()->GetNbUsers(), 2);
  testing::internal::CaptureStderr();
  EXPECT_EQ(WriteVolumeHeaderL(), -1) << "not alone while the slave lives";
  EXPECT_EQ(IoGetError(), 21);
  killAndReap(slave);
  EXPECT_EQ(IsVolumeLock(), 0);
  EXPECT_EQ(IsVolumeLock(), 0) << "the lock was cleared";
  EXPECT_EQ(WriteVolumeHeaderL(), 0) << "a crashed slave no longer counts as a user";
  testing::internal::GetCapturedStderr();
  EXPECT_EQ(getCurrentVolumeManager()->GetVolumeHeader()->GetNbUsers(), 1);
  // The lock is advisory: any process takes it over or drops it.
  EXPECT_EQ(LockVolume(), 0);
  EXPECT_EQ(IsVolumeLock(), getpid());
  EXPECT_EQ(UnlockVolume(), 0);
  EXPECT_EQ(IsVolumeLock(), 0);
  munmap(g, 4096);
}

TEST_F(VolumeManagerTest, RegistryOfFortyEightRefusesTheNextProcess) {
  std::string name = arenaName();
  auto* g = sharedPage<Gate>();
  constexpr int kSlots = 48;
  std::vector<pid_t> kids;
  for (int i = 0; i < kSlots; ++i) {
    pid_t p = fork();
    if (p == 0) {
      SharedArena a(name.c_str());
      if (!a.IsRegistered()) _exit(1);
      g->ready.fetch_add(1);
      for (;;) pause();
    }
    kids.push_back(p);
  }
  while (g->ready.load() < kSlots) usleep(1000);
  IoClearError();
  testing::internal::CaptureStderr();
  {
    SharedArena extra(name.c_str());
    EXPECT_TRUE(extra.IsAttached());
    EXPECT_FALSE(extra.IsRegistered());
    EXPECT_EQ(IoGetError(), 10);
  }
  killAndReap(kids.back());
  IoClearError();
  SharedArena late(name.c_str());
  EXPECT_TRUE(late.IsRegistered()) << "a dead process's slot is free again";
  testing::internal::GetCapturedStderr();
  for (size_t i = 0; i + 1 < kids.size(); ++i) killAndReap(kids[i]);
  munmap(g, 4096);
}

TEST_F(VolumeManagerTest, LastDetachRemovesTheFileAndTheNextOpenReadsTheDisk) {
  openVolume();
  std::string name = SharedArena::ArenaFileName(device.c_str());
  struct stat st;
  ASSERT_EQ(stat(name.c_str(), &st), 0);
  ASSERT_EQ(SetVolumeName("Never written"), 0);
  CloseVolume();
  EXPECT_EQ(stat(name.c_str(), &st), -1);
  ASSERT_EQ(OpenVolume(device.c_str(), 4 << 20, 0, 0), 0);
  VKVolumeHeader h;
  ASSERT_EQ(GetVolumeParameters(&h), 0);
  EXPECT_STREQ(h.volumename, "Untitled") << "the arena copy went with the arena";
  EXPECT_EQ(GetPartitionIndex("Main"), 0);
}

TEST_F(VolumeManagerTest, SlaveOfAnotherUserLeavesARootMasterRegistered) {
  if (getuid() != 0) GTEST_SKIP() << "needs root to run a child as another user";
  std::string name = arenaName();
  SharedArena master(name.c_str());
  ASSERT_TRUE(master.IsRegistered());
  // The arena directory is private to root; the child keeps the mapping it inherited.
  pid_t p = fork();
  if (p == 0) {
    if (setgid(65534) != 0 || setuid(65534) != 0) _exit(2);
    if (kill(getppid(), 0) == 0 || errno != EPERM) _exit(3);
    SharedArenaHead* h = master.Head();
    h->lock.Lock();
    int any = h->registry.IsAnyPidRegistered();
    h->lock.Unlock();
    _exit(any == 1 ? 0 : 1);
  }
  int st = 0;
  waitpid(p, &st, 0);
  ASSERT_TRUE(WIFEXITED(st));
  EXPECT_EQ(WEXITSTATUS(st), 0) << "a process that cannot be signalled is alive";
  master.Head()->lock.Lock();
  EXPECT_EQ(master.Head()->registry.IsAnyPidRegistered(), 1);
  master.Head()->lock.Unlock();
}

// Devices whose names differ only in characters other than letters and digits have one arena
// file name: the arena is the device's its head was made for, and a process that opens the
// other device is refused instead of being handed that volume. One device spelled the same
// still meets in one head.
TEST_F(VolumeManagerTest, AnArenaFileOfAnotherDeviceIsRefused) {
  struct Case {
    const char* running;
    const char* opened;
  };
  const Case cases[] = {{"vol-a", "vol_a"}, {"vol.a", "vol_a"}, {"v/a", "v_a"}, {"vol-a", "vol-a"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.running) + " running, " + c.opened + " opened");
    ScratchDir vol;
    mkdir((vol.path + "/v").c_str(), 0700);
    const std::string running = vol.path + "/" + c.running, opened = vol.path + "/" + c.opened;
    ASSERT_EQ(SharedArena::ArenaFileName(running.c_str()), SharedArena::ArenaFileName(opened.c_str()));
    ASSERT_EQ(getCurrentVolumeManager(), nullptr);
    int up[2], down[2];
    ASSERT_EQ(pipe(up), 0);
    ASSERT_EQ(pipe(down), 0);
    pid_t p = fork();
    if (p == 0) {
      // The running volume's master: sends its head's offset, and once told, whether it is
      // its volume's only user again.
      uint64_t offset = 0;
      if (OpenVolume(running.c_str(), 4 << 20, 1, 1) == 0)
        offset = usoffset(getCurrentVolumeManager()->GetArena()->Handle(), getCurrentVolumeManager()->GetArena()->Head());
      char go = 0;
      if (write(up[1], &offset, sizeof offset) != ssize_t(sizeof offset) || read(down[0], &go, 1) != 1) _exit(2);
      _exit(offset && getCurrentVolumeManager()->GetVolumeHeader()->GetNbUsers() == 1 ? 0 : 1);
    }
    close(up[1]);
    close(down[0]);
    uint64_t offset = 0;
    ASSERT_EQ(read(up[0], &offset, sizeof offset), ssize_t(sizeof offset));
    close(up[0]);
    EXPECT_NE(offset, 0u) << "the running master opened its volume";

    testing::internal::CaptureStderr();
    IoClearError();
    const int asMaster = OpenVolume(opened.c_str(), 4 << 20, 1, 1);
    const int masterError = IoGetError();
    CloseVolume();
    IoClearError();
    const int asSlave = OpenVolume(opened.c_str(), 4 << 20, 0, 0);
    const int slaveError = IoGetError();
    const uint64_t joined =
        asSlave == 0 ? usoffset(getCurrentVolumeManager()->GetArena()->Handle(), getCurrentVolumeManager()->GetArena()->Head())
                     : 0;
    CloseVolume();
    testing::internal::GetCapturedStderr();
    EXPECT_EQ(write(down[1], "x", 1), 1);
    close(down[1]);
    int st = 0;
    waitpid(p, &st, 0);
    EXPECT_TRUE(WIFEXITED(st) && WEXITSTATUS(st) == 0) << "the running volume has its master alone";

    EXPECT_EQ(asMaster, -1);
    if (running == opened) {
      EXPECT_EQ(masterError, 14) << "the running master is this volume's";
      EXPECT_EQ(asSlave, 0);
      EXPECT_EQ(joined, offset) << "one head";
    } else {
      EXPECT_EQ(masterError, 8);
      EXPECT_EQ(asSlave, -1);
      EXPECT_EQ(slaveError, 8);
    }
  }
}

// A process given the id of one that died registered: the null signal finds the id alive, but
// a process that registers is not registered yet. As master it takes over the dead master's
// registration and count; as slave the stale slave slot is dropped; and the arena's registry
// drops the stale slot, so that the last process to close removes the arena file.
TEST_F(VolumeManagerTest, AProcessWithTheIdOfADeadOneTakesItsPlace) {
  openVolume();
  CloseVolume();
  const std::string name = arenaName(device.c_str()), report = dir.path + "/report", err = dir.path + "/err";
  struct Case {
    int master;
    const char* report;  // the second opening's result, error and users
  };
  const Case cases[] = {{1, "0 0 1\n"}, {0, "0 0 2\n"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.master ? "master" : "slave");
    std::remove(report.c_str());
    // A slave beside this process as master.
    if (!c.master) {
      ASSERT_EQ(OpenVolume(device.c_str(), 4 << 20, 1, 0), 0);
    }
    pid_t p = fork();
    if (p == 0) {
      const int out = open("/dev/null", O_WRONLY), e = open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
      if (out < 0 || e < 0 || dup2(out, 1) < 0 || dup2(e, 2) < 0) _exit(91);
      setenv("ZV_REOPEN_DEVICE", device.c_str(), 1);
      setenv("ZV_REOPEN_ARENA", SharedArena::ArenaDirectory().c_str(), 1);
      setenv("ZV_REOPEN_MASTER", c.master ? "1" : "0", 1);
      setenv("ZV_REOPEN_EXECS", "1", 1);
      setenv("ZV_REOPEN_REPORT", report.c_str(), 1);
      execl("/proc/self/exe", "/proc/self/exe", static_cast<char*>(nullptr));
      _exit(90);
    }
    int st = 0;
    waitpid(p, &st, 0);
    ASSERT_TRUE(WIFEXITED(st) && WEXITSTATUS(st) == 0) << st;
    const std::string said = contents(err);
    EXPECT_EQ(contents(report), c.report) << said;
    char line[128];
    std::snprintf(line, sizeof line, "Libvexa : Process PID %d died unexpectedly\n", int(p));
    EXPECT_NE(said.find(line), std::string::npos) << said;
    std::snprintf(line, sizeof line, "Libvexa : Process Zevezazave Master, PID %d died unexpectedly\n", int(p));
    EXPECT_EQ(said.find(line) != std::string::npos, c.master == 1) << said;
    struct stat at;
    if (c.master) {
      EXPECT_EQ(stat(name.c_str(), &at), -1) << "the last to close removed the arena file";
    } else {
      EXPECT_EQ(getCurrentVolumeManager()->GetVolumeHeader()->GetNbUsers(), 1) << "the slave has left";
      CloseVolume();
    }
  }
}

// Volumes left with the arena of a master that died, and changed on the disk meanwhile.
class DeadMastersArena : public VolumeFixture {
 protected:
  enum Change { kUntouched, kEmptied, kReplaced };
  // A volume of `frames` frames at `path`, its partition's clips in `clipDir`, closed.
  static void makeVolume(const std::string& path, const std::string& clipDir, uint64_t mb, int32_t frames) {
    ASSERT_EQ(OpenVolume(path.c_str(), mb << 20, 1, 1), 0);
    const uint32_t first = uint32_t(GetVolumeHeaderDiskBlockSize());
    ASSERT_EQ(CreatePartitionL(0, 0, "Main", clipDir.c_str(), uint32_t(frames) * kFrameBlocks, first, 64, 48, 3, 1.0f,
                               1.0f, 3, 0),
              0);
    ASSERT_EQ(WriteVolumeHeaderL(), 0);
    CloseVolume();
  }
  // The volume file at `dev` emptied, or replaced by a volume of 60 frames made at `other`.
  static void changeVolume(Change change, const std::string& dev, const std::string& other, const std::string& clipDir) {
    if (change == kEmptied) {
      ASSERT_EQ(truncate(dev.c_str(), 0), 0);
    } else if (change == kReplaced) {
      makeVolume(other, clipDir, 6, 60);
      const std::string bytes = contents(other);
      std::ofstream(dev, std::ios::binary | std::ios::trunc) << bytes;
    }
  }
};

// A master that died leaves its arena, and its copy of the header, behind. With no live
// process left attached, the next master reads the header from the disk again, as the first
// process of a fresh arena does: a volume emptied or replaced since is seen as it is, and an
// unreadable one is refused with the fresh start's error, its file untouched. A live process
// keeps the arena's copy as it is.
TEST_F(DeadMastersArena, AMasterTakingOverADeadMastersArenaAloneReadsTheHeaderFromTheDisk) {
  const struct {
    const char* what;
    Change change;
    bool liveSlave;      // a slave stays attached through the crash and the takeover
    int create;          // the takeover's opening makes a new header
    uint64_t openMB;     // the device size of the takeover's opening
    int opened;          // the takeover's result
    int error;           // and its I/O error
    int32_t frames;      // partition 0's frames after an opening, -1 for an unused entry
    uint32_t volumeMB;   // the device size behind the opened header's volume blocks
  } cases[] = {
      {"volume untouched", kUntouched, false, 0, 4, 0, 0, 100, 4},
      {"file emptied", kEmptied, false, 0, 4, -1, 16, 0, 0},
      {"file emptied, the size not given", kEmptied, false, 0, 0, -1, IoFailedRead, 0, 0},
      {"file replaced by a volume of another geometry", kReplaced, false, 0, 4, 0, 0, 60, 6},
      {"file emptied and the volume made again", kEmptied, false, 1, 8, 0, 0, -1, 8},
      {"file emptied under a live slave", kEmptied, true, 0, 4, 0, 0, 100, 4},
  };
  auto* g = sharedPage<Gate>();
  int n = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string dev = dir.path + "/volume" + std::to_string(n), clipDir = dir.path + "/clips" + std::to_string(n);
    const std::string name = SharedArena::ArenaFileName(dev.c_str());
    ++n;
    mkdir(clipDir.c_str(), 0700);
    makeVolume(dev, clipDir, 4, 100);
    pid_t slave = c.liveSlave ? holder(dev, 0, false, g) : 0;
    pid_t crashed = fork();
    if (crashed == 0) _exit(OpenVolume(dev.c_str(), 4 << 20, 1, 0) == 0 ? 0 : 1);  // never closed
    int st = 0;
    waitpid(crashed, &st, 0);
    ASSERT_TRUE(WIFEXITED(st) && WEXITSTATUS(st) == 0);
    struct stat at;
    ASSERT_EQ(stat(name.c_str(), &at), 0) << "the crash left its arena";

    changeVolume(c.change, dev, dir.path + "/other" + std::to_string(n), clipDir);
    const std::string before = contents(dev);
    if (c.opened != 0) {
      // A refused master that dies as well leaves the next one no copy to start on.
      pid_t refused = fork();
      if (refused == 0) {
        const int r = OpenVolume(dev.c_str(), c.openMB << 20, 1, c.create);
        _exit(r == -1 && IoGetError() == c.error ? 0 : 1);  // never closed
      }
      waitpid(refused, &st, 0);
      ASSERT_TRUE(WIFEXITED(st) && WEXITSTATUS(st) == 0);
    }

    IoClearError();
    testing::internal::CaptureStderr();
    EXPECT_EQ(OpenVolume(dev.c_str(), c.openMB << 20, 1, c.create), c.opened);
    EXPECT_EQ(IoGetError(), c.error);
    const std::string said = testing::internal::GetCapturedStderr();
    char line[128];
    std::snprintf(line, sizeof line, "Libvexa : Process Zevezazave Master, PID %d died unexpectedly\n", int(crashed));
    EXPECT_NE(said.find(line), std::string::npos) << said;

    if (c.opened == 0) {
      VKVolumeHeader h;
      ASSERT_EQ(GetVolumeParameters(&h), 0);
      EXPECT_EQ(h.magic, VK_MAGIC);
      EXPECT_EQ(h.partitions[0].frames, c.frames < 0 ? 0 : c.frames);
      EXPECT_EQ(h.partitions[0].type, c.frames < 0 ? -1 : 0);
      EXPECT_EQ(h.volumeblocks, (uint64_t(c.volumeMB) << 20) / FS_BLOCK_SIZE - GetVolumeHeaderDiskBlockSize());
      if (c.create) {
        EXPECT_EQ(contents(dev).compare(0, 2, "\xCA\xFE"), 0) << "the new header is on the disk";
      } else if (!c.liveSlave) {
        EXPECT_EQ(contents(dev), before) << "an opening alone writes nothing";
      }
      EXPECT_EQ(getCurrentVolumeManager()->GetVolumeHeader()->GetNbUsers(), c.liveSlave ? 2 : 1);
    }
    CloseVolume();
    if (slave) killAndReap(slave);
    if (c.opened != 0) {
      EXPECT_EQ(contents(dev), before) << "a refused opening writes nothing";
      EXPECT_EQ(stat(name.c_str(), &at), -1) << "the refused master left no arena behind";
      IoClearError();
      testing::internal::CaptureStderr();
      EXPECT_EQ(OpenVolume(dev.c_str(), c.openMB << 20, 1, 0), -1) << "a fresh start is refused the same way";
      EXPECT_EQ(IoGetError(), c.error);
      const std::string fresh = testing::internal::GetCapturedStderr();
      EXPECT_FALSE(fresh.empty());
      EXPECT_NE(said.find(fresh), std::string::npos) << "the same message: " << said << " / " << fresh;
      CloseVolume();
      EXPECT_EQ(contents(dev), before);
    }
  }
  munmap(g, 4096);
}

// A slave (the clip tools open the volume so) that joins the arena of a master that died,
// with no live process left, reads the header from the disk again and counts the maps afresh,
// as a master taking over does: frames the dead master took are free again, a volume replaced
// since is seen as it is, and an unreadable one is refused with the fresh start's error, its
// file untouched. With a live master or slave the arena's copy and counts are kept.
TEST_F(DeadMastersArena, ASlaveJoiningADeadMastersArenaAloneReadsTheHeaderFromTheDisk) {
  enum Peer { kNone, kLiveSlave, kLiveMaster };  // kLiveMaster: no master died
  const struct {
    const char* what;
    Change change;
    Peer peer;           // a process attached through the crash and the slave's opening
    uint64_t openMB;     // the device size of the slave's opening
    int opened;          // the slave's result
    int error;           // and its I/O error
    int32_t frames;      // partition 0's frames after an opening
    uint32_t volumeMB;   // the device size behind the opened header's volume blocks
    int32_t taken;       // frames the crashed master took that are still taken at the opening
  } cases[] = {
      {"volume untouched", kUntouched, kNone, 4, 0, 0, 100, 4, 0},
      {"volume untouched, the size not given", kUntouched, kNone, 0, 0, 0, 100, 4, 0},
      {"file emptied", kEmptied, kNone, 4, -1, 16, 0, 0, 0},
      {"file emptied, the size not given", kEmptied, kNone, 0, -1, IoFailedRead, 0, 0, 0},
      {"file replaced by a volume of another geometry", kReplaced, kNone, 6, 0, 0, 60, 6, 0},
      {"file emptied under a live slave", kEmptied, kLiveSlave, 4, 0, 0, 100, 4, 3},
      {"file emptied under a live master", kEmptied, kLiveMaster, 4, 0, 0, 100, 4, 0},
  };
  auto* g = sharedPage<Gate>();
  int n = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string dev = dir.path + "/volume" + std::to_string(n), clipDir = dir.path + "/clips" + std::to_string(n);
    const std::string name = SharedArena::ArenaFileName(dev.c_str());
    ++n;
    mkdir(clipDir.c_str(), 0700);
    makeVolume(dev, clipDir, 4, 100);
    pid_t peer = c.peer == kNone ? 0 : holder(dev, c.peer == kLiveMaster ? 1 : 0, false, g);
    if (c.peer != kLiveMaster) {
      pid_t crashed = fork();
      if (crashed == 0) {
        if (OpenVolume(dev.c_str(), 4 << 20, 1, 0) != 0 || OpenPartition(0) != 0) _exit(1);
        for (int i = 0; i < 3; ++i) allocFreeFrame();
        _exit(0);  // never closed
      }
      int st = 0;
      waitpid(crashed, &st, 0);
      ASSERT_TRUE(WIFEXITED(st) && WEXITSTATUS(st) == 0);
    }
    struct stat at;
    ASSERT_EQ(stat(name.c_str(), &at), 0) << "the arena is left";

    changeVolume(c.change, dev, dir.path + "/other" + std::to_string(n), clipDir);
    const std::string before = contents(dev);

    IoClearError();
    testing::internal::CaptureStderr();
    EXPECT_EQ(OpenVolume(dev.c_str(), c.openMB << 20, 0, 0), c.opened);
    EXPECT_EQ(IoGetError(), c.error);
    if (c.opened == 0) {
      VKVolumeHeader h;
      ASSERT_EQ(GetVolumeParameters(&h), 0);
      EXPECT_EQ(h.magic, VK_MAGIC);
      EXPECT_EQ(h.partitions[0].frames, c.frames);
      EXPECT_EQ(h.volumeblocks, (uint64_t(c.volumeMB) << 20) / FS_BLOCK_SIZE - GetVolumeHeaderDiskBlockSize());
      ASSERT_EQ(OpenPartition(0), 0);
      EXPECT_EQ(getNbFreeFrames(), c.frames - NB_RESERVED_FRAMES - c.taken);
    }
    CloseVolume();
    testing::internal::GetCapturedStderr();
    if (peer) killAndReap(peer);
    if (c.peer == kNone) {
      EXPECT_EQ(contents(dev), before) << "a slave's opening writes nothing";
    }
    if (c.opened != 0) {
      EXPECT_EQ(stat(name.c_str(), &at), -1) << "the refused slave left no arena behind";
      IoClearError();
      EXPECT_EQ(OpenVolume(dev.c_str(), c.openMB << 20, 0, 0), -1) << "a fresh start is refused the same way";
      EXPECT_EQ(IoGetError(), c.error);
      CloseVolume();
      EXPECT_EQ(contents(dev), before);
    }
  }
  munmap(g, 4096);
}

}  // namespace
