// Runs one job on a simulated programmer, the way the programmer's host drives the module:
// start the module's process, hand over the host interface with signal 3, call Initialize,
// PowerUp, the job's operations in order and PowerDown on the host's own thread, then destroy
// the algorithm with signal 4. What came out (results, modelled times, failure reports, bad
// blocks, the scheme's block map, event log, debug output, device contents) is kept for the
// report.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/host/Host.h"
#include "tools/nandprog/Job.h"

class StdNand;

namespace nandprog {

struct Thrown {
    std::uint32_t code = 0;
    std::uint32_t line = 0;
    std::string file;
    std::string message;
};

struct OpRecord {
    std::string name;
    bool ran = true;           // false: not run, the job had stopped before it
    std::uint32_t result = 0;  // the operation's result; IDCheck: 1 matched, 0 not
    bool passed = false;
    std::optional<Thrown> thrown;  // ended by the host's throw operation
    std::string runError;          // ended by the simulator (protocol error, watchdog)
    std::uint64_t us = 0;          // modelled duration
    std::size_t firstReport = 0;   // failure reports [firstReport, endReport) came from it
    std::size_t endReport = 0;
};

struct SocketRecord {
    unsigned number = 0;  // host socket number
    unsigned dut = 0;
    bool empty = false;
    bool failed = false;                   // reported failed by the module
    std::vector<std::uint32_t> badBlocks;  // found at power-up
    std::vector<std::int64_t> blockMap;    // physical block of each image block; -1 = none
    std::vector<std::size_t> reports;      // indexes into JobResult::reports naming it
};

struct JobResult {
    bool ran = false;        // the module started and answered the handshake
    std::string setupError;  // why it could not (then nothing else is filled)
    std::string schemeName;
    std::uint32_t schemeId = 0;
    bool schemeKnown = false;
    std::vector<OpRecord> ops;
    std::vector<SocketRecord> sockets;
    std::vector<host::FailReport> reports;
    std::vector<std::string> eventLog;
    std::vector<std::string> debug;
    std::vector<std::string> violations;  // protocol failures the simulator saw
    std::vector<std::string> hostErrors;  // host-side misuse
    std::vector<std::string> leaks;       // host memory alive after the algorithm was destroyed
    std::uint64_t totalUs = 0;

    bool threw() const;    // an operation ended by a throw or the simulator
    bool failed() const;   // an operation or a socket failed
    int exitCode() const;  // 0 passed, 1 failed, 2 could not run
};

// Progress of the running operation: name, blocks done, total (0 = unknown), failed DUT mask.
using ProgressFn = std::function<void(const std::string& op, std::uint32_t done,
                                      std::uint32_t total, std::uint8_t failedDuts, bool end)>;

class JobRunner {
public:
    explicit JobRunner(const Job& job);
    ~JobRunner();
    JobRunner(const JobRunner&) = delete;
    JobRunner& operator=(const JobRunner&) = delete;

    void setProgress(ProgressFn f) { progress_ = std::move(f); }

    // Runs the whole job; the simulated devices stay for dump().
    const JobResult& run();
    const JobResult& result() const { return result_; }

    // Raw contents of one socket's device blocks [first, last], page plus spare, as the image.
    bool dump(unsigned dut, std::uint32_t first, std::uint32_t last, const std::string& path,
              std::string* error) const;

private:
    struct Sim;
    void runOperations();
    void snapshot();
    void noteScheme(StdNand* alg);
    bool call(const std::string& name, const std::function<std::uint32_t()>& op,
              std::uint32_t curOp, std::uint32_t total, OpRecord& rec);
    OpRecord paged(const OpSpec& spec, std::uint32_t curOp);

    const Job& job_;
    std::unique_ptr<Sim> sim_;
    JobResult result_;
    ProgressFn progress_;
};

}  // namespace nandprog
