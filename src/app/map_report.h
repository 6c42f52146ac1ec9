// The map report: what a map file holds and how its load went, for the
// people who make or collect maps (orvanta --report, the contact sheet of
// orv_capture --all). The file's own facts (lumps, entities, the view of
// its intermission point) are read from its bytes without OpenGL
// (ReadMapFacts); the facts of its load (how each texture bound, the script
// files read and their warnings, light-map pages, visibility, faces by
// kind) come from a World that has loaded it (AddLoadFacts).
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

class World;

struct MapReport {
    std::string map;      // as it was named
    bool loaded = false;  // the World loaded it
    std::string failure;  // why it could not be read or loaded

    struct Lump {
        const char* name = "";
        int32_t offset = 0;
        int32_t length = 0;
        int32_t recordSize = 0;  // 0: not an array of records (entities, visibility)
        int64_t count = 0;       // records; entities for the entity lump; clusters for visibility
    };
    std::vector<Lump> lumps;

    std::string title;                                       // the worldspawn's message
    std::vector<std::pair<std::string, int>> entityClasses;  // classname, count; by name
    int entities = 0;
    struct Start {
        std::string classname;
        float origin[3] = {0, 0, 0};  // the map file's frame (z up)
        float angle = 0;              // degrees, as the entity gives it
    };
    std::vector<Start> playerStarts;

    // Where a preview looks from: the intermission point, facing its target
    // when it has one; else the first player start (hasView false, the
    // viewer's own placement then serves).
    bool hasView = false;
    float viewOrigin[3] = {0, 0, 0};  // map file frame
    float viewPitch = 0;              // degrees, positive looks down
    float viewYaw = 0;                // degrees, 0 looks along +y, positive turns right

    struct Texture {
        std::string name;
        const char* how = "missing";  // "script", "image" or "missing"
        std::string scriptFile;       // the definition parsed (also when it failed)
        int32_t scriptLine = 0;
        bool scriptFailed = false;
        std::string imageFile;  // bound, or found but unreadable
        std::vector<std::string> tried;
        std::vector<std::string> missingImages;  // of its stages
    };
    std::vector<Texture> textures;
    int texturesMissing = 0;

    struct ScriptFile {
        std::string path;
        std::string problem;                // why it could not be read
        std::vector<std::string> warnings;  // the log entries of its definitions' parses
    };
    std::vector<ScriptFile> scripts;
    int warnings = 0;
    struct MissingImage {
        std::string image;
        std::string texture;
    };
    std::vector<MissingImage> missingImages;

    int32_t lightmapPages = 0;
    int32_t visClusters = 0;
    int32_t visBytesPerRow = 0;
    double meanVisible = 0;  // clusters visible from a cluster, on average
    int32_t faces = 0, polygons = 0, patches = 0, meshes = 0, billboards = 0;
};

// Reads the map file (a path on disk or a name of the game data) and fills
// the file's facts; false, with failure set, when it cannot be read or has
// no valid header.
bool ReadMapFacts(const std::string& map, MapReport& report);
// Fills the facts of the load from a World that has just loaded the map.
void AddLoadFacts(const World& world, MapReport& report);

// The report as text, and as a JSON object (report_json.cpp).
std::string ReportText(const MapReport& report);
std::string ReportJson(const MapReport& report);
// A JSON string literal of text, quotes included: control characters, quote
// and backslash escaped; bytes that are not UTF-8 escaped as the code
// points of the same value.
std::string JsonString(const std::string& text);
