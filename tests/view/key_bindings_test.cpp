// The binding file reader: names, values, precision limits, the entries it
// writes for every kind of bad pair, and the paths it refuses to read.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <string>

#include "core/log.h"
#include "platform/platform.h"
#include "support/temp_dir.h"
#include "view/input.h"

namespace {

// Load ends with this entry even when it has rejected pairs, so in the table it follows the
// complaints. It is wrapped in std::string there where both sides are plain literals, which +
// cannot join.
constexpr const char* kLoaded = "\n[Input::Load] bindings successfully loaded";

// The two entries of an unknown input, and the one that says on which line
// of the file it is.
std::string UnknownInput(const std::string& word, int line = 1) {
    // GetDIK and GetMouseButton stay silent about a name they do not know, so GetMousePrec is the
    // only lookup with an entry here. The word appears as the reader stores it, in lower case: Foo
    // is reported as foo.
    return "\n[Input::GetMousePrec] unknown mouse precision token : " + word +
           "\n[Input::Load] unknown input : " + word + "\n[Input::Load] line " + std::to_string(line) +
           " of \"conf/binds.txt\": \"" + word + "\" is not a key name, a mouse button or a setting";
}

struct Binding {
    // With -1 the table test skips the key check. A real key with bits of 0 is a check too: the
    // key must have been left unbound, as for the a in "w forward a".
    int key;        // key code, or -1 for none
    uint32_t bits;  // expected action word of that key
};

struct LoadCase {
    const char* name;
    std::string file;
    std::string log;  // everything written by Load
    Binding key{-1, 0};
    // What a new Input has after a load that sets no precision; rows that set one give all three
    // values, in the order x, y, z.
    Vec3 precision{1.0f, 0.5f, 1.0f};
    // Ordered left, right, middle, as in mouseBindings, whatever the order in the file.
    uint32_t mouse[3] = {0, 0, 0};
};

// The reader takes words two at a time, whatever separates them. A pair with an unknown first word
// is dropped whole, so "Foo jump" has no complaint about jump, and the next pair is read as usual.
// A last word without a partner gets an empty value, and the entries then end right after their
// colon.
TEST(InputLoad, PairsAndTheirEntries) {
    // Of the 300 characters, 255 are kept and the other 45 thrown away. Were they read as a word
    // of their own, they would pair with the first part, leaving jump alone and adding an unknown
    // input to the log.
    const std::string longWord(300, 'x');
    const LoadCase cases[] = {
        {"case does not matter; the later pair wins", "W forward\nw BACKWARD", kLoaded, {plat::kKeyW, kActionBackward}},
        {"line structure does not matter", "space\n\n\tjump", kLoaded, {plat::kKeySpace, kActionJump}},
        {"keypad minus keeps its historic spelling", "SubStract crouch", kLoaded, {plat::kKeyPadMinus, kActionCrouch}},
        {"zero is the key after nine", "0 holster", kLoaded, {plat::kKey0, kActionHolster}},
        {"keypad enter", "numpadenter run", kLoaded, {plat::kKeyPadEnter, kActionRun}},
        {"unknown action keeps the earlier binding",
         "d strafe_right d hover",
         "\n[Input::GetBindKey] unknown action token : hover\n[Input::Load] unknown keyboard binding : hover" +
             std::string(kLoaded),
         {plat::kKeyD, kActionStrafeRight}},
        {"unknown input gives two entries", "Foo jump", UnknownInput("foo") + kLoaded},
        {"escape has no name", "escape forward", UnknownInput("escape") + kLoaded},
        {"the line of an unknown input",
         "w forward\n\n  bogus jump\nd jump",
         UnknownInput("bogus", 3) + kLoaded,
         {plat::kKeyD, kActionJump}},
        {"the turn rate", "turn_rate 45 left turn_left", kLoaded, {plat::kKeyLeft, kActionTurnLeft}},
        {"a turn rate out of range", "turn_rate 0 turn_rate 3600 turn_rate fast",
         "\n[Input::Load] turn_rate must be inside ]0,3600[ (degrees per second)"
         "\n[Input::Load] turn_rate must be inside ]0,3600[ (degrees per second)"
         "\n[Input::Load] turn_rate must be inside ]0,3600[ (degrees per second)" +
             std::string(kLoaded)},
        {"trailing white space reads no further pair", "w forward \n\t \n", kLoaded, {plat::kKeyW, kActionForward}},
        {"a final line feed reads no further pair", "w forward\nd jump\n", kLoaded, {plat::kKeyD, kActionJump}},
        {"odd word count: key with an empty value",
         "w forward a",
         "\n[Input::GetBindKey] unknown action token : \n[Input::Load] unknown keyboard binding : " +
             std::string(kLoaded),
         {plat::kKeyA, 0}},
        {"odd word count: mouse button with an empty value", "mouse_left",
         "\n[Input::GetBindKey] unknown action token : \n[Input::Load] unknown mouse binding : " +
             std::string(kLoaded)},
        {"odd word count: precision with an empty value", "mouse_prec_x",
         "\n[Input::Load] mouse_prec_x must be inside ]0,10[" + std::string(kLoaded)},
        {"precision 10 and 0 are rejected, the accepted value stays",
         "mouse_prec_y 0.25 Mouse_Prec_Y 10 mouse_prec_y 0",
         "\n[Input::Load] mouse_prec_y must be inside ]0,10[\n[Input::Load] mouse_prec_y must be inside ]0,10[" +
             std::string(kLoaded),
         {-1, 0},
         {1.0f, 0.25f, 1.0f}},
        {"precision that is not a number, or nan, is rejected",
         "mouse_prec_x fast mouse_prec_z nan mouse_prec_z 9.5",
         "\n[Input::Load] mouse_prec_x must be inside ]0,10[\n[Input::Load] mouse_prec_z must be inside ]0,10[" +
             std::string(kLoaded),
         {-1, 0},
         {1.0f, 0.5f, 9.5f}},
        {"mouse buttons carry actions",
         "MOUSE_RIGHT jump mouse_middle shoot2 mouse_left shoot1",
         kLoaded,
         {-1, 0},
         {1.0f, 0.5f, 1.0f},
         {kActionShoot1, kActionJump, kActionShoot2}},
        {"an oversized word is cut to 255 characters", longWord + " jump",
         UnknownInput(longWord.substr(0, 255)) + kLoaded},
        {"an empty file binds nothing", "", kLoaded},
        {"white space alone binds nothing", " \n\n\t", kLoaded},
        {"odd word count with a final line feed: key with an empty value",
         "w forward a\n",
         "\n[Input::GetBindKey] unknown action token : \n[Input::Load] unknown keyboard binding : " +
             std::string(kLoaded),
         {plat::kKeyA, 0}},
    };
    for (const LoadCase& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        dir.Write("conf/binds.txt", c.file);
        Input input;
        // The 9 key is bound by none of the rows, so it can only become 0 if Load clears the whole
        // table before it reads.
        input.keyBindings[plat::kKey9] = kActionUpward;  // cleared by every load
        LogCapture log;
        input.Load("conf/binds.txt");
        EXPECT_EQ(log.Text(), c.log);
        EXPECT_EQ(input.keyBindings[plat::kKey9], 0u);
        if (c.key.key >= 0) {
            EXPECT_EQ(input.keyBindings[c.key.key], c.key.bits);
        }
        // A rejected value changes nothing: after 0.25, 10 and 0 the vertical precision is still
        // 0.25, as the limits 0 and 10 are themselves outside the range.
        EXPECT_FLOAT_EQ(input.mousePrecision.x, c.precision.x);
        EXPECT_FLOAT_EQ(input.mousePrecision.y, c.precision.y);
        EXPECT_FLOAT_EQ(input.mousePrecision.z, c.precision.z);
        for (int b = 0; b < 3; ++b) EXPECT_EQ(input.mouseBindings[b], c.mouse[b]) << b;
    }
}

TEST(InputLoad, TurnRateAndTheActionsThisViewerDoesNotUse) {
    struct Case {
        const char* file;
        float turnRate;
        // The names are joined by a comma and a space, and each appears once: shoot2 bound to two
        // buttons is still just "shoot2".
        std::string unused;
    };
    const Case cases[] = {
        {"w forward", Input::kDefaultTurnRate, ""},
        {"turn_rate 200 mouse_left shoot1 h holster", 200, "shoot1, holster"},
        {"turn_rate -5 mouse_middle shoot2 mouse_left shoot2", Input::kDefaultTurnRate, "shoot2"},
    };
    for (const Case& c : cases) {
        TempDir dir;
        dir.Write("conf/binds.txt", c.file);
        Input input;
        // A value other than the default, so that rows without a valid rate prove that Load puts
        // the default back. The rejected -5 ends there too, not at this 1.
        input.turnRate = 1;  // set again by every load
        LogCapture log;
        input.Load("conf/binds.txt");
        EXPECT_FLOAT_EQ(input.turnRate, c.turnRate) << c.file;
        EXPECT_EQ(input.UnusedActionNames(), c.unused) << c.file;
    }
}

// The key table is emptied before the file is looked for, while mouse bindings and precision keep
// the values they had. A failed load therefore leaves an Input without keys but with its earlier
// mouse setup.
TEST(InputLoad, MissingFileClearsKeysOnly) {
    TempDir dir;
    Input input;
    input.keyBindings[plat::kKeyW] = kActionForward;
    input.mouseBindings[0] = kActionShoot1;
    input.mousePrecision.Set(2, 3, 4);
    LogCapture log;
    input.Load("conf/binds.txt");
    EXPECT_EQ(log.Text(), "\n[Input::Load] File \"conf/binds.txt\" not found, it contains key mapping");
    EXPECT_EQ(input.keyBindings[plat::kKeyW], 0u);
    EXPECT_EQ(input.mouseBindings[0], kActionShoot1);
    EXPECT_FLOAT_EQ(input.mousePrecision.y, 3);
}

// Paths that are not a regular file of a bounded size are not read: a FIFO
// would block the start, /dev/zero never ends, a directory reads as nothing.
TEST(InputLoad, OnlyRegularFilesOfBoundedSizeAreRead) {
    TempDir dir;
    // The relative names here and in the table work because TempDir makes its directory the
    // current one. This is an ASSERT since the first row needs the FIFO.
    ASSERT_EQ(mkfifo("fifo", 0600), 0);
    std::filesystem::create_directory("folder");
    std::string big = "w forward\n";
    // The padding is spaces, which bind nothing, so the file still holds one valid pair and its
    // size is the only ground to refuse it. One byte over the limit is too many; the second file,
    // exactly at the limit, must load.
    big.resize(Input::kMaxBindingFileBytes + 1, ' ');
    dir.Write("big.txt", big);
    std::string limit = "w forward\n";
    limit.resize(Input::kMaxBindingFileBytes, ' ');
    dir.Write("limit.txt", limit);
    struct Case {
        const char* path;
        std::string log;
        bool bound;  // w is bound to forward
    };
    // Starts with the quote that closes the path, so each row adds only the opening part and its
    // own name.
    const std::string notRegular = "\" is not a regular file, no key is bound";
    // The size entry spells out 65536, so a change of kMaxBindingFileBytes needs a change of this
    // text as well.
    const Case cases[] = {
        {"fifo", "\n[Input::Load] File \"fifo" + notRegular, false},
        {"/dev/zero", "\n[Input::Load] File \"/dev/zero" + notRegular, false},
        {"folder", "\n[Input::Load] File \"folder" + notRegular, false},
        {"big.txt", "\n[Input::Load] File \"big.txt\" is larger than 65536 bytes, no key is bound", false},
        {"limit.txt", kLoaded, true},
        {"none.txt", "\n[Input::Load] File \"none.txt\" not found, it contains key mapping", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        Input input;
        // A binding from before must not outlive a refused file: W ends up at 0, not at jump.
        input.keyBindings[plat::kKeyW] = kActionJump;  // cleared in every case
        LogCapture log;
        input.Load(c.path);
        EXPECT_EQ(log.Text(), c.log);
        EXPECT_EQ(input.keyBindings[plat::kKeyW], c.bound ? kActionForward : 0u);
    }
}

// Every name goes through all four lookups, and at most one knows it; the others return -1. Only
// GetBindKey and GetMousePrec write an entry for an unknown name, so strafe_left, a valid action,
// gives one entry and W gives two.
TEST(InputLookups, UnknownNamesAndWhatTheyLog) {
    struct Case {
        const char* name;
        int32_t dik, action, button, prec;
        const char* log;
    } cases[] = {
        {"delete", plat::kKeyDelete, -1, -1, -1,
         "\n[Input::GetBindKey] unknown action token : delete\n[Input::GetMousePrec] unknown mouse precision token : "
         "delete"},
        {"1", plat::kKey1, -1, -1, -1,
         "\n[Input::GetBindKey] unknown action token : 1\n[Input::GetMousePrec] unknown mouse precision token : 1"},
        {"strafe_left", -1, kActionStrafeLeft, -1, -1,
         "\n[Input::GetMousePrec] unknown mouse precision token : strafe_left"},
        {"mouse_middle", -1, -1, 2, -1,
         "\n[Input::GetBindKey] unknown action token : mouse_middle\n[Input::GetMousePrec] unknown mouse precision "
         "token : mouse_middle"},
        {"mouse_prec_z", -1, -1, -1, 2, "\n[Input::GetBindKey] unknown action token : mouse_prec_z"},
        // Lookups compare whole strings exactly; lower-casing is the reader's job.
        {"W", -1, -1, -1, -1,
         "\n[Input::GetBindKey] unknown action token : W\n[Input::GetMousePrec] unknown mouse precision token : W"},
        {"escape", -1, -1, -1, -1,
         "\n[Input::GetBindKey] unknown action token : escape\n[Input::GetMousePrec] unknown mouse precision token : "
         "escape"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        LogCapture log;
        // The log is compared as one string, so GetBindKey has to be called before GetMousePrec
        // for the entries to come in the order of the table.
        EXPECT_EQ(Input::GetDIK(c.name), c.dik);
        EXPECT_EQ(Input::GetBindKey(c.name), c.action);
        EXPECT_EQ(Input::GetMouseButton(c.name), c.button);
        EXPECT_EQ(Input::GetMousePrec(c.name), c.prec);
        EXPECT_EQ(log.Text(), c.log);
    }
}

// Every key but Escape (which always quits) has one name, and the name
// leads back to the key; the names follow the keys' order, so that the
// overlay's "lowest key bound" is the first name in the table.
TEST(InputLookups, EveryKeyButEscapeHasOneNameInTheKeysOrder) {
    // Codes at both ends of the range must give null rather than read outside the name table.
    EXPECT_EQ(Input::GetKeyName(plat::kKeyNone), nullptr);
    EXPECT_EQ(Input::GetKeyName(plat::kKeyEscape), nullptr);
    EXPECT_EQ(Input::GetKeyName(plat::kKeyCount), nullptr);
    // This relies on Escape being the first real key and on the codes running without gaps up to
    // kKeyCount; a key added without a name fails here.
    for (int32_t key = plat::kKeyEscape + 1; key < plat::kKeyCount; ++key) {
        const char* name = Input::GetKeyName(key);
        // ASSERT, because a null name must not be passed on to GetDIK.
        ASSERT_NE(name, nullptr) << key;
        EXPECT_EQ(Input::GetDIK(name), key) << name;
    }
    // The round trip above would still pass if two names were swapped, so some pairs are fixed
    // here, with the spellings that binding files rely on.
    struct Case {
        const char* name;
        plat::Key key;
    } cases[] = {{"1", plat::kKey1},
                 {"w", plat::kKeyW},
                 {"lmenu", plat::kKeyLeftAlt},
                 {"substract", plat::kKeyPadMinus},
                 {"numpadenter", plat::kKeyPadEnter},
                 {"up", plat::kKeyUp},
                 {"apps", plat::kKeyMenu}};
    for (const Case& c : cases) EXPECT_EQ(Input::GetDIK(c.name), c.key) << c.name;
    // Both keys are bound to forward in the shipped file, and this order makes w the one that the
    // overlay names.
    EXPECT_LT(Input::GetDIK("w"), Input::GetDIK("up"));
}

TEST(InputLoad, ShippedBindingsLoadCleanly) {
    // The shipped file lies in the source tree, which the test finds only through this variable;
    // without it the test is skipped, not failed.
    const char* source = std::getenv("ORV_SOURCE_DIR");
    if (!source) GTEST_SKIP() << "ORV_SOURCE_DIR not set";
    Input input;
    LogCapture log;
    input.Load((std::string(source) + "/data/conf/binds.txt").c_str());
    // An exact match: a single unknown word or value out of range in the shipped file would put
    // another entry in front.
    EXPECT_EQ(log.Text(), kLoaded);
    struct Bound {
        int key;
        uint32_t action;
    } bound[] = {
        {plat::kKeyW, kActionForward},       {plat::kKeyUp, kActionForward},         {plat::kKeyS, kActionBackward},
        {plat::kKeyDown, kActionBackward},   {plat::kKeyA, kActionStrafeLeft},       {plat::kKeyLeft, kActionTurnLeft},
        {plat::kKeyD, kActionStrafeRight},   {plat::kKeyRight, kActionTurnRight},    {plat::kKeySpace, kActionJump},
        {plat::kKeyE, kActionUpward},        {plat::kKeyQ, kActionDownward},         {plat::kKeyF, kActionFly},
        {plat::kKeyF12, kActionScreenshot},  {plat::kKeyF11, kActionFullscreen},     {plat::kKeyM, kActionMouseCapture},
        {plat::kKeyR, kActionRespawn},       {plat::kKeyN, kActionNextSpawn},        {plat::kKeyEquals, kActionSpeedUp},
        {plat::kKeyMinus, kActionSpeedDown}, {plat::kKeyLeftControl, kActionCrouch}, {plat::kKeyLeftShift, kActionRun},
    };
    for (const Bound& b : bound) EXPECT_EQ(input.keyBindings[b.key], b.action) << b.key;
    // Only that each of the three buttons has some action is checked, not which one, so these can
    // be changed in the file freely.
    for (int i = 0; i < 3; ++i) EXPECT_NE(input.mouseBindings[i], 0u) << i;
    EXPECT_EQ(input.keyBindings[plat::kKeyEscape], 0u);
    EXPECT_GT(input.turnRate, 0.0f);
    EXPECT_NE(input.turnRate, Input::kDefaultTurnRate);  // the file sets it
}

}  // namespace
