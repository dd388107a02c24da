// The receiving day on the demo site, walked through the main window: Acme's purchase
// order with its notice of two cartons scheduled on a delivery from Intake, the delivery
// started, its notice received and the delivery accepted on Deliveries, each step read
// back from the database.
#include "daywalk.h"

#include "core/widgets/uJHComboBox.h"
#include "receiving/deliveries/ufrmDeliveries.h"
#include "receiving/intake/ufrmIntake.h"

#include <QLineEdit>
#include <QMenu>
#include <QPushButton>

namespace {

class ReceivingDay : public daywalk::DayWalkTest
{
protected:
    std::string dbTag() const override { return "receivingday"; }

    static void press(QWidget *form, const char *button)
    {
        auto *b = form->findChild<QPushButton *>(QLatin1String(button));
        ASSERT_NE(b, nullptr) << button;
        ASSERT_TRUE(b->isEnabled()) << button;
        b->click();
    }

    // A pop-up item as the user reaches it: the menu drops down (and sets its items), then
    // the item is clicked.
    static void choose(QWidget *screen, const char *item)
    {
        auto *action = screen->findChild<QAction *>(QLatin1String(item));
        ASSERT_NE(action, nullptr) << item;
        if (auto *menu = qobject_cast<QMenu *>(action->parent()))
            emit menu->aboutToShow();
        ASSERT_TRUE(action->isEnabled()) << item;
        action->trigger();
    }

    // Step 1: Intake, the order scheduled on a new delivery with its notice at the first door.
    void scheduleTheDelivery()
    {
        auto *intake = open<TfrmIntake>("mnuIntake");
        ASSERT_NE(intake, nullptr);
        press(intake, "btnShowPO");
        settle(20);
        ASSERT_TRUE(intake->qryPOHeaders()->Locate(QStringLiteral("PONO"), QStringLiteral("ACM-PO-1001")));
        expectModal("TfrmEditDelivery", [](QWidget *dialog) {
            auto *asn = dialog->findChild<TJHComboBox *>(QStringLiteral("cmbASN"));
            const int at = asn->findText(QStringLiteral("ACM-ASN-5001"), Qt::MatchContains);
            ASSERT_GE(at, 0);
            asn->setCurrentIndex(at);
            auto *door = dialog->findChild<TJHComboBox *>(QStringLiteral("cmbDoor"));
            ASSERT_GT(door->count(), 0);
            door->setCurrentIndex(0);
            // The container the cartons came in: the pallet of the units received.
            dialog->findChild<QLineEdit *>(QStringLiteral("edtRef1"))->setText(QStringLiteral("ACMCON0001"));
            press(dialog, "btnOK");
        });
        messages->clear();
        choose(intake, "mnuScheduleDeliveryPO");
        settle(50);
        EXPECT_EQ(messages->count(), 0) << messages->last().toStdString();
        m_delivery = value("select p.DELIVERYID from POHEADER p where p.PONO = 'ACM-PO-1001'");
        ASSERT_FALSE(m_delivery.isEmpty());
        EXPECT_EQ(value("select d.STATUSID || ':' || a.ASNNO from DELIVERYHEADER d join ASNHEADER a on a.DELIVERYID = "
                        "d.DELIVERYID where d.DELIVERYID = " + m_delivery),
                  "1040:ACM-ASN-5001");
        closeChildren();
    }

    // Steps 2 to 4 on Deliveries: started, its notice received, accepted.
    void receiveAndAccept()
    {
        auto *deliveries = open<TfrmDeliveries>("mnuDeliveries");
        ASSERT_NE(deliveries, nullptr);
        auto locate = [&] {
            deliveries->btnShowClick();
            settle(20);
            return deliveries->qryDeliveries()->Locate(QStringLiteral("DELIVERYID"), m_delivery.toInt());
        };
        ASSERT_TRUE(locate());
        messages->clear();
        choose(deliveries, "miStartDelivery");
        settle(20);
        EXPECT_EQ(messages->count(), 1) << messages->last().toStdString(); // the question, answered yes
        EXPECT_EQ(value("select STATUSID from DELIVERYHEADER where DELIVERYID = " + m_delivery), "1041");

        ASSERT_TRUE(locate());
        messages->clear();
        choose(deliveries, "miAutoReceiveASN");
        settle(50);
        // The container receipt is due and finds no printer on this workstation; the
        // receipt stands.
        EXPECT_EQ(errors(), QStringList{QStringLiteral("No default printer is set up on this workstation")});
        EXPECT_EQ(value("select string_agg(h.HUNO || ':' || p.SKUNO || ':' || l.UNITQTY, ' ' order by h.HUNO, p.SKUNO) "
                        "from HUHEADER h join HULINE l on l.HUID = h.HUID join ITEMS i on i.ITEMID = l.ITEMID join "
                        "PRODUCTMASTER p on p.PRODUCTID = i.PRODUCTID where h.DELIVERYID = " + m_delivery),
                  "ACMCTN0001:60010001:24 ACMCTN0001:60010002:24 ACMCTN0002:60020001:12");
        EXPECT_EQ(value("select string_agg(distinct coalesce(h.PALLETNO, '-'), ',') from HUHEADER h where h.DELIVERYID = "
                        + m_delivery),
                  "ACMCON0001");
        EXPECT_EQ(value("select string_agg(l.INTAKELINENO || ':' || l.RECEIVEDQTY, ' ' order by l.INTAKELINENO) from "
                        "INTAKELINE l where l.POID = (select POID from POHEADER where PONO = 'ACM-PO-1001')"),
                  "1:24 2:24 3:12");

        ASSERT_TRUE(locate());
        messages->clear();
        choose(deliveries, "miAcceptDelivery");
        settle(50);
        EXPECT_EQ(errors(), QStringList{});
        EXPECT_EQ(value("select STATUSID from DELIVERYHEADER where DELIVERYID = " + m_delivery), "1042");
        // The received stock is available.
        EXPECT_EQ(value("select string_agg(distinct l.STATUSID::text, ',') from HULINE l join HUHEADER h on h.HUID = "
                        "l.HUID where h.DELIVERYID = " + m_delivery),
                  "1070");
        closeChildren();
    }

    QStringList errors() const
    {
        QStringList out;
        for (const auto &m : messages->shown())
            if (m.type == TMsgDlgType::mtError)
                out << m.text;
        return out;
    }

    QString m_delivery;
};

} // namespace

TEST_F(ReceivingDay, TheReceivingDayRunsThroughTheWindowsOnTheDemo)
{
    logIn(Admin);
    scheduleTheDelivery();
    if (HasFatalFailure())
        return;
    receiveAndAccept();
}
