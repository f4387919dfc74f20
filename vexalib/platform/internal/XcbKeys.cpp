/*
 * Translates what an X keyboard or another X program delivers into the library's own terms. A key
 * press can be looked at in two separate ways: the keysym yields a virtual key code that names the
 * key, and the Unicode value yields an 8-bit character. Whole UTF-8 strings take a third path,
 * which decodes each sequence and then uses the same character conversion as single keys. The
 * functions keep no state between calls, so they can be called in any order.
 */
#include "vexalib/platform/internal/XcbKeys.h"

#include <xkbcommon/xkbcommon-keysyms.h>

#include "vexalib/platform/Controls.h"

using namespace vexa::Controls;

namespace vexa::Display::Xcb {

// Contiguous keysym ranges are mapped by offset first, the rest by table. A result of 0 means no
// match, as for XKB_KEY_udiaeresis.
uint16_t VirtualKeyOf(uint32_t Keysym) noexcept {
  // Lower and upper case share one code, since it names the key and not the character: XKB_KEY_c
  // is 2 past XKB_KEY_a and gives 'A' + 2 = 'C'.
  if (Keysym >= XKB_KEY_a && Keysym <= XKB_KEY_z) return static_cast<uint16_t>('A' + (Keysym - XKB_KEY_a));
  if (Keysym >= XKB_KEY_A && Keysym <= XKB_KEY_Z) return static_cast<uint16_t>(Keysym);
  if (Keysym >= XKB_KEY_0 && Keysym <= XKB_KEY_9) return static_cast<uint16_t>(Keysym);
  if (Keysym >= XKB_KEY_F1 && Keysym <= XKB_KEY_F12) return static_cast<uint16_t>(VK_F1 + (Keysym - XKB_KEY_F1));
  // Keypad digits become the same codes as the main digit row, so callers can't tell the two apart
  // by the result.
  if (Keysym >= XKB_KEY_KP_0 && Keysym <= XKB_KEY_KP_9) return static_cast<uint16_t>('0' + (Keysym - XKB_KEY_KP_0));
  switch (Keysym) {
    case XKB_KEY_BackSpace: return VK_BACK;
    case XKB_KEY_Tab:
    // Shift+Tab usually arrives as this separate keysym, so without it backward tabbing would give
    // 0.
    case XKB_KEY_ISO_Left_Tab: return VK_TAB;
    case XKB_KEY_Return:
    case XKB_KEY_KP_Enter: return VK_RETURN;
    case XKB_KEY_Shift_L:
    case XKB_KEY_Shift_R: return VK_SHIFT;
    case XKB_KEY_Control_L:
    case XKB_KEY_Control_R: return VK_CONTROL;
    case XKB_KEY_Alt_L:
    case XKB_KEY_Alt_R:
    case XKB_KEY_Meta_L:
    case XKB_KEY_Meta_R: return VK_MENU;
    case XKB_KEY_Escape: return VK_ESCAPE;
    case XKB_KEY_space:
    case XKB_KEY_KP_Space: return VK_SPACE;
    case XKB_KEY_Prior:
    // The KP_ navigation keysyms are what the keypad sends while Num Lock is off.
    case XKB_KEY_KP_Prior: return VK_PRIOR;
    case XKB_KEY_Next:
    case XKB_KEY_KP_Next: return VK_NEXT;
    case XKB_KEY_End:
    case XKB_KEY_KP_End: return VK_END;
    case XKB_KEY_Home:
    case XKB_KEY_KP_Home: return VK_HOME;
    case XKB_KEY_Left:
    case XKB_KEY_KP_Left: return VK_LEFT;
    case XKB_KEY_Up:
    case XKB_KEY_KP_Up: return VK_UP;
    case XKB_KEY_Right:
    case XKB_KEY_KP_Right: return VK_RIGHT;
    case XKB_KEY_Down:
    case XKB_KEY_KP_Down: return VK_DOWN;
    case XKB_KEY_Insert:
    case XKB_KEY_KP_Insert: return VK_INSERT;
    case XKB_KEY_Delete:
    case XKB_KEY_KP_Delete: return VK_DELETE;
    // Punctuation keys of a US keyboard, by their unshifted and shifted keysyms.
    case XKB_KEY_semicolon:
    // Both keysyms of a key must give the same code, or holding Shift would seem to press a
    // different key.
    case XKB_KEY_colon: return 0xBA;
    case XKB_KEY_equal:
    case XKB_KEY_plus: return 0xBB;
    case XKB_KEY_comma:
    case XKB_KEY_less: return 0xBC;
    case XKB_KEY_minus:
    case XKB_KEY_underscore: return 0xBD;
    case XKB_KEY_period:
    case XKB_KEY_greater: return 0xBE;
    case XKB_KEY_slash:
    case XKB_KEY_question: return 0xBF;
    case XKB_KEY_grave:
    case XKB_KEY_asciitilde: return 0xC0;
    case XKB_KEY_bracketleft:
    case XKB_KEY_braceleft: return 0xDB;
    case XKB_KEY_backslash:
    case XKB_KEY_bar: return 0xDC;
    case XKB_KEY_bracketright:
    case XKB_KEY_braceright: return 0xDD;
    case XKB_KEY_apostrophe:
    case XKB_KEY_quotedbl: return 0xDE;
    default: break;
  }
  // Shifted digits of a US keyboard keep their digit key.
  switch (Keysym) {
    case XKB_KEY_exclam: return '1';
    case XKB_KEY_at: return '2';
    case XKB_KEY_numbersign: return '3';
    case XKB_KEY_dollar: return '4';
    case XKB_KEY_percent: return '5';
    case XKB_KEY_asciicircum: return '6';
    case XKB_KEY_ampersand: return '7';
    case XKB_KEY_asterisk: return '8';
    case XKB_KEY_parenleft: return '9';
    case XKB_KEY_parenright: return '0';
    default: return 0;
  }
}

bool IsModifierKey(uint32_t Keysym) noexcept {
  // The range from Shift_L to Hyper_R also takes in Control, Caps Lock, Meta, Alt and Super. The
  // other three keysyms lie outside it and need their own tests.
  return (Keysym >= XKB_KEY_Shift_L && Keysym <= XKB_KEY_Hyper_R) || Keysym == XKB_KEY_ISO_Level3_Shift ||
         Keysym == XKB_KEY_Mode_switch || Keysym == XKB_KEY_Num_Lock;
}

char CharOf(uint32_t CodePoint) noexcept {
  switch (CodePoint) {
    // These four must be let through before the control character test below, which would turn
    // them into 0.
    case '\r':
    case '\t':
    case '\b':
    case 0x1B: return static_cast<char>(CodePoint);
    default: break;
  }
  // Unicode has control characters at 0x80 to 0x9F where Windows-1252 has signs; passing 0x80
  // through unchanged would produce a euro sign.
  if (CodePoint < 0x20 || CodePoint == 0x7F || (CodePoint >= 0x80 && CodePoint < 0xA0)) return 0;
  if (CodePoint < 0x100) return static_cast<char>(static_cast<unsigned char>(CodePoint));
  // The Windows-1252 letters and signs above Latin-1's range.
  static const struct {
    uint32_t Cp;
    unsigned char Ch;
  } Extra[] = {{0x20AC, 0x80}, {0x201A, 0x82}, {0x0192, 0x83}, {0x201E, 0x84}, {0x2026, 0x85}, {0x2020, 0x86},
               {0x2021, 0x87}, {0x02C6, 0x88}, {0x2030, 0x89}, {0x0160, 0x8A}, {0x2039, 0x8B}, {0x0152, 0x8C},
               {0x017D, 0x8E}, {0x2018, 0x91}, {0x2019, 0x92}, {0x201C, 0x93}, {0x201D, 0x94}, {0x2022, 0x95},
               {0x2013, 0x96}, {0x2014, 0x97}, {0x02DC, 0x98}, {0x2122, 0x99}, {0x0161, 0x9A}, {0x203A, 0x9B},
               {0x0153, 0x9C}, {0x017E, 0x9E}, {0x0178, 0x9F}};
  for (const auto& e : Extra)
    if (e.Cp == CodePoint) return static_cast<char>(e.Ch);
  return 0;
}

std::string TextFromUtf8(std::string_view S) {
  std::string out;
  // Each output character uses up at least one input byte, so this capacity is enough.
  out.reserve(S.size());
  for (std::size_t i = 0; i < S.size();) {
    const auto b = static_cast<unsigned char>(S[i]);
    uint32_t cp = 0;
    std::size_t n = 0;
    if (b < 0x80) {
      cp = b;
      n = 1;
    } else if ((b & 0xE0) == 0xC0) {
      cp = b & 0x1F;
      n = 2;
    } else if ((b & 0xF0) == 0xE0) {
      cp = b & 0x0F;
      n = 3;
    } else if ((b & 0xF8) == 0xF0) {
      cp = b & 0x07;
      n = 4;
    }
    // n is still 0 for a byte that can't start a sequence, and the length test keeps the loop
    // below from reading past the end of S.
    bool ok = n > 0 && i + n <= S.size();
    for (std::size_t k = 1; ok && k < n; ++k) {
      const auto c = static_cast<unsigned char>(S[i + k]);
      if ((c & 0xC0) != 0x80) ok = false;
      // Each continuation byte adds six bits: C3 A9 starts as 0x03 and becomes 0x03 << 6 | 0x29 =
      // 0xE9.
      cp = (cp << 6) | (c & 0x3F);
    }
    // Only one byte is skipped, so decoding picks up again at the next possible start: E2 followed
    // by 'A' gives "?A".
    if (!ok) {
      out += '?';
      ++i;
      continue;
    }
    i += n;
    // Line feeds and the like are copied here because CharOf would return 0 for them. It also
    // means that a 0 from CharOf below can only stand for a character without an equivalent.
    if (cp < 0x20) {
      out += static_cast<char>(cp);
      continue;
    }
    char ch = CharOf(cp);
    out += ch ? ch : '?';
  }
  return out;
}

}  // namespace vexa::Display::Xcb
