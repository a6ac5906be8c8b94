/*
 * Turns a finished job's JobResult into a JSON report, two log files and a terminal summary.
 * WriteOutputs saves the files one after another, and PrintSummary writes the short form to a
 * stream; both only read the result. Failure reports sit in one list for the whole job, so helpers
 * tie a report back to its operation by index range, then to a block, page and plain-language
 * cause through the socket's block map and the job's data. Errors rank the same way in both
 * outputs: settings first, then setup, then the first failing operation.
 */
#include "tools/nandprog/Report.h"

#include <nlohmann/json.hpp>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iomanip>
#include <sstream>

#include "AlgorithmTypes.h"

namespace nandprog {

namespace fs = std::filesystem;
using json = nlohmann::ordered_json;

// Returns a string literal in every case, never null, so a caller can test the first character to
// see whether a meaning exists.
const char* ThrowCodeMeaning(std::uint32_t code) {
    switch (code) {
        case 31: return "scratch heap exhausted";
        case 32: return "assertion failed";
        case 33: return "operation not supported";
        case 37: return "controller board not recognised";
        case 39: return "parameter out of range";
        case 40: return "image address out of range";
        case 41: return "user image too large";
        case 545: return "out of memory or host work area too small";
        case 552: return "configuration error";
        case 553: return "device or bad-block error";
        case 689: return "Hyper-Feed seek failed";
        default: return "";
    }
}

// A code outside the table comes back as "op N" with its number. PrintSummary compares these names
// with the recorded operation names, so the two spellings have to agree.
std::string DevOpName(std::uint32_t op) {
    switch (op) {
        case AlgorithmTypes::IDCHECK: return "IDCheck";
        case AlgorithmTypes::BLANKCHECK: return "BlankCheck";
        case AlgorithmTypes::ERASE: return "Erase";
        case AlgorithmTypes::PROGRAM: return "Program";
        case AlgorithmTypes::VERIFY: return "Verify";
        case AlgorithmTypes::READ: return "Read";
        case AlgorithmTypes::BBSTYLE: return "BadBlockTable";
        case AlgorithmTypes::OP_CLEARED: return "Cleared";
        default: return "op " + std::to_string(op);
    }
}

namespace {

// Pads with zeros to at least the given number of digits; a longer value is not cut. Hex(26, 8)
// gives 0x0000001A, while Hex(0x12345, 4) gives 0x12345.
std::string Hex(std::uint32_t v, int digits) {
    std::ostringstream m;
    m << "0x" << std::uppercase << std::hex << std::setw(digits) << std::setfill('0') << v;
    return m.str();
}

// Where a failure report lies, in both numberings. Operations over the image (blank check,
// program, verify, read) report the scheme's image block, which the block map places on each
// socket; power-up, erase and power-down report device blocks.
struct Where {
    // False when the report's address holds no block, as for an ID check; callers must test it
    // before using the other fields.
    bool hasBlock = false;
    std::int64_t image = -1;     // image block; -1 = none (a table or spare block)
    std::int64_t physical = -1;  // device block; -1 = not known
    std::uint32_t page = 0;
};

// Splits the report's address into block and page, then uses the socket's block map to find the
// block's number in the other numbering. The name of the running operation, not the report's own
// code, decides which numbering the address is in.
Where Locate(const JobResult& r, const SocketRecord& s, const host::FailReport& f,
             const std::string& during) {
    Where w;
    // For these codes the address is not read as a block and page, so the result keeps hasBlock
    // false.
    if (f.op == AlgorithmTypes::IDCHECK || f.op == AlgorithmTypes::BBSTYLE ||
        f.op == AlgorithmTypes::OP_CLEARED)
        return w;
    w.hasBlock = true;
    // The low 12 bits are the page and the rest is the block: address 0x0001203F gives block 0x12
    // (18) and page 0x3F (63).
    w.page = f.address & 0xFFFu;
    const std::uint32_t block = f.address >> 12;
    // These strings must match the names stored in OpRecord. Any other name, and the empty one
    // During returns when no operation fits, makes the address count as a device block.
    const bool imageOp = during == "BlankCheck" || during == "Program" || during == "Verify" ||
                         during == "Read";
    if (imageOp) {
        w.image = block;
        // A block past the end of the map leaves physical at -1, which prints as "?" and becomes
        // null in the JSON.
        if (block < s.blockMap.size()) w.physical = s.blockMap[block];
    } else {
        w.physical = block;
        // The map runs from image to device, so the way back is a linear search. When no entry
        // matches, image stays -1, the mark for a table or spare block.
        for (std::size_t l = 0; l < s.blockMap.size(); ++l)
            if (s.blockMap[l] == static_cast<std::int64_t>(block)) {
                w.image = static_cast<std::int64_t>(l);
                break;
            }
    }
    (void)r;
    return w;
}

// Prints both numberings, for example "image block 5, physical block 7, page 12", with "-" for no
// image block and "?" for an unknown device block.
std::string WhereText(const Where& w) {
    std::ostringstream m;
    m << "image block ";
    if (w.image >= 0) m << w.image;
    else m << "-";
    m << ", physical block ";
    if (w.physical >= 0) m << w.physical;
    else m << "?";
    m << ", page " << w.page;
    return m.str();
}

// The ID byte a socket's device returns at an index: the device's own, or the job's wrong ID.
int IdRead(const Job& job, const SocketRecord& s, std::uint32_t index) {
    // Works the byte out from the job, because an ID failure report carries the expected value and
    // not the one read. Index 0 is the maker, 1 the device or first die, and from 2 on the extra
    // bytes, so index 3 is extraIds[1].
    const DeviceSpec& d = job.device;
    // Stays -1 when the device has no byte at this index and no wrong ID is set for it; callers
    // then leave the read value out.
    int v = -1;
    if (index == 0) v = d.makerId;
    else if (index == 1) v = d.dieIds.empty() ? d.deviceId : d.dieIds[0];
    else if (index - 2 < d.extraIds.size()) v = d.extraIds[index - 2];
    // Wrong IDs override the device's own byte when they name this socket and either die 0 or any
    // die. The loop does not stop at a match, so the last matching entry wins.
    for (const auto& w : job.faults.wrongId)
        if (w.at.socket == s.dut && w.index == index &&
            (w.at.die == sim::kAny || w.at.die == 0))
            v = w.value;
    return v;
}

// What the reported value says, for the operator.
std::string Meaning(const Job& job, const SocketRecord& s, const host::FailReport& f) {
    std::ostringstream m;
    // writeProtect holds one bit per socket, indexed by dut.
    const bool wp = (job.faults.writeProtect >> s.dut) & 1u;
    switch (f.op) {
        case AlgorithmTypes::IDCHECK: {
            m << "ID byte " << f.address << " (" << (f.address == 0 ? "maker" : f.address == 1 ? "device" : "extra")
              << "): expected " << Hex(f.value, 2);
            const int read = IdRead(job, s, f.address);
            if (read >= 0) m << ", read " << Hex(static_cast<std::uint32_t>(read), 2);
            return m.str();
        }
        case AlgorithmTypes::BLANKCHECK: return "not erased";
        case AlgorithmTypes::VERIFY:
            // A value of zero selects the bit-error text; any other value is shown as the expected
            // word.
            return f.value == 0 ? "more bit errors than allowed"
                                : "read back differs from the image (expected word " +
                                      Hex(f.value, 4) + ")";
        case AlgorithmTypes::BBSTYLE: return "bad-block table style not found";
        default: break;
    }
    // Codes that did not return above arrive here, and the order matters: the mask test comes
    // before the zero-value test, so a report that meets both is described as the engine's
    // time-out.
    if ((f.mask & 0xF0u) != 0) return "time-out: the engine gave up waiting for ready";
    if (f.value == 0) return "time-out: the device stayed busy";
    // The remaining status failures get a text for program and erase alone. Other codes end with
    // an empty string, and PrintSummary then prints no cause.
    if (f.op == AlgorithmTypes::PROGRAM || f.op == AlgorithmTypes::ERASE)
        return wp ? "write-protected: the status shows the device protected"
                  : "status fail: the device reported the " +
                        std::string(f.op == AlgorithmTypes::ERASE ? "erase" : "program") +
                        " failed";
    return "";
}

// The pointer refers into r.ops, so it is valid only while that result lives unchanged; it is null
// when no operation threw or had a run error.
const OpRecord* FirstError(const JobResult& r) {
    for (const OpRecord& op : r.ops)
        if (op.thrown || !op.runError.empty()) return &op;
    return nullptr;
}

// Builds one line such as "thrown error 33 (operation not supported) at file:line: message",
// leaving out the parts that are empty.
std::string ThrownText(const Thrown& t) {
    std::ostringstream m;
    m << "thrown error " << t.code;
    if (*ThrowCodeMeaning(t.code)) m << " (" << ThrowCodeMeaning(t.code) << ")";
    if (!t.file.empty()) m << " at " << t.file << ":" << t.line;
    // Trailing newlines are stripped from a copy, so the text can sit inside a longer line.
    std::string msg = t.message;
    while (!msg.empty() && msg.back() == '\n') msg.pop_back();
    if (!msg.empty()) m << ": " << msg;
    return m.str();
}

// The order of the tests is the ranking. A socket that failed stays "fail" even when the job then
// broke off, and "pass" is reached only when nothing failed, broke off, stopped or was left
// unplaced.
std::string SocketResult(const JobResult& r, const SocketRecord& s) {
    if (s.failed) return "fail";
    if (r.exitCode() == 2) return "incomplete";
    if (r.stopped) return "stopped";
    if (!r.unplacedError.empty()) return "not programmed";
    return "pass";
}

// Each operation owns the half-open range firstReport to endReport. With a range of 3 to 5,
// reports 3 and 4 belong to it and 5 does not; an operation without reports has equal ends and
// matches nothing.
std::string During(const JobResult& r, std::size_t report) {
    for (const OpRecord& op : r.ops)
        if (report >= op.firstReport && report < op.endReport) return op.name;
    return "";
}

// Builds the whole document in memory. The ordered JSON type keeps keys in the order they are
// assigned, so moving a statement moves its key in the file.
json ReportJson(const Job& job, const JobResult& r) {
    json j;
    j["job"] = job.path;
    j["image"] = {{"file", job.imagePath},
                  {"bytes", job.imageBytes},
                  {"blocks", job.imageBlocks()},
                  {"crc32", Hex(r.imageCrc, 8)},
                  {"area_blocks", r.areaBlocks},
                  {"scheme_blocks", r.schemeBlocks},
                  {"left_out_blocks", r.leftOut}};
    const DeviceSpec& d = job.device;
    j["device"] = {{"name", d.name},
                   {"compiled_in", d.builtIn},
                   {"blocks", d.blocks},
                   {"pages_per_block", d.pagesPerBlock},
                   {"main_bytes", d.mainBytes},
                   {"spare_bytes", d.spareBytes},
                   {"bus_width", d.busWidth},
                   {"dies", d.dies()}};
    j["fpga"] = FpgaKindName(job.fpga);
    if (r.schemeKnown)
        j["scheme"] = {{"id", r.schemeId}, {"name", r.schemeName}};
    else
        j["scheme"] = nullptr;
    const int exit = r.exitCode();
    // Any exit code other than 0 or 1 is reported as "error".
    j["result"] = exit == 0 ? "pass" : exit == 1 ? "fail" : "error";
    j["exit_code"] = exit;
    j["modelled_time_us"] = r.totalUs;
    j["stopped"] = r.stopped;
    // Both arms are wrapped in json because a conditional expression needs one common type; the
    // same form recurs below wherever a value may be null.
    j["stop_reason"] = r.stopped ? json(r.stopReason) : json(nullptr);
    j["unplaced_data"] = r.unplacedError.empty() ? json(nullptr) : json(r.unplacedError);
    j["setting_warnings"] = r.settingWarnings;

    // Only the first error found is written, in the order JobErrorLine uses, so the report and the
    // terminal name the same one. Settings and setup errors belong to no operation, hence the
    // null.
    if (!r.settingsError.empty()) {
        j["error"] = {{"operation", nullptr}, {"message", r.settingsError}};
    } else if (!r.setupError.empty()) {
        j["error"] = {{"operation", nullptr}, {"message", r.setupError}};
    } else if (const OpRecord* e = FirstError(r)) {
        if (e->thrown)
            j["error"] = {{"operation", e->name},
                          {"code", e->thrown->code},
                          {"meaning", ThrowCodeMeaning(e->thrown->code)},
                          {"message", e->thrown->message},
                          {"file", e->thrown->file},
                          {"line", e->thrown->line}};
        else
            j["error"] = {{"operation", e->name}, {"message", e->runError}};
    } else {
        j["error"] = nullptr;
    }

    json ops = json::array();
    for (const OpRecord& op : r.ops) {
        json o;
        o["operation"] = op.name;
        o["ran"] = op.ran;
        // An operation that never ran gets only its name and "ran": false, so a reader must test
        // that key before looking for a result or a time.
        if (op.ran) {
            o["result"] = op.result;
            o["passed"] = op.passed;
            o["time_us"] = op.us;
            // The range is half-open, so the difference is the count: 3 to 5 gives 2.
            o["failure_reports"] = op.endReport - op.firstReport;
            if (op.thrown)
                o["thrown"] = {{"code", op.thrown->code},
                               {"meaning", ThrowCodeMeaning(op.thrown->code)},
                               {"message", op.thrown->message},
                               {"file", op.thrown->file},
                               {"line", op.thrown->line}};
            else
                o["thrown"] = nullptr;
            // This key is present only when there is such an error, unlike "thrown", which is null
            // when nothing was thrown.
            if (!op.runError.empty()) o["simulator_error"] = op.runError;
        }
        ops.push_back(o);
    }
    j["operations"] = ops;

    json sockets = json::array();
    for (const SocketRecord& s : r.sockets) {
        json sj;
        sj["socket"] = s.number;
        sj["dut"] = s.dut;
        sj["result"] = SocketResult(r, s);
        sj["empty"] = s.empty;
        sj["bad_blocks"] = s.badBlocks;
        sj["block_map"] = s.blockMap;
        // Null tells a reader that no checksum was taken, which a plain zero could not.
        sj["device_crc32"] = s.hasCrc ? json(Hex(s.deviceCrc, 8)) : json(nullptr);
        sj["read_file"] = s.readFile.empty() ? json(nullptr) : json(s.readFile);
        if (!s.readFile.empty()) sj["read_bytes"] = s.readBytes;
        sj["reasons"] = s.reasons;
        json fails = json::array();
        // The socket stores indexes into the job-wide report list. The same index goes to During,
        // which needs the position and not the report itself.
        for (std::size_t i : s.reports) {
            const host::FailReport& f = r.reports[i];
            json fj;
            fj["operation"] = DevOpName(f.op);
            fj["op_code"] = static_cast<std::uint32_t>(f.op);
            fj["during"] = During(r, i);
            fj["address"] = f.address;
            fj["address_hex"] = Hex(f.address, 8);
            const Where w = Locate(r, s, f, fj["during"].get<std::string>());
            // Without a block the three keys are absent; with one, a number that could not be
            // found is null.
            if (w.hasBlock) {
                fj["block"] = w.image >= 0 ? json(w.image) : json(nullptr);
                fj["physical_block"] = w.physical >= 0 ? json(w.physical) : json(nullptr);
                fj["page"] = w.page;
            }
            fj["meaning"] = Meaning(job, s, f);
            if (f.op == AlgorithmTypes::IDCHECK) {
                // The expected byte comes from the report, the read one from IdRead, so both can
                // be compared in the file.
                const int read = IdRead(job, s, f.address);
                fj["id_expected"] = f.value;
                fj["id_read"] = read >= 0 ? json(read) : json(nullptr);
            }
            fj["value"] = f.value;
            fj["value_hex"] = Hex(f.value, 4);
            fj["mask"] = f.mask;
            fj["time_us"] = f.timeUs;
            fails.push_back(fj);
        }
        sj["failures"] = fails;
        sockets.push_back(sj);
    }
    j["sockets"] = sockets;
    // The full lists go here, while PrintSummary prints only their sizes and points to this file.
    j["protocol_violations"] = r.violations;
    j["host_errors"] = r.hostErrors;
    j["host_memory_leaks"] = r.leaks;
    return j;
}

// With addNewline every entry gets a line end. Without it one is added only where missing, so
// "abc" and "abc\n" give the same line. The error pointer must not be null.
bool WriteText(const fs::path& p, const std::vector<std::string>& lines, bool addNewline,
               std::string* error) {
    std::ofstream out(p, std::ios::trunc);
    for (const std::string& l : lines) {
        out << l;
        // The empty test has to come before back(), which is undefined on an empty string.
        if (addNewline || l.empty() || l.back() != '\n') out << '\n';
    }
    // Closing flushes the buffer, so a write error that shows up only then is caught by the test
    // below. A failed open is caught there too.
    out.close();
    if (!out) {
        *error = "cannot write '" + p.string() + "'";
        return false;
    }
    return true;
}

// Converts microseconds and rounds to one decimal: 1234567 gives "1234.6 ms".
std::string Ms(std::uint64_t us) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%.1f ms", static_cast<double>(us) / 1000.0);
    return buf;
}

// Lists at most twelve numbers to keep the socket line short. Fifteen bad blocks print as the
// first twelve followed by " ... (15 in all)".
std::string BlockList(const std::vector<std::uint32_t>& blocks) {
    if (blocks.empty()) return "none";
    std::ostringstream m;
    const std::size_t shown = blocks.size() < 12 ? blocks.size() : 12;
    for (std::size_t i = 0; i < shown; ++i) m << (i ? ", " : "") << blocks[i];
    if (shown < blocks.size()) m << " ... (" << blocks.size() << " in all)";
    return m.str();
}

}  // namespace

// Takes settings errors before setup errors before operation errors, matching the "error" entry of
// the JSON report.
std::string JobErrorLine(const JobResult& r) {
    if (!r.settingsError.empty()) return r.settingsError;
    if (!r.setupError.empty()) return r.setupError;
    if (const OpRecord* e = FirstError(r))
        return e->name + ": " + (e->thrown ? ThrownText(*e->thrown) : e->runError);
    return "";
}

// Stops at the first file that fails. Files finished before it stay on disk, and written names
// just those.
bool WriteOutputs(const Job& job, const JobResult& r, const std::string& dir,
                  std::vector<std::string>* written, std::string* error) {
    const fs::path base(dir);
    {
        std::ofstream out(base / "report.json", std::ios::trunc);
        out << ReportJson(job, r).dump(2) << '\n';
        // Closed before the test so that errors from the final flush count as a failure.
        out.close();
        if (!out) {
            *error = "cannot write '" + (base / "report.json").string() + "'";
            return false;
        }
        written->push_back("report.json");
    }
    if (!WriteText(base / "eventlog.txt", r.eventLog, true, error)) return false;
    written->push_back("eventlog.txt");
    // Debug entries may already end in a newline, so one is added only where it is missing; the
    // event log above gets one after each entry.
    if (!WriteText(base / "debug.txt", r.debug, false, error)) return false;
    written->push_back("debug.txt");
    return true;
}

// Leaves the stream's alignment changed. Field widths apply to the next item only, so they are set
// again for each column.
void PrintSummary(std::ostream& os, const Job& job, const JobResult& r) {
    os << "job " << job.path << ": device " << job.device.name << ", FPGA "
       << FpgaKindName(job.fpga);
    if (r.schemeKnown) os << ", scheme " << r.schemeId << " \"" << r.schemeName << "\"";
    os << ", image " << job.imageBlocks() << " blocks";
    if (r.schemeBlocks != 0) os << " (the scheme places " << r.schemeBlocks << ")";
    os << "\n";
    for (const OpRecord& op : r.ops) {
        os << "  " << std::left << std::setw(11) << op.name;
        if (!op.ran) {
            os << "not run\n";
            continue;
        }
        // A throw marked as a device fault is not shown as ERROR but as pass or FAIL, by the
        // operation's own flag. Other throws and run errors mean that the operation broke off.
        const bool ended = (op.thrown && !op.deviceFault) || !op.runError.empty();
        os << std::setw(6) << (ended ? "ERROR" : op.passed ? "pass" : "FAIL");
        // Blanks as wide as the result column keep the times lined up when there is no result to
        // show.
        if (ended || op.thrown)
            os << "            ";
        else
            os << " result " << std::setw(4) << op.result;
        os << std::right << std::setw(12) << Ms(op.us);
        const std::size_t n = op.endReport - op.firstReport;
        if (n != 0) os << "   " << n << " failure report" << (n == 1 ? "" : "s");
        if (op.thrown) os << "   " << ThrownText(*op.thrown);
        if (!op.runError.empty()) os << "   " << op.runError;
        // Goes back to left alignment, since the time column switched the stream to right.
        os << std::left << "\n";
    }
    for (const SocketRecord& s : r.sockets) {
        std::string res = SocketResult(r, s);
        // The cast to unsigned char is needed because toupper is undefined for negative char
        // values.
        for (char& c : res) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
        os << "socket " << s.number << ": " << std::setw(10) << res
           << " bad blocks: " << BlockList(s.badBlocks);
        if (s.empty) os << " (no device)";
        os << "\n";
        for (const std::string& why : s.reasons) os << "          " << why << "\n";
        for (std::size_t i : s.reports) {
            const host::FailReport& f = r.reports[i];
            os << "          " << DevOpName(f.op) << " failure";
            const std::string during = During(r, i);
            // The running operation is named only when it differs from the report's own, for
            // example "Erase failure in Program".
            if (!during.empty() && during != DevOpName(f.op)) os << " in " << during;
            const Where w = Locate(r, s, f, during);
            if (w.hasBlock) os << " at " << WhereText(w);
            const std::string meaning = Meaning(job, s, f);
            if (!meaning.empty()) os << ": " << meaning;
            os << " (address " << Hex(f.address, 8) << ", value " << Hex(f.value, 4) << ")\n";
        }
    }
    // Tells the operator that erased blocks at the end of the image did not fit the scheme's block
    // count.
    if (r.leftOut != 0)
        os << "note: " << r.leftOut << " erased image block" << (r.leftOut == 1 ? "" : "s")
           << " past the scheme's " << r.schemeBlocks << " left out\n";
    if (!r.unplacedError.empty()) os << "FAIL: " << r.unplacedError << "\n";
    if (r.stopped) os << "stopped: " << r.stopReason << "; powered down, report partial\n";
    for (const std::string& w : r.settingWarnings) os << "warning: " << w << "\n";
    if (!r.hostErrors.empty())
        os << "warning: " << r.hostErrors.size()
           << " host-side error(s) (misuse of the host interface); see report.json\n";
    if (!r.leaks.empty())
        os << "warning: " << r.leaks.size()
           << " host memory block(s) left allocated by the module; see report.json\n";
    if (!r.violations.empty())
        os << "warning: " << r.violations.size()
           << " protocol violation(s) seen by the simulator; see report.json\n";
    // The printed word follows the exit code with the same mapping as the JSON "result".
    const int exit = r.exitCode();
    os << "result: "
       << (exit == 0   ? "PASS"
           : exit == 1 ? "FAIL"
                       : "ERROR")
       << " (exit " << exit << "), modelled time " << Ms(r.totalUs) << "\n";
}

}  // namespace nandprog
