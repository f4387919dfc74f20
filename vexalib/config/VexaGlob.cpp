/*
 * Keeps the application's settings as process-wide variables and moves them to and from the
 * configuration file. One table in VexaConfigReadWrite ties each stored key to its variable, so
 * reading and writing share the same keys and order. A read goes from the file to the Def and Ini
 * variables, then to the Cur copies and the working directories; a mode 1 write starts from the
 * Cur copies instead. The same reset supplies the initial values at program load and in
 * VexaGlobStop. VexaGlobStart belongs before the configuration is used, since it installs the
 * configuration table and the decimal point.
 */
#include "vexalib/config/VexaGlob.h"

#include <cstddef>

#include "vexalib/config/Confu.h"
#include "vexalib/objects/VXObju.h"
#include "vexalib/platform/FileSys.h"
#include "vexalib/platform/SysUtils.h"
#include "vexalib/util/Fileu.h"
#include "vexalib/util/WinUtl.h"

namespace vexa::VexaGlob {

using namespace vexa::VexaType;

TShortString255 DefPortName;
TDeviceMode DefDeviceMode;
int32_t DefUVDetAddr;
int32_t MaxVXAddr;
bool AutoConfigDriver;
float VexaPointTimeInterval;
TFilterType DefFilterType;
int32_t DefAvgPointCount;
float DefFilter1;
TShortString255 IniDataDir;
TShortString255 IniTemplateDir;
TShortString255 IniMethodDir;
TShortString255 IniSequenceDir;
TShortString255 IniPrgDir;
TUserViewLimit CurUserViewLimit;
TShortString255 DefaultAnalysisName;
int32_t MaxSpectrumFormCount;
bool ToolsAllowed;
bool DebugToolsAllowed;
bool TestAllowed;
TShortString255 DefaultApplication;
bool AAAAutoAssignDefNames;

TDeviceMode CurDeviceMode;
TShortString255 CurPortName;
int32_t CurUVDetAddr;
TFilterPars CurFilterPars;
TUserViewLimit NewUserViewLimit;
int32_t PCVexaAddr;
int32_t PortAddr;
int32_t PortIrq;
int32_t VexaBaudRate;
bool VerifyAbort;
bool BaseSplittingAllowed;
bool PeakOverlapAllowed;
bool OverlayMode;
bool AAAActive;
bool UseLanguage;
TShortString255 ReportDir;
TShortString255 DefAnalTemplate;
TShortString255 DefAnalSeq;
TShortString255 LanguageName;
TShortString255 RootUsrDir;
TShortString255 DataDir;
TShortString255 TemplateDir;
TShortString255 MethodDir;
TShortString255 SequenceDir;
TShortString255 PrgDir;
TOSVersionInfo OSVersion;

namespace {

// The initial values: the one place that names them.
void ResetSettings() {
  DefPortName = "COM2";
  DefDeviceMode = dmVexa;
  DefUVDetAddr = 3;
  MaxVXAddr = 10;
  AutoConfigDriver = true;
  VexaPointTimeInterval = 40.0f;
  DefFilterType = ftNone;
  DefAvgPointCount = 5;
  DefFilter1 = 0.5f;
  IniDataDir = "DATA\\";
  IniTemplateDir = "Templates\\";
  IniMethodDir = "DATA\\Methods\\";
  IniSequenceDir = "DATA\\Sequences\\";
  IniPrgDir = "DATA\\Programs\\";
  CurUserViewLimit = TUserViewLimit{};
  DefaultAnalysisName = "DEFAULT.VXT";
  MaxSpectrumFormCount = 4;
  ToolsAllowed = false;
  DebugToolsAllowed = false;
  TestAllowed = false;
  DefaultApplication = "None";
  AAAAutoAssignDefNames = true;

  // Differs from DefDeviceMode on purpose of the copy order: a mode 1 write made before any read
  // stores dmUnspecified, while a read replaces it with the stored mode.
  CurDeviceMode = dmUnspecified;
  CurPortName = "COM2";
  CurUVDetAddr = 3;
  CurFilterPars = TFilterPars{};
  NewUserViewLimit = TUserViewLimit{};
  PCVexaAddr = 2;
  PortAddr = 0x2F8;
  PortIrq = 3;
  VexaBaudRate = 9600;
  VerifyAbort = true;
  BaseSplittingAllowed = false;
  PeakOverlapAllowed = false;
  OverlayMode = false;
  AAAActive = false;
  UseLanguage = false;
  ReportDir = "";
  DefAnalTemplate = "";
  DefAnalSeq = "";
  LanguageName = "";
  RootUsrDir = "";
  DataDir = "";
  TemplateDir = "";
  MethodDir = "";
  SequenceDir = "";
  PrgDir = "";
  OSVersion = TOSVersionInfo{};
}

// Dynamic initialisation within one source file follows the order of definition, so this must stay
// below the variables it sets. Initialisers in other source files have no such guarantee and may
// run before it.
[[maybe_unused]] const bool GInitialised = (ResetSettings(), true);

bool GStarted = false;
// Holds the caller's separator only while GStarted is true.
char GSavedDecimalSeparator = '.';

// One stored setting: its place in the file and its variable. MaxValue bounds a "b"
// value (Booleans 1, enumerations their last ordinal).
struct TRow {
  const char* Section;
  const char* Key;
  // The pointer carries no type, so VarType must match the variable: 's' for TShortString255, 'l'
  // for int32_t, 'g' for float, 'b' for bool and the enumerations. A wrong letter would compile
  // and access the variable as the wrong type.
  void* Address;
  char VarType;
  int32_t MaxValue;
};

constexpr int32_t BoolMax = 1;

template <class E>
constexpr int32_t EnumMax() {
  // The null pointer only carries the enumeration type to vxEnumCount. Count minus one is the last
  // ordinal as long as the values run from 0 without gaps.
  return vxEnumCount(static_cast<E*>(nullptr)) - 1;
}

void ReadWriteRow(UtlType::TReadWrite Mode, const TRow& R) {
  if (R.VarType == 'b')
    Confu::ConfigReadWriteValue(Mode, R.Section, R.Key, R.Address, 'b', R.MaxValue);
  else
    Confu::ConfigReadWriteValue(Mode, R.Section, R.Key, R.Address, R.VarType);
}

// Makes one directory level; an existing one and every failure are no error.
void MakeDir(const std::string& Dir) {
  // An empty name means that no directory is configured.
  if (Dir.empty()) return;
  // Trailing separators are stripped from a copy, so "DATA/Methods/" is created as "DATA/Methods";
  // the size check keeps a lone "/" intact.
  std::string d = Dir;
  while (d.size() > 1 && d.back() == '/') d.pop_back();
  FileSys::CreateDir(d);
}

}  // namespace

std::string WorkingDir(const std::string& Root, const std::string& Dir) {
  if (Dir.empty()) return "";
  std::string result = FileSys::IsAbsolutePath(Dir) ? Dir : WinUtl::AbsoluteFileName(Root, Dir, "");
  // Converted after joining, so separators from Root change as well: "C:\Lab" with "DATA\" becomes
  // "C:/Lab/DATA/".
  for (char& c : result)
    if (c == '\\') c = '/';
  return result;
}

void VexaConfigReadWrite(uint8_t Mode) {
  if (Mode > 2) return;
  const UtlType::TReadWrite rw = Mode == 0 ? UtlType::rwRead : Mode == 1 ? UtlType::rwWrite : UtlType::rwWriteFlush;
  // These six assignments mirror the ones made after a read; a setting with a working copy has to
  // appear in both lists, or its change is lost in one direction.
  if (Mode == 1) {
    DefDeviceMode = CurDeviceMode;
    DefPortName = CurPortName;
    DefUVDetAddr = CurUVDetAddr;
    DefFilterType = CurFilterPars.FilterType;
    DefAvgPointCount = CurFilterPars.AvgPointCount;
    DefFilter1 = CurFilterPars.Filter1;
  }
  // Worked out again in each valid mode, writes included, because it follows the current
  // ConfigFileName. "C:\Lab\WORK.INI" gives "C:\Lab"; a bare file name gives an empty root, which
  // makes the directories relative.
  const std::string path = FileSys::ExtractFilePath(Confu::ConfigFileName);
  RootUsrDir = path.empty() ? std::string() : WinUtl::DelBackSlash(path);

  // The row order is the order of the keys in a newly written file, so keys of one section stay
  // together. UserMode is the one variable here that belongs to another module.
  const TRow rows[] = {
      {"[Devices]", "DefPortName", &DefPortName, 's', 0},
      {"[Devices]", "DevMode", &DefDeviceMode, 'b', EnumMax<TDeviceMode>()},
      {"[Devices]", "UVDetAddr", &DefUVDetAddr, 'l', 0},
      {"[Devices]", "MaxVXAddr", &MaxVXAddr, 'l', 0},
      {"[Devices]", "AutoConfigDriver", &AutoConfigDriver, 'b', BoolMax},
      {"[Devices]", "VexaPointTimeInterval", &VexaPointTimeInterval, 'g', 0},
      {"[Spectra]", "FilterType", &DefFilterType, 'b', EnumMax<TFilterType>()},
      {"[Spectra]", "AvgPointCount", &DefAvgPointCount, 'l', 0},
      {"[Spectra]", "Filter1", &DefFilter1, 'g', 0},
      {"[Spectra]", "IniDataDir", &IniDataDir, 's', 0},
      {"[Spectra]", "IniTemplateDir", &IniTemplateDir, 's', 0},
      {"[Spectra]", "IniMethodDir", &IniMethodDir, 's', 0},
      {"[Spectra]", "IniSequenceDir", &IniSequenceDir, 's', 0},
      {"[Spectra]", "IniPrgDir", &IniPrgDir, 's', 0},
      {"[Spectra]", "MinX", &CurUserViewLimit.MinX, 'g', 0},
      {"[Spectra]", "MaxX", &CurUserViewLimit.MaxX, 'g', 0},
      {"[Spectra]", "MinY", &CurUserViewLimit.MinY, 'g', 0},
      {"[Spectra]", "MaxY", &CurUserViewLimit.MaxY, 'g', 0},
      {"[Spectra]", "DefaultAnal", &DefaultAnalysisName, 's', 0},
      {"[Spectra]", "MaxSpectrumFormCount", &MaxSpectrumFormCount, 'l', 0},
      {"[Environment]", "ToolsAllowed", &ToolsAllowed, 'b', BoolMax},
      {"[Environment]", "DebugToolsAllowed", &DebugToolsAllowed, 'b', BoolMax},
      {"[Environment]", "TestAllowed", &TestAllowed, 'b', BoolMax},
      {"[Environment]", "UserMode", &VXObju::UserMode, 'b', EnumMax<VXRecTyp::TUserMode>()},
      {"[Environment]", "DefaultApplication", &DefaultApplication, 's', 0},
      {"[Environment]", "AAAAutoAssignDefNames", &AAAAutoAssignDefNames, 'b', BoolMax},
  };
  // Written key by key; with Mode 2 the file goes to disk once, after the last key.
  const std::size_t count = sizeof rows / sizeof rows[0];
  // Of the 26 rows, a mode 2 call passes rwWrite for indexes 0 to 24 and rwWriteFlush for index 25
  // alone.
  for (std::size_t i = 0; i < count; ++i)
    ReadWriteRow(rw == UtlType::rwWriteFlush && i + 1 < count ? UtlType::rwWrite : rw, rows[i]);

  if (Mode != 0) return;
  // Copied whether or not a key was found, so a setting absent from the file passes on the value
  // its Def variable already had.
  CurDeviceMode = DefDeviceMode;
  CurPortName = DefPortName;
  CurUVDetAddr = DefUVDetAddr;
  CurFilterPars.FilterType = DefFilterType;
  CurFilterPars.AvgPointCount = DefAvgPointCount;
  CurFilterPars.Filter1 = DefFilter1;

  // The size has to be set before the call, because the query refuses a record without it.
  OSVersion.dwOSVersionInfoSize = sizeof(TOSVersionInfo);
  GetOSVersionInfo(OSVersion);

  // The data directory first, so that the default nested directories can be made.
  const std::string root = RootUsrDir.Str();
  DataDir = WorkingDir(root, IniDataDir);
  TemplateDir = WorkingDir(root, IniTemplateDir);
  MakeDir(DataDir);
  MakeDir(TemplateDir);
  // With the initial names the next three lie inside DATA, made just above. MakeDir adds a single
  // level, so a name whose parent does not exist stays uncreated although the variable still holds
  // its path.
  MethodDir = WorkingDir(root, IniMethodDir);
  MakeDir(MethodDir);
  SequenceDir = WorkingDir(root, IniSequenceDir);
  MakeDir(SequenceDir);
  PrgDir = WorkingDir(root, IniPrgDir);
  MakeDir(PrgDir);
}

void VexaGlobStart() {
  Confu::ConfigSetGlobals(nullptr, 0);
  if (ReportDir.Empty()) ReportDir = Fileu::GetEXEDir();
  // Saved on the first start only: a second start would otherwise record the '.' set below and
  // lose a caller's ','.
  if (!GStarted) GSavedDecimalSeparator = SysUtils::FormatSettings.DecimalSeparator;
  GStarted = true;
  SysUtils::FormatSettings.DecimalSeparator = '.';
}

void VexaGlobStop() {
  ResetSettings();
  // ResetSettings does not cover this variable, since it lives in VXObju, yet the settings table
  // can change it.
  VXObju::UserMode = VXRecTyp::umUser;
  // Without a preceding start there is no saved separator to put back, so the current one is left
  // alone.
  if (GStarted) SysUtils::FormatSettings.DecimalSeparator = GSavedDecimalSeparator;
  GStarted = false;
}

}  // namespace vexa::VexaGlob
