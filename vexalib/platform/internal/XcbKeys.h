// XcbKeys: X keysyms as the platform's virtual key codes, the 8-bit character of a key's
// Unicode value, and UTF-8 text from other programs in the library's 8-bit form.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace vexa::Display::Xcb {

// The virtual key code of a keysym, or 0 for a key the platform has no code for.
uint16_t VirtualKeyOf(uint32_t Keysym) noexcept;
// Whether the keysym is a modifier key (Shift, Ctrl, Alt, ...): it gives no key messages.
bool IsModifierKey(uint32_t Keysym) noexcept;
// The library's 8-bit character (Windows-1252) for a key's Unicode value, or 0 when it
// has none. Control characters other than Enter, Tab, Backspace and Escape give 0.
char CharOf(uint32_t CodePoint) noexcept;
// UTF-8 text as Windows-1252: control characters kept, characters it lacks and malformed
// bytes as '?'.
std::string TextFromUtf8(std::string_view S);

}  // namespace vexa::Display::Xcb
