// VXEdUtl: the value transfer between an object and the controls of any form.
//
// Controls are bound to fields by name: the control of field F is the component owned by
// the form and named F + "Edit" (names compare ignoring ASCII case). Kinds transferred:
// single-line edits, button edits (BtnEdit::TBtnEdit), combo boxes, check boxes and memos;
// any other component is left alone, and so is a control whose name gives no field.
//
// VXObjToForm fills the controls from the fields' user values; FormToVXObj writes them
// back inside one change lock of the object. File names in button edits are shown
// relative to the field's default directory (or the root directory given) without the
// field's default extension, and written back only when the text was changed.
//
// Writing back counts a change of the object when a field's stored value changed (or the
// JustCreated mark was cleared): its users get one update at the end, and the object and
// its file become modified, so closing the document asks before the edits are lost. After
// the lock is released the application's main window gets WM_VXOBJNOTIFY ncFormToObj
// with the object. Messages to the main window go to Forms::MainForm() through the
// platform's dispatch; without a main form the answer is 0.
//
// A field setter that rejects a text (an invalid number) raises to the caller; the fields
// written before it keep their new values, the change is counted and the lock released.
// Main thread only.
#pragma once

#include <cstdint>
#include <string>

#include "vexalib/objects/VXObju.h"
#include "vexalib/platform/Classes.h"
#include "vexalib/platform/Messages.h"
#include "vexalib/platform/System.h"

namespace vexa::VXEdUtl {

VX_ENUM(TFormVXObjOption, foCaption, foOnlyFileNames, foExcludeFocused)
using TFormVXObjOptions = System::TSet<TFormVXObjOption>;

// The name of the control of a field: Field + "Edit".
std::string FieldControlName(const std::string& FieldName);

// Fills Form's controls from Obj's fields (every field of the descriptor, in order).
// foCaption: the form's caption becomes the descriptor caption, " (", the root file
// directory, ") " and the root file's name. foOnlyFileNames: only button edits of
// file-name and set fields get a text. foExcludeFocused is accepted and not consulted.
// Nothing without an object or a form.
void VXObjToForm(VXObju::TVXObj* Obj, Classes::TComponent* Form, TFormVXObjOptions Options,
                 const std::string& RootDir);

// Writes Form's controls back into Obj's fields (see above). A drop-down-list combo with
// no item selected is skipped (its field's value was not in the list). File names typed
// into a button edit: for a field with a default directory, a text without a directory
// part or in that directory is stored as the bare name, any other text as the absolute
// name built from that directory; for a field without one, the absolute name built from
// RootDir. Nothing without an object or a form.
void FormToVXObj(Classes::TComponent* Form, VXObju::TVXObj* Obj, TFormVXObjOptions Options,
                 const std::string& RootDir);

// Sends WM_VXOBJNOTIFY with Code and LParam to the application's main form and returns its
// answer; 0 without a main form.
Messages::LRESULT NotifyMainForm(uint32_t Code, Messages::LPARAM LParam);

}  // namespace vexa::VXEdUtl
