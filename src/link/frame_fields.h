#pragma once
#include <QByteArrayView>
#include <QString>
#include <cstdint>

namespace kestra {

// The fields of one received frame. Positions are 1-based as the protocol counts them; a field
// exists only when all its characters lie before the closing CR LF.
class frame_fields {
public:
    explicit frame_fields(QByteArrayView frame)
        : data_(frame.data()), body_end_(frame.size() >= 2 ? frame.size() - 2 : 0)
    {
    }

    qsizetype length() const { return body_end_ + 2; }

    // An unsigned hexadecimal field of 'width' digits (either case); false when cut off or not
    // hexadecimal. Inline: a curve block reads 64 of them.
    bool hex(int position, int width, int32_t& out) const
    {
        const qsizetype start = position - 1;
        if (start < 0 || start + width > body_end_)
            return false;
        uint32_t v = 0;
        for (int i = 0; i < width; ++i) {
            const unsigned char c = static_cast<unsigned char>(data_[start + i]);
            unsigned d;
            if (c >= '0' && c <= '9')
                d = c - '0';
            else if (c >= 'A' && c <= 'F')
                d = c - 'A' + 10;
            else if (c >= 'a' && c <= 'f')
                d = c - 'a' + 10;
            else
                return false;
            v = (v << 4) | d;
        }
        out = static_cast<int32_t>(v);
        return true;
    }

    // A text field: the characters that exist before the CR LF, at most 'width'.
    QString text(int position, int width) const;

private:
    const char* data_;
    qsizetype body_end_;
};

// Whether the two check characters before CR LF match the frame's body.
bool lrc_matches(QByteArrayView frame);

} // namespace kestra
