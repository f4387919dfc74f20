#include "vexalib/util/Cliputl.h"

#include <gtest/gtest.h>

#include <string>

#include "vexalib/platform/OsError.h"

namespace {

using namespace vexa::Cliputl;
using vexa::Classes::TStringStream;
using vexa::Clipbrd::CF_TEXT;
using vexa::Clipbrd::Clipboard;
using vexa::Clipbrd::RegisterClipboardFormat;
using vexa::System::TOwned;

using namespace std::string_literals;

TOwned<TStringStream> NewStream(const std::string& Data) { return TOwned<TStringStream>(TStringStream::Create(Data)); }

TEST(Cliputl, APrivateFormatRoundTripsWithItsLengthInFront) {
  const auto format = RegisterClipboardFormat("Vexa.Cliputl.RoundTrip");
  const std::string data = "ab\0\xff\x01z"s;
  auto source = NewStream(data);
  source->SetPosition(3);  // the whole stream goes, from its start
  ASSERT_EQ(StreamToClip(format, source.get()), 0);
  EXPECT_EQ(Clipboard()->GetData(format), "\x06\x00\x00\x00"s + data);

  auto target = NewStream("old contents, longer than the data");
  ASSERT_EQ(ClipToStream(format, target.get()), 0);
  EXPECT_EQ(target->DataString(), data);
  EXPECT_EQ(target->Position(), 0);

  auto empty = NewStream("");
  ASSERT_EQ(StreamToClip(format, empty.get()), 0);
  EXPECT_EQ(Clipboard()->GetData(format), "\0\0\0\0"s);
  ASSERT_EQ(ClipToStream(format, target.get()), 0);
  EXPECT_EQ(target->DataString(), "");
}

TEST(Cliputl, TextGoesAsAZeroTerminatedTextAndComesBackToTheZero) {
  auto source = NewStream("hello");
  ASSERT_EQ(StreamToClip(CF_TEXT, source.get()), 0);
  EXPECT_EQ(Clipboard()->GetData(CF_TEXT), "hello\0\0\0\0"s);
  EXPECT_EQ(Clipboard()->AsText(), "hello");
  Clipboard()->SetAsText("from elsewhere");
  auto target = NewStream("x");
  ASSERT_EQ(ClipToStream(CF_TEXT, target.get()), 0);
  EXPECT_EQ(target->DataString(), "from elsewhere");
}

TEST(Cliputl, AFormatNotOnTheClipboardOrNoStreamIsRefused) {
  const auto format = RegisterClipboardFormat("Vexa.Cliputl.Absent");
  auto target = NewStream("kept");
  EXPECT_EQ(ClipToStream(format, target.get()), DV_E_CLIPFORMAT);
  EXPECT_EQ(DV_E_CLIPFORMAT, static_cast<int32_t>(0x8004006A));
  EXPECT_EQ(target->DataString(), "kept");
  EXPECT_EQ(ClipToStream(format, nullptr), vexa::OsError::ERROR_INVALID_PARAMETER);
  EXPECT_EQ(StreamToClip(format, nullptr), vexa::OsError::ERROR_INVALID_PARAMETER);
}

TEST(Cliputl, AMalformedBlockIsRefusedAndNeverReadPast) {
  const auto format = RegisterClipboardFormat("Vexa.Cliputl.Malformed");
  struct TCase {
    std::string Block;
    int32_t Result;
    std::string Data;
  };
  const TCase cases[] = {
      {""s, vexa::OsError::ERROR_INVALID_DATA, ""},
      {"\x02\x00"s, vexa::OsError::ERROR_INVALID_DATA, ""},
      {"\x05\x00\x00\x00" "abcd"s, vexa::OsError::ERROR_INVALID_DATA, ""},
      {"\xff\xff\xff\xff" "abc"s, vexa::OsError::ERROR_INVALID_DATA, ""},
      {"\x00\x00\x00\x01" "abc"s, vexa::OsError::ERROR_INVALID_DATA, ""},  // 16 MB said, 3 held
      {"\x02\x00\x00\x00" "abcd"s, 0, "ab"},                                // bytes after the data: ignored
      {"\x04\x00\x00\x00" "abcd"s, 0, "abcd"},
  };
  for (const TCase& c : cases) {
    Clipboard()->SetBuffer(format, c.Block.data(), c.Block.size());
    auto target = NewStream("kept");
    EXPECT_EQ(ClipToStream(format, target.get()), c.Result) << testing::PrintToString(c.Block);
    EXPECT_EQ(target->DataString(), c.Result ? "kept" : c.Data) << testing::PrintToString(c.Block);
  }
}

}  // namespace
