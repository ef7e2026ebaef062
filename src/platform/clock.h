#pragma once
#include <QDateTime>
#include <QElapsedTimer>
#include <QString>

namespace kestra {

// Every date and time the station writes comes from a clock, so tests can move time across
// midnight or a full hour without waiting.
class clock {
public:
    virtual ~clock() = default;
    virtual QDateTime now() const = 0;
    // Milliseconds on a clock nobody sets, from an arbitrary origin: what intervals are measured
    // on. A clock that knows no such time runs it with its wall clock, so it never shows a step.
    virtual qint64 monotonic_ms() const { return now().toMSecsSinceEpoch(); }
};

class system_clock final : public clock {
public:
    system_clock() { since_.start(); }
    QDateTime now() const override { return QDateTime::currentDateTime(); }
    qint64 monotonic_ms() const override { return since_.elapsed(); }

private:
    QElapsedTimer since_;
};

class manual_clock final : public clock {
public:
    explicit manual_clock(QDateTime start = QDateTime(QDate(2019, 6, 25), QTime(14, 3, 27)))
        : now_(start) {}
    QDateTime now() const override { return now_; }
    void set(const QDateTime& t) { now_ = t; }
    void advance_ms(qint64 ms) { now_ = now_.addMSecs(ms); }

private:
    QDateTime now_;
};

// "MM-DD-YYYY" and "HH:MM:SS" whatever the locale: built from the numbers, never from a
// locale-dependent format.
QString date_text(const QDateTime& t);
QString time_text(const QDateTime& t);

} // namespace kestra
