// The OSE services and runtime calls the module uses. On the target these forward to the real
// OS and runtime; here platform/ose provides a stand-in (see ose_sim.h for its test controls).
#pragma once

#include <cstddef>
#include <cstdint>

typedef std::uint32_t SIGSELECT;
typedef std::uint32_t PROCESS;
typedef std::uint32_t OSTIME;
typedef std::uint32_t OSBUFSIZE;

// The signal union is defined by its user (word 0 is always the signal number).
union SIGNAL;

// sel[0] = number of entries, then the signal numbers; {0} takes any signal.
union SIGNAL* receive(const SIGSELECT* sel);
PROCESS sender(union SIGNAL** sig);
union SIGNAL* alloc(OSBUFSIZE size, SIGSELECT signo);
void send(union SIGNAL** sig, PROCESS to);
void free_buf(union SIGNAL** sig);
PROCESS current_process();
void stop(PROCESS pid);
void delay(OSTIME ms);

extern "C" int dbgprintf(const char* fmt, ...) __attribute__((format(printf, 1, 2)));
extern "C" void dbgwrite(const char* buf, std::size_t n);

namespace rt {
// The runtime's microsecond clock (wraps at 2^32) and its 15-bit generator.
std::uint32_t clock32();
int rand();
void srand(unsigned seed);
}  // namespace rt
