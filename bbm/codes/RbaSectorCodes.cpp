/*
 * Computes three alternative sector codes: BCH over GF(2^14), BCH over GF(2^13) and a Reed-Solomon
 * code with 10-bit symbols. The BCH functions stream data and then spare bytes through an encoder
 * state and write the parity to a caller's buffer. The Reed-Solomon function works on one
 * contiguous sector and writes its parity right behind the message.
 */
#include "bbm/codes/RbaSectorCodes.h"

#include "bbm/codes/ReedSolomon.h"
#include "bbm/codes/Rs10.h"

namespace codes {

namespace {

constexpr size_t kRsSpareMessage = 6;
constexpr size_t kRsSymbols = kRbaSectorData + kRsSpareMessage;  // 518
constexpr unsigned kRsRoots = 8;

const BchLayout& MsbLayout() {
    static const BchLayout layout;  // MSB first in and out, x^(r-1) first, no inversion
    return layout;
}

}  // namespace

const BchEncoder& RbaBch14Encoder() {
    static const BchEncoder& enc = BchEncoder::NarrowSense(14, 0x5803, 4);
    return enc;
}

const BchEncoder& RbaBch13Encoder() {
    static const BchEncoder& enc = BchEncoder::NarrowSense(13, 0x201B, 4);
    return enc;
}

void RbaBch14Sector(const uint8_t* data, const uint8_t* spare, uint8_t* ecc) {
    const BchEncoder& enc = RbaBch14Encoder();
    BchEncoder::State s;
    enc.Reset(s);
    // Data must be fed before the spare bytes, because the parity depends on the order of the
    // message.
    enc.Feed(s, data, kRbaSectorData);
    enc.Feed(s, spare, kRbaBchSpareMessage);
    enc.Pack(s, MsbLayout(), ecc, kRbaBchEccBytes);
}

void RbaBch13Sector(const uint8_t* data, uint8_t* ecc) {
    static const uint8_t kErased[kRbaBchSpareMessage] = {0xFF, 0xFF, 0xFF, 0xFF, 0xFF,
                                                         0xFF, 0xFF, 0xFF, 0xFF};
    const BchEncoder& enc = RbaBch13Encoder();
    BchEncoder::State s;
    enc.Reset(s);
    enc.Feed(s, data, kRbaSectorData);
    enc.Feed(s, kErased, sizeof kErased);
    // Four zero bits complete the message after the nine constant 0xFF bytes, giving 521 * 8 + 4 =
    // 4172 bits; the real spare content has no influence.
    enc.FeedBits(s, 0, 4);
    // Packed left-aligned: x^51 .. x^0 then four pad bits; the target keeps them right-aligned.
    uint8_t p[kRbaBchEccBytes];
    enc.Pack(s, MsbLayout(), p, sizeof p);
    // Shifts the whole parity right by four bits, each byte taking the low nibble of the one
    // before: AB CD becomes 0A BC, with the pad bits falling off the end.
    ecc[0] = static_cast<uint8_t>(p[0] >> 4);
    for (size_t i = 1; i < kRbaBchEccBytes; ++i)
        ecc[i] = static_cast<uint8_t>((p[i - 1] << 4) | (p[i] >> 4));
}

void RbaRs10Sector(uint8_t* sector) {
    uint8_t symbols[kRsSymbols];
    // Swaps the bytes of each 16-bit word, so each byte becomes one symbol in big-endian word
    // order. The step of two relies on the symbol count, 518, being even.
    for (size_t i = 0; i < kRsSymbols; i += 2) {
        symbols[i] = sector[i + 1];
        symbols[i + 1] = sector[i];
    }
    uint16_t r[kRsRoots];
    static const ReedSolomon& rs = Rs10();
    rs.EncodeBytes(symbols, kRsSymbols, r);
    uint16_t high_first[kRsRoots];
    // Puts r7 first, as the packing starts with the highest register; eight 10-bit registers fill
    // exactly 10 bytes.
    for (unsigned i = 0; i < kRsRoots; ++i) high_first[i] = r[kRsRoots - 1 - i];
    uint8_t* ecc = sector + kRsSymbols;
    PackSymbols(high_first, kRsRoots, 10, BitOrder::MsbFirst, ecc);  // five big-endian words
    SwapBytePairs(ecc, 10);                                          // stored little-endian
}

}  // namespace codes
