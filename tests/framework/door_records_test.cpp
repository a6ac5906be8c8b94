// The load-module records as the loader and the host read them: the contents of the .lmcon and
// .algo_sig sections of the built program file.
#include <gtest/gtest.h>

#include <cctype>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "framework/algo_sig.h"
#include "framework/lmcon.h"

namespace {

// Just enough ELF to find a section by name, for both classes and both byte orders.
class ElfFile {
public:
    explicit ElfFile(const char* path) {
        std::ifstream in(path, std::ios::binary);
        bytes_.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }

    bool valid() const { return bytes_.size() > 64 && std::memcmp(bytes_.data(), "\x7f" "ELF", 4) == 0; }

    // Contents of the named section; empty when absent.
    std::vector<std::uint8_t> section(const std::string& name) const {
        const bool is64 = bytes_[4] == 2;
        const std::uint64_t shoff = is64 ? u(0x28, 8) : u(0x20, 4);
        const std::uint64_t shentsize = u(is64 ? 0x3A : 0x2E, 2);
        const std::uint64_t shnum = u(is64 ? 0x3C : 0x30, 2);
        const std::uint64_t shstrndx = u(is64 ? 0x3E : 0x32, 2);
        auto offsetOf = [&](std::uint64_t hdr) { return is64 ? u(hdr + 0x18, 8) : u(hdr + 0x10, 4); };
        auto sizeOf = [&](std::uint64_t hdr) { return is64 ? u(hdr + 0x20, 8) : u(hdr + 0x14, 4); };
        const std::uint64_t strtab = offsetOf(shoff + shstrndx * shentsize);
        for (std::uint64_t i = 0; i < shnum; ++i) {
            const std::uint64_t hdr = shoff + i * shentsize;
            const char* n = reinterpret_cast<const char*>(&bytes_[strtab + u(hdr, 4)]);
            if (name == n) {
                const std::uint64_t off = offsetOf(hdr);
                return std::vector<std::uint8_t>(bytes_.begin() + static_cast<std::ptrdiff_t>(off),
                                                 bytes_.begin() + static_cast<std::ptrdiff_t>(off + sizeOf(hdr)));
            }
        }
        return {};
    }

private:
    std::uint64_t u(std::uint64_t at, unsigned n) const {
        const bool big = bytes_[5] == 2;
        std::uint64_t v = 0;
        for (unsigned i = 0; i < n; ++i) {
            const std::uint8_t b = bytes_[at + (big ? i : n - 1 - i)];
            v = (v << 8) | b;
        }
        return v;
    }

    std::vector<std::uint8_t> bytes_;
};

const ElfFile& self() {
    static const ElfFile elf("/proc/self/exe");
    return elf;
}

std::uint32_t be32(const std::vector<std::uint8_t>& b, std::size_t at) {
    return (std::uint32_t{b[at]} << 24) | (std::uint32_t{b[at + 1]} << 16) |
           (std::uint32_t{b[at + 2]} << 8) | b[at + 3];
}

bool allZero(const std::vector<std::uint8_t>& b, std::size_t from, std::size_t to) {
    for (std::size_t i = from; i < to; ++i) {
        if (b[i] != 0) return false;
    }
    return true;
}

bool digits(const std::string& s, std::size_t at, std::size_t n) {
    if (at + n > s.size()) return false;
    for (std::size_t i = at; i < at + n; ++i) {
        if (!std::isdigit(static_cast<unsigned char>(s[i]))) return false;
    }
    return true;
}

// "Builddate=November 17 2015 04:10:20"
bool isBuildDate(const std::string& line) {
    const std::string key = "Builddate=";
    if (line.rfind(key, 0) != 0) return false;
    const char* months[] = {"January", "February", "March",     "April",   "May",      "June",
                            "July",    "August",   "September", "October", "November", "December"};
    std::size_t at = std::string::npos;
    for (const char* m : months) {
        if (line.compare(key.size(), std::strlen(m) + 1, std::string(m) + " ") == 0) {
            at = key.size() + std::strlen(m) + 1;
        }
    }
    if (at == std::string::npos || line[at] == '0') return false;
    const std::size_t dayLen = digits(line, at, 2) ? 2 : 1;
    if (!digits(line, at, dayLen)) return false;
    at += dayLen;
    const std::string rest = line.substr(at);  // " 2015 04:10:20"
    return rest.size() == 14 && rest[0] == ' ' && digits(rest, 1, 4) && rest[5] == ' ' &&
           digits(rest, 6, 2) && rest[8] == ':' && digits(rest, 9, 2) && rest[11] == ':' &&
           digits(rest, 12, 2);
}

const char kConfigText[] =
    "OSE_LM_IDENTITY=7B3E9A21\n"
    "OSE_LM_STACK_SIZES=64,128,256,512,0x400,0x800,0x1000,0x2000\n"
    "OSE_LM_SIGNAL_SIZES=8,16,32,64,128,0x100,0x400,0x1000\n"
    "OSE_LM_POOL_SIZE=0x8000\n"
    "OSE_LM_SUPERVISOR_MODE=YES\n"
    "OSE_LM_MAIN_NAME=7B3E9A21\n"
    "OSE_LM_MAIN_STACK_SIZE=0x1000\n"
    "OSE_LM_MAIN_PRIORITY=20\n";

TEST(LoadModuleRecords, LmconSectionHoldsTheConfigurationRecord) {
    ASSERT_TRUE(self().valid());
    const std::vector<std::uint8_t> s = self().section(".lmcon");
    ASSERT_EQ(s.size(), 4164u);
    EXPECT_EQ(be32(s, 0), 0x2BAD4ADAu);
    EXPECT_EQ(be32(s, 4), 0x1000u);
    EXPECT_EQ(be32(s, 8), 0x10Eu);
    EXPECT_TRUE(allZero(s, 12, 20));
    // The self address is relocated at load time; the zero bytes after it stay zero.
    EXPECT_TRUE(allZero(s, 20 + sizeof(void*), 36));
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(&s[36])), "OSE load module");
    EXPECT_TRUE(allZero(s, 36 + 15, 68));
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(&s[68]), 270), kConfigText);
    EXPECT_TRUE(allZero(s, 68 + 270, 4164));
    EXPECT_EQ(sizeof kConfigText - 1, 270u);

    // Loaded, the record points at itself.
    const LmConfiguration* selfAddr = nullptr;
    std::memcpy(&selfAddr, reinterpret_cast<const unsigned char*>(&lm_configuration) + 20,
                sizeof selfAddr);
    EXPECT_EQ(selfAddr, &lm_configuration);
    EXPECT_EQ(std::memcmp(&lm_configuration, s.data(), 20), 0);
}

TEST(LoadModuleRecords, AlgoSigSectionHoldsBannerAndFiveLines) {
    ASSERT_TRUE(self().valid());
    const std::vector<std::uint8_t> s = self().section(".algo_sig");
    ASSERT_EQ(s.size(), 1052u);
    const char* banner = "Kestrova Corporation Algorithm";
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(&s[0])), banner);
    EXPECT_TRUE(allZero(s, std::strlen(banner), 40));

    const std::string text(reinterpret_cast<const char*>(&s[40]));
    EXPECT_TRUE(allZero(s, 40 + text.size(), 1052)) << "NUL-terminated, rest and tail zero";

    std::vector<std::string> lines;
    std::size_t at = 0;
    for (std::size_t nl; (nl = text.find('\n', at)) != std::string::npos; at = nl + 1) {
        lines.push_back(text.substr(at, nl - at));
    }
    lines.push_back(text.substr(at));
    ASSERT_EQ(lines.size(), 5u) << text;
    EXPECT_EQ(lines[0], "OS=OSE 4.3.1");
    EXPECT_EQ(lines[1], "Compiler=GCC " __VERSION__);
    EXPECT_EQ(lines[3], "Encryption=1");

    // Full English month, day without padding, year, 24-hour time.
    EXPECT_TRUE(isBuildDate(lines[2])) << lines[2];

    const std::string sig = lines[4];
    ASSERT_EQ(sig.rfind("Signature=", 0), 0u);
    const std::string hex = sig.substr(10);
    EXPECT_EQ(hex.size(), 44u);
    for (char c : hex) EXPECT_TRUE(std::isdigit(static_cast<unsigned char>(c)) || (c >= 'A' && c <= 'F')) << hex;

    EXPECT_EQ(std::memcmp(&algo_signature, s.data(), s.size()), 0);
}

}  // namespace
