// Clip, reel, desktop, video, audio, catalog and partition entries over real clips and desktop
// reels: montages and their inputs and tracks, segments made once per clip, descriptions,
// which reels a desktop takes, restores through an archive written and reopened (inputs and
// tracks onto reel 18, whole desktops back in place, desktop entries holding other entries
// than reel entries, library catalogs of a partition onto reel 18), and entries whose clip
// cannot be found.
#include "entry_fixture.h"

#include "cliplib/clipLibDevice.h"
#include "cliplib/slate.h"

namespace {

class ClipEntryTest : public EntryFixture {
 protected:
  // Where each named clip is: "name@reel" in reel order, reels 0 to 19.
  static std::string desktopMap() {
    std::string s;
    for (int16_t r = 0; r < ReelCount; ++r)
      for (int16_t c = 0; c < Reel[r].ClipCount; ++c)
        s += std::string(s.empty() ? "" : " ") + Clip[r][c]->Name + "@" + std::to_string(r);
    return s;
  }
  // Writes the catalog to a formatted archive on the device with every clip saved, then
  // (unless `forget` is false) forgets every clip object: the desktop is emptied and the server
  // cleared.
  void store(MemArchivingDevice& device, CatalogEntry* catalog, bool forget = true) {
    Archive* arc = Archive::format(device, 64, 48, 3, "Arc", "Archive text", "arc comment", 0, catalog);
    ASSERT_NE(arc, nullptr) << Archive::status.message.text();
    {
      ArchiveCache cache(*arc);
      catalog->save(cache);
      ASSERT_TRUE(cache.flush(nullptr).success) << Archive::status.message.text();
    }
    ASSERT_TRUE(arc->update().success) << Archive::status.message.text();
    catalog->unref();
    delete arc;
    if (!forget) return;
    clearDesktop();
    server.unregisterAll();
    ASSERT_EQ(desktopMap(), "");
  }
  // An audio clip of n new frames on a reel.
  static MoATone* audioClip(const char* name, int n, int16_t reel) {
    MoATone* t = tone(name);
    ClipRecord* rec = t->allocateClip(reel, n, -1, 1);
    for (int i = 0; i < n; ++i) rec->Frame[i].No = newFrame(100 + i);
    return t;
  }
  // Reopens the archive, selects the whole tree, loads and restores it with `reel`.
  // `before` runs while the archive is still open (clips on reel 18 live only while a holder
  // such as their entry keeps them). As a desktop file is restored at start-up, the catalogue
  // itself is then unselected, its entries staying selected.
  void restoreAll(MemArchivingDevice& device, int reel, const std::function<void()>& before = {},
                  bool asDesktopFile = false) {
    Archive* arc = Archive::open(device, 64, 48, 3, 1);
    ASSERT_NE(arc, nullptr) << Archive::status.message.text();
    auto* root = dynamic_cast<CatalogEntry*>(arc->getRoot());
    ASSERT_NE(root, nullptr);
    root->catalogOf(arc);
    root->setSelectedFlag(1, 0);
    if (asDesktopFile) root->setSelectedFlag(0, 1);
    {
      ArchiveCache cache(*arc);
      root->loadSelected(cache);
      ASSERT_TRUE(cache.grab(nullptr).success) << Archive::status.message.text();
    }
    root->restoreSelected(reel, -1, 0);
    if (before) before();
    delete arc;
  }
};

}  // namespace

TEST_F(ClipEntryTest, MontageEntryMirrorsInputsAndTracks) {
  MoVSource* a = video("a", 2, ReelHidden);
  MoVSource* b = video("b", 3, ReelHidden);
  MoMontage* m = montage(a, b, 1, tone("t"));
  ClipEntry* e = held(ClipEntry::create(m, "comment"));
  ASSERT_EQ(e->whatIs(), ClassIdVideoEntry);
  EXPECT_EQ(e->getColor(), 54);
  EXPECT_STREQ(e->getDisplayClassName(), "Clip");
  EXPECT_STREQ(e->getName(), "Edit");
  EXPECT_TRUE(e->getId() == m->who());
  ASSERT_EQ(e->getNbInputs(), 2);
  EXPECT_EQ(e->getInput(0)->whatIs(), ClassIdVideoEntry);
  EXPECT_TRUE(e->getInput(1)->getId() == b->who());
  EXPECT_EQ(e->getInput(0)->parent, e);
  EXPECT_EQ(e->getInput(0)->getColor(), 53);
  ASSERT_EQ(e->getNbTracks(), 1);
  EXPECT_EQ(e->getTrack(0)->whatIs(), ClassIdAudioEntry);
  ArchiveEntryIterator* it = e->getChildren();
  int listed = 0;
  while (ArchiveEntry* child = it->getNext()) {
    EXPECT_NE(child, e->getTrack(0)) << "tracks are not listed";
    ++listed;
  }
  delete it;
  EXPECT_EQ(listed, 2);
  EXPECT_EQ(e->getInput(0)->getChildren(), nullptr);
  auto* plain = held(new MoClip);
  EXPECT_EQ(ClipEntry::create(plain, nullptr), nullptr) << "neither video nor audio";
  plain->unref();

  // An unselected montage with one selected input copies the input alone.
  e->getInput(1)->setSelectedFlag(1, 0);
  auto* target = held(new CollectionEntry);
  e->copySelected(*target, 0);
  ASSERT_EQ(target->getNbEntries(), 1);
  EXPECT_TRUE(target->getEntry(0)->getId() == b->who());
  // A selected montage is copied whole, with its inputs and tracks.
  e->setSelectedFlag(1, 0);
  e->copySelected(*target, 0);
  ASSERT_EQ(target->getNbEntries(), 2);
  auto* copy = static_cast<ClipEntry*>(target->getEntry(1));
  EXPECT_EQ(copy->getNbInputs(), 2);
  EXPECT_EQ(copy->getNbTracks(), 1);
  EXPECT_EQ(copy->getTrack(0)->parent, copy);
  target->unref();
  e->unref();
}

TEST_F(ClipEntryTest, SegmentsAreMadeOncePerClip) {
  MoVSource* a = video("a", 3, 2);
  MoATone* t = tone("t");
  ClipRecord* rec = a->getClipStructPtr(nullptr, nullptr);
  MemArchivingDevice device;
  Archive* arc = Archive::format(device, 64, 48, 3, "Arc", "", "", 0, nullptr);
  ASSERT_NE(arc, nullptr);
  ClipEntry* first = held(ClipEntry::create(a, "first"));
  ClipEntry* second = held(ClipEntry::create(a, nullptr));
  ClipEntry* audio = held(ClipEntry::create(t, nullptr));
  {
    ArchiveCache cache(*arc);
    first->save(cache);
    second->save(cache);
    audio->save(cache);
    EXPECT_EQ(cache.getNbSegs(), 2) << "the second save finds the clip's segment";
    EXPECT_EQ(first->segment, second->segment);
    ASSERT_TRUE(cache.flush(nullptr).success) << Archive::status.message.text();
  }
  auto* seg = dynamic_cast<VideoArchiveSeg*>(first->segment);
  ASSERT_NE(seg, nullptr);
  EXPECT_EQ(seg->seqType, VideoArchiveSeg::SEQ_CLIP);
  EXPECT_TRUE(seg->id == a->who());
  EXPECT_STREQ(seg->name.text(), "a");
  EXPECT_STREQ(seg->comment.text(), "first");
  ASSERT_EQ(seg->nbFrames, 3);
  ASSERT_NE(seg->slate, nullptr);
  EXPECT_EQ(seg->slate->getType(), Slate::SLATE_VIDEO);
  ASSERT_EQ(seg->slate->getNbFrames(), 3);
  for (int i = 0; i < 3; ++i) EXPECT_EQ(seg->slate->getFrameNbs()[i], rec->Frame[i].No);
  EXPECT_STREQ(seg->slate->getName(), "a");
  EXPECT_STREQ(seg->slate->getDescription(), a->getDescription());
  EXPECT_EQ(first->getSlate(), seg->slate);
  auto* aseg = dynamic_cast<AudioArchiveSeg*>(audio->segment);
  ASSERT_NE(aseg, nullptr);
  EXPECT_EQ(aseg->byteSize, 2000u) << "1000 samples of 2 bytes";
  EXPECT_EQ(aseg->slate->getType(), Slate::SLATE_AUDIO);
  // A later save into the same archive finds the stored segment in its table.
  ClipEntry* third = held(ClipEntry::create(a, nullptr));
  {
    ArchiveCache cache(*arc);
    third->save(cache);
    EXPECT_EQ(cache.getNbSegs(), 0);
  }
  EXPECT_EQ(third->segment, first->segment);
  // Renaming renames the clip and its segment.
  third->rename("renamed", 0);
  EXPECT_STREQ(a->getName(0), "renamed");
  EXPECT_STREQ(seg->name.text(), "renamed");
  // A clip off the desktop gives a slate without frames or texts.
  auto* loose = new MoVSource;
  ClipEntry* off = held(ClipEntry::create(loose, nullptr));
  ArchiveSeg* made = off->createSegment();
  EXPECT_EQ(made->slate->getNbFrames(), 0);
  EXPECT_EQ(made->slate->getName(), nullptr);
  delete made;
  for (ClipEntry* e : {first, second, audio, third, off}) e->unref();
  delete arc;
}

TEST_F(ClipEntryTest, ReelAndDesktopDescriptions) {
  for (int16_t r : {1, 2, 2}) video("c", 1, r);
  auto text = [](ArchiveEntry* e) {
    e->ref();
    std::string s = e->getDescription();
    e->unref();
    return s;
  };
  EXPECT_EQ(text(new ReelEntry(0, nullptr)), "Reel - 0 Clip");
  EXPECT_EQ(text(new ReelEntry(1, nullptr)), "Reel - 1 Clip");
  EXPECT_EQ(text(new ReelEntry(2, nullptr)), "Reel - 2 Clips");
  EXPECT_EQ(text(new DesktopEntry("")), "Desktop - 2 Reels");
  clearDesktop();
  video("c", 1, 4);
  EXPECT_EQ(text(new DesktopEntry("")), "Desktop - 1 Reel");
  clearDesktop();
  auto* p = held(new PartitionEntry("P", "c"));
  EXPECT_STREQ(p->getDescription(), "Partition");
  ASSERT_EQ(p->getNbEntries(), 1);
  EXPECT_STREQ(p->getEntry(0)->getDescription(), "Desktop - 0 Reel");
  p->unref();
  EXPECT_EQ(text(new DesktopEntry(nullptr)), "Desktop - 0 Reel");
  EXPECT_DEATH(ReelEntry(-1, nullptr), "reelNo >= 0");
}

TEST_F(ClipEntryTest, DesktopTakesReels17DownTo0) {
  video("three", 1, 3);
  video("seventeen", 1, 17);
  video("eighteen", 1, 18);
  video("nineteen", 1, 19);
  std::snprintf(Reel[3].Name, sizeof Reel[3].Name, "Third");
  Reel[3].Scroll = 77;
  auto* d = held(new DesktopEntry("Current"));
  EXPECT_STREQ(d->getName(), "Desk");
  ASSERT_EQ(d->getNbEntries(), 2);
  auto* first = static_cast<ReelEntry*>(d->getEntry(0));
  auto* second = static_cast<ReelEntry*>(d->getEntry(1));
  EXPECT_EQ(first->reelNo, 17);
  EXPECT_EQ(second->reelNo, 3);
  EXPECT_STREQ(second->getName(), "Third");
  EXPECT_EQ(second->scroll, 77);
  EXPECT_EQ(first->getColor(), 55);
  EXPECT_EQ(d->getColor(), 56);
  EXPECT_STREQ(second->getEntry(0)->getName(), "three");
  second->rename("New third", 1);
  EXPECT_STREQ(Reel[3].Name, "New third");
  d->rename("Other desk", 1);
  EXPECT_STREQ(getDesktopName(), "Other desk");
  d->unref();
}

TEST_F(ClipEntryTest, RestoringClipsAlreadyOnTheDesktop) {
  MoVSource* a = video("a", 2, 1);
  ClipEntry* e = held(ClipEntry::create(a, nullptr));
  e->selected = 1;
  e->restoreSelected(4, -1, 0);
  EXPECT_EQ(desktopMap(), "a@4");
  EXPECT_EQ(centred, 1);
  e->restoreSelected(ReelHidden, -1, 0);
  EXPECT_EQ(desktopMap(), "a@4") << "reel 18 as target leaves it where it is";
  ClipEntry::centerClip = 0;
  e->restoreSelected(6, -1, 0);
  EXPECT_EQ(desktopMap(), "a@6");
  EXPECT_EQ(centred, 1);
  // A reel entry whose reel number names no reel (as a damaged record may) puts its clips on
  // reel 0 and says so.
  auto* reel = held(new ReelEntry);
  reel->addChild(e);
  reel->setSelectedFlag(1, 0);
  reel->restoreSelected(-1, -1, 0);
  EXPECT_EQ(desktopMap(), "a@0");
  ASSERT_EQ(warnings().size(), 1u);
  EXPECT_EQ(warnings()[0], "REEL -1 DOES NOT EXIST: CLIPS RESTORED ON REEL 0.");
  reel->rename("x", 1);
  reel->unref();
  e->unref();
}

TEST_F(ClipEntryTest, RestoringAnEditedClipBringsItsSourcesToReel18) {
  MoVSource* a = video("a", 2, ReelHidden);
  MoVSource* b = video("b", 1, ReelHidden);
  MoMontage* m = montage(a, b, 2, tone("t"));
  ASSERT_EQ(desktopMap(), "Edit@2 a@18 b@18");
  MemArchivingDevice device;
  auto* catalog = held(new CatalogEntry);
  catalog->addChild(ClipEntry::create(m, nullptr));
  store(device, catalog);
  restoreAll(device, 9);
  EXPECT_EQ(desktopMap(), "Edit@9 a@18 b@18 t@18");
  EXPECT_EQ(centred, 3) << "every rebuilt video clip is centred on its reel";
  // The restored clips show the stored frames.
  ClipRecord* edit = Clip[9][0];
  ASSERT_NE(edit->SoftClip, nullptr);
  EXPECT_EQ(edit->SoftClip->GetNumberInputClips(), 2);
  ClipRecord* ra = Clip[ReelHidden][0];
  ASSERT_EQ(ra->Frames, 2);
  EXPECT_EQ(read(ra->Frame[0].No), picture(1));
  EXPECT_EQ(read(ra->Frame[1].No), picture(2));
  EXPECT_EQ(edit->Frames, 3);
  EXPECT_EQ(read(edit->Frame[2].No), picture(1)) << "the montage shows b after a";
}

TEST_F(ClipEntryTest, AWholeDesktopComesBackInPlace) {
  video("a", 1, 2);
  video("b", 2, 2);
  video("c", 1, 5);
  std::snprintf(Reel[2].Name, sizeof Reel[2].Name, "Two");
  std::snprintf(Reel[5].Name, sizeof Reel[5].Name, "Five");
  Reel[2].Scroll = 123;
  Reel[5].Scroll = -40;
  renameDesktop("Saved desk");
  MemArchivingDevice device;
  auto* catalog = held(new CatalogEntry);
  catalog->addChild(new DesktopEntry("Current"));
  store(device, catalog);
  renameDesktop("Other");
  for (int r : {2, 5}) {
    std::snprintf(Reel[r].Name, sizeof Reel[r].Name, "x");
    Reel[r].Scroll = 0;
  }
  centred = 0;
  restoreAll(device, -1);
  EXPECT_EQ(desktopMap(), "a@2 b@2 c@5");
  EXPECT_STREQ(Reel[2].Name, "Two");
  EXPECT_STREQ(Reel[5].Name, "Five");
  EXPECT_EQ(Reel[2].Scroll, 123);
  EXPECT_EQ(Reel[5].Scroll, -40);
  EXPECT_STREQ(getDesktopName(), "Saved desk");
  EXPECT_EQ(centred, 0) << "no clip is centred while whole reels are laid out";
  EXPECT_EQ(ClipEntry::centerClip, 1);
  ASSERT_EQ(Clip[2][1]->Frames, 2);
  EXPECT_EQ(read(Clip[2][1]->Frame[1].No), picture(2));
}

// A desktop entry written elsewhere may hold entries other than reel entries. Restoring it
// sends only reel entries back to their own reel: any other child goes to the reel given,
// and a reel given that names no reel puts the clip on reel 0 with a warning.
TEST_F(ClipEntryTest, ADesktopEntryRestoresChildrenThatAreNoReelEntries) {
  struct Kind {
    const char* name;
    // Makes the child around a new clip "c", which stays on the desktop only when told.
    std::function<ArchiveEntry*()> child;
    bool staysOnDesktop;
    int ownReel;  // a reel entry's own reel, else -1
  };
  const Kind kinds[] = {
      {"clip off the desktop", [] { return ClipEntry::create(video("c", 2, 4), nullptr); }, false, -1},
      {"clip on reel 3",
       [this] {
         MoVSource* c = video("c", 2, 3);
         server.registerObject(c);  // the record read back names this live clip
         return ClipEntry::create(c, nullptr);
       },
       true, -1},
      {"collection of a clip",
       [] {
         auto* coll = new CollectionEntry("Coll", nullptr, nullptr);
         coll->addChild(ClipEntry::create(video("c", 2, 4), nullptr));
         return coll;
       },
       false, -1},
      {"reel entry",
       [] {
         video("c", 2, 7);
         return new ReelEntry(7, nullptr);
       },
       false, 7},
  };
  for (const Kind& kind : kinds) {
    for (int reel : {0, 5, -1}) {
      SCOPED_TRACE(std::string(kind.name) + ", reel " + std::to_string(reel));
      MemArchivingDevice device;
      auto* catalog = held(new CatalogEntry);
      auto* desk = new DesktopEntry(nullptr);
      catalog->addChild(desk);
      desk->addChild(kind.child());
      store(device, catalog, !kind.staysOnDesktop);
      warnings().clear();
      // Restored as the desktop file is at start-up: the catalog unselected, its entry selected.
      restoreAll(device, reel, {}, true);
      const bool noReel = kind.ownReel < 0 && reel < 0;
      const int expected = kind.ownReel >= 0 ? kind.ownReel : noReel ? 0 : reel;
      EXPECT_EQ(desktopMap(), "c@" + std::to_string(expected));
      if (Reel[expected].ClipCount == 1) {
        EXPECT_EQ(Clip[expected][0]->Frames, 2);
      }
      const std::vector<std::string> said =
          noReel ? std::vector<std::string>{"REEL -1 DOES NOT EXIST: CLIPS RESTORED ON REEL 0."}
                 : std::vector<std::string>{};
      EXPECT_EQ(warnings(), said);
      clearDesktop();  // every restored clip can be deleted again
      EXPECT_EQ(desktopMap(), "");
      server.unregisterAll();
    }
  }
}

TEST_F(ClipEntryTest, ALibraryCatalogInsideAPartitionRestoresToReel18) {
  // A clip library on a library file holding clip "L".
  const std::string path = dir.path + "/test.library";
  MoVSource* L = video("L", 2, 7);
  {
    ClipLibDevice* lib = ClipLibDevice::open(path.c_str(), 1, refMap(), 0);
    ASSERT_NE(lib, nullptr) << ArchivingDevice::errorStr;
    auto* cat = held(new CatalogEntry);
    Archive* arc = Archive::format(*lib, 64, 48, 3, "Lib", "Library", "", 0, cat);
    ASSERT_NE(arc, nullptr) << Archive::status.message.text();
    cat->catalogOf(arc);
    EXPECT_STREQ(cat->getName(), "Lib");
    EXPECT_STREQ(cat->getDisplayClassName(), "Library");
    EXPECT_EQ(cat->getColor(), 57);
    ClipEntry* l = ClipEntry::create(L, nullptr);
    cat->addChild(l);
    cat->addChild(l);
    EXPECT_EQ(cat->getNbEntries(), 1) << "a clip already catalogued is not added again";
    {
      ArchiveCache cache(*arc);
      cat->save(cache);
      ASSERT_TRUE(cache.flush(nullptr).success) << Archive::status.message.text();
    }
    ASSERT_TRUE(arc->update().success);
    cat->unref();
    delete arc;
    delete lib;
  }
  // The library's clip is kept only as a source (reel 18), where the server finds it.
  L->move(ReelHidden, -1);
  server.registerObject(L);
  video("d", 1, 2);
  // The partition: the desktop, then the library's catalog read from its file.
  MemArchivingDevice device;
  auto* catalog = held(new CatalogEntry);
  auto* partition = new PartitionEntry("P", "");
  catalog->addChild(partition);
  {
    ClipLibDevice* lib = ClipLibDevice::open(path.c_str(), 0, refMap(), 0);
    ASSERT_NE(lib, nullptr);
    Archive* arc = Archive::open(*lib, 64, 48, 3, 1);
    ASSERT_NE(arc, nullptr) << Archive::status.message.text();
    auto* cat = dynamic_cast<CatalogEntry*>(arc->getRoot());
    ASSERT_NE(cat, nullptr);
    cat->catalogOf(arc);
    partition->addLibrary(cat);
    ASSERT_EQ(partition->getNbEntries(), 2);
    auto* copy = static_cast<CatalogEntry*>(partition->getEntry(1));
    EXPECT_EQ(copy->getArchive(), nullptr);
    ASSERT_EQ(copy->getNbEntries(), 1);
    EXPECT_EQ(static_cast<ClipEntry*>(copy->getEntry(0))->segment, nullptr) << "segments are not shared";
    copy->rename("Copy", 0);
    EXPECT_STREQ(arc->getName(), "Lib") << "an unbound copy renames only itself";
    cat->rename("Lib2", 0);
    EXPECT_STREQ(arc->getName(), "Lib2");
    delete arc;
    delete lib;
  }
  store(device, catalog);
  restoreAll(device, -1, [&] {
    EXPECT_EQ(desktopMap(), "d@2 L@18") << "the partition's desktop in place, the library's clip on reel 18";
    ASSERT_EQ(Reel[ReelHidden].ClipCount, 1);
    ASSERT_EQ(Clip[ReelHidden][0]->Frames, 2);
    EXPECT_EQ(read(Clip[ReelHidden][0]->Frame[1].No), picture(2));
  });
  EXPECT_EQ(desktopMap(), "d@2") << "nothing holds the source once its entry is gone";
}

// Every stored clip comes back with all its frames, or is not restored and named in a
// warning: a segment record of another class in the cache hides no clip's frames from the
// load, and a clip whose segment was not loaded is not made an empty clip.
TEST_F(ClipEntryTest, ClipsComeBackWholeOrAreReported) {
  struct Case {
    const char* name;
    bool foreignSegment;  // a base-class segment record at block 0 goes into the cache first
    bool load;            // the selection is loaded before it is restored
    const char* map;
    std::vector<std::string> said;
  };
  const Case cases[] = {
      {"loaded", false, true, "a@5 b@5 s@5", {}},
      {"a segment of another class before the clips'", true, true, "a@5 b@5 s@5", {}},
      {"not loaded",
       false,
       false,
       "",
       {"CLIP a HAS NO LOADED FRAMES: NOT RESTORED.", "CLIP b HAS NO LOADED FRAMES: NOT RESTORED.",
        "CLIP s HAS NO LOADED FRAMES: NOT RESTORED."}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    video("a", 3, 2);
    video("b", 2, 2);
    audioClip("s", 2, 3);
    MemArchivingDevice device;
    auto* catalog = held(new CatalogEntry);
    for (int16_t r : {2, 3})
      for (int16_t i = 0; i < Reel[r].ClipCount; ++i) catalog->addChild(ClipEntry::create(Clip[r][i]->SoftClip, nullptr));
    store(device, catalog);
    Archive* arc = Archive::open(device, 64, 48, 3, 1);
    ASSERT_NE(arc, nullptr) << Archive::status.message.text();
    auto* root = dynamic_cast<CatalogEntry*>(arc->getRoot());
    ASSERT_NE(root, nullptr);
    root->catalogOf(arc);
    root->setSelectedFlag(1, 0);
    auto* foreign = held(new ArchiveSeg(PbUId(), "other", "", "", 0));
    foreign->firstBlock = 0;
    if (c.load) {
      ArchiveCache cache(*arc);
      if (c.foreignSegment) cache.put(foreign);
      root->loadSelected(cache);
      EXPECT_TRUE(cache.grab(nullptr).success) << Archive::status.message.text();
    }
    warnings().clear();
    root->restoreSelected(5, -1, 0);
    EXPECT_EQ(desktopMap(), c.map);
    EXPECT_EQ(warnings(), c.said);
    if (*c.map) {
      ASSERT_EQ(Reel[5].ClipCount, 3);
      const int32_t frames[] = {3, 2, 2};
      for (int i = 0; i < 3; ++i) EXPECT_EQ(Clip[5][i]->Frames, frames[i]) << Clip[5][i]->Name;
      if (Clip[5][0]->Frames == 3) {
        EXPECT_EQ(read(Clip[5][0]->Frame[2].No), picture(3));
      }
    }
    foreign->unref();
    delete arc;
    clearDesktop();
    server.unregisterAll();
  }
}

// A restore that raises before the clip's record is made (here the target reel is full) gives
// back the frame references it took for the clip: once the archive is closed every stored
// frame is held by the device alone again.
TEST_F(ClipEntryTest, ARestoreThatRaisesGivesBackTheFramesItTook) {
  struct Case {
    const char* name;
    std::function<MoClip*()> clip;  // made on reel 2, its inputs on reel 18
    int16_t fullReel;
  };
  const Case cases[] = {
      {"video source, target reel full", [] { return video("a", 3, 2); }, 5},
      {"audio clip, target reel full", [] { return audioClip("s", 2, 2); }, 5},
      {"montage, reel 18 full for its inputs",
       [] { return montage(video("a", 2, ReelHidden), video("b", 1, ReelHidden), 2); }, ReelHidden},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    MoClip* clip = c.clip();
    std::vector<int32_t> frames;
    for (int16_t r : {int16_t(2), ReelHidden})
      for (int16_t i = 0; i < Reel[r].ClipCount; ++i)
        for (int32_t k = 0; k < Clip[r][i]->Frames; ++k) frames.push_back(Clip[r][i]->Frame[k].No);
    ASSERT_FALSE(frames.empty());
    MemArchivingDevice device;
    auto* catalog = held(new CatalogEntry);
    catalog->addChild(ClipEntry::create(clip, nullptr));
    store(device, catalog);
    std::vector<int> before;
    for (int32_t f : frames) before.push_back(getFrameRef(f));
    for (int i = 0; i < ReelClipLimit; ++i) ReelDoAllocateClip(c.fullReel, 0, -1);
    Archive* arc = Archive::open(device, 64, 48, 3, 1);
    ASSERT_NE(arc, nullptr) << Archive::status.message.text();
    auto* root = dynamic_cast<CatalogEntry*>(arc->getRoot());
    root->catalogOf(arc);
    root->setSelectedFlag(1, 0);
    {
      ArchiveCache cache(*arc);
      root->loadSelected(cache);
      ASSERT_TRUE(cache.grab(nullptr).success) << Archive::status.message.text();
    }
    EXPECT_ANY_THROW(root->restoreSelected(5, -1, 0));
    delete arc;
    std::vector<int> after;
    for (int32_t f : frames) after.push_back(getFrameRef(f));
    EXPECT_EQ(after, before);
    clearDesktop();
    server.unregisterAll();
  }
}

TEST_F(ClipEntryTest, EntriesWhoseClipCannotBeFound) {
  // A clip pointer naming a clip that exists nowhere, read back from a record.
  auto* lost = held(new VideoEntry);
  lost->clip = MoClipPointer(PbUId(77, 1, 2));
  const std::string bytes = stream(lost);
  EXPECT_EQ(StreamWalker(bytes).check(), "");
  auto* back = readBack<VideoEntry>(bytes);
  ASSERT_NE(back, nullptr);
  EXPECT_EQ(back->getClip(), nullptr);
  EXPECT_TRUE(back->getId() == PbUId(77, 1, 2)) << "it keeps the identity it names";
  auto* catalog = held(new CatalogEntry);
  catalog->addChild(back);
  back->unref();
  MoVSource* a = video("a", 1, 3);
  catalog->addChild(ClipEntry::create(a, nullptr));
  // A selected clip off the desktop that was never saved.
  catalog->addChild(ClipEntry::create(new MoVSource, nullptr));
  MemArchivingDevice device;
  Archive* arc = Archive::format(device, 64, 48, 3, "Arc", "", "", 0, nullptr);
  {
    ArchiveCache cache(*arc);
    catalog->save(cache);
    EXPECT_EQ(cache.getNbSegs(), 2) << "the lost clip is skipped";
    EXPECT_EQ(ArchiveEntry::error, ArchiveEntry::ERROR_NO_CLIP);
    EXPECT_STREQ(ArchiveEntry::errorStr, "CLIP <untitled> IS MISSING: NOT SAVED.");
  }
  catalog->getEntry(2)->remove();  // the never-saved clip gives up its segment
  catalog->setSelectedFlag(1, 0);
  warnings().clear();
  {
    ArchiveCache cache(*arc);
    catalog->loadSelected(cache);
    EXPECT_EQ(cache.getNbSegs(), 0);
  }
  catalog->restoreSelected(5, -1, 0);
  EXPECT_EQ(desktopMap(), "a@5");
  const std::vector<std::string> said = {"CLIP <untitled> IS MISSING: NOT LOADED.",
                                         "CLIP <untitled> HAS NO STORED FRAMES: NOT LOADED.",
                                         "CLIP <untitled> IS MISSING: NOT RESTORED.",
                                         "CLIP <untitled> HAS NO STORED FRAMES: NOT RESTORED."};
  EXPECT_EQ(warnings(), said);
  catalog->unref();
  lost->unref();
  delete arc;
}
