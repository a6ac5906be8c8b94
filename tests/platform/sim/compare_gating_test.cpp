// The compare unit and the gating of data-port cycles by the active mask, connection, power
// and chip enable.
#include <gtest/gtest.h>

#include "nand_bus.h"

using namespace simtest;

namespace {

// Drives NAND cycles through the gang and single ports and checks which sockets take part and what
// the compare unit reports for them. A gang read strobes the active dies, latches what they drive
// into per-socket data registers and returns a mask in which bit n set means DUT n differs from
// the expected value. The expected value and ignore mask therefore have to be in place before the
// read. The active mask, the override in register 7 and the single-socket selection stay in force
// until written again, so they affect later cycles too.
constexpr std::uint32_t kPage = 2112;

TEST(CompareUnit, MaskedBitsPerSocketCompareAndInactiveDuts) {
    Rig r;
    // DUT n gets page data with byte 0 = 0x10 + n through per-socket data cycles.
    r.bus.cmd(0x80);
    r.bus.fullAddr(0, 0);
    // With register 7 at all ones, the one gang write below gives each die the byte held in its
    // own register, 0 to 3, in place of the 0 that is written.
    plat::wr<std::uint16_t>(sim::addr::fpgaReg(7), 0xFFFF);
    for (unsigned n = 0; n < 4; ++n) plat::wr<std::uint16_t>(sim::addr::fpgaReg(n), static_cast<std::uint16_t>(0x10 + n));
    plat::wr<std::uint16_t>(sim::addr::kGangPort, 0);
    plat::wr<std::uint16_t>(sim::addr::fpgaReg(7), 0);
    r.bus.cmd(0x10);
    ASSERT_EQ(r.bus.result(), 0);

    r.bus.readPage(0);
    // Common compare against 0x12: only DUT 2 matches.
    r.bus.compare(0x12, 0xFF00);
    // Mask bits set to 1 are ignored, so 0xFF00 leaves the low byte: 0x10, 0x11 and 0x13 differ
    // from 0x12 and set bits 0, 1 and 3.
    EXPECT_EQ(r.bus.gangRead(), 0b1011);
    for (unsigned n = 0; n < 4; ++n) EXPECT_EQ(r.bus.dutData(n), 0xFF10 + n);

    // Mask 0xFF03 also drops bits 0 and 1, so 0x10 to 0x13 all match 0x10. Mask 0x00FC does
    // compare the high byte, where the floating 0xFF differs from 0x00 on all four sockets.
    struct Case {
        const char* what;
        std::uint8_t active;
        std::uint16_t cmp, mask;
        bool perSocket;
        std::uint16_t expect;
    } cases[] = {
        {"low bits masked off", 0xF, 0x10, 0xFF03, false, 0},
        {"inactive DUTs never set", 0x5, 0x12, 0xFF00, false, 0b0001},
        {"no active DUT reads 0", 0x0, 0x00, 0x0000, false, 0},
        {"per-socket expected values", 0xF, 0x00, 0xFF00, true, 0},
        {"high byte compared when unmasked", 0xF, 0x10, 0x00FC, false, 0xF},
    };
    for (const Case& c : cases) {
        // A gang read moves the column on, so the page is opened again to get back to byte 0. This
        // has to happen while all four sockets are active, before the case narrows the mask.
        r.bus.readPage(0);
        r.prog.setActiveMask(c.active);
        r.bus.compare(c.cmp, c.mask);
        if (c.perSocket) {
            for (unsigned n = 0; n < 4; ++n) plat::wr<std::uint16_t>(sim::addr::fpgaReg(n), static_cast<std::uint16_t>(0x10 + n));
            // Value 0x8 in register 26 makes the compare take its expected values from registers 0
            // to 3, so the common value 0x00 plays no part.
            plat::wr<std::uint16_t>(sim::addr::fpgaReg(26), 0x8);
        }
        EXPECT_EQ(r.bus.gangRead(), c.expect) << c.what;
        plat::wr<std::uint16_t>(sim::addr::fpgaReg(26), 0);
        r.prog.setActiveMask(0xF);
    }
    EXPECT_TRUE(r.prog.checker().clean()) << r.violations();
}

TEST(CompareUnit, InactiveDutKeepsItsDataRegister) {
    Rig r;
    r.bus.cmd(0x90);
    r.bus.addr({0});
    r.bus.compare(0, 0);
    r.bus.gangRead();  // maker byte everywhere
    r.prog.setActiveMask(0b0001);
    // The second strobe moves DUT 0 on to the device byte, while DUT 1 still shows the maker byte
    // latched by the first read.
    r.bus.gangRead();  // device byte on DUT 0 only
    EXPECT_EQ(r.bus.dutData(0), 0xFFAC);
    EXPECT_EQ(r.bus.dutData(1), 0xFFAD);
}

TEST(Gating, GangWritesReachOnlyActiveSockets) {
    Rig r;
    r.prog.setActiveMask(0b0101);
    r.bus.program(64, pattern(kPage, 3));
    EXPECT_EQ(r.bus.result(), 0);
    EXPECT_TRUE(r.prog.die(0).pageStored(1, 0));
    EXPECT_FALSE(r.prog.die(1).pageStored(1, 0));
    EXPECT_TRUE(r.prog.die(2).pageStored(1, 0));
    EXPECT_FALSE(r.prog.die(3).pageStored(1, 0));
    EXPECT_TRUE(r.prog.checker().clean()) << r.violations();
}

TEST(Gating, DataOverrideMergesEachSocketsAddressByte) {
    Rig r;
    // Same page, a different block per socket: row bytes differ in R0 only.
    r.bus.cmd(0x80);
    r.bus.addr({0, 0});
    // Row = r0 + 256 * r1 with 64 pages to a block: DUT 0 gets row 0x40 = 64, block 1, and DUT 3
    // gets row 0x100 = 256, block 4.
    const std::uint8_t r0[4] = {0x40, 0x80, 0xC0, 0x00};  // blocks 1, 2, 3, 4 at page 0
    const std::uint8_t r1[4] = {0, 0, 0, 1};
    const std::uint8_t r2[4] = {0, 0, 0, 0};
    r.bus.addrPerSocket(r0);
    r.bus.addrPerSocket(r1);
    r.bus.addrPerSocket(r2);
    r.bus.data(pattern(16, 9));
    r.bus.cmd(0x10);
    EXPECT_EQ(r.bus.result(), 0);
    for (unsigned n = 0; n < 4; ++n) {
        EXPECT_TRUE(r.prog.die(n).pageStored(n + 1, 0)) << n;
        EXPECT_EQ(r.prog.storedPages(), 4u);
    }
    // The per-socket address helper has to leave the override at 0, or the common page data would
    // be replaced by the socket registers.
    EXPECT_EQ(plat::rd<std::uint16_t>(sim::addr::fpgaReg(7)), 0);
    EXPECT_TRUE(r.prog.checker().clean()) << r.violations();
}

TEST(Gating, SocketRegistersAndOverrideHaveNoBusEffect) {
    Rig r;
    r.prog.trace().enable(true);
    r.prog.trace().clear();
    static const std::uint16_t pats[] = {0x1234, 0x0000, 0xFFFF, 0x5555, 0xAA55};
    for (std::uint16_t p : pats) {
        for (unsigned i : {0u, 1u, 2u, 3u, 7u, 9u}) plat::wr<std::uint16_t>(sim::addr::fpgaReg(i), p);
        plat::wr<std::uint16_t>(sim::addr::kCmpData, p);
        for (unsigned i : {0u, 1u, 2u, 3u, 7u}) EXPECT_EQ(plat::rd<std::uint16_t>(sim::addr::fpgaReg(i)), p);
        EXPECT_EQ(plat::rd<std::uint16_t>(sim::addr::fpgaReg(9)) & 0xFF, p & 0xFF);
        EXPECT_EQ(plat::rd<std::uint16_t>(sim::addr::kCmpData), p);
    }
    // The trace was emptied after the rig came up, so a single bus cycle caused by the register
    // writes would show here.
    EXPECT_TRUE(r.prog.trace().records().empty());
    plat::wr<std::uint16_t>(sim::addr::fpgaReg(7), 0);
}

TEST(Gating, DataPinDriveMakesNoStrobe) {
    Rig r;
    r.bus.cmd(0x80);
    r.bus.fullAddr(0, 0);
    // While this bit is set, the gang-port write does not strobe its byte into the dies. The
    // confirm then has no data to program and the page stays unstored.
    plat::wr<std::uint32_t>(sim::addr::fpgaReg(8), 0x40);
    plat::wr<std::uint16_t>(sim::addr::kGangPort, 0x00);
    plat::wr<std::uint32_t>(sim::addr::fpgaReg(8), 0);
    r.bus.cmd(0x10);
    r.bus.result();
    EXPECT_FALSE(r.prog.die(0).pageStored(0, 0));
}

TEST(Gating, UnselectedOrDisconnectedDutReadsFloating) {
    Rig r;
    r.bus.cmd(0x90);
    r.bus.addr({0});
    r.prog.enableDutAccess(false);
    r.bus.compare(0xFFFF, 0);
    EXPECT_EQ(r.bus.gangRead(), 0);  // floating bus reads all ones on every socket
    EXPECT_EQ(r.bus.dutData(1), 0xFFFF);
    EXPECT_FALSE(r.prog.checker().clean());  // a read of a disconnected active socket is flagged
}

TEST(SinglePort, ReadsTheSelectedSocketOnly) {
    Rig r;
    // Each die's page holds one repeated value, so two reads return the same 0xFFA2 although the
    // column moves from 0 to 2.
    for (unsigned n = 0; n < 4; ++n) r.prog.die(n).programPage(2, 5, std::vector<std::uint8_t>(kPage, static_cast<std::uint8_t>(0xA0 + n)).data());
    r.bus.readPage(2 * 64 + 5);
    r.prog.setSingleSocket(2);
    r.prog.setActiveMask(0b0100);
    EXPECT_EQ(r.bus.singleRead(), 0xFFA2);
    EXPECT_EQ(r.bus.singleRead(), 0xFFA2);
    EXPECT_EQ(r.prog.die(2).column(), 2u);
    EXPECT_EQ(r.prog.die(1).column(), 0u);  // other sockets were not strobed
    // With no single socket selected the port floats to 0xFFFF, and the read adds the one
    // violation expected below.
    r.prog.setSingleSocket(-1);
    EXPECT_EQ(r.bus.singleRead(), 0xFFFF);
    ASSERT_EQ(r.prog.checker().violations().size(), 1u);
    EXPECT_EQ(r.prog.checker().violations()[0].rule, sim::Rule::SinglePortGang);
}

}  // namespace
