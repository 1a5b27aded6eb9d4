/*
 * Encode and Decode check their arguments and then pass plain pointers to EncodeC and DecodeC,
 * which drive libjpeg and return 1 or 0. A fatal libjpeg error runs ErrorExit, which jumps back
 * into the coding call; that call copies the message out, destroys its libjpeg object and returns
 * 0. Encoding uses the caller's quantization and Huffman tables, while decoding uses those in the
 * stream.
 */
#include "platform/omf/omf_jpeg.h"

#include <csetjmp>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include <jpeglib.h>

namespace omfjpeg {

const uint8_t ZigZag[64] = {0,  1,  8,  16, 9,  2,  3,  10, 17, 24, 32, 25, 18, 11, 4,  5,
                            12, 19, 26, 33, 40, 48, 41, 34, 27, 20, 13, 6,  7,  14, 21, 28,
                            35, 42, 49, 56, 57, 50, 43, 36, 29, 22, 15, 23, 30, 37, 44, 51,
                            58, 59, 52, 45, 38, 31, 39, 46, 53, 60, 61, 54, 47, 55, 62, 63};

namespace {

// libjpeg reports fatal errors by calling error_exit, which must not return: it jumps back
// to the call's set-up point. Corrupt-data warnings are counted so that damage fails a decode.
struct ErrorManager {
  // Must stay the first member: cinfo->err points here, and the handlers cast that pointer back to
  // the whole ErrorManager.
  jpeg_error_mgr pub;
  jmp_buf jump;
  int warnings;
  char text[JMSG_LENGTH_MAX];
};

void ErrorExit(j_common_ptr cinfo) {
  auto* e = reinterpret_cast<ErrorManager*>(cinfo->err);
  (*cinfo->err->format_message)(cinfo, e->text);
  longjmp(e->jump, 1);
}

void EmitMessage(j_common_ptr cinfo, int level) {
  auto* e = reinterpret_cast<ErrorManager*>(cinfo->err);
  if (level < 0) {
    // The first warning's text is kept and later ones are just counted. Levels of 0 and above are
    // trace messages and are dropped.
    if (e->warnings++ == 0) (*cinfo->err->format_message)(cinfo, e->text);
  }
}

void OutputMessage(j_common_ptr) {}

// The coding calls run in plain C frames: nothing with a destructor lives across setjmp.
int EncodeC(const uint8_t* rgb, int width, int height, const Tables* t, unsigned char** out,
            unsigned long* outSize, char* error) {
  jpeg_compress_struct cinfo;
  ErrorManager err;
  cinfo.err = jpeg_std_error(&err.pub);
  err.pub.error_exit = ErrorExit;
  err.pub.output_message = OutputMessage;
  err.warnings = 0;
  err.text[0] = 0;
  if (setjmp(err.jump)) {
    std::snprintf(error, JMSG_LENGTH_MAX, "%s", err.text);
    jpeg_destroy_compress(&cinfo);
    return 0;
  }
  jpeg_create_compress(&cinfo);
  jpeg_mem_dest(&cinfo, out, outSize);
  cinfo.image_width = JDIMENSION(width);
  cinfo.image_height = JDIMENSION(height);
  cinfo.input_components = 3;
  cinfo.in_color_space = JCS_RGB;
  // Needs in_color_space set first, and resets the sampling factors and tables, so the caller's
  // choices must come after it.
  jpeg_set_defaults(&cinfo);
  // With TRUE, libjpeg would work out Huffman tables of its own in place of the caller's.
  cinfo.optimize_coding = FALSE;
  cinfo.dct_method = JDCT_ISLOW;
  // Luma is sampled 2x1 against the 1x1 chroma defaults, which halves chroma horizontally only.
  cinfo.comp_info[0].h_samp_factor = 2;
  cinfo.comp_info[0].v_samp_factor = 1;
  // Table 0 serves luma and table 1 both chroma components, as the defaults assign them.
  // Tables::set is not consulted, so both must be filled.
  for (int c = 0; c < 2; ++c) {
    JQUANT_TBL* q = jpeg_alloc_quant_table(reinterpret_cast<j_common_ptr>(&cinfo));
    // libjpeg keeps quantval in natural order, so quant[c][2] goes to quantval[8], row 1, column
    // 0.
    for (int k = 0; k < 64; ++k) q->quantval[ZigZag[k]] = t->quant[c][k];
    q->sent_table = FALSE;
    cinfo.quant_tbl_ptrs[c] = q;
    JHUFF_TBL* dc = jpeg_alloc_huff_table(reinterpret_cast<j_common_ptr>(&cinfo));
    JHUFF_TBL* ac = jpeg_alloc_huff_table(reinterpret_cast<j_common_ptr>(&cinfo));
    dc->bits[0] = ac->bits[0] = 0;
    std::memcpy(dc->bits + 1, t->dcBits[c], 16);
    std::memcpy(ac->bits + 1, t->acBits[c], 16);
    std::memcpy(dc->huffval, t->dcValues[c], 256);
    std::memcpy(ac->huffval, t->acValues[c], 256);
    dc->sent_table = ac->sent_table = FALSE;
    cinfo.dc_huff_tbl_ptrs[c] = dc;
    cinfo.ac_huff_tbl_ptrs[c] = ac;
  }
  jpeg_start_compress(&cinfo, TRUE);
  while (cinfo.next_scanline < cinfo.image_height) {
    JSAMPROW row = const_cast<JSAMPROW>(rgb + size_t(cinfo.next_scanline) * size_t(width) * 3);
    jpeg_write_scanlines(&cinfo, &row, 1);
  }
  jpeg_finish_compress(&cinfo);
  jpeg_destroy_compress(&cinfo);
  return 1;
}

int DecodeC(const uint8_t* data, size_t size, int width, int height, uint8_t* rgb, char* error) {
  jpeg_decompress_struct cinfo;
  ErrorManager err;
  cinfo.err = jpeg_std_error(&err.pub);
  err.pub.error_exit = ErrorExit;
  err.pub.emit_message = EmitMessage;
  err.pub.output_message = OutputMessage;
  err.warnings = 0;
  err.text[0] = 0;
  if (setjmp(err.jump)) {
    std::snprintf(error, JMSG_LENGTH_MAX, "%s", err.text);
    jpeg_destroy_decompress(&cinfo);
    return 0;
  }
  jpeg_create_decompress(&cinfo);
  jpeg_mem_src(&cinfo, data, static_cast<unsigned long>(size));
  jpeg_read_header(&cinfo, TRUE);
  // Checked before any row is written: the rows below are spaced by the caller's width, and rgb
  // must hold width x height x 3 bytes, which a larger picture would overrun.
  if (int(cinfo.image_width) != width || int(cinfo.image_height) != height || cinfo.num_components != 3) {
    std::snprintf(error, JMSG_LENGTH_MAX, "the JPEG sample is %ux%u in %d components, not %dx%d RGB",
                  cinfo.image_width, cinfo.image_height, cinfo.num_components, width, height);
    jpeg_destroy_decompress(&cinfo);
    return 0;
  }
  cinfo.out_color_space = JCS_RGB;
  cinfo.dct_method = JDCT_ISLOW;
  jpeg_start_decompress(&cinfo);
  while (cinfo.output_scanline < cinfo.output_height) {
    JSAMPROW row = rgb + size_t(cinfo.output_scanline) * size_t(width) * 3;
    jpeg_read_scanlines(&cinfo, &row, 1);
  }
  jpeg_finish_decompress(&cinfo);
  jpeg_destroy_decompress(&cinfo);
  // Truncated or corrupt data can still decode to the end with warnings, so success is decided
  // here, after rgb has been overwritten.
  if (err.warnings) {
    std::snprintf(error, JMSG_LENGTH_MAX, "%s", err.text);
    return 0;
  }
  return 1;
}

}  // namespace

bool HuffmanValid(const uint8_t* bits, int maxValues) {
  int total = 0;
  long codes = 0;  // codes left at each length: a complete prefix code never runs out
  // Each step doubles the free codes and takes away those used. With counts 0, 2 there are 2 free
  // at length 1, then 4 - 2 = 2 at length 2; three codes of length 1 give 2 - 3 = -1 and fail.
  for (int len = 1; len <= 16; ++len) {
    codes = codes * 2 + (len == 1 ? 2 : 0);
    codes -= bits[len - 1];
    total += bits[len - 1];
    if (codes < 0) return false;
  }
  return total > 0 && total <= maxValues;
}

bool Encode(const uint8_t* rgb, int width, int height, const Tables& tables, std::vector<uint8_t>& out,
            std::string& error) {
  // Zero and negative sizes must stop here, before the casts to unsigned JDIMENSION; 65500 is
  // libjpeg's own limit per side.
  if (width <= 0 || height <= 0 || width > 65500 || height > 65500) {
    error = "the sample size cannot be coded";
    return false;
  }
  // Starting from null makes jpeg_mem_dest allocate with malloc, hence std::free below.
  unsigned char* buffer = nullptr;
  unsigned long size = 0;
  char text[JMSG_LENGTH_MAX] = {};
  const int ok = EncodeC(rgb, width, height, &tables, &buffer, &size, text);
  if (ok) out.assign(buffer, buffer + size);
  std::free(buffer);
  if (!ok) error = text;
  return ok != 0;
}

bool Decode(const uint8_t* data, size_t size, int width, int height, uint8_t* rgb, std::string& error) {
  if (size == 0) {
    error = "the JPEG sample is empty";
    return false;
  }
  char text[JMSG_LENGTH_MAX] = {};
  const int ok = DecodeC(data, size, width, height, rgb, text);
  if (!ok) error = text;
  return ok != 0;
}

}  // namespace omfjpeg
