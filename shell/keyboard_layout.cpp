/*
 * Switches the keyboard to a Persian layout while the program is active and gives the user's
 * layout back when it is not. On Windows the constructor activates a layout for the calling thread
 * once. On X11, and only under the xcb platform, it finds the XKB group that holds a Persian
 * layout and follows the application state: on activation it saves the locked group and locks the
 * Persian one, and on deactivation or destruction it locks the saved group again. m_userGroup
 * holds the saved group and is -1 when nothing is taken over; m_persianGroup is -1 when no group
 * was found, which turns everything off.
 */
#include "shell/keyboard_layout.h"

#include <QGuiApplication>
#include <QString>
#include <QStringList>

#if defined(Q_OS_WIN)
#include <windows.h>
#elif defined(KELVORA_HAVE_X11)
#include <X11/XKBlib.h>
#include <X11/Xlib.h>
#include <X11/extensions/XKBstr.h>
#endif

namespace shell {

#if defined(KELVORA_HAVE_X11)
namespace {

QString atomName(Display* display, Atom atom) {
    if (atom == None) return {};
    char* name = XGetAtomName(display, atom);
    if (name == nullptr) return {};
    QString text = QString::fromUtf8(name);
    XFree(name);
    return text;
}

// The XKB group that holds a Persian layout: by the group's name ("Persian"), or else by the
// symbols description ("pc+us+ir:2+inet(evdev)": layout "ir" in group 2). -1 when none.
int persianGroup(Display* display) {
    XkbDescPtr keyboard = XkbAllocKeyboard();
    if (keyboard == nullptr) return -1;
    int group = -1;
    if (XkbGetNames(display, XkbGroupNamesMask | XkbSymbolsNameMask, keyboard) == Success &&
        keyboard->names != nullptr) {
        for (int i = 0; i < XkbNumKbdGroups && group < 0; ++i) {
            const QString name = atomName(display, keyboard->names->groups[i]);
            if (name.contains(QLatin1String("Persian"), Qt::CaseInsensitive) ||
                name.contains(QLatin1String("Farsi"), Qt::CaseInsensitive))
                group = i;
        }
        if (group < 0) {
            const QStringList parts =
                atomName(display, keyboard->names->symbols).split(QLatin1Char('+'));
            for (int i = 0; i < parts.size() && group < 0; ++i) {
                const QString part = parts[i];
                // Part 0 is the model ("pc") and is skipped. For "ir:2" the number after the colon
                // is 1-based, so the group becomes 1.
                if (i == 0 ||
                    !(part == QLatin1String("ir") || part.startsWith(QLatin1String("ir(")) ||
                      part.startsWith(QLatin1String("ir:"))))
                    continue;
                const qsizetype colon = part.indexOf(QLatin1Char(':'));
                group = colon < 0 ? 0 : part.mid(colon + 1).toInt() - 1;
            }
        }
    }
    XkbFreeKeyboard(keyboard, 0, True);
    // A number outside XKB's range counts as none: for example "ir:x" gives toInt 0, so the group
    // is -1.
    return group >= 0 && group < XkbNumKbdGroups ? group : -1;
}

}  // namespace
#endif

#if defined(KELVORA_HAVE_X11)
namespace {

Display* x11Display() {
    if (QGuiApplication::platformName() != QLatin1String("xcb")) return nullptr;
    auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    return x11 != nullptr ? x11->display() : nullptr;
}

int lockedGroup(Display* display) {
    XkbStateRec state{};
    if (XkbGetState(display, XkbUseCoreKbd, &state) != Success) return -1;
    // A failed query gives -1, so callers do nothing rather than save a wrong group.
    return state.locked_group;
}

// Waits for the server to take the change: a program that asks for the group next, or this one
// closing its connection right after, must find it made.
void lockGroup(Display* display, int group) {
    XkbLockGroup(display, XkbUseCoreKbd, static_cast<unsigned>(group));
    XSync(display, False);
}

}  // namespace
#endif

// Under X11 nothing is connected unless the display is xcb and a Persian group exists; the first
// follow call applies the current state at once.
PersianKeyboard::PersianKeyboard(QObject* parent) : QObject(parent) {
#if defined(Q_OS_WIN)
    // The layout is the thread's own: other programs keep theirs.
    ActivateKeyboardLayout(reinterpret_cast<HKL>(0x0429), 0);
#elif defined(KELVORA_HAVE_X11)
    Display* display = x11Display();
    if (display == nullptr) return;
    m_persianGroup = persianGroup(display);
    if (m_persianGroup < 0) return;
    connect(qGuiApp, &QGuiApplication::applicationStateChanged, this, &PersianKeyboard::follow);
    follow(QGuiApplication::applicationState());
#endif
}

PersianKeyboard::~PersianKeyboard() {
    giveBack();
}

void PersianKeyboard::follow(Qt::ApplicationState state) {
    if (state == Qt::ApplicationActive)
        takeOver();
    else
        giveBack();
}

void PersianKeyboard::takeOver() {
#if defined(KELVORA_HAVE_X11)
    Display* display = x11Display();
    // A saved group means the Persian group is already locked; saving again would record the
    // Persian group as the user's own.
    if (display == nullptr || m_persianGroup < 0 || m_userGroup >= 0) return;
    const int group = lockedGroup(display);
    if (group < 0) return;
    m_userGroup = group;
    if (group != m_persianGroup) lockGroup(display, m_persianGroup);
#endif
}

void PersianKeyboard::giveBack() {
#if defined(KELVORA_HAVE_X11)
    if (m_userGroup < 0) return;
    const int group = m_userGroup;
    // The saved group is cleared before restoring, so a later takeOver saves afresh even when no
    // display is found now.
    m_userGroup = -1;
    Display* display = x11Display();
    if (display != nullptr && lockedGroup(display) != group) lockGroup(display, group);
#endif
}

}  // namespace shell
