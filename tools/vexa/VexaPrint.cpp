// VexaPrint: vexa print, an object of a lab file printed through its print object, and the
// sequence page of vexa demo.
#include <ostream>
#include <string>
#include <vector>

#include "examples/lab/Lab.h"
#include "tools/vexa/Vexa.h"
#include "vexalib/objects/VXObjFile.h"
#include "vexalib/platform/FileSys.h"
#include "vexalib/platform/ScopeExit.h"
#include "vexalib/ui/VXObjPrn.h"

namespace vexa::VexaTool {

using System::TOwned;
using VXObju::TVXObj;

namespace {

// A print command that cannot run: the message is printed after "vexa: ".
VX_EXCEPTION(EVexaPrint, System::Exception);

}  // namespace

int PrintObject(TVXObj* Obj, const std::string& RepDir, const std::string& PdfFile, bool* Generated) {
  const std::string oldDir = VXObju::RepFrmDir;
  VXObju::RepFrmDir = FileSys::ExcludeTrailingPathDelimiter(FileSys::ExpandFileName(RepDir));
  System::TScopeExit restore([&] { VXObju::RepFrmDir = oldDir; });
  TOwned<VXObjPrn::TVXObjPrn> prn(VXObjPrn::TVXObjPrn::Create(Obj, Obj));
  const bool generate = !FileSys::FileExists(VXObjFile::GetReportFileName(Obj));
  if (Generated) *Generated = generate;
  if (generate) {
    // The first print of a kind saves the generated layout; every print reads the file.
    prn->ReportFormCreate();
    prn->ReportFormDestroy();
  }
  prn->ReportFormCreate();
  prn->DataLoad();
  return WriteReport(prn->Report(), PdfFile, "");
}

int CmdPrint(const std::vector<std::string>& A, std::ostream& Out) {
  if (A.size() != 3) throw EVexaPrint("print takes a file and a PDF file: vexa print FILE OUT.pdf");
  if (!FileSys::FileExists(A[1])) throw EVexaPrint("file not found: " + A[1]);
  TOwned<Lab::TLabFile> file(Lab::NewLabFile());
  VXObjFile::LoadFromFile(file.get(), A[1]);
  if (file->GetChildCount() == 0) throw EVexaPrint("nothing to print: " + A[1] + " holds no object");
  TVXObj* root = file->GetChild(0);
  const std::string repDir = Lab::LabReportDir(FileSys::ExtractFilePath(FileSys::ExpandFileName(A[1])));
  bool generated = false;
  const int pages = PrintObject(root, repDir, A[2], &generated);
  Out << A[2] << ": " << root->GetClassCaption() << " \"" << root->GetRecName() << "\", " << pages
      << (pages == 1 ? " page" : " pages") << (generated ? ", through a new layout in " : ", through the layout in ")
      << FileSys::IncludeTrailingPathDelimiter(repDir) << VXRecTyp::VXRecIDToStrStrip(root->GetRecID())
      << "Rep.dfm\n";
  return 0;
}

}  // namespace vexa::VexaTool
