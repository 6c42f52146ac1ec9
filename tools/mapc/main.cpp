// mapc: the map compiler's command.
//
//   mapc <description.txt> <out.bsp>
//       compiles a map description (see description.cpp) into a map file;
//   mapc --grid <columns> <rows> [--props N] [--textures N] [--lights N]
//        [--luxel N] [--seed N] [--door-width N] [--door-height N]
//        [--style plain|merged] <out.bsp>
//       writes a generated grid of rooms (see generate.h), for benchmarks.
//
// Prints a one-line summary; errors go to stderr with a non-zero status.
#include <cstdio>
#include <cstdlib>
#include <string>

#include "core/err_msg.h"
#include "mapc/compiler.h"
#include "mapc/description.h"
#include "mapc/generate.h"

namespace {

// Turns the command line into a MapDesc, either generated as a grid or parsed from a description
// file, then sends both kinds down one path: compile, write, print the summary. Status 2 means the
// arguments were not accepted and the usage text was printed; 1 means that parsing, compiling or
// writing failed. A failure returns at once, so the output file is not written unless compiling
// succeeded.
int Usage() {
    std::fprintf(stderr,
                 "usage: mapc <description.txt> <out.bsp>\n"
                 "       mapc --grid <columns> <rows> [--props N] [--textures N] [--lights N] [--luxel N] [--seed N] "
                 "[--door-width N] [--door-height N] [--style plain|merged] <out.bsp>\n");
    return 2;
}

// Accepts text only when strtod consumes it whole, so an empty string and "12x" fail, and NaN
// fails the range comparisons. out is overwritten even when the result is false.
bool Number(const char* text, double min, double max, double& out) {
    char* end = nullptr;
    out = std::strtod(text, &end);
    return end && *end == 0 && end != text && out >= min && out <= max;
}

}  // namespace

int main(int argc, char** argv) {
    mapc::MapDesc desc;
    std::string source, out;
    if (argc >= 5 && std::string(argv[1]) == "--grid") {
        mapc::GridMapOptions o;
        bool merged = false;
        double v;
        if (!Number(argv[2], 1, 256, v)) return Usage();
        o.columns = static_cast<int>(v);
        if (!Number(argv[3], 1, 256, v)) return Usage();
        o.rows = static_cast<int>(v);
        int i = 4;
        // Takes options in pairs and stops when one argument is left or at the first without a
        // leading "--". For "--grid 4 4 --seed 7 out.bsp", i goes from 4 to 6, the output name.
        for (; i + 1 < argc - 0 && std::string(argv[i]).rfind("--", 0) == 0; i += 2) {
            const std::string opt = argv[i];
            if (i + 1 >= argc) return Usage();
            // The value is tested together with the name, so a known option with a bad value ends
            // in Usage just like an unknown one. Fractions are cut off: "--props 2.9" gives 2.
            if (opt == "--props" && Number(argv[i + 1], 0, 16, v))
                o.propsPerRoom = static_cast<int>(v);
            else if (opt == "--textures" && Number(argv[i + 1], 1, 4096, v))
                o.textures = static_cast<int>(v);
            else if (opt == "--lights" && Number(argv[i + 1], 0, 64, v))
                o.lightsPerRoom = static_cast<int>(v);
            else if (opt == "--luxel" && Number(argv[i + 1], 1, 1024, v))
                o.luxelSize = static_cast<float>(v);
            else if (opt == "--seed" && Number(argv[i + 1], 0, 4294967295.0, v))
                o.seed = static_cast<unsigned>(v);
            else if (opt == "--door-width" && Number(argv[i + 1], 1, o.roomSize, v))
                o.doorWidth = static_cast<float>(v);
            else if (opt == "--door-height" && Number(argv[i + 1], 1, o.roomHeight, v))
                o.doorHeight = static_cast<float>(v);
            else if (opt == "--style" && (std::string(argv[i + 1]) == "merged" || std::string(argv[i + 1]) == "plain"))
                merged = std::string(argv[i + 1]) == "merged";
            else
                return Usage();
        }
        if (i != argc - 1) return Usage();
        out = argv[i];
        source = "grid";
        desc = mapc::GenerateGridMap(o);
        // Set after generating, since the assignment above replaces the whole description, style
        // included.
        desc.style.merged = merged;
    } else if (argc == 3) {
        source = argv[1];
        out = argv[2];
        std::string error;
        if (!mapc::ParseDescriptionFile(source, &desc, &error)) {
            std::fprintf(stderr, "mapc: %s\n", error.c_str());
            return 1;
        }
    } else {
        return Usage();
    }
    mapc::CompileStats s;
    mapc::BspFile file;
    try {
        // Compile reports errors by throwing ErrMsg, the parser by its return value and error
        // string; source names the input in the message.
        file = mapc::Compile(desc, {}, &s);
    } catch (const ErrMsg& e) {
        std::fprintf(stderr, "mapc: %s: %s\n", source.c_str(), e.c_str());
        return 1;
    }
    if (!file.WriteFile(out)) {
        std::fprintf(stderr, "mapc: cannot write %s\n", out.c_str());
        return 1;
    }
    // A leak is only noted at the end of the line; the status stays 0.
    std::printf(
        "mapc: %s: %d brushes, %d textures, %d faces (%d polygons, %d patches, %d meshes, %d billboards), "
        "%d nodes, %d leafs, %d clusters, %d light-map pages, %.3f s%s\n",
        out.c_str(), s.brushes, file.Count<bsp::TexInfo>(bsp::kTextures),
        s.polygons + s.patches + s.meshes + s.billboards, s.polygons, s.patches, s.meshes, s.billboards, s.nodes,
        s.leafs, s.clusters, s.lightmapPages, s.seconds,
        s.leaked ? " (leak: a player start reaches the edge of the world)" : "");
    return 0;
}
