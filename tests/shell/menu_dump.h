// The menu tables a reading of a menu description file set builds, as text, so that two
// readings compare line by line.
#pragma once

#include <cstdint>
#include <sstream>
#include <string>

#include "shell/cursor.h"
#include "base/eval.h"
#include "shell/flex.h"
#include "shell/menu.h"

// An item's picture by its name, size and pixels: the slot a picture takes depends on the
// pictures met before it, those of items that are not written (End and Menu items) as well.
inline std::string iconOf(int16_t n) {
  if (n <= 0 || n >= MenuIconsMax || !MenuIcons[n].name) return "0";
  const IconRecord& ic = MenuIcons[n];
  uint64_t hash = 1469598103934665603u;  // FNV-1a over the pixels
  for (int k = 0; k < ic.width * ic.height; k++) hash = (hash ^ ic.pixels[k]) * 1099511628211u;
  std::ostringstream o;
  o << ic.name << " " << ic.width << "x" << ic.height << " " << ic.depth << " " << hash;
  return o.str();
}

// `names`: the names of the colours, buttons and cursors as well; without them, only which
// ones are named.
inline std::string dumpMenus(bool names = true) {
  auto name = [names](const char* n) { return names ? n : "named"; };
  std::ostringstream o;
  o << "current " << MenuCurrent << " menus " << FlexMenuListCount << " items "
    << FlexMenuItemCount << "\n";
  for (int m = 1; m < FlexMenuListCount; m++)
    o << "menu " << m << " " << MenuList[m].Name << " " << MenuList[m].Screen << " "
      << MenuList[m].First << "\n";
  for (int i = 0; i < FlexMenuItemCount; i++) {
    const MenuItemRecord& it = MenuItems[i];
    // An End item is written as its row name alone: its rectangle means nothing.
    if (it.Function == &MenuMenuFunctions[0]) {
      o << "item " << i << " End\n";
      continue;
    }
    // A Menu item only places the menu it names: the rest of it is neither drawn nor written.
    if (it.Function == &MenuMenuFunctions[1]) {
      o << "item " << i << " Menu " << it.SubMenu << " at " << it.ScreenX << "," << it.ScreenY << "\n";
      continue;
    }
    o << "item " << i << " " << it.Function->Name << " bits " << it.Bits << " sub "
      << it.SubMenu << "/" << it.SubMenuAux << "/" << it.SubMenuPush << " at " << it.ScreenX
      << "," << it.ScreenY << " " << it.Width << "x" << it.Height << " text " << it.TitleX
      << "," << it.TitleY << " buttons " << int(it.InActiveButton) << "/"
      << int(it.ActiveButton) << " colours " << int(it.InActiveColor) << "/"
      << int(it.ActiveColor) << " icon " << iconOf(it.Icon) << " help " << it.HelpNo << " literal "
      << it.LiteralTitles;
    if (it.Bits & ITEM_OWN_VALUE) o << " value " << it.OwnValue;
    for (int t = 0; t < it.TitleCount; t++) o << " [" << it.Titles[t] << "]";
    o << "\n";
  }
  for (int n = 0; n < MenuFontsMax; n++)
    if (MenuFonts[n].Name)
      o << "font " << n << " " << MenuFonts[n].Name << " " << MenuFonts[n].SizeWritten << " "
        << MenuFonts[n].Size << "\n";
  for (int n = 0; n < MenuColorsMax; n++)
    if (MenuColors[n].Name)
      o << "colour " << n << " " << name(MenuColors[n].Name) << " " << MenuColors[n].Written << " "
        << MenuColors[n].Display << "\n";
  for (int n = 0; n < MenuButtonsMax; n++) {
    if (!MenuButtons[n].Name) continue;
    o << "button " << n << " " << name(MenuButtons[n].Name);
    for (int k = 0; k < MenuButtons[n].Length; k++) o << " " << MenuButtons[n].Shape[k];
    o << "\n";
  }
  for (int g = 0; g < MenuGridsMax; g++)
    for (int s = 0; s < MenuGridSlotsMax; s++)
      if (MenuGrids[g][s].X != -1 || MenuGrids[g][s].Y != -1)
        o << "grid " << g << " " << MenuGrids[g][s].X << " " << MenuGrids[g][s].Y << "\n";
  for (int n = 1; n < CursorGlyphs; n++) {
    const CursorRecord& c = CursorData[n];
    if (!c.Name) continue;
    o << "cursor " << n << " " << name(c.Name) << " " << int(c.HotX) << "," << int(c.HotY) << " "
      << int(c.DefRed) << "," << int(c.DefGreen) << "," << int(c.DefBlue) << " " << int(c.Red)
      << "," << int(c.Green) << "," << int(c.Blue);
    for (int r = 0; r < 32; r++)
      o << " " << c.Plane1[r][0] << "." << c.Plane1[r][1] << "." << c.Plane2[r][0] << "."
        << c.Plane2[r][1];
    o << "\n";
  }
  for (EvalSystemVariable* v = EvalSystemVariables; v->value; v++)
    o << "variable " << v->name << " " << *v->value << "\n";
  return o.str();
}
