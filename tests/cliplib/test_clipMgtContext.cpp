// Clip-management contexts over real devices: each device kind opened through its device, the
// open failures raised with their name, the create function called only for a file the
// context made, fast devices closed after an operation, catalogues that cannot be read, and the
// catalogue's display.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>

#include "cliplib/catalogEntry.h"
#include "cliplib/clipMgtContext.h"
#include "cliplib/displayManager.h"
#include "cliplib/fileDevice.h"
#include "manager_fixture.h"

namespace {

class ClipMgtContextTest : public ManagerFixture {
 protected:
  void SetUp() override {
    ManagerFixture::SetUp();
    name().clear();
    nameNull() = false;
    created() = 0;
  }
  void TearDown() override {
    resetDevice(context);
    ManagerFixture::TearDown();
  }
  static std::string& name() {
    static std::string n;
    return n;
  }
  static bool& nameNull() {
    static bool b = false;
    return b;
  }
  static int& created() {
    static int n = 0;
    return n;
  }
  static const char* nameOf(ClipMgtContext&, int a, int b) {
    EXPECT_EQ(a, 0);
    EXPECT_EQ(b, 34);
    return nameNull() ? nullptr : name().c_str();
  }
  static void formatNew(ClipMgtContext& c) {
    ++created();
    VkStatus s = c.archiveManager->format("Made", "Clip Library", "", 0);
    if (!s.success) jumpError("%s", s.message.text());
  }
  ClipMgtContext made(int kind, const std::string& path) {
    ClipMgtContext c;
    c.deviceKind = kind;
    c.getName = nameOf;
    c.onCreate = formatNew;
    name() = path;
    return c;
  }

  ClipMgtContext context;
};

TEST_F(ClipMgtContextTest, EveryKindOpensThroughItsDeviceOrRaisesCannotOpen) {
  struct Case {
    int kind;
    const char* path;  // under the clip directory unless it starts with '/'; null: no name
    int result;
    const char* error;
    int speed;  // of the device opened, 0: none
  };
  const Case cases[] = {
      {ClipMgtContext::KIND_FILE, "", 1, "", 0},
      {ClipMgtContext::KIND_TAPE, nullptr, 1, "", 0},
      {ClipMgtContext::KIND_VTR, "deck", -1, "CANNOT OPEN VTR.", 0},
      {ClipMgtContext::KIND_FILE, "/nowhere/archive", -1, "CANNOT OPEN /nowhere/archive.", 0},
      {ClipMgtContext::KIND_TAPE, "/nowhere/tape", -1, "CANNOT OPEN /nowhere/tape.", 0},
      {ClipMgtContext::KIND_LIBRARY, "/nowhere/x.library", -1, "CANNOT OPEN /nowhere/x.library.", 0},
      {ClipMgtContext::KIND_FILE, "archive", 0, "", 2},
      {ClipMgtContext::KIND_LIBRARY, "a.library", 0, "", 3},
      {ClipMgtContext::KIND_DESKTOP, ".desktop", 0, "", 3},
  };
  for (const Case& c : cases) {
    const std::string path = !c.path ? "" : c.path[0] == '/' || !*c.path ? c.path : clips + "/" + c.path;
    SCOPED_TRACE("kind " + std::to_string(c.kind) + " " + path);
    context = made(c.kind, path);
    nameNull() = c.path == nullptr;
    int result = -1;
    EXPECT_EQ(jumpErrorOf([&] { result = checkDevice(context, 0, 34); }), c.error);
    EXPECT_EQ(result, c.result);
    if (c.speed == 0) {
      EXPECT_EQ(context.device, nullptr);
      EXPECT_EQ(context.archiveManager, nullptr);
      EXPECT_EQ(context.deviceOpen, 0);
    } else {
      ASSERT_NE(context.device, nullptr);
      EXPECT_EQ(context.device->getSpeed(), c.speed);
      EXPECT_STREQ(context.device->getName(), path.c_str());
      ASSERT_NE(context.archiveManager, nullptr);
      EXPECT_EQ(&context.archiveManager->getDevice(), context.device);
      EXPECT_EQ(context.deviceOpen, 1);
    }
    if (auto* lib = dynamic_cast<ClipLibDevice*>(context.device)) {
      EXPECT_EQ(lib->getShieldMode(), c.kind == ClipMgtContext::KIND_DESKTOP) << "the desktop shields its frames";
    }
    resetDevice(context);
  }
}

TEST_F(ClipMgtContextTest, TheCreateFunctionRunsOnlyForAFileTheContextMade) {
  MoVSource* a = video("a", 2, 0);
  const std::string path = clips + "/my.library";
  context = made(ClipMgtContext::KIND_LIBRARY, path);
  ASSERT_EQ(checkCatalog(context), 0);
  EXPECT_EQ(created(), 1);
  ASSERT_NE(context.archiveManager->getCatalog(), nullptr);
  EXPECT_STREQ(context.archiveManager->getCatalog()->getName(), "Made");
  ASSERT_TRUE(context.archiveManager->add(ClipEntry::create(a, nullptr)).success);
  ASSERT_EQ(checkCatalog(context), 0) << "an open context is used as it is";
  EXPECT_EQ(created(), 1);

  // A fast device is closed after the operation, its catalogue written back.
  resetFastDevice(context);
  EXPECT_EQ(context.device, nullptr);
  EXPECT_EQ(context.archiveManager, nullptr);
  EXPECT_EQ(context.deviceOpen, 0);
  ASSERT_EQ(checkCatalog(context), 0);
  EXPECT_EQ(created(), 1) << "the file exists now";
  EXPECT_EQ(names(context.archiveManager->getCatalog()), "a");

  // resetArchive drops the manager only.
  ArchivingDevice* device = context.device;
  resetArchive(context);
  EXPECT_EQ(context.archiveManager, nullptr);
  EXPECT_EQ(context.device, device);
  ASSERT_EQ(checkCatalog(context), 0);
  EXPECT_EQ(names(context.archiveManager->getCatalog()), "a");
}

// A library file of no bytes was made and never formatted (its making was cut short, the
// update beside it perhaps left): it is formatted as a new one and then used. A symbolic link
// to an empty file is no library file of the directory and is not formatted through.
TEST_F(ClipMgtContextTest, AnEmptyLibraryFileIsFormattedLikeANewOne) {
  MoVSource* a = video("a", 2, 0);
  const std::string target = clips + "/target";
  const struct {
    const char* name;
    bool staleUpdate;  // a torn update file beside it
    bool link;         // the library is a symbolic link to an empty file
  } cases[] = {
      {"empty", false, false},
      {"empty with a stale update", true, false},
      {"link to an empty file", false, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string path = clips + "/" + std::string(c.name).substr(0, 5) + std::to_string(c.staleUpdate) +
                             std::to_string(c.link) + ".library";
    if (c.link) {
      std::ofstream(target, std::ios::binary).flush();
      ASSERT_EQ(symlink(target.c_str(), path.c_str()), 0);
    } else {
      const int fd = open(path.c_str(), O_RDWR | O_CREAT | O_EXCL, 0600);
      ASSERT_GE(fd, 0);
      close(fd);
    }
    if (c.staleUpdate) std::ofstream(path + ".update", std::ios::binary) << std::string(2415, 'x');
    created() = 0;
    context = made(ClipMgtContext::KIND_LIBRARY, path);
    if (c.link) {
      EXPECT_EQ(jumpErrorOf([&] { checkCatalog(context); }), "CANNOT OPEN " + path + ".");
      EXPECT_EQ(created(), 0);
      struct stat st;
      ASSERT_EQ(stat(target.c_str(), &st), 0);
      EXPECT_EQ(st.st_size, 0) << "nothing was written through the link";
      resetDevice(context);
      continue;
    }
    int result = -1;
    EXPECT_EQ(jumpErrorOf([&] { result = checkCatalog(context); }), "");
    ASSERT_EQ(result, 0);
    EXPECT_EQ(created(), 1);
    ASSERT_NE(context.archiveManager->getCatalog(), nullptr);
    EXPECT_STREQ(context.archiveManager->getCatalog()->getName(), "Made");
    ASSERT_TRUE(context.archiveManager->add(ClipEntry::create(a, nullptr)).success);
    resetFastDevice(context);
    EXPECT_NE(access((path + ".update").c_str(), F_OK), 0) << "no update is left";
    ASSERT_EQ(checkCatalog(context), 0);
    EXPECT_EQ(created(), 1) << "formatted once";
    EXPECT_EQ(names(context.archiveManager->getCatalog()), "a");
    resetDevice(context);
  }
}

TEST_F(ClipMgtContextTest, ASlowDeviceStaysOpenAndAnUnreadableCatalogueRaisesItsStatus) {
  context = made(ClipMgtContext::KIND_FILE, clips + "/archive");
  ASSERT_EQ(checkDevice(context, 0, 34), 0);
  EXPECT_EQ(created(), 0) << "only libraries and desktops are formatted on creation";
  resetFastDevice(context);
  EXPECT_NE(context.device, nullptr) << "a file device is not fast";
  // The new archive file holds no archive yet: its catalogue cannot be read.
  EXPECT_EQ(jumpErrorOf([&] { checkCatalog(context); }), "COULD NOT OPEN " + clips + "/archive.");
  EXPECT_NE(context.device, nullptr) << "the device stays open until the context is closed";
  resetDevice(context);

  // A library file that exists but holds no archive is not formatted over.
  const std::string junk = clips + "/junk.library";
  FILE* f = fopen(junk.c_str(), "w");
  ASSERT_NE(f, nullptr);
  fputs("not an archive", f);
  fclose(f);
  context = made(ClipMgtContext::KIND_LIBRARY, junk);
  EXPECT_EQ(jumpErrorOf([&] { checkCatalog(context); }), "COULD NOT OPEN " + junk + ".");
  EXPECT_EQ(created(), 0);
}

TEST_F(ClipMgtContextTest, TheDisplayIsAttachedOnceAndItsModeCopied) {
  context = made(ClipMgtContext::KIND_LIBRARY, clips + "/shown.library");
  int mode = 7;
  ASSERT_EQ(checkDisplay(context, mode), 0);
  ASSERT_NE(context.display, nullptr);
  EXPECT_EQ(context.display, context.archiveManager->getCatalog()->getDisplay());
  EXPECT_EQ(mode, context.display->getDisplayMode());
  EXPECT_EQ(context.display->nrefs(), 2) << "the catalogue's and the context's";
  context.display->setDisplayMode(0);
  ASSERT_EQ(checkDisplay(context, mode), 0);
  EXPECT_EQ(mode, 0);
  resetDevice(context);
  EXPECT_EQ(context.display, nullptr);
  EXPECT_EQ(context.device, nullptr);
}

}  // namespace
