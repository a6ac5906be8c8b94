// Bus cycles and pins: strobe set-up per FPGA and wiring, command, address and data cycles as the
// sockets see them, gang and single socket.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "tests/nand/api/rig.h"

namespace nandtest {
namespace {

using sim::TraceKind;

// The cycles one socket's die received, as "C80 A00 ... D5A" in order.
std::vector<std::uint32_t> cyclesOf(sim::Trace& t, int dut, TraceKind kind) {
    std::vector<std::uint32_t> out;
    for (const sim::TraceRecord& r : t.forSocket(dut))
        if (r.kind == kind) out.push_back(r.value);
    return out;
}

// One strobe wiring and what the registers should hold for it. The last three fields are engine
// register values; a row whose FPGA has no engine leaves them zero, because the test returns
// before it reads them.
struct PinCase {
    const char* name;
    sim::FpgaConfig fpga;
    std::uint32_t ale, cle;
    std::uint32_t aleBit, cleBit;  // NAND_CTRL strobe bits
    std::uint32_t pinSelect, oeWe, routing;
};

// pinSelect is the OR of the OE line's bit and the two strobe bits, address line n being bit n.
// For A18/A17 with OE on A27 that is 0x08000000 | 0x00040000 | 0x00020000 = 0x08060000. A new
// accelerated row has to keep this sum.
const PinCase kPinCases[] = {
    // The reference device's pins: OE on A27, WE on pin 10, ALE A28, CLE A29.
    {"AcceleratedA28A29", sim::FpgaConfig::accelerated(), PIN_A28, PIN_A29, 1u << 28, 1u << 29,
     0x38000000, 0x2, 0x0E400000},
    {"AcceleratedA18A17", sim::FpgaConfig::accelerated(), PIN_A18, PIN_A17, 0x00040000, 0x00020000,
     0x08060000, 0x2, 0x00400000},
    {"AcceleratedA30A29", sim::FpgaConfig::accelerated(), PIN_A30, PIN_A29, 0x40000000, 0x20000000,
     0x68000000, 0x2, 0x2C400000},
    {"StandardAnyAddressLine", sim::FpgaConfig::standard(), PIN_A9, PIN_A4, 1u << 9, 1u << 4, 0, 0,
     0},
};

class StrobeSetUp : public ::testing::TestWithParam<PinCase> {};

TEST_P(StrobeSetUp, BindsTheStrobesAndTheEngineMasks) {
    const PinCase& c = GetParam();
    RigConfig cfg;
    cfg.sim.fpga = c.fpga;
    cfg.sim.strict = false;  // non-reference strobe pins are not what the model decodes
    Rig rig(cfg);
    ASSERT_FALSE(rig.init().threw);
    rig.nand().InitPins(PIN_CE, static_cast<PIN_NAME_E>(10), PIN_A27,
                        static_cast<PIN_NAME_E>(c.ale), static_cast<PIN_NAME_E>(c.cle));

    // The strobes are the bits SetALE/SetCLE drive, both clear after InitPins.
    EXPECT_EQ(rig.sim().fpga().reg(4) & (c.aleBit | c.cleBit), 0u);
    // The whole register is compared, not just the strobe bit, so a second bit raised along with
    // ALE fails too. ALE is dropped again before CLE goes up; otherwise the next comparison would
    // see both bits.
    rig.nand().SetALE(true);
    EXPECT_EQ(rig.sim().fpga().reg(4), c.aleBit);
    rig.nand().SetALE(false);
    rig.nand().SetCLE(true);
    EXPECT_EQ(rig.sim().fpga().reg(4), c.cleBit);
    rig.nand().SetCLE(false);
    // OE on A27 selects the strobe source in register 21.
    EXPECT_EQ(rig.sim().fpga().reg(21) & 0xFFFF, 0x0800u);

    if (!rig.nand().SpeedUpInstalled()) return;
    // Routing is read before the switch mask is set, so it must already be in place after
    // InitPins. Pin select, OE/WE and data mask are checked after SM_SetSwitchMask.
    EXPECT_EQ(rig.read32(sim::addr::kSmRouting), c.routing);
    rig.nand().SM_SetSwitchMask(2, 1);
    EXPECT_EQ(rig.read32(sim::addr::kSmPinSel), c.pinSelect);
    EXPECT_EQ(rig.read32(sim::addr::kSmOeWe), c.oeWe);
    EXPECT_EQ(rig.read32(sim::addr::kSmDataMask), 0xFFu);
    rig.nand().SM_ResetSwitchMask();
}

INSTANTIATE_TEST_SUITE_P(Pins, StrobeSetUp, ::testing::ValuesIn(kPinCases),
                         [](const ::testing::TestParamInfo<PinCase>& i) { return i.param.name; });

// Pins are held in the order InitPins takes them after chip enable: WE, OE, ALE, CLE. They are
// plain numbers so that a row can also name a pin with no address-line constant.
struct BadPinCase {
    const char* name;
    sim::FpgaConfig fpga;
    std::uint32_t we, oe, ale, cle;
    std::uint32_t code;
    const char* message;
};

// Each accelerated row spoils one pin of the accepted set 10, A27, A28, A29, so the message can be
// tied to that pin. Being an address line is not enough there: A18 passes as ALE in the set-up
// cases but is refused here as CLE. On the standard FPGA the refused CLE is pin 12.
const BadPinCase kBadPins[] = {
    {"OeNotStrobe", sim::FpgaConfig::accelerated(), 10, 186, PIN_A28, PIN_A29, 33,
     "unsupported setting for OE pin"},
    {"WeNotStrobe", sim::FpgaConfig::accelerated(), 187, PIN_A27, PIN_A28, PIN_A29, 33,
     "unsupported setting for WE pin"},
    {"AleNotEngineLine", sim::FpgaConfig::accelerated(), 10, PIN_A27, PIN_A26, PIN_A29, 33,
     "unsupported setting for ALE pin"},
    {"CleNotEngineLine", sim::FpgaConfig::accelerated(), 10, PIN_A27, PIN_A28, PIN_A18, 33,
     "unsupported setting for CLE pin"},
    {"CleNotAddressLine", sim::FpgaConfig::standard(), 10, PIN_A27, PIN_A28, 12, 33,
     "unsupported setting for CLE pin"},
};

class StrobeRefused : public ::testing::TestWithParam<BadPinCase> {};

TEST_P(StrobeRefused, WithItsMessage) {
    const BadPinCase& c = GetParam();
    RigConfig cfg;
    cfg.sim.fpga = c.fpga;
    Rig rig(cfg);
    ASSERT_FALSE(rig.init().threw);
    // Set-up has to succeed outside run(), so the captured error can come only from InitPins. The
    // throw is asserted before code and message are compared, as without one there is nothing to
    // compare.
    const Outcome o = rig.run([&] {
        rig.nand().InitPins(PIN_CE, static_cast<PIN_NAME_E>(c.we), static_cast<PIN_NAME_E>(c.oe),
                            static_cast<PIN_NAME_E>(c.ale), static_cast<PIN_NAME_E>(c.cle));
    });
    ASSERT_TRUE(o.threw);
    EXPECT_EQ(o.thrown.code, c.code);
    EXPECT_EQ(o.thrown.msg, c.message);
}

INSTANTIATE_TEST_SUITE_P(Pins, StrobeRefused, ::testing::ValuesIn(kBadPins),
                         [](const ::testing::TestParamInfo<BadPinCase>& i) {
                             return i.param.name;
                         });

// Line n maps to 1 << n, hence 0x80000000 for A31. Pin numbers 159 and 192 give an empty mask
// instead of an error, so a caller has to treat 0 as "not an address line".
TEST(GetAdxRegValue, MapsAddressLinesOnly) {
    EXPECT_EQ(GetAdxRegValue(PIN_A0), 1u);
    EXPECT_EQ(GetAdxRegValue(PIN_A31), 0x80000000u);
    EXPECT_EQ(GetAdxRegValue(static_cast<PIN_NAME_E>(159)), 0u);
    EXPECT_EQ(GetAdxRegValue(static_cast<PIN_NAME_E>(192)), 0u);
}

RigConfig perDutConfig() {
    RigConfig cfg;
    cfg.sim.fpga.wiring = sim::FpgaConfig::Wiring::PerDut;
    return cfg;
}

TEST(PerDutWiring, ChipEnableFollowsTheActiveSockets) {
    Rig rig(perDutConfig());
    ASSERT_FALSE(rig.init(true).threw);
    rig.nand().InitPins(PIN_CE, PIN_A6, PIN_A7, PIN_A5, PIN_A4);
    EXPECT_EQ(rig.sim().fpga().reg(26) & 0x0110u, 0x0110u);  // legacy mode and bit 8
    EXPECT_EQ(rig.sim().fpga().reg(8) & 0xFFu, 0x3Fu);

    // All four chip enables are driven high first, so the low step starts from a known 0b1111.
    // With mask 0b0101, DUTs 0 and 2 go low and the other two keep their level: 0b1111 & ~0b0101 =
    // 0b1010.
    rig.nand().PinSet(PIN_CE, PIN_HIGH);
    EXPECT_EQ(rig.sim().fpga().reg(4) & 0xFu, 0xFu);
    rig.setActive(0b0101);
    rig.nand().PinSet(PIN_CE, PIN_LOW);
    EXPECT_EQ(rig.sim().fpga().reg(4) & 0xFu, 0b1010u);
    const Outcome o = rig.run([&] { rig.nand().PinSet(PIN_CE, static_cast<PIN_LEVEL_E>(2)); });
    ASSERT_TRUE(o.threw);
    EXPECT_EQ(o.thrown.code, 553u);

    // The destructor's defaults take the wiring bits back out.
    rig.nand().RestoreHWDefaults();
    EXPECT_EQ(rig.sim().fpga().reg(26) & 0x0110u, 0u);
}

// The pins are the set that common wiring accepts, refused here because of the wiring alone. The
// code is 32, where a bad strobe pin under common wiring gives 33.
TEST(PerDutWiring, RefusesPinsOffTheAdapterLines) {
    Rig rig(perDutConfig());
    ASSERT_FALSE(rig.init(true).threw);
    const Outcome o = rig.run([&] {
        rig.nand().InitPins(PIN_CE, static_cast<PIN_NAME_E>(10), PIN_A27, PIN_A28, PIN_A29);
    });
    ASSERT_TRUE(o.threw);
    EXPECT_EQ(o.thrown.code, 32u);
}

TEST(PerDutWiring, DataPinsAreDrivenWithoutAStrobe) {
    Rig rig(perDutConfig());
    ASSERT_FALSE(rig.init(true).threw);
    rig.nand().InitPins(PIN_CE, PIN_A6, PIN_A7, PIN_A5, PIN_A4);
    rig.powerUp();
    // Tracing starts after power-up, so cycles sent while powering up cannot end up in the lists
    // that must be empty.
    rig.sim().trace().enable(true);
    // Both values of the flag are tried before the trace is read, so neither may cause a data-in
    // cycle on any of the four sockets.
    rig.nand().SetDataPins(0xFFFF, true);
    rig.nand().SetDataPins(0xFFFF, false);
    for (int s = 0; s < 4; ++s)
        EXPECT_TRUE(cyclesOf(rig.sim().trace(), s, TraceKind::DataIn).empty());
    EXPECT_EQ(rig.sim().fpga().reg(8) & 0x40u, 0u);
    EXPECT_NE(rig.sim().fpga().reg(4) & 0x40u, 0u);
}

TEST(CommonWiring, DataPinsAreLeftAlone) {
    Rig rig;
    ASSERT_FALSE(rig.init().threw);
    rig.setUp();
    // The access count is taken after set-up and compared for equality. Under common wiring
    // SetDataPins must therefore return without a single bus access, reads included.
    const std::uint64_t before = rig.sim().bus().accesses();
    rig.nand().SetDataPins(0x1234, true);
    EXPECT_EQ(rig.sim().bus().accesses(), before);
}

class Cycles : public ::testing::TestWithParam<std::uint8_t> {};  // active DUT mask

// Sends one page program in gang mode and checks it twice per socket: as bus cycles in the trace,
// and as bytes stored in the die. Sockets outside the mask must see no command, address or data
// cycle at all.
TEST_P(Cycles, ReachExactlyTheActiveSockets) {
    const std::uint8_t active = GetParam();
    Rig rig;
    ASSERT_FALSE(rig.init().threw);
    rig.setUp();
    rig.powerUp();
    rig.setActive(active);
    // Enabled last, so that the first command in each list is the 0x80 sent below. The checks
    // index the command list from 0 and would be off if power-up commands were recorded.
    rig.sim().trace().enable(true);

    // A page program with a different block per socket.
    const std::uint32_t blocks[4] = {0x0102, 0x0203, 0x0304, 0x0405};
    std::vector<std::uint8_t> data = {0x11, 0x22, 0x33, 0x44, 0x55, 0x66, 0x77, 0x88};
    rig.command(0x80);
    rig.address(blocks, 3);
    rig.nand().DataWriteBuff8(data.data(), data.size());
    rig.command(0x10);
    EXPECT_TRUE(rig.waitReady());

    for (int s = 0; s < 4; ++s) {
        const std::vector<std::uint32_t> cmds = cyclesOf(rig.sim().trace(), s, TraceKind::Cmd);
        const std::vector<std::uint32_t> addrs = cyclesOf(rig.sim().trace(), s, TraceKind::Addr);
        const std::vector<std::uint32_t> din = cyclesOf(rig.sim().trace(), s, TraceKind::DataIn);
        // The shift binds tighter than the &, so this tests bit s of the mask. Mask 0x09 leaves
        // DUTs 0 and 3 to be checked and expects silence on 1 and 2.
        if ((active >> s & 1) == 0) {
            EXPECT_TRUE(cmds.empty() && addrs.empty() && din.empty()) << "DUT " << s;
            continue;
        }
        // The third command, 0x70, is the status read that comes from waiting for ready. Only a
        // minimum is asked for, so further commands after these three do not fail the test.
        ASSERT_GE(cmds.size(), 3u);
        EXPECT_EQ(cmds[0], 0x80u);
        EXPECT_EQ(cmds[1], 0x10u);
        EXPECT_EQ(cmds[2], 0x70u);
        // The row is block * 64 + page, sent low byte first after two zero column cycles. DUT 0:
        // 0x0102 * 64 + 3 = 0x4083, so 00 00 83 40 00. DUT 3: 0x0405 * 64 + 3 = 0x10143, so 00 00
        // 43 01 01; it is the one socket whose last row byte is not zero.
        const std::uint32_t row = blocks[s] * 64 + 3;
        EXPECT_EQ(addrs,
                  (std::vector<std::uint32_t>{0, 0, row & 0xFF, (row >> 8) & 0xFF, row >> 16}))
            << "DUT " << s;
        EXPECT_EQ(din, std::vector<std::uint32_t>(data.begin(), data.end())) << "DUT " << s;
        std::vector<std::uint8_t> page = rig.stored(static_cast<unsigned>(s), blocks[s], 3);
        // Compares the eight bytes sent, from column 0 on; the rest of the page is not looked at.
        EXPECT_TRUE(std::equal(data.begin(), data.end(), page.begin())) << "DUT " << s;
    }
    // The per-socket address cycles leave the override and the socket bytes as they were.
    EXPECT_EQ(rig.sim().fpga().reg(7), 0u);
    for (unsigned i = 0; i < 4; ++i) EXPECT_EQ(rig.sim().fpga().reg(i), 0u);
    EXPECT_TRUE(rig.sim().checker().clean()) << rig.sim().checker().summary();
}

INSTANTIATE_TEST_SUITE_P(Sockets, Cycles, ::testing::Values(0x0F, 0x04, 0x09),
                         [](const ::testing::TestParamInfo<std::uint8_t>& i) {
                             return "Mask" + std::to_string(i.param);
                         });

TEST(Cycles, AddressCycleKeepsAnOverrideTheCallerSet) {
    Rig rig;
    ASSERT_FALSE(rig.init().threw);
    rig.setUp();
    rig.powerUp();
    // The gang test covers an override of zero. Here it holds 0x00F0 before an address cycle with
    // a different byte per socket, and the same value must be back afterwards, so AddrWriteSet may
    // not simply leave zero behind.
    rig.nand().DataOverrideReg().set(0x00F0);
    rig.command(0x80);
    unsigned short bytes[4] = {1, 2, 3, 4};
    rig.nand().AddrWriteSet(bytes);
    EXPECT_EQ(rig.sim().fpga().reg(7), 0x00F0u);
    rig.nand().DataOverrideReg().set(0);
    // No 0x10 follows the 0x80, so the half-entered program is abandoned with a reset command.
    rig.command(0xFF);
}

// Single socket: with DUT n selected for single reads, the single data port returns DUT n's page
// and strobes no other socket, so each DUT selected after it still starts at column 0.
TEST(SinglePort, ReadsTheSelectedDutOnly) {
    Rig rig;
    ASSERT_FALSE(rig.init().threw);
    rig.setUp();
    rig.powerUp();
    std::vector<std::uint8_t> pages[4];
    for (unsigned s = 0; s < 4; ++s) {
        // Seeds 40 to 43 give each socket its own page. The check below that pages 1 to 3 differ
        // from page 0 matters because with equal pages a read from the wrong DUT could pass.
        pages[s] = patternPage(rig.pageBytes(), 40 + s);
        rig.storeDirect(s, 7, 2, pages[s]);
    }
    for (unsigned s = 1; s < 4; ++s) ASSERT_NE(pages[s], pages[0]);
    // Issued once for all four sockets. Each die then waits at column 0 until its turn in the
    // loop, so a strobe that reached an unselected socket would shift the page that socket returns
    // later.
    rig.readSetup(7, 2);  // command and address cycles in gang mode

    for (int n = 0; n < 4; ++n) {
        SCOPED_TRACE("DUT " + std::to_string(n));
        // The DUT number goes into the configuration before the mode is switched to 2. Bits 8 and
        // 9 of register 6 must then hold n and bit 9 of register 5 must be set; the reads below
        // rely on both.
        rig.host().config().singleDut = n;
        rig.host().SktModeSet(2);
        ASSERT_EQ((rig.sim().fpga().reg(6) >> 8) & 3u, static_cast<std::uint32_t>(n));
        ASSERT_NE(rig.sim().fpga().reg(5) & 0x0200u, 0u);

        std::vector<std::uint8_t> got(rig.pageBytes());
        unsigned highNotFF = 0;
        for (std::uint8_t& b : got) {
            // Each get() is one read strobe and moves the selected die on by one column. There
            // must be exactly one per byte, and the word is kept in w because a second get() would
            // fetch the next column.
            const std::uint16_t w = rig.nand().SinglePort().get();
            if ((w >> 8) != 0xFF) ++highNotFF;
            b = static_cast<std::uint8_t>(w);
        }
        EXPECT_EQ(highNotFF, 0u);  // 8-bit bus: the high byte floats
        EXPECT_EQ(got, pages[n]);
    }
    rig.host().SktModeSet(1);
    EXPECT_TRUE(rig.sim().checker().clean()) << rig.sim().checker().summary();
}

// Data bursts of every length and alignment put the bytes on the bus in memory order.
class Burst8 : public ::testing::TestWithParam<std::pair<unsigned, unsigned>> {};

TEST_P(Burst8, GoesOutInMemoryOrder) {
    const unsigned offset = GetParam().first, len = GetParam().second;
    Rig rig;
    ASSERT_FALSE(rig.init().threw);
    rig.setUp();
    rig.powerUp();
    // The eight spare bytes leave room for the start offset. For offset 3 and length 700 the
    // buffer has 708 bytes, and bytes 3 to 702 go out.
    std::vector<std::uint8_t> buf = patternPage(len + 8, 7);
    rig.sim().trace().enable(true);
    rig.command(0x80);
    rig.address(5, 0);
    rig.nand().DataWriteBuff8(buf.data() + offset, len);
    rig.command(0x10);
    EXPECT_TRUE(rig.waitReady());
    // One socket, DUT 1, stands for all here, since the data burst is the same for the whole gang.
    // The length is asserted first so that the loop cannot index past the recorded cycles.
    const std::vector<std::uint32_t> din = cyclesOf(rig.sim().trace(), 1, TraceKind::DataIn);
    ASSERT_EQ(din.size(), len);
    for (unsigned i = 0; i < len; ++i) EXPECT_EQ(din[i], buf[offset + i]) << i;
}

// The pairs are offset and length: an empty burst, one shorter than a 32-bit word, a start off
// alignment, a whole 2112-byte page, and a long burst from an odd offset. The empty one still
// sends 0x80, address and 0x10 but must produce no data cycle.
INSTANTIATE_TEST_SUITE_P(Lengths, Burst8,
                         ::testing::Values(std::make_pair(0u, 0u), std::make_pair(0u, 3u),
                                           std::make_pair(1u, 8u), std::make_pair(0u, 2112u),
                                           std::make_pair(3u, 700u)));

TEST(Burst16, WordsGoOutAsStoredOnA16BitBus) {
    RigConfig cfg;
    // 1024 + 32 words of two bytes make 2112 bytes per page. A swapped byte pair on the way to the
    // die would show up in the comparison of the stored pages.
    cfg.sim.device.dataWidth = 16;
    cfg.sim.device.mainWords = 1024;
    cfg.sim.device.spareWords = 32;
    Rig rig(cfg);
    ASSERT_FALSE(rig.init().threw);
    rig.setUp();
    rig.powerUp();
    const std::vector<std::uint8_t> page = patternPage(rig.pageBytes(), 9);
    rig.programPage(2, 1, page);
    for (unsigned s = 0; s < 4; ++s) EXPECT_EQ(rig.stored(s, 2, 1), page) << "DUT " << s;
}

}  // namespace
}  // namespace nandtest

namespace nandtest {
namespace {

struct ExtPinCase {
    const char* name;
    std::uint32_t pin;
    unsigned shift;  // of the pin's 4-bit field
};

// Every field is four bits wide. Pins 4 and 8 share the one at bit 16, so setting either changes
// the same bits.
const ExtPinCase kExtPins[] = {
    {"Pin225", 225, 0}, {"Pin226", 226, 4}, {"Pin227", 227, 8}, {"Pin228", 228, 12},
    {"Pin4", 4, 16},    {"Pin8", 8, 16},    {"Pin26", 26, 20},
};

class ExtensionPins : public ::testing::TestWithParam<ExtPinCase> {};

TEST_P(ExtensionPins, SetAndClearTheirField) {
    Rig rig;  // 0xF116 revision 6 supports per-DUT chip enable
    ASSERT_FALSE(rig.init().threw);
    const ExtPinCase& c = GetParam();
    const PIN_NAME_E pin = static_cast<PIN_NAME_E>(c.pin);
    // Starts from zero so that the whole register can be compared and a change in a neighbouring
    // field is caught. HIGH adds bits and LOW removes them: 0x5 | 0xA = 0xF, then 0xF & ~0x3 =
    // 0xC. For pin 227, shift 8, the register reads 0x500, 0xF00, 0xC00.
    plat::wr<std::uint32_t>(sim::addr::kSmExtPins, 0x00000000);
    rig.nand().ExtPinSet(pin, PIN_HIGH, 0x5);
    EXPECT_EQ(rig.read32(sim::addr::kSmExtPins), 0x5u << c.shift);
    rig.nand().ExtPinSet(pin, PIN_HIGH, 0xA);
    EXPECT_EQ(rig.read32(sim::addr::kSmExtPins), 0xFu << c.shift);
    rig.nand().ExtPinSet(pin, PIN_LOW, 0x3);
    EXPECT_EQ(rig.read32(sim::addr::kSmExtPins), 0xCu << c.shift);
}

INSTANTIATE_TEST_SUITE_P(Pins, ExtensionPins, ::testing::ValuesIn(kExtPins),
                         [](const ::testing::TestParamInfo<ExtPinCase>& i) {
                             return i.param.name;
                         });

TEST(ExtensionPins, RefusedArguments) {
    Rig rig;
    ASSERT_FALSE(rig.init().threw);
    // Pin 229 is one past the last of the 225 to 228 group. A bad pin and a bad level both give 39
    // here, while PinSet reports a bad level as 553.
    Outcome o = rig.run([&] { rig.nand().ExtPinSet(static_cast<PIN_NAME_E>(229), PIN_HIGH, 1); });
    ASSERT_TRUE(o.threw);
    EXPECT_EQ(o.thrown.code, 39u);
    o = rig.run([&] {
        rig.nand().ExtPinSet(static_cast<PIN_NAME_E>(225), static_cast<PIN_LEVEL_E>(2), 1);
    });
    ASSERT_TRUE(o.threw);
    EXPECT_EQ(o.thrown.code, 39u);
}

TEST(ExtensionPins, EnableFollowsTheControlRegister) {
    Rig rig;
    ASSERT_FALSE(rig.init().threw);
    // Extension pins present: control bits 2 and 15.
    rig.sim().fpga().setReg(5, (1u << 2) | (1u << 15));
    rig.nand().ExtPinEnable(true);
    // The two fields at bits 16 and 20, those of pins 4/8 and 26, come up as all ones; the fields
    // of pins 225 to 228 are zero. Bit 14 of register 5 is the enable itself.
    EXPECT_EQ(rig.read32(sim::addr::kSmExtPins), 0x00FF0000u);
    EXPECT_NE(rig.sim().fpga().reg(5) & 0x4000u, 0u);
    // The defaults switch them off again.
    rig.setUp();
    EXPECT_EQ(rig.sim().fpga().reg(5) & 0x4000u, 0u);
}

TEST(ExtensionPins, NeedPerDutChipEnableSupport) {
    RigConfig cfg;
    cfg.sim.fpga = {0xF110, 4};
    Rig rig(cfg);
    ASSERT_FALSE(rig.init().threw);
    // The two lambdas have different types, so both are wrapped in std::function to share one
    // initializer list. Each call must be refused with the same assertion text.
    for (auto call :
         {std::function<void()>([&] { rig.nand().ExtPinEnable(true); }), std::function<void()>([&] {
              rig.nand().ExtPinSet(static_cast<PIN_NAME_E>(225), PIN_HIGH, 1);
          })}) {
        const Outcome o = rig.run(call);
        ASSERT_TRUE(o.threw);
        EXPECT_EQ(o.thrown.code, 32u);
        EXPECT_EQ(o.thrown.msg, "assert failed: IsDUTSpecificCESupported()==true");
    }
    // Without the support the defaults leave the control register alone.
    rig.sim().fpga().setReg(5, 0x4000);
    rig.setUp();
    EXPECT_EQ(rig.sim().fpga().reg(5), 0x4000u);
}

TEST(HardwareDefaults, RestoredWhenTheObjectGoes) {
    Rig rig(perDutConfig());
    ASSERT_FALSE(rig.init(true).threw);
    rig.nand().InitPins(PIN_CE, PIN_A6, PIN_A7, PIN_A5, PIN_A4);
    // The switch mask is left set on purpose of the check: nothing resets it before DeleteObj, so
    // the zero pin select below must come from the object's destruction.
    rig.nand().SM_SetSwitchMask(2, 1);
    NANDHardwareAPI::DeleteObj(&rig.nand());
    // These stay EXPECTs because an ASSERT would return from the test on failure and skip forget()
    // below, and the rig would then destroy the object a second time.
    EXPECT_EQ(rig.sim().fpga().reg(26) & 0x0110u, 0u);
    EXPECT_EQ(rig.read32(sim::addr::kSmPinSel), 0u);
    EXPECT_EQ(rig.read32(sim::addr::kHfMsCtrl) >> 30, 0u);
    // The rig's own teardown must not destroy it twice.
    rig.forget();
}

}  // namespace
}  // namespace nandtest

namespace nandtest {
namespace {

// Address cycles of every address style the algorithm uses: column cycles then row cycles, each
// socket with its own row bytes, and the page lands at that socket's row.
class AddressStyles : public ::testing::TestWithParam<unsigned> {};

TEST_P(AddressStyles, EachSocketGetsItsOwnRow) {
    RigConfig cfg;
    cfg.sim.device.aleStyle = GetParam();
    Rig rig(cfg);
    ASSERT_FALSE(rig.init().threw);
    rig.setUp();
    rig.powerUp();
    rig.sim().trace().enable(true);
    const std::uint32_t blocks[4] = {0x0011, 0x0122, 0x0233, 0x0344};
    std::vector<std::uint8_t> data = patternPage(16, GetParam());
    rig.command(0x80);
    rig.address(blocks, 9);
    rig.nand().DataWriteBuff8(data.data(), data.size());
    rig.command(0x10);
    EXPECT_TRUE(rig.waitReady());

    const unsigned cols = rig.device().colAddrCycles(), rows = rig.device().rowAddrCycles();
    for (int s = 0; s < 4; ++s) {
        // For DUT 3 the row is 0x0344 * 64 + 9 = 0xD109, sent as 09 then D1, plus a 00 if the
        // style has a third row cycle. It is the largest row used and still fits in two cycles.
        const std::uint32_t row = blocks[s] * 64 + 9;
        // The column part is all zeros, since the data is written from the start of the page. The
        // cycle counts come from the device model, so one check serves every style.
        std::vector<std::uint32_t> want(cols, 0);
        for (unsigned r = 0; r < rows; ++r) want.push_back((row >> (8 * r)) & 0xFF);
        EXPECT_EQ(cyclesOf(rig.sim().trace(), s, TraceKind::Addr), want) << "DUT " << s;
        const std::vector<std::uint8_t> page = rig.stored(static_cast<unsigned>(s), blocks[s], 9);
        EXPECT_TRUE(std::equal(data.begin(), data.end(), page.begin())) << "DUT " << s;
    }
    EXPECT_TRUE(rig.sim().checker().clean()) << rig.sim().checker().summary();
}

INSTANTIATE_TEST_SUITE_P(Styles, AddressStyles, ::testing::Values(0u, 1u, 2u, 3u, 5u),
                         [](const ::testing::TestParamInfo<unsigned>& i) {
                             return "Style" + std::to_string(i.param);
                         });

}  // namespace
}  // namespace nandtest
