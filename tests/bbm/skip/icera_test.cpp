// IDs 152 "BBM ICERA" and 240 "BBM ICERA 4bit ECC": header and bitmap copies at the front of the
// device with their fragment codes, boot copies, gap and partitions, and the bitmap read-back.
#include <gtest/gtest.h>

#include <cstring>

#include "bbm/skip/BBMgr_ICERA.h"
#include "tests/bbm/skip/boot_codes.h"
#include "tests/bbm/skip/table_readback.h"
#include "tests/support/SchemeBench.h"

namespace {

using Bytes = std::vector<std::uint8_t>;
using bench::Caught;
using bench::Geometry;
using bench::SchemeUnit;

// 128 blocks with 8 of them allowed to be bad leave 120, so the image fills exactly what a
// worst-case device can still hold. Cases that need other limits copy this geometry and change
// fields.
Geometry Icera() {
    Geometry g = bench::LargePage(128);
    g.maxBad = 8;
    g.imageBlocks = 120;
    return g;
}

std::uint32_t LE32(const Bytes& p, std::size_t at) {
    // The top byte is widened to unsigned before its shift, because a value of 0x80 or more
    // shifted by 24 would reach the sign bit of the promoted int. The lower three bytes fit in an
    // int as they are.
    return p[at] | (p[at + 1] << 8) | (p[at + 2] << 16) | (static_cast<std::uint32_t>(p[at + 3]) << 24);
}

// The I4 checksum as the target checks it.
std::uint32_t I4(const Bytes& p) {
    // Bytes 4 to 59 are taken as 14 groups of four: the second byte is weighted highest, then the
    // first, then the third, and the fourth is ignored. Bytes 0 to 3 hold the result and stay
    // outside the sum. Fourteen groups of at most 0xFFFFFF cannot overflow 32 bits.
    std::uint32_t sum = 0;
    for (std::size_t i = 4; i < 60; i += 4) sum += (p[i + 1] << 16) + (p[i] << 8) + p[i + 2];
    while (sum > 0xFFFF) sum = (sum & 0xFFFF) | (sum >> 16);
    // The fold leaves at most 16 bits, so the complement always has 0xFFFF in its upper half. The
    // header test checks that half separately.
    return ~sum;
}

// Every fragment of the page carries the scheme's code.
void ExpectFragmentCodes(std::uint32_t id, const Bytes& p) {
    for (std::size_t f = 0; f < 4; ++f) {
        SCOPED_TRACE(f);
        // A 2112-byte page splits into four runs of 528 bytes that ignore the main/spare border.
        // The codes sit at 2056, 2072, 2088 and 2104, all inside the last run (1584 to 2111). The
        // last code therefore also covers the three before it, and those must be in place before
        // it is computed.
        const std::size_t at = 2048 + 16 * f + 8;
        if (id == 152) {
            Bytes frag(p.begin() + 528 * f, p.begin() + 528 * (f + 1));
            const std::uint16_t stored = static_cast<std::uint16_t>(p[at] | (p[at + 1] << 8));
            // Its own two bytes count as zero where they lie inside the fragment (the last one).
            if (at >= 528 * f && at + 1 < 528 * (f + 1)) frag[at - 528 * f] = frag[at + 1 - 528 * f] = 0;
            EXPECT_EQ(stored, bootcodes::Icera14(frag.data(), frag.size()));
        } else {
            std::uint32_t low = 0, high = 0;
            // The last fragment stops after 520 bytes, at 2104, which is just where its own eight
            // code bytes begin. No zeroing is needed here, unlike for the 16-bit code above.
            bootcodes::Parity52(p.data() + 528 * f, f == 3 ? 520 : 528, low, high);
            EXPECT_EQ(LE32(p, at), low);
            EXPECT_EQ(LE32(p, at + 4), high);
        }
    }
}

class IceraJob : public ::testing::TestWithParam<std::uint32_t> {};

bench::SchemeJob Job(std::uint32_t id, bench::SocketLists bad) {
    bench::SchemeJob job;
    job.schemeId = id;
    job.geometry = Icera();
    job.bad = std::move(bad);
    // Setting 2 lets discovery fall back to the factory marks when the bitmaps do not check out;
    // the mismatch test overrides it with 1 to see the failure instead.
    job.settings["bad block detection"] = 2;
    return job;
}

TEST_P(IceraJob, DefaultsLayHeadersBootCopiesGapAndPartition) {
    const std::uint32_t id = GetParam();
    // The lists go by DUT index, and each puts its bad block in a different area: none on DUT 0,
    // the boot copies on DUT 1, the gap on DUT 2 and the partition on DUT 3.
    bench::SchemeBench b(Job(id, {{}, {5}, {9}, {20}}));
    ASSERT_EQ(b.run().rc, 0u) << b.harness().last();

    // Only DUT 1 has a bad block among 4 to 7, so its copies step over 5 and run on into block 8.
    // Block 9 on DUT 2 lies behind the last copy and moves nothing.
    const std::vector<std::vector<std::uint32_t>> boot = {
        {4, 5, 6, 7}, {4, 6, 7, 8}, {4, 5, 6, 7}, {4, 5, 6, 7}};
    for (unsigned dut = 0; dut < 4; ++dut) {
        for (std::uint32_t a = 0; a < 4; ++a) {
            SCOPED_TRACE(testing::Message() << "DUT " << dut << " header " << a);
            const Bytes h = b.page(dut, a, 0);
            const Bytes image = b.imagePage(a, 0);
            // Words 16 and 20 hold the device's block count and the index of this copy, and the
            // four words from 24 say where this socket's boot copies really landed. Header pages
            // therefore differ between copies and between sockets.
            EXPECT_EQ(LE32(h, 16), 128u);
            EXPECT_EQ(LE32(h, 20), a);
            for (unsigned k = 0; k < 4; ++k) EXPECT_EQ(LE32(h, 24 + 4 * k), boot[dut][k]);
            // The checksum spans bytes 4 to 59, so it holds only if it was computed after the
            // block count, copy index and boot block words were filled in.
            EXPECT_EQ(LE32(h, 0), I4(h));
            EXPECT_EQ(LE32(h, 0) >> 16, 0xFFFFu);
            EXPECT_EQ(Bytes(h.begin() + 4, h.begin() + 16), Bytes(image.begin() + 4, image.begin() + 16));
            EXPECT_EQ(Bytes(h.begin() + 40, h.begin() + 56), Bytes(image.begin() + 40, image.begin() + 56));
            if (id == 240) {
                // For 240 the word at 56 repeats the block of the last boot copy, for example 8 on
                // DUT 1, while 152 leaves the image's own word there.
                EXPECT_EQ(LE32(h, 56), boot[dut][3]);
            } else {
                EXPECT_EQ(LE32(h, 56), LE32(image, 56));
            }
            EXPECT_EQ(Bytes(h.begin() + 60, h.begin() + 2048), Bytes(image.begin() + 60, image.begin() + 2048));
            ExpectFragmentCodes(id, h);

            const Bytes m = b.page(dut, a, 1);
            // Block n is bit n % 8 of byte n / 8, and a set bit means bad: 5 gives 0x20 in byte 0,
            // 9 gives 0x02 in byte 1, 20 gives 0x10 in byte 2. All four copies of a socket carry
            // the same bitmap.
            Bytes want(2048, 0);
            if (dut == 1) want[0] = 0x20;
            if (dut == 2) want[1] = 0x02;
            if (dut == 3) want[2] = 0x10;
            EXPECT_EQ(Bytes(m.begin(), m.begin() + 2048), want);
            ExpectFragmentCodes(id, m);
        }
        // Boot copies hold image blocks 4-7; the gap is not programmed; partition 1 from 16.
        for (std::uint32_t k = 0; k < 4; ++k) EXPECT_EQ(b.holds(dut, boot[dut][k]), static_cast<int>(4 + k));
        EXPECT_EQ(b.holds(dut, 16), 16);
    }
    // Only DUT 0 is checked over the whole gap, since on DUT 1 block 8 holds a boot copy.
    for (std::uint32_t blk = 8; blk < 16; ++blk) EXPECT_TRUE(b.blockErased(0, blk)) << blk;
    // Past bad block 20 everything on DUT 3 sits one block higher, up to the last image block,
    // 119, in block 120.
    EXPECT_EQ(b.holds(3, 21), 20);
    EXPECT_EQ(b.holds(3, 120), 119);
}

// A second power-up takes its bad blocks from the bitmaps: block 30 of DUT 2 lost its factory
// mark since, yet stays bad.
TEST_P(IceraJob, SecondPowerUpReadsTheBitmapsBack) {
    bench::SchemeBench b(Job(GetParam(), {{}, {}, {30}, {}}));
    ASSERT_EQ(b.run().rc, 0u) << b.harness().last();
    // Erasing removes the factory mark, so a scan of the marks would now find block 30 good and
    // map it to itself. A map entry of 31 can come only from the bitmaps.
    b.harness().die(2).eraseBlock(30);
    const std::size_t before = b.eventLog().size();
    ASSERT_EQ(b.powerUp().rc, 0u) << b.harness().last();
    for (std::size_t i = before; i < b.eventLog().size(); ++i)
        EXPECT_EQ(b.eventLog()[i].find("As error met"), std::string::npos) << b.eventLog()[i];
    EXPECT_EQ(b.map(2)[30], 31u);
    EXPECT_EQ(b.map(1)[30], 30u);
}

// One socket's copy no longer matches its code: with "bad block detection" 2 the factory marks
// of every socket are read, with 1 discovery fails with operation 7.
TEST_P(IceraJob, CodeMismatchFallsBackAsTheDetectionSettingSays) {
    for (std::uint32_t detection : {2u, 1u}) {
        SCOPED_TRACE(detection);
        bench::SchemeBench b(Job(GetParam(), {{}, {}, {30}, {}}));
        ASSERT_EQ(b.run().rc, 0u) << b.harness().last();
        // Programming NAND can only clear bits, so a page of 0xFF with a single 0 bit changes that
        // one bit and leaves the rest of the bitmap page alone.
        Bytes flip(b.harness().pageBytes(), 0xFF);
        flip[2051] = 0xFE;  // spare byte 3 of DUT 1's bitmap page of copy 2, in the last fragment
        b.harness().die(1).programPage(2, 1, flip.data());
        b.harness().host().config().values["bad block detection"] = detection;
        // The setting is changed after the first run, so the scheme is initialized again before
        // the next power-up. The log and report positions are taken after that, which keeps
        // messages of the first run out of the checks.
        ASSERT_EQ(b.initialize().rc, 0u) << b.harness().last();
        const std::size_t before = b.eventLog().size();
        const std::size_t reports = b.failReports().size();
        b.powerUp();
        std::vector<std::string> lines(b.eventLog().begin() + static_cast<std::ptrdiff_t>(before),
                                       b.eventLog().end());
        auto has = [&](const std::string& t) {
            for (const std::string& l : lines)
                if (l.find(t) != std::string::npos) return true;
            return false;
        };
        EXPECT_TRUE(has("BB_TableAnalyzeResult ECC mismatch!\n"));
        bool op7 = false;
        for (std::size_t i = reports; i < b.failReports().size(); ++i)
            if (b.failReports()[i].op == AlgorithmTypes::BBSTYLE) op7 = true;
        if (detection == 2) {
            EXPECT_TRUE(has("Use BBMARK_DEFAULT BB mark style As error met\n"));
            EXPECT_FALSE(op7);
            EXPECT_EQ(b.map(2)[30], 31u);  // the marks still say so
        } else {
            // This text is also the tail of the longer message expected for setting 2, so it is
            // the operation 7 report that tells the two settings apart.
            EXPECT_TRUE(has("BB mark style As error met\n"));
            EXPECT_TRUE(op7);
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Ids, IceraJob, ::testing::Values(152u, 240u),
                         [](const auto& i) { return "Id" + std::to_string(i.param); });

// ---- the scheme alone -------------------------------------------------------------------------

TEST(Icera, FourBitParityIsTheReflectedRegisterAndItsGeneratorIsTheTargets) {
    const Bytes d = coderef::Random(528, 5);
    // 520 and 528 are the two fragment lengths in use, and a single byte is the shortest input
    // that still runs the register.
    for (std::uint32_t n : {1u, 520u, 528u}) {
        std::uint32_t lo = 0, hi = 0, rlo = 0, rhi = 0;
        BBMgr_ICERA_4bitECC::CalculateParity(d.data(), n, lo, hi);
        bootcodes::Parity52(d.data(), n, rlo, rhi);
        EXPECT_EQ(lo, rlo) << n;
        EXPECT_EQ(hi, rhi) << n;
        // The parity has 52 bits: 32 in the low word and 20 in the high one, whose upper 12 bits
        // must stay clear.
        EXPECT_EQ(hi >> 20, 0u);
    }
    // A message of one bit (x^0 after LSB-first input of 0x80 at the end) leaves x^52 mod g in the
    // register: g's own low 52 bits, reflected.
    std::uint32_t lo = 0, hi = 0;
    const Bytes one = {0x80};
    BBMgr_ICERA_4bitECC::CalculateParity(one.data(), 1, lo, hi);
    std::uint64_t reg = lo | (static_cast<std::uint64_t>(hi) << 32), g = 0;
    for (unsigned j = 0; j < 52; ++j)
        if (reg >> j & 1u) g |= std::uint64_t{1} << (51 - j);
    EXPECT_EQ(g | (std::uint64_t{1} << 52), 0x1000061B19E2E9ull);
}

TEST(Icera, ChecksumFoldsWithOrAndComplements) {
    Bytes h(60, 0);
    // One group 01 02 03 04: (2 << 16) + (1 << 8) + 3 = 0x20103 -> 0x0103 | 0x2 = 0x0103.
    h[4] = 1, h[5] = 2, h[6] = 3, h[7] = 4;
    // The pointer passed starts behind the checksum word. Folding by addition would give 0x0105
    // here instead of 0x0103, so this value pins down the OR.
    EXPECT_EQ(IceraHeaders::CalculateChecksumI4(h.data() + 4), ~0x0103u);
    // The second group adds 0xFFFFFF, making 0x1020102, which folds to 0x0102 | 0x0102 = 0x0102.
    // Addition would give 0x0204.
    h[8] = 0xFF, h[9] = 0xFF, h[10] = 0xFF;
    EXPECT_EQ(IceraHeaders::CalculateChecksumI4(h.data() + 4), I4(h));
}

TEST(Icera, BadHeaderBlockFailsTheSocketAtMaximumZeroAndIsSkippedAtOne) {
    {
        SchemeUnit u(152, Icera());
        EXPECT_TRUE(u.powerUp({{}, {}, {2}, {}}) || !u.failReports().empty());
        ASSERT_EQ(u.failReports().size(), 1u);
        // The mask has bit 2 set for the third list. The message texts count sockets the other way
        // round, list index s appearing as DUT 4 - s, so index 2 happens to read DUT2 while index
        // 0 reads DUT4 and index 3 reads DUT1.
        EXPECT_EQ(u.failReports()[0].mask, 0x04);
        EXPECT_EQ(u.failReports()[0].op, AlgorithmTypes::READ);
        bool posted = false;
        for (const std::string& l : u.eventLog())
            if (l == "There are too many bad blocks(1) within header copy area on DUT2, only #0 BB "
                     "allowed\n")
                posted = true;
        EXPECT_TRUE(posted);
        EXPECT_FALSE(u->BBMDisturbBlankCheck());
    }
    SchemeUnit u(240, Icera(), {{"ICERA: Max BB in Header Area", 1}});
    ASSERT_FALSE(u.powerUp({{}, {}, {2}, {}}));
    EXPECT_TRUE(u.failReports().empty());
    EXPECT_TRUE(u->BBMDisturbBlankCheck());
    for (std::uint32_t page : {0u, 1u}) {
        const auto d = u.pageData(2, page);
        EXPECT_EQ(d.mode, BadBlockMgr::DATA_PER_DUT);
        // A bad header block is left out for that socket alone: neither the header nor the bitmap
        // page is supplied for copy 2, and the copy is not moved to another block.
        EXPECT_EQ(d.present, (std::array<bool, 4>{true, true, false, true})) << page;
    }
    EXPECT_EQ(u.pageData(1, 1).present, (std::array<bool, 4>{true, true, true, true}));
    // Its boot copies still start after the header area.
    EXPECT_EQ(u.translate(4)[2], 4u);
}

TEST(Icera, PartitionsSkipFromTheirOwnStartsAndCountTheirOwnBadBlocks) {
    const std::map<std::string, std::uint32_t> settings = {
        {"ICERA: Filesystem 1st Partition Blocks", 30},
        {"ICERA: Filesystem 2nd Partition Start Block", 60}};
    SchemeUnit u(152, Icera(), settings);
    for (std::uint32_t b = 0; b < 128; ++b) {
        const bool on = u.host().BlockEnableGet(BLOCK_LIST_PROGRAM, b);
        // Blocks from the count on stay as the host set them.
        const bool want = b < 8 || (b >= 16 && b < 46) || b >= 60;
        EXPECT_EQ(on, want) << b;
    }
    // 14 bad blocks allowed in partition 1 (46 .. 59); the second partition has the maximum.
    bench::BlockList many;
    for (std::uint32_t b = 40; b < 48; ++b) many.push_back(b);
    ASSERT_FALSE(u.powerUp({{18, 62}, many}));
    EXPECT_EQ(u.translate(20)[0], 21u);
    // Bad block 18 shifts block 20 but not 60, because the second partition counts its skips from
    // its own start. Only its own bad block 62 moves anything there.
    EXPECT_EQ(u.translate(60)[0], 60u);
    EXPECT_EQ(u.translate(61)[0], 61u);
    EXPECT_EQ(u.translate(62)[0], 63u);
    EXPECT_EQ(u.translate(10)[0], 10u);  // gap blocks skip from the header area's end
    // Blocks 40 to 47 are all bad on this socket, so block 40 lands on 48, inside the allowance
    // behind partition 1.
    EXPECT_EQ(u.translate(40)[1], 48u);
    EXPECT_TRUE(u.failReports().empty());
}

TEST(Icera, PartitionOverItsAllowanceFailsTheSocket) {
    const std::map<std::string, std::uint32_t> settings = {
        {"ICERA: Filesystem 1st Partition Blocks", 30},
        {"ICERA: Filesystem 2nd Partition Start Block", 60}};
    // 15 bad blocks in partition 1's range plus its allowance.
    bench::BlockList over;
    for (std::uint32_t b = 16; b < 31; ++b) over.push_back(b);
    Geometry g = Icera();
    // Fifteen bad blocks would exceed the usual device maximum of 8. Raising it leaves the
    // partition's allowance of 14 as the limit under test.
    g.maxBad = 16;
    SchemeUnit v(152, g, settings);
    ASSERT_TRUE(v.powerUp({{}, {}, {}, over}) || !v.failReports().empty());
    bool posted = false;
    for (const std::string& l : v.eventLog())
        if (l == "There are too many bad blocks(15) within FS partition(0) on DUT1, only #14 BB "
                 "allowed\n")
            posted = true;
    EXPECT_TRUE(posted);
}

TEST(Icera, BootAreaBadBlocksBeyondTheGapFailTheSocket) {
    SchemeUnit u(240, Icera(), {{"ICERA: Filesystem Start Block", 10}});
    // G = 10 - 8 = 2: three bad blocks in 4 .. 9 are too many.
    u.powerUp({{4, 5, 9}});
    bool posted = false;
    for (const std::string& l : u.eventLog())
        if (l == "There are too many bad blocks(3) within boot code copy area on DUT4, only #2 BB "
                 "allowed\n")
            posted = true;
    EXPECT_TRUE(posted);
}

struct Refusal {
    const char* what;
    std::map<std::string, std::uint32_t> settings;
    Geometry g;
    std::uint32_t code;
    std::uint16_t line;  // 0: not checked
    const char* msg;
};

// GoogleTest finds this overload through the argument's namespace and prints the case name instead
// of the raw bytes of the struct.
void PrintTo(const Refusal& r, std::ostream* os) { *os << r.what; }

class IceraRefusal : public ::testing::TestWithParam<Refusal> {};

TEST_P(IceraRefusal, InitializeThrows) {
    const Refusal& r = GetParam();
    for (std::uint32_t id : {152u, 240u}) {
        // The throw comes while the unit is being constructed, so no power-up is needed. Both
        // schemes must give the same code, message and line, and differ only in the file name.
        host::HostThrow t = Caught([&] { SchemeUnit u(id, r.g, r.settings); });
        EXPECT_EQ(t.code, r.code) << id;
        EXPECT_EQ(t.msg, r.msg) << id;
        if (r.line != 0) {
            EXPECT_EQ(t.line, r.line) << id;
        }
        EXPECT_EQ(t.file, id == 152 ? "..\\BBMgr_ICERA" : "..\\BBMgr_ICERA_4bitECC");
    }
}

Geometry Bigger(std::uint32_t blocks, std::uint32_t image, std::uint32_t maxBad,
                std::uint32_t main = 2048, std::uint32_t spare = 64) {
    Geometry g = Icera();
    g.blocks = blocks;
    g.imageBlocks = image;
    g.maxBad = maxBad;
    g.mainBytes = main;
    g.spareBytes = spare;
    return g;
}

// The numbers sit just past the limits where possible: partition 1 would end at 16 + 50 = 66,
// beyond 60; start block 7 falls in the boot area 4 to 7; 8200 blocks need a bitmap of 1025 bytes
// against a main area of 1024.
INSTANTIATE_TEST_SUITE_P(
    Cases, IceraRefusal,
    ::testing::Values(
        Refusal{"HeaderMaximum", {{"ICERA: Max BB in Header Area", 3}}, Icera(), 553, 311,
                "Too many BB allowed in header area!"},
        Refusal{"Overlap",
                {{"ICERA: Filesystem 1st Partition Blocks", 50},
                 {"ICERA: Filesystem 2nd Partition Start Block", 60}},
                Icera(), 553, 361, "FS partition settings overlapped!"},
        Refusal{"StartInBootArea", {{"ICERA: Filesystem Start Block", 7}}, Icera(), 553, 376,
                "Filesystem start block error"},
        Refusal{"ImageBeyondDevice", {}, Bigger(128, 130, 8), 553, 433,
                "Image blks exceed device blks"},
        Refusal{"BitmapBeyondMainArea", {}, Bigger(8200, 100, 8, 1024, 32), 553, 0,
                "Bad block bitmap larger than the main area!"}),
    [](const auto& i) { return std::string(i.param.what); });

TEST(Icera, RefusedTableMemoryIsAnAssertion) {
    std::uint32_t total = 0;
    {
        SchemeUnit u(152, Icera());
        // A successful construction counts the allocations, so the last call and the one before it
        // can be refused by number. This relies on the bad block table being allocated last; an
        // allocation added after it would shift both cases.
        total = u.host().mallocCalls();
    }
    const auto tweak = [total](host::HarnessConfig& c) { c.host.mallocFailCalls = {total}; };
    host::HostThrow t = Caught([&] { SchemeUnit u(152, Icera(), {}, 0x0F, {}, tweak); });
    EXPECT_EQ(t.code, 32u);
    EXPECT_EQ(t.line, 468u);
    EXPECT_EQ(t.msg, "assert failed: m_BadBlockInfo_p");
    const auto page = [total](host::HarnessConfig& c) { c.host.mallocFailCalls = {total - 1}; };
    t = Caught([&] { SchemeUnit u(152, Icera(), {}, 0x0F, {}, page); });
    EXPECT_EQ(t.code, 545u);
}

// On a 16-bit bus the pages go out with their byte pairs exchanged, as the image's are; the
// fields, checksum and codes are those of the target's order.
TEST(Icera, SixteenBitPagesAreExchangedInPairs) {
    Geometry g = Icera();
    g.busWidth = 16;
    // Sizes are in 16-bit units here, so a page is still 2112 bytes and the fragment offsets of
    // the 8-bit case apply unchanged once the pairs are swapped back.
    g.mainBytes = 1024;
    g.spareBytes = 32;
    SchemeUnit u(240, g);
    ASSERT_FALSE(u.powerUp({{}, {9}, {}, {}}));
    const auto d = u.pageData(1, 0);
    Bytes h = d.bytes[1];
    for (std::size_t i = 0; i + 1 < h.size(); i += 2) std::swap(h[i], h[i + 1]);
    EXPECT_EQ(LE32(h, 16), 128u);
    EXPECT_EQ(LE32(h, 20), 1u);
    EXPECT_EQ(LE32(h, 0), I4(h));
    ExpectFragmentCodes(240, h);
    Bytes m = u.pageData(1, 1).bytes[1];
    for (std::size_t i = 0; i + 1 < m.size(); i += 2) std::swap(m[i], m[i + 1]);
    // Block 9 is bit 1 of byte 1 in the target's order; on the bus that byte travels first in its
    // pair.
    EXPECT_EQ(m[1], 0x02);
    ExpectFragmentCodes(240, m);
}

// Read-back on the scheme alone: copies joined, blocks past the device ignored, the table only
// when every copy was analysed.
TEST(Icera, BitmapsOfAllCopiesAreJoined) {
    SchemeUnit u(152, Icera());
    ASSERT_FALSE(u.powerUp({{5, 50}, {}, {}, {}}));
    std::array<tablerb::Device, 4> devs;
    for (std::uint32_t a = 0; a < 4; ++a) {
        const auto d = u.pageData(a, 1);
        for (unsigned s = 0; s < 4; ++s) devs[s].pages[{a, 1}] = d.bytes[s];
    }
    auto [ok, table] = tablerb::ReadBack(u, devs);
    ASSERT_TRUE(ok);
    // A table entry is a mask of sockets, so 0x01 marks the block bad on DUT 0 only.
    EXPECT_EQ(table[5], 0x01);
    EXPECT_EQ(table[50], 0x01);
    EXPECT_EQ(table[51], 0x00);
    devs[1].pages.erase({3, 1});  // copy 3 of DUT 1 erased: its code does not match
    auto [ok2, table2] = tablerb::ReadBack(u, devs);
    // One unusable copy on one socket is enough to refuse the table, even though the other three
    // copies of DUT 1 and all those of the other sockets are intact.
    EXPECT_FALSE(ok2);
}

}  // namespace
