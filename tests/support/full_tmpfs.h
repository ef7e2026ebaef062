#pragma once
#include <QString>
#include <QTemporaryDir>

namespace kestra::test {

// A small file system of its own that a test fills to the last byte: a tmpfs mounted on a
// temporary folder, unmounted when the object goes. Mounting takes the right to mount (root in
// a container); where it is missing, mounted() is false and reason() says why, for a skip.
class full_tmpfs {
public:
    explicit full_tmpfs(qint64 size_bytes = 256 * 1024);
    ~full_tmpfs();
    full_tmpfs(const full_tmpfs&) = delete;
    full_tmpfs& operator=(const full_tmpfs&) = delete;

    bool mounted() const { return mounted_; }
    const QString& reason() const { return reason_; }
    QString path() const { return folder_.path(); }
    QString file(const QString& name) const { return folder_.filePath(name); }

    // Writes a filler file until the file system says it is full; true once it did.
    bool fill();

private:
    QTemporaryDir folder_;
    bool mounted_ = false;
    QString reason_;
};

} // namespace kestra::test
