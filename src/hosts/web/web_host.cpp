// The page's host: the machine behind the C functions that web/kelvaron-page.js calls (their
// contract is written at the top of that script). The page drives it one slice per animation
// frame on its own thread; nothing here waits. A string returned stays valid until the next
// call of the same function.
#include "hosts/web/web_platform.h"
#include "machine/emulator.h"

#include <emscripten.h>
#include <memory>
#include <string>

namespace {

using namespace kelvaron;

// The page's two drives are slot 6's, as in the default configuration.
constexpr int NOT_ENDED = -1;
// Bits of the value kv_disk_flags returns, so a write-protected disk in a spinning drive gives 3.
constexpr int WRITE_PROTECTED = 1;
constexpr int MOTOR_ON = 2;

// Declaration order matters: the emulator is built on a reference to platform, and members are
// destroyed in reverse order, so the emulator goes first. It stays null until kv_start, while
// platform can be used before that.
struct Host {
    WebPlatform platform;
    std::unique_ptr<Emulator> emulator;
    int exit_code = NOT_ENDED;
    Frame frame;
    // The picture as the canvas takes it: R, G, B, A bytes, each pixel one little-endian word.
    std::vector<uint32_t> rgba = std::vector<uint32_t>(Frame::WIDTH * Frame::HEIGHT);
    // Whether the last kv_frame call altered any pixel of rgba.
    bool frame_changed = false;
};

Host& host() {
    static Host h;
    return h;
}

// Holds only after kv_start has built the machine; there is no check for null here.
Emulator& emulator() {
    return *host().emulator;
}

// Only a quit stores a code. After a span that ran out or a breakpoint stop, exit_code is still
// NOT_ENDED, which tells the page to go on.
int run_result(const RunResult& result) {
    if (result.reason == StopReason::quit) host().exit_code = result.exit_code;
    return host().exit_code;
}

// The pointer returned points into slot, which must therefore outlive the call. Callers pass a
// static string of their own, so one function's answer does not overwrite another's.
const char* kept(std::string& slot, std::string text) {
    slot = std::move(text);
    return slot.c_str();
}

// A drive that is not found gives a default view: no image and both flags false.
DriveView drive_view(int drive) {
    for (const DriveView& view : emulator().drives())
        if (view.slot == MAIN_DISK_SLOT && view.drive == drive) return view;
    return {};
}

const char* kind_name(Notification::Kind kind) {
    switch (kind) {
    case Notification::Kind::state_saved: return "state_saved";
    case Notification::Kind::state_loaded: return "state_loaded";
    case Notification::Kind::state_refused: return "state_refused";
    case Notification::Kind::image_inserted: return "image_inserted";
    case Notification::Kind::image_refused: return "image_refused";
    case Notification::Kind::motor_on: return "motor_on";
    case Notification::Kind::motor_off: return "motor_off";
    case Notification::Kind::speed_changed: return "speed_changed";
    case Notification::Kind::screenshot_written: return "screenshot_written";
    case Notification::Kind::screenshot_refused: return "screenshot_refused";
    case Notification::Kind::message: return "message";
    }
    return "message";
}

} // namespace

extern "C" {

EMSCRIPTEN_KEEPALIVE int kv_start(const char* letters, int virtual_time, const char* disk1,
                                  const char* disk2) {
    Host& h = host();
    // A second call builds no second machine and ignores its arguments; it answers with the
    // present exit code.
    if (h.emulator) return h.exit_code;
    MachineConfig config;
    config.disk_images = {disk1, disk2};
    h.emulator = std::make_unique<Emulator>(
        h.platform, config, virtual_time ? TimeBase::virtual_time : TimeBase::real_time);
    // A code here means the run is over already. With virtual time the banner's wait is also
    // passed at once, and that can end the machine too; in real time the wait is left to the run
    // calls.
    std::optional<int> code = h.emulator->start(Emulator::command_tail({letters}));
    if (!code && virtual_time) code = h.emulator->finish_start();
    if (code) h.exit_code = *code;
    return h.exit_code;
}

// The budget comes in milliseconds and goes on in nanoseconds: 12.5 becomes 12,500,000. Once a
// code is stored, the machine is not run again.
EMSCRIPTEN_KEEPALIVE int kv_run(double budget_ms) {
    if (host().exit_code != NOT_ENDED) return host().exit_code;
    return run_result(emulator().run_due(static_cast<int64_t>(budget_ms * 1e6)));
}

EMSCRIPTEN_KEEPALIVE int kv_run_ms(double ms) {
    if (host().exit_code != NOT_ENDED) return host().exit_code;
    // The fraction is cut off, so 16.7 runs 16 milliseconds.
    return run_result(emulator().run_milliseconds(static_cast<uint64_t>(ms)));
}

EMSCRIPTEN_KEEPALIVE void kv_key(int byte) {
    emulator().scan_code(static_cast<uint8_t>(byte));
}

EMSCRIPTEN_KEEPALIVE void kv_paste(const char* text) {
    emulator().paste(text);
}

EMSCRIPTEN_KEEPALIVE void kv_joystick(int x, int y, int buttons) {
    // Goes to the platform and not to the emulator, so it works before kv_start. Bit 0 of buttons
    // is the first button and bit 1 the second; 3 means both are down.
    host().platform.set_gamepad({controller_axis_reading(x), controller_axis_reading(y),
                                 (buttons & 1) != 0, (buttons & 2) != 0});
}

EMSCRIPTEN_KEEPALIVE void kv_reset() {
    emulator().reset();
}

EMSCRIPTEN_KEEPALIVE void kv_quit() {
    emulator().quit();
}

EMSCRIPTEN_KEEPALIVE void kv_set_paced(int paced) {
    emulator().set_paced(paced != 0);
}

EMSCRIPTEN_KEEPALIVE int kv_paced() {
    return emulator().paced() ? 1 : 0;
}

EMSCRIPTEN_KEEPALIVE int kv_insert_disk(int drive, const char* path) {
    // Drives count from 0. The reason for a refusal comes through kv_notifications.
    return emulator().insert_disk(MAIN_DISK_SLOT, drive, path).ok ? 1 : 0;
}

EMSCRIPTEN_KEEPALIVE const char* kv_disk_image(int drive) {
    // One string for each drive, so asking about drive 1 leaves the pointer for drive 0 good. The
    // mask keeps the index inside the array whatever number is passed.
    static std::string image[2];
    return kept(image[drive & 1], drive_view(drive).image);
}

EMSCRIPTEN_KEEPALIVE int kv_disk_flags(int drive) {
    const DriveView view = drive_view(drive);
    return (view.write_protected ? WRITE_PROTECTED : 0) | (view.motor_on ? MOTOR_ON : 0);
}

EMSCRIPTEN_KEEPALIVE int kv_save_state(const char* path) {
    return emulator().save_state(path) ? 1 : 0;
}

EMSCRIPTEN_KEEPALIVE int kv_load_state(const char* path) {
    return emulator().load_state(path) ? 1 : 0;
}

EMSCRIPTEN_KEEPALIVE const char* kv_shown_text() {
    static std::string text;
    return kept(text, emulator().shown_text());
}

EMSCRIPTEN_KEEPALIVE const char* kv_copy_text() {
    static std::string text;
    return kept(text, emulator().copy_text());
}

EMSCRIPTEN_KEEPALIVE const uint8_t* kv_frame(double time_ms) {
    Host& h = host();
    // A picture that stands still is neither scanned out nor converted again.
    if (!emulator().scan_out_if_changed(h.frame, static_cast<uint64_t>(time_ms))) {
        h.frame_changed = false;
        return reinterpret_cast<const uint8_t*>(h.rgba.data());
    }
    uint32_t changed = 0;
    uint32_t* out = h.rgba.data();
    for (const uint32_t pixel : h.frame.pixels) {
        // Red and blue change places and alpha is set to full: $00123456 becomes $FF563412, which
        // lies in memory as the bytes $12, $34, $56, $FF.
        const uint32_t rgba =
            0xFF000000u | (pixel & 0xFFu) << 16 | (pixel & 0xFF00u) | (pixel >> 16 & 0xFFu);
        // Must come before the store, while *out still holds the last picture. The buffer starts
        // with alpha 0, so the first conversion counts as a change.
        changed |= *out ^ rgba;
        *out++ = rgba;
    }
    h.frame_changed = changed != 0;
    return reinterpret_cast<const uint8_t*>(h.rgba.data());
}

EMSCRIPTEN_KEEPALIVE int kv_frame_changed() {
    return host().frame_changed;
}

EMSCRIPTEN_KEEPALIVE int kv_audio(int rate, int max_samples) {
    // Uses virtual_cycles because the speaker's toggles are stamped with that clock;
    // emulated_cycles leaves out the time the processor stood still.
    return host().platform.render_audio(emulator().virtual_cycles(), emulator().paced(), rate,
                                        max_samples);
}

EMSCRIPTEN_KEEPALIVE const float* kv_audio_samples() {
    return host().platform.audio_samples();
}

EMSCRIPTEN_KEEPALIVE const char* kv_notifications() {
    static std::string lines;
    std::string text;
    // Taking the notifications empties the machine's list, so each reaches the page once. A line
    // holds kind, drive, path and text between tabs; drive is -1 where none is concerned.
    for (const Notification& n : emulator().take_notifications()) {
        if (!text.empty()) text += '\n';
        text += std::string(kind_name(n.kind)) + '\t' + std::to_string(n.drive) + '\t' + n.path +
                '\t' + n.text;
    }
    return kept(lines, std::move(text));
}

EMSCRIPTEN_KEEPALIVE double kv_emulated_cycles() {
    // A double holds whole numbers exactly up to 2^53, which at the Apple's clock is about 280
    // years of cycles.
    return static_cast<double>(emulator().emulated_cycles());
}

} // extern "C"
