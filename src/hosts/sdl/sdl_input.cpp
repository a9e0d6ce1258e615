#include "hosts/sdl/sdl_input.h"

#include "host/joystick.h"

#include <array>

namespace kelvaron {
namespace {

constexpr uint8_t GREY_PREFIX = 0xE0;
constexpr uint8_t BREAK_BIT = 0x80;
constexpr uint8_t GREY = 0x80; // in the table below: send the $E0 prefix first
// Ctrl+Break as a PC keyboard sends it.
constexpr uint8_t CTRL_BREAK[] = {0xE0, 0x46, 0xE0, 0xC6};

// Scan code set 1 by SDL scancode; bit 7 marks a grey key. 0 is no PC key.
constexpr std::array<uint8_t, SDL_NUM_SCANCODES> make_scan_codes() {
    std::array<uint8_t, SDL_NUM_SCANCODES> t{};
    const uint8_t letters[26] = {0x1E, 0x30, 0x2E, 0x20, 0x12, 0x21, 0x22, 0x23, 0x17,
                                 0x24, 0x25, 0x26, 0x32, 0x31, 0x18, 0x19, 0x10, 0x13,
                                 0x1F, 0x14, 0x16, 0x2F, 0x11, 0x2D, 0x15, 0x2C};
    for (int i = 0; i < 26; ++i)
        t[SDL_SCANCODE_A + i] = letters[i];
    for (int i = 0; i < 9; ++i)
        t[SDL_SCANCODE_1 + i] = static_cast<uint8_t>(0x02 + i);
    t[SDL_SCANCODE_0] = 0x0B;
    t[SDL_SCANCODE_RETURN] = 0x1C;
    t[SDL_SCANCODE_ESCAPE] = 0x01;
    t[SDL_SCANCODE_BACKSPACE] = 0x0E;
    t[SDL_SCANCODE_TAB] = 0x0F;
    t[SDL_SCANCODE_SPACE] = 0x39;
    t[SDL_SCANCODE_MINUS] = 0x0C;
    t[SDL_SCANCODE_EQUALS] = 0x0D;
    t[SDL_SCANCODE_LEFTBRACKET] = 0x1A;
    t[SDL_SCANCODE_RIGHTBRACKET] = 0x1B;
    t[SDL_SCANCODE_BACKSLASH] = 0x2B;
    t[SDL_SCANCODE_NONUSHASH] = 0x2B;
    t[SDL_SCANCODE_SEMICOLON] = 0x27;
    t[SDL_SCANCODE_APOSTROPHE] = 0x28;
    t[SDL_SCANCODE_GRAVE] = 0x29;
    t[SDL_SCANCODE_COMMA] = 0x33;
    t[SDL_SCANCODE_PERIOD] = 0x34;
    t[SDL_SCANCODE_SLASH] = 0x35;
    t[SDL_SCANCODE_NONUSBACKSLASH] = 0x56;
    t[SDL_SCANCODE_CAPSLOCK] = 0x3A;
    for (int i = 0; i < 10; ++i)
        t[SDL_SCANCODE_F1 + i] = static_cast<uint8_t>(0x3B + i);
    t[SDL_SCANCODE_F11] = 0x57;
    t[SDL_SCANCODE_F12] = 0x58;
    t[SDL_SCANCODE_SCROLLLOCK] = 0x46;
    t[SDL_SCANCODE_NUMLOCKCLEAR] = 0x45;
    t[SDL_SCANCODE_KP_MULTIPLY] = 0x37;
    t[SDL_SCANCODE_KP_MINUS] = 0x4A;
    t[SDL_SCANCODE_KP_PLUS] = 0x4E;
    t[SDL_SCANCODE_KP_PERIOD] = 0x53;
    t[SDL_SCANCODE_KP_7] = 0x47;
    t[SDL_SCANCODE_KP_8] = 0x48;
    t[SDL_SCANCODE_KP_9] = 0x49;
    t[SDL_SCANCODE_KP_4] = 0x4B;
    t[SDL_SCANCODE_KP_5] = 0x4C;
    t[SDL_SCANCODE_KP_6] = 0x4D;
    t[SDL_SCANCODE_KP_1] = 0x4F;
    t[SDL_SCANCODE_KP_2] = 0x50;
    t[SDL_SCANCODE_KP_3] = 0x51;
    t[SDL_SCANCODE_KP_0] = 0x52;
    t[SDL_SCANCODE_LSHIFT] = 0x2A;
    t[SDL_SCANCODE_RSHIFT] = 0x36;
    t[SDL_SCANCODE_LCTRL] = 0x1D;
    t[SDL_SCANCODE_LALT] = 0x38;
    t[SDL_SCANCODE_SYSREQ] = 0x54;
    // The grey keys: $E0 and the code of the keypad key or modifier they double.
    t[SDL_SCANCODE_KP_ENTER] = GREY | 0x1C;
    t[SDL_SCANCODE_RCTRL] = GREY | 0x1D;
    t[SDL_SCANCODE_KP_DIVIDE] = GREY | 0x35;
    t[SDL_SCANCODE_PRINTSCREEN] = GREY | 0x37;
    t[SDL_SCANCODE_RALT] = GREY | 0x38;
    t[SDL_SCANCODE_HOME] = GREY | 0x47;
    t[SDL_SCANCODE_UP] = GREY | 0x48;
    t[SDL_SCANCODE_PAGEUP] = GREY | 0x49;
    t[SDL_SCANCODE_LEFT] = GREY | 0x4B;
    t[SDL_SCANCODE_RIGHT] = GREY | 0x4D;
    t[SDL_SCANCODE_END] = GREY | 0x4F;
    t[SDL_SCANCODE_DOWN] = GREY | 0x50;
    t[SDL_SCANCODE_PAGEDOWN] = GREY | 0x51;
    t[SDL_SCANCODE_INSERT] = GREY | 0x52;
    t[SDL_SCANCODE_DELETE] = GREY | 0x53;
    return t;
}

constexpr std::array<uint8_t, SDL_NUM_SCANCODES> scan_codes = make_scan_codes();

// The Apple code a pasted character is typed as, or 0 for none.
uint8_t paste_code(unsigned char c) {
    if (c >= 'a' && c <= 'z') return static_cast<uint8_t>(c - 0x20);
    if (c == '\n' || c == '\r') return 0x0D;
    if (c == '\t') return 0x09;
    if (c >= 0x20 && c < 0x7F) return c;
    return 0;
}

} // namespace

SdlInput::~SdlInput() {
    if (controller_) SDL_GameControllerClose(controller_);
    if (joystick_) SDL_JoystickClose(joystick_);
}

void SdlInput::send_key(SDL_Scancode scancode, bool make) {
    const uint8_t entry = scan_codes[scancode];
    if (entry == 0) return;
    if (entry & GREY) send_byte(GREY_PREFIX);
    const auto code = static_cast<uint8_t>(entry & 0x7F);
    send_byte(make ? code : static_cast<uint8_t>(code | BREAK_BIT));
}

bool SdlInput::host_key(const SDL_KeyboardEvent& key) {
    const SDL_Keymod mods = static_cast<SDL_Keymod>(key.keysym.mod);
    const bool ctrl = (mods & KMOD_CTRL) != 0;
    const bool shift = (mods & KMOD_SHIFT) != 0;
    const SDL_Scancode code = key.keysym.scancode;
    const bool paste = (shift && !ctrl && code == SDL_SCANCODE_INSERT) ||
                       (ctrl && shift && code == SDL_SCANCODE_V);
    const bool ours = paste || code == SDL_SCANCODE_F5 || code == SDL_SCANCODE_F8 ||
                      code == SDL_SCANCODE_F9 || code == SDL_SCANCODE_F10 ||
                      code == SDL_SCANCODE_F12 || (ctrl && code == SDL_SCANCODE_PAUSE);
    if (!ours) return false;
    if (key.type != SDL_KEYDOWN || key.repeat) return true;
    if (paste) {
        start_paste();
    } else if (code == SDL_SCANCODE_F5) {
        queue_.push({HostInput::Kind::save_state});
    } else if (code == SDL_SCANCODE_F8) {
        queue_.push({HostInput::Kind::load_state});
    } else if (code == SDL_SCANCODE_F9) {
        queue_.push({HostInput::Kind::reset});
    } else if (code == SDL_SCANCODE_F10) {
        if (actions_.toggle_pacing) actions_.toggle_pacing();
    } else if (code == SDL_SCANCODE_F12) {
        if (actions_.screenshot) actions_.screenshot();
    } else {
        for (const uint8_t b : CTRL_BREAK)
            send_byte(b);
    }
    return true;
}

bool SdlInput::handle_key(const SDL_KeyboardEvent& key) {
    if (host_key(key)) return true;
    const SDL_Scancode code = key.keysym.scancode;
    const bool make = key.type == SDL_KEYDOWN;
    // A break only for a key whose make went out, so a key pressed elsewhere is not lifted.
    if (!make && !down_.test(code)) return true;
    down_.set(code, make);
    send_key(code, make);
    return true;
}

void SdlInput::release_all() {
    for (std::size_t code = 0; code < down_.size(); ++code) {
        if (!down_.test(code)) continue;
        down_.reset(code);
        send_key(static_cast<SDL_Scancode>(code), false);
    }
}

void SdlInput::start_paste() {
    char* text = SDL_GetClipboardText();
    if (!text) return;
    for (const char* p = text; *p; ++p) {
        // A CR LF pair is one line end.
        if (*p == '\r' && p[1] == '\n') continue;
        const uint8_t code = paste_code(static_cast<unsigned char>(*p));
        if (code != 0) queue_.push({HostInput::Kind::paste_character, code});
    }
    SDL_free(text);
}

void SdlInput::open_controller() {
    if (SDL_InitSubSystem(SDL_INIT_GAMECONTROLLER | SDL_INIT_JOYSTICK) != 0) return;
    if (SDL_NumJoysticks() < 1) return;
    if (SDL_IsGameController(0))
        controller_ = SDL_GameControllerOpen(0);
    else
        joystick_ = SDL_JoystickOpen(0);
    if (!controller_ && !joystick_) return;
    axis_x_.store(controller_axis_reading(0));
    axis_y_.store(controller_axis_reading(0));
    controller_present_.store(true);
}

GamePortReading SdlInput::controller_reading() const {
    return {axis_x_.load(std::memory_order_relaxed), axis_y_.load(std::memory_order_relaxed),
            button0_.load(std::memory_order_relaxed), button1_.load(std::memory_order_relaxed)};
}

void SdlInput::set_axis(int axis, int value) {
    if (axis == 0) axis_x_.store(controller_axis_reading(value), std::memory_order_relaxed);
    if (axis == 1) axis_y_.store(controller_axis_reading(value), std::memory_order_relaxed);
}

void SdlInput::set_button(int button, bool down) {
    if (button == 0) button0_.store(down, std::memory_order_relaxed);
    if (button == 1) button1_.store(down, std::memory_order_relaxed);
}

bool SdlInput::handle_event(const SDL_Event& event) {
    switch (event.type) {
    case SDL_KEYDOWN:
    case SDL_KEYUP: return handle_key(event.key);
    case SDL_CONTROLLERAXISMOTION:
        if (event.caxis.axis == SDL_CONTROLLER_AXIS_LEFTX) set_axis(0, event.caxis.value);
        if (event.caxis.axis == SDL_CONTROLLER_AXIS_LEFTY) set_axis(1, event.caxis.value);
        return true;
    case SDL_CONTROLLERBUTTONDOWN:
    case SDL_CONTROLLERBUTTONUP: {
        const bool down = event.type == SDL_CONTROLLERBUTTONDOWN;
        if (event.cbutton.button == SDL_CONTROLLER_BUTTON_A) set_button(0, down);
        if (event.cbutton.button == SDL_CONTROLLER_BUTTON_B) set_button(1, down);
        return true;
    }
    case SDL_JOYAXISMOTION:
        if (!controller_) set_axis(event.jaxis.axis, event.jaxis.value);
        return true;
    case SDL_JOYBUTTONDOWN:
    case SDL_JOYBUTTONUP:
        if (!controller_) set_button(event.jbutton.button, event.type == SDL_JOYBUTTONDOWN);
        return true;
    default: return false;
    }
}

} // namespace kelvaron
