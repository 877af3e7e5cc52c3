#include "ui/SingleLineValidator.h"

#include <algorithm>

namespace {

bool EndsLine(QChar c) { return c == u'\r' || c == u'\n' || c == QChar(u'\0'); }

// The text up to its first line break or NUL.
QString FirstLine(QStringView text) {
    return text.left(std::find_if(text.cbegin(), text.cend(), EndsLine) - text.cbegin()).toString();
}

}  // namespace

QValidator::State SingleLineValidator::validate(QString& input, int& pos) const {
    if (std::any_of(input.cbegin(), input.cend(), EndsLine)) {
        // Accepted text never holds a break, so it came with the piece just inserted, which
        // ends at the cursor. What follows the cursor and the start that the old text shares
        // stood there before; text that shares no such end was set whole.
        qsizetype cursor = std::clamp<qsizetype>(pos, 0, input.size());
        QStringView old(m_accepted);
        if (!old.endsWith(QStringView(input).mid(cursor))) {
            cursor = input.size();
        }
        const QString tail = input.mid(cursor);
        old.chop(tail.size());
        qsizetype start = 0;
        while (start < cursor && start < old.size() && input[start] == old[start]) {
            ++start;
        }
        const QString head =
            input.left(start) + FirstLine(QStringView(input).mid(start, cursor - start));
        input = head + tail;
        pos = static_cast<int>(head.size());
    }
    m_accepted = input;
    return Acceptable;
}
