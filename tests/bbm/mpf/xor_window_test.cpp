// "BroadCom XOR Remapping": the QMP partitions in window block numbers, each window block written
// to (A + offset) XOR 0x1FC00000; bad blocks taken into window numbers, sorted, and skipped in
// window order per socket.
#include <gtest/gtest.h>

#include <array>

#include "platform/ose/ose_sim.h"
#include "tests/bbm/mpf/qmp_support.h"
#include "tests/support/SchemeBench.h"

namespace {

using bench::Caught;
using bench::SchemeUnit;
using qmptest::N;
using Map4 = std::array<std::uint32_t, 4>;

// Blocks of 64 pages of 2048 bytes (128 KiB of main area), a few image blocks only.
bench::Geometry Device(std::uint32_t blocks) {
    bench::Geometry g = bench::LargePage(blocks);
    g.pagesPerBlock = 64;
    g.imageBlocks = 4;
    return g;
}

const auto kPart1 = qmptest::Partitions({{0, 99, 90}});

TEST(XorWindow, WindowBlocksGoToTheirDeviceBlocks) {
    ose_sim::clearDebug();
    SchemeUnit u(86, Device(1024), kPart1);
    bool offset = false;
    for (const std::string& l : ose_sim::debugLines())
        offset = offset || l == "m_dev_blocks = 1024, m_dwStartOffset = 0x18000000\n";
    EXPECT_TRUE(offset);
    EXPECT_FALSE(u->HasSpecialBBmark());
    EXPECT_EQ(u->GetSpecialBBmark(), nullptr);
    ASSERT_FALSE(u.powerUp({}));
    struct Case {
        std::uint32_t logical, device;
    } cases[] = {{0, 992}, {1, 993}, {31, 1023}, {32, 960}, {99, 899}};
    for (const Case& c : cases) {
        const Map4 all = {c.device, c.device, c.device, c.device};
        EXPECT_EQ(u.translate(c.logical), all) << c.logical;
    }
    const Map4 none = {N, N, N, N};
    EXPECT_EQ(u.translate(100), none);
    EXPECT_FALSE(u.host().BlockEnableGet(BLOCK_LIST_PROGRAM, 90));
    EXPECT_TRUE(u.host().BlockEnableGet(BLOCK_LIST_PROGRAM, 89));
}

TEST(XorWindow, BadBlocksShiftTheirPartitionInWindowOrder) {
    struct Case {
        const char* what;
        bench::BlockList bad;  // device blocks, socket index 0
        std::vector<std::pair<std::uint32_t, std::uint32_t>> dut0;  // logical -> device
    } cases[] = {
        {"993 is window block 1", {993}, {{0, 992}, {1, 994}, {2, 995}}},
        {"992 is window block 0", {992}, {{0, 993}, {1, 994}}},
        // 991 is window block 63, 993 window block 1: the device order is not the window order.
        {"991 and 993", {991, 993}, {{0, 992}, {1, 994}, {61, 990}, {62, 928}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SchemeUnit u(86, Device(1024), kPart1);
        ASSERT_FALSE(u.powerUp({c.bad, {}, {}, {}}));
        for (const auto& [logical, device] : c.dut0) {
            const std::uint32_t plain = logical ^ 992u;
            const Map4 want = {device, plain, plain, plain};
            EXPECT_EQ(u.translate(logical), want) << logical;
        }
    }
}

TEST(XorWindow, ShortPartitionsAreCountedInWindowNumbers) {
    // Partition 1 = window blocks 0-9 for 8; device blocks 992-994 are window blocks 0-2.
    SchemeUnit u(86, Device(1024), qmptest::Partitions({{0, 9, 8}, {10, 19, 8}}));
    ASSERT_FALSE(u.powerUp({{}, {992, 993, 994}, {}, {}}));
    EXPECT_EQ(u.eventLog().back(), "Not enough blocks in partition 0 on DUT3 \n");
    ASSERT_EQ(u.failReports().size(), 1u);
    EXPECT_EQ(u.failReports()[0].mask, 0x02);
    EXPECT_EQ(u.translate(7)[1], N);
    EXPECT_EQ(u.translate(10)[1], 10u ^ 992u);
}

TEST(XorWindow, TheOffsetFollowsTheDevicesSize) {
    struct Case {
        std::uint32_t blocks;
        std::uint32_t logical0;
        const char* line;
    } cases[] = {
        {2048, 2016, "m_dev_blocks = 2048, m_dwStartOffset = 0x10000000\n"},
        {4096, 4064, "m_dev_blocks = 4096, m_dwStartOffset = 0x   0\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.blocks);
        ose_sim::clearDebug();
        SchemeUnit u(86, Device(c.blocks), kPart1);
        bool seen = false;
        for (const std::string& l : ose_sim::debugLines()) seen = seen || l == c.line;
        EXPECT_TRUE(seen);
        ASSERT_FALSE(u.powerUp({}));
        EXPECT_EQ(u.translate(0)[2], c.logical0);
    }
}

TEST(XorWindow, LayoutsTheWindowCannotPlaceAreRefused) {
    struct Case {
        const char* what;
        std::uint32_t blocks;
        std::uint32_t pagesPerBlock;
        std::vector<qmptest::Part> parts;
        const char* msg;  // null: accepted
    } cases[] = {
        {"64 MiB: window block 0 is device block 992", 512, 64, {{0, 99, 90}},
         "Partition maps beyond device size."},
        {"192 MiB: the window's top lies past the device", 1536, 64, {{0, 1535, 90}},
         "Partition maps beyond device size."},
        {"1 GiB, a partition at the window's end", 8192, 64, {{0, 99, 90}, {4096, 4199, 10}},
         "Partition Start Address is beyond the XOR window."},
        {"1 GiB, partitions inside the window", 8192, 64, {{0, 99, 90}, {4000, 4095, 10}}, nullptr},
        {"4 GiB of main area wraps 32 bits", 32768, 64, {{0, 99, 90}},
         "Device size is not supported by XOR remapping."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        bench::Geometry g = Device(c.blocks);
        g.pagesPerBlock = c.pagesPerBlock;
        const host::HostThrow t = Caught([&] { SchemeUnit u(86, g, qmptest::Partitions(c.parts)); });
        if (c.msg == nullptr) {
            EXPECT_EQ(t.code, 0u) << t.msg;
            continue;
        }
        EXPECT_EQ(t.code, 553u);
        EXPECT_EQ(t.msg, c.msg);
        EXPECT_EQ(t.file, "..\\BBMgr_BH200_Broadcom");
    }
}

}  // namespace
