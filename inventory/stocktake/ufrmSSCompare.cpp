/*
 * Shows a bin's stocktake snapshot against its live stock, one table row for each pair the query
 * returns. Live fields fill the left, snapshot fields the right, and the two quantities stand on
 * either side of the drift. The constructor only builds the controls; RefreshCompare reads the
 * data when the dialog is shown and when the check box is clicked. SSID, BinID and BinNo therefore
 * have to be set before showing.
 */
#include "inventory/stocktake/ufrmSSCompare.h"

#include "core/db/uDatabasePG.h"
#include "core/dialogs/uMessageDlg.h"
#include "core/shell/udmMain.h"
#include "inventory/stocktake/uStocktake.h"
#include "inventory/stocktake/uStocktakeSplash.h"
#include "platform/db/pgquery.h"

#include <QApplication>
#include <QCheckBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QStyle>
#include <QTableWidget>
#include <QVBoxLayout>

namespace sscompare_detail {

const QColor LiveColour(220, 240, 250);
const QColor DriftColour(221, 221, 221);
const QColor SnapshotColour(255, 225, 234);

// Both lists follow the order of the captions in the constructor. Index n fills columns 1 + n and
// 10 + n, so index 3 puts L_STYLENO in column 4 and S_STYLENO in column 13.
const char *const LiveFields[] = {"L_HUNO", "L_BINNO", "L_AREA", "L_STYLENO", "L_STYLEDESC", "L_SKUNO"};
const char *const SnapshotFields[] = {"S_HUNO", "S_BINNO", "S_AREA", "S_STYLENO", "S_STYLEDESC", "S_SKUNO"};

QLabel *Swatch(QWidget *owner, const char *name, const QString &caption, const QColor &colour)
{
    auto *label = new QLabel(caption, owner);
    label->setObjectName(QLatin1String(name));
    // A label does not fill its background by default, so without this the palette colour set
    // below would not show.
    label->setAutoFillBackground(true);
    QPalette palette = label->palette();
    palette.setColor(QPalette::Window, colour);
    label->setPalette(palette);
    label->setMinimumWidth(80);
    label->setAlignment(Qt::AlignCenter);
    return label;
}

} // namespace sscompare_detail

namespace scd = sscompare_detail;

TfrmSSCompare::TfrmSSCompare(QWidget *owner) : QDialog(owner)
{
    setObjectName(QStringLiteral("frmSSCompare"));
    setWindowTitle(QStringLiteral("Snapshot comparison"));
    // The main data module must exist before the dialog is built, as its connection is used here.
    FQuery = new TPgQuery(&dmMain->dbMain(), this);
    FGrid = new QTableWidget(0, ColumnCount, this);
    FGrid->setObjectName(QStringLiteral("grdCompare"));
    FGrid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    FGrid->setSelectionBehavior(QAbstractItemView::SelectRows);
    QStringList captions{QString()};
    const QStringList side{QStringLiteral("HU"),    QStringLiteral("Bin"),
                           QStringLiteral("Area"),  QStringLiteral("Style"),
                           QStringLiteral("Style Description"), QStringLiteral("SKU")};
    // The captions come to 16: the empty one for the marker, six live, the three in columns 7 to
    // 9, and six snapshot. ColumnCount has to agree with this.
    captions << side << QStringLiteral("Qty") << QStringLiteral("Drift") << QStringLiteral("Qty") << side;
    FGrid->setHorizontalHeaderLabels(captions);

    FOnlyDifferences = new QCheckBox(QStringLiteral("Only show differences"), this);
    FOnlyDifferences->setObjectName(QStringLiteral("chkOnlyDifferences"));
    auto *close = new QPushButton(QStringLiteral("Close"), this);
    close->setObjectName(QStringLiteral("btnClose"));
    auto *bottom = new QHBoxLayout;
    bottom->addWidget(scd::Swatch(this, "lblLive", QStringLiteral("Live"), scd::LiveColour));
    bottom->addWidget(scd::Swatch(this, "lblSnapshot", QStringLiteral("Snapshot"), scd::SnapshotColour));
    bottom->addWidget(FOnlyDifferences);
    bottom->addStretch();
    bottom->addWidget(close);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(FGrid, 1);
    layout->addLayout(bottom);
    resize(1100, 500);

    connect(close, &QPushButton::clicked, this, &QDialog::accept);
    // Unlike toggled, clicked is not emitted when code sets the box, so presetting it starts no
    // query.
    connect(FOnlyDifferences, &QCheckBox::clicked, this, [this] { ShowErrorsOf([this] { RefreshCompare(); }); });
}

TfrmSSCompare::~TfrmSSCompare() = default;

void TfrmSSCompare::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    // Reading here rather than in the constructor means that showing the dialog again compares
    // with the stock as it is then.
    ShowErrorsOf([this] { RefreshCompare(); });
}

void TfrmSSCompare::RefreshCompare()
{
    TStocktakeSplash splash(QStringLiteral("Comparing bin snapshot with live data..."), false);
    const bool differences = FOnlyDifferences->isChecked();
    const TStocktakeStatement s = TCStocktake::Pairing(SSID, BinID, differences);
    RunSQL(*FQuery, s.SQL, s.Params);
    // Cleared only after the query has run, so if that throws, the earlier rows and total stay.
    FGrid->setRowCount(0);
    FTotalDrift = 0;
    const QIcon same = style()->standardIcon(QStyle::SP_DialogApplyButton);
    const QIcon differs = style()->standardIcon(QStyle::SP_MessageBoxWarning);
    auto cell = [&](int row, int column, const QString &text, const QColor &colour) {
        // The table owns its items, and setting the row count to 0 on the next refresh deletes
        // them.
        auto *item = new QTableWidgetItem(text);
        item->setBackground(colour);
        FGrid->setItem(row, column, item);
    };
    // A pair can lack one side, whose quantity is then null and shows as 0: a live line of 5
    // without a snapshot line shows 5 and 0.
    auto qty = [&](const char *field) {
        const TField &f = FQuery->FieldByName(field);
        return f.IsNull() ? 0 : f.AsInteger();
    };
    for (; !FQuery->Eof(); FQuery->Next()) {
        const int row = FGrid->rowCount();
        FGrid->insertRow(row);
        const int drift = FQuery->FieldByName("DRIFT").AsInteger();
        FTotalDrift += drift;
        auto *marker = new QTableWidgetItem;
        // Only a drift of exactly 0 gets the tick; a surplus and a shortage both get the warning.
        marker->setIcon(drift == 0 ? same : differs);
        FGrid->setItem(row, 0, marker);
        for (int n = 0; n < 6; ++n) {
            cell(row, 1 + n, FQuery->FieldByName(scd::LiveFields[n]).AsString(), scd::LiveColour);
            cell(row, 10 + n, FQuery->FieldByName(scd::SnapshotFields[n]).AsString(), scd::SnapshotColour);
        }
        cell(row, 7, QString::number(qty("L_UNITQTY")), scd::LiveColour);
        cell(row, 8, QString::number(drift), scd::DriftColour);
        cell(row, 9, QString::number(qty("S_UNITQTY")), scd::SnapshotColour);
    }
    FQuery->Close();
    // Only the full list sets the widths, so ticking the box does not make the columns jump.
    // Columns 7 to 9 keep their width in both cases.
    if (!differences)
        for (int column = 0; column < ColumnCount; ++column)
            if (column < 7 || column > 9)
                FGrid->resizeColumnToContents(column);
    // The total covers the rows just listed, so the title is written again on each refresh.
    setWindowTitle(QStringLiteral("Snapshot comparison to live data - ") + BinNo + QStringLiteral(" [Total drift: ")
                   + QString::number(FTotalDrift) + QStringLiteral("]"));
}
