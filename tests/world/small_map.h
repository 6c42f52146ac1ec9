// The small map of level/level_map.h, and a fixture that writes it into a
// fresh temporary directory (also the working directory) and loads it.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/log.h"
#include "level/level_map.h"
#include "mapc/bsp_writer.h"
#include "support/gl_context.h"
#include "support/temp_dir.h"
#include "world/world.h"

namespace maptest {

// What the texture step reports for the small map's one texture, which has
// neither an image nor a shader. The fixture leaves it out of the logs it
// hands back, which are about the other steps; the materials tests check it.
inline const std::string kTextureReport =
    "\n[World::LoadTextures] no image or shader for \"test/plain\""
    "\n[World::LoadTextures] 1 textures : 0 images, 0 shaders, 1 unbound";

inline std::string WithoutTextureReport(std::string log) {
    const size_t at = log.find(kTextureReport);
    if (at != std::string::npos) log.erase(at, kTextureReport.size());
    return log;
}

// A log without the texture step's report of what its entries were bound to.
inline std::string WithoutTextureEntries(std::string log) {
    const std::string entry = "\n[World::LoadTextures] ";
    for (size_t at = log.find(entry); at != std::string::npos; at = log.find(entry, at)) {
        const size_t end = log.find('\n', at + 1);
        log.erase(at, end == std::string::npos ? std::string::npos : end - at);
    }
    return log;
}

// The log entries of a failed load: the step's message, then the load's.
inline std::string FailedLoad(const std::string& stepEntry, const std::string& path = "m.bsp") {
    return "\n" + stepEntry + "\n[World::Load] map \"" + path + "\" : failed to load scene";
}

class MapTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(EnsureGlContext()); }

    // Writes the map as m.bsp and loads it; the log of the load in *log,
    // without the texture step's report (kTextureReport).
    bool Load(const mapc::BspFile& file, std::string* log = nullptr, const std::string& path = "m.bsp") {
        EXPECT_TRUE(file.WriteFile(path));
        LogCapture cap;
        const bool ok = world.Load(path.c_str());
        if (log) *log = WithoutTextureReport(cap.Text());
        return ok;
    }
    bool LoadBytes(const std::string& bytes, std::string* log, const std::string& path = "m.bsp") {
        dir.Write(path, bytes);
        LogCapture cap;
        const bool ok = world.Load(path.c_str());
        if (log) *log = WithoutTextureReport(cap.Text());
        return ok;
    }

    TempDir dir;
    World world;
};

}  // namespace maptest
