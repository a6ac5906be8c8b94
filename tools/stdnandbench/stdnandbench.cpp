// Program and verify of the whole image of the module's own device on four sockets, through the
// register path, the state-machine engine and Hyper-Feed. The benchmark time is the host's cost;
// the counters give the modelled time of each operation against the device's own minimum (page
// transfer plus busy time of every page, the four sockets working in parallel), the host time
// of the two operations with the flash data they moved per host second (bytes programmed plus
// bytes verified, summed over the sockets), and the process's peak memory next to the data one
// socket holds.
#include <benchmark/benchmark.h>
#include <sys/resource.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <memory>
#include <vector>

#include "FlashAlg64.h"
#include "ZVAlgorithm.h"
#include "platform/host/Host.h"
#include "platform/host/SimBoard.h"
#include "platform/host/handshake.h"
#include "platform/ose/ose_sim.h"
#include "platform/sim/sim.h"

namespace {

struct BenchPath {
    const char* name;
    std::uint16_t fpga;
    std::uint8_t revision;
    bool hyperFeed;
};
const BenchPath kPaths[] = {{"plain", 0x0008, 0, false},
                            {"engine", 0xF116, 6, false},
                            {"hyper-feed", 0xF117, 2, true}};

constexpr std::uint32_t kWindowBlocks = 64;

// The programmer, the host and the module's process with its own device file.
class Rig {
public:
    explicit Rig(const BenchPath& path) {
        cfg_.fpga.version = path.fpga;
        cfg_.fpga.revision = path.revision;
        const sim::DeviceConfig& d = cfg_.device;
        blockBytes_ = std::uint64_t{d.pagesPerBlock} * d.pageBytes();
        image_ = host::Image::pattern(blockBytes_ * d.blocks);
        hyperFeed_ = path.hyperFeed;
        prog_ = std::make_unique<sim::Programmer>(cfg_);
        prog_->checker().setQuiet(true);
        prog_->install();
        board_ = std::make_unique<host::SimBoard>(*prog_, image_);
        host::HostConfig hc;
        hc.image = image_;
        hc.values["Bad block handling type"] = 0;
        hc.values["Check BB Marker In DataFile"] = 0;
        host_ = std::make_unique<host::Host>(*board_, hc);
        sim::Programmer* prog = prog_.get();
        ose_sim::setClock([prog] { return prog->clock().us(); },
                          [prog](std::uint64_t us) { prog->clock().advanceUs(us); });
        ose_sim::setDebugEcho(false);
        handshake_ = std::make_unique<host::Handshake>();
        alg_ = handshake_->connect(host_.get());
    }
    ~Rig() {
        handshake_->shutdown();
        ose_sim::setClock({}, {});
    }
    Rig(const Rig&) = delete;
    Rig& operator=(const Rig&) = delete;

    const sim::DeviceConfig& device() const { return cfg_.device; }
    const sim::TimingConfig& timing() const { return cfg_.timing; }
    bool ready() const { return alg_ != nullptr; }
    bool failed() const { return !host_->failReports().empty(); }

    // Runs one host operation; its modelled microseconds, or a negative value when it failed.
    template <class Op>
    double run(std::uint32_t curOp, Op op) {
        host_->beginOperation(curOp);
        const std::uint64_t t0 = prog_->clock().ns();
        try {
            if (op() != 0) return -1.0;
        } catch (const host::HostThrow&) {
            return -1.0;
        }
        return static_cast<double>(prog_->clock().ns() - t0) / 1000.0;
    }
    bool powerUp() {
        return run(0, [this] { alg_->Initialize(); return 0; }) >= 0.0 &&
               run(0, [this] { alg_->PowerUp(); return 0; }) >= 0.0;
    }
    // Program (verify = false) or verify of the whole image, window by window; hostS gains the
    // host seconds of the operations (not of filling the windows).
    double whole(bool verify, double& hostS) {
        AlgImagePaging* pg = static_cast<FlashAlg64*>(static_cast<FlashAlg*>(alg_));
        double us = 0;
        std::vector<std::uint8_t> buf;
        for (std::uint32_t b = 0; b < cfg_.device.blocks; b += kWindowBlocks) {
            const std::uint32_t n = std::min(kWindowBlocks, cfg_.device.blocks - b);
            ImagePageInfo ipi = window(b, n, buf);
            const auto h0 = std::chrono::steady_clock::now();
            const double t = run(verify ? 10u : 3u, [&] {
                return verify ? pg->Verify(ipi) : pg->Program(ipi);
            });
            hostS += std::chrono::duration<double>(std::chrono::steady_clock::now() - h0).count();
            if (t < 0.0) return t;
            us += t;
        }
        return us;
    }
    unsigned sockets() const { return static_cast<unsigned>(__builtin_popcount(cfg_.present & 0x0Fu)); }

private:
    ImagePageInfo window(std::uint32_t start, std::uint32_t blocks, std::vector<std::uint8_t>& buf) {
        const std::uint64_t offset = std::uint64_t{start} * blockBytes_;
        const std::size_t bytes = static_cast<std::size_t>(std::uint64_t{blocks} * blockBytes_);
        buf.assign(bytes, 0xFF);
        image_.read(offset, buf.data(), bytes);
        ImagePageInfo ipi{};
        ipi.data_begin_p = buf.data();
        ipi.data_end_p = buf.data() + bytes - 1;
        ipi.image_offset = static_cast<std::uint32_t>(offset);
        ipi.image_offset_hi = static_cast<std::uint32_t>(offset >> 32);
        ipi.start_blk = start;
        ipi.num_blks = blocks;
        ipi.mode = hyperFeed_ ? IPI_MODE_HYPERFEED : 0;
        ipi.stream_pos_hi = 0xFFFFFFFFu;
        ipi.stream_pos_lo = 0xFFFFFFFFu;
        return ipi;
    }

    sim::ProgrammerConfig cfg_;
    host::Image image_;
    std::uint64_t blockBytes_ = 0;
    bool hyperFeed_ = false;
    std::unique_ptr<sim::Programmer> prog_;
    std::unique_ptr<host::SimBoard> board_;
    std::unique_ptr<host::Host> host_;
    std::unique_ptr<host::Handshake> handshake_;
    ZVAlgorithm* alg_ = nullptr;
};

void BM_ProgramAndVerify(benchmark::State& state) {
    const BenchPath& path = kPaths[state.range(0)];
    state.SetLabel(path.name);
    double progUs = 0, verUs = 0, progMinUs = 0, readMinUs = 0, bytes = 0;
    double progFloorUs = 0, readFloorUs = 0, hostS = 0, flash = 0;
    for (auto _ : state) {
        state.PauseTiming();
        Rig rig(path);
        if (!rig.ready() || !rig.powerUp()) {
            state.SkipWithError("the module did not power up");
            return;
        }
        const sim::DeviceConfig& d = rig.device();
        const double pages = double(d.blocks) * d.pagesPerBlock;
        bytes = pages * d.pageBytes();
        progMinUs = pages * (d.timing.tPROG_us + d.pageWords() * d.timing.tWC_ns / 1000.0);
        readMinUs = pages * (d.timing.tR_us + d.pageWords() * d.timing.tRC_ns / 1000.0);
        // The register path moves every word through one controller access (a write of the
        // gang port; for verify also the compare-data write before the port read), which is
        // slower than the device's own cycle: that is the floor this path can reach.
        const double accessNs = rig.timing().accessNs;
        progFloorUs = pages * (d.timing.tPROG_us +
                               d.pageWords() * std::max<double>(d.timing.tWC_ns, accessNs) / 1000.0);
        readFloorUs = pages * (d.timing.tR_us +
                               d.pageWords() * std::max<double>(d.timing.tRC_ns, 2 * accessNs) /
                                   1000.0);
        flash = 2.0 * bytes * rig.sockets();
        hostS = 0;
        state.ResumeTiming();
        progUs = rig.whole(false, hostS);
        verUs = progUs < 0.0 ? -1.0 : rig.whole(true, hostS);
        state.PauseTiming();
        const bool bad = progUs < 0.0 || verUs < 0.0 || rig.failed();
        state.ResumeTiming();
        if (bad) {
            state.SkipWithError("program or verify failed");
            return;
        }
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * 2 * bytes));
    state.counters["program_s"] = progUs / 1e6;
    state.counters["program_min_s"] = progMinUs / 1e6;
    state.counters["program_over_min_pct"] = 100.0 * (progUs - progMinUs) / progMinUs;
    state.counters["verify_s"] = verUs / 1e6;
    state.counters["verify_min_s"] = readMinUs / 1e6;
    state.counters["verify_over_min_pct"] = 100.0 * (verUs - readMinUs) / readMinUs;
    state.counters["host_s"] = hostS;
    state.counters["flash_GB_per_host_s"] = flash / hostS / 1e9;
    rusage ru{};
    getrusage(RUSAGE_SELF, &ru);
    state.counters["peak_rss_MB"] = static_cast<double>(ru.ru_maxrss) / 1024.0;
    state.counters["socket_data_MB"] = bytes / (1024.0 * 1024.0);
    if (state.range(0) == 0) {
        state.counters["program_over_access_floor_pct"] =
            100.0 * (progUs - progFloorUs) / progFloorUs;
        state.counters["verify_over_access_floor_pct"] =
            100.0 * (verUs - readFloorUs) / readFloorUs;
    }
}
BENCHMARK(BM_ProgramAndVerify)->DenseRange(0, 2)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
