#pragma once
// A small HTTP server on 127.0.0.1, on a free port, for one test: routes are set before
// start(), the destructor stops it and waits for its thread.
#include <httplib.h>

#include <atomic>
#include <chrono>
#include <string>
#include <thread>

namespace ww::test {

class LoopbackServer {
public:
    LoopbackServer() {
        // One request per connection, so many parallel clients never wait on idle keep-alives.
        server_.set_keep_alive_max_count(1);
    }
    ~LoopbackServer() { stop(); }
    LoopbackServer(const LoopbackServer&) = delete;
    LoopbackServer& operator=(const LoopbackServer&) = delete;

    httplib::Server& routes() { return server_; }

    // False when no port could be bound.
    bool start() {
        port_ = server_.bind_to_any_port("127.0.0.1");
        if (port_ <= 0) return false;
        thread_ = std::thread([this] { server_.listen_after_bind(); });
        for (int i = 0; i < 500 && !server_.is_running(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(2));
        return server_.is_running();
    }
    void stop() {
        stopping_ = true;
        server_.stop();
        if (thread_.joinable()) thread_.join();
    }

    int port() const { return port_; }
    std::string url(const std::string& path) const { return "http://127.0.0.1:" + std::to_string(port_) + path; }
    // Slow handlers poll this and give up once the test ends.
    bool stopping() const { return stopping_; }

private:
    httplib::Server server_;
    std::thread thread_;
    int port_ = 0;
    std::atomic<bool> stopping_{false};
};

}  // namespace ww::test
