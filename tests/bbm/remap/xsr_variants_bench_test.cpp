// The XSR variants with settings-read partition tables (IDs 77, 172, 262) as whole jobs on four
// sockets with different bad blocks: every management page byte-exact per socket (kinds, spare
// values and codes, sector assembly), image blocks at their nominal places, their replacements
// or, in ID 172's boot area, skipped; nothing else written.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "bbm/codes/Hamming.h"
#include "tests/bbm/remap/xsr_expect.h"
#include "tests/support/SchemeBench.h"

namespace {

using namespace xsrtest;
using bench::Geometry;
using bench::SocketLists;

constexpr Areas kAreas = {40, 24, 0, 16};  // RBA 40-63, UBA from 0, unlocked area from 16
constexpr std::uint32_t kBlocks = 64;
constexpr std::uint32_t kPages = 8;
constexpr std::uint32_t kBootCode = 5;  // ID 172: boot loader blocks, three of padding
// Partitions 1 to 4 only: partition 1 at block 0, so ID 77 and 262 list 1 + 3 of them.
const std::vector<Part> kParts = {
    {1, 0x10, 0, 8}, {2, 0x20, 8, 8}, {0xABCD1234, 1, 16, 16}, {4, 2, 32, 8}};
const char kParti[9] = "PARTI\0\0\0";

Geometry MakeGeometry(const Geo& g) {
    Geometry geo;
    geo.blocks = kBlocks;
    geo.imageBlocks = kBlocks;
    geo.pagesPerBlock = kPages;
    geo.mainBytes = g.main;
    geo.spareBytes = g.spare;
    geo.busWidth = g.bus;
    geo.maxBad = 8;
    // Small 8-bit pages keep the factory mark clear of the spare values (byte 5 is FF on the
    // pages that carry a page number, the only ones in pages 0 and 1).
    if (g.main == 512 && g.bus == 8) geo.markWord = 5;
    return geo;
}

bench::SchemeJob Job(std::uint32_t id, const Geometry& geo, SocketLists bad) {
    bench::SchemeJob job;
    job.schemeId = id;
    job.geometry = geo;
    job.bad = std::move(bad);
    job.settings = {{"RBA area: Start block", kAreas.rbaStart},
                    {"RBA area: Number of blocks", kAreas.rbaCount},
                    {"UBA area: Start block", kAreas.ubaStart},
                    {"Unlocked area: Start block", kAreas.unlocked},
                    {"BootCode SizeBlock", kBootCode},
                    {"Partition Table Format start size", 0}};
    for (std::size_t k = 0; k < kParts.size(); ++k) {
        const std::string n = "Partition " + std::to_string(k + 1);
        job.settings[n + " ID"] = kParts[k].id;
        job.settings[n + " Attribute"] = kParts[k].attr;
        job.settings[n + " Start"] = kParts[k].start;
        job.settings[n + " Length"] = kParts[k].length;
    }
    return job;
}

// One socket's management pages and image placement, worked out from the formats.
class Expect {
public:
    Expect(std::uint32_t id, const Geometry& g, const BlockList& bad, bench::SchemeBench& b)
        : id_(id), g_(g), bad_(bad), b_(b), six_(id != 262),
          boot_(id == 172 ? 8u : 0u), p_(Place(bad, kAreas, g.blocks, six_, boot_)) {}

    const Placement& placement() const { return p_; }
    unsigned blocks() const { return six_ ? 6u : 3u; }

    // Where logical block l lies (-1: not programmed).
    long physical(std::uint32_t l) const {
        if (boot_ != 0 && l < 8) {
            if (l >= kBootCode) return -1;
            std::uint32_t x = 1, k = 1;  // block 0 stays; the rest skip from block 1
            if (l == 0) return 0;
            for (;; ++x)
                if (!In(bad_, x) && k++ == l) return x;
        }
        for (std::size_t i = 0; i < bad_.size(); ++i)
            if (bad_[i] == l) return p_.repl[i];
        return l;
    }

    // Page `page` of management block d (logical block RBA start + d).
    Bytes page(unsigned d, std::uint32_t page) const {
        // The roles of the six-block layout: 2 the first UPCB block, 4 the first LPCB block.
        const unsigned role = six_ ? d : d + 2;
        if (role < 2 || role == 3 || role == 5) return blank();
        if (g_.mainBytes == 512) return small(role, page);
        return large(role, page);
    }

private:
    std::uint32_t mainBytes() const { return g_.mainBytes * g_.wordBytes(); }
    std::uint32_t spareBytes() const { return g_.spareBytes * g_.wordBytes(); }
    Bytes blank() const { return Bytes(g_.pageBytes(), 0xFF); }
    std::uint32_t top() const { return p_.mgmt[six_ ? 4 : 2]; }
    std::uint32_t lpcbField() const { return id_ == 172 ? p_.mgmt[5] : top(); }
    std::uint32_t secondUpcb() const { return p_.mgmt[six_ ? 3 : 1]; }
    std::vector<Part> tableParts() const { return {kParts.begin(), kParts.begin() + 4}; }

    Bytes sector(unsigned kind) const {
        switch (kind) {
            case 0: return PcbSector("ULOCKPCH", secondUpcb());
            case 1:
                if (id_ == 77) return PartiSector(tableParts());
                if (id_ == 172) return PartiSector(tableParts(), "XSRPARTI", 0x10000);
                return PartiSector(tableParts(), kParti, 0x11000, 0x00);
            case 2: return PcbSector("LOCKPCHD", lpcbField());
            case 3: return MapSector(bad_, p_, kAreas.unlocked, kAreas.rbaStart, kAreas.rbaStart, 0);
            case 4:
                return MapSector(bad_, p_, boot_, kAreas.unlocked, kAreas.rbaStart, 0,
                                 id_ == 262 ? 0x00 : 0x01);
            default: return MapSector({}, p_, 0, 0, kAreas.rbaStart, 0);  // the header alone
        }
    }
    // A built page of `kind`: main area, then spare.
    Bytes built(unsigned kind) const {
        const Bytes s = sector(kind);
        const std::uint8_t fill = id_ == 262 && kind == 1 ? 0x00 : 0xFF;
        Bytes page = Concat({s, Bytes(mainBytes() - 512, fill), Bytes(spareBytes(), 0xFF)});
        std::uint8_t* sp = &page[mainBytes()];
        if (g_.mainBytes == 512 && g_.busWidth == 8) {
            if (kind == 1) return page;
            const long ppb = kPages;
            long number = -1;
            if (kind == 0) number = kAreas.rbaStart * ppb;
            if (kind == 2) number = (kBlocks - 1) * ppb;
            if (kind == 3) number = kAreas.rbaStart * ppb + 2;
            const Bytes spare = SmallSpare(s, spareBytes(), number);
            std::copy(spare.begin(), spare.end(), sp);
        } else if (g_.mainBytes == 512) {
            sp[5] = sp[21] = 0xFE;
        } else {
            sp[5] = 0xFE;
            if (id_ == 77) codes::GetECC(s.data(), sp + 8);
            if (id_ == 172)
                codes::ECC_Word32_3BYTE(s.data(), sp + 8, codes::WordParityView::Bytes,
                                        g_.busWidth == 8 ? 2u : 4u);
        }
        return page;
    }
    Bytes small(unsigned role, std::uint32_t page) const {
        std::optional<unsigned> kind;
        if (g_.busWidth == 8) {
            if (role == 2 && page != 2 && page != 3) kind = page < 2 ? 0u : 3u;
            if (role == 4) kind = page < 2 ? 2u : page < 4 ? 1u : 4u;
            return kind ? built(*kind) : blank();
        }
        if (role == 2 && page == 0) kind = 0;
        if (role == 2 && (page == 2 || page == 3)) kind = 3;
        if (role == 4 && page < 4) kind = page == 0 ? 2u : page == 1 ? 1u : 4u;
        if (!kind) return blank();
        Bytes out = built(*kind);
        std::copy(out.begin(), out.begin() + 512, out.begin() + 512);  // the sector twice
        return out;
    }
    Bytes chunk(unsigned kind) const {
        const Bytes p = built(kind);
        return Bytes(p.begin() + 2048, p.begin() + 2064);
    }
    Bytes large(unsigned role, std::uint32_t page) const {
        Bytes out = blank();
        if (page > 1) return out;
        const unsigned map = role == 2 ? 3 : 4;
        if (page == 0) {
            const unsigned a = role == 2 ? 0 : 2;
            Half(out, 0, sector(a), chunk(a));
            if (role == 4) Half(out, 1, built(1), chunk(1));
        } else {
            Half(out, 0, sector(map), chunk(map));
            if (id_ == 172) {
                Half(out, 1, sector(5), chunk(5));
            } else {
                Bytes head = Sector();
                const Bytes m = sector(map);
                std::copy(m.begin(), m.begin() + 4, head.begin());
                Half(out, 1, head, chunk(map));
            }
        }
        if (id_ == 262) {
            if (role == 2 && page == 0)
                for (unsigned c = 2; c < 4; ++c) {
                    const std::uint8_t mark[4] = {0x01, 0xF8, 0x00, 0x00};
                    std::copy(mark, mark + 4, out.begin() + c * 512 + 4);
                    out[2048 + c * 16 + 4] = 0xFE;
                }
            for (unsigned c = 0; c < 4; ++c) {
                std::uint8_t ecc[3];
                codes::ECC_Word32_3BYTE(&out[c * 512], ecc, codes::WordParityView::Words16, 0);
                std::uint8_t* ch = &out[2048 + c * 16];
                ch[10] = ch[11];
                ch[8] = ecc[1];
                ch[9] = ecc[0];
                ch[11] = ecc[2];
            }
        }
        return out;
    }

    std::uint32_t id_;
    Geometry g_;
    BlockList bad_;
    bench::SchemeBench& b_;
    bool six_;
    std::uint32_t boot_;
    Placement p_;
};

std::vector<Case> AllCases() {
    return Cases({77u, 172u, 262u}, [](std::uint32_t id, const Geo& g) {
        return id == 262 && g.main == 2048;  // refused
    });
}

class XsrVariantJob : public ::testing::TestWithParam<Case> {};

TEST_P(XsrVariantJob, ManagementPagesAndImageBlocksOnEachSocket) {
    const Case& c = GetParam();
    // DUT 1: a boot-area block (172) or locked-area block; DUT 2: a locked-area block, an
    // unlocked-area block and an RBA block; DUT 3 also the device's last block.
    const SocketLists bad = {{}, {3}, {9, 20, 41}, {5, 30, 63}};
    bench::SchemeBench b(Job(c.id, MakeGeometry(c.geo), bad));
    const host::OpResult r = b.run();
    ASSERT_FALSE(r.threw) << r;
    ASSERT_EQ(r.rc, 0u) << r;
    EXPECT_TRUE(b.failReports().empty());
    EXPECT_TRUE(b.eventLogContains("Partition info number is 4 \n"));
    const Geometry& g = b.job().geometry;
    for (unsigned dut = 0; dut < 4; ++dut) {
        SCOPED_TRACE("dut " + std::to_string(dut));
        Expect e(c.id, g, bad[dut], b);
        const Placement& p = e.placement();
        ASSERT_EQ(b.scheme()->NumBlocksProgGet(), kAreas.rbaStart + e.blocks());
        const std::vector<std::uint32_t> map = b.map(dut);
        for (unsigned d = 0; d < e.blocks(); ++d) EXPECT_EQ(map[kAreas.rbaStart + d], p.mgmt[d]);
        std::vector<int> want(g.blocks, bench::kErased);
        for (std::uint32_t blk : bad[dut]) want[blk] = bench::kOther;
        for (std::uint32_t m : p.mgmt) want[m] = bench::kOther;
        for (std::uint32_t l = 0; l < kAreas.rbaStart; ++l)
            if (e.physical(l) >= 0) want[static_cast<std::size_t>(e.physical(l))] = static_cast<int>(l);
        ExpectContents(b, dut, want);
        for (unsigned d = 0; d < e.blocks(); ++d)
            for (std::uint32_t pg = 0; pg < kPages; ++pg)
                ASSERT_EQ(b.page(dut, p.mgmt[d], pg), e.page(d, pg))
                    << "management block " << d << " (block " << p.mgmt[d] << ") page " << pg;
    }
}

INSTANTIATE_TEST_SUITE_P(Ids, XsrVariantJob, ::testing::ValuesIn(AllCases()));

}  // namespace
