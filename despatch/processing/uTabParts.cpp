/*
 * Small factories for the tabs' edits and value labels, each given a parent widget and an object
 * name, by which the tabs find it again later with findChild.
 */
#include "despatch/processing/uTabParts.h"

#include "core/widgets/uEditHooks.h"

#include <QLabel>
#include <QLineEdit>
#include <QWidget>

QLineEdit *TabUpperEdit(QWidget *owner, const char *name)
{
    auto *edit = new QLineEdit(owner);
    edit->setObjectName(QLatin1String(name));
    MakeUpperCaseEdit(edit);
    return edit;
}

QLabel *TabValueLabel(QWidget *owner, const char *name, const QString &text)
{
    auto *label = new QLabel(text, owner);
    label->setObjectName(QLatin1String(name));
    return label;
}

QLabel *TabValueLabel(QWidget *owner, const char *name)
{
    return TabValueLabel(owner, name, QStringLiteral("..."));
}
