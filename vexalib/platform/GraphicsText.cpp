// GraphicsText: text on a canvas: the encoding of the system's texts and pango's layouts.
#include <cairo.h>
#include <pango/pangocairo.h>

#include <algorithm>
#include <cstdlib>
#include <list>
#include <memory>
#include <string>
#include <unordered_map>

#include "vexalib/platform/Graphics.h"
#include "vexalib/platform/internal/GraphicsParts.h"

namespace vexa::Graphics {

using Parts::SetSourceColor;

namespace {

// ---------------------------------------------------------------------------------------
// Text encoding

// Windows-1252 characters 0x80..0x9F; the five holes keep their C1 code points.
constexpr char16_t Cp1252High[32] = {0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
                                     0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F,
                                     0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
                                     0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};

// The length of the UTF-8 sequence starting at S[I], or 0 when it is not one.
std::size_t Utf8SequenceLength(std::string_view S, std::size_t I) noexcept {
  const auto C = static_cast<unsigned char>(S[I]);
  std::size_t Len;
  uint32_t Min;
  uint32_t Cp;
  if (C < 0x80) return 1;
  if ((C & 0xE0) == 0xC0) {
    Len = 2, Min = 0x80, Cp = C & 0x1F;
  } else if ((C & 0xF0) == 0xE0) {
    Len = 3, Min = 0x800, Cp = C & 0x0F;
  } else if ((C & 0xF8) == 0xF0) {
    Len = 4, Min = 0x10000, Cp = C & 0x07;
  } else {
    return 0;
  }
  if (I + Len > S.size()) return 0;
  for (std::size_t K = 1; K < Len; ++K) {
    const auto D = static_cast<unsigned char>(S[I + K]);
    if ((D & 0xC0) != 0x80) return 0;
    Cp = (Cp << 6) | (D & 0x3F);
  }
  if (Cp < Min || Cp > 0x10FFFF || (Cp >= 0xD800 && Cp <= 0xDFFF)) return 0;
  return Len;
}

bool IsUtf8(std::string_view S) noexcept {
  for (std::size_t I = 0; I < S.size();) {
    const std::size_t Len = Utf8SequenceLength(S, I);
    if (Len == 0) return false;
    I += Len;
  }
  return true;
}

void AppendUtf8(std::string& Out, uint32_t Cp) {
  if (Cp < 0x80) {
    Out += static_cast<char>(Cp);
  } else if (Cp < 0x800) {
    Out += static_cast<char>(0xC0 | (Cp >> 6));
    Out += static_cast<char>(0x80 | (Cp & 0x3F));
  } else {
    Out += static_cast<char>(0xE0 | (Cp >> 12));
    Out += static_cast<char>(0x80 | ((Cp >> 6) & 0x3F));
    Out += static_cast<char>(0x80 | (Cp & 0x3F));
  }
}

// ---------------------------------------------------------------------------------------
// Pango

struct TGObjectUnref {
  void operator()(void* P) const noexcept {
    if (P) g_object_unref(P);
  }
};
using TLayoutPtr = std::unique_ptr<PangoLayout, TGObjectUnref>;

struct TFontDescFree {
  void operator()(PangoFontDescription* P) const noexcept { pango_font_description_free(P); }
};
using TFontDescPtr = std::unique_ptr<PangoFontDescription, TFontDescFree>;

// The layouts a thread made last, by what they were made of, so that repainting the same
// texts shapes each once. A layout is used only while one canvas call runs and never
// changes once made; the cache holds a reference, so a layout it drops lives on while a
// call still uses it. Bounded in entries and in the bytes of their texts; a long text is
// laid out afresh each time.
struct TLayoutKey {
  std::string Name;
  int32_t Size = 0;
  int32_t Ppi = 0;
  uint32_t Style = 0;       // the font's style set and pitch
  bool OneLine = false;     // TextOut, TextRect and the measures; otherwise DrawText
  uint32_t Format = 0;      // DrawText's formats that shape the layout
  int32_t Width = -1;       // when wrapped or ellipsized
  int32_t Height = -1;      // when wrapped and ellipsized
  std::string Text;         // as the canvas was given it
  friend bool operator==(const TLayoutKey&, const TLayoutKey&) = default;
};

class TLayoutCache {
 public:
  static constexpr std::size_t MaxEntries = 512;
  static constexpr std::size_t MaxTextBytes = 64 * 1024;
  static constexpr std::size_t MaxKeptText = 4 * 1024;

  // The layout for Key, made by Make when there is none (Make may give null: nothing to
  // lay out).
  template <class TMake>
  TLayoutPtr Get(TLayoutKey&& Key, TMake&& Make) {
    if (auto It = FIndex.find(&Key); It != FIndex.end()) {
      FEntries.splice(FEntries.begin(), FEntries, It->second);
      return Share(It->second->Layout.get());
    }
    TLayoutPtr Made = Make();
    if (Key.Text.size() + Key.Name.size() > MaxKeptText) return Made;
    FEntries.push_front(TEntry{std::move(Key), Share(Made.get())});
    FIndex.emplace(&FEntries.front().Key, FEntries.begin());
    FTextBytes += Bytes(FEntries.front().Key);
    while (FEntries.size() > MaxEntries || FTextBytes > MaxTextBytes) {
      FTextBytes -= Bytes(FEntries.back().Key);
      FIndex.erase(&FEntries.back().Key);
      FEntries.pop_back();
    }
    return Made;
  }
  void Clear() noexcept {
    FIndex.clear();
    FEntries.clear();
    FTextBytes = 0;
  }

 private:
  struct TEntry {
    TLayoutKey Key;
    TLayoutPtr Layout;
  };
  struct THash {
    std::size_t operator()(const TLayoutKey* K) const noexcept {
      std::size_t H = std::hash<std::string>()(K->Text);
      auto Mix = [&H](std::size_t V) { H ^= V + 0x9E3779B97F4A7C15ull + (H << 6) + (H >> 2); };
      Mix(std::hash<std::string>()(K->Name));
      Mix(static_cast<uint32_t>(K->Size));
      Mix(static_cast<uint32_t>(K->Ppi));
      Mix(K->Style | (K->OneLine ? 0x100u : 0u));
      Mix(K->Format);
      Mix(static_cast<uint32_t>(K->Width));
      Mix(static_cast<uint32_t>(K->Height));
      return H;
    }
  };
  struct TEqual {
    bool operator()(const TLayoutKey* A, const TLayoutKey* B) const noexcept { return *A == *B; }
  };
  static TLayoutPtr Share(PangoLayout* L) {
    if (L) g_object_ref(L);
    return TLayoutPtr(L);
  }
  static std::size_t Bytes(const TLayoutKey& K) noexcept { return K.Text.size() + K.Name.size(); }
  std::list<TEntry> FEntries;  // the most recently used first
  std::unordered_map<const TLayoutKey*, std::list<TEntry>::iterator, THash, TEqual> FIndex;
  std::size_t FTextBytes = 0;
};

// The text context of a thread, on a font map of its own that goes with the thread, and
// the thread's layouts. Layouts are made in canvas pixels with an identity matrix and
// never follow a cairo context's transformation, so a text measures the same on every
// surface and at every scale; the surface's transformation only places the glyphs. The
// context never changes once made, so a kept layout stays valid.
class TTextContext {
 public:
  TTextContext() : FFontMap(pango_cairo_font_map_new()), FContext(pango_font_map_create_context(FFontMap)) {
    cairo_font_options_t* Options = cairo_font_options_create();
    cairo_font_options_set_hint_metrics(Options, CAIRO_HINT_METRICS_OFF);
    cairo_font_options_set_hint_style(Options, CAIRO_HINT_STYLE_NONE);
    pango_cairo_context_set_font_options(FContext, Options);
    cairo_font_options_destroy(Options);
    pango_context_set_round_glyph_positions(FContext, FALSE);
    // Font choice must not follow the process's locale.
    pango_context_set_language(FContext, pango_language_from_string("en"));
    pango_context_set_base_dir(FContext, PANGO_DIRECTION_LTR);
  }
  ~TTextContext() {
    FLayouts.Clear();
    g_object_unref(FContext);
    g_object_unref(FFontMap);
  }
  TTextContext(const TTextContext&) = delete;
  TTextContext& operator=(const TTextContext&) = delete;
  PangoContext* Get() const noexcept { return FContext; }
  TLayoutCache& Layouts() noexcept { return FLayouts; }

 private:
  PangoFontMap* FFontMap;
  PangoContext* FContext;
  TLayoutCache FLayouts;
};

TTextContext& ThreadText() {
  thread_local TTextContext Context;
  return Context;
}

PangoContext* TextContext() { return ThreadText().Get(); }

// The key of a text in the font at the resolution; the caller adds the rest.
TLayoutKey FontKey(const TFont& F, int32_t Ppi, const std::string& Text) {
  TLayoutKey K;
  K.Name = F.Name();
  K.Size = F.Size();
  K.Ppi = Ppi;
  K.Style = F.Style().Mask() | (static_cast<uint32_t>(F.Pitch()) << 8);
  K.Text = Text;
  return K;
}

TFontDescPtr MakeFontDesc(const TFont& F, int32_t Ppi) {
  TFontDescPtr D(pango_font_description_new());
  std::string Family = TextToUtf8(F.Name().empty() ? std::string(DefaultFontName) : F.Name());
  if (F.Pitch() == fpFixed) Family += ",Monospace";
  pango_font_description_set_family(D.get(), Family.c_str());
  const int32_t Size = F.Size() == 0 ? DefaultFontSize : std::abs(F.Size());
  const double Pixels = Size * static_cast<double>(Ppi > 0 ? Ppi : 96) / 72.0;
  pango_font_description_set_absolute_size(D.get(), Pixels * PANGO_SCALE);
  pango_font_description_set_weight(D.get(), F.Style().Contains(fsBold) ? PANGO_WEIGHT_BOLD : PANGO_WEIGHT_NORMAL);
  pango_font_description_set_style(D.get(), F.Style().Contains(fsItalic) ? PANGO_STYLE_ITALIC : PANGO_STYLE_NORMAL);
  return D;
}

// A layout of Utf8 in the font; Attrs (may be null) are added to the font's own.
TLayoutPtr MakeLayout(const TFont& F, int32_t Ppi, const std::string& Utf8, PangoAttrList* Attrs = nullptr) {
  TLayoutPtr L(pango_layout_new(TextContext()));
  TFontDescPtr D = MakeFontDesc(F, Ppi);
  pango_layout_set_font_description(L.get(), D.get());
  PangoAttrList* List = Attrs ? pango_attr_list_ref(Attrs) : pango_attr_list_new();
  if (F.Style().Contains(fsUnderline)) pango_attr_list_insert(List, pango_attr_underline_new(PANGO_UNDERLINE_SINGLE));
  if (F.Style().Contains(fsStrikeOut)) pango_attr_list_insert(List, pango_attr_strikethrough_new(TRUE));
  pango_layout_set_attributes(L.get(), List);
  pango_attr_list_unref(List);
  pango_layout_set_text(L.get(), Utf8.data(), static_cast<int>(Utf8.size()));
  return L;
}

// Pango units rounded up to whole pixels.
int32_t CeilPixels(int Units) noexcept {
  return Units >= 0 ? (Units + PANGO_SCALE - 1) / PANGO_SCALE : -((-Units) / PANGO_SCALE);
}

double Pixels(int Units) noexcept { return static_cast<double>(Units) / PANGO_SCALE; }

// One line of text for TextOut and the measuring calls: line ends show as blanks.
std::string OneLine(const std::string& Text) {
  std::string S = TextToUtf8(Text);
  std::replace_if(S.begin(), S.end(), [](char C) { return C == '\r' || C == '\n'; }, ' ');
  return S;
}

PangoRectangle LogicalExtents(PangoLayout* L) {
  PangoRectangle Logical;
  pango_layout_get_extents(L, nullptr, &Logical);
  return Logical;
}

// One line of text for TextOut, TextRect and the measuring calls.
TLayoutPtr OneLineLayout(const TFont& F, int32_t Ppi, const std::string& Text) {
  TLayoutKey Key = FontKey(F, Ppi, Text);
  Key.OneLine = true;
  return ThreadText().Layouts().Get(std::move(Key), [&] { return MakeLayout(F, Ppi, OneLine(Text)); });
}

// The layout DrawText shows Text with, or null when nothing shows. Width and Height (-1
// when they do not count) are those of the rectangle.
TLayoutPtr MakeTextLayout(const TFont& F, int32_t Ppi, const std::string& Text, uint32_t Format, int32_t Width,
                          int32_t Height) {
  const bool Single = Format & DT_SINGLELINE;
  const bool CalcOnly = Format & DT_CALCRECT;
  const bool Wrap = (Format & DT_WORDBREAK) && !Single;

  // Line ends and tabs.
  const std::string Utf8 = TextToUtf8(Text);
  std::string Plain;
  Plain.reserve(Utf8.size());
  for (std::size_t I = 0; I < Utf8.size(); ++I) {
    const char C = Utf8[I];
    if (C == '\r' || C == '\n') {
      if (C == '\r' && I + 1 < Utf8.size() && Utf8[I + 1] == '\n') ++I;
      Plain += Single ? ' ' : '\n';
    } else if (C == '\t' && !(Format & DT_EXPANDTABS)) {
      Plain += ' ';
    } else {
      Plain += C;
    }
  }

  // Prefix characters: "&x" underlines x, "&&" is "&", a last lone "&" is dropped.
  PangoAttrList* Attrs = pango_attr_list_new();
  std::string Shown;
  if (Format & DT_NOPREFIX) {
    Shown = std::move(Plain);
  } else {
    Shown.reserve(Plain.size());
    for (std::size_t I = 0; I < Plain.size(); ++I) {
      if (Plain[I] != '&') {
        Shown += Plain[I];
        continue;
      }
      if (++I >= Plain.size()) break;
      if (Plain[I] == '&' || Plain[I] == '\n') {
        Shown += Plain[I];
        continue;
      }
      const std::size_t Len = std::max<std::size_t>(1, Utf8SequenceLength(Plain, I));
      PangoAttribute* U = pango_attr_underline_new(PANGO_UNDERLINE_SINGLE);
      U->start_index = static_cast<guint>(Shown.size());
      Shown.append(Plain, I, Len);
      U->end_index = static_cast<guint>(Shown.size());
      pango_attr_list_insert(Attrs, U);
      I += Len - 1;
    }
  }
  if (Shown.empty()) {
    pango_attr_list_unref(Attrs);
    return nullptr;
  }

  TLayoutPtr L = MakeLayout(F, Ppi, Shown, Attrs);
  pango_attr_list_unref(Attrs);
  PangoLayout* Lay = L.get();
  if (Format & DT_EXPANDTABS) {
    TFontDescPtr D = MakeFontDesc(F, Ppi);
    PangoFontMetrics* M = pango_context_get_metrics(TextContext(), D.get(), nullptr);
    const int Avg = pango_font_metrics_get_approximate_char_width(M);
    pango_font_metrics_unref(M);
    PangoTabArray* Tabs = pango_tab_array_new_with_positions(1, FALSE, PANGO_TAB_LEFT, 8 * Avg);
    pango_layout_set_tabs(Lay, Tabs);
    pango_tab_array_free(Tabs);
  }
  if (Wrap) {
    pango_layout_set_width(Lay, Width * PANGO_SCALE);
    pango_layout_set_wrap(Lay, PANGO_WRAP_WORD);
  }
  if ((Format & DT_END_ELLIPSIS) && !CalcOnly) {
    pango_layout_set_width(Lay, Width * PANGO_SCALE);
    pango_layout_set_ellipsize(Lay, PANGO_ELLIPSIZE_END);
    // Wrapped text keeps the lines that fit in the rectangle and ends the last one with
    // the ellipsis; otherwise every line is cut on its own.
    if (Wrap) pango_layout_set_height(Lay, Height * PANGO_SCALE);
  }
  return L;
}

}  // namespace

std::string TextToUtf8(std::string_view S) {
  if (IsUtf8(S)) return std::string(S);
  std::string Out;
  Out.reserve(S.size() * 2);
  for (char Ch : S) {
    const auto C = static_cast<unsigned char>(Ch);
    if (C < 0x80)
      Out += Ch;
    else if (C < 0xA0)
      AppendUtf8(Out, Cp1252High[C - 0x80]);
    else
      AppendUtf8(Out, C);
  }
  return Out;
}

// ---------------------------------------------------------------------------------------
// TCanvas text

TPoint TCanvas::TextExtent(const std::string& Text) {
  TLayoutPtr L = OneLineLayout(*FFont, FPixelsPerInch, Text);
  const PangoRectangle R = LogicalExtents(L.get());
  return TPoint{CeilPixels(R.width), CeilPixels(R.height)};
}

int32_t TCanvas::TextWidth(const std::string& Text) { return TextExtent(Text).X; }

int32_t TCanvas::TextHeight(const std::string& Text) { return TextExtent(Text).Y; }

void TCanvas::TextOut(int32_t X, int32_t Y, const std::string& Text) {
  TLayoutPtr L = OneLineLayout(*FFont, FPixelsPerInch, Text);
  const PangoRectangle R = LogicalExtents(L.get());
  if (FCairo) {
    cairo_save(FCairo);
    if (PrepareBrush()) {
      cairo_new_path(FCairo);
      cairo_rectangle(FCairo, X, Y, CeilPixels(R.width), CeilPixels(R.height));
      cairo_fill(FCairo);
    }
    cairo_set_operator(FCairo, CAIRO_OPERATOR_OVER);
    SetSourceColor(FCairo, FFont->Color());
    cairo_move_to(FCairo, X - Pixels(R.x), Y - Pixels(R.y));
    pango_cairo_show_layout(FCairo, L.get());
    cairo_restore(FCairo);
  }
  FPenPos = TPoint{X + CeilPixels(R.width), Y};
}

void TCanvas::TextRect(const TRect& R, int32_t X, int32_t Y, const std::string& Text) {
  if (!FCairo) return;
  TLayoutPtr L = OneLineLayout(*FFont, FPixelsPerInch, Text);
  const PangoRectangle E = LogicalExtents(L.get());
  cairo_save(FCairo);
  cairo_new_path(FCairo);
  cairo_rectangle(FCairo, R.Left, R.Top, std::max(0, R.Width()), std::max(0, R.Height()));
  cairo_clip(FCairo);
  if (PrepareBrush()) {
    cairo_rectangle(FCairo, R.Left, R.Top, std::max(0, R.Width()), std::max(0, R.Height()));
    cairo_fill(FCairo);
  }
  cairo_set_operator(FCairo, CAIRO_OPERATOR_OVER);
  SetSourceColor(FCairo, FFont->Color());
  cairo_move_to(FCairo, X - Pixels(E.x), Y - Pixels(E.y));
  pango_cairo_show_layout(FCairo, L.get());
  cairo_restore(FCairo);
}

int32_t TCanvas::DrawText(const std::string& Text, TRect& R, uint32_t Format) {
  const bool CalcOnly = Format & DT_CALCRECT;
  const bool Single = Format & DT_SINGLELINE;
  const bool Wrap = (Format & DT_WORDBREAK) && !Single;
  const bool Ellipsis = (Format & DT_END_ELLIPSIS) && !CalcOnly;
  TLayoutKey Key = FontKey(*FFont, FPixelsPerInch, Text);
  Key.Format = Format & (DT_SINGLELINE | DT_WORDBREAK | DT_EXPANDTABS | DT_NOPREFIX | (Ellipsis ? DT_END_ELLIPSIS : 0));
  Key.Width = Wrap || Ellipsis ? std::max(0, R.Width()) : -1;
  Key.Height = Wrap && Ellipsis ? std::max(0, R.Height()) : -1;
  const int32_t Width = Key.Width;
  const int32_t Height = Key.Height;
  TLayoutPtr L = ThreadText().Layouts().Get(
      std::move(Key), [&] { return MakeTextLayout(*FFont, FPixelsPerInch, Text, Format, Width, Height); });
  if (!L) {
    if (CalcOnly) {
      R.Right = R.Left;
      R.Bottom = R.Top;
    }
    return 0;
  }
  PangoLayout* Lay = L.get();

  int MaxWidth = 0;
  {
    PangoLayoutIter* It = pango_layout_get_iter(Lay);
    do {
      PangoRectangle Line;
      pango_layout_line_get_extents(pango_layout_iter_get_line_readonly(It), nullptr, &Line);
      MaxWidth = std::max(MaxWidth, Line.width);
    } while (pango_layout_iter_next_line(It));
    pango_layout_iter_free(It);
  }
  const PangoRectangle Total = LogicalExtents(Lay);
  const int32_t TextH = CeilPixels(Total.height);
  if (CalcOnly) {
    R.Right = R.Left + CeilPixels(MaxWidth);
    R.Bottom = R.Top + TextH;
    return TextH;
  }
  if (!FCairo) return TextH;

  int32_t Top = R.Top;
  if (Single && (Format & DT_VCENTER))
    Top = R.Top + (R.Height() - TextH) / 2;
  else if (Single && (Format & DT_BOTTOM))
    Top = R.Bottom - TextH;

  cairo_save(FCairo);
  if (!(Format & DT_NOCLIP)) {
    cairo_new_path(FCairo);
    cairo_rectangle(FCairo, R.Left, R.Top, std::max(0, R.Width()), std::max(0, R.Height()));
    cairo_clip(FCairo);
  }
  PangoLayoutIter* It = pango_layout_get_iter(Lay);
  do {
    PangoLayoutLine* Line = pango_layout_iter_get_line_readonly(It);
    PangoRectangle InLine;
    pango_layout_line_get_extents(Line, nullptr, &InLine);
    PangoRectangle InLayout;
    pango_layout_iter_get_line_extents(It, nullptr, &InLayout);
    const double LineW = Pixels(InLine.width);
    double X = R.Left;
    if (Format & DT_CENTER)
      X = R.Left + (R.Width() - LineW) / 2;
    else if (Format & DT_RIGHT)
      X = R.Right - LineW;
    const double LineTop = Top + Pixels(InLayout.y - Total.y);
    if (PrepareBrush()) {
      cairo_new_path(FCairo);
      cairo_rectangle(FCairo, X, LineTop, LineW, Pixels(InLayout.height));
      cairo_fill(FCairo);
    }
    cairo_set_operator(FCairo, CAIRO_OPERATOR_OVER);
    SetSourceColor(FCairo, FFont->Color());
    cairo_move_to(FCairo, X - Pixels(InLine.x), Top + Pixels(pango_layout_iter_get_baseline(It) - Total.y));
    pango_cairo_show_layout_line(FCairo, Line);
  } while (pango_layout_iter_next_line(It));
  pango_layout_iter_free(It);
  cairo_restore(FCairo);
  return TextH;
}

}  // namespace vexa::Graphics
