/*
 * Builds and keeps run-time descriptions of record object classes, so that editors, browsers and
 * menus can list an object's fields without knowing its class. The registry looks a description up
 * by record ID and creates it from the object on a miss. A class description then builds four
 * field lists from the published properties and the class's record table. The fields of these
 * lists point into that table, so captions, flags and masks are read from shared entries, and a
 * flag set through one list shows in the others. Dialogs and cell editors are reached through
 * installable hooks.
 */
#include "vexalib/objects/VXObjDes.h"

#include <algorithm>
#include <string>

#include "vexalib/objects/PropUtl.h"
#include "vexalib/objects/VXObju.h"
#include "vexalib/platform/SysUtils.h"
#include "vexalib/platform/Interaction.h"
#include "vexalib/util/CheckListFrm.h"
#include "vexalib/util/Links.h"
#include "vexalib/util/Msgu.h"
#include "vexalib/util/Stru.h"
#include "vexalib/util/WinUtl.h"

namespace vexa::VXObjDes {

using namespace VXRecTyp;
using Links::GetTxt;
using System::TObject;
using VXObju::TVXObj;

namespace {

// The set dialog of the library: the check-list form, run modally.
class TCheckListSetDialog : public TVXSetDialog {
 public:
  // Mask is both input and result: it is written only after the user confirms, so a cancelled
  // dialog leaves the caller's value as it was.
  bool Execute(const std::string& Caption, const std::string& OkCaption, const Classes::TStrings& Items,
               int32_t& Mask) override {
    System::TOwned<CheckListFrm::TCheckListForm> form(CheckListFrm::TCheckListForm::Create(nullptr));
    form->SetCaption(Caption);
    form->Button1()->SetCaption(OkCaption);
    form->SetList(&Items);
    // The form takes the flags as raw bytes. The unsigned copy keeps the bit pattern, so a Mask of
    // -1 goes in as 32 set bits and a set top bit survives the round trip.
    uint32_t bits = static_cast<uint32_t>(Mask);
    form->SetFlags(&bits, sizeof bits);
    if (form->ShowModal() != Interaction::mrOk) return false;
    form->GetFlags(&bits, sizeof bits);
    Mask = static_cast<int32_t>(bits);
    return true;
  }
};

TCheckListSetDialog GCheckListSetDialog;
// Null means that nothing is installed and the built-in check-list dialog is used. The pointer is
// only borrowed, so an installed dialog must stay alive until it is removed.
TVXSetDialog* GSetDialog = nullptr;
// Unlike the set dialog, the factory has no built-in fallback, so callers must be ready for null.
TVXCellEditorFactory* GCellEditorFactory = nullptr;

// The error form of the object core for a record kind.
[[noreturn]] void DescError(TVXRecID AID, int ACode, const std::string& AText) {
  VXObju::RaiseVXObjError(AID, ACode, AText);
}

// Reports through SysError where nothing may be thrown.
void ReportNoThrow(const std::string& AText, bool ATranslate) noexcept {
  // The translation is inside the try as well, since GetTxt builds strings and can throw like the
  // report itself.
  try {
    Msgu::SysError(ATranslate ? GetTxt(AText) : AText);
  } catch (...) {
  }
}

[[noreturn]] void ListIndexError(int AIndex) {
  throw SysUtils::EListError(GetTxt("List index out of bounds") + " (" + std::to_string(AIndex) + ")");
}

}  // namespace

// ---------------------------------------------------------------------------------------
// Seams

void InstallSetDialog(TVXSetDialog* ADialog) { GSetDialog = ADialog; }
void RemoveSetDialog(TVXSetDialog* ADialog) {
  // Only the installed dialog can remove itself. If A is installed and then B, a late removal of A
  // leaves B in place.
  if (GSetDialog == ADialog) GSetDialog = nullptr;
}
TVXSetDialog* CurrentSetDialog() { return GSetDialog ? GSetDialog : &GCheckListSetDialog; }

void InstallCellEditorFactory(TVXCellEditorFactory* AFactory) { GCellEditorFactory = AFactory; }
void RemoveCellEditorFactory(TVXCellEditorFactory* AFactory) {
  if (GCellEditorFactory == AFactory) GCellEditorFactory = nullptr;
}
TVXCellEditorFactory* CurrentCellEditorFactory() { return GCellEditorFactory; }

// ---------------------------------------------------------------------------------------
// TVXObjFldDesc

TVXObjFldDesc::TVXObjFldDesc(TVXObjFldDescs* AFldDescs, TypInfo::PPropInfo AProp, int APropIndex)
    : FProp(AProp), FPropIndex(APropIndex), FFldDescs(AFldDescs) {
  // The list is tested before the property because the next check reads the record ID through it.
  // GetObjDesc and GetVXIndex later use FFldDescs without a test and rely on this one.
  if (!AFldDescs) throw EEmptyFldDescs(GetTxt("EEmptyFldDescs"));
  if (!AProp) DescError(AFldDescs->GetObjDesc() ? AFldDescs->GetObjDesc()->GetRecID() : 0, VXObju::erNoProperty, "");
}

TVXObjFldDesc::~TVXObjFldDesc() {
  // An exception that leaves a destructor ends the program, so a failed release is reported and
  // dropped here.
  try {
    ReleaseValuesSource();
  } catch (const std::exception& e) {
    ReportNoThrow(e.what(), false);
  } catch (...) {
    ReportNoThrow("TVXObjFldDesc: the values source could not be released", true);
  }
}

// The text is chosen in steps: the table's caption, else the property name split into words, then
// translated. The result is cached, so a later change of the table's caption or of the language
// does not show in this descriptor.
std::string TVXObjFldDesc::GetCaption() const {
  if (!FCaption.empty()) return FCaption;
  std::string c = FVXFldDesc ? FVXFldDesc->Caption : std::string();
  if (c.empty()) c = Stru::InsertSpacesIntoMultiWordName(FProp->Name);
  FCaption = GetTxt(c);
  return FCaption;
}

std::string TVXObjFldDesc::GetHint() const {
  if (!FVXFldDesc || FVXFldDesc->Hint.empty()) return {};
  return GetTxt(FVXFldDesc->Hint);
}

int32_t TVXObjFldDesc::GetEditWidth() const noexcept { return FVXFldDesc ? FVXFldDesc->EditWidth : 0; }
int32_t TVXObjFldDesc::GetBrowseWidth() const noexcept { return FVXFldDesc ? FVXFldDesc->BrowseWidth : 0; }
int32_t TVXObjFldDesc::GetNumDec() const noexcept { return FVXFldDesc ? FVXFldDesc->NumDec : 0; }
float TVXObjFldDesc::GetUserCoef() const noexcept { return FVXFldDesc ? FVXFldDesc->UserCoef : 0.0f; }

// Every bit of Mask has to be set: with Flags 5, a Mask of 4 gives true and a Mask of 6 gives
// false. Without a table entry the answer is false, even for a Mask of 0.
bool TVXObjFldDesc::IsFlagSet(uint32_t Mask) const noexcept {
  return FVXFldDesc && (FVXFldDesc->Flags & Mask) == Mask;
}

// Writes into the class's table, not into this descriptor, so the other lists of the same class
// see the new flag at once. Without a table entry the call does nothing.
void TVXObjFldDesc::SetFlag(uint32_t Mask, bool On) noexcept {
  if (!FVXFldDesc) return;
  if (On)
    FVXFldDesc->Flags |= Mask;
  else
    FVXFldDesc->Flags &= ~Mask;
}

std::string TVXObjFldDesc::GetEditMask() const { return FVXFldDesc ? FVXFldDesc->EditMask : std::string(); }
std::string TVXObjFldDesc::GetDefDir() const { return FVXFldDesc ? FVXFldDesc->DefDir : std::string(); }
std::string TVXObjFldDesc::GetStripPrefix() const { return FVXFldDesc ? FVXFldDesc->StripPrefix : std::string(); }

void TVXObjFldDesc::SetDefDir(const std::string& Dir) {
  if (FVXFldDesc) FVXFldDesc->DefDir = Dir;
}

std::string TVXObjFldDesc::GetFilter() const {
  if (!FVXFldDesc || FVXFldDesc->Filter.empty()) return {};
  return GetTxt(FVXFldDesc->Filter);
}

std::string TVXObjFldDesc::GetDefExt() const {
  if (!FVXFldDesc || FVXFldDesc->Filter.empty()) return {};
  // Takes the extension from the raw filter, not from the translated text that GetFilter returns.
  return WinUtl::GetExtFromFileDialogFilter(FVXFldDesc->Filter, 1);
}

int32_t TVXObjFldDesc::GetColorCount() const noexcept {
  // A missing color table or a negative count gives 0, which makes GetColor refuse every index
  // before it touches the table.
  return FVXFldDesc && FVXFldDesc->Colors ? std::max<int32_t>(FVXFldDesc->ColorCount, 0) : 0;
}

TColor TVXObjFldDesc::GetColor(int Index, TColorType ColorType) const noexcept {
  if (Index < 0 || Index >= GetColorCount() || ColorType > ctBrush) return 0;
  return FVXFldDesc->Colors[Index][ColorType];
}

bool TVXObjFldDesc::UseStripPrefix() const {
  return GetIsEnum() && FVXFldDesc && !FVXFldDesc->StripPrefix.empty() && VXObju::UserMode == umUser;
}

TVXRecID TVXObjFldDesc::GetValuesSourceRecID() const noexcept {
  return FVXFldDesc ? FVXFldDesc->ValuesSourceRecID : 0;
}

// Makes Obj the source of this field's values and registers the field as its user. Null drops the
// current source, and setting the same object again changes nothing.
void TVXObjFldDesc::SetValuesSource(TObject* Obj) {
  if (Obj == static_cast<TObject*>(FValuesSource)) return;
  if (!Obj) {
    ReleaseValuesSource();
    return;
  }
  auto* source = dynamic_cast<TVXObj*>(Obj);
  const TVXRecID own = GetObjDesc() ? GetObjDesc()->GetRecID() : 0;
  if (!source) DescError(own, VXObju::erValuesSource, GetTxt("TVXObjFldDesc.SetValuesSource"));
  const TVXRecID wanted = GetValuesSourceRecID();
  // A wanted ID of 0 accepts a source of whatever record kind. Both checks run before the old
  // source is released, so a refused object leaves the present one in place.
  if (wanted != 0 && wanted != source->GetRecID()) DescError(own, VXObju::erValuesSourceField, VXRecIDToStr(source->GetRecID()));
  ReleaseValuesSource();
  // Registration comes before the assignment. If it throws, the field holds no source rather than
  // one that does not know it as a user.
  source->UserRegister(this);
  FValuesSource = source;
}

void TVXObjFldDesc::ReleaseValuesSource() {
  TVXObj* source = FValuesSource;
  // The field is cleared before the source is called, so a notification arriving during
  // UserUnregister finds no source and does not start a second release.
  FValuesSource = nullptr;
  if (source) source->UserUnregister(this);
}

void TVXObjFldDesc::Dispatch(Messages::TMessage& Msg) {
  // The source announces its own destruction through this message. Dropping the pointer here keeps
  // the field from using a destroyed object; messages about other objects go on to the base class.
  if (Msg.Msg == Messages::WM_VXOBJNOTIFY && Msg.WParam == VXObju::ncObjDestroyed && FValuesSource &&
      reinterpret_cast<TObject*>(Msg.LParam) == static_cast<TObject*>(FValuesSource)) {
    SetValuesSource(nullptr);
    return;
  }
  inherited::Dispatch(Msg);
}

TVXObjDesc* TVXObjFldDesc::GetObjDesc() const noexcept { return FFldDescs->GetObjDesc(); }

// Converts a property index into an index of the class's field table. If ChangeTime is property 2,
// the first field is property 3, and property 5 has index 2.
int TVXObjFldDesc::GetVXIndex() const noexcept { return FPropIndex - FFldDescs->GetFirstPropIndex(); }

bool TVXObjFldDesc::IsFldName(std::string_view Name) const noexcept {
  const TVXObjDesc* desc = GetObjDesc();
  // The class flag affects this comparison only; Find on the lists stays case-sensitive.
  if (desc && desc->IsClassFlagSet(cfFldNameIgnoreCase)) return SysUtils::SameText(Name, FProp->Name);
  return Name == FProp->Name;
}

// Returns false when no enum names could be filled in. In user mode the names are shortened in
// place, so item i still stands for the same enum value.
bool TVXObjFldDesc::FillComboBoxItems(Classes::TStrings* Names) const {
  if (!PropUtl::FillEnumNames(FProp, Names)) return false;
  if (UseStripPrefix()) {
    const std::size_t cut = FVXFldDesc->StripPrefix.size();
    Names->BeginUpdate();
    for (int i = 0; i < Names->Count(); ++i) {
      const std::string s = Names->Strings(i);
      // The cut goes by length: a prefix of 2 characters turns "ctPen" into "Pen". A name no
      // longer than the prefix becomes an empty text, which keeps its row.
      Names->SetStrings(i, s.size() > cut ? s.substr(cut) : std::string());
    }
    Names->EndUpdate();
  }
  return true;
}

Classes::TComponent* TVXObjFldDesc::CreateCellEditor(Classes::TComponent* Owner, TVXObj* Obj) {
  return GCellEditorFactory ? GCellEditorFactory->CreateCellEditor(*this, Owner, Obj) : nullptr;
}

bool TVXObjFldDesc::CheckListBoxFormExecute(int32_t& Mask) const {
  if (!GetIsSetType()) return false;
  Classes::TStringList names;
  PropUtl::FillSetEnumNames(FProp, &names);
  // The dialog works on a copy, so Mask stays untouched unless the dialog reports success,
  // whatever an installed dialog does with its argument.
  int32_t value = Mask;
  if (!CurrentSetDialog()->Execute(GetCaption(), GetTxt("&OK"), names, value)) return false;
  Mask = value;
  return true;
}

// ---------------------------------------------------------------------------------------
// TVXObjFldDescs

TVXObjFldDescs::TVXObjFldDescs(TVXObjDesc* AObjDesc, const std::string& Names) : FObjDesc(AObjDesc) { Fill(Names); }

TVXObjFldDescs::~TVXObjFldDescs() { ClearFldDescs(); }

// Rebuilds the list from a comma-separated text. An empty text takes every property after
// ChangeTime, hidden ones included; otherwise the order of the names decides the order of the
// fields. Without a class the list stays empty.
void TVXObjFldDescs::Fill(const std::string& Names) {
  ClearFldDescs();
  FFirstPropIndex = 0;
  if (!FObjDesc || !FObjDesc->GetObjClass()) return;
  const TypInfo::TPropList& props = TypInfo::GetPropList(FObjDesc->GetObjClass());
  // The fields follow ChangeTime; a class without it has none.
  int first = props.Count();
  for (int i = 0; i < props.Count(); ++i)
    if (props[i]->Name == "ChangeTime") {
      first = i + 1;
      break;
    }
  // Must be set before the first AddFldDesc, which subtracts it to find the table entry.
  FFirstPropIndex = first;

  const std::string names = SysUtils::Trim(Names);
  if (names.empty()) {
    for (int i = first; i < props.Count(); ++i) AddFldDesc(props[i], i);
    return;
  }
  const VXRecTyp::TVXRecDesc* rd = FObjDesc->GetRecDesc();
  const VXRecTyp::TVXFldDescs* entries = rd ? rd->FldDescs : nullptr;
  std::string rest = names;
  std::string word;
  while (WinUtl::ExtractWord(UtlType::SetOfChar{','}, word, rest)) {
    if (word.empty()) continue;
    for (int i = first; i < props.Count(); ++i) {
      // The match is exact, and a name that fits no property after ChangeTime is skipped without
      // an error.
      if (props[i]->Name != word) continue;
      const int entry = i - first;
      // A hidden field is left out even when it is named. Fields beyond the table's size have no
      // flags to test and are added.
      if (!(entries && entry < VXMaxFldDescs && ((*entries)[static_cast<std::size_t>(entry)].Flags & ffHidden)))
        AddFldDesc(props[i], i);
      break;
    }
  }
}

TVXObjFldDesc* TVXObjFldDescs::AddFldDesc(TypInfo::PPropInfo Prop, int Index) {
  System::TOwned<TVXObjFldDesc> desc(TVXObjFldDesc::Create(this, Prop, Index));
  // The field reads its entry of the class's table: entry i for field i.
  const VXRecTyp::TVXRecDesc* rd = FObjDesc ? FObjDesc->GetRecDesc() : nullptr;
  // The range test leaves a property past the end of the table without an entry; its getters then
  // return empty or zero defaults.
  const int entry = Index - FFirstPropIndex;
  if (rd && rd->FldDescs && entry >= 0 && entry < VXMaxFldDescs)
    desc->SetVXFldDesc(&(*rd->FldDescs)[static_cast<std::size_t>(entry)]);
  // Count() is the position the new field is about to get, so this must precede the push_back. A
  // repeated name keeps its first position: "A,B,A" makes three fields, and Find("A") returns the
  // first. The key is a view of the name, not a copy, so that text must outlive the map entry.
  FByName.try_emplace(std::string_view(desc->GetName()), Count());
  FItems.push_back(std::move(desc));
  return FItems.back().get();
}

TVXObjFldDesc* TVXObjFldDescs::GetFldDesc(int i) const {
  if (i < 0 || i >= Count()) ListIndexError(i);
  return FItems[static_cast<std::size_t>(i)].get();
}

TVXObjFldDesc* TVXObjFldDescs::Find(std::string_view Name) const noexcept {
  const auto it = FByName.find(Name);
  return it == FByName.end() ? nullptr : FItems[static_cast<std::size_t>(it->second)].get();
}

// Searches by property index, which differs from the position in the list when names chose or
// reordered the fields. Returns null if the property is not listed.
TVXObjFldDesc* TVXObjFldDescs::FindByPropIndex(int PropIndex) const noexcept {
  for (const auto& d : FItems)
    if (d->GetPropIndex() == PropIndex) return d.get();
  return nullptr;
}

void TVXObjFldDescs::ClearFldDescs() noexcept {
  // The map goes first because its entries refer to positions in FItems and to names reached
  // through the fields.
  FByName.clear();
  while (!FItems.empty()) FItems.pop_back();
}

// ---------------------------------------------------------------------------------------
// TVXObjDesc

TVXObjDesc::TVXObjDesc(TVXObj* Obj) {
  // A null object is accepted: the members keep their defaults and Build still runs, so the four
  // lists exist either way.
  if (Obj) {
    FObjClass = Obj->ClassType();
    FRecID = Obj->GetRecID();
    FRecDesc = Obj->GetVXRecDesc();
  }
  Build();
}

TVXObjDesc::TVXObjDesc(System::TClass AClass, TVXRecID AID, VXRecTyp::TVXRecDesc* ARecDesc)
    : FObjClass(AClass), FRecID(AID), FRecDesc(ARecDesc) {
  Build();
}

TVXObjDesc::~TVXObjDesc() = default;

// Needs FObjClass and FRecDesc to be set, because the lists read them back through this descriptor
// while they fill. Each list owns separate field descriptors, so a values source set on a field of
// one list is not seen in another. An empty names text in the table yields the full field list.
void TVXObjDesc::Build() {
  FFields.reset(TVXObjFldDescs::Create(this, std::string()));
  std::string edit, browse, menu, browseChildren;
  if (FRecDesc) {
    edit = FRecDesc->EditFields;
    browse = FRecDesc->BrowseFields;
    menu = FRecDesc->MenuFields;
    browseChildren = FRecDesc->BrowseChildRecIDs;
  }
  FEditFields.reset(TVXObjFldDescs::Create(this, edit));
  FBrowseFields.reset(TVXObjFldDescs::Create(this, browse));
  FMenuFields.reset(TVXObjFldDescs::Create(this, menu));
  UpdateBrowseChildRecIDs(browseChildren);
}

int TVXObjDesc::GetBrowseFieldCount() const noexcept {
  // The mode picks the list here and in GetBrowseField, so an index is valid only as long as the
  // mode does not change between the two calls.
  return FBrowseMode == bmFull ? FFields->Count() : FBrowseFields->Count();
}

TVXObjFldDesc* TVXObjDesc::GetBrowseField(int i) const {
  return FBrowseMode == bmFull ? FFields->GetFldDesc(i) : FBrowseFields->GetFldDesc(i);
}

// Throws for an unknown name and so does not return null; use Find on the list to test whether a
// field exists.
TVXObjFldDesc* TVXObjDesc::FindFldDesc(std::string_view Name) const {
  if (TVXObjFldDesc* d = FFields->Find(Name)) return d;
  DescError(FRecID, VXObju::erUnknownField, std::string(Name));
}

std::string TVXObjDesc::GetCaption() const {
  if (!FCaption.empty()) return FCaption;
  if (FRecDesc && !FRecDesc->Caption.empty())
    FCaption = GetTxt(FRecDesc->Caption);
  else
    FCaption = VXRecIDToStrStrip(FRecID);
  return FCaption;
}

uint32_t TVXObjDesc::GetFlags() const noexcept { return FRecDesc ? FRecDesc->Flags : 0; }

int TVXObjDesc::GetChildRecIDCount() const noexcept {
  return FRecDesc && FRecDesc->ChildRecIDs ? std::max<int32_t>(FRecDesc->ChildRecIDCount, 0) : 0;
}

TVXRecID TVXObjDesc::GetChildRecID(int i) const {
  if (i < 0 || i >= GetChildRecIDCount())
    throw SysUtils::ERangeError(GetTxt("TVXObjDesc.ChildRecID ") + std::to_string(i));
  return FRecDesc->ChildRecIDs[i];
}

bool TVXObjDesc::IsBrowseChildRecID(TVXRecID AID) const noexcept {
  // An empty list means no restriction, so every record ID is accepted.
  return FBrowseChildRecIDs.empty() ||
         std::find(FBrowseChildRecIDs.begin(), FBrowseChildRecIDs.end(), AID) != FBrowseChildRecIDs.end();
}

TVXRecID TVXObjDesc::GetBrowseChildRecID(int i) const {
  if (i < 0 || i >= BrowseChildRecIDCount())
    throw SysUtils::ERangeError(GetTxt("TVXObjDesc.BrowseChildRecID ") + std::to_string(i));
  return FBrowseChildRecIDs[static_cast<std::size_t>(i)];
}

void TVXObjDesc::UpdateBrowseChildRecIDs(const std::string& Text) {
  FBrowseChildRecIDs.clear();
  std::string rest = Text;
  std::string word;
  while (WinUtl::ExtractWord(UtlType::SetOfChar{','}, word, rest)) {
    if (word.empty()) continue;
    // A trailing "ID" is dropped before the lookup, so "PartID" is looked up as "Part". The size
    // test keeps a bare "ID" from becoming an empty word.
    if (word.size() > 2 && word.find("ID") == word.size() - 2) word.erase(word.size() - 2);
    // The text "0" is mapped to record ID 0 directly, without a name lookup.
    FBrowseChildRecIDs.push_back(word == "0" ? 0 : StrToVXRecID(word));
  }
}

std::string TVXObjDesc::GetNameProp() const { return FRecDesc ? FRecDesc->NameProp : std::string(); }

std::string TVXObjDesc::GetEfNameProp() const {
  std::string name = GetNameProp();
  if (!name.empty()) return name;
  // The fallback runs in order: the table's name property, then the first field if the flags say
  // the record has a name, then "Name". The count test keeps GetFldDesc(0) from throwing on a
  // class without fields.
  if ((GetFlags() & static_cast<uint32_t>(VXObju::ofHasRecName)) && FFields->Count() > 0)
    return FFields->GetFldDesc(0)->GetName();
  return "Name";
}

std::string TVXObjDesc::GetDefDir() const { return FRecDesc ? FRecDesc->DefDir : std::string(); }

void TVXObjDesc::SetDefDir(const std::string& Dir) {
  // Changes the shared record table, so other descriptors built on the same table read the new
  // directory too.
  if (FRecDesc) FRecDesc->DefDir = Dir;
}

std::string TVXObjDesc::GetOpenFilter() const {
  if (!FRecDesc || FRecDesc->OpenFilter.empty()) return GetDefFilter();
  return GetTxt(FRecDesc->OpenFilter);
}

std::string TVXObjDesc::GetSaveFilter() const {
  if (!FRecDesc || FRecDesc->SaveFilter.empty()) return GetDefFilter();
  return GetTxt(FRecDesc->SaveFilter);
}

void TVXObjDesc::SetOpenFilter(const std::string& Filter) {
  if (FRecDesc) FRecDesc->OpenFilter = Filter;
}

void TVXObjDesc::SetSaveFilter(const std::string& Filter) {
  if (FRecDesc) FRecDesc->SaveFilter = Filter;
}

std::string TVXObjDesc::GetDefFilter() const {
  const std::string ext = GetDefExt();
  // Forms one description and pattern pair for a file dialog: caption "Part" with extension ".prt"
  // gives "Part (*.prt)|*.prt".
  return GetCaption() + " (*" + ext + ")|*" + ext;
}

std::string TVXObjDesc::GetDefExt() const { return VXRecDefFileExt(FRecID); }

void TVXObjDesc::SetClassFlag(uint32_t Mask, bool On) noexcept {
  if (On)
    FClassFlags |= Mask;
  else
    FClassFlags &= ~Mask;
}

// Fills the box with one row per field, checked where the field has Flag. CheckListBoxToFields
// pairs row i with field i, so the rows must stay in field order between the two calls.
void TVXObjDesc::FieldsToCheckListBox(uint32_t Flag, TVXCheckList& Box, std::string& Caption) {
  Classes::TStrings& items = Box.Items();
  items.BeginUpdate();
  try {
    items.Clear();
    Caption = GetCaption();
    for (int i = 0; i < FFields->Count(); ++i) {
      TVXObjFldDesc* d = FFields->GetFldDesc(i);
      const int k = items.Add(d->GetCaption());
      Box.SetChecked(k, d->IsFlagSet(Flag));
    }
  } catch (...) {
    // EndUpdate has to match BeginUpdate on the error path too, or the list would stay in its
    // updating state.
    items.EndUpdate();
    throw;
  }
  items.EndUpdate();
}

void TVXObjDesc::CheckListBoxToFields(uint32_t Flag, TVXCheckList& Box) {
  // Takes the smaller count, so a box with 3 rows for 5 fields changes the first 3 and leaves the
  // rest alone.
  const int n = std::min(FFields->Count(), Box.Items().Count());
  for (int i = 0; i < n; ++i) FFields->GetFldDesc(i)->SetFlag(Flag, Box.GetChecked(i));
}

// ---------------------------------------------------------------------------------------
// TVXObjDescs

constinit TVXObjDescs ObjDescs;

TVXObjDescs::~TVXObjDescs() {
  // The shortcut is cleared first, since it may point to a descriptor that the loop frees.
  FLast = nullptr;
  // A descriptor that objects still use (objects that outlive the registry) stays, so that
  // their destruction never reaches a freed descriptor.
  while (!FItems.empty()) {
    TVXObjDesc* d = FItems.back();
    FItems.pop_back();
    if (d->GetRefCount() <= 0) d->Free();
  }
}

// Tries the last hit before scanning the list, which helps when many objects of one kind come in a
// row. Desc is null whenever the result is false. The method is const but updates FLast.
bool TVXObjDescs::FindInfo(TVXRecID AID, TVXObjDesc*& Desc) const noexcept {
  Desc = nullptr;
  if (FLast && FLast->GetRecID() == AID) {
    Desc = FLast;
    return true;
  }
  for (TVXObjDesc* d : FItems)
    if (d->GetRecID() == AID) {
      Desc = FLast = d;
      return true;
    }
  return false;
}

// Takes ownership of ADesc even on failure: a duplicate ID or a failed insertion frees it before
// the exception leaves, so the caller must not free it again. Adding the registered descriptor
// once more does nothing.
void TVXObjDescs::Add(TVXObjDesc* ADesc) {
  if (!ADesc) return;
  TVXObjDesc* existing = nullptr;
  if (FindInfo(ADesc->GetRecID(), existing)) {
    if (existing == ADesc) return;
    // The ID text is made before Free, because the descriptor cannot be read afterwards.
    const std::string id = VXRecIDToStrStrip(ADesc->GetRecID());
    ADesc->Free();
    throw SysUtils::EListError(GetTxt("TVXObjDescs.Add: duplicate record ID ") + id);
  }
  try {
    FItems.push_back(ADesc);
  } catch (...) {
    ADesc->Free();
    throw;
  }
}

// Obj must not be null. The lookup uses the record ID alone, so the first object with an ID
// supplies the class and table for later ones with that ID. The registry keeps ownership of the
// result.
TVXObjDesc* TVXObjDescs::FindOrCreate(TVXObj* Obj) {
  TVXObjDesc* desc = nullptr;
  if (FindInfo(Obj->GetRecID(), desc)) return desc;
  desc = TVXObjDesc::Create(Obj);
  Add(desc);
  return desc;
}

TVXObjDesc* TVXObjDescs::Items(int i) const {
  if (i < 0 || i >= Count()) ListIndexError(i);
  return FItems[static_cast<std::size_t>(i)];
}

}  // namespace vexa::VXObjDes
