/*
 * Hands image loops to the workers of the fork-join layer and tells each one which part of the
 * work is its own. A fork goes through mp_detail::run, which picks a split table, zeroes the
 * counter, releases the parked workers, forks and parks them again. Inside the fork a worker
 * either reads a fixed share through MpForkInfo or draws rows one by one through MpSpanNext. The
 * tables and the crop box are plain globals without locks, so they have to be settled before a
 * fork starts. The rest spreads processor roles over the machine and stops or continues processes
 * named in the environment.
 */
#include "imgproc/mp.h"

#include <pwd.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <utility>

#include "zevezazave/frameGeometry.h"
#include "platform/forkjoin/cpu.h"
#include "platform/forkjoin/forkjoin.h"
#include "base/error.h"

// Zero or less lets MpInit take the machine's count; 1 makes a fork a plain call on the caller's
// own thread.
int32_t MpProcessors = 0;
int32_t MpClockProcessor = 0;
int32_t MpDiskReadProcessor = 0;
int32_t MpProgramProcessor = 0;
int32_t MpAudioProcessor = 0;
int32_t MpRestricted = 0;

// One entry a worker in each table. MpOffsets and MpPixels point at the pair chosen last, and
// MpForkInfo reads through them.
std::vector<int32_t> MpFullOffsets, MpFullPixels;
std::vector<int32_t> MpQuarterOffsets, MpQuarterPixels;
std::vector<int32_t> MpVariableOffsets, MpVariablePixels;
int32_t MpVariablePrevious = 0;
const std::vector<int32_t>* MpOffsets = &MpFullOffsets;
const std::vector<int32_t>* MpPixels = &MpFullPixels;
// Stands in for the layer's shared counter when there is one worker; with more, MpForkNext asks
// m_next instead.
int32_t MpNextCounter = 0;
// 1 between forks, while the workers are parked; the next fork has to release them first.
int32_t MpParked = 0;

// Clipped to the frame, with X2 and Y2 exclusive. A box that misses the frame zeroes width and
// height but leaves the four corners as they were, so test MpCropVisible before using them.
int32_t MpCropX1 = 0, MpCropY1 = 0, MpCropX2 = 0, MpCropY2 = 0;
int32_t MpCropWidth = 0, MpCropHeight = 0, MpCropVisible = 0;
int32_t MpSpanModeBox = 0, MpSpanModeAlpha = 0;
const uint8_t* MpAlphaImage = nullptr;
// A worker writes its own slot only, which is why no lock is needed.
std::vector<int32_t> MpSpanOffsets, MpSpanPixels, MpSpanX, MpSpanY;

const char* const MpStopProgram = "/usr/bin/killall";

namespace {

// Pixel counts the full-frame and quarter-frame tables were built for.
int32_t FullCount = -1;
int32_t QuarterCount = -1;

// The crop box as last given (ordered) and the frame it was clipped against: a fork on a frame
// of another size clips it again, so that no line outside the frame is handed out.
struct GivenCrop {
  int32_t x1 = 0, y1 = 0, x2 = 0, y2 = 0;
  int32_t frameWidth = 0, frameHeight = 0;
  // False until the first MpSpanSetCrop; until then a change of frame size clips nothing again.
  bool set = false;
} CropAsGiven;

int32_t workerCount() { return MpProcessors == 1 ? 1 : m_get_numprocs(); }

// The processors the roles are spread over: those asked for, but no more than the machine lets
// the process run on. The pool keeps the count asked for: workers share processors freely,
// while a role names one.
int32_t roleProcessors() {
  // Eight asked for on a machine of four gives roles for four, while the pool is still asked for
  // eight.
  int32_t machine = fj_machine_processors();
  return MpProcessors < machine ? MpProcessors : machine;
}

// The processors MpRestrict pinned for, so that MpUnRestrict undoes just that.
int32_t RestrictedFor = 0;

// Needs at least one worker. Ten pixels over four workers give offsets 0, 2, 4, 6 and counts 2, 2,
// 2, 4.
void buildSplit(int32_t pixels, int32_t workers, std::vector<int32_t>& offsets, std::vector<int32_t>& counts) {
  offsets.assign(size_t(workers), 0);
  counts.assign(size_t(workers), 0);
  int32_t share = pixels / workers;
  for (int32_t i = 0; i < workers; ++i) {
    offsets[size_t(i)] = i * share;
    counts[size_t(i)] = share;
  }
  // The last worker takes the remainder, so the shares cover the range without a gap. With fewer
  // pixels than workers the share is 0 and the last worker does everything.
  counts[size_t(workers - 1)] += pixels % workers;
}

void sizeSpanTables(int32_t workers) {
  for (auto* table : {&MpSpanOffsets, &MpSpanPixels, &MpSpanX, &MpSpanY}) table->assign(size_t(workers), 0);
}

// A table is reused only if both its pixel count and its worker count still match. Runs on the
// calling side before the fork, since it may rebuild the table that workers read.
void chooseSplit(int32_t pixels, int32_t workers) {
  if (pixels == FullCount && MpFullOffsets.size() == size_t(workers)) {
    MpOffsets = &MpFullOffsets;
    MpPixels = &MpFullPixels;
  } else if (pixels == QuarterCount && MpQuarterOffsets.size() == size_t(workers)) {
    MpOffsets = &MpQuarterOffsets;
    MpPixels = &MpQuarterPixels;
  } else {
    // Only one odd size is remembered: loops that alternate between two such sizes rebuild the
    // table each time.
    if (pixels != MpVariablePrevious || MpVariableOffsets.size() != size_t(workers)) {
      buildSplit(pixels, workers, MpVariableOffsets, MpVariablePixels);
      MpVariablePrevious = pixels;
    }
    MpOffsets = &MpVariableOffsets;
    MpPixels = &MpVariablePixels;
  }
  if (MpSpanOffsets.size() != size_t(workers)) sizeSpanTables(workers);
}

const char* callName(MpCall call) {
  switch (call) {
    case MpCall::Restrict: return "MP_RESTRICT";
    case MpCall::MustRun: return "MP_MUSTRUN";
    case MpCall::Priority: return "NDPRI";
    case MpCall::Empower: return "MP_EMPOWER";
    case MpCall::Clock: return "MP_CLOCK";
    case MpCall::FastClock: return "MP_FASTCLOCK";
    case MpCall::RunAnywhere: return "MP_RUNANYWHERE";
  }
  return "";
}

// Hands back the layer's result, which MpRestrict compares with -1; a call outside the enumeration
// also gives -1.
int perform(const MpSetupCall& c) {
  switch (c.call) {
    case MpCall::Empower: return fj_processor_empower(c.value);
    case MpCall::Restrict: return fj_processor_restrict(c.value);
    case MpCall::Clock:
    case MpCall::FastClock: return fj_processor_clock(c.value);
    case MpCall::MustRun: return fj_run_on(c.value);
    case MpCall::RunAnywhere: return fj_run_anywhere();
    case MpCall::Priority: return fj_set_nondegrading_priority(c.value);
  }
  return -1;
}

// Results are dropped, so a refused call does not keep the later ones from being made.
void performUnchecked(const std::vector<MpSetupCall>& calls) {
  for (const auto& c : calls) perform(c);
}

void setRoles(const MpRoleSet& r) {
  MpClockProcessor = r.clock;
  MpDiskReadProcessor = r.diskRead;
  MpProgramProcessor = r.program;
  MpAudioProcessor = r.audio;
}

}  // namespace

// Processors past the fourth get no role: eight give the same set as four.
MpRoleSet MpRolesFor(int32_t processors) {
  if (processors <= 1) return {0, 0, 0, 0};
  if (processors == 2) return {0, 0, 1, 0};
  // With three processors the audio processes share the clock processor: the fourth
  // processor the wider machines give them does not exist.
  if (processors == 3) return {0, 1, 2, 0};
  return {0, 1, 2, 3};
}

// Only builds the list; MpInit performs it. With three processors audio and clock name the same
// processor, which is then empowered twice.
std::vector<MpSetupCall> MpInitCalls(int32_t processors) {
  MpRoleSet r = MpRolesFor(processors);
  if (processors <= 1) return {};
  if (processors == 2) {
    return {{MpCall::Empower, 0}, {MpCall::Empower, 1}, {MpCall::Clock, r.clock},
            {MpCall::FastClock, r.clock}, {MpCall::Priority, 39}};
  }
  return {{MpCall::Empower, r.audio}, {MpCall::Empower, r.program}, {MpCall::Empower, r.diskRead},
          {MpCall::Empower, r.clock}, {MpCall::Clock, r.clock}, {MpCall::FastClock, r.clock},
          {MpCall::Priority, processors < 4 ? 39 : 30}};
}

// Whatever is restricted here must be empowered again by MpUnRestrictCalls and MpUnInitCalls, so
// change the three together.
std::vector<MpSetupCall> MpRestrictCalls(int32_t processors) {
  MpRoleSet r = MpRolesFor(processors);
  if (processors <= 1) return {};
  if (processors == 2)
    return {{MpCall::Restrict, r.program}, {MpCall::MustRun, r.program}, {MpCall::Priority, 30}};
  return {{MpCall::Restrict, r.program}, {MpCall::Restrict, r.diskRead}, {MpCall::MustRun, r.program},
          {MpCall::Priority, 30}};
}

std::vector<MpSetupCall> MpUnRestrictCalls(int32_t processors) {
  MpRoleSet r = MpRolesFor(processors);
  if (processors <= 1) return {};
  if (processors == 2)
    return {{MpCall::Empower, r.diskRead}, {MpCall::Empower, r.program}, {MpCall::RunAnywhere, 0},
            {MpCall::Priority, 39}};
  return {{MpCall::Empower, r.program}, {MpCall::Empower, r.diskRead}, {MpCall::Empower, r.audio},
          {MpCall::RunAnywhere, 0}, {MpCall::Priority, 39}};
}

std::vector<MpSetupCall> MpUnInitCalls(int32_t processors) {
  MpRoleSet r = MpRolesFor(processors);
  if (processors <= 1) return {};
  return {{MpCall::Empower, r.program}, {MpCall::Empower, r.diskRead}, {MpCall::Empower, r.audio},
          {MpCall::RunAnywhere, 0}, {MpCall::Priority, 39}};
}

// The count is settled first because roles and calls derive from it. The fork layer comes before
// the span setup.
void MpInit() {
  if (MpProcessors <= 0) MpProcessors = fj_machine_processors();
  setRoles(MpRolesFor(roleProcessors()));
  performUnchecked(MpInitCalls(roleProcessors()));
  // Keeping the process resident needs nothing here: the frame-buffer memory pins its pool.
  MpForkInit();
  MpSpanInit();
}

void MpUnInit() {
  if (MpProcessors < 2) return;
  MpForkUnInit();
  // The flag can simply be cleared: the calls below empower the restricted processors and let the
  // process run anywhere, so a restriction still in force ends here too.
  MpRestricted = 0;
  performUnchecked(MpUnInitCalls(roleProcessors()));
}

// Forked once by MpForkInit with zero pixels, to take the workers through a whole fork; with more
// than one they are left parked.
void MpForkInitFork() {}

void MpForkInit() {
  if (MpProcessors < 0) MpProcessors = 0;
  if (m_set_procs(MpProcessors) != 0) {
    // More workers than the layer allows: one per processor of the machine.
    MpProcessors = fj_machine_processors();
    m_set_procs(MpProcessors);
  }
  int32_t n = workerCount();
  printf("PROCESSORS : %d available\n", n);
  fflush(stdout);
  // Keyed to the frame size of this moment. If the frame changes later, its new pixel count no
  // longer matches and the variable table serves until MpForkInit runs again.
  buildSplit(FramePixelSize, n, MpFullOffsets, MpFullPixels);
  FullCount = FramePixelSize;
  buildSplit(FramePixelSize / 4, n, MpQuarterOffsets, MpQuarterPixels);
  QuarterCount = FramePixelSize / 4;
  sizeSpanTables(n);
  MpParked = 0;
  MpFork(MpForkInitFork, 0, 0);
}

void MpForkUnInit() {
  m_kill_procs();
  // The parked workers are gone, so the next fork must not try to release them.
  MpParked = 0;
}

void MpRestrict() {
  int32_t processors = roleProcessors();
  if (MpRestricted || processors <= 1) return;
  // Set before the first call, so that MpUnRestrict can also undo a list that was only partly
  // performed.
  MpRestricted = 1;
  RestrictedFor = processors;
  for (const auto& c : MpRestrictCalls(processors))
    if (perform(c) == -1) ErrorUnix("%s", callName(c.call));
}

void MpUnRestrict() {
  if (!MpRestricted) return;
  performUnchecked(MpUnRestrictCalls(RestrictedFor));
  MpRestricted = 0;
}

// "render-1.2" passes; "-9" and "a/b" do not. The characters are taken as unsigned because isalnum
// is undefined for negative values.
bool MpStopNameValid(const std::string& name) {
  if (name.empty() || name[0] == '-') return false;
  for (unsigned char c : name)
    if (!std::isalnum(c) && c != '_' && c != '.' && c != '-') return false;
  return true;
}

// Nonzero `stop` sends STOP and waits for the program to finish; zero sends CONT without waiting
// for it. An unset variable means nothing to do.
void MpStopAnoyingProcess(int32_t stop) {
  const char* list = getenv("ZELKO_TO_STOP");
  if (list == nullptr) return;
  std::vector<std::string> names;
  std::string name;
  // The closing null is handled as a separator too, so the last name is stored before the loop
  // ends. Repeated blanks give empty names, which are dropped.
  for (const char* p = list;; ++p) {
    if (*p == ' ' || *p == '\t' || *p == '\n' || *p == '\0') {
      // Only plain process names are passed on; anything else is reported and skipped.
      if (!name.empty() && MpStopNameValid(name)) names.push_back(name);
      else if (!name.empty()) std::fprintf(stderr, "ZELKO_TO_STOP: \"%s\" is not a process name, skipped\n", name.c_str());
      name.clear();
      if (*p == '\0') break;
    } else {
      name += *p;
    }
  }
  if (names.empty()) return;

  // Only the processes of the user who started us are signalled, whatever rights we run
  // with: the names come from that user's environment.
  passwd entry{}, *found = nullptr;
  std::vector<char> text(16384);
  if (getpwuid_r(getuid(), &entry, text.data(), text.size(), &found) != 0 || !found || !found->pw_name) {
    std::fprintf(stderr, "ZELKO_TO_STOP: no user name for user %u, no process signalled\n", unsigned(getuid()));
    return;
  }
  std::string user = found->pw_name;

  // The names follow "--", so none can be read as an option; no shell sees them.
  std::vector<char*> argv;
  // The pointers refer into `user` and `names`, so neither may change from here on. Everything is
  // built before the fork, which leaves the child nothing to allocate.
  argv.push_back(const_cast<char*>(MpStopProgram));
  argv.push_back(const_cast<char*>("-u"));
  argv.push_back(user.data());
  argv.push_back(const_cast<char*>("-s"));
  argv.push_back(const_cast<char*>(stop ? "STOP" : "CONT"));
  argv.push_back(const_cast<char*>("--"));
  for (auto& n : names) argv.push_back(n.data());
  argv.push_back(nullptr);
  char path[] = "PATH=/usr/bin:/bin";
  char lang[] = "LC_ALL=C";
  // A fixed environment: the caller's own variables do not reach the program.
  char* env[] = {path, lang, nullptr};

  pid_t child = fork();
  if (child < 0) return;
  if (child == 0) {
    // Continuing is not waited for: a grandchild runs the program and the child ends at once,
    // so nothing is left for us to reap.
    if (!stop) {
      pid_t grandchild = fork();
      if (grandchild != 0) _exit(grandchild < 0 ? 1 : 0);
    }
    // The stop program gives up when a process ends while it reads the process table: a run
    // that failed is made once more (signalling a process twice changes nothing).
    const pid_t first = fork();
    if (first == 0) {
      execve(MpStopProgram, argv.data(), env);
      _exit(127);
    }
    int firstStatus = 0;
    pid_t waited;
    // If the fork failed there is nothing to wait for, and the process goes on to run the program
    // itself below.
    do waited = first > 0 ? waitpid(first, &firstStatus, 0) : -1;
    while (waited < 0 && errno == EINTR);
    // Only a normal exit with 0 counts as success; death by a signal or the 127 of a failed execve
    // leads to the second run.
    if (waited == first && WIFEXITED(firstStatus) && WEXITSTATUS(firstStatus) == 0) _exit(0);
    execve(MpStopProgram, argv.data(), env);
    _exit(127);
  }
  int status;
  // A signal may interrupt the wait; without the retry the child would stay unreaped.
  while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
  }
}

namespace mp_detail {

void badArgumentCount(int32_t count) { Error(307, count); }

// `call` sits on the stack of the forking function, so the workers must be done with it before
// this returns.
void run(int32_t pixels, void (*trampoline)(void*), void* call) {
  if (CropAsGiven.set && (CropAsGiven.frameWidth != FrameWidth || CropAsGiven.frameHeight != FrameHeight))
    MpSpanSetCrop(CropAsGiven.x1, CropAsGiven.y1, CropAsGiven.x2, CropAsGiven.y2);
  int32_t n = workerCount();
  chooseSplit(pixels, n);
  MpNextCounter = 0;
  if (n == 1) {
    trampoline(call);
    return;
  }
  if (MpParked) {
    if (m_rele_procs() != 0) ErrorUnix("m_rele");
    MpParked = 0;
  }
  int result;
  try {
    result = m_fork(trampoline, call);
  } catch (...) {
    // A worker's exception still leaves the workers parked and MpParked true to that, so the next
    // fork can release them as usual.
    m_park_procs();
    MpParked = 1;
    throw;
  }
  if (result != 0) ErrorUnix("m_fork");
  if (m_park_procs() != 0) ErrorUnix("m_park");
  MpParked = 1;
}

}  // namespace mp_detail

namespace {

// The six words are also the limit in runWords' switch and in MpForkVarWords' check; raise all
// three together.
struct WordCall {
  void (*worker)();
  int32_t count;
  intptr_t w[6];
};

// The worker is called as a function of `count` words, as the C caller declared it.
void runWords(void* self) {
  auto* c = static_cast<WordCall*>(self);
  using W = intptr_t;
  const W* w = c->w;
  switch (c->count) {
    case 0: c->worker(); break;
    case 1: reinterpret_cast<void (*)(W)>(c->worker)(w[0]); break;
    case 2: reinterpret_cast<void (*)(W, W)>(c->worker)(w[0], w[1]); break;
    case 3: reinterpret_cast<void (*)(W, W, W)>(c->worker)(w[0], w[1], w[2]); break;
    case 4: reinterpret_cast<void (*)(W, W, W, W)>(c->worker)(w[0], w[1], w[2], w[3]); break;
    case 5: reinterpret_cast<void (*)(W, W, W, W, W)>(c->worker)(w[0], w[1], w[2], w[3], w[4]); break;
    case 6: reinterpret_cast<void (*)(W, W, W, W, W, W)>(c->worker)(w[0], w[1], w[2], w[3], w[4], w[5]); break;
  }
}

}  // namespace

void MpForkVarWords(void (*worker)(), int32_t pixels, int32_t count, const intptr_t* words) {
  if (count < 0 || count > 6) mp_detail::badArgumentCount(count);
  WordCall call{worker, count, {}};
  for (int32_t i = 0; i < count; ++i) call.w[i] = words[i];
  mp_detail::run(pixels, runWords, &call);
}

void MpFork(void (*worker)(), int32_t pixels, int32_t) { MpForkVar(worker, pixels, 0); }

// Also switches the tables MpForkInfo reads, so call it outside a fork.
std::vector<int32_t> MpForkOffsets(int32_t pixels) {
  chooseSplit(pixels, workerCount());
  return *MpOffsets;
}

// The unit is whatever the fork was given: the zoom code passes rows, and 480 rows over four
// workers give worker 2 offset 240 and count 120. A worker without an entry gets an empty share.
void MpForkInfo(int32_t* offset, int32_t* count) {
  size_t id = size_t(m_get_myid());
  bool known = id < MpOffsets->size();
  *offset = known ? (*MpOffsets)[id] : 0;
  *count = known ? (*MpPixels)[id] : 0;
}

int32_t MpForkNext() {
  if (workerCount() == 1) return MpNextCounter++;
  return int32_t(m_next());
}

// With several workers m_sync is a barrier, so all of them have to call this or the others wait.
void MpForkResetCounter() {
  if (workerCount() == 1)
    MpNextCounter = 0;
  else
    m_sync();
}

// Returns 1 with a row stored in the worker's slot, 0 when the rows have run out. Rows are drawn
// from the shared counter, so a fast worker takes more of them.
int32_t MpSpanNext() {
  size_t w = size_t(m_get_myid());
  int32_t k = MpForkNext();
  if (MpSpanModeBox && !MpCropVisible) return 0;
  // The unsigned compare catches a negative k as well as one past the last row.
  if (uint32_t(k) >= uint32_t(MpCropHeight)) return 0;
  int32_t y = MpCropY1 + k;
  int32_t offset, pixels, x;
  // Trims pixels whose first byte is 0 from both ends of the row; such pixels in the middle stay.
  // With the crop at 10 to 20 and nonzero bytes at 13 to 16, x is 13, end 17 and the span 4
  // pixels. A wholly zero row still returns 1 with 0 pixels, so loops must accept an empty span.
  if (MpSpanModeBox && MpSpanModeAlpha && MpAlphaImage != nullptr) {
    int32_t row = y * FrameWidth;
    x = MpCropX1;
    while (x < MpCropX2 && MpAlphaImage[size_t(row + x) * 4] == 0) ++x;
    int32_t end = MpCropX2;
    while (x < end && MpAlphaImage[size_t(row + end - 1) * 4] == 0) --end;
    offset = row + x;
    pixels = end - x;
  } else {
    x = MpCropX1;
    offset = y * FrameWidth + MpCropX1;
    pixels = MpCropWidth;
  }
  if (w < MpSpanOffsets.size()) {
    MpSpanOffsets[w] = offset;
    MpSpanPixels[w] = pixels;
    MpSpanX[w] = x;
    MpSpanY[w] = y;
  }
  return 1;
}

void MpSpanInfo(int32_t* offset, int32_t* pixels, int32_t* x, int32_t* y) {
  *offset = MpSpanGetOffset();
  *pixels = MpSpanGetPixels();
  *x = MpSpanGetX();
  *y = MpSpanGetY();
}

namespace {
// Gives what the same worker's last MpSpanNext stored, or 0 before the tables hold an entry for
// it.
int32_t spanEntry(const std::vector<int32_t>& table) {
  size_t w = size_t(m_get_myid());
  return w < table.size() ? table[w] : 0;
}
}  // namespace

int32_t MpSpanGetOffset() { return spanEntry(MpSpanOffsets); }
int32_t MpSpanGetPixels() { return spanEntry(MpSpanPixels); }
int32_t MpSpanGetX() { return spanEntry(MpSpanX); }
int32_t MpSpanGetY() { return spanEntry(MpSpanY); }

void MpSpanInit() {
  MpSpanModeBox = 0;
  MpSpanModeAlpha = 0;
  // The far corner is cut down to the frame by the clipping, which makes this the whole frame.
  MpSpanSetCrop(0, 0, 20000, 20000);
}

void MpSpanSetCrop(int32_t x1, int32_t y1, int32_t x2, int32_t y2) {
  if (x2 < x1) std::swap(x1, x2);
  if (y2 < y1) std::swap(y1, y2);
  // Stored before clipping: a box to 20000 on a frame 720 wide is cut to 720, and can still grow
  // to 1440 when the frame does.
  CropAsGiven = {x1, y1, x2, y2, FrameWidth, FrameHeight, true};
  // The far edges are exclusive, so a box ending at 0 shows nothing.
  MpCropVisible = x1 < FrameWidth && y1 < FrameHeight && x2 >= 1 && y2 >= 1;
  // Zero height makes MpSpanNext end at once, in box mode or not.
  if (!MpCropVisible) {
    MpCropWidth = 0;
    MpCropHeight = 0;
    return;
  }
  MpCropX1 = x1 < 0 ? 0 : x1;
  MpCropY1 = y1 < 0 ? 0 : y1;
  MpCropX2 = x2 > FrameWidth ? FrameWidth : x2;
  MpCropY2 = y2 > FrameHeight ? FrameHeight : y2;
  MpCropWidth = MpCropX2 - MpCropX1;
  MpCropHeight = MpCropY2 - MpCropY1;
}

void MpSpanGetCrop(int32_t* x1, int32_t* y1, int32_t* x2, int32_t* y2) {
  *x1 = MpCropX1;
  *y1 = MpCropY1;
  *x2 = MpCropX2;
  *y2 = MpCropY2;
}

// The corners come back ordered but not clipped, so they may lie outside the frame.
void MpSpanGetCropAsGiven(int32_t* x1, int32_t* y1, int32_t* x2, int32_t* y2) {
  if (!CropAsGiven.set) {
    MpSpanGetCrop(x1, y1, x2, y2);
    return;
  }
  *x1 = CropAsGiven.x1;
  *y1 = CropAsGiven.y1;
  *x2 = CropAsGiven.x2;
  *y2 = CropAsGiven.y2;
}

void MpSpanSetBox(int32_t mode) {
  MpSpanModeBox = mode;
  // Leaving box mode also overwrites the remembered box; a caller who wants it back has to save it
  // first.
  if (mode == 0) MpSpanSetCrop(0, 0, 20000, 20000);
}

// Takes effect only together with box mode. The image is not copied: it must stay alive while
// spans are drawn, with four bytes a pixel and rows as wide as the frame.
void MpSpanSetAlpha(int32_t mode, const void* image) {
  MpSpanModeAlpha = mode;
  if (mode) MpAlphaImage = static_cast<const uint8_t*>(image);
}
