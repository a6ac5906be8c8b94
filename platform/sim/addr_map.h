// Target-map addresses the simulated programmer answers (the same numbers on every build).
#pragma once

#include <cstdint>

namespace sim {
namespace addr {

constexpr std::uint32_t kImmr = 0xFA200000;
constexpr std::uint32_t kBR0 = kImmr + 0x100, kOR0 = kImmr + 0x104;
constexpr std::uint32_t kBR3 = kImmr + 0x118, kOR3 = kImmr + 0x11C;
constexpr std::uint32_t kTimer = kImmr + 0x99C;  // 16-bit free-running microsecond counter

constexpr std::uint32_t kFpgaBase = 0xFA400000;   // BaseAddrGet; no register here
constexpr std::uint32_t kScope = kFpgaBase + 0x0C;
constexpr std::uint32_t kGangPort = kFpgaBase + 0x40;
constexpr std::uint32_t kSinglePort = kFpgaBase + 0x44;
constexpr std::uint32_t kCmpData = kFpgaBase + 0x48;
constexpr std::uint32_t kCmpMask = kFpgaBase + 0x4C;
constexpr std::uint32_t kIndexBase = kFpgaBase + 0x100;  // index i (other than 4) at + 4 i

constexpr std::uint32_t kNandPage = 0xFA800000;  // index 4 NAND_CTRL
constexpr std::uint32_t kSmCmd = kNandPage + 0x80;
constexpr std::uint32_t kSmControl = kNandPage + 0x84;
constexpr std::uint32_t kSmLength = kNandPage + 0x88;
constexpr std::uint32_t kSmCompQ = kNandPage + 0x8C;
constexpr std::uint32_t kSmDataMask = kNandPage + 0x90;
constexpr std::uint32_t kSmPinSel = kNandPage + 0x94;
constexpr std::uint32_t kSmOeWe = kNandPage + 0x98;
constexpr std::uint32_t kSmRouting = kNandPage + 0xA0;
constexpr std::uint32_t kSmBitErr = kNandPage + 0xA4;
constexpr std::uint32_t kSmExtPins = kNandPage + 0xA8;
constexpr std::uint32_t kSmBusyWait = kNandPage + 0xAC;
constexpr std::uint32_t kSmRamStart = kNandPage + 0xB0;
constexpr std::uint32_t kHfMsCtrl = 0xFA800218;
constexpr std::uint32_t kHfLen1 = 0xFA800228;
constexpr std::uint32_t kHfLen2 = 0xFA800240;
constexpr std::uint32_t kHfFirst = 0xFA800218, kHfLast = 0xFA80024C;  // 32-bit registers
constexpr std::uint32_t kHfMsAddr = kNandPage + 0x250;

constexpr std::uint32_t kBram1 = kNandPage + 0x10000;    // engine page buffer, 2048 words
constexpr std::uint32_t kBram1b = kNandPage + 0x11000;   // second buffer below revision 4
constexpr std::uint32_t kAddrSets = kNandPage + 0x12000; // 16 words
constexpr std::uint32_t kBram2 = kNandPage + 0x14000;    // second page buffer, revision >= 4
constexpr std::uint32_t kRecords = kNandPage + 0x16000;  // bit-error records, 255 words
constexpr std::uint32_t kPageRam = kNandPage + 0x18000;  // Hyper-Feed page RAM, 0x4800 bytes
constexpr std::uint32_t kPageRamRead = 0xFA824000;       // the same RAM, read window
constexpr std::uint32_t kPageRamBytes = 0x4800;

// FPGARegPtrGet answers: 0 for indexes with no register.
constexpr std::uint32_t fpgaReg(unsigned index) {
    return index == 4 ? kNandPage
           : (index <= 3 || (index >= 5 && index <= 9) || (index >= 12 && index <= 16) ||
              index == 21 || index == 26)
               ? kIndexBase + 4u * index
               : 0u;
}

}  // namespace addr
}  // namespace sim
