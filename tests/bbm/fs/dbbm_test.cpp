// The dBBM header schemes: FlashFX Pro 3.3 (ID 206), its BCM5892 form (208) and FlashFX Tera
// (263). Header blocks, replacements, the header page and its CRC, the spare tag and codes.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <string>
#include <vector>

#include "bbm/codes/SwEcc.h"
#include "bbm/fs/DbbmHeader.h"
#include "tests/bbm/fs/ffx_expect.h"

namespace {

using namespace ffxtest;
using bench::SchemeUnit;

// Set in the slots of the two header blocks. A slot without it holds either a bad reserve block's
// own number or the number of the block it replaces.
constexpr std::uint32_t kFlag = 0x10000000u;

// CRC-32 bit by bit (reflected 0xEDB88320, all ones in and out).
std::uint32_t Crc32(const Bytes& b) {
    std::uint32_t c = 0xFFFFFFFFu;
    for (const std::uint8_t x : b) {
        c ^= x;
        for (int k = 0; k < 8; ++k) c = (c & 1u) ? (c >> 1) ^ 0xEDB88320u : c >> 1;
    }
    return ~c;
}

struct HeaderWant {
    // `q` is the slot count, X + 2: X = 48 gives 50 slots and a header of 48 + 4 * 50 = 248 bytes.
    // `next` is the physical number of the second header block.
    std::uint32_t d, q, next;
    std::vector<std::pair<std::uint32_t, std::uint32_t>> slots;  // k -> entry of reserve block D - k
};

// The header as the target reads it on an 8-bit bus: pages per block 2, 2048-byte main area.
Bytes Header(const HeaderWant& w, std::uint8_t log2 = 11, std::uint32_t serial = 0) {
    Bytes h(48 + 4 * w.q, 0xFF);
    const char magic[] = "dBBM5.00";
    std::copy(magic, magic + 8, h.begin());
    Le(h, 8, serial, 4);
    Le(h, 12, 12, 4);
    Le(h, 16, 2, 2);
    h[18] = log2;
    h[19] = 0;
    Le(h, 20, w.q, 2);
    Le(h, 22, 0, 2);
    // The lowest block that has a slot: 2048 - 50 = 1998, which is slot k = 50.
    Le(h, 24, w.d - w.q, 4);
    Le(h, 28, w.q, 4);
    Le(h, 32, 1, 4);
    Le(h, 36, w.next, 3);
    h[39] = 0;
    Le(h, 40, 0, 4);
    // The CRC is taken with its own field at zero, so the 0xFF fill must be cleared here and the
    // sum written last, once all slots are in place.
    Le(h, 44, 0, 4);
    // Slots count from 1, downward from the top block: k = 1 is block D - 1 at byte 48. A k of 0
    // would land on the CRC field.
    for (const auto& [k, v] : w.slots) Le(h, 44 + 4 * k, v, 4);
    Le(h, 44, Crc32(h), 4);
    return h;
}

Bytes Swap(Bytes p) {
    for (std::size_t i = 0; i + 1 < p.size(); i += 2) std::swap(p[i], p[i + 1]);
    return p;
}

Bytes ImagePage(const bench::Geometry& g, std::uint32_t blk, std::uint32_t page) {
    return bench::MarkSafeImage(g, g.imageBlocks)
        .bytes((std::uint64_t{blk} * g.pagesPerBlock + page) * g.pageBytes(), g.pageBytes());
}

bool Logged(const SchemeUnit& u, const std::string& line) {
    const auto& log = u.eventLog();
    return std::find(log.begin(), log.end(), line) != log.end();
}

// D = 2048: X 48, Q 50, 248 header bytes; logical block 2046 is the header block.
TEST(Dbbm, HeaderBlocksReplacementsAndHeaderPerSocket) {
    struct Socket {
        bench::BlockList bad;
        std::uint32_t hdr;
        HeaderWant want;
        std::vector<std::pair<std::uint32_t, std::uint32_t>> moved;  // logical -> physical
    };
    const std::uint32_t d = 2048;
    // Slots are handed out from the top block down: the highest good block is Next, the second
    // highest takes the header, and the good blocks below replace bad user blocks in ascending
    // order. With {100, 2046}, 2047 is Next, 2046 is passed over, 2045 takes the header and 2044
    // takes block 100, in slot 2048 - 2044 = 4.
    const std::vector<Socket> sockets = {
        {{}, 2046, {d, 50, 2047, {{1, 2047 | kFlag}, {2, 2046 | kFlag}}}, {{100, 100}}},
        // A bad reserve block keeps its own number; 100 takes the block below the header.
        {{100, 2046}, 2045, {d, 50, 2047, {{1, 2047 | kFlag}, {2, 2046}, {3, 2045 | kFlag}, {4, 100}}},
         {{100, 2044}}},
        {{2047}, 2045, {d, 50, 2046, {{1, 2047}, {2, 2046 | kFlag}, {3, 2045 | kFlag}}}, {}},
        // D - X itself is replaced, D - X + 1 is a reserve block.
        {{5, 2000, 2001},
         2046,
         {d, 50, 2047, {{1, 2047 | kFlag}, {2, 2046 | kFlag}, {3, 5}, {4, 2000}, {47, 2001}}},
         {{5, 2045}, {2000, 2044}, {2001, 2001}}},
    };
    for (const std::uint8_t bus : {8, 16}) {
        SCOPED_TRACE(bus);
        const bench::Geometry g = Large(d, bus);
        SchemeUnit u(206, g);
        // `powerUp` returns true when a stop answer ended the operation, so false is the normal
        // result, and the one needed before pages and translations are read.
        ASSERT_FALSE(u.powerUp({sockets[0].bad, sockets[1].bad, sockets[2].bad, sockets[3].bad}));
        EXPECT_EQ(u->NumBlocksProgGet(), d);
        const auto hdr = u.translate(2046);
        const auto page = u.pageData(2046, 0);
        ASSERT_EQ(page.mode, BadBlockMgr::DATA_PER_DUT);
        const Bytes image = ImagePage(g, 2046, 0);
        for (unsigned s = 0; s < 4; ++s) {
            SCOPED_TRACE(s);
            const Socket& k = sockets[s];
            EXPECT_EQ(hdr[s], k.hdr);
            for (const auto& [from, to] : k.moved) EXPECT_EQ(u.translate(from)[s], to) << from;
            // Starting from the image page makes the comparison cover the spare as well, which 206
            // has to leave as the image has it; only the 2048 main bytes are replaced.
            Bytes want = image;
            const Bytes h = Header(k.want);
            std::fill(want.begin(), want.begin() + 2048, 0xFF);
            std::copy(h.begin(), h.end(), want.begin());
            if (bus == 16) {
                // Swapping the header alone is enough, because the rest of the main area is 0xFF
                // and looks the same either way.
                const Bytes swapped = Swap(Bytes(want.begin(), want.begin() + 248));
                std::copy(swapped.begin(), swapped.end(), want.begin());
            }
            EXPECT_EQ(page.bytes[s], want);
        }
        if (bus == 16) {
            EXPECT_EQ(std::string(page.bytes[0].begin(), page.bytes[0].begin() + 8), "BdMB.500");
        }
        // Only page 0 carries header bytes.
        EXPECT_EQ(u.pageData(2046, 1).mode, BadBlockMgr::DATA_COMMON);
    }
}

TEST(DbbmBench, FourSocketsProgrammedWithTheirHeaders) {
    // D = 1024: X 24, Q 26, logical 1022 is the header block.
    bench::SchemeJob job;
    job.schemeId = 208;
    job.geometry = Large(1024);
    job.bad = {{}, {100, 1022}, {1023}, {5}};
    bench::SchemeBench b(job);
    ASSERT_EQ(b.run().rc, 0u) << b.harness().last();
    // Sockets 1 and 2 each lose one of the top two blocks, so the second highest good block is
    // 1021 on both. Only socket 2 loses 1023 itself, which moves its Next down to 1022.
    const std::uint32_t hdr[4] = {1022, 1021, 1021, 1022};
    const std::uint32_t next[4] = {1023, 1023, 1022, 1023};
    for (unsigned s = 0; s < 4; ++s) {
        SCOPED_TRACE(s);
        Bytes h = b.page(s, hdr[s], 0);
        // The CRC covers the 48 + 4 * 26 = 152 header bytes only, so the rest of the page is cut
        // off before the sum is recomputed.
        h.resize(48 + 4 * 26);
        EXPECT_EQ(std::string(h.begin(), h.begin() + 8), "dBBM5.00");
        EXPECT_EQ(h[36] | h[37] << 8 | h[38] << 16, static_cast<int>(next[s]));
        const std::uint32_t crc = h[44] | h[45] << 8 | h[46] << 16 | static_cast<std::uint32_t>(h[47]) << 24;
        std::fill(h.begin() + 44, h.begin() + 48, 0);
        EXPECT_EQ(crc, Crc32(h));
        EXPECT_EQ(b.holds(s, hdr[s]), bench::kOther);
    }
    // On socket 1, 1023 is Next, 1022 is bad and 1021 holds the header, so block 100 goes to 1020.
    // On socket 3 the header pair takes 1023 and 1022, so block 5 goes to 1021.
    EXPECT_EQ(b.holds(1, 1020), 100);
    EXPECT_EQ(b.holds(3, 1021), 5);
    EXPECT_EQ(b.holds(0, 100), 100);
}

TEST(Dbbm, ProgramListAndLines) {
    SchemeUnit u(206, Large(2048), {{"Serial Number", 0x1234}});
    struct Row {
        std::uint32_t blk;
        bool on;
    } rows[] = {{1999, true}, {2000, false}, {2045, false}, {2046, true}, {2047, false}};
    // The reserve starts at D - X = 2048 - 48 = 2000. Within it only logical 2046, where the
    // header is served, stays on the program list.
    for (const Row& r : rows) EXPECT_EQ(u.host().BlockEnableGet(BLOCK_LIST_PROGRAM, r.blk), r.on) << r.blk;
    EXPECT_TRUE(Logged(u, "Please note the blocks from #2000 to #2047 of data file will be truncated as this is "
                          "bad block reserved area!\n"));
    EXPECT_TRUE(Logged(u, "Please NOTE that LOAD FROM MASTER with this BBM might cannot work!\n"));
    ASSERT_FALSE(u.powerUp({{}, {}, {}, {}}));
    const Bytes page = u.pageData(2046, 0).bytes[0];
    EXPECT_EQ(Bytes(page.begin(), page.begin() + 248),
              Header({2048, 50, 2047, {{1, 2047 | kFlag}, {2, 2046 | kFlag}}}, 11, 0x1234));
}

TEST(Dbbm, ReserveSizeAndHeaderThatFillsAPage) {
    // X 498: the header is 2048 bytes, page 1 carries its (all 0xFF) tail and the image spare.
    const bench::Geometry g = Large(2048);
    {
        // Q is 498 + 2 = 500, and 48 + 4 * 500 fills the main area of page 0 to its last byte.
        // Page 1 is still served per socket although no slot falls in it.
        SchemeUnit u(206, g, {{"BB: max allowed", 498}});
        ASSERT_FALSE(u.powerUp({{}, {}, {}, {}}));
        const auto p1 = u.pageData(2046, 1);
        ASSERT_EQ(p1.mode, BadBlockMgr::DATA_PER_DUT);
        Bytes want = ImagePage(g, 2046, 1);
        std::fill(want.begin(), want.begin() + 2048, 0xFF);
        EXPECT_EQ(p1.bytes[2], want);
        const Bytes p0 = u.pageData(2046, 0).bytes[2];
        EXPECT_EQ(p0[20] | p0[21] << 8, 500);
    }
    // A header past the block's two pages, or a value not below D (the default stays).
    const auto big = bench::Caught([&] { SchemeUnit u(206, g, {{"BB: max allowed", 1100}}); });
    // 1102 slots need 48 + 4408 = 4456 bytes, more than the 2 * 2048 = 4096 main bytes of a block,
    // so the unit is not built.
    EXPECT_EQ(big.code, 553u);
    EXPECT_EQ(big.file, "..\\BBMgr_Datalight_v33");
    SchemeUnit u(206, g, {{"BB: max allowed", 2048}});
    EXPECT_EQ(u->m_blk_bad_max, 48u);
}

TEST(Dbbm, SocketsWithoutHeaderBlocksOrReserveAreReported) {
    // X = 4: blocks 2045-2047 and the reserve below 2044 run out in three ways.
    struct Case {
        const char* name;
        bench::BlockList bad;
        const char* line;
    };
    // X = 4 gives 6 slots, 2047 down to 2042. In the last case 2047 and 2046 go to the header
    // pair, 2045 takes block 10 and 2044 takes block 2042, so no slot is left for 2043.
    const Case cases[] = {
        {"no second header block", {2045, 2046, 2047}, "FAILED to found m_HeaderPhyBlockNext at dut1"},
        {"no header block", {2043, 2044, 2045, 2046}, "FAILED to found m_HeaderPhyBlock at dut1"},
        // 2042 and 2043 are Q's last slots: 2043 would land on image block 2041.
        {"no reserve block left", {10, 2042, 2043}, "FAILED to found a reserve block for block 2043 at dut1"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SchemeUnit u(206, Large(2048), {{"BB: max allowed", 4}});
        // A socket that cannot be served is reported, but unless the report is answered with stop,
        // power-up carries on for the others.
        EXPECT_FALSE(u.powerUp({{}, c.bad, {}, {}}));
        EXPECT_TRUE(Logged(u, c.line));
        ASSERT_EQ(u.failReports().size(), 1u);
        // The mask has one bit per socket, so 0x2 is socket 1, which the log line also counts from
        // 0 as dut1.
        EXPECT_EQ(u.failReports()[0].mask, 0x2);
        EXPECT_EQ(u.failReports()[0].op, AlgorithmTypes::READ);
    }
}

TEST(Dbbm, AStopAnswerEndsTheSearch) {
    // Sockets 1 and 2 both lack a second header block; the first report is answered stop.
    SchemeUnit u(206, Large(2048), {{"BB: max allowed", 4}}, 0x0F, {host::FailRule::answerAt(1, false)});
    // The stop takes effect at socket 1's report, so socket 2 gets no report although its list is
    // the same.
    EXPECT_TRUE(u.powerUp({{}, {2045, 2046, 2047}, {2045, 2046, 2047}, {}}));
    ASSERT_EQ(u.failReports().size(), 1u);
    EXPECT_EQ(u.failReports()[0].mask, 0x2);
}

// Spare of a header page in the 8-bit byte order.
struct SpareWant {
    std::map<std::uint32_t, std::uint8_t> fixed;  // spare offset -> byte
    std::uint32_t ecc;                            // first sector code
    int tagEcc;                                   // offset of the tag ECC, -1 none
};

Bytes Expected(const Bytes& page, std::uint32_t main, const SpareWant& w) {
    Bytes p = page;
    // The fixed bytes go in first because the tag ECC below covers them. Spare bytes that this
    // function does not write come from `page` itself, so the comparison checks only what is set
    // here.
    for (const auto& [at, v] : w.fixed) p[main + at] = v;
    for (std::uint32_t j = 0; j < main / 512; ++j) {
        // Each sector's code is inverted and stored low byte first in three bytes: with codes from
        // 32, sector 2 occupies 38 to 40.
        const std::uint32_t e = ~codes::NANDCalcSwEcc(p.data() + 512 * j, 512);
        for (std::uint32_t b = 0; b < 3; ++b) p[main + w.ecc + 3 * j + b] = static_cast<std::uint8_t>(e >> (8 * b));
    }
    if (w.tagEcc >= 0) {
        // Only the first 8 or 32 spare bytes count as the tag; 0xFF pads them to the 512 bytes the
        // code is computed over.
        Bytes tag(512, 0xFF);
        const std::uint32_t n = main == 512 ? 8 : 32;
        std::copy(p.begin() + main, p.begin() + main + n, tag.begin());
        const std::uint32_t t = ~codes::NANDCalcSwEcc(tag.data(), 512);
        p[main + w.tagEcc] = static_cast<std::uint8_t>(t);
        // The two masks together keep bits 12 to 19. The byte before holds bits 0 to 7, so bits 8
        // to 11 are not stored.
        p[main + w.tagEcc + 1] = static_cast<std::uint8_t>(((t >> 12) & 0x0F) | ((t >> 12) & 0xF0));
    }
    return p;
}

bench::Geometry Small(std::uint32_t blocks) {
    bench::Geometry g;
    g.blocks = g.imageBlocks = blocks;
    g.pagesPerBlock = 2;
    g.mainBytes = 512;
    g.spareBytes = 16;
    return g;
}

TEST(Dbbm, SpareTagAndCodesOfTheHeaderPages) {
    const std::map<std::uint32_t, std::uint8_t> large = {{1, 0x0F}, {2, 0x42}, {3, 0x64}, {4, 0xD9}, {5, 0x12}};
    const std::map<std::uint32_t, std::uint8_t> small = {{0, 0x42}, {1, 0x64}, {2, 0xD9}, {3, 0x12}, {4, 0x0F}};
    auto with = [](std::map<std::uint32_t, std::uint8_t> m,
                   std::initializer_list<std::pair<const std::uint32_t, std::uint8_t>> more) {
        for (const auto& kv : more) m[kv.first] = kv.second;
        return m;
    };
    struct Case {
        const char* name;
        std::uint32_t id;
        bench::Geometry g;
        Settings settings;
        std::uint32_t hdrBlock;
        SpareWant want;
    };
    // For 208 the tag ECC directly follows the codes: 32 + 4 * 3 = 44, or 8 + 3 = 11 with a single
    // sector. Codes from 50 put it at 62 and 63, the last two spare bytes. For 263 the C2 pair
    // keeps its place wherever the codes go, so it is listed as fixed bytes and `tagEcc` is -1.
    const Case cases[] = {
        {"208, 2048", 208, Large(1024), {}, 1022, {large, 32, 44}},
        {"208, 2048, 16-bit", 208, Large(1024, 16), {}, 1022, {large, 32, 44}},
        {"208, 512", 208, Small(1024), {}, 1022, {small, 8, 11}},
        {"208, ECC from 50", 208, Large(1024), {{"ECC store from", 50}}, 1022, {large, 50, 62}},
        {"208, ECC from 51 refused", 208, Large(1024), {{"ECC store from", 51}}, 1022, {large, 32, 44}},
        {"263, 2048", 263, Large(1024), {{"ECC store from", 32}}, 1023,
         {with(large, {{0, 0xFF}, {44, 0xC2}, {45, 0xC2}}), 32, -1}},
        {"263, 2048, 16-bit", 263, Large(1024, 16), {{"ECC store from", 46}}, 1023,
         {with(large, {{0, 0xFF}, {44, 0xC2}, {45, 0xC2}}), 46, -1}},
        {"263, 512", 263, Small(1024), {{"ECC store from", 8}}, 1023,
         {with(small, {{5, 0xFF}, {11, 0xC2}, {12, 0xC2}}), 8, -1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const bool wide = c.g.busWidth == 16;
        const std::uint32_t main = c.g.mainBytes * c.g.wordBytes();
        SchemeUnit u(c.id, c.g, c.settings);
        ASSERT_FALSE(u.powerUp({{}, {3}, {}, {}}));
        const auto page = u.pageData(c.hdrBlock, 0);
        ASSERT_EQ(page.mode, BadBlockMgr::DATA_PER_DUT);
        for (unsigned s = 0; s < 4; ++s) {
            // The page as the header scheme leaves it before the spare edits, in the 8-bit order.
            Bytes base = wide ? Swap(page.bytes[s]) : page.bytes[s];
            // The codes are computed over the bytes in the target's order, so a 16-bit page is
            // swapped back before the expected spare is built.
            const Bytes want = Expected(base, main, c.want);
            EXPECT_EQ(wide ? Swap(page.bytes[s]) : page.bytes[s], want) << s;
        }
        // The rest of the spare is the image's.
        const Bytes image = ImagePage(c.g, c.hdrBlock, 0);
        // On a 512-byte page offset 14 lies past the tag, the code and its ECC; on a large page 30
        // lies between the tag bytes and the lowest code position used, 32. Both pages are in
        // buffered order, so no swap is needed.
        const std::uint32_t untouched = main + (main == 512 ? 14 : 30);
        EXPECT_EQ(page.bytes[1][untouched], image[untouched]);
    }
}

TEST(Dbbm, TagEccOfAnErasedTagIsC2C2) {
    // With the image's spare erased the 2048-byte tag ECC is C2 C2, the pair 263 always writes.
    SchemeUnit u(208, Large(1024), {}, 0x0F, {}, [](host::HarnessConfig& cfg) {
        cfg.image = host::Image::filled(std::uint64_t{1024} * 2 * 2112, 0xFF);
    });
    ASSERT_FALSE(u.powerUp({{}, {}, {}, {}}));
    const Bytes p = u.pageData(1022, 0).bytes[0];
    EXPECT_EQ(p[2048 + 44], 0xC2);
    EXPECT_EQ(p[2048 + 45], 0xC2);
}

TEST(Dbbm, EccStoreFromSettings) {
    // 208: 64 - 12 - 1 = 51 and up refused with the largest value allowed, 50.
    for (const std::uint32_t v : {60u, 51u}) {
        // From 50, the 12 code bytes and 2 tag ECC bytes end exactly at 64, the spare size. A
        // larger value does not fail construction: it is logged and 32 is used instead.
        SchemeUnit u(208, Large(1024), {{"ECC store from", v}});
        EXPECT_TRUE(Logged(u, "WARNNING! The value " + std::to_string(v) +
                                  " of [ECC store from] is invalid, max #50 allowed\n"));
        EXPECT_TRUE(Logged(u, "ECC result store from #32 byte of spare area, 0 based.\n"));
    }
    // 263: required; refused where the codes would cover the tag, C2 C2 or pass the spare end.
    struct Case {
        bench::Geometry g;
        int value;  // -1 missing
        bool ok;
    };
    // Four codes take 12 bytes: from 32 they end at 43, just before the C2 pair at 44 and 45; from
    // 46 they start just after it; from 52 they end at 63. A small page has one 3-byte code: from
    // 8 it ends at 10, while from 9 it would reach the C2 byte at 11.
    const Case cases[] = {
        {Large(1024), -1, false}, {Large(1024), 32, true},  {Large(1024), 46, true},  {Large(1024), 52, true},
        {Large(1024), 5, false},  {Large(1024), 40, false}, {Large(1024), 45, false}, {Large(1024), 53, false},
        {Small(1024), 6, true},   {Small(1024), 8, true},   {Small(1024), 9, false},  {Small(1024), 13, true},
        {Small(1024), 14, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.g.mainBytes) + " / " + std::to_string(c.value));
        Settings s;
        // A value of -1 leaves the key out of the settings, which ends in the same code 545 as a
        // refused position; the message check below applies to the missing key only.
        if (c.value >= 0) s["ECC store from"] = static_cast<std::uint32_t>(c.value);
        const auto t = bench::Caught([&] { SchemeUnit u(263, c.g, s); });
        EXPECT_EQ(t.code, c.ok ? 0u : 545u) << t.msg;
        if (c.value < 0) {
            EXPECT_EQ(t.msg, "<<ECC store from>> missed, check Database !!!");
        }
    }
}

TEST(DbbmTera, TopBlockCarriesTheHeader) {
    // D = 1024: X 20, Q 22; the header on the highest good block as logical 1023, Next below it.
    struct Socket {
        bench::BlockList bad;
        std::uint32_t hdr, next;
        std::vector<std::pair<std::uint32_t, std::uint32_t>> slots;
    };
    // The roles are the reverse of 206: the header takes the highest good block and Next the
    // second highest. With {5, 1023} these are 1022 and 1021, and 1020 takes block 5 in slot 1024
    // - 1020 = 4.
    const std::vector<Socket> sockets = {
        {{}, 1023, 1022, {{1, 1023 | kFlag}, {2, 1022 | kFlag}}},
        {{1023}, 1022, 1021, {{1, 1023}, {2, 1022 | kFlag}, {3, 1021 | kFlag}}},
        {{5, 1023}, 1022, 1021, {{1, 1023}, {2, 1022 | kFlag}, {3, 1021 | kFlag}, {4, 5}}},
        {{1021, 1022, 1023}, 1020, 1019,
         {{1, 1023}, {2, 1022}, {3, 1021}, {4, 1020 | kFlag}, {5, 1019 | kFlag}}},
    };
    SchemeUnit u(263, Large(1024), {{"ECC store from", 32}});
    EXPECT_EQ(u->m_blk_bad_max, 20u);
    EXPECT_FALSE(u.host().BlockEnableGet(BLOCK_LIST_PROGRAM, 1022));
    EXPECT_TRUE(u.host().BlockEnableGet(BLOCK_LIST_PROGRAM, 1023));
    ASSERT_FALSE(u.powerUp({sockets[0].bad, sockets[1].bad, sockets[2].bad, sockets[3].bad}));
    const auto hdr = u.translate(1023);
    const auto page = u.pageData(1023, 0);
    for (unsigned s = 0; s < 4; ++s) {
        SCOPED_TRACE(s);
        EXPECT_EQ(hdr[s], sockets[s].hdr);
        const Bytes h = Header({1024, 22, sockets[s].next, sockets[s].slots});
        EXPECT_EQ(Bytes(page.bytes[s].begin(), page.bytes[s].begin() + h.size()), h);
    }
    EXPECT_EQ(u.translate(5)[2], 1020u);
}

TEST(Dbbm, Registrations) {
    EXPECT_TRUE(bench::Registered(206, "Datalight FlashFX Pro 3.3", "..\\BBMgr_Datalight_v33"));
    EXPECT_TRUE(bench::Registered(208, "FlashFX Pro 3.3 with BCM5892", "..\\BBMgr_Datalight_v33_BCM5892"));
    EXPECT_TRUE(bench::Registered(263, "Datalight FlashFX Tera", "..\\BBMgr_Datalight_FlashFX_Tera"));
}

}  // namespace
