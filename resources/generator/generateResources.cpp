// Writes the module's binary resources for the resource script to include:
//   generateResources <output directory> <x86|x64>
// Run at build time on the build machine.
#include <cstdio>
#include <cstring>
#include <exception>
#include <string>

#include "resources/generator/aeteResource.h"
#include "resources/generator/dialogTemplates.h"
#include "resources/generator/piplResource.h"

namespace {

// Succeeds only if the whole buffer reached the file and the close went well too.
bool writeFile(const std::string& path, const Bytes& data) {
    std::FILE* file = std::fopen(path.c_str(), "wb");
    if (file == nullptr) return false;
    const bool written = std::fwrite(data.data(), 1, data.size(), file) == data.size();
    // The close stands first in the condition so that the file is closed even after a short write.
    // Its result counts because buffered bytes may only reach the disk here.
    return std::fclose(file) == 0 && written;
}

}  // namespace

int main(int argc, char** argv) {
    // A wrong call ends with status 2, a failed build or write with 1, so the build can tell them
    // apart.
    if (argc != 3 || (std::strcmp(argv[2], "x86") != 0 && std::strcmp(argv[2], "x64") != 0)) {
        std::fprintf(stderr, "usage: %s <output directory> <x86|x64>\n", argv[0]);
        return 2;
    }
    const std::string directory = argv[1];
    const PiplArchitecture architecture = std::strcmp(argv[2], "x64") == 0 ? piplX64 : piplX86;
    // The array holds all four finished resources before the first file is opened, so an exception
    // from a builder writes nothing. A failed write stops the loop but leaves the files before it
    // in place.
    try {
        const struct {
            const char* name;
            Bytes data;
        } files[] = {
            {"pipl.bin", buildPipl(architecture)},
            {"aete.bin", buildAete()},
            {"dialog101.bin", encodeDialogTemplate(aboutDialogTemplate())},
            {"dialog102.bin", encodeDialogTemplate(parametersDialogTemplate())},
        };
        for (const auto& file : files) {
            const std::string path = directory + "/" + file.name;
            if (!writeFile(path, file.data)) {
                std::fprintf(stderr, "cannot write %s\n", path.c_str());
                return 1;
            }
        }
    } catch (const std::exception& error) {
        std::fprintf(stderr, "%s\n", error.what());
        return 1;
    }
    return 0;
}
