#pragma once

#include <QPalette>
#include <QWidget>

#include "logview/TextMatcher.h"

class QLabel;
class QLineEdit;

// The one-line bar under the log view that takes the text to find. Enter in its field asks for
// the next match towards older lines, Shift+Enter towards newer ones; the key reaches no
// other control. The bar says how the last search ended.
class FindBar : public QWidget {
    Q_OBJECT

  public:
    explicit FindBar(QWidget* parent = nullptr);

    QLineEdit* Field() const { return m_pField; }
    QString Text() const;

    // Shows the bar with the focus in the field and the field's text selected.
    void Open();
    // Hides the bar and says closed(); the field keeps its text.
    void Close();

    // A match was found; after going on from the other end the bar says from which end.
    void ShowFound(bool wrapped, TextMatcher::Direction direction);
    // A search goes on: the bar says "検索中…".
    void ShowSearching();
    // How many lines hold the text: "12 / 340 行" (the selected match is in the 12th of 340,
    // counted from the oldest; without ordinal, "340 行"), "見つかりません" for none, and
    // "数えています…" while the lines are counted. The notices above follow the count.
    void ShowCount(qsizetype ordinal, qsizetype count);
    void ShowCounting();
    void HideCount();
    // Nothing was found: the field is tinted red and the bar says "見つかりません", also to a
    // screen reader.
    void ShowNotFound();
    // What the bar says of the last search; empty when it says nothing.
    QString Status() const;

  signals:
    // The field's text changed, by typing or otherwise; what the bar said is gone.
    void textChanged(const QString& text);
    void findRequested(TextMatcher::Direction direction);
    void closed();

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    // Says status after the count; notFound tints the field.
    void Say(const QString& status, bool notFound);
    void ShowStatus();

    QLineEdit* m_pField = nullptr;
    QLabel* m_pStatus = nullptr;
    QPalette m_fieldPalette;
    QString m_count;
    QString m_notice;
};
