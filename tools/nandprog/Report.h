// What nandprog leaves behind: report.json, eventlog.txt and debug.txt in the output folder, and
// the operator's summary on the terminal.
#pragma once

#include <ostream>
#include <string>
#include <vector>

#include "tools/nandprog/Job.h"
#include "tools/nandprog/JobRunner.h"

namespace nandprog {

// What a throw code means, for operators ("operation not supported"); empty when unknown.
const char* ThrowCodeMeaning(std::uint32_t code);
// "Program", "Verify", ... for the operation code of a failure report.
std::string DevOpName(std::uint32_t op);

// Writes report.json, eventlog.txt and debug.txt into dir (created when missing). Names the
// files written in *written; false with *error on a file that could not be written.
bool WriteOutputs(const Job& job, const JobResult& r, const std::string& dir,
                  std::vector<std::string>* written, std::string* error);

// The operator's summary: operations with results and times, then one line per socket.
void PrintSummary(std::ostream& os, const Job& job, const JobResult& r);

// The first error that ended the job, in one line; empty when none.
std::string JobErrorLine(const JobResult& r);

}  // namespace nandprog
