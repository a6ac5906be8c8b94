// ID 267 "Skip Avaya": the per-socket partition header in page 0 of block 0 with its quarter
// codes, the program list of the partitions' data, and the partition tables it refuses.
#include <gtest/gtest.h>

#include <cstring>

#include "tests/bbm/skip/boot_codes.h"
#include "tests/support/SchemeBench.h"

namespace {

using Bytes = std::vector<std::uint8_t>;
using bench::Caught;
using bench::Geometry;
using bench::SchemeUnit;

constexpr std::uint32_t kId = 267;
constexpr std::uint32_t kBlockBytes = 2 * 2048;  // m_blocksize: pages x main bytes

Geometry Avaya() {
    Geometry g = bench::LargePage(128);
    g.maxBad = 8;
    g.imageBlocks = 120;
    return g;
}

using Settings = std::map<std::string, std::uint32_t>;

// Partition n (1-based) = {start, end, length}.
Settings Parts(const std::vector<std::array<std::uint32_t, 3>>& parts, std::uint32_t from = 1) {
    Settings s;
    for (std::size_t i = 0; i < parts.size(); ++i) {
        const std::string n = std::to_string(from + i);
        s["QMP Partition " + n + " Start"] = parts[i][0];
        s["QMP Partition " + n + " End"] = parts[i][1];
        s["QMP Partition " + n + " Length"] = parts[i][2];
    }
    return s;
}

// Ten partitions of ten blocks with six data blocks each, the tenth to block 119.
Settings TenPartitions() {
    std::vector<std::array<std::uint32_t, 3>> p;
    for (std::uint32_t j = 0; j < 9; ++j) p.push_back({10 * j, 10 * j + 9, 6});
    p.push_back({90, 119, 20});
    return Parts(p);
}

std::uint32_t LE32(const Bytes& p, std::size_t at) {
    return p[at] | (p[at + 1] << 8) | (p[at + 2] << 16) | (static_cast<std::uint32_t>(p[at + 3]) << 24);
}

const char* const kNames[9] = {"boot1", "boot2", "ctrl", "nvdata", "k0", "k1", "root0", "root1", "AvayaFS"};

// The header a socket should carry, from its translation of the partition ends.
void ExpectHeader(const Bytes& p, const std::vector<std::uint32_t>& endBlocks, std::uint32_t firstBlock) {
    EXPECT_EQ(Bytes(p.begin(), p.begin() + 8), (Bytes{0xAD, 0xF1, 0x05, 0xB0, 9, 0, 0, 0}));
    std::uint32_t start = kBlockBytes * firstBlock;
    for (std::uint32_t j = 0; j < 9; ++j) {
        SCOPED_TRACE(j);
        const std::size_t e = 8 + 28 * j;
        const std::uint32_t size = kBlockBytes * (endBlocks[j] - start / kBlockBytes + 1);
        EXPECT_EQ(LE32(p, e), start);
        EXPECT_EQ(LE32(p, e + 4), kBlockBytes * 6);
        EXPECT_EQ(LE32(p, e + 8), size);
        Bytes name(16, 0);
        std::memcpy(name.data(), kNames[j], std::strlen(kNames[j]));
        EXPECT_EQ(Bytes(p.begin() + e + 12, p.begin() + e + 28), name);
        start += size;
    }
    EXPECT_EQ(Bytes(p.begin() + 260, p.begin() + 428), Bytes(168, 0));
    EXPECT_EQ(Bytes(p.begin() + 428, p.begin() + 2048), Bytes(2048 - 428, 0xFF));
    EXPECT_EQ(p[2048], 0xFF);
    EXPECT_EQ(p[2049], 0x85);
    EXPECT_EQ(p[2050], 0x19);
    for (std::size_t q = 0; q < 4; ++q)
        EXPECT_EQ(Bytes(p.begin() + 2048 + 16 * q + 3, p.begin() + 2048 + 16 * q + 16),
                  bootcodes::Bch13Msb(p.data() + 512 * q, 512))
            << "quarter " << q;
}

TEST(Avaya, SocketsWithDifferentBadBlocksGetTheirOwnHeaders) {
    bench::SchemeJob job;
    job.schemeId = kId;
    job.geometry = Avaya();
    job.settings = TenPartitions();
    job.bad = {{}, {3}, {15, 16}, {95}};
    bench::SchemeBench b(job);
    ASSERT_EQ(b.run().rc, 0u) << b.harness().last();

    // Socket n's block of logical 10j + 9 under the skip translation from block 0.
    const std::vector<std::vector<std::uint32_t>> ends = {
        {9, 19, 29, 39, 49, 59, 69, 79, 89},
        {10, 20, 30, 40, 50, 60, 70, 80, 90},
        {9, 21, 31, 41, 51, 61, 71, 81, 91},
        {9, 19, 29, 39, 49, 59, 69, 79, 89}};
    std::array<Bytes, 4> pages;
    for (unsigned dut = 0; dut < 4; ++dut) {
        SCOPED_TRACE(dut);
        pages[dut] = b.page(dut, 0, 0);
        ExpectHeader(pages[dut], ends[dut], 0);
        EXPECT_EQ(b.page(dut, 0, 1), b.imagePage(0, 1));
    }
    EXPECT_NE(LE32(pages[1], 16), LE32(pages[0], 16));
    EXPECT_NE(Bytes(pages[2].begin() + 2048, pages[2].end()), Bytes(pages[0].begin() + 2048, pages[0].end()));
    EXPECT_EQ(pages[3], pages[0]);  // partition 10's bad block is not in the header
    // Data blocks are programmed, the rest of each partition is not.
    EXPECT_EQ(b.holds(0, 15), 15);
    EXPECT_TRUE(b.blockErased(0, 16));
    EXPECT_EQ(b.holds(1, 11), 10);
    EXPECT_TRUE(b.blockErased(1, 10));
    EXPECT_EQ(b.holds(0, 109), 109);
    EXPECT_TRUE(b.blockErased(0, 110));
}

TEST(Avaya, OnlyPartitionOneLeavesBlockZeroAndItsDataInTheProgramList) {
    SchemeUnit u(kId, Avaya(), Parts({{4, 50, 20}}));
    for (std::uint32_t b = 0; b < 128; ++b)
        EXPECT_EQ(u.host().BlockEnableGet(BLOCK_LIST_PROGRAM, b), b == 0 || (b >= 4 && b < 24)) << b;
}

// Partitions 10-16 take part in the program list (and the contiguity check), not the header.
TEST(Avaya, LaterPartitionsShapeTheProgramList) {
    Settings s = TenPartitions();
    s["QMP Partition 10 End"] = 99;
    s["QMP Partition 10 Length"] = 3;
    const Settings more = Parts({{100, 109, 2}, {110, 127, 5}}, 11);
    s.insert(more.begin(), more.end());
    SchemeUnit u(kId, Avaya(), s);
    for (std::uint32_t b = 90; b < 128; ++b)
        EXPECT_EQ(u.host().BlockEnableGet(BLOCK_LIST_PROGRAM, b),
                  b < 93 || (b >= 100 && b < 102) || (b >= 110 && b < 115))
            << b;
}

TEST(Avaya, GapBetweenPartitionsFailsWithTheContiguityLines) {
    const host::HostThrow t =
        Caught([&] { SchemeUnit u(kId, Avaya(), Parts({{0, 9, 4}, {12, 20, 4}})); });
    EXPECT_EQ(t.code, 40u);
    EXPECT_EQ(t.line, 425u);
    EXPECT_EQ(t.file, "..\\BBMgr_Skip_Avaya");
    EXPECT_TRUE(t.msg.empty()) << t.msg;
}

TEST(Avaya, ContiguityLinesArePosted) {
    // A unit whose Initialize throws is not built: Initialize again after the setting changed.
    SchemeUnit u(kId, Avaya(), Parts({{0, 9, 4}, {10, 20, 4}}));
    u.host().config().values["QMP Partition 2 Start"] = 12;
    const host::HostThrow t = Caught([&] { u->Initialize(); });
    EXPECT_EQ(t.code, 40u);
    std::vector<std::string> tail(u.eventLog().end() - 2, u.eventLog().end());
    EXPECT_EQ(tail, (std::vector<std::string>{
                        "BBMgr_Skip_Avaya::Initialize===> Partition table check failed!",
                        "Partition 1 start 12 not contiguous with Parition 0 end 9\n"}));
}

struct Refusal {
    const char* what;
    Geometry g;
    Settings settings;
    const char* msg;
};

void PrintTo(const Refusal& r, std::ostream* os) { *os << r.what; }

class AvayaRefusal : public ::testing::TestWithParam<Refusal> {};

TEST_P(AvayaRefusal, InitializeThrows553) {
    const Refusal& r = GetParam();
    const host::HostThrow t = Caught([&] { SchemeUnit u(kId, r.g, r.settings); });
    EXPECT_EQ(t.code, 553u);
    EXPECT_EQ(t.msg, r.msg);
}

Geometry Page(std::uint32_t main, std::uint32_t spare) {
    Geometry g = Avaya();
    g.mainBytes = main;
    g.spareBytes = spare;
    return g;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, AvayaRefusal,
    ::testing::Values(
        Refusal{"SmallPage", Page(512, 16), TenPartitions(), "Page too small for the partition header codes."},
        Refusal{"SmallSpare", Page(2048, 32), TenPartitions(), "Page too small for the partition header codes."},
        Refusal{"DataIntoNext", Avaya(), Parts({{0, 9, 12}, {10, 20, 4}}), "Partition 2 data runs past the next partition."},
        Refusal{"DataPastDevice", Avaya(), Parts({{0, 127, 130}}), "Partition 1 data runs past the device."}),
    [](const auto& i) { return std::string(i.param.what); });

}  // namespace
