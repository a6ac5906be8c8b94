/*
 * Derives 64-bit values by folding the seed and then five coordinates through mix, one at a time;
 * nothing is stored between calls, so equal arguments give equal values in any call order.
 */
#include "platform/sim/faults.h"

namespace sim {

namespace {
std::uint64_t mix(std::uint64_t x) {
    x ^= x >> 30;
    x *= 0xBF58476D1CE4E5B9ull;
    x ^= x >> 27;
    x *= 0x94D049BB133111EBull;
    x ^= x >> 31;
    return x;
}
}  // namespace

std::uint64_t faultHash(std::uint64_t seed, std::uint64_t a, std::uint64_t b, std::uint64_t c,
                        std::uint64_t d, std::uint64_t e) {
    std::uint64_t h = mix(seed + 0x9E3779B97F4A7C15ull);
    h = mix(h ^ a);
    h = mix(h ^ (b + 0x1234567ull));
    h = mix(h ^ (c + 0x89ABCDEFull));
    h = mix(h ^ (d + 0x31415926ull));
    h = mix(h ^ (e + 0x27182818ull));
    return h;
}

}  // namespace sim
