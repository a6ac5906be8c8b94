// nandprog ends in PASS only when the devices hold what the job asked for: the scheme's whole
// range is programmed, image data the scheme does not place fails the job, settings are checked
// against the names the module asks for, a stop powers down, and failure lines name the block
// in both numberings with what the reported value means.
#include <gtest/gtest.h>

#ifdef NANDPROG_PATH

#include <chrono>
#include <cstdio>
#include <cstring>

#include "tests/tools/nandprog_fixture.h"

namespace {

using namespace nandprog_test;

using Bytes = std::vector<std::uint8_t>;

// Gives an empty result when the range runs past the end, so a short or missing dump fails the
// comparison with the expected bytes instead of being read out of bounds.
Bytes Slice(const Bytes& b, std::size_t from, std::size_t n) {
    if (from + n > b.size()) return {};
    return Bytes(b.begin() + static_cast<long>(from), b.begin() + static_cast<long>(from + n));
}

// Checks the half-open range from..to. A buffer that ends before `to` gives false, so a truncated
// dump cannot pass for an erased one; an empty range inside the buffer gives true.
bool AllAre(const Bytes& b, std::size_t from, std::size_t to, std::uint8_t v) {
    if (to > b.size()) return false;
    return std::all_of(b.begin() + static_cast<long>(from), b.begin() + static_cast<long>(to),
                       [v](std::uint8_t x) { return x == v; });
}

// Bitwise CRC-32 (IEEE), independent of the runner's table-driven one.
std::uint32_t Crc32(const Bytes& b) {
    // Reflected form: bits are taken lowest first with the polynomial 0xEDB88320, starting from
    // all ones and inverting at the end. Empty input gives ~0xFFFFFFFF = 0, and the ASCII digits
    // "123456789" give 0xCBF43926.
    std::uint32_t c = 0xFFFFFFFFu;
    for (std::uint8_t x : b) {
        c ^= x;
        for (int k = 0; k < 8; ++k) c = (c & 1u) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
    }
    return ~c;
}

// The report holds checksums as text and the tests compare strings, so the upper case and the zero
// padding matter: 0x1A2B becomes "0x00001A2B". With the terminator that takes 11 of the 16 bytes.
std::string Hex8(std::uint32_t v) {
    char buf[16];
    std::snprintf(buf, sizeof buf, "0x%08X", v);
    return buf;
}

// ---- the scheme's tables past a short image ----

struct TableCase {
    const char* name;
    std::uint32_t id;
    // Has to end inside an open [settings] table with a line break, because the test appends the
    // handling type as the next line of that table.
    std::string job;       // device and settings
    unsigned socket;       // the socket whose dump is checked
    // Pasted between the brackets of the TOML array: "3, 7" gives two bad blocks, an empty text
    // gives an empty array.
    std::string badBlocks;
    std::string geometry;  // nandprog-mkimage options
    std::uint32_t imageBlocks;
    // The dump's geometry, used to turn an expectation into a file offset. It has to agree with
    // the device in `job`, or with the compiled-in device where `job` has no [device] table.
    std::uint32_t pages, pageBytes;
    // (block, page, offset, bytes) the scheme's own tests give for the table blocks
    struct Expect {
        std::uint32_t block, page, offset;
        Bytes bytes;
    };
    std::vector<Expect> expect;
};

// GoogleTest finds this overload by argument-dependent lookup and prints the case's name; without
// a printer it would show the raw bytes of the struct.
void PrintTo(const TableCase& c, std::ostream* os) { *os << c.name; }

class SchemeTables : public Nandprog, public ::testing::WithParamInterface<TableCase> {};

// Runs one scheme over an image shorter than the device, then looks up the table bytes in the raw
// dump. Exit 0 includes the runner's own Verify, but the table bytes are compared here with
// constants, independently of it.
TEST_P(SchemeTables, TableBlocksPastTheImageAreWritten) {
    const TableCase& c = GetParam();
    Outcome g = run("image.bin --blocks " + std::to_string(c.imageBlocks) + " " + c.geometry +
                        " --seed 3",
                    NANDPROG_MKIMAGE_PATH);
    ASSERT_EQ(g.exit, 0) << g.err;
    writeJob("image = \"image.bin\"\noperations = [\"Program\", \"Verify\"]\n" + c.job +
             "\"Bad block handling type\" = " + std::to_string(c.id) +
             "\n[[sockets]]\nsocket = " + std::to_string(c.socket) + "\nbad_blocks = [" +
             c.badBlocks + "]\n");
    Outcome r = run("run job.toml -o out --dump -q");
    ASSERT_EQ(r.exit, 0) << r.out << r.err;
    const Bytes d = dump(c.socket);
    const std::size_t blockBytes = std::size_t{c.pages} * c.pageBytes;
    for (const auto& e : c.expect) {
        // Offsets count spare bytes too, as pages in the dump are main and spare together. For
        // SgTables, block 63 page 1 offset 2048 is 63 * 4 * 2112 + 2112 + 2048 = 536384, the first
        // spare byte of that page.
        const std::size_t at = e.block * blockBytes + std::size_t{e.page} * c.pageBytes + e.offset;
        EXPECT_EQ(Slice(d, at, e.bytes.size()), e.bytes)
            << "block " << e.block << " page " << e.page << " offset " << e.offset;
    }
}

// Both device texts stop within [settings], so the lines the test adds after them become settings.
// A further table header at the end would take those lines away from it.
const std::string kSmall32 =
    "[device]\nblocks = 32\npages_per_block = 8\nmain_bytes = 2048\nspare_bytes = 64\n"
    "max_bad_blocks = 4\n[settings]\n";
const std::string kSg64 =
    "[device]\nblocks = 64\npages_per_block = 4\nmain_bytes = 2048\nspare_bytes = 64\n"
    "max_bad_blocks = 8\n[settings]\n\"Hardware ECC\" = 0\n\"Check BB Marker In DataFile\" = 0\n";

// Joins fragments in the order given, which lets an expected table be written as signature, header
// bytes and filler side by side.
Bytes Cat(std::initializer_list<Bytes> parts) {
    Bytes out;
    for (const Bytes& p : parts) out.insert(out.end(), p.begin(), p.end());
    return out;
}
// Stops before the terminating zero, so a table that stores a zero after its signature has to list
// that 0x00 separately, as the Mode4 and Mode5 cases do.
Bytes Text(const char* s) { return Bytes(s, s + std::strlen(s)); }
Bytes Fill(std::size_t n, std::uint8_t v) { return Bytes(n, v); }

// The SG header: "BBT", the copy number at byte 8, 0x02 at byte 13, the bad-block count at 16.
Bytes SgHeader(std::uint8_t copy) {
    // Bytes 16 to 30 stay zero, which makes this header fit just a device without bad blocks. Its
    // length of 31 is also where the SgTables case starts expecting 0xFF filler.
    Bytes h(31, 0x00);
    h[0] = 'B', h[1] = 'B', h[2] = 'T';
    h[8] = copy;
    h[13] = 0x02;
    return h;
}

// The ST bitmap has two bits a block, lowest first: bad block 2 clears bits 4 and 5, so 0xFF
// becomes 0xCF, and 4096 blocks fill 1024 bytes. The image there has 6 blocks while the tables sit
// on 4095 and 4094, far past its end. Mode4 and Mode5 differ in one more zero byte between the
// count and the first bad block.
INSTANTIATE_TEST_SUITE_P(
    Ids, SchemeTables,
    ::testing::Values(
        // Mode4 / Mode5: the table on the first good block, every page: the header, the count
        // (bad blocks + 1), zero bytes, then the bad blocks low byte first.
        TableCase{"Mode4", 53, kSmall32, 2, "3, 7", "--pages 8", 6, 8, 2112,
                  {{0, 0, 0, Cat({Text("NAND128MMODE4"), {0x00, 0xFF, 0xFF},
                                  {0x03, 0x00, 0x00, 0x03, 0x00, 0x07, 0x00}, Fill(9, 0xFF)})},
                   {0, 7, 0, Cat({Text("NAND128MMODE4"), {0x00, 0xFF, 0xFF, 0x03}})}}},
        TableCase{"Mode5", 72, kSmall32, 2, "3, 7", "--pages 8", 6, 8, 2112,
                  {{0, 0, 0, Cat({Text("NAND002GMODE5"), {0x00, 0xFF, 0xFF},
                                  {0x03, 0x00, 0x00, 0x00, 0x03, 0x00, 0x07, 0x00},
                                  Fill(8, 0xFF)})}}},
        // SG: both copies on the two top good blocks; the map page all erased (no bad block),
        // its spare codes 0000.
        TableCase{"SgTables", 227, kSg64, 4, "", "--pages 4", 8, 4, 2112,
                  {{63, 0, 0, SgHeader(0)},
                   {63, 0, 31, Fill(2048 - 31, 0xFF)},
                   {63, 1, 0, Fill(2048, 0xFF)},
                   {63, 1, 2048, Fill(16, 0x00)},
                   {62, 0, 0, SgHeader(1)},
                   {62, 1, 2048, Fill(16, 0x00)}}},
        // ST: the bitmap (block 2 bad: 0xCF) on the top block and its mirror below, the
        // signatures in page 63.
        TableCase{"StMirror", 285, "[settings]\n\"bad block detection\" = 2\n", 2, "2", "", 6, 64,
                  2112,
                  {{4095, 0, 0, Cat({{0xCF}, Fill(1023, 0xFF)})},
                   {4095, 63, 0, Cat({Text("Bbt0"), {0x01}})},
                   {4095, 63, 1055, {0x59}},
                   {4095, 63, 2111, {0x30}},
                   {4094, 0, 0, Cat({{0xCF}, Fill(1023, 0xFF)})},
                   {4094, 63, 0, Cat({Text("1tbB"), {0x01}})},
                   {4094, 63, 1055, {0x05}}}}),
    [](const auto& info) { return std::string(info.param.name); });

// ---- image data the scheme does not place ----

struct PlacementCase {
    const char* name;
    // True puts one byte that is not 0xFF past the blocks the scheme places; false leaves that
    // whole tail erased.
    bool dataPastTheCount;
    int exit;
};

class ImagePastTheScheme : public Nandprog, public ::testing::WithParamInterface<PlacementCase> {};

TEST_P(ImagePastTheScheme, DataFailsAndErasedBlocksAreCounted) {
    // 32 image blocks; "Skip Bad Blocks" places 28. The last four hold data or erased pages.
    makeImage(kSkipPlaced);
    {
        // Appending keeps the 28 blocks just made and brings the file to 32. The enclosing braces
        // close the stream, so the tail is on disk before nandprog opens the image.
        std::ofstream f(dir_ / "image.bin", std::ios::binary | std::ios::app);
        std::string tail(std::size_t{4} * kBlockBytes, '\xFF');
        // The byte goes into the second tail block, image block 28 + 1 = 29, not the first. The
        // message therefore has to name the block that holds data and not merely the first one
        // past the count.
        if (GetParam().dataPastTheCount) tail[std::size_t{1} * kBlockBytes + 100] = 0x12;
        f << tail;
    }
    writeJob(JobText("[[sockets]]\nsocket = 1\n[[sockets]]\nsocket = 3\n"));
    Outcome r = run("run job.toml -o out --dump");
    ASSERT_EQ(r.exit, GetParam().exit) << r.out << r.err;
    json rep = report();
    EXPECT_EQ(rep["image"]["scheme_blocks"], kSkipPlaced);
    if (GetParam().dataPastTheCount) {
        const std::string msg = rep["unplaced_data"].get<std::string>();
        EXPECT_NE(msg.find("image block 29 holds data"), std::string::npos) << msg;
        EXPECT_NE(msg.find("places only 28"), std::string::npos) << msg;
        EXPECT_NE(r.out.find("FAIL: image block 29"), std::string::npos) << r.out;
        // Index 2 is Program, after Initialize and PowerUp. The operation stays in the report
        // although it is refused, and the erased dump below shows that no block was written before
        // the check.
        EXPECT_FALSE(rep["operations"][2]["ran"]) << "Program does not run";
        EXPECT_TRUE(AllAre(dump(1), 0, std::size_t{kBlocks} * kBlockBytes, 0xFF));
    } else {
        EXPECT_TRUE(rep["unplaced_data"].is_null());
        // 32 image blocks less the 28 placed. Erased blocks lose no data, so the job passes but
        // still has to report how many it left out.
        EXPECT_EQ(rep["image"]["left_out_blocks"], 4);
        EXPECT_NE(r.out.find("4 erased image blocks past the scheme's 28 left out"),
                  std::string::npos)
            << r.out;
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, ImagePastTheScheme,
                         ::testing::Values(PlacementCase{"Data", true, 1},
                                           PlacementCase{"Erased", false, 0}),
                         [](const auto& info) { return std::string(info.param.name); });

// ---- settings ----

struct SettingCase {
    const char* name;
    // Whole TOML lines with their line break; they are pasted into the [settings] table in front
    // of the first socket.
    std::string settings;
    // 2 means the job is refused at Initialize; 0 means it runs and merely warns.
    int exit;
    const char* said;  // in stderr (exit 2) or in the summary's warnings
};

class Settings : public Nandprog, public ::testing::WithParamInterface<SettingCase> {};

TEST_P(Settings, AreCheckedAgainstTheNamesTheModuleAsksFor) {
    makeImage();
    std::string job = JobText("[[sockets]]\nsocket = 2\n");
    // Replacing zero characters inserts the text. JobText puts the settings directly before the
    // sockets, so the new line lands at the end of [settings]; after the [[sockets]] header it
    // would belong to the socket.
    job.replace(job.find("[[sockets]]"), 0, GetParam().settings);
    writeJob(job);
    Outcome r = run("run job.toml -o out");
    ASSERT_EQ(r.exit, GetParam().exit) << r.out << r.err;
    json rep = report();
    if (GetParam().exit == 2) {
        EXPECT_NE(r.err.find(GetParam().said), std::string::npos) << r.err;
        // Drops the first ten characters of stderr and its last one, and what remains has to be
        // the report's message word for word. The length is size - 11 because ten are skipped in
        // front and one is cut behind.
        EXPECT_EQ(rep["error"]["message"], r.err.substr(10, r.err.size() - 11));
        ASSERT_EQ(rep["operations"].size(), 1u) << "ends before power-up";
        EXPECT_EQ(rep["operations"][0]["operation"], "Initialize");
    } else {
        EXPECT_NE(r.out.find(std::string("warning: ") + GetParam().said), std::string::npos)
            << r.out;
        // Exactly one warning is expected, so the settings JobText itself writes must not be
        // warned about. The size check is fatal because w[0] is read next.
        const auto w = rep["setting_warnings"].get<std::vector<std::string> >();
        ASSERT_EQ(w.size(), 1u);
        EXPECT_NE(w[0].find(GetParam().said), std::string::npos) << w[0];
    }
}

// The first three cases are refused: two names close to a real one, and a real name with the wrong
// type. The last two run with a warning: one name the module knows but this scheme does not ask
// for, and one that resembles no known name.
INSTANTIATE_TEST_SUITE_P(
    Cases, Settings,
    ::testing::Values(
        SettingCase{"Misspelt", "\"Verify After Programing\" = 1\n", 2,
                    "setting \"Verify After Programing\" is not a name the module asks for; did "
                    "you mean \"Verify After Programming\"?"},
        SettingCase{"WrongCase", "\"verify after programming\" = 1\n", 2,
                    "did you mean \"Verify After Programming\"?"},
        SettingCase{"TextForANumber", "\"Verify After Programming\" = \"yes\"\n", 2,
                    "setting \"Verify After Programming\" is a text; the module asks for a "
                    "number"},
        // Named by the module, asked only by schemes that keep partitions: not refused.
        SettingCase{"AskedByOtherSchemes", "\"QMP Partition 3 Start\" = 0\n", 0,
                    "setting \"QMP Partition 3 Start\" was never asked for by the module"},
        SettingCase{"Unknown", "\"Colour\" = 3\n", 0,
                    "setting \"Colour\" was never asked for by the module (not used)"}),
    [](const auto& info) { return std::string(info.param.name); });

// A check made right after Initialize would report this setting as never asked for. The empty
// warning list shows that the names are judged after the operations had their chance to ask.
TEST_F(Nandprog, SettingsAskedAfterInitializeAreNotRefused) {
    // "Fill bad block with zero" is asked by the first Program; a bad block gets zeros.
    makeImage();
    std::string job = JobText("[[sockets]]\nsocket = 2\nbad_blocks = [3]\n");
    job.replace(job.find("[[sockets]]"), 0, "\"Fill bad block with zero\" = 1\n");
    writeJob(job);
    // The range limits the dump to bad block 3, so index 100 below falls into that block's first
    // page and not into block 0.
    Outcome r = run("run job.toml -o out --dump=3-3");
    ASSERT_EQ(r.exit, 0) << r.out << r.err;
    EXPECT_TRUE(report()["setting_warnings"].empty());
    const Bytes d = dump(2);
    EXPECT_EQ(d[100], 0x00) << "the bad block is filled with zeros";
}

// ---- the work area ----

std::string Id319Job(const std::string& extra) {
    // `extra` holds top-level keys and must come before the first table header, since TOML assigns
    // a key to the last table opened above it.
    std::string job = "image = \"image.bin\"\noperations = [\"Program\", \"Verify\"]\n" + extra +
                      "[settings]\n\"Bad block handling type\" = 319\n"
                      "\"bad block detection\" = 2\n";
    const std::uint32_t parts[2][3] = {{0, 19, 8}, {20, 39, 8}};
    // Writes sixteen partitions although two are used: the others get 0xFFFFFFFF as Start, End and
    // Length. The test on n in the lambda also keeps parts from being indexed past its two rows.
    for (std::uint32_t n = 1; n <= 16; ++n) {
        const std::string p = "\"QMP Partition " + std::to_string(n) + " ";
        auto v = [&](int k) {
            return n <= 2 ? std::to_string(parts[n - 1][k]) : std::string("0xFFFFFFFF");
        };
        job += p + "Start\" = " + v(0) + "\n" + p + "End\" = " + v(1) + "\n" + p +
               "Length\" = " + v(2) + "\n" + p + "Attribute\" = 0\n";
    }
    return job + "[[sockets]]\nsocket = 1\n";
}

// The same job runs twice, first without a work area size and then with 0x40000 bytes (256 KiB).
// The second must end in Initialize with exit 2, which shows that the default is larger than that
// and that the job's key takes effect.
TEST_F(Nandprog, Id319RunsFromAJobFileWithTheDefaultWorkArea) {
    Outcome g = run("image.bin --blocks 40", NANDPROG_MKIMAGE_PATH);
    ASSERT_EQ(g.exit, 0) << g.err;
    writeJob(Id319Job(""));
    Outcome r = run("run job.toml -o out -q");
    EXPECT_EQ(r.exit, 0) << r.err;

    writeJob(Id319Job("work_area_bytes = 0x40000\n"));
    r = run("run job.toml -o out -q");
    EXPECT_EQ(r.exit, 2);
    EXPECT_NE(r.err.find("Initialize: thrown error 545 (out of memory or host work area too small)"),
              std::string::npos)
        << r.err;
}

// ---- stop ----

TEST_F(Nandprog, StopAtABlockPowersDownAndWritesAPartialReport) {
    makeImage();
    // `stop` is a top-level key, so it stands before JobText's output, which opens tables.
    writeJob("stop = { operation = \"Program\", block = 5 }\n" +
             JobText("[[sockets]]\nsocket = 1\n[[sockets]]\nsocket = 2\n"));
    Outcome r = run("run job.toml -o out --dump=0-11");
    ASSERT_EQ(r.exit, 1) << r.out << r.err;
    json rep = report();
    EXPECT_TRUE(rep["stopped"]);
    EXPECT_EQ(rep["stop_reason"], "stop requested by the job file at Program block 5");
    EXPECT_EQ(rep["result"], "fail");
    // Turns the operations into readable labels, so one comparison covers their order and which
    // were skipped. Verify stays listed as not run, and PowerDown follows it despite the stop.
    std::vector<std::string> ran;
    for (const json& op : rep["operations"])
        ran.push_back(op["operation"].get<std::string>() + (op["ran"] ? "" : " (not run)"));
    EXPECT_EQ(ran, (std::vector<std::string>{"Initialize", "PowerUp", "Program", "Verify (not run)",
                                              "PowerDown"}));
    EXPECT_TRUE(rep["operations"][4]["passed"]) << "power-down ran whole";
    EXPECT_EQ(socket(rep, 1)["result"], "stopped");
    EXPECT_NE(r.out.find("stopped: stop requested by the job file at Program block 5"),
              std::string::npos)
        << r.out;
    const Bytes d = dump(1);
    EXPECT_TRUE(PageEquals(d, 0, image_, 0, 0)) << "blocks before the stop are programmed";
    // The dump covers blocks 0 to 11, so the upper bound 12 is exactly its end. Block 5, where the
    // stop falls, is deliberately in neither check; the tests pin down block 0 as written and 6 to
    // 11 as erased.
    EXPECT_TRUE(AllAre(d, std::size_t{6} * kBlockBytes, std::size_t{12} * kBlockBytes, 0xFF))
        << "blocks after the stop are not";
}

TEST_F(Nandprog, InterruptStopsAndPowersDownAndASecondEndsAtOnce) {
    // The interrupt must land inside the job's operations, whatever the build's speed: time one
    // whole run first and interrupt the next ones half-way. The second interrupt is sent until
    // it lands (two sent at once may arrive as one).
    compiledInJob(64, 1, 1);
    // A fatal assertion in compiledInJob leaves just that helper, so the test has to return by
    // itself; otherwise it would time a job that was not set up.
    if (HasFatalFailure()) return;
    const auto t0 = std::chrono::steady_clock::now();
    const std::string whole = "cd '" + dir_.string() + "' && '" + NANDPROG_PATH +
                              "' run job.toml -o whole -q >stdout.txt 2>stderr.txt";
    const int full = std::system(whole.c_str());
    ASSERT_TRUE(WIFEXITED(full));
    ASSERT_EQ(WEXITSTATUS(full), 0) << ReadText(dir_ / "stderr.txt");
    // Covers process start, the operations and the report together, so half of it is an estimate
    // of a moment inside the operations.
    const double whole_s =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    // A loaded machine can make the timed run slower than the next one, so that the job ends
    // before the interrupt: then interrupt earlier until it lands inside.
    std::string pause;
    int status = 0;
    // Tries at most six fractions, 0.5 down to 0.015625. Exit 0 means the job finished before the
    // interrupt and calls for a shorter pause; another status ends the loop and is judged below.
    for (double frac = 0.5; frac > 0.01; frac /= 2) {
        pause = std::to_string(whole_s * frac);
        // `wait $p` comes last so that the subshell returns nandprog's own exit status. A shell
        // without job control starts background commands with SIGINT ignored, so the interrupt
        // works just because the program installs its own handler.
        const std::string cmd = "cd '" + dir_.string() + "' && ('" + NANDPROG_PATH +
                                "' run job.toml -o out -q & p=$!; sleep " + pause +
                                "; kill -INT $p; wait $p) >stdout.txt 2>stderr.txt";
        status = std::system(cmd.c_str());
        if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) break;
    }
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 1) << ReadText(dir_ / "stderr.txt");
    json rep = report();
    EXPECT_TRUE(rep["stopped"]);
    EXPECT_NE(rep["stop_reason"].get<std::string>().find("interrupted by the operator"),
              std::string::npos);
    EXPECT_EQ(rep["operations"].back()["operation"], "PowerDown");
    EXPECT_TRUE(rep["operations"].back()["ran"]);

    // Reuses the pause that just landed inside a run. The loop sends further interrupts a
    // millisecond apart until kill finds no process, as signals sent together may merge into one.
    const std::string twice = "cd '" + dir_.string() + "' && ('" + NANDPROG_PATH +
                              "' run job.toml -o again -q & p=$!; sleep " + pause +
                              "; kill -INT $p; sleep 0.001; while kill -INT $p 2>/dev/null; do "
                              "sleep 0.001; done; wait $p) >stdout.txt 2>stderr.txt";
    const int again = std::system(twice.c_str());
    ASSERT_TRUE(WIFEXITED(again));
    // 130 is 128 + 2, the shell's convention for an end by SIGINT. The missing report below
    // separates this from the first interrupt, which still writes one.
    EXPECT_EQ(WEXITSTATUS(again), 130) << "the second interrupt ends at once";
    EXPECT_FALSE(fs::exists(dir_ / "again" / "report.json"));
}

// ---- failure lines ----

struct FailCase {
    const char* name;
    // Appended straight after "socket = 2", so it holds further keys of that same table and ends
    // with a line break.
    std::string socket;      // the failing socket's table, socket = 2
    std::string operations;
    const char* operation;   // of the failure report
    std::int64_t image;      // -1: none
    // Here -1 leaves the field unchecked, whereas -1 for the image block demands that the report
    // names no block.
    std::int64_t physical;
    const char* meaning;     // part of it
    const char* line;        // part of the summary's failure line
};

class FailureLines : public Nandprog, public ::testing::WithParamInterface<FailCase> {};

// Runs a healthy socket 1 beside the faulty socket 2. The job as a whole fails with exit 1, yet
// socket 1 must still be reported as passed.
TEST_P(FailureLines, NameBothBlocksAndWhatTheValueMeans) {
    const FailCase& c = GetParam();
    makeImage();
    writeJob(JobText("[[sockets]]\nsocket = 1\n[[sockets]]\nsocket = 2\n" + c.socket,
                     c.operations));
    Outcome r = run("run job.toml -o out");
    ASSERT_EQ(r.exit, 1) << r.out << r.err;
    json rep = report();
    // The reference points into `rep`, which therefore has to outlive it. The fatal check that
    // follows guards the access to the first failure.
    const json& s = socket(rep, 2);
    ASSERT_FALSE(s["failures"].empty()) << s.dump(1);
    const json& f = s["failures"][0];
    EXPECT_EQ(f["operation"], c.operation);
    if (c.image >= 0) {
        EXPECT_EQ(f["block"], c.image);
    } else {
        // A failure without a block may either omit the key or hold null.
        EXPECT_TRUE(!f.contains("block") || f["block"].is_null()) << f.dump();
    }
    if (c.physical >= 0) {
        EXPECT_EQ(f["physical_block"], c.physical);
    }
    EXPECT_NE(f["meaning"].get<std::string>().find(c.meaning), std::string::npos) << f.dump();
    EXPECT_NE(r.out.find(c.line), std::string::npos) << r.out;
    EXPECT_EQ(socket(rep, 1)["result"], "pass");
}

// The bad block sets the two numberings apart: with block 2 bad, image blocks from 2 on move up by
// one, so image block 7 is on physical 8 and 4 on 5; with block 1 bad, image block 3 is on 4. The
// wrong ID shows up at power-up, before any block is addressed, so it has neither number.
INSTANTIATE_TEST_SUITE_P(
    Ops, FailureLines,
    ::testing::Values(
        FailCase{"BlankCheck",
                 "bad_blocks = [2]\nfaults = [{ kind = \"preprogrammed\", block = 8, page = 0 }]\n",
                 "\"BlankCheck\"", "BlankCheck", 7, 8, "not erased",
                 "BlankCheck failure at image block 7, physical block 8, page 0: not erased"},
        FailCase{"Erase", "bad_blocks = [2]\nfaults = [{ kind = \"erase\", block = 5 }]\n",
                 "\"Erase\"", "Erase", 4, 5, "status fail",
                 "Erase failure at image block 4, physical block 5, page 0: status fail"},
        FailCase{"EraseWriteProtected", "faults = [{ kind = \"write_protect\" }]\n", "\"Erase\"",
                 "Erase", 0, 0, "write-protected", "write-protected"},
        FailCase{"Program",
                 "bad_blocks = [1]\nfaults = [{ kind = \"program\", block = 4, page = 6 }]\n",
                 "\"Program\"", "Program", 3, 4, "status fail",
                 "Program failure at image block 3, physical block 4, page 6: status fail"},
        FailCase{"Verify",
                 "bad_blocks = [1]\nfaults = [{ kind = \"bit_flips\", block = 4, page = 2, bits "
                 "= 3 }]\n",
                 "\"Program\", \"Verify\"", "Verify", 3, 4, "differs from the image",
                 "Verify failure at image block 3, physical block 4, page 2"},
        FailCase{"PowerUpId", "faults = [{ kind = \"wrong_id\", index = 1, value = 0x11 }]\n",
                 "\"Program\"", "IDCheck", -1, -1, "expected 0xAC, read 0x11",
                 "IDCheck failure in PowerUp: ID byte 1 (device): expected 0xAC, read 0x11"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(Nandprog, TheEventLogLineThatSaysWhyIsUnderTheFailedSocket) {
    // Alone in the job or beside another socket, a device fault ends with exit 1.
    makeImage();
    for (const std::string& other : {std::string(""), std::string("[[sockets]]\nsocket = 3\n")}) {
        SCOPED_TRACE(other.empty() ? "alone" : "in a gang");
        writeJob(JobText("[[sockets]]\nsocket = 1\nbad_blocks = [0]\n" + other));
        Outcome r = run("run job.toml -o out");
        ASSERT_EQ(r.exit, 1) << r.out << r.err;
        // A copy, not a reference: report() returns a temporary that is gone after this statement.
        const json s = socket(report(), 1);
        EXPECT_EQ(s["reasons"], json::array({"Block 0 is bad on Skt1"})) << s.dump(1);
        EXPECT_NE(r.out.find("socket 1: FAIL       bad blocks: 0\n          Block 0 is bad on Skt1\n"),
                  std::string::npos)
            << r.out;
    }
    // Five bad blocks, one more than the device's max_bad_blocks of 4.
    writeJob(JobText("[[sockets]]\nsocket = 1\nbad_blocks = [3, 5, 7, 9, 11]\n"));
    Outcome r = run("run job.toml -o out");
    ASSERT_EQ(r.exit, 1) << r.out << r.err;
    EXPECT_EQ(socket(report(), 1)["reasons"],
              json::array({"To many bad blocks on Skt1, need:6 blocks"}));
}

// ---- read-back and checksums ----

TEST_F(Nandprog, ReadKeepsEachSocketsDataAsTheSchemePlacedIt) {
    makeImage();
    writeJob(JobText("[[sockets]]\nsocket = 1\nbad_blocks = [2]\n[[sockets]]\nsocket = 4\n",
                     "\"Program\", \"Read\""));
    Outcome r = run("run job.toml -o out --dump");
    ASSERT_EQ(r.exit, 0) << r.out << r.err;
    json rep = report();
    // Read returns the data in image order for the scheme's 28 blocks: the 12 image blocks, then
    // 16 erased ones. Both sockets must give this same content although bad block 2 shifts the
    // data on socket 1.
    Bytes placed = image_;
    placed.resize(std::size_t{kSkipPlaced} * kBlockBytes, 0xFF);  // the erased rest of the area
    for (unsigned n : {1u, 4u}) {
        SCOPED_TRACE("socket " + std::to_string(n));
        const json& s = socket(rep, n);
        ASSERT_EQ(s["read_file"], "read-socket-" + std::to_string(n) + ".bin");
        EXPECT_EQ(ReadBytes(dir_ / "out" / s["read_file"].get<std::string>()), placed);
        // Computed over the raw dump with its physical order, so it differs between the sockets
        // while their read files are equal. The image checksum further down covers just the 12
        // blocks of the file.
        EXPECT_EQ(s["device_crc32"], Hex8(Crc32(dump(n)))) << "the whole device";
    }
    EXPECT_NE(socket(rep, 1)["device_crc32"], socket(rep, 4)["device_crc32"])
        << "different bad blocks, different device contents";
    EXPECT_EQ(rep["image"]["crc32"], Hex8(Crc32(image_)));
    EXPECT_NE(r.out.find("read-socket-1.bin read-socket-4.bin"), std::string::npos) << r.out;
}

// ---- the output folder ----

TEST_F(Nandprog, AnOutputFolderThatCannotBeMadeEndsTheJobBeforeItRuns) {
    makeImage();
    writeJob(JobText("[[sockets]]\nsocket = 1\n"));
    { std::ofstream(dir_ / "taken") << "a file"; }
    // `taken` is a regular file, so no folder can be created beneath it. The path is relative
    // because run() changes into the test's folder first.
    Outcome r = run("run job.toml -o taken/out");
    EXPECT_EQ(r.exit, 2);
    EXPECT_NE(r.err.find("cannot create the output folder 'taken/out'"), std::string::npos)
        << r.err;
    EXPECT_EQ(r.out, "") << "nothing ran";
}

}  // namespace

#endif
