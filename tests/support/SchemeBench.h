// The scheme bench: one bad-block scheme, chosen by its unique ID, run on the standard algorithm
// over four simulated sockets, or on its own through the registry.
//
//   bench::SchemeJob job;                       // ID 1, 1024 blocks x 2 pages x (512 + 16)
//   job.bad = {{}, {1}, {3, 7}, {5, 6, 1000}};  // factory bad blocks per DUT index
//   bench::SchemeBench b(job);
//   ASSERT_EQ(b.run().rc, 0u) << b.harness().last();   // initialize .. power-down
//   EXPECT_EQ(b.holds(2, 4), 3);                // DUT 2's block 4 holds image block 3
//   EXPECT_EQ(b.map(2)[3], 4u);                 // the scheme's translation agrees
//
//   bench::SchemeUnit u(53, geometry);          // the scheme alone, no StdNand
//   u.powerUp({{}, {0x1234}, {}, {}});          // the power-up notifications in their order
//   u.pageData(u->NumBlocksProgGet() - 1, 0);   // the bytes each socket would get
//
// DUT index n is bit n of every mask and host socket 4 - n ("Skt%d" messages show 4 - n).
// The device is one die (8-bit bus unless the geometry says 16), factory marks in the first
// spare word of pages 0 and 1. The default image is pattern data (every page different) with
// those mark words erased, so that the power-down re-read of the marks passes wherever image
// pages land. Jobs with a bad block 0 on a socket need host::FailRule::keepSockets(READ) to keep
// that socket programmed.
#pragma once

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "DeviceRecords.h"
#include "bbm/BadBlockMgr.h"
#include "nand/stdnand_records.h"
#include "tests/support/Harness.h"

namespace bench {

using BlockList = std::vector<std::uint32_t>;
using SocketLists = std::vector<BlockList>;  // per DUT index, up to four

// Main and spare sizes are bus words, as in the device record (bytes on the 8-bit bus).
struct Geometry {
    std::uint32_t blocks = 1024;
    std::uint32_t pagesPerBlock = 2;  // at least 2: the marks are in pages 0 and 1
    std::uint32_t mainBytes = 512;
    std::uint32_t spareBytes = 16;
    std::uint32_t maxBad = 24;
    std::uint32_t imageBlocks = 1024;  // image blocks of the device record (and of the image)
    std::uint8_t busWidth = 8;         // 8 or 16
    std::uint32_t markWord = 0;        // spare word of the factory mark (and of the data check)

    std::uint32_t wordBytes() const { return busWidth / 8u; }
    std::uint32_t pageBytes() const { return (mainBytes + spareBytes) * wordBytes(); }
    std::uint32_t blockBytes() const { return pageBytes() * pagesPerBlock; }
};

// D blocks of 2048 + 64 bytes (a large-page device), B = 20, the image the size of the device.
Geometry LargePage(std::uint32_t blocks = 1024);

// The first n blocks from `from` on that are not in `bad`: where a skip scheme puts logical
// blocks 0 to n - 1 when it skips from `from`.
std::vector<std::uint32_t> GoodBlocks(const BlockList& bad, std::uint32_t n,
                                      std::uint32_t from = 0);

// What SchemeBench::contents() shows for a socket whose image block k lies on placed[k] and
// whose bad blocks were never programmed (or keep their mark, kOther): the rest erased.
std::vector<int> ExpectedContents(std::uint32_t blocks, const BlockList& bad,
                                  const std::vector<std::uint32_t>& placed);

// The device records of a bench geometry (a DEVPINS array of 4, DEVSECTORS of 2: first and last
// block).
void FillRecords(const Geometry& g, DEVPARMS& p, DEVPINS* pins, DEVSECTORS* sects,
                 StdNandParamsPins& a);

// A pattern image of `blocks` blocks with the factory-mark bytes erased.
host::Image MarkSafeImage(const Geometry& g, std::uint32_t blocks, std::uint32_t seed = 7);

struct SchemeJob {
    std::uint32_t schemeId = 1;   // "Bad block handling type"
    Geometry geometry;
    SocketLists bad;              // factory bad blocks per DUT index
    host::Image image;            // empty: MarkSafeImage(geometry, geometry.imageBlocks)
    std::map<std::string, std::uint32_t> settings;
    // Blocks the host's program and verify requests cover, from block 0 (the algorithm stops at
    // the scheme's count); 0 = the image's blocks.
    std::uint32_t hostBlocks = 0;
    std::uint16_t fpgaVersion = 0xF116;  // engine path; 0x0008 rev 0 = register path
    std::uint8_t fpgaRevision = 6;
    std::uint8_t jobSockets = 0x0F;
    std::vector<host::FailRule> failRules;  // scripted answers to failure reports
    std::function<void(host::HarnessConfig&)> tweak;  // last word on the bench's configuration
};

// The module, the scratch heap and the simulated bus are global: one SchemeBench or SchemeUnit
// lives at a time. Building a second while one is alive throws std::logic_error.
class ModuleLease {
public:
    ModuleLease();
    ~ModuleLease();
    ModuleLease(const ModuleLease&) = delete;
    ModuleLease& operator=(const ModuleLease&) = delete;

private:
    static int live_;
};

// What a physical block holds, for holds().
constexpr int kErased = -1;  // every page erased
constexpr int kOther = -2;   // data that is not an image block (tables, headers, partial pages)

class SchemeBench {
public:
    explicit SchemeBench(SchemeJob job);
    ~SchemeBench();
    SchemeBench(const SchemeBench&) = delete;
    SchemeBench& operator=(const SchemeBench&) = delete;

    // ---- steps (each a host call; throws caught into the result) ----
    host::OpResult initialize();
    host::OpResult powerUp();
    host::OpResult program();   // requests over [0, hostBlocks)
    host::OpResult verify();
    host::OpResult powerDown();
    // initialize, power-up, program, verify, power-down; stops at the first step that throws
    // or returns non-zero and returns that step's result (else power-down's).
    host::OpResult run();

    // ---- results ----
    // The scheme object the algorithm holds (after initialize()).
    BadBlockMgr* scheme() const;
    // The scheme's translation for DUT dut of every logical block below its NumBlocksProgGet.
    std::vector<std::uint32_t> map(unsigned dut) const;
    std::vector<std::uint8_t> page(unsigned dut, std::uint32_t block, std::uint32_t page) const;
    bool blockErased(unsigned dut, std::uint32_t block) const;
    // The image block whose pages DUT dut's physical block holds, kErased or kOther.
    int holds(unsigned dut, std::uint32_t block) const;
    // holds() for every physical block of the device.
    std::vector<int> contents(unsigned dut) const;
    std::vector<std::uint8_t> imagePage(std::uint32_t block, std::uint32_t page) const;

    const std::vector<std::string>& eventLog() const { return h_->eventLog(); }
    bool eventLogContains(const std::string& part) const { return h_->eventLogContains(part); }
    const std::vector<host::FailReport>& failReports() const { return h_->failReports(); }
    std::vector<std::string> debugLines() const { return h_->debugLines(); }

    const SchemeJob& job() const { return job_; }
    host::Harness& harness() { return *h_; }

private:
    std::uint32_t hostBlocks() const;

    ModuleLease lease_;
    SchemeJob job_;
    DEVPARMS parms_ = {};
    DEVPINS pins_[4] = {};
    DEVSECTORS sects_[2] = {};
    StdNandParamsPins params_ = {};
    std::map<std::string, std::uint32_t> imageIndex_;  // page 0 bytes -> image block
    std::unique_ptr<host::Harness> h_;
};

// The scheme alone: constructed through the registry (so "Bad blocking scheme = " is posted)
// with the bench host as FlashProgAPI, then Initialize. No algorithm object runs.
class SchemeUnit {
public:
    SchemeUnit(std::uint32_t schemeId, const Geometry& g,
               const std::map<std::string, std::uint32_t>& settings = {},
               std::uint8_t jobSockets = 0x0F, std::vector<host::FailRule> failRules = {},
               std::function<void(host::HarnessConfig&)> tweak = {});  // as SchemeJob::tweak
    ~SchemeUnit();
    SchemeUnit(const SchemeUnit&) = delete;
    SchemeUnit& operator=(const SchemeUnit&) = delete;

    BadBlockMgr* get() const { return mgr_; }
    BadBlockMgr* operator->() const { return mgr_; }

    // GetBlocksToMarkBad, NewDevicesNotify, ReportBadBlock for every block bad on any socket
    // (ascending, with its DUT mask), ReportBackBadBlock, PostBadBlockInfo; returns the answer
    // of BadBlocksReadNotify. Host throws propagate as host::HostThrow.
    bool powerUp(const SocketLists& bad);
    std::array<std::uint32_t, 4> translate(std::uint32_t logical);

    struct PageData {
        BadBlockMgr::DATA_MODE_E mode = BadBlockMgr::DATA_COMMON;
        std::array<bool, 4> present{};                 // pointer not null
        std::array<std::vector<std::uint8_t>, 4> bytes;  // page bytes (main + spare) per socket
    };
    // PageDataGet with a window over the whole image.
    PageData pageData(std::uint32_t block, std::uint32_t page);

    const Geometry& geometry() const { return geometry_; }
    host::Host& host() { return h_->host(); }
    host::Harness& harness() { return *h_; }
    const std::vector<std::string>& eventLog() const { return h_->eventLog(); }
    const std::vector<host::FailReport>& failReports() const { return h_->failReports(); }

private:
    ModuleLease lease_;
    Geometry geometry_;
    std::unique_ptr<host::Harness> h_;
    std::vector<std::uint8_t> window_;
    ImagePageInfo ipi_{};
    BadBlockMgr::BB_SCHEME_PARAMS params_{};
    BadBlockMgr* mgr_ = nullptr;
};

// Runs f and returns the host throw it raised; code 0 and "<nothing thrown>" when none.
template <class F>
host::HostThrow Caught(F&& f) {
    try {
        f();
    } catch (const host::HostThrow& t) {
        return t;
    }
    host::HostThrow none;
    none.msg = "<nothing thrown>";
    return none;
}

// The registry knows `id` under this display name and this file name (as the host shows it).
::testing::AssertionResult Registered(std::uint32_t id, const char* name, const char* file);

}  // namespace bench
