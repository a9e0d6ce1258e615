/*
 * Checks how environment variables turn into host settings, without touching the real environment.
 * The tests hand read_with a map of names and values, then look at the settings or the error text
 * that comes back. Values judged by their form alone come first, good ones and then bad ones. Disk
 * images and the ROM folder are judged against the file system, so the last test builds its files
 * in a scratch folder before it reads a setting.
 */
#include "hosts/common/host_settings.h"
#include "support/machine_fixture.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <map>

namespace kelvaron {
namespace {

// Stands in for getenv: a name missing from the map gives a null pointer, while a name mapped to
// "" gives an empty string, so unset and empty reach the reader as different things. The pointers
// lead into the map's own strings, and a map written in the call lives until the caller's full
// expression ends.
HostSettingsResult read_with(const std::map<std::string, std::string>& environment) {
    return read_host_settings([&](const char* name) -> const char* {
        const auto found = environment.find(name);
        return found == environment.end() ? nullptr : found->second.c_str();
    });
}

TEST(HostSettings, DefaultsWhenNothingIsSet) {
    const HostSettingsResult r = read_with({});
    EXPECT_TRUE(r.error.empty());
    // speed is an optional, so this also fails when it holds no value; that state is what "max"
    // produces in the next test.
    EXPECT_EQ(r.settings.speed, 1.0);
    EXPECT_EQ(r.settings.adapter, AdapterChoice::ega);
    EXPECT_FALSE(r.settings.scale.has_value());
    EXPECT_TRUE(r.settings.audio);
    EXPECT_FALSE(r.settings.stats);
    EXPECT_TRUE(r.settings.state.empty());
}

TEST(HostSettings, GoodValuesAreTaken) {
    const HostSettingsResult r = read_with({{"KELVARON_SPEED", "max"},
                                            {"KELVARON_ADAPTER", "cga"},
                                            {"KELVARON_SCALE", "3"},
                                            {"KELVARON_AUDIO", "off"},
                                            {"KELVARON_FILTER", "scanlines"},
                                            {"KELVARON_PALETTE", "apple"},
                                            {"KELVARON_STATS", "1"},
                                            {"KELVARON_SERIAL", "tcp:6502"},
                                            {"KELVARON_DEBUG", "tcp:4711"},
                                            {"KELVARON_STATE", "saved/game.kvs"}});
    ASSERT_TRUE(r.error.empty()) << r.error;
    EXPECT_FALSE(r.settings.speed.has_value());
    EXPECT_EQ(r.settings.adapter, AdapterChoice::cga);
    EXPECT_EQ(r.settings.scale, 3);
    EXPECT_FALSE(r.settings.audio);
    EXPECT_EQ(r.settings.filter, PictureFilter::scanlines);
    EXPECT_EQ(r.settings.palette, PaletteChoice::apple);
    EXPECT_TRUE(r.settings.stats);
    EXPECT_EQ(r.settings.state, "saved/game.kvs");
    EXPECT_EQ(r.settings.debug_port, 4711);
    // A fraction is a valid speed, whereas the same text for the scale is among the bad values
    // below.
    EXPECT_EQ(read_with({{"KELVARON_SPEED", "2.5"}}).settings.speed, 2.5);
}

TEST(HostSettings, BadValuesAreNamedInTheMessage) {
    // Several rows sit close to good values: "Apple" fails where "apple" passes, so case counts;
    // "2x" and " 2" show that the whole text has to be the number; the scale takes 3 but neither 0
    // nor 9.
    const std::pair<const char*, const char*> cases[] = {
        {"KELVARON_SPEED", "0"},          {"KELVARON_SPEED", "-1"},
        {"KELVARON_SPEED", "2x"},         {"KELVARON_SPEED", "nan"},
        {"KELVARON_ADAPTER", "vga"},      {"KELVARON_SCALE", "9"},
        {"KELVARON_SCALE", "0"},          {"KELVARON_SCALE", "2.5"},
        {"KELVARON_AUDIO", "yes"},        {"KELVARON_STATS", "on"},
        {"KELVARON_SERIAL", "tcp:99999"}, {"KELVARON_SERIAL", "com1"},
        {"KELVARON_SPEED", " 2"},         {"KELVARON_SPEED", "0x10"},
        {"KELVARON_FILTER", "crt"},       {"KELVARON_PALETTE", "Apple"},
        {"KELVARON_DEBUG", "tcp:0"},      {"KELVARON_DEBUG", "stdio"},
    };
    for (const auto& [name, value] : cases) {
        const HostSettingsResult r = read_with({{name, value}});
        EXPECT_NE(r.error.find(name), std::string::npos) << name << "=" << value;
        // The value has to appear exactly as it was given, so " 2" must keep its leading space in
        // the message.
        EXPECT_NE(r.error.find(value), std::string::npos) << r.error;
    }
}

TEST(HostSettings, ImagesAndTheRomFolderAreCheckedAgainstTheFiles) {
    test::ScratchFolder folder;
    folder.write("game.PO", std::vector<uint8_t>(143360, 0));
    // Has the same bytes as game.PO, so the extension alone decides that one is taken and the
    // other refused.
    folder.write("game.img", std::vector<uint8_t>(143360, 0));
    folder.write("big.2mg", std::vector<uint8_t>(1000, 0));
    folder.write("short.dsk", std::vector<uint8_t>(3, 0));
    folder.write("plain", {});
    // Relative names land in the scratch folder because its constructor made it the current
    // directory.
    std::filesystem::create_directory("roms");
    std::filesystem::create_directory("folder.dsk");

    // The empty KELVARON_DISK1 must count as no image, not as a bad file name; drive 2 ends up at
    // index 1 of disk_images.
    const HostSettingsResult good = read_with(
        {{"KELVARON_DISK2", "game.PO"}, {"KELVARON_ROMS", "roms"}, {"KELVARON_DISK1", ""}});
    ASSERT_EQ(good.error, "");
    const MachineConfig config = machine_config(good.settings);
    EXPECT_EQ(config.rom_folder, "roms");
    EXPECT_EQ(config.disk_images[0], "");
    EXPECT_EQ(config.disk_images[1], "game.PO");

    const std::pair<const char*, const char*> bad[] = {
        {"absent.dsk", "no such file"},
        {"folder.dsk", "is a folder"},
        {"game.img", "none of the image extensions"},
        {"big.2mg", "is refused: no 2IMG header"},
        {"short.dsk", "is too short for a disk image (3 bytes)"},
    };
    for (const auto& [value, reason] : bad) {
        const HostSettingsResult r = read_with({{"KELVARON_DISK1", value}});
        // rfind with position 0 can match only at the very start, so this checks that the message
        // begins with the variable's name.
        EXPECT_EQ(r.error.rfind("KELVARON_DISK1: ", 0), 0u) << r.error;
        EXPECT_NE(r.error.find(reason), std::string::npos) << r.error;
    }
    // No such file exists either, but the complaint expected for this name of 5004 characters is
    // the one about its length.
    EXPECT_NE(read_with({{"KELVARON_DISK2", std::string(5000, 'a') + ".dsk"}}).error.find("longer"),
              std::string::npos);
    EXPECT_EQ(read_with({{"KELVARON_ROMS", "absent"}}).error,
              "KELVARON_ROMS: no such folder \"absent\"");
    EXPECT_EQ(read_with({{"KELVARON_ROMS", "plain"}}).error,
              "KELVARON_ROMS: \"plain\" is not a folder");
}

} // namespace
} // namespace kelvaron
