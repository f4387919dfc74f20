// IniObj: TIniObject, a non-visual component that keeps the simple published properties
// of its owner's other components in an INI file: read back when the owner has been
// loaded, written once when the owner is being destroyed (while every component still
// exists). One section per named component ("Owner.Component" with UseSectionPrefix), one
// key per integer, float or short-string property; other kinds are not stored.
#pragma once

#include <string>

#include "vexalib/platform/Classes.h"
#include "vexalib/platform/System.h"
#include "vexalib/platform/TypInfo.h"

namespace vexa::IniObj {

class TIniObject : public Classes::TComponent {
  VX_CLASS(TIniObject, Classes::TComponent);

 public:
  // Loads the values of the owner's components (nothing without an owner or when
  // Disabled). Text that is no number raises the conversion error; the properties after
  // it are not read.
  void Read();
  // Stores the values (nothing without an owner or when Disabled); raises when the file
  // cannot be written.
  void Write();
  void ReadWrite(bool DoRead);

  // The INI file Read and Write use: FileName (with IniExt, ".INI" when empty, added when
  // it has no extension), else with FormNameIsIniName the owner's name + IniExt, else the
  // executable's name with IniExt; a name without directory lies in the executable's
  // directory.
  std::string IniFileName() const;
  // True once the values were written at the owner's teardown.
  bool Written() const noexcept { return FWritten; }

  System::ShortString<255> FFileName;
  System::ShortString<255> FIniExt;
  bool FUseSectionPrefix = true;
  bool FFormNameIsIniName = false;
  bool FDisabled = false;

  static void DeclareProps(TypInfo::TPropDecl<TIniObject>& p) {
    p.Prop<&TIniObject::FFileName>("FileName");
    p.Prop<&TIniObject::FIniExt>("IniExt");
    p.Prop<&TIniObject::FUseSectionPrefix>("UseSectionPrefix");
    p.Prop<&TIniObject::FFormNameIsIniName>("FormNameIsIniName");
    p.Prop<&TIniObject::FDisabled>("Disabled");
  }

 protected:
  explicit TIniObject(Classes::TComponent* AOwner);
  // The owner's stored form has been loaded: Read.
  void Loaded() override;
  // The owner going away (it tells this component first, before it frees any of its
  // components): Write, once. A component of the owner freed earlier writes nothing.
  void Notification(Classes::TComponent* AComponent, Classes::TOperation Operation) override;

 private:
  bool FWritten = false;
};

// Registers TIniObject on the palette page "Samples".
void Register();

}  // namespace vexa::IniObj
