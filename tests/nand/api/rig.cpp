/*
 * Builds a complete simulated programmer for one test and drives the NAND bus through single
 * register cycles. The constructor stacks programmer, board, host and bus object, and the
 * destructor takes them down in the opposite order, clearing the static wrapper state that
 * outlives a rig. A test normally calls init(), setUp() and powerUp() in that order, then uses the
 * page helpers, which are built from command(), address() and waitReady(). stored() and
 * storeDirect() go round the bus to the simulated cells, so a test can check one path against the
 * other.
 */
#include "tests/nand/api/rig.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "framework/LM_Phapi.h"
#include "platform/ose/ose_sim.h"

namespace nandtest {

Rig::Rig(RigConfig cfg) : cfg_(std::move(cfg)) {
    // The top-level image replaces whatever cfg.host.image held, so board and host work from the
    // same data.
    cfg_.host.image = cfg_.image;
    prog_ = std::make_unique<sim::Programmer>(cfg_.sim);
    prog_->install();
    board_ = std::make_unique<host::SimBoard>(*prog_, cfg_.image);
    host_ = std::make_unique<host::Host>(*board_, cfg_.host);
    // The debug log is shared by the whole process, so its length is kept here and debugLines()
    // returns only what comes later. Output from the registration and object creation below is
    // included.
    debugStart_ = ose_sim::debugLines().size();
    // Each rig is a fresh programmer: the wrapper fetches its registers again.
    LM_Phapi::m_initialized = false;
    LM_Phapi::LMRegisterAPI(host_.get());
    nand_ = NANDHardwareAPI::CreateObj();
}

Rig::~Rig() {
    // A destructor is noexcept by default, so a host throw that escaped here would end the whole
    // test program. It is turned into a failure of the current test instead.
    try {
        NANDHardwareAPI::DeleteObj(nand_);
    } catch (const host::HostThrow& t) {
        ADD_FAILURE() << "restoring the hardware defaults threw code " << t.code << " " << t.msg;
    }
    // The statics outlive the rig and were registered with this host, so they are cleared before
    // the host is destroyed.
    LM_Phapi::m_flashapi_p = nullptr;
    LM_Phapi::m_initialized = false;
    // The host holds on to the board and the board to the programmer, so the users go first.
    host_.reset();
    board_.reset();
    prog_.reset();
}

// Only HostThrow is caught; other exceptions pass on to the test framework. Without a throw,
// thrown keeps its default value and only threw is meaningful.
Outcome Rig::run(const std::function<void()>& f) {
    Outcome o;
    try {
        f();
    } catch (const host::HostThrow& t) {
        o.threw = true;
        o.thrown = t;
    }
    return o;
}

Outcome Rig::init(bool perDut) {
    // A nonzero return is recorded as a test failure here, while a throw skips the comparison and
    // shows up in the Outcome.
    return run([&] { EXPECT_EQ(nand_->Initialize(host_.get(), perDut), 0); });
}

NAND_API_PARMS Rig::params(std::uint32_t busyPollUs) const {
    const sim::DeviceConfig& d = cfg_.sim.device;
    // Value-initialised, so fields not assigned below are zero.
    NAND_API_PARMS p{};
    p.PageSize = d.pageWords();
    p.NumAddrBytes = d.fullAddrCycles();
    p.DataWidth = d.dataWidth;
    p.WaitStates = 0;
    p.TwoByteReadCmd = d.twoByteRead() ? 1 : 0;
    p.uSdelayBusyPoll = busyPollUs;
    return p;
}

void Rig::setUp(std::uint32_t busyPollUs) {
    // Engine parameters are loaded only when the FPGA has an engine; the pins are needed in either
    // case.
    if (nand_->SpeedUpInstalled()) {
        NAND_API_PARMS p = params(busyPollUs);
        nand_->SetFPGADefaults();
        nand_->SM_InitNandParameters(&p);
    }
    nand_->InitPins(PIN_CE, static_cast<PIN_NAME_E>(10), PIN_A27, PIN_A28, PIN_A29);
}

void Rig::powerUp() {
    prog_->powerUp();
    // A NAND ignores commands while its chip enable is high, so CE goes low before the reset
    // command.
    nand_->PinSet(PIN_CE, PIN_LOW);
    command(0xFF);
    EXPECT_TRUE(waitReady());
}

void Rig::command(std::uint8_t c) {
    // CLE high marks the byte as a command. It must drop again afterwards, or the device would
    // take the next address or data byte as a command too.
    nand_->SetCLE(true);
    nand_->GangPort().set(c);
    nand_->SetCLE(false);
}

void Rig::address(std::uint32_t block, std::uint32_t page) {
    const std::uint32_t blocks[4] = {block, block, block, block};
    address(blocks, page);
}

// Sends the column cycles as zeros, then the row with its low byte first. With 64 pages per block,
// block 5 page 3 is row 5 * 64 + 3 = 323 = 0x143, sent as 0x43, 0x01 and then zeros for further
// row cycles.
void Rig::address(const std::uint32_t blocks[4], std::uint32_t page) {
    const sim::DeviceConfig& d = cfg_.sim.device;
    const unsigned cols = d.colAddrCycles();
    const unsigned rows = d.rowAddrCycles();
    for (unsigned c = 0; c < cols; ++c) {
        unsigned short zero[4] = {0, 0, 0, 0};
        nand_->AddrWriteSet(zero);
    }
    for (unsigned r = 0; r < rows; ++r) {
        unsigned short bytes[4];
        for (int s = 0; s < 4; ++s) {
            const std::uint32_t row = blocks[s] * d.pagesPerBlock + page;
            bytes[s] = static_cast<unsigned short>((row >> (8 * r)) & 0xFF);
        }
        nand_->AddrWriteSet(bytes);
    }
}

// Lets the FPGA compare the status of the sockets: a gang read returns one mismatch bit per socket
// in the low four bits, so zero means they are all ready. With polls = 0 the result is false.
bool Rig::waitReady(unsigned polls) {
    const std::uint16_t ready = cfg_.sim.device.readyBit();
    const std::uint16_t savedMask = compareMask().get();
    nand_->CompareDataReg().set(ready);
    // Set mask bits are left out of the comparison. For a ready bit of 0x40 the mask is 0xFFBF, so
    // pass/fail and other status bits cannot disturb the result.
    compareMask().set(static_cast<std::uint16_t>(~ready));
    command(0x70);
    bool ok = false;
    for (unsigned i = 0; i < polls && !ok; ++i) ok = (nand_->GangPort().get() & 0x0F) == 0;
    // Later data compares depend on the mask, so the caller's value is put back on the timeout
    // path as well. The compare data register keeps the ready bit.
    compareMask().set(savedMask);
    return ok;
}

void Rig::readSetup(std::uint32_t block, std::uint32_t page) {
    command(0x00);
    address(block, page);
    if (cfg_.sim.device.twoByteRead()) command(0x30);
    EXPECT_TRUE(waitReady());
    command(0x00);  // back to data output after the status reads
}

// Waits for the end of programming but does not look at the pass/fail status; use stored() to
// check the cells.
void Rig::programPage(std::uint32_t block, std::uint32_t page,
                      const std::vector<std::uint8_t>& data) {
    command(0x80);
    address(block, page);
    // The write calls take a non-const pointer, hence the copy. On a 16-bit device the length is
    // counted in words.
    std::vector<std::uint8_t> copy = data;
    if (cfg_.sim.device.dataWidth == 16)
        nand_->DataWriteBuff16(reinterpret_cast<unsigned short*>(copy.data()), copy.size() / 2);
    else
        nand_->DataWriteBuff8(copy.data(), copy.size());
    command(0x10);
    EXPECT_TRUE(waitReady());
}

plat::Reg16 Rig::compareMask() const {
    return plat::Reg16(static_cast<plat::addr_t>(sim::addr::kCmpMask));
}

void Rig::setActive(std::uint8_t dutMask) { prog_->setActiveMask(dutMask); }

std::vector<std::uint8_t> Rig::stored(unsigned dut, std::uint32_t block, std::uint32_t page) {
    std::vector<std::uint8_t> out(pageBytes());
    prog_->die(dut).readPage(block, page, out.data());
    return out;
}

void Rig::storeDirect(unsigned dut, std::uint32_t block, std::uint32_t page,
                      const std::vector<std::uint8_t>& data) {
    // Programming can only clear bits, so the 0xFF filling leaves the cells behind a short data
    // block unchanged. Data must not be longer than one page.
    std::vector<std::uint8_t> full(pageBytes(), 0xFF);
    std::copy(data.begin(), data.end(), full.begin());
    prog_->die(dut).programPage(block, page, full.data());
}

std::vector<std::string> Rig::debugLines() const {
    std::vector<std::string> all = ose_sim::debugLines();
    // The shared log may have been emptied since the rig was built; the start index would then lie
    // past its end.
    if (debugStart_ >= all.size()) return {};
    return std::vector<std::string>(all.begin() + static_cast<std::ptrdiff_t>(debugStart_),
                                    all.end());
}

bool Rig::debugContains(const std::string& part) const {
    for (const std::string& l : debugLines())
        if (l.find(part) != std::string::npos) return true;
    return false;
}

std::uint32_t Rig::read32(std::uint32_t addr) const {
    return plat::rd<std::uint32_t>(static_cast<plat::addr_t>(addr));
}

// A linear congruential generator in wrapping 32-bit arithmetic, so one seed gives the same bytes
// on each platform. Bits 16 to 23 are taken because the lowest bits of such a generator repeat
// after short periods.
std::vector<std::uint8_t> patternPage(std::uint32_t bytes, std::uint32_t seed) {
    std::vector<std::uint8_t> v(bytes);
    std::uint32_t x = seed * 2654435761u + 12345u;
    for (std::uint32_t i = 0; i < bytes; ++i) {
        x = x * 1103515245u + 12345u;
        v[i] = static_cast<std::uint8_t>(x >> 16);
    }
    // The fixed first byte guarantees that a page never looks erased, whatever the seed.
    if (bytes > 0) v[0] = 0x5A;
    return v;
}

}  // namespace nandtest
