// The SCSI tape block interface: its switches.
#pragma once

// Non-zero: the library's error reports are printed.
extern int ScsiIfDebugEnableFlag;
