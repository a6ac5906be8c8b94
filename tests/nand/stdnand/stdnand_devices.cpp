/*
 * Describes the test devices twice, once as the records the algorithm is created from and once as
 * the simulated device it runs on, and the two must agree. The TestDevice constructor starts from
 * a common 8-bit record and changes it per kind, create() picks the matching StdNand factory call,
 * and config() builds the harness settings with an image whose bad-block markers stay FF. The
 * remaining helpers reset the module's static state between tests and turn a harness's logs into
 * readable failure text.
 */
#include "tests/nand/stdnand/stdnand_devices.h"

#include <cstring>
#include <sstream>

#include "FlashAlg64.h"
#include "tests/nand/stdnand/stdnand_scheme.h"
#include "tests/support/SchemeBench.h"

namespace stdnand_test {

namespace {

// Used for the algorithm's record and for the simulated device, so the two sides cannot drift
// apart.
constexpr std::uint8_t kOtpEntry[] = {0xA5, 0x5A};
constexpr std::uint32_t kOtpSectorWords = 512;

// 8-bit, 64 blocks of 8 pages of 2048 + 64 bytes, 8 bad blocks allowed.
void BaseRecords(TestDevice& d) {
    bench::Geometry g;
    g.blocks = 64;
    g.pagesPerBlock = 8;
    g.mainBytes = 2048;
    g.spareBytes = 64;
    g.maxBad = 8;
    g.imageBlocks = 64;
    bench::FillRecords(g, d.parms, d.pins, d.sects, d.params);
}

}  // namespace

TestDevice::TestDevice(Kind k) : kind(k) {
    BaseRecords(*this);
    // Sizes are in device words, which are bytes on this 8-bit base: 8 * (2048 + 64) = 16896 per
    // block.
    const std::uint32_t blockWords =
        params.pages_per_block * (params.main_bytes + params.spare_bytes);
    // Only the first and the last block are listed, with inclusive ends: 0 to 16895 and 1064448 to
    // 1081343.
    sects[0] = {0, blockWords - 1u};
    sects[1] = {(params.dev_blocks - 1u) * blockWords, params.dev_blocks * blockWords - 1u};
    if (kind == Kind::Otp8 || kind == Kind::OtpList8) {
        // Groups hold the start address as high and low half, the sector size and the sector
        // count. The OTP area follows directly after the main array at 64 * 16896 = 1081344, and
        // the all-zero group closes the list.
        groups[0] = {0, 0, blockWords, params.dev_blocks};
        const std::uint64_t otpStart = std::uint64_t{params.dev_blocks} * blockWords;
        groups[1] = {static_cast<std::uint32_t>(otpStart >> 32),
                     static_cast<std::uint32_t>(otpStart), kOtpSectorWords, 2};
        groups[2] = {0, 0, 0, 0};
        // OTP sectors are numbered on from the main blocks, here 64 and 65.
        otpSectors[0] = {params.dev_blocks, 0, 2, 0};
        otpSectors[1] = {params.dev_blocks + 1u, 0, 3, 0};
        otp.count = 2;
        otp.entry_len = sizeof kOtpEntry;
        std::memcpy(otp.entry_cmd, kOtpEntry, sizeof kOtpEntry);
        otp.flags = 3;
        otp.read_confirm_cmd = 0x30;
        otp.prog_confirm_cmd = 0x10;
        // The record points at this device's own table, so the device must stay alive while the
        // record is in use.
        otp.sectors = otpSectors;
        // The same layout as the groups, written out sector by sector for OtpList8: 64 main
        // blocks, then two OTP sectors of 512 words, 1081344 to 1081855 and 1081856 to 1082367.
        for (std::uint32_t b = 0; b < params.dev_blocks; ++b)
            sectorList.push_back({b * blockWords, (b + 1u) * blockWords - 1u});
        const std::uint32_t otpFirst = static_cast<std::uint32_t>(otpStart);
        for (std::uint32_t k = 0; k < 2; ++k)
            sectorList.push_back({otpFirst + k * kOtpSectorWords,
                                  otpFirst + (k + 1u) * kOtpSectorWords - 1u});
    } else if (kind == Kind::TwoDie16) {
        parms.data_width = 16;
        parms.maker_id = 0x2C;
        parms.device_id = 0xB1;
        parms.layout_flags = 0x2040u | (1u << 8) | (1u << 12);
        // Despite their names these fields count device words: 1024 + 32 words of 16 bits are 2112
        // bytes.
        params.main_bytes = 1024;
        params.spare_bytes = 32;
        // Each die covers an inclusive block range and has its own chip enable. The ranges must
        // match the 32 blocks per die and the IDs set in config().
        dies[0] = {0xB1, PIN_CE, 0, 31, {}};
        dies[1] = {0xB2, static_cast<PIN_NAME_E>(11), 32, 63, {}};
        // Computed again because blockWords was taken before the page size changed; a block is now
        // 8 * 1056 = 8448 words.
        const std::uint32_t words =
            params.pages_per_block * (params.main_bytes + params.spare_bytes);
        sects[0] = {0, words - 1u};
        sects[1] = {(params.dev_blocks - 1u) * words, params.dev_blocks * words - 1u};
    } else if (kind == Kind::Small16 || kind == Kind::Large16) {
        parms.data_width = 16;
        parms.maker_id = 0x2C;
        parms.device_id = kind == Kind::Small16 ? 0x56 : 0xBC;
        // Large16 keeps the base numbers, which now count 16-bit words, so its page has 4224
        // bytes. Small16 has 256 + 8 words, or 528 bytes.
        if (kind == Kind::Small16) {
            params.main_bytes = 256;
            params.spare_bytes = 8;
            params.ale_style = 1;  // one column cycle; the spare is opened with 50h
            parms.cmd_flags = 0;
        }
        const std::uint32_t words =
            params.pages_per_block * (params.main_bytes + params.spare_bytes);
        sects[0] = {0, words - 1u};
        sects[1] = {(params.dev_blocks - 1u) * words, params.dev_blocks * words - 1u};
    }
}

// Marker position in words from the start of the spare area. With the top bit of bbmark_pos set,
// the low 15 bits give it directly, so 0x8003 means 3; otherwise it is 5 on 8-bit devices and 0 on
// 16-bit ones.
std::uint32_t TestDevice::markOffset() const {
    return (parms.bbmark_pos & 0x8000u) ? (parms.bbmark_pos & 0x7FFFu)
                                        : (parms.data_width == 8 ? 5u : 0u);
}

// Each layout goes through the CreateObj overload that takes its tables. The plain zeros and nulls
// take part in choosing the overload, so changing their number or type can select another one.
ZVAlgorithm* TestDevice::create() {
    switch (kind) {
        case Kind::Small8:
            return StdNand::CreateObj(&parms, pins, sects, &params, 0, 0, 0, 0, 0, false);
        case Kind::Otp8: {
            StdNand* s = StdNand::CreateObj(&parms, pins, groups, &params, &otp, nullptr, nullptr,
                                            AlgorithmTypes::ALGO_FLASH64, 0, 0, 0, 0, 0, false);
            return s;
        }
        case Kind::OtpList8:
            return StdNand::CreateObj(&parms, pins, sectorList.data(), &params, &otp, 0, 0, 0, 0,
                                      0, false);
        case Kind::TwoDie16:
            return StdNand::CreateObj(&parms, pins, sects, &params, nullptr, dies, 0, 0, 0, 0, 0,
                                      false);
        case Kind::Small16:
        case Kind::Large16:
            return StdNand::CreateObj(&parms, pins, sects, &params, 0, 0, 0, 0, 0, false);
    }
    return nullptr;
}

host::HarnessConfig TestDevice::config(std::uint16_t fpgaVersion, std::uint8_t revision,
                                       std::uint32_t imageBlocks) {
    host::HarnessConfig cfg = host::HarnessConfig::fromRecord(parms, params);
    cfg.sim.fpga.version = fpgaVersion;
    cfg.sim.fpga.revision = revision;
    if (kind == Kind::TwoDie16) {
        // The simulator counts blocks per die: two dies of 32 give the 64 blocks of the record.
        cfg.sim.device.blocks = 32;
        cfg.sim.device.dies = {sim::DieConfig{PIN_CE, 0x2C, 0xB1}, sim::DieConfig{11, 0x2C, 0xB2}};
    }
    if (kind == Kind::Otp8 || kind == Kind::OtpList8) {
        cfg.sim.device.otp.entry.assign(kOtpEntry, kOtpEntry + sizeof kOtpEntry);
        cfg.sim.device.otp.readConfirm = 0x30;
        cfg.sim.device.otp.programConfirm = 0x10;
    }
    // An imageBlocks of 0 stands for the image size given in the record.
    cfg.image = MarkSafeImage(*this, imageBlocks ? imageBlocks : params.num_image_blocks);
    // The callback captures this device, which therefore has to outlive the configuration and any
    // harness using it.
    cfg.create = [this] { return create(); };
    return cfg;
}

// Fills the blocks with a seeded pattern and then forces the marker to FF on each page, so that
// programmed data cannot make a good block look bad.
host::Image MarkSafeImage(const TestDevice& dev, std::uint32_t blocks, std::uint32_t seed) {
    const std::uint32_t pageBytes = dev.pageBytes();
    const std::uint32_t ppb = dev.params.pages_per_block;
    // Widened before multiplying, so a large image does not overflow 32 bits.
    std::vector<std::uint8_t> bytes(std::size_t{blocks} * dev.blockBytes());
    for (std::size_t i = 0; i < bytes.size(); ++i) bytes[i] = host::Image::patternByte(seed, i);
    const std::uint32_t wordBytes = dev.parms.data_width / 8u;
    // Converts the marker from words to bytes. For the 16-bit two-die page with marker offset 0
    // this is 1024 * 2 = 2048, and bytes 2048 and 2049 are set.
    const std::uint32_t markByte = (dev.params.main_bytes + dev.markOffset()) * wordBytes;
    for (std::uint32_t b = 0; b < blocks; ++b) {
        for (std::uint32_t p = 0; p < ppb; ++p) {
            std::uint8_t* page = bytes.data() + (std::size_t{b} * ppb + p) * pageBytes;
            for (std::uint32_t k = 0; k < wordBytes; ++k) page[markByte + k] = 0xFF;
        }
    }
    return host::Image::fromBytes(std::move(bytes));
}

StdNand* AsStdNand(host::Harness& h) {
    // The casts are not checked at run time, so the harness must be running a StdNand, as one made
    // from TestDevice::config() does.
    return static_cast<StdNand*>(static_cast<FlashAlg64*>(static_cast<FlashAlg*>(h.algorithm())));
}

std::string Describe(const host::Harness& h) {
    std::ostringstream os;
    os << "last: " << h.last() << "\nreports:";
    for (const host::FailReport& r : h.failReports())
        os << " {op " << r.op << " mask 0x" << std::hex << unsigned(r.mask) << " addr 0x"
           << r.address << " value 0x" << r.value << std::dec << (r.answer ? " go" : " stop")
           << "}";
    const std::vector<std::string>& log = h.eventLog();
    os << "\nevent log tail:";
    // Shows the last 8 entries. The size test is needed because the subtraction is unsigned: 5 - 8
    // would wrap to a huge index and print nothing.
    for (std::size_t i = log.size() > 8 ? log.size() - 8 : 0; i < log.size(); ++i)
        os << "\n  " << log[i];
    const std::vector<std::string> dbg = h.debugLines();
    os << "\ndebug tail:";
    for (std::size_t i = dbg.size() > 12 ? dbg.size() - 12 : 0; i < dbg.size(); ++i)
        os << "\n  " << dbg[i];
    return os.str();
}

// Call this before building a harness; state left by an earlier test would otherwise influence the
// next one.
void FreshModuleState() {
    StdNand::ResetModuleStateForTests();
    ResetScript();
}

// Returns the event log from the first entry containing the text, that entry included, or an empty
// list when nothing matches.
std::vector<std::string> LogFrom(const host::Harness& h, const std::string& from) {
    const std::vector<std::string>& log = h.eventLog();
    for (std::size_t i = 0; i < log.size(); ++i)
        if (log[i].find(from) != std::string::npos)
            return std::vector<std::string>(log.begin() + static_cast<long>(i), log.end());
    return {};
}

}  // namespace stdnand_test
