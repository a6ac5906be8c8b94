// The name a throw or a message gives the host for a source file: "..\" and the file's base name
// without its extension ("bbm/BBMgr_Skip.cpp" gives "..\BBMgr_Skip"), the form the host's event
// log shows. It is made at compile time from the file the macro is expanded in, so no path of the
// build machine reaches the host.
#pragma once

#include <cstddef>

namespace hostfile {

template <std::size_t N>
struct Name {
    char text[N + 3];  // "..\" + at most N - 1 characters + NUL
};

template <std::size_t N>
constexpr Name<N> Make(const char (&path)[N]) {
    Name<N> out{};
    std::size_t base = 0;
    for (std::size_t i = 0; i + 1 < N; ++i)
        if (path[i] == '/' || path[i] == '\\') base = i + 1;
    std::size_t end = N - 1;
    for (std::size_t i = N - 1; i-- > base;)
        if (path[i] == '.') {
            end = i;
            break;
        }
    out.text[0] = '.';
    out.text[1] = '.';
    out.text[2] = '\\';
    std::size_t k = 3;
    for (std::size_t i = base; i < end; ++i) out.text[k++] = path[i];
    out.text[k] = '\0';
    return out;
}

}  // namespace hostfile

// "..\<this source file>" as a const char* with static storage.
#define HOST_FILE                                                                      \
    ([]() -> const char* {                                                             \
        static constexpr ::hostfile::Name<sizeof(__FILE__)> host_file_name_ =         \
            ::hostfile::Make(__FILE__);                                                \
        return host_file_name_.text;                                                   \
    }())
