#pragma once

#include <QObject>

namespace shell {

// Persian as the input language of the program's own windows, for as long as this object
// lives. On X11, with a Persian layout among the user's layouts: while one of the program's
// windows has the focus the keyboard is locked to the Persian group; when the focus goes to
// another program, and when this object goes, the group the user had comes back, so that no
// other program is left typing Persian. On Windows layout 0x0429 is activated once, for the
// program's thread only. Anywhere else, or without a Persian layout, it does nothing. It never
// reports anything.
class PersianKeyboard : public QObject {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(PersianKeyboard)

public:
    explicit PersianKeyboard(QObject* parent = nullptr);
    ~PersianKeyboard() override;

    // Whether a Persian layout was found to switch to.
    bool isAvailable() const { return m_persianGroup >= 0; }

private:
    void follow(Qt::ApplicationState state);
    void takeOver();
    void giveBack();

    int m_persianGroup = -1;  // the XKB group (0-based) that holds Persian; -1 for none
    int m_userGroup = -1;     // the group to give back while switched, else -1
};

}  // namespace shell
