// What the MediaTek schemes share beside their pages: debug lines that a registration may keep
// quiet, and the refusal of an image or setting value with the value in the message.
#pragma once

#include <cstdarg>
#include <cstdint>

#include "bbm/BadBlockMgr.h"

namespace mtkfmt {

// The formatted debug line, unless quiet.
void VDebug(bool quiet, const char* fmt, va_list ap);
// Code 553 through m with file and line, the message fmt set with two unsigned numbers.
[[noreturn]] void Refuse(const BadBlockMgr& m, const char* file, std::uint16_t line, const char* fmt,
                         std::uint32_t a, std::uint32_t b);

}  // namespace mtkfmt
