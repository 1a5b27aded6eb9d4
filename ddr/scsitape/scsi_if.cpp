#include "ddr/scsitape/scsi_if.h"

int ScsiIfDebugEnableFlag = 0;
