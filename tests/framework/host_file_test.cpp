// The "..\Name" form of a source file that throws and messages hand the host.
#include <gtest/gtest.h>

#include <string>

#include "framework/HostFile.h"

namespace {

// Made at compile time, as the throw sites use it.
constexpr auto kSkip = hostfile::Make("/home/build/nandalg/bbm/BBMgr_Skip.cpp");
static_assert(kSkip.text[0] == '.' && kSkip.text[2] == '\\' && kSkip.text[3] == 'B', "");

TEST(HostFile, BaseNameWithoutExtensionAfterDotDotBackslash) {
    EXPECT_EQ(std::string(kSkip.text), "..\\BBMgr_Skip");
    EXPECT_EQ(std::string(hostfile::Make("bbm/BadBlockMgr.h").text), "..\\BadBlockMgr");
    EXPECT_EQ(std::string(hostfile::Make("C:\\src\\LM_Phapi.cpp").text), "..\\LM_Phapi");
    EXPECT_EQ(std::string(hostfile::Make("ScratchHeap").text), "..\\ScratchHeap");
    // Only the last dot ends the name; a dot in a folder name does not.
    EXPECT_EQ(std::string(hostfile::Make("a.b/x.tab.cpp").text), "..\\x.tab");
}

TEST(HostFile, TheMacroNamesTheFileItIsWrittenIn) {
    EXPECT_EQ(std::string(HOST_FILE), "..\\host_file_test");
}

}  // namespace
