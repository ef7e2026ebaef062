#pragma once
#include <QDialog>

namespace kestra {

inline constexpr char version_text[] = "Version 2.09 ";
inline constexpr char release_date[] = "25.06.2019";
inline constexpr char product_label[] = "Orvana / Kestra Data Logger";

// "About": closes on a click or any key.
class frmSplash : public QDialog {
    Q_OBJECT
public:
    explicit frmSplash(QWidget* parent = nullptr);

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
};

// "Software info": type, version, date and who made it; closed by OK.
class Frmlog : public QDialog {
    Q_OBJECT
public:
    explicit Frmlog(QWidget* parent = nullptr);
};

} // namespace kestra
