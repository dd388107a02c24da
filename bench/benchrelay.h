#pragma once
// A TCP relay on the loopback that holds every chunk for a while, each way: the link of a
// workstation far from its site's server, for benchmarks that compare a near and a far
// client.
#include "testdb.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

// A TCP relay on the loopback to the benchmark's server that delivers every chunk it
// reads 1 ms later, each way: a link of 2 ms a round trip, with no limit on what is in
// flight.
class TDelayRelay
{
public:
    explicit TDelayRelay(int serverPort, std::chrono::microseconds delay) : FServerPort(serverPort), FDelay(delay)
    {
        FListen = ::socket(AF_INET, SOCK_STREAM, 0);
        const int on = 1;
        ::setsockopt(FListen, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        a.sin_port = 0;
        if (::bind(FListen, reinterpret_cast<sockaddr *>(&a), sizeof a) != 0 || ::listen(FListen, 16) != 0)
            std::abort();
        socklen_t len = sizeof a;
        ::getsockname(FListen, reinterpret_cast<sockaddr *>(&a), &len);
        FPort = ntohs(a.sin_port);
        FAccept = std::thread([this] { AcceptLoop(); });
    }
    ~TDelayRelay()
    {
        FStop = true;
        ::shutdown(FListen, SHUT_RDWR);
        ::close(FListen);
        FAccept.join();
        // Connections still open end here, so no relay thread waits for ever.
        for (int socket : FSockets)
            ::shutdown(socket, SHUT_RDWR);
        for (auto &t : FThreads)
            t.join();
        for (int socket : FSockets)
            ::close(socket);
    }
    int Port() const { return FPort; }

private:
    struct TChunk
    {
        std::chrono::steady_clock::time_point Due;
        std::string Bytes;
    };
    // One direction of one connection: read, and hand over what was read when it is due.
    struct TPipe
    {
        std::mutex Lock;
        std::condition_variable Ready;
        std::deque<TChunk> Chunks;
        bool Closed = false;
    };

    static int ConnectTo(int port)
    {
        const int s = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        a.sin_port = htons(uint16_t(port));
        if (::connect(s, reinterpret_cast<sockaddr *>(&a), sizeof a) != 0) {
            ::close(s);
            return -1;
        }
        return s;
    }
    static void NoDelay(int s)
    {
        const int on = 1;
        ::setsockopt(s, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
    }

    void AcceptLoop()
    {
        while (!FStop) {
            const int client = ::accept(FListen, nullptr, nullptr);
            if (client < 0)
                return;
            const int server = ConnectTo(FServerPort);
            if (server < 0) {
                ::close(client);
                continue;
            }
            NoDelay(client);
            NoDelay(server);
            FSockets.push_back(client);
            FSockets.push_back(server);
            auto up = std::make_shared<TPipe>(), down = std::make_shared<TPipe>();
            FThreads.emplace_back([this, client, server, up] { Read(client, *up); });
            FThreads.emplace_back([this, server, up] { Deliver(*up, server); });
            FThreads.emplace_back([this, server, client, down] { Read(server, *down); });
            FThreads.emplace_back([this, client, down] { Deliver(*down, client); });
        }
    }
    void Read(int from, TPipe &pipe)
    {
        std::string buffer(65536, '\0');
        for (;;) {
            const ssize_t n = ::recv(from, buffer.data(), buffer.size(), 0);
            std::lock_guard<std::mutex> guard(pipe.Lock);
            if (n <= 0) {
                pipe.Closed = true;
                pipe.Ready.notify_all();
                return;
            }
            pipe.Chunks.push_back({std::chrono::steady_clock::now() + FDelay, buffer.substr(0, size_t(n))});
            pipe.Ready.notify_all();
        }
    }
    void Deliver(TPipe &pipe, int to)
    {
        for (;;) {
            TChunk chunk;
            {
                std::unique_lock<std::mutex> guard(pipe.Lock);
                pipe.Ready.wait(guard, [&] { return !pipe.Chunks.empty() || pipe.Closed; });
                if (pipe.Chunks.empty()) {
                    ::shutdown(to, SHUT_WR);
                    return;
                }
                chunk = std::move(pipe.Chunks.front());
                pipe.Chunks.pop_front();
            }
            std::this_thread::sleep_until(chunk.Due);
            for (size_t sent = 0; sent < chunk.Bytes.size();) {
                const ssize_t n = ::send(to, chunk.Bytes.data() + sent, chunk.Bytes.size() - sent, MSG_NOSIGNAL);
                if (n <= 0)
                    break;
                sent += size_t(n);
            }
        }
    }

    int FServerPort;
    std::chrono::microseconds FDelay;
    int FListen = -1;
    int FPort = 0;
    std::atomic<bool> FStop{false};
    std::thread FAccept;
    std::vector<std::thread> FThreads;
    std::vector<int> FSockets;
};

// The benchmark server 2 ms a round trip away (1 ms each way), made on first use.
inline TDelayRelay &Relay()
{
    static TDelayRelay relay(std::stoi(testdb::params().at("port")), std::chrono::milliseconds(1));
    return relay;
}
