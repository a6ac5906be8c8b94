// "MP BBT with 12BitECC" (ID 302): the pool at the top, the skip area with its odd-block rule,
// the remapped partition, the table page in 538-byte BCH-12 sectors, the page-check read-back
// and the refusals.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <map>
#include <string>
#include <vector>

#include "bbm/codes/Bch.h"
#include "tests/support/SchemeBench.h"

namespace {

using bench::SchemeUnit;
using Bytes = std::vector<std::uint8_t>;
using Settings = std::map<std::string, std::uint32_t>;

// The image is as long as the device, so the block counts the tests read come from the scheme's
// own limit and not from a short image. A test that puts more than 24 bad blocks on a socket has
// to raise maxBad, as the 51-block case does with 60.
bench::Geometry Geo(std::uint32_t blocks, std::uint32_t maxBad = 24) {
    bench::Geometry g = bench::LargePage(blocks);
    g.spareBytes = 128;
    g.imageBlocks = blocks;
    g.maxBad = maxBad;
    return g;
}

// Records 1..3 from settings 2..4: P[1] boot, P[2] the skip area end, P[3] the remapped part.
Settings Parts(std::uint32_t skipEnd = 40, std::uint32_t skipLength = 30,
               std::uint32_t remapStart = 40, std::uint32_t remapEnd = 900) {
    // The key must match the scheme's spelling letter for letter. The count is one more than the
    // highest record number written below: 5 goes with records 2, 3 and 4, and a count of 2 goes
    // with none.
    Settings s{{"MP BBT Totoal Partition:", 5}};
    auto rec = [&](int n, std::uint32_t a, std::uint32_t st, std::uint32_t e, std::uint32_t l) {
        const std::string p = "MP BBT Partition " + std::to_string(n) + " ";
        s[p + "Attribute"] = a;
        s[p + "Start"] = st;
        s[p + "End"] = e;
        s[p + "Length"] = l;
    };
    rec(2, 1, 0, 16, 16);
    // The skip area spans 40 blocks but has a length of 30, and that gap is its room for bad
    // blocks: SocketsThatCannotBeServed has 11 accepted and 12 refused.
    rec(3, 2, 0, skipEnd, skipLength);
    rec(4, 3, remapStart, remapEnd, remapEnd - remapStart);
    return s;
}

// Table entries as the target reads them: the 2048 data bytes put back together from the sectors.
Bytes Flat(const Bytes& page) {
    Bytes f;
    // Sector k starts at 538 * k because 6 more protected bytes and 20 parity bytes follow its 512
    // data bytes, so sector 1's data is bytes 538 to 1049. Each sector holds 64 whole 8-byte
    // entries, so no entry is cut in two.
    for (int k = 0; k < 4; ++k) f.insert(f.end(), page.begin() + 538 * k, page.begin() + 538 * k + 512);
    return f;
}

// The four words stand in page order. The tests expect {0, bad block, 0, replacement} for a pool
// block in use and {0xEEEE, 0xFFFE, 0, pool block} for a free one.
struct Entry {
    std::uint16_t a, b, c, d;
    bool operator==(const Entry& o) const { return a == o.a && b == o.b && c == o.c && d == o.d; }
};
// The caller keeps 8 * n within the buffer: the 2048 bytes from Flat hold at most 256 entries.
std::vector<Entry> Entries(const Bytes& flat, std::size_t n) {
    std::vector<Entry> e;
    // Words are little-endian: E7 03 reads as 0x03E7, block 999.
    auto w = [&](std::size_t at) { return static_cast<std::uint16_t>(flat[at] | flat[at + 1] << 8); };
    for (std::size_t i = 0; i < n; ++i)
        e.push_back({w(8 * i), w(8 * i + 2), w(8 * i + 4), w(8 * i + 6)});
    return e;
}

// Bit-serial division by the generator written from its bit string, independent of the engine.
Bytes RefParity(const std::uint8_t* msg, std::size_t n) {
    // Forty digits carry 160 bits. The leading digit is 1, so the top coefficient is x^156 and the
    // three bits above it are zero.
    const char* hex = "1E4873256115A56784A6940A4C6E6D7E1205E051";
    std::vector<int> g(160, 0);  // g[i] = coefficient of x^i
    for (int d = 0; d < 40; ++d) {
        // The last digit holds x^0 to x^3, so d counts digits from the end of the string.
        const char c = hex[39 - d];
        const int v = c <= '9' ? c - '0' : c - 'A' + 10;
        for (int b = 0; b < 4; ++b) g[4 * d + b] = (v >> b) & 1;
    }
    std::vector<int> r(156, 0);
    for (std::size_t i = 0; i < n; ++i)
        for (int b = 7; b >= 0; --b) {
            // Folding the message bit into the top of the register gives the remainder of the
            // message times x^156, with no need to append 156 zero bits.
            const int fb = ((msg[i] >> b) & 1) ^ r[155];
            // The shift runs downward so that r[k - 1] still holds the previous step's value, and
            // r[0] is replaced last because r[1] needs the old one.
            for (int k = 155; k > 0; --k) r[k] = r[k - 1] ^ (fb & g[k]);
            r[0] = fb & g[0];
        }
    Bytes out(20, 0);
    // The highest coefficient goes out first, x^155 into bit 0x80 of byte 0. The 156 bits fill 19
    // bytes and half of the next, so the low four bits of byte 19 stay zero.
    for (int k = 155, bit = 0; k >= 0; --k, ++bit)
        if (r[k]) out[bit / 8] |= static_cast<std::uint8_t>(0x80 >> (bit % 8));
    return out;
}

TEST(MpBbt, Registered) {
    EXPECT_TRUE(bench::Registered(302, "MP BBT with 12BitECC", "..\\BBMgr_MP_BBT_with_12BitECC"));
}

// Twelve correctable errors at 13 check bits each give the 156. Checking the coefficients against
// the string RefParity uses ties both calculations to the same polynomial, so a parity mismatch
// elsewhere points at the division or the layout.
TEST(MpBbt, GeneratorIsTheDegree156Code) {
    const codes::BchEncoder& e = codes::BchEncoder::NarrowSense(13, 0x201B, 12);
    ASSERT_EQ(e.ParityBits(), 156u);
    const char* hex = "1E4873256115A56784A6940A4C6E6D7E1205E051";
    for (int i = 0; i <= 156; ++i) {
        const char c = hex[39 - i / 4];
        const int v = c <= '9' ? c - '0' : c - 'A' + 10;
        ASSERT_EQ(e.Generator()[i], (v >> (i % 4)) & 1) << "x^" << i;
    }
}

// The pool sizes in these tests fit a twentieth of the device, rounded down: 204 of 4096, 50 of
// 1000 and 10 of 200. The block count leaves the pool out, 4096 - 204 = 3892.
TEST(MpBbt, PoolOf4096BlocksAndItsTable) {
    SchemeUnit u(302, Geo(4096), Parts());
    EXPECT_EQ(u->NumBlocksProgGet(), 3892u);
    EXPECT_EQ(u->NumBlocksReadGet(), 3892u);
    ASSERT_FALSE(u.powerUp({{}, {4095}, {}, {}}));
    const SchemeUnit::PageData pd = u.pageData(1, 0);
    ASSERT_EQ(pd.mode, BadBlockMgr::DATA_PER_DUT);
    for (unsigned s : {0u, 1u}) {
        SCOPED_TRACE(s);
        ASSERT_TRUE(pd.present[s]);
        const Bytes flat = Flat(pd.bytes[s]);
        const std::vector<Entry> e = Entries(flat, 204);
        // Socket 1's bad block 4095 drops out of its pool, which still gets 204 entries by
        // reaching one block lower: 4094 down to 3891, where socket 0 has 4095 down to 3892.
        const std::uint16_t top = s == 1 ? 4094 : 4095;
        for (std::uint16_t i = 0; i < 204; ++i)
            ASSERT_EQ(e[i], (Entry{0xEEEE, 0xFFFE, 0, static_cast<std::uint16_t>(top - i)})) << i;
        // The entries take 204 * 8 = 1632 bytes, and the other 416 data bytes must stay erased.
        EXPECT_TRUE(std::all_of(flat.begin() + 204 * 8, flat.end(), [](std::uint8_t b) { return b == 0xFF; }));
    }
}

// Bad blocks in the remapped partition take pool blocks in ascending order. Bad blocks inside the
// pool, here 990 and 999, are passed over and get no entry of their own, so the third entry is
// already a free one.
TEST(MpBbt, RemappedPartitionTakesThePoolInOrder) {
    SchemeUnit u(302, Geo(1000), Parts());
    ASSERT_FALSE(u.powerUp({{}, {}, {45, 100, 990, 999}, {}}));
    // DUT 2's pool: 998, 997, ... (999 bad); 990 is skipped too.
    EXPECT_EQ(u.translate(45)[2], 998u);
    EXPECT_EQ(u.translate(100)[2], 997u);
    EXPECT_EQ(u.translate(46)[2], 46u);
    EXPECT_EQ(u.translate(45)[0], 45u);
    const Bytes flat = Flat(u.pageData(1, 0).bytes[2]);
    const std::vector<Entry> e = Entries(flat, 50);
    EXPECT_EQ(e[0], (Entry{0, 45, 0, 998}));
    EXPECT_EQ(e[1], (Entry{0, 100, 0, 997}));
    EXPECT_EQ(e[2], (Entry{0xEEEE, 0xFFFE, 0, 996}));
    EXPECT_EQ(e[49], (Entry{0xEEEE, 0xFFFE, 0, 948}));  // 50 good blocks from 998 down over 990
    EXPECT_EQ(flat[400], 0xFF);
}

// Logical blocks 7, 9 and 13 need a good block with another good one right after it. With 8 and 10
// bad, block 7 fails at 7/8 and at 9/10 and lands on 11, and block 8 follows on 12. Elsewhere the
// rows show a plain skip, such as 15 moving to 16.
TEST(MpBbt, SkipAreaAndTheOddBlockRule) {
    struct Case {
        const char* name;
        bench::BlockList bad;
        std::map<std::uint32_t, std::uint32_t> expect;  // logical -> physical on DUT 1
    };
    const Case cases[] = {
        {"noBad", {}, {{6, 6}, {7, 7}, {8, 8}, {39, 39}}},
        {"seventhMovesByTwo", {8}, {{7, 9}, {8, 10}, {9, 11}}},
        {"pairNeedsTwoGood", {8, 10}, {{7, 11}, {8, 12}}},
        {"ninth", {10}, {{8, 8}, {9, 11}, {10, 12}}},
        {"thirteenth", {14}, {{13, 15}, {14, 16}}},
        {"fourteenthKeepsTheRule", {15}, {{14, 14}, {15, 16}}},
        {"shiftedIntoTheRule", {5}, {{5, 6}, {6, 7}, {7, 8}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SchemeUnit u(302, Geo(1000), Parts());
        ASSERT_FALSE(u.powerUp({{}, c.bad, {}, {}}));
        for (const auto& [k, p] : c.expect) EXPECT_EQ(u.translate(k)[1], p) << k;
    }
}

// The scheme's parity is checked in two ways: against RefParity, which shares no code with the
// engine, and by running the stored codeword back through the encoder.
TEST(MpBbt, TablePageSectorsAndParity) {
    SchemeUnit u(302, Geo(1000), Parts());
    ASSERT_FALSE(u.powerUp({{}, {}, {45}, {}}));
    const SchemeUnit::PageData pd = u.pageData(2, 0);
    const Bytes& page = pd.bytes[2];
    ASSERT_EQ(page.size(), 2176u);
    // The marker takes the first two of the six bytes after sector 0's data. Those bytes are under
    // the parity, so a changed marker changes the parity too.
    EXPECT_EQ(page[512], 0xBB);
    EXPECT_EQ(page[513], 0xBB);
    EXPECT_EQ(page[514], 0xFF);
    const codes::BchEncoder& e = codes::BchEncoder::NarrowSense(13, 0x201B, 12);
    for (int k = 0; k < 4; ++k) {
        SCOPED_TRACE(k);
        const std::uint8_t* sec = page.data() + 538 * k;
        EXPECT_EQ(Bytes(sec + 518, sec + 538), RefParity(sec, 518));
        codes::BchEncoder::State st;
        e.Reset(st);
        // A whole codeword leaves remainder zero. Its length is 518 * 8 + 156 = 4300 bits, which
        // is 537 full bytes and the high four bits of the last one, so those are fed apart from
        // the padding.
        e.Feed(st, sec, 538 - 1);
        e.FeedBits(st, sec[537] >> 4, 4);
        for (unsigned p = 0; p < 156; ++p) ASSERT_EQ(e.Coefficient(st, p), 0u) << p;
        EXPECT_EQ(sec[537] & 0x0F, 0);
    }
    // Sector 0 carries entries {0, 45, 0, 999} then the unused pool.
    EXPECT_EQ(Bytes(page.begin(), page.begin() + 16),
              (Bytes{0, 0, 45, 0, 0, 0, 0xE7, 0x03, 0xEE, 0xEE, 0xFE, 0xFF, 0, 0, 0xE6, 0x03}));
    // Four sectors end at 4 * 538 = 2152, and the last 24 bytes of the page stay erased.
    EXPECT_TRUE(std::all_of(page.begin() + 2152, page.end(), [](std::uint8_t b) { return b == 0xFF; }));
    // Only page 0 of the table blocks is programmed.
    EXPECT_FALSE(u.pageData(1, 1).present[0]);
    EXPECT_TRUE(u.pageData(3, 0).present[0]);
}

// The parity of an all-FF sector (marker aside) from the reference, pinned.
TEST(MpBbt, ErasedSectorParityPinned) {
    Bytes sec(518, 0xFF);
    const Bytes ref = RefParity(sec.data(), sec.size());
    Bytes got(20);
    codes::BchEncoder::NarrowSense(13, 0x201B, 12).Encode(sec.data(), sec.size(), codes::BchLayout{},
                                                          got.data(), got.size());
    // Comparing whole bytes also pins the default layout's bit order and the zero padding in byte
    // 19.
    EXPECT_EQ(got, ref);
    EXPECT_EQ(ref[19] & 0x0F, 0);
}

TEST(MpBbt, PageCheckReadBack) {
    SchemeUnit u(302, Geo(1000), Parts(), 0x0B);  // DUT 2 not in the job
    // The mask starts as zeros so that the 2174 words of 0xFFFF counted below must come from the
    // call itself. Set mask bits are left out of the compare, so 0xFF00 checks the low byte only.
    std::vector<std::uint16_t> data(2176, 0x1234), mask(2176, 0);
    int page = -1;
    ASSERT_EQ(u->BB_MarkGetNumPages(5), 2);
    ASSERT_EQ(u->BB_InitialHandleBBMark(), 1);
    // Table block page 0: BB BB at 512 and 513, low bytes compared.
    ASSERT_EQ(u->BB_MarkQueryPage(0, 1, page, data.data(), mask.data()), 1);
    EXPECT_EQ(page, 0);
    EXPECT_EQ(data[512], 0xBB);
    EXPECT_EQ(data[513], 0xBB);
    EXPECT_EQ(mask[512], 0xFF00);
    EXPECT_EQ(mask[513], 0xFF00);
    EXPECT_EQ(std::count(mask.begin(), mask.end(), 0xFFFF), 2174);
    // Any other page: 0x00 at 512 only (page 1 of the table blocks too).
    ASSERT_EQ(u->BB_MarkQueryPage(1, 2, page, data.data(), mask.data()), 1);
    EXPECT_EQ(page, 1);
    EXPECT_EQ(data[512], 0x00);
    EXPECT_EQ(mask[512], 0xFF00);
    EXPECT_EQ(mask[513], 0xFFFF);

    std::vector<std::uint16_t> res(2176, 0);
    // A set result bit means that DUT's byte differed from the expected one. On an ordinary block
    // 0x00 is expected, so a clear bit marks the block bad: 0x0E leaves bit 0 clear, and the table
    // gets 0x01.
    res[512] = 0x0E;  // DUT 0 reads 0x00 at byte 512 of block 5
    u->BB_MarkAnalyzePageResult(0, 5, res.data());
    res[512] = 0x0B;  // block 6: DUT 2 matches but is not in the job
    u->BB_MarkAnalyzePageResult(1, 6, res.data());
    // The 0xAA fill shows that the call also writes entries for blocks with no analysed result,
    // such as block 7.
    std::vector<std::uint8_t> table(1000, 0xAA);
    ASSERT_EQ(u->BB_GetBadBlockInfo(table.data()), 1);
    EXPECT_EQ(table[5], 0x01);
    EXPECT_EQ(table[6], 0x00);
    EXPECT_EQ(table[7], 0x00);
    // DUT 3 lacks the marker on block 1: the read-back is refused for the gang.
    res[512] = 0;
    // On a table block the sense is reversed, since a set bit now means a missing marker. Byte 512
    // matches on all DUTs here, so the refusal rests on DUT 3's byte 513 alone.
    res[513] = 0x08;
    u->BB_MarkAnalyzePageResult(0, 1, res.data());
    EXPECT_EQ(u->BB_GetBadBlockInfo(table.data()), 0);
    // A new power-up starts over.
    u->BB_InitialHandleBBMark();
    // The restart clears both the refusal and the bad mark found earlier on block 5.
    EXPECT_EQ(u->BB_GetBadBlockInfo(table.data()), 1);
    EXPECT_EQ(table[5], 0x00);
}

// Each refusal comes from the constructor, before any power-up. The exact text is compared, so a
// changed message in the scheme fails here.
TEST(MpBbt, Refusals) {
    auto with = [](Settings s, const char* drop) {
        s.erase(drop);
        return s;
    };
    bench::Geometry small = Geo(1000);
    small.spareBytes = 64;
    bench::Geometry wide = Geo(1000);
    // Sizes count bus words: 1024 + 64 words are the same 2048 + 128 bytes, so only the bus width
    // is at fault.
    wide.busWidth = 16;
    wide.mainBytes = 1024;
    wide.spareBytes = 64;
    Settings one = Parts();
    one["MP BBT Totoal Partition:"] = 1;
    struct Case {
        const char* name;
        bench::Geometry g;
        Settings s;
        const char* msg;
    };
    const Case cases[] = {
        {"spare64", small, Parts(), "Current only support 2048+128 8bit."},
        {"bus16", wide, Parts(), "Current only support 8 bit device."},
        {"blocks4097", Geo(4097), Parts(), "Unsupport dev_block.currently only support <= 4096: page buff should change in SW"},
        {"oneRecord", Geo(1000), one, "MP BBT Totoal Partition: must be at least 2."},
        {"noCount", Geo(1000), with(Parts(), "MP BBT Totoal Partition:"), "Missing parameter: MP BBT Totoal Partition:"},
        {"noStart", Geo(1000), with(Parts(), "MP BBT Partition 3 Start"), "Missing parameter: MP BBT Partition 3 Start"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const host::HostThrow t = bench::Caught([&] { SchemeUnit u(302, c.g, c.s); });
        EXPECT_EQ(t.code, 553u);
        EXPECT_EQ(t.msg, c.msg);
    }
}

// Block 45 is bad and still maps to itself, and the first table entry stays free with 999.
TEST(MpBbt, TwoRecordsLeaveNoAreas) {
    // N = 2 reads nothing; records 2 and 3 stay empty and every block keeps its place.
    SchemeUnit u(302, Geo(1000), {{"MP BBT Totoal Partition:", 2}});
    ASSERT_FALSE(u.powerUp({{}, {45}, {}, {}}));
    EXPECT_EQ(u.translate(45)[1], 45u);
    EXPECT_EQ(u.translate(7)[1], 7u);
    const std::vector<Entry> e = Entries(Flat(u.pageData(1, 0).bytes[1]), 1);
    EXPECT_EQ(e[0], (Entry{0xEEEE, 0xFFFE, 0, 999}));
}

// powerUp returns true when the socket set is stopped. A full skip area stops it outright, a bad
// table block leaves the choice to the host, and an overfull pool only takes the table away from
// the socket concerned.
TEST(MpBbt, SocketsThatCannotBeServed) {
    struct Case {
        const char* name;
        bench::SocketLists bad;
        bool stop;
    };
    bench::BlockList skipFull, remapFull, overPool;
    for (std::uint32_t b = 3; b < 15; ++b) skipFull.push_back(b);      // 12 > 40 - 0 - 30 + 1
    for (std::uint32_t b = 100; b < 151; ++b) remapFull.push_back(b);  // 51 > pool 50
    const Case cases[] = {
        {"skipAreaFull", {{}, skipFull, {}, {}}, true},
        {"skipAreaAtLimit", {{}, {3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13}, {}, {}}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // An allowance of 60 keeps the larger bad lists under the device's limit, so the scheme's
        // own checks decide.
        SchemeUnit u(302, Geo(1000, 60), Parts());
        EXPECT_EQ(u.powerUp(c.bad), c.stop);
    }
    {
        // A bad table block is reported; a host that stops makes the power-up fail.
        SchemeUnit go(302, Geo(1000, 60), Parts());
        EXPECT_FALSE(go.powerUp({{}, {2}, {}, {}}));
        ASSERT_EQ(go.failReports().size(), 1u);
        EXPECT_EQ(go.failReports()[0].mask, 0x02);
        EXPECT_EQ(go.failReports()[0].value, 1);
    }
    {
        SchemeUnit stop(302, Geo(1000, 60), Parts(), 0x0F, {host::FailRule::forDuts(0x02, false)});
        EXPECT_TRUE(stop.powerUp({{}, {2}, {}, {}}));
    }
    // Over the pool: reported, nominal blocks and no table page on that socket only.
    SchemeUnit u(302, Geo(1000, 60), Parts());
    EXPECT_FALSE(u.powerUp({{}, remapFull, {}, {}}));
    // Log lines number sockets the other way round from the list index: index 1 is reported as
    // DUT3.
    EXPECT_TRUE(std::any_of(u.eventLog().begin(), u.eventLog().end(), [](const std::string& l) {
        return l.find("Found too many bad blocks: 51, on DUT3, max allowed is 50 \n") != std::string::npos;
    }));
    EXPECT_EQ(u.translate(120)[1], 120u);
    const SchemeUnit::PageData pd = u.pageData(1, 0);
    EXPECT_FALSE(pd.present[1]);
    EXPECT_TRUE(pd.present[0]);
}

TEST(MpBbt, ProgramsFourSockets) {
    bench::SchemeJob job;
    job.schemeId = 302;
    job.geometry = Geo(200);
    job.geometry.imageBlocks = 200;
    // The remapped part ends at 190, where the pool of ten blocks, 190 to 199, begins.
    job.settings = Parts(40, 30, 40, 190);
    job.bad = {{}, {8}, {60, 70}, {145}};
    bench::SchemeBench b(job);
    ASSERT_EQ(b.run().rc, 0u) << b.harness().last();
    // Pool of 10 from 199 down.
    EXPECT_EQ(b.map(1)[7], 9u);
    // map gives the planned block and holds what the device really contains: physical block 9 must
    // carry image block 7.
    EXPECT_EQ(b.holds(1, 9), 7);
    EXPECT_EQ(b.map(2)[60], 199u);
    EXPECT_EQ(b.map(2)[70], 198u);
    EXPECT_EQ(b.holds(2, 199), 60);
    EXPECT_EQ(b.holds(2, 198), 70);
    // Block 1 holds the table page and no image block.
    EXPECT_EQ(b.holds(0, 1), bench::kOther);
    for (unsigned s = 0; s < 4; ++s) {
        const Bytes p = b.page(s, 1, 0);
        EXPECT_EQ(p[512], 0xBB) << s;
        EXPECT_EQ(Bytes(p.begin() + 518, p.begin() + 538), RefParity(p.data(), 518)) << s;
        EXPECT_EQ(b.page(s, 2, 0), p) << s;
    }
    const std::vector<Entry> e = Entries(Flat(b.page(3, 1, 0)), 1);
    EXPECT_EQ(e[0], (Entry{0, 145, 0, 199}));
    EXPECT_EQ(b.holds(3, 199), 145);
}

}  // namespace

namespace {

// Fresh devices carry no BB BB on blocks 1 and 2: the read-back is refused for the whole gang,
// and "bad block detection" decides between the factory marks (2) and a failed power-up (1).
TEST(MpBbt, FreshGangFallsBack) {
    for (std::uint32_t detection : {1u, 2u}) {
        SCOPED_TRACE(detection);
        bench::SchemeJob job;
        job.schemeId = 302;
        job.geometry = Geo(200);
        job.settings = Parts(40, 30, 40, 190);
        job.settings["bad block detection"] = detection;
        job.bad = {{}, {60}, {}, {}};
        bench::SchemeBench b(job);
        const host::OpResult r = b.run();
        if (detection == 1) {
            // This text is also part of the line logged for setting 2, so the return code is what
            // tells a failed power-up from the fallback.
            EXPECT_TRUE(b.eventLogContains("BB mark style As error met"));
            EXPECT_NE(r.rc, 0u);
            continue;
        }
        ASSERT_EQ(r.rc, 0u) << b.harness().last();
        EXPECT_TRUE(b.eventLogContains("Use BBMARK_DEFAULT BB mark style As error met"));
        EXPECT_EQ(b.map(1)[60], 199u) << "the factory mark found block 60";
    }
}

}  // namespace
