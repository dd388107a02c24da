/*
 * Lays out an enquiry's search panel as caption and control pairs, filling the grid row by row.
 * Combo, Edit and Date create a named control and pass it to Place, which assigns the cell and, if
 * asked, swaps the caption for the site's word. A control whose field the site does not use still
 * exists and is returned, but is hidden and takes no cell.
 */
#include "core/grid/uFilterPanel.h"

#include "core/grid/uFormSettings.h"
#include "core/widgets/uJHComboBox.h"

#include <QDateEdit>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>

// The grid installs itself as the panel's layout, so the panel must not have one yet. pairsPerRow
// must be above 0, as Place divides by it.
TFilterPanelLayout::TFilterPanelLayout(QWidget *panel, int pairsPerRow, bool siteWords)
    : FPanel(panel), FGrid(new QGridLayout(panel)), FPairsPerRow(pairsPerRow), FSiteWords(siteWords)
{
}

void TFilterPanelLayout::Place(const QString &caption, QWidget *control)
{
    // Each pair takes two grid columns. With 4 pairs to a row, cell 5 lands in row 1, with its
    // caption in column 2 and its control in column 3.
    const int row = FCell / FPairsPerRow, column = FCell % FPairsPerRow * 2;
    auto *label = new QLabel(caption, FPanel);
    // The buddy link is how ApplyDictionaryWord finds the control to hide along with its caption,
    // so it must be set before that call.
    label->setBuddy(control);
    FLastCaption = label;
    // The site's words for its fields ("ItemAtt1" is the site's "Grade"); a field the
    // site does not use ("[none]") offers no control, and leaves no gap either.
    if (FSiteWords) {
        // ApplyDictionaryWord ignores objects without this mark.
        label->setProperty("HelpContext", 1);
        if (ApplyDictionaryWord(label))
            return;
    }
    FGrid->addWidget(label, row, column);
    FGrid->addWidget(control, row, column + 1);
    ++FCell;
}

TJHComboBox *TFilterPanelLayout::Combo(const char *name, const QString &caption)
{
    auto *box = new TJHComboBox(FPanel);
    box->setObjectName(QLatin1String(name));
    Place(caption, box);
    return box;
}

QLineEdit *TFilterPanelLayout::Edit(const QString &name, const QString &caption)
{
    auto *line = new QLineEdit(FPanel);
    line->setObjectName(name);
    Place(caption, line);
    return line;
}

QDateEdit *TFilterPanelLayout::Date(const char *name, const QString &caption)
{
    auto *picker = new QDateEdit(FPanel);
    picker->setObjectName(QLatin1String(name));
    picker->setCalendarPopup(true);
    picker->setDisplayFormat(QStringLiteral("dd/MM/yyyy"));
    Place(caption, picker);
    return picker;
}

// The order of creation is the order on the panel: three attributes, then their three values, then
// the rest. Names count from 1, so n = 0 gives edtItemAtt1. With site words on, the caption
// doubles as the look-up key.
TProductFilterEdits TFilterPanelLayout::ProductEdits()
{
    TProductFilterEdits e;
    for (int n = 0; n < 3; ++n)
        e.ItemAtt[size_t(n)] = Edit(QStringLiteral("edtItemAtt%1").arg(n + 1), QStringLiteral("ItemAtt%1").arg(n + 1));
    for (int n = 0; n < 3; ++n)
        e.ItemAttValue[size_t(n)] =
            Edit(QStringLiteral("edtItemAttValue%1").arg(n + 1), QStringLiteral("ItemAttValue%1").arg(n + 1));
    e.Style = Edit(QStringLiteral("edtStyle"), QStringLiteral("Style"));
    e.Colour = Edit(QStringLiteral("edtColour"), QStringLiteral("Colour"));
    e.Size = Edit(QStringLiteral("edtSize"), QStringLiteral("Size"));
    e.SKU = Edit(QStringLiteral("edtSKU"), QStringLiteral("SKU"));
    return e;
}
