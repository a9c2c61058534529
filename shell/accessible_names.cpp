// What assistive technology calls the intro window's controls that show no caption of their
// own, in the window's language; labels and buttons read their captions. The links say which
// centre they belong to, as the name beside each one does on screen.
#include "controls/hot_spot.h"
#include "controls/label.h"
#include "controls/panel.h"
#include "controls/picture.h"
#include "shell/vorudi.h"

namespace shell {

void TForm2::nameControls() {
    Shape2->setAccessibleName(QStringLiteral("کوچک کردن"));
    Shape3->setAccessibleName(QStringLiteral("بستن"));
    Label4->setWebLink(true);
    // Each panel after the menu label that opens it.
    Panel1->setAccessibleName(Label2->text());
    Panel2->setAccessibleName(Label3->text());
}

void TForm2::namePanelControls() {
    Label12->setWebLink(true);
    const auto& rows = answeringCentres();
    for (int i = 0; i < kCentreCount; ++i) {
        centreLinks[i]->setWebLink(true);
        centreLinks[i]->setAccessibleDescription(rows[i].name);
        centreLogos[i]->setAccessibleName(rows[i].name);
    }
}

}  // namespace shell
