// "Skip Bad Blocks": logical block n goes to the n-th good block of each socket.
//
// The base of most skip-family schemes: they inherit the translation through the
// three-argument BlockNumTranslate, so overriding it changes the two-argument form too.
// A registration that is "Skip Bad Blocks" under another class and file name (IDs 23 and 192)
// is a `Names` descriptor and ConstructNamed: no copy of the class.
#pragma once

#include "bbm/BadBlockMgr.h"

class BBMgr_Skip : public BadBlockMgr {
public:
    // What the object names: its class in the destructor's debug line, its source file in the
    // out-of-range throw of the translation.
    struct Names {
        const char* class_name;  // "<class_name>: dtor\n"
        const char* file;        // "..\Name"
    };
    static const Names kNames;  // "BBMgr_Skip", "..\BBMgr_Skip"

    // The base constructor only (the fourteen values of BadBlockMgr).
    using BadBlockMgr::BadBlockMgr;

    static BadBlockMgr* Construct(BB_SCHEME_PARAMS* params);
    // Scheme (BBMgr_Skip or a class derived from it) naming the descriptor's class and file.
    template <const Names& N, class Scheme = BBMgr_Skip>
    static BadBlockMgr* ConstructNamed(BB_SCHEME_PARAMS* params) {
        BadBlockMgr* obj = ConstructScheme<Scheme>(params);
        if (obj != nullptr) static_cast<Scheme*>(obj)->m_names = &N;
        return obj;
    }

    // The three-argument form with start block 0, through the table.
    void BlockNumTranslate(std::uint32_t blk, std::uint32_t phys[4]) override;
    // min(image blocks, device blocks - maximum bad blocks), unsigned.
    std::uint32_t NumBlocksProgGet() override;
    // NumBlocksProgGet through the table.
    std::uint32_t NumBlocksReadGet() override;
    ~BBMgr_Skip() override;
    // Skip translation from start block `start`; a block at or beyond the device on any socket,
    // active or not, throws 40 naming the object's file.
    virtual void BlockNumTranslate(std::uint32_t blk, std::uint32_t phys[4],
                                   std::uint32_t start);  // 43

private:
    const Names* m_names = &kNames;
};
