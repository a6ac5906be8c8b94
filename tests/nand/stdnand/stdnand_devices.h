// Device records for the StdNand tests and the bench built from them.
//
// Each test device owns its records (the algorithm writes the selected die's ID into DEVPARMS),
// so tests never share state through them. Geometries are small so whole-device jobs stay fast;
// the default device of the module is used where its own records matter.
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

#include "DeviceRecords.h"
#include "nand/stdnand.h"
#include "nand/stdnand_records.h"
#include "tests/support/Harness.h"

namespace stdnand_test {

enum class Kind {
    Small8,    // 8-bit, 64 blocks x 8 pages x (2048 + 64), like the default device otherwise
    Otp8,      // Small8 with an OTP area of two sectors and sector groups
    OtpList8,  // Otp8 with a sector record listing every sector index instead of the groups
    TwoDie16,  // 16-bit, two dies of 32 blocks x 8 pages x (1024 + 32) words, SUBTRACT_STARTBLK
    Small16,   // 16-bit small page: 64 blocks x 8 pages x (256 + 8) words, one-byte read command
    Large16,   // 16-bit, one die of 64 blocks x 8 pages x (2048 + 64) words
};

struct TestDevice {
    explicit TestDevice(Kind kind);
    TestDevice(const TestDevice&) = delete;
    TestDevice& operator=(const TestDevice&) = delete;

    // The algorithm, built the way AlgoCreate builds it for this kind of record.
    ZVAlgorithm* create();
    // A bench for this device: four sockets, the FPGA given, an image of `imageBlocks` blocks
    // whose mark bytes are erased.
    host::HarnessConfig config(std::uint16_t fpgaVersion = 0xF116, std::uint8_t revision = 6,
                               std::uint32_t imageBlocks = 0);

    std::uint32_t blocks() const { return params.dev_blocks; }
    std::uint32_t pageBytes() const {
        return (params.main_bytes + params.spare_bytes) * (parms.data_width / 8u);
    }
    std::uint32_t blockBytes() const { return pageBytes() * params.pages_per_block; }
    // Bus-word offset of the factory mark in the spare area (from bbmark_pos).
    std::uint32_t markOffset() const;

    Kind kind;
    DEVPARMS parms = {};
    DEVPINS pins[4] = {};
    DEVSECTORS sects[2] = {};
    DEVSECTORGROUPS groups[3] = {};
    std::vector<DEVSECTORS> sectorList;  // OtpList8: one {first, last} per sector index
    StdNandParamsPins params = {};
    NandDieInfo dies[2] = {};
    NAND_OTP_SECTOR otpSectors[2] = {};
    NAND_OTP_Info otp = {};
};

// An image of `blocks` blocks of pattern data whose factory-mark bytes are erased (0xFF).
host::Image MarkSafeImage(const TestDevice& dev, std::uint32_t blocks, std::uint32_t seed = 7);

// The StdNand object behind the bench's algorithm face.
StdNand* AsStdNand(host::Harness& h);

// Every StdNand test starts from fresh module-wide state and an empty scheme script.
void FreshModuleState();

// Failure reports and the last event-log and debug lines, for assertion messages.
std::string Describe(const host::Harness& h);

// The event-log lines from the first one containing `from` on.
std::vector<std::string> LogFrom(const host::Harness& h, const std::string& from);

}  // namespace stdnand_test
