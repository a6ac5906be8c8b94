#include "bbm/codes/Crc.h"

namespace codes {

uint32_t Crc::Update(uint32_t reg, const uint8_t* p, size_t n) const {
    const auto& t = m_table;
    if (m_params.reflected) {
        uint32_t r = reg & Mask();
        for (; n >= 4; n -= 4, p += 4) {
            r ^= uint32_t(p[0]) | (uint32_t(p[1]) << 8) | (uint32_t(p[2]) << 16) |
                 (uint32_t(p[3]) << 24);
            r = t[3][r & 0xFFu] ^ t[2][(r >> 8) & 0xFFu] ^ t[1][(r >> 16) & 0xFFu] ^ t[0][r >> 24];
        }
        for (; n > 0; --n, ++p) r = t[0][(r ^ *p) & 0xFFu] ^ (r >> 8);
        return r;
    }
    const unsigned pad = 32 - m_params.width;
    uint32_t r = (reg & Mask()) << pad;
    for (; n >= 4; n -= 4, p += 4) {
        r ^= (uint32_t(p[0]) << 24) | (uint32_t(p[1]) << 16) | (uint32_t(p[2]) << 8) |
             uint32_t(p[3]);
        r = t[3][r >> 24] ^ t[2][(r >> 16) & 0xFFu] ^ t[1][(r >> 8) & 0xFFu] ^ t[0][r & 0xFFu];
    }
    for (; n > 0; --n, ++p) r = t[0][(r >> 24) ^ *p] ^ (r << 8);
    return r >> pad;
}

}  // namespace codes
