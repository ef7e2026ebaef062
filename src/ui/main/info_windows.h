#pragma once
#include <QDialog>

namespace kestra {

inline constexpr char version_text[] = "Version 2.09 ";
inline constexpr char release_date[] = "25.06.2019";
inline constexpr char product_label[] = "Orvana / Kestra Data Logger";

// "About": closes on a click or any key.
class about_dialog : public QDialog {
    Q_OBJECT
public:
    explicit about_dialog(QWidget* parent = nullptr);

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
};

// "Software info": type, version, date and who made it; closed by OK.
class software_info_dialog : public QDialog {
    Q_OBJECT
public:
    explicit software_info_dialog(QWidget* parent = nullptr);
};

} // namespace kestra
