// The clip servers over real clips on the desktop and two real clip libraries in the scratch
// clip directory, reached through a library context whose name function follows the current
// library index: finds by name and identity as one table, the index and the device afterwards,
// look-ups, and clip pointers read from a stored montage resolving to live clips.
#include "cliplib/clipMgtContext.h"
#include "cliplib/clipServer.h"
#include "manager_fixture.h"

namespace {

class ClipServerTest : public ManagerFixture {
 protected:
  void SetUp() override {
    ManagerFixture::SetUp();
    paths() = {clips + "/lib0.library", clips + "/lib1.library"};
    opened().clear();
    context.deviceKind = ClipMgtContext::KIND_LIBRARY;
    context.getName = [](ClipMgtContext&, int, int) {
      opened().push_back(std::to_string(current) + ":" + hidden());
      return paths()[size_t(current)].c_str();
    };
    context.onCreate = [](ClipMgtContext& c) { ASSERT_TRUE(c.archiveManager->format("Lib", "Clip Library", "", 0).success); };
    nbLibraries = 2;
    current = 0;
    partition = std::make_unique<PartitionClipServer>(context, nbLibraries, current);
    MoClipPointer::setServer(partition.get());
    MoClip::setServer(partition.get());
  }
  void TearDown() override {
    resetDevice(context);
    clearDesktop();
    partition->unregisterAll();
    MoClipPointer::setServer(&server);
    MoClip::setServer(&server);
    ManagerFixture::TearDown();
  }
  static std::vector<std::string>& paths() {
    static std::vector<std::string> p;
    return p;
  }
  // Each library opened, as "index:what reel 18 holds then".
  static std::vector<std::string>& opened() {
    static std::vector<std::string> o;
    return o;
  }
  // Saves the clip into library `index` and deletes it from the desktop: it lives in the library.
  void store(int index, MoClip* clip) {
    current = index;
    ASSERT_EQ(checkCatalog(context), 0);
    ASSERT_TRUE(context.archiveManager->add(ClipEntry::create(clip, nullptr)).success);
    resetFastDevice(context);
    short reel = -1, position = -1;
    ASSERT_NE(clip->getClipStructPtr(&reel, &position), nullptr);
    ClipDelete(reel, position);
  }
  static std::string hidden() {
    std::string s;
    for (int16_t c = 0; c < Reel[ReelHidden].ClipCount; ++c)
      s += std::string(s.empty() ? "" : " ") + Clip[ReelHidden][c]->Name;
    return s;
  }
  static void clearHidden() {
    while (Reel[ReelHidden].ClipCount) ClipDelete(ReelHidden, int16_t(Reel[ReelHidden].ClipCount - 1));
  }

  ClipMgtContext context;
  int nbLibraries = 0;
  static inline int current = 0;
  std::unique_ptr<PartitionClipServer> partition;
};

TEST_F(ClipServerTest, FindsOnTheDesktopFirstThenTheBestEntryOfEveryLibrary) {
  MoVSource* desk = video("D", 1, 0);
  const PbUId deskId = desk->who();
  // lib0: an older N, a D and a clip only there; lib1: a newer N.
  MoVSource* n0 = video("N", 2, 1, 1000);
  MoVSource* d0 = video("D", 1, 1, 500);
  MoVSource* n1 = video("N", 3, 2, 2000);
  const PbUId n0Id = n0->who(), n1Id = n1->who();
  store(0, n0);
  store(0, d0);
  store(1, n1);
  partition->unregisterAll();
  ASSERT_EQ(hidden(), "");

  struct Case {
    const char* what;
    PbUId id;
    const char* name;
    const char* foundName;  // null: nothing
    int32_t foundFrames;
    std::vector<std::string> librariesOpened;
    const char* onReel18;  // afterwards: every candidate restored, the ones that lost too
  };
  const Case cases[] = {
      {"a desktop name before any library", n0Id, "D", "D", 1, {}, ""},
      {"an identity on the desktop without a name", deskId, nullptr, "D", 1, {}, ""},
      {"an invalid identity searches every library", PbUId(0), nullptr, nullptr, 0, {"0:", "1:"}, ""},
      {"the newer of two entries of one name, both restored", PbUId(0), "N", "N", 3, {"0:", "1:N"}, "N N"},
      {"a matching identity ends the search", n0Id, "N", "N", 2, {"0:"}, "N"},
      {"an identity alone", n1Id, nullptr, "N", 3, {"0:", "1:"}, "N"},
      {"a name found nowhere", PbUId(0), "none", nullptr, 0, {"0:", "1:"}, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    clearHidden();
    partition->unregisterAll();
    opened().clear();
    current = 1;
    MoClip* found = partition->find(c.id, c.name);
    if (!c.foundName) {
      EXPECT_EQ(found, nullptr);
    } else {
      ASSERT_NE(found, nullptr);
      EXPECT_STREQ(found->getName(0), c.foundName);
      EXPECT_EQ(found->GetLength(), c.foundFrames);
      EXPECT_EQ(partition->PoServer<MoClip>::lookup(found->who()), found) << "registered with the server";
    }
    EXPECT_EQ(opened(), c.librariesOpened);
    EXPECT_EQ(hidden(), c.onReel18);
    EXPECT_EQ(current, 1) << "the current library is put back";
    EXPECT_EQ(context.device, nullptr) << "the library device is closed";
  }
  EXPECT_EQ(partition->find(deskId, "D"), desk);
  EXPECT_EQ(partition->lookup(deskId), desk);
  EXPECT_EQ(partition->lookup(PbUId()), nullptr) << "an identity neither registered nor on the desktop";
  EXPECT_EQ(ClipServer().find(deskId, "D"), nullptr);
  EXPECT_EQ(ClipServer().lookup(deskId), nullptr);
}

TEST_F(ClipServerTest, TheDesktopServerSearchesEveryReelInOrder) {
  MoVSource* first = video("X", 1, 2);
  MoVSource* second = video("X", 1, 5);
  DesktopClipServer desktop;
  EXPECT_EQ(desktop.find(PbUId(0), "X"), first) << "the first clip of that name";
  EXPECT_EQ(desktop.find(second->who(), nullptr), second);
  EXPECT_EQ(desktop.find(second->who(), ""), second) << "an empty name searches by identity";
  EXPECT_EQ(desktop.find(PbUId(0), nullptr), nullptr);
  EXPECT_EQ(desktop.lookup(first->who()), first);
  EXPECT_EQ(desktop.lookup(PbUId()), nullptr);
  EXPECT_EQ(desktop.PoServer<MoClip>::lookup(first->who()), nullptr) << "the desktop server keeps no registry";
}

// A library that cannot be read ends the search with its error, the index left at it; the
// best entry found before it lets its clip go, so reel 18 can be cleared as after any search.
TEST_F(ClipServerTest, AnUnreadableLibraryEndsTheSearchWithoutHoldingTheBestEntry) {
  store(0, video("N", 2, 1, 1000));
  {
    FILE* f = fopen(paths()[1].c_str(), "w");
    ASSERT_NE(f, nullptr);
    fputs("not a clip library", f);
    fclose(f);
  }
  partition->unregisterAll();
  clearHidden();
  current = 0;
  EXPECT_THROW(partition->find(PbUId(0), "N"), ErrorUnwind);
  EXPECT_EQ(current, 1) << "left at the library that could not be read";
  EXPECT_EQ(hidden(), "N") << "the candidate of the first library was restored";
  resetDevice(context);
  partition->unregisterAll();
  for (int tries = 0; tries < 3 && Reel[ReelHidden].ClipCount; ++tries)
    ClipDelete(ReelHidden, int16_t(Reel[ReelHidden].ClipCount - 1));
  EXPECT_EQ(hidden(), "") << "the restored clip is deleted like any other";
  // Else the leaked hold is dropped here, so that the teardown can clear the desktop.
  if (Reel[ReelHidden].ClipCount) {
    Clip[ReelHidden][0]->SoftClip->unrefNoDelete();
    clearHidden();
  }
}

// A montage stored in a library and read back: its input pointers resolve through the
// installed partition server to the live clips of those identities.
TEST_F(ClipServerTest, AStoredMontagesInputsResolveToTheLiveClips) {
  MoVSource* a = video("a", 2, 3);
  MoVSource* b = video("b", 1, 3);
  MoMontage* m = montage(a, b, 4);
  const PbUId montageId = m->who();
  store(0, m);
  partition->unregisterAll();
  ASSERT_EQ(partition->lookup(a->who()), a) << "from the desktop";

  current = 0;
  ASSERT_EQ(checkCatalog(context), 0);
  CatalogEntry* catalog = context.archiveManager->getCatalog();
  ASSERT_EQ(catalog->getNbEntries(), 1);
  MoClip* read = static_cast<ClipEntry*>(catalog->getEntry(0))->getClip();
  ASSERT_NE(read, nullptr);
  EXPECT_TRUE(read->who() == montageId);
  ASSERT_EQ(read->GetNumberInputClips(), 2);
  MoClipPointer first = read->GetInputClip(0);
  MoClipPointer second = read->GetInputClip(1);
  EXPECT_EQ(static_cast<MoClip*>(first), a);
  EXPECT_EQ(static_cast<MoClip*>(second), b);
  resetFastDevice(context);
}

}  // namespace
