/*
 * Turns a TOML job file into a checked Job, or throws a JobError that names the place of the first
 * problem. LoadJob parses the file and reads the device first, because the ranges for fault
 * locations, bad blocks, operation ranges and the image size come from its geometry. Each
 * fixed-key table is read through a Fields object, which remembers the keys asked for, so that
 * finish() can refuse leftover ones once the reads are done. The free-form settings table bypasses
 * Fields and is copied into two maps by value type. Lists whose index is cast to an enum must keep
 * the order of that enum.
 */
#include "tools/nandprog/Job.h"

#include <toml++/toml.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <optional>
#include <set>
#include <sstream>

#include "framework/FDX_FMN4ED2DBK-A_FBGA_130.h"

namespace nandprog {

namespace fs = std::filesystem;

const char* FpgaKindName(FpgaKind k) {
    switch (k) {
        case FpgaKind::Plain: return "plain";
        case FpgaKind::Engine: return "engine";
        case FpgaKind::HyperFeed: return "hyperfeed";
    }
    return "?";
}

const char* OpKindName(OpKind k) {
    switch (k) {
        case OpKind::IDCheck: return "IDCheck";
        case OpKind::Erase: return "Erase";
        case OpKind::BlankCheck: return "BlankCheck";
        case OpKind::Program: return "Program";
        case OpKind::Verify: return "Verify";
        case OpKind::Read: return "Read";
        case OpKind::Protect: return "Protect";
    }
    return "?";
}

// The module's records count page sizes in bus words while DeviceSpec counts bytes, so both sizes
// are scaled by the bus width: 2048 words on a 16-bit bus become 4096 bytes.
DeviceSpec DeviceSpec::BuiltIn() {
    DeviceSpec d;
    d.builtIn = true;
    d.name = kBuiltInName;
    const unsigned wordBytes = _parms.data_width / 8u;
    d.blocks = alg_params.dev_blocks;
    d.pagesPerBlock = alg_params.pages_per_block;
    d.mainBytes = alg_params.main_bytes * wordBytes;
    d.spareBytes = alg_params.spare_bytes * wordBytes;
    d.busWidth = _parms.data_width;
    d.maxBadBlocks = alg_params.max_bad_blocks;
    d.aleStyle = alg_params.ale_style;
    d.makerId = static_cast<std::uint8_t>(_parms.maker_id);
    d.deviceId = static_cast<std::uint8_t>(_parms.device_id);
    // dies() is the length of this list and blocksPerDie() divides by it, so it must hold at least
    // one entry.
    d.dieIds = {d.deviceId};
    return d;
}

// Bits follow the DUT number, which is 4 minus the socket number: sockets 1 and 3 set bits 3 and
// 1, giving 0x0A.
std::uint8_t Job::jobMask() const {
    std::uint8_t m = 0;
    for (const SocketSpec& s : sockets) m = static_cast<std::uint8_t>(m | (1u << s.dut()));
    return m;
}

// A subset of jobMask(): with sockets 1 and 3 in the job and socket 3 marked empty, the result is
// 0x08.
std::uint8_t Job::presentMask() const {
    std::uint8_t m = 0;
    for (const SocketSpec& s : sockets)
        if (!s.empty) m = static_cast<std::uint8_t>(m | (1u << s.dut()));
    return m;
}

namespace {

// The names carry their article because callers append them to "found " in error messages.
const char* TypeName(const toml::node& n) {
    switch (n.type()) {
        case toml::node_type::table: return "a table";
        case toml::node_type::array: return "an array";
        case toml::node_type::string: return "a text";
        case toml::node_type::integer: return "an integer";
        case toml::node_type::floating_point: return "a floating-point number";
        case toml::node_type::boolean: return "a boolean";
        case toml::node_type::date:
        case toml::node_type::time:
        case toml::node_type::date_time: return "a date or time";
        default: return "nothing";
    }
}

// The lambda takes unsigned char because std::tolower is undefined for negative values, which a
// plain char can hold for non-ASCII bytes.
std::string Lower(std::string s) {
    std::transform(s.begin(), s.end(), s.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return s;
}

// Messages: "<file>:<line>: <field>: <what>".
class Context {
public:
    explicit Context(std::string file) : file_(std::move(file)) {}

    // Throws a JobError and does not return, so callers need no fallback after it. An empty field
    // name leaves out the field part; a null node leaves out the line.
    [[noreturn]] void fail(const toml::node* at, const std::string& field,
                           const std::string& what) const {
        std::ostringstream m;
        m << file_;
        if (at != nullptr && at->source().begin.line != 0) m << ":" << at->source().begin.line;
        m << ": ";
        if (!field.empty()) m << field << ": ";
        m << what;
        throw JobError(m.str());
    }
    const std::string& file() const { return file_; }

private:
    std::string file_;
};

// One table of the job: typed reads by key, every key read is known; finish() refuses the rest.
class Fields {
public:
    // Keeps references to the context and the table, so both must outlive this object. An empty
    // path marks the top-level table.
    Fields(const Context& ctx, const toml::table& t, std::string path)
        : ctx_(ctx), t_(t), path_(std::move(path)) {}

    // Key "blocks" under path "device" gives "device.blocks"; at the top level the key stands
    // alone.
    std::string field(const std::string& key) const {
        return path_.empty() ? key : path_ + "." + key;
    }
    // Records the key as known even when it is absent. A key counts as accepted only by passing
    // through here, so optional keys must be read before finish() too.
    const toml::node* get(const std::string& key) {
        known_.insert(key);
        return t_.get(key);
    }
    // An absent value has no position of its own, so the message then points at the enclosing
    // table.
    [[noreturn]] void fail(const toml::node* n, const std::string& key,
                           const std::string& what) const {
        ctx_.fail(n != nullptr ? n : &t_, field(key), what);
    }

    // Both bounds are inclusive. An absent key gives nullopt, and the default a caller supplies
    // with value_or is not range-checked here.
    std::optional<std::int64_t> integer(const std::string& key, std::int64_t lo, std::int64_t hi) {
        const toml::node* n = get(key);
        if (n == nullptr) return std::nullopt;
        return IntegerOf(ctx_, *n, field(key), lo, hi);
    }
    // A value of the wrong type is refused rather than treated as absent, so a default cannot hide
    // a mistyped field.
    std::optional<std::string> text(const std::string& key) {
        const toml::node* n = get(key);
        if (n == nullptr) return std::nullopt;
        if (!n->is_string()) fail(n, key, std::string("expected a text, found ") + TypeName(*n));
        return n->as_string()->get();
    }
    std::optional<bool> boolean(const std::string& key) {
        const toml::node* n = get(key);
        if (n == nullptr) return std::nullopt;
        if (!n->is_boolean())
            fail(n, key, std::string("expected true or false, found ") + TypeName(*n));
        return n->as_boolean()->get();
    }
    // Null means the key is absent; an empty array comes back as a valid pointer, and the caller
    // decides whether that is acceptable.
    const toml::array* array(const std::string& key) {
        const toml::node* n = get(key);
        if (n == nullptr) return nullptr;
        if (!n->is_array()) fail(n, key, std::string("expected an array, found ") + TypeName(*n));
        return n->as_array();
    }
    const toml::table* table(const std::string& key) {
        const toml::node* n = get(key);
        if (n == nullptr) return nullptr;
        if (!n->is_table()) fail(n, key, std::string("expected a table, found ") + TypeName(*n));
        return n->as_table();
    }
    // A text that must be one of the choices (compared without case); its index.
    std::optional<std::size_t> choice(const std::string& key,
                                      const std::vector<std::string>& choices) {
        // Reading through text() also marks the key as known and refuses values that are not
        // strings.
        std::optional<std::string> v = text(key);
        if (!v) return std::nullopt;
        for (std::size_t i = 0; i < choices.size(); ++i)
            if (Lower(*v) == Lower(choices[i])) return i;
        std::string list;
        for (const std::string& c : choices) list += (list.empty() ? "" : ", ") + ("\"" + c + "\"");
        // Reached after no choice matched; fail() does not return, so no value is needed here.
        fail(get(key), key, "\"" + *v + "\" is not one of " + list);
    }
    // Does not mark the key as known. A caller that tests with has() must still read the key, or
    // finish() refuses it.
    bool has(const std::string& key) const { return t_.contains(key); }

    // Call it after the last read. A key that is valid elsewhere but was not read on the path
    // taken is refused too, such as "page" in an erase fault.
    void finish() const {
        for (auto&& [k, v] : t_) {
            const std::string key(k.str());
            if (known_.count(key) == 0) fail(&v, key, "unknown field");
        }
    }

    // Static so that array elements, which have no key, get the same checks; the caller supplies a
    // name such as "device.extra_ids[2]".
    static std::int64_t IntegerOf(const Context& ctx, const toml::node& n, const std::string& field,
                                  std::int64_t lo, std::int64_t hi) {
        // There is no conversion: 8.0 is a floating-point node and is refused where 8 is accepted.
        if (!n.is_integer())
            ctx.fail(&n, field, std::string("expected an integer, found ") + TypeName(n));
        std::int64_t v = n.as_integer()->get();
        if (v < lo || v > hi) {
            std::ostringstream m;
            m << v << " is out of range (" << lo << " to " << hi << ")";
            ctx.fail(&n, field, m.str());
        }
        return v;
    }

private:
    const Context& ctx_;
    const toml::table& t_;
    std::string path_;
    std::set<std::string> known_;
};

// The index is zero-based and follows the order in the file, so the first socket is "sockets[0]".
std::string Indexed(const std::string& base, std::size_t i) {
    return base + "[" + std::to_string(i) + "]";
}

// The returned reference points into the parsed tree and is valid as long as that tree lives.
const toml::table& TableAt(const Context& ctx, const toml::node& n, const std::string& field) {
    if (!n.is_table()) ctx.fail(&n, field, std::string("expected a table, found ") + TypeName(n));
    return *n.as_table();
}

// Starts from the built-in device, so most fields left out of a description inherit its values.
// The exceptions are dies, max_bad_blocks and otp_sectors, which have defaults of their own.
// Without a device table the built-in device stands as it is.
void ReadDevice(const Context& ctx, const toml::table* t, Job& job) {
    job.device = DeviceSpec::BuiltIn();
    if (t == nullptr) return;
    Fields f(ctx, *t, "device");
    std::optional<std::string> name = f.text("name");
    bool described = false;
    // Any key besides name makes this a described device, even an unknown one, which finish() then
    // refuses.
    for (auto&& [k, v] : *t)
        if (k.str() != "name") described = true;
    if (!described) {
        // A name alone can select just the compiled-in device, and the comparison is
        // case-sensitive.
        if (name && *name != DeviceSpec::kBuiltInName)
            f.fail(f.get("name"), "name",
                   "\"" + *name + "\" is not the compiled-in device (" + DeviceSpec::kBuiltInName +
                       "); describe a test device with blocks, pages_per_block, main_bytes, "
                       "spare_bytes, bus_width, ...");
        return;
    }

    DeviceSpec& d = job.device;
    d.builtIn = false;
    d.name = name ? *name : std::string("test device");
    d.busWidth = static_cast<unsigned>(f.integer("bus_width", 8, 16).value_or(d.busWidth));
    // The range check above still lets 9 to 15 through.
    if (d.busWidth != 8 && d.busWidth != 16)
        f.fail(f.get("bus_width"), "bus_width", "must be 8 or 16");
    // Needs the final bus width, so bus_width is read before the sizes that are checked against
    // it.
    const unsigned wordBytes = d.busWidth / 8u;
    d.blocks = static_cast<std::uint32_t>(f.integer("blocks", 1, 65536).value_or(d.blocks));
    // At least the two pages the factory marks sit in (pages 0 and 1, as the compiled-in flags
    // say).
    d.pagesPerBlock =
        static_cast<std::uint32_t>(f.integer("pages_per_block", 2, 1024).value_or(d.pagesPerBlock));
    d.mainBytes =
        static_cast<std::uint32_t>(f.integer("main_bytes", 2, 65536).value_or(d.mainBytes));
    d.spareBytes =
        static_cast<std::uint32_t>(f.integer("spare_bytes", 2, 8192).value_or(d.spareBytes));
    // Inherited sizes are tested as well as given ones. On an 8-bit bus the remainder is zero for
    // any size; on a 16-bit bus 2049 is refused.
    if (d.mainBytes % wordBytes != 0)
        f.fail(f.get("main_bytes"), "main_bytes", "must be a whole number of 16-bit words");
    if (d.spareBytes % wordBytes != 0)
        f.fail(f.get("spare_bytes"), "spare_bytes", "must be a whole number of 16-bit words");
    d.aleStyle = static_cast<unsigned>(f.integer("ale_style", 0, 7).value_or(d.aleStyle));
    d.makerId = static_cast<std::uint8_t>(f.integer("maker_id", 0, 255).value_or(d.makerId));
    d.deviceId = static_cast<std::uint8_t>(f.integer("device_id", 0, 255).value_or(d.deviceId));
    if (const toml::array* a = f.array("extra_ids")) {
        // Ten extra bytes after the maker and device IDs make twelve, which matches the index
        // range 0 to 11 of the wrong_id fault.
        if (a->size() > 10) f.fail(f.get("extra_ids"), "extra_ids", "at most 10 extra ID bytes");
        d.extraIds.clear();
        for (std::size_t i = 0; i < a->size(); ++i)
            d.extraIds.push_back(static_cast<std::uint8_t>(
                Fields::IntegerOf(ctx, *a->get(i), Indexed("device.extra_ids", i), 0, 255)));
    }
    const unsigned dies =
        static_cast<unsigned>(f.integer("dies", 1, DeviceSpec::kMaxDies).value_or(1));
    // Gives each die the common device ID and fixes the die count. This must come before anything
    // that calls blocksPerDie(); die_ids can then replace the entries one for one.
    d.dieIds.assign(dies, d.deviceId);
    if (const toml::array* a = f.array("die_ids")) {
        if (a->size() != dies)
            f.fail(f.get("die_ids"), "die_ids",
                   "needs one device ID per die (" + std::to_string(dies) + ")");
        for (std::size_t i = 0; i < a->size(); ++i)
            d.dieIds[i] = static_cast<std::uint8_t>(
                Fields::IntegerOf(ctx, *a->get(i), Indexed("device.die_ids", i), 0, 255));
    }
    // blocksPerDie() is an integer division, so a remainder would leave blocks that belong to no
    // die: 4095 blocks on two dies would lose one.
    if (d.blocks % dies != 0)
        f.fail(f.get("blocks"), "blocks",
               "must divide evenly among the " + std::to_string(dies) + " dies");
    // The default is an eighth of the blocks but at least one: 1024 blocks give 128, and 4 blocks
    // give 1 rather than 0.
    d.maxBadBlocks =
        static_cast<std::uint32_t>(f.integer("max_bad_blocks", 0, d.blocks - 1)
                                       .value_or(std::max<std::uint32_t>(1, d.blocks / 8)));
    // Matters for a one-block device, where the default of 1 would equal the block count; it
    // becomes 0.
    if (d.maxBadBlocks >= d.blocks) d.maxBadBlocks = d.blocks - 1;
    d.otpSectors =
        static_cast<unsigned>(f.integer("otp_sectors", 0, DeviceSpec::kMaxOtpSectors).value_or(0));
    // Sector k sits in page 2 + k, so four sectors occupy pages 2 to 5 and need at least six pages
    // per block.
    if (d.otpSectors != 0 && d.otpSectors + 2 > d.pagesPerBlock)
        f.fail(f.get("otp_sectors"), "otp_sectors",
               "the OTP sectors sit in pages 2 on of the OTP area; pages_per_block is too small");
    if (d.otpSectors != 0 && dies != 1)
        f.fail(f.get("otp_sectors"), "otp_sectors", "an OTP area needs a one-die device");
    // On a 16-bit bus 512 words are 1024 bytes, and a sector has to fit in the main area of its
    // single page.
    if (d.otpSectors != 0 && DeviceSpec::kOtpSectorWords * wordBytes > d.mainBytes)
        f.fail(f.get("otp_sectors"), "otp_sectors",
               "an OTP sector of 512 words needs main_bytes of at least that size");
    f.finish();
    // The sum is done in 64 bits. BuildRecords later narrows it to a 32-bit dev_size, so
    // 0xFFFFFFFF is the largest size that survives the cast.
    if (d.deviceBytes() > 0xFFFFFFFFull)
        ctx.fail(t, "device",
                 "the device holds more than 4 GiB with its spare areas; the "
                 "device record cannot describe it");
}

// Booleans are stored as 1 or 0, so numeric and true/false settings share one map. Negative
// numbers and values above 0xFFFFFFFF are refused.
std::uint32_t Setting32(const Context& ctx, const toml::node& n, const std::string& field) {
    if (n.is_boolean()) return n.as_boolean()->get() ? 1u : 0u;
    return static_cast<std::uint32_t>(Fields::IntegerOf(ctx, n, field, 0, 0xFFFFFFFFll));
}

// Setting names are free-form, so there is no list of known keys here; JobRunner compares them
// with what the module asks for once it runs.
void ReadSettings(const Context& ctx, const toml::table* t, Job& job) {
    if (t == nullptr) return;
    for (auto&& [k, v] : *t) {
        const std::string name(k.str());
        // The name is quoted because a setting name may contain spaces.
        const std::string field = "settings.\"" + name + "\"";
        if (v.is_string()) {
            job.strings[name] = v.as_string()->get();
        } else if (v.is_integer() || v.is_boolean()) {
            job.values[name] = Setting32(ctx, v, field);
        } else {
            ctx.fail(
                &v, field,
                std::string("expected an integer, true/false or a text, found ") + TypeName(v));
        }
    }
}

// Physical location of a fault: die and block checked against the device.
sim::Loc ReadLoc(Fields& f, const DeviceSpec& d, unsigned dut, bool withPage) {
    // A coordinate left out becomes sim::kAny instead of 0. Blocks are numbered within one die
    // here. Without withPage the page key is not read, so finish() refuses it.
    sim::Loc at;
    at.socket = dut;
    at.die = f.integer("die", 0, d.dies() - 1).value_or(sim::kAny);
    at.block = f.integer("block", 0, d.blocksPerDie() - 1).value_or(sim::kAny);
    if (withPage) at.page = f.integer("page", 0, d.pagesPerBlock - 1).value_or(sim::kAny);
    return at;
}

// Reads one entry of a socket's faults array into the plan shared by the whole job. The socket is
// implied by dut, so the entry has no socket key. Each kind reads its own keys, and finish() at
// the end refuses keys belonging to another kind.
void ReadFault(const Context& ctx, const toml::node& n, const std::string& field,
               const DeviceSpec& d, unsigned dut, sim::FaultPlan& plan) {
    Fields f(ctx, TableAt(ctx, n, field), field);
    // The position in this list is the case number in the switch below, so the two must change
    // together.
    static const std::vector<std::string> kinds = {"program",       "erase",        "grow",
                                                   "bit_flips",     "busy",         "wrong_id",
                                                   "preprogrammed", "write_protect"};
    if (!f.has("kind"))
        f.fail(nullptr, "kind",
               "missing; one of program, erase, grow, bit_flips, "
               "busy, wrong_id, preprogrammed, write_protect");
    // The key is known to be present, so choice() either returns an index or throws, and the
    // dereference has a value.
    const std::size_t kind = *f.choice("kind", kinds);
    switch (kind) {
        case 0: {  // program
            sim::Loc at = ReadLoc(f, d, dut, true);
            unsigned nth = static_cast<unsigned>(f.integer("nth", 0, 1000000).value_or(0));
            // The index is cast to sim::ProgFail, so the order of the texts must follow that enum.
            // Without the key the effect is "written".
            std::size_t e = f.choice("effect", {"written", "not_written", "corrupted"}).value_or(0);
            plan.failProgram(at, nth, static_cast<sim::ProgFail>(e));
            break;
        }
        case 1: {  // erase
            sim::Loc at = ReadLoc(f, d, dut, false);
            unsigned nth = static_cast<unsigned>(f.integer("nth", 0, 1000000).value_or(0));
            std::size_t e = f.choice("effect", {"unchanged", "half_erased"}).value_or(0);
            plan.failErase(at, nth, static_cast<sim::EraseFail>(e));
            break;
        }
        case 2: {  // grow
            sim::Loc at = ReadLoc(f, d, dut, false);
            unsigned cycles = static_cast<unsigned>(f.integer("cycles", 1, 1000000).value_or(1));
            // The default index 1 selects "erase_fail", not the first entry.
            std::size_t e =
                f.choice("effect", {"program_fail", "erase_fail", "mark_appears"}).value_or(1);
            plan.growBad(at, cycles, static_cast<sim::GrowEffect>(e));
            break;
        }
        case 3: {  // bit_flips
            sim::Loc at = ReadLoc(f, d, dut, true);
            unsigned bits = static_cast<unsigned>(f.integer("bits", 1, 64).value_or(1));
            bool sticky = f.boolean("sticky").value_or(true);
            bool perSector = f.boolean("per_sector").value_or(false);
            plan.flipBits(at, bits, sticky, perSector);
            break;
        }
        case 4: {  // busy
            // Only the die can be narrowed for this kind; a block or page key is refused by
            // finish().
            sim::Loc at;
            at.socket = dut;
            at.die = f.integer("die", 0, d.dies() - 1).value_or(sim::kAny);
            // The index becomes sim::OpKind, which is a different enum from nandprog's own OpKind.
            // The default 4 is "any".
            std::size_t op =
                f.choice("op", {"read", "program", "erase", "reset", "any"}).value_or(4);
            std::uint64_t extra =
                static_cast<std::uint64_t>(f.integer("extra_us", 0, 1000000000).value_or(0));
            plan.slowBusy(at, static_cast<sim::OpKind>(op), extra);
            break;
        }
        case 5: {  // wrong_id
            // The index has no default, so its absence is reported here before the optional is
            // dereferenced.
            if (!f.has("index"))
                f.fail(nullptr, "index", "missing; 0 maker, 1 device, 2 on the extra IDs");
            unsigned index = static_cast<unsigned>(*f.integer("index", 0, 11));
            std::uint8_t value = static_cast<std::uint8_t>(f.integer("value", 0, 255).value_or(0));
            std::int64_t die = f.integer("die", 0, d.dies() - 1).value_or(sim::kAny);
            plan.badId(dut, index, value, die);
            break;
        }
        case 6: {  // preprogrammed
            sim::Loc at = ReadLoc(f, d, dut, true);
            // Columns count bus words over main and spare area together: a 2112-byte page on a
            // 16-bit bus has 1056 words, columns 0 to 1055.
            const std::uint32_t words = (d.pageBytes()) / (d.busWidth / 8u);
            std::uint32_t column =
                static_cast<std::uint32_t>(f.integer("column", 0, words - 1).value_or(0));
            // The upper bound keeps the run inside the page: from column 1050 of 1056 words, at
            // most 6 words are allowed.
            std::uint32_t n =
                static_cast<std::uint32_t>(f.integer("words", 1, words - column).value_or(1));
            std::uint16_t value =
                static_cast<std::uint16_t>(f.integer("value", 0, 0xFFFF).value_or(0));
            plan.preprogram(at, column, value, n);
            break;
        }
        case 7:  // write_protect
            // The mask is shared by all sockets of the job, so the bit is added with OR to keep
            // those set for other sockets.
            plan.writeProtect = static_cast<std::uint8_t>(plan.writeProtect | (1u << dut));
            break;
    }
    f.finish();
}

// Accepts two forms: a plain integer counts blocks over the whole device, while a table gives a
// die, 0 by default, and a block within that die. The result is stored per die in both cases.
void ReadBadBlock(const Context& ctx, const toml::node& n, const std::string& field,
                  const DeviceSpec& d, SocketSpec& s) {
    sim::FaultPlan::FactoryBad fb;
    fb.at.socket = s.dut();
    fb.at.die = 0;
    if (n.is_integer()) {
        // The die has to be taken before the remainder replaces the block number. With two dies of
        // 1024 blocks, block 1500 becomes die 1, block 476.
        fb.at.block = Fields::IntegerOf(ctx, n, field, 0, d.blocks - 1);
        // A device block number; on a two-die device the second die starts at blocksPerDie.
        fb.at.die = fb.at.block / d.blocksPerDie();
        fb.at.block %= d.blocksPerDie();
    } else if (n.is_table()) {
        Fields f(ctx, *n.as_table(), field);
        if (!f.has("block")) f.fail(nullptr, "block", "missing");
        fb.at.die = f.integer("die", 0, d.dies() - 1).value_or(0);
        fb.at.block = *f.integer("block", 0, d.blocksPerDie() - 1);
        // 0xFFFF is excluded because it equals the erased state and would leave no mark to find.
        fb.mark.value = static_cast<std::uint16_t>(f.integer("value", 0, 0xFFFE).value_or(0));
        if (const toml::array* pages = f.array("pages"))
            for (std::size_t i = 0; i < pages->size(); ++i)
                fb.mark.pages.push_back(static_cast<std::uint32_t>(Fields::IntegerOf(
                    ctx, *pages->get(i), Indexed(field + ".pages", i), 0, d.pagesPerBlock - 1)));
        f.finish();
    } else {
        ctx.fail(&n, field,
                 std::string("expected a block number or a table, found ") + TypeName(n));
    }
    s.badBlocks.push_back(fb);
}

// Relies on job.device being final, since bad blocks and faults are range-checked against it. The
// node `at` only gives errors a position.
void ReadSockets(const Context& ctx, const toml::array* a, const toml::node* at, Job& job) {
    if (a == nullptr || a->size() == 0)
        ctx.fail(at, "sockets",
                 "the job needs at least one socket ([[sockets]] with socket = 1..4)");
    for (std::size_t i = 0; i < a->size(); ++i) {
        const std::string field = Indexed("sockets", i);
        Fields f(ctx, TableAt(ctx, *a->get(i), field), field);
        SocketSpec s;
        if (!f.has("socket")) f.fail(nullptr, "socket", "missing; the host socket number 1..4");
        // Read before the bad blocks and faults, because both are tagged with the DUT derived from
        // this number.
        s.number = static_cast<unsigned>(*f.integer("socket", 1, 4));
        // The current socket is not yet in job.sockets, so it is compared with the earlier ones
        // alone.
        for (const SocketSpec& o : job.sockets)
            if (o.number == s.number)
                f.fail(f.get("socket"), "socket",
                       "socket " + std::to_string(s.number) + " is listed twice");
        s.empty = f.boolean("empty").value_or(false);
        if (const toml::array* bad = f.array("bad_blocks"))
            for (std::size_t k = 0; k < bad->size(); ++k)
                ReadBadBlock(ctx, *bad->get(k), Indexed(field + ".bad_blocks", k), job.device, s);
        if (const toml::array* faults = f.array("faults"))
            for (std::size_t k = 0; k < faults->size(); ++k)
                ReadFault(ctx, *faults->get(k), Indexed(field + ".faults", k), job.device, s.dut(),
                          job.faults);
        f.finish();
        // The bad blocks are kept twice, with the socket and in the fault plan given to the
        // simulator. The copy must precede the move of s on the next line.
        for (const auto& fb : s.badBlocks) job.faults.factoryBad.push_back(fb);
        job.sockets.push_back(std::move(s));
    }
    // Sorted after reading, so the order in the file does not matter to the runner, while the
    // indexes in error messages still follow the file.
    std::sort(job.sockets.begin(), job.sockets.end(),
              [](const SocketSpec& x, const SocketSpec& y) { return x.number < y.number; });
}

// An entry is either a bare name or a table with an op key. Operations keep the order of the file,
// and the same one may appear more than once.
void ReadOperations(const Context& ctx, const toml::array* a, const toml::node* at, Job& job) {
    // The position found in this list is cast to OpKind, so it must follow the order of that enum.
    static const std::vector<std::string> names = {"IDCheck", "Erase", "BlankCheck", "Program",
                                                   "Verify",  "Read",  "Protect"};
    std::string list;
    for (const std::string& n : names) list += (list.empty() ? "" : ", ") + n;
    if (a == nullptr || a->size() == 0)
        ctx.fail(at, "operations", "the job needs at least one operation (" + list + ")");
    for (std::size_t i = 0; i < a->size(); ++i) {
        const std::string field = Indexed("operations", i);
        const toml::node& n = *a->get(i);
        OpSpec op;
        std::string name;
        // Stays empty for a bare name, which has no keys to read or to refuse.
        std::optional<Fields> f;
        if (n.is_string()) {
            name = n.as_string()->get();
        } else if (n.is_table()) {
            f.emplace(ctx, *n.as_table(), field);
            if (!f->has("op")) f->fail(nullptr, "op", "missing; one of " + list);
            name = *f->text("op");
        } else {
            ctx.fail(&n, field,
                     std::string("expected an operation name or a table, found ") + TypeName(n));
        }
        auto it = std::find_if(names.begin(), names.end(),
                               [&](const std::string& c) { return Lower(c) == Lower(name); });
        if (it == names.end()) ctx.fail(&n, field, "\"" + name + "\" is not one of " + list);
        op.kind = static_cast<OpKind>(it - names.begin());
        if (f) {
            // The range keys are read just for the operations that work in image windows; on the
            // others first_block is left unread and finish() refuses it.
            const bool paged =
                op.kind == OpKind::Program || op.kind == OpKind::Verify || op.kind == OpKind::Read;
            if (paged) {
                // OTP sectors are numbered on from the last block: 1024 blocks and 4 sectors allow
                // 0 to 1027.
                const std::uint32_t limit = job.device.blocks + job.device.otpSectors;
                op.firstBlock =
                    static_cast<std::uint32_t>(f->integer("first_block", 0, limit - 1).value_or(0));
                // An absent count becomes 0, meaning up to the end, whereas an explicit 0 is
                // refused by the lower bound. With a limit of 1028 and first_block 1000, at most
                // 28 is accepted.
                op.blocks = static_cast<std::uint32_t>(
                    f->integer("blocks", 1, limit - op.firstBlock).value_or(0));
            }
            f->finish();
        }
        job.ops.push_back(op);
    }
}

void CheckImage(const Context& ctx, const toml::node* at, Job& job) {
    // The error_code overloads keep filesystem failures from throwing their own exception type, so
    // the caller sees a JobError.
    std::error_code ec;
    const fs::path p(job.imagePath);
    if (!fs::exists(p, ec))
        ctx.fail(at, "image", "cannot open '" + job.imagePath + "': no such file");
    if (!fs::is_regular_file(p, ec)) ctx.fail(at, "image", "'" + job.imagePath + "' is not a file");
    std::uint64_t size = fs::file_size(p, ec);
    if (ec) ctx.fail(at, "image", "cannot read '" + job.imagePath + "': " + ec.message());
    const DeviceSpec& d = job.device;
    // The size must be a multiple of the page size or exactly device plus OTP area. The second
    // case is needed because OTP data may not fill whole pages: four 512-byte sectors add 2048
    // bytes, no multiple of a 2112-byte page. A file shorter than the device is accepted.
    std::ostringstream m;
    if (size == 0) {
        m << "'" << job.imagePath << "' is empty";
    } else if (size % d.pageBytes() != 0 && size != d.deviceBytes() + d.otpBytes()) {
        m << "'" << job.imagePath << "' holds " << size << " bytes, not a whole number of pages of "
          << d.pageBytes() << " bytes (" << d.mainBytes << " main + " << d.spareBytes
          << " spare); the image holds every page with its spare area";
    } else if (size > d.deviceBytes() + d.otpBytes()) {
        m << "'" << job.imagePath << "' holds " << size << " bytes, more than the device ("
          << d.deviceBytes() << " bytes with spare areas" << (d.otpSectors ? " and OTP area" : "")
          << ")";
    }
    if (!m.str().empty()) ctx.fail(at, "image", m.str());
    // Job::imageBlocks() and Job::pagedEnd() compute from this size, so they are meaningful from
    // here on.
    job.imageBytes = size;
}

}  // namespace

// The order of the reads matters: the device comes before everything measured against it,
// top.finish() follows the last top-level read, and the image is examined last. A job with both a
// bad field and a missing image therefore reports the field.
Job LoadJob(const std::string& path) {
    Job job;
    job.path = path;
    Context ctx(path);
    {
        std::error_code ec;
        if (!fs::is_regular_file(path, ec)) throw JobError(path + ": cannot open the job file");
    }
    toml::table root;
    try {
        // Parser errors are rewrapped as JobError with line and column, so a caller has one
        // exception type to handle.
        root = toml::parse_file(path);
    } catch (const toml::parse_error& e) {
        std::ostringstream m;
        m << path << ":" << e.source().begin.line << ":" << e.source().begin.column << ": "
          << e.description();
        throw JobError(m.str());
    }
    Fields top(ctx, root, "");
    ReadDevice(ctx, top.table("device"), job);

    std::optional<std::string> image = top.text("image");
    if (!image)
        top.fail(nullptr, "image", "missing; the image file, every page with its spare area");
    fs::path ip(*image);
    // A relative image path starts from the job file's folder, not the working directory:
    // "../img/x.bin" in "jobs/a.toml" becomes "img/x.bin".
    if (ip.is_relative()) ip = fs::path(path).parent_path() / ip;
    job.imagePath = ip.lexically_normal().string();
    // Kept so that CheckImage can still name the line after the other tables have been read.
    const toml::node* imageNode = top.get("image");

    // The texts stand in the order of FpgaKind because the index is cast. Without the key the job
    // keeps its default kind.
    if (std::optional<std::size_t> k = top.choice("fpga", {"plain", "engine", "hyperfeed"}))
        job.fpga = static_cast<FpgaKind>(*k);
    job.windowBlocks = static_cast<std::uint32_t>(
        top.integer("window_blocks", 1, 65536).value_or(job.windowBlocks));
    // TOML integers are signed 64-bit, hence the upper bound. A missing seed becomes 1, so such
    // jobs repeat with the same one.
    job.faults.seed = static_cast<std::uint64_t>(top.integer("seed", 0, INT64_MAX).value_or(1));
    job.workAreaBytes = static_cast<std::uint32_t>(
        top.integer("work_area_bytes", 0, 0x10000000).value_or(job.workAreaBytes));
    if (const toml::table* st = top.table("stop")) {
        Fields f(ctx, *st, "stop");
        static const std::vector<std::string> ops = {"PowerUp", "IDCheck", "Erase", "BlankCheck",
                                                     "Program", "Verify", "Read", "Protect"};
        if (!f.has("operation")) f.fail(nullptr, "operation", "missing; PowerUp or an operation");
        // Stores the spelling from the list, not the one in the file, because JobRunner compares
        // it exactly with the name of the running operation.
        job.stop.operation = ops[*f.choice("operation", ops)];
        job.stop.block = static_cast<std::uint32_t>(f.integer("block", 0, 0xFFFFFFFFll).value_or(0));
        job.stop.set = true;
        f.finish();
    }
    ReadSettings(ctx, top.table("settings"), job);
    ReadSockets(ctx, top.array("sockets"), top.get("sockets"), job);
    ReadOperations(ctx, top.array("operations"), top.get("operations"), job);
    top.finish();
    CheckImage(ctx, imageNode, job);
    return job;
}

}  // namespace nandprog
