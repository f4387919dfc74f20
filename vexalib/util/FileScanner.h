// FileScanner: TFileScanner, a non-visual component that walks a directory (and, when
// Recursive, the subdirectories whose names match DirMask), selects entries by name mask,
// attributes, modification time and size, calls the owner's handlers for each directory,
// each selected entry and each line of a selected file, and can collect the selected
// names in a string list.
//
// - Mask may carry a relative directory part ("sub/*.txt"): it is appended to every
//   scanned directory. Each directory's own entries come before its subdirectories, both
//   in the order of the platform's directory search (by name, ignoring case).
// - The filters run in this order: MatchAttr, ModifiedAfter, ModifiedBefore, SmallerThan,
//   BiggerThan, the names "." and "..". With the default attribute set (63) directories
//   that match Mask are selected like files, but never read as text.
// - ModifiedAfter and ModifiedBefore are kept as packed dates (FAT layout, 2-second
//   steps, compared unsigned); a date outside 1980..2107 stores 0, which switches the
//   filter off.
// - A directory that cannot be searched yields no entries. A subdirectory that is a
//   directory being scanned further up (a symbolic link loop) is not entered.
// - While Scan runs a plain progress form is shown, captioned "Scanning <Dir> <Mask>" and
//   then the current directory and entry name; it is destroyed when Scan ends.
// - With ChangeDirs each scanned directory is the current directory while it is scanned;
//   relative directories are taken from the current directory when the outermost ScanDir
//   starts, so they keep naming the same directories while the current one changes.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "vexalib/platform/Classes.h"
#include "vexalib/platform/FileSys.h"
#include "vexalib/platform/Lists.h"
#include "vexalib/platform/SysUtils.h"
#include "vexalib/platform/System.h"
#include "vexalib/platform/TypInfo.h"

namespace vexa::Forms {
class TForm;
}

namespace vexa::FileScanner {

VX_ENUM(TDoDirResult, drOK, drContinue, drAbort)
VX_ENUM(TDoFileResult, frOK, frContinue, frAbort)
VX_ENUM(TDoLineResult, lrOK, lrContinue, lrBreak, lrAbort)
VX_ENUM(TFileNamePart, fpDir, fpName, fpExt)
using TFileNameParts = System::TSet<TFileNamePart>;

// Called for each selected entry with its directory (with the trailing separator).
using TDoFileEvent =
    System::TEvent<void(const std::string& Dir, const FileSys::TSearchRec& SearchRec, TDoFileResult& Result)>;
// Called for each line of a selected file (without its line end).
using TDoLineEvent = System::TEvent<void(const std::string& Line, TDoLineResult& Result)>;
// Called when a directory is entered (with the trailing separator and Mask's directory part).
using TDoDirEvent = System::TEvent<void(const std::string& Dir, TDoDirResult& Result)>;

class TFileScanner : public Classes::TComponent {
  VX_CLASS(TFileScanner, Classes::TComponent);

 public:
  ~TFileScanner() override;

  // Clears the abort flag, the list and the counters, switches MakeList on when no
  // handler is assigned, shows the progress form, sets ScanAttr 0 to 63 and scans Dir.
  // Raises EInOutError when ChangeDirs cannot make a directory current.
  void Scan();
  // Scans one directory (and below it when Recursive); the counters, list and abort
  // flag are left as they are.
  void ScanDir(const std::string& ADir);
  // The result list, created empty on first use and owned by the scanner.
  Classes::TStringList* GetList();

  int32_t ScanAttr() const noexcept { return FScanAttr; }
  void SetScanAttr(int32_t Value) noexcept { FScanAttr = Value; }
  int32_t MatchAttr() const noexcept { return FMatchAttr; }
  void SetMatchAttr(int32_t Value) noexcept { FMatchAttr = Value; }
  const std::string& Dir() const noexcept { return FDir; }
  // Stored without a trailing separator (except for a root).
  void SetDir(const std::string& Value);
  const std::string& Mask() const noexcept { return FMask; }
  void SetMask(const std::string& Value);
  // The parts of Mask: its directory (with the separator) and its name mask.
  const std::string& MaskDir() const noexcept { return FMaskDir; }
  const std::string& MaskName() const noexcept { return FMaskName; }
  const std::string& DirMask() const noexcept { return FDirMask; }
  void SetDirMask(const std::string& Value) { FDirMask = Value; }
  bool Recursive() const noexcept { return FRecursive; }
  void SetRecursive(bool Value) noexcept { FRecursive = Value; }
  bool ScanText() const noexcept { return FScanText; }
  void SetScanText(bool Value) noexcept { FScanText = Value; }
  TDoFileEvent OnDoFile() const noexcept { return FOnDoFile; }
  void SetOnDoFile(TDoFileEvent Value) noexcept { FOnDoFile = Value; }
  TDoLineEvent OnDoLine() const noexcept { return FOnDoLine; }
  // An assigned handler switches ScanText on.
  void SetOnDoLine(TDoLineEvent Value) noexcept;
  TDoDirEvent OnDoDir() const noexcept { return FOnDoDir; }
  void SetOnDoDir(TDoDirEvent Value) noexcept { FOnDoDir = Value; }
  bool MakeList() const noexcept { return FMakeList; }
  // Switching it on with empty ListFileNameParts sets all three parts.
  void SetMakeList(bool Value) noexcept;
  TFileNameParts ListFileNameParts() const noexcept { return FListFileNameParts; }
  void SetListFileNameParts(TFileNameParts Value) noexcept { FListFileNameParts = Value; }
  // The filter dates as date-times (0 when off), converted from and to packed dates.
  SysUtils::TDateTime ModifiedAfter() const;
  void SetModifiedAfter(SysUtils::TDateTime Value);
  SysUtils::TDateTime ModifiedBefore() const;
  void SetModifiedBefore(SysUtils::TDateTime Value);
  // The packed dates the filters compare with.
  uint32_t PackedModifiedAfter() const noexcept { return FModifiedAfter; }
  uint32_t PackedModifiedBefore() const noexcept { return FModifiedBefore; }
  int32_t BiggerThan() const noexcept { return FBiggerThan; }
  void SetBiggerThan(int32_t Value) noexcept { FBiggerThan = Value; }
  int32_t SmallerThan() const noexcept { return FSmallerThan; }
  void SetSmallerThan(int32_t Value) noexcept { FSmallerThan = Value; }
  bool ChangeDirs() const noexcept { return FChangeDirs; }
  void SetChangeDirs(bool Value) noexcept { FChangeDirs = Value; }
  bool CountingEnabled() const noexcept { return FCountingEnabled; }
  void SetCountingEnabled(bool Value) noexcept { FCountingEnabled = Value; }

  // Set by a handler's abort result; stays set until the next Scan.
  bool Aborted() const noexcept { return FAborted; }
  int32_t EntriesFound() const noexcept { return FEntriesFound; }
  int32_t FilesSelected() const noexcept { return FFilesSelected; }
  int32_t FileLines() const noexcept { return FFileLines; }
  int32_t TotalLines() const noexcept { return FTotalLines; }
  // The progress form while Scan runs, else null.
  Forms::TForm* ProgressForm() const noexcept { return FProgress; }

  static void DeclareProps(TypInfo::TPropDecl<TFileScanner>& p) {
    p.Prop<&TFileScanner::ScanAttr, &TFileScanner::SetScanAttr>("ScanAttr");
    p.Prop<&TFileScanner::MatchAttr, &TFileScanner::SetMatchAttr>("MatchAttr");
    p.Prop<&TFileScanner::DirProp, &TFileScanner::SetDir>("Dir");
    p.Prop<&TFileScanner::MaskProp, &TFileScanner::SetMask>("Mask");
    p.Prop<&TFileScanner::DirMaskProp, &TFileScanner::SetDirMask>("DirMask");
    p.Prop<&TFileScanner::Recursive, &TFileScanner::SetRecursive>("Recursive");
    p.Prop<&TFileScanner::ScanText, &TFileScanner::SetScanText>("ScanText");
    p.Prop<&TFileScanner::OnDoFile, &TFileScanner::SetOnDoFile>("OnDoFile");
    p.Prop<&TFileScanner::OnDoLine, &TFileScanner::SetOnDoLine>("OnDoLine");
    p.Prop<&TFileScanner::OnDoDir, &TFileScanner::SetOnDoDir>("OnDoDir");
    p.Prop<&TFileScanner::MakeList, &TFileScanner::SetMakeList>("MakeList");
    p.Prop<&TFileScanner::ListFileNameParts, &TFileScanner::SetListFileNameParts>("ListFileNameParts");
    p.Prop<&TFileScanner::ModifiedAfter, &TFileScanner::SetModifiedAfter>("ModifiedAfter");
    p.Prop<&TFileScanner::ModifiedBefore, &TFileScanner::SetModifiedBefore>("ModifiedBefore");
    p.Prop<&TFileScanner::BiggerThan, &TFileScanner::SetBiggerThan>("BiggerThan");
    p.Prop<&TFileScanner::SmallerThan, &TFileScanner::SetSmallerThan>("SmallerThan");
    p.Prop<&TFileScanner::ChangeDirs, &TFileScanner::SetChangeDirs>("ChangeDirs");
    p.Prop<&TFileScanner::CountingEnabled, &TFileScanner::SetCountingEnabled>("CountingEnabled");
  }

 protected:
  explicit TFileScanner(Classes::TComponent* AOwner);

 private:
  // The type information reads strings by value.
  std::string DirProp() const { return FDir; }
  std::string MaskProp() const { return FMask; }
  std::string DirMaskProp() const { return FDirMask; }

  // Scans the directory ADir names (as the handlers see it).
  void DoScanDir(const std::string& ADir);
  // The name the operating system gets for a directory or file name built by the scan:
  // a relative one is taken from FBase.
  std::string OsName(const std::string& AName) const;
  // Hands each line of the file to OnDoLine; a file that cannot be read ends silently.
  void ReadLines(const std::string& AFileName);
  void SetProgressCaption(const std::string& ACaption);

  int32_t FScanAttr = 0;
  int32_t FMatchAttr = 0;
  std::string FDir;
  std::string FMask = "*.*";
  std::string FMaskDir;
  std::string FMaskName = "*.*";
  std::string FDirMask = "*.*";
  bool FRecursive = false;
  bool FScanText = false;
  TDoFileEvent FOnDoFile;
  TDoLineEvent FOnDoLine;
  TDoDirEvent FOnDoDir;
  bool FMakeList = false;
  TFileNameParts FListFileNameParts;
  uint32_t FModifiedAfter = 0;
  uint32_t FModifiedBefore = 0;
  int32_t FBiggerThan = 0;
  int32_t FSmallerThan = 0;
  bool FChangeDirs = false;
  bool FCountingEnabled = true;

  bool FAborted = false;
  int32_t FEntriesFound = 0;
  int32_t FFilesSelected = 0;
  int32_t FFileLines = 0;
  int32_t FTotalLines = 0;
  Classes::TStringList* FList = nullptr;
  Forms::TForm* FProgress = nullptr;
  // While a ScanDir runs: the current directory when the outermost one started, and the
  // identities (device, inode) of the directories being scanned, outermost first.
  int FDepth = 0;
  std::string FBase;
  std::vector<std::pair<dev_t, ino_t>> FActive;
};

// Registers TFileScanner on the palette page "File Utils".
void Register();

}  // namespace vexa::FileScanner
