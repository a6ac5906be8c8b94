// Throughput of every encoder of the shared codes (Google Benchmark). Not a test: numbers only.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <random>
#include <vector>

#include "bbm/codes/Bch.h"
#include "bbm/codes/Bch8Lib.h"
#include "bbm/codes/BchEcc1k.h"
#include "bbm/codes/Hamming.h"
#include "bbm/codes/NfcRs9.h"
#include "bbm/codes/Rs10.h"

namespace {

std::vector<uint8_t> Data(size_t n) {
    std::mt19937 rng(12345);
    std::vector<uint8_t> d(n);
    for (auto& b : d) b = static_cast<uint8_t>(rng());
    return d;
}

template <typename Fn>
void Run(benchmark::State& state, size_t bytes, Fn fn) {
    const auto data = Data(bytes);
    for (auto _ : state) {
        fn(data.data());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(bytes));
}

void BM_Bch13t8_512(benchmark::State& s) {
    codes::codeparams cp;
    codes::decparams dp;
    codes::initialize_BCH(&cp, &dp);
    uint8_t parity[13];
    Run(s, 512, [&](const uint8_t* d) { codes::bch_compute_checks(&cp, d, parity); });
}
void BM_Bch14t18_1024(benchmark::State& s) {
    uint8_t ecc[32];
    Run(s, 1024, [&](const uint8_t* d) { codes::Ecc_bch_1kIn_Out32Byte(d, ecc); });
}
void BM_BchGeneric(benchmark::State& s) {
    const auto& enc = codes::BchEncoder::NarrowSense(static_cast<unsigned>(s.range(0)),
                                                     s.range(0) == 13 ? 0x201B : 0x402B,
                                                     static_cast<unsigned>(s.range(1)));
    uint8_t out[80];
    const codes::BchLayout layout;
    Run(s, static_cast<size_t>(s.range(2)),
        [&](const uint8_t* d) { enc.Encode(d, static_cast<size_t>(s.range(2)), layout, out, sizeof out); });
}
void BM_EccGen3_512(benchmark::State& s) {
    Run(s, 512, [](const uint8_t* d) { codes::EccGen3(d, false); });
}
void BM_MakeEcc512_512(benchmark::State& s) {
    Run(s, 512, [](const uint8_t* d) { codes::make_ecc_512(d); });
}
void BM_MakeEcc512byte_512(benchmark::State& s) {
    int sink = 0;
    Run(s, 512, [&](const uint8_t* d) { sink ^= codes::make_ecc_512byte(d); });
    benchmark::DoNotOptimize(sink);
}
void BM_EccGenImi6b_512(benchmark::State& s) {
    uint8_t out[16];
    Run(s, 512, [&](const uint8_t* d) { codes::EccGen_IMI6B(d, out); });
}
void BM_Rs10_512(benchmark::State& s) {
    uint8_t ecc[10];
    Run(s, 512, [&](const uint8_t* d) { codes::Compute512_ReedSolomon(d, ecc); });
}
void BM_NfcRs9_519(benchmark::State& s) {
    uint8_t ecc[9];
    Run(s, 528, [&](const uint8_t* d) { codes::ECC_NfcRS_9BYTE(d, ecc); });
}

}  // namespace

BENCHMARK(BM_Bch13t8_512);
BENCHMARK(BM_Bch14t18_1024);
BENCHMARK(BM_BchGeneric)->Args({13, 4, 512})->Args({13, 12, 518})->Args({14, 24, 1024})->Args({14, 40, 1024});
BENCHMARK(BM_EccGen3_512);
BENCHMARK(BM_MakeEcc512_512);
BENCHMARK(BM_MakeEcc512byte_512);
BENCHMARK(BM_EccGenImi6b_512);
BENCHMARK(BM_Rs10_512);
BENCHMARK(BM_NfcRs9_519);

BENCHMARK_MAIN();
