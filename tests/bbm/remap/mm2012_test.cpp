// "BBM Mixed MM2012" (ID 287): the typed partitions, the boot headers, the RAW move, the RSC
// window, bad boot-loader blocks, the information page and the layouts the arrays cannot hold.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "tests/support/SchemeBench.h"

namespace {

using bench::SchemeUnit;
using Bytes = std::vector<std::uint8_t>;
using Settings = std::map<std::string, std::uint32_t>;

// Field order matters: the brace lists in the tests fill these by position.
struct P {
    std::uint32_t attr, startBlk, startPage, sizeByte;
};

// Four pages per block put the information page the tests read at page 3 of block 0, and fix the
// page counts they expect: 10 blocks are 40 pages.
bench::Geometry Geo() {
    bench::Geometry g = bench::LargePage(1024);
    g.pagesPerBlock = 4;
    g.imageBlocks = 200;
    return g;
}

// Writes all 256 partitions because one missing key is refused; those past the end of parts get
// attribute 0xFFFFFFFF and zeros.
Settings Mm(const std::vector<P>& parts, Settings more = {}) {
    for (std::uint32_t n = 1; n <= 256; ++n) {
        const std::string k = "MM2012 Partition " + std::to_string(n) + " ";
        const P p = n <= parts.size() ? parts[n - 1] : P{0xFFFFFFFFu, 0, 0, 0};
        more[k + "Attribute"] = p.attr;
        more[k + "StartBlk"] = p.startBlk;
        more[k + "StartPage"] = p.startPage;
        more[k + "SizeByte"] = p.sizeByte;
    }
    // emplace keeps a count passed by the caller, such as the 2 in the test with too many bad
    // blocks.
    more.emplace("MON: Number of Reserved blocks", 16);
    return more;
}

// The caller must keep at + 3 inside the buffer. The top byte is made unsigned before its shift
// because 0x80 or more would reach the sign bit of an int.
std::uint32_t Le32(const Bytes& b, std::size_t at) {
    return b[at] | b[at + 1] << 8 | b[at + 2] << 16 | static_cast<std::uint32_t>(b[at + 3]) << 24;
}

constexpr std::uint32_t kBlockData = 4 * 2048;  // SizeByte of one block of data

TEST(Mm2012, Registered) {
    EXPECT_TRUE(bench::Registered(287, "BBM Mixed MM2012", "..\\BBMgr_Mixed_MM2012"));
}

TEST(Mm2012, BootHeaderOfVersion0) {
    SchemeUnit u(287, Geo(), Mm({{0x20000000, 1, 0, 100 * 2048}},
                                {{"bootHeaderVersion", 0}, {"StartBootAddr", 0x80000000u}}));
    ASSERT_FALSE(u.powerUp({}));
    const Bytes p = u.pageData(1, 0).bytes[0];
    // Little-endian words: 0x80000000 at offset 4 is StartBootAddr, 0x64 at offset 8 is the 100
    // pages in 100 * 2048 bytes, and the 1 at offset 12 is the start block.
    EXPECT_EQ(Bytes(p.begin(), p.begin() + 24),
              (Bytes{0x00, 0xED, 0xAC, 0xA1, 0, 0, 0, 0x80, 0x64, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0,
                     0, 0, 0x90, 0x40}));
    EXPECT_EQ(Le32(p, 28), 0xA1ACEDEFu);
    EXPECT_EQ(Le32(p, 76), 0x00090005u);
    EXPECT_TRUE(std::all_of(p.begin() + 80, p.begin() + 512, [](std::uint8_t b) { return b == 0; }));
    EXPECT_TRUE(std::all_of(p.begin() + 512, p.end(), [](std::uint8_t b) { return b == 0xFF; }));
    // Page 1 is the boot loader's first image page.
    EXPECT_NE(u.pageData(1, 1).bytes[0], p);
}

// Word 14, at byte 56, depends on the version. Version 3 is refused in powerUp and not at
// construction, so bad is built outside Caught.
TEST(Mm2012, HeaderVersions) {
    const std::uint32_t w14[] = {0x1F20011F, 0x1F300016, 0x1F200119};
    for (std::uint32_t v = 0; v < 3; ++v) {
        SCOPED_TRACE(v);
        SchemeUnit u(287, Geo(), Mm({{0x20000000, 1, 0, 2048}}, {{"bootHeaderVersion", v}}));
        ASSERT_FALSE(u.powerUp({}));
        EXPECT_EQ(Le32(u.pageData(1, 0).bytes[2], 56), w14[v]);
    }
    SchemeUnit bad(287, Geo(), Mm({{0x20000000, 1, 0, 2048}}, {{"bootHeaderVersion", 3}}));
    EXPECT_EQ(bench::Caught([&] { bad.powerUp({}); }).msg, "Not valid bootloader header version \n");
}

// A size of 0 still yields a run of three blocks. With block 11 bad on socket 1 the whole run
// moves to 12-14, although block 10 itself is good; socket 0 keeps its start at 10.
TEST(Mm2012, RawMovesPastBadBlocks) {
    SchemeUnit u(287, Geo(), Mm({{0x30000000, 10, 0, 0}}));
    ASSERT_FALSE(u.powerUp({{}, {11}, {}, {}}));
    for (std::uint32_t k = 0; k < 3; ++k) {
        EXPECT_EQ(u.translate(10 + k)[1], 12 + k);
        EXPECT_EQ(u.translate(10 + k)[0], 10 + k);
    }
    const Bytes info = u.pageData(0, 3).bytes[1];
    EXPECT_EQ(Bytes(info.begin() + 400, info.begin() + 408), (Bytes{0x0C, 0, 0, 0, 0x0E, 0, 0, 0}));
    EXPECT_EQ(Le32(info, 412), 1023u);
    EXPECT_EQ(Le32(info, 416), 0u);
    EXPECT_EQ(Le32(info, 408), 0xFFFFFFFFu) << "no ARM partition";
    EXPECT_EQ(Le32(info, 2044), 0xFFFFFFFFu);
    EXPECT_EQ(u.pageData(10, 0).bytes[1], info) << "page 0 of the RAW block";
    EXPECT_EQ(u.pageData(10, 1).mode, BadBlockMgr::DATA_COMMON);
    EXPECT_EQ(Le32(u.pageData(0, 3).bytes[0], 400), 10u);
}

// Twenty blocks of data starting at page 2 spill into a 21st block, logical 120. Four bad blocks
// before it shift it to 124; a fifth one at 121 makes powerUp throw. Block 130 lies outside the
// window and keeps its number.
TEST(Mm2012, RscWindow) {
    const std::vector<P> parts = {{0x40000005, 100, 2, 20 * kBlockData}, {0x70000000, 7, 8, 9}};
    struct Case {
        bench::BlockList bad;
        bool throws;
    };
    const Case cases[] = {{{100, 105, 110, 115}, false}, {{100, 105, 110, 115, 121}, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.bad.size());
        SchemeUnit u(287, Geo(), Mm(parts));
        const host::HostThrow t = bench::Caught([&] { u.powerUp({{}, {}, c.bad, {}}); });
        if (c.throws) {
            EXPECT_EQ(t.msg, "Too many bad blocks in RSC Partition\n");
            continue;
        }
        EXPECT_EQ(t.code, 0u) << t.msg;
        EXPECT_EQ(u.translate(120)[2], 124u);
        EXPECT_EQ(u.translate(100)[2], 101u);
        EXPECT_EQ(u.translate(130)[2], 130u);
        const Bytes info = u.pageData(0, 3).bytes[2];
        EXPECT_EQ(Le32(info, 416), 1u);
        // The record mixes both partitions: 5 is the low part of attribute 0x40000005, 7, 8 and 9
        // come from the 0x70000000 partition, 101 is the start block after bad block 100, 2 the
        // start page and 80 the pages in 20 blocks.
        const std::uint32_t rec[] = {5, 7, 8, 9, 101, 2, 80, 20 * kBlockData};
        for (int i = 0; i < 8; ++i) EXPECT_EQ(Le32(info, 420 + 4 * i), rec[i]) << i;
    }
}

// ARM and DSP blocks slide as one range: bad block 301 lies in the ARM part, yet it also moves the
// DSP start from 320 to 321. The ARM start stays at 300.
TEST(Mm2012, ArmDspInstance) {
    SchemeUnit u(287, Geo(), Mm({{0xA0000000, 300, 0, 10 * kBlockData}, {0xB0000000, 320, 0, 5 * kBlockData}},
                                {{"ARMDSP Checksum 0 ", 0x1234}}));
    ASSERT_FALSE(u.powerUp({{}, {}, {}, {301}}));
    const Bytes info = u.pageData(0, 3).bytes[3];
    const std::uint32_t arm[] = {300, 40, 10 * kBlockData, 0x1234};
    for (int i = 0; i < 4; ++i) EXPECT_EQ(Le32(info, 4 * i), arm[i]);
    const std::uint32_t dsp[] = {321, 0, 20, 5 * kBlockData, 1, 1};
    for (int i = 0; i < 6; ++i) EXPECT_EQ(Le32(info, 100 + 4 * i), dsp[i]);
    EXPECT_EQ(Le32(info, 408), 380u);
    EXPECT_EQ(Le32(info, 2044), 0xAA551234u);
    EXPECT_EQ(u.translate(301)[3], 302u);
    EXPECT_EQ(u.translate(301)[0], 301u);
}

// A bad boot block gets no page on its own socket while the other sockets still get theirs. One
// good boot block is enough to avoid a fail report; with all three bad, socket 2 is reported as
// mask 0x04.
TEST(Mm2012, BadBootBlocks) {
    const std::vector<P> boot = {{0x20000000, 1, 0, 2048}, {0x21000000, 2, 0, 2048}, {0x22000000, 3, 0, 2048}};
    {
        SchemeUnit u(287, Geo(), Mm(boot));
        ASSERT_FALSE(u.powerUp({{}, {1, 3}, {}, {}}));
        const SchemeUnit::PageData b2 = u.pageData(2, 0);
        EXPECT_EQ(Le32(b2.bytes[1], 12), 2u) << "block 2 carries boot partition 1";
        EXPECT_FALSE(u.pageData(1, 0).present[1]);
        EXPECT_FALSE(u.pageData(3, 1).present[1]);
        EXPECT_TRUE(u.pageData(1, 0).present[0]);
        EXPECT_EQ(Le32(u.pageData(3, 0).bytes[0], 12), 3u);
        EXPECT_TRUE(u.failReports().empty());
    }

    SchemeUnit all(287, Geo(), Mm(boot));
    all.powerUp({{}, {}, {1, 2, 3}, {}});
    EXPECT_TRUE(std::any_of(all.eventLog().begin(), all.eventLog().end(), [](const std::string& l) {
        return l.find("All three bootloader block are bad. Bad device ") != std::string::npos;
    }));
    ASSERT_EQ(all.failReports().size(), 1u);
    EXPECT_EQ(all.failReports()[0].mask, 0x04);
}

// Three bad blocks exceed the 2 reserved on socket 1, whose page stays 0xFF throughout, while
// socket 0 still gets its own page with the RAW block at offset 400.
TEST(Mm2012, TooManyBadBlocksGivesAnErasedInfoPage) {
    SchemeUnit u(287, Geo(), Mm({{0x30000000, 10, 0, 0}}, {{"MON: Number of Reserved blocks", 2}}));
    u.powerUp({{}, {20, 21, 22}, {}, {}});
    const Bytes info = u.pageData(0, 3).bytes[1];
    EXPECT_TRUE(std::all_of(info.begin(), info.end(), [](std::uint8_t b) { return b == 0xFF; }));
    EXPECT_EQ(Le32(u.pageData(0, 3).bytes[0], 400), 10u);
}

TEST(Mm2012, LayoutsRefused) {
    Settings missing = Mm({});
    missing.erase("MM2012 Partition 256 Attribute");
    struct Case {
        const char* name;
        Settings s;
        const char* msg;
    };
    // rawAtTheEnd would need blocks 1022-1024, one past the end. rscWindowPast is refused for a
    // single byte of data, so the window is wider than the data needs.
    const Case cases[] = {
        {"missing256", missing, "Missing parameter: MM2012 Partition 256 Attribute"},
        {"gap", Mm({{0x21000000, 2, 0, 1}}), "Partition index out of order\n"},
        {"fourBoot", Mm({{0x20000000, 1, 0, 1}, {0x21000000, 2, 0, 1}, {0x22000000, 3, 0, 1}, {0x23000000, 4, 0, 1}}),
         "Too many bootloader partitions\n"},
        {"threeArm", Mm({{0xA0000000, 300, 0, 1}, {0xA1000000, 400, 0, 1}, {0xA2000000, 500, 0, 1},
                         {0xB0000000, 310, 0, 1}, {0xB1000000, 410, 0, 1}, {0xB2000000, 510, 0, 1}},
                        {{"ARMDSP Checksum 0 ", 0}, {"ARMDSP Checksum 1 ", 0}, {"ARMDSP Checksum 2 ", 0}}),
         "Too many ARM DSP instances\n"},
        {"armWithoutDsp", Mm({{0xA0000000, 300, 0, 1}}, {{"ARMDSP Checksum 0 ", 0}}),
         "ARM DSP instance without DSP partition\n"},
        {"rawAtTheEnd", Mm({{0x30000000, 1022, 0, 0}}), "Partition RAW start block over the device size\n"},
        {"rscWindowPast", Mm({{0x40000000, 1000, 0, 1}}), "Partition window over the device size\n"},
        {"rscOver", Mm({{0x40000000, 1025, 0, 1}}), "Partition RSC start block over the device size\n"},
        {"noChecksum", Mm({{0xA0000000, 300, 0, 1}, {0xB0000000, 310, 0, 1}}), "Missing parameter: ARMDSP Checksum 0 "},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const host::HostThrow t = bench::Caught([&] { SchemeUnit u(287, Geo(), c.s); });
        EXPECT_EQ(t.code, 553u);
        EXPECT_EQ(t.msg, c.msg);
    }
}

// Start block 1024 equals the block count and is accepted, while 1025 is refused in
// LayoutsRefused. The record keeps 1024 in its fifth word, the place where RscWindow finds its
// shifted start block.
TEST(Mm2012, RscOffTheFlashIsSkipped) {
    SchemeUnit u(287, Geo(), Mm({{0x40000000, 1024, 3, 2048}}));
    ASSERT_FALSE(u.powerUp({}));
    EXPECT_EQ(Le32(u.pageData(0, 3).bytes[0], 420 + 16), 1024u);
}

}  // namespace
