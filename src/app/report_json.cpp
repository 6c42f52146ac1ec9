// The map report as one JSON object, written by hand: the values are few
// and flat, and every text of the map file goes through JsonString.
#include <cstdio>
#include <cstdint>

#include "app/map_report.h"

namespace {

// Length of the UTF-8 sequence at text[at], or 0 when it is not one (an
// overlong form, a surrogate or a code point past U+10FFFF included).
size_t Utf8Length(const std::string& text, size_t at) {
    // Plain char may be signed, so bytes are read as unsigned; otherwise the comparisons with
    // values from 0x80 up would fail.
    const auto byte = [&text](size_t i) { return static_cast<uint8_t>(text[i]); };
    const uint8_t lead = byte(at);
    size_t n = 0;
    uint32_t code = 0;
    // 0xC0 and 0xC1 are left out because they could only begin overlong forms, so two-byte
    // sequences need no minimum check later. For C3 A9 the lead gives 3, and the next byte makes
    // it 3 * 64 + 0x29 = 0xE9.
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
    // Checked before the following bytes are read, so a sequence cut off by the end of the text is
    // refused.
    if (at + n > text.size()) return 0;
    for (size_t i = 1; i < n; ++i) {
        // Every byte after the lead must have the form 10xxxxxx and adds six bits.
        if ((byte(at + i) & 0xC0) != 0x80) return 0;
        code = code << 6 | (byte(at + i) & 0x3Fu);
    }
    // These cases have well-formed bytes but forbidden values: E0 80 80 gives 0 and is overlong,
    // ED A0 80 gives the surrogate 0xD800, and F4 90 80 80 gives 0x110000.
    if ((n == 3 && code < 0x800) || (n == 4 && code < 0x10000) || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF))
        return 0;
    return n;
}

// Values and keys in order; the commas between them follow from the order.
class Writer {
public:
    std::string text;

    // Comma leaves the flag clear, so the value or bracket that follows the key gets no comma
    // before it.
    void Key(const char* key) {
        Comma();
        text += JsonString(key) + ":";
    }
    void Str(const std::string& value) { Value(JsonString(value)); }
    void Num(int64_t value) { Value(std::to_string(value)); }
    void Real(double value) {
        char buf[64];
        // Six significant digits: 0.25 stays 0.25, and 1234567 becomes 1.23457e+06.
        std::snprintf(buf, sizeof buf, "%.6g", value);
        Value(buf);
    }
    void Bool(bool value) { Value(value ? "true" : "false"); }
    // A key and its value, the common case of an object's member.
    void Field(const char* key, const std::string& value) { Key(key), Str(value); }
    void Field(const char* key, int64_t value) { Key(key), Num(value); }
    // Named apart from Field because a double given to Field would convert to int64_t and lose its
    // fraction; a bool given to it would come out as 0 or 1.
    void RealField(const char* key, double value) { Key(key), Real(value); }
    void BoolField(const char* key, bool value) { Key(key), Bool(value); }
    // The flag is clear after an opening bracket, so the first member has no comma. Open, Key a,
    // Num 1, Key b, Num 2, Close gives {"a":1,"b":2}. Nothing checks that brackets match; callers
    // must pair them.
    void Open(char bracket) {
        Comma();
        text += bracket;
    }
    // No comma goes before a closing bracket, but the closed object or array counts as a finished
    // value, so its next sibling gets one.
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

// An empty list is still written, as [], so the key is present either way.
void Strings(Writer& w, const char* key, const std::vector<std::string>& values) {
    w.Key(key);
    w.Open('[');
    for (const std::string& v : values) w.Str(v);
    w.Close(']');
}

}  // namespace

// Returns the text with its quotes, ready to be placed in the output. Valid UTF-8 passes through
// unchanged, and other bytes that cannot stand as they are get escaped.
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
                // The whole sequence was copied, so the index skips past it and the single step at
                // the loop's end is bypassed.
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

// Walks the report once, front to back, so members appear in the order of these calls. Each Open
// here has its Close in the same function, and Writer places the commas.
std::string ReportJson(const MapReport& r) {
    Writer w;
    w.Open('{');
    w.Field("map", r.map);
    w.BoolField("loaded", r.loaded);
    // Present only when there is a failure text, so readers must allow for its absence.
    if (!r.failure.empty()) {
        w.Field("failure", r.failure);
    }
    w.Field("title", r.title);

    w.Key("lumps");
    w.Open('[');
    for (const MapReport::Lump& l : r.lumps) {
        w.Open('{');
        w.Field("name", l.name);
        w.Field("offset", l.offset);
        w.Field("length", l.length);
        w.Field("recordSize", l.recordSize);
        w.Field("count", l.count);
        w.Close('}');
    }
    w.Close(']');

    w.Field("texturesMissing", r.texturesMissing);
    w.Key("textures");
    w.Open('[');
    for (const MapReport::Texture& x : r.textures) {
        w.Open('{');
        w.Field("name", x.name);
        w.Field("bound", x.how);
        // The three script members come together or not at all; the line and the failed flag mean
        // nothing without a file.
        if (!x.scriptFile.empty()) {
            w.Field("scriptFile", x.scriptFile);
            w.Field("scriptLine", x.scriptLine);
            w.BoolField("scriptFailed", x.scriptFailed);
        }
        if (!x.imageFile.empty()) {
            w.Field("imageFile", x.imageFile);
        }
        Strings(w, "tried", x.tried);
        Strings(w, "missingImages", x.missingImages);
        w.Close('}');
    }
    w.Close(']');

    w.Field("warnings", r.warnings);
    w.Key("scripts");
    w.Open('[');
    for (const MapReport::ScriptFile& s : r.scripts) {
        w.Open('{');
        w.Field("path", s.path);
        w.Field("problem", s.problem);
        Strings(w, "warnings", s.warnings);
        w.Close('}');
    }
    w.Close(']');

    w.Key("missingImages");
    w.Open('[');
    for (const MapReport::MissingImage& m : r.missingImages) {
        w.Open('{');
        w.Field("image", m.image);
        w.Field("texture", m.texture);
        w.Close('}');
    }
    w.Close(']');

    w.Field("entities", r.entities);
    w.Key("entityClasses");
    w.Open('{');
    // The class names themselves serve as keys, each with its count as the value. They come from
    // the map, and Key escapes them like any other text.
    for (const auto& [name, count] : r.entityClasses) {
        w.Key(name.c_str());
        w.Num(count);
    }
    w.Close('}');
    w.Key("playerStarts");
    w.Open('[');
    for (const MapReport::Start& s : r.playerStarts) {
        w.Open('{');
        w.Field("classname", s.classname);
        w.Key("origin");
        // The array follows its key directly; the coordinates get their commas from Real.
        w.Open('[');
        for (float v : s.origin) w.Real(v);
        w.Close(']');
        w.RealField("angle", s.angle);
        w.Close('}');
    }
    w.Close(']');

    w.Field("lightmapPages", r.lightmapPages);
    w.Key("visibility");
    w.Open('{');
    w.Field("clusters", r.visClusters);
    w.Field("bytesPerRow", r.visBytesPerRow);
    w.RealField("meanVisible", r.meanVisible);
    w.Close('}');
    w.Key("faces");
    w.Open('{');
    w.Field("total", r.faces);
    w.Field("polygons", r.polygons);
    w.Field("patches", r.patches);
    w.Field("meshes", r.meshes);
    w.Field("billboards", r.billboards);
    w.Close('}');
    w.Close('}');
    return w.text + "\n";
}
