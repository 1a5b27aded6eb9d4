// Morph setup files on a 720 x 486 frame with a 2 x 2-patch mesh and keyed channels: the files
// a save writes and the main file against its golden text; save, load and save; the rescale to
// another frame size; damaged setups that must change nothing; the keyword rules of the
// reader; every precision field value through a save and a load; failed saves that keep the
// earlier setup; removal; the proxy a save renders, also with the pen of the pick still down.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <clocale>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <limits>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "base/error.h"
#include "channels/channel.h"
#include "channels/channel_io.h"
#include "platform/irisgl/device.h"
#include "platform/irisgl/internal.h"
#include "tests/warp/morf_edit_fixture.h"
#include "tests/warp/morf_render_fixture.h"
#include "warp/mesh/mesh_file.h"
#include "warp/mesh/mesh_lock.h"
#include "warp/morf_setup.h"
#include "warp/morf_texture.h"
#include "warp/warp.h"
#include "tests/support/unwritable_channel.h"

namespace {

namespace fs = std::filesystem;

std::string Slurp(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}
void Spill(const fs::path& p, const std::string& text) { std::ofstream(p, std::ios::binary) << text; }

// The text with its creation date lines masked.
std::string Masked(std::string text) {
  for (size_t at = text.find("CreationDate "); at != std::string::npos; at = text.find("CreationDate ", at + 1))
    text.replace(at, text.find('\n', at) - at, "CreationDate -");
  return text;
}

// A mesh file with its date and its mesh number (the creation order of the session) masked.
std::string MaskedMesh(const std::string& text) {
  std::string s = Masked(text);
  const size_t at = s.find("\nMesh    ");
  if (at != std::string::npos) s.replace(at, s.find('\n', at + 1) - at, "\nMesh -");
  return s;
}

// Replaces the first line starting with `key` (the whole line), or removes it when `with` is
// empty.
std::string Edit(std::string text, const std::string& key, const std::string& with) {
  const size_t at = text.find("\n" + key);
  if (at == std::string::npos) {
    ADD_FAILURE() << "no line " << key;
    return text;
  }
  const size_t end = text.find('\n', at + 1);
  text.replace(at + 1, end - at, with.empty() ? "" : with + "\n");
  return text;
}

template <class F>
std::string Captured(F&& write) {
  char* buffer = nullptr;
  size_t size = 0;
  FILE* f = open_memstream(&buffer, &size);
  write(f);
  std::fclose(f);
  std::string s(buffer, size);
  std::free(buffer);
  return s;
}

class MorfSetup : public testing::Test {
 protected:
  static void SetUpTestSuite() { screen = new morffix::Screen(false); }
  static void TearDownTestSuite() {
    delete screen;
    screen = nullptr;
  }

  void SetUp() override {
    static int serial = 0;
    cwd = fs::current_path();
    dir = fs::path(ZELKO_TEST_TMP) / ("morf" + std::to_string(++serial));
    fs::remove_all(dir);
    fs::create_directories(dir);
    std::snprintf(MorfDirectory, sizeof MorfDirectory, "%s", dir.c_str());
    morph = std::make_unique<morffix::Morph>(720, 486, false, 2);
    MorfFramesNumeric.Value = 100;
    MorfFrameNumeric = {{1}, {1}, {100}, 1.0f};
    MorfClipSelectValue = 1;
    MorfRecord* r = R();
    r->ClipSelect = 1;
    r->CompColor = 0x80402010u;
    r->ShowMesh[1] = 1;
    r->TexturePrecision = 0.5f;
    r->KernelWidth = 1.5f;
    // Keyed channels of mesh 0 and the dissolve; the meshes as the fixture placed them.
    const MorfMeshChannels& c = r->Anim.Mesh[0];
    for (auto [channel, frame, value] : {std::tuple{c.TranslateX, 1.0f, 10.0f}, std::tuple{c.TranslateX, 20.0f, 30.0f},
                                         std::tuple{c.AxisY, 5.0f, -12.0f}, std::tuple{c.Rotation, 5.0f, 45.0f}}) {
      ChSetValue(channel, value);
      ChKey(channel, frame, 1);
    }
    MorfBackup();
  }
  void TearDown() override {
    morph.reset();
    MorfDirectory[0] = 0;
    MorfClipSelectValue = 0;
    MorfFramesNumeric = {{100}, {1}, {100000}, 1.0f};
    MorfFrameNumeric = {{1}, {1}, {100}, 1.0f};
    // A removal rescans the library, which moves the process into the setup folder: back
    // where the test began before the folder goes.
    fs::current_path(cwd);
    fs::permissions(dir, fs::perms::owner_all);
    fs::remove_all(dir);
  }

  static MorfRecord* R() { return MorfCurrent; }
  std::string Path(const char* name) { return (dir / (std::string(name) + ".morf")).string(); }
  static std::string Mesh(const std::string& path, int k) { return path + ".Mesh" + std::to_string(k); }

  // Everything a load may change: the options as a save writes them (with the date masked),
  // the tree and the copy group, the six meshes, and the frame items.
  static std::string State() {
    MorfRecord* r = R();
    std::string s = Captured([&](FILE* f) {
      ChSaveGroupAscii(f, r->Anim.Root);
      ChSaveGroupAscii(f, r->Anim.Mesh[MorfCopy].Group);
      for (MeshMesh* mesh : r->Meshes) MeshSaveMesh(mesh, f);
    });
    char text[256];
    std::snprintf(text, sizeof text, "frame %d of %d, max %d; ", MorfFrameNumeric.Value, MorfFramesNumeric.Value,
                  MorfFrameNumeric.Max);
    const std::string options = Captured([&](FILE* f) {
      const std::string scratch = std::string(ZELKO_TEST_TMP) + "/state.morf";
      if (MorfSaveSetup(r, scratch.c_str())) {
        const std::string main = Slurp(scratch);
        std::fputs(Masked(main.substr(0, main.find("\nAnim"))).c_str(), f);
      }
    });
    return text + options + Masked(s);
  }
  // Changes to everything a load replaces.
  static void Disturb() {
    MorfRecord* r = R();
    r->Resolution = 7;
    r->CurrentMesh = 2;
    r->CompColor = 0xff00ff00u;
    ChSetValue(r->Anim.Mesh[1].ScaleX, 150);
    ChKey(r->Anim.Mesh[1].ScaleX, 9.0f, 1);
    for (MeshMesh* mesh : r->Meshes) MeshScaleValues(mesh, 1.25f, 0.75f);
    MorfFramesNumeric.Value = 60;
  }
  // The record loaded from the setup at path.
  static int32_t Load(const std::string& path) { return MorfLoadSetup(R(), path.c_str()); }

  static inline morffix::Screen* screen = nullptr;
  fs::path dir, cwd;
  std::unique_ptr<morffix::Morph> morph;
};

TEST_F(MorfSetup, SaveWritesSevenFilesAndTheGoldenText) {
  char path[LibraryPathSize];
  LibraryMakePath(MorfDirectory, MorfExtension, "warp1", path);
  ASSERT_EQ(MorfSaveSetup(R(), path), 1);
  std::vector<std::string> names;
  for (const auto& e : fs::directory_iterator(dir)) names.push_back(e.path().filename().string());
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (std::vector<std::string>{"warp1.morf", "warp1.morf.Mesh0", "warp1.morf.Mesh1", "warp1.morf.Mesh2",
                                             "warp1.morf.Mesh3", "warp1.morf.Mesh4", "warp1.morf.Mesh5"}));
  for (int k = 0; k < MorfMeshCount; ++k)
    // The capture writes its own date, which can fall in the next second.
    EXPECT_EQ(Masked(Slurp(Mesh(path, k))), Masked(Captured([&](FILE* f) { MeshSaveMesh(R()->Meshes[k], f); }))) << k;
  const std::string text = Slurp(path);
  EXPECT_EQ(text.rfind("MorfFileVersion 1.0\nCreationDate ", 0), 0u);
  const fs::path golden = fs::path(ZELKO_SOURCE_DIR) / "tests/warp/data/morf_setup.txt";
  if (std::getenv("ZELKO_UPDATE_GOLDEN")) Spill(golden, Masked(text));
  EXPECT_EQ(Masked(text), Slurp(golden));
}

// Saved, loaded and saved again: the same bytes, also when the program runs in a locale that
// writes a decimal comma.
TEST_F(MorfSetup, SaveLoadSaveGivesTheSameBytes) {
  const std::string a = Path("a"), b = Path("b");
  ASSERT_EQ(MorfSaveSetup(R(), a.c_str()), 1);
  Disturb();
  const std::string old = std::setlocale(LC_ALL, nullptr);
  const bool comma = std::setlocale(LC_ALL, "de_DE.UTF-8") != nullptr;
  ASSERT_EQ(Load(a), 1);
  ASSERT_EQ(MorfSaveSetup(R(), b.c_str()), 1);
  std::setlocale(LC_ALL, old.c_str());
  EXPECT_EQ(Masked(Slurp(b)), Masked(Slurp(a)));
  for (int k = 0; k < MorfMeshCount; ++k) EXPECT_TRUE(MaskedMesh(Slurp(Mesh(b, k))) == MaskedMesh(Slurp(Mesh(a, k)))) << k;
  if (!comma) GTEST_LOG_(INFO) << "no de_DE.UTF-8 locale: the comma case was not run";
}

TEST_F(MorfSetup, RescalesOnlyToAnotherKnownFrameSize) {
  struct Case {
    const char* what;
    int loadW, loadH;
    bool dropSize;
    float kx, ky;
  };
  const Case cases[] = {
      {"film", 2048, 1556, false, 2048.0f / 720.0f, 1556.0f / 486.0f},
      {"same size", 720, 486, false, 1, 1},
      {"no frame size", 2048, 1556, true, 1, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string path = Path(c.what);
    ASSERT_EQ(MorfSaveSetup(R(), path.c_str()), 1);
    if (c.dropSize) Spill(path, Edit(Edit(Slurp(path), "FrameWidth", ""), "FrameHeight", ""));
    std::vector<float> before;
    for (MeshElement* e = R()->Meshes[1]->vertices.Head; e != nullptr; e = e->next) {
      const float* p = static_cast<MeshVertex*>(e)->Point;
      before.insert(before.end(), {p[0], p[1]});
    }
    const morffix::Saved frame;
    FrameWidth = int16_t(c.loadW), FrameHeight = int16_t(c.loadH);
    ASSERT_EQ(Load(path), 1);
    const MorfMeshChannels& ch = R()->Anim.Mesh[0];
    EXPECT_FLOAT_EQ(ChGetInterpolatedValue(ch.TranslateX, 20), 30 * c.kx);
    EXPECT_FLOAT_EQ(ChGetInterpolatedValue(ch.AxisY, 5), -12 * c.ky);
    EXPECT_FLOAT_EQ(ChGetInterpolatedValue(ch.Rotation, 5), 45);
    size_t i = 0;
    for (MeshElement* e = R()->Meshes[1]->vertices.Head; e != nullptr; e = e->next, i += 2) {
      const float* p = static_cast<MeshVertex*>(e)->Point;
      EXPECT_FLOAT_EQ(p[0], before[i] * c.kx);
      EXPECT_FLOAT_EQ(p[1], before[i + 1] * c.ky);
    }
    // Back to the setup as it was saved, for the next case.
    FrameWidth = 720, FrameHeight = 486;
    ASSERT_EQ(Load(path), 1);
  }
}

TEST_F(MorfSetup, ADamagedSetupChangesNothing) {
  struct Case {
    const char* what;
    std::function<void(const std::string&)> damage;
  };
  const Case cases[] = {
      {"no MorfEnd", [](const std::string& p) { Spill(p, Edit(Slurp(p), "MorfEnd", "")); }},
      {"end of file in the channels", [](const std::string& p) { Spill(p, Slurp(p).substr(0, Slurp(p).find("Anim") + 200)); }},
      {"a value that is no number", [](const std::string& p) { Spill(p, Edit(Slurp(p), "Resolution", "Resolution ten")); }},
      {"a mesh index outside the record", [](const std::string& p) { Spill(p, Edit(Slurp(p), "CurrentMesh", "CurrentMesh 9")); }},
      {"a map to no mesh", [](const std::string& p) { Spill(p, Edit(Slurp(p), "MapBackDst", "MapBackDst 6")); }},
      {"a precision below its range", [](const std::string& p) { Spill(p, Edit(Slurp(p), "TexturePrecision", "TexturePrecision 0.0099")); }},
      {"a kernel width above its range", [](const std::string& p) { Spill(p, Edit(Slurp(p), "KernelWidth", "KernelWidth 10.001")); }},
      {"fields 2", [](const std::string& p) { Spill(p, Edit(Slurp(p), "FieldMode", "FieldMode 2")); }},
      {"fields -1", [](const std::string& p) { Spill(p, Edit(Slurp(p), "FieldMode", "FieldMode -1")); }},
      {"interactive fields 2", [](const std::string& p) { Spill(p, Edit(Slurp(p), "FieldInteract", "FieldInteract 2")); }},
      {"interactive fields -1", [](const std::string& p) { Spill(p, Edit(Slurp(p), "FieldInteract", "FieldInteract -1")); }},
      {"a length above its field", [](const std::string& p) { Spill(p, Edit(Slurp(p), "Frames", "Frames 100001")); }},
      {"a missing mesh file", [](const std::string& p) { fs::remove(Mesh(p, 3)); }},
      {"a truncated mesh file", [](const std::string& p) { Spill(Mesh(p, 5), Slurp(Mesh(p, 5)).substr(0, Slurp(Mesh(p, 5)).size() / 2)); }},
      {"a corrupt mesh file", [](const std::string& p) { Spill(Mesh(p, 2), "MeshFileVersion 1.0\nNumPatches -5\n"); }},
      {"no setup", [](const std::string& p) { fs::remove(p); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string path = Path("bad");
    ASSERT_EQ(MorfSaveSetup(R(), path.c_str()), 1);
    c.damage(path);
    Disturb();
    const std::string before = State();
    const int32_t meshes = MeshList.Count;
    EXPECT_EQ(Load(path), 0);
    EXPECT_EQ(State(), before);
    EXPECT_EQ(MeshList.Count, meshes);
  }
}

// A file that opens but holds no whole setup is refused by a numbered report naming it,
// whatever errno earlier work left; a file that does not open keeps its system error.
TEST_F(MorfSetup, AFileThatIsNoSetupIsReportedByNameAndChangesNothing) {
  ErrorRead(ZELKO_SOURCE_PATH("/home/bin/res/error.res"));
  ASSERT_EQ(MorfSaveSetup(R(), Path("nomesh").c_str()), 1);
  fs::remove(Mesh(Path("nomesh"), 3));
  Spill(Path("empty"), "");
  Spill(Path("cut"), "MorfFile");
  struct Case {
    const char* name;
    int errnoBefore;
    int32_t error;
    const char* text;  // the report before the path
  };
  constexpr int32_t NotASetup = 502;
  const char* const notASetup = "MORF : Not a readable setup, nothing was loaded: ";
  const Case cases[] = {
      {"empty", 0, NotASetup, notASetup},   {"empty", ENOENT, NotASetup, notASetup},
      {"cut", 0, NotASetup, notASetup},     {"nomesh", 0, NotASetup, notASetup},
      {"absent", 0, ENOENT, "UNIX : No such file or directory. "},
  };
  Disturb();
  const std::string before = State();
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.name << " errno " << c.errnoBefore);
    char name[LibraryPathSize];
    std::snprintf(name, sizeof name, "%s", c.name);
    ERROR_Buffer[0] = 0;
    errno = c.errnoBefore;
    int32_t error = 0;
    try {
      MorfLoad(name);
    } catch (const ErrorUnwind& e) {
      error = e.number;
    }
    EXPECT_EQ(error, c.error);
    EXPECT_EQ(std::string(ERROR_Buffer), (c.text + Path(c.name)).substr(0, 199));
    EXPECT_EQ(State(), before);
  }
}

// The texture precision as its field sets it (the field over 100) and the kernel width, at the
// ends of their fields and between: a save and a load keep the float the record held.
TEST_F(MorfSetup, PrecisionAndKernelWidthKeepTheirValueToTheEndsOfTheirFields) {
  struct Case {
    int32_t precision;
    float kernel;
  } cases[] = {{1, 0.01f}, {2, 0.02f}, {50, 2.5f}, {100, 10.0f}};
  const std::string path = Path("ends");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.precision);
    R()->TexturePrecision = float(c.precision) / 100.0f;
    R()->KernelWidth = c.kernel;
    ASSERT_EQ(MorfSaveSetup(R(), path.c_str()), 1);
    R()->TexturePrecision = 0.5f;
    R()->KernelWidth = 1.5f;
    ASSERT_EQ(Load(path), 1) << "errno " << errno;
    EXPECT_EQ(R()->TexturePrecision, float(c.precision) / 100.0f);
    EXPECT_EQ(R()->KernelWidth, c.kernel);
  }
}

// Every value of the precision field, set through its action: shown again, saved and loaded
// into a record that held another precision, and its action run again from what is shown. The
// record keeps field / 100 and the field its value at each step; a precision between two field
// values still shows the lower one.
TEST_F(MorfSetup, EveryPrecisionFieldValueComesBackFromTheRecord) {
  const MenuFunctionRecord* row = MorfMenuFunctions;
  while (row->Kind != MENU_END && std::strcmp(row->Name, "MorfTexturePrecision") != 0) ++row;
  ASSERT_TRUE(row->Action);
  // The three fields, put back for the tests that follow.
  struct Kept {
    NumericRecord precision = MorfTexturePrecisionNumeric, xres = MorfTextureXResNumeric,
                  yres = MorfTextureYResNumeric;
    ~Kept() { MorfTexturePrecisionNumeric = precision, MorfTextureXResNumeric = xres, MorfTextureYResNumeric = yres; }
  } kept;
  const std::string path = Path("precision");
  struct Step {
    const char* what;
    std::function<void()> run;
  };
  const Step steps[] = {
      {"shown again", [] { MorfUpdateMenus(); }},
      {"saved and loaded",
       [&] {
         ASSERT_EQ(MorfSaveSetup(R(), path.c_str()), 1);
         R()->TexturePrecision = 0.5f;
         MorfTexturePrecisionNumeric.Value = 50;
         ASSERT_EQ(Load(path), 1);
         MorfUpdateMenus();  // as the load command shows the record
       }},
      {"its action again", [&] { row->Action(0); }},
  };
  std::map<std::string, std::vector<int32_t>> lostField, lostRecord;
  for (int32_t v = 1; v <= 100; ++v) {
    MorfTexturePrecisionNumeric.Value = v;
    row->Action(0);
    const float want = float(v) / 100.0f;
    ASSERT_EQ(R()->TexturePrecision, want) << v;
    const int32_t x = MorfTextureXResNumeric.Value, y = MorfTextureYResNumeric.Value;
    for (const Step& step : steps) {
      step.run();
      if (MorfTexturePrecisionNumeric.Value != v) lostField[step.what].push_back(v);
      if (R()->TexturePrecision != want) lostRecord[step.what].push_back(v);
      EXPECT_EQ(MorfTextureXResNumeric.Value, x) << step.what << " " << v;
      EXPECT_EQ(MorfTextureYResNumeric.Value, y) << step.what << " " << v;
    }
  }
  for (const Step& step : steps) {
    EXPECT_EQ(lostField[step.what], std::vector<int32_t>{}) << "field values lost " << step.what;
    EXPECT_EQ(lostRecord[step.what], std::vector<int32_t>{}) << "record values lost " << step.what;
  }
  for (auto [text, field] : {std::pair{"0.555", 55}, std::pair{"0.5299", 52}, std::pair{"0.999", 99}}) {
    Spill(path, Edit(Slurp(path), "TexturePrecision", std::string("TexturePrecision ") + text));
    ASSERT_EQ(Load(path), 1);
    MorfUpdateMenus();
    EXPECT_EQ(MorfTexturePrecisionNumeric.Value, field) << text;
  }
}

TEST_F(MorfSetup, KeywordRules) {
  struct Case {
    const char* what;
    std::function<std::string(std::string)> edit;
    std::function<void()> before, check;
  };
  const Case cases[] = {
      {"Frames 0 keeps the length and clamps the frame", [](std::string t) { return Edit(t, "Frames", "Frames 0"); },
       [] { MorfFramesNumeric.Value = 60, MorfFrameNumeric.Value = 80; },
       [] {
         EXPECT_EQ(MorfFramesNumeric.Value, 60);
         EXPECT_EQ(MorfFrameNumeric.Max, 60);
         EXPECT_EQ(MorfFrameNumeric.Value, 60);
       }},
      {"Frames 50 lowers the frame", [](std::string t) { return Edit(t, "Frames", "Frames 50"); },
       [] { MorfFrameNumeric.Value = 80, MorfFrameNumeric.Max = 100; },
       [] {
         EXPECT_EQ(MorfFramesNumeric.Value, 50);
         EXPECT_EQ(MorfFrameNumeric.Max, 50);
         EXPECT_EQ(MorfFrameNumeric.Value, 50);
       }},
      {"Frames 100000, the field's maximum, is the length", [](std::string t) { return Edit(t, "Frames", "Frames 100000"); },
       [] {}, [] { EXPECT_EQ(MorfFramesNumeric.Value, 100000); }},
      {"CompColor is red, green, blue, alpha", [](std::string t) { return Edit(t, "CompColor", "CompColor 255 0 0 255"); },
       [] {}, [] { EXPECT_EQ(R()->CompColor, 0xff0000ffu); }},
      {"the input mode chosen wins", [](std::string t) { return Edit(t, "ClipSelect", "ClipSelect 3"); },
       [] { MorfClipSelectValue = 2; }, [] { EXPECT_EQ(R()->ClipSelect, 2); }},
      {"unknown words, Mesh and TotalMeshes are passed over",
       [](std::string t) {
         return Edit(Edit(t, "TotalMeshes", "TotalMeshes 2\nMesh 4\nWobble 3 yes"), "Samples", "Samples 3");
       },
       [] {}, [] { EXPECT_EQ(R()->Samples, 3); }},
      {"a keyword the file lacks keeps its field", [](std::string t) { return Edit(t, "KernelWidth", ""); },
       [] { R()->KernelWidth = 4.5f; }, [] { EXPECT_FLOAT_EQ(R()->KernelWidth, 4.5f); }},
      {"ShowMesh reads six flags", [](std::string t) { return Edit(t, "0 1 0", "1 0 1 1 0 1 "); },
       [] {}, [] { EXPECT_EQ(std::vector<int32_t>(R()->ShowMesh, R()->ShowMesh + 6), (std::vector<int32_t>{1, 0, 1, 1, 0, 1})); }},
  };
  const std::string path = Path("rules");
  ASSERT_EQ(MorfSaveSetup(R(), path.c_str()), 1);
  const std::string text = Slurp(path);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Spill(path, c.edit(text));
    c.before();
    ASSERT_EQ(Load(path), 1);
    c.check();
  }
}

// A save that cannot write or put in place every file leaves the setup saved before as it
// was, with no temporary file behind.
TEST_F(MorfSetup, AFailedSaveKeepsTheEarlierSetup) {
  const std::string path = Path("kept");
  ASSERT_EQ(MorfSaveSetup(R(), path.c_str()), 1);
  std::vector<std::string> before;
  for (int k = -1; k < MorfMeshCount; ++k) before.push_back(Slurp(k < 0 ? path : Mesh(path, k)));
  Disturb();
  // A directory where the fourth mesh's temporary file would go.
  fs::create_directory(Mesh(path, 3) + ".new");
  EXPECT_EQ(MorfSaveSetup(R(), path.c_str()), 0);
  fs::remove(Mesh(path, 3) + ".new");
  if (geteuid() != 0) {
    fs::permissions(dir, fs::perms::owner_read | fs::perms::owner_exec);
    EXPECT_EQ(MorfSaveSetup(R(), path.c_str()), 0);
    fs::permissions(dir, fs::perms::owner_all);
  }
  for (int k = -1; k < MorfMeshCount; ++k) EXPECT_EQ(Slurp(k < 0 ? path : Mesh(path, k)), before[size_t(k + 1)]) << k;
  // A name that refuses its new file part way (the fourth mesh's is a folder), and a first
  // mesh that was missing: the meshes already placed go back to what they were, or away.
  fs::remove(Mesh(path, 0));
  fs::remove(Mesh(path, 3));
  fs::create_directories(fs::path(Mesh(path, 3)) / "held");
  EXPECT_EQ(MorfSaveSetup(R(), path.c_str()), 0);
  EXPECT_FALSE(fs::exists(Mesh(path, 0)));
  EXPECT_TRUE(fs::is_directory(Mesh(path, 3)));
  for (int k : {-1, 1, 2, 4, 5}) EXPECT_EQ(Slurp(k < 0 ? path : Mesh(path, k)), before[size_t(k + 1)]) << k;
  for (const auto& e : fs::directory_iterator(dir)) {
    EXPECT_NE(e.path().extension(), ".new") << e.path();
    EXPECT_NE(e.path().extension(), ".old") << e.path();
  }
}

// A channel holding a number no reader takes cannot be written: the save fails, and the seven
// files saved before, with the channels' keys, stay as they were.
TEST_F(MorfSetup, ASetupWhoseChannelCannotBeWrittenKeepsTheEarlierSetup) {
  const std::string path = Path("kept");
  ChannelStruct* leaf = R()->Anim.Mesh[0].TranslateX;
  ASSERT_EQ(MorfSaveSetup(R(), path.c_str()), 1);
  ChannelStruct* want = ChCopy(leaf);
  std::vector<std::string> before;
  for (int k = -1; k < MorfMeshCount; ++k) before.push_back(Slurp(k < 0 ? path : Mesh(path, k)));
  const std::set<std::string> listed = namesIn(dir);
  spoilKeyValue(ChGetKeyFromIndex(leaf, 1));
  errno = 0;
  EXPECT_EQ(MorfSaveSetup(R(), path.c_str()), 0);
  EXPECT_EQ(errno, EINVAL);
  for (int k = -1; k < MorfMeshCount; ++k) EXPECT_EQ(Slurp(k < 0 ? path : Mesh(path, k)), before[size_t(k + 1)]) << k;
  EXPECT_EQ(namesIn(dir), listed) << "nothing left beside the setup";
  ChClear(leaf);
  ASSERT_EQ(Load(path), 1);
  EXPECT_TRUE(ChCompareChannels(leaf, want)) << "the keys saved before are kept";
  ChDispose(&want);
}

TEST_F(MorfSetup, AMeshNameTooLongIsRefusedBeforeAnyFile) {
  const std::string path = (dir / std::string(LibraryPathSize - 7 - dir.string().size(), 'x')).string();
  ASSERT_GT(path.size() + 7, size_t(LibraryPathSize));
  ErrorRead(ZELKO_SOURCE_PATH("/home/bin/res/error.res"));
  ERROR_Buffer[0] = 0;
  int32_t error = 0;
  try {
    MorfSaveSetup(R(), path.c_str());
  } catch (const ErrorUnwind& e) {
    error = e.number;
  }
  EXPECT_EQ(error, ErrorMorfPathTooLong);
  EXPECT_TRUE(fs::is_empty(dir));
  // The box shows the start of the refused path (it cuts a long text).
  EXPECT_NE(std::string(ERROR_Buffer).find(" : " + path.substr(0, 40)), std::string::npos) << ERROR_Buffer;
}

TEST_F(MorfSetup, RemoveDeletesAllSevenFiles) {
  const std::string path = Path("gone");
  ASSERT_EQ(MorfSaveSetup(R(), path.c_str()), 1);
  Spill(path + ".p", "proxy");
  Spill((dir / "other.morf").string(), "kept");
  Library = &MorfLibraryRemove;
  irisgl::detail::pushEvent(LEFTALTKEY, 1);  // Alt: removed without asking
  char name[LibraryPathSize] = "gone";
  EXPECT_EQ(MorfRemoveSetup(name), 1);
  irisgl::detail::pushEvent(LEFTALTKEY, 0);
  Library = nullptr;
  std::vector<std::string> left;
  for (const auto& e : fs::directory_iterator(dir)) left.push_back(e.path().filename().string());
  EXPECT_EQ(left, std::vector<std::string>{"other.morf"});
}


// The picture a save keeps as the setup's proxy is the frame, whatever the zoom and pan of the
// viewer; the module is back at interaction afterwards.
class MorfSetupProxy : public morfedit::MorfEditFixture {
 protected:
  void SetUp() override {
    Open(720, 486, 3, 1.0f);
    // The frame area centred on the menu's frame centre, as the program places it.
    MenuFrameCenterX = int16_t(FrameBufferX + FrameWidth / 2);
    MenuFrameCenterY = int16_t(FrameBufferY + FrameHeight / 2);
    ViewingSetViewer(MorfViewer);
    front = morffix::Make(FrameWidth, FrameHeight, [](int x, int y, uint8_t* p) {
      p[0] = uint8_t(x * 255 / 719), p[1] = uint8_t(y * 255 / 485), p[2] = 100;
    });
    morffix::Morph::Put(FrameA, front);
    morffix::Morph::Layers(0, 1, 0, 0);
    morffix::Morph::Textured(false);
    morffix::Morph::Dissolve(0);
    R()->DisplayMode = 3;
    MorfTexReset();
    dir = fs::path(ZELKO_TEST_TMP) / "morf_proxy";
    fs::remove_all(dir);
    fs::create_directories(dir);
    std::snprintf(MorfDirectory, sizeof MorfDirectory, "%s", dir.c_str());
  }
  void TearDown() override {
    MorfDirectory[0] = 0;
    fs::remove_all(dir);
    morfedit::MorfEditFixture::TearDown();
  }
  morffix::Picture front;
  fs::path dir;
};

TEST_F(MorfSetupProxy, IsTheFrameWhateverTheViewersZoomAndPan) {
  struct Case {
    float zoom, panX, panY;
  };
  int n = 0;
  for (const Case& k : {Case{1, 0, 0}, Case{2, 0, 0}, Case{0.5f, 0, 0}, Case{1, 100, 50}}) {
    SCOPED_TRACE(testing::Message() << "zoom " << k.zoom << " pan " << k.panX << ", " << k.panY);
    VuSetZoom(k.zoom);
    VuSetPan(k.panX, k.panY);
    ViewingDraw(0);
    std::fill_n(FrameD, FrameBufferSize, uint8_t(0));
    char name[LibraryPathSize];
    std::snprintf(name, sizeof name, "proxy%d", ++n);
    MorfSave(name);
    EXPECT_TRUE(fs::exists(dir / (std::string(name) + ".morf.p")));
    EXPECT_LE(morffix::Worst(FrameD, [&](int x, int y, int c) { return morffix::At(front.data(), x, y, c); }, 2), 1);
    EXPECT_EQ(MorfRendering, 0);
    MorfTexParamRecord interactive;
    MorfTexLayout(MorfTextureXResNumeric.Value, MorfTextureYResNumeric.Value, &interactive);
    EXPECT_EQ(MorfTexParam.Width, interactive.Width);
    EXPECT_EQ(MorfTexParam.Height, interactive.Height);
  }
}

// A save picked from the file list runs on the press, with the pen still down: the proxy waits
// for the release and is the frame, whatever the samples and fields. A press during the render
// stops it, and no proxy is kept.
TEST_F(MorfSetupProxy, WaitsForThePickToBeReleasedAndKeepsNoStoppedRender) {
  struct Case {
    int32_t samples, fields;
    bool pressDuringRender;
  };
  static bool pressed;
  int n = 0;
  for (const Case& c : {Case{1, 0, false}, Case{1, 1, false}, Case{2, 0, false}, Case{2, 1, false}, Case{2, 0, true}}) {
    SCOPED_TRACE(testing::Message() << "samples " << c.samples << " fields " << c.fields << " press "
                                    << c.pressDuringRender);
    R()->Samples = c.samples;
    R()->FieldMode = c.fields;
    // What an earlier render left in the result buffer.
    std::fill_n(FrameD, FrameBufferSize, uint8_t(77));
    ScriptedPen::script.clear();
    for (int i = 0; i < 3; ++i) ScriptedPen::script.push_back({10, 10, 1018});
    pressed = false;
    if (c.pressDuringRender)
      ScriptedPen::beforeRead = [] {
        if (MorfRendering && !pressed) ScriptedPen::script.push_back({10, 10, 1018}), pressed = true;
      };
    char name[LibraryPathSize];
    std::snprintf(name, sizeof name, "held%d", ++n);
    MorfSave(name);
    ScriptedPen::beforeRead = nullptr;
    ScriptedPen::script.clear();
    EXPECT_TRUE(fs::exists(dir / (std::string(name) + ".morf")));
    EXPECT_EQ(fs::exists(dir / (std::string(name) + ".morf.p")), !c.pressDuringRender);
    if (!c.pressDuringRender) {
      EXPECT_LE(morffix::Worst(FrameD, [&](int x, int y, int k) { return morffix::At(front.data(), x, y, k); }, 2), 1);
    }
    EXPECT_EQ(MorfRendering, 0);
  }
}

}  // namespace
