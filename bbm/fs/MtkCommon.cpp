/*
 * Formats debug lines and refusal messages in fixed stack buffers, cutting off longer text.
 */
#include "bbm/fs/MtkCommon.h"

#include <cstdio>

#include "framework/LM_Throw.h"
#include "platform/ose/ose.h"

namespace mtkfmt {

void VDebug(bool quiet, const char* fmt, va_list ap) {
    if (quiet) return;
    char line[192];
    std::vsnprintf(line, sizeof line, fmt, ap);
    // Passed as an argument so that a percent sign in the finished text is not read as a format.
    dbgprintf("%s", line);
}

void Refuse(const BadBlockMgr& m, const char* file, std::uint16_t line, const char* fmt, std::uint32_t a,
            std::uint32_t b) {
    char msg[160];
    std::snprintf(msg, sizeof msg, fmt, static_cast<unsigned>(a), static_cast<unsigned>(b));
    m.Throw(EXC_GENERAL, line, file, msg);
}

}  // namespace mtkfmt
