// The map report as one JSON object, written by hand: the values are few
// and flat, and every text of the map file goes through JsonString.
#include <cstdio>
#include <cstdint>

#include "app/map_report.h"

namespace {

// Length of the UTF-8 sequence at text[at], or 0 when it is not one (an
// overlong form, a surrogate or a code point past U+10FFFF included).
size_t Utf8Length(const std::string& text, size_t at) {
    const auto byte = [&text](size_t i) { return static_cast<uint8_t>(text[i]); };
    const uint8_t lead = byte(at);
    size_t n = 0;
    uint32_t code = 0;
    if (lead >= 0xC2 && lead <= 0xDF) {
        n = 2;
        code = lead & 0x1Fu;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        n = 3;
        code = lead & 0x0Fu;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        n = 4;
        code = lead & 0x07u;
    } else {
        return 0;
    }
    if (at + n > text.size()) return 0;
    for (size_t i = 1; i < n; ++i) {
        if ((byte(at + i) & 0xC0) != 0x80) return 0;
        code = code << 6 | (byte(at + i) & 0x3Fu);
    }
    if ((n == 3 && code < 0x800) || (n == 4 && code < 0x10000) || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF))
        return 0;
    return n;
}

// Values and keys in order; the commas between them follow from the order.
class Writer {
public:
    std::string text;

    void Key(const char* key) {
        Comma();
        text += JsonString(key) + ":";
    }
    void Str(const std::string& value) { Value(JsonString(value)); }
    void Num(int64_t value) { Value(std::to_string(value)); }
    void Real(double value) {
        char buf[64];
        std::snprintf(buf, sizeof buf, "%.6g", value);
        Value(buf);
    }
    void Bool(bool value) { Value(value ? "true" : "false"); }
    void Open(char bracket) {
        Comma();
        text += bracket;
    }
    void Close(char bracket) {
        text += bracket;
        comma_ = true;
    }

private:
    void Comma() {
        if (comma_) text += ",";
        comma_ = false;
    }
    void Value(const std::string& value) {
        Comma();
        text += value;
        comma_ = true;
    }
    bool comma_ = false;  // a value ended: the next key or value follows a comma
};

void Strings(Writer& w, const char* key, const std::vector<std::string>& values) {
    w.Key(key);
    w.Open('[');
    for (const std::string& v : values) w.Str(v);
    w.Close(']');
}

}  // namespace

std::string JsonString(const std::string& text) {
    std::string out = "\"";
    for (size_t i = 0; i < text.size();) {
        const uint8_t c = static_cast<uint8_t>(text[i]);
        if (c == '"' || c == '\\') {
            out += '\\';
            out += static_cast<char>(c);
        } else if (c < 0x20 || c == 0x7F) {
            char buf[8];
            std::snprintf(buf, sizeof buf, "\\u%04x", c);
            out += buf;
        } else if (c >= 0x80) {
            const size_t n = Utf8Length(text, i);
            if (n > 0) {
                out.append(text, i, n);
                i += n;
                continue;
            }
            char buf[8];
            std::snprintf(buf, sizeof buf, "\\u%04x", c);
            out += buf;
        } else {
            out += static_cast<char>(c);
        }
        ++i;
    }
    return out + "\"";
}

std::string ReportJson(const MapReport& r) {
    Writer w;
    w.Open('{');
    w.Key("map");
    w.Str(r.map);
    w.Key("loaded");
    w.Bool(r.loaded);
    if (!r.failure.empty()) {
        w.Key("failure");
        w.Str(r.failure);
    }
    w.Key("title");
    w.Str(r.title);

    w.Key("lumps");
    w.Open('[');
    for (const MapReport::Lump& l : r.lumps) {
        w.Open('{');
        w.Key("name");
        w.Str(l.name);
        w.Key("offset");
        w.Num(l.offset);
        w.Key("length");
        w.Num(l.length);
        w.Key("recordSize");
        w.Num(l.recordSize);
        w.Key("count");
        w.Num(l.count);
        w.Close('}');
    }
    w.Close(']');

    w.Key("texturesMissing");
    w.Num(r.texturesMissing);
    w.Key("textures");
    w.Open('[');
    for (const MapReport::Texture& x : r.textures) {
        w.Open('{');
        w.Key("name");
        w.Str(x.name);
        w.Key("bound");
        w.Str(x.how);
        if (!x.scriptFile.empty()) {
            w.Key("scriptFile");
            w.Str(x.scriptFile);
            w.Key("scriptLine");
            w.Num(x.scriptLine);
            w.Key("scriptFailed");
            w.Bool(x.scriptFailed);
        }
        if (!x.imageFile.empty()) {
            w.Key("imageFile");
            w.Str(x.imageFile);
        }
        Strings(w, "tried", x.tried);
        Strings(w, "missingImages", x.missingImages);
        w.Close('}');
    }
    w.Close(']');

    w.Key("warnings");
    w.Num(r.warnings);
    w.Key("scripts");
    w.Open('[');
    for (const MapReport::ScriptFile& s : r.scripts) {
        w.Open('{');
        w.Key("path");
        w.Str(s.path);
        w.Key("problem");
        w.Str(s.problem);
        Strings(w, "warnings", s.warnings);
        w.Close('}');
    }
    w.Close(']');

    w.Key("missingImages");
    w.Open('[');
    for (const MapReport::MissingImage& m : r.missingImages) {
        w.Open('{');
        w.Key("image");
        w.Str(m.image);
        w.Key("texture");
        w.Str(m.texture);
        w.Close('}');
    }
    w.Close(']');

    w.Key("entities");
    w.Num(r.entities);
    w.Key("entityClasses");
    w.Open('{');
    for (const auto& [name, count] : r.entityClasses) {
        w.Key(name.c_str());
        w.Num(count);
    }
    w.Close('}');
    w.Key("playerStarts");
    w.Open('[');
    for (const MapReport::Start& s : r.playerStarts) {
        w.Open('{');
        w.Key("classname");
        w.Str(s.classname);
        w.Key("origin");
        w.Open('[');
        for (float v : s.origin) w.Real(v);
        w.Close(']');
        w.Key("angle");
        w.Real(s.angle);
        w.Close('}');
    }
    w.Close(']');

    w.Key("lightmapPages");
    w.Num(r.lightmapPages);
    w.Key("visibility");
    w.Open('{');
    w.Key("clusters");
    w.Num(r.visClusters);
    w.Key("bytesPerRow");
    w.Num(r.visBytesPerRow);
    w.Key("meanVisible");
    w.Real(r.meanVisible);
    w.Close('}');
    w.Key("faces");
    w.Open('{');
    w.Key("total");
    w.Num(r.faces);
    w.Key("polygons");
    w.Num(r.polygons);
    w.Key("patches");
    w.Num(r.patches);
    w.Key("meshes");
    w.Num(r.meshes);
    w.Key("billboards");
    w.Num(r.billboards);
    w.Close('}');
    w.Close('}');
    return w.text + "\n";
}
