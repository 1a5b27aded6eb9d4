// Share-group processes and the process controls the system's modules call, given their
// meaning on Linux.
//
// sproc children share the address space, so they are threads. Each gets a process-like
// id from a registry, above the kernel's pid range (from 1 << 22): ProcessKill(id, 0) answers for
// it while it runs and fails with ESRCH once it has ended; SIGKILL ends it, SIGSTOP stops
// it and SIGCONT lets it go on, each at the child's next safe point (sginap and
// ProcessSafePoint). SIGKILL also interrupts a system call the child is blocked in (it
// fails with EINTR; the child's next safe point ends it), and a SIGCONT for which a handler
// is installed runs that handler at once and cuts the child's nap short. An exception that leaves the child's entry function (an error report
// of shell/error.h, or any other) ends that child alone with exit status 1; returning ends
// it with status 0, ProcessExit(n) with status n. ProcessWaitpid(id, ...) gives the status in the
// usual wait form; a blocking wait for a child sent SIGKILL interrupts it again every tick
// until it ends, so that a kill that came between two calls still breaks the next one.
// Every other pid goes to the kernel unchanged.
#pragma once

#include <sys/types.h>

#include <cstddef>

// sproc inheritance flags; children always share the address space and descriptors.
constexpr unsigned PR_SADDR = 0x01;
constexpr unsigned PR_SFDS = 0x02;
constexpr unsigned PR_SDIR = 0x04;
constexpr unsigned PR_SUMASK = 0x08;
constexpr unsigned PR_SULIMIT = 0x10;
constexpr unsigned PR_SID = 0x20;
constexpr unsigned PR_SALL = 0x7f;
constexpr unsigned PR_BLOCK = 0x100;  // the parent stops until the child ends or unblocks it

constexpr pid_t ProcessFirstId = 1 << 22;

pid_t sproc(void (*entry)(void*), unsigned inherit, void* arg);

// kill and waitpid that also know the share-group children; any other pid goes to the
// system's calls unchanged.
int ProcessKill(pid_t pid, int sig);
pid_t ProcessWaitpid(pid_t pid, int* status, int options);
pid_t sprocsp(void (*entry)(void*, size_t), unsigned inherit, void* arg, void* sp,
              size_t stacklen);

// The calling child's id, or getpid() outside any child.
pid_t ProcessSelf();
// getppid as a child sees it: the id of the process that made the calling child (a child's
// id, or the program's pid), so that a child can watch its creator with ProcessKill(id, 0);
// getppid() outside any child.
pid_t ProcessParent();
// Ends the calling child with status (exit(status) outside any child).
[[noreturn]] void ProcessExit(int status);
// A point where a pending SIGKILL or SIGSTOP takes effect; sginap is one too.
void ProcessSafePoint();
// Number of children running now.
int ProcessChildren();

// Sleeps ticks of 10 ms (0 just yields); returns 0.
long sginap(long ticks);
// Called by every nap of the process's main thread before it sleeps (not by a nap of 0
// ticks, nor in children or other threads), so that what was drawn is shown while the
// program waits: the program installs the screen's flush once graphics are up. Null: none.
extern void (*ProcessWaitHook)();

// Processors. The process may run on those of its main thread's affinity mask, as the mask was
// before this layer pinned that thread; they are numbered 0..n-1 in the mask's order, and a
// number beyond the last names the last, so that a role meant for a wider machine shares a
// processor instead of failing. Pinning never leaves the process's processors.
int ProcessProcessors();
// Pins the thread of pid (0: the caller; a child's id; a kernel thread id) to one processor:
// 0, or -1 with EINVAL for a negative processor and ESRCH for a child that is not running.
// Where the system refuses the affinity, things stay as they are and the call still succeeds.
int ProcessRunOn(pid_t pid, int processor);
// Lets the thread of pid run on every processor of the process again.
int ProcessRunAnywhere(pid_t pid);

// sysmp commands; processors are numbered as above.
constexpr int MP_NPROCS = 1;          // processors configured in the system
constexpr int MP_NAPROCS = 2;         // processors the process may run on
constexpr int MP_PGSIZE = 3;          // page size
constexpr int MP_MUSTRUN = 4;         // (processor): the caller runs on it only
constexpr int MP_RUNANYWHERE = 5;     // the caller runs on any processor of the process
constexpr int MP_MUSTRUN_PID = 6;     // (processor, pid)
constexpr int MP_RUNANYWHERE_PID = 7; // (pid)
constexpr int MP_ISOLATE = 8;         // (cpu): accepted, nothing done
constexpr int MP_UNISOLATE = 9;       // (cpu): accepted, nothing done
constexpr int MP_NONPREEMPTIVE = 10;  // (cpu): accepted, nothing done
constexpr int MP_PREEMPTIVE = 11;     // (cpu): accepted, nothing done
int sysmp(int command, ...);

// schedctl commands and the non-degrading priority bands (lower is more urgent).
constexpr int NDPRI = 1;   // (pid, priority); priority 0 goes back to normal
constexpr int RENICE = 2;  // (pid, nice)
constexpr int SLICE = 3;   // (pid, ticks): accepted, nothing done
constexpr int NDPHIMAX = 30;
constexpr int NDPHIMIN = 39;
constexpr int NDPNORMMAX = 40;
constexpr int NDPNORMMIN = 127;
constexpr int NDPLOMAX = 128;
constexpr int NDPLOMIN = 255;
int schedctl(int command, ...);

// ProcessPrctl: the prctl options of the share group, in a range of their own; any other
// option goes to the Linux prctl unchanged.
constexpr int PR_MAXPROCS = 0x5a0001;      // most processes the user may have
constexpr int PR_MAXPPROCS = 0x5a0002;     // processors the group can use
constexpr int PR_SETSTACKSIZE = 0x5a0003;  // (bytes, an int): stack of later children
constexpr int PR_GETSTACKSIZE = 0x5a0004;
constexpr int PR_RESIDENT = 0x5a0005;      // accepted, nothing done
constexpr int PR_TERMCHILD = 0x5a0006;     // children end with the parent (always so)
constexpr int PR_SETEXITSIG = 0x5a0007;    // (signal): accepted, nothing done
constexpr int PR_GETNSHARE = 0x5a0008;     // members of the share group
int ProcessPrctl(int option, ...);

// syssgi buffer-flush requests: SGI_SSYNC writes out every dirty file-system buffer now
// (sync); SGI_BDFLUSHCNT, which held back the periodic flush, has nothing to hold back here
// and does nothing. Any other request fails with EINVAL.
constexpr int SGI_BDFLUSHCNT = 61;
constexpr int SGI_SSYNC = 62;
int syssgi(int request, ...);

// Pinning memory: mlock and munlock; 0 also when the system does not permit locking.
int mpin(void* address, size_t length);
int munpin(void* address, size_t length);

// Shared-arena defaults, read by the arena layer.
constexpr int CONF_INITUSERS = 1;  // (n): most users of an arena
constexpr int CONF_INITSIZE = 2;   // (bytes, an int): size of a new arena
constexpr int CONF_GETUSERS = 3;
constexpr int CONF_GETSIZE = 4;
constexpr int CONF_ARENATYPE = 5;  // (type): accepted and kept
constexpr int CONF_LOCKTYPE = 6;   // (type): accepted and kept
long usconfig(int command, ...);
