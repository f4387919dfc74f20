// StdCtrlsParts: the drawing, measuring and caret helpers that the files of the standard
// controls (StdCtrls*.cpp) share. Main thread only, like the controls. Positions in a
// string are byte offsets 0..size; a tab is drawn and measured as four spaces.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "vexalib/platform/Controls.h"
#include "vexalib/platform/Graphics.h"

namespace vexa::StdCtrls::Parts {

using Controls::TControl;
using Controls::TShiftState;
using Graphics::TCanvas;
using Graphics::TColor;
using Graphics::TRect;

// A canvas without a surface for measuring text in a control's font.
TCanvas& MeasureCanvas(const TControl* AControl);

// R filled with Color.
void Fill(TCanvas& C, const TRect& R, TColor Color);
// Text clipped to R, drawn at (X, Y) without a background.
void TextIn(TCanvas& C, const TRect& R, int32_t X, int32_t Y, const std::string& S, TColor Color);
// One-pixel lines [X1, X2) at Y and [Y1, Y2) at X.
void HLine(TCanvas& C, int32_t X1, int32_t X2, int32_t Y, TColor Color);
void VLine(TCanvas& C, int32_t X, int32_t Y1, int32_t Y2, TColor Color);
// A small filled triangle pointing Dir, centred in R.
enum TArrowDir { adUp, adDown, adLeft, adRight };
void Arrow(TCanvas& C, const TRect& R, TArrowDir Dir, TColor Color);

// Letters, digits, '_' and every byte of a multi-byte character.
bool IsWordChar(char Ch);
// The start of the word before Pos, the start of the word after Pos (blanks skipped).
int32_t WordLeft(const std::string& S, int32_t Pos);
int32_t WordRight(const std::string& S, int32_t Pos);
// Left, Right (Ctrl: by words), Home and End (Ctrl: the whole text) on one line
// [LineStart, LineEnd] of S; Shift keeps the anchor. False for any other key.
bool LineNavigate(const std::string& S, int32_t& Anchor, int32_t& Caret, uint16_t Key, TShiftState Shift,
                  int32_t LineStart, int32_t LineEnd);

// "\r\n" and "\r" become "\n".
std::string NormaliseLineEnds(std::string_view S);
// Each tab becomes four spaces.
std::string ExpandTabs(std::string_view S);
// The width of S as drawn (tabs expanded); 0 for "".
int32_t WidthOf(TCanvas& C, std::string_view S);
// The position in [0, S.size()] whose prefix width is nearest to X.
int32_t NearestPos(TCanvas& C, std::string_view S, int32_t X);

// Raises EStringListError "List index out of bounds (Index)".
[[noreturn]] void ListIndexError(int Index);

}  // namespace vexa::StdCtrls::Parts
