// The SGI reader against pictures written by an independent tool (ImageMagick), and against
// damaged and hostile headers built here.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <thread>
#include <string>
#include <vector>

#include "platform/bytes/bigendian.h"
#include "platform/bytes/pixel.h"
#include "platform/image/sgiimage.h"

extern char** environ;

namespace {

const std::string Tmp = ZELKO_TEST_TMP;

// Runs a program found on PATH and waits for it. Answers its exit status, or -1 when it could not
// be started or was ended by a signal. The arguments are taken by value because argv needs
// writable pointers into strings that live until the spawn.
int run(std::vector<std::string> args) {
  std::vector<char*> argv;
  for (auto& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  pid_t pid;
  if (posix_spawnp(&pid, argv[0], nullptr, nullptr, argv.data(), environ) != 0) return -1;
  int status = 0;
  waitpid(pid, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// A picture with long runs (left part) and changing values (right part), so that RLE files
// hold both run and literal packets. Rows top first, as the netpbm files hold them.
uint8_t sample(uint32_t x, uint32_t y, uint32_t c) {
  // The value does not depend on x here, so the first 12 samples of a row are equal and form a
  // run; the cast wraps larger values to 8 bits.
  if (x < 12) return uint8_t(40 * c + 7 * y);
  return uint8_t((x * 37 + y * 101 + c * 59) ^ (x * y));
}

// Writes the picture as a PAM file of 1, 3 or 4 channels.
void writePam(const std::string& path, uint32_t w, uint32_t h, uint32_t channels) {
  const char* type = channels == 1 ? "GRAYSCALE" : channels == 3 ? "RGB" : "RGB_ALPHA";
  std::ofstream f(path, std::ios::binary);
  f << "P7\nWIDTH " << w << "\nHEIGHT " << h << "\nDEPTH " << channels
    << "\nMAXVAL 255\nTUPLTYPE " << type << "\nENDHDR\n";
  for (uint32_t y = 0; y < h; ++y)
    for (uint32_t x = 0; x < w; ++x)
      for (uint32_t c = 0; c < channels; ++c) f.put(char(sample(x, y, c)));
}

// `compress` is handed to the converter, and `rle` is what the reader must then report for the
// file.
struct ToolCase {
  const char* name;
  uint32_t channels;
  const char* compress;
  bool rle;
};

// Needs the `convert` program on PATH; if it cannot be run or fails, the test fails at that case.
TEST(SgiImage, DecodesPicturesOfAnIndependentWriter) {
  const uint32_t w = 37, h = 11;
  const ToolCase cases[] = {
      {"rgb-verbatim", 3, "None", false}, {"rgb-rle", 3, "RLE", true},
      {"grey-verbatim", 1, "None", false}, {"grey-rle", 1, "RLE", true},
      {"rgba-verbatim", 4, "None", false}, {"rgba-rle", 4, "RLE", true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::string pam = Tmp + "/" + c.name + ".pam", sgi = Tmp + "/" + c.name + ".sgi";
    writePam(pam, w, h, c.channels);
    ASSERT_EQ(run({"convert", pam, "-depth", "8", "-compress", c.compress, "sgi:" + sgi}), 0);

    SgiImage image;
    ASSERT_EQ(image.open(sgi), SgiStatus::Ok);
    EXPECT_EQ(image.width(), w);
    EXPECT_EQ(image.height(), h);
    EXPECT_EQ(image.channels(), c.channels);
    EXPECT_EQ(image.rle(), c.rle);

    SgiPicture pic;
    ASSERT_EQ(SgiReadPacked(sgi, pic), SgiStatus::Ok);
    ASSERT_EQ(pic.pixels.size(), size_t(w) * h);
    int wrong = 0;
    for (uint32_t y = 0; y < h; ++y) {
      for (uint32_t x = 0; x < w; ++x) {
        uint32_t top = h - 1 - y;  // the file's bottom row is the netpbm file's last row
        uint8_t r = sample(x, top, 0);
        uint32_t want = c.channels == 1 ? px::pack(r, r, r, 255)
                      : c.channels == 3 ? px::pack(r, sample(x, top, 1), sample(x, top, 2), 255)
                                        : px::pack(r, sample(x, top, 1), sample(x, top, 2),
                                                   sample(x, top, 3));
        // The count rises only for pixels that differ, since && stops before it otherwise. The
        // first three are reported one by one, the rest only counted.
        if (pic.pixels[size_t(y) * w + x] != want && wrong++ < 3)
          ADD_FAILURE() << "pixel " << x << "," << y << " is " << std::hex
                        << pic.pixels[size_t(y) * w + x] << " not " << want;
      }
    }
    EXPECT_EQ(wrong, 0);
  }
}

// Builds a file image: header, then the given bytes.
std::vector<uint8_t> header(uint8_t storage, uint8_t bpc, uint16_t dimension, uint16_t x,
                            uint16_t y, uint16_t z) {
  // Fields not set below stay zero, including the colour-map word at offset 104. Only the 512
  // header bytes are returned; callers resize to add or cut data.
  std::vector<uint8_t> f(512, 0);
  be::put16(f.data(), 474);
  f[2] = storage;
  f[3] = bpc;
  be::put16(&f[4], dimension);
  be::put16(&f[6], x);
  be::put16(&f[8], y);
  be::put16(&f[10], z);
  be::put32(&f[16], 255);
  return f;
}

// A one-row, one-channel RLE file whose row holds `row` bytes.
std::vector<uint8_t> rleFile(uint16_t width, std::vector<uint8_t> row, uint32_t start = 520,
                             uint32_t length = 0) {
  auto f = header(1, 1, 2, width, 1, 1);
  // 512 header bytes, then one 4-byte start and one 4-byte length for the single row, so its data
  // begins at 520. Passing another start or a nonzero length makes the table disagree with the
  // data.
  f.resize(520);
  be::put32(&f[512], start);
  be::put32(&f[516], length ? length : uint32_t(row.size()));
  f.insert(f.end(), row.begin(), row.end());
  return f;
}

TEST(SgiImage, RefusesDamagedAndHostileFiles) {
  auto badMagic = header(0, 1, 3, 4, 4, 3);
  // 474 is 0x01DA, so clearing the second byte spoils the magic number and leaves the first
  // intact.
  badMagic[1] = 0;
  auto shortVerbatim = header(0, 1, 3, 4, 4, 3);
  // The data needs 4 x 4 x 3 = 48 bytes; the file holds 47.
  shortVerbatim.resize(512 + 4 * 4 * 3 - 1);
  auto hugeVerbatim = header(0, 1, 3, 65535, 65535, 3);
  // The claimed data is 65535 x 65535 x 3 bytes, about 12.9 thousand million, which does not fit
  // 32 bits; the size check has to be made in a wider type.
  hugeVerbatim.resize(600);
  auto hugeRleTables = header(1, 1, 3, 65535, 65535, 4);
  auto sixteenBit = header(0, 2, 3, 2, 2, 3);
  // The data is complete for two bytes a channel, so the sample size alone is the reason for
  // refusal.
  sixteenBit.resize(512 + 2 * 2 * 3 * 2);
  auto fiveChannels = header(0, 1, 3, 2, 2, 5);
  fiveChannels.resize(512 + 2 * 2 * 5);
  auto zeroWidth = header(0, 1, 3, 0, 2, 3);
  auto headerCut = header(0, 1, 3, 4, 4, 3);
  headerCut.resize(100);
  auto colourMapped = header(0, 1, 3, 2, 2, 3);
  colourMapped.resize(512 + 12);
  // Offset 104 is the header's colour-map word. The 12 data bytes are complete, so nothing else is
  // wrong with this file.
  be::put32(&colourMapped[104], 3);

  struct Case {
    const char* name;
    std::vector<uint8_t> file;
    SgiStatus want;
  } cases[] = {
      {"empty", {}, SgiStatus::BadHeader},
      {"header cut", headerCut, SgiStatus::Truncated},
      {"bad magic", badMagic, SgiStatus::BadHeader},
      {"verbatim one byte short", shortVerbatim, SgiStatus::Truncated},
      {"huge width, short file", hugeVerbatim, SgiStatus::Truncated},
      {"huge RLE tables missing", hugeRleTables, SgiStatus::Truncated},
      {"16-bit channels", sixteenBit, SgiStatus::Unsupported},
      {"five channels", fiveChannels, SgiStatus::Unsupported},
      {"zero width", zeroWidth, SgiStatus::BadHeader},
      {"colour mapped", colourMapped, SgiStatus::Unsupported},
  };
  for (auto& c : cases) {
    SCOPED_TRACE(c.name);
    SgiImage image;
    EXPECT_EQ(image.openMemory(c.file), c.want);
    // A refused file leaves no dimensions behind that a caller could size a buffer from.
    EXPECT_EQ(image.width(), 0u);
  }
}

TEST(SgiImage, ChecksEveryRleRow) {
  // A packet byte with the high bit set copies as many following bytes as its low seven bits say;
  // without it, the next byte is repeated that often; a count of zero ends the row. So 0x83, 1, 2,
  // 3 gives 1 2 3 and 0x03, 9 gives 9 9 9, six pixels in all. In the last case 520 + 0xfffffff0
  // would wrap to 504 in 32 bits and seem to lie inside the file.
  struct Case {
    const char* name;
    std::vector<uint8_t> file;
    SgiStatus want;
  } cases[] = {
      {"exact row", rleFile(6, {0x83, 1, 2, 3, 0x03, 9, 0}), SgiStatus::Ok},
      {"row without terminator", rleFile(6, {0x83, 1, 2, 3, 0x03, 9}), SgiStatus::Ok},
      {"run past the width", rleFile(6, {0x83, 1, 2, 3, 0x7f, 9, 0}), SgiStatus::BadRow},
      {"literal past the width", rleFile(2, {0x83, 1, 2, 3, 0}), SgiStatus::BadRow},
      {"row ends early", rleFile(6, {0x83, 1, 2, 3, 0}), SgiStatus::BadRow},
      {"literal cut by the row length", rleFile(6, {0x86, 1, 2, 3}), SgiStatus::BadRow},
      {"row beyond the file", rleFile(6, {0x06, 9, 0}, 5000), SgiStatus::Truncated},
      {"length beyond the file", rleFile(6, {0x06, 9, 0}, 520, 0xfffffff0u), SgiStatus::Truncated},
  };
  for (auto& c : cases) {
    SCOPED_TRACE(c.name);
    SgiImage image;
    // Opening succeeds even for the bad rows: their faults are found when a row is read.
    ASSERT_EQ(image.openMemory(c.file), SgiStatus::Ok);
    // The 16 extra bytes catch a decoder that writes past the width, and the first of them is
    // checked below.
    std::vector<uint8_t> row(image.width() + 16, 0xEE);
    EXPECT_EQ(image.readRow(0, 0, row.data()), c.want);
    EXPECT_EQ(row[image.width()], 0xEE) << "wrote past the row";
    if (c.want == SgiStatus::Ok) {
      EXPECT_EQ(std::vector<uint8_t>(row.begin(), row.begin() + 6),
                (std::vector<uint8_t>{1, 2, 3, 9, 9, 9}));
    }
    EXPECT_EQ(image.readRow(1, 0, row.data()), SgiStatus::BadRow) << "row index checked";
    EXPECT_EQ(image.readRow(0, 1, row.data()), SgiStatus::BadRow) << "channel checked";
  }
}

TEST(SgiImage, ReadsRowsWiderThanSixteenBitBufferSizes) {
  // 40000 pixels: the byte size of a 16-bit row buffer (width x 2) no longer fits 16 bits.
  std::vector<uint8_t> row;
  // Splits the row into runs of at most 127, the largest count seven bits can hold. Each run
  // repeats the low byte of the pixels still left, so its value tells where in the row it belongs.
  for (uint32_t left = 40000; left > 0;) {
    uint8_t n = uint8_t(left > 127 ? 127 : left);
    row.push_back(n);
    row.push_back(uint8_t(left));
    left -= n;
  }
  row.push_back(0);
  SgiImage image;
  ASSERT_EQ(image.openMemory(rleFile(40000, row)), SgiStatus::Ok);
  std::vector<uint32_t> packed(40000);
  ASSERT_EQ(image.readPackedRow(0, packed.data()), SgiStatus::Ok);
  // The first run is made with 40000 left, whose low byte is 64.
  EXPECT_EQ(packed[0], px::pack(uint8_t(40000), uint8_t(40000), uint8_t(40000), 255));
  EXPECT_EQ(packed[39999], px::pack(122, 122, 122, 255));  // 40000 = 314 x 127 + 122

  // A picture that claims 65535 x 65535 pixels through shared rows is refused whole.
  auto f = header(1, 1, 3, 65535, 65535, 1);
  // One channel needs a 4-byte start and a 4-byte length for each of the 65535 rows, so the shared
  // row data begins right after 8 x 65535 table bytes.
  size_t tables = 512 + 8ull * 65535;
  f.resize(tables);
  std::vector<uint8_t> run;
  for (uint32_t left = 65535; left > 0;) {
    uint8_t n = uint8_t(left > 127 ? 127 : left);
    run.push_back(n);
    run.push_back(7);
    left -= n;
  }
  // Every row points at the same 1034 bytes of runs, so the table entries are valid and a file of
  // about half a megabyte claims over four thousand million pixels. Only a limit on the whole
  // picture can refuse it.
  for (size_t i = 0; i < 65535; ++i) {
    be::put32(&f[512 + 4 * i], uint32_t(tables));
    be::put32(&f[512 + 4 * (65535 + i)], uint32_t(run.size()));
  }
  f.insert(f.end(), run.begin(), run.end());
  std::string path = Tmp + "/huge.sgi";
  std::ofstream(path, std::ios::binary).write(reinterpret_cast<char*>(f.data()), f.size());
  SgiPicture pic;
  EXPECT_EQ(SgiReadPacked(path, pic), SgiStatus::TooLarge);
  EXPECT_TRUE(pic.pixels.empty());
  EXPECT_EQ(SgiReadPacked(Tmp + "/missing.sgi", pic), SgiStatus::CannotOpen);
}

// A header of 65535 x 4096 pixels over 33 KB of tables: the rows are checked against the file
// before any room is made for the picture the header claims.
TEST(SgiImage, WholePictureOnlyFromRowsTheFileHolds) {
  // Gives all 4096 rows the same start and length, followed by 64 zero bytes of row data.
  auto claim = [](uint32_t start, uint32_t length) {
    auto f = header(1, 1, 2, 65535, 4096, 1);
    f.resize(512 + 8 * 4096 + 64, 0);
    for (size_t i = 0; i < 4096; ++i) {
      be::put32(&f[512 + 4 * i], start);
      be::put32(&f[512 + 4 * (4096 + i)], length);
    }
    return f;
  };
  // 1 << 20 lies well past the 33344-byte file. In the second case the row is inside the file, but
  // 64 bytes could hold at most 32 runs of 127, or 4064 pixels of the 65535.
  const struct { const char* name; std::vector<uint8_t> file; SgiStatus want; } cases[] = {
      {"rows past the end of the file", claim(1 << 20, 600), SgiStatus::Truncated},
      {"rows too short for the width", claim(512 + 8 * 4096, 64), SgiStatus::BadRow},
  };
  for (const auto& c : cases) {
    std::string path = Tmp + "/claim.sgi";
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(c.file.data()), std::streamsize(c.file.size()));
    // ru_maxrss is the highest memory use so far, in kilobytes on Linux, so the difference shows
    // growth beyond any earlier peak. The picture claimed would take about 1 GB at four bytes a
    // pixel, far over the 64 MB allowed.
    rusage before{}, after{};
    getrusage(RUSAGE_SELF, &before);
    SgiPicture pic;
    EXPECT_EQ(SgiReadPacked(path, pic), c.want) << c.name;
    getrusage(RUSAGE_SELF, &after);
    EXPECT_LT(after.ru_maxrss - before.ru_maxrss, 64 * 1024) << c.name << ": kilobytes taken";
    EXPECT_TRUE(pic.pixels.empty());
  }
}

// Only a regular file is read; a FIFO without a writer is refused at once, not waited on.
TEST(SgiImage, RefusesWhatIsNotARegularFile) {
  std::string fifo = Tmp + "/picture.fifo";
  // A FIFO left by an interrupted run would make mkfifo fail.
  unlink(fifo.c_str());
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  for (const std::string& path : {fifo, Tmp}) {
    std::atomic<bool> done{false};
    SgiStatus got = SgiStatus::Ok;
    // The read has a thread of its own so that a blocking open shows up as a timeout instead of
    // hanging the test. `got` needs no atomic, as it is read only after the join.
    std::thread reader([&] {
      SgiPicture pic;
      got = SgiReadPacked(path, pic);
      done = true;
    });
    auto until = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (!done && std::chrono::steady_clock::now() < until)
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    bool blocked = !done;
    // Opening the write end wakes a reader stuck in open, without which the join would never
    // return. O_NONBLOCK keeps this call from waiting itself if no reader is there.
    if (blocked) close(open(fifo.c_str(), O_WRONLY | O_NONBLOCK));  // lets the reader go
    reader.join();
    EXPECT_FALSE(blocked) << path;
    EXPECT_EQ(got, SgiStatus::CannotOpen) << path;
  }
  unlink(fifo.c_str());
}

}  // namespace
