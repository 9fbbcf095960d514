#pragma once

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <unordered_map>

struct MHD_Connection;

namespace zerda::appserver {

// Gives every request a total deadline, counted from the connection's opening or the end of its
// previous request until the request has arrived whole: a caller that sends a byte now and then
// keeps its connection only that long, however often it sends. A request handed to a worker is
// the server's to answer and is not timed. A connection past its deadline is shut down; the
// event threads then close it as any connection the other side closed.
class ConnectionWatch {
public:
    explicit ConnectionWatch(std::chrono::milliseconds deadline);
    ~ConnectionWatch();
    ConnectionWatch(const ConnectionWatch&) = delete;
    ConnectionWatch& operator=(const ConnectionWatch&) = delete;

    void opened(MHD_Connection* connection, int socket);
    void closed(MHD_Connection* connection);
    // The request has arrived whole and is being answered.
    void answering(MHD_Connection* connection);
    // The answer has gone; the next request's time begins.
    void answered(MHD_Connection* connection);

private:
    void sweep();

    struct Watched {
        int socket = -1;
        std::chrono::steady_clock::time_point since;
        bool answering = false;
    };
    const std::chrono::milliseconds m_deadline;
    std::mutex m_mutex;
    std::condition_variable m_stop;
    bool m_stopping = false;
    std::unordered_map<MHD_Connection*, Watched> m_connections;
    std::thread m_sweeper;
};

}  // namespace zerda::appserver
