// The spare-area codes of the relocation table page per scheme (IDs 108, 201, 230, 233, 248,
// 286) on both buses, byte-exact per socket; the on-chip ECC answers of 230 and 233; 248's
// boot-ROM parity and its scratch page; 286's block-4015 report.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <functional>
#include <string>
#include <vector>

#include "bbm/codes/Hamming.h"
#include "bbm/remap/BBMgr_Monahans.h"
#include "tests/bbm/remap/reloc_expect.h"
#include "tests/support/SchemeBench.h"

namespace {

using namespace reloctest;
using bench::SchemeUnit;

// The reserved count is forced to 16, the count TableOf builds with, while emplace lets a case
// switch Spare area to 0.
Settings Mon(Settings more = {}) {
    more["MON: Number of Reserved blocks"] = 16;
    more.emplace("Spare area", 1);
    return more;
}

// One list per socket. Socket 0 loses the top block as well, so its first replacement is 1022
// instead of 1023.
const bench::SocketLists kBad = {{5, 1023}, {}, {7}, {1000, 1001}};

// Socket s's expected table page in bus-buffer order, before the scheme's spare code: the table
// of the Part's format, then the image page's bytes.
Bytes Base(const SchemeUnit::PageData& common, const Bytes& table, bool wide) {
    Bytes page = common.bytes[0];
    // Only the table needs swapping, since the image page already lies in bus-buffer order. The
    // copy overwrites just the front of the page.
    const Bytes t = wide ? Swapped(table) : table;
    std::copy(t.begin(), t.end(), page.begin());
    return page;
}

// Replacements are dealt from the top block down: on socket 3 block 1000 gets 1023 and block 1001
// gets 1022. On socket 0 the bad top block 1023 gets 0xFFFF instead of a replacement.
Bytes TableOf(unsigned dut) {
    switch (dut) {
        case 0: return Table8({{5, 1022}, {1023, 0xFFFF}}, 16);
        case 2: return Table8({{7, 1023}}, 16);
        case 3: return Table8({{1000, 1023}, {1001, 1022}}, 16);
        default: return Table8({}, 16);
    }
}

constexpr std::uint32_t kMain = 2048;

// The six code bytes of chunk j at spare 40 + 6j: pairs exchanged in a 16-bit buffer unless
// inOrder.
void PutSix(Bytes& page, unsigned j, const std::uint8_t* ecc, bool wide, bool inOrder) {
    // Chunk 3 ends at spare 63, the last byte. In a swapped 16-bit buffer k ^ 1 puts ecc[0] of
    // chunk 0 at spare 41 and ecc[1] at 40.
    for (unsigned k = 0; k < 6; ++k) page[kMain + 40 + 6 * j + (wide && !inOrder ? k ^ 1u : k)] = ecc[k];
}

using Expect = std::function<void(Bytes& page, bool wide)>;

// Must run after the table is in the page, because the codes cover the table bytes too.
const Expect kSixByte = [](Bytes& page, bool wide) {
    std::uint8_t ecc[6];
    for (unsigned j = 0; j < 4; ++j) {
        codes::ECC_Monahans_6BYTE(page.data() + 512 * j, ecc, wide ? 2 : 1);
        PutSix(page, j, ecc, wide, false);
    }
};
// inOrder is captured by value, so the returned function stays usable after this call. It matters
// just on the 16-bit bus; in an 8-bit buffer both forms give the same bytes.
Expect Atmel(bool inOrder) {
    return [inOrder](Bytes& page, bool wide) {
        std::uint8_t ecc[6];
        for (unsigned j = 0; j < 4; ++j) {
            codes::ECC_Monahans_2_3BByte(page.data() + 512 * j, ecc);
            PutSix(page, j, ecc, wide, inOrder);
        }
    };
}
// Bytes 8-15 of each 16-byte spare group are expected erased, whatever the image page held there.
const Expect kErasedFields = [](Bytes& page, bool) {
    for (unsigned j = 0; j < 4; ++j)
        for (unsigned k = 8; k < 16; ++k) page[kMain + 16 * j + k] = 0xFF;
};
const Expect kNothing = [](Bytes&, bool) {};
// 248: the parity of the device-order page, reversed at 32-61, as the device sees it.
const Expect kBch = [](Bytes& page, bool wide) {
    // The parity is computed on device order and then placed by buffer position: parity[29] goes
    // to spare 32 on 8 bits and to 33 on 16. Since 30 is even, n ^ 1 stays within 32-61.
    const Bytes device = wide ? Swapped(page) : page;
    std::uint8_t parity[30];
    codes::CalBootRomEcc(device.data(), parity);
    for (unsigned n = 0; n < 30; ++n) page[kMain + 32 + (wide ? n ^ 1u : n)] = parity[29 - n];
};

struct Case {
    const char* name;
    std::uint32_t id;
    Settings settings;
    Expect expect;
};

TEST(MonahansSpare, EachVariantsTablePageIsByteExactPerSocket) {
    // For 233, a count of 0xFFFFFFFF acts as -1 and, like 0, leaves the code fields of the table
    // page erased. The default gives the same codes as a count of 1.
    const Case cases[] = {
        {"108", 108, Mon(), kSixByte},
        {"108NoSpareArea", 108, Mon({{"Spare area", 0}}), kNothing},
        {"286", 286, Mon(), kSixByte},
        {"201", 201, Mon(), Atmel(false)},
        {"201Swap", 201, Mon({{"ECC Byte Swap Enable", 1}}), Atmel(true)},
        {"230", 230, Mon(), kErasedFields},
        {"230NoSpareArea", 230, Mon({{"Spare area", 0}}), kNothing},
        {"233Default", 233, Mon(), kSixByte},
        {"233One", 233, Mon({{"OMAP ECC Block Cnt", 1}}), kSixByte},
        {"233Zero", 233, Mon({{"OMAP ECC Block Cnt", 0}}), kErasedFields},
        {"233Negative", 233, Mon({{"OMAP ECC Block Cnt", 0xFFFFFFFFu}}), kErasedFields},
        {"248", 248, Mon(), kBch},
        {"248NoSpareArea", 248, Mon({{"Spare area", 0}}), kNothing},
    };
    for (const Case& c : cases)
        for (bool wide : {false, true}) {
            SCOPED_TRACE(std::string(c.name) + (wide ? " 16-bit" : " 8-bit"));
            SchemeUnit u(c.id, Large(1024, wide ? 16 : 8), c.settings);
            ASSERT_FALSE(u.powerUp(kBad));
            // The image page as the base hands it out (page 0 of block 1 has the same shape).
            SchemeUnit::PageData image;
            {
                std::vector<std::uint8_t> buf;
                ImagePageInfo ipi = u.harness().window(0, 4, buf);
                std::uint8_t* dst = nullptr;
                u->PageDataGetRead(0, 1, dst, ipi);
                image.bytes[0] = Bytes(dst, dst + u.geometry().pageBytes());
            }
            const SchemeUnit::PageData p = u.pageData(0, 1);
            ASSERT_EQ(p.mode, BadBlockMgr::DATA_PER_DUT);
            for (unsigned dut = 0; dut < 4; ++dut) {
                // A fresh page is built for each socket, because expect edits it in place.
                Bytes want = Base(image, TableOf(dut), wide);
                c.expect(want, wide);
                EXPECT_EQ(p.bytes[dut], want) << "DUT " << dut << " first difference at " << (std::mismatch(want.begin(), want.end(), p.bytes[dut].begin()).first - want.begin());
            }
        }
}

// kBch pins where the parity bytes lie; this test hands the finished page, turned back to device
// order, to the codeword check.
TEST(MonahansSpare, BchParityMakesACodewordOnBothBuses) {
    for (bool wide : {false, true}) {
        SCOPED_TRACE(wide);
        SchemeUnit u(248, Large(1024, wide ? 16 : 8), Mon());
        ASSERT_FALSE(u.powerUp(kBad));
        const SchemeUnit::PageData p = u.pageData(0, 1);
        for (unsigned dut = 0; dut < 4; ++dut) {
            const Bytes device = wide ? Swapped(p.bytes[dut]) : p.bytes[dut];
            EXPECT_TRUE(BootRomCodeword(device, kMain)) << "DUT " << dut;
        }
    }
}

TEST(MonahansSpare, SixteenBitBchScratchPageIsChecked) {
    SchemeUnit u(248, Large(1024, 16), Mon());
    ASSERT_FALSE(u.powerUp(kBad));
    // The failure is set for the very next allocation, so this has to come after powerUp; any
    // allocation made there would otherwise take the failure.
    u.host().config().mallocFailCalls.insert(u.host().mallocCalls() + 1);
    const host::HostThrow t = bench::Caught([&] { u.pageData(0, 1); });
    EXPECT_EQ(t.code, 553u);
    EXPECT_EQ(t.msg, "No Enough memory allocated\n");
}

// The answer is a mask with one bit per socket, so 0xF means all four. For 233 the blocks below
// the count answer 0: the default covers block 0 but not 1, and 8 covers block 1 but not 9. A 0xF
// for block 0 goes with the erased fields expected above.
TEST(MonahansSpare, OnChipEccAnswers) {
    struct Case {
        const char* name;
        std::uint32_t id;
        Settings settings;
        std::uint8_t block0, block1, block9;
    };
    const Case cases[] = {
        {"108", 108, Mon(), 0, 0, 0},
        {"230", 230, Mon(), 0xF, 0xF, 0xF},
        {"233Default", 233, Mon(), 0, 0xF, 0xF},
        {"233Eight", 233, Mon({{"OMAP ECC Block Cnt", 8}}), 0, 0, 0xF},
        {"233Zero", 233, Mon({{"OMAP ECC Block Cnt", 0}}), 0xF, 0xF, 0xF},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SchemeUnit u(c.id, Large(), c.settings);
        EXPECT_EQ(u->QueryExpOnChipECCState(0), c.block0);
        EXPECT_EQ(u->QueryExpOnChipECCState(1), c.block1);
        EXPECT_EQ(u->QueryExpOnChipECCState(9), c.block9);
    }
}

TEST(MonahansSpare, AtmelSwapSettingAndReservedCountPreset) {
    {
        SchemeUnit u(201, Large(), Mon({{"ECC Byte Swap Enable", 7}}));
        // The setting is reduced to 0 or 1, so 7 is stored as 1. The cast relies on ID 201
        // building this class.
        EXPECT_EQ(static_cast<BBMgr_Monahans_AtmelECC*>(u.get())->m_bEccByteSwap, 1);
    }
    {
        SchemeUnit u(201, Large(), Mon());
        EXPECT_EQ(static_cast<BBMgr_Monahans_AtmelECC*>(u.get())->m_bEccByteSwap, 0);
    }
    SchemeUnit u(286, Large(), Mon());
    EXPECT_EQ(static_cast<BBMgr_Monahans*>(u.get())->m_dwReservedBlks, 16u) << "the setting, not 80";
    EXPECT_EQ(u->NumBlocksProgGet(), 4u);
}

// The answer decides what powerUp returns, but the tables are built either way. Socket index s is
// logged as Skt(4 - s), so index 1 reads Skt3 while its report mask is 0x02.
TEST(MonahansSpare, Block4015IsReportedOnceAndTheTableStillBuilt) {
    for (bool answer : {true, false}) {
        SCOPED_TRACE(answer);
        SchemeUnit u(286, Large(4096), Mon(), 0x0F, {host::FailRule::answerAt(1, answer)});
        EXPECT_EQ(u.powerUp({{}, {4015}, {}, {4015, 4016}}), !answer);
        std::vector<std::string> lines;
        for (const std::string& l : u.eventLog())
            if (l.find("Block 4015") != std::string::npos) lines.push_back(l);
        EXPECT_EQ(lines, (std::vector<std::string>{"Block 4015 is bad on Skt3 \n", "Block 4015 is bad on Skt1 \n"}));
        ASSERT_EQ(u.failReports().size(), 2u);
        EXPECT_EQ(u.failReports()[0].mask, 0x02);
        EXPECT_EQ(u.failReports()[1].mask, 0x08);
        const SchemeUnit::PageData p = u.pageData(0, 1);
        EXPECT_EQ(p.present, (std::array<bool, 4>{true, true, true, true}));
        EXPECT_EQ(Slice(p.bytes[1], 0, 8), Slice(Table8({{4015, 4095}}, 16), 0, 8));
        EXPECT_EQ(Slice(p.bytes[3], 0, 12), Slice(Table8({{4015, 4095}, {4016, 4094}}, 16), 0, 12));
    }
    SchemeUnit u(108, Large(4096), Mon());
    EXPECT_FALSE(u.powerUp({{}, {4015}, {}, {}}));
    EXPECT_TRUE(u.failReports().empty()) << "only 286 checks the block";
}

}  // namespace
