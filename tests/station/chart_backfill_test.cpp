// Refilling the trend charts at start-up: which files of the earlier periods are read, and what
// the REC1 lines the measurement log wrote become on the chart.
#include "logging/log_fixture.h"
#include "logging/log_lines.h"
#include "station/chart_backfill.h"
#include <QDir>
#include <QCoreApplication>
#include <QTest>
#include <cmath>

using namespace kestra;
using namespace kestra::test;

namespace {

QDateTime on(int day, int hour, int minute, int second)
{
    return QDateTime(QDate(2019, 6, day), QTime(hour, minute, second));
}

struct backfill_fixture : log_fixture {
    void SetUp() override
    {
        configure(0, QStringLiteral("Engine1"));
        channels[0].OVERSPEED = 828; // the "RPM /10" band
    }
    // A REC1 line of the channel at that moment, through the station's own writer.
    void record(const QDateTime& t, int32_t tsignal, int32_t speed = 7200)
    {
        clk.set(t);
        sensor_channel& ch = channels[0];
        ch.tsignal = tsignal;
        ch.speed = speed;
        ch.tvoltage = 90;
        ch.teff_dc = 40;
        ch.teff_ac = 12;
        log.write_log_record(0, record_linear);
    }
    void thermo_curve_at(const QDateTime& t)
    {
        clk.set(t);
        log.write_log_record(0, record_thermo);
    }
    void start_at(const QDateTime& t)
    {
        clk.set(t);
        start_logging(0);
    }
    backfill_job job_at(const QDateTime& now, int sample_period_ms = 0)
    {
        backfill_job job;
        job.files = backfill_files(ini, 0, now, settings.log_mode);
        job.until = to_log_time(now);
        job.from = job.until - std::chrono::hours(24);
        job.sample_period_ms = sample_period_ms;
        return job;
    }
    std::vector<backfill_point> read(const backfill_job& job, size_t chunk_size = 1000)
    {
        std::vector<backfill_point> out;
        read_backfill(job, chunk_size, [&out](backfill_chunk&& c) { out.insert(out.end(), c.begin(), c.end()); },
                      [this](const QString& p) { problems << p; });
        return out;
    }
    QStringList problems;
};

int64_t ms(const QDateTime& t, int plus_ms = 0) { return t.toMSecsSinceEpoch() + plus_ms; }

std::vector<int64_t> times_of(const std::vector<backfill_point>& points)
{
    std::vector<int64_t> out;
    for (const backfill_point& p : points)
        out.push_back(p.time_ms);
    return out;
}

} // namespace

TEST_F(backfill_fixture, yesterdays_and_todays_records_within_24_hours_come_back_in_order_spread_over_their_second)
{
    start_at(on(25, 10, 0, 0));
    record(on(25, 11, 59, 59), 11); // more than 24 h before the start: not on the chart
    record(on(25, 12, 0, 0), 12);
    thermo_curve_at(on(25, 12, 0, 0));
    record(on(26, 9, 0, 0), 20);    // the day's file, three lines in one second
    record(on(26, 9, 0, 0), 21);
    record(on(26, 9, 0, 0), 22);
    record(on(26, 12, 0, 0), 30);   // the second the station starts in belongs to the live chart

    const std::vector<backfill_point> points = read(job_at(on(26, 12, 0, 0)));

    EXPECT_EQ(times_of(points), (std::vector<int64_t>{ms(on(25, 12, 0, 0)), ms(on(26, 9, 0, 0)),
                                                      ms(on(26, 9, 0, 0), 100), ms(on(26, 9, 0, 0), 200)}));
    ASSERT_EQ(points.size(), 4u);
    EXPECT_EQ(points[0].values, (std::array<float, 6>{12, 720, 100, 45, 40, 12}));
    EXPECT_EQ(points[3].values[0], 22);
    EXPECT_TRUE(problems.isEmpty()) << problems.join('\n').toStdString();
}

TEST_F(backfill_fixture, a_chart_refreshing_every_second_gets_one_sample_a_second)
{
    start_at(on(25, 14, 0, 0));
    for (int s = 0; s < 3; ++s)
        for (int k = 0; k < 10; ++k)
            record(on(25, 14, 0, s), 10 * s + k);

    const std::vector<backfill_point> points = read(job_at(on(25, 15, 0, 0), 1000));

    EXPECT_EQ(times_of(points),
              (std::vector<int64_t>{ms(on(25, 14, 0, 0)), ms(on(25, 14, 0, 1)), ms(on(25, 14, 0, 2))}));
    ASSERT_EQ(points.size(), 3u);
    EXPECT_EQ(points[1].values[0], 10);
}

TEST_F(backfill_fixture, an_older_stations_short_line_leaves_gaps_where_it_has_no_value)
{
    start_at(on(25, 14, 0, 0));
    record(on(25, 14, 0, 0), 33);
    log.close_log(0);
    QFile f(dir.file(QStringLiteral("Engine1/20190625Or_Engine1.xlg")));
    ASSERT_TRUE(f.open(QIODevice::Append));
    f.write("<REC1> 14:00:05 45 700 </REC1>\r\n");
    f.close();

    const std::vector<backfill_point> points = read(job_at(on(25, 15, 0, 0)));

    ASSERT_EQ(points.size(), 2u);
    EXPECT_EQ(points[1].values[0], 45);
    EXPECT_EQ(points[1].values[1], 70);
    EXPECT_EQ(points[1].values[2], 100);
    for (size_t t : {3u, 4u, 5u})
        EXPECT_TRUE(std::isnan(points[1].values[t])) << t;
}

TEST_F(backfill_fixture, a_file_that_is_no_log_is_reported_and_the_other_periods_still_fill_the_chart)
{
    start_at(on(26, 8, 0, 0));
    record(on(26, 8, 0, 1), 50);
    dir.put(QStringLiteral("Engine1/20190625Or_Engine1.xlg"), "not a log\r\n");

    const std::vector<backfill_point> points = read(job_at(on(26, 9, 0, 0)));

    ASSERT_EQ(points.size(), 1u);
    EXPECT_EQ(points[0].values[0], 50);
    ASSERT_EQ(problems.size(), 1);
    EXPECT_TRUE(problems[0].contains(QStringLiteral("20190625Or_Engine1.xlg"))) << problems[0].toStdString();
}

TEST_F(backfill_fixture, chunks_keep_the_order_and_a_stop_ends_the_reading_between_them)
{
    start_at(on(25, 14, 0, 0));
    for (int s = 0; s < 5; ++s)
        record(on(25, 14, 0, s), s);
    const backfill_job job = job_at(on(25, 15, 0, 0));

    std::vector<size_t> sizes;
    std::vector<float> values;
    std::atomic<bool> stop{false};
    const auto sink = [&](backfill_chunk&& c) {
        sizes.push_back(c.size());
        for (const backfill_point& p : c)
            values.push_back(p.values[0]);
    };
    EXPECT_EQ(read_backfill(job, 2, sink, [](const QString&) {}, &stop), 5);
    EXPECT_EQ(sizes, (std::vector<size_t>{2, 2, 1}));
    EXPECT_EQ(values, (std::vector<float>{0, 1, 2, 3, 4}));

    sizes.clear();
    stop = true;
    EXPECT_EQ(read_backfill(job, 2, sink, [](const QString&) {}, &stop), 0);
    EXPECT_TRUE(sizes.empty());
}

struct file_case {
    int16_t log_mode;
    QDateTime now;
    QStringList stamps;
};

TEST_F(backfill_fixture, the_files_of_every_period_that_meets_the_last_24_hours_oldest_first)
{
    QStringList hours;
    for (int h = 12; h <= 23; ++h)
        hours << QStringLiteral("20190625%1").arg(h, 2, 10, QLatin1Char('0'));
    for (int h = 0; h <= 12; ++h)
        hours << QStringLiteral("20190626%1").arg(h, 2, 10, QLatin1Char('0'));
    const file_case cases[] = {
        {0, on(26, 12, 30, 0), {"20190625", "20190626"}},
        {0, on(26, 0, 0, 0), {"20190625", "20190626"}},
        {1, on(26, 12, 30, 0), hours},
    };
    for (const file_case& c : cases) {
        QStringList expected;
        for (const QString& stamp : c.stamps)
            expected << dir.path() + QStringLiteral("/Engine1/") + stamp + QStringLiteral("Or_Engine1.xlg");
        EXPECT_EQ(backfill_files(ini, 0, c.now, c.log_mode), expected) << c.log_mode << c.now.toString().toStdString();
    }
}

// A system without a location finds the files the log writer gives it.
TEST_F(backfill_fixture, a_system_without_location_reads_its_own_files)
{
    ini.write_setting(sensor_key("logpath", 2), QStringLiteral("logs/"));
    ini.write_setting(sensor_key("location", 2), QString());
    QStringList files = backfill_files(ini, 1, on(26, 12, 0, 0), 0);
    for (QString& f : files)
        f = QDir::cleanPath(f);
    EXPECT_EQ(files, (QStringList{dir.file(QStringLiteral("logs/20190625Or_Sensor2.xlg")), dir.file(QStringLiteral("logs/20190626Or_Sensor2.xlg"))}));
}

TEST_F(backfill_fixture, a_location_that_cannot_name_a_log_gives_no_files)
{
    ini.write_setting(sensor_key("location", 1), QStringLiteral(".."));
    EXPECT_TRUE(backfill_files(ini, 0, on(26, 12, 0, 0), 0).isEmpty());
}

// The worker threads: several systems at once, each chart's chunks in the order they were read,
// each end after the last of its chunks, whatever the threads' pace.
TEST_F(backfill_fixture, several_systems_read_in_worker_threads_arrive_each_in_order_and_whole)
{
    constexpr int systems = 3;
    constexpr int lines = 20000; // more than two chunks each
    for (int c = 0; c < systems; ++c) {
        configure(c, QStringLiteral("E%1").arg(c + 1));
        clk.set(on(25, 8, 0, 0));
        start_logging(c);
    }
    for (int i = 0; i < lines; ++i) {
        clk.set(on(25, 8, 0, 0).addSecs(i / 10));
        for (int c = 0; c < systems; ++c) {
            channels[c].tsignal = i % 1000;
            log.write_log_record(c, record_linear);
        }
    }
    std::vector<backfill_job> jobs;
    for (int c = 0; c < systems; ++c) {
        backfill_job job = job_at(on(25, 14, 0, 0));
        job.slot = c;
        job.files = backfill_files(ini, c, on(25, 14, 0, 0), 0);
        jobs.push_back(job);
    }

    std::array<std::vector<float>, systems> seen;
    std::array<size_t, systems> seen_at_end{};
    chart_backfill backfill(
        [&seen](int slot, const backfill_chunk& chunk) {
            for (const backfill_point& p : chunk)
                seen[static_cast<size_t>(slot)].push_back(p.values[0]);
        },
        [&](int slot) { seen_at_end[static_cast<size_t>(slot)] = seen[static_cast<size_t>(slot)].size(); });
    backfill.start(jobs, 2);
    ASSERT_TRUE(QTest::qWaitFor([&backfill] { return backfill.finished(); }, 20000));

    for (int c = 0; c < systems; ++c) {
        const std::vector<float>& s = seen[static_cast<size_t>(c)];
        ASSERT_EQ(s.size(), size_t(lines)) << c;
        EXPECT_EQ(seen_at_end[static_cast<size_t>(c)], size_t(lines)) << c;
        for (int i = 0; i < lines; ++i)
            ASSERT_EQ(s[static_cast<size_t>(i)], float(i % 1000)) << c << " line " << i;
    }
}

TEST_F(backfill_fixture, a_window_closed_while_the_logs_are_read_stops_the_workers)
{
    start_at(on(25, 8, 0, 0));
    for (int i = 0; i < 20000; ++i)
        record(on(25, 8, 0, 0).addSecs(i / 10), i % 100);
    std::vector<backfill_job> jobs(4, job_at(on(25, 14, 0, 0)));
    int chunks = 0;
    {
        chart_backfill backfill([&chunks](int, const backfill_chunk&) { ++chunks; }, [](int) {});
        backfill.start(jobs, 2);
    }
    // Nothing handed over after the end: the queued hand-overs went with the object.
    QCoreApplication::sendPostedEvents();
    EXPECT_EQ(chunks, 0);
}

// The clock was set back an hour while logging: the log holds 10:00..10:59 twice. The chart gets
// both passes in the order they were written; the step moves the first back before the second.
TEST_F(backfill_fixture, a_repeated_hour_comes_back_twice_in_the_order_it_was_written)
{
    start_at(on(25, 10, 0, 0));
    record(on(25, 10, 0, 0), 1);
    record(on(25, 10, 30, 0), 2);
    record(on(25, 10, 59, 50), 3);
    record(on(25, 10, 0, 10), 4); // set back
    record(on(25, 10, 30, 0), 5);
    record(on(25, 11, 0, 0), 6);

    const std::vector<backfill_point> points = read(job_at(on(25, 12, 0, 0)), 2);

    // What the chart holds once every step moved what came before it.
    std::vector<int64_t> chart;
    std::vector<float> values;
    for (const backfill_point& p : points) {
        for (int64_t& t : chart)
            t += p.earlier_shift_ms;
        chart.push_back(p.time_ms);
        values.push_back(p.values[0]);
    }
    EXPECT_EQ(values, (std::vector<float>{1, 2, 3, 4, 5, 6}));
    ASSERT_EQ(chart.size(), 6u);
    for (size_t i = 1; i < chart.size(); ++i)
        EXPECT_LT(chart[i - 1], chart[i]) << i;
    // The second pass keeps its own times; the first moved by the step.
    EXPECT_EQ(chart[3], ms(on(25, 10, 0, 10)));
    EXPECT_EQ(chart[2], ms(on(25, 10, 0, 10), -100));
    EXPECT_EQ(chart[0], ms(on(25, 10, 0, 10), -100) - (ms(on(25, 10, 59, 50)) - ms(on(25, 10, 0, 0))));
}

// With a chart refresh slower than the lines, the line right after the step still reaches the
// chart: what came before ends one refresh period before it.
TEST_F(backfill_fixture, with_a_slow_refresh_the_line_after_a_step_is_still_drawn)
{
    start_at(on(25, 10, 0, 0));
    record(on(25, 10, 59, 59), 1);
    record(on(25, 10, 0, 0), 2);
    record(on(25, 10, 0, 0), 3);
    const std::vector<backfill_point> points = read(job_at(on(25, 12, 0, 0), 250));
    ASSERT_EQ(points.size(), 2u);
    EXPECT_EQ(points[1].values[0], 2);
    EXPECT_EQ(points[1].earlier_shift_ms, ms(on(25, 10, 0, 0), -250) - ms(on(25, 10, 59, 59)));
}
