// A fresh working directory with a scripts/ folder, a World and one
// Material: write script files, look a name up through World::LoadShader and
// read back the shader and everything the look-up logged.
#pragma once

#include <string>

#include "core/log.h"
#include "materials/material.h"
#include "shader/shader.h"
#include "support/temp_dir.h"
#include "world/world.h"

class ScriptFixture {
public:
    void Script(const std::string& file, const std::string& text) const { dir.Write("scripts/" + file, text); }

    // Looks name up into a fresh Material; the shader, or null when unbound.
    Shader* Load(const char* name) {
        material.Release();
        LogCapture cap;
        world.LoadShader(material, name);
        log = cap.Text();
        return material.GetShader();
    }

    TempDir dir;
    World world;
    Material material;
    std::string log;
};

// Joins lines with line feeds, each line ended by one.
inline std::string Lines(std::initializer_list<const char*> lines) {
    std::string text;
    for (const char* l : lines) text += std::string(l) + "\n";
    return text;
}
