#include "core/shell/uScreenRegistry.h"

#include <QWidget>

TScreenRegistry::TScreenRegistry(QObject *parent) : QObject(parent) {}

void TScreenRegistry::registerScreen(const QString &className, TScreenFactory factory)
{
    if (className.isEmpty() || !factory)
        return;
    m_factories.insert(className, std::move(factory));
    emit screenRegistered(className);
}

bool TScreenRegistry::isRegistered(const QString &className) const
{
    return m_factories.contains(className);
}

QStringList TScreenRegistry::classNames() const
{
    QStringList names = m_factories.keys();
    names.sort();
    return names;
}

QWidget *TScreenRegistry::create(const QString &className, QWidget *owner) const
{
    const auto it = m_factories.constFind(className);
    return it == m_factories.constEnd() ? nullptr : (*it)(owner);
}

TScreenRegistry &gScreenRegistry()
{
    // Lives as long as the process; never destroyed after the application object.
    static TScreenRegistry *registry = new TScreenRegistry;
    return *registry;
}
