// Palette: the registration calls of every module, page by page.
#include "vexalib/package/Palette.h"

#include "vexalib/config/IniObj.h"
#include "vexalib/controls/Beeper.h"
#include "vexalib/controls/BtnEdit.h"
#include "vexalib/controls/DalCtrl.h"
#include "vexalib/controls/ExtComDl.h"
#include "vexalib/controls/FileMenuHdl.h"
#include "vexalib/controls/FnpNumericEdit.h"
#include "vexalib/controls/LineConnector.h"
#include "vexalib/controls/OneEditPanel.h"
#include "vexalib/controls/OneInst.h"
#include "vexalib/controls/PBBinHexEdit.h"
#include "vexalib/controls/PBSpinEdit.h"
#include "vexalib/controls/StrGrdEx.h"
#include "vexalib/controls/ValuePanel.h"
#include "vexalib/platform/Classes.h"
#include "vexalib/platform/ColorCombo.h"
#include "vexalib/platform/LsFileExplorer.h"
#include "vexalib/platform/SubClasser.h"
#include "vexalib/platform/XStrGrid.h"
#include "vexalib/report/AlPrev.h"
#include "vexalib/report/AlPrevFr.h"
#include "vexalib/report/AlRep.h"
#include "vexalib/report/DrawMeta.h"
#include "vexalib/serial/CommInt.h"
#include "vexalib/ui/Language.h"
#include "vexalib/ui/VXObjCtrl.h"
#include "vexalib/util/FileScanner.h"
#include "vexalib/util/FoldrDlg.h"
#include "vexalib/util/HiResTim.h"

namespace vexa::Palette {

// Nothing here guards against a second call. In the library it runs as a start step, and
// TStarter::Start raises when already started, so it runs once per start. A new component module
// needs its call added here, under the comment of its page.
void RegisterPalette() {
  // "Lumivexa"
  VXObjCtrl::Register();
  ValuePanel::Register();
  LineConnector::Register();
  OneEditPanel::Register();
  BtnEdit::Register();
  // "NonVis"
  Language::Register();
  // The page name is written out here, so it has to be spelled exactly like the page the
  // neighbouring calls use; a different spelling would name a different page.
  Classes::RegisterComponents("NonVis", {HiResTim::THiResTimer::StaticClass()});
  OneInst::Register();
  Beeper::Register();
  SubClasser::Register();
  // "File Utils"
  FileScanner::Register();
  FileMenuHdl::Register();
  // Registered by class like the timer above, at its place among the other "File Utils" calls.
  Classes::RegisterComponents("File Utils", {FoldrDlg::TFolderDialog::StaticClass()});
  LsFileExplorer::Register();
  // "Samples"
  IniObj::Register();
  FnpNumericEdit::Register();
  StrGrdEx::Register();
  // "Tesmar Freeware"
  CommInt::Register();
  // "AlRep", and the report's page images and preview form for form files
  AlRep::Register();
  AlPrev::Register();
  AlPrevFr::Register();
  DrawMeta::Register();
  // "PB"
  PBBinHexEdit::Register();
  PBSpinEdit::Register();
  // "Dialogs"
  ExtComDl::Register();
  // "APP"
  DalCtrl::Register();
  // "XStringGrid"
  XStrGrid::Register();
  ColorCombo::Register();
}

// Clears all pages in one go instead of undoing the calls above one by one, so no matching list
// has to be kept here. As the Palette step's stop, it runs after the Monitor step has stopped and
// before the modules listed earlier do.
void UnregisterPalette() { Classes::ClearPalette(); }

}  // namespace vexa::Palette
