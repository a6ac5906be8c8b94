// FlashFX Pro 4.1 (ID 210) and its OMAP form (ID 212): the map pages' spare (status byte, the
// two DclEccGenerate copies, the settings), the OMAP byte and on-chip ECC answers.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "bbm/codes/Hamming.h"
#include "tests/bbm/fs/ffx_expect.h"

namespace {

using namespace ffxtest;
using bench::SchemeUnit;

// Entries count down from the top block. With 9 as the only bad block, 1023 and 1022 hold the two
// map copies and 1021 replaces block 9.
const Entries kEntries = {{0, kMap}, {1, kMap}, {2, 9 | kUser}};
// Each field carries an odd number of one bits, with its top bit making up the count: 1000 has six
// ones and gets bit 31, 24 has two and gets bit 15, while 0x1000 (2 pages of 2048 bytes) has one
// and needs none.
const Fields kFields = {0x800003E8, 0x1000, 0x8018};

// The code of sector j of a page's little-endian view, as the three stored bytes.
void PutCode(Bytes& le, std::uint32_t j, std::uint32_t at) {
    const std::uint32_t e = codes::DclEccGenerate(le.data() + 512 * j, 512);
    // The code is stored high bits first. Its low six bits sit above two bits that are always 1,
    // so a code of 0 is stored as 00 00 03.
    le[2048 + at] = static_cast<std::uint8_t>(e >> 14);
    le[2048 + at + 1] = static_cast<std::uint8_t>(e >> 6);
    le[2048 + at + 2] = static_cast<std::uint8_t>((e << 2) | 3u);
}

Bytes Swap(Bytes p) {
    for (std::size_t i = 0; i + 1 < p.size(); i += 2) std::swap(p[i], p[i + 1]);
    return p;
}

TEST(Ffx41, SpareOfTheMapPages) {
    struct Case {
        const char* name;
        Settings settings;
        int status;  // spare offset of 0x0F, -1 none
        std::vector<std::pair<std::uint32_t, std::uint32_t>> codes;  // (sector, spare offset)
    };
    // By default the status byte sits just before the second copy: 8 - 1 = 7, or 40 - 1 = 39.
    // Copies 4 bytes apart have room for one 3-byte code each, so only sector 0 is covered; copies
    // 24 apart hold all four sectors in 12 bytes each.
    const Case cases[] = {
        {"defaults: sector 0 only, 4 bytes apart", {}, 7, {{0, 12}, {0, 8}}},
        {"copies 24 apart: every sector",
         {{"ECC1 store from", 16}, {"ECC2 store from", 40}},
         39,
         {{0, 16}, {1, 19}, {2, 22}, {3, 25}, {0, 40}, {1, 43}, {2, 46}, {3, 49}}},
        {"positions past the spare keep the defaults", {{"ECC1 store from", 62}, {"ECC2 store from", 200}}, 7,
         {{0, 12}, {0, 8}}},
        {"hardware ECC: status at 3, no code", {{"Hardware ECC", 1}}, 3, {}},
        {"status position set", {{"Block Status Position", 1}}, 1, {{0, 12}, {0, 8}}},
        {"status position beyond the spare", {{"Block Status Position", 64}}, -1, {{0, 12}, {0, 8}}},
        {"no header ECC", {{"FlashFX: Header ECC", 0}}, -1, {}},
    };
    for (const std::uint8_t bus : {8, 16}) {
        const bool wide = bus == 16;
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.name) + (wide ? " / 16-bit" : " / 8-bit"));
            SchemeUnit u(210, Large(1024, bus), c.settings);
            ASSERT_FALSE(u.powerUp({{9}, {}, {}, {}}));
            for (std::uint32_t copy = 0; copy < 2; ++copy) {
                Bytes want = Page(kFields, kEntries, copy, 2048, 64, wide);
                // The status offset counts bytes as buffered, while the codes are placed in the
                // swapped view. Swapping back afterwards leaves the status byte where it was put.
                if (c.status >= 0) want[2048 + c.status] = 0x0F;
                Bytes le = wide ? Swap(want) : want;
                for (const auto& [j, at] : c.codes) PutCode(le, j, at);
                want = wide ? Swap(le) : le;
                EXPECT_EQ(u.pageData(1000 + copy, 0).bytes[0], want) << "copy " << copy;
            }
        }
    }
}

TEST(Ffx41, PostsItsSettings) {
    SchemeUnit u(210, Large(1024));
    const auto& log = u.eventLog();
    auto has = [&](const char* l) { return std::find(log.begin(), log.end(), l) != log.end(); };
    EXPECT_TRUE(has("Two copies of ECC result stored from #12 and #8 of spare area, 0 based."));
    EXPECT_TRUE(has("Block Status is stored at #7th byte of spare area, 0 based. will be updated"));
}

TEST(Ffx41Omap, SpareByteAndOnChipEcc) {
    for (const std::uint8_t bus : {8, 16}) {
        SCOPED_TRACE(bus);
        const bool wide = bus == 16;
        SchemeUnit u(212, Large(1024, bus));
        ASSERT_FALSE(u.powerUp({{9}, {}, {}, {}}));
        Bytes want = Page(kFields, kEntries, 1, 2048, 64, wide);
        // Both offsets name the same byte in the target's order: byte 3 is buffered at 3 ^ 1 = 2
        // on the 16-bit bus.
        want[2048 + (wide ? 2 : 3)] = 0x00;
        EXPECT_EQ(u.pageData(1001, 0).bytes[0], want);
        // The default count is four blocks: 3 is the last to answer 0 and 4 the first to answer
        // 0xF. With the count set to 0 below, block 0 answers 0xF too.
        for (const int blk : {0, 3}) EXPECT_EQ(u->QueryExpOnChipECCState(blk), 0) << blk;
        for (const int blk : {4, 1000}) EXPECT_EQ(u->QueryExpOnChipECCState(blk), 0xF) << blk;
    }
    SchemeUnit u(212, Large(1024), {{"OMAP ECC Block Cnt", 0}, {"ECC store from", 52}});
    EXPECT_EQ(u->QueryExpOnChipECCState(0), 0xF);
    // 64 - 4 x 3 = 52: a value of 52 is refused.
    const auto& log = u.eventLog();
    EXPECT_NE(std::find(log.begin(), log.end(),
                        "WARNNING! The value 52 of [ECC store from] is invalid, max #51 allowed\n"),
              log.end());
    EXPECT_NE(std::find(log.begin(), log.end(), "OMAP ECC result store from #2 byte of spare area, 0 based.\n"),
              log.end());
}

}  // namespace
