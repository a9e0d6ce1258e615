#include "hosts/common/host_settings.h"

#include <gtest/gtest.h>

#include <map>

namespace kelvaron {
namespace {

HostSettingsResult read_with(const std::map<std::string, std::string>& environment) {
    return read_host_settings([&](const char* name) -> const char* {
        const auto found = environment.find(name);
        return found == environment.end() ? nullptr : found->second.c_str();
    });
}

TEST(HostSettings, DefaultsWhenNothingIsSet) {
    const HostSettingsResult r = read_with({});
    EXPECT_TRUE(r.error.empty());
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
                                            {"KELVARON_STATS", "1"},
                                            {"KELVARON_SERIAL", "tcp:6502"},
                                            {"KELVARON_STATE", "saved/game.kvs"}});
    ASSERT_TRUE(r.error.empty()) << r.error;
    EXPECT_FALSE(r.settings.speed.has_value());
    EXPECT_EQ(r.settings.adapter, AdapterChoice::cga);
    EXPECT_EQ(r.settings.scale, 3);
    EXPECT_FALSE(r.settings.audio);
    EXPECT_TRUE(r.settings.stats);
    EXPECT_EQ(r.settings.state, "saved/game.kvs");
    EXPECT_EQ(read_with({{"KELVARON_SPEED", "2.5"}}).settings.speed, 2.5);
}

TEST(HostSettings, BadValuesAreNamedInTheMessage) {
    const std::pair<const char*, const char*> cases[] = {
        {"KELVARON_SPEED", "0"},   {"KELVARON_SPEED", "-1"},         {"KELVARON_SPEED", "2x"},
        {"KELVARON_SPEED", "nan"}, {"KELVARON_ADAPTER", "vga"},      {"KELVARON_SCALE", "9"},
        {"KELVARON_SCALE", "0"},   {"KELVARON_SCALE", "2.5"},        {"KELVARON_AUDIO", "yes"},
        {"KELVARON_STATS", "on"},  {"KELVARON_SERIAL", "tcp:99999"}, {"KELVARON_SERIAL", "com1"},
        {"KELVARON_SPEED", " 2"},  {"KELVARON_SPEED", "0x10"},
    };
    for (const auto& [name, value] : cases) {
        const HostSettingsResult r = read_with({{name, value}});
        EXPECT_NE(r.error.find(name), std::string::npos) << name << "=" << value;
        EXPECT_NE(r.error.find(value), std::string::npos) << r.error;
    }
}

} // namespace
} // namespace kelvaron
