// mapc <description.txt> <out.bsp>: compiles a map description into a map
// file and prints a one-line summary.
#include <cstdio>
#include <string>

#include "app/err_msg.h"
#include "mapc/compiler.h"
#include "mapc/description.h"

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: mapc <description.txt> <out.bsp>\n");
        return 2;
    }
    mapc::MapDesc desc;
    std::string error;
    if (!mapc::ParseDescriptionFile(argv[1], &desc, &error)) {
        std::fprintf(stderr, "mapc: %s\n", error.c_str());
        return 1;
    }
    mapc::CompileStats s;
    mapc::BspFile file;
    try {
        file = mapc::Compile(desc, {}, &s);
    } catch (const ErrMsg& e) {
        std::fprintf(stderr, "mapc: %s: %s\n", argv[1], e.c_str());
        return 1;
    }
    if (!file.WriteFile(argv[2])) {
        std::fprintf(stderr, "mapc: cannot write %s\n", argv[2]);
        return 1;
    }
    std::printf("mapc: %s: %d brushes, %d faces (%d polygons, %d patches, %d meshes, %d billboards), "
                "%d nodes, %d leafs, %d clusters, %d light-map pages, %.3f s%s\n",
                argv[2], s.brushes, s.polygons + s.patches + s.meshes + s.billboards, s.polygons, s.patches,
                s.meshes, s.billboards, s.nodes, s.leafs, s.clusters, s.lightmapPages, s.seconds,
                s.leaked ? " (leak: a player start reaches the edge of the world)" : "");
    return 0;
}
