// Protocol violations are reported with their rule, socket and time, and each rule can be
// switched off by name.
#include <gtest/gtest.h>

#include <functional>

#include "nand_bus.h"

using namespace simtest;

namespace {

struct Case {
    sim::Rule rule;
    int socket;  // expected socket, -1 = not about one socket
    // Must break the rule at least once; it may break others as well, since the test looks only
    // for its own.
    std::function<void(Rig&)> act;
    // False hands act a rig that is not powered up. The FirstCmdReset case needs this: it powers
    // up itself and then sends 0x90 as the first command instead of a reset.
    bool powered = true;
};

// Sets up the engine fully before starting it, so that the register-path command sent afterwards
// is the breach. The bare write of 0x100 to kSmCmd, without these settings, is an EngineStart case
// of its own.
void startEngineProgram() {
    plat::wr<std::uint32_t>(sim::addr::kSmControl, 0x0315);
    plat::wr<std::uint32_t>(sim::addr::kSmLength, 2112);
    plat::wr<std::uint32_t>(sim::addr::kSmDataMask, 0xFF);
    plat::wr<std::uint32_t>(sim::addr::kSmCmd, 0x100);
}

// Each entry breaks its rule by a small margin where it can: 2113 words are one more than the
// page's 2112, and a read from column 2111 takes the last word first, so the second gangRead is
// past the end. A rule may have several entries, one for each way of breaking it.
const Case kCases[] = {
    {sim::Rule::CleAleBoth, -1, [](Rig& r) { r.bus.ctrlSet(r.bus.cle | r.bus.ale); plat::wr<std::uint16_t>(sim::addr::kGangPort, 0x80); }},
    {sim::Rule::AddrCount, 0, [](Rig& r) { r.bus.cmd(0x80); r.bus.addr({0, 0, 0}); r.bus.data({1}); }},
    {sim::Rule::AddrCount, 0, [](Rig& r) { r.bus.cmd(0x60); r.bus.addr({0, 0}); r.bus.cmd(0xD0); }},
    {sim::Rule::DataOutsideProgram, 0, [](Rig& r) { r.bus.data({0xFF}); }},
    {sim::Rule::UnpoweredCycle, 0, [](Rig& r) { r.prog.enableDutAccess(false); r.bus.cmd(0x70); }},
    {sim::Rule::CeHighCycle, 0, [](Rig& r) { r.bus.ce(true); r.bus.cmd(0x70); }},
    {sim::Rule::FirstCmdReset, 0, [](Rig& r) { r.prog.powerUp(); r.bus.ce(false); r.bus.cmd(0x90); }, false},
    {sim::Rule::CmdOrder, 0, [](Rig& r) { r.bus.cmd(0x85); }},
    {sim::Rule::CmdOrder, 0, [](Rig& r) { r.bus.cmd(0xD0); }},
    {sim::Rule::CmdOrder, 0, [](Rig& r) { r.bus.program(0, {1}); r.bus.cmd(0x80); }},
    {sim::Rule::ReadWhileBusy, 0, [](Rig& r) { r.bus.cmd(0x00); r.bus.fullAddr(0, 0); r.bus.cmd(0x30); r.bus.gangRead(); }},
    {sim::Rule::TooManyData, 0, [](Rig& r) { r.bus.cmd(0x80); r.bus.fullAddr(0, 0); r.bus.data(std::vector<std::uint16_t>(2113, 0)); }},
    {sim::Rule::ProgramTwice, 0, [](Rig& r) { r.bus.program(0, {1}); r.bus.result(); r.bus.program(0, {1}); r.bus.result(); }},
    {sim::Rule::ReadPastEnd, 0, [](Rig& r) { r.bus.readPage(0, 2111); r.bus.gangRead(); r.bus.gangRead(); }},
    {sim::Rule::SinglePortGang, -1, [](Rig& r) { r.bus.singleRead(); }},
    {sim::Rule::Unmapped, -1, [](Rig&) { plat::rd<std::uint16_t>(sim::addr::kFpgaBase); }},
    {sim::Rule::Unmapped, -1, [](Rig&) { plat::rd<std::uint8_t>(sim::addr::kGangPort); }},
    {sim::Rule::Unmapped, -1, [](Rig&) { plat::wr<std::uint32_t>(sim::addr::fpgaReg(12), 0); }},
    {sim::Rule::Unmapped, -1, [](Rig&) { plat::rd<std::uint16_t>(sim::addr::kIndexBase + 4 * 10); }},
    {sim::Rule::Unmapped, -1, [](Rig&) { plat::wr<std::uint32_t>(sim::addr::kPageRamRead, 0); }},
    {sim::Rule::EngineStart, -1, [](Rig&) { plat::wr<std::uint32_t>(sim::addr::kSmCmd, 0x100); }},
    {sim::Rule::EngineStart, -1, [](Rig&) { plat::wr<std::uint32_t>(sim::addr::kSmCmd, 0x10100); }},
    {sim::Rule::EngineStart, -1, [](Rig&) { plat::wr<std::uint32_t>(sim::addr::kHfMsCtrl, 1u << 17); }},
    {sim::Rule::RegPathWhileEngine, -1, [](Rig& r) { startEngineProgram(); r.bus.cmd(0x70); }},
    {sim::Rule::IrqBalance, -1, [](Rig& r) { r.prog.bus().irq(false); }},
    {sim::Rule::IrqBalance, -1, [](Rig&) { plat::IrqMask m; plat::osCall("delay"); }},
    {sim::Rule::PageOrder, 0, [](Rig& r) { r.bus.program(5, {1}); r.bus.result(); r.bus.program(4, {1}); r.bus.result(); }},
};

TEST(Protocol, EachRuleReportsAndCanBeSwitchedOff) {
    for (const Case& c : kCases) {
        const char* name = sim::ProtocolChecker::name(c.rule);
        for (bool on : {true, false}) {
            Rig r(sim::ProgrammerConfig{}, c.powered);
            // Drops anything reported while the rig was being set up, so that a hit can come only
            // from act.
            r.prog.checker().clear();
            ASSERT_TRUE(r.prog.checker().enable(std::string(name), on));
            const std::uint64_t t0 = r.prog.clock().ns();
            c.act(r);
            const auto& v = r.prog.checker().violations();
            // Takes the first match. Where a gang access breaks the rule on several sockets, the
            // expected socket is therefore the one reported first.
            const auto hit = std::find_if(v.begin(), v.end(), [&](const sim::Violation& x) { return x.rule == c.rule; });
            if (!on) {
                // With the rule off, only its own reports must be missing; other rules stay on and
                // may still report.
                EXPECT_EQ(hit, v.end()) << name << " reported while off";
                continue;
            }
            ASSERT_NE(hit, v.end()) << name << " not reported; got:\n" << r.violations();
            // The config has no faults, so nothing here may be blamed on one.
            EXPECT_FALSE(hit->faultInduced) << name;
            EXPECT_GE(hit->ns, t0) << name;
            if (c.socket >= 0) {
                EXPECT_EQ(hit->socket, c.socket) << name;
            }
            EXPECT_FALSE(hit->what.empty());
        }
    }
}

// Socket 2 never finishes its program, so the next command reaches it while busy. That is a
// violation, but one the configured fault brought about.
TEST(Protocol, ViolationOnFaultySocketIsMarkedFaultInduced) {
    sim::ProgrammerConfig cfg;
    cfg.faults.stuckBusy(sim::Loc{2}, sim::OpKind::Program);
    Rig r(cfg);
    r.bus.program(0, {1});
    r.bus.result();
    r.bus.cmd(0x80);  // DUT 2 is still busy
    ASSERT_FALSE(r.prog.checker().violations().empty());
    EXPECT_TRUE(r.prog.checker().violations().back().faultInduced);
    EXPECT_EQ(r.prog.checker().violations().back().socket, 2);
    // Holds although the list is not empty: clean() leaves out violations marked as fault-induced.
    EXPECT_TRUE(r.prog.checker().clean());
}

// Sends the same out-of-order 0x85 as the CmdOrder case, but here the exception must come out of
// the bus call itself.
TEST(Protocol, ThrowOnFailureStopsAtTheAccess) {
    Rig r;
    r.prog.checker().throwOnFailure(true);
    EXPECT_THROW(r.bus.cmd(0x85), sim::ProtocolError);
}

TEST(Protocol, WatchdogStopsAnEndlessPoll) {
    sim::ProgrammerConfig cfg;
    // With the timer stopped, both reads below stay equal and the loop has no limit of its own, so
    // the watchdog's exception is its only way out.
    cfg.timing.watchdogReads = 1000;
    cfg.faults.timer = sim::FaultPlan::Timer::Stopped;
    Rig r(cfg, false);
    EXPECT_THROW(
        {
            const std::uint16_t t = plat::rd<std::uint16_t>(sim::addr::kTimer);
            while (plat::rd<std::uint16_t>(sim::addr::kTimer) == t) {
            }
        },
        sim::ProtocolError);
    ASSERT_FALSE(r.prog.checker().violations().empty());
    // The report carries the polled address, which tells a maintainer which loop hung.
    EXPECT_EQ(r.prog.checker().violations().back().addr, sim::addr::kTimer);
}

}  // namespace
