// "Multi-Partition w NFC an BBT" (ID 160): the table page in page 0 of every block of the last
// used partition with its NFC sector ECC, per socket, on both buses; no table for partition 1
// alone; bad blocks the map cannot hold; a short socket's unmapped block.
#include <gtest/gtest.h>

#include <cstring>

#include "bbm/codes/NfcRs9.h"
#include "tests/bbm/mpf/qmp_support.h"
#include "tests/support/SchemeBench.h"

namespace {

using bench::SchemeUnit;
using qmptest::Partitions;
using Bytes = std::vector<std::uint8_t>;

constexpr std::uint32_t kLinBbt = 160;

Bytes Sub(const Bytes& b, std::size_t at, std::size_t n) { return Bytes(b.begin() + at, b.begin() + at + n); }

// The second partition holds image blocks 900-999, and the blocks above 999 are its spares.
std::map<std::string, std::uint32_t> TwoParts(std::uint32_t blocks = 1024) {
    return Partitions({{0, 899, 880}, {900, blocks - 1, 100}});
}

// The 8-bit page: 0xFF, "Bbt0" 01 FF FF, the given map bytes, the sector's ECC.
Bytes Expected(std::initializer_list<std::pair<std::size_t, std::uint8_t>> map) {
    Bytes p(528, 0xFF);
    std::memcpy(&p[512], "Bbt0", 4);
    p[516] = 0x01;
    for (const auto& [at, v] : map) p[at] = v;
    // This comes last because the code covers the map, signature and version bytes set above. Its
    // nine bytes fill 519-527, the end of the page.
    codes::ECC_NfcRS_9BYTE(p.data(), &p[519]);
    return p;
}

TEST(NfcLinBbt, Registration) {
    EXPECT_TRUE(bench::Registered(kLinBbt, "Multi-Partition w NFC an BBT", "..\\BBMgr_NFC_GMPF_LinBBT"));
}

TEST(NfcLinBbt, BenchWritesEachSocketsPageInEveryBlockOfTheLastPartition) {
    bench::SchemeJob job;
    job.schemeId = kLinBbt;
    job.bad = {{}, {}, {5, 6}, {}};
    job.settings = TwoParts();
    bench::SchemeBench b(job);
    ASSERT_EQ(b.run().rc, 0u) << b.harness().last();
    const Bytes clean = Expected({});
    // Fixed bytes tie the encoder to a known result. Without them the page comparisons below would
    // check the encoder against itself.
    EXPECT_EQ(Sub(clean, 519, 9), Bytes({0xC8, 0x7C, 0xA1, 0xAC, 0xF5, 0xD9, 0x62, 0xB7, 0xEB}));
    // Blocks 5 and 6 are pairs 1 and 2 of map byte 1, so bits 2-5 clear and 0xFF becomes 0xC3.
    const Bytes dut2 = Expected({{1, 0xC3}});
    EXPECT_NE(Sub(dut2, 519, 9), Sub(clean, 519, 9));
    for (std::uint32_t blk = 900; blk < 1000; ++blk) {
        for (unsigned d = 0; d < 4; ++d) ASSERT_EQ(b.page(d, blk, 0), d == 2 ? dut2 : clean) << blk << " DUT " << d;
        // The table replaces page 0 alone; page 1 still carries the image.
        ASSERT_EQ(b.page(0, blk, 1), b.imagePage(blk, 1)) << blk;
    }
    EXPECT_EQ(b.page(0, 879, 0), b.imagePage(879, 0));
    EXPECT_TRUE(b.blockErased(0, 1000));  // outside the data
    for (std::uint32_t blk = 0; blk < 1024; ++blk)
        EXPECT_EQ(b.harness().host().BlockEnableGet(BLOCK_LIST_PROGRAM, blk), blk < 880 || (blk >= 900 && blk < 1000))
            << blk;
    // Blocks 5 and 6 are skipped, so image block 5 lands in block 7.
    EXPECT_EQ(b.holds(2, 7), 5);
}

TEST(NfcLinBbt, OnlyPartitionOneWritesNoTable) {
    // The second entry has no partition at all and must behave like a single partition.
    for (const auto& parts : {std::vector<qmptest::Part>{{0, 1023, 1000}}, std::vector<qmptest::Part>{}}) {
        SchemeUnit u(kLinBbt, bench::Geometry{}, Partitions(parts));
        u.powerUp({{}, {3}, {}, {}});
        for (std::uint32_t blk : {0u, 900u, 1023u}) {
            const SchemeUnit::PageData d = u.pageData(blk, 0);
            for (unsigned s = 0; s < 4; ++s)
                if (d.present[s]) {
                    EXPECT_NE(Sub(d.bytes[s], 512, 4), Bytes({'B', 'b', 't', '0'})) << blk << " " << s;
                }
        }
        EXPECT_EQ(u->FillBadBlocksWithZeros(), 1);
        // The 8-bit descriptor: spare bytes 0 and 53, the end at 54.
        const std::uint16_t* desc = u->GetSpecialBBmark();
        ASSERT_NE(desc, nullptr);
        EXPECT_EQ(Bytes({std::uint8_t(desc[0]), std::uint8_t(desc[1]), std::uint8_t(desc[53]), std::uint8_t(desc[54])}),
                  Bytes({3, 0, 3, 15}));
        EXPECT_TRUE(u->HasSpecialBBmark());
    }
}

TEST(NfcLinBbt, SixteenBitPageSwapsSignatureAndVersion) {
    bench::Geometry g;
    g.busWidth = 16;
    g.mainBytes = 256;
    g.spareBytes = 8;
    // 256 + 8 words give the same 528 bytes as the 8-bit page, so the byte offsets below still
    // apply.
    SchemeUnit u(kLinBbt, g, TwoParts());
    u.powerUp({{}, {}, {}, {}});
    const Bytes p = u.pageData(950, 0).bytes[0];
    ASSERT_EQ(p.size(), 528u);
    // The bytes of each word are swapped: "Bb" (42 62) becomes 62 42, "t0" becomes 30 74, and
    // version 01 FF becomes FF 01.
    EXPECT_EQ(Sub(p, 512, 7), Bytes({0x62, 0x42, 0x30, 0x74, 0xFF, 0x01, 0xFF}));
    Bytes ecc(9);
    // The code is taken over the bytes in their swapped order, as they lie in the page.
    codes::ECC_NfcRS_9BYTE(p.data(), ecc.data());
    EXPECT_EQ(Sub(p, 519, 9), ecc);
    // Its descriptor: words 0 and 5, the end at 6.
    const std::uint16_t* desc = u->GetSpecialBBmark();
    ASSERT_NE(desc, nullptr);
    EXPECT_EQ(Bytes({std::uint8_t(desc[0]), std::uint8_t(desc[5]), std::uint8_t(desc[6])}), Bytes({1, 1, 15}));
}

TEST(NfcLinBbt, BadBlockBeyondTheMapFailsItsSocket) {
    bench::Geometry g;
    g.blocks = g.imageBlocks = 4096;
    SchemeUnit u(kLinBbt, g, TwoParts(4096), 0x0F, {host::FailRule::keepSockets(AlgorithmTypes::READ)});
    // The 512 map bytes describe blocks 0-2047. Socket 0's bad block is the last that fits and
    // socket 1's 2048 the first that does not. Two such blocks on one socket still give a single
    // report.
    u.powerUp({{2047}, {2048, 3000}, {}, {}});
    ASSERT_EQ(u.failReports().size(), 1u);
    EXPECT_EQ(u.failReports()[0].mask, 0x02);
    EXPECT_EQ(u.failReports()[0].op, AlgorithmTypes::READ);
    // The message counts sockets from the other end, so index 1 appears as DUT3.
    EXPECT_TRUE(u.harness().eventLogContains("Bad block 2048 on DUT3 lies beyond the bad block table \n"));
    // Block 2047 is pair 3 of byte 511; clearing bits 6-7 gives 0x3F.
    EXPECT_EQ(u.pageData(950, 0).bytes[0][511], 0x3F);  // 2047 is the map's last entry
}

TEST(NfcLinBbt, ShortSocketsUnmappedBlockGetsANullPage) {
    // All 124 blocks of the second partition are in use. With no spare, one bad block on socket 1
    // leaves the last image block, 1023, without a place.
    SchemeUnit u(kLinBbt, bench::Geometry{}, Partitions({{0, 899, 880}, {900, 1023, 124}}), 0x0F,
                 {host::FailRule::keepSockets(AlgorithmTypes::READ)});
    u.powerUp({{}, {950}, {}, {}});
    EXPECT_TRUE(u.harness().eventLogContains("Not enough blocks in partition 1 on DUT3 \n"));
    EXPECT_EQ(u.translate(1023)[1], qmptest::N);
    const SchemeUnit::PageData d = u.pageData(1023, 0);
    EXPECT_EQ(d.mode, BadBlockMgr::DATA_PER_DUT);
    // Block 1023 is in the table partition, but socket 1 has no block for it and gets no page,
    // while socket 0 still gets its clean table.
    EXPECT_FALSE(d.present[1]);
    EXPECT_EQ(d.bytes[0], Expected({}));
}

}  // namespace
