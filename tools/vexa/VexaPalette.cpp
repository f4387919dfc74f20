// Vexa palette: the library's palette pages and the components on each, one page a line
// in the order of registration ("NonVis: TLanguage THiResTimer ...").
#include <ostream>

#include "tools/vexa/Vexa.h"
#include "vexalib/package/Palette.h"
#include "vexalib/platform/Classes.h"

namespace vexa::VexaTool {

int CmdPalette(std::ostream& Out) {
  // The palette as the library's start registers it, whatever the process registered before
  // (the report commands register their page on first use).
  Classes::ClearPalette();
  Palette::RegisterPalette();
  for (const std::string& page : Classes::PalettePages()) {
    Out << page << ":";
    for (System::TClass c : Classes::PaletteClasses(page)) Out << " " << c->Name;
    Out << "\n";
  }
  Palette::UnregisterPalette();
  return 0;
}

}  // namespace vexa::VexaTool
