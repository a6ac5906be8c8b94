// The parameterised CRC: catalogue check values of each parameter form the schemes use, and the
// sliced tables against a bit-serial register over random data of every length class.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "bbm/codes/Crc.h"
#include "codes_ref.h"

using codes::Crc;
using codes::CrcParams;

namespace {

// One bit at a time, straight from the definition: no tables, no slicing.
uint32_t BitSerial(const CrcParams& c, const uint8_t* p, size_t n) {
    const uint32_t mask = c.width == 32 ? 0xFFFFFFFFu : (1u << c.width) - 1u;
    const uint32_t top = 1u << (c.width - 1);
    uint32_t r = c.init & mask;
    for (size_t i = 0; i < n; ++i)
        for (unsigned b = 0; b < 8; ++b) {
            if (c.reflected) {
                const uint32_t in = (p[i] >> b) & 1u;
                r = ((r ^ in) & 1u) ? (r >> 1) ^ c.poly : r >> 1;
            } else {
                const uint32_t in = (p[i] >> (7 - b)) & 1u;
                const bool fb = ((r & top) != 0) != (in != 0);
                r = ((r << 1) & mask) ^ (fb ? c.poly : 0u);
            }
        }
    return (r ^ c.xorOut) & mask;
}

struct CheckCase {
    const char* name;
    CrcParams params;
    const char* text;
    uint32_t want;
};

void PrintTo(const CheckCase& c, std::ostream* os) { *os << c.name; }

class CrcCheckTest : public ::testing::TestWithParam<CheckCase> {};

TEST_P(CrcCheckTest, GivesTheKnownValue) {
    const CheckCase& c = GetParam();
    const Crc crc(c.params);
    const auto* p = reinterpret_cast<const uint8_t*>(c.text);
    EXPECT_EQ(crc(p, std::strlen(c.text)), c.want);
    EXPECT_EQ(BitSerial(c.params, p, std::strlen(c.text)), c.want);
}

INSTANTIATE_TEST_SUITE_P(
    Forms, CrcCheckTest,
    ::testing::Values(
        CheckCase{"Bzip2", codes::kCrc32Bzip2, "123456789", 0xFC891918u},
        CheckCase{"Mpeg2", codes::kCrc32Mpeg2, "123456789", 0x0376E6E7u},
        CheckCase{"Lsb84088000Init1", codes::kCrc32Lsb84088000Init1, "123456789", 0x04FC6C0Au},
        CheckCase{"Lsb8408", codes::kCrc16Lsb8408, "123456789", 0x6F91u},
        // The reflected IEEE CRC-32, with and without its final complement.
        CheckCase{"Crc32", codes::kCrc32, "123456789", 0xCBF43926u},
        CheckCase{"Crc32NoFinal", {32, 0xEDB88320u, true, 0xFFFFFFFFu, 0}, "123456789",
                  ~0xCBF43926u},
        // 16-bit forms: reflected 0x8408 from 0 (KERMIT) and from all ones with the final
        // complement, and most-significant-first 0x8005 from 0x4F4E.
        CheckCase{"Kermit", {16, 0x8408u, true, 0, 0}, "123456789", 0x2189u},
        CheckCase{"X25", {16, 0x8408u, true, 0xFFFFu, 0xFFFFu}, "123456789", 0x906Eu},
        CheckCase{"Msb8005From4F4E", codes::kCrc16Msb8005Init4F4E, "abc", 0x6B11u},
        CheckCase{"Empty", codes::kCrc32Bzip2, "", 0u}),
    [](const auto& i) { return std::string(i.param.name); });

TEST(CrcTest, SlicedTablesMatchTheBitSerialRegisterAtEveryLengthAndWidth) {
    const CrcParams forms[] = {codes::kCrc32Bzip2,
                             codes::kCrc32Lsb84088000Init1,
                             {16, 0x8408u, true, 0xFFFFu, 0},
                             {16, 0x8005u, false, 0x4F4Eu, 0},
                             {24, 0x864CFBu, false, 0xB704CEu, 0},
                             {8, 0x07u, false, 0, 0x55u},
                             {8, 0x8Cu, true, 0, 0}};
    const coderef::Bytes data = coderef::Random(2051, 77);
    for (const CrcParams& s : forms) {
        const Crc crc(s);
        for (size_t n : {size_t(0), size_t(1), size_t(3), size_t(4), size_t(5), size_t(7),
                         size_t(64), size_t(513), size_t(2048), size_t(2051)})
            EXPECT_EQ(crc(data.data(), n), BitSerial(s, data.data(), n))
                << "width " << s.width << (s.reflected ? " reflected" : "") << " n " << n;
    }
}

TEST(CrcTest, UpdateContinuesARegisterAcrossPieces) {
    const Crc crc(codes::kCrc32Bzip2);
    const coderef::Bytes data = coderef::Random(300, 5);
    uint32_t r = crc.Start();
    r = crc.Update(r, data.data(), 7);
    r = crc.Update(r, data.data() + 7, 200);
    r = crc.Update(r, data.data() + 207, 93);
    EXPECT_EQ(crc.Finish(r), crc(data.data(), data.size()));
}

}  // namespace
