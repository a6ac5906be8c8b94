// nandprog: runs a programming job on the simulated programmer, the way the programmer's host
// drives the module, and lists the bad-block schemes the module carries.
//
//   nandprog run JOB.toml [-o DIR] [--dump[=FIRST-LAST]] [-q]
//   nandprog schemes
//
// Exit status: 0 every operation passed on every socket of the job, 1 an operation failed on
// some socket, 2 the job could not run (bad job file, missing image, thrown error).
#include <CLI/CLI.hpp>

#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iomanip>
#include <iostream>
#include <sstream>
#include <vector>

#include "bbm/BadBlockMgr.h"
#include "tools/nandprog/Job.h"
#include "tools/nandprog/JobRunner.h"
#include "tools/nandprog/Report.h"

namespace fs = std::filesystem;
using namespace nandprog;

namespace {

// Returned by every early exit in RunJob and for command-line errors.
constexpr int kExitCannotRun = 2;

// The first Ctrl-C asks the job to stop (the host answers the module's next stop check with
// stop, then the job powers down and writes its report); the second ends at once.
std::atomic<int> g_interrupts{0};

// Runs in signal context, so it keeps to an atomic counter, write and _exit; stream output or a
// normal exit could deadlock or corrupt state here.
extern "C" void OnInterrupt(int) {
    // fetch_add returns the count before the increment: 0 on the first signal, which goes on to
    // the message, and 1 on the second, which ends the process. 130 is the shell convention of 128
    // plus signal number 2.
    if (g_interrupts.fetch_add(1) != 0) _exit(130);
    static const char msg[] = "\nnandprog: stopping (Ctrl-C again to end at once)\n";
    // The size less one leaves out the terminating zero. The result is stored only to keep the
    // compiler from warning about it.
    const ssize_t unused = ::write(STDERR_FILENO, msg, sizeof msg - 1);
    (void)unused;
}

// Both signals share one handler and one counter, so a Ctrl-C followed by SIGTERM also ends the
// process at once.
void CatchInterrupt() {
    struct sigaction sa = {};
    sa.sa_handler = &OnInterrupt;
    sigemptyset(&sa.sa_mask);
    ::sigaction(SIGINT, &sa, nullptr);
    ::sigaction(SIGTERM, &sa, nullptr);
}

// The output folder exists (or is made) and takes a file, before anything runs.
bool CheckOutputDir(const std::string& dir, std::string* error) {
    // The error_code overload reports failure without throwing. Its return value is not used,
    // because it is also false when the folder already exists.
    std::error_code ec;
    fs::create_directories(dir, ec);
    if (ec || !fs::is_directory(dir)) {
        *error = "cannot create the output folder '" + dir + "'" + (ec ? ": " + ec.message() : "");
        return false;
    }
    // Really writing a file finds a read-only folder before the job spends any time; the probe is
    // removed on both paths.
    const fs::path probe = fs::path(dir) / ".nandprog-write-test";
    {
        std::ofstream f(probe, std::ios::trunc);
        f << "x";
        // The close forces the buffered byte out, so the test sees a write that failed late.
        f.close();
        if (!f) {
            *error = "the output folder '" + dir + "' is not writable";
            fs::remove(probe, ec);
            return false;
        }
    }
    fs::remove(probe, ec);
    return true;
}

// One line per operation on a terminal, redrawn as blocks are done: per socket the blocks done
// of the scheme's count, the elapsed time and the image data rate.
class ProgressLine {
public:
    // Keeps a reference to the job, which must outlive this object.
    ProgressLine(const Job& job, bool on) : job_(job), on_(on) {}

    // A new operation name restarts the clock and the total; an empty name continues the current
    // one. A total of zero leaves the known total as it is, and failed has one bit per socket,
    // indexed by dut.
    void update(const std::string& op, std::uint32_t done, std::uint32_t total, std::uint8_t failed,
                bool end) {
        if (!on_) return;
        const auto now = std::chrono::steady_clock::now();
        if (!op.empty() && op != op_) {
            op_ = op;
            total_ = total;
            drawn_ = false;
            start_ = now;
        } else if (total != 0) {
            total_ = total;
        }
        // Redraws at most every 100 ms, but the first line of an operation and its last are drawn
        // regardless.
        if (!end && drawn_ && now - last_ < std::chrono::milliseconds(100)) return;
        last_ = now;
        drawn_ = true;
        std::ostringstream line;
        line << "\r  " << std::left << std::setw(11) << op_;
        // At the end the full total is shown whatever count came last, and before that the count
        // is capped at the total. Without a total the raw count is used.
        const std::uint32_t shown = total_ != 0 ? std::min(end ? total_ : done, total_) : done;
        if (total_ != 0) {
            for (const SocketSpec& s : job_.sockets) {
                line << "  skt" << s.number << " ";
                if (failed & (1u << s.dut()))
                    line << "failed";
                else
                    line << shown << "/" << total_;
            }
        }
        const double secs = std::chrono::duration<double>(now - start_).count();
        line << "  " << std::fixed << std::setprecision(1) << secs << " s";
        // The rate is left out in the first moments, when dividing by a tiny time would give a
        // meaningless figure. It counts one socket's blocks: 512 blocks of 135168 bytes in 10 s
        // show as 6.9 MB/s.
        if (total_ != 0 && secs > 0.05)
            line << "  " << std::setprecision(1)
                 << static_cast<double>(shown) * static_cast<double>(job_.device.blockBytes()) /
                        secs / 1e6
                 << " MB/s";
        // The line starts with a carriage return and ends by clearing to the right, so a shorter
        // text leaves no remains of the longer one it replaces.
        line << (end ? "  done\033[K\n" : "\033[K");
        std::fputs(line.str().c_str(), stdout);
        // There is no newline while the operation runs, so without the flush the text could sit in
        // the buffer.
        std::fflush(stdout);
        // Clearing the name lets a second run of the same operation start with a fresh clock.
        if (end) op_.clear();
    }

private:
    const Job& job_;
    bool on_;
    std::string op_;
    std::uint32_t total_ = 0;
    // True once this operation has been drawn; last_ is compared only then.
    bool drawn_ = false;
    std::chrono::steady_clock::time_point last_, start_;
};

bool ParseRange(const std::string& text, std::uint32_t blocks, std::uint32_t* first,
                std::uint32_t* last, std::string* error) {
    // No text means the whole device, and a single number such as "5" means the range 5-5. Both
    // ends are inclusive, so the last block is the count less one.
    if (text.empty()) {
        *first = 0;
        *last = blocks - 1;
        return true;
    }
    const std::size_t dash = text.find('-');
    auto number = [](const std::string& s, std::uint32_t* v) {
        // Digits only and at most nine of them: the largest value, 999999999, fits in 32 bits, so
        // stoul cannot throw and the cast loses nothing. A text like "1-2-3" fails here, as its
        // second part holds a dash.
        if (s.empty() || s.find_first_not_of("0123456789") != std::string::npos || s.size() > 9)
            return false;
        *v = static_cast<std::uint32_t>(std::stoul(s));
        return true;
    };
    bool ok = dash == std::string::npos
                  ? number(text, first) && number(text, last)
                  : number(text.substr(0, dash), first) && number(text.substr(dash + 1), last);
    if (!ok) {
        *error = "--dump: '" + text + "' is not a block range FIRST-LAST (or one block number)";
        return false;
    }
    // With 1024 blocks, 0-1023 is accepted and 0-1024 refused.
    if (*first > *last || *last >= blocks) {
        *error = "--dump: blocks " + text + " are not within the device's blocks 0-" +
                 std::to_string(blocks - 1);
        return false;
    }
    return true;
}

// Checks the job file, the dump range and the output folder before the job runs, so a mistake in
// any of them costs no run time. Reports are written first, dumps after them, and the summary
// last.
int RunJob(const std::string& jobPath, std::string outDir, bool dump, const std::string& range,
           bool quiet) {
    Job job;
    try {
        job = LoadJob(jobPath);
    } catch (const JobError& e) {
        std::cerr << "nandprog: " << e.what() << "\n";
        return kExitCannotRun;
    }
    std::uint32_t first = 0, last = 0;
    std::string error;
    if (dump && !ParseRange(range, job.device.blocks, &first, &last, &error)) {
        std::cerr << "nandprog: " << error << "\n";
        return kExitCannotRun;
    }
    // Takes the job file's name without folder or extension, so jobs/a.toml gives a-results in the
    // current directory.
    if (outDir.empty()) outDir = fs::path(jobPath).stem().string() + "-results";
    CatchInterrupt();
    if (!CheckOutputDir(outDir, &error)) {
        std::cerr << "nandprog: " << error << "\n";
        return kExitCannotRun;
    }

    // Drawn only when standard output is a terminal, which keeps control sequences out of files
    // and pipes.
    ProgressLine progress(job, !quiet && ::isatty(STDOUT_FILENO) == 1);
    JobRunner runner(job);
    runner.setOutputDir(outDir);
    runner.setInterrupt(&g_interrupts);
    // The callback holds a reference to progress, which is declared before the runner and so is
    // destroyed after it.
    runner.setProgress([&progress](const std::string& op, std::uint32_t done, std::uint32_t total,
                                   std::uint8_t failed,
                                   bool end) { progress.update(op, done, total, failed, end); });
    const JobResult& r = runner.run();

    std::vector<std::string> written;
    // Comes before the dumps, so a dump that fails still leaves the reports on disk.
    if (!WriteOutputs(job, r, outDir, &written, &error)) {
        std::cerr << "nandprog: " << error << "\n";
        return kExitCannotRun;
    }
    // Dumps are made even when operations failed, as long as the job ran; sockets without a device
    // are skipped.
    if (dump && r.ran) {
        for (const SocketSpec& s : job.sockets) {
            if (s.empty) continue;
            const std::string name = "socket-" + std::to_string(s.number) + ".bin";
            if (!runner.dump(s.dut(), first, last, (fs::path(outDir) / name).string(), &error)) {
                std::cerr << "nandprog: " << name << ": " << error << "\n";
                return kExitCannotRun;
            }
            written.push_back(name);
        }
    }

    const std::string errorLine = JobErrorLine(r);
    // Goes to standard error even with --quiet, so a job that broke off is not silent.
    if (!errorLine.empty()) std::cerr << "nandprog: " << errorLine << "\n";
    if (!quiet) {
        PrintSummary(std::cout, job, r);
        std::cout << "results in " << outDir << ":";
        for (const std::string& w : written) std::cout << " " << w;
        for (const SocketRecord& s : r.sockets)
            if (!s.readFile.empty()) std::cout << " " << s.readFile;
        std::cout << "\n";
    }
    // The job's own status becomes the exit status of the process.
    return r.exitCode();
}

int ListSchemes() {
    struct Entry {
        std::uint32_t id;
        std::string name, file;
    };
    std::vector<Entry> entries;
    // Walks the scheme table and asks each query function for its name, ID and file. Null slots
    // are passed over, and an entry that refuses one of the three queries is left out of the list.
    for (int i = 0; i < BadBlockMgr::iNumBBQEntries; ++i) {
        BB_QUERY_FUNC q = BadBlockMgr::BBQ_Ptrs[i];
        if (q == nullptr) continue;
        void* name = nullptr;
        void* id = nullptr;
        void* file = nullptr;
        if (!q(BadBlockMgr::BB_QUERY_NAME, &name) || !q(BadBlockMgr::BB_QUERY_UNIQUE_ID, &id) ||
            !q(BadBlockMgr::BB_QUERY_FILE_NAME, &file))
            continue;
        // The ID comes back as the pointer value itself, not as an address to read, hence the cast
        // through an integer type. A null name or file becomes an empty string.
        entries.push_back({static_cast<std::uint32_t>(reinterpret_cast<std::uintptr_t>(id)),
                           name ? static_cast<const char*>(name) : "",
                           file ? static_cast<const char*>(file) : ""});
    }
    // The stable sort keeps schemes with equal IDs in table order.
    std::stable_sort(entries.begin(), entries.end(),
                     [](const Entry& a, const Entry& b) { return a.id < b.id; });
    std::cout << std::left << std::setw(6) << "ID" << std::setw(34) << "Name"
              << "File\n";
    for (const Entry& e : entries)
        std::cout << std::left << std::setw(6) << e.id << std::setw(34) << e.name << e.file << "\n";
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    CLI::App app{"nandprog: runs a NAND programming job on the simulated programmer."};
    // Exactly one subcommand has to be given, so after parsing the command is "schemes" or "run".
    app.require_subcommand(1);
    app.footer(
        "Exit status: 0 every operation passed on every socket, 1 an operation failed on some "
        "socket, 2 the job could not run.");

    CLI::App* run = app.add_subcommand(
        "run",
        "Run the job: start the module, hand it the host interface, call Initialize, "
        "PowerUp, the job's operations and PowerDown, then destroy it.");
    std::string jobPath, outDir, range;
    bool quiet = false;
    run->add_option("JOB", jobPath, "the job file (TOML)")->required();
    run->add_option("-o,--output", outDir,
                    "folder for report.json, eventlog.txt, debug.txt and dumps "
                    "(default: <job name>-results)");
    CLI::Option* dumpOpt = run->add_option(
        "--dump", range,
        "write socket-N.bin per socket (N = host socket number), page plus spare as the image; "
        "the whole device, or the blocks FIRST-LAST (write --dump=FIRST-LAST)");
    // The value is optional. A bare --dump leaves range empty, which ParseRange takes as the whole
    // device.
    dumpOpt->expected(0, 1);
    run->add_flag("-q,--quiet", quiet, "no progress line and no summary");

    app.add_subcommand(
        "schemes", "List the registered bad-block schemes: unique ID, display name, file name.");

    try {
        app.parse(argc, argv);
    } catch (const CLI::ParseError& e) {
        // Prints the help or the error text. A help request gives 0, and the library's own error
        // codes are turned into 2 to keep to the documented exit statuses.
        const int rc = app.exit(e);
        return rc == 0 ? 0 : kExitCannotRun;
    }
    if (app.got_subcommand("schemes")) return ListSchemes();
    // The option's count, not the range text, tells whether a dump was wanted, since the text is
    // empty both without --dump and with a bare one.
    return RunJob(jobPath, outDir, dumpOpt->count() > 0, range, quiet);
}
