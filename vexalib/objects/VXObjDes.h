// VXObjDes: the class and field descriptors of the object framework.
//
// One TVXObjDesc exists per record ID. It is built when the first object of that ID is
// created, from the class's published properties (its fields are the properties after
// ChangeTime) and the class's static description tables (TVXRecDesc with its
// TVXFldDescs), and it lives in the global registry ObjDescs until the process ends.
// A TVXObjFldDesc describes one field of one list of a class descriptor: it reads the
// property entry and, when the class supplies one, its TVXFldDesc entry. Every caption,
// hint and filter text passes through the translation link (GetTxt), once per caption.
//
// Invariants: a field descriptor always has a property and an owning list; a field
// descriptor that holds a values source is registered as a user of it and unregisters
// when the source is destroyed or when the descriptor goes away.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "vexalib/objects/VXRecTyp.h"
#include "vexalib/platform/Classes.h"
#include "vexalib/platform/Lists.h"
#include "vexalib/platform/Messages.h"
#include "vexalib/platform/System.h"
#include "vexalib/platform/TypInfo.h"

namespace vexa::VXObju {
class TVXObj;
}

namespace vexa::VXObjDes {

using VXRecTyp::TVXRecID;

class TVXObjDesc;
class TVXObjFldDesc;
class TVXObjFldDescs;

// A field descriptor created without a list; the message is "EEmptyFldDescs".
VX_EXCEPTION(EEmptyFldDescs, System::Exception);

// ClassFlags bit: field-name matching (IsFldName) ignores letter case.
constexpr uint32_t cfFldNameIgnoreCase = 0x0001;

// ---------------------------------------------------------------------------------------
// What the descriptors need of a check list box: its items and their check marks.
class TVXCheckList {
 public:
  virtual ~TVXCheckList() = default;
  virtual Classes::TStrings& Items() = 0;
  virtual bool GetChecked(int Index) const = 0;
  virtual void SetChecked(int Index, bool Value) = 0;
};

// The modal set dialog a set field is edited with: a dialog centred on the screen, titled
// Caption, a check list of Items filling it, checked for the bits of Mask, and a button
// OkCaption that closes it with OK. On OK the dialog puts the checked bits into Mask and
// returns true; otherwise it returns false and leaves Mask alone. While none is installed
// the library's check-list form asks, modally, through the interaction provider.
class TVXSetDialog {
 public:
  virtual ~TVXSetDialog() = default;
  virtual bool Execute(const std::string& Caption, const std::string& OkCaption, const Classes::TStrings& Items,
                       int32_t& Mask) = 0;
};
// Makes ADialog the one set fields use (not owned); nullptr removes the installed one.
void InstallSetDialog(TVXSetDialog* ADialog);
// Removes ADialog when it is the installed one.
void RemoveSetDialog(TVXSetDialog* ADialog);
// The installed dialog, or the check-list form.
TVXSetDialog* CurrentSetDialog();

// Makes the in-place editors of the browse grid: the grid installs it (not owned).
// While none is installed, CreateCellEditor gives no editor.
class TVXCellEditorFactory {
 public:
  virtual ~TVXCellEditorFactory() = default;
  virtual Classes::TComponent* CreateCellEditor(TVXObjFldDesc& FldDesc, Classes::TComponent* Owner,
                                                VXObju::TVXObj* Obj) = 0;
};
void InstallCellEditorFactory(TVXCellEditorFactory* AFactory);
void RemoveCellEditorFactory(TVXCellEditorFactory* AFactory);
TVXCellEditorFactory* CurrentCellEditorFactory();

// ---------------------------------------------------------------------------------------
// One field of one list of a class descriptor. Without a TVXFldDesc entry the entry's
// values read as 0, "" or false.
class TVXObjFldDesc : public System::TObject {
  VX_CLASS(TVXObjFldDesc, System::TObject);

 public:
  ~TVXObjFldDesc() override;

  // The property entry and its index in the class's property list.
  TypInfo::PPropInfo GetProp() const noexcept { return FProp; }
  int GetPropIndex() const noexcept { return FPropIndex; }
  TVXObjFldDescs* GetFldDescs() const noexcept { return FFldDescs; }
  // The static entry this descriptor reads, or none.
  VXRecTyp::TVXFldDesc* GetVXFldDesc() const noexcept { return FVXFldDesc; }
  void SetVXFldDesc(VXRecTyp::TVXFldDesc* AEntry) noexcept { FVXFldDesc = AEntry; }

  const std::string& GetName() const noexcept { return FProp->Name; }
  // The entry's Caption translated; without one, the property name with blanks between its
  // words, translated. Kept after the first non-empty result.
  std::string GetCaption() const;
  std::string GetHint() const;
  int32_t GetEditWidth() const noexcept;
  int32_t GetBrowseWidth() const noexcept;
  int32_t GetNumDec() const noexcept;
  float GetUserCoef() const noexcept;
  TypInfo::TTypeKind GetTypeKind() const noexcept { return FProp->Kind(); }
  bool GetIsEnum() const noexcept { return GetTypeKind() == TypInfo::tkEnumeration; }
  bool GetIsSetType() const noexcept { return GetTypeKind() == TypInfo::tkSet; }
  bool GetIsFileName() const noexcept { return IsFlagSet(VXRecTyp::ffFileName); }
  bool GetIsFileDateTime() const noexcept { return IsFlagSet(VXRecTyp::ffFileDateTime); }
  bool GetIsVXEnum() const noexcept { return IsFlagSet(VXRecTyp::ffVXEnum); }
  bool GetIsMemo() const noexcept { return IsFlagSet(VXRecTyp::ffMemo); }
  bool GetIsMethod() const noexcept { return IsFlagSet(VXRecTyp::ffMethod); }
  bool GetIsDir() const noexcept { return IsFlagSet(VXRecTyp::ffDir); }
  bool GetIsSortField() const noexcept { return IsFlagSet(VXRecTyp::ffSortField); }
  bool GetEnabled() const noexcept { return IsFlagSet(VXRecTyp::ffEnabled); }
  // All bits of Mask are set in the entry's Flags (false without an entry).
  bool IsFlagSet(uint32_t Mask) const noexcept;
  // Sets or clears the bits of Mask in the entry; nothing without an entry.
  void SetFlag(uint32_t Mask, bool On) noexcept;
  std::string GetEditMask() const;
  std::string GetDefDir() const;
  std::string GetStripPrefix() const;
  // Writes DefDir into the entry (nothing without one).
  void SetDefDir(const std::string& Dir);
  // The entry's Filter translated.
  std::string GetFilter() const;
  // The extension of the first pattern of the untranslated Filter (".txt"), "" without one.
  std::string GetDefExt() const;
  int32_t GetColorCount() const noexcept;
  // Colour ColorType of value Index; 0 outside 0..ColorCount-1 or without colours.
  VXRecTyp::TColor GetColor(int Index, VXRecTyp::TColorType ColorType) const noexcept;
  // An enumeration with a StripPrefix, in user mode.
  bool UseStripPrefix() const;
  TVXRecID GetValuesSourceRecID() const noexcept;

  // The object that supplies the allowed values of a vexa enumeration field, or none.
  VXObju::TVXObj* GetValuesSource() const noexcept { return FValuesSource; }
  // Obj must be a TVXObj (else error 4022) of the values source kind when that is not 0
  // (else error 4023 with Obj's record ID text). The descriptor unregisters from the
  // previous source, registers with Obj and keeps it; none forgets the current source.
  void SetValuesSource(System::TObject* Obj);

  TVXObjDesc* GetObjDesc() const noexcept;
  // The field's index among the object's fields: property index - FirstPropIndex.
  int GetVXIndex() const noexcept;
  // Name equals the property name; letter case is ignored with cfFldNameIgnoreCase.
  bool IsFldName(std::string_view Name) const noexcept;
  // The enumeration's value names, without StripPrefix when UseStripPrefix.
  bool FillComboBoxItems(Classes::TStrings* Names) const;
  // The in-place editor of the field in the browse grid (none while no factory is installed).
  Classes::TComponent* CreateCellEditor(Classes::TComponent* Owner, VXObju::TVXObj* Obj);
  // The set dialog on Mask: only for set fields (false otherwise). True on OK, with Mask
  // the checked bits.
  bool CheckListBoxFormExecute(int32_t& Mask) const;

  // Handles the destroyed notification of the values source.
  void Dispatch(Messages::TMessage& Msg) override;

 protected:
  // Raises EEmptyFldDescs without a list and error 4020 without a property.
  TVXObjFldDesc(TVXObjFldDescs* AFldDescs, TypInfo::PPropInfo AProp, int APropIndex);

 private:
  void ReleaseValuesSource();

  TypInfo::PPropInfo FProp = nullptr;
  int FPropIndex = -1;
  TVXObjFldDescs* FFldDescs = nullptr;
  VXObju::TVXObj* FValuesSource = nullptr;
  mutable std::string FCaption;  // kept after the first non-empty result
  VXRecTyp::TVXFldDesc* FVXFldDesc = nullptr;
};

// ---------------------------------------------------------------------------------------
// An owned list of field descriptors of one class descriptor.
class TVXObjFldDescs : public System::TObject {
  VX_CLASS(TVXObjFldDescs, System::TObject);

 public:
  ~TVXObjFldDescs() override;

  // Empties the list and fills it from the described class's fields: all fields in
  // property order for an empty Names, otherwise the fields named in Names (separated by
  // ",", in that order, unknown names skipped, ffHidden fields left out).
  void Fill(const std::string& Names);
  // Appends a descriptor of property Prop at property index Index.
  TVXObjFldDesc* AddFldDesc(TypInfo::PPropInfo Prop, int Index);
  // Raises EListError outside 0..Count-1.
  TVXObjFldDesc* GetFldDesc(int i) const;
  TVXObjFldDesc* operator[](int i) const { return GetFldDesc(i); }
  // The first descriptor of the property named exactly Name, or none.
  TVXObjFldDesc* Find(std::string_view Name) const noexcept;
  // The first descriptor of property index PropIndex, or none.
  TVXObjFldDesc* FindByPropIndex(int PropIndex) const noexcept;
  // Frees every descriptor.
  void ClearFldDescs() noexcept;
  int Count() const noexcept { return static_cast<int>(FItems.size()); }
  TVXObjDesc* GetObjDesc() const noexcept { return FObjDesc; }
  // The index of the first field property (the one after ChangeTime).
  int GetFirstPropIndex() const noexcept { return FFirstPropIndex; }

 protected:
  TVXObjFldDescs(TVXObjDesc* AObjDesc, const std::string& Names);

 private:
  TVXObjDesc* FObjDesc = nullptr;
  std::vector<System::TOwned<TVXObjFldDesc>> FItems;
  std::unordered_map<std::string_view, int> FByName;  // the first index of each name
  int FFirstPropIndex = 0;
};

// ---------------------------------------------------------------------------------------
// The descriptor of one record ID (one object class).
class TVXObjDesc : public System::TObject {
  VX_CLASS(TVXObjDesc, System::TObject);

 public:
  ~TVXObjDesc() override;

  System::TClass GetObjClass() const noexcept { return FObjClass; }
  TVXRecID GetRecID() const noexcept { return FRecID; }
  // The class's record description, or none.
  VXRecTyp::TVXRecDesc* GetRecDesc() const noexcept { return FRecDesc; }

  TVXObjFldDescs& GetFields() const noexcept { return *FFields; }
  TVXObjFldDescs& GetEditFields() const noexcept { return *FEditFields; }
  TVXObjFldDescs& GetBrowseFields() const noexcept { return *FBrowseFields; }
  TVXObjFldDescs& GetMenuFields() const noexcept { return *FMenuFields; }

  int GetFieldCount() const noexcept { return FFields->Count(); }
  TVXObjFldDesc* GetField(int i) const { return FFields->GetFldDesc(i); }
  int GetEditFieldCount() const noexcept { return FEditFields->Count(); }
  TVXObjFldDesc* GetEditField(int i) const { return FEditFields->GetFldDesc(i); }
  // With BrowseMode bmFull all fields, otherwise the browse list.
  int GetBrowseFieldCount() const noexcept;
  TVXObjFldDesc* GetBrowseField(int i) const;
  int GetMenuFieldCount() const noexcept { return FMenuFields->Count(); }
  TVXObjFldDesc* GetMenuField(int i) const { return FMenuFields->GetFldDesc(i); }
  int GetFirstPropIndex() const noexcept { return FFields->GetFirstPropIndex(); }
  // The field of exactly that name; none found is error 4019 with the name.
  TVXObjFldDesc* FindFldDesc(std::string_view Name) const;

  VXRecTyp::TVXBrowseMode GetBrowseMode() const noexcept { return FBrowseMode; }
  void SetBrowseMode(VXRecTyp::TVXBrowseMode Value) noexcept { FBrowseMode = Value; }

  // The record description's Caption translated; without one (or with an empty one) the
  // record ID text. Kept after the first non-empty result.
  std::string GetCaption() const;
  // The record description's Flags: the class's default object flags.
  uint32_t GetFlags() const noexcept;
  int GetChildRecIDCount() const noexcept;
  // Raises ERangeError "TVXObjDesc.ChildRecID " + i outside 0..count-1.
  TVXRecID GetChildRecID(int i) const;

  // True when the browse child list is empty or contains AID.
  bool IsBrowseChildRecID(TVXRecID AID) const noexcept;
  int BrowseChildRecIDCount() const noexcept { return static_cast<int>(FBrowseChildRecIDs.size()); }
  TVXRecID GetBrowseChildRecID(int i) const;
  // Rebuilds the browse child list from "SMPID,CHR" (an "ID" ending is dropped; "0" is ID 0).
  void UpdateBrowseChildRecIDs(const std::string& Text);

  std::string GetNameProp() const;
  // GetNameProp; if empty, the name of field 0 for ofHasRecName classes, else "Name".
  std::string GetEfNameProp() const;
  std::string GetDefDir() const;
  void SetDefDir(const std::string& Dir);
  // The record description's filter translated; GetDefFilter when that is empty.
  std::string GetOpenFilter() const;
  std::string GetSaveFilter() const;
  // Write into the record description (nothing without one).
  void SetOpenFilter(const std::string& Filter);
  void SetSaveFilter(const std::string& Filter);
  // Caption + " (*" + ext + ")|*" + ext with the default extension: Sample (*.SMP)|*.SMP.
  std::string GetDefFilter() const;
  std::string GetDefExt() const;

  uint32_t GetClassFlags() const noexcept { return FClassFlags; }
  void SetClassFlags(uint32_t Value) noexcept { FClassFlags = Value; }
  bool IsClassFlagSet(uint32_t Mask) const noexcept { return (FClassFlags & Mask) == Mask; }
  void SetClassFlag(uint32_t Mask, bool On) noexcept;

  VXRecTyp::TVXObjMenuItems GetHiddenMenuItems() const noexcept { return FHiddenMenuItems; }
  void SetHiddenMenuItems(VXRecTyp::TVXObjMenuItems Value) noexcept { FHiddenMenuItems = Value; }
  VXRecTyp::TVXObjGridOptions GetGridOptions() const noexcept { return FGridOptions; }
  void SetGridOptions(VXRecTyp::TVXObjGridOptions Value) noexcept { FGridOptions = Value; }

  // Counts the objects of this record ID; the count never frees the descriptor.
  void IncRefCount() noexcept { ++FRefCount; }
  void DecRefCount() noexcept { --FRefCount; }
  int GetRefCount() const noexcept { return FRefCount; }

  // Clears Box; Caption := the class caption; one item per field (its caption), checked
  // when the field has all bits of Flag.
  void FieldsToCheckListBox(uint32_t Flag, TVXCheckList& Box, std::string& Caption);
  // Sets or clears Flag on every field from the check mark of its item.
  void CheckListBoxToFields(uint32_t Flag, TVXCheckList& Box);

 protected:
  // Describes Obj's class: its record ID, its GetVXRecDesc and its published properties.
  explicit TVXObjDesc(VXObju::TVXObj* Obj);
  // Describes AClass as record ID AID with the record description ARecDesc (or none).
  TVXObjDesc(System::TClass AClass, TVXRecID AID, VXRecTyp::TVXRecDesc* ARecDesc);

 private:
  void Build();

  System::TClass FObjClass = nullptr;
  System::TOwned<TVXObjFldDescs> FFields;
  System::TOwned<TVXObjFldDescs> FEditFields;
  System::TOwned<TVXObjFldDescs> FBrowseFields;
  VXRecTyp::TVXBrowseMode FBrowseMode = VXRecTyp::bmShort;
  System::TOwned<TVXObjFldDescs> FMenuFields;
  std::vector<TVXRecID> FBrowseChildRecIDs;
  mutable std::string FCaption;  // kept after the first non-empty result
  uint32_t FClassFlags = 0;
  VXRecTyp::TVXObjMenuItems FHiddenMenuItems;
  VXRecTyp::TVXObjGridOptions FGridOptions;
  TVXRecID FRecID = 0;
  int FRefCount = 0;
  VXRecTyp::TVXRecDesc* FRecDesc = nullptr;
};

// ---------------------------------------------------------------------------------------
// The registry of class descriptors, one per record ID. It owns them; they stay until the
// process ends, when those no object uses any more are freed.
class TVXObjDescs {
 public:
  constexpr TVXObjDescs() = default;
  ~TVXObjDescs();
  TVXObjDescs(const TVXObjDescs&) = delete;
  TVXObjDescs& operator=(const TVXObjDescs&) = delete;

  // True and the descriptor of record ID AID; Desc is cleared first.
  bool FindInfo(TVXRecID AID, TVXObjDesc*& Desc) const noexcept;
  // Takes ADesc over; when its record ID already has another descriptor, frees ADesc and
  // raises EListError.
  void Add(TVXObjDesc* ADesc);
  // The descriptor of Obj's record ID, built from Obj and added when there is none yet.
  TVXObjDesc* FindOrCreate(VXObju::TVXObj* Obj);
  int Count() const noexcept { return static_cast<int>(FItems.size()); }
  TVXObjDesc* Items(int i) const;

 private:
  std::vector<TVXObjDesc*> FItems;
  mutable TVXObjDesc* FLast = nullptr;  // the last one found: objects come in runs of one kind
};

extern TVXObjDescs ObjDescs;

}  // namespace vexa::VXObjDes
