#include "controls/accessibility.h"

#include <QAccessible>
#include <QAccessibleWidget>

#include "controls/hot_spot.h"
#include "controls/label.h"
#include "controls/panel.h"
#include "controls/picture.h"

namespace controls {

namespace {

// A label or hot spot: its role and its one action follow what the control does when clicked.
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
