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
        Reset,             // reads the request, then resets the connection
    };
    explicit MisbehavingServer(Mode mode);
    ~MisbehavingServer();
    MisbehavingServer(const MisbehavingServer&) = delete;
    MisbehavingServer& operator=(const MisbehavingServer&) = delete;

    // "http://127.0.0.1:<port>"
    QString Origin() const;
    int Requests() const { return requests_.load(); }
    // Bytes of body sent so far (FloodBody).
    qint64 BodyBytesSent() const { return sent_.load(); }

private:
    void Serve();
    void Handle(int client);

    Mode mode_;
    int listener_ = -1;
    int port_ = 0;
    std::atomic<bool> stop_{false};
    std::atomic<int> requests_{0};
    std::atomic<qint64> sent_{0};
    std::thread thread_;
};

} // namespace testsupport
