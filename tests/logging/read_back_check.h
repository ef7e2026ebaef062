#pragma once
#include "logging/log_reader.h"
#include <QDirIterator>
#include <gtest/gtest.h>

namespace kestra::test {

// Every measurement log under dir reads back whole: a header the reader takes, and as many
// lines read as the body holds, none passed over or torn. Run after each writer test, so any
// file the writer produces in any test is also a test of the reader.
inline void expect_logs_read_back(const QString& dir)
{
    QDirIterator it(dir, {QStringLiteral("*.xlg")}, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        // A link to a device (/dev/full for a failing write) is a test's own subject.
        if (it.fileInfo().isSymLink() || !it.fileInfo().isFile())
            continue;
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly))
            continue; // a test's unreadable file is its own subject
        const QByteArray bytes = file.readAll();
        const qsizetype body_at = bytes.indexOf("<LOG>\r\n");
        if (!bytes.startsWith("<?xml") || body_at < 0)
            continue; // no file of the writer's own making
        const qsizetype body_lines = bytes.mid(body_at + 7).count('\n');
        log_reader reader(path);
        ASSERT_TRUE(reader.ok()) << reader.error().message().toStdString();
        qsizetype lines = 0;
        while (reader.next())
            ++lines;
        EXPECT_EQ(lines, body_lines) << path.toStdString();
        EXPECT_EQ(reader.skipped_count(), 0) << path.toStdString();
        EXPECT_EQ(reader.torn_count(), 0) << path.toStdString();
    }
}

} // namespace kestra::test
