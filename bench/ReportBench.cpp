// The report engine at scale (CPU time).
//
// Pages: a report of 1,000 pages (a page header and 40 detail lines of 6 fields a page)
// built into preview pages and printed to a PDF file, against drawing the same text runs
// (pango layouts at the same places) straight onto a cairo PDF surface. Target: at most
// twice the time (half the raw throughput or better); pages per second are a counter.
// ShowPage: the preview as a screen shows it (a window of 830 x 1000 onto the page)
// painted at 200% zoom, against the same at 100%. Target: at most twice the time; the
// paint at 100% must also stay under 10 ms and that at 200% under 20 ms (checked in the
// benchmark itself, on the longest paint).
// PageMemory (a figure, no comparison): the heap that 1,000 recorded pages take, per page;
// at most 2 MB a page, and every page a recording surface, never a bitmap.
#include <benchmark/benchmark.h>
#include <cairo-pdf.h>
#include <cairo.h>
#include <malloc.h>
#include <pango/pangocairo.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <string>
#include <vector>

#include "BenchRatio.h"
#include "vexalib/platform/Forms.h"
#include "vexalib/platform/Printers.h"
#include "vexalib/report/AlPrev.h"
#include "vexalib/report/AlRep.h"

namespace {

using namespace vexa;
using System::TOwned;

constexpr int64_t NominalPages = 1000;
constexpr int LinesPerPage = 40;
constexpr int FieldsPerLine = 6;
constexpr int HeaderHeight = 60;
constexpr int LineHeight = 26;
constexpr int FieldWidth = 110;
constexpr int FieldLeft = 20;

std::string TempDir() {
  static const std::string Dir = [] {
    const char* Base = std::getenv("VEXALIB_BENCH_TMP");
    std::string Templ = std::string(Base && *Base ? Base : "/tmp") + "/reportbench-XXXXXX";
    std::vector<char> Buf(Templ.begin(), Templ.end());
    Buf.push_back('\0');
    if (!::mkdtemp(Buf.data())) {
      std::perror("mkdtemp");
      std::exit(1);
    }
    return std::string(Buf.data());
  }();
  return Dir;
}

std::string Text(int64_t Record, int Field) {
  static const char* const Kinds[] = {"Standard", "Blank", "Sample", "Calibration"};
  switch (Field) {
    case 0:
      return "QC-" + std::to_string(100000 + Record);
    case 1:
      return std::to_string(Record % 120 + 1);
    case 2:
      return std::to_string(5 + Record % 7) + ".00 µl";
    case 3:
      return Kinds[Record % 4];
    case 4:
      return "Gradient-" + std::to_string(Record % 40 + 1) + ".MET";
    default:
      return std::to_string(1 + Record % 10) + ".25";
  }
}

// The layout: a page header with a title and the page number, one detail band of six
// fields, filled with Pages x 40 records.
struct TLayout {
  TOwned<Forms::TForm> Form;
  AlRep::TAlReport* Report = nullptr;
  explicit TLayout(int64_t Pages) {
    Form.reset(Forms::TForm::Create(nullptr));
    Form->SetClientWidth(760);
    Report = AlRep::TAlReport::Create(Form.get());
    auto* Header = AlRep::TAlBand::Create(Form.get());
    Header->SetBandType(AlRep::alr_PageHeader);
    Header->SetBounds(0, 0, 760, HeaderHeight);
    Header->SetParent(Form.get());
    auto* Title = AlRep::TAlLabel::Create(Form.get());
    Title->SetParent(Header);
    Title->SetBounds(FieldLeft, 10, 400, 20);
    Title->SetAutosize(false);
    Title->SetCaption("Samples of sequence Run 2026-01");
    auto* PageNo = AlRep::TAlSysField::Create(Form.get());
    PageNo->SetParent(Header);
    PageNo->SetBounds(600, 10, 100, 20);
    PageNo->SetAutosize(false);
    PageNo->SetDataType(AlRep::alr_PageNum);
    auto* Detail = AlRep::TAlBand::Create(Form.get());
    Detail->SetBandType(AlRep::alr_Detail);
    Detail->SetBounds(0, HeaderHeight, 760, LineHeight);
    Detail->SetParent(Form.get());
    for (int F = 0; F < FieldsPerLine; ++F) {
      auto* Field = AlRep::TAlField::Create(Form.get());
      Field->SetName("F" + std::to_string(F));
      Field->SetParent(Detail);
      Field->SetBounds(FieldLeft + F * FieldWidth, 3, FieldWidth - 4, 20);
      Field->SetAutosize(false);
      Field->SetAlignment(StdCtrls::taLeftJustify);
    }
    const int64_t Records = Pages * LinesPerPage;
    for (int64_t R = 0; R < Records; ++R)
      for (int F = 0; F < FieldsPerLine; ++F) Report->AddNamedValue("F" + std::to_string(F), Text(R, F));
  }
};

void PrintPages(DrawMeta::TPages* Pages, const std::string& File) {
  TOwned<AlPrev::TAlPreview> Preview(AlPrev::TAlPreview::Create(nullptr));
  Preview->SetPages(Pages);
  Printers::Printer()->SetFileName(File);
  Preview->Print(1, Pages->Count());
}

// ---- Pages: building and printing against drawing the text runs straight to PDF

void BM_Pages_Ours(benchmark::State& state) {
  const int64_t N = vexa_bench::Size(NominalPages);
  TLayout L(N);
  TOwned<DrawMeta::TPages> Pages(DrawMeta::TPages::Create());
  const std::string File = TempDir() + "/ours.pdf";
  for (auto _ : state) {
    L.Report->MakePreviewPages(Pages.get());
    PrintPages(Pages.get(), File);
  }
  if (Pages->Count() != N) state.SkipWithError("the report did not make one page for every 40 records");
  state.counters["pages/s"] = benchmark::Counter(double(N) * double(state.iterations()), benchmark::Counter::kIsRate);
}

void BM_Pages_Reference(benchmark::State& state) {
  const int64_t N = vexa_bench::Size(NominalPages);
  const std::string File = TempDir() + "/reference.pdf";
  // The same page: A4 at 96 pixels per inch, printed at 300 dots per inch.
  const double Scale = 300.0 / 96.0;
  for (auto _ : state) {
    cairo_surface_t* S = cairo_pdf_surface_create(File.c_str(), 794 * 72.0 / 96.0, 1123 * 72.0 / 96.0);
    cairo_t* Cr = cairo_create(S);
    cairo_scale(Cr, 72.0 / 300.0 * Scale, 72.0 / 300.0 * Scale);
    PangoFontDescription* Font = pango_font_description_from_string("DejaVu Sans 8");
    PangoLayout* Layout = pango_cairo_create_layout(Cr);
    cairo_font_options_t* Options = cairo_font_options_create();
    cairo_font_options_set_hint_metrics(Options, CAIRO_HINT_METRICS_OFF);
    pango_cairo_context_set_font_options(pango_layout_get_context(Layout), Options);
    pango_layout_set_font_description(Layout, Font);
    auto Run = [&](double X, double Y, const std::string& T) {
      pango_layout_set_text(Layout, T.c_str(), -1);
      cairo_move_to(Cr, X, Y);
      pango_cairo_show_layout(Cr, Layout);
    };
    for (int64_t P = 0; P < N; ++P) {
      Run(FieldLeft, 10, "Samples of sequence Run 2026-01");
      Run(600, 10, std::to_string(P + 1));
      for (int Line = 0; Line < LinesPerPage; ++Line)
        for (int F = 0; F < FieldsPerLine; ++F)
          Run(FieldLeft + F * FieldWidth, HeaderHeight + Line * LineHeight + 3, Text(P * LinesPerPage + Line, F));
      cairo_show_page(Cr);
    }
    cairo_font_options_destroy(Options);
    g_object_unref(Layout);
    pango_font_description_free(Font);
    cairo_destroy(Cr);
    cairo_surface_finish(S);
    if (cairo_surface_status(S) != CAIRO_STATUS_SUCCESS) state.SkipWithError("the PDF could not be written");
    cairo_surface_destroy(S);
  }
  state.counters["pages/s"] = benchmark::Counter(double(N) * double(state.iterations()), benchmark::Counter::kIsRate);
}

// ---- ShowPage: one preview page at 100% and 200%

struct TShown {
  TLayout L{1};
  TOwned<DrawMeta::TPages> Pages{DrawMeta::TPages::Create()};
  TOwned<AlPrev::TAlPreview> Preview{AlPrev::TAlPreview::Create(nullptr)};
  TOwned<Graphics::TBitmap> Screen;
  explicit TShown(int Zoom) {
    L.Report->MakePreviewPages(Pages.get());
    Preview->SetBounds(0, 0, 830, 1000);
    Preview->SetPages(Pages.get());
    Preview->SetZoom(Zoom);
    Preview->FirstPage();
    Screen.reset(Graphics::TBitmap::Create(Preview->Width(), Preview->Height()));
  }
  void Paint() { Preview->PaintTo(*Screen->Canvas(), 0, 0); }
};

void ShowPage(benchmark::State& state, int Zoom) {
  TShown S(Zoom);
  S.Paint();
  double Longest = 0;
  for (auto _ : state) {
    const auto Start = std::chrono::steady_clock::now();
    S.Paint();
    Longest = std::max(Longest, std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - Start).count());
  }
  // Ink where the first record's first field stands (the page lies at 15, 15).
  bool Ink = false;
  const int X0 = 15 + FieldLeft * Zoom / 100;
  const int Y0 = 15 + (HeaderHeight + 3) * Zoom / 100;
  for (int X = X0; X < X0 + 40 * Zoom / 100 && !Ink; ++X)
    for (int Y = Y0; Y < Y0 + 12 * Zoom / 100 && !Ink; ++Y) Ink = S.Screen->Canvas()->Pixel(X, Y) != Graphics::clWhite;
  if (!Ink) state.SkipWithError("the page shows no text");
  const double Limit = 10.0 * Zoom / 100;
  if (!vexa_bench::SmokeRun() && Longest > Limit)
    state.SkipWithError(("a page at " + std::to_string(Zoom) + "% took " + std::to_string(Longest) + " ms (at most " +
                         std::to_string(Limit) + ")")
                            .c_str());
  state.counters["longest ms"] = Longest;
}

void BM_ShowPage_Ours(benchmark::State& state) { ShowPage(state, 200); }
void BM_ShowPage_Reference(benchmark::State& state) { ShowPage(state, 100); }

// ---- PageMemory

size_t HeapInUse() {
  const struct mallinfo2 M = mallinfo2();
  return M.uordblks + M.hblkhd;
}

void BM_PageMemory(benchmark::State& state) {
  const int64_t N = vexa_bench::Size(NominalPages);
  TLayout L(N);
  double PerPage = 0;
  for (auto _ : state) {
    TOwned<DrawMeta::TPages> Pages(DrawMeta::TPages::Create());
    const size_t Before = HeapInUse();
    L.Report->MakePreviewPages(Pages.get());
    const size_t After = HeapInUse();
    PerPage = double(After > Before ? After - Before : 0) / double(Pages->Count());
    for (int I = 0; I < Pages->Count(); ++I)
      if (cairo_surface_get_type(Pages->GetPage(I)->Surface()) != CAIRO_SURFACE_TYPE_RECORDING)
        state.SkipWithError("a page is not a recording");
  }
  if (PerPage > 2.0 * 1024 * 1024) state.SkipWithError("over 2 MB a page");
  state.counters["bytes/page"] = PerPage;
}

BENCHMARK(BM_Pages_Ours)->Name("Pages/ours")->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_Pages_Reference)->Name("Pages/reference")->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_ShowPage_Ours)->Name("ShowPage/ours")->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ShowPage_Reference)->Name("ShowPage/reference")->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PageMemory)->Name("PageMemory/figure")->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace

int main(int argc, char** argv) { return vexa_bench::RunWithRatios(argc, argv, {{"reference", 2.0}}); }
