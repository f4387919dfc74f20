#include "vexalib/platform/Clipbrd.h"

#include <gtest/gtest.h>

#include <string>

#include "vexalib/platform/SysUtils.h"

namespace {

using namespace vexa::Clipbrd;

TEST(Clipbrd, RegisteredFormatsGetOneNumberPerNameFromC000) {
  const TClipboardFormat A = RegisterClipboardFormat("Vexa Object");
  const TClipboardFormat B = RegisterClipboardFormat("Vexa Chromatogram");
  EXPECT_GE(A, CF_FIRSTREGISTERED);
  EXPECT_GE(B, CF_FIRSTREGISTERED);
  EXPECT_NE(A, B);
  EXPECT_EQ(RegisterClipboardFormat("vexa object"), A);
  EXPECT_EQ(GetClipboardFormatName(A), "Vexa Object");
  EXPECT_EQ(GetClipboardFormatName(CF_TEXT), "");
  EXPECT_EQ(RegisterClipboardFormat(""), 0);
}

TEST(Clipbrd, BlocksArePerFormatAndTextEndsAtItsZero) {
  TClipboard C;
  EXPECT_FALSE(C.HasFormat(CF_TEXT));
  EXPECT_EQ(C.AsText(), "");
  C.SetAsText("Peak 1");
  EXPECT_TRUE(C.HasFormat(CF_TEXT));
  EXPECT_EQ(C.AsText(), "Peak 1");
  EXPECT_EQ(C.GetData(CF_TEXT), std::string("Peak 1\0", 7));

  const TClipboardFormat F = RegisterClipboardFormat("Vexa Binary");
  const char Bytes[] = {'\x01', '\0', '\x02', '\xFF'};
  C.Open();
  C.SetBuffer(F, Bytes, sizeof Bytes);
  C.SetAsText("with bytes");
  C.Close();
  EXPECT_EQ(C.GetData(F), std::string(Bytes, 4));
  char Out[8] = {};
  EXPECT_EQ(C.GetBuffer(F, Out, 2), 2u);
  EXPECT_EQ(Out[0], '\x01');
  EXPECT_EQ(C.GetBuffer(F, Out, sizeof Out), 4u);
  EXPECT_EQ(C.GetBuffer(CF_BITMAP, Out, sizeof Out), 0u);
  ASSERT_EQ(C.FormatCount(), 2);
  EXPECT_EQ(C.Formats(0), F);
  EXPECT_EQ(C.Formats(1), CF_TEXT);
  EXPECT_THROW(C.Formats(2), vexa::SysUtils::EListError);
  C.Clear();
  EXPECT_EQ(C.FormatCount(), 0);
}

TEST(Clipbrd, TheFirstBlockOfAnOpenSessionReplacesTheOldContent) {
  TClipboard C;
  const TClipboardFormat F = RegisterClipboardFormat("Vexa Session");
  C.SetAsText("old");
  C.SetBuffer(F, "x", 1);  // a call of its own: replaces the text
  EXPECT_FALSE(C.HasFormat(CF_TEXT));
  EXPECT_TRUE(C.HasFormat(F));

  C.Open();
  C.Open();  // nested
  C.SetAsText("a");
  C.Close();
  C.SetBuffer(F, "yz", 2);  // still the same session
  C.Close();
  C.Close();  // one too many: nothing happens
  EXPECT_EQ(C.AsText(), "a");
  EXPECT_EQ(C.GetData(F), "yz");

  C.Open();
  EXPECT_TRUE(C.HasFormat(CF_TEXT));  // opening alone changes nothing
  C.SetBuffer(F, "new", 3);
  C.Close();
  EXPECT_FALSE(C.HasFormat(CF_TEXT));
  EXPECT_EQ(C.GetData(F), "new");
}

TEST(Clipbrd, TheClipboardOfTheProcessCanBeReplaced) {
  TClipboard* First = Clipboard();
  First->SetAsText("global");
  EXPECT_EQ(Clipboard()->AsText(), "global");
  TClipboard* Old = SetClipboard(TClipboard::Create());
  EXPECT_EQ(Old, First);
  EXPECT_EQ(Clipboard()->AsText(), "");
  SetClipboard(Old)->Free();
  EXPECT_EQ(Clipboard()->AsText(), "global");
}

}  // namespace
