// Reader of the map description format.
//
// One statement per line; tokens are separated by blanks, a token in double
// quotes may hold blanks, and "#" or "//" at the start of a token begins a
// comment that runs to the end of the line. Coordinates are in map units in
// the map file's frame (z up). Statements:
//
//   message TEXT...                the worldspawn "message" (rest of the line)
//   color R G B                    the worldspawn "_color" (0..1 each)
//   ambient A                      light every surface gets (0..1)
//   luxel N                        world units per light-map texel
//   shadows on|off                 shadows from brushes in the light maps
//   texture NAME W H               planar mapping: the texture repeats every
//                                  W x H units (default 64 x 64)
//   brush X0 Y0 Z0 X1 Y1 Z1 TEXTURE [WORD...]
//                                  an axis-aligned box. WORDs: solid (the
//                                  default), water, nonsolid, contents=N,
//                                  nofaces, nolightmap, seethrough, flags=N
//   light X Y Z INTENSITY [R G B]  a point light; INTENSITY is its reach
//   entity CLASSNAME               an entity; then lines "KEY VALUE..." (the
//     KEY VALUE...                 value is the rest of the line, quotes
//   end                            optional), closed by "end"
//   patch TEXTURE W H [nolightmap] a curved patch of W x H control points (odd
//     X Y Z [S T]                  sizes), W per row, row after row, then
//   end                            "end"; seen from the side toward which
//                                  (along a row) x (down the rows) points
//   mesh TEXTURE [nolightmap]      a triangle mesh: "v X Y Z [S T]" vertex
//     v X Y Z [S T]                lines and "tri A B C" lines (indices from 0
//     tri A B C                    in vertex order; clockwise seen from the
//   end                            front), then "end"
//   billboard TEXTURE X Y Z        a billboard at a point
//   cluster NAME X0 Y0 Z0 X1 Y1 Z1 a box of a visibility cluster (repeat the
//                                  name to give a cluster several boxes)
//   sees NAME NAME                 these two clusters always see each other
//   visibility computed|declared   computed (default): lines of sight decide;
//                                  declared: only "sees" lines (and each
//                                  cluster itself)
//   convex TEXTURE [WORD...]       a convex brush of any planes: "plane NX NY
//     plane NX NY NZ D             NZ D" lines (the brush lies where
//   end                            NX x + NY y + NZ z <= D), at least four
//   ramp X0 Y0 Z0 X1 Y1 Z1 DIR ANGLE TEXTURE [WORD...]
//                                  a slope of ANGLE degrees rising toward DIR
//                                  (+x, -x, +y, -y) from Z0 at the box's other
//                                  side, flat at Z1 where it reaches it
//   wedge X0 Y0 Z0 X1 Y1 Z1 x|y TEXTURE [WORD...]
//                                  two slanted walls from the box's long
//                                  bottom edges to a ridge along x or y at Z1
//   cylinder X Y Z0 Z1 RADIUS SIDES TEXTURE [WORD...]
//                                  an upright prism of SIDES (3..64) flat
//                                  sides, corners on a circle of RADIUS
//   model NAME                     a brush model: brush, convex, ramp, wedge
//     brush ...                    and cylinder statements, then "end"; an
//   end                            entity places it with the key "model NAME"
//   style plain|merged             how faces are written (FileStyle::merged)
//   nodes parentfirst|childfirst|shuffled [SEED]
//                                  the order of the nodes in the file
//   sharedleafs on|off             alike solid leafs stored once
//   entitytext lf|crlf|spaces|tabs...
//                                  line ends and key/value separator
// A brush word "notexture" makes the brush record name texture -1.
#include "mapc/description.h"

#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <vector>

#include "mapc/convex_shapes.h"

namespace mapc {

namespace {

struct Failure {
    std::string message;
};

using Tokens = std::vector<std::string>;

// --- Tokens and numbers -------------------------------------------------------

Tokens Tokenize(const std::string& line) {
    Tokens out;
    size_t i = 0;
    while (i < line.size()) {
        const char c = line[i];
        if (c == ' ' || c == '\t' || c == '\r') {
            ++i;
            continue;
        }
        if (c == '#' || (c == '/' && i + 1 < line.size() && line[i + 1] == '/')) break;
        if (c == '"') {
            const size_t close = line.find('"', i + 1);
            if (close == std::string::npos) throw Failure{"unterminated quote"};
            out.push_back(line.substr(i + 1, close - i - 1));
            i = close + 1;
            continue;
        }
        size_t j = i;
        while (j < line.size() && line[j] != ' ' && line[j] != '\t' && line[j] != '\r') ++j;
        out.push_back(line.substr(i, j - i));
        i = j;
    }
    return out;
}

float Number(const std::string& tok) {
    if (tok.empty()) throw Failure{"expected a number"};
    char* end = nullptr;
    errno = 0;
    const float v = std::strtof(tok.c_str(), &end);
    if (end != tok.c_str() + tok.size() || errno == ERANGE || !std::isfinite(v))
        throw Failure{"\"" + tok + "\" is not a number"};
    return v;
}

int Integer(const std::string& tok) {
    char* end = nullptr;
    errno = 0;
    const long v = std::strtol(tok.c_str(), &end, 0);
    if (tok.empty() || end != tok.c_str() + tok.size() || errno == ERANGE || v < -2147483647L || v > 2147483647L)
        throw Failure{"\"" + tok + "\" is not an integer"};
    return static_cast<int>(v);
}

void Need(const Tokens& t, size_t min, size_t max, const char* usage) {
    if (t.size() < min || t.size() > max) throw Failure{std::string("usage: ") + usage};
}

Vec3 Vec(const Tokens& t, size_t at) { return {Number(t[at]), Number(t[at + 1]), Number(t[at + 2])}; }

// The tokens after the first, joined by single blanks (for values with blanks).
std::string RestOfLine(const Tokens& t) {
    if (t.size() < 2) return "";
    if (t.size() == 2) return t[1];
    std::string s;
    for (size_t i = 1; i < t.size(); ++i) s += (i > 1 ? " " : "") + t[i];
    return s;
}

// --- The description being read -------------------------------------------

struct Parser;
// Reads one line of an open block (entity keys, control points, ...).
using BlockReader = void (*)(Parser&, const Tokens&);

struct Parser {
    MapDesc d;
    int lineNo = 0;
    struct Open {
        BlockReader reader;
        int line;
    };
    std::vector<Open> blocks;  // innermost last
    std::vector<int> seesLines;
    // Where brush statements put their brushes (the world's, or a model's).
    std::vector<BoxBrush>* boxes = &d.brushes;
    std::vector<ConvexBrush>* convex = &d.convexBrushes;

    void OpenBlock(BlockReader reader) { blocks.push_back({reader, lineNo}); }
    void CloseBlock(const Tokens& t) {
        Need(t, 1, 1, "end");
        blocks.pop_back();
    }
};

Entity* Worldspawn(MapDesc& d) {
    for (Entity& e : d.entities)
        if (const std::string* c = e.Find("classname"); c && *c == "worldspawn") return &e;
    d.entities.insert(d.entities.begin(), Entity{{{"classname", "worldspawn"}}});
    return &d.entities.front();
}

void SetKey(Entity& e, const std::string& k, const std::string& v) {
    for (auto& kv : e.keys)
        if (kv.first == k) {
            kv.second = v;
            return;
        }
    e.keys.push_back({k, v});
}

int SurfaceWord(const std::string& w) {
    if (w == "nofaces") return kSurfNoFaces;
    if (w == "nolightmap") return kSurfNoLightmap;
    if (w == "seethrough") return kSurfSeeThrough;
    return -1;
}

// Brush words from t[from] on: contents, surface flags, and whether the
// brush record names no texture.
template <class BrushT>
void BrushWords(const Tokens& t, size_t from, BrushT& b) {
    int& contents = b.contents;
    int& surfaceFlags = b.surfaceFlags;
    for (size_t i = from; i < t.size(); ++i) {
        const std::string& w = t[i];
        if (w == "notexture")
            b.noTexture = true;
        else if (w == "solid")
            contents = kContentsSolid;
        else if (w == "water")
            contents = kContentsWater;
        else if (w == "nonsolid")
            contents = 0;
        else if (w.rfind("contents=", 0) == 0)
            contents = Integer(w.substr(9));
        else if (w.rfind("flags=", 0) == 0)
            surfaceFlags |= Integer(w.substr(6));
        else if (SurfaceWord(w) >= 0)
            surfaceFlags |= SurfaceWord(w);
        else
            throw Failure{"unknown brush word \"" + w + "\""};
    }
}

// --- Lines inside blocks ----------------------------------------------------

void EntityLine(Parser& p, const Tokens& t) {
    if (t[0] == "end") return p.CloseBlock(t);
    if (t.size() < 2) throw Failure{"entity key \"" + t[0] + "\" without a value"};
    SetKey(p.d.entities.back(), t[0], RestOfLine(t));
}

void PatchLine(Parser& p, const Tokens& t) {
    PatchFace& patch = p.d.patches.back();
    if (t[0] == "end") {
        Need(t, 1, 1, "end");
        if (patch.points.size() != static_cast<size_t>(patch.width * patch.height))
            throw Failure{"patch has " + std::to_string(patch.points.size()) + " control points, " +
                          std::to_string(patch.width * patch.height) + " expected"};
        return p.CloseBlock(t);
    }
    if (t.size() != 3 && t.size() != 5) throw Failure{"usage: X Y Z [S T] (a control point)"};
    ControlPoint cp;
    cp.position = Vec(t, 0);
    if (t.size() == 5) {
        cp.s = Number(t[3]);
        cp.t = Number(t[4]);
        cp.hasTexCoord = true;
    }
    patch.points.push_back(cp);
}

void MeshLine(Parser& p, const Tokens& t) {
    MeshFace& m = p.d.meshes.back();
    const std::string& kw = t[0];
    if (kw == "end") {
        Need(t, 1, 1, "end");
        if (m.vertices.empty() || m.indices.empty()) throw Failure{"mesh without vertices or triangles"};
        p.CloseBlock(t);
    } else if (kw == "v") {
        if (t.size() != 4 && t.size() != 6) throw Failure{"usage: v X Y Z [S T]"};
        MeshVertex v;
        v.position = Vec(t, 1);
        if (t.size() == 6) {
            v.s = Number(t[4]);
            v.t = Number(t[5]);
            v.hasTexCoord = true;
        }
        m.vertices.push_back(v);
    } else if (kw == "tri") {
        Need(t, 4, 4, "tri A B C");
        for (int k = 1; k <= 3; ++k) {
            const int idx = Integer(t[k]);
            if (idx < 0 || static_cast<size_t>(idx) >= m.vertices.size())
                throw Failure{"vertex index " + t[k] + " is not a vertex given so far"};
            m.indices.push_back(idx);
        }
    } else {
        throw Failure{"unknown mesh statement \"" + kw + "\""};
    }
}

// --- Statements -------------------------------------------------------------

void MessageStatement(Parser& p, const Tokens& t) {
    if (t.size() < 2) throw Failure{"usage: message TEXT"};
    SetKey(*Worldspawn(p.d), "message", RestOfLine(t));
}

void ColorStatement(Parser& p, const Tokens& t) {
    Need(t, 4, 4, "color R G B");
    Vec(t, 1);  // three numbers, kept as written
    SetKey(*Worldspawn(p.d), "_color", t[1] + " " + t[2] + " " + t[3]);
}

void AmbientStatement(Parser& p, const Tokens& t) {
    Need(t, 2, 2, "ambient A");
    p.d.ambient = Number(t[1]);
}

void LuxelStatement(Parser& p, const Tokens& t) {
    Need(t, 2, 2, "luxel N");
    p.d.luxelSize = Number(t[1]);
    if (p.d.luxelSize < 1) throw Failure{"luxel size must be at least 1"};
}

void ShadowsStatement(Parser& p, const Tokens& t) {
    Need(t, 2, 2, "shadows on|off");
    if (t[1] != "on" && t[1] != "off") throw Failure{"usage: shadows on|off"};
    p.d.shadows = t[1] == "on";
}

void TextureStatement(Parser& p, const Tokens& t) {
    Need(t, 4, 4, "texture NAME W H");
    const float w = Number(t[2]), h = Number(t[3]);
    if (!(w > 0) || !(h > 0)) throw Failure{"texture size must be above 0"};
    p.d.textureSizes[t[1]] = {w, h};
}

void BrushStatement(Parser& p, const Tokens& t) {
    if (t.size() < 8) throw Failure{"usage: brush X0 Y0 Z0 X1 Y1 Z1 TEXTURE [WORD...]"};
    BoxBrush b;
    b.min = Vec(t, 1);
    b.max = Vec(t, 4);
    b.texture = t[7];
    b.line = p.lineNo;
    for (int a = 0; a < 3; ++a)
        if (!(b.max[a] > b.min[a])) throw Failure{"brush min must be below max on every axis"};
    BrushWords(t, 8, b);
    p.boxes->push_back(b);
}

void ConvexLine(Parser& p, const Tokens& t) {
    ConvexBrush& b = p.convex->back();
    if (t[0] == "end") {
        Need(t, 1, 1, "end");
        if (b.planes.size() < 4)
            throw Failure{"convex brush needs at least 4 planes, it has " + std::to_string(b.planes.size())};
        return p.CloseBlock(t);
    }
    if (t[0] != "plane") throw Failure{"unknown convex statement \"" + t[0] + "\""};
    Need(t, 5, 5, "plane NX NY NZ D");
    BrushPlane plane{Vec(t, 1), Number(t[4])};
    if (plane.normal.Length() < 1e-6f) throw Failure{"plane normal is zero"};
    b.planes.push_back(plane);
}

void ConvexStatement(Parser& p, const Tokens& t) {
    if (t.size() < 2) throw Failure{"usage: convex TEXTURE [WORD...]"};
    ConvexBrush b;
    b.texture = t[1];
    b.line = p.lineNo;
    BrushWords(t, 2, b);
    p.convex->push_back(b);
    p.OpenBlock(ConvexLine);
}

// The box of a shape statement, t[at..at+5], min below max on every axis.
void ShapeBox(const Tokens& t, size_t at, const char* shape, Vec3& lo, Vec3& hi) {
    lo = Vec(t, at);
    hi = Vec(t, at + 3);
    for (int a = 0; a < 3; ++a)
        if (!(hi[a] > lo[a])) throw Failure{std::string(shape) + " min must be below max on every axis"};
}

void AddShape(Parser& p, ConvexBrush b, const Tokens& t, size_t texture) {
    b.texture = t[texture];
    b.line = p.lineNo;
    BrushWords(t, texture + 1, b);
    p.convex->push_back(b);
}

void RampStatement(Parser& p, const Tokens& t) {
    if (t.size() < 10) throw Failure{"usage: ramp X0 Y0 Z0 X1 Y1 Z1 +x|-x|+y|-y ANGLE TEXTURE [WORD...]"};
    Vec3 lo, hi;
    ShapeBox(t, 1, "ramp", lo, hi);
    const std::string& dir = t[7];
    if (dir.size() != 2 || (dir[0] != '+' && dir[0] != '-') || (dir[1] != 'x' && dir[1] != 'y'))
        throw Failure{"ramp direction must be +x, -x, +y or -y"};
    const float angle = Number(t[8]);
    if (!(angle > 0 && angle < 90)) throw Failure{"ramp angle must be above 0 and below 90 degrees"};
    ConvexBrush b;
    std::string why;
    if (!MakeRamp(lo, hi, dir[1] == 'x' ? 0 : 1, dir[0] == '+' ? 1 : -1, angle, b, why)) throw Failure{why};
    AddShape(p, b, t, 9);
}

void WedgeStatement(Parser& p, const Tokens& t) {
    if (t.size() < 9) throw Failure{"usage: wedge X0 Y0 Z0 X1 Y1 Z1 x|y TEXTURE [WORD...]"};
    Vec3 lo, hi;
    ShapeBox(t, 1, "wedge", lo, hi);
    if (t[7] != "x" && t[7] != "y") throw Failure{"wedge ridge axis must be x or y"};
    AddShape(p, MakeWedge(lo, hi, t[7] == "x" ? 0 : 1), t, 8);
}

void CylinderStatement(Parser& p, const Tokens& t) {
    if (t.size() < 8) throw Failure{"usage: cylinder X Y Z0 Z1 RADIUS SIDES TEXTURE [WORD...]"};
    const float x = Number(t[1]), y = Number(t[2]), z0 = Number(t[3]), z1 = Number(t[4]), r = Number(t[5]);
    const int sides = Integer(t[6]);
    if (!(z1 > z0)) throw Failure{"cylinder Z0 must be below Z1"};
    if (!(r > 0)) throw Failure{"cylinder radius must be above 0"};
    if (sides < 3 || sides > 64) throw Failure{"cylinder sides must be from 3 to 64"};
    AddShape(p, MakeCylinder(x, y, z0, z1, r, sides), t, 7);
}

void LightStatement(Parser& p, const Tokens& t) {
    if (t.size() != 5 && t.size() != 8) throw Failure{"usage: light X Y Z INTENSITY [R G B]"};
    PointLight l;
    l.position = Vec(t, 1);
    l.intensity = Number(t[4]);
    if (!(l.intensity > 0)) throw Failure{"light intensity must be above 0"};
    if (t.size() == 8) l.color = Vec(t, 5);
    p.d.lights.push_back(l);
}

void EntityStatement(Parser& p, const Tokens& t) {
    Need(t, 2, 2, "entity CLASSNAME");
    MapDesc& d = p.d;
    if (t[1] == "worldspawn") {
        // Keys of the one worldspawn entity, wherever it is given.
        Entity* w = Worldspawn(d);
        Entity moved = *w;
        d.entities.erase(d.entities.begin() + (w - d.entities.data()));
        d.entities.push_back(moved);
    } else {
        d.entities.push_back(Entity{{{"classname", t[1]}}});
    }
    p.OpenBlock(EntityLine);
}

void PatchStatement(Parser& p, const Tokens& t) {
    if (t.size() < 4 || t.size() > 5) throw Failure{"usage: patch TEXTURE W H [nolightmap]"};
    PatchFace patch;
    patch.texture = t[1];
    patch.width = Integer(t[2]);
    patch.height = Integer(t[3]);
    patch.line = p.lineNo;
    if (patch.width < 3 || patch.height < 3 || patch.width % 2 == 0 || patch.height % 2 == 0 || patch.width > 65 ||
        patch.height > 65)
        throw Failure{"patch width and height must be odd, from 3 to 65"};
    if (t.size() == 5) {
        if (t[4] != "nolightmap") throw Failure{"unknown patch word \"" + t[4] + "\""};
        patch.surfaceFlags |= kSurfNoLightmap;
    }
    p.d.patches.push_back(patch);
    p.OpenBlock(PatchLine);
}

void MeshStatement(Parser& p, const Tokens& t) {
    if (t.size() < 2 || t.size() > 3) throw Failure{"usage: mesh TEXTURE [nolightmap]"};
    MeshFace m;
    m.texture = t[1];
    m.line = p.lineNo;
    if (t.size() == 3) {
        if (t[2] != "nolightmap") throw Failure{"unknown mesh word \"" + t[2] + "\""};
        m.surfaceFlags |= kSurfNoLightmap;
    }
    p.d.meshes.push_back(m);
    p.OpenBlock(MeshLine);
}

void BillboardStatement(Parser& p, const Tokens& t) {
    Need(t, 5, 5, "billboard TEXTURE X Y Z");
    p.d.billboards.push_back({t[1], Vec(t, 2), p.lineNo});
}

void ClusterStatement(Parser& p, const Tokens& t) {
    Need(t, 8, 8, "cluster NAME X0 Y0 Z0 X1 Y1 Z1");
    const Vec3 lo = Vec(t, 2), hi = Vec(t, 5);
    for (int a = 0; a < 3; ++a)
        if (!(hi[a] > lo[a])) throw Failure{"cluster box min must be below max on every axis"};
    ClusterDesc* c = nullptr;
    for (ClusterDesc& e : p.d.clusters)
        if (e.name == t[1]) c = &e;
    if (!c) {
        p.d.clusters.push_back({t[1], {}});
        c = &p.d.clusters.back();
    }
    c->boxes.push_back({lo, hi});
}

void SeesStatement(Parser& p, const Tokens& t) {
    Need(t, 3, 3, "sees NAME NAME");
    p.d.seesPairs.push_back({t[1], t[2]});
    p.seesLines.push_back(p.lineNo);
}

void VisibilityStatement(Parser& p, const Tokens& t) {
    Need(t, 2, 2, "visibility computed|declared");
    if (t[1] == "computed")
        p.d.declaredVisibility = false;
    else if (t[1] == "declared")
        p.d.declaredVisibility = true;
    else
        throw Failure{"usage: visibility computed|declared"};
}

// Brush statements inside a model block put their brushes in the model.
void ModelLine(Parser& p, const Tokens& t);

void ModelStatement(Parser& p, const Tokens& t) {
    Need(t, 2, 2, "model NAME");
    for (const BrushModel& m : p.d.models)
        if (m.name == t[1]) throw Failure{"model \"" + t[1] + "\" is described twice"};
    p.d.models.push_back({t[1], {}, {}, p.lineNo});
    p.boxes = &p.d.models.back().brushes;
    p.convex = &p.d.models.back().convexBrushes;
    p.OpenBlock(ModelLine);
}

// --- How the file is laid out ---------------------------------------------

void StyleStatement(Parser& p, const Tokens& t) {
    Need(t, 2, 2, "style plain|merged");
    if (t[1] != "plain" && t[1] != "merged") throw Failure{"usage: style plain|merged"};
    p.d.style.merged = t[1] == "merged";
}

void NodesStatement(Parser& p, const Tokens& t) {
    Need(t, 2, 3, "nodes parentfirst|childfirst|shuffled [SEED]");
    using Order = FileStyle::NodeOrder;
    if (t[1] == "parentfirst")
        p.d.style.nodeOrder = Order::kParentFirst;
    else if (t[1] == "childfirst")
        p.d.style.nodeOrder = Order::kChildFirst;
    else if (t[1] == "shuffled")
        p.d.style.nodeOrder = Order::kShuffled;
    else
        throw Failure{"usage: nodes parentfirst|childfirst|shuffled [SEED]"};
    if (t.size() == 3) {
        if (t[1] != "shuffled") throw Failure{"only a shuffled order takes a seed"};
        const int seed = Integer(t[2]);
        if (seed < 0) throw Failure{"the seed must not be negative"};
        p.d.style.seed = static_cast<unsigned>(seed);
    }
}

void SharedLeafsStatement(Parser& p, const Tokens& t) {
    Need(t, 2, 2, "sharedleafs on|off");
    if (t[1] != "on" && t[1] != "off") throw Failure{"usage: sharedleafs on|off"};
    p.d.style.sharedLeafs = t[1] == "on";
}

void EntityTextStatement(Parser& p, const Tokens& t) {
    if (t.size() < 2) throw Failure{"usage: entitytext lf|crlf|spaces|tabs..."};
    for (size_t i = 1; i < t.size(); ++i) {
        if (t[i] == "lf" || t[i] == "crlf")
            p.d.style.crlf = t[i] == "crlf";
        else if (t[i] == "spaces" || t[i] == "tabs")
            p.d.style.tabs = t[i] == "tabs";
        else
            throw Failure{"unknown entity text word \"" + t[i] + "\""};
    }
}

void StrayEnd(Parser&, const Tokens&) { throw Failure{"\"end\" without an open entity, patch or mesh"}; }

struct StatementEntry {
    const char* keyword;
    void (*run)(Parser&, const Tokens&);
};

const StatementEntry kStatements[] = {
    {"message", MessageStatement},
    {"color", ColorStatement},
    {"ambient", AmbientStatement},
    {"luxel", LuxelStatement},
    {"shadows", ShadowsStatement},
    {"texture", TextureStatement},
    {"brush", BrushStatement},
    {"light", LightStatement},
    {"entity", EntityStatement},
    {"patch", PatchStatement},
    {"mesh", MeshStatement},
    {"billboard", BillboardStatement},
    {"cluster", ClusterStatement},
    {"sees", SeesStatement},
    {"visibility", VisibilityStatement},
    {"convex", ConvexStatement},
    {"ramp", RampStatement},
    {"wedge", WedgeStatement},
    {"cylinder", CylinderStatement},
    {"model", ModelStatement},
    {"style", StyleStatement},
    {"nodes", NodesStatement},
    {"sharedleafs", SharedLeafsStatement},
    {"entitytext", EntityTextStatement},
    {"end", StrayEnd},
};

const StatementEntry kModelStatements[] = {
    {"brush", BrushStatement}, {"convex", ConvexStatement},     {"ramp", RampStatement},
    {"wedge", WedgeStatement}, {"cylinder", CylinderStatement},
};

void ModelLine(Parser& p, const Tokens& t) {
    if (t[0] == "end") {
        const BrushModel& m = p.d.models.back();
        if (m.brushes.empty() && m.convexBrushes.empty()) throw Failure{"model \"" + m.name + "\" has no brushes"};
        p.CloseBlock(t);
        p.boxes = &p.d.brushes;
        p.convex = &p.d.convexBrushes;
        return;
    }
    for (const StatementEntry& s : kModelStatements)
        if (t[0] == s.keyword) return s.run(p, t);
    throw Failure{"unknown model statement \"" + t[0] + "\""};
}

// --- The steps of a parse ---------------------------------------------------

// One non-empty line: to the open block, or a statement by its keyword.
void ReadLine(Parser& p, const Tokens& t) {
    if (!p.blocks.empty()) return p.blocks.back().reader(p, t);
    for (const StatementEntry& s : kStatements)
        if (t[0] == s.keyword) return s.run(p, t);
    throw Failure{"unknown statement \"" + t[0] + "\""};
}

void CheckBlocksClosed(Parser& p) {
    if (p.blocks.empty()) return;
    p.lineNo = p.blocks.back().line;
    throw Failure{"block is not closed by \"end\""};
}

// Names used by "sees" must be clusters (checked once all are known).
void CheckSeesNames(Parser& p) {
    const MapDesc& d = p.d;
    for (size_t i = 0; i < d.seesPairs.size(); ++i)
        for (const std::string* n : {&d.seesPairs[i].first, &d.seesPairs[i].second}) {
            bool known = false;
            for (const ClusterDesc& c : d.clusters) known = known || c.name == *n;
            if (!known) {
                p.lineNo = p.seesLines[i];
                throw Failure{"\"sees\" names the unknown cluster \"" + *n + "\""};
            }
        }
}

}  // namespace

bool ParseDescription(const std::string& text, MapDesc* out, std::string* error) {
    Parser p;
    std::istringstream in(text);
    std::string line;
    try {
        while (std::getline(in, line)) {
            ++p.lineNo;
            const Tokens t = Tokenize(line);
            if (!t.empty()) ReadLine(p, t);
        }
        CheckBlocksClosed(p);
        CheckSeesNames(p);
    } catch (const Failure& f) {
        if (error) *error = (p.lineNo > 0 ? "line " + std::to_string(p.lineNo) + ": " : std::string()) + f.message;
        return false;
    }
    *out = std::move(p.d);
    return true;
}

bool ParseDescriptionFile(const std::string& path, MapDesc* out, std::string* error) {
    std::ifstream f(path, std::ios::binary);
    if (!f) {
        if (error) *error = path + ": cannot be read";
        return false;
    }
    std::ostringstream ss;
    ss << f.rdbuf();
    std::string e;
    if (!ParseDescription(ss.str(), out, &e)) {
        if (error) *error = path + ": " + e;
        return false;
    }
    return true;
}

}  // namespace mapc
