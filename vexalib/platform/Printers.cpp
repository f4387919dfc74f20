#include "vexalib/platform/Printers.h"

#include <cairo-pdf.h>
#include <cairo.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <vector>

#include "vexalib/platform/FileSys.h"
#include "vexalib/platform/OsError.h"
#include "vexalib/platform/SysUtils.h"

extern char** environ;

namespace vexa::Printers {

using Graphics::TCanvas;
using System::TOwned;

namespace {

// The file a PDF surface writes to, and the error of the first write that failed.
struct TSink {
  std::FILE* File = nullptr;
  int Errno = 0;
};

// Paper sizes in millimetres (portrait).
struct TPaper {
  double WidthMm;
  double HeightMm;
};
constexpr TPaper Papers[] = {{210.0, 297.0}, {215.9, 279.4}, {148.0, 210.0}, {215.9, 355.6}};

int32_t MmToDots(double Mm, int32_t Dpi) noexcept { return static_cast<int32_t>(std::lround(Mm * Dpi / 25.4)); }

cairo_status_t WriteJob(void* Closure, const unsigned char* Data, unsigned int Length) {
  auto* Sink = static_cast<TSink*>(Closure);
  if (std::fwrite(Data, 1, Length, Sink->File) != Length) {
    if (Sink->Errno == 0) Sink->Errno = errno ? errno : EIO;
    return CAIRO_STATUS_WRITE_ERROR;
  }
  return CAIRO_STATUS_SUCCESS;
}

std::string ErrnoText(int Errno) { return OsError::SysErrorMessage(OsError::FromErrno(Errno)); }

// The directory for files handed to a print queue.
std::string SpoolDirectory() {
  const char* Dir = std::getenv("TMPDIR");
  return Dir && *Dir ? Dir : "/tmp";
}

// What a program that was run without a shell said and how it ended.
struct TRunResult {
  bool Started = false;
  int StartErrno = 0;
  bool Exited = false;
  int ExitStatus = -1;
  std::string Output;  // what it wrote to the captured stream
};

int OpenDevNull(int Flags) {
  for (;;) {
    const int Fd = ::open("/dev/null", Flags | O_CLOEXEC);
    if (Fd >= 0 || errno != EINTR) return Fd;
  }
}

// Runs Args[0] (found on PATH) with standard input from /dev/null; captures standard
// output (CaptureFd 1) or standard error (2) and sends the other to /dev/null.
TRunResult Run(const std::vector<std::string>& Args, int CaptureFd) {
  TRunResult R;
  int Pipe[2];
  if (::pipe2(Pipe, O_CLOEXEC) != 0) {
    R.StartErrno = errno;
    return R;
  }
  const int Null = OpenDevNull(O_RDWR);
  posix_spawn_file_actions_t Actions;
  posix_spawn_file_actions_init(&Actions);
  if (Null >= 0) {
    posix_spawn_file_actions_adddup2(&Actions, Null, 0);
    posix_spawn_file_actions_adddup2(&Actions, Null, CaptureFd == 1 ? 2 : 1);
  }
  posix_spawn_file_actions_adddup2(&Actions, Pipe[1], CaptureFd);
  std::vector<char*> Argv;
  for (const std::string& A : Args) Argv.push_back(const_cast<char*>(A.c_str()));
  Argv.push_back(nullptr);
  pid_t Pid = 0;
  const int Rc = ::posix_spawnp(&Pid, Argv[0], &Actions, nullptr, Argv.data(), environ);
  posix_spawn_file_actions_destroy(&Actions);
  ::close(Pipe[1]);
  if (Null >= 0) ::close(Null);
  if (Rc != 0) {
    ::close(Pipe[0]);
    R.StartErrno = Rc;
    return R;
  }
  R.Started = true;
  char Buf[4096];
  for (;;) {
    const ssize_t N = ::read(Pipe[0], Buf, sizeof Buf);
    if (N > 0) {
      if (R.Output.size() < 1 << 20) R.Output.append(Buf, static_cast<std::size_t>(N));
    } else if (N == 0 || errno != EINTR) {
      break;
    }
  }
  ::close(Pipe[0]);
  int Status = 0;
  while (::waitpid(Pid, &Status, 0) < 0) {
    if (errno != EINTR) return R;
  }
  if (WIFEXITED(Status)) {
    R.Exited = true;
    R.ExitStatus = WEXITSTATUS(Status);
  }
  return R;
}

std::string FirstLine(const std::string& S) {
  const std::string T = SysUtils::Trim(S);
  return T.substr(0, T.find_first_of("\r\n"));
}

}  // namespace

// One job being printed: the PDF surface and the file it writes.
struct TPrinter::TJob {
  TSink Sink;
  cairo_surface_t* Surface = nullptr;
  std::string JobFile;     // the file being written
  std::string TargetFile;  // where it goes when done; empty for a queue
};

// ---------------------------------------------------------------------------------------
// TPrinter

TPrinter::TPrinter() : FCanvas(TCanvas::Create()) { FCanvas->SetPixelsPerInch(FYDPI); }

TPrinter::~TPrinter() { DropJob(); }

void TPrinter::BeforeDestruction() {
  DropJob();
  inherited::BeforeDestruction();
}

void TPrinter::CheckNotPrinting() const {
  if (FJob) throw EPrinter("Printing in progress");
}

void TPrinter::CheckPrinting() const {
  if (!FJob) throw EPrinter("Printer is not currently printing");
}

int32_t TPrinter::PageWidth() const noexcept {
  const TPaper& P = Papers[FPaperSize];
  return MmToDots(FOrientation == poPortrait ? P.WidthMm : P.HeightMm, FXDPI);
}

int32_t TPrinter::PageHeight() const noexcept {
  const TPaper& P = Papers[FPaperSize];
  return MmToDots(FOrientation == poPortrait ? P.HeightMm : P.WidthMm, FYDPI);
}

void TPrinter::SetOrientation(TPrinterOrientation Value) {
  CheckNotPrinting();
  FOrientation = Value;
}

void TPrinter::SetPaperSize(TPaperSize Value) {
  CheckNotPrinting();
  FPaperSize = Value;
}

void TPrinter::SetResolution(int32_t AXDPI, int32_t AYDPI) {
  CheckNotPrinting();
  if (AXDPI < 1 || AYDPI < 1) throw EPrinter("Invalid printer resolution");
  FXDPI = AXDPI;
  FYDPI = AYDPI;
  FCanvas->SetPixelsPerInch(FYDPI);
}

void TPrinter::SetTitle(const std::string& Value) {
  CheckNotPrinting();
  FTitle = Value;
}

void TPrinter::SetCopies(int32_t Value) {
  CheckNotPrinting();
  FCopies = Value < 1 ? 1 : Value;
}

void TPrinter::SetQueue(const std::string& Value) {
  CheckNotPrinting();
  FQueue = Value;
}

void TPrinter::SetFileName(const std::string& Value) {
  CheckNotPrinting();
  FFileName = Value;
}

std::string TPrinter::OutputFileName() const {
  if (!FFileName.empty()) return FileSys::ToOsPath(FFileName);
  std::string Name = FTitle.empty() ? std::string("document") : FTitle;
  for (char& C : Name)
    if (C == '/' || C == '\0') C = '_';
  return FileSys::IncludeTrailingPathDelimiter(FileSys::GetCurrentDir()) + Name + ".pdf";
}

void TPrinter::BeginDoc() {
  CheckNotPrinting();
  auto Job = std::make_unique<TJob>();
  std::string Template;
  int Fd;
  if (FQueue.empty()) {
    Job->TargetFile = OutputFileName();
    Template = Job->TargetFile + ".XXXXXX";
    Fd = ::mkostemp(Template.data(), O_CLOEXEC);
    if (Fd >= 0) {
      // The finished file gets the permissions of any file the user makes.
      const mode_t Mask = ::umask(0);
      ::umask(Mask);
      ::fchmod(Fd, 0666 & ~Mask);
    }
  } else {
    Template = SpoolDirectory() + "/vexa-print-XXXXXX.pdf";
    Fd = ::mkostemps(Template.data(), 4, O_CLOEXEC);
  }
  if (Fd < 0) {
    const int E = errno;
    throw EPrinter("Cannot create the print file \"" + (Job->TargetFile.empty() ? Template : Job->TargetFile) +
                   "\": " + ErrnoText(E));
  }
  Job->JobFile = Template;
  Job->Sink.File = ::fdopen(Fd, "wb");
  if (!Job->Sink.File) {
    const int E = errno;
    ::close(Fd);
    ::unlink(Job->JobFile.c_str());
    throw EPrinter("Cannot create the print file \"" + Job->JobFile + "\": " + ErrnoText(E));
  }

  // The page in points: its size in dots at the resolution.
  const double WidthPt = PageWidth() * 72.0 / FXDPI;
  const double HeightPt = PageHeight() * 72.0 / FYDPI;
  Job->Surface = cairo_pdf_surface_create_for_stream(&WriteJob, &Job->Sink, WidthPt, HeightPt);
  FJob = std::move(Job);
  if (cairo_surface_status(FJob->Surface) != CAIRO_STATUS_SUCCESS) {
    const std::string Why = cairo_status_to_string(cairo_surface_status(FJob->Surface));
    DropJob();
    throw EPrinter("Cannot start the print job: " + Why);
  }
  const std::string Title = Graphics::TextToUtf8(FTitle);
  if (!Title.empty()) cairo_pdf_surface_set_metadata(FJob->Surface, CAIRO_PDF_METADATA_TITLE, Title.c_str());
  cairo_pdf_surface_set_metadata(FJob->Surface, CAIRO_PDF_METADATA_CREATOR, "vexalib");

  cairo_t* Cr = cairo_create(FJob->Surface);
  cairo_scale(Cr, 72.0 / FXDPI, 72.0 / FYDPI);
  FCanvas->SetPixelsPerInch(FYDPI);
  FCanvas->SetHandle(Cr);
  cairo_destroy(Cr);
  // cairo's own page bounds are whole points; the page is whole dots.
  FCanvas->SetClipRect(Graphics::Rect(0, 0, PageWidth(), PageHeight()));
  FAborted = false;
  FPageNumber = 1;
}

void TPrinter::NewPage() {
  CheckPrinting();
  cairo_show_page(FCanvas->Handle());
  ++FPageNumber;
}

void TPrinter::EndDoc() {
  CheckPrinting();
  // Every page is shown explicitly, so a blank last page is a page too.
  cairo_show_page(FCanvas->Handle());
  FCanvas->SetHandle(nullptr);
  std::unique_ptr<TJob> Job = std::move(FJob);
  FPageNumber = 0;
  cairo_surface_finish(Job->Surface);
  const cairo_status_t Status = cairo_surface_status(Job->Surface);
  cairo_surface_destroy(Job->Surface);
  Job->Surface = nullptr;
  const bool Closed = std::fclose(Job->Sink.File) == 0;
  if (!Closed && Job->Sink.Errno == 0) Job->Sink.Errno = errno;
  Job->Sink.File = nullptr;
  auto Fail = [&](const std::string& Message, int ExitStatus = -1) {
    ::unlink(Job->JobFile.c_str());
    throw EPrinter(Message, ExitStatus);
  };
  if (Status != CAIRO_STATUS_SUCCESS || !Closed) {
    Fail("Cannot write the print file \"" + Job->JobFile +
         "\": " + (Job->Sink.Errno ? ErrnoText(Job->Sink.Errno) : std::string(cairo_status_to_string(Status))));
  }

  if (!Job->TargetFile.empty()) {
    if (std::rename(Job->JobFile.c_str(), Job->TargetFile.c_str()) != 0)
      Fail("Cannot write the print file \"" + Job->TargetFile + "\": " + ErrnoText(errno));
    return;
  }

  std::vector<std::string> Args = {"lp", "-d", FQueue};
  if (FCopies > 1) Args.insert(Args.end(), {"-n", std::to_string(FCopies)});
  if (!FTitle.empty()) Args.insert(Args.end(), {"-t", FTitle});
  Args.push_back(Job->JobFile);
  const TRunResult R = Run(Args, 2);
  ::unlink(Job->JobFile.c_str());
  if (!R.Started) throw EPrinter("Cannot start lp to print on \"" + FQueue + "\": " + ErrnoText(R.StartErrno));
  if (!R.Exited) throw EPrinter("lp did not finish printing on \"" + FQueue + "\"");
  if (R.ExitStatus != 0) {
    std::string Message = "lp could not print on \"" + FQueue + "\" (exit status " + std::to_string(R.ExitStatus) + ")";
    const std::string Said = FirstLine(R.Output);
    if (!Said.empty()) Message += ": " + Said;
    throw EPrinter(Message, R.ExitStatus);
  }
}

void TPrinter::Abort() {
  CheckPrinting();
  DropJob();
  FAborted = true;
}

void TPrinter::DropJob() noexcept {
  if (!FJob) return;
  FCanvas->SetHandle(nullptr);
  if (FJob->Surface) cairo_surface_destroy(FJob->Surface);
  if (FJob->Sink.File) std::fclose(FJob->Sink.File);
  ::unlink(FJob->JobFile.c_str());
  FJob.reset();
  FPageNumber = 0;
}

Classes::TStrings* TPrinter::Printers() {
  if (!FPrinters) Refresh();
  return FPrinters.get();
}

void TPrinter::Refresh() {
  if (!FPrinters) FPrinters.reset(Classes::TStringList::Create());
  FPrinters->Clear();
  FPrinters->Add(PdfFilePrinterName);
  const TRunResult R = Run({"lpstat", "-e"}, 1);
  if (!R.Exited || R.ExitStatus != 0) return;
  std::size_t Start = 0;
  while (Start < R.Output.size()) {
    std::size_t End = R.Output.find('\n', Start);
    if (End == std::string::npos) End = R.Output.size();
    const std::string Name = SysUtils::Trim(std::string_view(R.Output).substr(Start, End - Start));
    if (!Name.empty() && FPrinters->IndexOf(Name) < 0) FPrinters->Add(Name);
    Start = End + 1;
  }
}

int TPrinter::PrinterIndex() {
  if (FQueue.empty()) return 0;
  const int I = Printers()->IndexOf(FQueue);
  return I > 0 ? I : -1;
}

void TPrinter::SetPrinterIndex(int Value) {
  CheckNotPrinting();
  Classes::TStrings* List = Printers();
  if (Value < 0 || Value >= List->Count()) throw EPrinter("Printer index out of range");
  FQueue = Value == 0 ? std::string() : List->Strings(Value);
}

// ---------------------------------------------------------------------------------------
// The printer of the process

namespace {

std::mutex GlobalLock;

TOwned<TPrinter>& GlobalPrinter() {
  static TOwned<TPrinter> Instance;
  return Instance;
}

}  // namespace

TPrinter* Printer() {
  std::lock_guard<std::mutex> Guard(GlobalLock);
  TOwned<TPrinter>& P = GlobalPrinter();
  if (!P) P.reset(TPrinter::Create());
  return P.get();
}

TPrinter* SetPrinter(TPrinter* NewPrinter) {
  std::lock_guard<std::mutex> Guard(GlobalLock);
  TOwned<TPrinter>& P = GlobalPrinter();
  TPrinter* Old = P.release();
  P.reset(NewPrinter);
  return Old;
}

}  // namespace vexa::Printers
