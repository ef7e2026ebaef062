#pragma once
#include <QIODevice>

namespace kestra::bench {

// Takes what is written and keeps nothing, as a pipe to a fast consumer.
class discard_device final : public QIODevice {
public:
    discard_device() { open(QIODevice::WriteOnly | QIODevice::Unbuffered); }

protected:
    qint64 readData(char*, qint64) override { return -1; }
    qint64 writeData(const char*, qint64 size) override { return size; }
};

} // namespace kestra::bench
