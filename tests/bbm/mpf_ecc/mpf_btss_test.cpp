// "Skip MPF BTSS" (ID 237): the list and status pages of block 0 per socket (CRC-16 against a
// bit-by-bit register, each quarter's BCH against a bit-serial division), the list's limit, the
// geometry and work-area refusals, block 0 outside the partitions, and a four-socket run.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "tests/bbm/codes/codes_ref.h"
#include "tests/bbm/mpf/qmp_support.h"
#include "tests/support/SchemeBench.h"

namespace {

using bench::Caught;
using bench::SchemeUnit;
using qmptest::N;
using Settings = std::map<std::string, std::uint32_t>;
using Bytes = std::vector<std::uint8_t>;

constexpr std::uint32_t kBtss = 237;
constexpr std::size_t kMain = 2048;

// The scheme demands an Attribute even for partitions that are not in use, so all 16 are set; the
// refusal test removes one to show it.
Settings Btss(const std::vector<qmptest::Part>& parts) {
    Settings s = qmptest::Partitions(parts);
    for (unsigned n = 1; n <= 16; ++n) s["QMP Partition " + std::to_string(n) + " Attribute"] = 0;
    return s;
}

// Eight pages per block leave room for both kinds in block 0: pages 0 to 2 carry the list, page 3
// the status, and pages 4 to 7 stay the image's.
bench::Geometry Device(std::uint32_t blocks = 1024, std::uint32_t maxBad = 20) {
    bench::Geometry g = bench::LargePage(blocks);
    g.pagesPerBlock = 8;
    g.maxBad = maxBad;
    return g;
}

// 0x8005 from 0x4F4E, one data bit at a time, most significant first.
std::uint16_t Crc16(const std::uint8_t* p, std::size_t n) {
    std::uint16_t r = 0x4F4E;
    for (std::size_t i = 0; i < n; ++i)
        for (int b = 7; b >= 0; --b) {
            // The feedback bit is the register's top bit compared with the incoming data bit,
            // taken before the shift. Data are therefore mixed in at the top and no zero bits need
            // to be appended at the end.
            const bool fb = ((r >> 15) & 1u) != ((p[i] >> b) & 1u);
            r = static_cast<std::uint16_t>(r << 1);
            if (fb) r ^= 0x8005;
        }
    return r;
}

// The 13 parity bytes of 512 data bytes: the remainder by the t = 8 generator over GF(2^13),
// data byte 0 bit 7 the highest power, x^103 first.
Bytes Bch8(const std::uint8_t* d) {
    static const std::vector<std::uint8_t> g = [] {
        // The string has the highest power first. Reading it from the last byte, low bit first,
        // makes each index equal its power of x; dropping the zeros at the top leaves x^104 as the
        // last entry, hence 104 parity bits or 13 bytes.
        const Bytes be = coderef::Hex("0115F914E07B0C138741C5C4FB23");
        std::vector<std::uint8_t> bits;
        for (std::size_t i = be.size(); i-- > 0;)
            for (int b = 0; b < 8; ++b) bits.push_back((be[i] >> b) & 1);
        while (bits.back() == 0) bits.pop_back();
        return bits;
    }();
    const std::vector<std::uint8_t> rem = coderef::Remainder(coderef::Bits(Bytes(d, d + 512), false), g);
    Bytes out(13, 0);
    // Bit k of the output, counted from the top of byte 0, is the coefficient of x^(103 - k). For
    // k = 9 that is x^94, stored in byte 1 as 0x40.
    for (std::size_t k = 0; k < 104; ++k)
        if (rem[103 - k]) out[k / 8] = static_cast<std::uint8_t>(out[k / 8] | (0x80u >> (k % 8)));
    return out;
}

// The spare area a page of these formats carries: FF except each quarter's parity.
void ExpectSpare(const Bytes& page, const std::string& what) {
    // Each quarter has 14 spare bytes from offset 4: 13 of parity and one 0xFF. Quarter 0 fills 4
    // to 17 and quarter 3 fills 46 to 59, which leaves 0 to 3 and 60 to 63 to be checked
    // separately.
    for (std::size_t k = 0; k < 4; ++k) {
        const Bytes want = Bch8(page.data() + 512 * k);
        EXPECT_EQ(Bytes(page.begin() + kMain + 4 + 14 * k, page.begin() + kMain + 17 + 14 * k), want)
            << what << " quarter " << k;
        EXPECT_EQ(page[kMain + 17 + 14 * k], 0xFF) << what;
    }
    for (std::size_t at : {0, 1, 2, 3, 60, 61, 62, 63}) EXPECT_EQ(page[kMain + at], 0xFF) << what << " " << at;
}

// Count and block numbers are stored high byte first, the CRC low byte first. Blocks are written
// in the order given, so the caller passes them ascending, and at most 1020 of them or the CRC
// would run into the spare area. Compare only the main area, as no parity is filled in.
Bytes ListPage(const std::vector<std::uint32_t>& bad) {
    Bytes p(kMain + 64, 0xFF);
    const std::uint8_t head[] = {0xBA, 0xDD, 0xB1, 0x0C};
    std::memcpy(p.data(), head, 4);
    p[4] = static_cast<std::uint8_t>(bad.size() >> 8);
    p[5] = static_cast<std::uint8_t>(bad.size());
    for (std::size_t i = 0; i < bad.size(); ++i) {
        p[6 + 2 * i] = static_cast<std::uint8_t>(bad[i] >> 8);
        p[7 + 2 * i] = static_cast<std::uint8_t>(bad[i]);
    }
    const std::uint16_t crc = Crc16(p.data(), 6 + 2 * bad.size());
    p[6 + 2 * bad.size()] = static_cast<std::uint8_t>(crc);
    p[7 + 2 * bad.size()] = static_cast<std::uint8_t>(crc >> 8);
    return p;
}

Bytes Main(const Bytes& page) { return Bytes(page.begin(), page.begin() + kMain); }

TEST(MpfBtss, Registration) { EXPECT_TRUE(bench::Registered(kBtss, "Skip MPF BTSS", "..\\BBMgr_Skip_MPF_BTSS")); }

TEST(MpfBtss, SocketWithoutBadBlocksGetsTheEmptyListAndStatus) {
    SchemeUnit u(kBtss, Device(), Btss({{0, 999, 900}}));
    ASSERT_FALSE(u.powerUp({{}, {}, {}, {}}));
    for (std::uint32_t page = 0; page < 3; ++page) {
        const SchemeUnit::PageData d = u.pageData(0, page);
        ASSERT_EQ(d.mode, BadBlockMgr::DATA_PER_DUT);
        const Bytes& p = d.bytes[1];
        // With no bad blocks the count is 0 and the CRC covers just the six bytes before it. It is
        // 0xF734, stored as 34 F7.
        EXPECT_EQ(Bytes(p.begin(), p.begin() + 8), Bytes({0xBA, 0xDD, 0xB1, 0x0C, 0x00, 0x00, 0x34, 0xF7}));
        EXPECT_EQ(Bytes(p.begin() + 8, p.begin() + kMain), Bytes(kMain - 8, 0xFF));
        ExpectSpare(p, "list page " + std::to_string(page));
    }
    const Bytes s = u.pageData(0, 3).bytes[1];
    Bytes want(kMain, 0xFF);
    const std::uint8_t head[] = {'S', 'T', 'A', 'T', 0, 0, 0, 1, 0, 1, 0, 0, 0, 0, 0, 0};
    std::memcpy(want.data(), head, sizeof head);
    std::memset(&want[1266], 0, 4);
    want[2020] = 0xB8;
    want[2021] = 0x1F;
    EXPECT_EQ(Main(s), want);
    // The status page's CRC covers the 2020 bytes in front of it, including the 0xFF filler, and
    // is also stored low byte first: 0x1FB8 as B8 1F.
    EXPECT_EQ(Crc16(s.data(), 2020), 0x1FB8);
    ExpectSpare(s, "status page");
}

TEST(MpfBtss, EachSocketListsItsOwnBlocks) {
    const bench::SocketLists bad = {{5, 6, 0x1234 % 1024}, {}, {1023}, {2, 3, 4, 700}};
    // DUT 2 is not in the job: it still gets its list.
    SchemeUnit u(kBtss, Device(), Btss({{0, 999, 900}, {1000, 1023, 10}}), 0x0B);
    ASSERT_FALSE(u.powerUp(bad));
    for (unsigned s = 0; s < 4; ++s) {
        std::vector<std::uint32_t> sorted = bad[s];
        std::sort(sorted.begin(), sorted.end());
        const Bytes want = ListPage(sorted);
        for (std::uint32_t page = 0; page < 3; ++page)
            EXPECT_EQ(Main(u.pageData(0, page).bytes[s]), Main(want)) << s << " " << page;
        const Bytes status = u.pageData(0, 3).bytes[s];
        // Byte 5 alone is compared because no list here has more than four entries.
        EXPECT_EQ(status[5], sorted.size()) << s;
        EXPECT_EQ(status[2020] | status[2021] << 8, Crc16(status.data(), 2020)) << s;
    }
    // Pages 4 and up are the image's, and so is every page of the other blocks.
    for (std::uint32_t page : {4u, 7u}) {
        const SchemeUnit::PageData d = u.pageData(0, page);
        EXPECT_EQ(d.mode, BadBlockMgr::DATA_COMMON);
        EXPECT_EQ(d.bytes[0], u.host().config().image.bytes(std::uint64_t{page} * (kMain + 64), kMain + 64))
            << page;
    }
    EXPECT_EQ(u.pageData(1, 0).mode, BadBlockMgr::DATA_COMMON);
    // The skip walk inside each partition.
    EXPECT_EQ(u.translate(5)[3], 8u);
    // On DUT 3 blocks 2, 3 and 4 are bad. Block 1 lies below them and stays, 2 becomes 5, and 5
    // moves by three to 8.
    EXPECT_EQ(u.translate(1)[3], 1u);
    EXPECT_EQ(u.translate(2)[3], 5u);
}

TEST(MpfBtss, ListHoldsAtMost1020Blocks) {
    for (std::uint32_t count : {1020u, 1021u}) {
        std::vector<std::uint32_t> many;
        // Every second block from 2 up is bad, the last one being 2042. More than 3000 good blocks
        // remain for a Length of 1000, so the list's limit is the one thing that can fail here.
        for (std::uint32_t b = 0; b < count; ++b) many.push_back(2 + 2 * b);
        SchemeUnit u(kBtss, Device(4096, 1100), Btss({{0, 4095, 1000}}), 0x0F,
                     {host::FailRule::keepSockets(AlgorithmTypes::READ)});
        ASSERT_FALSE(u.powerUp({{}, many, {}, {}})) << count;
        const bool fits = count == 1020;
        bool failed = false;
        for (const host::FailReport& r : u.failReports()) failed = failed || r.mask == 0x02;
        EXPECT_EQ(failed, !fits) << count;
        // The text numbers the sockets the other way round: index 1, mask 0x02, appears as Skt3,
        // that is 4 - 1.
        EXPECT_EQ(u.harness().eventLogContains("Too many bad blocks (1021) for the bad block list on Skt3"), !fits);
        const Bytes p = u.pageData(0, 0).bytes[1];
        if (fits) {
            // Six head bytes and 1020 entries of two bytes end at 2046, so the CRC takes the last
            // two main bytes and the page is exactly full.
            EXPECT_EQ(Main(p), Main(ListPage(many))) << "CRC in the last two main bytes";
            EXPECT_EQ(p[2046] | p[2047] << 8, Crc16(p.data(), 2046));
        } else {
            // A list that does not fit is not cut short: the main area stays erased, so no reader
            // can take a partial list for a whole one.
            EXPECT_EQ(Main(p), Bytes(kMain, 0xFF));
        }
    }
}

TEST(MpfBtss, BlockZeroOutsideEveryPartitionKeepsItsPlace) {
    SchemeUnit u(kBtss, Device(), Btss({{10, 999, 900}}));
    // Block 0 carries the list, so it stays enabled and fixed even when the first partition starts
    // at 10. The other blocks outside the partition are disabled and translate to N.
    EXPECT_TRUE(u.host().BlockEnableGet(BLOCK_LIST_PROGRAM, 0));
    EXPECT_FALSE(u.host().BlockEnableGet(BLOCK_LIST_PROGRAM, 1));
    EXPECT_TRUE(u.host().BlockEnableGet(BLOCK_LIST_PROGRAM, 10));
    EXPECT_FALSE(u.host().BlockEnableGet(BLOCK_LIST_PROGRAM, 910));
    u.powerUp({{}, {1}, {}, {}});
    for (unsigned s = 0; s < 4; ++s) EXPECT_EQ(u.translate(0)[s], 0u) << s;
    EXPECT_EQ(u.translate(5)[1], N);
}

TEST(MpfBtss, RefusesWhatTheFormatsCannotHold) {
    struct Case {
        const char* what;
        bench::Geometry g;
        std::uint32_t workspace;
        std::uint32_t code;
        const char* msg;
    };
    bench::Geometry small = bench::Geometry{};
    bench::Geometry spare = Device();
    spare.spareBytes = 128;
    bench::Geometry huge = Device(65537);
    // The image is kept to 16 blocks, since the refusal depends on the device's block count and
    // not on the data.
    huge.imageBlocks = 16;
    // The first three rows have a work area of 0x4200 so that the geometry is what gets refused.
    // The last row has a valid geometry and one byte less.
    const Case cases[] = {
        {"512 + 16", small, 0x4200, 553, "This BBM only support 2048 + 64 byte pages."},
        {"2048 + 128", spare, 0x4200, 553, "This BBM only support 2048 + 64 byte pages."},
        {"65537 blocks", huge, 0x4200, 553, "This BBM only support devices up to 65536 blocks."},
        {"work area", Device(), 0x41FF, 545, "Work Space not large enough, check Database !!!"},
    };
    for (const Case& c : cases) {
        const host::HostThrow t = Caught([&] {
            SchemeUnit u(kBtss, c.g, Btss({{0, 15, 10}}), 0x0F, {},
                         [&](host::HarnessConfig& h) { h.host.workspaceBytes = c.workspace; });
        });
        EXPECT_EQ(t.code, c.code) << c.what;
        EXPECT_EQ(t.msg, c.msg) << c.what;
    }
    const host::HostThrow missing = Caught([] {
        Settings s = Btss({{0, 15, 10}});
        // Partition 3 is not defined in this job, yet its missing Attribute is still refused.
        s.erase("QMP Partition 3 Attribute");
        SchemeUnit u(kBtss, Device(), s);
    });
    EXPECT_EQ(missing.msg, "Missing parameter: QMP Partition 3 Attribute");
}

TEST(MpfBtss, FourSocketsCarryTheirListsAndTheImage) {
    bench::SchemeJob job;
    job.schemeId = kBtss;
    job.geometry = Device(64);
    job.geometry.imageBlocks = 64;
    job.bad = {{3}, {}, {40, 41}, {7}};
    job.settings = Btss({{0, 31, 28}, {32, 63, 20}});
    bench::SchemeBench b(job);
    ASSERT_EQ(b.run().rc, 0u) << b.harness().last();
    for (unsigned s = 0; s < 4; ++s) {
        // These lists are already ascending, as ListPage needs.
        const Bytes want = ListPage(job.bad[s]);
        for (std::uint32_t page = 0; page < 3; ++page) {
            EXPECT_EQ(Main(b.page(s, 0, page)), Main(want)) << s << " " << page;
            ExpectSpare(b.page(s, 0, page), "DUT " + std::to_string(s));
        }
        const Bytes status = b.page(s, 0, 3);
        EXPECT_EQ(Bytes(status.begin(), status.begin() + 4), Bytes({'S', 'T', 'A', 'T'}));
        EXPECT_EQ(b.page(s, 0, 4), b.imagePage(0, 4)) << s;
    }
    EXPECT_EQ(b.holds(0, 4), 3);
    // Blocks 40 and 41 are both bad on DUT 2, so the data of file block 40 end up two blocks
    // higher.
    EXPECT_EQ(b.holds(2, 42), 40);
    EXPECT_EQ(b.holds(3, 8), 7);
    // Partition 0 has data for 28 blocks, 0 to 27. DUT 1 has no bad block to push them up, so
    // device block 28 stays erased.
    EXPECT_EQ(b.holds(1, 28), bench::kErased);
}

}  // namespace
