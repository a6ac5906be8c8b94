// Writes an image for nandprog: every page with its spare area, block after block, as the
// programmer's image holds it. Each page starts with a readable tag ("blk 5 pg 2"), the rest is a
// pattern from the seed; the factory bad-block mark word of every page stays erased (0xFF), so
// the image never marks a good block bad.
//
//   nandprog-mkimage OUT --blocks 16                  (the compiled-in device's page layout)
//   nandprog-mkimage OUT --blocks 12 --pages 8 --main 2048 --spare 64 --seed 3
#include <CLI/CLI.hpp>

#include <cstdint>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <vector>

namespace {

std::uint64_t Mix(std::uint64_t x) {
    x += 0x9E3779B97F4A7C15ull;
    x = (x ^ (x >> 30)) * 0xBF58476D1CE4E5B9ull;
    x = (x ^ (x >> 27)) * 0x94D049BB133111EBull;
    return x ^ (x >> 31);
}

}  // namespace

int main(int argc, char** argv) {
    CLI::App app{"nandprog-mkimage: writes a NAND image (page plus spare) for nandprog jobs."};
    std::string out;
    std::uint32_t blocks = 16, pages = 64, mainBytes = 2048, spareBytes = 64, markOffset = 0;
    unsigned busWidth = 8;
    std::uint64_t seed = 1;
    app.add_option("OUT", out, "the image file to write")->required();
    app.add_option("--blocks", blocks, "blocks of image")->check(CLI::Range(1u, 65536u));
    app.add_option("--pages", pages, "pages per block")->check(CLI::Range(1u, 1024u));
    app.add_option("--main", mainBytes, "main-area bytes per page")->check(CLI::Range(16u, 65536u));
    app.add_option("--spare", spareBytes, "spare-area bytes per page")
        ->check(CLI::Range(2u, 8192u));
    app.add_option("--bus-width", busWidth, "bus width in bits")->check(CLI::IsMember({8u, 16u}));
    app.add_option("--mark-offset", markOffset,
                   "bus-word offset of the bad-block mark in the spare area");
    app.add_option("--seed", seed, "pattern seed");
    CLI11_PARSE(app, argc, argv);

    const std::uint32_t wordBytes = busWidth / 8u;
    const std::uint32_t markByte = mainBytes + markOffset * wordBytes;
    if (markByte + wordBytes > mainBytes + spareBytes) {
        std::cerr << "nandprog-mkimage: --mark-offset " << markOffset
                  << " lies beyond the spare area\n";
        return 2;
    }
    std::ofstream f(out, std::ios::binary | std::ios::trunc);
    if (!f) {
        std::cerr << "nandprog-mkimage: cannot create '" << out << "'\n";
        return 2;
    }
    std::vector<std::uint8_t> page(mainBytes + spareBytes);
    std::uint64_t offset = 0;
    for (std::uint32_t b = 0; b < blocks; ++b) {
        for (std::uint32_t p = 0; p < pages; ++p) {
            for (std::size_t i = 0; i < page.size(); ++i, ++offset)
                page[i] = static_cast<std::uint8_t>(Mix(seed * 0x100000001B3ull ^ offset) >> 56);
            char tag[32];
            const int n = std::snprintf(tag, sizeof tag, "blk %u pg %u ", b, p);
            for (int i = 0; i < n && static_cast<std::uint32_t>(i) < mainBytes; ++i)
                page[static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(tag[i]);
            for (std::uint32_t k = 0; k < wordBytes; ++k) page[markByte + k] = 0xFF;
            f.write(reinterpret_cast<const char*>(page.data()),
                    static_cast<std::streamsize>(page.size()));
        }
    }
    f.close();
    if (!f) {
        std::cerr << "nandprog-mkimage: cannot write '" << out << "'\n";
        return 2;
    }
    return 0;
}
