// "Qualcomm Multiple Partition v2.1": "QMP Max Partitions" partitions named from 0 ("QMP
// Partition 0 Start" ...), and a block-aligned "QMP Data Offset" (bus words) in front of the
// device's data in the image: image block Off + b carries device block b. Per socket, image
// blocks Off + Start .. Off + End of a used partition go to its good blocks from Start. The
// program list keeps only the used partitions' data, image blocks Off + Start .. Off + Start +
// Length - 1 (nothing is enabled), with one update. The mark descriptor has 64 entries, the
// position from "BB Mark position". IDs 266 and 293 are this class under other names; 182, 306,
// 298 and 316 are layers on it.
#pragma once

#include "bbm/frames/PartitionBody.h"

class BBMgr_QualcommMPF_21 : public BBMgr_PartitionBody {
public:
    static const Variant kVariant;
    // The family's names, from 0.
    static constexpr partition::SettingNames kNames = {
        "QMP Partition %d Start", "QMP Partition %d End", "QMP Partition %d Length", nullptr, 0};

    // The family's descriptor under a class and file name of its own. The list field is not
    // read: the program list is this class's own.
    static constexpr Variant Family(const char* class_name, const char* file,
                                    const partition::SettingNames& names = kNames,
                                    const char* shortage = "Not enough blocks in partition %d on DUT%d \n",
                                    bool position_in_words = false) {
        return {class_name, file, names, 0, List::DataOnly,
                {false, partition::GapEdits::Update::Once},
                /*page_size_check*/ false, /*refuse_data_overlap*/ false,
                {Descriptor::Kind::Position, Descriptor::Entries::Count, 64, {}, {}, position_in_words},
                Special::Always, shortage};
    }

    // log_settings: post the partition count, the offset and each Length (bit 31 of every Length
    // cleared first).
    explicit BBMgr_QualcommMPF_21(const BB_SCHEME_PARAMS& p, const Variant& v = kVariant,
                                  bool log_settings = false)
        : BBMgr_PartitionBody(p, v), m_log_settings(log_settings) {}
    static BadBlockMgr* Construct(BB_SCHEME_PARAMS* params);

    std::uint32_t DataOffset() const { return m_data_offset; }
    std::uint32_t DataOffsetBlocks() const { return m_data_offset_blks; }

protected:
    // "QMP Max Partitions" (0, or more than the device has blocks, refused) and "QMP Data Offset".
    std::uint32_t PartitionsWanted() override;
    // The offset checked against the block size and the device, then the partitions one by one.
    void ReadSettings() override;
    void EditProgramList() override;
    partition::Walk WalkOf(std::uint32_t n) const override;

    std::uint32_t m_data_offset = 0;
    std::uint32_t m_data_offset_blks = 0;

private:
    bool m_log_settings;
};
