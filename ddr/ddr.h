// Disk recorders and the background frame transfers over Ethernet, SCSI and GIO, as the
// shell sees them: set-up, the idle checks of the main loop and the exit confirmations.
#pragma once

void DdrInit();
void DdrUnInit();
void DdrAutoRecordToggle();

void EthernetInit();
void EthernetUnInit();
void EthernetIdleCheck();
void EthernetExitConfirm();

void ScsiInit();
void ScsiUnInit();
void ScsiIdleCheck();
void ScsiExitConfirm();

void GioInit();
void GioUnInit();
void GioIdleCheck();
void GioExitConfirm();
