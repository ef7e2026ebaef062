#include "platform/line_read_pacer.h"
#include <functional>
#include <gtest/gtest.h>

using namespace kestra;

namespace {

struct scripted_reader : paced_reader {
    bool brings_bytes = true;
    int reads = 0;
    std::function<void()> while_read;
    bool read_gathered() override
    {
        ++reads;
        if (while_read)
            while_read();
        return brings_bytes;
    }
};

} // namespace

// A line that brought bytes is read again on the next tick without being woken; a silent one
// leaves the tick, and the ticks rest once no line is due.
TEST(line_read_pacer, busy_lines_stay_on_the_tick_and_silent_ones_leave_it)
{
    line_read_pacer pacer;
    scripted_reader busy, silent;
    silent.brings_bytes = false;
    pacer.request(&busy);
    pacer.request(&silent);
    pacer.request(&busy);
    EXPECT_TRUE(pacer.ticking());

    pacer.tick();
    EXPECT_EQ(busy.reads, 1);
    EXPECT_EQ(silent.reads, 1);
    pacer.tick();
    EXPECT_EQ(busy.reads, 2);
    EXPECT_EQ(silent.reads, 1);
    EXPECT_TRUE(pacer.ticking());

    busy.brings_bytes = false;
    pacer.tick();
    EXPECT_FALSE(pacer.due());
    EXPECT_FALSE(pacer.ticking());
}

// A frame handler may close another line (or its own) during the tick: that line is not read.
TEST(line_read_pacer, a_line_withdrawn_during_a_tick_is_not_read)
{
    line_read_pacer pacer(line_read_pacer::ticks::manual);
    scripted_reader first, second;
    first.while_read = [&] {
        pacer.withdraw(&second);
        pacer.withdraw(&first);
    };
    pacer.request(&first);
    pacer.request(&second);
    EXPECT_FALSE(pacer.ticking());
    pacer.tick();
    EXPECT_EQ(first.reads, 1);
    EXPECT_EQ(second.reads, 0);
    EXPECT_FALSE(pacer.due());
}
