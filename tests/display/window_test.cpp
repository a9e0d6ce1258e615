// The real kelvaron in a window on a virtual X display (Xvfb): with the display test ROM the
// window shows full-screen low-resolution graphics, and the three colour bands and the black
// row 24 appear where the Apple screen puts them; F5 and F8 save and load the state. Skipped
// when Xvfb is not installed.
#include "support/machine_fixture.h"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <optional>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

#ifdef KELVARON_HAVE_X11
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/keysym.h>
#endif

extern char** environ;

namespace kelvaron::test {
namespace {

constexpr const char* XVFB = "/usr/bin/Xvfb";
// The banner alone takes ten seconds of real time.
constexpr auto PICTURE_TIMEOUT = std::chrono::seconds(60);

// A child process, ended (SIGTERM, then SIGKILL) when this goes out of scope.
class Child {
  public:
    Child(const std::vector<std::string>& arguments, const std::vector<std::string>& environment,
          const std::string& output, const posix_spawn_file_actions_t* actions = nullptr) {
        std::vector<char*> argv;
        for (const std::string& a : arguments)
            argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        std::vector<std::string> env_strings = environment;
        for (char** e = environ; *e; ++e)
            env_strings.emplace_back(*e);
        std::vector<char*> envp;
        for (const std::string& e : env_strings)
            envp.push_back(const_cast<char*>(e.c_str()));
        envp.push_back(nullptr);
        posix_spawn_file_actions_t own;
        posix_spawn_file_actions_init(&own);
        posix_spawn_file_actions_addopen(&own, STDOUT_FILENO, output.c_str(),
                                         O_WRONLY | O_CREAT | O_TRUNC, 0644);
        posix_spawn_file_actions_adddup2(&own, STDOUT_FILENO, STDERR_FILENO);
        if (posix_spawn(&pid_, argv[0], actions ? actions : &own, nullptr, argv.data(),
                        envp.data()) != 0)
            pid_ = -1;
        posix_spawn_file_actions_destroy(&own);
    }
    ~Child() {
        if (pid_ <= 0) return;
        kill(pid_, SIGTERM);
        for (int i = 0; i < 50; ++i) {
            if (waitpid(pid_, nullptr, WNOHANG) == pid_) return;
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
        kill(pid_, SIGKILL);
        waitpid(pid_, nullptr, 0);
    }
    Child(const Child&) = delete;
    Child& operator=(const Child&) = delete;
    bool started() const { return pid_ > 0; }
    // SIGTERM, then the exit code (-1 when it did not end by itself).
    int stop() {
        if (pid_ <= 0) return -1;
        kill(pid_, SIGTERM);
        int status = 0;
        const pid_t done = waitpid(pid_, &status, 0);
        pid_ = -1;
        return done > 0 && WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
    bool running() const { return pid_ > 0 && waitpid(pid_, nullptr, WNOHANG) == 0; }

  private:
    pid_t pid_ = -1;
};

#ifdef KELVARON_HAVE_X11

// Starts Xvfb on a display number it picks itself (-displayfd) and returns it.
std::optional<std::string> start_xvfb(std::optional<Child>& xvfb, const std::string& log) {
    int pipe_fds[2];
    if (pipe(pipe_fds) != 0) return std::nullopt;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, log.c_str(),
                                     O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_addclose(&actions, pipe_fds[0]);
    xvfb.emplace(std::vector<std::string>{XVFB, "-displayfd", std::to_string(pipe_fds[1]),
                                          "-screen", "0", "1024x768x24", "-nolisten", "tcp"},
                 std::vector<std::string>{}, log, &actions);
    posix_spawn_file_actions_destroy(&actions);
    close(pipe_fds[1]);
    std::string number;
    char c;
    while (read(pipe_fds[0], &c, 1) == 1 && c != '\n')
        number += c;
    close(pipe_fds[0]);
    if (number.empty()) return std::nullopt;
    return ":" + number;
}

Window find_window(Display* display, Window parent, const char* title) {
    Window root_return, parent_return;
    Window* children = nullptr;
    unsigned count = 0;
    if (!XQueryTree(display, parent, &root_return, &parent_return, &children, &count)) return 0;
    Window found = 0;
    for (unsigned i = 0; i < count && !found; ++i) {
        char* name = nullptr;
        if (XFetchName(display, children[i], &name) && name) {
            if (std::string(name) == title) found = children[i];
            XFree(name);
        }
        if (!found) found = find_window(display, children[i], title);
    }
    if (children) XFree(children);
    return found;
}

struct Sample {
    double row; // Apple text row, 0-24, at the band's middle
    uint32_t rgb;
};

bool close_to(uint32_t got, uint32_t want) {
    for (int shift = 0; shift <= 16; shift += 8) {
        const int a = static_cast<int>((got >> shift) & 0xFF);
        const int b = static_cast<int>((want >> shift) & 0xFF);
        if (std::abs(a - b) > 8) return false;
    }
    return true;
}

// True when the window shows every sample's colour at the middle of its row.
bool window_shows(Display* display, const std::vector<Sample>& samples, std::string& seen) {
    const Window window = find_window(display, DefaultRootWindow(display), "Kelvaron");
    if (!window) return false;
    XWindowAttributes attributes;
    if (!XGetWindowAttributes(display, window, &attributes) || attributes.map_state != IsViewable)
        return false;
    XImage* image = XGetImage(display, window, 0, 0, static_cast<unsigned>(attributes.width),
                              static_cast<unsigned>(attributes.height), AllPlanes, ZPixmap);
    if (!image) return false;
    // The picture fills the window at 4:3 (KELVARON_SCALE=2: 640 x 480), centred.
    int width = attributes.width, height = attributes.height;
    if (width * 3 > height * 4)
        width = height * 4 / 3;
    else
        height = width * 3 / 4;
    const int left = (attributes.width - width) / 2;
    const int top = (attributes.height - height) / 2;
    bool all = true;
    seen.clear();
    for (const Sample& s : samples) {
        const int y = top + static_cast<int>(s.row / 25.0 * height);
        const auto got = static_cast<uint32_t>(XGetPixel(image, left + width / 2, y) & 0xFFFFFF);
        char text[16];
        std::snprintf(text, sizeof text, "%06X ", got);
        seen += text;
        all = all && close_to(got, s.rgb);
    }
    XDestroyImage(image);
    return all;
}

TEST(Window, ShowsTheAppleScreenInItsColours) {
    if (access(XVFB, X_OK) != 0) GTEST_SKIP() << "Xvfb is not installed (Debian package xvfb)";
    ScratchFolder folder;
    std::ifstream rom_file(DISPLAY_TEST_ROM, std::ios::binary);
    const std::vector<uint8_t> rom{std::istreambuf_iterator<char>(rom_file), {}};
    ASSERT_EQ(rom.size(), 12288u);
    folder.write("iip.img", rom);
    folder.write("dsk.img", std::vector<uint8_t>(256, 0));

    std::optional<Child> xvfb;
    const std::optional<std::string> display_name =
        start_xvfb(xvfb, (folder.path() / "xvfb.log").string());
    ASSERT_TRUE(display_name) << "Xvfb did not start";
    Display* display = XOpenDisplay(display_name->c_str());
    ASSERT_NE(display, nullptr);

    const std::string kelvaron = std::string(KELVARON_BINARY_DIR) + "/tools/kelvaron";
    Child emulator({kelvaron, "S"},
                   {"DISPLAY=" + *display_name, "KELVARON_SCALE=2", "KELVARON_AUDIO=off",
                    "SDL_AUDIODRIVER=dummy"},
                   (folder.path() / "kelvaron.log").string());
    ASSERT_TRUE(emulator.started());

    // Enhanced display, low-resolution palette: colour 1 red, 6 cyan, 13 yellow; row 24 black.
    const std::vector<Sample> samples = {
        {4.0, 0xAA0000}, {12.0, 0x00AAAA}, {20.0, 0xFFFF55}, {24.5, 0x000000}};
    std::string seen;
    bool shown = false;
    const auto deadline = std::chrono::steady_clock::now() + PICTURE_TIMEOUT;
    while (!shown && emulator.running() && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(std::chrono::milliseconds(500));
        shown = window_shows(display, samples, seen);
    }
    XCloseDisplay(display);
    std::ifstream log(folder.path() / "kelvaron.log");
    const std::string output{std::istreambuf_iterator<char>(log), {}};
    EXPECT_TRUE(shown) << "last seen: " << seen << "\nkelvaron said:\n" << output;
}

// A program that flips text/graphics and low/high resolution as fast as it can while the
// window presents: the emulation thread scans every frame out whole, so nothing divides by
// a column count of a mode that changed half-way, and (under ThreadSanitizer) nothing races.
TEST(Window, PresentsAProgramThatFlipsModesInATightLoop) {
    if (access(XVFB, X_OK) != 0) GTEST_SKIP() << "Xvfb is not installed (Debian package xvfb)";
    ScratchFolder folder;
    std::ifstream rom_file(FLIP_TEST_ROM, std::ios::binary);
    const std::vector<uint8_t> rom{std::istreambuf_iterator<char>(rom_file), {}};
    ASSERT_EQ(rom.size(), 12288u);
    folder.write("iip.img", rom);
    folder.write("dsk.img", std::vector<uint8_t>(256, 0));

    std::optional<Child> xvfb;
    const std::optional<std::string> display_name =
        start_xvfb(xvfb, (folder.path() / "xvfb.log").string());
    ASSERT_TRUE(display_name) << "Xvfb did not start";

    const std::string kelvaron = std::string(KELVARON_BINARY_DIR) + "/tools/kelvaron";
    Child emulator({kelvaron, "S"},
                   {"DISPLAY=" + *display_name, "KELVARON_SCALE=2", "KELVARON_AUDIO=off",
                    "SDL_AUDIODRIVER=dummy"},
                   (folder.path() / "kelvaron.log").string());
    ASSERT_TRUE(emulator.started());
    // The ten-second banner, then a few seconds of flipping.
    for (int i = 0; i < 32 && emulator.running(); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(500));
    const bool survived = emulator.running();
    const int code = emulator.stop();
    std::ifstream log(folder.path() / "kelvaron.log");
    const std::string output{std::istreambuf_iterator<char>(log), {}};
    EXPECT_TRUE(survived) << output;
    EXPECT_EQ(code, 0) << output;
    EXPECT_NE(output.find("Files closed, Kelvaron terminated."), std::string::npos) << output;
}

// A key pressed and released in the window, as the X server would deliver it.
void send_key(Display* display, KeySym symbol) {
    const Window window = find_window(display, DefaultRootWindow(display), "Kelvaron");
    XKeyEvent event{};
    event.display = display;
    event.window = window;
    event.root = DefaultRootWindow(display);
    event.time = CurrentTime;
    event.same_screen = True;
    event.keycode = XKeysymToKeycode(display, symbol);
    for (const int type : {KeyPress, KeyRelease}) {
        event.type = type;
        XSendEvent(display, window, True, type == KeyPress ? KeyPressMask : KeyReleaseMask,
                   reinterpret_cast<XEvent*>(&event));
    }
    XFlush(display);
}

std::string file_text(const std::filesystem::path& path) {
    std::ifstream in(path);
    return {std::istreambuf_iterator<char>(in), {}};
}

// Waits until the file holds the text; false after the picture timeout.
bool wait_for_text(const std::filesystem::path& path, const std::string& text) {
    const auto deadline = std::chrono::steady_clock::now() + PICTURE_TIMEOUT;
    while (file_text(path).find(text) == std::string::npos) {
        if (std::chrono::steady_clock::now() > deadline) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    return true;
}

// F5 writes kelvaron-state.kvs and F8 reads it back, each confirmed in one line; during the
// banner the machine is not running yet and says so.
TEST(Window, F5SavesTheStateAndF8LoadsIt) {
    if (access(XVFB, X_OK) != 0) GTEST_SKIP() << "Xvfb is not installed (Debian package xvfb)";
    ScratchFolder folder;
    std::ifstream rom_file(DISPLAY_TEST_ROM, std::ios::binary);
    folder.write("iip.img", {std::istreambuf_iterator<char>(rom_file), {}});
    folder.write("dsk.img", std::vector<uint8_t>(256, 0));

    std::optional<Child> xvfb;
    const std::optional<std::string> display_name =
        start_xvfb(xvfb, (folder.path() / "xvfb.log").string());
    ASSERT_TRUE(display_name) << "Xvfb did not start";
    Display* display = XOpenDisplay(display_name->c_str());
    ASSERT_NE(display, nullptr);
    const std::filesystem::path log = folder.path() / "kelvaron.log";
    const std::string kelvaron = std::string(KELVARON_BINARY_DIR) + "/tools/kelvaron";
    Child emulator({kelvaron, "S"},
                   {"DISPLAY=" + *display_name, "KELVARON_AUDIO=off", "SDL_AUDIODRIVER=dummy"},
                   log.string());
    ASSERT_TRUE(emulator.started());

    while (!find_window(display, DefaultRootWindow(display), "Kelvaron") && emulator.running())
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    send_key(display, XK_F5);
    EXPECT_TRUE(wait_for_text(log, "Save states wait until the Apple runs.\n")) << file_text(log);
    const std::vector<Sample> picture = {{4.0, 0xAA0000}, {24.5, 0x000000}};
    std::string seen;
    const auto deadline = std::chrono::steady_clock::now() + PICTURE_TIMEOUT;
    while (!window_shows(display, picture, seen) && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
    send_key(display, XK_F5);
    EXPECT_TRUE(wait_for_text(log, "State saved to kelvaron-state.kvs\n")) << file_text(log);
    send_key(display, XK_F8);
    EXPECT_TRUE(wait_for_text(log, "State loaded from kelvaron-state.kvs\n")) << file_text(log);
    XCloseDisplay(display);
    EXPECT_EQ(emulator.stop(), 0) << file_text(log);
}

#else

TEST(Window, F5SavesTheStateAndF8LoadsIt) {
    GTEST_SKIP() << "built without Xlib (Debian package libx11-dev)";
}

TEST(Window, PresentsAProgramThatFlipsModesInATightLoop) {
    GTEST_SKIP() << "built without Xlib (Debian package libx11-dev)";
}

TEST(Window, ShowsTheAppleScreenInItsColours) {
    GTEST_SKIP() << "built without Xlib (Debian package libx11-dev)";
}

#endif

} // namespace
} // namespace kelvaron::test
