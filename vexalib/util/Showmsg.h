// Showmsg: the message box of the object user interface. Its caption (and the text of the
// "save changes" question) is translated through the translation link; it counts the
// boxes currently shown.
//
// Results: 10 OK, 11 Cancel, 12 Yes, 13 No; any other answer of the interaction provider
// is returned unchanged. Main thread only.
#pragma once

#include <cstdint>
#include <string>

namespace vexa::Showmsg {

// Kind 5: the number of boxes currently shown, showing nothing. Otherwise a box with the
// text cut to 255 characters, and caption, buttons and icon by Kind:
//   1 "Error", OK, warning          2 "Info", OK, information
//   11 "Confirmation", Yes/No/Cancel, question; text: Text + " modified. Save changes?"
//      ("File modified. Save changes?" for an empty Text)
//   768 "Confirmation", Yes/No      2816 "Confirmation", Yes/No/Cancel
//   4864 "Confirmation", Yes/No with No the default     any other: no caption, OK
// HelpCtx is not used.
int32_t ShowMessage(const std::string& Text, int32_t Kind, int32_t HelpCtx = 0);
// ShowMessage(Text, 1, 0).
void SysError(const std::string& Text);

}  // namespace vexa::Showmsg
