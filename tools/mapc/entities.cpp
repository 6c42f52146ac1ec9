// The entity text: the worldspawn entity first, then the described entities
// in order, then one "light" entity per point light. One "key" "value" pair
// per line, braces on lines of their own (line ends and the separator as
// the file style says; braces inside values are written as given). An entity that names a brush model
// in its "model" key gets "*N" there.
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

// The value written for a key: a brush model's name becomes "*N".
std::string Value(const MapDesc& desc, const std::string& key, const std::string& value) {
    if (key == "model")
        for (size_t i = 0; i < desc.models.size(); ++i)
            if (desc.models[i].name == value) return "*" + std::to_string(i + 1);
    return value;
}

// Line ends and the separator of key and value follow the file style.
void Write(std::string& out, const MapDesc& desc, const Entity& e, const char* classname) {
    const char* eol = desc.style.crlf ? "\r\n" : "\n";
    const char* sep = desc.style.tabs ? "\t" : " ";
    out += std::string("{") + eol;
    if (classname) out += std::string("\"classname\"") + sep + "\"" + classname + "\"" + eol;
    for (const auto& [k, v] : e.keys) {
        if (classname && k == "classname") continue;
        out += "\"" + k + "\"" + sep + "\"" + Value(desc, k, v) + "\"" + eol;
    }
    out += std::string("}") + eol;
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
    Write(out, desc, world ? *world : Entity{}, "worldspawn");
    for (const Entity& e : desc.entities)
        if (&e != world) Write(out, desc, e, nullptr);
    for (const PointLight& l : desc.lights) {
        Entity e;
        e.keys = {{"classname", "light"},
                  {"origin", Number(l.position.x) + " " + Number(l.position.y) + " " + Number(l.position.z)},
                  {"light", Number(l.intensity)},
                  {"_color", Number(l.color.x) + " " + Number(l.color.y) + " " + Number(l.color.z)}};
        Write(out, desc, e, nullptr);
    }
    return out;
}

}  // namespace mapc
