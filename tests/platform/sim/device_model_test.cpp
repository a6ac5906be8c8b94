// Device behaviour a register-level driver relies on: status bits, the resume-after-status
// rule, AND programming, factory marks, address styles and the modelled time.
#include <gtest/gtest.h>

#include "nand_bus.h"

using namespace simtest;

namespace {

// Pins down how a die answers command sequences: status bits, the read path, programming, factory
// marks, address cycles and elapsed time. Most tests configure geometry or faults, build a Rig and
// send cycles over the bus, then compare the bus view with the die's contents read through the
// back door. Command 0x70 switches the output to status and 0x00 switches it back to data at the
// latched column, so the order of polls and reads matters. Configuration has to be complete before
// the Rig or Programmer is constructed from it.
constexpr std::uint32_t kPage = 2112;

TEST(Status, ReadyBitClearWhileBusyAndFailOnlyOnFaultySocket) {
    sim::ProgrammerConfig cfg;
    // The fault hits DUT 1 at block 3, page 2, the same page as row 3 * 64 + 2 programmed below.
    cfg.faults.failProgram(sim::Loc{1, sim::kAny, 3, 2});
    Rig r(cfg);
    r.bus.program(3 * 64 + 2, pattern(kPage, 4));
    // Right after the confirm every die is busy: ready bit (0x40) clear, WP# bit set.
    r.bus.compare(0x80, 0xFF00);
    r.bus.cmd(0x70);
    EXPECT_EQ(r.bus.gangRead(), 0);
    EXPECT_EQ(r.bus.dutData(0) & 0xFF, 0x80);
    // After the busy time DUT 1 reports 0xC1: bit 7 for not protected, 0x40 for ready and 0x01 for
    // the failed program. The others report 0xC0, so only bit 1 is set in the result.
    EXPECT_EQ(r.bus.result(), 0b0010);
    EXPECT_EQ(r.bus.dutData(1) & 0xFF, 0xC1);
    EXPECT_EQ(r.bus.dutData(0) & 0xFF, 0xC0);
}

TEST(Status, ConfiguredReadyBitPosition) {
    sim::ProgrammerConfig cfg;
    cfg.device.cmdFlags = 1 | (1u << 23) | (5u << 20);  // ready in bit 5
    // The start-up steps are done by hand here so that the reset can be polled with ready mask
    // 0x20 in place of the usual 0x40.
    Rig r(cfg, false);
    r.prog.powerUp();
    r.bus.ce(false);
    r.bus.cmd(0xFF);
    EXPECT_EQ(r.bus.busyWait(5000, 0x20), 0);
    // 0xA0 is bit 7 plus bit 5; bit 6 stays clear even though the die is ready.
    EXPECT_EQ(r.bus.dutData(0) & 0xFF, 0xA0);
}

TEST(Status, WriteProtectRefusesProgramAndShowsInBit7) {
    Rig r;
    r.prog.pinSet(12, false);
    r.bus.program(0, pattern(kPage, 5));
    // The status 0x40 below carries no fail bit. What separates it from a good 0xC0 is the missing
    // bit 7, and that is enough for result() to flag all four sockets.
    EXPECT_EQ(r.bus.result(), 0xF);
    EXPECT_EQ(r.bus.dutData(0) & 0xFF, 0x40);
    EXPECT_FALSE(r.prog.die(0).pageStored(0, 0));
}

TEST(ReadPath, DataOutputResumesAtLatchedColumnAfterStatus) {
    Rig r;
    auto img = pattern(kPage, 11);
    r.bus.program(7, img);
    ASSERT_EQ(r.bus.result(), 0);
    // Mark-style read at column 2048: 00 addr 30, status polls, 00 again, then data.
    r.bus.cmd(0x00);
    r.bus.fullAddr(2048, 7);
    r.bus.cmd(0x30);
    EXPECT_EQ(r.bus.busyWait(), 0);
    // The polls left the dies showing status. Command 0x00 without address cycles returns to data
    // and keeps column 2048, so the next reads give bytes 2048 and 2049.
    r.bus.cmd(0x00);
    r.bus.compare(img[2048], 0xFF00);
    EXPECT_EQ(r.bus.gangRead(), 0);
    r.bus.compare(img[2049], 0xFF00);
    EXPECT_EQ(r.bus.gangRead(), 0);
    // Status again mid-page, then 00 + 30 (confirm again): no busy, still at the column.
    r.bus.cmd(0x70);
    // A status read does not advance the column, which is why byte 2050 is still next after the
    // two commands below.
    r.bus.gangRead();
    r.bus.cmd(0x00);
    r.bus.cmd(0x30);
    r.bus.compare(img[2050], 0xFF00);
    EXPECT_EQ(r.bus.gangRead(), 0);
    EXPECT_TRUE(r.prog.checker().clean()) << r.violations();
}

TEST(ReadPath, OneByteDeviceShowsStatusAgainAfterReturningToData) {
    sim::ProgrammerConfig cfg;
    cfg.device.cmdFlags = 0;  // one-byte read: data follows the address
    Rig r(cfg);
    // Only DUT 0 holds 0x3C; the other dies are erased and mismatch, so the gang results are
    // reduced to bit 0.
    r.prog.die(0).programPage(0, 0, std::vector<std::uint8_t>(2112, 0x3C).data());
    r.bus.cmd(0x00);
    r.bus.fullAddr(0, 0);
    EXPECT_EQ(r.bus.busyWait(), 0);
    r.bus.cmd(0x00);  // back to data output (the reset's confirm-again)
    r.bus.compare(0x3C, 0xFF00);
    EXPECT_EQ(r.bus.gangRead() & 1, 0);
    EXPECT_EQ(r.bus.busyWait(), 0);  // status polls read status, not array data
    EXPECT_EQ(r.bus.dutData(0) & 0xFF, 0xC0);
    r.bus.cmd(0x00);
    r.bus.compare(0x3C, 0xFF00);
    EXPECT_EQ(r.bus.gangRead() & 1, 0);  // and data resumes at the column
    // Two data reads have moved the column to 2; the status polls between them did not count.
    EXPECT_EQ(r.prog.die(0).column(), 2u);
    EXPECT_TRUE(r.prog.checker().clean()) << r.violations();
}

TEST(BackDoor, OutsideTheDeviceThrows) {
    sim::ProgrammerConfig cfg;
    cfg.device.pagesPerBlock = 1;  // the default mark pages 0 and 1: page 1 does not exist
    cfg.faults.factoryBadBlock(0, 3);
    // Construction has to succeed although one of the default mark pages lies outside a one-page
    // block; the mark on page 0 is still written.
    sim::Programmer p(cfg);
    EXPECT_EQ(p.die(0).word(3, 0, 2048), 0x00);
    std::vector<std::uint8_t> buf(2112);
    // Each throwing call is one past the end in a single coordinate: page 1 of 1, block 4096, and
    // column 2112 in a page of 2112 words.
    EXPECT_THROW(p.die(0).readPage(3, 1, buf.data()), std::out_of_range);
    EXPECT_THROW(p.die(0).readPage(4096, 0, buf.data()), std::out_of_range);
    EXPECT_THROW(p.die(0).andWord(0, 0, 2112, 0), std::out_of_range);
}

TEST(ReadPath, PendingReadAbandonedByNextCommand) {
    Rig r;
    r.bus.cmd(0x00);
    r.bus.fullAddr(0, 0);  // no 0x30: left pending
    // The reset drops the read that was waiting for its confirm, and this must neither hang the
    // poll nor count as a protocol violation.
    r.bus.cmd(0xFF);
    EXPECT_EQ(r.bus.busyWait(), 0);
    EXPECT_TRUE(r.prog.checker().clean()) << r.violations();
}

TEST(Programming, BitsOnlyGoFromOneToZero) {
    Rig r;
    // The second program without an erase is intended here, so the rule against it is switched off
    // to keep it from being reported.
    r.prog.checker().enable(sim::Rule::ProgramTwice, false);
    r.bus.program(0, {0xF0, 0x0F, 0xFF});
    r.bus.result();
    r.bus.program(0, {0x3C, 0xFF, 0x00});
    r.bus.result();
    // The stored value is the AND of both passes: 0xF0 & 0x3C = 0x30, and in the next word 0x0F &
    // 0xFF = 0x0F.
    EXPECT_EQ(r.prog.die(0).word(0, 0, 0), 0x30);
    EXPECT_EQ(r.prog.die(0).word(0, 0, 1), 0x0F);
    EXPECT_EQ(r.prog.die(0).word(0, 0, 2), 0x00);
    EXPECT_EQ(r.prog.die(0).word(0, 0, 3), 0xFF);  // words not sent stay erased
}

// Factory marks where the module looks for them, per device convention.
TEST(FactoryMarks, MarkSitsAtTheDevicesColumnAndPages) {
    // The expected column is the main size plus an offset in the spare area: 2048 + 5 = 2053 for
    // the 8-bit default, 1024 + 2 = 1026 for 16-bit byte marking.
    struct Case {
        const char* what;
        unsigned width;
        std::uint32_t bbmarkPos, layoutFlags;
        bool byteMark;
        std::uint32_t column;
        std::vector<std::uint32_t> pages;
    } cases[] = {
        {"reference: spare column 0, pages 0 and 1", 8, 0x8000, 0x2040, false, 2048, {0, 1}},
        {"8-bit default offset 5", 8, 0, 0, false, 2053, {0, 1}},
        {"16-bit default offset 0", 16, 0, 0, false, 1024, {0, 1}},
        {"16-bit byte marking offset 2", 16, 0, 0, true, 1026, {0, 1}},
        {"last two pages", 8, 0x8001, 0x30, false, 2049, {62, 63}},
        {"page 0 only", 8, 0x8000, 0x40, false, 2048, {0}},
    };
    for (const Case& c : cases) {
        sim::ProgrammerConfig cfg;
        cfg.device.dataWidth = c.width;
        // A 16-bit page has half as many words: 1024 + 32 words are the same 2112 bytes as the
        // 8-bit page.
        if (c.width == 16) {
            cfg.device.mainWords = 1024;
            cfg.device.spareWords = 32;
        }
        cfg.device.bbmarkPos = c.bbmarkPos;
        cfg.device.layoutFlags = c.layoutFlags;
        cfg.device.markByteOnWordBus = c.byteMark;
        cfg.faults.factoryBadBlock(2, 100);
        sim::Programmer p(cfg);
        // All 64 pages are examined, so a mark written to an extra page fails just like a missing
        // one.
        for (std::uint32_t pg = 0; pg < 64; ++pg) {
            const bool mark = std::find(c.pages.begin(), c.pages.end(), pg) != c.pages.end();
            EXPECT_EQ(p.die(2).word(100, pg, c.column), mark ? 0 : cfg.device.goodMark()) << c.what << " page " << pg;
        }
        EXPECT_EQ(p.die(1).word(100, c.pages[0], c.column), cfg.device.goodMark()) << c.what;
        EXPECT_TRUE(p.die(2).factoryBad(100));
    }
}

TEST(FactoryMarks, MarkReadThroughTheCompareUnitFindsTheBadSocket) {
    sim::ProgrammerConfig cfg;
    cfg.faults.factoryBadBlock(1, 12);
    Rig r(cfg);
    for (std::uint32_t pg : {0u, 1u}) {
        r.bus.cmd(0x00);
        r.bus.fullAddr(2048, 12 * 64 + pg);
        r.bus.cmd(0x30);
        r.bus.busyWait();
        r.bus.cmd(0x00);
        r.bus.compare(0xFFFF, 0xFF00);
        // The low byte of the mark is 0 on DUT 1 and 0xFF on the good dies, so against 0xFFFF only
        // bit 1 is set.
        EXPECT_EQ(r.bus.gangRead(), 0b0010) << pg;
    }
    // Erasing a factory-bad block is allowed and leaves a note.
    r.prog.trace().enable(false);
    // The erase really wipes the mark, which then reads 0xFF. The note about it has to appear even
    // though tracing is off.
    r.bus.erase(12 * 64);
    EXPECT_EQ(r.bus.result(), 0);
    EXPECT_EQ(r.prog.die(1).word(12, 0, 2048), 0xFF);
    ASSERT_FALSE(r.prog.trace().notes().empty());
    EXPECT_NE(r.prog.trace().notes().back().find("factory-bad block 12"), std::string::npos);
    EXPECT_TRUE(r.prog.checker().clean()) << r.violations();
}

// Address cycles per ale_style: the die takes column and row from the right cycles.
TEST(AddressStyles, EachStyleLatchesColumnAndRow) {
    // Small pages of 512 words go with 32 pages a block and one-byte reads, large ones with 64
    // pages and a read confirm; the loop derives both from mainWords.
    struct Case {
        unsigned style;
        std::uint32_t mainWords, spareWords, blocks;
    } cases[] = {{0, 512, 16, 1024}, {1, 512, 16, 4096}, {2, 2048, 64, 1024}, {4, 2048, 64, 1024},
                 {3, 2048, 64, 4096}, {5, 2048, 64, 4096}, {6, 2048, 64, 4096}, {7, 2048, 64, 4096}};
    for (const Case& c : cases) {
        sim::ProgrammerConfig cfg;
        cfg.device.aleStyle = c.style;
        cfg.device.mainWords = c.mainWords;
        cfg.device.spareWords = c.spareWords;
        cfg.device.blocks = c.blocks;
        cfg.device.pagesPerBlock = c.mainWords == 512 ? 32 : 64;
        cfg.device.cmdFlags = c.mainWords == 512 ? 0 : 1;
        Rig r(cfg);
        const std::uint32_t ppb = cfg.device.pagesPerBlock;
        // A row in the last block uses the high address bits: 4095 * 64 + 3 = 0x3FFC3 needs three
        // row cycles, while 1023 * 64 + 3 = 0xFFC3 fits in two.
        const std::uint32_t row = (c.blocks - 1) * ppb + 3;
        const unsigned full = cfg.device.fullAddrCycles(), rowc = cfg.device.rowAddrCycles();
        r.bus.cmd(0x80);
        const std::uint32_t col = 5;
        // Column cycles are what remains of the full address after the row cycles. Both parts go
        // out low byte first.
        for (unsigned i = 0; i < full - rowc; ++i) r.bus.addr({static_cast<std::uint8_t>(col >> (8 * i))});
        for (unsigned i = 0; i < rowc; ++i) r.bus.addr({static_cast<std::uint8_t>(row >> (8 * i))});
        r.bus.data({0x5A});
        r.bus.cmd(0x10);
        EXPECT_EQ(r.bus.result(), 0) << "style " << c.style;
        EXPECT_EQ(r.prog.die(0).word(c.blocks - 1, 3, col), 0x5A) << "style " << c.style;
        r.bus.cmd(0x60);
        // An erase takes the row cycles alone, without column cycles.
        for (unsigned i = 0; i < rowc; ++i) r.bus.addr({static_cast<std::uint8_t>(row >> (8 * i))});
        r.bus.cmd(0xD0);
        EXPECT_EQ(r.bus.result(), 0);
        EXPECT_FALSE(r.prog.die(0).pageStored(c.blocks - 1, 3)) << "style " << c.style;
        EXPECT_TRUE(r.prog.checker().clean()) << "style " << c.style << "\n" << r.violations();
    }
}

TEST(Time, PageProgramCostsItsAccessesPlusTprog) {
    Rig r;
    const auto img = pattern(kPage, 2);
    const std::uint64_t t0 = r.prog.clock().ns();
    const std::uint64_t a0 = r.prog.bus().accesses();
    r.bus.program(64, img);
    const std::uint64_t accesses = r.prog.bus().accesses() - a0;
    // Every access costs 0.1 us; the first status poll waits out tPROG (200 us), at 1 us a poll.
    EXPECT_EQ(r.prog.clock().ns() - t0, accesses * 100);
    // Mask 0xFFBF leaves just bit 6 compared, so the gang result becomes 0 once every active die
    // is ready, whatever its other status bits say.
    r.bus.compare(0x40, 0xFFBF);
    r.bus.cmd(0x70);
    unsigned polls = 0;
    while (r.bus.gangRead() != 0) ++polls;
    EXPECT_GE(r.prog.clock().ns() - t0, accesses * 100 + 200000);
    EXPECT_NEAR(static_cast<double>(polls), 200.0, 2.0);
}

}  // namespace

namespace {

TEST(Config, WarnsWhenBusyTimesNeedMorePollsThanTheRecordAllows) {
    sim::ProgrammerConfig ok;
    EXPECT_TRUE(sim::Programmer(ok).warnings().empty());
    sim::ProgrammerConfig slow;
    slow.device.timing.tBERS_us = 4000;  // 4000 polls of 1 us against a count of 3000
    // A count of 0 allows no polls at all, so the default program time already exceeds it and
    // gives the second warning.
    slow.device.progTimeout = 0;
    sim::Programmer p(slow);
    ASSERT_EQ(p.warnings().size(), 2u);
    EXPECT_NE(p.warnings()[0].find("tBERS"), std::string::npos);
    EXPECT_NE(p.warnings()[1].find("tPROG"), std::string::npos);
}

}  // namespace
