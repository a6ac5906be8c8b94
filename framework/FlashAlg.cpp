// FlashAlg's "not supported" defaults. The lines and the file name are what the host shows the
// operator for an operation this algorithm lacks, so they are fixed values, not __LINE__.
#include "FlashAlg.h"

namespace {

const char kDefaultsFile[] = "..\\SW\\SRC\\include\\FlashAlg.cpp";

constexpr std::uint32_t kNotSupported = 33;

enum DefaultLine : std::uint16_t {
    kPowerUp = 28,
    kPowerDown = 34,
    kIDCheck = 40,
    kBlankCheck = 47,
    kErase = 54,
    kProgram = 61,
    kProtect = 68,
    kVerify = 75,
    kRead = 82,
    kEraseBlock = 90,
    kProgramBlock = 98,
    kProtectBlock = 106,
    kFunction1 = 115,
    kFunction2 = 124,
    kFunction3 = 133,
    kOp1 = 142,
    kOp2 = 151,
    kOp3 = 160,
};

}  // namespace

FlashAlg::FlashAlg(DEVPARMS* parms, DEVPINS* pins, DEVSECTORS* sectors)
    : FlashAlg(parms, pins, sectors, AlgorithmTypes::ALGO_FLASH, PROG_API_FLASH) {}

FlashAlg::FlashAlg(DEVPARMS* parms, DEVPINS* pins, DEVSECTORS* sectors,
                   AlgorithmTypes::ALGO_TYPE_E algoType, PROG_API_TYPE_E apiType)
    : ZVAlgorithm(parms, pins, algoType, apiType), m_flashapi_p(nullptr), m_pDevSectors(sectors) {}

void FlashAlg::ProgApiPtrSet(ProgAPI* api) {
    ZVAlgorithm::ProgApiPtrSet(api);
    m_flashapi_p = static_cast<FlashProgAPI*>(api);
}

void FlashAlg::notSupported(std::uint16_t line, const char* file) const {
    // Without a host there is nobody to throw to; the host always sets itself first.
    if (m_flashapi_p != nullptr) m_flashapi_p->ExceptionThrow(kNotSupported, line, file, nullptr);
}

void FlashAlg::PowerUp() { notSupported(kPowerUp, kDefaultsFile); }
void FlashAlg::PowerDown() { notSupported(kPowerDown, kDefaultsFile); }

bool FlashAlg::IDCheck() {
    notSupported(kIDCheck, kDefaultsFile);
    return false;
}

int FlashAlg::BlankCheck() {
    notSupported(kBlankCheck, kDefaultsFile);
    return 2;
}

int FlashAlg::Erase() {
    notSupported(kErase, kDefaultsFile);
    return 2;
}

int FlashAlg::Program() {
    notSupported(kProgram, kDefaultsFile);
    return 2;
}

int FlashAlg::Protect() {
    notSupported(kProtect, kDefaultsFile);
    return 2;
}

int FlashAlg::Verify() {
    notSupported(kVerify, kDefaultsFile);
    return 2;
}

DEVSECTORS* FlashAlg::GetDevSectors() { return m_pDevSectors; }

std::uint32_t FlashAlg::GetNumSectors() {
    return m_pDevParms != nullptr ? m_pDevParms->num_sectors : 0;
}

int FlashAlg::Read() {
    notSupported(kRead, kDefaultsFile);
    return 2;
}

int FlashAlg::Function1(void*, int) {
    notSupported(kFunction1, kDefaultsFile);
    return 0;
}

int FlashAlg::Function2(void*, int) {
    notSupported(kFunction2, kDefaultsFile);
    return 0;
}

int FlashAlg::Function3(void*, int) {
    notSupported(kFunction3, kDefaultsFile);
    return 0;
}

int FlashAlg::Op1(void*, int) {
    notSupported(kOp1, kDefaultsFile);
    return 0;
}

int FlashAlg::Op2(void*, int) {
    notSupported(kOp2, kDefaultsFile);
    return 0;
}

int FlashAlg::Op3(void*, int) {
    notSupported(kOp3, kDefaultsFile);
    return 0;
}

int FlashAlg::EraseBlock(int) {
    notSupported(kEraseBlock, kDefaultsFile);
    return 0;
}

int FlashAlg::ProgramBlock(int) {
    notSupported(kProgramBlock, kDefaultsFile);
    return 0;
}

int FlashAlg::ProtectBlock(int) {
    notSupported(kProtectBlock, kDefaultsFile);
    return 0;
}
