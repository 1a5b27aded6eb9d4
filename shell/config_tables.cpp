// Keyword tables and configuration functions of the modules that are not built yet.
// A module that arrives moves its two definitions into its own unit (see shell/config.h).
#include "shell/config.h"

namespace {
constexpr ConfigCommand kEmpty = {nullptr, 0, 0, nullptr};
}  // namespace

const ConfigCommand MemoryConfigCommands[] = {kEmpty};
int MemoryConfig(const char* line) { return ConfigParseCommands(line, MemoryConfigCommands); }

const ConfigCommand FramesConfigCommands[] = {kEmpty};
int FramesConfig(const char* line) { return ConfigParseCommands(line, FramesConfigCommands); }

const ConfigCommand VideoConfigCommands[] = {kEmpty};
int VideoConfig(const char* line) { return ConfigParseCommands(line, VideoConfigCommands); }

const ConfigCommand ColourConfigCommands[] = {kEmpty};
int ColourConfig(const char* line) { return ConfigParseCommands(line, ColourConfigCommands); }

const ConfigCommand GraphicsConfigCommands[] = {kEmpty};
int GraphicsConfig(const char* line) { return ConfigParseCommands(line, GraphicsConfigCommands); }

const ConfigCommand FilterConfigCommands[] = {kEmpty};
int FilterConfig(const char* line) { return ConfigParseCommands(line, FilterConfigCommands); }

const ConfigCommand MenuConfigCommands[] = {kEmpty};
int MenuConfig(const char* line) { return ConfigParseCommands(line, MenuConfigCommands); }

const ConfigCommand PaintConfigCommands[] = {kEmpty};
int PaintConfig(const char* line) { return ConfigParseCommands(line, PaintConfigCommands); }

const ConfigCommand DveConfigCommands[] = {kEmpty};
int DveConfig(const char* line) { return ConfigParseCommands(line, DveConfigCommands); }

const ConfigCommand CompositeConfigCommands[] = {kEmpty};
int CompositeConfig(const char* line) { return ConfigParseCommands(line, CompositeConfigCommands); }

const ConfigCommand ActionConfigCommands[] = {kEmpty};
int ActionConfig(const char* line) { return ConfigParseCommands(line, ActionConfigCommands); }

const ConfigCommand KeyConfigCommands[] = {kEmpty};
int KeyConfig(const char* line) { return ConfigParseCommands(line, KeyConfigCommands); }

const ConfigCommand MorfConfigCommands[] = {kEmpty};
int MorfConfig(const char* line) { return ConfigParseCommands(line, MorfConfigCommands); }

const ConfigCommand DdrConfigCommands[] = {kEmpty};
int DdrConfig(const char* line) { return ConfigParseCommands(line, DdrConfigCommands); }

const ConfigCommand VtrConfigCommands[] = {kEmpty};
int VtrConfig(const char* line) { return ConfigParseCommands(line, VtrConfigCommands); }

const ConfigCommand FontConfigCommands[] = {kEmpty};
int FontConfig(const char* line) { return ConfigParseCommands(line, FontConfigCommands); }

const ConfigCommand TextConfigCommands[] = {kEmpty};
int TextConfig(const char* line) { return ConfigParseCommands(line, TextConfigCommands); }

const ConfigCommand EthernetConfigCommands[] = {kEmpty};
int EthernetConfig(const char* line) { return ConfigParseCommands(line, EthernetConfigCommands); }

const ConfigCommand ScsiConfigCommands[] = {kEmpty};
int ScsiConfig(const char* line) { return ConfigParseCommands(line, ScsiConfigCommands); }

const ConfigCommand GioConfigCommands[] = {kEmpty};
int GioConfig(const char* line) { return ConfigParseCommands(line, GioConfigCommands); }

const ConfigCommand AudioConfigCommands[] = {kEmpty};
int AudioConfig(const char* line) { return ConfigParseCommands(line, AudioConfigCommands); }

const ConfigCommand ImageConfigCommands[] = {kEmpty};
int ImageConfig(const char* line) { return ConfigParseCommands(line, ImageConfigCommands); }

const ConfigCommand StabilizerConfigCommands[] = {kEmpty};
int StabilizerConfig(const char* line) { return ConfigParseCommands(line, StabilizerConfigCommands); }

const ConfigCommand DifferenceConfigCommands[] = {kEmpty};
int DifferenceConfig(const char* line) { return ConfigParseCommands(line, DifferenceConfigCommands); }

const ConfigCommand TimewarpConfigCommands[] = {kEmpty};
int TimewarpConfig(const char* line) { return ConfigParseCommands(line, TimewarpConfigCommands); }

const ConfigCommand PointerConfigCommands[] = {kEmpty};
int PointerConfig(const char* line) { return ConfigParseCommands(line, PointerConfigCommands); }

const ConfigCommand TapeConfigCommands[] = {kEmpty};
int TapeConfig(const char* line) { return ConfigParseCommands(line, TapeConfigCommands); }

const ConfigCommand BatchConfigCommands[] = {kEmpty};
int BatchConfig(const char* line) { return ConfigParseCommands(line, BatchConfigCommands); }

const ConfigCommand EDLConfigCommands[] = {kEmpty};
int EDLConfig(const char* line) { return ConfigParseCommands(line, EDLConfigCommands); }

const ConfigCommand OMFConfigCommands[] = {kEmpty};
int OMFConfig(const char* line) { return ConfigParseCommands(line, OMFConfigCommands); }

const ConfigCommand BrivoConfigCommands[] = {kEmpty};
int BrivoConfig(const char* line) { return ConfigParseCommands(line, BrivoConfigCommands); }

const ConfigCommand DissolveConfigCommands[] = {kEmpty};
int DissolveConfig(const char* line) { return ConfigParseCommands(line, DissolveConfigCommands); }

const ConfigCommand clipMgtConfigCommands[] = {kEmpty};
int clipMgtConfig(const char* line) { return ConfigParseCommands(line, clipMgtConfigCommands); }
