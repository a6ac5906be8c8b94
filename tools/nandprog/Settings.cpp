/*
 * Compares the setting names in a job with the names the module asked for and with a table of
 * texts compiled in. UnaskedSettings warns about every job name that was not asked for, while
 * MisspeltSetting reports a single likely typing error and first lets ModuleMayAsk clear names
 * found in the table. Both use Close, which rests on EditDistance, to suggest a name.
 */
#include "tools/nandprog/Settings.h"

#include <algorithm>
#include <cctype>
#include <cstring>

namespace nandprog {

namespace {

// The included file supplies the array's elements. Entries may be plain names or printf-style
// patterns.
const char* const kModuleTexts[] = {
#include "module_texts.inc"
};

char Low(char c) { return static_cast<char>(std::tolower(static_cast<unsigned char>(c))); }

// printf-style pattern: %d, %u, %i, %x (flags, width and length letters allowed) stand for a
// number; any other conversion makes the text no setting name.
bool MatchesPattern(const char* p, const char* s) {
    // Walks both strings together and needs a full match. "Block%03d" accepts "Block7" and
    // "Block007", since the width is skipped and not checked, but refuses "Block", as a number
    // needs at least one digit.
    while (*p != '\0') {
        if (*p != '%') {
            if (*p++ != *s++) return false;
            continue;
        }
        ++p;
        if (*p == '%') {
            if (*s++ != '%') return false;
            ++p;
            continue;
        }
        while (*p != '\0' && std::strchr("-+ #0123456789lhz", *p) != nullptr) ++p;
        const bool hex = *p == 'x' || *p == 'X';
        if (!hex && *p != 'd' && *p != 'u' && *p != 'i') return false;
        ++p;
        const char* start = s;
        while (*s != '\0' && (hex ? std::isxdigit(static_cast<unsigned char>(*s))
                                  : std::isdigit(static_cast<unsigned char>(*s))))
            ++s;
        if (s == start) return false;
    }
    return *s == '\0';
}

bool Close(const std::string& job, const std::string& asked) {
    // Limits the distance by length as well: a name of 6 to 8 letters allows one edit, and from 9
    // letters two. Names that differ only in case have distance 0 and count as close.
    if (job == asked || asked.size() < 6) return false;
    const std::size_t d = EditDistance(job, asked);
    return d <= 2 && d * 4 < asked.size();
}

}  // namespace

std::size_t EditDistance(const std::string& a, const std::string& b) {
    // Keeps one row of the usual edit table: row[j] is the distance from the part of a read so far
    // to the first j letters of b.
    std::vector<std::size_t> row(b.size() + 1);
    for (std::size_t j = 0; j <= b.size(); ++j) row[j] = j;
    for (std::size_t i = 1; i <= a.size(); ++i) {
        std::size_t diag = row[0];
        row[0] = i;
        for (std::size_t j = 1; j <= b.size(); ++j) {
            // row[j] still holds the previous row's value here; it is saved because it becomes the
            // diagonal for the next column.
            const std::size_t up = row[j];
            const std::size_t cost = Low(a[i - 1]) == Low(b[j - 1]) ? 0 : 1;
            row[j] = std::min({row[j] + 1, row[j - 1] + 1, diag + cost});
            diag = up;
        }
    }
    return row[b.size()];
}

// Tries an exact match first, and the pattern match only for entries that contain a percent sign.
bool ModuleMayAsk(const std::string& name) {
    for (const char* t : kModuleTexts)
        if (name == t || (std::strchr(t, '%') != nullptr && MatchesPattern(t, name.c_str())))
            return true;
    return false;
}

std::string MisspeltSetting(const std::vector<std::string>& job,
                            const std::set<std::string>& asked) {
    for (const std::string& name : job) {
        // A name in the module's table is accepted even if it was not asked for, so a valid but
        // unused setting is not called a misspelling.
        if (asked.count(name) != 0 || ModuleMayAsk(name)) continue;
        for (const std::string& a : asked)
            if (Close(name, a))
                return "setting \"" + name +
                       "\" is not a name the module asks for; did you mean \"" + a + "\"?";
    }
    return "";
}

std::vector<std::string> UnaskedSettings(const std::vector<std::string>& job,
                                         const std::set<std::string>& asked) {
    std::vector<std::string> out;
    for (const std::string& name : job) {
        if (asked.count(name) != 0) continue;
        std::string w = "setting \"" + name + "\" was never asked for by the module (not used)";
        // Takes the first close name in the set's sorted order, not the nearest one.
        for (const std::string& a : asked)
            if (Close(name, a)) {
                w += "; did you mean \"" + a + "\"?";
                break;
            }
        out.push_back(w);
    }
    return out;
}

}  // namespace nandprog
