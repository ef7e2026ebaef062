#pragma once
#include <QtGlobal>
#include <atomic>
#include <cstdint>
#include <mutex>
#include <thread>
#include <vector>

typedef struct _modbus modbus_t;
typedef struct _modbus_mapping_t modbus_mapping_t;

namespace kestra::test {

// An independent Modbus TCP server (libmodbus) on 127.0.0.1 in a thread of the test: it
// answers our requests from a full 65536-register image, so the tests check what a real peer
// receives and answers. Port 0 picks a free port; a fixed port brings a stopped server back.
class libmodbus_server {
public:
    enum class reply_mode { answer, exception };

    explicit libmodbus_server(quint16 port = 0);
    ~libmodbus_server();
    libmodbus_server(const libmodbus_server&) = delete;
    libmodbus_server& operator=(const libmodbus_server&) = delete;

    bool ok() const { return listen_fd_ >= 0; }
    quint16 port() const { return port_; }

    std::vector<uint16_t> registers(int start, int count) const;
    void set_register(int address, uint16_t value);
    void set_reply_mode(reply_mode mode) { mode_ = mode; }
    int requests_answered() const { return answered_; }

private:
    void run();
    void serve(int fd);

    modbus_t* ctx_ = nullptr;
    modbus_mapping_t* map_ = nullptr;
    int listen_fd_ = -1;
    quint16 port_ = 0;
    std::vector<int> clients_;
    std::atomic<bool> stop_{false};
    std::atomic<reply_mode> mode_{reply_mode::answer};
    std::atomic<int> answered_{0};
    mutable std::mutex mutex_;
    std::thread thread_;
};

} // namespace kestra::test
