#include "support/fake_service.h"

#include <httplib.h>
#include <openssl/evp.h>
#include <openssl/x509.h>

#include <pthread.h>
#include <time.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <thread>

namespace testsupport {

namespace {

// A self-signed certificate for 127.0.0.1, made fresh for each HTTPS service.
bool MakeSelfSigned(X509*& certOut, EVP_PKEY*& keyOut) {
    // Both objects are made before either is checked, so one failure path frees whatever was made;
    // OpenSSL's free functions do nothing on null.
    EVP_PKEY* key = EVP_EC_gen("P-256");
    X509* cert = X509_new();
    if (!key || !cert) {
        EVP_PKEY_free(key);
        X509_free(cert);
        return false;
    }
    // The version value 2 is X.509 v3, since the field counts from zero. The certificate is valid
    // from an hour before now to a day after, and its subject is also its issuer, which makes it
    // self-signed.
    X509_set_version(cert, 2);
    ASN1_INTEGER_set(X509_get_serialNumber(cert), 1);
    X509_gmtime_adj(X509_getm_notBefore(cert), -3600);
    X509_gmtime_adj(X509_getm_notAfter(cert), 24 * 3600);
    X509_set_pubkey(cert, key);
    X509_NAME* name = X509_get_subject_name(cert);
    X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC,
                               reinterpret_cast<const unsigned char*>("127.0.0.1"), -1, -1, 0);
    X509_set_issuer_name(cert, name);
    // On failure the output parameters are left untouched, so the caller's pointers stay null.
    if (X509_sign(cert, key, EVP_sha256()) == 0) {
        EVP_PKEY_free(key);
        X509_free(cert);
        return false;
    }
    // Ownership of both objects passes to the caller, and Impl's destructor frees them.
    certOut = cert;
    keyOut = key;
    return true;
}

// For example, 2 s and 500000000 ns give 2.5.
double TimespecSeconds(const timespec& t) {
    return double(t.tv_sec) + double(t.tv_nsec) * 1e-9;
}

// The CPU time of the service's own threads, so a benchmark in the same process can count
// its client's CPU only. A thread signs in when it starts and out before it ends, so a
// clock that is read always belongs to a live thread.
class ThreadCpuTally {
public:
    class Scope {
    public:
        explicit Scope(ThreadCpuTally& tally) : tally_(tally) { tally_.SignIn(); }
        ~Scope() { tally_.SignOut(); }
        Scope(const Scope&) = delete;
        Scope& operator=(const Scope&) = delete;

    private:
        ThreadCpuTally& tally_;
    };

    // Adds a fresh reading of each live thread's clock to the total of threads already signed out.
    // All of this is done under the lock, so no thread can sign out while its clock is being read.
    double Seconds() const {
        std::lock_guard lock(mutex_);
        double sum = ended_;
        for (const auto& [thread, clock] : live_) {
            timespec t{};
            if (clock_gettime(clock, &t) == 0) sum += TimespecSeconds(t);
        }
        return sum;
    }

private:
    // If the thread's CPU clock cannot be got, the thread is not listed, and its SignOut then
    // finds no entry and adds nothing.
    void SignIn() {
        clockid_t clock{};
        if (pthread_getcpuclockid(pthread_self(), &clock) != 0) return;
        std::lock_guard lock(mutex_);
        live_.emplace_back(pthread_self(), clock);
    }
    void SignOut() {
        timespec t{};
        // The thread reads its own clock first, then leaves the list and adds that reading in one
        // locked step, so no single Seconds call counts it both as live and as ended.
        clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
        std::lock_guard lock(mutex_);
        const auto self = std::find_if(live_.begin(), live_.end(), [](const auto& entry) {
            return pthread_equal(entry.first, pthread_self()) != 0;
        });
        if (self == live_.end()) return;
        live_.erase(self);
        ended_ += TimespecSeconds(t);
    }

    mutable std::mutex mutex_;
    std::vector<std::pair<pthread_t, clockid_t>> live_;
    double ended_ = 0;
};

// httplib's pool of connection workers, with workers that sign in to the tally.
class TalliedPool : public httplib::TaskQueue {
public:
    // Workers start at once, and each keeps a Scope until it leaves Work, so its time then moves
    // to the tally's ended total. The tally is held by reference and must outlive the pool.
    TalliedPool(size_t threads, ThreadCpuTally& tally) {
        for (size_t i = 0; i < threads; ++i)
            threads_.emplace_back([this, &tally] {
                ThreadCpuTally::Scope scope(tally);
                Work();
            });
    }
    // Each call wakes one waiting worker, after the lock is released.
    void enqueue(std::function<void()> job) override {
        {
            std::lock_guard lock(mutex_);
            jobs_.push_back(std::move(job));
        }
        wake_.notify_one();
    }
    // A worker returns only when the flag is set and the queue is empty, so queued jobs still run
    // and the joins wait for them.
    void shutdown() override {
        {
            std::lock_guard lock(mutex_);
            shutdown_ = true;
        }
        wake_.notify_all();
        for (auto& t : threads_)
            t.join();
    }

private:
    void Work() {
        for (;;) {
            std::function<void()> job;
            {
                std::unique_lock lock(mutex_);
                wake_.wait(lock, [this] { return shutdown_ || !jobs_.empty(); });
                if (jobs_.empty()) return; // shut down with nothing left to do
                job = std::move(jobs_.front());
                jobs_.pop_front();
            }
            job();
        }
    }

    std::vector<std::thread> threads_;
    std::mutex mutex_;
    std::condition_variable wake_;
    std::deque<std::function<void()>> jobs_;
    bool shutdown_ = false;
};

} // namespace

// Name matching in these three lookups ignores case, so "content-type" finds "Content-Type".
bool RecordedRequest::HasHeader(const QByteArray& name) const {
    return HeaderCount(name) > 0;
}

QByteArray RecordedRequest::Header(const QByteArray& name) const {
    for (const auto& h : headers)
        if (h.first.compare(name, Qt::CaseInsensitive) == 0) return h.second;
    return {};
}

int RecordedRequest::HeaderCount(const QByteArray& name) const {
    int n = 0;
    for (const auto& h : headers)
        if (h.first.compare(name, Qt::CaseInsensitive) == 0) ++n;
    return n;
}

// Keeps the OpenSSL and httplib types out of the header. cert and key stay null for plain HTTP and
// are freed here, null or not.
struct FakeService::Impl {
    X509* cert = nullptr;
    EVP_PKEY* key = nullptr;
    std::unique_ptr<httplib::Server> server;
    std::thread thread;
    ThreadCpuTally cpu;
    ~Impl() {
        X509_free(cert);
        EVP_PKEY_free(key);
    }
};

// Each early return leaves port_ at 0, so IsRunning answers false when the certificate, the server
// or the bind fails.
FakeService::FakeService(Scheme scheme) : impl_(std::make_unique<Impl>()), scheme_(scheme) {
    if (scheme == Scheme::Https) {
        if (!MakeSelfSigned(impl_->cert, impl_->key)) return;
        impl_->server = std::make_unique<httplib::SSLServer>(impl_->cert, impl_->key);
    } else {
        impl_->server = std::make_unique<httplib::Server>();
    }
    httplib::Server& server = *impl_->server;
    if (!server.is_valid()) return;
    // Headers and body go out in separate writes; without this, Nagle and delayed ACKs
    // add some 40 ms to many replies.
    server.set_tcp_nodelay(true);
    // httplib calls this to make its worker pool: at least 8 workers, more on machines with more
    // hardware threads.
    server.new_task_queue = [this] {
        return new TalliedPool(std::max(8u, std::thread::hardware_concurrency()), impl_->cpu);
    };
    auto handler = [this](const httplib::Request& req, httplib::Response& res) {
        Serve(&req, &res);
    };
    // The pattern matches any path, so routing happens in Serve, by exact path.
    const char* any = ".*";
    server.Get(any, handler);
    server.Post(any, handler);
    server.Put(any, handler);
    server.Patch(any, handler);
    server.Delete(any, handler);
    server.Options(any, handler);
    // Binding before the thread starts fixes the port, so Origin and UrlFor work as soon as the
    // constructor returns; zero or a negative result means nothing was bound.
    port_ = server.bind_to_any_port("127.0.0.1");
    if (port_ <= 0) return;
    // The accept thread signs in to the tally too, and runs until stop makes listen_after_bind
    // return.
    impl_->thread = std::thread([&server, &cpu = impl_->cpu] {
        ThreadCpuTally::Scope scope(cpu);
        server.listen_after_bind();
    });
    // Connections made before the accept loop runs wait in the listen backlog; still, give
    // the loop a moment so IsRunning() answers true at once.
    for (int i = 0; i < 500 && !server.is_running(); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
}

FakeService::~FakeService() {
    Stop();
}

// stopping_ is set first so handlers sleeping in Wait return within a few milliseconds instead of
// holding up shutdown. A second call finds the thread already joined.
void FakeService::Stop() {
    stopping_ = true;
    if (impl_->server) impl_->server->stop();
    if (impl_->thread.joinable()) impl_->thread.join();
}

double FakeService::CpuSeconds() const {
    return impl_->cpu.Seconds();
}

bool FakeService::IsRunning() const {
    return port_ > 0 && impl_->server && impl_->server->is_running();
}

QString FakeService::Origin() const {
    return QStringLiteral("%1://127.0.0.1:%2")
        .arg(scheme_ == Scheme::Https ? QStringLiteral("https") : QStringLiteral("http"))
        .arg(port_);
}

QString FakeService::UrlFor(const QString& pathAndQuery) const {
    return Origin() + pathAndQuery;
}

QString FakeService::LocalhostUrlFor(const QString& pathAndQuery) const {
    return QStringLiteral("%1://localhost:%2%3")
        .arg(scheme_ == Scheme::Https ? QStringLiteral("https") : QStringLiteral("http"))
        .arg(port_)
        .arg(pathAndQuery);
}

// A later Route for the same path replaces the earlier handler; the lock is needed because
// connection threads read routes_ while tests add to it.
void FakeService::Route(const QString& path, FakeHandler handler) {
    std::lock_guard lock(mutex_);
    routes_[path] = std::move(handler);
}

void FakeService::Reply(const QString& path, const FakeReply& reply) {
    Route(path, [reply](const RecordedRequest&) { return reply; });
}

std::vector<RecordedRequest> FakeService::Requests() const {
    std::lock_guard lock(mutex_);
    return requests_;
}

// Compares paths exactly, and a recorded path never holds the query, so "/a?x=1" counts as a
// request to "/a".
std::vector<RecordedRequest> FakeService::RequestsTo(const QString& path) const {
    std::vector<RecordedRequest> out;
    for (auto& r : Requests())
        if (r.path == path) out.push_back(r);
    return out;
}

void FakeService::ClearRequests() {
    std::lock_guard lock(mutex_);
    requests_.clear();
}

// Waits in small steps so a closing service never hangs on a slow reply.
void FakeService::Wait(int ms) const {
    // Sleeps in 2 ms steps, so a wait of zero or less returns at once and Stop cuts a long wait
    // short within about one step.
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    while (!stopping_ && std::chrono::steady_clock::now() < end)
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
}

void FakeService::Serve(const void* httpRequest, void* httpResponse) {
    const auto& req = *static_cast<const httplib::Request*>(httpRequest);
    auto& res = *static_cast<httplib::Response*>(httpResponse);

    // The path comes without the query; the query is kept as the raw text after the first "?".
    RecordedRequest rec;
    rec.method = QString::fromStdString(req.method);
    rec.path = QString::fromStdString(req.path);
    const auto q = req.target.find('?');
    if (q != std::string::npos) rec.query = QString::fromStdString(req.target.substr(q + 1));
    for (const auto& [name, value] : req.headers) {
        // httplib adds these itself; they are not what the client sent.
        if (name == "REMOTE_ADDR" || name == "REMOTE_PORT" || name == "LOCAL_ADDR" ||
            name == "LOCAL_PORT")
            continue;
        rec.headers.append({QByteArray::fromStdString(name), QByteArray::fromStdString(value)});
    }
    rec.body = QByteArray::fromStdString(req.body);

    FakeHandler handler;
    {
        std::lock_guard lock(mutex_);
        // The request is recorded before its handler runs, so unrouted 404s are recorded too. The
        // handler is copied and called after the lock is dropped, so it may call Route or
        // Requests, and a slow handler does not block other connections.
        requests_.push_back(rec);
        auto it = routes_.find(rec.path);
        if (it != routes_.end()) handler = it->second;
    }
    FakeReply reply = handler ? handler(rec) : FakeReply{404, "not found", "text/plain"};
    // The service-wide latency and the reply's own add up: 100 and 50 give a 150 ms wait.
    Wait(latencyMs_ + reply.latencyMs);
    res.status = reply.status;
    for (const auto& h : reply.headers)
        res.headers.emplace(h.first.toStdString(), h.second.toStdString());
    // An empty body goes out as empty content instead of through the provider.
    if (reply.body.isEmpty()) {
        res.set_content(std::string(), reply.contentType.toStdString());
        return;
    }
    // Sent straight from the reply's own bytes: a fresh copy of a large body for every
    // request kept the allocator returning and refaulting memory, which made the first
    // thousands of requests several times slower than the rest.
    const QByteArray body = reply.body;
    res.set_content_provider(size_t(body.size()), reply.contentType.toStdString(),
                             [body](size_t offset, size_t length, httplib::DataSink& sink) {
                                 // Each call writes at most what remains after offset: at offset
                                 // 900 of a 1000-byte body, a request for 4096 bytes writes 100.
                                 const size_t left = size_t(body.size()) - offset;
                                 return sink.write(body.constData() + offset,
                                                   std::min(length, left));
                             });
}

} // namespace testsupport
