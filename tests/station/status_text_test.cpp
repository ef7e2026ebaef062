/*
 * Checks that cap() keeps only the last max_chars characters of the status text, and emits
 * text_cut once exactly when it removed something. The lengths tried are below the limit, at it,
 * one above it and three times it.
 */
#include "station/status_text.h"
#include <QSignalSpy>
#include <gtest/gtest.h>

using namespace kestra;

TEST(status_text, cap_keeps_the_last_characters_and_says_so_only_when_it_cut)
{
    struct row {
        qsizetype length;
        bool cut;
    };
    for (const row r : {row{10, false}, row{status_text::max_chars, false}, row{status_text::max_chars + 1, true},
                        row{3 * status_text::max_chars, true}}) {
        status_text status;
        // Lines of "0123456789" and CR LF; the text ends where the last line does.
        QString text;
        while (text.size() < r.length)
            text += QStringLiteral("0123456789\r\n");
        // The text is built from 12-character lines and its right end is kept, so it always ends
        // in CR LF. For length 10 that gives "23456789\r\n", and append_line receives "23456789".
        text = text.right(r.length);
        status.append_line(text.chopped(2));
        // The spy is made after append_line, so it counts only what cap() emits.
        QSignalSpy cut(&status, &status_text::text_cut);
        status.cap();
        EXPECT_EQ(cut.size(), r.cut ? 1 : 0) << r.length;
        EXPECT_EQ(status.text(), text.right(status_text::max_chars)) << r.length;
    }
}
