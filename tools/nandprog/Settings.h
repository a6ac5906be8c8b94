// The operator's job settings against the names the module asks the host for: a misspelt name
// would otherwise be "not set" to the module, and the job would pass with the default.
#pragma once

#include <cstddef>
#include <set>
#include <string>
#include <vector>

namespace nandprog {

// Edits (insert, delete, replace) between the two names, letter case ignored.
std::size_t EditDistance(const std::string& a, const std::string& b);

// Whether the module's sources hold this name, literally or as a numbered pattern ("%d").
bool ModuleMayAsk(const std::string& name);

// The first job setting that the module has not asked for and never names, yet lies within a
// small edit distance of a name it asked for: "setting "X" ...; did you mean "Y"?". Empty when
// there is none.
std::string MisspeltSetting(const std::vector<std::string>& job, const std::set<std::string>& asked);

// One warning per job setting the module never asked for.
std::vector<std::string> UnaskedSettings(const std::vector<std::string>& job,
                                         const std::set<std::string>& asked);

}  // namespace nandprog
