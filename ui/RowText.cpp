/*
 * Turns line numbers and follower events into row text. std::visit picks the lambda for the kind
 * of event held, which returns one or two sentences; the loop at the end then makes each a row
 * behind one shared time stamp.
 */
#include "ui/RowText.h"

#include <QFile>
#include <cstdio>

#include "text/systemreason.h"

namespace {

// Merges the lambdas into one visitor; an event kind that none of them accepts does not compile.
template <class... Ways>
struct Overloaded : Ways... {
    using Ways::operator()...;
};

}  // namespace

QString LineNumberText(std::int32_t number) {
    // The longest number, -2147483648, takes 14 characters and the NUL, so 16 bytes hold every
    // result; 7 gives "[00007] ".
    char text[16];
    const int length = std::snprintf(text, sizeof text, "[%.5d] ", static_cast<int>(number));
    return QString::fromLatin1(text, length);
}

QStringList NoticeRowTexts(const follow::Event& event, const QTime& time) {
    const QStringList texts = std::visit(
        Overloaded{
            [](const follow::Cut& cut) {
                QStringList said;
                // With 0 bytes lost only the second sentence is said, so a cut leaves one row or
                // two.
                if (cut.lostByteCount > 0) {
                    said.append(QStringLiteral("切り詰め前の未読 %1 バイトは読めませんでした")
                                    .arg(cut.lostByteCount));
                }
                said.append(QStringLiteral("ログが切り詰められました。1 行目から表示します"));
                return said;
            },
            [](const follow::RotatedCopy& copy) {
                // One arg call fills both places, so a "%2" inside the file name stays as it is.
                return QStringList{QStringLiteral("ローテーション: %1 から %2 行を表示しました")
                                       .arg(QFile::decodeName(QByteArray::fromStdString(copy.name)),
                                            QString::number(copy.lineCount))};
            },
            [](const follow::Switched&) {
                return QStringList{QStringLiteral("新しいログファイルに切り替えました")};
            },
            [](const follow::Deleted&) {
                return QStringList{QStringLiteral("ログファイルが削除されました")};
            },
            [](const follow::ReadError& failed) {
                return QStringList{QStringLiteral("読み込みエラー: ") +
                                   text::SystemReason(failed.error)};
            },
            [](const follow::Resumed&) {
                return QStringList{QStringLiteral("読み込みを再開しました")};
            },
        },
        event);
    const QString stamp = QStringLiteral("—— ") + time.toString(QStringLiteral("HH:mm:ss")) + u' ';
    QStringList rows;
    for (const QString& text : texts) {
        rows.append(stamp + text);
    }
    return rows;
}
