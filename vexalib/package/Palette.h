// Palette: the library's components on their design-time palette pages.
//
// RegisterPalette puts every component the library offers on its page, in the order of
// the pages below, and into the class registry (so that form files can name them):
//   "Lumivexa", "NonVis", "File Utils", "Samples", "Tesmar Freeware", "AlRep", "PB",
//   "Dialogs", "APP", "XStringGrid".
// Each module registers its own components (its Register()); the few modules that have
// no Register() of their own are registered here.
#pragma once

namespace vexa::Palette {

void RegisterPalette();
// Forgets the palette pages (Classes::ClearPalette); the class registry keeps the classes.
void UnregisterPalette();

}  // namespace vexa::Palette
