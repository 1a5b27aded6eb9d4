/*
 * Stores video media as objects with typed, big-endian properties in a Bento container, and reads
 * them back frame by frame. A handle keeps two media apart: `current`, chosen by
 * omfGetNthMediaDesc for reading, and `output`, declared by omfSetMediaDesc and extended by
 * omfWriteSamples. Samples go to the container as they come, while the sample count, JPEG frame
 * index and list of media stay in memory until FinishOutput and WriteHeadList store them, so a
 * written file must be ended with omfCloseFile. Compressed samples pass through omfjpeg and need
 * omfSoftwareCodec switched on first, and writing them also needs the tables of both components.
 * Failures are recorded by Fail in variables shared by all handles.
 */
#include "platform/omf/omf.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <new>
#include <string>
#include <vector>

#include "platform/bytes/bigendian.h"
#include "platform/omf/bento.h"
#include "platform/omf/omf_jpeg.h"

// Keeps the last failure until another one, a successful open or create, or omfClearError; other
// calls that succeed leave it as it is.
int32_t OMErrorCode = 0;
int32_t OMErrorSystem = 0;
int32_t OMErrorObject = 0;
int (*omfOpenHook)(const char* path, int flags, bool create) = nullptr;

namespace {

// The largest JPEG sample and the largest table of names the layer reads.
constexpr uint64_t MaxCompressedSample = 64u << 20;
constexpr size_t MaxTextValue = 4096;

// Belongs to the failure in OMErrorCode, which is why omfGetErrorString adds it for that code
// alone.
std::string ErrorDetail;

// Returns `code` so that a caller can record and return a failure in one statement. errno is
// copied here, so Fail has to run before clean-up calls such as close or unlink that may change
// it. After a refusal by the layer's own checks, errno may still hold an earlier call's value.
int32_t Fail(int32_t code, const std::string& detail = "", uint32_t object = 0) {
  OMErrorCode = code;
  OMErrorSystem = errno;
  OMErrorObject = int32_t(object);
  ErrorDetail = detail;
  return code;
}

// A video media as read from a file or being written into one.
struct Media {
  // Object ids in the container, with 0 for none.
  uint32_t data = 0, descriptor = 0;
  omfMediaDesc desc;
  std::string name, fileName;
  bool jpeg = false;
  int32_t samples = 0;
  // Size of one uncompressed frame at 3 bytes a pixel, counting both fields of a two-field layout:
  // 720 x 243 in two fields gives 720 * 243 * 3 * 2 = 1049760.
  uint64_t frameBytes = 0;
  // Sample n, from 1, lies between index[n - 1] and index[n]. Two samples of 100 and 150 bytes
  // give 0, 100, 250.
  std::vector<uint32_t> index;  // JPEG: samples + 1 offsets into the image data
};

}  // namespace

// The state behind a handle, made by an open or create and deleted by omfCloseFile. `current` and
// `output` are separate copies, each valid only while its flag is set.
struct omfFile {
  bento::Container c;
  bool writing = false;
  uint32_t head = 0;
  // Object ids in the header's order; media number n of the public calls is entry n - 1.
  std::vector<uint32_t> mediaData;
  // Off at first. JPEG samples are neither read nor written until it is on; raw ones ignore it.
  bool codec = false;
  bool haveCurrent = false;
  Media current;      // the media being read
  int32_t frame = 1;  // 1-based, of the media being read
  bool haveOutput = false;
  Media output;  // the media being written
  bool additionFailed = false;  // a media could not be added whole: closing keeps what the file held
  // omfAbandonUnwritten cuts `mediaData` back to this length.
  size_t mediaOpened = 0;       // the media the file held when opened
  int64_t samplesWritten = 0;   // since it was opened or created
  // A created file that replaces another is written under `hidden` beside `path` and renamed
  // over it by a close that keeps it; empty when written in place.
  std::string path, hidden;
  omfjpeg::Tables tables;
};

namespace {

// Names of the types and properties the layer writes.
constexpr const char* TClassID = "omfi:ClassID";
constexpr const char* TInt16 = "omfi:Int16";
constexpr const char* TInt32 = "omfi:Int32";
constexpr const char* TRational = "omfi:Rational";
constexpr const char* TString = "omfi:String";
constexpr const char* TObjRef = "omfi:ObjRef";
constexpr const char* TObjRefArray = "omfi:ObjRefArray";
constexpr const char* TDataValue = "omfi:DataValue";
constexpr const char* TPositionArray = "omfi:Position32Array";
constexpr const char* TVersion = "omfi:VersionType";

// Properties are found by these exact strings, so a changed one would no longer be found in files
// already written.
constexpr const char* PClass = "OMFI:OOBJ:ObjClass";
constexpr const char* PByteOrder = "OMFI:HEAD:ByteOrder";
constexpr const char* PVersion = "OMFI:HEAD:Version";
constexpr const char* PMediaData = "OMFI:HEAD:MediaData";
constexpr const char* PDescriptor = "OMFI:MDAT:Descriptor";
constexpr const char* PMediaKind = "OMFI:MDAT:MediaKind";
constexpr const char* PImageData = "OMFI:IDAT:ImageData";
constexpr const char* PFrameIndex = "OMFI:JPEG:FrameIndex";
constexpr const char* PKind = "OMFI:DIDD:Kind";
constexpr const char* PWidth = "OMFI:DIDD:StoredWidth";
constexpr const char* PHeight = "OMFI:DIDD:StoredHeight";
constexpr const char* PLayout = "OMFI:DIDD:FrameLayout";
constexpr const char* PBits = "OMFI:DIDD:BitsPerPixel";
constexpr const char* PCompression = "OMFI:DIDD:Compression";
constexpr const char* PAVR = "OMFI:JPED:AVRCode";
constexpr const char* PRate = "OMFI:MDFL:SampleRate";
constexpr const char* PLength = "OMFI:MDFL:Length";
constexpr const char* PName = "OMFI:MDES:Name";
constexpr const char* PFileName = "OMFI:MDES:FileName";

// Frame layouts as the file stores them: full frame 0, separate fields 1, one field 2.
int32_t StoredLayout(int32_t layout) { return layout == omfLayoutTwoFields ? 1 : layout == omfLayoutOneField ? 2 : 0; }
// The inverse of StoredLayout. An unknown stored value gives -1, which ReadMedia refuses.
int32_t DescLayout(int32_t stored) {
  return stored == 0 ? omfLayoutFullFrame : stored == 1 ? omfLayoutTwoFields : stored == 2 ? omfLayoutOneField : -1;
}

// Opens an existing file first and creates one only when it is missing and `create` is set. O_EXCL
// makes the second open fail if the name has appeared in between, rather than open a file made by
// someone else.
int DefaultOpen(const char* path, int flags, bool create) {
  // O_NOFOLLOW refuses a symbolic link as the last part of the path; links among its folders are
  // still followed.
  flags |= O_NOFOLLOW | O_CLOEXEC;
  int fd = open(path, flags);
  if (fd < 0 && errno == ENOENT && create) fd = open(path, flags | O_CREAT | O_EXCL, 0660);
  if (fd >= 0) {
    struct stat st;
    // A folder or device can be opened too, so the kind is checked on the descriptor itself, which
    // cannot change to another file after the check. errno is set after close, which might
    // overwrite it.
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
      close(fd);
      errno = EINVAL;
      return -1;
    }
  }
  return fd;
}

// A hook takes the place of DefaultOpen entirely: it gets the flags without O_NOFOLLOW and
// O_CLOEXEC and has to make its own checks.
int OpenPath(const char* path, int flags, bool create) {
  return omfOpenHook ? omfOpenHook(path, flags, create) : DefaultOpen(path, flags, create);
}

// A name beside `path` for the file that replaces it: hidden, with an extension no library
// lists, and unique to this process.
std::string HiddenPath(const char* path) {
  // Counts up with each call, so that two replacements open at once in a process get different
  // names.
  static unsigned made = 0;
  const std::string whole = path;
  const size_t slash = whole.rfind('/');
  // Keeps the trailing slash. The new file has to be in the same folder because rename does not
  // work across file systems.
  const std::string dir = slash == std::string::npos ? "" : whole.substr(0, slash + 1);
  // For "/media/a.omf", process 410 and the first call, this gives "/media/.a.omf.410-1". The name
  // is cut to 200 bytes to leave room for the additions within the usual limit of 255.
  return dir + "." + whole.substr(dir.size()).substr(0, 200) + "." + std::to_string(getpid()) + "-" +
         std::to_string(++made);
}

// Typed property access by name.
struct Props {
  // Borrowed from the omfFile, so a Props must not outlive it.
  bento::Container& c;
  // Null both when the file does not know the property's name and when the object lacks the
  // property. The lookup does not check the value's type.
  const bento::Value* value(uint32_t object, const char* property) const {
    const uint32_t p = c.findName(property, false);
    return p ? c.value(object, p) : nullptr;
  }
  bool bytes(uint32_t object, const char* property, std::vector<uint8_t>& out, size_t limit) const {
    const bento::Value* v = value(object, property);
    return v && c.readAll(*v, out, limit);
  }
  // Accepts a value of exactly 4 bytes and leaves `out` alone on failure, so a caller's default
  // stays.
  bool int32(uint32_t object, const char* property, int32_t& out) const {
    std::vector<uint8_t> b;
    if (!bytes(object, property, b, 4) || b.size() != 4) return false;
    out = int32_t(be::get32(b.data()));
    return true;
  }
  // Widens with the sign: the bytes FF FF give -1, not 65535.
  bool int16(uint32_t object, const char* property, int32_t& out) const {
    std::vector<uint8_t> b;
    if (!bytes(object, property, b, 2) || b.size() != 2) return false;
    out = int16_t(be::get16(b.data()));
    return true;
  }
  // Ends the text at the first NUL, or takes the whole value when it has none, so the bytes "A001"
  // and NUL give "A001".
  bool text(uint32_t object, const char* property, std::string& out) const {
    std::vector<uint8_t> b;
    if (!bytes(object, property, b, MaxTextValue)) return false;
    out.assign(b.begin(), b.end());
    out = out.substr(0, out.find('\0'));
    return true;
  }
  // A missing or wrongly sized class gives an empty string, which matches none of the four-letter
  // classes that callers compare with.
  std::string objClass(uint32_t object) const {
    std::vector<uint8_t> b;
    if (!bytes(object, PClass, b, 4) || b.size() != 4) return "";
    return std::string(b.begin(), b.end());
  }
  // Looks up both names before setting the value; an id of 0 for either counts as failure. The
  // flag given to `name` tells a type from a property.
  bool set(uint32_t object, const char* property, const char* type, const void* b, size_t n) {
    const uint32_t p = c.name(property, false), t = c.name(type, true);
    return p && t && c.setValue(object, p, t, b, n);
  }
  // Takes the type as well, because object references, lengths and layouts are stored in 4 bytes
  // just as plain integers are.
  bool set32(uint32_t object, const char* property, const char* type, int32_t v) {
    uint8_t b[4];
    be::put32(b, uint32_t(v));
    return set(object, property, type, b, 4);
  }
  bool set16(uint32_t object, const char* property, int32_t v) {
    uint8_t b[2];
    be::put16(b, uint16_t(v));
    return set(object, property, TInt16, b, 2);
  }
  // Stores the closing NUL with the text, which `text` strips again.
  bool setText(uint32_t object, const char* property, const std::string& s) {
    return set(object, property, TString, s.c_str(), s.size() + 1);
  }
};

// The bytes closing a file writes after the last sample: the media's length, its JPEG frame
// index and the header's media list, with the names of properties not written yet.
uint64_t ClosingBytes(const omfFile& f) {
  // `samples` does not yet count the sample about to be appended, so the index will hold samples +
  // 2 offsets. With 10 JPEG samples and 3 media: 4 + 4 * 12 + 4 * 3 + 128 = 192 bytes.
  const Media& m = f.output;
  return 4 + (m.jpeg ? 4 * (uint64_t(m.samples) + 2) : 0) + 4 * uint64_t(f.mediaData.size()) + 128;
}

// Reads the header's list of media data objects.
bool ReadHead(omfFile& f) {
  Props p{f.c};
  // The first object of class "HEAD" is taken as the header; later ones are not looked at.
  for (const auto& [id, o] : f.c.objects())
    if (p.objClass(id) == "HEAD") {
      f.head = id;
      break;
    }
  // Fail returns a code other than 0, so comparing it with 0 records the error and yields false in
  // one statement.
  if (!f.head) return Fail(OMF_ERR_NO_HEAD, "the file has no OMF header") == 0;
  int32_t order = 0;
  // omfCreateFile writes this same value. Any other is refused, as the integers here are decoded
  // as big-endian only.
  if (!p.int16(f.head, PByteOrder, order) || order != 0x4D4D)
    return Fail(OMF_ERR_BAD_OBJECT, "the header's byte order is not read here", f.head) == 0;
  std::vector<uint8_t> list;
  const bento::Value* v = p.value(f.head, PMediaData);
  // A header without the property is a file with no media, not a damaged one. The limit allows
  // 65536 ids of 4 bytes.
  if (v && (!f.c.readAll(*v, list, 4 * 65536) || list.size() % 4 != 0))
    return Fail(OMF_ERR_BAD_OBJECT, "the header's media list is damaged", f.head) == 0;
  // The ids are not checked here; ReadMedia refuses one that is not a media object when it is
  // asked for.
  for (size_t i = 0; i < list.size(); i += 4) f.mediaData.push_back(be::get32(&list[i]));
  return true;
}

// Reads and checks one media's descriptor and sample layout.
int32_t ReadMedia(omfFile& f, uint32_t data, Media& m) {
  Props p{f.c};
  // Starts afresh, since the frame index below is appended to. A failure leaves `m` partly filled,
  // so it must be used only when 0 is returned.
  m = Media{};
  m.data = data;
  const std::string dataClass = p.objClass(data);
  if (dataClass != "RGBA" && dataClass != "JPEG") return Fail(OMF_ERR_BAD_OBJECT, "not a media data object", data);
  m.jpeg = dataClass == "JPEG";
  int32_t ref = 0, kind = 0;
  // The kind is read here only to insist that it exists; omfGetNthMediaDesc reads it again for its
  // caller.
  if (!p.int32(data, PDescriptor, ref) || !p.int32(data, PMediaKind, kind))
    return Fail(OMF_ERR_BAD_OBJECT, "the media has no descriptor", data);
  m.descriptor = uint32_t(ref);
  const std::string descClass = p.objClass(m.descriptor);
  // The two classes go in pairs: "JPEG" data with a "JPED" descriptor, "RGBA" data with a "DIDD"
  // one.
  if (descClass != (m.jpeg ? "JPED" : "DIDD")) return Fail(OMF_ERR_BAD_OBJECT, "the media's descriptor is missing", data);
  const uint32_t d = m.descriptor;
  int32_t dkind = 0, width = 0, height = 0, layout = 0, bits = 0, avr = 0, length = 0;
  std::string compression;
  std::vector<uint8_t> rate;
  if (!p.int32(d, PKind, dkind) || !p.int32(d, PWidth, width) || !p.int32(d, PHeight, height) ||
      !p.int32(d, PLayout, layout) || !p.int16(d, PBits, bits) || !p.text(d, PCompression, compression) ||
      !p.int32(d, PAVR, avr) || !p.int32(d, PLength, length) || !p.bytes(d, PRate, rate, 8) || rate.size() != 8)
    return Fail(OMF_ERR_DESC, "the image descriptor lacks a field", d);
  const int32_t rateNum = int32_t(be::get32(rate.data())), rateDen = int32_t(be::get32(rate.data() + 4));
  // The upper bound of 32767 is what the int16_t fields of omfMediaDesc hold. Sizes and a rate
  // denominator above 0 also keep the divisions below from dividing by zero.
  if (width <= 0 || width > 32767 || height <= 0 || height > 32767 || DescLayout(layout) < 0 || bits != 24 ||
      compression != (m.jpeg ? "JPEG" : "") || rateDen <= 0 || rateNum < 0 || length < 0)
    return Fail(OMF_ERR_DESC, "the image descriptor holds values that are not read here", d);
  // Both texts are optional, so their results are ignored and a missing one stays empty.
  p.text(d, PName, m.name);
  p.text(d, PFileName, m.fileName);
  m.desc.kind = dkind;
  m.desc.layout = DescLayout(layout);
  m.desc.width = int16_t(width);
  m.desc.height = int16_t(height);
  m.desc.sampleRate = double(rateNum) / double(rateDen);
  m.desc.bitsPerPixel = int16_t(bits);
  m.desc.compression = m.jpeg ? omfCompressionJPEG : omfCompressionNone;
  m.desc.avrCode = avr;
  m.frameBytes = uint64_t(width) * uint64_t(height) * 3 * (m.desc.layout == omfLayoutTwoFields ? 2 : 1);
  // A missing image value counts as one of 0 bytes, that is, a media without samples.
  const bento::Value* image = p.value(data, PImageData);
  const uint64_t imageSize = image ? image->size : 0;
  if (m.jpeg) {
    std::vector<uint8_t> index;
    const bento::Value* iv = p.value(data, PFrameIndex);
    // At least one offset is needed even without samples, since n samples have n + 1 offsets.
    if (!iv || !f.c.readAll(*iv, index, 4 * (uint64_t(1) << 24)) || index.size() < 4 || index.size() % 4 != 0)
      return Fail(OMF_ERR_BAD_OBJECT, "the JPEG frame index is damaged", data);
    for (size_t i = 0; i < index.size(); i += 4) {
      const uint32_t at = be::get32(&index[i]);
      // Offsets may not run backwards or past the image data: with 250 bytes, 0, 100, 250 passes
      // and 0, 100, 90 does not. omfReadSamples relies on this when it subtracts two neighbours to
      // size its buffer, which also stays within MaxCompressedSample. Equal neighbours pass as an
      // empty sample.
      if (at > imageSize || (!m.index.empty() && (at < m.index.back() || at - m.index.back() > MaxCompressedSample)))
        return Fail(OMF_ERR_BAD_OBJECT, "the JPEG frame index points outside the image data", data);
      m.index.push_back(at);
    }
    m.samples = int32_t(m.index.size() - 1);
  } else {
    // Raw samples have no index, so their number comes from the size: at 640 x 480 a frame is
    // 921600 bytes, and 2764800 bytes make 3 samples. A remainder means a frame is cut short.
    const uint64_t n = imageSize / m.frameBytes;
    if (imageSize % m.frameBytes != 0 || n > 0x7FFFFFFF)
      return Fail(OMF_ERR_BAD_OBJECT, "the image data is not a whole number of frames", data);
    m.samples = int32_t(n);
  }
  // The length is stored as 0 when a media is declared and set by FinishOutput, so a raw media
  // that got samples but was not completed is refused here.
  if (m.samples != length) return Fail(OMF_ERR_DESC, "the media's length differs from its samples", d);
  return 0;
}

// Shared by omfOpenFile and omfModifyFile. The file must exist, and the handle is returned only
// once the container and its header have been read.
omfHdl_t OpenContainer(const char* path, bool change) {
  if (!path) {
    Fail(OMF_ERR_OPEN, "no file name");
    return nullptr;
  }
  const int fd = OpenPath(path, change ? O_RDWR : O_RDONLY, false);
  if (fd < 0) {
    Fail(OMF_ERR_OPEN, std::string(path) + ": " + std::strerror(errno));
    return nullptr;
  }
  omfFile* f = new (std::nothrow) omfFile;
  if (!f) {
    close(fd);
    Fail(OMF_ERR_MEMORY);
    return nullptr;
  }
  std::string error;
  // From here on the descriptor is left to the container; the failure paths below delete the
  // omfFile and do not close `fd` themselves.
  if (!f->c.read(fd, error)) {
    // The code is chosen by words in the container's message: one with "table" or "value" in it
    // becomes OMF_ERR_BAD_TOC. Rewording those messages can change the code callers get.
    Fail(error.find("table") != std::string::npos || error.find("value") != std::string::npos ? OMF_ERR_BAD_TOC
                                                                                           : OMF_ERR_NOT_CONTAINER,
         error);
    delete f;
    return nullptr;
  }
  // ReadHead has already recorded its error, so nothing is added here.
  if (!ReadHead(*f)) {
    delete f;
    return nullptr;
  }
  if (change) {
    f->c.allowWriting();
    f->writing = true;
  }
  f->mediaOpened = f->mediaData.size();
  OMErrorCode = 0;
  return f;
}

// Stores the whole list anew from `mediaData`, so it serves a new file, an addition and an
// abandoned addition alike.
bool WriteHeadList(omfFile& f) {
  std::vector<uint8_t> list;
  be::Writer w(list);
  for (uint32_t id : f.mediaData) w.u32(id);
  Props p{f.c};
  return p.set(f.head, PMediaData, TObjRefArray, list.data(), list.size());
}

// Completes the media being written: its length and, for JPEG, its frame index.
bool FinishOutput(omfFile& f) {
  // True when no media is being written, so omfSetMediaDesc and omfCloseFile can call it without
  // asking first.
  if (!f.haveOutput) return true;
  Media& m = f.output;
  Props p{f.c};
  bool ok = p.set32(m.descriptor, PLength, "omfi:Length32", m.samples);
  if (m.jpeg) {
    std::vector<uint8_t> index;
    be::Writer w(index);
    // `index` starts with a 0, so a media closed without samples still stores one offset, which
    // ReadMedia requires.
    for (uint32_t at : m.index) w.u32(at);
    ok = ok && p.set(m.data, PFrameIndex, TPositionArray, index.data(), index.size());
  }
  // Cleared on failure too, so the same media is not completed a second time at closing.
  f.haveOutput = false;
  return ok;
}

}  // namespace

omfHdl_t omfOpenFile(const char* path) { return OpenContainer(path, false); }

omfHdl_t omfModifyFile(const char* path) { return OpenContainer(path, true); }

// Opens `path` itself first, then chooses between writing into that file and writing a hidden one
// that omfCloseFile renames over it. A file that is new or empty has nothing to keep and is
// written directly.
omfHdl_t omfCreateFile(const char* path) {
  if (!path) {
    Fail(OMF_ERR_CREATE, "no file name");
    return nullptr;
  }
  int fd = OpenPath(path, O_RDWR, true);
  if (fd < 0) {
    Fail(OMF_ERR_CREATE, std::string(path) + ": " + std::strerror(errno));
    return nullptr;
  }
  // A file that holds something is opened only to see that it may be replaced; the new one is
  // written beside it, so that a failure keeps it whole. Where the folder takes no new file,
  // it is written in place, as the file alone may be written: then it is emptied here.
  std::string hidden;
  struct stat st;
  if (fstat(fd, &st) == 0 && st.st_size > 0) {
    hidden = HiddenPath(path);
    const int h = OpenPath(hidden.c_str(), O_RDWR, true);
    if (h >= 0) {
      // The file put in its place keeps its owner and group where they may be given (a writer
      // who is not the owner may still keep the group), then its permissions, which a change
      // of owner may clear.
      const auto keepOwners = [&] {
        // Only EPERM leads to the second attempt, which passes -1 to leave the owner unchanged. If
        // the group is refused with EPERM as well, the file keeps the writer's own; any other
        // error fails the creation.
        if (fchown(h, st.st_uid, st.st_gid) == 0) return true;
        if (errno != EPERM) return false;
        return fchown(h, uid_t(-1), st.st_gid) == 0 || errno == EPERM;
      };
      // The mask 07777 keeps the permission bits with set-user-ID, set-group-ID and sticky, and
      // drops the file type bits of st_mode.
      if (!keepOwners() || fchmod(h, st.st_mode & 07777) != 0) {
        Fail(OMF_ERR_CREATE, hidden + ": " + std::strerror(errno));
        close(h);
        unlink(hidden.c_str());
        close(fd);
        return nullptr;
      }
      // The old file was opened only as a test; from here `fd` is the hidden file.
      close(fd);
      fd = h;
    } else if (errno == EACCES || errno == EPERM) {
      // An empty `hidden` is the sign for writing in place: `fd` is still the file at `path`, and
      // omfCloseFile will rename nothing.
      hidden.clear();
    } else {
      Fail(OMF_ERR_CREATE, std::string(path) + ": " + std::strerror(errno));
      close(fd);
      return nullptr;
    }
  }
  omfFile* f = new (std::nothrow) omfFile;
  if (!f) {
    close(fd);
    if (!hidden.empty()) unlink(hidden.c_str());
    Fail(OMF_ERR_MEMORY);
    return nullptr;
  }
  std::string error;
  f->writing = true;
  f->path = path;
  f->hidden = hidden;
  Props p{f->c};
  bool ok = f->c.create(fd, error);
  if (ok) {
    // A new container gets its header with an empty media list at once, so that ReadHead can find
    // it even if no media follows.
    f->head = f->c.newObject();
    const uint8_t version[2] = {2, 0};
    ok = f->head != 0 && p.set(f->head, PClass, TClassID, "HEAD", 4) && p.set16(f->head, PByteOrder, 0x4D4D) &&
         p.set(f->head, PVersion, TVersion, version, 2) && WriteHeadList(*f);
  }
  if (!ok) {
    // The message is made before the clean-up, because closing and unlinking may change errno.
    Fail(OMF_ERR_CREATE, error.empty() ? std::string(path) + ": " + std::strerror(errno) : error);
    std::string ignored;
    f->c.close(ignored);
    if (!hidden.empty()) unlink(hidden.c_str());
    delete f;
    return nullptr;
  }
  OMErrorCode = 0;
  return f;
}

// The order matters: the last media is completed, then the header's list and the container are
// written, and only then does the rename put a replacement in place. The handle is deleted
// whatever the result, so it must not be used again even after an error.
int32_t omfCloseFile(omfHdl_t file) {
  if (!file) return Fail(OMF_ERR_NULL_FILE);
  int32_t result = 0;
  std::string error;
  if (file->writing && (!FinishOutput(*file) || !WriteHeadList(*file)))
    result = Fail(OMF_ERR_WRITE, std::strerror(errno ? errno : EIO));
  // A file opened for adding media keeps what it held when a new media cannot be written whole
  // or completed.
  if (!file->c.close(error, result != 0 || file->additionFailed) && result == 0) result = Fail(OMF_ERR_WRITE, error);
  // A replacement is put in place only when it was written whole; else the file it would
  // replace stays as it was.
  if (!file->hidden.empty()) {
    // rename swaps the name in one step, so others see either the old file or the complete new
    // one. In each other case the hidden file is removed.
    if (result != 0 || file->additionFailed || rename(file->hidden.c_str(), file->path.c_str()) != 0) {
      if (result == 0 && !file->additionFailed) result = Fail(OMF_ERR_WRITE, std::strerror(errno));
      unlink(file->hidden.c_str());
    }
  }
  delete file;
  return result;
}

int32_t omfAbandonUnwritten(omfHdl_t file) {
  if (!file) return Fail(OMF_ERR_NULL_FILE);
  // The count covers each media since the file was opened, not just the last one. After a single
  // sample this call changes nothing, yet still returns 0.
  if (file->writing && file->samplesWritten == 0) {
    // Keeps omfCloseFile from completing a media that is no longer listed.
    file->haveOutput = false;
    // A file opened with 3 media and given a fourth goes back to 3.
    file->mediaData.resize(file->mediaOpened);
    file->additionFailed = true;
  }
  return 0;
}

int32_t omfGetNumMediaObjects(omfHdl_t file) {
  // The comma records the error but returns 0, because an error code would look like a count.
  if (!file) return Fail(OMF_ERR_NULL_FILE), 0;
  return int32_t(file->mediaData.size());
}

int32_t omfGetNthMediaDesc(omfHdl_t file, int32_t n, int32_t* kind, omfMediaDesc* desc) {
  if (!file) return Fail(OMF_ERR_NULL_FILE);
  if (n < 1 || size_t(n) > file->mediaData.size()) return Fail(OMF_ERR_NO_MEDIA, "no such media");
  Media m;
  // Reads into a local, so a damaged media leaves the one chosen before, and its frame, as they
  // were.
  if (const int32_t e = ReadMedia(*file, file->mediaData[size_t(n - 1)], m)) return e;
  Props p{file->c};
  int32_t mediaKind = 0;
  p.int32(m.data, PMediaKind, mediaKind);
  if (kind) *kind = mediaKind;
  if (desc) {
    // The caller's buffers are set aside because assigning the whole descriptor would replace
    // these pointers with the null ones from ReadMedia.
    char* name = desc->name;
    char* fileName = desc->fileName;
    const int32_t nameSize = desc->nameSize;
    *desc = m.desc;
    desc->name = name;
    desc->fileName = fileName;
    desc->nameSize = nameSize;
    // A longer name is cut and still ends in NUL: with nameSize 8, "reel0001" becomes "reel000".
    if (name && nameSize > 0) std::snprintf(name, size_t(nameSize), "%s", m.name.c_str());
  }
  file->current = m;
  file->haveCurrent = true;
  file->frame = 1;
  return 0;
}

int32_t omfGetNumSamples(omfHdl_t file) {
  if (!file) return Fail(OMF_ERR_NULL_FILE), 0;
  // A media being written goes before one chosen for reading, so while both exist this counts the
  // samples written so far.
  if (file->haveOutput) return file->output.samples;
  return file->haveCurrent ? file->current.samples : 0;
}

int32_t omfSetFrameNumber(omfHdl_t file, int32_t frame) {
  if (!file) return Fail(OMF_ERR_NULL_FILE);
  if (!file->haveCurrent) return Fail(OMF_ERR_NO_MEDIA, "no media is chosen");
  // Frames count from 1; a media without samples refuses every number.
  if (frame < 1 || frame > file->current.samples) return Fail(OMF_ERR_FRAME, "frame " + std::to_string(frame));
  file->frame = frame;
  return 0;
}

int32_t omfSoftwareCodec(omfHdl_t file, int32_t on) {
  if (!file) return Fail(OMF_ERR_NULL_FILE);
  file->codec = on != 0;
  return 0;
}

int32_t omfReadSamples(omfHdl_t file, int32_t samples, void* buffer, int32_t bytes, int32_t* read) {
  // Set before the checks, so that a failed call reports 0 bytes.
  if (read) *read = 0;
  if (!file) return Fail(OMF_ERR_NULL_FILE);
  if (!file->haveCurrent) return Fail(OMF_ERR_NO_MEDIA, "no media is chosen");
  const Media& m = file->current;
  if (samples != 1) return Fail(OMF_ERR_FRAME, "samples are read one at a time");
  // Choosing a media sets frame 1 even when it has no samples; this is where reading such a media
  // stops.
  if (file->frame < 1 || file->frame > m.samples) return Fail(OMF_ERR_FRAME, "frame " + std::to_string(file->frame));
  if (!buffer || bytes < 0 || uint64_t(bytes) < m.frameBytes) return Fail(OMF_ERR_BUFFER);
  Props p{file->c};
  const bento::Value* image = p.value(m.data, PImageData);
  if (!image) return Fail(OMF_ERR_READ, "the media has no image data", m.data);
  // `height` is per field, and both fields are coded as one picture: two fields of 243 lines are
  // decoded as 486.
  const int32_t height = m.desc.height * (m.desc.layout == omfLayoutTwoFields ? 2 : 1);
  if (m.jpeg) {
    if (!file->codec) return Fail(OMF_ERR_CODEC);
    // For frame 2 of the offsets 0, 100, 250 this reads 150 bytes from 100. The index has one more
    // entry than there are samples, so the last frame has an end too.
    const uint32_t from = m.index[size_t(file->frame - 1)], to = m.index[size_t(file->frame)];
    std::vector<uint8_t> data(to - from);
    if (!file->c.readValue(*image, from, data.data(), data.size()))
      return Fail(OMF_ERR_READ, "the sample cannot be read", m.data);
    std::string error;
    if (!omfjpeg::Decode(data.data(), data.size(), m.desc.width, height, static_cast<uint8_t*>(buffer), error))
      return Fail(OMF_ERR_DECODE, error, m.data);
  } else if (!file->c.readValue(*image, uint64_t(file->frame - 1) * m.frameBytes, buffer, size_t(m.frameBytes))) {
    return Fail(OMF_ERR_READ, "the sample cannot be read", m.data);
  }
  // Fits an int32_t, because the frame was checked above to be no larger than `bytes`.
  if (read) *read = int32_t(m.frameBytes);
  // Stays on the last frame, so reading on returns that frame again without an error; a caller has
  // to stop by omfGetNumSamples.
  if (file->frame < m.samples) ++file->frame;
  return 0;
}

int32_t omfSetMediaDesc(omfMediaHdl_t* media, omfHdl_t file, int32_t kind, const omfMediaDesc* desc, int32_t) {
  if (!file) return Fail(OMF_ERR_NULL_FILE);
  if (!file->writing) return Fail(OMF_ERR_READ_ONLY);
  // Written as a negated range so that a rate that is not a number is refused too. The bound of
  // 1e6 lets the rate in thousandths fit 32 bits.
  if (!desc || kind != omfKindVideo || desc->width <= 0 || desc->height <= 0 ||
      (desc->layout != omfLayoutFullFrame && desc->layout != omfLayoutOneField && desc->layout != omfLayoutTwoFields) ||
      desc->bitsPerPixel != 24 || (desc->compression != omfCompressionNone && desc->compression != omfCompressionJPEG) ||
      !(desc->sampleRate >= 0 && desc->sampleRate < 1e6))
    return Fail(OMF_ERR_DESC, "the media descriptor cannot be written");
  // From here on a failure leaves a media half written (a name the file lacks takes an object
  // id too, and the ids may run out), so the addition is given up and closing keeps what the
  // file held.
  if (!FinishOutput(*file)) {
    file->additionFailed = true;
    return Fail(OMF_ERR_WRITE, std::strerror(errno ? errno : EIO));
  }
  Media& m = file->output;
  m = Media{};
  m.desc = *desc;
  m.jpeg = desc->compression == omfCompressionJPEG;
  m.frameBytes = uint64_t(desc->width) * uint64_t(desc->height) * 3 * (desc->layout == omfLayoutTwoFields ? 2 : 1);
  // The start of the first sample; omfWriteSamples adds the end of each JPEG sample after it.
  m.index.push_back(0);
  Props p{file->c};
  m.data = file->c.newObject();
  m.descriptor = file->c.newObject();
  if (!m.data || !m.descriptor) {
    file->additionFailed = true;
    return Fail(OMF_ERR_WRITE, std::strerror(errno ? errno : EIO));
  }
  const uint32_t d = m.descriptor;
  // A whole rate is stored over 1, any other in thousandths.
  const double rate = desc->sampleRate;
  const bool whole = rate == std::floor(rate);
  uint8_t r[8];
  // A rate of 25 is stored as 25 over 1, and 29.97 as 29970 over 1000. Digits beyond the
  // thousandths are rounded away.
  be::put32(r, uint32_t(int32_t(whole ? rate : std::llround(rate * 1000))));
  be::put32(r + 4, whole ? 1u : 1000u);
  // Stops at the first property that fails. The image data starts as an empty value for
  // omfWriteSamples to append to, and the length as 0 until FinishOutput sets it.
  const bool ok =
      p.set(m.data, PClass, TClassID, m.jpeg ? "JPEG" : "RGBA", 4) && p.set32(m.data, PDescriptor, TObjRef, int32_t(d)) &&
      p.set32(m.data, PMediaKind, TInt32, kind) && p.set(m.data, PImageData, TDataValue, nullptr, 0) &&
      p.set(d, PClass, TClassID, m.jpeg ? "JPED" : "DIDD", 4) && p.set32(d, PKind, TInt32, desc->kind) &&
      p.set32(d, PWidth, TInt32, desc->width) && p.set32(d, PHeight, TInt32, desc->height) &&
      p.set32(d, PLayout, "omfi:LayoutType", StoredLayout(desc->layout)) && p.set16(d, PBits, desc->bitsPerPixel) &&
      p.setText(d, PCompression, m.jpeg ? "JPEG" : "") && p.set32(d, PAVR, TInt32, desc->avrCode) &&
      p.set(d, PRate, TRational, r, 8) && p.set32(d, PLength, "omfi:Length32", 0) &&
      p.setText(d, PName, desc->name ? desc->name : "") && p.setText(d, PFileName, desc->fileName ? desc->fileName : "");
  if (!ok) {
    file->additionFailed = true;
    return Fail(OMF_ERR_WRITE, std::strerror(errno ? errno : EIO));
  }
  // Listed only now that its properties are set, so the header does not name a media that failed
  // on the way.
  file->mediaData.push_back(m.data);
  file->haveOutput = true;
  // The position from 1, the same number omfGetNthMediaDesc takes.
  if (media) *media = int32_t(file->mediaData.size());
  return 0;
}

int32_t omfSetJPEGComprTables(omfHdl_t file, int32_t component, const uint16_t* quantizer, const uint8_t* dcBits,
                              const uint8_t* dcValues, const uint8_t* acBits, const uint8_t* acValues) {
  if (!file) return Fail(OMF_ERR_NULL_FILE);
  if (component < 0 || component > 1 || !quantizer || !dcBits || !dcValues || !acBits || !acValues)
    return Fail(OMF_ERR_TABLES, "no such JPEG table");
  // Checks come before any copying, so a refused table leaves the one set earlier in use. Entries
  // must be 1 to 255, as baseline JPEG stores them in 8 bits and divides by them.
  for (int k = 0; k < 64; ++k)
    if (quantizer[k] == 0 || quantizer[k] > 255) return Fail(OMF_ERR_TABLES, "a quantizer entry is out of range");
  // Baseline JPEG with 8-bit samples has 12 DC and 162 AC symbols.
  if (!omfjpeg::HuffmanValid(dcBits, 12) || !omfjpeg::HuffmanValid(acBits, 162))
    return Fail(OMF_ERR_TABLES, "a Huffman table is not a code");
  omfjpeg::Tables& t = file->tables;
  std::memcpy(t.quant[component], quantizer, sizeof t.quant[component]);
  std::memcpy(t.dcBits[component], dcBits, 16);
  std::memcpy(t.acBits[component], acBits, 16);
  int nDc = 0, nAc = 0;
  // The 16 entries count the codes of each length, so their sum is the number of values to copy:
  // 0, 1, 5 and then seven lengths of one code would make 13, one more than a DC table has
  // symbols.
  for (int i = 0; i < 16; ++i) nDc += dcBits[i], nAc += acBits[i];
  // Cleared first so that a shorter table leaves no values of an earlier one behind it.
  std::memset(t.dcValues[component], 0, 256);
  std::memset(t.acValues[component], 0, 256);
  std::memcpy(t.dcValues[component], dcValues, size_t(nDc));
  std::memcpy(t.acValues[component], acValues, size_t(nAc));
  t.set[component] = true;
  return 0;
}

int32_t omfWriteSamples(omfHdl_t file, int32_t samples, const void* buffer, int32_t bytes) {
  if (!file) return Fail(OMF_ERR_NULL_FILE);
  if (!file->haveOutput) return Fail(OMF_ERR_NO_MEDIA, "no media is declared");
  Media& m = file->output;
  if (samples != 1) return Fail(OMF_ERR_FRAME, "samples are written one at a time");
  // The size must match exactly, unlike in omfReadSamples, where a larger buffer will do.
  if (!buffer || bytes < 0 || uint64_t(bytes) != m.frameBytes) return Fail(OMF_ERR_BUFFER, "the sample's size differs from its media's");
  if (m.samples == 0x7FFFFFFF) return Fail(OMF_ERR_FRAME, "the media is full");
  const uint32_t image = file->c.name(PImageData, false), type = file->c.name(TDataValue, true);
  if (m.jpeg) {
    if (!file->codec) return Fail(OMF_ERR_CODEC);
    // Both components are needed, so omfSetJPEGComprTables has to be called for 0 and for 1 before
    // the first JPEG sample.
    if (!file->tables.set[0] || !file->tables.set[1]) return Fail(OMF_ERR_TABLES, "no JPEG tables are set");
    std::vector<uint8_t> out;
    std::string error;
    const int32_t height = m.desc.height * (m.desc.layout == omfLayoutTwoFields ? 2 : 1);
    if (!omfjpeg::Encode(static_cast<const uint8_t*>(buffer), m.desc.width, height, file->tables, out, error))
      return Fail(OMF_ERR_ENCODE, error);
    // The room for the sample and for closing the file is taken first, so that a sample that
    // does not fit leaves the frames before it readable.
    if (uint64_t(m.index.back()) + out.size() > 0xFFFFFFFFu || !file->c.reserve(out.size() + ClosingBytes(*file)) ||
        !file->c.appendValue(m.data, image, type, out.data(), out.size()))
      return Fail(OMF_ERR_WRITE, std::strerror(errno ? errno : EFBIG));
    // Done after the append has succeeded, so the index does not point past the data. The sum fits
    // 32 bits because the condition above refuses a larger one.
    m.index.push_back(m.index.back() + uint32_t(out.size()));
  } else if (!file->c.reserve(uint64_t(bytes) + ClosingBytes(*file)) ||
             !file->c.appendValue(m.data, image, type, buffer, size_t(bytes))) {
    // Falls back to EFBIG when errno is 0, so that the message names an error.
    return Fail(OMF_ERR_WRITE, std::strerror(errno ? errno : EFBIG));
  }
  ++m.samples;
  // From the first sample on, omfAbandonUnwritten no longer takes anything back.
  ++file->samplesWritten;
  return 0;
}

int32_t omfGetErrorCode() { return OMErrorCode; }

const char* omfGetErrorString(int32_t code) {
  // Indexed by the omfErr value, so a new code needs its text at the same position.
  static const char* const texts[] = {
      "no error",
      "the file cannot be opened",
      "the file cannot be created",
      "the file is not an OMF container",
      "the container's table of contents is damaged",
      "the file has no OMF header",
      "an OMF object is damaged",
      "no file is open",
      "no such media",
      "no such frame",
      "the buffer is too small for the sample",
      "the media data cannot be read",
      "the media data cannot be written",
      "a JPEG sample cannot be decoded",
      "a frame cannot be JPEG compressed",
      "the media descriptor is not usable",
      "the JPEG tables are missing or unusable",
      "compressed media need the software codec",
      "the file is open for reading only",
      "out of memory",
  };
  // Holds the text with its detail for the caller, who must copy it before another call builds a
  // new one.
  static std::string text;
  const char* base = code >= 0 && size_t(code) < sizeof texts / sizeof texts[0] ? texts[code]
                     : code == OMF_ERR_JPEG_SCALE                                 ? "the JPEG quantizer scale is out of range"
                                                                                  : "unknown error";
  // After a failed omfSetFrameNumber for frame 12, code 9 gives "no such frame (frame 12)"; any
  // other code gives its plain text.
  if (code != 0 && code == OMErrorCode && !ErrorDetail.empty()) {
    text = std::string(base) + " (" + ErrorDetail + ")";
    return text.c_str();
  }
  return base;
}

void omfClearError() {
  OMErrorCode = 0;
  OMErrorSystem = 0;
  OMErrorObject = 0;
  ErrorDetail.clear();
}
