// What assistive technology calls the controls that show no caption of their own: the panes
// and grids by the headings the window's picture paints above them, the hot spots and edit
// boxes by what they do, in the window's language. Labels and buttons read their captions.
#include "browser/Unit1.h"
#include "controls/db_grid.h"
#include "controls/db_memo.h"
#include "controls/edit.h"
#include "controls/hot_spot.h"
#include "controls/panel.h"

namespace browser {

void Tmain::nameControls() {
    Shape1->setAccessibleName(QString::fromLatin1(kPublisherAddress));
    Shape1->setWebLink(true);
    Shape4->setAccessibleName(QStringLiteral("وبگاه Morvandel"));
    Shape4->setWebLink(true);
    Shape2->setAccessibleName(QStringLiteral("بستن"));
    Shape3->setAccessibleName(QStringLiteral("کوچک کردن"));

    Edit1->setAccessibleName(QStringLiteral("جستجوي موضوعي"));
    ebarat->setAccessibleName(QStringLiteral("عبارت جستجو"));
    Panel1->setAccessibleName(QStringLiteral("جستجوي پيشرفته"));

    for (const View& shown : m_views) {
        shown.question->setAccessibleName(QStringLiteral("پرسش"));
        shown.answer->setAccessibleName(QStringLiteral("پاسخ"));
        shown.footnotes->setAccessibleName(QStringLiteral("منابع و پاورقي"));
        shown.grid->setAccessibleName(QStringLiteral("عنوان پرسش ها"));
    }
}

}  // namespace browser
