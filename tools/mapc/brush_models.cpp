// Brush models: their brushes and faces follow the world's in the lumps and
// are in no leaf; each is stored relative to the origin of the entity that
// places it (the viewer draws it moved by that origin).
#include <sstream>

#include "core/err_msg.h"
#include "mapc/compile_parts.h"

namespace mapc {

// Compiles the brush models after the world, appending to the same brush, side and face lists in
// the compile state. BuildModels notes where each model's run of brushes and faces starts and how
// long it is; it must run once the world's faces are in the list, because the size at that moment
// becomes worldFaces. Brush planes are made relative to the origin at once, while faces keep world
// coordinates until MoveModelsToOrigins shifts them, which may happen only once.
std::string ModelName(const BrushModel& m) {
    std::string s = "model \"" + m.name + "\"";
    if (m.line > 0) s += " (line " + std::to_string(m.line) + ")";
    return s;
}

bool ModelOrigin(const Entity& e, Vec3& out) {
    const std::string* o = e.Find("origin");
    if (!o) return false;
    std::istringstream in(*o);
    std::string rest;
    // Exactly three numbers pass: "1 2" fails at the third read, "1 2 3 4" because rest still
    // finds text.
    return static_cast<bool>(in >> out.x >> out.y >> out.z) && !(in >> rest);
}

void BuildModels(CompileState& st) {
    const MapDesc& d = *st.desc;
    st.worldFaces = static_cast<int>(st.faces.size());
    for (const BrushModel& m : d.models) {
        ModelBuild mb;
        for (const Entity& e : d.entities)
            if (const std::string* v = e.Find("model"); v && *v == m.name) ModelOrigin(e, mb.origin);
        BrushSet set;
        mb.firstBrush = static_cast<int>(st.brushRecords.size());
        AddBrushes(st, m.brushes, m.convexBrushes, mb.origin, ModelName(m) + " ", set);
        mb.brushCount = static_cast<int>(st.brushRecords.size()) - mb.firstBrush;
        mb.firstFace = static_cast<int>(st.faces.size());
        AddBrushFaces(st, set);
        // Merging starts at the model's first face, and the count is taken afterwards so that it
        // fits the merged list.
        if (d.style.merged) MergeFaces(st, static_cast<size_t>(mb.firstFace));
        mb.faceCount = static_cast<int>(st.faces.size()) - mb.firstFace;
        for (const BoxBrush& b : m.brushes) {
            mb.bounds.Add(b.min - mb.origin);
            mb.bounds.Add(b.max - mb.origin);
        }
        for (const ConvexSolid& c : set.convex) {
            mb.bounds.Add(c.bounds.min - mb.origin);
            mb.bounds.Add(c.bounds.max - mb.origin);
        }
        // Numbers start at 1: the first model's faces get 1, though its entry in models is at 0.
        const int index = static_cast<int>(st.models.size()) + 1;
        for (int f = mb.firstFace; f < mb.firstFace + mb.faceCount; ++f) st.faces[f].model = index;
        st.models.push_back(mb);
    }
}

void MoveModelsToOrigins(CompileState& st) {
    for (const ModelBuild& mb : st.models)
        for (int i = mb.firstFace; i < mb.firstFace + mb.faceCount; ++i) {
            DrawFace& f = st.faces[i];
            for (bsp::Vertex& v : f.vertices)
                for (int a = 0; a < 3; ++a) v.position[a] -= mb.origin[a];
            f.lmOrigin = f.lmOrigin - mb.origin;
            f.origin = f.origin - mb.origin;
            f.bounds.min = f.bounds.min - mb.origin;
            f.bounds.max = f.bounds.max - mb.origin;
        }
}

}  // namespace mapc
