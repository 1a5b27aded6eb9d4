// The archive manager over real clips and clip-library files: reference counts through random
// adds and removes, keeping and removing selections, a failed flush, opening and writing back
// only when needed, the stored catalog's order, copies through reel 18, and its messages.
#include <unistd.h>

#include <random>

#include "cliplib/fileDevice.h"
#include "manager_fixture.h"
#include "tests/support/file_size_limit.h"

namespace {

// Runs the manager through format, add, keep, remove, write and reopen, on devices in memory and
// on real files, and compares what is left with what was expected. The central check is the
// reference count of the frames: counts() gives the actual numbers, and holders() works out what
// they should be from the desktop and the listed clips. Failures are provoked by telling a device
// which call must fail, after which the catalog, the table of contents and the counts have to
// match a snapshot taken before. A manager uses the device it was given, so it is destroyed before
// that device throughout.
class ArchiveManagerTest : public ManagerFixture {};

// A device whose flush raises a deck error on its n-th call (0: never), its cache emptied,
// instead of returning a failure.
class RaisingFlushDevice : public MemArchivingDevice {
 public:
  int flushSegCache() override {
    // The counter goes down once per call: with 1 the next call raises, with 2 the one after it.
    // It then stays at 0, which turns the failure off and lets a retry succeed.
    if (raiseAt > 0 && --raiseAt == 0) {
      // The cache is emptied before the throw, so the segments of the failed call are not still
      // waiting when the device is used again.
      resetSegCache();
      throw ErrorUnwind(218, false);
    }
    return MemArchivingDevice::flushSegCache();
  }
  int raiseAt = 0;
};

// Random steps are compared with a simple model: the set of clip numbers in the library, from
// which the expected counts are rebuilt after each step.
TEST_F(ArchiveManagerTest, RandomAddsAndRemovesKeepEveryFrameCountWithItsHolders) {
  std::vector<MoVSource*> clipsOnDesk;
  std::vector<std::vector<int32_t>> frames;
  for (int i = 0; i < 6; ++i) {
    std::string name = "c" + std::to_string(i);
    // The clips get 2, 3, 4, 2, 3 and 4 frames and are spread over reels 0 to 3, so an error in
    // the counts of one clip is not hidden by equal lengths.
    clipsOnDesk.push_back(video(name.c_str(), 2 + i % 3, int16_t(i % 4)));
    frames.push_back(framesOf(clipsOnDesk.back()));
  }
  const std::vector<int32_t> baseline = counts();
  ASSERT_EQ(baseline, holders({})) << "the desktop holds one reference per frame entry";

  const std::string path = libraryPath("Test.library");
  ClipLibDevice* device = openLibrary(path);
  ASSERT_NE(device, nullptr);
  auto manager = std::make_unique<ArchiveManager>(logProgress, *device, 64, 48, 3);
  ASSERT_TRUE(manager->format("Test", "Clip Library", "", 0).success);

  // The fixed seed makes the sequence the same in every run, so a failing step can be repeated.
  std::mt19937 random(48);
  // A set matches the library's rule for duplicates: adding a clip that is already there leaves
  // one entry.
  std::set<int> inLibrary;
  // The manager is captured by reference, so after a reopen the lambda uses the new one. The
  // archive is passed along because the library is open whenever this runs.
  auto expected = [&] {
    std::vector<std::vector<int32_t>> held;
    for (int i : inLibrary) held.push_back(frames[size_t(i)]);
    return holders(held, manager->getArchive());
  };
  for (int step = 0; step < 24; ++step) {
    const int pick = int(random() % clipsOnDesk.size());
    SCOPED_TRACE("step " + std::to_string(step) + ", clip c" + std::to_string(pick));
    // About two steps in three add a clip and the rest remove one. An add may hit a clip that is
    // already catalogued and must still succeed.
    if (random() % 3 != 0) {
      ASSERT_TRUE(manager->add(ClipEntry::create(clipsOnDesk[size_t(pick)], nullptr)).success);
      inLibrary.insert(pick);
    } else {
      CatalogEntry* catalog = manager->getCatalog();
      // The picked clip may not be in the library. Nothing is selected then, and removeSelected()
      // has to succeed without changing anything.
      if (ArchiveEntry* e = childOf(catalog, clipsOnDesk[size_t(pick)]->who())) e->setSelectedFlag(1, 0);
      ASSERT_TRUE(manager->removeSelected().success);
      inLibrary.erase(pick);
    }
    EXPECT_EQ(manager->getCatalog()->getNbEntries(), int32_t(inLibrary.size())) << "a clip is catalogued once";
    EXPECT_EQ(counts(), expected());
    // With 24 steps this happens after steps 7, 15 and 23, so the counts are also checked against
    // a library read from its file.
    if (step % 8 == 7) {
      // Written back and read again from the file: the library keeps its references.
      ASSERT_TRUE(manager->updateCatalog().success);
      manager.reset();
      delete device;
      device = openLibrary(path);
      manager = std::make_unique<ArchiveManager>(logProgress, *device, 64, 48, 3);
      ASSERT_TRUE(manager->open().success);
      EXPECT_EQ(counts(), expected());
    }
  }
  // Everything removed: the counts are the baseline again.
  manager->getCatalog()->setSelectedFlag(1, 0);
  ASSERT_TRUE(manager->removeSelected().success);
  EXPECT_EQ(manager->getCatalog()->getNbEntries(), 0);
  EXPECT_EQ(counts(), baseline);
  manager.reset();
  delete device;
}

TEST_F(ArchiveManagerTest, KeepingNothingEmptiesTheCatalogAndFreesEveryBlockOfAnArchiveFile) {
  MoVSource* a = video("a", 2, 0);
  MoVSource* b = video("b", 3, 1);
  videoBytes = 2 * FrameByteSize;  // a slate's picture fits a frame buffer of these small frames
  const std::string path = clips + "/archive";
  FileDevice* device = FileDevice::open(path.c_str());
  ASSERT_NE(device, nullptr) << ArchivingDevice::errorStr;
  {
    // The inner block ends the manager's life before the device is deleted below.
    ArchiveManager manager(nullptr, *device, 64, 48, 3);
    ASSERT_TRUE(manager.format("Arc", "Archive", "", 100).success);
    ASSERT_TRUE(manager.add(ClipEntry::create(a, nullptr)).success);
    ASSERT_TRUE(manager.add(ClipEntry::create(b, nullptr)).success);
    ASSERT_TRUE(manager.updateCatalog().success) << Archive::status.message.text() << " / " << ArchivingDevice::errorStr;
    const ArchiveBAT* bat = manager.getArchive()->getBAT();
    // Counts the blocks whose map entry is not zero, reading the map afresh on each call so that
    // it follows later changes.
    auto usedBlocks = [bat] {
      uint32_t n = 0;
      for (uint32_t i = 0; i < bat->getMapSize(); ++i) n += bat->getMap()[i] != 0;
      return n;
    };
    // Clip a has two frames and b three, which makes five pictures. The check is a lower bound, as
    // other data may take blocks too.
    ASSERT_GE(usedBlocks(), 5u) << "the clips' five pictures took blocks";

    // Nothing has been selected, so keeping the selection means dropping both clips. The catalog
    // and the table of contents change at once, while the blocks are freed by the write-back that
    // follows.
    ASSERT_TRUE(manager.keepSelected().success);
    EXPECT_EQ(manager.getCatalog()->getNbEntries(), 0);
    EXPECT_EQ(manager.getArchive()->getTOC()->nbEntries, 0) << "no segment is left";
    EXPECT_GE(usedBlocks(), 5u) << "the file lists the clips until the catalog is written";
    ASSERT_TRUE(manager.updateCatalog().success) << Archive::status.message.text();
    EXPECT_EQ(usedBlocks(), 0u) << "every block is free again";
  }
  delete device;
}

TEST_F(ArchiveManagerTest, RemovingAllEmptiesAndRemovingNothingKeepsEveryCollectionsIdentity) {
  MoVSource* a = video("a", 1, 3);
  video("b", 2, 3);
  MemArchivingDevice device;
  ArchiveManager manager(nullptr, device, 64, 48, 3);
  ASSERT_TRUE(manager.format("Arc", "", "", 0).success);
  // The reel entry brings a and b as its children, and a is then added once more by itself. The
  // catalog thus has two children, one of them a collection, which lets the test check a nested
  // tree.
  ASSERT_TRUE(manager.add(new ReelEntry(3, nullptr)).success);
  ASSERT_TRUE(manager.add(ClipEntry::create(a, nullptr)).success);
  CatalogEntry* catalog = manager.getCatalog();
  ASSERT_EQ(catalog->getNbEntries(), 2);
  // Identities are copied out and later looked up with childOf(), so the test depends neither on
  // the old entry pointers nor on the order of the children.
  const PbUId reelId = catalog->getEntry(0)->getId();
  const PbUId clipId = catalog->getEntry(1)->getId();
  const auto heldBefore = device.heldFrames();

  // Removing an empty selection still has to leave the same identities and the same held frames,
  // so it must not write the segments a second time.
  ASSERT_TRUE(manager.removeSelected().success) << "nothing selected";
  ASSERT_EQ(catalog->getNbEntries(), 2);
  EXPECT_TRUE(childOf(catalog, reelId) != nullptr) << "the reel is copied whole and keeps its identity";
  EXPECT_TRUE(childOf(catalog, clipId) != nullptr);
  EXPECT_EQ(static_cast<CollectionEntry*>(childOf(catalog, reelId))->getNbEntries(), 2);
  EXPECT_EQ(device.heldFrames(), heldBefore) << "the segments are kept, not rewritten";

  catalog->setSelectedFlag(1, 0);
  ASSERT_TRUE(manager.removeSelected().success);
  EXPECT_EQ(catalog->getNbEntries(), 0);
  EXPECT_TRUE(device.heldFrames().empty()) << "every segment wiped";
}

// A device failure while the segments of an add are written, returned or raised: the
// catalog, the table of contents and every frame count are as they were.
TEST_F(ArchiveManagerTest, AFailedFlushLeavesCatalogAndCountsAsTheyWere) {
  // The cases differ in where the failure strikes: at the first segment, at the second when one is
  // already written and has to be undone, or at the flush of the cache, reported as a status or
  // thrown.
  struct Case {
    const char* op;
    int call;
    bool cacheMode;
    bool raised;
  };
  for (const Case& c : {Case{"writeVideoSeg", 1, false, false}, Case{"writeVideoSeg", 2, false, false},
                        Case{"flushSegCache", 1, true, false}, Case{"flushSegCache", 1, true, true}}) {
    SCOPED_TRACE(std::string(c.op) + " call " + std::to_string(c.call) + (c.raised ? " raised" : ""));
    clearDesktop();
    MoVSource* kept = video("kept", 2, 0);
    MoVSource* x = video("x", 2, 1);
    MoVSource* y = video("y", 3, 2);
    RaisingFlushDevice device;
    device.cacheMode = c.cacheMode;
    ArchiveManager manager(nullptr, device, 64, 48, 3);
    ASSERT_TRUE(manager.format("Arc", "", "", 0).success);
    ASSERT_TRUE(manager.add(ClipEntry::create(kept, nullptr)).success);
    // The snapshot is taken after "kept" has gone in, so undoing the failed add must not touch
    // what was stored before it.
    const std::vector<int32_t> before = counts();
    const int32_t segments = manager.getArchive()->getTOC()->nbEntries;
    const PbUId catalogId = manager.getCatalog()->getId();

    auto* both = new CollectionEntry("both", nullptr, nullptr);
    // The test holds its own reference, so the collection outlives the failed call and the very
    // same children can be offered again.
    both->ref();
    both->addChild(ClipEntry::create(x, nullptr));
    both->addChild(ClipEntry::create(y, nullptr));
    // A raised error passes through addChildren to the caller instead of becoming a status. The
    // state must be restored on that path as well, which the common checks below confirm.
    if (c.raised) {
      device.raiseAt = c.call;
      EXPECT_THROW(manager.addChildren(*both), ErrorUnwind);
    } else {
      // Counting starts here and not at the first use of the device, so the segments written for
      // "kept" do not count towards the failing call.
      device.failOn(c.op, c.call);
      VkStatus status = manager.addChildren(*both);
      EXPECT_FALSE(status.success);
      EXPECT_NE(status.code, 0u);
      EXPECT_STREQ(status.message.text(), "ERROR WRITING VIDEO SEGMENTS.") << "the archive's own status";
    }
    EXPECT_EQ(names(manager.getCatalog()), "kept");
    EXPECT_TRUE(manager.getCatalog()->getId() == catalogId);
    EXPECT_EQ(manager.getArchive()->getTOC()->nbEntries, segments);
    EXPECT_EQ(counts(), before);
    // The same children go in once the device works again.
    ASSERT_TRUE(manager.addChildren(*both).success);
    EXPECT_EQ(names(manager.getCatalog()), "kept x y");
    both->unref();
  }
}

// Keeping or removing a selection whose flush fails (in either pass) loses nothing: the
// catalog, the table and the device's frames are as they were before the call.
TEST_F(ArchiveManagerTest, AFailedFlushWhileKeepingOrRemovingLeavesEverythingAsItWas) {
  // The flush runs twice per operation. The messages show which pass failed: the first writes the
  // video segments, the second the audio segments.
  struct Case {
    bool remove;
    int call;
  };
  for (const Case& c : {Case{false, 1}, Case{false, 2}, Case{true, 1}, Case{true, 2}}) {
    SCOPED_TRACE(std::string(c.remove ? "remove" : "keep") + ", flush " + std::to_string(c.call));
    clearDesktop();
    MoVSource* a = video("a", 2, 0);
    MoVSource* b = video("b", 2, 1);
    MemArchivingDevice device;
    ArchiveManager manager(nullptr, device, 64, 48, 3);
    ASSERT_TRUE(manager.format("Arc", "", "", 0).success);
    ASSERT_TRUE(manager.add(ClipEntry::create(a, nullptr)).success);
    ASSERT_TRUE(manager.add(ClipEntry::create(b, nullptr)).success);
    CatalogEntry* catalog = manager.getCatalog();
    ASSERT_EQ(names(catalog), "a b");
    // Either way "a" is what would stay.
    catalog->getEntry(c.remove ? 1 : 0)->setSelectedFlag(1, 0);
    // This is a copy of the device's frames with their numbers, so the comparison below also
    // notices a frame held once too often.
    const std::map<int32_t, int32_t> held = device.heldFrames();
    const std::vector<int32_t> before = counts();
    device.failOn("flushSegCache", c.call);
    VkStatus st = c.remove ? manager.removeSelected() : manager.keepSelected();
    EXPECT_FALSE(st.success);
    EXPECT_STREQ(st.message.text(), c.call == 1 ? "ERROR WRITING VIDEO SEGMENTS." : "ERROR WRITING AUDIO SEGMENTS.");
    EXPECT_EQ(names(catalog), "a b");
    EXPECT_EQ(manager.getArchive()->getTOC()->nbEntries, 2);
    EXPECT_EQ(device.heldFrames(), held);
    EXPECT_EQ(counts(), before);
  }
}

// A remove whose flush fails leaves every entry selected as it was, so that the remove asked
// again once the device works takes what was meant and keeps the rest.
TEST_F(ArchiveManagerTest, AFailedRemoveLeavesTheSelectionAsItWas) {
  MemArchivingDevice device;
  ArchiveManager manager(nullptr, device, 64, 48, 3);
  ASSERT_TRUE(manager.format("Arc", "", "", 0).success);
  for (const char* name : {"a", "b", "c"})
    ASSERT_TRUE(manager.add(ClipEntry::create(video(name, 1, 0), nullptr)).success);
  CatalogEntry* catalog = manager.getCatalog();
  ASSERT_EQ(names(catalog), "a b c");
  // The middle entry is chosen so that a selection lost, widened or moved to a neighbour would
  // show.
  catalog->getEntry(1)->setSelectedFlag(1, 0);
  // Collects the selected flags of the whole tree with the catalog first, so a change of the
  // catalog's own flag is noticed too.
  auto selection = [catalog] {
    std::vector<int32_t> s;
    catalog->traverse(
        ArchiveEntry::TRAV_ALL,
        [](ArchiveEntry* e, void* v, int) { static_cast<std::vector<int32_t>*>(v)->push_back(e->selected); }, &s,
        0);
    return s;
  };
  const std::vector<int32_t> before = selection();
  ASSERT_EQ(before, (std::vector<int32_t>{0, 0, 1, 0})) << "the catalog, then a, b and c";

  // The failure strikes once. The second removeSelected() below works without resetting the device
  // and without selecting "b" again.
  device.failOn("flushSegCache", 1);
  ASSERT_FALSE(manager.removeSelected().success);
  EXPECT_EQ(names(catalog), "a b c");
  EXPECT_EQ(selection(), before);

  ASSERT_TRUE(manager.removeSelected().success);
  EXPECT_EQ(names(catalog), "a c");
}

// A clip library's write-back that fails (a full disk) after a remove, or that never comes:
// the file still lists the removed entry, so its frames keep their references, whether the
// library is then closed or written again; once a write succeeds they are released, and only
// once. A clip added and removed again since the file was written never reached it and keeps
// nothing.
TEST_F(ArchiveManagerTest, AFailedWriteBackKeepsTheRemovedEntrysFramesReferenced) {
  enum After { FAILED_THEN_CLOSED, FAILED_THEN_WRITTEN, CLOSED_UNWRITTEN };
  // All three variants share the same start: a file listing kept and gone, then a second session
  // that adds brief and removes gone and brief without having written yet.
  for (const After after : {FAILED_THEN_CLOSED, FAILED_THEN_WRITTEN, CLOSED_UNWRITTEN}) {
    SCOPED_TRACE(after == FAILED_THEN_CLOSED    ? "failed, closed"
                 : after == FAILED_THEN_WRITTEN ? "failed, written"
                                                : "closed unwritten");
    const bool writtenAgain = after == FAILED_THEN_WRITTEN;
    clearDesktop();
    server.unregisterAll();
    const std::string path = libraryPath("Full.library");
    // A file left by the previous variant would change the starting state. In the first round
    // there may be none, and the result of the call is ignored.
    unlink(path.c_str());
    MoVSource* kept = video("kept", 2, 0);
    MoVSource* gone = video("gone", 2, 1);
    // The frame numbers are noted while the clips exist, because clearing the desktop takes the
    // clips away.
    const std::vector<int32_t> keptFrames = framesOf(kept), goneFrames = framesOf(gone);
    ClipLibDevice* device = openLibrary(path);
    ASSERT_NE(device, nullptr);
    auto manager = std::make_unique<ArchiveManager>(nullptr, *device, 64, 48, 3);
    ASSERT_TRUE(manager->format("Full", "Clip Library", "", 0).success);
    ASSERT_TRUE(manager->add(ClipEntry::create(kept, nullptr)).success);
    ASSERT_TRUE(manager->add(ClipEntry::create(gone, nullptr)).success);
    ASSERT_TRUE(manager->updateCatalog().success);
    manager.reset();
    delete device;
    // The library alone holds kept and gone; brief stays on the desktop.
    clearDesktop();
    server.unregisterAll();
    MoVSource* brief = video("brief", 1, 2);
    const std::vector<int32_t> briefFrames = framesOf(brief);
    device = openLibrary(path);
    manager = std::make_unique<ArchiveManager>(nullptr, *device, 64, 48, 3);
    ASSERT_TRUE(manager->open().success);
    ASSERT_TRUE(manager->add(ClipEntry::create(brief, nullptr)).success);
    // At this point brief is held by the desktop and by the library, while kept and gone are held
    // by the library alone.
    ASSERT_EQ(counts(), holders({keptFrames, goneFrames, briefFrames}, manager->getArchive()));

    CatalogEntry* catalog = manager->getCatalog();
    // Opening sorts the stored entries, so gone comes before kept, and brief is appended by the
    // add. The indices 0 and 2 selected below rest on this order.
    ASSERT_EQ(names(catalog), "gone kept brief");
    catalog->getEntry(0)->setSelectedFlag(1, 0);
    catalog->getEntry(2)->setSelectedFlag(1, 0);
    ASSERT_TRUE(manager->removeSelected().success);
    ASSERT_EQ(names(catalog), "kept");
    if (after != CLOSED_UNWRITTEN) {
      VkStatus failed;
      {
        // The limit applies inside this block alone, so the later write in the second variant has
        // room again.
        FileSizeLimit full(1024);
        failed = manager->updateCatalog();
      }
      ASSERT_FALSE(failed.success);
      // The expected list has gone but not brief. The file on disk still names gone, whereas brief
      // was added after the last successful write and gives up its library references at once.
      EXPECT_EQ(counts(), holders({keptFrames, goneFrames}, manager->getArchive())) << "the file still lists gone";
    }
    if (writtenAgain) {
      ASSERT_TRUE(manager->updateCatalog().success);
      EXPECT_EQ(counts(), holders({keptFrames}, manager->getArchive()));
    }
    manager.reset();
    delete device;
    // The library is closed here, so no archive is passed. Once the second write has succeeded
    // only kept remains; in the other two variants gone is still held as well.
    EXPECT_EQ(counts(), writtenAgain ? holders({keptFrames}) : holders({keptFrames, goneFrames}))
        << "closing keeps what the file lists";
    device = openLibrary(path);
    manager = std::make_unique<ArchiveManager>(nullptr, *device, 64, 48, 3);
    ASSERT_TRUE(manager->open().success);
    // Reading the file again confirms the counts: the frames that stayed referenced belong to the
    // entries the file really lists.
    EXPECT_EQ(names(manager->getCatalog()), writtenAgain ? "kept" : "gone kept");
    // The library emptied and written: nothing of it is referenced any more.
    manager->getCatalog()->setSelectedFlag(1, 0);
    ASSERT_TRUE(manager->removeSelected().success);
    ASSERT_TRUE(manager->updateCatalog().success);
    manager.reset();
    delete device;
    // Emptying the library and writing it must release gone exactly once, whichever way it went
    // before. A reference left over or dropped twice would make the counts differ from the
    // desktop's own.
    EXPECT_EQ(counts(), holders({})) << "the desktop's references only";
  }
}

TEST_F(ArchiveManagerTest, OpenReadsTheDeviceOnceAndWritesBackOnlyWhenNeeded) {
  MoVSource* a = video("a", 1, 0);
  // Speed 2 (an archive file) writes only a changed archive; speed 3 (a clip library) always.
  for (int speed : {2, 3}) {
    SCOPED_TRACE("speed " + std::to_string(speed));
    SpeedDevice device(speed);
    {
      ArchiveManager manager(nullptr, device, 64, 48, 3);
      ASSERT_TRUE(manager.format("Arc", "", "", 0).success);
      ASSERT_TRUE(manager.add(ClipEntry::create(a, nullptr)).success);
      ASSERT_TRUE(manager.updateCatalog().success);
    }
    // A second manager on the same device starts without an archive in memory, so open() really
    // has to read. The log is cleared after that, leaving just the messages of this session.
    ArchiveManager manager(logProgress, device, 64, 48, 3);
    progress().clear();
    ASSERT_TRUE(manager.open().success);
    const int reads = device.reads();
    EXPECT_GT(reads, 0);
    // loadCatalog() finds the archive already open and succeeds without going to the device again.
    ASSERT_TRUE(manager.loadCatalog().success);
    EXPECT_EQ(device.reads(), reads) << "the second open reads nothing";
    const int writes = device.writes();
    ASSERT_TRUE(manager.updateCatalog().success);
    if (speed == 2) {
      EXPECT_EQ(device.writes(), writes) << "an unchanged archive is not written";
      EXPECT_EQ(progress(), std::vector<std::string>{"Opening mem."});
    } else {
      EXPECT_GT(device.writes(), writes);
      // The opening message names the device, as the archive's name is not known before it has
      // been read. The updating message names the archive.
      EXPECT_EQ(progress(), (std::vector<std::string>{"Opening mem.", "Updating Arc."}));
    }
  }
}

TEST_F(ArchiveManagerTest, AStoredCatalogReopensExpandedUnselectedAndSorted) {
  MoVSource* b = video("b", 1, 2);
  MoVSource* a = video("a", 1, 2);
  MemArchivingDevice device;
  {
    ArchiveManager manager(logProgress, device, 64, 48, 3);
    ASSERT_TRUE(manager.format("Arc", "", "", 0).success);
    ASSERT_TRUE(manager.add(ClipEntry::create(b, nullptr)).success);
    ASSERT_TRUE(manager.add(new ReelEntry(2, nullptr)).success);
    ASSERT_TRUE(manager.add(ClipEntry::create(a, nullptr)).success);
    CatalogEntry* catalog = manager.getCatalog();
    // The catalog is stored closed and with two of its entries selected, the opposite of what a
    // reopened one must show. Expansion and selection are therefore set on opening and not taken
    // over from the file.
    catalog->expanded = 0;
    catalog->getEntry(0)->setSelectedFlag(1, 0);
    catalog->getEntry(1)->setSelectedFlag(1, 0);
    // Adding appends, so the order is still that of the add calls; sorting takes place when the
    // catalog is opened.
    ASSERT_EQ(names(catalog), "b <untitled> a");
    ASSERT_TRUE(manager.updateCatalog().success);
  }
  ArchiveManager manager(nullptr, device, 64, 48, 3);
  ASSERT_TRUE(manager.open().success);
  CatalogEntry* catalog = manager.getCatalog();
  EXPECT_EQ(catalog->expanded, 1);
  EXPECT_EQ(names(catalog), "<untitled> a b") << "the reel first, then the clips by name";
  int selected = 0;
  catalog->traverse(ArchiveEntry::TRAV_ALL, [](ArchiveEntry* e, void* n, int) { *static_cast<int*>(n) += e->selected; },
                    &selected, 0);
  EXPECT_EQ(selected, 0);
  // Sorting, expanding and unselecting on opening must not count as changes. If they did, an
  // archive that is written only when changed would be rewritten after each opening.
  EXPECT_FALSE(manager.getArchive()->isDirty()) << "the written state is clean";
}

// A device whose segment writes note what reel 18 holds at that moment.
class WatchingDevice : public MemArchivingDevice {
 public:
  uint32_t writeVideoSeg(const int32_t* frames, int32_t n, VideoEncodingTypes e, const Slate* s,
                         DeviceData*& devData) override {
    // The clip count is noted before the call is passed on, so it shows the desktop as it was when
    // the write began.
    hiddenAtWrite.push_back(Reel[ReelHidden].ClipCount);
    return MemArchivingDevice::writeVideoSeg(frames, n, e, s, devData);
  }
  std::vector<int32_t> hiddenAtWrite;
};

TEST_F(ArchiveManagerTest, CopyingRestoresTheSelectionOntoReel18BeforeTheTargetGetsIt) {
  MoVSource* a = video("a", 2, 4);
  // The picture is read now because the clip is cleared from the desktop below; afterwards its
  // content has to come from the source device.
  const std::vector<uint8_t> first = read(framesOf(a)[0]);
  MemArchivingDevice source;
  {
    ArchiveManager manager(nullptr, source, 64, 48, 3);
    ASSERT_TRUE(manager.format("Source", "", "", 0).success);
    ASSERT_TRUE(manager.add(ClipEntry::create(a, nullptr)).success);
    ASSERT_TRUE(manager.updateCatalog().success);
  }
  clearDesktop();
  server.unregisterAll();
  // Starting from an empty reel 18 makes the counts of 1 below meaningful.
  ASSERT_EQ(Reel[ReelHidden].ClipCount, 0);

  ArchiveManager from(nullptr, source, 64, 48, 3);
  ASSERT_TRUE(from.open().success);
  WatchingDevice targetDevice;
  ArchiveManager to(nullptr, targetDevice, 64, 48, 3);
  ASSERT_TRUE(to.format("Target", "", "", 0).success);
  from.getCatalog()->getEntry(0)->setSelectedFlag(1, 0);
  ASSERT_TRUE(from.copySelected(to).success);
  // One recorded value of 1 says two things: the target wrote a single video segment, and the
  // restored clip was already on the reel by then.
  EXPECT_EQ(targetDevice.hiddenAtWrite, std::vector<int32_t>{1}) << "on reel 18 when its segment is written";
  ASSERT_EQ(Reel[ReelHidden].ClipCount, 1);
  // The pictures are compared and not the frame numbers, since the restored clip may have been
  // given other frames.
  EXPECT_EQ(read(Clip[ReelHidden][0]->Frame[0].No), first);
  EXPECT_EQ(names(to.getCatalog()), "a");
  EXPECT_EQ(static_cast<ClipEntry*>(to.getCatalog()->getEntry(0))->segment->archive, to.getArchive())
      << "a segment of the target's own";
}

TEST_F(ArchiveManagerTest, StatusesAndMessages) {
  // Code 0 stands for success, and a null format is allowed with it.
  VkStatus ok = ArchiveManager::setStatus(0, nullptr);
  EXPECT_TRUE(ok.success);
  EXPECT_EQ(ok.code, 0u);
  EXPECT_STREQ(ok.message.text(), "");
  // A long device name is cut to the buffer, never written past it.
  const std::string longName(5000, 'n');
  // The name of 5000 characters does not fit. The result has StatusBufferSize - 1 characters,
  // which leaves one place for the terminating zero, and the start of the message survives the
  // cut.
  VkStatus cut = ArchiveManager::setStatus(1002, ArchiveManager::messages[ArchiveManager::MSG_ERR_OPEN], longName.c_str());
  EXPECT_FALSE(cut.success);
  EXPECT_EQ(cut.code, 1002u);
  EXPECT_EQ(strlen(cut.message.text()), size_t(ArchiveManager::StatusBufferSize - 1));
  EXPECT_EQ(std::string(cut.message.text()).substr(0, 16), "COULD NOT OPEN n");

  // Failures of format and open name the device and leave no archive.
  MemArchivingDevice device;
  ArchiveManager manager(logProgress, device, 64, 48, 3);
  // The device has not been formatted, so there is nothing to open.
  VkStatus notOpened = manager.open();
  EXPECT_EQ(notOpened.code, 1002u);
  EXPECT_STREQ(notOpened.message.text(), "COULD NOT OPEN mem.");
  device.failOn("format");
  VkStatus notFormatted = manager.format("Arc", "", "", 0);
  EXPECT_EQ(notFormatted.code, 1002u);
  EXPECT_STREQ(notFormatted.message.text(), "COULD NOT FORMAT mem.");
  EXPECT_EQ(manager.getCatalog(), nullptr);
  // A comment the header cannot hold: the archive's own status, which names the comment.
  testing::internal::CaptureStderr();
  // The temporary string lives until the end of the full expression, so the pointer from c_str()
  // is valid during the call.
  VkStatus tooLong = manager.format("Arc", "", std::string(2100, 'c').c_str(), 0);
  testing::internal::GetCapturedStderr();
  EXPECT_EQ(tooLong.code, unsigned(Archive::STATUS_TOO_LONG));
  EXPECT_STREQ(tooLong.message.text(), "ARCHIVE COMMENT TOO LONG FOR THE HEADER.");
  EXPECT_EQ(manager.getCatalog(), nullptr);
  ASSERT_TRUE(manager.format("Arc", "", "", 0).success);
  device.failOn("writeDataSeg");
  manager.getCatalog()->touch();
  VkStatus notUpdated = manager.updateCatalog();
  EXPECT_EQ(notUpdated.code, 1002u);
  // The message names the archive "Arc", unlike the open and format failures above, which name the
  // device "mem".
  EXPECT_STREQ(notUpdated.message.text(), "COULD NOT UPDATE TABLE OF CONTENTS OF Arc.");
  EXPECT_TRUE(manager.getArchive()->isDirty()) << "the next write-back tries again";
  // A message is logged when an operation starts, so failed attempts appear as well. The three
  // "Formatting mem." entries are the failed format, the one with the long comment and the one
  // that worked.
  EXPECT_EQ(progress(), (std::vector<std::string>{"Opening mem.", "Formatting mem.", "Formatting mem.", "Formatting mem.", "Updating Arc."}));
  // Without an archive the operations that need a catalog do nothing.
  manager.close();
  EXPECT_EQ(manager.getCatalog(), nullptr);
  // After close() these calls report success and not an error, so a caller that has to know
  // whether an archive is open must test getCatalog() for null.
  EXPECT_TRUE(manager.keepSelected().success);
  EXPECT_TRUE(manager.removeSelected().success);
  EXPECT_TRUE(manager.restoreSelected(0, -1, 0).success);
  EXPECT_TRUE(manager.updateCatalog().success);
}

}  // namespace
