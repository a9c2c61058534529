#pragma once

namespace controls {

// Makes the widget layer readable to screen readers and other assistive technology. Once
// installed, each of our own controls answers for itself:
// - a Label reads its caption (or its accessibleName, when set); it is a push button when
//   something listens to its clicks, a link when it opens a web address (Label::setWebLink),
//   and static text otherwise. A button or link has one action, Press, which clicks it where
//   the pointer could: not while it is hidden or covered by another control.
// - a HotSpot is a push button, or a link when it opens a web address; its name must be set
//   with setAccessibleName (it shows nothing of its own). Press presses it with the left button,
//   where the pointer could.
// - a Picture is a graphic and a Panel a pane, named by their accessibleName (a picture without
//   one is decoration).
// - a window made of a plain QWidget is a window, named by its title.
// The stock controls (buttons, edit boxes, text panes, grids) keep Qt's own interfaces. Nothing
// here adds a focus stop or changes the tab order. Call once, after the QApplication exists.
void installAccessibility();

}  // namespace controls
