// IniFiles: INI files, sections of "key=value" lines.
//
// An INI object reads its file once, when it is created (a missing file is an empty INI),
// and keeps the whole text in memory: the spelling and order of sections and keys,
// comments (lines starting with ';' or '#'), blank lines (" " stays " "), lines that are
// not keys, and each line's own line end ("\r\n", "\n" or "\r", or none after the last
// line). Section and key names are looked up ignoring ASCII case. Names and values are
// kept as the file gives them back: trimmed of blanks (quotes are kept), so a value
// written with blanks around it reads back without them, and a line break inside one
// becomes a blank. Writing changes only the lines of the keys written or erased; a new
// line takes the line end of the line before it (in a new file "\n").
//
// Changes are written back only when the text differs from the file as read (or last
// written), by UpdateFile() and on destruction, always atomically (temporary file in the
// same directory, flushed, renamed over the target) and under the file's FileLock, so
// that writers in other processes take turns. TIniFile merges: it re-reads the file under
// the lock and applies only its own writes, key deletions and section erasures to it, so
// that what another writer (another TIniFile, the configuration) saved after this one
// read the file survives; it then holds the merged text. TMemIniFile, whose whole text
// can be replaced, writes its whole text. UpdateFile() raises when writing fails; the
// destructor reports the failure on standard error and never throws.
//
// Lookup rules a caller may meet: a line "key=value" before the first section header
// belongs to no section and is kept but never read; when a file repeats a section header
// or a key, the first one is the one read and written; numbers in the file always use '.'
// as the decimal separator.
//
// A line whose text (trimmed) starts with '[' and holds a ']' is a section header, named
// by the text between them (trimmed); one that starts with ';' or '#' is a comment; else
// one with a '=' is a key line (its name the text before the first '='). So some names
// have no line that reads back as them: a key that contains '=' or starts with ';' or
// '#', a key that starts with '[' whose line would hold a ']' (in the key or the value),
// a section name that contains ']'. Writing such a key or section raises
// EIniFileException and changes nothing.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "vexalib/platform/System.h"

namespace vexa::Classes {
class TStrings;
}

namespace vexa::IniFiles {

namespace detail {
class TIniData;
}

// A key or section name that no line of the file can carry (see above).
VX_EXCEPTION(EIniFileException, System::Exception);

// The interface of an INI file. The typed reads and writes go through ReadString and
// WriteString.
class TCustomIniFile : public System::TObject {
  VX_CLASS(TCustomIniFile, System::TObject);

 public:
  ~TCustomIniFile() override;

  const std::string& FileName() const noexcept { return FFileName; }

  // True when the section holds at least one key (a header alone does not count).
  virtual bool SectionExists(const std::string& Section);
  virtual bool ValueExists(const std::string& Section, const std::string& Ident);

  virtual std::string ReadString(const std::string& Section, const std::string& Ident,
                                 const std::string& Default) = 0;
  // Raises EIniFileException for a key or section that would not read back as itself.
  virtual void WriteString(const std::string& Section, const std::string& Ident, const std::string& Value) = 0;
  // Decimal, "$hex" or "0xhex"; Default when the key is absent or its text is no integer.
  virtual int32_t ReadInteger(const std::string& Section, const std::string& Ident, int32_t Default);
  virtual void WriteInteger(const std::string& Section, const std::string& Ident, int32_t Value);
  // An integer, nonzero being true; Default when absent or no integer.
  virtual bool ReadBool(const std::string& Section, const std::string& Ident, bool Default);
  // Writes "1" or "0".
  virtual void WriteBool(const std::string& Section, const std::string& Ident, bool Value);
  // '.' is the decimal separator, whatever the format settings say; "INF", "-INF" and "NAN"
  // (as WriteFloat writes infinity and not-a-number, either case); Default when absent or no number.
  virtual double ReadFloat(const std::string& Section, const std::string& Ident, double Default);
  virtual void WriteFloat(const std::string& Section, const std::string& Ident, double Value);

  // The key names of the section, in file order, each once. The list is emptied first.
  virtual void ReadSection(const std::string& Section, std::vector<std::string>& Strings) = 0;
  void ReadSection(const std::string& Section, Classes::TStrings& Strings);
  // The section names, in file order, each once. The list is emptied first.
  virtual void ReadSections(std::vector<std::string>& Strings) = 0;
  void ReadSections(Classes::TStrings& Strings);
  // The "key=value" pairs of the section, in file order, each key once. The list is emptied first.
  virtual void ReadSectionValues(const std::string& Section, std::vector<std::string>& Strings) = 0;
  void ReadSectionValues(const std::string& Section, Classes::TStrings& Strings);
  virtual void EraseSection(const std::string& Section) = 0;
  // Removes the key (every line of that name in the section).
  virtual void DeleteKey(const std::string& Section, const std::string& Ident) = 0;
  // Writes the file when its text changed; raises when the write fails.
  virtual void UpdateFile() = 0;

 protected:
  explicit TCustomIniFile(std::string AFileName);
  void SetFileName(std::string AFileName) { FFileName = std::move(AFileName); }

 private:
  std::string FFileName;
};

// The INI file of the program's settings. Reads its file on creation, writes its own
// changes into the file on disk (merged) on UpdateFile() and on destruction.
class TIniFile : public TCustomIniFile {
  VX_CLASS(TIniFile, TCustomIniFile);

 public:
  // Reads the file; raises EFOpenError when it exists but cannot be read.
  explicit TIniFile(std::string AFileName);
  ~TIniFile() override;

  using TCustomIniFile::ReadSection;
  using TCustomIniFile::ReadSections;
  using TCustomIniFile::ReadSectionValues;

  bool SectionExists(const std::string& Section) override;
  bool ValueExists(const std::string& Section, const std::string& Ident) override;
  std::string ReadString(const std::string& Section, const std::string& Ident,
                         const std::string& Default) override;
  void WriteString(const std::string& Section, const std::string& Ident, const std::string& Value) override;
  void ReadSection(const std::string& Section, std::vector<std::string>& Strings) override;
  void ReadSections(std::vector<std::string>& Strings) override;
  void ReadSectionValues(const std::string& Section, std::vector<std::string>& Strings) override;
  void EraseSection(const std::string& Section) override;
  void DeleteKey(const std::string& Section, const std::string& Ident) override;
  void UpdateFile() override;

 private:
  std::unique_ptr<detail::TIniData> FData;
};

// An INI file kept in memory, with the whole text at hand (GetStrings/SetStrings), Clear
// and Rename. Reads and writes its file like TIniFile.
class TMemIniFile : public TCustomIniFile {
  VX_CLASS(TMemIniFile, TCustomIniFile);

 public:
  // Reads the file; raises EFOpenError when it exists but cannot be read.
  explicit TMemIniFile(std::string AFileName);
  ~TMemIniFile() override;

  using TCustomIniFile::ReadSection;
  using TCustomIniFile::ReadSections;
  using TCustomIniFile::ReadSectionValues;

  bool SectionExists(const std::string& Section) override;
  bool ValueExists(const std::string& Section, const std::string& Ident) override;
  std::string ReadString(const std::string& Section, const std::string& Ident,
                         const std::string& Default) override;
  void WriteString(const std::string& Section, const std::string& Ident, const std::string& Value) override;
  void ReadSection(const std::string& Section, std::vector<std::string>& Strings) override;
  void ReadSections(std::vector<std::string>& Strings) override;
  void ReadSectionValues(const std::string& Section, std::vector<std::string>& Strings) override;
  void EraseSection(const std::string& Section) override;
  void DeleteKey(const std::string& Section, const std::string& Ident) override;
  void UpdateFile() override;

  // Removes every section and line.
  void Clear();
  // The lines of the file as it would be written. The list is emptied first.
  void GetStrings(std::vector<std::string>& List);
  void GetStrings(Classes::TStrings& List);
  // Replaces the whole content by these lines, read as the lines of a file.
  void SetStrings(const std::vector<std::string>& List);
  void SetStrings(const Classes::TStrings& List);
  // Takes a new file name. Reload: the content is read from the new file (unsaved changes
  // are dropped); otherwise the content stays and is written to the new file on the next
  // UpdateFile() or on destruction.
  void Rename(const std::string& AFileName, bool Reload);

 private:
  std::unique_ptr<detail::TIniData> FData;
};

// An INI text in memory with no file behind it: the reader and writer that TIniFile and
// TMemIniFile use, for tools and fuzzers. No disk access. Text() gives back exactly the
// text it was made from until something is written or erased.
class TIniText {
 public:
  explicit TIniText(std::string_view Text);
  ~TIniText();
  TIniText(const TIniText&) = delete;
  TIniText& operator=(const TIniText&) = delete;

  std::string Text() const;
  std::string ReadString(const std::string& Section, const std::string& Ident, const std::string& Default);
  void WriteString(const std::string& Section, const std::string& Ident, const std::string& Value);
  void ReadSections(std::vector<std::string>& Strings);
  void ReadSectionValues(const std::string& Section, std::vector<std::string>& Strings);
  void EraseSection(const std::string& Section);
  void DeleteKey(const std::string& Section, const std::string& Ident);

 private:
  std::unique_ptr<detail::TIniData> FData;
};

}  // namespace vexa::IniFiles
