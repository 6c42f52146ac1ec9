// The user's own files: which bindings are read and where screenshots go,
// and a run whose user bindings win over the shipped ones.
#include "app/user_files.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "app/app_controller.h"
#include "platform/headless.h"
#include "support/gl_context.h"
#include "support/temp_dir.h"
#include "view/input.h"

namespace hl = plat::headless;

namespace {

TEST(UserFiles, BindingsOfTheOptionElseTheUsersElseTheShippedOnes) {
    TempDir dir;
    // Both user files exist, so the cases show which location is preferred; only the chosen path
    // is compared, not the content.
    const std::string home = dir.Path() + "/home";
    const std::string config = dir.Path() + "/config";
    dir.Write("home/.config/orvanta/binds.txt", "x forward");
    dir.Write("config/orvanta/binds.txt", "x forward");
    struct Case {
        const char* name;
        std::string requested;
        UserDirs dirs;
        std::string chosen;
    };
    // The directories are listed as configuration, pictures, home. The option's path is expected
    // back unchanged although nothing is written there, and the last two cases find no user file
    // and fall back to the relative shipped path.
    const Case cases[] = {
        {"the option wins", "/my/keys.txt", {config, "", home}, "/my/keys.txt"},
        {"XDG_CONFIG_HOME", "", {config, "", home}, config + "/orvanta/binds.txt"},
        {"~/.config without XDG_CONFIG_HOME", "", {"", "", home}, home + "/.config/orvanta/binds.txt"},
        {"a relative XDG_CONFIG_HOME is not used", "", {"rel", "", home}, home + "/.config/orvanta/binds.txt"},
        {"no user file: the shipped one", "", {dir.Path() + "/none", "", dir.Path() + "/none"}, "conf/binds.txt"},
        {"no home at all", "", {"", "", ""}, "conf/binds.txt"},
    };
    for (const Case& c : cases) EXPECT_EQ(ChooseBindingFile(c.requested, c.dirs), c.chosen) << c.name;
}

TEST(UserFiles, ScreenshotsGoToThePicturesFolder) {
    // A folder given by option is used as it is; the pictures folder and the home fallback get an
    // orvanta subfolder.
    EXPECT_EQ(ChooseScreenshotFolder("/shots", {"", "/pics", "/home/u"}), "/shots");
    EXPECT_EQ(ChooseScreenshotFolder("", {"", "/pics", "/home/u"}), "/pics/orvanta");
    EXPECT_EQ(ChooseScreenshotFolder("", {"", "", "/home/u"}), "/home/u/Pictures/orvanta");
    EXPECT_EQ(ChooseScreenshotFolder("", {"", "", ""}), "screenshots");
}

TEST(UserFiles, TheUsersBindingsWinOverTheShippedOnes) {
    ASSERT_TRUE(EnsureGlContext());
    TempDir dir;
    // The two files bind different keys to the same action, so W ending at 0 shows that the user's
    // file replaces the shipped bindings instead of adding to them.
    dir.Write("conf/binds.txt", "w forward\n");
    dir.Write("config/orvanta/binds.txt", "x forward\n");
    hl::Reset();
    hl::SetFrameLimit(2);
    ViewerOptions options;
    options.map = "none.bsp";
    options.binds = ChooseBindingFile("", {dir.Path() + "/config", "", ""});
    AppMain(options);
    // Input is a singleton, so its bindings can still be read after AppMain returns.
    EXPECT_EQ(Input::Get().keyBindings[plat::kKeyX], kActionForward);
    EXPECT_EQ(Input::Get().keyBindings[plat::kKeyW], 0u);
    // The platform state, mouse type and options are shared by the whole process, so they are put
    // back for later tests.
    hl::Reset();
    Input::Get().SetMouseType(1);
    g_viewerOptions = ViewerOptions{};
    EnsureGlContext();
}

}  // namespace
