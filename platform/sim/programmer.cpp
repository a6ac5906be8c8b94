/*
 * Builds a simulated four-socket programmer from one configuration and puts its bus behind the
 * platform layer. The constructor wires clock, checker, trace, fault plan and page pool into the
 * dies, then joins FPGA and controller through the bus and applies the configured cell faults. No
 * host access reaches the model until install() swaps the bus in, and uninstall() puts the earlier
 * one back. Sockets can be empty, so code that walks them tests device() for null.
 */
#include "platform/sim/programmer.h"

#include <cerrno>
#include <cstdio>
#include <stdexcept>

#if !defined(PLAT_TARGET) && defined(__linux__)
#include <sys/mman.h>
#endif

namespace sim {

namespace {
// Any stray dereference of a target-map address faults at once instead of reading host memory.
void reserveTargetWindow() {
#if !defined(PLAT_TARGET) && defined(__linux__) && defined(MAP_FIXED_NOREPLACE)
    // Set before the attempt, so the process tries once however many programmers are installed;
    // the mapping is never released.
    static bool done = false;
    if (done) return;
    done = true;
    if (sizeof(void*) < 4) return;
    void* want = reinterpret_cast<void*>(static_cast<std::uintptr_t>(0xFA000000u));
    void* got = mmap(want, 0x01000000u, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_FIXED_NOREPLACE | MAP_NORESERVE, -1, 0);
    if (got == MAP_FAILED && errno == EEXIST) return;  // already mapped (a sanitizer's protected gap)
    // Kernels that don't know MAP_FIXED_NOREPLACE treat the address as a hint and may map
    // elsewhere; such a mapping is useless here and is given back.
    if (got == MAP_FAILED || got != want) {
        if (got != MAP_FAILED) munmap(got, 0x01000000u);
        std::fprintf(stderr, "sim: could not reserve 0xFA000000-0xFAFFFFFF; stray dereferences will not fault\n");
    }
#endif
}
}  // namespace

Programmer::Programmer(const ProgrammerConfig& cfg) : cfg_(cfg) {
    if (cfg_.device.dataWidth != 8 && cfg_.device.dataWidth != 16)
        throw std::invalid_argument("sim: device data width must be 8 or 16");
    if (cfg_.device.fullAddrCycles() == 0) throw std::invalid_argument("sim: ale_style above 7");
    // Must precede the Fpga, which is built from this configuration.
    if (cfg_.device.dies.empty()) cfg_.device.dies.push_back(DieConfig{});
    if (!cfg_.strict) checker_.setStrict(false);
    pool_ = std::make_unique<PagePool>(cfg_.device.pageBytes());
    mpc_ = std::make_unique<Mpc850>(cfg_.controller, clock_);
    switch (cfg_.faults.timer) {
    case FaultPlan::Timer::Normal: break;
    case FaultPlan::Timer::Slow: mpc_->setTimer(Mpc850::Timer::Slow); break;
    case FaultPlan::Timer::Stopped: mpc_->setTimer(Mpc850::Timer::Stopped); break;
    }
    // These pointers lead into this object's own members, so it must stay at one address while the
    // dies live.
    DieEnv env;
    env.clock = &clock_;
    env.timing = &cfg_.timing;
    env.checker = &checker_;
    env.trace = &trace_;
    env.faults = &cfg_.faults;
    env.pool = pool_.get();
    fpga_ = std::make_unique<Fpga>(cfg_.fpga, cfg_.device, cfg_.present, env, cfg_.faults);
    bus_ = std::make_unique<Bus>(*fpga_, *mpc_, clock_, cfg_.timing, checker_, trace_);
    checkPollCounts();
    for (const auto& fb : cfg_.faults.factoryBad) applyFactoryBad(fb);
    // A negative socket, die, block or page selects all of them: block 5 with page -1 covers pages
    // 0 to 63 of block 5 on a 64-page device. Unlike the factory marks, a position outside the
    // device is not skipped here; andWord throws std::out_of_range and construction fails.
    for (const auto& pp : cfg_.faults.preprogrammed) {
        for (unsigned s = 0; s < 4; ++s) {
            NandPackage* p = device(s);
            if (!p || (pp.at.socket >= 0 && pp.at.socket != s)) continue;
            for (unsigned d = 0; d < p->dies(); ++d) {
                if (pp.at.die >= 0 && pp.at.die != d) continue;
                const std::uint32_t b0 = pp.at.block >= 0 ? static_cast<std::uint32_t>(pp.at.block) : 0;
                const std::uint32_t b1 = pp.at.block >= 0 ? b0 + 1 : cfg_.device.blocks;
                const std::uint32_t p0 = pp.at.page >= 0 ? static_cast<std::uint32_t>(pp.at.page) : 0;
                const std::uint32_t p1 = pp.at.page >= 0 ? p0 + 1 : cfg_.device.pagesPerBlock;
                for (std::uint32_t b = b0; b < b1; ++b)
                    for (std::uint32_t pg = p0; pg < p1; ++pg)
                        for (std::uint32_t w = 0; w < pp.words; ++w)
                            p->die(d).andWord(b, pg, pp.column + w, pp.value);
            }
        }
    }
}

// Without this the platform layer could keep a pointer to a destroyed bus.
Programmer::~Programmer() { uninstall(); }

void Programmer::checkPollCounts() {
    const DeviceConfig& d = cfg_.device;
    // Microseconds per poll, taken as 1 when pollNs is 0 to avoid dividing by zero. With pollNs
    // 250, a 1500 us erase needs 6000 polls and warns against a count of 3000, while a 20 us read
    // needs 80 and passes against 500.
    const double poll = cfg_.timing.pollNs ? cfg_.timing.pollNs / 1000.0 : 1.0;
    struct Item {
        const char* what;
        std::uint32_t us, count;
    } items[] = {{"tBERS", d.timing.tBERS_us, d.eraseTimeout},
                 {"tPROG", d.timing.tPROG_us, d.progTimeout},
                 {"tR", d.timing.tR_us, d.readTimeout},
                 {"tRST", d.timing.tRST_us, d.resetTimeout}};
    for (const Item& it : items) {
        char buf[160];
        if (it.count == 0) {
            std::snprintf(buf, sizeof buf, "%s poll count is 0: the module skips that poll and counts it a pass", it.what);
            warnings_.push_back(buf);
        } else if (it.us / poll > it.count) {
            std::snprintf(buf, sizeof buf, "%s of %u us needs %.0f status polls, more than the record's %u", it.what,
                          it.us, it.us / poll, it.count);
            warnings_.push_back(buf);
        }
    }
    for (const auto& w : warnings_) trace_.note(0, -1, -1, w);
}

void Programmer::install() {
    // A second call would save our own bus as previous_, and uninstall() could then never restore
    // the real one.
    if (installed_) return;
    reserveTargetWindow();
    previous_ = plat::installBus(bus_.get());
    installed_ = true;
}

void Programmer::uninstall() {
    if (!installed_) return;
    // If another bus has been installed since, it stays in place.
    if (plat::bus() == bus_.get()) plat::installBus(previous_);
    installed_ = false;
}

bool Programmer::installed() const { return installed_ && plat::bus() == bus_.get(); }

// Null for an empty socket as well as for a number above 3.
NandPackage* Programmer::device(unsigned dut) { return dut < 4 ? fpga_->socket(dut).device.get() : nullptr; }

NandDie& Programmer::die(unsigned dut, unsigned d) {
    NandPackage* p = device(dut);
    if (!p || d >= p->dies()) throw std::out_of_range("sim: no such socket or die");
    return p->die(d);
}

// Pin 12 low means write protect, so it goes high before DUT access is opened. powerDown() closes
// access first, then lowers the pin and drops the supplies.
void Programmer::powerUp() {
    fpga_->setSupply(1, 3300, false);
    fpga_->setSupply(3, 1800, false);
    fpga_->setSupply(2, 3300, true);
    fpga_->setPin(12, true);
    fpga_->setDutAccess(true);
}

void Programmer::powerDown() {
    fpga_->setDutAccess(false);
    fpga_->setPin(12, false);
    fpga_->setSupply(1, 0, false);
    fpga_->setSupply(2, 0, false);
    fpga_->setSupply(3, 0, true);
}

void Programmer::applyFactoryBad(const FaultPlan::FactoryBad& fb) {
    for (unsigned s = 0; s < 4; ++s) {
        NandPackage* p = device(s);
        if (!p || (fb.at.socket >= 0 && fb.at.socket != s)) continue;
        for (unsigned d = 0; d < p->dies(); ++d) {
            if (fb.at.die >= 0 && fb.at.die != d) continue;
            // A mark needs one definite block: a negative number is skipped here, not read as
            // every block.
            if (fb.at.block < 0 || static_cast<std::uint64_t>(fb.at.block) >= cfg_.device.blocks) continue;
            const std::uint32_t block = static_cast<std::uint32_t>(fb.at.block);
            NandDie& die = p->die(d);
            const std::vector<std::uint32_t> pages = fb.mark.pages.empty() ? cfg_.device.markPages() : fb.mark.pages;
            const std::uint32_t col =
                fb.mark.column >= 0 ? static_cast<std::uint32_t>(fb.mark.column) : cfg_.device.markColumn();
            std::uint16_t v = fb.mark.value;
            // A one-byte mark keeps 0xFF in the other half, which an AND leaves unchanged: value
            // 0x12 becomes 0xFF12 for Low and 0x12FF for High.
            if (cfg_.device.dataWidth == 16) {
                if (fb.mark.bytes == MarkSpec::Bytes::Low) v = static_cast<std::uint16_t>(0xFF00u | (v & 0xFFu));
                else if (fb.mark.bytes == MarkSpec::Bytes::High) v = static_cast<std::uint16_t>((v << 8) | 0xFFu);
            }
            for (std::uint32_t pg : pages)
                if (pg < cfg_.device.pagesPerBlock && col < cfg_.device.pageWords()) die.andWord(block, pg, col, v);
            // The block is flagged even when every mark position fell outside the page and nothing
            // was written.
            die.markFactoryBad(block);
        }
    }
}

void Programmer::injectFactoryBad(unsigned dut, std::uint32_t block, const MarkSpec& m, unsigned die) {
    FaultPlan::FactoryBad fb{Loc{dut, die, block, kAny}, m};
    // The dies' environment points at this plan, so the entry is recorded there as well as applied
    // to the cells.
    cfg_.faults.factoryBad.push_back(fb);
    applyFactoryBad(fb);
}

// Counts per die, so a page shared by four sockets counts four times here but takes up one page in
// storageBytes().
std::size_t Programmer::storedPages() const {
    std::size_t n = 0;
    for (unsigned s = 0; s < 4; ++s)
        if (const NandPackage* p = fpga_->socket(s).device.get()) n += p->storedPages();
    return n;
}

std::size_t Programmer::storageBytes() const { return pool_->bytesInUse(); }

}  // namespace sim
