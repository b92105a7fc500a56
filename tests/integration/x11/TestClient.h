#pragma once

#include <chrono>
#include <optional>
#include <string>
#include <sys/types.h>
#include <vector>

namespace pellory::test {

/**
 * One pellory-test-client process. Started with the given arguments, it is
 * ready once every window is mapped; the destructor kills what is left.
 */
class TestClient {
public:
    /** Starts `program` (default: the test client) and waits up to `readyWithin` for its windows. */
    explicit TestClient(std::vector<std::string> args, std::string program = {},
                        std::chrono::milliseconds readyWithin = std::chrono::seconds(15));
    ~TestClient();
    TestClient(const TestClient&) = delete;
    TestClient& operator=(const TestClient&) = delete;

    bool isReady() const { return !m_windows.empty(); }
    pid_t pid() const { return m_pid; }
    const std::vector<unsigned>& windows() const { return m_windows; }

    /** The next line of the client's output, without the newline. */
    std::optional<std::string> readLine(std::chrono::milliseconds timeout = std::chrono::seconds(10));
    /** The exit status once the process ended within `timeout`. */
    std::optional<int> waitForExit(std::chrono::milliseconds timeout = std::chrono::seconds(10));
    /** Ends the process at once (SIGKILL) and reaps it. */
    void kill();

private:
    pid_t m_pid = -1;
    int m_output = -1;
    std::string m_buffer;
    std::vector<unsigned> m_windows;
    bool m_reaped = false;
};

/** The built test client. */
std::string testClientPath();

} // namespace pellory::test
