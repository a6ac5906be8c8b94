// Holder of the 64-bit framework's device records, which only the host reads.
#pragma once

#include "DeviceRecords.h"

class Alg64 {
public:
    Alg64(DEVSECTORGROUPS* groups, DEVPARMS_64* parms64)
        : m_pDevSectorGroups(groups), m_pDevParms64(parms64) {}

    virtual DEVSECTORGROUPS* GetDevSectorGroups() { return m_pDevSectorGroups; }  // 0
    virtual DEVPARMS_64* GetDevParms64() { return m_pDevParms64; }                // 1
    virtual ~Alg64() = default;                                                    // 2

    DEVSECTORGROUPS* m_pDevSectorGroups;
    DEVPARMS_64* m_pDevParms64;
};
