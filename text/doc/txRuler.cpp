// Rulers: margins, tabs and justification with their animated leading, separation, kern,
// super and the character and shadow transforms, and the hooks that re-lay out just what a
// change of them affects.
#include <cstdlib>
#include <cstring>

#include "text/doc/txDoc.h"
#include "text/doc/txLayout.h"

namespace {

// Sets up, copies, animates and empties a ruler, whose plain fields stand beside a tree of
// channels under one group. TxRulerInit builds the tree; TxRulerCopy or TxSetParaRulerCallBacks
// then ties its channels to a paragraph through the hooks. A layout hook first lets its channel
// move, then redoes just the layout its value affects, from shifting paragraphs to breaking one
// anew. TxRulerGoFrame advances the whole tree and reports whether a layout value changed.
void PlainHook(ChannelStruct* channel, float frame) {
  if (txChnGoFrame) ChUpdateMotion(channel, frame);
}

// A change of leading moves the lines of one paragraph and the paragraphs below.
void LeadingHook(ChannelStruct* channel, float frame) {
  // The motion comes first because the layout call reads the channel's current value. With no
  // paragraph as client data the hook ends there.
  PlainHook(channel, frame);
  auto* para = static_cast<TxPara*>(ChGetClientData(channel));
  if (para) TxFixParaLeading(para->doc, para);
}

// A change of separation only moves paragraphs.
void SeparationHook(ChannelStruct* channel, float frame) {
  PlainHook(channel, frame);
  auto* para = static_cast<TxPara*>(ChGetClientData(channel));
  if (para) TxFixParaSeparation(para->doc, para);
}

// A change of kern re-breaks the paragraph.
void KernHook(ChannelStruct* channel, float frame) {
  PlainHook(channel, frame);
  auto* para = static_cast<TxPara*>(ChGetClientData(channel));
  // Kern is part of the advances, so words may change lines; the paragraphs below are only placed
  // again.
  if (para) TxDocPaginate(para->doc, para->first, para->last);
}

// Drops the pointers only; the channels have to be disposed of before.
void ClearChannels(TxRuler* ruler) {
  ruler->group = ruler->leading = ruler->separation = ruler->kern = ruler->super = nullptr;
}

}  // namespace

// Meant for a fresh or emptied ruler: the pointers to tabs and channels are overwritten, not
// freed.
void TxRulerInit(TxRuler* ruler) {
  if (!ruler) return;
  ruler->justification = Justify_Left;
  ruler->tabCount = 0;
  ruler->tabs = nullptr;
  ruler->tabInterval = 100;
  ruler->leftMargin = 0;
  ruler->leftIndent = 0;
  ruler->rightMargin = 500;
  ruler->titleOrigin = 0;
  ruler->group = ChAllocate("ruler");
  ruler->leading = ChAllocate("leading");
  ruler->separation = ChAllocate("separation");
  ruler->kern = ChAllocate("kern");
  ruler->super = ChAllocate("super");
  TxXfmInit(&ruler->shadows, "shadows");
  TxXfmInit(&ruler->chars, "chars");
  ChannelStruct** all[] = {&ruler->group, &ruler->leading, &ruler->separation, &ruler->kern,
                           &ruler->super};
  // Linking waits until each part is known to exist. On failure the margins and tab interval set
  // above remain.
  bool complete = ruler->shadows.group && ruler->chars.group;
  for (ChannelStruct** channel : all) complete = complete && *channel;
  if (!complete) {
    // Nothing is linked yet: each part is freed on its own and the ruler has no tree.
    for (ChannelStruct** channel : all) ChDispose(channel);
    TxXfmEmpty(&ruler->shadows);
    TxXfmEmpty(&ruler->chars);
    return;
  }
  ChSetHidden(ruler->super, 1);
  const float shadow[2] = {5, -5}, none[2] = {0, 0};
  TxXfmSetDefPos(&ruler->shadows, shadow);
  TxXfmSetPos(&ruler->shadows, shadow);
  TxXfmSetDefPos(&ruler->chars, none);
  TxXfmSetPos(&ruler->chars, none);
  ChannelStruct* children[] = {ruler->kern, ruler->leading, ruler->separation, ruler->super,
                               ruler->chars.group, ruler->shadows.group};
  for (ChannelStruct* child : children) ChSetFather(child, ruler->group);
  ChannelStruct* values[] = {ruler->kern, ruler->leading, ruler->separation, ruler->super};
  for (ChannelStruct* channel : values) {
    ChSetDefaultValue(channel, 0);
    ChSetValue(channel, 0);
  }
  ChSetCollapsed(ruler->group, 1);
}

void TxRulerCopy(TxRuler* destination, TxRuler* source, TxPara* para) {
  // Copying a ruler onto itself has to stop here, because the next step frees the tabs that would
  // then be read.
  if (!destination || !source || destination == source) return;
  std::free(destination->tabs);
  destination->tabs = nullptr;
  destination->tabCount = 0;
  destination->leftMargin = source->leftMargin;
  destination->leftIndent = source->leftIndent;
  destination->rightMargin = source->rightMargin;
  destination->titleOrigin = source->titleOrigin;
  destination->justification = source->justification;
  destination->tabInterval = source->tabInterval;
  if (source->tabCount > 0 && source->tabs) {
    // Each ruler frees its own tabs in TxRulerEmpty, so the array is duplicated, not shared. The
    // count is set only once the buffer exists, so it does not promise stops that are missing.
    const size_t bytes = size_t(source->tabCount) * sizeof(float);
    destination->tabs = static_cast<float*>(std::malloc(bytes));
    // Short of memory the copy has no explicit stops and tabs fall on the interval.
    if (destination->tabs) {
      std::memcpy(destination->tabs, source->tabs, bytes);
      destination->tabCount = source->tabCount;
    }
  }
  // If either side has no channel tree, just the plain fields are carried over.
  if (!destination->group || !source->group) return;
  ChCopyInnars(source->group, destination->group);
  TxXfmCopy(&destination->chars, &source->chars);
  TxXfmCopy(&destination->shadows, &source->shadows);
  // The hooks get the paragraph passed in, so a change in the copy re-lays that paragraph and not
  // the source's. Without one, plain hooks move the channels and touch no layout.
  if (para) {
    ChSetUpdateCallback(destination->separation, SeparationHook, para);
    ChSetUpdateCallback(destination->leading, LeadingHook, para);
    ChSetUpdateCallback(destination->kern, KernHook, para);
  } else {
    ChannelStruct* channels[] = {destination->separation, destination->leading, destination->kern};
    for (ChannelStruct* channel : channels) ChSetUpdateCallback(channel, PlainHook, nullptr);
  }
}

void TxRulerEmpty(TxRuler* ruler) {
  if (!ruler) return;
  if (ruler->group) {
    // Taken out of its parent's tree before it is disposed of, so that no link to it remains
    // there.
    ChCutChildFromParent(ruler->group);
    ruler->group->brother = nullptr;
  }
  TxXfmEmpty(&ruler->chars);
  TxXfmEmpty(&ruler->shadows);
  ChDispose(&ruler->group);
  ClearChannels(ruler);
  std::free(ruler->tabs);
  ruler->tabs = nullptr;
  ruler->tabCount = 0;
}

// The hooks cast the client data back to TxPara, so para has to stay at this address as long as
// its channels can call them. Super gets the plain hook and triggers no layout.
void TxSetParaRulerCallBacks(TxPara* para) {
  if (!para) return;
  ChSetUpdateCallback(para->ruler.separation, SeparationHook, para);
  ChSetUpdateCallback(para->ruler.leading, LeadingHook, para);
  ChSetUpdateCallback(para->ruler.kern, KernHook, para);
  ChSetUpdateCallback(para->ruler.super, PlainHook, nullptr);
}

int32_t TxRulerGoFrame(TxRuler* ruler, float frame) {
  if (!ruler || !ruler->group) return 0;
  // Read before the motion, to be compared after it.
  const float kern = ChGetCurrentValue(ruler->kern);
  const float leading = ChGetCurrentValue(ruler->leading);
  const float separation = ChGetCurrentValue(ruler->separation);
  ChUpdateMotion(ruler->group, frame);
  TxXfmGoFrame(&ruler->chars, frame);
  TxXfmGoFrame(&ruler->shadows, frame);
  // The comparison is exact, so even the smallest step gives 1. Movement of super, chars or
  // shadows alone gives 0.
  if (ChGetCurrentValue(ruler->kern) != kern) return 1;
  if (ChGetCurrentValue(ruler->leading) != leading) return 1;
  if (ChGetCurrentValue(ruler->separation) != separation) return 1;
  return 0;
}
