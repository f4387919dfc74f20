// Display: the window system a process shows its forms on, behind one small interface.
//
// Headless (no display) is the default: forms live, paint and take input as a model only.
// A display backend puts each shown form on the screen as a top-level window whose content
// is the form's client area, painted by the same PaintTo code into a double buffer, and
// feeds the window system's mouse and keys into the same input routing the Simulate*
// functions use. The forms call the backend through this interface (create, show, hide,
// move, invalidate, cursor, grab, clipboard); the backend registers its connection with
// the application's loop (Messages::AddEventSource) and paints while the loop is idle.
//
// The display is chosen on first use: X11 when DISPLAY is set, headless when it is not
// or when VEXA_DISPLAY is "headless" (VEXA_DISPLAY "x11" insists on X11 and reports on
// standard error when it cannot connect). SetActive replaces the choice.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "vexalib/platform/Controls.h"
#include "vexalib/platform/Interaction.h"
#include "vexalib/platform/SysUtils.h"

namespace vexa::Display {

using Controls::TCursor;
using Controls::TWinControl;
using Graphics::TRect;

// The window system cannot be reached or refused a request.
VX_EXCEPTION(EDisplayError, System::Exception);

// Two presses of the same button within this many milliseconds, and no more than
// DoubleClickDistance pixels apart, make a double click.
constexpr int DoubleClickTime = 500;
constexpr int DoubleClickDistance = 4;

// Sent to a form when the pointer leaves its window.
constexpr uint32_t CM_MOUSELEAVE = Controls::CM_BASE + 20;

struct TScreenMetrics {
  int32_t Width = 1280;
  int32_t Height = 1024;
  int32_t PixelsPerInch = 96;
  TRect WorkArea{0, 0, 1280, 1024};
};

// What the backend copied to the screen, for tests and benchmarks.
struct TPaintStats {
  int64_t Copies = 0;        // copies of damaged regions to windows
  int64_t PixelsCopied = 0;  // their area
  TRect LastCopy{};          // the last one, in the form's coordinates
  int64_t SharedCopies = 0;  // those the server read from shared memory (MIT-SHM)
};

class TDisplay {
 public:
  virtual ~TDisplay() = default;
  TDisplay(const TDisplay&) = delete;
  TDisplay& operator=(const TDisplay&) = delete;

  // "x11", ...
  virtual std::string Name() const = 0;
  virtual TScreenMetrics Metrics() const = 0;

  // The form was shown or hidden; its window is made on first show.
  virtual void ShowForm(TWinControl* AForm) = 0;
  virtual void HideForm(TWinControl* AForm) = 0;
  // The form goes away: its window goes too. Never throws.
  virtual void DestroyForm(TWinControl* AForm) noexcept = 0;
  // The form's bounds changed (the window follows).
  virtual void FormMoved(TWinControl* AForm) = 0;
  // R of AForm (in the form's own coordinates, the frame's top-left at (0, 0)) needs
  // painting; copied to the screen when the loop is next idle.
  virtual void Invalidate(TWinControl* AForm, const TRect& R) = 0;
  // Paints and copies every damaged region now.
  virtual void Flush() = 0;
  // The cursor shown over the form's window.
  virtual void SetCursor(TWinControl* AForm, TCursor ACursor) = 0;
  // The pointer is grabbed by AForm's window (a drag), or released.
  virtual void SetCapture(TWinControl* AForm, bool Grab) = 0;
  // The program made the form the active one: its window takes the keyboard and comes to
  // the front. The display reports the focus back through Forms::TScreen::WindowFocused.
  virtual void FormActivated(TWinControl* AForm) { (void)AForm; }
  // The screen's cursor changed: each window shows the cursor at the pointer anew.
  virtual void CursorChanged() {}
  // The window system's handle of the form's window (0 when it has none).
  virtual uint32_t WindowOf(const TWinControl* AForm) const = 0;

  // The clipboard as the window system shares it. The process's clipboard changed: the
  // display offers it to other programs (it serves the clipboard's blocks when asked).
  virtual void ClipboardChanged() = 0;
  // When another program holds the clipboard, its content by format name ("TEXT" for the
  // text, in the library's 8-bit form; registered formats by their names), read now;
  // nothing when this process holds it or nobody does.
  virtual std::optional<std::vector<std::pair<std::string, std::string>>> ForeignClipboard() = 0;

  virtual TPaintStats PaintStats() const = 0;

 protected:
  TDisplay() = default;
};

// The interaction provider of a display: a modal form runs for real, in a nested loop of
// the application while the other forms are disabled, until it has a modal result, is
// hidden or the application terminates. A message box is a modal form of its own: the
// text, and the buttons of its set left to right, the default one focused, Escape (and
// the close box) answering Cancel, or the only button, or No. The other questions are
// answered as the default provider does. A popup menu is a popup form at the point, one
// row per visible item, with its submenus opening beside it, holding the pointer and the
// keyboard until an enabled item is chosen or a press outside or Escape closes it
// (internal/DisplayPopups.h). It is current while a display is active, unless a provider
// was set.
//
// Popup forms (bsNone and fsStayOnTop: menus, drop-downs, hints) are override-redirect
// windows, which no window manager frames or moves; they never take the keyboard focus,
// but a popup that holds the capture (SetCapture) holds the keyboard with the pointer.
class TDisplayProvider : public Interaction::TDefaultProvider {
 public:
  int RunModal(System::TObject& Form) override;
  int MessageBox(const Interaction::TMessageBoxRequest& Request) override;
  // The file, folder, font and print dialogs are forms of their own too (made in
  // DisplayDialogs.cpp): OK checks what was entered and keeps the dialog open, with a
  // message box saying why, when it is refused (a missing file or path, a page range or
  // font size out of bounds); Cancel, Escape and the close box cancel. A folder question
  // that carries its asking dialog's window (Dialog, shown already) runs that window
  // instead, and OK keeps the folder selected in it. Without a display they are answered
  // as the default provider does.
  Interaction::TFileDialogAnswer FileDialog(const Interaction::TFileDialogRequest& Request) override;
  Interaction::TFolderDialogAnswer FolderDialog(const Interaction::TFolderDialogRequest& Request) override;
  Interaction::TFontDialogAnswer FontDialog(const Interaction::TFontDialogRequest& Request) override;
  Interaction::TPrintDialogAnswer PrintDialog(const Interaction::TPrintDialogRequest& Request) override;
  System::TObject* ChooseMenuItem(System::TObject& Menu, int X, int Y) override;
};

// The active display, or null when headless (chosen from the environment on first call).
TDisplay* Active();
// Replaces the active display (null: headless); the previous one is closed.
void SetActive(std::unique_ptr<TDisplay> ADisplay);
// Connects to the X server Name ("" for DISPLAY); raises EDisplayError when it cannot.
std::unique_ptr<TDisplay> OpenX11(const std::string& Name);

}  // namespace vexa::Display
