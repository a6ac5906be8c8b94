#include <cstring>

#include "bbm/codes/Bch.h"
#include "bbm/skip/BBMgr_ICERA.h"
#include "platform/ose/ose.h"

BBM_REGISTER_SCHEME(240, "BBM ICERA 4bit ECC", "..\\BBMgr_ICERA_4bitECC",
                    &BBMgr_ICERA_4bitECC::Construct)

namespace {

constexpr IceraHeaders::Names kNames = {"BBMgr_ICERA_4bitECC", "..\\BBMgr_ICERA_4bitECC", true};

// The reflected register: bit j holds the coefficient of x^(51 - j), so the remainder is written
// x^51 first into bit 0 on; message bytes LSB first.
constexpr codes::BchLayout kReflected = {codes::BitOrder::LsbFirst, false, false, true,
                                         codes::BitOrder::LsbFirst};
constexpr std::uint32_t kLastFragmentBytes = 520;  // stops before its own parity

const codes::BchEncoder& Code() { return codes::BchEncoder::NarrowSense(13, 0x25AF, 4); }

}  // namespace

BBMgr_ICERA_4bitECC::BBMgr_ICERA_4bitECC(const BB_SCHEME_PARAMS& p) : IceraHeaders(p, kNames) {}

BBMgr_ICERA_4bitECC::~BBMgr_ICERA_4bitECC() { dbgprintf("BBMgr_ICERA_4bitECC: dtor\n"); }

BadBlockMgr* BBMgr_ICERA_4bitECC::Construct(BB_SCHEME_PARAMS* params) {
    return ConstructScheme<BBMgr_ICERA_4bitECC>(params);
}

void BBMgr_ICERA_4bitECC::CalculateParity(const std::uint8_t* data, std::uint32_t n,
                                          std::uint32_t& low, std::uint32_t& high) {
    std::uint8_t r[7];
    Code().Encode(data, n, kReflected, r, sizeof r);
    low = GetLE32(r);
    high = static_cast<std::uint32_t>(r[4]) | (static_cast<std::uint32_t>(r[5]) << 8) |
           (static_cast<std::uint32_t>(r[6] & 0x0Fu) << 16);
}

void BBMgr_ICERA_4bitECC::WriteFragmentCodes(std::uint8_t* page) {
    const std::uint32_t n = Fragments();
    for (std::uint32_t f = 0; f < n; ++f) {
        std::uint32_t low = 0, high = 0;
        CalculateParity(page + kFragmentBytes * f,
                        f + 1u == n ? kLastFragmentBytes : kFragmentBytes, low, high);
        PutLE32(page + CodeAt(f), low);
        PutLE32(page + CodeAt(f) + 4u, high);
    }
}

bool BBMgr_ICERA_4bitECC::FragmentCodesMatch(const std::uint8_t* page, std::uint8_t* work,
                                             std::uint32_t, int) {
    std::memcpy(work, page, m_page_sz_bytes);
    WriteFragmentCodes(work);
    return std::memcmp(work + m_mainarea_sz_bytes, page + m_mainarea_sz_bytes,
                       m_spare_sz_bytes) == 0;
}
