#include "platform/process/process.h"

#include <pthread.h>
#include <sched.h>
#include <sys/mman.h>
#include <sys/resource.h>
#include <sys/prctl.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cerrno>
#include <csignal>
#include <cstdarg>
#include <cstdlib>
#include <ctime>
#include <condition_variable>
#include <deque>
#include <map>
#include <memory>
#include <mutex>

namespace {

// How a child leaves: thrown at its safe points and by ProcessExit, caught where the
// child's thread starts. Not derived from std::exception, so handlers for errors do not
// take it by mistake.
struct ChildEnd {
  int status;  // in wait form
};

struct Child {
  pid_t id = 0;
  pid_t parent = 0;
  std::atomic<pid_t> tid{0};
  pthread_t thread{};
  std::atomic<bool> killRequested{false};
  std::atomic<int> killSignal{SIGKILL};
  std::atomic<bool> stopRequested{false};
  std::atomic<uint64_t> pendingHandled{0};  // bit n: signal n waits for its handler
  std::condition_variable resume;
  void (*entry)(void*) = nullptr;
  void (*entrySp)(void*, size_t) = nullptr;
  void* arg = nullptr;
  size_t stackLength = 0;
  bool blockParent = false;
};

// Children that ended keep their status here until waitpid takes it; the oldest are
// forgotten beyond this many.
constexpr size_t EndedKept = 1024;

struct Registry {
  std::mutex lock;
  std::condition_variable ended;
  std::map<pid_t, std::shared_ptr<Child>> running;
  std::map<pid_t, int> endedStatus;
  std::deque<pid_t> endedOrder;
  pid_t next = ProcessFirstId;
  size_t stackSize = 0;  // 0: the system's default
};

// Never destroyed: children may still run while the process exits.
Registry& registry() {
  static Registry* r = new Registry;
  return *r;
}

thread_local Child* Self = nullptr;

std::shared_ptr<Child> find(pid_t id) {
  Registry& r = registry();
  std::lock_guard<std::mutex> g(r.lock);
  auto it = r.running.find(id);
  return it == r.running.end() ? nullptr : it->second;
}

void finish(Child* child, int status) {
  Registry& r = registry();
  std::lock_guard<std::mutex> g(r.lock);
  r.running.erase(child->id);
  r.endedStatus[child->id] = status;
  r.endedOrder.push_back(child->id);
  while (r.endedOrder.size() > EndedKept) {
    r.endedStatus.erase(r.endedOrder.front());
    r.endedOrder.pop_front();
  }
  r.ended.notify_all();
}

void* childMain(void* p) {
  std::shared_ptr<Child> keep = *static_cast<std::shared_ptr<Child>*>(p);
  delete static_cast<std::shared_ptr<Child>*>(p);
  Child* child = keep.get();
  Self = child;
  child->tid = pid_t(syscall(SYS_gettid));
  int status = 0;
  try {
    ProcessSafePoint();
    if (child->entrySp)
      child->entrySp(child->arg, child->stackLength);
    else
      child->entry(child->arg);
  } catch (const ChildEnd& e) {
    status = e.status;
  } catch (...) {
    status = 1 << 8;  // an error ends the child alone, as a failure
  }
  Self = nullptr;
  finish(child, status);
  return nullptr;
}

// The signal that breaks a killed child out of a blocking system call: its handler does
// nothing and is installed without SA_RESTART, so the call fails with EINTR.
int interruptSignal() { return SIGRTMIN + 4; }

void installInterrupt() {
  static std::once_flag once;
  std::call_once(once, [] {
    struct sigaction sa = {};
    sa.sa_handler = [](int) {};
    sigemptyset(&sa.sa_mask);
    sa.sa_flags = 0;
    sigaction(interruptSignal(), &sa, nullptr);
  });
}

pid_t start(std::shared_ptr<Child> child) {
  Registry& r = registry();
  installInterrupt();
  child->parent = ProcessSelf();
  pthread_attr_t attr;
  pthread_attr_init(&attr);
  pthread_attr_setdetachstate(&attr, PTHREAD_CREATE_DETACHED);
  size_t stack = child->stackLength ? child->stackLength : r.stackSize;
  if (stack) pthread_attr_setstacksize(&attr, stack < size_t(PTHREAD_STACK_MIN) ? size_t(PTHREAD_STACK_MIN) : stack);
  {
    std::lock_guard<std::mutex> g(r.lock);
    child->id = r.next++;
    if (r.next <= 0) r.next = ProcessFirstId;
    r.running[child->id] = child;
  }
  pid_t id = child->id;
  auto* handoff = new std::shared_ptr<Child>(child);
  int rc = pthread_create(&child->thread, &attr, childMain, handoff);
  pthread_attr_destroy(&attr);
  if (rc != 0) {
    delete handoff;
    std::lock_guard<std::mutex> g(r.lock);
    r.running.erase(id);
    errno = EAGAIN;
    return -1;
  }
  if (child->blockParent) {
    std::unique_lock<std::mutex> g(r.lock);
    r.ended.wait(g, [&] { return r.running.count(id) == 0; });
  }
  return id;
}

bool ours(pid_t pid) { return pid >= ProcessFirstId; }

// Signals whose default action leaves a process running.
bool defaultIgnored(int sig) {
  return sig == SIGCHLD || sig == SIGURG || sig == SIGWINCH || sig == SIGCONT;
}

int deliver(Child& child, int sig) {
  if (sig == 0) return 0;
  if (sig == SIGKILL) {
    child.killSignal = SIGKILL;
    child.killRequested = true;
    if (pid_t tid = child.tid.load()) syscall(SYS_tgkill, getpid(), tid, interruptSignal());
  } else if (sig == SIGSTOP || sig == SIGTSTP || sig == SIGTTIN || sig == SIGTTOU) {
    child.stopRequested = true;
  } else if (sig == SIGCONT) {
    child.stopRequested = false;
    struct sigaction now;
    sigaction(sig, nullptr, &now);
    if (now.sa_handler != SIG_DFL && now.sa_handler != SIG_IGN) child.pendingHandled |= uint64_t(1) << sig;
  } else {
    struct sigaction now;
    sigaction(sig, nullptr, &now);
    if (now.sa_handler == SIG_IGN) return 0;
    if (now.sa_handler == SIG_DFL) {
      if (defaultIgnored(sig)) return 0;
      child.killSignal = sig;
      child.killRequested = true;
    } else if (sig < 64) {
      child.pendingHandled |= uint64_t(1) << sig;
    }
  }
  std::lock_guard<std::mutex> g(registry().lock);
  child.resume.notify_all();
  if (sig == SIGKILL) registry().ended.notify_all();  // a blocking wait starts its re-sending
  return 0;
}

}  // namespace

pid_t sproc(void (*entry)(void*), unsigned inherit, void* arg) {
  auto child = std::make_shared<Child>();
  child->entry = entry;
  child->arg = arg;
  child->blockParent = (inherit & PR_BLOCK) != 0;
  return start(child);
}

// The caller's stack cannot be handed to a thread safely; the child gets a stack of its
// own of the same length.
pid_t sprocsp(void (*entry)(void*, size_t), unsigned inherit, void* arg, void*, size_t stacklen) {
  auto child = std::make_shared<Child>();
  child->entrySp = entry;
  child->arg = arg;
  child->stackLength = stacklen;
  child->blockParent = (inherit & PR_BLOCK) != 0;
  return start(child);
}

pid_t ProcessSelf() { return Self ? Self->id : getpid(); }

pid_t ProcessParent() { return Self ? Self->parent : getppid(); }

void ProcessExit(int status) {
  if (Self) throw ChildEnd{(status & 0xff) << 8};
  exit(status);
}

void ProcessSafePoint() {
  Child* child = Self;
  if (!child) return;
  for (;;) {
    if (child->killRequested) throw ChildEnd{child->killSignal.load()};
    uint64_t pending = child->pendingHandled.exchange(0);
    for (int sig = 1; sig < 64; ++sig) {
      if (!(pending & (uint64_t(1) << sig))) continue;
      struct sigaction now;
      sigaction(sig, nullptr, &now);
      if (now.sa_handler != SIG_DFL && now.sa_handler != SIG_IGN) {
        if (now.sa_flags & SA_SIGINFO) {
          siginfo_t info = {};
          info.si_signo = sig;
          now.sa_sigaction(sig, &info, nullptr);
        } else {
          now.sa_handler(sig);
        }
      }
    }
    if (!child->stopRequested) return;
    Registry& r = registry();
    std::unique_lock<std::mutex> g(r.lock);
    child->resume.wait(g, [&] { return !child->stopRequested || child->killRequested; });
  }
}

int ProcessChildren() {
  Registry& r = registry();
  std::lock_guard<std::mutex> g(r.lock);
  return int(r.running.size());
}

int ProcessKill(pid_t pid, int sig) {
  if (!ours(pid)) return kill(pid, sig);
  if (sig < 0 || sig >= NSIG) {
    errno = EINVAL;
    return -1;
  }
  std::shared_ptr<Child> child = find(pid);
  if (!child) {
    errno = ESRCH;
    return -1;
  }
  return deliver(*child, sig);
}

pid_t ProcessWaitpid(pid_t pid, int* status, int options) {
  if (!ours(pid)) return waitpid(pid, status, options);
  Registry& r = registry();
  std::unique_lock<std::mutex> g(r.lock);
  for (;;) {
    auto done = r.endedStatus.find(pid);
    if (done != r.endedStatus.end()) {
      if (status) *status = done->second;
      r.endedStatus.erase(done);
      for (auto it = r.endedOrder.begin(); it != r.endedOrder.end(); ++it) {
        if (*it == pid) {
          r.endedOrder.erase(it);
          break;
        }
      }
      return pid;
    }
    if (!r.running.count(pid)) {
      errno = ECHILD;
      return -1;
    }
    if (options & WNOHANG) return 0;
    // The interrupt breaks only a call the killed child is blocked in when it arrives; one
    // that came while the child was between calls leaves its next read or write blocked. So
    // the wait sends it again each tick until the child has ended.
    Child& child = *r.running.find(pid)->second;
    if (child.killRequested && child.killSignal == SIGKILL) {
      if (pid_t tid = child.tid.load()) syscall(SYS_tgkill, getpid(), tid, interruptSignal());
      r.ended.wait_for(g, std::chrono::milliseconds(10));
    } else {
      r.ended.wait(g);
    }
  }
}

void (*ProcessWaitHook)() = nullptr;

long sginap(long ticks) {
  ProcessSafePoint();
  if (ticks > 0 && ProcessWaitHook && !Self && pid_t(syscall(SYS_gettid)) == getpid())
    ProcessWaitHook();
  if (ticks <= 0) {
    sched_yield();
  } else if (Child* child = Self) {
    // A child's nap ends early when a signal arrives for it, so that SIGKILL and SIGSTOP
    // act at once rather than at the end of a long nap.
    auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(ticks * 10);
    Registry& r = registry();
    std::unique_lock<std::mutex> g(r.lock);
    child->resume.wait_until(g, until, [&] {
      return child->killRequested || child->stopRequested || child->pendingHandled != 0;
    });
  } else {
    struct timespec ts;
    ts.tv_sec = ticks / 100;
    ts.tv_nsec = (ticks % 100) * 10000000L;
    while (nanosleep(&ts, &ts) != 0 && errno == EINTR) {
    }
  }
  ProcessSafePoint();
  return 0;
}

namespace {

// The kernel thread id of a pid: 0 for the caller, a child's own thread, or a process.
bool targetOf(pid_t pid, pid_t* tid) {
  if (pid == 0) {
    *tid = pid_t(syscall(SYS_gettid));
    return true;
  }
  if (ours(pid)) {
    std::shared_ptr<Child> child = find(pid);
    if (!child || child->tid.load() == 0) {
      errno = ESRCH;
      return false;
    }
    *tid = child->tid;
    return true;
  }
  *tid = pid;
  return true;
}

// The main thread's affinity mask from before this layer pinned it, kept while it is pinned:
// its mask then shows one processor, and the threads it starts inherit that one.
struct MainPin {
  std::mutex lock;
  bool pinned = false;
  cpu_set_t before;
};

MainPin& mainPin() {
  static MainPin* m = new MainPin;
  return *m;
}

// The processors the process may run on; the caller holds mainPin().lock.
cpu_set_t allowedLocked() {
  MainPin& m = mainPin();
  if (m.pinned) return m.before;
  cpu_set_t set;
  CPU_ZERO(&set);
  if (sched_getaffinity(getpid(), sizeof set, &set) != 0 || CPU_COUNT(&set) == 0) {
    CPU_ZERO(&set);
    if (sched_getaffinity(0, sizeof set, &set) != 0 || CPU_COUNT(&set) == 0) CPU_SET(0, &set);
  }
  return set;
}

// The system's number of processor `processor` of the set; the last one for any beyond it.
int nthOf(const cpu_set_t& set, int processor) {
  int last = 0;
  for (int cpu = 0, seen = 0; cpu < CPU_SETSIZE; ++cpu) {
    if (!CPU_ISSET(cpu, &set)) continue;
    if (seen++ == processor) return cpu;
    last = cpu;
  }
  return last;
}

// Pins the thread of pid to one processor, or with processor -1 gives it every processor of
// the process again.
int runOn(pid_t pid, int processor) {
  pid_t tid;
  if (!targetOf(pid, &tid)) return -1;
  MainPin& m = mainPin();
  std::lock_guard<std::mutex> g(m.lock);
  cpu_set_t allowed = allowedLocked();
  cpu_set_t set = allowed;
  if (processor >= 0) {
    CPU_ZERO(&set);
    CPU_SET(nthOf(allowed, processor), &set);
  }
  // Refused affinity leaves things as they are.
  if (sched_setaffinity(tid, sizeof set, &set) == 0 && tid == getpid()) {
    if (!m.pinned) m.before = allowed;
    m.pinned = processor >= 0;
  }
  return 0;
}

}  // namespace

int ProcessProcessors() {
  MainPin& m = mainPin();
  std::lock_guard<std::mutex> g(m.lock);
  cpu_set_t allowed = allowedLocked();
  return CPU_COUNT(&allowed);
}

int ProcessRunOn(pid_t pid, int processor) {
  if (processor < 0) {
    errno = EINVAL;
    return -1;
  }
  return runOn(pid, processor);
}

int ProcessRunAnywhere(pid_t pid) { return runOn(pid, -1); }

int sysmp(int command, ...) {
  va_list ap;
  va_start(ap, command);
  int result = 0;
  switch (command) {
    case MP_NPROCS: result = int(sysconf(_SC_NPROCESSORS_CONF)); break;
    case MP_NAPROCS: result = ProcessProcessors(); break;
    case MP_PGSIZE: result = int(sysconf(_SC_PAGESIZE)); break;
    case MP_MUSTRUN: result = ProcessRunOn(0, va_arg(ap, int)); break;
    case MP_RUNANYWHERE: result = ProcessRunAnywhere(0); break;
    case MP_MUSTRUN_PID: {
      int processor = va_arg(ap, int);
      result = ProcessRunOn(pid_t(va_arg(ap, int)), processor);
      break;
    }
    case MP_RUNANYWHERE_PID: result = ProcessRunAnywhere(pid_t(va_arg(ap, int))); break;
    case MP_ISOLATE:
    case MP_UNISOLATE:
    case MP_NONPREEMPTIVE:
    case MP_PREEMPTIVE: result = 0; break;
    default: errno = EINVAL; result = -1; break;
  }
  va_end(ap);
  return result;
}

int schedctl(int command, ...) {
  va_list ap;
  va_start(ap, command);
  int result = 0;
  switch (command) {
    case NDPRI: {
      pid_t pid = pid_t(va_arg(ap, int));
      int priority = va_arg(ap, int);
      pid_t tid;
      if (!targetOf(pid, &tid)) {
        result = -1;
        break;
      }
      // The bands map onto nice values; raising priority needs a privilege the program
      // may not have, and is then silently not done.
      int nice = 0;
      if (priority == 0) nice = 0;
      else if (priority <= NDPHIMIN) nice = -15;
      else if (priority <= NDPNORMMIN) nice = -5;
      else nice = 10;
      setpriority(PRIO_PROCESS, id_t(tid), nice);
      break;
    }
    case RENICE: {
      pid_t pid = pid_t(va_arg(ap, int));
      int nice = va_arg(ap, int);
      pid_t tid;
      if (!targetOf(pid, &tid)) {
        result = -1;
        break;
      }
      setpriority(PRIO_PROCESS, id_t(tid), nice);
      break;
    }
    case SLICE: break;
    default: errno = EINVAL; result = -1; break;
  }
  va_end(ap);
  return result;
}

int ProcessPrctl(int option, ...) {
  va_list ap;
  va_start(ap, option);
  long result = 0;
  switch (option) {
    case PR_MAXPROCS: {
      struct rlimit limit;
      result = getrlimit(RLIMIT_NPROC, &limit) == 0 && limit.rlim_cur != RLIM_INFINITY
                   ? long(limit.rlim_cur)
                   : long(sysconf(_SC_CHILD_MAX));
      break;
    }
    case PR_MAXPPROCS: result = ProcessProcessors(); break;
    case PR_SETSTACKSIZE: {
      long size = va_arg(ap, int);
      if (size < 0) {
        errno = EINVAL;
        result = -1;
        break;
      }
      Registry& r = registry();
      std::lock_guard<std::mutex> g(r.lock);
      r.stackSize = size_t(size);
      result = size;
      break;
    }
    case PR_GETSTACKSIZE: {
      Registry& r = registry();
      std::lock_guard<std::mutex> g(r.lock);
      if (r.stackSize) {
        result = long(r.stackSize);
      } else {
        pthread_attr_t attr;
        size_t size = 0;
        pthread_attr_init(&attr);
        pthread_attr_getstacksize(&attr, &size);
        pthread_attr_destroy(&attr);
        result = long(size);
      }
      break;
    }
    case PR_RESIDENT:
    case PR_TERMCHILD:
    case PR_SETEXITSIG: break;
    case PR_GETNSHARE: result = ProcessChildren() + 1; break;
    default: {
      unsigned long a2 = va_arg(ap, unsigned long), a3 = va_arg(ap, unsigned long),
                    a4 = va_arg(ap, unsigned long), a5 = va_arg(ap, unsigned long);
      result = prctl(option, a2, a3, a4, a5);
      break;
    }
  }
  va_end(ap);
  return int(result);
}

namespace {

// Locking that the system refuses (no privilege, over the limit) is not an error here.
int pinResult(int rc) {
  if (rc == 0) return 0;
  if (errno == EPERM || errno == ENOMEM || errno == EAGAIN) return 0;
  return -1;
}

struct ArenaDefaults {
  std::atomic<long> users{8};
  std::atomic<long> size{64 * 1024};
  std::atomic<long> arenaType{0};
  std::atomic<long> lockType{0};
};

ArenaDefaults& arenaDefaults() {
  static ArenaDefaults* d = new ArenaDefaults;
  return *d;
}

}  // namespace

int mpin(void* address, size_t length) { return pinResult(mlock(address, length)); }
int munpin(void* address, size_t length) { return pinResult(munlock(address, length)); }

long usconfig(int command, ...) {
  va_list ap;
  va_start(ap, command);
  ArenaDefaults& d = arenaDefaults();
  long result = 0;
  switch (command) {
    case CONF_INITUSERS: {
      long v = va_arg(ap, int);
      if (v <= 0) { errno = EINVAL; result = -1; break; }
      result = d.users.exchange(v);
      break;
    }
    case CONF_INITSIZE: {
      long v = va_arg(ap, int);
      if (v <= 0) { errno = EINVAL; result = -1; break; }
      result = d.size.exchange(v);
      break;
    }
    case CONF_GETUSERS: result = d.users; break;
    case CONF_GETSIZE: result = d.size; break;
    case CONF_ARENATYPE: result = d.arenaType.exchange(va_arg(ap, int)); break;
    case CONF_LOCKTYPE: result = d.lockType.exchange(va_arg(ap, int)); break;
    default: errno = EINVAL; result = -1; break;
  }
  va_end(ap);
  return result;
}

int syssgi(int request, ...) {
  if (request == SGI_SSYNC) {
    sync();
    return 0;
  }
  if (request == SGI_BDFLUSHCNT) return 0;
  errno = EINVAL;
  return -1;
}
