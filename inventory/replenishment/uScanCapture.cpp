/*
 * Holds the working parts that the scan-driven capture screens share. Card text is spread over the
 * edits, the entry is checked, and the write runs with its outcome on a message panel. A screen
 * calls ApplyCardText when the card edit changes, CaptureFilled and CapturedQuantity when it adds,
 * RunPanelStep around the write and ReadyForNextEntry after Enter. The countdown and the reloads
 * meet in the screen's busy flag: ReloadWhileBusy sets it and Tick asks for it through Busy.
 */
#include "inventory/replenishment/uScanCapture.h"

#include "core/business/uCore.h"
#include "core/db/uDatabasePG.h"
#include "core/dialogs/uMessageDlg.h"
#include "core/dialogs/uPrompts.h"
#include "core/util/uStrings.h"
#include "core/widgets/uJHComboBox.h"
#include "inventory/replenishment/uOnceOffRPL.h"
#include "platform/exception.h"

#include <QApplication>
#include <QCheckBox>
#include <QFormLayout>
#include <QLineEdit>
#include <QPalette>
#include <QSpinBox>
#include <QTimer>

TMessagePanel::TMessagePanel(QWidget *owner) : QLabel(owner)
{
    setObjectName(QStringLiteral("pnlMessage"));
    setAutoFillBackground(true);
    QPalette p = palette();
    p.setColor(QPalette::Window, Qt::white);
    setPalette(p);
    QFont f = font();
    f.setPointSizeF(f.pointSizeF() * 1.6);
    f.setBold(true);
    setFont(f);
    // Measured after setFont, so the height fits the enlarged font and the line keeps its room
    // while the text is empty.
    setMinimumHeight(fontMetrics().height() + 8);
}

void TMessagePanel::ShowPanelMessage(const QString &text)
{
    const int star = text.indexOf(u'*');
    FError = star >= 0;
    QPalette p = palette();
    p.setColor(QPalette::WindowText, FError ? QColor(Qt::red) : QApplication::palette().color(QPalette::Highlight));
    setPalette(p);
    // The cut is made at the first star, so later ones stay: "*Bin *7" is shown as " Bin *7".
    setText(u' ' + (FError ? text.mid(star + 1) : text));
    repaint();
}

TRefreshCountdown::TRefreshCountdown(const TSetup &setup, QObject *owner) : QObject(owner), F(setup)
{
    F.Timer->setInterval(1000);
    F.Timer->stop();
    // IdleCaption is called during construction already, so whatever it reads must exist before
    // the countdown is created.
    F.Box->setText(F.IdleCaption());
    connect(F.Box, &QCheckBox::toggled, this, &TRefreshCountdown::Toggled);
    connect(F.Timer, &QTimer::timeout, this, &TRefreshCountdown::Tick);
}

void TRefreshCountdown::Toggled(bool on)
{
    if (!on) {
        F.Timer->stop();
        F.Box->setText(F.IdleCaption());
        if (F.HideInterval)
            F.Interval->setVisible(true);
        return;
    }
    // With FirstCount 3 the Tick below makes it 2, the caption says 2 seconds, and the first
    // reload comes two timer ticks later.
    FCount = F.FirstCount;
    if (F.HideInterval)
        F.Interval->setVisible(false);
    Tick();
    F.Timer->start();
}

void TRefreshCountdown::Tick()
{
    if (F.Busy && F.Busy())
        return;
    --FCount;
    if (FCount <= 0) {
        // The reload shows its own failure and counts as done, so the next rounds run again.
        F.Reload();
        // Read anew after each reload, so a changed interval counts from the next round on.
        FCount = F.Interval->value();
    }
    F.Box->setText(QStringLiteral("Updating in ") + QString::number(FCount) + QStringLiteral(" second(s)"));
}

void ApplyCardText(const TCardEdits &e)
{
    const QString text = e.Card->text();
    if (text.trimmed().isEmpty())
        return;
    // The presence of a line-side edit selects the card layout. Each edit is filled once the text
    // reaches 6, 19 or 24 characters, so a card arriving character by character fills them one
    // after the other.
    const TRPLCard card = TCOnceOffRPL::ParseCard(text, e.LineSide != nullptr);
    if (text.size() >= 6)
        e.Bin->setText(card.BinNo);
    if (text.size() >= 19)
        e.SKU->setText(card.SKU);
    if (text.size() >= 24) {
        e.Qty->setText(card.Qty);
        if (card.BadQty) {
            e.Bin->clear();
            e.SKU->clear();
            e.Qty->clear();
            ShowError(TCOnceOffRPL::BadQtyMessage);
        }
    }
    if (!card.CardCode.isEmpty())
        e.Code->setText(card.CardCode);
    if (e.LineSide && !card.LineSide.isEmpty())
        e.LineSide->setText(card.LineSide);
}

// "00012" gives 12. The digit test refuses "+5", which toInt would take, and toInt refuses
// 3000000000 as too large. A typed 0 passes, a scanned 0 does not.
int CapturedQuantity(const TCardEdits &e)
{
    const QString text = e.Qty->text().trimmed();
    bool digits = !text.isEmpty();
    for (QChar ch : text)
        digits = digits && ch >= u'0' && ch <= u'9';
    bool ok = false;
    const int qty = text.toInt(&ok);
    // A card's quantity field may carry a sign the edit would not let anyone type.
    const bool scanned = e.Card && !e.Card->text().trimmed().isEmpty();
    if (!digits || !ok || (scanned && qty < 1))
        throw Exception(QuantityMessage);
    return qty;
}

void ReadyForNextEntry(const TCardEdits &e)
{
    e.SKU->clear();
    if (!e.Card->text().isEmpty()) {
        // Clearing the card fires its change signal, but ApplyCardText returns on empty text, so
        // bin and quantity are cleared here explicitly.
        e.Card->clear();
        e.Bin->clear();
        e.Qty->clear();
        e.Card->setFocus();
    } else {
        e.SKU->setFocus();
    }
}

void AddCaptureCombos(QWidget *owner, QFormLayout *form, TJHComboBox *&clients, TJHComboBox *&customers)
{
    clients = new TJHComboBox(owner);
    clients->setObjectName(QStringLiteral("cmbClients"));
    clients->setToolTip(QStringLiteral("Select the active client here"));
    form->addRow(QStringLiteral("Client"), clients);
    customers = new TJHComboBox(owner);
    customers->setObjectName(QStringLiteral("cmbCustomers"));
    form->addRow(QStringLiteral("Customer"), customers);
    // The lambda holds copies of the two pointers, because it runs long after this call and its
    // reference parameters are gone.
    QObject::connect(clients, &TJHComboBox::changed, owner, [clients = clients, customers = customers] {
        ShowErrorsOf([clients, customers] { FillCaptureCustomers(clients, customers); });
    });
}

void FillCaptureClients(TJHComboBox *clients, TJHComboBox *customers)
{
    gCore->FillUserClients(clients, false);
    if (clients->count() > 0)
        clients->setCurrentIndex(0);
    // Called even without a client, so that customers left from an earlier fill are cleared.
    FillCaptureCustomers(clients, customers);
}

void FillCaptureCustomers(TJHComboBox *clients, TJHComboBox *customers)
{
    customers->Clear();
    if (clients->currentIndex() >= 0)
        gCore->FillCustomersOfClient(customers, clients->currentText(), false);
    if (customers->count() > 0)
        customers->setCurrentIndex(0);
}

bool CaptureFilled(TJHComboBox *clients, TJHComboBox *customers, const TCardEdits &e)
{
    return clients->currentIndex() >= 0 && customers->currentIndex() >= 0 && !customers->Actual().isEmpty()
           && !e.Bin->text().trimmed().isEmpty() && !e.SKU->text().trimmed().isEmpty()
           && !e.Qty->text().trimmed().isEmpty();
}

bool AskNewQuantity(const QString &caption, const QString &prompt, const QString &current, int &qty)
{
    QString entered = current;
    if (InputQuery(entered, caption, prompt, current) != mrOk)
        return false;
    entered = entered.trimmed();
    // A negative quantity is no quantity to bring.
    if (!IsInteger(entered) || entered.toLongLong() < 0 || entered.toLongLong() > 2147483647) {
        ShowInformation(QStringLiteral("Please enter a valid integer value as a quantity."));
        return false;
    }
    qty = entered.toInt();
    // Compared as numbers: "012" over a current "12" is no change. qty is already set by then, so
    // callers must go by the result.
    return qty != current.toInt();
}

void ReloadWhileBusy(bool &busy, const std::function<void()> &reload)
{
    busy = true;
    try {
        reload();
    } catch (...) {
        busy = false;
        throw;
    }
    busy = false;
}

void RunPanelStep(TMessagePanel *panel, TPgQuery &query, const std::function<void()> &work,
                  const std::function<void()> &reload, const QString &done)
{
    panel->ShowPanelMessage(QString());
    try {
        TQueryTransaction transaction = StartQueryTransaction(query, false);
        work();
        transaction.Commit();
        // Runs after Commit: a reload that fails shows its message in red, while the work stays
        // written.
        reload();
        panel->ShowPanelMessage(done);
    } catch (const std::exception &e) {
        panel->ShowPanelMessage(QStringLiteral("*") + QString::fromUtf8(e.what()));
    }
}
