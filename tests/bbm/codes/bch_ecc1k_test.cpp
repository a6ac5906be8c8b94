// The 32-byte-per-1-KB BCH code and its page layouts.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "bbm/codes/BchEcc1k.h"
#include "codes_ref.h"

using namespace codes;
using coderef::Bytes;

namespace {

const char* kErasedEcc =
    "4E 58 0C 7D 69 8F 04 46 3C 7C C2 8E 2A 3E E1 BA EF 92 DD EC E5 65 8C C8 8E F1 65 C0 03 33 D9 00";

TEST(Bch1k, ErasedAndZeroChunks) {
    Bytes data(1024, 0xFF), ecc(32, 0x5A);
    Ecc_bch_1kIn_Out32Byte(data.data(), ecc.data());
    EXPECT_EQ(coderef::ToHex(ecc), kErasedEcc);
    EXPECT_EQ(data, Bytes(1024, 0xFF));
    std::fill(data.begin(), data.end(), 0);
    Ecc_bch_1kIn_Out32Byte(data.data(), ecc.data());
    EXPECT_EQ(ecc, Bytes(32, 0));
}

TEST(Bch1k, LastEccByteKeepsItsFourPadBitsClear) {
    for (uint32_t seed = 1; seed < 20; ++seed) {
        const Bytes data = coderef::Random(1024, seed);
        uint8_t ecc[32];
        Ecc_bch_1kIn_Out32Byte(data.data(), ecc);
        EXPECT_EQ(ecc[31] & 0xF0, 0) << seed;
    }
}

TEST(Bch1k, GeneratorTablesAreHighestPowerFirst) {
    const uint8_t* g1 = g_1();
    const uint8_t* g2 = g_2();
    EXPECT_EQ(g1[0], 1);
    EXPECT_EQ(g1[252], 1);
    EXPECT_EQ(g2[0], 1);
    EXPECT_EQ(g2[420], 1);
    const auto& gen = Bch1kEncoder().Generator();  // index = power
    for (unsigned i = 0; i <= 252; ++i) ASSERT_EQ(g1[i], gen[252 - i]) << i;
}

// The one-byte-per-bit encoder gives the same codeword as the packed one, and the packed
// message/parity of the whole 1056-byte result round-trips through the bit helpers.
TEST(Bch1k, BitArrayEncoderMatchesThePackedCode) {
    const Bytes data = coderef::Random(1024, 99);
    std::vector<uint8_t> msg(8192), word(8448, 0);
    data_expand_to_bit(data.data(), msg.data(), 1024);
    EXPECT_EQ(msg[0], data[0] & 1);
    EXPECT_EQ(msg[7], data[0] >> 7);
    bch_encoder(word.data(), msg.data(), 0, 8192, 8444);
    Bytes packed(1056);
    data_contract_to_byte(word.data(), packed.data(), 1056);
    uint8_t ecc[32];
    Ecc_bch_1kIn_Out32Byte(data.data(), ecc);
    EXPECT_TRUE(std::equal(data.begin(), data.end(), packed.begin()));
    EXPECT_EQ(coderef::ToHex(packed.data() + 1024, 32), coderef::ToHex(ecc, 32));

    std::vector<uint8_t> word4(8448, 0);
    bch_encoder(word4.data(), msg.data(), 8192, 8444);
    EXPECT_EQ(word4, word);
}

// The bit-serial form with a register of n - k entries, for a message of another length and for
// the t = 30 table, against the reference division.
TEST(Bch1k, BitArrayEncoderOtherSelectorAndShortMessage) {
    const Bytes data = coderef::Random(40, 5);
    const auto bits = coderef::Bits(data, true);
    std::vector<uint8_t> word(bits.size() + 420);
    bch_encoder(word.data(), bits.data(), 1, static_cast<int>(bits.size()),
                static_cast<int>(word.size()));
    std::vector<uint8_t> gen(421);
    for (unsigned i = 0; i <= 420; ++i) gen[i] = g_2()[420 - i];
    const auto ref = coderef::Remainder(bits, gen);
    for (unsigned j = 0; j < 420; ++j) ASSERT_EQ(word[bits.size() + j], ref[419 - j]) << j;
}

TEST(Bch1k, GenEccReConstructLaysOutTwoChunks) {
    Bytes page = coderef::Random(2112 + 64, 3);
    const Bytes before = page;
    GenEccReConstruct(page.data());
    uint8_t ecc0[32], ecc1[32];
    Ecc_bch_1kIn_Out32Byte(before.data(), ecc0);
    Ecc_bch_1kIn_Out32Byte(before.data() + 1024, ecc1);
    EXPECT_TRUE(std::equal(before.begin(), before.begin() + 1024, page.begin()));
    EXPECT_EQ(coderef::ToHex(page.data() + 1024, 32), coderef::ToHex(ecc0, 32));
    EXPECT_TRUE(std::equal(before.begin() + 1024, before.begin() + 2048, page.begin() + 1056));
    EXPECT_EQ(coderef::ToHex(page.data() + 2080, 32), coderef::ToHex(ecc1, 32));
    EXPECT_TRUE(std::equal(before.begin() + 2112, before.end(), page.begin() + 2112));
}

TEST(Bch1k, CalculateEccPlacesWholeChunksAndErasesTheRest) {
    struct Case {
        size_t pageBytes, chunks, placed;
    };
    for (const Case c : {Case{2112, 2, 2}, Case{4224, 4, 4}, Case{2112, 3, 2}, Case{528, 0, 0}}) {
        Bytes page = coderef::Random(c.pageBytes, static_cast<uint32_t>(c.pageBytes + c.chunks));
        const Bytes before = page;
        CalculateECC(page.data(), page.size(), c.chunks);
        for (size_t k = 0; k < c.placed; ++k) {
            uint8_t ecc[32];
            Ecc_bch_1kIn_Out32Byte(before.data() + 1024 * k, ecc);
            EXPECT_TRUE(std::equal(before.begin() + 1024 * k, before.begin() + 1024 * (k + 1),
                                   page.begin() + 1056 * k));
            EXPECT_EQ(coderef::ToHex(page.data() + 1056 * k + 1024, 32), coderef::ToHex(ecc, 32));
        }
        for (size_t i = 1056 * c.placed; i < c.pageBytes; ++i) ASSERT_EQ(page[i], 0xFF) << i;
    }
}

}  // namespace
