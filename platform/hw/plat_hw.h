// The one way module code touches hardware.
//
// On the target (PLAT_TARGET) every access is a plain volatile load or store and SPR reads and
// interrupt masking are PowerPC instructions. In every other build the accesses are forwarded to
// the bus model installed with plat::installBus(); addresses stay numeric target-map addresses and
// are never dereferenced. Module code keeps Reg handles, never raw volatile pointers.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

namespace plat {

using addr_t = std::uintptr_t;

// Implemented by the bus model (platform/sim). Bulk calls are exactly equivalent to the word loop.
struct BusPort {
    virtual std::uint32_t read(addr_t a, unsigned bytes) = 0;
    virtual void write(addr_t a, unsigned bytes, std::uint32_t v) = 0;
    virtual void writeBlock(addr_t a, const void* src, std::size_t bytes) = 0;
    virtual void readBlock(addr_t a, void* dst, std::size_t bytes) = 0;
    virtual void writePort16(addr_t port, const std::uint16_t* v, std::size_t n) = 0;
    virtual std::uint32_t spr(unsigned n) = 0;
    virtual void irq(bool masked) = 0;
    // Told by the OS stand-in about every OS call, so calls made with interrupts masked show.
    virtual void osCall(const char* what) { (void)what; }
    // pollUntil and compareRun below. A model may skip accesses whose outcome it knows, as long
    // as values, counts, times and register state come out as the word loop leaves them.
    virtual std::uint32_t poll(addr_t a, unsigned bytes, std::uint32_t mask, std::uint32_t want,
                               unsigned long maxReads, unsigned long* reads) {
        std::uint32_t v = 0;
        unsigned long n = 0;
        while (n < maxReads) {
            v = read(a, bytes);
            ++n;
            if ((v & mask) == want) break;
        }
        *reads = n;
        return v;
    }
    virtual std::size_t compareRun(addr_t cmp, addr_t port, const void* words, unsigned wordBytes,
                                   std::size_t n, std::uint16_t* mask) {
        const std::uint8_t* w = static_cast<const std::uint8_t*>(words);
        for (std::size_t i = 0; i < n; ++i) {
            std::uint16_t v = w[i];
            if (wordBytes == 2) std::memcpy(&v, w + 2 * i, 2);
            write(cmp, 2, v);
            *mask = static_cast<std::uint16_t>(read(port, 2));
            if (*mask != 0) return i + 1;
        }
        *mask = 0;
        return n;
    }

protected:
    ~BusPort() = default;
};

#if !defined(PLAT_TARGET)
// The installed bus model; null until a model is installed. Returns the previous one.
BusPort* installBus(BusPort* bus);
BusPort* bus();
[[noreturn]] void noBus(addr_t a);

inline BusPort& busOrDie(addr_t a) {
    BusPort* b = bus();
    if (b == nullptr) noBus(a);
    return *b;
}

// For the OS stand-in: reports an OS call to the installed bus model, if any.
inline void osCall(const char* what) {
    if (BusPort* b = bus()) b->osCall(what);
}
#endif

template <class T>
inline T rd(addr_t a) {
#if defined(PLAT_TARGET)
    return *reinterpret_cast<volatile T*>(a);
#else
    return static_cast<T>(busOrDie(a).read(a, sizeof(T)));
#endif
}

template <class T>
inline void wr(addr_t a, T v) {
#if defined(PLAT_TARGET)
    *reinterpret_cast<volatile T*>(a) = v;
#else
    busOrDie(a).write(a, sizeof(T), static_cast<std::uint32_t>(v));
#endif
}

// Block-RAM fill and read-out, 32-bit words in memory order.
inline void wrBlock32(addr_t a, const void* src, std::size_t words) {
#if defined(PLAT_TARGET)
    const std::uint32_t* s = static_cast<const std::uint32_t*>(src);
    volatile std::uint32_t* d = reinterpret_cast<volatile std::uint32_t*>(a);
    for (std::size_t i = 0; i < words; ++i) d[i] = s[i];
#else
    busOrDie(a).writeBlock(a, src, words * 4u);
#endif
}

inline void rdBlock32(addr_t a, void* dst, std::size_t words) {
#if defined(PLAT_TARGET)
    std::uint32_t* d = static_cast<std::uint32_t*>(dst);
    const volatile std::uint32_t* s = reinterpret_cast<const volatile std::uint32_t*>(a);
    for (std::size_t i = 0; i < words; ++i) d[i] = s[i];
#else
    busOrDie(a).readBlock(a, dst, words * 4u);
#endif
}

// n 16-bit data cycles on one data port.
inline void wrPort16(addr_t port, const std::uint16_t* v, std::size_t n) {
#if defined(PLAT_TARGET)
    volatile std::uint16_t* p = reinterpret_cast<volatile std::uint16_t*>(port);
    for (std::size_t i = 0; i < n; ++i) *p = v[i];
#else
    busOrDie(port).writePort16(port, v, n);
#endif
}

// Special-purpose registers: 638 IMMR, 287 PVR.
inline std::uint32_t spr(unsigned n) {
#if defined(PLAT_TARGET)
    std::uint32_t v = 0;
    if (n == 638) __asm__ volatile("mfspr %0, 638" : "=r"(v));
    else if (n == 287) __asm__ volatile("mfspr %0, 287" : "=r"(v));
    return v;
#else
    return busOrDie(0).spr(n);
#endif
}

// A counted empty loop: the module's busy pauses. The counter is volatile so the compiler keeps
// every turn on the target; the simulation charges no time for it.
inline void spin(int turns) {
    for (volatile int i = 0; i < turns; ++i) {
    }
}

// A busy poll: reads the register at `a` until (value & mask) == want, at most maxReads times,
// with `pause` turns of spin() between two reads (none after the last). Returns the last value
// read (0 when maxReads is 0); *reads, when given, the reads made. On the target that is the
// loop of volatile reads itself; the simulation may skip reads that must return the busy value
// again, charging their time and counting them, so counts and time-outs keep their meaning.
template <class T>
inline T pollUntil(addr_t a, T mask, T want, unsigned long maxReads, int pause = 0,
                   unsigned long* reads = nullptr) {
    unsigned long n = 0;
#if defined(PLAT_TARGET)
    T v = 0;
    while (n < maxReads) {
        if (n != 0 && pause > 0) spin(pause);
        v = *reinterpret_cast<volatile T*>(a);
        ++n;
        if (static_cast<T>(v & mask) == want) break;
    }
#else
    (void)pause;  // the pauses take no modelled time
    const T v = maxReads == 0 ? T{0}
                              : static_cast<T>(busOrDie(a).poll(a, sizeof(T), mask, want, maxReads, &n));
#endif
    if (reads != nullptr) *reads = n;
    return v;
}

// The register-path compare: for each of n words (T = 8-bit bytes, sent zero-extended, or 16-bit
// words) writes it to the compare-data register `cmp` and reads the mismatch mask from `port`,
// stopping after the first read that is not 0. Returns the words compared; *mask = the mask of
// the last read (0 when every word compared equal or n is 0).
template <class T>
inline std::size_t compareRun(addr_t cmp, addr_t port, const T* words, std::size_t n,
                              std::uint16_t* mask) {
    static_assert(sizeof(T) == 1 || sizeof(T) == 2, "bus words are 8 or 16 bits");
    *mask = 0;
#if defined(PLAT_TARGET)
    for (std::size_t i = 0; i < n; ++i) {
        *reinterpret_cast<volatile std::uint16_t*>(cmp) = words[i];
        *mask = *reinterpret_cast<volatile std::uint16_t*>(port);
        if (*mask != 0) return i + 1;
    }
    return n;
#else
    if (n == 0) return 0;
    return busOrDie(port).compareRun(cmp, port, words, sizeof(T), n, mask);
#endif
}

// Data-cache flush of [a, a + len) in lines of `line` bytes (PVR tells the line size). The
// simulation has no cache: nothing to do.
inline void dcacheFlush(addr_t a, std::uint32_t len, unsigned line) {
#if defined(PLAT_TARGET)
    if (line == 0) return;
    for (addr_t p = a & ~static_cast<addr_t>(line - 1); p < a + len; p += line)
        __asm__ volatile("dcbf 0,%0" : : "r"(p) : "memory");
    __asm__ volatile("sync" : : : "memory");
#else
    (void)a;
    (void)len;
    (void)line;
#endif
}

// Masks external interrupts for its lifetime.
class IrqMask {
public:
    IrqMask() {
#if defined(PLAT_TARGET)
        __asm__ volatile("mfmsr %0" : "=r"(msr_));
        __asm__ volatile("wrteei 0");
#else
        busOrDie(0).irq(true);
#endif
    }
    ~IrqMask() {
#if defined(PLAT_TARGET)
        __asm__ volatile("mtmsr %0" : : "r"(msr_));
#else
        busOrDie(0).irq(false);
#endif
    }
    IrqMask(const IrqMask&) = delete;
    IrqMask& operator=(const IrqMask&) = delete;

private:
    std::uint32_t msr_ = 0;
};

// What the module stores instead of "volatile T*".
template <class T>
class Reg {
public:
    Reg() = default;
    explicit Reg(const void* p) : a_(reinterpret_cast<addr_t>(p)) {}
    explicit Reg(addr_t a) : a_(a) {}

    T get() const { return rd<T>(a_); }
    void set(T v) const { wr<T>(a_, v); }
    void setBits(T m) const { set(static_cast<T>(get() | m)); }
    void clrBits(T m) const { set(static_cast<T>(get() & static_cast<T>(~m))); }
    addr_t addr() const { return a_; }
    bool valid() const { return a_ != 0; }
    Reg at(std::ptrdiff_t byteOff) const { return Reg(static_cast<addr_t>(a_ + byteOff)); }

private:
    addr_t a_ = 0;
};

using Reg8 = Reg<std::uint8_t>;
using Reg16 = Reg<std::uint16_t>;
using Reg32 = Reg<std::uint32_t>;

}  // namespace plat
