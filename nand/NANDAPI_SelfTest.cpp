// NANDHardwareAPI: FPGA self tests, run once per Initialize on FPGAs with the engine.
//
// The register test writes changing 16-bit patterns through seven registers that have no effect
// on the sockets and reads them back; it restores them before reporting. The block-RAM test
// fills the engine's page buffers and address sets (the page RAM on Hyper-Feed FPGAs) with
// counting and pattern data, reads them back and leaves them cleared.
#include <cstdio>
#include <cstring>
#include <memory>
#include <new>

#include "framework/LM_Phapi.h"
#include "nand/NANDAPI.h"
#include "platform/ose/ose.h"

namespace {
const char* const kFile = "NANDAPI_SelfTest.cpp";

// Advanced by one per round and kept from one test to the next, so successive tests use
// different patterns.
std::uint16_t g_regPatterns[11] = {0x1234, 0x0000, 0xFFFF, 0x5555, 0xAA55, 0x55AA,
                                   0x00FF, 0xFF00, 0xABCD, 0xDEAD, 0xBEEF};

const std::uint32_t kBramPattern[8] = {0x12345678u, 0x00000000u, 0xFFFFFFFFu, 0x55555555u,
                                       0xAAAAAAAAu, 0x55AA55AAu, 0x00FF00FFu, 0xFF00FF00u};

constexpr unsigned kPageBufferWords = 2048;
constexpr unsigned kHFPageRamWords = 4608;
constexpr unsigned kAddrSetWords = 16;

char g_throwText[64];

bool sameWords(plat::addr_t window, const std::uint32_t* expected, unsigned words,
               std::uint32_t* scratch) {
    plat::rdBlock32(window, scratch, words);
    return std::memcmp(scratch, expected, words * 4u) == 0;
}
}  // namespace

void NANDHardwareAPI::FPGARegisterTest() {
    dbgprintf("FPGARegisterTest\n");
    const plat::Reg16 regs[7] = {m_pCompareData, m_pSktAddr[0],   m_pSktAddr[1], m_pSktAddr[2],
                                 m_pSktAddr[3],  m_pDataOverride, m_pWiring9};
    static const int codes[7] = {1, 2, 3, 4, 5, 6, 7};
    std::uint16_t saved[7];
    for (int r = 0; r < 7; ++r) saved[r] = regs[r].get();

    int failure = 0;
    for (int round = 0; round < 1000; ++round) {
        for (int k = 0; k < 4; ++k) {
            for (int r = 0; r < 7; ++r) regs[r].set(g_regPatterns[k + r]);
            for (int r = 0; r < 7; ++r) {
                // Register 9 holds only 8 bits that matter.
                const std::uint16_t mask = r == 6 ? 0x00FF : 0xFFFF;
                if ((regs[r].get() & mask) != (g_regPatterns[k + r] & mask)) failure = codes[r];
            }
        }
        for (std::uint16_t& w : g_regPatterns) w = static_cast<std::uint16_t>(w + 1);
    }

    for (int r = 0; r < 7; ++r) regs[r].set(saved[r]);
    if (failure != 0) {
        std::snprintf(g_throwText, sizeof g_throwText, "FPGARegisterTest failed - code %d\n",
                      failure);
        ExceptionThrow(EXC_ASSERT, __LINE__, kFile, g_throwText);
    }
    FPGATest_BRAM();
}

void NANDHardwareAPI::FPGATest_BRAM() {
    dbgprintf("FPGATest_BRAM\n");
    const bool hf = IsHFFPGA();
    const bool second = !hf && m_FPGARevision >= 4;
    const unsigned patternWords = hf ? kHFPageRamWords : 2 * kPageBufferWords;
    const unsigned mainWords = hf ? kHFPageRamWords : kPageBufferWords;

    auto* pattern = static_cast<std::uint32_t*>(m_flashapi_p->Malloc(patternWords * 4u));
    if (pattern == nullptr)
        ExceptionThrow(EXC_NO_MEMORY, __LINE__, kFile, "FPGATest_BRAM: no memory for the pattern");
    for (unsigned n = 0; n < patternWords; ++n) pattern[n] = kBramPattern[n % 8];

    // Working buffers of the test itself come from the runtime heap.
    std::unique_ptr<std::uint32_t[]> expected(new (std::nothrow) std::uint32_t[kHFPageRamWords]);
    std::unique_ptr<std::uint32_t[]> readBack(new (std::nothrow) std::uint32_t[kHFPageRamWords]);
    if (!expected || !readBack) {
        m_flashapi_p->Free(pattern);
        ExceptionThrow(EXC_NO_MEMORY, __LINE__, kFile, "FPGATest_BRAM: no memory for the pattern");
    }

    int failure = 0;
    for (std::uint32_t i = 0; i < 1000 && failure == 0; ++i) {
        for (std::uint32_t n = 0; n < mainWords; ++n) expected[n] = n * i;
        plat::wrBlock32(m_FPGA_BRAM_p, expected.get(), mainWords);
        if (hf) {
            if (!sameWords(m_FPGA_BRAM_p, expected.get(), mainWords, readBack.get())) failure = 2;
            continue;
        }
        if (second) {
            // The second buffer gets the next round's values, so the two never hold the same.
            for (std::uint32_t n = 0; n < kPageBufferWords; ++n) readBack[n] = n * (i + 1);
            plat::wrBlock32(m_FPGA_BRAM2_p, readBack.get(), kPageBufferWords);
        }
        if (!sameWords(m_FPGA_BRAM_p, expected.get(), kPageBufferWords, readBack.get())) {
            failure = 1;
        } else if (second) {
            for (std::uint32_t n = 0; n < kPageBufferWords; ++n) expected[n] = n * (i + 1);
            if (!sameWords(m_FPGA_BRAM2_p, expected.get(), kPageBufferWords, readBack.get()))
                failure = 2;
        }
    }

    for (int round = 0; round < 100 && failure == 0; ++round) {
        if (hf) {
            plat::wrBlock32(m_FPGA_BRAM_p, pattern, kHFPageRamWords);
            if (!sameWords(m_FPGA_BRAM_p, pattern, kHFPageRamWords, readBack.get())) failure = 3;
        } else {
            plat::wrBlock32(m_FPGA_BRAM_p, pattern, kPageBufferWords);
            plat::wrBlock32(m_FPGA_ADDRSET_p, pattern, kAddrSetWords);
            if (second)
                plat::wrBlock32(m_FPGA_BRAM2_p, pattern + kPageBufferWords, kPageBufferWords);
            if (!sameWords(m_FPGA_BRAM_p, pattern, kPageBufferWords, readBack.get()))
                failure = 50;
            else if (!sameWords(m_FPGA_ADDRSET_p, pattern, kAddrSetWords, readBack.get()))
                failure = 51;
            else if (second && !sameWords(m_FPGA_BRAM2_p, pattern + kPageBufferWords,
                                          kPageBufferWords, readBack.get()))
                failure = 52;
        }
        for (unsigned n = 0; n < 2 * kPageBufferWords; ++n)
            pattern[n] += static_cast<std::uint32_t>(rt::rand());
    }

    std::memset(expected.get(), 0, kHFPageRamWords * 4u);
    plat::wrBlock32(m_FPGA_BRAM_p, expected.get(), mainWords);
    plat::wrBlock32(m_FPGA_ADDRSET_p, expected.get(), kAddrSetWords);
    if (second) plat::wrBlock32(m_FPGA_BRAM2_p, expected.get(), kPageBufferWords);
    m_flashapi_p->Free(pattern);

    if (failure != 0) {
        std::snprintf(g_throwText, sizeof g_throwText, "Reset to solve: BRAM failed - code %d",
                      failure);
        ExceptionThrow(EXC_ASSERT, __LINE__, kFile, g_throwText);
    }
}
