/*
 * Lays an image out in two parts, a boot/code part walked from device block 0 and an EFS part
 * walked from a device block of its own, each stepping over the socket's bad blocks. Initialize
 * reads the settings, derives the padding and takes the image blocks between the parts out of the
 * program list. BadBlocksReadNotify later judges each socket by its bad block list and, unless
 * that stops the job, lets MapBlocks fill one map per socket. Translation and page data depend on
 * those maps, so they follow that step. The Rules given at construction select the check and the
 * handling of the middle blocks.
 */
#include "bbm/mpf/BBMgr_QualcommEFS.h"

#include <cstdio>

#include "bbm/frames/PartitionBody.h"
#include "framework/LM_Throw.h"
#include "platform/ose/ose.h"

namespace {

constexpr char kDeviceStart[] = "EFS: Device Start block";
constexpr char kImageStart[] = "EFS: Image Start block";
constexpr char kBootCode[] = "EFS: Boot/Code Partition Size";
constexpr std::uint32_t kDefaultStart = 1023;
constexpr std::uint32_t kDefaultBootCode = 900;

}  // namespace

// Both starts share one default, so without settings the EFS part keeps its image block number on
// the device. The maps stay null until Initialize allocates them.
BBMgr_QualcommEFS::BBMgr_QualcommEFS(const BB_SCHEME_PARAMS& p, const Rules& rules)
    : BBMgr_Qualcomm(p),
      m_rules(rules),
      m_ImageFSStartBlk(kDefaultStart),
      m_DeviceFSStartBlk(kDefaultStart),
      m_PadBlks(0),
      m_BootCodeBlks(kDefaultBootCode),
      m_pBlockMap{nullptr, nullptr, nullptr, nullptr} {}

BBMgr_QualcommEFS::~BBMgr_QualcommEFS() {
    dbgprintf("%s: dtor\n", m_rules.class_name);
    for (std::uint32_t s = 0; s < MAX_SOCKET_NUM; ++s) FreeHostBuffer(m_pBlockMap[s]);
}

// Passes the registration's own file name, so an error names the scheme in use and not this shared
// class.
void BBMgr_QualcommEFS::Fail(std::uint32_t code, std::uint16_t line, const char* msg) const {
    Throw(code, line, m_rules.file, msg);
}

void BBMgr_QualcommEFS::Initialize() {
    BadBlockMgr::Initialize();
    unsigned long v = 0;
    // Each setting replaces its default only when its own read succeeds; v carries nothing over
    // from one setting to the next.
    if (m_prog_api_p->SFValueGet(kDeviceStart, &v)) m_DeviceFSStartBlk = static_cast<std::uint32_t>(v);
    if (m_prog_api_p->SFValueGet(kImageStart, &v)) m_ImageFSStartBlk = static_cast<std::uint32_t>(v);
    if (m_prog_api_p->SFValueGet(kBootCode, &v)) m_BootCodeBlks = static_cast<std::uint32_t>(v);
    // Equal starts are allowed: the EFS part may stay in place or move up on the device, but not
    // down.
    if (m_ImageFSStartBlk > m_DeviceFSStartBlk)
        Fail(EXC_GENERAL, __LINE__, "Device FS start is less than the Image FS start.");
    // The padding count would wrap and pass every socket.
    if (m_BootCodeBlks > m_DeviceFSStartBlk)
        Fail(EXC_GENERAL, __LINE__, "Boot/Code Partition Size exceeds the Device FS start.");
    // With the defaults this is 1023 - 900 = 123 blocks that can make up for bad ones below the
    // EFS start.
    m_PadBlks = m_DeviceFSStartBlk - m_BootCodeBlks;
    // One 4-byte entry for each device block, indexed by image block.
    for (std::uint32_t s = 0; s < MAX_SOCKET_NUM; ++s)
        HostBuffer(m_pBlockMap[s], m_dev_blocks * 4u, EXC_GENERAL, __LINE__, m_rules.file,
                   "Malloc is not successful.");
    // With boot/code size 900 and image start 1000, image blocks 900 to 999 leave the program
    // list. Nothing leaves it when the image start is at or below the boot/code size.
    for (std::uint32_t b = m_BootCodeBlks; b < m_ImageFSStartBlk; ++b)
        m_prog_api_p->BlockEnableSet(BLOCK_LIST_PROGRAM, b, false);
    m_prog_api_p->BlockEnableUpdate();
}

void BBMgr_QualcommEFS::BlockNumTranslate(std::uint32_t blk, std::uint32_t phys[4]) {
    if (blk >= m_dev_blocks) Fail(EXC_ADDR_RANGE, __LINE__, nullptr);
    // A socket whose map was not allocated reports kNoBlock rather than failing the call.
    for (std::uint32_t s = 0; s < MAX_SOCKET_NUM; ++s)
        phys[s] = m_pBlockMap[s] != nullptr ? m_pBlockMap[s][blk] : kNoBlock;
}

void BBMgr_QualcommEFS::PageDataGet(std::uint32_t blk, std::uint32_t page, DATA_MODE_E& mode,
                                    std::uint8_t* data[4], ImagePageInfo& ipi) {
    BadBlockMgr::PageDataGet(blk, page, mode, data, ipi);
    // The maps have m_dev_blocks entries, so a block number beyond them must not reach the lookup.
    if (blk < m_dev_blocks) partition::DropUnmapped(m_pBlockMap, blk, mode, data);
}

// Returns true when the job has to stop, the inverse of what the host's SktFailReport answers. The
// socket is passed as a bit: s = 2 gives mask 4.
bool BBMgr_QualcommEFS::Report(std::uint32_t s, const char* msg) {
    m_prog_api_p->EvtLogPost(msg);
    return !m_prog_api_p->SktFailReport(AlgorithmTypes::READ, static_cast<std::uint8_t>(1u << s), 0, 1);
}

// True means stop, and the maps are then not rebuilt. A stop from the base class comes before any
// check made here.
bool BBMgr_QualcommEFS::BadBlocksReadNotify() {
    if (BadBlockMgr::BadBlocksReadNotify()) return true;
    bool stop = false;
    // Takes the higher of the two, so that an image block counted in the boot/code part is not
    // placed again in the EFS part: size 900 and image start 800 give 900.
    const std::uint32_t efsFrom =
        m_ImageFSStartBlk > m_BootCodeBlks ? m_ImageFSStartBlk : m_BootCodeBlks;
    const std::uint32_t efsBlocks = NumBlocksProgGet() > efsFrom ? NumBlocksProgGet() - efsFrom : 0;
    for (std::uint32_t s = 0; s < MAX_SOCKET_NUM; ++s) {
        const BAD_BLK_ENTRY* list = m_bad_blk_list[s];
        const std::uint32_t listed = m_bad_blk_listed[s];
        const int dut = static_cast<int>(SocketNumChange(s + 1u));
        char msg[160];
        // A start of 0 has nothing below it, and 0 - 1 would wrap and count the whole device.
        const std::uint32_t below =
            m_DeviceFSStartBlk == 0 ? 0 : partition::CountBad(list, listed, 0, m_DeviceFSStartBlk - 1u);
        const std::uint32_t atStart = partition::CountBad(list, listed, m_DeviceFSStartBlk, m_DeviceFSStartBlk);
        const char* padding =
            "There are too many bad blocks before the FS start on the device need:%d blocks of padding on DUT%d \n";
        // An empty text stands for "no failure" in the tests below.
        msg[0] = '\0';
        switch (m_rules.check) {
            case Rules::Check::StartAndPadding:
                // A bad start block fails the socket whatever padding is left. Otherwise 123 bad
                // blocks on 123 of padding still pass, and 124 fail.
                if (atStart != 0)
                    std::snprintf(msg, sizeof msg, "Device FS Start block is bad on DUT %d.", dut);
                else if (below > m_PadBlks)
                    std::snprintf(msg, sizeof msg, padding, static_cast<int>(m_PadBlks), dut);
                break;
            case Rules::Check::AllBad:
                // Counts the socket's whole list, so bad blocks inside the EFS area use up the
                // allowance too.
                if (listed > m_PadBlks)
                    std::snprintf(msg, sizeof msg, "Reserved block array too small, need:%d blocks on DUT%d \n",
                                  static_cast<int>(listed), dut);
                break;
            case Rules::Check::PaddingInclusive:
                // The start block counts as one more bad block: with 123 of padding, 122 below
                // plus a bad start pass, 123 below plus a bad start fail.
                if (below + atStart > m_PadBlks)
                    std::snprintf(msg, sizeof msg, padding, static_cast<int>(m_PadBlks), dut);
                break;
        }
        // The EFS part needs its blocks between its start and the device's end.
        if (msg[0] == '\0' && efsBlocks != 0) {
            // For 2048 device blocks and start 1023 the room is 1025; 5 bad blocks in it leave
            // 1020 good ones. A start at or past the device's end leaves 0.
            const std::uint32_t room = m_DeviceFSStartBlk < m_dev_blocks ? m_dev_blocks - m_DeviceFSStartBlk : 0;
            const std::uint32_t good =
                room - (room != 0 ? partition::CountBad(list, listed, m_DeviceFSStartBlk, m_dev_blocks - 1u) : 0);
            if (good < efsBlocks)
                std::snprintf(msg, sizeof msg, "EFS part exceeds the device size on DUT%d \n", dut);
        }
        // The loop goes on after a stop, so the remaining sockets are checked and reported as
        // well.
        if (msg[0] != '\0' && Report(s, msg)) stop = true;
    }
    // A failed socket that does not stop the job is mapped like the others.
    if (!stop) MapBlocks();
    return stop;
}

void BBMgr_QualcommEFS::MapBlocks() {
    using W = partition::Walk;
    const std::uint32_t efsFrom =
        m_ImageFSStartBlk > m_BootCodeBlks ? m_ImageFSStartBlk : m_BootCodeBlks;
    const std::uint32_t progBlocks = NumBlocksProgGet();
    for (std::uint32_t s = 0; s < MAX_SOCKET_NUM; ++s) {
        std::uint32_t* map = m_pBlockMap[s];
        const BAD_BLK_ENTRY* list = m_bad_blk_list[s];
        const std::uint32_t listed = m_bad_blk_listed[s];
        // The test for unmapped middle blocks below needs each entry to start as kNoBlock, and no
        // entry may survive from an earlier mapping.
        for (std::uint32_t b = 0; b < m_dev_blocks; ++b) map[b] = kNoBlock;
        // Below the EFS start only: a socket short of padding keeps its last blocks unmapped
        // rather than writing over the EFS part.
        const std::uint32_t front = m_rules.map_middle ? efsFrom : m_BootCodeBlks;
        // Image blocks from 0 take the good blocks below the EFS start in order: with block 5 bad,
        // image block 5 goes to 6. The guard keeps the range end from wrapping when the start is
        // 0.
        if (m_DeviceFSStartBlk != 0)
            partition::WalkPartition(list, listed,
                                     {W::Mode::Skip, false, 0, m_DeviceFSStartBlk - 1u, 0, front, nullptr, nullptr},
                                     map, m_dev_blocks);
        // With both starts at 1023 and 3 bad blocks below, 1020 good ones remain and image blocks
        // 1020 to 1022 leave the erase list. That list has no socket argument, so one short socket
        // removes them for all.
        if (m_rules.map_middle)
            for (std::uint32_t k = m_BootCodeBlks; k < efsFrom; ++k)
                if (map[k] == kNoBlock) m_prog_api_p->BlockEnableSet(BLOCK_LIST_ERASE, k, false);
        // Image block efsFrom goes to the first good block from the device start: from 1000 and
        // start 1023, 1000 goes to 1023, and 1001 to 1025 if 1024 is bad.
        if (efsFrom < progBlocks && m_DeviceFSStartBlk < m_dev_blocks)
            partition::WalkPartition(list, listed,
                                     {W::Mode::Skip, false, m_DeviceFSStartBlk, m_dev_blocks - 1u, efsFrom,
                                      progBlocks - efsFrom, nullptr, nullptr},
                                     map, m_dev_blocks);
    }
}

namespace {

constexpr BBMgr_QualcommEFS::Rules kRules = {"BBMgr_QualcommEFS", "..\\BBMgr_QualcommEFS",
                                             BBMgr_QualcommEFS::Rules::Check::StartAndPadding, false};

}  // namespace

// The rules are a template argument, which gives each registration a construct function with the
// plain signature the registry takes.
BBM_REGISTER_SCHEME(9, "Qualcomm MSM6100 EFS style", kRules.file, &BBMgr_QualcommEFS::ConstructWith<kRules>)
