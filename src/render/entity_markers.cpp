// The entity markers: a small box at every point entity, coloured by what
// it is (player starts green with an arrow along their angle, lights in
// their own colour, items cyan, targets orange, the rest grey), and a line
// from each entity to every entity its target names. The classnames above
// the boxes and the panel of the marker under the crosshair are overlay
// texts, which the application queues.
#include <GL/gl.h>

#include <algorithm>
#include <cmath>
#include <utility>

#include "render/map_tools.h"
#include "render/renderer.h"

namespace {

bool StartsWith(const std::string& text, const char* prefix) {
    return text.compare(0, std::char_traits<char>::length(prefix), prefix) == 0;
}

Vec3 MarkerColour(const PointEntity& e) {
    if (StartsWith(e.classname, "info_player_")) return {0.0f, 1.0f, 0.0f};
    if (StartsWith(e.classname, "light")) return e.hasColor ? e.color : Vec3(1.0f, 1.0f, 0.7f);
    if (StartsWith(e.classname, "item_") || StartsWith(e.classname, "weapon_") || StartsWith(e.classname, "ammo_"))
        return {0.0f, 1.0f, 1.0f};
    if (StartsWith(e.classname, "target_")) return {1.0f, 0.5f, 0.0f};
    return {0.6f, 0.6f, 0.6f};
}

void Box(const Vec3& c, float h) {
    // The six sides, each a quad.
    const float x0 = c.x - h, x1 = c.x + h, y0 = c.y - h, y1 = c.y + h, z0 = c.z - h, z1 = c.z + h;
    const float q[6][4][3] = {
        {{x0, y0, z0}, {x1, y0, z0}, {x1, y1, z0}, {x0, y1, z0}},
        {{x0, y0, z1}, {x1, y0, z1}, {x1, y1, z1}, {x0, y1, z1}},
        {{x0, y0, z0}, {x1, y0, z0}, {x1, y0, z1}, {x0, y0, z1}},
        {{x0, y1, z0}, {x1, y1, z0}, {x1, y1, z1}, {x0, y1, z1}},
        {{x0, y0, z0}, {x0, y1, z0}, {x0, y1, z1}, {x0, y0, z1}},
        {{x1, y0, z0}, {x1, y1, z0}, {x1, y1, z1}, {x1, y0, z1}},
    };
    glBegin(GL_QUADS);
    for (const auto& side : q)
        for (const auto& p : side) glVertex3f(p[0], p[1], p[2]);
    glEnd();
}

void Colour(const Vec3& c, float darkening) { glColor3f(c.x * darkening, c.y * darkening, c.z * darkening); }

}  // namespace

void DrawEntityMarkers(const Renderer& w) {
    const PointEntities& entities = w.level().entities;
    const float darkening = w.FrameDarkening();
    glDisable(GL_CULL_FACE);
    glDisable(GL_BLEND);
    glDisable(GL_ALPHA_TEST);
    glDepthFunc(GL_LEQUAL);
    for (const PointEntity& e : entities.points) {
        Colour(MarkerColour(e), darkening);
        Box(e.origin, kMarkerHalfSize);
        if (StartsWith(e.classname, "info_player_")) {
            // The angle turns counter-clockwise from the file's +x, seen
            // from above; the file's (x, y) is the World's (x, -z).
            const float a = e.angle * kPi / 180.0f;
            const Vec3 along(std::cos(a), 0.0f, -std::sin(a));
            const Vec3 side(-along.z, 0.0f, along.x);
            const Vec3 tip = e.origin + along * (4 * kMarkerHalfSize);
            const Vec3 back = tip - along * kMarkerHalfSize;
            glBegin(GL_LINES);
            for (const Vec3& p :
                 {e.origin, tip, tip, back + side * (kMarkerHalfSize / 2), tip, back - side * (kMarkerHalfSize / 2)})
                glVertex3f(p.x, p.y, p.z);
            glEnd();
        }
    }
    Colour(Vec3(1.0f, 1.0f, 0.0f), darkening);
    glBegin(GL_LINES);
    for (const EntityLink& link : entities.links) {
        const Vec3& a = entities.points[static_cast<size_t>(link.from)].origin;
        const Vec3& b = entities.points[static_cast<size_t>(link.to)].origin;
        glVertex3f(a.x, a.y, a.z);
        glVertex3f(b.x, b.y, b.z);
    }
    glEnd();
    glColor3f(1.0f, 1.0f, 1.0f);
    glEnable(GL_CULL_FACE);
}

int32_t PickEntityMarker(const PointEntities& entities, const Vec3& eye, const Vec3& dir) {
    int32_t best = -1;
    float nearest = INFINITY;
    for (size_t i = 0; i < entities.points.size(); ++i) {
        const Vec3& c = entities.points[i].origin;
        // The slabs of the box along each axis.
        float enter = 0, leave = INFINITY;
        for (int a = 0; a < 3; ++a) {
            const float lo = c[a] - kMarkerHalfSize - eye[a], hi = c[a] + kMarkerHalfSize - eye[a];
            if (std::fabs(dir[a]) < 1e-8f) {
                if (lo > 0 || hi < 0) leave = -1;
                continue;
            }
            float t0 = lo / dir[a], t1 = hi / dir[a];
            if (t0 > t1) std::swap(t0, t1);
            enter = std::max(enter, t0);
            leave = std::min(leave, t1);
        }
        if (enter <= leave && enter < nearest) {
            nearest = enter;
            best = static_cast<int32_t>(i);
        }
    }
    return best;
}
