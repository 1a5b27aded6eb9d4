/*
 * Checks the helpers between the image library and the rest of the program: numbered file names,
 * resize rectangles, error numbers and unpacking of compressed pictures. The naming tests follow
 * one path, from a picture's name to a printf-style pattern with one integer conversion, and from
 * that pattern and a number back to a name. Failures come in two forms: the pattern functions
 * return an error number, while ImageIMError and UnCompress throw ErrorUnwind. The unpacking tests
 * share one temporary file, which the next unpacking replaces and AppleUnInit removes.
 */
#include "imagefiles/image.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <csignal>
#include <cstring>
#include <fstream>
#include <array>
#include <functional>
#include <string>

#include "imagefiles/apple.h"
#include "base/error.h"

namespace {

const std::string Tmp = ZELKO_TEST_TMP;

// Turns a thrown error into its number, with 0 for a normal return. Exceptions of other types pass
// through and fail the test.
int errorOf(const std::function<void()>& f) {
  try {
    f();
  } catch (const ErrorUnwind& e) {
    return e.number;
  }
  return 0;
}

TEST(ImageSequencePattern, DerivesPatternStartAndRun) {
  struct Case {
    const char* name;
    const char* ext;
    const char* pattern;
    // The number read from the name and the positions of its first and last digit, both inclusive:
    // in "shot.0012" the digits are characters 5 to 8. The last run of digits counts, so "r2d2_"
    // varies its second 2. A leading zero fixes the width, giving %04d; without one, as in "f10",
    // it is plain %d.
    int32_t start, first, last;
  } cases[] = {
      {"shot.0012", "sgi", "shot.%04d.sgi", 12, 5, 8},
      {"take7", "sgi", "take%d.sgi", 7, 4, 4},
      {"a.001b", "rgb", "a.%03db.rgb", 1, 2, 4},
      {"f10", "sgi", "f%d.sgi", 10, 1, 2},
      {"x0", "sgi", "x%d.sgi", 0, 1, 1},  // a lone 0 is not padded
      {"50%_grey.007", "tif", "50%%_grey.%03d.tif", 7, 9, 11},
      {"r2d2_", "sgi", "r2d%d_.sgi", 2, 3, 3},
      {"a", "%x", nullptr, 0, 0, 0},
  };
  for (const Case& c : cases) {
    char pattern[ImagePatternSize] = "";
    int32_t start = -1, first = -1, last = -1;
    int rc = ImageSequencePattern(c.name, c.ext, pattern, sizeof pattern, &start, &first, &last);
    if (!c.pattern) {
      // A name without digits has nothing to count and is refused with 541.
      EXPECT_EQ(rc, 541) << c.name;
      continue;
    }
    ASSERT_EQ(rc, 0) << c.name;
    EXPECT_STREQ(pattern, c.pattern) << c.name;
    EXPECT_EQ(start, c.start) << c.name;
    EXPECT_EQ(first, c.first) << c.name;
    EXPECT_EQ(last, c.last) << c.name;
    // What is derived must pass the check made before a pattern is used. This is why a percent
    // sign in the name is doubled.
    EXPECT_EQ(ImagePatternCheck(pattern), 0) << pattern;
  }
  // The largest number names its own file; one past it is refused, as it would name another.
  char pattern[ImagePatternSize];
  int32_t start = 0;
  // The digit positions are optional and may be null.
  EXPECT_EQ(ImageSequencePattern("f2147483647", "sgi", pattern, sizeof pattern, &start, nullptr, nullptr), 0);
  EXPECT_EQ(start, INT32_MAX);
  // The second number does not even fit 64 bits, so the digits must not wrap round to a small
  // value that looks valid.
  for (const char* name : {"f2147483648", "f99999999999999999999"})
    EXPECT_EQ(ImageSequencePattern(name, "sgi", pattern, sizeof pattern, &start, nullptr, nullptr), 544) << name;
  char small[8];
  // The pattern "shot.%04d.sgi" needs 13 characters and a terminator; eight bytes are too few and
  // give 542 instead of a shortened pattern.
  EXPECT_EQ(ImageSequencePattern("shot.0012", "sgi", small, sizeof small, nullptr, nullptr,
                                 nullptr),
            542);
}

TEST(ImagePattern, AcceptsOneIntegerConversionAndFormatsOnlyTheNumber) {
  struct Case {
    const char* pattern;
    int32_t number;
    const char* result;  // null: refused with 542
  } cases[] = {
      {"f%d.sgi", 12, "f12.sgi"},
      {"shot.%04d.sgi", 7, "shot.0007.sgi"},
      {"%3d", 5, "  5"},
      {"100%%_%02d", 3, "100%_03"},
      {".%04d", 12345, ".12345"},
      {"f%d", -3, "f-3"},
      {"plain.sgi", 1, nullptr},
      {"%d_%d", 1, nullptr},
      {"%s", 1, nullptr},
      {"%n", 1, nullptr},
      {"%x", 1, nullptr},
      {"%-4d", 1, nullptr},
      {"%ld", 1, nullptr},
      {"%d%", 1, nullptr},
      {"%*d", 1, nullptr},
      {"%.3d", 1, nullptr},
      {"%999d", 1, nullptr},
      {"100%", 1, nullptr},
  };
  for (const Case& c : cases) {
    char out[64] = "";
    // The number is the one argument passed on. A conversion such as %s or %n would take it for a
    // pointer, so everything but a plain %d with an optional zero and a small width is refused.
    int rc = ImagePatternFormat(c.pattern, c.number, out, sizeof out);
    // The check and the formatter must agree on every pattern.
    EXPECT_EQ(ImagePatternCheck(c.pattern), c.result ? 0 : 542) << c.pattern;
    if (c.result) {
      EXPECT_EQ(rc, 0) << c.pattern;
      EXPECT_STREQ(out, c.result) << c.pattern;
    } else {
      EXPECT_EQ(rc, 542) << c.pattern;
    }
  }
  char tiny[4];
  // "f0001" and its terminator need six bytes.
  EXPECT_EQ(ImagePatternFormat("f%04d", 1, tiny, sizeof tiny), 542);
  char lit[16];
  // Doubling the percent sign lets a directory name stand in front of a pattern without being read
  // as a conversion.
  EXPECT_EQ(ImagePatternLiteral("/a%b/", lit, sizeof lit), 0);
  EXPECT_STREQ(lit, "/a%%b/");
}

TEST(ImageSameSequence, NeedsSamePrefixNextNumberAndSameTail) {
  EXPECT_TRUE(ImageSameSequence("shot.0012", "shot.0013", "sgi"));
  // The values are compared, not the number of digits, so 9 is followed by 10.
  EXPECT_TRUE(ImageSameSequence("f9", "f10", "sgi"));
  EXPECT_FALSE(ImageSameSequence("shot.0012", "shot.0014", "sgi"));
  EXPECT_FALSE(ImageSameSequence("shot.0012", "shut.0013", "sgi"));
  EXPECT_FALSE(ImageSameSequence("a.001b", "a.002c", "sgi"));
  EXPECT_FALSE(ImageSameSequence("take", "take1", "sgi"));
  // A run past the largest number is held at it: such names never follow one another.
  struct Case {
    // Both numbers in the last two pairs are held at 2147483647, so neither is one more than the
    // other. The comparison must also not overflow when the earlier number is already the largest.
    const char *previous, *next;
    bool same;
  } limits[] = {
      {"f2147483646", "f2147483647", true},
      {"f2147483647", "f2147483648", false},
      {"f99999999999", "f99999999999", false},
      {"f99999999998", "f99999999999", false},
  };
  for (const Case& c : limits)
    EXPECT_EQ(ImageSameSequence(c.previous, c.next, "sgi"), c.same) << c.previous << " " << c.next;
}

TEST(ImageProposedName, BlanksBecomeUnderscoresOthersHashes) {
  char out[32];
  ImageProposedName("my shot", out, sizeof out);
  EXPECT_STREQ(out, "my_shot");
  // Letters, digits and underscores stay as they are. The dot is replaced too, so a proposed name
  // has no suffix.
  ImageProposedName("a/b.c_D 9", out, sizeof out);
  EXPECT_STREQ(out, "a#b#c_D_9");
  char small[4];
  ImageProposedName("abcdef", small, sizeof small);
  // Four bytes hold three characters and the terminator; the name is cut without an error.
  EXPECT_STREQ(small, "abc");
}

TEST(ImageResizeRects, FitAndFillOnAFrame) {
  struct Case {
    // Operation 1 fits the whole picture into the 720x486 frame, 2 fills the frame and crops.
    // Fitting 2048x1556 scales by 486 / 1556, which makes 639.7, so 640 columns, placed at (720 -
    // 640) / 2 = 40. Filling scales by 720 / 2048 and uses 486 / 0.3516 = 1382 rows, starting at
    // (1556 - 1382) / 2 = 87.
    int32_t op, w, h;
    float scale;
    IM_Rect src, dst;
  } cases[] = {
      {1, 360, 243, 2.0f, {0, 0, 360, 243}, {0, 0, 720, 486}},
      {2, 360, 243, 2.0f, {0, 0, 360, 243}, {0, 0, 720, 486}},
      {1, 720, 486, 1.0f, {0, 0, 720, 486}, {0, 0, 720, 486}},
      // Wide picture: fit keeps the width and centres the rows; fill takes a centred band.
      {1, 1440, 486, 0.5f, {0, 0, 1440, 486}, {0, 121, 720, 243}},
      {2, 1440, 486, 1.0f, {360, 0, 720, 486}, {0, 0, 720, 486}},
      // Tall picture.
      {1, 720, 972, 0.5f, {0, 0, 720, 972}, {180, 0, 360, 486}},
      {2, 720, 972, 1.0f, {0, 243, 720, 486}, {0, 0, 720, 486}},
      // Film frame: the height decides; 640 columns centred.
      {1, 2048, 1556, 486.0f / 1556.0f, {0, 0, 2048, 1556}, {40, 0, 640, 486}},
      {2, 2048, 1556, 720.0f / 2048.0f, {0, 87, 2048, 1382}, {0, 0, 720, 486}},
  };
  for (const Case& c : cases) {
    IM_Rect s{}, d{};
    float scale = ImageResizeRects(c.op, c.w, c.h, 720, 486, &s, &d);
    SCOPED_TRACE(std::to_string(c.op) + " " + std::to_string(c.w) + "x" + std::to_string(c.h));
    EXPECT_FLOAT_EQ(scale, c.scale);
    EXPECT_EQ((std::array{s.x, s.y, s.w, s.h}), (std::array{c.src.x, c.src.y, c.src.w, c.src.h}));
    EXPECT_EQ((std::array{d.x, d.y, d.w, d.h}), (std::array{c.dst.x, c.dst.y, c.dst.w, c.dst.h}));
  }
}

TEST(ImageIMError, LibraryCodesMapToTheMenuErrors) {
  // Indexed by the library's code. Code 0 and the two lookup-table warnings, 18 and 19, map to 0
  // because the picture was loaded.
  const int32_t expected[20] = {0,   549, 553, 558, 549, 549, 549, 549, 549, 546,
                                554, 555, 556, 557, 549, 549, 549, 549, 0,   0};
  for (int32_t code = 0; code < 18; ++code) {
    EXPECT_EQ(ImageIMErrorNumber(code), expected[code]) << code;
    EXPECT_EQ(errorOf([&] { ImageIMError(code, "ImageLoadRGB", "IM_Read", "x.sgi"); }),
              expected[code])
        << code;
  }
  EXPECT_EQ(ImageIMErrorNumber(18), 0);
  EXPECT_EQ(ImageIMErrorNumber(19), 0);
  // Codes outside the table fall back to the general error 549.
  EXPECT_EQ(ImageIMErrorNumber(-1), 549);
  EXPECT_EQ(ImageIMErrorNumber(99), 549);
}

TEST(UnCompress, OnlyDotZNamesAndRefusesAPlantedLink) {
  // A name that is not unpacked comes back unchanged, so callers can open the result either way.
  // ".Z" alone has no name before the suffix and does not count.
  EXPECT_STREQ(UnCompress("picture.sgi"), "picture.sgi");
  EXPECT_STREQ(UnCompress("Z"), "Z");
  EXPECT_STREQ(UnCompress(".Z"), ".Z");

  // A gzip-compatible ".Z" is made by the system's compressor when present; gzip output
  // passes through the same decompressor.
  std::string plain = Tmp + "/pixels.raw", packed = Tmp + "/pixels.raw.z";
  // The unnamed stream is closed at the end of the statement, so gzip finds the text complete.
  std::ofstream(plain) << "the same pixels";
  ASSERT_EQ(std::system(("gzip -c " + plain + " > " + packed).c_str()), 0);
  // The small-letter suffix is accepted as well.
  const char* out = UnCompress(packed.c_str());
  EXPECT_STREQ(out, CompressFileName);
  std::ifstream in(out);
  std::string got((std::istreambuf_iterator<char>(in)), {});
  EXPECT_EQ(got, "the same pixels");
  struct stat st {};
  ASSERT_EQ(stat(AppleTemporaryDirectory(), &st), 0);
  // Only the owner may enter or write the directory that holds the unpacked picture.
  EXPECT_EQ(st.st_mode & 0777, 0700u);

  // A link planted at the temporary name is removed, never written through.
  std::string victim = Tmp + "/victim";
  std::ofstream(victim) << "keep";
  // The file from the first call must go, or symlink would fail because the name exists.
  unlink(CompressFileName);
  ASSERT_EQ(symlink(victim.c_str(), CompressFileName), 0);
  UnCompress(packed.c_str());
  struct stat lst {};
  // lstat looks at the name itself; stat would follow a link and could not tell the difference.
  ASSERT_EQ(lstat(CompressFileName, &lst), 0);
  EXPECT_FALSE(S_ISLNK(lst.st_mode));
  std::ifstream v(victim);
  std::string kept((std::istreambuf_iterator<char>(v)), {});
  EXPECT_EQ(kept, "keep");

  // A failing decompression is a system error, not a silent empty picture.
  std::string bad = Tmp + "/-bad.Z";
  std::ofstream(bad) << "not compressed";
  // Working inside the directory lets the name begin with a dash, which a decompressor could take
  // for an option.
  ASSERT_EQ(chdir(Tmp.c_str()), 0);
  EXPECT_THROW(UnCompress("-bad.Z"), ErrorUnwind);
  AppleUnInit();
  EXPECT_NE(access(CompressFileName, F_OK), 0);
}

// The program runs with SIGCHLD ignored, so the system reaps the decompressor itself; its
// failure must still be reported under either setting, and a good archive still unpacked.
TEST(UnCompress, ReportsTheDecompressorsFailureWhateverSigchldIsSetTo) {
  std::string plain = Tmp + "/sigchld.raw", whole = Tmp + "/sigchld.raw.Z", cut = Tmp + "/cut.raw.Z",
              notPacked = Tmp + "/plain.raw.Z";
  std::string pixels;
  uint32_t x = 1;
  // Pseudo-random bytes hardly compress, so the archive is far longer than the 40000 bytes kept
  // for the cut copy. The fixed start value gives the same bytes on every run.
  for (int i = 0; i < 200000; ++i) pixels += char((x = x * 1103515245u + 12345u) >> 24);
  std::ofstream(plain, std::ios::binary) << pixels;
  std::ofstream(notPacked) << "not compressed";
  // The archives are made first: the shell's own wait cannot work with SIGCHLD ignored.
  ASSERT_EQ(std::system(("gzip -c " + plain + " > " + whole).c_str()), 0);
  ASSERT_EQ(std::system(("head -c 40000 " + whole + " > " + cut).c_str()), 0);

  struct sigaction before {};
  // Called with no new action, this just reads the present setting, so it can be restored at the
  // end.
  ASSERT_EQ(sigaction(SIGCHLD, nullptr, &before), 0);
  for (auto disposition : {SIG_DFL, SIG_IGN}) {
    const char* setting = disposition == SIG_IGN ? "ignored" : "default";
    signal(SIGCHLD, disposition);
    for (const std::string& bad : {cut, notPacked})
      EXPECT_THROW(UnCompress(bad.c_str()), ErrorUnwind) << bad << ", SIGCHLD " << setting;
    std::string got;
    // Catching the error lets the report name the setting and lets the loop go on to the next one.
    try {
      std::ifstream in(UnCompress(whole.c_str()), std::ios::binary);
      got.assign(std::istreambuf_iterator<char>(in), {});
    } catch (const ErrorUnwind& e) {
      ADD_FAILURE() << "error " << e.number << ", SIGCHLD " << setting;
    }
    // Compared inside EXPECT_TRUE so that a difference prints the length and not 200000 bytes.
    EXPECT_TRUE(got == pixels) << got.size() << " bytes, SIGCHLD " << setting;
    struct sigaction now {};
    sigaction(SIGCHLD, nullptr, &now);
    // UnCompress must leave the program's own choice for SIGCHLD as it found it, after failures as
    // well as after the good archive.
    EXPECT_EQ(now.sa_handler, disposition) << "the setting is put back";
  }
  sigaction(SIGCHLD, &before, nullptr);
  AppleUnInit();
}

}  // namespace
