// A started machine on the headless host whose panels are fed keystrokes from a list, as the
// run loop drives them: after each idle wait the next keystroke goes to the keyboard once the
// latch has been read, then the panel looks at it. A panel that waits after the list has run
// out fails the test instead of hanging.
#pragma once

#include "adapter/screen_text.h"
#include "bus/memory.h"
#include "display/display.h"
#include "hosts/headless/headless_platform.h"
#include "machine/events.h"
#include "machine/machine.h"
#include "machine/run_loop.h"
#include "panels/panels.h"
#include "pc/keyboard.h"
#include "pc/timer.h"
#include "platform/scan_codes.h"
#include "shell/startup.h"

#include <deque>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

namespace kelvaron::test {

struct PanelStillWaiting : std::runtime_error {
    PanelStillWaiting() : std::runtime_error("the panel still waits for a key") {}
};

// Scan codes of the main keyboard's keys the tests press.
constexpr uint8_t SC_A = sc_letter('A');
constexpr uint8_t SC_B = sc_letter('B');
constexpr uint8_t SC_X = sc_letter('X');

constexpr uint8_t digit_key(int digit) {
    return sc_digit(digit);
}

class PanelMachine {
  public:
    PanelMachine() : machine_(std::make_unique<Machine>(host_)) {
        reserve_memory_image(*machine_);
        machine_->bus.spare_memory_block = host_.reserve_memory(MEMORY_IMAGE_SIZE);
        machine_->settings.cpu_class = CPU_CLASS_AT;
        display_init(*machine_);
        hook_interrupts(*machine_);
    }

    Machine& m() { return *machine_; }
    HeadlessPlatform& host() { return host_; }
    std::string screen() const { return screen_text(machine_->adapter); }

    // Keystrokes for the panels, pressed and released in order.
    void keys(const std::vector<uint8_t>& scans) {
        strokes_.insert(strokes_.end(), scans.begin(), scans.end());
    }
    // When set, called after every idle wait in place of feeding the keystroke list.
    std::function<void(Machine&)> on_idle;

    // Runs a panel opening as the loop would: F1, the event dispatch, then the panel until it
    // is left. Returns how the processor goes on.
    Resume open_panel() {
        raise_panel_event(*machine_, SC_F1);
        machine_->events.prev_scancode = 0;
        dispatch_events(*machine_);
        drive_while([this] { return panel_open(*machine_); });
        return machine_->cpu.resume;
    }

    // Runs the name editor alone until a name is confirmed.
    void edit_name() {
        open_name_editor(*machine_);
        name_editor_show(*machine_);
        drive_while([this] { return machine_->panels.screen == PanelScreen::name_editor; });
    }

  private:
    template <typename Condition> void drive_while(Condition open) {
        while (open()) {
            idle_step(*machine_);
            if (on_idle)
                on_idle(*machine_);
            else
                feed(*machine_);
            panel_poll(*machine_);
        }
    }

    void feed(Machine& m) {
        if ((keyboard_latch(m) & 0x80) != 0) return;
        if (strokes_.empty()) throw PanelStillWaiting();
        const uint8_t scan = strokes_.front();
        strokes_.pop_front();
        keyboard_byte(m, scan);
        keyboard_byte(m, static_cast<uint8_t>(scan | 0x80));
    }

    HeadlessPlatform host_;
    std::unique_ptr<Machine> machine_;
    std::deque<uint8_t> strokes_;
};

} // namespace kelvaron::test
