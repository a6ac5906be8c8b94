// Single-error-correcting Hamming codes of the spare areas: line parities over the byte index
// and column parities over the bit position, in the block sizes, bit orders, packings and
// inversions the targets use.
//
// All of them are read off one pass, HammingSums: the XOR of all bytes (column parities) and, per
// address bit k of the byte index, the parity of the bytes whose index has bit k set. The pass
// works on 64-bit words (eight byte lanes), so a 512-byte block costs about 64 word XORs.
//
// Terms: parity of a byte = XOR of its 8 bits; LPk(1) = parity of the bytes whose index has bit
// k set, LPk(0) = the same for bit k clear; column parities of a byte c: CP0 = bits 0,2,4,6;
// CP1 = 1,3,5,7; CP2 = 0,1,4,5; CP3 = 2,3,6,7; CP4 = 0,1,2,3; CP5 = 4,5,6,7 (bit 0 the LSB).
#pragma once

#include <cstddef>
#include <cstdint>

namespace codes {

struct HammingSums {
    uint8_t columns = 0;  // XOR of all bytes
    uint32_t lineOdd = 0; // bit k: LPk(1)
    uint8_t total = 0;    // parity of all bytes (LPk(0) = total ^ LPk(1))

    unsigned Lp(unsigned k, unsigned v) const {
        const unsigned odd = (lineOdd >> k) & 1u;
        return v ? odd : odd ^ total;
    }
};

// Any length; lengths that are multiples of 64 take the word-parallel path.
HammingSums HammingSum(const uint8_t* data, size_t bytes);

// HammingSum with byte j at address j XOR 3: the data read as big-endian 32-bit words whose
// least significant byte is address 0 of its group (bytes a multiple of 4).
HammingSums HammingSumWordSwapped(const uint8_t* data, size_t bytes);

// Column parity CPn (n = 0..5) of a byte value.
unsigned ColumnParity(uint8_t c, unsigned n);

// 256 entries: bit 0 the parity of v, bit 1 zero, bits 2..7 CP0..CP5 of v.
const uint8_t* ColumnParityTable();

// 14-bit code of a 528-byte fragment (any length below 1024): the XOR, over every 1 bit at byte
// i, bit k, of (i << 4) | c(k), c(0..7) = D 7 C A 6 9 5 3.
uint16_t mphalnand_ECCCalculate(const uint8_t* data, size_t bytes);

// Shared result of EccGen3 and make_ecc_512; read it before the next call.
extern uint8_t ecc_gen[3];

// 512 bytes -> ecc_gen: byte 0 = LP3(1) LP3(0) LP2(1) LP2(0) LP1(1) LP1(0) LP0(1) LP0(0) (bit 7
// first), byte 1 the same for LP7..LP4, byte 2 = CP5 CP4 CP3 CP2 CP1 CP0 LP8(1) LP8(0);
// all 24 bits complemented when invert is true.
void EccGen3(const uint8_t* data, bool invert);
// EccGen3 with invert true, written to dst[0..2] instead of ecc_gen.
void EccGen_S(const uint8_t* data, uint8_t* dst);
// The Xilinx controller's 3 bytes of 512 (P(A=v): parity of the data bits whose address bit A is
// v; i0..i8 byte offset, b0..b2 bit in byte), bit 7 first: byte 0 = P(i4..i0=0) P(b2=0) P(b1=0)
// P(b0=0); byte 1 = P(i0=1) P(b2=1) P(b1=1) P(b0=1) P(i8..i5=0); byte 2 = P(i8..i1=1). All 24
// bits complemented only when the parity of all 4096 bits is 0.
void Compute512_Xil(const uint8_t* data, uint8_t* ecc);
// EccGen3's plain form over the bytes in the order 3,2,1,0,7,6,5,4,... (128 big-endian words whose
// least significant byte is address 0 of its group), into ecc_gen.
void make_ecc_512(const uint8_t* data);

// 256 16-bit words (word i = bytes 2i low, 2i+1 high) -> A[i] = the odd bits of word i,
// B[i] = the even bits.
void stream_split(const uint8_t* words, uint8_t* streamA, uint8_t* streamB);
// Line and column parities of two 256-byte streams, interleaved (A's bit first) into bytes 8..13
// of a 16-byte spare image whose other bytes are 0xFF; nothing complemented.
void yaffs_ECCCalculate(const uint8_t* streamA, const uint8_t* streamB, uint8_t* dst16);
// stream_split, then yaffs_ECCCalculate into dst16.
void EccGen_IMI6B(const uint8_t* words, uint8_t* dst16);

// 24-bit code of 512 bytes: 12 parity pairs, pair m in bits 2m (even: complement of the XOR of
// the data bits whose address bit is 0) and 2m+1 (odd: address bit 1); pairs 0..7 byte-offset
// bits i1..i8, pairs 8..10 bit-in-byte b0..b2, pair 11 byte-offset bit i0. Stored LSB first.
int make_ecc_512byte(const uint8_t* data);
// 10-bit code of 3 bytes: pair 0 i1, pairs 1..3 b0..b2, pair 4 i0. Stored LSB first (2 bytes).
int make_ecc_3byte(const uint8_t* data);
// bits[0..7] = the bits of c (bit 0 first), bits[8] = their XOR.
void parity_code(uint8_t c, int* bits);

// How the word-parity code numbers the 4096 data bits of a sector (bit k of byte i).
enum class WordParityView : uint8_t {
    Bytes,    // address 8i + k
    Words16,  // 16-bit words, the first byte of each pair the high byte: address 8(i ^ 1) + k
};
// Output rotations the callers use: byte view on 8-bit and on 16-bit devices, word view.
constexpr unsigned kWordParityRotate8Bit = 2;
constexpr unsigned kWordParityRotate16Bit = 4;
constexpr unsigned kWordParityRotateWords = 0;

// 3-byte word-parity code of 512 bytes. V (24 bits): bit 2k = parity of the data bits whose
// address has bit k clear, bit 2k + 1 of those with it set (k = 0..11). R = V rotated right by
// `rotate` (mod 24) within 24 bits; ecc = ~R bits 8-15, ~R bits 16-23, ~R bits 0-7. Data unchanged.
void ECC_Word32_3BYTE(const uint8_t* sector, uint8_t* ecc, WordParityView view, unsigned rotate);

// 4-byte large-page code of 512 bytes: bytes 0-2 as EccGen_S (every line and column parity
// inverted), byte 3 = 1, ~T, 1, ~T, 0000 from bit 7 down (T = parity of all 4096 bits).
void GetECC(const uint8_t* data, uint8_t* ecc);
// The first 2048 main bytes as eight 256-byte halves, nothing inverted. Half h: E1 bit k =
// parity of the bits whose address 8 x byte + bit has bit k set, E2 the same for k clear
// (k = 0..10); E1 then E2 as little-endian 16-bit values at spare 16 (h / 2) + 8 (even h) or
// + 12 (odd h). The other spare bytes stay as they are.
void UpdateECCLargeBlk(const uint8_t* main, uint8_t* spare);

// The controller parity codes of the MTK schemes. LEk / LOk: parity of the bytes whose index has
// bit k clear / set; CE1, CO1, CE2, CO2, CE4, CO4 = CP0..CP5 of the XOR of all bytes.
// 512 bytes -> 4 bytes, nothing inverted: bytes 0-1 the little-endian 12-bit word
// CE1 CE2 CE4 LE0..LE8 (bit 0 first), bytes 2-3 the same of CO1 CO2 CO4 LO0..LO8.
void GetECCVal(const uint8_t* data, uint8_t* ecc);
// The same parities as GetECCVal, as the 4-byte MECC of a table sector: E = the even word
// (CE1 CE2 CE4 LE0..LE8), O = the odd word; ecc = ~(O >> 8), ~O, ~(E >> 8), ~E (8 bits each, so
// bytes 0 and 2 always have their upper four bits set). Reads data + offset .. + 511.
void ComputeECC_V1(const uint8_t* data, uint8_t* ecc, size_t offset = 0);
// 256 bytes -> 3 bytes, every parity inverted (~): byte 0 = ~LE1..~LE7, bit 7 0; byte 1 =
// ~LO5 ~LO6 ~LO7 0 ~CE1 ~CE2 ~CE4 ~LE0; byte 2 = ~CO1 ~CO2 ~CO4 ~LO0..~LO4 (bit 0 first).
void make_ecc_256_ECC2(uint8_t* ecc, const uint8_t* data);
// The 12 address-bit parity pairs of 512 bytes, nothing inverted: for every 1 bit at A = 8 x
// byte + bit, E(k) toggles where bit k of A is 0 and O(k) where it is 1 (k = 0..11). wordBus16
// counts the byte index with bit 0 inverted (16-bit words, the first byte of each pair high).
// ECC_Hamming_3BYTE: out[0] = E(0..7), out[1] = O(0..7), out[2] = E(8..11) | O(8..11) << 4.
void ECC_Hamming_3BYTE(const uint8_t* data, uint8_t* out, bool wordBus16);
// The 24-bit word of the same pairs: E(k) in bit 16 + k, O(k) in bit k.
uint32_t EccWord_512(const uint8_t* data);
// 8 bytes -> 2 bytes, inverted: byte 0 = ~CE1 ~CE2 ~CE4 ~LE0..~LE3, byte 1 = ~CO1 ~CO2 ~CO4
// ~LO0..~LO3 (bit 0 first; LO3 is always 0), bit 7 of both 0.
void make_ecc_8_ECC2(uint8_t* ecc, const uint8_t* data);

// 6-byte code of 512 bytes read as 256 16-bit device words (wordSize 1: byte 2k the low byte,
// 2: byte 2k the high byte). Each word splits into an even-bit and an odd-bit 8-bit stream; each
// stream gives 24 slots CP0 CP2 CP4 LP0 LP2 .. LP14 CP1 CP3 CP5 LP1 LP3 .. LP15 0 0 (LP2n =
// LPn(0), LP2n+1 = LPn(1) over the word index); bit 2t of the 48-bit result (ecc[0] bit 0 first)
// is the even stream's slot t, bit 2t + 1 the odd stream's. Nothing inverted.
void ECC_Monahans_6BYTE(const uint8_t* data, uint8_t* ecc, uint8_t wordSize);
// 3-byte code of 256 bytes, inverted: ecc[0] = ~(LP15 .. LP8), ecc[1] = ~(LP7 .. LP0) (bit 7
// first; LP2n = LPn(0), LP2n+1 = LPn(1)), ecc[2] = ~(CP5 .. CP0 0 0).
void Compute256(const uint8_t* data, uint8_t* ecc);
// Compute256 of each 256-byte half with the two bytes of every pair exchanged: ecc[0..2] the
// first half, ecc[3..5] the second.
void ECC_Monahans_2_3BByte(const uint8_t* data, uint8_t* ecc);

// 32-bit code of n bytes (FlashFX 4.1 map pages): bits 0..5 = ~CP0..~CP5, bit 6 + 2k =
// ~LPk(0), bit 7 + 2k = ~LPk(1) for k = 0..12. The target stores (e >> 14), (e >> 6) and
// (e << 2) | 3 as three bytes, which drops the index-bit-8 pair of a 512-byte sector.
uint32_t DclEccGenerate(const uint8_t* data, uint32_t n);

}  // namespace codes
