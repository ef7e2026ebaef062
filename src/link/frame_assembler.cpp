/*
 * Holds the state changes behind feed. Starting a frame keeps only the ":". Completing a frame
 * appends CR LF and leaves the frame readable until the next start.
 */
#include "link/frame_assembler.h"
#include "platform/trace.h"

namespace kestra {

void frame_assembler::reset()
{
    buffer_.clear();
    started_ = false;
    cr_seen_ = false;
}

void frame_assembler::start_frame()
{
    started_ = true;
    cr_seen_ = false;
    buffer_.clear();
    buffer_.append(':');
}

void frame_assembler::drop_overlong()
{
    ++overlong_dropped_;
    trace_line(QStringLiteral("Sensor ") + QString::number(channel_ + 1) + QStringLiteral(": frame longer than ")
               + QString::number(max_frame_chars) + QStringLiteral(" characters dropped"));
    // Clearing started_ makes feed skip to the next ":", so the rest of the overlong frame is
    // discarded.
    reset();
}

const QByteArray& frame_assembler::complete_frame()
{
    started_ = false;
    cr_seen_ = false;
    buffer_.append("\r\n", 2);
    return buffer_;
}

} // namespace kestra
