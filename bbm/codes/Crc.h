// One table-driven CRC for every width from 8 to 32 bits, in both bit orders.
//
// A CRC is given as the register sees it:
// - width: register bits (8..32);
// - reflected false: data bits enter most significant first and the polynomial is in its normal
//   form (0x04C11DB7, 0x1021, 0x8005); reflected true: data bits enter least significant first and
//   the polynomial is the bit-reversed constant the shifting register XORs in (0xEDB88320, 0x8408,
//   0x84088000);
// - init: the register's value before the first byte, in that same form (a reflected register
//   that "starts at 1" has init 1);
// - xorOut: XORed into the register at the end.
// The tables are built at compile time when the Crc is a constexpr object; four byte tables
// ("slicing by four") take four bytes per step, so the result never depends on host byte order.
#pragma once

#include <cstddef>
#include <cstdint>

namespace codes {

struct CrcParams {
    unsigned width;
    uint32_t poly;
    bool reflected;
    uint32_t init;
    uint32_t xorOut;
};

// The forms the schemes use.
// CRC-32/BZIP2: normal 0x04C11DB7, init all ones, final complement ("123456789": 0xFC891918).
constexpr CrcParams kCrc32Bzip2 = {32, 0x04C11DB7u, false, 0xFFFFFFFFu, 0xFFFFFFFFu};
// CRC-32/MPEG-2: the same without the final complement ("123456789": 0x0376E6E7).
constexpr CrcParams kCrc32Mpeg2 = {32, 0x04C11DB7u, false, 0xFFFFFFFFu, 0};
// x^32 + x^16 + x^12 + x^5 + 1 shifted least significant bit first from a register of 1, no
// final XOR ("123456789": 0x04FC6C0A).
constexpr CrcParams kCrc32Lsb84088000Init1 = {32, 0x84088000u, true, 1u, 0};
// x^16 + x^12 + x^5 + 1 shifted least significant bit first (0x8408) from all ones, no final
// XOR ("123456789": 0x6F91).
constexpr CrcParams kCrc16Lsb8408 = {16, 0x8408u, true, 0xFFFFu, 0};
// CRC-32 (IEEE 802.3): reflected 0xEDB88320, init all ones, final complement ("123456789":
// 0xCBF43926).
constexpr CrcParams kCrc32 = {32, 0xEDB88320u, true, 0xFFFFFFFFu, 0xFFFFFFFFu};
// x^16 + x^15 + x^2 + 1 (0x8005) shifted most significant bit first from 0x4F4E, no final XOR
// ("abc": 0x6B11).
constexpr CrcParams kCrc16Msb8005Init4F4E = {16, 0x8005u, false, 0x4F4Eu, 0};

class Crc {
public:
    constexpr explicit Crc(const CrcParams& params) : m_params(params), m_table() {
        // A width outside 8..32 stops a constant-evaluated Crc from compiling.
        if (params.width < 8 || params.width > 32) throw "CRC width must be 8..32";
        const uint32_t top = 0x80000000u;
        for (uint32_t i = 0; i < 256; ++i) {
            uint32_t r = 0;
            if (params.reflected) {
                r = i;
                for (int k = 0; k < 8; ++k) r = (r & 1u) ? (r >> 1) ^ params.poly : r >> 1;
            } else {
                // Left-aligned in 32 bits, so that one shift rule serves every width.
                const uint32_t poly = params.poly << (32 - params.width);
                r = i << 24;
                for (int k = 0; k < 8; ++k) r = (r & top) ? (r << 1) ^ poly : r << 1;
            }
            m_table[0][i] = r;
        }
        for (uint32_t i = 0; i < 256; ++i)
            for (int t = 1; t < 4; ++t) {
                const uint32_t prev = m_table[t - 1][i];
                m_table[t][i] = params.reflected ? (prev >> 8) ^ m_table[0][prev & 0xFFu]
                                               : (prev << 8) ^ m_table[0][prev >> 24];
            }
    }

    const CrcParams& Params() const { return m_params; }

    // The CRC of n bytes: Finish(Update(Start(), data, n)).
    uint32_t operator()(const uint8_t* data, size_t n) const {
        return Finish(Update(Start(), data, n));
    }
    uint32_t Start() const { return m_params.init & Mask(); }
    // Feeds n more bytes into a register (Start() or a previous Update), without the final XOR.
    uint32_t Update(uint32_t reg, const uint8_t* data, size_t n) const;
    uint32_t Finish(uint32_t reg) const { return (reg ^ m_params.xorOut) & Mask(); }

private:
    uint32_t Mask() const { return m_params.width == 32 ? 0xFFFFFFFFu : (1u << m_params.width) - 1u; }

    CrcParams m_params;
    uint32_t m_table[4][256];
};

}  // namespace codes
