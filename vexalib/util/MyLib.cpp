#include "vexalib/util/MyLib.h"

#include <cmath>
#include <fstream>
#include <iterator>
#include <new>
#include <optional>
#include <vector>

#include "vexalib/platform/FileSys.h"
#include "vexalib/util/Stru.h"
#include "vexalib/util/WinUtl.h"

namespace vexa::MyLib {

int32_t ioError = 0;
int32_t InputError = 0;
int32_t EncryptError = 0;

namespace {

// The command line set by SetParams; empty until then.
std::optional<std::vector<std::string>>& GivenParams() {
  static std::optional<std::vector<std::string>> Params;
  return Params;
}

const std::vector<std::string>& ProcessParams() {
  static const std::vector<std::string> Params = [] {
    std::vector<std::string> Args;
    std::ifstream In("/proc/self/cmdline", std::ios::binary);
    const std::string All((std::istreambuf_iterator<char>(In)), std::istreambuf_iterator<char>());
    std::size_t From = 0;
    while (From < All.size()) {
      std::size_t End = All.find('\0', From);
      if (End == std::string::npos) End = All.size();
      Args.emplace_back(All, From, End - From);
      From = End + 1;
    }
    return Args;
  }();
  return Params;
}

const std::vector<std::string>& Params() {
  const auto& Given = GivenParams();
  return Given ? *Given : ProcessParams();
}

}  // namespace

// ---------------------------------------------------------------------------------------
// Numeric helpers

int32_t Min(int32_t A, int32_t B) { return A < B ? A : B; }
int32_t Max(int32_t A, int32_t B) { return A > B ? A : B; }

int sgn(double X) { return X > 0 ? 1 : (X < 0 ? -1 : 0); }

double log(double X) { return std::log(X) / std::log(10.0); }

double exp10(int32_t N) { return Stru::SToR("1.0E" + Stru::IntToStr(N)); }

double tan(double X) { return std::sin(X) / std::cos(X); }

void getmanlog(double X, double& Mantissa, int32_t& Exponent) {
  if (X == 0 || !std::isfinite(X)) {
    Mantissa = X == 0 ? 0.0 : X;
    Exponent = 0;
    return;
  }
  // The default real text has 15 significant digits, rounded once from the exact
  // value: " d.ddddddddddddddE+xxxx".
  const std::string Text = Stru::RealToString(X, 0, 0);
  const std::size_t e = Text.find('E');
  Exponent = Stru::StrToInt(Text.substr(e + 1));
  Mantissa = Stru::SToR(Text.substr(0, e));
}

void inccirc(uint16_t& Index, uint16_t Size, int32_t Delta) {
  if (Size == 0) return;
  if (Delta > 0) {
    const uint16_t Sum = static_cast<uint16_t>(Index + static_cast<uint16_t>(Delta));
    Index = static_cast<uint16_t>(Sum % Size);
  } else {
    const int64_t D = (-static_cast<int64_t>(Delta)) % Size;
    Index = static_cast<uint16_t>(D <= Index ? Index - D : Size + Index - D);
  }
}

uint16_t MakeCheckSum(const void* Buf, std::size_t Count) {
  const auto* B = static_cast<const unsigned char*>(Buf);
  uint16_t Sum = 0;
  for (std::size_t i = 0; i < Count; ++i) Sum = static_cast<uint16_t>(Sum + B[i]);
  return Sum;
}

// ---------------------------------------------------------------------------------------
// Command line

void SetParams(int argc, const char* const* argv) {
  auto& Given = GivenParams();
  if (argc <= 0 || !argv) {
    Given.reset();
    return;
  }
  std::vector<std::string> Args;
  for (int i = 0; i < argc; ++i) Args.emplace_back(argv[i] ? argv[i] : "");
  Given = std::move(Args);
}

int32_t ParamCount() {
  const auto& P = Params();
  return P.empty() ? 0 : static_cast<int32_t>(P.size()) - 1;
}

std::string ParamStr(int32_t I) {
  const auto& P = Params();
  if (I < 0 || static_cast<std::size_t>(I) >= P.size()) return std::string();
  return P[static_cast<std::size_t>(I)];
}

int32_t paramint(int32_t I) { return Stru::StrToInt(ParamStr(I)); }

double paramreal(int32_t I) { return Stru::SToR(ParamStr(I)); }

// ---------------------------------------------------------------------------------------
// Owned buffers and strings

bool ChangeBuffer(uint16_t NewSize, std::unique_ptr<uint8_t[]>& Buf, uint16_t& Size) {
  if (NewSize == Size) return true;
  Buf.reset();
  Size = 0;
  if (NewSize == 0) return true;
  uint8_t* Block = new (std::nothrow) uint8_t[NewSize]();
  if (!Block) return false;
  Buf.reset(Block);
  Size = NewSize;
  return true;
}

bool SetString(PString& P, const std::string& S) {
  P.reset();
  if (S.empty()) return true;
  try {
    P = std::make_unique<std::string>(S);
  } catch (const std::bad_alloc&) {
    return false;
  }
  return true;
}

std::string GetString(const PString& P) { return P ? *P : std::string(); }

void FreePString(PString& P) noexcept { P.reset(); }

std::string GetStrPas(const char* P) { return P ? std::string(P) : std::string(); }

std::string GetCString(const char* P) { return GetStrPas(P); }

std::array<char, 256> ConvStreamName(const std::string& Name) {
  std::array<char, 256> Z{};
  Name.copy(Z.data(), Z.size() - 1);
  return Z;
}

// ---------------------------------------------------------------------------------------
// File names and directories

void FSplit(const std::string& Path, std::string& Dir, std::string& Name, std::string& Ext) {
  const std::size_t Delim = Path.find_last_of("/\\:");
  const std::size_t Start = Delim == std::string::npos ? 0 : Delim + 1;
  const std::size_t Dot = Path.rfind('.');
  const std::size_t NameEnd = Dot != std::string::npos && Dot >= Start ? Dot : Path.size();
  Dir = Path.substr(0, Start);
  Name = Path.substr(Start, NameEnd - Start);
  Ext = Path.substr(NameEnd);
}

void MChDir(const std::string& Dir) {
  ioError = FileSys::SetCurrentDir(WinUtl::DelBackSlash(Dir)) ? 0 : FileSys::LastError();
}

bool FExists(const std::string& Name) { return FileSys::FileExists(Name); }

bool DriveValid(char DriveLetter) {
  return (DriveLetter >= 'A' && DriveLetter <= 'Z') || (DriveLetter >= 'a' && DriveLetter <= 'z');
}

bool PrinterOK(int32_t /*PrinterNumber*/) { return false; }

}  // namespace vexa::MyLib
