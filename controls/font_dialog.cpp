/*
 * Implements the font dialog's two layers of state: the held font and colour, and the choice shown
 * on controls that are built only when first needed. execute() loads the held values into the
 * controls, runs the modal loop, and copies the controls back only on OK. Every control change is
 * routed to updateSample, which repaints the sample from currentFont() and m_currentColor. The
 * colour is kept in m_currentColor rather than read from the list, so a given colour is handed
 * back unchanged until the user activates a list entry.
 */
#include "controls/font_dialog.h"

#include <algorithm>

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFontDatabase>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPixmap>
#include <QPushButton>
#include <QSpinBox>
#include <QVBoxLayout>

namespace controls {

namespace {
// The spin box's range; setCurrentFont clamps any incoming size to it.
constexpr int kMinPoints = 1;
constexpr int kMaxPoints = 1638;
// Sizes offered in the list; a spin value outside them, such as 13, leaves no list row current.
constexpr std::array<int, 16> kListedSizes = {8,  9,  10, 11, 12, 14, 16, 18,
                                              20, 22, 24, 26, 28, 36, 48, 72};
// The style list: bit 0 italic, bit 1 bold.
const std::array<const char*, 4> kStyles = {"Regular", "Italic", "Bold", "Bold Italic"};
// These bits equal the row indices in kStyles: row 3, Bold Italic, is kItalicBit | kBoldBit.
constexpr int kItalicBit = 1;
constexpr int kBoldBit = 2;
// The entry after the sixteen that shows a colour given from outside them.
constexpr int kOtherColorEntry = 16;

// A solid 24 by 12 pixmap of the colour, used as a list entry's icon.
QIcon swatch(const QColor& color) {
    QPixmap pixmap(24, 12);
    pixmap.fill(color);
    return QIcon(pixmap);
}

// A font given as 16 pixels comes out as qRound(16 * 72 / 96) = 12 points; a font with neither
// size positive falls back to 8.
int pointsOf(const QFont& font) {
    if (font.pointSize() > 0) return font.pointSize();
    // A font given in pixels: its size in points at 96 dots per inch.
    if (font.pixelSize() > 0) return qRound(font.pixelSize() * 72.0 / 96.0);
    return 8;
}
}  // namespace

// Built once, on the first call; the order is the colour list's row order 0 to 15, which
// selectColorEntry scans.
const std::array<FontDialog::NamedColor, 16>& FontDialog::basicColors() {
    static const std::array<NamedColor, 16> colors = {{
        {"Black", QColor(0, 0, 0)},
        {"Maroon", QColor(128, 0, 0)},
        {"Green", QColor(0, 128, 0)},
        {"Olive", QColor(128, 128, 0)},
        {"Navy", QColor(0, 0, 128)},
        {"Purple", QColor(128, 0, 128)},
        {"Teal", QColor(0, 128, 128)},
        {"Gray", QColor(128, 128, 128)},
        {"Silver", QColor(192, 192, 192)},
        {"Red", QColor(255, 0, 0)},
        {"Lime", QColor(0, 255, 0)},
        {"Yellow", QColor(255, 255, 0)},
        {"Blue", QColor(0, 0, 255)},
        {"Fuchsia", QColor(255, 0, 255)},
        {"Aqua", QColor(0, 255, 255)},
        {"White", QColor(255, 255, 255)},
    }};
    return colors;
}

FontDialog::FontDialog(QWidget* parent) : QDialog(parent) {
    // Laid out left to right with its English captions, as the desktop's own dialogs of
    // this kind are, whatever the reading order of the window it belongs to.
    setLayoutDirection(Qt::LeftToRight);
    setWindowTitle(QStringLiteral("Font"));
    setModal(true);
    setSelectedFont(QFont(QStringLiteral("MS Sans Serif"), 8));
    setSelectedColor(palette().color(QPalette::WindowText));
    // No controls exist yet, so the current colour starts as the held one and currentColor() is
    // meaningful before the first opening.
    m_currentColor = m_selectedColor;
}

void FontDialog::buildControls() {
    // Listing the installed families and drawing the swatches takes a while, and a window may
    // own several of these dialogs: each builds its controls when first needed.
    if (m_families != nullptr) return;
    // Assigned before anything else, so the nested buildControls calls made by setCurrentFont and
    // setCurrentColor at the end return at once.
    m_families = new QListWidget(this);
    m_families->setObjectName(QStringLiteral("family"));
    m_families->addItems(QFontDatabase::families());
    // Turned on after the names are added, so the list is sorted, and a family added later by
    // selectFamily is sorted in too.
    m_families->setSortingEnabled(true);

    m_styles = new QListWidget(this);
    m_styles->setObjectName(QStringLiteral("style"));
    // Rows follow kStyles, so a row index is its italic and bold bits.
    for (const char* style : kStyles) m_styles->addItem(QString::fromLatin1(style));

    m_size = new QSpinBox(this);
    m_size->setObjectName(QStringLiteral("size"));
    m_size->setRange(kMinPoints, kMaxPoints);
    m_sizes = new QListWidget(this);
    m_sizes->setObjectName(QStringLiteral("sizes"));
    for (const int points : kListedSizes) m_sizes->addItem(QString::number(points));

    auto* effects = new QGroupBox(QStringLiteral("Effects"), this);
    m_strikeOut = new QCheckBox(QStringLiteral("Stri&keout"), effects);
    m_strikeOut->setObjectName(QStringLiteral("strikeOut"));
    m_underline = new QCheckBox(QStringLiteral("&Underline"), effects);
    m_underline->setObjectName(QStringLiteral("underline"));
    m_colors = new QComboBox(effects);
    m_colors->setObjectName(QStringLiteral("color"));
    for (const NamedColor& entry : basicColors())
        m_colors->addItem(swatch(entry.color), QString::fromLatin1(entry.name), entry.color);
    auto* effectsColumn = new QVBoxLayout(effects);
    effectsColumn->addWidget(m_strikeOut);
    effectsColumn->addWidget(m_underline);
    auto* colorCaption = new QLabel(QStringLiteral("&Color:"), effects);
    colorCaption->setBuddy(m_colors);
    effectsColumn->addWidget(colorCaption);
    effectsColumn->addWidget(m_colors);

    auto* sampleBox = new QGroupBox(QStringLiteral("Sample"), this);
    m_sample = new QLabel(QStringLiteral("AaBbYyZz نمونه"), sampleBox);
    m_sample->setObjectName(QStringLiteral("sample"));
    m_sample->setAlignment(Qt::AlignCenter);
    m_sample->setMinimumHeight(48);
    (new QVBoxLayout(sampleBox))->addWidget(m_sample);

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    m_ok = buttons->button(QDialogButtonBox::Ok);
    m_cancel = buttons->button(QDialogButtonBox::Cancel);

    // The label is the control's buddy, so its mnemonic moves focus to that control.
    const auto caption = [this](const char* text, QWidget* buddy) {
        auto* label = new QLabel(QString::fromLatin1(text), this);
        label->setBuddy(buddy);
        return label;
    };
    auto* grid = new QGridLayout;
    grid->addWidget(caption("&Font:", m_families), 0, 0);
    grid->addWidget(caption("Font st&yle:", m_styles), 0, 1);
    grid->addWidget(caption("&Size:", m_size), 0, 2);
    // Family and style span rows 1 and 2, while the size column splits them between the spin box
    // and the list.
    grid->addWidget(m_families, 1, 0, 2, 1);
    grid->addWidget(m_styles, 1, 1, 2, 1);
    grid->addWidget(m_size, 1, 2);
    grid->addWidget(m_sizes, 2, 2);
    grid->addWidget(effects, 3, 0);
    grid->addWidget(sampleBox, 3, 1, 1, 2);
    grid->setColumnStretch(0, 2);
    grid->setColumnStretch(1, 1);
    grid->setColumnStretch(2, 1);
    auto* whole = new QVBoxLayout(this);
    whole->addLayout(grid);
    whole->addWidget(buttons);

    connect(m_families, &QListWidget::currentRowChanged, this, &FontDialog::updateSample);
    connect(m_styles, &QListWidget::currentRowChanged, this, &FontDialog::updateSample);
    // Text is empty when selectSize clears the current row; otherwise the spin box follows the
    // row, and its valueChanged then updates the sample.
    connect(m_sizes, &QListWidget::currentTextChanged, this, [this](const QString& text) {
        if (!text.isEmpty()) m_size->setValue(text.toInt());
    });
    connect(m_size, &QSpinBox::valueChanged, this, [this](int points) {
        selectSize(points);
        updateSample();
    });
    connect(m_underline, &QCheckBox::toggled, this, &FontDialog::updateSample);
    connect(m_strikeOut, &QCheckBox::toggled, this, &FontDialog::updateSample);
    // Only a colour picked in the list replaces the one given.
    connect(m_colors, &QComboBox::activated, this, [this](int index) {
        m_currentColor = m_colors->itemData(index).value<QColor>();
        updateSample();
    });
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

    // The controls start from the choice the dialog holds so far.
    const QColor current = m_currentColor;
    // Loads the controls from the held font and the saved colour.
    setCurrentFont(m_selectedFont);
    setCurrentColor(current);
}

void FontDialog::setSelectedFont(const QFont& font) {
    // Starting from the family alone resets every other attribute; pixel-sized fonts are converted
    // to points by pointsOf.
    QFont held(font.family());
    held.setPointSize(pointsOf(font));
    held.setBold(font.bold());
    held.setItalic(font.italic());
    held.setUnderline(font.underline());
    held.setStrikeOut(font.strikeOut());
    m_selectedFont = held;
}

void FontDialog::setSelectedColor(const QColor& color) {
    m_selectedColor = color;
}

bool FontDialog::execute() {
    buildControls();
    setCurrentFont(m_selectedFont);
    // Resetting the current colour here discards a colour picked in an earlier, cancelled opening.
    setCurrentColor(m_selectedColor);
    m_families->setFocus(Qt::OtherFocusReason);
    if (exec() != QDialog::Accepted) return false;
    // Reached only on OK; Cancel leaves the held font and colour as they were.
    setSelectedFont(currentFont());
    setSelectedColor(m_currentColor);
    return true;
}

QFont FontDialog::currentFont() const {
    if (m_families == nullptr) return m_selectedFont;  // no controls yet: nothing chosen on them
    const QListWidgetItem* family = m_families->currentItem();
    // With no family row current, the held family is kept.
    QFont font(family != nullptr ? family->text() : m_selectedFont.family());
    font.setPointSize(m_size->value());
    // currentRow is -1 when no style row is current, which reads as Regular.
    const int style = std::max(m_styles->currentRow(), 0);
    font.setItalic((style & kItalicBit) != 0);
    font.setBold((style & kBoldBit) != 0);
    font.setUnderline(m_underline->isChecked());
    font.setStrikeOut(m_strikeOut->isChecked());
    return font;
}

void FontDialog::setCurrentFont(const QFont& font) {
    buildControls();
    selectFamily(font.family());
    m_styles->setCurrentRow((font.italic() ? kItalicBit : 0) | (font.bold() ? kBoldBit : 0));
    m_size->setValue(std::clamp(pointsOf(font), kMinPoints, kMaxPoints));
    // Called directly because setValue emits no valueChanged when the value is unchanged, and the
    // list row must still be matched.
    selectSize(m_size->value());
    m_underline->setChecked(font.underline());
    m_strikeOut->setChecked(font.strikeOut());
    updateSample();
}

void FontDialog::setCurrentColor(const QColor& color) {
    buildControls();
    m_currentColor = color;
    selectColorEntry(color);
    updateSample();
}

void FontDialog::selectFamily(const QString& family) {
    // MatchFixedString compares without case, so a name differing only in case selects the
    // installed entry.
    QList<QListWidgetItem*> found = m_families->findItems(family, Qt::MatchFixedString);
    // A family that is not installed is listed all the same, so that its name is kept.
    if (found.isEmpty()) {
        m_families->addItem(family);
        // The second search cannot come back empty, since the added item matches its own name.
        found = m_families->findItems(family, Qt::MatchFixedString);
    }
    m_families->setCurrentItem(found.first());
    m_families->scrollToItem(found.first());
}

void FontDialog::selectSize(int points) {
    const QList<QListWidgetItem*> found =
        m_sizes->findItems(QString::number(points), Qt::MatchExactly);
    // Blocks currentTextChanged, so moving the row here does not feed a value back into the spin
    // box.
    const QSignalBlocker quiet(m_sizes);
    if (found.isEmpty()) {
        m_sizes->setCurrentRow(-1);
        return;
    }
    m_sizes->setCurrentItem(found.first());
    m_sizes->scrollToItem(found.first());
}

void FontDialog::selectColorEntry(const QColor& color) {
    // Any earlier extra entry is dropped first, so at most one colour outside the sixteen is
    // listed.
    if (m_colors->count() > kOtherColorEntry) m_colors->removeItem(kOtherColorEntry);
    for (int index = 0; index < kOtherColorEntry; ++index) {
        // Compared by rgb(), which ignores alpha: QColor(255, 0, 0) selects Red at index 9.
        if (m_colors->itemData(index).value<QColor>().rgb() == color.rgb()) {
            m_colors->setCurrentIndex(index);
            return;
        }
    }
    // An unmatched colour, such as QColor(1, 2, 3), is appended under its name "#010203" at index
    // 16.
    m_colors->addItem(swatch(color), color.name(), color);
    m_colors->setCurrentIndex(kOtherColorEntry);
}

void FontDialog::updateSample() {
    // The font comes from the controls, the colour from m_currentColor, since the colour list need
    // not hold the colour given.
    m_sample->setFont(currentFont());
    QPalette colours = m_sample->palette();
    colours.setColor(QPalette::WindowText, m_currentColor);
    m_sample->setPalette(colours);
}

}  // namespace controls
