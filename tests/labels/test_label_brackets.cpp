// The demo site's label templates merged with values that hold brackets: no command
// line of a template may go missing.
#include <gtest/gtest.h>

#include "core/util/uStrings.h"
#include "labels/uDataStringList.h"
#include "labels/uLabelMapping.h"
#include "testdb.h"
#include "testvalues.h"

#include <QProcess>
#include <QRegularExpression>
#include <QStringList>

#include <unistd.h>

#include <map>
#include <string>

namespace {

// Runs the psql client to its end. ON_ERROR_STOP makes a failing script end with a non-zero exit
// code, which the last assertion turns into a failure with psql's own error text. An ASSERT leaves
// just this helper, so the caller carries on after a failure.
void psql(const std::string &conninfo, const QStringList &args)
{
    QProcess p;
    // Relative script names such as demo/demo.sql are resolved from the db folder.
    p.setWorkingDirectory(sourceDir() + QStringLiteral("/db"));
    p.start(QStringLiteral("psql"), QStringList{QStringLiteral("-X"), QStringLiteral("-q"), QStringLiteral("-v"),
                                                QStringLiteral("ON_ERROR_STOP=1"), QStringLiteral("-d"),
                                                QString::fromStdString(conninfo)}
                                        + args);
    ASSERT_TRUE(p.waitForStarted()) << "psql could not be started";
    ASSERT_TRUE(p.waitForFinished(300000)) << "psql did not finish";
    ASSERT_EQ(p.exitCode(), 0) << p.readAllStandardError().toStdString();
}

// The demo site in a database of its own (the binary's database keeps no demo rows),
// read once: template type and description -> decoded text.
class DemoTemplates : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        testdb::params(); // the server is reachable and the template database is there
        // The process ID keeps test runs going on at the same time apart; the drop below covers a
        // leftover database from an earlier process with the same ID.
        s_db = "zt_label_brackets_" + std::to_string(getpid());
        // Dropping and creating need a connection to another database, since PostgreSQL refuses to
        // drop the one a session is connected to.
        const std::string admin = testdb::conninfoFor("postgres");
        psql(admin, {QStringLiteral("-c"), QString::fromStdString("DROP DATABASE IF EXISTS " + s_db)});
        psql(admin, {QStringLiteral("-c"),
                     QString::fromStdString("CREATE DATABASE " + s_db + " TEMPLATE zarn5_template")});
        psql(testdb::conninfoFor(s_db), {QStringLiteral("-f"), QStringLiteral("demo/demo.sql")});
        QProcess p;
        // Unaligned, tuples-only output with a tab separator gives one line per template: "TYPE /
        // description", a tab, then the hex data.
        p.start(QStringLiteral("psql"),
                {QStringLiteral("-X"), QStringLiteral("-A"), QStringLiteral("-t"), QStringLiteral("-F"),
                 QStringLiteral("\t"), QStringLiteral("-d"), QString::fromStdString(testdb::conninfoFor(s_db)),
                 QStringLiteral("-c"),
                 QStringLiteral("select templatetype || ' / ' || templatedesc, data from labeltemplates "
                                "where data is not null and data <> '' order by templateid")});
        p.waitForFinished(60000);
        for (const QString &line : QString::fromUtf8(p.readAllStandardOutput()).split(u'\n', Qt::SkipEmptyParts)) {
            // A line that does not split into exactly two cells is skipped, for instance when a
            // description itself holds a tab.
            const QStringList cells = line.split(u'\t');
            if (cells.size() == 2)
                s_templates[cells[0]] = HexToStr(cells[1]);
        }
    }
    static void TearDownTestSuite()
    {
        // FORCE ends sessions still connected, which would otherwise block the drop.
        psql(testdb::conninfoFor("postgres"),
             {QStringLiteral("-c"), QString::fromStdString("DROP DATABASE IF EXISTS " + s_db + " WITH (FORCE)")});
        s_templates.clear();
    }

    static std::string s_db;
    static std::map<QString, QString> s_templates;
};

std::string DemoTemplates::s_db;
std::map<QString, QString> DemoTemplates::s_templates;

// Lists the distinct placeholders in order of first appearance: "[a] [b] [a]" gives [a], [b]. The
// pattern allows no bracket inside a placeholder, so "[x [y]" yields just [y].
QStringList tokensOf(const QString &text)
{
    QStringList tokens;
    static const QRegularExpression token(QStringLiteral("\\[[^\\[\\]]*\\]"));
    for (const auto &m : token.globalMatch(text))
        if (!tokens.contains(m.captured()))
            tokens << m.captured();
    return tokens;
}

} // namespace

TEST_F(DemoTemplates, EveryCommandLineSurvivesBracketsInValues)
{
    // The SKU label and the three HU product labels of the demo carry printer text.
    ASSERT_GE(s_templates.size(), 4u);
    // An opening bracket without its partner, a closing one without its partner, a value shaped
    // like a placeholder, and a mixture of these.
    const QStringList values = {QStringLiteral("x [unclosed"), QStringLiteral("closed] y"), QStringLiteral("[x]"),
                                QStringLiteral("a [b] c ] [d")};
    for (const auto &[name, text] : s_templates) {
        const QStringList tokens = tokensOf(text);
        if (tokens.isEmpty()) {
            // A template without placeholders prints as it stands, whatever the values.
            TCDataStringList data;
            data.Add(QStringLiteral("[x]"), values.first());
            EXPECT_EQ(TCLabelMapping::MergeLabel(text, data), text) << name.toStdString();
            continue;
        }
        const QStringList lines = text.split(QStringLiteral("\r\n"));
        for (const QString &value : values) {
            // Every token gets the value but the first, which stays unfilled.
            TCDataStringList data;
            // Starts at 1 to leave out the first token. A template with a single token therefore
            // gets no data at all, and its four rounds check the same thing.
            for (qsizetype i = 1; i < tokens.size(); ++i)
                data.Add(tokens[i], value);
            const QString merged = TCLabelMapping::MergeLabel(text, data);
            const QStringList mergedLines = merged.split(QStringLiteral("\r\n"));
            // Must hold before the loop below, which indexes both lists with the same number.
            ASSERT_EQ(mergedLines.size(), lines.size()) << name.toStdString() << " with " << value.toStdString();
            for (qsizetype l = 0; l < lines.size(); ++l) {
                // The expected line is worked out without MergeLabel: the unfilled token becomes
                // one space, the others the value as PrinterSafeValue returns it. Comparing line
                // by line shows that text around the placeholders is kept.
                QString expected = lines[l];
                expected.replace(tokens.first(), QStringLiteral(" "));
                for (qsizetype i = 1; i < tokens.size(); ++i)
                    expected.replace(tokens[i], TCLabelMapping::PrinterSafeValue(value));
                EXPECT_EQ(mergedLines[l], expected) << name.toStdString() << " with " << value.toStdString();
            }
        }
    }
}
