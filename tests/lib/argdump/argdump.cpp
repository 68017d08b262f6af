/*
    argdump: records how it was started. It writes its working folder and
    then each of its arguments (argv[0] first), every one followed by a NUL
    byte, to the file named by ARGDUMP_FILE, replacing that file in one step
    so that a reader never sees half of it. ARGDUMP_EXIT gives the exit code
    (0 by default).
*/
#include <cstdio>
#include <cstdlib>
#include <string>
#include <unistd.h>

int main(int argc, char **argv)
{
    const char *target = std::getenv("ARGDUMP_FILE");
    if (target && *target) {
        std::string content;
        char folder[4096];
        if (getcwd(folder, sizeof folder)) {
            content += folder;
        }
        content += '\0';
        for (int i = 0; i < argc; ++i) {
            content += argv[i];
            content += '\0';
        }
        const std::string partial = std::string(target) + ".part" + std::to_string(getpid());
        if (FILE *file = std::fopen(partial.c_str(), "wb")) {
            const bool written = std::fwrite(content.data(), 1, content.size(), file) == content.size();
            if (std::fclose(file) == 0 && written) {
                std::rename(partial.c_str(), target);
            }
        }
    }
    const char *code = std::getenv("ARGDUMP_EXIT");
    return code ? std::atoi(code) : 0;
}
