// VexaPanel: renders the lab application's instrument panel.
#include "tools/vexa/VexaPanel.h"

#include <stdexcept>

#include "examples/lab/forms/InstrumentPanel.h"

namespace vexa::VexaTool {

void RenderPanel(const std::string& Png) {
  // The form stays owned here while it is rendered; the renderer gets only the plain pointer.
  System::TOwned<Forms::TForm> form(InstrumentPanel::LoadInstrumentPanel());
  InstrumentPanel::RenderInstrumentPanel(form.get(), Png);
}

int CmdPanel(const std::vector<std::string>& A, std::ostream& Out) {
  // A[0] is the command's own name, so the image path is A[1] and the size must be 2.
  if (A.size() != 2) throw std::invalid_argument("panel takes an image: vexa panel OUT.png");
  RenderPanel(A[1]);
  Out << "vexa panel: the instrument panel is in " << A[1] << "\n";
  return 0;
}

}  // namespace vexa::VexaTool
