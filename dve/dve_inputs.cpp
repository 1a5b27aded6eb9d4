// The DVE's inputs as the rows and the life cycle reach them: the frame the inputs were
// loaded for, their preparation, the shape and the input corrections.
#include "colour/corr.h"
#include "dve/dve.h"

void DveLoadFrame(int32_t frame) { DveLoadedAt = frame; }

// Reading and preparing the pictures and the shape's grids come with the rendering; until
// then the buffers stay as they are and only the loaded frame is recorded.
void DveUpdateInputs() {}
void DvePrepareFront() {}
void DvePrepareShadow() {}
void DveUpdateShape(int32_t) {}

void DveDisposeCorrectionSet(Correction** const corrections[3]) {
  int32_t* loadedAt[3] = {&CurrentFrontFrame, &CurrentBackFrame, &CurrentMatteFrame};
  for (int i = 0; i < 3; ++i) {
    if (!*corrections[i]) continue;
    CorrDispose(corrections[i]);
    *corrections[i] = nullptr;
    *loadedAt[i] = -1;
  }
}

void DveDisposeCorrections() {
  Correction** const corrections[3] = {&DveFrontCorrection, &DveBackCorrection, &DveMatteCorrection};
  DveDisposeCorrectionSet(corrections);
}
