// The four XSR GBBM schemes as whole jobs on four sockets with different bad blocks, through
// the standard algorithm: every management page byte-exact per socket, image blocks on their
// nominal blocks or, where those are bad, on their replacements, nothing else written.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "tests/bbm/remap/xsr_expect.h"
#include "tests/support/SchemeBench.h"

namespace {

using namespace xsrtest;
using bench::Geometry;
using bench::SocketLists;

constexpr Areas kAreas = {40, 24, 0, 8};  // RBA 40-63, UBA from 0, unlocked area from 8
constexpr std::uint32_t kPages = 8;
// ID, attribute, start and length. The three partitions cover blocks 0 to 39 without a gap, which
// is the whole user area of kAreas. The last ID has four different bytes, so a swapped byte order
// shows.
const std::vector<Part> kParts = {{1, 0x10, 0, 8}, {2, 0x20, 8, 16}, {0xABCD1234, 1, 24, 16}};
const std::string kInf1 = "first information text";
const std::string kInf2(300, 'x');  // longer than its field

Geometry MakeGeometry(std::uint32_t id, const Geo& g, std::uint32_t blocks) {
    Geometry geo;
    geo.blocks = blocks;
    // The image spans the whole device, so image pages also exist for the management blocks, whose
    // expected contents partly come from there.
    geo.imageBlocks = blocks;
    geo.pagesPerBlock = kPages;
    geo.mainBytes = g.main;
    geo.spareBytes = g.spare;
    geo.busWidth = g.bus;
    geo.maxBad = 8;
    // Small pages keep the mark position clear of the spare values: byte 5 on 8 bits, word 0 on
    // 16 (word 2 for ID 28, whose 8-bit values fill bytes 0-3 there).
    if (g.main == 512) geo.markWord = g.bus == 8 ? 5u : (id == 28 ? 2u : 0u);
    return geo;
}

bench::SchemeJob Job(std::uint32_t id, const Geometry& geo, const Areas& a, SocketLists bad) {
    bench::SchemeJob job;
    job.schemeId = id;
    job.geometry = geo;
    job.bad = std::move(bad);
    job.settings = {{"RBA area: Start block", a.rbaStart},
                    {"RBA area: Number of blocks", a.rbaCount},
                    {"UBA area: Start block", a.ubaStart},
                    {"Unlocked area: Start block", a.unlocked},
                    {"OS: Start block", 0},
                    {"OS: Number of blocks", 4},
                    {"LPCB location in image file", 0},
                    {"NumOfPartEntry", static_cast<std::uint32_t>(kParts.size())},
                    {"EPIAID", 0x11223344},
                    {"EPIASize", 0x200}};
    // The mark position is passed on just for a 16-bit geometry that moved it off word 0.
    if (geo.busWidth == 16 && geo.markWord != 0) job.settings["BB: mark position"] = geo.markWord;
    for (std::size_t k = 0; k < kParts.size(); ++k) {
        // The setting names count partitions from 1, the vector from 0.
        const std::string n = "Partition " + std::to_string(k + 1);
        job.settings[n + " ID"] = kParts[k].id;
        job.settings[n + " Attribute"] = kParts[k].attr;
        job.settings[n + " Start"] = kParts[k].start;
        job.settings[n + " Length"] = kParts[k].length;
    }
    // The two information texts go in through the tweak, since the settings map carries numbers.
    job.tweak = [](host::HarnessConfig& c) {
        c.text("EPIAInf1", kInf1);
        c.text("EPIAInf2", kInf2);
    };
    job.failRules = {host::FailRule::keepSockets(AlgorithmTypes::READ)};
    return job;
}

// What one socket's management pages hold, from its placement.
class Expect {
public:
    // Keeps a reference to the bench for its image pages, so the bench must outlive this object.
    // The other inputs are copied, and the placement is worked out once, here.
    Expect(std::uint32_t id, const Geometry& g, const Areas& a, const BlockList& bad,
           bench::SchemeBench& b)
        : id_(id), g_(g), a_(a), bad_(bad), b_(b), v22_(id == 95 || id == 112),
          p_(Place(bad, a, g.blocks, v22_)) {}

    const Placement& placement() const { return p_; }

    // Page `page` of management block d (logical UBA blocks + d).
    Bytes page(unsigned d, std::uint32_t page) const {
        // Geometry sizes are in bus words, so small() handles 512-word pages on 16 bits as well as
        // 512-byte pages on 8.
        if (g_.mainBytes == 512) return small(d, page);
        return large(d, page);
    }

private:
    std::uint32_t mainBytes() const { return g_.mainBytes * g_.wordBytes(); }
    std::uint32_t spareBytes() const { return g_.spareBytes * g_.wordBytes(); }
    Bytes blank() const { return Bytes(g_.pageBytes(), 0xFF); }
    // GBBM 2 has three management blocks and GBBM 2.2 has six, so the same role sits at a
    // different index. On the 2.2 schemes the lock page is written to index 4 but names index 5.
    std::uint32_t firstUpcb() const { return p_.mgmt[v22_ ? 2 : 0]; }
    std::uint32_t secondUpcb() const { return p_.mgmt[v22_ ? 3 : 1]; }
    std::uint32_t lpcbField() const { return p_.mgmt[v22_ ? 5 : 2]; }
    // Builds one 512-byte sector by kind. Kinds 0 and 5 cross over: the page in the first block
    // names the second and the other way round. Kinds 3 and 4 map the unlocked and the locked
    // blocks; `n` picks the map sector and means nothing to the other kinds.
    Bytes sector(unsigned kind, unsigned n = 0) const {
        switch (kind) {
            case 0: return PcbSector("ULOCKPCH", secondUpcb());
            case 1: return PartiSector(kParts);
            case 2: return PcbSector("LOCKPCHD", lpcbField());
            case 3: return MapSector(bad_, p_, a_.unlocked, a_.rbaStart, a_.rbaStart, n);
            case 4: return MapSector(bad_, p_, 0, a_.unlocked, a_.rbaStart, n);
            case 5: return PcbSector("ULOCKPCH", firstUpcb());
            default: return EpiaSector(0x11223344, 0x200, kInf1, kInf2);
        }
    }
    // These are nominal numbers, which do not follow a block that was moved. With 64 blocks of 8
    // pages kind 2 gives 63 * 8 = 504 even on the socket where block 63 is bad. Kinds without a
    // number give -1.
    long pageNumber(unsigned kind) const {
        const long ppb = static_cast<long>(g_.pagesPerBlock);
        if (kind == 0) return a_.rbaStart * ppb;
        if (kind == 2) return (g_.blocks - 1) * ppb;
        if (kind == 3) return a_.rbaStart * ppb + 2;
        return -1;
    }
    // A small page of kind `kind` as built.
    Bytes smallKind(unsigned kind) const {
        const Bytes s = sector(kind);
        Bytes main = Concat({s, Bytes(mainBytes() - 512, 0xFF)});
        Bytes spare(spareBytes(), 0xFF);
        // The spare values are expected on the 8-bit bus, and on 16 bits for ID 28 alone. The
        // partition page of the 2.2 schemes keeps a blank spare either way.
        const bool values = g_.busWidth == 8 || id_ == 28;
        if (values && !(v22_ && kind == 1)) spare = SmallSpare(s, spareBytes(), pageNumber(kind));
        if (!values && v22_) spare[5] = spare[21] = 0xFE;
        // A 512-word page has 1024 main bytes, so the sector fits twice. The GBBM 2 schemes leave
        // the second half blank instead.
        if (v22_ && g_.busWidth == 16) main = Concat({s, s});  // the sector twice
        return Concat({main, spare});
    }
    Bytes small(unsigned d, std::uint32_t page) const {
        std::optional<unsigned> kind;
        if (!v22_) {
            // Pages 2 and 3 of the last GBBM 2 management block keep the image's data, taken from
            // its nominal block: 40 + 2 = 42. Block 1 stays blank throughout on small pages.
            if (d == 2 && page >= 2 && page < 4) return b_.imagePage(blk(d), page);
            if (d != 1 && page < 2) kind = d == 0 ? 0u : 2u;
            if (d != 1 && page >= 4) kind = d == 0 ? 3u : 4u;
        } else if (g_.busWidth == 8) {
            // The optional is spelled out because the branches of the conditional need one common
            // type once std::nullopt is among them.
            if (d == 2) kind = page < 2 ? std::optional<unsigned>(0) : page >= 4 ? std::optional<unsigned>(3) : std::nullopt;
            if (d == 4) kind = page < 2 ? 2u : page < 4 ? 1u : 4u;
        } else {
            // With two sectors per page the 16-bit layout needs fewer pages: maps on pages 2 and
            // 3, and the partition page directly after the lock page.
            if (d == 2 && page == 0) kind = 0;
            if (d == 2 && (page == 2 || page == 3)) kind = 3;
            if (d == 4 && page < 4) kind = page == 0 ? 2u : page == 1 ? 1u : 4u;
        }
        return kind ? smallKind(*kind) : blank();
    }
    std::uint32_t blk(unsigned d) const { return a_.rbaStart + d; }  // UBA blocks = RBA start
    Bytes large(unsigned d, std::uint32_t page) const {
        Bytes out = blank();
        const Bytes plain = LargeChunk(nullptr);
        if (!v22_) {
            // GBBM 2 uses pages 0 and 1 of a large-page block, and ID 33 leaves its middle
            // management block blank.
            if (page > 1 || (d == 1 && id_ == 33)) return out;
            if (page == 1) {
                const Bytes s = sector(d == 2 ? 4 : 3);
                // The second half of a GBBM 2 map page repeats the first four bytes of the map
                // sector and is blank after that.
                Bytes head = Sector();
                std::copy(s.begin(), s.begin() + 4, head.begin());
                Half(out, 0, s, plain);
                Half(out, 1, head, plain);
                return out;
            }
            // Here the sector replaces the first half of an image page, so the rest of that page
            // must still show the image. For ID 33 in block 0 the page below is blank.
            if (id_ == 28 || d == 2) out = b_.imagePage(blk(d), 0);
            Bytes s = sector(d == 2 ? 2 : 0);
            // sector(0) names the second block, which is this very block, so the number at byte 10
            // is replaced by the first one's.
            if (d == 1) Le16(&s[10], firstUpcb());
            Half(out, 0, s, plain);
            return out;
        }
        // Pages of 2048 words also carry the second copy in block 3 and the information sector;
        // the 1024-word pages do without both.
        const bool big = g_.mainBytes == 2048;
        // Every chunk source has the same large spare, so only the ECC tells them apart.
        auto put = [&](unsigned h, unsigned kind, unsigned n) {
            const Bytes s = sector(kind, n);
            Half(out, h, s, LargeChunk(&s));
        };
        if (page == 0 && d == 2) {
            put(0, 0, 0);
            if (big) put(1, 6, 0);
        } else if (page == 0 && d == 3 && big) {
            put(0, 5, 0);
            put(1, 6, 0);
        } else if (page == 0 && d == 4) {
            put(0, 2, 0);
            put(1, 1, 0);
        } else if (page == 1 && (d == 2 || d == 4 || (d == 3 && big))) {
            // The map is spread over both halves, sectors 0 and 1. This is why a 2.2 large page
            // can take more than the 127 blocks of one sector.
            put(0, d == 4 ? 4 : 3, 0);
            put(1, d == 4 ? 4 : 3, 1);
        }
        return out;
    }

    std::uint32_t id_;
    Geometry g_;
    Areas a_;
    BlockList bad_;
    bench::SchemeBench& b_;
    // Must stay declared ahead of p_: members are initialised in declaration order, and the
    // initialiser of p_ reads this flag.
    bool v22_;
    Placement p_;
};

std::vector<Case> AllCases() {
    return Cases({33u, 28u, 95u, 112u}, [](std::uint32_t id, const Geo& g) {
        // Leaves out ID 33 on 2048-word pages, which refuses to initialise; the last test covers
        // that refusal.
        return id == 33 && g.main == 2048;
    });
}

// Checks every block of every socket: management pages, image placement, the rest erased.
void CheckSockets(bench::SchemeBench& b, const Case& c, const Areas& a, const SocketLists& bad,
                  std::uint8_t skipMask = 0) {
    const Geometry& g = b.job().geometry;
    const bool v22 = c.id == 95 || c.id == 112;
    const std::uint32_t ubaBlocks = a.rbaStart;
    for (unsigned dut = 0; dut < 4; ++dut) {
        // A refused socket has no complete set of management pages, so nothing on it is compared.
        if (skipMask & (1u << dut)) continue;
        SCOPED_TRACE("dut " + std::to_string(dut));
        Expect e(c.id, g, a, bad[dut], b);
        const Placement& p = e.placement();
        // Filled in layers: erased, then bad and management blocks as kOther, then the image
        // blocks on top. A bad block in the user area keeps kOther, because its image block goes
        // to the replacement.
        std::vector<int> want(g.blocks, bench::kErased);
        for (std::uint32_t blk : bad[dut]) want[blk] = bench::kOther;
        for (std::uint32_t m : p.mgmt) want[m] = bench::kOther;
        for (std::uint32_t l = 0; l < ubaBlocks; ++l) {
            std::uint32_t phys = l;
            // repl runs parallel to the bad list, so the index that finds the bad block also finds
            // its replacement.
            for (std::size_t i = 0; i < bad[dut].size(); ++i)
                if (bad[dut][i] == l) phys = p.repl[i];
            want[phys] = static_cast<int>(l);
        }
        ExpectContents(b, dut, want);
        // The block comparison left the management blocks open; here their pages are compared byte
        // for byte, the ones expected blank included.
        for (unsigned d = 0; d < (v22 ? 6u : 3u); ++d)
            for (std::uint32_t pg = 0; pg < g.pagesPerBlock; ++pg)
                ASSERT_EQ(b.page(dut, p.mgmt[d], pg), e.page(d, pg))
                    << "management block " << d << " (block " << p.mgmt[d] << ") page " << pg;
    }
}

class GbbmJobTest : public ::testing::TestWithParam<Case> {};

TEST_P(GbbmJobTest, ManagementPagesAndImageBlocksOnEachSocket) {
    const Case& c = GetParam();
    // DUT 1: a locked-area block; DUT 2: an unlocked-area block and an RBA block; DUT 3 also
    // the device's last block, so the top management block moves down.
    const SocketLists bad = {{}, {3}, {20, 41}, {5, 30, 63}};
    bench::SchemeBench b(Job(c.id, MakeGeometry(c.id, c.geo, 64), kAreas, bad));
    const host::OpResult r = b.run();
    ASSERT_FALSE(r.threw) << r;
    ASSERT_EQ(r.rc, 0u) << r;
    EXPECT_TRUE(b.failReports().empty());
    // The user area plus the management blocks: 40 + 6 = 46 for the 2.2 schemes, 40 + 3 = 43 for
    // the others.
    ASSERT_EQ(b.scheme()->NumBlocksProgGet(), kAreas.rbaStart + ((c.id == 95 || c.id == 112) ? 6u : 3u));
    CheckSockets(b, c, kAreas, bad);
}

INSTANTIATE_TEST_SUITE_P(Ids, GbbmJobTest, ::testing::ValuesIn(AllCases()));

// Many listed blocks in the unlocked area: 127 fills one map sector, 128 is one too many for
// GBBM 2 and for GBBM 2.2 on 512-word pages, 130 spills three entries into the second sector
// of a GBBM 2.2 large page.
class GbbmManyTest : public ::testing::TestWithParam<Case> {};

TEST_P(GbbmManyTest, FullMapSectorsAndTheMapTooSmallReport) {
    const Case& c = GetParam();
    const Areas a = {200, 200, 0, 16};
    // A run of n consecutive blocks. The longest, 130 from block 20, ends at 149, so the lists
    // stay within the unlocked area (16 to 199) and fill a single map.
    auto run = [](std::uint32_t from, std::uint32_t n) {
        BlockList l;
        for (std::uint32_t k = 0; k < n; ++k) l.push_back(from + k);
        return l;
    };
    const SocketLists bad = {run(20, 127), run(20, 128), run(20, 130), {}};
    bench::SchemeBench b(Job(c.id, MakeGeometry(c.id, c.geo, 400), a, bad));
    const host::OpResult r = b.run();
    ASSERT_FALSE(r.threw) << r;
    const bool v22 = c.id == 95 || c.id == 112;
    const bool roomy = v22 && c.geo.main != 512;
    // Bits 1 and 2 stand for the second and third socket, with 128 and 130 blocks. The first
    // socket, at exactly 127, must pass everywhere.
    std::uint8_t refused = roomy ? 0x00 : 0x06;
    std::vector<std::uint8_t> masks;
    for (const host::FailReport& f : b.failReports()) masks.push_back(f.mask);
    if (refused != 0) {
        EXPECT_TRUE(b.eventLogContains("Map table is too small for 128 blocks on DUT2 \n"));
        EXPECT_TRUE(b.eventLogContains("Map table is too small for 130 blocks on DUT3 \n"));
        // AMAX builds again at block 0 page 0 of program and verify, and reports again.
        std::vector<std::uint8_t> want;
        for (int k = 0; k < (c.id == 112 ? 3 : 1); ++k) want.insert(want.end(), {0x02, 0x04});
        EXPECT_EQ(masks, want);
    } else {
        EXPECT_TRUE(masks.empty());
    }
    // The refused sockets are skipped, but the first and the last must be complete, so one
    // socket's overfull map may not disturb its neighbours.
    CheckSockets(b, c, a, bad, refused);
}

INSTANTIATE_TEST_SUITE_P(Ids, GbbmManyTest, ::testing::ValuesIn(AllCases()));

TEST(Gbbm2, TwoThousandWordPagesAreUnderDevelopment) {
    bench::SchemeBench b(Job(33, MakeGeometry(33, kGeos[3], 64), kAreas, {}));
    // initialize() hands the exception back in its result, so no try block is needed and the job
    // itself is not run.
    const host::OpResult r = b.initialize();
    ASSERT_TRUE(r.threw);
    EXPECT_EQ(r.thrown.code, 552u);
    EXPECT_EQ(r.thrown.msg, "Under development.");
    EXPECT_EQ(r.thrown.file, "..\\BBMgr_GBBM2");
}

}  // namespace
