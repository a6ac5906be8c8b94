/*
 * Backs unit tests with a map of register values and a host that answers from scripted data and
 * records what it is asked. Addresses handed out by the host are plain numbers cast to pointers,
 * to be used through the bus and not dereferenced.
 */
#include "tests/support/FakeHost.h"

namespace fakes {

std::uint32_t RegFileBus::read(plat::addr_t a, unsigned bytes) {
    const std::uint32_t v = peek(a);
    // Two bytes give the mask 0xFFFF; four are handled apart because shifting a 32-bit value by 32
    // is undefined.
    return bytes == 4 ? v : v & ((1u << (8 * bytes)) - 1);
}

void RegFileBus::write(plat::addr_t a, unsigned bytes, std::uint32_t v) {
    regs[a] = bytes == 4 ? v : v & ((1u << (8 * bytes)) - 1);
}

std::uint32_t RegFileBus::peek(plat::addr_t a) const {
    auto it = regs.find(a);
    return it == regs.end() ? 0 : it->second;
}

const char* FakeHost::SysParamStrGet(std::uint32_t index) {
    return index == 18 ? userImageSize.c_str() : "";
}

bool FakeHost::SktFailReport(AlgorithmTypes::DEV_OP_E op, std::uint8_t mask,
                             std::uint32_t address, std::uint16_t value) {
    const std::size_t n = reports.size();
    reports.push_back(FailReport{op, mask, address, value});
    // The index is taken before the push, so the first report gets reportAnswers[0].
    return n < reportAnswers.size() ? reportAnswers[n] : true;
}

bool FakeHost::SFValueGet(const char* name, unsigned long* value) {
    auto it = settings.find(name);
    if (it == settings.end()) return false;
    *value = it->second;
    return true;
}

void FakeHost::ExceptionThrow(std::uint32_t code, std::uint16_t line, const char* file,
                              const char* msg) {
    ++throws;
    throw HostThrow{code, line, file != nullptr ? file : "", msg != nullptr,
                    msg != nullptr ? msg : ""};
}

void* FakeHost::FPGARegPtrGet(std::uint32_t index) {
    calls.push_back("FPGARegPtrGet(" + std::to_string(index) + ")");
    return reinterpret_cast<void*>(regAddr(index));
}

}  // namespace fakes
