#pragma once
#include <QObject>
#include <QString>

namespace kestra {

class clock;

// The main window's status text (Text_status): whole lines of date, time and text ending in
// CR LF, kept at most 60000 characters. The core owns the text; the window mirrors it.
class status_text : public QObject {
    Q_OBJECT
public:
    static constexpr qsizetype max_chars = 60000;

    void append_line(const QString& line_without_crlf);
    // The usual line: the clock's date and time, a blank, the text.
    void append_stamped(const clock& clk, const QString& text);
    // Keeps only the last max_chars characters; says so with text_cut when it cut.
    void cap();
    const QString& text() const { return text_; }
    void clear() { text_.clear(); }

signals:
    void line_appended(const QString& line_without_crlf);
    // The front of the text was dropped: whoever shows it must take text() anew.
    void text_cut();

private:
    QString text_;
};

} // namespace kestra
