/*
 * Saves and restores property values by walking the owner's component list and each component's
 * property list, with one routine serving both directions. The owner's loading leads through
 * Loaded to Read, and its removal notice leads through Notification to Write, so the values follow
 * the owner's lifetime without a call from outside. Handled picks the properties, IniFileName
 * works out the file anew for each pass, and float text is made and parsed with the same fixed
 * settings. FDisabled and a missing owner stop both directions at one place in ReadWrite.
 */
#include "vexalib/config/IniObj.h"

#include <exception>

#include "vexalib/platform/FileSys.h"
#include "vexalib/platform/IniFiles.h"
#include "vexalib/platform/SysUtils.h"
#include "vexalib/util/Fileu.h"
#include "vexalib/util/Msgu.h"

namespace vexa::IniObj {

using namespace vexa::TypInfo;
using Classes::TComponent;

namespace {

// Both accessors are required, so a read-only property is neither written nor read. Kinds that
// fall to the default, such as long strings, are left out, which also keeps a component's own Name
// out of the file.
bool Handled(PPropInfo P) {
  switch (P->Kind()) {
    case tkInteger:
      return P->GetOrd && P->SetOrd;
    case tkFloat:
      return P->GetFloat && P->SetFloat;
    case tkString:
      return P->GetStr && P->SetStr;
    default:
      return false;
  }
}

// Number text in the file always has '.' as its decimal separator.
SysUtils::TFormatSettings PointSettings() {
  SysUtils::TFormatSettings fs = SysUtils::FormatSettings;
  fs.DecimalSeparator = '.';
  fs.ThousandSeparator = ',';
  return fs;
}

// Both sides are narrowed before comparing: 0.1f gives the text 0.100000001490116, which differs
// from it as long double but is the same float.
bool SameInType(long double A, long double B, TFloatType T) {
  switch (T) {
    case ftSingle:
      return static_cast<float>(A) == static_cast<float>(B);
    case ftDouble:
      return static_cast<double>(A) == static_cast<double>(B);
    default:
      return A == B;
  }
}

// The shortest general text (15 to 18 digits) that reads back as the same value of the
// property's float type.
std::string FloatText(long double Value, TFloatType T, const SysUtils::TFormatSettings& Fs) {
  std::string text;
  // For a double 1/3, 15 digits read back as another value and 16 digits match, so the loop stops
  // there. When nothing matches, the 18-digit text is returned.
  for (int precision = 15; precision <= 18; ++precision) {
    text = SysUtils::FloatToStrF(Value, SysUtils::ffGeneral, precision, 0, Fs);
    long double back = 0;
    if (SysUtils::TryStrToFloat(text, back, Fs) && SameInType(back, Value, T)) break;
  }
  return text;
}

}  // namespace

TIniObject::TIniObject(TComponent* AOwner) : TComponent(AOwner) {
  // The owner tells the components that asked for it about its end before it frees any
  // of its own components.
  if (AOwner) FreeNotification(AOwner);
}

std::string TIniObject::IniFileName() const {
  const std::string ext = FIniExt.Empty() ? std::string(".INI") : FIniExt.Str();
  std::string name;
  if (!FFileName.Empty()) {
    name = FFileName.Str();
    if (FileSys::ExtractFileExt(name).empty()) name += ext;
  } else if (FFormNameIsIniName && Owner()) {
    name = Owner()->Name() + ext;
  } else {
    name = FileSys::ChangeFileExt(Fileu::GetEXEName(), ext);
  }
  // Any directory part, even a relative one such as "sub/x.ini", keeps the name as it is.
  if (FileSys::ExtractFilePath(name).empty()) name = Fileu::GetEXEDir() + name;
  return name;
}

void TIniObject::ReadWrite(bool DoRead) {
  TComponent* owner = Owner();
  if (!owner || FDisabled) return;
  const SysUtils::TFormatSettings fs = PointSettings();
  IniFiles::TIniFile ini(IniFileName());
  for (int i = 0; i < owner->ComponentCount(); ++i) {
    TComponent* c = owner->Components(i);
    // A component without a name has no section of its own.
    if (c == this || c->Name().empty()) continue;
    const std::string section = FUseSectionPrefix ? owner->Name() + "." + c->Name() : c->Name();
    for (PPropInfo p : GetPropList(c)) {
      if (!Handled(p)) continue;
      if (DoRead) {
        const std::string text = ini.ReadString(section, p->Name, "");
        // A missing key and an empty value look the same here, and both leave the property at its
        // present value.
        if (text.empty()) continue;
        switch (p->Kind()) {
          case tkInteger:
            p->SetOrd(c, SysUtils::StrToInt(text));
            break;
          case tkFloat:
            p->SetFloat(c, SysUtils::StrToFloat(text, fs));
            break;
          default:
            p->SetStr(c, text);
            break;
        }
      } else {
        std::string text;
        switch (p->Kind()) {
          case tkInteger:
            text = std::to_string(p->GetOrd(c));
            break;
          case tkFloat:
            text = FloatText(p->GetFloat(c), p->PropType->FloatType, fs);
            break;
          default:
            text = p->GetStr(c);
            break;
        }
        if (!text.empty()) ini.WriteString(section, p->Name, text);
      }
    }
  }
  if (!DoRead) ini.UpdateFile();
}

void TIniObject::Read() { ReadWrite(true); }

void TIniObject::Write() { ReadWrite(false); }

void TIniObject::Loaded() {
  inherited::Loaded();
  Read();
}

void TIniObject::Notification(TComponent* AComponent, Classes::TOperation Operation) {
  const bool ownerGoes = Operation == Classes::opRemove && AComponent && AComponent == Owner();
  inherited::Notification(AComponent, Operation);
  if (!ownerGoes || FWritten) return;
  // Set before the attempt, so a write that fails is reported once and not repeated by a later
  // notice.
  FWritten = true;
  // Runs inside the owner's teardown, where nothing may escape.
  try {
    Write();
  } catch (const std::exception& e) {
    Msgu::SysError(std::string("TIniObject: ") + e.what());
  } catch (...) {
    Msgu::SysError("TIniObject: the values could not be written");
  }
}

void Register() { Classes::RegisterComponents("Samples", {TIniObject::StaticClass()}); }

}  // namespace vexa::IniObj
