// Data compare on the register path: the FPGA's mismatch mask decides which sockets are looked
// at, and each differing socket's bits are counted against the allowance.
#include <gtest/gtest.h>

#include <cstring>

#include "tests/nand/api/rig.h"

namespace nandtest {
namespace {

// A difference planted on one socket. The test sets these bits in the expected data and clears
// them in that socket's stored page.
struct Flip {
    unsigned dut;
    unsigned index;      // byte (8-bit bus) or word (16-bit bus) of the page
    std::uint16_t bits;  // bits that read as 0 on that socket
};

// The failure record wanted for one socket: where its count first passed the allowance, and the
// count at that point.
struct Expect {
    unsigned dut;
    unsigned position;
    unsigned count;
};

// One compare run. An allowance of -1 means no limit. Bits set in compareMask are ignored by the
// FPGA, so the default 0xFF00 leaves just the eight data lines of the narrow bus.
struct CompareCase {
    const char* name;
    int allowed;
    std::vector<Flip> flips;
    std::uint16_t failMask;
    std::vector<Expect> records;  // of the failing sockets
    std::uint16_t compareMask = 0xFF00;
};

// Errors add up over the page, and a socket fails once its sum exceeds the allowance. With 2
// allowed, single bits at 3, 7 and 100 give 1, 2 and 3, so the record is position 100, count 3. A
// whole byte counts at once, which is why 0xFF at byte 0 records 8. After the failure the record
// is frozen: the 0xFF at byte 50 does not change the 2 recorded at byte 4.
const CompareCase kCompareCases[] = {
    {"OneBitNoAllowance", 0, {{1, 5, 0x01}}, 0b0010, {{1, 5, 1}}},
    {"OneBitAllowedOne", 1, {{1, 5, 0x01}}, 0, {}},
    {"ThirdBitOverTwo", 2, {{1, 3, 0x10}, {1, 7, 0x02}, {1, 100, 0x80}}, 0b0010, {{1, 100, 3}}},
    {"TwoBitsInOneByte", 2, {{0, 10, 0x03}, {0, 20, 0x04}}, 0b0001, {{0, 20, 3}}},
    {"WholeByteAtStart", 3, {{3, 0, 0xFF}, {2, 9, 0x11}}, 0b1000, {{3, 0, 8}}},
    {"PageEndsOnTwoSockets",
     0,
     {{0, 2047, 0x40}, {2, 2111, 0x01}},
     0b0101,
     {{0, 2047, 1}, {2, 2111, 1}}},
    {"FirstFailureKept", 1, {{2, 4, 0x03}, {2, 50, 0xFF}}, 0b0100, {{2, 4, 2}}},
    // A socket outside the FPGA's mismatch mask is not counted, even though its byte differs
    // in an ignored bit; inside the mask every differing bit counts.
    {"IgnoredBitsNotExamined", 1, {{0, 4, 0x01}, {1, 4, 0x03}}, 0b0010, {{1, 4, 2}}, 0xFF01},
    {"NoLimit", -1, {{0, 1, 0xFF}, {1, 2, 0xFF}}, 0, {}},
};

class Compare8 : public ::testing::TestWithParam<CompareCase> {};

TEST_P(Compare8, CountsBitErrorsPerSocket) {
    const CompareCase& c = GetParam();
    Rig rig;
    ASSERT_FALSE(rig.init().threw);
    rig.setUp();
    rig.powerUp();

    std::vector<std::uint8_t> expected = patternPage(rig.pageBytes(), 3);
    // The flipped bits must be 1 in the expected page, because clearing a bit that is already 0 on
    // the device would make no difference.
    for (const Flip& f : c.flips) expected[f.index] |= static_cast<std::uint8_t>(f.bits);
    for (unsigned s = 0; s < 4; ++s) {
        std::vector<std::uint8_t> onDevice = expected;
        for (const Flip& f : c.flips)
            if (f.dut == s) onDevice[f.index] &= static_cast<std::uint8_t>(~f.bits);
        rig.storeDirect(s, 7, 2, onDevice);
    }

    rig.compareMask().set(c.compareMask);
    // A compare reads the page out through the data port, so each one needs its own readSetup; the
    // plain form further down repeats it.
    rig.readSetup(7, 2);
    unsigned long records[4] = {0, 0, 0, 0};
    const std::uint16_t mask =
        rig.nand().DataCompareBuff8(expected.data(), expected.size(), c.allowed, records);
    EXPECT_EQ(mask, c.failMask);
    // A record holds the position in the low 24 bits and the count above them: position 100 with
    // count 3 is 0x03000064. Sockets that pass keep their 0.
    unsigned long want[4] = {0, 0, 0, 0};
    for (const Expect& e : c.records)
        want[e.dut] = e.position | (static_cast<unsigned long>(e.count) << 24);
    for (int s = 0; s < 4; ++s) EXPECT_EQ(records[s], want[s]) << "DUT " << s;

    // The plain form reports every socket the FPGA saw differ.
    std::uint16_t differing = 0;
    // The plain form knows no allowance, so one unmasked bit is enough. With compareMask 0xFF01,
    // the flip 0x01 vanishes and 0x03 leaves 0x02, so only DUT 1 is reported. In the NoLimit case
    // it reports both sockets that the counting form passes.
    for (const Flip& f : c.flips)
        if ((f.bits & ~c.compareMask & 0xFF) != 0)
            differing |= static_cast<std::uint16_t>(1u << f.dut);
    rig.readSetup(7, 2);
    EXPECT_EQ(rig.nand().DataCompareBuff8(expected.data(), expected.size()), differing);
    rig.compareMask().set(0xFF00);
}

INSTANTIATE_TEST_SUITE_P(Patterns, Compare8, ::testing::ValuesIn(kCompareCases),
                         [](const ::testing::TestParamInfo<CompareCase>& i) {
                             return i.param.name;
                         });

// The record pointer may be null. The failing socket must still appear in the returned mask: one
// bit of byte 9 differs on socket 2, which gives 0b0100.
TEST(Compare8, RecordsOnlyWhenAsked) {
    Rig rig;
    ASSERT_FALSE(rig.init().threw);
    rig.setUp();
    rig.powerUp();
    std::vector<std::uint8_t> expected(64, 0xFF);
    std::vector<std::uint8_t> onDevice = expected;
    onDevice[9] = 0xFE;
    rig.storeDirect(2, 1, 0, onDevice);
    rig.readSetup(1, 0);
    EXPECT_EQ(rig.nand().DataCompareBuff8(expected.data(), expected.size(), 0, nullptr), 0b0100);
}

TEST(Compare8, ZeroLengthReadsNothing) {
    Rig rig;
    ASSERT_FALSE(rig.init().threw);
    rig.setUp();
    // Taken after init and setUp, which may use the bus themselves, so the comparison covers just
    // the two empty compares.
    const std::uint64_t before = rig.sim().bus().accesses();
    unsigned char none[1] = {0};
    unsigned long records[4] = {0, 0, 0, 0};
    EXPECT_EQ(rig.nand().DataCompareBuff8(none, 0), 0);
    EXPECT_EQ(rig.nand().DataCompareBuff8(none, 0, 0, records), 0);
    EXPECT_EQ(rig.sim().bus().accesses(), before);
}

// Two bits in word 3 and one in word 700 make 3 errors on socket 2. An allowance of 2 is passed at
// word 700, and an allowance of 3 lets the socket through. Positions count words here, not bytes.
TEST(Compare16, CountsAllSixteenBits) {
    RigConfig cfg;
    cfg.sim.device.dataWidth = 16;
    cfg.sim.device.mainWords = 1024;
    cfg.sim.device.spareWords = 32;
    Rig rig(cfg);
    ASSERT_FALSE(rig.init().threw);
    rig.setUp();
    rig.powerUp();

    std::vector<std::uint8_t> bytes = patternPage(rig.pageBytes(), 5);
    std::vector<std::uint16_t> expected(bytes.size() / 2);
    // The words are copied back to bytes in the same way before they are stored, so the host's
    // byte order cancels out.
    std::memcpy(expected.data(), bytes.data(), bytes.size());
    expected[3] |= 0x8001;
    expected[700] |= 0x0100;
    for (unsigned s = 0; s < 4; ++s) {
        std::vector<std::uint16_t> onDevice = expected;
        if (s == 2) {
            onDevice[3] &= static_cast<std::uint16_t>(~0x8001);
            onDevice[700] &= static_cast<std::uint16_t>(~0x0100);
        }
        std::vector<std::uint8_t> raw(bytes.size());
        std::memcpy(raw.data(), onDevice.data(), raw.size());
        rig.storeDirect(s, 4, 6, raw);
    }
    // No bit is ignored, as this bus uses all 16 lines. A mask of 0xFF00 would hide the flips in
    // bits 8 and 15.
    rig.compareMask().set(0);
    rig.readSetup(4, 6);
    unsigned long records[4] = {0, 0, 0, 0};
    EXPECT_EQ(rig.nand().DataCompareBuff16(expected.data(), expected.size(), 2, records), 0b0100);
    EXPECT_EQ(records[2], 700u | (3ul << 24));
    rig.readSetup(4, 6);
    EXPECT_EQ(rig.nand().DataCompareBuff16(expected.data(), expected.size(), 3, records), 0);
}

}  // namespace
}  // namespace nandtest

namespace nandtest {
namespace {

// Bit flips injected by the model on the read path: a socket with k flipped bits passes an
// allowance of k and fails one of k - 1 with a count of exactly k.
class InjectedFlips : public ::testing::TestWithParam<unsigned> {};

TEST_P(InjectedFlips, AreCountedExactly) {
    const unsigned k = GetParam();
    RigConfig cfg;
    // The fault sits on socket 2 at the same location that storeDirect and readSetup use below.
    // The stored page itself stays equal to the expected one, and only the data read back differs.
    cfg.sim.faults.flipBits(sim::Loc{2, 0, 11, 3}, k);
    Rig rig(cfg);
    ASSERT_FALSE(rig.init().threw);
    rig.setUp();
    rig.powerUp();
    std::vector<std::uint8_t> page = patternPage(rig.pageBytes(), 8);
    for (unsigned s = 0; s < 4; ++s) rig.storeDirect(s, 11, 3, page);

    unsigned long records[4] = {0, 0, 0, 0};
    rig.readSetup(11, 3);
    EXPECT_EQ(rig.nand().DataCompareBuff8(page.data(), page.size(), static_cast<int>(k), records),
              0);
    rig.readSetup(11, 3);
    // With k - 1 allowed, only the last flip can exceed the limit and there are no further ones,
    // so the recorded count must be exactly k. For k = 1 the allowance is 0.
    EXPECT_EQ(
        rig.nand().DataCompareBuff8(page.data(), page.size(), static_cast<int>(k - 1), records),
        0b0100);
    EXPECT_EQ(records[2] >> 24, k);
    // The test does not know where the model puts the flips, so it checks only that the position
    // lies inside the page.
    EXPECT_LT(records[2] & 0xFFFFFF, page.size());
    EXPECT_EQ(records[0] | records[1] | records[3], 0u);
}

// The counts start at 1, because k = 0 would make the second allowance -1, which means no limit.
INSTANTIATE_TEST_SUITE_P(Counts, InjectedFlips, ::testing::Values(1u, 2u, 3u, 8u));

}  // namespace
}  // namespace nandtest
