// The Xilinx controller's 3-byte code of 512 bytes (Compute512_Xil) beside the MPC8313 form
// (EccGen_S): worked values of both, and a bitwise reference of the Xilinx packing (parities
// over the 4096 bit addresses, its own bit order, complemented only for an even bit count).
#include <gtest/gtest.h>

#include <string>

#include "bbm/codes/Hamming.h"
#include "codes_ref.h"

using coderef::Bytes;
using coderef::With;

namespace {

std::string Xil(const Bytes& d) {
    uint8_t e[3];
    codes::Compute512_Xil(d.data(), e);
    return coderef::ToHex(e, 3);
}

std::string Mpc(const Bytes& d) {
    uint8_t e[3];
    codes::EccGen_S(d.data(), e);
    return coderef::ToHex(e, 3);
}

// Straight from the definition: every data bit at address (i, b) into P(A = value of A).
std::string Reference(const uint8_t* d) {
    unsigned p[12][2] = {};  // address bits i0..i8 as 0..8, b0..b2 as 9..11
    unsigned all = 0;
    for (unsigned i = 0; i < 512; ++i)
        for (unsigned b = 0; b < 8; ++b) {
            const unsigned bit = d[i] >> b & 1u;
            all ^= bit;
            for (unsigned k = 0; k < 9; ++k) p[k][i >> k & 1u] ^= bit;
            for (unsigned k = 0; k < 3; ++k) p[9 + k][b >> k & 1u] ^= bit;
        }
    auto i0 = [&](unsigned k, unsigned v) { return p[k][v]; };
    auto b0 = [&](unsigned k, unsigned v) { return p[9 + k][v]; };
    // Bit 7 first, as the controller's table lists them.
    const unsigned rows[3][8] = {
        {i0(4, 0), i0(3, 0), i0(2, 0), i0(1, 0), i0(0, 0), b0(2, 0), b0(1, 0), b0(0, 0)},
        {i0(0, 1), b0(2, 1), b0(1, 1), b0(0, 1), i0(8, 0), i0(7, 0), i0(6, 0), i0(5, 0)},
        {i0(8, 1), i0(7, 1), i0(6, 1), i0(5, 1), i0(4, 1), i0(3, 1), i0(2, 1), i0(1, 1)},
    };
    uint8_t out[3];
    for (unsigned r = 0; r < 3; ++r) {
        unsigned v = 0;
        for (unsigned j = 0; j < 8; ++j) v |= rows[r][j] << (7 - j);
        out[r] = static_cast<uint8_t>(all ? v : ~v);
    }
    return coderef::ToHex(out, 3);
}

TEST(XilinxEcc, WorkedValuesBesideTheMpc8313Form) {
    Bytes counting(512);
    for (unsigned i = 0; i < 512; ++i) counting[i] = static_cast<uint8_t>(i);
    struct Case {
        const char* name;
        Bytes data;
        const char* xil;
        const char* mpc;
    };
    const Case cases[] = {
        {"erased", Bytes(512, 0xFF), "FF FF FF", "FF FF FF"},
        {"zeros", Bytes(512, 0x00), "FF FF FF", "FF FF FF"},
        {"byte 0 = FE", With(512, 0xFF, {{0, 0xFE}}), "FF 0F 00", "AA AA AA"},
        {"byte 511 = 7F", With(512, 0xFF, {{511, 0x7F}}), "00 F0 FF", "55 55 55"},
        {"block 0 marked bad", With(512, 0xFF, {{0, 0xFC}}), "FE EF FF", "FF FF F3"},
        {"byte i = i mod 256", counting, "FF FF FF", "FF FF FF"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Xil(c.data), c.xil) << c.name;
        EXPECT_EQ(Mpc(c.data), c.mpc) << c.name;
    }
}

TEST(XilinxEcc, MatchesTheBitwiseReference) {
    for (uint32_t seed = 1; seed <= 40; ++seed) {
        const Bytes d = coderef::Random(512, seed);
        EXPECT_EQ(Xil(d), Reference(d.data())) << seed;
    }
    // One bit set (odd count, stored as computed) and one bit cleared in an erased sector (odd
    // as well); two bits cleared (even, complemented) in every byte lane.
    for (size_t bit = 0; bit < 4096; bit += 61) {
        Bytes one(512, 0);
        one[bit / 8] = static_cast<uint8_t>(1u << (bit % 8));
        EXPECT_EQ(Xil(one), Reference(one.data())) << bit;
        Bytes two(512, 0xFF);
        two[bit / 8] = static_cast<uint8_t>(~(1u << (bit % 8)));
        two[(bit / 8 + 131) % 512] ^= 0x10;
        EXPECT_EQ(Xil(two), Reference(two.data())) << bit;
    }
}

}  // namespace
