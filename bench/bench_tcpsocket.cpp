// 1 GiB over loopback through the runtime's TCP socket against plain send/recv, in alternating
// rounds of the same block size, so that both meet the same machine load.
#include "runtime/cjqvtcpsocket.h"

#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <thread>
#include <vector>

namespace {

// Pushes the same volume of data through two kinds of TCP connection and compares the rates. Every
// round builds its own listener, reader thread and client, starts the clock once the client has
// connected and stops it after the reader has been joined, so the time covers delivery and not
// just queuing. A round is 64 MiB in 1024 blocks, and main adds up the round times of each side
// before dividing.
constexpr size_t kBlock = 64 * 1024;
constexpr size_t kRound = 64u << 20;
constexpr int kRounds = 16; // per side: 1 GiB each, in short rounds so that load bursts hit both alike

double seconds(std::chrono::steady_clock::time_point since)
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - since).count();
}

double runtimeRound()
{
    CJQVTCPSocket listener;
    listener.Listen("127.0.0.1", 0);
    // Listening on port 0 lets the system pick a free port, so the number has to be read back
    // before the client can connect.
    uint16_t port = 0;
    listener.GetLocalAddress(&port);
    std::thread reader([&] {
        CJQVTCPSocket* peer = listener.Accept();
        std::vector<char> buffer(kBlock);
        size_t n = 0;
        while (peer->Read(buffer.data(), buffer.size(), &n) && n > 0) { }
        delete peer;
    });
    CJQVTCPSocket client;
    client.Connect("127.0.0.1", port);
    std::vector<char> block(kBlock, 'r');
    const auto start = std::chrono::steady_clock::now();
    for (size_t sent = 0; sent < kRound; sent += kBlock)
        client.WriteAll(block.data(), kBlock);
    // Closing ends the stream, which stops the reader's loop; joining first would wait forever.
    client.Close();
    reader.join();
    return seconds(start);
}

double plainRound()
{
    const int listener = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address {};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    bind(listener, reinterpret_cast<sockaddr*>(&address), length);
    listen(listener, 1);
    // Overwrites the requested port 0 with the one the kernel assigned; connect below uses this
    // same address.
    getsockname(listener, reinterpret_cast<sockaddr*>(&address), &length);
    std::thread reader([&] {
        const int peer = accept(listener, nullptr, nullptr);
        std::vector<char> buffer(kBlock);
        while (recv(peer, buffer.data(), buffer.size(), 0) > 0) { }
        close(peer);
    });
    const int client = socket(AF_INET, SOCK_STREAM, 0);
    const int on = 1;
    setsockopt(client, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
    connect(client, reinterpret_cast<sockaddr*>(&address), length);
    std::vector<char> block(kBlock, 'p');
    const auto start = std::chrono::steady_clock::now();
    for (size_t sent = 0; sent < kRound; sent += kBlock) {
        // send may take only part of a block, so off marks where the rest begins.
        for (size_t off = 0; off < kBlock;) {
            const ssize_t n = send(client, block.data() + off, kBlock - off, MSG_NOSIGNAL);
            if (n <= 0)
                break;
            off += size_t(n);
        }
    }
    // Ends the sending direction only, so recv returns 0 once the remaining data is drained.
    shutdown(client, SHUT_WR);
    reader.join();
    const double took = seconds(start);
    close(client);
    close(listener);
    return took;
}

} // namespace

int main()
{
    double runtimeTime = 0;
    double plainTime = 0;
    for (int i = 0; i < kRounds; ++i) {
        runtimeTime += runtimeRound();
        plainTime += plainRound();
    }
    // 64 MiB times 16 rounds gives 1024 MiB for each side.
    const double mib = double(kRound) * kRounds / (1024.0 * 1024.0);
    const double runtimeRate = mib / runtimeTime;
    const double plainRate = mib / plainTime;
    std::printf("runtime socket: %.0f MiB/s, plain send/recv: %.0f MiB/s (%zu KiB blocks, %d alternating rounds)\n",
        runtimeRate, plainRate, kBlock / 1024, kRounds * 2);
    std::printf("RESULT runtime_mib_s=%.0f plain_mib_s=%.0f ratio=%.2f\n", runtimeRate, plainRate, runtimeRate / plainRate);
    return 0;
}
