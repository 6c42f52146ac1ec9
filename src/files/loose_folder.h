// LooseFolder: the files of one folder on disk (and its sub-folders), found
// by their normalised names (file_name.h) although the disk compares names
// with case.
//
// Each directory is listed once, the first time a look-up or a listing
// passes through it, and its names are kept in a tree of nodes: a name n
// folders deep costs n directory listings the first time and none after,
// never a listing of every folder on the way for every component. Files
// created under an already listed directory are not seen afterwards (the
// game data do not change while the viewer runs).
//
// A name that is on disk but no regular file (a FIFO, a device, a socket,
// a broken link) is not read: the first look-up that meets it logs it.
//
// Two names on disk that differ only in case: the one that sorts first
// byte by byte is found. Names on disk holding a '\' cannot be asked for
// and are left out.
//
// Not thread-safe: a look-up may fill the cache.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

class LooseFolder {
public:
    struct Found {
        std::string name;        // relative to the folder, real case
        std::string normalized;  // file_name::Normalize(name)
        uint64_t size = 0;
    };

    explicit LooseFolder(std::string root);
    ~LooseFolder();
    LooseFolder(const LooseFolder&) = delete;
    LooseFolder& operator=(const LooseFolder&) = delete;

    const std::string& Root() const { return root_; }

    // The path on disk of a regular file with that normalised name (checked
    // by file_name::Problem before), or false.
    bool Find(std::string_view normalized, std::string& path);

    // Every regular file whose normalised name matches (file_name::Matches)
    // the normalised folder prefix and extension, in no particular order.
    // Directories reached twice through links are walked once.
    void List(std::string_view folder, std::string_view extension, std::vector<Found>& out);

    // Directories listed so far (each at most once), for tests of the cache.
    size_t DirectoriesListed() const { return listed_; }

private:
    struct Node;
    struct Child {
        std::string name;  // real case
        bool directory = false;
        bool other = false;          // neither a file nor a directory
        bool logged = false;         // other, and said so
        std::unique_ptr<Node> node;  // once listed
    };
    struct Node {
        bool listed = false;
        uint64_t device = 0, inode = 0;
        std::unordered_map<std::string, Child> children;  // normalised name -> child
    };

    // Lists the directory at path into node, once.
    void Fill(Node& node, const std::string& path);

    std::string root_;
    std::unique_ptr<Node> top_;
    size_t listed_ = 0;
};
