// Confu: the process-wide table of named, typed configuration variables and the one
// configuration file (INI-like text with CR LF line ends) that holds their values.
//
// Modules register their variables (AddGlobalVar) before the application calls
// ConfigInit, which locates the file, reads it into memory as a list of lines and
// converts every registered variable from its line; ConfigDone converts them back and
// rewrites the file. Single keys can be read or written directly (ConfigReadWriteValue,
// SaveConfigVar).
//
// Invariants:
// - Section names and keys are TVarName (at most 20 characters); every name is cut by
//   that type alone, so registration, lookup and writing agree on the cut name.
// - Keys and section headers match regardless of ASCII case. A key matches a line only
//   when the line's text up to its first "=" (blanks before the "=" dropped, cut to 20
//   characters) is the key: "Port" never matches "PortLogging=3".
// - A save (ConfigDone, Close, a flushed write) takes these steps:
//   1. lock the file against other writers (FileLock, held up to step 7; a second writer
//      waits for it);
//   2. re-read the file from disk (a file that exists but cannot be read is never
//      rewritten);
//   3. apply the lines this process wrote or changed since it read the file, so that
//      other writers' sections and keys survive;
//   4. write "<name>.I$$" with the mode of the file it replaces and, after everything
//      else, its completion line ";I$$ <bytes before it>";
//   5. sync it to disk;
//   6. cut the completion line off and sync again;
//   7. rename it over the file;
//   8. sync the directory.
//   A step that fails raises (ConfigDone, a flushed write) or is reported through
//   SysError (destruction); the file on disk then stays as it was.
// - A ".I$$" file without its ".INI" (a first save interrupted between steps 5 and 6) is
//   taken as the file at the next start, under the lock, only when its completion line
//   is there and counts the bytes before it; any other ".I$$" is removed, and the
//   execution log says so.
// - Type "b" variables can be registered with their largest valid value (Booleans 1,
//   enumerations their last ordinal): a value outside 0..Max leaves the variable as it
//   is. Type "p" buffers are registered with their capacity and never written past it.
// - A text read is trimmed of blanks and control characters at both ends, after it is
//   cut to the variable's capacity, so that what is stored reads back as it is. A value
//   of nothing but blanks and control characters is no value, like an empty one: the
//   variable keeps its value (type "m" callbacks get the text as it stands). So an empty
//   text cannot be stored: "Key=" leaves a text variable at its default.
//
// Main thread only; only the save locks (against other processes).
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "vexalib/platform/System.h"
#include "vexalib/util/UtlType.h"

namespace vexa::Confu {

using UtlType::TReadWrite;
using UtlType::rwRead;
using UtlType::rwWrite;
using UtlType::rwWriteFlush;

using TVarName = System::ShortString<20>;       // section names and keys
using TVarValueStr = System::ShortString<80>;   // the value part of a line, as read
using TConfigLine = System::ShortString<101>;   // a whole value line
using TShortString255 = System::ShortString<255>;  // the variable of type "s"

// Type "m": called with Read = true and the value text in Line when the value is read;
// with Read = false and the key in upper case in Line, which it replaces by the value
// text, when the value is written.
using TConfigVarProc = void (*)(TConfigLine& Line, bool Read);

inline constexpr int32_t vmAnyByte = 255;  // no range check for type "b"

// One entry of the variable table. An empty Name ends the table; a Name beginning with
// "[" is a section header. Proc is used by type "m", Capacity (bytes, terminator
// included) by type "p", MaxValue by type "b".
struct TVarRecord {
  TVarName Name;
  void* Address = nullptr;
  char VarType = '0';
  TConfigVarProc Proc = nullptr;
  std::size_t Capacity = 0;
  int32_t MaxValue = vmAnyByte;
};

inline constexpr int BuiltInGlobalsCount = 250;

class TConfig;

// Holds the process's current directory at its creation (with a trailing separator)
// and makes it current again when destroyed.
class TStart : public System::TObject {
  VX_CLASS(TStart, System::TObject);

 public:
  ~TStart() override;
  const std::string& GetDir() const noexcept { return FDir; }
  void RestoreDir();

 protected:
  TStart();

 private:
  std::string FDir;
};

// ---- Globals

extern TVarRecord* GlobalsArray;  // the installed table (nullptr before the first use)
extern int MaxGlobals;            // its capacity
extern TConfig* Config;           // nullptr before ConfigInit and after ConfigDone
extern std::string ConfigFileName;
extern bool SaveConfigOnExit;     // initially true
extern uint32_t LastDateTime;     // packed file time of the file when it was found
extern TStart* Start;             // owned by Config

// ---- The configuration

class TConfig : public System::TObject {
  VX_CLASS(TConfig, System::TObject);

 public:
  // Saves (when SaveConfigOnExit) as ConfigDone does; failures are reported through
  // Msgu::SysError, never raised.
  ~TConfig() override;

  void Open();
  bool IsOpen() const noexcept { return FLines != nullptr; }
  void IfOpen();
  void IfClose();
  // Rewrites the file (the save steps above) and drops the lines; raises what fails.
  // Nothing is written without lines, or when the file could not be read (Result -7).
  void Close();
  // Writes the lines in memory to the disk now (merged as at Close) and keeps them open.
  void Flush();
  // The save of destruction, raising what fails (ConfigDone); destruction then saves nothing.
  void Done();
  // Drops the lines unwritten; destruction then saves nothing.
  void Discard() noexcept {
    FDone = true;
    FLines.reset();
    FChanges.clear();
  }

  void Read();
  void Write();
  void ReadValue(const TVarName& Section, const TVarName& Name, void* Address, char VarType,
                 std::size_t Capacity = 0, int32_t MaxValue = vmAnyByte);
  void WriteValue(const TVarName& Section, const TVarName& Name, const void* Address, char VarType,
                  std::size_t Capacity = 0);
  // Reads one table entry of Section from the lines (type "m" through its procedure).
  void ReadEntry(const TVarName& Section, TVarRecord& Entry);
  // Mode non-zero writes.
  void ReadWriteValue(TReadWrite Mode, const TVarName& Section, const TVarName& Name, void* Address,
                      char VarType, std::size_t Capacity = 0, int32_t MaxValue = vmAnyByte);

  // Index is 0-based into the lines; -1 when no lines are in memory.
  bool FindConfigLine(const TVarName& Section, const TVarName& Name, bool& InSection, int& Index) const;
  TVarValueStr GetVarValueStr(const TVarName& Section, const TVarName& Name);
  static void SplitConfigLine(const TConfigLine& Line, TVarName& Name, TVarValueStr& Value);
  void UpdateConfigLine(const TVarName& Section, const TConfigLine& Line);

  const std::string& GetName() const noexcept { return FName; }
  void SetName(const std::string& AName) { FName = AName; }
  void FindName();
  void SetLastDateTime();

  // Hooks that do nothing.
  void SetDefault() {}
  void SetOptions() {}
  void AfterRead() {}
  void BeforeWrite() {}
  void ReadFrom() {}
  void WriteAs() {}

  bool Found() const noexcept { return FFound; }
  // The last file result code (an Iou code, or -7 when Iou had no free handle).
  int Result() const noexcept { return FResult; }
  bool Modified() const noexcept { return FModified; }
  int OpenCount() const noexcept { return FOpenCount; }
  // The lines in memory (nullptr while closed). A blank line is held as " ".
  const std::vector<std::string>* Lines() const noexcept { return FLines.get(); }

 protected:
  // Table nullptr: the built-in table (Count is then 250).
  TConfig(TVarRecord* Table, int Count);

 private:
  struct TChange {
    TVarName Section;
    TConfigLine Line;
  };
  void Save(bool KeepOpen);
  bool ReadLinesFromDisk(std::vector<std::string>& Lines, bool& Exists);
  static void Apply(std::vector<std::string>& Lines, const TVarName& Section, const TConfigLine& Line,
                    bool& Changed);

  TVarRecord* FTable = nullptr;
  int FCount = 0;
  std::string FName;
  int32_t FHandle = 0;
  std::unique_ptr<std::vector<std::string>> FLines;
  bool FFound = false;
  int FResult = 0;
  bool FModified = false;
  int FOpenCount = 0;
  bool FReadFailed = false;
  bool FDone = false;          // the file existed but could not be read
  std::vector<TChange> FChanges;     // lines written or changed since the file was read

};

// ---- Registration

// Registers a variable of type VarType at Address. An empty Section means
// "[Environment]"; brackets are optional. The first registration of a key in a section
// wins. A table that cannot take it reports through Msgu::SysError and registers
// nothing. Type "p" needs the buffer overload; type "m" the callback overload. When
// Config exists, the new variable is read from the file at once.
void AddGlobalVar(const std::string& Section, const std::string& Name, void* Address, char VarType);
// Type "b" with its largest valid value (Booleans 1, enumerations their last ordinal).
void AddGlobalVar(const std::string& Section, const std::string& Name, void* Address, char VarType,
                  int32_t MaxValue);
// Type "p": a zero-terminated buffer of Capacity bytes (pass sizeof the buffer).
void AddGlobalVar(const std::string& Section, const std::string& Name, char* Buffer, std::size_t Capacity);
// A char variable of type "c" (as the first overload).
void AddGlobalVar(const std::string& Section, const std::string& Name, char* Address, char VarType);
// Type "m".
void AddGlobalVar(const std::string& Section, const std::string& Name, TConfigVarProc Proc);
// Type "b" for a Boolean (values 0 and 1).
void AddGlobalVar(const std::string& Section, const std::string& Name, bool& Var);
// Type "b" for an enumeration declared with VX_ENUM (its ordinals).
template <class E>
  requires(std::is_enum_v<E> && sizeof(E) == 1)
void AddGlobalVar(const std::string& Section, const std::string& Name, E& Var) {
  AddGlobalVar(Section, Name, static_cast<void*>(&Var), 'b', vxEnumCount(static_cast<E*>(nullptr)) - 1);
}

// Installs Array with capacity Count; nullptr installs the built-in table (250).
void ConfigSetGlobals(TVarRecord* Array, int Count);

// ---- The configuration file

void ConfigInit(const std::string& FileName);
// Saves (when SaveConfigOnExit) and destroys Config; a failure of the save is raised
// after Config is gone.
void ConfigDone();
bool ConfigOpen();
bool ConfigClose();
// What = 1: Value := Found. Other What or no Config: false.
bool ConfigGet(int What, bool& Value);

// One key of the file, bypassing the table. Nothing without Config or Address, or for
// rwRead when the file was not found. rwWriteFlush also writes the file to disk (and
// raises what fails there).
void ConfigReadWriteValue(TReadWrite Mode, const std::string& Section, const std::string& Name, void* Address,
                          char VarType);
// Type "b" with its largest valid value.
void ConfigReadWriteValue(TReadWrite Mode, const std::string& Section, const std::string& Name, void* Address,
                          char VarType, int32_t MaxValue);
// Type "p": a zero-terminated buffer of Capacity bytes (pass sizeof the buffer).
void ConfigReadWriteValue(TReadWrite Mode, const std::string& Section, const std::string& Name, char* Buffer,
                          std::size_t Capacity);
// A char variable of type "c" (as the first overload).
void ConfigReadWriteValue(TReadWrite Mode, const std::string& Section, const std::string& Name, char* Address,
                          char VarType);
void ConfigReadWriteValue(TReadWrite Mode, const std::string& Section, const std::string& Name, bool& Var);
template <class E>
  requires(std::is_enum_v<E> && sizeof(E) == 1)
void ConfigReadWriteValue(TReadWrite Mode, const std::string& Section, const std::string& Name, E& Var) {
  ConfigReadWriteValue(Mode, Section, Name, static_cast<void*>(&Var), 'b', vxEnumCount(static_cast<E*>(nullptr)) - 1);
}

// Writes one key and the file to disk (raising what fails there). False without Config.
bool SaveConfigVar(const TVarName& Section, const TVarName& Name, const void* Address, char VarType);

// Locates a configuration file (Name in, the located or default name out); true when
// found. A "<name>.I$$" left by an interrupted save, without Name itself, becomes Name.
bool GetConfigName(std::string& Name, const std::string& Ext);
// Does nothing.
void ConfigRegister();

// The lines of a configuration file's bytes, as the file is read: lines end at LF, CRs
// are dropped, a line keeps 254 characters, an empty line is held as " ". No disk access.
std::vector<std::string> ConfigLinesFromText(std::string_view Text);
// Whether the bytes of a ".I$$" file end with a completion line that counts the bytes
// before it; Length := that count. No disk access.
bool TempFileComplete(std::string_view Data, std::size_t& Length);

// ---- Conversions

// Normalises a section name: "[]" for an empty one, brackets added, cut to 20.
TVarName NormalizeSection(std::string_view Section);
// The text of the variable (at most 101 characters); "p" reads at most Capacity bytes
// (0: up to the terminator). An unknown letter reports "Confu.VarToStr invalid pt".
std::string VarToStr(const void* Address, char VarType, std::size_t Capacity = 0);
// Stores Text (trimmed) into the variable. A number that does not convert completely
// stores nothing; "b" above MaxValue stores nothing; "p" needs Capacity. An unknown
// letter reports "Confu.StrToVar invalid pt".
void StrToVar(std::string_view Text, void* Address, char VarType, std::size_t Capacity = 0,
              int32_t MaxValue = vmAnyByte);

// ---- Process state

// Destroys Config without saving, and puts the table and the globals back as at process
// start (no table installed, the built-in table cleared). For tests and library end.
void ConfuStop();

}  // namespace vexa::Confu
