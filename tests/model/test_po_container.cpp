#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <random>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "model/po_container.h"
#include "model/po_stream.h"

namespace {

// An object with a chosen identity (and stored identity), counting its deletions.
int deletions = 0;
struct Keyed : PoBase {
  Keyed(int32_t u, int32_t p = 0) {
    uid_ = PbUId(1, 0, u);
    pid_ = PbUId(1, 0, p);
  }
  ~Keyed() override { ++deletions; }
  int key() const { return who().microseconds(); }
};

// Height of a subtree, failing the test when a balance is wrong or out of range.
int checkedHeight(const PoAvlNode* n) {
  if (!n) return 0;
  int l = checkedHeight(n->l()), r = checkedHeight(n->r());
  EXPECT_EQ(n->balance, r - l);
  EXPECT_GE(n->balance, -1);
  EXPECT_LE(n->balance, 1);
  return 1 + std::max(l, r);
}

std::vector<int> keys(PoSearchTree& t) {
  std::vector<int> out;
  t.forEach([](PoBase* o, void* v) { static_cast<std::vector<int>*>(v)->push_back(o->who().microseconds()); }, &out);
  return out;
}

TEST(PoAvlTreeTest, AgreesWithStdSetAndStaysBalanced) {
  std::mt19937 rng(7);
  PoAvlTree tree;
  std::set<int> model;
  std::vector<Keyed*> pool;
  for (int k = 0; k < 600; ++k) {
    pool.push_back(new Keyed(k));
    pool.back()->ref();  // the test's own hold
  }
  for (int step = 0; step < 20000; ++step) {
    int k = int(rng() % pool.size());
    if (rng() % 3 != 0) {
      int r = tree.insert(pool[k]);
      ASSERT_EQ(r, model.count(k) ? 1 : 0);
      model.insert(k);
    } else {
      Keyed key(k);
      PoBase* r = tree.remove(&key);
      ASSERT_EQ(r, model.count(k) ? pool[k] : nullptr);
      model.erase(k);
    }
    if (step % 500 == 0) {
      checkedHeight(tree.avlRoot());
      ASSERT_EQ(keys(tree), std::vector<int>(model.begin(), model.end()));
      // A lookup by identity alone finds what a lookup by a key object finds.
      for (int q = 0; q < int(pool.size()); q += 7) {
        const PbUId id(1, 0, q);
        Keyed key(q);
        PoBase* found = tree.searchBy([&id](const PoBase& o) { return id.cmp(o.who()); });
        ASSERT_EQ(found, tree.search(&key)) << q;
        ASSERT_EQ(found, model.count(q) ? pool[q] : nullptr) << q;
      }
    }
  }
  checkedHeight(tree.avlRoot());
  ASSERT_EQ(keys(tree), std::vector<int>(model.begin(), model.end()));
  for (int k = 0; k < int(pool.size()); ++k) ASSERT_EQ(pool[k]->nrefs(), 1 + int(model.count(k))) << k;
  // Sorted inserts keep the height logarithmic.
  PoAvlTree sorted;
  for (Keyed* k : pool) sorted.insert(k);
  EXPECT_LE(checkedHeight(sorted.avlRoot()), 14);
  sorted.clear();
  tree.clear();
  deletions = 0;
  for (Keyed* k : pool) k->unref();
  EXPECT_EQ(deletions, 600);
}

TEST(PoAvlTreeTest, SmallTreeCases) {
  deletions = 0;
  auto* a = new Keyed(1);
  auto* b = new Keyed(2);
  auto* c = new Keyed(3);
  {
    PoAvlTree t;
    EXPECT_EQ(t.insert(a), 0);
    EXPECT_EQ(t.insert(b), 0);
    EXPECT_EQ(t.insert(c), 0);
    ASSERT_NE(t.avlRoot(), nullptr);
    EXPECT_EQ(t.avlRoot()->object, b);
    EXPECT_EQ(t.avlRoot()->balance, 0);
    EXPECT_EQ(t.avlRoot()->l()->balance, 0);
    EXPECT_EQ(t.avlRoot()->r()->balance, 0);
    Keyed again(1);
    EXPECT_EQ(t.insert(&again), 1);
    EXPECT_EQ(again.nrefs(), 0);
    EXPECT_EQ(a->nrefs(), 1);
    EXPECT_EQ(t.first(), a);
    EXPECT_EQ(t.last(), c);
    EXPECT_EQ(t.search(&again), a);

    // Removing the root: returned while held elsewhere, deleted when the tree held it alone.
    b->ref();
    Keyed key2(2);
    EXPECT_EQ(t.remove(&key2), b);
    EXPECT_EQ(b->nrefs(), 1);
    EXPECT_EQ(t.remove(&key2), nullptr);
    Keyed key1(1);
    int before = deletions;
    EXPECT_EQ(t.remove(&key1), nullptr);
    EXPECT_EQ(deletions, before + 1);
  }
  b->unref();
  EXPECT_EQ(deletions, 3 + 3);  // the three key objects too
}

TEST(PoAvlTreeTest, OrderByStoredIdentity) {
  PoAvlTree byPid(FunctionCodeSortByPId);
  std::vector<Keyed*> objs = {new Keyed(1, 30), new Keyed(2, 10), new Keyed(3, 20)};
  for (Keyed* k : objs) byPid.insert(k);
  std::vector<int> order;
  byPid.forEach([](PoBase* o, void* v) { static_cast<std::vector<int>*>(v)->push_back(o->pid().microseconds()); }, &order);
  EXPECT_EQ(order, (std::vector<int>{10, 20, 30}));

  // An unknown comparison code refuses everything.
  int (*quiet)(const char*) = [](const char*) { return 0; };
  PoHandler old = poSetErrorHandler(quiet);
  PoAvlTree unknown(55);
  Keyed k(9);
  EXPECT_FALSE(unknown.isValid());
  EXPECT_EQ(unknown.insert(&k), 1);
  EXPECT_EQ(unknown.search(&k), nullptr);
  EXPECT_EQ(k.nrefs(), 0);
  poSetErrorHandler(old);
}

TEST(PoSearchTreeTest, UnbalancedRemovalCasesAndDeepChains) {
  // Removal of nodes with no child, one child, a right child without a left child, and a
  // deeper successor; the order stays right after each.
  std::vector<int> order = {50, 30, 70, 20, 40, 60, 80, 65, 62, 90};
  PoSearchTree t;
  std::vector<Keyed*> objs;
  std::set<int> model;
  for (int k : order) {
    objs.push_back(new Keyed(k));
    objs.back()->ref();
    t.insert(objs.back());
    model.insert(k);
  }
  for (int k : {20, 30, 70, 50, 65, 90, 40}) {
    Keyed key(k);
    EXPECT_NE(t.remove(&key), nullptr);
    model.erase(k);
    EXPECT_EQ(keys(t), std::vector<int>(model.begin(), model.end())) << "after removing " << k;
  }
  t.clear();
  for (Keyed* k : objs) k->unref();

  // A chain of sorted inserts is walked and cleared.
  PoSearchTree chain;
  for (int i = 0; i < 5000; ++i) chain.insert(new Keyed(i));
  EXPECT_EQ(keys(chain).size(), 5000u);
  deletions = 0;
  chain.clear();
  EXPECT_EQ(deletions, 5000);
}

TEST(PoSearchTreeTest, StreamRoundTripKeepsCodeAndOrder) {
  for (int cls : {ClassIdPoSearchTree, ClassIdPoAvlTree}) {
    for (int code : {0, 1}) {
      PoSearchTree* t = cls == ClassIdPoAvlTree ? new PoAvlTree(code) : new PoSearchTree(code);
      t->ref();
      if (code == 0)
        for (const char* w : {"c", "a", "b"}) t->insert(new PoString(w));  // UId order c, a, b
      PoDeviceMemory dev(64, 64);
      {
        PoOutput out(dev);
        out.put(t);
        out.put(t);  // one holder: written twice in full
      }
      std::istringstream is(std::string(dev.data(), dev.data() + dev.size()));
      PoSearchTree* back = nullptr;
      PoSearchTree* second = nullptr;
      {
        PoInput in(is);
        in >> back >> second;
      }
      ASSERT_NE(back, nullptr);
      ASSERT_NE(second, nullptr);
      EXPECT_NE(back, second);
      EXPECT_EQ(back->whatIs(), cls);
      EXPECT_EQ(back->comparisonCode(), code);
      std::vector<std::string> texts;
      back->forEach([](PoBase* o, void* v) { static_cast<std::vector<std::string>*>(v)->push_back(static_cast<PoString*>(o)->text()); }, &texts);
      EXPECT_EQ(texts.size(), code == 0 ? 3u : 0u);
      if (code == 0) {
        EXPECT_EQ(texts, (std::vector<std::string>{"c", "a", "b"}));
      }
      back->unref();
      second->unref();
      t->unref();
    }
  }
  PoAvlTree* t = new PoAvlTree;
  t->ref();
  std::vector<const char*> words = {"delta", "alpha", "charlie", "bravo"};
  for (const char* w : words) t->insert(new PoString(w));
  PoDeviceMemory dev(64, 64);
  {
    PoOutput out(dev);
    out.put(t);
  }
  std::string bytes(dev.data(), dev.data() + dev.size());
  std::vector<PbUId> ids;
  t->forEach([](PoBase* o, void* v) { static_cast<std::vector<PbUId>*>(v)->push_back(o->who()); }, &ids);
  // Two streams holding the same objects read into one tree keep one copy of each.
  PoAvlTree* back = nullptr;
  {
    std::istringstream is(bytes);
    PoInput in(is);
    in >> back;
  }
  ASSERT_NE(back, nullptr);
  {
    std::istringstream is(bytes);
    PoInput in(is);
    in >> *back;
  }
  std::vector<PbUId> backIds;
  back->forEach([](PoBase* o, void* v) { static_cast<std::vector<PbUId>*>(v)->push_back(o->who()); }, &backIds);
  EXPECT_EQ(backIds, ids);
  back->unref();
  t->unref();
}

TEST(PoStringTest, IndexingAndCapacity) {
  PoString s("abc");
  EXPECT_EQ(s.capacity(), 3u);
  EXPECT_EQ(s[2], 'c');
  EXPECT_EQ(s[3], 0);
  s[7] = 'x';  // the shared outside character, reset on each such call
  EXPECT_EQ(s[7], 0);
  s = "eleven char";
  EXPECT_EQ(s.capacity(), 11u);
  s = "hi";
  EXPECT_EQ(s.capacity(), 11u);
  EXPECT_STREQ(s.text(), "hi");
  s += PoString("!!");
  EXPECT_STREQ(s.text(), "hi!!");
  EXPECT_EQ(s.capacity(), 11u);
  s += s;
  s += s;
  EXPECT_STREQ(s.text(), "hi!!hi!!hi!!hi!!");
  EXPECT_EQ(s.capacity(), 16u);
  s = static_cast<const char*>(nullptr);
  EXPECT_EQ(s.capacity(), 0u);
  EXPECT_STREQ(s.text(), "");
  PoString copy(PoString("xyz"));
  EXPECT_EQ(copy.capacity(), 3u);
  PoString room(10u);
  EXPECT_EQ(room.capacity(), 10u);
  EXPECT_STREQ(room.text(), "");
  PoString one('q');
  EXPECT_STREQ(one.text(), "q");
  PoString a("same");
  PoString b(a);
  EXPECT_NE(a.who(), b.who());
}

// Short texts live in the string itself, longer ones on the heap: every change across that
// boundary keeps the text, the capacity, and zeros between the text's end and the capacity.
TEST(PoStringTest, ChangesAcrossTheShortBufferKeepTextAndRoom) {
  enum Op { Assign, Append, AssignOwnTail, Copy };
  struct Case {
    const char* start;
    Op op;
    const char* arg;  // for AssignOwnTail: the number of leading characters dropped, as text
    std::string text;
    unsigned capacity;
    bool zeroTail = true;  // a shorter text left in the room keeps what lay past it
  };
  const std::string fifteen(15, 'f'), sixteen(16, 's'), forty(40, 'x');
  const Case cases[] = {
      {"ab", Assign, "abcdefghijklmn", "abcdefghijklmn", 14},
      {"ab", Assign, fifteen.c_str(), fifteen.c_str(), 15},
      {"ab", Assign, sixteen.c_str(), sixteen.c_str(), 16},
      {sixteen.c_str(), Assign, "ab", "ab", 16, false},
      {forty.c_str(), Assign, fifteen.c_str(), fifteen.c_str(), 40, false},
      {"abcdefg", Append, "hijklmn", "abcdefghijklmn", 14},
      {"abcdefg", Append, "hijklmno", "abcdefghijklmno", 15},
      {"abcdefg", Append, "hijklmnop", "abcdefghijklmnop", 16},
      {fifteen.c_str(), Append, "!", fifteen + "!", 16},
      {"abcdefghijklmn", AssignOwnTail, "3", "defghijklmn", 14, false},
      {forty.c_str(), AssignOwnTail, "30", "xxxxxxxxxx", 40, false},
      {fifteen.c_str(), Copy, "", fifteen.c_str(), 15},
      {sixteen.c_str(), Copy, "", sixteen.c_str(), 16},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.start) + " / " + c.arg);
    PoString s(c.start);
    const std::string& expected = c.text;
    PoString copied;
    PoString* result = &s;
    switch (c.op) {
      case Assign: s = c.arg; break;
      case Append: s += PoString(c.arg); break;
      case AssignOwnTail: s = s.text() + std::atoi(c.arg); break;
      case Copy: result = new PoString(s); break;
    }
    EXPECT_EQ(result->text(), expected);
    EXPECT_EQ(result->capacity(), c.capacity);
    EXPECT_EQ((*result)[unsigned(expected.size())], 0);
    if (c.zeroTail) {
      for (unsigned i = unsigned(expected.size()); i < result->capacity(); ++i) EXPECT_EQ((*result)[i], 0) << i;
    }
    if (result != &s) delete result;
  }
}

}  // namespace
