// nandprog with "File System style" (ID 11): each socket's dump holds its (bad block,
// replacement) pairs in block 0 page 0 after the image's first eight bytes, and its bad image
// blocks on the reserved blocks at the device top.
#include <gtest/gtest.h>

#ifdef NANDPROG_PATH

#include <algorithm>

#include "tests/tools/nandprog_fixture.h"

namespace {

using namespace nandprog_test;
using Bytes = std::vector<std::uint8_t>;

constexpr std::uint32_t kRbaStart = kBlocks - 4;  // max_bad_blocks = 4

class NandprogFs : public Nandprog {};

bool Listed(const std::vector<std::uint32_t>& l, std::uint32_t b) {
    return std::find(l.begin(), l.end(), b) != l.end();
}

TEST_F(NandprogFs, EachSocketsDumpShowsItsPairs) {
    makeImage();
    // Socket 3: an image block and the first reserved block; 4: two image blocks and a reserved.
    const std::map<unsigned, std::vector<std::uint32_t>> bad = {
        {1, {}}, {2, {5}}, {3, {5, kRbaStart}}, {4, {3, 9, 30}}};
    writeJob(std::string(R"(image = "image.bin"
operations = ["Program", "Verify"]
)") + kDevice + R"([settings]
"Bad block handling type" = 11
)" + SocketsText(bad));
    const Outcome r = run("run job.toml -o out --dump -q");
    ASSERT_EQ(r.exit, 0) << r.out << r.err;
    const json rep = report();
    EXPECT_EQ(rep["scheme"]["name"], "File System style");
    for (const auto& [n, blocks] : bad) {
        SCOPED_TRACE("socket " + std::to_string(n));
        const json& sock = socket(rep, n);
        ASSERT_FALSE(sock.is_null());
        const std::vector<std::int64_t> map = sock["block_map"].get<std::vector<std::int64_t>>();
        Bytes pairs;
        std::uint32_t next = kRbaStart;
        for (std::uint32_t b : blocks) {
            while (Listed(blocks, next)) ++next;
            if (b < kRbaStart) {
                EXPECT_EQ(map[b], next) << "image block " << b;
            }
            for (std::uint32_t v : {b, next}) {
                pairs.push_back(static_cast<std::uint8_t>(v));
                pairs.push_back(static_cast<std::uint8_t>(v >> 8));
            }
            ++next;
        }
        const Bytes raw = dump(n);
        Bytes want = BytesAt(image_, 0, 8);
        want.insert(want.end(), pairs.begin(), pairs.end());
        want.resize(kPageBytes, 0xFF);
        EXPECT_EQ(BytesAt(raw, 0, kPageBytes), want);
        for (std::uint32_t b = 1; b < kImageBlocks; ++b)
            EXPECT_TRUE(PageEquals(raw, static_cast<std::uint32_t>(map[b]), image_, b, 0)) << "block " << b;
    }
}

}  // namespace

#endif
