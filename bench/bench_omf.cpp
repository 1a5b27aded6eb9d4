// bench-libs: zelko_omf
// One 640 x 480 frame through the OMF layer, written as a JPEG sample and read back, against
// libjpeg's own compression and decompression of the same picture with the same tables and
// sampling: what the layer adds is its container and copies.
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include <jpeglib.h>

#include "platform/omf/omf.h"

namespace {

// Measures four paths over one synthetic RGB picture: writing it through the OMF layer, reading it
// back, and the same compression and decompression by libjpeg in memory. The layer's side works on
// a file under /tmp, set up by one helper that installs the description, the software codec and
// the tables in that order. The import benchmark writes its single frame before timing starts, and
// the decompression benchmark likewise compresses its input once. Each libjpeg iteration creates
// and destroys its own codec object, so that cost is part of its time.
constexpr int W = 640, H = 480;

// The Annex K tables in zig-zag order and the annex's Huffman tables.
const uint16_t Luminance[64] = {16, 11, 12, 14, 12, 10, 16, 14, 13, 14, 18, 17, 16, 19, 24, 40,
                                26, 24, 22, 22, 24, 49, 35, 37, 29, 40, 58, 51, 61, 60, 57, 51,
                                56, 55, 64, 72, 92, 78, 64, 68, 87, 69, 55, 56, 80, 109, 81, 87,
                                95, 98, 103, 104, 103, 62, 77, 113, 121, 112, 100, 120, 92, 101, 103, 99};
const uint16_t Chrominance[64] = {17, 18, 18, 24, 21, 24, 47, 26, 26, 47, 99, 66, 56, 66, 99, 99,
                                  99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99,
                                  99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99,
                                  99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99};

std::vector<uint8_t> Picture() {
  std::vector<uint8_t> p(size_t(W) * H * 3);
  for (int y = 0; y < H; ++y)
    for (int x = 0; x < W; ++x) {
      uint8_t* q = &p[(size_t(y) * W + x) * 3];
      // The values stay within a byte without clamping: red runs from 28 to 228, green reaches 479
      // / 2 = 239 and blue (639 + 479) / 5 = 223.
      q[0] = uint8_t(128 + 100 * std::sin(x / 23.0)), q[1] = uint8_t(y / 2), q[2] = uint8_t((x + y) / 5);
    }
  return p;
}

// The process id keeps two runs at the same time from sharing a file.
std::string Path(const char* name) { return "/tmp/zelko-bench-" + std::to_string(getpid()) + "-" + name; }

// libjpeg's standard Huffman tables are the annex's; they come back from the library itself.
void SetTables(omfHdl_t f) {
  jpeg_compress_struct c;
  jpeg_error_mgr e;
  c.err = jpeg_std_error(&e);
  jpeg_create_compress(&c);
  c.in_color_space = JCS_RGB;
  c.input_components = 3;
  // The defaults depend on the input colour space, so that is set first; this call also fills in
  // the Huffman tables read below.
  jpeg_set_defaults(&c);
  for (int k = 0; k < 2; ++k) {
    const JHUFF_TBL* dc = c.dc_huff_tbl_ptrs[k];
    const JHUFF_TBL* ac = c.ac_huff_tbl_ptrs[k];
    // Table 0 is luminance and 1 chrominance. In libjpeg bits[0] is unused and bits[1] to bits[16]
    // count the codes of each length, hence the + 1.
    omfSetJPEGComprTables(f, k, k ? Chrominance : Luminance, dc->bits + 1, dc->huffval, ac->bits + 1, ac->huffval);
  }
  // The Huffman tables belong to c and are freed here, so they are handed over before this.
  jpeg_destroy_compress(&c);
}

// Removes any file left at the path, then returns an open handle that the caller must close.
omfHdl_t NewJpegFile(const std::string& path) {
  unlink(path.c_str());
  omfHdl_t f = omfCreateFile(path.c_str());
  omfMediaDesc d;
  d.kind = 1, d.width = W, d.height = H, d.sampleRate = 25, d.compression = omfCompressionJPEG;
  omfSetMediaDesc(nullptr, f, omfKindVideo, &d, 0);
  omfSoftwareCodec(f, 1);
  SetTables(f);
  return f;
}

void LayerExport(benchmark::State& state) {
  const std::vector<uint8_t> p = Picture();
  const std::string path = Path("export.omf");
  omfHdl_t f = NewJpegFile(path);
  int n = 0;
  for (auto _ : state) {
    if (omfWriteSamples(f, 1, p.data(), int32_t(p.size())) != 0) state.SkipWithError("write failed");
    // The close and the new file fall inside the timed loop, so their cost is spread over 200
    // writes.
    if (++n == 200) {  // keeps the file small
      omfCloseFile(f);
      f = NewJpegFile(path);
      n = 0;
    }
  }
  omfCloseFile(f);
  unlink(path.c_str());
}
BENCHMARK(LayerExport)->Unit(benchmark::kMillisecond);

void LayerImport(benchmark::State& state) {
  const std::vector<uint8_t> p = Picture();
  const std::string path = Path("import.omf");
  omfHdl_t w = NewJpegFile(path);
  omfWriteSamples(w, 1, p.data(), int32_t(p.size()));
  omfCloseFile(w);
  omfHdl_t f = omfOpenFile(path.c_str());
  omfMediaDesc d;
  int32_t kind = 0;
  omfGetNthMediaDesc(f, 1, &kind, &d);
  // The codec was switched on for the writer's handle; this is a new handle, so it is switched on
  // again.
  omfSoftwareCodec(f, 1);
  std::vector<uint8_t> out(p.size());
  for (auto _ : state) {
    int32_t read = 0;
    // The file holds one frame, so the position is set back to it before every read.
    omfSetFrameNumber(f, 1);
    if (omfReadSamples(f, 1, out.data(), int32_t(out.size()), &read) != 0) state.SkipWithError("read failed");
  }
  omfCloseFile(f);
  unlink(path.c_str());
}
BENCHMARK(LayerImport)->Unit(benchmark::kMillisecond);

std::vector<uint8_t> Compress(const std::vector<uint8_t>& p) {
  jpeg_compress_struct c;
  jpeg_error_mgr e;
  c.err = jpeg_std_error(&e);
  jpeg_create_compress(&c);
  // Starting from null and zero makes libjpeg allocate the buffer itself and enlarge it as needed;
  // both variables are final only after jpeg_finish_compress.
  unsigned char* buffer = nullptr;
  unsigned long size = 0;
  jpeg_mem_dest(&c, &buffer, &size);
  c.image_width = W, c.image_height = H, c.input_components = 3, c.in_color_space = JCS_RGB;
  jpeg_set_defaults(&c);
  // Quality 50 is a scale of 100 percent. It must follow jpeg_set_defaults, which sets quality 75.
  jpeg_set_quality(&c, 50, TRUE);  // the annex's tables as they stand
  c.dct_method = JDCT_ISLOW;
  // Luminance is sampled twice as densely across as chrominance and equally down (4:2:2), in place
  // of libjpeg's default of 2 by 2.
  c.comp_info[0].h_samp_factor = 2, c.comp_info[0].v_samp_factor = 1;
  jpeg_start_compress(&c, TRUE);
  while (c.next_scanline < c.image_height) {
    // jpeg_write_scanlines advances next_scanline, which ends the loop; a row is 640 * 3 = 1920
    // bytes.
    JSAMPROW row = const_cast<JSAMPROW>(&p[size_t(c.next_scanline) * W * 3]);
    jpeg_write_scanlines(&c, &row, 1);
  }
  jpeg_finish_compress(&c);
  jpeg_destroy_compress(&c);
  std::vector<uint8_t> out(buffer, buffer + size);
  // Destroying the compressor does not release the memory destination's buffer, so it is freed
  // here, after the copy.
  std::free(buffer);
  return out;
}

void LibjpegCompress(benchmark::State& state) {
  const std::vector<uint8_t> p = Picture();
  for (auto _ : state) benchmark::DoNotOptimize(Compress(p));
}
BENCHMARK(LibjpegCompress)->Unit(benchmark::kMillisecond);

void LibjpegDecompress(benchmark::State& state) {
  const std::vector<uint8_t> jpeg = Compress(Picture());
  std::vector<uint8_t> out(size_t(W) * H * 3);
  for (auto _ : state) {
    jpeg_decompress_struct d;
    jpeg_error_mgr e;
    d.err = jpeg_std_error(&e);
    jpeg_create_decompress(&d);
    jpeg_mem_src(&d, jpeg.data(), static_cast<unsigned long>(jpeg.size()));
    jpeg_read_header(&d, TRUE);
    // Reading the header sets the output defaults, so the colour space and the DCT method are
    // chosen after it and before decompression starts.
    d.out_color_space = JCS_RGB;
    d.dct_method = JDCT_ISLOW;
    jpeg_start_decompress(&d);
    while (d.output_scanline < d.output_height) {
      // output_scanline moves on with each row read, so the rows fill out from the top without
      // gaps.
      JSAMPROW row = &out[size_t(d.output_scanline) * W * 3];
      jpeg_read_scanlines(&d, &row, 1);
    }
    jpeg_finish_decompress(&d);
    jpeg_destroy_decompress(&d);
    benchmark::DoNotOptimize(out.data());
  }
}
BENCHMARK(LibjpegDecompress)->Unit(benchmark::kMillisecond);

}  // namespace
