// Throughput of every encoder of the shared codes (Google Benchmark). Not a test: numbers only.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
#include <random>
#include <vector>

#include "bbm/codes/Bch.h"
#include "bbm/codes/Bch8Lib.h"
#include "bbm/codes/BchEcc1k.h"
#include "bbm/codes/BootRomBch.h"
#include "bbm/codes/Crc.h"
#include "bbm/codes/FsCodes.h"
#include "bbm/codes/Hamming.h"
#include "bbm/codes/Imx28Boot.h"
#include "bbm/codes/MtkV310Bch.h"
#include "bbm/tables/MtdBbt.h"
#include "bbm/codes/NfcRs9.h"
#include "bbm/codes/RbaSectorCodes.h"
#include "bbm/codes/Rs10.h"
#include "bbm/codes/SmartMedia.h"
#include "bbm/codes/SwEcc.h"
#include "bbm/codes/UbiCodes.h"
#include "bbm/codes/WordCrc.h"

namespace {

// Measures how many bytes per second each encoder handles. Most benchmarks hand Run a lambda; Run
// fills an input buffer from Data, calls the lambda once per iteration and reports the bytes.
// Those that build a table page, encode in place or read whole words keep their own loop and set
// the byte count themselves. Data seeds its generator with a constant, so the same length gives
// the same bytes on every run and figures can be compared. Nothing runs until the BENCHMARK lines
// at the end have registered it.
std::vector<uint8_t> Data(size_t n) {
    std::mt19937 rng(12345);
    std::vector<uint8_t> d(n);
    for (auto& b : d) b = static_cast<uint8_t>(rng());
    return d;
}

// The input is built before the timed loop, so generating it is not in the figure. `bytes` is both
// the buffer length and the amount credited per iteration, so it must cover all that fn reads. Fn
// is a template parameter rather than a std::function, which lets the lambda be inlined and spares
// small inputs an indirect call.
template <typename Fn>
void Run(benchmark::State& state, size_t bytes, Fn fn) {
    const auto data = Data(bytes);
    for (auto _ : state) {
        fn(data.data());
        // Makes the compiler assume memory is read here, so it cannot drop the encoder's stores
        // into an output buffer that nothing looks at afterwards. A value kept only in a register
        // is not covered, hence the sinks passed to DoNotOptimize below.
        benchmark::ClobberMemory();
    }
    // The library divides this total by the elapsed time: 1000 iterations of 512 bytes give
    // 512000. Both factors are widened to 64 bits first, so a long run does not overflow where
    // size_t is narrower.
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(bytes));
}

void BM_Bch13t8_512(benchmark::State& s) {
    codes::codeparams cp;
    codes::decparams dp;
    // Done once ahead of the loop, so the setup is not timed; each iteration then reuses cp.
    codes::initialize_BCH(&cp, &dp);
    uint8_t parity[13];
    Run(s, 512, [&](const uint8_t* d) { codes::bch_compute_checks(&cp, d, parity); });
}
void BM_Bch14t18_1024(benchmark::State& s) {
    uint8_t ecc[32];
    Run(s, 1024, [&](const uint8_t* d) { codes::Ecc_bch_1kIn_Out32Byte(d, ecc); });
}
// The three arguments come from the Args lists at the registration: field degree, correctable
// errors and message bytes. Any degree other than 13 gets 0x402B, a polynomial of degree 14, so a
// further degree needs its own polynomial here.
void BM_BchGeneric(benchmark::State& s) {
    const auto& enc = codes::BchEncoder::NarrowSense(static_cast<unsigned>(s.range(0)),
                                                     s.range(0) == 13 ? 0x201B : 0x402B,
                                                     static_cast<unsigned>(s.range(1)));
    // The code's own parity bytes: packing more than those is not the encoder's cost.
    const size_t parityBytes = (enc.ParityBits() + 7u) / 8u;
    // Has room for the longest parity the encoder allows, while Encode is asked for parityBytes
    // only. A code of 52 parity bits gives (52 + 7) / 8 = 7 bytes.
    uint8_t out[codes::BchEncoder::kMaxParityBits / 8];
    const codes::BchLayout layout;
    Run(s, static_cast<size_t>(s.range(2)),
        [&](const uint8_t* d) { enc.Encode(d, static_cast<size_t>(s.range(2)), layout, out, parityBytes); });
}
void BM_EccGen3_512(benchmark::State& s) {
    Run(s, 512, [](const uint8_t* d) { codes::EccGen3(d, false); });
}
void BM_EccGenS_512(benchmark::State& s) {
    uint8_t dst[3];
    Run(s, 512, [&](const uint8_t* d) { codes::EccGen_S(d, dst); });
}
void BM_MakeEcc512_512(benchmark::State& s) {
    Run(s, 512, [](const uint8_t* d) { codes::make_ecc_512(d); });
}
void BM_EccHamming3Byte_512(benchmark::State& s) {
    uint8_t out[3];
    Run(s, 512, [&](const uint8_t* d) { codes::ECC_Hamming_3BYTE(d, out, false); });
}
void BM_EccWord_512(benchmark::State& s) {
    uint32_t sink = 0;
    // The input never changes, so the XOR merely swings between the code and zero. Its value is
    // meaningless; it ties every call to a result that DoNotOptimize then keeps alive.
    Run(s, 512, [&](const uint8_t* d) { sink ^= codes::EccWord_512(d); });
    benchmark::DoNotOptimize(sink);
}
void BM_MakeEcc512byte_512(benchmark::State& s) {
    int sink = 0;
    Run(s, 512, [&](const uint8_t* d) { sink ^= codes::make_ecc_512byte(d); });
    benchmark::DoNotOptimize(sink);
}
// With three bytes per call, the fixed cost of the loop and the call weighs far more than in the
// 512-byte benchmarks, so the two rates are not directly comparable.
void BM_MakeEcc3byte_3(benchmark::State& s) {
    int sink = 0;
    Run(s, 3, [&](const uint8_t* d) { sink ^= codes::make_ecc_3byte(d); });
    benchmark::DoNotOptimize(sink);
}
// The two 256-byte streams of one 512-byte sector, already split.
void BM_YaffsEccCalculate_2x256(benchmark::State& s) {
    uint8_t out[16];
    Run(s, 512, [&](const uint8_t* d) { codes::yaffs_ECCCalculate(d, d + 256, out); });
}
void BM_EccGenImi6b_512(benchmark::State& s) {
    uint8_t out[16];
    Run(s, 512, [&](const uint8_t* d) { codes::EccGen_IMI6B(d, out); });
}
void BM_Rs10_512(benchmark::State& s) {
    uint8_t ecc[10];
    Run(s, 512, [&](const uint8_t* d) { codes::Compute512_ReedSolomon(d, ecc); });
}
// One whole 528-byte sector per call; its ECC covers sector bytes 0..518.
void BM_NfcRs9_Sector528(benchmark::State& s) {
    uint8_t ecc[9];
    // Credits the whole sector, including the bytes that the ECC does not cover.
    Run(s, codes::kNfcSectorBytes, [&](const uint8_t* d) { codes::ECC_NfcRS_9BYTE(d, ecc); });
}
// A main table page of a 2048 + 64 byte page: sectored map of 4096 blocks (1 KiB of table), the
// signature after sector 0's data, 41 bad blocks spread over the device (one every 101).
void BM_MtdBuildTablePage_2112(benchmark::State& s) {
    codes::mtd::TablePageFormat format;
    format.map = codes::mtd::kSectored;
    format.signatureOffset = 512;
    format.fillAfterVersion = 2;
    std::vector<uint32_t> bad;
    // Runs from block 7 to block 4047 (7 + 40 * 101), in ascending order.
    for (uint32_t b = 7; b < 4096; b += 101) bad.push_back(b);
    // Allocated once and overwritten by each iteration, so allocation is not timed.
    std::vector<uint8_t> page(2112);
    for (auto _ : s) {
        codes::mtd::BuildTablePage(format, codes::mtd::Copy::Main, page.data(), page.size(),
                                   bad.data(), bad.size(), 4096);
        benchmark::ClobberMemory();
    }
    // The rate counts page bytes written, spare area included, not the 1 KiB of table.
    s.SetBytesProcessed(int64_t(s.iterations()) * int64_t(page.size()));
}

void BM_WordParity_512(benchmark::State& s) {
    uint8_t ecc[3];
    Run(s, 512, [&](const uint8_t* d) {
        codes::ECC_Word32_3BYTE(d, ecc, codes::WordParityView::Bytes, codes::kWordParityRotate8Bit);
    });
}
void BM_GetEcc_512(benchmark::State& s) {
    uint8_t ecc[4];
    Run(s, 512, [&](const uint8_t* d) { codes::GetECC(d, ecc); });
}
// The eight half-sector values of one 2048-byte main area into its 64-byte spare.
void BM_UpdateEccLargeBlk_2048(benchmark::State& s) {
    uint8_t spare[64];
    Run(s, 2048, [&](const uint8_t* d) { codes::UpdateECCLargeBlk(d, spare); });
}
void BM_GetEccVal_512(benchmark::State& s) {
    uint8_t ecc[4];
    Run(s, 512, [&](const uint8_t* d) { codes::GetECCVal(d, ecc); });
}
void BM_ComputeEccV1_512(benchmark::State& s) {
    uint8_t ecc[4];
    Run(s, 512, [&](const uint8_t* d) { codes::ComputeECC_V1(d, ecc); });
}
void BM_MakeEcc256Ecc2_256(benchmark::State& s) {
    uint8_t ecc[3];
    // The output comes first here and the input second, the reverse of the encoders above; the
    // 8-byte variant below does the same.
    Run(s, 256, [&](const uint8_t* d) { codes::make_ecc_256_ECC2(ecc, d); });
}
void BM_MakeEcc8Ecc2_8(benchmark::State& s) {
    uint8_t ecc[2];
    Run(s, 8, [&](const uint8_t* d) { codes::make_ecc_8_ECC2(ecc, d); });
}
void BM_BootRomBch_2080(benchmark::State& s) {
    uint8_t out[codes::kBootRomParityBytes];
    Run(s, codes::kBootRomMessageBytes, [&](const uint8_t* d) { codes::CalBootRomEcc(d, out); });
}
void BM_Imx28CheckSum_508(benchmark::State& s) {
    uint8_t out[4];
    // The last argument repeats the buffer length given to Run; change both together, or the call
    // may read past the data.
    Run(s, 508, [&](const uint8_t* d) { codes::ComputeCheckSum_IMX28(d, out, 0, 508); });
}
void BM_Imx28FcbParity_512(benchmark::State& s) {
    uint8_t out[512];
    Run(s, 512, [&](const uint8_t* d) { codes::Imx28FcbParityRun(d, out, 512); });
}
void BM_Imx28BchPage_2112(benchmark::State& s) {
    std::vector<uint8_t> page(2112);
    Run(s, 2112, [&](const uint8_t* d) {
        // The encoder works in place and the input is const, so every iteration starts from a
        // fresh copy. The copy of 2112 bytes is therefore part of the measured time.
        std::copy(d, d + 2112, page.begin());
        codes::Imx28EncodePage(page.data(), page.size());
    });
}
void BM_Monahans6Byte_512(benchmark::State& s) {
    uint8_t ecc[6];
    Run(s, 512, [&](const uint8_t* d) { codes::ECC_Monahans_6BYTE(d, ecc, 1); });
}
// FlashFX 4.1 map-page code; floor 4000 MB/s.
void BM_DclEccGenerate_512(benchmark::State& s) {
    // The code is returned rather than stored, so each result is pinned on its own instead of
    // being gathered in a sink.
    Run(s, 512, [&](const uint8_t* d) { benchmark::DoNotOptimize(codes::DclEccGenerate(d, 512)); });
}
// dBBM header-page sector code; floor 4000 MB/s.
void BM_NANDCalcSwEcc_512(benchmark::State& s) {
    Run(s, 512, [&](const uint8_t* d) { benchmark::DoNotOptimize(codes::NANDCalcSwEcc(d, 512)); });
}
// The Xilinx controller's table-page code; floor 8000 MB/s.
void BM_Compute512Xil_512(benchmark::State& s) {
    uint8_t ecc[3];
    Run(s, 512, [&](const uint8_t* d) { codes::Compute512_Xil(d, ecc); });
}
// SmartMedia ECC of a boot page's 256-byte piece; floor 8000 MB/s.
void BM_SmartMediaEcc21_256(benchmark::State& s) {
    uint8_t ecc[3];
    Run(s, 256, [&](const uint8_t* d) { codes::SmartMediaEcc21(d, ecc); });
}
void BM_Monahans2x3Byte_512(benchmark::State& s) {
    uint8_t ecc[6];
    Run(s, 512, [&](const uint8_t* d) { codes::ECC_Monahans_2_3BByte(d, ecc); });
}
// In place on one 528-byte sector; the figure counts the 520 message bytes.
void BM_V310Bch_520(benchmark::State& s) {
    auto sector = Data(codes::kV310SectorBytes);
    for (auto _ : s) {
        // No copy restores the sector between iterations: from the second one on, the encoder gets
        // it as the previous call left it. This keeps copying out of the figure, unlike in
        // BM_Imx28BchPage_2112.
        codes::make_ecc_512_4bit_v31(sector.data());
        benchmark::ClobberMemory();
    }
    s.SetBytesProcessed(int64_t(s.iterations()) * int64_t(codes::kV310MessageBytes));
}

// The 14-bit line and column code of one 528-byte fragment.
void BM_FragmentCode_528(benchmark::State& s) {
    unsigned sink = 0;
    Run(s, 528, [&](const uint8_t* d) { sink ^= codes::mphalnand_ECCCalculate(d, 528); });
    benchmark::DoNotOptimize(sink);
}
void BM_RbaBch14_521(benchmark::State& s) {
    uint8_t ecc[7];
    // One buffer serves both pointers: 512 bytes at d, then the remaining 521 - 512 = 9 at d +
    // 512.
    Run(s, 521, [&](const uint8_t* d) { codes::RbaBch14Sector(d, d + 512, ecc); });
}
void BM_RbaBch13_512(benchmark::State& s) {
    uint8_t ecc[7];
    Run(s, 512, [&](const uint8_t* d) { codes::RbaBch13Sector(d, ecc); });
}
// The erase-counter page's BCH-8 in 253's bit order; floor 750 MB/s.
void BM_UbiBch8_512(benchmark::State& s) {
    uint8_t ecc[13];
    Run(s, 512, [&](const uint8_t* d) { codes::UbiBch8Sector(d, ecc); });
}
void BM_RbaRs10_Sector528(benchmark::State& s) {
    auto sector = Data(528);
    for (auto _ : s) {
        codes::RbaRs10Sector(sector.data());
        benchmark::ClobberMemory();
    }
    // Credits 518 bytes of the 528-byte sector, leaving ten out of the rate.
    s.SetBytesProcessed(int64_t(s.iterations()) * 518);
}

// The table-driven CRC over a 2048-byte main area, in both bit orders.
void BM_Crc32Bzip2_2048(benchmark::State& s) {
    // Being constexpr, the object is built at compile time, so its construction never enters the
    // timing. Being static, it can be used in the lambda without a capture.
    static constexpr codes::Crc crc(codes::kCrc32Bzip2);
    uint32_t sink = 0;
    Run(s, 2048, [&](const uint8_t* d) { sink ^= crc(d, 2048); });
    benchmark::DoNotOptimize(sink);
}
void BM_Crc32Reflected_2048(benchmark::State& s) {
    static constexpr codes::Crc crc(codes::kCrc32Lsb84088000Init1);
    uint32_t sink = 0;
    Run(s, 2048, [&](const uint8_t* d) { sink ^= crc(d, 2048); });
    benchmark::DoNotOptimize(sink);
}
// The 16-bit reflected form over one 512-byte sector.
void BM_Crc16Lsb8408_512(benchmark::State& s) {
    static constexpr codes::Crc crc(codes::kCrc16Lsb8408);
    uint32_t sink = 0;
    Run(s, 512, [&](const uint8_t* d) { sink ^= crc(d, 512); });
    benchmark::DoNotOptimize(sink);
}

// The most-significant-first 0x8005 form over one 2048-byte list page.
void BM_Crc16Msb8005_2048(benchmark::State& s) {
    static constexpr codes::Crc crc(codes::kCrc16Msb8005Init4F4E);
    uint32_t sink = 0;
    Run(s, 2048, [&](const uint8_t* d) { sink ^= crc(d, 2048); });
    benchmark::DoNotOptimize(sink);
}

// The ZIMG block-head check word over one whole head (32767 words); floor 400 MB/s.
void BM_WordCheck_BlockHead(benchmark::State& s) {
    // WordCheck takes 32-bit words, not bytes, so this benchmark prepares its own input and does
    // not go through Run.
    std::vector<uint32_t> head(32767);
    const auto bytes = Data(head.size() * 4);
    // Assembles each word lowest byte first, whatever the host's byte order: 78 56 34 12 becomes
    // 0x12345678. The casts come before the shifts because a byte of 0x80 or more, promoted to
    // int, would not fit once shifted by 24.
    for (size_t i = 0; i < head.size(); ++i)
        head[i] = uint32_t(bytes[4 * i]) | uint32_t(bytes[4 * i + 1]) << 8 |
                  uint32_t(bytes[4 * i + 2]) << 16 | uint32_t(bytes[4 * i + 3]) << 24;
    uint32_t sink = 0;
    for (auto _ : s) {
        // The length is in words; passing the byte count would read far past the end.
        sink ^= codes::WordCheck(head.data(), head.size());
        benchmark::ClobberMemory();
    }
    benchmark::DoNotOptimize(sink);
    // Turns words back into bytes: 32767 * 4 = 131068 per iteration.
    s.SetBytesProcessed(int64_t(s.iterations()) * int64_t(head.size() * 4));
}

// The 53-bit VFL parity of one 512-byte sector.
void BM_VflParity_512(benchmark::State& s) {
    uint8_t out[codes::kVflParityBytes];
    Run(s, 512, [&](const uint8_t* d) { codes::VflParity(d, 512, out); });
}
// The bit-reversed RS over GF(2^10) of one 520-byte written sector.
void BM_Rs10Reflected_520(benchmark::State& s) {
    uint8_t out[codes::kRs10ReflectedBytes];
    Run(s, 520, [&](const uint8_t* d) { codes::Rs10ReflectedEcc(d, 520, out); });
}

}  // namespace

// Registration order sets the order of the report and need not match the definitions above. A new
// benchmark needs a line here, or it never runs.
BENCHMARK(BM_Bch13t8_512);
BENCHMARK(BM_Bch14t18_1024);
// Each Args list is a separate benchmark. {13, 4, 512} reads as range(0) = 13, range(1) = 4,
// range(2) = 512. The 1024-byte messages need degree 14: their 8192 bits alone exceed the 8191-bit
// code length of degree 13.
BENCHMARK(BM_BchGeneric)->Args({13, 4, 512})->Args({13, 12, 518})->Args({14, 24, 1024})->Args({14, 40, 1024});
BENCHMARK(BM_EccGen3_512);
BENCHMARK(BM_EccGenS_512);
BENCHMARK(BM_MakeEcc512_512);
BENCHMARK(BM_MakeEcc512byte_512);
BENCHMARK(BM_EccHamming3Byte_512);
BENCHMARK(BM_EccWord_512);
BENCHMARK(BM_MakeEcc3byte_3);
BENCHMARK(BM_YaffsEccCalculate_2x256);
BENCHMARK(BM_EccGenImi6b_512);
BENCHMARK(BM_Rs10_512);
BENCHMARK(BM_NfcRs9_Sector528);
BENCHMARK(BM_MtdBuildTablePage_2112);
BENCHMARK(BM_WordParity_512);
BENCHMARK(BM_GetEccVal_512);
BENCHMARK(BM_ComputeEccV1_512);
BENCHMARK(BM_GetEcc_512);
BENCHMARK(BM_UpdateEccLargeBlk_2048);
BENCHMARK(BM_MakeEcc256Ecc2_256);
BENCHMARK(BM_MakeEcc8Ecc2_8);
BENCHMARK(BM_DclEccGenerate_512);
BENCHMARK(BM_NANDCalcSwEcc_512);
BENCHMARK(BM_SmartMediaEcc21_256);
BENCHMARK(BM_BootRomBch_2080);
BENCHMARK(BM_Imx28CheckSum_508);
BENCHMARK(BM_Imx28FcbParity_512);
BENCHMARK(BM_Imx28BchPage_2112);
BENCHMARK(BM_V310Bch_520);
BENCHMARK(BM_FragmentCode_528);
BENCHMARK(BM_Crc32Bzip2_2048);
BENCHMARK(BM_Crc32Reflected_2048);
BENCHMARK(BM_Crc16Lsb8408_512);
BENCHMARK(BM_Crc16Msb8005_2048);
BENCHMARK(BM_WordCheck_BlockHead);
BENCHMARK(BM_RbaBch14_521);
BENCHMARK(BM_RbaBch13_512);
BENCHMARK(BM_RbaRs10_Sector528);
BENCHMARK(BM_UbiBch8_512);
BENCHMARK(BM_Monahans6Byte_512);
BENCHMARK(BM_Monahans2x3Byte_512);
BENCHMARK(BM_VflParity_512);
BENCHMARK(BM_Rs10Reflected_520);
BENCHMARK(BM_Compute512Xil_512);

// Expands to main, which reads the library's flags, such as --benchmark_filter to pick benchmarks
// by name, and runs what was registered.
BENCHMARK_MAIN();
