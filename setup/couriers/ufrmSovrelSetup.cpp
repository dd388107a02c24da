/*
 * Maintains the Sovrel levels of couriers: a priority, an optional age range and a colour for
 * each. The first show fills the courier list and loads the grid; from then on, changing the
 * courier or the filter box reloads it. FMode is BROWSE, NEW or EDIT and decides which buttons and
 * fields are enabled. The current grid row is copied into the fields whenever it changes. Add,
 * save and delete go through TCCouriers on FWork and end in LoadBands, which returns to BROWSE.
 */
#include "setup/couriers/ufrmSovrelSetup.h"

#include "core/business/uCore.h"
#include "core/db/uDatabasePG.h"
#include "core/dialogs/uMessageDlg.h"
#include "core/shell/udmMain.h"
#include "core/widgets/uScreenParts.h"
#include "platform/db/pgquery.h"
#include "platform/exception.h"
#include "platform/grid/dbgrid.h"
#include "setup/couriers/uCouriers.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFrame>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QShowEvent>
#include <QVBoxLayout>

namespace {

// value is six hex digits without "#", the form that colourOf accepts and the colour field holds;
// name is only shown as a tooltip.
struct TSwatch {
    const char *value;
    const char *name;
};
const TSwatch kPalette[] = {
    {"FFFFFF", "WHITE"},  {"7F7F7F", "DARK GREY"},  {"00FF00", "LIME"},        {"009F00", "GREEN"},
    {"003F00", "DARK GREEN"}, {"FFFF00", "YELLOW"}, {"9F9F00", "OLIVE"},       {"3F3F00", "DARK YELLOW"},
    {"FF9F00", "ORANGE"}, {"9F3F00", "PALE ORANGE"}, {"3F0F00", "DARK ORANGE"}, {"FF0000", "RED"},
    {"9F0000", "PALE RED"}, {"3F0000", "DARK RED"},
};

// "RRGGBB" as a colour; invalid for any other text.
QColor colourOf(const QString &text)
{
    // The pattern covers the whole text, so "HIDE", "FFF" and "#FF0000" all count as no colour.
    // Being static, it is built once, which matters because the grid calls this while drawing.
    static const QRegularExpression hex(QStringLiteral("^[0-9A-Fa-f]{6}$"));
    if (!hex.match(text).hasMatch())
        return {};
    // Two digits for each part: "FF9F00" gives red 255, green 159, blue 0.
    return QColor(text.mid(0, 2).toInt(nullptr, 16), text.mid(2, 2).toInt(nullptr, 16), text.mid(4, 2).toInt(nullptr, 16));
}

// Both arrays are read with the same index, so they must keep the same order and length. The names
// are also what button() searches for.
const char *const kButtons[] = {"btnNew", "btnAdd", "btnEdit", "btnSave", "btnCancel", "btnDel"};
const char *const kCaptions[] = {"New", "Add", "Edit", "Save", "Cancel", "Del"};

} // namespace

// Only builds the widgets and their connections. No data is read until showEvent, so FQuery is
// still closed when the constructor ends.
TfrmSovrelSetup::TfrmSovrelSetup(QWidget *owner, int courierID) : QDialog(owner), FCourierID(courierID)
{
    setObjectName(QStringLiteral("frmSovrelSetup"));
    setWindowTitle(QStringLiteral("Zarn Sovrel Configuration"));
    setModal(true);
    FWork = new TPgQuery(&dmMain->dbMain(), this);
    FWork->setObjectName(QStringLiteral("qryWork"));

    auto *courierBox = new QGroupBox(QStringLiteral(" Select Courier "), this);
    FCourier = new QComboBox(courierBox);
    FCourier->setObjectName(QStringLiteral("cmbCourier"));
    FOnlyCourier = new QCheckBox(QStringLiteral("Show Only this Courier"), courierBox);
    FOnlyCourier->setObjectName(QStringLiteral("chkShowOnlyCourier"));
    auto *courierLayout = new QHBoxLayout(courierBox);
    courierLayout->addWidget(FCourier, 1);
    courierLayout->addWidget(FOnlyCourier);

    auto *levelsBox = new QGroupBox(QStringLiteral(" Sovrel Levels "), this);
    const TDataGrid levels = MakeDataGrid(this, &dmMain->dbMain(), "dtLevels", "grdLevels",
                                          {{QStringLiteral("SOVRELID"), QStringLiteral("ID"), 50},
                                           {QStringLiteral("COURIERNAME"), QStringLiteral("Courier"), 90},
                                           {QStringLiteral("PRIORITY"), QStringLiteral("Priority"), 60},
                                           {QStringLiteral("MINAGE"), QStringLiteral("Min Age"), 70},
                                           {QStringLiteral("MAXAGE"), QStringLiteral("Max Age"), 70},
                                           {QStringLiteral("COLOUR"), QStringLiteral("Colour"), 80}});
    FQuery = levels.Query;
    FSource = levels.Source;
    FGrid = levels.Grid;
    FGrid->SetAlternateRows(false);
    FGrid->OnDrawColumnCell = [](TDBGrid &, TPgQuery &, TGridDrawCell &cell) {
        // Cells of other columns keep their normal look; the column pointer is tested first
        // because it may be null.
        if (!cell.Column || cell.Column->FieldName() != QLatin1String("COLOUR"))
            return;
        const QColor c = colourOf(cell.Text);
        if (c.isValid()) {
            cell.Background = c;
            // Picks a text colour that stays readable: "003F00" has a lightness of about 31 and
            // gets white text, "FFFFFF" has 255 and gets black.
            cell.Foreground = c.lightness() < 128 ? QColor(Qt::white) : QColor(Qt::black);
        } else {
            // "HIDE": white, hatched.
            cell.Background = QBrush(QColor(Qt::gray), Qt::BDiagPattern);
            cell.Foreground = QColor(Qt::black);
        }
    };
    auto *levelsLayout = new QVBoxLayout(levelsBox);
    levelsLayout->addWidget(FGrid);

    auto *edit = new QGroupBox(QStringLiteral(" Edit Level "), this);
    FPriority = new QLineEdit(edit);
    FPriority->setObjectName(QStringLiteral("edtPriority"));
    FMinAgeOn = new QCheckBox(QStringLiteral("Min. Age (Minutes)"), edit);
    FMinAgeOn->setObjectName(QStringLiteral("chkMinAge"));
    FMinAge = new QLineEdit(edit);
    FMinAge->setObjectName(QStringLiteral("edtMinAge"));
    FMaxAgeOn = new QCheckBox(QStringLiteral("Max. Age (Minutes)"), edit);
    FMaxAgeOn->setObjectName(QStringLiteral("chkMaxAge"));
    FMaxAge = new QLineEdit(edit);
    FMaxAge->setObjectName(QStringLiteral("edtMaxAge"));
    FColour = new QLineEdit(edit);
    FColour->setObjectName(QStringLiteral("edtColour"));
    FColour->setPlaceholderText(QStringLiteral("#"));
    FPreview = new QFrame(edit);
    FPreview->setObjectName(QStringLiteral("pnlPreview"));
    // Without this the frame would not paint its own Window colour, and the change made in
    // ColourChanged would not show.
    FPreview->setAutoFillBackground(true);
    FPreview->setFixedSize(40, 20);
    FPreview->setFrameShape(QFrame::Box);
    auto *grid = new QGridLayout(edit);
    grid->addWidget(new QLabel(QStringLiteral("Priority"), edit), 0, 0);
    grid->addWidget(FPriority, 0, 1);
    grid->addWidget(FMinAgeOn, 1, 0);
    grid->addWidget(FMinAge, 1, 1);
    grid->addWidget(FMaxAgeOn, 2, 0);
    grid->addWidget(FMaxAge, 2, 1);
    grid->addWidget(new QLabel(QStringLiteral("Background Colour"), edit), 3, 0);
    auto *colourRow = new QHBoxLayout;
    colourRow->addWidget(FColour);
    colourRow->addWidget(FPreview);
    grid->addLayout(colourRow, 3, 1);
    auto *swatches = new QGridLayout;
    int n = 0;
    // Captures by reference, which is fine because it is called only inside this constructor. The
    // click handler below outlives it and therefore takes its own copy of value.
    const auto addSwatch = [&](const QString &value, const QString &tip) {
        auto *b = new QPushButton(value == QLatin1String("HIDE") ? value : QString(), edit);
        // The name carries the value, such as "btnSwatchFF0000", and swatch() finds the button by
        // it.
        b->setObjectName(QStringLiteral("btnSwatch") + value);
        b->setToolTip(tip);
        b->setFixedSize(value == QLatin1String("HIDE") ? QSize(44, 22) : QSize(22, 22));
        // "HIDE" is not a colour, so it shows a caption on a wider button instead of a background.
        if (value != QLatin1String("HIDE"))
            b->setStyleSheet(QStringLiteral("background-color: #") + value + QLatin1Char(';'));
        connect(b, &QPushButton::clicked, this, [this, value] {
            if (FMode != QLatin1String("BROWSE"))
                FColour->setText(value);
        });
        // Eight buttons to a row: the ninth has n = 8 and lands in row 1, column 0. "HIDE" follows
        // the 14 palette colours with n = 14, so it takes row 1, column 6.
        swatches->addWidget(b, n / 8, n % 8);
        ++n;
        FSwatches << b;
    };
    for (const TSwatch &s : kPalette)
        addSwatch(QString::fromLatin1(s.value), QString::fromLatin1(s.name));
    addSwatch(QStringLiteral("HIDE"), QStringLiteral("Not shown"));
    grid->addLayout(swatches, 4, 0, 1, 2);
    auto *buttons = new QHBoxLayout;
    // The bound must equal the length of kButtons and kCaptions.
    for (int i = 0; i < 6; ++i) {
        auto *b = new QPushButton(QString::fromLatin1(kCaptions[i]), edit);
        b->setObjectName(QString::fromLatin1(kButtons[i]));
        buttons->addWidget(b);
    }
    grid->addLayout(buttons, 5, 0, 1, 2);

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(courierBox);
    layout->addWidget(levelsBox, 1);
    layout->addWidget(edit);

    // The lookups work only because the loop above has already named the buttons; findChild also
    // searches inside the group box.
    connect(button(QStringLiteral("btnNew")), &QPushButton::clicked, this, [this] { NewClick(); });
    connect(button(QStringLiteral("btnAdd")), &QPushButton::clicked, this, [this] { AddClick(); });
    connect(button(QStringLiteral("btnEdit")), &QPushButton::clicked, this, [this] { EditClick(); });
    connect(button(QStringLiteral("btnSave")), &QPushButton::clicked, this, [this] { SaveClick(); });
    connect(button(QStringLiteral("btnCancel")), &QPushButton::clicked, this, [this] { CancelClick(); });
    connect(button(QStringLiteral("btnDel")), &QPushButton::clicked, this, [this] { DelClick(); });
    // Until FShown is set, changes are ignored, since showEvent does the first load itself.
    connect(FCourier, &QComboBox::currentIndexChanged, this, [this] {
        if (FShown)
            ShowErrorsOf([this] { LoadBands(); });
    });
    connect(FOnlyCourier, &QCheckBox::toggled, this, [this] {
        if (FShown)
            ShowErrorsOf([this] { LoadBands(); });
    });
    // An unticked box means no limit, so its text is removed as well.
    connect(FMinAgeOn, &QCheckBox::toggled, this, [this](bool on) {
        if (!on)
            FMinAge->clear();
    });
    connect(FMaxAgeOn, &QCheckBox::toggled, this, [this](bool on) {
        if (!on)
            FMaxAge->clear();
    });
    // textEdited comes only from the user's typing, not from setText or clear. Typing a limit thus
    // ticks its box, while CopyRowToFields can fill the edit without doing so.
    connect(FMinAge, &QLineEdit::textEdited, this, [this] { FMinAgeOn->setChecked(true); });
    connect(FMaxAge, &QLineEdit::textEdited, this, [this] { FMaxAgeOn->setChecked(true); });
    // textChanged also follows setText, so the preview keeps up with swatch clicks and row changes
    // as well as typing.
    connect(FColour, &QLineEdit::textChanged, this, [this] { ColourChanged(); });
    // Moving to another row replaces whatever was typed and ends NEW or EDIT, so the fields belong
    // to the current row again.
    FQuery->AfterScroll = [this](TPgQuery &) {
        CopyRowToFields();
        SetMode(QStringLiteral("BROWSE"));
    };
    // Must come after the buttons and swatches exist, because SetMode looks the buttons up and
    // uses the result without a null check.
    SetMode(QStringLiteral("BROWSE"));
}

// Returns null for a name that no button has; the spelling and case must match kButtons.
QPushButton *TfrmSovrelSetup::button(const QString &name) const
{
    return findChild<QPushButton *>(name);
}

QPushButton *TfrmSovrelSetup::swatch(const QString &value) const
{
    return findChild<QPushButton *>(QStringLiteral("btnSwatch") + value);
}

void TfrmSovrelSetup::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    // The list is filled once. Showing the dialog again keeps the chosen courier, the filter and
    // the loaded rows.
    if (FShown)
        return;
    ShowErrorsOf([this] {
        FWork->Close();
        FWork->SetSQL(QStringLiteral("select COURIERID, COURIERNAME from COURIERS"));
        FWork->Open();
        int found = -1;
        // Keeps the combo box silent while it is filled, as clear and addItem would otherwise
        // announce index changes.
        QSignalBlocker block(FCourier);
        FCourier->clear();
        for (; !FWork->Eof(); FWork->Next()) {
            // Taken before addItem, the count is the index the new entry will get: for the third
            // courier it is 2.
            if (FWork->Fields(0).AsInteger() == FCourierID)
                found = FCourier->count();
            FCourier->addItem(FWork->Fields(1).AsString(), FWork->Fields(0).AsInteger());
        }
        FWork->Close();
        // An unknown courier ID falls back to the first entry, and an empty list to -1, meaning no
        // selection.
        FCourier->setCurrentIndex(found >= 0 ? found : (FCourier->count() ? 0 : -1));
        QSignalBlocker blockBox(FOnlyCourier);
        // The filter starts on only if the requested courier was found; otherwise the levels of
        // all couriers are shown.
        FOnlyCourier->setChecked(found >= 0);
    });
    // From here on the combo box and the filter box trigger reloads of their own.
    FShown = true;
    ShowErrorsOf([this] { LoadBands(); });
}

// Reopens the list for the present filter and puts the dialog back into BROWSE. Anything typed
// into the fields is replaced, so callers save first.
void TfrmSovrelSetup::LoadBands()
{
    // Taken off so that closing and opening the query cannot run the handler halfway through; the
    // fields are updated once, at the end.
    FQuery->AfterScroll = nullptr;
    FQuery->Close();
    const bool only = FOnlyCourier->isChecked();
    FQuery->SetSQL(TCCouriers::BandsSQL(only));
    // The parameter is set only with the filter on. It matches by the courier's name as shown in
    // the combo box, not by ID.
    if (only)
        FQuery->ParamByName("COURIERNAME").SetAsString(FCourier->currentText());
    FQuery->Open();
    FQuery->AfterScroll = [this](TPgQuery &) {
        CopyRowToFields();
        SetMode(QStringLiteral("BROWSE"));
    };
    // Done by hand because the handler was off during Open; with no rows this empties the fields.
    CopyRowToFields();
    SetMode(QStringLiteral("BROWSE"));
}

void TfrmSovrelSetup::CopyRowToFields()
{
    // Active is tested first, so a closed query counts as having no row. All field reads below
    // depend on this flag.
    const bool has = FQuery->Active() && !FQuery->IsEmpty();
    FPriority->setText(has ? FQuery->FieldByName("PRIORITY").AsString() : QString());
    const QString minAge = has ? FQuery->FieldByName("MINAGE").AsString() : QString();
    const QString maxAge = has ? FQuery->FieldByName("MAXAGE").AsString() : QString();
    // The tick comes from MINSEC being set, the text from MINAGE. The box is changed before the
    // text, because unticking it clears the edit and would wipe a text set earlier.
    FMinAgeOn->setChecked(has && !FQuery->FieldByName("MINSEC").IsNull());
    FMinAge->setText(minAge);
    FMaxAgeOn->setChecked(has && !FQuery->FieldByName("MAXSEC").IsNull());
    FMaxAge->setText(maxAge);
    FColour->setText(has ? FQuery->FieldByName("COLOUR").AsString() : QString());
}

void TfrmSovrelSetup::ColourChanged()
{
    const QColor c = colourOf(FColour->text().trimmed());
    QPalette p = FPreview->palette();
    // Anything that is not a full colour, such as "HIDE" or a half-typed value, is previewed as
    // white.
    p.setColor(QPalette::Window, c.isValid() ? c : QColor(Qt::white));
    FPreview->setPalette(p);
}

// Sets all enabled states from the mode, so the click handlers never touch them directly. BROWSE
// allows New, and Del if there is a row; NEW allows Add and Cancel; EDIT allows Save and Cancel.
// The fields and swatches are open in NEW and EDIT only.
void TfrmSovrelSetup::SetMode(const QString &mode)
{
    FMode = mode;
    const bool browse = mode == QLatin1String("BROWSE");
    const bool isNew = mode == QLatin1String("NEW");
    const bool isEdit = mode == QLatin1String("EDIT");
    const bool hasBand = FQuery->Active() && !FQuery->IsEmpty();
    button(QStringLiteral("btnNew"))->setEnabled(browse);
    button(QStringLiteral("btnDel"))->setEnabled(browse && hasBand);
    button(QStringLiteral("btnAdd"))->setEnabled(isNew);
    button(QStringLiteral("btnSave"))->setEnabled(isEdit);
    button(QStringLiteral("btnCancel"))->setEnabled(!browse);
    button(QStringLiteral("btnEdit"))->setEnabled(true);
    // The casts give the list one element type, which the compiler needs to deduce it from mixed
    // widget classes.
    for (QWidget *w : {static_cast<QWidget *>(FPriority), static_cast<QWidget *>(FMinAgeOn),
                       static_cast<QWidget *>(FMaxAgeOn), static_cast<QWidget *>(FMinAge),
                       static_cast<QWidget *>(FMaxAge), static_cast<QWidget *>(FColour)})
        w->setEnabled(!browse);
    for (QPushButton *s : FSwatches)
        s->setEnabled(!browse);
}

void TfrmSovrelSetup::NewClick()
{
    FPriority->clear();
    FMinAgeOn->setChecked(false);
    FMaxAgeOn->setChecked(false);
    // Cleared explicitly, since setChecked(false) on a box that is already off emits no signal and
    // so clears nothing.
    FMinAge->clear();
    FMaxAge->clear();
    FColour->clear();
    SetMode(QStringLiteral("NEW"));
}

void TfrmSovrelSetup::EditClick()
{
    SetMode(QStringLiteral("EDIT"));
}

void TfrmSovrelSetup::CancelClick()
{
    // The query still stands on the same row, so copying it again undoes the typing without a
    // reload.
    CopyRowToFields();
    SetMode(QStringLiteral("BROWSE"));
}

namespace {
// Collects the fields for both AddClick and SaveClick. An unticked box leaves its limit at the
// value TSovrelBand starts with, even if the edit holds text. The texts are passed on as typed,
// with no check here; SaveClick adds the ID and the loaded row state itself.
TSovrelBand bandOf(const QString &courier, QCheckBox *minOn, QLineEdit *minAge, QCheckBox *maxOn, QLineEdit *maxAge,
                   QLineEdit *colour, QLineEdit *priority)
{
    TSovrelBand band;
    band.CourierName = courier;
    if (minOn->isChecked())
        band.MinMinutes = minAge->text();
    if (maxOn->isChecked())
        band.MaxMinutes = maxAge->text();
    band.Colour = colour->text();
    band.Priority = priority->text();
    return band;
}
} // namespace

void TfrmSovrelSetup::AddClick()
{
    ShowErrorsOf([this] {
        TCCouriers(*gCore, *FWork)
            .AddBand(bandOf(FCourier->currentText(), FMinAgeOn, FMinAge, FMaxAgeOn, FMaxAge, FColour, FPriority));
        // Reached only if AddBand did not throw. After a failure the dialog stays in NEW with the
        // input in place.
        LoadBands();
    });
}

void TfrmSovrelSetup::SaveClick()
{
    ShowErrorsOf([this] {
        if (!FQuery->Active() || FQuery->IsEmpty())
            return;
        TSovrelBand band = bandOf(FCourier->currentText(), FMinAgeOn, FMinAge, FMaxAgeOn, FMaxAge, FColour, FPriority);
        // The current row is the one being edited, because a move to another row would have ended
        // EDIT through AfterScroll.
        band.SovrelID = FQuery->FieldByName("SOVRELID").AsInteger();
        // Has to be taken while the query still holds the row as it was read, before LoadBands
        // reopens it.
        band.Loaded = TLoadedRows::Current(*FQuery);
        TCCouriers(*gCore, *FWork).SaveBand(band);
        LoadBands();
    });
}

void TfrmSovrelSetup::DelClick()
{
    ShowErrorsOf([this] {
        if (!FQuery->Active() || FQuery->IsEmpty())
            return;
        // Any answer other than Yes, closing the box included, leaves the level alone.
        if (MessageDlg(QStringLiteral("Are you sure that you want to delete this level?"),
                       TMsgDlgType::mtConfirmation, TMsgDlgButtons::mbYesNo)
            != mrYes)
            return;
        // The delete runs on FWork, so FQuery stays open and its current row can still supply the
        // ID.
        TCCouriers(*gCore, *FWork).DeleteBand(FQuery->FieldByName("SOVRELID").AsInteger());
        LoadBands();
    });
}
