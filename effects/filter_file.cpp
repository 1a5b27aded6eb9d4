// Filter setup files: the text format written and read through the channel library's token
// reader and writer, and the older big-endian binary layout, read only.
#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>

#include <unistd.h>

#include "channels/chIO.h"
#include "effects/filter.h"
#include "platform/bytes/bigendian.h"
#include "base/error.h"
#include "base/library_path.h"
#include "imgproc/ip_buffer.h"
#include "shell/cursor.h"
#include "shell/library.h"
#include "shell/menu.h"
#include "shell/neighbours.h"
#include "zevezazave/frameGeometry.h"

using be::get16;
using be::get32;
using be::getf32;

long (*FilterClock)() = [] { return long(std::time(nullptr)); };

namespace {

const char* const HeaderKeywords[] = {"Filter", "Version", "CreationDate", "Effect", "End", nullptr};
const char* const BlockKeywords[] = {"FilterType", "Enable", "ChrBypass", "LumBypass", "Data", "EndFilter", nullptr};
const char* const ProcessorKeywords[] = {"None", "Invert", "Rect", "Median", "Sobel", "Prewitt", nullptr};

enum { KeyEffect = 3, KeyEnd = 4 };
enum { KeyType, KeyEnable, KeyChr, KeyLum, KeyData, KeyEndFilter };

constexpr size_t BinaryHeader = 104;
constexpr size_t BinaryRecord = 596;
constexpr uint16_t BinaryMagic = 0xF9FF;
constexpr float BinaryVersionMax = 3.5f;

// The name cut to its buffer, the rest of the buffer zero (it is written to files whole).
void copyName(char* name, const char* text) {
  const size_t n = strnlen(text, FilterNameSize - 1);
  std::memset(name, 0, FilterNameSize);
  std::memcpy(name, text, n);
}

int headerToken(FILE* f, int index) {
  if (index == KeyEnd) return 1;
  if (index != KeyEffect) return 0;
  char word[64];
  if (!ChGetString(f, word)) return 1;
  char* end = nullptr;
  float v = std::strtof(word, &end);
  // No number, or none that is finite: the header ends here, read.
  if (end == word || !std::isfinite(v)) return 1;
  // Within the field's bounds: the mix's tables of a value far outside them are no numbers.
  FilterEffect.FloatValue = std::clamp(v, FilterEffect.FloatMin, FilterEffect.FloatMax);
  return 0;
}

int readHeader(FILE* f, struct FilterGroup* group) {
  char word[4096];
  if (!ChGetString(f, word) || std::strcmp(word, "Filter") != 0) return 0;
  // The name is the rest of the line, without the white space around it: a name may hold
  // blanks and the header's own keywords ("End", "Effect").
  const char* line = ChGetLine(f);
  if (!line) return 0;
  const char* first = line;
  while (*first && std::isspace(static_cast<unsigned char>(*first))) ++first;
  const char* last = first + std::strlen(first);
  while (last > first && std::isspace(static_cast<unsigned char>(last[-1]))) --last;
  copyName(group->name, std::string(first, last).c_str());
  return ChTokenParseFile(f, HeaderKeywords, headerToken);
}

// A size from a file is stored only when a matrix filter can run with it.
void storeSize(FilterStruct& filter, int32_t size) {
  if (FilterSizeValid(size)) filter.size = size;
}

// The next word of the file, left in it to be read: "" at the end of the file or for a word
// longer than any keyword. A setup file is read from disk, so the reader can seek back.
std::string peekWord(FILE* f) {
  const long at = std::ftell(f);
  char word[16];
  const bool got = ChGetString(f, word);
  std::fseek(f, at, SEEK_SET);
  return got ? word : "";
}

int blockToken(FILE* f, int index) {
  FilterStruct& filter = FilterGroupPtr->filter[FilterLoadCurrent];
  switch (index) {
    case KeyType: return ChGetInt(f, &filter.type) ? 0 : -1;
    case KeyEnable: return ChGetInt(f, &filter.enable) ? 0 : -1;
    case KeyChr: return ChGetInt(f, &filter.chrBypass) ? 0 : -1;
    case KeyLum: return ChGetInt(f, &filter.lumBypass) ? 0 : -1;
    case KeyData:
      if (filter.type == FilterTypeMatrixFilter) {
        // A block cut short (a file edited by hand) ends at the first block keyword met where
        // "Size", "Gain" or a number is due: the keyword stays to be read, so that its
        // "EndFilter" ends this block and the blocks after it fill the filters after it.
        auto atKeyword = [f] { return ChTokenParse(BlockKeywords, peekWord(f).c_str()) >= 0; };
        if (peekWord(f) == "Size") {
          ChGetToken(f, "Size");
          int32_t size = 0;
          if (atKeyword()) return 0;
          if (ChGetInt(f, &size)) storeSize(filter, size);
        }
        if (peekWord(f) == "Gain") {
          ChGetToken(f, "Gain");
          float gain = 0;
          if (atKeyword()) return 0;
          if (ChGetFloat(f, &gain)) filter.gain = gain;
        }
        for (auto& row : filter.matrix)
          for (float& c : row) {
            float v = 0;
            if (atKeyword()) return 0;
            if (ChGetFloat(f, &v)) c = v;
          }
      } else if (filter.type == FilterTypeProcessor) {
        char word[64];
        if (!ChGetString(f, word)) return -1;
        // A filter without a processor is written with no word after "Data": the block's
        // keyword that follows is given back, so that its "EndFilter" ends this block.
        if (ChTokenParse(BlockKeywords, word) >= 0) {
          filter.processor = FilterProcNone;
          ChPushString(word);
          return 0;
        }
        filter.processor = ChTokenParse(ProcessorKeywords, word);
        if (filter.processor == FilterRect)
          return ChGetInt(f, &filter.boxWidth) && ChGetInt(f, &filter.boxHeight) ? 0 : -1;
        if (filter.processor == FilterSobel) return ChGetInt(f, &filter.sobelEdge) ? 0 : -1;
        if (filter.processor == FilterPrewitt) return ChGetInt(f, &filter.prewittEdge) ? 0 : -1;
      }
      return 0;
    case KeyEndFilter: return ++FilterLoadCurrent >= FilterCount ? 1 : 0;
    default: return 0;
  }
}

void readFilters(FILE* f) {
  FilterLoadCurrent = 0;
  ChTokenParseFile(f, BlockKeywords, blockToken);
}

// The binary layout; 0 when the header says it is no filter file of a version read here.
int readBinary(const char* path, struct FilterGroup* group, int quiet) {
  FILE* f = std::fopen(path, "rb");
  if (!f) {
    if (quiet) return 0;
    ErrorUnix("%s", path);
  }
  uint8_t header[BinaryHeader];
  bool whole = std::fread(header, 1, sizeof header, f) == sizeof header;
  // A version that is no number is no version this reader knows either.
  int error = !whole || get16(header) != BinaryMagic ? 420 : !(getf32(header + 4) <= BinaryVersionMax) ? 421 : 0;
  if (error) {
    std::fclose(f);
    if (quiet) return 0;
    Error(error, path);
  }
  uint8_t name[FilterNameSize];
  size_t got = std::fread(name, 1, sizeof name, f);
  std::memset(name + got, 0, sizeof name - got);
  name[FilterNameSize - 1] = 0;
  copyName(group->name, reinterpret_cast<const char*>(name));
  for (int i = 0; i < FilterCount; ++i) {
    uint8_t r[BinaryRecord];
    // A short record ends the reading; the whole records before it stay.
    if (got != sizeof name || std::fread(r, 1, sizeof r, f) != sizeof r) break;
    FilterStruct& t = group->filter[i];
    storeSize(t, int32_t(get32(r)));
    t.enable = int32_t(get32(r + 4));
    t.lumBypass = int32_t(get32(r + 8));
    t.chrBypass = int32_t(get32(r + 12));
    t.invert = int32_t(get32(r + 16));
    t.gain = getf32(r + 20);
    t.low = int32_t(get32(r + 24));
    t.high = int32_t(get32(r + 28));
    std::memcpy(t.spare, r + 32, sizeof t.spare);
    for (int c = 0; c < FilterCells * FilterCells; ++c) t.matrix[c / FilterCells][c % FilterCells] = getf32(r + 112 + 4 * c);
    t.type = t.processor = t.boxWidth = t.boxHeight = t.sobelEdge = t.prewittEdge = 0;
    if (t.invert && i < FilterCount - 1) {
      FilterStruct& n = group->filter[++i];
      n.type = FilterTypeProcessor;
      n.enable = 1;
      n.processor = FilterInvert;
    }
  }
  std::fclose(f);
  return 1;
}

void writeBlock(FILE* f, const FilterStruct& filter) {
  ChPutIntToken(f, "FilterType", filter.type);
  ChPutIntToken(f, "Enable", filter.enable);
  ChPutIntToken(f, "ChrBypass", filter.chrBypass);
  ChPutIntToken(f, "LumBypass", filter.lumBypass);
  ChPutString(f, "Data");
  if (filter.type == FilterTypeMatrixFilter) {
    ChPutIntToken(f, "Size", filter.size);
    ChPutFloatToken(f, "Gain", filter.gain);
    for (const auto& row : filter.matrix) {
      ChIOIndent(f);
      for (int c = 0; c < FilterCells; ++c) std::fprintf(f, c ? " %2.3f" : "%2.3f", double(row[c]));
      std::fputs("\n", f);
    }
  } else if (filter.type == FilterTypeProcessor) {
    switch (filter.processor) {
      case FilterInvert: ChPutString(f, "Invert"); break;
      case FilterRect:
        ChIOIndent(f);
        std::fprintf(f, "%s %2d %2d\n", "Rect", filter.boxWidth, filter.boxHeight);
        break;
      case FilterMedian: ChPutString(f, "Median"); break;
      case FilterSobel: ChPutIntToken(f, "Sobel", filter.sobelEdge); break;
      case FilterPrewitt: ChPutIntToken(f, "Prewitt", filter.prewittEdge); break;
      default: break;
    }
  }
  ChPutString(f, "EndFilter");
  ChPutCR(f);
}

}  // namespace

void FilterWriteText(FILE* f, const char* name) {
  ChSetIndentLevel(0);
  ChSetIndentOffset(0);
  ChPutStringToken(f, "Filter", name);
  ChPutStringToken(f, "Version", "3.6");
  std::time_t now = std::time_t(FilterClock());
  std::fprintf(f, "%s %s", "CreationDate", std::ctime(&now));
  ChPutFloatToken(f, "Effect", FilterEffect.FloatValue);
  ChPutCR(f);
  ChPutString(f, "End");
  ChPutCR(f);
  ChSetIndentLevel(1);
  for (const FilterStruct& filter : FilterGroup.filter) writeBlock(f, filter);
  ChPutCR(f);
  ChSetIndentLevel(0);
  ChPutString(f, "End");
}

int LoadFilterInTo(const char* path, struct FilterGroup* group, int quiet) {
  FilterClearAllFilters();
  FILE* f = std::fopen(path, "r");
  if (!f) {
    if (quiet) return 0;
    ErrorUnix("%s", path);
  }
  FilterGroupPtr = group;
  int loaded = 0;
  if (readHeader(f, group)) {
    readFilters(f);
    std::fclose(f);
    loaded = 1;
  } else {
    std::fclose(f);
    FilterEffect.FloatValue = 100.0f;
    loaded = readBinary(path, group, quiet);
    if (!loaded) return 0;
  }
  if (group == &FilterGroup) FilterNamedByFile = 1;
  // The edit copy follows the loaded setup, so that writing it back keeps what was loaded and
  // whatever is edited from then on. Otherwise it belongs to no filter and must not be written
  // back at the next change of filter.
  const bool refreshed = group == &FilterGroup && FilterCurrent >= 0 && FilterCurrent < FilterCount;
  if (refreshed) FilterEdit = FilterGroup.filter[FilterCurrent];
  FilterLoadFlag = refreshed && OldFilter == FilterCurrent ? 0 : 1;
  return loaded;
}

void FilterSaveFile(const char* path) {
  // The file holds the setup as edited, the current filter's pending edits included.
  FilterSaveCurrentMatrix();
  copyName(FilterGroup.name, Library_File);
  FILE* f = LibraryCreateStream(path);
  FilterWriteText(f, Library_File);
  LibraryCloseStream(f, path);
  FilterNamedByFile = 1;
  FilterGenerateProxy();
  LibrarySaveProxyData(path, ProxyBuffer, LibraryProxyWidth, LibraryProxyHeight);
}

void FilterGenerateProxy() {
  if (FilterChangeFlag) {
    FilterSaveCurrentMatrix();
    if (FilterIn && FilterResult) Filter(FilterIn, FilterResult, &FilterGroup);
  }
  int32_t x0 = 0, y0 = 0, x1 = 0, y1 = 0;
  FilterPictureArea(&x0, &y0, &x1, &y1);
  FilterProxyX = int16_t(std::max<int32_t>(FilterProxyX, x0));
  FilterProxyY = int16_t(std::max<int32_t>(FilterProxyY, y0));
  int32_t w = LibraryProxyWidth, h = LibraryProxyHeight, half = w / 2;
  auto* proxy = static_cast<uint8_t*>(ProxyBuffer);
  if (!proxy || !FilterIn || !FilterResult || w <= 0 || h <= 0 || int64_t(w) * h * 3 > ProxyBufferSize) return;
  // Left of the divider the input, right of it the result of the same region: the result is
  // drawn shifted right by half - 1 pixels. Each pixel is the frame pixel the screen shows
  // under the box; what lies outside the picture is black.
  uint32_t outline = MenuColors[4].Display;
  for (int32_t r = 0; r < h; ++r)
    for (int32_t c = 0; c < w; ++c) {
      uint8_t* d = proxy + (size_t(r) * size_t(w) + size_t(c)) * 3;
      if (r == 0 || r == h - 1 || c == 0 || c == w - 1 || c == half - 1) {
        d[0] = uint8_t(outline >> 16);
        d[1] = uint8_t(outline >> 8);
        d[2] = uint8_t(outline);
        continue;
      }
      bool left = c < half - 1;
      int32_t x = 0, y = 0;
      if (!FilterPicturePixel(FilterProxyX + c - (left ? 0 : half - 1), FilterProxyY + r, &x, &y)) {
        d[0] = d[1] = d[2] = 0;
        continue;
      }
      const uint8_t* s = (left ? FilterIn : FilterResult) + (size_t(y) * size_t(FrameWidth) + size_t(x)) * 3;
      std::memcpy(d, s, 3);
    }
  if (ShellNeighbours.CurrentKelmariProxy) *ShellNeighbours.CurrentKelmariProxy = -1;
  CursorChange(1);
}
