// Processor control for the roles of the multiprocessing layer, over the processors the process
// may run on as the process layer numbers them (ProcessProcessors): a number beyond the last
// names the last. Each call returns 0, or -1 with errno EINVAL for a negative processor.
// Linux has no processor reservation, clock placement or non-degrading priorities open to a
// normal process: those calls check the processor and otherwise do what the system permits.
#pragma once

// Lets any process run on the processor again (after fj_processor_restrict).
int fj_processor_empower(int processor);
// Reserves the processor for the processes pinned to it.
int fj_processor_restrict(int processor);
// Puts the system clock (and the fast clock) on the processor.
int fj_processor_clock(int processor);
// Pins the calling thread to the processor.
int fj_run_on(int processor);
// Lets the calling thread run on every processor it may use.
int fj_run_anywhere();
// Raises the calling process's priority to the non-degrading level (30 high .. 39 low) where
// the system permits it; silently keeps the priority where it does not.
int fj_set_nondegrading_priority(int priority);
