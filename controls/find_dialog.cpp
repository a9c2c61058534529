/*
 * Builds a non-modal Find dialog with a text box, whole-word and match-case checks, an Up/Down
 * choice, and Find Next and Cancel buttons. Find Next reports only the text through findNext; the
 * owner reads the options through the getters when it acts. present brings the dialog forward with
 * its text selected and, on opening, moves it to where it covers as little as it can of a given
 * area.
 */
#include "controls/find_dialog.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QVBoxLayout>

namespace controls {

FindDialog::FindDialog(QWidget* parent) : QDialog(parent) {
    // Laid out left to right with its English captions, as the desktop's own dialogs of
    // this kind are, whatever the reading order of the window it belongs to.
    setLayoutDirection(Qt::LeftToRight);
    setWindowTitle(QStringLiteral("Find"));
    setModal(false);

    auto* caption = new QLabel(QStringLiteral("Fi&nd what:"), this);
    m_text = new QLineEdit(this);
    m_text->setObjectName(QStringLiteral("findText"));
    m_text->setMaxLength(kMaxFindTextLength);
    caption->setBuddy(m_text);

    m_wholeWord = new QCheckBox(QStringLiteral("Match &whole word only"), this);
    m_wholeWord->setObjectName(QStringLiteral("wholeWord"));
    m_matchCase = new QCheckBox(QStringLiteral("Match &case"), this);
    m_matchCase->setObjectName(QStringLiteral("matchCase"));

    auto* direction = new QGroupBox(QStringLiteral("Direction"), this);
    m_up = new QRadioButton(QStringLiteral("&Up"), direction);
    m_up->setObjectName(QStringLiteral("up"));
    m_down = new QRadioButton(QStringLiteral("&Down"), direction);
    m_down->setObjectName(QStringLiteral("down"));
    // Down is the starting direction; the two radio buttons share the group box, so checking one
    // clears the other.
    m_down->setChecked(true);
    auto* directionRow = new QHBoxLayout(direction);
    directionRow->addWidget(m_up);
    directionRow->addWidget(m_down);

    m_findNext = new QPushButton(QStringLiteral("&Find Next"), this);
    m_findNext->setObjectName(QStringLiteral("findNextButton"));
    // As the default button it takes Enter from the text box; it starts disabled because the box
    // starts empty.
    m_findNext->setDefault(true);
    m_findNext->setEnabled(false);
    m_cancel = new QPushButton(QStringLiteral("Cancel"), this);
    m_cancel->setObjectName(QStringLiteral("cancelButton"));

    auto* textRow = new QHBoxLayout;
    textRow->addWidget(caption);
    textRow->addWidget(m_text, 1);
    auto* checks = new QVBoxLayout;
    checks->addStretch(1);
    checks->addWidget(m_wholeWord);
    checks->addWidget(m_matchCase);
    auto* optionsRow = new QHBoxLayout;
    optionsRow->addLayout(checks);
    optionsRow->addWidget(direction);
    auto* fields = new QVBoxLayout;
    fields->addLayout(textRow);
    fields->addLayout(optionsRow);
    auto* buttons = new QVBoxLayout;
    buttons->addWidget(m_findNext);
    buttons->addWidget(m_cancel);
    buttons->addStretch(1);
    auto* whole = new QHBoxLayout(this);
    whole->addLayout(fields, 1);
    whole->addLayout(buttons);
    // Taken once the layouts are complete, so the dialog keeps the size its contents ask for and
    // cannot be resized.
    setFixedSize(sizeHint());

    // Also follows setFindText, so giving the dialog an empty text disables Find Next again.
    connect(m_text, &QLineEdit::textChanged, this,
            [this](const QString& text) { m_findNext->setEnabled(!text.isEmpty()); });
    connect(m_findNext, &QPushButton::clicked, this, [this] {
        // A press with nothing to find (Enter in an empty box) is not reported.
        if (!m_text->text().isEmpty()) Q_EMIT findNext(m_text->text());
    });
    connect(m_cancel, &QPushButton::clicked, this, &QDialog::reject);
}

QString FindDialog::findText() const {
    return m_text->text();
}

void FindDialog::setFindText(const QString& text) {
    m_text->setText(text);
}

FindDialog::Direction FindDialog::direction() const {
    return m_up->isChecked() ? Direction::up : Direction::down;
}

void FindDialog::setDirection(Direction direction) {
    (direction == Direction::up ? m_up : m_down)->setChecked(true);
}

bool FindDialog::matchCase() const {
    return m_matchCase->isChecked();
}

void FindDialog::setMatchCase(bool on) {
    m_matchCase->setChecked(on);
}

bool FindDialog::wholeWord() const {
    return m_wholeWord->isChecked();
}

void FindDialog::setWholeWord(bool on) {
    m_wholeWord->setChecked(on);
}

void FindDialog::present(const QRect& keepClear) {
    // Placement happens only on opening, so a dialog already shown stays where the user left it;
    // an invalid area leaves the position as it is.
    if (!isVisible() && keepClear.isValid()) placeClearOf(keepClear);
    show();
    raise();
    activateWindow();
    m_text->setFocus(Qt::OtherFocusReason);
    // The previous text is selected so that typing replaces it.
    m_text->selectAll();
}

void FindDialog::placeClearOf(const QRect& area) {
    // The screen holding the area's centre, or else the dialog's own screen, bounds every position
    // tried.
    QScreen* screen = QGuiApplication::screenAt(area.center());
    if (screen == nullptr) screen = this->screen();
    const QRect available = screen->availableGeometry();
    // The frame the window manager adds is known once the dialog has been shown; before that,
    // room is left for a title bar.
    const QSize frame = frameGeometry().size() != size() ? frameGeometry().size()
                                                         : size() + QSize(0, kTitleBarAllowance);
    constexpr int kGap = 6;
    const bool rightToLeft = parentWidget() != nullptr && parentWidget()->isRightToLeft();
    // Left edges line up left to right, and right edges right to left. For an area from x 100 to
    // 399 and a frame 350 wide, right to left gives x 50, so the frame ends at 399 like the area.
    const int alignedX = rightToLeft ? area.right() + 1 - frame.width() : area.left();
    // Tried in order: below, above, beside on the side that follows in reading order, and last
    // beside on the other side.
    const QPoint candidates[] = {
        {alignedX, area.bottom() + 1 + kGap},
        {alignedX, area.top() - kGap - frame.height()},
        rightToLeft ? QPoint(area.left() - kGap - frame.width(), area.top())
                    : QPoint(area.right() + 1 + kGap, area.top()),
        rightToLeft ? QPoint(area.right() + 1 + kGap, area.top())
                    : QPoint(area.left() - kGap - frame.width(), area.top()),
    };
    const auto onScreen = [&](QPoint at) {
        at.setX(qBound(available.left(), at.x(), available.right() + 1 - frame.width()));
        at.setY(qBound(available.top(), at.y(), available.bottom() + 1 - frame.height()));
        return at;
    };
    QPoint chosen = onScreen(candidates[0]);
    for (const QPoint& candidate : candidates) {
        const QPoint at = onScreen(candidate);
        // The first candidate that still clears the area after being kept on screen wins; if none
        // does, the one below is used. An area at the foot of the screen pushes the one below up
        // onto it, so the one above is taken.
        if (!QRect(at, frame).intersects(area)) {
            chosen = at;
            break;
        }
    }
    move(chosen);
}

}  // namespace controls
