// kelvaron-headless with KELVARON_SERIAL: a real client on the far end of a pseudo-terminal,
// a TCP port and a tty path, and an echo program of ours booted from a disk on the Apple.
// Each client sends its data, checks the echo, then sends one byte more, so that the
// script's wait ends only after everything that was checked has come back.
#include "cards/disk/nibble_codec.h"
#include "serial/background_program.h"
#include "support/machine_fixture.h"
#include "support/run_program.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <random>
#include <sys/socket.h>
#include <sys/un.h>
#include <termios.h>
#include <unistd.h>

namespace kelvaron {
namespace {

using namespace std::chrono_literals;
using test::BackgroundProgram;

// 35 tracks of 16 sectors of 256 bytes.
constexpr std::size_t DISK_BYTES = 143360;
constexpr auto EXCHANGE_TIME = 120s;

// A file that cannot be opened gives an empty vector, which the size check in insert_echo_disk
// catches.
std::vector<uint8_t> file_bytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The fixed seed gives the same bytes in every run, so a failure can be repeated. The mask limits
// the values: 0x7F keeps them within seven data bits.
std::vector<uint8_t> random_bytes(std::size_t count, uint8_t mask = 0xFF) {
    std::mt19937 generator(1234);
    std::vector<uint8_t> bytes(count);
    for (uint8_t& b : bytes)
        b = static_cast<uint8_t>(generator() & mask);
    return bytes;
}

// A descriptor closed with its owner.
struct Descriptor {
    int fd = -1;
    explicit Descriptor(int f = -1) : fd(f) {}
    ~Descriptor() {
        if (fd >= 0) close(fd);
    }
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(Descriptor&& other) noexcept {
        std::swap(fd, other.fd);
        return *this;
    }
};

int connect_tcp(int port) {
    const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<uint16_t>(port));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0) return fd;
    close(fd);
    return -1;
}

// The emulator may not be listening yet, and the connection is then refused, so each try takes a
// new socket, 20 ms after the last. The clock is checked after the try, so at least one is made.
int connect_tcp_within(int port, std::chrono::milliseconds timeout) {
    const auto limit = std::chrono::steady_clock::now() + timeout;
    for (;;) {
        const int fd = connect_tcp(port);
        if (fd >= 0 || std::chrono::steady_clock::now() > limit) return fd;
        std::this_thread::sleep_for(20ms);
    }
}

// A port nobody listens on just now.
int free_port() {
    // Binding to port 0 lets the kernel pick a free port, and getsockname reads which one. The
    // probe closes on return, which releases the port for the emulator.
    Descriptor probe(socket(AF_INET, SOCK_STREAM, 0));
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    bind(probe.fd, reinterpret_cast<sockaddr*>(&address), sizeof address);
    socklen_t length = sizeof address;
    getsockname(probe.fd, reinterpret_cast<sockaddr*>(&address), &length);
    return ntohs(address.sin_port);
}

class SerialEndToEnd : public ::testing::Test {
  protected:
    // copy_file throws when an image is missing, which fails the test before its body runs.
    void SetUp() override {
        for (const char* rom : {"iip.img", "dsk.img", "ser.img"})
            std::filesystem::copy_file(std::string(KELVARON_FIRMWARE_DIR) + "/" + rom,
                                       folder.path() / rom);
    }

    // The echo program as drive 1's boot sector; control 0 keeps the switches' settings.
    void insert_echo_disk(uint8_t control = 0, uint8_t command = 0) {
        std::vector<uint8_t> sector = file_bytes(SERIAL_ECHO_SECTOR);
        ASSERT_EQ(sector.size(), 256u);
        // Bytes 4 and 5 of the sector carry the register values, so one build of the echo program
        // serves different line formats.
        sector[4] = control;
        sector[5] = command;
        std::vector<uint8_t> disk(DISK_BYTES, 0);
        // The image holds its sectors in an order of its own, so the place of the boot sector
        // comes from the codec's table; the rest of the disk stays zero.
        std::copy(sector.begin(), sector.end(), disk.begin() + sector_order[0] * SECTOR_BYTES);
        folder.write("AADisk6.dsk", disk);
    }

    // kelvaron-headless until the card has sent `count` bytes.
    std::unique_ptr<BackgroundProgram> start_emulator(const std::string& serial,
                                                      std::size_t count) {
        // The temporary stream closes at the end of the statement, so the script is written out
        // before the program starts. count takes in the closing byte: 10240 bytes of data make
        // 10241.
        std::ofstream("script.txt") << "serial-wait-sent " << count << " 120\nquit\n";
        return std::make_unique<BackgroundProgram>(
            test::built_program("kelvaron-headless"),
            std::vector<std::string>{"--script", "script.txt", "I"},
            std::vector<std::string>{"KELVARON_SERIAL=" + serial});
    }

    // Sends the data, expects it back, then sends the closing byte.
    void echo_and_close(int fd, const std::vector<uint8_t>& data) {
        const std::vector<uint8_t> back = test::echo_through(fd, data, EXCHANGE_TIME);
        EXPECT_EQ(back.size(), data.size());
        std::size_t first = 0;
        while (first < std::min(back.size(), data.size()) && back[first] == data[first])
            ++first;
        EXPECT_TRUE(back == data) << "the echo differs from byte " << first << std::hex << ": "
                                  << (first < back.size() ? int(back[first]) : -1) << " for "
                                  << (first < data.size() ? int(data[first]) : -1) << " then "
                                  << int(back[first + 1]) << " " << int(data[first + 1]);
        // Until this byte is echoed the emulator's count is one short, so its wait cannot end
        // while checked bytes are still under way. The echo of this byte is not read.
        const uint8_t last = '.';
        EXPECT_EQ(write(fd, &last, 1), 1);
    }

    // finish comes first because it joins the reader: only then do err and out hold all the text.
    // It gives -1 after a timeout and more than 128 after a signal, so both fail here too.
    void expect_clean_end(BackgroundProgram& emulator) {
        EXPECT_EQ(emulator.finish(60s), 0) << emulator.err();
        EXPECT_EQ(emulator.err().find("No serial port present"), std::string::npos);
        EXPECT_NE(emulator.out().find("Files closed, Kelvaron terminated."), std::string::npos);
    }

    // A pair of pseudo-terminals from socat, one end at apple_end for the emulator; returns
    // the other end opened raw, or -1 when the pair did not come up.
    int open_pty_pair(const std::string& apple_end) {
        const std::string far_end = (folder.path() / "far").string();
        pty_pair = std::make_unique<BackgroundProgram>(
            SOCAT_PROGRAM,
            std::vector<std::string>{"pty,rawer,link=" + apple_end, "pty,rawer,link=" + far_end});
        // socat makes the two links some time after it starts; 300 turns of 10 ms wait about 3
        // seconds for them.
        for (int i = 0;
             i < 300 && !(std::filesystem::exists(apple_end) && std::filesystem::exists(far_end));
             ++i)
            std::this_thread::sleep_for(10ms);
        if (!std::filesystem::exists(far_end)) return -1;
        // O_NOCTTY keeps the terminal from becoming the test's controlling terminal. Raw mode
        // turns off echo, line editing and character translation, which would alter random bytes.
        const int fd = open(far_end.c_str(), O_RDWR | O_NOCTTY);
        termios raw{};
        tcgetattr(fd, &raw);
        cfmakeraw(&raw);
        tcsetattr(fd, TCSANOW, &raw);
        return fd;
    }

    test::ScratchFolder folder;
    // Keeps socat, and with it the pair, running until the test ends. Declared after folder, so it
    // is destroyed first and socat is gone before the folder's destructor runs.
    std::unique_ptr<BackgroundProgram> pty_pair;
};

TEST_F(SerialEndToEnd, PseudoTerminalEchoesTenKilobytesToATerminalProgram) {
    insert_echo_disk();
    const std::vector<uint8_t> data = random_bytes(10240);
    auto emulator = start_emulator("pty", data.size() + 1);
    // The emulator names its terminal on standard error, and error_line strips the prefix, leaving
    // for example /dev/pts/3. After a timeout the result is empty and the next check fails.
    const std::string far_end = emulator->error_line("serial: ", 30s);
    ASSERT_EQ(far_end.rfind("/dev/pts/", 0), 0u) << emulator->err();

    // socat attaches to the terminal like a terminal program and hands its bytes on to us.
    const std::string socket_path = (folder.path() / "client.sock").string();
    // The socket must be listening before socat starts, since UNIX-CONNECT fails when nobody is
    // there.
    Descriptor listener(socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0));
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::snprintf(address.sun_path, sizeof address.sun_path, "%s", socket_path.c_str());
    ASSERT_EQ(bind(listener.fd, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    ASSERT_EQ(listen(listener.fd, 1), 0);
    BackgroundProgram socat(SOCAT_PROGRAM,
                            {far_end + ",rawer,b9600", "UNIX-CONNECT:" + socket_path});
    // accept alone would block for good if socat never connected; poll limits the wait to 30
    // seconds.
    pollfd waiting{listener.fd, POLLIN, 0};
    ASSERT_EQ(poll(&waiting, 1, 30000), 1) << socat.err();
    Descriptor client(accept(listener.fd, nullptr, nullptr));

    // The pseudo-terminal's termios is the far end's too: it shows the switches' line.
    termios t{};
    // Opened only to read the settings; O_NONBLOCK keeps open from waiting for a carrier.
    Descriptor far(open(far_end.c_str(), O_RDONLY | O_NOCTTY | O_NONBLOCK));
    ASSERT_EQ(tcgetattr(far.fd, &t), 0);
    EXPECT_EQ(t.c_cflag & CSIZE, static_cast<tcflag_t>(CS8));

    echo_and_close(client.fd, data);
    expect_clean_end(*emulator);
}

TEST_F(SerialEndToEnd, TcpPortEchoesToAClientThatLeavesAndComesBack) {
    insert_echo_disk();
    const std::vector<uint8_t> first = random_bytes(5120);
    // The second client's bytes are the first's in reverse, so an echo left over from the first
    // exchange cannot pass for the second.
    const std::vector<uint8_t> second(first.rbegin(), first.rend());
    const int port = free_port();
    // The count runs over both clients: 5120 + 5120 bytes and the one closing byte, which only the
    // returning client sends.
    auto emulator = start_emulator("tcp:" + std::to_string(port), 10240 + 1);

    {
        Descriptor client(connect_tcp_within(port, 30s));
        ASSERT_GE(client.fd, 0) << emulator->err();
        const std::vector<uint8_t> back = test::echo_through(client.fd, first, EXCHANGE_TIME);
        EXPECT_TRUE(back == first) << back.size() << " bytes came back";

        // A second client meanwhile is turned away with a line of text.
        Descriptor other(connect_tcp(port));
        ASSERT_GE(other.fd, 0);
        pollfd answer{other.fd, POLLIN, 0};
        ASSERT_EQ(poll(&answer, 1, 30000), 1);
        char buffer[256];
        const ssize_t got = read(other.fd, buffer, sizeof buffer);
        EXPECT_GT(got, 0);
        EXPECT_NE(std::string(buffer, static_cast<std::size_t>(std::max<ssize_t>(got, 0)))
                      .find("has a client"),
                  std::string::npos);
        EXPECT_EQ(read(other.fd, buffer, sizeof buffer), 0) << "and closed";
    }
    Descriptor again(connect_tcp_within(port, 30s));
    ASSERT_GE(again.fd, 0);
    echo_and_close(again.fd, second);
    expect_clean_end(*emulator);
}

// The windowed program on a virtual display serves the same TCP port while its window shows.
TEST_F(SerialEndToEnd, TheWindowedProgramEchoesThroughItsTcpPort) {
    if (access("/usr/bin/Xvfb", X_OK) != 0)
        GTEST_SKIP() << "Xvfb is not installed (Debian package xvfb)";
    insert_echo_disk();
    // Xvfb chooses a free display itself and, with -displayfd 1, writes its number to standard
    // output. The number is used once its newline is there, so that it is complete: 99 becomes
    // DISPLAY=:99.
    BackgroundProgram xvfb("/usr/bin/Xvfb",
                           {"-displayfd", "1", "-screen", "0", "1024x768x24", "-nolisten", "tcp"});
    std::string display;
    for (int i = 0; i < 200 && display.find('\n') == std::string::npos; ++i) {
        std::this_thread::sleep_for(50ms);
        display = xvfb.out();
    }
    ASSERT_NE(display.find('\n'), std::string::npos) << "Xvfb did not start";
    std::string display_variable = "DISPLAY=:";
    display_variable.append(display, 0, display.find('\n'));
    const int port = free_port();
    // Declared after xvfb, so it is destroyed first and the display outlasts the window.
    BackgroundProgram emulator(
        test::built_program("kelvaron"), {"I"},
        {display_variable, "KELVARON_SERIAL=tcp:" + std::to_string(port), "KELVARON_AUDIO=off",
         "SDL_AUDIODRIVER=dummy",
         // As in the window tests: the GL driver's leaks at exit are not ours.
         "ASAN_OPTIONS=detect_leaks=0"});
    // The ten-second banner comes first; the port listens from the start.
    Descriptor client(connect_tcp_within(port, 30s));
    ASSERT_GE(client.fd, 0) << emulator.err();
    const std::vector<uint8_t> data = random_bytes(2048);
    const std::vector<uint8_t> back = test::echo_through(client.fd, data, EXCHANGE_TIME);
    EXPECT_TRUE(back == data) << back.size() << " bytes came back\n" << emulator.err();
    // No script counts bytes here, so no closing byte is sent and the end is asked for by signal.
    // Exit code 0 shows that the program handled it; SIGTERM left to its default would give 143.
    emulator.terminate();
    EXPECT_EQ(emulator.finish(60s), 0) << emulator.err();
    EXPECT_NE(emulator.out().find("Files closed, Kelvaron terminated."), std::string::npos);
}

TEST_F(SerialEndToEnd, TtyPathEchoesThroughAPairOfPseudoTerminals) {
    insert_echo_disk();
    const std::string apple_end = (folder.path() / "apple").string();
    Descriptor far(open_pty_pair(apple_end));
    ASSERT_GE(far.fd, 0) << pty_pair->err();

    const std::vector<uint8_t> data = random_bytes(10240);
    auto emulator = start_emulator(apple_end, data.size() + 1);
    echo_and_close(far.fd, data);
    expect_clean_end(*emulator);
}

// In the control value 0xBA the low four bits, A, choose 2400 baud, bit 5 seven data bits and bit
// 7 the second stop bit. In the command value 0x6B the top three bits, 011, choose even parity.
TEST_F(SerialEndToEnd, TheAppleProgramsSpeedAndFormatShowOnTheTtysTermios) {
    // 2400 baud, 7 data bits, two stop bits, even parity.
    insert_echo_disk(0xBA, 0x6B);
    const std::string apple_end = (folder.path() / "apple").string();
    Descriptor far(open_pty_pair(apple_end));
    ASSERT_GE(far.fd, 0) << pty_pair->err();

    const std::vector<uint8_t> data = random_bytes(2048, 0x7F); // seven data bits
    auto emulator = start_emulator(apple_end, data.size() + 1);
    Descriptor line(open(apple_end.c_str(), O_RDONLY | O_NOCTTY | O_NONBLOCK));
    termios t{};
    // The Apple must boot the disk before its program sets the line, so the speed is looked at
    // every 10 ms for about 30 seconds. The echo comes after these checks, because the emulator
    // quits once the closing byte is sent.
    for (int i = 0; i < 3000; ++i) {
        ASSERT_EQ(tcgetattr(line.fd, &t), 0);
        if (cfgetospeed(&t) == B2400) break;
        std::this_thread::sleep_for(10ms);
    }
    EXPECT_EQ(cfgetospeed(&t), static_cast<speed_t>(B2400)) << emulator->err();
    EXPECT_EQ(cfgetispeed(&t), static_cast<speed_t>(B2400));
    EXPECT_EQ(t.c_cflag & CSTOPB, static_cast<tcflag_t>(CSTOPB));
    // A pseudo-terminal keeps speed and stop bits but always reports eight data bits and
    // no parity; the mapping of those is shown without a device.
    EXPECT_EQ(t.c_iflag & (IXON | IXOFF), 0u);
    EXPECT_EQ(t.c_cflag & CRTSCTS, 0u);
    echo_and_close(far.fd, data);
    expect_clean_end(*emulator);
}

TEST_F(SerialEndToEnd, WithoutASettingTheWarningIsShownAndTheRunGoesOn) {
    std::ofstream("script.txt") << "wait 100\nquit\n";
    const test::ProgramRun run = test::run_program(test::built_program("kelvaron-headless"),
                                                   {"--script", "script.txt", "I"});
    EXPECT_EQ(run.exit_code, 0);
    EXPECT_EQ(run.err, "No serial port present\r\n");
}

TEST_F(SerialEndToEnd, BadSettingsStopBeforeTheBannerWithCodeTwo) {
    std::ofstream("script.txt") << "quit\n";
    // Stays open and listening through the loop, so that its port is in use when the emulator
    // tries it.
    Descriptor taken(socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0));
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ASSERT_EQ(bind(taken.fd, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    ASSERT_EQ(listen(taken.fd, 1), 0);
    socklen_t length = sizeof address;
    getsockname(taken.fd, reinterpret_cast<sockaddr*>(&address), &length);
    const std::string taken_port = std::to_string(ntohs(address.sin_port));
    folder.write("plain-file", {1, 2, 3});
    // Each message is looked for as a part of the error line. 65536 is one above the highest
    // 16-bit port, and 0 is no port a client could connect to; for these two and com1 the line has
    // to name the variable.
    const std::pair<std::string, std::string> cases[] = {
        {"/nonexistent/ttyUSB9", "/nonexistent/ttyUSB9 does not exist"},
        {(folder.path() / "plain-file").string(), "is not a terminal"},
        {"/dev/ptmx", "/dev/ptmx makes a pseudo-terminal nobody can reach; KELVARON_SERIAL=pty"},
        {"tcp:" + taken_port, "port " + taken_port + " is in use"},
        {"tcp:65536", "KELVARON_SERIAL"},
        {"tcp:0", "KELVARON_SERIAL"},
        {"com1", "KELVARON_SERIAL"},
    };
    for (const auto& [setting, message] : cases) {
        BackgroundProgram emulator(test::built_program("kelvaron-headless"),
                                   {"--script", "script.txt", "I"}, {"KELVARON_SERIAL=" + setting});
        EXPECT_EQ(emulator.finish(30s), 2) << setting;
        const std::string err = emulator.err();
        EXPECT_NE(err.find(message), std::string::npos) << err;
        EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1) << err;
        EXPECT_EQ(emulator.out(), "") << "nothing before the banner either";
    }
}

} // namespace
} // namespace kelvaron
