#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "model/po_container.h"
#include "model/po_pointer.h"
#include "model/po_stream.h"
#include "platform/bytes/bigendian.h"

namespace {

using Bytes = std::vector<uint8_t>;

const PbUId kId(0x01020304, 0x11223344, 0x00055555);
const PbUId kId2(0x01020304, 0x11223344, 0x00055556);
const PbUId kId3(0x01020304, 0x11223344, 0x00055557);
const PbUId kId4(0x01020304, 0x11223344, 0x00055558);

// A PoString with a chosen identity, so that the bytes it writes are known.
struct FixedString : PoString {
  FixedString(const char* t, const PbUId& id) : PoString(t) { uid_ = id; }
};

// A string and a tree of classes of their own that count their live objects, so a test sees
// what a stream leaks or frees twice.
int live = 0;
constexpr int kCountedString = 97;
constexpr int kCountedTree = 98;

struct CountedString : PoString {
  CountedString() { ++live; }
  CountedString(const char* t, const PbUId& id) : PoString(t) { uid_ = id; ++live; }
  ~CountedString() override { --live; }
  int whatIs() const override { return kCountedString; }
  bool isA(int id) const override { return id == kCountedString || PoString::isA(id); }
};

struct CountedTree : PoAvlTree {
  CountedTree() { ++live; }
  explicit CountedTree(const PbUId& id) { uid_ = id; ++live; }
  ~CountedTree() override { --live; }
  int whatIs() const override { return kCountedTree; }
  bool isA(int id) const override { return id == kCountedTree || PoAvlTree::isA(id); }
};

PoClass countedStringClass(
    kCountedString, "CountedString", [] { return static_cast<PoBase*>(new CountedString); },
    [](PoInput& in, PoBase* o) { return static_cast<CountedString*>(o)->PoString::read(in); },
    kCountedString);
PoClass countedTreeClass(
    kCountedTree, "CountedTree", [] { return static_cast<PoBase*>(new CountedTree); },
    [](PoInput& in, PoBase* o) { return static_cast<CountedTree*>(o)->PoAvlTree::read(in); },
    kCountedTree);

Bytes written(const std::function<void(PoOutput&)>& fill) {
  PoDeviceMemory dev(16, 64);
  {
    PoOutput out(dev);
    fill(out);
  }
  return Bytes(dev.data(), dev.data() + dev.size());
}

std::string asStream(const Bytes& b) { return std::string(b.begin(), b.end()); }

// Builds expected bytes from words and raw bytes.
struct Expect {
  Bytes b;
  Expect& w(uint32_t v) { uint8_t t[4]; be::put32(t, v); b.insert(b.end(), t, t + 4); return *this; }
  Expect& c(std::initializer_list<uint8_t> v) { b.insert(b.end(), v); return *this; }
  Expect& uid(const PbUId& id) {
    return w(uint32_t(id.host())).w(uint32_t(id.seconds())).w(uint32_t(id.microseconds()))
        .w(uint32_t(id.seconds())).w(uint32_t(id.microseconds()));
  }
  Expect& stringRecord(const PbUId& id) {
    return w(0x808BECB0).w(43).w(0x8083A1DF).w(28).uid(id).w(2).c({'a', 'b', 0});
  }
};

std::vector<std::string> errors;
int captureError(const char* text) { errors.push_back(text); return 0; }
int quiet(const char*) { return 0; }

struct QuietErrors {
  PoHandler e = poSetErrorHandler(captureError);
  PoHandler w = poSetWarningHandler(quiet);
  QuietErrors() { errors.clear(); }
  ~QuietErrors() { poSetErrorHandler(e); poSetWarningHandler(w); }
};

TEST(PoStreamGolden, StringOfFiftyOneBytes) {
  FixedString s("ab", kId);
  Bytes b = written([&](PoOutput& out) { out.put(s); });
  Expect e;
  e.w(0x8082A7D6).w(51).stringRecord(kId);
  ASSERT_EQ(b.size(), 51u);
  EXPECT_EQ(b, e.b);

  std::istringstream is(asStream(b));
  PoString* got = nullptr;
  {
    PoInput in(is);
    EXPECT_EQ(in.whatIs(), 1);
    in >> got;
    ASSERT_NE(got, nullptr);
    EXPECT_TRUE(in.eof());
    EXPECT_FALSE(in.corrupt());
  }
  EXPECT_STREQ(got->text(), "ab");
  EXPECT_EQ(got->capacity(), 2u);
  EXPECT_EQ(got->who(), kId);
  EXPECT_EQ(got->nrefs(), 1);
  EXPECT_EQ(written([&](PoOutput& out) { out.put(got); }), e.b);
  got->unref();
}

// Only archive type 0 takes identities from the stream; objects read otherwise, or whose record
// holds no identity, are stamped afresh, later than anything made before the read.
TEST(PoStreamInput, IdentityOfObjectsRead) {
  FixedString s("ab", kId);
  const Bytes withId = written([&](PoOutput& out) { out.put(s); });
  const Bytes withoutId = Expect().w(0x8082A7D6).w(16).w(0x8083A1DF).w(8).b;
  const struct {
    const char* name;
    const Bytes& bytes;
    PbArchiveType type;
    bool streamUid;
  } cases[] = {
      {"type 0", withId, 0, true},
      {"type 1", withId, 1, false},
      {"type 2", withId, 2, false},
      {"type 0, no identity stored", withoutId, 0, false},
  };
  for (const auto& c : cases) {
    const PbUId before;
    std::istringstream is(asStream(c.bytes));
    PoBase* got = nullptr;
    {
      PoInput in(is, c.type);
      in >> got;
      ASSERT_NE(got, nullptr) << c.name;
      EXPECT_FALSE(in.corrupt()) << c.name;
    }
    if (c.streamUid) {
      EXPECT_EQ(got->who(), kId) << c.name;
    } else {
      EXPECT_TRUE(got->who() > before) << c.name;
      EXPECT_TRUE(got->who() < PbUId()) << c.name;
    }
    got->unref();
  }
}

// A damaged stream can give objects of two classes one identity. The later one takes an
// identity of its own, so that the two written again read back as themselves, the first one
// shared: under the identity they read with, the second would be written as a reference to the
// first. Two objects of one class keep theirs: a single-holder object put twice reads so.
TEST(PoStreamInput, AnIdentityHeldByAnotherClassIsRenewed) {
  const struct {
    const char* name;
    bool twoClasses;
  } cases[] = {{"a string and a tree", true}, {"two strings", false}};
  for (const auto& c : cases) {
    CountedString* text = new CountedString("ab", kId);
    PoBase* other = c.twoClasses ? static_cast<PoBase*>(new CountedTree(kId)) : new CountedString("cd", kId);
    const Bytes damaged = written([&](PoOutput& out) {
      out.put(text);
      out.put(other);
    });
    delete text;
    delete other;
    PoBase* first = nullptr;
    PoBase* second = nullptr;
    {
      std::istringstream is(asStream(damaged));
      PoInput in(is);
      in >> first >> second;
    }
    ASSERT_NE(first, nullptr) << c.name;
    ASSERT_NE(second, nullptr) << c.name;
    EXPECT_EQ(first->who(), kId) << c.name;
    EXPECT_EQ(second->who() == kId, !c.twoClasses) << c.name;
    first->ref();  // shared: written in full once, then as references
    const Bytes again = written([&](PoOutput& out) {
      out.put(first);
      out.put(second);
      out.put(first);
    });
    PoBase* read[3] = {nullptr, nullptr, nullptr};
    {
      std::istringstream is(asStream(again));
      PoInput in(is);
      in >> read[0] >> read[1] >> read[2];
    }
    ASSERT_NE(read[1], nullptr) << c.name;
    if (c.twoClasses) {
      EXPECT_EQ(read[1]->whatIs(), kCountedTree) << c.name << ": read back as the string";
      EXPECT_NE(read[1], read[0]) << c.name;
    }
    EXPECT_EQ(read[2], read[0]) << c.name;
    for (PoBase* o : read)
      if (o) o->unref();
    first->unref();
    first->unref();
    second->unref();
  }
  EXPECT_EQ(live, 0);
}

TEST(PoStreamGolden, SharedAndUnsharedObjects) {
  const struct { int holders; size_t size; bool sameObject; } cases[] = {
      {2, 8 + 43 + 36, true},   // the second put is a back-reference
      {1, 8 + 43 + 43, false},  // an object with one holder is written in full both times
  };
  for (const auto& c : cases) {
    auto* s = new FixedString("ab", kId);
    for (int i = 0; i < c.holders; ++i) s->ref();
    Bytes b = written([&](PoOutput& out) {
      out.put(s);
      out.put(s);
    });
    EXPECT_EQ(s->nrefs(), c.holders) << "the stream releases what it took";
    Expect e;
    e.w(0x8082A7D6).w(uint32_t(c.size)).stringRecord(kId);
    if (c.sameObject) e.w(0x80849BE8).w(36).w(0x8083A1DF).w(28).uid(kId);
    else e.stringRecord(kId);
    EXPECT_EQ(b, e.b) << c.holders << " holders";

    std::istringstream is(asStream(b));
    PoString* first = nullptr;
    PoString* second = nullptr;
    {
      PoInput in(is);
      in >> first >> second;
      EXPECT_TRUE(in.eof());
    }
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(first == second, c.sameObject);
    EXPECT_STREQ(second->text(), "ab");
    if (c.sameObject) {
      EXPECT_EQ(first->nrefs(), 2);
      first->unref();
      first->unref();
    } else {
      EXPECT_EQ(first->nrefs(), 1);
      EXPECT_EQ(second->nrefs(), 1);
      first->unref();
      second->unref();
    }
    while (s->nrefs() > 1) s->unref();
    s->unref();
  }
}

// Many shared objects, more than the table of objects written first holds, each put twice
// in a shuffled order: every first put is written in full, every second one as a reference
// to its own identity; a distinct object with an identity already written is a reference too.
TEST(PoStreamGolden, ManySharedObjectsEachReferencedByItsIdentity) {
  for (const uint32_t count : {1u, 64u, 65u, 300u}) {
    std::vector<FixedString*> strings;
    for (uint32_t i = 0; i < count; ++i) {
      // Identities that differ only in the host or only in the microseconds.
      const PbUId id(int32_t(0x01020304 + (i % 3)), 0x11223344, int32_t(0x00055555 + i / 3));
      strings.push_back(new FixedString("ab", id));
      strings.back()->ref();
      strings.back()->ref();
    }
    std::vector<uint32_t> order;
    for (uint32_t i = 0; i < count; ++i) order.push_back((i * 37) % count);
    auto* twin = new FixedString("ab", strings[order[0]]->who());
    Bytes b = written([&](PoOutput& out) {
      for (uint32_t i = 0; i < count; ++i) out.put(strings[order[i]]);
      for (uint32_t i = count; i-- > 0;) out.put(strings[order[i]]);
      out.put(twin);
    });
    Expect e;
    e.w(0x8082A7D6).w(8 + 43 * count + 36 * (count + 1));
    for (uint32_t i = 0; i < count; ++i) e.stringRecord(strings[order[i]]->who());
    for (uint32_t i = count; i-- > 0;) e.w(0x80849BE8).w(36).w(0x8083A1DF).w(28).uid(strings[order[i]]->who());
    e.w(0x80849BE8).w(36).w(0x8083A1DF).w(28).uid(twin->who());
    EXPECT_EQ(b, e.b) << count << " objects";
    for (FixedString* s : strings) {
      EXPECT_EQ(s->nrefs(), 2) << "the stream releases what it took";
      s->unref();
      s->unref();
    }
    delete twin;
  }
}

TEST(PoStreamGolden, NullRecordAndPointerRecord) {
  Bytes b = written([](PoOutput& out) { out.put(static_cast<PoBase*>(nullptr)); });
  EXPECT_EQ(Bytes(b.begin() + 8, b.end()), (Bytes{0x80, 0x81, 0xAD, 0xCD, 0, 0, 0, 8}));

  PoPointer<PoString> p{PbUId(kId)};
  b = written([&](PoOutput& out) { out << p; });
  Expect e;
  e.w(0x8082A7D6).w(48).w(0x80F3E685).w(40).w(0x808DE0C2).w(32).uid(kId).w(0);
  EXPECT_EQ(b, e.b);
}

TEST(PoStreamInput, ShortValuesAndUnterminatedText) {
  // One record of class 2 holding 2 payload bytes, then one holding "xy" without its 0 byte.
  Expect e;
  e.w(0x8082A7D6).w(8 + 10 + 10).w(0x8083A1DF).w(10).c({0xAB, 0xCD}).w(0x8083A1DF).w(10).c({'x', 'y'});
  std::istringstream is(asStream(e.b));
  PoInput in(is);
  {
    PoInput rec(in);
    int v = 77;
    rec >> v;
    EXPECT_EQ(v, 77);
    EXPECT_EQ(rec.size(), 2);
    short s = 0;
    rec >> s;
    EXPECT_EQ(s, short(0xABCD));
  }
  {
    PoInput rec(in);
    char small[2];
    std::string text;
    rec >> text;
    EXPECT_EQ(text, "xy");
    EXPECT_TRUE(rec.eof());
    EXPECT_EQ(rec.readText(small, sizeof small), 0u);
  }
  {
    PoInput rec(in);  // nothing left: an empty record
    EXPECT_EQ(rec.whatIs(), 0);
  }
  EXPECT_FALSE(in.corrupt());
}

TEST(PoStreamInput, BoundedTextExtraction) {
  Bytes b = written([](PoOutput& out) {
    PoOutput rec(out, ClassIdPoBase);
    rec << "a long stored text" << 42;
  });
  std::istringstream is(asStream(b));
  PoInput in(is);
  PoInput rec(in);
  char buf[7];
  EXPECT_EQ(rec.readText(buf, sizeof buf), 6u);
  EXPECT_STREQ(buf, "a long");
  int v = 0;
  rec >> v;
  EXPECT_EQ(v, 42) << "the rest of the text is consumed";
}

TEST(PoDeviceMemoryTest, Growth) {
  PoDeviceMemory d(16, 64);
  Bytes first(16);
  for (int i = 0; i < 16; ++i) first[i] = uint8_t(i + 1);
  d.write(first.data(), 16);
  d.write('z', 4);
  EXPECT_EQ(d.capacity(), 64u);
  EXPECT_EQ(Bytes(d.data(), d.data() + 16), first);
  EXPECT_EQ(d.size(), 20u);

  // Geometric growth: a megabyte written a few bytes at a time takes few reallocations.
  PoDeviceMemory g(16, 64);
  std::set<size_t> sizes;
  for (int i = 0; i < 250000; ++i) {
    g.write("abcd", 4);
    sizes.insert(g.capacity());
  }
  EXPECT_EQ(g.size(), 1000000u);
  EXPECT_LT(sizes.size(), 20u);

  QuietErrors q;
  PoDeviceMemory fixed(8, 0);
  fixed.write("12345678", 8);
  EXPECT_TRUE(fixed.hasBuffer());
  fixed.write("9", 1);
  EXPECT_FALSE(fixed.hasBuffer());
  fixed.write("more", 4);
  EXPECT_EQ(fixed.size(), 0u);
  EXPECT_EQ(errors.size(), 1u);
}

// Reads a whole stream the way a library loader does, taking and releasing every object.
size_t readAll(const std::string& data) {
  std::istringstream is(data);
  std::vector<PoBase*> got;
  {
    PoInput in(is);
    while (!in.eof()) {
      int32_t before = in.size();
      PoBase* obj = nullptr;
      in >> obj;
      if (obj) got.push_back(obj);
      if (in.size() == before) break;
    }
  }
  for (PoBase* o : got) o->unref();
  return got.size();
}

Bytes treeStream() {
  auto* tree = new PoAvlTree;
  tree->ref();
  auto* shared = new FixedString("shared", kId);
  shared->ref();
  tree->insert(shared);
  tree->insert(new FixedString("other", kId2));
  PoPointer<PoString> p(shared);
  Bytes b = written([&](PoOutput& out) {
    out.put(tree);
    p.save(out, 1);
    out.put(shared);
  });
  shared->unref();
  tree->unref();
  return b;
}

// Reads the tree stream: a tree of two strings, a pointer saved with its string, the string.
int readTree(const std::string& data) {
  std::istringstream is(data);
  PoAvlTree* tree = nullptr;
  PoString* str = nullptr;
  PoPointer<PoString> p;
  int found = 0;
  {
    PoInput in(is);
    in >> tree >> p >> str;
  }
  if (tree && !tree->isEmpty()) {
    found++;
    PoString* s0 = static_cast<PoString*>(tree->first());
    if (s0 && s0 == p.held() && s0 == str && std::string(str->text()) == "shared") found += 2;
  }
  if (tree) tree->unref();
  if (str) str->unref();
  return found;
}

// Shared objects in nested trees, all counted: T{S, U{S, V}}, then S again at the top level.
Bytes nestedStream() {
  auto* t = new CountedTree(kId4);
  t->ref();
  auto* u = new CountedTree(kId3);
  auto* s = new CountedString("shared", kId);
  s->ref();
  t->insert(s);
  u->insert(s);
  u->insert(new CountedString("other", kId2));
  t->insert(u);
  Bytes b = written([&](PoOutput& out) {
    out.put(t);
    out.put(s);
  });
  s->unref();
  t->unref();
  return b;
}

std::string describe(PoBase* o) {
  if (!o) return "null";
  if (auto* s = dynamic_cast<PoString*>(o)) return s->text();
  std::string d = "{";
  if (auto* t = dynamic_cast<PoSearchTree*>(o)) {
    t->forEach([](PoBase* m, void* v) {
      auto& text = *static_cast<std::string*>(v);
      if (text.size() > 1) text += " ";
      text += describe(m);
    }, &d);
  }
  return d + "}";
}

// Reads the top-level records of a stream, record i as the type kinds[i % size] names ('s' a
// string, 't' a tree, 'b' any object), describes what each read gave and lets go of it all.
std::vector<std::string> readAs(const std::string& data, const std::string& kinds) {
  std::istringstream is(data);
  std::vector<PoBase*> got;
  {
    PoInput in(is);
    for (size_t i = 0; !in.eof(); ++i) {
      int32_t before = in.size();
      PoBase* obj = nullptr;
      if (kinds[i % kinds.size()] == 's') {
        PoString* s = nullptr;
        in >> s;
        obj = s;
      } else if (kinds[i % kinds.size()] == 't') {
        PoAvlTree* t = nullptr;
        in >> t;
        obj = t;
      } else {
        in >> obj;
      }
      got.push_back(obj);
      if (in.size() == before) break;
    }
  }
  std::vector<std::string> seen;
  for (PoBase* o : got) seen.push_back(describe(o));
  for (PoBase* o : got)
    if (o) o->unref();
  return seen;
}

Bytes replaced(Bytes b, const Bytes& from, const Bytes& to) {
  auto at = std::search(b.begin(), b.end(), from.begin(), from.end());
  if (at != b.end()) std::copy(to.begin(), to.end(), at);
  return b;
}

TEST(PoStreamOwnership, EveryObjectOnlyTheStreamHeldIsFreedOnce) {
  QuietErrors q;
  const Bytes nested = nestedStream();
  ASSERT_EQ(live, 0);
  {
    std::istringstream is(asStream(nested));
    PoAvlTree* t = nullptr;
    PoString* s = nullptr;
    {
      PoInput in(is);
      in >> t >> s;
    }
    ASSERT_TRUE(t && s);
    auto* u = dynamic_cast<PoAvlTree*>(t->last());
    ASSERT_NE(u, nullptr);
    EXPECT_EQ(t->first(), s) << "sharing is restored";
    EXPECT_EQ(u->first(), s);
    EXPECT_EQ(s->nrefs(), 3);
    t->unref();
    s->unref();
    EXPECT_EQ(live, 0);
  }
  // The outer tree carrying the identity of the string read inside it: the stream refuses the
  // tree, and the reader, expecting a string, refuses it too.
  const Bytes damaged = replaced(nested, Expect().uid(kId4).b, Expect().uid(kId).b);
  ASSERT_NE(damaged, nested);
  const struct {
    const char* name;
    const Bytes& bytes;
    const char* kinds;
    std::vector<std::string> seen;
  } cases[] = {
      {"read as written", nested, "b", {"{shared {shared other}}", "shared"}},
      {"the tree read as a string, then the string as a tree", nested, "st", {"null", "null"}},
      {"a container refused for an identity already read", damaged, "sb", {"null", "shared"}},
  };
  for (const auto& c : cases) {
    errors.clear();
    EXPECT_EQ(readAs(asStream(c.bytes), c.kinds), c.seen) << c.name;
    EXPECT_EQ(live, 0) << c.name;
    live = 0;
    EXPECT_TRUE(errors.empty()) << c.name;
  }
}

TEST(PoStreamCorrupt, LengthsCheckedAgainstTheEnclosingRecord) {
  QuietErrors q;
  const struct { const char* name; Bytes bytes; } cases[] = {
      {"record longer than its parent",
       Expect().w(0x8082A7D6).w(8 + 28).w(0x808BECB0).w(1000).w(0x8083A1DF).w(12).w(0).b},
      {"record shorter than its header",
       Expect().w(0x8082A7D6).w(8 + 28).w(0x808BECB0).w(4).w(0).w(0).w(0).w(0).w(0).b},
      {"text length past the record",
       Expect().w(0x8082A7D6).w(8 + 15).w(0x808BECB0).w(15).w(0xFFFFFFFF).c({'a', 'b', 0}).b},
      {"huge text length in a huge truncated record",
       Expect().w(0x8082A7D6).w(0xFFFFFFF0).w(0x808BECB0).w(0xFFFFFFE0).w(0x8083A1DF).w(28)
           .uid(kId).w(0xFFFFFF00).c({'a', 0}).b},
      {"stream ends inside a record", Expect().w(0x8082A7D6).w(51).w(0x808BECB0).w(43).w(0x8083A1DF).b},
  };
  for (const auto& c : cases) {
    errors.clear();
    readAll(asStream(c.bytes));
    ASSERT_FALSE(errors.empty()) << c.name;
    EXPECT_EQ(errors[0].rfind("Corrupt record stream: ", 0), 0u) << c.name << ": " << errors[0];
  }
  // A stream shorter than its outermost record claims is damaged as a whole: a count inside
  // would otherwise be checked against bytes that are not there.
  errors.clear();
  readAll(asStream(Expect().w(0x8082A7D6).w(0x3BFFFFF9).w(0x808BECB0).w(16).w(0).w(0).b));
  ASSERT_FALSE(errors.empty());
  EXPECT_NE(errors[0].find("longer than the stream"), std::string::npos) << errors[0];
  // Deep nesting is refused, not recursed into.
  Expect deep;
  const int levels = 5000;
  deep.w(0x8082A7D6).w(8 + 8 * levels);
  for (int i = 0; i < levels; ++i) deep.w(0x80F3E685).w(8 * (levels - i));
  errors.clear();
  readAll(asStream(deep.b));
  ASSERT_FALSE(errors.empty());
  EXPECT_NE(errors[0].find("nested too deep"), std::string::npos);
}

TEST(PoStreamCorrupt, MutatedGoldenStreamsNeverMisbehave) {
  QuietErrors q;
  std::vector<Bytes> golden;
  golden.push_back(written([](PoOutput& out) { FixedString s("ab", kId); out.put(s); }));
  golden.push_back(treeStream());
  golden.push_back(nestedStream());
  EXPECT_EQ(readTree(asStream(golden[1])), 3);
  EXPECT_EQ(readAs(asStream(golden[2]), "b"),
            (std::vector<std::string>{"{shared {shared other}}", "shared"}));
  EXPECT_TRUE(errors.empty());

  // Whatever a damaged stream holds, its corruption is reported at most once, and every
  // counted object is gone once the reader and the stream let go.
  uint32_t seed = 2024;
  auto rnd = [&] { seed = seed * 1103515245u + 12345u; return seed >> 8; };
  int failures = 0;
  for (size_t gi = 0; gi < golden.size() && failures < 3; ++gi) {
    const Bytes& g = golden[gi];
    auto read = [&](const Bytes& m) {
      for (const char* kinds : {"b", "st"}) {
        errors.clear();
        if (gi == 0) readAll(asStream(m));
        else if (gi == 1) readTree(asStream(m));
        else readAs(asStream(m), kinds);
        size_t corrupt = 0;
        for (const std::string& e : errors) corrupt += e.rfind("Corrupt record stream: ", 0) == 0;
        if (corrupt > 1 || live != 0) {
          ADD_FAILURE() << "golden " << gi << " read as " << kinds << ": " << corrupt
                        << " corruption reports, " << live << " objects left";
          live = 0;
          ++failures;
        }
        if (gi < 2) break;
      }
    };
    for (size_t n = 0; n < g.size(); ++n) read(Bytes(g.begin(), g.begin() + n));
    for (size_t i = 0; i < g.size(); ++i) {
      for (uint8_t v : {uint8_t(0x00), uint8_t(0xFF), uint8_t(g[i] ^ 0x01), uint8_t(g[i] ^ 0x80)}) {
        Bytes m = g;
        m[i] = v;
        read(m);
      }
    }
    for (int k = 0; k < 1500; ++k) {
      Bytes m = g;
      int edits = 1 + int(rnd() % 4);
      for (int e = 0; e < edits; ++e) m[rnd() % m.size()] = uint8_t(rnd());
      if (rnd() % 4 == 0) m.resize(rnd() % m.size());
      read(m);
    }
  }
}

}  // namespace
