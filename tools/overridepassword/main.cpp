// zarn5-overridepassword CODE [--key-stdin]
// Prints the override password for a calculation code shown in the security override
// dialog. The site's override key is read from the installation settings (as the
// client reads it), or from the first line of standard input with --key-stdin; it is
// never taken on the command line, where other users could see it.
#include "core/dialogs/uOverridePassword.h"
#include "platform/exception.h"

#include <QCoreApplication>
#include <QStringList>
#include <QTextStream>

#include <cstdio>

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QTextStream out(stdout);
    QTextStream err(stderr);
    QStringList args = app.arguments().mid(1);
    const bool keyFromStdin = args.removeAll(QStringLiteral("--key-stdin")) > 0;
    if (args.size() != 1 || args.first().trimmed().size() != CalculationCodeLength) {
        err << "usage: zarn5-overridepassword CODE [--key-stdin]\n"
               "  CODE is the " << CalculationCodeLength << "-character calculation code shown in the dialog.\n";
        return 2;
    }
    QString key;
    try {
        if (keyFromStdin) {
            QTextStream in(stdin);
            key = in.readLine().trimmed();
            if (key.size() < OverrideKeyMinLength) {
                err << "The override key is shorter than " << OverrideKeyMinLength << " characters.\n";
                return 1;
            }
        } else {
            key = OverrideSiteKey();
        }
    } catch (const Exception &e) {
        err << e.message() << "\n";
        return 1;
    }
    out << OverridePassword(args.first(), key) << "\n";
    return 0;
}
