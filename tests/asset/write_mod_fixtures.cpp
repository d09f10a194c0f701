// Writes the MOD fixtures into the folder given as the only argument.
#include <stdio.h>

#include <string>

#include "zolModFixtures.hpp"

int main(int argc, char** argv) {
    if (argc != 2) {
        fprintf(stderr, "usage: %s folder\n", argv[0]);
        return 2;
    }
    for (const ModFixture& fixture : modFixtures()) {
        const std::vector<unsigned char> image = buildMod(fixture.spec);
        const std::string path = std::string(argv[1]) + "/" + fixture.file;
        FILE* file = fopen(path.c_str(), "wb");
        if (!file || fwrite(image.data(), 1, image.size(), file) != image.size() || fclose(file) != 0) {
            fprintf(stderr, "cannot write %s\n", path.c_str());
            return 1;
        }
    }
    return 0;
}
