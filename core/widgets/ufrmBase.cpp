/*
 * Carries a working screen from creation to close. The constructor checks the connection and sets
 * the opened flag, the first show places the window, sets up width fitting and calls FormShow, and
 * the first accepted close calls FormClose. While the loading flag is set, changes in edit fields
 * are not counted as the user's. Subclasses extend FormShow and FormClose and should call the base
 * versions, which handle the menu item and the settings.
 */
#include "core/widgets/ufrmBase.h"

#include "core/widgets/uScreenParts.h"

#include "core/widgets/uPlacement.h"

#include "core/grid/uFormSettings.h"
#include "core/dialogs/uMessageDlg.h"
#include "core/shell/udmMain.h"
#include "core/shell/ufrmMDIMain.h"
#include "platform/grid/dbgrid.h"

#include <QAction>
#include <QCloseEvent>
#include <QKeyEvent>
#include <QMdiSubWindow>

const QString LostConnectionText =
    QStringLiteral("Lost connection to the database. Please wait while a reconnect is attempted and try again.");

bool NumericKeyAllowed(QChar ch, bool allowPoint)
{
    return (ch >= u'0' && ch <= u'9') || ch == u'\b' || (allowPoint && ch == u'.');
}

// Qt::Window keeps a form with an owner a window of its own instead of a widget inside it. Without
// a connection FOpened stays false, which CreateScreen tests after construction.
TfrmBase::TfrmBase(QWidget *owner) : QWidget(owner, owner ? Qt::Window : Qt::WindowFlags()), FOwner(owner)
{
    setAttribute(Qt::WA_DeleteOnClose);
    if (dmMain && dmMain->dbMain().Connected()) {
        FOpened = true;
        // Set until the screen has filled its fields, so that CheckDataChange ignores the fill;
        // the screen clears it with SetFormLoading(false).
        FFormLoading = true;
        return;
    }
    ShowInformation(LostConnectionText);
}

TfrmBase::~TfrmBase() = default;

bool TfrmBase::OwnedByMainWindow() const
{
    return FOwner && FOwner->objectName() == QLatin1String("frmMDIMain");
}

void TfrmBase::SetOwnMenuItemEnabled(bool enabled)
{
    if (!OwnedByMainWindow())
        return;
    // The menu item is found by name: a screen named frmOrders maps to mnuOrders, as mid(3) drops
    // the first three characters.
    if (auto *main = qobject_cast<TfrmMDIMain *>(FOwner.data()))
        if (QAction *item = main->menuItem(QStringLiteral("mnu") + objectName().mid(3)))
            item->setEnabled(enabled);
}

void TfrmBase::SetDataChanged(bool changed)
{
    FDataChanged = changed;
    // The controls are held by QPointer, so one already destroyed reads as null and is passed
    // over.
    for (const QPointer<QWidget> &control : FDataControls)
        if (control)
            control->setEnabled(changed);
}

void TfrmBase::AddDataControl(QWidget *control)
{
    if (control)
        FDataControls.append(control);
}

QList<QWidget *> TfrmBase::DataControls() const
{
    QList<QWidget *> result;
    for (const QPointer<QWidget> &control : FDataControls)
        if (control)
            result.append(control);
    return result;
}

void TfrmBase::CheckDataChange()
{
    if (!FFormLoading)
        SetDataChanged(true);
}

void TfrmBase::RestrictNumerics(QWidget *edit)
{
    if (!edit)
        return;
    // The list decides which characters pass and the filter delivers the keys, so both steps are
    // needed. A field in both lists accepts the point.
    FNumericEdits.append(edit);
    edit->installEventFilter(this);
}

void TfrmBase::RestrictFloats(QWidget *edit)
{
    if (!edit)
        return;
    FFloatEdits.append(edit);
    edit->installEventFilter(this);
}

bool TfrmBase::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::KeyPress) {
        auto *widget = static_cast<QWidget *>(watched);
        const bool numeric = FNumericEdits.contains(widget);
        const bool floats = FFloatEdits.contains(widget);
        if (numeric || floats) {
            // Only typed characters are filtered: Delete, Enter, Tab, Escape and the
            // shortcuts carry control characters or none and edit or navigate as usual.
            const QString text = static_cast<QKeyEvent *>(event)->text();
            // One refused character drops the whole key event. A point passes in a float field and
            // is swallowed in a numeric one; a minus sign is refused in both.
            for (QChar ch : text)
                if (ch.category() != QChar::Other_Control && !NumericKeyAllowed(ch, floats))
                    return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

void TfrmBase::DrawAlternateRowCell(TDBGrid &, TPgQuery &, TGridDrawCell &cell)
{
    TDBGrid::ApplyAlternateRowColours(cell);
}

void TfrmBase::FormShow()
{
    SetOwnMenuItemEnabled(false);
    ApplyFormSettings(this);
}

void TfrmBase::FormClose()
{
    SetOwnMenuItemEnabled(true);
    SaveFormSettings(this);
}

void TfrmBase::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // Qt sends a show event again after a hide, but placement and settings must be applied once.
    if (FShown)
        return;
    FShown = true;
    // A child window of the main window fills its area; a window of its own (an editor
    // opened by a screen) opens centred over its owner.
    if (auto *sub = qobject_cast<QMdiSubWindow *>(parentWidget())) {
        if (OwnedByMainWindow())
            sub->showMaximized();
    } else if (isWindow() && FOwner) {
        PlaceOver(this, FOwner);
    }
    // Item grids and look-up lists fit their values after each fill, as the data grids do.
    FitTablesOnFill(this);
    FitCombosOnFill(this);
    // Last, so a subclass's FormShow fills its lists after the fitting is connected.
    FormShow();
}

void TfrmBase::closeEvent(QCloseEvent *event)
{
    QWidget::closeEvent(event);
    // An ignored close leaves the form open, and FClosed keeps a second close from saving the
    // settings again.
    if (!event->isAccepted() || FClosed)
        return;
    FClosed = true;
    FormClose();
}
