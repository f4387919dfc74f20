// VXObjuFields.cpp: field values and user text: the fields list of TVXObj, TVXObjField's
// stored and user values, numbers, colours, methods and dialogs, values sources.
#include <cmath>
#include <string>

#include "vexalib/objects/PropUtl.h"
#include "vexalib/objects/VXObju.h"
#include "vexalib/objects/internal/VXObjuImpl.h"
#include "vexalib/platform/DateTime.h"
#include "vexalib/platform/Interaction.h"
#include "vexalib/util/Stru.h"
#include "vexalib/util/WinUtl.h"

namespace vexa::VXObju {

using namespace VXRecTyp;
using namespace Impl;
using System::TObject;
using TypInfo::PPropInfo;
using VXObjDes::TVXObjDesc;
using VXObjDes::TVXObjFldDesc;

namespace {

// The user text of a stored value of the field described by D.
std::string UsrValueFromStored(const TVXObjFldDesc& D, const std::string& V) {
  // A nonzero coefficient takes precedence over the date, prefix and file name rules. With a
  // coefficient of 100, a stored 250 shows as 2.5, padded to GetNumDec digits when that is
  // nonzero.
  const float coef = D.GetUserCoef();
  if (coef != 0) {
    const double x = static_cast<double>(SysUtils::StrToFloat(V)) / static_cast<double>(coef);
    if (D.GetNumDec() != 0) {
      const int precision = D.GetBrowseWidth() != 0 ? D.GetBrowseWidth() : 10;
      return SysUtils::FloatToStrF(x, SysUtils::ffFixed, precision, D.GetNumDec());
    }
    return ShortestFloatText(x);
  }
  // Both an empty text and a stored 0 mean "no date" and give an empty user text.
  if (D.GetIsFileDateTime()) {
    if (V.empty()) return "";
    const int32_t n = Stru::StrToInt(V);
    if (n == 0) return "";
    return DateTime::DateTimeToStr(DateTime::FileDateToDateTime(n));
  }
  // A stripped value returns at once, without the file name step. With the prefix "ab", "abc"
  // gives "c", while "xbc" goes on to the tests below.
  if (D.UseStripPrefix()) {
    const std::string prefix = D.GetStripPrefix();
    if (V.compare(0, prefix.size(), prefix) == 0) return V.substr(prefix.size());
  }
  if (D.GetIsFileName()) return WinUtl::RelativeFileName(D.GetDefDir(), V, D.GetDefExt());
  return V;
}


}  // namespace

// ---------------------------------------------------------------------------------------
// Fields

TVXObjFields* TVXObj::GetFields() {
  // The list is built on first use. Each field is created in description order with the list as
  // its owner, so index i means the same field in both. HasField and GetFieldUsrValue rely on
  // this.
  if (!XR().Fields) {
    TVXObjFields* fields = TVXObjFields::Create(this);
    try {
      for (int i = 0; i < GetFieldCount(); ++i) TVXObjField::Create(fields, FDesc->GetField(i)->GetName());
    } catch (...) {
      fields->Free();
      throw;
    }
    // The list is stored only once complete. If a field constructor throws, the partial list is
    // freed and the next call starts afresh.
    X().Fields = fields;
  }
  return XR().Fields;
}

int TVXObj::GetFieldCount() const { return FDesc ? FDesc->GetFieldCount() : 0; }

bool TVXObj::HasField(const std::string& Name, TVXObjField*& Field) {
  // Field is cleared first, so a false result leaves it null. The search reads only the
  // descriptions, and the fields list is built when a name matches.
  Field = nullptr;
  if (!FDesc) return false;
  for (int i = 0; i < FDesc->GetFieldCount(); ++i)
    if (FDesc->GetField(i)->IsFldName(Name)) {
      Field = GetFields()->GetField(i);
      return true;
    }
  return false;
}

TVXObjField* TVXObj::FindField(const std::string& Name) {
  TVXObjField* field = nullptr;
  if (!HasField(Name, field)) RaiseError(erUnknownField, Name);
  return field;
}

TVXObjField* TVXObj::GetEfNameField() {
  if (!FDesc) return nullptr;
  const std::string name = FDesc->GetEfNameProp();
  // "Name" stands for the component name, not a described field, so there is no field object to
  // return.
  if (name == "Name") return nullptr;
  TVXObjField* field = nullptr;
  return HasField(name, field) ? field : nullptr;
}

bool TVXObj::ValuesSourceFieldFind(const std::string& Name, TVXObjField*& Field) {
  // The source of a field is kept in a companion field: for "Kind" it is "Kind_Src_Ptr".
  return HasField(Name + "_Src_Ptr", Field);
}

TVXObj* TVXObj::GetValuesSourceField(const std::string& Name) {
  TVXObjField* field = nullptr;
  if (!ValuesSourceFieldFind(Name, field)) return nullptr;
  // The companion holds an integer handle, looked up anew on each call. Zero means that no source
  // is set.
  const int32_t handle = field->GetInteger();
  return handle ? FindVXObjByHandle(handle) : nullptr;
}

void TVXObj::SetValuesSourceField(const std::string& Name, TVXObj* Obj) {
  // A null Obj is stored as handle 0, which GetValuesSourceField reads back as null. FindField
  // raises if the object has no companion field.
  FindField(Name + "_Src_Ptr")->SetInteger(Obj ? Obj->GetVXObjHandle() : 0);
}

std::string TVXObj::GetFieldUsrValue(int i) {
  // Once the fields list exists, the value goes through the field so that its OnGetUsrValue
  // handler applies. Before that, the description alone is enough and the list isn't built just
  // for reading.
  if (TVXObjFields* fields = XR().Fields) return fields->GetField(i)->GetUsrValue();
  const TVXObjFldDesc* d = FDesc->GetField(i);
  return UsrValueFromStored(*d, StoredText(this, d->GetPropIndex()));
}

void TVXObj::FillVXEnumNames(int i, Classes::TStrings* Names) {
  TVXObjFldDesc* d = FDesc ? FDesc->GetField(i) : nullptr;
  if (!d) RaiseError(erEnumNames, Txt("TVXObj.FillVXEnumNames "));
  const std::string text = Txt("TVXObj.FillVXEnumNames ") + d->GetName();
  if (!d->GetIsVXEnum()) RaiseError(erEnumNames, text);
  // Users are notified before the lookup, so a source they set in response is found. The object's
  // own source comes first, then the one held by the description, then a search through the open
  // file objects.
  UsersNotify(ncValuesSourceNeeded);
  TVXObj* source = GetValuesSourceField(d->GetName());
  if (!source) source = d->GetValuesSource();
  if (!source) {
    TVXObj* found = nullptr;
    if (VXFKeeper()->FindByVXObjPath(VXRecIDToStrStrip(d->GetValuesSourceRecID()) + ":", 0, found) && found) {
      // The found source is kept in the description, so later calls using that description skip
      // the search.
      d->SetValuesSource(found);
      source = found;
    }
  }
  if (!source) RaiseError(erEnumNamesSource, text);
  // With null Names the call still resolves the source, or raises if there is none, but collects
  // nothing.
  if (!Names) return;
  Names->Clear();
  for (TVXObj* c : source->Kids()) {
    TVXObjField* f = nullptr;
    // Children without this field are skipped, so an index into Names need not match the child's
    // index in the source.
    if (c->HasField(d->GetName(), f)) Names->Add(f->GetUsrValue());
  }
}

// ---------------------------------------------------------------------------------------
// TVXObjFields, TVXObjField

TVXObjFields::TVXObjFields(TVXObj* AObj) : TComponent(AObj), FObj(AObj) {}

// The cast holds only while every component owned by the list is a TVXObjField.
TVXObjField* TVXObjFields::GetField(int i) const { return static_cast<TVXObjField*>(Components(i)); }

TVXObjField::TVXObjField(TVXObjFields* AFields, const std::string& AName) : TComponent(AFields) {
  if (!AFields) throw EVXObj(Txt("TVXObjField.Create: nil AOwner"));
  FObj = AFields->GetObj();
  TVXObjDesc* desc = FObj->GetObjDesc();
  const int index = PropUtl::GetPropIndex(FObj, AName);
  const int first = desc ? desc->GetFirstPropIndex() : 0;
  // The property index covers the whole class, while descriptions count from the first described
  // property. With first 3 and 4 fields, indexes 3 to 6 pass and 5 selects description 2; anything
  // outside raises as an unknown field.
  if (!desc || index < first || index - first >= desc->GetFieldCount()) FObj->RaiseError(erUnknownField, AName);
  FPropIndex = index;
  FFldDesc = desc->GetField(index - first);
  FProp = FFldDesc->GetProp();
}

TVXObjFields* TVXObjField::GetFields() const noexcept { return static_cast<TVXObjFields*>(Owner()); }

bool TVXObjField::IsOrdinal() const noexcept { return IsOrdinalKind(FProp->Kind()); }

std::string TVXObjField::GetValue() const { return StoredText(FObj, FPropIndex); }

void TVXObjField::SetValue(const std::string& Text) {
  // Float text has its decimal separator adjusted before the property is set; other kinds take the
  // text as it is.
  PropUtl::ClassSetPropStr(FObj, FPropIndex, FProp->Kind() == TypInfo::tkFloat ? WinUtl::FixDecSep(Text) : Text);
  // A change to a sort field makes the owner sort again, so the position of FObj among its
  // siblings may change during this call.
  if (FFldDesc->GetIsSortField())
    if (TVXObj* owner = FObj->GetOwnerObj()) owner->Sort();
}

std::string TVXObjField::GetUsrValue() const {
  // The handler receives the stored text and replaces the built-in conversion entirely.
  if (OnGetUsrValue) return OnGetUsrValue(GetValue());
  return UsrValueFromStored(*FFldDesc, GetValue());
}

void TVXObjField::SetUsrValue(const std::string& Text) {
  std::string v = Text;
  const float coef = FFldDesc->GetUserCoef();
  if (coef != 0) {
    // This reverses the division used for display: with a coefficient of 100, "2.5" is stored as
    // 250. For an ordinal field "0.125" gives 12.5, which rounds to 12.
    const double x = static_cast<double>(SysUtils::StrToFloat(Text)) * static_cast<double>(coef);
    // An ordinal field takes the scaled value rounded, halves to even.
    v = IsOrdinal() ? std::to_string(SysUtils::Round(x)) : ShortestFloatText(x);
  } else {
    if (FFldDesc->UseStripPrefix()) v = FFldDesc->GetStripPrefix() + Text;
    // Empty text skips the date conversion and is stored empty, which reads back as no date.
    if (!v.empty() && FFldDesc->GetIsFileDateTime())
      v = std::to_string(DateTime::DateTimeToFileDate(DateTime::StrToDateTime(v)));
    else if (FFldDesc->GetIsFileName())
      v = WinUtl::RelativeFileName(FFldDesc->GetDefDir(), v, FFldDesc->GetDefExt());
  }
  // Unlike OnGetUsrValue, this handler runs after the built-in conversion, so it receives text
  // already in stored form.
  SetValue(OnSetUsrValue ? OnSetUsrValue(v) : v);
}

int32_t TVXObjField::GetInteger() const {
  const TypInfo::TTypeKind k = FProp->Kind();
  if (IsOrdinalKind(k)) return TypInfo::GetOrdProp(FObj, FProp);
  if (IsTextKind(k)) return Stru::StrToInt(GetValue());
  // RaiseError must not return here, because no value follows it. GetFloat ends the same way.
  FObj->RaiseError(erFieldConversion, "GetInteger Fld: " + GetName());
}

void TVXObjField::SetInteger(int32_t n) {
  const TypInfo::TTypeKind k = FProp->Kind();
  // The property is set directly, not through SetValue, so changing a sort field this way doesn't
  // sort the owner. SetFloat behaves alike.
  if (IsOrdinalKind(k))
    TypInfo::SetOrdProp(FObj, FProp, n);
  else if (IsTextKind(k))
    PropUtl::ClassSetPropStr(FObj, FPropIndex, std::to_string(n));
  else
    FObj->RaiseError(erFieldConversion, "SetInteger " + GetName() + " Fld: " + GetName());
}

long double TVXObjField::GetFloat() const {
  const TypInfo::TTypeKind k = FProp->Kind();
  if (k == TypInfo::tkFloat) return TypInfo::GetFloatProp(FObj, FProp);
  if (k == TypInfo::tkInteger) return TypInfo::GetOrdProp(FObj, FProp);
  if (IsTextKind(k)) return SysUtils::StrToFloat(GetValue());
  FObj->RaiseError(erFieldConversion, "GetFloat Fld: " + GetName());
}

void TVXObjField::SetFloat(long double x) {
  const TypInfo::TTypeKind k = FProp->Kind();
  if (k == TypInfo::tkFloat)
    TypInfo::SetFloatProp(FObj, FProp, x);
  else if (k == TypInfo::tkInteger)
    TypInfo::SetOrdProp(FObj, FProp, static_cast<int32_t>(SysUtils::Round(x)));
  else if (IsTextKind(k))
    PropUtl::ClassSetPropStr(FObj, FPropIndex, ShortestFloatText(static_cast<double>(x)));
  else
    FObj->RaiseError(erFieldConversion, "SetFloat Fld: " + GetName());
}

int32_t TVXObjField::GetColorCount() const noexcept { return FFldDesc->GetColorCount(); }

TColor TVXObjField::GetColor(int i, TColorType ColorType) const noexcept { return FFldDesc->GetColor(i, ColorType); }

void TVXObjField::DoGetColor(int32_t State, TColor& Pen, TColor& Brush) const {
  (void)State;
  // Pen and Brush keep the caller's colours unless the field is an enumeration whose value has a
  // colour. With a count of 3, only values 0 to 2 change them.
  if (FProp->Kind() != TypInfo::tkEnumeration) return;
  const int32_t v = TypInfo::GetOrdProp(FObj, FProp);
  if (v < 0 || v >= GetColorCount()) return;
  Pen = GetColor(v, ctPen);
  Brush = GetColor(v, ctBrush);
}

void TVXObjField::UpdateNow() { FObj->UsersNotify(ncUpdateNow); }

System::TMethod TVXObjField::GetMethod() const noexcept {
  if (!FFldDesc->GetIsMethod() || !FAction) return System::TMethod{};
  return FAction->OnExecute.Method();
}

void TVXObjField::SetMethod(const System::TMethod& Method) {
  if (!FFldDesc->GetIsMethod()) return;
  // The action is created on the first assignment and reused later. Its caption is set only then;
  // further calls replace just the handler.
  if (!FAction) {
    FAction = TVXObjAction::Create(this);
    FAction->SetCaption(FFldDesc->GetCaption());
  }
  FAction->OnExecute = System::TNotifyEvent(Method);
}

std::string TVXObjField::GetAsFullFileName() const {
  return WinUtl::AbsoluteFileName(FFldDesc->GetDefDir(), GetValue(), FFldDesc->GetDefExt());
}

bool TVXObjField::FieldFileNameOpenSelect(std::string& Name) {
  return FileNameOpenSelect(Name, FFldDesc->GetCaption(), FFldDesc->GetFilter(), FFldDesc->GetDefDir());
}

void TVXObjField::DoFieldFileNameOpenSelect() {
  const std::string current = GetAsFullFileName();
  std::string name = current;
  // Cancelling, or choosing the same full name, neither stores anything nor notifies the users.
  if (!FieldFileNameOpenSelect(name) || name == current) return;
  // The dialog works with full names, but the value is made relative to the default directory
  // again before it is stored.
  SetValue(WinUtl::RelativeFileName(FFldDesc->GetDefDir(), name, FFldDesc->GetDefExt()));
  FObj->UsersNotify(ncFileNameSelected);
}

bool TVXObjField::DirSelect(std::string& Dir) {
  std::string chosen = Dir;
  bool ok = false;
  // An installed GUi object takes the request; otherwise the platform's folder dialog is used.
  // Both fill local variables, so Dir stays unchanged on cancel.
  if (GUi) {
    ok = GUi->DirSelect(FFldDesc->GetCaption(), chosen);
  } else {
    Interaction::TFolderDialogRequest req;
    req.Title = FFldDesc->GetCaption();
    req.InitialDir = Dir;
    Interaction::TFolderDialogAnswer answer = Interaction::FolderDialog(req);
    ok = answer.Accepted;
    chosen = answer.Folder;
  }
  if (!ok) return false;
  Dir = WinUtl::AddBackSlash(chosen);
  return true;
}

void TVXObjField::DoDirSelect() {
  const std::string current = GetValue();
  std::string dir = current;
  // DirSelect ends an accepted folder with a backslash. A stored value without one therefore
  // differs even when the same folder is chosen, and is stored again with a notification.
  if (!DirSelect(dir) || dir == current) return;
  SetValue(dir);
  FObj->UsersNotify(ncDirSelected);
}

void TVXObjField::DoCheckListBoxFormExecute() {
  int32_t mask = GetInteger();
  // The dialog edits a local copy of the mask, which is written back only when it reports
  // acceptance.
  if (FFldDesc->CheckListBoxFormExecute(mask)) SetInteger(mask);
}

}  // namespace vexa::VXObju
