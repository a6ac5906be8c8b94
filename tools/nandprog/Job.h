// A programming job as nandprog reads it from a TOML file: the device, the image, the operator's
// job settings, the sockets in use with their factory bad blocks and faults, the FPGA kind and
// the operations in order. LoadJob checks everything it can before anything runs, so a bad job
// file ends with one message naming the file, the line and the field.
#pragma once

#include <cstdint>
#include <map>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/sim/faults.h"

namespace nandprog {

// A job file or image the runner refuses; the message names the file and the field.
struct JobError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

enum class FpgaKind { Plain, Engine, HyperFeed };
const char* FpgaKindName(FpgaKind k);

// The device: the module's compiled-in one, or a test geometry described in the job.
struct DeviceSpec {
    static constexpr const char* kBuiltInName = "FDX_FMN4ED2DBK-A_FBGA_130";
    static constexpr unsigned kMaxDies = 2;
    static constexpr unsigned kMaxOtpSectors = 4;
    static constexpr std::uint32_t kOtpSectorWords = 512;

    bool builtIn = true;
    std::string name = kBuiltInName;
    std::uint32_t blocks = 0;  // whole device (all dies)
    std::uint32_t pagesPerBlock = 0;
    std::uint32_t mainBytes = 0;  // bytes, also on a 16-bit bus
    std::uint32_t spareBytes = 0;
    unsigned busWidth = 8;
    std::uint32_t maxBadBlocks = 0;
    unsigned aleStyle = 5;
    std::uint8_t makerId = 0;
    std::uint8_t deviceId = 0;
    std::vector<std::uint8_t> extraIds;
    std::vector<std::uint8_t> dieIds;  // one per die
    unsigned otpSectors = 0;

    unsigned dies() const { return static_cast<unsigned>(dieIds.size()); }
    std::uint32_t blocksPerDie() const { return blocks / dies(); }
    std::uint32_t pageBytes() const { return mainBytes + spareBytes; }
    std::uint64_t blockBytes() const { return std::uint64_t{pageBytes()} * pagesPerBlock; }
    std::uint64_t deviceBytes() const { return blockBytes() * blocks; }
    std::uint64_t otpBytes() const {
        return std::uint64_t{otpSectors} * kOtpSectorWords * (busWidth / 8u);
    }

    // The compiled-in device as the module's records describe it.
    static DeviceSpec BuiltIn();
};

struct SocketSpec {
    unsigned number = 0;  // host socket number 1..4
    bool empty = false;   // in the job, but no device in the socket
    std::vector<sim::FaultPlan::FactoryBad> badBlocks;
    unsigned dut() const { return 4u - number; }
};

enum class OpKind { IDCheck, Erase, BlankCheck, Program, Verify, Read, Protect };
const char* OpKindName(OpKind k);

struct OpSpec {
    OpKind kind = OpKind::Program;
    std::uint32_t firstBlock = 0;  // program / verify / read: first image block
    std::uint32_t blocks = 0;      // 0 = to the end of the image
};

// The host answers the module's stop check with stop from this point on, as when the operator
// presses stop: at the check the operation makes before its block `block` (the module checks
// once per block; blocks counted from 0 within the operation).
struct StopSpec {
    bool set = false;
    std::string operation;  // "PowerUp" or an operation name
    std::uint32_t block = 0;
};

struct Job {
    // The host's work area; large enough for every registered scheme (the largest asks for
    // 0x110000 bytes).
    static constexpr std::uint32_t kDefaultWorkArea = 0x200000;

    std::string path;  // the job file as given
    DeviceSpec device;
    std::string imagePath;  // resolved against the job file's folder
    std::uint64_t imageBytes = 0;
    FpgaKind fpga = FpgaKind::Engine;
    std::map<std::string, std::uint32_t> values;  // numeric job settings
    std::map<std::string, std::string> strings;   // text job settings
    std::vector<SocketSpec> sockets;              // ascending socket number
    sim::FaultPlan faults;                        // every socket's faults and bad blocks
    std::vector<OpSpec> ops;
    std::uint32_t windowBlocks = 64;  // blocks per image window of a request
    std::uint32_t workAreaBytes = kDefaultWorkArea;
    StopSpec stop;

    // End of the whole-image range of program, verify and read: the image blocks, and with OTP
    // data after the device's blocks also the OTP sectors, which requests name by the sector
    // indexes following the last block.
    std::uint32_t pagedEnd() const {
        if (device.otpSectors != 0 && imageBytes > device.deviceBytes())
            return device.blocks + device.otpSectors;
        return imageBlocks();
    }
    std::uint8_t jobMask() const;      // DUT mask of the sockets in use
    std::uint8_t presentMask() const;  // DUT mask of the sockets holding a device
    // Image blocks, a partial last block counted; OTP data after the device's blocks is not.
    std::uint32_t imageBlocks() const {
        const std::uint64_t n = (imageBytes + device.blockBytes() - 1) / device.blockBytes();
        return static_cast<std::uint32_t>(n < device.blocks ? n : device.blocks);
    }
};

// Reads and checks a job file; the image must exist and fit the device. Throws JobError.
Job LoadJob(const std::string& path);

}  // namespace nandprog
