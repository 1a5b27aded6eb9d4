// The morph setup file and its six mesh files. A save writes all seven files under temporary
// names and renames them only when every one was written, putting the earlier files back when
// one cannot be renamed, so a failed save keeps the earlier setup whole. A load reads the
// options, the channel tree and the six meshes into copies and puts them in the record only
// when all of them were read, so a bad file changes nothing. Both work in the C form of numbers
// whatever the program's locale.
#include "warp/morf_setup.h"

#include <fcntl.h>
#include <locale.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <string>

#include "base/error.h"
#include "base/eval.h"
#include "base/library_path.h"
#include "base/message.h"
#include "channels/chEdit.h"
#include "channels/chIO.h"
#include "channels/channel_io.h"
#include "frames/memory.h"
#include "shell/menu_draw.h"
#include "shell/pointer.h"
#include "warp/mesh/mesh_delete.h"
#include "warp/mesh/mesh_file.h"
#include "warp/mesh/mesh_lock.h"
#include "warp/mesh/mesh_settings.h"
#include "warp/morf_render.h"
#include "warp/morf_texture.h"
#include "warp/warp.h"
#include "zevezazave/frameGeometry.h"

char MorfDirectory[LibraryPathSize] = "";
char MorfExtension[20] = "morf";
char MorfFileName[LibraryPathSize] = "";

LibraryDescriptor MorfLibraryLoad = {{MorfFileName, LibraryPathSize, 0, MorfLoad}, MorfDirectory, MorfExtension};
LibraryDescriptor MorfLibrarySave = {{MorfFileName, LibraryPathSize, 0, MorfSave}, MorfDirectory, MorfExtension};
LibraryDescriptor MorfLibraryRemove = {{MorfFileName, LibraryPathSize, 0, MorfRemove}, MorfDirectory,
                                       MorfExtension};

const char* const MorfSetupKeywords[MorfSetupKeywordCount + 1] = {
    "Mesh", "TotalMeshes", "SubMenuMode", "CompOp", "DisplayMode", "ClipSelect", "MapFrontSrc", "MapFrontDst",
    "MapBackSrc", "MapBackDst", "FrontSlip", "BackSlip", "MatteSlip", "FrontLayerMode", "BackLayerMode",
    "MatteLayerMode", "FieldMode", "FieldInteract", "TextureRepeat", "TextureRender", "TextureInteract",
    "TexturePrecision", "PlayLock", "UseDissolveCurves", "Resolution", "Samples", "KernelWidth", "MeshMode",
    "ShowMesh", "CurrentMesh", "CompColor", "InterpType", "ExtrapType", "UpdateMode", "AutoKeyMode",
    "ChannelEditMode", "Anim", "FrameWidth", "FrameHeight", "Frames", "MorfEnd", nullptr};

namespace {

// Names its module and the file that opened but holds no setup.
constexpr int ErrorSetupNotReadable = 502;

enum Keyword : int {
  KwMesh, KwTotalMeshes, KwSubMenuMode, KwCompOp, KwDisplayMode, KwClipSelect, KwMapFrontSrc, KwMapFrontDst,
  KwMapBackSrc, KwMapBackDst, KwFrontSlip, KwBackSlip, KwMatteSlip, KwFrontLayerMode, KwBackLayerMode,
  KwMatteLayerMode, KwFieldMode, KwFieldInteract, KwTextureRepeat, KwTextureRender, KwTextureInteract,
  KwTexturePrecision, KwPlayLock, KwUseDissolveCurves, KwResolution, KwSamples, KwKernelWidth, KwMeshMode,
  KwShowMesh, KwCurrentMesh, KwCompColor, KwInterpType, KwExtrapType, KwUpdateMode, KwAutoKeyMode,
  KwChannelEditMode, KwAnim, KwFrameWidth, KwFrameHeight, KwFrames, KwMorfEnd
};
static_assert(KwMorfEnd + 1 == MorfSetupKeywordCount, "one keyword per name");

// One option of the record: an int (written "%d"), a yes/no word or a float ("%g"). A value
// outside [min, max] is refused: the ranges keep every index the record holds inside its table.
enum class Kind { Int, Bool, Float };
struct Option {
  Keyword keyword;
  Kind kind;
  int32_t MorfRecord::*i;
  float MorfRecord::*f;
  double min, max;
};
constexpr double Any = 2147483647.0;
constexpr Option Int(Keyword k, int32_t MorfRecord::*i, double min = -Any - 1, double max = Any) {
  return {k, Kind::Int, i, nullptr, min, max};
}
constexpr Option Bool(Keyword k, int32_t MorfRecord::*i) { return {k, Kind::Bool, i, nullptr, 0, 1}; }
constexpr Option Float(Keyword k, float MorfRecord::*f, double min, double max) {
  return {k, Kind::Float, nullptr, f, min, max};
}

// The options in the order they are written, up to "MeshMode"; then those after "ShowMesh".
const Option Leading[] = {
    Int(KwSubMenuMode, &MorfRecord::SubMenuMode),
    Int(KwCompOp, &MorfRecord::CompOp),
    Int(KwDisplayMode, &MorfRecord::DisplayMode, 0, 5),
    Int(KwClipSelect, &MorfRecord::ClipSelect),
    Int(KwMapFrontSrc, &MorfRecord::MapFrontSrc, 0, MorfMeshCount - 1),
    Int(KwMapFrontDst, &MorfRecord::MapFrontDst, 0, MorfMeshCount - 1),
    Int(KwMapBackSrc, &MorfRecord::MapBackSrc, 0, MorfMeshCount - 1),
    Int(KwMapBackDst, &MorfRecord::MapBackDst, 0, MorfMeshCount - 1),
    Int(KwFrontSlip, &MorfRecord::FrontSlip),
    Int(KwBackSlip, &MorfRecord::BackSlip),
    Int(KwMatteSlip, &MorfRecord::MatteSlip),
    Int(KwFrontLayerMode, &MorfRecord::FrontLayerMode),
    Int(KwBackLayerMode, &MorfRecord::BackLayerMode),
    Int(KwMatteLayerMode, &MorfRecord::MatteLayerMode),
    Int(KwFieldMode, &MorfRecord::FieldMode, 0, 1),
    Int(KwFieldInteract, &MorfRecord::FieldInteract, 0, 1),
    Bool(KwTextureRepeat, &MorfRecord::TextureRepeat),
    Bool(KwTextureRender, &MorfRecord::TextureRender),
    Bool(KwTextureInteract, &MorfRecord::TextureInteract),
    Float(KwTexturePrecision, &MorfRecord::TexturePrecision, 0.01, 1.0),
    Bool(KwPlayLock, &MorfRecord::PlayLock),
    Bool(KwUseDissolveCurves, &MorfRecord::UseDissolveCurves),
    Int(KwResolution, &MorfRecord::Resolution, 1, 100),
    Int(KwSamples, &MorfRecord::Samples, 1, 15),
    Float(KwKernelWidth, &MorfRecord::KernelWidth, 0.01, 10.0),
    Int(KwMeshMode, &MorfRecord::MeshMode),
};
const Option Trailing[] = {
    Int(KwInterpType, &MorfRecord::InterpType),
    Int(KwExtrapType, &MorfRecord::ExtrapType),
    Bool(KwUpdateMode, &MorfRecord::UpdateMode),
    Bool(KwAutoKeyMode, &MorfRecord::AutoKeyMode),
    Int(KwChannelEditMode, &MorfRecord::ChannelEditMode),
};

const char* Word(Keyword k) { return MorfSetupKeywords[k]; }

void Write(FILE* f, const Option& o, const MorfRecord& r) {
  switch (o.kind) {
    case Kind::Int: ChPutIntToken(f, Word(o.keyword), r.*o.i); break;
    case Kind::Bool: ChPutBooleanToken(f, Word(o.keyword), r.*o.i); break;
    case Kind::Float: ChPutFloatToken(f, Word(o.keyword), r.*o.f); break;
  }
}

bool Read(FILE* f, const Option& o, MorfRecord& r) {
  int32_t v = 0;
  float x = 0;
  switch (o.kind) {
    case Kind::Int:
    case Kind::Bool:
      if (!(o.kind == Kind::Int ? ChGetInt(f, &v) : ChGetBoolean(f, &v)) || v < o.min || v > o.max) return false;
      r.*o.i = v;
      return true;
    case Kind::Float:
      // In float, as the field holds it: 0.01 read back is the float the record held, which
      // lies below the double 0.01.
      if (!ChGetFloat(f, &x) || !(x >= float(o.min) && x <= float(o.max))) return false;
      r.*o.f = x;
      return true;
  }
  return false;
}

const Option* Find(Keyword k) {
  for (const Option& o : Leading)
    if (o.keyword == k) return &o;
  for (const Option& o : Trailing)
    if (o.keyword == k) return &o;
  return nullptr;
}

// The C locale for this thread while a setup is read or written.
class CLocale {
 public:
  CLocale() : c_(newlocale(LC_ALL_MASK, "C", locale_t(0))), old_(c_ ? uselocale(c_) : locale_t(0)) {}
  ~CLocale() {
    if (!c_) return;
    uselocale(old_);
    freelocale(c_);
  }
  CLocale(const CLocale&) = delete;
  CLocale& operator=(const CLocale&) = delete;

 private:
  locale_t c_, old_;
};

// The seven file names of a setup path: the setup, then its meshes.
struct SetupNames {
  char file[1 + MorfMeshCount][LibraryPathSize];
  explicit SetupNames(const char* path) {
    std::snprintf(file[0], LibraryPathSize, "%s", path);
    for (int32_t k = 0; k < MorfMeshCount; ++k) MorfMeshFileName(path, k, file[1 + k]);
  }
};

std::string Temporary(const char* path) { return std::string(path) + ".new"; }
// The earlier file of path while a save replaces it.
std::string Kept(const char* path) { return std::string(path) + ".old"; }

// A new file at the temporary name of path, never through a link planted there.
FILE* CreateTemporary(const char* path) {
  const std::string name = Temporary(path);
  unlink(name.c_str());
  const int fd = LibraryCreate(name.c_str(), false, LibraryPermissions, true);
  if (fd < 0) return nullptr;
  FILE* f = fdopen(fd, "w");
  if (f == nullptr) {
    close(fd);
    unlink(name.c_str());
  }
  return f;
}

bool Finish(FILE* f) {
  const bool good = std::fflush(f) == 0 && !std::ferror(f);
  return std::fclose(f) == 0 && good;
}

// False when a channel could not be written: the channel writer leaves an empty block for a
// channel holding a number no reader takes, and the rest of the setup is still written.
bool WriteSetup(FILE* f, MorfRecord* r) {
  ChSetIndentLevel(0);
  ChSetIndentOffset(0);
  ChPutStringToken(f, "MorfFileVersion", "1.0");
  const time_t now = std::time(nullptr);
  char date[64];
  ctime_r(&now, date);  // ends in its own line end, so an empty line follows
  ChPutStringToken(f, "CreationDate", date);
  ChPutCR(f);
  ChPutIntToken(f, Word(KwTotalMeshes), MorfMeshCount);
  for (const Option& o : Leading) Write(f, o, *r);
  ChPutString(f, Word(KwShowMesh));
  for (int32_t show : r->ShowMesh) std::fprintf(f, "%d ", show);
  std::fputc('\n', f);
  ChPutIntToken(f, Word(KwCurrentMesh), r->CurrentMesh);
  const uint32_t c = r->CompColor;
  std::fprintf(f, "%s %d %d %d %d\n", Word(KwCompColor), int(c & 0xff), int((c >> 8) & 0xff), int((c >> 16) & 0xff),
               int(c >> 24));
  for (const Option& o : Trailing) Write(f, o, *r);
  ChPutIntToken(f, Word(KwFrameWidth), FrameWidth);
  ChPutIntToken(f, Word(KwFrameHeight), FrameHeight);
  ChPutIntToken(f, Word(KwFrames), MorfFramesNumeric.Value);
  ChPutString(f, Word(KwAnim));
  const bool written = ChSaveGroupAscii(f, r->Anim.Root) != 0;
  ChSetIndentLevel(0);
  ChPutString(f, Word(KwMorfEnd));
  return written;
}

// ---- Reading ----

// What the body of a setup gives, read into copies of the record's options and channel tree.
struct Reading {
  MorfRecord options;
  ChannelStruct* tree = nullptr;
  int32_t frames = 0;
  bool framesRead = false, widthRead = false, heightRead = false;
};
Reading* Parse = nullptr;

int ReadKeyword(FILE* f, int index) {
  Reading& p = *Parse;
  MorfRecord& r = p.options;
  int32_t v = 0;
  switch (index) {
    case KwMesh:
    case KwTotalMeshes: return ChGetInt(f, &v) ? 0 : -1;
    case KwShowMesh: {
      int32_t show[MorfMeshCount];
      if (!ChGetIntVector(f, MorfMeshCount, show)) return -1;
      std::memcpy(r.ShowMesh, show, sizeof show);
      return 0;
    }
    case KwCurrentMesh:
      if (!ChGetInt(f, &v) || v < 0 || v >= MorfCopy) return -1;
      r.CurrentMesh = v;
      return 0;
    case KwCompColor: {
      int32_t rgba[4];
      if (!ChGetIntVector(f, 4, rgba)) return -1;
      r.CompColor = 0;
      for (int32_t k = 0; k < 4; ++k) r.CompColor |= uint32_t(rgba[k] & 0xff) << (8 * k);
      return 0;
    }
    case KwFrameWidth:
      if (!ChGetInt(f, &r.SetupFrameWidth)) return -1;
      p.widthRead = true;
      return 0;
    case KwFrameHeight:
      if (!ChGetInt(f, &r.SetupFrameHeight)) return -1;
      p.heightRead = true;
      return 0;
    case KwFrames:
      // A length above the field's maximum is refused like any option out of range; 0 or less
      // keeps the length the module has.
      if (!ChGetInt(f, &p.frames) || p.frames > MorfFramesNumeric.Max) return -1;
      p.framesRead = true;
      return 0;
    case KwAnim: return ChReadGroupAscii(f, p.tree) ? 0 : -1;
    case KwMorfEnd: return 1;
    default: break;
  }
  const Option* o = Find(Keyword(index));
  return o != nullptr && Read(f, *o, r) ? 0 : -1;
}

// The setup's body into p; false when the file is no whole setup.
bool ReadBody(const char* path, Reading& p) {
  FILE* f = std::fopen(path, "r");
  if (f == nullptr) return false;
  float version = 0;
  bool good = ChGetFloatToken(f, "MorfFileVersion", &version) && ChGetLine(f) != nullptr && ChGetLine(f) != nullptr;
  if (good) {
    Parse = &p;
    good = ChTokenParseFile(f, MorfSetupKeywords, ReadKeyword) == 1;
    Parse = nullptr;
  }
  std::fclose(f);
  // The reason a setup is no setup, for the message that names it.
  if (!good) errno = EINVAL;
  return good;
}

void DeleteAll(MeshMesh* (&meshes)[MorfMeshCount]) {
  for (MeshMesh*& mesh : meshes)
    if (mesh != nullptr) MeshDeleteMesh(&mesh);
}

// The six meshes of the setup; false, with none kept, when one cannot be read.
bool ReadMeshes(const SetupNames& names, MeshMesh* (&meshes)[MorfMeshCount]) {
  FILE* files[MorfMeshCount] = {};
  bool good = true;
  for (int32_t k = 0; k < MorfMeshCount && good; ++k) {
    files[k] = std::fopen(names.file[1 + k], "r");
    if (files[k] == nullptr) {
      std::fprintf(stderr, "Error opening mesh file %s.\n", names.file[1 + k]);
      good = false;
    }
  }
  for (int32_t k = 0; k < MorfMeshCount && good; ++k) {
    meshes[k] = MeshRetrieveMesh(files[k]);
    std::fclose(files[k]);
    files[k] = nullptr;
    if (meshes[k] == nullptr) {
      std::fprintf(stderr, "Error building mesh from file %s.\n", names.file[1 + k]);
      errno = EINVAL;
      good = false;
    }
  }
  const int reason = errno;
  for (FILE* f : files)
    if (f != nullptr) std::fclose(f);
  if (!good) DeleteAll(meshes);
  errno = reason;
  return good;
}

// The keys and values of every leaf of the read tree into the record's tree of the same shape.
void TakeChannels(ChannelStruct* from, ChannelStruct* to) {
  int32_t depthFrom = 0, depthTo = 0;
  for (ChannelStruct *a = from, *b = to; a != nullptr && b != nullptr;
       a = ChGetNext(from, a, &depthFrom), b = ChGetNext(to, b, &depthTo)) {
    if (ChIsGroup(b)) continue;
    ChClear(b);
    ChCopyInnarsNoCB(a, b);
  }
}

void Rescale(MorfRecord* r) {
  const float kx = float(FrameWidth) / float(r->SetupFrameWidth);
  const float ky = float(FrameHeight) / float(r->SetupFrameHeight);
  if (kx == 1.0f && ky == 1.0f) return;
  for (int32_t m = 0; m < MorfMeshCount; ++m) {
    const MorfMeshChannels& c = r->Anim.Mesh[m];
    for (ChannelStruct* x : {c.TranslateX, c.AxisX}) ChScaleValues(x, 0.0f, kx);
    for (ChannelStruct* y : {c.TranslateY, c.AxisY}) ChScaleValues(y, 0.0f, ky);
    MeshScaleValues(r->Meshes[m], kx, ky);
  }
}

void SetupPath(const char* name, char* out) { LibraryMakePath(MorfDirectory, MorfExtension, name, out, LibraryPathSize); }

void MorfPath() {
  if (EvalChar[1]) ConfigCopyArgument(MorfDirectory, sizeof MorfDirectory, EvalChar[1], "Morf", "directory");
  if (EvalChar[2]) ConfigCopyArgument(MorfExtension, sizeof MorfExtension, EvalChar[2], "Morf", "extension");
}

}  // namespace

const ConfigCommand MorfConfigCommands[] = {{"Morf", 2, 0, MorfPath}, {nullptr, 0, 0, nullptr}};
int MorfConfig(const char* line) { return ConfigParseCommands(line, MorfConfigCommands); }

void MorfMeshFileName(const char* path, int32_t k, char* out) {
  if (std::strlen(path) + 7 > size_t(LibraryPathSize)) Error(ErrorMorfPathTooLong, path);
  std::snprintf(out, LibraryPathSize, "%s.Mesh%d", path, int(k));
}

int32_t MorfSaveSetup(MorfRecord* r, const char* path) {
  const SetupNames names(path);
  const CLocale c;
  FILE* files[1 + MorfMeshCount] = {};
  bool good = true;
  for (int32_t k = 0; k <= MorfMeshCount && good; ++k) {
    files[k] = CreateTemporary(names.file[k]);
    if (files[k] == nullptr) {
      good = false;
      break;
    }
    bool written = true;
    if (k == 0) written = WriteSetup(files[k], r);
    else MeshSaveMesh(r->Meshes[k - 1], files[k]);
    good = Finish(files[k]);
    // A setup whose channels could not all be written replaces no file. The stream is sound
    // then, so errno names no fault of its own.
    if (good && !written) {
      errno = EINVAL;
      good = false;
    }
  }
  int reason = good ? 0 : errno;
  // The new files replace the earlier ones, the meshes first and the setup last, each earlier
  // file kept under a second name (a link) meanwhile. When one cannot be put in place, those
  // already placed give way to the earlier files again (or go, where there was none), so a
  // failed save never leaves a mixed setup.
  const auto order = [](int32_t i) { return (i + 1) % (1 + MorfMeshCount); };
  bool kept[1 + MorfMeshCount] = {};
  int32_t placed = 0;
  while (good && placed <= MorfMeshCount) {
    const int32_t k = order(placed);
    const std::string old = Kept(names.file[k]);
    unlink(old.c_str());
    kept[k] = link(names.file[k], old.c_str()) == 0;
    if ((kept[k] || errno == ENOENT) && std::rename(Temporary(names.file[k]).c_str(), names.file[k]) == 0) {
      ++placed;
    } else {
      reason = errno;
      good = false;
    }
  }
  for (int32_t i = 0; i < placed && !good; ++i) {
    const char* name = names.file[order(i)];
    if (kept[order(i)]) std::rename(Kept(name).c_str(), name);
    else unlink(name);
  }
  for (int32_t k = 0; k <= MorfMeshCount; ++k) {
    if (kept[k]) unlink(Kept(names.file[k]).c_str());
    if (files[k] != nullptr && !good) unlink(Temporary(names.file[k]).c_str());
  }
  if (!good) {
    errno = reason;
    return 0;
  }
  for (const char* name : names.file) LibrarySetPermissions(name);
  return 1;
}

int32_t MorfLoadSetup(MorfRecord* r, const char* path) {
  const SetupNames names(path);
  const CLocale c;
  MorfCurrent = r;
  Reading p;
  p.options = *r;
  p.tree = ChCopy(r->Anim.Root);
  if (p.tree == nullptr) return 0;
  // The copy answers to nobody while it is read: the module's callbacks work on the record.
  ChSetUpdateCallbackRec(p.tree, nullptr, nullptr);
  ChClear(p.tree);
  MeshMesh* meshes[MorfMeshCount] = {};
  const bool good = ReadBody(path, p) && ReadMeshes(names, meshes);
  if (!good) {
    ChDispose(&p.tree);
    return 0;
  }
  // Everything was read: the record takes it.
  CeBackupChannel(r->ChannelEditor);
  TakeChannels(p.tree, r->Anim.Root);
  ChDispose(&p.tree);
  *r = p.options;
  r->ClipSelect = MorfClipSelectValue;
  if (p.framesRead) {
    if (p.frames > 0) MorfFramesNumeric.Value = p.frames;
    MorfFrameNumeric.Max = MorfFramesNumeric.Value;
    if (MorfFrameNumeric.Value > MorfFramesNumeric.Value) MorfFrameNumeric.Value = MorfFramesNumeric.Value;
  }
  for (int32_t m = 0; m < MorfMeshCount; ++m) {
    MeshDeleteMesh(&r->Meshes[m]);
    r->Meshes[m] = meshes[m];
    r->SelectedVertex[m] = nullptr;
    r->GroupSelect[m] = 0;
  }
  for (int32_t k = 1; k < MorfMeshCount; ++k) MeshLockMesh(r->Meshes[0], r->Meshes[k]);
  for (MeshMesh* mesh : r->Meshes) {
    MeshSetPatchDecimation(mesh, r->Resolution + 1, r->Resolution + 1);
    MeshSetSplineDrawing(mesh, r->Resolution);
  }
  // A setup that gives no frame size is taken as it stands.
  if (p.widthRead && p.heightRead && r->SetupFrameWidth > 0 && r->SetupFrameHeight > 0) Rescale(r);
  // The undo snapshots named the meshes just replaced.
  MorfBackup();
  return 1;
}

int32_t MorfRemoveSetup(const char* name) {
  char path[LibraryPathSize];
  SetupPath(name, path);
  const SetupNames names(path);
  LibraryRemoveAll(name);
  for (int32_t k = 1; k <= MorfMeshCount; ++k)
    if (std::remove(names.file[k]) != 0) ErrorUnix("%s", names.file[k]);
  return 1;
}

void MorfLoad(char* name) {
  char path[LibraryPathSize];
  SetupPath(name, path);
  MessageDisplay(MessageMorfLoading, path);
  if (MorfCurrent == nullptr) ErrorUnix("%s", path);
  // Only a file that does not open is a system error; one that opens but whose body or meshes
  // do not read is no setup, which no failed call explains.
  if (FILE* f = std::fopen(path, "r")) std::fclose(f);
  else ErrorUnix("%s", path);
  if (!MorfLoadSetup(MorfCurrent, path)) Error(ErrorSetupNotReadable, "MORF", path);
  MorfUpdateMenus();
  MorfTexReset();
  MorfGotoFrame(float(MorfFrameNumeric.Value));
  MorfLoadInputs();
  MenuUpdate(&MorfFrameNumeric, 0);
}

namespace {

// The proxy's picture is the frame as the process renders it (the frame area at 1:1, tiled when
// the frame needs it, the largest textures), whatever the viewer's zoom and pan; the
// interactive textures and inputs are put back afterwards. A pick in the file list saves on
// the press, so the render waits for that pen to be released: any press it then sees is a new
// one, which stops it. False when the render was stopped.
bool RenderProxy() {
  MorfRecord* r = MorfCurrent;
  PointerWaitOff();
  MorfRendering = 1;
  MorfTexDefine(MorfTextureXResNumeric.Max, MorfTextureYResNumeric.Max);
  MorfTexCacheInit(FrameM, MorfTexParam.Width * MorfTexParam.Height * 4);
  const auto interactive = [r] {
    MorfRendering = 0;
    std::fill(r->TextureValid, r->TextureValid + 4, 0);
    MorfTexReset();
    MorfGotoFrame(float(MorfFrameNumeric.Value));
    MorfLoadInputs();
  };
  int32_t done = 0;
  try {
    done = MorfRenderFrame(FrameD, FrameL);
  } catch (...) {
    interactive();
    throw;
  }
  interactive();
  return done == 1;
}

}  // namespace

void MorfSave(char* name) {
  char path[LibraryPathSize];
  SetupPath(name, path);
  if (!LibraryCheckOverwrite(path)) return;
  MessageDisplay(MessageMorfSaving, path);
  if (MorfCurrent == nullptr || !MorfSaveSetup(MorfCurrent, path)) ErrorUnix("%s", path);
  if (FrameD == nullptr) return;
  // A stopped render leaves a part of the picture in FrameD: it is not kept as the proxy.
  if (RenderProxy()) LibrarySaveProxy(path, FrameD);
  // The render used the frame area of the back buffer: the screen is shown afresh.
  if (FrameBufferY < ViewingFrameBufferY) MenuDisplay();
  else ViewingDraw(1);
}

void MorfRemove(char* name) {
  if (!MorfRemoveSetup(name)) ErrorUnix("%s", name);
}
