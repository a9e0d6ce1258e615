/*
 * Passes a host's calls on to the core's free functions, which work on one shared Machine, and
 * turns their outcomes into results, views and notifications. A run call advances the machine,
 * reads the exit code or the debugger's stop, and then compares the drive motors with what was
 * last reported. Notifications gather in the machine's run state until the host takes them. Calls
 * that read the adapter first let the display carry out its pending requests. Once the machine has
 * ended, scan codes, quit and reset are dropped.
 */
#include "machine/emulator.h"

#include "adapter/picture_inputs.h"
#include "adapter/scan_out.h"
#include "adapter/screen_text.h"
#include "adapter/screenshot.h"
#include "bus/memory.h"
#include "cards/disk/drives.h"
#include "cards/disk/image_check.h"
#include "cards/disk/image_format.h"
#include "display/display.h"
#include "display/screen_copy.h"
#include "machine/clock.h"
#include "machine/events.h"
#include "machine/machine.h"
#include "machine/run_loop.h"
#include "machine/state_notices.h"
#include "panels/panels.h"
#include "pc/keyboard.h"
#include "platform/scan_codes.h"
#include "shell/options.h"
#include "shell/shutdown.h"
#include "shell/startup.h"

namespace kelvaron {
namespace {

// An exit code wins over a debugger stop, since a machine that has quit cannot go on. With
// neither, the default result says that the time asked for has passed.
RunResult result_of(const Machine& m, std::optional<int> code) {
    if (code) return {StopReason::quit, *code};
    if (m.debug.stop.reason != debug::StopReason::none) return {StopReason::breakpoint, 0};
    return {};
}

// The Apple code a pasted character is typed as, or 0 for none.
uint8_t paste_code(unsigned char c) {
    // Letters go in as upper case: 'a' ($61) becomes $41. Bytes of $80 and above, and control
    // characters other than tab and line ends, match no case and give 0.
    if (c >= 'a' && c <= 'z') return static_cast<uint8_t>(c - 0x20);
    if (c == '\n' || c == '\r') return 0x0D;
    if (c == '\t') return 0x09;
    if (c >= 0x20 && c < 0x7F) return c;
    return 0;
}

// "/disks/game.dsk" gives "game.dsk"; a name without a slash comes back whole.
std::string file_name(const std::string& path) {
    const auto slash = path.find_last_of('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// Motor changes since the last look, as notifications.
void report_motors(Machine& m) {
    for (int slot = 0; slot < SLOT_COUNT; ++slot) {
        const DiskState* disk = card_in<DiskState>(m, slot);
        if (!disk) continue;
        for (int drive = 0; drive < DRIVE_COUNT; ++drive) {
            const DiskDrive& d = disk->controller.drives[drive];
            // Both drives share the motor line; the selected one is the one that spins.
            const bool on =
                (d.status & DS_MOTOR_ON) != 0 && disk->controller.selected_drive == drive;
            // A reference to the state last reported, which drives() reads as well. Only the state
            // at the end of a run call is compared, so a motor that went on and off again within
            // one call is not reported.
            bool& shown = m.run.motors[slot][drive];
            if (on == shown) continue;
            shown = on;
            // Put straight into the list with an empty text, for the host to show as it likes.
            m.run.notifications.push_back(
                {on ? Notification::Kind::motor_on : Notification::Kind::motor_off, slot, drive, "",
                 ""});
        }
    }
}

} // namespace

// Members are initialised in the order of their declaration: machine_ takes its pointer from
// owned_, and the debugger then refers to *machine_. In destruction the order is reversed, so the
// debugger goes before the machine.
Emulator::Emulator(Platform& platform, const MachineConfig& config, TimeBase time_base)
    : owned_(std::make_unique<Machine>(platform, config)), machine_(owned_.get()),
      debugger_(std::make_unique<Debugger>(*machine_)),
      shown_picture_(std::make_unique<PictureInputs>()) {
    machine_->run.time_base = time_base;
}

// owned_ stays null, so the caller's machine must outlive this object. Its time base is left as it
// is.
Emulator::Emulator(Machine& machine)
    : machine_(&machine), debugger_(std::make_unique<Debugger>(machine)),
      shown_picture_(std::make_unique<PictureInputs>()) {}

// Defined here because the header only declares Machine and PictureInputs, and a unique_ptr needs
// the complete type to delete what it holds.
Emulator::~Emulator() = default;

std::optional<int> Emulator::start(std::string_view command_tail) {
    return begin_start(*machine_, command_tail);
}

std::optional<int> Emulator::finish_start() {
    return complete_start(*machine_);
}

// Only notes the path; the file is not opened or checked in this call.
void Emulator::start_from_state(const std::string& path) {
    machine_->run.start_state = path;
}

bool Emulator::running() const {
    return machine_->run.phase == RunPhase::running;
}

bool Emulator::ended() const {
    return machine_->run.phase == RunPhase::ended;
}

RunResult Emulator::run_cycles(uint64_t cycles) {
    // The run comes first and the motors after it, so the notifications match the state the host
    // finds on return, even when the run ended in a quit.
    const RunResult result = result_of(*machine_, kelvaron::run_cycles(*machine_, cycles));
    report_motors(*machine_);
    return result;
}

RunResult Emulator::run_milliseconds(uint64_t milliseconds) {
    // Multiplying before dividing keeps the precision, but each call rounds down by itself: 1 ms
    // is 1,020 cycles, so a thousand such calls come 484 cycles short of one call with 1000.
    return run_cycles(milliseconds * APPLE_CYCLES_PER_SECOND / 1000);
}

RunResult Emulator::run_due(int64_t budget_ns) {
    const RunResult result = result_of(*machine_, kelvaron::run_due(*machine_, budget_ns));
    report_motors(*machine_);
    return result;
}

int64_t Emulator::next_due_ns() const {
    return kelvaron::next_due_ns(*machine_);
}

void Emulator::scan_code(uint8_t byte) {
    if (!ended()) keyboard_byte(*machine_, byte);
}

void Emulator::paste(std::string_view text) {
    // Codes join the end of the queue, behind what still waits from an earlier paste; "Hi" and a
    // line end add $48, $49, $0D. Characters without a code are skipped.
    for (const char c : text)
        if (const uint8_t code = paste_code(static_cast<unsigned char>(c)); code != 0)
            machine_->run.paste.push_back(code);
}

std::optional<KeyChord> Emulator::keys_for_code(uint8_t code) const {
    // Caps Lock is taken as it stands and is never part of the chord, so the answer holds only
    // until the user changes it.
    const uint8_t caps = machine_->pc.keyboard.keyboard_state & KS_CAPS;
    // Bit 0 stands for Shift and bit 1 for Ctrl. Counting up tries no modifier first, then Shift,
    // Ctrl and both, so a code that several chords type gets the plainest one.
    for (unsigned modifiers = 0; modifiers < 4; ++modifiers) {
        for (int k = 0; k < 128; ++k) {
            const uint8_t state = static_cast<uint8_t>(caps | modifiers);
            if (key_translation_table[k][key_variant(state, letter_key_mask[k])] != code) continue;
            KeyChord chord;
            // For modifiers 3 the list is Ctrl, then left Shift.
            if (modifiers & 2) chord.modifiers.push_back(SC_CTRL);
            if (modifiers & 1) chord.modifiers.push_back(SC_LEFT_SHIFT);
            chord.key = static_cast<uint8_t>(k);
            return chord;
        }
    }
    return std::nullopt;
}

void Emulator::quit() {
    if (!ended()) raise_quit_event(*machine_, SC_KP_STAR);
}

void Emulator::reset() {
    if (!ended()) raise_reset_event(*machine_, SC_SCROLL_LOCK);
}

void Emulator::set_paced(bool paced) {
    RunState& run = machine_->run;
    // Compared before the new value is stored; setting the pace it already has gives no
    // notification.
    const bool changed = run.paced != paced;
    run.paced = paced;
    if (!changed) return;
    notify(*machine_, {Notification::Kind::speed_changed, -1, -1, "",
                       paced ? "Speed: paced" : "Speed: unpaced"});
}

bool Emulator::paced() const {
    return machine_->run.paced;
}

void Emulator::set_speed(double multiple) {
    machine_->run.speed = multiple;
    // Reset after the new speed is stored, so that the pacer carries nothing over from the old
    // one.
    machine_->run.pacer.reset();
}

std::string Emulator::image_problem(const std::string& path) {
    return kelvaron::image_problem(path);
}

bool Emulator::is_image_name(const std::string& name) {
    // Judges by the name alone; the file need not exist. image_problem is the check of the file.
    return image_type_for_name(name) != ImageType::unknown;
}

InsertResult Emulator::insert_disk(int slot, int drive, const std::string& path) {
    Machine& m = *machine_;
    // Each refusal goes through here, so the notification and the returned message carry the same
    // text.
    const auto refuse = [&](const std::string& why) {
        const std::string text =
            "Cannot put " + path + " into " + drive_words(slot, drive) + ": " + why;
        notify(m, {Notification::Kind::image_refused, slot, drive, path, text});
        return InsertResult{false, text};
    };
    // The range is tested before the slot is looked up; a bad slot and a slot without a Disk II
    // both end as a null pointer and the same refusal.
    DiskState* disk = slot >= 0 && slot < SLOT_COUNT ? card_in<DiskState>(m, slot) : nullptr;
    if (!disk || drive < 0 || drive >= DRIVE_COUNT) return refuse("there is no such drive");
    // Must come before change_image, so that an image failing this check leaves the present disk
    // in its drive.
    if (const std::string problem = kelvaron::image_problem(path); !problem.empty())
        return refuse(problem);
    change_image(m, *disk, drive, path);
    // Only an initialised card shows by its disk-present bit whether the image was opened. Before
    // that the bit proves nothing, and the insertion counts as done.
    if (disk->initialised && (disk->controller.drives[drive].status & DS_DISK_PRESENT) == 0)
        return refuse("the file cannot be opened");
    const std::string text = drive_words(slot, drive) + ": " + file_name(path);
    notify(m, {Notification::Kind::image_inserted, slot, drive, path, text});
    return {true, text};
}

void Emulator::eject_disk(int slot, int drive) {
    DiskState* disk =
        slot >= 0 && slot < SLOT_COUNT ? card_in<DiskState>(*machine_, slot) : nullptr;
    if (!disk || drive < 0 || drive >= DRIVE_COUNT) return;
    // An empty path means no new disk. Unlike an insertion, this adds no notification here.
    change_image(*machine_, *disk, drive, "");
}

std::vector<DriveView> Emulator::drives() const {
    std::vector<DriveView> views;
    for (int slot = 0; slot < SLOT_COUNT; ++slot) {
        const DiskState* disk = card_in<DiskState>(*machine_, slot);
        if (!disk) continue;
        for (int drive = 0; drive < DRIVE_COUNT; ++drive) {
            const DiskDrive& d = disk->controller.drives[drive];
            // Empty drives are listed too. The motor state is the one last reported, so a view
            // agrees with the notifications instead of running ahead of them.
            DriveView view{slot, drive, "", false, machine_->run.motors[slot][drive]};
            // Name and write protection are read only with a disk present; otherwise the view
            // keeps its empty name.
            if ((d.status & DS_DISK_PRESENT) != 0) {
                view.image = std::string(d.image_name.data());
                view.write_protected = (d.status & DS_WRITE_PROTECTED) != 0;
            }
            views.push_back(view);
        }
    }
    return views;
}

void Emulator::set_disk_slow(bool slow) {
    // The pointer may be null, and then the call does nothing.
    if (machine_->bus.disk_timing) machine_->bus.disk_timing->disk_speed_slow = slow ? 1 : 0;
}

bool Emulator::save_state(const std::string& path) {
    // Neither the wait at the banner nor an ended machine has a running Apple to save. The refusal
    // is notified here, so a host need not report the false result itself.
    if (!running()) {
        notify(*machine_, {Notification::Kind::state_refused, -1, -1, path,
                           "Save states wait until the Apple runs."});
        return false;
    }
    return save_state_and_notify(*machine_, path);
}

bool Emulator::load_state(const std::string& path) {
    if (!running()) {
        notify(*machine_, {Notification::Kind::state_refused, -1, -1, path,
                           "Save states wait until the Apple runs."});
        return false;
    }
    return load_state_and_notify(*machine_, path);
}

std::string Emulator::shown_text() const {
    // Without this the adapter could still hold an older screen. The method is const, yet it
    // changes the machine, because const covers the pointer and not what it points to.
    service_display_requests(*machine_);
    return screen_text(machine_->adapter);
}

std::string Emulator::copy_text() const {
    return shown_apple_text(*machine_);
}

void Emulator::scan_out(Frame& frame, uint64_t time_ms) const {
    service_display_requests(*machine_);
    kelvaron::scan_out(machine_->adapter, time_ms, frame);
}

bool Emulator::scan_out_if_changed(Frame& frame, uint64_t time_ms) {
    service_display_requests(*machine_);
    // Asked after the pending requests are carried out, so that their effect counts as a change.
    // On false, frame is not touched.
    if (!shown_picture_->changed(machine_->adapter, time_ms)) return false;
    kelvaron::scan_out(machine_->adapter, time_ms, frame);
    return true;
}

bool Emulator::write_screenshot(const Frame& frame, const std::string& path) {
    const bool written = write_frame_png(frame, path);
    notify(
        *machine_,
        {written ? Notification::Kind::screenshot_written : Notification::Kind::screenshot_refused,
         -1, -1, path,
         written ? "Screenshot written to " + path : "Cannot write the screenshot " + path});
    return written;
}

bool Emulator::write_png(const Frame& frame, const std::string& path) {
    return write_frame_png(frame, path);
}

bool Emulator::panel_open() const {
    return kelvaron::panel_open(*machine_);
}

std::vector<uint8_t> Emulator::memory() const {
    const uint8_t* image = machine_->bus.memory_image;
    // Before there is a memory image the answer is zeros of the full size, so a caller can index
    // it either way.
    if (!image) return std::vector<uint8_t>(MEMORY_IMAGE_SIZE);
    return {image, image + MEMORY_IMAGE_SIZE};
}

std::vector<uint8_t> Emulator::adapter_dump() const {
    service_display_requests(*machine_);
    return machine_->adapter.dump(machine_->settings.has_display_flag(DF_EGA));
}

uint64_t Emulator::serial_bytes_sent() const {
    const SerialCardState* card = serial_card_state(*machine_);
    // 0 can mean no card or a card that has sent nothing; has_serial_card tells them apart.
    return card ? card->uart.bytes_sent : 0;
}

bool Emulator::has_serial_card() const {
    return serial_card_state(*machine_) != nullptr;
}

uint64_t Emulator::emulated_cycles() const {
    return machine_->cpu.emulated_cycles;
}

uint64_t Emulator::virtual_cycles() const {
    return virtual_now(*machine_);
}

std::vector<Notification> Emulator::take_notifications() {
    std::vector<Notification> taken;
    // The swap hands over the whole list and leaves an empty one behind, so no notification is
    // delivered twice.
    taken.swap(machine_->run.notifications);
    return taken;
}

std::string Emulator::command_tail(const std::vector<std::string>& arguments) {
    return command_tail_from_arguments(arguments);
}

int Emulator::shutdown(int exit_code) {
    Machine& m = *machine_;
    const int code = kelvaron::shutdown(m, exit_code);
    // A machine that has already ended keeps the exit code it recorded; only a first ending stores
    // one. The caller gets the code of this shutdown in both cases.
    if (m.run.phase != RunPhase::ended) {
        m.run.phase = RunPhase::ended;
        m.run.exit_code = code;
    }
    return code;
}

} // namespace kelvaron
