// "Mixed style Multiple Partition" (ID 156): style, NO PADDING and maxBB from the Attribute, the
// four styles' placement, data-file blocks behind a NO PADDING partition, the map-partition table
// pages (sectors, RS parity, signature, version), the block-0 exchange while programming, the
// read-back with its signature and parity checks, and a four-socket run read back.
#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <string>
#include <vector>

#include "bbm/codes/Rs10.h"
#include "tests/support/SchemeBench.h"

namespace {

using bench::Caught;
using bench::SchemeUnit;
using Settings = std::map<std::string, std::uint32_t>;
using Bytes = std::vector<std::uint8_t>;

constexpr std::uint32_t kMixed = 156;
// The tests treat this page as four units of 528 bytes, each 512 data bytes followed by 16 spare
// bytes. Byte 1040, for example, is 528 + 512, the first spare byte of unit 1.
constexpr std::size_t kPage = 2112;

// attribute: bits 0-6 the style, bit 7 NO PADDING; a value below 0x100 leaves maxBB to the
// style's rule (upper half 0xFFFF).
struct Part {
    std::uint32_t start, end, length, attribute;
};

// Keys count the partitions from 1, while the event log counts them from 0. A short attribute such
// as 0x81 is passed on as 0xFFFF0081; 0x00050082 goes through unchanged and carries maxBB 5, NO
// PADDING and style 2.
Settings Mixed(const std::vector<Part>& parts) {
    Settings s;
    for (std::size_t n = 0; n < parts.size(); ++n) {
        const std::string base = "QMP Partition " + std::to_string(n + 1) + " ";
        s[base + "Start"] = parts[n].start;
        s[base + "End"] = parts[n].end;
        s[base + "Length"] = parts[n].length;
        const std::uint32_t a = parts[n].attribute;
        s[base + "Attribute"] = a < 0x100 ? a | 0xFFFF0000u : a;
    }
    return s;
}

// The expected parity comes from the project's own encoder, so these tests pin down which bytes
// are covered and where the parity lies, not the Reed-Solomon arithmetic itself.
Bytes Rs(const std::uint8_t* d) {
    Bytes e(10);
    codes::Compute512_ReedSolomon(d, e.data());
    return e;
}

Bytes Sub(const Bytes& b, std::size_t at, std::size_t n) { return Bytes(b.begin() + at, b.begin() + at + n); }

TEST(MixedStyle, Registration) {
    EXPECT_TRUE(bench::Registered(kMixed, "Mixed style Multiple Partition", "..\\BBMgr_MixedStyleMPF"));
}

TEST(MixedStyle, AttributeGivesStyleNoPaddingAndMaxBB) {
    SchemeUnit u(kMixed, bench::LargePage(), Mixed({{0, 99, 50, 0x00050082}, {100, 1023, 900, 0xFFFFFFFF}}));
    // Partition 0 spans 100 device blocks but, with NO PADDING, fills just its Length of 50 in the
    // data file, so partition 1 starts at file block 50. Partition 1's maxBB follows from 1023 -
    // 100 - 900 + 1 = 24.
    EXPECT_TRUE(u.harness().eventLogContains(
        "Partition#0: start = 0x0, end = 0x63, length = 0x32, (datafile start = #0) NO PADDING style = "
        "0x2, maxBB = #5 [IN BLOCK]\n"));
    // Attribute low byte 0xFF: style 1; upper half 0xFFFF: End - Start - Length + 1.
    EXPECT_TRUE(u.harness().eventLogContains(
        "Partition#1: start = 0x64, end = 0x3FF, length = 0x384, (datafile start = #50) style = 0x1, "
        "maxBB = #24 [IN BLOCK]\n"));
    EXPECT_EQ(u->BB_QueryStyle(), BBMARK_TABLE);
    // maxBB 5 in partition 0: six bad blocks fail DUT 3 with operation 7.
    u.powerUp({{}, {}, {}, {1, 2, 3, 4, 5, 6}});
    EXPECT_TRUE(u.harness().eventLogContains(
        "There are too many bad blocks(6) in partition#0 on DUT3, only #5 BB allowed\n"));
    ASSERT_EQ(u.failReports().size(), 1u);
    EXPECT_EQ(u.failReports()[0].op, AlgorithmTypes::BBSTYLE);
    // Bit n of the mask stands for the socket at index n of the power-up lists: index 3 gives 1 <<
    // 3 = 0x08.
    EXPECT_EQ(u.failReports()[0].mask, 0x08);
}

// An End equal to the block count would address a block past the device.
TEST(MixedStyle, EndAtTheBlockCountIsRefused) {
    // The device has 1024 blocks numbered 0 to 1023, so the two values sit on either side of the
    // limit. The refusal comes while the scheme is being set up, before any power-up.
    for (std::uint32_t end : {1023u, 1024u}) {
        const host::HostThrow t =
            Caught([&] { SchemeUnit u(kMixed, bench::LargePage(), Mixed({{0, end, 900, 0x01}})); });
        if (end == 1023) {
            EXPECT_EQ(t.code, 0u) << t.msg;
            continue;
        }
        EXPECT_EQ(t.code, 553u);
        EXPECT_EQ(t.msg, "Partition End Address exceeds device size.");
    }
}

TEST(MixedStyle, DataFileBlocksBehindANoPaddingPartition) {
    // Partition 0 leaves 50 blocks out of the file; partition 1 (skip) starts at file block 50,
    // partition 2 (top 40 blocks of 200-299, skipped down) at file block 150.
    SchemeUnit u(kMixed, bench::LargePage(), Mixed({{0, 99, 50, 0x81}, {100, 199, 60, 0x01}, {200, 299, 40, 0x02}}));
    u.powerUp({{}, {120}, {299}, {}});
    struct Case {
        std::uint32_t file, device;
    };
    // Behind partition 0 the file runs 50 blocks behind the device: file 50 is device 100 and file
    // 109 is device 159. Partition 2 starts at file 150 and its data are the top 40 blocks, so
    // file 210 to 249 are device 260 to 299.
    for (const Case c : {Case{0, 0}, Case{49, 49}, Case{50, 100}, Case{109, 159}, Case{210, 260}, Case{249, 299}}) {
        EXPECT_TRUE(u.host().BlockEnableGet(BLOCK_LIST_PROGRAM, c.file)) << c.file;
        EXPECT_EQ(u.translate(c.file)[0], c.device) << c.file;
    }
    // DUT 1 skips 120 upward, DUT 2 skips its bad End downward.
    EXPECT_EQ(u.translate(70)[1], 121u);
    // With 299 bad, all 40 data blocks of partition 2 move down by one: file 249 goes from 299 to
    // 298, and file 210 from 260 to 259, below the range used on a socket without bad blocks.
    EXPECT_EQ(u.translate(249)[2], 298u);
    EXPECT_EQ(u.translate(210)[2], 259u);
    // The padding of partition 2 and the blocks past the data are no partition's.
    for (std::uint32_t file : {110u, 209u, 250u})
        EXPECT_FALSE(u.host().BlockEnableGet(BLOCK_LIST_PROGRAM, file)) << file;
    // File 110 lies just past partition 1's 60 data blocks (file 50 to 109). Asking for its
    // address ends the operation instead of returning some block.
    EXPECT_EQ(Caught([&] { u.translate(110); }).code, 40u);
}

TEST(MixedStyle, TablePageOnFourThousandBlocks) {
    SchemeUnit u(kMixed, bench::LargePage(4096), Mixed({{0, 4091, 3900, 0x01}, {4092, 4095, 4, 0x03}}));
    EXPECT_EQ(u->BB_TableGetNumPages(), 4);
    u.powerUp({{}, {5, 2049}, {4093}, {}});
    for (std::uint32_t blk : {4092u, 4095u}) {
        const Bytes image = u.host().config().image.bytes(std::uint64_t{blk} * 2 * kPage, kPage);
        const SchemeUnit::PageData d = u.pageData(blk, 0);
        ASSERT_EQ(d.mode, BadBlockMgr::DATA_PER_DUT);
        for (unsigned s = 0; s < 4; ++s) {
            // The expected page starts from the image, because spare bytes the table does not use
            // keep the image's content. Only the data areas, signature, version byte and parity
            // are replaced.
            Bytes want = image;
            for (std::size_t i = 0; i < 4; ++i) std::memset(&want[528 * i], 0xFF, 512);
            std::memcpy(&want[514], blk == 4095 ? "Bbt0" : "1tbB", 4);
            want[1040] = 1;
            if (s == 1) {
                // Each block has two bits, 11 for good and 00 for bad, four blocks to a byte from
                // the low bits up. Block 5 is byte 1, pair 1, so 0xFF becomes 0xF3.
                want[1] = 0xF3;    // block 5
                // One sector's 512 bytes describe 2048 blocks, so block 2049 is pair 1 of the
                // first byte in sector 1, at page offset 528.
                want[528] = 0xF3;  // block 2049
            }
            // 4093 - 2048 = 2045, which is byte 511, pair 1 of sector 1.
            if (s == 2) want[528 + 511] = 0xF3;  // block 4093
            for (std::size_t i = 0; i < 4; ++i) {
                // The parity has to be computed after the bad-block bits are set. It fills the
                // last ten of the 16 spare bytes, and sectors 2 and 3 get it too although their
                // data stay 0xFF.
                const Bytes e = Rs(&want[528 * i]);
                std::copy(e.begin(), e.end(), want.begin() + static_cast<long>(528 * i + 518));
            }
            EXPECT_EQ(d.bytes[s], want) << blk << " DUT " << s;
        }
        // Past the table's pages the image passes.
        EXPECT_EQ(u.pageData(blk, 1).bytes[0],
                  u.host().config().image.bytes((std::uint64_t{blk} * 2 + 1) * kPage, kPage));
    }
    // A style-3 bad block is left out on its socket only.
    for (std::uint32_t page : {0u, 1u}) {
        const SchemeUnit::PageData bad = u.pageData(4093, page);
        EXPECT_FALSE(bad.present[2]) << page;
        EXPECT_TRUE(bad.present[0] && bad.present[1] && bad.present[3]) << page;
    }
    // Style 3 does not move a bad block's address, it just withholds the data there. Style 1 in
    // partition 0 does move, so block 5 goes to 6 on DUT 1.
    EXPECT_EQ(u.translate(4093)[2], 4093u);
    EXPECT_EQ(u.translate(5)[1], 6u);
    EXPECT_TRUE(u->BBMDisturbBlankCheck());
}

TEST(MixedStyle, BlockZeroAndTheMapBlockTradePlacesWhileProgramming) {
    SchemeUnit u(kMixed, bench::LargePage(), Mixed({{0, 999, 900, 0x01}, {1000, 1023, 4, 0x03}}));
    u.powerUp({{}, {}, {}, {}});
    struct Case {
        std::uint32_t op;
        bool exchanged;
    };
    for (const Case c : {Case{3, true}, Case{10, true}, Case{5, false}, Case{0, false}}) {
        // One powered-up scheme serves all four cases, so the exchange must follow the current
        // operation at each call and not be fixed at power-up.
        u.host().setCurOp(c.op);
        EXPECT_EQ(u.translate(0)[0], c.exchanged ? 1003u : 0u) << c.op;
        EXPECT_EQ(u.translate(1003)[0], c.exchanged ? 0u : 1003u) << c.op;
        const SchemeUnit::PageData zero = u.pageData(0, 0);
        // Address and data have to trade places together. If block 0 is sent to 1003, the last of
        // the four data blocks from 1000, the page served for block 0 must be the table, or the
        // table would land in the wrong block.
        EXPECT_EQ(Sub(zero.bytes[0], 514, 4) == Bytes({'1', 't', 'b', 'B'}), c.exchanged) << c.op;
        // Block 0's pages are served at the map block's place.
        const Bytes image0 = u.host().config().image.bytes(kPage, kPage);
        EXPECT_EQ(u.pageData(1003, 1).bytes[0] == image0, c.exchanged) << c.op;
    }
}

TEST(MixedStyle, ShortImageReadEndsTheOperation) {
    SchemeUnit u(kMixed, bench::LargePage(), Mixed({{0, 999, 900, 0x01}, {1000, 1023, 4, 0x03}}), 0x0F, {},
                 [](host::HarnessConfig& h) { h.host.imageShortCalls[1] = 100; });
    u.powerUp({{}, {}, {}, {}});
    // Operation 3 puts the exchange in force, so the request for block 0 builds a table page. That
    // page starts from image bytes, and a short read must stop the operation rather than yield a
    // page built on part of them.
    u.host().setCurOp(3);
    EXPECT_EQ(Caught([&] { u.pageData(0, 0); }).code, 40u);
}

TEST(MixedStyle, BlankCheckRuleIsEachObjectsOwn) {
    for (std::uint32_t attr : {0x01u, 0x03u, 0x00u, 0x02u}) {
        SchemeUnit u(kMixed, bench::LargePage(), Mixed({{0, 999, 900, 0x01}, {1000, 1023, 4, attr}}));
        EXPECT_EQ(u->BBMDisturbBlankCheck(), attr == 0x03 || attr == 0x00) << attr;
    }
}

std::vector<std::uint16_t> AsRead(const Bytes& page) { return std::vector<std::uint16_t>(page.begin(), page.end()); }

TEST(MixedStyle, ReadBackChecksSignatureAndParity) {
    std::array<Bytes, 4> tables;
    {
        // The writer lives in its own scope and is gone before a reader is built, so the readers
        // can learn the bad blocks only from the saved pages.
        SchemeUnit w(kMixed, bench::LargePage(4096), Mixed({{0, 3999, 3900, 0x01}, {4000, 4095, 4, 0x03}}));
        w.powerUp({{10}, {2050}, {}, {3}});
        for (unsigned s = 0; s < 4; ++s) tables[s] = w.pageData(4000, 0).bytes[s];
    }
    struct Case {
        const char* what;
        std::size_t at;  // byte of DUT 1's page changed; 0 none
        bool adopted;
    };
    // Byte 600 is in sector 1's data (528 to 1039), 520 in sector 0's parity (518 to 527) and 515
    // in the signature (514 to 517). Damage in sector 2 still refuses the table although 4096
    // blocks need two sectors; damage in sector 3 does not.
    const Case cases[] = {{"all whole", 0, true}, {"sector 1 data", 600, false}, {"sector 0 parity", 520, false},
                          {"signature", 515, false}, {"sector 2, blocks from 4096", 1100, false},
                          {"unused sector 3", 1700, true}};
    for (const Case& c : cases) {
        SchemeUnit u(kMixed, bench::LargePage(4096), Mixed({{0, 3999, 3900, 0x01}, {4000, 4095, 4, 0x03}}));
        int blk = 0, page = 0;
        // The query walks the map partition block by block from its Start: index 2 gives 4000 + 2.
        ASSERT_EQ(u->BB_TableQueryPage(2, blk, page), 1);
        EXPECT_EQ(blk, 4002);
        EXPECT_EQ(page, 0);
        u->BB_InitialHandleBBMark();
        std::array<Bytes, 4> pages = tables;
        // One flipped bit on one socket is enough: the damage is not corrected, and the table is
        // refused for the whole gang although the other three pages are intact.
        if (c.at != 0) pages[1][c.at] ^= 0x10;
        std::array<std::vector<std::uint16_t>, 4> words;
        std::uint16_t* p[4];
        for (unsigned s = 0; s < 4; ++s) {
            words[s] = AsRead(pages[s]);
            p[s] = words[s].data();
        }
        // The answer is 1 for a damaged page as well. The verdict comes later, from
        // BB_GetBadBlockInfo.
        EXPECT_EQ(u->BB_TableAnalyzeResult(0, p), 1) << c.what;
        Bytes table(4096, 0xAA);
        ASSERT_EQ(u->BB_GetBadBlockInfo(table.data()), c.adopted ? 1 : 0) << c.what;
        if (!c.adopted) continue;
        // The delivered table has one byte per block, with bit n for socket n. The 0xAA fill above
        // shows up any entry the scheme leaves unwritten.
        Bytes want(4096, 0);
        want[10] = 0x01;
        want[2050] = 0x02;
        want[3] = 0x08;
        EXPECT_EQ(table, want) << c.what;
    }
}

TEST(MixedStyle, FourSocketsProgramTheirTablesAndAdoptThemAgain) {
    bench::SchemeJob job;
    job.schemeId = kMixed;
    job.geometry = bench::LargePage();
    job.bad = {{7}, {}, {1001}, {500}};
    job.settings = Mixed({{0, 999, 900, 0x01}, {1000, 1023, 4, 0x03}});
    job.failRules = {host::FailRule::keepSockets(AlgorithmTypes::READ)};
    bench::SchemeBench b(job);
    ASSERT_EQ(b.run().rc, 0u) << b.harness().last();
    EXPECT_EQ(b.holds(0, 8), 7);
    EXPECT_EQ(b.holds(3, 501), 500);
    EXPECT_EQ(b.holds(1, 0), 0);
    for (unsigned s = 0; s < 4; ++s) {
        // Block 1001 is bad on DUT 2, so its copy is checked in block 1000 instead.
        const Bytes t = b.page(s, s == 2 ? 1000 : 1001, 0);
        EXPECT_EQ(Sub(t, 514, 4), Bytes({'1', 't', 'b', 'B'})) << s;
        EXPECT_EQ(Sub(t, 518, 10), Rs(t.data())) << s;
    }
    // Block 7 is byte 1, pair 3 (0x3F); block 500 is byte 125, pair 0 (0xFC); block 1001 is byte
    // 250, pair 1 (0xF3).
    EXPECT_EQ(b.page(0, 1000, 0)[1], 0x3F);
    EXPECT_EQ(b.page(3, 1000, 0)[125], 0xFC);
    EXPECT_EQ(b.page(2, 1000, 0)[250], 0xF3);
    EXPECT_NE(b.holds(2, 1001), 1001);

    b.harness().host().config().values["bad block detection"] = 2;
    ASSERT_EQ(b.initialize().rc, 0u) << b.harness().last();
    ASSERT_EQ(b.powerUp().rc, 0u) << b.harness().last();
    // The bad blocks now come from the tables (no block of the map partition is mapped).
    auto at = [&](std::uint32_t blk) {
        std::uint32_t phys[4];
        b.scheme()->BlockNumTranslate(blk, phys);
        return std::array<std::uint32_t, 4>{phys[0], phys[1], phys[2], phys[3]};
    };
    EXPECT_EQ(at(7)[0], 8u);
    EXPECT_EQ(at(500)[3], 501u);
    EXPECT_EQ(at(500)[1], 500u);
    bool table = false;
    for (const std::string& l : b.debugLines())
        table = table || l.find("BB_TableQueryPage 3: block 1003 page 0") != std::string::npos;
    // The factory marks would give the same mapping, so the mapping alone proves little. The
    // logged query and the absence of the fallback message show that the tables were the source.
    EXPECT_TRUE(table);
    EXPECT_FALSE(b.eventLogContains("Use BBMARK_DEFAULT BB mark style As error met"));
}

}  // namespace
