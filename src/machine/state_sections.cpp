#include "machine/state_sections.h"

#include "bus/bus_state.h"
#include "cards/language/language_card_state.h"
#include "cards/serial/serial_card_state.h"
#include "machine/clock.h"
#include "machine/field_count.h"

#include <algorithm>

namespace kelvaron {
namespace {

// Every member of these structs has its place in a section below (or, for pointers and
// handles, a reason to have none). A new member changes the count: give it a field here, raise
// STATE_FORMAT_VERSION, and then the count.
static_assert(field_count<ProcessorState>() == 13, "a processor member is not in the state");
static_assert(field_count<DiskTiming>() == 4, "a disk timing member is not in the state");
static_assert(field_count<EventState>() == 2, "an event member is not in the state");
static_assert(field_count<Settings>() == 6, "a settings member is not in the state");
static_assert(field_count<TimerClock>() == 2, "a timer clock member is not in the state");
static_assert(field_count<Bus>() == 11, "a bus member is not in the state");
static_assert(field_count<DisplayState>() == 5, "a display member is not in the state");
static_assert(field_count<AdapterRegisters>() == 13, "an adapter register is not in the state");
static_assert(field_count<PcState>() == 3, "a host device is not in the state");
static_assert(field_count<KeyboardState>() == 4, "a keyboard member is not in the state");
static_assert(field_count<TimerState>() == 5, "a timer member is not in the state");
static_assert(field_count<JoystickState>() == 14, "a joystick member is not in the state");
static_assert(field_count<LanguageCardState>() == 7, "a Language Card member is not in the state");
static_assert(field_count<PanelState>() == 8, "a panel member is not in the state");
// DiskState's WOZ tracks and DiskDrive's layout come back when the image opens again; the
// write failure flags belong to the run, not to the machine.
static_assert(field_count<DiskState>() == 12, "a disk member is not in the state");
static_assert(field_count<DiskController>() == 2, "a disk controller member is not in the state");
static_assert(field_count<DiskDrive>() == 14, "a drive member is not in the state");
// The card's ROM is read from ser.img again; `initialised` stays the machine's own.
static_assert(field_count<SerialCardState>() == 9, "a serial card member is not in the state");
// What the host line was last given is given again after a load.
static_assert(field_count<UartState>() == 21, "a UART member is not in the state");

template <class Io> void processor(Io& io, ProcessorState& c) {
    io.number(c.a);
    io.number(c.x);
    io.number(c.y);
    io.number(c.s);
    io.number(c.pc);
    io.number(c.internal_status);
    io.number(c.emulated_cycles);
    io.number(c.instructions);
    io.flag(c.event_marker);
    io.choice(c.resume, Resume::next_uncharged);
    io.number(c.fetched_opcode);
    io.flag(c.stop_at_self_loop);
    io.flag(c.self_loop_reached);
}

template <class Io> void settings(Io& io, Settings& s) {
    io.number(s.start_options);
    io.number(s.cpu_class);
    io.number(s.joystick_enabled);
    io.number(s.ega_detection_enabled);
    io.chars(s.command_line_echo);
    io.number(s.display_flags);
}

template <class Io> void display(Io& io, DisplayState& d) {
    io.number(d.video_mode);
    io.number(d.adapter_base);
    io.number(d.dual_page);
    io.number(d.dual_page_applied);
    io.flag(d.console_open);
}

template <class Io> void adapter(Io& io, AdapterRegisters& r) {
    io.number(r.mode);
    for (uint8_t& entry : r.palette)
        io.number(entry);
    io.flag(r.blink);
    io.number(r.cga_mode_control);
    io.number(r.start_high);
    io.number(r.start_low);
    io.number(r.cursor_shape);
    io.number(r.cursor_row);
    io.number(r.cursor_column);
    io.number(r.bios_cga_mode_byte);
    io.number(r.map_mask);
    io.number(r.read_map);
    io.number(r.miscellaneous);
}

template <class Io> void keyboard(Io& io, KeyboardState& k) {
    io.number(k.keyboard_state);
    io.flag(k.panel_type_ahead);
    for (uint8_t& key : k.type_ahead)
        io.number(key);
    io.number(k.type_ahead_count);
}

template <class Io> void timer(Io& io, TimerState& t) {
    io.number(t.tick_accumulator);
    io.number(t.spinner_countdown);
    io.number(t.spinner_index);
    io.number(t.bios_ticks);
    io.number(t.spinner_cell);
}

template <class Io> void joystick(Io& io, JoystickState& j) {
    io.number(j.probe_count_x);
    io.number(j.paddle_countdown[0]);
    io.number(j.paddle_countdown[1]);
    io.number(j.cal_min_x);
    io.number(j.cal_max_x);
    io.number(j.cal_min_y);
    io.number(j.cal_max_y);
    io.number(j.joy_flags);
    io.number(j.joy_x);
    io.number(j.joy_y);
    io.number(j.joy_center_x);
    io.number(j.joy_center_y);
    io.number(j.joy_step_x);
    io.number(j.joy_step_y);
    io.number(j.joy_held);
}

template <class Io> void language_card(Io& io, SavedLanguageCard& s) {
    LanguageCardSwitches& lc = s.switches;
    io.number(lc.last_switch);
    io.flag(lc.write_enabled);
    io.flag(lc.ram_mapped);
    io.number(lc.write_bank);
    io.number(lc.write_set);
    io.block(s.ram, LC_RAM_SIZE);
    io.block(s.rom_copy, LC_ROM_COPY_SIZE);
}

template <class Io> void panels(Io& io, PanelState& p) {
    io.choice(p.screen, PanelScreen::name_editor);
    io.number(p.drive);
    io.flag(p.drive_files);
    io.number(p.saved_keyboard_state);
    io.flag(p.rebuild_window);
    io.chars(p.window_line);
    io.number(p.window_last_shown);
    io.number(p.spinner_seen);
}

template <class Io> void drive(Io& io, SavedDrive& saved);

template <class Io> void disk(Io& io, SavedDisk& s) {
    io.number(s.selected_drive);
    io.number(s.timing.disk_speed_slow);
    io.number(s.timing.disk_cycle_accumulator);
    io.number(s.timing.disk_nibble_periods);
    io.number(s.timing.disk_nibble_due);
    io.number(s.image_format_setting[0]);
    io.number(s.image_format_setting[1]);
    io.chars(s.image_name_buffer);
    for (SavedDrive& saved : s.drives)
        drive(io, saved);
}

template <class Io> void drive(Io& io, SavedDrive& saved) {
    DiskDrive& d = saved.drive;
    io.number(d.image_format);
    io.chars(d.image_name);
    io.number(d.status);
    io.number(d.last_phase);
    io.number(d.head_position);
    io.number(d.write_latch);
    io.number(d.nibble_position);
    io.number(d.track_length);
    io.number(d.track_bytes);
    io.number(d.sectors_per_track);
    io.flag(saved.image_open);
    io.number(saved.image_size);
    io.number(saved.image_crc);
    io.block(saved.nibbles, NIBBLE_BUFFER_SIZE);
}

template <class Io> void serial_card(Io& io, SavedSerialCard& c) {
    io.number(c.control);
    io.number(c.command);
    io.number(c.modem_mask);
    io.number(c.switches_1);
    io.number(c.switches_2);
    io.number(c.expansion_rom_slot);
    UartState& u = c.uart;
    io.number(u.divisor);
    io.number(u.rbr);
    io.number(u.thr);
    io.number(u.ier);
    io.number(u.lcr);
    io.number(u.mcr);
    io.number(u.scr);
    io.number(u.lsr);
    io.number(u.msr);
    io.number(u.tsr);
    io.flag(u.tsr_busy);
    io.flag(u.tsr_looped);
    io.flag(u.thr_looped);
    io.number(u.tsr_done);
    io.number(u.receive_due);
    io.number(u.host_due);
    io.number(u.bytes_sent);
    io.number(u.bytes_received);
}

// A slot's card type, then that card's fields.
template <class Io> void slot(Io& io, SavedSlot& s) {
    io.choice(s.card, Card::disk_ii);
    switch (s.card) {
    case Card::empty: break;
    case Card::language_card: language_card(io, s.language_card); break;
    case Card::super_serial_card: serial_card(io, s.serial); break;
    case Card::disk_ii: disk(io, s.disk); break;
    }
}

// The file's order. A section added later comes with a raised STATE_FORMAT_VERSION and is
// read only from files of that version on, so that older files still load (their machines
// keep that device's power-on state).
template <class Io> void sections(Io& io, SavedMachine& s) {
    io.section("CPU ", [&] { processor(io, s.cpu); });
    io.section("EVNT", [&] {
        io.number(s.events.pending_events);
        io.number(s.events.prev_scancode);
    });
    io.section("SETT", [&] { settings(io, s.settings); });
    io.section("CLCK", [&] {
        io.number(s.timer_clock.ticks_fired);
        io.number(s.timer_clock.idle_cycles);
    });
    io.section("MEM ", [&] { io.block(s.memory, MEMORY_IMAGE_SIZE); });
    io.section("BUS ", [&] { io.number(s.current_expansion_slot); });
    io.section("DISP", [&] { display(io, s.display); });
    io.section("ADPT", [&] { adapter(io, s.adapter); });
    io.section("AMEM", [&] { io.block(s.adapter_memory, ADAPTER_MEMORY_SIZE); });
    io.section("KEYB", [&] { keyboard(io, s.pc.keyboard); });
    io.section("TIMR", [&] { timer(io, s.pc.timer); });
    io.section("JOYS", [&] { joystick(io, s.pc.joystick); });
    io.section("PANL", [&] { panels(io, s.panels); });
    for (int n = 0; n < SLOT_COUNT; ++n) {
        const SectionTag tag{'S', 'L', 'T', static_cast<char>('0' + n), '\0'};
        io.section(tag, [&] { slot(io, s.slots[n]); });
    }
}

template <std::size_t N> bool terminated(const std::array<char, N>& text) {
    return std::find(text.begin(), text.end(), '\0') != text.end();
}

// Each switch of the video mode has exactly one of its two bits set.
bool consistent_video_mode(uint8_t mode) {
    return ((mode & 0x0F) ^ (mode >> 4)) == 0x0F;
}

std::string impossible_drive(const SavedDrive& saved, int number) {
    const DiskDrive& d = saved.drive;
    const std::string drive = "drive " + std::to_string(number) + ": ";
    if (d.image_format > FORMAT_NIBBLES) return drive + "unknown image format";
    if (!terminated(d.image_name)) return drive + "image name without an end";
    if (d.last_phase > 3 || d.head_position > HALF_TRACK_LIMIT) return drive + "head off the disk";
    if (d.track_length == 0 || d.track_length > NIBBLE_BUFFER_SIZE ||
        d.nibble_position >= d.track_length)
        return drive + "track length or position out of range";
    if (d.track_bytes == 0 || d.track_bytes > TRACK_DATA_BUFFER_SIZE)
        return drive + "track size out of range";
    if (d.sectors_per_track != SECTORS_13 && d.sectors_per_track != SECTORS_16)
        return drive + "sectors per track";
    if (saved.image_open != ((d.status & DS_DISK_PRESENT) != 0))
        return drive + "disk present without an image, or the other way round";
    return {};
}

std::string impossible_slot(const SavedSlot& s) {
    const LanguageCardSwitches& lc = s.language_card.switches;
    if (s.card == Card::language_card &&
        (lc.last_switch > 0x0F || (lc.write_bank != 1 && lc.write_bank != 2) ||
         lc.write_set > LC_SET_B))
        return "Language Card switches out of range";
    if (s.card == Card::super_serial_card && s.serial.expansion_rom_slot > NO_SLOT)
        return "serial expansion ROM slot out of range";
    if (s.card != Card::disk_ii) return {};
    const SavedDisk& disk = s.disk;
    if (disk.selected_drive >= DRIVE_COUNT) return "selected drive out of range";
    if (disk.image_format_setting[0] > FORMAT_NIBBLES ||
        disk.image_format_setting[1] > FORMAT_NIBBLES)
        return "unknown image format setting";
    if (!terminated(disk.image_name_buffer)) return "name buffer without an end";
    for (int drive = 0; drive < DRIVE_COUNT; ++drive)
        if (std::string problem = impossible_drive(disk.drives[drive], drive + 1); !problem.empty())
            return problem;
    return {};
}

} // namespace

void write_sections(StateWriter& writer, SavedMachine& saved) {
    sections(writer, saved);
}

void read_sections(StateReader& reader, SavedMachine& saved) {
    sections(reader, saved);
    reader.finish();
}

std::string impossible_values(const SavedMachine& s) {
    const uint64_t ticks = s.timer_clock.ticks_fired;
    const uint64_t cycles = s.cpu.emulated_cycles;
    const uint64_t idle = s.timer_clock.idle_cycles;
    // The virtual clock stands between the last tick fired and the next.
    if (ticks > MAX_TIMER_TICKS || cycles > UINT64_MAX - idle ||
        timer_tick_cycle(ticks) > cycles + idle || timer_tick_cycle(ticks + 1) <= cycles + idle)
        return "timer clock out of step with the processor's";
    if (s.current_expansion_slot > NO_SLOT) return "expansion slot out of range";
    if (!consistent_video_mode(s.display.video_mode)) return "inconsistent video mode";
    if (s.display.adapter_base != EGA_MEMORY && s.display.adapter_base != CGA_MEMORY)
        return "unknown adapter memory base";
    const uint8_t mode = s.adapter.mode;
    if (mode != 0x00 && mode != 0x03 && mode != 0x04 && mode != 0x0D) return "unknown adapter mode";
    if (s.adapter.cursor_row >= TEXT_ROWS || s.adapter.cursor_column >= 80)
        return "cursor off the screen";
    if (s.pc.timer.spinner_index > 3) return "spinner out of range";
    if (s.pc.keyboard.type_ahead_count > PANEL_TYPE_AHEAD) return "too many keys typed ahead";
    if (s.panels.drive >= DRIVE_COUNT) return "panel drive out of range";
    for (int n = 0; n < SLOT_COUNT; ++n)
        if (std::string problem = impossible_slot(s.slots[n]); !problem.empty())
            return "slot " + std::to_string(n) + ": " + problem;
    return {};
}

} // namespace kelvaron
