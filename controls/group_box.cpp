#include "controls/group_box.h"

#include <QPainter>

namespace controls {

namespace {

// The caption's distance from the box's leading edge, and the etched line's two colours.
constexpr int kCaptionInset = 8;
const QColor kShadow(128, 128, 128);
const QColor kLight(255, 255, 255);

}  // namespace

GroupBox::GroupBox(const QString& caption, QWidget* parent) : QGroupBox(caption, parent) {
    setAutoFillBackground(true);
}

int GroupBox::frameTop() const {
    return fontMetrics().height() / 2;
}

void GroupBox::paintEvent(QPaintEvent*) {
    // The face is filled by the widget's own background; only the line and caption are drawn.
    QPainter painter(this);
    const int top = frameTop();
    const int right = width() - 1;
    const int bottom = height() - 1;
    painter.setPen(kShadow);
    painter.drawRect(QRect(QPoint(0, top), QPoint(right - 1, bottom - 1)));
    painter.setPen(kLight);
    painter.drawLine(1, top + 1, right - 2, top + 1);
    painter.drawLine(1, top + 1, 1, bottom - 2);
    painter.drawLine(0, bottom, right, bottom);
    painter.drawLine(right, top, right, bottom);

    const QString caption = title();
    if (caption.isEmpty()) return;
    const int captionWidth = fontMetrics().horizontalAdvance(caption);
    const int captionLeft = layoutDirection() == Qt::RightToLeft
                                ? width() - kCaptionInset - captionWidth
                                : kCaptionInset;
    const QRect captionBox(captionLeft, 0, captionWidth, fontMetrics().height());
    painter.fillRect(captionBox, palette().color(QPalette::Window));
    painter.setPen(
        palette().color(isEnabled() ? QPalette::Active : QPalette::Disabled, QPalette::WindowText));
    painter.drawText(captionBox, Qt::AlignCenter | Qt::TextSingleLine, caption);
}

}  // namespace controls
