// "File System style" (ID 11): the reserved area at the device top, each listed block on the next
// good reserved block, the pair list in block 0 page 0 after the image's bytes 0-7, the 64-bit
// size limit, and the sockets whose pairs do not fit the page.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "bbm/remap/BBMgr_FS.h"
#include "tests/bbm/remap/xsr_expect.h"
#include "tests/support/SchemeBench.h"

namespace {

using bench::Geometry;
using bench::SchemeUnit;
using Bytes = std::vector<std::uint8_t>;
using xsrtest::In;

// Main and spare sizes are given in bus words, so 512 + 16 on 8 bits and 256 + 8 on 16 bits are
// both pages of 528 bytes.
Geometry Dev(std::uint32_t blocks = 64, std::uint32_t maxBad = 8, std::uint8_t bus = 8) {
    Geometry g = xsrtest::Device(blocks, bus == 8 ? 512 : 256, bus == 8 ? 16 : 8, bus);
    g.maxBad = maxBad;
    // When the maximum reaches or exceeds the device size the subtraction would give 0 or wrap
    // around, so the image shrinks to one block. The refusal cases with 64 and 65 need this to get
    // past the image size check.
    g.imageBlocks = blocks > maxBad ? blocks - maxBad : 1;  // what the size check lets through
    return g;
}

// (bad, replacement) pairs of one socket, from the rule: the k-th listed block takes the k-th
// good block counted from the reserved start, bad reserved blocks passed over.
std::vector<std::pair<std::uint32_t, std::uint32_t>> Pairs(const bench::BlockList& bad,
                                                           std::uint32_t rba) {
    std::vector<std::pair<std::uint32_t, std::uint32_t>> p;
    std::uint32_t r = rba;
    for (std::uint32_t b : bad) {
        while (In(bad, r)) ++r;
        p.push_back({b, r++});
    }
    return p;
}

Bytes MapPage(const Bytes& image, const bench::BlockList& bad, std::uint32_t rba, bool big) {
    // Starts as a blank page, so whatever follows the last pair is expected to read 0xFF, the
    // spare area included. The first 8 bytes come from the image, which must be at least that
    // long, and the pairs must fit behind them.
    Bytes want(image.size(), 0xFF);
    std::copy(image.begin(), image.begin() + 8, want.begin());
    std::size_t at = 8;
    for (const auto& [b, r] : Pairs(bad, rba))
        for (std::uint32_t v : {b, r}) {
            // `big` picks which byte of the 16-bit value goes first: 0x12 is written 00 12 when
            // set and 12 00 otherwise.
            want[at + (big ? 1 : 0)] = static_cast<std::uint8_t>(v);
            want[at + (big ? 0 : 1)] = static_cast<std::uint8_t>(v >> 8);
            at += 2;
        }
    return want;
}

TEST(Fs, Registration) { EXPECT_TRUE(bench::Registered(11, "File System style", "..\\BBMgr_FS")); }

TEST(Fs, FirstReservedBlockBadGivesItsPairTheNextButOne) {
    SchemeUnit u(11, Dev());
    ASSERT_FALSE(u.powerUp({{5, 56}, {}, {}, {}}));
    EXPECT_EQ(u.translate(5)[0], 57u);
    EXPECT_EQ(u.translate(6)[0], 6u);
    // A bad block in the area gets a replacement of its own even though no image data is meant for
    // it.
    EXPECT_EQ(u->m_bad_blk_list[0][1].aux, 58u) << "the reserved block's own pair";
    EXPECT_EQ(u->NumBlocksProgGet(), 56u);
    const SchemeUnit::PageData p = u.pageData(0, 0);
    EXPECT_EQ(p.mode, BadBlockMgr::DATA_PER_DUT);
    // Two pairs, low byte first: 5 on 57 and 56 on 58. The 0xFF checked next shows that the list
    // ends there, without a terminator of another value.
    EXPECT_EQ(Bytes(p.bytes[0].begin() + 8, p.bytes[0].begin() + 16),
              (Bytes{5, 0, 57, 0, 56, 0, 58, 0}));
    EXPECT_EQ(p.bytes[0][16], 0xFF);
    EXPECT_EQ(p.bytes[1][8], 0xFF) << "no pairs on a socket without bad blocks";
    // Bytes 0 to 7 belong to the image and must be the same on the four sockets; the last socket,
    // which has no bad blocks, is the reference.
    for (unsigned s = 0; s < 4; ++s)
        EXPECT_EQ(Bytes(p.bytes[s].begin(), p.bytes[s].begin() + 8),
                  Bytes(p.bytes[3].begin(), p.bytes[3].begin() + 8));
    // Other pages are the image's, for every socket at once.
    EXPECT_EQ(u.pageData(0, 1).mode, BadBlockMgr::DATA_COMMON);
    EXPECT_TRUE(u.harness().eventLogContains("m_usRBAStartNo=56, m_usRBABlkAmount=8"));
    // The limit counts the 56 blocks below the area, spare bytes included: 56 blocks * 8 pages *
    // 528 bytes = 236544.
    EXPECT_TRUE(u.harness().eventLogContains("Max user data size = 236544 bytes"));
}

TEST(Fs, SixteenBitBusWithExchangedBytesWritesPairsHighByteFirst) {
    // System parameter 8 decides the byte order on this bus: 0 gives the high byte first (00 12 00
    // 38), 1 the low byte first.
    for (std::uint32_t order : {0u, 1u}) {
        SchemeUnit u(11, Dev(64, 8, 16), {}, 0x0F, {},
                     [order](host::HarnessConfig& c) { c.host.sysParams[8] = order; });
        ASSERT_FALSE(u.powerUp({{}, {0x12}, {}, {}}));
        const Bytes page = u.pageData(0, 0).bytes[1];
        const Bytes got(page.begin() + 8, page.begin() + 12);
        EXPECT_EQ(got, order == 0 ? (Bytes{0x00, 0x12, 0x00, 56}) : (Bytes{0x12, 0x00, 56, 0x00}));
    }
}

TEST(Fs, NoReservedAreaWhenTheMaximumIsZero) {
    // With no blocks reserved the area starts at 64, one past the last block, so the whole device
    // is programmed and block 63 stays where it is.
    SchemeUnit u(11, Dev(64, 0));
    EXPECT_EQ(static_cast<BBMgrFS*>(u.get())->m_usRBAStartNo, 64u);
    EXPECT_EQ(u->NumBlocksProgGet(), 64u);
    EXPECT_EQ(u.translate(63)[2], 63u);
}

TEST(Fs, ImageOverTheLimitIsRefusedAndTheLimitIsCountedIn64Bits) {
    // The image size is handed over as text in system parameter string 18, which allows a size
    // independent of the geometry's image blocks.
    auto size = [](const char* text) {
        return [text](host::HarnessConfig& c) { c.host.sysParamStrs[18] = text; };
    };
    // One byte over the limit of 236544 is enough to be refused.
    const host::HostThrow t = bench::Caught([&] { SchemeUnit u(11, Dev(), {}, 0x0F, {}, size("236545")); });
    EXPECT_EQ(t.code, 41u);
    EXPECT_EQ(t.msg, "User data image size exceeds maximum available size (236545 bytes provided, 236544 bytes max)");
    // 40000 blocks of 64 pages of 2112 bytes leave more than 4 GB: every 32-bit image fits.
    Geometry big = bench::LargePage(40000);
    big.pagesPerBlock = 64;
    big.imageBlocks = 4;
    // Code 0 means nothing was thrown. The device holds 40000 * 64 * 2112 = 5406720000 bytes; in
    // 32 bits that would wrap to 1111752704 and this image would be refused.
    EXPECT_EQ(bench::Caught([&] { SchemeUnit u(11, big, {}, 0x0F, {}, size("4294967295")); }).code, 0u);
}

TEST(Fs, PairsThatDoNotFitThePageFailTheSocket) {
    // 64 + 16 bytes: 18 pairs after byte 8.
    Geometry g = xsrtest::Device(64, 64, 16);
    // A maximum of 20 admits the 19 listed blocks, so the page is what runs out: (80 - 8) / 4 = 18
    // pairs.
    g.maxBad = 20;
    g.imageBlocks = 44;
    bench::BlockList many;
    for (std::uint32_t b = 1; b <= 19; ++b) many.push_back(b);
    // Both answers to the failure report are tried. powerUp returns the opposite of the answer,
    // while the log, the mask and the page contents must not depend on it.
    for (bool answer : {false, true}) {
        SchemeUnit u(11, g, {}, 0x0F, {host::FailRule::answerAt(1, answer)});
        EXPECT_EQ(u.powerUp({{}, many, {1}, {}}), !answer);
        EXPECT_TRUE(u.harness().eventLogContains("FS map page too small for 19 bad blocks on DUT2."));
        ASSERT_EQ(u.failReports().size(), 1u);
        EXPECT_EQ(u.failReports()[0].mask, 0x02);
        const SchemeUnit::PageData p = u.pageData(0, 0);
        EXPECT_EQ(p.bytes[1][8], 0xFF) << "no pair written";
        // The third socket's single pair starts with its bad block, 1, so the failure of its
        // neighbour leaves its page intact.
        EXPECT_EQ(p.bytes[2][8], 1) << "the other sockets keep theirs";
    }
}

TEST(Fs, BadBlockZeroIsReportedAgainWithValueZero) {
    SchemeUnit u(11, Dev(), {}, 0x0F, {host::FailRule::keepSockets()});
    u.powerUp({{}, {}, {0}, {}});
    EXPECT_TRUE(u.harness().eventLogContains("Block 0 for map table is bad on DUT3."));
    // A single bad block leads to two reports here. The second is the one for the block that holds
    // the pair list, and its value is the block number, 0.
    ASSERT_EQ(u.failReports().size(), 2u);
    EXPECT_EQ(u.failReports()[1].value, 0u);
}

// One refused geometry with the line and message that its exception must carry; the label becomes
// the test name, so it may hold letters, digits and underscores but no blanks.
struct Refusal {
    const char* label;
    Geometry g;
    std::uint16_t line;
    const char* msg;
};
// GoogleTest finds this by argument type and prints the label instead of the raw bytes of the
// struct.
void PrintTo(const Refusal& r, std::ostream* os) { *os << r.label; }

class FsRefusal : public ::testing::TestWithParam<Refusal> {};

TEST_P(FsRefusal, Initialize) {
    const Refusal& r = GetParam();
    // The refusal comes while the unit is being built, before a power-up or a bad block list.
    const host::HostThrow t = bench::Caught([&] { SchemeUnit u(11, r.g); });
    EXPECT_EQ(t.code, 553u);
    EXPECT_EQ(t.line, r.line);
    EXPECT_EQ(t.msg, r.msg);
    EXPECT_EQ(t.file, "..\\BBMgr_FS");
}

// Each geometry is meant to fail one check and pass those before it. An image of 65 blocks exceeds
// the 64 of the device. A maximum of 65 exceeds it as well, with the image down to one block by
// then. A maximum of 64 fits the device but leaves no user block outside the area.
INSTANTIATE_TEST_SUITE_P(Cases, FsRefusal,
                         ::testing::Values(
                             Refusal{"ImageBeyondDevice", [] { Geometry g = Dev(); g.imageBlocks = 65; return g; }(),
                                     192, "Image blks exceed device blks"},
                             Refusal{"MaximumAboveDevice", Dev(64, 65), 198, "RBA area exceeds device size."},
                             Refusal{"WholeDeviceReserved", Dev(64, 64), 202, "UBA start block is in RBA area."}),
                         [](const auto& i) { return std::string(i.param.label); });

TEST(Fs, FourSocketsByteExact) {
    bench::SchemeJob job;
    job.schemeId = 11;
    job.geometry = Dev();
    job.bad = {{}, {5, 56}, {3, 9, 60}, {57}};
    bench::SchemeBench b(job);
    const host::OpResult r = b.run();
    ASSERT_EQ(r.rc, 0u) << r;
    EXPECT_TRUE(b.failReports().empty());
    for (unsigned dut = 0; dut < 4; ++dut) {
        SCOPED_TRACE("dut " + std::to_string(dut));
        const bench::BlockList& bad = job.bad[dut];
        // Indexed by physical block: the image block expected there, or erased, or kOther for
        // contents that the block comparison does not judge.
        std::vector<int> want(64, bench::kErased);
        for (std::uint32_t blk : bad) want[blk] = bench::kOther;
        std::map<std::uint32_t, std::uint32_t> repl;
        for (const auto& [blk, rp] : Pairs(bad, 56)) repl[blk] = rp;
        // Goes through the 56 user blocks alone. A bad reserved block therefore has a pair but
        // receives no data: on the second socket 57 holds image block 5, while 58, the partner of
        // 56, stays erased.
        for (std::uint32_t blk = 0; blk < 56; ++blk)
            want[repl.count(blk) ? repl[blk] : blk] = static_cast<int>(blk);
        want[0] = bench::kOther;  // page 0 holds the pairs
        xsrtest::ExpectContents(b, dut, want);
        // Block 0 was taken out of the block comparison, so its first page is checked here against
        // the computed pair list, and page 1 against the plain image.
        EXPECT_EQ(b.page(dut, 0, 0), MapPage(b.imagePage(0, 0), bad, 56, false));
        EXPECT_EQ(b.page(dut, 0, 1), b.imagePage(0, 1));
    }
}

}  // namespace
