// MyLib: the library's constants, its error variables, small numeric helpers, the
// command-line arguments, the housekeeping of owned objects, buffers and strings, and a
// few file-name and directory helpers.
//
// The error variables are plain globals of the main thread, 0 at start; MChDir keeps its
// result in ioError.
// The command line is the one given to SetParams, or else the process's own
// (/proc/self/cmdline, read once on first use).
// A drive letter is valid when it is a letter A..Z or a..z: those are the "X:" drives
// the platform's path functions accept; there is no parallel printer here, so
// PrinterOK is always false.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <type_traits>

#include "vexalib/platform/System.h"

namespace vexa::MyLib {

// ---- Constants

// The masks of bits 0..15: 1, 2, 4, ... 32768.
inline constexpr std::array<uint16_t, 16> WordMask = {0x0001, 0x0002, 0x0004, 0x0008, 0x0010, 0x0020,
                                                      0x0040, 0x0080, 0x0100, 0x0200, 0x0400, 0x0800,
                                                      0x1000, 0x2000, 0x4000, 0x8000};
inline constexpr char CrLf[] = "\r\n";
inline constexpr char SpaceChar = ' ';
inline constexpr char BlankString[] = "";
inline constexpr uint8_t truevalue = 1;
inline constexpr uint8_t falsevalue = 0;
// The device name of the printer port.
inline constexpr char PrinterName[] = "PRN";
// The steps of a text spinner, in order.
inline constexpr char ProgressChars[] = "-\\|-/";
// The reference value that stands for the first open progress box.
inline constexpr intptr_t DefaultProgressBox = 1;

// ---- Error variables (main thread)

extern int32_t ioError;
extern int32_t InputError;
extern int32_t EncryptError;

// ---- Numeric helpers

int32_t Min(int32_t A, int32_t B);
int32_t Max(int32_t A, int32_t B);
// -1, 0 or 1 (0 for not-a-number).
int sgn(double X);
// Base-10 logarithm.
double log(double X);
// 10 to the power N, as the text "1.0E<N>" reads.
double exp10(int32_t N);
// Sine over cosine.
double tan(double X);
// X = Mantissa * 10^Exponent with 1 <= |Mantissa| < 10 and 15 significant digits;
// 0 gives 0 and 0, an infinite or not-a-number X gives X and 0.
void getmanlog(double X, double& Mantissa, int32_t& Exponent);
// Circular step of Index in 0..Size-1 by Delta, in 16 bits; nothing happens for Size 0.
void inccirc(uint16_t& Index, uint16_t Size, int32_t Delta);
// Moves the address P on by N bytes.
template <class T>
void incp(T*& P, std::ptrdiff_t N) {
  using Byte = std::conditional_t<std::is_const_v<T>, const unsigned char, unsigned char>;
  using Void = std::conditional_t<std::is_const_v<T>, const void, void>;
  P = static_cast<T*>(static_cast<Void*>(static_cast<Byte*>(static_cast<Void*>(P)) + N));
}
// 16-bit sum of the Count bytes at Buf, overflow discarded; 0 for Count 0.
uint16_t MakeCheckSum(const void* Buf, std::size_t Count);

// ---- Command line

// Makes argv[0..argc-1] the command line; argc <= 0 or no argv returns to the process's own.
void SetParams(int argc, const char* const* argv);
// Number of arguments after the program name.
int32_t ParamCount();
// Argument I (0 is the program); "" beyond the last.
std::string ParamStr(int32_t I);
// Argument I read as an integer or a real; 0 when it is not a number.
int32_t paramint(int32_t I);
double paramreal(int32_t I);

// ---- Owned objects, buffers and strings

// Destroys *Obj (through Free for the system's classes) and sets Obj to none; a missing
// object is accepted. Obj is cleared before the object is destroyed.
template <class T>
void FreeObject(T*& Obj) noexcept {
  T* Old = Obj;
  Obj = nullptr;
  if constexpr (std::is_base_of_v<System::TObject, T>) {
    if (Old) Old->Free();
  } else {
    delete Old;
  }
}
template <class T>
void ClassFree(T*& Obj) noexcept {
  FreeObject(Obj);
}

// Releases the block P, if any, and clears it.
template <class T>
void MemFree(std::unique_ptr<T>& P) noexcept {
  P.reset();
}

// A raw buffer with its 16-bit size. NewSize = Size: nothing, true. Otherwise the old
// block is released, Buf and Size cleared, and for NewSize > 0 a new zeroed block is
// taken; false only when it cannot be had.
bool ChangeBuffer(uint16_t NewSize, std::unique_ptr<uint8_t[]>& Buf, uint16_t& Size);

// An owned, optional heap string: empty pointer for "no string".
using PString = std::unique_ptr<std::string>;
// Releases the old string; stores a copy of a non-empty S. False only when out of memory.
bool SetString(PString& P, const std::string& S);
// The text of P, "" when there is none.
std::string GetString(const PString& P);
void FreePString(PString& P) noexcept;

// The text of a zero-terminated string, "" for a missing pointer.
std::string GetStrPas(const char* P);
std::string GetCString(const char* P);
// Name as a zero-terminated string of at most 255 characters (longer names are cut).
std::array<char, 256> ConvStreamName(const std::string& Name);

// ---- File names and directories

// Splits Path so that Dir + Name + Ext == Path. Ext: from the last "." of the last
// component (after the last '/', '\' or ':') to the end, "" when it has none; Dir:
// everything up to and including that last '/', '\' or ':'; Name: the rest.
void FSplit(const std::string& Path, std::string& Dir, std::string& Name, std::string& Ext);
// Changes the current directory to Dir (one trailing separator removed, except from a
// root); ioError becomes 0 or the platform's error code.
void MChDir(const std::string& Dir);
// True for an existing file that is not a directory.
bool FExists(const std::string& Name);

// True for the drive letters A..Z and a..z.
bool DriveValid(char DriveLetter);
// Always false: no parallel printer on this system.
bool PrinterOK(int32_t PrinterNumber);

}  // namespace vexa::MyLib
