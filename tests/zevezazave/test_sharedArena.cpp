#include "zevezazave/sharedArena.h"

#include <gtest/gtest.h>

#include <cctype>
#include <cstdlib>
#include <fstream>
#include <memory>

#include <fcntl.h>
#include <signal.h>

#include "fixtures.h"
#include "zevezazave/spinLock.h"

namespace {

using SharedArenaTest = ArenaFixture;

TEST_F(SharedArenaTest, ConfigurationFileTable) {
  const struct {
    const char* name;
    const char* text;  // null: no file; "DIR": a directory in its place
    int result, error;
    uint32_t addr, size, users;
    const char* message;
  } cases[] = {
      {"missing", nullptr, 0, 0, 0x01000000, 0x01000000, 48, ""},
      {"hexadecimal", "0x2000000 0x800000 16\n", 0, 0, 0x2000000, 0x800000, 16,
       "Libvexa shared arena at 0x02000000, size 0x00800000, users 16\n"},
      {"octal and decimal", "0100 256 010", 0, 0, 64, 256, 8,
       "Libvexa shared arena at 0x00000040, size 0x00000100, users 8\n"},
      {"trailing text ignored", "0X10 0x20 3 and more", 0, 0, 16, 32, 3,
       "Libvexa shared arena at 0x00000010, size 0x00000020, users 3\n"},
      {"unreadable number keeps the rest", "0x3000000 size", 0, 0, 0x3000000, 0x01000000, 48,
       "Libvexa shared arena at 0x03000000, size 0x01000000, users 48\n"},
      {"unreadable file", "DIR", -1, 7, 0x01000000, 0x01000000, 48, "Error - Shared Arena Config File"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::string cfg = dir.path + "/cfg_" + std::to_string(&c - cases);
    SharedArena::ConfigFile = cfg;
    SharedArena::AttachAddr = 0x01000000;
    SharedArena::InitSize = 0x01000000;
    SharedArena::InitUser = 48;
    if (c.text && std::string(c.text) == "DIR") mkdir(cfg.c_str(), 0700);
    else if (c.text) std::ofstream(cfg) << c.text;
    IoClearError();
    testing::internal::CaptureStderr();
    EXPECT_EQ(SharedArena::ReadConfig(), c.result);
    std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(IoGetError(), c.error);
    EXPECT_EQ(SharedArena::AttachAddr, c.addr);
    EXPECT_EQ(SharedArena::InitSize, c.size);
    EXPECT_EQ(SharedArena::InitUser, c.users);
    EXPECT_EQ(err.substr(0, std::strlen(c.message)), c.message);
    if (!*c.message) {
      EXPECT_EQ(err, "");
    }
  }
}

TEST_F(SharedArenaTest, UnreadableConfigurationLeavesTheArenaUnattached) {
  mkdir(SharedArena::ConfigFile.c_str(), 0700);
  testing::internal::CaptureStderr();
  SharedArena arena(arenaName().c_str());
  testing::internal::GetCapturedStderr();
  EXPECT_FALSE(arena.IsAttached());
  EXPECT_EQ(IoGetError(), 7);
}

TEST_F(SharedArenaTest, ArenaFileNameReplacesAllButLettersAndDigits) {
  EXPECT_EQ(SharedArena::ArenaFileName("/dev/rdsk/dks1d2vol"), dir.path + "/run/.fs_lock__dev_rdsk_dks1d2vol");
  EXPECT_EQ(SharedArena::ArenaFileName("/dev/rdsk/dks1d2vol"), SharedArena::ArenaFileName("_dev-rdsk.dks1d2vol"));
}

// Every spelling of one device, made or still to be made in an existing folder, names the
// arena of its canonical path.
TEST_F(SharedArenaTest, ArenaFileNameIsOneForEverySpellingOfADevice) {
  const std::string home = dir.path + "/home";
  ASSERT_EQ(mkdir(home.c_str(), 0700), 0);
  std::ofstream(home + "/volume") << "";
  ASSERT_EQ(symlink(home.c_str(), (dir.path + "/homelink").c_str()), 0);
  ASSERT_EQ(symlink((home + "/volume").c_str(), (dir.path + "/volumelink").c_str()), 0);
  char* real = realpath(home.c_str(), nullptr);
  ASSERT_NE(real, nullptr);
  const std::string canonical = real;
  free(real);
  const std::string folderLeaf = dir.path.substr(dir.path.find_last_of('/') + 1);
  for (const char* leaf : {"volume", "new"}) {
    SCOPED_TRACE(leaf);
    std::string expected = dir.path + "/run/.fs_lock_";
    for (char c : canonical + "/" + leaf) expected += std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
    const std::string spellings[] = {
        canonical + "/" + leaf,
        home + "//" + leaf,
        home + "/./" + leaf,
        home + "/../home/" + leaf,
        dir.path + "/../" + folderLeaf + "/home/" + leaf,
        "/" + home + "/" + leaf,
        dir.path + "/homelink/" + leaf,
    };
    for (const auto& s : spellings) EXPECT_EQ(SharedArena::ArenaFileName(s.c_str()), expected) << s;
    struct stat st;
    EXPECT_NE(stat((home + "/new").c_str(), &st), 0) << "naming makes nothing";
  }
  EXPECT_EQ(SharedArena::ArenaFileName((dir.path + "/volumelink").c_str()),
            SharedArena::ArenaFileName((home + "/volume").c_str()))
      << "a link to the device";
}

struct Counter {
  explicit Counter(SharedArena* a) : lock(a) {}
  SpinLock lock;
  int64_t value = 0;
};

TEST_F(SharedArenaTest, ForkedProcessesIncrementASharedCounterUnderTheLock) {
  std::string name = arenaName();
  SharedArena arena(name.c_str());
  ASSERT_TRUE(arena.IsAttached());
  auto* counter = new (arena.Malloc(sizeof(Counter))) Counter(&arena);
  // The children find the counter from the head, at their own attach address.
  arena.Head()->lock.Lock();
  uint64_t offset = usoffset(arena.Handle(), counter);
  arena.Head()->lock.Unlock();
  constexpr int kProcs = 5, kRounds = 4000;
  int ok = InChildren(kProcs, [&](int) {
    SharedArena mine(name.c_str());
    if (!mine.IsAttached()) return 1;
    auto* c = static_cast<Counter*>(usaddr(mine.Handle(), offset, sizeof(Counter)));
    if (!c || c == counter) return 2;
    for (int i = 0; i < kRounds; ++i) {
      c->lock.Lock();
      int64_t v = c->value;
      if (i % 32 == 0) sched_yield();
      c->value = v + 1;
      c->lock.Unlock();
    }
    return 0;
  });
  EXPECT_EQ(ok, kProcs);
  EXPECT_EQ(counter->value, int64_t(kProcs) * kRounds);
  counter->lock.FreeArena(&arena);
}

TEST_F(SharedArenaTest, PollLockFailsWhileTheLockIsHeld) {
  std::string name = arenaName();
  SharedArena arena(name.c_str());
  ASSERT_TRUE(arena.IsAttached());
  auto* counter = new (arena.Malloc(sizeof(Counter))) Counter(&arena);
  ASSERT_EQ(counter->lock.PollLock(), 1);
  EXPECT_EQ(counter->lock.PollLock(), 0) << "held by this process";
  counter->lock.Unlock();

  int ready[2], done[2];
  ASSERT_EQ(pipe(ready), 0);
  ASSERT_EQ(pipe(done), 0);
  pid_t p = fork();
  if (p == 0) {
    counter->lock.Lock();
    char c = 'x';
    if (write(ready[1], &c, 1) != 1 || read(done[0], &c, 1) != 1) _exit(1);
    counter->lock.Unlock();
    _exit(0);
  }
  char c;
  ASSERT_EQ(read(ready[0], &c, 1), 1);
  EXPECT_EQ(counter->lock.PollLock(), 0) << "held by another process";
  ASSERT_EQ(write(done[1], &c, 1), 1);
  int st;
  waitpid(p, &st, 0);
  EXPECT_TRUE(WIFEXITED(st) && WEXITSTATUS(st) == 0);
  EXPECT_EQ(counter->lock.PollLock(), 1);
  counter->lock.Unlock();
  counter->lock.FreeArena(&arena);
  for (int fd : {ready[0], ready[1], done[0], done[1]}) close(fd);
}

TEST_F(SharedArenaTest, TwoAttachmentsShareOneHead) {
  std::string name = arenaName();
  SharedArena a(name.c_str());
  SharedArena b(name.c_str());
  ASSERT_TRUE(a.IsAttached() && b.IsAttached());
  EXPECT_NE(a.Head(), b.Head());
  EXPECT_EQ(usoffset(a.Handle(), a.Head()), usoffset(b.Handle(), b.Head()));
}

// Each attachment a process holds keeps its registry slot, though a slot with the process's
// own id is also what a dead process of the same id leaves: the file stays until both leave.
TEST_F(SharedArenaTest, EachAttachmentOfOneProcessKeepsItsSlot) {
  std::string name = arenaName();
  struct stat st;
  testing::internal::CaptureStderr();
  auto* a = new SharedArena(name.c_str());
  {
    SharedArena b(name.c_str());
    EXPECT_TRUE(a->IsRegistered() && b.IsRegistered());
  }
  EXPECT_EQ(stat(name.c_str(), &st), 0) << "the first attachment is registered still";
  delete a;
  EXPECT_EQ(stat(name.c_str(), &st), -1);
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
}

TEST_F(SharedArenaTest, HeadThatDoesNotFitTheArenaIsRefused) {
  std::string name = arenaName();
  SharedArena a(name.c_str());
  ASSERT_TRUE(a.IsAttached());
  // Another process could have left any position in the info value: here the last bytes.
  void* tail = usaddr(a.Handle(), ussize(a.Handle()) - 16, 16);
  ASSERT_NE(tail, nullptr);
  ASSERT_EQ(uscasinfo(a.Handle(), a.Head(), tail), 1);
  IoClearError();
  testing::internal::CaptureStderr();
  SharedArena b(name.c_str());
  testing::internal::GetCapturedStderr();
  EXPECT_FALSE(b.IsAttached());
  EXPECT_EQ(IoGetError(), 9);
  ASSERT_EQ(uscasinfo(a.Handle(), tail, a.Head()), 1);
}

TEST_F(SharedArenaTest, AFailedAttachRemovesTheArenaFileOnlyWhenItMadeIt) {
  const std::string name = arenaName();
  const auto failedAttach = [&] {
    FSDevice* device = nullptr;
    IoClearError();
    testing::internal::CaptureStderr();
    SharedArena arena(name.c_str(), device, "relative/volume", 0, 0);
    testing::internal::GetCapturedStderr();
    EXPECT_FALSE(arena.IsAttached());
    EXPECT_EQ(device, nullptr);
    EXPECT_EQ(IoGetError(), 8);
  };
  struct stat st;
  failedAttach();
  EXPECT_NE(stat(name.c_str(), &st), 0) << "the file this attach made is removed";

  SharedArena first(name.c_str());
  ASSERT_TRUE(first.IsAttached());
  failedAttach();
  EXPECT_EQ(stat(name.c_str(), &st), 0) << "a joined file stays for the process using it";
  SharedArena later(name.c_str());
  ASSERT_TRUE(later.IsAttached());
  EXPECT_EQ(usoffset(later.Handle(), later.Head()), usoffset(first.Handle(), first.Head())) << "and is shared still";
}

// Processes and files the attach hooks below act on (a hook takes no arguments).
int toFailing[2], fromFailing[2];
pid_t failingAttach;
int failingStatus;
std::string replacedName;
SharedArena* replacement;

// An attach now meets the arena `a` under `name`: the file exists and is a's.
void ExpectMeets(SharedArena& a, const std::string& name, uint64_t mark) {
  struct stat st;
  EXPECT_EQ(stat(name.c_str(), &st), 0) << "the arena in use keeps its file";
  SharedArena later(name.c_str());
  ASSERT_TRUE(later.IsAttached());
  a.Head()->idClock.lastMicros.store(mark);
  EXPECT_EQ(later.Head()->idClock.lastMicros.load(), mark) << "a later attach meets the arena in use";
}

// A first attach fails after making the arena file while another process has joined that file
// and is still building its head: the file stays for the joiner, which attaches, and a later
// attach meets it.
TEST_F(SharedArenaTest, AFailedFirstAttachLeavesTheFileToAProcessThatJoinedIt) {
  ScratchDir vol;
  const struct {
    const char* what;
    std::string device;
    int error;
  } cases[] = {
      {"a device name that is no device", "relative/volume", 8},
      {"a volume without a header", vol.path + "/volume", 16},
  };
  const std::string name = arenaName();
  uint64_t mark = 1000;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    ASSERT_EQ(pipe(toFailing), 0);
    ASSERT_EQ(pipe(fromFailing), 0);
    failingAttach = fork();
    if (failingAttach == 0) {
      // Holds on once its file is made, until the other attach has joined it.
      SharedArena::AfterMap = [] {
        char x = 'm';
        if (write(fromFailing[1], &x, 1) != 1 || read(toFailing[0], &x, 1) != 1) _exit(100);
      };
      FSDevice* device = nullptr;
      IoClearError();
      dup2(open("/dev/null", O_WRONLY), 2);
      bool attached;
      {
        SharedArena arena(name.c_str(), device, c.device.c_str(), 1 << 20, 0);
        attached = arena.IsAttached();
      }
      _exit(attached ? 101 : IoGetError());
    }
    char x;
    ASSERT_EQ(read(fromFailing[0], &x, 1), 1);
    // Joined, before its head: the failing attach goes on and ends.
    SharedArena::AfterMap = [] {
      SharedArena::AfterMap = nullptr;
      char x = 'g';
      failingStatus = -1;
      if (write(toFailing[1], &x, 1) == 1) waitpid(failingAttach, &failingStatus, 0);
    };
    SharedArena joined(name.c_str());
    if (SharedArena::AfterMap) {  // the hook never ran: the failing attach is still held
      SharedArena::AfterMap = nullptr;
      kill(failingAttach, SIGKILL);
      waitpid(failingAttach, &failingStatus, 0);
    }
    EXPECT_TRUE(WIFEXITED(failingStatus) && WEXITSTATUS(failingStatus) == c.error) << failingStatus;
    ASSERT_TRUE(joined.IsAttached());
    EXPECT_TRUE(joined.IsRegistered());
    ExpectMeets(joined, name, ++mark);
    for (int fd : {toFailing[0], toFailing[1], fromFailing[0], fromFailing[1]}) close(fd);
  }
}

// The arena file's name has come to name a newer arena (the file was removed and made again)
// when the last user of the old one leaves, or when the attach that made the old one fails:
// the newer arena keeps its file.
TEST_F(SharedArenaTest, AnArenaRemovesItsNameOnlyWhileTheNameIsItsFile) {
  const std::string name = arenaName();
  {
    SCOPED_TRACE("the last user leaves");
    auto old = std::make_unique<SharedArena>(name.c_str());
    ASSERT_TRUE(old->IsAttached());
    ASSERT_EQ(unlink(name.c_str()), 0);
    SharedArena newer(name.c_str());
    ASSERT_TRUE(newer.IsAttached());
    old.reset();
    ExpectMeets(newer, name, 1);
  }
  {
    SCOPED_TRACE("the attach that made it fails");
    replacedName = name;
    SharedArena::AfterMap = [] {
      SharedArena::AfterMap = nullptr;
      unlink(replacedName.c_str());
      replacement = new SharedArena(replacedName.c_str());
    };
    FSDevice* device = nullptr;
    testing::internal::CaptureStderr();
    {
      SharedArena failed(name.c_str(), device, "relative/volume", 0, 0);
      EXPECT_FALSE(failed.IsAttached());
    }
    testing::internal::GetCapturedStderr();
    SharedArena::AfterMap = nullptr;
    std::unique_ptr<SharedArena> newer(replacement);
    ASSERT_TRUE(newer && newer->IsAttached());
    ExpectMeets(*newer, name, 2);
  }
}

// A process that died between marking its arena's head unlinked and removing the file leaves
// a file whose head turns every joiner away: the next attach removes it and makes it afresh.
TEST_F(SharedArenaTest, AFileLeftUnderAnUnlinkedHeadIsMadeAfresh) {
  const std::string name = arenaName();
  SharedArena left(name.c_str());
  ASSERT_TRUE(left.IsAttached());
  left.Head()->lock.Lock();
  left.Head()->SetUnlinked(&left);
  left.Head()->lock.Unlock();
  SharedArena next(name.c_str());
  ASSERT_TRUE(next.IsAttached());
  EXPECT_FALSE(next.Head()->IsUnlinked());
  ExpectMeets(next, name, 3);
}

}  // namespace
