#pragma once
#include <QObject>
#include <QString>
#include <cstdint>

namespace kestra {

// Colours of the status box, 0xBBGGRR (red in the low byte).
inline constexpr uint32_t status_green = 0x00FF00;
inline constexpr uint32_t status_yellow = 0x00FFFF;
inline constexpr uint32_t status_red = 0x0000FF;

// The Modbus client's status box (Text5): one text on one colour. It lives as long as the
// gateway, so it is current even while the setup window is hidden; the window mirrors it.
class gateway_status : public QObject {
    Q_OBJECT
public:
    const QString& text() const { return text_; }
    uint32_t colour() const { return colour_; }

    // Every call is a new report, also when the text repeats ("Error writting registers" on
    // every refused tick), so the signal fires every time.
    void show(const QString& text, uint32_t colour);

signals:
    void changed(const QString& text, uint32_t colour);

private:
    QString text_ = QStringLiteral("Disconnected");
    uint32_t colour_ = status_red;
};

} // namespace kestra
