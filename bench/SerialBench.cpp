// The serial port over a pseudo-terminal pair, against the bare descriptors:
// - rx_latency: a byte written at the master until OnRxChar has run on the main thread
//   (ours: event thread, Synchronize, dispatch; reference: poll and read on the main thread);
// - write_1MB / read_1MB: Write or Read of 1 MB while another thread drains or feeds the
//   master (reference: write/read with poll on the slave descriptor).
// Two tables: the latency in wall time (from the write at the master to the handler's
// return: what a user waits), and the 1 MB transfers in CPU time. Before them it prints the
// latency median and 99th percentile (wall time) and the event thread's CPU use while the
// port is open and idle.
#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <ctime>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "BenchRatio.h"
#include "vexalib/platform/Threads.h"
#include "vexalib/serial/CommInt.h"
#include "vexalib/util/Links.h"

namespace {

using namespace vexa::CommInt;
using Clock = std::chrono::steady_clock;

constexpr size_t NominalMB = 1 << 20;
size_t MB = NominalMB;

struct TPair {
  TPair() {
    if (::openpty(&Master, &Slave, nullptr, nullptr, nullptr) != 0) throw std::runtime_error("openpty");
    termios t{};
    ::tcgetattr(Master, &t);
    ::cfmakeraw(&t);
    ::tcsetattr(Master, TCSANOW, &t);
    ::tcsetattr(Slave, TCSANOW, &t);
    ::fcntl(Master, F_SETFL, ::fcntl(Master, F_GETFL) | O_NONBLOCK);
    Name = ::ttyname(Slave);
  }
  ~TPair() {
    ::close(Master);
    ::close(Slave);
  }
  int Master = -1, Slave = -1;
  std::string Name;
};

void WaitFd(int Fd, short Events) {
  pollfd p{Fd, Events, 0};
  ::poll(&p, 1, 1000);
}

// Drains (or feeds) the master with Total bytes on its own thread.
std::thread MasterPeer(int Master, size_t Total, bool Feed) {
  return std::thread([Master, Total, Feed] {
    std::vector<char> buf(65536, 'm');
    size_t done = 0;
    while (done < Total) {
      const size_t want = std::min(buf.size(), Total - done);
      const ssize_t n = Feed ? ::write(Master, buf.data(), want) : ::read(Master, buf.data(), want);
      if (n > 0)
        done += static_cast<size_t>(n);
      else
        WaitFd(Master, Feed ? POLLOUT : POLLIN);
    }
  });
}

class TRx {
 public:
  explicit TRx(TComm* APort) : FPort(APort) {}
  void RxChar(vexa::System::TObject*, int32_t) {
    char buf[64];
    if (FPort->Read(buf, sizeof buf) > 0) Arrived = true;
  }
  bool Arrived = false;

 private:
  TComm* FPort;
};

struct TOpenPort {
  TOpenPort() : Port(TComm::Create(nullptr)), Rx(Port.get()) {
    Port->SetDeviceName(Pair.Name);
    Port->SetBaudRate(br256000);
    Port->SetReadTimeout(2000);
    Port->SetWriteTimeout(2000);
    Port->SetOnRxChar(vexa::System::MakeEvent<&TRx::RxChar>(&Rx));
    Port->Open();
  }
  TPair Pair;
  vexa::System::TOwned<TComm> Port;
  TRx Rx;
};

// One byte from the master to OnRxChar on the main thread; nanoseconds.
double RxLatencyOurs(TOpenPort& P) {
  P.Rx.Arrived = false;
  const auto t0 = Clock::now();
  const char c = 'x';
  if (::write(P.Pair.Master, &c, 1) != 1) throw std::runtime_error("write");
  while (!P.Rx.Arrived) vexa::Threads::CheckSynchronize(1000);
  return std::chrono::duration<double, std::nano>(Clock::now() - t0).count();
}

double RxLatencyReference(TPair& P) {
  const auto t0 = Clock::now();
  const char c = 'x';
  if (::write(P.Master, &c, 1) != 1) throw std::runtime_error("write");
  char buf[64];
  while (::read(P.Slave, buf, sizeof buf) <= 0) WaitFd(P.Slave, POLLIN);
  return std::chrono::duration<double, std::nano>(Clock::now() - t0).count();
}

void BM_RxLatencyOurs(benchmark::State& State) {
  TOpenPort p;
  for (auto _ : State) benchmark::DoNotOptimize(RxLatencyOurs(p));
}
void BM_RxLatencyReference(benchmark::State& State) {
  TPair p;
  termios t{};
  ::tcgetattr(p.Slave, &t);
  t.c_cc[VMIN] = 0;
  t.c_cc[VTIME] = 0;
  ::tcsetattr(p.Slave, TCSANOW, &t);
  for (auto _ : State) benchmark::DoNotOptimize(RxLatencyReference(p));
}

void BM_Write1MBOurs(benchmark::State& State) {
  TOpenPort p;
  std::vector<char> data(MB, 'w');
  for (auto _ : State) {
    std::thread peer = MasterPeer(p.Pair.Master, MB, false);
    size_t done = 0;
    while (done < MB) {
      const int32_t n = p.Port->Write(data.data() + done, static_cast<int32_t>(MB - done));
      if (n > 0) done += static_cast<size_t>(n);
    }
    peer.join();
  }
  State.SetBytesProcessed(static_cast<int64_t>(State.iterations() * MB));
}
void BM_Write1MBReference(benchmark::State& State) {
  TPair p;
  ::fcntl(p.Slave, F_SETFL, ::fcntl(p.Slave, F_GETFL) | O_NONBLOCK);
  std::vector<char> data(MB, 'w');
  for (auto _ : State) {
    std::thread peer = MasterPeer(p.Master, MB, false);
    size_t done = 0;
    while (done < MB) {
      const ssize_t n = ::write(p.Slave, data.data() + done, MB - done);
      if (n > 0)
        done += static_cast<size_t>(n);
      else
        WaitFd(p.Slave, POLLOUT);
    }
    peer.join();
  }
  State.SetBytesProcessed(static_cast<int64_t>(State.iterations() * MB));
}

void BM_Read1MBOurs(benchmark::State& State) {
  TOpenPort p;
  p.Port->SetOnRxChar(nullptr);
  std::vector<char> data(65536);
  for (auto _ : State) {
    std::thread peer = MasterPeer(p.Pair.Master, MB, true);
    size_t done = 0;
    while (done < MB) {
      const int32_t n = p.Port->Read(data.data(), static_cast<int32_t>(data.size()));
      if (n > 0) done += static_cast<size_t>(n);
      vexa::Threads::CheckSynchronize(0);  // the events of the event thread, as an application pumps
    }
    peer.join();
  }
  State.SetBytesProcessed(static_cast<int64_t>(State.iterations() * MB));
}
void BM_Read1MBReference(benchmark::State& State) {
  TPair p;
  ::fcntl(p.Slave, F_SETFL, ::fcntl(p.Slave, F_GETFL) | O_NONBLOCK);
  std::vector<char> data(65536);
  for (auto _ : State) {
    std::thread peer = MasterPeer(p.Master, MB, true);
    size_t done = 0;
    while (done < MB) {
      const ssize_t n = ::read(p.Slave, data.data(), data.size());
      if (n > 0)
        done += static_cast<size_t>(n);
      else
        WaitFd(p.Slave, POLLIN);
    }
    peer.join();
  }
  State.SetBytesProcessed(static_cast<int64_t>(State.iterations() * MB));
}

BENCHMARK(BM_RxLatencyOurs)->Name("rx_latency/ours")->UseRealTime();
BENCHMARK(BM_RxLatencyReference)->Name("rx_latency/reference")->UseRealTime();
BENCHMARK(BM_Write1MBOurs)->Name("write_1MB/ours")->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Write1MBReference)->Name("write_1MB/reference")->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Read1MBOurs)->Name("read_1MB/ours")->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Read1MBReference)->Name("read_1MB/reference")->Unit(benchmark::kMillisecond);

double ProcessCpuMs() {
  timespec t{};
  ::clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) * 1e3 + static_cast<double>(t.tv_nsec) / 1e6;
}

void PrintFigures() {
  {
    TOpenPort p;
    std::vector<double> ours;
    const int samples = vexa_bench::SmokeRun() ? 100 : 2000;
    for (int i = 0; i < samples; ++i) ours.push_back(RxLatencyOurs(p));
    std::sort(ours.begin(), ours.end());
    std::printf("rx latency master -> OnRxChar on the main thread: median %.1f us, p99 %.1f us (%zu samples)\n",
                ours[ours.size() / 2] / 1e3, ours[ours.size() * 99 / 100] / 1e3, ours.size());
  }
  {
    TOpenPort p;
    const double cpu0 = ProcessCpuMs();
    const double seconds = vexa_bench::SmokeRun() ? 0.2 : 2.0;
    std::this_thread::sleep_for(std::chrono::duration<double>(seconds));
    std::printf("event thread CPU while open and idle: %.3f ms per second\n", (ProcessCpuMs() - cpu0) / seconds);
  }
}

// The port's open and close lines go nowhere.
class TQuietLog : public vexa::Links::TExeLogTarget {
 public:
  void ExeLogLine(const std::string&) override {}
  void ExeLogError(const std::string&) override {}
};

}  // namespace

int main(int argc, char** argv) {
  TQuietLog log;
  vexa::Links::ConnectExeLog(&log);
  vexa_bench::TakeSmokeArgument(argc, argv);
  MB = static_cast<size_t>(vexa_bench::Size(NominalMB));
  PrintFigures();
  // One table per clock: the caller's arguments apply to both; the filter is each table's.
  int rc = 0;
  const struct {
    const char* Filter;
    vexa_bench::TClock Clock;
  } Tables[] = {{"^rx_latency/", vexa_bench::TClock::Wall}, {"^(write|read)_1MB/", vexa_bench::TClock::Cpu}};
  for (const auto& t : Tables) {
    std::string Filter = std::string("--benchmark_filter=") + t.Filter;
    std::string Smoke = "--smoke";
    std::vector<char*> Args{argv[0], Filter.data()};
    Args.insert(Args.end(), argv + 1, argv + argc);
    if (vexa_bench::SmokeRun()) Args.push_back(Smoke.data());
    const int n = static_cast<int>(Args.size());
    Args.push_back(nullptr);
    rc |= vexa_bench::RunWithRatios(n, Args.data(), 4.0, t.Clock);
  }
  return rc;
}
