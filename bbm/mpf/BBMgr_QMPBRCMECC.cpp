// "QMP with BRCM ECC": the QMP partition scheme with debug lines of its own; it computes no ECC.
#include "bbm/mpf/BBMgr_QualcommMPF.h"
#include "platform/ose/ose.h"

namespace {

class BBMgr_QMP_BRCM_ECC : public BBMgr_QualcommMPF {
public:
    explicit BBMgr_QMP_BRCM_ECC(const BB_SCHEME_PARAMS& p) : BBMgr_QualcommMPF(p) {
        dbgprintf("BBMgr_QMP_BRCM_ECC construct\n");
    }
    static BadBlockMgr* Construct(BB_SCHEME_PARAMS* params) {
        return ConstructScheme<BBMgr_QMP_BRCM_ECC>(params);
    }
    ~BBMgr_QMP_BRCM_ECC() override { dbgprintf("BBMgr_QMP_BRCM_ECC Destruct()\n"); }
    void Initialize() override {
        dbgprintf("BBMgr_QMP_BRCM_ECC Initialize()\n");
        BBMgr_QualcommMPF::Initialize();
    }
};

}  // namespace

BBM_REGISTER_SCHEME(231, "QMP with BRCM ECC", "..\\BBMgr_QMPBRCMECC", &BBMgr_QMP_BRCM_ECC::Construct)
