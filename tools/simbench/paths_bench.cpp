// The three bus paths compared per page: the module's NAND bus object (NANDHardwareAPI) driving
// the simulated programmer through the register path, the state-machine engine and the
// Hyper-Feed engine. Counters: modelled microseconds per page and flash data moved per host
// second; the benchmark time is the host cost per page.
#include <benchmark/benchmark.h>

#include <cstring>
#include <memory>
#include <vector>

#include "framework/LM_Phapi.h"
#include "nand/NANDAPI.h"
#include "platform/host/Host.h"
#include "platform/host/SimBoard.h"
#include "platform/sim/sim.h"

namespace {

constexpr std::uint32_t kBlocks = 4096, kPages = 64, kPageBytes = 2112;

// A programmer, a host and the bus object, set up as the algorithm sets them up.
struct Bench {
    std::unique_ptr<sim::Programmer> prog;
    std::unique_ptr<host::SimBoard> board;
    std::unique_ptr<host::Host> host;
    NANDHardwareAPI* nand = nullptr;
    host::Image image;
    std::uint32_t row = 0;

    explicit Bench(sim::FpgaConfig fpga) {
        image = host::Image::pattern(std::uint64_t{kPageBytes} * kPages * 65);  // 64 blocks + look-ahead
        sim::ProgrammerConfig cfg;
        cfg.fpga = fpga;
        prog = std::make_unique<sim::Programmer>(cfg);
        prog->checker().setQuiet(true);
        prog->install();
        board = std::make_unique<host::SimBoard>(*prog, image);
        host::HostConfig hc;
        hc.image = image;
        host = std::make_unique<host::Host>(*board, hc);
        LM_Phapi::m_initialized = false;
        LM_Phapi::LMRegisterAPI(host.get());
        nand = NANDHardwareAPI::CreateObj();
        nand->Initialize(host.get(), false);
        if (nand->SpeedUpInstalled()) {
            NAND_API_PARMS p{kPageBytes, 5, 8, 0, 1, 0};
            nand->SetFPGADefaults();
            nand->SM_InitNandParameters(&p);
        }
        nand->InitPins(PIN_CE, static_cast<PIN_NAME_E>(10), PIN_A27, PIN_A28, PIN_A29);
        prog->powerUp();
        nand->PinSet(PIN_CE, PIN_LOW);
        command(0xFF);
        waitReady();
    }
    ~Bench() {
        try {
            NANDHardwareAPI::DeleteObj(nand);
        } catch (const host::HostThrow&) {
        }
        LM_Phapi::m_flashapi_p = nullptr;
        LM_Phapi::m_initialized = false;
    }
    void command(std::uint8_t c) {
        nand->SetCLE(true);
        nand->GangPort().set(c);
        nand->SetCLE(false);
    }
    void address(std::uint32_t r) {
        unsigned short zero[4] = {0, 0, 0, 0};
        nand->AddrWriteSet(zero);
        nand->AddrWriteSet(zero);
        for (unsigned k = 0; k < 3; ++k) {
            const unsigned short b = static_cast<unsigned short>((r >> (8 * k)) & 0xFF);
            unsigned short bytes[4] = {b, b, b, b};
            nand->AddrWriteSet(bytes);
        }
    }
    void waitReady() {
        nand->CompareDataReg().set(0x40);
        plat::Reg16(static_cast<plat::addr_t>(sim::addr::kCmpMask)).set(0xFFBF);
        command(0x70);
        for (int i = 0; i < 100000 && nand->GangPort().get() != 0; ++i) {
        }
        plat::Reg16(static_cast<plat::addr_t>(sim::addr::kCmpMask)).set(0xFF00);
    }
    // Next page row; the device is wiped when the walk comes round again.
    std::uint32_t nextRow(benchmark::State& st) {
        if (row == kBlocks * kPages) {
            st.PauseTiming();
            for (std::uint32_t b = 0; b < kBlocks; ++b)
                for (unsigned s = 0; s < 4; ++s) prog->die(s).eraseBlock(b);
            row = 0;
            st.ResumeTiming();
        }
        return row++;
    }
    // Address words of an engine address set for one row on every socket.
    static void engineAddress(std::uint32_t r, unsigned long out[5]) {
        out[0] = out[1] = 0;
        for (unsigned k = 0; k < 3; ++k) out[2 + k] = ((r >> (8 * k)) & 0xFFu) * 0x01010101u;
    }
    void report(benchmark::State& st, std::uint64_t t0, std::uint64_t pages) {
        const double us = static_cast<double>(prog->clock().ns() - t0) / 1000.0;
        st.counters["modelled_us_per_page"] = us / static_cast<double>(pages ? pages : 1);
        st.SetBytesProcessed(static_cast<std::int64_t>(pages) * 4 * kPageBytes);
        if (!prog->checker().clean()) st.SkipWithError(prog->checker().violations().front().what.c_str());
    }
};

std::vector<unsigned char> pageData(const host::Image& img, std::uint32_t page) {
    std::vector<unsigned char> v(kPageBytes);
    img.read(std::uint64_t{page % (kPages * 64)} * kPageBytes, v.data(), v.size());
    return v;
}

void ProgramRegisterPath(benchmark::State& st) {
    Bench b(sim::FpgaConfig::standard());
    auto data = pageData(b.image, 0);
    const std::uint64_t t0 = b.prog->clock().ns();
    std::uint64_t pages = 0;
    for (auto _ : st) {
        const std::uint32_t r = b.nextRow(st);
        b.command(0x80);
        b.address(r);
        b.nand->DataWriteBuff8(data.data(), data.size());
        b.command(0x10);
        b.waitReady();
        ++pages;
    }
    b.report(st, t0, pages);
}
BENCHMARK(ProgramRegisterPath);

void VerifyRegisterPath(benchmark::State& st) {
    Bench b(sim::FpgaConfig::standard());
    auto data = pageData(b.image, 0);
    for (unsigned s = 0; s < 4; ++s) b.prog->die(s).programPage(0, 0, data.data());
    const std::uint64_t t0 = b.prog->clock().ns();
    std::uint64_t pages = 0;
    for (auto _ : st) {
        b.command(0x00);
        b.address(0);
        b.command(0x30);
        b.waitReady();
        b.command(0x00);
        benchmark::DoNotOptimize(b.nand->DataCompareBuff8(data.data(), data.size()));
        ++pages;
    }
    b.report(st, t0, pages);
}
BENCHMARK(VerifyRegisterPath);

void ProgramEngine(benchmark::State& st) {
    Bench b(sim::FpgaConfig::accelerated());
    auto data = pageData(b.image, 0);
    b.nand->SM_SetSwitchMask(2, 1);
    b.nand->SM_Clear();
    const std::uint64_t t0 = b.prog->clock().ns();
    std::uint64_t pages = 0;
    bool second = false;
    for (auto _ : st) {
        unsigned long a[5];
        Bench::engineAddress(b.nextRow(st), a);
        b.nand->CopyData2BRAM(data.data(), second, data.size());
        b.nand->SM_SetNandAddr(a, second);
        b.nand->SM_DataWriteBuff8(data.size(), second);
        benchmark::DoNotOptimize(b.nand->SM_ProgData_GetResult());
        second = !second;
        ++pages;
    }
    b.nand->SM_ResetSwitchMask();
    b.report(st, t0, pages);
}
BENCHMARK(ProgramEngine);

void VerifyEngine(benchmark::State& st) {
    Bench b(sim::FpgaConfig::accelerated());
    auto data = pageData(b.image, 0);
    for (unsigned s = 0; s < 4; ++s) b.prog->die(s).programPage(0, 0, data.data());
    b.nand->SM_SetSwitchMask(2, 1);
    b.nand->SM_Clear();
    const std::uint64_t t0 = b.prog->clock().ns();
    std::uint64_t pages = 0;
    bool second = false;
    for (auto _ : st) {
        unsigned long a[5];
        Bench::engineAddress(0, a);
        b.nand->CopyData2BRAM(data.data(), second, data.size());
        b.nand->SM_SetNandAddr(a, second);
        b.nand->SM_DataCompareBuff8(data.size(), second, true);
        benchmark::DoNotOptimize(b.nand->SM_VerData_GetResult());
        second = !second;
        ++pages;
    }
    b.nand->SM_ResetSwitchMask();
    b.report(st, t0, pages);
}
BENCHMARK(VerifyEngine);

// Hyper-Feed: pages streamed from the image into page RAM one page ahead, programmed from there.
void ProgramHyperFeed(benchmark::State& st) {
    Bench b(sim::FpgaConfig::hyperFeed());
    std::uint64_t a = 1, pos = 0, c = 0;
    b.host->MassStorageCtrl(3, &a, &pos, &c);
    b.nand->SD_MassStorageWaitDone();
    b.nand->HF_MassStorageSetAddrWrapMode(1);
    b.nand->HF_MassStorageSetBRAMAddr(8192);
    b.nand->SM_SetSwitchMask(2, 0);
    b.nand->SM_Clear();
    std::uint64_t fill = 8192, required = 0, read = 0, pages = 0;
    bool half = false;
    const std::uint64_t t0 = b.prog->clock().ns();
    for (auto _ : st) {
        if (pages % (kPages * 64) == 0 && pages) {
            st.PauseTiming();  // the image is shorter than the device: seek back to its start
            b.nand->SD_MassStorageWaitDone();
            a = 1;
            pos = 0;
            b.host->MassStorageCtrl(3, &a, &pos, &c);
            b.nand->HF_MassStorageSetBRAMAddr(8192);
            fill = 8192;
            required = read = 0;
            st.ResumeTiming();
        }
        required += kPageBytes + kPageBytes;  // this page and the next one ahead
        if (fill < required) {
            const unsigned n = static_cast<unsigned>((required - fill + 511) / 512);
            b.nand->SD_MassStorageWaitDone();
            b.nand->SD_MassStorageLoad(static_cast<int>(n));
            fill += 512u * n;
        }
        required -= kPageBytes;
        unsigned long addr[5];
        Bench::engineAddress(b.nextRow(st), addr);
        b.nand->SM_SetNandAddr(addr, half);
        b.nand->SD_MassStorageWaitDone();
        b.nand->HF_StartOp(AlgorithmTypes::PROGRAM, kPageBytes, static_cast<unsigned long>(read), true, false, half);
        benchmark::DoNotOptimize(b.nand->SM_VerData_GetResult());
        read += kPageBytes;
        half = !half;
        ++pages;
    }
    b.nand->SM_ResetSwitchMask();
    b.report(st, t0, pages);
}
BENCHMARK(ProgramHyperFeed);

}  // namespace

BENCHMARK_MAIN();
