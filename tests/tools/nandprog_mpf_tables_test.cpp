// nandprog with the table members of the generic partition frame (IDs 318, 220, 289, 304, 252):
// each socket's raw dump equals what the scheme bench programs for the same job, and holds that
// socket's table page where the scheme places it; `nandprog schemes` lists the six members.
#include <gtest/gtest.h>

#ifdef NANDPROG_PATH

#include <cstring>
#include <sstream>

#include "bbm/codes/Rs10.h"
#include "tests/bbm/mpf/qmp_support.h"
#include "tests/support/SchemeBench.h"
#include "tests/tools/nandprog_bench.h"
#include "tests/tools/nandprog_fixture.h"

namespace {

using namespace nandprog_test;
using Bytes = std::vector<std::uint8_t>;

// Image partition 0-23 for 16 blocks, table partition 24-31 ("BBT Enabled" 0).
std::map<std::string, std::uint32_t> Layout() {
    std::map<std::string, std::uint32_t> s = qmptest::Partitions({{0, 23, 16}, {24, 31, 2}});
    s["BBT Enabled"] = 0;
    s["Debug Messages in Eventlog"] = 1;
    return s;
}

struct Member {
    std::uint32_t id;
    const char* name;
    std::size_t signature;  // page byte of "Bbt0" / "1tbB"; 0: the image's own page (318)
};

class NandprogMpfTables : public Nandprog, public ::testing::WithParamInterface<Member> {};

TEST_P(NandprogMpfTables, DumpsHoldEachSocketsTablePage) {
    const Member m = GetParam();
    makeImage(kBlocks);
    // Host socket 3 (DUT 1) has its main table below block 31, socket 4 (DUT 0) its mirror
    // below block 30.
    const BadBySocket bad = {{1, {}}, {2, {3}}, {3, {31}}, {4, {5, 30}}};
    std::ostringstream settings;
    settings << "\"Bad block handling type\" = " << m.id << "\n";
    for (const auto& [name, value] : Layout()) settings << '"' << name << "\" = " << value << '\n';
    writeJob("image = \"image.bin\"\noperations = [\"Program\", \"Verify\"]\n" + std::string(kDevice) +
             "[settings]\n" + settings.str() + SocketsText(bad));
    const Outcome r = run("run job.toml -o out -q --dump");
    ASSERT_EQ(r.exit, 0) << r.out << r.err;
    EXPECT_EQ(report()["scheme"]["name"], m.name);

    bench::SchemeBench b(BenchJob(m.id, image_, Layout(), bad));
    ASSERT_EQ(b.run().rc, 0u) << b.harness().last();

    struct Copies {
        unsigned socket;
        std::uint32_t main, mirror;
    };
    for (const Copies c : {Copies{1, 31, 30}, Copies{3, 30, 29}, Copies{4, 31, 29}}) {
        SCOPED_TRACE("socket " + std::to_string(c.socket));
        const Bytes d = dump(c.socket);
        ASSERT_NO_FATAL_FAILURE(ExpectDumpEqualsBench(d, b, c.socket));
        const Bytes main = BytesAt(d, std::size_t{c.main} * kBlockBytes, kPageBytes);
        const Bytes mirror = BytesAt(d, std::size_t{c.mirror} * kBlockBytes, kPageBytes);
        if (m.signature == 0) {
            // The image's page with the socket's pairs cleared and its rows coded again.
            Bytes want = BytesAt(image_, std::size_t{31} * kBlockBytes, kPageBytes);
            for (std::uint32_t blk : bad.at(c.socket)) want[blk / 4] &= static_cast<std::uint8_t>(~(3u << (2 * (blk % 4))));
            for (std::size_t row = 0; row < 4; ++row)
                codes::Compute512_ReedSolomon(want.data() + 512 * row, want.data() + 2054 + 16 * row);
            EXPECT_EQ(main, want);
            continue;
        }
        EXPECT_EQ(BytesAt(main, m.signature, 5), (Bytes{'B', 'b', 't', '0', 1}));
        EXPECT_EQ(BytesAt(mirror, m.signature, 5), (Bytes{'1', 't', 'b', 'B', 1}));
        // Each socket's own bad blocks: block 3 in byte 0, 5 in byte 1, 30 and 31 in byte 7.
        const std::vector<std::uint32_t>& own = bad.at(c.socket);
        Bytes map(8, 0xFF);
        for (std::uint32_t blk : own) map[blk / 4] &= static_cast<std::uint8_t>(~(3u << (2 * (blk % 4))));
        EXPECT_EQ(BytesAt(main, 0, 8), map);
    }
}

INSTANTIATE_TEST_SUITE_P(Members, NandprogMpfTables,
                         ::testing::Values(Member{318, "MPF DavinCi with Bbt", 0},
                                           Member{220, "Generic MPF NFC BBT ECC", 512},
                                           Member{289, "Generic MPF NFC BBT ECC", 2056},
                                           Member{304, "Generic MPF NFC BBT ECC", 2059},
                                           Member{252, "Generic MPF NFC IMX25 BBT", 512}),
                         [](const ::testing::TestParamInfo<Member>& p) { return std::to_string(p.param.id); });

class NandprogMpfTableList : public Nandprog {};

TEST_F(NandprogMpfTableList, SchemesListsTheSixMembers) {
    const Outcome r = run("schemes");
    ASSERT_EQ(r.exit, 0) << r.err;
    ExpectListed(r.out, {{"318", "MPF DavinCi with Bbt", "..\\BBMgr_MPF_DaVinci_BBT"},
                         {"220", "Generic MPF NFC BBT ECC", "..\\BBMgr_GMPF_NFC_IMX35_BBT"},
                         {"289", "Generic MPF NFC BBT ECC", "..\\BBMgr_GMPF_Xilinx_ECC_BBT"},
                         {"291", "Generic MPF NFC BBT ECC", "..\\BBMgr_GMPF_MPC8313_ECC_BBT"},
                         {"304", "Generic MPF NFC BBT ECC", "..\\BBMgr_GMPF_BCH24_45_ECC_BBT"},
                         {"252", "Generic MPF NFC IMX25 BBT", "..\\BBMgr_GMPF_NFC_IMX25_BBT"}});
}

}  // namespace

#endif
