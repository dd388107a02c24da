#include "scriptedmessages.h"

#include "platform/db/pgconnection.h"

#include <gtest/gtest.h>

// A person answering while the transaction holds rows keeps every other workstation
// that needs them waiting: read, ask, then lock and write.
namespace {

// Questions whose screens are made to ask them about work their open transaction has
// done, before it is committed or rolled back (the repair tools' commit questions, the
// mass order update's commit question, the replenishment fill's summary): they hold
// their locks while the person answers, and the lock timeout is the other workstations'
// defence. No other question may be asked under a lock.
bool AskedAboutItsOwnTransaction(const QString &what)
{
    static const char *const ends[] = {
        "Commit transaction?",
        "Errors/Warnings occurred. Commit anyway?",
        "Drop the PrintOptions field on ORDERHEADER?",
        "Orders updated, commit results?",
        "Commit rest of results?",
        "the modal window frmReplenishmentSummary Post allocate summary",
    };
    for (const char *end : ends)
        if (what.endsWith(QLatin1String(end)))
            return true;
    return false;
}

} // namespace

void ExpectNoLockHeld(const QString &what)
{
    if (AskedAboutItsOwnTransaction(what))
        return;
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
    if (buttons != TMsgDlgButtons::mbOK)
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
