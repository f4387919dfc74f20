// Vexa: the command-line tool of the lab application. It dumps, converts and lists the
// raw records of object files and builds the demo data set. RunVexa takes the arguments
// after the program name and writes to Out and Err; the executable only forwards to it.
//
// Exit codes: 0 done, 1 an error (its message on Err after "vexa: "), 2 a usage error.
#pragma once

#include <ostream>
#include <string>
#include <vector>

namespace vexa::VXObju {
class TVXObj;
}

namespace vexa::VexaTool {

int RunVexa(const std::vector<std::string>& Args, std::ostream& Out, std::ostream& Err);

// "vexa palette": the palette pages and their components, one page a line.
int CmdPalette(std::ostream& Out);

// The usage text printed for a missing or unknown command.
std::string UsageText();

// Edit forms (VexaEdit.cpp). "vexa edit FILE PATH OUT.png": the edit form of the object at
// an object path, as a PNG image.
int CmdEdit(const std::vector<std::string>& Args, std::ostream& Out);
// Opens the edit form of Obj (an object of a lab file), saves it as the PNG file Png and
// closes it.
void RenderEditForm(VXObju::TVXObj* Obj, const std::string& Png);
// The live sample form bound to the sample at SamplePath, saved as the PNG file Png.
void RenderLiveSample(const std::string& SamplePath, const std::string& Png);
// The demo's edit-sample.png and live-sample.png in Dir, of the last sample of Sequence.
void DemoEditForms(VXObju::TVXObj* Sequence, const std::string& Dir, std::ostream& Out);

}  // namespace vexa::VexaTool
