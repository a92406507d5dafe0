// Stands in for the browser the shell opens a URL or a page with: appends its
// arguments, one line per start, to the file the environment variable
// URL_RECORDER_FILE names (inherited from the test through the program
// that opened it).

#include <cstdio>
#include <cstdlib>

int main(int argc, char** argv) {
    const char* recordPath = std::getenv("URL_RECORDER_FILE");
    if (!recordPath) return 1;
    std::FILE* record = std::fopen(recordPath, "ab");
    if (!record) return 2;
    for (int i = 1; i < argc; ++i) std::fprintf(record, "%s%s", i > 1 ? " " : "", argv[i]);
    std::fprintf(record, "\n");
    std::fclose(record);
    return 0;
}
