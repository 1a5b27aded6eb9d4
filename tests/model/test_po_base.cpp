/*
 * Checks the base layer of the persistent objects: record tags, identities, reference counts, the
 * class table and the diagnostic handlers. Tags are compared with a second decoder written from
 * plain arithmetic, so an error shared by the encoder and its inverse still shows. Identities
 * depend on state kept for the whole process, so runs at chosen times are simulated in forked
 * children that send their results back through a pipe. Tests that expect messages install one
 * capturing handler, clear the shared vector before use and reinstall the former handlers at the
 * end.
 */
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <set>
#include <string>
#include <thread>
#include <tuple>
#include <vector>

#include <sstream>

#include "model/po_base.h"
#include "model/po_stream.h"

namespace {

std::vector<std::string> captured;
int capture(const char* text) {
  captured.push_back(text);
  // An unusual value, so a test can tell that poMessage passes on the handler's own answer.
  return 7;
}

// An independent decoder of record tags: collect the four 7-bit groups, undo the offset and
// the scale by arithmetic on 64-bit values.
int decodeTag(uint32_t tag) {
  for (int b = 0; b < 4; ++b)
    if (!((tag >> (8 * b + 7)) & 1)) return -1;
  uint64_t v = 0;
  // The groups are joined from the highest byte down. For 0x8082A7D6 they are 0, 2, 39 and 86,
  // giving 2 * 16384 + 39 * 128 + 86 = 37846; less 22221 that leaves 15625, which is class 1.
  for (int b = 3; b >= 0; --b) v = (v << 7) | ((tag >> (8 * b)) & 0x7f);
  int64_t d = int64_t(v) - 22221;
  if (d < 0 || d % 15625) return -1;
  int64_t id = d / 15625;
  // The bound has to be checked separately, because 28 bits have room for values of ids up to
  // 17178.
  return id <= 16383 ? int(id) : -1;
}

TEST(PoTag, PublishedExamples) {
  const struct { int id; uint32_t tag; } cases[] = {
      {0, 0x8081ADCD}, {1, 0x8082A7D6}, {2, 0x8083A1DF}, {3, 0x80849BE8},
      {10, 0x808AF2A7}, {101, 0x80E1D6DA}, {200, 0x81C08BD5},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(poMagicOf(c.id), c.tag) << "id " << c.id;
    EXPECT_EQ(poClassOf(c.tag), c.id) << "id " << c.id;
  }
}

TEST(PoTag, RoundTripsEveryClassIdAndNothingElse) {
  std::set<uint32_t> tags;
  for (int id = 0; id <= 16383; ++id) {
    uint32_t tag = poMagicOf(id);
    ASSERT_EQ(tag & 0x80808080u, 0x80808080u) << id;
    ASSERT_EQ(poClassOf(tag), id) << id;
    ASSERT_EQ(decodeTag(tag), id) << id;
    tags.insert(tag);
  }
  // The set drops duplicates, so the full count proves that no two classes share a tag.
  EXPECT_EQ(tags.size(), 16384u);
  EXPECT_EQ(poClassOf(poMagicOf(16384)), -1);
  EXPECT_EQ(poClassOf(poMagicOf(100000)), -1);
  // A clear top bit in any byte, or a word between two tags, never decodes.
  for (uint32_t clear : {0x80u, 0x8000u, 0x800000u, 0x80000000u})
    EXPECT_EQ(poClassOf(poMagicOf(101) & ~clear), -1);
  EXPECT_EQ(poClassOf(poMagicOf(101) + 1), -1);
  EXPECT_EQ(poClassOf(0x80808080u), -1);  // below the offset
  // A sample of other words agrees with the independent decoder.
  uint32_t x = 12345;
  for (int i = 0; i < 200000; ++i) {
    x = x * 1664525u + 1013904223u;
    // Setting the top bit of every byte gets each word past the first test, so the offset, the
    // scale and the id bound are what is compared. The generator wraps at 32 bits and yields the
    // same words on every run.
    uint32_t w = x | 0x80808080u;
    ASSERT_EQ(poClassOf(w), decodeTag(w)) << std::hex << w;
  }
}

TEST(PbUIdTest, FreshIdentitiesStrictlyIncreaseWithinOneMicrosecond) {
  // Far more identities than microseconds pass while they are made.
  std::vector<PbUId> ids(20000);
  for (size_t i = 1; i < ids.size(); ++i) {
    ASSERT_TRUE(ids[i].isValid());
    ASSERT_LT(ids[i - 1], ids[i]) << i;
    ASSERT_EQ(ids[i - 1].host(), ids[i].host());
    ASSERT_GE(ids[i].microseconds(), 0);
    // Identities stepped on faster than the clock must carry into the seconds rather than let the
    // microseconds reach a million.
    ASSERT_LT(ids[i].microseconds(), 1000000);
  }
  PoBase a, b;
  PbUId before = a.who();
  a.stamp();
  EXPECT_NE(a.who(), before);
  EXPECT_NE(a.who(), b.who());
}

TEST(PbUIdTest, IdentitiesMadeOnSeveralThreadsAtOnceAreAllDistinct) {
  // Each thread's own identities increase; no two threads are handed the same one.
  constexpr int Threads = 4, Each = 5000;
  // Sized before any thread starts, so the outer vector doesn't move and each thread fills only
  // its own inner one, without a lock.
  std::vector<std::vector<PbUId>> made(Threads);
  std::vector<std::thread> workers;
  for (int t = 0; t < Threads; ++t)
    workers.emplace_back([&made, t] {
      made[size_t(t)].reserve(Each);
      for (int i = 0; i < Each; ++i) made[size_t(t)].emplace_back();
    });
  // Everything must be joined before the results are read, since that is what makes the threads'
  // writes visible here.
  for (std::thread& w : workers) w.join();
  std::set<std::tuple<int32_t, int32_t, int32_t>> all;
  for (const std::vector<PbUId>& ids : made) {
    for (size_t i = 0; i < ids.size(); ++i) {
      if (i) {
        ASSERT_LT(ids[i - 1], ids[i]) << i;
      }
      ASSERT_LT(ids[i].microseconds(), 1000000);
      all.emplace(ids[i].host(), ids[i].seconds(), ids[i].microseconds());
    }
  }
  EXPECT_EQ(all.size(), size_t(Threads) * Each);
}

// Identities made by a fresh run (a child process: the last identity issued belongs to the
// process) with the wall clock at `seconds` and `nanoseconds`, later than this process's last.
std::vector<PbUId> identitiesOfARunAt(int64_t seconds, long nanoseconds, int n) {
  int fds[2];
  EXPECT_EQ(pipe(fds), 0);
  const pid_t pid = fork();
  if (pid == 0) {
    close(fds[0]);
    // The clock hook is set from a lambda without captures, which can reach statics but not the
    // parameters.
    static int64_t s;
    static long ns;
    s = seconds, ns = nanoseconds;
    PbUIdWallClock = [](timespec* ts) { ts->tv_sec = time_t(s), ts->tv_nsec = ns; };
    for (int i = 0; i < n; ++i) {
      const PbUId id;
      const int32_t w[3] = {id.host(), id.seconds(), id.microseconds()};
      if (write(fds[1], w, sizeof w) != ssize_t(sizeof w)) _exit(2);
    }
    // Leaves without running exit handlers or flushing the output buffers copied from the parent,
    // which would otherwise be printed twice.
    _exit(0);
  }
  // The parent has to close its own copy of the write end, or the reads below would wait forever
  // instead of seeing the end of the data.
  close(fds[1]);
  std::vector<PbUId> ids;
  int32_t w[3];
  while (read(fds[0], w, sizeof w) == ssize_t(sizeof w)) ids.emplace_back(w[0], w[1], w[2]);
  close(fds[0]);
  int status = 0;
  // Waited for only after the pipe is drained, so a child with much to write can't block on a full
  // pipe while the parent waits for it.
  waitpid(pid, &status, 0);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  return ids;
}

// The creation time is the clock's seconds in 32 bits, wrapped past January 2038 as the field
// holds them, and runs a second apart never share an identity, before 2038 or after.
TEST(PbUIdTest, RunsASecondApartHaveTheirOwnIdentitiesBeforeAndAfter2038) {
  struct Case {
    const char* when;
    int64_t seconds;
  } const cases[] = {
      {"2030", 1893456000}, {"2038, before the wrap", 2147483000},
      {"2038, after the wrap", 2147483648LL + 86400}, {"2040", 2208988800LL},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.when);
    const std::vector<PbUId> first = identitiesOfARunAt(c.seconds, 250000000, 3);
    const std::vector<PbUId> second = identitiesOfARunAt(c.seconds + 1, 250000000, 3);
    ASSERT_EQ(first.size(), 3u);
    ASSERT_EQ(second.size(), 3u);
    // Conversion through 32 bits wraps: 2147483648 + 86400 is held as -2147397248. The 250000000
    // nanoseconds become 250000 microseconds.
    EXPECT_EQ(first[0].seconds(), int32_t(uint32_t(c.seconds)));
    EXPECT_EQ(first[0].microseconds(), 250000);
    // The child's clock stands still, so each further identity is one microsecond past the last:
    // 250000, 250001, 250002.
    EXPECT_EQ(first[2].microseconds(), 250002) << "stepped past the last one";
    EXPECT_EQ(second[0].seconds(), int32_t(uint32_t(c.seconds + 1)));
    std::set<std::tuple<int32_t, int32_t, int32_t>> all;
    for (const std::vector<PbUId>* run : {&first, &second})
      for (const PbUId& id : *run) all.emplace(id.host(), id.seconds(), id.microseconds());
    EXPECT_EQ(all.size(), 6u);
  }
}

TEST(PbUIdTest, OrderAndConversions) {
  EXPECT_FALSE(PbUId(0).isValid());
  EXPECT_TRUE(PbUId(0, 0, 1).isValid());
  // Host is compared first, then seconds, then microseconds, all as signed numbers; {5, 9, 999999}
  // sorts before {5, 10, 0} because the seconds decide.
  const struct { PbUId a, b; int cmp; } cases[] = {
      {{5, 10, 1}, {5, 10, 2}, -1},
      {{5, 10, 2}, {5, 10, 1}, 1},
      {{-3, 99, 99}, {2, 0, 0}, -1},   // a negative host sorts first
      {{5, 9, 999999}, {5, 10, 0}, -1},
      {{5, 10, 1}, {5, 10, 1}, 0},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(c.a.cmp(c.b), c.cmp);
    EXPECT_EQ(c.a < c.b, c.cmp < 0);
    EXPECT_EQ(c.a > c.b, c.cmp > 0);
    EXPECT_EQ(c.a == c.b, c.cmp == 0);
  }
  c_PbUId c;
  PbUId(1, 2, 3).toC(&c);
  EXPECT_EQ(PbUId(c), PbUId(1, 2, 3));
  EXPECT_STREQ(PbUId(7, 0, 42).toString() + strlen(PbUId(7, 0, 42).toString()) - 3, ".42");
  EXPECT_EQ(std::string(PbUId(7, 0, 42).toString()).substr(0, 2), "7.");
}

TEST(PoBaseTest, ReferenceCounting) {
  // A local class can't use automatic variables of its function, so the counter is static, and it
  // is reset below in case the test is repeated in one process.
  static int deleted;
  deleted = 0;
  struct Counted : PoBase {
    ~Counted() override { ++deleted; }
  };
  auto* a = new Counted;
  // A new object starts with no references. Reaching zero through unref deletes it, while
  // unrefNoDelete leaves it alive for the caller.
  EXPECT_EQ(a->nrefs(), 0);
  EXPECT_EQ(a->ref(), 1);
  EXPECT_EQ(a->unrefNoDelete(), 0);
  EXPECT_EQ(deleted, 0);
  a->ref();
  EXPECT_EQ(a->unref(), 0);
  EXPECT_EQ(deleted, 1);
  PoBase b;
  EXPECT_FALSE(b.isDirty());
  b.touch();
  EXPECT_TRUE(b.isDirty());
  b.reset();
  EXPECT_FALSE(b.isDirty());
  EXPECT_TRUE(b.isValid());
  EXPECT_TRUE(b.isA(2));
  EXPECT_FALSE(b.isA(3));
  EXPECT_EQ(b.whatIs(), 2);
  EXPECT_FALSE(b.pid().isValid());
}

TEST(ClassTableTest, RowsAndLookupFailures) {
  PoHandler oldW = poSetWarningHandler(capture);
  PoHandler oldE = poSetErrorHandler(capture);
  captured.clear();

  std::istringstream empty;
  PoInput in(empty);
  ClassTable t;
  EXPECT_EQ(t.create(5), nullptr);
  EXPECT_STREQ(t.name(5), "Unknown");
  EXPECT_EQ(t.read(5, in, nullptr), 1);
  EXPECT_EQ(t.needs(5), 5);
  // Four calls but three messages: needs reports nothing and, on an empty table, answers with the
  // id it was given.
  ASSERT_EQ(captured.size(), 3u);
  EXPECT_EQ(captured[0], "Can't create object of class 5: no registered class");
  EXPECT_EQ(captured[1], "Don't know the name of class 5: no registered class");
  EXPECT_EQ(captured[2], "Can't read object of class 5: no registered class");

  EXPECT_EQ(t.insert(-1, "x", nullptr, nullptr, -1), 1);
  EXPECT_EQ(t.insert(13, "PoPointerBase", nullptr, nullptr, 13), 0);
  EXPECT_EQ(t.insert(120, "PoPointer<MoClip>", nullptr, nullptr, 120), 0);
  // The row count is the highest id plus one. The rows between 13 and 120 exist but are
  // unregistered, and needs answers -1 for them.
  EXPECT_EQ(t.rows(), 121);
  for (int id = 14; id < 120; ++id) ASSERT_EQ(t.needs(id), -1) << id;
  captured.clear();
  EXPECT_EQ(t.create(50), nullptr);
  EXPECT_EQ(t.create(13), nullptr);  // registered without a create function: no warning
  EXPECT_STREQ(t.name(120), "PoPointer<MoClip>");
  EXPECT_STREQ(t.name(500), "Unknown");
  ASSERT_EQ(captured.size(), 2u);
  EXPECT_EQ(captured[0], "Can't create object of class 50: unregistered class");
  // An id past the last row is reported as unregistered too; the "no registered class" wording
  // belongs to an empty table.
  EXPECT_EQ(captured[1], "Don't know the name of class 500: unregistered class");

  EXPECT_EQ(t.remove(121), 1);
  EXPECT_EQ(t.remove(120), 0);
  // Removing the last row also drops the empty rows before it, back to class 13, which leaves 14.
  EXPECT_EQ(t.rows(), 14);

  // The global registry holds the library's classes and has room for every class of the
  // system, which registers itself the same way.
  EXPECT_STREQ(poClassName(ClassIdPoString), "PoString");
  EXPECT_STREQ(poClassName(ClassIdPoPointerMoClip), "PoPointer<MoClip>");
  PoBase* made = poCreate(ClassIdPoAvlTree);
  ASSERT_NE(made, nullptr);
  EXPECT_EQ(made->whatIs(), ClassIdPoAvlTree);
  delete made;
  EXPECT_EQ(poFunctionCode(0), reinterpret_cast<PoAnyFunction>(poSortByUId));
  EXPECT_STREQ(poFunctionName(1), "poSortByPId");
  captured.clear();
  EXPECT_EQ(poFunctionCode(77), nullptr);
  EXPECT_STREQ(poFunctionName(77), "Unknown");
  ASSERT_EQ(captured.size(), 2u);
  EXPECT_EQ(captured[0], "Don't know persistent function 77");
  EXPECT_EQ(captured[1], "Don't know the name of persistent function 77: unregistered function");

  poSetWarningHandler(oldW);
  poSetErrorHandler(oldE);
}

TEST(PoDiagnostics, HandlersAndDefaults) {
  PoHandler old = poSetMessageHandler(capture);
  captured.clear();
  EXPECT_EQ(poMessage("clip %d of %s", 3, "reel"), 7);
  EXPECT_EQ(captured.back(), "clip 3 of reel");
  std::string longText(3000, 'x');
  poMessage("%s", longText.c_str());
  // The formatted text is cut to 1023 characters rather than refused.
  EXPECT_EQ(captured.back().size(), 1023u);
  // Setting a handler returns the one it replaces. With none installed the message is dropped and
  // the answer is 0.
  EXPECT_EQ(poSetMessageHandler(nullptr), capture);
  EXPECT_EQ(poMessage("nothing"), 0);
  poSetMessageHandler(old);

  // The default handlers differ in where they write: errors go to stderr and warnings to stdout,
  // each with its own prefix and a newline.
  testing::internal::CaptureStderr();
  poError("bad %s", "record");
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "Error: bad record\n");
  testing::internal::CaptureStdout();
  poWarning("odd");
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "Warning: odd\n");
}

TEST(PoDiagnosticsDeathTest, FatalEndsTheProcess) {
  // The statement runs in a child process and the pattern is matched against its stderr. Clearing
  // the fatal handler in the second case thus affects that child alone; it silences the text but
  // still ends the process with 255.
  EXPECT_EXIT(poFatal("lost %d", 9), testing::ExitedWithCode(255), "^Fatal: lost 9\n$");
  EXPECT_EXIT(
      {
        poSetFatalHandler(nullptr);
        poFatal("quiet");
      },
      testing::ExitedWithCode(255), "^$");
}

}  // namespace
