#include "tools/diskarray/vrx_config_scan.h"

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

constexpr int32_t kMaxDiskId = 1023;

enum class Start { outside, disk, partition, dataList, parityList };

// The configuration being built, and the scanner's place in the file.
std::vector<vrx_disk> disks;
std::vector<vrx_part> parts;
std::vector<std::vector<int32_t>> dataLists, parityLists;
int32_t currentDisk = -1;
bool lineReported = false;  // the current disk line already has its error
int errorCount = 0;
int debugLevel = 0;
int lineNumber = 1;
vrx_config dc;

bool inUse(const vrx_disk& d) { return d.adapter || d.target || d.lun; }

void discardConfiguration() {
  disks.clear();
  parts.clear();
  dataLists.clear();
  parityLists.clear();
  currentDisk = -1;
}

// The record of the configuration, its lists at their current addresses.
void linkConfiguration() {
  dc = vrx_config{};
  dc.ndisks = int32_t(disks.size());
  dc.disks = disks.empty() ? nullptr : disks.data();
  dc.npartitions = int32_t(parts.size());
  dc.partitions = parts.empty() ? nullptr : parts.data();
  for (size_t i = 0; i < parts.size(); ++i) {
    parts[i].datadisks = dataLists[i].empty() ? nullptr : dataLists[i].data();
    parts[i].paritydisks = parityLists[i].empty() ? nullptr : parityLists[i].data();
  }
}

// ---------------------------------------------------------------------------------------
// Matching. Each pattern reports the length it matches (-1: none) and how many characters
// the scanner reads to learn it: up to and including the first character that ends every
// way of going on, or only the match when the pattern cannot go on at all. The scanner reads
// as far as the farthest pattern, and counts every newline it reads.
//
// No pattern reads more than a token of the limit and one character beyond it: a pattern
// that would go on past that reports a match over the limit, whether or not it would have
// matched, and the scan stops there. Each position thus costs at most that much reading,
// and the scan of a long line stays linear.

struct Match {
  int length;
  size_t read;
};

class Matcher {
 public:
  Matcher(std::string_view s, size_t at) : s(s), i(at), p(at) {}
  bool is(bool (*cls)(char)) {
    if (p - i > size_t(VRX_TOKEN_LIMIT)) {
      tooLong = true;
      return false;
    }
    return p < s.size() && cls(s[p]);
  }
  bool take(bool (*cls)(char)) {
    if (!is(cls)) return false;
    ++p;
    return true;
  }
  void many(bool (*cls)(char)) {
    while (is(cls)) ++p;
  }
  // Stopped on a character that does not go on: it was read.
  Match fail() const { return tooLong ? overLimit() : Match{-1, readTo(p + 1)}; }
  Match matched() const { return tooLong ? overLimit() : Match{int(p - i), readTo(p + 1)}; }
  // Matched, and no character could make the match longer.
  Match complete() const { return tooLong ? overLimit() : Match{int(p - i), p - i}; }
  // [ \t]*[:=]*[ \t]*[0-9]+, the tail of every keyword with a value.
  Match valueTail() {
    many(blank);
    many(assign);
    many(blank);
    if (!take(digit)) return fail();
    many(digit);
    return matched();
  }

 private:
  size_t readTo(size_t end) const { return std::min(end, s.size()) - i; }
  Match overLimit() const { return {VRX_TOKEN_LIMIT + 1, p - i}; }
  std::string_view s;
  size_t i, p;
  bool tooLong = false;  // the pattern would read past the limit

 public:
  static bool blank(char c) { return c == ' ' || c == '\t'; }
  static bool assign(char c) { return c == ':' || c == '='; }
  static bool digit(char c) { return c >= '0' && c <= '9'; }
  static bool letter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }
  static bool word(char c) { return blank(c) || digit(c) || letter(c); }
  static bool letterOrBlank(char c) { return letter(c) || blank(c); }
  static bool notNewline(char c) { return c != '\n'; }
};

template <char A, char B = A>
bool oneOf(char c) {
  return c == A || c == B;
}

// [ \t]*<first><more>* value tail, or with at least one blank before the keyword.
Match keywordValue(std::string_view s, size_t i, bool (*first)(char), bool (*second)(char), bool needBlank) {
  Matcher m(s, i);
  if (needBlank && !m.take(Matcher::blank)) return m.fail();
  m.many(Matcher::blank);
  if (!m.take(first)) return m.fail();
  if (second && !m.take(second)) return m.fail();
  m.many(Matcher::letter);
  return m.valueTail();
}

// <letter>[ \t0-9A-Za-z]*\[ rest of line: the opening line of a block.
Match blockOpening(std::string_view s, size_t i, bool (*first)(char)) {
  Matcher m(s, i);
  if (!m.take(first)) return m.fail();
  m.many(Matcher::word);
  if (!m.take(oneOf<'['>)) return m.fail();
  m.many(Matcher::notNewline);
  return m.matched();
}

// [ \t]*<letter>[A-Za-z \t]*\{: the opening of a disk list.
Match listOpening(std::string_view s, size_t i, bool (*first)(char)) {
  Matcher m(s, i);
  m.many(Matcher::blank);
  if (!m.take(first)) return m.fail();
  m.many(Matcher::letterOrBlank);
  if (!m.take(oneOf<'{'>)) return m.fail();
  return m.complete();
}

Match one(std::string_view s, size_t i, bool (*cls)(char)) {
  Matcher m(s, i);
  return m.take(cls) ? m.complete() : m.fail();
}

Match number(std::string_view s, size_t i) {
  Matcher m(s, i);
  if (!m.take(Matcher::digit)) return m.fail();
  m.many(Matcher::digit);
  return m.matched();
}

Match pattern(int k, std::string_view s, size_t i, bool bol) {
  switch (k) {
    case 1: {
      Matcher m(s, i);
      if (!m.take(oneOf<'S', 's'>) || !m.take(oneOf<'e'>) || !m.take(oneOf<'t'>) || !m.take(Matcher::blank))
        return m.fail();
      m.many(Matcher::blank);
      if (!m.take(oneOf<'D', 'd'>) || !m.take(oneOf<'e'>) || !m.take(oneOf<'b'>) || !m.take(oneOf<'u'>) ||
          !m.take(oneOf<'g'>) || !m.take(Matcher::blank))
        return m.fail();
      m.many(Matcher::blank);
      if (!m.take(Matcher::digit)) return m.fail();
      m.many(Matcher::digit);
      return m.matched();
    }
    case 2: return blockOpening(s, i, oneOf<'D', 'd'>);
    case 3: return bol ? blockOpening(s, i, oneOf<'P', 'p'>) : Match{-1, 0};
    case 4: return keywordValue(s, i, oneOf<'I', 'i'>, oneOf<'d'>, false);
    case 5: return keywordValue(s, i, oneOf<'A', 'a'>, nullptr, true);
    case 6: return keywordValue(s, i, oneOf<'T', 't'>, nullptr, true);
    case 7: return keywordValue(s, i, oneOf<'L', 'l'>, nullptr, true);
    case 8: return one(s, i, oneOf<'\n'>);
    case 9:
    case 19: return bol ? one(s, i, oneOf<']'>) : Match{-1, 0};
    case 11: return keywordValue(s, i, oneOf<'I', 'i'>, oneOf<'D', 'd'>, false);
    case 12: return keywordValue(s, i, oneOf<'B', 'b'>, nullptr, false);
    case 13: return keywordValue(s, i, oneOf<'O', 'o'>, nullptr, false);
    case 14: return keywordValue(s, i, oneOf<'L', 'l'>, nullptr, false);
    case 15: return keywordValue(s, i, oneOf<'N', 'n'>, nullptr, false);
    case 16: return listOpening(s, i, oneOf<'D', 'd'>);
    case 17: return listOpening(s, i, oneOf<'P', 'p'>);
    case 18: {
      // Any keyword, its letters possibly none, with a value.
      Matcher m(s, i);
      m.many(Matcher::blank);
      m.many(Matcher::letter);
      return m.valueTail();
    }
    case 21:
    case 25: return number(s, i);
    case 22:
    case 26: return one(s, i, oneOf<'}'>);
    case 23:
    case 27: return one(s, i, oneOf<','>);
    case 29: {
      if (!bol) return {-1, 0};
      Matcher m(s, i);
      if (!m.take(oneOf<'#'>)) return m.fail();
      m.many(Matcher::notNewline);
      if (!m.take(oneOf<'\n'>)) return m.fail();
      return m.complete();
    }
    case 30: {
      Match newline = one(s, i, oneOf<'\n'>);
      if (newline.length > 0 || !bol) return newline;
      Matcher m(s, i);
      if (!m.take(Matcher::blank)) return m.fail();
      m.many(Matcher::blank);
      if (!m.take(oneOf<'\n'>)) return m.fail();
      return m.complete();
    }
    default:  // 10, 20, 24, 28, 31: any other character
      return one(s, i, Matcher::notNewline);
  }
}

const std::vector<int>& activePatterns(Start state) {
  static const std::vector<int> outside{1, 2, 3, 29, 30, 31};
  static const std::vector<int> disk{1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 29, 30, 31};
  static const std::vector<int> partition{1, 2, 3, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20, 29, 30, 31};
  static const std::vector<int> dataList{1, 2, 3, 21, 22, 23, 24, 29, 30, 31};
  static const std::vector<int> parityList{1, 2, 3, 25, 26, 27, 28, 29, 30, 31};
  switch (state) {
    case Start::disk: return disk;
    case Start::partition: return partition;
    case Start::dataList: return dataList;
    case Start::parityList: return parityList;
    default: return outside;
  }
}

const char* debugLabel(int k) {
  switch (k) {
    case 1: return "<set debug>";
    case 2: return "<Begin Ddef>";
    case 3: return "<Begin Pdef>";
    case 4: return "<Ddef I>";
    case 5: return "<Ddef A>";
    case 6: return "<Ddef T>";
    case 7: return "<Ddef L>";
    case 8: return "<Ddef EOL>";
    case 9: return "<Ddef EndBlock, Begin 0>";
    case 11:
    case 12: return "<Pdef ID>";
    case 13: return "<Pdef O>";
    case 14: return "<Pdef L>";
    case 15: return "<Pdef N>";
    case 16: return "<Pdef Begin Pdlist>";
    case 17: return "<Pdef Begin Pplist>";
    case 18: return "<Pdef Junk>";
    case 19: return "<Pdef EndBlock, Begin 0>";
    case 21: return "<Pdlist Add disk>";
    case 22: return "<Pdlist EndList, Begin Pdef>";
    case 25: return "<Pplist Add disk>";
    case 26: return "<Pplist EndList, Begin Pdef>";
    default: return nullptr;
  }
}

// The value of the number in a token, from its first digit; values beyond the range of an
// int stay at its largest value.
int32_t valueOf(std::string_view token) {
  size_t k = token.find_first_of("0123456789");
  int64_t v = 0;
  for (; k < token.size() && token[k] >= '0' && token[k] <= '9'; ++k) v = std::min<int64_t>(v * 10 + (token[k] - '0'), INT32_MAX);
  return int32_t(v);
}

// ---------------------------------------------------------------------------------------
// Actions

Start state = Start::outside;

vrx_part& currentPart() { return parts.back(); }

void diskId(int32_t id) {
  if (id > kMaxDiskId) {
    std::fprintf(stderr, "[Config Error--Line %d] disk ID out of range\n", lineNumber);
    ++errorCount;
    currentDisk = -1;
    lineReported = true;
    return;
  }
  if (size_t(id) >= disks.size()) disks.resize(size_t(id) + 1, vrx_disk{});
  const vrx_disk& d = disks[size_t(id)];
  if (inUse(d)) {
    std::fprintf(stderr, "[Config Error--Line %d] duplicate disk ID\n", lineNumber);
    std::fprintf(stderr, "\t\t\t ID %d already assigned to adapter %d, target %d, lun %d\n", id, d.adapter, d.target,
                 d.lun);
    ++errorCount;
  }
  currentDisk = id;
}

// The current disk's field, or the line's error when no disk id has been read.
int32_t* diskField(int32_t vrx_disk::*field) {
  if (currentDisk >= 0) return &(disks[size_t(currentDisk)].*field);
  if (!lineReported) {
    std::fprintf(stderr, "[Config Error--Line %d] disk line without a disk ID\n", lineNumber);
    ++errorCount;
    lineReported = true;
  }
  return nullptr;
}

void endOfDiskLine() {
  lineReported = false;
  if (currentDisk < 0) return;
  vrx_disk& d = disks[size_t(currentDisk)];
  if (const vrx_disk* other = match_disk(&d)) {
    std::fprintf(stderr, "[Config Error--Line %d] duplicate disk entry\n", lineNumber);
    std::fprintf(stderr, "\t\t\t Id %d, adapter %d, target %d lun %d \n", currentDisk, d.adapter, d.target, d.lun);
    std::fprintf(stderr, "\t\t\t already configured as: Id %d\n", int(other - disks.data()));
    ++errorCount;
  }
}

// Appends a disk number to a list and counts it; the number must name a disk of the table.
void addListDisk(std::string_view token, std::vector<int32_t>& list, int32_t& count, const char* what) {
  int32_t v = valueOf(token);
  if (size_t(v) < disks.size() && inUse(disks[size_t(v)])) {
    list.push_back(v);
    ++count;
    return;
  }
  std::fprintf(stderr, "[Config Error--Line %d] %s disk %d is not in the disk table\n", lineNumber, what, v);
  ++errorCount;
}

void act(int k, std::string_view token) {
  if (debugLevel > 1 && debugLabel(k))
    std::printf("%s %.*s\n", debugLabel(k), int(token.size()), token.data());
  switch (k) {
    case 1: debugLevel = valueOf(token); break;
    case 2:
      discardConfiguration();
      lineReported = false;
      state = Start::disk;
      break;
    case 3:
      parts.push_back(vrx_part{});
      dataLists.emplace_back();
      parityLists.emplace_back();
      state = Start::partition;
      break;
    case 4: diskId(valueOf(token)); break;
    case 5:
    case 6:
    case 7:
      if (int32_t* f = diskField(k == 5 ? &vrx_disk::adapter : k == 6 ? &vrx_disk::target : &vrx_disk::lun))
        *f = valueOf(token);
      break;
    case 8: endOfDiskLine(); break;
    case 9:
    case 19: state = Start::outside; break;
    case 11:
      currentPart().id = valueOf(token);
      if (match_part(&currentPart())) {
        std::fprintf(stderr, "[Config Error--Line %d] duplicate partition entry\n", lineNumber);
        std::fprintf(stderr, "\t\t\t Id %d was previously assigned\n", currentPart().id);
        ++errorCount;
      }
      break;
    case 12: currentPart().bandwidth = valueOf(token); break;
    case 13: currentPart().offset = uint32_t(valueOf(token)); break;
    case 14: currentPart().length = uint32_t(valueOf(token)); break;
    case 15:
      // After a parity list the groups are its disks: a count beyond the list would send the
      // driver reading past it.
      if (!parityLists.back().empty()) {
        std::fprintf(stderr, "[Config WARNING--Line:%d] don't specify ngroups and supply a parity list\n", lineNumber);
        break;
      }
      currentPart().ngroups = valueOf(token);
      break;
    case 16: state = Start::dataList; break;
    case 17:
      if (currentPart().ngroups != 0) {
        std::fprintf(stderr, "[Config WARNING--Line:%d] don't specify ngroups and supply a parity list\n", lineNumber);
        currentPart().ngroups = 0;
        parityLists.back().clear();  // the count and its list stay equal
      }
      state = Start::parityList;
      break;
    case 18:
      std::fprintf(stderr, "[Config WARNING--Line:%d] unrecognized keyword: %.*s\n", lineNumber, int(token.size()),
                   token.data());
      break;
    case 21: addListDisk(token, dataLists.back(), currentPart().ndisks, "data"); break;
    case 25: addListDisk(token, parityLists.back(), currentPart().ngroups, "parity"); break;
    case 22:
    case 26: state = Start::partition; break;
    default: break;  // ignored
  }
}

}  // namespace

int VrxScanText(std::string_view text, vrx_config** configpp) {
  discardConfiguration();
  lineReported = false;
  errorCount = 0;
  debugLevel = 0;
  lineNumber = 1;
  state = Start::outside;
  size_t i = 0, read = 0;
  bool tooLong = false;
  while (i < text.size()) {
    bool bol = i == 0 || text[i - 1] == '\n';
    int best = 0, bestLength = -1;
    size_t farthest = i + 1;
    for (int k : activePatterns(state)) {
      Match m = pattern(k, text, i, bol);
      farthest = std::max(farthest, i + m.read);
      if (m.length > bestLength) {
        best = k;
        bestLength = m.length;
      }
    }
    for (; read < farthest; ++read)
      if (text[read] == '\n') ++lineNumber;
    if (bestLength > VRX_TOKEN_LIMIT) {
      tooLong = true;
      break;
    }
    act(best, text.substr(i, size_t(bestLength)));
    i += size_t(bestLength);
  }
  if (!tooLong) vrx_yywrap();
  linkConfiguration();
  *configpp = &dc;
  return tooLong ? -1 : errorCount;
}

extern "C" {

int vrx_scan_configuration(FILE* in_stream, vrx_config** configpp) {
  std::string text;
  char chunk[4096];
  size_t n;
  while ((n = std::fread(chunk, 1, sizeof chunk, in_stream)) > 0) text.append(chunk, n);
  // A file that could not be read to its end is no configuration, not a shorter one.
  if (std::ferror(in_stream)) {
    if (errno == 0) errno = EIO;
    return -1;
  }
  int errors = VrxScanText(text, configpp);
  if (errors < 0) {
    std::printf("Input string too long, limit %d\n", VRX_TOKEN_LIMIT);
    std::fflush(stdout);
    std::exit(1);
  }
  return errors;
}

vrx_disk* match_disk(vrx_disk* ent) {
  for (vrx_disk& d : disks)
    if (&d != ent && d.adapter == ent->adapter && d.target == ent->target && d.lun == ent->lun) return &d;
  return nullptr;
}

vrx_part* match_part(vrx_part* part_p) {
  for (vrx_part& p : parts)
    if (&p != part_p && p.id == part_p->id) return &p;
  return nullptr;
}

void print_dc() {
  std::fprintf(stderr, "\n---------------- vrx configuration --------------------\n");
  if (!disks.empty()) {
    int used = 0;
    for (const vrx_disk& d : disks) used += inUse(d);
    std::fprintf(stderr, "\n%d disks, maximum ID %d:\n", used, int(disks.size()) - 1);
    for (size_t k = 0; k < disks.size(); ++k)
      if (inUse(disks[k]))
        std::fprintf(stderr, "Disk id %d: Adapter %d, target %d, lun %d\n", int(k), disks[k].adapter, disks[k].target,
                     disks[k].lun);
  }
  if (!parts.empty()) {
    std::fprintf(stderr, "\n%d partitions:\n", int(parts.size()));
    for (size_t k = 0; k < parts.size(); ++k) {
      const vrx_part& p = parts[k];
      std::fprintf(stderr, "Partition %d: offset %d, length %d, %d data disks, %d groups\n", p.id, int(p.offset),
                   int(p.length), p.ndisks, p.ngroups);
      if (!dataLists[k].empty()) {
        std::fprintf(stderr, "Data disks:");
        for (int32_t d : dataLists[k]) std::fprintf(stderr, " %d", d);
        std::fprintf(stderr, "\n");
      }
      if (!parityLists[k].empty()) {
        std::fprintf(stderr, "Parity disks:");
        for (int32_t d : parityLists[k]) std::fprintf(stderr, " %d", d);
        std::fprintf(stderr, "\n");
      }
    }
  }
}

int vrx_yywrap() {
  if (debugLevel != 0) print_dc();
  return 1;
}
}
