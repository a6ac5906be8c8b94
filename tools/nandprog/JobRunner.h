// Runs one job on a simulated programmer, the way the programmer's host drives the module:
// start the module's process, hand over the host interface with signal 3, call Initialize,
// PowerUp, the job's operations in order and PowerDown on the host's own thread, then destroy
// the algorithm with signal 4. What came out (results, modelled times, failure reports, bad
// blocks, the scheme's block map, event log, debug output, device contents) is kept for the
// report.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <iosfwd>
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
    bool deviceFault = false;      // thrown once every socket had failed: the devices' fault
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
    std::vector<std::string> reasons;      // event-log lines that say why it failed
    bool hasCrc = false;
    std::uint32_t deviceCrc = 0;           // CRC-32 of every block, page plus spare, at job end
    std::string readFile;                  // what Read brought back, in the results folder
    std::uint64_t readBytes = 0;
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

    bool stopped = false;                  // the host answered stop (interrupt or job file)
    std::string stopReason;
    std::string settingsError;             // a setting the job could not run with (exit 2)
    std::vector<std::string> settingWarnings;
    std::uint32_t areaBlocks = 0;          // the image area the host offers
    std::uint32_t schemeBlocks = 0;        // image blocks the scheme places (0 = not known)
    std::uint32_t leftOut = 0;             // erased image blocks beyond the scheme's count
    std::string unplacedError;             // image data beyond the scheme's count (exit 1)
    std::uint32_t imageCrc = 0;            // CRC-32 of the image file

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
    // Non-zero: the operator asked to stop; the next stop check is answered with stop.
    void setInterrupt(const std::atomic<int>* flag) { interrupt_ = flag; }
    // Where Read writes each socket's data (read-socket-N.bin); empty: Read keeps nothing.
    void setOutputDir(std::string dir) { outDir_ = std::move(dir); }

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
    bool pagedPass(const OpSpec& spec, std::uint32_t curOp, std::uint32_t end, OpRecord& rec,
                   std::ofstream* readOut, std::uint32_t readEnd);
    bool checkSettings();
    bool checkPlacement();
    std::uint32_t schemeCount(bool read) const;
    void finish();

    const Job& job_;
    std::unique_ptr<Sim> sim_;
    JobResult result_;
    ProgressFn progress_;
    const std::atomic<int>* interrupt_ = nullptr;
    std::string outDir_;
};

}  // namespace nandprog
