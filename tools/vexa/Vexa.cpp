#include "tools/vexa/Vexa.h"

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <sstream>

#include "examples/lab/Lab.h"
#include "tools/vexa/VexaPanel.h"
#include "vexalib/config/Confu.h"
#include "vexalib/config/VexaGlob.h"
#include "vexalib/logging/ExeLogu.h"
#include "vexalib/logging/Logu.h"
#include "vexalib/objects/VXObjASC.h"
#include "vexalib/objects/VXObjDes.h"
#include "vexalib/objects/VXObjFile.h"
#include "vexalib/objects/VXObju.h"
#include "vexalib/platform/DateTime.h"
#include "vexalib/platform/FileSys.h"
#include "vexalib/platform/SysUtils.h"
#include "vexalib/platform/System.h"
#include "vexalib/ui/VXStringGrid.h"

namespace vexa::VexaTool {

using namespace vexa::VXObju;
using System::TOwned;

namespace {

// An error of the tool's own: the message is printed after "vexa: ".
class EVexa : public System::Exception {
 public:
  using Exception::Exception;
};

// ---------------------------------------------------------------------------------------
// File kinds

enum class TFileForm { ffVXF, ffASC };

// The extensions the tool knows: ".ASC" is the text form; ".VXF" and the default
// extensions of the lab's document kinds are the binary form.
TFileForm FormOf(const std::string& FileName) {
  const std::string ext = SysUtils::UpperCase(FileSys::ExtractFileExt(FileName));
  if (ext == ".ASC") return TFileForm::ffASC;
  if (ext == ".VXF" || ext == ".MET" || ext == ".SEQ" || ext == ".SMP" || ext == ".CHR") return TFileForm::ffVXF;
  throw EVexa("unknown extension \"" + FileSys::ExtractFileExt(FileName) + "\" of " + FileName +
              " (known: .VXF .MET .SEQ .SMP .CHR for the binary form, .ASC for the text form)");
}

void CheckExists(const std::string& FileName) {
  if (!FileSys::FileExists(FileName)) throw EVexa("file not found: " + FileName);
}

TOwned<Lab::TLabFile> LoadLabFile(const std::string& FileName) {
  FormOf(FileName);
  CheckExists(FileName);
  TOwned<Lab::TLabFile> file(Lab::NewLabFile());
  VXObjFile::LoadFromFile(file.get(), FileName);
  return file;
}

std::string TwoDigits(unsigned v) {
  char b[8];
  std::snprintf(b, sizeof b, "%02u", v % 100u);
  return b;
}

// Days since 1899-12-30 as "YYYY-MM-DD hh:mm:ss"; the number itself when it is no date.
std::string DateTimeText(double Value) {
  if (!(Value > -657434.0 && Value < 2958466.0)) {
    std::ostringstream s;
    s << Value;
    return s.str();
  }
  uint16_t y = 0, mo = 0, d = 0, h = 0, mi = 0, se = 0, ms = 0;
  DateTime::DecodeDateTime(Value, y, mo, d, h, mi, se, ms);
  return std::to_string(y) + "-" + TwoDigits(mo) + "-" + TwoDigits(d) + " " + TwoDigits(h) + ":" + TwoDigits(mi) +
         ":" + TwoDigits(se);
}

// Line ends inside a value shown as "\n" so that an object stays on one line.
std::string OneLine(const std::string& Text) {
  std::string out;
  for (std::size_t i = 0; i < Text.size(); ++i) {
    if (Text[i] == '\r' && i + 1 < Text.size() && Text[i + 1] == '\n') continue;
    if (Text[i] == '\r' || Text[i] == '\n')
      out += "\\n";
    else
      out += Text[i];
  }
  return out;
}

// ---------------------------------------------------------------------------------------
// dump

void DumpObj(TVXObj* X, int Level, std::ostream& Out) {
  std::string line(std::size_t(2 * Level), ' ');
  line += VXRecTyp::VXRecIDToStrStrip(X->GetRecID());
  const std::string caption = X->GetClassCaption();
  const bool known = !caption.empty() && caption != VXRecTyp::VXRecIDToStrStrip(X->GetRecID());
  line += ' ';
  line.append(known ? caption : std::string("(unknown kind)"));
  const int n = X->GetObjDesc() ? X->GetFieldCount() : 0;
  for (int i = 0; i < n; ++i)
    line.append("  ").append(X->GetObjDesc()->GetField(i)->GetName()).append("=").append(OneLine(X->GetFieldUsrValue(i)));
  if (X->GetChildType() == ctDataChild) line += "  [data " + std::to_string(X->GetData()->Size()) + " bytes]";
  if (X->GetFlags() & ofNotSaved) line += "  [not saved]";
  Out << line << "\n";
  for (TVXObj* c : X->GetChildList()) DumpObj(c, Level + 1, Out);
}

int CmdDump(const std::vector<std::string>& A, std::ostream& Out) {
  if (A.size() != 2) throw EVexa("dump needs one file: vexa dump FILE");
  TOwned<Lab::TLabFile> file = LoadLabFile(A[1]);
  for (TVXObj* c : file->GetChildList()) DumpObj(c, 0, Out);
  return 0;
}

// ---------------------------------------------------------------------------------------
// convert

int CmdConvert(const std::vector<std::string>& A, std::ostream& Out) {
  if (A.size() != 3) throw EVexa("convert needs two files: vexa convert IN OUT");
  const TFileForm to = FormOf(A[2]);
  TOwned<Lab::TLabFile> file = LoadLabFile(A[1]);
  VXObjFile::SaveToFile(file.get(), A[2]);
  Out << A[1] << " -> " << A[2] << " (" << (to == TFileForm::ffASC ? "ASC" : "VXF") << ", "
      << FileSys::FileSize(A[2]) << " bytes)\n";
  return 0;
}

// ---------------------------------------------------------------------------------------
// records: the raw records of any VXF file, read without the classes

constexpr int MaxDepth = 1000;

class TRecordLister {
 public:
  TRecordLister(const std::string& Bytes, std::ostream& Out) : B(Bytes), O(Out) {}

  // Lists every record; false with Problem set where the file is malformed.
  bool Run() {
    std::size_t pos = 0;
    while (pos < B.size()) {
      if (B.size() - pos < 8 || I32(pos) == 0) {
        O << "end of records at offset " << pos << " (" << B.size() - pos << " bytes after it not read)\n";
        return true;
      }
      if (!Record(pos, B.size(), 0, pos)) return false;
    }
    O << "end of file at offset " << pos << "\n";
    return true;
  }
  int Count = 0;
  std::string Problem;

 private:
  const std::string& B;
  std::ostream& O;

  int32_t I32(std::size_t At) const {
    uint32_t v = 0;
    for (int k = 0; k < 4; ++k) v |= uint32_t(static_cast<unsigned char>(B[At + std::size_t(k)])) << (8 * k);
    return static_cast<int32_t>(v);
  }
  double F64(std::size_t At) const {
    uint64_t v = 0;
    for (int k = 0; k < 8; ++k) v |= uint64_t(static_cast<unsigned char>(B[At + std::size_t(k)])) << (8 * k);
    double d;
    std::memcpy(&d, &v, sizeof d);
    return d;
  }
  static std::string IDText(int32_t ID) {
    std::string s;
    for (int k = 0; k < 4; ++k) {
      const unsigned char c = static_cast<unsigned char>(uint32_t(ID) >> (8 * k));
      if (c == 0) continue;
      if (c < 32 || c > 126) {
        char b[16];
        std::snprintf(b, sizeof b, "$%08X", uint32_t(ID));
        return b;
      }
      s += char(c);
    }
    return s;
  }
  std::string Hex(std::size_t From, std::size_t Len) const {
    static const char digits[] = "0123456789ABCDEF";
    std::string s;
    for (std::size_t i = 0; i < Len; ++i) {
      const unsigned char c = static_cast<unsigned char>(B[From + i]);
      if (i) s += ' ';
      s += digits[c >> 4];
      s += digits[c & 15];
    }
    return s;
  }
  bool Fail(std::size_t At, const std::string& What) {
    Problem = "record at offset " + std::to_string(At) + ": " + What;
    return false;
  }
  void HexLines(const std::string& Indent, const char* Label, std::size_t From, std::size_t Len, std::size_t Max) {
    const std::size_t shown = Len < Max ? Len : Max;
    for (std::size_t i = 0; i < shown; i += 16) {
      O << Indent << (i == 0 ? Label : "       ") << Hex(From + i, shown - i < 16 ? shown - i : 16) << "\n";
    }
    if (shown < Len) O << Indent << "       ... " << Len - shown << " more bytes\n";
  }

  // The record at At inside [At, End); Next := the offset after it.
  bool Record(std::size_t At, std::size_t End, int Depth, std::size_t& Next) {
    if (Depth > MaxDepth) return Fail(At, "records nested deeper than " + std::to_string(MaxDepth) + " levels");
    if (End - At < 40)
      return Fail(At, "the 40-byte header needs " + std::to_string(40 - (End - At)) + " more bytes than the " +
                          (Depth ? "parent's data part" : "file") + " has");
    const int32_t id = I32(At), recLen = I32(At + 4), dataLen = I32(At + 28), fieldsLen = I32(At + 32);
    const uint32_t flags = static_cast<uint32_t>(I32(At + 8));
    const int32_t options = I32(At + 36);
    ++Count;
    const std::string ind(std::size_t(2 * Depth), ' ');
    char fl[16];
    std::snprintf(fl, sizeof fl, "$%08X", flags);
    O << ind << "@" << At << " " << IDText(id) << "  RecLen=" << recLen << " FieldsLen=" << fieldsLen
      << " DataLen=" << dataLen << " Flags=" << fl << " Options=" << options << "\n";
    O << ind << "  created " << DateTimeText(F64(At + 12)) << ", changed " << DateTimeText(F64(At + 20)) << "\n";
    if (id == 0) return Fail(At, "record ID 0 inside a data part");
    if (fieldsLen < 40) return Fail(At, "FieldsLen " + std::to_string(fieldsLen) + " is below 40");
    if (std::size_t(fieldsLen) > End - At)
      return Fail(At, "FieldsLen " + std::to_string(fieldsLen) + " runs " +
                          std::to_string(std::size_t(fieldsLen) - (End - At)) + " bytes past the end of the " +
                          (Depth ? "parent's data part" : "file"));
    HexLines(ind + "  ", "fields ", At + 40, std::size_t(fieldsLen) - 40, 256);
    if (dataLen < 0) return Fail(At, "DataLen " + std::to_string(dataLen) + " is negative");
    const std::size_t dataAt = At + std::size_t(fieldsLen);
    if (std::size_t(dataLen) > End - dataAt)
      return Fail(At, "DataLen " + std::to_string(dataLen) + " runs " +
                          std::to_string(std::size_t(dataLen) - (End - dataAt)) + " bytes past the end of the " +
                          (Depth ? "parent's data part" : "file"));
    const std::size_t dataEnd = dataAt + std::size_t(dataLen);
    const bool hasChildren = flags & ofHasChildren, dataChild = flags & ofDataChild;
    if (hasChildren && dataChild) {
      O << ind << "  data " << dataLen << " bytes\n";
      HexLines(ind + "  ", "data   ", dataAt, std::size_t(dataLen), 32);
    } else if (hasChildren) {
      std::size_t p = dataAt;
      while (p < dataEnd)
        if (!Record(p, dataEnd, Depth + 1, p)) return false;
    } else if (dataLen > 0) {
      O << ind << "  data part " << dataLen << " bytes (no children flag)\n";
      HexLines(ind + "  ", "data   ", dataAt, std::size_t(dataLen), 32);
    }
    Next = dataEnd;
    return true;
  }
};

int CmdRecords(const std::vector<std::string>& A, std::ostream& Out) {
  if (A.size() != 2) throw EVexa("records needs one file: vexa records FILE");
  CheckExists(A[1]);
  std::ifstream in(A[1], std::ios::binary);
  if (!in) throw EVexa("cannot open " + A[1]);
  const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  if (in.bad()) throw EVexa("cannot read " + A[1]);
  Out << A[1] << ": " << bytes.size() << " bytes\n";
  TRecordLister lister(bytes, Out);
  const bool ok = lister.Run();
  Out << lister.Count << " records\n";
  if (!ok) throw EVexa("malformed VXF file " + A[1] + ": " + lister.Problem);
  return 0;
}

// ---------------------------------------------------------------------------------------
// browse

// Opens the browse window of Obj (through its file object), sizes its columns to their
// contents and the window to the grid, and saves the window as the PNG file Png. The
// window is closed afterwards.
void RenderBrowse(TVXObj* Obj, const std::string& Png) {
  auto* file = dynamic_cast<Lab::TLabFile*>(Obj->GetRootObj());
  if (!file) throw EVexa("not an object of a lab file");
  Obj->Browse();
  TOwned<Forms::TForm> form(file->BrowseForms().back());
  VXStringGrid::TVXStringGrid* grid = VXStringGrid::FindBrowseGrid(form.get());
  grid->SetAutoSizeBrowseCols(true);
  grid->SetAutoSizeForm(true);
  form->SaveAsPNG(Png);
}

int CmdBrowse(const std::vector<std::string>& A, std::ostream& Out) {
  if (A.size() != 3) throw EVexa("browse takes a file and an image: vexa browse FILE OUT.png");
  TOwned<Lab::TLabFile> file = LoadLabFile(A[1]);
  RenderBrowse(file.get(), A[2]);
  Out << "vexa browse: the browse window of " << A[1] << " is in " << A[2] << "\n";
  return 0;
}

// ---------------------------------------------------------------------------------------
// demo

struct TDemoFile {
  const char* Title;
  std::string Vxf, Asc;
  TOwned<Lab::TLabFile> Built, FromVxf, FromAsc;
};

int CountKind(TVXObj* X, TVXRecID ID) {
  int n = 0;
  for (TVXObj* c : X->GetChildList()) n += (c->GetRecID() == ID) + CountKind(c, ID);
  return n;
}

// The demo runs as the lab application installed in its directory: the program's files
// (configuration, execution log) live beside a program file DIR/vexa-lab. Everything is
// put back when the demo ends, also on errors.
class TDemoInstall {
 public:
  explicit TDemoInstall(const std::string& Dir)
      : FOldModule(FileSys::GetModuleFileName()), FIni(FileSys::IncludeTrailingPathDelimiter(Dir) + "vexa-lab.INI") {
    FileSys::SetModuleFileName(FileSys::IncludeTrailingPathDelimiter(Dir) + "vexa-lab");
    VexaGlob::VexaGlobStart();
    Logu::LogRegister();
    Confu::ConfigInit(FIni);
    VexaGlob::VexaConfigReadWrite(0);  // reads the settings and makes the data directories
    ExeLogu::ExeLogStart();
    if (ExeLogu::ExeLog) FLogFile = ExeLogu::ExeLog->FileName();
  }
  ~TDemoInstall() {
    if (!FDone) Stop();
  }
  TDemoInstall(const TDemoInstall&) = delete;
  TDemoInstall& operator=(const TDemoInstall&) = delete;

  void Log(const std::string& Line) {
    if (ExeLogu::ExeLog) ExeLogu::ExeLog->Log(Line);
  }
  // Writes the settings back, closes the execution log and the configuration.
  void Stop() {
    FDone = true;
    ExeLogu::ExeLogStop();
    try {
      VexaGlob::VexaConfigReadWrite(1);
      Confu::ConfigDone();
    } catch (...) {
      Restore();
      throw;
    }
    Restore();
  }
  const std::string& IniFile() const noexcept { return FIni; }
  const std::string& LogFile() const noexcept { return FLogFile; }

 private:
  void Restore() noexcept {
    Confu::ConfuStop();
    Logu::LoguStop();
    VexaGlob::VexaGlobStop();
    FileSys::SetModuleFileName(FOldModule);
  }
  std::string FOldModule, FIni, FLogFile;
  bool FDone = false;
};

int CmdDemo(const std::vector<std::string>& A, std::ostream& Out, std::ostream& Err) {
  if (A.size() > 2) throw EVexa("demo takes at most one directory: vexa demo [DIR]");
  const std::string dir = FileSys::ExpandFileName(A.size() == 2 ? A[1] : std::string("vexa-demo"));
  const std::string methods = FileSys::IncludeTrailingPathDelimiter(dir) + "Methods";
  if (!FileSys::ForceDirectories(methods)) throw EVexa("cannot create the directory " + methods);
  Out << "vexa demo: a small lab data set in " << dir << "\n";
  TDemoInstall install(dir);
  install.Log("vexa demo started in " + dir);

  TDemoFile files[2];
  files[0].Title = "method";
  files[0].Vxf = FileSys::IncludeTrailingPathDelimiter(methods) + "GradientA.MET";
  files[1].Title = "sequence";
  files[1].Vxf = FileSys::IncludeTrailingPathDelimiter(dir) + "run1.SEQ";
  const Lab::TDemoSize size;

  Out << "1. build\n";
  for (auto& f : files) {
    f.Asc = FileSys::ChangeFileExt(f.Vxf, ".ASC");
    f.Built.reset(Lab::NewLabFile());
    if (&f == &files[0])
      Lab::BuildDemoMethod(f.Built.get(), size);
    else
      Lab::BuildDemoSequence(f.Built.get(), size);
  }
  TVXObj* method = files[0].Built->GetChild(0);
  Out << "   method \"" << method->GetRecName() << "\" with " << method->GetChildCount()
      << " gradient steps (entered out of order, kept sorted by time:";
  for (TVXObj* s : method->GetChildList()) Out << " " << dynamic_cast<Lab::TMethodStep*>(s)->FStepTime;
  Out << " min)\n";
  TVXObj* seq = files[1].Built->GetChild(0);
  Out << "   sequence \"" << seq->GetRecName() << "\" with " << CountKind(seq, Lab::SMPRecID) << " samples, "
      << CountKind(seq, Lab::CHRRecID) << " chromatograms of " << size.ChromPoints
      << " points and a run status (not saved)\n";

  Out << "2. save as VXF\n";
  for (auto& f : files) {
    VXObjFile::SaveToFile(f.Built.get(), f.Vxf);
    install.Log(std::string("saved the ") + f.Title + " as " + f.Vxf);
    Out << "   " << f.Title << ": " << f.Vxf << " (" << FileSys::FileSize(f.Vxf) << " bytes)\n";
  }
  Out << "3. export as ASC\n";
  for (auto& f : files) {
    VXObjFile::SaveToFile(f.Built.get(), f.Asc);
    install.Log(std::string("exported the ") + f.Title + " as " + f.Asc);
    Out << "   " << f.Title << ": " << f.Asc << " (" << FileSys::FileSize(f.Asc) << " bytes)\n";
  }
  Out << "4. read both back and compare with what was saved\n";
  bool allSame = true;
  for (auto& f : files) {
    f.FromVxf = LoadLabFile(f.Vxf);
    f.FromAsc = LoadLabFile(f.Asc);
    for (auto [form, loaded] : {std::pair{"VXF", f.FromVxf.get()}, std::pair{"ASC", f.FromAsc.get()}}) {
      std::string diff;
      const bool same = Lab::SameTree(f.Built.get(), loaded, diff);
      Out << "   " << f.Title << " " << form << ": " << (same ? "equal" : "DIFFERENT: " + diff) << "\n";
      install.Log(std::string("read back the ") + f.Title + " " + form + ": " + (same ? "equal" : "DIFFERENT: " + diff));
      allSame = allSame && same;
    }
  }

  Out << "5. find objects by path through the keeper of open files\n";
  TVXFKeeper* keeper = VXFKeeper();
  for (auto& f : files) keeper->CheckIn(f.FromVxf.get());
  bool found = true;
  for (const char* path : {"/run1/SMP:Standard 2", "/GradientA/MET:"}) {
    TVXObj* obj = nullptr;
    const bool ok = files[1].FromVxf->FindByVXObjPath(path, 0, obj) && obj;
    Out << "   " << path << " -> " << (ok ? obj->GetClassCaption() + " \"" + obj->GetRecName() + "\"" : "not found")
        << "\n";
    found = found && ok;
  }
  for (auto& f : files) keeper->CheckOut(f.FromVxf.get());

  Out << "6. browse the sequence\n";
  const std::string png = FileSys::IncludeTrailingPathDelimiter(dir) + "browse-samples.png";
  RenderBrowse(files[1].FromVxf->GetChild(0), png);
  install.Log("rendered the browse window of the samples to " + png);
  Out << "   the browse window of its samples: " << png << "\n";
  DemoEditForms(files[1].FromVxf->GetChild(0), dir, Out);
  const std::string panel = FileSys::IncludeTrailingPathDelimiter(dir) + "instrument-panel.png";
  RenderPanel(panel);
  install.Log("rendered the instrument panel to " + panel);
  Out << "   the instrument panel: " << panel << "\n";

  Out << "7. print the samples through the sample report, and the sequence\n";
  const std::string pdf = FileSys::IncludeTrailingPathDelimiter(dir) + "samples.pdf";
  const int pages = PrintSampleReport(files[1].FromVxf->GetChild(0), dir, pdf);
  install.Log("printed the samples to " + pdf);
  Out << "   the sample report: " << pdf << " (" << pages << (pages == 1 ? " page" : " pages") << ")\n";

  const std::string seqPdf = FileSys::IncludeTrailingPathDelimiter(dir) + "sequence.pdf";
  const int seqPages = PrintObject(files[1].FromVxf->GetChild(0), Lab::LabReportDir(dir), seqPdf);
  install.Log("printed the sequence to " + seqPdf);
  Out << "   the sequence: " << seqPdf << " (" << seqPages << (seqPages == 1 ? " page" : " pages")
      << ", its layout in " << Lab::LabReportDir(dir) << ")\n";

  Out << "8. configuration and execution log of the application\n";
  install.Log(allSame && found ? "vexa demo: all files read back equal" : "vexa demo: files differ");
  install.Stop();
  Out << "   configuration: " << install.IniFile() << " (" << FileSys::FileSize(install.IniFile()) << " bytes)\n";
  if (!install.LogFile().empty())
    Out << "   execution log: " << install.LogFile() << " (" << FileSys::FileSize(install.LogFile()) << " bytes)\n";
  else
    Out << "   execution log: could not be opened\n";

  if (!allSame || !found) {
    Err << "vexa: demo: the files read back differ from what was saved\n";
    return 1;
  }
  Out << "done: the files read back equal what was saved. Try:\n"
      << "   vexa dump " << files[1].Vxf << "\n"
      << "   vexa records " << files[0].Vxf << "\n";
  return 0;
}

}  // namespace

std::string UsageText() {
  return "usage: vexa COMMAND ...\n"
         "  vexa dump FILE          the object tree of a VXF or ASC file\n"
         "  vexa convert IN OUT     convert between VXF and ASC (chosen by the extensions)\n"
         "  vexa records FILE       the raw records of any VXF file\n"
         "  vexa browse FILE OUT.png  the browse window of the file's root object as a PNG image\n"
         "  vexa edit FILE PATH OUT.png  the edit form of the object at an object path as a PNG image\n"
         "  vexa panel OUT.png      the lab application's instrument panel as a PNG image\n"
         "  vexa report LAYOUT.dfm DATA.csv OUT.pdf [--png DIR]  a report layout filled from a CSV file, as PDF\n"
         "                          (and each page as PNG)\n"
         "  vexa print FILE OUT.pdf  the file's root object printed as PDF (its layout in RepFrm beside the file)\n"
         "  vexa demo [DIR]         build, save, export, read back, browse, edit and print a lab data set\n"
         "                          (default ./vexa-demo)\n"
         "  vexa palette            the library's palette pages and their components\n"
         "extensions: .ASC is the text form; .VXF .MET .SEQ .SMP .CHR the binary form\n";
}

int RunVexa(const std::vector<std::string>& Args, std::ostream& Out, std::ostream& Err) {
  if (Args.empty()) {
    Err << UsageText();
    return 2;
  }
  const std::string& cmd = Args[0];
  if (cmd != "dump" && cmd != "convert" && cmd != "records" && cmd != "browse" && cmd != "edit" &&
      cmd != "panel" && cmd != "report" && cmd != "print" && cmd != "demo" &&
      cmd != "palette") {
    Err << "vexa: unknown command \"" << cmd << "\"\n" << UsageText();
    return 2;
  }
  try {
    Lab::RegisterLabClasses();
    VXObjASC::InstallAscForm();
    if (cmd == "dump") return CmdDump(Args, Out);
    if (cmd == "convert") return CmdConvert(Args, Out);
    if (cmd == "records") return CmdRecords(Args, Out);
    if (cmd == "browse") return CmdBrowse(Args, Out);
    if (cmd == "edit") return CmdEdit(Args, Out);
    if (cmd == "panel") return CmdPanel(Args, Out);
    if (cmd == "report") return RunReport(Args, Out);
    if (cmd == "print") return CmdPrint(Args, Out);
    if (cmd == "palette") return CmdPalette(Out);
    return CmdDemo(Args, Out, Err);
  } catch (const std::exception& E) {
    Out.flush();
    Err << "vexa: " << E.what() << "\n";
    return 1;
  }
}

}  // namespace vexa::VexaTool
