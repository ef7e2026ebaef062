#pragma once
#include <QString>
#include <QTemporaryDir>

namespace kestra::test {

// A medium that fails and comes back: an ext4 image, loop-mounted on a temporary folder, that
// the test shuts down (every access then fails with EIO, as a pulled stick does) and mounts
// again on the same folder. Needs root and loop devices; otherwise mounted() is false and
// reason() says why, for a skip.
class failing_disk {
public:
    explicit failing_disk(int size_mb = 8);
    ~failing_disk();
    failing_disk(const failing_disk&) = delete;
    failing_disk& operator=(const failing_disk&) = delete;

    bool mounted() const { return mounted_; }
    const QString& reason() const { return reason_; }
    QString path() const { return mount_point_; }

    bool shut_down();
    // Unmounts the dead file system and mounts the image again.
    bool bring_back();

private:
    bool mount();
    bool unmount();

    QTemporaryDir work_;
    QString image_;
    QString mount_point_;
    int generation_ = 0;
    bool mounted_ = false;
    QString reason_;
};

} // namespace kestra::test
