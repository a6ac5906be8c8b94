// nandprog with "GBBM v2.2 for SMD Image Format" (ID 95): each socket's raw dump holds its own
// XSR management pages at the blocks the scheme chose for it; `nandprog schemes` lists the XSR
// registrations.
#include <gtest/gtest.h>

#ifdef NANDPROG_PATH

#include <algorithm>
#include <cstring>

#include "tests/tools/nandprog_fixture.h"

namespace {

using namespace nandprog_test;
using Bytes = std::vector<std::uint8_t>;

constexpr std::uint32_t kRbaStart = 24;

class NandprogXsr : public Nandprog {
protected:
    // Page `page` of block `block` in a socket's dump.
    static Bytes PageOf(const Bytes& dump, std::uint32_t block, std::uint32_t page) {
        return BytesAt(dump, std::size_t{block} * kBlockBytes + std::size_t{page} * kPageBytes,
                       kPageBytes);
    }
};

bool Starts(const Bytes& b, std::size_t at, const std::string& text) {
    return b.size() >= at + text.size() && std::memcmp(&b[at], text.data(), text.size()) == 0;
}

std::uint32_t Le16(const Bytes& b, std::size_t at) { return b[at] | (b[at + 1] << 8); }

TEST_F(NandprogXsr, EachSocketsDumpHoldsItsManagementPagesAtItsBlocks) {
    makeImage(30);
    // The image fills the 30 blocks the scheme places (24 user blocks and six management ones).
    // Socket 2: a locked-area block; 3: an unlocked-area block and the RBA's first block;
    // 4: the device's last block.
    const std::map<unsigned, std::vector<std::uint32_t>> bad = {
        {1, {}}, {2, {2}}, {3, {9, 24}}, {4, {31}}};
    writeJob(R"(image = "image.bin"
operations = ["Program", "Verify"]
[device]
name = "xsr test device"
blocks = 32
pages_per_block = 8
main_bytes = 2048
spare_bytes = 64
max_bad_blocks = 4
[settings]
"Bad block handling type" = 95
"RBA area: Start block" = 24
"RBA area: Number of blocks" = 8
"UBA area: Start block" = 0
"Unlocked area: Start block" = 4
"NumOfPartEntry" = 1
"Partition 1 ID" = 7
"Partition 1 Attribute" = 1
"Partition 1 Start" = 0
"Partition 1 Length" = 24
"EPIAID" = 0x55
"EPIASize" = 16
"EPIAInf1" = "board one"
)" + SocketsText(bad));
    const Outcome r = run("run job.toml -o out --dump -q");
    ASSERT_EQ(r.exit, 0) << r.out << r.err;

    const json rep = report();
    EXPECT_EQ(rep["scheme"]["name"], "GBBM v2.2 for SMD Image Format");
    for (const auto& [n, blocks] : bad) {
        SCOPED_TRACE("socket " + std::to_string(n));
        const json& sock = socket(rep, n);
        ASSERT_FALSE(sock.is_null());
        const std::vector<std::int64_t> map = sock["block_map"].get<std::vector<std::int64_t>>();
        ASSERT_EQ(map.size(), std::size_t{kRbaStart + 6});
        // The six management blocks: four good ones up from the RBA start, two down from the end.
        std::vector<std::uint32_t> up, down;
        for (std::uint32_t b = kRbaStart; up.size() < 4; ++b)
            if (std::find(blocks.begin(), blocks.end(), b) == blocks.end()) up.push_back(b);
        for (std::uint32_t b = kBlocks - 1; down.size() < 2; --b)
            if (std::find(blocks.begin(), blocks.end(), b) == blocks.end()) down.push_back(b);
        const std::vector<std::uint32_t> mgmt = {up[0], up[1], up[2], up[3], down[0], down[1]};
        for (unsigned d = 0; d < 6; ++d) EXPECT_EQ(map[kRbaStart + d], mgmt[d]) << "d " << d;

        const Bytes raw = dump(n);
        ASSERT_EQ(raw.size(), std::size_t{kBlocks} * kBlockBytes);
        const Bytes upcb1 = PageOf(raw, mgmt[2], 0), upcb2 = PageOf(raw, mgmt[3], 0);
        const Bytes lpcb = PageOf(raw, mgmt[4], 0), map1 = PageOf(raw, mgmt[2], 1);
        for (std::size_t sector : {0u, 512u}) {
            EXPECT_TRUE(Starts(upcb1, sector, "ULOCKPCH"));
            EXPECT_EQ(Le16(upcb1, sector + 10), mgmt[3]) << "names the second UPCB block";
            EXPECT_TRUE(Starts(upcb2, sector, "ULOCKPCH"));
            EXPECT_EQ(Le16(upcb2, sector + 10), mgmt[2]) << "names the first UPCB block";
            EXPECT_TRUE(Starts(lpcb, sector, "LOCKPCHD"));
            EXPECT_EQ(Le16(lpcb, sector + 10), mgmt[5]);
            EXPECT_TRUE(Starts(map1, sector, std::string("\xFE\xFC\x01\x00", 4)));
        }
        EXPECT_TRUE(Starts(lpcb, 1024, "XSRPARTI"));
        EXPECT_EQ(upcb1[1024], 0x55) << "the information page in sectors 2 and 3";
        EXPECT_TRUE(Starts(upcb1, 1032, "board one"));
        // The unlocked-area map lists the unlocked-area bad block with its replacement.
        const bool unlockedBad = std::find(blocks.begin(), blocks.end(), 9u) != blocks.end();
        if (unlockedBad) {
            EXPECT_EQ(Le16(map1, 4), 9u);
            EXPECT_EQ(Le16(map1, 6), up[3] + 1 - kRbaStart);
        } else {
            EXPECT_EQ(map1[4], 0xFF);
        }
        for (unsigned d : {0u, 1u, 5u})
            for (std::uint32_t p = 0; p < kPages; ++p) {
                const Bytes page = PageOf(raw, mgmt[d], p);
                EXPECT_TRUE(std::all_of(page.begin(), page.end(), [](std::uint8_t v) { return v == 0xFF; }))
                    << "block " << mgmt[d] << " page " << p << " stays blank";
            }
    }
}

TEST_F(NandprogXsr, SchemesListsTheXsrRegistrations) {
    const Outcome r = run("schemes");
    ASSERT_EQ(r.exit, 0) << r.err;
    const std::string& out = r.out;
    for (const char* line : {"Samsung GBBM2_UPCB", "Samsung GBBM2", "GBBM v2.2 for SMD Image Format",
                             "AMAX GBBM v2.2"})
        EXPECT_NE(out.find(line), std::string::npos) << line << "\n" << out;
    for (const char* id : {"\n28 ", "\n33 ", "\n95 ", "\n112 "})
        EXPECT_NE(out.find(id), std::string::npos) << id;
}

}  // namespace

#endif
