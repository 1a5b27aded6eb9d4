// The OMF interchange layer on its own: media written and read back raw and JPEG, media
// added to an existing file (also where its object ids run out), the descriptor's checks, the
// JPEG tables' checks, every truncation of a small file, and a container value that survives a
// failed rewrite.
#include <gtest/gtest.h>

#include <grp.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <fcntl.h>
#include <unistd.h>

#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "platform/omf/bento.h"
#include "platform/omf/omf.h"

namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<uint8_t>;

// The Annex K tables in zig-zag order and its Huffman tables, as a writer passes them.
const uint16_t Luminance[64] = {16, 11, 12, 14, 12, 10, 16, 14, 13, 14, 18, 17, 16, 19, 24, 40,
                                26, 24, 22, 22, 24, 49, 35, 37, 29, 40, 58, 51, 61, 60, 57, 51,
                                56, 55, 64, 72, 92, 78, 64, 68, 87, 69, 55, 56, 80, 109, 81, 87,
                                95, 98, 103, 104, 103, 62, 77, 113, 121, 112, 100, 120, 92, 101, 103, 99};
const uint8_t DcBits[16] = {0, 1, 5, 1, 1, 1, 1, 1, 1, 0, 0, 0, 0, 0, 0, 0};
const uint8_t DcValues[12] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11};
const uint8_t AcBits[16] = {0, 2, 1, 3, 3, 2, 4, 3, 5, 5, 4, 4, 0, 0, 1, 0x7d};
const uint8_t AcValues[162] = {
    0x01, 0x02, 0x03, 0x00, 0x04, 0x11, 0x05, 0x12, 0x21, 0x31, 0x41, 0x06, 0x13, 0x51, 0x61, 0x07, 0x22, 0x71,
    0x14, 0x32, 0x81, 0x91, 0xa1, 0x08, 0x23, 0x42, 0xb1, 0xc1, 0x15, 0x52, 0xd1, 0xf0, 0x24, 0x33, 0x62, 0x72,
    0x82, 0x09, 0x0a, 0x16, 0x17, 0x18, 0x19, 0x1a, 0x25, 0x26, 0x27, 0x28, 0x29, 0x2a, 0x34, 0x35, 0x36, 0x37,
    0x38, 0x39, 0x3a, 0x43, 0x44, 0x45, 0x46, 0x47, 0x48, 0x49, 0x4a, 0x53, 0x54, 0x55, 0x56, 0x57, 0x58, 0x59,
    0x5a, 0x63, 0x64, 0x65, 0x66, 0x67, 0x68, 0x69, 0x6a, 0x73, 0x74, 0x75, 0x76, 0x77, 0x78, 0x79, 0x7a, 0x83,
    0x84, 0x85, 0x86, 0x87, 0x88, 0x89, 0x8a, 0x92, 0x93, 0x94, 0x95, 0x96, 0x97, 0x98, 0x99, 0x9a, 0xa2, 0xa3,
    0xa4, 0xa5, 0xa6, 0xa7, 0xa8, 0xa9, 0xaa, 0xb2, 0xb3, 0xb4, 0xb5, 0xb6, 0xb7, 0xb8, 0xb9, 0xba, 0xc2, 0xc3,
    0xc4, 0xc5, 0xc6, 0xc7, 0xc8, 0xc9, 0xca, 0xd2, 0xd3, 0xd4, 0xd5, 0xd6, 0xd7, 0xd8, 0xd9, 0xda, 0xe1, 0xe2,
    0xe3, 0xe4, 0xe5, 0xe6, 0xe7, 0xe8, 0xe9, 0xea, 0xf1, 0xf2, 0xf3, 0xf4, 0xf5, 0xf6, 0xf7, 0xf8, 0xf9, 0xfa};

fs::path Scratch(const std::string& name) {
  fs::path d = fs::path(ZELKO_TEST_TMP) / "omf-layer";
  fs::create_directories(d);
  return d / name;
}

Bytes ReadBytes(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return Bytes((std::istreambuf_iterator<char>(in)), {});
}

void WriteBytes(const fs::path& p, const Bytes& b) {
  std::ofstream out(p, std::ios::binary);
  out.write(reinterpret_cast<const char*>(b.data()), std::streamsize(b.size()));
}

Bytes Picture(int w, int h, int seed) {
  Bytes p(size_t(w) * h * 3);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      uint8_t* q = &p[(size_t(y) * w + x) * 3];
      q[0] = uint8_t(100 + 80 * std::sin((x + seed) / 11.0));
      q[1] = uint8_t(60 + y + seed);
      q[2] = uint8_t(30 + x / 2);
    }
  return p;
}

void SetTables(omfHdl_t f) {
  for (int32_t c : {0, 1}) ASSERT_EQ(omfSetJPEGComprTables(f, c, Luminance, DcBits, DcValues, AcBits, AcValues), 0);
}

omfMediaDesc Desc(int16_t w, int16_t h, int32_t layout, int32_t compression, const char* name) {
  omfMediaDesc d;
  d.kind = 1;
  d.layout = layout;
  d.width = w;
  d.height = h;
  d.sampleRate = 29.97;
  d.compression = compression;
  d.avrCode = 7;
  d.name = const_cast<char*>(name);
  d.fileName = const_cast<char*>("/somewhere/file.omf");
  return d;
}

// Writes `frames` pictures of w x h into a new file at `path`, raw or JPEG.
void Write(const fs::path& path, int w, int h, int frames, bool jpeg, const char* name) {
  fs::remove(path);
  omfHdl_t f = omfCreateFile(path.c_str());
  ASSERT_TRUE(f != nullptr) << omfGetErrorString(omfGetErrorCode());
  const omfMediaDesc d = Desc(int16_t(w), int16_t(h), omfLayoutFullFrame, jpeg ? omfCompressionJPEG : 0, name);
  omfMediaHdl_t media = 0;
  ASSERT_EQ(omfSetMediaDesc(&media, f, omfKindVideo, &d, 0), 0);
  EXPECT_EQ(media, 1);
  omfSoftwareCodec(f, 1);
  if (jpeg) SetTables(f);
  for (int i = 0; i < frames; ++i) {
    const Bytes p = Picture(w, h, i);
    ASSERT_EQ(omfWriteSamples(f, 1, p.data(), int32_t(p.size())), 0) << omfGetErrorString(omfGetErrorCode());
  }
  ASSERT_EQ(omfCloseFile(f), 0);
}

// The name of the file's n-th media (from 1), which the later reads then read.
std::string MediaName(omfHdl_t f, int32_t n) {
  char name[32];
  omfMediaDesc got;
  got.name = name;
  got.nameSize = sizeof name;
  int32_t kind = 0;
  return omfGetNthMediaDesc(f, n, &kind, &got) == 0 ? name : "(none)";
}

TEST(OMFLayer, RawAndJpegMediaReadBackWithTheirDescriptors) {
  for (bool jpeg : {false, true}) {
    SCOPED_TRACE(jpeg);
    const fs::path path = Scratch(jpeg ? "jpeg.omf" : "raw.omf");
    Write(path, 48, 32, 3, jpeg, "clip name");
    omfHdl_t f = omfOpenFile(path.c_str());
    ASSERT_TRUE(f != nullptr) << omfGetErrorString(omfGetErrorCode());
    ASSERT_EQ(omfGetNumMediaObjects(f), 1);
    char name[5];
    omfMediaDesc d;
    d.name = name;
    d.nameSize = sizeof name;
    int32_t kind = 0;
    ASSERT_EQ(omfGetNthMediaDesc(f, 1, &kind, &d), 0);
    EXPECT_EQ(kind, omfKindVideo);
    EXPECT_STREQ(name, "clip");  // cut to the buffer
    EXPECT_EQ(d.width, 48);
    EXPECT_EQ(d.height, 32);
    EXPECT_EQ(d.layout, omfLayoutFullFrame);
    EXPECT_DOUBLE_EQ(d.sampleRate, 29.97);
    EXPECT_EQ(d.compression, jpeg ? omfCompressionJPEG : omfCompressionNone);
    EXPECT_EQ(d.avrCode, 7);
    EXPECT_EQ(omfGetNumSamples(f), 3);
    omfSoftwareCodec(f, 1);
    Bytes got(48 * 32 * 3);
    int32_t read = 0;
    ASSERT_EQ(omfSetFrameNumber(f, 3), 0);
    ASSERT_EQ(omfReadSamples(f, 1, got.data(), int32_t(got.size()), &read), 0);
    EXPECT_EQ(read, 48 * 32 * 3);
    const Bytes want = Picture(48, 32, 2);
    if (!jpeg) {
      EXPECT_EQ(got, want);
    } else {
      double err = 0;
      for (size_t i = 0; i < got.size(); ++i) err += (got[i] - want[i]) * double(got[i] - want[i]);
      EXPECT_GT(10 * std::log10(255.0 * 255.0 / (err / double(got.size()))), 30.0);
    }
    EXPECT_EQ(omfSetFrameNumber(f, 0), OMF_ERR_FRAME);
    EXPECT_EQ(omfSetFrameNumber(f, 4), OMF_ERR_FRAME);
    EXPECT_EQ(omfReadSamples(f, 1, got.data(), 100, &read), OMF_ERR_BUFFER);
    EXPECT_EQ(omfGetNthMediaDesc(f, 2, &kind, &d), OMF_ERR_NO_MEDIA);
    EXPECT_EQ(omfWriteSamples(f, 1, got.data(), int32_t(got.size())), OMF_ERR_NO_MEDIA);
    EXPECT_EQ(omfCloseFile(f), 0);
  }
}

TEST(OMFLayer, ModifyAddsMediaAndKeepsTheFirst) {
  const fs::path path = Scratch("two.omf");
  Write(path, 16, 8, 2, false, "first");
  omfHdl_t f = omfModifyFile(path.c_str());
  ASSERT_TRUE(f != nullptr);
  const omfMediaDesc d = Desc(8, 4, omfLayoutTwoFields, 0, "second");
  ASSERT_EQ(omfSetMediaDesc(nullptr, f, omfKindVideo, &d, 0), 0);
  const Bytes p = Picture(8, 8, 5);  // two fields of 4 lines
  ASSERT_EQ(omfWriteSamples(f, 1, p.data(), int32_t(p.size())), 0);
  ASSERT_EQ(omfCloseFile(f), 0);
  f = omfOpenFile(path.c_str());
  ASSERT_TRUE(f != nullptr);
  ASSERT_EQ(omfGetNumMediaObjects(f), 2);
  char name[32];
  omfMediaDesc got;
  got.name = name;
  got.nameSize = sizeof name;
  int32_t kind = 0;
  ASSERT_EQ(omfGetNthMediaDesc(f, 1, &kind, &got), 0);
  EXPECT_STREQ(name, "first");
  EXPECT_EQ(omfGetNumSamples(f), 2);
  Bytes b(16 * 8 * 3);
  int32_t read = 0;
  ASSERT_EQ(omfReadSamples(f, 1, b.data(), int32_t(b.size()), &read), 0);
  EXPECT_EQ(b, Picture(16, 8, 0));
  ASSERT_EQ(omfGetNthMediaDesc(f, 2, &kind, &got), 0);
  EXPECT_STREQ(name, "second");
  EXPECT_EQ(got.layout, omfLayoutTwoFields);
  Bytes c(8 * 8 * 3);
  ASSERT_EQ(omfReadSamples(f, 1, c.data(), int32_t(c.size()), &read), 0);
  EXPECT_EQ(c, p);
  omfCloseFile(f);
}

// A file replaced by a new one keeps its permissions, as a file rewritten in place would.
TEST(OMFLayer, AReplacedFileKeepsItsPermissions) {
  for (mode_t mode : {mode_t(0644), mode_t(0600), mode_t(0604)}) {
    SCOPED_TRACE(mode);
    const fs::path path = Scratch("replaced.omf");
    Write(path, 16, 8, 2, false, "old");
    ASSERT_EQ(chmod(path.c_str(), mode), 0);
    omfHdl_t f = omfCreateFile(path.c_str());
    ASSERT_TRUE(f != nullptr) << omfGetErrorString(omfGetErrorCode());
    const omfMediaDesc d = Desc(16, 8, omfLayoutFullFrame, 0, "new");
    ASSERT_EQ(omfSetMediaDesc(nullptr, f, omfKindVideo, &d, 0), 0);
    const Bytes p = Picture(16, 8, 0);
    ASSERT_EQ(omfWriteSamples(f, 1, p.data(), int32_t(p.size())), 0);
    ASSERT_EQ(omfCloseFile(f), 0);
    struct stat st;
    ASSERT_EQ(stat(path.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, mode);
    f = omfOpenFile(path.c_str());
    ASSERT_TRUE(f != nullptr);
    ASSERT_EQ(omfGetNumMediaObjects(f), 1);
    EXPECT_EQ(MediaName(f, 1), "new");
    EXPECT_EQ(omfGetNumSamples(f), 1);
    EXPECT_EQ(omfCloseFile(f), 0);
  }
}

// A shared file replaced by another user keeps its group where the writer may give it (the
// owner, or a member of the group who cannot give the owner), as a file rewritten in place did.
// Needs root, to act as those users.
TEST(OMFLayer, AReplacedSharedFileKeepsItsGroup) {
  if (geteuid() != 0) GTEST_SKIP() << "acting as other users needs root";
  constexpr uid_t Owner = 4001, Member = 4002;
  constexpr gid_t Shared = 4100;
  for (uid_t writer : {Owner, Member}) {
    SCOPED_TRACE(writer);
    const fs::path dir = Scratch("shared");
    fs::create_directories(dir);
    ASSERT_EQ(chmod(dir.c_str(), 0777), 0);
    const fs::path path = dir / "shared.omf";
    Write(path, 16, 8, 1, false, "old");
    ASSERT_EQ(chown(path.c_str(), Owner, Shared), 0);
    ASSERT_EQ(chmod(path.c_str(), 0660), 0);
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      const gid_t groups[] = {Shared};
      if (chdir(dir.c_str()) != 0 || setgroups(1, groups) != 0 || setgid(writer) != 0 || setuid(writer) != 0)
        _exit(10);
      omfHdl_t f = omfCreateFile("shared.omf");
      if (!f) _exit(11);
      const omfMediaDesc d = Desc(16, 8, omfLayoutFullFrame, 0, "new");
      const Bytes p = Picture(16, 8, 0);
      if (omfSetMediaDesc(nullptr, f, omfKindVideo, &d, 0) != 0 ||
          omfWriteSamples(f, 1, p.data(), int32_t(p.size())) != 0)
        _exit(12);
      _exit(omfCloseFile(f) == 0 ? 0 : 13);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    ASSERT_EQ(WEXITSTATUS(status), 0);
    struct stat st;
    ASSERT_EQ(stat(path.c_str(), &st), 0);
    EXPECT_EQ(st.st_gid, Shared) << "the group the file was shared through";
    EXPECT_EQ(st.st_mode & 07777, 0660u);
    fs::remove_all(dir);
  }
}

// Object ids are 32-bit and come from the file: adding media to a file whose ids reach the top
// of the range either fits below it or is refused, and a refused addition leaves the file as it
// was, never with an object 0 or a new media merged into an object the file holds. A property
// or type name the file does not hold yet takes an id as well, on adding a media or on
// completing it.
TEST(OMFLayer, AddingMediaNeverWrapsOrReusesAnObjectId) {
  const uint32_t keep = 0x20000;  // a property of the objects put into the file
  struct Case {
    const char* what;
    bool held;                  // the file holds one raw media, else none
    std::vector<uint32_t> ids;  // objects put into the file
    std::vector<bool> jpeg;     // the media added, raw or JPEG, in order
    size_t declared;            // how many of them are declared; the next, if any, is refused
    bool adds;                  // the close keeps them all, else the file as it was
  };
  const Case cases[] = {
      {"two ids left", true, {0xFFFFFFFDu}, {false}, 1, true},
      {"one id left", true, {0xFFFFFFFEu}, {false}, 0, false},
      {"the next but one is taken", true, {0xFFFFFFFDu, 0xFFFFFFFFu}, {false}, 0, false},
      {"two ids left and no id for the descriptor's name", false, {0xFFFFFFFDu}, {false}, 0, false},
      {"two ids left and no id for the frame index's name on close", true, {0xFFFFFFFDu}, {true}, 1, false},
      {"two ids left and no id for the frame index's name on the next media", true, {0xFFFFFFFDu}, {true, false}, 1,
       false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const fs::path path = Scratch("high-ids.omf");
    if (c.held) {
      Write(path, 4, 2, 1, false, "first");
    } else {
      fs::remove(path);
      omfHdl_t f = omfCreateFile(path.c_str());
      ASSERT_TRUE(f != nullptr) << omfGetErrorString(omfGetErrorCode());
      ASSERT_EQ(omfCloseFile(f), 0);
    }
    {
      bento::Container b;
      std::string error;
      ASSERT_TRUE(b.read(open(path.c_str(), O_RDWR | O_CLOEXEC), error)) << error;
      b.allowWriting();
      for (uint32_t id : c.ids) ASSERT_TRUE(b.setValue(id, keep, bento::TypeUInt32, "keep", 4));
      ASSERT_TRUE(b.close(error)) << error;
    }
    const Bytes before = ReadBytes(path);
    omfHdl_t f = omfModifyFile(path.c_str());
    ASSERT_TRUE(f != nullptr) << omfGetErrorString(omfGetErrorCode());
    omfSoftwareCodec(f, 1);
    SetTables(f);
    const Bytes p = Picture(4, 2, 1);
    for (size_t i = 0; i < c.jpeg.size(); ++i) {
      const omfMediaDesc d = Desc(4, 2, omfLayoutFullFrame, c.jpeg[i] ? omfCompressionJPEG : 0, "second");
      if (i < c.declared) {
        ASSERT_EQ(omfSetMediaDesc(nullptr, f, omfKindVideo, &d, 0), 0) << i;
        ASSERT_EQ(omfWriteSamples(f, 1, p.data(), int32_t(p.size())), 0) << i;
      } else {
        EXPECT_EQ(omfSetMediaDesc(nullptr, f, omfKindVideo, &d, 0), OMF_ERR_WRITE) << i;
      }
    }
    EXPECT_EQ(omfCloseFile(f), c.adds ? 0 : OMF_ERR_WRITE);
    if (!c.adds) {
      EXPECT_TRUE(ReadBytes(path) == before) << "the file changed";
    }
    f = omfOpenFile(path.c_str());
    EXPECT_TRUE(f != nullptr) << omfGetErrorString(omfGetErrorCode());
    if (!f) continue;
    EXPECT_EQ(omfGetNumMediaObjects(f), int32_t((c.held ? 1 : 0) + (c.adds ? c.declared : 0)));
    omfMediaDesc got;
    int32_t kind = 0;
    for (int32_t n = 1; n <= omfGetNumMediaObjects(f); ++n)
      EXPECT_EQ(omfGetNthMediaDesc(f, n, &kind, &got), 0) << n << ": " << omfGetErrorString(omfGetErrorCode());
    omfCloseFile(f);
    // The objects put in hold their one property still.
    bento::Container b;
    std::string error;
    ASSERT_TRUE(b.read(open(path.c_str(), O_RDONLY | O_CLOEXEC), error)) << error;
    for (uint32_t id : c.ids) {
      const bento::Object* o = b.object(id);
      ASSERT_TRUE(o != nullptr) << std::hex << id;
      EXPECT_EQ(o->properties.size(), 1u) << std::hex << id;
    }
    b.close(error);
  }
}

TEST(OMFLayer, AFailedRewriteKeepsTheValueBefore) {
  const fs::path path = Scratch("value.bento");
  fs::remove(path);
  bento::Container c;
  std::string error;
  ASSERT_TRUE(c.create(open(path.c_str(), O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, 0600), error)) << error;
  const uint32_t object = c.newObject(), property = c.newObject();
  ASSERT_TRUE(c.setValue(object, property, bento::TypeUInt32, "abcd", 4));
  // From here on the container's descriptor reads only, so every write fails.
  const int readOnly = open(path.c_str(), O_RDONLY | O_CLOEXEC);
  ASSERT_GE(readOnly, 0);
  ASSERT_EQ(dup2(readOnly, c.fd()), c.fd());
  close(readOnly);
  for (const size_t n : {size_t(4), size_t(9)}) {
    SCOPED_TRACE(n);
    EXPECT_FALSE(c.setValue(object, property, bento::TypeUInt32, "efghijklm", n));
    const bento::Value* v = c.value(object, property);
    ASSERT_TRUE(v != nullptr);
    ASSERT_EQ(v->size, 4u);
    char back[4] = {};
    ASSERT_TRUE(c.readValue(*v, 0, back, 4));
    EXPECT_EQ(std::string(back, 4), "abcd");
  }
  EXPECT_FALSE(c.close(error));
}

TEST(OMFLayer, UnusableDescriptorsAndTablesAreRefused) {
  const fs::path path = Scratch("refused.omf");
  fs::remove(path);
  omfHdl_t f = omfCreateFile(path.c_str());
  ASSERT_TRUE(f != nullptr);
  struct Case {
    const char* what;
    omfMediaDesc desc;
  };
  std::vector<Case> cases;
  cases.push_back({"zero width", Desc(0, 8, omfLayoutFullFrame, 0, "")});
  cases.push_back({"layout 4", Desc(8, 8, 4, 0, "")});
  cases.push_back({"compression 2", Desc(8, 8, omfLayoutFullFrame, 2, "")});
  cases.push_back({"16 bits", Desc(8, 8, omfLayoutFullFrame, 0, "")});
  cases.back().desc.bitsPerPixel = 16;
  for (const Case& c : cases) EXPECT_EQ(omfSetMediaDesc(nullptr, f, omfKindVideo, &c.desc, 0), OMF_ERR_DESC) << c.what;
  const omfMediaDesc jpeg = Desc(16, 16, omfLayoutFullFrame, omfCompressionJPEG, "");
  ASSERT_EQ(omfSetMediaDesc(nullptr, f, omfKindVideo, &jpeg, 0), 0);
  omfSoftwareCodec(f, 1);
  const Bytes p = Picture(16, 16, 0);
  EXPECT_EQ(omfWriteSamples(f, 1, p.data(), int32_t(p.size())), OMF_ERR_TABLES);  // no tables yet
  uint16_t zero[64];
  std::memcpy(zero, Luminance, sizeof zero);
  zero[5] = 0;
  EXPECT_EQ(omfSetJPEGComprTables(f, 0, zero, DcBits, DcValues, AcBits, AcValues), OMF_ERR_TABLES);
  uint8_t tooMany[16] = {3, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};  // three 1-bit codes
  EXPECT_EQ(omfSetJPEGComprTables(f, 0, Luminance, tooMany, DcValues, AcBits, AcValues), OMF_ERR_TABLES);
  EXPECT_EQ(omfSetJPEGComprTables(f, 2, Luminance, DcBits, DcValues, AcBits, AcValues), OMF_ERR_TABLES);
  SetTables(f);
  EXPECT_EQ(omfWriteSamples(f, 1, p.data(), 10), OMF_ERR_BUFFER);
  EXPECT_EQ(omfWriteSamples(f, 1, p.data(), int32_t(p.size())), 0);
  EXPECT_EQ(omfCloseFile(f), 0);
  EXPECT_STRNE(omfGetErrorString(OMF_ERR_JPEG_SCALE), "unknown error");
}

TEST(OMFLayer, EveryTruncationAndForeignFileIsRefusedOnOpen) {
  const fs::path path = Scratch("small.omf"), cut = Scratch("cut.omf");
  Write(path, 4, 2, 2, false, "small");
  const Bytes bytes = ReadBytes(path);
  for (size_t n = 0; n < bytes.size(); ++n) {
    WriteBytes(cut, Bytes(bytes.begin(), bytes.begin() + long(n)));
    omfHdl_t f = omfOpenFile(cut.c_str());
    EXPECT_TRUE(f == nullptr) << n;
    if (f) omfCloseFile(f);
    EXPECT_TRUE(omfGetErrorCode() == OMF_ERR_NOT_CONTAINER || omfGetErrorCode() == OMF_ERR_BAD_TOC ||
                omfGetErrorCode() == OMF_ERR_OPEN)
        << n << ": " << omfGetErrorString(omfGetErrorCode());
  }
  EXPECT_TRUE(omfOpenFile(Scratch("missing.omf").c_str()) == nullptr);
  EXPECT_EQ(omfGetErrorCode(), OMF_ERR_OPEN);
  EXPECT_TRUE(omfOpenFile(fs::path(ZELKO_TEST_TMP).c_str()) == nullptr);  // a folder
  // Creating a file that exists replaces it.
  Write(path, 4, 2, 1, false, "again");
  omfHdl_t f = omfOpenFile(path.c_str());
  ASSERT_TRUE(f != nullptr);
  omfMediaDesc d;
  int32_t kind = 0;
  ASSERT_EQ(omfGetNthMediaDesc(f, 1, &kind, &d), 0);
  EXPECT_EQ(omfGetNumSamples(f), 1);
  omfCloseFile(f);
}

}  // namespace
