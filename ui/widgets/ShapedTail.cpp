#include "ui/widgets/ShapedTail.h"

#include <QTextBlock>
#include <QTextDocument>
#include <QTextLayout>

void KeepTailShaped(QTextDocument* document) {
    int lines = 0;
    int characters = 0;
    for (QTextBlock block = document->lastBlock(); block.isValid(); block = block.previous()) {
        QTextLayout* layout = block.layout();
        ++lines;
        characters += block.length();
        if (lines <= kShapedLines && characters <= kShapedCharacters) {
            layout->setCacheEnabled(true);
            continue;
        }
        // Only the lines behind the end keep glyphs: past the first that has none, none has.
        if (!layout->cacheEnabled()) {
            break;
        }
        // An empty layout pass drops the glyphs; the view lays the line out again on demand.
        layout->setCacheEnabled(false);
        layout->beginLayout();
        layout->endLayout();
    }
}
