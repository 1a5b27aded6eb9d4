#include "zevezazave/sharedArena.h"

#include <gtest/gtest.h>

#include <cctype>
#include <cstdlib>
#include <fstream>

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

}  // namespace
