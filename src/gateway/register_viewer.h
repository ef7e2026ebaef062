#pragma once
#include <QObject>
#include <QString>
#include <array>

namespace kestra {

// The register viewer of the manual transmission area (Text4(0..122)): one decimal text per
// register. Automatic parts, read answers and the manual write fill it; the window mirrors it
// and hands typed texts back through set_text.
class register_viewer : public QObject {
    Q_OBJECT
public:
    static constexpr int box_count = 123;
    static constexpr char empty_mark[] = "*****";

    // Index outside 0..122 is ignored.
    const QString& text(int index) const;
    void set_text(int index, const QString& text);
    // Boxes from..122 get "*****".
    void mark_rest_empty(int from);

signals:
    void text_changed(int index, const QString& text);

private:
    std::array<QString, box_count> texts_{};
};

} // namespace kestra
