// The required-good-block schemes: a bad block inside the area fails its socket while the bad
// blocks are reported (IDs 88, 94) or after the report (ID 146), and ID 88's first program marks
// every page of every bad block.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "tests/support/SchemeBench.h"

namespace {

using bench::Geometry;
using bench::SchemeUnit;

// The image size follows the device size, so a caller that wants a smaller image sets imageBlocks
// afterwards. A page has 2048 + 64 = 2112 bytes.
Geometry LargePage(std::uint32_t blocks = 1024, std::uint32_t pages = 2) {
    Geometry g;
    g.blocks = blocks;
    g.imageBlocks = blocks;
    g.pagesPerBlock = pages;
    g.mainBytes = 2048;
    g.spareBytes = 64;
    return g;
}

const std::map<std::string, std::uint32_t> kArea100 = {
    {"Required good block area: Start block", 100},
    {"Required good block area: Number of blocks", 4}};

struct AreaCase {
    const char* label;
    std::uint32_t id;
    // Empty for ID 88, which needs no area settings; ID 94 takes its area from kArea100, blocks
    // 100 to 103.
    std::map<std::string, std::uint32_t> settings;
    unsigned dut;
    std::uint32_t refused;  // bad inside the area
    std::uint32_t listed;   // bad just outside it
};

void PrintTo(const AreaCase& c, std::ostream* os) { *os << c.label; }

class RequiredArea : public ::testing::TestWithParam<AreaCase> {};

TEST_P(RequiredArea, ReportsTheBlockInsideAndListsTheBlockOutside) {
    const AreaCase& c = GetParam();
    SchemeUnit u(c.id, LargePage(), c.settings);
    bench::SocketLists bad(4);
    // Both blocks are bad on the same socket, so the single fail report and the single list entry
    // show that the two are treated differently.
    bad[c.dut] = {c.refused, c.listed};
    EXPECT_FALSE(u.powerUp(bad)) << "the host went on";
    ASSERT_EQ(u.failReports().size(), 1u);
    const host::FailReport& f = u.failReports()[0];
    EXPECT_EQ(f.op, AlgorithmTypes::READ);
    EXPECT_EQ(f.mask, 1u << c.dut);
    // Each block has two pages of 2048 main bytes, 4096 in all. Block 7 gives 7 * 4096 + 2048 =
    // 30720, or 0x7800; block 103 gives 423936.
    EXPECT_EQ(f.address, c.refused * 4096u + 2048u);
    EXPECT_EQ(f.value, 0u);
    // An assertion that stops the test, because the next line reads entry 0 of the list. The
    // refused block must not take an entry.
    ASSERT_EQ(u->m_bad_blk_listed[c.dut], 1u);
    EXPECT_EQ(u->m_bad_blk_list[c.dut][0].block, c.listed);
    EXPECT_EQ(u->m_bad_blk_found[c.dut], 1u);
    // The refused block does not move the image; the listed one is skipped.
    EXPECT_EQ(u.translate(c.refused)[c.dut], c.refused);
    EXPECT_EQ(u.translate(c.listed)[c.dut], c.listed + 1u);
}

INSTANTIATE_TEST_SUITE_P(Cases, RequiredArea,
                         ::testing::Values(AreaCase{"Inventec", 88, {}, 2, 7, 10},
                                           AreaCase{"RGB", 94, kArea100, 1, 103, 104}),
                         [](const auto& i) { return std::string(i.param.label); });

TEST(RequiredArea, InventecStopsPowerUpWhenTheHostAnswersZero) {
    bench::SchemeJob job;
    job.schemeId = 88;
    job.geometry = LargePage(64);
    job.bad = {{}, {}, {7}};
    // The first fail report is answered with false. The same bad block as in the Inventec case
    // above then ends power-up with a throw instead of letting it go on.
    job.failRules = {host::FailRule::answerAt(1, false)};
    bench::SchemeBench b(job);
    ASSERT_EQ(b.initialize().rc, 0u);
    host::OpResult r = b.powerUp();
    ASSERT_TRUE(r.threw) << r;
    EXPECT_EQ(r.thrown.code, 553u);
    EXPECT_EQ(r.thrown.msg, "Unknown error calling ReportBadBlock");
    ASSERT_EQ(b.failReports().size(), 1u);
    EXPECT_EQ(b.failReports()[0].mask, 0x04);
    EXPECT_EQ(b.failReports()[0].address, 0x7800u);
}

// IFBS is block 1, MBBS block 0 (which the base check reports first).
TEST(EmpSdkr2a, BadIfbsBlockPostsOneLineAndOneReport) {
    SchemeUnit u(146, Geometry{});
    EXPECT_FALSE(u.powerUp({{1, 40}}));
    std::vector<std::string> lines;
    for (const std::string& l : u.eventLog())
        if (l.find("BS block") != std::string::npos) lines.push_back(l);
    EXPECT_EQ(lines, std::vector<std::string>{"\tIFBS block of DUT1\tis bad\n"});
    ASSERT_EQ(u.failReports().size(), 1u);
    EXPECT_EQ(u.failReports()[0].mask, 0x01);
    EXPECT_EQ(u.failReports()[0].address, 0u);
    EXPECT_EQ(u.failReports()[0].value, 0u);
    // Unlike the refused blocks of IDs 88 and 94, the reported block still shifts the image:
    // logical 1 moves to 2. Logical 39 would move to 40, which is also bad, and goes on to 41.
    EXPECT_EQ(u.translate(1)[0], 2u);
    EXPECT_EQ(u.translate(38)[0], 39u);
    EXPECT_EQ(u.translate(39)[0], 41u);
}

TEST(EmpSdkr2a, BadMbbsBlockOnDut3AfterTheBaseCheck) {
    SchemeUnit u(146, Geometry{});
    EXPECT_FALSE(u.powerUp({{}, {}, {}, {0}}));
    std::vector<std::string> lines;
    for (const std::string& l : u.eventLog())
        if (l.find("is bad") != std::string::npos) lines.push_back(l);
    EXPECT_EQ(lines, (std::vector<std::string>{"Block 0 is bad on Skt1",
                                               "\tMBBS block of DUT4\tis bad\n"}));
    ASSERT_EQ(u.failReports().size(), 2u);
    // The value tells the two reports apart and fixes their order: the base check posts 1 first,
    // then the scheme's own check posts 0.
    EXPECT_EQ(u.failReports()[0].value, 1u);
    EXPECT_EQ(u.failReports()[1].value, 0u);
}

// The first program after power-up writes 0x00 at byte 5 of each 16-byte spare section of every
// page of every bad block, on that block's sockets only.
TEST(Inventec, FirstProgramMarksEveryPageOfEachBadBlock) {
    bench::SchemeJob job;
    job.schemeId = 88;
    // Four pages per block, because the factory mark is expected on the first two; pages 2 and 3
    // can then show marks that come from the scheme alone.
    job.geometry = LargePage(64, 4);
    // The image fills blocks 0 to 7, below every block examined here, so image data cannot hide or
    // imitate the marks.
    job.geometry.imageBlocks = 8;
    job.geometry.maxBad = 4;
    job.bad = {{}, {12}, {13, 17}, {15, 16, 60}};
    bench::SchemeBench b(job);
    host::OpResult r = b.run();
    ASSERT_FALSE(r.threw) << r;
    ASSERT_EQ(r.rc, 0u) << r;
    const bench::Geometry& g = job.geometry;
    for (unsigned dut = 0; dut < 4; ++dut) {
        // Each of these blocks is checked on all four DUTs, so a block that is bad on one socket
        // must still be fully erased on the sockets where it is good.
        for (std::uint32_t blk : {12u, 13u, 15u, 16u, 17u, 60u}) {
            bool bad = false;
            for (std::uint32_t x : job.bad[dut]) bad = bad || x == blk;
            for (std::uint32_t p = 0; p < g.pagesPerBlock; ++p) {
                std::vector<std::uint8_t> expected(g.pageBytes(), 0xFF);
                if (bad) {
                    if (p < 2) expected[2048] = 0x00;  // the factory mark
                    // The 64 spare bytes form four 16-byte sections, and byte 5 of each is at 5,
                    // 21, 37 and 53.
                    for (std::uint32_t k : {5u, 21u, 37u, 53u}) expected[2048 + k] = 0x00;
                }
                EXPECT_EQ(b.page(dut, blk, p), expected)
                    << "dut " << dut << " block " << blk << " page " << p;
            }
        }
    }
}

}  // namespace
