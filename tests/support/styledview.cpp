#include "support/styledview.h"

#include <QPlainTextEdit>
#include <QTextBlock>
#include <QTextFragment>
#include <cstring>

#include "ui/ColorRef.h"

void SetKeywords(SETTINGS_DATA& setting, const QByteArrayList& keywords) {
    std::memset(setting.szKeyword, 0, sizeof setting.szKeyword);
    for (int slot = 0; slot < keywords.size(); ++slot) {
        std::memcpy(setting.szKeyword[slot], keywords[slot].constData(), keywords[slot].size());
    }
}

void SetStyle(SETTINGS_DATA& setting, bool filter, const QByteArrayList& keywords) {
    setting.crLineNo = kLineNoColor;
    setting.crText = kTextColor;
    setting.crKeyword = kKeywordColor;
    setting.crBack = kBackColor;
    setting.nFontSize = kFontSize;
    setting.bFilter = filter ? 1 : 0;
    SetKeywords(setting, keywords);
}

QString ColorTag(COLORREF color) {
    switch (color) {
        case kLineNoColor:
            return QStringLiteral("L");
        case kTextColor:
            return QStringLiteral("T");
        case kKeywordColor:
            return QStringLiteral("K");
        case kOtherColor:
            return QStringLiteral("O");
        default:
            return QStringLiteral("#%1").arg(color, 6, 16, QLatin1Char('0'));
    }
}

QStringList Runs(const QPlainTextEdit* view) {
    QStringList lines;
    for (QTextBlock block = view->document()->begin(); block.isValid(); block = block.next()) {
        QStringList runs;
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            const QTextFragment fragment = it.fragment();
            const COLORREF color = ToColorRef(fragment.charFormat().foreground().color());
            runs.append(ColorTag(color) + ":" + fragment.text());
        }
        lines.append(runs.join('|'));
    }
    if (!lines.isEmpty() && lines.last().isEmpty()) {
        lines.removeLast();
    }
    return lines;
}
