// "Voicemate2" (IDs 51 and 65): the management page of each socket, the placement of the fixed
// and dynamic regions and the groups, the address words moved per socket with their parities,
// the refusals at Initialize, and whole jobs with the region pile-ups.
#include <gtest/gtest.h>

#include <array>
#include <functional>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "bbm/codes/ParityCodes.h"
#include "platform/sim/checker.h"
#include "tests/support/SchemeBench.h"

namespace {

using bench::BlockList;
using bench::Geometry;
using bench::SchemeUnit;
using Bytes = std::vector<std::uint8_t>;

constexpr std::uint32_t kAu = 2 * 512;  // main bytes of a block: the target's block address unit

// The bench's default pages (2 x (512 + 16) bytes), the image over the whole device.
Geometry Device(std::uint32_t blocks) {
    Geometry g;
    g.blocks = blocks;
    g.imageBlocks = blocks;
    return g;
}

std::uint32_t Be32(const Bytes& b, std::size_t at) {
    return (std::uint32_t{b[at]} << 24) | (std::uint32_t{b[at + 1]} << 16) |
           (std::uint32_t{b[at + 2]} << 8) | b[at + 3];
}

std::size_t FieldAt(std::uint32_t field) {
    return field < 100 ? 10 + 4 * field : field < 200 ? 128 + 4 * (field - 100) : 256 + 4 * (field - 200);
}

// Big-endian words placed into an erased image: (image block, byte offset in the block, value).
struct Word {
    std::uint32_t block, offset, value;
};

host::Image ErasedImage(const Geometry& g, const std::vector<Word>& words) {
    Bytes bytes(std::size_t{g.imageBlocks} * g.blockBytes(), 0xFF);
    for (const Word& w : words)
        for (int i = 0; i < 4; ++i)
            bytes[std::size_t{w.block} * g.blockBytes() + w.offset + i] =
                static_cast<std::uint8_t>(w.value >> (24 - 8 * i));
    return host::Image::fromBytes(std::move(bytes));
}

std::function<void(host::HarnessConfig&)> WithImage(host::Image image) {
    return [image](host::HarnessConfig& cfg) { cfg.image = image; };
}

// The scheme alone on an erased image (address words as given) of `blocks` blocks.
struct Unit {
    Unit(std::uint32_t id, std::uint32_t blocks, const std::vector<Word>& words = {},
         std::map<std::string, std::uint32_t> settings = {})
        : u(id, Device(blocks), settings, 0x0F, {}, WithImage(ErasedImage(Device(blocks), words))) {}
    Bytes managementPage(unsigned dut) { return u.pageData(0, 0).bytes[dut]; }
    SchemeUnit u;
};

const std::map<std::string, std::uint32_t> kFiveLanguages = {{"Voicemate2 - language cnt", 5}};

struct FieldCase {
    unsigned dut;
    std::uint32_t field, block;  // the field holds block x AU
};

void ExpectFields(const Bytes& page0, const Bytes& page1, const Bytes& page2, const Bytes& page3,
                  const std::vector<FieldCase>& fields) {
    const Bytes* pages[4] = {&page0, &page1, &page2, &page3};
    for (const FieldCase& f : fields)
        EXPECT_EQ(Be32(*pages[f.dut], FieldAt(f.field)), f.block * kAu)
            << "dut " << f.dut << " field " << f.field << " (block " << f.block << ")";
}

// Parity 00 A B C of bytes [at, at + 128) with its own four bytes still 0xFF.
Bytes ParityOf(const Bytes& page, std::size_t at, std::size_t parityAt) {
    Bytes block(page.begin() + static_cast<long>(at), page.begin() + static_cast<long>(at + 128));
    for (std::size_t i = parityAt - at; i < parityAt - at + 4; ++i) block[i] = 0xFF;
    Bytes out(4);
    codes::LineColumnParity(block.data(), 128, out.data());
    return out;
}

TEST(Voicemate2Page, FirstLayoutWithoutBadBlocks) {
    Unit t(51, 4096);
    ASSERT_FALSE(t.u.powerUp({}));
    const Bytes p = t.managementPage(0);
    EXPECT_EQ(std::string(p.begin(), p.begin() + 10), "Voicemate2");
    std::vector<FieldCase> fields = {
        {0, 0, 1},     {0, 1, 65},    {0, 2, 65},    {0, 3, 67},    {0, 4, 67},
        {0, 15, 79},   {0, 16, 79},   {0, 17, 82},   {0, 18, 82},   {0, 19, 193},
        {0, 20, 193},  {0, 21, 449},  {0, 22, 449},  {0, 23, 513},  {0, 24, 3766},
        {0, 25, 4096}, {0, 100, 2572}, {0, 101, 2574}, {0, 102, 2640}, {0, 103, 2640},
        {0, 104, 2641}, {0, 105, 2970}, {0, 106, 2970}, {0, 111, 3368}, {0, 117, 3766}};
    ExpectFields(p, p, p, p, fields);
    EXPECT_EQ(Be32(p, FieldAt(26)), 0xFFFFFFFFu);
    EXPECT_EQ(Be32(p, FieldAt(200)), 0xFFFFFFFFu);
    EXPECT_EQ(Bytes(p.begin() + 124, p.begin() + 128), ParityOf(p, 0, 124));
    EXPECT_EQ(Bytes(p.begin() + 252, p.begin() + 256), ParityOf(p, 128, 252));
    EXPECT_EQ(Bytes(p.begin() + 512, p.end()), Bytes(16, 0xFF));  // spare area

    // The same page at page 0 of block 65; image data elsewhere in both blocks.
    EXPECT_EQ(t.u.pageData(65, 0).bytes[3], p);
    EXPECT_EQ(t.u.pageData(0, 1).mode, BadBlockMgr::DATA_COMMON);
    EXPECT_EQ(t.u.pageData(65, 1).mode, BadBlockMgr::DATA_COMMON);
    EXPECT_EQ(t.u->NumBlocksProgGet(), 4096u);
    EXPECT_EQ(t.u->NumBlocksReadGet(), 4096u);
}

struct PlaceCase {
    std::uint32_t logical;
    std::array<std::uint32_t, 4> phys;
};

void ExpectPlaces(SchemeUnit& u, const std::vector<PlaceCase>& cases) {
    for (const PlaceCase& c : cases) EXPECT_EQ(u.translate(c.logical), c.phys) << "logical " << c.logical;
}

// DUT 1: block 66 bad (region 1 moves one past it); DUT 2: block 1; DUT 3: block 2573 in group
// 0's first pair; DUT 0: none.
TEST(Voicemate2Page, FirstLayoutSearchesFollowEachSocketsBadBlocks) {
    Unit t(51, 4096);
    ASSERT_FALSE(t.u.powerUp({{}, {66}, {1}, {2573}}));
    ExpectFields(t.managementPage(0), t.managementPage(1), t.managementPage(2), t.managementPage(3),
                 {{0, 2, 65}, {1, 2, 67}, {1, 3, 69}, {1, 4, 69}, {1, 16, 81}, {1, 17, 84},
                  {2, 0, 2}, {0, 0, 1}, {3, 100, 2574}, {3, 101, 2576}, {0, 100, 2572},
                  {1, 200, 66}, {2, 200, 1}, {3, 200, 2573}});
    EXPECT_EQ(Be32(t.managementPage(1), FieldAt(201)), 0xFFFFFFFFu);
    ExpectPlaces(t.u, {{0, {0, 0, 0, 0}},
                       {1, {1, 1, 2, 1}},
                       {64, {64, 64, 64, 64}},  // DUT 2's 65 comes back to 64
                       {63, {63, 63, 64, 63}},
                       {65, {65, 67, 65, 65}},
                       {66, {66, 68, 66, 66}},
                       {78, {78, 80, 78, 78}},
                       {79, {79, 81, 79, 79}},
                       {81, {81, 83, 81, 81}},
                       {82, {192, 192, 192, 192}},
                       {192, {192, 192, 192, 192}},
                       {193, {193, 193, 193, 193}},
                       {2571, {2571, 2571, 2571, 2571}},
                       {2572, {2572, 2572, 2572, 2574}},
                       {2574, {2574, 2574, 2574, 2576}},
                       {2576, {2576, 2576, 2576, 2578}},
                       {2639, {2639, 2639, 2639, 2639}},  // at most base + 67
                       {2640, {2640, 2640, 2640, 2640}},
                       {3766, {3766, 3766, 3766, 3766}},
                       {4095, {4095, 4095, 4095, 4095}}});
    const host::HostThrow past = bench::Caught([&] { t.u.translate(4096); });
    EXPECT_EQ(past.code, 40u);
    EXPECT_EQ(past.file, "..\\BBMgr_Voicemate2");
}

// The last region ends at the device's end: a bad block in it pushes the skip of the last
// logical block past the device, which the skip translation refuses (it is not put back on
// the region's last block).
TEST(Voicemate2Page, ABadBlockInTheTailPushesTheLastBlockPastTheDevice) {
    Unit t(51, 4096);
    ASSERT_FALSE(t.u.powerUp({{4000}, {}, {}, {}}));
    EXPECT_EQ(t.u.translate(4094), (std::array<std::uint32_t, 4>{4095, 4094, 4094, 4094}));
    const host::HostThrow past = bench::Caught([&] { t.u.translate(4095); });
    EXPECT_EQ(past.code, 40u);
    EXPECT_EQ(past.file, "..\\BBMgr_Skip");
}

TEST(Voicemate2Page, LaterLayoutWithFiveLanguages) {
    Unit t(65, 4096, {}, kFiveLanguages);
    ASSERT_FALSE(t.u.powerUp({}));
    const Bytes p = t.managementPage(2);
    EXPECT_EQ(std::string(p.begin(), p.begin() + 10), "Voicemate2");
    // G0 = 4096 - 5 x 398 = 2106.
    ExpectFields(p, p, p, p,
                 {{0, 0, 1},    {0, 1, 65},    {0, 2, 65},    {0, 3, 66},    {0, 4, 68},
                  {0, 15, 78},  {0, 16, 80},   {0, 17, 80},   {0, 18, 84},   {0, 19, 84},
                  {0, 20, 88},  {0, 21, 88},   {0, 22, 129},  {0, 23, 129},  {0, 24, 385},
                  {0, 25, 385}, {0, 26, 449},  {0, 100, 2106}, {0, 101, 2108}, {0, 102, 2174},
                  {0, 103, 2174}, {0, 104, 2175}, {0, 105, 2504}, {0, 124, 3698}, {0, 129, 4096}});
    EXPECT_EQ(Be32(p, FieldAt(130)), 0xFFFFFFFFu);
    EXPECT_EQ(Bytes(p.begin() + 124, p.begin() + 128), ParityOf(p, 0, 124));
    EXPECT_EQ(Bytes(p.begin() + 252, p.begin() + 256), ParityOf(p, 128, 252));
    ExpectPlaces(t.u, {{65, {65, 65, 65, 65}},
                       {66, {66, 66, 66, 66}},
                       {79, {79, 79, 79, 79}},
                       {83, {83, 83, 83, 83}},
                       {87, {87, 87, 87, 87}},
                       {88, {128, 128, 128, 128}},
                       {129, {129, 129, 129, 129}},
                       {2106, {2106, 2106, 2106, 2106}},
                       {4095, {4095, 4095, 4095, 4095}}});
}

TEST(Voicemate2Words, AddressesMoveWhereTheirBlockMovedWithTheirParity) {
    const std::uint32_t base = 2572;  // group 0, first layout on 4096 blocks
    const std::vector<Word> words = {{base, 16, 40 * kAu + 16},  // block 40, byte 16
                                     {base + 68, 528 + 500, 300 * kAu},  // page 1, byte 500
                                     {79, 8, 79 * kAu + 4}};
    Unit t(51, 4096, words);
    ASSERT_FALSE(t.u.powerUp({{}, {}, {20, 250}, {}}));  // DUT 2: 40 on block 41, 300 on 301

    const SchemeUnit::PageData table = t.u.pageData(base, 0);
    const SchemeUnit::PageData parity = t.u.pageData(base + 2, 0);
    ASSERT_EQ(table.mode, BadBlockMgr::DATA_PER_DUT);
    for (unsigned dut = 0; dut < 4; ++dut) {
        SCOPED_TRACE("dut " + std::to_string(dut));
        const Bytes& w = table.bytes[dut];
        const Bytes& par = parity.bytes[dut];
        if (dut == 2) {
            EXPECT_EQ(Bytes(w.begin() + 16, w.begin() + 20), (Bytes{0x00, 0x00, 0xA4, 0x10}));
            EXPECT_EQ(Bytes(par.begin() + 16, par.begin() + 20), (Bytes{0x00, 0x30, 0x00, 0x03}));
        } else {
            EXPECT_EQ(Bytes(w.begin() + 16, w.begin() + 20), (Bytes{0x00, 0x00, 0xA0, 0x10}));
            EXPECT_EQ(Bytes(par.begin() + 16, par.begin() + 20), Bytes(4, 0xFF));
        }
        EXPECT_EQ(Bytes(par.begin() + 20, par.end()), Bytes(par.size() - 20, 0xFF));

        // Block 300 moves on DUT 2 only; the word sits in page 1 of block base + 68.
        const Bytes w68 = t.u.pageData(base + 68, 1).bytes[dut];
        const Bytes p68 = t.u.pageData(base + 69, 1).bytes[dut];
        const std::uint32_t to = dut == 2 ? 301 : 300;
        EXPECT_EQ(Be32(w68, 500), to * kAu);
        Bytes want(4, 0xFF);
        if (dut == 2) codes::LineColumnParity(w68.data() + 500, 4, want.data());
        EXPECT_EQ(Bytes(p68.begin() + 500, p68.begin() + 504), want);

        // Every address of block 79 goes to the third block of region 8 (81 here).
        const Bytes w79 = t.u.pageData(79, 0).bytes[dut];
        EXPECT_EQ(Be32(w79, 8), 81 * kAu + 4);
        Bytes want80(4);
        codes::LineColumnParity(w79.data() + 8, 4, want80.data());
        const Bytes p80 = t.u.pageData(80, 0).bytes[dut];
        EXPECT_EQ(Bytes(p80.begin() + 8, p80.begin() + 12), want80);
    }
}

// ---- refusals ---------------------------------------------------------------------------------

struct RefusalCase {
    const char* name;
    std::uint32_t id;
    std::uint32_t blocks;
    std::map<std::string, std::uint32_t> settings;
    std::function<void(host::HarnessConfig&)> tweak;
    std::uint32_t code;  // 0: accepted
    const char* message;
};

void PrintTo(const RefusalCase& c, std::ostream* os) { *os << c.name; }

class Voicemate2RefusalTest : public ::testing::TestWithParam<RefusalCase> {};

TEST_P(Voicemate2RefusalTest, InitializeRefusesWhatTheLayoutCannotUse) {
    const RefusalCase& c = GetParam();
    const Geometry g = Device(c.blocks);
    const host::Image image = ErasedImage(g, {});
    auto tweak = [&](host::HarnessConfig& cfg) {
        cfg.image = image;
        if (c.tweak) c.tweak(cfg);
    };
    const host::HostThrow t = bench::Caught([&] { SchemeUnit u(c.id, g, c.settings, 0x0F, {}, tweak); });
    EXPECT_EQ(t.code, c.code) << t.msg;
    if (c.message != nullptr) {
        EXPECT_EQ(t.msg, c.message);
    }
}

const std::map<std::string, std::uint32_t> kFour = {{"Voicemate2 - language cnt", 4}};
const std::map<std::string, std::uint32_t> kThree = {{"Voicemate2 - language cnt", 3}};
constexpr std::uint32_t kBlockBytes = 2 * 528;

INSTANTIATE_TEST_SUITE_P(
    Cases, Voicemate2RefusalTest,
    ::testing::Values(
        RefusalCase{"FirstSmallest", 51, 2037, {}, {}, 0, nullptr},
        RefusalCase{"FirstTooSmall", 51, 2036, {}, {}, 553, nullptr},
        RefusalCase{"LaterSmallest", 65, 2041, kFour, {}, 0, nullptr},
        RefusalCase{"LaterTooSmall", 65, 2040, kFour, {}, 553, nullptr},
        RefusalCase{"LanguageCount3", 65, 4096, kThree, {}, 553,
                    "Parameter out of range: Voicemate2 - language cnt "},
        RefusalCase{"LanguageCountMissing", 65, 4096, {}, {}, 553,
                    "Missing parameter: Voicemate2 - language cnt"},
        RefusalCase{"WorkAreaOneSlotShort", 51, 4096, {},
                    [](host::HarnessConfig& cfg) { cfg.host.workspaceBytes = 99 * kBlockBytes; },
                    545, nullptr},
        RefusalCase{"WorkAreaExact", 51, 4096, {},
                    [](host::HarnessConfig& cfg) { cfg.host.workspaceBytes = 100 * kBlockBytes; },
                    0, nullptr},
        RefusalCase{"LaterWorkAreaShort", 65, 4096, kFour,
                    [](host::HarnessConfig& cfg) { cfg.host.workspaceBytes = 139 * kBlockBytes; },
                    545, nullptr},
        RefusalCase{"PageBufferRefused", 65, 4096, kFour,
                    [](host::HarnessConfig& cfg) { cfg.host.mallocFailCalls = {2}; }, 545,
                    nullptr},
        RefusalCase{"ShortImageRead", 51, 4096, {},
                    [](host::HarnessConfig& cfg) { cfg.host.imageShortCalls = {{3, 100}}; }, 553,
                    nullptr}),
    [](const auto& i) { return std::string(i.param.name); });

// ---- whole jobs -------------------------------------------------------------------------------

// The first layout on 2048 blocks (G0 = 524); DUT 1 has block 10 bad, so its logical 63 and 64
// both land on block 64. The image is pattern data with the piled-up blocks (63, 64, 82-192) and
// the staged table blocks erased; `dirty` keeps one of them as pattern data.
bench::SchemeJob PileUpJob(std::uint32_t hostBlocks, int dirty = -1) {
    bench::SchemeJob job;
    job.schemeId = 51;
    job.geometry = Device(2048);
    job.hostBlocks = hostBlocks;
    job.bad = {{}, {10}, {}, {}};
    host::Image pattern = bench::MarkSafeImage(job.geometry, 2048);
    Bytes bytes(pattern.size());
    pattern.read(0, bytes.data(), bytes.size());
    std::vector<std::uint32_t> erased = {63, 64, 79, 80};
    for (std::uint32_t b = 82; b <= 192; ++b) erased.push_back(b);
    for (std::uint32_t g = 0; g < 3; ++g)
        for (std::uint32_t c : {0u, 1u, 2u, 3u, 68u, 69u}) erased.push_back(524 + 398 * g + c);
    for (std::uint32_t b : erased)
        if (static_cast<int>(b) != dirty)
            std::fill_n(bytes.begin() + static_cast<long>(b * kBlockBytes), kBlockBytes, 0xFF);
    job.image = host::Image::fromBytes(std::move(bytes));
    return job;
}

TEST(Voicemate2Job, PiledUpErasedBlocksProgramAndVerify) {
    bench::SchemeBench b(PileUpJob(0));
    // A pile-up programs one block several times over: erased data leaves it as it is.
    b.harness().sim().checker().enable(sim::Rule::ProgramTwice, false);
    const host::OpResult r = b.run();
    ASSERT_FALSE(r.threw) << r;
    ASSERT_EQ(r.rc, 0u) << r;
    EXPECT_TRUE(b.failReports().empty());
    for (unsigned dut = 0; dut < 4; ++dut) {
        SCOPED_TRACE("dut " + std::to_string(dut));
        const Bytes page = b.page(dut, 0, 0);
        EXPECT_EQ(std::string(page.begin(), page.begin() + 10), "Voicemate2");
        EXPECT_EQ(b.page(dut, 65, 0), page);  // region 1
        EXPECT_TRUE(b.blockErased(dut, 64));
        EXPECT_TRUE(b.blockErased(dut, 192));
        EXPECT_EQ(b.holds(dut, dut == 1 ? 11 : 10), 10);
        EXPECT_EQ(b.holds(dut, 193), 193);
        EXPECT_EQ(b.holds(dut, 2047), 2047);
    }
    EXPECT_EQ(b.map(1)[63], 64u);
    EXPECT_EQ(b.map(1)[64], 64u);
}

// Image block 63 holds data: on DUT 1 block 64 then holds it where logical 64 expects erased
// data, and verify reports that socket at block 64, page 0.
TEST(Voicemate2Job, APileUpOfImageDataFailsVerifyOnThatSocket) {
    bench::SchemeBench b(PileUpJob(70, 63));
    b.harness().sim().checker().enable(sim::Rule::ProgramTwice, false);
    ASSERT_EQ(b.initialize().rc, 0u);
    ASSERT_EQ(b.powerUp().rc, 0u);
    ASSERT_EQ(b.program().rc, 0u);
    EXPECT_TRUE(b.failReports().empty());
    b.verify();
    ASSERT_EQ(b.failReports().size(), 1u);
    EXPECT_EQ(b.failReports()[0].op, AlgorithmTypes::VERIFY);
    EXPECT_EQ(b.failReports()[0].mask, 0x02);
    EXPECT_EQ(b.failReports()[0].address, 64u << 12);
    EXPECT_EQ(b.holds(1, 64), 63);
    b.powerDown();
}

}  // namespace
