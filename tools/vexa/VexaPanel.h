// VexaPanel: the instrument panel of the lab application in the vexa tool: "vexa panel
// OUT.png" and the demo's rendering of it.
#pragma once

#include <ostream>
#include <string>
#include <vector>

namespace vexa::VexaTool {

// Reads the instrument panel from its form file and saves it as the PNG file Png.
void RenderPanel(const std::string& Png);
// vexa panel OUT.png
int CmdPanel(const std::vector<std::string>& A, std::ostream& Out);

}  // namespace vexa::VexaTool
