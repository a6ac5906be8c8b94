// ID 219's page-check detection: the pages and bytes it compares, its settings and their ranges,
// the per-block table it hands back, and the whole power-up on the bench.
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "tests/bbm/mpf/qmp_support.h"
#include "tests/support/SchemeBench.h"

namespace {

using bench::SchemeUnit;
using Settings = std::map<std::string, std::uint32_t>;

// 64 blocks of 4 pages; main and spare in bytes on a bus of `width` bits.
bench::Geometry Device(unsigned width = 8) {
    bench::Geometry g = bench::LargePage(64);
    g.pagesPerBlock = 4;
    g.busWidth = static_cast<std::uint8_t>(width);
    // Sizes are counted in bus words, so both widths describe the same 2112-byte page: 2048 + 64
    // words on 8 bits, 1024 + 32 words on 16 bits.
    g.mainBytes = 2048 / (width / 8u);
    g.spareBytes = 64 / (width / 8u);
    return g;
}

// Adds the case's settings to one partition, blocks 0-59 for 50 image blocks. insert keeps a key
// that is already there, so a case can add settings but can't replace a partition value.
Settings With(Settings extra) {
    Settings s = qmptest::Partitions({{0, 59, 50}});
    s.insert(extra.begin(), extra.end());
    return s;
}

// Collects from the heading to the end of the log, not just the four expected lines, so anything
// logged after them also fails an exact comparison.
std::vector<std::string> SettingLines(const SchemeUnit& u) {
    std::vector<std::string> lines;
    bool in = false;
    for (const std::string& l : u.eventLog()) {
        if (l == "If use the BBM specified BBM detection, then:\n") in = true;
        if (in) lines.push_back(l);
    }
    return lines;
}

// A value out of range falls back to its own default while the others stay. Start 2 with count 3
// would reach page 4 of a 4-page block, so the count returns to 2 and the pages are 2 to 3. From
// start 3 even the default count is cut to one page. 9 bytes at 2040 end at 2049, past 2048, so
// one byte is taken. On 16 bits the position is in words but the length in bytes: 1020 + 8 / 2 =
// 1024 just fits. 0x10005 cut to 16 bits would be an acceptable 5, so the expected 0 shows that
// the full value is checked.
TEST(QmpSpecialMark, SettingsAreTakenOnlyInsideTheirRanges) {
    struct Case {
        const char* what;
        unsigned width;
        Settings settings;
        std::uint32_t pos, bytes, first, last;  // as the lines show them
    } cases[] = {
        {"defaults, 8-bit", 8, {}, 0, 1, 0, 1},
        {"defaults, 16-bit", 16, {}, 0, 2, 0, 1},
        {"all accepted", 8,
         {{"BBM location Page within Block", 1}, {"BBM location Pages", 3},
          {"BBM location in Main Area", 100}, {"BBM bytes in Main Area", 6}},
         100, 6, 1, 3},
        {"start past the block", 8, {{"BBM location Page within Block", 4}}, 0, 1, 0, 1},
        {"count past the block", 8, {{"BBM location Page within Block", 2}, {"BBM location Pages", 3}},
         0, 1, 2, 3},
        {"the last page: the count stays inside the block", 8, {{"BBM location Page within Block", 3}},
         0, 1, 3, 3},
        {"position past the main area", 8, {{"BBM location in Main Area", 2048}}, 0, 1, 0, 1},
        {"bytes past the main area", 8, {{"BBM location in Main Area", 2040}, {"BBM bytes in Main Area", 9}},
         2040, 1, 0, 1},
        {"16-bit: bytes up to the main area's end", 16,
         {{"BBM location in Main Area", 1020}, {"BBM bytes in Main Area", 8}}, 1020, 8, 0, 1},
        {"a value above 16 bits is not cut into range", 8, {{"BBM location in Main Area", 0x10005}}, 0, 1, 0, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SchemeUnit u(219, Device(c.width), With(c.settings));
        const std::vector<std::string> want = {
            "If use the BBM specified BBM detection, then:\n",
            "BB location in Main Area: #" + std::to_string(c.pos) +
                "(byte or word, depends on device, 0 based), takes #" + std::to_string(c.bytes) +
                " bytes\n",
            "In page #" + std::to_string(c.first) + " to #" + std::to_string(c.last) +
                ", (0 based) of each block\n",
            "----------------------------------------------\n"};
        EXPECT_EQ(SettingLines(u), want);
        // The number of pages to scan must agree with the logged range, both ends included: 1 to 3
        // gives 3.
        EXPECT_EQ(u->BB_MarkGetNumPages(7), static_cast<int>(c.last - c.first + 1));
        EXPECT_EQ(u->BB_QueryStyle(), BBMARK_PAGECHECK);
    }
}

// A zero bit in the mask means the bit is compared. On 8 bits each word carries one byte in its
// low half, hence 0xFF00 per mark byte. On 16 bits three bytes at word 10 fill word 10 (0x0000)
// and the low half of word 11 (0xFF00).
TEST(QmpSpecialMark, QueryComparesOnlyTheMarkBytesWithErased) {
    struct Case {
        const char* what;
        unsigned width;
        Settings settings;
        std::map<std::uint32_t, std::uint16_t> masks;  // words compared; every other 0xFFFF
    } cases[] = {
        {"8-bit default: byte 0", 8, {}, {{0, 0xFF00}}},
        {"8-bit, three bytes at 7", 8, {{"BBM location in Main Area", 7}, {"BBM bytes in Main Area", 3}},
         {{7, 0xFF00}, {8, 0xFF00}, {9, 0xFF00}}},
        {"16-bit default: word 0 whole", 16, {}, {{0, 0x0000}}},
        {"16-bit, three bytes at word 10", 16,
         {{"BBM location in Main Area", 10}, {"BBM bytes in Main Area", 3}}, {{10, 0x0000}, {11, 0xFF00}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SchemeUnit u(219, Device(c.width), With(c.settings));
        const std::uint32_t words = (2048 + 64) / (c.width / 8u);
        // No case here changes the start page or the page count, so the scan covers pages 0 and 1
        // and the returned page equals the index.
        for (int idx = 0; idx < 2; ++idx) {
            // Both buffers start with a value that is never expected, so a word the query leaves
            // unwritten shows up in the comparison.
            std::vector<std::uint16_t> data(words, 0x1234), mask(words, 0x1234);
            int page = -1;
            EXPECT_EQ(u->BB_MarkQueryPage(idx, 5, page, data.data(), mask.data()), 1);
            EXPECT_EQ(page, idx);
            std::vector<std::uint16_t> want(words, 0xFFFF);
            for (const auto& [w, m] : c.masks) want[w] = m;
            EXPECT_EQ(mask, want);
            // The reference data is erased over the whole page; the mask alone limits the
            // comparison to the mark.
            EXPECT_EQ(data, std::vector<std::uint16_t>(words, 0xFFFF));
        }
    }
}

// The result is the OR of the words holding mark bytes, cut to the low four bits, one per socket.
// Two bytes at 4 give 0x01 | 0x02 = 0x03 and leave out word 6. Three bytes at word 10 on 16 bits
// reach into word 11, giving 0x01 | 0x08 = 0x09 without word 12. 0x0310 has no bit among the low
// four, so it gives 0.
TEST(QmpSpecialMark, AnalysisCollectsTheSocketsPerBlock) {
    struct Case {
        const char* what;
        unsigned width;
        Settings settings;
        std::map<std::uint32_t, std::uint16_t> result;  // differing sockets per word
        std::uint16_t bits;
    } cases[] = {
        {"8-bit: socket 2 on the mark byte", 8, {}, {{0, 0x04}}, 0x04},
        {"8-bit: words outside the mark are not looked at", 8, {}, {{1, 0x01}, {2048, 0x08}}, 0x00},
        {"8-bit: every mark byte", 8, {{"BBM location in Main Area", 4}, {"BBM bytes in Main Area", 2}},
         {{4, 0x01}, {5, 0x02}, {6, 0x08}}, 0x03},
        {"16-bit: the words of three bytes", 16,
         {{"BBM location in Main Area", 10}, {"BBM bytes in Main Area", 3}},
         {{10, 0x01}, {11, 0x08}, {12, 0x02}}, 0x09},
        {"high bits are dropped", 8, {}, {{0, 0x0310}}, 0x00},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SchemeUnit u(219, Device(c.width), With(c.settings));
        EXPECT_EQ(u->BB_InitialHandleBBMark(), 1);
        const std::uint32_t words = (2048 + 64) / (c.width / 8u);
        std::vector<std::uint16_t> result(words, 0);
        for (const auto& [w, r] : c.result) result[w] = r;
        EXPECT_EQ(u->BB_MarkAnalyzePageResult(1, 9, result.data()), c.bits);
        // The 0xAA fill makes sure that the zeros for unmarked blocks are really written by the
        // call.
        std::vector<std::uint8_t> table(64, 0xAA);
        EXPECT_EQ(u->BB_GetBadBlockInfo(table.data()), 1);
        std::vector<std::uint8_t> want(64, 0);
        // The socket bits are filed under the block number passed to the analysis, here 9, and no
        // other entry changes.
        want[9] = static_cast<std::uint8_t>(c.bits);
        EXPECT_EQ(table, want);
        // A new scan starts from a clear table.
        u->BB_InitialHandleBBMark();
        u->BB_GetBadBlockInfo(table.data());
        EXPECT_EQ(table, std::vector<std::uint8_t>(64, 0));
    }
}

// Page 1 is the second of the two default pages, so the mark is found only if the scan goes on
// past a clean page 0.
TEST(QmpSpecialMark, PowerUpFindsAMarkOnPageOneOfOneSocket) {
    bench::SchemeJob job;
    job.schemeId = 219;
    job.geometry = Device();
    job.settings = With({{"bad block detection", 1}});
    job.tweak = [](host::HarnessConfig& cfg) {
        cfg.sim.faults.preprogram(sim::Loc{2, 0, 9, 1}, 0, 0x00);  // DUT 2, block 9, page 1, byte 0
    };
    bench::SchemeBench b(job);
    ASSERT_EQ(b.initialize().rc, 0u);
    const host::OpResult r = b.powerUp();
    ASSERT_FALSE(r.threw) << r;
    BadBlockMgr* m = b.scheme();
    std::vector<std::uint8_t> table(64, 0xAA);
    ASSERT_EQ(m->BB_GetBadBlockInfo(table.data()), 1);
    std::vector<std::uint8_t> want(64, 0);
    // DUT 2 is bit 2, so its mark reads 1 << 2 = 0x04.
    want[9] = 0x04;
    EXPECT_EQ(table, want);
    ASSERT_EQ(m->m_bad_blk_listed[2], 1u);
    EXPECT_EQ(m->m_bad_blk_list[2][0].block, 9u);
    for (unsigned dut : {0u, 1u, 3u}) EXPECT_EQ(m->m_bad_blk_listed[dut], 0u);
    // The bad block is skipped on its own socket only: on DUT 2 logical block 8 stays in place and
    // 9 moves to 10, while DUT 1 keeps 9 at 9.
    EXPECT_EQ(b.map(2)[8], 8u);
    EXPECT_EQ(b.map(2)[9], 10u);
    EXPECT_EQ(b.map(1)[9], 9u);
}

}  // namespace
