#include "platform/arena/arena.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// A private directory per test, as the arena files need.
class ArenaTest : public ::testing::Test {
 protected:
  void SetUp() override {
    static int n = 0;
    dir = std::string(ZELKO_TEST_TMP) + "/a" + std::to_string(getpid()) + "_" + std::to_string(n++);
    ASSERT_EQ(mkdir(dir.c_str(), 0700), 0) << strerror(errno);
    file = dir + "/.fs_lock_test";
    oldSize = usconfig(CONF_INITSIZE, 1 << 20);
  }
  void TearDown() override {
    std::string cmd = "rm -rf '" + dir + "'";
    ASSERT_EQ(system(cmd.c_str()), 0);
    usconfig(CONF_INITSIZE, int(oldSize));
  }
  std::string dir, file;
  long oldSize = 0;
};

struct Shared {
  ArenaPtr<ArenaLock> lock;
  ArenaPtr<int64_t> counter;
  int64_t value = 0;
};

// Runs `body` in `n` forked children and returns how many exited with status 0.
template <class F>
int inChildren(int n, F body) {
  std::vector<pid_t> pids;
  for (int i = 0; i < n; ++i) {
    pid_t p = fork();
    if (p == 0) _exit(body(i));
    pids.push_back(p);
  }
  int ok = 0;
  for (pid_t p : pids) {
    int st = 0;
    waitpid(p, &st, 0);
    ok += WIFEXITED(st) && WEXITSTATUS(st) == 0;
  }
  return ok;
}

TEST_F(ArenaTest, SecondMappingSeesTheSameObjectsThroughOffsets) {
  usptr_t* a = usinit(file.c_str());
  ASSERT_NE(a, nullptr) << strerror(errno);
  EXPECT_EQ(usgetinfo(a), nullptr);
  auto* s = new (usmalloc(sizeof(Shared), a)) Shared;
  auto* v = static_cast<int64_t*>(usmalloc(sizeof(int64_t), a));
  *v = 4242;
  s->counter.set(v);
  ASSERT_EQ(uscasinfo(a, nullptr, s), 1);
  EXPECT_EQ(uscasinfo(a, nullptr, s), 0) << "the swap must fail once the value changed";

  // Another attachment of the same file lands at another address in this process.
  usptr_t* b = usinit(file.c_str());
  ASSERT_NE(b, nullptr) << strerror(errno);
  ASSERT_NE(usbase(a), usbase(b));
  auto* sb = static_cast<Shared*>(usgetinfo(b));
  ASSERT_NE(sb, nullptr);
  EXPECT_NE(static_cast<void*>(sb), static_cast<void*>(s));
  EXPECT_EQ(*sb->counter.get(), 4242);
  EXPECT_EQ(usfindarena(sb), b);
  EXPECT_EQ(usfindarena(s), a);
  EXPECT_EQ(usfindarena(&file), nullptr);
  usdetach(b);
  usdetach(a);
}

TEST_F(ArenaTest, AllocatorReusesFreedMemoryAndReportsExhaustion) {
  usptr_t* a = usinit(file.c_str());
  ASSERT_NE(a, nullptr);
  std::vector<uint8_t*> blocks;
  for (int i = 0; i < 100; ++i) {
    auto* p = static_cast<uint8_t*>(usmalloc(1000 + i, a));
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(p) % 16, 0u);
    std::memset(p, i, 1000 + i);
    blocks.push_back(p);
  }
  for (int i = 0; i < 100; ++i)
    for (int k = 0; k < 1000 + i; ++k) ASSERT_EQ(blocks[i][k], uint8_t(i)) << "blocks overlap";
  // Nearly the whole arena only fits once every block is back and merged.
  size_t big = ussize(a) - 8192;
  EXPECT_EQ(usmalloc(big, a), nullptr);
  for (size_t i = 0; i < blocks.size(); i += 2) usfree(blocks[i], a);
  for (size_t i = 1; i < blocks.size(); i += 2) usfree(blocks[i], a);
  void* p = usmalloc(big, a);
  EXPECT_NE(p, nullptr);
  usfree(p, a);
  EXPECT_EQ(usmalloc(0, a), nullptr);
  usdetach(a);
}

TEST_F(ArenaTest, ForkedProcessesCountUnderTheLockWithoutLosingUpdates) {
  usptr_t* a = usinit(file.c_str());
  ASSERT_NE(a, nullptr);
  auto* s = new (usmalloc(sizeof(Shared), a)) Shared;
  s->lock.set(usnewlock(a));
  ASSERT_EQ(uscasinfo(a, nullptr, s), 1);
  constexpr int kProcs = 6, kRounds = 3000;
  int ok = inChildren(kProcs, [&](int) {
    // Each child attaches on its own, as a clip tool would.
    usptr_t* c = usinit(file.c_str());
    if (!c) return 1;
    auto* cs = static_cast<Shared*>(usgetinfo(c));
    for (int i = 0; i < kRounds; ++i) {
      if (ussetlock(cs->lock.get()) != 1) return 2;
      int64_t v = cs->value;
      if (i % 64 == 0) sched_yield();
      cs->value = v + 1;
      if (usunsetlock(cs->lock.get()) != 0) return 3;
    }
    usdetach(c);
    return 0;
  });
  EXPECT_EQ(ok, kProcs);
  EXPECT_EQ(s->value, int64_t(kProcs) * kRounds);
  usdetach(a);
}

TEST_F(ArenaTest, TryLockFailsWhileAnotherProcessHoldsItAndADeadHolderFreesIt) {
  usptr_t* a = usinit(file.c_str());
  ASSERT_NE(a, nullptr);
  ulock_t l = usnewlock(a);
  ASSERT_NE(l, nullptr);
  int toChild[2], toParent[2];
  ASSERT_EQ(pipe(toChild), 0);
  ASSERT_EQ(pipe(toParent), 0);
  pid_t p = fork();
  if (p == 0) {
    char c = 0;
    if (ussetlock(l) != 1) _exit(1);
    if (write(toParent[1], "x", 1) != 1) _exit(2);
    if (read(toChild[0], &c, 1) != 1) _exit(3);
    _exit(0);  // dies holding the lock
  }
  char c;
  ASSERT_EQ(read(toParent[0], &c, 1), 1);
  EXPECT_EQ(uscsetlock(l, 1), 0);
  EXPECT_EQ(uscsetlock(l, 1000), 0);
  ASSERT_EQ(write(toChild[1], "x", 1), 1);
  int st;
  waitpid(p, &st, 0);
  EXPECT_EQ(uscsetlock(l, 1), 1) << "the lock of a dead holder must be free";
  EXPECT_EQ(usunsetlock(l), 0);
  EXPECT_EQ(ussetlock(l), 1);
  EXPECT_EQ(usunsetlock(l), 0);
  usfreelock(l, a);
  for (int fd : {toChild[0], toChild[1], toParent[0], toParent[1]}) close(fd);
  usdetach(a);
}

TEST_F(ArenaTest, ForgedOffsetsInsideTheArenaAreNeverFollowed) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  usptr_t* a = usinit(file.c_str());
  ASSERT_NE(a, nullptr);
  auto* s = new (usmalloc(sizeof(Shared), a)) Shared;
  auto* v = static_cast<int64_t*>(usmalloc(sizeof(int64_t), a));
  s->counter.set(v);
  EXPECT_EQ(s->counter.get(), v);
  // Another process could have written anything into the offset word.
  const uint64_t forged[] = {ussize(a), ussize(a) - 4, 8, uint64_t(1) << 60};
  for (uint64_t off : forged) {
    std::memcpy(static_cast<void*>(&s->counter), &off, sizeof off);
    EXPECT_DEATH(s->counter.get(), "arena offset out of bounds") << off;
  }
  EXPECT_EQ(usaddr(a, ussize(a) - 8, 16), nullptr);
  EXPECT_EQ(usaddr(a, 0, 8), nullptr) << "the arena's own header is not handed out";
  int64_t local = 0;
  EXPECT_EQ(usoffset(a, &local), 0u);
  usdetach(a);
}

// A free list whose links lead back (a stray write, a writer that died mid-update) is
// reported, not walked for ever under the heap lock.
TEST_F(ArenaTest, CycleInTheFreeListIsReported) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  usptr_t* a = usinit(file.c_str());
  ASSERT_NE(a, nullptr);
  uint8_t* p[4];
  for (auto& b : p) {
    b = static_cast<uint8_t*>(usmalloc(200, a));
    ASSERT_NE(b, nullptr);
  }
  usfree(p[0], a);
  usfree(p[2], a);  // the free list: p[0], p[2], the rest of the arena
  auto link = [&](uint8_t* b) { return reinterpret_cast<uint64_t*>(b - 16) + 1; };
  auto offset = [&](uint8_t* b) { return usoffset(a, b) - 16; };
  const struct { const char* name; uint8_t* from; uint8_t* to; std::function<void()> walk; } cases[] = {
      {"allocation past a block linked to itself", p[0], p[0], [&] { usmalloc(100000, a); }},
      {"allocation past a link back to the head", p[2], p[0], [&] { usmalloc(100000, a); }},
      {"freeing past a block linked to itself", p[0], p[0], [&] { usfree(p[3], a); }},
  };
  for (const auto& c : cases) {
    uint64_t saved = *link(c.from);
    *link(c.from) = offset(c.to);
    EXPECT_DEATH(c.walk(), "arena free list is corrupt") << c.name;
    *link(c.from) = saved;
  }
  EXPECT_NE(usmalloc(100000, a), nullptr) << "the mended list is whole";
  usdetach(a);
}

// The heap's end as the arena's header records it: of the header's first words that hold
// the mapping's size, the one after the arena's own size.
uint64_t* heapEndWord(usptr_t* a) {
  auto* words = static_cast<uint64_t*>(usbase(a));
  std::vector<uint64_t*> found;
  for (int i = 0; i < 8; ++i)
    if (words[i] == ussize(a)) found.push_back(words + i);
  return found.size() == 2 ? found[1] : nullptr;
}

// Another process may overwrite the heap's bounds in the shared header: each attachment keeps
// the bounds it checked against its own mapping, so a block header reaching past the mapping
// is still reported instead of being read or written through.
TEST_F(ArenaTest, HeapEndInTheHeaderIsNotTrusted) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  usptr_t* a = usinit(file.c_str());
  ASSERT_NE(a, nullptr);
  usptr_t* joined = usinit(file.c_str());
  ASSERT_NE(joined, nullptr);
  uint64_t* heapEnd = heapEndWord(a);
  ASSERT_NE(heapEnd, nullptr);
  const uint64_t size = ussize(a), kept = *heapEnd;
  auto* p = static_cast<uint8_t*>(usmalloc(200, a));
  auto* q = static_cast<uint8_t*>(usmalloc(200, a));
  ASSERT_NE(q, nullptr);
  usfree(q, a);  // q's block now starts the free rest of the arena
  auto word = [](uint8_t* b, int i) { return reinterpret_cast<uint64_t*>(b - 16) + i; };
  const uint64_t rest = size - (usoffset(a, q) - 16);  // the free block's size; more does not fit
  const uint64_t past = 0x8000;  // how far the forged blocks reach beyond the mapping
  const struct {
    const char* name;
    uint64_t* at;
    uint64_t value;
    std::function<void(usptr_t*)> walk;
    const char* report;
  } damage[] = {
      {"allocation from a free block reaching past the mapping", word(q, 0), rest + past,
       [&](usptr_t* u) { usmalloc(rest, u); }, "arena free list is corrupt"},
      {"allocation past a link beyond the mapping", word(q, 1), size,
       [&](usptr_t* u) { usmalloc(rest, u); }, "arena free list is corrupt"},
      {"freeing a block reaching past the mapping", word(p, 0), size - (usoffset(a, p) - 16) + past,
       [&](usptr_t* u) { usfree(usaddr(u, usoffset(a, p), 1), u); },
       "usfree of a block that is not allocated"},
  };
  const struct {
    const char* name;
    uint64_t value;
  } ends[] = {{"past the mapping", size + 0x10000}, {"zero", 0}, {"below a block header", 8}, {"not aligned", size - 8}};
  for (const auto& e : ends) {
    SCOPED_TRACE(e.name);
    *heapEnd = e.value;
    for (usptr_t* u : {a, joined}) {
      SCOPED_TRACE(u == a ? "the creator" : "a joiner");
      auto* b = static_cast<uint8_t*>(usmalloc(1000, u));
      ASSERT_NE(b, nullptr) << "the heap as made is still used";
      EXPECT_GE(b, static_cast<uint8_t*>(usbase(u)));
      EXPECT_LE(b + 1000, static_cast<uint8_t*>(usbase(u)) + size);
      usfree(b, u);
      for (const auto& d : damage) {
        const uint64_t saved = *d.at;
        *d.at = d.value;
        EXPECT_DEATH(d.walk(u), d.report) << d.name;
        *d.at = saved;
      }
    }
  }
  *heapEnd = kept;
  EXPECT_NE(usmalloc(size - 8192, a), nullptr) << "the arena is whole";
  usdetach(joined);
  usdetach(a);
}

TEST_F(ArenaTest, UnsafePlacesAreRefused) {
  struct Case {
    const char* name;
    void (*prepare)(const std::string& dir, const std::string& file);
    int err;
    const char* via = "";  // between the directory's name and the file's
  };
  const auto linkDirectory = [](const std::string& d, const std::string&) {
    if (rename(d.c_str(), (d + "_real").c_str()) != 0 || symlink((d + "_real").c_str(), d.c_str()) != 0 ||
        mkdir((d + "_real/sub").c_str(), 0700) != 0)
      abort();
  };
  const Case cases[] = {
      {"directory writable by others", [](const std::string& d, const std::string&) { chmod(d.c_str(), 0777); }, EACCES},
      {"directory writable by the group", [](const std::string& d, const std::string&) { chmod(d.c_str(), 0770); }, EACCES},
      {"planted symbolic link",
       [](const std::string& d, const std::string& f) {
         int fd = open((d + "/victim").c_str(), O_CREAT | O_WRONLY, 0600);
         close(fd);
         if (symlink((d + "/victim").c_str(), f.c_str()) != 0) abort();
       },
       ELOOP},
      {"file writable by others",
       [](const std::string&, const std::string& f) {
         int fd = open(f.c_str(), O_CREAT | O_WRONLY, 0600);
         fchmod(fd, 0666);
         close(fd);
       },
       EACCES},
      {"file that is not an arena",
       [](const std::string&, const std::string& f) {
         int fd = open(f.c_str(), O_CREAT | O_WRONLY, 0600);
         std::vector<char> junk(70000, 'j');
         if (write(fd, junk.data(), junk.size()) != ssize_t(junk.size())) abort();
         close(fd);
       },
       EINVAL},
      {"directory reached through a symbolic link", linkDirectory, EACCES},
      {"directory reached through a symbolic link, named with a . part", linkDirectory, EACCES, "/."},
      {"directory reached through a symbolic link, named with ./ parts", linkDirectory, EACCES, "/.//./"},
      {"directory named with a .. part", linkDirectory, EACCES, "/sub/.."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::string d = dir + "/" + std::to_string(&c - cases);
    ASSERT_EQ(mkdir(d.c_str(), 0700), 0);
    std::string f = d + c.via + "/.fs_lock_x";
    c.prepare(d, f);
    errno = 0;
    EXPECT_EQ(usinit(f.c_str()), nullptr);
    EXPECT_EQ(errno, c.err) << strerror(errno);
    chmod(d.c_str(), 0700);
  }
  struct stat st;
  ASSERT_EQ(stat((dir + "/2/victim").c_str(), &st), 0);
  EXPECT_EQ(st.st_size, 0) << "the link's target must be left alone";
}

// A creator that died before its arena was ready left the file empty or unmarked, and holds
// no lock on it any more: the next process makes the arena afresh instead of waiting for it
// and refusing.
TEST_F(ArenaTest, AFileADeadCreatorLeftUnreadyIsMadeAfresh) {
  for (size_t bytes : {size_t(0), size_t(16), size_t(US_MIN_SIZE)}) {
    SCOPED_TRACE(bytes);
    const int fd = open(file.c_str(), O_CREAT | O_EXCL | O_WRONLY, 0600);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(ftruncate(fd, off_t(bytes)), 0);
    close(fd);
    usptr_t* a = usinit(file.c_str());
    ASSERT_NE(a, nullptr) << strerror(errno);
    EXPECT_TRUE(uscreated(a));
    EXPECT_EQ(ussize(a), size_t(1) << 20);
    usptr_t* b = usinit(file.c_str());
    ASSERT_NE(b, nullptr);
    EXPECT_FALSE(uscreated(b)) << "the new arena is joined";
    usdetach(b);
    usdetach(a);
    unlink(file.c_str());
  }
}

TEST_F(ArenaTest, NewArenaTakesItsSizeFromUsconfig) {
  const struct {
    long configured;
    size_t mapped;
  } cases[] = {{0x800000, 0x800000}, {0x801234, 0x802000}, {4096, US_MIN_SIZE}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.configured);
    usconfig(CONF_INITSIZE, int(c.configured));
    usptr_t* a = usinit(file.c_str());
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(ussize(a), c.mapped);
    // A later process joins with the creator's size whatever its own setting.
    usconfig(CONF_INITSIZE, 1 << 20);
    usptr_t* b = usinit(file.c_str());
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(ussize(b), c.mapped);
    usdetach(b);
    usdetach(a);
    unlink(file.c_str());
  }
}

}  // namespace
