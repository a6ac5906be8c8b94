// FlashAlg64's "not supported" defaults, with the lines and file name the host shows for them.
#include "FlashAlg64.h"

namespace {

// A literal rather than HOST_FILE, so the name handed over stays the same wherever this source is
// built or moved to.
const char kDefaultsFile[] = "..\\SW\\SRC\\include\\FlashAlg64.cpp";

// Fixed numbers passed where a throw elsewhere passes __LINE__. They do not follow this file's own
// lines: Program reports 60 wherever its body stands, so adding or moving code here leaves the
// reported numbers unchanged.
enum DefaultLine : std::uint16_t {
    kPowerUp = 27,
    kPowerDown = 33,
    kIDCheck = 39,
    kBlankCheck = 46,
    kErase = 53,
    kProgram = 60,
    kProtect = 67,
    kVerify = 74,
    kRead = 81,
    kVerifySecProt = 90,
    kReadSecProt = 96,
    kEraseBlock = 108,
    kProgramBlock = 116,
    kProtectBlock = 124,
    kFunction1 = 133,
    kFunction2 = 142,
    kFunction3 = 151,
    kOp1 = 160,
    kOp2 = 169,
    kOp3 = 178,
};

}  // namespace

// Splits the device description between two bases: FlashAlg takes parameters, pins, sectors and
// algorithm type, Alg64 takes the sector groups and the 64-bit parameters.
FlashAlg64::FlashAlg64(DEVPARMS* parms, DEVPINS* pins, DEVSECTORS* sectors,
                       DEVSECTORGROUPS* groups, DEVPARMS_64* parms64,
                       AlgorithmTypes::ALGO_TYPE_E algoType)
    : AlgImagePaging(),
      FlashAlg(parms, pins, sectors, algoType, PROG_API_FLASH),
      Alg64(groups, parms64) {}

// The 2 reaches the caller only if notSupported returns. The image, sector-protection and
// whole-device defaults share this value, while the numbered hooks and the block operations give
// 0.
int FlashAlg64::Program(ImagePageInfo&) {
    notSupported(kProgram, kDefaultsFile);
    return 2;
}

int FlashAlg64::Verify(ImagePageInfo&) {
    notSupported(kVerify, kDefaultsFile);
    return 2;
}

int FlashAlg64::VerifySecProt() {
    notSupported(kVerifySecProt, kDefaultsFile);
    return 2;
}

int FlashAlg64::Read(ImagePageInfo&) {
    notSupported(kRead, kDefaultsFile);
    return 2;
}

int FlashAlg64::ReadSecProt() {
    notSupported(kReadSecProt, kDefaultsFile);
    return 2;
}

void FlashAlg64::PowerUp() { notSupported(kPowerUp, kDefaultsFile); }
void FlashAlg64::PowerDown() { notSupported(kPowerDown, kDefaultsFile); }

// False, so that a caller running on after the report does not take the device as identified.
bool FlashAlg64::IDCheck() {
    notSupported(kIDCheck, kDefaultsFile);
    return false;
}

int FlashAlg64::BlankCheck() {
    notSupported(kBlankCheck, kDefaultsFile);
    return 2;
}

int FlashAlg64::Erase() {
    notSupported(kErase, kDefaultsFile);
    return 2;
}

int FlashAlg64::Protect() {
    notSupported(kProtect, kDefaultsFile);
    return 2;
}

// Both arguments are ignored, and the result is 0 rather than 2, as in the five hooks after it.
int FlashAlg64::Function1(void*, int) {
    notSupported(kFunction1, kDefaultsFile);
    return 0;
}

int FlashAlg64::Function2(void*, int) {
    notSupported(kFunction2, kDefaultsFile);
    return 0;
}

int FlashAlg64::Function3(void*, int) {
    notSupported(kFunction3, kDefaultsFile);
    return 0;
}

int FlashAlg64::Op1(void*, int) {
    notSupported(kOp1, kDefaultsFile);
    return 0;
}

int FlashAlg64::Op2(void*, int) {
    notSupported(kOp2, kDefaultsFile);
    return 0;
}

int FlashAlg64::Op3(void*, int) {
    notSupported(kOp3, kDefaultsFile);
    return 0;
}

// The block number is not looked at, so every block gives the same report and 0.
int FlashAlg64::EraseBlock(int) {
    notSupported(kEraseBlock, kDefaultsFile);
    return 0;
}

int FlashAlg64::ProgramBlock(int) {
    notSupported(kProgramBlock, kDefaultsFile);
    return 0;
}

int FlashAlg64::ProtectBlock(int) {
    notSupported(kProtectBlock, kDefaultsFile);
    return 0;
}

// Clears *out before answering, for every query, and accepts a null out. A paging query therefore
// returns true with *out null: callers must test the return value, not the pointer.
bool AlgImagePaging::IsSupported(AlgorithmTypes::ALG_SUPPORT_QUERY_E query, void** out) {
    if (out != nullptr) *out = nullptr;
    return query == AlgorithmTypes::ALG_SUPPORT_PAGING;
}
