// VXObju: the object core. TVXObj is the base class of every persistent object: a record
// block opening with the 40-byte little-endian header, children or a data stream, flags
// and state bits, field access by stored and by user text, search by record kind, name and
// path, sorting, copying, captions, and the users that are told about every change.
//
// Creation: a TVXObj is made only through its class's factory (TSample::Create(Owner, ID),
// the class registry, Clone); the factory constructs the object and then, inside a change
// lock, runs DoOnCreate with the behaviour of the most derived class. Constructors are
// protected, so no other way compiles. An application class declares its fields as
// published properties after those of TVXObj and gets its record length from them:
//
//   class TSample : public VXObju::TVXObj {
//     VX_CLASS(TSample, VXObju::TVXObj);
//    public:
//     int32_t FVolume = 0;
//     static void DeclareProps(TypInfo::TPropDecl<TSample>& p) { p.Prop<&TSample::FVolume>("Volume"); }
//     VXRecTyp::TVXRecDesc* GetVXRecDesc() override { return &SampleDesc; }
//    protected:
//     using TVXObj::TVXObj;
//   };
//
// Ownership: an object's owner (the platform component ownership) is its parent; the parent
// keeps its children in an ordered child list as well. Helpers (fields list, actions) are
// components owned by the object; the users list and the data stream are owned members,
// made on first use.
//
// Destruction runs in BeforeDestruction while the object is whole: it leaves the parent's
// child list, tells its users (code 7304), reports users left over (error 4030 through the
// execution-log link, never thrown), counts a change on the parent, releases its users and
// descriptor reference, destroys its children (last first) and its helpers.
//
// Invariants: between operations the change-lock count is 0 and so is the pending-change
// count; every operation that takes a change lock releases it on every path, and a release
// on the way out of an exception never throws (a handler's exception there goes to SysError).
// Main thread only.
#pragma once

#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "vexalib/objects/VXObjDes.h"
#include "vexalib/objects/VXRecTyp.h"
#include "vexalib/objects/VXRecUtl.h"
#include "vexalib/platform/Classes.h"
#include "vexalib/platform/Clipbrd.h"
#include "vexalib/platform/Lists.h"
#include "vexalib/platform/Messages.h"
#include "vexalib/platform/Streams.h"
#include "vexalib/platform/SysUtils.h"
#include "vexalib/platform/System.h"
#include "vexalib/platform/TypInfo.h"

namespace vexa::VXObju {

using SysUtils::TDateTime;
using VXRecTyp::TVXRecID;

class TVXObj;
class TVXObjField;
class TVXObjFields;
class TVXObjActions;
class TVXObjAction;

// ---------------------------------------------------------------------------------------
// Object flags (header field Flags)

constexpr uint32_t ofSaveable = 0x0002;
constexpr uint32_t ofColored = 0x0004;
constexpr uint32_t ofBrowsable = 0x0010;
constexpr uint32_t ofEditModal = 0x0040;
constexpr uint32_t ofFieldsReadOnly = 0x0080;
constexpr uint32_t ofSelected = 0x1000;
constexpr uint32_t ofSortByNum = 0x2000;
constexpr uint32_t ofEditByBrowse = 0x4000;
constexpr uint32_t ofNoDelete = 0x8000;
constexpr uint32_t ofDataInFile = 0x10000;
constexpr uint32_t ofUserVisible = 0x20000;
constexpr uint32_t ofEditable = 0x40000;
constexpr uint32_t ofNotSaved = 0x80000;
constexpr uint32_t ofFileRoot = 0x100000;
constexpr uint32_t ofHasRecName = 0x200000;
constexpr uint32_t ofSorted = 0x400000;
constexpr uint32_t ofHasChildren = 0x800000;
constexpr uint32_t ofNew = 0x1000000;
constexpr uint32_t ofDataChild = 0x40000000;

// State bits (kept in memory only)
constexpr uint32_t stModified = 0x01;
constexpr uint32_t stReadOnly = 0x02;
constexpr uint32_t stJustCreated = 0x04;
constexpr uint32_t stInsertNextChild = 0x08;
constexpr uint32_t stJustLoadedFromFile = 0x10;
constexpr uint32_t stBrowserAutoClose = 0x20;
constexpr uint32_t stEditorAutoClose = 0x40;

// Child types (GetChildType)
constexpr int ctNoChildren = 0;   // without ofHasChildren
constexpr int ctDataChild = 1;    // ofHasChildren and ofDataChild: a data stream
constexpr int ctObjChildren = 2;  // ofHasChildren alone: child objects

// FindObj options. The search visits the start object, then in depth-first pre-order every
// object below it (each child in child-list order, followed by its descendants).
constexpr int foSkipStart = 0x01;       // this object is no candidate (when it is the start)
constexpr int foDirectChildren = 0x02;  // below the start, only its direct children
constexpr int foTopOwner = 0x04;        // start at the topmost owner instead of this object
constexpr int foNext = 0x08;            // with Found given: the first match after Found
constexpr int foOwner = 0x10;           // start at the owner (this object without one)

// Shift state bits of ToggleSelectChild (the bits of the platform's shift-state set)
constexpr uint32_t vsShift = 0x01;
constexpr uint32_t vsCtrl = 0x04;

// ---------------------------------------------------------------------------------------
// Notification codes: WParam of WM_VXOBJNOTIFY (Messages::WM_VXOBJNOTIFY = 2153)

constexpr uint32_t ncUserRegister = 7300;
constexpr uint32_t ncUserUnregister = 7301;
constexpr uint32_t ncCanDestroy = 7302;
constexpr uint32_t ncObjUpdated = 7303;
constexpr uint32_t ncObjDestroyed = 7304;
constexpr uint32_t ncEditFormCloseQuery = 7306;
constexpr uint32_t ncFormToObj = 7307;
constexpr uint32_t ncEditFormToFront = 7308;
constexpr uint32_t ncBrowserToFront = 7309;
constexpr uint32_t ncObjChanged = 7311;
constexpr uint32_t ncValuesSourceNeeded = 7312;
constexpr uint32_t ncUpdateNow = 7313;
constexpr uint32_t ncObjMainPropUpdated = 7314;
constexpr uint32_t ncDirSelected = 7315;
constexpr uint32_t ncFileNameSelected = 7316;
constexpr uint32_t ncMenuActionNeeded = 7317;
constexpr uint32_t ncBrowserDestroyed = 7318;
constexpr uint32_t ncFileNameChanged = 7319;
constexpr uint32_t ncBrowserCreated = 7320;
constexpr uint32_t ncDiscarded = 7321;
constexpr uint32_t ncBrowserClose = 7322;
constexpr uint32_t ncFirstMenuActionNeeded = 7323;
constexpr uint32_t ncSorted = 7326;
constexpr uint32_t ncChangeLocked = 7327;
constexpr uint32_t ncChangeUnlocked = 7328;
constexpr uint32_t ncActiveChildChanged = 7329;

// ---------------------------------------------------------------------------------------
// Errors

// The error codes of the object framework (EVXObj::Code()), with the text each carries.
constexpr int erNoFileName = 4001;            // LoadFromFile/SaveToFile without a name: "LoadFromFile", "SaveToFile"
constexpr int erEmptyRec = 4002;              // header access without record block: "EmptyRec"
constexpr int erInvalidRecSize = 4004;        // record block too small: "InvalidRecSize <size> x <needed>"
constexpr int erNegativeRecSize = 4005;       // SetRecSize below 0: the size
constexpr int erNoChildren = 4006;            // Add or SetDataLen on child type 0: "Add <ID>", "SetDataLen <n>"
constexpr int erNoData = 4007;                // GetData/SetData on child type 0 or 2: "Data <type>"
constexpr int erRecordIntoFileObj = 4008;     // a record read into a file object: "VXF can not LoadRecFromStream"
constexpr int erChildRecord = 4009;           // a child record that does not fit its data area: "LoadRecFromStream"
constexpr int erNoFileObj = 4010;             // no file object above: the operation's name
constexpr int erBaseCreateObj = 4011;         // base CreateObj; ".." without owner: the text or the path
constexpr int erMustHaveOwner = 4012;         // object other than VXF/VXR without owner: "Must have owner <ID>"
constexpr int erBaseBrowseObj = 4014;         // base BrowseObj
constexpr int erBaseEditObj = 4015;           // base EditObj
constexpr int erDataStreamInit = 4016;        // ofDataInFile without a record name: "DataStreamInit"
constexpr int erAscFormat = 4017;             // malformed ASC text: the reason and "Line <n>"
constexpr int erUnknownUser = 4018;           // unregistering a user that is not registered
constexpr int erUnknownField = 4019;          // no field of that name: the name
constexpr int erNoProperty = 4020;            // field descriptor without property
constexpr int erUnlockWithoutLock = 4021;     // change unlock without lock: "TVXObj.UpdateUnlock"
constexpr int erValuesSource = 4022;          // values source: no such object
constexpr int erValuesSourceField = 4023;     // values source: no such field
constexpr int erEnumNames = 4024;             // FillVXEnumNames: not an enumeration
constexpr int erEnumNamesSource = 4025;       // FillVXEnumNames: the source gives no names
constexpr int erAscUnknownField = 4026;       // ASC line naming no field: "<name>=<text>"
constexpr int erAscFieldValue = 4027;         // ASC value the field rejects: "<name>=<text>"
constexpr int erActiveChildFieldIndex = 4028; // SetActiveChildFieldIndex below -1: the index
constexpr int erCompareWithoutOwner = 4029;   // field comparison without owner: "ChildCompareField"
constexpr int erUsersLeft = 4030;             // users left at destruction
constexpr int erFieldConversion = 4031;       // the field kind does not allow the conversion
constexpr int erPathSyntax = 4032;            // object path syntax: the rest of the path
constexpr int erPathStep = 4033;              // object path step not understood: the rest of the path
constexpr int erNotFileObj = 4034;            // DoFileOpen on an object that is not a file object
constexpr int erReportDir = 4035;             // the report directory cannot be created: the directory

// The error of the object framework: "<record ID text> <code> <text>", for example
// "SMP 4019 Volume"; "id:None" stands for the record ID when there is no record block.
class EVXObj : public System::Exception {
 public:
  explicit EVXObj(std::string AMessage, int ACode = 0) : Exception(std::move(AMessage)), FCode(ACode) {}
  int Code() const noexcept { return FCode; }
  const char* ClassName() const noexcept override { return "EVXObj"; }

 private:
  int FCode;
};
// The error of a basic user: "TVXObj(Basic)Usr <code> <text>".
VX_EXCEPTION(EVXObjUsr, System::Exception);
// A window found CurVXObj empty.
VX_EXCEPTION(EEmptyCurVXObj, System::Exception);

// The message of error Code for record ID AID.
std::string VXObjErrorText(TVXRecID AID, int Code, const std::string& Text);
// Raises EVXObj with that message (Text as given: translated texts are translated first).
[[noreturn]] void RaiseVXObjError(TVXRecID AID, int Code, const std::string& Text);

// ---------------------------------------------------------------------------------------
// Object paths
//
// A path names an object at or below the object it is applied to:
//
//   path  = "/" [path]               from the top of the tree (a file class may take it over)
//         | ".." [path]              from the owner
//         | step ["." path]
//   step  = [RecID ":"] [Field "="] value
//   value = text without "." and '"' | '"' text without '"' '"'
//
// A quoted value may hold ".", ":" and "="; its closing quote ends the path or is followed
// by ".". A step whose value is empty takes the rest of the path as its value. A step with
// a record ID or a bare value also finds objects further down (the search passes through
// objects that do not match); "Field=" constrains the current object only. A missing field
// name is the descriptor's GetEfNameProp; "Name" compares the component name, any other
// field its user value.
//
// Examples: SMP:Name=S12.CHR:3 is the object of kind SMP whose Name is S12, then below it
// the object of kind CHR whose name field is 3; ..X is the object X below the owner.

// One step of an object path, split off the front of the path (views into it).
struct TPathStep {
  bool HasRecID = false;  // RecID ":" was given
  std::string_view RecID;
  bool HasField = false;  // Field "=" was given
  std::string_view Field;
  std::string_view Value;  // without its quotes
  std::string_view Rest;   // the path after the step's "."
  int Error = 0;           // erPathSyntax, erPathStep or 0
  std::string_view ErrorText;  // the text the error names: the path from where it went wrong
};

// Splits the first step off Path. Never raises: a quote inside a bare value gives
// erPathSyntax, an unclosed quote or a closing quote followed by anything but "." erPathStep.
// Example: SMP:Name="A.B".X -> RecID "SMP", Field "Name", Value "A.B", Rest "X".
TPathStep ParsePathStep(std::string_view Path);

// ---------------------------------------------------------------------------------------
// Globals

// The object handed to a window under construction: the creator sets it, the window's
// constructor takes it (TakeCurVXObj) and so clears it.
extern TVXObj* CurVXObj;
// Takes CurVXObj and clears it; raises EEmptyCurVXObj when it is empty.
TVXObj* TakeCurVXObj();
extern VXRecTyp::TUserMode UserMode;  // initially umUser
extern bool FLogUsersNotify;          // log each destroyed notification
extern bool FLogUserRegUnreg;         // log each registration and unregistration
extern std::string RepFrmDir;         // report layout directory, initially "RepFrm"

// ---------------------------------------------------------------------------------------
// Types

using TOnGetWindowCaption = System::TEvent<void(std::string& Caption)>;
using TOnGetSetUsrValue = System::TEvent<std::string(const std::string& Value)>;
// Compares two objects: below 0, 0 or above 0.
using TVXObjCompare = int (*)(TVXObj* A, TVXObj* B);

// Text (a relative file name) as a window caption shows it on Form: whole when it fits the
// form's width less four caption-bar heights in the caption font (the form's font, bold),
// else shortened with "..." in front: whole leading folders go first (".../sub/m1.MET"),
// then characters of the name ("...1.MET"). Whole when Form is not a control.
std::string FitCaptionText(System::TObject* Form, const std::string& Text);

// The family mark (Classes::TComponent::FamilyMark) of objects.
constexpr uint8_t VXObjFamilyMark = 1;

// What the core asks of the windows above it. The user-interface layer installs one; while
// none is installed folder selections go to the interaction provider's folder dialog, the
// print options window is not shown, captions are shortened by FitCaptionText and no
// control counts as a browser or an edit window.
class TVXObjUi {
 public:
  virtual ~TVXObjUi() = default;
  // The shared folder selection dialog titled Title showing Dir; true with the chosen
  // folder in Dir.
  virtual bool DirSelect(const std::string& Title, std::string& Dir) = 0;
  // Shows the print options window modally; CurVXObj holds Obj while the window is made.
  virtual void PrintOptionsEdit(TVXObj* Obj) = 0;
  // Text shortened with an ellipsis so that it fits Form's caption bar less four
  // caption-bar heights. Base: the free FitCaptionText.
  virtual std::string FitCaptionText(System::TObject* Form, const std::string& Text) {
    return VXObju::FitCaptionText(Form, Text);
  }
  // Control is a browser of objects (closing it asks to save when the object's
  // BrowserAutoClose state is set).
  virtual bool IsBrowser(System::TObject* Control) {
    (void)Control;
    return false;
  }
  // Control is an edit window of an object (likewise with EditorAutoClose).
  virtual bool IsEditWindow(System::TObject* Control) {
    (void)Control;
    return false;
  }
};
void InstallVXObjUi(TVXObjUi* AUi);
void RemoveVXObjUi(TVXObjUi* AUi);
TVXObjUi* CurrentVXObjUi();

// The open dialog of the object framework (the interaction provider's, must-exist):
// initial directory none when FileName has a directory part, else InitialDir. True with
// the chosen name in FileName.
bool FileNameOpenSelect(std::string& FileName, const std::string& Title, const std::string& Filter,
                        const std::string& InitialDir);

// ---------------------------------------------------------------------------------------
// A change lock held for a scope: DoChangeLock now, DoChangeUnlock in Unlock() (which may
// raise what a handler raises) or at the end of the scope, where a failure is reported
// through SysError and never thrown.
class TChangeLock {
 public:
  inline explicit TChangeLock(TVXObj* AObj);
  inline ~TChangeLock();
  TChangeLock(const TChangeLock&) = delete;
  TChangeLock& operator=(const TChangeLock&) = delete;
  inline void Unlock();

 private:
  TVXObj* FObj;
};

// ---------------------------------------------------------------------------------------
// While one exists, objects being made take the time it was made as their create and
// change time instead of reading the clock each, and leave FieldsLen 0 (GetFieldsLen counts
// it when first asked): a reader overwrites both from its input anyway. Scopes nest; the
// outermost one's time holds.
class TCreateTimeScope {
 public:
  TCreateTimeScope();
  ~TCreateTimeScope();
  TCreateTimeScope(const TCreateTimeScope&) = delete;
  TCreateTimeScope& operator=(const TCreateTimeScope&) = delete;
};

// ---------------------------------------------------------------------------------------
// An action: a caption and the handler run by Execute (menu entries, method fields).
class TVXObjAction : public Classes::TComponent {
  VX_CLASS(TVXObjAction, Classes::TComponent);

 public:
  const std::string& Caption() const noexcept { return FCaption; }
  void SetCaption(const std::string& Value) { FCaption = Value; }
  // Runs OnExecute with this action as sender; false when no handler is set.
  bool Execute();
  System::TNotifyEvent OnExecute;

  static void DeclareProps(TypInfo::TPropDecl<TVXObjAction>& p) {
    p.Prop<&TVXObjAction::Caption, &TVXObjAction::SetCaption>("Caption");
    p.Prop<&TVXObjAction::OnExecute>("OnExecute");
  }

 protected:
  explicit TVXObjAction(Classes::TComponent* AOwner) : TComponent(AOwner) {}

 private:
  std::string FCaption;
};

// The actions of one object: the entries its local menu offers (not owned; an entry that
// is freed leaves the list).
class TVXObjActions : public Classes::TComponent {
  VX_CLASS(TVXObjActions, Classes::TComponent);

 public:
  void MenuActionAdd(Classes::TComponent* Action);
  int MenuActionCount() const noexcept { return static_cast<int>(FMenuActions.size()); }
  Classes::TComponent* MenuAction(int i) const;
  void MenuActionsClear() noexcept;
  void BeforeDestruction() override;

 protected:
  explicit TVXObjActions(Classes::TComponent* AOwner) : TComponent(AOwner) {}
  void Notification(Classes::TComponent* AComponent, Classes::TOperation Operation) override;

 private:
  std::vector<Classes::TComponent*> FMenuActions;
};

// ---------------------------------------------------------------------------------------
// The base class of persistent objects.
class TVXObj : public Classes::TComponent {
  VX_CLASS(TVXObj, Classes::TComponent);

 private:
  // Declared first, so that they sit in the unused tail of TComponent's storage (a sample
  // object is 8 bytes smaller). The record block's storage behind the object: its offset
  // from the object and its size (0 without).
  bool FInOwnerList = false;
  bool FDestroying = false;
  uint16_t FTailOffset = 0;
  uint16_t FTailSize = 0;

 public:
  ~TVXObj() override;

  // Objects are allocated with the storage of their class's record block right behind
  // them (GetMinRecLen as the class's fields give it): a record block of that size or less
  // takes no allocation of its own. The factory (System::TAccess::New) calls BeforeNew.
  template <class T>
  static void BeforeNew() noexcept {
    ReserveRecTail(T::StaticClass());
  }
  static void* operator new(std::size_t Size);
  static void operator delete(void* P) noexcept;
  void AfterConstruction() override;
  void BeforeDestruction() override;

  // ---- Record block and header
  uint8_t* Rec() const noexcept { return FRec; }
  int32_t GetRecSize() const noexcept { return FRecSize; }
  // Error 4002 without a block, 4004 when it is smaller than Size.
  void CheckRecSize(int32_t Size) const {
    if (!FRec || FRecSize < Size) RecSizeError(Size);
  }
  // Grows the block to Size zero-filled bytes keeping its contents; never shrinks it.
  void SetRecSize(int32_t Size);
  TVXRecID GetRecID() const;
  // Stores the ID; VXF also sets ofHasChildren.
  void SetRecID(TVXRecID ID);
  int32_t GetRecLen() const;
  // SetRecSize(n) and RecLen := n.
  void SetRecLen(int32_t n);
  uint32_t GetFlags() const {
    CheckRecSize(VXRecTyp::VXRecHeaderLen);
    return VXRecUtl::GetRecUInt32(FRec, VXRecTyp::rhFlags);
  }
  void SetFlags(uint32_t Value);
  int32_t GetOptions() const;
  void SetOptions(int32_t Value);
  TDateTime GetCreateTime() const;
  void SetCreateTime(TDateTime Value);
  TDateTime GetChangeTime() const;
  void SetChangeTime(TDateTime Value);
  // The 4-character text of the record ID.
  std::string GetRecIDStr() const;
  // With ofHasRecName the short text at offset 40, else "".
  std::string GetRecName() const;
  // With ofHasRecName field 0 takes Name; else nothing.
  void SetRecName(const std::string& Name);
  // FieldsLen, counted first when it is 0.
  int32_t GetFieldsLen();
  void SetFieldsLen(int32_t n);
  // FieldsLen := 40 + the length of the field area as it is written; with Recursive also
  // for every descendant.
  void CountFieldsLen(bool Recursive);
  // Data stream size (data objects), the children's record lengths (objects with children), 0.
  int32_t GetDataLen();
  void SetDataLen(int32_t n);
  Classes::TStream* GetData();
  // Takes the stream over (the old one is freed).
  void SetData(Classes::TStream* Stream);
  int GetChildType() const {
    const uint32_t f = GetFlags();
    if (!(f & ofHasChildren)) return ctNoChildren;
    return (f & ofDataChild) ? ctDataChild : ctObjChildren;
  }

  // ---- Flags and state
  // Every bit of Mask set; ofBrowsable follows the user mode and the parent's browse kinds.
  bool IsFlagSet(uint32_t Mask) const;
  // Sets or clears the bits; a change of ofSelected counts as a change.
  void SetFlag(uint32_t Mask, bool On);
  bool GetState(uint32_t Mask) const noexcept { return (FState & Mask) == Mask; }
  void SetState(uint32_t Mask, bool On) noexcept {
    Mask &= ~stModifiedBelow;
    FState = On ? FState | Mask : FState & ~Mask;
    if (On && (Mask & stModified)) MarkModifiedBelow();
  }
  // True when this object or a descendant is modified.
  bool GetModified() const;
  // True sets the bit; false clears it here, on every descendant and, under a file
  // object, on the file object.
  void SetModified(bool Value);
  bool GetReadOnly() const noexcept { return GetState(stReadOnly); }
  void SetReadOnly(bool Value) noexcept { SetState(stReadOnly, Value); }
  bool GetJustCreated() const noexcept { return GetState(stJustCreated); }
  // False counts as a change.
  void SetJustCreated(bool Value);
  bool GetInsertNextChild() const noexcept { return GetState(stInsertNextChild); }
  void SetInsertNextChild(bool Value) noexcept { SetState(stInsertNextChild, Value); }
  bool GetJustLoadedFromFile() const noexcept { return GetState(stJustLoadedFromFile); }
  // False counts as a change.
  void SetJustLoadedFromFile(bool Value);
  bool GetBrowserAutoClose() const noexcept { return GetState(stBrowserAutoClose); }
  void SetBrowserAutoClose(bool Value) noexcept { SetState(stBrowserAutoClose, Value); }
  bool GetEditorAutoClose() const noexcept { return GetState(stEditorAutoClose); }
  void SetEditorAutoClose(bool Value) noexcept { SetState(stEditorAutoClose, Value); }

  // ---- Descriptor
  // Finds or builds the class descriptor, counts the reference, adds the class's flags.
  void AddRef();
  void DelRef() noexcept;
  VXObjDes::TVXObjDesc* GetObjDesc() const noexcept { return FDesc; }
  // The class caption (descriptor caption, translated).
  std::string GetClassCaption() const;

  // ---- Children
  int GetChildCount() const noexcept { return static_cast<int>(List().size()); }
  // Raises EListError outside 0..GetChildCount()-1.
  TVXObj* GetChild(int i) const;
  const std::vector<TVXObj*>& GetChildList() const noexcept { return Kids(); }
  // The owner when it is an object, else none.
  TVXObj* GetOwnerObj() const noexcept;
  // A new child of kind ID made by the nearest file or root object; counts a change.
  TVXObj* Add(TVXRecID ID);
  // The new object of kind ID with owner Parent, made by the nearest file or root object.
  TVXObj* AddObj(TVXObj* Parent, TVXRecID ID);
  // The direct child of kind ID named Name, added (and named) when there is none.
  TVXObj* FindOrAdd(TVXRecID ID, const std::string& Name);
  // Moves Child to its place by sort text: before the first other child whose GetSortStr
  // is greater (the others being in sort order), so that equal texts keep their order. The
  // active child stays the same object. Nothing for an object that is not a child. A reader
  // calls it once a new child's fields are in: for the child made last that is one search
  // from the end, without moving the others.
  void PlaceChildBySortStr(TVXObj* Child);
  // Destroys every child (the last first).
  void Clear();
  // Destroys the children of kind ID (any for 0) with every bit of Mask (any for 0) that
  // can be destroyed and lack ofNoDelete.
  void ChildsDelete(TVXRecID ID, uint32_t Mask);
  // Obj is a descendant at any depth.
  bool OwnsObj(const TVXObj* Obj) const noexcept;
  bool IsChildRecID(TVXRecID ID) const;
  bool GetBrowseChild(TVXObj*& Child) const;
  bool CanAddChildInBrowser(TVXRecID ID, VXRecTyp::TVXRecDesc*& RecDesc);
  TVXObj* GetActiveChild() const noexcept;
  int GetActiveChildIndex() const noexcept {
    Placed();
    return FActiveChildIndex;
  }
  void SetActiveChild(TVXObj* Child);
  int GetActiveChildFieldIndex() const noexcept { return XR().ActiveChildFieldIndex; }
  void SetActiveChildFieldIndex(int i);
  int ChildWithFlagCount(uint32_t Mask) const;
  bool ChildWithFlagNext(uint32_t Mask, int& i) const;
  // Selection by click: Shift with vsShift extends from the first other selected child,
  // vsCtrl keeps the others.
  void ToggleSelectChild(int i, uint32_t Shift);
  bool HasChildWithFieldUsrValue(const std::string& FieldName, const std::string& Value, TVXObj*& Child);
  // The first file object (VXF) from this one upwards; error 4010 without one.
  TVXObj* GetTopOwner();
  // The object at the top of the tree (whose owner is not an object).
  TVXObj* GetRootObj() noexcept;

  // ---- Search
  // The first candidate (see the fo* options) of kind ID whose GetRecName is Name (any
  // name when empty) in Found, and true. With foNext and Found given, the candidates up to
  // and including Found are passed over, so that calling it again with the last result
  // visits every match once. No match: false, Found as it was (empty after foNext).
  bool FindObj(TVXRecID ID, int Options, TVXObj*& Found, const std::string& Name = "");

  // ---- Sorting
  void Sort();
  // Stores Proc and, when given, sorts.
  void SetSortProc(TVXObjCompare Proc);
  TVXObjCompare GetSortProc() const noexcept { return XR().SortProc; }
  // Sorts the children by their field i; -1 removes the field comparison.
  void SortByField(int i);
  int GetSortFieldIndex() const noexcept { return XR().SortFieldIndex; }
  // x in fixed notation, precision 7, no decimals.
  static std::string NumToSortStr(double x);
  // Binary search of the children by GetSortStr; i is the place found or the insertion place.
  bool FindIndexBySortStr(const std::string& Text, int& i) const;
  bool FindBySortStr(const std::string& Text, TVXObj*& Obj) const;

  // ---- Fields
  // The fields list, made on first use: field i belongs to descriptor field i.
  TVXObjFields* GetFields();
  int GetFieldCount() const;
  // Error 4019 when no field has that name.
  TVXObjField* FindField(const std::string& Name);
  bool HasField(const std::string& Name, TVXObjField*& Field);
  // The field named by the descriptor's GetEfNameProp, none when that is "Name".
  TVXObjField* GetEfNameField();
  // The field Name + "_Src_Ptr".
  bool ValuesSourceFieldFind(const std::string& Name, TVXObjField*& Field);
  // The object the "_Src_Ptr" field of field Name refers to, or none (also for an object
  // that died since).
  TVXObj* GetValuesSourceField(const std::string& Name);
  // Makes the "_Src_Ptr" field of field Name refer to Obj (none clears it); error 4019
  // without such a field.
  void SetValuesSourceField(const std::string& Name, TVXObj* Obj);
  // Names := the user values of the field of the same name of each child of field i's
  // values source.
  void FillVXEnumNames(int i, Classes::TStrings* Names);
  // The user value of field i (through the field's handlers when the fields list exists).
  std::string GetFieldUsrValue(int i);

  // ---- Copying
  // From the platform clipboard: the file object's paste (ObjCopyFromClipboard of the top
  // owner); when it declines, the component's own assignment, which raises EConvertError.
  void Assign(Classes::TPersistent* Source) override;
  // To the platform clipboard: the file object's copy (ObjCopyToClipboard of the top
  // owner); when it declines, and to anything else, the component's own behaviour.
  void AssignTo(Classes::TPersistent* Dest) override;
  // Every published property of Source from index 0 into the property of the same name.
  void AssignClass(System::TObject* Source);

  // ---- Texts
  void GetWindowCaption(System::TObject* Form, std::string& Caption);
  std::string GetBrowseLine();
  bool HasUsrWithProp(const std::string& PropName, System::TObject*& User, TypInfo::PPropInfo& Prop);
  // The handler that completes the window caption (none by default).
  const TOnGetWindowCaption& OnGetWindowCaption() const noexcept { return XR().OnGetWindowCaption; }
  void SetOnGetWindowCaption(const TOnGetWindowCaption& Handler) { X().OnGetWindowCaption = Handler; }

  // ---- File name
  const std::string& GetFileName() const noexcept { return XR().FileName; }
  // Stores Name; when it changed, this object and each direct child notify code 7319.
  void SetFileName(const std::string& Name);
  // The file name relative to the descriptor's directory, without its default extension.
  std::string GetRelFileName() const;

  // ---- Windows and menus
  void Browse();
  void Edit();
  void EditModal();
  TVXObjActions* GetActions();
  void ActionsFree() noexcept;
  void MenuActionAdd(Classes::TComponent* Action);
  void PrintOptionsEdit();
  void Print() {}

  // ---- Users and change notification
  void UserRegister(System::TObject* User);
  // Error 4018 for a user that is not registered.
  void UserUnregister(System::TObject* User);
  int GetUserCount() const noexcept;
  System::TObject* GetUser(int i) const;
  // Dispatches the notification to every user; the last nonzero answer.
  Messages::LRESULT UsersNotify(uint32_t Code) {
    return FExtra && FExtra->Users && !FExtra->Users->empty() ? NotifyUsers(Code) : 0;
  }
  void UsersUpdate() { UsersNotify(ncObjUpdated); }
  void DoMainPropUpdated() { UsersNotify(ncObjMainPropUpdated); }
  bool CanDestroy();
  uint32_t GetNotifyCode() const noexcept { return XR().NotifyCode; }
  void DoChange();
  void DoChangeLock() {
    if (FLockCount == 0) UsersNotify(ncChangeLocked);
    ++FLockCount;
  }
  // Error 4021 without a lock.
  void DoChangeUnlock() {
    // An inner lock, or the last one of an object without users or pending changes
    // (an object being made or read), ends here.
    if (FLockCount > 1 || (FLockCount == 1 && FPendingCount == 0 && !HasUsers()))
      --FLockCount;
    else
      DoChangeUnlockOuter();
  }
  bool DoChangeLocked() const noexcept { return FLockCount > 0; }
  int GetChangeLockCount() const noexcept { return FLockCount; }
  int GetPendingChangeCount() const noexcept { return FPendingCount; }
  void Dispatch(Messages::TMessage& Msg) override;

  // ---- Handles: a number that names this object while it lives, for "_Src_Ptr" fields.
  // Never 0; never handed out for another object; unknown once the object is gone.
  int32_t GetVXObjHandle();
  static TVXObj* FindVXObjByHandle(int32_t Handle) noexcept;

  // ---- Errors
  // Code 0 does nothing; any other raises EVXObj for this object's record ID.
  void SetResult(int Code, const std::string& Text) const;
  // Raises EVXObj Code for this object's record ID ("id:None" without a header).
  [[noreturn]] void RaiseError(int Code, const std::string& Text) const;

  // ---- Virtual operations: the hooks an application class overrides
  // Called by GetData and SetDataLen of a data object. Base: a memory stream, or with
  // ofDataInFile the file named by the record name (error 4016 without ofHasRecName).
  virtual void DataStreamInit();
  // Called at creation and by the readers for the record length. Base: 40 plus the binary
  // sizes of the class's fields (a long text counting 4).
  virtual int32_t GetMinRecLen() const;
  // The factory of object kinds, called by Add/AddObj on the nearest file or root object:
  // the object of kind ID owned by Parent. Base: error 4011.
  virtual TVXObj* CreateObj(TVXObj* Parent, TVXRecID ID);
  // Called once by the factory, inside a change lock, with the most derived class's
  // behaviour. Base: record block, flags, times, record ID, the place in the owner's child
  // list and the descriptor. An override adds initial values after calling the base.
  virtual void DoOnCreate(TVXRecID ID);
  // Called by Browse on the nearest file object: open a browser for Obj. Base: error 4014.
  virtual void BrowseObj(TVXObj* Obj);
  // Called by Edit and EditModal on the nearest file object. Base: error 4015.
  virtual void EditObj(TVXObj* Obj, bool Modal);
  // The class's record description, read when the descriptor is built. Base: none.
  virtual VXRecTyp::TVXRecDesc* GetVXRecDesc();
  // The clipboard operations of a file class (Copy and Paste of a browser). Base: false.
  virtual bool ObjCopyToClipboard(TVXObj* Obj);
  virtual bool ObjCopyFromClipboard(TVXObj* Obj);
  // The sort key of an ofSorted parent's children (ordinal text comparison). Base: "".
  virtual std::string GetSortStr() const;
  // The sort key with ofSortByNum. Base: 0.
  virtual double GetSortNum() const;
  // The record description of any kind ID, asked by browsers and Add. Base: asks the
  // nearest file object (this one included); error 4010 without one.
  virtual VXRecTyp::TVXRecDesc* GetVXRecDescOf(TVXRecID ID);
  // Called before an edit window closes with OK; false keeps it open. Base: true.
  virtual bool IsValidInput(System::TObject* Form);
  // The object Path names (grammar under "Object paths") in Obj, and true; Opt is handed
  // on unchanged to every nested call. Base: "/" goes to the top of the tree, ".." to the
  // owner (error 4011 without one), otherwise the first step is matched here and the rest
  // below; a malformed step is error 4032 or 4033, an unknown field name 4019. A file class
  // overrides it for the paths that start with "/".
  virtual bool FindByVXObjPath(const std::string& Path, int Opt, TVXObj*& Obj);
  // Base: an object of the same class, owner and record ID, assigned from this one.
  virtual TVXObj* Clone();

  static void DeclareProps(TypInfo::TPropDecl<TVXObj>& p) {
    p.Prop<&TVXObj::GetFlagsProp, &TVXObj::SetFlagsProp>("Flags");
    p.Prop<&TVXObj::GetOptions, &TVXObj::SetOptions>("Options");
    p.Prop<&TVXObj::GetCreateTime, &TVXObj::SetCreateTime>("CreateTime");
    p.Prop<&TVXObj::GetChangeTime, &TVXObj::SetChangeTime>("ChangeTime");
  }

 protected:
  // AID 0 takes the record ID of a clone under way (Clone creates through the class
  // registry, whose factory passes the owner alone).
  explicit TVXObj(Classes::TComponent* AOwner, TVXRecID AID = 0);

  // Children of an object are told nothing about their siblings coming and going.
  void Notification(Classes::TComponent* AComponent, Classes::TOperation Operation) override;

  // Record-block storage for fields kept in the block.
  int32_t GetRecInt32(int Offset) const;
  void SetRecInt32(int Offset, int32_t Value);
  double GetRecDouble(int Offset) const;
  void SetRecDouble(int Offset, double Value);
  std::string GetRecStr(int Offset) const;
  // The same text in place, without a copy: valid until the block is grown or freed.
  std::string_view GetRecStrView(int Offset) const {
    CheckRecSize(Offset + 1);
    const int len = FRec[Offset] < FRecSize - Offset - 1 ? FRec[Offset] : FRecSize - Offset - 1;
    return std::string_view(reinterpret_cast<const char*>(FRec + Offset + 1), static_cast<std::size_t>(len));
  }
  void SetRecStr(int Offset, std::string_view Text, int MaxLen);
  // A value kept in the record block at Offset in its first N bytes (the little-endian
  // layout of this platform, as the binary form has it: N = 10 keeps an 80-bit extended
  // value); error 4004 when the block ends before.
  template <class T, int N = static_cast<int>(sizeof(T))>
  T GetRecValue(int Offset) const {
    static_assert(std::is_trivially_copyable_v<T> && N <= static_cast<int>(sizeof(T)));
    CheckRecSize(Offset + N);
    T v{};
    std::memcpy(&v, FRec + Offset, N);
    return v;
  }
  template <class T, int N = static_cast<int>(sizeof(T))>
  void SetRecValue(int Offset, const T& Value) {
    static_assert(std::is_trivially_copyable_v<T> && N <= static_cast<int>(sizeof(T)));
    CheckRecSize(Offset + N);
    std::memcpy(FRec + Offset, &Value, N);
  }

 private:
  friend class TVXObjField;
  friend class TChangeLock;
  int32_t GetFlagsProp() const { return static_cast<int32_t>(GetFlags()); }
  void SetFlagsProp(int32_t Value) { SetFlags(static_cast<uint32_t>(Value)); }
  uint32_t RawFlags() const noexcept;
  // The core's own state bit: some descendant may be modified. Every ancestor of a
  // modified object carries it (it may stay after the descendant is no longer modified),
  // so that GetModified and SetModified(false) look only where it is.
  static constexpr uint32_t stModifiedBelow = 0x80000000u;
  void MarkModifiedBelow() noexcept;
  static void ReserveRecTail(System::TClass AClass) noexcept;
  // The storage behind the object for its record block, or none.
  uint8_t* RecTail() const noexcept {
    return FTailSize ? const_cast<uint8_t*>(reinterpret_cast<const uint8_t*>(this)) + FTailOffset : nullptr;
  }
  // Releases a record block of its own (not the one behind the object).
  void FreeRec() noexcept;
  [[noreturn]] void RecSizeError(int32_t Size) const;
  Messages::LRESULT NotifyUsers(uint32_t Code);
  void InsertIntoOwner(TVXObj* AOwner);
  // The child list in its logical order: a child made last in a sorted parent and not yet
  // placed (Unplaced, at the back) goes to the place its creation found (UnplacedAt).
  void Placed() const noexcept {
    if (FExtra && FExtra->Unplaced) PlaceNow();
  }
  void PlaceNow() const noexcept;
  const std::vector<TVXObj*>& Kids() const noexcept {
    Placed();
    return List();
  }
  // The child list as it is stored (an empty one for an object without children), and
  // for changing it (made when missing).
  const std::vector<TVXObj*>& List() const noexcept { return FChildren ? *FChildren : NoChildren; }
  std::vector<TVXObj*>& ListW() {
    if (!FChildren) FChildren = std::make_unique<std::vector<TVXObj*>>();
    return *FChildren;
  }
  static const std::vector<TVXObj*> NoChildren;
  void RemoveFromOwner() noexcept;
  void DestroyChildren();
  void NotifySafe(uint32_t Code) noexcept;
  void DoChangeUnlockSafe() noexcept;
  void DoChangeUnlockOuter();
  bool HasUsers() const noexcept { return FExtra && FExtra->Users && !FExtra->Users->empty(); }
  bool MatchObjPath(const std::string& PathText, int Opt, TVXObj*& Obj);
  bool FindInChildren(const std::string& Path, int Opt, TVXObj*& Obj);
  void CompactUsers() noexcept;
  // Visits each live user registered when the walk began; true when Visit said stop.
  template <class F>
  bool WalkUsers(F Visit);
  void ReleaseUsers() noexcept;

  // What most objects never use, kept out of line and made on first use: the file name
  // (file objects), the data stream (data objects), users, actions, the field objects
  // (GetFields), sorting, the handle, the notification bookkeeping and a child not yet
  // placed in a sorted list.
  struct TVXObjExtra {
    std::string FileName;
    System::TOwned<Classes::TStream> DataStream;
    std::unique_ptr<std::vector<System::TObject*>> Users;
    TVXObjActions* Actions = nullptr;
    TVXObjFields* Fields = nullptr;
    TVXObjCompare SortProc = nullptr;
    TOnGetWindowCaption OnGetWindowCaption;
    TVXObj* Unplaced = nullptr;
    int32_t UnplacedAt = -1;
    int32_t ActiveChildFieldIndex = -1;
    int32_t SortFieldIndex = -1;
    int32_t Handle = 0;
    uint32_t NotifyCode = 0;
    int32_t UserIterDepth = 0;
    bool UsersDirty = false;
  };
  // The extra part for writing (made now when missing) and for reading (defaults when
  // missing).
  TVXObjExtra& X() const {
    if (!FExtra) FExtra = std::make_unique<TVXObjExtra>();
    return *FExtra;
  }
  const TVXObjExtra& XR() const noexcept { return FExtra ? *FExtra : NoExtra; }
  static const TVXObjExtra NoExtra;

  // The record block: the storage behind the object (RecTail) when it fits, else a block
  // of its own on the heap.
  uint8_t* FRec = nullptr;
  int32_t FRecSize = 0;
  TVXRecID FCreateID = 0;
  // The children, made with the first; Placed() brings their order up to date from const
  // members too.
  std::unique_ptr<std::vector<TVXObj*>> FChildren;
  VXObjDes::TVXObjDesc* FDesc = nullptr;
  mutable std::unique_ptr<TVXObjExtra> FExtra;
  mutable int32_t FActiveChildIndex = -1;
  int32_t FLockCount = 0;
  int32_t FPendingCount = 0;
  uint32_t FState = 0;
};

inline TChangeLock::TChangeLock(TVXObj* AObj) : FObj(AObj) { FObj->DoChangeLock(); }

inline TChangeLock::~TChangeLock() {
  if (!FObj) return;
  if (FObj->FLockCount > 1)
    --FObj->FLockCount;
  else
    FObj->DoChangeUnlockSafe();
}

inline void TChangeLock::Unlock() {
  TVXObj* obj = FObj;
  FObj = nullptr;
  if (obj) obj->DoChangeUnlock();
}

// ---------------------------------------------------------------------------------------
// One field of one object.
class TVXObjField : public Classes::TComponent {
  VX_CLASS(TVXObjField, Classes::TComponent);

 public:
  TVXObjFields* GetFields() const noexcept;
  TVXObj* GetObj() const noexcept { return FObj; }
  VXObjDes::TVXObjFldDesc* GetFldDesc() const noexcept { return FFldDesc; }
  int GetPropIndex() const noexcept { return FPropIndex; }
  TypInfo::PPropInfo GetProp() const noexcept { return FProp; }
  const std::string& GetName() const noexcept { return FProp->Name; }

  // The stored text ("" when it cannot be read).
  std::string GetValue() const;
  // Sets the stored text (float fields: "," and "." become the decimal separator); an
  // ffSortField field re-sorts the owner's children. Marks nothing changed.
  void SetValue(const std::string& Text);
  std::string GetUsrValue() const;
  void SetUsrValue(const std::string& Text);
  // Error 4031 for kinds that do not convert.
  int32_t GetInteger() const;
  void SetInteger(int32_t n);
  long double GetFloat() const;
  void SetFloat(long double x);

  int32_t GetColorCount() const noexcept;
  VXRecTyp::TColor GetColor(int i, VXRecTyp::TColorType ColorType) const noexcept;
  // The colours of the current value of an enumeration field; both unchanged otherwise.
  void DoGetColor(int32_t State, VXRecTyp::TColor& Pen, VXRecTyp::TColor& Brush) const;
  // The object notifies code 7313.
  void UpdateNow();
  // The handler of the action of an ffMethod field.
  System::TMethod GetMethod() const noexcept;
  void SetMethod(const System::TMethod& Method);
  TVXObjAction* GetAction() const noexcept { return FAction; }

  std::string GetAsFullFileName() const;
  bool FieldFileNameOpenSelect(std::string& Name);
  void DoFieldFileNameOpenSelect();
  bool DirSelect(std::string& Dir);
  void DoDirSelect();
  void DoCheckListBoxFormExecute();

  TOnGetSetUsrValue OnGetUsrValue;
  TOnGetSetUsrValue OnSetUsrValue;

 protected:
  // Binds to the field Name of the list's object: error 4019 for an unknown name, EVXObj
  // "TVXObjField.Create: nil AOwner" without a list.
  TVXObjField(TVXObjFields* AFields, const std::string& AName);

 private:
  bool IsOrdinal() const noexcept;
  TVXObj* FObj = nullptr;
  VXObjDes::TVXObjFldDesc* FFldDesc = nullptr;
  TypInfo::PPropInfo FProp = nullptr;
  int FPropIndex = -1;
  TVXObjAction* FAction = nullptr;
};

// A field bound to an automatic control; nothing of its own.
class TVXObjFldAutoCon : public TVXObjField {
  VX_CLASS(TVXObjFldAutoCon, TVXObjField);

 protected:
  using TVXObjField::TVXObjField;
};

// The fields of one object, in field order.
class TVXObjFields : public Classes::TComponent {
  VX_CLASS(TVXObjFields, Classes::TComponent);

 public:
  TVXObj* GetObj() const noexcept { return FObj; }
  int Count() const noexcept { return ComponentCount(); }
  TVXObjField* GetField(int i) const;
  TVXObjField* operator[](int i) const { return GetField(i); }

 protected:
  explicit TVXObjFields(TVXObj* AObj);

 private:
  TVXObj* FObj;
};

// ---------------------------------------------------------------------------------------
// The base class of simple users: registered with Obj while it uses it.
class TVXObjBasicUsr : public Classes::TComponent {
  VX_CLASS(TVXObjBasicUsr, Classes::TComponent);

 public:
  void BeforeDestruction() override;
  TVXObj* GetObj() const noexcept { return FObj; }
  bool GetRegistered() const noexcept { return FRegistered; }

  // The hooks below are called from the handler of WM_VXOBJNOTIFY, only for messages
  // about Obj.
  // Unregisters from the current object, takes Obj and registers with it (nothing when Obj
  // is the current one).
  virtual void SetObj(TVXObj* Obj);
  // Code 7303: the object's data changed. Base: nothing.
  virtual void ObjUpdated() {}
  // Code 7314: a property shown in captions changed. Base: nothing.
  virtual void ObjMainPropUpdated() {}
  // Code 7304, after the owner's ChildObjDestroyed: the object goes away. Base: destroys
  // the user (which unregisters it); an override must at least unregister.
  virtual void ObjDestroyed();
  // Code 7304 of the object of a user owned by this one. Base: nothing.
  virtual void ChildObjDestroyed(TVXObj* Obj) { (void)Obj; }
  // Codes 7317 and 7323: the local menu is built; add entries with ActionUpdate. Base:
  // nothing.
  virtual void MenuActionNeeded() {}
  virtual void FirstMenuActionNeeded() {}

  // Raises EVXObjUsr "TVXObj(Basic)Usr <Code> <Text>".
  [[noreturn]] void SetResult(int Code, const std::string& Text) const;
  // Makes Action (owned by the user) when missing, sets its caption and adds it to the
  // object's local menu.
  void ActionUpdate(TVXObjAction*& Action, System::TNotifyEvent OnExecute, const std::string& Caption);

  void Dispatch(Messages::TMessage& Msg) override;

 protected:
  explicit TVXObjBasicUsr(Classes::TComponent* AOwner) : TComponent(AOwner) {}

 private:
  TVXObj* FObj = nullptr;
  bool FRegistered = false;
};

// ---------------------------------------------------------------------------------------
// The keeper of open file objects (not owned): objects are found by path through it.
class TVXFKeeper : public System::TObject {
  VX_CLASS(TVXFKeeper, System::TObject);

 public:
  // Adds Obj when it is not kept yet; its index.
  int CheckIn(TVXObj* Obj);
  void CheckOut(TVXObj* Obj) noexcept;
  // Each kept object in order; the first true answer wins.
  bool FindByVXObjPath(const std::string& Path, int Opt, TVXObj*& Obj);
  int Count() const noexcept { return static_cast<int>(FItems.size()); }
  TVXObj* Items(int i) const;

 protected:
  TVXFKeeper() = default;

 private:
  std::vector<TVXObj*> FItems;
};
// The keeper, made at the first call.
TVXFKeeper* VXFKeeper();

// ---------------------------------------------------------------------------------------
// The clipboard form of objects, for the file classes' ObjCopyToClipboard and
// ObjCopyFromClipboard: the registered format "VXObjFormat" carries the VXF records of the
// copied objects, one after another, in the length-prefixed clipboard block.

Clipbrd::TClipboardFormat VXObjClipboardFormat();
// True when the clipboard holds objects.
bool ClipboardHasObjects();
// Puts Obj's VXF record (its children carrying ofSelected instead, when there are any) on
// the clipboard. True when it was put there.
bool ObjToClipboard(TVXObj* Obj);
// Takes the records on the clipboard into Obj, inside one change lock: a record of Obj's
// own kind that is not one of its child kinds gives Obj its children, any other record
// becomes a new child. False when the clipboard holds no objects; a record that does not
// fit the block raises error 4009 "ClipboardToObj" and the records read before it stay.
bool ClipboardToObj(TVXObj* Obj);

}  // namespace vexa::VXObju
