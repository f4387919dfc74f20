#include "vexalib/platform/internal/XcbKeys.h"

#include <gtest/gtest.h>
#include <xkbcommon/xkbcommon-keysyms.h>

#include "vexalib/platform/Controls.h"

namespace {

using namespace vexa::Display::Xcb;
using namespace vexa::Controls;

TEST(XcbKeysTest, KeysymsBecomeVirtualKeys) {
  const struct {
    uint32_t Sym;
    uint16_t Vk;
  } cases[] = {
      {XKB_KEY_a, 'A'},           {XKB_KEY_Z, 'Z'},          {XKB_KEY_7, '7'},
      {XKB_KEY_exclam, '1'},      {XKB_KEY_F12, VK_F12},     {XKB_KEY_ISO_Left_Tab, VK_TAB},
      {XKB_KEY_KP_Enter, VK_RETURN}, {XKB_KEY_KP_Left, VK_LEFT}, {XKB_KEY_Delete, VK_DELETE},
      {XKB_KEY_Control_R, VK_CONTROL}, {XKB_KEY_comma, 0xBC}, {XKB_KEY_udiaeresis, 0},
  };
  for (const auto& c : cases) EXPECT_EQ(VirtualKeyOf(c.Sym), c.Vk) << std::hex << c.Sym;
  EXPECT_TRUE(IsModifierKey(XKB_KEY_Shift_L));
  EXPECT_TRUE(IsModifierKey(XKB_KEY_ISO_Level3_Shift));
  EXPECT_FALSE(IsModifierKey(XKB_KEY_Return));
}

TEST(XcbKeysTest, CharactersAreTheLibrarysEightBitForm) {
  EXPECT_EQ(CharOf('a'), 'a');
  EXPECT_EQ(CharOf('\r'), '\r');
  EXPECT_EQ(CharOf(0x01), 0);    // Ctrl+A gives no character
  EXPECT_EQ(CharOf(0x7F), 0);
  EXPECT_EQ(CharOf(0xE9), '\xE9');
  EXPECT_EQ(CharOf(0x20AC), '\x80');  // the euro sign of Windows-1252
  EXPECT_EQ(CharOf(0x4E2D), 0);
  // Text from other programs: kept control characters, '?' for what 1252 lacks and for
  // malformed bytes (a lone continuation byte, a cut-off sequence).
  EXPECT_EQ(TextFromUtf8("caf\xC3\xA9\n\xE2\x82\xAC"), "caf\xE9\n\x80");
  EXPECT_EQ(TextFromUtf8("\xE4\xB8\xAD|\x80|\xC3"), "?|?|?");
}

}  // namespace
