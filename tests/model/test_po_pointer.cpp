#include <gtest/gtest.h>

#include <sstream>

#include "model/po_pointer.h"

namespace {

// A stand-in for a clip class: a persistent object with one field.
int clipDeletions = 0;
constexpr int ClassIdTestClip = 9000;
struct TestClip : PoBase {
  int32_t frames = 0;
  ~TestClip() override { ++clipDeletions; }
  int whatIs() const override { return ClassIdTestClip; }
  bool isA(int id) const override { return id == ClassIdTestClip || PoBase::isA(id); }
  PbError write(PoOutput& out) override {
    {
      PoOutput base(out, ClassIdPoBase);
      PoBase::write(base);
    }
    out << int(frames);
    return 0;
  }
  PbError read(PoInput& in) override {
    poClassRead(in, *this);
    int f = 0;
    in >> f;
    frames = f;
    return 0;
  }
};
PoBase* createTestClip() { return new TestClip; }
PbError readTestClip(PoInput& in, PoBase* o) { return static_cast<TestClip*>(o)->TestClip::read(in); }
PoClass classTestClip(ClassIdTestClip, "TestClip", createTestClip, readTestClip, ClassIdTestClip);

using ClipPointer = PoPointer<TestClip>;

struct ServerFixture : testing::Test {
  PoServer<TestClip> server{0};
  void SetUp() override { ClipPointer::setServer(&server); clipDeletions = 0; }
  void TearDown() override { server.unregisterAll(); ClipPointer::setServer(nullptr); }
};

TEST_F(ServerFixture, ResolutionModes) {
  auto* c = new TestClip;
  c->ref();  // the test's own hold, so that letting go never deletes it
  ASSERT_EQ(server.registerObject(c), 0);
  EXPECT_EQ(c->nrefs(), 2);
  EXPECT_EQ(server.registerObject(c), 1);
  EXPECT_EQ(c->nrefs(), 2);
  {
    ClipPointer p(c->who());
    EXPECT_EQ(p.operator->(), c);
    EXPECT_EQ(c->nrefs(), 3);
  }
  server.setResolution(1);
  {
    ClipPointer p(c->who());
    EXPECT_EQ(static_cast<TestClip*>(p), nullptr);
    EXPECT_TRUE(p.resolve());
    EXPECT_EQ(static_cast<TestClip*>(p), c);
    p.lock();
    EXPECT_EQ(p.held(), nullptr);
    EXPECT_FALSE(p.resolve());
    p.unlock();
    EXPECT_TRUE(p.resolve());
  }
  EXPECT_EQ(c->nrefs(), 2);
  EXPECT_EQ(server.lookup(c->who()), c);
  EXPECT_EQ(server.lookup(PbUId(0)), nullptr);
  server.unregisterAll();
  EXPECT_EQ(c->unref(), 0);
}

TEST_F(ServerFixture, LastPointerReleasesARegistryOnlyClip) {
  auto* c = new TestClip;
  PbUId id = c->who();
  server.registerObject(c);
  {
    ClipPointer a(c);
    ClipPointer b(a);
    ClipPointer d;
    d = b;
    ClipPointer& same = d;
    d = same;
    EXPECT_EQ(c->nrefs(), 4);
  }
  EXPECT_EQ(clipDeletions, 1);
  EXPECT_EQ(server.lookup(id), nullptr);

  auto* kept = new TestClip;
  kept->ref();
  server.registerObject(kept);
  { ClipPointer a(kept); }
  EXPECT_EQ(server.lookup(kept->who()), kept) << "still held by someone else";
  EXPECT_EQ(server.unregisterUnusedObject(kept), 2);
  EXPECT_EQ(server.unregisterObject(kept), 1);
  EXPECT_EQ(server.lookup(kept->who()), nullptr);
  kept->unref();
  EXPECT_EQ(clipDeletions, 2);
}

TEST_F(ServerFixture, SavedWithTheClipReadsBackRegistered) {
  auto* c = new TestClip;
  c->frames = 42;
  PbUId id = c->who();
  PoDeviceMemory dev(64, 64);
  {
    ClipPointer a(c);
    ClipPointer b(c);  // two holders: the second save writes a back-reference
    PoOutput out(dev);
    a.save(out, 1);
    b.save(out, 1);
    ClipPointer none;
    none.save(out, 1);  // an unresolved pointer writes the null record after its id
  }
  EXPECT_EQ(clipDeletions, 1);
  EXPECT_EQ(dev.size(), size_t(8 + (40 + 8 + 28 + 4) + (40 + 36) + (40 + 8)));

  std::istringstream is(std::string(dev.data(), dev.data() + dev.size()));
  ClipPointer a, b, none;
  {
    PoInput in(is);
    in >> a >> b >> none;
  }
  TestClip* got = a.held();
  ASSERT_NE(got, nullptr);
  EXPECT_EQ(got->who(), id);
  EXPECT_EQ(got->frames, 42);
  EXPECT_EQ(b.held(), got);
  EXPECT_EQ(server.lookup(id), got);
  EXPECT_EQ(got->nrefs(), 3);  // registry, a, b
  EXPECT_EQ(none.held(), nullptr);
  EXPECT_FALSE(none.id().isValid());
}

TEST(PoPointerTest, LockedFlagIsSavedAndNoServerMeansUnresolved) {
  auto* c = new TestClip;
  c->ref();
  ClipPointer p(c);
  p.lock();
  EXPECT_EQ(c->nrefs(), 1);
  EXPECT_FALSE(p.resolve());
  PoDeviceMemory dev(64, 64);
  {
    PoOutput out(dev);
    out << p;
  }
  ASSERT_EQ(dev.size(), 48u);
  EXPECT_EQ(dev.data()[47], 1) << "lock flag";
  std::istringstream is(std::string(dev.data(), dev.data() + dev.size()));
  ClipPointer back;
  {
    PoInput in(is);
    in >> back;
  }
  EXPECT_TRUE(back.locked());
  EXPECT_EQ(back.id(), c->who());
  EXPECT_EQ(back.held(), nullptr);
  c->unref();
}

}  // namespace
