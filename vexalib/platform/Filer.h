// Filer: the component stream. A component with everything it owns is written to a text
// form file and read back through the type information only.
//
//   object Form1: TForm1
//     Caption = 'Samples'#13#10'list'
//     Font.Name = 'DejaVu Serif'
//     OnShow = FormShow
//     object List: TListBox
//       Items.Strings = (
//         'first'
//         'second')
//     end
//   end
//
// Writing. One `Property = value` line for each published property whose value differs
// from the class's default; the default of a class is the value a freshly made instance
// of it (no owner, no parent) has, one such instance per class for the duration of a
// write. Values: integers in decimal; floats in the shortest form that reads back to the
// same value of the property's float type, always with "."; strings quoted with '' for a
// quote and #nnn outside the quotes for control characters and bytes from 127 up;
// enumerations and True/False as identifiers; sets as [a, b]; component references by
// name; method properties by the name of the root's published method they are bound to
// (a handler that is no published method of the root's class is not written). An owned
// persistent object (a property of a class that is no component) writes its own
// properties with the property's name in front (Font.Name); a string list writes
// `Items.Strings = ( ... )`; a persistent class that keeps binary data (a picture)
// writes `Picture.Data = { hex }`. `Font` is not written while the control's ParentFont
// is True, nor `Color` while ParentColor is True. The components the root owns are
// written inside the object of their parent in the form (a control inside its parent
// control, a menu item inside its menu), others inside the root; components owned by
// other components are not written.
//
// Reading creates each component through the class registry, owned by the root, names
// it, places it in the object it is written in, and sets its properties in the order
// written. References to other components of the form are resolved by name once the
// whole form is read (fix-ups); method properties are bound by name to published
// methods of the root's class (TPropDecl::Method) of the same event type; then Loaded
// runs on every component read, in creation order (the root first). Every component
// read is csLoading and csReading until then.
//
// Reading is outside input: every malformed text raises EParserError "line N: ..." (the
// line of the fault), and nothing the reader made is left: a root it made is freed, and
// into a given root the components it made are freed again. Objects nest at most
// MaxFormNesting deep; a value (a string after joining its pieces, one string of a list,
// the bytes of a binary block) holds at most MaxFormValueLength bytes, a name or a number
// at most 255 characters.
#pragma once

#include <string>
#include <string_view>

#include "vexalib/platform/Classes.h"
#include "vexalib/platform/Streams.h"

namespace vexa::Classes {

// A form file that cannot be read: "line N: ...".
VX_EXCEPTION(EParserError, EFilerError);

constexpr int MaxFormNesting = 64;
constexpr std::size_t MaxFormValueLength = 16 * 1024 * 1024;

// Writes the form text of Root and all it owns at Stream's position.
void WriteComponent(TStream& Stream, TComponent* Root);
std::string ComponentToText(TComponent* Root);
// Reads a form text. Root given: the root's properties are read into it (its class must
// be the text's root class or inherit from it) and the components are created owned by
// it. Root null: the root is created through the class registry, owned by Owner.
// Returns the root.
TComponent* ReadComponent(TStream& Stream, TComponent* Root, TComponent* Owner = nullptr);
TComponent* TextToComponent(std::string_view Text, TComponent* Root, TComponent* Owner = nullptr);
// Writes the form file atomically (the old file or the complete new one).
void WriteComponentFile(const std::string& FileName, TComponent* Root);
// Reads a form file; EFOpenError when it cannot be opened.
TComponent* ReadComponentFile(const std::string& FileName, TComponent* Root, TComponent* Owner = nullptr);

// The parent of components in a form (a control's parent control, a menu item's menu) as
// the layer that knows it defines it: GetParent gives the component a child is written
// inside (null: the root), SetParent places a child read inside Parent and raises
// EFilerError when Parent cannot hold it.
struct TFormTreeHooks {
  TComponent* (*GetParent)(TComponent* Child) = nullptr;
  void (*SetParent)(TComponent* Child, TComponent* Parent) = nullptr;
};
void SetFormTreeHooks(const TFormTreeHooks& Hooks);

// Binary data a persistent class keeps beside its published properties, written as
// `Prop.<Name> = { hex }`: Get gives the bytes ("" for none, which is not written), Set
// takes them and raises EFilerError when it cannot use them.
struct TBinaryProperty {
  std::string (*Get)(const System::TObject* Object) = nullptr;
  void (*Set)(System::TObject* Object, std::string_view Data) = nullptr;
};
void RegisterBinaryProperty(TClass AClass, const std::string& Name, const TBinaryProperty& Accessors);

}  // namespace vexa::Classes
