// The mix and dissolve modules' menu rows, configuration lines and file-library requests.
#include <cstdio>

#include "base/error.h"
#include "base/eval.h"
#include "effects/dissolve.h"
#include "effects/effects.h"
#include "effects/mix.h"
#include "shell/library.h"
#include "shell/menu_dispatch.h"
#include "shell/menu_draw.h"
#include "shell/viewer.h"

LibraryDescriptor MixLibraryLoad = {{MixFileName, DissolvePathSize, 0, MixLoadFromLibrary}, MixDirectory, MixExtension};
LibraryDescriptor MixLibrarySave = {{MixFileName, DissolvePathSize, 0, MixSaveFromLibrary}, MixDirectory, MixExtension};
LibraryDescriptor MixLibraryRemove = {{MixFileName, DissolvePathSize, 0, [](char* name) { LibraryRemoveAll(name); }},
                                      MixDirectory, MixExtension};
LibraryDescriptor DissolveLibraryLoad = {{DissolveFileName, DissolvePathSize, 0, DissolveLoadFromLibrary},
                                         DissolveDirectory, DissolveExtension};
LibraryDescriptor DissolveLibrarySave = {{DissolveFileName, DissolvePathSize, 0, DissolveSaveFromLibrary},
                                         DissolveDirectory, DissolveExtension};
LibraryDescriptor DissolveLibraryRemove = {
    {DissolveFileName, DissolvePathSize, 0, [](char* name) { LibraryRemoveAll(name); }}, DissolveDirectory,
    DissolveExtension};

namespace {

// "Keyword directory, extension": the setup files' place and ending.
void configPair(char* directory, char* extension, size_t size) {
  std::snprintf(directory, size, "%s", EvalChar[1] ? EvalChar[1] : "");
  if (EvalChar[2] && *EvalChar[2]) std::snprintf(extension, size, "%s", EvalChar[2]);
}
void DissolveConfigMix() { configPair(MixDirectory, MixExtension, DissolvePathSize); }
void DissolveConfigDissolve() { configPair(DissolveDirectory, DissolveExtension, DissolvePathSize); }

void MixEndAction() { ModuleEnd(&MixInfo); }
void viewerGhost(int32_t) { ViewingGhost(); }

constexpr auto Rect = MenuPickRect;

}  // namespace

const ConfigCommand DissolveConfigCommands[] = {{"Mix", 2, 0, DissolveConfigMix},
                                                {"Dissolve", 2, 0, DissolveConfigDissolve},
                                                {nullptr, 0, 0, nullptr}};
int DissolveConfig(const char* line) { return ConfigParseCommands(line, DissolveConfigCommands); }

MenuFunctionRecord DissolveMenuFunctions[] = {
    {"MixSelect", MENU_BUTTON, 0x29a, nullptr, MixSelect, nullptr, 0, nullptr, Rect, nullptr},
    {"MixSame", MENU_BUTTON, 0x21a, nullptr, MixSame, ErrorAbort, 0, nullptr, Rect, nullptr},
    {"MixEdit", MENU_BUTTON, 0x21a, nullptr, MixEdit, ErrorAbort, 0, nullptr, Rect, nullptr},
    {"MixEnd", MENU_BUTTON, 0x29a, nullptr, MixEndAction, nullptr, 0, nullptr, Rect, nullptr},
    {"MixDisplay", MENU_BUTTON, 0, nullptr, ViewingPC, nullptr, 0, ViewingDisplay, ViewingMenuPickBuffer, viewerGhost},
    {"MixOn", MENU_TOGGLE, 0x21a, &MixInfo.quick, nullptr, nullptr, 1, nullptr, Rect, nullptr},
    {"MixSetMenu", MENU_INT, 0x213, &MixInfo.setMenu, nullptr, nullptr, 0, nullptr, Rect, nullptr},
    {"MixShowFront", MENU_INT, 0x213, &MixInfo.display, ModuleSetDisplay, nullptr, 1, nullptr, Rect, nullptr},
    {"MixShowBack", MENU_INT, 0x213, &MixInfo.display, ModuleSetDisplay, nullptr, 2, nullptr, Rect, nullptr},
    {"MixShowResult", MENU_INT, 0x213, &MixInfo.display, ModuleSetDisplay, nullptr, 15, nullptr, Rect, nullptr},
    {"MixType", MENU_INT, 0x213, &MixOperation, ModuleSetOperation, nullptr, 0, nullptr, Rect, nullptr},
    {"MixQuickType", MENU_INT, 0x213, &MixOperation, nullptr, nullptr, 0, nullptr, Rect, nullptr},
    {"MixLoad", MENU_STRING, 0x28e, &MixLibraryLoad, LibraryFileInit, nullptr, 0, nullptr, Rect, nullptr},
    {"MixSave", MENU_STRING, 0x28e, &MixLibrarySave, LibraryFileInit, nullptr, 0, nullptr, Rect, nullptr},
    {"MixRemove", MENU_STRING, 0x28e, &MixLibraryRemove, LibraryFileInit, nullptr, 0, nullptr, Rect, nullptr},
    {"MixFrameMode", MENU_TOGGLE, 0x343, &MixInfo.fieldMode, ModuleSetProcessingMode, nullptr, 0, nullptr, Rect, nullptr},
    {"MixFieldMode", MENU_TOGGLE, 0x343, &MixInfo.fieldMode, ModuleSetProcessingMode, nullptr, 1, nullptr, Rect, nullptr},
    {"MixQuickFrameMode", MENU_TOGGLE, 0x343, &MixInfo.fieldMode, nullptr, nullptr, 0, nullptr, Rect, nullptr},
    {"MixQuickFieldMode", MENU_TOGGLE, 0x343, &MixInfo.fieldMode, nullptr, nullptr, 1, nullptr, Rect, nullptr},
    {"MixProcess", MENU_BUTTON, 0x1a, nullptr, ModuleProcess, nullptr, 0, nullptr, Rect, nullptr},
    {"MixMix", MENU_FLOAT, 0x226, &MixParam, Module_NC_Param, nullptr, 0, nullptr, Rect, nullptr},
    {"MixQuickMix", MENU_FLOAT, 0x226, &MixQuickParam, nullptr, nullptr, 0, nullptr, Rect, nullptr},
    {"DissolveEnd", MENU_BUTTON, 0x29a, nullptr, nullptr, DissolveEnd, 0, nullptr, Rect, nullptr},
    {"DissolveDisplay", MENU_BUTTON, 0, nullptr, ViewingPC, nullptr, 0, ViewingDisplay, ViewingMenuPickBuffer,
      viewerGhost},
    {"DissolveSetMenu", MENU_INT, 0x213, &DissolveInfo.setMenu, nullptr, nullptr, 0, nullptr, Rect, nullptr},
    {"DissolveShowFront", MENU_INT, 0x213, &DissolveInfo.display, ModuleSetDisplay, nullptr, 1, nullptr, Rect, nullptr},
    {"DissolveShowBack", MENU_INT, 0x213, &DissolveInfo.display, ModuleSetDisplay, nullptr, 2, nullptr, Rect, nullptr},
    {"DissolveShowResult", MENU_INT, 0x213, &DissolveInfo.display, ModuleSetDisplay, nullptr, 15, nullptr, Rect,
      nullptr},
    {"DissolveType", MENU_INT, 0x213, &DissolveOperation, ModuleSetOperation, nullptr, 0, nullptr, Rect, nullptr},
    {"DissolveQuickType", MENU_INT, 0x213, &DissolveOperation, nullptr, nullptr, 0, nullptr, Rect, nullptr},
    {"DissolveLoad", MENU_STRING, 0x28e, &DissolveLibraryLoad, LibraryFileInit, nullptr, 0, nullptr, Rect, nullptr},
    {"DissolveSave", MENU_STRING, 0x28e, &DissolveLibrarySave, LibraryFileInit, nullptr, 0, nullptr, Rect, nullptr},
    {"DissolveRemove", MENU_STRING, 0x28e, &DissolveLibraryRemove, LibraryFileInit, nullptr, 0, nullptr, Rect, nullptr},
    {"DissolveFrameMode", MENU_TOGGLE, 0x343, &DissolveInfo.fieldMode, ModuleSetProcessingMode, nullptr, 0, nullptr, Rect,
      nullptr},
    {"DissolveFieldMode", MENU_TOGGLE, 0x343, &DissolveInfo.fieldMode, ModuleSetProcessingMode, nullptr, 1, nullptr, Rect,
      nullptr},
    {"DissolveQuickFrameMode", MENU_TOGGLE, 0x343, &DissolveInfo.fieldMode, nullptr, nullptr, 0, nullptr, Rect, nullptr},
    {"DissolveQuickFieldMode", MENU_TOGGLE, 0x343, &DissolveInfo.fieldMode, nullptr, nullptr, 1, nullptr, Rect, nullptr},
    {"DissolveFrames", MENU_INT, 0x22, &ModuleFramesNumeric, Dissolve_NC_Frames, nullptr, 0, nullptr, Rect, nullptr},
    {"DissolveMix", MENU_FLOAT, 0x226, &DissolveMixParam, Module_NC_Param, nullptr, 0, nullptr, Rect, nullptr},
    {"DissolveRate", MENU_INT, 0x226, &DissolveRateNumeric, Dissolve_NC_Rate, nullptr, 0, nullptr, Rect, nullptr},
    {"QuickDissolveRate", MENU_INT, 0x226, &QuickDissolveRateNumeric, nullptr, nullptr, 0, nullptr, Rect, nullptr},
    {"CrossFadeType", MENU_INT, 0x213, &CrossFadeType, UpdateShowCrossFadeTrail, nullptr, 0, nullptr, Rect, nullptr},
    {"CrossFadeTrail", MENU_INT, 0x226, &CrossFadeTrail, nullptr, nullptr, 0, nullptr, Rect, nullptr},
    {"ShowCrossFadeTrail", MENU_TOGGLE, 0, &ShowCrossFadeTrail, nullptr, nullptr, 1, nullptr, Rect, nullptr},
    {"ShowCrossFadeLength", MENU_TOGGLE, 0, &ShowCrossFadeLength, nullptr, nullptr, 1, nullptr, Rect, nullptr},
    {"RealTimeProcess", MENU_TOGGLE, 0x213, &RealTimeProcess, nullptr, nullptr, 1, nullptr, Rect, nullptr},
    MENU_TABLE_END,
};
