/*
 * Turns a SavedMachine into the tagged sections of a state file and back, and then judges whether
 * the values read could belong to a machine that really ran. One list of fields serves both
 * directions: each template takes a StateWriter or a StateReader as io, so the order of its calls
 * is the layout on disk. write_sections and read_sections run that list, while impossible_values
 * is a separate step over the decoded struct. It returns the first contradiction as a short phrase
 * and changes nothing, so a caller can refuse a state before the machine is touched.
 */
#include "machine/state_sections.h"

#include "bus/bus_state.h"
#include "cards/disk/image_format.h"
#include "cards/language/language_card.h"
#include "cards/language/language_card_state.h"
#include "cards/serial/serial_card_state.h"
#include "cpu/opcode_cycles.h"
#include "machine/clock.h"
#include "machine/field_count.h"
#include "pc/timer.h"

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
// Of these members only current_expansion_slot has a field in the BUS section, so a changed count
// here asks whether the new member can be rebuilt or must be stored.
static_assert(field_count<Bus>() == 11, "a bus member is not in the state");
static_assert(field_count<DisplayState>() == 5, "a display member is not in the state");
static_assert(field_count<AdapterRegisters>() == 13, "an adapter register is not in the state");
static_assert(field_count<PcState>() == 3, "a host device is not in the state");
static_assert(field_count<KeyboardState>() == 4, "a keyboard member is not in the state");
static_assert(field_count<TimerState>() == 5, "a timer member is not in the state");
// An array counts as one member: the 14 here become 15 numbers in joystick(), because
// paddle_countdown is written as two elements.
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

// number() writes as many bytes as the member's type has, so widening a member or swapping two
// lines changes the format just as adding a field does.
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
    // The second argument is the highest enumerator the reader accepts. An enumerator added after
    // it must take its place here, or states that hold the new value are refused on loading.
    io.choice(c.resume, Resume::next_uncharged);
    io.number(c.fetched_opcode);
    io.flag(c.stop_at_self_loop);
    io.flag(c.self_loop_reached);
}

template <class Io> void settings(Io& io, Settings& s) {
    // These are plain numbers to the reader, which accepts whatever bits fit; impossible_settings
    // checks their ranges and how they agree with one another.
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
    // The whole array goes out whatever type_ahead_count says. The section's length therefore
    // stays fixed, which the reader's length check relies on.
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

// The two blocks have fixed sizes and carry no length of their own. After a read the spans point
// into the file's bytes, so those bytes must outlive every use of the SavedMachine.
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

// disk() calls drive() ahead of its definition. Lookup by argument type searches kelvaron but not
// the unnamed namespace inside it, so without this declaration the call would not be found when
// the template is instantiated.
template <class Io> void drive(Io& io, SavedDrive& saved);

template <class Io> void disk(Io& io, SavedDisk& s) {
    // The order here differs from that of the struct's members, which is harmless: only the order
    // of these calls decides the layout.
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
    // These three come from SavedDrive, not from the drive's own record, and stand in for the file
    // handle, which means nothing in another run. reopen_image compares size and CRC with the
    // image on disk before it accepts it. With no image open, prepare_drives_for_saving leaves
    // both as they were.
    io.flag(saved.image_open);
    io.number(saved.image_size);
    io.number(saved.image_crc);
    // The full buffer is stored even for an empty drive or a short track, so a Disk II section has
    // the same length whatever the drives hold.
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
    // On reading, this call fills s.card before the switch looks at it, so the type must stay the
    // first field. A number above disk_ii matches no case and no card fields are read; the reader
    // has noted the impossible value by then and reports it when the section ends.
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
    // Only the part of the run state that is measured in emulated time is kept. Host times such as
    // next_tick_ns have no field, as they would mean nothing after a restore.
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
        // The slot number becomes the tag's fourth character, so slot 6 is stored as "SLT6". One
        // character holds one digit, which works only while slot numbers stay below 10.
        const SectionTag tag{'S', 'L', 'T', static_cast<char>('0' + n), '\0'};
        // A slot's section is written even when the slot is empty; it then holds just the card
        // type.
        io.section(tag, [&] { slot(io, s.slots[n]); });
    }
}

// Names are later read as C strings, for example when reopen_image builds a std::string from
// data(). Without a zero inside the array such a read would run past its end.
template <std::size_t N> bool terminated(const std::array<char, N>& text) {
    return std::find(text.begin(), text.end(), '\0') != text.end();
}

// Each switch of the video mode has exactly one of its two bits set.
bool consistent_video_mode(uint8_t mode) {
    // The low four bits must be the complement of the high four. For 0xA5 the halves 5 and A give
    // F, which passes; for 0x11 they give 0, a switch with both bits set and others with none, so
    // it is refused.
    return ((mode & 0x0F) ^ (mode >> 4)) == 0x0F;
}

// Each KNOWN_ mask lists the bits a saved byte may carry. A flag newly defined elsewhere has to be
// added to its mask too, or states saved with it set will not load.
constexpr uint8_t KNOWN_EVENTS = EV_QUIT | EV_RESET | EV_PANEL;
constexpr uint8_t KNOWN_START_OPTIONS =
    OPT_DISK_OR_JOY | OPT_AT_KEYBOARD | OPT_FORCE_CGA | OPT_MUTE;
constexpr uint8_t KNOWN_DISPLAY_FLAGS =
    DF_EGA | DF_ENHANCED | DF_HOOKS_INSTALLED | DF_VIDEO_SET | DF_CONSOLE_KEYS;
// What the start-up has set by the time a state can be saved.
constexpr uint8_t STARTED_DISPLAY_FLAGS = DF_HOOKS_INSTALLED | DF_VIDEO_SET;
constexpr uint8_t KNOWN_KEYBOARD_STATE =
    KS_SHIFT | KS_CTRL | KS_ALT | KS_DUAL_PAGE | KS_KEYPAD_JOYSTICK | KS_CAPS;
constexpr uint8_t KNOWN_JOYSTICK_FLAGS =
    JF_BUTTON0 | JF_BUTTON1 | JF_DIGITAL | JF_SPRING | JF_KEEP_AXIS | JF_RECENTER;
constexpr uint8_t KNOWN_DRIVE_STATUS = DS_13_SECTOR | DS_WRITE_PROTECTED | DS_DISK_PRESENT |
                                       DS_MOTOR_ON | DS_WRITE_MODE | DS_TRACK_MODIFIED |
                                       DS_TRACK_LOADED;
// The EGA palette registers hold six colour bits.
constexpr uint8_t PALETTE_VALUE_LIMIT = 0x3F;
// What the BIOS writes to the CGA mode control port for modes 00h, 03h and 04h.
constexpr std::array<uint8_t, 3> BIOS_CGA_MODE_BYTES{0x2C, 0x29, 0x2A};

// True when value has no bit outside known. With known 0x07, the value 0x05 passes, while 0x09
// leaves 0x08 and fails. Zero passes for any mask.
bool only(uint8_t value, uint8_t known) {
    return (value & ~known) == 0;
}

std::string impossible_processor(const ProcessorState& c, const EventState& e) {
    // Pending events travel in the EVNT section as pending_events; the status byte itself has to
    // be stored with its event bit clear.
    if (c.internal_status & ST_EVENT_PENDING) return "processor status with the event bit set";
    if (!only(e.pending_events, KNOWN_EVENTS)) return "unknown pending event";
    return {};
}

std::string impossible_settings(const Settings& s, AdapterChoice adapter) {
    if (!only(s.start_options, KNOWN_START_OPTIONS)) return "unknown start options";
    if (s.cpu_class != CPU_CLASS_8088 && s.cpu_class != CPU_CLASS_AT)
        return "unknown processor class";
    // The dependence runs one way: an enabled joystick needs the start option, but the option may
    // be set while the joystick is off.
    if (s.joystick_enabled > 1 || (s.joystick_enabled && !(s.start_options & OPT_DISK_OR_JOY)))
        return "joystick setting out of range";
    // Here both directions count: with OPT_FORCE_CGA the setting must be 0, without it exactly 1.
    if (s.ega_detection_enabled != ((s.start_options & OPT_FORCE_CGA) ? 0 : 1))
        return "EGA detection setting against the start options";
    if (!terminated(s.command_line_echo)) return "command line echo without an end";
    if (!only(s.display_flags, KNOWN_DISPLAY_FLAGS)) return "unknown display flags";
    if ((s.display_flags & STARTED_DISPLAY_FLAGS) != STARTED_DISPLAY_FLAGS)
        return "display flags of a machine that has not started";
    // The start-up takes the EGA path exactly when the adapter answers as one and option C
    // has not turned detection off; only the enhanced display answers with switch setting 9.
    const bool ega = adapter != AdapterChoice::cga && s.ega_detection_enabled;
    // With detection on, AdapterChoice::ega needs both DF_EGA and DF_ENHANCED, any other choice
    // but cga needs DF_EGA alone, and cga needs neither. With detection off, neither flag may be
    // set on any adapter.
    if (s.has_display_flag(DF_EGA) != ega ||
        s.has_display_flag(DF_ENHANCED) != (ega && adapter == AdapterChoice::ega))
        return "display flags against the adapter";
    return {};
}

std::string impossible_display(const Settings& s, const DisplayState& d) {
    if (!consistent_video_mode(d.video_mode)) return "inconsistent video mode";
    // The base follows the display path taken, not the adapter fitted: an EGA started with
    // OPT_FORCE_CGA has DF_EGA clear and must therefore hold CGA_MEMORY.
    if (d.adapter_base != (s.has_display_flag(DF_EGA) ? EGA_MEMORY : CGA_MEMORY))
        return "adapter memory base against the display path";
    if (d.dual_page > 1 || d.dual_page_applied > 1) return "dual page out of range";
    return {};
}

std::string impossible_adapter(const AdapterRegisters& r, AdapterChoice adapter) {
    const bool ega = adapter != AdapterChoice::cga;
    // Mode 0Dh is accepted only when the adapter is not a CGA; the other three are accepted on
    // every adapter.
    if (r.mode != 0x00 && r.mode != 0x03 && r.mode != 0x04 && !(r.mode == 0x0D && ega))
        return "unknown adapter mode";
    if (std::any_of(r.palette.begin(), r.palette.end(),
                    [](uint8_t value) { return value > PALETTE_VALUE_LIMIT; }))
        return "palette register out of range";
    if (std::find(BIOS_CGA_MODE_BYTES.begin(), BIOS_CGA_MODE_BYTES.end(), r.bios_cga_mode_byte) ==
        BIOS_CGA_MODE_BYTES.end())
        return "unknown BIOS CGA mode byte";
    // A CGA has one plane, always selected.
    if (r.map_mask > 0x0F || r.read_map > 3 || (!ega && (r.map_mask != 1 || r.read_map != 0)))
        return "plane selection out of range";
    if (r.cursor_row >= TEXT_ROWS || r.cursor_column >= 80) return "cursor off the screen";
    return {};
}

std::string impossible_pc(const PcState& pc) {
    const KeyboardState& k = pc.keyboard;
    if (!only(k.keyboard_state, KNOWN_KEYBOARD_STATE)) return "unknown keyboard state";
    // A count equal to PANEL_TYPE_AHEAD is a full buffer and still allowed.
    if (k.type_ahead_count > PANEL_TYPE_AHEAD) return "too many keys typed ahead";
    // Keys wait only while a panel holds them back.
    if (k.type_ahead_count != 0 && !k.panel_type_ahead) return "keys typed ahead with no panel";
    const TimerState& t = pc.timer;
    if (t.tick_accumulator > TICK_ACCUMULATOR_START) return "tick accumulator out of range";
    // The order inside the condition matters: an index above 3 ends the test before it is used to
    // look into SPINNER_CHARACTERS. The cell is either blank or shows the very character the index
    // points at, so the two cannot drift apart.
    if (t.spinner_index > 3 || t.spinner_countdown > SPINNER_PERIOD ||
        (t.spinner_cell != ' ' && t.spinner_cell != SPINNER_CHARACTERS[t.spinner_index]))
        return "spinner out of range";
    if (!only(pc.joystick.joy_flags, KNOWN_JOYSTICK_FLAGS)) return "unknown joystick flags";
    return {};
}

std::string impossible_panels(const PanelState& p) {
    if (p.drive >= DRIVE_COUNT) return "panel drive out of range";
    if (!only(p.saved_keyboard_state, KNOWN_KEYBOARD_STATE)) return "unknown saved keyboard state";
    return {};
}

// The layout every drive's record holds: its fields agree with one another, open or not.
std::string impossible_layout(const DiskDrive& d) {
    // The 13-sector flag decides the sector count in every format, but track length and bytes only
    // for sector images. A nibble image with the flag clear must have SECTORS_16 together with
    // NIBBLE_TRACK_BYTES for both sizes.
    const bool thirteen = (d.status & DS_13_SECTOR) != 0;
    const uint16_t length = d.image_format == FORMAT_NIBBLES ? NIBBLE_TRACK_BYTES
                            : thirteen                       ? TRACK_LENGTH_13
                                                             : TRACK_LENGTH_16;
    const uint16_t bytes = d.image_format == FORMAT_NIBBLES ? NIBBLE_TRACK_BYTES
                           : thirteen                       ? TRACK_BYTES_13
                                                            : TRACK_BYTES_16;
    if (d.sectors_per_track != (thirteen ? SECTORS_13 : SECTORS_16))
        return "sectors per track against the 13-sector flag";
    if (d.track_length != length || d.track_bytes != bytes)
        return "track size against the image format";
    return {};
}

// What an open image's type, given by its name, allows of the drive's layout; setting is the
// drive's type setting, which opened a headerless image of no fixed format.
std::string layout_against_type(const DiskDrive& d, uint8_t setting) {
    // Reads the name as a C string, so impossible_drive must have found its terminating zero
    // first.
    const ImageType type = image_type_for_name(d.image_name.data());
    const bool thirteen = (d.status & DS_13_SECTOR) != 0;
    // Only the name ".d13" makes a 13-sector image.
    if (thirteen != (type == ImageType::thirteen_sector))
        return thirteen ? "a 13-sector layout for an image of 16 sectors"
                        : "a 16-sector layout for a 13-sector image";
    // The cases fall into three groups: types whose format comes from the drive's setting, types
    // whose name fixes the format, and 2IMG, whose header decides. The sector flag has been tested
    // above for all of them, so even a 2IMG image with the 13-sector flag is refused.
    switch (type) {
    case ImageType::unknown:
    case ImageType::dsk:
    case ImageType::thirteen_sector:
        if (d.image_format != setting) return "an image format other than the drive's setting";
        break;
    case ImageType::dos_order:
    case ImageType::prodos_order:
        if (d.image_format != FORMAT_SECTORS) return "a nibble layout for a sector image";
        break;
    case ImageType::nibbles:
        if (d.image_format != FORMAT_NIBBLES) return "a sector layout for a nibble image";
        break;
    // Its header gives the format again when it opens.
    case ImageType::two_img: break;
    // reopen_image takes its read-only request from DS_WRITE_PROTECTED. If the bit could be clear
    // here, a WOZ image would be asked for as writable.
    case ImageType::woz:
        if (d.image_format != FORMAT_NIBBLES || !(d.status & DS_WRITE_PROTECTED))
            return "a writable or sector layout for a WOZ image";
        break;
    }
    return {};
}

// The checks build on one another: the name's end is proved before the name is read as a string,
// and the track length before the nibble position is measured against it. The number given is the
// one shown to the user, counted from 1.
std::string impossible_drive(const SavedDrive& saved, uint8_t setting, int number) {
    const DiskDrive& d = saved.drive;
    const std::string drive = "drive " + std::to_string(number) + ": ";
    if (d.image_format > FORMAT_NIBBLES) return drive + "unknown image format";
    if (!terminated(d.image_name)) return drive + "image name without an end";
    if (!only(d.status, KNOWN_DRIVE_STATUS)) return drive + "unknown status bits";
    if (d.last_phase > 3 || d.head_position > HALF_TRACK_LIMIT) return drive + "head off the disk";
    if (std::string problem = impossible_layout(d); !problem.empty()) return drive + problem;
    // impossible_layout has just tied track_length to one of the fixed lengths. Tested before
    // that, a stored length of 65535 would let almost any position through.
    if (d.nibble_position >= d.track_length) return drive + "nibble position beyond the track";
    // Handle and status bit go together, as in leave_empty, which clears both. An open image
    // without DS_DISK_PRESENT is refused, and so is the bit without an open image.
    if (saved.image_open != ((d.status & DS_DISK_PRESENT) != 0))
        return drive + "disk present without an image, or the other way round";
    // A modified track is written back before its image closes.
    if (!saved.image_open && (d.status & DS_TRACK_MODIFIED))
        return drive + "a modified track without an image";
    if (saved.image_open)
        if (std::string problem = layout_against_type(d, setting); !problem.empty())
            return drive + problem;
    return {};
}

std::string impossible_disk(const SavedDisk& disk) {
    const DiskTiming& t = disk.timing;
    if (t.disk_speed_slow > 1 || t.disk_nibble_due > 1) return "disk speed flags out of range";
    // The count starts again from the cycles of one instruction past a nibble time.
    if (t.disk_cycle_accumulator < 0 ||
        t.disk_cycle_accumulator >= NIBBLE_PERIOD_CYCLES + MAX_OPCODE_CYCLES)
        return "disk cycle count out of range";
    if (disk.selected_drive >= DRIVE_COUNT) return "selected drive out of range";
    // Checked before the drives, because layout_against_type compares a drive's format with its
    // setting and so needs the setting itself to be in range.
    if (disk.image_format_setting[0] > FORMAT_NIBBLES ||
        disk.image_format_setting[1] > FORMAT_NIBBLES)
        return "unknown image format setting";
    if (!terminated(disk.image_name_buffer)) return "name buffer without an end";
    // Each drive is judged with the setting of the same index; drive 0 is reported as "drive 1".
    // The first problem ends the search.
    for (int drive = 0; drive < DRIVE_COUNT; ++drive)
        if (std::string problem =
                impossible_drive(disk.drives[drive], disk.image_format_setting[drive], drive + 1);
            !problem.empty())
            return problem;
    return {};
}

std::string impossible_language_card(const LanguageCardSwitches& lc) {
    if (lc.last_switch > 0x0F || (lc.write_bank != 1 && lc.write_bank != 2) ||
        lc.write_set > LC_SET_B)
        return "Language Card switches out of range";
    // Writing is on only after two odd switches, the last of which chose the bank and set;
    // RAM is shown only by a switch that reads it (at power-on switch 0 shows the ROM).
    const bool bank_of_last = lc.write_bank == ((lc.last_switch & 0x08) ? 1 : 2) &&
                              lc.write_set == ((lc.last_switch & 0x04) ? LC_SET_B : LC_SET_A);
    // With last_switch 0x0B, bit 0 is set, bit 3 gives bank 1 and the clear bit 2 gives LC_SET_A,
    // so writing may be on only with those two. With 0x0A writing cannot be on at all. While
    // writing is off, bank and set may differ from the last switch.
    if (lc.write_enabled && (!(lc.last_switch & 1) || !bank_of_last))
        return "Language Card writing against its last switch";
    if (lc.ram_mapped && !lc_switch_reads_ram(lc.last_switch))
        return "Language Card RAM shown against its last switch";
    return {};
}

// Checks only the part that belongs to the card in the slot. The other cards' members were never
// read from the file and keep their defaults, some of which would not pass: a serial modem_mask of
// 0, for instance.
std::string impossible_slot(const SavedSlot& s, int slot) {
    switch (s.card) {
    case Card::empty: return {};
    case Card::language_card: return impossible_language_card(s.language_card.switches);
    case Card::super_serial_card:
        // The card puts its own expansion ROM in place when it starts.
        if (s.serial.expansion_rom_slot != slot && s.serial.expansion_rom_slot != NO_SLOT)
            return "serial expansion ROM slot out of range";
        if (s.serial.modem_mask != MSR_DCD) return "serial modem status mask";
        return {};
    case Card::disk_ii: return impossible_disk(s.disk);
    }
    // Reached only with a card value outside the enumeration, which the reader has already marked
    // as impossible.
    return {};
}

} // namespace

// saved is not const because the same field list also serves the reader; the writer takes its
// fields by const reference and leaves them alone. The caller still has to call finish() to get
// the complete file.
void write_sections(StateWriter& writer, SavedMachine& saved) {
    sections(writer, saved);
}

// finish() comes last, since only then has every expected section been entered and any other one
// counts as unread. When an exception leaves this function, saved may be partly filled and must be
// dropped. The values that do arrive have yet to pass impossible_values.
void read_sections(StateReader& reader, SavedMachine& saved) {
    sections(reader, saved);
    reader.finish();
}

std::string impossible_values(const SavedMachine& s, AdapterChoice adapter) {
    const uint64_t ticks = s.timer_clock.ticks_fired;
    const uint64_t cycles = s.cpu.emulated_cycles;
    // The order of the tests below matters. The tick limit comes before any call of
    // timer_tick_cycle, and the comparison with UINT64_MAX - idle comes before the sum: cycles of
    // UINT64_MAX with idle 1 would otherwise wrap to 0. After that, with 5 ticks fired, the sum
    // must have reached the cycle of tick 5 but not that of tick 6.
    const uint64_t idle = s.timer_clock.idle_cycles;
    // The virtual clock stands between the last tick fired and the next.
    if (ticks > MAX_TIMER_TICKS || cycles > UINT64_MAX - idle ||
        timer_tick_cycle(ticks) > cycles + idle || timer_tick_cycle(ticks + 1) <= cycles + idle)
        return "timer clock out of step with the processor's";
    // NO_SLOT itself is accepted and means that no slot is current.
    if (s.current_expansion_slot > NO_SLOT) return "expansion slot out of range";
    // All six checks run while the list is built, before the loop looks at the first result. None
    // of them may therefore rely on an earlier one having passed; each has to guard its own array
    // accesses. The list's order decides which problem is reported when there are several.
    for (const std::string& problem :
         {impossible_processor(s.cpu, s.events), impossible_settings(s.settings, adapter),
          impossible_display(s.settings, s.display), impossible_adapter(s.adapter, adapter),
          impossible_pc(s.pc), impossible_panels(s.panels)})
        if (!problem.empty()) return problem;
    // The prefixes add up, so a fault in a drive reads like "slot 6: drive 1: head off the disk".
    for (int n = 0; n < SLOT_COUNT; ++n)
        if (std::string problem = impossible_slot(s.slots[n], n); !problem.empty())
            return "slot " + std::to_string(n) + ": " + problem;
    return {};
}

} // namespace kelvaron
