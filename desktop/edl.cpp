// The EDL menu: configuration, loading through the file library, the event list thirty
// events to a page, the reader's sort order, and the way into the capture menu.
#include "desktop/edl.h"

#include <cstdio>
#include <cstring>

#include "model/edl_functions.h"
#include "base/error.h"
#include "base/eval.h"
#include "base/message.h"
#include "shell/cursor.h"
#include "shell/graphics.h"
#include "shell/menu_dispatch.h"
#include "shell/menu_draw.h"
#include "shell/pointer.h"

char EDLDirectory[EDLPathSize] = "";
char EDLFileName[EDLPathSize] = "";
char EDLCurrentExtension[EDLExtensionSize] = "edl";
char EDLConfigExtension[EDLExtensionSize] = "edl";
char EDLLibraryName[EDLPathSize] = "";
NumericRecord EDLCurrentPage = {{1}, {1}, {1000}, 1.0f};
NumericRecord SortingMode = {{1}, {0}, {3}, 1.0f};
NumericRecord HeadTailFrames = {{0}, {0}, {1000}, 1.0f};
int32_t FillGapsMode = 0;
// Starting at a full page makes the first cell drawn position the reader before it reads an event.
int32_t EDLDisplayLine = EDLPageSize;
int32_t PreviousLibraryDisplayMode = -1;

LibraryDescriptor EDLLibraryLoad = {{EDLFileName, EDLPathSize, 0, EDLLoad}, EDLDirectory, EDLCurrentExtension};
TextFieldRecord EDLLibraryNameString = {EDLLibraryName, EDLPathSize, 0, nullptr};
TextFieldRecord EDLCurrentExtensionStruct = {EDLCurrentExtension, EDLExtensionSize, 0, EDLExtensionEdit};

EDLNeighbourHooks EDLNeighbours;

EDLHooks::EDLHooks()
    : Confirm([] { return MenuCheckConfirm(nullptr); }),
      Bell([] {
        // The bell needs the graphics to be up, so without them the call does nothing.
        if (GraphicsInitFlag) ringbell();
      }),
      Interrupt(PointerGetUserInterrupt),
      ChooseDestReel(EDLChooseDestReel),
      WaitRelease(PointerWaitOff) {}
EDLHooks EDLInteraction;

namespace {

void pageAction() { EDLPage(); }
// The two rows of the gap filling set their own value.
void fillGaps() { FillGapsMode = PickFunction ? PickFunction->Value : 0; }
void vtrEnd() {
  if (EDLNeighbours.VtrEnd) EDLNeighbours.VtrEnd();
}

// The column number sits in the row's Value, where EDLDisp finds it through MenuFunction while the
// cell is drawn.
#define EDL_CELL(name, column) \
  {name, MENU_BUTTON, 0x2, nullptr, nullptr, nullptr, column, EDLDisp, nullptr, nullptr}

}  // namespace

// The number after the two callbacks is the row's Value, and the shared handlers tell their rows
// apart by it: fillGaps stores it as the mode, and EDLPage takes 0 to 3 as first, last, previous
// and next page. Changing one means changing the handler's cases too.
MenuFunctionRecord EDLMenuFunctions[] = {
    {"EDLLibraryName", MENU_STRING, 0x616, &EDLLibraryNameString, nullptr, nullptr, 0, nullptr, MenuPickRect,
     nullptr},
    {"EDLExtension", MENU_STRING, 0x616, &EDLCurrentExtensionStruct, nullptr, nullptr, 0, nullptr, MenuPickRect,
     nullptr},
    {"HeadTail", MENU_INT, 0x226, &HeadTailFrames, nullptr, nullptr, 0, nullptr, MenuPickRect, nullptr},
    {"FillGapsClip", MENU_TOGGLE, 0x21a, &FillGapsMode, fillGaps, nullptr, 0, nullptr, MenuPickRect, nullptr},
    {"FillGapsFrame", MENU_TOGGLE, 0x21a, &FillGapsMode, fillGaps, nullptr, 1, nullptr, MenuPickRect, nullptr},
    {"EDLCurrentPage", MENU_INT, 0x226, &EDLCurrentPage, nullptr, nullptr, 0, EDLPageDisplay, MenuPickRect, nullptr},
    {"SortingMode", MENU_INT, 0x226, &SortingMode, SortingModeChange, nullptr, 0, nullptr, MenuPickRect, nullptr},
    {"EDL", MENU_BUTTON, 0x21a, nullptr, nullptr, nullptr, 0, nullptr, MenuPickRect, nullptr},
    {"EDLVtrInit", MENU_BUTTON, 0x21a, nullptr, EDLCaptureInit, nullptr, 0, nullptr, MenuPickRect, nullptr},
    {"EDLVtrUnInit", MENU_BUTTON, 0x21a, nullptr, vtrEnd, nullptr, 0, nullptr, MenuPickRect, nullptr},
    {"EDLExit", MENU_BUTTON, 0x21a, nullptr, EDLLibraryFileUnInit, nullptr, 0, nullptr, MenuPickRect, nullptr},
    {"EDLLoad", MENU_STRING, 0x29e, &EDLLibraryLoad, EDLLibraryFileInit, nullptr, 0, nullptr, MenuPickRect, nullptr},
    {"EDLAssemble", MENU_BUTTON, 0x1a, nullptr, nullptr, EDLAssemble, 0, nullptr, MenuPickRect, nullptr},
    {"EDLCapture", MENU_BUTTON, 0x1a, nullptr, nullptr, EDLCapture, 0, nullptr, MenuPickRect, nullptr},
    {"EDLFirstPage", MENU_BUTTON, 0x1a, nullptr, pageAction, nullptr, 0, nullptr, MenuPickRect, nullptr},
    {"EDLLastPage", MENU_BUTTON, 0x1a, nullptr, pageAction, nullptr, 1, nullptr, MenuPickRect, nullptr},
    {"EDLUpPage", MENU_BUTTON, 0x1a, nullptr, pageAction, nullptr, 2, nullptr, MenuPickRect, nullptr},
    {"EDLDownPage", MENU_BUTTON, 0x1a, nullptr, pageAction, nullptr, 3, nullptr, MenuPickRect, nullptr},
    {"EDLUpLine", MENU_BUTTON, 0x1a, nullptr, nullptr, nullptr, 0, nullptr, MenuPickRect, nullptr},
    {"EDLDownLine", MENU_BUTTON, 0x1a, nullptr, nullptr, nullptr, 0, nullptr, MenuPickRect, nullptr},
    EDL_CELL("EDL_edit", 0),
    EDL_CELL("EDL_reel", 1),
    EDL_CELL("EDL_mode", 2),
    EDL_CELL("EDL_effect", 3),
    EDL_CELL("EDL_sin", 4),
    EDL_CELL("EDL_sout", 5),
    EDL_CELL("EDL_rin", 6),
    EDL_CELL("EDL_rout", 7),
    MENU_TABLE_END,
};
#undef EDL_CELL

// ---- Configuration --------------------------------------------------------------------
const ConfigCommand EDLConfigCommands[] = {
    {"Edl", 2, 0, EDLPath},
    {nullptr, 0, 0, nullptr},
};

int EDLConfig(const char* line) { return ConfigParseCommands(line, EDLConfigCommands); }

void EDLPath() {
  // A missing argument becomes an empty string, so a null never reaches the %s format.
  std::snprintf(EDLDirectory, sizeof EDLDirectory, "%s", EvalChar[1] ? EvalChar[1] : "");
  std::snprintf(EDLCurrentExtension, sizeof EDLCurrentExtension, "%s", EvalChar[2] ? EvalChar[2] : "");
  // Copied from the extension already cut to size, so both hold the same text even when the
  // configured one was too long.
  std::snprintf(EDLConfigExtension, sizeof EDLConfigExtension, "%s", EDLCurrentExtension);
}

// ---- Loading ------------------------------------------------------------------------
void EDLLoad(char* name) {
  if (!name) return;
  char path[EDLPathSize];
  LibraryMakePath(EDLDirectory, EDLCurrentExtension, name, path, sizeof path);
  char previous[EDLPathSize];
  // The name is replaced before the parse, so the old one is kept here and put back if the parse
  // fails.
  std::memcpy(previous, EDLLibraryName, sizeof previous);
  std::snprintf(EDLLibraryName, sizeof EDLLibraryName, "%s", Library_File);
  MessageDisplay(701, path);
  if (parse_edl(path) != 0) {
    std::memcpy(EDLLibraryName, previous, sizeof previous);
    // The error leaves the function here, so after a failed read the page number and the clip list
    // stay as they were.
    Error(700, "Error Reading EDL.");
  }
  // The order is set before EDLBuildClipList runs, so the list is built with the reader already in
  // the chosen order.
  edl_set_sort_mode(SortingMode.Value);
  EDLCurrentPage.Value = 1;
  EDLDisplayLine = EDLPageSize;
  // The old members go first, since the new list takes over the same global list.
  DeleteClipList();
  EDLBuildClipList();
}

// ---- The event list -----------------------------------------------------------------
std::string EDLCellText(int32_t column) {
  if (edl_empty()) return {};
  // A line count at the page size means that the page must be positioned afresh. The shown page
  // counts from 1 and the reader's from 0, so page 3 asks for page 2. Code that changes the page
  // or the order sets the count to EDLPageSize to bring this about.
  if (EDLDisplayLine >= EDLPageSize) {
    edl_goto_page(EDLCurrentPage.Value - 1, EDLPageSize);
    EDLDisplayLine = 0;
  }
  // Past the last event the remaining rows of the page stay blank.
  if (edl_end()) return {};
  // Room for two full fields of 255 characters, the space between them and the terminator, as
  // column 3 needs.
  char text[2 * EDLFieldSize + 2];
  char a[EDLFieldSize], b[EDLFieldSize];
  switch (column) {
    // The precision pads with zeros: event 7 shows as 0007.
    case 0: std::snprintf(text, sizeof text, "%-.4d", edl_get_event_num()); break;
    case 1: std::snprintf(text, sizeof text, "%s", edl_get_reel(a, sizeof a)); break;
    case 2: std::snprintf(text, sizeof text, "%s", edl_get_channels(a, sizeof a)); break;
    case 3:
      // Both texts are needed in the same call, so each has its own buffer.
      std::snprintf(text, sizeof text, "%s %s", edl_get_effect_type(a, sizeof a), edl_get_effect_param(b, sizeof b));
      break;
    case 4: std::snprintf(text, sizeof text, "%s", edl_get_sin(a, sizeof a)); break;
    case 5: std::snprintf(text, sizeof text, "%s", edl_get_sout(a, sizeof a)); break;
    case 6: std::snprintf(text, sizeof text, "%s", edl_get_rin(a, sizeof a)); break;
    case 7: std::snprintf(text, sizeof text, "%s", edl_get_rout(a, sizeof a)); break;
    default: text[0] = 0; break;
  }
  return text;
}

// Draws one cell per call and relies on column 7 being the last of its row: that cell moves the
// reader on, so a column drawn after it would show the next event.
void EDLDisp() {
  const int32_t column = MenuFunction ? MenuFunction->Value : 0;
  if (edl_empty()) return;
  const std::string text = EDLCellText(column);
  if (!text.empty()) MenuDrawItemTitle(text.c_str());
  if (column == 7) {
    // At the end of the list the reader stays put but the line still counts. A page with 5 events
    // left therefore reaches 30 after its 25 blank rows, and the next drawing positions the page
    // again.
    if (!edl_end()) edl_next_event();
    ++EDLDisplayLine;
  }
}

// A partly filled page counts as a page: 65 events give 65 / 30 + 1 = 3.
int32_t EDLPageCount() { return edl_get_nb_events() / EDLPageSize + 1; }

void EDLPage() {
  const int32_t which = PickFunction ? PickFunction->Value : 0;
  const int32_t events = edl_get_nb_events();
  switch (which) {
    case 0: EDLCurrentPage.Value = 1; break;
    case 1: EDLCurrentPage.Value = events / EDLPageSize + 1; break;
    case 2:
      if (EDLCurrentPage.Value >= 2) --EDLCurrentPage.Value;
      break;
    case 3:
      // Stops at the page count: with 65 events the quotient is 2, so page 2 moves on to 3 and
      // page 3 stays.
      if (events / EDLPageSize >= EDLCurrentPage.Value) ++EDLCurrentPage.Value;
      break;
    default: break;
  }
  // Forces the reader back to the start of the chosen page when MenuDisplay redraws the cells.
  EDLDisplayLine = EDLPageSize;
  MenuDisplay();
}

std::string EDLPageText() {
  if (edl_empty()) return "Page 0/0";
  const int32_t pages = EDLPageCount();
  // The clamp is written back to the field itself, so drawing the text also corrects the page: 50
  // typed with 65 events becomes 3. Without events the function has already returned and the field
  // keeps its value.
  if (EDLCurrentPage.Value < 1) EDLCurrentPage.Value = 1;
  if (EDLCurrentPage.Value > pages) EDLCurrentPage.Value = pages;
  char text[40];
  std::snprintf(text, sizeof text, "Page %d/%d", EDLCurrentPage.Value, pages);
  return text;
}

void EDLPageDisplay() { MenuDrawItemTitle(EDLPageText().c_str()); }

void SortingModeChange() {
  edl_set_sort_mode(SortingMode.Value);
  // The page number is kept, but the reader must be positioned again because other events may now
  // fall on that page.
  EDLDisplayLine = EDLPageSize;
  MenuDisplay();
}

// ---- Destination and deck -----------------------------------------------------------
int16_t EDLChooseDestReel() {
  MessageDisplay(703, "Please choose destination reel.");
  // A selection that returns 0 is abandoned through ErrorAbort, so DestinationReel is returned
  // after a completed choice.
  if (!ClipSelect(0x20, 6)) ErrorAbort();
  CursorChange(1);
  return DestinationReel;
}

void EDLCaptureInit() {
  PushMenu(-1);
  // The reel is chosen before the deck starts, so an aborted choice leaves the deck alone. The
  // returned reel is not needed here, as EDLChooseDestReel reads it from the global
  // DestinationReel.
  EDLInteraction.ChooseDestReel();
  PushMenuByName("EDLMenu");
  if (EDLNeighbours.VtrStart) EDLNeighbours.VtrStart();
}

// ---- The library ---------------------------------------------------------------------
void EDLExtensionEdit(char*) { LibraryScanFiles(EDLDirectory, EDLCurrentExtension, ""); }

void EDLLibraryFileInit() {
  // The mode is saved on the first opening alone. A second call before the exit would otherwise
  // save the 1 set below, and the user's own mode would be lost.
  if (PreviousLibraryDisplayMode == -1) {
    PreviousLibraryDisplayMode = LibraryDisplayMode;
    LibraryDisplayMode = 1;
  }
  LibraryFileInit();
}

void EDLLibraryFileUnInit() {
  // Leaving without having opened the library changes nothing. Setting the saved value back to -1
  // lets the next opening save the mode again.
  if (PreviousLibraryDisplayMode != -1) {
    LibraryDisplayMode = PreviousLibraryDisplayMode;
    PreviousLibraryDisplayMode = -1;
  }
}
