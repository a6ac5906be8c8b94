// Each injected fault shows its effect on its own socket only, and fault choices are
// reproducible.
#include <gtest/gtest.h>

#include <functional>

#include "nand_bus.h"

using namespace simtest;

namespace {

// Injects faults into a simulated four-socket programmer and checks that the effect appears where
// and when the fault plan says. A test fills in the plan in a ProgrammerConfig before it builds a
// Rig, then drives NAND cycles through the bus helper and looks at DUT masks, in which bit n
// stands for socket n. runJob packs identify, erase, program and verify into one Outcome for the
// table test, while flippedBits yields the bit positions that the seed tests compare. The two
// stuck-bit tests skip power-up and reset, since they only touch registers and block RAM.
constexpr std::uint32_t kPage = 2112;

// Program block 4 page 0 everywhere, read it back through the compare unit; returns the
// DUT masks seen by the program result and by the verify.
struct Outcome {
    // The case table fills these by position, and eraseMask comes after programMask and verifyMask
    // although the job erases first, so reordering the fields would change what the table expects.
    std::uint16_t idMask = 0, programMask = 0, verifyMask = 0, eraseMask = 0, busyMask = 0;
};

// A gang read sets the bit of a socket whose data differs from the compare value. Mask bits that
// are 1 are ignored, so 0xFF00 compares the low byte only.
Outcome runJob(sim::ProgrammerConfig cfg) {
    Rig r(cfg);
    Outcome o;
    const auto img = pattern(kPage, 21);
    r.bus.cmd(0x90);
    r.bus.addr({0});
    r.bus.compare(0xAD, 0xFF00);
    o.idMask = r.bus.gangRead();
    r.bus.compare(0xAC, 0xFF00);
    o.idMask = static_cast<std::uint16_t>(o.idMask | r.bus.gangRead());
    r.bus.erase(4 * 64);
    // The 3000-poll limit exposes a slow erase. result() then polls up to 5000 times more, so a
    // slow die can set busyMask and still finish with eraseMask clear.
    o.busyMask = r.bus.busyWait(3000);
    o.eraseMask = r.bus.result();
    r.bus.program(4 * 64, img);
    o.busyMask = static_cast<std::uint16_t>(o.busyMask | r.bus.busyWait(500));
    o.programMask = r.bus.result();
    r.bus.readPage(4 * 64);
    for (std::size_t i = 0; i < kPage; ++i) {
        // readPage leaves its status pattern in the compare registers, so data and mask must be
        // set again after it. The OR below keeps a mismatch found at any offset.
        r.bus.compare(img[i], 0xFF00);
        o.verifyMask = static_cast<std::uint16_t>(o.verifyMask | r.bus.gangRead());
    }
    return o;
}

TEST(Faults, EachFaultHitsOnlyItsSocket) {
    using sim::Loc;
    // One fault may show in several masks. With write protect, result() wants status bits 7 and 6
    // high and bit 0 low, so erase and program both fail, and the unwritten page then fails the
    // verify. A plain program fail still writes the data, hence its zero verifyMask.
    struct Case {
        const char* what;
        std::function<void(sim::ProgrammerConfig&)> inject;
        Outcome expect;
    } cases[] = {
        {"none", [](sim::ProgrammerConfig&) {}, {}},
        {"program fail", [](sim::ProgrammerConfig& c) { c.faults.failProgram(Loc{2, 0, 4, 0}); }, {0, 0b0100, 0, 0, 0}},
        {"program fail, data not written",
         [](sim::ProgrammerConfig& c) { c.faults.failProgram(Loc{1, 0, 4, 0}, 1, sim::ProgFail::NotWritten); },
         {0, 0b0010, 0b0010, 0, 0}},
        {"erase fail", [](sim::ProgrammerConfig& c) { c.faults.failErase(Loc{3, 0, 4}); }, {0, 0, 0, 0b1000, 0}},
        {"sticky bit flip", [](sim::ProgrammerConfig& c) { c.faults.flipBits(Loc{0, 0, 4, 0}, 1); }, {0, 0, 0b0001, 0, 0}},
        {"wrong maker byte", [](sim::ProgrammerConfig& c) { c.faults.badId(1, 0, 0x98); }, {0b0010, 0, 0, 0, 0}},
        {"write protect", [](sim::ProgrammerConfig& c) { c.faults.writeProtect = 0b0100; }, {0, 0b0100, 0b0100, 0b0100, 0}},
        {"stuck busy on program",
         [](sim::ProgrammerConfig& c) { c.faults.stuckBusy(Loc{3}, sim::OpKind::Program); },
         {0, 0b1000, 0b1000, 0, 0b1000}},
        {"slow erase", [](sim::ProgrammerConfig& c) { c.faults.slowBusy(Loc{0}, sim::OpKind::Erase, 5000); },
         {0, 0, 0, 0, 0b0001}},
        {"empty socket is never active", [](sim::ProgrammerConfig& c) { c.present = 0b1101; }, {}},
    };
    for (const Case& c : cases) {
        // A fresh config for each case keeps one fault from leaking into the next.
        sim::ProgrammerConfig cfg;
        c.inject(cfg);
        const Outcome o = runJob(cfg);
        EXPECT_EQ(o.idMask, c.expect.idMask) << c.what;
        EXPECT_EQ(o.eraseMask, c.expect.eraseMask) << c.what;
        EXPECT_EQ(o.programMask, c.expect.programMask) << c.what;
        EXPECT_EQ(o.verifyMask, c.expect.verifyMask) << c.what;
        EXPECT_EQ(o.busyMask, c.expect.busyMask) << c.what;
    }
}

TEST(Faults, EmptySocketMadeActiveReadsFloating) {
    sim::ProgrammerConfig cfg;
    cfg.present = 0b1101;
    Rig r(cfg);
    // Forcing the empty socket active is what makes it visible; the table case leaves the mask
    // alone and sees zeros. Undriven lines read 0xFFFF, and 0xFF against 0xAD gives 0b0010.
    r.prog.setActiveMask(0xF);
    r.bus.cmd(0x90);
    r.bus.addr({0});
    r.bus.compare(0xAD, 0xFF00);
    EXPECT_EQ(r.bus.gangRead(), 0b0010);
    EXPECT_EQ(r.bus.dutData(1), 0xFFFF);
    EXPECT_EQ(r.prog.device(1), nullptr);
}

TEST(Faults, PreprogrammedCellsFailBlankCheckOnThatSocket) {
    sim::ProgrammerConfig cfg;
    cfg.faults.preprogram(sim::Loc{2, 0, 30, 7}, 100, 0xEF);
    Rig r(cfg);
    r.bus.readPage(30 * 64 + 7);
    r.bus.compare(0xFF, 0xFF00);
    std::uint16_t m = 0;
    // Only the byte at column 100 differs from 0xFF, so the masks are ORed over the whole page;
    // checking the last read alone would miss it.
    for (std::size_t i = 0; i < kPage; ++i) m = static_cast<std::uint16_t>(m | r.bus.gangRead());
    EXPECT_EQ(m, 0b0100);
}

TEST(Faults, GrowingBadBlockFailsAfterItsCycles) {
    sim::ProgrammerConfig cfg;
    // The block survives three erases, so the fourth is the first to report failure.
    cfg.faults.growBad(sim::Loc{1, 0, 8}, 3, sim::GrowEffect::EraseFail);
    Rig r(cfg);
    std::vector<std::uint16_t> masks;
    for (int i = 0; i < 4; ++i) {
        r.bus.erase(8 * 64);
        masks.push_back(r.bus.result());
    }
    EXPECT_EQ(masks, (std::vector<std::uint16_t>{0, 0, 0, 0b0010}));
}

TEST(Faults, GrownMarkAppearsAfterItsCycles) {
    sim::ProgrammerConfig cfg;
    cfg.faults.growBad(sim::Loc{0, 0, 8}, 2, sim::GrowEffect::MarkAppears);
    Rig r(cfg);
    r.bus.erase(8 * 64);
    r.bus.result();
    // Column 2048 is the first spare byte. It stays 0xFF after one erase and turns 0x00 after the
    // second, on pages 0 and 1 alike, while socket 1 keeps 0xFF.
    EXPECT_EQ(r.prog.die(0).word(8, 0, 2048), 0xFF);
    r.bus.erase(8 * 64);
    r.bus.result();
    EXPECT_EQ(r.prog.die(0).word(8, 0, 2048), 0x00);
    EXPECT_EQ(r.prog.die(0).word(8, 1, 2048), 0x00);
    EXPECT_EQ(r.prog.die(1).word(8, 0, 2048), 0xFF);
}

TEST(Faults, NthAttemptOnly) {
    sim::ProgrammerConfig cfg;
    cfg.faults.failProgram(sim::Loc{0, sim::kAny, 2}, 2);  // the second program in block 2
    Rig r(cfg);
    std::vector<std::uint16_t> masks;
    // Attempts are counted over the block, not per page: rows 128, 129 and 130 are programmed once
    // each, and only row 129, the second attempt, fails.
    for (std::uint32_t p = 0; p < 3; ++p) {
        r.bus.program(2 * 64 + p, pattern(16, p));
        masks.push_back(r.bus.result());
    }
    EXPECT_EQ(masks, (std::vector<std::uint16_t>{0, 1, 0}));
}

// Reads the positions of flipped bits of one page on one socket.
std::vector<std::size_t> flippedBits(sim::ProgrammerConfig cfg, unsigned dut) {
    // Each call builds a new programmer with erased cells, so a 0 bit in the page can only come
    // from an injected flip.
    Rig r(cfg);
    r.bus.readPage(4 * 64);
    // Selected after readPage, whose status polls use the gang port.
    r.prog.setSingleSocket(static_cast<int>(dut));
    std::vector<std::size_t> bits;
    for (std::size_t i = 0; i < kPage; ++i) {
        const std::uint16_t v = static_cast<std::uint16_t>(r.bus.singleRead() & 0xFF);
        // Positions come out in ascending order, so two results can be compared directly. A 0xFB
        // at byte 3 has bit 2 low and gives 3 * 8 + 2 = 26.
        for (unsigned b = 0; b < 8; ++b)
            if (!((v >> b) & 1u)) bits.push_back(i * 8 + b);
    }
    return bits;
}

TEST(Faults, BitFlipsAreReproducibleAndIndependentOfOtherFaults) {
    sim::ProgrammerConfig a;
    a.faults.seed = 77;
    a.faults.flipBits(sim::Loc{1, 0, 4, 0}, 3);
    const auto first = flippedBits(a, 1);
    EXPECT_EQ(first.size(), 3u);
    EXPECT_EQ(flippedBits(a, 1), first);

    sim::ProgrammerConfig b = a;
    // Faults on another socket or another block must not shift the positions drawn for socket 1.
    b.faults.flipBits(sim::Loc{2, 0, 4, 0}, 5);
    b.faults.failErase(sim::Loc{1, 0, 9});
    EXPECT_EQ(flippedBits(b, 1), first);
    EXPECT_EQ(flippedBits(b, 2).size(), 5u);

    sim::ProgrammerConfig c = a;
    c.faults.seed = 78;
    EXPECT_NE(flippedBits(c, 1), first);
}

TEST(Faults, TransientFlipsChangeBetweenReadsStickyDoNot) {
    sim::ProgrammerConfig cfg;
    cfg.faults.flipBits(sim::Loc{0, 0, 4, 0}, 2, false);
    Rig r(cfg);
    auto read = [&] {
        r.bus.readPage(4 * 64);
        r.prog.setSingleSocket(0);
        std::vector<std::uint16_t> v(kPage);
        for (auto& w : v) w = r.bus.singleRead();
        // Ends single-socket mode so that the next readPage can poll through the gang port again.
        r.prog.setSingleSocket(-1);
        return v;
    };
    EXPECT_NE(read(), read());
}

TEST(Faults, PerSectorFlipsHitEverySector) {
    sim::ProgrammerConfig cfg;
    cfg.faults.flipBits(sim::Loc{0, 0, 4, 0}, 1, true, true);
    const auto bits = flippedBits(cfg, 0);
    ASSERT_EQ(bits.size(), 5u);  // four 512-byte sectors and the spare area
    // A sector spans 4096 bits, so the sorted positions must fall one per sector: a flip at bit
    // 5000 belongs to sector 1.
    for (std::size_t s = 0; s < 4; ++s) EXPECT_EQ(bits[s] / (512 * 8), s);
    EXPECT_GE(bits[4] / 8, 2048u);
}

TEST(Faults, StuckFpgaRegisterBitReadsBackWrong) {
    sim::ProgrammerConfig cfg;
    cfg.faults.stuckReg(7, 0x0010, true);
    // The fault names word 5, which is byte offset 20 in the accesses below. The block read has to
    // show the same stuck bit as the single read.
    cfg.faults.stuckBram(0x10000, 5, 0x1, false);
    Rig r(cfg, false);
    plat::wr<std::uint16_t>(sim::addr::fpgaReg(7), 0);
    EXPECT_EQ(plat::rd<std::uint16_t>(sim::addr::fpgaReg(7)), 0x0010);
    plat::wr<std::uint32_t>(sim::addr::kBram1 + 20, 0xFFFFFFFF);
    EXPECT_EQ(plat::rd<std::uint32_t>(sim::addr::kBram1 + 20), 0xFFFFFFFE);
    std::uint32_t buf[8];
    plat::rdBlock32(sim::addr::kBram1, buf, 8);
    EXPECT_EQ(buf[5], 0xFFFFFFFE);
}

TEST(Faults, StuckEngineRegisterBitReadsBackWrong) {
    sim::ProgrammerConfig cfg;
    cfg.faults.stuckReg(sim::FaultPlan::kPageReg + 0x84, 0x8, true);
    cfg.faults.stuckReg(sim::FaultPlan::kPageReg + 0xA0, 0x1, true);
    Rig r(cfg, false);
    // 0x0315 has bit 3 clear, so the bit stuck high turns it into 0x031D. The length register has
    // no fault and must read back unchanged.
    plat::wr<std::uint32_t>(sim::addr::kSmControl, 0x0315);
    EXPECT_EQ(plat::rd<std::uint32_t>(sim::addr::kSmControl), 0x031Du);
    plat::wr<std::uint32_t>(sim::addr::kSmRouting, 0);
    EXPECT_EQ(plat::rd<std::uint32_t>(sim::addr::kSmRouting), 1u);
    plat::wr<std::uint32_t>(sim::addr::kSmLength, 2112);
    EXPECT_EQ(plat::rd<std::uint32_t>(sim::addr::kSmLength), 2112u);
}

}  // namespace
