// ID 305 "Skip BBT With 7ByteECC": boot pointers and bad-block list pages with the 7-byte code,
// on the bench, and the read-back of the lists on re-programming.
#include <gtest/gtest.h>

#include <cstring>

#include "bbm/skip/BBMgr_Skip_BBT_with_7ByteECC.h"
#include "tests/bbm/skip/boot_codes.h"
#include "tests/bbm/skip/table_readback.h"
#include "tests/support/SchemeBench.h"

namespace {

using Bytes = std::vector<std::uint8_t>;
using bench::Caught;
using bench::Geometry;
using bench::SchemeUnit;

constexpr std::uint32_t kId = 305;

Geometry Boot() {
    Geometry g = bench::LargePage(320);
    g.pagesPerBlock = 16;
    g.imageBlocks = 8;
    return g;
}

Bytes Slice(const Bytes& b, std::size_t from, std::size_t n) {
    return Bytes(b.begin() + static_cast<std::ptrdiff_t>(from),
                 b.begin() + static_cast<std::ptrdiff_t>(from + n));
}

// The image: list pages erased but their mark BB FF, and "03 00" where the other list block goes
// on block 2; block 0 page 0 says the list block is named at 517; block 0 page 1 already holds
// the pointers of a socket without bad blocks.
bench::SchemeJob Job(bench::SocketLists bad) {
    bench::SchemeJob job;
    job.schemeId = kId;
    job.geometry = Boot();
    job.bad = std::move(bad);
    job.hostBlocks = 8;
    job.settings["bad block detection"] = 2;
    const std::uint64_t page = job.geometry.pageBytes();
    const std::uint64_t block = page * job.geometry.pagesPerBlock;
    std::map<std::uint64_t, std::uint8_t> patch = {{512, 0xC9}};
    const std::uint8_t ptrs[5] = {0x40, 0x00, 0x00, 0x02, 0x03};
    for (unsigned i = 0; i < 5; ++i) patch[page + 514 + i] = ptrs[i];
    for (std::uint64_t blk : {2u, 3u}) {
        for (std::uint64_t i = 0; i < 1048; ++i) patch[blk * block + i] = 0xFF;
        patch[blk * block + 512] = 0xBB;
    }
    patch[2 * block + 514] = 0x03;
    patch[2 * block + 515] = 0x00;
    job.image = bench::MarkSafeImage(job.geometry, 8).patched(patch);
    return job;
}

void ExpectCodes(const Bytes& p, bool second) {
    EXPECT_EQ(Slice(p, 520, 7), bootcodes::Code7(p.data(), 520));
    if (second) {
        EXPECT_EQ(Slice(p, 1041, 7), bootcodes::Code7(p.data() + 528, 512));
    }
}

TEST(BootPointers, CodeMatchesTheBitSerialDivisionAndRefusesLongMessages) {
    SchemeUnit u(kId, Boot());
    auto* m = static_cast<BBMgr_SkipWithBBT7ByteECC*>(u.get());
    for (std::uint32_t seed : {1u, 2u, 3u}) {
        const Bytes d = coderef::Random(520, seed);
        for (std::uint32_t n : {1u, 7u, 512u, 520u}) {
            Bytes out(8, 0xEE);
            ASSERT_EQ(m->ecc_caculator(d.data(), n, out.data()), 0);
            EXPECT_EQ(Slice(out, 0, 7), bootcodes::Code7(d.data(), n)) << n;
            EXPECT_EQ(out[6] & 0x0F, 0);
            EXPECT_EQ(out[7], 0xEE);
        }
    }
    Bytes d(521, 0x5A), out(7, 0xEE);
    EXPECT_EQ(m->ecc_caculator(d.data(), 521, out.data()), -1);
    EXPECT_EQ(out, Bytes(7, 0xEE));
}

TEST(BootPointers, BootAndListPagesCarryEachSocketsBlocks) {
    bench::SchemeBench b(Job({{5, 0x130}, {1}, {}, {}}));
    ASSERT_EQ(b.run().rc, 0u) << b.harness().last();

    for (std::uint32_t copy = 0; copy < 2; ++copy) {
        for (std::uint32_t p = 0; p < 16; ++p) {
            SCOPED_TRACE(testing::Message() << "copy " << copy << " page " << p);
            const Bytes image = b.imagePage(copy, p);
            // DUT 0: logical 1-3 on 1-3; DUT 1 (block 1 bad): on 2-4.
            const Bytes d0 = b.page(0, copy, p);
            const Bytes d1 = b.page(1, copy == 0 ? 0 : 2, p);
            if (p < 8) {
                EXPECT_EQ(Slice(d0, 514, 5), (Bytes{0x40, 0x00, 0x00, 0x02, 0x03}));
                EXPECT_EQ(Slice(d1, 514, 5), (Bytes{0x80, 0x00, 0x00, 0x03, 0x04}));
            } else {
                EXPECT_EQ(Slice(d0, 514, 3), Slice(image, 514, 3));
                EXPECT_EQ(Slice(d0, 517, 2), (Bytes{0x02, 0x03}));
                EXPECT_EQ(Slice(d1, 517, 2), (Bytes{0x03, 0x04}));
            }
            EXPECT_EQ(Slice(d0, 0, 514), Slice(image, 0, 514));
            EXPECT_EQ(Slice(d0, 527, 2112 - 527), Slice(image, 527, 2112 - 527));
            if (d0 != image) {
                ExpectCodes(d0, false);
            }
            ExpectCodes(d1, false);
            // Page 1 of the image already holds DUT 0's values: unchanged there.
            if (copy == 0 && p == 1) {
                EXPECT_EQ(d0, image);
            }
        }
    }

    // DUT 0's list page on block 2 names 5 and 0x130 and block 3; the rest is the image's.
    const Bytes image2 = b.imagePage(2, 0);
    const Bytes l0 = b.page(0, 2, 0);
    EXPECT_EQ(Slice(l0, 0, 4), (Bytes{0x05, 0x00, 0x30, 0x01}));
    EXPECT_EQ(Slice(l0, 4, 514 - 4), Slice(image2, 4, 514 - 4));
    EXPECT_EQ(Slice(l0, 514, 2), (Bytes{0x03, 0x00}));
    ExpectCodes(l0, false);
    EXPECT_EQ(Slice(l0, 528, 2112 - 528), Slice(image2, 528, 2112 - 528));
    // Its copy on block 3 names block 2.
    const Bytes l0b = b.page(0, 3, 0);
    EXPECT_EQ(Slice(l0b, 0, 4), (Bytes{0x05, 0x00, 0x30, 0x01}));
    EXPECT_EQ(Slice(l0b, 514, 2), (Bytes{0x02, 0x00}));
    ExpectCodes(l0b, false);
    // DUT 1: lists on 3 and 4, naming block 1 and each other.
    EXPECT_EQ(Slice(b.page(1, 3, 0), 0, 4), (Bytes{0x01, 0x00, 0xFF, 0xFF}));
    EXPECT_EQ(Slice(b.page(1, 3, 0), 514, 2), (Bytes{0x04, 0x00}));
    // DUT 2 has no bad blocks and the image already names block 3: the image page unchanged.
    EXPECT_EQ(b.page(2, 2, 0), image2);
    // Other pages of the list blocks are the image's.
    EXPECT_EQ(b.page(0, 2, 1), b.imagePage(2, 1));
}

TEST(BootPointers, SecondPowerUpTakesTheBadBlocksFromTheLists) {
    bench::SchemeBench b(Job({{5, 0x130}, {1}, {}, {}}));
    ASSERT_EQ(b.run().rc, 0u) << b.harness().last();
    // DUT 3's list (on block 2, named by its boot page) now also names block 6, whose mark is good.
    Bytes patch(b.harness().pageBytes(), 0xFF);
    patch[0] = 0x06;
    patch[1] = 0x00;
    b.harness().die(3).programPage(2, 0, patch.data());

    const std::size_t before = b.eventLog().size();
    ASSERT_EQ(b.powerUp().rc, 0u) << b.harness().last();
    for (std::size_t i = before; i < b.eventLog().size(); ++i)
        EXPECT_EQ(b.eventLog()[i].find("As error met"), std::string::npos) << b.eventLog()[i];
    // The whole device is the scheme's count: ask for single blocks, not the whole map.
    auto at = [&](std::uint32_t logical) {
        std::uint32_t phys[4] = {};
        b.scheme()->BlockNumTranslate(logical, phys);
        return std::vector<std::uint32_t>(phys, phys + 4);
    };
    EXPECT_EQ(at(6), (std::vector<std::uint32_t>{7, 7, 6, 7}));
    EXPECT_EQ(at(0x12F), (std::vector<std::uint32_t>{0x131, 0x130, 0x12F, 0x130}));
    EXPECT_EQ(at(1), (std::vector<std::uint32_t>{1, 2, 1, 1}));
}

TEST(BootPointers, FreshDeviceAmongProgrammedOnesIsRefused) {
    bench::SchemeBench b(Job({{5}, {1}, {}, {}}));
    ASSERT_EQ(b.run().rc, 0u) << b.harness().last();
    b.harness().die(1).eraseBlock(3);  // DUT 1's list block: a fresh device

    const host::OpResult r = b.powerUp();
    EXPECT_TRUE(r.threw);
    EXPECT_EQ(r.thrown.code, 553u);
    EXPECT_EQ(r.thrown.msg, "Can not put new device and programmed device together!\n");
    EXPECT_TRUE(b.eventLogContains("Can not put new device and programmed device together!\n"));
}

// Read-back on the scheme alone, gang after gang.
tablerb::Device Programmed(std::vector<std::uint16_t> bad, std::uint8_t namedList = 0) {
    tablerb::Device d;
    Bytes boot(2112, 0xFF);
    if (namedList != 0) {
        boot[512] = 0xC9;
        boot[517] = namedList;
    }
    d.pages[{0, 0}] = boot;
    Bytes list(2112, 0xFF);
    std::uint32_t at = 0;
    for (std::uint16_t e : bad) {
        list[at] = static_cast<std::uint8_t>(e);
        list[at + 1] = static_cast<std::uint8_t>(e >> 8);
        at += 2;
        if (at == 512) at = 528;
    }
    list[512] = 0xBB;
    list[513] = 0xFF;
    d.pages[{namedList != 0 ? namedList : 2u, 0}] = list;
    return d;
}

TEST(BootPointers, EachDetectionStartsFromAnEmptyTable) {
    SchemeUnit u(kId, Boot());
    ASSERT_FALSE(u.powerUp({}));
    auto [ok, table] = tablerb::ReadBack(
        u, {Programmed({7, 9}), Programmed({}, 5), Programmed({300}), Programmed({7})});
    ASSERT_TRUE(ok);
    EXPECT_EQ(table[7], 0x09);
    EXPECT_EQ(table[9], 0x01);
    EXPECT_EQ(table[300], 0x04);

    // A mixed gang: DUT 1 has no list.
    tablerb::Device fresh;
    const host::HostThrow t = bench::Caught([&] {
        tablerb::ReadBack(u, {Programmed({8}), fresh, Programmed({}), Programmed({})});
    });
    EXPECT_EQ(t.code, 553u);
    EXPECT_EQ(t.msg, "Can not put new device and programmed device together!\n");

    // The next gang gets only its own blocks.
    auto [ok2, table2] = tablerb::ReadBack(
        u, {Programmed({10}), Programmed({}), Programmed({}), Programmed({})});
    ASSERT_TRUE(ok2);
    Bytes want(320, 0);
    want[10] = 0x01;
    EXPECT_EQ(table2, want);

    // No socket with a list: the algorithm falls back.
    auto [ok3, table3] = tablerb::ReadBack(u, {});
    EXPECT_FALSE(ok3);
}

// Entries 1-256 from byte 0, 257 onwards from byte 528, as the writer puts them; nothing from
// 1040 on is read, and an entry of the device's size or above ends the list.
TEST(BootPointers, LongListsReadBackInTheWritersLayout) {
    Geometry g = Boot();
    g.blocks = 1024;
    g.maxBad = 512;
    SchemeUnit u(kId, g);
    ASSERT_FALSE(u.powerUp({}));
    std::vector<std::uint16_t> many;
    for (std::uint16_t b = 1; b <= 300; ++b) many.push_back(static_cast<std::uint16_t>(2 * b));
    tablerb::Device d = Programmed(many);
    Bytes& list = d.pages[{2, 0}];
    auto [ok, table] = tablerb::ReadBack(u, {d, d, d, d});
    ASSERT_TRUE(ok);
    for (std::uint16_t b : many) EXPECT_EQ(table[b], 0x0F) << b;
    std::uint32_t set = 0;
    for (std::uint8_t v : table) set += v != 0;
    EXPECT_EQ(set, 300u);

    // A full second area, and words beyond it, are never taken.
    for (std::uint32_t at = 0; at < 512; at += 2) list[at] = 1, list[at + 1] = 0;
    for (std::uint32_t at = 528; at < 2048; at += 2) list[at] = 3, list[at + 1] = 0;
    list[1040] = 4;
    list[1041] = 0;
    auto [ok2, table2] = tablerb::ReadBack(u, {d, d, d, d});
    ASSERT_TRUE(ok2);
    EXPECT_EQ(table2[1], 0x0F);
    EXPECT_EQ(table2[3], 0x0F);
    EXPECT_EQ(table2[4], 0x00);
    // An entry past the device ends the list.
    list[0] = 0x00;
    list[1] = 0x04;  // 1024
    auto [ok3, table3] = tablerb::ReadBack(u, {d, d, d, d});
    ASSERT_TRUE(ok3);
    EXPECT_EQ(table3[1], 0x00);
}

TEST(BootPointers, ListPageOfAFullListUsesBothAreas) {
    Geometry g = Boot();
    g.blocks = 1024;
    g.maxBad = 512;
    SchemeUnit u(kId, g);
    bench::BlockList bad;
    for (std::uint32_t b = 0; b < 300; ++b) bad.push_back(2 * b + 1);
    ASSERT_FALSE(u.powerUp({bad}));
    const auto d = u.pageData(2, 0);
    ASSERT_EQ(d.mode, BadBlockMgr::DATA_PER_DUT);
    const Bytes& p = d.bytes[0];
    EXPECT_EQ(p[510], 0xFF);  // entry 256: block 511
    EXPECT_EQ(p[511], 0x01);
    EXPECT_EQ(p[528], 0x01);  // entry 257: block 513
    EXPECT_EQ(p[529], 0x02);
    EXPECT_EQ(Slice(p, 514, 2), (Bytes{0x06, 0x00}));  // logical 3 on block 6
    EXPECT_EQ(Slice(p, 520, 7), bootcodes::Code7(p.data(), 520));
    EXPECT_EQ(Slice(p, 1041, 7), bootcodes::Code7(p.data() + 528, 512));
}

struct Refusal {
    const char* what;
    Geometry g;
    const char* msg;
};

void PrintTo(const Refusal& r, std::ostream* os) { *os << r.what; }

class BootPointerRefusal : public ::testing::TestWithParam<Refusal> {};

TEST_P(BootPointerRefusal, InitializeThrows553) {
    const Refusal& r = GetParam();
    host::HostThrow t = Caught([&] { SchemeUnit u(kId, r.g); });
    EXPECT_EQ(t.code, 553u);
    EXPECT_EQ(t.msg, r.msg);
}

Geometry With(std::uint32_t main, std::uint32_t spare, std::uint8_t bus, std::uint32_t maxBad) {
    Geometry g = Boot();
    g.mainBytes = main;
    g.spareBytes = spare;
    g.busWidth = bus;
    g.maxBad = maxBad;
    return g;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, BootPointerRefusal,
    ::testing::Values(
        Refusal{"Bus16", With(1024, 32, 16, 20), "Current only support 8 bit device."},
        Refusal{"Small", With(512, 16, 8, 20), "Current only support 2048+64 8bit."},
        Refusal{"Spare128", With(2048, 128, 8, 20), "Current only support 2048+64 8bit."},
        Refusal{"ListOverflow", With(2048, 64, 8, 513),
                "Maximum bad blocks exceed the 512 entries of the list page."}),
    [](const auto& i) { return std::string(i.param.what); });

// Host memory refused: the table, a page or read buffer, a code's work memory.
TEST(BootPointers, RefusedHostMemoryThrows553WithItsText) {
    std::uint32_t total = 0;
    {
        SchemeUnit u(kId, Boot());
        total = u.host().mallocCalls();
    }
    const std::uint32_t table = total - 8u;  // then four page and four read buffers
    for (std::uint32_t call : {table, table + 1u, total}) {
        SCOPED_TRACE(call);
        const auto tweak = [call](host::HarnessConfig& c) { c.host.mallocFailCalls = {call}; };
        host::HostThrow t = Caught([&] { SchemeUnit u(kId, Boot(), {}, 0x0F, {}, tweak); });
        EXPECT_EQ(t.code, 553u);
        EXPECT_EQ(t.msg, call == table ? "Malloc is not successful." : "Malloc is not successful.\n");
    }
    SchemeUnit u(kId, Boot());
    auto* m = static_cast<BBMgr_SkipWithBBT7ByteECC*>(u.get());
    Bytes d(520, 0), out(7, 0);
    const std::uint64_t live = u.host().heapLiveBytes();
    ASSERT_EQ(m->ecc_caculator(d.data(), 520, out.data()), 0);
    EXPECT_EQ(u.host().heapLiveBytes(), live);
    u.host().config().mallocFailCalls = {u.host().mallocCalls() + 1u};
    host::HostThrow t = Caught([&] { m->ecc_caculator(d.data(), 520, out.data()); });
    EXPECT_EQ(t.code, 553u);
    EXPECT_EQ(t.msg, "Malloc is not successful.");
}

}  // namespace
