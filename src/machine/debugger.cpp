// The facade's debugger: the machine's debug state, armed and looked at between runs of the
// loop, and the symbols of the programs being debugged.
#include "machine/emulator.h"

#include "bus/memory.h"
#include "cards/language/language_card.h"
#include "cpu/status_tables.h"
#include "debug/debugger.h"
#include "debug/disassembler.h"
#include "debug/symbols.h"
#include "display/display_state.h"
#include "machine/machine.h"

#include <charconv>
#include <cstdio>
#include <map>

namespace kelvaron {
namespace {

constexpr uint16_t SLOT_AREA = 0xC000;
// The first address after the area, so $CFFF is the last one inside.
constexpr uint16_t SLOT_AREA_END = 0xD000;

std::string hex(unsigned value, int digits) {
    // Room for the dollar sign, six digits and the terminator; snprintf cuts off anything longer.
    // hex(0xC08B, 4) gives $C08B.
    char text[8];
    std::snprintf(text, sizeof text, "$%0*X", digits, value);
    return text;
}

DebugStopKind kind_of(debug::StopReason reason) {
    switch (reason) {
    case debug::StopReason::breakpoint: return DebugStopKind::source_breakpoint;
    case debug::StopReason::instruction_breakpoint: return DebugStopKind::instruction_breakpoint;
    case debug::StopReason::data_breakpoint: return DebugStopKind::data_breakpoint;
    case debug::StopReason::step: return DebugStopKind::step;
    case debug::StopReason::pause: return DebugStopKind::pause;
    case debug::StopReason::exception: return DebugStopKind::exception;
    case debug::StopReason::none: break;
    }
    return DebugStopKind::none;
}

// The condition and hit count of a request, parsed, or why not.
template <class Target>
std::optional<std::string> parse_conditions(Target& target, const std::string& condition,
                                            const std::string& hit_condition) {
    // Serves breakpoints and watchpoints alike. An empty text leaves the target's field as it was.
    // The first problem ends the parsing, possibly with the condition already stored, so callers
    // drop a target that comes back with a message.
    if (!condition.empty()) {
        auto parsed = debug::parse_condition(condition);
        if (auto* error = std::get_if<std::string>(&parsed)) return *error;
        target.condition = std::get<debug::Condition>(parsed);
    }
    if (!hit_condition.empty()) {
        auto parsed = debug::parse_hit_condition(hit_condition);
        if (auto* error = std::get_if<std::string>(&parsed)) return *error;
        target.hit_condition = std::get<debug::HitCondition>(parsed);
    }
    return std::nullopt;
}

// The status comes in the processor's internal layout and the table turns it into the 6502's. Bit
// 0x20 has no flag behind it and reads as one on a 6502, hence the OR. Status and cycles are
// separate arguments so that history entries can pass their own.
Registers registers_of(const ProcessorState& cpu, uint8_t status, uint64_t cycles) {
    return {cpu.a,  cpu.x, cpu.y, cpu.s, static_cast<uint8_t>(STATUS_TO_6502[status] | 0x20),
            cpu.pc, cycles};
}

} // namespace

struct Debugger::Symbols {
    debug::SymbolTable table;
    // The line breakpoints of each source file, as last asked for; the debug state holds
    // those of every file together.
    std::map<std::string, std::vector<debug::Breakpoint>> lines;
};

Debugger::Debugger(Machine& machine) : m_(machine), symbols_(std::make_unique<Symbols>()) {}

// Defined here, where Symbols is complete, since the unique_ptr needs the whole type to delete it.
Debugger::~Debugger() = default;

std::optional<std::string> Debugger::load_symbols(const std::string& path) {
    return debug::load_symbols(symbols_->table, path);
}

std::optional<uint16_t> Debugger::address_of(std::string_view label) const {
    return debug::address_of(symbols_->table, label);
}

std::optional<std::string> Debugger::label_at(uint16_t address) const {
    return debug::label_at(symbols_->table, address);
}

std::optional<SourceLine> Debugger::source_of(uint16_t address) const {
    const std::optional<debug::SourceLocation> found = debug::source_of(symbols_->table, address);
    if (!found) return std::nullopt;
    return SourceLine{found->file, found->line};
}

// Reads $ or 0x as hexadecimal and bare digits as decimal; whatever is not a number is looked up
// as a label. So $300, 0x300 and 768 all give the same address.
std::optional<uint16_t> Debugger::parse_address(std::string_view text) const {
    int base = 10;
    std::string_view digits = text;
    if (digits.starts_with("0x") || digits.starts_with("0X")) {
        digits.remove_prefix(2);
        base = 16;
    } else if (digits.starts_with("$")) {
        digits.remove_prefix(1);
        base = 16;
    }
    uint32_t value = 0;
    const auto [end, error] =
        std::from_chars(digits.data(), digits.data() + digits.size(), value, base);
    // The digits must reach the end of the text: 12ab stops at the a and is tried as a label, as
    // is a lone $. A complete number above 0xFFFF, such as 0x10000, gives no address and is not
    // tried as a label.
    if (!digits.empty() && error == std::errc{} && end == digits.data() + digits.size())
        return value <= 0xFFFF ? std::optional<uint16_t>(static_cast<uint16_t>(value))
                               : std::nullopt;
    // Looks up the whole text, with any prefix that was stripped from digits.
    return address_of(text);
}

std::vector<BreakpointSet>
Debugger::set_line_breakpoints(const std::string& file,
                               const std::vector<LineBreakpointRequest>& list) {
    std::vector<BreakpointSet> results;
    std::vector<debug::Breakpoint>& kept = symbols_->lines[file];
    // The new list replaces this file's old one, so an empty list removes its breakpoints.
    kept.clear();
    for (const LineBreakpointRequest& request : list) {
        // Each request uses up an id and gets a result, even when it fails, so results line up
        // with the requests.
        BreakpointSet result{next_id_++, false, "", std::nullopt, std::nullopt};
        const std::optional<debug::LineAddresses> found =
            debug::addresses_of_line(symbols_->table, file, request.line);
        debug::Breakpoint b;
        b.id = result.id;
        b.kind = debug::BreakpointKind::source;
        if (!found || found->addresses.empty()) {
            result.message = "no code for line " + std::to_string(request.line) + " of " + file;
        } else if (auto problem = parse_conditions(b, request.condition, request.hit_condition)) {
            result.message = *problem;
        } else {
            result.ok = true;
            // The line the symbol lookup answered with, which the caller gets in place of the one
            // it asked for.
            result.line = found->line;
            result.address = found->addresses.front();
            // A line can have code at several addresses. Each gets its own breakpoint with the
            // same id, so a stop at any of them leads back to the one request; the result names
            // only the first address.
            for (const uint16_t address : found->addresses) {
                b.address = address;
                kept.push_back(b);
            }
        }
        results.push_back(std::move(result));
    }
    // Gathers the breakpoints of all files, not just this one's, because they are handed over as a
    // single list. They are copied, so the lists kept per file stay intact for the next call.
    std::vector<debug::Breakpoint> all;
    for (const auto& [name, breakpoints] : symbols_->lines)
        all.insert(all.end(), breakpoints.begin(), breakpoints.end());
    debug::set_breakpoints(m_.debug, debug::BreakpointKind::source, std::move(all));
    return results;
}

// Takes the complete list of address breakpoints. Unlike line breakpoints, nothing is kept here
// between calls.
std::vector<BreakpointSet> Debugger::set_breakpoints(const std::vector<BreakpointRequest>& list) {
    std::vector<BreakpointSet> results;
    std::vector<debug::Breakpoint> breakpoints;
    for (const BreakpointRequest& request : list) {
        BreakpointSet result{next_id_++, false, "", std::nullopt, request.address};
        debug::Breakpoint b;
        b.id = result.id;
        b.address = request.address;
        if (auto problem = parse_conditions(b, request.condition, request.hit_condition)) {
            result.message = *problem;
        } else {
            result.ok = true;
            // Only requests whose conditions parsed get this far; the others live on just as a
            // result with a message.
            breakpoints.push_back(std::move(b));
        }
        results.push_back(std::move(result));
    }
    debug::set_breakpoints(m_.debug, debug::BreakpointKind::instruction, std::move(breakpoints));
    return results;
}

// Works like set_breakpoints, but over a range of addresses and with the kinds of access to watch.
std::vector<BreakpointSet> Debugger::set_watchpoints(const std::vector<WatchRequest>& list) {
    std::vector<BreakpointSet> results;
    std::vector<debug::Watchpoint> watchpoints;
    for (const WatchRequest& request : list) {
        BreakpointSet result{next_id_++, false, "", std::nullopt, request.address};
        debug::Watchpoint w;
        w.id = result.id;
        w.address = request.address;
        w.length = request.length;
        // Reading and writing are separate bits, so a request may ask for either or both; neither
        // leaves 0, which is refused below.
        w.access = static_cast<uint8_t>((request.read ? debug::ACCESS_READ : 0) |
                                        (request.write ? debug::ACCESS_WRITE : 0));
        // Conditions are checked first, so a request with a bad condition and no length reports
        // the condition.
        if (auto problem = parse_conditions(w, request.condition, request.hit_condition)) {
            result.message = *problem;
        } else if (w.access == 0 || w.length == 0) {
            result.message = "a watchpoint needs an access and a length";
        } else {
            result.ok = true;
            watchpoints.push_back(std::move(w));
        }
        results.push_back(std::move(result));
    }
    debug::set_watchpoints(m_.debug, std::move(watchpoints));
    return results;
}

void Debugger::set_exception_breaks(bool on_brk, bool on_undefined) {
    // Both choices go over as one mask, so each call sets the two together; false for both passes
    // 0.
    debug::set_exceptions(m_.debug,
                          static_cast<uint8_t>((on_brk ? debug::BREAK_ON_BRK : 0) |
                                               (on_undefined ? debug::BREAK_ON_UNDEFINED : 0)));
}

void Debugger::record_history(bool on) {
    m_.debug.record_history = on;
    // Follows the direct change of a field, as it does in pause.
    debug::rearm(m_.debug);
}

bool Debugger::stopped() const {
    return m_.debug.stop.reason != debug::StopReason::none;
}

// Translates the debug state's record into the facade's types. It only reads, so asking again
// before the next run gives the same answer.
DebugStop Debugger::stop() const {
    const debug::StopInfo& info = m_.debug.stop;
    DebugStop stop{kind_of(info.reason), info.breakpoint_ids, {}, info.opcode};
    // The last member of each access is true for a write and false otherwise.
    for (const debug::AccessHit& hit : info.accesses)
        stop.accesses.push_back(
            {hit.watchpoint_id, hit.address, hit.value, hit.access == debug::ACCESS_WRITE});
    return stop;
}

void Debugger::go() {
    debug::resume(m_.debug);
}

void Debugger::step_in() {
    debug::step_in(m_.debug);
}

void Debugger::step_over() {
    debug::step_over(m_.debug, m_.cpu, m_.bus.memory_image);
}

void Debugger::step_out() {
    debug::step_out(m_.debug, m_.cpu, m_.bus.memory_image);
}

void Debugger::pause() {
    // The loop is between two instructions whenever the facade is called.
    debug::DebugState& d = m_.debug;
    // A machine that has already stopped keeps its reason, so a pause cannot hide the breakpoint
    // that was hit.
    if (stopped()) return;
    // Any step under way is called off, so that no remainder of it is left for the next run.
    d.stepping_in = false;
    d.steps_left = 0;
    d.return_target.reset();
    d.after_return = false;
    d.resuming = false;
    // Starting from an empty record keeps breakpoint ids and accesses of an earlier stop out of
    // this one.
    d.stop = debug::StopInfo{};
    d.stop.reason = debug::StopReason::pause;
    debug::rearm(d);
}

Registers Debugger::registers() const {
    return registers_of(m_.cpu, m_.cpu.internal_status, m_.cpu.emulated_cycles);
}

// Sets a register by its capital-letter name and returns false, with nothing changed, for an
// unknown name or a value that does not fit. P arrives in the 6502's layout and is converted to
// the internal one; ST_EVENT_PENDING is cleared in the result, so it cannot be set from here.
bool Debugger::set_register(std::string_view name, uint16_t value) {
    ProcessorState& cpu = m_.cpu;
    if (name == "PC") {
        cpu.pc = value;
        return true;
    }
    // PC has been dealt with above and takes all 16 bits; every other register holds a byte, so
    // 0x100 is refused.
    if (value > 0xFF) return false;
    const auto byte = static_cast<uint8_t>(value);
    if (name == "A")
        cpu.a = byte;
    else if (name == "X")
        cpu.x = byte;
    else if (name == "Y")
        cpu.y = byte;
    else if (name == "S")
        cpu.s = byte;
    else if (name == "P")
        cpu.internal_status = static_cast<uint8_t>(STATUS_FROM_6502[byte] & ~ST_EVENT_PENDING);
    else
        return false;
    return true;
}

// Reads straight from the memory image, without going through the bus's handlers.
std::vector<uint8_t> Debugger::read_memory(uint16_t address, uint32_t count) const {
    std::vector<uint8_t> bytes;
    const uint8_t* image = m_.bus.memory_image;
    // Without an image the result is empty, whatever the count.
    if (!image) return bytes;
    bytes.reserve(count);
    // The address wraps at 64K: four bytes from 0xFFFE come from 0xFFFE, 0xFFFF, 0x0000 and
    // 0x0001.
    for (uint32_t i = 0; i < count; ++i)
        bytes.push_back(image[static_cast<uint16_t>(address + i)]);
    return bytes;
}

// Returns how many bytes were handed to the write handlers, which is less than the size of the
// list when the write is cut short.
uint32_t Debugger::write_memory(uint16_t address, const std::vector<uint8_t>& bytes) {
    if (!m_.bus.memory_image) return 0;
    uint32_t written = 0;
    for (const uint8_t byte : bytes) {
        const auto at = static_cast<uint16_t>(address + written);
        // Ends the write at the slot area, where a write would act on switches and cards. Four
        // bytes from 0xBFFE write two and return 2.
        if (at >= SLOT_AREA && at < SLOT_AREA_END) break;
        // Through the page's handler, so that a shown screen and the Language Card's RAM follow.
        m_.bus.page_write_handlers[at >> 8](m_, at, byte);
        ++written;
        // Stops at the top of memory where read_memory would wrap, so a long write cannot run on
        // into page zero. The count already includes this last byte.
        if (at == 0xFFFF) break;
    }
    return written;
}

std::vector<DisassemblyLine> Debugger::disassemble(uint16_t address, int offset, int count) const {
    const uint8_t* image = m_.bus.memory_image;
    // Without a memory image every byte reads as 0, so the listing still has lines.
    const auto read = [image](uint16_t at) -> uint8_t { return image ? image[at] : 0; };
    const auto labels = [this](uint16_t at) { return label_at(at); };
    std::vector<DisassemblyLine> lines;
    for (const debug::Instruction& i :
         debug::disassemble_lines(address, offset, count, read, labels)) {
        // Only the first length entries of the instruction's bytes belong to it, so the rest are
        // left out.
        DisassemblyLine line{i.address,
                             {i.bytes.begin(), i.bytes.begin() + i.length},
                             i.text(),
                             label_at(i.address),
                             source_of(i.address)};
        lines.push_back(std::move(line));
    }
    return lines;
}

std::vector<uint16_t> Debugger::return_addresses() const {
    return debug::return_addresses(m_.cpu, m_.bus.memory_image);
}

std::vector<MachineVariable> Debugger::flags() const {
    // Taken from registers(), so the masks below are those of the 6502's layout. With P at 0xB1,
    // N, B and C are 1 and the others 0; bit 0x20 is not listed.
    const uint8_t p = registers().p;
    std::vector<MachineVariable> flags;
    constexpr std::pair<const char*, uint8_t> BITS[] = {
        {"N", 0x80}, {"V", 0x40}, {"B", 0x10}, {"D", 0x08}, {"I", 0x04}, {"Z", 0x02}, {"C", 0x01}};
    for (const auto& [name, bit] : BITS)
        flags.push_back({name, (p & bit) ? "1" : "0"});
    return flags;
}

// Lists the display's mode and, where there is a Language Card, its switches as text. The
// high-resolution bit is named only while graphics are on; in text mode it does not show.
std::vector<MachineVariable> Debugger::switches() const {
    const uint8_t mode = m_.display.video_mode;
    const auto on_off = [](bool on) { return std::string(on ? "on" : "off"); };
    std::vector<MachineVariable> list = {
        {"cycles", std::to_string(m_.cpu.emulated_cycles)},
        {"display", (mode & VM_GRAPHICS) ? ((mode & VM_HIRES) ? "high-resolution graphics"
                                                              : "low-resolution graphics")
                                         : "text"},
        {"mixed", on_off(mode & VM_MIXED)},
        {"page 2", on_off(mode & VM_PAGE2)},
    };
    // Null when there is no such card, and then its three rows are left out.
    if (const LanguageCardState* lc = language_card_state(m_)) {
        // The stored value is an offset into the card's switches: 0x0B shows as $C08B.
        list.push_back({"LC last switch", hex(0xC080 + lc->lc_last_switch, 4)});
        list.push_back({"LC reads", lc->lc_ram_mapped ? "RAM" : "ROM"});
        list.push_back({"LC writes", lc->lc_write_enabled
                                         ? "RAM bank " + std::to_string(lc->lc_write_bank)
                                         : "off"});
    }
    return list;
}

// Turns each recorded entry into registers and an instruction text. The text is disassembled from
// memory as it is now, so code that has changed since it ran shows its present bytes.
std::vector<HistoryLine> Debugger::history() const {
    std::vector<HistoryLine> lines;
    const uint8_t* image = m_.bus.memory_image;
    const auto read = [image](uint16_t at) -> uint8_t { return image[at]; };
    for (const debug::HistoryEntry& e : debug::history(m_.debug)) {
        // A scratch processor that carries the entry's values into registers_of; only the fields
        // read there are filled in.
        ProcessorState cpu;
        cpu.a = e.a;
        cpu.x = e.x;
        cpu.y = e.y;
        cpu.s = e.s;
        cpu.pc = e.pc;
        lines.push_back(
            {e.cycle, registers_of(cpu, e.status, e.cycle), debug::disassemble(e.pc, read).text()});
    }
    return lines;
}

} // namespace kelvaron
