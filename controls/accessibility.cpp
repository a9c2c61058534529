#include "controls/accessibility.h"

#include <QAccessible>
#include <QAccessibleWidget>

#include "controls/hot_spot.h"
#include "controls/label.h"
#include "controls/panel.h"
#include "controls/picture.h"

namespace controls {

namespace {

// Whether the pointer could click the control: it is shown and nothing lies over its centre
// (the intro window's panels cover its menu and hot spots while they are open).
bool reachable(QWidget* widget) {
    if (!widget->isVisible()) return false;
    QWidget* window = widget->window();
    QWidget* top = window->childAt(widget->mapTo(window, widget->rect().center()));
    return top == widget || widget->isAncestorOf(top);
}

// A label or hot spot: its role and its one action follow what the control does when clicked.
// Press does nothing where a click could not reach, so that a reader cannot, say, open a second
// panel over the first.
class ClickableAccessible : public QAccessibleWidget {
public:
    explicit ClickableAccessible(QWidget* widget) : QAccessibleWidget(widget) {}

    QAccessible::Role role() const override {
        if (const auto* label = qobject_cast<const Label*>(widget())) {
            if (label->isWebLink()) return QAccessible::Link;
            return label->isClickable() ? QAccessible::Button : QAccessible::StaticText;
        }
        const auto* spot = static_cast<const HotSpot*>(widget());
        return spot->isWebLink() ? QAccessible::Link : QAccessible::Button;
    }

    QString text(QAccessible::Text kind) const override {
        const auto* label = qobject_cast<const Label*>(widget());
        if (kind == QAccessible::Name && label != nullptr && widget()->accessibleName().isEmpty())
            return label->text();
        return QAccessibleWidget::text(kind);
    }

    QStringList actionNames() const override {
        if (role() == QAccessible::StaticText) return {};
        return {pressAction()};
    }

    QStringList keyBindingsForAction(const QString&) const override { return {}; }

    void doAction(const QString& action) override {
        if (action != pressAction() || role() == QAccessible::StaticText) return;
        if (!reachable(widget())) return;
        // What the pointer does: a click on a label, a left-button press on a hot spot.
        if (auto* label = qobject_cast<Label*>(widget()))
            Q_EMIT label->clicked();
        else
            Q_EMIT static_cast<HotSpot*>(widget())->pressed(Qt::LeftButton);
    }
};

template <typename Control>
bool is(const QString& className) {
    return className == QLatin1String(Control::staticMetaObject.className());
}

QAccessibleInterface* createInterface(const QString& className, QObject* object) {
    auto* widget = qobject_cast<QWidget*>(object);
    if (widget == nullptr) return nullptr;
    if (is<Label>(className) || is<HotSpot>(className)) return new ClickableAccessible(widget);
    if (is<Picture>(className)) return new QAccessibleWidget(widget, QAccessible::Graphic);
    if (is<Panel>(className)) return new QAccessibleWidget(widget, QAccessible::Pane);
    // Reached only for windows whose own classes have no interface: the program's windows.
    if (is<QWidget>(className) && widget->isWindow())
        return new QAccessibleWidget(widget, QAccessible::Window);
    return nullptr;
}

}  // namespace

void installAccessibility() {
    static bool installed = false;
    if (installed) return;
    installed = true;
    QAccessible::installFactory(createInterface);
}

}  // namespace controls
