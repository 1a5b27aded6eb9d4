#include "ddr/ddr.h"

// No recorder or transfer link is configured until the disk-recorder module arrives: no
// transfer can be running, so the idle checks and exit confirmations have nothing to do.
void DdrInit() {}
void DdrUnInit() {}
void DdrAutoRecordToggle() {}

void EthernetInit() {}
void EthernetUnInit() {}
void EthernetIdleCheck() {}
void EthernetExitConfirm() {}

void ScsiInit() {}
void ScsiUnInit() {}
void ScsiIdleCheck() {}
void ScsiExitConfirm() {}

void GioInit() {}
void GioUnInit() {}
void GioIdleCheck() {}
void GioExitConfirm() {}
