// VXObjuClip.cpp: the clipboard form of objects — the VXF records of the copied objects
// under the registered format "VXObjFormat", in the clipboard block of Cliputl.
#include <cstdint>

#include "vexalib/objects/VXObjVXF.h"
#include "vexalib/objects/VXObju.h"
#include "vexalib/platform/Streams.h"
#include "vexalib/util/Cliputl.h"

namespace vexa::VXObju {

Clipbrd::TClipboardFormat VXObjClipboardFormat() {
  // The static local registers the format on the first call only, so copying, pasting and the
  // HasFormat test share one id.
  static const Clipbrd::TClipboardFormat format = Clipbrd::RegisterClipboardFormat("VXObjFormat");
  return format;
}

bool ClipboardHasObjects() { return Clipbrd::Clipboard()->HasFormat(VXObjClipboardFormat()); }

bool ObjToClipboard(TVXObj* Obj) {
  if (!Obj) return false;
  System::TOwned<Classes::TMemoryStream> stream(Classes::TMemoryStream::Create());
  auto write = [&](TVXObj* X) {
    VXObjVXF::TStreamOptions options{};
    X->CountFieldsLen(true);
    VXObjVXF::SaveToStream(X, *stream, options);
  };
  // If any child is selected, only the selected children are written, one record after another.
  // Otherwise Obj itself becomes the single record.
  if (Obj->ChildWithFlagCount(ofSelected) > 0) {
    for (TVXObj* child : Obj->GetChildList())
      if (child->GetFlags() & ofSelected) write(child);
  } else {
    write(Obj);
  }
  return Cliputl::StreamToClip(VXObjClipboardFormat(), stream.get()) == 0;
}

bool ClipboardToObj(TVXObj* Obj) {
  if (!Obj) return false;
  System::TOwned<Classes::TMemoryStream> stream(Classes::TMemoryStream::Create());
  if (Cliputl::ClipToStream(VXObjClipboardFormat(), stream.get()) != 0) return false;
  TChangeLock lock(Obj);
  const int64_t size = stream->Size();
  while (stream->Position() + VXRecTyp::VXRecHeaderLen <= size) {
    uint8_t header[VXRecTyp::VXRecHeaderLen];
    const int64_t at = stream->Position();
    stream->ReadBuffer(header, sizeof header);
    const TVXRecID id = VXRecUtl::GetRecUInt32(header, VXRecTyp::rhRecID);
    const uint32_t fieldsLen = VXRecUtl::GetRecUInt32(header, VXRecTyp::rhFieldsLen);
    const uint32_t dataLen = VXRecUtl::GetRecUInt32(header, VXRecTyp::rhDataLen);
    // A zero record id ends the list early, and the call still succeeds with what was loaded so
    // far.
    if (id == 0) break;
    // The fields length includes the header, so it can't be smaller than one. The sum is made in
    // 64 bits so two large lengths can't wrap: at 40 with lengths 30 and 40 gives 110, which
    // raises for a stream of 100.
    if (fieldsLen < VXRecTyp::VXRecHeaderLen || at + int64_t{fieldsLen} + int64_t{dataLen} > size)
      Obj->RaiseError(erChildRecord, "ClipboardToObj");
    // If Obj also accepts its own kind as a child, the record goes to the other branch and is
    // loaded whole.
    if (id == Obj->GetRecID() && !Obj->IsChildRecID(id)) {
      // A copy of an object of this kind: its children become children of Obj.
      System::TOwned<Classes::TMemoryStream> children(Classes::TMemoryStream::Create());
      stream->Seek(at + fieldsLen, Classes::soBeginning);
      if (dataLen > 0) children->CopyFrom(stream.get(), dataLen);
      children->Seek(0, Classes::soBeginning);
      VXObjVXF::TStreamOptions options{};
      TVXObj* made = nullptr;
      while (VXObjVXF::LoadFromStream(Obj, *children, options, made)) {
      }
    } else {
      stream->Seek(at, Classes::soBeginning);
      VXObjVXF::TStreamOptions options{};
      TVXObj* made = nullptr;
      VXObjVXF::LoadFromStream(Obj, *stream, options, made);
    }
    // The next position comes from the header, however much the load has read. The length check
    // above guarantees that it moves forward.
    stream->Seek(at + fieldsLen + dataLen, Classes::soBeginning);
  }
  lock.Unlock();
  return true;
}

}  // namespace vexa::VXObju
