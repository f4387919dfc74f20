// AlRep: reading report layouts from form files.
#include "vexalib/report/AlRep.h"

#include "vexalib/platform/FileSys.h"
#include "vexalib/platform/Filer.h"
#include "vexalib/platform/Interaction.h"

namespace vexa::AlRep {

// On a missing or unreadable file both results stay null. Once a form is read it passes to the
// caller, who must free it even when the result is false because the form holds no TAlReport.
bool LoadReport(const std::string& FileName, TAlReport*& Report, Forms::TForm*& Form) {
  Report = nullptr;
  Form = nullptr;
  if (!FileSys::FileExists(FileName)) return false;
  Forms::RegisterFormClasses();
  Forms::TForm* Read = nullptr;
  try {
    Classes::TComponent* Root = Classes::ReadComponentFile(FileName, nullptr, nullptr);
    Read = dynamic_cast<Forms::TForm*>(Root);
    if (!Read) {
      // Nothing else refers to Root once the exception leaves.
      System::FreeObject(Root);
      throw Classes::EFilerError(FileName + " holds no form");
    }
  } catch (const std::exception& E) {
    Interaction::MessageBox(E.what(), "Error", Interaction::MB_OK | Interaction::MB_ICONERROR);
    return false;
  }
  Form = Read;
  // With several reports on the form the last one wins.
  for (int I = 0; I < Read->ComponentCount(); ++I)
    if (auto* R = dynamic_cast<TAlReport*>(Read->Components(I))) Report = R;
  return Report != nullptr;
}

}  // namespace vexa::AlRep
