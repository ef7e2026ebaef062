/*
 * Stores the latest status text and colour, then signals them every time.
 */
#include "gateway/gateway_status.h"

namespace kestra {

void gateway_status::show(const QString& text, uint32_t colour)
{
    text_ = text;
    colour_ = colour;
    emit changed(text_, colour_);
}

} // namespace kestra
