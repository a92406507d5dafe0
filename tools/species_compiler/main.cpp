// species_compiler DESCRIPTION.json OUTPUT.PLT
// The build's step from data/plants to the shipped plant files. A refused
// description removes OUTPUT, so that no stale plant file outlives it.

#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "tools/species_compiler/species_compiler.h"

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: species_compiler DESCRIPTION.json OUTPUT.PLT\n");
        return 2;
    }
    std::ifstream in(argv[1], std::ios::binary);
    if (!in) {
        std::fprintf(stderr, "species_compiler: cannot read %s\n", argv[1]);
        return 1;
    }
    std::stringstream text;
    text << in.rdbuf();
    std::vector<std::uint8_t> plantFile;
    std::string error;
    if (!compileSpeciesText(text.str(), plantFile, error)) {
        std::fprintf(stderr, "species_compiler: %s: %s\n", argv[1], error.c_str());
        std::remove(argv[2]);
        return 1;
    }
    std::ofstream out(argv[2], std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(plantFile.data()), static_cast<std::streamsize>(plantFile.size()));
    out.close();
    if (!out) {
        std::fprintf(stderr, "species_compiler: cannot write %s\n", argv[2]);
        std::remove(argv[2]);
        return 1;
    }
    return 0;
}
