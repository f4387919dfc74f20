// VXObjFile: loading and saving a whole file object (record ID VXF) in the VXF or the ASC
// form, chosen by the extension of the file name (".ASC" in any letter case is the text
// form); making a file object from a file; the Open, Save and Save As commands with the
// save dialog; the questions asked when a window of a document closes; reverting an object
// to its stored version; the file names derived from an object; clipboard requests handed
// to the file object.
//
// Loading opens the file before anything of the object is touched: a file that cannot be
// opened leaves the children and the file name as they were. An error while reading keeps
// the children read so far and the old file name.
//
// Saving never leaves a half-written file in place of a good one: the tree is written to
// a temporary file beside the target (its extension replaced by ".TMP"; a target whose
// own extension is ".TMP" gets ".TMP" appended instead), flushed to disk, renamed over the
// target and the directory flushed. On any failure the old file stays as it was, the
// temporary file is removed, the platform's file error reaches the caller and the object
// stays modified. Only a VXF save clears the modified state (an ASC export leaves it), and
// only once the new file has replaced the old one.
#pragma once

#include <string>

#include "vexalib/objects/VXObju.h"
#include "vexalib/objects/VXRecTyp.h"
#include "vexalib/platform/System.h"

namespace vexa::VXObjFile {

// A file object of class T made from a file: created without owner with record ID VXF,
// then LoadFromFile (FileName). When loading fails the object is freed and the error goes
// on to the caller.
template <class T>
T* CreateFromFile(const std::string& FileName);

// Reads the file FileName (the object's own file name when empty) into Obj, replacing its
// children; then the object is unmodified and carries the name. The data files of
// ofDataInFile records are taken from the directory of that file. Error 4001 "LoadFromFile"
// without any name; the platform's EFOpenError when the file cannot be opened.
void LoadFromFile(VXObju::TVXObj* Obj, const std::string& FileName);

// Writes Obj's tree to FileName (the object's own file name when empty) and gives the
// object that name. Error 4001 "SaveToFile" without any name. The file is replaced as a
// whole (FileSys::TFileReplacement): it keeps its permission bits, a read-only file is
// refused with EFCreateError (access denied), and after a failure the old file stays.
void SaveToFile(VXObju::TVXObj* Obj, const std::string& FileName);

// SaveToFile with the object's own file name.
void Save(VXObju::TVXObj* Obj);

// Reverts Obj, a child of a file object, to its version in the file: the file object's
// Clone (which must carry the file name) loads the file, and its direct child of Obj's
// kind that is Obj's stored version is assigned to Obj. That child is found by record name
// when the name is set and unique among Obj's siblings of its kind, otherwise by position
// among the children of that kind; when none matches, Obj and its modified state stay as
// they are. Without the file Obj is cleared and the file object is unmodified.
void Reload(VXObju::TVXObj* Obj);

// The report layout file of Obj's kind: RepFrmDir (taken from the program's directory when
// it has no directory part of its own) + the record ID text + "Rep.dfm". The directory is
// created; error 4035 with the directory when that fails.
std::string GetReportFileName(VXObju::TVXObj* Obj);

// The save dialog of the object framework (the interaction provider's): default extension
// from the first pattern of Filter, initial directory InitialDir unless FileName has a
// directory part; no question before overwriting. True with the chosen name in FileName.
bool FileNameSaveSelect(std::string& FileName, const std::string& Title, const std::string& Filter,
                        const std::string& InitialDir);

// The Open command of a file object: the open dialog, then LoadFromFile of the chosen
// file. Error 4034 on an object that is not a file object. True when a file was loaded.
bool DoFileOpen(VXObju::TVXObj* Obj);
// The Save As command: the save dialog with caption, filter and directory of the nearest
// ofFileRoot object (or the top of the tree), then the file object saves to the chosen
// name. True when it saved.
bool DoFileSaveAs(VXObju::TVXObj* Obj);
// The Save command: the file object saves under its own name; an empty name or one that
// contains "NONAME" (any case) goes to Save As. True when it saved.
bool DoFileSave(VXObju::TVXObj* Obj);

// Asked by a browser or an edit window (Control) of Obj before it closes; false keeps the
// window open. Only a direct child of a file object is asked about, and only when it is a
// document (ofSaveable) or the window is a browser with Obj's BrowserAutoClose state or an
// edit window with its EditorAutoClose state. An unnamed file (empty or "NONAME") goes to
// Save As, and when that is not done the user is asked whether to discard it (yes: Obj is
// unmodified and notifies ncDiscarded). A modified object of a read-only file offers to save
// to another file; of any other file the save-changes question: yes saves the file, no
// reverts Obj to its stored version, cancel keeps the window.
bool CanClose(VXObju::TVXObj* Obj, System::TObject* Control);

// Clipboard requests go to the file object above Obj: its ObjCopyToClipboard (Obj) and
// ObjCopyFromClipboard (Obj); error 4010 without a file object.
bool CopyToClipboard(VXObju::TVXObj* Obj);
bool CopyFromClipboard(VXObju::TVXObj* Obj);

// The name of the temporary file a save to FileName writes first, when no file has that
// name yet (otherwise the save takes a private name beside it and leaves that file alone).
std::string SaveTempName(const std::string& FileName);

// The file name of the object at the top of Obj's tree.
std::string GetRootFileName(VXObju::TVXObj* Obj);
// The directory part of GetRootFileName with its trailing separator ("" without one).
std::string GetRootFileDir(VXObju::TVXObj* Obj);

template <class T>
T* CreateFromFile(const std::string& FileName) {
  T* Obj = T::Create(nullptr, VXRecTyp::VXFRecID);
  try {
    LoadFromFile(Obj, FileName);
  } catch (...) {
    Obj->Free();
    throw;
  }
  return Obj;
}

}  // namespace vexa::VXObjFile
