/*
 * Walks a directory tree and passes what it finds to the owner's handlers, the result list and the
 * counters. Scan resets the results and shows the progress form, ScanDir fixes the base directory
 * for the outermost call, and DoScanDir does the walk, searching a directory first for entries and
 * then for subdirectories, for which it calls itself. Selected files go on to ReadLines when text
 * is wanted. FAborted is the shared stop signal: handler results set it and the search loops test
 * it before each entry. Scope guards undo the depth, the active directories and the current
 * directory, also when an exception passes through.
 */
#include "vexalib/util/FileScanner.h"

#include <sys/stat.h>

#include <algorithm>

#include "vexalib/platform/DateTime.h"
#include "vexalib/platform/Forms.h"
#include "vexalib/platform/OsError.h"
#include "vexalib/platform/ScopeExit.h"
#include "vexalib/util/Dateu.h"
#include "vexalib/util/WinUtl.h"

using namespace vexa::System;
using namespace vexa::FileSys;
using vexa::Classes::TComponent;
using vexa::Classes::TStringList;
using vexa::SysUtils::TDateTime;

namespace vexa::FileScanner {

namespace {

constexpr int32_t AnyFileAttr = 63;

// The packed date of a date-time through the calendar object; 0 for 0 and for a moment
// that cannot be packed (outside 1980..2107).
uint32_t ToPacked(TDateTime Value) {
  if (Value == 0) return 0;
  uint16_t y = 0, mo = 0, d = 0, h = 0, mi = 0, s = 0, ms = 0;
  DateTime::DecodeDateTime(Value, y, mo, d, h, mi, s, ms);
  Dateu::TDateTimeObject dt;
  dt.SetDate(y, mo, d);
  dt.SetTime(h, mi, s);
  return dt.GetPackedDate();
}

TDateTime FromPacked(uint32_t Packed) {
  if (Packed == 0) return 0;
  Dateu::TDateTimeObject dt;
  dt.SetPackedDate(Packed);
  TDateTime date = 0, time = 0;
  if (!DateTime::TryEncodeDate(dt.Year, dt.Month, dt.Day, date) ||
      !DateTime::TryEncodeTime(dt.Hour, dt.Minute, dt.Second, 0, time))
    return 0;
  return DateTime::ComposeDateTime(date, time);
}

bool IsDotName(const std::string& Name) { return Name == "." || Name == ".."; }

}  // namespace

TFileScanner::TFileScanner(TComponent* AOwner) : TComponent(AOwner) {}

TFileScanner::~TFileScanner() {
  if (FList) FList->Free();
}

Classes::TStringList* TFileScanner::GetList() {
  if (!FList) FList = TStringList::Create();
  return FList;
}

void TFileScanner::SetDir(const std::string& Value) { FDir = WinUtl::DelBackSlash(Value); }

void TFileScanner::SetMask(const std::string& Value) {
  FMask = Value;
  FMaskDir = ExtractFilePath(Value);
  FMaskName = ExtractFileName(Value);
}

void TFileScanner::SetOnDoLine(TDoLineEvent Value) noexcept {
  FOnDoLine = Value;
  // Clearing the handler does not switch ScanText off again; DoScanDir therefore tests both before
  // it reads a file.
  if (Value.Assigned()) FScanText = true;
}

void TFileScanner::SetMakeList(bool Value) noexcept {
  FMakeList = Value;
  if (Value && FListFileNameParts.Empty()) FListFileNameParts = TFileNameParts{fpDir, fpName, fpExt};
}

TDateTime TFileScanner::ModifiedAfter() const { return FromPacked(FModifiedAfter); }
void TFileScanner::SetModifiedAfter(TDateTime Value) { FModifiedAfter = ToPacked(Value); }
TDateTime TFileScanner::ModifiedBefore() const { return FromPacked(FModifiedBefore); }
void TFileScanner::SetModifiedBefore(TDateTime Value) { FModifiedBefore = ToPacked(Value); }

void TFileScanner::SetProgressCaption(const std::string& ACaption) {
  // There is no form when ScanDir is called directly, outside Scan.
  if (FProgress) FProgress->SetCaption(ACaption);
}

void TFileScanner::Scan() {
  FAborted = false;
  GetList()->Clear();
  FEntriesFound = 0;
  FFilesSelected = 0;
  FFileLines = 0;
  FTotalLines = 0;
  // This changes the property itself, so MakeList stays on for later scans even if a handler is
  // assigned by then.
  if (!FOnDoFile.Assigned() && !FOnDoDir.Assigned() && !FOnDoLine.Assigned()) SetMakeList(true);

  TOwned<Forms::TForm> progress(Forms::TForm::Create(nullptr));
  progress->SetCaption("Scanning " + FDir + " " + FMask);
  progress->Show();
  FProgress = progress.get();
  // Declared after the form's owner and so run before it: FProgress is null by the time the form
  // is destroyed.
  TScopeExit resetProgress([this] { FProgress = nullptr; });

  if (FScanAttr == 0) FScanAttr = AnyFileAttr;
  ScanDir(FDir);
}

void TFileScanner::ScanDir(const std::string& ADir) {
  // A handler may call ScanDir during a scan. Such a nested call keeps the base and the active
  // directories of the outer one, so relative names and the loop check stay valid.
  if (FDepth == 0) {
    FBase = GetCurrentDir();
    FActive.clear();
  }
  ++FDepth;
  // If an exception left the depth above 0, later scans would go on using the old base directory.
  TScopeExit leave([this] { --FDepth; });
  DoScanDir(ADir);
}

std::string TFileScanner::OsName(const std::string& AName) const {
  if (IsAbsolutePath(AName)) return AName;
  if (AName.empty()) return WinUtl::AddBackSlash(FBase);
  return WinUtl::AddBackSlash(FBase) + AName;
}

void TFileScanner::DoScanDir(const std::string& ADir) {
  const std::string D = WinUtl::AddBackSlash(ADir) + FMaskDir;
  const std::string osDir = OsName(D);

  // A directory already being scanned further up is not scanned again (a link loop).
  struct stat st {};
  // stat follows symbolic links, so a link to a parent directory shows the parent's own device and
  // inode.
  bool known = ::stat(ToOsPath(osDir).c_str(), &st) == 0;
  if (known) {
    const auto id = std::make_pair(st.st_dev, st.st_ino);
    if (std::find(FActive.begin(), FActive.end(), id) != FActive.end()) return;
    // Only the directories on the way down to this one are held, so a directory reached by two
    // separate links is scanned twice.
    FActive.push_back(id);
  }
  TScopeExit leaveActive([this, known] {
    if (known) FActive.pop_back();
  });

  std::string saved;
  if (FChangeDirs) {
    saved = GetCurrentDir();
    if (!SetCurrentDir(osDir)) {
      const int code = LastError();
      throw SysUtils::EInOutError(OsError::SysErrorMessage(code) + " (" + D + ")", code);
    }
  }
  // This guard is created only after the change succeeded; when it fails, the exception leaves
  // with the old directory still current.
  TScopeExit restoreDir([changed = FChangeDirs, &saved] {
    if (changed) SetCurrentDir(saved);
  });

  if (FOnDoDir.Assigned()) {
    TDoDirResult r = drOK;
    FOnDoDir(D, r);
    // drContinue skips this directory's entries and its subdirectories too; the scan goes on with
    // the next directory.
    if (r == drContinue) return;
    if (r == drAbort) FAborted = true;
  }

  if (!FAborted) {
    TSearchRec sr;
    TScopeExit closeSearch([&sr] { FindClose(sr); });
    int rc = FindFirst(osDir + FMaskName, FScanAttr, sr);
    for (; rc == 0 && !FAborted; rc = FindNext(sr)) {
      if (FCountingEnabled) ++FEntriesFound;
      // All the bits of FMatchAttr must be present, not just one of them.
      if (FMatchAttr != 0 && (sr.Attr & FMatchAttr) != FMatchAttr) continue;
      // Packed dates from 2044 on have the top bit set; as signed numbers they would compare as
      // earlier than all others.
      const auto time = static_cast<uint32_t>(sr.Time);
      if (FModifiedAfter != 0 && !(time > FModifiedAfter)) continue;
      if (FModifiedBefore != 0 && !(time < FModifiedBefore)) continue;
      // The limits are exclusive: with FSmallerThan 100, a file of 99 bytes passes and one of 100
      // does not.
      if (FSmallerThan != 0 && !(sr.Size < FSmallerThan)) continue;
      if (FBiggerThan != 0 && !(sr.Size > FBiggerThan)) continue;
      if (IsDotName(sr.Name)) continue;

      if (FCountingEnabled) ++FFilesSelected;
      FFileLines = 0;
      if (FMakeList && FCountingEnabled) {
        std::string entry;
        if (FListFileNameParts.Contains(fpDir)) entry = D;
        if (FListFileNameParts.Contains(fpName))
          entry += FListFileNameParts.Contains(fpExt) ? sr.Name : ChangeFileExt(sr.Name, "");
        GetList()->Add(entry);
      }
      if (FOnDoFile.Assigned()) {
        TDoFileResult r = frOK;
        FOnDoFile(D, sr, r);
        // The entry has already been counted and listed; frContinue only skips the caption and the
        // reading of lines.
        if (r == frContinue) continue;
        if (r == frAbort) {
          FAborted = true;
          break;
        }
      }
      SetProgressCaption(D + sr.Name);
      if (sr.Attr & faDirectory) continue;
      // osDir is absolute, so the file is found whatever the current directory is.
      if (FScanText && FOnDoLine.Assigned()) ReadLines(osDir + sr.Name);
    }
  }

  if (FRecursive && !FAborted) {
    TSearchRec sr;
    TScopeExit closeSearch([&sr] { FindClose(sr); });
    // faDirectory is added so that subdirectories are found even when ScanAttr leaves them out.
    // Other entries can still come back, hence the test in the loop.
    int rc = FindFirst(osDir + FDirMask, FScanAttr | faDirectory, sr);
    for (; rc == 0 && !FAborted; rc = FindNext(sr)) {
      if ((sr.Attr & faDirectory) && !IsDotName(sr.Name)) DoScanDir(D + sr.Name);
    }
  }
}

void TFileScanner::ReadLines(const std::string& AFileName) {
  const int h = FileOpen(AFileName, fmOpenRead | fmShareDenyNone);
  if (h < 0) return;
  TScopeExit closeFile([h] { FileClose(h); });

  // A line ends at CR, LF or CR LF; a last line without an end still counts.
  std::string line;
  bool pending = false;  // characters (or an empty line) since the last line end
  // This lives outside the read loop, so a CR at the end of one buffer and its LF at the start of
  // the next still make one line end.
  bool afterCR = false;
  char buf[16384];
  // Returns false when the reading of this file stops.
  auto deliver = [&]() -> bool {
    if (FCountingEnabled) {
      ++FTotalLines;
      ++FFileLines;
    }
    TDoLineResult r = lrOK;
    FOnDoLine(line, r);
    line.clear();
    pending = false;
    // lrBreak ends only this file, while lrAbort ends the whole scan; lrContinue acts like lrOK.
    if (r == lrBreak) return false;
    if (r == lrAbort) {
      FAborted = true;
      return false;
    }
    return true;
  };
  for (;;) {
    const int n = FileRead(h, buf, static_cast<int>(sizeof buf));
    // Characters collected since the last line end are dropped in this case, not delivered.
    if (n < 0) return;  // a read error ends this file's reading
    if (n == 0) break;
    for (int i = 0; i < n; ++i) {
      const char c = buf[i];
      // For "a", CR, LF, LF, "b" the CR delivers "a", the first LF is skipped, the second delivers
      // an empty line, and "b" follows after the loop.
      if (c == '\n' && afterCR) {
        afterCR = false;
        continue;
      }
      afterCR = false;
      if (c == '\r' || c == '\n') {
        afterCR = c == '\r';
        if (!deliver()) return;
      } else {
        line += c;
        pending = true;
      }
    }
  }
  if (pending) deliver();
}

void Register() { Classes::RegisterComponents("File Utils", {TFileScanner::StaticClass()}); }

}  // namespace vexa::FileScanner
