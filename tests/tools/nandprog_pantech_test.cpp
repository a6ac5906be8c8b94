// nandprog with "Pantech Bad Block Management" (ID 118): a `run --dump` job on a 2048-block
// device whose dump of each socket holds, in pages 0-7 of block 0, its own system block with its
// drives' bad blocks, each 528-byte sector word-reversed with its Reed-Solomon code.
#include <gtest/gtest.h>

#ifndef NANDPROG_PATH

TEST(NandprogPantech, NotBuilt) {
    GTEST_SKIP() << "nandprog is not built (native build with its packages only)";
}

#else

#include <algorithm>
#include <cstring>

#include "bbm/codes/FsCodes.h"
#include "tests/tools/nandprog_fixture.h"

namespace {

using namespace nandprog_test;
using Bytes = std::vector<std::uint8_t>;

class NandprogPantech : public Nandprog {};

constexpr std::uint32_t kDevBlocks = 2048;

// System-block bytes from a dumped page: each sector's 520 coded bytes back in order, the code
// checked on the way.
Bytes Unpack(const Bytes& page, std::string& codeErrors) {
    Bytes out;
    for (std::size_t k = 0; k < 4; ++k) {
        const std::uint8_t* sec = page.data() + 528 * k;
        std::uint8_t ecc[8];
        codes::Rs10ReflectedEcc(sec, 520, ecc);
        if (std::memcmp(ecc, sec + 520, 8) != 0) codeErrors += " sector " + std::to_string(k);
        for (std::size_t j = 0; j < 512; ++j) out.push_back(sec[(j & ~std::size_t{3}) + 3 - (j & 3)]);
    }
    return out;
}

std::uint32_t Le32(const Bytes& b, std::size_t at) {
    return b[at] | (b[at + 1] << 8) | (b[at + 2] << 16) | (static_cast<std::uint32_t>(b[at + 3]) << 24);
}

TEST_F(NandprogPantech, DumpHoldsEachSocketsSystemBlock) {
    makeImage(1040);
    const std::map<unsigned, std::vector<std::uint32_t>> bad = {
        {1, {}}, {2, {384}}, {3, {5, 1030}}, {4, {3, 390, 1025}}};
    writeJob(std::string(R"job(image = "image.bin"
operations = ["Program", "Verify"]
[device]
name = "pantech test device"
blocks = 2048
pages_per_block = 8
main_bytes = 2048
spare_bytes = 64
max_bad_blocks = 20
[settings]
"Bad block handling type" = 118
"Pantech_Skip: Boot and DMSS Size (in blocks)" = 10
"Pantech_Skip: Data 1 Size (in blocks)" = 10
"Pantech_Skip: Data 2 Size (in blocks)" = 10
)job") + SocketsText(bad));
    const Outcome r = run("run job.toml -o out --dump -q");
    ASSERT_EQ(r.exit, 0) << r.out << r.err;
    EXPECT_EQ(report()["scheme"]["name"], "Pantech Bad Block Management");

    // Recorded per drive (block x 16): the bad blocks each drive's data passed over.
    const std::map<unsigned, std::array<std::vector<std::uint32_t>, 3>> recorded = {
        {1, {}}, {2, {{{}, {384}, {}}}}, {3, {{{5}, {}, {1030}}}}, {4, {{{3}, {390}, {1025}}}}};
    for (const auto& [n, blocks] : bad) {
        SCOPED_TRACE("socket " + std::to_string(n));
        const Bytes d = dump(n);
        ASSERT_EQ(d.size(), std::size_t{kDevBlocks} * kBlockBytes);
        Bytes sb;
        std::string codeErrors;
        for (std::uint32_t p = 0; p < 8; ++p) {
            const Bytes s = Unpack(BytesAt(d, std::size_t{p} * kPageBytes, kPageBytes), codeErrors);
            sb.insert(sb.end(), s.begin(), s.end());
        }
        EXPECT_EQ(codeErrors, "");
        const std::string ver = "OKNFS_SYS_FAT_100S";
        EXPECT_EQ(std::string(reinterpret_cast<const char*>(sb.data())), ver);
        EXPECT_EQ(std::string(reinterpret_cast<const char*>(sb.data() + 15872)), ver);
        EXPECT_EQ(Le32(sb, 696), 6144u);
        for (std::size_t drive = 0; drive < 3; ++drive) {
            const std::size_t rec = 2560 + 2048 * drive;
            EXPECT_EQ(std::string(reinterpret_cast<const char*>(sb.data() + rec), 8), "OKNFS1S0");
            EXPECT_EQ(std::string(reinterpret_cast<const char*>(sb.data() + rec + 2040), 8), "OKNFS1S0");
            const auto& want = recorded.at(n)[drive];
            ASSERT_EQ(Le32(sb, rec + 8), want.size()) << "drive " << drive;
            for (std::size_t i = 0; i < want.size(); ++i) EXPECT_EQ(Le32(sb, rec + 12 + 4 * i), want[i] * 16);
        }
        // Drive data on the drive's good blocks; pages 8 and up of block 0 do not exist here.
        auto isBad = [&](std::uint32_t b) { return std::find(blocks.begin(), blocks.end(), b) != blocks.end(); };
        for (std::uint32_t first : {0u, 384u, 1024u}) {
            std::uint32_t phys = first;
            for (std::uint32_t l = first; l < first + 10; ++l, ++phys) {
                while (isBad(phys)) ++phys;
                if (l == 0) continue;  // block 0's pages are the system block's
                EXPECT_TRUE(PageEquals(d, phys, image_, l, 0)) << l << " on " << phys;
            }
        }
    }
}

}  // namespace

#endif
