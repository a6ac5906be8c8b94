// nandprog with "WSP NAND Training" (ID 148): each socket's raw dump holds its table pages (the
// next free replacement block, the bit mask, the bad-block table, each with the half-sector code)
// at its last two good blocks, and its bad image blocks in the replacement area; `nandprog
// schemes` lists it with the XSR variants.
#include <gtest/gtest.h>

#ifdef NANDPROG_PATH

#include <algorithm>

#include "bbm/codes/Hamming.h"
#include "tests/tools/nandprog_fixture.h"

namespace {

using namespace nandprog_test;
using Bytes = std::vector<std::uint8_t>;

constexpr std::uint32_t kBbt = 4;                     // replacement blocks 26-29
constexpr std::uint32_t kRbaStart = kBlocks - kBbt - 2;

class NandprogWsp : public Nandprog {};

bool Listed(const std::vector<std::uint32_t>& l, std::uint32_t b) {
    return std::find(l.begin(), l.end(), b) != l.end();
}

TEST_F(NandprogWsp, EachSocketsDumpHoldsItsTablePagesAtItsLastGoodBlocks) {
    makeImage(kBlocks);
    // Socket 2: an image block; 3: an image block and one of the replacement area; 4: the
    // device's last block, so its tables move down one.
    const std::map<unsigned, std::vector<std::uint32_t>> bad = {
        {1, {}}, {2, {5}}, {3, {9, 27}}, {4, {31}}};
    writeJob(std::string(R"(image = "image.bin"
operations = ["Program", "Verify"]
)") + kDevice + R"([settings]
"Bad block handling type" = 148
"Bad Block Table Size" = 4
"Bit Mask Table Size" = 4
)" + SocketsText(bad));
    const Outcome r = run("run job.toml -o out --dump -q");
    ASSERT_EQ(r.exit, 0) << r.out << r.err;

    const json rep = report();
    EXPECT_EQ(rep["scheme"]["name"], "WSP NAND Training");
    for (const auto& [n, blocks] : bad) {
        SCOPED_TRACE("socket " + std::to_string(n));
        const json& sock = socket(rep, n);
        ASSERT_FALSE(sock.is_null());
        const std::vector<std::int64_t> map = sock["block_map"].get<std::vector<std::int64_t>>();
        ASSERT_EQ(map.size(), std::size_t{kBlocks});
        // Replacements from the area's first block up, over its bad blocks.
        std::uint32_t next = kRbaStart;
        Bytes mask(4, 0xFF), table(kBbt, 0xFF);
        std::size_t at = 0;
        for (std::uint32_t b : blocks) {
            if (b >= kRbaStart) continue;
            while (Listed(blocks, next)) ++next;
            EXPECT_EQ(map[b], next) << "image block " << b;
            mask[b / 8] = static_cast<std::uint8_t>(mask[b / 8] & ~(1u << (b % 8)));
            table[at++] = static_cast<std::uint8_t>(b);
            table[at++] = static_cast<std::uint8_t>(b >> 8);
            ++next;
        }
        std::uint32_t top = kBlocks - 1;
        while (Listed(blocks, top)) --top;
        std::uint32_t second = top - 1;
        while (Listed(blocks, second)) --second;
        EXPECT_EQ(map[kBlocks - 1], top);
        EXPECT_EQ(map[kBlocks - 2], second);

        const Bytes raw = dump(n);
        ASSERT_EQ(raw.size(), std::size_t{kBlocks} * kBlockBytes);
        for (std::uint32_t b = 0; b < kRbaStart; ++b) {
            if (Listed(blocks, b)) continue;
            EXPECT_TRUE(PageEquals(raw, b, image_, b, 1)) << "block " << b << " holds itself";
        }
        const std::pair<std::uint32_t, std::uint32_t> tables[] = {{top, kBlocks - 1},
                                                                  {second, kBlocks - 2}};
        for (const auto& [phys, logical] : tables)
            for (std::uint32_t p = 0; p < kPages; ++p) {
                Bytes want = BytesAt(image_, std::size_t{logical} * kBlockBytes + p * kPageBytes,
                                     kPageBytes);
                if (p == 0 || p == 3 || p == 4) {
                    if (p == 0) {
                        want[12] = static_cast<std::uint8_t>(next);
                        want[13] = static_cast<std::uint8_t>(next >> 8);
                    }
                    if (p == 3) std::copy(mask.begin(), mask.end(), want.begin());
                    if (p == 4) std::copy(table.begin(), table.end(), want.begin());
                    codes::UpdateECCLargeBlk(want.data(), want.data() + 2048);
                }
                EXPECT_EQ(BytesAt(raw, std::size_t{phys} * kBlockBytes + p * kPageBytes, kPageBytes),
                          want)
                    << "table block " << phys << " page " << p;
            }
    }
}

TEST_F(NandprogWsp, SchemesListsWspAndTheXsrVariants) {
    const Outcome r = run("schemes");
    ASSERT_EQ(r.exit, 0) << r.err;
    for (const char* line : {"\n148 ", "WSP NAND Training", "\n77 ", "Samsung GBBM2.2 For PIA File",
                             "\n172 ", "XSR with ADI solution", "\n262 ", "Samsung GBBM2 XSR"})
        EXPECT_NE(r.out.find(line), std::string::npos) << line << "\n" << r.out;
}

}  // namespace

#endif
