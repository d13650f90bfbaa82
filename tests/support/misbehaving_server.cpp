/*
 * Serves one misbehaviour on a loopback port so that tests can see how a client copes. The
 * constructor opens the listener and starts one thread running Serve. Serve accepts one client at
 * a time and hands it to Handle, which reads the request and then stalls, floods or resets by
 * mode. Because clients are handled in turn, an unlimited flood holds the thread until the
 * destructor sets stop_.
 */
#include "support/misbehaving_server.h"

#include <arpa/inet.h>
#include <cerrno>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>
#include <vector>

namespace testsupport {

MisbehavingServer::MisbehavingServer(Mode mode, qint64 floodLimit)
    : mode_(mode), floodLimit_(floodLimit) {
    listener_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    // The port stays 0 from addr{}, so bind takes any free one and getsockname reads it back. If
    // any step fails, no thread starts and port_ stays 0.
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof addr;
    if (listener_ < 0 || ::bind(listener_, reinterpret_cast<sockaddr*>(&addr), len) != 0 ||
        ::listen(listener_, 16) != 0 ||
        ::getsockname(listener_, reinterpret_cast<sockaddr*>(&addr), &len) != 0)
        return;
    port_ = ntohs(addr.sin_port);
    thread_ = std::thread([this] { Serve(); });
}

MisbehavingServer::~MisbehavingServer() {
    stop_ = true;
    // Joined before the listener closes, since Serve polls it until it sees stop_.
    if (thread_.joinable()) thread_.join();
    if (listener_ >= 0) ::close(listener_);
}

QString MisbehavingServer::Origin() const {
    return QStringLiteral("http://127.0.0.1:%1").arg(port_);
}

void MisbehavingServer::Serve() {
    std::vector<int> open;
    while (!stop_) {
        pollfd p{listener_, POLLIN, 0};
        // The 20 ms poll lets the loop see stop_ without waiting on accept.
        if (::poll(&p, 1, 20) <= 0) continue;
        const int client = ::accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
        if (client < 0) continue;
        Handle(client);
        // Close is where the zero linger set in Handle sends the reset.
        if (mode_ == Mode::Reset)
            ::close(client);
        else
            open.push_back(client); // stalled connections stay open until the server goes
    }
    for (int fd : open)
        ::close(fd);
}

void MisbehavingServer::Handle(int client) {
    // Reads up to the end of the request's headers (no request here has a body).
    QByteArray request;
    char buffer[4096];
    while (!request.contains("\r\n\r\n") && !stop_) {
        pollfd p{client, POLLIN, 0};
        if (::poll(&p, 1, 20) <= 0) continue;
        const ssize_t n = ::recv(client, buffer, sizeof buffer, 0);
        // A client that closes or fails before its headers end is not counted in requests_.
        if (n <= 0) return;
        request.append(buffer, n);
    }
    ++requests_;
    switch (mode_) {
    case Mode::StallAfterHeaders: {
        const QByteArray head = "HTTP/1.1 200 OK\r\nContent-Type: application/json\r\n"
                                "Content-Length: 100\r\n\r\n";
        ::send(client, head.constData(), size_t(head.size()), MSG_NOSIGNAL);
        // The connection stays open in Serve's list, so the client waits for 100 bytes that never
        // come.
        return;
    }
    case Mode::FloodBody:
    case Mode::FloodAnnounced2GB: {
        QByteArray head = "HTTP/1.1 200 OK\r\nContent-Type: application/json\r\n"
                          "Connection: close\r\n";
        if (mode_ == Mode::FloodAnnounced2GB) head += "Content-Length: 2147483648\r\n";
        head += "\r\n";
        ::send(client, head.constData(), size_t(head.size()), MSG_NOSIGNAL);
        static const std::vector<char> zeros(256 * 1024, '0');
        // A send blocked for 100 ms fails with EAGAIN, so the loop checks stop_ again.
        timeval wait{0, 100 * 1000}; // so that the server can still be stopped
        ::setsockopt(client, SOL_SOCKET, SO_SNDTIMEO, &wait, sizeof wait);
        qint64 sentHere = 0;
        while (!stop_ && (floodLimit_ <= 0 || sentHere < floodLimit_)) {
            const ssize_t n = ::send(client, zeros.data(), zeros.size(), MSG_NOSIGNAL);
            if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) continue;
            if (n <= 0) break;
            sent_ += n;
            sentHere += n;
        }
        // Shutting the write side ends the body: FloodBody, with no Content-Length, is read until
        // this close.
        if (floodLimit_ > 0) ::shutdown(client, SHUT_WR); // the body ends here
        return;
    }
    case Mode::Reset: {
        linger l{1, 0}; // closing with a zero linger sends a reset
        ::setsockopt(client, SOL_SOCKET, SO_LINGER, &l, sizeof l);
        return;
    }
    }
}

} // namespace testsupport
