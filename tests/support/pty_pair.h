#pragma once
#include <QByteArray>
#include <QString>
#include <termios.h>

namespace kestra::test {

// A pseudo-terminal: the test holds the master side and plays the Evaluator; the station opens
// the slave device as its serial port.
class pty_pair {
public:
    pty_pair();
    ~pty_pair();
    pty_pair(const pty_pair&) = delete;
    pty_pair& operator=(const pty_pair&) = delete;

    bool ok() const { return master_ >= 0; }
    QString slave_path() const { return slave_; }
    void write(const QByteArray& bytes) const;
    // Everything the station wrote so far (non-blocking).
    QByteArray read_available() const;
    void close_master();

    // The line speed the slave side is set to (a B... constant), and setting it, as a serial
    // device keeps it between two users.
    speed_t speed() const;
    void set_speed(speed_t speed) const;
    // Whether anybody holds the slave side open.
    bool slave_held() const;

private:
    int master_ = -1;
    QString slave_;
};

} // namespace kestra::test
