// The keyboard commands of the script: type, key and scan. They send scan code set 1 bytes
// through the machine's keyboard, as the desktop host's input thread does.
#include "host/keyboard.h"
#include "hosts/headless/headless_platform.h"
#include "hosts/headless/script.h"
#include "machine/machine.h"

#include <cctype>
#include <sstream>
#include <vector>

namespace kelvaron {
namespace {

// Emulated time after each key, long enough for any keyboard loop to take it.
constexpr uint64_t KEY_PAUSE_MS = 50;
constexpr uint8_t GREY_PREFIX = 0xE0;
constexpr uint8_t BREAK_BIT = 0x80;
constexpr uint8_t LEFT_SHIFT = 0x2A;
constexpr uint8_t CTRL = 0x1D;
constexpr uint8_t ALT = 0x38;

struct Key {
    uint8_t scan;
    bool grey = false;
};

struct NamedKey {
    const char* name;
    Key key;
};

constexpr NamedKey named_keys[] = {
    {"ESC", {0x01}},         {"BACKSPACE", {0x0E}},   {"TAB", {0x0F}},
    {"RETURN", {0x1C}},      {"SPACE", {0x39}},       {"CAPSLOCK", {0x3A}},
    {"NUMLOCK", {0x45}},     {"SCROLLLOCK", {0x46}},  {"KPSTAR", {0x37}},
    {"KPMINUS", {0x4A}},     {"KPPLUS", {0x4E}},      {"KPDOT", {0x53}},
    {"KP0", {0x52}},         {"KP1", {0x4F}},         {"KP2", {0x50}},
    {"KP3", {0x51}},         {"KP4", {0x4B}},         {"KP5", {0x4C}},
    {"KP6", {0x4D}},         {"KP7", {0x47}},         {"KP8", {0x48}},
    {"KP9", {0x49}},         {"F11", {0x57}},         {"F12", {0x58}},
    {"UP", {0x48, true}},    {"DOWN", {0x50, true}},  {"LEFT", {0x4B, true}},
    {"RIGHT", {0x4D, true}}, {"PRTSC", {0x37, true}},
};

constexpr char LETTER_ROWS[] = "QWERTYUIOP\0ASDFGHJKL\0ZXCVBNM";
constexpr char DIGITS[] = "1234567890";

bool find_key(const std::string& name, Key& key) {
    for (const NamedKey& named : named_keys) {
        if (name == named.name) {
            key = named.key;
            return true;
        }
    }
    if (name.size() == 1 && std::isupper(static_cast<unsigned char>(name[0]))) {
        const uint8_t first_keys[] = {0x10, 0x1E, 0x2C};
        const char* row = LETTER_ROWS;
        for (uint8_t first : first_keys) {
            for (int i = 0; row[i] != '\0'; ++i) {
                if (row[i] == name[0]) {
                    key = {static_cast<uint8_t>(first + i)};
                    return true;
                }
            }
            row += std::char_traits<char>::length(row) + 1;
        }
    }
    if (name.size() == 1) {
        for (int i = 0; DIGITS[i] != '\0'; ++i) {
            if (DIGITS[i] == name[0]) {
                key = {static_cast<uint8_t>(0x02 + i)};
                return true;
            }
        }
    }
    if (name.size() >= 2 && name[0] == 'F') {
        const std::string number = name.substr(1);
        if (number.find_first_not_of("0123456789") == std::string::npos && number.size() <= 2) {
            const int n = std::stoi(number);
            if (n >= 1 && n <= 10) {
                key = {static_cast<uint8_t>(0x3B + n - 1)};
                return true;
            }
        }
    }
    return false;
}

void send(ScriptContext& c, uint8_t byte) {
    c.host.send_key_byte(c.machine, byte);
}

void press(ScriptContext& c, Key key, bool make) {
    if (key.grey) send(c, GREY_PREFIX);
    send(c, make ? key.scan : static_cast<uint8_t>(key.scan | BREAK_BIT));
}

// Prefixes down, the key down and up, prefixes up in reverse order, then the pause.
void stroke(ScriptContext& c, const std::vector<Key>& prefixes, Key key) {
    for (const Key& prefix : prefixes)
        press(c, prefix, true);
    press(c, key, true);
    press(c, key, false);
    for (auto it = prefixes.rbegin(); it != prefixes.rend(); ++it)
        press(c, *it, false);
    let_time_pass(c, KEY_PAUSE_MS);
}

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
        for (;;) {
            if (rest.rfind("CTRL+", 0) == 0) {
                prefixes.push_back({CTRL});
                rest = rest.substr(5);
            } else if (rest.rfind("SHIFT+", 0) == 0) {
                prefixes.push_back({LEFT_SHIFT});
                rest = rest.substr(6);
            } else if (rest.rfind("ALT+", 0) == 0) {
                prefixes.push_back({ALT});
                rest = rest.substr(4);
            } else {
                break;
            }
        }
        Key key;
        if (!find_key(rest, key)) throw ScriptError("unknown key \"" + word + "\"");
        strokes.push_back({prefixes, key});
    }
    if (strokes.empty()) throw ScriptError("missing key name");
    for (const Stroke& s : strokes)
        stroke(c, s.prefixes, s.key);
}

// The key and modifiers that give the Apple code in the present Caps Lock state.
bool keys_for_code(Machine& m, uint8_t code, std::vector<Key>& prefixes, Key& key) {
    const uint8_t caps = m.host.keyboard.keyboard_state & KS_CAPS;
    for (unsigned modifiers = 0; modifiers < 4; ++modifiers) {
        for (int k = 0; k < 128; ++k) {
            const uint8_t state = static_cast<uint8_t>(caps | modifiers);
            if (key_translation_table[k][key_variant(state, letter_key_mask[k])] != code) continue;
            prefixes.clear();
            if (modifiers & 2) prefixes.push_back({CTRL});
            if (modifiers & 1) prefixes.push_back({LEFT_SHIFT});
            key = {static_cast<uint8_t>(k)};
            return true;
        }
    }
    return false;
}

std::vector<uint8_t> unescape(const std::string& text) {
    std::vector<uint8_t> codes;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const auto c = static_cast<unsigned char>(text[i]);
        if (c != '\\') {
            codes.push_back(c);
            continue;
        }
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

void type_command(ScriptContext& c, const std::string& argument) {
    const std::vector<uint8_t> codes = unescape(argument);
    for (const uint8_t code : codes) {
        std::vector<Key> prefixes;
        Key key;
        if (code >= 0x80 || !keys_for_code(c.machine, code, prefixes, key))
            throw ScriptError("no key types the character code " + std::to_string(code));
    }
    for (const uint8_t code : codes) {
        std::vector<Key> prefixes;
        Key key;
        keys_for_code(c.machine, code, prefixes, key);
        stroke(c, prefixes, key);
    }
}

void scan_command(ScriptContext& c, const std::string& argument) {
    std::istringstream words(argument);
    std::string word;
    std::vector<uint8_t> bytes;
    while (words >> word) {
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
