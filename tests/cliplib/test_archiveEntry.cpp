// The entry base and collections over real clips: selection states and colours, upward
// invalidation, traversal, the catalog sort order, entry errors, child growth, removal,
// copies of the selection, the filtered iterator, and records read back, including damaged
// ones.
#include "entry_fixture.h"

#include <cstring>

namespace {

// Builds small entry trees by hand over fixture clips, drives them through the entry calls and
// compares states, names, identities and streamed bytes. A test holds the root of its tree through
// held() and gives that reference back with unref(), while children passed to addChild belong to
// the tree. Much of what is checked hangs on one mechanism: a collection works out its selection
// state from its children and caches it, so a change below must clear the cached value in the
// collections above. The record tests write a tree to bytes, walk those bytes for structure, then
// read them into a second tree and compare.
class EntryTest : public EntryFixture {};

// Looks at direct children only, so a nested collection contributes just its own name. The
// separator goes before each name but the first, which gives "x z" for two children and an empty
// string for none.
std::string names(const CollectionEntry* c) {
  std::string s;
  for (int32_t i = 0; i < c->getNbEntries(); ++i) s += std::string(i ? " " : "") + c->getEntry(i)->getDisplayName();
  return s;
}

}  // namespace

// The states are 1 for fully selected, 2 for partly and 3 for not selected. In this table the
// colour is the state plus 49, so 1, 2 and 3 give 50, 51 and 52.
TEST_F(EntryTest, SelectionStatesAndColours) {
  MoVSource* a = video("a", 1, 0);
  MoVSource* b = video("b", 1, 0);
  MoVSource* c = video("c", 1, 0);
  struct Case {
    const char* what;
    // Holding a function instead of an entry means a tree is created when its case runs and
    // released before the next one. The lambdas capture the clips by reference, which works
    // because the table and the clips live in the same test body.
    std::function<ArchiveEntry*()> build;
    int state, colour;
  };
  const Case cases[] = {
      {"childless selected", [&] { auto* e = ClipEntry::create(a, nullptr); e->selected = 1; return e; }, 1, 50},
      {"childless unselected", [&] { return ClipEntry::create(a, nullptr); }, 3, 52},
      {"empty collection selected", [&] { auto* e = new CollectionEntry("x"); e->selected = 1; return e; }, 1, 50},
      {"empty collection unselected", [&] { return new CollectionEntry("x"); }, 3, 52},
      {"one of two selected, collection selected",
       [&] {
         auto* e = new CollectionEntry("x");
         e->addChild(ClipEntry::create(a, nullptr));
         e->addChild(ClipEntry::create(b, nullptr));
         // The flags are written straight to the fields, which is enough here because no state has
         // been asked for yet and nothing is cached.
         e->getEntry(0)->selected = 1;
         e->selected = 1;
         return e;
       },
       2, 51},
      {"one of two selected, collection unselected",
       [&] {
         auto* e = new CollectionEntry("x");
         e->addChild(ClipEntry::create(a, nullptr));
         e->addChild(ClipEntry::create(b, nullptr));
         // The collection's own flag stays clear and the state is still 2, as in the case before:
         // with children present, a mixed selection among them decides.
         e->getEntry(1)->selected = 1;
         return e;
       },
       2, 51},
      {"all selected below an unselected collection",
       [&] {
         auto* e = new CollectionEntry("x");
         e->addChild(ClipEntry::create(a, nullptr));
         // The first call, with 0 as second argument, selects the collection and its child. The
         // second, with 1, clears the collection's own flag and leaves the child alone, so the
         // state comes from the child and is 1.
         e->setSelectedFlag(1, 0);
         e->setSelectedFlag(0, 1);
         return e;
       },
       1, 50},
      {"a selected child with a partial selection below",
       [&] {
         // Both children of the outer collection carry selected = 1, but the inner one has only
         // one of its two clips selected. The outer state must therefore be 2; counting the
         // children's own flags would wrongly give 1.
         auto* inner = new CollectionEntry("inner");
         inner->addChild(ClipEntry::create(a, nullptr));
         inner->addChild(ClipEntry::create(b, nullptr));
         inner->getEntry(0)->selected = 1;
         inner->selected = 1;
         auto* e = new CollectionEntry("outer");
         e->addChild(inner);
         e->addChild(ClipEntry::create(c, nullptr));
         e->getEntry(1)->selected = 1;
         return e;
       },
       2, 51},
  };
  for (const Case& k : cases) {
    ArchiveEntry* e = held(k.build());
    EXPECT_EQ(e->getChildrenSelectionState(), k.state) << k.what;
    EXPECT_EQ(e->getChildrenSelectionColor(), k.colour) << k.what;
    e->unref();
  }
}

TEST_F(EntryTest, SelectingAReelInvalidatesItsAncestors) {
  video("a", 1, 2);
  video("b", 1, 2);
  video("c", 1, 5);
  auto* catalog = held(new CatalogEntry);
  auto* desktop = new DesktopEntry("Current");
  catalog->addChild(desktop);
  ASSERT_EQ(desktop->getNbEntries(), 2);
  // The cast relies on the desktop's children being reel entries. The assertion after it pins
  // which reel stands at index 1, because the expectations below need the one with two clips.
  auto* reel2 = static_cast<ReelEntry*>(desktop->getEntry(1));
  ASSERT_EQ(reel2->reelNo, 2);
  // Asking for both states here fills the caches with 3. Without these two calls the later checks
  // would compute the states afresh and could not notice a missing invalidation.
  EXPECT_EQ(catalog->getChildrenSelectionState(), 3);
  EXPECT_EQ(desktop->getChildrenSelectionState(), 3);
  reel2->setSelectedFlag(1, 0);
  for (int32_t i = 0; i < reel2->getNbEntries(); ++i) EXPECT_TRUE(reel2->getEntry(i)->selected);
  EXPECT_EQ(reel2->getChildrenSelectionState(), 1);
  EXPECT_EQ(desktop->getChildrenSelectionState(), 2) << "the cached 3 was cleared";
  EXPECT_EQ(catalog->getChildrenSelectionState(), 2);
  // This selects the remaining reel, so the desktop's children are now complete and its state is
  // 1. The catalog stays at 2, since it also looks at the desktop's own flag.
  desktop->getEntry(0)->setSelectedFlag(1, 0);
  EXPECT_EQ(desktop->getChildrenSelectionState(), 1);
  EXPECT_EQ(catalog->getChildrenSelectionState(), 2) << "the desktop's own flag is clear";
  // With 1 as second argument only the desktop's own flag changes. That is the last piece missing,
  // because both reels below are already selected, and the catalog goes from 2 to 1.
  desktop->setSelectedFlag(1, 1);
  EXPECT_EQ(catalog->getChildrenSelectionState(), 1);
  // The toggle flips the catalog's own flag from 0 to 1 and the flags below it from 1 to 0. The
  // catalog then reports 3 although it is itself selected, which shows that its children outweigh
  // its own flag.
  catalog->traverse(ArchiveEntry::TRAV_ALL, ArchiveEntry::toggleSelectedState, nullptr, 0);
  EXPECT_EQ(catalog->getChildrenSelectionState(), 3) << "toggling every entry unselects them all";
  EXPECT_EQ(catalog->selected, 1);
  catalog->unref();
}

// One clip on one reel gives a chain of four entries: catalog, desktop, reel and clip.
// TRAV_EXPANDED stops below a closed entry, while TRAV_ALL goes down regardless.
TEST_F(EntryTest, TraversalKindsAndDepths) {
  video("a", 1, 0);
  auto* catalog = held(new CatalogEntry);
  catalog->addChild(new DesktopEntry("Current"));
  std::vector<std::pair<std::string, int>> seen;
  // The visitor captures nothing; the vector reaches it through the data pointer, so the cast must
  // match the type of the address passed to traverse.
  auto visit = [](ArchiveEntry* e, void* data, int depth) {
    static_cast<std::vector<std::pair<std::string, int>>*>(data)->push_back({e->getDisplayClassName(), depth});
  };
  catalog->traverse(ArchiveEntry::TRAV_EXPANDED, visit, &seen, 0);
  ASSERT_EQ(seen.size(), 1u) << "a closed catalog is visited alone";
  seen.clear();
  // The starting depth is handed to the root unchanged and grows by one per level, hence 5, 6, 7
  // and 8.
  catalog->traverse(ArchiveEntry::TRAV_ALL, visit, &seen, 5);
  const std::vector<std::pair<std::string, int>> all = {{"", 5}, {"Desktop", 6}, {"Reel", 7}, {"Clip", 8}};
  EXPECT_EQ(seen, all);
  seen.clear();
  // Being expanded counts entry by entry. The open catalog shows its desktop, but the desktop is
  // itself closed, so the reel and the clip are not visited.
  catalog->expanded = 1;
  catalog->traverse(ArchiveEntry::TRAV_EXPANDED, visit, &seen, 0);
  EXPECT_EQ(seen.size(), 2u) << "below the open catalog only to the closed desktop";
  catalog->unref();
}

// The children go in scrambled, so insertion order cannot pass for sorted order. The expected
// order is by kind first (partition, desktop, reels, plain collection, clips), then by name, then
// newest first, and last by identity.
TEST_F(EntryTest, CatalogSortOrder) {
  auto* catalog = held(new CatalogEntry);
  auto* v1 = video("v1", 1, 3, 100);
  // The two v2 clips differ in date, 200 against 300, and the two v3 clips share both name and
  // date. The pairs reach the last two rules of the comparison.
  auto* old2 = video("v2", 1, 3, 200);
  auto* new2 = video("v2", 1, 3, 300);
  auto* twinA = video("v3", 1, 3, 400);
  auto* twinB = video("v3", 1, 3, 400);
  catalog->addChild(ClipEntry::create(twinB, nullptr));
  catalog->addChild(ClipEntry::create(v1, nullptr));
  auto* reelB = new ReelEntry;
  reelB->rename("B", 0);
  catalog->addChild(reelB);
  catalog->addChild(ClipEntry::create(old2, nullptr));
  catalog->addChild(new DesktopEntry(""));
  auto* reelA = new ReelEntry;
  reelA->rename("A", 0);
  catalog->addChild(reelA);
  catalog->addChild(ClipEntry::create(twinA, nullptr));
  catalog->addChild(new PartitionEntry("P", ""));
  catalog->addChild(ClipEntry::create(new2, nullptr));
  auto* unnamed = new CollectionEntry;
  catalog->addChild(unnamed);
  catalog->sort();
  std::vector<std::string> got;
  for (int32_t i = 0; i < catalog->getNbEntries(); ++i) {
    ArchiveEntry* e = catalog->getEntry(i);
    // The label joins class and name, so two clips of the same name look alike in the list. Their
    // order is checked separately below, by date and by identity.
    got.push_back(std::string(e->getDisplayClassName()) + ":" + e->getDisplayName());
  }
  // The desktop entry takes the desktop's name; the unnamed collection sorts as "" and shows
  // as "<untitled>".
  const std::vector<std::string> want = {"Partition:P", "Desktop:Desk", "Reel:A",  "Reel:B",  "Entry:<untitled>",
                                         "Clip:v1",     "Clip:v2",      "Clip:v2", "Clip:v3", "Clip:v3"};
  EXPECT_EQ(got, want);
  EXPECT_EQ(catalog->getEntry(6)->getCreationDate(), 300) << "newer first";
  EXPECT_EQ(catalog->getEntry(7)->getCreationDate(), 200);
  // Identities are made at run time, so which twin comes first is not known beforehand. The test
  // compares them itself and expects the smaller one at index 8.
  const bool aFirst = twinA->who().cmp(twinB->who()) < 0;
  EXPECT_EQ(catalog->getEntry(8)->getId(), (aFirst ? twinA : twinB)->who()) << "equal name and date: by identity";
  catalog->unref();
}

TEST_F(EntryTest, ArchiveErrorsAndTheBaseEntry) {
  struct Case {
    int status, error;
    const char* text;
  };
  for (const Case& k : {Case{0, 0, ""}, Case{109, 11, "PROCESS ABORTED."}, Case{101, 7, ""}, Case{103, 7, ""}}) {
    // Planting a stale error first shows that each call overwrites both the number and the text,
    // even for status 0. The test would otherwise also pass if success left the old values
    // standing.
    ArchiveEntry::setError(99, "left over");
    EXPECT_EQ(ArchiveEntry::archiveError(k.status), k.error);
    EXPECT_EQ(ArchiveEntry::error, k.error);
    EXPECT_STREQ(ArchiveEntry::errorStr, k.text);
  }
  auto* e = held(static_cast<ArchiveEntry*>(createArchiveEntry()));
  EXPECT_STREQ(e->getDisplayName(), "<untitled>");
  EXPECT_EQ(e->getColor(), 53);
  EXPECT_TRUE(e->getId() == e->who());
  // A death test runs its statement in a child process, so the entry is still intact here and must
  // be released afterwards. The pattern also pins the file and line given in the message.
  EXPECT_DEATH(e->duplicate(ArchiveEntry::DUP_DEEP, 0), "0, file archiveEntry, line 144");
  e->unref();
}

TEST_F(EntryTest, ChildSlotsGrowInStepsOf1024) {
  auto* c = held(new CollectionEntry("big"));
  // Exactly 1024 children fit without growth. The capacity is raised by the first child that finds
  // no room, so number 1025 takes it from 1024 to 2048.
  for (int i = 0; i < 1024; ++i) c->addChild(new CollectionEntry);
  EXPECT_EQ(c->getCapacity(), 1024);
  c->addChild(new CollectionEntry);
  EXPECT_EQ(c->getCapacity(), 2048);
  EXPECT_EQ(c->getNbEntries(), 1025);
  c->unref();
}

// The clip in the middle is the only child with a stored segment, so one removal checks the
// closing of the gap, the new identity and the release of the segment.
TEST_F(EntryTest, RemovingTheMiddleChildKeepsOrderAndRenewsTheIdentity) {
  MoVSource* a = video("a", 2, 0);
  auto* c = held(new CollectionEntry("three"));
  c->addChild(new CollectionEntry("x"));
  ClipEntry* middle = ClipEntry::create(a, nullptr);
  c->addChild(middle);
  c->addChild(new CollectionEntry("z"));
  // The middle child's stored segment goes with it.
  MemArchivingDevice device;
  Archive* arc = Archive::format(device, 64, 48, 3, "a", "", "", 0, nullptr);
  ASSERT_NE(arc, nullptr);
  {
    ArchiveCache cache(*arc);
    c->save(cache);
    ASSERT_TRUE(cache.flush(nullptr).success);
  }
  ASSERT_EQ(arc->getTOC()->nbEntries, 1);
  // The identity is taken by value because removeChild gives the collection a new one.
  const PbUId before = c->getId();
  const long date = c->getCreationDate();
  // Resetting clears the dirty flag, so that isDirty() below can only be true because of the
  // removal.
  c->reset();
  c->removeChild(1);
  EXPECT_EQ(names(c), "x z");
  EXPECT_EQ(c->getNbEntries(), 2);
  EXPECT_FALSE(c->getId() == before);
  // The comparison allows equality, as the collection may have been created within the same clock
  // tick as the removal.
  EXPECT_GE(c->getCreationDate(), date);
  EXPECT_TRUE(c->isDirty());
  EXPECT_EQ(arc->getTOC()->nbEntries, 0) << "no holder is left: taken out of the archive";
  // Two children are left, so 0 and 1 are the valid indices and 2 is the first one past the end.
  EXPECT_DEATH(c->removeChild(2), "childIndex < nbEntries");
  EXPECT_DEATH(c->removeChild(-1), "childIndex >= 0");
  EXPECT_DEATH(c->addChild(nullptr), "child, file collectionEntry");
  c->unref();
  delete arc;
}

// Four rules are covered, one per block. A fully selected collection is copied with its identity,
// a partly selected one gets a new identity, an unselected one passes on just its selected
// children, and a partly selected collection below a selected one is kept as a level of its own.
TEST_F(EntryTest, CopiesOfTheSelection) {
  MoVSource* a = video("a", 1, 0);
  MoVSource* b = video("b", 1, 0);
  auto pair = [&](const char* name) {
    auto* c = new CollectionEntry(name, "d", "comment");
    c->addChild(ClipEntry::create(a, nullptr));
    c->addChild(ClipEntry::create(b, nullptr));
    return held(c);
  };
  {
    CollectionEntry* src = pair("whole");
    src->setSelectedFlag(1, 0);
    // The target lives on the stack, so the test takes a reference for the time of the copy and
    // gives it back with unrefNoDelete(), which must not free the object.
    CollectionEntry target;
    target.ref();
    src->copySelected(target, 0);
    ASSERT_EQ(target.getNbEntries(), 1);
    auto* copy = static_cast<CollectionEntry*>(target.getEntry(0));
    EXPECT_EQ(copy->whatIs(), ClassIdCollectionEntry);
    EXPECT_TRUE(copy->getId() == src->getId()) << "a complete copy keeps the identity";
    EXPECT_EQ(copy->getCreationDate(), src->getCreationDate());
    EXPECT_EQ(names(copy), "a b");
    EXPECT_STREQ(copy->getComment(), "comment");
    src->unref();
    target.unrefNoDelete();
  }
  {
    CollectionEntry* src = pair("partial");
    src->setSelectedFlag(1, 0);
    // Clearing the second clip leaves the collection's own flag set. That flag is why the copy is
    // still a collection, now holding "a" alone.
    src->getEntry(1)->setSelectedFlag(0, 0);
    CollectionEntry target;
    target.ref();
    src->copySelected(target, 0);
    ASSERT_EQ(target.getNbEntries(), 1);
    auto* copy = static_cast<CollectionEntry*>(target.getEntry(0));
    EXPECT_FALSE(copy->getId() == src->getId()) << "a partial copy has a fresh identity";
    EXPECT_EQ(names(copy), "a");
    src->unref();
    target.unrefNoDelete();
  }
  {
    CollectionEntry* src = pair("unselected");
    src->getEntry(0)->setSelectedFlag(1, 0);
    CollectionEntry target;
    target.ref();
    src->copySelected(target, 0);
    ASSERT_EQ(target.getNbEntries(), 1);
    EXPECT_EQ(target.getEntry(0)->whatIs(), ClassIdVideoEntry) << "the clip alone, without its collection";
    EXPECT_TRUE(target.getEntry(0)->getId() == a->who());
    src->unref();
    target.unrefNoDelete();
  }
  {
    auto* outer = held(new CollectionEntry("outer"));
    CollectionEntry* inner = pair("inner");
    outer->addChild(inner);
    // addChild took its own reference, so the one from pair() is returned here. The pointer stays
    // usable until outer is released.
    inner->unref();
    inner->getEntry(1)->setSelectedFlag(1, 0);
    // Only the outer flag is set, while inner has a clear flag and one selected clip. After the
    // copy the source's inner flag reads 1, so copySelected also changes the tree it copies from.
    outer->selected = 1;
    CollectionEntry target;
    target.ref();
    outer->copySelected(target, 0);
    ASSERT_EQ(target.getNbEntries(), 1);
    auto* copy = static_cast<CollectionEntry*>(target.getEntry(0));
    ASSERT_EQ(copy->getNbEntries(), 1);
    auto* sub = static_cast<CollectionEntry*>(copy->getEntry(0));
    EXPECT_STREQ(sub->getName(), "inner") << "the partly selected child stays a sub-collection";
    EXPECT_EQ(names(sub), "b");
    EXPECT_EQ(inner->selected, 1);
    outer->unref();
    target.unrefNoDelete();
  }
}

// Filtering needs both a class and a name. With class -1 or a null name the filter is off and all
// four children come back, the reel included; video clips named "x" give 2, since the reel of that
// name does not count.
TEST_F(EntryTest, FilteredIterator) {
  auto* c = held(new CollectionEntry("mixed"));
  c->addChild(ClipEntry::create(video("x", 1, 0), nullptr));
  auto* reel = new ReelEntry;
  reel->rename("x", 0);
  c->addChild(reel);
  c->addChild(ClipEntry::create(video("y", 1, 0), nullptr));
  c->addChild(ClipEntry::create(video("x", 1, 0), nullptr));
  auto count = [&](int cls, const char* name) {
    // The caller owns the iterator and deletes it. An empty collection yields null instead of an
    // iterator, as checked below, so this helper must be used on a collection with children; a
    // filter without matches still gives an iterator.
    CollectionIterator* it = c->getChildren(cls, name);
    int n = 0;
    while (it->getNext()) ++n;
    delete it;
    return n;
  };
  struct Case {
    int cls;
    const char* name;
    int n;
  };
  for (const Case& k : {Case{ClassIdVideoEntry, "x", 2}, Case{ClassIdVideoEntry, "y", 1},
                        Case{ClassIdVideoEntry, "z", 0}, Case{ClassIdVideoEntry, "", 4},
                        Case{ClassIdVideoEntry, nullptr, 4}, Case{-1, "x", 4}, Case{ClassIdReelEntry, "x", 1}})
    EXPECT_EQ(count(k.cls, k.name), k.n) << k.cls << " " << (k.name ? k.name : "null");
  auto* empty = held(new CollectionEntry);
  EXPECT_EQ(empty->getChildren(), nullptr);
  empty->unref();
  c->unref();
}

// Every entry class written and read back gives the same record again, and the walker
// accepts each stream.
TEST_F(EntryTest, RecordsReadBackAsWritten) {
  MoVSource* a = video("a", 2, 3);
  MoVSource* b = video("b", 1, 3);
  MoMontage* m = montage(a, b, 4, tone("t"));
  for (MoClip* c : std::initializer_list<MoClip*>{a, b, m}) server.registerObject(c);
  auto* catalog = held(new CatalogEntry);
  catalog->getDisplay()->setDisplayMode(0);
  catalog->addChild(new PartitionEntry("Part", "pc"));
  auto* lib = new CatalogEntry;
  lib->rename("Lib", 0);
  lib->addChild(ClipEntry::create(a, "c"));
  catalog->addChild(lib);
  catalog->addChild(new CollectionEntry("coll", "desc", "comment"));
  catalog->getEntry(0)->expanded = 1;
  catalog->getEntry(1)->selected = 1;
  // The objects are streamed one by one as roots, so a class is also tested on its own and not
  // just inside a catalog.
  const std::vector<PoBase*> objects = {catalog, catalog->getEntry(0), lib->getEntry(0), catalog->getEntry(2)};
  for (PoBase* o : objects) {
    const std::string bytes = stream(o);
    StreamWalker walk(bytes);
    EXPECT_EQ(walk.check(), "") << o->whatIs();
    auto* back = readBack<PoBase>(bytes);
    ASSERT_NE(back, nullptr) << o->whatIs();
    EXPECT_EQ(back->whatIs(), o->whatIs());
    // Writing the copy again and comparing bytes covers the stored fields without listing them: a
    // value lost or altered on reading shows up as a difference.
    EXPECT_EQ(stream(back), bytes) << "class " << o->whatIs() << " reads back as written";
    back->unref();
  }
  const std::string whole = stream(catalog);
  StreamWalker walk(whole);
  ASSERT_EQ(walk.check(), "");
  // This makes sure the tree really contains these classes. Otherwise a class dropped from the
  // stream would go unnoticed, as both passes would lack it alike.
  for (int cls : {ClassIdCatalogEntry, ClassIdPartitionEntry, ClassIdDesktopEntry, ClassIdReelEntry,
                  ClassIdVideoEntry, ClassIdAudioEntry, ClassIdCollectionEntry, ClassIdDisplayManager})
    EXPECT_GT(walk.recordsOf(cls), 0) << cls;
  auto* back = readBack<CatalogEntry>(whole);
  ASSERT_NE(back, nullptr);
  ASSERT_NE(back->getDisplay(), nullptr);
  EXPECT_EQ(back->getDisplay()->getDisplayMode(), 0) << "the display comes back with its catalog";
  // The display must point at the catalog that was read, not at the one that was written. The
  // parent link checked further down follows the same rule.
  EXPECT_EQ(back->getDisplay()->getRoot(), back);
  auto* desktop = static_cast<CollectionEntry*>(static_cast<CollectionEntry*>(back->getEntry(0))->getEntry(0));
  EXPECT_STREQ(desktop->getDescription(), "Desktop - 2 Reels");
  EXPECT_EQ(desktop->getEntry(0)->parent, desktop);
  back->unref();
  catalog->unref();
}

TEST_F(EntryTest, DamagedCollectionRecords) {
  auto* c = held(new CollectionEntry("three"));
  c->addChild(new CollectionEntry("x"));
  c->addChild(new CollectionEntry("y"));
  c->addChild(new CollectionEntry("z"));
  ArchiveEntry* keep = c->entries[1];
  // Setting the slot to null by hand bypasses removeChild, so the count stays at 3 and the record
  // is written with a hole in the middle.
  c->entries[1] = nullptr;
  const std::string withNull = stream(c);
  // The child goes back before anything else, so that the collection releases it at the end and
  // keep stays valid for the second half of the test.
  c->entries[1] = keep;
  EXPECT_EQ(StreamWalker(withNull).check(), "");
  auto* back = readBack<CollectionEntry>(withNull);
  ASSERT_NE(back, nullptr);
  EXPECT_EQ(names(back), "x z") << "the null slot is packed away, the later child stays reachable";
  ArchiveEntryIterator* it = back->getChildren();
  int n = 0;
  while (it->getNext()) ++n;
  delete it;
  EXPECT_EQ(n, 2);
  back->remove();
  // State 1 needs both remaining children to be reached and selected, so it also shows that no
  // hole is left between them.
  back->setSelectedFlag(1, 0);
  EXPECT_EQ(back->getChildrenSelectionState(), 1);
  back->reset();
  EXPECT_FALSE(back->isDirty());
  ArchiveEntry* copy = held(back->duplicate(ArchiveEntry::DUP_DEEP, 0));
  copy->unref();
  back->unref();

  // A child count far beyond what the record holds.
  PoDeviceMemory mem(1024, 1024);
  {
    PoOutput out(mem);
    PoOutput rec(out, ClassIdCollectionEntry);
    {
      PoOutput base(rec, ClassIdArchiveEntry);
      // The qualified call writes just the base part of the record; a plain call would go to the
      // collection's own write. The braces end this inner output before the fields of the
      // collection follow.
      keep->ArchiveEntry::write(base);
    }
    PoString name("huge"), description("");
    // The count claims 0x40000000 children, more than a billion, while a single one follows.
    rec << PbUId() << name << description << long(0) << int(0x40000000);
    rec.put(keep);
  }
  // The length is passed explicitly because the bytes may contain zeros, at which a plain C string
  // would end.
  const std::string huge(reinterpret_cast<const char*>(mem.data()), mem.size());
  testing::internal::CaptureStderr();
  std::istringstream is(huge);
  {
    PoInput in(is);
    CollectionEntry* got = nullptr;
    in >> got;
    // Reading still delivers an object, an empty collection, and reports the damage through the
    // input's corrupt() flag. A caller therefore has to check the flag and not just the pointer.
    ASSERT_NE(got, nullptr);
    EXPECT_EQ(got->getNbEntries(), 0);
    EXPECT_LT(got->getCapacity(), 1024 + 1) << "no room made from the bad count";
    EXPECT_TRUE(in.corrupt());
    got->unref();
  }
  testing::internal::GetCapturedStderr();
  c->unref();
}
