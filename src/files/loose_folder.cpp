// The directory cache of a loose folder: one listing per directory, and
// component-wise look-ups through it.
#include "files/loose_folder.h"

#include <set>
#include <utility>
#include <vector>

#include "core/log.h"
#include "core/text.h"
#include "files/file_name.h"
#include "platform/platform.h"

// Serves look-ups and listings from one tree of directory nodes that grows as it is used. Find and
// List both walk down from top_ a component at a time, call Fill on a node before reading its
// children, and create child nodes on demand, so what one has listed the other reuses. The disk
// path grows beside the walk from the real-case names.
LooseFolder::LooseFolder(std::string root) : root_(std::move(root)), top_(std::make_unique<Node>()) {
    // Paths are joined as root, '/' and name: an empty root would turn "a.tga" into "/a.tga".
    if (root_.empty()) root_ = ".";
}

LooseFolder::~LooseFolder() = default;

void LooseFolder::Fill(Node& node, const std::string& path) {
    if (node.listed) return;
    // Set before the listing is tried: a directory that cannot be listed stays empty and is not
    // tried again.
    node.listed = true;
    ++listed_;
    std::vector<plat::FolderEntry> entries;
    plat::FolderIdentity identity;
    if (!plat::ListFolder(path.c_str(), entries, &identity)) return;
    node.device = identity.device;
    node.inode = identity.inode;
    for (const plat::FolderEntry& e : entries) {
        const std::string_view name = e.name;
        if (name.find('\\') != std::string_view::npos) continue;
        auto [it, added] = node.children.try_emplace(file_name::Normalize(name));
        // If "Wall.tga" and "wall.tga" share a key, 'W' (0x57) sorts before 'w' (0x77), so
        // "Wall.tga" wins whichever is listed first.
        if (!added && it->second.name < name) continue;
        it->second.name = name;
        it->second.directory = e.directory;
        it->second.other = e.other;
    }
}

bool LooseFolder::Find(std::string_view normalized, std::string& path) {
    std::string here = root_;
    Node* node = top_.get();
    size_t start = 0;
    for (;;) {
        Fill(*node, here);
        const size_t slash = normalized.find('/', start);
        // For "maps/a.bsp" slash is 4 and the part "maps"; then start is 5, slash is npos, and
        // npos as the count takes the rest, "a.bsp".
        const std::string_view part = normalized.substr(start, slash == std::string_view::npos ? slash : slash - start);
        const auto it = node->children.find(std::string(part));
        if (it == node->children.end()) return false;
        Child& child = it->second;
        here += '/';
        here += child.name;
        if (slash == std::string_view::npos) {
            if (child.other && !child.logged) {
                child.logged = true;
                LogFail("FileSystem::Read", Quoted(here) + " is no regular file, not read");
            }
            if (child.directory || child.other) return false;
            path = std::move(here);
            return true;
        }
        if (!child.directory) return false;
        if (!child.node) child.node = std::make_unique<Node>();
        node = child.node.get();
        start = slash + 1;
    }
}

void LooseFolder::List(std::string_view folder, std::string_view extension, std::vector<Found>& out) {
    // Down to the directory the prefix names (a prefix is always a folder).
    std::string here = root_;
    std::string relative;
    Node* node = top_.get();
    std::string_view rest = folder;
    while (!rest.empty() && rest.back() == '/') rest.remove_suffix(1);
    while (!rest.empty()) {
        Fill(*node, here);
        const size_t slash = rest.find('/');
        const std::string part(rest.substr(0, slash));
        rest = slash == std::string_view::npos ? std::string_view() : rest.substr(slash + 1);
        const auto it = node->children.find(part);
        if (it == node->children.end() || !it->second.directory) return;
        Child& child = it->second;
        here += '/' + child.name;
        relative += child.name + '/';
        if (!child.node) child.node = std::make_unique<Node>();
        node = child.node.get();
    }

    struct Pending {
        Node* node;
        std::string path, relative;
    };
    std::vector<Pending> stack{{node, here, relative}};
    std::set<std::pair<uint64_t, uint64_t>> seen;
    while (!stack.empty()) {
        // Moved out first, since the push_back below may relocate the stack while p is in use.
        Pending p = std::move(stack.back());
        stack.pop_back();
        Fill(*p.node, p.path);
        // Fill must come first, as it sets the identity; inode 0 means none is known, so the check
        // is skipped. Dropping a repeat before its children are pushed is what ends a loop of
        // links.
        if (p.node->inode != 0 && !seen.emplace(p.node->device, p.node->inode).second) continue;
        for (auto& [key, child] : p.node->children) {
            const std::string path = p.path + '/' + child.name;
            const std::string name = p.relative + child.name;
            if (child.directory) {
                if (!child.node) child.node = std::make_unique<Node>();
                stack.push_back({child.node.get(), path, name + '/'});
                continue;
            }
            std::string normalized = file_name::Normalize(name);
            if (!file_name::Matches(normalized, folder, extension)) continue;
            uint64_t size = 0;
            // Names come from the cache, but kind and size are asked of the disk now, for matching
            // names only.
            if (plat::GetPathKind(path.c_str(), &size) != plat::PathKind::kFile) continue;
            out.push_back({name, std::move(normalized), size});
        }
    }
}
