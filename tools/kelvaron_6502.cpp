// kelvaron-6502: the bare processor on 64 KB of plain RAM. Runs a program loaded from files
// until it settles in a loop or an instruction budget is spent, or checks the processor
// against single-step test vectors (the common JSON format: a list of cases, each with a name
// and an initial and a final state of the registers and the RAM bytes it lists).
#include "bus/bus_state.h"
#include "bus/page_map.h"
#include "cpu/cpu.h"
#include "cpu/status_tables.h"
#include "single_step_cases.h"

#include <CLI/CLI.hpp>

#include <charconv>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iostream>
#include <iterator>
#include <limits>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <sys/stat.h>
#include <vector>

namespace {

using namespace kelvaron;

// Used only by the single-step check. A program run that misses its loop still ends with 0.
constexpr int EXIT_FAILED_CASES = 1;
constexpr int EXIT_BAD_INPUT = 2;
constexpr uint64_t DEFAULT_MAX_INSTRUCTIONS = 100'000'000;
// Far beyond any vector file (one opcode's 10,000 cases are a few megabytes), and short of
// what the parsed document would need in memory.
constexpr std::size_t MAX_VECTOR_FILE_BYTES = 256 * 1024 * 1024;

// Accepts the text only as a whole: from_chars takes no leading blank or plus sign, and no minus
// for an unsigned value, so " 5" and "-1" are refused. A bare "0x" leaves no digits and is refused
// too. The message repeats the text as typed, with what in front to say which input it was.
uint64_t parse_number(const std::string& text, uint64_t max, const std::string& what) {
    std::string_view digits = text;
    int base = 10;
    if (digits.starts_with("0x") || digits.starts_with("0X")) {
        digits.remove_prefix(2);
        base = 16;
    }
    uint64_t value = 0;
    const auto [end, error] =
        std::from_chars(digits.data(), digits.data() + digits.size(), value, base);
    // end is where the digits stopped, so "12z" leaves it at the z and fails here.
    const bool all_digits = !digits.empty() && end == digits.data() + digits.size();
    // On overflow from_chars still runs to the end of the digits. Twenty nines are therefore
    // reported as too large and not as something other than a number.
    if (all_digits && error == std::errc::result_out_of_range)
        throw BadInput{what + " \"" + text + "\" is beyond " + std::to_string(max)};
    if (!all_digits || error != std::errc{})
        throw BadInput{what + " \"" + text + "\" is not a number (decimal or 0x hex)"};
    // Catches values that fit in 64 bits but not the caller's range, such as 0x10000 where max is
    // 0xFFFF.
    if (value > max) throw BadInput{what + " \"" + text + "\" is beyond " + std::to_string(max)};
    return value;
}

// The file's bytes, refusing anything that is not a regular file or is longer than limit
// before reading it.
std::vector<uint8_t> read_file(const std::string& path,
                               std::size_t limit = std::numeric_limits<std::size_t>::max()) {
    struct stat info {};
    // The type is looked at before the file is opened, because opening a FIFO that has no writer
    // would block.
    if (::stat(path.c_str(), &info) != 0) throw BadInput{"cannot open \"" + path + "\""};
    if (!S_ISREG(info.st_mode)) throw BadInput{"\"" + path + "\" is not a regular file"};
    if (static_cast<uint64_t>(info.st_size) > limit)
        throw BadInput{"\"" + path + "\" (" + std::to_string(info.st_size) + " bytes) is too long"};
    std::ifstream file(path, std::ios::binary);
    if (!file) throw BadInput{"cannot open \"" + path + "\""};
    std::vector<uint8_t> bytes{std::istreambuf_iterator<char>(file), {}};
    if (file.bad()) throw BadInput{"cannot read \"" + path + "\""};
    return bytes;
}

// The processor on 64 KB of plain RAM, run by the same dispatch loop as the Apple.
struct Bare {
    ProcessorState cpu;
    Bus bus;
    std::vector<uint8_t> ram = std::vector<uint8_t>(MEMORY_IMAGE_SIZE);

    Bare() {
        // The bus holds a bare pointer into ram, so ram must keep its size for the life of the
        // object, and a copied Bare would have a bus that still points at the first one's memory.
        bus.memory_image = ram.data();
        install_flat_ram_map(bus);
    }
    uint8_t* memory() { return ram.data(); }
    Processor processor() { return {cpu, bus}; }
};

// Runs at most the given number of instructions; every opcode charges at least two cycles,
// so a slice of 2n - 1 cycles runs n instructions or fewer.
SliceEnd run_instructions(Bare& bare, uint64_t count) {
    const Processor processor = bare.processor();
    // Counts on from the current total, so the same Bare can be run again without a reset of its
    // counters. A count of 0 skips the loop and reports the deadline.
    const uint64_t target = bare.cpu.instructions + count;
    while (bare.cpu.instructions < target) {
        const uint64_t remaining = target - bare.cpu.instructions;
        // With 3 instructions left the budget is 5 cycles: at two cycles each they start at 0, 2
        // and 4, and a fourth would start too late. Slower opcodes use up the budget sooner, and
        // the loop then goes round again for the rest. The cap of 2^30 limits one slice to 2^31 -
        // 1 cycles.
        const uint64_t budget = std::min<uint64_t>(remaining, uint64_t{1} << 30) * 2 - 1;
        if (run_slice(processor, bare.cpu.emulated_cycles + budget) == SliceEnd::self_loop)
            return SliceEnd::self_loop;
    }
    return SliceEnd::deadline;
}

uint8_t status_as_pushed(const ProcessorState& cpu) {
    // The processor keeps its flags in a layout of its own, and the table turns them into the
    // 6502's. Setting ST_EVENT_PENDING first makes the result the same whether or not that bit
    // happened to be set.
    return STATUS_TO_6502[cpu.internal_status | ST_EVENT_PENDING];
}

// --- running a program ---------------------------------------------------------------------

void load_into(Bare& bare, const std::string& load_request) {
    const auto at = load_request.rfind('@');
    if (at == std::string::npos || at == 0)
        throw BadInput{"--load wants FILE@ADDR, got \"" + load_request + "\""};
    const std::string path = load_request.substr(0, at);
    const uint64_t address = parse_number(load_request.substr(at + 1), 0xFFFF, "load address");
    struct stat info {};
    // Checked here as well as in read_file so that the message can name the address: 2 bytes at
    // 0xFFFF would end at 65537, beyond 65536. When stat fails or the path is no regular file,
    // read_file reports it.
    if (::stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode) &&
        address + static_cast<uint64_t>(info.st_size) > MEMORY_IMAGE_SIZE)
        throw BadInput{"\"" + path + "\" (" + std::to_string(info.st_size) +
                       " bytes) does not fit at " + load_request.substr(at + 1)};
    // The limit is the room from the address to the top of memory, which the memcpy below relies
    // on.
    const std::vector<uint8_t> bytes = read_file(path, MEMORY_IMAGE_SIZE - address);
    std::memcpy(bare.memory() + address, bytes.data(), bytes.size());
}

int run_program(const std::vector<std::string>& loads, const std::optional<std::string>& pc,
                bool until_loop, uint64_t max_instructions,
                const std::optional<std::string>& dump_path) {
    Bare bare;
    std::optional<uint16_t> start;
    // Parsed before any file is read, but applied only after the reset, which sets the program
    // counter itself.
    if (pc) start = static_cast<uint16_t>(parse_number(*pc, 0xFFFF, "--pc"));
    // The files go in by order of the command line, so where two overlap the later one wins.
    for (const auto& load_request : loads)
        load_into(bare, load_request);
    // Comes after the loading, because the start address is taken from the reset vector at $FFFC,
    // which one of the files may have filled.
    reset(bare.cpu, bare.memory());
    if (start) bare.cpu.pc = *start;

    bare.cpu.stop_at_self_loop = until_loop;
    const bool looped = run_instructions(bare, max_instructions) == SliceEnd::self_loop;
    // Running out of instructions is only worth a warning: the registers and the dump still
    // follow, and the exit code stays 0.
    if (until_loop && !looped)
        std::cerr << "kelvaron-6502: no loop reached within " << max_instructions
                  << " instructions\n";

    const ProcessorState& cpu = bare.cpu;
    std::printf("pc=%04X a=%02X x=%02X y=%02X s=%02X p=%02X instructions=%llu cycles=%llu\n",
                cpu.pc, cpu.a, cpu.x, cpu.y, cpu.s, status_as_pushed(cpu),
                static_cast<unsigned long long>(cpu.instructions),
                static_cast<unsigned long long>(cpu.emulated_cycles));
    // The register line is already printed by now, so a dump that cannot be written costs only the
    // dump, and the program ends with exit code 2.
    if (dump_path) {
        std::ofstream dump(*dump_path, std::ios::binary);
        dump.write(reinterpret_cast<const char*>(bare.memory()), MEMORY_IMAGE_SIZE);
        if (!dump) throw BadInput{"cannot write \"" + *dump_path + "\""};
    }
    return 0;
}

// --- single-step vectors -------------------------------------------------------------------

std::vector<SingleStepCase> read_cases(const std::string& path) {
    const std::vector<uint8_t> bytes = read_file(path, MAX_VECTOR_FILE_BYTES);
    return parse_single_step_cases(
        std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()), path);
}

std::string hex(unsigned value, int digits) {
    char text[8];
    // The star takes the width from digits, so hex(10, 4) gives "000A". The buffer holds seven
    // digits and the closing zero; the callers ask for 2 or 4.
    std::snprintf(text, sizeof text, "%0*X", digits, value);
    return text;
}

void compare(std::ostringstream& out, const char* what, unsigned got, unsigned want, int digits) {
    // Writes nothing when the values agree, which is what lets run_case treat an empty text as a
    // pass. A mismatch adds a piece such as " a=01 (want 02)".
    if (got != want)
        out << " " << what << "=" << hex(got, digits) << " (want " << hex(want, digits) << ")";
}

// Runs one case; the empty string when it passes, otherwise what differed.
std::string run_case(Bare& bare, const SingleStepCase& c) {
    // The same Bare serves case after case, so bytes left by the one before must go. The
    // instruction and cycle counters run on, which does no harm because run_instructions counts
    // from the current total.
    std::memset(bare.memory(), 0, MEMORY_IMAGE_SIZE);
    for (const auto& [address, value] : c.initial.ram)
        bare.memory()[address] = value;
    ProcessorState& cpu = bare.cpu;
    cpu.pc = c.initial.pc;
    cpu.s = c.initial.s;
    cpu.a = c.initial.a;
    cpu.x = c.initial.x;
    cpu.y = c.initial.y;
    // 0xDF masks out bit 5, which is no real flag on the 6502, so 0x24 and 0x04 select the same
    // table entry.
    cpu.internal_status = STATUS_FROM_6502[c.initial.p & 0xDF];
    // The result is ignored: an instruction that jumps to itself is as valid a case as another,
    // and the registers are compared either way.
    run_instructions(bare, 1);

    std::ostringstream out;
    compare(out, "pc", cpu.pc, c.final.pc, 4);
    compare(out, "s", cpu.s, c.final.s, 2);
    compare(out, "a", cpu.a, c.final.a, 2);
    compare(out, "x", cpu.x, c.final.x, 2);
    compare(out, "y", cpu.y, c.final.y, 2);
    compare(out, "p", status_as_pushed(cpu), c.final.p, 2);
    // Only the addresses that the case lists are compared.
    for (const auto& [address, value] : c.final.ram) {
        const std::string what = "ram[" + hex(address, 4) + "]";
        compare(out, what.c_str(), bare.memory()[address], value, 2);
    }
    return out.str();
}

int run_single_step(const std::vector<std::string>& paths) {
    std::vector<SingleStepCase> cases;
    // Reads and parses the files before the first case runs, so a bad file anywhere in the list
    // ends the program with exit code 2 and no partial results.
    for (const auto& path : paths) {
        std::vector<SingleStepCase> more = read_cases(path);
        cases.insert(cases.end(), std::make_move_iterator(more.begin()),
                     std::make_move_iterator(more.end()));
    }
    Bare bare;
    std::size_t passed = 0;
    std::size_t failed = 0;
    for (const SingleStepCase& c : cases) {
        const std::string difference = run_case(bare, c);
        if (difference.empty()) {
            ++passed;
        } else {
            ++failed;
            std::cout << c.name << ":" << difference << "\n";
        }
    }
    std::cout << passed << " passed, " << failed << " failed\n";
    // Files that hold no cases count as a success, with "0 passed, 0 failed".
    return failed == 0 ? 0 : EXIT_FAILED_CASES;
}

} // namespace

int main(int argc, char** argv) {
    CLI::App app{"The bare 65C02 on 64 KB of plain RAM."};
    std::vector<std::string> loads;
    // The optionals record whether an option was given at all, which the check for --single-step
    // needs. The numbers arrive as text so that parse_number can read hex and word the errors.
    std::optional<std::string> pc;
    bool until_loop = false;
    std::optional<std::string> max_instructions;
    std::optional<std::string> dump_path;
    std::vector<std::string> vectors;
    app.add_option("--load", loads, "Load FILE at ADDR (decimal or 0x hex); may be repeated")
        ->type_name("FILE@ADDR");
    app.add_option("--pc", pc, "Start address (default: the reset vector at $FFFC)")
        ->type_name("ADDR");
    app.add_flag("--until-loop", until_loop,
                 "Stop at the first instruction that leaves PC where it was");
    app.add_option("--max-instructions", max_instructions,
                   "Stop after N instructions (default " +
                       std::to_string(DEFAULT_MAX_INSTRUCTIONS) + ", also with --until-loop)")
        ->type_name("N");
    app.add_option("--dump-memory", dump_path, "Write the 64 KB of memory to FILE at the end")
        ->type_name("FILE");
    app.add_option("--single-step", vectors,
                   "Check one instruction per case of each single-step JSON file; exit 1 when "
                   "a case fails")
        ->type_name("FILE.json");
    app.footer("Bad input (files, addresses, JSON) ends with one line on stderr and exit code 2.");

    try {
        app.parse(argc, argv);
    } catch (const CLI::Success& help) {
        return app.exit(help);
    } catch (const CLI::ParseError& error) {
        // Prints the message itself instead of calling app.exit, so that a wrong option ends with
        // the same single line and exit code 2 as bad files or addresses.
        std::cerr << "kelvaron-6502: " << error.what() << "\n";
        return EXIT_BAD_INPUT;
    }

    try {
        if (!vectors.empty()) {
            if (!loads.empty() || pc || until_loop || max_instructions || dump_path)
                throw BadInput{"--single-step takes no other option"};
            return run_single_step(vectors);
        }
        // The ceiling of half the 64-bit range leaves room for the sum of counter and count in
        // run_instructions. A limit of 0 is allowed and shows the registers as the reset left
        // them, or with the address from --pc.
        const uint64_t limit =
            max_instructions
                ? parse_number(*max_instructions, std::numeric_limits<uint64_t>::max() / 2,
                               "--max-instructions")
                : DEFAULT_MAX_INSTRUCTIONS;
        return run_program(loads, pc, until_loop, limit, dump_path);
    } catch (const BadInput& bad) {
        std::cerr << "kelvaron-6502: " << bad.message << "\n";
        return EXIT_BAD_INPUT;
    }
}
