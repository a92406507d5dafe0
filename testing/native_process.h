#pragma once
// Runs a native program from a test (POSIX only) and hands back its exit code
// and what it printed.

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>
#include <vector>

namespace testing_support {

struct ProgramResult {
    int exitCode = -1;  // 128 + the signal when a signal ended it
    std::string output;
    std::string errors;
};

namespace detail {
inline std::string readAll(int fd) {
    std::string text;
    char buffer[4096];
    for (ssize_t n; (n = read(fd, buffer, sizeof buffer)) > 0;) text.append(buffer, static_cast<std::size_t>(n));
    return text;
}
}  // namespace detail

// Starts words[0] with the rest as its arguments and `environment` ("NAME=value"
// entries) added to this process's environment; its standard input is empty.
// Returns the child's process id, or -1.
inline pid_t startProgram(const std::vector<std::string>& words, const std::vector<std::string>& environment,
                          int outputFd, int errorFd) {
    pid_t child = fork();
    if (child != 0) return child;
    for (const std::string& entry : environment) putenv(const_cast<char*>(entry.c_str()));
    int input = open("/dev/null", O_RDONLY);
    dup2(input, 0);
    dup2(outputFd, 1);
    dup2(errorFd, 2);
    std::vector<char*> argv;
    for (const std::string& word : words) argv.push_back(const_cast<char*>(word.c_str()));
    argv.push_back(nullptr);
    execvp(argv[0], argv.data());
    _exit(127);
}

inline int waitForProgram(pid_t child) {
    int status = 0;
    if (waitpid(child, &status, 0) != child) return -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

// Runs the program to its end. Its output goes through files, so that a
// program writing much to both streams cannot block on a full pipe.
inline ProgramResult runProgram(const std::vector<std::string>& words,
                                const std::vector<std::string>& environment = {}) {
    ProgramResult result;
    FILE* output = tmpfile();
    FILE* errors = tmpfile();
    if (!output || !errors) return result;
    pid_t child = startProgram(words, environment, fileno(output), fileno(errors));
    if (child > 0) result.exitCode = waitForProgram(child);
    for (auto [file, text] : {std::pair{output, &result.output}, std::pair{errors, &result.errors}}) {
        lseek(fileno(file), 0, SEEK_SET);
        *text = detail::readAll(fileno(file));
        fclose(file);
    }
    return result;
}

}  // namespace testing_support
