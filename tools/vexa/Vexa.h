// Vexa: the command-line tool of the lab application. It dumps, converts and lists the
// raw records of object files and builds the demo data set. RunVexa takes the arguments
// after the program name and writes to Out and Err; the executable only forwards to it.
//
// Exit codes: 0 done, 1 an error (its message on Err after "vexa: "), 2 a usage error.
#pragma once

#include <ostream>
#include <string>
#include <vector>

namespace vexa::VexaTool {

int RunVexa(const std::vector<std::string>& Args, std::ostream& Out, std::ostream& Err);

// "vexa palette": the palette pages and their components, one page a line.
int CmdPalette(std::ostream& Out);

// The usage text printed for a missing or unknown command.
std::string UsageText();

}  // namespace vexa::VexaTool
