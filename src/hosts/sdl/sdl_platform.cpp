#include "hosts/sdl/sdl_platform.h"

#include "hosts/common/quit_signals.h"
#include "hosts/common/run_statistics.h"
#include "hosts/common/standard_streams.h"
#include "hosts/common/window_title.h"
#include "hosts/sdl/x11_errors.h"
#include "hosts/serial/open_serial_device.h"
#include "platform/cp437.h"

#include <csignal>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <string>

namespace kelvaron {
namespace {

constexpr auto FRAME_PERIOD = std::chrono::milliseconds(16);
constexpr auto TITLE_PERIOD = std::chrono::milliseconds(250);
// How long the machine runs before the window's input and frames are looked at again, and
// the longest sleep between two looks.
constexpr int64_t RUN_BUDGET_NS = 4'000'000;
constexpr auto MAX_SLEEP = std::chrono::milliseconds(2);
constexpr char DEFAULT_STATE_FILE[] = "kelvaron-state.kvs";
constexpr int FRAME_MS = 16;
// The longest wait of the main loop while there is no window; a notification on changed_ ends it
// sooner.
constexpr int NO_WINDOW_WAIT_MS = 5;

// The longest display_lost waits for the machine to end before it stops the process regardless.
constexpr auto SHUTDOWN_WAIT = std::chrono::seconds(10);
// The X error handlers get a lambda without captures, which cannot carry the object, so it is
// found here.
SdlPlatform* running_platform = nullptr;

MachineConfig config_of(const HostSettings& settings) {
    return machine_config(settings);
}

// The stamp is exact to the second: a second shot within the same second gets "-2" before ".png",
// the next "-3", so files already there are kept.
std::string screenshot_name() {
    const std::time_t now = std::time(nullptr);
    char stamp[32];
    std::strftime(stamp, sizeof stamp, "%Y%m%d-%H%M%S", std::localtime(&now));
    std::string name = std::string("kelvaron-") + stamp + ".png";
    for (int n = 2; std::filesystem::exists(name); ++n)
        name = std::string("kelvaron-") + stamp + "-" + std::to_string(n) + ".png";
    return name;
}

} // namespace

SdlPlatform::SdlPlatform(const HostSettings& settings, bool dap)
    : settings_(settings), serial_(open_serial_device_or_exit(settings.serial)),
      emulator_(*this, config_of(settings), TimeBase::real_time),
      recents_(state_folder([](const char* name) { return std::getenv(name); })),
      picker_model_(recents_, std::filesystem::current_path()),
      picker_(picker_model_,
              [this](int drive, const std::string& path) { queue_insert(drive, path); }),
      window_(settings_),
      input_(HostKeyActions{[this] { input_queue_.push({HostInput::Kind::toggle_pacing}); },
                            [this] { input_queue_.push({HostInput::Kind::screenshot}); },
                            [this] { overlay_state_.toggle_help(); }, [this] { picker_.open(0); }},
             input_queue_) {
    // A missing speed means unpaced. The emulator is still given speed 1.0, which applies once F10
    // turns pacing on.
    paced_.store(settings_.speed.has_value());
    emulator_.set_speed(settings_.speed.value_or(1.0));
    emulator_.set_paced(settings_.speed.has_value());
    // The result is dropped on purpose: whatever the setup has reported so far would otherwise
    // show up as messages in the overlay.
    emulator_.take_notifications();
    if (!settings_.state.empty()) emulator_.start_from_state(settings_.state);
    dap_stdio_ = dap;
    if (dap) {
        // --dap wins over a debug port. If the port cannot be opened, debug_link_ stays null and
        // the run goes on without a debugger.
        debug_link_ = dap::Link::standard_streams();
    } else if (settings_.debug_port) {
        std::string error;
        debug_link_ = dap::Link::tcp(*settings_.debug_port, error);
        if (!debug_link_) write_stderr("KELVARON_DEBUG: " + error + "; no debugger.\n");
    }
    if (debug_link_) open_debugger();
}

// The adapter writes through debug_link_, so the link has to exist first. A later call, for a new
// client, replaces both adapter and session and thereby their state.
void SdlPlatform::open_debugger() {
    debug_adapter_ = std::make_unique<dap::Adapter>(
        [this](std::string_view bytes) { debug_link_->write(bytes); });
    debug_session_ = std::make_unique<dap::EmulatorSession>(
        *debug_adapter_, [this](const dap::LaunchArguments& a) { return launch(a); },
        [](Emulator& e) { return e.shutdown(EXIT_NORMAL); });
}

// The editor's launch (--dap) starts the machine; an attach (KELVARON_DEBUG) joins it.
std::variant<Emulator*, std::string> SdlPlatform::launch(const dap::LaunchArguments& a) {
    // Refuses the wrong kind of request: with --dap attach must be false, over the port it must be
    // true.
    if (a.attach != !dap_stdio_)
        return dap_stdio_ ? "kelvaron --dap starts its machine: launch, not attach"
                          : "the window runs already: attach to it";
    if (a.attach) return &emulator_;
    // The folder is entered before the machine starts and the disks are opened, so that relative
    // paths are taken from there.
    if (!a.cwd.empty() && ::chdir(a.cwd.c_str()) != 0) return "cannot enter the folder " + a.cwd;
    std::istringstream words(a.letters);
    std::vector<std::string> letters;
    for (std::string word; words >> word;)
        letters.push_back(word);
    // A value here is an exit code: the machine is already over and there is nothing to debug.
    if (const auto code = emulator_.start(Emulator::command_tail(letters)))
        return "the machine ended at its start, with exit code " + std::to_string(*code);
    // The drives have opened their images by now; the Apple boots once the banner has passed.
    const std::string* disks[] = {&a.disk1, &a.disk2};
    // An empty path leaves its drive as it is; the first image that fails ends the launch with its
    // message.
    for (int drive = 0; drive < 2; ++drive)
        if (!disks[drive]->empty())
            if (const InsertResult r = emulator_.insert_disk(MAIN_DISK_SLOT, drive, *disks[drive]);
                !r.ok)
                return r.message;
    return &emulator_;
}

// Called from the loops of run_machine, so requests are handled between slices and not in the
// middle of one.
void SdlPlatform::serve_debugger() {
    if (!debug_link_) return;
    // A new client of the TCP port: a session of its own.
    if (debug_link_->fresh_client()) open_debugger();
    const std::string bytes = debug_link_->take();
    if (!bytes.empty()) debug_adapter_->receive(bytes, *debug_session_);
    // Comes after the waiting bytes have been handled, so a last request sent just before the
    // client closed still counts. The test of over() avoids ending a session twice.
    if (debug_link_->closed() && !debug_session_->over()) debug_session_->disconnect();
}

SdlPlatform::~SdlPlatform() {
    audio_.close();
    SDL_Quit();
}

int SdlPlatform::run_program(std::string_view command_tail) {
    // SDL would otherwise catch SIGINT and SIGTERM itself; they are left to the handlers installed
    // next, whose result quit_requested picks up.
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    install_quit_signals();
    input_.open_controller();
    if (settings_.audio && !audio_.open())
        write_stderr("No audio output (" + audio_.error() + "); running without sound.\n");

    // Started only after the audio has been opened: the emulation thread asks audio_.is_open(),
    // which reads a plain member without a lock.
    std::thread emulation(&SdlPlatform::emulation_thread, this, std::string(command_tail));
    for (;;) {
        {
            std::unique_lock lock(mutex_);
            if (finished_) break;
            // Without a window there are no events to sleep on. Waiting on changed_ wakes this
            // thread for a display request or the end of the run.
            if (!window_.is_open())
                changed_.wait_for(lock, std::chrono::milliseconds(NO_WINDOW_WAIT_MS));
        }
        serve_display_request();
        if (window_.is_open()) {
            // The wait for events also sets the pace of this loop: with no input it comes round
            // about every 16 ms.
            serve_events(FRAME_MS);
            present_latest_frame();
            serve_window_requests();
        }
    }
    // After the join the results of the emulation thread, such as final_cycles_, can be read
    // without a lock.
    emulation.join();
    audio_.close();
    if (settings_.stats) write_statistics();
    return exit_code_;
}

// On the main thread, inside a failed X call: the emulation thread quits in the orderly way
// (the disks written back), then the program ends with code 1.
void SdlPlatform::display_lost(const char* what) {
    input_queue_.push({HostInput::Kind::quit});
    {
        std::unique_lock lock(mutex_);
        changed_.wait_for(lock, SHUTDOWN_WAIT, [this] { return finished_; });
    }
    write_stderr(std::string("The display went away (") + what + "); Kelvaron stopped.\n");
    // _Exit skips destructors and exit handlers, which might call into the lost display again.
    std::_Exit(1);
}

int SdlPlatform::run_machine(const std::string& command_tail) {
    if (dap_stdio_) {
        // The editor's launch starts the machine.
        while (!debug_session_->emulator() && !debug_session_->over()) {
            serve_debugger();
            std::this_thread::sleep_for(MAX_SLEEP);
        }
    } else if (const auto code = emulator_.start(command_tail)) {
        return *code;
    }
    for (;;) {
        deliver_input();
        insert_dropped_images();
        serve_debugger();
        // A disconnect has run the shutdown; so has a start that failed.
        if (emulator_.ended()) return emulator_.shutdown(EXIT_NORMAL);
        // Until the editor's configuration is done, and at a stop, the machine waits.
        if (debug_session_ && debug_session_->emulator() && !debug_session_->running()) {
            // The machine stands still, but input, dropped images and the debugger are served
            // again after each short sleep.
            std::this_thread::sleep_for(MAX_SLEEP);
            continue;
        }
        const RunResult result = emulator_.run_due(RUN_BUDGET_NS);
        // The session hears of every slice's result, the quitting one included, because this comes
        // before the return below.
        if (debug_session_) debug_session_->after_run(result);
        take_notifications();
        if (result.reason == StopReason::quit) return result.exit_code;
        // The statistics count from here, so the time before the machine was running does not
        // lower the measured speed.
        if (emulator_.running() && !first_slice_) first_slice_ = Clock::now();
        // Published after each slice, with a rate that follows the set speed: at speed 2.0 the
        // audio is told twice the Apple's cycles a second, and unpaced it is told 0.
        audio_.publish(emulator_.emulated_cycles(),
                       emulator_.paced() ? APPLE_CYCLES_PER_SECOND * settings_.speed.value_or(1.0)
                                         : 0);
        produce_frame();
        publish_title_if_due();
        // next_due_ns() counts on the same clock as now_ns(), so it converts straight to a time
        // point. If that has already passed, the sleep below returns at once.
        const auto due = Clock::time_point(std::chrono::nanoseconds(emulator_.next_due_ns()));
        const auto latest = Clock::now() + MAX_SLEEP;
        std::this_thread::sleep_until(std::min(due, latest));
    }
}

// The results are stored before the notification, which wakes both run_program and a waiting
// display_lost.
void SdlPlatform::emulation_thread(std::string command_tail) {
    const int code = run_machine(command_tail);
    final_cycles_ = emulator_.emulated_cycles();
    std::lock_guard lock(mutex_);
    exit_code_ = code;
    finished_ = true;
    finished_at_ = Clock::now();
    changed_.notify_all();
}

// Asks the main thread to open the window and blocks until it has answered. It must not be called
// on the main thread, which would then wait for itself. After a failure a further call asks again.
bool SdlPlatform::open_display() {
    if (display_open_.load()) return true;
    std::unique_lock lock(mutex_);
    display_request_ = DisplayRequest::asked;
    changed_.notify_all();
    changed_.wait(lock, [this] { return display_request_ != DisplayRequest::asked; });
    if (display_request_ == DisplayRequest::opened) return true;
    write_stderr(std::string("No display available (") + window_.error() +
                 "); kelvaron-headless runs the machine without a window.\n");
    return false;
}

void SdlPlatform::serve_display_request() {
    std::lock_guard lock(mutex_);
    if (display_request_ != DisplayRequest::asked) return;
    // The window is given the overlay and the picker before it opens.
    window_.set_layers(&overlay_, &picker_);
    display_request_ = window_.open() ? DisplayRequest::opened : DisplayRequest::failed;
    if (display_request_ == DisplayRequest::opened) {
        // Set before the handlers are installed, since they follow this pointer without a test.
        running_platform = this;
        install_x11_error_handlers([](const char* what) { running_platform->display_lost(what); });
    }
    // From here on the emulation thread produces frames and titles, which it skips while this is
    // false.
    display_open_.store(display_request_ == DisplayRequest::opened);
    changed_.notify_all();
}

// Waits up to the timeout for the first event, so the main thread sleeps between frames
// instead of spinning, then takes every event that is waiting.
void SdlPlatform::serve_events(int timeout_ms) {
    SDL_Event event;
    if (!SDL_WaitEventTimeout(&event, timeout_ms)) return;
    do {
        // Closing the window only queues a quit, so the machine shuts down on its own thread. In a
        // do-while loop, continue goes to the condition, so the next event is still polled.
        if (event.type == SDL_QUIT) {
            input_queue_.push({HostInput::Kind::quit});
            continue;
        }
        if (event.type == SDL_DROPFILE) {
            take_drop(event.drop.file);
            continue;
        }
        // There is no continue here: the window still gets the event for its own handling.
        if (event.type == SDL_WINDOWEVENT && event.window.event == SDL_WINDOWEVENT_FOCUS_LOST)
            input_.release_all();
        // The window comes first; what it declines goes to the keyboard and the controller.
        if (window_.handle_event(event)) continue;
        input_.handle_event(event);
    } while (SDL_PollEvent(&event));
}

// The window presents a picture again only when it has changed or was uncovered, so an idle
// Apple costs next to nothing to show.
void SdlPlatform::present_latest_frame() {
    bool fresh = false;
    {
        std::lock_guard lock(frame_mutex_);
        if (ready_sequence_ != presented_sequence_) {
            // A copy, not a swap: the ready frame stays the latest picture for a screenshot,
            // as a picture that stands still is not handed over again.
            front_frame_.pixels = ready_frame_.pixels;
            presented_sequence_ = ready_sequence_;
            fresh = true;
        }
    }
    if (presented_sequence_ == 0) return;
    if (fresh) apply_palette(settings_.palette, settings_.adapter, front_frame_.pixels);
    window_.present(front_frame_, fresh);
    if (fresh) ++frames_;
}

// A file dropped on the window goes into drive 1, or drive 2 with Shift held.
void SdlPlatform::take_drop(char* file) {
    if (file == nullptr) return;
    const int drive = (SDL_GetModState() & KMOD_SHIFT) != 0 ? 1 : 0;
    queue_insert(drive, file);
    // SDL leaves the name to the receiver to free; queue_insert has already made its own string of
    // it.
    SDL_free(file);
}

void SdlPlatform::queue_insert(int drive, std::string path) {
    {
        std::lock_guard lock(window_mutex_);
        drops_.emplace_back(drive, std::move(path));
    }
    // The flag spares the emulation thread the lock on every turn of its loop. If the drop is
    // taken before the flag is raised, the next turn just finds an empty queue.
    drops_pending_.store(true, std::memory_order_release);
}

// As the drive panel would change the image: the old one written back and closed first. A
// drop waits while a panel is open, since the drive panel may hold the drive's file closed.
void SdlPlatform::insert_dropped_images() {
    // While a panel is open the flag stays set, so the drop is tried again on later turns.
    if (!drops_pending_.load(std::memory_order_acquire) || emulator_.panel_open()) return;
    std::deque<std::pair<int, std::string>> drops;
    {
        std::lock_guard lock(window_mutex_);
        // The queue is emptied under the lock and the disks are changed after it, so the main
        // thread does not wait for file work.
        drops.swap(drops_);
        drops_pending_.store(false, std::memory_order_relaxed);
    }
    for (const auto& [drive, path] : drops)
        emulator_.insert_disk(MAIN_DISK_SLOT, drive, path);
}

// What the emulation thread left for the window: the text to copy, a new title.
void SdlPlatform::serve_window_requests() {
    // The window and clipboard calls are made here, on the main thread; the emulation thread only
    // sets the fields and flags.
    std::lock_guard lock(window_mutex_);
    if (clipboard_ready_) {
        SDL_SetClipboardText(clipboard_text_.c_str());
        clipboard_ready_ = false;
    }
    if (title_changed_) {
        window_.set_title(title_);
        title_changed_ = false;
    }
    for (; !inserted_.empty(); inserted_.pop_front())
        picker_.image_inserted(inserted_.front());
}

// A frame for the window, scanned out of the adapter when the last one is a frame period old.
void SdlPlatform::produce_frame() {
    if (!display_open_.load(std::memory_order_relaxed)) return;
    const Clock::time_point now = Clock::now();
    if (now < frame_due_) return;
    frame_due_ = now + FRAME_PERIOD;
    const auto time_ms = static_cast<uint64_t>(
        std::chrono::duration_cast<std::chrono::milliseconds>(now.time_since_epoch()).count());
    // A picture that stands still is neither scanned out nor handed over again.
    if (!emulator_.scan_out_if_changed(back_frame_, time_ms)) return;
    std::lock_guard lock(frame_mutex_);
    std::swap(back_frame_, ready_frame_);
    ++ready_sequence_;
}

// The picture last handed to the window, as the user sees it.
void SdlPlatform::take_screenshot() {
    Frame shown;
    {
        std::lock_guard lock(frame_mutex_);
        if (ready_sequence_ == 0) return;
        shown = ready_frame_;
    }
    // As the window shows it.
    apply_palette(settings_.palette, settings_.adapter, shown.pixels);
    emulator_.write_screenshot(shown, screenshot_name());
}

void SdlPlatform::take_notifications() {
    // Comes before the notifications are handled, so the changes of the motors apply on top of the
    // starting state of the lamps.
    if (emulator_.running() && !overlay_started_) start_overlay();
    const auto now = static_cast<int64_t>(SDL_GetTicks64());
    for (const Notification& n : emulator_.take_notifications()) {
        switch (n.kind) {
        case Notification::Kind::motor_on:
        case Notification::Kind::motor_off:
            overlay_state_.set_lamp(n.slot, n.drive, n.kind == Notification::Kind::motor_on);
            // Motor changes end here and show as lamps alone; the other kinds go on to show their
            // text, if they have one.
            continue;
        case Notification::Kind::state_loaded:
            // The emulated clock has jumped: the sound starts afresh.
            audio_.restart_time_line();
            break;
        case Notification::Kind::image_inserted: {
            // The picker belongs to the main thread, so the path is left for serve_window_requests
            // to hand over.
            std::lock_guard lock(window_mutex_);
            inserted_.push_back(n.path);
            break;
        }
        default: break;
        }
        if (!n.text.empty()) overlay_state_.show(n.text, now);
    }
}

void SdlPlatform::start_overlay() {
    overlay_started_ = true;
    overlay_state_.start(static_cast<int64_t>(SDL_GetTicks64()));
    // Notifications tell of changes, so the present state of the motors is read from the drives
    // once.
    for (const DriveView& d : emulator_.drives())
        overlay_state_.set_lamp(d.slot, d.drive, d.motor_on);
}

void SdlPlatform::write_statistics() {
    // If the machine ended before it ran, the start equals the end and the wall time is 0.
    const Clock::time_point start = first_slice_.value_or(finished_at_);
    const std::chrono::duration<double> wall = finished_at_ - start;
    write_stderr(statistics_line({final_cycles_, wall.count(), frames_, audio_.underruns()}) +
                 "\n");
}

void SdlPlatform::write_stdout(std::string_view cp437) {
    // With --dap, standard output carries the protocol alone.
    if (dap_stdio_)
        debug_adapter_->output("stdout", cp437_to_utf8(cp437));
    else
        write_process_stdout(cp437);
}

void SdlPlatform::write_stderr(std::string_view bytes) {
    write_process_stderr(bytes);
}

// Must use the same clock as run_machine, which turns the emulator's due times back into time
// points.
int64_t SdlPlatform::now_ns() {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(Clock::now().time_since_epoch())
        .count();
}

bool SdlPlatform::quit_requested() {
    return take_quit_signal();
}

// Empties the whole queue before the next slice, in the order of arrival, so keys and commands
// keep their sequence.
void SdlPlatform::deliver_input() {
    while (const auto input = input_queue_.pop()) {
        switch (input->kind) {
        case HostInput::Kind::scan_byte: emulator_.scan_code(input->byte); break;
        case HostInput::Kind::paste_character:
            emulator_.paste(std::string(1, static_cast<char>(input->byte)));
            break;
        case HostInput::Kind::quit: emulator_.quit(); break;
        case HostInput::Kind::reset: emulator_.reset(); break;
        case HostInput::Kind::copy_screen: {
            // The text is read before the lock is taken, which keeps the locked part short; the
            // main thread sets the clipboard later.
            std::string text = emulator_.copy_text();
            std::lock_guard lock(window_mutex_);
            clipboard_text_ = std::move(text);
            clipboard_ready_ = true;
            break;
        }
        // Saving and loading use one fixed name in the working folder, so F8 brings back what F5
        // last saved there.
        case HostInput::Kind::save_state: emulator_.save_state(DEFAULT_STATE_FILE); break;
        case HostInput::Kind::load_state: emulator_.load_state(DEFAULT_STATE_FILE); break;
        case HostInput::Kind::toggle_pacing:
            emulator_.set_paced(!emulator_.paced());
            // A copy that speaker_toggle reads at each flip.
            paced_.store(emulator_.paced(), std::memory_order_relaxed);
            break;
        case HostInput::Kind::screenshot: take_screenshot(); break;
        }
    }
}

// The drives' images change rarely; the title follows a few times a second.
void SdlPlatform::publish_title_if_due() {
    const Clock::time_point now = Clock::now();
    if (now < title_due_ || !display_open_.load(std::memory_order_relaxed)) return;
    title_due_ = now + TITLE_PERIOD;
    std::string title = window_title(emulator_);
    std::lock_guard lock(window_mutex_);
    // An unchanged title raises no flag, so the window is not asked to set it again.
    if (title == title_) return;
    title_ = std::move(title);
    title_changed_ = true;
}

void SdlPlatform::speaker_toggle(uint64_t cycle) {
    // Unpaced flips are not queued at all; the emulator's own clicks below do not depend on the
    // pacing.
    if (audio_.is_open() && paced_.load(std::memory_order_relaxed)) audio_.toggle(cycle);
}

void SdlPlatform::speaker_click(uint64_t) {
    if (audio_.is_open()) audio_.click();
}

} // namespace kelvaron
