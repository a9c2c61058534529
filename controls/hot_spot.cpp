#include "controls/hot_spot.h"

#include <QCoreApplication>
#include <QMouseEvent>
#include <QPointer>
#include <QTimer>
#include <QWindow>

namespace controls {

HotSpot::HotSpot(QWidget* parent) : QWidget(parent) {
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::NoFocus);
    setMouseTracking(true);
}

void HotSpot::mousePressEvent(QMouseEvent* event) {
    event->accept();
    press(*event);
}

void HotSpot::mouseDoubleClickEvent(QMouseEvent* event) {
    event->accept();
    press(*event);
}

void HotSpot::press(const QMouseEvent& event) {
    const QPointer<HotSpot> self(this);
    Q_EMIT pressed(event.button());
    if (self) releaseWhereTheWindowWent(event);
}

void HotSpot::releaseWhereTheWindowWent(const QMouseEvent& press) {
    // A press that hides or minimises its window never gets its release: once the window is
    // off the screen the window system sends it nowhere, and the toolkit would keep sending
    // every later pointer move to the hot spot that was pressed, so that nothing else in the
    // program follows the pointer (the hover colours) until the next click. The window is
    // given the release itself, once the press has been handled.
    QWidget* top = window();
    if (top->isVisible() && !top->isMinimized()) return;
    const QPointer<QWindow> handle = top->windowHandle();
    if (handle == nullptr) return;
    const QPointF where = mapTo(top, press.position().toPoint());
    const QPointF onScreen = press.globalPosition();
    const Qt::MouseButton button = press.button();
    const Qt::KeyboardModifiers modifiers = press.modifiers();
    QTimer::singleShot(0, handle, [handle, where, onScreen, button, modifiers] {
        if (handle == nullptr) return;
        QMouseEvent release(QEvent::MouseButtonRelease, where, where, onScreen, button,
                            Qt::NoButton, modifiers);
        QCoreApplication::sendEvent(handle, &release);
    });
}

void HotSpot::mouseMoveEvent(QMouseEvent* event) {
    Q_EMIT pointerMoved(event->position().toPoint());
}

}  // namespace controls
