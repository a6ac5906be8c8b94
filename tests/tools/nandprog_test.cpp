// nandprog run as a process on small jobs: what an operator gets back (exit status, messages,
// report.json, event log, debug output, raw dumps) for jobs that pass, fail on one socket, or
// cannot run.
#include <gtest/gtest.h>

#ifndef NANDPROG_PATH

TEST(Nandprog, NotBuilt) {
    GTEST_SKIP() << "nandprog is not built (native build with its packages only)";
}

#else

#include "tests/tools/nandprog_fixture.h"

namespace {

using namespace nandprog_test;

TEST_F(Nandprog, SkipOnFourSocketsPutsTheImageOnEachSocketsGoodBlocks) {
    makeImage();
    const std::map<unsigned, std::vector<std::uint32_t> > bad = {
        {1, {2}}, {2, {3, 7}}, {3, {}}, {4, {1, 2, 5}}};
    std::string sockets;
    for (const auto& [n, blocks] : bad) {
        sockets += "[[sockets]]\nsocket = " + std::to_string(n) + "\nbad_blocks = [";
        for (std::uint32_t b : blocks) sockets += std::to_string(b) + ",";
        sockets += "]\n";
    }
    writeJob(JobText(sockets));
    Outcome r = run("run job.toml -o out --dump");
    ASSERT_EQ(r.exit, 0) << r.out << r.err;
    EXPECT_NE(r.out.find("socket 4: PASS"), std::string::npos) << r.out;

    json rep = report();
    EXPECT_EQ(rep["result"], "pass");
    EXPECT_EQ(rep["scheme"]["name"], "Skip Bad Blocks");
    for (const auto& [n, blocks] : bad) {
        SCOPED_TRACE("socket " + std::to_string(n));
        const json& s = socket(rep, n);
        EXPECT_EQ(s["result"], "pass");
        EXPECT_EQ(s["bad_blocks"].get<std::vector<std::uint32_t> >(), blocks);
        const std::vector<std::int64_t> map = SkipMap(blocks, kSkipPlaced);
        ASSERT_EQ(s["block_map"].get<std::vector<std::int64_t> >(), map)
            << "every block the scheme places";

        const std::vector<std::uint8_t> d = dump(n);
        ASSERT_EQ(d.size(), std::size_t{kBlocks} * kBlockBytes)
            << "the whole device, page plus spare";
        for (std::uint32_t l = 0; l < kImageBlocks; ++l)
            for (std::uint32_t p = 0; p < kPages; ++p)
                ASSERT_TRUE(PageEquals(d, static_cast<std::uint32_t>(map[l]), image_, l, p))
                    << "image block " << l << " page " << p << " at block " << map[l];
        for (std::uint32_t b : blocks)  // the factory mark: spare byte 0 of pages 0 and 1
            for (std::uint32_t p : {0u, 1u})
                EXPECT_EQ(d[std::size_t{b} * kBlockBytes + p * kPageBytes + 2048], 0x00)
                    << "bad block " << b << " page " << p;
        const std::size_t past =
            static_cast<std::size_t>(map[kImageBlocks - 1] + 1) * kBlockBytes;
        EXPECT_TRUE(std::all_of(d.begin() + static_cast<long>(past), d.end(), [](std::uint8_t v) {
            return v == 0xFF;
        })) << "blocks after the image hold erased data";
    }

    const std::string log = ReadText(dir_ / "out" / "eventlog.txt");
    EXPECT_NE(log.find("Bad blocking scheme = Skip Bad Blocks\n"), std::string::npos) << log;
    EXPECT_NE(log.find("Skt2 bad blocks"), std::string::npos) << log;
    EXPECT_EQ(log.find("\n\n"), std::string::npos) << "one line per post";
    const std::string debug = ReadText(dir_ / "out" / "debug.txt");
    EXPECT_NE(debug.find("LmAlgInit():  Received ptr to ProgAPI\n"), std::string::npos) << debug;
}

TEST_F(Nandprog, ProgramFailureOnOneSocketFailsOnlyThatSocket) {
    makeImage();
    // Socket 2 has block 1 bad, so image block 3 lands on block 4, whose page 6 fails.
    writeJob(JobText(R"(
[[sockets]]
socket = 1
[[sockets]]
socket = 2
bad_blocks = [1]
faults = [{ kind = "program", block = 4, page = 6 }]
[[sockets]]
socket = 3
[[sockets]]
socket = 4
)"));
    Outcome r = run("run job.toml -o out --dump=0-15");
    ASSERT_EQ(r.exit, 1) << r.out << r.err;

    json rep = report();
    EXPECT_EQ(rep["result"], "fail");
    EXPECT_TRUE(rep["error"].is_null());
    const json& failed = socket(rep, 2);
    EXPECT_EQ(failed["result"], "fail");
    ASSERT_EQ(failed["failures"].size(), 1u) << failed.dump(1);
    const json& f = failed["failures"][0];
    EXPECT_EQ(f["operation"], "Program");
    EXPECT_EQ(f["address"], (3u << 12) | 6u);
    EXPECT_EQ(f["block"], 3);
    EXPECT_EQ(f["page"], 6);
    EXPECT_EQ(f["physical_block"], 4);

    for (unsigned n : {1u, 3u, 4u}) {
        SCOPED_TRACE("socket " + std::to_string(n));
        const json& s = socket(rep, n);
        EXPECT_EQ(s["result"], "pass");
        EXPECT_TRUE(s["failures"].empty());
        const std::vector<std::uint8_t> d = dump(n);
        ASSERT_EQ(d.size(), std::size_t{16} * kBlockBytes);
        for (std::uint32_t l = 0; l < kImageBlocks; ++l)
            for (std::uint32_t p = 0; p < kPages; ++p)
                ASSERT_TRUE(PageEquals(d, l, image_, l, p)) << "block " << l << " page " << p;
    }
    EXPECT_NE(r.out.find("socket 2: FAIL"), std::string::npos) << r.out;
}

TEST_F(Nandprog, FailureAtPowerUpIsReportedUnderPowerUpAndTheOtherSocketsGoOn) {
    makeImage();
    writeJob(JobText(R"(
[[sockets]]
socket = 1
faults = [{ kind = "wrong_id", index = 1, value = 0x11 }]
[[sockets]]
socket = 4
)"));
    Outcome r = run("run job.toml -o out --dump=0-11");
    ASSERT_EQ(r.exit, 1) << r.out << r.err;
    json rep = report();
    const json& bad = socket(rep, 1);
    EXPECT_EQ(bad["result"], "fail");
    ASSERT_FALSE(bad["failures"].empty());
    EXPECT_EQ(bad["failures"][0]["operation"], "IDCheck");
    EXPECT_EQ(bad["failures"][0]["during"], "PowerUp");
    EXPECT_EQ(bad["failures"][0]["value"], 0xAC) << "the expected device ID";
    EXPECT_EQ(socket(rep, 4)["result"], "pass");
    const std::vector<std::uint8_t> d = dump(4);
    for (std::uint32_t l = 0; l < kImageBlocks; ++l)
        ASSERT_TRUE(PageEquals(d, l, image_, l, kPages - 1)) << "block " << l;
}

TEST_F(Nandprog, OtpDataAfterTheDevicesBlocksReachesTheOtpSectors) {
    makeImage(kBlocks);
    {
        std::ofstream f(dir_ / "image.bin", std::ios::binary | std::ios::app);
        const std::string otp(2 * 512, '\x5A');  // two OTP sectors of 512 bytes
        f << otp;
    }
    std::string job = JobText("[[sockets]]\nsocket = 1\n[[sockets]]\nsocket = 4\n",
                              "\"BlankCheck\", \"Program\", \"Verify\"");
    job.replace(job.find("max_bad_blocks"), 0, "otp_sectors = 2\n");
    // A whole-device image: "None" places every block.
    job.replace(job.find("\"Bad block handling type\" = 1"), 29, "\"Bad block handling type\" = 0");
    writeJob(job);
    Outcome r = run("run job.toml -o out");
    ASSERT_EQ(r.exit, 0) << r.out << r.err;
    const std::string debug = ReadText(dir_ / "out" / "debug.txt");
    for (const char* line : {"ProgramOTP() sector #1", "VerifyOTP() sector #1"})
        EXPECT_NE(debug.find(line), std::string::npos) << line << "\n" << debug;
}

struct PathCase {
    const char* fpga;
    const char* logged;  // how the module names the FPGA it found
    const char* debug;   // a debug line of the path taken; "" = not checked
};

class FpgaKinds : public Nandprog, public ::testing::WithParamInterface<PathCase> {};

TEST_P(FpgaKinds, ProgramAndVerifyPassOnEachBusPath) {
    makeImage();
    writeJob(std::string("fpga = \"") + GetParam().fpga + "\"\n" +
             JobText("[[sockets]]\nsocket = 2\nbad_blocks = [4]\n[[sockets]]\nsocket = 3\n"));
    Outcome r = run("run job.toml -o out --dump=0-12");
    ASSERT_EQ(r.exit, 0) << r.out << r.err;
    EXPECT_EQ(report()["fpga"], GetParam().fpga);
    const std::string log = ReadText(dir_ / "out" / "eventlog.txt");
    EXPECT_NE(log.find(GetParam().logged), std::string::npos) << log;
    const std::string debug = ReadText(dir_ / "out" / "debug.txt");
    EXPECT_NE(debug.find(GetParam().debug), std::string::npos) << "requests carry the path's mode";
    const std::vector<std::uint8_t> d = dump(2);
    const std::vector<std::int64_t> map = SkipMap({4}, kImageBlocks);
    for (std::uint32_t l = 0; l < kImageBlocks; ++l)
        ASSERT_TRUE(PageEquals(d, static_cast<std::uint32_t>(map[l]), image_, l, 3))
            << "block " << l;
}

INSTANTIATE_TEST_SUITE_P(Paths, FpgaKinds,
                         ::testing::Values(PathCase{"plain", "Using standard FPGA", ""},
                                           PathCase{"engine", "Using Nand accelerated FPGA", ""},
                                           PathCase{"hyperfeed", "Using Nand-HF FPGA",
                                                    "Program_HF()"}),
                         [](const auto& info) { return std::string(info.param.fpga); });

struct BadJob {
    const char* name;
    std::string text;
    const char* named;  // what the message must name
};

class BadJobFile : public Nandprog, public ::testing::WithParamInterface<BadJob> {};

TEST_P(BadJobFile, EndsWithExit2AndNamesTheField) {
    makeImage();
    writeJob(GetParam().text);
    Outcome r = run("run job.toml -o out");
    EXPECT_EQ(r.exit, 2) << r.out << r.err;
    EXPECT_NE(r.err.find(GetParam().named), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("job.toml"), std::string::npos) << r.err;
    EXPECT_FALSE(fs::exists(dir_ / "out" / "report.json")) << "nothing ran";
}

const std::string kOneSocket = "[[sockets]]\nsocket = 1\n";

INSTANTIATE_TEST_SUITE_P(
    Cases, BadJobFile,
    ::testing::Values(
        BadJob{"NoImage", std::string("operations = [\"Program\"]\n") + kOneSocket,
               "image: missing"},
        BadJob{"ImageFileMissing",
               "image = \"absent.bin\"\noperations = [\"Program\"]\n" + kOneSocket, "absent.bin"},
        BadJob{"ImageTooLarge",
               "image = \"image.bin\"\noperations = [\"Program\"]\n[device]\nblocks = 8\n"
               "pages_per_block = 8\nmain_bytes = 2048\nspare_bytes = 64\n" +
                   kOneSocket,
               "more than the device"},
        BadJob{"UnknownOperation", JobText(kOneSocket, "\"Program\", \"Verfy\""), "operations[1]"},
        BadJob{"SocketOutOfRange", JobText("[[sockets]]\nsocket = 5\n"), "sockets[0].socket"},
        BadJob{"SocketTwice", JobText(kOneSocket + kOneSocket), "sockets[1].socket"},
        BadJob{"NoSockets", JobText(""), "sockets"},
        BadJob{"WrongType",
               "image = \"image.bin\"\noperations = [\"Program\"]\n[device]\nblocks = \"many\"\n" +
                   kOneSocket,
               "device.blocks"},
        BadJob{"UnknownField", JobText(kOneSocket) + "colour = 3\n", "colour: unknown field"},
        BadJob{"BadBlockBeyondDevice", JobText("[[sockets]]\nsocket = 1\nbad_blocks = [32]\n"),
               "sockets[0].bad_blocks[0]"},
        BadJob{"UnknownFault", JobText("[[sockets]]\nsocket = 1\nfaults = [{kind = \"melt\"}]\n"),
               "sockets[0].faults[0].kind"},
        BadJob{"SettingNotANumber", JobText(kOneSocket) + "[settings.\"Verify Level\"]\nx = 1\n",
               "settings.\"Verify Level\""},
        BadJob{"SyntaxError",
               "image = \"image.bin\"\noperations = [\"Program\"]\nfpga = = 3\n" + kOneSocket,
               "job.toml:3"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(Nandprog, ThrownErrorEndsTheJobWithExit2) {
    makeImage();
    std::string job = JobText(kOneSocket);
    job.replace(job.find("= 1\n"), 4, "= 2\n");  // a scheme ID nobody registered
    writeJob(job);
    Outcome r = run("run job.toml -o out");
    ASSERT_EQ(r.exit, 2) << r.out << r.err;
    EXPECT_NE(r.err.find("Initialize: thrown error 553"), std::string::npos) << r.err;

    json rep = report();
    EXPECT_EQ(rep["result"], "error");
    EXPECT_EQ(rep["error"]["operation"], "Initialize");
    EXPECT_EQ(rep["error"]["code"], 553);
    EXPECT_EQ(rep["error"]["message"], "Unsupported Bad block handling type ID=0x 2");
    EXPECT_FALSE(rep["error"]["file"].get<std::string>().empty());
    EXPECT_EQ(rep["operations"].size(), 1u) << "nothing runs after the throw";
}

TEST_F(Nandprog, CompiledInDeviceIsTheDefault) {
    compiledInJob(1, 0, 3);
    if (HasFatalFailure()) return;
    Outcome r = run("run job.toml -o out --dump=0-0 -q");
    ASSERT_EQ(r.exit, 0) << r.err;
    EXPECT_TRUE(r.out.empty()) << "-q: no summary";
    json rep = report();
    EXPECT_EQ(rep["device"]["name"], "FDX_FMN4ED2DBK-A_FBGA_130");
    EXPECT_EQ(rep["device"]["blocks"], 4096);
    EXPECT_EQ(dump(3), ReadBytes(dir_ / "image.bin"));
}

// A line "ID  name  file" of the scheme listing.
bool ListsScheme(const std::string& out, const std::string& id, const std::string& name,
                 const std::string& file) {
    std::istringstream lines(out);
    std::string line;
    while (std::getline(lines, line)) {
        std::istringstream fields(line);
        std::string first, rest;
        fields >> first;
        std::getline(fields >> std::ws, rest);
        const std::size_t end = rest.find_last_not_of(' ');
        rest = end == std::string::npos ? "" : rest.substr(0, end + 1);
        if (first == id && rest.size() > name.size() + file.size() && rest.rfind(name, 0) == 0 &&
            rest.compare(rest.size() - file.size(), file.size(), file) == 0 &&
            rest.find_first_not_of(' ', name.size()) == rest.size() - file.size())
            return true;
    }
    return false;
}

TEST_F(Nandprog, SchemesListsTheRegistry) {
    Outcome r = run("schemes");
    ASSERT_EQ(r.exit, 0) << r.err;
    EXPECT_TRUE(ListsScheme(r.out, "0", "None", "..\\BBMgr_None")) << r.out;
    EXPECT_TRUE(ListsScheme(r.out, "1", "Skip Bad Blocks", "..\\BBMgr_Skip")) << r.out;
}

TEST_F(Nandprog, HelpOnEveryCommand) {
    for (const char* args : {"--help", "run --help", "schemes --help"}) {
        Outcome r = run(args);
        EXPECT_EQ(r.exit, 0) << args;
        EXPECT_NE(r.out.find("Usage"), std::string::npos) << args << ": " << r.out;
    }
    EXPECT_EQ(run("").exit, 2) << "no command";
    EXPECT_EQ(run("run").exit, 2) << "no job file";
}

TEST_F(Nandprog, ExampleJobRuns) {
    fs::copy_file(fs::path(NANDPROG_EXAMPLES_DIR) / "four-sockets.toml",
                  dir_ / "four-sockets.toml");
    Outcome g = run("image.bin --blocks 16", NANDPROG_MKIMAGE_PATH);
    ASSERT_EQ(g.exit, 0) << g.err;
    Outcome r = run("run four-sockets.toml -o out -q");
    ASSERT_EQ(r.exit, 0) << r.err;
    json rep = report();
    ASSERT_EQ(rep["sockets"].size(), 4u);
    EXPECT_EQ(socket(rep, 4)["bad_blocks"].get<std::vector<std::uint32_t> >(),
              (std::vector<std::uint32_t>{1, 9, 14}));
}

}  // namespace

#endif
