#pragma once
// A loopback server that misbehaves on purpose: it stalls after the reply's headers,
// floods a body without end, or resets the connection.
#include <QByteArray>
#include <QString>
#include <atomic>
#include <thread>

namespace testsupport {

class MisbehavingServer {
public:
    enum class Mode {
        StallAfterHeaders, // sends the status line and headers, then nothing
        FloodBody,         // sends a body of zero bytes until the client goes away
        FloodAnnounced2GB, // as FloodBody, after a Content-Length of 2 GB
        Reset,             // reads the request, then resets the connection
    };
    // A flood ends (the connection closes) after floodLimit bytes of body when it is above 0,
    // so a client that does not stop on its own still ends.
    explicit MisbehavingServer(Mode mode, qint64 floodLimit = 0);
    ~MisbehavingServer();
    MisbehavingServer(const MisbehavingServer&) = delete;
    MisbehavingServer& operator=(const MisbehavingServer&) = delete;

    // "http://127.0.0.1:<port>"
    QString Origin() const;
    int Requests() const { return requests_.load(); }
    // Bytes of body sent so far, over every connection (the floods).
    qint64 BodyBytesSent() const { return sent_.load(); }

private:
    void Serve();
    void Handle(int client);

    Mode mode_;
    qint64 floodLimit_ = 0;
    int listener_ = -1;
    int port_ = 0;
    std::atomic<bool> stop_{false};
    std::atomic<int> requests_{0};
    std::atomic<qint64> sent_{0};
    std::thread thread_;
};

} // namespace testsupport
