// The keyboard commands of the script: type, key and scan. They send scan code set 1 bytes
// through the machine's keyboard, as the desktop host passes on the keys it queued.
#include "hosts/headless/script.h"
#include "machine/emulator.h"
#include "platform/scan_codes.h"

#include <cctype>
#include <sstream>
#include <vector>

namespace kelvaron {
namespace {

// Emulated time after each key, long enough for any keyboard loop to take it.
constexpr uint64_t KEY_PAUSE_MS = 50;

// One key as the keyboard sends it: scan is the code for key down, and press derives the code for
// key up. A grey key shares its code with another key and differs only by the prefix byte sent
// first.
struct Key {
    uint8_t scan;
    bool grey = false;
};

struct NamedKey {
    const char* name;
    Key key;
};

// The last five entries reuse keypad codes with grey set: UP is the code of KP8 after the prefix.
// Letters, digits and function keys are absent because find_key works them out.
constexpr NamedKey named_keys[] = {
    {"ESC", {SC_ESC}},
    {"BACKSPACE", {SC_BACKSPACE}},
    {"TAB", {SC_TAB}},
    {"RETURN", {SC_RETURN}},
    {"SPACE", {SC_SPACE}},
    {"CAPSLOCK", {SC_CAPS_LOCK}},
    {"NUMLOCK", {SC_NUM_LOCK}},
    {"SCROLLLOCK", {SC_SCROLL_LOCK}},
    {"KPSTAR", {SC_KP_STAR}},
    {"KPMINUS", {SC_KP_MINUS}},
    {"KPPLUS", {SC_KP_PLUS}},
    {"KPDOT", {SC_KP_DOT}},
    {"KP0", {SC_KP0}},
    {"KP1", {SC_KP1}},
    {"KP2", {SC_KP2}},
    {"KP3", {SC_KP3}},
    {"KP4", {SC_KP4}},
    {"KP5", {SC_KP5}},
    {"KP6", {SC_KP6}},
    {"KP7", {SC_KP7}},
    {"KP8", {SC_KP8}},
    {"KP9", {SC_KP9}},
    {"UP", {SC_KP8, true}},
    {"DOWN", {SC_KP2, true}},
    {"LEFT", {SC_KP4, true}},
    {"RIGHT", {SC_KP6, true}},
    {"PRTSC", {SC_KP_STAR, true}},
};

// Tries the table, then a single letter, a digit and F1 to F12. Names must match in upper case,
// and key is left alone when the result is false.
bool find_key(const std::string& name, Key& key) {
    for (const NamedKey& named : named_keys) {
        if (name == named.name) {
            key = named.key;
            return true;
        }
    }
    if (name.size() == 1 && name[0] >= 'A' && name[0] <= 'Z') {
        // The letter names the key, not the character: A alone is sent without Shift, and SHIFT+A
        // adds it.
        key = {sc_letter(name[0])};
        return true;
    }
    if (name.size() == 1 && name[0] >= '0' && name[0] <= '9') {
        key = {sc_digit(name[0] - '0')};
        return true;
    }
    if (name.size() >= 2 && name.size() <= 3 && name[0] == 'F' &&
        name.find_first_not_of("0123456789", 1) == std::string::npos) {
        // The checks above leave one or two digits, so stoi can neither fail nor overflow. F alone
        // was already taken as a letter; F0 and F13 fall through to the unknown names.
        const int n = std::stoi(name.substr(1));
        if (n >= 1 && n <= 12) {
            key = {sc_function_key(n)};
            return true;
        }
    }
    return false;
}

void send(ScriptContext& c, uint8_t byte) {
    c.emulator.scan_code(byte);
}

// A grey key needs its prefix before the release as well as before the press, so UP down and up
// sends four bytes in all.
void press(ScriptContext& c, Key key, bool make) {
    if (key.grey) send(c, SC_GREY_PREFIX);
    send(c, make ? key.scan : sc_break(key.scan));
}

// Prefixes down, the key down and up, prefixes up in reverse order, then the pause.
void stroke(ScriptContext& c, const std::vector<Key>& prefixes, Key key) {
    for (const Key& prefix : prefixes)
        press(c, prefix, true);
    press(c, key, true);
    press(c, key, false);
    for (auto it = prefixes.rbegin(); it != prefixes.rend(); ++it)
        press(c, *it, false);
    // The pause comes after the releases, so when let_time_pass throws, every key of this stroke
    // is already up.
    let_time_pass(c, KEY_PAUSE_MS);
}

// One word of the key command, parsed and waiting to be sent.
struct Stroke {
    std::vector<Key> prefixes;
    Key key;
};

// Every name is checked before the first key goes down, so a bad one presses nothing.
void key_command(ScriptContext& c, const std::string& argument) {
    std::istringstream words(argument);
    std::string word;
    std::vector<Stroke> strokes;
    while (words >> word) {
        std::vector<Key> prefixes;
        std::string rest = word;
        // Strips modifiers from the front, in any order, until none matches. CTRL+SHIFT+A leaves
        // Ctrl and left Shift in prefixes, in that order, and A in rest. CTRL+ alone leaves an
        // empty rest, which find_key refuses.
        for (;;) {
            if (rest.rfind("CTRL+", 0) == 0) {
                prefixes.push_back({SC_CTRL});
                rest = rest.substr(5);
            } else if (rest.rfind("SHIFT+", 0) == 0) {
                prefixes.push_back({SC_LEFT_SHIFT});
                rest = rest.substr(6);
            } else if (rest.rfind("ALT+", 0) == 0) {
                prefixes.push_back({SC_ALT});
                rest = rest.substr(4);
            } else {
                break;
            }
        }
        Key key;
        // The message quotes the whole word, modifiers included, as the script has it.
        if (!find_key(rest, key)) throw ScriptError("unknown key \"" + word + "\"");
        strokes.push_back({prefixes, key});
    }
    if (strokes.empty()) throw ScriptError("missing key name");
    for (const Stroke& s : strokes)
        stroke(c, s.prefixes, s.key);
}

// The key and modifiers that give the Apple code in the present Caps Lock state.
bool keys_for_code(const Emulator& emulator, uint8_t code, std::vector<Key>& prefixes, Key& key) {
    const std::optional<KeyChord> chord = emulator.keys_for_code(code);
    if (!chord) return false;
    prefixes.clear();
    for (const uint8_t modifier : chord->modifiers)
        prefixes.push_back({modifier});
    key = {chord->key};
    return true;
}

// Turns the text into character codes, resolving the three escapes: the three characters A\r
// become 0x41 and 0x0D. Any other escape is an error.
std::vector<uint8_t> unescape(const std::string& text) {
    std::vector<uint8_t> codes;
    for (std::size_t i = 0; i < text.size(); ++i) {
        // Through unsigned char, so that a byte from 0x80 up keeps its value instead of turning
        // negative where char is signed. type_command then refuses it by that value.
        const auto c = static_cast<unsigned char>(text[i]);
        if (c != '\\') {
            codes.push_back(c);
            continue;
        }
        // Steps on to the escaped character, which the switch reads and the loop then passes over.
        // The test must come first, as a backslash at the end has nothing after it.
        if (++i == text.size()) throw ScriptError("a lone \\ at the end of the text");
        switch (text[i]) {
        case 'r': codes.push_back(0x0D); break;
        case 'e': codes.push_back(0x1B); break;
        case '\\': codes.push_back('\\'); break;
        default: throw ScriptError(std::string("unknown escape \\") + text[i]);
        }
    }
    return codes;
}

// Two passes: the first only looks for a code that no key types, so such a text fails before
// anything is pressed.
void type_command(ScriptContext& c, const std::string& argument) {
    const std::vector<uint8_t> codes = unescape(argument);
    for (const uint8_t code : codes) {
        std::vector<Key> prefixes;
        Key key;
        if (code >= 0x80 || !keys_for_code(c.emulator, code, prefixes, key))
            throw ScriptError("no key types the character code " + std::to_string(code));
    }
    for (const uint8_t code : codes) {
        std::vector<Key> prefixes;
        Key key;
        // Looked up again right before the stroke, because the chord depends on the Caps Lock
        // state at that moment and emulated time passes between strokes.
        keys_for_code(c.emulator, code, prefixes, key);
        stroke(c, prefixes, key);
    }
}

// Sends raw bytes as given, adding no prefix, release or pause; the script must supply these
// itself. All words are parsed before the first byte is sent.
void scan_command(ScriptContext& c, const std::string& argument) {
    std::istringstream words(argument);
    std::string word;
    std::vector<uint8_t> bytes;
    while (words >> word) {
        // At most two hex digits, so the value fits a byte: 1e and 1E both give 0x1E, while 0x1E
        // is refused. A word read with >> is not empty, so stoi has a digit to read.
        const bool hex = word.size() <= 2 &&
                         word.find_first_not_of("0123456789abcdefABCDEF") == std::string::npos;
        if (!hex) throw ScriptError("expected a hex byte, got \"" + word + "\"");
        bytes.push_back(static_cast<uint8_t>(std::stoi(word, nullptr, 16)));
    }
    if (bytes.empty()) throw ScriptError("missing scan code bytes");
    for (const uint8_t byte : bytes)
        send(c, byte);
}

} // namespace

void add_input_commands(ScriptCommands& commands) {
    commands["type"] = type_command;
    commands["key"] = key_command;
    commands["scan"] = scan_command;
}

} // namespace kelvaron
