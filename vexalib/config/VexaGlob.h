// VexaGlob: the process-wide settings of the workstation application and its exception
// classes. VexaConfigReadWrite reads and writes the stored settings, one key each,
// through the configuration file (Confu); the others live in memory only. The Def...
// variables are what the file holds, the Cur... variables the working copies.
//
// Directory settings keep the text the user wrote ("DATA\Methods\"); reading builds the
// working directories from them under RootUsrDir with '/' as separator
// ("/lab/DATA/Methods/") and creates them. Main thread only.
#pragma once

#include <cstdint>
#include <string>

#include "vexalib/config/VexaType.h"
#include "vexalib/platform/System.h"

namespace vexa::VexaGlob {

using VexaType::TDeviceMode;
using VexaType::TFilterPars;
using VexaType::TFilterType;
using VexaType::TShortString255;
using VexaType::TUserViewLimit;

// The application's exceptions; the library raises none of them itself.
VX_EXCEPTION(ENotImplemented, System::Exception);
VX_EXCEPTION(EInvalidParams, System::Exception);
VX_EXCEPTION(EInvalidFileExt, System::Exception);
VX_EXCEPTION(EOnlyVXFSupported, System::Exception);
VX_EXCEPTION(EAcqAlreadyOpened, System::Exception);
VX_EXCEPTION(EImportAborted, System::Exception);
VX_EXCEPTION(EDataOpenFailed, System::Exception);

// ---- Stored in the configuration file, in the order they are read and written

// [Devices]
extern TShortString255 DefPortName;    // DefPortName, "COM2"
extern TDeviceMode DefDeviceMode;      // DevMode, dmVexa
extern int32_t DefUVDetAddr;           // UVDetAddr, 3
extern int32_t MaxVXAddr;              // MaxVXAddr, 10
extern bool AutoConfigDriver;          // AutoConfigDriver, true
extern float VexaPointTimeInterval;    // VexaPointTimeInterval (20-character key), 40.0
// [Spectra]
extern TFilterType DefFilterType;      // FilterType, ftNone
extern int32_t DefAvgPointCount;       // AvgPointCount, 5
extern float DefFilter1;               // Filter1, 0.5
extern TShortString255 IniDataDir;     // IniDataDir, "DATA\"
extern TShortString255 IniTemplateDir; // IniTemplateDir, "Templates\"
extern TShortString255 IniMethodDir;   // IniMethodDir, "DATA\Methods\"
extern TShortString255 IniSequenceDir; // IniSequenceDir, "DATA\Sequences\"
extern TShortString255 IniPrgDir;      // IniPrgDir, "DATA\Programs\"
extern TUserViewLimit CurUserViewLimit;  // MinX, MaxX, MinY, MaxY
extern TShortString255 DefaultAnalysisName;  // DefaultAnal, "DEFAULT.VXT"
extern int32_t MaxSpectrumFormCount;   // MaxSpectrumFormCount, 4
// [Environment]
extern bool ToolsAllowed;              // ToolsAllowed, false
extern bool DebugToolsAllowed;         // DebugToolsAllowed, false
extern bool TestAllowed;               // TestAllowed, false
// UserMode: the object framework's VXObju::UserMode, umUser.
extern TShortString255 DefaultApplication;  // DefaultApplication, "None"
extern bool AAAAutoAssignDefNames;     // AAAAutoAssignDefNames (20-character key), true

// ---- In memory only

extern TDeviceMode CurDeviceMode;      // dmUnspecified
extern TShortString255 CurPortName;    // "COM2"
extern int32_t CurUVDetAddr;           // 3
extern TFilterPars CurFilterPars;      // ftNone, 5, 0.5
extern TUserViewLimit NewUserViewLimit;
extern int32_t PCVexaAddr;             // 2: the computer's own address on the instrument network
extern int32_t PortAddr;               // 0x2F8
extern int32_t PortIrq;                // 3
extern int32_t VexaBaudRate;           // 9600
extern bool VerifyAbort;               // true
extern bool BaseSplittingAllowed;
extern bool PeakOverlapAllowed;
extern bool OverlayMode;
extern bool AAAActive;
extern bool UseLanguage;
extern TShortString255 ReportDir;      // the executable's directory, set at start when empty
extern TShortString255 DefAnalTemplate;
extern TShortString255 DefAnalSeq;
extern TShortString255 LanguageName;
extern TShortString255 RootUsrDir;     // the configuration file's directory, no trailing separator
extern TShortString255 DataDir;        // the working directories, each with a trailing '/'
extern TShortString255 TemplateDir;
extern TShortString255 MethodDir;
extern TShortString255 SequenceDir;
extern TShortString255 PrgDir;
extern VexaType::TOSVersionInfo OSVersion;  // filled when the settings are read

// Mode 0 reads the stored settings from the configuration file, sets the working copies
// and builds and creates the working directories; 1 first copies the working values to
// the stored ones and writes them; 2 writes them without copying and flushes the file to
// disk. Without a configuration (Confu::ConfigInit) the keys are left alone, but reading
// still builds and creates the directories. Other modes do nothing.
void VexaConfigReadWrite(uint8_t Mode);

// The working directory for the configured Dir under Root (no default extension): ""
// for an empty Dir; an absolute Dir (leading '\' or '/', or a drive) as it is, otherwise
// Root, a separator when Root is not empty, and Dir; every '\' becomes '/'.
std::string WorkingDir(const std::string& Root, const std::string& Dir);

// The module's start: installs the built-in configuration table (Confu::ConfigSetGlobals
// with no array), sets ReportDir to the executable's directory when it is empty, and
// makes '.' the decimal separator of the process.
void VexaGlobStart();
// Puts every setting back to its initial value and the decimal separator back as it was
// before VexaGlobStart (for tests and library end). The configuration is not touched.
void VexaGlobStop();

}  // namespace vexa::VexaGlob
