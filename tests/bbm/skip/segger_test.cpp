// "Skip with Segger StorageLayer" (ID 310): the storage layer's 3-byte code per 256 bytes, where
// it goes in the spare area of logical block 0, and the on-chip ECC left to every other block.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "bbm/codes/codes_ref.h"
#include "bbm/skip/BBMgr_Segger_StorageLayer.h"
#include "tests/support/SchemeBench.h"

namespace {

using bench::Geometry;
using bench::SchemeUnit;
using Bytes = std::vector<std::uint8_t>;
using Layer = BBMgr_Segger_StorageLayer;

constexpr std::uint32_t kSegger = 310;

Geometry Device(std::uint32_t main = 2048, std::uint32_t spare = 64) {
    Geometry g = bench::LargePage(64);
    g.mainBytes = main;
    g.spareBytes = spare;
    g.pagesPerBlock = 4;
    g.imageBlocks = 6;
    g.maxBad = 4;
    return g;
}

// The code from its definition: address a = j XOR 3; bit 2k / 2k + 1 the parity of the bits of
// the bytes whose address has bit k clear / set; bits 18-23 the column parities; all but bits
// 16-17 complemented.
std::uint32_t ReferenceEcc(const std::uint8_t* d) {
    std::uint32_t e = 0;
    for (unsigned j = 0; j < 256; ++j) {
        const unsigned a = j ^ 3u;
        unsigned parity = 0;
        for (unsigned b = 0; b < 8; ++b) parity ^= (d[j] >> b) & 1u;
        for (unsigned k = 0; k < 8; ++k) e ^= parity << (2 * k + ((a >> k) & 1u));
    }
    const unsigned masks[6] = {0x55, 0xAA, 0x33, 0xCC, 0x0F, 0xF0};
    for (unsigned n = 0; n < 6; ++n) {
        unsigned cp = 0;
        for (unsigned j = 0; j < 256; ++j)
            for (unsigned b = 0; b < 8; ++b) cp ^= ((d[j] & masks[n]) >> b) & 1u;
        e |= cp << (18 + n);
    }
    return e ^ 0xFCFFFFu;
}

// ---- the code -------------------------------------------------------------------------------------

struct EccCase {
    const char* label;
    Bytes sector;
    std::uint32_t ecc;
    Bytes stored;  // H, L, T
};

void PrintTo(const EccCase& c, std::ostream* os) { *os << c.label; }

Bytes With(std::size_t at, std::uint8_t v) {
    Bytes b(256, 0x00);
    b[at] = v;
    return b;
}

class SeggerEcc : public ::testing::TestWithParam<EccCase> {};

TEST_P(SeggerEcc, GivesTheCodeAndItsStoredBytes) {
    const EccCase& c = GetParam();
    EXPECT_EQ(Layer::FS__ECC256_Calc(c.sector.data()), c.ecc);
    EXPECT_EQ(ReferenceEcc(c.sector.data()), c.ecc);
    Bytes out(4, 0x5A);
    Layer::FS__ECC256_Store(out.data(), c.ecc);
    EXPECT_EQ(Bytes(out.begin(), out.begin() + 3), c.stored);
    EXPECT_EQ(out[3], 0x5A);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, SeggerEcc,
    ::testing::Values(EccCase{"Zeros", Bytes(256, 0x00), 0xFCFFFF, {0xFF, 0xFF, 0xFF}},
                      EccCase{"Erased", Bytes(256, 0xFF), 0xFCFFFF, {0xFF, 0xFF, 0xFF}},
                      EccCase{"Byte0", With(0, 0x01), 0xA8AAA5, {0xAA, 0xA5, 0xAB}},
                      // Byte 3 is address 0.
                      EccCase{"Byte3", With(3, 0x01), 0xA8AAAA, {0xAA, 0xAA, 0xAB}}),
    [](const auto& i) { return std::string(i.param.label); });

TEST(SeggerEcc, EqualsTheDefinitionOnRandomSectors) {
    for (std::uint32_t seed = 1; seed <= 64; ++seed) {
        const Bytes d = coderef::Random(256, seed);
        EXPECT_EQ(Layer::FS__ECC256_Calc(d.data()), ReferenceEcc(d.data())) << seed;
    }
}

// ---- block 0 --------------------------------------------------------------------------------------

// The page of logical block 0 the scheme hands out for an image page: sector i's H, L, T in its
// four-byte group of the spare area, the byte the group held before kept in it; all else the image.
Bytes LaidOut(const Bytes& image) {
    Bytes want = image;
    std::uint8_t* spare = want.data() + 2048;
    const std::uint8_t* img = image.data() + 2048;
    for (unsigned i = 0; i < 8; ++i) {
        const std::uint32_t e = ReferenceEcc(image.data() + 256 * i);
        const std::uint8_t h = static_cast<std::uint8_t>(e >> 8), l = static_cast<std::uint8_t>(e),
                           t = static_cast<std::uint8_t>((e >> 16) | 3u);
        const unsigned g = 16 * (i / 2) + (i % 2 ? 8 : 12);
        const Bytes group = i % 2 ? Bytes{l, h, img[g + 3], t} : Bytes{h, img[g], t, l};
        std::copy(group.begin(), group.end(), spare + g);
    }
    return want;
}

TEST(SeggerBlock0, EveryPageCarriesTheCodesInItsSpareArea) {
    const Geometry g = Device();
    SchemeUnit u(kSegger, g);
    const host::Image image = bench::MarkSafeImage(g, g.imageBlocks);
    for (std::uint32_t p = 0; p < g.pagesPerBlock; ++p) {
        SCOPED_TRACE(p);
        const Bytes src = image.bytes(std::uint64_t{p} * g.pageBytes(), g.pageBytes());
        const SchemeUnit::PageData d = u.pageData(0, p);
        EXPECT_EQ(d.mode, BadBlockMgr::DATA_COMMON);
        const Bytes& got = d.bytes[0];
        EXPECT_EQ(got, LaidOut(src));
        // Sector 0: spare 12-15 read H, the image's byte 12, T, L; spare 0-7 are the image's.
        const std::uint32_t e = ReferenceEcc(src.data());
        EXPECT_EQ(Bytes(got.begin() + 2060, got.begin() + 2064),
                  (Bytes{static_cast<std::uint8_t>(e >> 8), src[2060],
                         static_cast<std::uint8_t>((e >> 16) | 3u), static_cast<std::uint8_t>(e)}));
        EXPECT_EQ(Bytes(got.begin() + 2048, got.begin() + 2056),
                  Bytes(src.begin() + 2048, src.begin() + 2056));
    }
}

TEST(SeggerBlock0, OtherBlocksAreTheImageWithOnChipEcc) {
    const Geometry g = Device();
    SchemeUnit u(kSegger, g);
    const host::Image image = bench::MarkSafeImage(g, g.imageBlocks);
    const SchemeUnit::PageData d = u.pageData(1, 2);
    EXPECT_EQ(d.bytes[0],
              image.bytes((std::uint64_t{g.pagesPerBlock} + 2) * g.pageBytes(), g.pageBytes()));
    EXPECT_EQ(u->QueryExpOnChipECCState(0), 0x0);
    EXPECT_EQ(u->QueryExpOnChipECCState(1), 0xF);
    EXPECT_EQ(u->QueryExpOnChipECCState(5), 0xF);
}

// A physical block past the device is refused on an active socket only.
TEST(SeggerBlock0, TranslationPastTheDeviceThrowsOnActiveSocketsOnly) {
    Geometry g = Device();
    g.imageBlocks = 64;
    SchemeUnit inactive(kSegger, g, {}, 0x07);
    ASSERT_FALSE(inactive.powerUp({{}, {}, {}, {10, 11, 12, 13}}));
    EXPECT_EQ(inactive.translate(60)[3], 64u);
}

TEST(SeggerBlock0, TranslationPastTheDeviceOnAnActiveSocketThrows40) {
    Geometry g = Device();
    g.imageBlocks = 64;
    SchemeUnit u(kSegger, g);
    ASSERT_FALSE(u.powerUp({{}, {}, {}, {10, 11, 12, 13}}));
    host::HostThrow t = bench::Caught([&] { u.translate(60); });
    EXPECT_EQ(t.code, 40u);
}

// ---- refusals ---------------------------------------------------------------------------------------

struct RefusalCase {
    const char* label;
    Geometry geometry;
    std::uint32_t failMalloc;  // 0: none
    const char* msg;
};

void PrintTo(const RefusalCase& c, std::ostream* os) { *os << c.label; }

class SeggerRefusal : public ::testing::TestWithParam<RefusalCase> {};

TEST_P(SeggerRefusal, InitializeThrows553) {
    const RefusalCase& c = GetParam();
    host::HostThrow t = bench::Caught([&] {
        SchemeUnit u(kSegger, c.geometry, {}, 0x0F, {}, [&](host::HarnessConfig& cfg) {
            if (c.failMalloc) cfg.host.mallocFailCalls = {c.failMalloc};
        });
    });
    EXPECT_EQ(t.code, 553u);
    EXPECT_EQ(t.msg, c.msg);
    EXPECT_EQ(t.file, "..\\BBMgr_Segger_StorageLayer");
}

INSTANTIATE_TEST_SUITE_P(
    Cases, SeggerRefusal,
    ::testing::Values(
        RefusalCase{"Page4096", Device(4096, 128), 0, "Current only support 2048 bytes devices."},
        RefusalCase{"Page512", Device(512, 16), 0, "Current only support 2048 bytes devices."},
        // The codes of sectors 6 and 7 lie in spare bytes 56-63.
        RefusalCase{"Spare32", Device(2048, 32), 0,
                    "Spare area of 64 bytes needed for the storage layer's ECC."},
        RefusalCase{"NoHostMemory", Device(), 1, "Malloc is not successful.\n"}),
    [](const auto& i) { return std::string(i.param.label); });

// ---- a job on the bench ---------------------------------------------------------------------------

struct SpareBitCase {
    const char* label;
    std::uint32_t block;  // physical block of DUT 0 with one spare bit already programmed
    bool fails;           // Verify reports DUT 0
};

void PrintTo(const SpareBitCase& c, std::ostream* os) { *os << c.label; }

class SeggerJob : public ::testing::TestWithParam<SpareBitCase> {};

// Spare byte 20 of page 1 reads back with one bit cleared: in block 0 the verify compares the
// spare area and fails; in block 1 it leaves the spare area to the on-chip ECC.
TEST_P(SeggerJob, VerifyLeavesTheSpareAreaToOnChipEccOutsideBlock0) {
    const SpareBitCase& c = GetParam();
    bench::SchemeJob job;
    job.schemeId = kSegger;
    job.geometry = Device();
    const Geometry& g = job.geometry;
    const host::Image image = bench::MarkSafeImage(g, g.imageBlocks);
    const std::uint64_t at = (std::uint64_t{c.block} * g.pagesPerBlock + 1) * g.pageBytes() + 2068;
    std::uint8_t byte = image.at(at);
    if (byte == 0) {
        job.image = image.patched({{at, 0x10}});
        byte = 0x10;
    }
    const std::uint8_t bit = static_cast<std::uint8_t>(byte & -byte);
    job.tweak = [&](host::HarnessConfig& cfg) {
        cfg.sim.faults.preprogram(sim::Loc{0, 0, c.block, 1}, 2068,
                                  static_cast<std::uint16_t>(0xFF & ~bit));
    };
    bench::SchemeBench b(job);
    ASSERT_EQ(b.initialize().rc, 0u);
    ASSERT_EQ(b.powerUp().rc, 0u);
    ASSERT_EQ(b.program().rc, 0u);
    const host::OpResult v = b.verify();
    EXPECT_EQ(v.rc, 0u) << v;  // the host goes on with the other sockets
    ASSERT_EQ(b.failReports().size(), c.fails ? 1u : 0u);
    if (c.fails) {
        EXPECT_EQ(b.failReports()[0].op, AlgorithmTypes::VERIFY);
        EXPECT_EQ(b.failReports()[0].mask & 0x0F, 0x01);
        EXPECT_EQ(b.failReports()[0].address, 1u);  // block 0, page 1
    }
    b.powerDown();
    for (unsigned dut = 1; dut < 4; ++dut) {
        SCOPED_TRACE(dut);
        for (std::uint32_t p = 0; p < g.pagesPerBlock; ++p) {
            EXPECT_EQ(b.page(dut, 0, p), LaidOut(b.imagePage(0, p))) << p;
            EXPECT_EQ(b.page(dut, 1, p), b.imagePage(1, p)) << p;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, SeggerJob,
                         ::testing::Values(SpareBitCase{"Block1Passes", 1, false},
                                           SpareBitCase{"Block0Fails", 0, true}),
                         [](const auto& i) { return std::string(i.param.label); });

}  // namespace
