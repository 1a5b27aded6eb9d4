// The Action setup file: the whole state of the module (render settings, scene, layer list and
// camera channels) as one text file in the Action library, with the per-layer keyer and
// correction setups and the proxy picture beside it. The file holds four sections one after
// the other: the settings block, the scene file, the layer block and the camera channel file.
//
// A load reads the whole file into scratch state first and replaces the module's state only
// when every section was read: a damaged file is reported and leaves everything as it was.
// Main thread only; one load at a time (the saved geometry is module-wide).
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>

// The frame geometry the last settings block read was saved with; -1 until read.
extern int32_t ActionSavedWidth, ActionSavedHeight;
extern float ActionSavedAspect;

// The library path of name with the extension into path (LibraryPathSize bytes): 1 when name
// is a plain file name of the Action directory, or the full path of one (as the file browser
// and the indirect interface hand over). Otherwise 0: with quiet set silently, else error 462.
int32_t ActionSetupPath(const char* name, const char* extension, char* path, int32_t quiet);

// A setup path without its extension: what the per-layer setups beside it are named from.
std::string ActionSetupBase(const char* path);

// Writes the live state under name; with ask an existing file is replaced only after
// confirmation. The new file is written beside the old one and takes its place once complete.
void ActionSaveAll(const char* name, int32_t ask);
// 1 when the setup was read. A missing file, a file that is not a setup and a damaged setup
// give 0 when quiet, else errors (ErrorUnix, 450, 461).
int32_t ActionLoadAll(const char* name, int32_t quiet);
// Brings the module up to date after an interactive load.
void ActionLoadFinish();

struct CoEditor;
struct ActionLayerList;

// A scene and a layer list of the module's kinds apart from the module's own, into which a
// setup's parts are read before the module's give way to them; the layers only when asked for.
// ready() tells whether all that was asked for could be made.
class ActionScratchScene {
 public:
  explicit ActionScratchScene(bool withLayers);
  ~ActionScratchScene();
  ActionScratchScene(const ActionScratchScene&) = delete;
  ActionScratchScene& operator=(const ActionScratchScene&) = delete;
  bool ready() const { return editor && (!withLayers_ || layers); }

  CoEditor* editor = nullptr;
  ActionLayerList* layers = nullptr;

 private:
  bool withLayers_;
};

// The layer readers read into the module's list: `list` stands in for it while this lives.
class ActionLayersStandIn {
 public:
  explicit ActionLayersStandIn(ActionLayerList* list);
  ~ActionLayersStandIn();
  ActionLayersStandIn(const ActionLayersStandIn&) = delete;
  ActionLayersStandIn& operator=(const ActionLayersStandIn&) = delete;

 private:
  ActionLayerList* live_;
};

// The sections on an open file. The readers replace the live values only when their section
// was read whole, and give non-zero then.
void ActionSaveSettings(FILE* file);
int32_t ActionReadSettings(FILE* file);
// 0 when a node of the scene has a name that would not read back: its records are left out.
int32_t ActionSaveNodes(FILE* file);
int32_t ActionReadNodes(FILE* file, int32_t interactive);
// False when a camera channel could not be written (its block is left empty).
bool ActionSaveCamera(FILE* file);
int32_t ActionReadCamera(FILE* file);

// Adapts a loaded setup to the current frame geometry: nodes, camera and layers are scaled
// from the saved geometry; nothing when it is the same or unknown.
void ActionScaleSetup();
// The proxy picture of the setup at path, from the module's result image.
void ActionSaveProxy(const char* path);
