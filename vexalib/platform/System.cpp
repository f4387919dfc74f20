#include "vexalib/platform/System.h"

#include "vexalib/platform/Messages.h"

namespace vexa::System {

TClassInfo::TClassInfo(const char* AName, TClass AParent, TFactory AFactory, TDeclare ADeclare, bool AAbstract)
    : Name(AName), Parent(AParent), Factory(AFactory), Declare(ADeclare), Abstract(AAbstract) {}

TClassInfo::~TClassInfo() = default;

bool TClassInfo::InheritsFrom(TClass AClass) const noexcept {
  for (TClass c = this; c; c = c->Parent)
    if (c == AClass) return true;
  return false;
}

TObject* TClassInfo::CreateInstance(TObject* AOwner) const {
  if (Abstract) throw Exception(std::string("Cannot create an instance of the abstract class ") + Name);
  if (!Factory) throw Exception(std::string("The class ") + Name + " cannot be created without arguments");
  TObject* obj = Factory(AOwner);
  if (!obj) throw Exception(std::string("The class ") + Name + " cannot be created without arguments");
  return obj;
}

TObject::~TObject() = default;

TClass TObject::StaticClass() {
  static const TClassInfo info("TObject", nullptr, nullptr, &TypInfo::detail::DeclareOwnProps<TObject>, false);
  return &info;
}

void TObject::Free() noexcept {
  // BeforeDestruction may not throw (nothing does out of destruction); a failure that
  // still escapes ends the program, as any exception escaping a destructor would.
  BeforeDestruction();
  delete this;
}

void TObject::Dispatch(Messages::TMessage& Msg) { DefaultHandler(Msg); }

void TObject::DefaultHandler(Messages::TMessage& /*Msg*/) {}

}  // namespace vexa::System
