// The real kelvaron in a window on a virtual X display (Xvfb): with the display test ROM the
// window shows full-screen low-resolution graphics, and the three colour bands and the black
// row 24 appear where the Apple screen puts them; F5 and F8 save and load the state; the
// overlay's messages and drive lamps show over the picture, never in a screenshot; the disk
// picker inserts and refuses images. Skipped when Xvfb is not installed.
#include "cards/disk/nibble_codec.h"
#include "platform/font.h"
#include "support/machine_fixture.h"
#include "support/picture.h"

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

// The pixels of the window, empty while it is not shown.
Picture window_picture(Display* display) {
    Picture picture;
    const Window window = find_window(display, DefaultRootWindow(display), "Kelvaron");
    if (!window) return picture;
    XWindowAttributes attributes;
    if (!XGetWindowAttributes(display, window, &attributes) || attributes.map_state != IsViewable)
        return picture;
    XImage* image = XGetImage(display, window, 0, 0, static_cast<unsigned>(attributes.width),
                              static_cast<unsigned>(attributes.height), AllPlanes, ZPixmap);
    if (!image) return picture;
    picture.width = static_cast<unsigned>(attributes.width);
    picture.height = static_cast<unsigned>(attributes.height);
    picture.pixels.reserve(std::size_t{picture.width} * picture.height * 3);
    for (int y = 0; y < attributes.height; ++y)
        for (int x = 0; x < attributes.width; ++x) {
            const unsigned long pixel = XGetPixel(image, x, y);
            for (const int shift : {16, 8, 0})
                picture.pixels.push_back(static_cast<uint8_t>(pixel >> shift));
        }
    XDestroyImage(image);
    return picture;
}

uint32_t rgb_of(const Rgb& rgb) {
    return static_cast<uint32_t>(rgb[0]) << 16 | static_cast<uint32_t>(rgb[1]) << 8 | rgb[2];
}

// Where the Apple's picture is: in the window it fills the middle at 4:3 (KELVARON_SCALE=2:
// 640 x 480); a screenshot is the frame alone.
struct Area {
    int left = 0, top = 0, width = 0, height = 0;
};

Area window_area(const Picture& window) {
    Area area{0, 0, static_cast<int>(window.width), static_cast<int>(window.height)};
    if (area.width * 3 > area.height * 4)
        area.width = area.height * 4 / 3;
    else
        area.height = area.width * 3 / 4;
    area.left = (static_cast<int>(window.width) - area.width) / 2;
    area.top = (static_cast<int>(window.height) - area.height) / 2;
    return area;
}

Area whole(const Picture& picture) {
    return {0, 0, static_cast<int>(picture.width), static_cast<int>(picture.height)};
}

// True when the area shows every sample's colour at the middle of its row.
bool area_shows(const Picture& picture, const Area& area, const std::vector<Sample>& samples,
                std::string& seen) {
    seen.clear();
    if (picture.width == 0) return false;
    bool all = true;
    for (const Sample& s : samples) {
        const int y = area.top + static_cast<int>(s.row / 25.0 * area.height);
        const uint32_t got = rgb_of(picture.at(static_cast<unsigned>(area.left + area.width / 2),
                                               static_cast<unsigned>(y)));
        char text[16];
        std::snprintf(text, sizeof text, "%06X ", got);
        seen += text;
        all = all && close_to(got, s.rgb);
    }
    return all;
}

bool window_shows(Display* display, const std::vector<Sample>& samples, std::string& seen) {
    const Picture window = window_picture(display);
    return area_shows(window, window_area(window), samples, seen);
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
        // A window that goes away while the test looks at it (SDL's short-lived ones as the
        // window opens) fails that one call, not the test: Xlib's own handler would exit.
        XSetErrorHandler([](Display*, XErrorEvent*) { return 0; });
    }

    static std::vector<uint8_t> rom(const std::string& path) {
        std::ifstream file(path, std::ios::binary);
        return {std::istreambuf_iterator<char>(file), {}};
    }

    // False, with a test failure, when Xvfb or kelvaron does not start. The recent images
    // are kept in the scratch folder, never in the user's.
    bool launch(const std::vector<uint8_t>& system_rom,
                const std::vector<uint8_t>& disk_rom = std::vector<uint8_t>(256, 0)) {
        EXPECT_EQ(system_rom.size(), 12288u);
        folder.write("iip.img", system_rom);
        folder.write("dsk.img", disk_rom);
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
                                                  "XDG_STATE_HOME=" + folder.path().string(),
                                                  DESKTOP_LEAK_CHECK},
                         (folder.path() / "kelvaron.log").string());
        EXPECT_TRUE(emulator->started());
        return emulator->started();
    }

    // Our firmware with the demo disk in drive 1, as the quick start runs them.
    bool launch_demo() {
        const std::string firmware = KELVARON_FIRMWARE_DIR;
        folder.write("AADisk6.dsk", rom(firmware + "/demo.dsk"));
        return launch(rom(firmware + "/iip.img"), rom(firmware + "/dsk.img"));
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
    const Picture picture = window_picture(display);
    int lit = 0;
    for (unsigned y = 0; y < picture.height * 2 / 25; ++y)
        for (unsigned x = 0; x < picture.width; ++x)
            if (rgb_of(picture.at(x, y)) != 0) ++lit;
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
    // The window exists before it takes keys: the banner drawn says it is up.
    const auto shown_by = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (lit_pixels_at_top(display) < 200 && emulator->running() &&
           std::chrono::steady_clock::now() < shown_by)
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

// Waits until the condition holds; false after the timeout.
template <class Condition>
bool wait_until(Condition condition, std::chrono::milliseconds timeout = PICTURE_TIMEOUT) {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    while (!condition()) {
        if (std::chrono::steady_clock::now() > deadline) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    return true;
}

bool close_to(const Rgb& got, const Rgb& want) {
    return close_to(rgb_of(got), rgb_of(want));
}

constexpr Rgb OVERLAY_TEXT{255, 255, 255};

// True when the picture shows the text somewhere in the overlay's glyphs (code page 437,
// 8 x 16, one picture pixel a glyph pixel, as at KELVARON_SCALE=2) in the colour: each lit
// pixel of its glyphs in that colour, none of the others.
bool shows_text(const Picture& picture, std::string_view text, const Rgb& colour) {
    const unsigned width = static_cast<unsigned>(text.size()) * 8;
    // The lit pixels first: most places fail at the first of them.
    std::vector<std::pair<unsigned, unsigned>> lit, unlit;
    for (unsigned row = 0; row < 16; ++row)
        for (unsigned x = 0; x < width; ++x) {
            const Glyph& glyph = CP437_FONT[static_cast<uint8_t>(text[x / 8])];
            ((glyph[row] & (0x80 >> (x % 8))) != 0 ? lit : unlit).emplace_back(x, row);
        }
    for (unsigned top = 0; top + 16 <= picture.height; ++top)
        for (unsigned left = 0; left + width <= picture.width; ++left) {
            const auto in_colour = [&](const std::pair<unsigned, unsigned>& p) {
                return close_to(picture.at(left + p.first, top + p.second), colour);
            };
            if (std::all_of(lit.begin(), lit.end(), in_colour) &&
                std::none_of(unlit.begin(), unlit.end(), in_colour))
                return true;
        }
    return false;
}

int pixels_in_colour(const Picture& picture, const Rgb& colour) {
    int count = 0;
    for (unsigned y = 0; y < picture.height; ++y)
        for (unsigned x = 0; x < picture.width; ++x)
            if (close_to(picture.at(x, y), colour)) ++count;
    return count;
}

// The first file in the folder whose name starts and ends so.
std::optional<std::filesystem::path> file_named(const std::filesystem::path& folder,
                                                std::string_view start, std::string_view end) {
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
        const std::string name = entry.path().filename().string();
        if (name.starts_with(start) && name.ends_with(end)) return entry.path();
    }
    return std::nullopt;
}

// F5's message shows over the picture in the window, while F12's screenshot, taken as it
// shows, holds the picture alone: no pixel of the overlay's text anywhere in it.
TEST_F(WindowTest, F5sMessageShowsInTheWindowButNotInTheScreenshot) {
    ASSERT_TRUE(launch(rom(DISPLAY_TEST_ROM)));
    Display* display = XOpenDisplay(display_name->c_str());
    ASSERT_NE(display, nullptr);
    const std::vector<Sample> picture = {
        {4.0, 0xAA0000}, {12.0, 0x00AAAA}, {20.0, 0xFFFF55}, {24.5, 0x000000}};
    std::string seen;
    ASSERT_TRUE(wait_until([&] { return window_shows(display, picture, seen); }))
        << "last seen: " << seen << "\n"
        << output();
    const std::string message = "State saved to kelvaron-state.kvs";
    EXPECT_FALSE(shows_text(window_picture(display), message, OVERLAY_TEXT));
    send_key(display, XK_F5);
    EXPECT_TRUE(
        wait_until([&] { return shows_text(window_picture(display), message, OVERLAY_TEXT); },
                   std::chrono::seconds(3)))
        << output();
    send_key(display, XK_F12);
    const std::filesystem::path log = folder.path() / "kelvaron.log";
    ASSERT_TRUE(wait_for_text(log, "Screenshot written to kelvaron-")) << output();
    EXPECT_TRUE(shows_text(window_picture(display), message, OVERLAY_TEXT))
        << "the message went away before the screenshot";
    XCloseDisplay(display);

    const auto shot = file_named(folder.path(), "kelvaron-", ".png");
    ASSERT_TRUE(shot) << output();
    const Picture screenshot = read_png(shot->string());
    ASSERT_EQ(screenshot.width, 640u);
    ASSERT_EQ(screenshot.height, 400u);
    EXPECT_TRUE(area_shows(screenshot, whole(screenshot), picture, seen)) << "seen: " << seen;
    EXPECT_FALSE(shows_text(screenshot, message, OVERLAY_TEXT));
    EXPECT_EQ(pixels_in_colour(screenshot, OVERLAY_TEXT), 0);
    EXPECT_EQ(emulator->stop(), 0) << output();
}

// The overlay's drive lamps, in the bottom text row of the window's picture, right half.
struct Lamps {
    int lit = 0;
    int unlit = 0;
    int64_t lit_x = 0; // the sums of the pixels' x
    int64_t unlit_x = 0;

    // Drive 1's lamp (the left one) lit, drive 2's not.
    bool drive_one_lit() const { return lit >= 64 && unlit >= 64 && lit_x / lit < unlit_x / unlit; }
    bool both_out() const { return lit == 0 && unlit >= 128; }
};

constexpr Rgb LAMP_LIT{255, 48, 48};
constexpr Rgb LAMP_UNLIT{72, 72, 72};

Lamps window_lamps(Display* display) {
    const Picture window = window_picture(display);
    Lamps lamps;
    if (window.width == 0) return lamps;
    const Area area = window_area(window);
    for (int y = area.top + area.height * 24 / 25; y < area.top + area.height; ++y)
        for (int x = area.left + area.width / 2; x < area.left + area.width; ++x) {
            const Rgb pixel = window.at(static_cast<unsigned>(x), static_cast<unsigned>(y));
            if (close_to(pixel, LAMP_LIT)) {
                ++lamps.lit;
                lamps.lit_x += x;
            } else if (close_to(pixel, LAMP_UNLIT)) {
                ++lamps.unlit;
                lamps.unlit_x += x;
            }
        }
    return lamps;
}

// Drive 1's lamp lights as the demo disk boots (the motor runs while the boot sectors are
// read) and goes out when the demo's disk page turns the motor off.
TEST_F(WindowTest, DriveOnesLampLightsWhileTheDiskIsRead) {
    ASSERT_TRUE(launch_demo());
    Display* display = XOpenDisplay(display_name->c_str());
    ASSERT_NE(display, nullptr);
    Lamps lamps;
    EXPECT_TRUE(wait_until([&] { return (lamps = window_lamps(display)).drive_one_lit(); }))
        << "lit " << lamps.lit << ", unlit " << lamps.unlit << "\n"
        << output();
    // The menu's key 9: write a sector, read it back, motor off.
    wait_while_running(std::chrono::milliseconds(1000));
    send_key(display, XK_9);
    EXPECT_TRUE(wait_until([&] { return (lamps = window_lamps(display)).both_out(); },
                           std::chrono::seconds(20)))
        << "lit " << lamps.lit << ", unlit " << lamps.unlit << "\n"
        << output();
    XCloseDisplay(display);
    EXPECT_EQ(emulator->stop(), 0) << output();
}

// Ctrl+Shift+O, the image's name typed to find it and Enter put it into drive 1: the title
// names it. An image too short to be one is refused: the overlay says why, and drive 1 keeps
// the image it had.
TEST_F(WindowTest, ThePickerInsertsAnImageAndSaysWhyItRefusesOne) {
    if (access("/usr/bin/xdotool", X_OK) != 0)
        GTEST_SKIP() << "xdotool is not installed (Debian package xdotool)";
    folder.write("AADisk6.dsk", std::vector<uint8_t>(143360, 0));
    folder.write("picked.dsk", std::vector<uint8_t>(143360, 0x11));
    folder.write("short.dsk", {1, 2, 3});
    ASSERT_TRUE(launch(rom(TEXT_TEST_ROM)));
    wait_while_running(PAST_THE_BANNER);
    ASSERT_TRUE(emulator->running());
    Display* display = XOpenDisplay(display_name->c_str());
    ASSERT_NE(display, nullptr);
    const auto titled = [&](const char* title) {
        return find_window(display, DefaultRootWindow(display), title) != 0;
    };
    EXPECT_TRUE(wait_until([&] { return titled("Kelvaron - 1: AADisk6.dsk "); })) << output();

    command_output(*display_name, "xdotool search --name '^Kelvaron' mousemove --window %1 20 20 "
                                  "key ctrl+shift+o sleep 0.5 type picked");
    command_output(*display_name, "xdotool key Return");
    EXPECT_TRUE(wait_until([&] { return titled("Kelvaron - 1: picked.dsk "); })) << output();

    command_output(*display_name, "xdotool key ctrl+shift+o sleep 0.5 type short");
    command_output(*display_name, "xdotool key Return");
    const std::filesystem::path log = folder.path() / "kelvaron.log";
    EXPECT_TRUE(wait_for_text(log, "Cannot put short.dsk into Drive 1: \"short.dsk\" is too "
                                   "short for a disk image (3 bytes)\n"))
        << output();
    for (const char* why : {"Cannot put short.dsk into Drive 1:", "is too short", "(3 bytes)"})
        EXPECT_TRUE(
            wait_until([&] { return shows_text(window_picture(display), why, OVERLAY_TEXT); },
                       std::chrono::seconds(3)))
            << why;
    EXPECT_TRUE(titled("Kelvaron - 1: picked.dsk ")) << output();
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
