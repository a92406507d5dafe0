// Stands in for the program the shell opens a URL with:
//   url_recorder RECORD_FILE URL
// appends URL and a line end to RECORD_FILE.

#include <cstdio>

int main(int argc, char** argv) {
    if (argc < 3) return 1;
    std::FILE* record = std::fopen(argv[1], "ab");
    if (!record) return 2;
    std::fprintf(record, "%s\n", argv[2]);
    std::fclose(record);
    return 0;
}
