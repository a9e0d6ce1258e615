// The front door to the machine: everything a host needs, and nothing of the machine's
// insides. A host gives it input (scan codes, the joystick, pasted text, disk images, save
// states) and takes from it frames, the shown text, exit codes and notifications (what the
// user should be told). Time, timer ticks, pacing, validation of images and every way out are
// the machine's own policy, the same for every host. Hosts include this header and
// src/platform/ only. Every call comes from the one thread that owns the machine; no
// exception leaves it.
#pragma once

#include "platform/adapter_kind.h"
#include "platform/frame.h"

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kelvaron {

class Platform;
struct Machine;
class PictureInputs;

constexpr int EXIT_NORMAL = 0;
// A fatal start-up error, no display, or a disk image that could not be written back.
constexpr int EXIT_FATAL_ERROR = 1;

// The Apple ][+'s average processor clock: emulated cycles in one second.
constexpr uint64_t APPLE_CYCLES_PER_SECOND = 1020484;

// The slot of the Disk II whose drives the settings, the control panel and the window speak of.
constexpr int MAIN_DISK_SLOT = 6;

// The cards a slot can hold.
enum class Card : uint8_t { empty, language_card, super_serial_card, disk_ii };

struct MachineConfig {
    AdapterChoice adapter = AdapterChoice::ega;
    // The folder of iip.img, dsk.img and ser.img; empty: the current folder.
    std::string rom_folder;
    // The images of drive 1 and drive 2 of slot 6 in place of the default names; empty: the
    // default.
    std::array<std::string, 2> disk_images;
    std::array<Card, 8> slots{Card::language_card, Card::empty, Card::super_serial_card,
                              Card::empty,         Card::empty, Card::empty,
                              Card::disk_ii,       Card::empty};
};

// How the emulated clock meets the host's. Virtual: emulated cycles are the clock (the
// headless host; runs are deterministic). Real: the Platform's clock paces the run and fires
// the timer ticks (the window, the page).
enum class TimeBase : uint8_t { virtual_time, real_time };

enum class StopReason : uint8_t {
    // The span asked for has passed, or on the real clock, nothing more is due yet.
    time,
    // The machine quit; exit_code says how, and the orderly shutdown has run.
    quit,
    // The debugger stopped the processor before an instruction (Debugger::stop() says why);
    // nothing more runs, and no time passes, until the debugger lets it go on.
    breakpoint,
};

struct RunResult {
    StopReason reason = StopReason::time;
    int exit_code = 0;
};

// What the user should be told; text is the line also written to standard error.
struct Notification {
    enum class Kind : uint8_t {
        state_saved,
        state_loaded,
        state_refused,
        image_inserted,
        image_refused,
        motor_on,
        motor_off,
        speed_changed,
        screenshot_written,
        screenshot_refused,
        // A line of the machine's (a drive left empty by a load, a failed write-back).
        message,
    };
    Kind kind = Kind::message;
    int slot = -1;
    int drive = -1;
    std::string path;
    std::string text;
};

struct InsertResult {
    bool ok = false;
    // What went into the drive, or why nothing did.
    std::string message;
};

// The keys that type one Apple code: modifier scan codes held around the key's scan code.
struct KeyChord {
    std::vector<uint8_t> modifiers;
    uint8_t key = 0;
};

// A drive as a host shows it.
struct DriveView {
    int slot = 0;
    int drive = 0;
    std::string image; // empty: no disk
    bool write_protected = false;
    bool motor_on = false;
};

// --- the debugger's view ----------------------------------------------------------------

// Why the debugger stopped the processor.
enum class DebugStopKind : uint8_t {
    none,
    source_breakpoint, // a breakpoint on a source line
    instruction_breakpoint,
    data_breakpoint,
    step,
    pause,
    exception, // BRK or an undefined opcode, when asked for
};

// A watched access that the instruction before the stop made.
struct DataAccess {
    int watchpoint_id = 0;
    uint16_t address = 0;
    uint8_t value = 0;
    bool write = false;
};

struct DebugStop {
    DebugStopKind kind = DebugStopKind::none;
    std::vector<int> breakpoint_ids;
    std::vector<DataAccess> accesses;
    uint8_t opcode = 0; // an exception's
};

// P in the 6502's order, as PHP pushes it (bit 5 set, B clear).
struct Registers {
    uint8_t a = 0, x = 0, y = 0, s = 0, p = 0;
    uint16_t pc = 0;
    uint64_t cycles = 0; // emulated cycles so far
};

struct SourceLine {
    std::string file;
    int line = 0;
};

// Conditions and hit counts in the debugger's own syntax: "A == $41 && $06 >= 3", "value &
// $80"; "5", ">= 5", "% 5". Empty: none.
struct BreakpointRequest {
    uint16_t address = 0;
    std::string condition, hit_condition;
};

struct LineBreakpointRequest {
    int line = 0;
    std::string condition, hit_condition;
};

struct WatchRequest {
    uint16_t address = 0;
    uint16_t length = 1;
    bool read = false;
    bool write = true;
    std::string condition, hit_condition; // the condition may name the access's "value"
};

// The answer for each breakpoint asked for, in the same order.
struct BreakpointSet {
    int id = 0;
    bool ok = false;
    std::string message;     // why not
    std::optional<int> line; // where a line breakpoint landed
    std::optional<uint16_t> address;
};

struct DisassemblyLine {
    uint16_t address = 0;
    std::vector<uint8_t> bytes;
    std::string text; // ca65's syntax, labels by name
    std::optional<std::string> label;
    std::optional<SourceLine> source;
};

struct HistoryLine {
    uint64_t cycle = 0; // emulated cycles before the instruction
    Registers registers;
    std::string text; // the instruction
};

// A named value a debugger shows: the flags, the display mode, the Language Card's switches.
struct MachineVariable {
    std::string name;
    std::string value;
};

// The debugger: breakpoints, watchpoints and steps that the run calls obey (they return
// StopReason::breakpoint at a stop), and looks at the machine that change nothing: memory is
// read as the processor would see it without any soft switch's side effect ($C000-$C0FF as
// the I/O page holds it, the Language Card's banks as they are mapped). With nothing armed
// the processor runs as fast as without a debugger.
class Debugger {
  public:
    explicit Debugger(Machine& machine);
    ~Debugger();
    Debugger(const Debugger&) = delete;
    Debugger& operator=(const Debugger&) = delete;

    // --- symbols: ld65's debug file (--dbgfile, .dbg) and label file (-Ln) ---------------
    // An error in one line, or nothing.
    std::optional<std::string> load_symbols(const std::string& path);
    std::optional<uint16_t> address_of(std::string_view label) const;
    std::optional<std::string> label_at(uint16_t address) const;
    std::optional<SourceLine> source_of(uint16_t address) const;
    // "$0803", "0x0803", "2051" or a label.
    std::optional<uint16_t> parse_address(std::string_view text) const;

    // --- what stops the processor: each call replaces the whole set of its kind ----------
    std::vector<BreakpointSet> set_line_breakpoints(const std::string& file,
                                                    const std::vector<LineBreakpointRequest>& list);
    std::vector<BreakpointSet> set_breakpoints(const std::vector<BreakpointRequest>& list);
    std::vector<BreakpointSet> set_watchpoints(const std::vector<WatchRequest>& list);
    void set_exception_breaks(bool on_brk, bool on_undefined);
    // The last instructions run, kept while on (it slows the processor).
    void record_history(bool on);

    // --- stops and going on --------------------------------------------------------------
    bool stopped() const;
    DebugStop stop() const;
    // Each goes on from a stop (or arms the step before the first run); the instruction at
    // PC runs without stopping again at once.
    void go();
    void step_in();
    // A JSR or BRK runs until it has returned; any other instruction is one step.
    void step_over();
    void step_out();
    // Stops before the next instruction.
    void pause();

    // --- looking and changing --------------------------------------------------------------
    Registers registers() const;
    // A, X, Y, S, P (6502 order) or PC; false for another name or a value too big.
    bool set_register(std::string_view name, uint16_t value);
    std::vector<uint8_t> read_memory(uint16_t address, uint32_t count) const;
    // Writes go where the processor's would, except $C000-$CFFF, the I/O page and the slots'
    // ROM, which are never touched. Returns the bytes written, stopping at $C000.
    uint32_t write_memory(uint16_t address, const std::vector<uint8_t>& bytes);
    // count instructions, the first offset instructions away from the one at address.
    std::vector<DisassemblyLine> disassemble(uint16_t address, int offset, int count) const;
    // The return addresses on the stack, innermost first.
    std::vector<uint16_t> return_addresses() const;
    std::vector<MachineVariable> flags() const;
    std::vector<MachineVariable> switches() const;
    // Oldest first.
    std::vector<HistoryLine> history() const;

  private:
    struct Symbols;
    Machine& m_;
    std::unique_ptr<Symbols> symbols_;
    int next_id_ = 1;
};

class Emulator {
  public:
    Emulator(Platform& platform, const MachineConfig& config, TimeBase time_base);
    // The facade over a machine that a test of the core built and owns.
    explicit Emulator(Machine& machine);
    ~Emulator();
    Emulator(const Emulator&) = delete;
    Emulator& operator=(const Emulator&) = delete;

    // The greeting, the option letters, the ROMs and cards, the display and the banner. The
    // banner's wait then passes in the run calls, which show it. Returns the exit code when
    // the run is over already (the usage text, a fatal error: the shutdown has run).
    std::optional<int> start(std::string_view command_tail);
    // Virtual time: lets the banner's wait pass at once. Returns the exit code when the
    // machine ended meanwhile.
    std::optional<int> finish_start();
    // A state to start from once the banner has passed, in place of the cold start.
    void start_from_state(const std::string& path);
    // True once the banner has passed and the Apple runs.
    bool running() const;
    bool ended() const;

    // Virtual time: lets this many emulated cycles pass (ticks, panels and banner included).
    RunResult run_cycles(uint64_t cycles);
    RunResult run_milliseconds(uint64_t milliseconds);
    // Real time: runs what is due on the Platform's clock, never waiting, for at most
    // budget_ns of host time; next_due_ns() says when more is due (the host may sleep until
    // then, or until input comes).
    RunResult run_due(int64_t budget_ns);
    int64_t next_due_ns() const;

    // --- input ---------------------------------------------------------------------------
    // One byte of scan code set 1 (make, break = make + $80, prefixes as bytes).
    void scan_code(uint8_t byte);
    // Typed one character at a time as the program takes each: letters in upper case, line
    // ends as Return.
    void paste(std::string_view text);
    // The keys that type the Apple code in the present Caps Lock state, or nothing.
    std::optional<KeyChord> keys_for_code(uint8_t code) const;
    void quit();
    void reset();
    // Paced at the configured speed, or unpaced; says so in a notification.
    void set_paced(bool paced);
    bool paced() const;
    // The speed when paced: times the Apple's clock.
    void set_speed(double multiple);

    // --- disks ---------------------------------------------------------------------------
    // One check for every way an image arrives (settings, a drop, the picker, a script): a
    // refused image leaves the drive as it was.
    InsertResult insert_disk(int slot, int drive, const std::string& path);
    // The same check without a drive: empty when the file can be an image, else why not.
    static std::string image_problem(const std::string& path);
    // True when the name has one of the image extensions.
    static bool is_image_name(const std::string& name);
    // Takes the disk out: its last writes go back to the image first.
    void eject_disk(int slot, int drive);
    std::vector<DriveView> drives() const;
    // Disk speed as item 5 of the control panel sets it.
    void set_disk_slow(bool slow);

    // --- states --------------------------------------------------------------------------
    bool save_state(const std::string& path);
    bool load_state(const std::string& path);

    // --- what the screen shows -----------------------------------------------------------
    // The adapter's text as rows (UTF-8, trailing blanks cut), as the script's `text` writes.
    std::string shown_text() const;
    // The Apple's own text screen, for the clipboard.
    std::string copy_text() const;
    // The picture into the host's buffer; time_ms sets the blink phase.
    void scan_out(Frame& frame, uint64_t time_ms) const;
    // The same, only when the picture differs from the one this call scanned out last: false
    // leaves frame as it is, for a host that shows frames as they come.
    bool scan_out_if_changed(Frame& frame, uint64_t time_ms);
    // The frame as a PNG (native builds); the screenshot of a host's key notifies.
    bool write_screenshot(const Frame& frame, const std::string& path);
    static bool write_png(const Frame& frame, const std::string& path);
    bool panel_open() const;

    // --- for tools and scripts -----------------------------------------------------------
    std::vector<uint8_t> memory() const;
    std::vector<uint8_t> adapter_dump() const;
    uint64_t serial_bytes_sent() const;
    bool has_serial_card() const;

    // --- time ---------------------------------------------------------------------------
    uint64_t emulated_cycles() const;
    // Emulated cycles plus the emulated time that passed while the processor stood still:
    // the clock the speaker's toggles are stamped with.
    uint64_t virtual_cycles() const;

    // Notifications since the last call.
    std::vector<Notification> take_notifications();

    // The command tail DOS would hand the program for these arguments.
    static std::string command_tail(const std::vector<std::string>& arguments);

    // The orderly shutdown (disks written back, once); returns the exit code to end with.
    int shutdown(int exit_code);

    Debugger& debugger() { return *debugger_; }

    // For tests of the core behind the facade.
    Machine& machine() { return *machine_; }

  private:
    std::unique_ptr<Machine> owned_;
    Machine* machine_;
    std::unique_ptr<Debugger> debugger_;
    std::unique_ptr<PictureInputs> shown_picture_;
};

} // namespace kelvaron
