// The SGI file of the clip tools against ImageMagick's reading and writing of it, and the
// argument rules: frame number templates, frame numbers, destinations, the remote path's
// quoting and the command line.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "tools/clip/clipTransfer.h"

using namespace cliptools;

namespace {

// Runs the command through the shell and returns its standard output; standard error is not
// collected. The status is the exit code, or -1 when the shell did not start or was ended by a
// signal.
std::string run(const std::string& command, int* status = nullptr) {
  FILE* p = popen(command.c_str(), "r");
  std::string out;
  char buf[4096];
  size_t n;
  while (p && (n = std::fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
  // With no process, -1 stands in as the wait status. WIFEXITED is false for it, so the caller
  // sees -1, not a plausible exit code.
  const int st = p ? pclose(p) : -1;
  if (status) *status = WIFEXITED(st) ? WEXITSTATUS(st) : -1;
  return out;
}

// Binary mode keeps the bytes as they are. A file that cannot be opened reads as an empty string,
// so it shows up as a failed comparison or size check.
std::string contents(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// A frame of 3-byte pixels (blue, green, red), rows bottom first, with every channel and row
// distinct.
std::vector<uint8_t> testFrame(int width, int height) {
  std::vector<uint8_t> f(size_t(width) * size_t(height) * 3);
  // The first pixel is 0, 87, 174. The i / 1001 term keeps rows apart: a 720 pixel row is 2160
  // bytes, and 2160 * 7 is 16 modulo 256, so without it the picture would repeat every 16 rows.
  for (size_t i = 0; i < f.size(); ++i) f[i] = uint8_t(i * 7 + i / 1001 + (i % 3) * 80);
  return f;
}

// The SGI file of a frame as clipsend lays it out: the header, then each channel row by row.
std::string sgiFile(const std::vector<uint8_t>& frame, int width, int height) {
  std::string file(SgiHeaderSize, '\0');
  EncodeSgiHeader(reinterpret_cast<uint8_t*>(file.data()), width, height);
  std::vector<uint8_t> row(static_cast<size_t>(width));
  // The channel loop is outside the row loop because the file holds whole planes, not pixels. Rows
  // keep the frame's order, since SGI files also run bottom up. Red is the first plane, so channel
  // 0 has to come from byte 2 of each pixel.
  for (int c = 0; c < 3; ++c)
    for (int y = 0; y < height; ++y) {
      ChannelFromRow(frame.data() + size_t(y) * size_t(width) * 3, width, c, row.data());
      file.append(reinterpret_cast<const char*>(row.data()), row.size());
    }
  return file;
}

// The frame as a binary PPM: red, green, blue pixels, rows from the top down.
std::string ppmOf(const std::vector<uint8_t>& frame, int width, int height) {
  std::string ppm = "P6\n" + std::to_string(width) + " " + std::to_string(height) + "\n255\n";
  // PPM starts with the top row, which the frame stores last: for 720 x 486 the first pixel
  // written comes from byte 485 * 720 * 3 = 1047600.
  for (int y = height - 1; y >= 0; --y)
    for (int x = 0; x < width; ++x) {
      const uint8_t* p = frame.data() + (size_t(y) * size_t(width) + size_t(x)) * 3;
      ppm += char(p[2]);
      ppm += char(p[1]);
      ppm += char(p[0]);
    }
  return ppm;
}

TEST(ClipSgiFile, HeaderHasTheGoldenBytes) {
  // Left uninitialised on purpose of the check below: the zero tail has to come from
  // EncodeSgiHeader itself.
  uint8_t h[SgiHeaderSize];
  EncodeSgiHeader(h, 720, 486);
  // magic 474, verbatim 1 byte a channel, dimension 3, 720 x 486 x 3, min 0, max 255, name.
  const std::vector<uint8_t> head = {0x01, 0xDA, 0x00, 0x01, 0x00, 0x03, 0x02, 0xD0, 0x01, 0xE6, 0x00, 0x03,
                                     0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0xFF, 0x00, 0x00, 0x00, 0x00,
                                     'n',  'o',  ' ',  'n',  'a',  'm',  'e'};
  // The 16-bit fields are big-endian: 720 is 0x02D0 and 486 is 0x01E6, high byte first.
  EXPECT_EQ(std::vector<uint8_t>(h, h + head.size()), head);
  for (size_t i = head.size(); i < SgiHeaderSize; ++i) ASSERT_EQ(h[i], 0) << "byte " << i;
}

// ImageMagick reads the file clipsend writes as the frame's picture, and a verbatim file it
// writes from a picture gives back the same frame bytes.
TEST(ClipSgiFile, ImageMagickReadsAndWritesTheSameFrame) {
  const int w = 720, h = 486;
  const std::vector<uint8_t> frame = testFrame(w, h);
  const std::string dir = ZELKO_TEST_TMP;
  const std::string sgi = dir + "/frame.sgi", ppm = dir + "/frame.ppm", back = dir + "/back.sgi";
  // The temporary stream closes at the end of the statement, so the file is complete before
  // identify opens it.
  std::ofstream(sgi, std::ios::binary) << sgiFile(frame, w, h);
  int status = 0;
  EXPECT_EQ(run("identify -format '%m %wx%h' '" + sgi + "'", &status), "SGI 720x486");
  EXPECT_EQ(status, 0);
  ASSERT_EQ(system(("convert '" + sgi + "' '" + ppm + "'").c_str()), 0);
  // EXPECT_TRUE on the comparison keeps a failure from printing two strings of about a million
  // bytes, as EXPECT_EQ would.
  EXPECT_TRUE(contents(ppm) == ppmOf(frame, w, h)) << "the PPM of the file is the frame's RGB";

  // The PPM is made again from the frame, so this direction does not depend on what convert wrote
  // above.
  std::ofstream(ppm, std::ios::binary) << ppmOf(frame, w, h);
  ASSERT_EQ(system(("convert '" + ppm + "' -compress none -depth 8 '" + back + "'").c_str()), 0);
  const std::string made = contents(back);
  // A compressed or 16-bit file would normally differ in size. Stopping here also keeps the plane
  // reads below inside the buffer.
  ASSERT_EQ(made.size(), size_t(SgiHeaderSize) + frame.size());
  const auto* bytes = reinterpret_cast<const uint8_t*>(made.data());
  EXPECT_EQ(CheckSgiHeader(bytes, w, h), nullptr);
  std::vector<uint8_t> got(frame.size());
  // Undoes sgiFile: row y of channel c starts (c * h + y) * w bytes after the header, so channel 1
  // begins at 486 * 720 = 349920.
  for (int c = 0; c < 3; ++c)
    for (int y = 0; y < h; ++y)
      ChannelIntoRow(bytes + SgiHeaderSize + (size_t(c) * h + size_t(y)) * w, w, c, got.data() + size_t(y) * w * 3);
  EXPECT_TRUE(got == frame) << "the frame read from ImageMagick's file";
}

TEST(ClipSgiFile, HeaderChecksComeInOrder) {
  const struct {
    int offset, value;  // a 16-bit field changed
    const char* message;
  } cases[] = {
      {0, 475, "bad magic for SGI file\n"}, {2, 0x0101, "bad type for SGI file\n"},
      {2, 2, "bad type for SGI file\n"},    {6, 719, "width mismatch\n"},
      {8, 487, "height mismatch\n"},        {10, 4, "image depth not 3\n"},
      {4, 2, nullptr},                      {18, 0, nullptr},
  };
  // Each case spoils one field of a good header. Offset 2 holds two one-byte fields, storage and
  // bytes a channel, hence its two cases. The dimension and the maximum are not checked, so
  // changing them still gives nullptr.
  for (const auto& c : cases) {
    uint8_t h[SgiHeaderSize];
    EncodeSgiHeader(h, 720, 486);
    // Split high byte first: 475 becomes 0x01 0xDB.
    h[c.offset] = uint8_t(c.value >> 8);
    h[c.offset + 1] = uint8_t(c.value);
    const char* got = CheckSgiHeader(h, 720, 486);
    EXPECT_STREQ(got, c.message) << "offset " << c.offset;
  }
  uint8_t h[SgiHeaderSize];
  EncodeSgiHeader(h, 720, 486);
  // Only the high byte changes, so the field goes from 0x02D0 to 0xFFD0.
  h[6] = 0xFF;  // a width past 16 bits never matches
  EXPECT_STREQ(CheckSgiHeader(h, 720, 486), "width mismatch\n");
}

// The rows of a frame are 3 bytes a pixel: frames of fewer bytes are refused.
TEST(ClipSgiFile, FramesHoldThreeBytesAPixel) {
  // More bytes than needed are accepted, one byte fewer is not. In the last case 65536 * 65536 * 3
  // wraps to 0 in 32 bits and would seem to fit, so the product needs a wider type.
  const struct {
    int32_t width, height, bytes;
    bool holds;
  } cases[] = {{720, 486, 720 * 486 * 3, true}, {720, 486, 720 * 486 * 4, true}, {720, 486, 720 * 486, false},
               {720, 486, 720 * 486 * 3 - 1, false}, {0, 486, 1000, false}, {720, -1, 1000, false},
               {65536, 65536, INT32_MAX, false}};
  for (const auto& c : cases) {
    testing::internal::CaptureStderr();
    EXPECT_EQ(FrameHoldsRows(c.width, c.height, c.bytes), c.holds) << c.width << " " << c.height << " " << c.bytes;
    const std::string said = testing::internal::GetCapturedStderr();
    // A refusal must say something and an acceptance must stay silent.
    EXPECT_EQ(said.empty(), c.holds) << said;
  }
  testing::internal::CaptureStderr();
  FrameHoldsRows(720, 486, 720 * 486);
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "Frames of 349920 bytes hold no 720 x 486 picture of 3 bytes a pixel.\n");
}

TEST(ClipArguments, FrameTemplates) {
  // A valid template has exactly one %d or %i, with flags and width allowed, and %% as a literal.
  // Precision, length modifiers, a * width, other conversions and control characters such as a
  // newline are refused.
  const struct {
    const char* format;
    bool valid;
    const char* frame7;
  } cases[] = {
      {"/d/img.%04d.sgi", true, "/d/img.0007.sgi"},
      {"/d/%i", true, "/d/7"},
      {"/d/%-5d|", true, "/d/7    |"},
      {"/d%d/x.sgi", true, "/d7/x.sgi"},
      {"/d/100%%.%d", true, "/d/100%.7"},
      {"/d/%s", false, nullptr},
      {"/d/%n%d", false, nullptr},
      {"/d/%d.%d", false, nullptr},
      {"/d/img.sgi", false, nullptr},
      {"/d/%ld", false, nullptr},
      {"/d/%.3d", false, nullptr},
      {"/d/%*d", false, nullptr},
      {"/d/%d%", false, nullptr},
      {"/d/%x", false, nullptr},
      {"/d/a\nb%d", false, nullptr},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(ValidFrameTemplate(c.format), c.valid) << c.format;
    char out[64];
    EXPECT_EQ(FormatFrame(c.format, 7, out, sizeof out), c.valid) << c.format;
    // The buffer is compared only for valid templates; it is never initialised here.
    if (c.frame7) {
      EXPECT_STREQ(out, c.frame7) << c.format;
    }
  }
  char small[8];
  // The name would need 3 + 40 characters and a terminator, 44 bytes against 8.
  EXPECT_FALSE(FormatFrame("/d/%040d", 1, small, sizeof small)) << "a name that does not fit is refused";
}

TEST(ClipArguments, FrameNumbers) {
  // Numbers run from 1 to 2147483646, so one past an accepted number still fits int32_t.
  // 4294967297 would turn into 1 if it were cut to 32 bits.
  const struct {
    const char* text;
    bool valid;
    int32_t value;
  } cases[] = {
      {"1", true, 1},        {"32767", true, 32767},        {"32768", true, 32768},
      {"2147483646", true, 2147483646},                     {"2147483647", false, 0},
      {"4294967297", false, 0}, {"0", false, 0},            {"-3", false, 0},
      {"12x", false, 0},     {"", false, 0},                {"99999999999999999999", false, 0},
  };
  for (const auto& c : cases) {
    // No accepted number is -1, so a parse that succeeds without storing its value fails the
    // comparison.
    int32_t v = -1;
    EXPECT_EQ(ParseFrameNumber(c.text, v), c.valid) << c.text;
    if (c.valid) {
      EXPECT_EQ(v, c.value) << c.text;
    }
  }
}

TEST(ClipArguments, Destinations) {
  // The first colon ends the host, so later colons belong to the path, and an empty host is
  // accepted. Without a colon the error is NoHost; without a slash after it, NoPath.
  const struct {
    const char* text;
    DestinationError error;
    const char *host, *path, *file;
  } cases[] = {
      {"far:/pics/img.%04d.sgi", DestinationError::None, "far", "/pics/img.%04d.sgi", "img.%04d.sgi"},
      {"me@far:rel/a:b/%d", DestinationError::None, "me@far", "rel/a:b/%d", "%d"},
      {":/x/%d", DestinationError::None, "", "/x/%d", "%d"},
      {"/pics/img.%d", DestinationError::NoHost, "", "", ""},
      {"far:img.%d", DestinationError::NoPath, "", "", ""},
  };
  for (const auto& c : cases) {
    Destination d;
    EXPECT_EQ(ParseDestination(c.text, d), c.error) << c.text;
    if (c.error != DestinationError::None) continue;
    EXPECT_EQ(d.host, c.host) << c.text;
    EXPECT_EQ(d.path, c.path) << c.text;
    EXPECT_EQ(d.file, c.file) << c.text;
  }
}

// The remote path reaches the remote shell as one word, whatever it holds.
TEST(ClipArguments, RemotePathIsOneShellWord) {
  for (const std::string path : {"/a b/c", "/x/'q'/$(touch no)", "/;rm -rf x;`id`/\"d\"", "/n\\l/*"}) {
    int status = 0;
    // The word after the script fills $0, and printf repeats its format for each argument. A path
    // split at its space would therefore print "/a|b/c|" instead of "/a b/c|".
    EXPECT_EQ(run("sh -c 'printf \"%s|\" \"$@\"' sh " + ShellQuote(path), &status), path + "|") << path;
    EXPECT_EQ(status, 0);
  }
}

TEST(ClipArguments, CommandLines) {
  // Start defaults to 1. A missing end is told by hasEnd, not by a special number, so 32767 counts
  // as an ordinary end.
  const struct {
    std::vector<const char*> argv;
    bool valid;
    bool verbose;
    int32_t start, end;
    bool hasEnd;
  } cases[] = {
      {{"t", "lib@c", "h:/d/%d"}, true, false, 1, 0, false},
      {{"t", "-v", "lib@c", "h:/d/%d", "5"}, true, true, 5, 0, false},
      {{"t", "lib@c", "h:/d/%d", "5", "32767"}, true, false, 5, 32767, true},
      {{"t", "lib@c"}, false, false, 0, 0, false},
      {{"t", "lib@c", "h:/d/%d", "1", "2", "3"}, false, false, 0, 0, false},
      {{"t", "-x", "lib@c", "h:/d/%d"}, false, false, 0, 0, false},
      {{"t", "lib@c", "h:/d/%d", "one"}, false, false, 0, 0, false},
      {{"t", "lib@c", "h:/d/%d", "1", "2147483647"}, false, false, 0, 0, false},
  };
  for (const auto& c : cases) {
    std::vector<char*> argv;
    // The cast only fits the type of main's argv: these are string literals, so the parser must
    // not write to them.
    for (const char* a : c.argv) argv.push_back(const_cast<char*>(a));
    argv.push_back(nullptr);
    ToolArguments a;
    // Captured and dropped, so that messages from refused lines stay out of the test's output.
    testing::internal::CaptureStderr();
    const bool valid = ParseToolArguments(int(c.argv.size()), argv.data(), a);
    testing::internal::GetCapturedStderr();
    ASSERT_EQ(valid, c.valid) << c.argv.size() << " arguments, last " << c.argv.back();
    if (!valid) continue;
    EXPECT_EQ(a.verbose, c.verbose);
    EXPECT_EQ(a.start, c.start);
    EXPECT_EQ(a.hasEnd, c.hasEnd);
    if (c.hasEnd) {
      EXPECT_EQ(a.end, c.end);
    }
  }
}

}  // namespace
