// NAND protocol through the register handles: reset, ID, program / read with spare, erase,
// status, gating by the active mask, the compare unit.
#include <gtest/gtest.h>

#include "nand_bus.h"

using namespace simtest;

namespace {

constexpr std::uint32_t kPage = 2112;

TEST(BasicPath, ReadIdComparesMakerAndDeviceOnEveryActiveSocket) {
    sim::ProgrammerConfig cfg;
    cfg.faults.badId(2, 1, 0xDC);  // DUT 2 answers a wrong device byte
    Rig r(cfg);
    r.bus.cmd(0x90);
    r.bus.addr({0x00});
    r.bus.compare(0xAD, 0xFF00);
    EXPECT_EQ(r.bus.gangRead(), 0);
    EXPECT_EQ(r.bus.dutData(0), 0xFFAD);  // 8-bit device: high byte floats high
    r.bus.compare(0xAC, 0xFF00);
    EXPECT_EQ(r.bus.gangRead(), 0x4);
    EXPECT_EQ(r.bus.dutData(2), 0xFFDC);
    EXPECT_EQ(r.bus.dutData(1), 0xFFAC);
    EXPECT_TRUE(r.prog.checker().clean()) << r.violations();
}

TEST(BasicPath, PageProgramAndReadBackWithSpareOnFourSockets) {
    Rig r;
    const auto img = pattern(kPage, 7);
    const std::uint32_t row = 5 * 64 + 3;
    r.bus.program(row, img);
    EXPECT_EQ(r.bus.result(), 0);
    std::vector<std::uint8_t> page(kPage);
    for (unsigned s = 0; s < 4; ++s) {
        r.prog.die(s).readPage(5, 3, page.data());
        for (std::size_t i = 0; i < kPage; ++i) ASSERT_EQ(page[i], img[i]) << "dut " << s << " byte " << i;
    }
    // Verify through the compare unit, word by word, main and spare.
    r.bus.readPage(row);
    std::uint16_t acc = 0;
    r.bus.compare(0, 0xFF00);
    for (std::size_t i = 0; i < kPage; ++i) {
        plat::wr<std::uint16_t>(sim::addr::kCmpData, img[i]);
        acc = static_cast<std::uint16_t>(acc | r.bus.gangRead());
    }
    EXPECT_EQ(acc, 0);
    EXPECT_TRUE(r.prog.checker().clean()) << r.violations();
}

TEST(BasicPath, EraseReturnsBlockToOnesAndFreesItsPages) {
    Rig r;
    r.bus.program(9 * 64 + 0, pattern(kPage, 1));
    EXPECT_EQ(r.bus.result(), 0);
    r.bus.program(9 * 64 + 1, pattern(kPage, 2));
    EXPECT_EQ(r.bus.result(), 0);
    EXPECT_EQ(r.prog.storedPages(), 8u);
    EXPECT_EQ(r.prog.storageBytes(), 2u * kPage);  // four sockets share each page
    r.bus.erase(9 * 64 + 17);  // page bits of the row are ignored
    EXPECT_EQ(r.bus.result(), 0);
    EXPECT_EQ(r.prog.storedPages(), 0u);
    EXPECT_EQ(r.prog.storageBytes(), 0u);
    EXPECT_EQ(r.prog.die(3).word(9, 1, 100), 0xFF);
    EXPECT_TRUE(r.prog.checker().clean()) << r.violations();
}

}  // namespace
