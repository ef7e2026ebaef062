#pragma once
#include <QWidget>
#include <array>
#include <cstdint>

class QAction;
class QCheckBox;
class QGroupBox;
class QLabel;
class QLineEdit;

namespace kestra {

class modbus_gateway;
class operator_prompts;

// "Setup data transmission over Modbus TCP/IP": created once, then only shown and hidden, so the
// connection and the cyclic transmission go on while it is hidden. It mirrors the gateway and
// calls its operations; the close box is refused, "close" hides it.
class tcp_setup_window : public QWidget {
    Q_OBJECT
public:
    tcp_setup_window(modbus_gateway& gateway, operator_prompts& prompts, QWidget* parent = nullptr);

    // Shows what the gateway holds now (fields, boxes, manual area, menus).
    void mirror();

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void show_status(const QString& text, uint32_t colour);
    // True, with a message naming the character, while a text Save would store cannot be held.
    bool typed_texts_refused();
    // Captions the register rows and boxes with the registers they stand for now.
    void number_registers();

    modbus_gateway& gateway_;
    operator_prompts& prompts_;
    QLineEdit* address_field_;
    QLineEdit* port_field_;
    QLineEdit* register_base_field_;
    QLineEdit* manual_base_field_;
    QLineEdit* manual_count_field_;
    QLineEdit* status_field_;
    std::array<QCheckBox*, 4> checks_{};
    QGroupBox* manual_area_;
    QLabel* connection_image_;
    std::array<QLineEdit*, 123> register_boxes_{};
    std::array<QLabel*, (123 + 10) / 11> row_captions_{};
    int32_t numbered_start_ = -1;
    QAction* register_viewer_action_;
    std::array<QAction*, 3> refresh_{};
};

} // namespace kestra
