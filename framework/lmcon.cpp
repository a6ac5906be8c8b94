#include "framework/lmcon.h"

#include <cstddef>

namespace {

// Module identity and main process name are the same text.
#define LM_IDENTITY "7B3E9A21"

// A literal, so that it can initialise the record's text area directly.
#define LM_CONFIG_TEXT \
    "OSE_LM_IDENTITY=" LM_IDENTITY "\n" \
    "OSE_LM_STACK_SIZES=64,128,256,512,0x400,0x800,0x1000,0x2000\n" \
    "OSE_LM_SIGNAL_SIZES=8,16,32,64,128,0x100,0x400,0x1000\n" \
    "OSE_LM_POOL_SIZE=0x8000\n" \
    "OSE_LM_SUPERVISOR_MODE=YES\n" \
    "OSE_LM_MAIN_NAME=" LM_IDENTITY "\n" \
    "OSE_LM_MAIN_STACK_SIZE=0x1000\n" \
    "OSE_LM_MAIN_PRIORITY=20\n"

constexpr char kConfigText[] = LM_CONFIG_TEXT;

constexpr std::size_t kTextLength = sizeof kConfigText - 1;
constexpr std::size_t kTextArea = sizeof(LmConfiguration::text);
static_assert(kTextLength < kTextArea, "the text must leave room for its NUL padding");

constexpr std::uint8_t byteOf(std::size_t v, unsigned shift) {
    return static_cast<std::uint8_t>((v >> shift) & 0xFFu);
}

}  // namespace

extern "C" __attribute__((section(".lmcon"), used)) const LmConfiguration lm_configuration = {
    {0x2B, 0xAD, 0x4A, 0xDA},
    {byteOf(kTextArea, 24), byteOf(kTextArea, 16), byteOf(kTextArea, 8), byteOf(kTextArea, 0)},
    {byteOf(kTextLength, 24), byteOf(kTextLength, 16), byteOf(kTextLength, 8),
     byteOf(kTextLength, 0)},
    {},
    &lm_configuration,
    {},
    "OSE load module",
    LM_CONFIG_TEXT,
};
