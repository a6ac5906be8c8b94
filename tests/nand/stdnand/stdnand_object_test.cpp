// The StdNand object: construction in the scratch heap, Initialize with its job settings, the
// scheme it builds, the support queries, and the control primitives seen on the bus.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <string>
#include <vector>

#include "FlashAlg64.h"
#include "framework/LM_Phapi.h"
#include "framework/ScratchHeap.h"
#include "tests/nand/stdnand/stdnand_devices.h"
#include "tests/nand/stdnand/stdnand_scheme.h"

namespace stdnand_test {
namespace {

// Base fixture of the suites here. SetUp resets the module-wide state first, because heap element
// counts, the registered host and the scheme script outlive a single bench. The tests follow one
// order: device records, then the config with its settings, then the harness, then initialize, and
// powerUp where the bus or the bad-block table matters. A TestDevice is declared before its
// harness so that it is destroyed after it, since the algorithm works on the records the device
// owns.
class StdNandObject : public ::testing::Test {
protected:
    void SetUp() override { FreshModuleState(); }
};

// Follows the scratch heap's element count through the object's life: 1 after construction, 3
// after Initialize, still 3 after a repeated Initialize, 0 after stop. A count above 3 at the
// second check would mean that Initialize allocates again without reusing what it built.
TEST_F(StdNandObject, ModuleBuildsItInTheScratchHeapAndDestructionPopsEverything) {
    host::HarnessConfig cfg;  // the module's own device file and AlgoCreate
    // A type other than 0 is needed here: type 0 selects no scheme, so the third heap element
    // counted below would be missing.
    cfg.setting("Bad block handling type", 1);
    host::Harness h(cfg);
    ASSERT_NE(h.algorithm(), nullptr);
    EXPECT_EQ(h.algorithm()->AlgoTypeGet(), AlgorithmTypes::ALGO_FLASH64);
    EXPECT_NE(h.algorithm()->m_AlgoType & AlgorithmTypes::ALGO_TYPE_ALIGNEDBUF, 0u);
    StdNand* alg = AsStdNand(h);
    // Viewed as a byte pointer so that it can be compared with the heap buffer. The valid range is
    // half open: the buffer's first byte belongs to it, the address QX_HEAP_SIZE bytes further
    // does not.
    const auto* where = reinterpret_cast<const unsigned char*>(alg);
    EXPECT_GE(where, QxHeapBuff);
    EXPECT_LT(where, QxHeapBuff + QX_HEAP_SIZE);
    EXPECT_EQ(pQXCurPtrNum, 1);

    ASSERT_EQ(h.initialize().rc, 0u) << h.last();
    EXPECT_EQ(pQXCurPtrNum, 3);  // the object, the bus object, the scheme
    ASSERT_EQ(h.initialize().rc, 0u) << h.last();
    EXPECT_EQ(pQXCurPtrNum, 3);  // a second Initialize keeps them
    h.stop();
    EXPECT_EQ(pQXCurPtrNum, 0);
    EXPECT_TRUE(h.debugContains("StdNand dtor"));
}

// The test scheme notes in SchemeEvents how it was destroyed. The scheme is allocated last, so it
// has to be the newest heap element at that moment; releasing in another order would break the
// last-in, first-out use of the scratch heap.
TEST_F(StdNandObject, DestructionReleasesTheSchemeBeforeTheBusObject) {
    TestDevice dev(Kind::Small8);
    host::HarnessConfig cfg = dev.config(0x0008, 0, 4);
    cfg.setting("Bad block handling type", kTestSchemeId);
    host::Harness h(cfg);
    ASSERT_EQ(h.initialize().rc, 0u) << h.last();
    // Drops whatever the scheme logged during Initialize, so the comparison below sees the events
    // of the destruction alone.
    SchemeEvents().clear();
    h.stop();
    // Comparing the whole list also proves that the scheme is destroyed exactly once.
    EXPECT_EQ(SchemeEvents(), std::vector<std::string>{"Destroyed as the newest element"});
    EXPECT_EQ(pQXCurPtrNum, 0);
    EXPECT_EQ(LM_Phapi::m_BBMgr_p, nullptr);
}

// AlgoTypeGet hands the host the low 16 bits of the stored type and drops the rest.
TEST_F(StdNandObject, TheTypeGivenToTheHostKeepsTheWholeLowerHalf) {
    host::HarnessConfig cfg;
    host::Harness h(cfg);
    ASSERT_NE(h.algorithm(), nullptr);
    const auto kept = h.algorithm()->m_AlgoType;
    // Bits are set in both halves: 0x80128005 must come back as 0x8005. The upper 0x8012
    // disappears, while bit 15, the highest one kept, survives.
    h.algorithm()->m_AlgoType = static_cast<AlgorithmTypes::ALGO_TYPE_E>(0x80128005u);
    EXPECT_EQ(static_cast<std::uint32_t>(h.algorithm()->AlgoTypeGet()), 0x8005u);
    // The destruction rules follow the stored type: give the real one back.
    h.algorithm()->m_AlgoType = kept;
}

TEST_F(StdNandObject, TheObsoleteConstructorNeedsAChipEnablePerSocket) {
    TestDevice dev(Kind::Small8);
    // The aggregate is filled by position, so these nine values must stay in the order in which
    // StdNandParams declares its fields.
    StdNandParams old = {
        dev.params.dev_blocks,     dev.params.num_image_blocks, dev.params.pages_per_block,
        dev.params.max_bad_blocks, dev.params.main_bytes,       dev.params.spare_bytes,
        dev.params.ale_style,      dev.params.read_timeout,     dev.params.reset_timeout};
    host::HarnessConfig cfg = dev.config(0xF116, 6, 4);
    // Replaces the bench's usual construction with the overload taking the old record. The lambda
    // holds dev and old by reference; both are declared before the harness that calls it, so they
    // are still alive then.
    cfg.create = [&] { return StdNand::CreateObj(&dev.parms, dev.pins, dev.sects, &old, false); };
    // As at module load: no host registered yet (an earlier bench's host is gone).
    LM_Phapi::m_flashapi_p = nullptr;
    // Cleared together with the host pointer: a flag left set by an earlier bench would claim a
    // finished handshake while no host is registered.
    LM_Phapi::m_initialized = false;
    host::Harness h(cfg);
    // Built before the host handshake, so the refusal goes to the debug output.
    EXPECT_TRUE(h.debugContains("Obsolete ctor used; please use Parameterset with Pins"));
}

// Compares the whole event log from the scheme line to its end, so an extra, missing or reordered
// line fails the test just as a changed text does.
TEST_F(StdNandObject, InitializePostsItsLinesInOrder) {
    TestDevice dev(Kind::Small8);
    // This FPGA and revision support Hyper-Feed, which is why the two Hyper-Feed lines belong to
    // the expected log.
    host::HarnessConfig cfg = dev.config(0xF117, 2, 4);
    cfg.setting("Bad block handling type", 0)
        .setting("Error bits allowed in one page", 3)
        .setting("Error bits allowed per chip", 40)
        .setting("Verify After Programming", 0)
        .setting("Verify Level", 25)
        .setting("forcely close safety ID check", 1)
        .setting("extra ID: check extra IDs", 2)
        .setting("extra ID: 1th ID value", 0x51)
        .setting("extra ID: 2th ID value", 0x95);
    host::Harness h(cfg);
    ASSERT_EQ(h.initialize().rc, 0u) << h.last();
    // The texts must match the module's output letter for letter, unusual spellings included. The
    // same holds for the setting names above, which are looked up by their text.
    const std::vector<std::string> expected = {
        "Bad blocking scheme = None",
        "Error bits allowed in one page=#3",
        "Error bits allowed per chip=#40",
        "Verify After Programming=0",
        "Verify Level=25",
        "While an addressed error report, The address is formatted as:\n",
        "BITS[31~12] == block index, BITS[11 ~ 0] == page index with in the block\n",
        "safety ID check(what is designed to make sure the chip is properly working while detect "
        "BB) had been forcely closed, NOT recommend!\n",
        "WARNNING: Hyper-Feed can't fully support checking BB mark within data file\n",
        "Hyper-Feed can be disabled via speical feature [Disable Hyper-Feed]\n",
        "check #2 extra IDs: _0x51_0x95",
    };
    EXPECT_EQ(LogFrom(h, "Bad blocking scheme"), expected);
    // The level is kept as a divisor of 100 percent: 100 / 25 = 4.
    EXPECT_EQ(AsStdNand(h)->VerifyLevelDiv(), 4);
}

// One row per reason for which Initialize must throw. The rows below are filled by position, so a
// new field has to be added to each of them in the same place.
struct RefusalCase {
    const char* name;
    std::map<std::string, std::uint32_t> settings;
    std::uint16_t fpga;
    std::uint8_t revision;
    // Job type the simulated host reports. The Fill00 row uses 2 where the others use 1, because
    // that setting is refused outside a program job.
    std::uint32_t jobType;
    std::uint32_t failMalloc;  // 1-based Malloc call answered NULL, 0 = none
    std::uint32_t code;
    const char* message;
};

class InitializeRefuses : public StdNandObject,
                          public ::testing::WithParamInterface<RefusalCase> {};

// Starts from a configuration that initializes without error and changes just what the row names,
// so the exception can be traced to that one cause.
TEST_P(InitializeRefuses, WithTheCodeAndMessage) {
    const RefusalCase& c = GetParam();
    TestDevice dev(Kind::Small8);
    host::HarnessConfig cfg = dev.config(c.fpga, c.revision, 4);
    cfg.setting("Bad block handling type", 0);
    // Applied after the common setting, so a row could also replace the scheme type.
    for (const auto& s : c.settings) cfg.setting(s.first, s.second);
    cfg.host.jobType = c.jobType;
    // The set holds the numbers of the Malloc calls that fail. It must be filled before the
    // harness is built, because the harness takes the configuration at construction.
    if (c.failMalloc) cfg.host.mallocFailCalls.insert(c.failMalloc);
    host::Harness h(cfg);
    const host::OpResult r = h.initialize();
    // Stops here when nothing was thrown, since the fields of r.thrown would then say nothing.
    ASSERT_TRUE(r.threw) << r;
    EXPECT_EQ(r.thrown.code, c.code);
    EXPECT_EQ(r.thrown.msg, c.message);
    EXPECT_EQ(r.thrown.file, "..\\stdnand");
}

// The bit limit depends on the FPGA: 15 is refused against a maximum of 14 on 0xF110, 255 against
// 254 on 0xF116. The memory rows count Malloc calls: the first serves the bad-block table, and
// with FPGA 0x0008 the third serves the mark page. A new Malloc call placed earlier in the
// start-up shifts these numbers.
INSTANTIATE_TEST_SUITE_P(
    Settings, InitializeRefuses,
    ::testing::Values(
        RefusalCase{"VerifyLevel30",
                    {{"Verify Level", 30}},
                    0xF116,
                    6,
                    1,
                    0,
                    553,
                    "Unexpected setting for Verify Level"},
        RefusalCase{"VerifyAfterProgramming2",
                    {{"Verify After Programming", 2}},
                    0xF116,
                    6,
                    1,
                    0,
                    553,
                    "Unexpected setting for Verify After Programming"},
        RefusalCase{"PageBits15WithoutRecords",
                    {{"Error bits allowed in one page", 15}},
                    0xF110,
                    3,
                    1,
                    0,
                    553,
                    "Error bits allowed per page exceeds maximum of 14"},
        RefusalCase{"PageBits255WithoutSectorCounting",
                    {{"Error bits allowed in one page", 255}},
                    0xF116,
                    6,
                    1,
                    0,
                    553,
                    "Error bits allowed per page exceeds maximum of 254"},
        RefusalCase{"Fill00OutsideProgramJob",
                    {{"Fill00 to Initial BB", 1}},
                    0xF116,
                    6,
                    2,
                    0,
                    553,
                    "\"Fill00 to Initial BB\" can only be used in Program Job"},
        RefusalCase{"NoMemoryForTheTable",
                    {},
                    0xF116,
                    6,
                    1,
                    1,
                    553,
                    "No enough memory m_PrimaryBadBlockInfo_p"},
        RefusalCase{
            "NoMemoryForTheMarkPage", {}, 0x0008, 0, 1, 3, 553, "No enough memory m_pMarkBadPage"}),
    [](const auto& info) { return std::string(info.param.name); });

// Counterpart of the PageBits255WithoutSectorCounting row: the same 255 on the same FPGA is
// accepted once a limit per sector is set, because the page limit is then left unchecked and a log
// line says so.
TEST_F(StdNandObject, PageBitsAbove254WithSectorCountingOnlyWarns) {
    TestDevice dev(Kind::Small8);
    host::HarnessConfig cfg = dev.config(0xF116, 6, 4);
    cfg.setting("Bad block handling type", 0)
        .setting("Error bits allowed in one page", 255)
        .setting("Error bits allowed per sector", 4);
    host::Harness h(cfg);
    ASSERT_EQ(h.initialize().rc, 0u) << h.last();
    EXPECT_TRUE(h.eventLogContains("We don't check SF <Error bits allowed in one page>"));
}

TEST_F(StdNandObject, TwoDiesWithoutADieTableAreRefused) {
    TestDevice dev(Kind::TwoDie16);
    host::HarnessConfig cfg = dev.config(0xF116, 6, 4);
    cfg.setting("Bad block handling type", 0);
    // Builds the algorithm from the two-die records but passes zeros where the optional tables go.
    // TestDevice::create would supply the die table, and Initialize would then have nothing to
    // refuse.
    cfg.create = [&dev] {
        return StdNand::CreateObj(&dev.parms, dev.pins, dev.sects, &dev.params, 0, 0, 0, 0, 0,
                                  false);
    };
    host::Harness h(cfg);
    const host::OpResult r = h.initialize();
    ASSERT_TRUE(r.threw) << r;
    EXPECT_EQ(r.thrown.code, 553u);
    EXPECT_EQ(r.thrown.msg, "Error: No die info while die numbers > 1");
}

// Without a die table the algorithm makes up one entry spanning the whole device. The last block
// is inclusive, so 64 blocks give the range 0 to 63.
TEST_F(StdNandObject, OneDieWithoutATableCoversTheDevice) {
    TestDevice dev(Kind::Small8);
    host::HarnessConfig cfg = dev.config(0xF116, 6, 4);
    cfg.setting("Bad block handling type", 0);
    host::Harness h(cfg);
    ASSERT_EQ(h.initialize().rc, 0u) << h.last();
    const NandDieInfo* die = AsStdNand(h)->DieInfo();
    ASSERT_NE(die, nullptr);
    EXPECT_EQ(die->die_id, 0xACu);
    EXPECT_EQ(die->first_block, 0u);
    EXPECT_EQ(die->last_block, 63u);
}

TEST_F(StdNandObject, BuildsTheSchemeFromTheGeometry) {
    TestDevice dev(Kind::Small8);
    host::HarnessConfig cfg = dev.config(0xF116, 6, 4);
    // 20 differs from the 8 that applies without this setting, so the check of m_blk_bad_max shows
    // that the setting reached the scheme and not the record's own value.
    cfg.setting("Bad block handling type", kTestSchemeId).setting("BB: max allowed", 20);
    host::Harness h(cfg);
    ASSERT_EQ(h.initialize().rc, 0u) << h.last();
    BadBlockMgr* s = AsStdNand(h)->Scheme();
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->m_dev_blocks, 64u);
    // The bench image has 4 blocks, yet the scheme gets 64: the number comes from the device
    // records and not from the size of the loaded image.
    EXPECT_EQ(s->m_img_blocks, 64u);
    EXPECT_EQ(s->m_pages_per_blk, 8u);
    EXPECT_EQ(s->m_blk_bad_max, 20u);
    EXPECT_EQ(s->m_page_size, 2048u);
    EXPECT_EQ(s->m_spare_sz_words, 64u);
    EXPECT_EQ(s->m_dev_width, 8u);
    // The scheme must work through the same host object as the algorithm, so the addresses are
    // compared.
    EXPECT_EQ(s->m_prog_api_p, &h.host());
    EXPECT_EQ(s->m_initialized, 1u);
}

// A row gives the inputs first (device kind, settings, the offset the scripted scheme answers) and
// then the three values the algorithm must end up with.
struct GeometryCase {
    const char* name;
    Kind kind;
    std::map<std::string, std::uint32_t> settings;
    std::uint32_t schemeMarkOffset;
    std::uint32_t blkBadMax;
    std::uint32_t markOffset;
    std::uint16_t markMask;
};

class GeometrySettings : public StdNandObject,
                         public ::testing::WithParamInterface<GeometryCase> {};

// A value outside the device is ignored without an error: Initialize still returns 0 and the value
// from the records stays in force.
TEST_P(GeometrySettings, AreTakenOnlyInsideTheDevice) {
    const GeometryCase& c = GetParam();
    // The script has to be ready before initialize, because the algorithm asks the scheme for its
    // mark offset while it starts up.
    ResetScript();
    Script().markOffset = c.schemeMarkOffset;
    TestDevice dev(c.kind);
    host::HarnessConfig cfg = dev.config(0xF116, 6, 4);
    cfg.setting("Bad block handling type", kTestSchemeId);
    for (const auto& s : c.settings) cfg.setting(s.first, s.second);
    host::Harness h(cfg);
    ASSERT_EQ(h.initialize().rc, 0u) << h.last();
    StdNand* alg = AsStdNand(h);
    EXPECT_EQ(alg->BlkBadMax(), c.blkBadMax);
    EXPECT_EQ(alg->BadBlkmarkOffset(), c.markOffset);
    EXPECT_EQ(alg->BBMarkCompMask(), c.markMask);
}

// The rows sit on both sides of each limit. A bad-block maximum of 63 is taken and 64 is not, as
// it must stay below the 64 blocks; a mark position must stay below the 64 spare bytes. The
// scheme's offset is cut to its low byte before that test: 0x105 becomes 5 and is accepted, while
// 64 stays 64 and is dropped. The mark mask can be set on 16-bit devices but stays 0xFF00 on 8-bit
// ones.
INSTANTIATE_TEST_SUITE_P(
    Rows, GeometrySettings,
    ::testing::Values(
        GeometryCase{"Defaults8Bit", Kind::Small8, {}, 0, 8, 0, 0xFF00},
        GeometryCase{
            "MaxBadAtBlockCountIgnored", Kind::Small8, {{"BB: max allowed", 64}}, 0, 8, 0, 0xFF00},
        GeometryCase{
            "MaxBadBelowBlockCount", Kind::Small8, {{"BB: max allowed", 63}}, 0, 63, 0, 0xFF00},
        GeometryCase{"MarkPositionAtSpareSizeIgnored",
                     Kind::Small8,
                     {{"BB: mark position", 64}},
                     0,
                     8,
                     0,
                     0xFF00},
        GeometryCase{
            "MarkPositionInsideSpare", Kind::Small8, {{"BB: mark position", 10}}, 0, 8, 10, 0xFF00},
        GeometryCase{
            "MarkMaskIgnoredOn8Bit", Kind::Small8, {{"BB: mark mask", 0x00FF}}, 0, 8, 0, 0xFF00},
        GeometryCase{
            "MarkMaskOn16Bit", Kind::TwoDie16, {{"BB: mark mask", 0x00FF}}, 0, 8, 0, 0x00FF},
        GeometryCase{"SchemeOffsetInsideSpare", Kind::Small8, {}, 63, 8, 63, 0xFF00},
        GeometryCase{"SchemeOffsetBeyondSpareIgnored", Kind::Small8, {}, 64, 8, 0, 0xFF00},
        GeometryCase{"SchemeOffsetLowByte", Kind::Small8, {}, 0x105, 8, 5, 0xFF00}),
    [](const auto& info) { return std::string(info.param.name); });

struct SupportCase {
    const char* name;
    std::uint16_t fpga;
    std::uint8_t revision;
    std::map<std::string, std::uint32_t> settings;
    bool hf;
    // Placed last with a default value, so rows for the 8-bit device can leave it out.
    Kind kind = Kind::Small8;
};

class HyperFeedSupport : public StdNandObject, public ::testing::WithParamInterface<SupportCase> {};

TEST_P(HyperFeedSupport, FollowsTheFpgaAndTheSwitchOffRules) {
    const SupportCase& c = GetParam();
    TestDevice dev(c.kind);
    host::HarnessConfig cfg = dev.config(c.fpga, c.revision, 4);
    cfg.setting("Bad block handling type", 0);
    for (const auto& s : c.settings) cfg.setting(s.first, s.second);
    host::Harness h(cfg);
    ASSERT_EQ(h.initialize().rc, 0u) << h.last();
    // Starts as a non-null pointer so that the nullptr found afterwards proves the query wrote to
    // it.
    void* out = &h;
    EXPECT_TRUE(AsStdNand(h)->IsSupported(AlgorithmTypes::ALG_SUPPORT_PAGING, &out));
    EXPECT_EQ(out, nullptr);
    EXPECT_EQ(AsStdNand(h)->IsSupported(AlgorithmTypes::ALG_SUPPORT_HF, nullptr), c.hf);
    // A query number the algorithm does not know must be answered with false, not with an
    // exception or a default yes.
    EXPECT_FALSE(
        AsStdNand(h)->IsSupported(static_cast<AlgorithmTypes::ALG_SUPPORT_QUERY_E>(7), nullptr));
}

// The switch-off rows keep the FPGA of the first row and change one thing, so each shows a single
// rule. OneDie16Bit and TwoDies belong together: both are 16-bit, so it is the number of dies and
// not the bus width that turns Hyper-Feed off.
INSTANTIATE_TEST_SUITE_P(
    Rows, HyperFeedSupport,
    ::testing::Values(SupportCase{"HyperFeedFpga", 0xF117, 2, {}, true},
                      SupportCase{"AcceleratedFpga", 0xF116, 6, {}, false},
                      SupportCase{"StandardFpga", 0x0008, 0, {}, false},
                      SupportCase{"SkipFreePages", 0xF117, 2, {{"Skip Free Pages", 1}}, false},
                      SupportCase{
                          "SkipLastFreeSpace", 0xF117, 2, {{"Skip Last Free Space", 1}}, false},
                      SupportCase{"HardwareEcc", 0xF117, 2, {{"Hardware ECC", 1}}, false},
                      SupportCase{"SwitchedOff", 0xF117, 2, {{"Disable Hyper-Feed", 1}}, false},
                      SupportCase{"OneDie16Bit", 0xF117, 2, {}, true, Kind::Large16},
                      SupportCase{"TwoDies", 0xF117, 2, {}, false, Kind::TwoDie16}),
    [](const auto& info) { return std::string(info.param.name); });

// Refusing Hyper-Feed must not cost the ability to program: the job falls back to the engine path
// and still has to place the data in the right die.
TEST_F(StdNandObject, TwoDiesSwitchHyperFeedOffWithTheirLineAndProgramWithoutIt) {
    TestDevice dev(Kind::TwoDie16);
    host::HarnessConfig cfg = dev.config(0xF117, 2, 64);
    cfg.setting("Bad block handling type", 0);
    // The host offers the windows although the algorithm reports no support, which makes the
    // choice of path the algorithm's own.
    cfg.hyperFeedWindows = true;
    host::Harness h(cfg);
    ASSERT_EQ(h.initialize().rc, 0u) << h.last();
    EXPECT_TRUE(h.eventLogContains("Disable HF as Multi-Dies not supported yet\n"));
    // This warning belongs to active Hyper-Feed, so it must be missing once the feature is off.
    EXPECT_FALSE(h.eventLogContains(
        "WARNNING: Hyper-Feed can't fully support checking BB mark within data file\n"));
    ASSERT_EQ(h.powerUp().rc, 0u) << h.last();
    // Windows the host offers to the Hyper-Feed engine still run the engine path.
    ASSERT_EQ(h.program(30, 4).rc, 0u) << Describe(h);
    EXPECT_FALSE(h.debugContains("Program_HF"));
    // The four blocks straddle the die boundary. Blocks 30 and 31 are in die 0; block 32 is block
    // 0 of die 1 (32 % 32 = 0, 32 / 32 = 1) and block 33 is its block 1.
    for (std::uint32_t b = 30; b < 34; ++b)
        EXPECT_EQ(h.page(2, b % 32, 7, b / 32), h.imagePage(b, 7)) << b;  // 32 blocks a die
}

// Runs two benches without resetting the module state between them. The first device and harness
// are gone when the second pair is built, so a refusal that still holds must live in module-wide
// state.
TEST_F(StdNandObject, HyperFeedOnceRefusedStaysRefused) {
    TestDevice dev(Kind::Small8);
    {
        host::HarnessConfig cfg = dev.config(0xF117, 2, 4);
        cfg.setting("Bad block handling type", 0).setting("Skip Free Pages", 1);
        host::Harness h(cfg);
        ASSERT_EQ(h.initialize().rc, 0u) << h.last();
        EXPECT_TRUE(h.eventLogContains("Disable HF as Skip Free Pages enabled."));
    }
    TestDevice again(Kind::Small8);
    host::HarnessConfig cfg = again.config(0xF117, 2, 4);
    // Skip Free Pages is not set this time. On fresh state this configuration supports Hyper-Feed,
    // as the HyperFeedFpga row shows, so the refusal below can come from the first bench alone.
    cfg.setting("Bad block handling type", 0);
    host::Harness h(cfg);
    ASSERT_EQ(h.initialize().rc, 0u) << h.last();
    EXPECT_FALSE(AsStdNand(h)->IsSupported(AlgorithmTypes::ALG_SUPPORT_HF, nullptr));
}

// ---------------------------------------------------------------------------------------------
// Address cycles of each style, seen by one socket's device

struct StyleCase {
    unsigned style;
    // Address cycles after the program command: column bytes and row bytes together.
    unsigned full;
    // Address cycles after the erase command, which sends no column. The difference from the full
    // count is the number of column bytes: style 0 has 3 - 2 = 1, style 5 has 5 - 3 = 2.
    unsigned rowOnly;
};

class AddressStyles : public StdNandObject, public ::testing::WithParamInterface<StyleCase> {};

// Programs block 3, erases the device and reads the address bytes back out of the trace of one
// socket, so the styles are checked as the device sees them.
TEST_P(AddressStyles, ProgramAndEraseSendTheStyleCycles) {
    const StyleCase& c = GetParam();
    TestDevice dev(Kind::Small8);
    dev.params.ale_style = c.style;
    if (c.style <= 1) {  // one column byte: the mark column (main + offset) must fit in it
        // A page is now 128 + 16 = 144 columns, so the highest column, 143, fits in one byte. With
        // 2048 main bytes the spare area could not be addressed in these styles.
        dev.params.main_bytes = 128;
        dev.params.spare_bytes = 16;
        dev.parms.bbmark_pos = 0;
    }
    host::HarnessConfig cfg = dev.config(0x0008, 0, 4);
    // The simulated device has to expect the same cycles as the algorithm sends, otherwise it
    // would take column bytes for row bytes.
    cfg.sim.device.aleStyle = c.style;
    cfg.setting("Bad block handling type", 0);
    host::Harness h(cfg);
    ASSERT_EQ(h.initialize().rc, 0u) << h.last();
    ASSERT_EQ(h.powerUp().rc, 0u) << h.last();
    // Cleared and enabled after power-up, so the commands of the start-up cannot be taken for the
    // first program or erase.
    h.trace().clear();
    h.trace().enable(true);
    ASSERT_EQ(h.program(3, 1).rc, 0u) << Describe(h);
    ASSERT_EQ(h.erase().rc, 0u) << Describe(h);
    h.trace().enable(false);

    // The address cycles after the first program and the first erase of block 3 on DUT 1.
    const std::uint32_t row = 3 * 8;
    std::vector<std::uint32_t> prog, erase;
    const auto recs = h.trace().forSocket(1);
    for (std::size_t i = 0; i < recs.size(); ++i) {
        if (recs[i].kind != sim::TraceKind::Cmd) continue;
        std::vector<std::uint32_t>* into = nullptr;
        // An empty vector means that the command has not been found yet. This keeps the first
        // match of each kind and passes over later ones.
        if (recs[i].value == 0x80 && prog.empty()) into = &prog;
        if (recs[i].value == 0x60 && erase.empty()) into = &erase;
        if (into == nullptr) continue;
        std::vector<std::uint32_t> bytes;
        // Collects the unbroken run of address records behind the command and stops at the first
        // record of another kind.
        for (std::size_t k = i + 1; k < recs.size() && recs[k].kind == sim::TraceKind::Addr; ++k)
            bytes.push_back(recs[k].value);
        // Skipping leaves the erase vector empty, so the search goes on until an erase starts with
        // a zero row byte. With 8 pages a block, block 0 sends 0 and block 1 sends 8.
        if (into == &erase && bytes.size() >= 1 && bytes[0] != 0) continue;  // block 0 first
        *into = bytes;
    }
    // Both sizes must be right before the code below indexes into the vectors, so a mismatch ends
    // the test here.
    ASSERT_EQ(prog.size(), c.full);
    ASSERT_EQ(erase.size(), c.rowOnly);
    const unsigned cols = c.full - c.rowOnly;
    for (unsigned k = 0; k < cols; ++k) EXPECT_EQ(prog[k], 0u);
    // Row bytes go out lowest first, behind the column bytes. Block 3 starts at page 3 * 8 = 24,
    // so these two cycles are 0x18 and 0x00.
    EXPECT_EQ(prog[cols], row & 0xFFu);
    EXPECT_EQ(prog[cols + 1], (row >> 8) & 0xFFu);
    EXPECT_EQ(erase[0], 0u);  // erase walks from block 0
}

INSTANTIATE_TEST_SUITE_P(Styles, AddressStyles,
                         ::testing::Values(StyleCase{0, 3, 2}, StyleCase{1, 4, 3},
                                           StyleCase{2, 4, 2}, StyleCase{3, 5, 3},
                                           StyleCase{4, 4, 2}, StyleCase{5, 5, 3},
                                           StyleCase{6, 5, 3}, StyleCase{7, 5, 3}),
                         [](const auto& info) {
                             return "Style" + std::to_string(info.param.style);
                         });

// The commands one DUT received while the trace ran, each run of status commands as one 70h.
std::vector<std::uint32_t> CommandsOf(host::Harness& h, unsigned dut) {
    std::vector<std::uint32_t> out;
    for (const auto& r : h.trace().forSocket(static_cast<int>(dut))) {
        if (r.kind != sim::TraceKind::Cmd) continue;
        // How often the status is polled depends on timing, so a run is merged to make the lists
        // comparable. Address and data records were passed over above and do not break a run.
        if (r.value == 0x70 && !out.empty() && out.back() == 0x70) continue;
        out.push_back(r.value);
    }
    return out;
}

// The reset of a die re-opens page 0 for reading: a one-byte-read device answered the status
// command, so after ready it gets 00h again; a two-byte-read device waits for its 30h instead.
struct ResetDieCase {
    const char* name;
    Kind kind;
    std::vector<std::uint32_t> commands;
};

class ResetDieConfirm : public StdNandObject, public ::testing::WithParamInterface<ResetDieCase> {};

TEST_P(ResetDieConfirm, SendsTheReadCommandAgainOnlyOnOneByteReadDevices) {
    const ResetDieCase& c = GetParam();
    TestDevice dev(c.kind);
    dev.parms.ctrl_flags &= ~4u;  // no reset before the read command
    host::HarnessConfig cfg = dev.config(0x0008, 0, 4);
    cfg.setting("Bad block handling type", 0);
    host::Harness h(cfg);
    ASSERT_EQ(h.initialize().rc, 0u) << h.last();
    ASSERT_EQ(h.powerUp().rc, 0u) << h.last();
    h.trace().clear();
    h.trace().enable(true);
    // ResetDie is not one of the host's own operations, so it is run through the harness, which
    // delivers its return value as an OpResult like any other call.
    const host::OpResult r = h.call("ResetDie", [&] {
        return static_cast<std::uint32_t>(AsStdNand(h)->ResetDie());
    });
    h.trace().enable(false);
    EXPECT_EQ(r.rc, 0u);
    for (unsigned dut = 0; dut < 4; ++dut) EXPECT_EQ(CommandsOf(h, dut), c.commands) << dut;
}

// Both lists begin with reset, status, read. The one-byte-read device gets a further status and a
// second 00h; for the two-byte-read device the list ends at the first 00h, and no 30h follows
// because nothing is read.
INSTANTIATE_TEST_SUITE_P(
    Devices, ResetDieConfirm,
    ::testing::Values(ResetDieCase{"OneByteRead", Kind::Small16, {0xFF, 0x70, 0x00, 0x70, 0x00}},
                      ResetDieCase{"TwoByteRead", Kind::Small8, {0xFF, 0x70, 0x00}}),
    [](const auto& info) { return std::string(info.param.name); });

// ctrl_flags bit 0 resets the die before every program command; bit 3 leaves out the reset
// after each erased block and closes the erase with one device reset.
class ResetFlags : public StdNandObject, public ::testing::WithParamInterface<std::uint32_t> {};

TEST_P(ResetFlags, PutTheResetsWhereTheFlagsSay) {
    const std::uint32_t flags = GetParam();
    TestDevice dev(Kind::Small8);
    // Bit 2 is cleared before the flags under test are added, so the resets counted below come
    // from bits 0 and 3 or from the fixed sequence.
    dev.parms.ctrl_flags = (dev.parms.ctrl_flags & ~4u) | flags;  // bit 2 would reset too
    host::HarnessConfig cfg = dev.config(0x0008, 0, 4);
    cfg.setting("Bad block handling type", 0);
    host::Harness h(cfg);
    ASSERT_EQ(h.initialize().rc, 0u) << h.last();
    ASSERT_EQ(h.powerUp().rc, 0u) << h.last();

    h.trace().clear();
    h.trace().enable(true);
    ASSERT_EQ(h.program(1, 1).rc, 0u) << Describe(h);
    std::vector<std::uint32_t> cmds = CommandsOf(h, 2);
    std::size_t programs = 0;
    std::size_t resetFirst = 0;
    for (std::size_t i = 0; i < cmds.size(); ++i) {
        if (cmds[i] != 0x80) continue;
        ++programs;
        // Steps back over the status command to reach the last real command before this program.
        // Index 0 stops the walk, so the first command of the trace is handled too.
        std::size_t k = i;
        while (k > 0 && cmds[k - 1] == 0x70) --k;
        if (k > 0 && cmds[k - 1] == 0xFF) ++resetFirst;
    }
    // One block of 8 pages gives 8 program commands. With bit 0 set each one must have its reset,
    // so 8 are expected in front, otherwise none.
    EXPECT_EQ(programs, 8u);
    EXPECT_EQ(resetFirst, (flags & 1u) ? programs : 0u);

    // Tracing stays on; clearing the records separates the erase from the program traffic before
    // it.
    h.trace().clear();
    ASSERT_EQ(h.erase().rc, 0u) << Describe(h);
    h.trace().enable(false);
    cmds = CommandsOf(h, 2);
    std::size_t erased = 0;
    std::size_t resets = 0;
    for (std::uint32_t c : cmds) {
        if (c == 0x60) ++erased;
        // Resets ahead of the first erase command are left out, so the number can be compared with
        // the number of erased blocks.
        if (c == 0xFF && erased > 0) ++resets;
    }
    EXPECT_EQ(erased, 64u);
    // With flags 0 the 64 erased blocks bring 64 resets; with flags 8 or 9 a single one closes the
    // whole erase.
    EXPECT_EQ(resets, (flags & 8u) ? 1u : erased);
    ASSERT_GE(cmds.size(), 3u);
    // The reset is third from the end because a die reset on this device is followed by a status
    // command and a 00h, the same sequence the TwoByteRead row expects.
    EXPECT_EQ(cmds[cmds.size() - 3], 0xFFu);  // either way the erase ends with a reset
}

INSTANTIATE_TEST_SUITE_P(CtrlFlags, ResetFlags, ::testing::Values(0u, 1u, 8u, 9u),
                         [](const auto& info) { return "Flags" + std::to_string(info.param); });

// cmd_flags bit 8: each per-socket address cycle runs with external interrupts masked; command
// and data cycles are not masked (bit 4, the burst mask, stays clear).
class MaskedAddressCycles : public StdNandObject, public ::testing::WithParamInterface<bool> {};

// Pairs every recorded bus cycle with the interrupt-mask depth in force when it was sent, then
// counts masked and unmasked cycles by kind for one socket.
TEST_P(MaskedAddressCycles, OnlyTheAddressCyclesRunMaskedAndOnlyWithBit8) {
    const bool bit8 = GetParam();
    TestDevice dev(Kind::Small8);
    if (bit8) dev.parms.cmd_flags |= 1u << 8;
    host::HarnessConfig cfg = dev.config(0x0008, 0, 4);
    cfg.setting("Bad block handling type", 0);
    host::Harness h(cfg);
    ASSERT_EQ(h.initialize().rc, 0u) << h.last();
    ASSERT_EQ(h.powerUp().rc, 0u) << h.last();
    // Before each bus access: the interrupt-mask depth and how many cycles had been recorded,
    // so every cycle is paired with the depth of the access that delivered it.
    std::vector<std::pair<std::size_t, int>> depthFrom;
    h.trace().clear();
    h.trace().setLimit(0);
    h.trace().enable(true);
    h.trace().setBusHook([&](const sim::TraceRecord&) {
        // The record count at this moment is the index of the first cycle this access will record,
        // which is what ties the depth to the right records later.
        depthFrom.emplace_back(h.trace().records().size(), h.sim().bus().irqDepth());
    });
    ASSERT_EQ(h.program(2, 1).rc, 0u) << Describe(h);
    // The hook refers to the local vector and is taken out before the checks, so later bus traffic
    // adds nothing to it.
    h.trace().setBusHook({});
    h.trace().enable(false);

    std::map<sim::TraceKind, std::pair<int, int>> seen;  // kind: (masked, unmasked)
    const auto& recs = h.trace().records();
    // Both sequences are walked once in step: k moves past every entry that starts at or before
    // record i, and the last one passed gives the depth. With entries (0, 0), (4, 1) and (6, 0),
    // records 0 to 3 have depth 0, records 4 and 5 have depth 1, and those from 6 on have depth 0.
    std::size_t k = 0;
    int depth = 0;
    for (std::size_t i = 0; i < recs.size(); ++i) {
        while (k < depthFrom.size() && depthFrom[k].first <= i) depth = depthFrom[k++].second;
        // Other sockets are left out after the depth has been advanced, because the stored indexes
        // count the records of all sockets.
        if (recs[i].socket != 1) continue;
        auto& n = seen[recs[i].kind];
        (depth > 0 ? n.first : n.second)++;
    }
    const auto addr = seen[sim::TraceKind::Addr];
    // Without any address cycle the checks below would pass while proving nothing.
    ASSERT_GT(addr.first + addr.second, 0);
    EXPECT_EQ(addr.first > 0, bit8);
    EXPECT_EQ(addr.second, bit8 ? 0 : addr.first + addr.second);
    EXPECT_EQ(seen[sim::TraceKind::Cmd].first, 0);
    EXPECT_GT(seen[sim::TraceKind::Cmd].second, 0);
    EXPECT_EQ(seen[sim::TraceKind::DataIn].first, 0);
    // Each mask has to be undone: a depth left above 0 would keep interrupts off after the
    // operation.
    EXPECT_EQ(h.sim().bus().irqDepth(), 0);
    EXPECT_EQ(h.page(1, 2, 3), h.imagePage(2, 3));
}

INSTANTIATE_TEST_SUITE_P(CmdFlags, MaskedAddressCycles, ::testing::Bool(),
                         [](const auto& info) { return info.param ? "Bit8" : "NoBit8"; });

// die_start_offset: the standard program and the erase ask the host about block + offset, the
// engine's program loop about the block itself.
struct OffsetCase {
    const char* name;
    std::uint16_t fpga;
    std::uint8_t revision;
    BLOCK_LIST_E list;
    std::uint32_t hostBlockOff;  // host block switched off in the list
    // 99 lies outside the four blocks looked at, so it stands for no block being passed over.
    std::uint32_t leftOut;       // device block that the operation passes over
};

class DieStartOffset : public StdNandObject, public ::testing::WithParamInterface<OffsetCase> {};

// Switches one block off in a host list and looks at which device block the operation passes over.
// That shows whether the offset was added before the host was asked.
TEST_P(DieStartOffset, HostListsAreAskedWithTheOffsetWhereTheyShouldBe) {
    const OffsetCase& c = GetParam();
    TestDevice dev(Kind::Small8);
    dev.params.die_start_offset = 40;
    host::HarnessConfig cfg = dev.config(c.fpga, c.revision, 4);
    cfg.setting("Bad block handling type", 0);
    host::Harness h(cfg);
    ASSERT_EQ(h.initialize().rc, 0u) << h.last();
    ASSERT_EQ(h.powerUp().rc, 0u) << h.last();
    // The erase needs programmed blocks, otherwise a block that was passed over would look the
    // same as an erased one.
    if (c.list == BLOCK_LIST_ERASE) {
        ASSERT_EQ(h.program(0, 4).rc, 0u) << Describe(h);
    }
    // Set after the preparing program, so that it affects just the operation under test.
    h.host().BlockEnableSet(c.list, c.hostBlockOff, false);
    if (c.list == BLOCK_LIST_ERASE) {
        ASSERT_EQ(h.erase().rc, 0u) << Describe(h);
        for (std::uint32_t b = 0; b < 4; ++b)
            EXPECT_EQ(h.blockErased(0, b), b != c.leftOut) << b;
    } else {
        ASSERT_EQ(h.program(0, 4).rc, 0u) << Describe(h);
        for (std::uint32_t b = 0; b < 4; ++b) {
            // The device starts out erased, so a block left out by the program still reads as
            // erased.
            if (b == c.leftOut) {
                EXPECT_TRUE(h.blockErased(0, b)) << b;
            } else {
                EXPECT_EQ(h.page(0, b, 5), h.imagePage(b, 5)) << b;
            }
        }
    }
    // A block the host switched off is passed over quietly; it must not appear as a device
    // failure.
    EXPECT_TRUE(h.failReports().empty()) << Describe(h);
}

// The rows come in pairs with the offset of 40. The standard program asks about 42 for device
// block 2 (2 + 40), so switching off host block 42 leaves block 2 out and switching off 2 changes
// nothing. The engine program behaves the other way round, and the erase asks with the offset: 41
// stands for block 1.
INSTANTIATE_TEST_SUITE_P(
    Rows, DieStartOffset,
    ::testing::Values(OffsetCase{"StandardProgram", 0x0008, 0, BLOCK_LIST_PROGRAM, 42, 2},
                      OffsetCase{"StandardProgramIgnoresTheBareNumber", 0x0008, 0,
                                 BLOCK_LIST_PROGRAM, 2, 99},
                      OffsetCase{"EngineProgram", 0xF116, 6, BLOCK_LIST_PROGRAM, 2, 2},
                      OffsetCase{"EngineProgramIgnoresTheOffset", 0xF116, 6, BLOCK_LIST_PROGRAM,
                                 42, 99},
                      OffsetCase{"Erase", 0x0008, 0, BLOCK_LIST_ERASE, 41, 1},
                      OffsetCase{"EraseIgnoresTheBareNumber", 0x0008, 0, BLOCK_LIST_ERASE, 1, 99}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(StdNandObject, AnAddressStyleAbove7IsRefusedWithTheEngine) {
    TestDevice dev(Kind::Small8);
    dev.params.ale_style = 8;
    host::HarnessConfig cfg = dev.config(0xF116, 6, 4);
    // The simulated device keeps a valid style, so the 8 is seen by the algorithm alone and the
    // refusal cannot stem from the bench.
    cfg.sim.device.aleStyle = 5;
    cfg.setting("Bad block handling type", 0);
    host::Harness h(cfg);
    const host::OpResult r = h.initialize();
    ASSERT_TRUE(r.threw);
    EXPECT_EQ(r.thrown.code, 552u);
    EXPECT_EQ(r.thrown.msg, "m_AleStyle invalid");
}

// ---------------------------------------------------------------------------------------------
// Busy time-outs and dies

TEST_F(StdNandObject, AReadTimeOutIsReportedForItsSocketAloneAndTheOthersGoOn) {
    TestDevice dev(Kind::Small8);
    host::HarnessConfig cfg = dev.config(0x0008, 0, 4);
    cfg.setting("Bad block handling type", 0);
    host::Harness h(cfg);
    ASSERT_EQ(h.initialize().rc, 0u);
    ASSERT_EQ(h.powerUp().rc, 0u);
    ASSERT_EQ(h.program(0, 2).rc, 0u) << h.last();
    // Armed after the program, so the blocks hold good data and the read of DUT 2 is the one thing
    // that goes wrong.
    h.sim().faults().stuckBusy(sim::Loc{2}, sim::OpKind::Read);
    // A time-out in one socket is not a failure of the operation: the call still returns 0 and the
    // socket is named in the fail report.
    EXPECT_EQ(h.verify(0, 2).rc, 0u) << h.last();
    ASSERT_EQ(h.failReports().size(), 1u);
    const host::FailReport& r = h.failReports()[0];
    EXPECT_EQ(r.op, AlgorithmTypes::READ);
    // One bit per socket: DUT 2 is 1 << 2 = 0x04. Another bit set here would blame a socket that
    // answered.
    EXPECT_EQ(r.mask, 0x04);
    EXPECT_EQ(r.address, 0u);  // block 0, page 0
    EXPECT_EQ(r.value, 0u);
    for (unsigned dut : {0u, 1u, 3u}) EXPECT_EQ(h.page(dut, 1, 7), h.imagePage(1, 7));
}

TEST_F(StdNandObject, TwoDiesProgramDieRelativeBlocksAndCheckEachDiesId) {
    TestDevice dev(Kind::TwoDie16);
    // The image covers all 64 blocks of both dies, so image and device block numbers agree and
    // blocks 30 to 33 can be compared directly.
    host::HarnessConfig cfg = dev.config(0xF116, 6, 64);
    cfg.setting("Bad block handling type", 0);
    cfg.sim.faults.factoryBadBlock(3, 5, {}, 1);  // DUT 3, die 1, die block 5 = block 37
    host::Harness h(cfg);
    ASSERT_EQ(h.initialize().rc, 0u) << h.last();
    ASSERT_EQ(h.powerUp().rc, 0u) << h.last();
    // The table has one entry per device block, counted across the dies, with one bit per socket.
    // Block 5 of die 1 is 32 + 5 = 37, and DUT 3 sets bit 3, hence 0x8.
    for (std::uint32_t b = 0; b < 64; ++b)
        EXPECT_EQ(AsStdNand(h)->PrimaryBadBlockInfo()[b], b == 37 ? 0x8 : 0x0) << b;
    EXPECT_EQ(h.idCheck().rc, 1u);
    ASSERT_EQ(h.program(30, 4).rc, 0u) << h.last();
    EXPECT_EQ(h.verify(30, 4).rc, 0u) << h.last();
    // The last argument of page is the die and the block is counted within it. Block 0 of die 0
    // must stay erased: data there would mean that block 32 was written to the wrong die.
    for (unsigned dut = 0; dut < 4; ++dut) {
        EXPECT_EQ(h.page(dut, 31, 5, 0), h.imagePage(31, 5));
        EXPECT_EQ(h.page(dut, 0, 5, 1), h.imagePage(32, 5));  // die 1, die-relative block 0
        EXPECT_EQ(h.page(dut, 1, 7, 1), h.imagePage(33, 7));
        EXPECT_TRUE(h.blockErased(dut, 0, 0));
    }
    EXPECT_TRUE(h.failReports().empty());
    // The read returns the data of a single device, so one socket has to be chosen first.
    h.host().config().singleDut = 2;
    ASSERT_EQ(h.read(30, 4).rc, 0u) << h.last();
    // A block is (1024 + 32) * 2 * 8 = 16896 bytes, so the data expected is 67584 bytes starting
    // at 30 * 16896 = 506880.
    EXPECT_TRUE(h.readBack() ==
                h.config().image.bytes(30ull * dev.blockBytes(), 4 * dev.blockBytes()));

    h.sim().faults().badId(1, 1, 0x00, 1);  // DUT 1, device ID of die 1
    // The return value is the same 1 as in the good check above. The wrong ID shows up in the fail
    // report alone, so a caller has to look there.
    EXPECT_EQ(h.idCheck().rc, 1u);
    ASSERT_EQ(h.failReports().size(), 1u);
    EXPECT_EQ(h.failReports()[0].op, AlgorithmTypes::IDCHECK);
    EXPECT_EQ(h.failReports()[0].mask, 0x02);
    EXPECT_EQ(h.failReports()[0].address, 1u);
    EXPECT_EQ(h.failReports()[0].value, 0xB2);
}

}  // namespace
}  // namespace stdnand_test
