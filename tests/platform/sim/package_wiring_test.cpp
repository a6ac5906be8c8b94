// Packages of several dies, per-DUT chip-enable wiring, 16-bit devices, OTP areas, power
// cycles and the cycle trace.
#include <gtest/gtest.h>

#include "nand_bus.h"

using namespace simtest;

namespace {

// Checks how the simulated programmer routes NAND cycles to dies by chip enable, and how devices
// behave with two dies, a 16-bit bus, an OTP array and a power cycle. Tests run cycles through the
// Rig's bus helper, then look at the stored pages, the die state or the cycle trace. Chip enable
// is active low and a die needs a reset after power-up, so the tests with special enable wiring
// build the Rig without its automatic reset and do that step by hand.
TEST(Package, EachDieAnswersOnItsOwnChipEnable) {
    sim::ProgrammerConfig cfg;
    cfg.device.blocks = 256;
    cfg.device.dies = {sim::DieConfig{8, 0xAD, 0xAC}, sim::DieConfig{9, 0xAD, 0xBC}};
    Rig r(cfg, false);
    r.prog.powerUp();
    // The reset reaches only the die whose enable is low, so the dies are reset in turn, and each
    // stays selected until its busy poll ends.
    for (std::uint32_t pin : {8u, 9u}) {
        r.prog.pinSet(pin, false);
        r.bus.cmd(0xFF);
        r.bus.busyWait();
        r.prog.pinSet(pin, true);
    }
    r.prog.pinSet(9, false);  // die 1 only
    r.bus.cmd(0x90);
    r.bus.addr({0});
    r.bus.compare(0, 0xFF00);
    r.bus.gangRead();
    r.bus.gangRead();
    // dutData holds what the socket gave in the last gang read, here the second ID byte. 0xBC
    // belongs to die 1; die 0 would give 0xAC.
    EXPECT_EQ(r.bus.dutData(0) & 0xFF, 0xBC);
    r.bus.program(64, {0x12, 0x34});
    EXPECT_EQ(r.bus.result(), 0);
    EXPECT_TRUE(r.prog.die(0, 1).pageStored(1, 0));
    EXPECT_FALSE(r.prog.die(0, 0).pageStored(1, 0));
    EXPECT_TRUE(r.prog.checker().clean()) << r.violations();
}

TEST(Wiring, PerDutChipEnableAndStrobeBits) {
    sim::ProgrammerConfig cfg;
    cfg.fpga.wiring = sim::FpgaConfig::Wiring::PerDut;
    Rig r(cfg, false);
    // With this wiring the low four control bits are the chip enables, so the strobes move to bits
    // 4 and 5. They must be set before the first command.
    r.bus.cle = 0x10;
    r.bus.ale = 0x20;
    r.prog.powerUp();
    EXPECT_EQ(plat::rd<std::uint32_t>(sim::addr::kNandPage) & 0xF, 0xFu);  // all CE high at start
    r.bus.ctrlClr(0xF);
    r.bus.cmd(0xFF);
    r.bus.busyWait();
    r.bus.ctrlSet(0b1010);  // DUT 1 and 3 deselected
    r.bus.program(0, {0x5A});
    // Narrowed before result() so that its polls compare only DUTs 0 and 2, which are still
    // selected.
    r.prog.setActiveMask(0b0101);
    EXPECT_EQ(r.bus.result(), 0);
    EXPECT_TRUE(r.prog.die(0).pageStored(0, 0));
    EXPECT_FALSE(r.prog.die(1).pageStored(0, 0));
    EXPECT_TRUE(r.prog.die(2).pageStored(0, 0));
    // Active DUTs with every CE high receive no command: flagged.
    r.prog.setActiveMask(0xF);
    // Drops what was recorded earlier, so the single command below accounts for exactly two
    // violations, one each for DUTs 1 and 3.
    r.prog.checker().clear();
    r.bus.cmd(0x70);
    ASSERT_EQ(r.prog.checker().violations().size(), 2u);
    EXPECT_EQ(r.prog.checker().violations()[0].rule, sim::Rule::CeHighCycle);
}

TEST(Device16, WordsIdAndStatusOnASixteenBitBus) {
    sim::ProgrammerConfig cfg;
    cfg.device.dataWidth = 16;
    cfg.device.mainWords = 1024;
    cfg.device.spareWords = 32;
    Rig r(cfg);
    r.bus.cmd(0x90);
    r.bus.addr({0});
    // Mask 0 compares all 16 bits, so the high byte must be zero as well.
    r.bus.compare(0x00AD, 0);
    EXPECT_EQ(r.bus.gangRead(), 0);  // ID in the low byte, high byte 0x00
    std::vector<std::uint16_t> img(1056);
    for (std::size_t i = 0; i < img.size(); ++i) img[i] = static_cast<std::uint16_t>(0xA000 + i);
    r.bus.program(3, img);
    EXPECT_EQ(r.bus.result(), 0);
    // The last status read by result(): ready 0x40 and not write-protected 0x80, with the fail bit
    // clear.
    EXPECT_EQ(r.bus.dutData(2), 0x00C0);
    EXPECT_EQ(r.prog.die(1).word(0, 3, 1055), 0xA000 + 1055);
    std::vector<std::uint8_t> raw(2112);
    r.prog.die(1).readPage(0, 3, raw.data());
    std::uint16_t w5;
    std::memcpy(&w5, raw.data() + 10, 2);  // word k = host-order bytes 2k..2k+1
    EXPECT_EQ(w5, 0xA005);
    r.bus.readPage(3);
    // Clears the mask left by readPage's status polls. The loop then writes only the data
    // register, and all 16 bits of each word count.
    r.bus.compare(0, 0);
    std::uint16_t m = 0;
    for (std::uint16_t w : img) {
        plat::wr<std::uint16_t>(sim::addr::kCmpData, w);
        m = static_cast<std::uint16_t>(m | r.bus.gangRead());
    }
    EXPECT_EQ(m, 0);
    EXPECT_TRUE(r.prog.checker().clean()) << r.violations();
}

TEST(Otp, EntrySequenceReachesASeparateArrayUntilReset) {
    sim::ProgrammerConfig cfg;
    cfg.device.otp.entry = {0x29, 0x17, 0x04, 0x19};
    cfg.device.otp.readConfirm = 0x30;
    cfg.device.otp.programConfirm = 0x10;
    Rig r(cfg);
    r.bus.cmd(0x00);
    r.bus.fullAddr(0, 0);  // the reset's pending read, abandoned by the entry
    for (std::uint8_t c : cfg.device.otp.entry) r.bus.cmd(c);
    // Columns 4 to 6 of row 2 go to the OTP array. The checks below show the normal page still
    // unwritten and OTP column 3 still 0xFF.
    r.bus.program(2, {0x11, 0x22, 0x33}, 4);
    EXPECT_EQ(r.bus.result(), 0);
    EXPECT_FALSE(r.prog.die(0).pageStored(0, 2));
    std::vector<std::uint8_t> otp(2112);
    r.prog.die(0).readOtp(0, 2, otp.data());
    EXPECT_EQ(otp[4], 0x11);
    EXPECT_EQ(otp[6], 0x33);
    EXPECT_EQ(otp[3], 0xFF);
    // Read it back in OTP mode; after a reset the same row is the normal array again.
    r.bus.readPage(2, 5);
    r.bus.compare(0x22, 0xFF00);
    EXPECT_EQ(r.bus.gangRead(), 0);
    r.bus.reset();
    // Same row and column as before the reset, but now 0xFF instead of 0x22, which shows that the
    // reset left OTP mode.
    r.bus.readPage(2, 5);
    r.bus.compare(0xFF, 0xFF00);
    EXPECT_EQ(r.bus.gangRead(), 0);
    EXPECT_TRUE(r.prog.checker().clean()) << r.violations();
}

TEST(Power, PowerCycleKeepsCellsAndNeedsResetAgain) {
    Rig r;
    r.bus.program(0, {0x42});
    // Waits for the program to finish before power is removed.
    r.bus.result();
    r.prog.powerDown();
    EXPECT_EQ(r.prog.die(0).state(), sim::DieState::Off);
    r.prog.powerUp();
    EXPECT_EQ(r.prog.die(0).state(), sim::DieState::NeedReset);
    r.bus.reset();
    r.bus.readPage(0);
    r.bus.compare(0x42, 0xFF00);
    EXPECT_EQ(r.bus.gangRead(), 0);
    EXPECT_TRUE(r.prog.checker().clean()) << r.violations();
}

TEST(TraceLog, RecordsCyclesPerSocketWithTime) {
    Rig r;
    r.prog.trace().enable(true);
    // Discards earlier records, so the command, the address cycle and the one data read are the
    // only three. Setting the compare registers adds none, and a status poll would add more.
    r.prog.trace().clear();
    r.prog.setActiveMask(0b0010);
    r.bus.cmd(0x90);
    r.bus.addr({0});
    r.bus.compare(0, 0);
    r.bus.gangRead();
    const auto recs = r.prog.trace().forSocket(1);
    ASSERT_EQ(recs.size(), 3u);
    EXPECT_EQ(recs[0].kind, sim::TraceKind::Cmd);
    EXPECT_EQ(recs[0].value, 0x90u);
    EXPECT_EQ(recs[1].kind, sim::TraceKind::Addr);
    EXPECT_EQ(recs[2].kind, sim::TraceKind::DataOut);
    EXPECT_EQ(recs[2].value, 0xADu);
    EXPECT_LT(recs[0].ns, recs[2].ns);
    EXPECT_TRUE(r.prog.trace().forSocket(0).empty());
    EXPECT_NE(sim::Trace::format(recs[0]).find("CMD"), std::string::npos);
}

}  // namespace
