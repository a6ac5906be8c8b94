// nandprog with "Generic MPF NFC IMX28 BBT" (ID 281): listed by `nandprog schemes`, and a
// `run --dump` job whose dumps equal what the scheme bench programs, each socket's DBBT pages
// in blocks 4-7 listing its own bad blocks.
#include <gtest/gtest.h>

#ifdef NANDPROG_PATH

#include <fstream>
#include <sstream>

#include "bbm/codes/Imx28Boot.h"
#include "tests/support/SchemeBench.h"
#include "tests/tools/nandprog_bench.h"
#include "tests/tools/nandprog_fixture.h"

namespace {

using namespace nandprog_test;

// Boot area 0-7, then 8-15 for 6 image blocks and 16-31 for 12; the DBBT built.
std::map<std::string, std::uint32_t> Layout() {
    struct P {
        std::uint32_t start, end, length;
    };
    const P parts[] = {{0, 7, 8}, {8, 15, 6}, {16, 31, 12}};
    std::map<std::string, std::uint32_t> s = {{"iMX DBBT Create?", 1}};
    for (unsigned n = 1; n <= 16; ++n) {
        const P p = n <= 3 ? parts[n - 1] : P{0xFFFFFFFFu, 0xFFFFFFFFu, 0xFFFFFFFFu};
        const std::string k = "QMP Partition " + std::to_string(n) + " ";
        s[k + "Start"] = p.start;
        s[k + "End"] = p.end;
        s[k + "Length"] = p.length;
    }
    return s;
}

std::uint32_t Le32(const std::vector<std::uint8_t>& b, std::size_t at) {
    return b[at] | b[at + 1] << 8 | b[at + 2] << 16 | static_cast<std::uint32_t>(b[at + 3]) << 24;
}

class NandprogImx28 : public Nandprog {
protected:
    // The generated image with a valid FCB in block 0 page 0 and "DBBT" in block 4 page 0.
    void makeBootImage() {
        makeImage(kBlocks);
        std::uint32_t sum = 0;
        for (std::size_t i = 16; i < 524; ++i) sum += image_[i];
        sum = ~sum;
        for (unsigned k = 0; k < 4; ++k) image_[12 + k] = static_cast<std::uint8_t>(sum >> (8 * k));
        for (std::size_t i = 0; i < 512; ++i) image_[524 + i] = codes::Imx28FcbParity(image_[12 + i]);
        const std::size_t dbbt = std::size_t{4} * kBlockBytes + 14;
        for (unsigned k = 0; k < 4; ++k) image_[dbbt + k] = static_cast<std::uint8_t>("DBBT"[k]);
        std::ofstream(dir_ / "image.bin", std::ios::binary)
            .write(reinterpret_cast<const char*>(image_.data()), static_cast<std::streamsize>(image_.size()));
    }
};

TEST_F(NandprogImx28, ListedBySchemes) {
    const Outcome r = run("schemes");
    ASSERT_EQ(r.exit, 0) << r.err;
    ExpectListed(r.out, {{"281", "Generic MPF NFC IMX28 BBT", "..\\BBMgr_GMPF_NFC_IMX28_BBT"}});
}

TEST_F(NandprogImx28, DumpsHoldEachSocketsDbbt) {
    makeBootImage();
    const std::map<unsigned, std::vector<std::uint32_t>> bad = {{1, {}}, {2, {2}}, {3, {10, 20}}, {4, {}}};
    std::ostringstream settings;
    settings << "\"Bad block handling type\" = 281\n";
    for (const auto& [name, value] : Layout()) settings << '"' << name << "\" = " << value << '\n';
    writeJob("image = \"image.bin\"\noperations = [\"Program\", \"Verify\"]\n" + std::string(kDevice) +
             "[settings]\n" + settings.str() + SocketsText(bad));
    const Outcome r = run("run job.toml -o out -q --dump");
    ASSERT_EQ(r.exit, 0) << r.out << r.err;
    EXPECT_EQ(report()["scheme"]["name"], "Generic MPF NFC IMX28 BBT");

    bench::SchemeBench b(BenchJob(281, image_, Layout(), bad));
    ASSERT_EQ(b.run().rc, 0u) << b.harness().last();

    for (const auto& [n, blocks] : bad) {
        SCOPED_TRACE("socket " + std::to_string(n));
        const std::vector<std::uint8_t> d = dump(n);
        ASSERT_NO_FATAL_FAILURE(ExpectDumpEqualsBench(d, b, n));
        for (std::uint32_t blk = 4; blk < 8; ++blk) {
            const auto page = BytesAt(d, std::size_t{blk} * kBlockBytes, kPageBytes);
            const auto table = BytesAt(d, std::size_t{blk} * kBlockBytes + 4 * kPageBytes, kPageBytes);
            EXPECT_EQ(Le32(page, 22), blocks.size());
            EXPECT_EQ(Le32(table, 14), blocks.size());
            for (std::size_t i = 0; i < blocks.size(); ++i) EXPECT_EQ(Le32(table, 18 + 4 * i), blocks[i]);
        }
    }
    // Socket 2's boot-area bad block 2 stays unprogrammed; socket 3's 10 keeps its place too.
    EXPECT_FALSE(PageEquals(dump(2), 2, image_, 2, 3));
    EXPECT_TRUE(PageEquals(dump(1), 2, image_, 2, 3));
    EXPECT_TRUE(PageEquals(dump(3), 11, image_, 11, 3));
    EXPECT_TRUE(PageEquals(dump(3), 21, image_, 20, 3));
}

}  // namespace

#endif
