#pragma once

#include <QWidget>

namespace controls {

// An invisible rectangle over part of a picture: it draws nothing, shows the hand cursor and
// reports the press of any mouse button at the moment of the press. Every press reports again,
// the second press of a double click included. A press that takes the hot spot's window off
// the screen (hides or minimises it) is given its release at once, so that the rest of the
// program follows the pointer again without waiting for the next click.
class HotSpot : public QWidget {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(HotSpot)

public:
    explicit HotSpot(QWidget* parent);

    // A hot spot that opens a web address is presented to assistive technology as a link,
    // any other as a button. It has no caption: give it an accessibleName.
    bool isWebLink() const { return m_webLink; }
    void setWebLink(bool webLink) { m_webLink = webLink; }

Q_SIGNALS:
    void pressed(Qt::MouseButton button);
    void pointerMoved(const QPoint& position);

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;

private:
    void press(const QMouseEvent& event);
    void releaseWhereTheWindowWent(const QMouseEvent& press);

    bool m_webLink = false;
};

}  // namespace controls
