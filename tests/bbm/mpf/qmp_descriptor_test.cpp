// The special bad-block-mark descriptor of every partition registration, entry by entry, on
// 8- and 16-bit devices.
#include <gtest/gtest.h>

#include <map>
#include <vector>

#include "bbm/frames/PartitionBody.h"
#include "tests/bbm/mpf/qmp_support.h"
#include "tests/support/SchemeBench.h"

namespace {

using bench::Caught;
using bench::SchemeUnit;
using Settings = std::map<std::string, std::uint32_t>;

// Main and spare area in bytes on a bus of `width` bits.
bench::Geometry Device(unsigned width, std::uint32_t mainBytes, std::uint32_t spareBytes) {
    bench::Geometry g = bench::LargePage(256);
    g.busWidth = static_cast<std::uint8_t>(width);
    g.mainBytes = mainBytes / (width / 8u);
    g.spareBytes = spareBytes / (width / 8u);
    return g;
}

Settings Marks(std::uint32_t valid, std::uint32_t offset, std::uint32_t masks) {
    return {{"Special BB Mark Valid", valid}, {"Bad Block Marker Offset", offset},
            {"Bad Block Mark Masks", masks}};
}

struct Case {
    const char* what;
    std::uint32_t id;
    unsigned width;
    std::uint32_t mainBytes, spareBytes;
    Settings marks;
    std::uint32_t entries;                       // 0: no descriptor
    std::map<std::uint32_t, std::uint16_t> codes;  // the entries that are not 0
    bool has;                                    // HasSpecialBBmark
};

const Case kCases[] = {
    {"26, 8-bit large page", 26, 8, 2048, 64, {}, 64, {{0, 3}, {63, 15}}, true},
    {"26, mark valid at offset 5", 26, 8, 2048, 64, Marks(1, 5, 0), 64, {{0, 3}, {5, 3}, {63, 15}}, true},
    {"26, offset ignored while not valid", 26, 8, 2048, 64, Marks(0, 7, 0), 64, {{0, 3}, {63, 15}}, true},
    {"26, 8-bit small page", 26, 8, 512, 16, {}, 16, {{0, 3}, {5, 3}, {15, 15}}, true},
    {"26, 16-bit small page, high bytes", 26, 16, 512, 16, Marks(1, 2, 2), 16,
     {{0, 5}, {2, 5}, {5, 5}, {15, 15}}, true},
    {"26, 16-bit small page, not valid", 26, 16, 512, 16, Marks(0, 2, 2), 16,
     {{0, 1}, {5, 1}, {15, 15}}, true},
    {"26, 16-bit, low bytes", 26, 16, 2048, 64, Marks(1, 3, 1), 64, {{0, 3}, {3, 3}, {63, 15}}, true},
    {"26, 16-bit, other masks: whole words", 26, 16, 2048, 64, Marks(1, 3, 7), 64,
     {{0, 1}, {3, 1}, {63, 15}}, true},
    {"26, offset 62 on a 64-byte spare", 26, 8, 2048, 64, Marks(1, 62, 0), 64,
     {{0, 3}, {62, 3}, {63, 15}}, true},
    {"26, offset 63 while not valid", 26, 8, 2048, 64, Marks(0, 63, 0), 64, {{0, 3}, {63, 15}}, true},
    {"167", 167, 8, 2048, 64, Marks(1, 5, 0), 64, {{0, 3}, {5, 3}, {63, 15}}, true},
    {"256", 256, 16, 2048, 64, {}, 64, {{0, 1}, {63, 15}}, true},
    {"292", 292, 8, 512, 16, {}, 16, {{0, 3}, {5, 3}, {15, 15}}, true},
    {"294", 294, 8, 2048, 64, Marks(1, 5, 0), 64, {{0, 3}, {5, 3}, {63, 15}}, true},
    {"219, 16-bit", 219, 16, 512, 16, Marks(1, 2, 1), 16, {{0, 3}, {2, 3}, {5, 3}, {15, 15}}, true},
    {"231, 16-bit", 231, 16, 512, 16, Marks(1, 2, 1), 16, {{0, 3}, {2, 3}, {5, 3}, {15, 15}}, true},
    {"296", 296, 16, 512, 16, Marks(1, 2, 2), 16, {{0, 5}, {2, 5}, {5, 5}, {15, 15}}, true},
    {"219", 219, 8, 2048, 64, Marks(1, 5, 0), 64, {{0, 3}, {5, 3}, {63, 15}}, true},
    {"231", 231, 8, 2048, 64, Marks(1, 5, 0), 64, {{0, 3}, {5, 3}, {63, 15}}, true},
    {"105, 8-bit", 105, 8, 2048, 64, Marks(1, 9, 0), 9, {{0, 3}, {5, 3}, {6, 15}}, true},
    {"105, 16-bit", 105, 16, 2048, 64, {}, 9, {{0, 1}, {5, 1}, {6, 15}}, true},
    {"136, 8-bit large page", 136, 8, 2048, 64, Marks(1, 9, 0), 55, {{0, 3}, {52, 3}, {53, 3}, {54, 15}}, true},
    {"136, 8-bit small page: not offered", 136, 8, 512, 64, {}, 55, {{0, 3}, {52, 3}, {53, 3}, {54, 15}}, false},
    {"136, 16-bit", 136, 16, 2048, 64, {}, 55, {{0, 1}, {26, 1}, {27, 1}, {28, 15}}, true},
    {"283, 8-bit", 283, 8, 2048, 64, {}, 225, {{0, 3}, {90, 3}, {224, 15}}, true},
    {"283, 16-bit", 283, 16, 2048, 64, {}, 225, {{0, 1}, {45, 1}, {112, 15}}, true},
    {"190, small page", 190, 8, 512, 16, Marks(1, 40, 0), 64, {{0, 3}, {5, 3}, {40, 3}, {63, 15}}, true},
    {"190, 16-bit large page", 190, 16, 2048, 64, {}, 64, {{0, 1}, {63, 15}}, true},
    {"217, 512", 217, 8, 512, 16, {}, 16, {{0, 3}, {5, 3}, {15, 15}}, true},
    {"217, 2048", 217, 8, 2048, 64, {}, 64, {{0, 3}, {63, 15}}, true},
    {"217, 4096 with a small spare", 217, 8, 4096, 64, {}, 224, {{0, 3}, {223, 15}}, true},
    {"217, 8192: the spare area's size", 217, 8, 8192, 256, {}, 256, {{0, 3}, {255, 15}}, true},
    {"154, 2048", 154, 8, 2048, 64, Marks(1, 1, 0), 64, {{0, 3}, {1, 3}, {63, 15}}, true},
    {"154, 8192: the spare area's size", 154, 16, 8192, 256, {}, 256, {{0, 1}, {255, 15}}, true},
    {"311: none", 311, 8, 2048, 64, Marks(1, 5, 0), 0, {}, false},
};

void PrintTo(const Case& c, std::ostream* os) { *os << c.what; }

class QmpDescriptor : public ::testing::TestWithParam<Case> {};

TEST_P(QmpDescriptor, HoldsTheSchemesCodes) {
    const Case& c = GetParam();
    Settings s = qmptest::Partitions({{0, 99, 90}}, qmptest::FamilyOf(c.id));
    s.insert(c.marks.begin(), c.marks.end());
    SchemeUnit u(c.id, Device(c.width, c.mainBytes, c.spareBytes), s);
    const auto* body = static_cast<const BBMgr_PartitionBody*>(u.get());
    EXPECT_EQ(u->HasSpecialBBmark(), c.has);
    ASSERT_EQ(body->MarkEntries(), c.entries);
    const std::uint16_t* d = u->GetSpecialBBmark();
    if (c.entries == 0) {
        EXPECT_EQ(d, nullptr);
        return;
    }
    ASSERT_NE(d, nullptr);
    std::vector<std::uint16_t> want(c.entries, 0), got(d, d + c.entries);
    for (const auto& [at, code] : c.codes) want[at] = code;
    // Behind a fixed descriptor's end code nothing is read.
    const std::uint32_t end = c.codes.rbegin()->first;
    want.resize(end + 1u);
    got.resize(end + 1u);
    EXPECT_EQ(got, want);
}

INSTANTIATE_TEST_SUITE_P(Registrations, QmpDescriptor, ::testing::ValuesIn(kCases));

TEST(QmpDescriptorSettings, OnlyTheSettingsBuiltDescriptorsReadTheMarkSettings) {
    struct Row {
        std::uint32_t id;
        bool reads;
    } rows[] = {{26, true}, {190, true}, {217, true}, {154, true},
                {105, false}, {136, false}, {283, false}, {311, false}};
    for (const Row& r : rows) {
        SCOPED_TRACE(r.id);
        SchemeUnit u(r.id, Device(8, 2048, 64), qmptest::Partitions({{0, 99, 90}}, qmptest::FamilyOf(r.id)));
        for (const char* name : {"Special BB Mark Valid", "Bad Block Marker Offset", "Bad Block Mark Masks"})
            EXPECT_EQ(u.host().settingsAsked().count(name), r.reads ? 1u : 0u) << name;
    }
}

TEST(QmpDescriptorSettings, OffsetOnTheEndCodeIsRefusedOnlyWhenValid) {
    struct Row {
        std::uint32_t id;
        std::uint32_t mainBytes, spareBytes, valid, offset;
        bool refused;
    } rows[] = {
        {26, 2048, 64, 1, 63, true},  {26, 2048, 64, 0, 63, false}, {26, 2048, 64, 1, 1000, true},
        {217, 512, 16, 1, 15, true},  {217, 512, 16, 1, 14, false}, {190, 512, 16, 1, 63, true},
        {105, 2048, 64, 1, 63, false},  // a fixed descriptor reads no offset
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(testing::Message() << r.id << " offset " << r.offset << " valid " << r.valid);
        Settings s = qmptest::Partitions({{0, 99, 90}});
        s.insert({{"Special BB Mark Valid", r.valid}, {"Bad Block Marker Offset", r.offset}});
        const host::HostThrow t =
            Caught([&] { SchemeUnit u(r.id, Device(8, r.mainBytes, r.spareBytes), s); });
        EXPECT_EQ(t.code, r.refused ? 553u : 0u) << t.msg;
        if (r.refused) {
            EXPECT_EQ(t.msg, "Bad Block Marker Offset is invalid value.");
        }
    }
}

}  // namespace
