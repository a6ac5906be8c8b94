// nandprog with "Datalight FlashFX Pro 4.1" (ID 210): a `run --dump` job whose dump of each
// socket holds its own block-map page in its two map blocks (status byte and code in the
// spare), and its bad image block on the replacement.
#include <gtest/gtest.h>

#ifndef NANDPROG_PATH

TEST(NandprogFfx, NotBuilt) {
    GTEST_SKIP() << "nandprog is not built (native build with its packages only)";
}

#else

#include <algorithm>

#include "bbm/codes/Hamming.h"
#include "tests/tools/nandprog_fixture.h"

namespace {

using namespace nandprog_test;
using Bytes = std::vector<std::uint8_t>;

class NandprogFfx : public Nandprog {};

void Le(Bytes& p, std::size_t at, std::uint32_t v, unsigned n) {
    for (unsigned i = 0; i < n; ++i) p[at + i] = static_cast<std::uint8_t>(v >> (8 * i));
}

// 256 blocks of 8 pages: R = 6, the reserve is 250-255, B = 250.
TEST_F(NandprogFfx, DumpHoldsEachSocketsMapPages) {
    constexpr std::uint32_t kDevBlocks = 256;
    // The file system's image fills the user area; the reserve's blocks are erased.
    makeImage(250);
    image_.resize(std::size_t{kDevBlocks} * kBlockBytes, 0xFF);
    std::ofstream(dir_ / "image.bin", std::ios::binary)
        .write(reinterpret_cast<const char*>(image_.data()), static_cast<std::streamsize>(image_.size()));
    struct Socket {
        std::vector<std::uint32_t> bad;
        std::uint32_t copy0;
        std::map<std::uint32_t, std::uint32_t> entries;
        std::uint32_t moved, to;  // an image block and its replacement (moved 0: none)
    };
    const std::map<unsigned, Socket> sockets = {
        {1, {{}, 254, {{0, 0x7FFFFFFF}, {1, 0x7FFFFFFF}}, 0, 0}},
        {2, {{5}, 254, {{0, 0x7FFFFFFF}, {1, 0x7FFFFFFF}, {2, 0x80000005}}, 5, 253}},
        {3, {{255}, 253, {{0, 0x7FFFFFFE}, {1, 0x7FFFFFFF}, {2, 0x7FFFFFFF}}, 0, 0}},
        {4, {{7, 252}, 254, {{0, 0x7FFFFFFF}, {1, 0x7FFFFFFF}, {2, 0x80000007}, {3, 0x7FFFFFFE}}, 7, 253}},
    };
    std::map<unsigned, std::vector<std::uint32_t>> bad;
    for (const auto& [n, s] : sockets) bad[n] = s.bad;
    std::string device = kDevice;
    device.replace(device.find("blocks = 32"), 11, "blocks = 256");
    writeJob(std::string("image = \"image.bin\"\noperations = [\"Program\", \"Verify\"]\n") + device +
             "[settings]\n\"Bad block handling type\" = 210\n" + SocketsText(bad));
    const Outcome r = run("run job.toml -o out --dump -q");
    ASSERT_EQ(r.exit, 0) << r.out << r.err;
    EXPECT_EQ(report()["scheme"]["name"], "Datalight FlashFX Pro 4.1");

    for (const auto& [n, s] : sockets) {
        SCOPED_TRACE("socket " + std::to_string(n));
        const Bytes d = dump(n);
        ASSERT_EQ(d.size(), std::size_t{kDevBlocks} * kBlockBytes);
        for (std::uint32_t copy = 0; copy < 2; ++copy) {
            Bytes want(kPageBytes, 0xFF);
            const std::uint8_t sig[8] = {0xDB, 0xC0, 0x95, 0x77, 0x7A, 0x5C, 0xF7, 0x2C};
            std::copy(sig, sig + 8, want.begin());
            // UBA 250 and R 6 with parity; 16 KiB blocks are written as 0x4000.
            for (const std::size_t at : {8u, 16u}) Le(want, at, 0x800000FA, 4);
            for (const std::size_t at : {12u, 20u}) Le(want, at, 0x4000, 2);
            Le(want, 14, copy == 0 ? 0 : 0xFFFF, 2);
            Le(want, 22, 2048, 2);
            for (const std::size_t at : {26u, 28u}) Le(want, at, 0x8006, 2);
            for (const auto& [k, v] : s.entries) Le(want, 32 + 4 * k, v, 4);
            want[2048 + 7] = 0x0F;
            const std::uint32_t e = codes::DclEccGenerate(want.data(), 512);
            for (const std::size_t at : {2048u + 12u, 2048u + 8u}) {
                want[at] = static_cast<std::uint8_t>(e >> 14);
                want[at + 1] = static_cast<std::uint8_t>(e >> 6);
                want[at + 2] = static_cast<std::uint8_t>((e << 2) | 3u);
            }
            const std::uint32_t blk = s.copy0 + copy;
            EXPECT_EQ(BytesAt(d, std::size_t{blk} * kBlockBytes, kPageBytes), want) << "copy " << copy;
            for (std::uint32_t p = 1; p < kPages; ++p)
                EXPECT_EQ(BytesAt(d, std::size_t{blk} * kBlockBytes + p * kPageBytes, kPageBytes),
                          Bytes(kPageBytes, 0xFF));
        }
        for (std::uint32_t p = 0; s.moved != 0 && p < kPages; ++p)
            EXPECT_TRUE(PageEquals(d, s.to, image_, s.moved, p)) << p;
        EXPECT_TRUE(PageEquals(d, 9, image_, 9, 0));
    }
}

}  // namespace

#endif
