// What the six table members of the generic partition frame share: their registrations, the
// refusal of page geometries and devices their table page does not fit (only where they build
// one), and, for the members that never take a table back, a device programmed once and powered
// up again reading tables: detection 2 falls back to the factory marks, detection 1 fails.
#include <gtest/gtest.h>

#include "bbm/mpf/PartitionFrame.h"
#include "tests/bbm/mpf_ecc/table_support.h"

namespace {

using bench::Caught;
using bench::SchemeUnit;
using namespace tabletest;

TEST(TableMembers, Registrations) {
    EXPECT_TRUE(bench::Registered(318, "MPF DavinCi with Bbt", "..\\BBMgr_MPF_DaVinci_BBT"));
    EXPECT_TRUE(bench::Registered(220, "Generic MPF NFC BBT ECC", "..\\BBMgr_GMPF_NFC_IMX35_BBT"));
    EXPECT_TRUE(bench::Registered(289, "Generic MPF NFC BBT ECC", "..\\BBMgr_GMPF_Xilinx_ECC_BBT"));
    EXPECT_TRUE(bench::Registered(291, "Generic MPF NFC BBT ECC", "..\\BBMgr_GMPF_MPC8313_ECC_BBT"));
    EXPECT_TRUE(bench::Registered(304, "Generic MPF NFC BBT ECC", "..\\BBMgr_GMPF_BCH24_45_ECC_BBT"));
    EXPECT_TRUE(bench::Registered(252, "Generic MPF NFC IMX25 BBT", "..\\BBMgr_GMPF_NFC_IMX25_BBT"));
}

bench::Geometry Pages(std::uint32_t main, std::uint32_t spare, std::uint32_t blocks = 1024) {
    bench::Geometry g = bench::LargePage(blocks);
    g.mainBytes = main;
    g.spareBytes = spare;
    g.imageBlocks = 64;  // the refusals come before any page is asked for
    return g;
}

TEST(TableMembers, LayoutsRefuseWhatTheirTablePageCannotHold) {
    struct Case {
        std::uint32_t id;
        bench::Geometry g;
        const char* msg;
    };
    const Case cases[] = {
        {318, Pages(4096, 128), "Current only support BBT page of 2048+64 bytes, page is 4096+128 bytes\n"},
        {289, Pages(512, 16), "Current only support BBT page of 2048+64 bytes, page is 512+16 bytes\n"},
        {304, Pages(2048, 128), "Current only support BBT page of 2048+64 bytes, page is 2048+128 bytes\n"},
        {291, Pages(2048, 64), "Current only support BBT page of 512+16 bytes, page is 2048+64 bytes\n"},
        {220, Pages(1024, 32), "Current only support BBT page of 2112 bytes or more, page is 1056 bytes\n"},
        {252, Pages(512, 16), "Current only support BBT page of 2112 bytes or more, page is 528 bytes\n"},
        {318, Pages(2048, 64, 16384), "Current only support BBT 1 page,Device block is 16384, BBT page holds 8192 blocks\n"},
        {289, Pages(2048, 64, 16384), "Current only support BBT 1 page,Device block is 16384, BBT page holds 8192 blocks\n"},
        {304, Pages(2048, 64, 16384), "Current only support BBT 1 page,Device block is 16384, BBT page holds 8192 blocks\n"},
        {291, Pages(512, 16, 4096), "Current only support BBT 1 page,Device block is 4096, BBT page holds 2048 blocks\n"},
        {220, Pages(2048, 64, 16384), "Current only support BBT 1 page,Device block is 16384, BBT page holds 8192 blocks\n"},
        {252, Pages(2048, 64, 8192), "Current only support BBT 1 page,Device block is 8192, BBT page holds 4096 blocks\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.id) + " " + c.msg);
        const host::HostThrow t = Caught([&] { SchemeUnit u(c.id, c.g, TableJob(c.g.blocks)); });
        EXPECT_EQ(t.code, 553u);
        EXPECT_EQ(t.msg, c.msg);
        // Without a table partition no page is built, so nothing is refused (252 always builds).
        if (c.id == 252) continue;
        const host::HostThrow none = Caught([&] { SchemeUnit u(c.id, c.g, TableJob(c.g.blocks, 1)); });
        EXPECT_EQ(none.code, 0u) << none.msg;
    }
    // The largest devices that fit.
    for (const auto& [id, g] : {std::pair{289u, Pages(2048, 64, 8192)}, std::pair{291u, Pages(512, 16, 2048)},
                                std::pair{220u, Pages(2048, 64, 8192)}, std::pair{252u, Pages(2048, 64, 4096)}}) {
        const host::HostThrow t = Caught([&] { SchemeUnit u(id, g, TableJob(g.blocks)); });
        EXPECT_EQ(t.code, 0u) << id << " " << t.msg;
    }
}

TEST(TableMembers, TablesOnTheDeviceAreNeverTakenBack) {
    for (std::uint32_t id : {318u, 289u, 291u, 304u}) {
        SCOPED_TRACE(id);
        bench::SchemeJob job;
        job.schemeId = id;
        job.geometry = bench::LargePage();
        if (id == 291) {
            // Small pages: the frame's mark is spare byte 5.
            job.geometry = bench::Geometry{};
            job.geometry.markWord = 5;
        }
        job.bad = {{7}, {}, {1023}, {5}};
        job.settings = TableJob(1024);
        job.failRules = {host::FailRule::keepSockets(AlgorithmTypes::READ)};
        bench::SchemeBench b(job);
        ASSERT_EQ(b.run().rc, 0u) << b.harness().last();
        EXPECT_EQ(b.holds(0, 8), 7);
        EXPECT_EQ(b.map(2)[1023], 1022u);

        b.harness().host().config().values["bad block detection"] = 2;
        ASSERT_EQ(b.initialize().rc, 0u) << b.harness().last();
        ASSERT_EQ(b.powerUp().rc, 0u) << b.harness().last();
        const auto& f = dynamic_cast<const BBMgr_MPF_Frame&>(*b.scheme());
        EXPECT_EQ(f.FoundIndex(), -1);
        EXPECT_TRUE(Posted(b.eventLog(), "Use BBMARK_DEFAULT BB mark style As error met"));
        // The marks give the same lists, so the same maps.
        EXPECT_EQ(b.map(0)[7], 8u);
        EXPECT_EQ(b.map(3)[5], 6u);
        EXPECT_EQ(b.map(2)[1023], 1022u);

        b.harness().host().config().values["bad block detection"] = 1;
        const std::size_t before = b.failReports().size();
        ASSERT_EQ(b.initialize().rc, 0u) << b.harness().last();
        b.powerUp();
        EXPECT_TRUE(Posted(b.eventLog(), "BB mark style As error met"));
        bool failed = false;
        for (std::size_t i = before; i < b.failReports().size(); ++i)
            failed = failed || (b.failReports()[i].op == AlgorithmTypes::BBSTYLE && b.failReports()[i].mask == 0x0F);
        EXPECT_TRUE(failed);
    }
}

}  // namespace
