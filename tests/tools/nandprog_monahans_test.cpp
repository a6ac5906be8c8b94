// nandprog with "Monahans BBM" (ID 108): a `run --dump` job whose dump of each socket holds its
// own relocation table in the last page of block 0, its bad image blocks on their replacements,
// and `nandprog schemes` lists the relocation-table and PAN registrations.
#include <gtest/gtest.h>

#ifndef NANDPROG_PATH

TEST(NandprogMonahans, NotBuilt) {
    GTEST_SKIP() << "nandprog is not built (native build with its packages only)";
}

#else

#include <algorithm>

#include "tests/tools/nandprog_fixture.h"

namespace {

using namespace nandprog_test;
using Bytes = std::vector<std::uint8_t>;

class NandprogMonahans : public Nandprog {};

TEST_F(NandprogMonahans, SchemesListsTheRegistrations) {
    const Outcome r = run("schemes");
    ASSERT_EQ(r.exit, 0) << r.err;
    const char* const rows[][3] = {
        {"108", "Monahans BBM", "..\\BBMgr_Monahans"},
        {"201", "Monahans with AtmelECC", "..\\BBMgr_Monahans_AtmelECC"},
        {"230", "Monahans with InternalECC", "..\\BBMgr_Monahans_InternalECC"},
        {"233", "Monahans with InternalECC V2", "..\\BBMgr_Monahans_InternalECC_V2"},
        {"248", "Monahans with BCH ECC", "..\\BBMgr_Monahans_with_BCH_ECC"},
        {"286", "BBM_Reserve_BBT", "..\\BBMgr_Reserve_BBT"},
        {"225", "Boot Rom", "..\\BBMgr_BootRom"},
        {"127", "PAN No Map style", "..\\BBMgr_PAN_No_Map"},
        {"169", "PAN No Map Config style", "..\\BBMgr_PAN_No_Map_Config"}};
    for (const auto& row : rows) {
        const std::string line = SchemeLine(r.out, row[0]);
        ASSERT_FALSE(line.empty()) << row[0] << " not listed:\n" << r.out;
        const std::size_t name = line.find(row[1]);
        EXPECT_NE(name, std::string::npos) << line;
        EXPECT_NE(line.find(row[2], name), std::string::npos) << line;
    }
}

// 32 blocks, R = 4: the area is blocks 28-31. Table: "NR", the count, then (bad, replacement)
// little-endian, 0xFFFF for a bad block in the area, 0xFF up to byte 4 + 4R - 1 = 19; the rest of
// the page is the image's.
TEST_F(NandprogMonahans, DumpHoldsEachSocketsTableInBlockZero) {
    makeImage();
    const Bytes& image = image_;
    const std::map<unsigned, std::vector<std::uint32_t>> bad = {
        {1, {}}, {2, {3}}, {3, {3, 31}}, {4, {30}}};
    const std::map<unsigned, Bytes> tables = {
        {1, {0x4E, 0x52, 0, 0}},
        {2, {0x4E, 0x52, 1, 0, 3, 0, 31, 0}},
        {3, {0x4E, 0x52, 2, 0, 3, 0, 30, 0, 31, 0, 0xFF, 0xFF}},
        {4, {0x4E, 0x52, 1, 0, 30, 0, 0xFF, 0xFF}},
    };
    writeJob(std::string("image = \"image.bin\"\noperations = [\"Program\", \"Verify\"]\n") +
             kDevice +
             "[settings]\n\"Bad block handling type\" = 108\n"
             "\"MON: Number of Reserved blocks\" = 4\n" +
             SocketsText(bad));
    const Outcome r = run("run job.toml -o out --dump -q");
    ASSERT_EQ(r.exit, 0) << r.out << r.err;
    EXPECT_EQ(report()["scheme"]["name"], "Monahans BBM");

    for (const auto& [n, blocks] : bad) {
        SCOPED_TRACE("socket " + std::to_string(n));
        const Bytes d = dump(n);
        ASSERT_EQ(d.size(), std::size_t{kBlocks} * kBlockBytes);
        const std::size_t last = std::size_t{kPages - 1} * kPageBytes;
        Bytes want = BytesAt(image, last, kPageBytes);
        std::fill(want.begin(), want.begin() + 20, 0xFF);
        std::copy(tables.at(n).begin(), tables.at(n).end(), want.begin());
        EXPECT_EQ(BytesAt(d, last, kPageBytes), want);
        for (std::uint32_t p = 0; p + 1 < kPages; ++p) EXPECT_TRUE(PageEquals(d, 0, image, 0, p)) << p;

        // Image blocks on their own blocks, a bad one on its replacement.
        for (std::uint32_t blk = 1; blk < kImageBlocks; ++blk) {
            const bool isBad = std::find(blocks.begin(), blocks.end(), blk) != blocks.end();
            const std::uint32_t phys = !isBad ? blk : n == 2 ? 31u : 30u;
            for (std::uint32_t p = 0; p < kPages; ++p)
                EXPECT_TRUE(PageEquals(d, phys, image, blk, p)) << "block " << blk << " page " << p;
        }
    }
}

}  // namespace

#endif
