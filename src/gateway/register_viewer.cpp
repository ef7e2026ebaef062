/*
 * Holds the 123 viewer texts and announces every change through text_changed.
 */
#include "gateway/register_viewer.h"
#include <algorithm>

namespace kestra {

const QString& register_viewer::text(int index) const
{
    // A static empty text gives out-of-range reads a reference that stays valid.
    static const QString none;
    if (index < 0 || index >= box_count)
        return none;
    return texts_[static_cast<size_t>(index)];
}

void register_viewer::set_text(int index, const QString& text)
{
    if (index < 0 || index >= box_count)
        return;
    texts_[static_cast<size_t>(index)] = text;
    // Emitted on each set, even when the text is unchanged.
    emit text_changed(index, text);
}

void register_viewer::mark_rest_empty(int from)
{
    for (int i = std::max(from, 0); i < box_count; ++i)
        set_text(i, QString::fromLatin1(empty_mark));
}

} // namespace kestra
