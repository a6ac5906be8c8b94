// NFC sector ECC: Reed-Solomon over GF(2^9), x^9 + x^4 + 1, roots alpha^1 .. alpha^8, 9 bytes per
// 528-byte sector (512 data bytes + 16 spare bytes).
//
// Sector bytes 0..518 are inverted, read as one bit stream (LSB of byte 0 first) and cut into 462
// 9-bit symbols, LSB first; symbol 461 holds only bits 5..7 of byte 518. Symbol 0 is the highest
// power. The remainder is packed r7 first, each register LSB first, into 72 bits, and every byte
// is inverted: ECC byte k goes to sector byte 519 + k. An erased sector gets an erased ECC.
#pragma once

#include <cstddef>
#include <cstdint>

#include "bbm/codes/ReedSolomon.h"

namespace codes {

constexpr size_t kNfcSectorBytes = 528;
constexpr size_t kNfcCoveredBytes = 519;  // data and spare bytes 0..6
constexpr size_t kNfcEccBytes = 9;

const ReedSolomon& NfcRs9();

// ECC of sector bytes 0..518 into ecc[0..8] (the bytes that go to sector bytes 519..527).
void ECC_NfcRS_9BYTE(const uint8_t* sector, uint8_t* ecc);

// Antilog table: entry i = alpha^i for i = 0..510, entry 511 = 1.
const uint32_t* dec2gf();
// Log table: entry v = i with alpha^i = v; entry 0 = 0, entry 1 = 511.
const uint32_t* gf2dec();

// Writes the 9 ECC bytes to spare[7..15]; spare[0..6] untouched. Returns 0.
int calc_ecc(const uint8_t* sector, uint8_t* spare);
// Packs 2n registers (r0 first in `regs`) into floor(9n/4) bytes, r7 first, LSB first; with flag
// 0 writes them inverted to sector bytes 519 on, otherwise packs only. Returns 0.
int calc_spare(char flag, int n, const uint32_t* regs, uint8_t* sector);
// The i.MX35 form without the flag (always writes, inverted).
int calc_spare(int n, const uint32_t* regs, uint8_t* sector);
// ECC of the sector at page + offset into out[0..8]; the page is not changed. Returns 0.
int ComputeNFC_ECC_IMX35(const uint8_t* page, uint8_t* out, int offset);

}  // namespace codes
