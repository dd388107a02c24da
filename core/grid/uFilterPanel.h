#pragma once
#include <QLineEdit>
#include <QString>

#include <array>

class QDateEdit;
class QGridLayout;
class QLabel;
class QWidget;
class TJHComboBox;

// The product's edits of an enquiry panel, in panel order.
struct TProductFilterEdits
{
    std::array<QLineEdit *, 3> ItemAtt{}, ItemAttValue{};
    QLineEdit *Style = nullptr, *Colour = nullptr, *Size = nullptr, *SKU = nullptr;

    // Their texts into the filter's fields of the same names.
    template <class Filter>
    void ReadInto(Filter &f) const
    {
        for (size_t n = 0; n < 3; ++n) {
            f.ItemAtt[n] = ItemAtt[n]->text();
            f.ItemAttValue[n] = ItemAttValue[n]->text();
        }
        f.StyleNo = Style->text();
        f.Colour = Colour->text();
        f.Size = Size->text();
        f.SKU = SKU->text();
    }
};

// The search panel of an enquiry: captioned controls laid out in rows of a fixed number
// of pairs. Every control is a direct child of the panel, because the long-search
// question counts the panel's own controls. Captions take the site's words unless
// siteWords is false (a screen that words its captions itself).
class TFilterPanelLayout
{
public:
    TFilterPanelLayout(QWidget *panel, int pairsPerRow, bool siteWords = true);

    QGridLayout *Grid() const { return FGrid; }
    // The next free pair's index (rows below the last pair start at Cell() / pairsPerRow + 1).
    int Cell() const { return FCell; }
    // The caption of the control placed last.
    QLabel *LastCaption() const { return FLastCaption; }

    void Place(const QString &caption, QWidget *control);
    TJHComboBox *Combo(const char *name, const QString &caption);
    QLineEdit *Edit(const QString &name, const QString &caption);
    QDateEdit *Date(const char *name, const QString &caption); // "dd/MM/yyyy" with a calendar
    // ItemAtt1-3, ItemAttValue1-3, Style, Colour, Size and SKU.
    TProductFilterEdits ProductEdits();

private:
    QWidget *FPanel;
    QGridLayout *FGrid;
    int FPairsPerRow;
    bool FSiteWords;
    int FCell = 0;
    QLabel *FLastCaption = nullptr;
};
