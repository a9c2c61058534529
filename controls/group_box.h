#pragma once

#include <QGroupBox>

namespace controls {

// A captioned frame around a group of controls, drawn as the classic desktop draws it: the face
// filled with the palette's window colour and nothing else, an etched line (a shadow line with
// a light line beside it) whose top edge runs through the middle of the caption, and the
// caption at the leading edge (the right in right-to-left), breaking the line. The children
// keep the places they are given: the frame's top lies half a caption line down, so a child
// placed a full caption line down stays clear of it.
class GroupBox : public QGroupBox {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(GroupBox)

public:
    GroupBox(const QString& caption, QWidget* parent);

    // The y of the frame's top line, in the box's own coordinates.
    int frameTop() const;

protected:
    void paintEvent(QPaintEvent* event) override;
};

}  // namespace controls
