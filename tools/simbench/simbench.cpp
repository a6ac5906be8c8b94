// Throughput of the simulated programmer through the register path, in flash data moved
// (bytes into or out of simulated cells, summed over the four sockets).
#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

#include "platform/hw/plat_hw.h"
#include "platform/sim/programmer.h"

namespace {

namespace a = sim::addr;
constexpr std::uint32_t kCle = 1u << 29, kAle = 1u << 28;

struct Bench {
    sim::Programmer prog;
    explicit Bench(sim::ProgrammerConfig cfg = {}) : prog(cfg) {
        prog.checker().setQuiet(true);
        prog.install();
        prog.powerUp();
        prog.pinSet(8, false);
        cmd(0xFF);
        poll();
    }
    void ctrl(std::uint32_t set, std::uint32_t clr) {
        plat::wr<std::uint32_t>(a::kNandPage, (plat::rd<std::uint32_t>(a::kNandPage) | set) & ~clr);
    }
    void cmd(std::uint8_t c) {
        ctrl(kCle, 0);
        plat::wr<std::uint16_t>(a::kGangPort, c);
        ctrl(0, kCle);
    }
    void address(std::uint32_t col, std::uint32_t row) {
        const std::uint8_t b[5] = {static_cast<std::uint8_t>(col), static_cast<std::uint8_t>(col >> 8),
                                   static_cast<std::uint8_t>(row), static_cast<std::uint8_t>(row >> 8),
                                   static_cast<std::uint8_t>(row >> 16)};
        for (std::uint8_t x : b) {
            ctrl(kAle, 0);
            plat::wr<std::uint16_t>(a::kGangPort, x);
            ctrl(0, kAle);
        }
    }
    std::uint16_t poll() {
        plat::wr<std::uint16_t>(a::kCmpData, 0x40);
        plat::wr<std::uint16_t>(a::kCmpMask, 0xFFBF);
        cmd(0x70);
        std::uint16_t m = 0;
        for (int i = 0; i < 100000; ++i)
            if ((m = plat::rd<std::uint16_t>(a::kGangPort)) == 0) break;
        return m;
    }
};

std::vector<std::uint16_t> image(std::size_t n) {
    std::vector<std::uint16_t> v(n);
    std::uint32_t x = 1;
    for (auto& w : v) w = static_cast<std::uint16_t>((x = x * 1103515245u + 12345u) >> 24);
    return v;
}

// The gang data burst alone: 2112 data cycles delivered to four sockets.
void GangWriteBurst(benchmark::State& st) {
    Bench b;
    const auto img = image(2112);
    b.cmd(0x80);
    b.address(0, 0);
    for (auto _ : st) {
        b.cmd(0x80);  // new page register, column 0
        b.address(0, 0);
        plat::wrPort16(a::kGangPort, img.data(), img.size());
    }
    st.SetBytesProcessed(static_cast<std::int64_t>(st.iterations()) * 4 * 2112);
}
BENCHMARK(GangWriteBurst);

// One 16-bit gang write per byte, as a byte-wise driver loop does.
void GangWritePerByte(benchmark::State& st) {
    Bench b;
    const auto img = image(2112);
    for (auto _ : st) {
        b.cmd(0x80);
        b.address(0, 0);
        for (std::uint16_t w : img) plat::wr<std::uint16_t>(a::kGangPort, w);
    }
    st.SetBytesProcessed(static_cast<std::int64_t>(st.iterations()) * 4 * 2112);
}
BENCHMARK(GangWritePerByte);

// Whole page programs on four sockets, status polls included, walking the device.
void ProgramPages(benchmark::State& st) {
    sim::ProgrammerConfig cfg;
    Bench b(cfg);
    const auto img = image(2112);
    std::uint32_t row = 0;
    for (auto _ : st) {
        if (row == 4096u * 64u) {
            st.PauseTiming();
            for (std::uint32_t blk = 0; blk < 4096; ++blk)
                for (unsigned s = 0; s < 4; ++s) b.prog.die(s).eraseBlock(blk);
            row = 0;
            st.ResumeTiming();
        }
        b.cmd(0x80);
        b.address(0, row++);
        plat::wrPort16(a::kGangPort, img.data(), img.size());
        b.cmd(0x10);
        benchmark::DoNotOptimize(b.poll());
    }
    st.SetBytesProcessed(static_cast<std::int64_t>(st.iterations()) * 4 * 2112);
}
BENCHMARK(ProgramPages);

// Page read and word-by-word gang compare on four sockets (the plain verify path).
void VerifyPages(benchmark::State& st) {
    Bench b;
    const auto img = image(2112);
    std::vector<std::uint8_t> bytes(img.begin(), img.end());
    for (unsigned s = 0; s < 4; ++s) b.prog.die(s).programPage(0, 0, bytes.data());
    for (auto _ : st) {
        b.cmd(0x00);
        b.address(0, 0);
        b.cmd(0x30);
        b.poll();
        b.cmd(0x00);
        plat::wr<std::uint16_t>(a::kCmpMask, 0xFF00);
        std::uint16_t acc = 0;
        for (std::uint16_t w : img) {
            plat::wr<std::uint16_t>(a::kCmpData, w);
            acc = static_cast<std::uint16_t>(acc | plat::rd<std::uint16_t>(a::kGangPort));
        }
        benchmark::DoNotOptimize(acc);
    }
    st.SetBytesProcessed(static_cast<std::int64_t>(st.iterations()) * 4 * 2112);
}
BENCHMARK(VerifyPages);

// Engine program of one page on four sockets from block RAM.
void EnginePrograms(benchmark::State& st) {
    Bench b;
    const auto img = image(2112);
    std::vector<std::uint32_t> words(528);
    for (std::size_t i = 0; i < 2112; ++i) reinterpret_cast<std::uint8_t*>(words.data())[i] = static_cast<std::uint8_t>(img[i]);
    plat::wr<std::uint32_t>(a::kSmControl, 0x0315);
    plat::wr<std::uint32_t>(a::kSmLength, 2112);
    plat::wr<std::uint32_t>(a::kSmDataMask, 0xFF);
    std::uint32_t row = 0;
    for (auto _ : st) {
        if (row == 4096u * 64u) {
            st.PauseTiming();
            for (std::uint32_t blk = 0; blk < 4096; ++blk)
                for (unsigned s = 0; s < 4; ++s) b.prog.die(s).eraseBlock(blk);
            row = 0;
            st.ResumeTiming();
        }
        plat::wrBlock32(a::kBram1, words.data(), words.size());
        const std::uint32_t r = row++;
        std::uint32_t set[5] = {0, 0, 0, 0, 0};
        for (unsigned k = 0; k < 3; ++k) set[2 + k] = ((r >> (8 * k)) & 0xFFu) * 0x01010101u;
        plat::wrBlock32(a::kAddrSets, set, 5);
        plat::wr<std::uint32_t>(a::kSmCmd, plat::rd<std::uint32_t>(a::kSmCmd) | 0x100);
        while (plat::rd<std::uint32_t>(a::kSmCmd) & 0xFF) {
        }
    }
    st.SetBytesProcessed(static_cast<std::int64_t>(st.iterations()) * 4 * 2112);
}
BENCHMARK(EnginePrograms);

// Single 32-bit block-RAM accesses (the self test's pattern).
void BramWordAccess(benchmark::State& st) {
    Bench b;
    std::uint32_t i = 0;
    for (auto _ : st) {
        plat::wr<std::uint32_t>(a::kBram1 + 4 * (i & 2047), i);
        benchmark::DoNotOptimize(plat::rd<std::uint32_t>(a::kBram1 + 4 * (i & 2047)));
        ++i;
    }
    st.SetItemsProcessed(static_cast<std::int64_t>(st.iterations()) * 2);
}
BENCHMARK(BramWordAccess);

}  // namespace

BENCHMARK_MAIN();
