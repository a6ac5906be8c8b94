// "Boot Rom" (ID 225): the reserved area from the RBA settings, both replacement orders, the
// program list, the always-present boot-ROM parity on both buses and the refusals.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "bbm/codes/BootRomBch.h"
#include "bbm/remap/BBMgr_BootRom.h"
#include "platform/ose/ose_sim.h"
#include "tests/bbm/remap/reloc_expect.h"
#include "tests/support/SchemeBench.h"

namespace {

using namespace reloctest;
using bench::SchemeUnit;

// The block count is written last, so it replaces a count already present in `more`. The map is
// taken by value and the caller's copy stays as it was.
Settings Rba(std::uint32_t R, Settings more = {}) {
    more["RBA area: Number of blocks"] = R;
    return more;
}

// An unchecked cast: the unit must have been built with ID 225.
BBMgr_BootRom* Boot(const SchemeUnit& u) { return static_cast<BBMgr_BootRom*>(u.get()); }

TEST(BootRom, AreaFromTheSettings) {
    struct Case {
        const char* name;
        Settings settings;
        std::uint32_t R, S, E;
        std::uint8_t topDown;
        std::uint32_t progBlocks;  // NumBlocksProgGet with a full image
    };
    // The start is 1004 unless set. A start of 900 with 50 blocks ends at 950, while 1000 with 50
    // is held at the device end, 1024. The number of blocks to program drops by the full count
    // regardless: 1024 - 50 = 974 in both. A missing direction or the value 1 means top-down; 0
    // and 2 both give 0.
    const Case cases[] = {
        {"countOnly", Rba(32), 32, 1004, 1024, 1, 992},
        {"start900", Rba(50, {{"RBA area: Start block", 900}}), 50, 900, 950, 1, 974},
        {"start1000", Rba(50, {{"RBA area: Start block", 1000}}), 50, 1000, 1024, 1, 974},
        {"upward", Rba(20, {{"Reserved block direction", 0}}), 20, 1004, 1024, 0, 1004},
        {"directionOne", Rba(20, {{"Reserved block direction", 1}}), 20, 1004, 1024, 1, 1004},
        {"directionTwo", Rba(20, {{"Reserved block direction", 2}}), 20, 1004, 1024, 0, 1004},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SchemeUnit u(225, Large(1024, 8, 1024), c.settings);
        EXPECT_EQ(Boot(u)->m_dwReservedBlks, c.R);
        EXPECT_EQ(Boot(u)->m_dwRBAStartBlk, c.S);
        EXPECT_EQ(Boot(u)->m_dwReservedEnd, c.E);
        EXPECT_EQ(Boot(u)->m_bReserveTopDown, c.topDown);
        EXPECT_EQ(u->NumBlocksProgGet(), c.progBlocks);
    }
}

TEST(BootRom, ConstructorDefaults) {
    // R = 2% of the device; Initialize needs the count, so look before it.
    const host::HostThrow t = bench::Caught([] { SchemeUnit u(225, Large(), {}); });
    EXPECT_EQ(t.msg, "Missed Special Feature 'RBA area: Number of blocks'");
    // Initialize replaces the count with 32 but leaves the start it was not given. That start
    // still shows the default count: 2% of 1024, rounded down, is 20, and 1024 - 20 = 1004.
    SchemeUnit u(225, Large(), Rba(32));
    EXPECT_EQ(Boot(u)->m_dwRBAStartBlk, 1004u) << "from the constructor's R of 20";
    EXPECT_EQ(Boot(u)->m_bBchEcc, 1);
}

TEST(BootRom, ProgramListLosesTheDeviceEndAndTheAreaInUse) {
    struct Case {
        const char* name;
        Settings settings;
        std::vector<std::pair<std::uint32_t, std::uint32_t>> disabled;  // [from, to)
    };
    // Two ranges are taken out: as many blocks as the count at the device end, and the area
    // itself. By default they overlap, so 992 to 1023 covers both. With the start at 900 they are
    // apart: 900 to 949 is the area and 974 to 1023 the last 50 blocks.
    const Case cases[] = {
        {"default", Rba(32), {{992, 1024}}},
        {"start900", Rba(50, {{"RBA area: Start block", 900}}), {{900, 950}, {974, 1024}}},
        {"upwardFrom1004", Rba(32, {{"Reserved block direction", 0}}), {{992, 1024}}},
        {"upwardFrom600", Rba(20, {{"Reserved block direction", 0}, {"RBA area: Start block", 600}}),
         {{600, 620}, {1004, 1024}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SchemeUnit u(225, Large(), c.settings);
        for (std::uint32_t blk = 0; blk < 1024; ++blk) {
            // A block is off if it lies in one of the ranges. The loop visits the whole device, so
            // a block disabled by mistake outside them is caught as well.
            bool off = false;
            for (const auto& [from, to] : c.disabled) off = off || (blk >= from && blk < to);
            ASSERT_EQ(u.host().BlockEnableGet(BLOCK_LIST_PROGRAM, blk), !off) << blk;
        }
    }
}

TEST(BootRom, ReplacementsInBothOrders) {
    struct Case {
        const char* name;
        Settings settings;
        bench::BlockList bad;
        // Runs parallel to `bad`: repl[j] is the replacement expected for bad[j], so both need the
        // same length. `entries` is what the table page shows, where a bad block inside the area
        // is paired with 0xFFFF.
        std::vector<std::uint32_t> repl;
        std::vector<std::pair<std::uint32_t, std::uint32_t>> entries;
    };
    // In upwardSkipsListed block 7 would take 1004, but that one is listed, so it gets 1005 and 9
    // gets 1006. Block 1004 still uses up 1007, although its table entry reads 0xFFFF. Downward
    // from 900 with 50 blocks the first candidate is 949, the last block of the area; without a
    // start it is 1023, which is bad in downwardDefault, so 5 gets 1022.
    const Case cases[] = {
        {"upward", Rba(20, {{"Reserved block direction", 0}}), {7, 1005}, {1004, 1006},
         {{7, 1004}, {1005, 0xFFFF}}},
        {"upwardSkipsListed", Rba(20, {{"Reserved block direction", 0}}), {7, 9, 1004}, {1005, 1006, 1007},
         {{7, 1005}, {9, 1006}, {1004, 0xFFFF}}},
        {"downwardFrom949", Rba(50, {{"RBA area: Start block", 900}}), {5, 920}, {949, 948},
         {{5, 949}, {920, 0xFFFF}}},
        {"downwardDefault", Rba(16), {5, 1023}, {1022, 1021}, {{5, 1022}, {1023, 0xFFFF}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SchemeUnit u(225, Large(), c.settings);
        // The list goes to the second socket, hence index 1 below. The first socket has no bad
        // blocks and must keep its nominal block numbers.
        ASSERT_FALSE(u.powerUp({{}, c.bad, {}, {}}));
        for (std::size_t j = 0; j < c.bad.size(); ++j) {
            EXPECT_EQ(u.translate(c.bad[j])[1], c.repl[j]) << c.bad[j];
            EXPECT_EQ(u.translate(c.bad[j])[0], c.bad[j]);
        }
        const std::uint32_t R = Boot(u)->m_dwReservedBlks;
        // The table is a 4-byte head and 4 bytes for each reserved block, so 20 blocks are
        // compared over 84 bytes, unused entries included.
        EXPECT_EQ(Slice(u.pageData(0, 1).bytes[1], 0, 4 + 4 * R), Table8(c.entries, R));
    }
}

TEST(BootRom, UpwardPastTheDeviceFailsTheSocket) {
    // 32 blocks up from 1004 run past block 1023: with 1004 .. 1023 bad the first user-area bad
    // block has no replacement on the device.
    bench::BlockList bad = {5};
    for (std::uint32_t b = 1004; b < 1024; ++b) bad.push_back(b);
    bench::Geometry g = Large();
    // Leaves room for the 21 blocks of the list (block 5 and 1004 to 1023).
    g.maxBad = 40;
    SchemeUnit u(225, g, Rba(32, {{"Reserved block direction", 0}}));
    // One failed socket does not make powerUp return true; the other three carry on.
    EXPECT_FALSE(u.powerUp({bad, {5}, {}, {}}));
    ASSERT_EQ(u.failReports().size(), 1u);
    EXPECT_EQ(u.failReports()[0].mask, 0x01);
    EXPECT_NE(std::find(u.eventLog().begin(), u.eventLog().end(),
                        "Reserved area runs past the device end: 21 bad blocks, on DUT4 \n"),
              u.eventLog().end());
    // The failed socket is not remapped, so block 5 stays 5 there. The second socket has the same
    // bad block but a good 1004 to put it on.
    EXPECT_EQ(u.translate(5)[0], 5u);
    EXPECT_EQ(u.translate(5)[1], 1004u);
    // The failed socket gets no data for the table page, while the others still do.
    EXPECT_FALSE(u.pageData(0, 1).present[0]);
    EXPECT_TRUE(u.pageData(0, 1).present[1]);
}

TEST(BootRom, ParityOnEveryTablePageOnBothBuses) {
    for (bool wide : {false, true})
        for (std::uint32_t spare : {0u, 1u}) {
            SCOPED_TRACE(std::to_string(wide) + " spare " + std::to_string(spare));
            SchemeUnit u(225, Large(1024, wide ? 16 : 8), Rba(16, {{"Spare area", spare}}));
            ASSERT_FALSE(u.powerUp({{5, 1023}, {}, {7}, {}}));
            const SchemeUnit::PageData p = u.pageData(0, 1);
            // Sockets 1 and 3 have no bad blocks, yet their table pages must carry parity as well.
            for (unsigned dut = 0; dut < 4; ++dut) {
                const Bytes& buf = p.bytes[dut];
                // Over the buffer as it stands; the 30 bytes reversed, pairs exchanged on 16 bits.
                std::uint8_t parity[30];
                codes::CalBootRomEcc(buf.data(), parity);
                // The parity sits 32 bytes into the spare area behind the 2048 main bytes, last
                // byte first. On 16 bits n ^ 1 swaps neighbours: n = 0 looks at offset 33 and n =
                // 1 at offset 32, for parity[29] and parity[28].
                for (unsigned n = 0; n < 30; ++n)
                    EXPECT_EQ(buf[2048 + 32 + (wide ? n ^ 1u : n)], parity[29 - n]) << "DUT " << dut << " n " << n;
                // The codeword check reads the bytes in their 8-bit order, which the exchanged
                // pairs of the 16-bit bus do not have.
                if (!wide) {
                    EXPECT_TRUE(BootRomCodeword(buf, 2048)) << "DUT " << dut;
                }
            }
            // After the 4-byte head come the pairs, low byte first: 05 00 FE 03 puts block 5 on
            // 0x3FE = 1022, since 1023 is bad, and FF 03 FF FF marks 1023 itself as having no
            // replacement. The 16-bit form is the same with the bytes of each word exchanged.
            EXPECT_EQ(coderef::ToHex(Slice(p.bytes[0], 0, 12)),
                      wide ? "52 4E 00 02 00 05 03 FE 03 FF FF FF" : "4E 52 02 00 05 00 FE 03 FF 03 FF FF");
        }
}

TEST(BootRom, RefusalsAndDebugLines) {
    // A null message means the settings must be accepted. The two table rows sit on either side of
    // the limit: 4 + 4 * 511 = 2048 bytes fills the main area exactly, and 512 blocks need 2052.
    // The count 1025 is one more than the device has.
    ExpectRefusals(225, "..\\BBMgr_BootRom", {
        {"overRange", Large(), Rba(1025), "the value of 'RBA area: Number of blocks' is over range!"},
        {"tableOverTheMainArea", Large(), Rba(512), "No Enough space for the BB table\n"},
        {"tableFillsTheMainArea", Large(), Rba(511), nullptr},
        {"smallPage", SmallPage(), Rba(16), "Only Large page devices supportted by this BBM now"},
        {"wide", Large(1024, 16), Rba(16), nullptr},
    });
    SchemeUnit u(225, Large(), Rba(16));
    ose_sim::clearDebug();
    ASSERT_FALSE(u.powerUp({{}, {3, 4}, {}, {}}));
    // The line has no line feed: the four run together.
    std::string text;
    for (const std::string& l : ose_sim::debugLines()) text += l;
    // Text without a line feed is still pending and not yet among the finished lines, so it has to
    // be added by hand. The expected counts 0, 2, 0, 0 follow the socket order.
    text += ose_sim::debugPending();
    EXPECT_NE(text.find("m_usBadBlkFound[skt] 0m_usBadBlkFound[skt] 2m_usBadBlkFound[skt] 0"
                        "m_usBadBlkFound[skt] 0"),
              std::string::npos)
        << text;
}

}  // namespace
