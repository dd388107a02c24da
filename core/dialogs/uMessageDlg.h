#pragma once
#include <QString>

#include <exception>
#include <memory>

// Message dialogs behind one small interface. Screens and services call the
// free functions below; the application installs the Qt implementation, tests
// install a scripted one that records each text and answers as planned.

enum class TMsgDlgType { mtWarning, mtError, mtInformation, mtConfirmation, mtCustom };

// Button sets of the dialogs in use.
enum class TMsgDlgButtons { mbOK, mbYesNo, mbYesNoCancel, mbYesNoYesToAll, mbOKCancel, mbYesNoIgnore, mbNoIgnore, mbYesCancel };

enum TModalResult { mrNone = 0, mrOk = 1, mrCancel = 2, mrIgnore = 5, mrYes = 6, mrNo = 7, mrYesToAll = 10 };

class IMessageDialogs
{
public:
    virtual ~IMessageDialogs() = default;
    virtual TModalResult show(const QString &text, TMsgDlgType type, TMsgDlgButtons buttons,
                              const QString &caption) = 0;
};

// The Qt message boxes (the default).
class TQtMessageDialogs : public IMessageDialogs
{
public:
    TModalResult show(const QString &text, TMsgDlgType type, TMsgDlgButtons buttons,
                      const QString &caption) override;
};

// Installs an implementation; returns the one it replaces (nullptr restores the default).
std::shared_ptr<IMessageDialogs> SetMessageDialogs(std::shared_ptr<IMessageDialogs> dialogs);
IMessageDialogs &MessageDialogs();

TModalResult MessageDlg(const QString &text, TMsgDlgType type, TMsgDlgButtons buttons,
                        const QString &caption = QString());

void ShowMessage(const QString &text);           // information, OK
void ShowError(const QString &text);             // error, OK
void ShowInformation(const QString &text);       // information, OK
void ShowWarning(const QString &text);           // warning, OK
bool Confirm(const QString &text);               // confirmation, Yes/No: true for Yes
TModalResult ConfirmYesNoAll(const QString &text); // Yes / No / Yes to All

// Shows what an action raised as an error; the silent abort shows nothing.
void ShowException(const std::exception &e);

// Runs work and shows what it raised as an error, as the application's default handler
// does, so that nothing raised crosses the event loop; the silent abort stays silent.
template <class Work>
void ShowErrorsOf(Work &&work)
{
    try {
        work();
    } catch (const std::exception &e) {
        ShowException(e);
    }
}
