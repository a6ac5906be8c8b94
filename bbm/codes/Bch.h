// One systematic binary BCH (cyclic-code) encoder for every scheme's BCH variant.
//
// The parity of a message m(x) is r(x) = m(x) * x^r mod g(x), r = deg g, the first message bit
// being the highest power. The engine keeps the running remainder left-aligned in 64-bit words
// and divides 64 message bits per step through eight 256-entry tables (built once per
// generator), so the cost per byte is a few word XORs whatever r is. The input forms below are
// fused into that loop; LSB-first input runs through a bit-reflected copy of the tables, so that
// it costs no per-byte bit reversal.
//
// Variants differ only in how bytes become message bits and how parity bits become bytes;
// BchLayout describes both, so a scheme's code is one BchLayout plus one engine:
//   input : bit order inside each byte, inversion, exchange of the two bytes of each 16-bit pair;
//   output: order of the coefficients (x^(r-1) first or x^0 first), bit order inside each output
//           byte, inversion, the value of padding bits up to the output size, pair exchange.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace codes {

enum class BitOrder : uint8_t {
    MsbFirst,  // bit 7 of a byte is taken (or written) first
    LsbFirst,  // bit 0 first
};

struct BchLayout {
    BitOrder inputBits = BitOrder::MsbFirst;
    bool invertInput = false;
    bool swapInputPairs = false;   // message byte 2i is taken as 2i+1 and vice versa
    bool highFirst = true;         // emit x^(r-1) .. x^0; false emits x^0 .. x^(r-1)
    BitOrder outputBits = BitOrder::MsbFirst;
    bool invertParity = false;
    uint8_t padBit = 0;            // bits after the r parity bits, up to the output size
    bool swapOutputPairs = false;  // output byte 2i and 2i+1 exchanged after packing
};

// Message and parity taken as little-endian 16-bit words, each most significant bit first, both
// inverted, padding ones: erased data (all 0xFF) gives an all-0xFF code.
constexpr BchLayout kInvertedLe16Words{BitOrder::MsbFirst, true, true, true,
                                       BitOrder::MsbFirst, true, 1, true};

class BchEncoder {
public:
    static constexpr unsigned kMaxWords = 10;
    static constexpr unsigned kMaxParityBits = 64 * kMaxWords;

    // Running remainder, left-aligned: the coefficient of x^(r-1) is bit 63 of w[0].
    struct State {
        uint64_t w[kMaxWords];
    };

    // generator[i] = coefficient of x^i (0 or 1); the last entry (x^r) must be 1, 1 <= r <= 640.
    // Throws std::invalid_argument otherwise.
    explicit BchEncoder(const std::vector<uint8_t>& generator);

    // The narrow-sense code over GF(2^m) (primitive poly) correcting t errors; built once per
    // parameter set and kept.
    static const BchEncoder& NarrowSense(unsigned m, uint32_t poly, unsigned t);
    // NarrowSense for callers that must not throw (module code answering the host): null when
    // the parameter set is refused.
    static const BchEncoder* FindNarrowSense(unsigned m, uint32_t poly, unsigned t) noexcept;
    // An encoder for an explicit generator (e.g. a BCH generator times (x + 1)); kept likewise.
    static const BchEncoder& ForGenerator(const std::vector<uint8_t>& generator);

    unsigned ParityBits() const { return r_; }
    const std::vector<uint8_t>& Generator() const { return gen_; }

    void Reset(State& s) const;
    // Divides further message bytes in; bytes are taken MSB first (bit 7 first) unless a layout
    // says otherwise (see Encode).
    void Feed(State& s, const uint8_t* data, size_t bytes) const;
    // Divides the low `count` bits of `bits` in (count <= 64), the highest of them first.
    void FeedBits(State& s, uint64_t bits, unsigned count) const;
    // Coefficient (0/1) of x^power of the remainder, power < ParityBits().
    unsigned Coefficient(const State& s, unsigned power) const;
    // Writes the remainder as `outBytes` bytes in the layout's output form; bits beyond
    // outBytes * 8 are dropped.
    void Pack(const State& s, const BchLayout& layout, uint8_t* out, size_t outBytes) const;

    // The whole job: message bytes through the layout's input form, parity into out.
    void Encode(const uint8_t* data, size_t bytes, const BchLayout& layout, uint8_t* out,
                size_t outBytes) const;

private:
    using FeedFn = void (*)(const uint64_t* tables, uint64_t* w, const uint8_t* p, size_t steps);

    size_t EntryWord(unsigned k, unsigned b, unsigned i) const;  // index into tables_
    void FeedByte(State& s, uint8_t byte) const;
    void FeedMode(State& s, const uint8_t* data, size_t bytes, unsigned mode) const;

    std::vector<uint8_t> gen_;
    unsigned r_;
    unsigned words_;
    std::vector<uint64_t> tables_;     // table k folds byte k of a 64-bit step (see EntryWord)
    std::vector<uint64_t> reflected_;  // the same, bit-reversed, for LSB-first input
    const FeedFn* feeds_;           // the division loop for each input form
};

// Bit and byte helpers the variants share.
uint8_t ReverseBits8(uint8_t v);
void SwapBytePairs(uint8_t* data, size_t bytes);  // bytes 2i <-> 2i+1; an odd last byte stays

}  // namespace codes
