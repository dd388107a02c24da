#include "scriptedmessages.h"

#include "platform/db/pgconnection.h"

#include <gtest/gtest.h>

// A person answering while the transaction holds rows keeps every other workstation
// that needs them waiting: read, ask, then lock and write.
void ExpectNoLockHeld(const QString &what)
{
    if (TPgConnection *c = TPgConnection::LastUsedOnThisThread(); c && c->HoldsWrittenOrLockedRows())
        ADD_FAILURE() << "asked while the transaction holds written or locked rows: " << what.toStdString();
}

std::shared_ptr<ScriptedMessages> ScriptedMessages::install()
{
    auto s = std::make_shared<ScriptedMessages>();
    SetMessageDialogs(s);
    return s;
}

TModalResult ScriptedMessages::show(const QString &text, TMsgDlgType type, TMsgDlgButtons buttons,
                                    const QString &)
{
    m_shown.push_back({text, type, buttons});
    ExpectNoLockHeld(text);
    if (!m_answers.empty()) {
        TModalResult r = m_answers.front();
        m_answers.pop_front();
        return r;
    }
    if (m_strict && buttons != TMsgDlgButtons::mbOK)
        ADD_FAILURE() << "unplanned question: " << text.toStdString();
    switch (buttons) {
    case TMsgDlgButtons::mbOK:
    case TMsgDlgButtons::mbOKCancel:
        return mrOk;
    default:
        return mrYes;
    }
}

ScopedScriptedMessages::ScopedScriptedMessages()
    : m_scripted(std::make_shared<ScriptedMessages>()), m_previous(SetMessageDialogs(m_scripted))
{
}

ScopedScriptedMessages::~ScopedScriptedMessages()
{
    SetMessageDialogs(m_previous);
}
