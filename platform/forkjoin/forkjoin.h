// The parallel fork-join library: a pool of worker threads that share the program's memory and
// run one function together. A fork runs the function once for each worker number 0..n-1 (its
// share); the thread that calls m_fork runs share 0, and shares 1..n-1 go to whichever threads
// are free first, so that a worker slow to wake costs the fork nothing: the caller and the
// workers already awake take its share, and it finds none left. A thread runs one share at a
// time, so shares that meet at m_sync each have a thread of their own. Between forks the
// workers wait, spinning briefly while released and blocked while parked. Only one fork runs
// at a time and forks do not nest.
#pragma once

#include <cstdint>

using MForkFunction = void (*)(void* context);

// Number of workers for later forks; 0 asks for one per processor of the machine. An existing
// pool of another size is ended and the next fork starts a new one. -1 for a negative count.
int m_set_procs(int count);
int m_get_numprocs();
// The running share's worker number: 0..n-1 inside a fork, 0 outside any fork.
int m_get_myid();

// Runs function(context) once for every worker number and returns when all have returned: 0,
// or -1 (errno EINVAL) when called inside a fork. An exception that leaves the function in any
// share is held until all have returned and then rethrown in the calling thread (the first one
// wins).
int m_fork(MForkFunction function, void* context);

// The fork's shared counter: each call returns the next value, 0 at the start of every fork.
unsigned m_next();
// Waits until every worker of the current fork has arrived, then sets the counter back to 0.
// A worker that leaves its function by an exception stops counting as a participant.
void m_sync();

// Parked workers block without spinning; released ones spin a little before blocking.
int m_park_procs();
int m_rele_procs();
// Ends the worker threads; the next fork starts them again.
int m_kill_procs();

// One lock shared by all workers.
void m_lock();
void m_unlock();

// Processors of the machine that this process may run on (ProcessProcessors), at most the
// largest pool.
int fj_machine_processors();
