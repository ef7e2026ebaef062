/*
 * Runs a libmodbus TCP server on a background thread. The constructor makes the context and a
 * mapping of 65536 holding registers, listens, reads back the bound port and starts run. run polls
 * the listening socket and all clients with select, accepts new connections and hands readable
 * clients to serve. serve answers from the mapping, or with an exception, under the mutex that the
 * register accessors also take. The destructor stops and joins the thread before closing sockets
 * and freeing the libmodbus objects.
 */
#include "support/libmodbus_server.h"
#include <modbus/modbus.h>
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/select.h>
#include <sys/socket.h>
#include <unistd.h>
#include <algorithm>

namespace kestra::test {

libmodbus_server::libmodbus_server(quint16 port)
{
    ctx_ = modbus_new_tcp("127.0.0.1", port);
    map_ = modbus_mapping_new(0, 0, 65536, 0);
    // If either allocation fails, listen_fd_ stays -1, so ok() reports false and no thread is
    // started.
    if (!ctx_ || !map_)
        return;
    listen_fd_ = modbus_tcp_listen(ctx_, 4);
    if (listen_fd_ < 0)
        return;
    sockaddr_in bound{};
    socklen_t len = sizeof bound;
    ::getsockname(listen_fd_, reinterpret_cast<sockaddr*>(&bound), &len);
    // With port 0 the kernel chose the port, and getsockname reveals it.
    port_ = ntohs(bound.sin_port);
    thread_ = std::thread([this] { run(); });
}

libmodbus_server::~libmodbus_server()
{
    // Joining first keeps run from using descriptors or the context while they are freed.
    stop_ = true;
    if (thread_.joinable())
        thread_.join();
    for (const int fd : clients_)
        ::close(fd);
    if (listen_fd_ >= 0)
        ::close(listen_fd_);
    if (map_)
        modbus_mapping_free(map_);
    if (ctx_)
        modbus_free(ctx_);
}

std::vector<uint16_t> libmodbus_server::registers(int start, int count) const
{
    std::lock_guard lock(mutex_);
    // start and start + count must stay within the 65536 registers.
    return {map_->tab_registers + start, map_->tab_registers + start + count};
}

void libmodbus_server::set_register(int address, uint16_t value)
{
    std::lock_guard lock(mutex_);
    map_->tab_registers[address] = value;
}

// select() with a short time-out, so the destructor's stop flag is seen promptly.
void libmodbus_server::run()
{
    while (!stop_) {
        fd_set readable;
        FD_ZERO(&readable);
        FD_SET(listen_fd_, &readable);
        int top = listen_fd_;
        for (const int fd : clients_) {
            FD_SET(fd, &readable);
            top = std::max(top, fd);
        }
        timeval wait{0, 20000};
        if (::select(top + 1, &readable, nullptr, nullptr, &wait) <= 0)
            continue;
        // Iterates over a copy because serve may erase a client from clients_.
        for (const int fd : std::vector<int>(clients_))
            if (FD_ISSET(fd, &readable))
                serve(fd);
        if (FD_ISSET(listen_fd_, &readable)) {
            const int fd = ::accept(listen_fd_, nullptr, nullptr);
            if (fd >= 0)
                clients_.push_back(fd);
        }
    }
}

void libmodbus_server::serve(int fd)
{
    uint8_t query[MODBUS_TCP_MAX_ADU_LENGTH];
    modbus_set_socket(ctx_, fd);
    const int rc = modbus_receive(ctx_, query);
    // A negative result means the connection closed or failed, so the client is closed and
    // dropped; zero means there is no query to answer.
    if (rc < 0) {
        ::close(fd);
        clients_.erase(std::find(clients_.begin(), clients_.end(), fd));
        return;
    }
    if (rc == 0)
        return;
    std::lock_guard lock(mutex_);
    if (mode_ == reply_mode::exception)
        modbus_reply_exception(ctx_, query, MODBUS_EXCEPTION_ILLEGAL_DATA_ADDRESS);
    else
        modbus_reply(ctx_, query, rc, map_);
    // Counts replies of either kind, answers and exceptions alike.
    ++answered_;
}

} // namespace kestra::test
