// State-machine engine: program and compare on all active sockets, results, bit counts and
// records, self-clearing start bits, reset and DUT time-outs.
#include <gtest/gtest.h>

#include <cstring>

#include "nand_bus.h"

using namespace simtest;

namespace {

// Operates the FPGA's state-machine engine through its registers and checks the dies, the result
// registers and the time used. The Engine helper loads control, length, data mask, page buffer and
// address set, and only then sets a start bit: 0x100 programs, 0x200 compares. In the status byte
// bit 0 means busy and bits 4 to 7 flag DUT 0 to 3 for a time-out or failed program. Compare
// mismatches appear in kSmCompQ and bit counts in kSmBitErr. These results stay until clear()
// resets the engine.
constexpr std::uint32_t kPage = 2112;

// Holds no state of its own; everything lives in the simulated registers, so a new Rig must be set
// up again from the start.
struct Engine {
    void setup(std::uint32_t control = 0x0315, std::uint32_t length = kPage, std::uint32_t mask = 0xFF) {
        plat::wr<std::uint32_t>(sim::addr::kSmControl, control);
        plat::wr<std::uint32_t>(sim::addr::kSmLength, length);
        plat::wr<std::uint32_t>(sim::addr::kSmDataMask, mask);
    }
    // Address set: word k = cycle k for all sockets, DUT s in bits 8s..8s+7.
    void address(const std::uint32_t rows[4], bool second = false) {
        // Words 0 and 1 are the column cycles and stay 0. Words 2 to 4 are the row, low byte
        // first: row 705 (0x2C1) for DUT 1 puts 0xC1 in bits 8-15 of word 2 and 0x02 in the same
        // bits of word 3.
        std::uint32_t w[5] = {0, 0, 0, 0, 0};
        for (unsigned s = 0; s < 4; ++s)
            for (unsigned k = 0; k < 3; ++k) w[2 + k] |= ((rows[s] >> (8 * k)) & 0xFFu) << (8 * s);
        plat::wrBlock32(sim::addr::kAddrSets + (second ? 32 : 0), w, 5);
    }
    void fill(const std::vector<std::uint8_t>& page, std::uint32_t at = sim::addr::kBram1) {
        // The size is rounded up to whole 32-bit words; the vector starts as zeros, so a partial
        // last word is padded with 0.
        std::vector<std::uint32_t> words((page.size() + 3) / 4);
        std::memcpy(words.data(), page.data(), page.size());
        plat::wrBlock32(at, words.data(), words.size());
    }
    void start(std::uint32_t bit) {
        // Reading the register first keeps the bits already set while the start bit is added.
        plat::wr<std::uint32_t>(sim::addr::kSmCmd, plat::rd<std::uint32_t>(sim::addr::kSmCmd) | bit);
    }
    // Polls the status byte; returns it once 0 or after n reads.
    std::uint32_t wait(unsigned n = 1000000) {
        std::uint32_t s = 0;
        // Time-out bits do not clear by themselves, so after a failure the loop uses up all n
        // polls and the last status byte is returned.
        for (unsigned i = 0; i < n; ++i)
            if (((s = plat::rd<std::uint32_t>(sim::addr::kSmCmd)) & 0xFF) == 0) return 0;
        return s & 0xFF;
    }
    void clear() {
        // The reset bit is a level: it is raised to stop the engine and drop its results, then
        // released by writing 0. Left high, it would block the next start.
        plat::wr<std::uint32_t>(sim::addr::kSmCmd, plat::rd<std::uint32_t>(sim::addr::kSmCmd) | 0x10000);
        plat::wr<std::uint32_t>(sim::addr::kSmCmd, 0);
        plat::wr<std::uint32_t>(sim::addr::kSmLength, 0);
    }
};

std::vector<std::uint8_t> bytesOf(const std::vector<std::uint16_t>& w) {
    return std::vector<std::uint8_t>(w.begin(), w.end());
}

TEST(Engine, ProgramReachesEveryActiveSocketAtItsOwnRow) {
    Rig r;
    Engine e;
    const auto img = bytesOf(pattern(kPage, 31));
    e.setup();
    e.fill(img);
    // Four different blocks show that each die took its own byte lane of the address words, not a
    // common row.
    const std::uint32_t rows[4] = {64 * 10 + 1, 64 * 11 + 1, 64 * 12 + 1, 64 * 13 + 1};
    e.address(rows);
    const std::uint64_t t0 = r.prog.clock().ns();
    e.start(0x100);
    const std::uint32_t cmd = plat::rd<std::uint32_t>(sim::addr::kSmCmd);
    EXPECT_EQ(cmd & 0x700, 0u);  // start bits clear themselves
    EXPECT_EQ(cmd & 0x1, 1u);
    EXPECT_EQ(e.wait(), 0u);
    // One engine pass: 0x80, five address cycles, the page, 0x10 at 25 ns each, then tPROG.
    const std::uint64_t modelled = (1 + 5 + kPage + 1) * 25 + 200000;
    EXPECT_GE(r.prog.clock().ns() - t0, modelled);
    EXPECT_LE(r.prog.clock().ns() - t0, modelled + 1000);
    std::vector<std::uint8_t> page(kPage);
    for (unsigned s = 0; s < 4; ++s) {
        r.prog.die(s).readPage(10 + s, 1, page.data());
        EXPECT_EQ(page, img) << "dut " << s;
    }
    EXPECT_EQ(plat::rd<std::uint32_t>(sim::addr::kSmCompQ), 0u);
    EXPECT_TRUE(r.prog.checker().clean()) << r.violations();
}

TEST(Engine, CompareCountsBitErrorsPerSocketWithRecords) {
    struct Case {
        std::uint16_t version;
        std::uint8_t revision;
        bool records;
    } cases[] = {{0xF116, 6, true}, {0xF110, 6, false}};
    for (const Case& c : cases) {
        sim::ProgrammerConfig cfg;
        cfg.fpga = sim::FpgaConfig{c.version, c.revision};
        cfg.faults.flipBits(sim::Loc{1, 0, 3, 0}, 3);
        cfg.faults.flipBits(sim::Loc{3, 0, 3, 0}, 1);
        Rig r(cfg);
        Engine e;
        const auto img = bytesOf(pattern(kPage, 5));
        // The correct image is placed in the dies through the back door, so the bit errors found
        // can come only from the two flip faults.
        for (unsigned s = 0; s < 4; ++s) r.prog.die(s).programPage(3, 0, img.data());
        e.setup();
        plat::wr<std::uint16_t>(sim::addr::kCmpMask, 0xFF00);
        e.fill(img);
        const std::uint32_t rows[4] = {192, 192, 192, 192};
        e.address(rows);
        e.start(0x200);
        EXPECT_EQ(e.wait(), 0u);
        EXPECT_EQ(plat::rd<std::uint32_t>(sim::addr::kSmCompQ), 0b1010u);
        const std::uint32_t bits = plat::rd<std::uint32_t>(sim::addr::kSmBitErr);
        if (c.records) {
            // Versions with records use 8 bits per DUT in the count register: 3 errors for DUT 1
            // at bit 8 and 1 for DUT 3 at bit 24. The version without them packs 4 bits per DUT,
            // hence shifts 4 and 12.
            EXPECT_EQ(bits, (3u << 8) | (1u << 24));
            std::uint32_t rec[255];
            plat::rdBlock32(sim::addr::kRecords, rec, 255);
            unsigned sum1 = 0, sum3 = 0, n = 0;
            std::uint32_t last = 0;
            // The list ends at the first zero word. In a record the upper half must rise strictly
            // from one to the next, and the low four nibbles count the wrong bits of DUT 0 to 3.
            for (; n < 255 && rec[n]; ++n) {
                if (n) {
                    EXPECT_GT(rec[n] >> 16, last);
                }
                last = rec[n] >> 16;
                sum1 += (rec[n] >> 4) & 0xF;
                sum3 += (rec[n] >> 12) & 0xF;
                // These two nibbles belong to DUT 0 and DUT 2, which have no faults.
                EXPECT_EQ(rec[n] & 0x0F0F, 0u);
            }
            EXPECT_EQ(sum1, 3u);
            EXPECT_EQ(sum3, 1u);
        } else {
            EXPECT_EQ(bits, (3u << 4) | (1u << 12));
            EXPECT_EQ(r.prog.checker().clean(), true);
        }
        plat::rd<std::uint16_t>(sim::addr::kGangPort);  // the stray read the module makes before the next page
        e.clear();
        EXPECT_EQ(plat::rd<std::uint32_t>(sim::addr::kSmCmd), 0u);
        EXPECT_EQ(plat::rd<std::uint32_t>(sim::addr::kSmCompQ), 0u);
        EXPECT_EQ(plat::rd<std::uint32_t>(sim::addr::kSmBitErr), 0u);
        EXPECT_TRUE(r.prog.checker().clean()) << r.violations();
    }
}

TEST(Engine, CompareMaskedByDataMaskAndCompareMask) {
    sim::ProgrammerConfig cfg;
    cfg.faults.preprogram(sim::Loc{0, 0, 2, 0}, 10, 0xFE);  // bit 0 of word 10 programmed
    // The two masks work in opposite senses: a 1 in the data mask includes a bit, a 1 in the
    // compare mask excludes it. The only difference is bit 0 (0xFF against 0xFE), so either 0xFE
    // or 0x0001 hides it.
    struct Case {
        std::uint32_t dataMask;
        std::uint16_t cmpMask;
        std::uint32_t expect;
    } cases[] = {{0xFF, 0x0000, 1}, {0xFE, 0x0000, 0}, {0xFF, 0x0001, 0}};
    for (const Case& c : cases) {
        Rig r(cfg);
        Engine e;
        e.setup(0x0315, kPage, c.dataMask);
        plat::wr<std::uint16_t>(sim::addr::kCmpMask, c.cmpMask);
        e.fill(std::vector<std::uint8_t>(kPage, 0xFF));
        const std::uint32_t rows[4] = {128, 128, 128, 128};
        e.address(rows);
        e.start(0x200);
        e.wait();
        EXPECT_EQ(plat::rd<std::uint32_t>(sim::addr::kSmCompQ), c.expect) << std::hex << c.dataMask << " " << c.cmpMask;
    }
}

TEST(Engine, StuckDieTimesOutOnItsBitUntilReset) {
    sim::ProgrammerConfig cfg;
    cfg.faults.stuckBusy(sim::Loc{2}, sim::OpKind::Program);
    Rig r(cfg);
    Engine e;
    e.setup();
    e.fill(std::vector<std::uint8_t>(kPage, 0x11));
    const std::uint32_t rows[4] = {64, 64, 64, 64};
    e.address(rows);
    e.start(0x100);
    EXPECT_EQ(e.wait(100000), 0x40u);  // DUT 2 timed out, engine no longer busy
    EXPECT_EQ(e.wait(10), 0x40u);
    // A stuck die does not hold up the others: DUT 0 has its page stored.
    EXPECT_TRUE(r.prog.die(0).pageStored(1, 0));
    e.clear();
    EXPECT_EQ(plat::rd<std::uint32_t>(sim::addr::kSmCmd), 0u);
}

TEST(Engine, ProgramFailFoldedIntoTimeoutBits) {
    sim::ProgrammerConfig cfg;
    cfg.faults.failProgram(sim::Loc{1, 0, 1, 0});
    Rig r(cfg);
    Engine e;
    e.setup();
    e.fill(std::vector<std::uint8_t>(kPage, 0x22));
    const std::uint32_t rows[4] = {64, 64, 64, 64};
    e.address(rows);
    e.start(0x100);
    // DUT 1 sets bit 4 + 1 = 5, or 0x20, the same bit a time-out would set, so the status byte
    // alone does not tell the two apart.
    EXPECT_EQ(e.wait(1000000), 0x20u);
}

TEST(Engine, ResetAbortsAndBlocksStarts) {
    Rig r;
    Engine e;
    e.setup();
    e.fill(std::vector<std::uint8_t>(kPage, 0x33));
    const std::uint32_t rows[4] = {64, 64, 64, 64};
    e.address(rows);
    e.start(0x100);
    // Written straight after the start, while the program is still running, so this aborts it.
    plat::wr<std::uint32_t>(sim::addr::kSmCmd, 0x10000);
    EXPECT_EQ(plat::rd<std::uint32_t>(sim::addr::kSmCmd), 0x10000u);  // idle, reset level held
    // A start bit together with the held reset must be refused and recorded as an EngineStart
    // violation.
    plat::wr<std::uint32_t>(sim::addr::kSmCmd, 0x10200);
    ASSERT_FALSE(r.prog.checker().violations().empty());
    EXPECT_EQ(r.prog.checker().violations().back().rule, sim::Rule::EngineStart);
    plat::wr<std::uint32_t>(sim::addr::kSmCmd, 0);
    EXPECT_EQ(plat::rd<std::uint32_t>(sim::addr::kSmCmd), 0u);
}

TEST(Engine, SecondBufferAndAddressSetByRevision) {
    // The low part of the length, 0x840, is 2112 bytes. The top bits select the second buffer and
    // second address set, and both the bit pattern and the buffer's place depend on the revision.
    struct Case {
        std::uint8_t revision;
        std::uint32_t length;
        std::uint32_t buffer;
    } cases[] = {{6, 0x60000840, sim::addr::kBram2}, {3, 0x30000840, sim::addr::kBram1b}};
    for (const Case& c : cases) {
        sim::ProgrammerConfig cfg;
        cfg.fpga = sim::FpgaConfig{0xF110, c.revision};
        Rig r(cfg);
        Engine e;
        e.setup(0x0315, c.length);
        const auto img = bytesOf(pattern(kPage, 8));
        // Zeros go in before the image so that the image wins wherever the two ranges overlap. An
        // engine reading from the start of the first buffer would then program zeros and fail the
        // comparison.
        e.fill(std::vector<std::uint8_t>(0x2000, 0));
        e.fill(img, c.buffer);
        const std::uint32_t first[4] = {0, 0, 0, 0}, second[4] = {64 * 7, 64 * 7, 64 * 7, 64 * 7};
        e.address(first);
        e.address(second, true);
        e.start(0x100);
        EXPECT_EQ(e.wait(), 0u);
        std::vector<std::uint8_t> page(kPage);
        r.prog.die(0).readPage(7, 0, page.data());
        EXPECT_EQ(page, img) << "revision " << unsigned(c.revision);
        // The first address set points at row 0, so a page stored there would mean the engine used
        // the wrong set.
        EXPECT_FALSE(r.prog.die(0).pageStored(0, 0));
        EXPECT_TRUE(r.prog.checker().clean()) << r.violations();
    }
}

}  // namespace

namespace {

// Engine faults as the module's result checks see them.
TEST(Engine, InjectedEngineFaults) {
    // inject edits the fault plan and must run before the Rig is built from the configuration. The
    // expected values are those seen after clear(), where a healthy engine would show 0 in both.
    struct Case {
        const char* what;
        void (*inject)(sim::FaultPlan&);
        std::uint32_t statusAfterClear, qAfterClear;
    } cases[] = {
        {"never idle", [](sim::FaultPlan& f) { f.engineNeverIdle = true; }, 1, 0},
        {"Q above 0xFF", [](sim::FaultPlan& f) { f.engineQOverflow = true; }, 0, 0x100},
        {"results survive reset", [](sim::FaultPlan& f) { f.engineResultsSticky = true; }, 0, 0b1111},
    };
    for (const Case& c : cases) {
        sim::ProgrammerConfig cfg;
        c.inject(cfg.faults);
        Rig r(cfg);
        Engine e;
        e.setup();
        plat::wr<std::uint16_t>(sim::addr::kCmpMask, 0xFF00);
        // All four sockets mismatch because 0x00 is compared with erased 0xFF, which is the 0b1111
        // that the sticky case still shows after the reset.
        e.fill(std::vector<std::uint8_t>(kPage, 0x00));  // erased pages differ everywhere
        const std::uint32_t rows[4] = {64, 64, 64, 64};
        e.address(rows);
        e.start(0x200);
        e.wait(100000);
        e.clear();
        EXPECT_EQ(plat::rd<std::uint32_t>(sim::addr::kSmCmd) & 0xFF, c.statusAfterClear) << c.what;
        EXPECT_EQ(plat::rd<std::uint32_t>(sim::addr::kSmCompQ), c.qAfterClear) << c.what;
    }
}

}  // namespace
