// The map menu, the previous and next map, and dropped files.
#include "app/map_switch.h"

#include <GL/gl.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <vector>

#include "app/app_controller.h"
#include "app/game_options.h"
#include "app/map_list.h"
#include "app/screen_messages.h"
#include "core/text.h"
#include "files/file_system.h"
#include "image/tex2d.h"
#include "platform/platform.h"
#include "text/text_mgr.h"
#include "view/input.h"

namespace {

// Keeps the map menu's state in one global and turns typed characters, arrow keys and the wheel
// into a filter and a pick. The filter yields matches, a list of indices into MapList, and the
// pick is a position in matches, so a map is reached in two steps. The indices hold only for the
// list they were built from, which is why opening the menu builds them afresh. Enter, stepping and
// dropped maps all end in RequestMap, which sets the current map and the loading state.
struct Menu {
    bool open = false;
    std::string filter;
    std::vector<int> matches;  // indices into MapList that pass the filter
    int pick = 0;              // index into matches
    uint8_t keysHeld[2] = {};  // up, down in the last frame
    Tex2D thumb;
    std::string thumbName;  // the picture thumb holds
};

Menu g_menu;

constexpr int kRows = 15;

bool Contains(const std::string& text, const std::string& part) {
    // An empty filter lets every map through without making the two lower-case copies.
    if (part.empty()) return true;
    auto lower = [](std::string s) {
        // tolower takes an int that must be EOF or fit an unsigned char, so a plain char above
        // 127, which may be negative, is cast first.
        for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        return s;
    };
    return lower(text).find(lower(part)) != std::string::npos;
}

void Refilter() {
    const std::vector<MapEntry>& list = MapList();
    // The map index under the pick is remembered, not its position, because positions shift when
    // the filter changes. With nothing matched it is -1, which equals no index, so the pick falls
    // back to the first row.
    const int before = g_menu.matches.empty() ? -1 : g_menu.matches[static_cast<size_t>(g_menu.pick)];
    g_menu.matches.clear();
    for (size_t i = 0; i < list.size(); ++i)
        if (Contains(list[i].name, g_menu.filter) || Contains(list[i].title, g_menu.filter))
            g_menu.matches.push_back(static_cast<int>(i));
    // The pick stays on its map while the map still passes.
    g_menu.pick = 0;
    for (size_t k = 0; k < g_menu.matches.size(); ++k)
        if (g_menu.matches[k] == before) g_menu.pick = static_cast<int>(k);
}

// Moves stop at both ends of the matches instead of wrapping. The empty case returns early because
// clamp needs its upper bound, n - 1, to be no less than 0.
void Move(int delta) {
    const int n = static_cast<int>(g_menu.matches.size());
    if (n == 0) return;
    g_menu.pick = std::clamp(g_menu.pick + delta, 0, n - 1);
}

// The picture of the picked map, read when the pick changes.
void UpdateThumb() {
    const int index = MapMenuSelection();
    // An empty name stands for no picture, both when nothing passes the filter and when the map
    // has none.
    const std::string wanted = index < 0 ? "" : MapList()[static_cast<size_t>(index)].shot;
    if (wanted == g_menu.thumbName) return;
    // The name is stored before loading is tried, so a picture that fails to load is not read
    // again on each frame; the next try comes when the wanted name changes.
    g_menu.thumbName = wanted;
    g_menu.thumb.Release();
    if (wanted.empty() || !g_menu.thumb.Load(wanted.c_str())) return;
    // The levels go into the texture bound on unit 0.
    g_menu.thumb.Use(true, 0);
    if (!g_menu.thumb.Apply()) g_menu.thumb.Release();
    g_menu.thumb.Use(false, 0);
}

// Emits the four corners of one quad and must be called between glBegin(GL_QUADS) and glEnd. In
// the menu's projection y grows downwards, so y0 is the top edge and gets texture coordinate 1,
// while the bottom edge gets 0.
void Rect(float x0, float y0, float x1, float y1) {
    glTexCoord2f(0, 1);
    glVertex2f(x0, y0);
    glTexCoord2f(0, 0);
    glVertex2f(x0, y1);
    glTexCoord2f(1, 0);
    glVertex2f(x1, y1);
    glTexCoord2f(1, 1);
    glVertex2f(x1, y0);
}

}  // namespace

bool RequestMap(const std::string& path) {
    const std::string resolved = ResolveMapName(path);
    // A refused path returns before anything is changed: the current map, the application state
    // and an open menu stay as they were.
    if (resolved.empty() || resolved.size() > 255) {
        ShowMessage("cannot open a map path of " + std::to_string(resolved.size()) + " characters");
        return false;
    }
    SetCurrentMap(resolved.c_str());
    g_appState = kAppLoading;
    CloseMapMenu();
    return true;
}

void StepMap(int delta) {
    const std::vector<MapEntry>& list = MapList();
    if (list.empty()) {
        ShowMessage("no map in the game data");
        return;
    }
    const int n = static_cast<int>(list.size());
    const int at = MapIndexOf(g_mapPath);
    // The remainder of a negative number is negative in C++, hence the added n and second
    // remainder. With 5 maps, stepping -1 from index 0 gives -1, then 4; stepping +1 from index 4
    // gives 0. When the current map is not listed, a positive delta starts at 0 and any other at n
    // - 1.
    const int next = at < 0 ? (delta > 0 ? 0 : n - 1) : ((at + delta) % n + n) % n;
    RequestMap(list[static_cast<size_t>(next)].name);
}

void OpenDroppedFile(const std::string& path) {
    // The length test keeps the pointer to the last four characters inside the string, and a name
    // that is nothing but ".bsp" does not count as a map.
    const bool bsp = path.size() > 4 && EqualNoCase(path.c_str() + path.size() - 4, ".bsp");
    if (bsp) {
        RequestMap(path);
        return;
    }
    // The count is taken before the archive joins, since the list is dropped and fetched again
    // below.
    const size_t before = MapList().size();
    if (!FileSystem::Get().AddArchive(path, FileSystem::Place::Front)) {
        ShowMessage("cannot open " + path + ": neither a map nor an archive (see log.txt)");
        return;
    }
    ForgetMapList();
    const size_t after = MapList().size();
    // The sizes are unsigned, so the smaller one is subtracted: 30 maps before and 34 after give
    // 4, and a list that shrank gives 0 instead of a huge number.
    ShowMessage(std::to_string(after - std::min(before, after)) + " maps added from " + path);
    OpenMapMenu();
}

bool MapMenuOpen() { return g_menu.open; }

void OpenMapMenu() {
    g_menu.open = true;
    g_menu.filter.clear();
    // Emptied before Refilter, which would otherwise read the old pick through indices that may
    // belong to an earlier list.
    g_menu.matches.clear();
    Refilter();
    // On the map shown, when it is in the list.
    const int at = MapIndexOf(g_mapPath);
    for (size_t k = 0; k < g_menu.matches.size(); ++k)
        if (g_menu.matches[k] == at) g_menu.pick = static_cast<int>(k);
    UpdateThumb();
}

void CloseMapMenu() {
    g_menu.open = false;
    g_menu.thumb.Release();
    g_menu.thumbName.clear();
}

std::string_view MapMenuFilter() { return g_menu.filter; }

int MapMenuSelection() {
    if (g_menu.matches.empty()) return -1;
    return g_menu.matches[static_cast<size_t>(g_menu.pick)];
}

int MapMenuMatches() { return static_cast<int>(g_menu.matches.size()); }

bool MapMenuPictureShown() { return g_menu.open && g_menu.thumb.IsValid(); }

bool MapMenuChar(uint32_t c) {
    if (!g_menu.open) return false;
    if (c == 27) {
        CloseMapMenu();
    } else if (c == 13) {
        // With no match, enter is still taken but does nothing. RequestMap closes the menu only
        // when it accepts the path.
        const int index = MapMenuSelection();
        if (index >= 0) RequestMap(MapList()[static_cast<size_t>(index)].name);
    } else if (c == 8) {
        if (!g_menu.filter.empty()) g_menu.filter.pop_back();
        Refilter();
    } else if (c >= 32 && c < 127 && g_menu.filter.size() < 64) {
        // Only printable ASCII gets here, and the limit of 64 characters lets the whole filter fit
        // the heading's buffer in DrawMapMenu.
        g_menu.filter += static_cast<char>(c);
        Refilter();
    }
    // Tab is the menu key's own character: the key's action opens and
    // closes the menu.
    UpdateThumb();
    return true;
}

void UpdateMapMenu(const Input& input) {
    const bool up = input.keyState[plat::kKeyUp], down = input.keyState[plat::kKeyDown];
    // A key moves the pick only in the frame it goes down; holding it does not repeat.
    if (up && !g_menu.keysHeld[0]) Move(-1);
    if (down && !g_menu.keysHeld[1]) Move(1);
    g_menu.keysHeld[0] = up;
    g_menu.keysHeld[1] = down;
    // The wheel turned away from the user (positive) goes up the list.
    if (input.mouseMotion.z > 0) Move(-1);
    if (input.mouseMotion.z < 0) Move(1);
    UpdateThumb();
}

void DrawMapMenu() {
    if (!g_menu.open) return;
    // The panel: a dark veil over the view, and the picture of the pick.
    glMatrixMode(GL_PROJECTION);
    glPushMatrix();
    glLoadIdentity();
    // Units of 640 by 480 with the origin at the top left, whatever the window's size.
    glOrtho(0, 640, 480, 0, -1, 1);
    glMatrixMode(GL_MODELVIEW);
    glPushMatrix();
    glLoadIdentity();
    glPushAttrib(GL_ENABLE_BIT | GL_COLOR_BUFFER_BIT | GL_CURRENT_BIT);
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_CULL_FACE);
    glDisable(GL_TEXTURE_2D);
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    glColor4f(0.0f, 0.0f, 0.0f, 0.75f);
    glBegin(GL_QUADS);
    Rect(20, 40, 620, 440);
    glEnd();
    if (g_menu.thumb.IsValid()) {
        // On unit 0, whatever units and modes the map's stages left set.
        glPushAttrib(GL_TEXTURE_BIT);
        g_menu.thumb.Use(true, 0);
        glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);
        glDisable(GL_TEXTURE_GEN_S);
        glDisable(GL_TEXTURE_GEN_T);
        glMatrixMode(GL_TEXTURE);
        // The texture matrix is replaced for the quad, so one left by a map's stage cannot shift
        // the picture.
        glPushMatrix();
        glLoadIdentity();
        glColor4f(1, 1, 1, 1);
        glBegin(GL_QUADS);
        Rect(380, 100, 600, 265);
        glEnd();
        glPopMatrix();
        // The matrix mode is not among the attribute groups pushed here, so it is set back by
        // hand; the pop of the modelview matrix below relies on it.
        glMatrixMode(GL_MODELVIEW);
        g_menu.thumb.Use(false, 0);
        glPopAttrib();
    }
    glPopAttrib();
    glPopMatrix();
    glMatrixMode(GL_PROJECTION);
    glPopMatrix();
    glMatrixMode(GL_MODELVIEW);

    const std::vector<MapEntry>& list = MapList();
    char line[160];
    std::snprintf(line, sizeof line, "Maps (%d of %zu)   filter: %s_", MapMenuMatches(), list.size(),
                  g_menu.filter.c_str());
    AddShadowedText(30, 48, 0.9f, 1.0f, 0.85f, 0.2f, line);
    AddShadowedText(30, 68, 0.65f, 0.55f, 0.8f, 1.0f,
                    "type to filter, up/down or wheel to pick, enter loads, tab or esc closes");
    const int n = MapMenuMatches();
    // The visible window keeps the pick in its middle row where it can. With 40 matches and pick
    // 20 it starts at 13; with pick 39 it starts at 25, so the last row is the last match. The
    // inner max keeps the upper bound at 0 when all matches fit.
    const int first = std::clamp(g_menu.pick - kRows / 2, 0, std::max(0, n - kRows));
    for (int row = 0; row < kRows && first + row < n; ++row) {
        const int k = first + row;
        const MapEntry& e = list[static_cast<size_t>(g_menu.matches[static_cast<size_t>(k)])];
        std::snprintf(line, sizeof line, "%s %.40s  %s", k == g_menu.pick ? ">" : " ",
                      e.title.empty() ? "(no title)" : e.title.c_str(), e.name.c_str());
        const bool picked = k == g_menu.pick;
        AddShadowedText(30, 96 + static_cast<float>(row) * 22, 0.75f, picked ? 1.0f : 0.8f, picked ? 1.0f : 0.8f,
                        picked ? 0.4f : 0.8f, line);
    }
}
