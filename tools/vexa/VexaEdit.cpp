// VexaEdit: the edit forms of the vexa tool — "vexa edit FILE PATH OUT.png" renders the
// edit form of the object at an object path, and the demo renders the edit form and the
// live form of one of its samples.
#include <ostream>
#include <string>
#include <vector>

#include "examples/lab/Lab.h"
#include "examples/lab/LabForms.h"
#include "tools/vexa/Vexa.h"
#include "vexalib/objects/VXObjFile.h"
#include "vexalib/objects/VXObju.h"
#include "vexalib/platform/FileSys.h"
#include "vexalib/platform/Messages.h"
#include "vexalib/platform/SysUtils.h"

namespace vexa::VexaTool {

using System::TOwned;
using VXObju::TVXObj;

namespace {

VX_EXCEPTION(EVexaEdit, System::Exception);

// Keeps a file in the keeper of open files for a scope, so that paths starting with "/"
// find it.
class TKept {
 public:
  explicit TKept(TVXObj* AFile) : FFile(AFile) { VXObju::VXFKeeper()->CheckIn(FFile); }
  ~TKept() { VXObju::VXFKeeper()->CheckOut(FFile); }
  TKept(const TKept&) = delete;
  TKept& operator=(const TKept&) = delete;

 private:
  TVXObj* FFile;
};

// The sample the demo shows: the last of the sequence.
TVXObj* LastSample(TVXObj* Sequence) {
  TVXObj* last = nullptr;
  for (TVXObj* c : Sequence->GetChildList())
    if (c->GetRecID() == Lab::SMPRecID) last = c;
  return last;
}

}  // namespace

void RenderEditForm(TVXObj* Obj, const std::string& Png) {
  auto* file = dynamic_cast<Lab::TLabFile*>(Obj->GetRootObj());
  if (!file) throw EVexaEdit("not an object of a lab file");
  file->EditObj(Obj, false);
  TOwned<Forms::TForm> form(file->EditForms().back());
  form->SaveAsPNG(Png);
}

void RenderLiveSample(const std::string& SamplePath, const std::string& Png) {
  TOwned<LabForms::TLiveSampleForm> form(LabForms::CreateLiveSampleForm());
  form->BindTo(SamplePath);
  form->Show();
  form->SaveAsPNG(Png);
}

int CmdEdit(const std::vector<std::string>& A, std::ostream& Out) {
  if (A.size() != 4) throw EVexaEdit("edit takes a file, an object path and an image: vexa edit FILE PATH OUT.png");
  if (!FileSys::FileExists(A[1])) throw EVexaEdit("file not found: " + A[1]);
  TOwned<Lab::TLabFile> file(VXObjFile::CreateFromFile<Lab::TLabFile>(A[1]));
  TKept kept(file.get());
  TVXObj* obj = nullptr;
  if (!file->FindByVXObjPath(A[2], 0, obj) || !obj) throw EVexaEdit("no object at " + A[2] + " in " + A[1]);
  RenderEditForm(obj, A[3]);
  Messages::Application()->ProcessMessages();
  Out << "vexa edit: the edit form of the " << obj->GetClassCaption() << " at " << A[2] << " is in " << A[3] << "\n";
  return 0;
}

void DemoEditForms(TVXObj* Sequence, const std::string& Dir, std::ostream& Out) {
  TVXObj* sample = LastSample(Sequence);
  if (!sample) throw EVexaEdit("the demo sequence has no sample");
  const std::string edit = FileSys::IncludeTrailingPathDelimiter(Dir) + "edit-sample.png";
  RenderEditForm(sample, edit);
  Out << "   the edit form of sample \"" << sample->GetRecName() << "\": " << edit << "\n";
  TVXObj* file = sample->GetRootObj();
  TKept kept(file);
  const std::string base = FileSys::ChangeFileExt(FileSys::ExtractFileName(file->GetFileName()), "");
  const std::string live = FileSys::IncludeTrailingPathDelimiter(Dir) + "live-sample.png";
  RenderLiveSample("/" + base + "/SMP:" + sample->GetRecName(), live);
  Out << "   its live values (bound controls): " << live << "\n";
  Messages::Application()->ProcessMessages();
}

}  // namespace vexa::VexaTool
