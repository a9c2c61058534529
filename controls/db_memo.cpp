#include "controls/db_memo.h"

#include <climits>
#include <utility>
#include <vector>

#include <QEvent>
#include <QKeyEvent>
#include <QPlainTextDocumentLayout>
#include <QTextBlock>
#include <QTextBoundaryFinder>
#include <QTextDocument>
#include <QTextLayout>
#include <QTextOption>
#include <QtMath>

namespace controls {

namespace {

// The pane's line breaking: the plain-text layout's own, in linear time.
//
// Qt breaks a line at word boundaries and, where a word is wider than the line, anywhere. To
// learn that a word does not fit it measures the whole word first, so in a run of text with no
// break opportunity (a pasted log line, a URL list, base64) every line measures the rest of the
// run: the run's length squared over the line's, a minute of CPU for a million characters. Here
// a line that starts inside such a run is laid out breaking anywhere straight away, which is
// what Qt ends up doing for it; should the rest of the run fit after all, the line is laid out
// again as Qt would. Every other line, and every paragraph without a long run, is left to Qt, so
// ordinary text wraps exactly as before.
class PaneLayout : public QPlainTextDocumentLayout {
public:
    explicit PaneLayout(QTextDocument* document) : QPlainTextDocumentLayout(document) {}

    // While set, a change is not laid out at once: each changed paragraph is laid out when it
    // is next needed (see documentChanged).
    void setDeferred(bool deferred) {
        m_deferred = deferred;
        m_deferredBlock = -1;
        m_deferredText.clear();
    }

    QRectF blockBoundingRect(const QTextBlock& block) const override {
        if (block.isValid() && block.layout()->lineCount() == 0)
            const_cast<PaneLayout*>(this)->layOutBlock(block);
        return QPlainTextDocumentLayout::blockBoundingRect(block);
    }

protected:
    void documentChanged(int from, int charsRemoved, int charsAdded) override {
        QTextDocument* doc = document();
        const QTextBlock first = doc->findBlock(from);
        const QTextBlock last = doc->findBlock(qMax(0, from + charsRemoved + charsAdded - 1));
        if (m_deferred && doc->blockCount() == m_blockCount) {
            // The pane is given a whole new text. Qt reports the replacement as two changes,
            // the old text going and the new one coming, and laying the paragraph out at each
            // would do it twice; it is laid out once instead, when it is first needed (the text
            // edit may have needed it already, in the middle of the replacement: a layout of
            // the text the paragraph now holds is kept).
            for (QTextBlock block = first; block.isValid(); block = block.next()) {
                if (block.blockNumber() != m_deferredBlock || block.layout()->lineCount() == 0 ||
                    block.text() != m_deferredText)
                    block.clearLayout();
                if (block == last) break;
            }
            Q_EMIT update(QRectF(0., -doc->documentMargin(), 1000000000., 1000000000.));
            return;
        }
        if (first == last && first.isValid() && first.length() > 0 &&
            doc->blockCount() == m_blockCount) {
            // A change inside one paragraph: the base class would lay it out with its own line
            // breaking, so this path is taken here, to the same effect.
            const qreal heightBefore = blockBoundingRect(first).height();
            layOutBlock(first);
            if (blockBoundingRect(first).height() == heightBefore)
                Q_EMIT updateBlock(first);
            else
                Q_EMIT update(QRectF(0., -doc->documentMargin(), 1000000000., 1000000000.));
            return;
        }
        // Paragraphs added or removed: the base class drops their layouts, and they are laid
        // out again through blockBoundingRect when they are needed.
        m_blockCount = doc->blockCount();
        QPlainTextDocumentLayout::documentChanged(from, charsRemoved, charsAdded);
    }

private:
    // Runs this long without a break opportunity are taken line by line as described above;
    // Qt measuring a shorter word again for a few lines costs next to nothing.
    static constexpr int kLongRun = 256;

    // The runs of at least kLongRun characters of `text` with no break opportunity (nor any
    // white space, where Qt breaks too) inside them, as [begin, end) in text order. Only
    // stretches without white space that long are asked for their break opportunities, so
    // ordinary text costs one pass over its characters.
    static std::vector<std::pair<int, int>> longRuns(const QString& text) {
        std::vector<std::pair<int, int>> runs;
        const int size = static_cast<int>(text.size());
        int stretch = 0;
        for (int index = 0; index <= size; ++index) {
            if (index < size && !text.at(index).isSpace()) continue;
            if (index - stretch >= kLongRun) addLongRuns(text, stretch, index, runs);
            stretch = index + 1;
        }
        return runs;
    }

    // The runs inside text[begin, end), which holds no white space.
    static void addLongRuns(const QString& text, int begin, int end,
                            std::vector<std::pair<int, int>>& runs) {
        QTextBoundaryFinder finder(QTextBoundaryFinder::Line, text.constData() + begin,
                                   end - begin);
        int runBegin = 0;
        for (qsizetype at = finder.toNextBoundary(); at >= 0; at = finder.toNextBoundary()) {
            if (at - runBegin >= kLongRun)
                runs.emplace_back(begin + runBegin, begin + static_cast<int>(at));
            runBegin = static_cast<int>(at);
        }
    }

    void layOutBlock(const QTextBlock& block) {
        QTextDocument* doc = document();
        const qreal margin = doc->documentMargin();
        QTextLayout* layout = block.layout();
        // Without its cache the layout drops its shaped text at endLayout, and each caret
        // placement and repaint after it would analyse and shape the whole paragraph again
        // (the cache holds some 35 bytes a character until the text changes).
        layout->setCacheEnabled(true);
        const QTextOption documentOption = doc->defaultTextOption();
        QTextOption option = documentOption;
        layout->setTextOption(option);
        // The width the pane gave the layout (frameBoundingRect is never narrower).
        qreal width = frameBoundingRect(nullptr).width();
        if (width <= 0) width = qreal(INT_MAX);
        width -= 2 * margin;

        const std::vector<std::pair<int, int>> runs =
            documentOption.wrapMode() == QTextOption::WrapAtWordBoundaryOrAnywhere
                ? longRuns(block.text())
                : std::vector<std::pair<int, int>>{};
        const auto wrapMode = [&](QTextOption::WrapMode mode) {
            if (option.wrapMode() == mode) return;
            option.setWrapMode(mode);
            layout->setTextOption(option);
        };

        std::size_t run = 0;
        int lineStart = 0;
        qreal height = 0;
        layout->beginLayout();
        for (QTextLine line = layout->createLine(); line.isValid(); line = layout->createLine()) {
            line.setLeadingIncluded(true);
            while (run < runs.size() && runs[run].second <= lineStart) ++run;
            if (run < runs.size() && runs[run].first <= lineStart) {
                wrapMode(QTextOption::WrapAnywhere);
                line.setLineWidth(width);
                if (line.textStart() + line.textLength() >= runs[run].second) {
                    // The rest of the run fits this line: Qt breaks it at a word boundary.
                    wrapMode(documentOption.wrapMode());
                    line.setLineWidth(width);
                }
            } else {
                wrapMode(documentOption.wrapMode());
                line.setLineWidth(width);
            }
            lineStart = line.textStart() + line.textLength();
            line.setPosition(QPointF(margin, height));
            height += line.height();
            if (line.leading() < 0) height += qCeil(line.leading());
        }
        layout->endLayout();
        layout->setTextOption(documentOption);

        if (m_deferred) {
            m_deferredBlock = block.blockNumber();
            m_deferredText = block.text();
        }

        const int linesBefore = doc->lineCount();
        const_cast<QTextBlock&>(block).setLineCount(block.isVisible() ? layout->lineCount() : 0);
        // The pane answers this signal by laying out more paragraphs to size its scroll bar;
        // those layouts must not call it back again (the base class has a private guard for it).
        if (doc->lineCount() != linesBefore && !m_reportingSize) {
            m_reportingSize = true;
            Q_EMIT documentSizeChanged(documentSize());
            m_reportingSize = false;
        }
    }

    int m_blockCount = 1;  // as the base class counts them: an empty document has one
    bool m_reportingSize = false;
    bool m_deferred = false;
    // The paragraph last laid out while changes are deferred, and the text it was laid out with.
    int m_deferredBlock = -1;
    QString m_deferredText;
};

}  // namespace

DBMemo::DBMemo(QWidget* parent) : QPlainTextEdit(parent) {
    auto* paneDocument = new QTextDocument(this);
    paneDocument->setDocumentLayout(new PaneLayout(paneDocument));
    setDocument(paneDocument);
    setFrameShape(QFrame::NoFrame);
    setLineWrapMode(QPlainTextEdit::WidgetWidth);
    setWordWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarShown(true);
    setTabChangesFocus(true);
    followReadingOrder();
    connect(this, &QPlainTextEdit::textChanged, this, [this] {
        if (!m_settingValue) Q_EMIT edited();
    });
}

QString DBMemo::value() const {
    QString text = toPlainText();
    text.replace(QLatin1Char('\n'), QLatin1String("\r\n"));
    return text;
}

void DBMemo::setValue(const QString& value) {
    QString normal = value;
    normal.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    if (normal == toPlainText()) return;
    auto* layout = dynamic_cast<PaneLayout*>(document()->documentLayout());
    m_settingValue = true;
    if (layout != nullptr) layout->setDeferred(true);
    setPlainText(normal);
    if (layout != nullptr) layout->setDeferred(false);
    m_settingValue = false;
}

void DBMemo::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) {
        Q_EMIT cancelRequested();
        event->accept();
        return;
    }
    QPlainTextEdit::keyPressEvent(event);
}

void DBMemo::setVerticalScrollBarShown(bool shown) {
    setVerticalScrollBarPolicy(shown ? Qt::ScrollBarAlwaysOn : Qt::ScrollBarAlwaysOff);
}

QColor DBMemo::backgroundColor() const {
    return palette().color(QPalette::Base);
}

void DBMemo::setBackgroundColor(const QColor& color) {
    QPalette colours = palette();
    colours.setColor(QPalette::Base, color);
    setPalette(colours);
}

QColor DBMemo::fontColor() const {
    return palette().color(QPalette::Text);
}

void DBMemo::setFontColor(const QColor& color) {
    QPalette colours = palette();
    colours.setColor(QPalette::Text, color);
    setPalette(colours);
}

void DBMemo::changeEvent(QEvent* event) {
    QPlainTextEdit::changeEvent(event);
    if (event->type() == QEvent::LayoutDirectionChange) followReadingOrder();
}

void DBMemo::followReadingOrder() {
    // Left to itself every paragraph takes its direction from its first letter, which would set
    // a line that starts with a Latin word or a digit flush left. The plain-text layout takes
    // the alignment literally, so right-to-left needs AlignRight spelled out.
    QTextOption option = document()->defaultTextOption();
    option.setTextDirection(layoutDirection());
    option.setAlignment(Qt::AlignAbsolute |
                        (layoutDirection() == Qt::RightToLeft ? Qt::AlignRight : Qt::AlignLeft));
    document()->setDefaultTextOption(option);
}

}  // namespace controls
