// What a person sees of the firmware and the demo: the shown text, and the pictures of the
// graphics pages in screenshots (640 x 400, two window pixels per adapter pixel).
#include "firmware/firmware_fixture.h"

#include "support/picture.h"

#include <array>
#include <set>

namespace kelvaron::test {
namespace {

// Judges the rendered output of a booted demo, either by expect-text commands inside the script or
// by single pixels of a PNG screenshot. page_picture is the way to a screenshot: it boots, opens a
// page by its key, waits and loads the picture. Apart from black, no colour is compared with a
// fixed RGB value; the tests compare places in one picture with each other or count different
// colours.
constexpr Rgb BLACK{0, 0, 0};

class Display : public FirmwareFolder {
  protected:
    void SetUp() override {
        FirmwareFolder::SetUp();
        insert_demo_disk();
    }

    // Returns the screenshot of one menu page. The size checks matter because the tests use fixed
    // window coordinates; they are EXPECT and not ASSERT, which cannot be used in a function that
    // returns a value.
    Picture page_picture(const std::string& key, int wait_ms) {
        run_script(boot_demo_script() + "type " + key + "\nwait " + std::to_string(wait_ms) +
                   "\nscreenshot page.png\n");
        Picture picture = read_png("page.png");
        EXPECT_EQ(picture.width, 640u);
        EXPECT_EQ(picture.height, 400u);
        return picture;
    }
};

// The expect-text lines are the checks, made while the script runs, so each must follow the key
// that brings its text up.
TEST_F(Display, TheMenuAndEveryTextPageShowTheirText) {
    run_script(boot_demo_script() + "expect-text KELVARON DEMO\n"
                                    "expect-text 9  DISK WRITE AND READ-BACK\n"
                                    "type 1\nexpect-text INVERSE TEXT\nexpect-text FLASHING\n"
                                    "key ESC\nexpect-text KELVARON DEMO\n"
                                    "type 4\nwait 100\nexpect-text FOUR LINES OF TEXT BELOW.\n"
                                    "key ESC\n"
                                    "type 5\nexpect-text THIS IS TEXT PAGE 1\nkey SPACE\n"
                                    "expect-text THIS IS TEXT PAGE 2\nkey SPACE\n"
                                    "expect-text THIS IS TEXT PAGE 1\nkey ESC\n"
                                    "type 6\nwait 2500\nexpect-text PLAYING: C D E F G A B C\n"
                                    "key ESC\n"
                                    "type 7\ntype ABC\nexpect-text LAST KEY CODE: C3\n"
                                    "key ESC\n"
                                    "type 8\nwait 100\nexpect-text PADDLE 0: 00   PADDLE 1: 00\n"
                                    "key ESC\n"
                                    "type 9\nwait 2000\nexpect-text DISK TEST OK\nkey ESC\n"
                                    "expect-text KELVARON DEMO\n");
}

TEST_F(Display, LowResolutionBarsShowSixteenColours) {
    const Picture picture = page_picture("2", 100);
    std::set<Rgb> colours;
    for (int bar = 0; bar < 16; ++bar) {
        // Bar b covers Apple columns 4 + 2b and 5 + 2b: 32 window pixels from 64 + 32b.
        const unsigned x = 64 + 32 * bar + 16;
        const Rgb top = picture.at(x, 8);
        EXPECT_EQ(picture.at(x, 376), top) << "bar " << bar << " runs the full height";
        colours.insert(top);
    }
    // A set drops duplicates, so 16 entries mean that no two bars share a colour.
    EXPECT_EQ(colours.size(), 16u);
    EXPECT_EQ(*colours.find(BLACK), BLACK) << "colour 0 is black";
    EXPECT_EQ(picture.at(16, 200), BLACK) << "margin";
}

TEST_F(Display, HighResolutionDrawingUsesBothPalettes) {
    // Apple pixel x, line y shows at window pixel (2x, 2y).
    const Picture picture = page_picture("3", 600);
    std::array<Rgb, 6> swatches;
    for (int swatch = 0; swatch < 6; ++swatch) {
        // Swatch s covers byte columns 2 + 6s to 6 + 6s of lines 174-189.
        swatches[swatch] = picture.at(2 * ((4 + 6 * swatch) * 7 + 3), 362);
        EXPECT_NE(swatches[swatch], BLACK) << "swatch " << swatch;
    }
    EXPECT_EQ(swatches[0], swatches[5]) << "white in both palettes";
    // Leaves out the sixth swatch, the second white, which would add nothing to the set.
    const std::set<Rgb> colours(swatches.begin(), swatches.begin() + 5);
    EXPECT_EQ(colours.size(), 5u) << "white, violet, green, blue, orange";

    // A window pixel and the index of the swatch whose colour it must have.
    struct Place {
        const char* what;
        unsigned x, y;
        int swatch;
    };
    const Place places[] = {
        {"wall, a drawn line", 250, 300, 0},
        {"door", 278, 284, 1},
        {"ground", 100, 320, 2},
        {"sky", 100, 40, 3},
        {"sun", 462, 60, 4},
    };
    for (const Place& place : places)
        EXPECT_EQ(picture.at(place.x, place.y), swatches[place.swatch]) << place.what;
    EXPECT_EQ(picture.at(246, 284), BLACK) << "inside the house";
    EXPECT_EQ(picture.at(104, 362), BLACK) << "between two swatches";
    // The drawing ends at window pixel 560, and x = 600 would be Apple pixel 300.
    EXPECT_EQ(picture.at(600, 100), BLACK) << "right of the 280 pixels";
}

TEST_F(Display, MixedScreenShowsGraphicsAboveAndTextBelow) {
    const Picture picture = page_picture("4", 100);
    EXPECT_NE(picture.at(320, 20), BLACK) << "row 1 shows colour 2 and 3 stripes";
    std::set<Rgb> text_colours;
    for (unsigned y = 320; y < 336; ++y)
        for (unsigned x = 0; x < 200; ++x)
            text_colours.insert(picture.at(x, y));
    EXPECT_EQ(text_colours.size(), 2u) << "row 20 is text: glyphs on a plain background";
}

TEST_F(Display, MonitorOutputIsShown) {
    // SetUp has already inserted the disk, so it must go before the machine starts for the ROM to
    // end up in its monitor.
    std::filesystem::remove("AADisk6.dsk");
    run_script("wait 800\nexpect-text KELVARON STAND-IN ROM\nexpect-text NO DISK IN THE DRIVE\n"
               "type 300: 01 02 03\\r\ntype 300.302\\r\nexpect-text 0300- 01 02 03\n");
}

} // namespace
} // namespace kelvaron::test
