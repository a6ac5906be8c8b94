#include "ZVAlgorithm.h"

#include "AlgImagePaging.h"
#include "FlashAlg.h"
#include "framework/LM_Phapi.h"
#include "platform/ose/ose.h"

using AlgorithmTypes::ALGO_TYPE_E;

ZVAlgorithm::ZVAlgorithm(DEVPARMS* parms, DEVPINS* pins)
    : ZVAlgorithm(parms, pins, AlgorithmTypes::ALGO_BASE, PROG_API_BASE) {}

ZVAlgorithm::ZVAlgorithm(DEVPARMS* parms, DEVPINS* pins, ALGO_TYPE_E algoType,
                         PROG_API_TYPE_E apiType)
    : m_pProgAPI(nullptr),
      m_pDevParms(parms),
      m_pDevPins(pins),
      m_AlgoType(algoType),
      m_ApiType(apiType),
      m_AddrPairs{},
      m_pCompareData(nullptr),
      m_pCompareMask(nullptr) {
    dbgprintf("ZVAlgorithm Constructed\n");
}

void ZVAlgorithm::ProgApiPtrSet(ProgAPI* api) {
    m_pProgAPI = api;
    // Asked through the table: a derived algorithm may answer for its own host interface.
    if (APITypeGet() == PROG_API_FLASH) LM_Phapi::LMRegisterAPI(static_cast<FlashProgAPI*>(api));
}

void ZVAlgorithm::Initialize() {
    if (m_pProgAPI == nullptr) return;
    FlashProgAPI* api = flashApi();
    for (AddrPair& pair : m_AddrPairs) {
        pair.base = api->BaseAddrGet();
        pair.gangPort = api->GangSktBaseAddrGet();
    }
    m_pCompareData = api->CompareDataRegGet();
    m_pCompareMask = api->CompareMaskRegGet();
    dbgprintf("ZVAlgorithm Initialized\n");
}

DEVPARMS* ZVAlgorithm::GetDevParms() { return m_pDevParms; }

DEVPINS* ZVAlgorithm::GetDevPins() { return m_pDevPins; }

ALGO_TYPE_E ZVAlgorithm::AlgoTypeGet() { return static_cast<ALGO_TYPE_E>(m_AlgoType); }

PROG_API_TYPE_E ZVAlgorithm::APITypeGet() { return static_cast<PROG_API_TYPE_E>(m_ApiType); }

void ZVAlgorithm::PowerUp() {
    if (m_pProgAPI == nullptr || m_pDevParms == nullptr) return;
    FlashProgAPI* api = flashApi();
    api->Supply1Set(m_pDevParms->supply1_level, true);
    api->Supply2Set(m_pDevParms->supply2_level, true);
    api->Supply3Set(m_pDevParms->supply3_level, true);
}

void ZVAlgorithm::PowerDown() {
    if (m_pProgAPI == nullptr) return;
    FlashProgAPI* api = flashApi();
    api->Supply1Set(0, true);
    api->Supply2Set(0, true);
    api->Supply3Set(0, true);
}

void ZVAlgorithm::AlgorithmDestruct(ZVAlgorithm* alg) {
    if (alg == nullptr) return;
    switch (static_cast<std::uint32_t>(alg->AlgoTypeGet())) {
    case 3:
    case 4:
        // Their destructor follows the 26 operations of this face.
        delete dynamic_cast<FlashAlgDeletable*>(alg);
        break;
    case 5:
    case 8:
    case 9: {
        // The full object is reached through its primary face, whose slot 0 destroys it all.
        AlgImagePaging* full = dynamic_cast<AlgImagePaging*>(alg);
        if (full == nullptr) break;
        if ((alg->m_AlgoType & AlgorithmTypes::ALGO_TYPE_ALIGNEDBUF) != 0) {
            dbgprintf("ZVAlg Destruct: manual delete from LM_Phapi buffer\n");
            void* storage = dynamic_cast<void*>(full);
            full->~AlgImagePaging();
            LM_Phapi::AlignedBufFree(storage);
        } else {
            delete full;
        }
        break;
    }
    case 6:
        delete dynamic_cast<AlgImagePaging*>(alg);
        break;
    default:
        break;  // kinds 1, 2, 7 and the rest are not destroyed here
    }
}
