// The signature text is put together at compile time from the build's compiler and date, so the
// record sits in its section as plain initialised data.
#include "framework/algo_sig.h"

#include <cstddef>

namespace {

#define ALGO_SIG_COMPILER "GCC " __VERSION__

// Identifies this algorithm build to the host; nothing in the module reads it.
constexpr char kSignature[] = "21D8F6FB30694F2EA19017541F440FA9EF2C5AAB15C3";
static_assert(sizeof kSignature - 1 == 44, "the signature has 44 hexadecimal digits");

constexpr std::size_t put(char* dst, std::size_t at, const char* src) {
    while (*src != '\0') dst[at++] = *src++;
    return at;
}

constexpr bool same3(const char* a, const char* b) {
    return a[0] == b[0] && a[1] == b[1] && a[2] == b[2];
}

// __DATE__ ("Nov 17 2015") gives the month as three letters.
constexpr const char* monthName(const char* date) {
    constexpr const char* names[] = {"January", "February", "March",     "April",
                                     "May",     "June",     "July",      "August",
                                     "September", "October", "November", "December"};
    for (const char* name : names) {
        if (same3(date, name)) return name;
    }
    return "Unknown";
}

// "November 17 2015 04:10:20"; a single-digit day is written without its padding blank.
constexpr std::size_t putBuildDate(char* dst, std::size_t at, const char* date, const char* time) {
    at = put(dst, at, monthName(date));
    dst[at++] = ' ';
    if (date[4] != ' ') dst[at++] = date[4];
    dst[at++] = date[5];
    dst[at++] = ' ';
    for (std::size_t i = 7; i < 11; ++i) dst[at++] = date[i];
    dst[at++] = ' ';
    return put(dst, at, time);
}

constexpr AlgoSignature makeSignature() {
    AlgoSignature sig{};
    put(sig.banner, 0, "Kestrova Corporation Algorithm");
    std::size_t at = put(sig.text, 0, "OS=OSE 4.3.1\nCompiler=" ALGO_SIG_COMPILER "\nBuilddate=");
    at = putBuildDate(sig.text, at, __DATE__, __TIME__);
    at = put(sig.text, at, "\nEncryption=1\nSignature=");
    put(sig.text, at, kSignature);
    return sig;
}

}  // namespace

extern "C" __attribute__((section(".algo_sig"), used)) const AlgoSignature algo_signature =
    makeSignature();
