/*
 * Fills settings with fixed test colours and keywords, and turns the runs a view holds back into
 * strings to compare. SetStyle and ColorTag share the colour constants, which must stay distinct
 * or the switch does not compile.
 */
#include "support/styledview.h"

#include <cstring>

#include "logview/LogModel.h"
#include "logview/LogView.h"
#include "ui/ColorRef.h"

void SetKeywords(SETTINGS_DATA& setting, const QByteArrayList& keywords) {
    std::memset(setting.szKeyword, 0, sizeof setting.szKeyword);
    for (int slot = 0; slot < keywords.size(); ++slot) {
        // The ending NUL comes from the memset, so a keyword must be shorter than its slot.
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

QStringList Runs(const LogView* view) {
    QStringList lines;
    const LogModel& model = view->Model();
    for (qsizetype line = 0; line < model.LineCount(); ++line) {
        const QString text = model.LineText(line);
        QStringList runs;
        int previousStyle = -1;
        for (const LogRun& run : model.Runs(line)) {
            const QString piece = text.mid(run.start, run.length);
            // Merged by style number, not colour: text runs "ab" and "cd", then keyword "ER", give
            // "T:abcd|K:ER".
            if (run.style == previousStyle) {
                runs.last() += piece;
            } else {
                runs.append(ColorTag(ToColorRef(model.Style(run.style).text)) + ":" + piece);
            }
            previousStyle = run.style;
        }
        lines.append(runs.join('|'));
    }
    // Drops just one empty line at the end; a second one before it stays.
    if (!lines.isEmpty() && lines.last().isEmpty()) {
        lines.removeLast();
    }
    return lines;
}
