/*
 * Shows error and question boxes as modal message boxes, or passes caption and text to an
 * installed handler instead (one handler for errors, one shared by both kinds of question). Each
 * real box is owned by the window that was active when it was asked for, and that window gets the
 * keyboard back afterwards; guarded turns a thrown std::exception into an error box.
 */
#include "controls/error_box.h"

#include <exception>

#include <QApplication>
#include <QMessageBox>

namespace controls {

namespace {
// A function-local static, built on first use; while the std::function is empty the real box is
// shown.
ErrorBoxHandler& handlerSlot() {
    static ErrorBoxHandler handler;
    return handler;
}
ConfirmBoxHandler& confirmSlot() {
    static ConfirmBoxHandler handler;
    return handler;
}

// A window manager may hand the focus to another of our windows when a box closes (openbox
// passes over windows kept off the taskbar); the keyboard belongs to the window the box
// interrupted.
void giveBackFocus(QWidget* owner) {
    if (owner != nullptr && owner->isVisible() && !owner->isMinimized()) owner->activateWindow();
}
}  // namespace

QString errorBoxText(const QString& message) {
    // Example: "Disk full" ends in 'l' and becomes "Disk full."; "Done." and "Done!" are left
    // alone, as '.' does not sort after itself and '!' sorts before it.
    if (!message.isEmpty() && message.back() > QLatin1Char('.')) return message + QLatin1Char('.');
    return message;
}

void setErrorBoxHandler(ErrorBoxHandler handler) {
    handlerSlot() = std::move(handler);
}

void showErrorBox(const QString& message) {
    const QString caption = QGuiApplication::applicationDisplayName();
    const QString text = errorBoxText(message);
    if (handlerSlot()) {
        handlerSlot()(caption, text);
        return;
    }
    // Taken before the box opens, because once the box is shown it is the active window itself.
    QWidget* owner = QApplication::activeWindow();
    QMessageBox box(QMessageBox::Critical, caption, text, QMessageBox::Ok, owner);
    box.exec();
    giveBackFocus(owner);
}

void setConfirmBoxHandler(ConfirmBoxHandler handler) {
    confirmSlot() = std::move(handler);
}

bool confirmBox(const QString& question) {
    const QString caption = QStringLiteral("Confirm");
    if (confirmSlot()) return confirmSlot()(caption, question);
    QWidget* owner = QApplication::activeWindow();
    QMessageBox box(QMessageBox::Question, caption, question, QMessageBox::Ok | QMessageBox::Cancel,
                    owner);
    box.setDefaultButton(QMessageBox::Ok);
    const bool confirmed = box.exec() == QMessageBox::Ok;
    giveBackFocus(owner);
    return confirmed;
}

bool yesNoBox(const QString& question) {
    const QString caption = QGuiApplication::applicationDisplayName();
    // Shares the confirmation handler with confirmBox; only the caption tells the two questions
    // apart.
    if (confirmSlot()) return confirmSlot()(caption, question);
    QWidget* owner = QApplication::activeWindow();
    QMessageBox box(QMessageBox::Warning, caption, question, QMessageBox::Yes | QMessageBox::No,
                    owner);
    box.setDefaultButton(QMessageBox::No);
    box.setEscapeButton(QMessageBox::No);
    const bool yes = box.exec() == QMessageBox::Yes;
    giveBackFocus(owner);
    return yes;
}

bool guarded(const std::function<void()>& handler) {
    try {
        handler();
        return true;
    } catch (const std::exception& error) {
        showErrorBox(QString::fromUtf8(error.what()));
    }
    return false;
}

}  // namespace controls
