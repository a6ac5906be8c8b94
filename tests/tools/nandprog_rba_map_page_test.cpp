// nandprog with "RBALGE25" (ID 275): `nandprog schemes` lists the map-page registrations, and a
// `run --dump` job shows each socket's two map-page copies on its table blocks, blank pages
// behind them, and the image blocks that fell on bad blocks in their replacements.
#include <gtest/gtest.h>

#ifndef NANDPROG_PATH

TEST(NandprogRbaMapPage, NotBuilt) {
    GTEST_SKIP() << "nandprog is not built (native build with its packages only)";
}

#else

#include <algorithm>

#include "bbm/codes/RbaSectorCodes.h"
#include "tests/tools/nandprog_fixture.h"

namespace {

using namespace nandprog_test;
using Bytes = std::vector<std::uint8_t>;

class NandprogRbaMapPage : public Nandprog {};

TEST_F(NandprogRbaMapPage, SchemesListsTheRegistrations) {
    const Outcome r = run("schemes");
    ASSERT_EQ(r.exit, 0) << r.err;
    const char* const rows[][3] = {{"275", "RBALGE25", "..\\BBMgr_RBA_LGE25"},
                                   {"280", "RBALGE22", "..\\BBMgr_RBA_LGE22"},
                                   {"277", "RBALGE14", "..\\BBMgr_RBA_LGE14"},
                                   {"193", "BCM Rererved Style", "..\\BBMgr_RBA4BCM"},
                                   {"218", "HYUNDAI", "..\\BBMgr_HyundaiTelecom"}};
    for (const auto& row : rows) {
        const std::string line = SchemeLine(r.out, row[0]);
        ASSERT_FALSE(line.empty()) << row[0] << " not listed:\n" << r.out;
        const std::size_t name = line.find(row[1]);
        EXPECT_NE(name, std::string::npos) << line;
        EXPECT_NE(line.find(row[2], name), std::string::npos) << line;
    }
}

// 2048 blocks of 2 pages of 512 + 16 bytes: R = 1984, table blocks 1976 and 1977.
constexpr std::uint32_t kBlocks275 = 2048;
constexpr std::uint32_t kPage275 = 528;
constexpr std::uint32_t kBlock275 = 2 * kPage275;

const char* const kDevice275 = R"(
[device]
name = "map page test device"
blocks = 2048
pages_per_block = 2
main_bytes = 512
spare_bytes = 16
max_bad_blocks = 64
)";

struct Pair {
    std::uint32_t bad, replacement;
};

// Layout A with the spare chunk's BCH code.
Bytes MapPage(std::uint32_t count, std::uint32_t redirect, const std::vector<Pair>& pairs) {
    Bytes p(kPage275, 0x00);
    auto be = [&](std::size_t at, std::uint32_t v) {
        for (int i = 0; i < 4; ++i) p[at + i] = static_cast<std::uint8_t>(v >> (24 - 8 * i));
    };
    be(0, 0x8192A5A7);
    be(4, count);
    be(8, redirect);
    for (std::size_t i = 0; i < pairs.size(); ++i) {
        be(12 + 8 * i, pairs[i].bad);
        be(16 + 8 * i, pairs[i].replacement);
    }
    std::fill(p.begin() + 512, p.end(), 0xFF);
    codes::RbaBch14Sector(p.data(), p.data() + 512, p.data() + 521);
    return p;
}

TEST_F(NandprogRbaMapPage, DumpShowsEachSocketsTwoMapCopies) {
    // The image ends with the scheme's blocks: logical blocks 0 .. T1 + 1.
    const Outcome g = run("image.bin --blocks 1978 --pages 2 --main 512 --spare 16 --seed 5",
                          NANDPROG_MKIMAGE_PATH);
    ASSERT_EQ(g.exit, 0) << g.err;
    const Bytes image = ReadBytes(dir_ / "image.bin");
    ASSERT_EQ(image.size(), std::size_t{1978} * kBlock275);

    const std::map<unsigned, std::vector<std::uint32_t>> bad = {
        {1, {}}, {2, {5, 2047}}, {3, {100, 1976}}, {4, {7, 1983}}};
    writeJob(std::string("image = \"image.bin\"\noperations = [\"Program\", \"Verify\"]\n") +
             kDevice275 + "[settings]\n\"Bad block handling type\" = 275\n" + SocketsText(bad));
    const Outcome r = run("run job.toml -o out --dump -q");
    ASSERT_EQ(r.exit, 0) << r.out << r.err;

    struct Want {
        std::uint32_t count, redirect, copy1, copy2;
        std::vector<Pair> pairs;
    };
    const std::map<unsigned, Want> want = {
        {1, {0, 2047, 1976, 1983, {}}},
        {2, {2, 2045, 1976, 1983, {{5, 2046}}}},
        {3, {1, 2045, 1977, 1983, {{100, 2047}, {1976, 2046}}}},
        {4, {1, 2045, 1976, 1982, {{7, 2047}, {1983, 2046}}}},
    };
    Bytes blank(kPage275, 0x00);
    std::fill(blank.begin() + 512, blank.end(), 0xFF);
    codes::RbaBch14Sector(blank.data(), blank.data() + 512, blank.data() + 521);

    for (const auto& [n, w] : want) {
        SCOPED_TRACE("socket " + std::to_string(n));
        const Bytes d = dump(n);
        ASSERT_EQ(d.size(), std::size_t{kBlocks275} * kBlock275);
        const Bytes page = MapPage(w.count, w.redirect, w.pairs);
        for (std::uint32_t copy : {w.copy1, w.copy2}) {
            EXPECT_EQ(BytesAt(d, std::size_t{copy} * kBlock275, kPage275), page) << "block " << copy;
            EXPECT_EQ(BytesAt(d, std::size_t{copy} * kBlock275 + kPage275, kPage275), blank);
        }
        for (const Pair& p : w.pairs) {
            if (p.bad >= 1976) continue;
            EXPECT_EQ(BytesAt(d, std::size_t{p.replacement} * kBlock275, kBlock275),
                      BytesAt(image, std::size_t{p.bad} * kBlock275, kBlock275))
                << "image block " << p.bad << " in " << p.replacement;
        }
        EXPECT_EQ(BytesAt(d, 1975u * kBlock275, kBlock275), BytesAt(image, 1975u * kBlock275, kBlock275));
    }
}

}  // namespace

#endif
