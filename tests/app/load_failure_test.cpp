// The reason of a failed load in one sentence: each kind of fault, on the
// error screen, in g_loadFailure, and the exit code 1 of a run whose map
// could not be loaded.
#include "app/load_failure.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "app/app_controller.h"
#include "core/log.h"
#include "engine/ogl_mgr.h"
#include "platform/headless.h"
#include "support/gl_context.h"
#include "support/temp_dir.h"
#include "text/text_mgr.h"
#include "view/input.h"
#include "world/small_map.h"

namespace hl = plat::headless;

namespace {

// Damages a small valid map in one way at a time and checks the sentence that explains why it does
// not load. The first test sends each file through a whole AppMain run and compares exit code,
// g_loadFailure, log and error screen. The others call ExplainLoadFailure and NearestNames
// directly, without a run. Offsets into the serialized map are worked out from its header, so the
// helpers here treat the file as a plain string of bytes.
std::string Bytes(const std::vector<uint8_t>& b) { return std::string(b.begin(), b.end()); }

// Overwrites four bytes in place, lowest first, and never grows the string, so at + 4 must not
// pass its end. 9999 is 0x270F and is stored as 0F 27 00 00.
void PutInt(std::string& bytes, size_t at, int32_t v) {
    for (int i = 0; i < 4; ++i) bytes[at + static_cast<size_t>(i)] = static_cast<char>((v >> (8 * i)) & 0xFF);
}

// What the error screen shows below its two lines: the queued items of one
// frame in the error state.
std::string ErrorScreenText() {
    AppFrame(16);
    std::string text;
    for (uint32_t i = 0; i < TextMgr::Get().ItemCount(); ++i)
        text += std::string(TextMgr::Get().Item(i).text.View()) + "\n";
    TextMgr::Get().Render(0);
    return text;
}

TEST(LoadFailure, EachFaultHasItsSentenceOnTheScreenAndExitsWithOne) {
    ASSERT_TRUE(EnsureGlContext());
    TempDir dir;
    const std::string good = Bytes(maptest::SmallMap().Serialize());
    std::string version = good;
    // The version follows the four letters "IBSP", hence offset 4.
    PutInt(version, 4, 47);
    std::string badFace = good;
    // The first face's material: far past the one texture of the map.
    const size_t facesAt = static_cast<size_t>(static_cast<unsigned char>(good[8 + 13 * 8])) |
                           static_cast<size_t>(static_cast<unsigned char>(good[9 + 13 * 8])) << 8;
    PutInt(badFace, facesAt, 9999);
    std::filesystem::create_directory(dir.Path() + "/folder.bsp");
    // These two exist only to be offered as nearest names for the missing "Fondation".
    dir.Write("maps/Foundation.bsp", good);
    dir.Write("maps/found.bsp", good);
    struct Case {
        std::string file;  // written unless empty content is meant
        std::string bytes;
        std::string sentence;
    };
    const Case cases[] = {
        {"", "",
         "The map \"Fondation\" was not found: tried " + dir.Path() + "/Fondation on disk, \"Fondation\" in " +
             dir.Path() + "/; nearest names: maps/Foundation.bsp, maps/found.bsp."},
        {"folder.bsp", "", "The map \"folder.bsp\" is a directory, not a map file."},
        {"empty.bsp", "", "The map \"empty.bsp\" is empty (0 bytes)."},
        {"text.bsp", "not a map at all",
         "The file \"text.bsp\" is not a map of this format: it does not begin with \"IBSP\"."},
        {"v47.bsp", version, "The map \"v47.bsp\" is of version 47; this viewer reads version 46."},
        {"short.bsp", good.substr(0, 100),
         "The map \"short.bsp\" is truncated: its header needs 144 bytes, the file has 100 bytes."},
        {"face.bsp", badFace,
         "The map \"face.bsp\" has a lump that is inconsistent: [World::LoadFaces] Invalid material ID"},
    };
    for (const Case& c : cases) {
        // An empty file name stands for the missing map, and folder.bsp already exists as a
        // directory. The others are written, empty.bsp with no bytes at all.
        if (!c.file.empty() && c.file != "folder.bsp") dir.Write(c.file, c.bytes);
        hl::Reset();
        // The frame limit lets AppMain return although nobody quits the viewer.
        hl::SetFrameLimit(3);
        ViewerOptions options;
        options.map = c.file.empty() ? "Fondation" : c.file;
        LogCapture cap;
        EXPECT_EQ(AppMain(options), 1) << c.file;
        EXPECT_EQ(g_loadFailure, c.sentence);
        // The log entries of the load are there as they always were.
        EXPECT_NE(cap.Text().find("\n[World::Load] map \"" + options.map + "\" : "), std::string::npos) << c.file;
        ASSERT_EQ(g_appState, kAppError);
        // The error state outlasts AppMain, so one more frame can be run to collect its texts.
        std::string shown = ErrorScreenText();
        // The sentence may be broken over several lines on screen; with spaces for the line ends
        // it can be found as one string.
        for (char& ch : shown)
            if (ch == '\n') ch = ' ';
        // A sentence shorter than 60 characters, such as the one for empty.bsp, is compared whole.
        EXPECT_NE(shown.find(c.sentence.substr(0, 60)), std::string::npos) << shown;
    }
    hl::Reset();
    // State, world, mouse type and context are shared by the whole process, so they are set again
    // for the tests that follow.
    g_appState = kAppLoading;
    g_world.Clear();
    Input::Get().SetMouseType(1);
    EnsureGlContext();
}

TEST(LoadFailure, TruncatedNamesTheLumpAndTheSize) {
    TempDir dir;
    const std::string good = Bytes(maptest::SmallMap().Serialize());
    // The last lump of the file ends at its end: cut one byte of it.
    size_t lastEnd = 0, last = 0;
    for (size_t lump = 0; lump < 17; ++lump) {
        // Reads a 32-bit value, lowest byte first. The cast to unsigned char keeps bytes from 0x80
        // up from being sign-extended.
        const auto at = [&](size_t o) {
            uint32_t v = 0;
            for (size_t i = 0; i < 4; ++i)
                v |= static_cast<uint32_t>(static_cast<unsigned char>(good[o + i])) << (8 * i);
            return static_cast<size_t>(v);
        };
        // A lump's end is its offset plus its length, the length standing four bytes after the
        // offset.
        const size_t end = at(8 + lump * 8) + at(12 + lump * 8);
        if (end > lastEnd) lastEnd = end, last = lump;
    }
    // Were there bytes after the last lump, cutting one would damage no lump and the test would
    // prove nothing.
    ASSERT_EQ(lastEnd, good.size());
    dir.Write("cut.bsp", good.substr(0, good.size() - 1));
    const std::string sentence = ExplainLoadFailure("cut.bsp", "");
    EXPECT_NE(sentence.find("is truncated: its "), std::string::npos) << sentence;
    // The size named is that of the cut file, one byte less than the good one.
    EXPECT_NE(sentence.find(") passes the end of the file (" + std::to_string(good.size() - 1) + " bytes)."),
              std::string::npos)
        << sentence << " lump " << last;
}

TEST(LoadFailure, NearestNamesAreTheThreeClosestFileNames) {
    const std::vector<std::string> names = {"maps/arena.bsp", "maps/hall.bsp", "maps/Arena2.bsp", "map/T8dm6.bsp",
                                            "maps/xyz.bsp"};
    // The result is ordered by closeness, not by place in the list: Arena2 is third there but
    // comes second here. Names are given back whole, with folder and extension.
    EXPECT_EQ(NearestNames("arnea", names, 3), "maps/arena.bsp, maps/Arena2.bsp, maps/hall.bsp");
    EXPECT_EQ(NearestNames("t8dm", names, 1), "map/T8dm6.bsp");
    EXPECT_EQ(NearestNames("x", {}, 3), "");
}

}  // namespace
