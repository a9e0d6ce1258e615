// The real kelvaron in a window on a virtual X display (Xvfb): with the display test ROM the
// window shows full-screen low-resolution graphics, and the three colour bands and the black
// row 24 appear where the Apple screen puts them; F5 and F8 save and load the state. Skipped
// when Xvfb is not installed.
#include "cards/disk/nibble_codec.h"
#include "support/machine_fixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <csignal>
#include <cstdio>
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
    // The exit code once the process ends by itself within the timeout; -1 otherwise.
    int wait_exit(std::chrono::seconds timeout) {
        const auto deadline = std::chrono::steady_clock::now() + timeout;
        while (pid_ > 0 && std::chrono::steady_clock::now() < deadline) {
            int status = 0;
            if (waitpid(pid_, &status, WNOHANG) == pid_) {
                pid_ = -1;
                return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
        return -1;
    }
    // Sends the signal without waiting.
    void signal(int number) const {
        if (pid_ > 0) kill(pid_, number);
    }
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

// The first window whose title begins with the text.
Window find_window(Display* display, Window parent, const char* title) {
    Window root_return, parent_return;
    Window* children = nullptr;
    unsigned count = 0;
    if (!XQueryTree(display, parent, &root_return, &parent_return, &children, &count)) return 0;
    Window found = 0;
    for (unsigned i = 0; i < count && !found; ++i) {
        char* name = nullptr;
        if (XFetchName(display, children[i], &name) && name) {
            if (std::string_view(name).starts_with(title)) found = children[i];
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

// The ten-second banner and a little more.
constexpr auto PAST_THE_BANNER = std::chrono::milliseconds(13000);

// Under AddressSanitizer the desktop program's leak check is off: the GL driver and D-Bus leave
// allocations behind at exit in libraries unloaded before the report, which cannot then be
// told apart. The headless program, which has no such libraries, keeps it.
constexpr const char* DESKTOP_LEAK_CHECK = "ASAN_OPTIONS=detect_leaks=0";

// Xvfb on a display of its own and the real kelvaron on it, in a scratch folder that holds the
// given system ROM and empty disk controller and serial card ROMs.
class WindowTest : public ::testing::Test {
  protected:
    void SetUp() override {
        if (access(XVFB, X_OK) != 0) GTEST_SKIP() << "Xvfb is not installed (Debian package xvfb)";
    }

    static std::vector<uint8_t> rom(const char* path) {
        std::ifstream file(path, std::ios::binary);
        return {std::istreambuf_iterator<char>(file), {}};
    }

    // False, with a test failure, when Xvfb or kelvaron does not start.
    bool launch(const std::vector<uint8_t>& system_rom) {
        EXPECT_EQ(system_rom.size(), 12288u);
        folder.write("iip.img", system_rom);
        folder.write("dsk.img", std::vector<uint8_t>(256, 0));
        folder.write("ser.img", std::vector<uint8_t>(2048, 0));
        display_name = start_xvfb(xvfb, (folder.path() / "xvfb.log").string());
        if (!display_name) {
            ADD_FAILURE() << "Xvfb did not start";
            return false;
        }
        const std::string kelvaron = std::string(KELVARON_BINARY_DIR) + "/tools/kelvaron";
        emulator.emplace(std::vector<std::string>{kelvaron, "S"},
                         std::vector<std::string>{"DISPLAY=" + *display_name, "KELVARON_SCALE=2",
                                                  "KELVARON_AUDIO=off", "SDL_AUDIODRIVER=dummy",
                                                  DESKTOP_LEAK_CHECK},
                         (folder.path() / "kelvaron.log").string());
        EXPECT_TRUE(emulator->started());
        return emulator->started();
    }

    // The track 0 that the disk write ROM writes: 4,096 bytes of $A5.
    static std::vector<uint8_t> written_track() {
        return std::vector<uint8_t>(TRACK_BYTES_16, 0xA5);
    }

    // The disk write ROM, with the nibbles of written_track() at $E000, and drive 1 holding an
    // empty image; true once the program runs past the banner with the track written and not
    // yet back in the image.
    bool launch_disk_writer() {
        std::vector<uint8_t> system_rom = rom(DISK_WRITE_TEST_ROM);
        if (system_rom.size() != 12288u) {
            ADD_FAILURE() << "no disk write test ROM";
            return false;
        }
        const std::vector<uint8_t> track = written_track();
        std::vector<uint8_t> nibbles(TRACK_LENGTH_16);
        uint8_t work[SECTOR_WORK_AREA_SIZE];
        encode_track(0, SECTORS_16, false, track.data(), nibbles.data(), work);
        std::copy(nibbles.begin(), nibbles.end(), system_rom.begin() + 0x1000);
        folder.write("AADisk6.dsk", std::vector<uint8_t>(143360, 0));
        if (!launch(system_rom)) return false;
        wait_while_running(PAST_THE_BANNER);
        EXPECT_TRUE(emulator->running()) << output();
        return emulator->running();
    }

    // Lets real time pass while kelvaron runs.
    void wait_while_running(std::chrono::milliseconds time) {
        const auto until = std::chrono::steady_clock::now() + time;
        while (emulator->running() && std::chrono::steady_clock::now() < until)
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }

    std::string output() const {
        std::ifstream log(folder.path() / "kelvaron.log");
        return {std::istreambuf_iterator<char>(log), {}};
    }

    ScratchFolder folder;
    std::optional<Child> xvfb;
    std::optional<std::string> display_name;
    std::optional<Child> emulator;
};

TEST_F(WindowTest, ShowsTheAppleScreenInItsColours) {
    ASSERT_TRUE(launch(rom(DISPLAY_TEST_ROM)));
    Display* display = XOpenDisplay(display_name->c_str());
    ASSERT_NE(display, nullptr);
    // Enhanced display, low-resolution palette: colour 1 red, 6 cyan, 13 yellow; row 24 black.
    const std::vector<Sample> samples = {
        {4.0, 0xAA0000}, {12.0, 0x00AAAA}, {20.0, 0xFFFF55}, {24.5, 0x000000}};
    std::string seen;
    bool shown = false;
    const auto deadline = std::chrono::steady_clock::now() + PICTURE_TIMEOUT;
    while (!shown && emulator->running() && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(std::chrono::milliseconds(500));
        shown = window_shows(display, samples, seen);
    }
    XCloseDisplay(display);
    EXPECT_TRUE(shown) << "last seen: " << seen << "\nkelvaron said:\n" << output();
}

// How many pixels of the picture's top two text rows are lit (not black).
int lit_pixels_at_top(Display* display) {
    const Window window = find_window(display, DefaultRootWindow(display), "Kelvaron");
    if (!window) return 0;
    XWindowAttributes attributes;
    if (!XGetWindowAttributes(display, window, &attributes) || attributes.map_state != IsViewable)
        return 0;
    const int band = attributes.height * 2 / 25;
    XImage* image = XGetImage(display, window, 0, 0, static_cast<unsigned>(attributes.width),
                              static_cast<unsigned>(band), AllPlanes, ZPixmap);
    if (!image) return 0;
    int lit = 0;
    for (int y = 0; y < band; ++y)
        for (int x = 0; x < attributes.width; ++x)
            if ((XGetPixel(image, x, y) & 0xFFFFFF) != 0) ++lit;
    XDestroyImage(image);
    return lit;
}

// The banner's ten seconds pass while the window shows it: its text is there from the first
// frames, long before the Apple starts.
TEST_F(WindowTest, ShowsTheBannerWhileItWaits) {
    ASSERT_TRUE(launch(rom(DISPLAY_TEST_ROM)));
    Display* display = XOpenDisplay(display_name->c_str());
    ASSERT_NE(display, nullptr);
    const auto started = std::chrono::steady_clock::now();
    int lit = 0;
    while (lit < 200 && emulator->running() &&
           std::chrono::steady_clock::now() - started < std::chrono::seconds(5)) {
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        lit = lit_pixels_at_top(display);
    }
    XCloseDisplay(display);
    EXPECT_GE(lit, 200) << "the window stayed dark during the banner\n" << output();
}

// A program that flips text/graphics and low/high resolution as fast as it can while the
// window presents: the emulation thread scans every frame out whole, so nothing divides by
// a column count of a mode that changed half-way, and (under ThreadSanitizer) nothing races.
TEST_F(WindowTest, PresentsAProgramThatFlipsModesInATightLoop) {
    ASSERT_TRUE(launch(rom(FLIP_TEST_ROM)));
    wait_while_running(PAST_THE_BANNER + std::chrono::milliseconds(3000));
    const bool survived = emulator->running();
    const int code = emulator->stop();
    EXPECT_TRUE(survived) << output();
    EXPECT_EQ(code, 0) << output();
    EXPECT_NE(output().find("Files closed, Kelvaron terminated."), std::string::npos) << output();
}

// Runs a command with the display set and returns what it printed.
std::string command_output(const std::string& display, const std::string& command) {
    std::string output;
    FILE* pipe = ::popen(("DISPLAY=" + display + " " + command).c_str(), "r");
    if (!pipe) return output;
    char buffer[256];
    while (std::fgets(buffer, sizeof buffer, pipe))
        output += buffer;
    ::pclose(pipe);
    return output;
}

// Ctrl+Shift+C puts the Apple's text screen on the clipboard as lines of plain text.
TEST_F(WindowTest, CtrlShiftCCopiesTheTextScreen) {
    if (access("/usr/bin/xdotool", X_OK) != 0 || access("/usr/bin/xclip", X_OK) != 0)
        GTEST_SKIP() << "xdotool and xclip are not installed (Debian packages xdotool, xclip)";
    ASSERT_TRUE(launch(rom(TEXT_TEST_ROM)));
    wait_while_running(PAST_THE_BANNER);
    ASSERT_TRUE(emulator->running());
    // No window manager: the keys go to the window under the pointer.
    command_output(
        *display_name,
        "xdotool search --name '^Kelvaron' mousemove --window %1 20 20 key ctrl+shift+c");
    std::string copied;
    for (int i = 0; i < 20 && copied.empty(); ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(250));
        copied = command_output(*display_name, "xclip -o -selection clipboard 2>/dev/null");
    }
    EXPECT_EQ(copied.substr(0, copied.find('\n')), "HELLO FROM THE APPLE") << output();
    EXPECT_EQ(std::count(copied.begin(), copied.end(), '\n'), 24) << copied;
}

// Thirty keys typed at 30 ms each into the name editor all arrive, although the window hands
// them to the machine in bunches: the upper-case name (the Apple's Caps Lock is on) then opens
// the lower-case file, and the title names it.
TEST_F(WindowTest, ThirtyKeysTypedQuicklyInTheNameEditorAllArrive) {
    if (access("/usr/bin/xdotool", X_OK) != 0)
        GTEST_SKIP() << "xdotool is not installed (Debian package xdotool)";
    folder.write("abcdefghijklmnopqrstuvwxyz.dsk", std::vector<uint8_t>(143360, 0));
    ASSERT_TRUE(launch(rom(TEXT_TEST_ROM)));
    wait_while_running(PAST_THE_BANNER);
    ASSERT_TRUE(emulator->running());
    command_output(*display_name,
                   "xdotool search --name '^Kelvaron' mousemove --window %1 20 20 "
                   "key F1 sleep 0.5 key 2 sleep 0.5 key 1 sleep 0.5 "
                   "key --delay 30 BackSpace BackSpace BackSpace BackSpace BackSpace BackSpace "
                   "BackSpace BackSpace BackSpace BackSpace BackSpace "
                   "type --delay 30 abcdefghijklmnopqrstuvwxyz.dsk");
    command_output(*display_name, "xdotool key Return sleep 0.5 key Escape sleep 0.5 key Escape");
    Display* display = XOpenDisplay(display_name->c_str());
    ASSERT_NE(display, nullptr);
    bool titled = false;
    for (int i = 0; i < 50 && !titled; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        titled = find_window(display, DefaultRootWindow(display),
                             "Kelvaron - 1: ABCDEFGHIJKLMNOPQRSTUVWXYZ.DSK ") != 0;
    }
    XCloseDisplay(display);
    EXPECT_TRUE(titled) << output();
    EXPECT_EQ(emulator->stop(), 0) << output();
}

// The source side of an XDND drag and drop, as a file manager plays it: enter, position, drop,
// then the file list handed over as the selection's text/uri-list. False when the target
// does not take it within a few seconds.
bool xdnd_drop(Display* display, Window target, const std::string& uri_list) {
    const Window source =
        XCreateSimpleWindow(display, DefaultRootWindow(display), 0, 0, 1, 1, 0, 0, 0);
    auto atom = [&](const char* name) { return XInternAtom(display, name, False); };
    const Atom selection = atom("XdndSelection");
    const Atom uri = atom("text/uri-list");
    XSetSelectionOwner(display, selection, source, CurrentTime);
    auto send = [&](const char* message, long l1, long l2, long l3, long l4) {
        XEvent event{};
        event.xclient.type = ClientMessage;
        event.xclient.display = display;
        event.xclient.window = target;
        event.xclient.message_type = atom(message);
        event.xclient.format = 32;
        event.xclient.data.l[0] = static_cast<long>(source);
        event.xclient.data.l[1] = l1;
        event.xclient.data.l[2] = l2;
        event.xclient.data.l[3] = l3;
        event.xclient.data.l[4] = l4;
        XSendEvent(display, target, False, NoEventMask, &event);
        XFlush(display);
    };
    int x = 0, y = 0;
    Window child = 0;
    XTranslateCoordinates(display, target, DefaultRootWindow(display), 50, 50, &x, &y, &child);
    send("XdndEnter", 5L << 24, static_cast<long>(uri), 0, 0);
    send("XdndPosition", 0, static_cast<long>(x) << 16 | y, CurrentTime,
         static_cast<long>(atom("XdndActionCopy")));
    bool dropped = false;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (std::chrono::steady_clock::now() < deadline) {
        if (!XPending(display)) {
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
            continue;
        }
        XEvent event;
        XNextEvent(display, &event);
        if (event.type == ClientMessage && event.xclient.message_type == atom("XdndStatus") &&
            !dropped) {
            send("XdndDrop", 0, CurrentTime, 0, 0);
            dropped = true;
        } else if (event.type == SelectionRequest) {
            const XSelectionRequestEvent& request = event.xselectionrequest;
            XChangeProperty(display, request.requestor, request.property, request.target, 8,
                            PropModeReplace,
                            reinterpret_cast<const unsigned char*>(uri_list.data()),
                            static_cast<int>(uri_list.size()));
            XEvent reply{};
            reply.xselection.type = SelectionNotify;
            reply.xselection.requestor = request.requestor;
            reply.xselection.selection = request.selection;
            reply.xselection.target = request.target;
            reply.xselection.property = request.property;
            reply.xselection.time = request.time;
            XSendEvent(display, request.requestor, False, NoEventMask, &reply);
            XFlush(display);
        } else if (event.type == ClientMessage &&
                   event.xclient.message_type == atom("XdndFinished")) {
            XDestroyWindow(display, source);
            return true;
        }
    }
    XDestroyWindow(display, source);
    return false;
}

// An image dropped on the window goes into drive 1 as the drive panel would put it there: the
// old image's written track goes back into its file first; the title names the new image.
TEST_F(WindowTest, ADroppedImageReplacesDriveOnesAfterWritingItBack) {
    folder.write("dropped.dsk", std::vector<uint8_t>(143360, 0x22));
    ASSERT_TRUE(launch_disk_writer());
    const std::vector<uint8_t> track = written_track();

    Display* display = XOpenDisplay(display_name->c_str());
    ASSERT_NE(display, nullptr);
    const Window window = find_window(display, DefaultRootWindow(display), "Kelvaron");
    ASSERT_NE(window, 0u);
    const std::string uri = "file://" + (folder.path() / "dropped.dsk").string() + "\r\n";
    EXPECT_TRUE(xdnd_drop(display, window, uri));
    bool titled = false;
    for (int i = 0; i < 40 && !titled; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        titled = find_window(display, DefaultRootWindow(display), "Kelvaron - 1: dropped.dsk") != 0;
    }
    XCloseDisplay(display);
    EXPECT_TRUE(titled) << output();
    const std::vector<uint8_t> image = folder.read("AADisk6.dsk");
    ASSERT_EQ(image.size(), 143360u);
    EXPECT_TRUE(std::equal(track.begin(), track.end(), image.begin()))
        << "the old image's track was not written back\n"
        << output();
    EXPECT_EQ(emulator->stop(), 0) << output();
    EXPECT_EQ(folder.read("dropped.dsk"), std::vector<uint8_t>(143360, 0x22))
        << "nothing was written to the new image";
}

// The program ends from outside while drive 1 holds a written track that is not back in the
// image yet (the motor is still on): the orderly shutdown writes it back first. When the
// display went away, the exit code is 1 with one line saying why.
enum class Ending { connection_broken, window_destroyed, hangup, quit_signal };

class WindowEnding : public WindowTest, public ::testing::WithParamInterface<Ending> {};

TEST_P(WindowEnding, WritesTheDisksBackFirst) {
    const Ending ending = GetParam();
    ASSERT_TRUE(launch_disk_writer());
    const std::vector<uint8_t> track = written_track();

    const bool display_lost =
        ending == Ending::window_destroyed || ending == Ending::connection_broken;
    if (ending == Ending::window_destroyed) {
        Display* display = XOpenDisplay(display_name->c_str());
        ASSERT_NE(display, nullptr);
        const Window window = find_window(display, DefaultRootWindow(display), "Kelvaron");
        ASSERT_NE(window, 0u);
        XDestroyWindow(display, window);
        XSync(display, False);
        XCloseDisplay(display);
    }
    if (ending == Ending::connection_broken) xvfb->signal(SIGKILL);
    if (ending == Ending::hangup) emulator->signal(SIGHUP);
    if (ending == Ending::quit_signal) emulator->signal(SIGQUIT);
    const int code = emulator->wait_exit(std::chrono::seconds(30));
    const std::string said = output();
    EXPECT_EQ(code, display_lost ? 1 : 0) << said;
    EXPECT_EQ(said.find("The display went away") != std::string::npos, display_lost) << said;
    EXPECT_NE(said.find("Files closed, Kelvaron terminated."), std::string::npos) << said;
    const std::vector<uint8_t> image = folder.read("AADisk6.dsk");
    ASSERT_EQ(image.size(), 143360u);
    EXPECT_TRUE(std::equal(track.begin(), track.end(), image.begin()))
        << "track 0 was not written back\n"
        << said;
}

std::string ending_name(const ::testing::TestParamInfo<Ending>& info) {
    constexpr std::array<const char*, 4> names{"connection_broken", "window_destroyed", "hangup",
                                               "quit_signal"};
    return names[static_cast<std::size_t>(info.param)];
}

INSTANTIATE_TEST_SUITE_P(Endings, WindowEnding,
                         ::testing::Values(Ending::connection_broken, Ending::window_destroyed,
                                           Ending::hangup, Ending::quit_signal),
                         ending_name);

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
TEST_F(WindowTest, F5SavesTheStateAndF8LoadsIt) {
    ASSERT_TRUE(launch(rom(DISPLAY_TEST_ROM)));
    Display* display = XOpenDisplay(display_name->c_str());
    ASSERT_NE(display, nullptr);
    const std::filesystem::path log = folder.path() / "kelvaron.log";
    while (!find_window(display, DefaultRootWindow(display), "Kelvaron") && emulator->running())
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    send_key(display, XK_F5);
    EXPECT_TRUE(wait_for_text(log, "Save states wait until the Apple runs.\n")) << output();
    const std::vector<Sample> picture = {{4.0, 0xAA0000}, {24.5, 0x000000}};
    std::string seen;
    const auto deadline = std::chrono::steady_clock::now() + PICTURE_TIMEOUT;
    while (!window_shows(display, picture, seen) && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
    send_key(display, XK_F5);
    EXPECT_TRUE(wait_for_text(log, "State saved to kelvaron-state.kvs\n")) << output();
    send_key(display, XK_F8);
    EXPECT_TRUE(wait_for_text(log, "State loaded from kelvaron-state.kvs\n")) << output();
    XCloseDisplay(display);
    EXPECT_EQ(emulator->stop(), 0) << output();
}

#else

TEST(WindowTest, NeedsXlib) {
    GTEST_SKIP() << "built without Xlib (Debian package libx11-dev)";
}

#endif

} // namespace
} // namespace kelvaron::test
