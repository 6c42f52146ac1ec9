// The entity text: the worldspawn entity first, then the described entities
// in order, then one "light" entity per point light. One "key" "value" pair
// per line, braces on lines of their own.
#include <cstdio>
#include <strings.h>

#include "mapc/compile_parts.h"

namespace mapc {

namespace {

std::string Number(float v) {
    char buf[32];
    std::snprintf(buf, sizeof(buf), "%g", static_cast<double>(v));
    return buf;
}

void Write(std::string& out, const Entity& e, const char* classname) {
    out += "{\n";
    if (classname) out += std::string("\"classname\" \"") + classname + "\"\n";
    for (const auto& [k, v] : e.keys) {
        if (classname && k == "classname") continue;
        out += "\"" + k + "\" \"" + v + "\"\n";
    }
    out += "}\n";
}

bool IsWorldspawn(const Entity& e) {
    const std::string* c = e.Find("classname");
    return c && strcasecmp(c->c_str(), "worldspawn") == 0;
}

}  // namespace

std::string BuildEntityText(const MapDesc& desc) {
    std::string out;
    const Entity* world = nullptr;
    for (const Entity& e : desc.entities)
        if (IsWorldspawn(e)) {
            world = &e;
            break;
        }
    Write(out, world ? *world : Entity{}, "worldspawn");
    for (const Entity& e : desc.entities)
        if (&e != world) Write(out, e, nullptr);
    for (const PointLight& l : desc.lights) {
        Entity e;
        e.keys = {{"classname", "light"},
                  {"origin", Number(l.position.x) + " " + Number(l.position.y) + " " + Number(l.position.z)},
                  {"light", Number(l.intensity)},
                  {"_color", Number(l.color.x) + " " + Number(l.color.y) + " " + Number(l.color.z)}};
        Write(out, e, nullptr);
    }
    return out;
}

}  // namespace mapc
