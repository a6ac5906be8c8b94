// "Generic MPF NFC IMX28 BBT" (ID 281): the partition rules around the boot area, the FCB check,
// the per-socket DBBT and table pages, the Chip-ID page, and the DBBT read back on the device,
// on the scheme alone and on the algorithm over four sockets.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>

#include "bbm/codes/Imx28Boot.h"
#include "bbm/mpf/PartitionFrame.h"
#include "tests/bbm/mpf/qmp_support.h"
#include "tests/support/SchemeBench.h"

namespace {

using bench::SchemeUnit;
using qmptest::N;
using qmptest::Partitions;
using Settings = std::map<std::string, std::uint32_t>;
using Bytes = std::vector<std::uint8_t>;

constexpr std::uint32_t kImx28 = 281;

// 1024 blocks of 8 pages of 2048 + 64 bytes.
bench::Geometry Geo(std::uint8_t bus = 8) {
    // The 16-bit variant counts main and spare in words, 1024 + 32, so a page is still 2112 bytes
    // and the byte offsets used in these tests hold on both buses.
    bench::Geometry g = bench::LargePage(1024);
    g.pagesPerBlock = 8;
    if (bus == 16) {
        g.busWidth = 16;
        g.mainBytes = 1024;
        g.spareBytes = 32;
    }
    return g;
}

// The boot area 0-7, then 8-199 for 150 image blocks and 200-1023 for 800.
Settings Job(std::uint32_t dbbt, std::uint32_t debug = 1) {
    // Each partition is given as first block, last block and image length. The slack is what
    // skipping can use up: 8-199 has 192 blocks for 150, 200-1023 has 824 for 800, and the boot
    // area has none.
    Settings s = Partitions({{0, 7, 8}, {8, 199, 150}, {200, 1023, 800}});
    s["iMX DBBT Create?"] = dbbt;
    s["Debug Messages in Eventlog"] = debug;
    return s;
}

// Byte offset of a page in the image, spare bytes included. With 8 pages of 2112 bytes, block 4
// page 0 starts at 4 * 16896 = 67584.
std::uint64_t At(const bench::Geometry& g, std::uint32_t blk, std::uint32_t page) {
    return std::uint64_t{blk} * g.blockBytes() + std::uint64_t{page} * g.pageBytes();
}

// What BootImage should get wrong. The defaults give an image with a matching FCB checksum and
// parity, a DBBT signature and an untouched Chip-ID page, so a test sets just the one field it is
// about.
struct ImageFaults {
    bool fcbChecksum = true;  // bytes 12..15 hold the FCB's checksum
    int fcbParityError = -1;  // FCB byte whose parity is stored wrong
    bool dbbtSignature = true;
    Bytes chipIdHead;         // bytes 0.. of the Chip-ID block's page 0
    // Must be the same block as the job's "ChipID-Sector", or chipIdHead lands in a page the
    // scheme treats as plain image data.
    std::uint32_t chipIdBlk = 1000;
};

ImageFaults NoDbbtSignature() {
    ImageFaults f;
    f.dbbtSignature = false;
    return f;
}
ImageFaults FcbParityError(int byte) {
    ImageFaults f;
    // Counted from the FCB's start at page byte 12, not from the start of the page.
    f.fcbParityError = byte;
    return f;
}

// The bench's pattern image with a valid FCB in block 0 page 0 and "DBBT" in block 4 page 0.
host::Image BootImage(const bench::Geometry& g, const ImageFaults& f = {}) {
    const host::Image base = bench::MarkSafeImage(g, g.imageBlocks);
    // The 1036 bytes are 12 in front of the FCB, its 512 data bytes at 12..523 and one parity byte
    // for each of them at 524..1035.
    Bytes fcb = base.bytes(0, 1036);
    std::uint32_t sum = 0;
    // The sum starts at 16 because bytes 12..15 hold the checksum itself.
    for (std::size_t i = 16; i < 524; ++i) sum += fcb[i];
    // The stored value is the complement of the sum. The fault adds one to it before the parity is
    // computed, so the parity still matches and only the checksum check can fail.
    sum = ~sum + (f.fcbChecksum ? 0u : 1u);
    for (unsigned k = 0; k < 4; ++k) fcb[12 + k] = static_cast<std::uint8_t>(sum >> (8 * k));
    std::map<std::uint64_t, std::uint8_t> patch;
    // Runs after the checksum is in place, since bytes 12..15 are covered by the parity too. Data
    // byte 12 + i has its parity at 524 + i.
    for (std::size_t i = 0; i < 512; ++i) {
        std::uint8_t p = codes::Imx28FcbParity(fcb[12 + i]);
        // Flips one bit of the stored parity and leaves the data byte alone, so the checksum stays
        // right. For byte 5 the data is at 17 and the changed parity at 529.
        if (static_cast<int>(i) == f.fcbParityError) p ^= 0x01;
        patch[12 + i] = fcb[12 + i];
        patch[524 + i] = p;
    }
    const char* sig = f.dbbtSignature ? "DBBT" : "DBBX";
    for (unsigned k = 0; k < 4; ++k) patch[At(g, 4, 0) + 14 + k] = static_cast<std::uint8_t>(sig[k]);
    for (std::size_t i = 0; i < f.chipIdHead.size(); ++i) patch[At(g, f.chipIdBlk, 0) + i] = f.chipIdHead[i];
    return base.patched(patch);
}

// The returned function holds its own copies of the image and texts, so callers may pass
// temporaries and the harness can run it later.
std::function<void(host::HarnessConfig&)> WithImage(host::Image img, std::map<std::string, std::string> texts = {}) {
    return [img, texts](host::HarnessConfig& c) {
        c.image = img;
        for (const auto& [k, v] : texts) c.text(k, v);
    };
}

// The range must lie inside b; at + n is not checked against its size.
Bytes Sub(const Bytes& b, std::size_t at, std::size_t n) { return Bytes(b.begin() + at, b.begin() + at + n); }
std::uint32_t Le32(const Bytes& b, std::size_t at) {
    // The top byte is widened to unsigned before the shift, because a value of 0x80 or more
    // shifted by 24 as an int would run into the sign bit. Example: 2C 01 00 00 gives 300.
    return b[at] | b[at + 1] << 8 | b[at + 2] << 16 | static_cast<std::uint32_t>(b[at + 3]) << 24;
}

// Every chunk parity of a built page is the code's over the bytes it covers.
void ExpectChunkParity(const Bytes& page) {
    // Chunks start behind the first 10 bytes and are 525 apart, 512 data bytes plus 13 of parity:
    // chunk 0 at 10, chunk 1 at 535. The page must be in unswapped byte order, so 16-bit pages are
    // swapped back before they come here.
    for (unsigned j = 0; j < codes::Imx28PageChunks(page.size()); ++j) {
        std::uint8_t want[13];
        codes::BCH_8bits_m13(page.data() + 10 + 525 * j, want, static_cast<int>(512 * j));
        EXPECT_EQ(Sub(page, codes::Imx28ParityOffset(j), 13), Bytes(want, want + 13)) << "chunk " << j;
    }
}

bool Contains(const std::vector<std::string>& log, const std::string& part) {
    return std::any_of(log.begin(), log.end(), [&](const std::string& l) { return l.find(part) != std::string::npos; });
}

TEST(Imx28Bbt, Registration) {
    EXPECT_TRUE(bench::Registered(kImx28, "Generic MPF NFC IMX28 BBT", "..\\BBMgr_GMPF_NFC_IMX28_BBT"));
}

// Bad block 10 lies in the second partition and 300 in the third. Without a DBBT both are skipped,
// 10 to 11 and 300 to 301; with one, the second partition keeps 10 in place while the third still
// skips.
TEST(Imx28Bbt, PartitionOneKeepsPlacesOnlyWithADbbt) {
    struct Case {
        std::uint32_t dbbt;
        std::uint32_t ten, threeHundred;
    };
    for (const Case c : {Case{0, 11, 301}, Case{1, 10, 301}}) {
        SCOPED_TRACE(c.dbbt);
        const bench::Geometry g = Geo();
        SchemeUnit u(kImx28, g, Job(c.dbbt), 0x0F, {}, WithImage(BootImage(g)));
        u.powerUp({{10, 300}, {}, {}, {}});
        EXPECT_EQ(u.translate(10)[0], c.ten);
        EXPECT_EQ(u.translate(300)[0], c.threeHundred);
        EXPECT_EQ(u.translate(10)[1], 10u);
        // Log lines number the sockets the other way round from the indices used here: index 0 is
        // posted as 4, index 1 as 3, index 3 as 1.
        EXPECT_EQ(Contains(u.eventLog(), "BB found & ignored for Skt: 4 P: 1 i:1 LogB:   10 Map2:   10 EndP:  199"),
                  c.dbbt == 1);
        // In place, the bad block's pages are left out on its socket only.
        const SchemeUnit::PageData d = u.pageData(10, 3);
        // Without a DBBT logical block 10 has moved to good block 11, so its data is present. With
        // one it still points at the bad block, and the page must be withheld.
        EXPECT_EQ(d.present[0], c.dbbt == 0);
        EXPECT_TRUE(d.present[1]);
    }
}

TEST(Imx28Bbt, SkipPartitionsStopAtTheirEnd) {
    const bench::Geometry g = Geo();
    SchemeUnit u(kImx28, g, Job(0), 0x0F, {}, WithImage(BootImage(g)));
    // Socket 2 loses two blocks of 8-199. Logical 190 moves to 191 and so on up to 197 on 198;
    // block 199 is bad, so 198 and 199 have nowhere to go and must not spill into 200.
    u.powerUp({{}, {}, {190, 199}, {}});
    // The last two logical blocks of 8..199 find no block; 200 stays the next partition's.
    EXPECT_EQ(u.translate(197)[2], 198u);
    EXPECT_EQ(u.translate(198)[2], N);
    EXPECT_EQ(u.translate(199)[2], N);
    EXPECT_EQ(u.translate(200)[2], 200u);
    const SchemeUnit::PageData d = u.pageData(199, 0);
    EXPECT_FALSE(d.present[2]);
    EXPECT_TRUE(d.present[0]);
}

// The boot area never shifts in this job: bad block 2 on socket 1 keeps its number and block 3
// stays on 3. The bad block's pages are withheld on that socket and still go to the other three.
TEST(Imx28Bbt, BootAreaBadBlockIsLeftOutOnItsSocket) {
    const bench::Geometry g = Geo();
    SchemeUnit u(kImx28, g, Job(0), 0x0F, {}, WithImage(BootImage(g)));
    u.powerUp({{}, {2}, {}, {}});
    EXPECT_EQ(u.translate(2)[1], 2u);
    EXPECT_EQ(u.translate(3)[1], 3u);
    for (std::uint32_t p = 0; p < g.pagesPerBlock; ++p) {
        const SchemeUnit::PageData d = u.pageData(2, p);
        // Checked on every page, since a common page would also be written to the socket whose
        // block is bad.
        EXPECT_EQ(d.mode, BadBlockMgr::DATA_PER_DUT) << p;
        EXPECT_EQ(d.present, (std::array<bool, 4>{true, false, true, true})) << p;
    }
    EXPECT_TRUE(Contains(u.eventLog(), "PageDataGet-Device bad block igored DUT 3 block: 2"));
    EXPECT_TRUE(u->BBMDisturbBlankCheck());
}

TEST(Imx28Bbt, ShortBootPartitionOnlyWithoutAGoodBlock) {
    const bench::Geometry g = Geo();
    Settings s = Partitions({{1, 2, 2}, {3, 199, 150}, {200, 1023, 800}});
    SchemeUnit u(kImx28, g, s, 0x0F, {}, WithImage(BootImage(g)));
    // Partition 0 is blocks 1-2 with a length of 2. Socket 0 has neither block left and is
    // reported; socket 1 still has block 2 and is not, although it is one short of the length.
    u.powerUp({{1, 2}, {1}, {}, {}});
    EXPECT_TRUE(Contains(u.eventLog(), "Not enough good blocks in partition 0 on DUT4 \n"));
    ASSERT_EQ(u.failReports().size(), 1u);
    EXPECT_EQ(u.failReports()[0].mask, 0x01);
}

// The DBBT and table pages a socket gets: count, entries, checksum and chunk parity.
struct DbbtCase {
    const char* what;
    // Counts partitions from 1, and 0 sets no limit. With 1 the list stops after the boot area, so
    // bad block 2 is listed and 10, in the second partition, is not.
    std::uint32_t lastPart;
    std::vector<std::uint32_t> entries;
};

TEST(Imx28Bbt, DbbtPagesPerSocket) {
    const DbbtCase cases[] = {{"all", 0, {2, 10}}, {"up to partition 1", 1, {2}}};
    for (const DbbtCase& c : cases) {
        SCOPED_TRACE(c.what);
        const bench::Geometry g = Geo();
        Settings s = Job(1);
        s["iMX DBBT last partition included in DBBT"] = c.lastPart;
        SchemeUnit u(kImx28, g, s, 0x0F, {}, WithImage(BootImage(g)));
        u.powerUp({{2, 10}, {}, {}, {}});
        // Block 4's image page is the reference for all of blocks 4-7: each copy must keep these
        // bytes of it, whatever the image has in blocks 5-7.
        const Bytes image = u.harness().imagePage(4, 0);
        for (std::uint32_t blk = 4; blk < 8; ++blk) {
            const SchemeUnit::PageData d = u.pageData(blk, 0), t = u.pageData(blk, 4);
            ASSERT_TRUE(d.present[0] && t.present[0]) << blk;
            const Bytes& pg = d.bytes[0];
            const std::uint32_t n = static_cast<std::uint32_t>(c.entries.size());
            EXPECT_EQ(Sub(pg, 14, 4), Bytes({'D', 'B', 'B', 'T'}));
            EXPECT_EQ(Le32(pg, 22), n);
            EXPECT_EQ(Le32(pg, 26), 1u);
            // The checksum at 10..13 is the complement of the sum over 14..521. Together the two
            // ranges are the 512 data bytes of chunk 0, so the checksum has to be final before the
            // parity is computed.
            std::uint32_t sum = 0;
            for (std::size_t i = 14; i < 522; ++i) sum += pg[i];
            EXPECT_EQ(Le32(pg, 10), ~sum);
            EXPECT_EQ(Sub(pg, 0, 10), Sub(image, 0, 10));
            // Bytes from 30 on are not rebuilt. Only the fields in front of them may differ from
            // the image page.
            EXPECT_EQ(Sub(pg, 30, 400), Sub(image, 30, 400));
            ExpectChunkParity(pg);

            const Bytes& tb = t.bytes[0];
            // The table page starts with 00, then nine FF, then zeros up to the entries at 18,
            // with the count in the low byte at 14. It is built from scratch and takes nothing
            // from the image.
            Bytes head(18, 0x00);
            std::fill(head.begin() + 1, head.begin() + 10, 0xFF);
            head[14] = static_cast<std::uint8_t>(n);
            EXPECT_EQ(Sub(tb, 0, 18), head);
            for (std::uint32_t i = 0; i < n; ++i) EXPECT_EQ(Le32(tb, 18 + 4 * i), c.entries[i]);
            // The word behind the last entry is zero, not erased. With entries 2 and 10 at 18 and
            // 22, that is the word at 26.
            EXPECT_EQ(Le32(tb, 18 + 4 * n), 0u);
            EXPECT_EQ(tb[2048], 0xFF);
            ExpectChunkParity(tb);
            // Other sockets list nothing; other pages are the image's.
            EXPECT_EQ(Le32(d.bytes[1], 22), 0u);
            EXPECT_EQ(Le32(t.bytes[1], 14), 0u);
            EXPECT_EQ(u.pageData(blk, 1).mode, BadBlockMgr::DATA_COMMON);
        }
    }
}

// On a 16-bit device each byte pair is stored swapped, so "DBBT", 44 42 42 54, reads 42 44 54 42.
// The signature starts at the even byte 14, so its pairs line up with the words.
TEST(Imx28Bbt, SixteenBitDbbtPageIsStoredPairSwapped) {
    const bench::Geometry g = Geo(16);
    SchemeUnit u(kImx28, g, Job(1), 0x0F, {}, WithImage(BootImage(g)));
    u.powerUp({{}, {}, {}, {}});
    const Bytes pg = u.pageData(4, 0).bytes[0];
    ASSERT_EQ(pg.size(), 2112u);
    EXPECT_EQ(Sub(pg, 14, 4), Bytes({0x42, 0x44, 0x54, 0x42}));
    Bytes unswapped = pg;
    // The parity is computed over the unswapped bytes and swapped along with them, so the pairs
    // are put back before it is checked.
    for (std::size_t i = 0; i + 1 < unswapped.size(); i += 2) std::swap(unswapped[i], unswapped[i + 1]);
    ExpectChunkParity(unswapped);
    // A count of zero reads the same in either byte order, so this page needs no swapping back.
    EXPECT_EQ(Le32(u.pageData(4, 4).bytes[0], 14), 0u);
}

TEST(Imx28Bbt, DbbtThatWouldReachTheParityFailsItsSocket) {
    bench::Geometry g = Geo();
    g.maxBad = 200;
    // The last partition asks for 600 blocks instead of 800. With 127 of its 824 blocks bad, 697
    // remain, so the socket can fail only on the size of its table and not on a shortage of good
    // blocks.
    Settings s = Partitions({{0, 7, 8}, {8, 199, 150}, {200, 1023, 600}});
    s["iMX DBBT Create?"] = 1;
    SchemeUnit u(kImx28, g, s, 0x0F, {}, WithImage(BootImage(g)));
    std::vector<std::uint32_t> many, fits;
    // 127 bad blocks, 300 to 426, against a limit of 126: entries start at byte 18, and 18 + 4 *
    // 126 = 522 is where chunk 0 and its data end. Socket 1 gets 300 to 425, which just fits.
    for (std::uint32_t b = 300; b < 427; ++b) many.push_back(b);
    fits.assign(many.begin(), many.begin() + 126);
    u.powerUp({{}, fits, many, {}});
    EXPECT_TRUE(Contains(u.eventLog(), "DBBT of DUT2: 127 bad blocks, the table page holds 126"));
    ASSERT_EQ(u.failReports().size(), 1u);
    EXPECT_EQ(u.failReports()[0].mask, 0x04);
    // The socket over the limit loses both the DBBT page and the table page, so it never gets a
    // DBBT whose list is cut short.
    const SchemeUnit::PageData d = u.pageData(5, 0), t = u.pageData(5, 4);
    EXPECT_FALSE(d.present[2]);
    EXPECT_FALSE(t.present[2]);
    ASSERT_TRUE(t.present[1]);
    EXPECT_EQ(Le32(t.bytes[1], 14), 126u);
    // The last entry that fits, at bytes 518..521.
    EXPECT_EQ(Le32(t.bytes[1], 18 + 4 * 125), 425u);
    ExpectChunkParity(t.bytes[1]);
}

TEST(Imx28Bbt, InitializeRefusals) {
    struct Case {
        const char* what;
        Settings changes;
        ImageFaults image;
        std::uint32_t code;
        const char* msg;
        const char* line;  // posted before, or null
    };
    // Each case changes one thing in a job that is otherwise accepted. The values sit just past
    // their limits: block 1024 on a device of 0-1023, and a length of 193 for the 192 blocks
    // 8-199. The posted lines count partitions from 0, so the third is "2".
    const Case cases[] = {
        {"last partition 17", {{"iMX DBBT last partition included in DBBT", 17}}, {}, 553,
         "iMX DBBT last partition included in DBBT exceeds the partitions.", nullptr},
        {"Chip-ID block at the device end", {{"ChipID-Programming", 1}, {"ChipID-Sector", 1024}}, {}, 553,
         "ChipID-Sector exceeds device size.", nullptr},
        {"image DBBT without its signature", {{"iMX DBBT Create?", 1}}, NoDbbtSignature(), 553,
         "Image: DBBT signature incorrect", nullptr},
        {"End past the device", {{"QMP Partition 3 End", 1024}}, {}, 553, "Partition End Address exceeds device size.",
         "Partition Table Error: Partition End Address exceeds device size 2  1024 1024 "},
        {"End before Start", {{"QMP Partition 2 End", 7}}, {}, 553, "Partition Start address exceeds end address.",
         "Partition Table Error: Partition Start address exceeds end address 1  1024 8 7"},
        {"Length past Size", {{"QMP Partition 2 Length", 193}}, {}, 553, "Partition length exceeds partition size.",
         "Partition Table Error: Partition length exceeds partition size 1  1024 8 199"},
        {"used partition behind an unused End", {{"QMP Partition 2 End", N}}, {}, 553, "Partition overlap.", nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        bench::SchemeJob job;
        job.schemeId = kImx28;
        job.geometry = Geo();
        job.settings = Job(0);
        for (const auto& [k, v] : c.changes) job.settings[k] = v;
        job.image = BootImage(job.geometry, c.image);
        bench::SchemeBench b(job);
        const host::OpResult r = b.initialize();
        ASSERT_TRUE(r.threw) << r;
        EXPECT_EQ(r.thrown.code, c.code);
        EXPECT_EQ(r.thrown.msg, c.msg);
        if (c.line != nullptr) {
            EXPECT_TRUE(b.eventLogContains(c.line));
        }
    }
}

// ---- on the algorithm ---------------------------------------------------------------------

bench::SchemeJob BenchJob(Settings s = Job(1), ImageFaults f = {}) {
    bench::SchemeJob job;
    job.schemeId = kImx28;
    job.geometry = Geo();
    // One list per DUT: a boot block and a block of the second partition, a boot block alone, a
    // block of the third partition, and one of the DBBT blocks themselves. The expected maps and
    // tables below follow from these.
    job.bad = {{2, 10}, {2}, {300}, {7}};
    job.settings = std::move(s);
    job.image = BootImage(job.geometry, f);
    // Keeps a socket in the job after a reported READ failure. The mixed gang test needs this,
    // because DUT 3 is reported there and must still be programmed.
    job.failRules = {host::FailRule::keepSockets(AlgorithmTypes::READ)};
    return job;
}

TEST(Imx28Bbt, BenchProgramsEachSocketsDbbtAroundItsBadBlocks) {
    bench::SchemeBench b(BenchJob());
    ASSERT_EQ(b.harness().initialize().rc, 0u) << b.harness().last();
    ASSERT_EQ(b.powerUp().rc, 0u) << b.harness().last();
    // Bad block 2 of DUT 1 stays out of its blank check (it holds its marks).
    ASSERT_EQ(b.harness().blankCheck().rc, 0u) << b.harness().last();
    ASSERT_EQ(b.program().rc, 0u) << b.harness().last();
    ASSERT_EQ(b.verify().rc, 0u) << b.harness().last();
    ASSERT_EQ(b.powerDown().rc, 0u) << b.harness().last();
    EXPECT_TRUE(b.page(1, 2, 3) == Bytes(b.page(1, 2, 3).size(), 0xFF));
    // DUT 0's bad block 2 does not shift the boot area, so block 3 holds image block 3.
    EXPECT_EQ(b.page(0, 3, 3), b.imagePage(3, 3));
    EXPECT_EQ(b.holds(2, 3), 3);
    // With the DBBT, DUT 0's bad block 10 keeps its place in partition 1, unprogrammed.
    EXPECT_EQ(b.map(0)[10], 10u);
    EXPECT_EQ(b.holds(0, 11), 11);
    EXPECT_EQ(b.holds(2, 301), 300);
    EXPECT_EQ(b.page(0, 0, 0), b.imagePage(0, 0));  // the FCB as the image has it
    EXPECT_TRUE(b.eventLogContains("FCB  Blk:0 P:0 S:840 ECC-SED: recalculated & Verified with image."));
    struct Want {
        unsigned dut;
        std::vector<std::uint32_t> entries;
    };
    for (const Want& w : {Want{0, {2, 10}}, Want{1, {2}}, Want{2, {300}}, Want{3, {7}}}) {
        for (std::uint32_t blk = 4; blk < 8; ++blk) {
            // DUT 3's bad block 7 is itself one of the DBBT blocks, so that copy is not written
            // and the list is looked for in blocks 4 to 6.
            if (std::find(w.entries.begin(), w.entries.end(), blk) != w.entries.end()) continue;
            const Bytes pg = b.page(w.dut, blk, 0), tb = b.page(w.dut, blk, 4);
            EXPECT_EQ(Le32(pg, 22), w.entries.size()) << w.dut << " " << blk;
            EXPECT_EQ(Le32(tb, 14), w.entries.size()) << w.dut << " " << blk;
            for (std::size_t i = 0; i < w.entries.size(); ++i) EXPECT_EQ(Le32(tb, 18 + 4 * i), w.entries[i]);
            EXPECT_EQ(b.page(w.dut, blk, 1), b.imagePage(blk, 1));
        }
    }
}

// Only the parity is wrong and the checksum still matches, so the parity check alone has to stop
// the run.
TEST(Imx28Bbt, FcbParityErrorEndsTheProgram) {
    bench::SchemeBench b(BenchJob(Job(0), FcbParityError(5)));
    const host::OpResult r = b.run();
    ASSERT_TRUE(r.threw) << r;
    EXPECT_EQ(r.thrown.code, 552u);
    EXPECT_EQ(r.thrown.msg, "FCB ECC error in Image!");
    EXPECT_TRUE(b.eventLogContains("does not match image!"));
}

// Programs the Chip-ID block through a one-page window, as the host hands it.
host::OpResult ProgramChipId(bench::SchemeBench& b, std::uint32_t blk, Bytes& buf) {
    ImagePageInfo ipi = b.harness().window(blk, 1, buf);
    // data_end_p points at the last byte of the page, not one past it, hence the - 1.
    ipi.data_end_p = ipi.data_begin_p + b.harness().pageBytes() - 1;
    return b.harness().program(ipi);
}

TEST(Imx28Bbt, ChipIdPage) {
    struct Case {
        const char* what;
        bool ownWindow;  // the host hands the page in a one-page window, else the block requests'
        bool fcbOk;
        const char* signature;  // null: no SIGNATURE setting
        Bytes head;             // image bytes 0.. of the page
        Bytes want;             // bytes 0..41 programmed; empty: the image page unchanged
        const char* line;
    };
    Bytes sig(32);
    for (unsigned i = 0; i < 32; ++i) sig[i] = static_cast<std::uint8_t>('A' + i % 26);
    // The expected start of the page: bytes 0..9 erased and the 32 signature bytes at 10..41, 42
    // bytes in all.
    Bytes moved(10 + sig.size(), 0xFF);
    std::copy(sig.begin(), sig.end(), moved.begin() + 10);
    Bytes erasedHead(32, 0xFF);
    // The cases keep pointers into this string, so it has to be declared before them and outlive
    // the loop.
    const std::string text(sig.begin(), sig.end());
    // An empty want means the page must equal the image's. That holds when bytes 0..31 are erased
    // and no signature is configured, and also when the FCB checksum differs, even though a
    // signature is set.
    const Case cases[] = {
        {"configured signature", true, true, text.c_str(), {}, moved, "CHIP-ID - blk: 1000 2 41 42 43"},
        {"configured signature, block windows", false, true, text.c_str(), {}, moved,
         "CHIP-ID - blk: 1000 2 41 42 43"},
        {"the image's own bytes 0..31", true, true, nullptr, sig, moved, "CHIP-ID - blk: 1000 1 ff ff ff"},
        {"nothing to move", false, true, nullptr, erasedHead, {}, "CHIP-ID - blk: 1000 1 ff ff ff"},
        {"FCB checksum differs", true, false, text.c_str(), {}, {},
         "FCB  Blk:0 P:0 S:840 ChkSum32 does not match image: CHIP-ID Blk:1000 programmed as in image."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Settings s = Job(0);
        s["ChipID-Programming"] = 1;
        s["ChipID-Sector"] = 1000;
        ImageFaults f;
        f.fcbChecksum = c.fcbOk;
        f.chipIdHead = c.head;
        bench::SchemeJob job = BenchJob(s, f);
        if (c.signature != nullptr) {
            const std::string sigText = c.signature;
            // The text is captured by value, since the pointer's string would otherwise have to
            // live until the bench calls the function. With a null signature the setting is left
            // out altogether.
            job.tweak = [sigText](host::HarnessConfig& cfg) { cfg.text("SIGNATURE", sigText); };
        }
        bench::SchemeBench b(job);
        ASSERT_EQ(b.harness().initialize().rc, 0u) << b.harness().last();
        ASSERT_EQ(b.powerUp().rc, 0u) << b.harness().last();
        // The blank check asks for page 0 of the Chip-ID block through its own window.
        ASSERT_EQ(b.harness().blankCheck().rc, 0u) << b.harness().last();
        if (c.ownWindow) {
            // The blocks from 0 on go first, so the FCB's block is programmed before the Chip-ID
            // page, as in a full program.
            ASSERT_EQ(b.harness().program(0, 1000).rc, 0u) << b.harness().last();
            Bytes buf;
            ASSERT_EQ(ProgramChipId(b, 1000, buf).rc, 0u) << b.harness().last();
        } else {
            ASSERT_EQ(b.program().rc, 0u) << b.harness().last();
            ASSERT_EQ(b.verify().rc, 0u) << b.harness().last();
        }
        EXPECT_TRUE(b.eventLogContains(c.line));
        const Bytes image = b.imagePage(1000, 0);
        for (unsigned dut = 0; dut < 4; ++dut) {
            const Bytes pg = b.page(dut, b.map(dut)[1000], 0);  // DUT 2 skips its bad block 300
            if (c.want.empty()) {
                EXPECT_EQ(pg, image) << dut;
                continue;
            }
            EXPECT_EQ(Sub(pg, 0, 42), c.want) << dut;
            // Bytes 42..521, the rest of chunk 0's data, stay as in the image. The chunk's parity
            // has to be new all the same, because it covers the moved bytes.
            EXPECT_EQ(Sub(pg, 42, 480), Sub(image, 42, 480)) << dut;
            ExpectChunkParity(pg);
        }
    }
}

TEST(Imx28Bbt, PoweredUpAgainReadsItsDbbtsBackAndAMixedGangKeepsTheFreshSocket) {
    bench::SchemeBench b(BenchJob(Job(1)));
    ASSERT_EQ(b.run().rc, 0u) << b.harness().last();
    // DUT 3 fresh again: its DBBT blocks erased.
    for (std::uint32_t blk = 4; blk < 8; ++blk)
        if (blk != 7) b.harness().die(3).eraseBlock(blk);
    // From the next power-up the bad blocks are to come from the tables on the devices. Initialize
    // has to run again after the change.
    b.harness().host().config().values["bad block detection"] = 2;
    // Marks where the first run's reports end, so that only those of the second power-up are
    // counted.
    const std::size_t before = b.failReports().size();
    ASSERT_EQ(b.initialize().rc, 0u) << b.harness().last();
    ASSERT_EQ(b.powerUp().rc, 0u) << b.harness().last();
    const auto& f = dynamic_cast<const BBMgr_MPF_Frame&>(*b.scheme());
    EXPECT_EQ(f.FoundBlock(0), 5u);  // the first table page the queries reach: (5, 4)
    EXPECT_EQ(f.FoundBlock(1), 5u);
    EXPECT_EQ(f.FoundBlock(2), 5u);
    // 0 means that no table was found, here because DUT 3's blocks 4 to 6 were erased and its
    // block 7 is bad.
    EXPECT_EQ(f.FoundBlock(3), 0u);
    EXPECT_TRUE(b.eventLogContains("Fresh and Reprogram devices are mixed  skt:1 badDUT:8 2"));
    std::vector<host::FailReport> mixed;
    for (std::size_t i = before; i < b.failReports().size(); ++i)
        if (b.failReports()[i].address == 0x4242) mixed.push_back(b.failReports()[i]);
    ASSERT_EQ(mixed.size(), 1u);
    EXPECT_EQ(mixed[0].mask, 0x08);
    // The table sockets' bad blocks come from their tables, DUT 3's from its marks.
    EXPECT_EQ(b.map(0)[10], 10u);
    EXPECT_EQ(b.map(2)[300], 301u);
    ASSERT_EQ(b.harness().erase().rc, 0u) << b.harness().last();
    ASSERT_EQ(b.program().rc, 0u) << b.harness().last();
    ASSERT_EQ(b.verify().rc, 0u) << b.harness().last();
    // DUT 3 gets a new table with one entry, its bad block 7, as found from the marks.
    EXPECT_EQ(Le32(b.page(3, 4, 4), 14), 1u);
    EXPECT_EQ(Le32(b.page(3, 4, 4), 18), 7u);
    EXPECT_EQ(Le32(b.page(0, 4, 4), 14), 2u);
}

// The reader alone on pages of the form with the count at byte 18: 16-bit entries behind a
// count at byte 4, block numbers past the device passed over.
TEST(Imx28Bbt, ReadsTheByteCountFormAndBoundsItsEntries) {
    const bench::Geometry g = Geo();
    SchemeUnit u(kImx28, g, Job(0), 0x03, {}, WithImage(BootImage(g)));
    const std::uint32_t words = g.pageBytes();
    // The reader takes one byte per 16-bit word, so the buffers have as many words as the page has
    // bytes. All FF stands for an erased page.
    std::vector<std::uint16_t> dbbt(words, 0xFF), table(words, 0xFF), other(words, 0xFF);
    const char* sig = "DBBT";
    for (unsigned k = 0; k < 4; ++k) dbbt[14 + k] = static_cast<std::uint8_t>(sig[k]);
    dbbt[18] = 3;
    table[4] = 3;
    // Two entries inside the device and one past its 1024 blocks. 272 is 0x0110 and is stored as
    // 10 01; entries begin at byte 8 and are 4 bytes apart.
    const std::uint32_t entries[] = {5, 272, 0xFFFF};
    for (unsigned j = 0; j < 3; ++j) {
        table[8 + 4 * j] = entries[j] & 0xFF;
        table[9 + 4 * j] = entries[j] >> 8;
    }
    ASSERT_EQ(u->BB_InitialHandleBBMark(), 1);
    EXPECT_EQ(u->BB_TableGetNumPages(), 25);
    std::vector<std::pair<int, int>> visited;
    // Asks once more than the 25 pages reported, so that the query's own end is seen too.
    for (int i = 0; i < 26; ++i) {
        int blk = -1, page = -1;
        if (u->BB_TableQueryPage(i, blk, page) == 0) break;
        visited.emplace_back(blk, page);
    }
    ASSERT_EQ(visited.size(), 25u);
    EXPECT_EQ(visited[4], std::make_pair(5, 4));
    EXPECT_EQ(visited[24], std::make_pair(10, 4));
    // Sockets outside the 0x03 mask have no buffer. Socket 1 gets an erased page both times.
    std::uint16_t* first[4] = {dbbt.data(), other.data(), nullptr, nullptr};
    std::uint16_t* second[4] = {table.data(), other.data(), nullptr, nullptr};
    EXPECT_EQ(u->BB_TableAnalyzeResult(0, first), 1);
    EXPECT_EQ(u->BB_TableAnalyzeResult(1, second), 1);
    std::vector<std::uint8_t> got(g.blocks, 0);
    // Socket 1 shows none; reported, it leaves the job, and the table serves the rest.
    EXPECT_EQ(u->BB_GetBadBlockInfo(got.data()), 1);

    // Each byte of the result is a mask of sockets, so 0x01 means bad on socket 0 only.
    EXPECT_EQ(got[5], 0x01);
    EXPECT_EQ(got[272], 0x01);
    EXPECT_EQ(std::count(got.begin(), got.end(), 0), static_cast<long>(g.blocks) - 2);
    EXPECT_TRUE(Contains(u.eventLog(), "Fresh and Reprogram devices are mixed  skt:3 badDUT:2 0"));
    // The count posted is the one stored in the table, 3, although only two of the entries are
    // taken over.
    EXPECT_TRUE(Contains(u.eventLog(), "DBBT-Table found in Dut: 4  indx: 1  BB Count: 3"));
}

TEST(Imx28Bbt, NoDbbtOnAnySocketGivesNoTable) {
    const bench::Geometry g = Geo();
    SchemeUnit u(kImx28, g, Job(0), 0x0F, {}, WithImage(BootImage(g)));
    std::vector<std::uint16_t> other(g.pageBytes(), 0xFF);
    std::uint16_t* pages[4] = {other.data(), other.data(), other.data(), other.data()};
    u->BB_InitialHandleBBMark();
    for (int i = 0; i < 25; ++i) u->BB_TableAnalyzeResult(i, pages);
    std::vector<std::uint8_t> got(g.blocks, 0);
    EXPECT_EQ(u->BB_GetBadBlockInfo(got.data()), 0);
    // Sockets without a table are reported only when another socket has one. With none at all the
    // answer is 0 and nobody fails.
    EXPECT_TRUE(u.failReports().empty());
}

}  // namespace

namespace {

// A 16-bit device: the pair-swapped DBBT pages as programmed are read back and adopted.
TEST(Imx28Bbt, SixteenBitDbbtIsReadBack) {
    bench::SchemeJob job = BenchJob(Job(1));
    job.geometry = Geo(16);
    // BenchJob built its image for the 8-bit geometry, so it is made again once the geometry has
    // changed.
    job.image = BootImage(job.geometry);
    job.bad = {{2, 10}, {}, {300}, {}};
    bench::SchemeBench b(job);
    ASSERT_EQ(b.run().rc, 0u) << b.harness().last();
    EXPECT_EQ(Sub(b.page(0, 4, 0), 14, 4), Bytes({0x42, 0x44, 0x54, 0x42}));
    b.harness().host().config().values["bad block detection"] = 2;
    ASSERT_EQ(b.initialize().rc, 0u) << b.harness().last();
    ASSERT_EQ(b.powerUp().rc, 0u) << b.harness().last();
    const auto& f = dynamic_cast<const BBMgr_MPF_Frame&>(*b.scheme());
    // DUTs 1 and 3 have no bad blocks: their DBBT counts 0 and they are found on block 4 already.
    // The others have entries and are found at their table page in block 5.
    for (unsigned dut = 0; dut < 4; ++dut) EXPECT_EQ(f.FoundBlock(dut), dut == 1 || dut == 3 ? 4u : 5u) << dut;
    EXPECT_FALSE(b.eventLogContains("Fresh and Reprogram devices are mixed"));
    EXPECT_EQ(b.map(2)[300], 301u);
    EXPECT_EQ(b.map(0)[10], 10u);
}

}  // namespace

namespace {

// With Chip-ID programming off the Chip-ID block is an image block like any other.
TEST(Imx28Bbt, ChipIdBlockIsAnImageBlockWhileChipIdIsOff) {
    Settings s = Job(0);
    s["ChipID-Sector"] = 500;
    bench::SchemeBench b(BenchJob(s));
    ASSERT_EQ(b.run().rc, 0u) << b.harness().last();
    // DUT 0's bad blocks 2 and 10 lie in the earlier partitions and do not shift this one, so 500
    // is in its own place.
    EXPECT_EQ(b.holds(0, 500), 500);
    // Without a DBBT partition 1 skips: DUT 0's logical 10 on 11.
    EXPECT_EQ(b.map(0)[10], 11u);
    EXPECT_EQ(b.holds(0, 11), 10);
    EXPECT_FALSE(b.eventLogContains("CHIP-ID"));
}

}  // namespace

namespace {

// A Chip-ID window of one page or less must be exactly one page of one block.
TEST(Imx28Bbt, ChipIdWindowOfItsOwnIsOnePageOfOneBlock) {
    struct Case {
        const char* what;
        // Each case breaks one condition and meets the other: a window of 2111 bytes for one
        // block, or a full page said to be for two blocks.
        std::uint32_t bytesShort, blocks;
        const char* msg;
    };
    const Case cases[] = {{"short of a page", 1, 1, "assert failed: img_page_sz >= m_page_sz_bytes"},
                          {"two blocks", 0, 2, "assert failed: img_page_info.num_sectors == 1"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Settings s = Job(0);
        s["ChipID-Programming"] = 1;
        s["ChipID-Sector"] = 1000;
        bench::SchemeBench b(BenchJob(s));
        ASSERT_EQ(b.harness().initialize().rc, 0u) << b.harness().last();
        ASSERT_EQ(b.powerUp().rc, 0u) << b.harness().last();
        Bytes buf;
        ImagePageInfo ipi = b.harness().window(1000, 1, buf);
        ipi.data_end_p = ipi.data_begin_p + b.harness().pageBytes() - 1 - c.bytesShort;
        ipi.num_blks = c.blocks;
        const host::OpResult r = b.harness().program(ipi);
        ASSERT_TRUE(r.threw) << r;
        EXPECT_EQ(r.thrown.code, 32u);
        EXPECT_EQ(r.thrown.msg, c.msg);
    }
}

}  // namespace
