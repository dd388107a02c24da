#pragma once
#include <QString>

class QDateEdit;
class QGridLayout;
class QLineEdit;
class QWidget;
class TJHComboBox;

// The search panel of an enquiry: captioned controls laid out in rows of a fixed number
// of pairs. Every control is a direct child of the panel, because the long-search
// question counts the panel's own controls.
class TFilterPanelLayout
{
public:
    TFilterPanelLayout(QWidget *panel, int pairsPerRow);

    QGridLayout *Grid() const { return FGrid; }
    // The next free pair's index (rows below the last pair start at Cell() / pairsPerRow + 1).
    int Cell() const { return FCell; }

    void Place(const QString &caption, QWidget *control);
    TJHComboBox *Combo(const char *name, const QString &caption);
    QLineEdit *Edit(const QString &name, const QString &caption);
    QDateEdit *Date(const char *name, const QString &caption); // "dd/MM/yyyy" with a calendar

private:
    QWidget *FPanel;
    QGridLayout *FGrid;
    int FPairsPerRow;
    int FCell = 0;
};
