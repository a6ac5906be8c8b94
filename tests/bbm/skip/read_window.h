// Read jobs on the scheme bench: devices preloaded with the image in place, and read windows
// that show which pages the read left alone.
#pragma once

#include <algorithm>
#include <cstdint>
#include <vector>

#include "tests/support/SchemeBench.h"

namespace readjob {

using Bytes = std::vector<std::uint8_t>;

constexpr std::uint8_t kUntouched = 0x5A;  // what a read window holds before the read

inline bool IsBad(const bench::BlockList& bad, std::uint32_t b) {
    return std::find(bad.begin(), bad.end(), b) != bad.end();
}

// Chip block b of every socket holds image block b (bad blocks keep their factory state).
inline void Preload(bench::SchemeBench& b, std::uint32_t blocks) {
    for (unsigned dut = 0; dut < 4; ++dut)
        for (std::uint32_t blk = 0; blk < blocks; ++blk) {
            if (dut < b.job().bad.size() && IsBad(b.job().bad[dut], blk)) continue;
            for (std::uint32_t p = 0; p < b.job().geometry.pagesPerBlock; ++p)
                b.harness().die(dut).programPage(blk, p, b.imagePage(blk, p).data());
        }
}

// A read window over image blocks [first, first + n), filled with kUntouched.
struct ReadWindow {
    Bytes buf;
    ImagePageInfo ipi{};
    std::uint32_t first = 0;
    std::uint32_t pageBytes = 0, pages = 0;

    ReadWindow(bench::SchemeBench& b, std::uint32_t firstBlock, std::uint32_t n)
        : first(firstBlock),
          pageBytes(b.job().geometry.pageBytes()),
          pages(b.job().geometry.pagesPerBlock) {
        ipi = b.harness().window(firstBlock, n, buf, true);
        std::fill(buf.begin(), buf.end(), kUntouched);
    }
    Bytes page(std::uint32_t imageBlock, std::uint32_t p) const {
        const std::size_t at = (std::size_t{imageBlock - first} * pages + p) * pageBytes;
        return Bytes(buf.begin() + static_cast<long>(at),
                     buf.begin() + static_cast<long>(at + pageBytes));
    }
    bool untouched(std::uint32_t imageBlock) const {
        const std::size_t at = std::size_t{imageBlock - first} * pages * pageBytes;
        const auto from = buf.begin() + static_cast<long>(at);
        return std::all_of(from, from + static_cast<long>(std::size_t{pages} * pageBytes),
                           [](std::uint8_t v) { return v == kUntouched; });
    }
};


}  // namespace readjob
