/*
 * Key events go through handle_key, which first offers them to host_key for the host's own
 * shortcuts; the rest are looked up in a table built at compile time and leave as bytes on the
 * shared input queue. The set down_ ties breaks to makes, and release_all empties it by sending
 * the breaks that are still owed. Controller events take another path: they overwrite a few
 * atomics, so a reader on another thread gets the latest position and not a history. Both paths
 * begin in handle_event.
 */
#include "hosts/sdl/sdl_input.h"

#include "platform/scan_codes.h"

#include <array>

namespace kelvaron {
namespace {

// Bit 7 is free to serve as a marker because the make codes of set 1 stay below $80; send_key
// masks it off before the code goes out.
constexpr uint8_t GREY = 0x80; // in the table below: send the $E0 prefix first
// Ctrl+Break as a PC keyboard sends it.
constexpr uint8_t CTRL_BREAK[] = {SC_GREY_PREFIX, SC_SCROLL_LOCK, SC_GREY_PREFIX,
                                  sc_break(SC_SCROLL_LOCK)};

// Scan code set 1 by SDL scancode; bit 7 marks a grey key. 0 is no PC key.
constexpr std::array<uint8_t, SDL_NUM_SCANCODES> make_scan_codes() {
    std::array<uint8_t, SDL_NUM_SCANCODES> t{};
    // SDL numbers the letters A to Z in a row, so an offset from A reaches each of them.
    for (int i = 0; i < 26; ++i)
        t[SDL_SCANCODE_A + i] = SC_LETTERS[i];
    // SDL puts 1 to 9 in a row and 0 after 9, so 0 needs an entry of its own.
    for (int i = 0; i < 9; ++i)
        t[SDL_SCANCODE_1 + i] = sc_digit(i + 1);
    t[SDL_SCANCODE_0] = SC_0;
    t[SDL_SCANCODE_RETURN] = SC_RETURN;
    t[SDL_SCANCODE_ESCAPE] = SC_ESC;
    t[SDL_SCANCODE_BACKSPACE] = SC_BACKSPACE;
    t[SDL_SCANCODE_TAB] = SC_TAB;
    t[SDL_SCANCODE_SPACE] = SC_SPACE;
    t[SDL_SCANCODE_MINUS] = SC_MINUS;
    t[SDL_SCANCODE_EQUALS] = SC_EQUALS;
    t[SDL_SCANCODE_LEFTBRACKET] = SC_LEFT_BRACKET;
    t[SDL_SCANCODE_RIGHTBRACKET] = SC_RIGHT_BRACKET;
    t[SDL_SCANCODE_BACKSLASH] = SC_BACKSLASH;
    // This key of ISO keyboards shares its PC code with the US backslash key, so two SDL scancodes
    // lead to one code.
    t[SDL_SCANCODE_NONUSHASH] = SC_BACKSLASH;
    t[SDL_SCANCODE_SEMICOLON] = SC_SEMICOLON;
    t[SDL_SCANCODE_APOSTROPHE] = SC_APOSTROPHE;
    t[SDL_SCANCODE_GRAVE] = SC_GRAVE;
    t[SDL_SCANCODE_COMMA] = SC_COMMA;
    t[SDL_SCANCODE_PERIOD] = SC_PERIOD;
    t[SDL_SCANCODE_SLASH] = SC_SLASH;
    t[SDL_SCANCODE_NONUSBACKSLASH] = SC_EXTRA_BACKSLASH;
    t[SDL_SCANCODE_CAPSLOCK] = SC_CAPS_LOCK;
    // F5, F8, F9, F10 and F12 have entries too, but host_key takes them before handle_key gets to
    // the table.
    for (int i = 0; i < 12; ++i)
        t[SDL_SCANCODE_F1 + i] = sc_function_key(i + 1);
    t[SDL_SCANCODE_SCROLLLOCK] = SC_SCROLL_LOCK;
    t[SDL_SCANCODE_NUMLOCKCLEAR] = SC_NUM_LOCK;
    t[SDL_SCANCODE_KP_MULTIPLY] = SC_KP_STAR;
    t[SDL_SCANCODE_KP_MINUS] = SC_KP_MINUS;
    t[SDL_SCANCODE_KP_PLUS] = SC_KP_PLUS;
    t[SDL_SCANCODE_KP_PERIOD] = SC_KP_DOT;
    t[SDL_SCANCODE_KP_7] = SC_KP7;
    t[SDL_SCANCODE_KP_8] = SC_KP8;
    t[SDL_SCANCODE_KP_9] = SC_KP9;
    t[SDL_SCANCODE_KP_4] = SC_KP4;
    t[SDL_SCANCODE_KP_5] = SC_KP5;
    t[SDL_SCANCODE_KP_6] = SC_KP6;
    t[SDL_SCANCODE_KP_1] = SC_KP1;
    t[SDL_SCANCODE_KP_2] = SC_KP2;
    t[SDL_SCANCODE_KP_3] = SC_KP3;
    t[SDL_SCANCODE_KP_0] = SC_KP0;
    t[SDL_SCANCODE_LSHIFT] = SC_LEFT_SHIFT;
    t[SDL_SCANCODE_RSHIFT] = SC_RIGHT_SHIFT;
    t[SDL_SCANCODE_LCTRL] = SC_CTRL;
    t[SDL_SCANCODE_LALT] = SC_ALT;
    t[SDL_SCANCODE_SYSREQ] = SC_SYSREQ;
    // The grey keys: $E0 and the code of the keypad key or modifier they double.
    t[SDL_SCANCODE_KP_ENTER] = GREY | SC_RETURN;
    t[SDL_SCANCODE_RCTRL] = GREY | SC_CTRL;
    t[SDL_SCANCODE_KP_DIVIDE] = GREY | SC_SLASH;
    t[SDL_SCANCODE_PRINTSCREEN] = GREY | SC_KP_STAR;
    t[SDL_SCANCODE_RALT] = GREY | SC_ALT;
    t[SDL_SCANCODE_HOME] = GREY | SC_KP7;
    t[SDL_SCANCODE_UP] = GREY | SC_KP8;
    t[SDL_SCANCODE_PAGEUP] = GREY | SC_KP9;
    t[SDL_SCANCODE_LEFT] = GREY | SC_KP4;
    t[SDL_SCANCODE_RIGHT] = GREY | SC_KP6;
    t[SDL_SCANCODE_END] = GREY | SC_KP1;
    t[SDL_SCANCODE_DOWN] = GREY | SC_KP2;
    t[SDL_SCANCODE_PAGEDOWN] = GREY | SC_KP3;
    t[SDL_SCANCODE_INSERT] = GREY | SC_KP0;
    t[SDL_SCANCODE_DELETE] = GREY | SC_KP_DOT;
    return t;
}

// Keys without an entry stay 0 and send nothing. Pause is one: host_key deals with it when Ctrl is
// held.
constexpr std::array<uint8_t, SDL_NUM_SCANCODES> scan_codes = make_scan_codes();

} // namespace

SdlInput::~SdlInput() {
    if (controller_) SDL_GameControllerClose(controller_);
    if (joystick_) SDL_JoystickClose(joystick_);
}

// Sends one transition of a key. The prefix precedes the break as well as the make: right Ctrl
// gives $E0 $1D when pressed and $E0 $9D when released.
void SdlInput::send_key(SDL_Scancode scancode, bool make) {
    const uint8_t entry = scan_codes[scancode];
    if (entry == 0) return;
    if (entry & GREY) send_byte(SC_GREY_PREFIX);
    const auto code = static_cast<uint8_t>(entry & 0x7F);
    send_byte(make ? code : sc_break(code));
}

// True means that the event goes no further. Ctrl and Shift themselves are not taken here, so the
// Apple sees their makes before the rest of a shortcut is pressed.
bool SdlInput::host_key(const SDL_KeyboardEvent& key) {
    const SDL_Keymod mods = static_cast<SDL_Keymod>(key.keysym.mod);
    const bool ctrl = (mods & KMOD_CTRL) != 0;
    const bool shift = (mods & KMOD_SHIFT) != 0;
    const SDL_Scancode code = key.keysym.scancode;
    const bool paste = (shift && !ctrl && code == SDL_SCANCODE_INSERT) ||
                       (ctrl && shift && code == SDL_SCANCODE_V);
    const bool copy = ctrl && shift && code == SDL_SCANCODE_C;
    const bool help = ctrl && shift && code == SDL_SCANCODE_H;
    const bool picker = ctrl && shift && code == SDL_SCANCODE_O;
    if (ctrl && shift && code == SDL_SCANCODE_Q) {
        if (!key.repeat) send_key(SDL_SCANCODE_PRINTSCREEN, key.type == SDL_KEYDOWN);
        return true;
    }
    // The function keys are taken whatever modifiers are held, so Ctrl+F5 saves a state too; Pause
    // needs Ctrl.
    const bool ours = paste || copy || help || picker || code == SDL_SCANCODE_F5 ||
                      code == SDL_SCANCODE_F8 || code == SDL_SCANCODE_F9 ||
                      code == SDL_SCANCODE_F10 || code == SDL_SCANCODE_F12 ||
                      (ctrl && code == SDL_SCANCODE_PAUSE);
    if (!ours) return false;
    // Releases and repeats are swallowed without acting: holding F5 queues one save, and no stray
    // code reaches the Apple.
    if (key.type != SDL_KEYDOWN || key.repeat) return true;
    if (paste) {
        start_paste();
    } else if (copy) {
        // Shortcuts that touch the machine are queued for the emulation thread; the callbacks in
        // actions_ run at once on this thread and may be empty, hence the tests.
        queue_.push({HostInput::Kind::copy_screen});
    } else if (help) {
        if (actions_.toggle_help) actions_.toggle_help();
    } else if (picker) {
        if (actions_.open_picker) actions_.open_picker();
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
        // What is left is Ctrl+Pause. Make and break go out together on the press, so the release
        // has nothing to send.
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
    // Auto-repeat arrives as further key-down events: the bit is already set and another make goes
    // out.
    down_.set(code, make);
    send_key(code, make);
    return true;
}

// The bits are cleared as the breaks go out, so if the real release still arrives later,
// handle_key drops it and the key is not lifted twice.
void SdlInput::release_all() {
    for (std::size_t code = 0; code < down_.size(); ++code) {
        if (!down_.test(code)) continue;
        down_.reset(code);
        send_key(static_cast<SDL_Scancode>(code), false);
    }
}

// Queues the clipboard one byte an entry. "A", CR, LF, "B" becomes three entries, A, LF and B,
// while a CR on its own goes through. Looking at p[1] stays inside the string because *p is not
// its terminator.
void SdlInput::start_paste() {
    char* text = SDL_GetClipboardText();
    if (!text) return;
    for (const char* p = text; *p; ++p) {
        // A CR LF pair is one line end.
        if (*p == '\r' && p[1] == '\n') continue;
        queue_.push({HostInput::Kind::paste_character, static_cast<uint8_t>(*p)});
    }
    // SDL hands the text over to the caller, who has to free it with SDL_free.
    SDL_free(text);
}

// Tries device 0 alone: as a game controller when SDL has a mapping for it, otherwise as a plain
// joystick. On failure controller_present_ simply stays false.
void SdlInput::open_controller() {
    if (SDL_InitSubSystem(SDL_INIT_GAMECONTROLLER | SDL_INIT_JOYSTICK) != 0) return;
    if (SDL_NumJoysticks() < 1) return;
    if (SDL_IsGameController(0))
        controller_ = SDL_GameControllerOpen(0);
    else
        joystick_ = SDL_JoystickOpen(0);
    if (!controller_ && !joystick_) return;
    // Both axes are centred before the flag is raised, so a thread that sees a controller present
    // does not read the initial zeros as a stick position.
    axis_x_.store(controller_axis_reading(0));
    axis_y_.store(controller_axis_reading(0));
    controller_present_.store(true);
}

// The four values are loaded one by one, so a reading may mix the states before and after an
// event.
GamePortReading SdlInput::controller_reading() const {
    return {axis_x_.load(std::memory_order_relaxed), axis_y_.load(std::memory_order_relaxed),
            button0_.load(std::memory_order_relaxed), button1_.load(std::memory_order_relaxed)};
}

// Axes beyond the first two, such as a joystick's throttle, are ignored.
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
        // SDL reports an opened game controller through joystick events as well; without this test
        // both kinds would write the same axes and buttons, with different numbering.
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
