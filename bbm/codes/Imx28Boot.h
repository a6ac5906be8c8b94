// The codes of the i.MX28 boot ROM's NAND pages.
//
// BCH page: 10 metadata bytes, then chunks of 512 data bytes each followed by 13 parity bytes
// (chunk j's data at 10 + 525j); chunk 0's parity covers the metadata too (522 bytes). The code
// is the GF(2^13) BCH-8 (x^13 + x^4 + x^3 + x + 1) with every byte entering bit 0 first and the
// parity packed from x^103 on, bit 0 of each byte first; no inversion, zero data gives zero
// parity.
//
// Boot-block checksum: the byte sum of a run, as a 32-bit word, inverted, stored least
// significant byte first. FCB parity: one Hamming parity byte (5 bits) per FCB byte.
#pragma once

#include <cstddef>
#include <cstdint>

#include "bbm/codes/Bch.h"

namespace codes {

constexpr size_t kImx28Metadata = 10;
constexpr size_t kImx28ChunkData = 512;
constexpr size_t kImx28ChunkParity = 13;
constexpr size_t kImx28ChunkStride = kImx28ChunkData + kImx28ChunkParity;

// The engine and layout of the chunk parity.
const BchEncoder& Imx28BchEncoder();
BchLayout Imx28BchLayout();

// Parity of one chunk into 13 bytes. offset 0 is chunk 0: it starts 10 bytes before data and
// covers 522 bytes; any other offset covers the 512 bytes at data.
void BCH_8bits_m13(const uint8_t* data, uint8_t* parity_out, int offset);

// Chunks of a page of `bytes` (main and spare): bytes / 512, fewer where the last one's parity
// would end past the page (a page below 535 bytes holds none).
unsigned Imx28PageChunks(size_t bytes);
// Byte offset of chunk j's parity.
constexpr size_t Imx28ParityOffset(unsigned j) { return kImx28Metadata + kImx28ChunkData + kImx28ChunkStride * j; }
// Writes the parity of every chunk of the page in place.
void Imx28EncodePage(uint8_t* page, size_t bytes);

// Checksum of count bytes from page + pos into out[0..3].
void ComputeCheckSum_IMX28(const uint8_t* page, uint8_t* out, int pos, int count);
uint32_t Imx28CheckSum(const uint8_t* data, size_t count);

// The FCB parity byte of d (bits 5..7 zero).
uint8_t Imx28FcbParity(uint8_t d);
// Parity bytes of count data bytes into out.
void Imx28FcbParityRun(const uint8_t* data, uint8_t* out, size_t count);
// Index of the first data byte whose stored parity differs, count when all match.
size_t Imx28FcbParityMismatch(const uint8_t* data, const uint8_t* parity, size_t count);

}  // namespace codes
