// Vexa: the command-line tool of the lab application. It dumps, converts and lists the
// raw records of object files, renders browse and edit forms, fills report layouts from
// CSV files, prints objects and builds the demo data set. RunVexa takes the arguments
// after the program name and writes to Out and Err; the executable only forwards to it.
//
// Exit codes: 0 done, 1 an error (its message on Err after "vexa: "), 2 a usage error.
#pragma once

#include <ostream>
#include <string>
#include <vector>

#include "vexalib/objects/VXObju.h"
#include "vexalib/platform/System.h"
#include "vexalib/report/AlRep.h"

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

// ---------------------------------------------------------------------------------------
// vexa report (VexaReport.cpp)

// A malformed CSV text or report command.
VX_EXCEPTION(ECsvError, System::Exception);

// A CSV text: the names of its header row and its records, each as long as the header.
struct TCsvTable {
  std::vector<std::string> Names;
  std::vector<std::vector<std::string>> Rows;
};
// Reads RFC 4180 text; raises ECsvError naming the line or record of a stray quote, an
// unclosed quoted field or a record longer than the header, and for text without a header.
TCsvTable ReadCsv(const std::string& Text);
// The report's data fields get the table's columns (by header name), earlier values gone.
void FillReport(AlRep::TAlReport* Report, const TCsvTable& Table);
// Builds the report's pages and prints them to PdfFile; with PngDir each page also as
// "page-001.png" ... at 100% zoom. Returns the number of pages.
int WriteReport(AlRep::TAlReport* Report, const std::string& PdfFile, const std::string& PngDir);
// vexa report LAYOUT.dfm DATA.csv OUT.pdf [--png DIR] (Args[0] is "report").
int RunReport(const std::vector<std::string>& Args, std::ostream& Out);
// The sample report layout (examples/lab/reports/SMPRep.dfm) as the tool carries it.
const std::string& SampleLayoutText();
// Writes the sample layout to DIR/RepFrm/SMPRep.dfm, prints the samples of Sequence
// through it to PdfFile and returns the number of pages.
int PrintSampleReport(VXObju::TVXObj* Sequence, const std::string& Dir, const std::string& PdfFile);

// ---------------------------------------------------------------------------------------
// vexa print (VexaPrint.cpp)

// Prints Obj through its print object (VXObjPrn) to PdfFile with the layout file of its
// kind in RepDir: the first print of a kind generates the layout from the print flags and
// saves it, every print reads the saved file. Generated (when given) tells whether the
// layout was made now. Returns the number of pages.
int PrintObject(VXObju::TVXObj* Obj, const std::string& RepDir, const std::string& PdfFile,
                bool* Generated = nullptr);
// vexa print FILE OUT.pdf: the file's root object (its first object), the layouts in the
// data set's report directory beside the file (Lab::LabReportDir).
int CmdPrint(const std::vector<std::string>& Args, std::ostream& Out);

}  // namespace vexa::VexaTool
