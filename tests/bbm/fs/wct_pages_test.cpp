// The shared MediaTek table-page builders: where the two spare forms put their codes on data and
// map pages, the space-page sum, the list page's count width and the mapping-table slots.
#include <gtest/gtest.h>

#include "bbm/fs/WctPages.h"

namespace {

using Bytes = std::vector<std::uint8_t>;
using namespace wctpages;

Bytes At(const Bytes& b, std::size_t at, std::size_t n) { return Bytes(b.begin() + at, b.begin() + at + n); }

// A large page: sector 0 is zero but byte 0 = 0x01, sector 1 zero but byte 511 = 0x80, the rest zero.
Bytes LargeMain() {
    Bytes m(2048, 0);
    m[0] = 0x01;
    m[512 + 511] = 0x80;
    return m;
}

TEST(WctPages, FirstFormOnLargePages) {
    const Bytes main = LargeMain();
    const PageBytes g{2048, 64};
    // Data page: four codes at 44 + 4k, the sum of words 0 .. 30 at 62.
    Bytes data(64, 0xFF);
    SetSpare(g, 0, PageKind::Data, false, 0, main.data(), data.data());
    EXPECT_EQ(At(data, 44, 4), (Bytes{0xFF, 0x0F, 0x00, 0x00}));
    EXPECT_EQ(At(data, 48, 4), (Bytes{0x00, 0x00, 0xFF, 0x0F}));
    EXPECT_EQ(At(data, 52, 8), Bytes(8, 0x00));
    std::uint32_t sum = 0;
    for (std::size_t w = 0; w < 31; ++w) sum += data[2 * w] | (data[2 * w + 1] << 8);
    EXPECT_EQ(data[62] | (data[63] << 8), static_cast<int>(sum & 0xFFFF));
    // Map page: four codes at 16k + 8, the value at 4 only when asked, no sum.
    for (const bool value : {true, false}) {
        Bytes map(64, 0xFF);
        SetSpare(g, 0, PageKind::Map, value, 0x12345678, main.data(), map.data());
        EXPECT_EQ(At(map, 8, 4), (Bytes{0xFF, 0x0F, 0x00, 0x00}));
        EXPECT_EQ(At(map, 24, 4), (Bytes{0x00, 0x00, 0xFF, 0x0F}));
        EXPECT_EQ(At(map, 40, 4), Bytes(4, 0x00));
        EXPECT_EQ(At(map, 56, 4), Bytes(4, 0x00));
        EXPECT_EQ(At(map, 4, 4), value ? (Bytes{0x78, 0x56, 0x34, 0x12}) : Bytes(4, 0xFF));
        EXPECT_EQ(At(map, 62, 2), Bytes(2, 0xFF));
    }
}

TEST(WctPages, SecondFormOnLargePages) {
    const Bytes main = LargeMain();
    const PageBytes g{2048, 64};
    for (const PageKind kind : {PageKind::Data, PageKind::Map}) {
        Bytes spare(64, 0xFF);
        SetSpare(g, 2, kind, true, 7, main.data(), spare.data());
        // Halves: sector 0's first half has byte 0 = 1, sector 1's second half byte 255 = 0x80.
        EXPECT_EQ(At(spare, 8, 6), (Bytes{0x00, 0x07, 0xFF, 0x7F, 0xF7, 0xFF}));
        EXPECT_EQ(At(spare, 24, 6), (Bytes{0x7F, 0xF7, 0xFF, 0x7F, 0xF0, 0x00}));
        EXPECT_EQ(At(spare, 56, 6), (Bytes{0x7F, 0xF7, 0xFF, 0x7F, 0xF7, 0xFF}));
        // Map pages: the 8-byte code of the 8 spare bytes before each field (all 0xFF).
        const Bytes tail = kind == PageKind::Map ? Bytes{0x7F, 0x7F} : Bytes{0xFF, 0xFF};
        for (const std::size_t at : {14u, 30u, 46u, 62u}) EXPECT_EQ(At(spare, at, 2), tail) << at;
        EXPECT_EQ(At(spare, 4, 4), Bytes(4, 0xFF));  // no value in the second form
    }
}

TEST(WctPages, SmallPagesCarryOneCode) {
    Bytes main(512, 0);
    main[0] = 0x01;
    const PageBytes g{512, 16};
    Bytes map(16, 0xFF), data(16, 0xFF);
    SetSpare(g, 0, PageKind::Map, true, 9, main.data(), map.data());
    EXPECT_EQ(At(map, 0, 4), (Bytes{0xFF, 0x0F, 0x00, 0x00}));
    EXPECT_EQ(At(map, 12, 4), (Bytes{9, 0, 0, 0}));
    SetSpare(g, 0, PageKind::Data, false, 0, main.data(), data.data());
    EXPECT_EQ(At(data, 8, 4), (Bytes{0xFF, 0x0F, 0x00, 0x00}));
}

TEST(WctPages, SpaceAndListPages) {
    Bytes page(512, 0xAA);
    SpaceEntry e[kSpaceEntries] = {};
    e[0] = {true, 1, 2, 3};
    e[13] = {true, 7, 8, 9};
    std::uint8_t slot[16];
    for (int i = 0; i < 16; ++i) slot[i] = static_cast<std::uint8_t>(i);
    MakeSpacePage(page.data(), 5, e, slot);
    EXPECT_EQ(At(page, 0, 4), Bytes(4, 0xAA));
    EXPECT_EQ(At(page, 4, 4), (Bytes{5, 0, 0, 0}));
    EXPECT_EQ(At(page, 8, 12), (Bytes{1, 0, 0, 0, 2, 0, 0, 0, 3, 0, 0, 0}));
    EXPECT_EQ(At(page, 128, 16), Bytes(slot, slot + 16));
    EXPECT_EQ(At(page, 180, 12), (Bytes{7, 0, 0, 0, 8, 0, 0, 0, 9, 0, 0, 0}));
    EXPECT_EQ(At(page, 192, 76), Bytes(76, 0));
    std::uint32_t sum = 0;
    for (std::size_t w = 0; w < 67; ++w)
        sum += page[4 * w] | (page[4 * w + 1] << 8) | (page[4 * w + 2] << 16) | (std::uint32_t{page[4 * w + 3]} << 24);
    EXPECT_EQ(At(page, 268, 4), (Bytes{static_cast<std::uint8_t>(sum), static_cast<std::uint8_t>(sum >> 8),
                                       static_cast<std::uint8_t>(sum >> 16), static_cast<std::uint8_t>(sum >> 24)}));
    EXPECT_EQ(page[272], 0xAA);

    ListEntry l[kListEntries] = {};
    l[0] = {true, 0x11, ListTag::ENFB};
    l[1] = {false, 0x22, ListTag::RESB};
    l[9] = {true, 0x33, ListTag::None};
    for (const std::uint32_t width : {2u, 4u}) {
        Bytes p(512, 0xAA);
        MakeListPage(p.data(), l, 0x01020304, width, 0x44);
        EXPECT_EQ(At(p, 8, 8), (Bytes{0x44, 0, 0, 0, 'E', 'N', 'F', 'B'}));
        EXPECT_EQ(At(p, 24, 8), (Bytes{0xAA, 0xAA, 0xAA, 0xAA, 'R', 'E', 'S', 'B'}));
        EXPECT_EQ(At(p, 152, 8), (Bytes{0x33, 0, 0, 0, 0xAA, 0xAA, 0xAA, 0xAA}));
        EXPECT_EQ(At(p, 160, 4), width == 2 ? (Bytes{4, 3, 0xAA, 0xAA}) : (Bytes{4, 3, 2, 1}));
        EXPECT_EQ(At(p, 16, 8), Bytes(8, 0xAA));
    }
}

TEST(WctPages, MappingTableSlots) {
    const FmdRemapRecord recs[] = {{0, 3, 1, 5, 4}, {1, 2, 0, 9, 8}, {0, 300, 2, 7, 6}, {0, 4, 1, 6, 5}};
    struct Case {
        std::uint32_t page, table;
        bool ok;
        std::vector<std::pair<std::size_t, std::uint8_t>> bytes;  // page offset, value
    };
    const Case cases[] = {
        // Index 3 -> 6, index 4 -> 8 in page 0; slots at T - 16 = 584 in page 1, group 1 last wins.
        {0, 600, true, {{6, 4}, {8, 5}, {10, 0xAA}}},
        {1, 600, true, {{600 - 16 + 2 - 512, 6}, {600 - 16 + 4 - 512, 7}, {600 - 512 - 16, 0xAA}, {88, 6}}},
        // T - 16 at 1022: group 2 needs bytes 1026 and 1027 of a 1024-byte page.
        {1, 1038, false, {{0, 0xAA}}},
        // Below 16 bytes there is no slot area.
        {0, 8, false, {{6, 0xAA}}},
    };
    for (const Case& c : cases) {
        Bytes p(512, 0xAA);
        EXPECT_EQ(PatchMappingTablePage(p.data(), 512, c.page, c.table, 0, recs, 4), c.ok) << c.table;
        for (const auto& [at, v] : c.bytes) EXPECT_EQ(p[at], v) << c.table << " @" << at;
    }
}

TEST(WctPages, ExtensionPlaceAndBlockLists) {
    const ExPlace inside = PlaceEx(2048 - 128, 2048), across = PlaceEx(2048 + 1990, 2048);
    EXPECT_EQ(inside.page, 0u);
    EXPECT_EQ(inside.first, 128u);
    EXPECT_EQ(across.page, 1u);
    EXPECT_EQ(across.offset, 1990u);
    EXPECT_EQ(across.first, 58u);
    // q = 128 entries a page: page 1 of 128 entries is built empty, page 2 is not built.
    Bytes p(512, 0xAA);
    EXPECT_TRUE(MakeBlockListPage(p.data(), 512, 0, 130, [](std::uint32_t k) { return k + 100; }));
    EXPECT_EQ(p[508], 227);
    p.assign(512, 0xAA);
    EXPECT_TRUE(MakeBlockListPage(p.data(), 512, 1, 130, [](std::uint32_t k) { return k + 100; }));
    EXPECT_EQ(At(p, 0, 8), (Bytes{228, 0, 0, 0, 229, 0, 0, 0}));
    EXPECT_EQ(p[8], 0xAA);
    EXPECT_TRUE(MakeBlockListPage(p.data(), 512, 1, 128, [](std::uint32_t) { return 0u; }));
    EXPECT_FALSE(MakeBlockListPage(p.data(), 512, 2, 128, [](std::uint32_t) { return 0u; }));
}

}  // namespace
