/*
 * Runs the test client as a child process with its standard output on a pipe, and learns the
 * window ids from there. The constructor spawns the program and takes one line through readLine;
 * "ready 12 34" fills m_windows with 12 and 34, and any failure before that leaves the list empty,
 * which isReady reports. Later lines come from the same pipe and buffer. waitForExit and kill
 * share m_reaped, so a child that has been waited for is not signalled or waited for again.
 */
#include "TestClient.h"

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <poll.h>
#include <spawn.h>
#include <sstream>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

extern char** environ;

namespace pellory::test {

std::string testClientPath() {
    if (const char* fromEnvironment = std::getenv("PELLORY_TEST_CLIENT"))
        return fromEnvironment;
    return PELLORY_TEST_CLIENT;
}

TestClient::TestClient(std::vector<std::string> args, std::string program,
                       std::chrono::milliseconds readyWithin) {
    if (program.empty())
        program = testClientPath();
    int pipeFds[2];
    if (pipe(pipeFds) != 0)
        return;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, pipeFds[1], STDOUT_FILENO);
    posix_spawn_file_actions_addclose(&actions, pipeFds[0]);
    posix_spawn_file_actions_addclose(&actions, pipeFds[1]);
    std::vector<char*> argv{program.data()};
    for (std::string& arg : args)
        argv.push_back(arg.data());
    argv.push_back(nullptr);
    if (posix_spawn(&m_pid, program.c_str(), &actions, nullptr, argv.data(), environ) != 0)
        m_pid = -1;
    posix_spawn_file_actions_destroy(&actions);
    // The parent has to drop its copy of the write end: as long as a writer is open, read reports
    // no end of file, and readLine would sit out its timeout after the client has ended.
    close(pipeFds[1]);
    m_output = pipeFds[0];
    if (m_pid <= 0)
        return;
    const auto line = readLine(readyWithin);
    if (!line || line->rfind("ready ", 0) != 0)
        return;
    std::istringstream ids(line->substr(6));
    for (unsigned id = 0; ids >> id;)
        m_windows.push_back(id);
}

TestClient::~TestClient() {
    kill();
    if (m_output >= 0)
        close(m_output);
}

std::optional<std::string> TestClient::readLine(std::chrono::milliseconds timeout) {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    while (true) {
        // The buffer is searched before the deadline is checked, so a line that arrived together
        // with an earlier one is returned even when no time is left.
        if (const auto newline = m_buffer.find('\n'); newline != std::string::npos) {
            std::string line = m_buffer.substr(0, newline);
            m_buffer.erase(0, newline + 1);
            return line;
        }
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0 || m_output < 0)
            return std::nullopt;
        pollfd fd{m_output, POLLIN, 0};
        if (poll(&fd, 1, int(left.count())) <= 0)
            continue;
        char chunk[256];
        const ssize_t n = read(m_output, chunk, sizeof chunk);
        if (n <= 0)
            return std::nullopt; // the client closed its output: it has ended
        m_buffer.append(chunk, size_t(n));
    }
}

std::optional<int> TestClient::waitForExit(std::chrono::milliseconds timeout) {
    if (m_pid <= 0 || m_reaped)
        return std::nullopt;
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    while (std::chrono::steady_clock::now() < deadline) {
        int status = 0;
        if (waitpid(m_pid, &status, WNOHANG) == m_pid) {
            m_reaped = true;
            // Death by a signal is reported the way a shell does it: SIGKILL, number 9, gives 137.
            return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return std::nullopt;
}

void TestClient::kill() {
    if (m_pid <= 0 || m_reaped)
        return;
    ::kill(m_pid, SIGKILL);
    waitpid(m_pid, nullptr, 0);
    m_reaped = true;
}

} // namespace pellory::test
