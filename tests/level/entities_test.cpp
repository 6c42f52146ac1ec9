// Entities: the lump scan, the key reader, spawn points and the worldspawn
// values, on a level of their own.
#include <gtest/gtest.h>

#include <cmath>
#include <sstream>
#include <string>
#include <vector>

#include "core/err_msg.h"
#include "core/log.h"
#include "level/entities.h"
#include "level/level.h"

namespace {

// Feeds small entity lumps, written out as text, to Level::LoadEntities and single key lines to
// EntityReader::GetData, then checks what they leave behind. Scan covers the usual path: it adds
// the terminator, runs the scan on the given Level and hands back the log text, so a case can
// compare results and log together. The cases sit in tables, and the loops give each one a Level
// or a stream of its own, so nothing carries over. Scan catches no exception; BrokenLumps calls
// LoadEntities itself, because there a thrown ErrMsg is part of the result.
struct Spawn {
    Vec3 origin;
    float angle;
};

// Scans text as an entity lump of its own length plus the terminator.
std::string Scan(Level& level, const std::string& text) {
    // Adding a char appends one real zero byte to the string, which the stream hands out like any
    // other; the length passed below counts it.
    std::istringstream in(text + '\0');
    LogCapture cap;
    level.LoadEntities(in, 0, static_cast<int32_t>(text.size() + 1));
    return cap.Text();
}

// The entry begins with a line break, and the log is compared whole, so a second failure in the
// same lump would not match. The same text is expected when an info_player_start fails, as in the
// last case of the table below.
const std::string kBadStart = "\n[World::LoadEntities] error while loading an info_player_deathmatch";

// Origins turn from (x, y, z) to (x, z, -y) and angles to 90 minus the angle: "0 64 32" with angle
// 90 becomes (0, 32, -64) and 0, and an angle of -180 becomes 270. A start without an angle counts
// as angle 0 and so gives 90.
TEST(EntityScan, SpawnPointsAndWorldspawn) {
    struct Case {
        const char* what;
        std::string lump;
        // Expected starts in the World's frame, in lump order.
        std::vector<Spawn> spawns;
        std::string log;
        // Without a message key this is the empty string; a key with an empty value gives " "
        // instead, so the two cases differ.
        const char* message;  // worldspawn message afterwards
        Vec3 color;
    };
    // In the last case the second start has no origin. If the scan ran on into the next entity it
    // would pick up "9 9 9" there and make a second spawn point; the expected outcome is one log
    // entry and a single spawn.
    const Case cases[] = {
        {"origin and angle turn to the World's frame",
         "{\n\"classname\" \"info_player_deathmatch\"\n\"origin\" \"0 64 32\"\n\"angle\" \"90\"\n}\n",
         {{{0, 32, -64}, 0}},
         "",
         "",
         {0, 0, 0}},
        {"a start with four numbers is skipped, the others stay",
         "{\n\"classname\" \"info_player_start\"\n\"origin\" \"1 2 3\"\n}\n"
         "{\n\"classname\" \"info_player_deathmatch\"\n\"origin\" \"1 2 3 4\"\n}\n"
         "{\n\"classname\" \"info_player_deathmatch\"\n\"origin\" \"5 6 7\"\n\"angle\" \"-180\"\n}\n",
         {{{1, 3, -2}, 90}, {{5, 7, -6}, 270}},
         kBadStart,
         "",
         {0, 0, 0}},
        {"keys and class names ignore case",
         "{\n\"CLASSNAME\" \"Info_Player_Start\"\n\"ORIGIN\" \"8 0 0\"\n\"Angle\" \"45\"\n}\n",
         {{{8, 0, 0}, 45}},
         "",
         "",
         {0, 0, 0}},
        {"both class names, collected in lump order",
         "{\n\"classname\" \"info_player_start\"\n\"origin\" \"1 0 0\"\n}\n"
         "{\n\"classname\" \"light\"\n\"origin\" \"99 99 99\"\n}\n"
         "{\n\"classname\" \"info_player_deathmatch\"\n\"origin\" \"2 0 0\"\n}\n"
         "{\n\"classname\" \"info_player_start\"\n\"origin\" \"3 0 0\"\n}\n",
         {{{1, 0, 0}, 90}, {{2, 0, 0}, 90}, {{3, 0, 0}, 90}},
         "",
         "",
         {0, 0, 0}},
        {"the first occurrence of a key wins",
         "{\n\"classname\" \"info_player_start\"\n\"origin\" \"1 1 1\"\n\"origin\" \"2 2 2\"\n}\n",
         {{{1, 1, -1}, 90}},
         "",
         "",
         {0, 0, 0}},
        {"an entity on one line is not processed",
         "{ \"classname\" \"info_player_start\" \"origin\" \"1 1 1\" }\n",
         {},
         "",
         "",
         {0, 0, 0}},
        {"worldspawn message with spaces and a colour",
         "{\n\"classname\" \"worldspawn\"\n\"message\" \"The Longest Yard\"\n\"_color\" \"0.5 0.25 1\"\n"
         "\"music\" \"music/fla.wav\"\n}\n",
         {},
         "",
         "The Longest Yard",
         {0.5f, 0.25f, 1}},
        {"an empty message leaves a single space",
         "{\n\"classname\" \"worldspawn\"\n\"message\" \"\"\n}\n",
         {},
         "",
         " ",
         {0, 0, 0}},
        {"stray lines before an entity do not carry the scan into the next",
         "{\n\"classname\" \"info_player_start\"\n\"origin\" \"1 2 3\"\n}\nstray\nstray\n"
         "{\n\"classname\" \"info_player_start\"\n}\n"
         "{\n\"origin\" \"9 9 9\"\n\"classname\" \"worldspawn\"\n}\n",
         {{{1, 3, -2}, 90}},
         kBadStart,
         "",
         {0, 0, 0}},
    };
    for (const Case& c : cases) {
        Level level;
        EXPECT_EQ(Scan(level, c.lump), c.log) << c.what;
        // A wrong count ends the whole test here, because the loop below indexes spawnPoints by
        // the expected number of starts.
        ASSERT_EQ(level.spawnPoints.size(), c.spawns.size()) << c.what;
        for (size_t i = 0; i < c.spawns.size(); ++i) {
            // Exact comparison works since the inputs are small whole numbers, which a float holds
            // without rounding; the same goes for the colours 0.5, 0.25 and 1.
            EXPECT_EQ(level.spawnPoints[i].origin.x, c.spawns[i].origin.x) << c.what << " spawn " << i;
            EXPECT_EQ(level.spawnPoints[i].origin.y, c.spawns[i].origin.y) << c.what << " spawn " << i;
            EXPECT_EQ(level.spawnPoints[i].origin.z, c.spawns[i].origin.z) << c.what << " spawn " << i;
            EXPECT_EQ(level.spawnPoints[i].angle, c.spawns[i].angle) << c.what << " spawn " << i;
        }
        EXPECT_STREQ(level.worldspawn.message, c.message) << c.what;
        EXPECT_EQ(level.worldspawn.color.x, c.color.x) << c.what;
        EXPECT_EQ(level.worldspawn.color.y, c.color.y) << c.what;
        EXPECT_EQ(level.worldspawn.color.z, c.color.z) << c.what;
    }
}

// Text as other tools write it: CR LF line ends, a tab between key and
// value, braces inside quoted values. Each entity reads as its author meant.
TEST(EntityScan, TextOfOtherTools) {
    // There is no log column: the loop expects an empty log for each case, so the unusual text
    // must not cause even an entry.
    struct Case {
        const char* what;
        std::string lump;
        std::vector<Spawn> spawns;
        const char* message;
    };
    // The brace case puts a start after the worldspawn: a quoted brace taken for the end of an
    // entity would cut the message or upset where the next entity begins. The last case shows that
    // quoted strings are paired by order, not by line.
    const Case cases[] = {
        {"CR LF line ends",
         "{\r\n\"classname\" \"worldspawn\"\r\n\"message\" \"Arena\"\r\n}\r\n"
         "{\r\n\"classname\" \"info_player_start\"\r\n\"origin\" \"1 2 3\"\r\n\"angle\" \"90\"\r\n}\r\n",
         {{{1, 3, -2}, 0}},
         "Arena"},
        {"tabs between keys and values",
         "{\n\"classname\"\t\"info_player_deathmatch\"\n\"origin\"\t\"4 5 6\"\n}\n"
         "{\n\t\"classname\"\t\"worldspawn\"\n\t\"message\"\t\"Tabbed\"\n}\n",
         {{{4, 6, -5}, 90}},
         "Tabbed"},
        {"braces inside quoted values",
         "{\n\"classname\" \"worldspawn\"\n\"message\" \"{ welcome }} {\"\n}\n"
         "{\n\"classname\" \"info_player_start\"\n\"origin\" \"7 8 9\"\n}\n",
         {{{7, 9, -8}, 90}},
         "{ welcome }} {"},
        {"key and value on lines of their own are one pair",
         "{\n\"classname\"\n\"info_player_start\"\n\"origin\" \"1 1 1\"\n}\n",
         {{{1, 1, -1}, 90}},
         ""},
    };
    for (const Case& c : cases) {
        Level level;
        EXPECT_EQ(Scan(level, c.lump), "") << c.what;
        ASSERT_EQ(level.spawnPoints.size(), c.spawns.size()) << c.what;
        for (size_t i = 0; i < c.spawns.size(); ++i) {
            EXPECT_EQ(level.spawnPoints[i].origin.x, c.spawns[i].origin.x) << c.what;
            EXPECT_EQ(level.spawnPoints[i].origin.y, c.spawns[i].origin.y) << c.what;
            EXPECT_EQ(level.spawnPoints[i].origin.z, c.spawns[i].origin.z) << c.what;
            EXPECT_EQ(level.spawnPoints[i].angle, c.spawns[i].angle) << c.what;
        }
        EXPECT_STREQ(level.worldspawn.message, c.message) << c.what;
    }
}

// Entities of any class that name a brush model ("*n") are kept with their
// origin for the model loader; other model names and the world's own model
// are not.
TEST(EntityScan, BrushModelPlacements) {
    // Of five entities two are kept. "*0" is left out for func_wall as well as for worldspawn, so
    // the model number alone is enough to drop an entity, whatever its class.
    Level level;
    EXPECT_EQ(Scan(level,
                   "{\n\"classname\" \"worldspawn\"\n\"model\" \"*0\"\n}\n"
                   "{\n\"classname\" \"func_door\"\n\"model\" \"*1\"\n}\n"
                   "{\r\n\"classname\"\t\"func_plat\"\r\n\"origin\"\t\"8 16 32\"\r\n\"model\"\t\"*12\"\r\n}\r\n"
                   "{\n\"classname\" \"misc_model\"\n\"model\" \"models/box.md3\"\n}\n"
                   "{\n\"classname\" \"func_wall\"\n\"model\" \"*0\"\n}\n"),
              "");
    ASSERT_EQ(level.modelPlacements.size(), 2u);
    EXPECT_EQ(level.modelPlacements[0].model, 1);
    // func_door names no origin, and its placement gets 0.
    EXPECT_EQ(level.modelPlacements[0].origin.x, 0);
    EXPECT_EQ(level.modelPlacements[1].model, 12);
    EXPECT_EQ(level.modelPlacements[1].origin.x, 8);
    // "8 16 32" becomes (8, 32, -16), the same turn as for spawn points.
    EXPECT_EQ(level.modelPlacements[1].origin.y, 32);
    EXPECT_EQ(level.modelPlacements[1].origin.z, -16);
}

TEST(EntityScan, BrokenLumps) {
    struct Case {
        const char* what;
        std::string text;
        int32_t length;  // -1: the text's own
        std::string log;
    };
    // The two lengths on either side of the line limit: 510 characters must pass and 511 must
    // fail.
    const std::string line510(510, 'a'), line511(511, 'a');
    const std::string fail = "\n[World::LoadEntities] error while loading entities";
    // The numbers in the log count the characters of the lines taken before the scan stopped:
    // "{\n" makes 2 when the long line follows, and "{\n}\n" makes 4 when the stream ends short of
    // the claimed 100.
    const Case cases[] = {
        {"a line of 510 characters is accepted", "{\n" + line510 + "\n}\n", -1, ""},
        {"a line of 511 characters ends the scan", "{\n" + line511 + "\n}\n", -1,
         "\n[World::LoadEntities] 2 characters read"},
        {"the lump claims more than there is", "{\n}\n", 100, "\n[World::LoadEntities] 4 characters read"},
    };
    for (const Case& c : cases) {
        Level level;
        // Unlike in Scan, the stream holds no terminator although the default length counts one;
        // the first case expects no error from that alone.
        std::istringstream in(c.text);
        LogCapture cap;
        std::string thrown;
        try {
            level.LoadEntities(in, 0, c.length < 0 ? static_cast<int32_t>(c.text.size() + 1) : c.length);
        } catch (const ErrMsg& e) {
            // The message itself has no leading line break, so one is added to give it the form of
            // a log entry.
            thrown = "\n" + e.Message();
        }
        // Log and exception text are compared as one string: first the detail, then the general
        // failure. A case with an empty log also expects that nothing was thrown.
        EXPECT_EQ(cap.Text() + thrown, c.log + (c.log.empty() ? "" : fail)) << c.what;
    }
}

// Numbers are read as far as they make sense: "-1.5e1x" gives -15, "12.9" read as an int gives 12,
// and text without digits gives 0 and still counts as a success. A surplus number makes the call
// fail, yet the first value has already been stored by then.
TEST(EntityGetData, RequestsAndConversions) {
    struct Case {
        const char* what;
        std::string line;
        const char* key;
        bool result;
        float f0;  // first float or int read (as float)
        // Has to agree with how the reader converts this key, since it picks the variable that the
        // key points to.
        bool isInt;
    };
    const Case cases[] = {
        {"float", "\"angle\" \"-1.5e1x\"", "angle", true, -15, false},
        {"float without digits", "\"angle\" \"nan\"", "angle", true, 0, false},
        {"int stops at the first non-digit", "\"spawnflags\" \"12.9\"", "spawnflags", true, 12, true},
        {"int of letters", "\"light\" \"abc\"", "light", true, 0, true},
        {"key outside the key table is never read", "\"target\" \"7\"", "target", false, -1, true},
        {"too many numbers", "\"angle\" \"1 2\"", "angle", false, 1, false},
    };
    for (const Case& c : cases) {
        // Both start at -1, a value that no successful case expects, so an untouched destination
        // shows, as for "target".
        float f = -1;
        int32_t i = -1;
        // The casts give both branches one type. A void pointer says nothing about the variable
        // behind it, so the conversion has to follow from the key's name.
        EntityKey key(c.key, c.isInt ? static_cast<void*>(&i) : static_cast<void*>(&f));
        std::istringstream in(c.line + "\n");
        EXPECT_EQ(EntityReader::GetData(in, 1, &key, 1), c.result) << c.what;
        EXPECT_EQ(c.isInt ? static_cast<float>(i) : f, c.f0) << c.what;
    }

    // A text keeps at most 255 characters.
    char text[EntityKey::kTextSize];
    EntityKey message("message", text);
    // A value longer than the buffer is cut and the call still succeeds; it is not refused.
    std::istringstream in("\"message\" \"" + std::string(300, 'm') + "\"\n");
    EXPECT_TRUE(EntityReader::GetData(in, 1, &message, 1));
    // Building a string from text stops at the first zero byte, so equality also proves that the
    // terminator sits at index 255.
    EXPECT_EQ(std::string(text), std::string(255, 'm'));
    // GetData works on the caller's own object through the pointer, which is how the flag gets
    // back here.
    EXPECT_TRUE(message.found);
}

TEST(EntityGetData, BadParametersAreLogged) {
    float f = 0;
    EntityKey good("angle", &f);
    EntityKey bad("origin", nullptr);
    // Holds copies of the two requests side by side, the valid one first: one request without a
    // destination is enough to fail the whole call.
    EntityKey both[] = {good, bad};
    struct Case {
        const char* what;
        int32_t lines;
        EntityKey* keys;
        int32_t count;
        const char* log;
    };
    const Case cases[] = {
        {"no lines", 0, &good, 1, "\n[World::Entity::GetData] invalid parameters"},
        {"no requests", 1, nullptr, 1, "\n[World::Entity::GetData] invalid parameters"},
        {"zero requests", 1, &good, 0, "\n[World::Entity::GetData] invalid parameters"},
        {"a request without destination", 1, both, 2, "\n[World::Entity::GetData] pointer data not initialized"},
    };
    for (const Case& c : cases) {
        // The line is valid and matches the good key, so a failure can come only from the
        // parameters.
        std::istringstream in("\"angle\" \"5\"\n");
        LogCapture cap;
        EXPECT_FALSE(EntityReader::GetData(in, c.lines, c.keys, c.count)) << c.what;
        EXPECT_EQ(cap.Text(), c.log) << c.what;
    }
}

}  // namespace
