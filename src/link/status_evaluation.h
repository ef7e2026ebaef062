#pragma once
#include <QObject>
#include <QString>

namespace kestra {

class link_context;

// Turns a channel's stored status words and its connection state into reports (status line,
// log comment, event line, each once per change), the panel's lamps and alarm labels, and the
// alarm window's moments.
class status_evaluation : public QObject {
    Q_OBJECT
public:
    explicit status_evaluation(link_context& context, QObject* parent = nullptr);

    void handle_status(int channel);

signals:
    void alarm_window_requested();
    void alarm_line_shown(int channel);
    void alarm_line_caption_changed(int channel, const QString& caption);
    void status_caret_to_end();
    // The words and the link state of the channel were just evaluated: the alarm states follow.
    void evaluated(int channel);

private:
    void report(int channel, QLatin1StringView source, QLatin1StringView text, QLatin1StringView log_text);
    void raise_main_alarm(int channel);

    link_context& context_;
};

} // namespace kestra
