// Writing and reading ten published properties of mixed kinds through the property layer,
// against hand-written serializers of the same ten members into the same kind of stream:
// "reference" writes member by member (ten stream calls), "packed" packs the same 96 bytes
// into one buffer and writes it once. CPU time.
// Targets: at most 4 times the packed writer's time, and 4 times the member-by-member
// reader's.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "BenchRatio.h"
#include "vexalib/objects/PropUtl.h"
#include "vexalib/platform/Classes.h"

namespace {

using namespace vexa;

// HandRead accepts a mode byte only up to mdStop, so a mode added after it needs that limit moved
// too.
VX_ENUM(TMode, mdIdle, mdRun, mdStop)

class TTen : public Classes::TComponent {
  VX_CLASS(TTen, Classes::TComponent);

 public:
  int32_t FCount = 123456;
  int16_t FOffset = -12;
  uint8_t FLevel = 7;
  TMode FMode = mdRun;
  System::TSet<TMode> FModes{mdIdle, mdStop};
  double FRate = 1.5;
  float FGain = 0.25f;
  long double FArea = 12345.678L;
  System::ShortString<20> FUnit = "mAU";
  // The 40 characters matter: the other fields and the length prefix take 56 bytes, and SameBytes
  // insists on a total of 96.
  std::string FComment = "a comment of some forty characters......";
  // HandWrite, PackedWrite and HandRead repeat this order by hand. A property added, moved or
  // resized here must change in all three, or SameBytes fails and main stops before any benchmark
  // runs.
  static void DeclareProps(TypInfo::TPropDecl<TTen>& p) {
    p.Prop<&TTen::FCount>("Count");
    p.Prop<&TTen::FOffset>("Offset");
    p.Prop<&TTen::FLevel>("Level");
    p.Prop<&TTen::FMode>("Mode");
    p.Prop<&TTen::FModes>("Modes");
    p.Prop<&TTen::FRate>("Rate");
    p.Prop<&TTen::FGain>("Gain");
    p.Prop<&TTen::FArea>("Area");
    p.Prop<&TTen::FUnit>("Unit");
    p.Prop<&TTen::FComment>("Comment");
  }

 protected:
  using TComponent::TComponent;
};

// The same bytes, written member by member.
void HandWrite(const TTen& o, Classes::TStream& s) {
  s.WriteBuffer(&o.FCount, 4);
  s.WriteBuffer(&o.FOffset, 2);
  s.WriteBuffer(&o.FLevel, 1);
  // Copied into a one-byte local so that exactly one byte goes out, whatever size the enum has in
  // memory.
  uint8_t mode = o.FMode;
  s.WriteBuffer(&mode, 1);
  uint8_t modes = static_cast<uint8_t>(o.FModes.Mask());
  s.WriteBuffer(&modes, 1);
  s.WriteBuffer(&o.FRate, 8);
  s.WriteBuffer(&o.FGain, 4);
  // An x87 long double has 10 bytes of value; the rest of its storage is padding, which must stay
  // out of the stream.
  s.WriteBuffer(&o.FArea, 10);
  // A fixed field of one length byte and 20 characters. The zero fill makes the unused tail the
  // same on each write: "mAU" gives 3, the three letters and 17 zeros.
  uint8_t unit[21] = {};
  unit[0] = static_cast<uint8_t>(o.FUnit.Length());
  std::memcpy(unit + 1, o.FUnit.Data(), o.FUnit.Length());
  s.WriteBuffer(unit, 21);
  int32_t len = static_cast<int32_t>(o.FComment.size());
  s.WriteBuffer(&len, 4);
  s.WriteBuffer(o.FComment.data(), len);
}

// The same bytes packed into one buffer, written once.
void PackedWrite(const TTen& o, Classes::TStream& s) {
  // 56 bytes precede the comment text, so this buffer has room for a comment of at most 72
  // characters. The 40 used here end at byte 96.
  uint8_t buf[128];
  uint8_t* p = buf;
  auto put = [&p](const void* v, std::size_t n) {
    std::memcpy(p, v, n);
    p += n;
  };
  put(&o.FCount, 4);
  put(&o.FOffset, 2);
  put(&o.FLevel, 1);
  *p++ = static_cast<uint8_t>(o.FMode);
  *p++ = static_cast<uint8_t>(o.FModes.Mask());
  put(&o.FRate, 8);
  put(&o.FGain, 4);
  put(&o.FArea, 10);
  std::memset(p, 0, 21);
  p[0] = static_cast<uint8_t>(o.FUnit.Length());
  std::memcpy(p + 1, o.FUnit.Data(), static_cast<std::size_t>(o.FUnit.Length()));
  p += 21;
  const int32_t len = static_cast<int32_t>(o.FComment.size());
  put(&len, 4);
  put(o.FComment.data(), o.FComment.size());
  s.WriteBuffer(buf, static_cast<int32_t>(p - buf));
}

// Takes the fields in the order HandWrite put them. A mode byte above mdStop leaves FMode as it
// was, and a unit length above 20 is cut to 20 so that the view stays inside the 21-byte buffer.
void HandRead(TTen& o, Classes::TStream& s) {
  s.ReadBuffer(&o.FCount, 4);
  s.ReadBuffer(&o.FOffset, 2);
  s.ReadBuffer(&o.FLevel, 1);
  uint8_t b = 0;
  s.ReadBuffer(&b, 1);
  if (b <= mdStop) o.FMode = static_cast<TMode>(b);
  s.ReadBuffer(&b, 1);
  o.FModes = System::TSet<TMode>::FromMask(b);
  s.ReadBuffer(&o.FRate, 8);
  s.ReadBuffer(&o.FGain, 4);
  s.ReadBuffer(&o.FArea, 10);
  uint8_t unit[21];
  s.ReadBuffer(unit, 21);
  o.FUnit = std::string_view(reinterpret_cast<const char*>(unit + 1), unit[0] > 20 ? 20 : unit[0]);
  int32_t len = 0;
  s.ReadBuffer(&len, 4);
  std::string c(static_cast<std::size_t>(len), '\0');
  s.ReadBuffer(c.data(), len);
  o.FComment = std::move(c);
}

// One object, built on first use and shared by the writers, the readers and SameBytes. The readers
// overwrite it, but from a stream written out of the same object, so its values stay the same for
// later benchmarks.
TTen& Obj() {
  static System::TOwned<TTen> obj(TTen::Create(nullptr));
  return *obj;
}

void Write_ours(benchmark::State& state) {
  Classes::TMemoryStream m;
  // Looked up once, outside the timed loop, so the name search is not part of the measured time.
  const int first = PropUtl::GetPropIndex(&Obj(), "Count");
  for (auto _ : state) {
    // Rewinding makes each pass overwrite the same bytes, so the stream does not grow with the
    // iteration count.
    m.SetPosition(0);
    benchmark::DoNotOptimize(PropUtl::ClassWritePropsToStream(&Obj(), first, m));
  }
}
void Write_reference(benchmark::State& state) {
  Classes::TMemoryStream m;
  for (auto _ : state) {
    m.SetPosition(0);
    HandWrite(Obj(), m);
    benchmark::DoNotOptimize(m.Position());
  }
}

void Write_packed(benchmark::State& state) {
  Classes::TMemoryStream m;
  for (auto _ : state) {
    m.SetPosition(0);
    PackedWrite(Obj(), m);
    benchmark::DoNotOptimize(m.Position());
  }
}

// The three writers give the same 96 bytes.
bool SameBytes() {
  Classes::TMemoryStream a, b, c;
  PropUtl::ClassWritePropsToStream(&Obj(), PropUtl::GetPropIndex(&Obj(), "Count"), a);
  HandWrite(Obj(), b);
  PackedWrite(Obj(), c);
  auto bytes = [](Classes::TMemoryStream& m) {
    return std::string(static_cast<const char*>(m.Memory()), static_cast<std::size_t>(m.Size()));
  };
  // The size check catches a change that all three writers share, which comparing them with each
  // other would miss.
  return a.Size() == 96 && bytes(a) == bytes(b) && bytes(a) == bytes(c);
}

void Read_ours(benchmark::State& state) {
  Classes::TMemoryStream m;
  // The input comes from the hand writer; main has already checked that its bytes equal those of
  // the property layer.
  HandWrite(Obj(), m);
  const int first = PropUtl::GetPropIndex(&Obj(), "Count");
  for (auto _ : state) {
    m.SetPosition(0);
    benchmark::DoNotOptimize(PropUtl::ClassReadPropsFromStream(&Obj(), first, -1, m));
  }
}
void Read_reference(benchmark::State& state) {
  Classes::TMemoryStream m;
  HandWrite(Obj(), m);
  for (auto _ : state) {
    m.SetPosition(0);
    HandRead(Obj(), m);
    benchmark::DoNotOptimize(m.Position());
  }
}

}  // namespace

BENCHMARK(Write_ours)->Name("WriteTenProps/ours");
BENCHMARK(Write_reference)->Name("WriteTenProps/reference");
BENCHMARK(Write_packed)->Name("WriteTenProps/packed");
BENCHMARK(Read_ours)->Name("ReadTenProps/ours");
BENCHMARK(Read_reference)->Name("ReadTenProps/reference");

int main(int argc, char** argv) {
  // Checked first, because the time ratios mean nothing if the writers do different work.
  if (!SameBytes()) {
    std::fprintf(stderr, "bench_proputl: the writers do not give the same 96 bytes\n");
    return 1;
  }
  // A limit of 0 makes the member-by-member write ratio a figure without a target. Writing is held
  // to 4 times the packed writer, reading to 4 times HandRead, as there is no packed reader.
  return vexa_bench::RunWithRatios(argc, argv,
                                   {{"packed", 4.0}, {"reference", 0, "WriteTenProps"}, {"reference", 4.0}});
}
